#pragma once
// The window model: a window is data — controls with properties, bound to variables — and
// an accept loop that turns what the user does into the runtime's events.
//
//   Window w("P1$QUICKWINDOW", "Customer Entry");
//   w.at(0, 0, 400, 220).icon("Ar.ico").resizable();
//   w.prompt("?Prompt1", "&Locator:").at(4, 4);
//   w.entry("?Locator", Locator, "@s20").at(40, 4, 80, 10);
//   w.list("?Browse:1").at(4, 20, 392, 150).from(src).columns({Col("ID", 26).right(), …});
//   w.button("?Insert", "&Insert").at(200, 190, 45, 14);
//   w.open();
//   while (w.accept()) {
//     switch (EVENT()) {
//       case EVENT::Accepted:
//         if (FIELD() == w.feq("?Insert")) …
//     }
//   }
//
// Controls are numbered (their field equate, FEQ) in the order they are added, from 1; ids
// ("?ARC:CustomerName") compare without regard to case. Positions are dialog units.
//
// What a control shows and what its variable holds are separate, as in the runtime:
// DISPLAY copies variables to the screen (formatted with the picture), UPDATE copies the
// screen back; a completed entry updates its own variable before EVENT::Accepted.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/expr.h"
#include "platform/runtime/types.h"
#include "platform/runtime/value.h"
#include "platform/ui/constants.h"
#include "platform/ui/driver.h"
#include "platform/ui/list.h"

namespace crv::ui {

class Window;
class Control;

// A property of a control or window as an assignable value:
//   w["?Insert"][PROP::Disable] = true;   bool off = w["?Insert"][PROP::Disable].toBool();
class PropRef {
 public:
  PropRef(Window& w, int feq, PROP p, int index) : w_(&w), feq_(feq), prop_(p), index_(index) {}
  Value get() const;
  operator Value() const { return get(); }  // NOLINT
  const PropRef& operator=(const Value& v) const;
  bool toBool() const { return get().toBool(); }
  long long toInt() const { return get().toInt(); }
  std::string toString() const { return get().toString(); }

 private:
  Window* w_;
  int feq_;
  PROP prop_;
  int index_;
};

// What changed since the driver last looked (Window::takeChanges).
struct Change {
  enum class What : std::uint8_t {
    Window,     // a window property (prop)
    Property,   // a control property (prop)
    Contents,   // what an entry-like control shows
    Choice,     // selected row / radio / tab / item, check state
    Format,     // list columns or styles
    Created,    // a control created at run time
    Destroyed,
    Focus,
  };
  What what = What::Property;
  int feq = 0;
  PROP prop = PROP::Type;
  bool operator==(const Change&) const = default;
};

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // ---- identity
  int feq() const { return feq_; }
  const std::string& id() const { return id_; }
  CtlKind kind() const { return kind_; }
  bool is(CtlKind k) const { return kind_ == k; }
  Window& window() const { return *win_; }
  Control* parent() const;
  std::vector<Control*> children() const;
  // Shown and usable once its own flags and every container's are taken into account (a
  // control on a tab that is not selected is not visible).
  bool visible() const;
  bool enabled() const;
  bool focusable() const;
  bool destroyed() const { return destroyed_; }

  // ---- look and layout
  Control& text(std::string_view s);
  const std::string& text() const { return text_; }
  Control& at(int x, int y, int w = -1, int h = -1);
  int x() const { return x_; }
  int y() const { return y_; }
  // Width and height; a control without its own (-1) is as wide as its text.
  int width() const;
  int height() const;
  Control& hide(bool on = true);
  Control& unhide() { return hide(false); }
  bool hidden() const { return hide_; }
  Control& disable(bool on = true);
  Control& enable() { return disable(false); }
  bool disabled() const { return disable_; }
  Control& readOnly(bool on = true);
  bool isReadOnly() const { return readOnly_; }
  // A combo's or drop list's list shown open for the user to pick from.
  Control& dropped(bool on = true);
  bool isDropped() const { return dropped_; }
  Control& tip(std::string_view s);
  const std::string& tip() const { return tip_; }
  Control& msg(std::string_view s);
  const std::string& msg() const { return msg_; }
  Control& icon(std::string_view s);
  const std::string& icon() const { return icon_; }
  Control& font(std::string_view name, int size = 0, Color color = COLOR::None, int style = 0);
  Control& fontStyle(int style);
  Control& fontColor(Color c);
  const Font& ownFont() const { return font_; }
  // The font in force: its own parts, the rest from the window.
  Font effectiveFont() const;
  Control& colors(Color fg, Color bg = COLOR::None, Color selFg = COLOR::None, Color selBg = COLOR::None);
  const CellColors& colors() const { return colors_; }

