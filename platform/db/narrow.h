#pragma once
// Runs that read many rows for some of their fields and set a few of them again (a billing
// run's marks on the transactions it billed): a walk that reads only the fields it names,
// and the writing of named fields of rows known by their position and version -- many rows
// to a statement, without reading them again.
//
//   static const db::FieldSet<GLTRANS_Rec> read(&GLTRANS_Rec::RecordID, &GLTRANS_Rec::Amount);
//   db::forEachNarrow(read, &GLTRANS_Rec::KEYJOBID, 1, [&](GLTRANS_Rec& k) { k.JobID = job; },
//                     [&](const GLTRANS_Rec& g, const db::RowAt& at) { ... });
//
//   db::FieldWrites<GLTRANS_Rec> marks(db::FieldSet<GLTRANS_Rec>(&GLTRANS_Rec::Billed));
//   marks.put(at, row);  ...  if (!marks.finish()) ...
//
// The fields a walk leaves out stay blank in the row it hands on. A row is written only if
// it is still at the version the walk read it at: one another user changed or deleted since
// fails the write (89), and the caller's transaction then rolls back.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/db/rows.h"

namespace crv::db {

// Where a row lies (see POSITION) and the version it was read at.
struct RowAt {
  std::int64_t position = 0;
  std::int64_t version = 0;
};

namespace detail {

// The field of the table that lies `offset` bytes into its record; -1 when none does.
int fieldAtOffset(const TableDef& table, std::size_t offset);

// The rows of `key` whose first `parts` key parts equal those of `record`, in the key's
// order, with only `fields` read into `record` (the other fields cleared): one statement.
// `fromNext`: only those whose next part is at least `record`'s, in the key's order.
// `each(at)` may answer false to stop. False, with the error state, when the database failed.
bool walkFields(const File& file, int key, std::size_t parts, bool fromNext, std::span<const int> fields,
                const std::function<bool(const RowAt&)>& each);

// Writes `fields` of queued rows, many to a statement, each only at the version given.
class FieldWriter {
 public:
  FieldWriter(const File& file, std::vector<int> fields, int rowsPerStatement);
  ~FieldWriter();
  FieldWriter(const FieldWriter&) = delete;
  FieldWriter& operator=(const FieldWriter&) = delete;
  // Queues the row at `at` with the fields' values in `record`; a row queued again is written
  // once, as last queued.
  bool put(const RowAt& at, const void* record);
  bool finish();

 private:
  bool flush();
  struct Pending;
  File file_;
  Pending* pending_;
};

}  // namespace detail

// Some fields of a table, named by their members.
template <class Rec>
class FieldSet {
 public:
  template <class... M>
  explicit FieldSet(M Rec::*... members) {
    (add(members), ...);
  }
  const std::vector<int>& indexes() const { return fields_; }

 private:
  template <class M>
  void add(M Rec::*member) {
    static const Rec probe{};
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                                 reinterpret_cast<const char*>(&probe));
    const int field = detail::fieldAtOffset(Rec::def(), offset);
    if (field >= 0) fields_.push_back(field);
  }
  std::vector<int> fields_;
};

namespace detail {

template <class Rec, class Fill, class Each>
Read walkNarrow(const FieldSet<Rec>& fields, int key, std::size_t parts, bool fromNext, Fill fill, Each each) {
  ErrorKeeper keep;
  OwnRow<Rec> row;
  Rec& r = *row;
  CLEAR(r);
  fill(r);
  bool any = false;
  const bool ok = walkFields(row.file(), key, parts, fromNext, fields.indexes(), [&](const RowAt& at) {
    any = true;
    if constexpr (std::is_same_v<decltype(each(static_cast<const Rec&>(r), at)), bool>) {
      return each(static_cast<const Rec&>(r), at);
    } else {
      each(static_cast<const Rec&>(r), at);
      return true;
    }
  });
  if (!ok) return failedRead();
  keep.restore();
  return Read{any ? Read::Outcome::Found : Read::Outcome::None, 0, {}};
}

}  // namespace detail

// Walks `key` over the rows whose first `parts` key parts equal those `fill` sets, reading
// only `fields`: `each(row, at)` for every row (answering false stops). Found: a row was
// handed on; Failed: the database failed.
template <class Rec, class K, class Fill, class Each>
Read forEachNarrow(const FieldSet<Rec>& fields, K Rec::*, std::size_t parts, Fill fill, Each each) {
  return detail::walkNarrow(fields, K::index, parts, false, fill, each);
}

// The same over the rows whose first `parts` key parts equal those `fill` sets and whose next
// part is at least the one it sets (a customer's rows from a day on).
template <class Rec, class K, class Fill, class Each>
Read forEachNarrowFrom(const FieldSet<Rec>& fields, K Rec::*, std::size_t parts, Fill fill, Each each) {
  return detail::walkNarrow(fields, K::index, parts, true, fill, each);
}

// Writes `fields` of rows a narrow walk read, from records holding their new values.
template <class Rec>
class FieldWrites {
 public:
  explicit FieldWrites(const FieldSet<Rec>& fields, int rowsPerStatement = 256)
      : writer_(row_.file(), fields.indexes(), rowsPerStatement) {}
  // Queues the row at `at`; false (with the error state) when a statement sent failed.
  bool put(const RowAt& at, const Rec& values) { return writer_.put(at, &values); }
  // Sends what is queued; false, with the error state, when a write failed.
  bool finish() { return writer_.finish(); }

 private:
  OwnRow<Rec> row_;
  detail::FieldWriter writer_;
};

}  // namespace crv::db
