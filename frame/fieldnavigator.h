#pragma once
// Field navigation: Enter and the arrow keys move the focus from field to field as Tab and
// Shift+Tab do, for the keys that suit each kind of control:
//
//   control kind                 keys taken
//   entry                        Enter, Up, Down      (Left and Right stay in the text)
//   button                       Up, Down, Left, Right (Enter still presses it)
//   check box                    Enter, Up, Down, Left, Right
//   list, drop list              Enter, Left, Right   (Up and Down move the highlight)
//   combo, drop combo, spin box  Enter                (Up and Down stay with the control)
//   text box                     Enter, passed on as Shift+Enter: a new line
//   radio button                 Enter
//
// Enter and Down/Right go to the next control, Up/Left to the previous one. A window may
// exclude controls (forms exclude their OK button) and may map Tab and Shift+Tab of a
// control onto a control of its choice. One object per window:
//
//   FieldNavigator Navigator;
//   Navigator.AddExcludedControl(w.feq("?OK"));       // ThisWindow.Init, before Init
//   Navigator.Init(w);                               // last in ThisWindow.Init
//   if (Navigator.TakeEvent()) → the event is handled // ThisWindow.TakeEvent
//
// A window that never calls Init has navigation switched off: TakeEvent answers false.
#include <vector>

#include "platform/ui/window.h"

namespace crv::ar {

class FieldNavigator {
 public:
  FieldNavigator() = default;
  virtual ~FieldNavigator() = default;
  FieldNavigator(const FieldNavigator&) = delete;
  FieldNavigator& operator=(const FieldNavigator&) = delete;

  // Keeps the control out of the navigation: every key keeps its usual meaning there.
  void AddExcludedControl(int control);
  // Tab on `control` goes to `next`, Shift+Tab to `previous` (0: the usual order).
  void AddNextControl(int control, int next, int previous = 0);

  // Alerts the keys on every control of the window that is not excluded, then switches the
  // navigator on. Without an argument: the thread's top window.
  virtual void Init(ui::Window& window);
  void Init() { Init(ui::topWindow()); }
  // True when it turned an alerted key of a control into a move of the focus.
  virtual bool TakeEvent();
  // Types a key into the window, as the user would.
  void PressKey(int key);

  // The keys the navigator takes on a control of this kind.
  static std::vector<int> KeysFor(ui::CtlKind kind);

  std::vector<int> ExcludedControl;  // in order of the control number
  bool Inited = false;

 private:
  bool excluded(int control) const;
  struct NextControl {
    int control = 0;
    int next = 0;
    int previous = 0;
  };
  std::vector<NextControl> nextMap_;
  ui::Window* window_ = nullptr;
};

}  // namespace crv::ar
