#pragma once
// The UI driver: where a thread's windows get their user. The accept loop asks it for the
// next user action; MESSAGE, POPUP, FILEDIALOG and the other dialogs ask it for an answer;
// BEEP and HALT tell it. The script driver (tests) answers from a script; the web driver
// from the browser. Each thread has its own driver (setDriver), so procedures running on
// separate threads each talk to their own user session.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/constants.h"

namespace crv::ui {

class Window;

// One thing a user does. The accept loop turns it into the runtime's events; an action on a
// control that does not exist, is hidden or disabled is refused (UiDriver::refused).
struct UserAction {
  enum class Kind : std::uint8_t {
    None,         // nothing: the driver was woken (an event was posted from another thread)
    Type,         // text into an entry/text/combo/spin; `key` completes it (Tab, Enter or None)
    Press,        // click a button, check box, radio, tab, menu item
    Key,          // a key on `feq` (0: the focused control); key with modifiers
    PickRow,      // click list row `row` (key: modifiers)
    DoubleClick,  // double-click list row `row`
    Scroll,       // list scroll bar: `row` holds EVENT::ScrollUp … ScrollBottom, or ScrollDrag with `x` 0..100
    HeaderClick,  // click list header cell `column` (key: modifiers)
    Divider,      // click (row 1) or double-click (row 2) the divider right of `column`
    ResizeColumn, // drag the divider right of `column` to `width`
    Choose,       // pick item `row` (1-based) of a drop list, combo, option or sheet
    Menu,         // choose menu item `feq`
    Drag,         // drag from `feq` (row `row`) onto `target` (onto its row `x`; key: modifiers)
    DropFiles,    // drop `files` on `feq` (0: the window)
    Timer,        // the window's timer fired
    Close,        // the close box
    Resize,       // new `width`, `height`
    Move,         // new `x`, `y`
    Maximize,
    Iconize,
    Restore,
  };
  Kind kind = Kind::None;
  int feq = 0;
  int key = 0;
  int row = 0;
  int column = 0;
  int target = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  std::vector<std::string> files;

  static UserAction type(int feq, std::string text, int completeKey = KEY::Tab) {
    UserAction a = of(Kind::Type, feq);
    a.text = std::move(text);
    a.key = completeKey;
    return a;
  }
  static UserAction press(int feq) { return of(Kind::Press, feq); }
  static UserAction keyOn(int feq, int key) {
    UserAction a = of(Kind::Key, feq);
    a.key = key;
    return a;
  }
  static UserAction pickRow(int feq, int row, int modifiers = 0) {
    UserAction a = of(Kind::PickRow, feq);
    a.row = row;
    a.key = modifiers;
    return a;
  }
  static UserAction doubleClick(int feq, int row) {
    UserAction a = of(Kind::DoubleClick, feq);
    a.row = row;
    return a;
  }
  static UserAction scroll(int feq, int scrollEvent, int thumb = 0) {
    UserAction a = of(Kind::Scroll, feq);
    a.row = scrollEvent;
    a.x = thumb;
    return a;
  }
  static UserAction headerClick(int feq, int column, int modifiers = 0) {
    UserAction a = of(Kind::HeaderClick, feq);
    a.column = column;
    a.key = modifiers;
    return a;
  }
  static UserAction divider(int feq, int column, bool doubleClick) {
    UserAction a = of(Kind::Divider, feq);
    a.column = column;
    a.row = doubleClick ? 2 : 1;
    return a;
  }
  static UserAction choose(int feq, int item) {
    UserAction a = of(Kind::Choose, feq);
    a.row = item;
    return a;
  }
  static UserAction drag(int from, int row, int to, int toRow = 0, int modifiers = 0) {
    UserAction a = of(Kind::Drag, from);
    a.row = row;
    a.target = to;
    a.x = toRow;
    a.key = modifiers;
    return a;
  }
  static UserAction dropFiles(int feq, std::vector<std::string> files) {
    UserAction a = of(Kind::DropFiles, feq);
    a.files = std::move(files);
    return a;
  }
  static UserAction simple(Kind k) { return of(k, 0); }
  static UserAction of(Kind k, int feq) {
    UserAction a;
    a.kind = k;
    a.feq = feq;
    return a;
  }
};
std::string_view actionName(UserAction::Kind k);

// A message box. Standard sets answer BUTTON values; custom ones ("&Yes|&No|&All") the
// 1-based number of the button.
struct MessageRequest {
  std::string text;     // "|" breaks lines
  std::string caption;
  std::string icon;     // ICON::… or an icon file
  std::vector<std::string> buttons;  // labels, in order
  std::vector<int> answers;          // what MESSAGE returns for each button
  int defaultButton = 1;             // 1-based index into buttons
  bool custom = false;
  // Escape leaves the box: it answers 0, none of its buttons (the caller keeps what it had).
  bool escapeLeaves = false;
  std::vector<std::string> lines() const;
};

// A popup menu: "Copy|Cut|-|~Paste": "-" separates, "~" greys an item out, "+" ticks it,
// "[name.ico]" in front of the text gives the item an icon ("[~print.ico]&Print").
// Items are numbered from 1, separators not counted; POPUP answers the number, 0 for none.
struct PopupRequest {
  struct Item {
    std::string text;
    int number = 0;  // 0 for a separator
    bool greyed = false;
    bool checked = false;
    std::string icon;  // an icon file ("~print.ico"), blank for none
  };
  std::vector<Item> items;
  static PopupRequest parse(std::string_view menu);
};

// FILEDIALOG: the filter is "Text Files|*.txt|All Files|*.*" (description, patterns, …).
struct FileRequest {
  std::string title;
  std::string current;  // the file name or folder held by the variable
  std::string filter;
  int flags = 0;        // FILEDLG::…
  std::vector<std::pair<std::string, std::string>> filters() const;
  bool save() const { return (flags & FILEDLG::Save) != 0; }
  bool folder() const { return (flags & FILEDLG::Directory) != 0; }
  bool multi() const { return (flags & FILEDLG::Multi) != 0; }
};

struct FontChoice {
  std::string name;
  int size = 0;
  Color color = COLOR::None;
  int style = 0;
  int charset = 0;
  bool operator==(const FontChoice&) const = default;
};

class UiDriver {
 public:
  virtual ~UiDriver() = default;