  // ---- entries
  Control& picture(std::string_view p);
  const std::string& picture() const { return picture_; }
  Control& upr(bool on = true);
  Control& cap(bool on = true);
  Control& password(bool on = true);
  Control& req(bool on = true);
  Control& imm(bool on = true);
  Control& skip(bool on = true);
  // Typing the last character the field holds moves the focus on, as Tab would (short
  // fields typed in a run: a card's expiry month and year).
  Control& autoTab(bool on = true);
  Control& def(bool on = true);  // the default button: Enter presses it
  Control& right(bool on = true);
  Control& center(bool on = true);
  bool isUpr() const { return upr_; }
  bool isCap() const { return cap_; }
  bool isPassword() const { return password_; }
  bool isReq() const { return req_; }
  bool isImm() const { return imm_; }
  bool isSkip() const { return skip_; }
  bool isAutoTab() const { return autoTab_; }
  bool isDefault() const { return default_; }

  // ---- binding
  template <Bindable T>
    requires(!std::is_const_v<T>)
  Control& use(T& var) {
    return use(BoundRef::of(var));
  }
  Control& use(BoundRef ref);
  const BoundRef& used() const { return use_; }
  // Check boxes: what the variable holds when ticked / clear (1 and 0 unless given).
  Control& values(Value onTrue, Value onFalse);
  // Radios: what the option's variable holds when this radio is chosen (its text without
  // "&" unless given).
  Control& value(Value v);
  Value radioValue() const;
  // Drop lists and combos: "a|b|c" or "Open Item|#O|Balance Forward|#B".
  Control& from(std::string_view items);
  const std::vector<ListItem>& items() const { return items_; }
  // Lists, drop lists: rows from a source (the source must outlive the window).
  Control& from(ListSource& source);
  ListSource* source() const { return source_; }
  // Spins and progress bars.
  Control& range(Value low, Value high);
  Control& step(Value s);
  Control& progress(int value);
  // Alerted keys: pressing one gives PreAlertKey/AlertKey instead of its usual action.
  Control& alert(int key);
  Control& unalert(int key);
  bool alerted(int key) const;
  // Drag and drop: a drag from a control with id X may be dropped on one accepting X;
  // "~FILE" accepts files dropped from the desktop.
  Control& dragId(std::string_view ids);
  Control& dropId(std::string_view ids);
  const std::vector<std::string>& dragIds() const { return dragIds_; }
  const std::vector<std::string>& dropIds() const { return dropIds_; }

  // ---- lists
  Control& columns(std::vector<Column> cols);
  Control& add(Column col);
  int columnCount() const { return static_cast<int>(columns_.size()); }
  // Column n (1-based); the mutable form records a format change.
  const Column& column(int n) const;
  Column& column(int n);
  Control& groupHeader(int group, std::string_view text);
  std::string groupHeader(int group) const;
  Control& style(int n, CellStyle s);
  const CellStyle* style(int n) const;
  Control& lineHeight(int du);
  int lineHeight() const { return lineHeight_; }
  // Rows that fit in the list (the page a browse loads).
  int visibleRows() const;
  int rowCount() const;
  Row row(int pos) const;
  // A cell as shown: formatted with its column's picture, without padding.
  std::string cellText(int row, int column) const;
  std::string cellText(const Row& r, int column) const;
  int selected() const;
  Control& setSelected(int row);
  int topRow() const { return topRow_; }
  int mouseDownRow() const { return mouseRow_; }
  int mouseDownField() const { return mouseField_; }
  int mouseDownZone() const { return mouseZone_; }

