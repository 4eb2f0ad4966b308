#pragma once
// Shared by the model (window.cpp) and the accept loop (accept.cpp); not for procedures.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/heldcheck.h"
#include "platform/runtime/threads.h"
#include "platform/ui/window.h"

namespace crv::ui {

// One thing the accept loop still has to do for the window. Steps that belong to a user's
// action are dropped when the procedure moves the focus itself (SELECT) or an entry is
// refused; posted events stay.
struct Window::Step {
  enum class Kind : std::uint8_t {
    Deliver,         // hand ev to the procedure
    Action,          // expand a user action into steps
    KeyPress,        // a key on the focused control (alert check, then its usual action)
    DefaultKey,      // a key's usual action
    Complete,        // finish the edit of `feq` (Accepted, or Rejected and the rest dropped)
    FocusTo,         // focus `feq` (Selected when it moves)
    FocusNext,       // Tab (index +1) / Shift+Tab (index -1)
    PressButton,     // Accepted for a button (required fields first when it asks)
    Toggle,          // tick/untick a check box
    ChooseRadio,     // choose radio `feq` of its option
    ChooseItem,      // item `index` of a drop list or combo
    SelectRow,       // highlight row `index` of list `feq`
    ListKey,         // a navigation key on list `feq`
    SpinKey,         // up/down on spin `feq`
    TabChange,       // sheet `feq` to tab `index`: TabChanging, then the change
    AfterTabChanging,
    AfterPreAlert,   // after PreAlertKey: the usual action when cycled, then AlertKey
    SetText,         // the user's text into `feq`
    Sweep,           // SELECT(): the next field from `feq`
    InitialFocus,    // after OpenWindow
  };
  Kind kind = Kind::Deliver;
  bool fromAction = true;
  EventInfo ev;
  UserAction action;
  int feq = 0;
  int key = 0;
  int index = 0;
  std::string text;
  std::shared_ptr<std::vector<Step>> then;  // AfterPreAlert: the usual action
};


// Screen text of a value under a picture: no padding; text pictures keep leading blanks.
std::string screenText(const Value& v, std::string_view picture);
// The user's text read under a picture; reject is 1 for text that is no value of it.
std::optional<Value> parseScreen(std::string_view text, std::string_view picture);
// Case modes of an entry applied to typed text.
std::string applyCase(const Control& c, std::string_view text);
// The text cut to what the picture holds (@s20: 20 characters).
std::string cutToPicture(std::string_view text, std::string_view picture);
// Texts equal ignoring case (ASCII).
bool sameId(std::string_view a, std::string_view b);
std::string upperId(std::string_view s);
// Blank for a required field: empty text, or zero for a number.
bool blankValue(const Value& v);
// "&Insert" → "Insert" ("&&" → "&").
std::string withoutAmpersand(std::string_view s);

// Before the thread waits for the user (a message box, a dialog, a window's next action):
// in the debug builds and every test program, a write transaction still open here would keep
// every other user's save out until the person answers, so the program stops with an
// account of what was asked and what was held. `asking()` says what waits ("message box
// \"Finish|Undo\""); a release program asks nothing (platform/runtime/heldcheck.h).
[[noreturn]] void stopHeldWhileAsking(const std::string& asking, const std::string& held);
template <class F>
void checkNothingHeld(F&& asking) {
  if (checkingHeldForWork()) {
    const std::string held = heldForWork();
    if (!held.empty()) stopHeldWhileAsking(asking(), held);
  }
}

}  // namespace crv::ui
