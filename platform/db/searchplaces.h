#pragma once
// SQLite's contains search keyed by each row's place in the name order (search.cpp, view.cpp).
//
// The FTS5 index gives a text's documents in the order of their ids and starts at any id. With
// the row id as the document id, the first page of a common text in name order read every
// row the index named and sorted them (31,000 rows for a page of 51 at a million customers),
// each on a page a new connection had not mapped yet. Here the document id is the row's
// place: a number that follows the order of the first key that starts with a searched field
// (the walk key, containsWalkKey), kept in a table of its own (row id -> place, indexed by
// place). The first page in that order is the text's first ids, a page down those after the
// place of the first row past the page, the far end the last ids: each a page's worth of index
// and rows, whatever the text.
//
// Places are spaced kPlaceGap apart when made from every row at once. The table's triggers
// keep them: a new row takes a place halfway between its neighbours' in the order; where
// theirs are adjacent, the rows around (a few dozen, more only where those are crowded too)
// are spread out again and their entries moved; a changed key moves the row's entries to a
// new place; a delete takes them out. An import many rows to a statement leaves its rows
// unplaced until they are all in, then places them in one pass (placeImportedRows).
//
// A table whose walk key has a descending part, or that has none, keeps the index keyed by
// row id.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/engine.h"

namespace crv::db {

struct TableSql;

inline constexpr std::int64_t kPlaceGap = 64;
// What the index gathers its entries in before it writes them out as a segment: FTS5's own
// default, and while many rows are indexed in one statement (a whole pass, an import's rows).
inline constexpr std::int64_t kIndexMemory = std::int64_t{1} << 20;
inline constexpr std::int64_t kBulkIndexMemory = std::int64_t{64} << 20;

// The search entries' texts as SQL over a row reached by `row` ("new.", "t."), in the FTS5
// table's column order.
using PlaceTexts = std::function<std::vector<std::string>(const std::string& row)>;

struct PlacesLayout {
  std::string name;      // the FTS5 table, unquoted
  std::string fts;       // the FTS5 table, quoted
  std::string place;     // the places table (r = row id, p = place), quoted
  std::string placeName; // unquoted
  std::string gap;       // a scratch table: the window being spread out (lo, hi, step)
  std::string defer;     // a row here: inserted rows are left unplaced (an import, inside its transaction)
  std::string placing;   // the view a row is placed through (its INSTEAD OF trigger)
  std::vector<std::string> key;  // the walk key's columns, unquoted, ending where the key is unique
};

// The layout the table's declaration asks for on SQLite; nothing where it keeps row ids.
std::optional<PlacesLayout> placesLayout(const Dialect& d, const TableSql& t, const std::string& ftsName);

// The content view's body over the places (what FTS5 reads for 'rebuild'); `columns`: the
// FTS5 table's columns, unquoted.
std::string placesSourceSelect(const Dialect& d, const TableSql& t, const PlacesLayout& p,
                               const std::vector<std::string>& columns, const PlaceTexts& texts);

// The tables, view and triggers of the layout, after the FTS5 table is made (`cols`: its
// columns, quoted, comma separated). Drops of the row-id layout's triggers come first.
std::string placesDdl(const Dialect& d, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                      const PlaceTexts& texts);
// Every row placed afresh, kPlaceGap apart, and the index filled in place order, as one
// segment.
std::string placesFill(const Dialect& d, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                       const PlaceTexts& texts);

// Whether the table's search is keyed by place in the database as it stands (a company not
// yet upgraded, or whose upgrade failed, is keyed by row id); nothing when the database failed.
std::optional<bool> placesThere(Connection& c, const TableSql& t);

// The row ids of an indexed text's documents, as a SELECT whose one column is the row id and
// whose one parameter is the FTS5 phrase.
std::string placedRowIds(const Dialect& d, const PlacesLayout& p, const std::string& column);

// An import's rows: left unplaced while it adds them (`on`), placed once they are all in.
bool deferPlaces(Connection& c, const PlacesLayout& p, bool on);
// The `count` rows of `ids` (a JSON array of row ids) placed, in the import's transaction:
// few against the table, each as a trigger would; many, every row afresh in one pass.
bool placeImportedRows(Connection& c, const TableSql& t, const PlacesLayout& p, const std::string& cols,
                       const PlaceTexts& texts, const std::string& ids, std::size_t count);

// A view's walk of an indexed text in place order (view.cpp): `from` is the FTS5 table joined
// to the places, with the text's parameters `params`, which the view's primary table (under
// `alias`) joins on `rowId`; the walk is ordered by `order` (each place, its document id); a
// seek from a position is bounded by the place of the first row past it, which `boundFrom`
// followed by a condition on the key's columns under `alias` and their order gives.
struct PlacesWalk {
  std::string from;
  std::vector<Param> params;
  std::string rowId;
  std::string order;
  std::string boundFrom;
};
// Nothing where the table's index is not keyed by place, or the text is not indexed.
std::optional<PlacesWalk> containsPlacesWalk(const Dialect& d, const TableSql& t, std::string_view text,
                                             const std::string& alias);

// An import of many rows to a statement, inside its transaction (file.cpp's BulkWriter):
// where the table is searched by place, its rows are left unplaced from here (true)...
std::optional<bool> deferImportPlaces(Connection& c, const TableSql& t);
// ...and placed once they are all in (`ids`: the `count` rows added, a JSON array).
bool placeImport(Connection& c, const TableSql& t, const std::string& ids, std::size_t count);

// The layout keyed by row id, which companies made before places have (and tables whose walk
// key does not suit places keep): made in its place, for the tests of the upgrade.
bool makeRowIdSearch(Connection& c, const TableSql& t);

}  // namespace crv::db