  // ---- sheets and images
  Control& wizard(bool on = true);
  bool isWizard() const { return wizard_; }
  Control& noSheet(bool on = true);
  Control& stretch(bool on = true);
  Control& centered(bool on = true);
  Control& tiled(bool on = true);
  // Sheets: the selected tab (1-based among its tabs) and the tabs.
  std::vector<Control*> tabs() const;
  Control* selectedTab() const;

  // ---- what the control shows now
  // Entry-like controls: the text as the user sees it, without padding. Drop lists: the
  // chosen item's text. Check boxes: "1"/"0".
  const std::string& contents() const { return contents_; }
  // Check: 1 ticked; option: the radio (1-based); list: the selected row; sheet: the tab;
  // drop list / combo: the item; 0 for none.
  int choice() const { return choice_; }
  bool touched() const { return touched_; }

  // ---- generic properties
  Value prop(PROP p) const;
  Control& setProp(PROP p, const Value& v);
  Value prop(PROPLIST p, int column) const;
  Control& setProp(PROPLIST p, int column, const Value& v);
  PropRef operator[](PROP p);

 private:
  friend class Window;
  friend struct WindowRun;
  Control(Window& w, int feq, CtlKind kind, std::string id);
  void changed(PROP p);
  void changedWhat(Change::What w);

  Window* win_;
  int feq_;
  CtlKind kind_;
  std::string id_;
  int parent_ = 0;
  bool destroyed_ = false;

  std::string text_;
  int x_ = 0, y_ = 0, w_ = -1, h_ = -1;
  bool hide_ = false, disable_ = false, readOnly_ = false, dropped_ = false;
  bool upr_ = false, cap_ = false, password_ = false, req_ = false, imm_ = false, skip_ = false, autoTab_ = false;
  bool default_ = false, right_ = false, center_ = false;
  bool wizard_ = false, noSheet_ = false, stretch_ = false, centered_ = false, tiled_ = false;
  std::string tip_, msg_, icon_, picture_;
  Font font_;
  CellColors colors_;

  BoundRef use_;
  Value trueValue_ = Value(1), falseValue_ = Value(0), radioValue_;
  bool hasRadioValue_ = false;
  std::vector<ListItem> items_;
  Value low_ = Value(0), high_ = Value(0), step_ = Value(1);
  bool hasRange_ = false;
  int progress_ = 0;
  std::vector<int> alerts_;
  std::vector<std::string> dragIds_, dropIds_;

  std::vector<Column> columns_;
  std::map<int, std::string> groupHeaders_;
  std::map<int, CellStyle> styles_;
  ListSource* source_ = nullptr;
  int lineHeight_ = 10;
  int topRow_ = 1;
  int vscroll_ = 0;
  int mouseRow_ = 0, mouseField_ = 0, mouseZone_ = LISTZONE::Nowhere;

  std::string contents_;
  int choice_ = 0;
  bool touched_ = false;
};

// The event a procedure is handling: what EVENT(), FIELD(), KEYCODE() … read.
struct EventInfo {
  int event = 0;
  int field = 0;
  int key = 0;
  int keyChar = 0;
  int reject = 0;
  std::string dragId;
  std::string dropId;
  std::vector<std::string> files;
};

// Names a control by its field number or its id: HIDE("?Insert"), HIDE(feq).
struct Target {
  int feq = 0;
  std::string_view id;
  Target(int f) : feq(f) {}                       // NOLINT
  Target(std::string_view s) : id(s) {}           // NOLINT
  Target(const char* s) : id(s) {}                // NOLINT
  Target(const std::string& s) : id(s) {}         // NOLINT
  Target(const Control& c) : feq(c.feq()) {}      // NOLINT
};

