// Views: joins, orders, ranges and filters in SQL; keyset pages; the filter parts SQL cannot
// answer evaluated per row.
#include "platform/db/view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/db/access_impl.h"
#include "platform/db/search.h"
#include "platform/db/searchplaces.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"

namespace crv::db {

namespace {

struct FieldLoc {
  int table = -1;
  int field = -1;
  int element = 0;
  explicit operator bool() const { return table >= 0; }
};

struct ViewTable {
  File file;
  const TableDef* def = nullptr;
  void* buffer = nullptr;
  int key = -1;
  std::vector<FieldLoc> parentFields;
  bool inner = true;  // the primary table counts as inner
  std::string alias;
};

struct OrderItem {
  FieldLoc field;
  bool descending = false;
  bool upper = false;
};

struct RangeSpec {
  FieldLoc field;
  Bound low;
  Bound high;
  bool equal = false;
};

// One entry of the effective order: a field (folded or not) or a table's row id.
struct OrderCol {
  std::string expr;
  bool descending = false;
  int table = 0;
  int column = -1;  // ColumnInfo index; -1: the row id
  bool folded = false;
};

// A walk through the view in one direction, and the rows it holds.
struct Walk {
  Anchor anchor = Anchor::Ends;
  std::vector<Param> anchorValues;
  std::vector<std::unique_ptr<RowPool>> pools;  // one per table, slot i = row i
  std::size_t count = 0, pos = 0;
  bool forward = true;
  bool last = false;
  // Where the last row the database returned stands: worked out from its slot only when the
  // walk reads on past its batch (a list's page never does).
  std::vector<Param> continueValues;
  std::size_t continueSlot = 0;
  bool continuePending = false;
  std::uint64_t epoch = 0;
  std::vector<std::uint64_t> gens;
  int batch = 0;
  bool listed = false;  // the pools hold a list's fields only
  std::uint64_t poolsGen = 0;  // the view's shape their records were read for
  // Each table's file state, looked up once for the rows served in this thread's epoch (the
  // states go only when the epoch moves).
  std::vector<FileState*> states;
  std::uint64_t statesEpoch = 0;
};

// A walk's SELECT and where each of its parameters comes from, made once for each way a walk
// reads while the view's conditions stand: a list reads the same ways page after page and
// letter after letter, and the text need not be put together again each time.
constexpr int kConditionParams = -2;  // the FROM's parameters, then the WHERE's
constexpr int kGramParam = -1;        // the search's gram
constexpr int kLowerParams = -3;      // the parameters of a contains walk's bound from the start
constexpr int kUpperParams = -4;      // and from the end
struct WalkQuery {
  std::uint64_t conditions = 0;  // the build of the conditions it was made with (0: none)
  bool listed = false;
  bool forward = true;
  bool seek = false;
  SeekFrom from = SeekFrom::After;
  std::size_t count = 0;
  bool farAsking = false;
  bool asking = false;
  int limit = 0;
  std::uint64_t made = 0;  // which making of a query this is
  std::string sql;
  // Each parameter in turn: kConditionParams, kGramParam, kLowerParams, kUpperParams, or the
  // index of a value of the position the walk seeks from.
  std::vector<int> params;
  bool sameWay(const WalkQuery& o) const {
    return conditions == o.conditions && listed == o.listed && forward == o.forward && seek == o.seek &&
           from == o.from && count == o.count && farAsking == o.farAsking && asking == o.asking && limit == o.limit;
  }
};

// The Windows-1252 letters the runtime's UPPER and LOWER fold beside ASCII, as SQL replace()
// pairs, so UPPER in SQL answers as UPPER in the runtime.
const std::vector<std::pair<std::string, std::string>>& latinPairs() {
  static const std::vector<std::pair<std::string, std::string>> pairs = [] {
    auto utf8 = [](char32_t c) {
      std::string s;
      if (c < 0x80) {
        s += static_cast<char>(c);
      } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
      }
      return s;
    };
    std::vector<std::pair<std::string, std::string>> out;  // (small, capital)
    for (char32_t c = 0xE0; c <= 0xFE; ++c)
      if (c != 0xF7) out.emplace_back(utf8(c), utf8(c - 32));
    out.emplace_back(utf8(0xFF), utf8(0x178));
    out.emplace_back(utf8(0x161), utf8(0x160));
    out.emplace_back(utf8(0x153), utf8(0x152));
    out.emplace_back(utf8(0x17E), utf8(0x17D));
    return out;
  }();
  return pairs;
}

std::string caseSql(const std::string& inner, bool upper, Engine engine) {
  const auto& pairs = latinPairs();
  if (engine == Engine::PostgreSQL) {
    std::string from, to;
    for (const auto& [small, capital] : pairs) {
      from += upper ? small : capital;
      to += upper ? capital : small;
    }
    return std::string(upper ? "upper" : "lower") + "(translate(" + inner + ", '" + from + "', '" + to + "'))";
  }
  // SQLite has no translate(): replace() calls, in two halves (a scalar subquery per half), so
  // the nesting stays within what its parser takes.
  auto chain = [&](std::string s, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const std::string& from = upper ? pairs[i].first : pairs[i].second;
      const std::string& to = upper ? pairs[i].second : pairs[i].first;
      s = "replace(" + s + ", '" + from + "', '" + to + "')";
    }
    return s;
  };
  const std::size_t half = pairs.size() / 2;
  return std::string("(SELECT ") + (upper ? "upper(" : "lower(") + chain("\"crv_y\"", half, pairs.size()) +
         ") FROM (SELECT " + chain(inner, 0, half) + " AS \"crv_y\"))";
}

// A row put into its buffer field by field: the numbers, dates and decimals as their bytes
// (each run of them together), each text by its own assignment, and only where either side
// holds characters -- the record's own assignment calls every text's, and a list's row holds
// a few texts among many left blank. The same record in the end as that assignment gives.
static_assert(std::is_standard_layout_v<Str<1>> && sizeof(Str<1>) == sizeof(std::string) &&
                  std::is_standard_layout_v<Blob> && sizeof(Blob) == sizeof(std::string),
              "a text or blob field is its string");
static_assert(std::is_trivially_copyable_v<Dec<15, 2>> && std::is_trivially_copyable_v<Date> &&
                  std::is_trivially_copyable_v<Time>,
              "a number, date or decimal field is its bytes");

struct RecordCopy {
  // The runs of numbers, dates and decimals (offset, bytes): those of the common sizes each in
  // a list of their own, copied by a loop of known size, and the rest.
  std::vector<std::size_t> runs1, runs2, runs4, runs8, runs16;
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::vector<std::size_t> texts;                          // offsets of the texts' strings
  // For a list's rows, whose records hold no text but the listed ones: the texts copied, and
  // the others only blanked where the buffer holds characters (the records' are not looked at).
  std::vector<std::size_t> blanks;

  // `listed`: the offsets of the texts a list reads, or null for every text copied.
  RecordCopy(const TableDef& def, const std::vector<std::size_t>* listed) {
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (const FieldDef& f : def.fields) {
      const bool text = f.isText() || f.type == FieldType::Blob;
      for (int i = 0; i < f.dim; ++i) {
        const std::size_t at = f.offset + f.elementSize * static_cast<std::size_t>(i);
        if (text) {
          const bool copied = !listed || std::find(listed->begin(), listed->end(), at) != listed->end();
          (copied ? texts : blanks).push_back(at);
        } else if (!all.empty() && all.back().first + all.back().second == at) {
          all.back().second += f.elementSize;
        } else {
          all.emplace_back(at, f.elementSize);
        }
      }
    }
    for (const auto& [at, bytes] : all) {
      switch (bytes) {
        case 1: runs1.push_back(at); break;
        case 2: runs2.push_back(at); break;
        case 4: runs4.push_back(at); break;
        case 8: runs8.push_back(at); break;
        case 16: runs16.push_back(at); break;
        default: runs.emplace_back(at, bytes); break;
      }
    }
  }

  static std::string& text(char* record, std::size_t at) { return *static_cast<std::string*>(static_cast<void*>(record + at)); }
  static const std::string& text(const char* record, std::size_t at) {
    return *static_cast<const std::string*>(static_cast<const void*>(record + at));
  }

  void operator()(void* to, const void* from) const {
    auto* t = static_cast<char*>(to);
    const auto* f = static_cast<const char*>(from);
    // Most runs are one number: a copy of a known size, not a call.
    for (const std::size_t at : runs1) std::memcpy(t + at, f + at, 1);
    for (const std::size_t at : runs2) std::memcpy(t + at, f + at, 2);
    for (const std::size_t at : runs4) std::memcpy(t + at, f + at, 4);
    for (const std::size_t at : runs8) std::memcpy(t + at, f + at, 8);
    for (const std::size_t at : runs16) std::memcpy(t + at, f + at, 16);
    for (const auto& [at, bytes] : runs) std::memcpy(t + at, f + at, bytes);
    for (const std::size_t at : texts) {
      std::string& dst = text(t, at);
      const std::string& src = text(f, at);
      if (!dst.empty() || !src.empty()) dst = src;
    }
    // A list's buffer mostly holds its unread texts blank already, from the row before: they
    // are looked at together first (eight at a time: the loop's own steps cost as much as the
    // look), and blanked one by one only when one holds characters.
    const std::size_t* b = blanks.data();
    const std::size_t n = blanks.size();
    std::size_t held = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
      held |= text(t, b[i]).size() | text(t, b[i + 1]).size() | text(t, b[i + 2]).size() | text(t, b[i + 3]).size();
      held |= text(t, b[i + 4]).size() | text(t, b[i + 5]).size() | text(t, b[i + 6]).size() |
              text(t, b[i + 7]).size();
    }
    for (; i < n; ++i) held |= text(t, b[i]).size();
    if (held == 0) return;
    for (i = 0; i < n; ++i) {
      std::string& dst = text(t, b[i]);
      if (!dst.empty()) dst.clear();
    }
  }
};

std::string clipped(std::string_view s) { return std::string(clipView(s)); }

std::optional<std::int64_t> integral(const Value& v) {
  std::optional<Decimal> d;
  if (v.isEmpty()) return 0;
  if (v.kind() == Value::Kind::Real && !realFitsDecimal(v.real())) return std::nullopt;  // no integer of SQL's
  if (v.isNumber()) {
    d = v.toDecimal();
  } else {
    d = Decimal::parse(v.text());
  }
  if (!d || !(d->truncated(0) == *d)) return std::nullopt;
  if (*d > Decimal(9223372036854775807LL) || *d < Decimal(-9223372036854775807LL)) return std::nullopt;
  return d->toInt64();
}

}  // namespace

struct View::Impl {
  std::vector<ViewTable> tables;
  std::vector<OrderItem> order;
  int orderKey = -1;  // the order is this key of the primary table
  bool orderSet = false;
  std::vector<RangeSpec> ranges;
  std::string filterText;
  Expression filter;
  int filterError = 0;
  std::string containsText;
  bool containsLimited = false;
  bool containsIdsKept = false;  // the last build holds the search's rows as a list of ids
  // The last build takes the search's rows from the index and sorts them all: the far end of
  // the order would read and sort every one of them a second time.
  bool containsSorted = false;
  int batch = 50;
  std::vector<FieldLoc> listFields;
  bool askOther = false;
  std::optional<bool> otherSide;  // what the open's first batch learnt (askOther)
  bool askFar = false;
  std::optional<Value> farEnd;  // what the open's first batch read of the far end (askFar)
  // A record of each table to convert a value or a column through, kept for the next one.
  std::vector<std::unique_ptr<RowPool>> scratch;
  void* scratchRecord(int table) {
    const auto t = static_cast<std::size_t>(table);
    if (scratch.size() < tables.size()) scratch.resize(tables.size());
    if (!scratch[t] || scratch[t]->def != tables[t].def) scratch[t] = std::make_unique<RowPool>(tables[t].def);
    return scratch[t]->slot(0);
  }

