#pragma once
// A list the procedure holds whole in a queue (a tag list, a list worked out row by row), its
// columns declared once. Each column names the member of the queue's row it shows (or how its
// cell is worked out from the row) together with its header, width and look; the list's
// column formats and the cells of its rows both follow from that one declaration, as
// BrowseList (frame/browselist.h) does for a list over a table:
//
//   struct InvoiceRow { Str<1> Tag; Long CustomerID; Str<35> Name; Dec<15, 2> Amount, Paid; ui::CellColors Shade; };
//   Queue<InvoiceRow> Invoices;
//   QueueList<InvoiceRow> InvoiceList{Invoices, {
//       TagColumn(&InvoiceRow::Tag),                                         // check icons on "*"
//       Column(&InvoiceRow::CustomerID, "Cust ID", 30).right().pic("@n6").named("ARI:CustomerID"),
//       Column(&InvoiceRow::Name, "Name", 110).resize(),
//       Computed<InvoiceRow>("Open", 60, [](const InvoiceRow& r) { return Value(r.Amount - r.Paid); }).right(),
//   }};
//   InvoiceList.shade(&InvoiceRow::Shade);         // every cell takes the row's own colours
//   w.list("?Browse:1").at(…).from(InvoiceList.source()).columns(InvoiceList.formats());
//
// A column takes the look of a list column (right, pic, resize, named …; `named` is what a
// QueueSortHeader sorts by) and, per cell, colours (`colors(&Row::Colors)` or a function of
// the row), an icon, a style number or a tip, each worked out from the row as it shows.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/value.h"
#include "platform/ui/list.h"

namespace crv::ar {

template <class Rec>
class QueueColumn {
 public:
  using CellFn = std::function<void(const Rec&, ui::Cell&)>;

  QueueColumn(ui::Column f, CellFn fill) : format(std::move(f)) { fills_.push_back(std::move(fill)); }

  ui::Column format;

  QueueColumn& right(int off = 0) { format.right(off); return *this; }
  QueueColumn& left(int off = 0) { format.left(off); return *this; }
  QueueColumn& center(int off = 0) { format.center(off); return *this; }
  QueueColumn& decimal(int off = 0) { format.decimal(off); return *this; }
  QueueColumn& headerRight() { format.headerRight(); return *this; }
  QueueColumn& headerCenter() { format.headerCenter(); return *this; }
  QueueColumn& pic(std::string p) { format.pic(std::move(p)); return *this; }
  QueueColumn& resize(bool on = true) { format.resize(on); return *this; }
  QueueColumn& inGroup(int g) { format.inGroup(g); return *this; }
  QueueColumn& named(std::string f) { format.named(std::move(f)); return *this; }

  // The cell's colours: a member of the row, or worked out from it.
  QueueColumn& colors(ui::CellColors Rec::*member) {
    return with([member](const Rec& r, ui::Cell& c) { c.colors = r.*member; }, &ui::Column::withColors);
  }
  QueueColumn& colors(std::function<ui::CellColors(const Rec&)> fn) {
    return with([fn = std::move(fn)](const Rec& r, ui::Cell& c) { c.colors = fn(r); }, &ui::Column::withColors);
  }
  QueueColumn& icon(std::function<std::string(const Rec&)> fn) {
    return with([fn = std::move(fn)](const Rec& r, ui::Cell& c) { c.icon = fn(r); }, &ui::Column::withIcon);
  }
  QueueColumn& style(std::function<int(const Rec&)> fn) {
    return with([fn = std::move(fn)](const Rec& r, ui::Cell& c) { c.style = fn(r); }, &ui::Column::withStyle);
  }
  QueueColumn& tip(std::function<std::string(const Rec&)> fn) {
    fills_.push_back([fn = std::move(fn)](const Rec& r, ui::Cell& c) { c.tip = fn(r); });
    return *this;
  }

  void fill(const Rec& r, ui::Cell& c) const {
    for (const CellFn& f : fills_) f(r, c);
  }