class Window {
 public:
  explicit Window(std::string layoutId, std::string caption = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- the window itself
  const std::string& layoutId() const { return layout_; }
  Window& caption(std::string_view s);
  const std::string& caption() const { return caption_; }
  Window& icon(std::string_view s);
  const std::string& icon() const { return icon_; }
  Window& at(int x, int y, int w, int h);
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return w_; }
  int height() const { return h_; }
  Window& font(std::string_view name, int size = 0, Color color = COLOR::None, int style = 0);
  const Font& font() const { return font_; }
  Window& color(Color bg);
  Window& modal(bool on = true);
  Window& mdi(bool on = true);
  Window& resizable(bool on = true);
  Window& maximized(bool on = true);
  Window& system(bool on = true);  // has a close box
  Window& center(bool on = true);
  Window& status(std::vector<int> widths);
  Window& statusText(int section, std::string_view text);
  std::string statusText(int section) const;
  int statusSections() const { return static_cast<int>(statusWidths_.size()); }
  const std::vector<int>& statusWidths() const { return statusWidths_; }
  // Hundredths of a second between EVENT::Timer; 0 stops it.
  Window& timer(int hundredths);
  int timer() const { return timer_; }
  Window& alert(int key);
  Window& unalert(int key);
  bool alerted(int key) const;
  Window& dropId(std::string_view ids);
  const std::vector<std::string>& dropIds() const { return dropIds_; }
  bool isModal() const { return modal_; }
  bool isMdi() const { return mdi_; }
  bool isResizable() const { return resizable_; }
  bool isMaximized() const { return maximized_; }
  bool isIconized() const { return iconized_; }
  bool hasSystem() const { return system_; }
  bool isCentered() const { return centered_; }
  Color color() const { return color_; }

  Value prop(PROP p) const;
  Window& setProp(PROP p, const Value& v);
  PropRef operator[](PROP p) { return PropRef(*this, 0, p, 0); }

  // ---- building
  // Adds a control inside the container being built (within()), or at the top level.
  Control& add(CtlKind kind, std::string_view id, std::string_view text = {});
  // Adds the controls that build() adds inside parent (a sheet's tabs, a tab's fields, an
  // option's radios, a group's members, a menu's items, a toolbar's buttons).
  void within(Control& parent, const std::function<void()>& build);

  Control& prompt(std::string_view id, std::string_view text);
  Control& string(std::string_view id, std::string_view text);
  template <Bindable T>
  Control& string(std::string_view id, T& var, std::string_view picture) {
    return add(CtlKind::String, id).use(var).picture(picture);
  }
  template <Bindable T>
  Control& entry(std::string_view id, T& var, std::string_view picture = {}) {
    return add(CtlKind::Entry, id).use(var).picture(picture);
  }
  template <Bindable T>
  Control& textBox(std::string_view id, T& var) {
    return add(CtlKind::Text, id).use(var);
  }
  Control& button(std::string_view id, std::string_view text);
  template <Bindable T>
  Control& check(std::string_view id, std::string_view text, T& var) {
    return add(CtlKind::Check, id, text).use(var);
  }
  template <Bindable T>
  Control& option(std::string_view id, std::string_view text, T& var) {
    return add(CtlKind::Option, id, text).use(var);
  }
  Control& radio(std::string_view id, std::string_view text);
  Control& radio(std::string_view id, std::string_view text, Value value);
  Control& list(std::string_view id);
  template <Bindable T>
  Control& dropList(std::string_view id, T& var, std::string_view items = {}) {
    Control& c = add(CtlKind::DropList, id).use(var);
    if (!items.empty()) c.from(items);
    return c;
  }
  template <Bindable T>
  Control& combo(std::string_view id, T& var, std::string_view items = {}, bool drop = true) {
    Control& c = add(drop ? CtlKind::DropCombo : CtlKind::Combo, id).use(var);
    if (!items.empty()) c.from(items);
    return c;
  }
  template <Bindable T>
  Control& spin(std::string_view id, T& var, std::string_view picture, Value low, Value high) {
    return add(CtlKind::Spin, id).use(var).picture(picture).range(low, high);
  }
  Control& sheet(std::string_view id);
  Control& tab(std::string_view id, std::string_view text);
  Control& group(std::string_view id, std::string_view text = {});
  Control& panel(std::string_view id);
  Control& box(std::string_view id);
  Control& line(std::string_view id);
  Control& image(std::string_view id, std::string_view file = {});
  Control& progressBar(std::string_view id);
  Control& region(std::string_view id);
  Control& menubar(std::string_view id = "?MenuBar");
  Control& menu(std::string_view id, std::string_view text);
  Control& item(std::string_view id, std::string_view text);
  Control& separator();
  Control& toolbar(std::string_view id = "?Toolbar");

