#pragma once
// The amount keypads of the card windows: amounts are typed in cents from the right. A digit
// makes the amount (amount × 100 as digits, followed by the digit) ÷ 100; "<--" drops the
// last digit (12.34 becomes 1.23; 0 stays 0). A refund's negative amount keeps its sign.
#include "platform/runtime/decimal.h"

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

}  // namespace crv::ar
