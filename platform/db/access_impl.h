#pragma once
// What the keyed access, the views and the text-line files share (not for the upper layers):
// the SQL shape of each table, the thread's connection and file states, rows in memory.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/dictionary.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"

namespace crv::db {

inline constexpr const char* kRowIdColumn = "crv_rowid";
inline constexpr const char* kVersionColumn = "crv_version";

// One column of a table: a field, or one element of an array field.
struct ColumnInfo {
  std::string name;  // "CustomerName", "Aging_2"
  int field = 0;
  int element = 0;
  FieldType type = FieldType::Long;
  std::optional<DecimalCodec> codec;  // decimals
  std::string folded;                 // the case-folded shadow's name, when a nocase key needs one
};

// A key's columns in SQL: folded shadows in place of the text parts of a nocase key, and
// the row id last when the key allows duplicates (so every row has its own place).
struct KeySql {
  std::string indexName;
  std::vector<std::string> columns;  // unquoted
  std::vector<bool> descending;
  std::vector<int> partColumn;       // for each key part, its ColumnInfo (the row id has none)
  bool rowIdLast = false;
  std::string optWhere;              // "" or the condition of an "opt" key's rows
  std::string getSql;                // the first row whose parts equal the parameters
};

struct TableSql {
  const TableDef* def = nullptr;
  Engine engine = Engine::SQLite;
  std::string table;  // quoted
  std::vector<ColumnInfo> columns;
  std::vector<int> firstColumn;  // for each field, its first column
  std::vector<KeySql> keys;
  std::string selectList;  // rowid, version, columns (unqualified)
  std::string insertSql;
  std::string updateSql;
  std::string byRowIdSql;
  std::string deleteSql;
  std::string versionSql;
  const ColumnInfo& column(int field, int element = 0) const {
    return columns[static_cast<std::size_t>(firstColumn[static_cast<std::size_t>(field)] + element)];
  }
};

// The SQL shape of a table on an engine (made once per process).
const TableSql& tableSql(const TableDef& table, Engine engine);

// "a", "t0"."a": a column, qualified by a table alias when one is given.
std::string qualified(const Dialect& d, std::string_view alias, std::string_view column);
// The select list of a table's row under an alias: row id, version, every column.
std::string selectColumns(const TableSql& t, const Dialect& d, std::string_view alias);
// Reads a row's columns (from `first`: row id, version, columns) into a record; false when a
// stored value does not fit its field.
bool loadRow(const TableSql& t, const Statement& row, int first, void* record, std::int64_t* rowId,
             std::int64_t* version);
// One column of a row (at `col`) into its field of a record; false when it does not fit.
bool loadColumn(const TableSql& t, const ColumnInfo& c, const Statement& row, int col, void* record);
// A field element's value as the parameter its column compares with (text clipped; folded
// for a case-folded column).
Param fieldParam(const TableSql& t, const ColumnInfo& c, const void* record, bool folded = false);
// The column's type in the engine's DDL ("INTEGER", "NUMERIC(11,2)", "TEXT COLLATE \"C\"").
std::string columnType(const Dialect& d, const ColumnInfo& c);
// The blank value of a column as SQL text (for COALESCE of outer-joined columns).
std::string blankSql(const ColumnInfo& c);
// A seek over any ordered expressions (see Dialect::seek); `count` leading ones.
SeekCondition seekOver(const std::vector<std::string>& exprs, const std::vector<bool>& descending, SeekFrom from,
                       std::size_t count);
// Text that can go to both engines: bytes of a CLEAR(buffer, 1) (0xFF) become the highest
// character, so a seek from "the highest" text stays above every stored text.
std::string seekableText(std::string_view text);

// The contains search's index of a table that declares search fields (search.cpp); made with
// the table's schema, and brought up to its declaration when the table is opened.
bool makeSearchIndex(Connection& c, const TableSql& t);
// The condition on a view's primary table (under `alias`) for rows whose search fields
// contain `text`, with its parameters; `limited` when only a slice of the table is searched.
struct ContainsSql {
  std::string sql;
  std::vector<Param> params;
  bool limited = false;
};
// How a view takes the rows of an indexed text: from the text index, then sorted into the
// view's order (few rows hold it), or by walking the view's order and testing each row there
// (many do, and a page of them comes soon); SQLite also by walking the order's index, each
// row's id looked up among those the text index gives, without reading the row (many hold it,
// and the first of them stands not far into the order).
enum class ContainsWay : std::uint8_t { FromIndex, Walk, WalkIds };
// `placed`: SQLite's index is keyed by place (placesThere, searchplaces.h).
ContainsSql containsCondition(const Dialect& d, const TableSql& t, std::string_view alias, std::string_view text,
                              ContainsWay way = ContainsWay::FromIndex, bool placed = false);
// The rows whose search fields contain an indexed `text`, counted from the index and no
// further than `cap`; nothing when the database failed (its error is the connection's).
std::optional<std::int64_t> containsMatches(Connection& c, const TableSql& t, std::string_view text, std::int64_t cap);
// SQLite: the row ids of those rows, taken from the index in one read and no more than `cap`
// of them, so a view that finds them few keeps them rather than asking the index again.
std::optional<std::vector<std::int64_t>> containsRowIds(Connection& c, const TableSql& t, std::string_view text,
                                                        std::int64_t cap, bool placed = false);
// The rows of these ids (SQLite).
ContainsSql rowIdsCondition(const Dialect& d, std::string_view alias, const std::vector<std::int64_t>& ids);
// SQLite: the row ids of an indexed `text` as a subquery whose one column is `column`, to
// join a view's primary table to.
ContainsSql containsRowIdSource(const Dialect& d, const TableSql& t, std::string_view text, std::string_view column,
                                bool placed = false);
// Fewer rows than this holding a text are taken from the index and sorted; more, by the walk
// where the first rows of the order show it finds a page soon, and from the index too where
// they do not. PostgreSQL reads each row the index names to check it, SQLite does not: so
// counting costs it more a row, and it stops sooner.
inline std::int64_t containsFewRows(Engine e) { return e == Engine::SQLite ? 10000 : 2000; }
// PostgreSQL's walk table follows this key of the table (the first that starts with a
// searched field), -1 when none does.
int containsWalkKey(const TableDef& def);
// PostgreSQL: the rows that may hold an indexed `text`, in the walk key's order: `source`
// (the walk table under `alias`, whose columns are the key's, named as the table's) is
// joined to the primary table by `on` and the row ids (`rowId` = the primary's row id);
// each row it gives is to be tested for the text. Nothing when the table has no walk table
// (`failed` when the database failed).
struct ContainsWalk {
  std::string source;
  std::string on;
  std::string rowId;
  std::vector<Param> params;
  std::string alias;
  std::string second;  // the walk table's second alias when a second trigram's entries join, else ""
  // In blocks: the block's last-key columns (qualified), which lead the order before the
  // rows' own; a seek bounds the blocks too (containsBlockSeek). Empty for one entry per row.
  std::vector<std::string> blockHi;
  std::string table;   // the walk table, quoted
  Param gram;          // the trigram walked
  // In blocks: where the rows that may hold the text stand at all, for a walk from an end of
  // the order (a walk from a position has its own bound): the least and the most that the
  // first of the blocks' last-key columns can be, each a scalar subquery with its parameters.
  // Empty where none is worth its lookups.
  std::string lower, upper;
  std::vector<Param> lowerParams, upperParams;
};
// The blocks' side of a seek from a position (`count` leading parts of the key) in the walk's
// order: the blocks that may hold such rows, as a condition led by the blocks' own key, so the
// walk index starts at the position. A parameter of -1 takes the walk's `gram`.
SeekCondition containsBlockSeek(const ContainsWalk& w, SeekFrom from, std::size_t count);
std::optional<ContainsWalk> containsWalk(Connection& c, const TableSql& t, std::string_view text, bool& failed);
// The value the statement `sql` (one column, at most one row) gives on this connection's
// database, kept by the process for a few minutes: a bound that only chooses between two ways
// to the same page. `none`: the statement gave no row.
std::optional<Param> containsOrderBound(Connection& c, const std::string& sql, bool& none);
// PostgreSQL: the name of the table's walk table where it has one (filled or being filled),
// else ""; nothing when the database failed.
std::optional<std::string> containsWalkTable(Connection& c, const TableSql& t);
// PostgreSQL: the statement that merges some of the notes of rows changed into the table's walk
// table (searchmerge.h), giving how many it merged; "" where the table keeps no notes.
std::string containsNotesMerge(const Dialect& d, const TableDef& table);
// PostgreSQL: what makes a new connection's first merge cost what its next does, to run inside
// a transaction rolled back: a row's text changed and a note merged, so the server process
// plans the merge's statements and those of the functions it calls; "" where none.
std::string containsNotesWarmUp(const Dialect& d, const TableDef& table);
// PostgreSQL: whether notes wait to be merged (false where there are none, or no such table).
bool containsNotesWaiting(Connection& c, const TableDef& table);
// PostgreSQL: the trigram indexes of the table's contains search dropped (in the caller's
// transaction, or one of their own), where no reader holds the table for more than a moment
// (false where none stood, or they could not go); and made again where missing, from every
// row at once.
bool setTrigramIndexesAside(Connection& c, const TableSql& t);
bool makeTrigramIndexes(Connection& c, const TableSql& t);
// PostgreSQL: whether every trigram index of the table's contains search stands (true
// elsewhere); nothing when the database failed.
std::optional<bool> trigramIndexesStand(Connection& c, const TableSql& t);
// Before a search reads the table's trigram indexes: at most once in a while (for each table
// and database, lookForTrigramIndexesEvery, 10 s unless told), whether they stand; where
// another process set them aside and never made them again (its import cut short), they are
// made again on a thread and connection of their own, once no writer holds the table.
void lookForTrigramIndexes(Connection& c, const TableSql& t);
// Sets how often that look is taken (0: at every search; the largest: never); gives the
// setting it replaces.
std::chrono::milliseconds lookForTrigramIndexesEvery(std::chrono::milliseconds every);
// PostgreSQL: the schema an extension is installed in, installed now where it is missing (into
// a schema of its own); nothing, with no error, where this login may not install it.
std::optional<std::string> extensionSchema(Connection& c, const std::string& extension);
// Enters the walk entries of the `count` rows an import added, whose ids `ids` lists (as text,
// "{1,2,3}"), inside the import's transaction; the insert trigger leaves a statement's rows to
// it while the setting kContainsDeferredSetting (SET LOCAL) holds the walk table's name.
bool enterWalkEntries(Connection& c, const TableSql& t, std::string ids, std::size_t count);
// The last walk table filled in blocks from every row in one pass on this thread: how long
// the fill took (for an import, with the new table's index made and the table swapped in),
// the rows it read and the blocks it wrote.
struct WalkFillStats {
  double ms = 0;
  std::int64_t rows = 0;
  std::int64_t blocks = 0;
  bool serverTrigrams = false;  // the server's trigrams served every row
  // Of ms: waiting for the rows, writing the blocks, making the walk index; and the trigram
  // indexes made again after an import that set them aside (makeTrigramIndexes, not in ms).
  double readMs = 0, writeMs = 0, indexMs = 0, trigramMs = 0;
};
WalkFillStats lastWalkFill();
inline constexpr const char* kContainsDeferredSetting = "crv.search_deferred";

// ---- the thread's state -------------------------------------------------------------------------

// Rows of one table kept in memory (a batch of a walk), reusing their records.
struct RowPool {
  const TableDef* def = nullptr;
  std::vector<void*> records;
  std::vector<std::int64_t> rowIds, versions;
  std::size_t count = 0;
  explicit RowPool(const TableDef* d = nullptr) : def(d) {}
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;
  ~RowPool();
  void* slot(std::size_t i);  // grows as needed
};

struct LineFile;  // textfile.cpp

enum class Anchor { Ends, Values, Row, RowIncluded, Served, PastEnd, BeforeStart };

// How a walk standing at `anchor` reads on: from the anchor's values (`seek`, `from`, over
// the first `count` of the order's `terms`: all of them, or as many values as a partial
// anchor holds) or from the end; `nothing` when that way holds no rows (past the end going
// forward, before the start going back).
struct AnchorSeek {
  bool seek = false;
  SeekFrom from = SeekFrom::After;
  std::size_t count = 0;
  bool nothing = false;
};
AnchorSeek anchorSeek(Anchor anchor, bool forward, std::size_t terms, std::size_t anchorValues);

struct FileState {
  const TableDef* def = nullptr;
  void* buffer = nullptr;
  std::string name;  // "ARCUST", "ARINVALIAS"
  const char* declared = nullptr;
  bool open = false;
  std::uint64_t opening = 0;  // openingOf: this opening's number, 0 while closed

