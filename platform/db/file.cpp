// The runtime's file operations over the engines: walks of a key in batches (keyset seeks,
// never OFFSET), reads by key and position, writes with the row-version check, numbering.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "platform/db/access_impl.h"
#include "platform/db/searchplaces.h"
#include "platform/db/heldnumbers.h"
#include "platform/db/narrow.h"
#include "platform/db/opening.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"

namespace crv::db {

// The File operations that need a state reach it through here, so followSetting() has run by the
// time the state is looked up. isOpen() and openingOf() make the same two calls by hand, in the
// same order; keep it when adding an operation.
FileState& enter(const File& f) {
  followSetting();
  return stateOf(f);
}

// The statement set is cached in the state and looked up again only when it is missing or was made
// for another engine, so a file used first on one engine and later on another does not run SQL
// quoted for the first.
const TableSql& sqlOf(FileState& s, const Connection& c) {
  if (!s.sql || s.sql->engine != c.engine()) s.sql = &tableSql(*s.def, c.engine());
  return *s.sql;
}

// The usual first check of an operation: on a closed file it sets FileNotOpen under the file's
// name, so the caller only has to return its own failure value.
bool requireOpen(FileState& s) {
  if (s.open) return true;
  setError(Err::FileNotOpen, {}, s.name);
  return false;
}

// Returns true when the file is a table. Operations that need keys, or that change a stored row,
// call this after requireOpen() and before they touch a connection; for a line file the error is
// already set when it returns false.
bool notForLines(FileState& s) {
  if (!s.def->isLineFile()) return true;
  setError(Err::NotSupported, "A text-line file has no keys and its lines are not changed in place", s.name);
  return false;
}

namespace {

// A walk's first batch is small (most walks stop after a few rows: a range of one customer's
// invoices), the following ones grow, so a long walk costs few round trips.
constexpr int kFirstBatch = 16;
// The limit is multiplied by four from batch to batch until it meets this cap: 16, 64, 256, 256
// and so on.
constexpr int kMaxBatch = 256;

// A key may carry a buffer of its own; without one the state belongs to the table's buffer for
// this thread. Key operations on a key with a buffer thus work on that buffer's walk and current
// row, not on the thread's default ones.
FileState& enter(const Key& k) {
  followSetting();
  const TableDef& def = k.table();
  return stateOf(def, k.buffer ? k.buffer : def.threadBuffer());
}

// Only the count and the position are reset. The records stay in their slots, which matters
// because imageAt may still point at one of them until the next fetch moves it out.
void dropCache(FileState& s) {
  s.cache.count = 0;
  s.cachePos = 0;
}

// The buffer now holds the row as stored under this row id and version.
void keepImage(FileState& s) {
  // Copies the buffer into the image's own record and drops the pointer into the batch. The row id
  // and version are taken from the state, so the caller sets s.rowId and s.version before calling
  // this.
  s.def->copyRecord(s.image.slot(0), s.buffer);
  s.imageAt = nullptr;
  s.imageRowId = s.rowId;
  s.imageVersion = s.version;
}

// The same for a row served from the walk's batch, which stays there as read until the next
// batch is fetched.
void keepImageAt(FileState& s, const void* batchRecord) {
  // Saves a second copy of the row per step of a walk: the batch record serves as the image. It
  // relies on fetch() calling takeImageOutOfBatch() before a slot is written again.
  s.imageAt = batchRecord;
  s.imageRowId = s.rowId;
  s.imageVersion = s.version;
}

// The walk's batch is about to be overwritten: an image still in it moves to its own record.
void takeImageOutOfBatch(FileState& s) {
  // A null imageAt means the image already has its own record, or that there is none, and nothing
  // is copied.
  if (!s.imageAt) return;
  s.def->copyRecord(s.image.slot(0), s.imageAt);
  s.imageAt = nullptr;
}

// Begins a walk without reading. Key -1 is row id order and -2 means that no order was chosen yet.
// Setting batch to 0 makes the next fetch start small again. The buffer and the current row are
// left alone, so a SET does not lose the record being edited.
void startWalk(FileState& s, int key, Anchor anchor) {
  s.walkKey = key;
  s.anchor = anchor;
  s.anchorValues.clear();
  s.batch = 0;
  dropCache(s);
}

// Values that are compared with key columns go through here rather than straight through
// fieldParam(): text is passed through seekableText() first, other types stay as they are. Values
// that are stored use fieldParam() directly.
Param seekParam(const TableSql& t, const ColumnInfo& c, const void* record, bool folded) {
  Param p = fieldParam(t, c, record, folded);
  if (p.type() == Param::Type::Text) return Param(seekableText(p.asBytes()));
  return p;
}

// A part is compared through its folded column only when the key ignores case and that column has
// a folded form. A number in a nocase key has none and is compared as it is.
bool foldedPart(const TableSql& t, int key, std::size_t part) {
  const ColumnInfo& c = t.columns[static_cast<std::size_t>(t.keys[static_cast<std::size_t>(key)].partColumn[part])];
  return t.def->keys[static_cast<std::size_t>(key)].nocase && !c.folded.empty();
}

// The key parts' values of a record, as the key's columns compare them.
std::vector<Param> partParams(const TableSql& t, int key, const void* record) {
  // The values come out in the order of the key's parts. fetch() picks from them by position, so
  // this order has to match the leading expressions walkOrder() gives for the same key.
  std::vector<Param> out;
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  for (std::size_t i = 0; i < ks.partColumn.size(); ++i) {
    out.push_back(seekParam(t, t.columns[static_cast<std::size_t>(ks.partColumn[i])], record, foldedPart(t, key, i)));
  }
  return out;
}

// A row's place in a walk's order: its key columns, row id included.
std::vector<Param> rowParams(const TableSql& t, int walkKey, const void* record, std::int64_t rowId) {
  // In row id order the id alone is the place. In a key whose order ends with the row id, the id
  // is added last: three invoices with the same date differ only by it, and a seek on the date
  // alone could not tell which of them was served already.
  if (walkKey < 0) return {Param(rowId)};
  std::vector<Param> out = partParams(t, walkKey, record);
  if (t.keys[static_cast<std::size_t>(walkKey)].rowIdLast) out.emplace_back(rowId);
  return out;
}

// Gives the expressions, their directions and the key's own row condition. For row id order that
// is one ascending column and no condition. The expressions must line up one to one with what
// rowParams() returns, because the seek pairs them by index.
void walkOrder(const TableSql& t, const Dialect& d, int walkKey, std::vector<std::string>& exprs,
               std::vector<bool>& desc, std::string& optWhere) {
  if (walkKey < 0) {
    exprs = {d.quote(kRowIdColumn)};
    desc = {false};
    return;
  }
  const KeySql& ks = t.keys[static_cast<std::size_t>(walkKey)];
  for (const std::string& c : ks.columns) exprs.push_back(d.quote(c));
  desc = ks.descending;
  optWhere = ks.optWhere;
}

// Walking backwards flips the direction of the columns one by one: a key on customer ascending and
// date descending is read backwards as customer DESC, date ASC. Flipping only some of them would
// give an order that is not the reverse of the forward walk.
std::string orderSql(const std::vector<std::string>& exprs, const std::vector<bool>& desc, bool backwards) {
  std::string out;
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    if (i) out += ", ";
    out += exprs[i] + ((desc[i] != backwards) ? " DESC" : " ASC");
  }
  return out;
}

// The next batch of the walk in one direction, from its anchor. `any` is false at the end.
bool fetch(FileState& s, Connection& c, const TableSql& t, bool forward, bool& any) {
  any = false;
  std::vector<std::string> exprs;
  std::vector<bool> desc;
  std::string where;
  walkOrder(t, c.dialect(), s.walkKey, exprs, desc, where);
  std::vector<Param> params;
  // The number of anchor values may be smaller than the number of order expressions, as after SET
  // with values, where the row id is left out. anchorSeek() gets both counts and decides whether
  // there is a condition, and over how many columns.
  const AnchorSeek a = anchorSeek(s.anchor, forward, exprs.size(), s.anchorValues.size());
  // No query is sent when the anchor already rules out further rows in this direction. The result
  // is true with `any` false, which walk() turns into the end of the file, not into a database
  // failure.
  if (a.nothing) return true;
  if (a.seek) {
    SeekCondition sc = seekOver(exprs, desc, a.from, a.count);
    where += (where.empty() ? "" : " AND ") + sc.sql;
    // The seek condition says by index which anchor value belongs to which placeholder, so the
    // values are bound in the condition's order and not simply in the order they are stored.
    for (int i : sc.params) params.push_back(s.anchorValues[static_cast<std::size_t>(i)]);
  }
  // A batch of 0 marks the start of a walk or a change of direction and gives 16 rows; otherwise
  // the limit is four times the last one, capped at 256.
  const int limit = s.batch == 0 ? kFirstBatch : std::min(s.batch * 4, kMaxBatch);
  s.batch = limit;
  const std::string sql = "SELECT " + t.selectList + " FROM " + t.table + (where.empty() ? "" : " WHERE " + where) +
                          " ORDER BY " + orderSql(exprs, desc, !forward) + " LIMIT " + std::to_string(limit);
  Statement st = c.prepare(sql);
  if (!st) return failFromDb(c, s.name, &t);
  st.bind(std::span<const Param>(params));
  std::size_t n = 0;
  bool ok = true;
  // This has to stay ahead of the loop, which writes over the cache slots from 0 on. Without it
  // the image of the current row would turn into some other row, and changedColumns() would
  // compare the buffer with the wrong record.
  takeImageOutOfBatch(s);
  for (;;) {
    Step r = st.step();
    if (r == Step::Done) break;
    if (r == Step::Failed) {
      dropCache(s);
      return failFromDb(c, s.name, &t);
    }
    void* rec = s.cache.slot(n);
    // loadRow() stands on the left of && so that it still runs for the rows after one that did not
    // fit; the failure is remembered and dealt with once the batch has been read.
    ok = loadRow(t, st, 0, rec, &s.cache.rowIds[n], &s.cache.versions[n]) && ok;
    ++n;
  }
  s.cache.count = n;
  s.cachePos = 0;
  s.cacheForward = forward;
  s.cacheLast = n < static_cast<std::size_t>(limit);
  // The write generation and the epoch are stamped on the batch. cacheServes() compares them with
  // the current ones to see whether rows read here may still be handed out.
  s.cacheGen = writeGen(*s.def);
  s.cacheEpoch = threadDb().epoch;
  // One value that does not fit spoils the whole batch, including the good rows before it: the
  // batch is dropped and none of its rows is served.
  if (!ok) {
    dropCache(s);
    setError(Err::DriverError, "A stored value does not fit its field", s.name);
    return false;
  }
  any = n > 0;
  return true;
}

// Says whether the next row can come from memory. It needs a walk that last served from this
// batch, the same direction, a row left, and the same epoch. If only the write generation moved,
// the rows still waiting are looked at one level deeper before the batch is given up.
bool cacheServes(FileState& s, bool forward) {
  if (s.anchor != Anchor::Served || s.cacheForward != forward || s.cachePos >= s.cache.count) return false;
  if (s.cacheEpoch != threadDb().epoch) return false;
  const std::uint64_t gen = writeGen(*s.def);
  if (gen == s.cacheGen) return true;
  // Only the rows not yet served are checked, from cachePos on. With 16 rows cached and 5 served,
  // a write to one of the first 5 does not matter here.
  if (!rowsStillFresh(*s.def, s.cacheGen, &s.cache.rowIds[s.cachePos], s.cache.count - s.cachePos)) return false;
  // The rows passed against this generation, so the batch takes it on and the next call is back to
  // the plain comparison.
  s.cacheGen = gen;
  return true;
}

// The common body of NEXT and PREVIOUS: take a row from the batch if it may still be served, else
// fix the place of the last served row and fetch from there, then copy the row to the buffer and
// make it current. Reaching the end sets RecordNotAvailable and leaves no current row, while the
// buffer keeps its contents.
bool walk(const File& f, bool forward) {
  FileState& s = enter(f);
  if (!requireOpen(s)) return false;
  if (s.def->isLineFile()) {
    if (forward) return lineNext(s);
    setError(Err::NotSupported, "A text-line file is read forwards only", s.name);
    return false;
  }
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  // A file that was opened and read without a SET is walked in row id order.
  if (s.walkKey == -2) startWalk(s, -1, Anchor::Ends);
  if (!cacheServes(s, forward)) {
    if (s.anchor == Anchor::Served) {
      // cachePos is one past the row served last, so the row before it is where the walk stands.
      // Its values are taken from the batch and not from the buffer, which the program may have
      // edited since.
      const std::size_t last = s.cachePos - 1;
      s.anchorValues = rowParams(t, s.walkKey, s.cache.records[last], s.cache.rowIds[last]);
      s.anchor = Anchor::Row;
    }
    // A change of direction starts small again. The anchor is the row served last, so a PREVIOUS
    // after a NEXT continues from that row and not from the end of the batch that was read ahead.
    if (s.cacheForward != forward) s.batch = 0;
    bool any = false;
    if (!fetch(s, *c, t, forward, any)) return false;
    if (!any) {
      dropCache(s);
      // The anchor now names the end that was reached in place of a row. Because the batch was
      // dropped too, the next call has to go through fetch() again and cannot serve a stale row.
      s.anchor = forward ? Anchor::PastEnd : Anchor::BeforeStart;
      s.hasCurrent = false;
      s.noCurrentError = Err::RecordNotAvailable;
      setError(Err::RecordNotAvailable, {}, s.name);
      return false;
    }
  }
  const std::size_t i = s.cachePos++;
  // The row is copied out and the batch record stays as read: PUT compares the two to find the
  // changed columns. The row id and version are set before keepImageAt(), which takes them from
  // the state.
  s.def->copyRecord(s.buffer, s.cache.records[i]);
  s.rowId = s.cache.rowIds[i];
  s.version = s.cache.versions[i];
  s.hasCurrent = true;
  s.anchor = Anchor::Served;
  keepImageAt(s, s.cache.records[i]);
  clearError();
  return true;
}

// Reads one row of `sql` (parameters given) into the file's buffer; 35 when there is none.
bool readOne(FileState& s, Connection& c, const TableSql& t, const std::string& sql, std::span<const Param> params) {
  // Shared by GET by key and GET by position. It replaces the current row and its image but not
  // the walk's anchor or batch, so a program can look up a record in the middle of a walk and go
  // on with NEXT from where it was.
  Statement st = c.prepare(sql);
  if (!st) return failFromDb(c, s.name, &t);
  st.bind(params);
  Step r = st.step();
  if (r == Step::Failed) return failFromDb(c, s.name, &t);
  if (r == Step::Done) {
    // A read that finds nothing also ends the previous current row, so a PUT after a failed GET
    // reports RecordNotFound and does not write to the row read before it.
    s.hasCurrent = false;
    s.noCurrentError = Err::RecordNotFound;
    setError(Err::RecordNotFound, {}, s.name);
    return false;
  }
  std::int64_t rowId = 0, version = 0;
  if (!loadRow(t, st, 0, s.buffer, &rowId, &version)) {
    setError(Err::DriverError, "A stored value does not fit its field", s.name);
    return false;
  }
  s.rowId = rowId;
  s.version = version;
  s.hasCurrent = true;
  keepImage(s);
  clearError();
  return true;
}

// The key's parts equal to the record's: "a = ? AND b = ?" (the row id is not a part).
std::string equalParts(const TableSql& t, const Dialect& d, int key, const void* record, std::vector<Param>& params,
                       std::size_t parts) {
  // Builds the condition over the first `parts` parts and appends their values to params in the
  // same order. With 0 parts only the key's own row condition is left, or an empty string. The
  // caller keeps `parts` within the key's part count.
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  std::string where;
  for (std::size_t i = 0; i < parts; ++i) {
    if (i) where += " AND ";
    where += d.quote(ks.columns[i]) + " = ?";
    params.push_back(
        seekParam(t, t.columns[static_cast<std::size_t>(ks.partColumn[i])], record, foldedPart(t, key, i)));
  }
  if (!ks.optWhere.empty()) where += (where.empty() ? "" : " AND ") + ks.optWhere;
  return where;
}

// Binds one value per table column in the order of t.columns, so the statement must list its
// columns in that order. These are values to store, hence fieldParam() without folding.
// Placeholders count from 1.
void bindColumns(Statement& st, const TableSql& t, const void* record, int first = 1) {
  int i = first;
  for (const ColumnInfo& c : t.columns) st.bind(i++, fieldParam(t, c, record));
}

// ---- numbering ---------------------------------------------------------------------------------

std::string sequenceOf(const TableDef& def) { return def.sequence.empty() ? def.name : def.sequence; }

// The index is plain pointer arithmetic, so k must point into this very definition's keys, as the
// result of autoincKey() is used here, and must not be null.
int keyIndexOfDef(const TableDef& def, const KeyDef* k) { return static_cast<int>(k - def.keys.data()); }

// The highest number of the autoinc key's last part among the rows whose leading parts
// equal the record's (all rows for a one-part key); 0 for none.
std::optional<std::int64_t> highest(Connection& c, const TableSql& t, int key, const void* record) {
  // Returns nullopt for a failed statement and leaves the reporting to the caller, while 0 means
  // that there are no rows yet. The record is read only for the leading parts, so a one-part key
  // may pass null for it.
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  const Dialect& d = c.dialect();
  const std::size_t parts = ks.partColumn.size();
  const ColumnInfo& last = t.columns[static_cast<std::size_t>(ks.partColumn.back())];
  std::vector<Param> params;
  std::string where;
  // The loop stops before the last part, the one being numbered. For a key on order and line
  // number the condition is on the order alone.
  for (std::size_t i = 0; i + 1 < parts; ++i) {
    if (i) where += " AND ";
    where += d.quote(ks.columns[i]) + " = ?";
    params.push_back(fieldParam(t, t.columns[static_cast<std::size_t>(ks.partColumn[i])], record, foldedPart(t, key, i)));
  }
  Statement st = c.prepare("SELECT " + d.quote(last.name) + " FROM " + t.table + (where.empty() ? "" : " WHERE " + where) +
                           " ORDER BY " + d.quote(last.name) + " DESC LIMIT 1");
  if (!st) return std::nullopt;
  st.bind(std::span<const Param>(params));
  Step r = st.step();
  if (r == Step::Failed) return std::nullopt;
  if (r == Step::Done) return std::int64_t{0};
  // A column stored through a codec holds a scaled number: it is read as such and brought back to
  // a whole number. With a scale of 2, a stored 1200 is number 12. A value the codec does not read
  // counts as 0.
  if (last.codec) {
    std::optional<Int128> m = last.codec->read(st, 0);
    if (!m) return std::int64_t{0};
    return Decimal::fromScaled(*m, last.codec->scale()).toInt64();
  }
  return st.int64(0);
}

// Remembers which sequences this process has already raised, as pairs of database url and sequence
// name, so that the highest numbers are not queried again for each new row. The mutex guards the
// set, which threads share.
struct SequenceMemo {
  std::mutex mutex;
  std::set<std::pair<std::string, std::string>> raised;
};

SequenceMemo& sequenceMemo() {
  static SequenceMemo m;
  return m;
}

// Moves the table's sequence past the highest number of every table that shares it (once per
// process and database, or again when `force`: rows with their own numbers got in its way).
bool raiseSequence(Connection& c, const TableDef& def, bool force) {
  // The memo is checked under the lock but the queries run without it. Two threads may therefore
  // both do the work the first time; the set simply takes the same pair twice.
  const std::string seq = sequenceOf(def);
  SequenceMemo& memo = sequenceMemo();
  const std::pair<std::string, std::string> id{threadDb().url, seq};
  {
    std::lock_guard lock(memo.mutex);
    if (!force && memo.raised.count(id)) return true;
  }
  // Tables may name the same sequence, and then a number used in one of them is not to come up in
  // another, so the top is taken over the whole group. If the tables stand at 40 and 95, the
  // sequence is raised with 95.
  std::vector<const TableDef*> sharing{&def};
  for (const TableDef* other : allTables())
    if (other != &def && sequenceOf(*other) == seq) sharing.push_back(other);
  std::int64_t top = 0;
  for (const TableDef* other : sharing) {
    const KeyDef* ak = other->autoincKey();
    // Only one-part autoinc keys draw from the sequence. A key with leading parts numbers within
    // them and says nothing about how far the sequence has come.
    if (!ak || ak->parts.size() != 1) continue;
    if (!ensureTable(c, *other)) return false;
    const TableSql& ot = tableSql(*other, c.engine());
    // A null record is fine here: the check above leaves only one-part keys, for which highest()
    // reads no leading values.
    std::optional<std::int64_t> h = highest(c, ot, keyIndexOfDef(*other, ak), nullptr);
    if (!h) return failFromDb(c, def.name, &ot);
    top = std::max(top, *h);
  }
  if (!c.raiseSequence(seq, top)) return failFromDb(c, def.name);
  // This thread's block was drawn before the raise and its numbers may be the ones that collide,
  // so it is thrown away and the next number comes from the raised sequence.
  if (force) threadDb().blocks.erase(seq);
  std::lock_guard lock(memo.mutex);
  memo.raised.insert(id);
  return true;
}

// Picks the way of numbering by the key. A one-part key takes from the sequence, singly outside a
// transaction and in blocks inside one. A key with leading parts takes the highest number stored
// under them plus one. On failure the error is set and nullopt returned.
std::optional<std::int64_t> nextNumber(Connection& c, const TableSql& t, int key, const void* record,
                                       std::string_view file) {
  const TableDef& def = *t.def;
  if (def.keys[static_cast<std::size_t>(key)].parts.size() == 1) {
    if (!raiseSequence(c, def, false)) return std::nullopt;
    const std::string seq = sequenceOf(def);
    if (!c.inTransaction()) {
      std::optional<std::int64_t> id = c.nextId(seq);
      if (!id) failFromDb(c, file, &t);
      return id;
    }
    SequenceBlock& b = threadDb().blocks[seq];
    // The block runs from next to end, both included, and is empty when next is past end.
    if (b.next > b.end) {
      // A transaction that keeps adding takes its numbers in growing blocks.
      std::optional<std::int64_t> first = c.nextId(seq);
      if (!first) {
        failFromDb(c, file, &t);
        return std::nullopt;
      }
      b.next = *first;
      // The first number comes from the sequence and the rest by raising it to the block's end:
      // with size 8 and a first number of 101 the block is 101 to 108 and the sequence is moved to
      // 108. A block of 1 needs no raise.
      b.end = *first + b.size - 1;
      if (b.size > 1 && !c.raiseSequence(seq, b.end)) {
        // Makes the block empty again, since the sequence was not moved past it. Otherwise the
        // next call would hand out numbers that were not reserved.
        b.end = b.next - 1;
        failFromDb(c, file, &t);
        return std::nullopt;
      }
      // The next block is eight times as large, up to 512, so a transaction that adds one row
      // reserves little and one that adds thousands asks the sequence seldom.
      b.size = std::min<std::int64_t>(b.size * 8, 512);
    }
    return b.next++;
  }
  std::optional<std::int64_t> h = highest(c, t, key, record);
  if (!h) {
    failFromDb(c, file, &t);
    return std::nullopt;
  }
  return *h + 1;
}

}  // namespace

