// An action of a window that throws: the user is told, the session and the window live on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/abc/errors.h"
#include "platform/abc/window.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::abc;
using namespace crv::ui;

// A window procedure with one action that can throw and one that counts, so that the counter shows
// whether actions still arrive after the failure. Calling the object runs the window.
class CountingWindow {
 public:
  CountingWindow() {
    QuickWindow.at(0, 0, 200, 60);
    QuickWindow.entry("?Typed", Typed, "@s20").at(4, 4, 80, 10);
    QuickWindow.button("?Fails", "Fails").at(4, 20, 40, 12);
    QuickWindow.button("?Count", "Count").at(50, 20, 40, 12);
    QuickWindow.button("?Close", "Close").at(96, 20, 40, 12);
  }
  void operator()() { ThisWindow.Run(); }

  int Counted = 0;
  // Holds the test's twenty digits in full; cut short, the number might fit a long and nothing
  // would be thrown.
  Str<20> Typed;

 private:
  Window QuickWindow{"P1$ACTIONS", "Actions"};
  struct ThisWindowClass : WindowManager {
    CountingWindow& p;
    explicit ThisWindowClass(CountingWindow& proc) : p(proc) {}
    Level Init() override {
      GlobalErrors->SetProcedureName("Actions");
      const Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      Open(p.QuickWindow);
      return Level::Benign;
    }
    Level TakeAccepted() override {
      // An exception from std::stol leaves this method at once, so the base class's TakeAccepted
      // is not reached for that press.
      const int f = p.QuickWindow.event().field;
      // What a number too large for std::stol does to an action that trusted it.
      if (f == p.QuickWindow.feq("?Fails")) (void)std::stol(p.Typed.clip());
      if (f == p.QuickWindow.feq("?Count")) ++p.Counted;
      if (f == p.QuickWindow.feq("?Close")) Close();
      return WindowManager::TakeAccepted();
    }
  } ThisWindow{*this};
};

TEST(ActionFailure, AThrowingActionIsReportedAndTheWindowGoesOn) {
  ErrorClass errors;
  // Set before the window runs, because its Init uses GlobalErrors to set the procedure name.
  GlobalErrors = &errors;
  CountingWindow w;
  Script s;
  s.expectWindow("Actions")
      .type("?Typed", "99999999999999999999")
      .press("?Fails")
      .expectMessage("This action could not be completed because of an unexpected error, and was stopped.|Nothing "
                     "more was done. You can go on working in this window.||(stol)",
                     "Action Stopped", ICON::Exclamation)
      .answer("OK")
      .expectWindow("Actions")
      .press("?Count")
      .press("?Count")
      .press("?Close");
  runWithScript(s, [&] { w(); });
  // Both counted presses come after the failing one, so 2 means that neither was lost.
  EXPECT_EQ(w.Counted, 2) << "the window still takes its actions";
  // errors is local to this test, so the global pointer must not outlive it.
  GlobalErrors = nullptr;
}

}  // namespace
