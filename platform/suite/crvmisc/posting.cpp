/*
 * Starts the posting run chosen by POSTTYPE and, separately, copies the company's database before
 * posting. Runs sit in a process-wide map guarded by one mutex; POSTINGCONTROL copies the matching
 * entry out under the lock, calls it unlocked, undoes a transaction it left open, puts the
 * caller's globals back and answers through POSTTYPE. PREPOSTBACKUP reports what makePrePostBackup
 * did: find the SQLite file, copy it under a temporary name, rename it, then thin out older
 * copies. Neither entry calls the other, so a caller that wants the copy must ask for it before
 * posting.
 */
#include "platform/suite/crvmisc/posting.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

constexpr std::string_view kCaption = "Posting";
constexpr std::string_view kBackupCaption = "Backup Before Posting";
constexpr std::string_view kBackupPrefix = "PrePost-";
constexpr std::size_t kBackupsKept = 10;

struct Registered {
  std::string description;
  PostingRun run;
};

std::mutex registryMutex;
// The map is built on the first call, so a registration made during static initialisation finds it
// ready. Hold registryMutex around each use.
std::map<Byte, Registered>& registry() {
  static std::map<Byte, Registered> runs;
  return runs;
}

// Names the known types for the message shown when no run is registered. An unknown type gives an
// empty string, which makes POSTINGCONTROL quote the number instead.
std::string builtInDescription(Byte type) {
  switch (type) {
    case PostRun::InvoiceBatches: return "invoice batches";
    case PostRun::ReceiptBatches: return "receipt batches";
    case PostRun::InvoiceVoids: return "invoice voids";
    case PostRun::ReceiptVoids: return "receipt voids";
    case PostRun::RegisterBatches: return "cash register batches";
    default: return {};
  }
}

void tell(std::string_view text, std::string_view caption, std::string_view icon) {
  // Without a user interface driver the message is dropped, so a run can also be started where no
  // window can be shown.
  if (ui::currentDriver()) ui::MESSAGE(text, caption, icon);
}

// ---- the backup -------------------------------------------------------------------------

std::string twoDigits(int n) {
  std::string digits = std::to_string(n);
  // 7 becomes "07". The fixed width keeps the order of the backup names equal to the order of
  // their times.
  if (n < 10) digits.insert(digits.begin(), '0');
  return digits;
}

// The SQLite file a connection setting names; empty for another engine.
std::string sqliteFile(const std::string& url, bool& postgres) {
  postgres = url.rfind("postgresql:", 0) == 0 || url.rfind("postgres:", 0) == 0;
  if (postgres) return {};
  std::string path = url;
  if (path.rfind("sqlite:", 0) == 0) {
    path.erase(0, 7);
    if (path.rfind("//", 0) == 0) path.erase(0, 2);
  }
  return path;
}

class SqliteHandle {
 public:
  ~SqliteHandle() {
    // SQLite can hand back a handle even when opening fails, so the close depends on the handle
    // and not on the result of open.
    if (db_) sqlite3_close_v2(db_);
  }
  bool open(const std::string& path, int flags, std::string& error) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK) return true;
    error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Copies the database page by page; other connections may read and write meanwhile (a
// write restarts the copy, which SQLite handles).
bool backupInto(const std::string& source, const std::string& target, std::string& error) {
  SqliteHandle from, to;
  // Read-write only so that a WAL database without its shared-memory file can be read;
  // nothing is written to it.
  if (!from.open(source, SQLITE_OPEN_READWRITE, error)) return false;
  sqlite3_busy_timeout(from.get(), 5000);
  if (!to.open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error)) return false;
  sqlite3_backup* b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
  if (!b) {
    error = sqlite3_errmsg(to.get());
    return false;
  }
  int rc = SQLITE_OK;
  int waits = 0;
  // Each step copies up to 512 pages, and SQLITE_OK means more remain. A busy or locked database
  // is retried after 50 ms, at most 200 times over the whole copy, so these pauses add up to about
  // 10 seconds; any other result ends the loop.
  while (true) {
    rc = sqlite3_backup_step(b, 512);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) continue;
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waits++ < 200) {
      sqlite3_sleep(50);
      continue;
    }
    break;
  }
  // Must run however the loop ended, since it releases the copy's hold on both connections before
  // they close. rc still holds the last step's result.
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    error = sqlite3_errstr(rc);
    return false;
  }
  if (sqlite3_errcode(to.get()) != SQLITE_OK) {
    error = sqlite3_errmsg(to.get());
    return false;
  }
  return true;
}

void removeOldBackups(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // Both ends of the name are tested, so other files in the folder are left alone, and so is a
    // ".part" file still being written.
    if (name.rfind(kBackupPrefix, 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == ".db" &&
        e.is_regular_file(ec)) {
      names.push_back(name);
    }
  }
  if (names.size() <= kBackupsKept) return;
  // The names carry the date and time, so their order is the order they were made in.
  std::sort(names.begin(), names.end());
  // With 12 names and 10 kept, i + 10 < 12 holds for 0 and 1, so the first two in the sorted list
  // go.
  for (std::size_t i = 0; i + kBackupsKept < names.size(); ++i) REMOVE(folder + "/" + names[i]);
}

}  // namespace

void registerPostingRun(Byte postType, std::string description, PostingRun run) {
  std::lock_guard lock(registryMutex);
  if (!run) {
    registry().erase(postType);
    return;
  }
  registry()[postType] = Registered{std::move(description), std::move(run)};
}

