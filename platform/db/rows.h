#pragma once
// Reading and writing rows on buffers of this library's own, so the procedure's record buffers
// (ARC, ARI, ...), the walks of its open lists and its error state stay as they were.
//
//   ARCUST_Rec c;
//   db::Read r = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; });
//   if (r.failed()) return fail(r.error);  // the database failed: never taken for "no row"
//   if (!r) ...                            // no such customer
//
//   db::forEach(&ARINV_Rec::KEYCUSTOMERID, [&](ARINV_Rec& k) { k.CustomerID = id; },
//               [&](const ARINV_Rec& i) { return i.CustomerID == id; },     // while
//               [&](const ARINV_Rec& i) { total += Decimal(i.Amount); });  // each row
//
//   db::updateEach(&ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batch; },
//                  [&](const ARINVB_Rec& i) { return i.BatchNo.clip() == batch; },
//                  [&](ARINVB_Rec& i) { i.InvoiceDate = moved(i.InvoiceDate); return true; });
//
// A key is named by its member (`&ARINV_Rec::KEYCUSTOMERID`); `fill` sets the key's parts on
// a buffer cleared to the lowest values, so a walk that fills only the leading parts starts
// at the first row that has them. Walks nest: a walk's callback may walk or find in the same
// table, each level on a buffer of its own.
//
// A walk that changes or deletes the rows it meets takes their positions first
// (`positions`) and then changes each (`updateAt`, `removeAt`): a row whose key changes is
// never met twice.
//
// Outcomes: a row found (true), none (false), or a failure of the database (`failed()`, with
// its code and text; the thread's error state then holds it too, as every runtime operation
// leaves its failure). Found or not, the error state is left as the caller had it.
#include <cstdint>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"

namespace crv::db {

struct Read {
  enum class Outcome : std::uint8_t { Found, None, Failed };
  Outcome outcome = Outcome::None;
  int code = 0;
  std::string error;
  explicit operator bool() const { return outcome == Outcome::Found; }
  bool failed() const { return outcome == Outcome::Failed; }
};

namespace detail {

// Codes that mean "no (more) rows", not a failure.
inline bool noRow(int code) { return code == Err::RecordNotAvailable || code == Err::RecordNotFound; }

// The caller's error state, put back when a read is done.
class ErrorKeeper {
 public:
  ErrorKeeper() : code_(ERRORCODE()) {
    if (code_) {
      text_ = ERROR();
      file_ = ERRORFILE();
      key_ = ERRORKEY();
    }
  }
  void restore() const {
    if (code_) setError(code_, text_, file_, key_);
    else clearError();
  }

 private:
  int code_;
  std::string text_, file_, key_;
};

// This thread's own buffers of a table, one per nesting level of the reads under way.
template <class Rec>
struct OwnBuffers {
  std::deque<Rec> levels;
  std::size_t depth = 0;
};
template <class Rec>
OwnBuffers<Rec>& ownBuffers() {
  static thread_local OwnBuffers<Rec> b;
  return b;
}

inline Read failedRead() { return Read{Read::Outcome::Failed, ERRORCODE(), ERROR()}; }

inline Read readOutcome(bool found, const ErrorKeeper& keep) {
  if (found) return Read{Read::Outcome::Found, 0, {}};
  if (!noRow(ERRORCODE())) return failedRead();
  keep.restore();
  return Read{};
}

}  // namespace detail

// An own buffer of the table for the length of a scope, opened; nested leases get buffers of
// their own.
template <class Rec>
class OwnRow {
 public:
  OwnRow() : b_(detail::ownBuffers<Rec>()) {
    if (b_.levels.size() <= b_.depth) b_.levels.emplace_back();
    rec_ = &b_.levels[b_.depth++];
    if (!isOpen(File(*rec_))) OPEN(File(*rec_));
  }
  ~OwnRow() { --b_.depth; }
  OwnRow(const OwnRow&) = delete;
  OwnRow& operator=(const OwnRow&) = delete;
  Rec& operator*() { return *rec_; }
  Rec* operator->() { return rec_; }
  File file() { return File(*rec_); }

