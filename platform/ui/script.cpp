// The script driver: answers the accept loop and the dialogs from a test's script.
#include "platform/ui/script.h"

#include "platform/ui/layoutcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/ui/internal.h"

namespace crv::ui {

namespace {

using K = Script::Step::Kind;

// Thrown to end the procedure under test once the script has failed; deliberately not a
// std::exception, so procedure code that catches those lets it pass.
struct ScriptAbort {};

// Puts text in quotes for step descriptions and failure messages; quotes inside the text are not
// escaped, so the result is for reading, not for parsing.
std::string q(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Cuts blanks at both ends only, and only the space character: "  A B " has its first non-blank at
// 2 and its last at 4, so three characters from 2 give "A B".
std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  // Text made only of blanks has no first non-blank; without this return, substr would be called
  // with npos and throw.
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// Labels compare without "&", blanks around them and case.
bool sameLabel(std::string_view a, std::string_view b) {
  return sameId(trimmed(withoutAmpersand(a)), trimmed(withoutAmpersand(b)));
}

// Text is quoted and other values are not, so a failure message tells the text "5" from the number
// 5.
std::string valueText(const Value& v) { return v.isText() ? q(v.toString()) : v.toString(); }

}  // namespace

// ---- building the script --------------------------------------------------------------------

Script& Script::add(Step st) {
  steps_.push_back(std::move(st));
  return *this;
}

// Finds the dialog step that withButtons, answer and cancel refine. It searches backwards and
// passes over steps of other kinds, so a run or beep step may stand between a dialog and its
// answer. Beep and halt steps are not dialogs here and cannot be answered.
Script::Step& Script::lastDialog(const char* what) {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    switch (it->kind) {
      case K::Message:
      case K::Popup:
      case K::File:
      case K::Color:
      case K::Font:
      case K::Printer:
        return *it;
      default:
        break;
    }
  }
  // Thrown while the script is being built, before a procedure runs, so a misplaced answer shows
  // up at the call that made it.
  throw std::logic_error(std::string(what) + " follows no expected dialog in the script");
}

namespace {
// The description in what is written like the call that made the step; failure messages and the
// list of next steps print it.
Script::Step step(K kind, std::string what) {
  Script::Step s;
  s.kind = kind;
  s.what = std::move(what);
  return s;
}
// The action is built with control number 0, because the window need not exist yet when the script
// is written. The locator in id is turned into the real number by plainAction when the step is
// reached.
Script::Step actionStep(std::string what, std::string id, UserAction a) {
  Script::Step s = step(K::Action, std::move(what));
  s.id = std::move(id);
  s.action = std::move(a);
  return s;
}
}  // namespace

Script& Script::expectWindow(std::string_view w) {
  Step s = step(K::Window, "expectWindow(" + q(w) + ")");
  s.text = std::string(w);
  return add(std::move(s));
}

Script& Script::type(std::string_view id, std::string_view text, int completeKey) {
  return add(actionStep("type(" + q(id) + ", " + q(text) + ")", std::string(id),
                        UserAction::type(0, std::string(text), completeKey)));
}

Script& Script::typeKeys(std::string_view id, std::string_view text, int completeKey) {
  Step s = actionStep("typeKeys(" + q(id) + ", " + q(text) + ")", std::string(id),
                      UserAction::type(0, std::string(text), completeKey));
  // The flag makes plainAction cut the text to the field's MaxChars, as a keyboard would stop
  // there; type() leaves it unset and sends the whole text.
  s.flag = true;
  return add(std::move(s));
}

Script& Script::press(std::string_view id) {
  return add(actionStep("press(" + q(id) + ")", std::string(id), UserAction::press(0)));
}

// With no locator the action keeps control number 0, and no check for a visible or enabled control
// is made.
Script& Script::key(int k) { return add(actionStep("key(" + KEY::name(k) + ")", {}, UserAction::keyOn(0, k))); }

Script& Script::key(std::string_view id, int k) {
  return add(actionStep("key(" + q(id) + ", " + KEY::name(k) + ")", std::string(id), UserAction::keyOn(0, k)));
}

// A kind of its own rather than a ready action, since whether a press is needed depends on the
// box's state when the step is reached.
Script& Script::check(std::string_view id, bool on) {
  Step s = step(K::Check, std::string("check(") + q(id) + (on ? ", true)" : ", false)"));
  s.id = std::string(id);
  s.flag = on;
  return add(std::move(s));
}

Script& Script::choose(std::string_view id, std::string_view item) {
  Step s = step(K::Choose, "choose(" + q(id) + ", " + q(item) + ")");
  s.id = std::string(id);
  s.text = std::string(item);
  // The flag says that the item is named by text and must be looked up; the overload with a number
  // leaves it unset and uses number instead.
  s.flag = true;
  return add(std::move(s));
}

Script& Script::choose(std::string_view id, int item) {
  Step s = step(K::Choose, "choose(" + q(id) + ", " + std::to_string(item) + ")");
  s.id = std::string(id);
  s.number = item;
  return add(std::move(s));
}

Script& Script::pickRow(std::string_view list, std::string_view text, int modifiers) {
  Step s = step(K::PickRow, "pickRow(" + q(list) + ", " + q(text) + ")");
  s.id = std::string(list);
  s.text = std::string(text);
  s.flag = true;
  // For row steps key holds the modifiers of the click, and the value -1 is kept for a double
  // click, so modifiers must not be -1.
  s.key = modifiers;
  return add(std::move(s));
}

Script& Script::pickRow(std::string_view list, int row, int modifiers) {
  Step s = step(K::PickRow, "pickRow(" + q(list) + ", " + std::to_string(row) + ")");
  s.id = std::string(list);
  s.number = row;
  s.key = modifiers;
  return add(std::move(s));
}

Script& Script::doubleClick(std::string_view list, std::string_view text) {
  Step s = step(K::PickRow, "doubleClick(" + q(list) + ", " + q(text) + ")");
  s.id = std::string(list);
  s.text = std::string(text);
  s.flag = true;
  // Marks the step as a double click; rowAction tests for it after finding the row in the same way
  // as for a single click.
  s.key = -1;
  return add(std::move(s));
}

Script& Script::doubleClick(std::string_view list, int row) {
  Step s = step(K::PickRow, "doubleClick(" + q(list) + ", " + std::to_string(row) + ")");
  s.id = std::string(list);
  s.number = row;
  s.key = -1;
  return add(std::move(s));
}

Script& Script::clickHeader(std::string_view list, int column, int modifiers) {
  return add(actionStep("clickHeader(" + q(list) + ", " + std::to_string(column) + ")", std::string(list),
                        UserAction::headerClick(0, column, modifiers)));
}

Script& Script::fitColumn(std::string_view list, int column) {
  return add(actionStep("fitColumn(" + q(list) + ", " + std::to_string(column) + ")", std::string(list),
                        UserAction::divider(0, column, true)));
}

Script& Script::scroll(std::string_view list, int scrollEvent) {
  return add(actionStep("scroll(" + q(list) + ", " + EVENT::name(scrollEvent) + ")", std::string(list),
                        UserAction::scroll(0, scrollEvent)));
}

Script& Script::drag(std::string_view from, int row, std::string_view to) {
  Step s = actionStep("drag(" + q(from) + ", " + std::to_string(row) + ", " + q(to) + ")", std::string(from),
                      UserAction::drag(0, row, 0));
  // The target's locator travels in text, as id already holds the source; plainAction looks it up
  // and fills the action's target.
  s.text = std::string(to);
  return add(std::move(s));
}

Script& Script::drag(std::string_view from, int row, std::string_view to, int toRow, int modifiers) {
  Step s = actionStep("drag(" + q(from) + ", " + std::to_string(row) + ", " + q(to) + ", " + std::to_string(toRow) +
                          ", " + std::to_string(modifiers) + ")",
                      std::string(from), UserAction::drag(0, row, 0, toRow, modifiers));
  s.text = std::string(to);
  return add(std::move(s));
}

Script& Script::dropFiles(std::string_view id, std::vector<std::string> files) {
  return add(actionStep("dropFiles(" + q(id) + ")", std::string(id), UserAction::dropFiles(0, std::move(files))));
}

// The menu item's locator goes into id, so plainAction finds the item like a control and fails the
// script if it is hidden or disabled.
Script& Script::menu(std::string_view item) {
  return add(actionStep("menu(" + q(item) + ")", std::string(item), UserAction::of(UserAction::Kind::Menu, 0)));
}

Script& Script::tick(int n) {
  // Each tick becomes a step of its own, so the checks that follow see the window after all n
  // ticks; n of 0 or less adds nothing.
  for (int i = 0; i < n; ++i) add(actionStep("tick()", {}, UserAction::simple(UserAction::Kind::Timer)));
  return *this;
}

Script& Script::closeWindow() { return add(actionStep("closeWindow()", {}, UserAction::simple(UserAction::Kind::Close))); }

Script& Script::resize(int width, int height) {
  UserAction a = UserAction::simple(UserAction::Kind::Resize);
  a.width = width;
  a.height = height;
  return add(actionStep("resize(" + std::to_string(width) + ", " + std::to_string(height) + ")", {}, a));
}

// Passes the action on as built: there is no locator to resolve, so a control number inside it
// must already be right for the window that receives it.
Script& Script::act(UserAction action) {
  return add(actionStep("act(" + std::string(actionName(action.kind)) + ")", {}, std::move(action)));
}

Script& Script::run(std::function<void()> fn) {
  Step s = step(K::Run, "run(...)");
  s.fn = std::move(fn);
  return add(std::move(s));
}

Script& Script::expect(std::string_view id, PROP p, const Value& v) {
  Step s = step(K::Expect, "expect(" + q(id) + ", PROP::" + std::string(propName(p)) + ", " + valueText(v) + ")");
  s.id = std::string(id);
  s.prop = p;
  s.value = Value(v).own();
  return add(std::move(s));
}

// Leaves id empty, which is how the driver knows to read the property from the window instead of a
// control.
Script& Script::expect(PROP p, const Value& v) {
  Step s = step(K::Expect, "expect(PROP::" + std::string(propName(p)) + ", " + valueText(v) + ")");
  s.prop = p;
  s.value = Value(v).own();
  return add(std::move(s));
}

Script& Script::expectText(std::string_view id, std::string_view text) {
  Step s = step(K::ExpectText, "expectText(" + q(id) + ", " + q(text) + ")");
  s.id = std::string(id);
  s.text = std::string(text);
  return add(std::move(s));
}

Script& Script::expectFocus(std::string_view id) {
  Step s = step(K::ExpectFocus, "expectFocus(" + q(id) + ")");
  s.id = std::string(id);
  return add(std::move(s));
}

Script& Script::expectRefusal(std::string_view id, std::string_view why) {
  Step s = step(K::ExpectRefusal, "expectRefusal(" + q(id) + ", " + q(why) + ")");
  s.id = std::string(id);
  s.text = std::string(why);
  return add(std::move(s));
}

Script& Script::expectRow(std::string_view list, int row, std::vector<std::string> cells) {
  Step s = step(K::ExpectRow, "expectRow(" + q(list) + ", " + std::to_string(row) + ")");
  s.id = std::string(list);
  s.number = row;
  s.cells = std::move(cells);
  return add(std::move(s));
}

Script& Script::expectRows(std::string_view list, int count) {
  Step s = step(K::ExpectRows, "expectRows(" + q(list) + ", " + std::to_string(count) + ")");
  s.id = std::string(list);
  s.number = count;
  return add(std::move(s));
}

// Without a locator the driver compares only the reason given to the user, not which entry refused
// or where the focus is.
Script& Script::expectRefusal(std::string_view why) {
  Step s = step(K::ExpectRefusal, "expectRefusal(" + q(why) + ")");
  s.text = std::string(why);
  return add(std::move(s));
}

Script& Script::expectSelected(std::string_view list, int row) {
  Step s = step(K::ExpectSelected, "expectSelected(" + q(list) + ", " + std::to_string(row) + ")");
  s.id = std::string(list);
  s.number = row;
  return add(std::move(s));
}

Script& Script::expectMessage(std::string_view text) {
  Step s = step(K::Message, "expectMessage(" + q(text) + ")");
  s.text = std::string(text);
  return add(std::move(s));
}

Script& Script::expectMessage(std::string_view text, std::string_view caption) {
  // The shorter form adds the step, and back() is then that very step. Only the longer forms set
  // hasCaption and hasIcon, so a caption or icon not mentioned in the script is not compared.
  expectMessage(text);
  Step& s = steps_.back();
  s.what = "expectMessage(" + q(text) + ", " + q(caption) + ")";
  s.hasCaption = true;
  s.caption = std::string(caption);
  return *this;
}

Script& Script::expectMessage(std::string_view text, std::string_view caption, std::string_view icon) {
  expectMessage(text, caption);
  Step& s = steps_.back();
  s.what = "expectMessage(" + q(text) + ", " + q(caption) + ", " + q(icon) + ")";
  s.hasIcon = true;
  s.icon = std::string(icon);
  return *this;
}

Script& Script::withButtons(int standardSet) {
  Step& s = lastDialog("withButtons");
  // When both forms of withButtons are used on one box, a non-zero set here wins over the labels.
  s.buttonSet = standardSet;
  return *this;
}

Script& Script::withButtons(std::string_view labels) {
  Step& s = lastDialog("withButtons");
  s.buttonLabels = std::string(labels);
  return *this;
}

Script& Script::expectPopup(std::string_view items) {
  Step s = step(K::Popup, "expectPopup(" + q(items) + ")");
  s.text = std::string(items);
  return add(std::move(s));
}

Script& Script::expectFileDialog(std::string_view title) {
  Step s = step(K::File, "expectFileDialog(" + q(title) + ")");
  s.text = std::string(title);
  return add(std::move(s));
}

Script& Script::expectColorDialog() { return add(step(K::Color, "expectColorDialog()")); }
Script& Script::expectFontDialog() { return add(step(K::Font, "expectFontDialog()")); }
Script& Script::expectPrinterDialog() { return add(step(K::Printer, "expectPrinterDialog()")); }

Script& Script::answer(int choice) {
  Step& s = lastDialog("answer");
  s.answered = true;
  // The two forms of answer() overwrite each other through this flag, so the last call decides
  // whether a number or a text is looked for.
  s.answerIsText = false;
  s.answerNumber = choice;
  return *this;
}

Script& Script::answer(std::string_view text) {
  Step& s = lastDialog("answer");
  s.answered = true;
  s.answerIsText = true;
  s.answerText = std::string(text);
  return *this;
}

Script& Script::answerColor(Color c) {
  Step& s = lastDialog("answerColor");
  s.answered = true;
  s.answerColor = c;
  return *this;
}

Script& Script::answerFont(FontChoice f) {
  Step& s = lastDialog("answerFont");
  s.answered = true;
  s.answerFont = std::move(f);
  return *this;
}

Script& Script::cancel() {
  Step& s = lastDialog("cancel");
  s.cancelled = true;
  return *this;
}

// A negative sound accepts whichever beep comes next; otherwise the number must match.
Script& Script::expectBeep(int sound) {
  Step s = step(K::Beep, "expectBeep(" + std::to_string(sound) + ")");
  s.number = sound;
  return add(std::move(s));
}

Script& Script::expectHalt() { return add(step(K::Halt, "expectHalt()")); }

// Sets how many timer ticks the driver may supply on its own while it waits for the script's next
// step to become possible.
Script& Script::timerLimit(int ticks) {
  timerLimit_ = ticks;
  return *this;
}

// ---- the driver -------------------------------------------------------------------------------

class ScriptDriver final : public UiDriver {
 public:
  explicit ScriptDriver(Script& s) : s_(s) {}