bool postingRunRegistered(Byte postType) {
  std::lock_guard lock(registryMutex);
  return registry().count(postType) != 0;
}

void POSTINGCONTROL() {
  // Kept because the run may change POSTTYPE; the last line needs the original value.
  const Byte type = POSTTYPE;
  Registered entry;
  {
    std::lock_guard lock(registryMutex);
    // The entry is copied so that the lock is free while the run works. A run that registers or
    // looks up runs itself would otherwise block on this mutex.
    if (auto it = registry().find(type); it != registry().end()) entry = it->second;
  }
  if (!entry.run) {
    const std::string what = builtInDescription(type);
    tell(what.empty() ? "There is no posting run of type " + std::to_string(type) + ".|Nothing was posted."
                      : "Posting of " + what + " is not available in this installation.|Nothing was posted.",
         kCaption, ui::ICON::Exclamation);
    return;
  }

  // What the caller relies on finding as it left it.
  const std::vector<TagEntry> tags = TAGQUE.entries();
  const TagEntry tagBuffer = TAG;
  const Decimal copyBatch = DECIMALVARIABLE;

  // Inside a caller's transaction an open one proves nothing about the run, so the rollback below
  // applies only when none was open before.
  const bool callerTransaction = db::inTransaction();
  bool posted = false;
  std::string failure;
  try {
    posted = entry.run();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!callerTransaction && db::inTransaction()) {
    // A run never leaves half its work behind: whatever it did not commit is undone.
    ROLLBACK();
    posted = false;
    if (failure.empty()) failure = "the run ended without finishing its transaction";
  }

  // ADD takes its entry from the TAG buffer, so the queue is refilled through TAG in its old
  // order, and TAG itself can be restored only afterwards.
  FREE(TAGQUE);
  for (const TagEntry& t : tags) {
    TAG = t;
    ADD(TAGQUE);
  }
  TAG = tagBuffer;
  DECIMALVARIABLE = copyBatch;

  // A run that merely returns false gets no message here; it is expected to have shown its own
  // reasons.
  if (!failure.empty()) {
    tell("The posting of " + (entry.description.empty() ? std::string("this batch") : entry.description) +
             " stopped: " + failure + ".|Nothing was posted.",
         kCaption, ui::ICON::Exclamation);
  }
  POSTTYPE = posted ? PostRun::Posted : type;
}

std::string prePostBackupFolder() {
  std::string folder = DATAPATH.clip();
  if (folder.empty()) folder = db::dataFolder();
  if (folder.empty()) {
    bool postgres = false;
    const std::string file = sqliteFile(db::database(), postgres);
    if (!file.empty()) folder = std::filesystem::path(file).parent_path().string();
  }
  folder = mapPath(folder);
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  return (folder.empty() ? std::string(".") : folder) + "/Backup";
}

std::string makePrePostBackup(std::string& error) {
  bool postgres = false;
  const std::string source = sqliteFile(db::database(), postgres);
  if (postgres) {
    error = "This company's data is kept on a PostgreSQL server; its backups are made on the server.";
    return {};
  }
  if (source.empty() || source == ":memory:" || !EXISTS(source)) {
    error = "The company's database file " + source + " was not found.";
    return {};
  }
  const std::string folder = prePostBackupFolder();
  if (!makeFolders(folder)) {
    error = "The folder " + folder + " could not be made.";
    return {};
  }

  const Date d = TODAY();
  const Time t = CLOCK();
  const Ymd ymd = ymdOf(d);
  const std::string stamp = std::to_string(ymd.year) + twoDigits(ymd.month) + twoDigits(ymd.day) + "-" +
                            twoDigits(hourOf(t)) + twoDigits(minuteOf(t)) + twoDigits(secondOf(t));
  std::string target = folder + "/" + std::string(kBackupPrefix) + stamp + ".db";
  // A second copy within the same second gets "-002", the next "-003"; counts above 999 are used
  // unpadded.
  for (int n = 2; EXISTS(target); ++n) {
    std::string count = std::to_string(n);
    count.insert(0, count.size() < 3 ? 3 - count.size() : 0, '0');
    target = folder + "/" + std::string(kBackupPrefix) + stamp + "-" + count + ".db";
  }

  // Written under a name of its own and renamed when complete, so a backup file is never
  // half a copy.
  const std::string part = target + ".part";
  // A part left by an interrupted copy would otherwise be opened as an existing database.
  REMOVE(part);
  if (!backupInto(source, part, error)) {
    REMOVE(part);
    REMOVE(part + "-journal");
    return {};
  }
  if (!RENAME(part, target)) {
    error = "The copy could not be named " + target + ".";
    REMOVE(part);
    return {};
  }
  // Older copies are removed only once the new one has its final name, so a failed backup costs
  // none of them.
  removeOldBackups(folder);
  return target;
}

void PREPOSTBACKUP() {
  std::string error;
  const std::string made = makePrePostBackup(error);
  if (!made.empty()) return;
  bool postgres = false;
  // Called just for the postgres flag, which chooses between an information and a warning message.
  sqliteFile(db::database(), postgres);
  if (postgres) {
    tell(error + "|No copy was made before posting.", kBackupCaption, ui::ICON::Information);
  } else {
    tell("The backup before posting could not be made.|" + error, kBackupCaption, ui::ICON::Exclamation);
  }
}

}  // namespace crv
