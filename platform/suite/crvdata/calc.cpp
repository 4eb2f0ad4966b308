/*
 * Evaluates typed arithmetic in decimal and runs the calculator window around it. TakeKey reacts
 * to the calculator key, hands the focused entry's text to ShowCalculator and writes a result that
 * is not blank back to the entry. ShowCalculator keeps its state in a local Calculator, which the
 * window's buttons edit as text; the text is parsed only on equals, sign or OK. The same Parser
 * serves calculate, for callers that need no window.
 */
#include "platform/suite/crvdata/calc.h"

#include <stdexcept>

#include "platform/suite/crvdata/keepcall.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

GCalcClass GCalc;

namespace {

using abc::Level;

constexpr std::string_view kDivideByZero = "Cannot divide by zero";

// Recursive descent over the display's text.
class Parser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit Parser(std::string_view text) : s_(text) {}

  std::optional<Decimal> run() {
    auto v = expression();
    skip();
    // Text left over makes the whole input invalid: "12 3" stops after 12 and gives no value.
    if (!v || pos_ != s_.size()) return std::nullopt;
    return v;
  }
  bool dividedByZero() const { return zero_; }

 private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool take(char c) {
    skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Sums call term, which calls factor, so products bind tighter: "2+3*4" is 14. The loop folds
  // from the left, so "10-4-3" is 3.
  std::optional<Decimal> expression() {
    auto left = term();
    while (left) {
      if (take('+')) {
        auto right = term();
        if (!right) return std::nullopt;
        *left = *left + *right;
      } else if (take('-')) {
        auto right = term();
        if (!right) return std::nullopt;
        *left = *left - *right;
      } else {
        break;
      }
    }
    return left;
  }
  std::optional<Decimal> term() {
    auto left = factor();
    while (left) {
      if (take('*') || take('x') || take('X')) {
        auto right = factor();
        if (!right) return std::nullopt;
        *left = *left * *right;
      } else if (take('/')) {
        auto right = factor();
        if (!right) return std::nullopt;
        // Tested before dividing so that the window can tell division by zero from a typing error;
        // both give an empty value.
        if (right->isZero()) {
          zero_ = true;
          return std::nullopt;
        }
        *left = *left / *right;
      } else {
        break;
      }
    }
    return left;
  }
  std::optional<Decimal> factor() {
    // The sign wraps a whole factor, so "-5%" is -0.05 and "--5" is 5.
    if (take('-')) {
      auto v = factor();
      if (v) *v = -*v;
      return v;
    }
    if (take('+')) return factor();
    std::optional<Decimal> v;
    if (take('(')) {
      v = expression();
      if (!v || !take(')')) return std::nullopt;
    } else {
      v = number();
    }
    // The percent applies to its own factor alone: "100+10%" is 100.1, not 110. A second "%" is
    // left unread and makes run fail.
    if (v && take('%')) *v = *v / Decimal(100);
    return v;
  }
  std::optional<Decimal> number() {
    skip();
    if (pos_ < s_.size() && s_[pos_] == '$') ++pos_;
    std::string digits;
    // Commas are dropped wherever they stand, so "1,234.50" is collected as "1234.50".
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if ((c >= '0' && c <= '9') || c == '.') {
        digits += c;
      } else if (c != ',') {
        break;
      }
      ++pos_;
    }
    if (digits.empty()) return std::nullopt;
    return Decimal::parse(digits);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool zero_ = false;
};

// What an entry shows, as the calculator starts from it: "$1,234.50-" and "(1,234.50)" are
// -1234.50; text that is no number starts the calculator empty.
std::string startingValue(std::string_view contents) {
  std::string t;
  for (char c : contents)
    if (c != ' ' && c != '$' && c != ',') t += c;
  bool negative = false;
  // The length test keeps a lone "(" from counting as both brackets. "(1,234.50)" arrives here as
  // "(1234.50)" and ends as "-1234.5", as calculatorText drops the last zero.
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = t.substr(1, t.size() - 2);
  } else if (!t.empty() && t.back() == '-') {
    negative = true;
    t.pop_back();
  }
  const auto v = Decimal::parse(t);
  if (!v) return {};
  return calculatorText(negative ? -*v : *v);
}

