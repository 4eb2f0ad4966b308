/*
 * Applies the rules of saved formats to the shared ARLIMITS buffer, ARL: who may delete a format,
 * and how it is copied, made a favourite, numbered, run and reset. duplicateFormat, addFavourite,
 * giveFormatAnId and runFormatReport take the format from that buffer, so the caller must have
 * loaded the row first. Fetching a new id writes to the same buffer, which is why the code sets
 * the row aside before priming and the new id aside before putting the row back.
 */
#include "frame/formats/reportformat.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/ar/memlimit.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using abc::Level;

// Only blanks at the end go; leading ones still count in a comparison. The result points into the
// caller's text and lives no longer than that.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool sameUser(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b); }

bool lockedAgainst(const ARLIMITS_Rec& row, std::string_view user) {
  return row.Locked != 0 && !row.UserID.blank() && !sameUser(row.UserID.view(), user);
}

bool ownerIsUser(std::string_view owner) {
  // A blank owner is answered without reading USERFILE.
  if (trimmed(owner).empty()) return false;
  // A user file that cannot be read keeps the lock: refusing is the safe side.
  const db::Read r = db::exists(&USERFILE_Rec::KEYUSERID, [&](USERFILE_Rec& k) { k.UserID = std::string(trimmed(owner)); });
  return r || r.failed();
}

bool deleteRefusedByLock(const ARLIMITS_Rec& row, std::string_view user) {
  // USERFILE is read only once the row is known to be locked against `user`. An owner who is no
  // longer on file does not block the delete.
  return lockedAgainst(row, user) && ownerIsUser(row.UserID.view());
}

std::string lockMessage(std::string_view owner) {
  return "This report is locked and can only be modified or deleted by user " + std::string(trimmed(owner)) + ".";
}

std::string copyTitle(std::string_view title) {
  std::string t = "Copy of " + std::string(trimmed(title));
  // The prefix takes 8 characters, so a 35-character title makes 43 and loses its last 3.
  if (t.size() > 40) t.resize(40);
  return t;
}

bool duplicateFormat(std::string_view user) {
  abc::FileManager& limits = Access::get(ARLIMITS);
  const ARLIMITS_Rec original = ARL;
  if (limits.TryPrimeAutoInc() != Level::Benign) {
    ARL = original;
    limits.ReportError(" Inserting ARLimits");
    return false;
  }
  // The new id is taken out before the original row goes back over the buffer, which would
  // otherwise bring back the old id and make the insert collide with the original.
  const Long id = ARL.LimitID;
  ARL = original;
  ARL.LimitID = id;
  ARL.ReportTitle = copyTitle(original.ReportTitle.view());
  ARL.UserID = std::string(user);
  ARL.ModifyDate = TODAY();
  ARL.Locked = 0;
  if (limits.TryInsert() != Level::Benign) {
    limits.ReportError(" Inserting ARLimits");
    return false;
  }
  return true;
}

FavouriteResult addFavourite(const FormatKind& kind, std::string_view user) {
  abc::FileManager& favourites = Access::get(MEMLIMIT);
  if (favourites.UseFile() != Level::Benign) return FavouriteResult::Failed;
  // The test and the insert are two steps: two windows adding the same favourite at once
  // can both pass it (no harm beyond a second entry).
  db::SET(db::File(MEMLIMIT));
  while (db::NEXT(db::File(MEMLIMIT))) {
    // The id alone does not decide: the same number under another LimitFile or for another user is
    // a different favourite.
    if (ML.LimitID == ARL.LimitID && ML.LimitFile == kLimitsOwner && sameUser(ML.UserID.view(), user))
      return FavouriteResult::AlreadyThere;
  }
  // The search reads its rows into ML, so the clear keeps values of an earlier row out of the new
  // entry.
  db::CLEAR(ML);
  if (favourites.TryPrimeAutoInc() != Level::Benign) favourites.ReportError(" Autoincrementing MemLimit");
  ML.LimitID = ARL.LimitID;
  ML.UserID = std::string(user);
  ML.LimitFile = std::string(kLimitsOwner);
  ML.ReportName = std::string(kind.favourite);
  ML.ReportTitle = ARL.ReportTitle;
  if (favourites.TryInsert() != Level::Benign) {
    favourites.ReportError(" Inserting MemLimit");
    return FavouriteResult::Failed;
  }
  return FavouriteResult::Added;
}