  // Called whenever a window waits for input. Passive steps are worked off in the loop until one
  // yields a user action, which is returned. A step that the window cannot satisfy yet is answered
  // with timer ticks while tickable() allows them, and then fails the script.
  UserAction nextAction(Window& top) override {
    for (;;) {
      if (done()) {
        // A window with a timer may still close itself after the last step, so it gets its ticks
        // before the script counts as having run out.
        if (tickable(top)) return tickNow();
        fail("the script ran out while window \"" + top.caption() + "\" waits for input");
      }
      Script::Step& st = s_.steps_[pos_];
      switch (st.kind) {
        case K::Run:
        case K::Expect:
        case K::ExpectText:
        case K::ExpectFocus:
        case K::ExpectRefusal:
        case K::ExpectRow:
        case K::ExpectRows:
        case K::ExpectSelected:
          // Advance before running the step: a run step may itself open a window or dialog, and
          // that must be answered from the steps after this one, not from this one again.
          ++pos_;
          passive(st, &top);
          continue;
        case K::Beep:
          if (takeBeep(st.number)) {
            ++pos_;
            continue;
          }
          // A beep must have sounded by the time this step is reached; no ticks are given to wait
          // for it. fail() does not return, so control cannot run on into the next case.
          fail("step " + std::to_string(pos_ + 1) + " " + st.what + ": no beep came");
        case K::Window:
          // Either the caption, compared as a label, or the layout id will do. A match sends
          // nothing to the window; it only moves the script on and starts a fresh allowance of
          // ticks.
          if (sameLabel(top.caption(), st.text) || sameId(top.layoutId(), st.text)) {
            ++pos_;
            ticks_ = 0;
            continue;
          }
          // Another window is still in front. Its timer may be what closes it and brings up the
          // expected one, so tick first and fail only when the allowance is spent.
          if (tickable(top)) return tickNow();
          fail("step " + std::to_string(pos_ + 1) + " " + st.what + ": window \"" + top.caption() + "\" [" + top.layoutId() +
               "] waits for input instead");
        case K::Message:
        case K::Popup:
        case K::File:
        case K::Color:
        case K::Font:
        case K::Printer:
        case K::Halt:
          // The script is waiting for a dialog or a halt, which arrives through the driver's other
          // methods, not here. A timer may be what triggers it, so the window is ticked before the
          // script fails.
          if (tickable(top)) return tickNow();
          fail("step " + std::to_string(pos_ + 1) + " " + st.what + ": window \"" + top.caption() +
               "\" waits for input and nothing of the kind came");
        case K::Check: {
          Control& c = usable(top, st);
          if (!c.is(CtlKind::Check)) fail(stepText(st) + ": " + st.id + " is not a check box");
          ++pos_;
          ticks_ = 0;
          // A box already in the wanted state needs no press, which would turn it over: check(id,
          // true) on a ticked box sends nothing and goes on with the next step.
          if ((c.choice() != 0) == st.flag) continue;
          return UserAction::press(c.feq());
        }
        // These three move pos_ on themselves, after their checks, so that a failure report still
        // lists the failing step first among the next steps.
        case K::Choose: return chooseAction(top, st);
        case K::PickRow: return rowAction(top, st);
        case K::Action: return plainAction(top, st);
      }
    }
  }

