/*
 * Moves the focus between a window's controls when Enter or an arrow key arrives. Init asks the
 * window to alert the keys that KeysFor names for each control's kind, plus Tab and Shift+Tab
 * where a control has a mapping of its own. TakeEvent later turns such an alert into a typed Tab,
 * Shift+Tab or Shift+Enter, or into a direct selection. Exclusions and mappings have to be entered
 * before Init to count when the keys are alerted.
 */
#include "frame/fieldnavigator.h"

#include <algorithm>

namespace crv::ar {

using ui::CtlKind;
namespace KEY = ui::KEY;

std::vector<int> FieldNavigator::KeysFor(CtlKind kind) {
  switch (kind) {
    case CtlKind::Entry: return {KEY::Down, KEY::Enter, KEY::Up};
    case CtlKind::Button: return {KEY::Up, KEY::Down, KEY::Right, KEY::Left};
    case CtlKind::Check: return {KEY::Enter, KEY::Up, KEY::Down, KEY::Right, KEY::Left};
    case CtlKind::List:
    case CtlKind::DropList: return {KEY::Enter, KEY::Right, KEY::Left};
    case CtlKind::Combo:
    case CtlKind::DropCombo:
    case CtlKind::Spin:
    case CtlKind::Text:
    case CtlKind::Radio: return {KEY::Enter};
    default: return {};
  }
}

bool FieldNavigator::excluded(int control) const {
  return std::binary_search(ExcludedControl.begin(), ExcludedControl.end(), control);
}

void FieldNavigator::AddExcludedControl(int control) {
  // Inserting at the upper bound keeps the list sorted, which the binary search in excluded needs:
  // 5 added to 3, 9 gives 3, 5, 9. A number already present is not added twice.
  if (!excluded(control)) ExcludedControl.insert(std::upper_bound(ExcludedControl.begin(), ExcludedControl.end(), control), control);
}

void FieldNavigator::AddNextControl(int control, int next, int previous) {
  for (NextControl& n : nextMap_) {
    if (n.control == control) {
      n.next = next;
      n.previous = previous;
      return;
    }
  }
  nextMap_.push_back({control, next, previous});
}

void FieldNavigator::Init(ui::Window& window) {
  window_ = &window;
  for (ui::Control* c : window.controls()) {
    if (excluded(c->feq())) continue;
    for (int key : KeysFor(c->kind())) c->alert(key);
  }
  for (const NextControl& n : nextMap_) {
    if (excluded(n.control)) continue;
    if (ui::Control* c = window.find(n.control)) {
      if (n.next) c->alert(KEY::Tab);
      if (n.previous) c->alert(KEY::Shift + KEY::Tab);
    }
  }
  Inited = true;
}

bool FieldNavigator::TakeEvent() {
  if (!Inited || !window_) return false;
  const ui::EventInfo& ev = window_->event();
  if (ev.event != ui::EVENT::AlertKey || ev.field == 0 || excluded(ev.field)) return false;
  ui::Control* c = window_->find(ev.field);
  if (!c) return false;

  for (const NextControl& n : nextMap_) {
    if (n.control != ev.field) continue;
    // 0 stands for no mapping of this key. A target that is 0 or not in the window falls through
    // to the kind's keys, and since KeysFor lists no Tab for any kind, the key then ends in false,
    // unhandled here.
    const int target = ev.key == KEY::Tab ? n.next : ev.key == KEY::Shift + KEY::Tab ? n.previous : 0;
    if (target && window_->find(target)) {
      window_->select(target);
      return true;
    }
  }

  // Only the keys it alerted for the control's kind: a key the window alerted for itself
  // (Enter on a button, say) keeps the window's meaning.
  const std::vector<int> keys = KeysFor(c->kind());
  if (std::find(keys.begin(), keys.end(), ev.key) == keys.end()) return false;
  switch (ev.key) {
    case KEY::Enter:
      // A text box takes Enter as a new line; every other control moves on.
      PressKey(c->kind() == CtlKind::Text ? KEY::Shift + KEY::Enter : KEY::Tab);
      return true;
    case KEY::Up:
    case KEY::Left:
      PressKey(KEY::Shift + KEY::Tab);
      return true;
    case KEY::Down:
    case KEY::Right:
      PressKey(KEY::Tab);
      return true;
    default:
      return false;
  }
}

void FieldNavigator::PressKey(int key) {
  if (window_) window_->pressKey(key);
}

}  // namespace crv::ar
