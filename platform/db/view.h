#pragma once
// Views: a primary table with joined tables, in an order, within ranges, through a filter --
// what a list window, a report or a process walks. Rows come a batch at a time by keyset
// seeks in the order (never OFFSET), so the first page of a million rows comes as fast as
// the first page of ten.
//
//   View v(ARCUST);
//   v.setOrder("+UPPER(ARC:CustomerName),-ARC:Phone");   // or v.setOrder(ARC.KEYCUSTOMERNAME)
//   v.join(ARINV, ARI.KEYCUSTOMERID, {ARC.CustomerID});   // outer; pass true for inner
//   v.addRange(ARC.Type, Bound(typeWanted));               // read when the view opens
//   v.setFilter("(ShowActive=1 AND ARC:Active=1) OR (ShowInactive=1 AND ARC:Active=0)");
//   v.open();  while (v.next()) { ...ARC and ARI hold the row... }
//
// The filter is the runtime's expression text, parsed against this thread's bindings when it
// is set. When the view opens, the parts of it that SQL can answer exactly -- comparisons,
// AND, OR, NOT, integer arithmetic and UPPER, LOWER, CLIP, SUB, LEN, INLIST, INSTRING over
// fields, bound variables and literals -- go to the database as a WHERE with bound
// parameters (a bound variable's value is read at that moment and passed as a parameter);
// the rest is evaluated for each row after the row is in the buffers. A part the database
// answers only in part (an OR with a bound procedure on one side) also narrows the rows
// fetched before the evaluation decides.
//
// Every row fills this thread's buffers of every table in the view (a missing outer-joined
// row leaves its buffer blank) and becomes each file's row read last, so PUT(ARCUST) after
// NEXT of a view writes the row shown.
//
// A list pages through only what it shows: given its fields (setListFields), fetch(...,
// Fields::Listed) reads those, the order's and the ranges' fields and each row's id, and
// leaves the rest of the row blank. Such a row is not its file's row read last (a PUT would
// write the blanks): a row to change or hand to a form is read again whole.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/value.h"

namespace crv::db {

// A field of a view's tables: the buffer's field itself (ARC.CustomerName, ARC.Aging[2]) or
// its label ("ARC:CustomerName").
class FieldName {
 public:
  FieldName(const char* label) : label_(label ? label : "") {}
  FieldName(std::string_view label) : label_(label) {}
  FieldName(const std::string& label) : label_(label) {}
  template <class T>
    requires(!std::is_same_v<T, std::string> && !std::is_same_v<T, std::string_view> && !std::is_array_v<T> &&
             !std::is_pointer_v<T>)
  FieldName(const T& field) : address_(&field) {}
  // The field at this address of a table's buffer (a bound field's address).
  static FieldName at(const void* address) {
    FieldName f("");
    f.address_ = address;
    return f;
  }

  const void* address() const { return address_; }
  const std::string& label() const { return label_; }

 private:
  const void* address_ = nullptr;
  std::string label_;
};

// A range limit: a value, or a variable read each time the view opens.
class Bound {
 public:
  // A variable (a non-const lvalue the expressions can bind): read at each open.
  template <class T>
    requires(Bindable<T> && !std::is_const_v<T>)
  Bound(T& variable) : ref_(BoundRef::of(variable)) {}
  // A value: taken now.
  template <class T>
    requires(std::is_constructible_v<Value, T &&> &&
             !(std::is_lvalue_reference_v<T> && Bindable<std::remove_reference_t<T>> &&
               !std::is_const_v<std::remove_reference_t<T>>))
  Bound(T&& value) : value_(std::forward<T>(value)) {}

  Value get() const { return ref_ ? ref_.read() : value_; }

 private:
  Value value_;
  BoundRef ref_;
};

// Where a row stands in a view's order; taken from the row read last, opened at later.
struct ViewPosition {
  std::vector<Param> values;
  bool valid() const { return !values.empty(); }
  friend bool operator==(const ViewPosition&, const ViewPosition&) = default;
};

class View {
 public:
  explicit View(const File& primary);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // ---- shape (before open) ----
  // Joins `table` by `key`: its leading parts equal the parent fields (fields of tables
  // already in the view). An outer join keeps parent rows without a match.
  View& join(const File& table, const Key& key, std::vector<FieldName> parentFields, bool inner = false);
  // The order: a key of the primary table, or a list "+UPPER(ARC:CustomerName),-ARC:Phone"
  // of fields of the view's tables, each ascending (+, the default) or descending (-),
  // optionally under UPPER. False (ERRORCODE 801) when a name is not a field of the view.
  // Without an order the view walks the primary table's file order.
  bool setOrder(const Key& key);
  bool setOrder(std::string_view order);
  // Rows whose field lies between low and high (or equals a value), read at open.
  void addRange(FieldName field, Bound low, Bound high);
  void addRange(FieldName field, Bound equal);
  void clearRanges();
  // The filter text; "" for none. False when it does not parse (ERRORCODE 800/801/802); a
  // view whose filter did not parse refuses to open rather than show unfiltered rows.
  bool setFilter(std::string_view filter);
  const std::string& filter() const;
  // Rows whose search fields (the primary table's "search=" option) contain the text, in any
  // case, answered from the table's search index (platform/db/search.h); "" for all rows.
  // A view of a table without search fields refuses to open while a text is set.
  void setContains(std::string_view text);
  const std::string& contains() const;
  // True when the last open searched only a slice of the table (a text too short for the index).
  bool containsLimited() const;
  // Rows fetched per round trip (a list asks for its page size).
  void setBatchSize(int rows);
  // The fields a list shows (of any of the view's tables), for fetches of Fields::Listed.
  // False (ERRORCODE 801) when a name is not a field of the view; the list then reads whole rows.
  bool setListFields(const std::vector<FieldName>& fields);