// ---- open and close ------------------------------------------------------------------------------

bool OPEN(const File& file, int) {
  // Opening makes sure the table exists, or opens the text file, before the state is marked open,
  // so a failed OPEN leaves the file closed. The access mode is not looked at.
  FileState& s = enter(file);
  if (s.open) {
    setError(Err::FileAlreadyOpen, {}, s.name);
    return false;
  }
  if (s.def->isLineFile()) {
    if (!lineOpen(s)) return false;
  } else {
    Connection* c = liveConnection();
    if (!c) return false;
    if (!ensureTable(*c, *s.def)) return false;
  }
  s.open = true;
  // Openings are counted per thread from 1, which leaves 0 free to mean closed in openingOf(). A
  // file closed and opened again has another number, so a holder of the old one can tell the
  // difference.
  static thread_local std::uint64_t openings = 0;
  s.opening = ++openings;
  startWalk(s, -2, Anchor::Ends);
  s.hasCurrent = false;
  s.noCurrentError = Err::RecordNotFound;
  clearError();
  return true;
}

bool SHARE(const File& file, int accessMode) { return OPEN(file, accessMode); }

// Forgets the walk, the current row and the opening number. Only files with an open line state
// have something to close; a table's connection is left as it is.
bool CLOSE(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s)) return false;
  if (s.line) lineClose(s);
  s.open = false;
  s.opening = 0;
  startWalk(s, -2, Anchor::Ends);
  s.hasCurrent = false;
  clearError();
  return true;
}