 private:
  detail::OwnBuffers<Rec>& b_;
  Rec* rec_;
};

namespace detail {

// The row of `key` that `fill` names, or the row at `position`, read into an own buffer for
// a change: Found; None (the caller's error state put back); Failed.
template <class Rec, class K, class Fill>
Read readForChange(OwnRow<Rec>& row, K Rec::*key, Fill fill, const ErrorKeeper& keep) {
  Rec& r = *row;
  CLEAR(r);
  fill(r);
  return readOutcome(GET(row.file(), r.*key), keep);
}
template <class Rec>
Read readForChange(OwnRow<Rec>& row, std::int64_t position, const ErrorKeeper& keep) {
  return readOutcome(GET(row.file(), position), keep);
}

}  // namespace detail

// The row of `key` whose parts `fill` sets (GET: every part counts), copied into `out`. `out`
// may be a procedure's buffer: its contents change, not its file's state (a PUT of it still
// needs a read of its own).
template <class Rec, class K, class Fill>
Read find(Rec& out, K Rec::*key, Fill fill) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  Rec& r = *row;
  CLEAR(r);
  fill(r);
  if (GET(row.file(), r.*key)) {
    if (&out != &r) out = r;
    keep.restore();
    return Read{Read::Outcome::Found, 0, {}};
  }
  if (detail::noRow(ERRORCODE())) {
    keep.restore();
    return Read{};
  }
  return detail::failedRead();
}

// Is there a row of `key` with the parts `fill` sets?
template <class Rec, class K, class Fill>
Read exists(K Rec::*key, Fill fill) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  Rec& r = *row;
  CLEAR(r);
  fill(r);
  if (GET(row.file(), r.*key)) {
    keep.restore();
    return Read{Read::Outcome::Found, 0, {}};
  }
  if (detail::noRow(ERRORCODE())) {
    keep.restore();
    return Read{};
  }
  return detail::failedRead();
}

// Walks `key` from the values `fill` sets on, while `same(row)` holds, calling `each(row)` for
// every row; `each` may answer false to stop. Found: at least one row was handed to `each`.
template <class Rec, class K, class Fill, class While, class Each>
Read forEach(K Rec::*key, Fill fill, While same, Each each) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  Rec& r = *row;
  CLEAR(r, -1);
  fill(r);
  const File f = row.file();
  if (!SET(r.*key, r.*key)) return detail::failedRead();
  bool any = false;
  while (NEXT(f)) {
    if (!same(static_cast<const Rec&>(r))) break;
    any = true;
    if constexpr (std::is_same_v<decltype(each(static_cast<const Rec&>(r))), bool>) {
      if (!each(static_cast<const Rec&>(r))) break;
    } else {
      each(static_cast<const Rec&>(r));
    }
  }
  if (ERRORCODE() && !detail::noRow(ERRORCODE())) return detail::failedRead();
  keep.restore();
  return Read{any ? Read::Outcome::Found : Read::Outcome::None, 0, {}};
}

// Every row of the table in `key` order.
template <class Rec, class K, class Each>
Read forAll(K Rec::*key, Each each) {
  return forEach(key, [](Rec&) {}, [](const Rec&) { return true; }, each);
}

// The first row `forEach` would hand on, copied into `out`.
template <class Rec, class K, class Fill, class While>
Read first(Rec& out, K Rec::*key, Fill fill, While same) {
  return forEach(key, fill, same, [&](const Rec& r) {
    out = r;
    return false;
  });
}

// The rows `forEach` would hand on, copied (for short lists: a customer's jobs, an invoice's
// lines).
template <class Rec, class K, class Fill, class While>
Read collect(std::vector<Rec>& out, K Rec::*key, Fill fill, While same) {
  return forEach(key, fill, same, [&](const Rec& r) {
    out.push_back(r);
  });
}

