#include "frame/postingguard.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/lease.h"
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

// This process's server (serverNumber()).
std::atomic<std::int32_t> serverNo{0};

// Whether the server that wrote a row has gone: its lease on the database is free, and no
// connection of it holds a share (one dropped from outside leaves the others standing).
enum class Lapse { Live, Lapsed, Unknown };
Lapse leaseLapsed(std::int32_t server) {
  const std::optional<bool> held = db::Lease::held(kServerLease, server);
  if (!held) return Lapse::Unknown;
  return *held ? Lapse::Live : Lapse::Lapsed;
}

// The servers of a pass over the company's rows, each asked about once; one that could not
// be asked about is asked again at its next row, whose failure then says why.
class Leases {
 public:
  template <class Ask>
  Lapse of(std::int32_t server, Ask ask) {
    Lapse& known = known_.try_emplace(server, Lapse::Unknown).first->second;
    if (known == Lapse::Unknown) known = ask(server);
    return known;
  }
  Lapse of(std::int32_t server) { return of(server, leaseLapsed); }

 private:
  std::map<std::int32_t, Lapse> known_;
};

// Whether a row still stands for a session: one written outside any server, or by this
// server, does; another server's only while that server holds its lease. The row of a killed
// server holds nothing (no posting, no batch), whether or not a server has cleared it yet.
Lapse rowLapsed(const NETUSER_Rec& row, Leases& leases) {
  if (row.ServerID == 0 || row.ServerID == serverNumber()) return Lapse::Live;
  return leases.of(row.ServerID);
}

// The first other user of this company who is posting now. A user table that cannot be read,
// or a server that cannot be asked about, stops the posting too: the guard cannot tell that
// nobody else posts.
struct Scan {
  bool failed = false;
  std::optional<NETUSER_Rec> busy;
};
Scan otherPoster() {
  Scan s;
  std::vector<NETUSER_Rec> posting;
  const db::Read r = db::forAll(&NETUSER_Rec::KEYRECORDID, [&](const NETUSER_Rec& n) {
    if (sameText(n.UserID.str(), USERID.str())) return;
    if (n.Company.clip() != COMPANYID.clip()) return;
    if (n.PostingText.blank()) return;
    posting.push_back(n);
  });
  if (r.failed()) {
    ui::MESSAGE(r.error + " Reading NetUser");
    s.failed = true;
    return s;
  }
  Leases leases;
  for (const NETUSER_Rec& n : posting) {
    const Lapse lapse = rowLapsed(n, leases);
    if (lapse == Lapse::Lapsed) continue;
    if (lapse == Lapse::Unknown) {
      ui::MESSAGE(ERROR() + " Asking about the company's servers");
      s.failed = true;
      return s;
    }
    s.busy = n;
    return s;
  }
  return s;
}

