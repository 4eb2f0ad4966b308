#pragma once
// FileManager: one table's file as the class library works it -- opening on demand, the
// keyed operations with their errors reported through the error object, auto-numbering, and
// the form's save (it is the UpdateTarget a form's OK writes through).
//
// Every file of every thread has its manager, made the first time it is asked for:
//
//   Access::get(ARCUST).Fetch(ARC.KEYCUSTOMERID);
//   if (Access::get(ARI1).TryFetch(ARI1.KEYINVOICEID) == Level::Benign) …
//
// and a table whose declaration also says CRV_DECLARE_MANAGERS(ARCUST) has the spelling of
// the procedures: Access::ARCUST.Fetch(ARC.KEYCUSTOMERID), Relate::ARCUST.Open().
//
// Methods answer Level::Benign on success. The Try… methods answer Level::Notify on failure
// and report nothing (ERRORCODE() says why); the others report the failure through the
// error object (numbered messages naming the table) and answer what it answered.
//
// The changed-record check of a form: the manager holds the row as the caller read it
// (HoldCurrent); before writing, the row is read again and compared field by field with
// that reading, and the write itself is refused by the table layer when the row's version
// moved in between -- so a change another user saved meanwhile is never overwritten,
// whatever else the procedure read from the same table while the form was open.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include <string>
#include <string_view>
#include <thread>

#include "platform/abc/errors.h"
#include "platform/abc/window.h"
#include "platform/db/dictionary.h"
#include "platform/db/file.h"

namespace crv::abc {

class FileManager : public UpdateTarget {
 public:
  explicit FileManager(const db::File& file);
  ~FileManager() override;
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  // ---- the file
  const db::File& GetFile() const { return file_; }
  const db::TableDef& Table() const { return file_.table(); }
  // This thread's record buffer of the file.
  void* Buffer() const { return file_.buffer(); }
  // "ARCUST", or the alias's name ("ARINVALIAS").
  std::string Name() const;
  // The table's label as messages show it ("ARCust").
  std::string TargetName() const override;

  // ---- errors
  // The error object of this table's managers on every thread (the module's start-up hands
  // its own to every table); until then the class library's errorsInUse().
  void SetErrors(ErrorClass& errors);
  ErrorClass& Errors() const;
  // Remembers message `msg` with the runtime's error state of the moment, for Throw().
  void SetError(int msg);
  // Reports message `msg` (0: the one SetError remembered) with this table as %File and the
  // failing key as %Key; answers the level the error object answered.
  Level Throw(int msg = 0);
  // The module's own report of a failed table call: the runtime's error text followed by
  // `action` (" Saving ARBatch", " Getting User Record") in a plain box with OK. Answers
  // Level::Notify.
  Level ReportError(std::string_view action);

  // ---- opening (counted: the file closes when every Open has had its Close)
  Level Open();
  Level TryOpen();
  Level Close();
  // Makes sure the file is open for use (every operation below does this itself).
  Level UseFile();
  bool Opened() const;

  // ---- reading
  Level Fetch(const db::Key& key);  // the row whose key parts equal the buffer's
  Level TryFetch(const db::Key& key);
  Level Fetch(std::int64_t position);
  Level TryFetch(std::int64_t position);
  // The walk SET(key …) started. Running off the end answers Level::Notify unreported.
  Level Next();
  Level TryNext();
  Level Previous();
  Level TryPrevious();

  // ---- writing
  // A new record in the buffer: blanked (unless suppressClear) and numbered when the table
  // has an automatically numbered key.
  Level PrimeRecord(bool suppressClear = false);
  Level PrimeAutoInc();
  Level TryPrimeAutoInc();
  // Gives back a number primed and not used.
  Level CancelAutoInc();
  Level Insert();
  Level TryInsert();
  // Writes the buffer over the row read last (the table layer refuses with 89 when another
  // user changed it since).
  Level Update();
  Level TryUpdate();
  Level Delete();
  Level TryDelete();
  // The next PrimeNew keeps what the buffer holds (a list filled in the linking fields of a
  // new child row) and only numbers it; false withdraws that once the form has run.
  void KeepPrimedFields(bool on = true) { keepPrimed_ = on; }

