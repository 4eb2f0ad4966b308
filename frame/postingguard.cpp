#include "frame/postingguard.h"

#include <optional>
#include <string>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace {

// The guard reads and writes through buffers of its own: the calling list's buffers and walks
// stay as they were.
NETUSER_Rec& net() {
  static thread_local NETUSER_Rec r;
  return r;
}
USERFILE_Rec& user() {
  static thread_local USERFILE_Rec r;
  return r;
}

bool ready(const db::File& f) { return db::isOpen(f) || OPEN(f); }

bool sameText(std::string_view a, std::string_view b) { return UPPER(clipView(a)) == UPPER(clipView(b)); }

// The first other user of this company who is posting now.
std::optional<NETUSER_Rec> otherPoster() {
  NETUSER_Rec& n = net();
  const db::File f(n);
  if (!ready(f) || !SET(f)) return std::nullopt;
  while (NEXT(f)) {
    if (sameText(n.UserID.str(), USERID.str())) continue;
    if (n.Company.clip() != COMPANYID.clip()) continue;
    if (n.PostingText.blank()) continue;
    return n;
  }
  clearError();
  return std::nullopt;
}

bool readUser(std::string_view id) {
  USERFILE_Rec& u = user();
  const db::File f(u);
  if (!ready(f)) return false;
  CLEAR(u);
  u.UserID = id;
  return GET(f, u.KEYUSERID);
}

void tellBusy(const NETUSER_Rec& row) {
  std::string first, initial;
  if (readUser(row.UserID.str())) {
    first = user().FirstName.clip();
    const std::string last = user().LastName.str();
    const std::size_t at = last.find_first_not_of(' ');
    if (at != std::string::npos) initial = last.substr(at, 1);
  }
  ui::MESSAGE("Right now " + first + " " + initial + ". is posting " + row.PostingText.clip() +
                  ".  You may post when their posting process is complete.",
              "Another Posting In Process", ui::ICON::Information);
}

// Sets the user's own posting text; a row the user does not have yet is made.
void setOwnText(std::string_view text) {
  NETUSER_Rec& n = net();
  const db::File f(n);
  bool ok = ready(f);
  if (ok) {
    CLEAR(n);
    n.UserID = USERID;
    n.CompanyID = COMPANYID;
    if (GET(f, n.KEYUSERCOMPANY)) {
      n.PostingText = text;
      ok = PUT(f);
    } else {
      CLEAR(n);
      n.UserID = USERID;
      n.CompanyID = COMPANYID;
      n.Company = COMPANYID.clip();
      n.PostingText = text;
      ok = ADD(f);
    }
  }
  if (!ok) ui::MESSAGE(ERROR() + " Saving NetUser");
}

}  // namespace

bool PostingGuard(std::string_view runName, Byte postType, const std::function<void()>& afterPosting) {
  return PostingGuard(runName, postType, PostingSteps{{}, false, afterPosting});
}

bool PostingGuard(std::string_view runName, Byte postType, const PostingSteps& steps) {
  if (RECORDS(TAGQUE) == 0) return false;
  if (auto busy = otherPoster()) {
    tellBusy(*busy);
    return false;
  }
  std::string folder = CONTROLPATH.clip();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += "\\";
  PUTINI(COMPANYID.clip(), "Posting Alert", "0", mapPath(folder + "NetNotify.ini"));
  setOwnText(runName);
  // Another user who passed the scan at the same moment has saved a text by now, or will
  // see ours: whoever sees the other stands back.
  if (auto busy = otherPoster()) {
    setOwnText("");
    tellBusy(*busy);
    return false;
  }

  const bool backup = readUser(USERID.str()) && user().BackupBeforePosting;
  if (backup && steps.backupFirst) PREPOSTBACKUP();
  if (steps.beforePosting && !steps.beforePosting()) {
    setOwnText("");
    return false;
  }
  if (backup && !steps.backupFirst) PREPOSTBACKUP();
  POSTTYPE = postType;
  POSTINGCONTROL();
  const bool posted = POSTTYPE == PostRun::Posted;
  if (posted) {
    POSTTYPE = 0;
    if (steps.afterPosting) steps.afterPosting();
  }
  setOwnText("");
  return posted;
}

}  // namespace crv::ar