  // Made at the first open of a shape (tables and engine).
  std::size_t shapeTables = 0;
  Engine shapeEngine = Engine::SQLite;
  // Made at open.
  bool isOpen = false;
  Engine engine = Engine::SQLite;
  std::string selectSql, fromSql, where;
  std::vector<Param> whereParams;
  // The FROM the queries send: fromSql, or with the primary table narrowed first to the rows a
  // search takes from its index (with their parameters, which come before the WHERE's).
  std::string queryFrom;
  std::vector<Param> fromParams;
  // A search's second walk (the walk table under another alias, joined row for row to the
  // first): the order's columns there, which the page's position bounds too, or nothing.
  std::vector<std::string> alsoSeek;
  // A search's walk table in blocks: the blocks lead the order, and a seek bounds them too.
  ContainsWalk blocks;
  // The last build walks a search's walk table: its queries run under the one plan their
  // statements keep, which serves every text (PostgreSQL otherwise planned each of a
  // connection's first runs afresh, and a session's worker runs each only a few times).
  bool walkedSearch = false;
  // SQLite: a search walked in its index's place order (searchplaces.h): the order, and what
  // bounds a seek by the place of the first row past the position; else empty.
  std::string placeOrder, placeBoundFrom;
  bool searchPlaced = false;  // SQLite: the search's index is keyed by place
  std::vector<OrderCol> cols;
  std::size_t userCols = 0;  // order entries before the row-id tie-breakers
  std::vector<int> firstCol;
  std::vector<const Node*> rowTerms;
  // A list's fetch: its select list, each table's first column in it and the columns read.
  bool canList = false;
  std::string listedSql;
  std::vector<int> listedFirstCol;
  std::vector<std::vector<int>> listedCols;
  // How each column a list reads goes into its record, found once with the columns rather
  // than for every column of every row: a text or an integer straight into its field's
  // element, anything else as loadColumn converts it.
  struct ListedLoad {
    const ColumnInfo* column = nullptr;
    void (*setText)(void* element, std::string_view text) = nullptr;  // a text's, else null
    void (*setInt)(void* element, std::int64_t value) = nullptr;      // an integer's, else null
    std::size_t at = 0;                                               // the element's offset
  };
  std::vector<std::vector<ListedLoad>> listedLoads;
  Walk walk;
  // How each table's rows go into its buffer (made with the shape), and a list's rows (made
  // with its fields).
  std::vector<RecordCopy> copies, listedCopies;
  Stats stats;
  std::string lastQuery;  // the SELECT sent last
  // The walk's queries for the conditions last built (see WalkQuery), a few ways at a time.
  std::uint64_t conditionsBuilt = 0;  // moves with every build of the shape or the conditions
  std::array<WalkQuery, 6> queries;
  std::size_t nextQuery = 0;
  std::uint64_t queriesMade = 0, lastSent = 0;
  const WalkQuery& walkQuery(const Dialect& d, const WalkQuery& wanted);

  // The conditions of the last build hold while nothing they were made of moved: the shape
  // (every setter moves `gen`), the engine, the ranges' values and the values of the filter's
  // constant parts (its bound variables), each taken again at open. A list opening at each
  // page then sends the same SQL without translating its filter again.
  std::uint64_t gen = 1, builtGen = 0;
  Engine builtEngine = Engine::SQLite;
  struct Constant {
    const Node* node;
    Value value;
    bool failed;
    // A part made of variables, literals and operators alone gives the same value while each
    // of its variables holds the value it held then: only the variables are looked at. A part
    // that calls a function is evaluated again.
    bool byVariables = false;
    std::vector<std::pair<BoundRef, Value>> variables;
  };
  std::vector<Constant> constants;  // as the translation saw them
  std::vector<Value> rangeValues;   // low and high of each range, as the last build read them
  bool conditionsHold() const;

  // ---- shape helpers ----
  FieldLoc locate(const void* address) const {
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const auto* base = static_cast<const char*>(tables[t].buffer);
      const auto* a = static_cast<const char*>(address);
      const TableDef& def = *tables[t].def;
      if (a < base || a >= base + def.recordSize) continue;
      const std::size_t off = static_cast<std::size_t>(a - base);
      for (std::size_t f = 0; f < def.fields.size(); ++f) {
        const FieldDef& fd = def.fields[f];
        if (off < fd.offset || off >= fd.offset + fd.elementSize * static_cast<std::size_t>(fd.dim)) continue;
        if ((off - fd.offset) % fd.elementSize != 0) return {};
        return FieldLoc{static_cast<int>(t), static_cast<int>(f), static_cast<int>((off - fd.offset) / fd.elementSize)};
      }
      return {};
    }
    return {};
  }

  FieldLoc locate(const FieldName& name) const {
    if (name.address()) return locate(name.address());
    FieldRef ref = findField(name.label());
    if (!ref) return {};
    return locate(ref.address());
  }

  // Each table's SQL shape, found once for the engine rather than under the shapes' lock for
  // every row of every page.
  std::vector<const TableSql*> sqls;  // made with the shape
  const TableSql& sqlOf(int table) const {
    const auto t = static_cast<std::size_t>(table);
    if (t < sqls.size() && shapeEngine == engine) return *sqls[t];
    return tableSql(*tables[t].def, engine);
  }
  const ColumnInfo& columnOf(const FieldLoc& f) const { return sqlOf(f.table).column(f.field, f.element); }
  int columnIndex(const FieldLoc& f) const {
    return sqlOf(f.table).firstColumn[static_cast<std::size_t>(f.field)] + f.element;
  }

  // A column as the view's SQL reads it: qualified, and blank for a missing outer row.
  std::string columnSql(const Dialect& d, int table, const std::string& name, const std::string& blank) const {
    const ViewTable& vt = tables[static_cast<std::size_t>(table)];
    std::string q = qualified(d, vt.alias, name);
    return vt.inner ? q : "COALESCE(" + q + ", " + blank + ")";
  }

  // A value converted as the field converts it (through a scratch record), as its column's
  // parameter. Only the field's own element of the record is written and read.
  Param valueParam(const FieldLoc& f, const Value& v, bool folded) {
    void* rec = scratchRecord(f.table);
    const FieldDef& fd = tables[static_cast<std::size_t>(f.table)].def->fields[static_cast<std::size_t>(f.field)];
    void* e = fd.element(rec, f.element);
    if (fd.bind) {
      try {
        fd.bind->write(e, v);
      } catch (const std::exception&) {
        // Beyond what the field holds (a real past a decimal's range among them): its end.
        fd.io->clear(e, v.toDouble() < 0 ? ClearMode::Lowest : ClearMode::Highest);
      }
    }
    Param p = fieldParam(sqlOf(f.table), columnOf(f), rec, folded);
    if (p.type() == Param::Type::Text) return Param(seekableText(p.asBytes()));
    return p;
  }

  // True when a range holds the order's column to one value.
  bool heldByRange(const OrderCol& oc) const {
    if (oc.column < 0) return false;
    for (const RangeSpec& r : ranges)
      if (r.equal && r.field.table == oc.table && columnIndex(r.field) == oc.column) return true;
    return false;
  }

  // ---- building the SQL ----
  bool build(Connection& c);
  void buildShape(const Dialect& d);
  bool buildConditions(Connection& c);
  std::optional<bool> walkFindsPageSoon(Connection& c, const TableSql& pt) const;
  std::optional<bool> textStartsEarly(Connection& c, const TableSql& pt, const std::vector<std::int64_t>& sample) const;
  void buildOrder(const Dialect& d);
  std::vector<Param> rowValues(const Walk& w, std::size_t row) const;
  void settleContinue(Walk& w) const;
  void buildListed(const Dialect& d);
  bool fetch(Connection& c, Walk& w, bool forward, bool resume);
  void serve(Walk& w);
  bool step(bool forward, bool listed);
};

// ---- the filter in SQL ---------------------------------------------------------------------------

namespace {

enum class Kind { Bool, Int, Text, Dec, Const };

struct Tx {
  Kind kind = Kind::Bool;
  std::string sql;
  std::vector<Param> params;
  Value value;                        // Const
  const ColumnInfo* column = nullptr;  // Dec: the column's codec
  const Node* node = nullptr;          // a bare field (LEN of it)
  FieldLoc field;
  std::optional<bool> constant;        // Bool: a condition that holds or fails for every row
};

class Translator {
 public:
  Translator(View::Impl& v, const Dialect& d) : v_(v), d_(d) {}

  std::optional<Tx> tr(const Node& n) {
    if (isConstant(n)) {
      clearError();
      Value value = evaluate(n);
      const bool failed = ERRORCODE() != 0;
      // A literal is the same at every open: only the parts that read something are looked at
      // again (conditionsHold).
      if (n.kind != NodeKind::Literal) {
        View::Impl::Constant k{&n, value, failed, false, {}};
        k.byVariables = !failed;
        forEachNode(n, [&k](const Node& x) {
          if (x.kind == NodeKind::Call || (x.kind == NodeKind::Name && !x.ref)) k.byVariables = false;
          if (x.kind == NodeKind::Name && x.ref && k.byVariables) k.variables.emplace_back(x.ref, x.ref.read());
        });
        if (!k.byVariables) k.variables.clear();
        v_.constants.push_back(std::move(k));
      }
      if (failed) {
        clearError();
        return std::nullopt;
      }
      // A text with a NUL byte in it compares in the runtime as the bytes it holds; the
      // database's text functions and collations end it at the NUL, so the rows decide.
      if (value.isText() && value.text().find('\0') != std::string_view::npos) return std::nullopt;
      Tx t;
      t.kind = Kind::Const;
      t.value = std::move(value);
      return t;
    }
    switch (n.kind) {
      case NodeKind::Literal: return std::nullopt;  // constants are handled above
      case NodeKind::Name: return name(n);
      case NodeKind::Unary: return unary(n);
      case NodeKind::Binary: return binary(n);
      case NodeKind::Call: return call(n);
    }
    return std::nullopt;
  }

  // What must hold of a row for the term to hold: the term itself when it translates, else
  // the translatable conditions it implies (nothing when it implies none).
  std::optional<Tx> necessary(const Node& n) {
    if (auto t = tr(n)) return truth(std::move(*t));
    if (n.kind == NodeKind::Binary && (n.op == Op::And || n.op == Op::Or)) {
      std::optional<Tx> a = necessary(n.args[0]);
      std::optional<Tx> b = necessary(n.args[1]);
      if (n.op == Op::And) {
        if (a && b) return join(std::move(*a), std::move(*b), " AND ");
        return a ? a : b;
      }
      if (a && b) return join(std::move(*a), std::move(*b), " OR ");
    }
    return std::nullopt;
  }

  std::optional<Tx> truth(std::optional<Tx> t) {
    if (!t) return std::nullopt;
    Tx out;
    out.kind = Kind::Bool;
    switch (t->kind) {
      case Kind::Bool: return t;
      case Kind::Int:
        out.sql = "(" + t->sql + " <> 0)";
        out.params = std::move(t->params);
        return out;
      case Kind::Text:
        out.sql = "(" + t->sql + " <> '')";
        out.params = std::move(t->params);
        return out;
      case Kind::Dec:
        out.sql = "(" + t->sql + " <> " + blankSql(*t->column) + ")";
        out.params = std::move(t->params);
        return out;
      case Kind::Const:
        out.sql = "(? = 1)";
        out.params.emplace_back(t->value.toBool() ? 1 : 0);
        out.constant = t->value.toBool();
        return out;
    }
    return std::nullopt;
  }

