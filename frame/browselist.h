#pragma once
// A list declared once. Each column names the dictionary field it shows (or how it is
// computed) together with its header, width and look; the queue rows, the list's column
// format and the browse's field pairs all follow from that one declaration:
//
//   BrowseList List1{"?Browse:1", {
//       Column(ARC.CustomerID, "ID", 26).right().pic("@n_6"),
//       Column(ARC.CustomerName, "Customer Name", 122).resize().withColors(),
//       Computed("Open", 60, [] { return Value(Decimal(ARI.Amount) - Decimal(ARI.Paid)); }).right(),
//   }};
//   List1.carries(ARC.Active);                         // read with each row, not shown
//   w.list("?Browse:1").at(…).imm().from(List1.source()).columns(List1.formats());
//   BRW1.Init("?Browse:1", List1.source(), View1, ThisWindow, Relate::get(ARCUST));
//   List1.bind(BRW1);                                   // instead of one AddField per column
//
// A column of a field takes the field's name (so its header sorts by it) and, unless given,
// the field's default picture. A computed column is worked out from the record buffers as
// each row loads. Cell colours and icons are kept per row (ListRow::colors, ::icons); a
// column shows them when declared withColors() / withIcon().
//
// The list's view reads only the fields the list shows (and the highlighted row whole again
// when a form or an action needs it) once every computed column, icon and style says which
// fields it reads (.reads(ARI.Amount, ARI.Paid)); fields the procedure's own SetQueueRecord
// reads are named on the list (List1.reads(JCH.Closed)). A column that does not say keeps the
// list reading whole rows.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/expr.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/value.h"
#include "platform/ui/list.h"

namespace crv::abc {
class BrowseClass;
}

namespace crv::ar {

// One row of a declared list: the columns' values, then the carried fields' values; each
// column's colours and icon.
struct ListRow {
  std::vector<Value> values;
  std::vector<ui::CellColors> colors;
  std::vector<std::string> icons;
  std::vector<int> styles;
  // Blank as a new row, keeping the storage (a queue's RECYCLE hands it to the next row).
  void blank() {
    for (Value& v : values) v = Value();
    colors.assign(colors.size(), ui::CellColors{});
    for (std::string& i : icons) i.clear();
    styles.assign(styles.size(), 0);
  }
};

class ListColumn {
 public:
  ui::Column format;
  BoundRef field;                           // empty for a computed column
  std::function<Value()> compute;           // from the record buffers, as a row loads
  std::function<std::string()> iconOf;      // an icon column's icon, as a row loads
  std::function<int()> styleOf;             // a styled column's cell style, as a row loads
  std::vector<BoundRef> readFields;         // what compute, iconOf and styleOf read
  bool readsNamed = false;

  // The fields compute, iconOf and styleOf read from the record buffers.
  template <Bindable... F>
  ListColumn& reads(F&... fields) {
    (readFields.push_back(BoundRef::of(fields)), ...);
    readsNamed = true;
    return *this;
  }

  ListColumn& right(int off = 0) { format.right(off); return *this; }
  ListColumn& left(int off = 0) { format.left(off); return *this; }
  ListColumn& center(int off = 0) { format.center(off); return *this; }
  ListColumn& decimal(int off = 0) { format.decimal(off); return *this; }
  ListColumn& headerRight() { format.headerRight(); return *this; }
  ListColumn& headerCenter() { format.headerCenter(); return *this; }
  ListColumn& pic(std::string p) { format.pic(std::move(p)); return *this; }
  ListColumn& resize(bool on = true) { format.resize(on); return *this; }
  ListColumn& withColors(bool on = true) { format.withColors(on); return *this; }
  ListColumn& withIcon(std::function<std::string()> fn) {
    format.withIcon();
    iconOf = std::move(fn);
    return *this;
  }
  // The cell style number (the list's numbered styles) from the record buffers, per row.
  ListColumn& withStyle(std::function<int()> fn) {
    format.withStyle();
    styleOf = std::move(fn);
    return *this;
  }
  ListColumn& named(std::string f) { format.named(std::move(f)); return *this; }
};

namespace detail {
// The name ("ARC:CustomerName") and default picture of the field at this address of a
// table's own buffer on this thread; both empty when it is no such field.
void describeField(const void* address, std::string& name, std::string& picture);
ListColumn fieldColumn(BoundRef field, std::string header, int width);
}  // namespace detail

// A column showing a field of the view's tables.
template <Bindable F>
  requires(!std::is_const_v<F>)
ListColumn Column(F& field, std::string header, int width) {
  return detail::fieldColumn(BoundRef::of(field), std::move(header), width);
}
// A column worked out from the record buffers as each row loads (shown, never written back).
ListColumn Computed(std::string header, int width, std::function<Value()> compute);

class BrowseList {
 public:
  BrowseList(std::string list, std::initializer_list<ListColumn> columns);
  BrowseList(const BrowseList&) = delete;
  BrowseList& operator=(const BrowseList&) = delete;

  // A field read with each row (and put back into its buffer with the highlighted row)
  // without a column of its own: the key a look-up hands back, a flag the colours follow.
  template <Bindable F>
    requires(!std::is_const_v<F>)
  BrowseList& carries(F& field) {
    carried_.push_back(BoundRef::of(field));
    sizeBuffer();
    return *this;
  }

  // Fields the procedure's own code reads for each row (its SetQueueRecord), so the list's
  // view reads them with the columns.
  template <Bindable... F>
  BrowseList& reads(F&... fields) {
    (alsoRead_.push_back(BoundRef::of(fields)), ...);
    return *this;
  }

  const std::string& list() const { return list_; }
  Queue<ListRow>& queue() { return queue_; }
  ui::QueueSource<ListRow>& source() { return source_; }
  // The column formats for the list control (.columns(List1.formats())).
  std::vector<ui::Column> formats() const;
  int columns() const { return static_cast<int>(columns_.size()); }
  // Makes the browse fill each row from, and put the highlighted row back into, the record
  // buffers.
  void bind(abc::BrowseClass& browse);

  // The value a row holds for a column (1-based) or a carried field.
  const Value& value(const ListRow& row, int column) const;
  template <Bindable F>
  const Value& value(const ListRow& row, const F& field) const {
    return valueAt(row, static_cast<const void*>(&field));
  }
  // Every column of every row held takes the background: odd rows the list's own, even
  // rows the button face.
  void stripe();

 private:
  const Value& valueAt(const ListRow& row, const void* address) const;
  void sizeBuffer();
  void load(ListRow& row) const;
  void store(const ListRow& row) const;

  std::string list_;
  std::vector<ListColumn> columns_;
  std::vector<BoundRef> carried_;
  std::vector<BoundRef> alsoRead_;
  Queue<ListRow> queue_;
  ui::QueueSource<ListRow> source_{queue_};
};

}  // namespace crv::ar
