/*
 * Keeps remembered field entries in the AUTOENTRY table, behind the interface that saves, loads
 * and forgets them by section and control. Every call opens the table for its own length unless it
 * was already open, and works in one record buffer per thread. A walk visits a field's rows from
 * the highest Serial down, and saving, trimming, loading and forgetting all build on it. Since
 * walking, reading and writing share that buffer, record ids are gathered during a walk and the
 * rows deleted only after it.
 */
#include "platform/suite/crvmisc/autoentrystore.h"

#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/misc2_tables.h"

namespace crv {

namespace {

// The caller's error state survives the store's work: remembering an entry is never what a
// window's next error check is about.
class KeepErrorState {
 public:
  KeepErrorState() : code_(ERRORCODE()), text_(ERROR()), file_(ERRORFILE()), key_(ERRORKEY()) {}
  ~KeepErrorState() {
    if (code_ != 0) setError(code_, text_, file_, key_);
    else clearError();
  }
  KeepErrorState(const KeepErrorState&) = delete;
  KeepErrorState& operator=(const KeepErrorState&) = delete;

 private:
  int code_;
  std::string text_, file_, key_;
};

// The store's own buffer (static: the table layer keeps a file state per buffer), opened
// for the length of one call.
class Table {
 public:
  Table() : file_(rec()) {
    wasOpen_ = db::isOpen(file_);
    ok_ = wasOpen_ || OPEN(file_);
  }
  ~Table() {
    if (ok_ && !wasOpen_) CLOSE(file_);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // One buffer per thread, so the row a walk hands to its callback and the record that save and
  // forget fill are the same memory. Changing it in the middle of a walk would disturb the walk.
  static AUTOENTRY_Rec& rec() {
    static thread_local AUTOENTRY_Rec r;
    return r;
  }
  bool ok() const { return ok_; }
  const db::File& file() const { return file_; }

  // Walks one field's rows newest first; fn answers false to stop.
  template <class F>
  void walk(std::string_view section, std::string_view control, F&& fn) {
    AUTOENTRY_Rec& r = rec();
    // The remaining fields take their highest values, so the position lies ahead of the field's
    // newest row rather than behind it.
    CLEAR(r, 1);
    r.Section = section;
    r.Control = control;
    if (!SET(r.KEYUSED, r.KEYUSED)) return;
    const std::string s = UPPER(section), c = UPPER(control);
    while (NEXT(file_)) {
      // The key runs on into other fields' rows, so the first row of another section or control
      // ends the walk. Both sides are compared in upper case, so casing does not split a field.
      if (UPPER(r.Section.clip()) != s || UPPER(r.Control.clip()) != c) break;
      if (!fn(r)) break;
    }
  }

 private:
  db::File file_;
  bool wasOpen_ = false;
  bool ok_ = false;
};

class CompanyStore final : public AutoEntryStore {
 public:
  bool save(std::string_view section, std::string_view control, std::string_view entry, std::size_t limit) override {
    // Declared before the table so that it is destroyed last: the error state is put back after
    // the table's CLOSE has run.
    KeepErrorState keep;
    Table t;
    if (!t.ok()) return false;
    AUTOENTRY_Rec& r = Table::rec();
    Long serial = 0;
    // The first row walked carries the highest Serial, so one step is enough. A field without rows
    // leaves 0, and its first entry gets Serial 1.
    t.walk(section, control, [&](const AUTOENTRY_Rec& row) {
      serial = row.Serial;
      return false;
    });
    bool kept = false;
    // The second round serves only an ADD refused as a duplicate: its GET then finds the other
    // session's row and updates it. Any other failure ends the loop at once.
    for (int attempt = 0; attempt < 2 && !kept; ++attempt) {
      CLEAR(r);
      r.Section = section;
      r.Control = control;
      r.Entry = entry;
      if (GET(t.file(), r.KEYENTRY)) {
        r.Entry = entry;  // the casing typed last
        // A reused entry moves to the front: if the newest row has Serial 7, this one becomes 8,
        // whatever it was before.
        r.Serial = serial + 1;
        r.UsedDate = TODAY();
        r.UsedTime = CLOCK();
        r.Uses = r.Uses + 1;
        kept = PUT(t.file());
      } else {
        CLEAR(r);
        r.Section = section;
        r.Control = control;
        r.Entry = entry;
        r.Serial = serial + 1;
        r.UsedDate = TODAY();
        r.UsedTime = CLOCK();
        r.Uses = 1;
        kept = ADD(t.file());
        // Another session kept the same entry in the meantime: refresh that one instead.
        if (!kept && ERRORCODE() != Err::DuplicateKey) break;
      }
    }
    if (!kept) return false;
    // Only the newest entries of a field stay.
    std::vector<Long> old;
    std::size_t seen = 0;
    // The entry just saved counts towards the limit. With a limit of 3 and five rows, the fourth
    // and fifth newest are collected for deletion.
    t.walk(section, control, [&](const AUTOENTRY_Rec& row) {
      if (++seen > limit) old.push_back(row.RecordID);
      return true;
    });
    for (Long id : old) {
      CLEAR(r);
      r.RecordID = id;
      // A row that another session has removed since the walk is not found and is passed over.
      if (GET(t.file(), r.KEYRECORDID)) DELETE(t.file());
    }
    return true;
  }

  std::vector<std::string> load(std::string_view section, std::string_view control, std::size_t limit) override {
    KeepErrorState keep;
    std::vector<std::string> out;
    Table t;
    if (!t.ok()) return out;
    t.walk(section, control, [&](const AUTOENTRY_Rec& row) {
      out.push_back(row.Entry.clip());
      return out.size() < limit;
    });
    return out;
  }

  bool forget(std::string_view section, std::string_view control, std::string_view entry) override {
    KeepErrorState keep;
    Table t;
    if (!t.ok()) return false;
    std::vector<Long> ids;
    const std::string wanted = UPPER(entry);
    t.walk(section, control, [&](const AUTOENTRY_Rec& row) {
      // An empty entry matches each row, which forgets the whole field.
      if (entry.empty() || UPPER(row.Entry.clip()) == wanted) ids.push_back(row.RecordID);
      return true;
    });
    AUTOENTRY_Rec& r = Table::rec();
    bool any = false;
    for (Long id : ids) {
      CLEAR(r);
      r.RecordID = id;
      if (GET(t.file(), r.KEYRECORDID) && DELETE(t.file())) any = true;
    }
    return any;
  }
};

}  // namespace

std::shared_ptr<AutoEntryStore> companyAutoEntryStore() {
  static std::shared_ptr<AutoEntryStore> store = std::make_shared<CompanyStore>();
  return store;
}

}  // namespace crv
