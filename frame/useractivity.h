#pragma once
// The user log: who did what, when, under which area of the program. Every window and run
// writes its line through these two, so a line reads the same wherever it is written.
//
//   if (logUserActivity("AR Receipts", "Deleted receipt batch (12) May deposits").failed()) …
#include <string>

#include "platform/db/rows.h"

namespace crv::ar {

// A line of the user log, whether or not the company logs activity (repairs the program made
// on its own are always told). The text is cut to the log's 100 characters.
db::Read writeUserLogLine(const std::string& area, const std::string& text);
// A line of the user log when the company logs its users' activity; otherwise nothing is
// written and the answer is Found.
db::Read logUserActivity(const std::string& area, const std::string& text);

}  // namespace crv::ar
