#pragma once
// The suite's pop-up calculator, `GCalc`: every window alerts its key, and pressed on an
// entry that is not read-only it opens the calculator on what the entry shows; a result
// that is not blank replaces the entry's value (as if typed: the entry's Accepted event
// follows) and is left in GCALCReturnField.
//
//   ThisWindow.AddItem(GCalc);          // a window item: alerts the key, handles it
// or, in a procedure's own event handling,
//   case EVENT::AlertKey: if (GCalc.TakeKey()) → handled
//
// The window "Calculator" has a display entry (?Display) that takes typed arithmetic
// ("12.5*3+4", parentheses, "%" after a number) and the keys ?Key0 … ?Key9, ?Point, ?Plus,
// ?Minus, ?Times, ?Divide, ?Equals, ?Clear, ?Back and ?Sign; "&OK" (?OK, also Enter) answers
// the display's value, "&Cancel" (?Cancel) answers blank. Arithmetic is exact (decimal);
// dividing by zero shows "Cannot divide by zero".
#include <optional>
#include <string>
#include <string_view>

#include "platform/abc/window.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/ui/constants.h"

namespace crv {

// The calculator's last result written back to a field.
inline Str<40> GCALCReturnField;

class GCalcClass : public abc::WindowItem {
 public:
  // The calculator key (settable; the same for every window).
  int CalculatorKey = ui::KEY::Ctrl + ui::KEY::F12;
  // The calculator's mode as the callers pass it; one mode here.
  int Mode = 0;

  // Opens the calculator on `contents` (the screen text of control `control`, which may be
  // 0): answers the result as plain number text ("40", "-12.5"), blank when cancelled.
  std::string ShowCalculator(int control, std::string_view contents, int mode = 0);
  // Handles the calculator key of this thread's top window's current event: true when the
  // event was that key (then nothing else should act on it).
  bool TakeKey();

  abc::Level TakeEvent() override;
  void SetAlerts() override;
};

extern GCalcClass GCalc;

// The calculator's arithmetic: numbers (a "$" and thousands commas are allowed), + - * /
// (also "x"), parentheses, a leading minus, "%" after a number (a hundredth of it). Empty
// for anything else, for division by zero and for results beyond 31 digits.
std::optional<Decimal> calculate(std::string_view expression);
// A result as the calculator shows it: at most 10 places, no trailing zeros ("37.5").
std::string calculatorText(const Decimal& value);

}  // namespace crv
