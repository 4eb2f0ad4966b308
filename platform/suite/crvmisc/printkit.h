#pragma once
// How the suite's small prints end (not for callers): the pages numbered, shown in the
// previewer when GLO:PRINTPREVIEW is 1 (printed when the user asks) or printed at once, and
// removed afterwards.
#include <string>
#include <vector>

#include "platform/report/report.h"

namespace crv::miscprint {

// Page files of a run named "<prefix>-….page" in this process's temporary folder.
std::string pageName(const std::string& prefix);
// Previews or prints the pages, then removes them.
void previewOrPrint(report::Report& rpt, std::vector<std::string> pages);

}  // namespace crv::miscprint
