/*
 * Checks the calculator twice over: its arithmetic directly through calculate, and its window
 * through scripted key presses on a small form. The scripts play the user, then the tests read the
 * form's fields to see what came back.
 */
#include "platform/suite/crvdata/calc.h"

#include <gtest/gtest.h>

#include "platform/abc/window.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

// Covers precedence ("12*3+4" is 40), percent ("50%" is 0.5), money signs and commas, "x" as
// times, and results cut to ten decimals without trailing zeros. Bad or empty input and division
// by zero give no result.
TEST(Calculator, Arithmetic) {
  struct Case {
    const char* text;
    const char* result;  // nullptr: no result
  };
  const Case cases[] = {
      {"12*3+4", "40"},        {"4+12*3", "40"},         {"(1+2)*3", "9"},      {"10/4", "2.5"},
      {"-5+2", "-3"},          {"$1,250.50 + 10", "1260.5"}, {"50% * 200", "100"}, {"0.1+0.2", "0.3"},
      {"10/3", "3.3333333333"}, {"2x3", "6"},            {"-(2-5)", "3"},       {"1/0", nullptr},
      {"abc", nullptr},        {"2+", nullptr},          {"(2", nullptr},       {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto v = calculate(c.text);
    if (!c.result) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      // ASSERT leaves the test here, since reading an empty result below would be undefined.
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(calculatorText(*v), c.result) << c.text;
    }
  }
}

// A form with an amount, a read-only total and the calculator as a window item.
struct CalcForm {
  Dec<11, 2> amount = Decimal::fromText("12.50");
  Dec<11, 2> total = Decimal::fromText("99.00");
  int accepted = 0;

  void run(Script& s) {
    Window w("CALCFORM", "Amount Form");
    w.entry("?Amount", amount, "@n$-12.2").at(4, 4, 80, 10);
    w.entry("?Total", total, "@n$-12.2").at(4, 18, 80, 10).readOnly();
    w.button("?Close", "Close").at(4, 34, 40, 14);
    struct ThisWindow : abc::WindowManager {
      Window& win;
      CalcForm& form;
      ThisWindow(Window& w, CalcForm& f) : win(w), form(f) {}
      // The base Init runs first; adding GCalc as a window item is what lets the form answer the
      // calculator's key.
      abc::Level Init() override {
        WindowManager::Init();
        CancelControl = win.feq("?Close");
        AddItem(GCalc);
        Open(win);
        return abc::Level::Benign;
      }
      abc::Level TakeAccepted() override {
        // Counts before the base class handles the event, so a value written back by the
        // calculator shows up as one acceptance.
        if (ACCEPTED() == win.feq("?Amount")) ++form.accepted;
        return WindowManager::TakeAccepted();
      }
    } thisWindow(w, *this);
    runWithScript(s, [&] { thisWindow.Run(); });
  }
};

TEST(Calculator, TheKeyOpensItOnTheFieldAndTheResultIsWrittenBackAsIfTyped) {
  // Emptied first, so the last check can pass only on what this run leaves there.
  GCALCReturnField = "";
  CalcForm form;
  Script s;
  s.expectWindow("Amount Form")
      .key("?Amount", GCalc.CalculatorKey)
      .expectWindow("Calculator")
      .expectText("?Display", "12.5")
      .press("?Times")
      .press("?Key3")
      .press("?Equals")
      .expectText("?Display", "37.5")
      .press("?OK")
      .expectWindow("Amount Form")
      .expectText("?Amount", "$37.50")
      .press("?Close");
  form.run(s);
  EXPECT_EQ(form.amount, Decimal::fromText("37.50"));
  EXPECT_EQ(form.accepted, 1) << "the form hears of the new value";
  EXPECT_EQ(GCALCReturnField, "37.5");
}

// After "1/0" the message stands in the display until new text replaces it. Cancel drops the 7 and
// keeps $40.00, and on the read-only total the next step still finds the form.
TEST(Calculator, TypedArithmeticCancelAndReadOnlyFields) {
  CalcForm form;
  Script s;
  s.expectWindow("Amount Form")
      .key("?Amount", GCalc.CalculatorKey)
      .expectWindow("Calculator")
      .type("?Display", "1/0", KEY::None)
      .press("?Equals")
      .expectBeep(SOUND::SystemExclamation)
      .expectText("?Display", "Cannot divide by zero")
      .type("?Display", "12*3+4", KEY::Enter)  // Enter presses OK
      .expectWindow("Amount Form")
      .expectText("?Amount", "$40.00")
      .key("?Amount", GCalc.CalculatorKey)
      .expectWindow("Calculator")
      .press("?Clear")
      .press("?Key7")
      .press("?Cancel")
      .expectWindow("Amount Form")
      .expectText("?Amount", "$40.00")
      .key("?Total", GCalc.CalculatorKey)  // read-only: no calculator
      .press("?Close");
  form.run(s);
  EXPECT_EQ(form.amount, Decimal::fromText("40.00"));
  EXPECT_EQ(form.total, Decimal::fromText("99.00"));
}

}  // namespace