// A served session posts only while its server holds its lease: the other servers take the
// rows of a server whose lease is free for a killed one's, so a posting text written meanwhile
// would stop nobody. On PostgreSQL the session's own connection holds a share of it, so the
// run stands for as long as the connection it writes on.
bool ownServerHeld() {
  if (serverNumber() == 0) return true;
  const std::optional<bool> held = db::Lease::held(kServerLease, serverNumber());
  if (held && *held) return true;
  ui::MESSAGE(held ? std::string("This server has lost its hold on the company's database for a moment, so the other "
                                 "servers cannot see a posting started now.  Please try again in a few seconds.")
                   : ERROR() + " Asking about the company's servers",
              "Posting Not Started", ui::ICON::Exclamation);
  return false;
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

NETUSER_Rec newRow(std::string_view user, std::string_view company) {
  NETUSER_Rec n;
  CLEAR(n);
  n.UserID = user;
  n.CompanyID = company;
  n.Company = company;
  n.ServerID = serverNumber();
  return n;
}

// Sets the user's own posting text. A user without a row has one made for the run: answers
// true when it was made here, for the run's end to remove it again.
bool setOwnText(std::string_view text) {
  db::Read r = db::update(
      &NETUSER_Rec::KEYUSERCOMPANY,
      [](NETUSER_Rec& k) {
        k.UserID = USERID;
        k.CompanyID = COMPANYID;
      },
      [&](NETUSER_Rec& n) {
        n.PostingText = text;
        // The run's server keeps the row while it runs: a server that signed the same user on
        // and signs them off meanwhile leaves it.
        if (serverNumber() != 0) n.ServerID = serverNumber();
        return true;
      });
  bool made = false;
  if (!r && !r.failed()) {
    NETUSER_Rec n = newRow(USERID.clip(), COMPANYID.clip());
    n.PostingText = text;
    r = db::add(n);
    made = static_cast<bool>(r);
  }
  if (r.failed()) ui::MESSAGE(r.error + " Saving NetUser");
  return made;
}

// The run is over: its text goes, and so does a row made only for it. A text left behind
// would stop every other posting of the company for as long as this server runs, so a
// connection dropped meanwhile (while the run waited on its user, say) costs a second try on
// a new one, not the text.
void endOwnText(bool made) {
  const auto end = [&] {
    if (!made)
      return db::update(
          &NETUSER_Rec::KEYUSERCOMPANY,
          [](NETUSER_Rec& k) {
            k.UserID = USERID;
            k.CompanyID = COMPANYID;
          },
          [](NETUSER_Rec& n) {
            n.PostingText = "";
            if (serverNumber() != 0) n.ServerID = serverNumber();
            return true;
          });
    return db::remove(&NETUSER_Rec::KEYUSERCOMPANY, [](NETUSER_Rec& k) {
      k.UserID = USERID;
      k.CompanyID = COMPANYID;
    });
  };
  db::Read r = end();
  if (r.failed()) r = end();
  if (r.failed()) ui::MESSAGE(r.error + " Saving NetUser");
}

using PlacedRow = std::pair<NETUSER_Rec, std::int64_t>;

// The user's row of the company, with its position.
db::Read userRows(std::vector<PlacedRow>& rows, std::string_view user, std::string_view company) {
  return db::collect(
      rows, &NETUSER_Rec::KEYUSERCOMPANY,
      [&](NETUSER_Rec& k) {
        k.UserID = user;
        k.CompanyID = company;
      },
      [&](const NETUSER_Rec& n) { return sameText(n.UserID.str(), user) && sameText(n.CompanyID.str(), company); });
}

// The company's rows, with their positions.
db::Read companyRows(std::vector<PlacedRow>& rows, std::string_view company) {
  return db::collect(
      rows, &NETUSER_Rec::KEYCOMPANYUSER, [&](NETUSER_Rec& k) { k.CompanyID = company; },
      [&](const NETUSER_Rec& n) { return sameText(n.CompanyID.str(), company); });
}

// The user signed on here, whose row of the company is `found` (null: none): a row is written
// where there is none. One that another server still running wrote is that server's, for the
// user is signed on there too; the row of a server whose lease lapsed, and its posting text
// that no run will clear, become ours. A row written outside any server stays as it is.
bool holdRow(std::string_view user, std::string_view company, const PlacedRow* found, Leases& leases) {
  if (!found) {
    NETUSER_Rec n = newRow(user, company);
    return !db::add(n).failed();
  }
  const NETUSER_Rec& row = found->first;
  if (row.ServerID == serverNumber() || row.ServerID == 0) return true;
  const Lapse lapse = leases.of(row.ServerID);
  if (lapse == Lapse::Unknown) return false;
  if (lapse == Lapse::Live) return true;
  return !db::updateAt<NETUSER_Rec>(found->second, [](NETUSER_Rec& n) {
            n.ServerID = serverNumber();
            n.PostingText = "";
            return true;
          }).failed();
}

// Removes the company's rows whose server `gone(server)` finds lapsed; a row whose server
// cannot be asked about stays, and the answer is false.
template <class Gone>
bool removeSignOns(std::string_view company, Gone gone) {
  std::vector<PlacedRow> rows;
  if (companyRows(rows, company).failed()) return false;
  Leases leases;
  bool all = true;
  for (const auto& [row, at] : rows) {
    const Lapse lapse = leases.of(row.ServerID, gone);
    if (lapse == Lapse::Unknown) all = false;
    if (lapse != Lapse::Lapsed) continue;
    if (db::removeAt<NETUSER_Rec>(at).failed()) return false;
  }
  return all;
}

}  // namespace