 private:
  bool isConstant(const Node& n) {
    bool constant = true;
    forEachNode(n, [&](const Node& x) {
      if (!constant) return;
      if (x.kind == NodeKind::Name && v_.locate(x.ref.address())) constant = false;
      if (x.kind == NodeKind::Call && x.fn == Fn::Bound) constant = false;
    });
    return constant;
  }

  static Tx join(Tx a, Tx b, const char* op) {
    Tx out;
    out.kind = Kind::Bool;
    out.sql = "(" + a.sql + op + b.sql + ")";
    out.params = std::move(a.params);
    out.params.insert(out.params.end(), b.params.begin(), b.params.end());
    return out;
  }

  std::optional<Tx> name(const Node& n) {
    FieldLoc f = v_.locate(n.ref.address());
    if (!f) return std::nullopt;
    const ColumnInfo& c = v_.columnOf(f);
    Tx t;
    t.sql = v_.columnSql(d_, f.table, c.name, blankSql(c));
    t.node = &n;
    t.field = f;
    switch (c.type) {
      case FieldType::String:
      case FieldType::Memo: t.kind = Kind::Text; break;
      case FieldType::Decimal:
        t.kind = Kind::Dec;
        t.column = &c;
        break;
      case FieldType::Real:
      case FieldType::SReal:
      case FieldType::Blob: return std::nullopt;  // a double's digits are the runtime's to judge
      default: t.kind = Kind::Int; break;
    }
    return t;
  }

  std::optional<Tx> unary(const Node& n) {
    switch (n.op) {
      case Op::Pos: {
        // A unary plus makes a number of a text ("+Name" is 0 for "Smith"), by the runtime's
        // own conversion; the database's differs, so a text made a number is the rows' to
        // judge. On a number it changes nothing.
        std::optional<Tx> a = tr(n.args[0]);
        if (!a || a->kind == Kind::Text) return std::nullopt;
        a->node = nullptr;
        return a;
      }
      case Op::Neg: {
        std::optional<Tx> a = tr(n.args[0]);
        if (!a || a->kind != Kind::Int) return std::nullopt;
        a->sql = "(-" + a->sql + ")";
        a->node = nullptr;
        return a;
      }
      case Op::Not: {
        std::optional<Tx> a = truth(tr(n.args[0]));
        if (!a) return std::nullopt;
        a->sql = "(NOT " + a->sql + ")";
        if (a->constant) a->constant = !*a->constant;
        return a;
      }
      default: return std::nullopt;
    }
  }

  std::optional<Tx> binary(const Node& n) {
    switch (n.op) {
      case Op::And:
      case Op::Or: {
        std::optional<Tx> a = truth(tr(n.args[0]));
        if (!a) return std::nullopt;
        std::optional<Tx> b = truth(tr(n.args[1]));
        if (!b) return std::nullopt;
        // A side that holds or fails for every row (a check box's variable) is settled here, so
        // the database judges only what depends on the row: "ShowActive=1 AND ARC:Active=1"
        // goes as "Active = 1" while the box is ticked. The conditions are made again when
        // such a variable changes.
        const bool isAnd = n.op == Op::And;
        if (a->constant) return *a->constant == isAnd ? b : a;
        if (b->constant) return *b->constant == isAnd ? a : b;
        return join(std::move(*a), std::move(*b), isAnd ? " AND " : " OR ");
      }
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Le:
      case Op::Gt:
      case Op::Ge: return compare(n);
      case Op::Add:
      case Op::Sub:
      case Op::Mul: return arithmetic(n);
      default: return std::nullopt;
    }
  }

  static Op mirror(Op op) {
    switch (op) {
      case Op::Lt: return Op::Gt;
      case Op::Le: return Op::Ge;
      case Op::Gt: return Op::Lt;
      case Op::Ge: return Op::Le;
      default: return op;
    }
  }

  static const char* opSql(Op op) {
    switch (op) {
      case Op::Eq: return " = ";
      case Op::Ne: return " <> ";
      case Op::Lt: return " < ";
      case Op::Le: return " <= ";
      case Op::Gt: return " > ";
      case Op::Ge: return " >= ";
      default: return " = ";
    }
  }

  // A constant as the parameter a side of the given kind compares with exactly, or nothing
  // when the runtime would compare them some other way.
  std::optional<Param> constantFor(const Tx& side, const Value& v) {
    switch (side.kind) {
      case Kind::Int: {
        std::optional<std::int64_t> i = integral(v);
        if (!i) return std::nullopt;
        return Param(*i);
      }
      case Kind::Text:
        if (!v.isText()) return std::nullopt;
        return Param(seekableText(clipped(v.text())));
      case Kind::Dec: {
        std::optional<Decimal> d;
        if (v.isEmpty()) d = Decimal();
        // A real beyond what a Decimal holds is compared as a double: the rows decide.
        else if (v.kind() == Value::Kind::Real && !realFitsDecimal(v.real())) return std::nullopt;
        else if (v.isNumber()) d = v.toDecimal();
        else d = Decimal::parse(v.text());
        if (!d) return std::nullopt;
        const int scale = side.column->codec->scale();
        if (!(d->rounded(scale) == *d)) return std::nullopt;  // more places than the column holds
        return side.column->codec->param(d->mantissa(), d->scale());
      }
      default: return std::nullopt;
    }
  }

  std::optional<Tx> compare(const Node& n) {
    std::optional<Tx> a = tr(n.args[0]);
    if (!a) return std::nullopt;
    std::optional<Tx> b = tr(n.args[1]);
    if (!b) return std::nullopt;
    Op op = n.op;
    if (a->kind == Kind::Const) {
      std::swap(a, b);
      op = mirror(op);
    }
    if (a->kind == Kind::Const || a->kind == Kind::Bool) return std::nullopt;
    Tx out;
    out.kind = Kind::Bool;
    if (b->kind == Kind::Const) {
      std::optional<Param> p = constantFor(*a, b->value);
      if (!p) return std::nullopt;
      out.sql = "(" + a->sql + opSql(op) + "?)";
      out.params = std::move(a->params);
      out.params.push_back(std::move(*p));
      return out;
    }
    if (a->kind != b->kind) return std::nullopt;
    if (a->kind == Kind::Dec) {
      const DecimalCodec& x = *a->column->codec;
      const DecimalCodec& y = *b->column->codec;
      if (x.storage() != y.storage() || x.scale() != y.scale() || x.precision() != y.precision()) return std::nullopt;
    }
    out.sql = "(" + a->sql + opSql(op) + b->sql + ")";
    out.params = std::move(a->params);
    out.params.insert(out.params.end(), b->params.begin(), b->params.end());
    return out;
  }

  std::optional<Tx> arithmetic(const Node& n) {
    std::optional<Tx> a = tr(n.args[0]);
    if (!a) return std::nullopt;
    std::optional<Tx> b = tr(n.args[1]);
    if (!b) return std::nullopt;
    Tx out;
    out.kind = Kind::Int;
    auto operand = [&](Tx& t) -> bool {
      if (t.kind == Kind::Int) {
        out.sql += t.sql;
        out.params.insert(out.params.end(), t.params.begin(), t.params.end());
        return true;
      }
      if (t.kind != Kind::Const) return false;
      std::optional<std::int64_t> i = t.value.isText() ? std::nullopt : integral(t.value);
      if (!i) return false;
      out.sql += "?";
      out.params.emplace_back(*i);
      return true;
    };
    out.sql = "(";
    if (!operand(*a)) return std::nullopt;
    out.sql += n.op == Op::Add ? " + " : n.op == Op::Sub ? " - " : " * ";
    if (!operand(*b)) return std::nullopt;
    out.sql += ")";
    return out;
  }

  std::optional<std::int64_t> constInt(const Node& n) {
    std::optional<Tx> t = tr(n);
    if (!t || t->kind != Kind::Const || t->value.isText()) return std::nullopt;
    return integral(t->value);
  }

  std::optional<Tx> call(const Node& n) {
    switch (n.fn) {
      case Fn::Upper:
      case Fn::Lower: {
        std::optional<Tx> a = tr(n.args[0]);
        if (!a || a->kind != Kind::Text) return std::nullopt;
        a->sql = caseSql(a->sql, n.fn == Fn::Upper, d_.engine());
        a->node = nullptr;
        return a;
      }
      case Fn::Clip: {
        // Stored text has no trailing blanks, and every text expression here keeps it so.
        std::optional<Tx> a = tr(n.args[0]);
        if (!a || a->kind != Kind::Text) return std::nullopt;
        a->node = nullptr;
        return a;
      }
      case Fn::Len: {
        const Node& arg = n.args[0];
        if (arg.kind == NodeKind::Call && arg.fn == Fn::Clip) {
          std::optional<Tx> a = tr(arg.args[0]);
          if (!a || a->kind != Kind::Text) return std::nullopt;
          a->kind = Kind::Int;
          a->sql = "length(" + a->sql + ")";
          a->node = nullptr;
          return a;
        }
        std::optional<Tx> a = tr(arg);
        if (!a || a->kind != Kind::Text || !a->node) return std::nullopt;
        // A field is as long as it is declared.
        const FieldDef& fd =
            v_.tables[static_cast<std::size_t>(a->field.table)].def->fields[static_cast<std::size_t>(a->field.field)];
        Tx t;
        t.kind = Kind::Const;
        t.value = Value(static_cast<long long>(fd.size));
        return t;
      }
      case Fn::Sub: {
        std::optional<Tx> a = tr(n.args[0]);
        if (!a || a->kind != Kind::Text) return std::nullopt;
        std::optional<std::int64_t> start = constInt(n.args[1]);
        if (!start || *start < 1) return std::nullopt;
        std::optional<std::int64_t> len;
        if (n.args.size() > 2) {
          len = constInt(n.args[2]);
          if (!len || *len < 0) return std::nullopt;
        }
        a->sql = "rtrim(substr(" + a->sql + ", CAST(? AS INTEGER)" + (len ? ", CAST(? AS INTEGER)" : "") + "), ' ')";
        a->params.emplace_back(*start);
        if (len) a->params.emplace_back(*len);
        a->node = nullptr;
        return a;
      }
      case Fn::Inlist: {
        std::optional<Tx> a = tr(n.args[0]);
        if (!a || a->kind != Kind::Text) return std::nullopt;
        Tx out;
        out.kind = Kind::Bool;
        out.sql = "(" + a->sql + " IN (";
        out.params = std::move(a->params);
        for (std::size_t i = 1; i < n.args.size(); ++i) {
          std::optional<Tx> item = tr(n.args[i]);
          if (!item || item->kind != Kind::Const) return std::nullopt;
          out.sql += i > 1 ? ", ?" : "?";
          out.params.emplace_back(seekableText(clipped(item->value.toString())));
        }
        out.sql += "))";
        return out;
      }
      case Fn::Instring: {
        std::optional<Tx> needle = tr(n.args[0]);
        if (!needle || needle->kind != Kind::Const || !needle->value.isText()) return std::nullopt;
        std::string text(needle->value.text());
        if (needle->value.width() > utf8Length(text)) return std::nullopt;  // a padded field searches its blanks
        if (text.empty() || text.back() == ' ') return std::nullopt;
        std::optional<Tx> hay = tr(n.args[1]);
        if (!hay || hay->kind != Kind::Text) return std::nullopt;
        for (std::size_t i = 2; i < n.args.size(); ++i) {
          std::optional<std::int64_t> one = constInt(n.args[i]);
          if (!one || *one != 1) return std::nullopt;
        }
        hay->kind = Kind::Int;
        hay->sql = std::string(d_.engine() == Engine::SQLite ? "instr(" : "strpos(") + hay->sql + ", ?)";
        hay->params.emplace_back(seekableText(text));
        hay->node = nullptr;
        return hay;
      }
      default: return std::nullopt;
    }
  }

