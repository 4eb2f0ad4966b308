#pragma once
// Where the user left the caret in an entry or text box. The window model keeps no caret of
// its own: the front end reports it (the browser when the user leaves the field or acts
// elsewhere in the window, a test through the class library's field state), and the places
// that put text at the caret read it here.
namespace crv::ui {

class Window;

// selStart is 1-based, the character before which typing goes; selEnd is the selection's
// last character, 0 when nothing is selected; both count characters. `report` numbers the
// thread's reports (0: none for the control), so a place reported again is news even when
// it is the same place, and a report already acted on can be told from a new one.
struct Caret {
  int selStart = 1;
  int selEnd = 0;
  unsigned long report = 0;
};

// Stores a report for control `feq` of w (an entry, text box, spin or combo; other controls
// have no caret, and a window that is not open keeps none). A window's reports go when it
// closes or opens again.
void reportCaret(const Window& w, int feq, int selStart, int selEnd);
// The last report for the control; a default Caret (report 0) when there is none.
Caret caretOf(const Window& w, int feq);

}  // namespace crv::ui