// The same rows, each with its position (see POSITION), for a caller that writes them
// afterwards (`updateAt`, `removeAt`): the walk is over before the first row changes.
template <class Rec, class K, class Fill, class While>
Read collect(std::vector<std::pair<Rec, std::int64_t>>& out, K Rec::*key, Fill fill, While same) {
  return forEach(key, fill, same, [&](const Rec& r) { out.emplace_back(r, POSITION(File(const_cast<Rec&>(r)))); });
}

// The positions of the rows `forEach` would hand on (see POSITION), for a caller that then
// changes or deletes them one by one with `updateAt` / `removeAt`: a walk whose rows are
// written as it goes could meet a row again once its key changed.
template <class Rec, class K, class Fill, class While>
Read positions(std::vector<std::int64_t>& out, K Rec::*key, Fill fill, While same) {
  // The row handed on is the walk's own buffer, so its file tells where the row lies.
  return forEach(key, fill, same, [&](const Rec& r) { out.push_back(POSITION(File(const_cast<Rec&>(r)))); });
}

// Reads the row of `key` that `fill` names, lets `change(row)` change it (answering false to
// give up) and puts it back with the changed-record check. Found: the row was written; None:
// no such row; Failed: the write or read failed (or `change` gave up: code 0).
template <class Rec, class K, class Fill, class Change>
Read update(K Rec::*key, Fill fill, Change change) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  if (Read read = detail::readForChange(row, key, fill, keep); !read) return read;
  Rec& r = *row;
  if (!change(r)) {
    keep.restore();
    return Read{Read::Outcome::Failed, 0, {}};
  }
  if (!PUT(row.file())) return detail::failedRead();
  keep.restore();
  return Read{Read::Outcome::Found, 0, {}};
}

// Walks like `forEach` and lets `change(row)` change each row handed on (answering false to
// leave that row as it was), putting each back with the changed-record check. The rows are
// found first and changed after, so a change that moves a row along `key` never meets it
// again. Found: at least one row was written; Failed: a read or a write failed and the walk
// stopped there (so a caller writes inside a transaction: the rows before it are not kept).
template <class Rec, class K, class Fill, class While, class Change>
Read updateEach(K Rec::*key, Fill fill, While same, Change change) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  Rec& r = *row;
  const File f = row.file();
  std::vector<std::int64_t> positions;
  {
    CLEAR(r, -1);
    fill(r);
    if (!SET(r.*key, r.*key)) return detail::failedRead();
    while (NEXT(f) && same(static_cast<const Rec&>(r))) positions.push_back(POSITION(f));
    if (ERRORCODE() && !detail::noRow(ERRORCODE())) return detail::failedRead();
  }
  bool any = false;
  for (std::int64_t at : positions) {
    if (!GET(f, at)) {
      if (detail::noRow(ERRORCODE())) continue;  // gone since it was found
      return detail::failedRead();
    }
    if (!change(r)) continue;
    if (!PUT(f)) return detail::failedRead();
    any = true;
  }
  keep.restore();
  return Read{any ? Read::Outcome::Found : Read::Outcome::None, 0, {}};
}

// `update` of the row at `position`. None: the row is gone.
template <class Rec, class Change>
Read updateAt(std::int64_t position, Change change) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  if (Read read = detail::readForChange(row, position, keep); !read) return read;
  if (!change(*row)) {
    keep.restore();
    return Read{Read::Outcome::Failed, 0, {}};
  }
  if (!PUT(row.file())) return detail::failedRead();
  keep.restore();
  return Read{Read::Outcome::Found, 0, {}};
}

