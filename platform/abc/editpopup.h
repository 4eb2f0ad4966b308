#pragma once
// The right-click menu of entry fields: Copy, Cut and Paste on the field's visible text and
// selection, through the user's clipboard. Window procedures alert the right mouse button
// and call it from their window-event handling:
//
//   case EVENT::PreAlertKey: handled (the runtime's own field menu never runs)
//   case EVENT::AlertKey:
//     if (KEYCODE() == KEY::MouseRight && EditFieldPopup("") >= 0) → handled
//
// The window model keeps no text selection, mouse position or clipboard of its own: the
// front end reports the focused field's selection and the mouse with the right click
// (SetFieldEditState) and mirrors the clipboard (SetClipboardListener); without a report
// the caret is at the start of the field, nothing is selected and the mouse is taken to be
// on the field.
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/types.h"

namespace crv::abc {

// The user's clipboard. One process serves one signed-in user, so it is the process's.
std::string ClipboardText();
void SetClipboardText(std::string_view text);
// Told of every text the module puts on the clipboard (the web layer hands it to the
// browser); empty for none.
void SetClipboardListener(std::function<void(const std::string&)> listener);

// What the front end knows of a field of this thread's top window: the caret (selStart,
// 1-based: the position before which typing goes) and the selection (selStart to selEnd
// inclusive; selEnd 0 when nothing is selected), and where the mouse is in dialog units of
// the window's client area.
struct FieldEditState {
  int control = 0;
  int selStart = 1;
  int selEnd = 0;
  bool mouseKnown = false;
  int mouseX = 0;
  int mouseY = 0;
};
void SetFieldEditState(const FieldEditState& state);
// The state of the control in this thread's top window: the last report, moved by a Cut or
// Paste; the default state when none was reported for it.
FieldEditState FieldEditStateOf(int control);

// The menu for a field ("~" greys an item out), or empty when there is nothing to offer: no
// item that could act and no extra items.
std::string EditFieldMenu(bool selected, bool clipboardHasText, bool readOnly, bool password, std::string_view extraItems);

// Shows the menu for the focused field and carries out the choice. Answers -1 when nothing
// was done (no focused control, the mouse outside it, nothing to offer, nothing chosen: the
// window handles the click as usual), 0 when handled (also for a focused control that is no
// entry, text box, spin or combo: no menu), n >= 1 when the caller's n-th extra item was
// chosen. `extraItems` are menu items ("Item|Item") shown after a separator. A read-only
// field offers no Cut or Paste and a password field no Copy or Cut.
Long EditFieldPopup(std::string_view extraItems = {});

}  // namespace crv::abc