bool isOpen(const File& file) {
  followSetting();
  return stateOf(file).open;
}

std::uint64_t openingOf(const File& file) {
  followSetting();
  const FileState& s = stateOf(file);
  return s.open ? s.opening : 0;
}

bool CREATE(const File& file) {
  FileState& s = enter(file);
  if (s.def->isLineFile()) return lineCreate(s);
  Connection* c = liveConnection();
  if (!c || !ensureTable(*c, *s.def)) return false;
  clearError();
  return true;
}

// Deletes every row of the table with one statement. The thread's epoch is advanced so that
// batches read before no longer serve, and the walk goes back to its start while keeping its key.
bool EMPTY(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !writesAllowed(s.name)) return false;
  if (s.def->isLineFile()) return lineEmpty(s);
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  if (!c->execute("DELETE FROM " + t.table)) return failFromDb(*c, s.name, &t);
  noteWrite(*s.def, 0);
  ++threadDb().epoch;
  startWalk(s, s.walkKey, Anchor::Ends);
  s.hasCurrent = false;
  clearError();
  return true;
}

// Only the sign of `how` counts: below zero fills the record with lowest values, above zero with
// highest ones, zero blanks it. Lowest or highest values are useful as the start of a range before
// a SET. The file need not be open.
void CLEAR(const File& file, int how) {
  file.table().clearRecord(file.buffer(), how < 0   ? ClearMode::Lowest
                                          : how > 0 ? ClearMode::Highest
                                                    : ClearMode::Blank);
}

// ---- walks ---------------------------------------------------------------------------------------

bool SET(const Key& key) {
  // Chooses the order only. No statement runs until the first NEXT or PREVIOUS, so no connection
  // is needed here.
  FileState& s = enter(key);
  if (!requireOpen(s) || !notForLines(s)) return false;
  startWalk(s, key.index, Anchor::Ends);
  clearError();
  return true;
}

// Starts the walk at the values the record holds now. They are taken at this call, so changing the
// buffer afterwards does not move the start.
bool SET(const Key& key, const Key& values) {
  FileState& s = enter(key);
  if (!requireOpen(s) || !notForLines(s)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  startWalk(s, key.index, Anchor::Values);
  const void* from = values.buffer ? values.buffer : s.buffer;
  // The values are read with this table's layout. If the second key belongs to another table, its
  // buffer has a different one and the file's own buffer is used.
  if (&values.table() != s.def) from = s.buffer;
  s.anchorValues = partParams(t, key.index, from);
  clearError();
  return true;
}

bool SET(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s)) return false;
  if (s.def->isLineFile()) return lineSetStart(s);
  startWalk(s, -1, Anchor::Ends);
  clearError();
  return true;
}

// Places the walk at a stored row given by its position. The row is read first, because its key
// values are needed to seek in the key's order. If it does not exist, the error is set and the
// walk stays as it was.
bool RESET(const Key& key, std::int64_t position) {
  FileState& s = enter(key);
  if (!requireOpen(s) || !notForLines(s)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  Statement st = c->prepare(t.byRowIdSql);
  if (!st) return failFromDb(*c, s.name, &t);
  st.bind({Param(position)});
  Step r = st.step();
  if (r == Step::Failed) return failFromDb(*c, s.name, &t);
  if (r == Step::Done) {
    setError(Err::RecordNotFound, {}, s.name);
    return false;
  }
  // The row goes into a scratch record, so the program's buffer and its current row are untouched;
  // the row becomes current only when the walk reads it.
  RowPool scratch(s.def);
  std::int64_t rowId = 0;
  loadRow(t, st, 0, scratch.slot(0), &rowId, nullptr);
  startWalk(s, key.index, Anchor::RowIncluded);
  s.anchorValues = rowParams(t, key.index, scratch.records[0], rowId);
  // When the key's order does not end with the row id, the anchor values are the key parts alone,
  // the same set that SET with values stores, and the anchor is marked the same way.
  if (!t.keys[static_cast<std::size_t>(key.index)].rowIdLast) s.anchor = Anchor::Values;
  clearError();
  return true;
}

bool NEXT(const File& file) { return walk(file, true); }
bool PREVIOUS(const File& file) { return walk(file, false); }

// ---- reads ---------------------------------------------------------------------------------------

bool GET(const File& file, const Key& key) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s)) return false;
  if (&key.table() != s.def) {
    setError(Err::InvalidRecord, "The key belongs to another table", s.name);
    return false;
  }
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  const KeySql& ks = t.keys[static_cast<std::size_t>(key.index)];
  Param params[32];
  const std::size_t n = std::min<std::size_t>(ks.partColumn.size(), 32);
  for (std::size_t i = 0; i < n; ++i)
    params[i] = seekParam(t, t.columns[static_cast<std::size_t>(ks.partColumn[i])], s.buffer, foldedPart(t, key.index, i));
  return readOne(s, *c, t, ks.getSql, std::span<const Param>(params, n));
}

