#pragma once
// The column-header sort of a list held whole in a queue (a tag list, a list built by the
// procedure): the shared header rules of SortHeaderClass — a click sorts by the column, a
// second click turns it over, Ctrl+click adds a key, Shift+click gives the list its own order
// back, headers read "Name[+]"/"Name[-]" — applied by sorting the queue itself.
//
// A column sorts when it is named (`Col(...).named("RQ:Name")`) and the name has a comparison
// here; a tie-breaker, when given, always runs ascending (a customer's receipts by date):
//
//   QueueSortHeader<Row> Sort1;
//   Sort1.by("RQ:Name", [](const Row& a, const Row& b) { return cmp(a.Name, b.Name); },
//            [](const Row& a, const Row& b) { return cmp(a.Date, b.Date); });
//   Sort1.restore = [&] { SORT(Rows, &Row::ReceiptNumber); };   // the list's own order
//   Sort1.after = [&] { stripe(); };                            // after every order change
//   Sort1.Bind(Rows, "?Browse:1");                              // once the window is open
//   if (Sort1.TakeEvents()) → handled                           // first in TakeEvent
//   Sort1.Kill();                                               // in Kill
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/sortheader.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/ui/list.h"
#include "platform/ui/window.h"

namespace crv::ar {

// <0, 0, >0.
template <class T>
int compareValues(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}
// Text without trailing blanks and without regard to case.
inline int compareText(std::string_view a, std::string_view b) {
  const std::string x = UPPER(clipView(a)), y = UPPER(clipView(b));
  return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
}

// A left click in the tag column (column 1) of a list's row toggles the row's tag, also on
// the row already highlighted (which moves no selection and so sends no NewSelection). The
// window alerts the left click on its tag lists (`alertTagClicks`) and asks each event here
// first in TakeEvent, before its sort headers:
//   Consumed  the event is done (the click goes on to the list's usual action: the highlight
//             moves, a header click sorts through HeaderPressed);
//   Toggle    a data row's tag column was clicked on `list`: toggle the highlighted row;
//   None      not a tag-list click.
enum class TagClick { None, Consumed, Toggle };
inline void alertTagClicks(ui::Control& list) { list.alert(ui::KEY::MouseLeft); }
inline TagClick takeTagClick(ui::Window& w, ui::Control& list) {
  const ui::EventInfo& ev = w.event();
  if (ui::KEY::base(ev.key) != ui::KEY::MouseLeft || ui::KEY::modifiers(ev.key) != 0) return TagClick::None;
  if (ev.event == ui::EVENT::PreAlertKey) {
    // Only alerted lists send it: let the click do what it always does.
    w.cycle();
    return TagClick::Consumed;
  }
  if (ev.event != ui::EVENT::AlertKey || ev.field != list.feq()) return TagClick::None;
  if (list.mouseDownRow() > 0 && list.mouseDownField() == 1) return TagClick::Toggle;
  return TagClick::Consumed;
}

template <class Rec>
class QueueSortHeader : public SortHeaderClass {
 public:
  using Compare = std::function<int(const Rec&, const Rec&)>;

  void by(std::string name, Compare primary, Compare tieBreak = {}) {
    keys_[UPPER(name)] = {std::move(primary), std::move(tieBreak)};
  }
  std::function<void()> restore;
  std::function<void()> after;

  void Bind(Queue<Rec>& queue, ui::Target list) {
    queue_ = &queue;
    Init(queue, list);
  }

  // The header order again (after the queue was loaded anew); the list's own order when none.
  void Reapply() {
    std::string order;
    for (const SortKey& k : SortList()) {
      if (!order.empty()) order += ',';
      order += k.signedColumn < 0 ? '-' : '+';
      order += ColumnField(k.column);
    }
    if (order.empty()) {
      if (after) after();
      return;
    }
    SetSortOrder(order);
  }

  bool ValidateColumn(std::string_view fieldName) override { return keys_.count(UPPER(clipView(fieldName))) > 0; }

  void SetSortOrder(std::string_view order) override {
    if (!queue_) return;
    if (order.empty()) {
      if (restore) restore();
    } else {
      struct Term {
        const Entry* entry;
        bool descending;
      };
      std::vector<Term> terms;
      std::size_t at = 0;
      while (at <= order.size()) {
        const std::size_t comma = order.find(',', at);
        std::string term(order.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        at = comma == std::string_view::npos ? order.size() + 1 : comma + 1;
        if (term.empty()) continue;
        const bool descending = term[0] == '-';
        if (term[0] == '-' || term[0] == '+') term.erase(0, 1);
        if (UPPER(term).rfind("UPPER(", 0) == 0 && term.back() == ')') term = term.substr(6, term.size() - 7);
        if (auto it = keys_.find(UPPER(term)); it != keys_.end()) terms.push_back({&it->second, descending});
      }
      const std::vector<Rec> rows(queue_->begin(), queue_->end());
      const std::vector<std::size_t> sorted = queue_detail::stableOrder(rows.size(), [&](std::size_t a, std::size_t b) {
        for (const Term& t : terms) {
          int c = t.entry->primary(rows[a], rows[b]);
          if (t.descending) c = -c;
          if (c == 0 && t.entry->tieBreak) c = t.entry->tieBreak(rows[a], rows[b]);
          if (c != 0) return c < 0;
        }
        return false;
      });
      queue_->FREE();
      for (std::size_t i : sorted) {
        queue_->buffer() = rows[i];
        queue_->ADD();
      }
    }
    if (after) after();
  }

 private:
  struct Entry {
    Compare primary;
    Compare tieBreak;
  };
  Queue<Rec>* queue_ = nullptr;
  std::map<std::string, Entry> keys_;
};

}  // namespace crv::ar