  // Returns the 1-based position of the button pressed, or 0 for Escape. Differences in text,
  // caption, icon and buttons are recorded without ending the procedure, so one run can show
  // several of them; an answer that the box does not offer does end it.
  int message(const MessageRequest& box) override {
    // Stored before the step is looked up, so the report on an unexpected box can already quote
    // it.
    lastMessage_ = "\"" + box.caption + "\": " + box.text;
    Script::Step& st = dialogStep(K::Message, "message box \"" + box.caption + "\": \"" + box.text + "\"");
    const std::string where = stepText(st);
    if (st.text != box.text) ADD_FAILURE() << where << ": the message reads " << q(box.text);
    if (st.hasCaption && st.caption != box.caption) ADD_FAILURE() << where << ": the caption is " << q(box.caption);
    if (st.hasIcon && st.icon != box.icon) ADD_FAILURE() << where << ": the icon is " << q(box.icon);
    if (st.buttonSet != 0 || !st.buttonLabels.empty()) {
      std::string labels;
      for (const auto& b : box.buttons) labels += (labels.empty() ? "" : "|") + b;
      std::string want = st.buttonLabels;
      if (st.buttonSet != 0) {
        want.clear();
        // The wanted labels are joined in this fixed order whatever the script's set looks like,
        // so the box must show its buttons in the same order. The comparison is exact, unlike the
        // one that finds the answer by label.
        for (int b : {BUTTON::OK, BUTTON::Yes, BUTTON::No, BUTTON::Abort, BUTTON::Retry, BUTTON::Ignore, BUTTON::Cancel, BUTTON::Help}) {
          if (st.buttonSet & b) want += (want.empty() ? "" : "|") + std::string(BUTTON::label(b));
        }
      }
      if (want != labels) ADD_FAILURE() << where << ": the buttons are " << q(labels);
    }
    // A box the script expects but does not answer is left by its default button.
    if (!st.answered) return box.defaultButton;
    if (st.answerIsText) {
      for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        if (sameLabel(box.buttons[i], st.answerText)) return static_cast<int>(i) + 1;
      }
      fail(where + ": the box has no button " + q(st.answerText));
    }
    // answer(0): Escape, on a box that Escape leaves.
    if (st.answerNumber == 0 && box.escapeLeaves) return 0;
    if (box.custom) {
      // On a custom box the number is the button's position. On a standard box it is the button's
      // constant, looked up in answers: with Yes and No offered, answer(BUTTON::No) returns
      // position 2.
      if (st.answerNumber >= 1 && st.answerNumber <= static_cast<int>(box.buttons.size())) return st.answerNumber;
    } else {
      for (std::size_t i = 0; i < box.answers.size(); ++i) {
        if (box.answers[i] == st.answerNumber) return static_cast<int>(i) + 1;
      }
    }
    fail(where + ": the box has no button " + std::to_string(st.answerNumber));
  }

