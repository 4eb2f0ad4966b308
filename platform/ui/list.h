#pragma once
// Lists: the columns a list shows (its format) and where its rows come from (a source).
//
// A list shows the rows its source holds now. A Queue is the simple source; a browse over a
// table holds one page of rows in its queue and loads another when the user scrolls past
// the page's edge: such a list is marked imm(), and scrolling at its edges reaches the
// procedure as EVENT::ScrollUp / ScrollDown / PageUp / PageDown / ScrollTop / ScrollBottom
// instead of moving the highlight. moreAbove()/moreBelow() tell the front end whether to
// offer scrolling beyond the rows it was sent.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/expr.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/value.h"
#include "platform/ui/constants.h"

namespace crv::ui {

// A font; empty / 0 / None parts are taken from the container (the window, the list).
struct Font {
  std::string name;
  int size = 0;
  Color color = COLOR::None;
  int style = 0;
  int charset = 0;
  bool operator==(const Font&) const = default;
};

// Text colours of one cell: normal text and background, and both while the row is
// highlighted; COLOR::None (-1) keeps the list's own.
struct CellColors {
  Color fg = COLOR::None;
  Color bg = COLOR::None;
  Color selFg = COLOR::None;
  Color selBg = COLOR::None;
  bool operator==(const CellColors&) const = default;
};

// A numbered cell style of a list (a cell refers to it by number); empty / 0 / None parts
// keep the list's own.
struct CellStyle {
  std::string fontName;
  int fontSize = 0;
  int fontStyle = 0;
  CellColors colors;
  bool operator==(const CellStyle&) const = default;
};

struct Cell {
  Value value;          // formatted with the column's picture
  std::string icon;     // icon columns: the icon's name or file
  CellColors colors;    // colour columns
  int style = 0;        // styled columns: the style number
  std::string tip;
};

struct Row {
  std::vector<Cell> cells;
};

// One column of a list. Built fluently: Col("ID", 26).right().picture("@n_6").
struct Column {
  std::string header;
  int width = 0;              // dialog units; 0 hides the column
  Align align = Align::Left;
  Align headerAlign = Align::Left;
  int offset = 0;             // indent of the text from its aligned edge
  std::string picture;        // "" shows the value's plain text
  bool resizable = false;     // the user may drag its divider
  bool icon = false;          // the cell shows its icon before the text
  bool colors = false;        // the cell brings its own colours
  bool styled = false;        // the cell brings a style number
  int group = 0;              // group number; columns of one group share a group header
  int cell = 0;               // which cell of the row it shows (1-based); 0 = its own position
  std::string field;          // the name of the field it shows ("ARC:CustomerName"), for sorting
  Font font;                  // its own font parts; the rest is the list's

  Column& right(int off = 0) { align = Align::Right; offset = off; return *this; }
  Column& left(int off = 0) { align = Align::Left; offset = off; return *this; }
  Column& center(int off = 0) { align = Align::Center; offset = off; return *this; }
  Column& decimal(int off = 0) { align = Align::Decimal; offset = off; return *this; }
  Column& headerRight() { headerAlign = Align::Right; return *this; }
  Column& headerCenter() { headerAlign = Align::Center; return *this; }
  Column& pic(std::string p) { picture = std::move(p); return *this; }
  Column& resize(bool on = true) { resizable = on; return *this; }
  Column& withIcon(bool on = true) { icon = on; return *this; }
  Column& withColors(bool on = true) { colors = on; return *this; }
  Column& withStyle(bool on = true) { styled = on; return *this; }
  Column& inGroup(int g) { group = g; return *this; }
  Column& showsCell(int c) { cell = c; return *this; }
  Column& named(std::string f) { field = std::move(f); return *this; }
};

inline Column Col(std::string header, int width) {
  Column c;
  c.header = std::move(header);
  c.width = width;
  return c;
}

// Where a list's rows come from. Positions are 1-based.
class ListSource {
 public:
  virtual ~ListSource() = default;
  virtual int count() const = 0;
  // Fills out.cells for the row at pos (1..count()).
  virtual void row(int pos, Row& out) const = 0;
  // Rows exist before the first / after the last row held (a page-loading browse).
  virtual bool moreAbove() const { return false; }
  virtual bool moreBelow() const { return false; }
};

// A list over a Queue: each column's cell is taken from one member of the entry (or computed
// by a function of it); colours, icons and styles are attached to the column added last.
//
//   QueueSource<CustRow> src(CustQueue);
//   src.field(&CustRow::CustomerID).field(&CustRow::Name).colors(&CustRow::NameColors);
template <class Rec>
class QueueSource final : public ListSource {
 public:
  using CellFn = std::function<void(const Rec&, Cell&)>;

  explicit QueueSource(Queue<Rec>& q) : q_(q) {}

  // The next cell shows this member (any type crv::BindTraits knows: Str<N>, Dec, Date …).
  template <class M>
  QueueSource& field(M Rec::*member) {
    return cell([member](const Rec& r, Cell& c) {
      c.value = BindTraits<std::remove_cv_t<M>>::read(static_cast<const void*>(&(r.*member)), false);
    });
  }
  // The next cell is computed.
  QueueSource& cell(CellFn fn) {
    cells_.push_back({std::move(fn), {}});
    return *this;
  }
  // Colours, icon, style or tip of the last cell added.
  QueueSource& colors(CellColors Rec::*member) {
    return attach([member](const Rec& r, Cell& c) { c.colors = r.*member; });
  }
  QueueSource& colors(std::function<CellColors(const Rec&)> fn) {
    return attach([fn = std::move(fn)](const Rec& r, Cell& c) { c.colors = fn(r); });
  }
  QueueSource& icon(std::function<std::string(const Rec&)> fn) {
    return attach([fn = std::move(fn)](const Rec& r, Cell& c) { c.icon = fn(r); });
  }
  QueueSource& style(std::function<int(const Rec&)> fn) {
    return attach([fn = std::move(fn)](const Rec& r, Cell& c) { c.style = fn(r); });
  }
  QueueSource& tip(std::function<std::string(const Rec&)> fn) {
    return attach([fn = std::move(fn)](const Rec& r, Cell& c) { c.tip = fn(r); });
  }
  // A page-loading browse says whether rows exist beyond its queue.
  void setMore(bool above, bool below) {
    above_ = above;
    below_ = below;
  }

  int count() const override { return q_.RECORDS(); }
  void row(int pos, Row& out) const override {
    const Rec& r = q_.entry(pos);
    out.cells.assign(cells_.size(), Cell{});
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      cells_[i].main(r, out.cells[i]);
      for (const auto& extra : cells_[i].extras) extra(r, out.cells[i]);
    }
  }
  bool moreAbove() const override { return above_; }
  bool moreBelow() const override { return below_; }
  Queue<Rec>& queue() const { return q_; }

 private:
  struct CellSpec {
    CellFn main;
    std::vector<CellFn> extras;
  };
  QueueSource& attach(CellFn fn) {
    if (!cells_.empty()) cells_.back().extras.push_back(std::move(fn));
    return *this;
  }

  Queue<Rec>& q_;
  std::vector<CellSpec> cells_;
  bool above_ = false;
  bool below_ = false;
};

// Items of a drop list or combo: "Open Item|#O|Balance Forward|#B" gives two items whose
// values are "O" and "B"; without "#" entries an item's value is its text.
struct ListItem {
  std::string text;
  Value value;
};
std::vector<ListItem> parseItems(std::string_view from);

}  // namespace crv::ui