  View::Impl& v_;
  const Dialect& d_;
};

void andTerms(const Node& n, std::vector<const Node*>& out) {
  if (n.kind == NodeKind::Binary && n.op == Op::And) {
    andTerms(n.args[0], out);
    andTerms(n.args[1], out);
  } else {
    out.push_back(&n);
  }
}

}  // namespace

// ---- building ---------------------------------------------------------------------------------------

namespace {
// The same value to the translation: same kind, width and contents.
bool sameValue(const Value& a, const Value& b) {
  if (a.kind() != b.kind() || a.width() != b.width()) return false;
  switch (a.kind()) {
    case Value::Kind::Empty: return true;
    case Value::Kind::Text: return a.text() == b.text();
    case Value::Kind::Real: return a.toDouble() == b.toDouble();
    default: return a.toDecimal() == b.toDecimal() && a.toString() == b.toString();
  }
}
}  // namespace

bool View::Impl::conditionsHold() const {
  if (builtGen != gen || builtEngine != engine || containsIdsKept) return false;
  std::size_t i = 0;
  for (const RangeSpec& r : ranges) {
    if (i + 2 > rangeValues.size() || !sameValue(r.low.get(), rangeValues[i]) ||
        !sameValue(r.high.get(), rangeValues[i + 1]))
      return false;
    i += 2;
  }
  if (i != rangeValues.size()) return false;
  for (const Constant& k : constants) {
    if (k.byVariables && std::all_of(k.variables.begin(), k.variables.end(), [](const auto& v) {
          return sameValue(v.first.peek(), v.second);
        }))
      continue;
    clearError();
    const Value now = evaluate(*k.node);
    const bool failed = ERRORCODE() != 0;
    clearError();
    if (failed != k.failed || (!failed && !sameValue(now, k.value))) return false;
  }
  return true;
}

void View::Impl::buildOrder(const Dialect& d) {
  cols.clear();
  const TableSql& pt = sqlOf(0);
  bool unique = false;
  if (orderKey >= 0) {
    const KeySql& ks = pt.keys[static_cast<std::size_t>(orderKey)];
    for (std::size_t i = 0; i < ks.partColumn.size(); ++i) {
      const ColumnInfo& c = pt.columns[static_cast<std::size_t>(ks.partColumn[i])];
      const bool folded = ks.columns[i] != c.name;
      cols.push_back({qualified(d, tables[0].alias, ks.columns[i]), ks.descending[i], 0, ks.partColumn[i], folded});
    }
    unique = !ks.rowIdLast;
  } else {
    for (const OrderItem& item : order) {
      const ColumnInfo& c = columnOf(item.field);
      OrderCol oc;
      oc.descending = item.descending;
      oc.table = item.field.table;
      oc.column = columnIndex(item.field);
      const bool text = c.type == FieldType::String || c.type == FieldType::Memo;
      oc.folded = item.upper && text;
      if (oc.folded && !c.folded.empty()) {
        oc.expr = columnSql(d, item.field.table, c.folded, "''");
      } else if (oc.folded) {
        oc.expr = "upper(" + columnSql(d, item.field.table, c.name, "''") + ")";
      } else {
        oc.expr = columnSql(d, item.field.table, c.name, blankSql(c));
      }
      cols.push_back(std::move(oc));
    }
  }
  userCols = cols.size();
  if (!unique) cols.push_back({qualified(d, tables[0].alias, kRowIdColumn), false, 0, -1, false});
  // A joined table adds its row id only where its join can give a parent row more than one
  // row. Joined by a whole unique key it gives at most one, and its id in the order would only
  // cost: the seek's row value then holds an expression no index has, so the database uses
  // the leading equalities alone and re-reads the rows before the position at each page.
  for (std::size_t t = 1; t < tables.size(); ++t) {
    const ViewTable& vt = tables[t];
    const KeyDef& kd = vt.def->keys[static_cast<std::size_t>(vt.key)];
    if (kd.unique && vt.parentFields.size() >= kd.parts.size()) continue;
    cols.push_back({columnSql(d, static_cast<int>(t), kRowIdColumn, "0"), false, static_cast<int>(t), -1, false});
  }
}

bool View::Impl::build(Connection& c) {
  const Dialect& d = c.dialect();
  engine = c.engine();
  for (ViewTable& vt : tables)
    if (!ensureTable(c, *vt.def)) return false;
  // The select list and the joins depend on the tables alone: made once for each shape.
  if (shapeTables != tables.size() || shapeEngine != engine) buildShape(d);
  if (conditionsHold()) {
    clearError();
    return true;
  }
  builtGen = 0;
  ++conditionsBuilt;
  constants.clear();
  rangeValues.clear();
  for (const RangeSpec& r : ranges) {
    rangeValues.push_back(r.low.get());
    rangeValues.push_back(r.high.get());
  }
  if (!buildConditions(c)) return false;
  builtGen = gen;
  builtEngine = engine;
  return true;
}

void View::Impl::buildShape(const Dialect& d) {
  ++conditionsBuilt;
  shapeTables = tables.size();
  shapeEngine = engine;
  sqls.clear();
  for (const ViewTable& vt : tables) sqls.push_back(&tableSql(*vt.def, engine));
  copies.clear();
  for (const ViewTable& vt : tables) copies.emplace_back(*vt.def, nullptr);
  selectSql.clear();
  fromSql.clear();
  firstCol.clear();
  int col = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const TableSql& ts = sqlOf(static_cast<int>(t));
    selectSql += (t ? ", " : "") + selectColumns(ts, d, tables[t].alias);
    firstCol.push_back(col);
    col += 2 + static_cast<int>(ts.columns.size());
  }
  fromSql = sqlOf(0).table + " " + d.quote(tables[0].alias);
  for (std::size_t t = 1; t < tables.size(); ++t) {
    const ViewTable& vt = tables[t];
    const TableSql& ts = sqlOf(static_cast<int>(t));
    const KeySql& ks = ts.keys[static_cast<std::size_t>(vt.key)];
    fromSql += std::string(vt.inner ? " JOIN " : " LEFT JOIN ") + ts.table + " " + d.quote(vt.alias) + " ON ";
    for (std::size_t i = 0; i < vt.parentFields.size(); ++i) {
      const FieldLoc& pf = vt.parentFields[i];
      const ColumnInfo& pc = columnOf(pf);
      std::string parent = qualified(d, tables[static_cast<std::size_t>(pf.table)].alias, pc.name);
      const bool folded = ks.columns[i] != ts.columns[static_cast<std::size_t>(ks.partColumn[i])].name;
      if (folded) parent = "upper(" + parent + ")";
      fromSql += (i ? " AND " : "") + qualified(d, vt.alias, ks.columns[i]) + " = " + parent;
    }
    if (!ks.optWhere.empty()) {
      // The key's condition, on this table's alias.
      std::string opt;
      for (std::size_t i = 0; i < ks.partColumn.size(); ++i) {
        const ColumnInfo& pc = ts.columns[static_cast<std::size_t>(ks.partColumn[i])];
        opt += (i ? " OR " : "") + qualified(d, vt.alias, pc.name) + " <> " + blankSql(pc);
      }
      fromSql += " AND (" + opt + ")";
    }
  }
}

// The most row ids of a search a view keeps rather than asking the index again.
constexpr std::size_t kKeptIds = 5000;