  int popup(const PopupRequest& menu) override {
    std::string items;
    // Joins the menu for comparison: items with number 0 are separators and become "-", and an
    // icon stands in brackets before its text. Open with icon open.ico, a separator and Close read
    // "[open.ico]Open|-|Close".
    for (const auto& it : menu.items)
      items += (items.empty() ? "" : "|") + (it.number ? (it.icon.empty() ? "" : "[" + it.icon + "]") + it.text : "-");
    Script::Step& st = dialogStep(K::Popup, "popup menu \"" + items + "\"");
    if (!st.text.empty() && st.text != items) ADD_FAILURE() << stepText(st) << ": the menu is " << q(items);
    // Cancelling wins over an answer, and a menu with neither is closed without a choice; both
    // give 0.
    if (st.cancelled || !st.answered) return 0;
    for (const auto& it : menu.items) {
      if (it.number == 0) continue;
      // A numeric answer is the item's own number, not its place in the menu, so separators do not
      // have to be counted.
      const bool hit = st.answerIsText ? sameLabel(it.text, st.answerText) : it.number == st.answerNumber;
      if (hit) {
        // A user could not pick a greyed item, so a script that tries to is stopped.
        if (it.greyed) fail(stepText(st) + ": item " + q(it.text) + " is greyed out");
        return it.number;
      }
    }
    fail(stepText(st) + ": the menu has no such item");
  }