bool GET(const File& file, std::int64_t position) {
  FileState& s = enter(file);
  if (!requireOpen(s)) return false;
  if (s.def->isLineFile()) return lineGet(s, position);
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  const Param p(position);
  return readOne(s, *c, t, t.byRowIdSql, std::span<const Param>(&p, 1));
}

bool REGET(const File& file, std::int64_t position) { return GET(file, position); }

// Reads the current row again by its id, which brings in the stored values and the latest version.
// That is the way on after a PUT failed with RecordChanged; edits in the buffer are lost.
bool REGET(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s)) return false;
  if (!s.hasCurrent) {
    setError(s.noCurrentError, {}, s.name);
    return false;
  }
  return GET(file, s.rowId);
}

// Returns 0 when there is no current row. The value is a row id and can be given to GET, REGET or
// RESET later, or to removePositions().
std::int64_t POSITION(const File& file) {
  FileState& s = enter(file);
  return s.hasCurrent ? s.rowId : 0;
}

// ---- writes --------------------------------------------------------------------------------------

namespace {

// Tables whose rows are saved with this many different sets of changed columns write the
// other sets whole: a handful of shapes per table covers its forms and runs.
constexpr std::size_t kUpdateShapesPerTable = 24;

// The columns of the buffer that differ from the row as it was read, in column order; none
// when the row read is not known (read through a view, or its write rolled back) or when
// nothing or everything changed: the row is then written whole, as it always was.
std::vector<int> changedColumns(const FileState& s, const TableSql& t) {
  std::vector<int> out;
  // The image counts only if it belongs to the current row at the version now held. Compared with
  // another row or an older version, a column could look unchanged while the stored value differs,
  // and it would be left out of the update.
  if (s.imageRowId == 0 || s.imageRowId != s.rowId || s.imageVersion != s.version) return out;
  if (!s.imageAt && s.image.records.empty()) return out;
  // The image is either the record still in the walk's batch or the copy in its own slot; imageAt
  // decides which.
  const void* was = s.imageAt ? s.imageAt : s.image.records[0];
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const ColumnInfo& c = t.columns[i];
    const FieldDef& f = s.def->fields[static_cast<std::size_t>(c.field)];
    if (f.io->compare(f.element(s.buffer, c.element), f.element(was, c.element)) != 0) out.push_back(static_cast<int>(i));
  }
  // An update of every column is the ordinary whole-row statement, so the list is emptied and no
  // shape is spent on it.
  if (out.size() == t.columns.size()) out.clear();
  return out;
}

// "UPDATE t SET a = ?, b = ?, version = version + 1 WHERE rowid = ? AND version = ?" for these
// columns; null when the table has used up its shapes.
const std::string* partialUpdateSql(const TableSql& t, const Dialect& d, const std::vector<int>& cols) {
  // Statements are kept per thread and table under their list of columns. A program that changes
  // only price, then price and stock, uses two shapes. A known shape is still found after the
  // table has reached its limit; only new ones are refused.
  UpdateShapes& shapes = threadDb().updateShapes[&t];
  auto it = shapes.sql.find(cols);
  if (it != shapes.sql.end()) return &it->second;
  if (shapes.sql.size() >= kUpdateShapesPerTable) return nullptr;
  std::string sql = "UPDATE " + t.table + " SET ";
  for (int i : cols) sql += d.quote(t.columns[static_cast<std::size_t>(i)].name) + " = ?, ";
  // The version is raised in the same statement that checks it. Two users who read version 5
  // cannot both succeed: the first write makes it 6 and the second finds no row with 5.
  sql += d.quote(kVersionColumn) + " = " + d.quote(kVersionColumn) + " + 1 WHERE " + d.quote(kRowIdColumn) +
         " = ? AND " + d.quote(kVersionColumn) + " = ?";
  return &shapes.sql.emplace(cols, std::move(sql)).first->second;
}

}  // namespace

// Inserts the buffer as a new row and makes it the current one. A zero in the autoinc field asks
// for a number; any other value is kept as the row's own. When the insert fails, a number given
// here is taken out of the buffer again.
bool ADD(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !writesAllowed(s.name)) return false;
  if (s.def->isLineFile()) return lineAdd(s);
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  const KeyDef* ak = s.def->autoincKey();
  const int akIndex = ak ? keyIndexOfDef(*s.def, ak) : -1;
  const FieldDef* nf = ak ? &s.def->fields[static_cast<std::size_t>(ak->parts.back().field)] : nullptr;
  void* ne = nf ? nf->element(s.buffer) : nullptr;
  bool numbered = false;
  // For a key with leading parts these must already be in the buffer, since the number is searched
  // among the rows that share them.
  if (nf && nf->io->getInt(ne) == 0) {
    std::optional<std::int64_t> id = nextNumber(*c, t, akIndex, s.buffer, s.name);
    if (!id) return false;
    nf->io->setInt(ne, *id);
    numbered = true;
  }
  std::int64_t rowId = 0;
  // Normally one pass. A further pass follows only when a generated number collided and was
  // replaced by another, at most four times.
  for (int attempt = 0;; ++attempt) {
    bool done = false;
    {
      Statement st = c->prepare(t.insertSql);
      if (st) {
        bindColumns(st, t, s.buffer);
        // The insert is expected to return a row with the new row id; anything else counts as a
        // failure. The statement ends with this block, before the handling below runs others on
        // the connection.
        if (st.step() == Step::Row) {
          rowId = st.int64(0);
          done = true;
        }
      }
    }
    if (done) break;
    const Error& e = c->lastError();
    // A collision is blamed on the numbering only if the duplicate was reported for the autoinc
    // key's own index and the key has one part. A duplicate on some other unique key would fail
    // again with a new number, so it is reported at once.
    const bool behind = ak && ak->parts.size() == 1 && e.kind == Error::Kind::DuplicateKey &&
                        e.key == t.keys[static_cast<std::size_t>(akIndex)].indexName;
    if (behind && numbered && attempt < 4) {
      // Rows given their own numbers got ahead of the sequence: move it past them, take another.
      if (raiseSequence(*c, *s.def, true)) {
        std::optional<std::int64_t> id = c->nextId(sequenceOf(*s.def));
        if (id) {
          nf->io->setInt(ne, *id);
          continue;
        }
        failFromDb(*c, s.name, &t);
      }
    } else {
      failFromDb(*c, s.name, &t);
    }
    // Back to 0, so that a later ADD of the same buffer asks for a new number and does not take
    // the rejected one for the row's own.
    if (numbered) nf->io->setInt(ne, 0);
    return false;
  }
  if (nf && !numbered && ak->parts.size() == 1) {
    // A row with a number of its own: numbering goes on above it.
    // (Should this fail, numbering finds its way past the row on its first collision.)
    if (raiseSequence(*c, *s.def, false)) c->raiseSequence(sequenceOf(*s.def), nf->io->getInt(ne));
  }
  s.hasCurrent = true;
  s.rowId = rowId;
  // A new row counts as version 1, the value the first PUT will check for. It is set before
  // keepImage(), which copies it.
  s.version = 1;
  keepImage(s);
  noteWrite(*s.def, 0);
  // Version 0 is noted for a row that was not there before, where PUT and DELETE note the version
  // the row had before their write.
  if (c->inTransaction()) s.txnWrites.emplace(rowId, 0);
  // The number handed out by primeAutoInc() is now used, so it is no longer pending and a later
  // cancelAutoInc() has nothing to give back.
  if (nf && s.primed != 0 && nf->io->getInt(ne) == s.primed) s.primed = 0;
  clearError();
  return true;
}

bool APPEND(const File& file) { return ADD(file); }

// Writes the buffer over the current row, provided the stored version is still the one that was
// read. Only changed columns are written where they are known. On success the version held goes up
// by one and the buffer becomes the new image, so several PUTs in a row work without reading
// again.
bool PUT(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s) || !writesAllowed(s.name)) return false;
  if (!s.hasCurrent) {
    setError(s.noCurrentError, {}, s.name);
    return false;
  }
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  const std::vector<int> cols = changedColumns(s, t);
  // The whole row is written in two cases: the list is empty, or the table has used up its shapes
  // and the result is null.
  const std::string* sql = cols.empty() ? &t.updateSql : partialUpdateSql(t, c->dialect(), cols);
  std::int64_t changed = 0;
  {
    Statement st = c->prepare(sql ? *sql : t.updateSql);
    if (!st) return failFromDb(*c, s.name, &t);
    int n = 0;
    if (sql && !cols.empty()) {
      for (int i : cols) st.bind(++n, fieldParam(t, t.columns[static_cast<std::size_t>(i)], s.buffer));
    } else {
      bindColumns(st, t, s.buffer);
      n = static_cast<int>(t.columns.size());
    }
    // The row id and the version follow the column values in both forms of the statement. With two
    // changed columns they are placeholders 3 and 4.
    st.bind(n + 1, Param(s.rowId));
    st.bind(n + 2, Param(s.version));
    if (!st.run()) return failFromDb(*c, s.name, &t);
    changed = st.changes();
  }
  if (changed == 1) {
    // The version before this write is noted, so this line has to come before the increment.
    if (c->inTransaction()) s.txnWrites.emplace(s.rowId, s.version);
    ++s.version;
    keepImage(s);
    noteWrite(*s.def, s.rowId);
    clearError();
    return true;
  }
  // Nothing matched: the row changed since it was read, or it is gone.
  std::optional<std::int64_t> still = c->queryInt(t.versionSql, {Param(s.rowId)});
  // An empty answer alone means the row is gone; together with an error on the connection it means
  // the question itself failed.
  if (!still && c->lastError()) return failFromDb(*c, s.name, &t);
  if (still) {
    setError(Err::RecordChanged, {}, s.name);
  } else {
    s.hasCurrent = false;
    s.noCurrentError = Err::RecordNotFound;
    setError(Err::RecordNotFound, "The row was deleted by another user", s.name);
  }
  return false;
}

