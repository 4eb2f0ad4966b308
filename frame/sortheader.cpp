/*
 * Turns clicks on a list's column headers into a sort order and marks the sorted headers. Init
 * records the designed header texts and creates an indicator box; until that box exists, events
 * and mouse calls do nothing. TakeEvents translates window events into PressHeader and
 * ReleaseHeader; the release goes through applyClick, which updates the sort keys, to applySort,
 * which rewrites the headers and passes the order to the SetSortOrder override. Keys stand in rank
 * order, with the direction as the sign of the column number. Kill must run while the window still
 * exists, since it undoes changes to the window's controls.
 */
#include "frame/sortheader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/db/dictionary.h"
#include "platform/db/view.h"
#include "platform/runtime/strings.h"

namespace crv::ar {

using namespace crv::ui;

// The window may be gone by now: Kill, called by the window's own Kill, does the tidying.
SortHeaderClass::~SortHeaderClass() = default;

void SortHeaderClass::Init(QueueBase& queue, Target list, const db::View& view) { init(queue, list, &view); }
void SortHeaderClass::Init(QueueBase& queue, Target list) { init(queue, list, nullptr); }
void SortHeaderClass::Init(QueueBase& queue, Target list, std::string_view, std::string_view, const db::View& view) {
  init(queue, list, &view);
}

// If the target is not a live list this returns before indicator_ is set, so initialised() stays
// false and a later Init can try again.
void SortHeaderClass::init(QueueBase& queue, Target list, const db::View* view) {
  if (initialised()) return;
  window_ = &topWindow();
  list_ = window_->feq(list);
  Control* lc = listControl();
  if (!lc) return;
  queue_ = &queue;
  view_ = view;
  sortList_.clear();
  headers_.clear();
  Control& ind = window_->create(CtlKind::Box, "?SortHeader:Indicator" + std::to_string(list_));
  ind.at(0, 0, 1, 1).hide();
  indicator_ = ind.feq();
  showPressed(false);
  clicked_ = 0;
  mouseKey_ = MouseClick;
  ListSortColumn = PrevListSortColumn = 0;
  for (int c = 1; c <= lc->columnCount(); ++c) {
    const Column& col = lc->column(c);
    headers_.push_back({col.header, col.cell > 0 ? col.cell : c});
  }
  mouseState_ = 0;
}

// Looks the control up afresh on each call, because it may have been destroyed since Init; callers
// must expect null.
Control* SortHeaderClass::listControl() const {
  if (!window_ || !list_) return nullptr;
  Control* c = window_->find(list_);
  return c && !c->destroyed() && c->is(CtlKind::List) ? c : nullptr;
}

void SortHeaderClass::SetAlerts() {
  // Header clicks, plain or with Ctrl or Shift, reach the window as HeaderPressed without
  // any alert; alerting the click here would take row clicks away from the list.
}

bool SortHeaderClass::hasHeader() const {
  return std::any_of(headers_.begin(), headers_.end(), [](const HeaderEntry& h) { return !h.text.empty(); });
}

bool SortHeaderClass::columnExists(int column) const {
  const Control* lc = listControl();
  return lc && column >= 1 && column <= lc->columnCount() && column <= static_cast<int>(headers_.size());
}

std::string SortHeaderClass::DesignedHeader(int column) const {
  return column >= 1 && column <= static_cast<int>(headers_.size()) ? headers_[column - 1].text : std::string();
}

std::string SortHeaderClass::ColumnField(int column) const {
  const Control* lc = listControl();
  if (!lc || !columnExists(column)) return {};
  return UPPER(CLIP(lc->column(column).field));
}

int SortHeaderClass::mouseKeyOf(int key) const {
  const int mods = KEY::modifiers(key);
  // Ctrl is tested first, so Ctrl+Shift+click counts as a Ctrl+click.
  if (mods & KEY::Ctrl) return CtrlClick;
  if (mods & KEY::Shift) return ShiftClick;
  return MouseClick;
}

bool SortHeaderClass::TakeEvents() {
  if (!initialised()) return false;
  Control* lc = listControl();
  if (!lc || topWindowOrNull() != window_) return false;
  const EventInfo& ev = window_->event();
  const bool onHeader = ev.field == list_ && lc->mouseDownZone() == LISTZONE::Header && lc->mouseDownRow() == 0;
  const bool headerKey = KEY::base(ev.key) == KEY::MouseLeft;
  // Only notes the key; the sort waits for the AlertKey event, so one click does not sort twice.
  if (ev.event == EVENT::PreAlertKey && onHeader && headerKey) {
    mouseKey_ = mouseKeyOf(ev.key);
    return true;
  }
  if ((ev.event == EVENT::HeaderPressed && ev.field == list_) ||
      (ev.event == EVENT::AlertKey && onHeader && headerKey)) {
    const int key = ev.event == EVENT::HeaderPressed ? KEYSTATE() : ev.key;
    if (!hasHeader()) return false;
    // The click is a press and a release on the same cell.
    if (PressHeader(lc->mouseDownField(), mouseKeyOf(key))) ReleaseHeader();
    return true;
  }
  return false;
}

bool SortHeaderClass::PressHeader(int column, int mouseKey) {
  if (!initialised() || !columnExists(column) || !ValidateColumn(ColumnField(column))) return false;
  Control* lc = listControl();
  mouseKey_ = mouseKey;
  ListSortColumn = column;
  // Lay the indicator exactly over the column's own header cell (below a group header).
  int x = lc->x();
  // Widths below zero add nothing. With the list at x 10 and widths 40 and 60 before it, the third
  // column starts at 110.
  for (int c = 1; c < column; ++c) x += std::max(0, lc->column(c).width);
  const Column& col = lc->column(column);
  const bool grouped = col.group != 0 && !lc->groupHeader(col.group).empty();
  const int rowH = lc->lineHeight();
  Control& ind = (*window_)[indicator_];
  ind.at(x, lc->y() + (grouped ? rowH : 0), col.width, rowH);
  showPressed(true);
  ind.unhide();
  // States: 0 no press, 1 pressed with the mouse on the cell, 2 pressed with the mouse moved off.
  // Only state 1 sorts on release.
  mouseState_ = 1;
  return true;
}

void SortHeaderClass::MoveMouse(bool overCell) {
  if (!initialised()) return;
  if (mouseState_ == 2 && overCell) {
    showPressed(true);
    mouseState_ = 1;
  } else if (mouseState_ == 1 && !overCell) {
    showPressed(false);
    mouseState_ = 2;
  }
}

void SortHeaderClass::ReleaseHeader() {
  if (!initialised()) return;
  if (mouseState_ == 1) {
    applyClick();
  } else {
    showPressed(false);
    (*window_)[indicator_].hide();
  }
  mouseState_ = 0;
}

void SortHeaderClass::showPressed(bool pressed) {
  if (!indicator_) return;
  (*window_)[indicator_].setProp(PROP::Color, pressed ? COLOR::BtnShadow : COLOR::BtnFace);
  Control* lc = listControl();
  if (!lc) return;
  // The cell's text moves one unit while pressed; undone on exactly the column it was done to.
  if (pressedColumn_ && columnExists(pressedColumn_)) lc->column(pressedColumn_).offset -= 1;
  pressedColumn_ = 0;
  // ListSortColumn has to name the pressed cell before this runs, which is why PressHeader sets it
  // first. The old shift was undone above, so repeated calls do not add up.
  if (pressed && columnExists(ListSortColumn)) {
    lc->column(ListSortColumn).offset += 1;
    pressedColumn_ = ListSortColumn;
  }
}

void SortHeaderClass::applyClick() {
  const int column = ListSortColumn;
  if (column == 0) return;
  const std::string field = ColumnField(column);
  if (!ValidateColumn(field)) return;
  // ConfirmColumn is asked whichever modifier key was held, and a refusal leaves the sort keys and
  // the order as they were.
  if (std::abs(PrevListSortColumn) == column && !ConfirmColumn(field)) return;
  showPressed(false);
  (*window_)[indicator_].hide();
  clicked_ = 1;
  bool apply = true;
  switch (mouseKey_) {
    case CtrlClick: {
      auto it = std::find_if(sortList_.begin(), sortList_.end(), [&](const SortKey& k) { return k.column == column; });
      if (it == sortList_.end()) {
        sortList_.push_back({column, column});
        if (sortList_.size() == 2 && PrevListSortColumn != 0)
          sortList_.front().signedColumn = PrevListSortColumn < 0 ? -sortList_.front().column : sortList_.front().column;
      } else {
        // A column already among the keys keeps its rank and only turns round: keys 2, 5 become 2,
        // -5 after a Ctrl+click on column 5.
        it->signedColumn = -it->signedColumn;
      }
      break;
    }
    case ShiftClick:
      ResetSort();
      apply = false;  // ResetSort has already given the list its own order
      break;
    default:
      // From no sort, a first click on column 2 gives PrevListSortColumn 2 and the key {2, 2}; a
      // second gives -2 and {2, -2}. Further keys are dropped.
      PrevListSortColumn = std::abs(PrevListSortColumn) == column ? -PrevListSortColumn : column;
      sortList_.assign(1, {column, PrevListSortColumn});
      break;
  }
  const int row = listControl() ? listControl()->selected() : 0;
  // Loads the highlighted row into the queue's buffer before applySort, so the SetSortOrder
  // override can work from that record.
  if (queue_ && row >= 1 && row <= queue_->RECORDS()) queue_->GET(row);
  if (apply) applySort();
  clicked_ = 0;
  if (std::abs(PrevListSortColumn) != column) PrevListSortColumn = column;
  showPressed(false);
  POST(EVENT::NewSelection, list_);
}

void SortHeaderClass::restoreHeaders() {
  Control* lc = listControl();
  if (!lc) return;
  for (int c = 1; c <= static_cast<int>(headers_.size()) && c <= lc->columnCount(); ++c) {
    if (lc->column(c).header != headers_[c - 1].text) lc->column(c).header = headers_[c - 1].text;
  }
}

void SortHeaderClass::applySort() {
  Control* lc = listControl();
  if (!lc || !columnExists(ListSortColumn) || lc->column(ListSortColumn).width == 0) {
    ListSortColumn = std::abs(PrevListSortColumn);
    return;
  }
  // Marks are built from the designed texts, and a column that has left the sort would otherwise
  // keep its old mark.
  restoreHeaders();
  std::string order;
  const bool ranked = sortList_.size() > 1;
  // For keys {2, 2} and {5, -5} on text fields F2 and F5, with UpperCase on, the headers gain [+1]
  // and [-2] and the order is +UPPER(F2),-UPPER(F5). With a single key the mark carries no number.
  for (std::size_t i = 0; i < sortList_.size(); ++i) {
    const SortKey& k = sortList_[i];
    if (!columnExists(k.column)) continue;
    const std::string sign = k.signedColumn < 0 ? "-" : "+";
    lc->column(k.column).header =
        headers_[k.column - 1].text + "[" + sign + (ranked ? std::to_string(i + 1) : std::string()) + "]";
    if (!order.empty()) order += ",";
    order += GetSortExpression(sign, ColumnField(k.column), lc->column(k.column).picture);
  }
  SetSortOrder(order);
  clicked_ = 0;
}

std::string SortHeaderClass::GetSortExpression(std::string_view sign, std::string_view fieldName,
                                               std::string_view picture) {
  // The added "@S" guarantees a second character to look at: an empty picture is read as S, so as
  // text, while "@n10.2" gives N and stays without UPPER.
  const std::string pic = std::string(picture) + "@S";
  const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(pic[1])));
  if (type == 'N' || type == 'T' || type == 'D' || type == 'E' || !UpperCase)
    return std::string(sign) + std::string(fieldName);
  return std::string(sign) + "UPPER(" + std::string(fieldName) + ")";
}