  std::optional<std::string> fileDialog(const FileRequest& r) override {
    Script::Step& st = dialogStep(K::File, "file dialog \"" + r.title + "\"");
    if (!st.text.empty() && st.text != r.title) ADD_FAILURE() << stepText(st) << ": the title is " << q(r.title);
    if (st.cancelled || !st.answered) return std::nullopt;
    return st.answerText;
  }

  std::optional<Color> colorDialog(std::string_view title, Color) override {
    Script::Step& st = dialogStep(K::Color, "colour dialog \"" + std::string(title) + "\"");
    if (st.cancelled || !st.answered) return std::nullopt;
    return st.answerColor;
  }

  std::optional<FontChoice> fontDialog(std::string_view title, const FontChoice&) override {
    Script::Step& st = dialogStep(K::Font, "font dialog \"" + std::string(title) + "\"");
    if (st.cancelled || !st.answered) return std::nullopt;
    return st.answerFont;
  }

  std::optional<std::string> printerDialog(std::string_view title, std::string_view) override {
    Script::Step& st = dialogStep(K::Printer, "printer dialog \"" + std::string(title) + "\"");
    if (st.cancelled || !st.answered) return std::nullopt;
    return st.answerText;
  }

  // Beeps are only collected here. The script checks them later in takeBeep, since the sound comes
  // before the window or dialog at which the script gets its turn.
  void beep(int sound) override { beeps_.push_back(sound); }
  void entryRefused(Window& /*w*/, int feq, std::string_view why) override {
    // Only the latest refusal is kept, until an expectRefusal step reads and clears it.
    refusedFeq_ = feq;
    refusedWhy_ = std::string(why);
  }

  void halt(int code, std::string_view text) override {
    // A halt uses up a step like a dialog does, so it must be expected. Code and text serve the
    // failure message only; expectHalt does not compare them.
    dialogStep(K::Halt, "HALT(" + std::to_string(code) + ", \"" + std::string(text) + "\")");
    halted_ = true;
  }

  void refused(Window&, const UserAction& a, std::string_view why) override {
    // An action the window will not take means the script asked for something a user could not do
    // there, so the script ends.
    fail("the window refused " + std::string(actionName(a.kind)) + ": " + std::string(why));
  }

  bool done() const { return pos_ >= s_.steps_.size(); }
  bool halted() const { return halted_; }

  // After the procedure: run steps still run; anything else is left over.
  void finish() {
    while (!done() && s_.steps_[pos_].kind == K::Run) s_.steps_[pos_++].fn();
    while (!done() && s_.steps_[pos_].kind == K::Beep && takeBeep(s_.steps_[pos_].number)) ++pos_;
    // Everything was used up, so the script passed to its end; otherwise each remaining step is
    // listed by number.
    if (done()) return;
    std::string left;
    for (std::size_t i = pos_; i < s_.steps_.size(); ++i) left += "\n  step " + std::to_string(i + 1) + " " + s_.steps_[i].what;
    ADD_FAILURE() << "the procedure returned with steps of the script left over:" << left << report();
  }