void setServerNumber(std::int32_t number) { serverNo.store(number); }

std::int32_t serverNumber() { return serverNo.load(); }

bool signOn(std::string_view user, std::string_view company) {
  std::vector<PlacedRow> rows;
  if (userRows(rows, user, company).failed()) return false;
  Leases leases;
  return holdRow(user, company, rows.empty() ? nullptr : &rows.front(), leases);
}

bool keepSignedOn(std::span<const std::string> users, std::string_view company,
                  const std::function<void(const std::string& user)>& failed) {
  std::vector<PlacedRow> rows;
  if (companyRows(rows, company).failed()) return false;
  std::map<std::string, const PlacedRow*> byUser;
  for (const PlacedRow& r : rows) byUser.emplace(UPPER(r.first.UserID.clip()), &r);
  Leases leases;
  for (const std::string& user : users) {
    const auto it = byUser.find(UPPER(clipView(user)));
    if (!holdRow(user, company, it == byUser.end() ? nullptr : it->second, leases)) failed(user);
  }
  return true;
}

bool signOff(std::string_view user, std::string_view company) {
  std::vector<PlacedRow> rows;
  if (userRows(rows, user, company).failed()) return false;
  for (const auto& [row, at] : rows) {
    // The user's row another running server wrote (the user is signed on there too, or posts
    // there) is that server's to remove.
    if (row.ServerID != serverNumber() && row.ServerID != 0) {
      const Lapse lapse = leaseLapsed(row.ServerID);
      if (lapse == Lapse::Unknown) return false;
      if (lapse == Lapse::Live) continue;
    }
    if (db::removeAt<NETUSER_Rec>(at).failed()) return false;
  }
  return true;
}

bool clearStaleSignOns(std::string_view company) {
  return removeSignOns(company, [](std::int32_t server) {
    if (server == 0 || server == serverNumber()) return Lapse::Lapsed;
    return leaseLapsed(server);
  });
}

bool clearOwnSignOns(std::string_view company) {
  return removeSignOns(company,
                       [](std::int32_t server) { return server == serverNumber() ? Lapse::Lapsed : Lapse::Live; });
}

bool userSignedOn(std::string_view user) {
  std::vector<PlacedRow> rows;
  if (userRows(rows, user, COMPANYID.clip()).failed()) return true;
  Leases leases;
  return std::any_of(rows.begin(), rows.end(),
                     [&](const PlacedRow& r) { return rowLapsed(r.first, leases) != Lapse::Lapsed; });
}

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
  const bool made = setOwnText(runName);
  // Another user who passed the scan at the same moment has saved a text by now, or will
  // see ours: whoever sees the other stands back.
  if (const Scan scan = otherPoster(); scan.failed || scan.busy) {
    endOwnText(made);
    if (scan.busy) tellBusy(*scan.busy);
    return false;
  }
  // Asked with the text saved: from here the other servers see it for as long as this one
  // holds its lease.
  if (!ownServerHeld()) {
    endOwnText(made);
    return false;
  }

  const auto self = readUser(USERID.str());
  const bool backup = self && self->BackupBeforePosting;
  if (backup && steps.backupFirst) PREPOSTBACKUP();
  if (steps.beforePosting && !steps.beforePosting()) {
    endOwnText(made);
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
  endOwnText(made);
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