  // Controls made while the window is open (the front end is told).
  Control& create(CtlKind kind, std::string_view id, int parent = 0);
  void destroy(Target t);

  // ---- finding controls
  Control& operator[](std::string_view id) { return control(id); }
  Control& operator[](const char* id) { return control(std::string_view(id)); }
  Control& operator[](int feq) { return control(feq); }
  // std::out_of_range for an unknown id or number: a misspelt id is a fault of the code.
  Control& control(std::string_view id);
  Control& control(int feq);
  Control& control(Target t);
  Control& control(const char* id) { return control(std::string_view(id)); }
  Control& control(const std::string& id) { return control(std::string_view(id)); }
  Control* find(std::string_view id) const;
  Control* find(int feq) const;
  int feq(std::string_view id) const;
  int feq(const char* id) const { return feq(std::string_view(id)); }
  int feq(const std::string& id) const { return feq(std::string_view(id)); }
  int feq(Target t) const;
  // Highest field number (controls are 1..count()).
  int count() const { return static_cast<int>(controls_.size()); }
  std::vector<Control*> controls() const;

  // ---- running
  // Opens the window on this thread (on top of the windows open there). The first accept()
  // gives EVENT::OpenWindow.
  void open();
  // Closes it; a window still open when destroyed is closed then.
  void close();
  bool isOpen() const { return open_; }
  // The next event for the procedure: false once the window is done (after an
  // EVENT::CloseWindow not refused with cycle(), after stop(), or once closed).
  bool accept();
  // The runtime's CYCLE for the event being handled: on PreAlertKey the key also does
  // what it usually does; on CloseWindow/CloseDown the window stays open; on TabChanging
  // the tab does not change.
  void cycle();
  // Leaves the accept loop: the next accept() answers false.
  void stop();

  // ---- runtime operations (also as free functions on the thread's top window)
  void post(int event, int feq = 0);
  void display();
  void display(Target t);
  void update();
  void update(Target t);
  void change(Target t, const Value& v);
  // Focus to the control; EVENT::Selected follows. Ends what remains of the user's action.
  void select(Target t);
  // Validates every field: EVENT::Accepted for each data control in order, then
  // EVENT::Completed; a required field left blank, a refused entry or a select() by the
  // procedure stops it. PROP::AcceptAll is 1 meanwhile.
  void select();
  bool acceptingAll() const;
  int focus() const;
  // The button that gives the window up (a form's Cancel): pressing it, or Esc, never sticks
  // on a field whose text cannot be taken; that text is dropped instead. 0: none.
  void cancelControl(int feq) { cancelControl_ = feq; }
  int cancelControl() const { return cancelControl_; }
  void pressKey(int key);
  void hide(Target first, Target last);
  void unhide(Target first, Target last);
  void disable(Target first, Target last);
  void enable(Target first, Target last);

  // ---- for drivers
  // What changed since the last call (each control/property once, in order of change).
  std::vector<Change> takeChanges();
  // Screen text of a value in this control's picture.
  std::string formatFor(const Control& c, const Value& v) const;

 private:
  friend class Control;
  friend class PropRef;
  friend struct WindowRun;
  void note(Change c);
  Control& addAt(CtlKind kind, std::string_view id, std::string_view text, int parent);
  void setFocusQuiet(int feq);