  // The row read last.
  bool hasCurrent = false;
  std::int64_t rowId = 0, version = 0;
  int noCurrentError = Err::RecordNotFound;
  // The row as this thread last read or wrote it, for the row id and version named: PUT
  // writes only the columns the buffer changed since. Image row id 0: none known. A row a
  // walk served is still in the walk's batch (imageAt, a record of `cache`): it is copied
  // into slot 0 only when the next batch is about to overwrite it, so a walk that never
  // writes pays no copy a row.
  RowPool image;
  const void* imageAt = nullptr;  // null: slot 0 of `image`
  std::int64_t imageRowId = 0, imageVersion = 0;

  // The walk.
  int walkKey = -2;  // -2 none, -1 file order, else the key
  Anchor anchor = Anchor::Ends;
  std::vector<Param> anchorValues;  // Values: key parts; Row/RowIncluded: key columns incl. row id
  RowPool cache;
  std::size_t cachePos = 0;
  bool cacheForward = true;
  bool cacheLast = false;  // the batch reached the end of the order
  std::uint64_t cacheGen = 0, cacheEpoch = 0;
  int batch = 0;

  // Auto-numbering.
  std::int64_t primed = 0;
  // Rows written in the transaction: row id -> version before (0: added in it).
  std::unordered_map<std::int64_t, std::int64_t> txnWrites;