bool giveFormatAnId() {
  if (ARL.LimitID != 0) return true;
  abc::FileManager& limits = Access::get(ARLIMITS);
  const ARLIMITS_Rec row = ARL;
  if (limits.TryPrimeAutoInc() != Level::Benign) {
    ARL = row;
    limits.ReportError(" Autoincrementing ARLimits");
    return false;
  }
  // The new id is set aside because the fetch below needs the key back at 0 to find the stored
  // row.
  const Long id = ARL.LimitID;
  // The row with id 0 read again, so the write replaces it rather than adding another.
  ARL = row;
  if (limits.TryFetch(ARL.KEYLIMITID) != Level::Benign) {
    limits.ReportError(" Getting ARLimits");
    return false;
  }
  ARL.LimitID = id;
  if (limits.TryUpdate() != Level::Benign) {
    limits.ReportError(" Updating ARLimits");
    ARL = row;
    return false;
  }
  return true;
}

std::string formatFilter(ULong id) { return std::to_string(id); }

bool runFormatReport(const FormatKind& kind) {
  const std::string_view report = kind.reportFor ? kind.reportFor() : std::string_view();
  // An empty name returns before anything is changed, so ReportFilter and GLO.PRINTPREVIEW keep
  // their values.
  if (report.empty()) return false;
  // The id must be written before the report opens, because FormatReport reads it while being
  // constructed; id 57 travels as "57".
  ReportFilter = formatFilter(static_cast<ULong>(ARL.LimitID));
  if (kind.beforeRun) kind.beforeRun();
  abc::openProcedure(report);
  if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  return true;
}

void primeFormatDefaults(const FormatKind& kind, std::string_view user, bool keepTitle) {
  const Long id = ARL.LimitID;
  // Id and title are copied out first because the clear wipes the whole buffer.
  const Str<40> title = ARL.ReportTitle;
  db::CLEAR(ARL);
  ARL.LimitID = id;
  if (keepTitle) ARL.ReportTitle = title;
  ARL.Report = std::string(kind.report);
  ARL.UserID = std::string(user);
  if (kind.defaults) kind.defaults();
  // Set after the kind's defaults, so a bar colour they choose is replaced.
  if (kind.readabilityBars) ARL.BarColor = kDefaultBarColor;
}

bool deleteItemLists(ULong limitId) {
  // The rows are gathered first and removed afterwards by record id, so deleting does not disturb
  // the walk along KEYLIMIT. A failed read ends here with nothing deleted, and a format without
  // rows simply commits an empty transaction.
  std::vector<LIMLIST_Rec> items;
  const db::Read r = db::collect(
      items, &LIMLIST_Rec::KEYLIMIT,
      [&](LIMLIST_Rec& k) {
        k.Owner = std::string(kLimitsOwner);
        k.LimitID = static_cast<Long>(limitId);
      },
      [&](const LIMLIST_Rec& i) { return i.Owner == kLimitsOwner && static_cast<ULong>(i.LimitID) == limitId; });
  if (r.failed()) return false;
  // All of the lists go, or none.
  db::Transaction t({LIMLIST});
  if (!t) return false;
  // Returning from inside the loop skips the commit, so the removals made so far do not stay.
  for (const LIMLIST_Rec& i : items)
    if (db::remove(&LIMLIST_Rec::KEYRECORDID, [&](LIMLIST_Rec& k) { k.RecordID = i.RecordID; }).failed()) return false;
  return t.commit();
}

// Each range starts one day after the previous one ends: 30, 60, 90, 120 give "User", "1-30",
// "31-60", "61-90", "91-120", "121+". The counts must rise, as nothing here sorts or checks them.
std::array<std::string, 6> agingPeriodTexts(int n1, int n2, int n3, int n4) {
  const auto range = [](int from, int to) { return std::to_string(from) + "-" + std::to_string(to); };
  return {"User", range(1, n1), range(n1 + 1, n2), range(n2 + 1, n3), range(n3 + 1, n4), std::to_string(n4 + 1) + "+"};
}

}  // namespace crv::ar