  // The next thing the user does in `top`, the thread's topmost open window. Blocks until
  // there is one; answers Kind::None after wake().
  virtual UserAction nextAction(Window& top) = 0;
  // The 1-based number of the button chosen.
  virtual int message(const MessageRequest& box) = 0;
  // The item number chosen, 0 for none.
  virtual int popup(const PopupRequest& menu) = 0;
  // The chosen path; for FILEDLG::Multi "folder|name|name"; nullopt when cancelled.
  virtual std::optional<std::string> fileDialog(const FileRequest& request) = 0;
  virtual std::optional<Color> colorDialog(std::string_view title, Color current) = 0;
  virtual std::optional<FontChoice> fontDialog(std::string_view title, const FontChoice& current) = 0;
  virtual std::optional<std::string> printerDialog(std::string_view title, std::string_view current) = 0;

  virtual void beep(int /*sound*/) {}
  // HALT: the program ends (HALT then throws crv::ui::Halted to unwind the thread).
  virtual void halt(int /*code*/, std::string_view /*text*/) {}
  // A window opened (it is now the top of this thread's stack) or closed.
  virtual void opened(Window& /*w*/) {}
  virtual void closed(Window& /*w*/) {}
  // An action the loop could not carry out (a stale click on a control since hidden …).
  virtual void refused(Window& /*w*/, const UserAction& /*a*/, std::string_view /*why*/) {}
  // The text typed into entry `feq` was refused (EVENT::Rejected): `why` says what is wrong,
  // for the user.
  virtual void entryRefused(Window& /*w*/, int /*feq*/, std::string_view /*why*/) {}
  // Hands a document to the user: a local file (the browser shows it in a new tab or
  // downloads it) or an http/https address (opened in a new tab). False: this driver has
  // no way to (the caller keeps it).
  virtual bool showDocument(const std::string& /*document*/) { return false; }
  // Another thread posted an event to this thread: make nextAction return.
  virtual void wake() {}
  // The driver of a thread started by START from this one; nullptr: that thread has none.
  virtual std::shared_ptr<UiDriver> forNewThread() { return nullptr; }
};

// This thread's driver.
void setDriver(std::shared_ptr<UiDriver> driver);
std::shared_ptr<UiDriver> currentDriver();
// The driver, or std::logic_error when this thread has none.
UiDriver& driver();

// Thrown by HALT after the driver was told, so the thread unwinds to its start.
struct Halted {
  int code = 0;
  std::string text;
};

}  // namespace crv::ui