// Deletes the current row by its id alone. Unlike PUT it does not bind the version, so a change
// made by another user since the read does not stop it. The buffer keeps the record's values.
bool DELETE(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s) || !writesAllowed(s.name)) return false;
  if (!s.hasCurrent) {
    setError(s.noCurrentError, {}, s.name);
    return false;
  }
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  std::int64_t changed = 0;
  {
    Statement st = c->prepare(t.deleteSql);
    if (!st) return failFromDb(*c, s.name, &t);
    st.bind({Param(s.rowId)});
    if (!st.run()) return failFromDb(*c, s.name, &t);
    changed = st.changes();
  }
  // There is no current row after this point, whether the row was deleted here or was gone
  // already. The row id itself stays in the state and is still used below.
  s.hasCurrent = false;
  s.noCurrentError = Err::RecordNotFound;
  if (changed != 1) {
    setError(Err::RecordNotFound, "The row was deleted by another user", s.name);
    return false;
  }
  if (c->inTransaction()) s.txnWrites.emplace(s.rowId, s.version);
  noteWrite(*s.def, s.rowId);
  clearError();
  return true;
}

// ---- counts and duplicates -----------------------------------------------------------------------

std::int64_t RECORDS(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s)) return 0;
  if (s.def->isLineFile()) return lineRecords(s);
  Connection* c = liveConnection();
  if (!c) return 0;
  const TableSql& t = sqlOf(s, *c);
  std::optional<std::int64_t> n = c->queryInt("SELECT count(*) FROM " + t.table);
  if (!n) {
    failFromDb(*c, s.name, &t);
    return 0;
  }
  clearError();
  return *n;
}

// Counts the rows that belong to the key. For a key that leaves some rows out by its condition,
// this can be fewer than the file's count.
std::int64_t RECORDS(const Key& key) {
  FileState& s = enter(key);
  if (!requireOpen(s) || !notForLines(s)) return 0;
  Connection* c = liveConnection();
  if (!c) return 0;
  const TableSql& t = sqlOf(s, *c);
  const KeySql& ks = t.keys[static_cast<std::size_t>(key.index)];
  std::optional<std::int64_t> n =
      c->queryInt("SELECT count(*) FROM " + t.table + (ks.optWhere.empty() ? "" : " WHERE " + ks.optWhere));
  if (!n) {
    failFromDb(*c, s.name, &t);
    return 0;
  }
  clearError();
  return *n;
}

namespace {

// Looks for one other row with the buffer's key values. Keys that are not unique have no
// duplicates by definition and cost no query. The key's own condition is part of the search, so
// rows outside the key do not count.
bool duplicates(FileState& s, Connection& c, const TableSql& t, int key) {
  if (!s.def->keys[static_cast<std::size_t>(key)].unique) return false;
  const Dialect& d = c.dialect();
  std::vector<Param> params;
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  std::string where = equalParts(t, d, key, s.buffer, params, ks.partColumn.size());
  // The current row would match its own unchanged key, so it is left out. With no current row, as
  // before an ADD of a fresh record, any match counts.
  if (s.hasCurrent) {
    where += " AND " + d.quote(kRowIdColumn) + " <> ?";
    params.emplace_back(s.rowId);
  }
  Statement st = c.prepare("SELECT 1 FROM " + t.table + " WHERE " + where + " LIMIT 1");
  if (!st) return false;
  st.bind(std::span<const Param>(params));
  return st.step() == Step::Row;
}

}  // namespace

bool DUPLICATE(const Key& key) {
  FileState& s = enter(key);
  if (!requireOpen(s) || !notForLines(s)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  bool dup = duplicates(s, *c, t, key.index);
  clearError();
  return dup;
}

// Tries the keys in their order and stops at the first one with a duplicate; which key it was is
// not returned.
bool DUPLICATE(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  bool dup = false;
  for (std::size_t k = 0; k < s.def->keys.size() && !dup; ++k) dup = duplicates(s, *c, t, static_cast<int>(k));
  clearError();
  return dup;
}

// ---- auto-numbering ----------------------------------------------------------------------------------

std::optional<std::int64_t> primeAutoInc(const File& file) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s)) return std::nullopt;
  const KeyDef* ak = s.def->autoincKey();
  if (!ak) {
    setError(Err::NotSupported, "The table has no autoinc key", s.name);
    return std::nullopt;
  }
  Connection* c = liveConnection();
  if (!c) return std::nullopt;
  const TableSql& t = sqlOf(s, *c);
  // The number goes into the buffer but no row is written yet. It is remembered in s.primed until
  // ADD uses it, or cancelAutoInc() or forgetAutoInc() lets it go. The leading parts of a longer
  // key must be filled in beforehand.
  std::optional<std::int64_t> id = nextNumber(*c, t, keyIndexOfDef(*s.def, ak), s.buffer, s.name);
  if (!id) return std::nullopt;
  const FieldDef& f = s.def->fields[static_cast<std::size_t>(ak->parts.back().field)];
  f.io->setInt(f.element(s.buffer), *id);
  s.primed = *id;
  clearError();
  return id;
}

// Reserves numbers ahead for a transaction about to add many rows. Where blocks do not apply,
// which is outside a transaction, for fewer than two rows or without a one-part autoinc key, it
// does nothing and returns true.
bool reserveAutoInc(const File& file, std::int64_t count) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  clearError();
  const KeyDef* ak = s.def->autoincKey();
  if (!ak || ak->parts.size() != 1 || count < 2 || !c->inTransaction()) return true;
  const TableSql& t = sqlOf(s, *c);
  if (!raiseSequence(*c, *s.def, false)) return false;
  const std::string seq = sequenceOf(*s.def);
  SequenceBlock& b = threadDb().blocks[seq];
  // A block that still has numbers is kept as it is, even if it holds fewer than `count`;
  // replacing it would waste the rest.
  if (b.next <= b.end) return true;
  const std::optional<std::int64_t> last = c->nextId(seq, count);
  if (!last) return failFromDb(*c, s.name, &t);
  // nextId() with a count gives the last number of the run. If 100 were asked for and the answer
  // is 350, the block is 251 to 350.
  b.next = *last - count + 1;
  b.end = *last;
  return true;
}

// Gives back a number taken by primeAutoInc() when the record is not saved after all. With no
// number pending it succeeds at once. For a key with leading parts clearing the field is enough,
// because the next number is worked out from the stored rows anyway.
bool cancelAutoInc(const File& file) {
  FileState& s = enter(file);
  const KeyDef* ak = s.def->autoincKey();
  if (!ak || s.primed == 0) {
    clearError();
    return true;
  }
  Connection* c = liveConnection();
  if (!c) return false;
  const std::int64_t primed = s.primed;
  s.primed = 0;
  const FieldDef& f = s.def->fields[static_cast<std::size_t>(ak->parts.back().field)];
  // The field is cleared only if it still holds the primed number; a value the program put there
  // since is left alone.
  if (f.io->getInt(f.element(s.buffer)) == primed) f.io->setInt(f.element(s.buffer), 0);
  if (ak->parts.size() == 1) {
    auto& blocks = threadDb().blocks;
    // Possible only when the primed number was the last one taken from the block: with 41 primed
    // and next at 42, next goes back to 41. If a later number was taken, stepping back would hand
    // that one out twice.
    if (auto b = blocks.find(sequenceOf(*s.def)); b != blocks.end() && b->second.next == primed + 1) {
      --b->second.next;  // back into this transaction's block
      clearError();
      return true;
    }
    // Back to the sequence only while it still stands at this number: a later one taken by
    // another user keeps the gap.
    const Dialect& d = c->dialect();
    if (!c->execute("UPDATE crv_sequences SET " + d.quote("value") + " = " + d.quote("value") + " - 1 WHERE " +
                        d.quote("name") + " = ? AND " + d.quote("value") + " = ?",
                    {Param(sequenceOf(*s.def)), Param(primed)})) {
      return failFromDb(*c, s.name);
    }
  }
  clearError();
  return true;
}

// Lets go of a primed number without giving it back: the field and the state are cleared and the
// sequence stays where it is, which leaves a gap. It needs no connection and sets no error.
void forgetAutoInc(const File& file) {
  FileState& s = enter(file);
  const KeyDef* ak = s.def->autoincKey();
  if (!ak || s.primed == 0) return;
  const FieldDef& f = s.def->fields[static_cast<std::size_t>(ak->parts.back().field)];
  if (f.io->getInt(f.element(s.buffer)) == s.primed) f.io->setInt(f.element(s.buffer), 0);
  s.primed = 0;
}

// ---- numbers held while rows are written under them -------------------------------------------------

namespace {

// The table of held numbers is made on first use, once per process and database.
bool ensureHeldTable(Connection& c) {
  static std::mutex mutex;
  static std::set<std::string> made;
  const std::string url = threadDb().url;
  {
    // The lock covers only the look at the set and is free while the table is made. Two threads
    // may both send the statement, which IF NOT EXISTS allows.
    std::lock_guard lock(mutex);
    if (made.count(url)) return true;
  }
  const Dialect& d = c.dialect();
  if (!c.exec("CREATE TABLE IF NOT EXISTS crv_held (" + d.quote("name") + " " + d.textType() + " NOT NULL, " +
              d.quote("id") + " " + d.integerType(64) + " NOT NULL, " + d.quote("holder") + " " + d.textType() +
              " NOT NULL, PRIMARY KEY (" + d.quote("name") + ", " + d.quote("id") + "))")) {
    // Two PostgreSQL sessions making it at once: the loser sees the winner's table.
    const std::string& detail = c.lastError().detail;
    // 42P07 is PostgreSQL's code for a table that exists and 23505 the one for a unique violation.
    // Either one means that the table is there now.
    if (detail.find("42P07") == std::string::npos && detail.find("23505") == std::string::npos) return false;
  }
  std::lock_guard lock(mutex);
  made.insert(url);
  return true;
}

Connection* heldConnection(const TableDef& def) {
  Connection* c = liveConnection();
  if (!c) return nullptr;
  if (!ensureHeldTable(*c)) {
    failFromDb(*c, def.name);
    return nullptr;
  }
  return c;
}

}  // namespace

