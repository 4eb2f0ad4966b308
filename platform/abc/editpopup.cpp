/*
 * Offers Copy, Cut and Paste for the focused field of this thread's top window and applies the
 * choice to the field's text. A report of selection and mouse is stored first; the popup reads it
 * back, builds the menu, computes the new text and hands it to the window's change operation. It
 * then reports the new caret itself, so a second paste goes on where the first ended. The
 * clipboard is shared by all threads under a lock, while the mouse report belongs to one thread.
 */
#include "platform/abc/editpopup.h"

#include <algorithm>
#include <mutex>

#include "platform/abc/fieldcaret.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/ui/caret.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv::abc {
namespace {

// Applied to the field's text and to the clipboard separately, so a paste can build up to 2048
// characters.
constexpr long BufferChars = 1024;

struct Clipboard {
  std::mutex lock;
  std::string text;
  std::function<void(const std::string&)> listener;
};
Clipboard& clipboard() {
  static Clipboard c;
  return c;
}

// Where the mouse was at the last report of this thread, tied to the window and field it was
// made for; the caret and selection are kept by the window layer, field by field.
struct Mouse {
  // Compared for identity and never dereferenced, so it may outlive the window.
  const ui::Window* window = nullptr;
  int control = 0;
  bool known = false;
  int x = 0;
  int y = 0;
};
thread_local Mouse mouse;

bool offersMenu(ui::CtlKind k) {
  return k == ui::CtlKind::Entry || k == ui::CtlKind::Text || k == ui::CtlKind::Spin || k == ui::CtlKind::Combo ||
         k == ui::CtlKind::DropCombo;
}

// The field's new text, through the runtime's change operation: a picture that is not plain
// text takes the value the text stands for.
void changeField(ui::Window& w, const ui::Control& c, const std::string& text) {
  // Kind 0 stands for a field without a picture. Under a numeric picture, "1,234.50" has to become
  // 1234.50 before it is stored.
  const char kind = c.picture().empty() ? 0 : parsePicture(c.picture()).kind;
  const bool plain = kind == 0 || kind == 's';
  w.change(c.feq(), Value(plain ? text : DEFORMAT(text, c.picture())));
}

void moveCaret(const ui::Window& w, int control, int caret) { ui::reportCaret(w, control, caret, 0); }

}  // namespace

std::string ClipboardText() {
  Clipboard& c = clipboard();
  std::lock_guard guard(c.lock);
  return c.text;
}

void SetClipboardText(std::string_view text) {
  Clipboard& c = clipboard();
  std::function<void(const std::string&)> listener;
  std::string copy(text);
  {
    std::lock_guard guard(c.lock);
    c.text = copy;
    listener = c.listener;
  }
  // Called after the lock is released, on a copy of the text: the mutex is not recursive, so a
  // listener that used the clipboard functions under the lock would deadlock.
  if (listener) listener(copy);
}

void SetClipboardListener(std::function<void(const std::string&)> listener) {
  Clipboard& c = clipboard();
  std::lock_guard guard(c.lock);
  c.listener = std::move(listener);
}

void SetFieldEditState(const FieldEditState& state) {
  const ui::Window* w = ui::topWindowOrNull();
  mouse = {w, state.control, state.mouseKnown, state.mouseX, state.mouseY};
  if (w) ui::reportCaret(*w, state.control, state.selStart, state.selEnd);
}

FieldEditState FieldEditStateOf(int control) {
  FieldEditState s;
  s.control = control;
  const ui::Window* w = ui::topWindowOrNull();
  if (!w) return s;
  const ui::Caret caret = ui::caretOf(*w, control);
  // Report 0 means nothing was reported for this field, so the defaults stay: caret at 1, no
  // selection.
  if (caret.report != 0) {
    s.selStart = caret.selStart;
    s.selEnd = caret.selEnd;
  }
  // A mouse position reported for another window or field is ignored; mouseKnown then stays false
  // and the popup skips its bounds check.
  if (mouse.window == w && mouse.control == control && mouse.known) {
    s.mouseKnown = true;
    s.mouseX = mouse.x;
    s.mouseY = mouse.y;
  }
  return s;
}

bool FieldEditStateReported(int control) {
  const ui::Window* w = ui::topWindowOrNull();
  return w && ui::caretOf(*w, control).report != 0;
}