bool View::Impl::buildConditions(Connection& c) {
  const Dialect& d = c.dialect();
  buildOrder(d);
  queryFrom = fromSql;
  fromParams.clear();
  alsoSeek.clear();
  blocks = ContainsWalk{};
  walkedSearch = false;
  placeOrder.clear();

  // Ranges and filter.
  where.clear();
  whereParams.clear();
  auto addWhere = [&](const std::string& sql, std::vector<Param> params) {
    where += (where.empty() ? "" : " AND ") + sql;
    whereParams.insert(whereParams.end(), params.begin(), params.end());
  };
  if (orderKey >= 0 && !sqlOf(0).keys[static_cast<std::size_t>(orderKey)].optWhere.empty()) {
    // The key's own rows only, in the key's terms so its partial index serves the walk.
    const TableSql& pt = sqlOf(0);
    const KeySql& ks = pt.keys[static_cast<std::size_t>(orderKey)];
    std::string opt;
    for (std::size_t i = 0; i < ks.partColumn.size(); ++i) {
      const ColumnInfo& pc = pt.columns[static_cast<std::size_t>(ks.partColumn[i])];
      opt += (i ? " OR " : "") + qualified(d, tables[0].alias, pc.name) + " <> " + blankSql(pc);
    }
    addWhere("(" + opt + ")", {});
  }
  for (const RangeSpec& r : ranges) {
    const ColumnInfo& c = columnOf(r.field);
    bool folded = false;
    std::string expr = columnSql(d, r.field.table, c.name, blankSql(c));
    for (const OrderCol& oc : cols) {
      if (oc.folded && oc.table == r.field.table && oc.column == columnIndex(r.field)) {
        folded = true;
        expr = oc.expr;
      }
    }
    if (r.equal) {
      addWhere(expr + " = ?", {valueParam(r.field, r.low.get(), folded)});
    } else {
      addWhere("(" + expr + " >= ? AND " + expr + " <= ?)",
               {valueParam(r.field, r.low.get(), folded), valueParam(r.field, r.high.get(), folded)});
    }
  }
  containsLimited = false;
  containsIdsKept = false;
  containsSorted = false;
  if (!containsText.empty()) {
    const TableSql& pt = sqlOf(0);
    if (pt.def->searchLines.empty()) {
      setError(Err::DriverError, "The table " + pt.def->name + " declares no fields to search", pt.def->name);
      return false;
    }
    // PostgreSQL, in the order its walk table follows: the entries of the text's trigrams
    // from the page's position, each row they name tested for the whole text, so a page reads
    // about a page of rows wherever the text's rows stand and however many hold it.
    bool failed = false;
    std::optional<ContainsWalk> walked;
    if (d.engine() == Engine::PostgreSQL && orderKey >= 0 && orderKey == containsWalkKey(*pt.def))
      walked = containsWalk(c, pt, containsText, failed);
    if (failed) return failFromDb(c, pt.def->name);
    // SQLite, in the order its index's places follow: the text's documents from the page's
    // position on, each one row, so a page reads a page of rows however many hold the text.
    std::optional<bool> placed = false;
    if (d.engine() == Engine::SQLite) placed = placesThere(c, pt);
    if (!placed) return failFromDb(c, pt.def->name);
    searchPlaced = *placed;
    std::optional<PlacesWalk> inPlaces;
    if (*placed && orderKey >= 0 && orderKey == containsWalkKey(*pt.def) &&
        std::all_of(cols.begin(), cols.end(), [](const OrderCol& oc) { return oc.table == 0 && !oc.descending; }))
      inPlaces = containsPlacesWalk(d, pt, containsText, tables[0].alias);
    if (inPlaces) {
      const std::string primary = pt.table + " " + d.quote(tables[0].alias);
      queryFrom = inPlaces->from + " CROSS JOIN " + primary + " ON " + qualified(d, tables[0].alias, kRowIdColumn) +
                  " = " + inPlaces->rowId + fromSql.substr(primary.size());
      fromParams = std::move(inPlaces->params);
      placeOrder = inPlaces->order;
      placeBoundFrom = inPlaces->boundFrom;
    } else if (walked) {
      walkedSearch = true;
      // Each row is looked up by its id behind a fence: on a table small enough to read whole,
      // the server would otherwise test the text on every row of it and sort what the walk
      // named (38 ms for a page of 20,000 contacts against 3 ms walking).
      const std::string primary = pt.table + " " + d.quote(tables[0].alias);
      const std::string row = d.quote("crv_r");
      queryFrom = walked->source + " JOIN LATERAL (SELECT * FROM " + pt.table + " " + row + " WHERE " +
                  qualified(d, "crv_r", kRowIdColumn) + " = " + walked->rowId + " OFFSET 0) " +
                  d.quote(tables[0].alias) + " ON " + walked->on + fromSql.substr(primary.size());
      fromParams = std::move(walked->params);
      // The order and the page's position are the walk's columns: its index serves both. In
      // blocks, the blocks' last keys lead the order and the rows' own keys follow.
      const KeySql& ks = pt.keys[static_cast<std::size_t>(orderKey)];
      if (!walked->blockHi.empty()) {
        std::size_t lead = 0;
        while (lead < cols.size() && lead < walked->blockHi.size() && cols[lead].table == 0) ++lead;
        walked->blockHi.resize(lead);
        blocks = std::move(*walked);
      }
      for (std::size_t i = 0; i < cols.size() && blocks.blockHi.empty(); ++i) {
        const std::string name = cols[i].column < 0 ? std::string(kRowIdColumn) : ks.columns[i];
        if (!walked->second.empty()) alsoSeek.push_back(cols[i].table ? cols[i].expr : qualified(d, walked->second, name));
        if (cols[i].table == 0) cols[i].expr = qualified(d, walked->alias, name);
      }
      // In the form the GIN index does not answer: the walk is the road.
      ContainsSql cs = containsCondition(d, pt, tables[0].alias, containsText, ContainsWay::Walk);
      addWhere(cs.sql, std::move(cs.params));
    } else {
      // A page of a text many rows hold comes soonest by walking the order; a text few rows hold
      // (or many, but together late in the order) by taking its rows from the index and sorting
      // them. How many is counted from the index, up to where the walk is the better way.
      ContainsWay way = ContainsWay::FromIndex;
      std::optional<std::vector<std::int64_t>> ids;
      std::vector<std::int64_t> sample;  // SQLite: some of the rows of a text many hold
      if (containsIndexed(containsText)) {
        const std::int64_t few = containsFewRows(d.engine());
        if (d.engine() == Engine::SQLite) {
          // The ids counted are the rows: the index is read once.
          ids = containsRowIds(c, pt, containsText, few, *placed);
          if (!ids) return failFromDb(c, pt.def->name);
          if (static_cast<std::int64_t>(ids->size()) >= few) {
            way = ContainsWay::Walk;
            sample.assign(ids->begin(), ids->begin() + std::min<std::ptrdiff_t>(256, std::ssize(*ids)));
            ids.reset();
          }
        } else {
          const std::optional<std::int64_t> held = containsMatches(c, pt, containsText, few);
          if (!held) return failFromDb(c, pt.def->name);
          if (*held >= few) way = ContainsWay::Walk;
        }
      }
      if (way == ContainsWay::Walk) {
        const std::optional<bool> soon = walkFindsPageSoon(c, pt);
        if (!soon) return failFromDb(c, pt.def->name);
        if (!*soon) way = ContainsWay::FromIndex;
        // SQLite: where the text's rows start not far into the order, the order's index is
        // walked to them (a text in the second word of names: "steel" 25,000 names in at a
        // million); further in, its rows are taken from the index and sorted as before.
        if (!*soon && !sample.empty() && containsIndexed(containsText)) {
          const std::optional<bool> early = textStartsEarly(c, pt, sample);
          if (!early) return failFromDb(c, pt.def->name);
          if (*early) way = ContainsWay::WalkIds;
        }
      }
      // Passing many ids costs more than a second read of the index for a short text; a long
      // text's phrase is what costs, and its rows are few.
      if (ids && ids->size() > kKeptIds) ids.reset();
      // Ids kept are what the index held at this open: the next open asks it again.
      containsIdsKept = ids.has_value();
      const bool sorted = way == ContainsWay::FromIndex && containsIndexed(containsText);
      containsSorted = way == ContainsWay::FromIndex;
      const std::string primary = pt.table + " " + d.quote(tables[0].alias);
      ContainsSql cs = ids ? rowIdsCondition(d, tables[0].alias, *ids)
                           : containsCondition(d, pt, tables[0].alias, containsText, way, *placed);
      if (sorted && !ids && d.engine() == Engine::SQLite) {
        // Each id the index gives reads its row once; as a condition, the ids would first be
        // gathered into a temporary index and each row looked up through it, which cost a fifth
        // of the page for a text thousands of rows hold.
        ContainsSql src = containsRowIdSource(d, pt, containsText, "crv_match", *placed);
        queryFrom = "(" + src.sql + ") " + d.quote("crv_m") + " CROSS JOIN " + primary + " ON " +
                    qualified(d, tables[0].alias, kRowIdColumn) + " = " + d.quote("crv_m") + "." +
                    d.quote("crv_match") + fromSql.substr(primary.size());
        fromParams = std::move(src.params);
      } else if (sorted && d.engine() == Engine::PostgreSQL) {
        // The server would walk the order when it guesses the text common; the rows taken from
        // the index first leave it the sort alone.
        queryFrom = "(SELECT * FROM " + primary + " WHERE " + cs.sql + " OFFSET 0) " + d.quote(tables[0].alias) +
                    fromSql.substr(primary.size());
        fromParams = std::move(cs.params);
      } else {
        addWhere(cs.sql, std::move(cs.params));
      }
      containsLimited = cs.limited;
    }
  }
  rowTerms.clear();
  stats.sqlTerms = stats.rowTerms = 0;
  if (filter.ok()) {
    std::vector<const Node*> terms;
    andTerms(filter.root(), terms);
    Translator tr(*this, d);
    for (const Node* term : terms) {
      if (std::optional<Tx> t = tr.truth(tr.tr(*term))) {
        if (!t->constant || !*t->constant) addWhere(t->sql, std::move(t->params));
        ++stats.sqlTerms;
        continue;
      }
      rowTerms.push_back(term);
      ++stats.rowTerms;
      if (std::optional<Tx> n = tr.necessary(*term)) addWhere(n->sql, std::move(n->params));
    }
  }
  buildListed(d);
  clearError();
  return true;
}

// Many rows hold the text, but the walk finds a page soon only where they come early in the
// order: a common word that sits late in a name order ("Oak ...") would be tested against
// every name before it. The first rows of the order are looked at; where fewer than a page of
// them hold the text, its rows are taken from the index and sorted after all.
std::optional<bool> View::Impl::walkFindsPageSoon(Connection& c, const TableSql& pt) const {
  // Looking at them costs about what sorting the few rows taken from the index would, so a
  // text the walk would not serve soon costs little more for the look.
  constexpr int kProbeRows = 1000;
  const Dialect& d = c.dialect();
  const std::string& alias = tables[0].alias;
  ContainsSql cs = containsCondition(d, pt, alias, containsText, ContainsWay::Walk, searchPlaced);
  std::string order;
  for (std::size_t i = 0; i < cols.size(); ++i)
    order += (i ? ", " : "") + cols[i].expr + (cols[i].descending ? " DESC" : " ASC");
  const std::string rowid = qualified(d, alias, kRowIdColumn);
  const std::string sql = "SELECT count(*) FROM (SELECT 1 FROM (SELECT " + rowid + " AS " + d.quote("crv_probe") +
                          " FROM " + fromSql + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + order +
                          " LIMIT " + std::to_string(kProbeRows) + ") s JOIN " + pt.table + " " + d.quote(alias) +
                          " ON " + rowid + " = s." + d.quote("crv_probe") + " WHERE " + cs.sql + " LIMIT " +
                          std::to_string(batch) + ") f";
  Statement st = c.prepare(sql);
  if (!st) return std::nullopt;
  std::vector<Param> params = whereParams;
  params.insert(params.end(), cs.params.begin(), cs.params.end());
  st.bind(std::span<const Param>(params));
  if (st.step() != Step::Row) return std::nullopt;
  return st.int64(0) >= batch;
}

// Whether the first rows holding the text stand within the first rows of the order: the
// first of a sample of them (the index gives them in no order of the view's) bounds where
// the first stands, and it is compared with the key that many rows into the table's order
// (no further than walking them costs less than sorting the text's rows). Only which way
// finds the page hangs on it, not the page, so that key is kept a while (containsOrderBound)
// rather than counting the rows before the text's at every search: the count took a fifth of
// a common text's first page. Over every row of the table, not only the view's: fewer of the
// view's rows stand before it.
std::optional<bool> View::Impl::textStartsEarly(Connection& c, const TableSql& pt,
                                                const std::vector<std::int64_t>& sample) const {
  constexpr int kEarlyRows = 50000;
  if (cols.empty() || cols[0].table != 0) return false;
  const Dialect& d = c.dialect();
  const std::string& alias = tables[0].alias;
  const std::string& first = cols[0].expr;
  const bool desc = cols[0].descending;
  bool fewer = false;
  const std::optional<Param> bound =
      containsOrderBound(c, "SELECT " + first + " FROM " + pt.table + " " + d.quote(alias) + " ORDER BY " + first +
                                (desc ? " DESC" : "") + " LIMIT 1 OFFSET " + std::to_string(kEarlyRows - 1),
                         fewer);
  if (!bound) return std::nullopt;
  if (fewer) return true;  // the whole table is fewer rows than that
  const ContainsSql ids = rowIdsCondition(d, alias, sample);
  const std::string sql = "SELECT CASE WHEN (SELECT " + std::string(desc ? "max(" : "min(") + first + ") FROM " +
                          pt.table + " " + d.quote(alias) + " WHERE " + ids.sql + ") " + (desc ? ">=" : "<=") +
                          " ? THEN 1 ELSE 0 END";
  Statement st = c.prepare(sql);
  if (!st) return std::nullopt;
  std::vector<Param> params = ids.params;
  params.push_back(*bound);
  st.bind(std::span<const Param>(params));
  if (st.step() != Step::Row) return std::nullopt;
  return st.int64(0) == 1;
}

void View::Impl::buildListed(const Dialect& d) {
  // Parts judged per row may read any field: such a view reads whole rows.
  canList = !listFields.empty() && rowTerms.empty();
  listedSql.clear();
  listedFirstCol.clear();
  listedCols.assign(tables.size(), {});
  listedLoads.assign(tables.size(), {});
  listedCopies.clear();
  if (!canList) return;
  // The order's fields come too: the next page seeks from the last row's values.
  auto want = [&](const FieldLoc& f) { listedCols[static_cast<std::size_t>(f.table)].push_back(columnIndex(f)); };
  for (const FieldLoc& f : listFields) want(f);
  for (const RangeSpec& r : ranges) want(r.field);
  for (const ViewTable& vt : tables)
    for (const FieldLoc& pf : vt.parentFields) want(pf);
  for (const OrderCol& oc : cols)
    if (oc.column >= 0) listedCols[static_cast<std::size_t>(oc.table)].push_back(oc.column);
  int col = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    std::vector<int>& read = listedCols[t];
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    const TableSql& ts = sqlOf(static_cast<int>(t));
    const std::string& alias = tables[t].alias;
    listedSql += (t ? ", " : "") + qualified(d, alias, kRowIdColumn) + ", " + qualified(d, alias, kVersionColumn);
    for (int c : read) listedSql += ", " + qualified(d, alias, ts.columns[static_cast<std::size_t>(c)].name);
    listedFirstCol.push_back(col);
    col += 2 + static_cast<int>(read.size());
    std::vector<std::size_t> texts;
    for (int c : read) {
      const ColumnInfo& ci = ts.columns[static_cast<std::size_t>(c)];
      const FieldDef& f = tables[t].def->fields[static_cast<std::size_t>(ci.field)];
      texts.push_back(f.offset + f.elementSize * static_cast<std::size_t>(ci.element));
      const bool text = ci.type == FieldType::String || ci.type == FieldType::Memo;
      // What loadColumn reads as an integer: all but texts, reals, blobs and decimals.
      const bool integer = !text && ci.type != FieldType::Real && ci.type != FieldType::SReal &&
                           ci.type != FieldType::Blob && ci.type != FieldType::Decimal;
      listedLoads[t].push_back({&ci, text ? f.io->setText : nullptr, integer ? f.io->setInt : nullptr, texts.back()});
    }
    listedCopies.emplace_back(*tables[t].def, &texts);
  }
}