// Records that a number of this table is in use by `holder`. The pair of table name and number is
// the primary key, so holding a number again replaces its holder and does not fail.
bool holdNumber(const File& file, std::int64_t id, std::string_view holder) {
  const TableDef& def = file.table();
  Connection* c = heldConnection(def);
  if (!c) return false;
  const Dialect& d = c->dialect();
  if (!c->execute("INSERT INTO crv_held (" + d.quote("name") + ", " + d.quote("id") + ", " + d.quote("holder") +
                      ") VALUES (?, ?, ?) ON CONFLICT (" + d.quote("name") + ", " + d.quote("id") +
                      ") DO UPDATE SET " + d.quote("holder") + " = excluded." + d.quote("holder"),
                  {Param(def.name), Param(id), Param(holder)}))
    return failFromDb(*c, def.name);
  clearError();
  return true;
}

// Removing a number that is not held is no error: the statement then deletes nothing and the
// result is still true.
bool releaseNumber(const File& file, std::int64_t id) {
  const TableDef& def = file.table();
  Connection* c = heldConnection(def);
  if (!c) return false;
  const Dialect& d = c->dialect();
  if (!c->execute("DELETE FROM crv_held WHERE " + d.quote("name") + " = ? AND " + d.quote("id") + " = ?",
                  {Param(def.name), Param(id)}))
    return failFromDb(*c, def.name);
  clearError();
  return true;
}

// An empty list means that nothing is held, while nullopt means the question failed. A failure in
// the middle of reading discards the part already read.
std::optional<std::vector<HeldNumber>> heldNumbers(const File& file) {
  const TableDef& def = file.table();
  Connection* c = heldConnection(def);
  if (!c) return std::nullopt;
  const Dialect& d = c->dialect();
  Statement st = c->prepare("SELECT " + d.quote("id") + ", " + d.quote("holder") + " FROM crv_held WHERE " +
                            d.quote("name") + " = ?");
  if (!st) {
    failFromDb(*c, def.name);
    return std::nullopt;
  }
  st.bind({Param(def.name)});
  std::vector<HeldNumber> out;
  Step step;
  while ((step = st.step()) == Step::Row) out.push_back({st.int64(0), std::string(st.text(1))});
  if (step != Step::Done) {
    failFromDb(*c, def.name);
    return std::nullopt;
  }
  clearError();
  return out;
}

// Finds the distinct links of child rows whose parent row does not exist. The constants narrow the
// child rows, for a child that belongs to several kinds of parent. Field names are turned into
// known columns first and the values are bound, so neither enters the SQL as given text.
std::optional<std::vector<std::int64_t>> orphanLinks(const TableDef& child, std::string_view childField,
                                                     const TableDef& parent, std::string_view parentField,
                                                     const std::vector<std::pair<std::string, std::string>>& constants) {
  const int cf = child.fieldIndex(childField);
  const int pf = parent.fieldIndex(parentField);
  if (cf < 0 || pf < 0) {
    setError(Err::NotSupported, "No such linking field", child.name);
    return std::nullopt;
  }
  Connection* c = liveConnection();
  if (!c) return std::nullopt;
  if (!ensureTable(*c, child) || !ensureTable(*c, parent)) return std::nullopt;
  const Dialect& d = c->dialect();
  const TableSql& ct = tableSql(child, c->engine());
  const TableSql& pt = tableSql(parent, c->engine());
  const std::string link = qualified(d, "c", ct.column(cf).name);
  // A child may name its owner's number in a text field (a note's entity id): it is compared
  // as the text the cascade writes, since PostgreSQL compares no text with a number.
  const bool textLink = child.fields[static_cast<std::size_t>(cf)].isText();
  const std::string parentNumber = qualified(d, "p", pt.column(pf).name);
  // A zero link, or an empty text, means that the row has no owner, so it is not an orphan and is
  // filtered out first.
  std::string sql = "SELECT DISTINCT " + link + " FROM " + ct.table + " c WHERE " +
                    (textLink ? link + " <> '' AND " + link + " <> '0'" : link + " <> 0");
  std::vector<Param> params;
  for (const auto& [field, value] : constants) {
    const int k = child.fieldIndex(field);
    if (k < 0) {
      setError(Err::NotSupported, "No such linking field", child.name);
      return std::nullopt;
    }
    sql += " AND " + qualified(d, "c", ct.column(k).name) + " = ?";
    params.emplace_back(value);
  }
  sql += " AND NOT EXISTS (SELECT 1 FROM " + pt.table + " p WHERE " +
         (textLink ? "CAST(" + parentNumber + " AS TEXT)" : parentNumber) + " = " + link + ")";
  Statement st = c->prepare(sql);
  if (!st) {
    failFromDb(*c, child.name, &ct);
    return std::nullopt;
  }
  st.bind(std::span<const Param>(params));
  std::vector<std::int64_t> out;
  Step step;
  while ((step = st.step()) == Step::Row) {
    if (!textLink) {
      out.push_back(st.int64(0));
      continue;
    }
    // A text that is no number names no owner of this parent's numbers.
    const std::string_view t = st.text(0);
    std::int64_t id = 0;
    // The whole text must be a number: "12" gives 12, while "12a" and " 12" are passed over,
    // because the parse must end at the last character without an error.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
    if (ec == std::errc() && end == t.data() + t.size()) out.push_back(id);
  }
  if (step != Step::Done) {
    failFromDb(*c, child.name, &ct);
    return std::nullopt;
  }
  clearError();
  return out;
}

// ---- bulk loading ------------------------------------------------------------------------------------

namespace {
// The tables whose trigram indexes are set aside by this process, by database and name: a
// writer's finish() makes them again only there (elsewhere, they were dropped on purpose).
std::mutex asideMutex;
// A multiset, since two SearchIndexesAside objects may cover the same table at once: the end of
// one takes out one entry and the table still counts as set aside for the other.
std::multiset<std::string> asideTables;
std::string asideName(const TableDef& def) { return database() + '\n' + def.name; }
bool setAside(const TableDef& def) {
  std::lock_guard lock(asideMutex);
  return asideTables.count(asideName(def)) > 0;
}
}  // namespace

// What a writer keeps between calls: the values of the rows not yet sent, one after the other in
// column order, and the search entries put off until finish(). An unset `walk` means not decided
// yet; an empty string means decided and not deferred.
struct BulkWriter::Pending {
  std::vector<Param> params;
  int rows = 0;
  bool ready = false;
  std::string fullSql;  // the statement for a full batch, made once
  // PostgreSQL, inside a transaction: the contains search's walk table whose entries wait for
  // finish(), and the rows they are for.
  std::optional<std::string> walk;
  std::vector<std::int64_t> walkRows;
  // SQLite, inside a transaction: the contains search's places wait for finish() likewise.
  bool places = false;
};

BulkWriter::BulkWriter(const File& file, int rowsPerStatement)
    : file_(file), perStatement_(std::clamp(rowsPerStatement, 1, 1000)), pending_(new Pending) {
  std::size_t columns = 0;
  for (const FieldDef& f : file.table().fields) columns += static_cast<std::size_t>(f.dim);
  // A statement may carry only so many parameters, and an array field takes one per element. If
  // the limit were 30000 and a row had 60 columns, at most 500 rows would go into a statement. The
  // next line keeps at least one row for very wide tables.
  perStatement_ = std::min<int>(perStatement_, static_cast<int>(kMaxStatementParams / std::max<std::size_t>(columns, 1)));
  perStatement_ = std::max(perStatement_, 1);
}

// Rows still waiting are not written here, so finish() must be called to send the last, partly
// filled batch.
BulkWriter::~BulkWriter() { delete pending_; }

