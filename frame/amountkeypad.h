#pragma once
// The amount keypads of the card and register windows: amounts are typed in cents from the right. A digit
// makes the amount (amount × 100 as digits, followed by the digit) ÷ 100; "<--" drops the
// last digit (12.34 becomes 1.23; 0 stays 0). A refund's negative amount keeps its sign.
#include <array>
#include <string_view>

#include "platform/runtime/decimal.h"
#include "platform/ui/ui.h"

namespace crv::ar {

// False (the amount unchanged) when one more digit would not fit the amount's digits.
template <int P, int S>
bool keypadDigit(Dec<P, S>& amount, int digit) {
  const __int128 cents = amount.mantissa();
  __int128 next = cents * 10 + (cents < 0 ? -digit : digit);
  __int128 most = 1;
  for (int i = 0; i < P; ++i) most *= 10;
  if (next >= most || next <= -most) return false;
  amount = Decimal::fromScaled(next, S);
  return true;
}

template <int P, int S>
void keypadBack(Dec<P, S>& amount) {
  amount = Decimal::fromScaled(amount.mantissa() / 10, S);
}

// The keypad's buttons: "1" to "9", "0", then "<--".
inline constexpr std::array<std::string_view, 11> kKeypadButtons{"?BUTTON1", "?BUTTON2", "?BUTTON3", "?BUTTON4",
                                                                 "?BUTTON5", "?BUTTON6", "?BUTTON7", "?BUTTON8",
                                                                 "?BUTTON9", "?BUTTON0", "?BUTTONDELETE"};

// Adds the keypad with its top left corner at (x, y): three rows of three digits, then "0"
// and "<--".
inline void addAmountKeypad(ui::Window& w, int x, int y) {
  static constexpr const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (int i = 0; i < 9; ++i) w.button(kKeypadButtons[static_cast<std::size_t>(i)], digits[i]).at(x + (i % 3) * 34, y + (i / 3) * 20, 32, 18);
  w.button("?BUTTON0", "0").at(x, y + 60, 66, 18);
  w.button("?BUTTONDELETE", "<--").at(x + 68, y + 60, 32, 18);
}

// A keypad button pressed: the amount in `entry` changes, is shown and posts an accepted
// event to its entry. False when `feq` is no keypad button.
template <int P, int S>
bool takeKeypadButton(ui::Window& w, int feq, Dec<P, S>& amount, std::string_view entry) {
  for (std::size_t i = 0; i < kKeypadButtons.size(); ++i) {
    if (feq != w.feq(kKeypadButtons[i])) continue;
    ui::UPDATE(entry);
    if (i == kKeypadButtons.size() - 1)
      keypadBack(amount);
    else if (!keypadDigit(amount, i == 9 ? 0 : static_cast<int>(i) + 1))
      ui::BEEP();
    ui::DISPLAY(entry);
    ui::POST(ui::EVENT::Accepted, entry);
    return true;
  }
  return false;
}

}  // namespace crv::ar
