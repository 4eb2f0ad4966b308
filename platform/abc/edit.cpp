#include "platform/abc/edit.h"

#include <algorithm>

namespace crv::abc {

namespace K = ui::KEY;
using ui::EVENT;

EditClass::~EditClass() {
  if (feq_ && win_ && win_->find(feq_)) {
    try {
      win_->destroy(feq_);
    } catch (...) {
    }
  }
}

void EditClass::Init(ui::Window& w, ui::Target list, int row, int column, BoundRef var, std::string_view picture) {
  if (feq_) Kill();
  win_ = &w;
  ui::Control& l = w.control(list);
  list_ = l.feq();
  var_ = var;
  picture_ = picture;
  original_ = var.read();
  original_.own();

  // The cell's place: the list's corner, the header line, the rows above it in the list's
  // page, the columns before it.
  int x = l.x();
  for (int c = 1; c < column && c <= l.columnCount(); ++c) x += l.column(c).width;
  bool header = false;
  for (int c = 1; c <= l.columnCount(); ++c) header = header || !l.column(c).header.empty();
  const int lh = l.lineHeight();
  const int y = l.y() + (header ? lh : 0) + std::max(0, row - l.topRow()) * lh;
  const int width = column >= 1 && column <= l.columnCount() ? l.column(column).width : 40;

  ui::Control& c = CreateControl(x, y, std::max(width, 8), lh);
  feq_ = c.feq();
  SetAlerts();
  w.display(feq_);
  w.select(feq_);
}

void EditClass::Kill() {
  if (!feq_ || !win_) return;
  const int feq = feq_;
  feq_ = 0;
  // Back to the list only when the editor still has the focus: a click elsewhere ended
  // the edit, and that click must go on to what it was for.
  const bool focused = win_->focus() == feq;
  if (win_->find(feq)) win_->destroy(feq);
  if (focused && win_->isOpen() && win_->find(list_)) win_->select(list_);
}

void EditClass::SetAlerts() {
  if (!feq_) return;
  ui::Control& c = win_->control(feq_);
  for (int k : {K::Enter, K::Esc, K::Tab, K::Shift + K::Tab}) c.alert(k);
  if (!c.is(ui::CtlKind::DropList)) {
    c.alert(K::Up);
    c.alert(K::Down);
  }
}

EditAction EditClass::TakeEvent() {
  if (!feq_ || !win_) return EditAction::None;
  const ui::EventInfo& ev = win_->event();
  if (ev.field != feq_) {
    // The user went elsewhere: what the editor holds is taken. (A focus change the program
    // made before this editor took the focus is not the user's.)
    const bool left = ev.event == EVENT::Selected && ev.field != 0 && win_->focus() != feq_;
    return left ? EditAction::Complete : EditAction::None;
  }
  if (ev.event != EVENT::AlertKey) return EditAction::None;
  if (ev.key == K::Esc) {
    var_.write(original_);
    return EditAction::Cancel;
  }
  win_->update(feq_);
  switch (ev.key) {
    case K::Enter: return EditAction::Complete;
    case K::Tab: return EditAction::Forward;
    case K::Shift + K::Tab: return EditAction::Backward;
    case K::Down: return EditAction::Next;
    case K::Up: return EditAction::Previous;
    default: return EditAction::None;
  }
}

namespace {
int parentOf(ui::Window& w, int list) {
  const ui::Control* p = w.control(list).parent();
  return p ? p->feq() : 0;
}
std::string editorId(ui::Window& w, int list) { return "?Edit:" + w.control(list).id().substr(1); }
}  // namespace

ui::Control& EditEntryClass::CreateControl(int x, int y, int w, int h) {
  ui::Control& c = win_->create(ui::CtlKind::Entry, editorId(*win_, list_), parentOf(*win_, list_));
  c.at(x, y, w, h).use(var_).picture(picture_);
  return c;
}

ui::Control& EditDropListClass::CreateControl(int x, int y, int w, int h) {
  ui::Control& c = win_->create(ui::CtlKind::DropList, editorId(*win_, list_), parentOf(*win_, list_));
  c.at(x, y, w, h).use(var_).from(items_);
  return c;
}

ui::Control& EditCheckClass::CreateControl(int x, int y, int w, int h) {
  ui::Control& c = win_->create(ui::CtlKind::Check, editorId(*win_, list_), parentOf(*win_, list_));
  c.at(x, y, w, h).use(var_).values(true_, false_);
  return c;
}

}  // namespace crv::abc