// `update` and `updateAt` for many rows of a run, the writes sent many to a statement (see
// BulkUpdater) on a buffer of its own held while it lives. Each row keeps the changed-record
// check against the version it was read at; a row changed again before it was sent is read
// as it was queued. A write that fails -- a row another user changed or deleted since it
// was read, a refused value -- fails the update() that sent it or finish(), with the rows
// before it written: use inside the caller's transaction, which then rolls back.
//
//   db::Updates<ARINV_Rec> invoices;
//   for (...) if (!invoices.update(&ARINV_Rec::KEYINVOICEID, fill, change)) return fail(...);
//   if (!invoices.finish()) return fail(ERROR());
template <class Rec>
class Updates {
 public:
  explicit Updates(int rowsPerStatement = 200) : writer_(row_.file(), rowsPerStatement) {}

  // The row of `key` that `fill` names, given to `change` (answering false to give up) and
  // queued. Found: queued; None: no such row; Failed: a read or a write failed
  // (or `change` gave up: code 0).
  template <class K, class Fill, class Change>
  Read update(K Rec::*key, Fill fill, Change change) {
    detail::ErrorKeeper keep;
    if (Read read = detail::readForChange(row_, key, fill, keep); !read) return read;
    return changeRead(keep, change);
  }

  // The same for the row at `position` (None: the row is gone).
  template <class Change>
  Read updateAt(std::int64_t position, Change change) {
    detail::ErrorKeeper keep;
    if (Read read = detail::readForChange(row_, position, keep); !read) return read;
    return changeRead(keep, change);
  }

  // Sends what is queued; false, with the error state, when a write failed.
  bool finish() { return writer_.finish(); }

 private:
  template <class Change>
  Read changeRead(const detail::ErrorKeeper& keep, Change change) {
    Rec& r = *row_;
    if (const void* q = writer_.queued(POSITION(row_.file()))) r = *static_cast<const Rec*>(q);
    if (!change(r)) {
      keep.restore();
      return Read{Read::Outcome::Failed, 0, {}};
    }
    if (!writer_.put()) return detail::failedRead();
    keep.restore();
    return Read{Read::Outcome::Found, 0, {}};
  }

  OwnRow<Rec> row_;
  BulkUpdater writer_;
};

// Adds `row` through an own buffer (its autoinc key numbered as ADD does); the id it got is
// copied back into `row`.
template <class Rec>
Read add(Rec& row) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> own;
  *own = row;
  if (!ADD(own.file())) return detail::failedRead();
  row = *own;
  keep.restore();
  return Read{Read::Outcome::Found, 0, {}};
}

// Deletes the row of `key` that `fill` names. None: there was no such row.
template <class Rec, class K, class Fill>
Read remove(K Rec::*key, Fill fill) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  if (Read read = detail::readForChange(row, key, fill, keep); !read) return read;
  if (!DELETE(row.file())) return detail::failedRead();
  keep.restore();
  return Read{Read::Outcome::Found, 0, {}};
}

// Deletes the row at `position`. None: the row is gone already.
template <class Rec>
Read removeAt(std::int64_t position) {
  detail::ErrorKeeper keep;
  OwnRow<Rec> row;
  if (Read read = detail::readForChange(row, position, keep); !read) return read;
  if (!DELETE(row.file())) return detail::failedRead();
  keep.restore();
  return Read{Read::Outcome::Found, 0, {}};
}

// The row of `key` whose parts `fill` sets, read into the procedure's own buffer `buffer`
// (opened when it is not yet) and left current on its file, so a PUT or DELETE of the buffer
// follows. None: the buffer holds the cleared key only.
template <class Rec, class K, class Fill>
Read fetch(Rec& buffer, K Rec::*key, Fill fill) {
  detail::ErrorKeeper keep;
  const File f(buffer);
  if (!isOpen(f) && !OPEN(f)) return detail::failedRead();
  CLEAR(buffer);
  fill(buffer);
  if (GET(f, buffer.*key)) {
    keep.restore();
    return Read{Read::Outcome::Found, 0, {}};
  }
  if (detail::noRow(ERRORCODE())) {
    keep.restore();
    return Read{};
  }
  return detail::failedRead();
}

}  // namespace crv::db