namespace {
std::string bulkInsertSql(const TableSql& t, const Dialect& d, int rows) {
  std::string one = "(";
  for (std::size_t i = 0; i < t.columns.size(); ++i) one += i ? ", ?" : "?";
  one += ")";
  std::string sql = "INSERT INTO " + t.table + " (";
  for (std::size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + d.quote(t.columns[i].name);
  sql += ") VALUES ";
  sql.reserve(sql.size() + static_cast<std::size_t>(rows) * (one.size() + 2));
  for (int r = 0; r < rows; ++r) sql += (r ? ", " : "") + one;
  return sql;
}
}  // namespace

// Takes the buffer's values as one more row and sends the batch when it is full. The file need not
// be open; the table is made sure of once, on the first row.
bool BulkWriter::add() {
  FileState& s = enter(file_);
  if (!writesAllowed(s.name)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  if (!pending_->ready) {
    if (!ensureTable(*c, *s.def)) return false;
    pending_->ready = true;
  }
  const TableSql& t = sqlOf(s, *c);
  // Only a one-part key is numbered here. A number within leading parts comes from the highest
  // stored row, and rows still waiting in the batch would not be seen by that query.
  if (const KeyDef* ak = s.def->autoincKey(); ak && ak->parts.size() == 1) {
    const FieldDef& f = s.def->fields[static_cast<std::size_t>(ak->parts.back().field)];
    void* e = f.element(s.buffer);
    if (f.io->getInt(e) == 0) {
      std::optional<std::int64_t> id = nextNumber(*c, t, keyIndexOfDef(*s.def, ak), s.buffer, s.name);
      if (!id) return false;
      // The number stays in the buffer. The caller clears the field before the next row if that
      // row is to get a number too, else it is taken for the row's own.
      f.io->setInt(e, *id);
    } else {
      // Numbers that came with the rows did not pass through the sequence. The highest is
      // remembered and finish() raises the sequence once, not row by row.
      maxId_ = std::max<std::int64_t>(maxId_, f.io->getInt(e));
    }
  }
  for (const ColumnInfo& col : t.columns) pending_->params.push_back(fieldParam(t, col, s.buffer));
  ++rows_;
  if (++pending_->rows >= perStatement_) return flush();
  return true;
}

// Sends the waiting rows in one statement. The first call also decides whether search entries are
// put off; that needs a transaction and a table with search lines, and the choice then holds for
// the batches that follow. Put off, the insert returns the new row ids, which are collected for
// finish().
bool BulkWriter::flush() {
  if (pending_->rows == 0) return true;
  FileState& s = enter(file_);
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  if (!pending_->walk) {
    // Entered row by row, a walk table of millions of entries takes an import's rows a
    // statement at a time into every part of its index; entered once at the end, in the
    // index's order, they go in together.
    pending_->walk = std::string();
    if (c->engine() == Engine::PostgreSQL && c->inTransaction() && !s.def->searchLines.empty()) {
      pending_->walk = containsWalkTable(*c, t);
      if (!pending_->walk) return failFromDb(*c, s.name, &t);
    }
    if (c->engine() == Engine::SQLite && c->inTransaction() && !s.def->searchLines.empty()) {
      const std::optional<bool> placed = deferImportPlaces(*c, t);
      if (!placed) return failFromDb(*c, s.name, &t);
      pending_->places = *placed;
    }
  }
  const bool defer = !pending_->walk->empty();
  const bool returning = defer || pending_->places;
  const bool full = pending_->rows == perStatement_;
  // A full batch has the same text each time, so it is built once and kept. The last batch is
  // usually shorter and gets a text of its own.
  if (full && pending_->fullSql.empty())
    pending_->fullSql = bulkInsertSql(t, c->dialect(), perStatement_) + (returning ? " RETURNING \"crv_rowid\"" : "");
  const std::string sql = full ? std::string()
                               : bulkInsertSql(t, c->dialect(), pending_->rows) +
                                     (returning ? " RETURNING \"crv_rowid\"" : "");
  pending_->rows = 0;
  // The third argument of set_config makes the setting local to the transaction. It is emptied
  // again after the insert, so other statements in the same transaction do not run under it.
  if (defer && !c->execute("SELECT set_config(?, ?, true)", {Param(kContainsDeferredSetting), Param(*pending_->walk)}))
    return failFromDb(*c, s.name, &t);
  bool ok = false;
  {
    Statement st = c->prepare(full ? pending_->fullSql : sql);
    ok = st && st.bind(std::span<const Param>(pending_->params));
    if (ok && returning) {
      for (Step r; ok && (r = st.step()) != Step::Done;) {
        ok = r == Step::Row;
        if (ok) pending_->walkRows.push_back(st.int64(0));
      }
    } else if (ok) {
      ok = st.run();
    }
  }
  // Cleared before the result is looked at, so the values of an insert that failed are not sent
  // again with the next batch.
  pending_->params.clear();
  noteWrite(*s.def, 0);
  if (!ok) return failFromDb(*c, s.name, &t);
  if (defer && !c->execute("SELECT set_config(?, '', true)", {Param(kContainsDeferredSetting)}))
    return failFromDb(*c, s.name, &t);
  return true;
}

// Ends the load in a fixed order: the last rows, then the search entries put off for them, then
// trigram indexes that were set aside, then the sequence. The first failing step ends it with its
// error set.
bool BulkWriter::finish() {
  if (!flush()) return false;
  FileState& s = enter(file_);
  if (!pending_->walkRows.empty() || pending_->places) {
    Connection* c = liveConnection();
    if (!c) return false;
    const TableSql& t = sqlOf(s, *c);
    const bool places = pending_->places;
    // The ids are passed as one text, a JSON array such as [4,5,6] for SQLite and an array literal
    // such as {4,5,6} for PostgreSQL.
    std::string ids = places ? "[" : "{";
    for (std::size_t i = 0; i < pending_->walkRows.size(); ++i) {
      if (i) ids += ',';
      ids += std::to_string(pending_->walkRows[i]);
    }
    ids += places ? "]" : "}";
    const std::size_t count = pending_->walkRows.size();
    if (!(places ? placeImport(*c, t, ids, count) : enterWalkEntries(*c, t, std::move(ids), count)))
      return failFromDb(*c, s.name, &t);
    pending_->walkRows.clear();
    pending_->places = false;
  }
  if (rows_ > 0 && !s.def->searchLines.empty() && setAside(*s.def)) {
    // Set aside for the rows (SearchIndexesAside): made once they are all in.
    Connection* c = liveConnection();
    if (!c) return false;
    if (!makeTrigramIndexes(*c, sqlOf(s, *c))) return failFromDb(*c, s.name);
  }
  if (const KeyDef* ak = s.def->autoincKey(); ak && ak->parts.size() == 1 && maxId_ > 0) {
    Connection* c = liveConnection();
    if (!c) return false;
    // If the rows brought numbers 3, 900 and 41, the sequence is raised with 900, so that
    // numbering goes on above the loaded rows.
    if (!c->raiseSequence(sequenceOf(*s.def), maxId_)) return failFromDb(*c, s.name);
  }
  clearError();
  return true;
}

// Sets the trigram indexes aside when building them once afterwards is likely to cost less than
// keeping them up row by row. That is assumed when at least as many rows come in as the table
// holds: 5000 new rows on 200 qualify, 100 on 200 do not. It applies to PostgreSQL outside a
// transaction.
SearchIndexesAside::SearchIndexesAside(const File& file, std::int64_t rows) : file_(file) {
  FileState& s = enter(file);
  Connection* c = liveConnection();
  if (!c || c->engine() != Engine::PostgreSQL || c->inTransaction() || s.def->searchLines.empty() ||
      !ensureTable(*c, *s.def))
    return;
  const TableSql& t = sqlOf(s, *c);
  // The server's estimate (counting a large table's rows costs more than it tells), counted
  // where the table was never measured.
  const std::optional<std::int64_t> held = c->queryInt(
      "SELECT CASE WHEN reltuples >= 0 THEN CAST(reltuples AS bigint) ELSE (SELECT count(*) FROM " + t.table +
          ") END FROM pg_class WHERE oid = to_regclass(?)",
      {Param(t.table)});
  // Setting the indexes aside only saves time, so a failure here is cleared and the load goes on
  // with the indexes in place.
  aside_ = held && rows >= *held && setTrigramIndexesAside(*c, t);
  c->clearError();
  clearError();
  if (!aside_) return;
  std::lock_guard lock(asideMutex);
  asideTables.insert(asideName(*s.def));
}

SearchIndexesAside::~SearchIndexesAside() {
  if (!aside_) return;
  FileState& s = enter(file_);
  {
    std::lock_guard lock(asideMutex);
    // Erasing by iterator takes out a single entry; erasing by name would drop those of other
    // objects on the same table as well. The name contains the database, which has to be the one
    // in use at construction.
    asideTables.erase(asideTables.find(asideName(*s.def)));
  }
  Connection* c = liveConnection();
  if (!c || c->inTransaction()) return;
  // Committed, they are there: this only looks. (A process that died before this makes them
  // when it next opens the table.)
  if (!makeTrigramIndexes(*c, sqlOf(s, *c))) c->clearError();
}

namespace {

// Trigram indexes another process set aside and never made again (its import killed before
// it ended): this process, which opened the table while they stood, looks for them now and
// then when a search would read them, and makes them again on a thread and a connection of
// its own, without holding the search.
struct TrigramWatch;
TrigramWatch& trigramWatch();
// The shared state of the search for missing trigram indexes: when tables were last looked at,
// which are being made, and the connections at work. The threads that make indexes are detached,
// so the set `making` is what the end of the process waits on.
struct TrigramWatch {
  std::mutex mutex;
  std::condition_variable idle;
  // When each table (by database and name) was last looked at, and those being made now.
  std::map<std::string, std::chrono::steady_clock::time_point> looked;
  std::set<std::string> making;
  std::chrono::milliseconds every{10000};
  std::set<Connection*> working;  // the making threads' connections, cut short as the process ends
  pid_t owner = ::getpid();
  bool stopping = false;
  TrigramWatch() {
    // A process forked from this one has none of its making threads: it finds the watch free
    // and nothing being made.
    pthread_atfork([] { trigramWatch().mutex.lock(); }, [] { trigramWatch().mutex.unlock(); },
                   [] {
                     TrigramWatch& w = trigramWatch();
                     // Runs in the forked child, which holds the mutex taken just before the fork.
                     // The entries describe threads that exist only in the parent, so they are
                     // dropped before the lock is released.
                     w.owner = ::getpid();
                     w.making.clear();
                     w.working.clear();
                     w.mutex.unlock();
                   });
  }
  ~TrigramWatch() {
    // A process forked from this one has none of its threads.
    if (owner != ::getpid()) return;
    std::unique_lock lock(mutex);
    // Set under the same lock that a making thread takes to register its connection. A thread
    // registered earlier is interrupted by the next line; one that comes later sees the flag and
    // does not begin.
    stopping = true;
    for (Connection* c : working) c->interrupt();
    idle.wait(lock, [&] { return making.empty(); });
  }
};
TrigramWatch& trigramWatch() {
  static TrigramWatch watch;
  return watch;
}

// Makes the table's trigram indexes where they are missing, in a transaction that takes the
// table at once or not at all: an import that still holds it (or any writer of the moment) is
// not waited for, and no writer queues behind a wait; the next look tries again. The lock
// is one two makers cannot share: another process making them meanwhile is left to it.
void remakeTrigramIndexes(const std::string& url, const std::string& name, const TableDef* def) {
  // Runs on a detached thread with its own connection, so it neither uses nor blocks the
  // connection of the search that noticed the gap. Errors are not reported; the name leaves
  // `making` in the end and a later look can try again.
  TrigramWatch& watch = trigramWatch();
  Error err;
  std::unique_ptr<Connection> c = Connection::open(url, &err);
  bool stopping = true;
  {
    std::lock_guard lock(watch.mutex);
    if (c) watch.working.insert(c.get());
    stopping = watch.stopping;
  }
  if (c && !stopping && c->engine() == Engine::PostgreSQL && c->begin(1)) {
    const TableSql& t = tableSql(*def, Engine::PostgreSQL);
    // SHARE ROW EXCLUSIVE keeps out writers and a second maker while plain reads go on, and NOWAIT
    // makes it fail at once if the table is busy. A failure in either step leaves the transaction
    // open, and it is rolled back below.
    if (c->exec("LOCK TABLE " + t.table + " IN SHARE ROW EXCLUSIVE MODE NOWAIT") && makeTrigramIndexes(*c, t))
      c->commit();
    if (c->inTransaction()) c->rollback();
  }
  std::lock_guard lock(watch.mutex);
  // The connection leaves the set before it is closed, so the end of the process cannot interrupt
  // one that is gone. It is closed before the name is removed, and the waiters are told under the
  // lock, so the watch is not destroyed while this thread still uses it.
  watch.working.erase(c.get());
  c.reset();
  watch.making.erase(name);
  watch.idle.notify_all();
}

}  // namespace

// Called when a search is about to read the trigram indexes. It returns quickly in the usual case
// and at most starts a thread; the search does not wait for the indexes to be made.
void lookForTrigramIndexes(Connection& c, const TableSql& t) {
  if (c.engine() != Engine::PostgreSQL || t.def->searchLines.empty()) return;
  const std::string name = asideName(*t.def);
  TrigramWatch& watch = trigramWatch();
  {
    std::lock_guard lock(watch.mutex);
    // An interval of the largest possible value turns the looking off, and a table already being
    // made needs no second look.
    if (watch.every == std::chrono::milliseconds::max() || watch.making.count(name)) return;
    const auto now = std::chrono::steady_clock::now();
    // The table's opening in this process made any that were missing: a session's first
    // search does not look again, the next after the interval does.
    auto [at, first] = watch.looked.try_emplace(name, now);
    if (first || now - at->second < watch.every) return;
    // The time is noted before the check itself, so other threads searching meanwhile do not
    // repeat it. At ten seconds, a table noted at 0 s is not checked at 4 s, is checked at 12 s,
    // and then not before 22 s.
    at->second = now;
  }
  // Set aside by this process's own import, which makes them again itself.
  if (setAside(*t.def)) return;
  const std::optional<bool> whole = trigramIndexesStand(c, t);
  if (!whole) c.clearError();
  // If the check itself failed, the indexes are taken to be standing and nothing is started; the
  // next interval brings another look.
  if (whole.value_or(true)) return;
  {
    std::lock_guard lock(watch.mutex);
    // The lock was free during the check, so two threads can get this far for the same table. The
    // insert lets only one of them start the work.
    if (!watch.making.insert(name).second) return;
  }
  std::thread(remakeTrigramIndexes, database(), name, t.def).detach();
}

// Returns the interval that was in force, so a caller can put it back afterwards.
std::chrono::milliseconds lookForTrigramIndexesEvery(std::chrono::milliseconds every) {
  TrigramWatch& watch = trigramWatch();
  std::lock_guard lock(watch.mutex);
  return std::exchange(watch.every, every);
}

// Deletes rows by position, 500 to a statement: 1200 positions make two full statements and one of
// 200. Versions are not checked. Batches before a failing one are already deleted, so a caller who
// wants all or nothing runs this in a transaction.
bool removePositions(const File& file, std::span<const std::int64_t> positions) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s) || !writesAllowed(s.name)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  constexpr std::size_t kPerStatement = 500;
  std::string fullSql;
  for (std::size_t at = 0; at < positions.size(); at += kPerStatement) {
    const std::span<const std::int64_t> part = positions.subspan(at, std::min(kPerStatement, positions.size() - at));
    std::string marks;
    for (std::size_t i = 0; i < part.size(); ++i) marks += i ? ", ?" : "?";
    std::string sql = "DELETE FROM " + t.table + " WHERE " + c->dialect().quote(kRowIdColumn) + " IN (" + marks + ")";
    if (part.size() == kPerStatement) {
      // The text for a full batch is kept from the first one, so full batches share one statement
      // text.
      if (fullSql.empty()) fullSql = std::move(sql);
    }
    std::vector<Param> params;
    params.reserve(part.size());
    for (std::int64_t p : part) params.emplace_back(p);
    Statement st = c->prepare(part.size() == kPerStatement ? fullSql : sql);
    if (!st || !st.bind(std::span<const Param>(params)).run()) return failFromDb(*c, s.name, &t);
    const std::int64_t changed = st.changes();
    noteWrite(*s.def, 0);
    if (s.hasCurrent && std::find(part.begin(), part.end(), s.rowId) != part.end()) {
      s.hasCurrent = false;
      s.noCurrentError = Err::RecordNotFound;
    }
    // Fewer deletions than positions means that some row was gone. A position given twice in one
    // batch is deleted once and reads the same way, so the positions should be distinct.
    if (changed != static_cast<std::int64_t>(part.size())) {
      setError(Err::RecordNotFound, "A row was deleted by another user", s.name);
      return false;
    }
  }
  clearError();
  return true;
}