std::string EditFieldMenu(bool selected, bool clipboardHasText, bool readOnly, bool password, std::string_view extraItems) {
  const bool canCopy = selected && !password;
  const bool canCut = canCopy && !readOnly;
  const bool canPaste = clipboardHasText && !readOnly;
  const std::string extras = CLIP(extraItems);
  if (!canCopy && !canCut && !canPaste && extras.empty()) return {};
  // Unusable items are greyed, not left out, so Copy, Cut and Paste keep the numbers 1 to 3. With
  // a selection in a writable field and an empty clipboard this gives "&Copy|Cu&t|~&Paste".
  std::string menu = std::string(canCopy ? "" : "~") + "&Copy|" + (canCut ? "" : "~") + "Cu&t|" + (canPaste ? "" : "~") + "&Paste";
  if (!extras.empty()) menu += "|-|" + extras;
  return menu;
}

Long EditFieldPopup(std::string_view extraItems) {
  ui::Window* w = ui::topWindowOrNull();
  if (!w || w->focus() == 0) return -1;
  ui::Control* c = w->find(w->focus());
  if (!c) return -1;
  if (!offersMenu(c->kind())) return 0;

  const FieldEditState st = FieldEditStateOf(c->feq());
  if (st.mouseKnown && (st.mouseX < c->x() || st.mouseX > c->x() + c->width() || st.mouseY < c->y() ||
                        st.mouseY > c->y() + c->height())) {
    return -1;
  }

  // Clipping comes before the emptiness test, so a clipboard of blanks alone leaves Paste greyed.
  std::string clip = CLIP(SUB(ClipboardText(), 1, BufferChars));
  if (c->isUpr()) clip = UPPER(clip);
  const std::string text = SUB(c->contents(), 1, BufferChars);
  const long length = LEN(text);
  // Positions are 1-based and the end is inclusive. In "ABCDE" a selection reported backwards as 4
  // to 2 is swapped to 2 to 4, which is "BCD". Empty text forces selEnd to 0, so nothing counts as
  // selected.
  long selStart = std::max(1, st.selStart);
  long selEnd = std::min<long>(st.selEnd, length);
  if (selEnd > 0 && selEnd < selStart) std::swap(selStart, selEnd);
  const bool selected = selEnd > 0 && selStart <= length;
  const std::string selection = selected ? SUB(text, selStart, selEnd - selStart + 1) : std::string();

  const std::string menu = EditFieldMenu(selected, !clip.empty(), c->isReadOnly(), c->isPassword(), extraItems);
  if (menu.empty()) return -1;

  const int choice = ui::POPUP(menu);
  switch (choice) {
    case 0: return -1;
    case 1:
      SetClipboardText(CLIP(selection));
      return 0;
    case 2: {
      SetClipboardText(CLIP(selection));
      // Cutting 2 to 4 from "ABCDE" joins "A" and "E", with the caret left at 2. The length passed
      // to the second SUB is only an upper bound.
      const std::string rest = SUB(text, 1, selStart - 1) + SUB(text, selEnd + 1, length);
      changeField(*w, *c, rest);
      moveCaret(*w, c->feq(), static_cast<int>(selStart));
      return 0;
    }
    case 3: {
      std::string result;
      long caret;
      // The caret ends just after the pasted text. "XY" over 2 to 4 of "ABCDE" gives "AXYE" with
      // the caret at 4; with no selection and the caret at 3 it gives "ABXYCDE" with the caret at
      // 5.
      if (selected) {
        result = SUB(text, 1, selStart - 1) + clip + SUB(text, selEnd + 1, length);
        caret = selStart + LEN(clip);
      } else if (selStart <= 1) {
        result = clip + text;
        caret = 1 + LEN(clip);
      } else {
        result = SUB(text, 1, selStart - 1) + clip + SUB(text, selStart, length);
        caret = selStart + LEN(clip);
      }
      changeField(*w, *c, result);
      moveCaret(*w, c->feq(), static_cast<int>(caret));
      return 0;
    }
    // Extra items follow the three fixed ones, so choice 4 answers 1, the caller's first item.
    default: return choice - 3;
  }
}

}  // namespace crv::abc