  // ---- reading ----
  // Opens at the start: next() reads the first row, previous() the last.
  bool open();
  // Opens at the buffers' values of the order's fields: next() reads the first row at or
  // after them, previous() the last row at or before them (a locator's jump).
  bool openAtBuffer();
  // The same at given values of the order's leading fields ("first name >= 'Sm'").
  bool openAt(std::span<const Value> leading);
  // Opens at a row seen before: next() reads the rows after it, previous() those before it
  // (with `inclusive`, the row itself first).
  bool openAt(const ViewPosition& position, bool inclusive = false);
  void close();
  bool isOpen() const;

  bool next();      // 33 at the end
  bool previous();  // 33 at the start
  // What a fetch reads of each row: all of it, or the list's fields (see above). A view
  // without list fields, or whose filter has parts evaluated per row, reads whole rows.
  enum class Fields : std::uint8_t { All, Listed };
  // Up to `rows` rows in one direction, each in the buffers while eachRow runs; the count read.
  int fetch(int rows, bool forward, const std::function<void()>& eachRow, Fields fields = Fields::All);
  // With `ask`, the first batch read after an open at values or at a row also tells, in the
  // same query, whether rows lie on the other side of where the walk starts (those a list
  // shows above a locator's row), so a list need not look there itself. Not with a filter
  // that has parts evaluated per row.
  void askOtherSide(bool ask);
  // What the last open's first batch learnt of that; nothing when it did not ask or could not.
  std::optional<bool> otherSide() const;
  // With `ask`, the first batch read after an open at an end also reads, in the same query,
  // the order's first field of the row at the other end (the far end of a list's thumb), so
  // a list need not look there itself. Not with a filter that has parts evaluated per row,
  // nor with an order that starts with a table's row id, nor where a contains search's rows
  // are taken from its index and sorted (the far end would sort them all a second time).
  void askFarEnd(bool ask);
  // That value, as the field holds it; nothing when the last open did not ask, could not, or
  // found no rows.
  const std::optional<Value>& farEnd() const;
  // The row read last; empty before the first.
  ViewPosition position() const;
  // True when no row comes after the row read last in the direction it was read: the next
  // step in that direction finds the end (a list takes that row's position while it can).
  bool atEnd() const;
  // The primary table's row id of the row read last (0 before the first), a listed row's too.
  std::int64_t rowId() const;
  // The rows the view holds (its ranges and filter); walks them when the filter has parts
  // the database cannot answer. Buffers are left as they were.
  std::int64_t records();
  // The view's record buffers and rows read last, kept while other rows pass through them
  // (a look at the ends of the order) and put back as the keeper goes: cheaper than reading
  // the row shown again.
  class KeptBuffers {
   public:
    explicit KeptBuffers(View& view);
    ~KeptBuffers();
    KeptBuffers(const KeptBuffers&) = delete;
    KeptBuffers& operator=(const KeptBuffers&) = delete;

   private:
    struct Table;
    std::vector<std::shared_ptr<Table>> tables_;
  };
  // True when the name is a field of one of the view's tables (the primary or a join).
  bool hasField(FieldName field) const;

  struct Stats {
    std::int64_t queries = 0;         // SELECTs sent
    std::int64_t rowsFetched = 0;     // rows the database returned
    std::int64_t rowEvaluations = 0;  // filter parts evaluated for a row
    int sqlTerms = 0;                 // top-level filter parts the database answers
    int rowTerms = 0;                 // top-level filter parts evaluated per row
  };
  const Stats& stats() const;
  // The WHERE the last open sent (diagnostics and tests).
  const std::string& whereSql() const;
  // The whole SELECT sent last, its parameters unbound (diagnostics and tests: its plan).
  const std::string& querySql() const;

 public:
  struct Impl;  // view.cpp

 private:
  std::unique_ptr<Impl> impl_;
};

// The runtime's spelling.
bool OPEN(View& view);
bool SET(View& view);
bool NEXT(View& view);
bool PREVIOUS(View& view);
bool CLOSE(View& view);
std::int64_t RECORDS(View& view);
ViewPosition POSITION(View& view);
bool RESET(View& view, const ViewPosition& position);

}  // namespace crv::db