  std::string layout_, caption_, icon_;
  int x_ = 0, y_ = 0, w_ = 200, h_ = 100;
  Font font_{"Microsoft Sans Serif", 8, COLOR::None, FONT::Regular, 0};
  Color color_ = COLOR::None;
  int cancelControl_ = 0;
  bool modal_ = true, mdi_ = false, resizable_ = false, maximized_ = false, iconized_ = false;
  bool system_ = true, centered_ = false, pixels_ = false;
  std::vector<int> statusWidths_;
  std::vector<std::string> statusTexts_;
  int timer_ = 0;
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
  std::vector<int> alerts_;
  std::vector<std::string> dropIds_;

  std::vector<std::unique_ptr<Control>> controls_;
  std::map<std::string, int> byId_;  // upper-case id → feq
  std::vector<int> building_;        // within() stack
  std::vector<Change> changes_;

  // Run state (accept.cpp).
  struct Step;
  bool open_ = false;
  bool started_ = false;
  bool done_ = false;
  bool cycled_ = false;
  bool stopping_ = false;
  int focus_ = 0;
  bool sweeping_ = false;
  std::unique_ptr<std::deque<Step>> steps_;
  EventInfo ev_;
  int actionKey_ = 0;
  std::string actionText_;  // the character a key action typed, as the browser read it

 public:
  // The event being handled in this window.
  const EventInfo& event() const { return ev_; }
};

// ---- the runtime's operations on this thread's top window -----------------------------

// The thread's topmost open window; std::logic_error when none is open.
Window& topWindow();
Window* topWindowOrNull();
// Windows open on this thread, bottom first.
std::vector<Window*> openWindows();

void DISPLAY();
void DISPLAY(Target t);
void UPDATE();
void UPDATE(Target t);
void CHANGE(Target t, const Value& v);
void SELECT();
void SELECT(Target t);
// To this thread's top window, or to the top window of thread `thread` (its driver is
// woken). Posting to a thread without windows does nothing.
void POST(int event, Target t = 0, int thread = 0);
void HIDE(Target t);
void HIDE(Target first, Target last);
void UNHIDE(Target t);
void UNHIDE(Target first, Target last);
void ENABLE(Target t);
void ENABLE(Target first, Target last);
void DISABLE(Target t);
void DISABLE(Target first, Target last);
std::string CONTENTS(Target t);
int CHOICE();  // of the control of the current event
int CHOICE(Target t);
void PRESSKEY(int key);
void ALERT(int key);  // on the top window
void CYCLE();         // Window::cycle() of the top window

// About the event being handled.
int FIELD();
int FOCUS();
int ACCEPTED();   // FIELD() for EVENT::Accepted, else 0
int SELECTED();   // FIELD() for EVENT::Selected, else 0
int KEYCODE();    // the key (with modifiers) behind the event, 0 for none
int KEYSTATE();   // modifiers held: KEY::Shift | KEY::Ctrl | KEY::Alt
int KEYCHAR();    // the character typed, for EVENT::Locate
std::string DRAGID();
std::string DROPID();  // for "~FILE": the file paths, comma-separated
std::vector<std::string> droppedFiles();
int REJECTCODE();      // 1 for text that is not a value of the picture, 2 out of range

// The last events handed to procedures on this thread, newest last ("Accepted ?Insert").
std::vector<std::string> recentEvents();
// An account of this thread's screen: the open windows, the focus, what each visible
// control shows and the first rows of each list. Passwords show as asterisks.
std::string describeScreen();
std::string describeWindow(const Window& w);

// Text width in dialog units for a font; the report layer may install real metrics.
int textWidth(std::string_view text, const Font& font);
void setTextMeasure(std::function<int(std::string_view, const Font&)> measure);

// START: runs proc on a new thread with the driver the current one gives for it
// (UiDriver::forNewThread); answers the new thread's number.
int START(std::function<void()> proc);
// Waits for every thread START began (the host at shut-down, tests).
void joinStartedThreads();

}  // namespace crv::ui