  // ---- record copies
  std::shared_ptr<void> CopyRecord() const;  // of the buffer
  void RestoreRecord(const void* copy);
  bool RecordEquals(const void* a, const void* b) const;

  // ---- UpdateTarget (a form's record)
  Level PrimeNew() override;
  void CancelNew() override;
  Level InsertNew() override;
  Level HoldCurrent() override;
  Level RefreshCurrent() override;
  UpdateResult UpdateCurrent() override;
  Level DeleteCurrent() override;
  BufferCopy SaveBuffer() const override;
  void RestoreBuffer(const BufferCopy& copy) override;
  bool EqualBuffer(const BufferCopy& copy) const override;
  Level BeginSave(std::span<const db::File* const> others) override;
  Level EndSave(bool commit) override;

  // Seconds a form's save transaction waits for its tables.
  int LogoutSeconds = 10;

  // The held row (HoldCurrent, InsertNew): its position, 0 for none.
  std::int64_t HeldPosition() const { return heldPosition_; }
  // The held reading of the row.
  const void* HeldRecord() const { return held_.get(); }

 private:
  friend class RelationManager;
  Level fail(int msg);
  Level failWrite(int msg, int duplicateMsg);
  bool keysEqual(const void* a, const void* b) const;
  // Reads the held row into the buffer (the row read last); false (error state set) when gone.
  bool readHeld();
  void hold(std::shared_ptr<void> reading);
  // BeginSave over these tables (this one among them).
  Level beginSave(std::vector<db::File> files);
  // Notes the opening of the file just made; whether the file is still in that opening.
  void noteOpening();
  bool isOwnOpening() const;

  db::File file_;
  int openCount_ = 0;
  bool ownOpen_ = false;  // the manager opened the file (and closes it)
  // The opening it made (db::openingOf) and the thread it made it on, opening numbers being
  // counted per thread: a file closed behind the manager's back (the connection closed) and
  // opened again by another is not the manager's to close, nor is another thread's opening.
  struct Opening {
    std::thread::id thread;
    std::uint64_t number = 0;
  };
  Opening ownOpening_;
  bool keepPrimed_ = false;
  int pendingMsg_ = 0;
  int pendingCode_ = 0;
  std::string pendingText_, pendingFile_, pendingKey_;
  std::int64_t heldPosition_ = 0;
  std::shared_ptr<void> held_;
  // A save's transaction: whether this manager began it, and the held row as it was
  // before, given back when the transaction goes back.
  bool ownSave_ = false;
  std::int64_t heldPositionBeforeSave_ = 0;
  std::shared_ptr<void> heldBeforeSave_;
};

class RelationManager;

}  // namespace crv::abc

// This thread's manager of a file (and of a buffer: Access::get(ARI1) is the alias's).
namespace crv::Access {
abc::FileManager& get(const db::File& file);
// Calls fn with this thread's manager of every declared table (the module's start-up gives
// each its error object this way).
void forEachTable(void (*fn)(abc::FileManager&));
}  // namespace crv::Access

// This thread's relation manager of a file (relation.h).
namespace crv::Relate {
abc::RelationManager& get(const db::File& file);
}  // namespace crv::Relate

// Access::TABLE and Relate::TABLE for a table, in the namespace it was declared in.
#define CRV_DECLARE_MANAGERS(TABLE)                                                          \
  namespace Access {                                                                         \
  inline thread_local ::crv::abc::FileManager& TABLE = ::crv::Access::get(FILES::TABLE);     \
  }                                                                                          \
  namespace Relate {                                                                         \
  inline thread_local ::crv::abc::RelationManager& TABLE = ::crv::Relate::get(FILES::TABLE); \
  }
