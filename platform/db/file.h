#pragma once
// Keyed table access, the runtime's way: the company database, the file operations on each
// table (OPEN, SET, NEXT, GET, ADD, PUT, DELETE, ...), auto-numbering and transactions.
//
// The company database is one process-wide setting (setDatabase); every thread opens its own
// connection from it the first time it touches a table, and has its own buffers, its own
// file states and its own transaction. A table's schema -- its columns, a row-version column
// and an index per key -- is created, or extended with the columns of fields added to its
// declaration, the first time the table is opened in the process; nothing is ever dropped.
//
// Every operation leaves its outcome in the thread's error state (ERRORCODE(), ERROR(),
// ERRORFILE(), ERRORKEY()) and also returns true on success:
//   33  NEXT/PREVIOUS ran off the end; PUT/DELETE when the last read ran off the end
//   35  GET found nothing; PUT/DELETE when nothing was read (or the row is gone)
//   37  the file is not open
//   40  ADD/PUT would duplicate a unique key (ERRORKEY() names it: "ARC:KEYCUSTOMERNAME")
//   48  LOGOUT could not get the tables within its wait; a write after such a LOGOUT
//   52  OPEN of a file already open
//   56  LOGOUT while a transaction is active
//   80  an operation a text-line file cannot do (PREVIOUS, PUT, DELETE, keys)
//   89  PUT of a row another user changed (or deleted) since it was read
//   90  the database failed (ERROR() says how)
//
// Reading: SET(key) starts a walk at the beginning of the key's order (NEXT) or its end
// (PREVIOUS); SET(key, key) at the buffer's key values (the first row >= them for NEXT, the
// last row <= them for PREVIOUS); SET(file) walks in file order (the order rows were added).
// A walk is a keyset seek over the key's index, a batch of rows per round trip served from
// memory, so it never reads more of a table than it walks. GET reads one row and makes it
// the row read last, leaving any walk where it was.
//
// Writing: ADD and APPEND insert the buffer (numbering the autoinc key when its last part is
// 0); PUT and DELETE change the row read last. PUT checks the row's version: if another user
// changed the row since it was read, nothing is written and the outcome is 89.
//
// Text compares ignoring trailing blanks (stored clipped); a "nocase" key compares text
// upper-cased (ASCII letters).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/dictionary.h"