  // The table's SQL shape on the thread's engine.
  const TableSql* sql = nullptr;

  // Text-line files.
  std::string lineName;
  std::unique_ptr<LineFile> line;

  FileState();
  ~FileState();
};

// Writes of this thread per table, so rows kept in memory are known to be stale.
struct TableWrites {
  std::uint64_t gen = 0;
  struct Entry {
    std::uint64_t gen;
    std::int64_t rowId;  // 0: a row was added
  };
  std::vector<Entry> recent;  // the last few
};

// Numbers of a sequence taken ahead inside the thread's transaction: next..end are ours. What is
// left goes back to the sequence before COMMIT, so a long run of ADDs costs one round trip per
// block, not one per row, and leaves no gaps.
struct SequenceBlock {
  std::int64_t next = 0, end = -1;
  std::int64_t size = 1;  // of the next block taken
};

// The UPDATE statements of one table that write some of its columns, by the columns' set.
// Kept per thread (per connection, like the statement cache they feed) and few per table, so
// odd one-off combinations of changed columns cannot crowd the statement cache.
struct UpdateShapes {
  std::map<std::vector<int>, std::string> sql;
};

struct ThreadDb {
  std::unique_ptr<Connection> conn;
  std::unordered_map<const TableSql*, UpdateShapes> updateShapes;
  std::unordered_map<std::string, SequenceBlock> blocks;
  std::uint64_t settingGen = 0;
  std::string url;
  std::unordered_map<const void*, std::unique_ptr<FileState>> files;
  std::unordered_map<const TableDef*, TableWrites> writes;
  std::uint64_t epoch = 1;  // moves when every row kept in memory must go
  bool failedLogout = false;
  bool doomed = false;      // a part of the open transaction gave up: COMMIT rolls back
  bool connBroken = false;  // the server went away: reconnect before the next operation
  bool parked = false;      // the connection was given back while the thread waited (releaseConnection)
  // What the open LOGOUT transaction was begun over, for the held-write check; none outside
  // one, so the check never names a transaction that has ended.
  std::optional<std::string> heldTables;
  // Tables with a search index this thread wrote in the open transaction (searchmerge.h).
  std::vector<const TableDef*> searchWrites;
  ~ThreadDb();
};

ThreadDb& threadDb();
std::string scratchOwner();
FileState& stateOf(const File& file);
FileState& stateOf(const TableDef& table, void* buffer);
// Every operation starts here: when the setting moved to another database (and no transaction
// holds the thread), the thread's files and connection of the old one are dropped.
void followSetting();
// The connection, opened (or reopened) as needed; sets 90 when it cannot be. Never drops
// file states, so a FileState& taken after followSetting() stays valid.
Connection* liveConnection();
// Schema of the table made on this connection's database (once per process).
bool ensureTable(Connection& c, const TableDef& table);
// Records a write of this thread (rowId 0 for an insert).
void noteWrite(const TableDef& table, std::int64_t rowId);
// True while rows fetched at `gen` whose ids are listed are still as this thread left them.
bool rowsStillFresh(const TableDef& table, std::uint64_t gen, const std::int64_t* rowIds, std::size_t n);
std::uint64_t writeGen(const TableDef& table);
// A failure that lost the thread's connection: its next operation opens another, rather
// than failing on the dead one too.
void noteLost(const Error& e);
// Leaves the connection's failure in the error state (file named); returns false.
bool failFromDb(const Connection& c, std::string_view file, const TableSql* t = nullptr);
// Refused while a failed LOGOUT stands: 48.
bool writesAllowed(std::string_view file);

// A file's state on this thread, the setting followed first.
FileState& enter(const File& f);
// The file's SQL on this connection's engine.
const TableSql& sqlOf(FileState& s, const Connection& c);
// The file is open (else 37); it is a table, not a text-line file (else refused).
bool requireOpen(FileState& s);
bool notForLines(FileState& s);
// Parameters of one statement, kept under both engines' bounds (SQLite 32766, PostgreSQL 65535).
inline constexpr std::size_t kMaxStatementParams = 30000;

// Text-line files (textfile.cpp).
bool lineOpen(FileState& s);
bool lineCreate(FileState& s);
void lineClose(FileState& s);
bool lineEmpty(FileState& s);
bool lineSetStart(FileState& s);
bool lineNext(FileState& s);
bool lineAdd(FileState& s);
bool lineGet(FileState& s, std::int64_t position);
std::int64_t lineRecords(FileState& s);
std::string linePath(const FileState& s);

}  // namespace crv::db
