/*
 * Turns typed text into the place a browse should go to, and a thumb percentage into a value of
 * the sort order and back. A locator keeps what was typed in one string, which show() copies to
 * the bound variable and the control; the answers of TakeChar and TakeAccepted tell the caller
 * whether to move the list. Numeric steps work from the limits given to SetLimit, text steps fall
 * back to the whole alphabet without them, and custom steps use only their own items.
 */
#include "platform/abc/locators.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/strings.h"

namespace crv::abc {

// ---- locators ---------------------------------------------------------------------------------

LocatorClass::~LocatorClass() = default;

void LocatorClass::init(ui::Target control, BoundRef variable) {
  feq_ = control.feq;
  id_ = std::string(control.id);
  var_ = variable;
  if (!var_ && !id_.empty() && win_) feq_ = win_->feq(id_);
}

void LocatorClass::attach(ui::Window& w) {
  win_ = &w;
  if (!id_.empty()) feq_ = w.feq(id_);
  // Without a variable of its own the locator takes the one the control uses, so show() and
  // TakeAccepted() work through that.
  if (!var_ && feq_) {
    if (const ui::Control* c = w.find(feq_)) var_ = c->used();
  }
}

void LocatorClass::show() {
  if (var_) {
    // A text the variable can't take is dropped there, but text_ keeps it, so typing goes on.
    try {
      var_.write(Value(text_));
    } catch (const std::exception&) {
    }
  }
  // Before the window opens only the variable is written. After that a bound control is redrawn
  // from its variable, and an unbound one gets the text directly.
  if (win_ && win_->isOpen() && feq_ && win_->find(feq_)) {
    if (var_) {
      win_->display(feq_);
    } else {
      win_->control(feq_).text(text_);
    }
  }
}

void LocatorClass::Set(std::string_view text) {
  text_ = std::string(text);
  show();
}

bool LocatorClass::TakeChar(int) { return false; }

namespace {
// A typed character (a code point) as UTF-8; empty for control characters.
std::string typedChar(int ch) {
  std::string out;
  if (ch < ' ' || ch == 0x7F || ch > 0x10FFFF) return out;
  utf8Append(out, static_cast<char32_t>(ch));
  return out;
}
}  // namespace

bool StepLocatorClass::TakeChar(int ch) {
  const std::string c = typedChar(ch);
  if (c.empty()) return false;
  // Each character replaces the one before: "b" then "r" leaves "r", not "br".
  Set(c);
  return true;
}

bool EntryLocatorClass::TakeChar(int) { return false; }

bool EntryLocatorClass::TakeAccepted() {
  if (!var_) return false;
  text_ = CLIP(var_.read().toString());
  return true;
}

bool IncrementalLocatorClass::TakeChar(int ch) {
  if (ch == 8) {
    if (text_.empty()) return false;
    // A whole character goes, however many bytes it takes.
    while (text_.size() > 1 && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80) text_.pop_back();
    // The lead byte goes last: for "é" (C3 A9) the loop took A9 and this takes C3.
    text_.pop_back();
  } else if (const std::string c = typedChar(ch); !c.empty()) {
    // A leading blank is refused, while later ones count, as in "New York".
    if (ch == ' ' && text_.empty()) return false;
    text_ += c;
  } else {
    return false;
  }
  show();
  return true;
}

// ---- steps ----------------------------------------------------------------------------------

StepClass::~StepClass() = default;

void StepClass::SetLimit(const Value& low, const Value& high) {
  low_ = low;
  high_ = high;
  limited_ = true;
}

namespace {

int clampPercent(long double p) { return static_cast<int>(std::clamp<long double>(std::round(p), 0, 100)); }

// A value that is no number counts as 0 instead of throwing.
long double asNumber(const Value& v) {
  try {
    return static_cast<long double>(v.toDecimal().toDouble());
  } catch (const std::exception&) {
    return 0;
  }
}

// Digits, then letters: the characters a text step spreads the thumb over.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Place in kAlphabet of the first character that isn't blank: "0" is 0, "A" is 10, " smith" is 28.
// All blanks give 0; a character outside the alphabet gives `fallback`.
int alphaIndex(const Value& v, int fallback) {
  // Only the first character after the blanks counts: a text is looked at where it stands
  // (every page asks this of its first row).
  const std::string number = v.isText() ? std::string() : v.toString();
  // `t` may view into `number`, so `number` has to outlive it.
  const std::string_view t = v.isText() ? v.text() : std::string_view(number);
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i == t.size()) return 0;
  // Letters beyond ASCII are not in the alphabet in either case.
  char first = t[i];
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  const std::size_t at = kAlphabet.find(first);
  if (at == std::string_view::npos) return fallback;
  return static_cast<int>(at);
}

}  // namespace