namespace crv::db {

class Connection;

// ---- the company database -----------------------------------------------------------------

// The connection setting ("sqlite:/data/company.db", "postgresql://..."; see Connection::open).
// Threads move to a new setting the next time they touch a table outside a transaction.
void setDatabase(std::string_view url);
std::string database();
// This thread's connection, opened on first use; null when it cannot be opened (ERRORCODE 90).
Connection* connection();
// Closes this thread's connection (a transaction still open is rolled back). Buffers stay;
// every file of the thread counts as closed.
void closeConnection();
// Creates or extends the schema of a table (done by OPEN), or of every declared table.
bool ensureSchema(const TableDef& table);
bool ensureSchema();

// The data folder: where text-line files live.
void setDataFolder(std::string_view folder);
std::string dataFolder();
// The user whose scratch files (a text-line file without a name of its own) these are: each
// user's "Export.txt" is <data folder>/<user>/Export.txt, so two users never share one.
void setScratchOwner(std::string_view user);

// Lets this thread's expressions name fields ("ARC:CustomerName", "ARI1:Amount"): a name no
// binding holds is looked up in the dictionary and reads this thread's buffer. Views do it
// when given a filter; anything else that evaluates field names (reports, forms) calls it.
void installFieldResolver();

// ---- files ----------------------------------------------------------------------------------

bool OPEN(const File& file, int accessMode = 0x22);
bool SHARE(const File& file, int accessMode = 0x42);
bool CLOSE(const File& file);
bool isOpen(const File& file);
// Makes the table's schema (never drops a table of the database); a text-line file is
// created empty.
bool CREATE(const File& file);
// Removes every row (every line of a text-line file). The file must be open.
bool EMPTY(const File& file);
// The name of a text-line file: a name inside the data folder ("Export.txt", "run7/x.txt")
// or an absolute path; set before OPEN. NAME(file) answers the path the file maps onto.
bool NAME(const File& file, std::string_view name);
std::string NAME(const File& file);

// The buffer blank (0), at the lowest (-1) or highest (1) value of every field: positions a
// SET(key, key) before the first or after the last row.
void CLEAR(const File& file, int how = 0);
template <class Rec>
  requires detail::IsRecord<Rec>
void CLEAR(Rec& buffer, int how = 0) {
  Rec::def().clearRecord(&buffer, how < 0 ? ClearMode::Lowest : how > 0 ? ClearMode::Highest : ClearMode::Blank);
}

bool SET(const Key& key);
bool SET(const Key& key, const Key& values);  // the same key twice: from the buffer's values
bool SET(const File& file);
// A walk of the key that starts at the row at `position` (NEXT reads that row first).
bool RESET(const Key& key, std::int64_t position);
bool NEXT(const File& file);
bool PREVIOUS(const File& file);

// The row whose key parts equal the buffer's (the first in key order for a key with dups).
bool GET(const File& file, const Key& key);
// The row at a position (see POSITION).
bool GET(const File& file, std::int64_t position);
// The row read last, read again (or the row at a position).
bool REGET(const File& file);
bool REGET(const File& file, std::int64_t position);
// The row read last: its position, stable for the row's life (0 when nothing was read).
std::int64_t POSITION(const File& file);

bool ADD(const File& file);
bool APPEND(const File& file);
bool PUT(const File& file);
bool DELETE(const File& file);

std::int64_t RECORDS(const File& file);
std::int64_t RECORDS(const Key& key);  // rows in the key (an "opt" key leaves blank ones out)
// Would the buffer duplicate a unique key (any unique key) of another row?
bool DUPLICATE(const Key& key);
bool DUPLICATE(const File& file);

// ---- auto-numbering ------------------------------------------------------------------------

// The next number of the file's autoinc key, reserved and put in the buffer before the row
// is added (a form shows it, child rows can refer to it). An ADD of the buffer uses it.
// Numbers come from the table's sequence (shared with the tables its "sequence=" option
// names); a key with leading parts numbers within them (highest + 1).
std::optional<std::int64_t> primeAutoInc(const File& file);
// Gives a number primed and not added back (when nothing took a later one), and clears the
// buffer's number.
bool cancelAutoInc(const File& file);
// Takes the next `count` numbers of the file's autoinc key in one statement for rows this
// transaction is about to add (its adds number from them first, and numbers not used go back
// at COMMIT): a run that knows how many lines it writes. Nothing is taken outside a
// transaction, for a key with leading parts, or while numbers taken earlier are still unused.
bool reserveAutoInc(const File& file, std::int64_t count);

// ---- transactions -----------------------------------------------------------------------------

// Starts a transaction over the files, waiting up to `seconds` for them. When they cannot be
// had in time the outcome is 48 and, until COMMIT, ROLLBACK or another LOGOUT, every write of
// the thread is refused with 48 as well: what was meant to be one transaction never runs as
// separate writes.
bool LOGOUT(int seconds, std::span<const File> files);
template <class... F>
bool LOGOUT(int seconds, F&&... files) {
  const File list[] = {File(std::forward<F>(files))..., File(nullptr, nullptr)};
  return LOGOUT(seconds, std::span<const File>(list, sizeof...(F)));
}
bool COMMIT();
bool ROLLBACK();
bool inTransaction();
// Lifts the refusal a failed LOGOUT left (for code that gave up without ROLLBACK).
void clearFailedLogout();

// ---- bulk loading -------------------------------------------------------------------------------

// Adds many rows at once, several to a statement: for generators, imports, copies and posting
// runs. Rows are taken from the file's buffer at each add(); a row whose autoinc key is 0 is
// numbered there as ADD would number it (the buffer shows the number), and finish() moves the
// sequence past rows that came with their own. Rows are written when a statement fills and at
// finish(); a duplicate shows only then. Use inside a transaction for all-or-nothing; there, on
// PostgreSQL, the rows' entries of the contains search's walk table are made once, at finish(),
// rather than statement by statement, so finish() must come before the commit.
class BulkWriter {
 public:
  explicit BulkWriter(const File& file, int rowsPerStatement = 100);
  ~BulkWriter();
  BulkWriter(const BulkWriter&) = delete;
  BulkWriter& operator=(const BulkWriter&) = delete;
  bool add();
  bool finish();
  std::int64_t rows() const { return rows_; }

