#include "frame/postingguard.h"

#include <optional>
#include <string>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace {

// The guard reads and writes through buffers of its own (platform/db/rows.h): the calling
// list's buffers and walks stay as they were.

bool sameText(std::string_view a, std::string_view b) { return UPPER(clipView(a)) == UPPER(clipView(b)); }

// The first other user of this company who is posting now. A user table that cannot be read
// stops the posting too: the guard cannot tell that nobody else posts.
struct Scan {
  bool failed = false;
  std::optional<NETUSER_Rec> busy;
};
Scan otherPoster() {
  Scan s;
  NETUSER_Rec found;
  const db::Read r = db::forAll(&NETUSER_Rec::KEYRECORDID, [&](const NETUSER_Rec& n) {
    if (sameText(n.UserID.str(), USERID.str())) return true;
    if (n.Company.clip() != COMPANYID.clip()) return true;
    if (n.PostingText.blank()) return true;
    found = n;
    return false;
  });
  if (r.failed()) {
    ui::MESSAGE(r.error + " Reading NetUser");
    s.failed = true;
  } else if (r && !found.PostingText.blank()) {
    s.busy = found;
  }
  return s;
}

// The user's row; nothing when there is none or it cannot be read (the guard then takes the
// plain course: no backup asked for, no name shown).
std::optional<USERFILE_Rec> readUser(std::string_view id) {
  USERFILE_Rec u;
  if (!db::find(u, &USERFILE_Rec::KEYUSERID, [&](USERFILE_Rec& k) { k.UserID = id; })) return std::nullopt;
  return u;
}

// How the other poster is named: first name and the last name's initial ("Xavier Y."), the
// parts the user file has; the full name, else the user id, when it has neither.
std::string posterName(const NETUSER_Rec& row) {
  const auto u = readUser(row.UserID.str());
  if (!u) return row.UserID.clip();
  std::string name = u->FirstName.clip();
  const std::string last = u->LastName.str();
  if (const std::size_t at = last.find_first_not_of(' '); at != std::string::npos) {
    if (!name.empty()) name += ' ';
    name += last[at];
    name += '.';
  }
  if (name.empty()) name = u->FullName.clip();
  if (name.empty()) name = row.UserID.clip();
  return name;
}

void tellBusy(const NETUSER_Rec& row) {
  ui::MESSAGE("Right now " + posterName(row) + " is posting " + row.PostingText.clip() +
                  ".  You may post when their posting process is complete.",
              "Another Posting In Process", ui::ICON::Information);
}

// Sets the user's own posting text; a row the user does not have yet is made.
void setOwnText(std::string_view text) {
  db::Read r = db::update(
      &NETUSER_Rec::KEYUSERCOMPANY,
      [](NETUSER_Rec& k) {
        k.UserID = USERID;
        k.CompanyID = COMPANYID;
      },
      [&](NETUSER_Rec& n) {
        n.PostingText = text;
        return true;
      });
  if (!r && !r.failed()) {
    NETUSER_Rec n;
    CLEAR(n);
    n.UserID = USERID;
    n.CompanyID = COMPANYID;
    n.Company = COMPANYID.clip();
    n.PostingText = text;
    r = db::add(n);
  }
  if (r.failed()) ui::MESSAGE(r.error + " Saving NetUser");
}

}  // namespace

bool PostingGuard(std::string_view runName, Byte postType, const std::function<void()>& afterPosting) {
  return PostingGuard(runName, postType, PostingSteps{{}, false, afterPosting});
}

bool PostingGuard(std::string_view runName, Byte postType, const PostingSteps& steps) {
  if (RECORDS(TAGQUE) == 0) return false;
  if (const Scan scan = otherPoster(); scan.failed || scan.busy) {
    if (scan.busy) tellBusy(*scan.busy);
    return false;
  }
  std::string folder = CONTROLPATH.clip();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += "\\";
  PUTINI(COMPANYID.clip(), "Posting Alert", "0", mapPath(folder + "NetNotify.ini"));
  setOwnText(runName);
  // Another user who passed the scan at the same moment has saved a text by now, or will
  // see ours: whoever sees the other stands back.
  if (const Scan scan = otherPoster(); scan.failed || scan.busy) {
    setOwnText("");
    if (scan.busy) tellBusy(*scan.busy);
    return false;
  }

  const auto self = readUser(USERID.str());
  const bool backup = self && self->BackupBeforePosting;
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

std::string postedWord(std::string_view what, long count, const Decimal& amount, const std::vector<Long>& batches) {
  const std::string one(what);
  return (count == 1 ? "One " + one : std::to_string(count) + " " + one + "s") + " totalling " +
         CLIP(LEFT(FORMAT(amount, "@n-15.2"))) + (count == 1 ? " was" : " were") + " posted from " +
         (batches.size() == 1 ? "batch " + std::to_string(batches.front()) : std::to_string(batches.size()) + " batches") +
         ".";
}

void tellPosted(std::string_view what, long count, const Decimal& amount, const std::vector<Long>& batches) {
  ui::MESSAGE(postedWord(what, count, amount, batches), "Posting Complete", ui::ICON::Information);
}

}  // namespace crv::ar