std::vector<Param> View::Impl::rowValues(const Walk& w, std::size_t row) const {
  std::vector<Param> out;
  out.reserve(cols.size());
  for (const OrderCol& oc : cols) {
    const RowPool& pool = *w.pools[static_cast<std::size_t>(oc.table)];
    if (oc.column < 0) {
      out.emplace_back(pool.rowIds[row]);
      continue;
    }
    const TableSql& ts = sqlOf(oc.table);
    Param p = fieldParam(ts, ts.columns[static_cast<std::size_t>(oc.column)], pool.records[row], oc.folded);
    // Every row of a page comes here: its text is copied only when it holds the byte to lift.
    if (p.type() == Param::Type::Text && p.asBytes().find('\xff') != std::string::npos)
      p = Param(seekableText(p.asBytes()));
    out.push_back(std::move(p));
  }
  return out;
}

const WalkQuery& View::Impl::walkQuery(const Dialect& d, const WalkQuery& wanted) {
  for (const WalkQuery& q : queries)
    if (q.sameWay(wanted)) return q;
  WalkQuery& q = queries[nextQuery];
  nextQuery = (nextQuery + 1) % queries.size();
  q = wanted;
  q.made = ++queriesMade;
  const bool forward = wanted.forward;
  const std::string& select = wanted.listed ? listedSql : selectSql;
  std::vector<std::string> exprs;
  std::vector<bool> desc;
  for (const OrderCol& oc : cols) {
    exprs.push_back(oc.expr);
    desc.push_back(oc.descending);
  }
  std::string order;
  for (const std::string& hi : blocks.blockHi) order += hi + (forward ? " ASC, " : " DESC, ");
  for (std::size_t i = 0; i < exprs.size(); ++i)
    order += (i ? ", " : "") + exprs[i] + ((desc[i] != !forward) ? " DESC" : " ASC");
  // In places, the place alone: the index gives the documents in its order, and stops at a page.
  if (!placeOrder.empty()) order = placeOrder + (forward ? " ASC" : " DESC");
  // The places' side of a seek: from the place of the first row past the position (none past
  // it: no place, and no row), its parameters after the rows'.
  auto placeSeek = [&](SeekFrom from, std::size_t count, std::string& cond, std::vector<int>& params) {
    if (placeOrder.empty()) return;
    const bool fwd = from == SeekFrom::After || from == SeekFrom::AtOrAfter;
    const SeekCondition sc = seekOver(exprs, desc, from, count);
    std::string by;
    for (std::size_t i = 0; i < exprs.size(); ++i) by += (i ? ", " : "") + exprs[i] + (fwd ? " ASC" : " DESC");
    cond += (cond.empty() ? "" : " AND ") + placeOrder + (fwd ? " >= (" : " <= (") + placeBoundFrom + " WHERE " +
            sc.sql + " ORDER BY " + by + " LIMIT 1)";
    params.insert(params.end(), sc.params.begin(), sc.params.end());
  };
  // The blocks' side of a seek, its parameters after the rows'.
  auto blockSeek = [&](SeekFrom from, std::size_t count, std::string& cond, std::vector<int>& params) {
    if (blocks.blockHi.empty()) return;
    const SeekCondition bc = containsBlockSeek(blocks, from, count);
    cond += (cond.empty() ? "" : " AND ") + bc.sql;
    for (int i : bc.params) params.push_back(i < 0 ? kGramParam : i);
  };
  std::string sql = "SELECT " + select + " FROM " + queryFrom;
  std::string cond = where;
  std::vector<int> params{kConditionParams};
  // A contains walk from an end (and its far end, from the other) starts where the text's
  // rows can stand: each bound worked out once for the statement, ahead of the rest.
  std::string with;
  std::vector<int> withParams;
  auto fromEnd = [&](bool start) {
    if (blocks.blockHi.empty() || blocks.lower.empty()) return std::string();
    const char* name = start ? "crv_from_start" : "crv_from_end";
    if (with.find(name) == std::string::npos) {
      with += std::string(with.empty() ? "WITH " : ", ") + name + " AS MATERIALIZED (SELECT " +
              (start ? blocks.lower : blocks.upper) + " AS v) ";
      withParams.push_back(start ? kLowerParams : kUpperParams);
    }
    return " AND " + blocks.blockHi[0] + (start ? " >= " : " <= ") + "(SELECT v FROM " + name + ")";
  };
  if (wanted.farAsking) {
    // The first order field of the last row, one lookup of the order's index.
    const OrderCol& lead = cols.front();
    const ColumnInfo& fc = sqlOf(lead.table).columns[static_cast<std::size_t>(lead.column)];
    std::string back;
    for (const std::string& hi : blocks.blockHi) back += hi + (forward ? " DESC, " : " ASC, ");
    for (std::size_t i = 0; i < exprs.size(); ++i)
      back += (i ? ", " : "") + exprs[i] + ((desc[i] != forward) ? " DESC" : " ASC");
    if (!placeOrder.empty()) back = placeOrder + (forward ? " DESC" : " ASC");
    const std::string farCond = cond.empty() ? "" : " WHERE " + cond + fromEnd(!forward);
    sql = "SELECT " + select + ", (SELECT " + columnSql(d, lead.table, fc.name, blankSql(fc)) + " FROM " +
          queryFrom + farCond + " ORDER BY " + back + " LIMIT 1) FROM " + queryFrom;
    // The select list's parameters come first.
    params.insert(params.begin(), kConditionParams);
  }
  if (!wanted.seek && !cond.empty()) cond += fromEnd(forward);
  if (wanted.asking) {
    // The rows the seek leaves out, as one lookup of the order's index.
    SeekFrom other = SeekFrom::Before;
    switch (wanted.from) {
      case SeekFrom::After: other = SeekFrom::AtOrBefore; break;
      case SeekFrom::AtOrAfter: other = SeekFrom::Before; break;
      case SeekFrom::Before: other = SeekFrom::AtOrAfter; break;
      case SeekFrom::AtOrBefore: other = SeekFrom::After; break;
    }
    SeekCondition oc = seekOver(exprs, desc, other, wanted.count);
    // The select list's parameters come first.
    std::vector<int> inner{kConditionParams};
    inner.insert(inner.end(), oc.params.begin(), oc.params.end());
    blockSeek(other, wanted.count, oc.sql, inner);
    placeSeek(other, wanted.count, oc.sql, inner);
    sql = "SELECT " + select + ", CASE WHEN EXISTS (SELECT 1 FROM " + queryFrom + " WHERE " +
          (cond.empty() ? "" : cond + " AND ") + oc.sql + ") THEN 1 ELSE 0 END FROM " + queryFrom;
    params.insert(params.begin(), inner.begin(), inner.end());
  }
  if (wanted.seek) {
    // Where the seek goes on past the primary table's columns into a one-to-many join's row
    // id, the primary table's part of it goes first on its own, so the index of the order
    // starts the walk at the position rather than at the start of the range.
    // Likewise the leading columns a range holds to one value are left out of that part: the
    // database then takes the equality and the rest of the position both from the index.
    std::size_t primary = 0;
    while (primary < wanted.count && primary < cols.size() && cols[primary].table == 0) ++primary;
    std::size_t fixed = 0;
    while (fixed < primary && heldByRange(cols[fixed])) ++fixed;
    if (fixed < primary && (fixed > 0 || primary < wanted.count)) {
      const bool fwd = wanted.from == SeekFrom::After || wanted.from == SeekFrom::AtOrAfter;
      const std::vector<std::string> partExprs(exprs.begin() + static_cast<std::ptrdiff_t>(fixed),
                                               exprs.begin() + static_cast<std::ptrdiff_t>(primary));
      const std::vector<bool> partDesc(desc.begin() + static_cast<std::ptrdiff_t>(fixed),
                                       desc.begin() + static_cast<std::ptrdiff_t>(primary));
      SeekCondition pc =
          seekOver(partExprs, partDesc, fwd ? SeekFrom::AtOrAfter : SeekFrom::AtOrBefore, primary - fixed);
      cond += (cond.empty() ? "" : " AND ") + pc.sql;
      for (int i : pc.params) params.push_back(static_cast<int>(fixed) + i);
    }
    SeekCondition sc = seekOver(exprs, desc, wanted.from, wanted.count);
    cond += (cond.empty() ? "" : " AND ") + sc.sql;
    params.insert(params.end(), sc.params.begin(), sc.params.end());
    blockSeek(wanted.from, wanted.count, cond, params);
    placeSeek(wanted.from, wanted.count, cond, params);
    // The server does not carry a bound from one side of a join to the other: the second
    // walk, left unbounded, would read its entries from the first on every page down.
    if (!alsoSeek.empty()) {
      SeekCondition more = seekOver(alsoSeek, desc, wanted.from, wanted.count);
      cond += " AND " + more.sql;
      params.insert(params.end(), more.params.begin(), more.params.end());
    }
  }
  // The limit is written into the text, not bound: with a bound limit PostgreSQL costs
  // the statement's generic plan for a tenth of the table and so plans every run afresh,
  // which cost as much as the run itself on a page of 50 rows.
  sql += (cond.empty() ? "" : " WHERE " + cond) + " ORDER BY " + order + " LIMIT " + std::to_string(wanted.limit);
  sql = with + sql;
  params.insert(params.begin(), withParams.begin(), withParams.end());
  q.sql = std::move(sql);
  q.params = std::move(params);
  return q;
}

void View::Impl::settleContinue(Walk& w) const {
  if (!w.continuePending) return;
  w.continueValues = rowValues(w, w.continueSlot);
  w.continuePending = false;
}