 private:
  QueueColumn& with(CellFn fn, ui::Column& (ui::Column::*flag)(bool)) {
    (format.*flag)(true);
    fills_.push_back(std::move(fn));
    return *this;
  }
  std::vector<CellFn> fills_;
};

// A column showing a member of the row (any type the lists show: Str<N>, Dec, Date, Long …).
template <class Rec, class M>
QueueColumn<Rec> Column(M Rec::*member, std::string header, int width) {
  return QueueColumn<Rec>(ui::Col(std::move(header), width), [member](const Rec& r, ui::Cell& c) {
    c.value = BindTraits<std::remove_cv_t<M>>::read(static_cast<const void*>(&(r.*member)), false);
  });
}

// A column showing a member of a part of the row, for a row that wraps another
// (`struct Item { OpenInvoiceRow r; Byte Even; }`: Column(&Item::r, &OpenInvoiceRow::TQJobID, "Job ID", 45)).
template <class Rec, class Part, class M>
QueueColumn<Rec> Column(Part Rec::*part, M Part::*member, std::string header, int width) {
  return QueueColumn<Rec>(ui::Col(std::move(header), width), [part, member](const Rec& r, ui::Cell& c) {
    c.value = BindTraits<std::remove_cv_t<M>>::read(static_cast<const void*>(&((r.*part).*member)), false);
  });
}

// A column worked out from the row: Computed<Row>("Open", 60, [](const Row& r) { return Value(…); }).
template <class Rec, class F>
  requires std::is_invocable_r_v<Value, F&, const Rec&>
QueueColumn<Rec> Computed(std::string header, int width, F compute) {
  return QueueColumn<Rec>(ui::Col(std::move(header), width),
                          [compute = std::move(compute)](const Rec& r, ui::Cell& c) mutable { c.value = compute(r); });
}

// A tag list's tag column: the tag's text with the check icon, on when the tag is "*".
template <class Rec, std::size_t N>
QueueColumn<Rec> TagColumn(Str<N> Rec::*tag, std::string header = {}, int width = 10) {
  return Column(tag, std::move(header), width).icon([tag](const Rec& r) {
    return (r.*tag).clip() == "*" ? std::string("~Checkon.ico") : std::string("~Checkoff.ico");
  });
}

template <class Rec>
class QueueList {
 public:
  QueueList(Queue<Rec>& queue, std::initializer_list<QueueColumn<Rec>> columns)
      : queue_(queue), columns_(columns), source_(queue) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      source_.cell([this, i](const Rec& r, ui::Cell& c) {
        columns_[i].fill(r, c);
        if (shade_) c.colors = shade_(r);
      });
    }
  }
  QueueList(const QueueList&) = delete;
  QueueList& operator=(const QueueList&) = delete;

  // Every cell of a row takes the row's own colours (a tag list shaded by row), or colours
  // worked out from the row.
  QueueList& shade(ui::CellColors Rec::*member) {
    shade_ = [member](const Rec& r) { return r.*member; };
    return *this;
  }
  QueueList& shade(std::function<ui::CellColors(const Rec&)> colorsOf) {
    shade_ = std::move(colorsOf);
    return *this;
  }

  Queue<Rec>& queue() { return queue_; }
  ui::QueueSource<Rec>& source() { return source_; }
  // The column formats for the list control (.columns(List.formats())).
  std::vector<ui::Column> formats() const {
    std::vector<ui::Column> out;
    out.reserve(columns_.size());
    for (const QueueColumn<Rec>& c : columns_) {
      out.push_back(c.format);
      if (shade_) out.back().withColors();
    }
    return out;
  }
  int columns() const { return static_cast<int>(columns_.size()); }

 private:
  Queue<Rec>& queue_;
  std::vector<QueueColumn<Rec>> columns_;
  std::function<ui::CellColors(const Rec&)> shade_;
  ui::QueueSource<Rec> source_;
};

// The entries of a drop list or combo fed from a queue: the member of the row each entry
// shows, named once (a drop list shows one column, without header or width):
//
//   Queue<EmployeeEntry> Employees;
//   QueueDrop<EmployeeEntry> EmployeeDrop{Employees, &EmployeeEntry::FullName};
//   w.dropList("?Employee", EmployeeName).at(…).from(EmployeeDrop.source());
template <class Rec>
class QueueDrop {
 public:
  template <class M>
  QueueDrop(Queue<Rec>& queue, M Rec::*shown) : list_(queue, {Column(shown, std::string(), 0)}) {}

  ui::QueueSource<Rec>& source() { return list_.source(); }

 private:
  QueueList<Rec> list_;
};

}  // namespace crv::ar