int StepLongClass::GetPercentile(const Value& v) const {
  if (!limited_) return 0;
  const long double lo = asNumber(low_), hi = asNumber(high_);
  // Equal limits would divide by zero below.
  if (hi <= lo) return 0;
  // With limits 100 and 300, 150 stands at 25, and GetValue(25) gives 150 again.
  return clampPercent((asNumber(v) - lo) * 100 / (hi - lo));
}

Value StepLongClass::GetValue(int percent) const {
  const long double lo = asNumber(low_), hi = asNumber(high_);
  // Rounded to a whole number: limits 0 and 5 at 50 percent give 2.5, so 3.
  return Value(static_cast<long long>(std::llround(lo + (hi - lo) * std::clamp(percent, 0, 100) / 100)));
}

int StepRealClass::GetPercentile(const Value& v) const {
  if (!limited_) return 0;
  const long double lo = asNumber(low_), hi = asNumber(high_);
  if (hi <= lo) return 0;
  return clampPercent((asNumber(v) - lo) * 100 / (hi - lo));
}

Value StepRealClass::GetValue(int percent) const {
  const long double lo = asNumber(low_), hi = asNumber(high_);
  return Value(static_cast<double>(lo + (hi - lo) * std::clamp(percent, 0, 100) / 100));
}

int StepStringClass::GetPercentile(const Value& v) const {
  const int lo = limited_ ? alphaIndex(low_, 0) : 0;
  // A high limit outside the alphabet counts as "Z".
  const int hi =
      limited_ ? alphaIndex(high_, static_cast<int>(kAlphabet.size()) - 1) : static_cast<int>(kAlphabet.size()) - 1;
  if (hi <= lo) return 0;
  return clampPercent(static_cast<long double>(alphaIndex(v, hi) - lo) * 100 / (hi - lo));
}

Value StepStringClass::GetValue(int percent) const {
  const int lo = limited_ ? alphaIndex(low_, 0) : 0;
  const int hi =
      limited_ ? alphaIndex(high_, static_cast<int>(kAlphabet.size()) - 1) : static_cast<int>(kAlphabet.size()) - 1;
  // Limits "A" (10) and "K" (20) at 50 percent give 15, which is "F".
  const int at = lo + static_cast<int>(std::lround(static_cast<double>(hi - lo) * std::clamp(percent, 0, 100) / 100));
  return Value(
      std::string(1, kAlphabet[static_cast<std::size_t>(std::clamp(at, 0, static_cast<int>(kAlphabet.size()) - 1))]));
}

// Finds the last item not above `v`, so the items must be added in ascending order. With 10, 20
// and 30, the value 25 stops at index 1 and gives 50.
int StepCustomClass::GetPercentile(const Value& v) const {
  if (items_.size() < 2) return 0;
  std::size_t i = 0;
  while (i + 1 < items_.size() && !(v < items_[i + 1])) ++i;
  return clampPercent(static_cast<long double>(i) * 100 / static_cast<long double>(items_.size() - 1));
}

Value StepCustomClass::GetValue(int percent) const {
  if (items_.empty()) return Value();
  // Rounds to the nearest item: of three, 40 percent gives 0.8, so the second.
  const auto i =
      static_cast<std::size_t>(std::lround(static_cast<double>(items_.size() - 1) * std::clamp(percent, 0, 100) / 100));
  return items_[std::min(i, items_.size() - 1)];
}

}  // namespace crv::abc