bool View::Impl::fetch(Connection& c, Walk& w, bool forward, bool resume) {
  if (resume) settleContinue(w);
  const bool listed = w.listed;
  const std::vector<int>& first = listed ? listedFirstCol : firstCol;
  // A list's records hold its fields as they are now, and nothing else.
  if (w.pools.size() != tables.size() || (listed && w.poolsGen != gen)) {
    w.pools.clear();
    for (const ViewTable& vt : tables) w.pools.push_back(std::make_unique<RowPool>(vt.def));
    w.poolsGen = gen;
  }
  w.count = w.pos = 0;
  w.forward = forward;
  const bool firstBatch = !resume;
  // Buffers hold the rows while the per-row parts judge them; they get theirs back after.
  std::vector<std::unique_ptr<RowPool>> saved;
  if (!rowTerms.empty()) {
    for (const ViewTable& vt : tables) {
      saved.push_back(std::make_unique<RowPool>(vt.def));
      vt.def->copyRecord(saved.back()->slot(0), vt.buffer);
    }
  }
  bool ok = true;
  std::vector<Param> params;
  for (;;) {
    // A walk that goes on past its last batch reads on from just after that batch's last row.
    if (resume) settleContinue(w);
    const std::vector<Param>& values = resume ? w.continueValues : w.anchorValues;
    const AnchorSeek a = resume ? anchorSeek(Anchor::Row, forward, cols.size(), 0)
                                : anchorSeek(w.anchor, forward, cols.size(), w.anchorValues.size());
    if (a.nothing) return true;
    WalkQuery wanted;
    wanted.conditions = conditionsBuilt;
    wanted.listed = listed;
    wanted.forward = forward;
    wanted.seek = a.seek;
    wanted.from = a.from;
    wanted.count = a.count;
    // The far end of the order, asked in the same query as the first batch from one end.
    // Not where the search's rows are sorted whole: that doubled the first page's time, and
    // a list asks for the far end itself only once its page leaves the top.
    wanted.farAsking = askFar && firstBatch && !resume && !a.seek && rowTerms.empty() && cols.front().column >= 0 &&
                       !containsSorted;
    // Whether rows lie before where the walk starts, asked in the same query.
    wanted.asking = askOther && firstBatch && !resume && a.seek && rowTerms.empty();
    wanted.limit = w.batch == 0 ? batch : std::min(w.batch * 2, std::max(batch, 400));
    w.batch = wanted.limit;
    const bool farAsking = wanted.farAsking;
    const bool asking = wanted.asking;
    const OrderCol& lead = cols.front();
    const WalkQuery& q = walkQuery(c.dialect(), wanted);
    params.clear();
    for (const int i : q.params) {
      if (i >= 0) {
        params.push_back(values[static_cast<std::size_t>(i)]);
      } else if (i == kGramParam) {
        params.push_back(blocks.gram);
      } else if (i == kLowerParams || i == kUpperParams) {
        const std::vector<Param>& bound = i == kLowerParams ? blocks.lowerParams : blocks.upperParams;
        params.insert(params.end(), bound.begin(), bound.end());
      } else {
        params.insert(params.end(), fromParams.begin(), fromParams.end());
        params.insert(params.end(), whereParams.begin(), whereParams.end());
      }
    }
    if (q.made != lastSent) {
      lastQuery = q.sql;
      lastSent = q.made;
    }
    Statement st = c.prepare(q.sql);
    // A list's pages walk one table in the order of one of its keys, a page at a time: the
    // plan that walks that key's index serves every position. PostgreSQL, guessing the
    // filter lets fewer rows through for unknown values than for the ones at hand, planned
    // each page afresh instead, which cost as much as reading it. Not a search's pages: how
    // a text is best read depends on the text (the walk's own statements are planned once
    // above).
    const bool keyPages = listed && orderKey >= 0 && tables.size() == 1 && containsText.empty();
    if (st && (walkedSearch || keyPages)) st.planOnce();
    if (!st) {
      ok = failFromDb(c, tables[0].file.declaredName() ? tables[0].file.declaredName() : tables[0].def->name);
      break;
    }
    st.bind(std::span<const Param>(params));
    ++stats.queries;
    int rows = 0;
    std::size_t lastSlot = 0;
    for (;;) {
      Step r = st.step();
      if (r == Step::Done) break;
      if (r == Step::Failed) {
        ok = failFromDb(c, tables[0].def->name);
        break;
      }
      ++rows;
      ++stats.rowsFetched;
      if (asking && rows == 1) otherSide = st.int64(st.columnCount() - 1) != 0;
      if (farAsking && rows == 1 && !st.isNull(st.columnCount() - 1)) {
        const TableSql& ts = sqlOf(lead.table);
        const ColumnInfo& fc = ts.columns[static_cast<std::size_t>(lead.column)];
        void* rec = scratchRecord(lead.table);
        loadColumn(ts, fc, st, st.columnCount() - 1, rec);
        const FieldDef& fd = tables[static_cast<std::size_t>(lead.table)].def->fields[static_cast<std::size_t>(fc.field)];
        const void* e = fd.element(rec, fc.element);
        farEnd = fd.bind ? fd.bind->read(e, false) : Value(fd.io->getText(e));
      }
      const std::size_t slot = w.count;
      for (std::size_t t = 0; t < tables.size(); ++t) {
        RowPool& pool = *w.pools[t];
        void* rec = pool.slot(slot);
        const TableSql& ts = sqlOf(static_cast<int>(t));
        // Only an outer join's table can be missing from a row.
        if (!tables[t].inner && st.isNull(first[t])) {
          tables[t].def->clearRecord(rec);
          pool.rowIds[slot] = 0;
          pool.versions[slot] = 0;
        } else if (listed) {
          pool.rowIds[slot] = st.int64(first[t]);
          pool.versions[slot] = st.int64(first[t] + 1);
          int col = first[t] + 2;
          for (const ListedLoad& l : listedLoads[t]) {
            if (l.setText) {
              l.setText(static_cast<char*>(rec) + l.at, st.text(col));
            } else if (l.setInt) {
              l.setInt(static_cast<char*>(rec) + l.at, st.int64(col));
            } else {
              loadColumn(ts, *l.column, st, col, rec);
            }
            ++col;
          }
        } else {
          loadRow(ts, st, first[t], rec, &pool.rowIds[slot], &pool.versions[slot]);
        }
      }
      lastSlot = slot;
      bool accept = true;
      if (!rowTerms.empty()) {
        for (std::size_t t = 0; t < tables.size(); ++t)
          tables[t].def->copyRecord(tables[t].buffer, w.pools[t]->records[slot]);
        for (const Node* term : rowTerms) {
          ++stats.rowEvaluations;
          clearError();
          Value v = evaluate(*term);
          // A part that cannot be evaluated for a row keeps the row out.
          if (ERRORCODE() != 0 || !v.toBool()) {
            accept = false;
            break;
          }
        }
      }
      if (accept) ++w.count;
    }
    if (!ok) break;
    w.last = rows < wanted.limit;
    if (rows > 0) {
      // The next batch goes on after the last row the database returned, taken or not.
      w.continueSlot = lastSlot;
      w.continuePending = true;
    }
    if (w.count > 0 || w.last) break;
    resume = true;
  }
  for (std::size_t t = 0; t < saved.size(); ++t) tables[t].def->copyRecord(tables[t].buffer, saved[t]->records[0]);
  w.epoch = threadDb().epoch;
  w.gens.clear();
  for (const ViewTable& vt : tables) w.gens.push_back(writeGen(*vt.def));
  if (ok) clearError();
  return ok;
}

void View::Impl::serve(Walk& w) {
  const std::size_t i = w.pos++;
  if (w.states.size() != tables.size() || w.statesEpoch != w.epoch) {
    w.states.clear();
    for (const ViewTable& vt : tables) w.states.push_back(&stateOf(*vt.def, vt.buffer));
    w.statesEpoch = w.epoch;
  }
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const ViewTable& vt = tables[t];
    RowPool& pool = *w.pools[t];
    FileState& s = *w.states[t];
    if (pool.rowIds[i] != 0) {
      (w.listed && t < listedCopies.size() ? listedCopies : copies)[t](vt.buffer, pool.records[i]);
      // A list's row is not whole: it is no row to write back.
      s.hasCurrent = !w.listed;
      s.noCurrentError = Err::RecordNotFound;
      s.rowId = pool.rowIds[i];
      s.version = pool.versions[i];
    } else {
      vt.def->clearRecord(vt.buffer);
      s.hasCurrent = false;
      s.noCurrentError = Err::RecordNotFound;
    }
  }
  w.anchor = Anchor::Served;
}

bool View::Impl::step(bool forward, bool listed) {
  followSetting();
  if (!isOpen) {
    setError(Err::FileNotOpen, {}, tables[0].def->name);
    return false;
  }
  Connection* c = liveConnection();
  if (!c) return false;
  Walk& w = walk;
  listed = listed && canList;
  bool fresh = w.epoch == threadDb().epoch;
  if (fresh && w.pos < w.count) {
    for (std::size_t t = 0; t < tables.size() && fresh; ++t) {
      if (writeGen(*tables[t].def) == w.gens[t]) continue;
      fresh = rowsStillFresh(*tables[t].def, w.gens[t], &w.pools[t]->rowIds[w.pos], w.count - w.pos);
      if (fresh) w.gens[t] = writeGen(*tables[t].def);
    }
  }
  // Rows read whole serve a list as well; a list's rows serve no whole read.
  const bool fits = listed || !w.listed;
  if (w.anchor == Anchor::Served && w.forward == forward && fresh && fits && w.pos < w.count) {
    serve(w);
    clearError();
    return true;
  }
  bool resume = false;
  if (w.anchor == Anchor::Served) {
    if (w.forward == forward && fresh && fits && w.pos >= w.count) {
      if (w.last) {
        w.anchor = forward ? Anchor::PastEnd : Anchor::BeforeStart;
        w.count = w.pos = 0;
        setError(Err::RecordNotAvailable, {}, tables[0].def->name);
        return false;
      }
      resume = true;
      settleContinue(w);  // before the pools go below
    } else {
      w.anchorValues = rowValues(w, w.pos - 1);
      w.anchor = Anchor::Row;
    }
  }
  if (!resume) w.batch = 0;
  if (w.listed != listed) {
    // The pools' records are whole or listed throughout: unread fields stay blank.
    w.pools.clear();
    w.listed = listed;
  }
  if (!fetch(*c, w, forward, resume)) return false;
  if (w.count == 0) {
    w.anchor = forward ? Anchor::PastEnd : Anchor::BeforeStart;
    setError(Err::RecordNotAvailable, {}, tables[0].def->name);
    return false;
  }
  serve(w);
  clearError();
  return true;
}

// ---- the view --------------------------------------------------------------------------------------

View::View(const File& primary) : impl_(std::make_unique<Impl>()) {
  followSetting();
  ViewTable vt{primary, &primary.table(), primary.buffer(), -1, {}, true, "t0"};
  impl_->tables.push_back(std::move(vt));
}

View::~View() = default;

View& View::join(const File& table, const Key& key, std::vector<FieldName> parentFields, bool inner) {
  Impl& v = *impl_;
  ViewTable vt{table, &table.table(), table.buffer(), key.index, {}, inner, "t" + std::to_string(v.tables.size())};
  if (parentFields.empty() || &key.table() != vt.def) {
    setError(Err::InvalidRecord, "A join takes a key of the joined table and the parent fields its parts equal",
             vt.def->name);
    v.filterError = Err::InvalidRecord;
    return *this;
  }
  for (const FieldName& f : parentFields) {
    FieldLoc loc = v.locate(f);
    if (!loc || &key.table() != vt.def ||
        vt.parentFields.size() >= key.def().parts.size()) {
      setError(Err::UnknownName, "A join names a field that is not in the view: " + f.label(), vt.def->name);
      v.filterError = Err::UnknownName;
      return *this;
    }
    vt.parentFields.push_back(loc);
  }
  v.tables.push_back(std::move(vt));
  ++v.gen;
  clearError();
  return *this;
}

bool View::setOrder(const Key& key) {
  Impl& v = *impl_;
  if (&key.table() != v.tables[0].def) {
    setError(Err::InvalidRecord, "The order's key belongs to another table", v.tables[0].def->name);
    return false;
  }
  v.orderKey = key.index;
  v.order.clear();
  v.orderSet = true;
  ++v.gen;
  clearError();
  return true;
}

