#pragma once
// `GETFILEDATE`, `GETFILETIME`: when a file was last written, in local time, as the
// runtime's date and time numbers; 0 when the file gives none (missing, unreadable). Paths
// may be written the suite's way ("C:\Data\Scan.pdf").
#include <string_view>

#include "platform/runtime/datetime.h"

namespace crv {

Date GETFILEDATE(std::string_view path);
Time GETFILETIME(std::string_view path);

}  // namespace crv