  [[noreturn]] void fail(const std::string& what) {
    // ADD_FAILURE only records the failure and carries on, so the exception is what leaves the
    // procedure, through however many windows are open.
    ADD_FAILURE() << what << report();
    throw ScriptAbort{};
  }

 private:
  std::string stepText(const Script::Step& st) const {
    // The number comes from the step's address within steps_, so st must refer to the element in
    // the script itself; a copy would give a meaningless index.
    const auto i = static_cast<std::size_t>(&st - s_.steps_.data());
    return "step " + std::to_string(i + 1) + " " + st.what;
  }

  std::string report() const {
    std::ostringstream out;
    out << "\n--- screen ---\n" << describeScreen();
    out << "last message box: " << (lastMessage_.empty() ? "none" : lastMessage_) << '\n';
    out << "recent events:";
    for (const auto& e : recentEvents()) out << ' ' << e << ';';
    out << "\nnext steps:";
    // At most three steps, starting with the one at pos_, to show where the script stood.
    for (std::size_t i = pos_; i < s_.steps_.size() && i < pos_ + 3; ++i) out << "\n  step " << i + 1 << ' ' << s_.steps_[i].what;
    if (done()) out << " none";
    return out.str();
  }

  // Counts only ticks supplied by the driver since the script last moved on with a window, dialog
  // or user action. With a limit of 3, three ticks are sent, and a fourth wait without progress
  // fails.
  bool tickable(Window& top) const { return top.timer() > 0 && ticks_ < s_.timerLimit_; }
  UserAction tickNow() {
    ++ticks_;
    return UserAction::simple(UserAction::Kind::Timer);
  }

  bool takeBeep(int sound) {
    // Searches forward from the last beep taken and drops the ones passed over: after sounds 1, 2,
    // 3, expecting 2 leaves only 3 to be found, so beeps must be expected in the order they came.
    for (std::size_t i = beepPos_; i < beeps_.size(); ++i) {
      if (sound < 0 || beeps_[i] == sound) {
        beepPos_ = i + 1;
        return true;
      }
    }
    return false;
  }

  // The step that answers a dialog: run steps and checks before it run first; satisfied
  // beeps are taken; anything else means the dialog was not expected.
  Script::Step& dialogStep(K kind, const std::string& what) {
    for (;;) {
      if (done()) fail("unexpected " + what + " after the last step of the script");
      Script::Step& st = s_.steps_[pos_];
      if (st.kind == K::Run) {
        // Advance first, because the function may bring up a dialog of its own that needs the
        // following steps.
        ++pos_;
        st.fn();
        continue;
      }
      if (st.kind == K::Beep && takeBeep(st.number)) {
        ++pos_;
        continue;
      }
      // Dialogs must come in the script's order; a later step of the right kind is not searched
      // for. pos_ is still on the mismatched step, so the report starts with it.
      if (st.kind != kind) fail("unexpected " + what + " at step " + std::to_string(pos_ + 1) + " " + st.what);
      ++pos_;
      ticks_ = 0;
      return st;
    }
  }