bool View::setOrder(std::string_view text) {
  Impl& v = *impl_;
  std::vector<OrderItem> items;
  std::size_t depth = 0, start = 0;
  auto item = [&](std::string_view part) -> bool {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.empty()) return true;
    OrderItem it;
    if (part.front() == '+' || part.front() == '-') {
      it.descending = part.front() == '-';
      part.remove_prefix(1);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    }
    if (part.size() > 7 && UPPER(part.substr(0, 6)) == "UPPER(" && part.back() == ')') {
      it.upper = true;
      part = part.substr(6, part.size() - 7);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    }
    it.field = v.locate(FieldName(part));
    if (!it.field) {
      setError(Err::UnknownName, "The order names a field that is not in the view: " + std::string(part),
               v.tables[0].def->name);
      return false;
    }
    items.push_back(it);
    return true;
  };
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '(') ++depth;
    if (i < text.size() && text[i] == ')' && depth > 0) --depth;
    if (i == text.size() || (text[i] == ',' && depth == 0)) {
      if (!item(text.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  v.order = std::move(items);
  v.orderKey = -1;
  v.orderSet = true;
  ++v.gen;
  clearError();
  return true;
}

void View::addRange(FieldName field, Bound low, Bound high) {
  Impl& v = *impl_;
  FieldLoc f = v.locate(field);
  if (!f) {
    setError(Err::UnknownName, "A range names a field that is not in the view: " + field.label(), v.tables[0].def->name);
    v.filterError = Err::UnknownName;
    return;
  }
  v.ranges.push_back({f, std::move(low), std::move(high), false});
  ++v.gen;
  clearError();
}

void View::addRange(FieldName field, Bound equal) {
  Impl& v = *impl_;
  FieldLoc f = v.locate(field);
  if (!f) {
    setError(Err::UnknownName, "A range names a field that is not in the view: " + field.label(), v.tables[0].def->name);
    v.filterError = Err::UnknownName;
    return;
  }
  Bound high = equal;
  v.ranges.push_back({f, std::move(equal), std::move(high), true});
  ++v.gen;
  clearError();
}

void View::clearRanges() {
  impl_->ranges.clear();
  ++impl_->gen;
}

void installFieldResolver() {
  thread_local bool installed = false;
  if (installed) return;
  installed = true;
  setFieldResolver([](std::string_view name) -> std::optional<BoundRef> {
    FieldRef f = findField(name);
    if (!f || !f.field->bind) return std::nullopt;
    return BoundRef(f.address(), f.field->bind);
  });
}

bool View::setFilter(std::string_view text) {
  Impl& v = *impl_;
  v.filterText = std::string(text);
  v.filter = Expression();
  v.filterError = 0;
  ++v.gen;
  std::string_view trimmed = clipView(text);
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  if (trimmed.empty()) {
    clearError();
    return true;
  }
  installFieldResolver();
  v.filter = parseExpression(text);
  if (!v.filter.ok()) {
    v.filterError = v.filter.error().code ? v.filter.error().code : Err::BadExpression;
    setError(v.filterError, v.filter.error().message, v.tables[0].def->name);
    return false;
  }
  clearError();
  return true;
}

const std::string& View::filter() const { return impl_->filterText; }

void View::setBatchSize(int rows) { impl_->batch = std::clamp(rows, 1, 1000); }

namespace {
bool openWith(View::Impl& v, Anchor anchor, std::vector<Param> values) {
  followSetting();
  v.isOpen = false;
  if (v.filterError) {
    setError(v.filterError, "The view's filter or shape is not valid", v.tables[0].def->name);
    return false;
  }
  Connection* c = liveConnection();
  if (!c || !v.build(*c)) return false;
  // The records of the last walk's batches serve the next one while the view's shape holds.
  std::vector<std::unique_ptr<RowPool>> pools;
  const bool listed = v.walk.listed;
  if (v.walk.poolsGen == v.gen) pools = std::move(v.walk.pools);
  v.walk = Walk{};
  v.walk.pools = std::move(pools);
  v.walk.listed = listed;
  v.walk.poolsGen = v.gen;
  v.walk.anchor = anchor;
  v.walk.anchorValues = std::move(values);
  v.otherSide.reset();
  v.farEnd.reset();
  v.isOpen = true;
  clearError();
  return true;
}
}  // namespace

bool View::open() { return openWith(*impl_, Anchor::Ends, {}); }

bool View::openAtBuffer() {
  Impl& v = *impl_;
  if (!openWith(v, Anchor::Ends, {})) return false;
  std::vector<Param> values;
  for (std::size_t i = 0; i < v.userCols; ++i) {
    const OrderCol& oc = v.cols[i];
    const TableSql& ts = v.sqlOf(oc.table);
    Param p = fieldParam(ts, ts.columns[static_cast<std::size_t>(oc.column)], v.tables[static_cast<std::size_t>(oc.table)].buffer,
                         oc.folded);
    if (p.type() == Param::Type::Text) p = Param(seekableText(p.asBytes()));
    values.push_back(std::move(p));
  }
  v.walk.anchor = values.empty() ? Anchor::Ends : Anchor::Values;
  v.walk.anchorValues = std::move(values);
  return true;
}

bool View::openAt(std::span<const Value> leading) {
  Impl& v = *impl_;
  if (!openWith(v, Anchor::Ends, {})) return false;
  std::vector<Param> values;
  for (std::size_t i = 0; i < leading.size() && i < v.userCols; ++i) {
    const OrderCol& oc = v.cols[i];
    const TableSql& ts = v.sqlOf(oc.table);
    const ColumnInfo& c = ts.columns[static_cast<std::size_t>(oc.column)];
    FieldLoc f{oc.table, c.field, c.element};
    values.push_back(v.valueParam(f, leading[i], oc.folded));
  }
  v.walk.anchor = values.empty() ? Anchor::Ends : Anchor::Values;
  v.walk.anchorValues = std::move(values);
  return true;
}

bool View::openAt(const ViewPosition& position, bool inclusive) {
  Impl& v = *impl_;
  if (!openWith(v, Anchor::Ends, {})) return false;
  if (position.values.size() != v.cols.size()) {
    v.isOpen = false;
    setError(Err::RecordNotFound, "The position belongs to another order", v.tables[0].def->name);
    return false;
  }
  v.walk.anchor = inclusive ? Anchor::RowIncluded : Anchor::Row;
  v.walk.anchorValues = position.values;
  return true;
}

void View::close() {
  impl_->isOpen = false;
  impl_->walk = Walk{};
}

bool View::isOpen() const { return impl_->isOpen; }

bool View::next() { return impl_->step(true, false); }
bool View::previous() { return impl_->step(false, false); }

int View::fetch(int rows, bool forward, const std::function<void()>& eachRow, Fields fields) {
  int n = 0;
  while (n < rows && impl_->step(forward, fields == Fields::Listed)) {
    ++n;
    if (eachRow) eachRow();
  }
  if (n > 0 && ERRORCODE() == Err::RecordNotAvailable) clearError();
  return n;
}

void View::askOtherSide(bool ask) { impl_->askOther = ask; }

std::optional<bool> View::otherSide() const { return impl_->otherSide; }

void View::askFarEnd(bool ask) { impl_->askFar = ask; }

const std::optional<Value>& View::farEnd() const { return impl_->farEnd; }

ViewPosition View::position() const {
  const Walk& w = impl_->walk;
  if (w.anchor != Anchor::Served || w.pos == 0) return {};
  return ViewPosition{impl_->rowValues(w, w.pos - 1)};
}

bool View::atEnd() const {
  const Walk& w = impl_->walk;
  return w.anchor == Anchor::Served && w.pos > 0 && w.pos >= w.count && w.last;
}

std::int64_t View::rowId() const {
  const Walk& w = impl_->walk;
  if (w.anchor != Anchor::Served || w.pos == 0 || w.pools.empty()) return 0;
  return w.pools[0]->rowIds[w.pos - 1];
}

bool View::setListFields(const std::vector<FieldName>& fields) {
  Impl& v = *impl_;
  v.listFields.clear();
  ++v.gen;
  for (const FieldName& f : fields) {
    FieldLoc loc = v.locate(f);
    if (!loc) {
      v.listFields.clear();
      setError(Err::UnknownName, "A list field is not in the view: " + f.label(), v.tables[0].def->name);
      return false;
    }
    v.listFields.push_back(loc);
  }
  clearError();
  return true;
}

struct View::KeptBuffers::Table {
  const TableDef* def = nullptr;
  void* buffer = nullptr;
  std::unique_ptr<void, void (*)(void*)> record{nullptr, nullptr};
  bool hasCurrent = false;
  std::int64_t rowId = 0, version = 0;
  int noCurrentError = Err::RecordNotFound;
};

View::KeptBuffers::KeptBuffers(View& view) {
  for (const ViewTable& vt : view.impl_->tables) {
    auto t = std::make_shared<Table>();
    t->def = vt.def;
    t->buffer = vt.buffer;
    t->record = std::unique_ptr<void, void (*)(void*)>(vt.def->newRecord(), vt.def->deleteRecord);
    vt.def->copyRecord(t->record.get(), vt.buffer);
    const FileState& s = stateOf(*vt.def, vt.buffer);
    t->hasCurrent = s.hasCurrent;
    t->rowId = s.rowId;
    t->version = s.version;
    t->noCurrentError = s.noCurrentError;
    tables_.push_back(std::move(t));
  }
}

View::KeptBuffers::~KeptBuffers() {
  for (const std::shared_ptr<Table>& t : tables_) {
    t->def->copyRecord(t->buffer, t->record.get());
    FileState& s = stateOf(*t->def, t->buffer);
    s.hasCurrent = t->hasCurrent;
    s.rowId = t->rowId;
    s.version = t->version;
    s.noCurrentError = t->noCurrentError;
  }
}

std::int64_t View::records() {
  Impl& v = *impl_;
  followSetting();
  if (v.filterError) {
    setError(v.filterError, "The view's filter or shape is not valid", v.tables[0].def->name);
    return 0;
  }
  Connection* c = liveConnection();
  if (!c) return 0;
  if (!v.isOpen && !v.build(*c)) return 0;
  if (v.rowTerms.empty()) {
    Statement st = c->prepare("SELECT count(*) FROM " + v.queryFrom + (v.where.empty() ? "" : " WHERE " + v.where));
    if (!st) {
      failFromDb(*c, v.tables[0].def->name);
      return 0;
    }
    std::vector<Param> params = v.fromParams;
    params.insert(params.end(), v.whereParams.begin(), v.whereParams.end());
    st.bind(std::span<const Param>(params));
    ++v.stats.queries;
    if (st.step() != Step::Row) {
      failFromDb(*c, v.tables[0].def->name);
      return 0;
    }
    std::int64_t n = st.int64(0);
    clearError();
    return n;
  }
  // Parts only the runtime can judge: walk every row (the buffers come back as they were).
  Walk w;
  const int keep = v.batch;
  v.batch = 500;
  std::int64_t n = 0;
  bool resume = false;
  for (;;) {
    if (!v.fetch(*c, w, true, resume)) {
      v.batch = keep;
      return 0;
    }
    n += static_cast<std::int64_t>(w.count);
    if (w.last) break;
    resume = true;
  }
  v.batch = keep;
  clearError();
  return n;
}

const View::Stats& View::stats() const { return impl_->stats; }
const std::string& View::whereSql() const { return impl_->where; }
const std::string& View::querySql() const { return impl_->lastQuery; }

void View::setContains(std::string_view text) {
  impl_->containsText = std::string(searchText(text));
  ++impl_->gen;
}

const std::string& View::contains() const { return impl_->containsText; }

bool View::containsLimited() const { return impl_->containsLimited; }

bool OPEN(View& view) { return view.open(); }
bool SET(View& view) { return view.open(); }
bool NEXT(View& view) { return view.next(); }
bool PREVIOUS(View& view) { return view.previous(); }
bool CLOSE(View& view) {
  view.close();
  clearError();
  return true;
}
std::int64_t RECORDS(View& view) { return view.records(); }
ViewPosition POSITION(View& view) { return view.position(); }
bool RESET(View& view, const ViewPosition& position) { return view.openAt(position, true); }

bool View::hasField(FieldName field) const { return static_cast<bool>(impl_->locate(field)); }

}  // namespace crv::db