void SortHeaderClass::SetSortOrder(std::string_view) {}

bool SortHeaderClass::ValidateColumn(std::string_view fieldName) {
  const std::string name = CLIP(std::string(fieldName));
  if (name.empty()) return false;
  if (!view_) return true;
  // Only a field of the list's own tables ("ARC:CustomerName"): the view cannot order by
  // anything else.
  return view_->hasField(db::FieldName(name));
}

bool SortHeaderClass::ConfirmColumn(std::string_view) { return true; }

// Drops the keys and marks without calling SetSortOrder, so the list's present order stays until
// something else changes it.
void SortHeaderClass::ClearSort() {
  restoreHeaders();
  PrevListSortColumn = 0;
  sortList_.clear();
}

void SortHeaderClass::ResetSort() {
  ClearSort();
  SetSortOrder("");
}

void SortHeaderClass::Kill() {
  if (!initialised()) return;
  ClearSort();
  // Has to come before indicator_, window_ and headers_ are cleared: showPressed needs all three
  // to move a pressed header's text back.
  showPressed(false);
  restoreHeaders();
  headers_.clear();
  if (window_ && window_->find(indicator_)) window_->destroy(indicator_);
  indicator_ = 0;
  list_ = 0;
  window_ = nullptr;
  queue_ = nullptr;
  view_ = nullptr;
  mouseState_ = 0;
  ListSortColumn = 0;
}

}  // namespace crv::ar