// ---- narrow walks ---------------------------------------------------------------------------------

namespace detail {

// Finds a field by the place of its member in the record and returns -1 where no field begins at
// that offset, which callers must check before using the result as an index.
int fieldAtOffset(const TableDef& table, std::size_t offset) {
  for (std::size_t i = 0; i < table.fields.size(); ++i)
    if (table.fields[i].offset == offset) return static_cast<int>(i);
  return -1;
}

// Reads a range of a key with only the columns asked for, straight from one statement without the
// walk's batches. The leading `parts` are matched with the buffer's values, then `each` is called
// per row until it returns false. The file's current row and its walk are not changed, but the
// buffer is overwritten.
bool walkFields(const File& file, int key, std::size_t parts, bool fromNext, std::span<const int> fields,
                const std::function<bool(const RowAt&)>& each) {
  FileState& s = enter(file);
  if (!requireOpen(s) || !notForLines(s)) return false;
  Connection* c = liveConnection();
  if (!c) return false;
  const TableSql& t = sqlOf(s, *c);
  const Dialect& d = c->dialect();
  const KeySql& ks = t.keys[static_cast<std::size_t>(key)];
  parts = std::min(parts, ks.partColumn.size());
  fromNext = fromNext && parts < ks.partColumn.size();
  std::vector<Param> params;
  std::string where = equalParts(t, d, key, s.buffer, params, parts);
  if (fromNext) {
    // The next part from the buffer's value on, in the key's order.
    where += (where.empty() ? "" : " AND ") + d.quote(ks.columns[parts]) + (ks.descending[parts] ? " <= ?" : " >= ?");
    params.push_back(seekParam(t, t.columns[static_cast<std::size_t>(ks.partColumn[parts])], s.buffer,
                               foldedPart(t, key, parts)));
  }
  // The statement's text is made once per table, key, bound and fields on this thread.
  static thread_local std::map<std::tuple<const TableSql*, int, std::size_t, bool, std::vector<int>>, std::string> texts;
  // The lookup adds an empty text for a new combination, and an empty text is what tells the code
  // below to build it. Anything that changes the statement's wording must therefore be part of
  // this lookup key.
  std::string& sql = texts[{&t, key, parts, fromNext, std::vector<int>(fields.begin(), fields.end())}];
  std::vector<const ColumnInfo*> cols;
  for (int f : fields) {
    const FieldDef& fd = s.def->fields[static_cast<std::size_t>(f)];
    // An array field stands for one column per element, so the statement may select more columns
    // than there are entries in `fields`.
    for (int e = 0; e < fd.dim; ++e) cols.push_back(&t.column(f, e));
  }
  if (sql.empty()) {
    std::vector<std::string> exprs;
    std::vector<bool> desc;
    std::string optWhere;
    walkOrder(t, d, key, exprs, desc, optWhere);
    sql = "SELECT " + d.quote(kRowIdColumn) + ", " + d.quote(kVersionColumn);
    for (const ColumnInfo* col : cols) sql += ", " + d.quote(col->name);
    sql += " FROM " + t.table + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + orderSql(exprs, desc, false);
  }
  // Done after the bounds have been taken from the buffer, which would otherwise be blank. Fields
  // that were not asked for stay blank in the rows handed to `each`.
  s.def->clearRecord(s.buffer);
  Statement st = c->prepare(sql);
  if (!st) return failFromDb(*c, s.name, &t);
  st.bind(std::span<const Param>(params));
  for (;;) {
    const Step r = st.step();
    if (r == Step::Done) break;
    if (r == Step::Failed) return failFromDb(*c, s.name, &t);
    bool ok = true;
    // The row id and version are columns 0 and 1, so the fields begin at 2. The buffer is filled
    // anew for the next row, so `each` has to copy what it wants to keep.
    for (std::size_t i = 0; i < cols.size(); ++i) ok = loadColumn(t, *cols[i], st, static_cast<int>(i) + 2, s.buffer) && ok;
    if (!ok) {
      setError(Err::DriverError, "A stored value does not fit its field", s.name);
      return false;
    }
    // A callback that returns false ends the walk early, and that counts as success.
    if (!each(RowAt{st.int64(0), st.int64(1)})) break;
  }
  clearError();
  return true;
}

}  // namespace detail

}  // namespace crv::db