// The kinds of control a result may be written to; on others TakeKey swallows the key without
// opening the calculator.
bool holdsInput(const ui::Control& c) {
  switch (c.kind()) {
    case ui::CtlKind::Entry:
    case ui::CtlKind::Spin:
    case ui::CtlKind::Combo:
    case ui::CtlKind::DropCombo:
      return true;
    default:
      return false;
  }
}

// The window's state between events.
struct Calculator {
  Str<80> display;
  bool fresh = true;  // the display holds a result (or the start value): a digit replaces it
  // Stays blank unless OK accepts a value, and TakeKey takes blank as leaving the entry unchanged.
  std::string result;
};

}  // namespace

std::optional<Decimal> calculate(std::string_view expression) {
  // An exception from the arithmetic ends in the same empty answer as bad input.
  try {
    return Parser(expression).run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string calculatorText(const Decimal& value) {
  std::string t = value.rounded(10).toString();
  // Zeros are cut only after a decimal point, or "100" would become "1". "40.00" loses its zeros
  // and then the point; "-0.00" shrinks to "-0", which is answered as "0".
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t == "-0" ? "0" : t;
}

std::string GCalcClass::ShowCalculator(int /*control*/, std::string_view contents, int /*mode*/) {
  KeepCallGlobals kept;
  Calculator calc;
  calc.display = startingValue(contents);

  ui::Window w("GCALC", "Calculator");
  w.at(0, 0, 124, 132).center();
  w.entry("?Display", calc.display, "@s80").at(4, 4, 116, 12).right();
  const char* keys[4][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", ".", "=", "+"}};
  // Matched to keys by position. TakeAccepted picks its action by these ids, so a renamed button
  // needs a change there too.
  const char* ids[4][4] = {{"?Key7", "?Key8", "?Key9", "?Divide"},
                           {"?Key4", "?Key5", "?Key6", "?Times"},
                           {"?Key1", "?Key2", "?Key3", "?Minus"},
                           {"?Key0", "?Point", "?Equals", "?Plus"}};
  // Columns start at 4, 33, 62 and 91, rows at 22, 40, 58 and 76, which puts the next row at 94,
  // where ?Clear stands.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) w.button(ids[r][c], keys[r][c]).at(4 + c * 29, 22 + r * 18, 26, 15).skip();
  w.button("?Clear", "C").at(4, 94, 26, 15).skip();
  w.button("?Back", "<-").at(33, 94, 26, 15).skip();
  w.button("?Sign", "+/-").at(62, 94, 26, 15).skip();
  w.button("?OK", "&OK").at(4, 114, 56, 14).def();
  w.button("?Cancel", "&Cancel").at(64, 114, 56, 14);

  struct ThisWindow : abc::WindowManager {
    ui::Window& win;
    Calculator& calc;
    ThisWindow(ui::Window& w, Calculator& c) : win(w), calc(c) {}

    void show(std::string text, bool fresh) {
      calc.display = text;
      calc.fresh = fresh;
      win.display("?Display");
    }
    // The entry is read first so that typed text is kept. After a result of 40, the digit 5 starts
    // over with "5", while plus carries on from the 40.
    void append(std::string_view text, bool digit) {
      win.update("?Display");
      std::string now = calc.display.clip();
      if (digit && calc.fresh) now.clear();
      show(now + std::string(text), false);
    }
    // The display's value; on an error the display says so and the answer is empty.
    std::optional<Decimal> evaluate() {
      win.update("?Display");
      const std::string text = calc.display.clip();
      // Declared outside the try so that dividedByZero can still be asked after a failure.
      Parser p(text);
      std::optional<Decimal> v;
      try {
        v = p.run();
      } catch (const std::exception&) {
        v.reset();
      }
      if (!v) {
        ui::BEEP(ui::SOUND::SystemExclamation);
        // The message is marked fresh, so the next digit replaces it. Other errors only beep and
        // leave the text to be corrected.
        if (p.dividedByZero()) show(std::string(kDivideByZero), true);
      }
      return v;
    }

    Level Init() override {
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      OKControl = win.feq("?OK");
      CancelControl = win.feq("?Cancel");
      FirstField = win.feq("?Display");
      Open(win);
      return Level::Benign;
    }
    Level TakeAccepted() override {
      if (ui::ACCEPTED() == 0) return WindowManager::TakeAccepted();
      const ui::Control& c = win.control(ui::ACCEPTED());
      const std::string& id = c.id();
      // The length test limits this to the ten digit keys, whose ids are "?Key" and one digit.
      if (id.size() == 5 && id.rfind("?Key", 0) == 0) {
        append(c.text(), true);
      } else if (id == "?Point") {
        append(".", false);
      } else if (id == "?Plus" || id == "?Minus" || id == "?Times" || id == "?Divide") {
        append(std::string(" ") + c.text() + " ", false);
      } else if (id == "?Equals") {
        if (auto v = evaluate()) show(calculatorText(*v), true);
      } else if (id == "?Clear") {
        show("", true);
      } else if (id == "?Back") {
        // Blanks are stripped before and after the removed character, so one press takes "12 + "
        // back to "12".
        win.update("?Display");
        std::string now = calc.display.clip();
        while (!now.empty() && now.back() == ' ') now.pop_back();
        if (!now.empty()) now.pop_back();
        while (!now.empty() && now.back() == ' ') now.pop_back();
        show(now, false);
      } else if (id == "?Sign") {
        // The whole expression is evaluated before its sign is turned: "2+3" becomes "-5".
        if (auto v = evaluate()) show(calculatorText(-*v), true);
      } else if (c.feq() == OKControl) {
        win.update("?Display");
        if (calc.display.blank()) {
          calc.result.clear();
        } else if (auto v = evaluate()) {
          calc.result = calculatorText(*v);
        } else {
          // No response is set here, so bad input does not complete the window and can be
          // corrected.
          return Level::Notify;
        }
        SetResponse(abc::req::Completed);
        return Level::Notify;
      } else {
        return WindowManager::TakeAccepted();
      }
      // Focus returns to the display after a button, so typing can go on there.
      if (c.feq() != win.feq("?Display")) win.select("?Display");
      return Level::Notify;
    }
  } thisWindow(w, calc);

  if (thisWindow.Run() != abc::req::Completed) return {};
  return calc.result;
}

bool GCalcClass::TakeKey() {
  ui::Window* w = ui::topWindowOrNull();
  if (!w) return false;
  const ui::EventInfo& ev = w->event();
  if (ev.key != CalculatorKey) return false;
  // The key is claimed at this earlier event, but the calculator opens only on AlertKey.
  if (ev.event == ui::EVENT::PreAlertKey) return true;
  if (ev.event != ui::EVENT::AlertKey) return false;
  ui::Control* c = w->find(w->focus());
  // The key counts as handled even where no value can be entered, so nothing else acts on it.
  if (!c || !holdsInput(*c) || c->isReadOnly() || !c->enabled()) return true;
  const int feq = c->feq();
  const std::string result = ShowCalculator(feq, c->contents(), Mode);
  // The window is checked again because the calculator has run its own event loop in between.
  if (result.empty() || !w->isOpen()) return true;
  const auto value = Decimal::parse(result);
  w->change(feq, value ? Value(*value) : Value(result));
  GCALCReturnField = result;
  w->post(ui::EVENT::Accepted, feq);
  return true;
}

abc::Level GCalcClass::TakeEvent() { return TakeKey() ? Level::Notify : Level::Benign; }

void GCalcClass::SetAlerts() {
  if (ui::Window* w = ui::topWindowOrNull()) w->alert(CalculatorKey);
}

}  // namespace crv
