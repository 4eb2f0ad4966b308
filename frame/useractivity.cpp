/*
 * Adds lines to the user log, stamped with the current user, date and time; the switch for logging
 * is looked at only in logUserActivity.
 */
#include "frame/useractivity.h"

#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userlog.h"

namespace crv::ar {

db::Read writeUserLogLine(const std::string& area, const std::string& text) {
  USERLOG_Rec line;
  CLEAR(line);
  line.UserID = USERID;
  line.Date = TODAY();
  line.Time = CLOCK();
  line.Area = area;
  line.Activity = text.substr(0, 100);
  return db::add(line);
}

db::Read logUserActivity(const std::string& area, const std::string& text) {
  // Found with code 0 lets callers that test failed() carry on as after a written line.
  if (GLO.LOGUSERACTIVITY != 2) return db::Read{db::Read::Outcome::Found, 0, {}};
  return writeUserLogLine(area, text);
}

}  // namespace crv::ar
