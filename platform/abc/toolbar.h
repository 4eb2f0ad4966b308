#pragma once
// ToolbarClass: the window's navigation and record buttons (first, page up, up, down, page
// down, last, select, insert, change, delete, history, help). A press goes to the part of
// the window that is current: the target whose control took the focus last (a browse for
// its list), or the default target (the form itself for the history button).
//
//   Toolbar.Init(QuickWindow);
//   Toolbar.AddButton(ToolbarAction::Insert, "?Toolbar:Insert");
//   Toolbar.AddTarget(BRW1, "?Browse:1");     // BRW1 implements ToolbarTarget
//   Toolbar.SetDefaultTarget(ThisWindow);
//   ThisWindow.AddItem(Toolbar);
//
// A button is enabled while the current target or the default one allows its action.
#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/window.h"

namespace crv::abc {

class ToolbarClass : public WindowItem {
 public:
  void Init(ui::Window& w);
  void AddButton(ToolbarAction action, ui::Target button);
  // The target becomes current when `control` gets the focus.
  void AddTarget(ToolbarTarget& target, ui::Target control);
  void SetDefaultTarget(ToolbarTarget& target);
  // Makes the target of this control current (as if it got the focus).
  void SetTarget(ui::Target control);
  ToolbarTarget* CurrentTarget() const { return current_; }
  // Enables the buttons the current (or default) target allows, disables the rest.
  void DisplayButtons();

  Level TakeEvent() override;
  void Reset(bool force) override;

 private:
  struct Button {
    ToolbarAction action;
    int feq;
  };
  struct Bound {
    ToolbarTarget* target;
    int feq;
  };
  ui::Window* win_ = nullptr;
  std::vector<Button> buttons_;
  std::vector<Bound> targets_;
  ToolbarTarget* default_ = nullptr;
  ToolbarTarget* current_ = nullptr;
};

}  // namespace crv::abc
