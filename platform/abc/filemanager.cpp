/*
 * Works one table's file for the class library: opens it on demand, reads and writes rows, and
 * reports failures through the table's error object. Reading and writing come in pairs, a Try call
 * that answers Benign or Notify and a reporting call built on it. A form works on a held row, kept
 * as a position and a copy of the record, which UpdateCurrent compares with the stored row before
 * writing. The record buffer is shared by these steps, so UpdateCurrent and DeleteCurrent copy it
 * before they read the row again and then put it back. Managers live per thread and buffer, error
 * objects per table.
 */
#include "platform/abc/filemanager.h"

#include <array>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/abc/data_internal.h"
#include "platform/db/opening.h"
#include "platform/runtime/errors.h"
#include "platform/ui/dialogs.h"

namespace crv::abc {

// ---- shared helpers ----------------------------------------------------------------------------

namespace detail {

namespace {

using TableFn = const db::TableDef& (*)();

// The table layer names a table by the function that answers its definition. A table known
// only by its definition gets one of these trampolines, each answering the definition put in
// its slot.
constexpr std::size_t kSlots = 512;
// Slots are filled from 0 upward and never given back, so a function handed out keeps answering
// the same definition. slotMutex guards the search and the filling in tableFn.
std::array<const db::TableDef*, kSlots> slotDefs{};
std::size_t slotsUsed = 0;
std::mutex slotMutex;

template <std::size_t I>
const db::TableDef& slotDef() {
  return *slotDefs[I];
}

template <std::size_t... I>
constexpr std::array<TableFn, kSlots> makeSlots(std::index_sequence<I...>) {
  // The pack expands to one function per index, so slotFns[i] is the function that reads
  // slotDefs[i].
  return {&slotDef<I>...};
}

constexpr std::array<TableFn, kSlots> slotFns = makeSlots(std::make_index_sequence<kSlots>{});

TableFn tableFn(const db::TableDef& table) {
  std::lock_guard lock(slotMutex);
  for (std::size_t i = 0; i < slotsUsed; ++i) {
    // Definitions are matched by address, so a table asked for twice gets the same function and
    // uses up one slot.
    if (slotDefs[i] == &table) return slotFns[i];
  }
  // Reached only by a new table once the 512 slots are taken; a table that already has a slot was
  // answered by the loop above.
  if (slotsUsed == kSlots) throw std::length_error("more tables than the class library can name");
  slotDefs[slotsUsed] = &table;
  return slotFns[slotsUsed++];
}

}  // namespace

db::File fileOf(const db::TableDef& table, void* buffer) { return db::File(tableFn(table), buffer); }

db::Key keyOf(const db::TableDef& table, int index, void* buffer) { return db::Key{tableFn(table), index, buffer}; }

// A field with a binding gives the binding's own Value; one without gives its text, so callers may
// get a string for it.
Value readField(const db::FieldDef& f, const void* record, int element) {
  const void* e = f.element(record, element);
  if (f.bind) return f.bind->read(e, false);
  return Value(f.io->getText(e));
}

// An exception from the conversion, such as text that does not fit the field, becomes false here
// and does not reach the caller.
bool writeField(const db::FieldDef& f, void* record, const Value& v, int element) {
  void* e = f.element(record, element);
  try {
    if (f.bind) {
      f.bind->write(e, v);
    } else {
      f.io->setText(e, v.toString());
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Compares through each field's io and not the raw bytes, so padding between fields cannot make
// equal rows differ. An array field counts element by element: a dim of 12 takes up to 12
// comparisons.
bool recordsEqual(const db::TableDef& table, const void* a, const void* b) {
  for (const db::FieldDef& f : table.fields) {
    for (int i = 0; i < f.dim; ++i) {
      if (f.io->compare(f.element(a, i), f.element(b, i)) != 0) return false;
    }
  }
  return true;
}

}  // namespace detail

namespace {

// The error object each table's managers report through, on every thread.
std::mutex errorsMutex;
// Built on the first call, so it can be used during static initialization. Callers hold
// errorsMutex while they use the map. It stores plain pointers, so an error object must outlive
// its use by the managers.
std::map<const db::TableDef*, ErrorClass*>& tableErrors() {
  static std::map<const db::TableDef*, ErrorClass*> m;
  return m;
}

}  // namespace

// ---- FileManager -------------------------------------------------------------------------------

FileManager::FileManager(const db::File& file) : file_(file) {}

FileManager::~FileManager() = default;

// A declared name wins, then the alias name of this buffer, then the table's own name.
std::string FileManager::Name() const {
  if (file_.declaredName()) return file_.declaredName();
  if (const db::BufferDef* b = db::findBuffer(Table(), Buffer()); b && !b->aliasName.empty()) return b->aliasName;
  return Table().name;
}

std::string FileManager::TargetName() const { return Table().label.empty() ? Table().name : Table().label; }

void FileManager::SetErrors(ErrorClass& errors) {
  std::lock_guard lock(errorsMutex);
  tableErrors()[&Table()] = &errors;
}

// The lock covers only the lookup and is released before errorsInUse() runs.
ErrorClass& FileManager::Errors() const {
  {
    std::lock_guard lock(errorsMutex);
    auto it = tableErrors().find(&Table());
    if (it != tableErrors().end() && it->second) return *it->second;
  }
  return errorsInUse();
}

// Takes a copy of the error state because later table calls, such as a ROLLBACK, can replace it
// before Throw reports it.
void FileManager::SetError(int msg) {
  pendingMsg_ = msg;
  pendingCode_ = ERRORCODE();
  pendingText_ = ERROR();
  pendingFile_ = ERRORFILE();
  pendingKey_ = ERRORKEY();
}

Level FileManager::Throw(int msg) {
  if (msg == 0) {
    msg = pendingMsg_;
    // The report shows the failure SetError saw, whatever ran in between.
    setError(pendingCode_, pendingText_, pendingFile_, pendingKey_);
  }
  ErrorClass& e = Errors();
  // Read after the remembered state was put back, so with message 0 this is the key of the
  // remembered failure; with a message number it is the key of the current one.
  e.SetKey(ERRORKEY());
  return e.ThrowFile(msg, TargetName());
}

// Bypasses the error object's Throw, so the status fields are filled in by hand. The action is
// appended with no separator and must bring its own leading space.
Level FileManager::ReportError(std::string_view action) {
  std::string text = ERROR();
  text += action;
  ErrorStatusClass& st = Errors().Status();
  st.lastId = 0;
  st.lastLevel = Level::Notify;
  st.lastTitle.clear();
  st.lastText = text;
  ++st.thrown;
  ui::MESSAGE(text);
  return Level::Notify;
}

Level FileManager::fail(int msg) {
  SetError(msg);
  return Throw();
}

// ERRORCODE() is read before anything else runs, so it still belongs to the write that failed.
Level FileManager::failWrite(int msg, int duplicateMsg) {
  return fail(ERRORCODE() == Err::DuplicateKey ? duplicateMsg : msg);
}

// ---- opening -------------------------------------------------------------------------------------

void FileManager::noteOpening() { ownOpening_ = {std::this_thread::get_id(), db::openingOf(file_)}; }

bool FileManager::isOwnOpening() const {
  return ownOpening_.thread == std::this_thread::get_id() && db::openingOf(file_) == ownOpening_.number;
}

// A file someone else already opened is only counted: ownOpen_ stays false and the last Close
// leaves it open. While the count is above 0 the file is not looked at again; UseFile reopens it
// if it was closed meanwhile.
Level FileManager::TryOpen() {
  if (openCount_ == 0 && !db::isOpen(file_)) {
    if (!db::OPEN(file_)) return Level::Notify;
    ownOpen_ = true;
    noteOpening();
  }
  ++openCount_;
  return Level::Benign;
}

Level FileManager::Open() {
  if (TryOpen() == Level::Benign) return Level::Benign;
  return fail(Msg::FileOpenError);
}

// A surplus Close leaves the count at 0. The file is closed only if this manager opened it and it
// is still in that same opening.
Level FileManager::Close() {
  if (openCount_ > 0) --openCount_;
  if (openCount_ == 0 && ownOpen_) {
    ownOpen_ = false;
    if (isOwnOpening()) db::CLOSE(file_);
  }
  return Level::Benign;
}

// Opens without counting. After it, an Open and Close pair takes the count from 0 to 1 and back to
// 0, and that Close shuts the file because ownOpen_ is set.
Level FileManager::UseFile() {
  if (db::isOpen(file_)) return Level::Benign;
  if (!db::OPEN(file_)) return fail(Msg::FileOpenError);
  ownOpen_ = true;
  noteOpening();
  return Level::Benign;
}

bool FileManager::Opened() const { return db::isOpen(file_); }

// ---- reading -------------------------------------------------------------------------------------

Level FileManager::TryFetch(const db::Key& key) {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::GET(file_, key) ? Level::Benign : Level::Notify;
}

Level FileManager::Fetch(const db::Key& key) {
  if (TryFetch(key) == Level::Benign) return Level::Benign;
  return fail(Msg::RetrieveError);
}

Level FileManager::TryFetch(std::int64_t position) {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::GET(file_, position) ? Level::Benign : Level::Notify;
}

Level FileManager::Fetch(std::int64_t position) {
  if (TryFetch(position) == Level::Benign) return Level::Benign;
  return fail(Msg::RetrieveError);
}

Level FileManager::TryNext() {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::NEXT(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::Next() {
  if (TryNext() == Level::Benign) return Level::Benign;
  // The end of the walk is an expected outcome, so loops can run until Notify without a message
  // appearing.
  if (ERRORCODE() == Err::RecordNotAvailable) return Level::Notify;
  return fail(Msg::RetrieveError);
}

Level FileManager::TryPrevious() {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::PREVIOUS(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::Previous() {
  if (TryPrevious() == Level::Benign) return Level::Benign;
  if (ERRORCODE() == Err::RecordNotAvailable) return Level::Notify;
  return fail(Msg::RetrieveError);
}

// ---- writing -------------------------------------------------------------------------------------

Level FileManager::TryPrimeAutoInc() {
  if (UseFile() != Level::Benign) return Level::Notify;
  // With no automatically numbered key there is nothing to do, which counts as success so that
  // PrimeRecord works for such tables too.
  if (!Table().autoincKey()) return Level::Benign;
  return db::primeAutoInc(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::PrimeAutoInc() {
  if (TryPrimeAutoInc() == Level::Benign) return Level::Benign;
  return fail(Msg::AutoIncError);
}

Level FileManager::CancelAutoInc() {
  // A closed file is not opened just to give a number back.
  if (!Opened()) return Level::Benign;
  return db::cancelAutoInc(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::PrimeRecord(bool suppressClear) {
  // Clearing has to come before numbering, or it would wipe the number just given.
  if (!suppressClear) db::CLEAR(file_);
  return PrimeAutoInc();
}

Level FileManager::TryInsert() {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::ADD(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::Insert() {
  if (TryInsert() == Level::Benign) return Level::Benign;
  return failWrite(Msg::InsertError, Msg::DuplicateKey);
}

Level FileManager::TryUpdate() {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::PUT(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::Update() {
  if (TryUpdate() == Level::Benign) return Level::Benign;
  return failWrite(Msg::UpdateError, Msg::DuplicateKeyChange);
}

Level FileManager::TryDelete() {
  if (UseFile() != Level::Benign) return Level::Notify;
  return db::DELETE(file_) ? Level::Benign : Level::Notify;
}

Level FileManager::Delete() {
  if (TryDelete() == Level::Benign) return Level::Benign;
  return fail(Msg::DeleteError);
}

// ---- record copies -------------------------------------------------------------------------------

std::shared_ptr<void> FileManager::CopyRecord() const {
  const db::TableDef& t = Table();
  // The pointer is untyped, so the table's own deleteRecord goes along as the deleter and frees
  // the copy when its last holder lets go.
  std::shared_ptr<void> copy(t.newRecord(), t.deleteRecord);
  t.copyRecord(copy.get(), Buffer());
  return copy;
}

void FileManager::RestoreRecord(const void* copy) {
  if (copy) Table().copyRecord(Buffer(), copy);
}

bool FileManager::RecordEquals(const void* a, const void* b) const { return detail::recordsEqual(Table(), a, b); }

// Looks at the primary key's parts only: two readings of one row still agree after another column
// has changed.
bool FileManager::keysEqual(const void* a, const void* b) const {
  const db::KeyDef* pk = Table().primaryKey();
  if (!pk) return true;  // nothing tells rows apart but their position
  for (const db::KeyField& part : pk->parts) {
    const db::FieldDef& f = Table().fields[static_cast<std::size_t>(part.field)];
    if (f.io->compare(f.element(a), f.element(b)) != 0) return false;
  }
  return true;
}

// ---- a form's record -------------------------------------------------------------------------------

void FileManager::hold(std::shared_ptr<void> reading) {
  // Takes the position of the row the file is at, so hold must run right after the read or write
  // of that row.
  heldPosition_ = db::POSITION(file_);
  held_ = std::move(reading);
}

bool FileManager::readHeld() {
  // No table call was made, so an error state is set here for the caller's SetError to pick up.
  if (heldPosition_ == 0) {
    setError(Err::RecordNotFound, {}, Name());
    return false;
  }
  return db::GET(file_, heldPosition_);
}

Level FileManager::PrimeNew() {
  // The wish to keep the fields holds for one call: it is cleared before anything can fail, so a
  // later new record starts blank again.
  const bool keep = keepPrimed_;
  keepPrimed_ = false;
  heldPosition_ = 0;
  held_.reset();
  if (PrimeRecord(keep) != Level::Benign) return Level::Notify;
  return detail::holdPrimed(*this);
}

void FileManager::CancelNew() { CancelAutoInc(); }

Level FileManager::InsertNew() {
  if (TryInsert() != Level::Benign) {
    failWrite(Msg::InsertError, Msg::DuplicateKey);
    return Level::Notify;
  }
  // Undoes the holdPrimed of PrimeNew, and only once the row is written; after a failed insert the
  // primed state stays for another try.
  detail::releasePrimed(*this);
  // Holding the row just added lets the form go on with UpdateCurrent on it without a HoldCurrent.
  hold(CopyRecord());
  return Level::Benign;
}

Level FileManager::HoldCurrent() {
  if (UseFile() != Level::Benign) return Level::Notify;
  // The caller's reading is what the buffer holds; the row is the one it was read from: the
  // row read last when its key agrees, otherwise the row of the buffer's primary key.
  std::shared_ptr<void> reading = CopyRecord();
  bool found = false;
  // The GET overwrites the buffer, which is why the reading was copied first; the keys then tell
  // whether this is the caller's row.
  if (const std::int64_t pos = db::POSITION(file_); pos != 0 && db::GET(file_, pos)) {
    found = keysEqual(Buffer(), reading.get());
  }
  if (!found) {
    // The key read takes its values from the buffer, so the caller's values must be back in it
    // first.
    RestoreRecord(reading.get());
    if (const db::KeyDef* pk = Table().primaryKey()) {
      // The key's place in the table's key array is its index, found by pointer difference.
      const int index = static_cast<int>(pk - Table().keys.data());
      found = db::GET(file_, detail::keyOf(Table(), index, Buffer()));
    }
  }
  if (!found) {
    // Remembered before the clean-up, so that Throw reports the failed read.
    SetError(Msg::RetrieveError);
    RestoreRecord(reading.get());
    heldPosition_ = 0;
    held_.reset();
    return Throw();
  }
  // Holds the caller's reading, not the row just read. If the caller read a balance of 100 and
  // another user saved 120 before this call, held_ has 100, and UpdateCurrent finds 120 and
  // answers ChangedByOther.
  hold(reading);
  RestoreRecord(reading.get());
  return Level::Benign;
}

// Leaves the stored row in the buffer, replacing edits there, and makes it the reading that later
// updates are compared with.
Level FileManager::RefreshCurrent() {
  if (UseFile() != Level::Benign) return Level::Notify;
  if (!readHeld()) return fail(Msg::RetrieveError);
  held_ = CopyRecord();
  return Level::Benign;
}

UpdateTarget::UpdateResult FileManager::UpdateCurrent() {
  if (UseFile() != Level::Benign) return UpdateResult::Refused;
  std::shared_ptr<void> mine = CopyRecord();
  if (!readHeld()) {
    SetError(Msg::UpdateError);
    RestoreRecord(mine.get());
    Throw();
    return UpdateResult::Refused;
  }
  // With no reading held there is nothing to compare, and the row counts as unchanged.
  const bool unchanged = !held_ || RecordEquals(Buffer(), held_.get());
  // Done before the result is looked at, so the form's edits are in the buffer whether the write
  // goes ahead or is refused.
  RestoreRecord(mine.get());
  if (!unchanged) return UpdateResult::ChangedByOther;
  // The read above gave the table layer the row's version: a write another user slips in
  // before this one makes it answer 89.
  if (db::PUT(file_)) {
    // What was written becomes the new reading, so a second save compares with it and does not
    // take the form's own change for another user's.
    held_ = std::move(mine);
    return UpdateResult::Saved;
  }
  // Answered without a message, like the comparison above, leaving the caller to deal with the
  // conflict.
  if (ERRORCODE() == Err::RecordChanged) return UpdateResult::ChangedByOther;
  failWrite(Msg::UpdateError, Msg::DuplicateKeyChange);
  return UpdateResult::Refused;
}

Level FileManager::DeleteCurrent() {
  if (UseFile() != Level::Benign) return Level::Notify;
  std::shared_ptr<void> mine = CopyRecord();
  // DELETE acts on the row read last, so the held row is read first. Its fields are not compared
  // with the reading: a row changed by another user meanwhile is not refused here.
  const bool done = readHeld() && db::DELETE(file_);
  if (!done) SetError(Msg::DeleteError);
  RestoreRecord(mine.get());
  if (!done) return Throw();
  heldPosition_ = 0;
  return Level::Benign;
}

Level FileManager::BeginSave(std::span<const db::File* const> others) {
  std::vector<db::File> files{file_};
  for (const db::File* f : others) files.push_back(*f);
  return beginSave(std::move(files));
}

// Inside a transaction already running it only notes the held row; ownSave_ stays false and
// EndSave then neither commits nor rolls back, leaving that to whoever began it.
Level FileManager::beginSave(std::vector<db::File> files) {
  heldPositionBeforeSave_ = heldPosition_;
  heldBeforeSave_ = held_;
  ownSave_ = !db::inTransaction();
  if (!ownSave_) return Level::Benign;
  if (db::LOGOUT(LogoutSeconds, std::span<const db::File>(files.data(), files.size()))) return Level::Benign;
  // No transaction was begun, so a following EndSave must not end one.
  ownSave_ = false;
  return fail(Msg::UpdateError);
}

Level FileManager::EndSave(bool commit) {
  if (!commit) {
    // What the save wrote goes back: the changed-record check compares with the row as it
    // was held before.
    heldPosition_ = heldPositionBeforeSave_;
    held_ = heldBeforeSave_;
  }
  heldBeforeSave_.reset();
  if (!ownSave_) return Level::Benign;
  ownSave_ = false;
  if (!commit) {
    // ROLLBACK can replace the error state, so the failure that led here is saved and set again
    // for the caller to report.
    const int code = ERRORCODE();
    const std::string text = ERROR();
    db::ROLLBACK();
    if (code) setError(code, text);
    return Level::Benign;
  }
  if (db::COMMIT()) return Level::Benign;
  // Remembered before the ROLLBACK so that Throw shows why the COMMIT failed.
  SetError(Msg::UpdateError);
  db::ROLLBACK();
  heldPosition_ = heldPositionBeforeSave_;
  held_ = heldBeforeSave_;
  return Throw();
}

BufferCopy FileManager::SaveBuffer() const { return CopyRecord(); }

void FileManager::RestoreBuffer(const BufferCopy& copy) { RestoreRecord(copy.get()); }

// A null copy equals nothing, so the answer is then false.
bool FileManager::EqualBuffer(const BufferCopy& copy) const { return copy && RecordEquals(Buffer(), copy.get()); }

}  // namespace crv::abc

// ---- the per-thread managers -----------------------------------------------------------------------

namespace crv::Access {

// Keyed by the buffer's address, so an alias with its own buffer gets its own manager. Entries are
// not erased, so the reference holds until the thread ends; it must not be passed to another
// thread.
abc::FileManager& get(const db::File& file) {
  thread_local std::unordered_map<const void*, std::unique_ptr<abc::FileManager>> managers;
  std::unique_ptr<abc::FileManager>& slot = managers[file.buffer()];
  if (!slot) slot = std::make_unique<abc::FileManager>(file);
  return *slot;
}

// Makes the managers that do not exist yet. Alias buffers are not visited, but a SetErrors called
// from fn serves them too, since error objects are kept by table.
void forEachTable(void (*fn)(abc::FileManager&)) {
  for (const db::TableDef* t : db::allTables()) fn(get(abc::detail::fileOf(*t, t->threadBuffer())));
}

}  // namespace crv::Access