  // Carries out a step that sends nothing to the window. Failed comparisons are recorded and the
  // script goes on; only a control that cannot be found ends it. The caller has already moved pos_
  // past the step.
  void passive(Script::Step& st, Window* top) {
    if (st.kind == K::Run) {
      st.fn();
      return;
    }
    Window& w = *top;
    const std::string where = stepText(st);
    switch (st.kind) {
      case K::Expect: {
        Value got;
        if (st.id.empty()) {
          got = w.prop(st.prop);
        } else {
          got = control(w, st).prop(st.prop);
        }
        if (!(got == st.value)) ADD_FAILURE() << where << ": got " << valueText(got) << report();
        break;
      }
      case K::ExpectText: {
        Control& c = control(w, st);
        const bool data = c.used() || c.is(CtlKind::Check) || c.is(CtlKind::DropList);
        // A check box reads "1" or "0", so a ticked box is expected as "1". Drop lists and used
        // controls are read by their contents, the rest by their own text.
        const std::string got = data ? (c.is(CtlKind::Check) ? std::string(c.choice() ? "1" : "0") : c.contents()) : c.text();
        if (got != st.text) ADD_FAILURE() << where << ": it shows " << q(got) << report();
        break;
      }
      case K::ExpectFocus: {
        Control& c = control(w, st);
        if (w.focus() != c.feq()) {
          const Control* f = w.find(w.focus());
          ADD_FAILURE() << where << ": the focus is on " << (f ? f->id() : std::string("nothing")) << report();
        }
        break;
      }
      case K::ExpectRefusal: {
        if (st.id.empty()) {  // whichever entry refused it
          if (refusedWhy_ != st.text) ADD_FAILURE() << where << ": the user was told " << q(refusedWhy_) << report();
          refusedFeq_ = 0;
          refusedWhy_.clear();
          break;
        }
        Control& c = control(w, st);
        // Number 0 means that nothing was refused since the last expectRefusal. Otherwise the
        // entry, the reason and then the focus are checked, as the user must still be in the
        // refused entry.
        if (refusedFeq_ == 0) {
          ADD_FAILURE() << where << ": no text was refused" << report();
        } else if (refusedFeq_ != c.feq() || refusedWhy_ != st.text) {
          const Control* r = w.find(refusedFeq_);
          ADD_FAILURE() << where << ": " << (r ? r->id() : std::string("another window's entry")) << " was refused with "
                        << q(refusedWhy_) << report();
        } else if (w.focus() != c.feq()) {
          ADD_FAILURE() << where << ": the focus left it" << report();
        }
        // Cleared after the check, so that a second expectRefusal needs a new refusal and cannot
        // pass on the old one.
        refusedFeq_ = 0;
        refusedWhy_.clear();
        break;
      }
      case K::ExpectRow: {
        Control& c = control(w, st);
        if (st.number < 1 || st.number > c.rowCount()) {
          ADD_FAILURE() << where << ": the list has " << c.rowCount() << " rows" << report();
          break;
        }
        const Row r = c.row(st.number);
        std::vector<std::string> got;
        // A list without columns still has cells in its rows, so their number is used instead.
        const int cols = c.columnCount() ? c.columnCount() : static_cast<int>(r.cells.size());
        for (int i = 1; i <= cols; ++i) got.push_back(c.cellText(r, i));
        // Makes the row at least as long as the expectation, so the loop below stays in range and
        // a missing cell counts as empty. Fewer expected cells compare only the leading ones:
        // {"A", "B"} matches a row showing A, B, C.
        got.resize(std::max(got.size(), st.cells.size()));
        bool same = true;
        for (std::size_t i = 0; i < st.cells.size(); ++i) same = same && got[i] == st.cells[i];
        if (!same) {
          std::string shown;
          for (const auto& g : got) shown += (shown.empty() ? "" : " | ") + g;
          ADD_FAILURE() << where << ": the row shows " << shown << report();
        }
        break;
      }
      case K::ExpectRows: {
        Control& c = control(w, st);
        if (c.rowCount() != st.number) ADD_FAILURE() << where << ": the list has " << c.rowCount() << report();
        break;
      }
      case K::ExpectSelected: {
        Control& c = control(w, st);
        if (c.selected() != st.number) ADD_FAILURE() << where << ": row " << c.selected() << " is selected" << report();
        break;
      }
      default:
        break;
    }
  }

  // Finds a control for checks, which may also look at hidden or disabled ones; usable() adds the
  // conditions for acting on it.
  Control& control(Window& w, const Script::Step& st) {
    Control* c = w.find(st.id);
    if (!c) fail(stepText(st) + ": window \"" + w.caption() + "\" has no control " + st.id);
    return *c;
  }

  // A user can neither click nor type in a hidden or disabled control, so a step that acts on one
  // fails before the action is sent.
  Control& usable(Window& w, const Script::Step& st) {
    Control& c = control(w, st);
    if (!c.visible()) fail(stepText(st) + ": " + st.id + " is hidden");
    if (!c.enabled()) fail(stepText(st) + ": " + st.id + " is disabled");
    return c;
  }

  UserAction plainAction(Window& w, Script::Step& st) {
    // Work on a copy: the control numbers filled in below belong to this window, while the
    // script's step stays as written.
    UserAction a = st.action;
    using AK = UserAction::Kind;
    if (!st.id.empty()) {
      Control& c = usable(w, st);
      a.feq = c.feq();
      if (a.kind == AK::Type) {
        if (c.isReadOnly()) fail(stepText(st) + ": " + st.id + " is read-only");
        a.feq = c.feq();
        // A negative MaxChars is raised to 0, and 0 means no cut. For typeKeys with a limit of 5,
        // "ABCDEFG" is sent as "ABCDE".
        const auto most = static_cast<std::size_t>(std::max<long long>(0, c.prop(PROP::MaxChars).toInt()));
        if (st.flag && most > 0 && a.text.size() > most) a.text.resize(most);
      }
      if (a.kind == AK::Drag) {
        // The target only has to exist; unlike the source it is not checked for being visible or
        // enabled.
        Control* to = w.find(st.text);
        if (!to) fail(stepText(st) + ": window \"" + w.caption() + "\" has no control " + st.text);
        a.target = to->feq();
      }
    }
    ++pos_;
    // A scripted tick is no progress by the user, so it leaves the driver's own count of ticks as
    // it is.
    if (a.kind != AK::Timer) ticks_ = 0;
    return a;
  }

  // Turns the step into a choice by 1-based position. A numbered item goes out as given; a named
  // one is looked up among the radios of an option, the tabs of a sheet or the first column of the
  // rows.
  UserAction chooseAction(Window& w, Script::Step& st) {
    Control& c = usable(w, st);
    int index = st.number;
    if (st.flag) {
      index = 0;
      std::vector<std::string> names;
      switch (c.kind()) {
        case CtlKind::Option:
          for (Control* r : c.children()) {
            // Only radios are collected, so other controls inside the option do not shift the
            // positions.
            if (r->is(CtlKind::Radio)) names.push_back(r->text());
          }
          break;
        case CtlKind::Sheet:
          for (Control* t : c.tabs()) names.push_back(t->text());
          break;
        default:
          for (int i = 1; i <= c.rowCount(); ++i) names.push_back(c.cellText(i, 1));
          break;
      }
      // The loop stops at the first match, so of two items with the same label the earlier is
      // chosen.
      for (std::size_t i = 0; i < names.size() && index == 0; ++i) {
        if (sameLabel(names[i], st.text)) index = static_cast<int>(i) + 1;
      }
      if (index == 0) fail(stepText(st) + ": " + st.id + " offers no " + q(st.text));
    }
    ++pos_;
    ticks_ = 0;
    return UserAction::choose(c.feq(), index);
  }

