/*
 * Routes toolbar presses to the window part that should act on them, and disables buttons that
 * neither the current nor the default target allows. Buttons and targets are stored by field
 * number, so an event's field is matched with an integer comparison. Init must come first, because
 * the Add methods and SetTarget use win_ unchecked. After that TakeEvent does the work: a focus
 * change moves current_, and a press tries current_ before default_.
 */
#include "platform/abc/toolbar.h"

namespace crv::abc {

void ToolbarClass::Init(ui::Window& w) {
  win_ = &w;
  buttons_.clear();
  targets_.clear();
  default_ = current_ = nullptr;
}

void ToolbarClass::AddButton(ToolbarAction action, ui::Target button) {
  buttons_.push_back(Button{action, win_->feq(button)});
}

void ToolbarClass::AddTarget(ToolbarTarget& target, ui::Target control) {
  targets_.push_back(Bound{&target, win_->feq(control)});
  if (!current_) current_ = &target;
}

void ToolbarClass::SetDefaultTarget(ToolbarTarget& target) {
  default_ = &target;
  if (!current_) current_ = &target;
}

void ToolbarClass::SetTarget(ui::Target control) {
  const int feq = win_->feq(control);
  for (const Bound& b : targets_) {
    if (b.feq == feq) {
      current_ = b.target;
      DisplayButtons();
      return;
    }
  }
  if (default_) {
    current_ = default_;
    DisplayButtons();
  }
}

void ToolbarClass::DisplayButtons() {
  if (!win_) return;
  for (const Button& b : buttons_) {
    const bool usable = (current_ && current_->ToolbarAllows(b.action)) || (default_ && default_->ToolbarAllows(b.action));
    win_->control(b.feq).disable(!usable);
  }
}

void ToolbarClass::Reset(bool) { DisplayButtons(); }

Level ToolbarClass::TakeEvent() {
  if (!win_) return Level::Benign;
  const ui::EventInfo& ev = win_->event();
  if (ev.event == ui::EVENT::Selected) {
    for (const Bound& b : targets_) {
      if (b.feq == ev.field && current_ != b.target) {
        current_ = b.target;
        DisplayButtons();
      }
    }
    return Level::Benign;
  }
  if (ev.event != ui::EVENT::Accepted) return Level::Benign;
  for (const Button& b : buttons_) {
    if (b.feq != ev.field) continue;
    if (current_ && current_->ToolbarAllows(b.action) && current_->TakeToolbar(b.action)) return Level::Notify;
    if (default_ && default_ != current_ && default_->ToolbarAllows(b.action) && default_->TakeToolbar(b.action)) {
      return Level::Notify;
    }
    // The press is used up even when neither target took it, and Notify keeps
    // WindowManager::TakeEvent from handling it further.
    return Level::Notify;
  }
  return Level::Benign;
}

}  // namespace crv::abc