 private:
  bool flush();
  File file_;
  int perStatement_;
  std::int64_t rows_ = 0;
  std::int64_t maxId_ = 0;
  struct Pending;
  Pending* pending_;
};

// Made before a transaction that adds at least as many rows to `file` through a BulkWriter as
// the table holds (`rows`, the rows coming): on PostgreSQL the trigram indexes of the table's
// contains search go at once, in a statement of their own, and the writer's finish() makes them
// again from every row inside the transaction. Kept up row by row, they cost a large import
// more than its rows. Should the transaction not commit, they are made again as this goes.
// Meanwhile other users' searches that would read them read the table's rows instead (slower,
// as correct); the search in the order the walk table follows never reads them. Fewer rows
// coming, a reader holding the table, or SQLite: nothing is done.
class SearchIndexesAside {
 public:
  SearchIndexesAside(const File& file, std::int64_t rows);
  ~SearchIndexesAside();
  SearchIndexesAside(const SearchIndexesAside&) = delete;
  SearchIndexesAside& operator=(const SearchIndexesAside&) = delete;
  bool aside() const { return aside_; }

 private:
  File file_;
  bool aside_ = false;
};

// Changes many rows at once, several to a statement, each with PUT's check: put() takes the
// row read last on the file, as the buffer now holds it, and a statement writes it only if
// the row is still as it was read (its version). Should one of a statement's rows have been
// changed or deleted by another user since, the outcome is 89 and finish() (or the put()
// that sent the statement) fails: the caller's transaction must then roll back, since the
// statements before it were written. A row put again before it was sent is written once,
// as last put; queued(position) shows it, so a caller that reads the row again continues
// from what it queued. Nothing is sent for the last rows until finish().
class BulkUpdater {
 public:
  explicit BulkUpdater(const File& file, int rowsPerStatement = 200);
  ~BulkUpdater();
  BulkUpdater(const BulkUpdater&) = delete;
  BulkUpdater& operator=(const BulkUpdater&) = delete;
  bool put();
  bool finish();
  // The record put for the row at `position` and not sent yet, or null.
  const void* queued(std::int64_t position) const;
  std::int64_t rows() const { return rows_; }

 private:
  bool flush();
  File file_;
  int perStatement_;
  std::int64_t rows_ = 0;
  struct Pending;
  Pending* pending_;
};

// Deletes the rows at these positions (see POSITION) of the file, many to a statement: a
// run that deletes what it has just posted. False, nothing said about which rows went, when
// one is gone already (RecordNotFound) or the database refuses; use inside a transaction.
bool removePositions(const File& file, std::span<const std::int64_t> positions);

}  // namespace crv::db

namespace crv {
// Procedure code says `using namespace crv;`: the runtime's file operations are there too
// (beside the queue's operations of the same names).
using db::ADD;
using db::APPEND;
using db::CLEAR;
using db::CLOSE;
using db::COMMIT;
using db::CREATE;
using db::DELETE;
using db::deepAssign;
using db::DUPLICATE;
using db::EMPTY;
using db::GET;
using db::LOGOUT;
using db::NAME;
using db::NEXT;
using db::OPEN;
using db::POSITION;
using db::PREVIOUS;
using db::PUT;
using db::RECORDS;
using db::REGET;
using db::RESET;
using db::ROLLBACK;
using db::SET;
using db::SHARE;
}  // namespace crv