  // Finds the row to click, either by number or as the first row with a cell that shows the text.
  // Blanks around the text do not count but case does, unlike in chooseAction.
  UserAction rowAction(Window& w, Script::Step& st) {
    Control& c = usable(w, st);
    if (!c.is(CtlKind::List)) fail(stepText(st) + ": " + st.id + " is not a list");
    int row = st.number;
    if (st.flag) {
      row = 0;
      for (int r = 1; r <= c.rowCount() && row == 0; ++r) {
        const Row cells = c.row(r);
        // Takes the larger of the two counts, so neither a column without a cell of its own nor a
        // cell beyond the columns is left out of the search.
        const int cols = std::max(c.columnCount(), static_cast<int>(cells.cells.size()));
        for (int col = 1; col <= cols; ++col) {
          if (trimmed(c.cellText(cells, col)) == trimmed(st.text)) {
            // Leaves only the loop over the columns; the loop over the rows ends because row is no
            // longer 0.
            row = r;
            break;
          }
        }
      }
      if (row == 0) fail(stepText(st) + ": no row of " + st.id + " shows " + q(st.text));
    }
    // Applies to numbered rows too: rows count from 1, so 0 is refused, as is anything in an empty
    // list.
    if (row < 1 || row > c.rowCount()) fail(stepText(st) + ": " + st.id + " has " + std::to_string(c.rowCount()) + " rows");
    ++pos_;
    ticks_ = 0;
    if (st.key == -1) return UserAction::doubleClick(c.feq(), row);
    return UserAction::pickRow(c.feq(), row, st.key);
  }

  // The script is not owned and must outlive the driver, which also calls the functions stored in
  // its steps.
  Script& s_;
  // Index of the next step to carry out; it only moves forward, and messages show it plus one.
  std::size_t pos_ = 0;
  int ticks_ = 0;
  std::vector<int> beeps_;
  int refusedFeq_ = 0;
  std::string refusedWhy_;
  // Where takeBeep goes on searching in beeps_; entries before it were taken or passed over.
  std::size_t beepPos_ = 0;
  std::string lastMessage_;
  bool halted_ = false;
};

// Runs the procedure with the script in place of the current driver and puts the previous driver
// back on every way out. A failed script ends the procedure quietly here, as its failure is
// already recorded.
void runWithScript(Script& script, const std::function<void()>& procedure) {
  auto driver = std::make_shared<ScriptDriver>(script);
  auto previous = currentDriver();
  setDriver(driver);
  bool aborted = false;
  try {
    procedure();
  } catch (const ScriptAbort&) {
    aborted = true;
  } catch (const Halted& h) {
    // A halt is a regular end if the driver was told of it. finish() still runs afterwards, so
    // steps after the halt are reported as left over.
    if (!driver->halted()) ADD_FAILURE() << "HALT(" << h.code << ", \"" << h.text << "\") without the driver being told";
  } catch (...) {
    // Other exceptions belong to the caller; the driver is restored first, so that later code does
    // not run against this script.
    setDriver(previous);
    throw;
  }
  // After an abort the remaining steps are a consequence of the failure already reported, so they
  // are not reported again.
  if (!aborted) {
    try {
      // finish() may run script functions, and these can fail the script too; the exception is
      // caught so the driver is still restored below.
      driver->finish();
    } catch (const ScriptAbort&) {
    }
  }
  setDriver(previous);
}

std::vector<std::string> overlappingControls(const Window& w) {
  const auto shows = [](const Control& c) {
    switch (c.kind()) {
      case CtlKind::String:
      case CtlKind::Prompt:
      case CtlKind::Entry:
      case CtlKind::Button:
      case CtlKind::Check:
      case CtlKind::Radio:
      case CtlKind::Spin:
      case CtlKind::DropList:
      case CtlKind::Combo:
      case CtlKind::DropCombo:
      // An empty string control without width shows nothing, yet its box could lie strictly inside
      // another and pass the test for crossing, so it is left out.
      case CtlKind::List: return c.visible() && !(c.kind() == CtlKind::String && c.text().empty() && c.width() <= 0);
      // Other kinds, such as sheets and options, hold controls of their own and would cross each
      // of them by design.
      default: return false;
    }
  };
  std::vector<const Control*> shown;
  for (const Control* c : w.controls())
    if (shows(*c)) shown.push_back(c);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Control& a = *shown[i];
    // Starting after i compares each pair once and never a control with itself; the names come out
    // in the window's order of controls.
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Control& b = *shown[j];
      // Strict comparison, so boxes that merely touch do not cross: a prompt at 10 with width 40
      // ends at 50, and an entry at 50 is clear of it while one at 48 overlaps. Both directions
      // must overlap for a pair to be reported.
      const bool across = a.x() < b.x() + b.width() && b.x() < a.x() + a.width();
      const bool down = a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
      if (across && down) out.push_back(a.id() + " / " + b.id());
    }
  }
  return out;
}

}  // namespace crv::ui
