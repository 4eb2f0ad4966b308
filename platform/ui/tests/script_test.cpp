// A list and a form driven end to end as a user would, and what a test sees when the user
// meets something the script did not expect.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/ui/script.h"
#include "platform/ui/tests/sample_procs.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace sample;
using ::testing::HasSubstr;

// Failures a script run reports, captured instead of failing the test.
std::vector<std::string> failuresOf(Script& s, const std::function<void()>& proc) {
  // Runs the procedure under the script and returns the text of each failure in the order it was
  // reported, so a test can check how a script fails.
  testing::TestPartResultArray results;
  {
    // The reporter takes over for the length of this block, and its end puts the normal one back
    // before the results are read. It catches failures raised on this thread only.
    testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                       &results);
    runWithScript(s, proc);
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.emplace_back(results.GetTestPartResult(i).message());
  return out;
}

class CustomerScreens : public ::testing::Test {
 protected:
  // The table and the request variables outlive a test, so each test starts by putting them back;
  // otherwise rows added or deleted by one would show up in the next.
  void SetUp() override {
    seed();
    Request = 0;
    Response = 0;
  }
};

// Follows one record through typing, formatting, saving and the rebuilt list. It gets id 3, one
// more than the two seeded rows, and shows as row 1 because Acme sorts before Baker.
TEST_F(CustomerScreens, InsertThroughTheFormAddsTheCustomerAndHighlightsIt) {
  // The script is written out in full first; its steps are played when runWithScript runs the
  // procedure.
  Script s;
  s.expectWindow("Customer List")
      .expectRows("?Browse", 2)
      .expectRow("?Browse", 1, {"1", "Baker Brothers", "LEEDS"})
      .expect("?Select", PROP::Hide, 1)
      .press("?Insert")
      .expectWindow("Adding a Customer")
      .expectFocus("?CUS:ID")
      .type("?CUS:Name", "acme ltd")
      .expectText("?CUS:Name", "Acme Ltd")
      .type("?CUS:City", "hull")
      .expectText("?CUS:City", "HULL")
      .choose("?Sheet", "Credit")
      .type("?CUS:Limit", "1500")
      .expectText("?CUS:Limit", "1,500.00")
      .type("?CUS:Since", "1/5/26")
      .expectText("?CUS:Since", "1/05/2026")
      .press("?OK")
      .expectWindow("Customer List")
      .expectRows("?Browse", 3)
      .expectRow("?Browse", 1, {"3", "Acme Ltd", "HULL"})
      .expectSelected("?Browse", 1)
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });

  EXPECT_EQ(Response, RequestCompleted);
  ASSERT_EQ(Customers.RECORDS(), 3);
  // Row 1 in the list but entry 3 in the table, which keeps the order of adding.
  const Cust& added = Customers.entry(3);
  EXPECT_EQ(added.name, "Acme Ltd");
  EXPECT_EQ(added.limit.value(), Decimal(1500));
  // Month first: the typed "1/5/26" is 5 January 2026.
  EXPECT_EQ(added.since, DATE(1, 5, 2026));
}

// The two refusals come by different roads. The blank name stops the form before Completed is
// handled, while the negative limit is turned down by the form's own check in that branch.
TEST_F(CustomerScreens, FormRefusesABlankNameAndANegativeLimitAndCancelSavesNothing) {
  Script s;
  // A tab can be chosen by its text, with the ampersand as here or without it, or by its number,
  // as in the later choose with 2.
  s.expectWindow("Customer List")
      .key("?Browse", KEY::Insert)  // the alerted Insert key presses the button
      .expectWindow("Adding a Customer")
      .choose("?Sheet", "C&redit")
      .press("?OK")
      .expectBeep()
      .expect("?Sheet", PROP::Choice, 1)  // the blank field's tab came forward
      .expectFocus("?CUS:Name")
      .type("?CUS:Name", "Delta Ltd")
      .choose("?Sheet", 2)
      .type("?CUS:Limit", "-5")
      .press("?OK")
      .expectMessage("The credit limit cannot be negative.", "Invalid Limit", ICON::Exclamation)
      .expectFocus("?CUS:Limit")
      .press("?Cancel")
      .expectWindow("Customer List")
      .expectRows("?Browse", 2)
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  EXPECT_EQ(Customers.RECORDS(), 2);
}

// After "No" the list is not reloaded, so Zenith Homes stays highlighted and the second press of
// Delete asks about the same record. The first answer is given by button text, the second by
// number.
TEST_F(CustomerScreens, DeleteAsksFirstAndNoKeepsTheRow) {
  Script s;
  s.expectWindow("Customer List")
      .pickRow("?Browse", "Zenith Homes")
      .press("?Delete")
      .expectMessage("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question)
      .withButtons("&Yes|&No")
      .answer("&No")
      .expectRows("?Browse", 2)
      .press("?Delete")
      .expectMessage("Are you sure you want to delete this record?")
      .answer(1)
      .expectRows("?Browse", 1)
      .expectRow("?Browse", 1, {"1", "Baker Brothers", "LEEDS"})
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  // Stops the test here if the count is wrong, since the next line reads entry 1.
  ASSERT_EQ(Customers.RECORDS(), 1);
  EXPECT_EQ(Customers.entry(1).name, "Baker Brothers");
}

// Goes through select mode from the filters to the pick. Clearing Show Inactive leaves Baker
// Brothers alone; setting it again brings Zenith Homes back as row 2, where the locator "z" and
// the double-click find it.
TEST_F(CustomerScreens, SelectModeFiltersLocatesAndPicksByDoubleClick) {
  // Has to be set before the run: the list reads it once on entry and then clears it.
  Request = SelectRecord;
  Script s;
  // A window can be named by its id as well as by its title.
  s.expectWindow("P1$LIST")
      .expect("?Select", PROP::Hide, 0)
      .run([] {
        // Inactive customers are green, bright green when highlighted.
        const Row r = topWindow()["?Browse"].row(2);
        // Row 2 is Zenith Homes, the inactive one. Cells count from 0, so cell 1 is the Name
        // column.
        EXPECT_EQ(r.cells[1].colors.fg, COLOR::Green);
        EXPECT_EQ(r.cells[1].colors.selFg, COLOR::Lime);
      })
      .check("?ShowInactive", false)
      .expectRows("?Browse", 1)
      .check("?ShowInactive", true)
      .expectRows("?Browse", 2)
      .type("?Locator", "z")
      .expectSelected("?Browse", 2)
      .expectFocus("?Browse")
      .doubleClick("?Browse", 2);
  runWithScript(s, [] { BrowseCustomers(); });
  EXPECT_EQ(Response, RequestCompleted);
  // The picked record comes back to the caller in CUS.
  EXPECT_EQ(CUS.name, "Zenith Homes");
}

// F2 in the City field travels through the alert and the posted Accepted to the look-up button's
// branch, which opens the popup. The expected popup text leaves out the mark that greys HULL, and
// the answer "York" finds YORK whatever its case.
TEST_F(CustomerScreens, ChangeFromTheListUsesTheLookUpPopup) {
  Script s;
  s.expectWindow("Customer List")
      .pickRow("?Browse", 1)
      .press("?Change")
      .expectWindow("Changing a Customer")
      .expect("?CUS:ID", PROP::Disable, 1)
      .expectText("?CUS:Name", "Baker Brothers")
      .key("?CUS:City", KEY::F2)
      .expectPopup("LEEDS|YORK|-|HULL")
      .answer("York")
      .expectText("?CUS:City", "YORK")
      .press("?OK")
      .expectWindow("Customer List")
      .expectRow("?Browse", 1, {"1", "Baker Brothers", "YORK"})
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  // A change overwrites the record where it stands, so it is still entry 1.
  EXPECT_EQ(Customers.entry(1).city, "YORK");
}

// ---- what a failing script tells ------------------------------------------------------------

TEST_F(CustomerScreens, AnUnexpectedMessageFailsWithAnAccountOfTheScreen) {
  Script s;
  // Nothing here expects the delete question, so it comes up while step 4, the press of Close, is
  // next in line.
  s.expectWindow("Customer List").pickRow("?Browse", "Zenith Homes").press("?Delete").press("?Close");
  const auto failures = failuresOf(s, [] { BrowseCustomers(); });
  ASSERT_EQ(failures.size(), 1u);
  const std::string& f = failures[0];
  // The checks below cover the parts of the report: what came up, the step that was due, the
  // window and its focus, the picked row, the last message box and the recent events.
  EXPECT_THAT(f, HasSubstr("unexpected message box \"Confirm Delete\": \"Are you sure you want to delete this record?\""));
  EXPECT_THAT(f, HasSubstr("step 4 press(\"?Close\")"));
  EXPECT_THAT(f, HasSubstr("window \"Customer List\" [P1$LIST], focus ?Delete"));
  // The first 2 is the row number, the second the customer's id in the first column.
  EXPECT_THAT(f, HasSubstr("> 2: 2 | Zenith Homes | YORK"));
  EXPECT_THAT(f, HasSubstr("last message box: \"Confirm Delete\""));
  EXPECT_THAT(f, HasSubstr("Accepted ?Delete"));
  EXPECT_EQ(Customers.RECORDS(), 2);  // the answer never came: nothing was deleted
}

TEST_F(CustomerScreens, ScriptMistakesFailTheTestInsteadOfHanging) {
  // Each case runs its steps against a fresh list and names a piece of text its one failure must
  // contain; what only labels the case when a check fails.
  struct Case {
    const char* what;
    std::function<void(Script&)> steps;
    const char* says;
  };
  // In the "disabled" case both filters are switched off, which empties the list, and reload then
  // disables Change. That makes the press, step 3, the one that fails.
  const std::vector<Case> cases = {
      {"ran out", [](Script& s) { s.expectWindow("Customer List"); },
       "the script ran out while window \"Customer List\" waits for input"},
      {"disabled", [](Script& s) { s.check("?ShowActive", false).check("?ShowInactive", false).press("?Change"); },
       "step 3 press(\"?Change\"): ?Change is disabled"},
      {"no such control", [](Script& s) { s.press("?Nothing"); }, "has no control ?Nothing"},
      {"wrong window", [](Script& s) { s.expectWindow("Adding a Customer"); },
       "window \"Customer List\" [P1$LIST] waits for input instead"},
      {"no such row", [](Script& s) { s.pickRow("?Browse", "Nobody"); }, "no row of ?Browse shows \"Nobody\""},
      {"message never came", [](Script& s) { s.expectMessage("Saved."); }, "nothing of the kind came"},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, not for each case, so the table is put back here.
    seed();
    Script s;
    c.steps(s);
    const auto failures = failuresOf(s, [] { BrowseCustomers(); });
    // Guards failures[0] below. A wrong count ends the test, so later cases do not run.
    ASSERT_EQ(failures.size(), 1u) << c.what;
    EXPECT_THAT(failures[0], HasSubstr(c.says)) << c.what;
  }
}

// The press of Close at step 2 ends the list procedure, so step 3 has no window left to act on and
// must be reported rather than dropped.
TEST_F(CustomerScreens, StepsLeftWhenTheProcedureReturnsFail) {
  Script s;
  s.expectWindow("Customer List").press("?Close").press("?Insert");
  const auto failures = failuresOf(s, [] { BrowseCustomers(); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], HasSubstr("steps of the script left over:\n  step 3 press(\"?Insert\")"));
}

// A check that does not hold is recorded and the script carries on: both wrong expectations are
// reported, and Close is still pressed, as the completed Response shows.
TEST_F(CustomerScreens, AMismatchedCheckFailsButTheRunGoesOn) {
  Script s;
  s.expectWindow("Customer List").expectRows("?Browse", 5).expectText("?ShowActive", "0").press("?Close");
  const auto failures = failuresOf(s, [] { BrowseCustomers(); });
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_THAT(failures[0], HasSubstr("expectRows(\"?Browse\", 5): the list has 2"));
  // Show Active starts ticked, and the text of a check box is the value of its variable, 1.
  EXPECT_THAT(failures[1], HasSubstr("it shows \"1\""));
  EXPECT_EQ(Response, RequestCompleted);
}

// No row is picked first: the list opens with row 1 highlighted, which is enough for Change. The
// failure comes with the form open on top of the list, and still just one is reported.
TEST_F(CustomerScreens, AGreyedPopupItemCannotBeChosen) {
  Script s;
  s.expectWindow("Customer List")
      .press("?Change")
      .key("?CUS:City", KEY::F2)
      .expectPopup()
      .answer("HULL");
  const auto failures = failuresOf(s, [] { BrowseCustomers(); });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], HasSubstr("item \"HULL\" is greyed out"));
}

// ---- dialogs ---------------------------------------------------------------------------------

TEST(Dialogs, MessageBoxesAnswerButtonValuesOrNumbers) {
  // ask opens the box and answer adds to the script what the user does; an empty answer leaves the
  // box to its default button.
  struct Case {
    std::function<int()> ask;
    std::function<void(Script&)> answer;
    int expected;
  };
  // Boxes with button texts return the button's position, so "None" gives 4, the fourth text
  // without its ampersand. Boxes built from BUTTON values return the value itself. The answer "ok"
  // shows that case does not matter.
  const std::vector<Case> cases = {
      {[] { return MESSAGE("Post?", "Post", ICON::Question, "&Yes|&No|&All|Non&e"); },
       [](Script& s) { s.answer(3); }, 3},
      {[] { return MESSAGE("Post?", "Post", ICON::Question, "&Yes|&No|&All|Non&e"); },
       [](Script& s) { s.answer("None"); }, 4},
      {[] { return MESSAGE("Save?", "Save", ICON::Question, BUTTON::Yes + BUTTON::No); },
       [](Script& s) { s.answer(BUTTON::No); }, BUTTON::No},
      {[] { return MESSAGE("Save?", "Save", ICON::Question, BUTTON::Yes + BUTTON::No + BUTTON::Cancel, BUTTON::Cancel); },
       [](Script&) {}, BUTTON::Cancel},
      {[] { return MESSAGE("Done."); }, [](Script& s) { s.answer("ok"); }, BUTTON::OK},
      {[] { return MESSAGE("Which?", "Pick", ICON::None, "One|Two", 2); }, [](Script&) {}, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Script s;
    // The expected text is picked by position: cases 0 and 1 ask "Post?", 2 and 3 "Save?", 4
    // "Done." and 5 "Which?". A case put in or moved needs this line changed too.
    s.expectMessage(i < 2 ? "Post?" : (i < 4 ? "Save?" : (i == 4 ? "Done." : "Which?")));
    // Comes after expectMessage because an answer belongs to the expectation before it.
    cases[i].answer(s);
    int got = 0;
    runWithScript(s, [&] { got = cases[i].ask(); });
    EXPECT_EQ(got, cases[i].expected) << "case " << i;
  }
}

TEST(Dialogs, StandardButtonSetsAreCheckedInOrder) {
  Script s;
  // withButtons takes a sum of BUTTON values here, where the delete test gave it the button texts.
  s.expectMessage("Save?", "Save", ICON::Question).withButtons(BUTTON::Yes + BUTTON::No + BUTTON::Cancel).answer(BUTTON::Yes);
  int got = 0;
  runWithScript(s, [&] { got = MESSAGE("Save?", "Save", ICON::Question, BUTTON::Yes + BUTTON::No + BUTTON::Cancel); });
  EXPECT_EQ(got, BUTTON::Yes);
}

TEST(Dialogs, FileColourFontAndPrinterChoicesComeFromTheDriver) {
  Script s;
  // The answers are used up in order, so these six steps must match the six dialog calls in the
  // run below one for one.
  s.expectFileDialog("Choose Import File").answer("/data/in/invoices.csv");
  s.expectFileDialog().cancel();
  s.expectFileDialog().answer("/data/in|a.csv|b.csv");
  s.expectColorDialog().answerColor(RGB(0, 128, 0));
  s.expectFontDialog().answerFont(FontChoice{"Arial", 10, COLOR::Black, FONT::Bold, 0});
  s.expectPrinterDialog().answer("Office Laser");
  Str<80> file("C:\\start");
  // "keep" is there to show that a cancelled dialog returns false and leaves its variable as it
  // was.
  std::string cancelled = "keep", many;
  Color color = COLOR::None;
  Str<31> fontName;
  // The starting size and style differ from the answer's 10 and bold, so the checks at the end can
  // tell that the dialog set them.
  int size = 8, style = 0;
  Color fontColor = COLOR::None;
  runWithScript(s, [&] {
    EXPECT_TRUE(FILEDIALOG("Choose Import File", file, "CSV Files|*.csv|All Files|*.*"));
    EXPECT_FALSE(FILEDIALOG("Choose", cancelled));
    // With several files the answer is the folder followed by the file names, parted by bars.
    EXPECT_TRUE(FILEDIALOG("Choose", many, {}, FILEDLG::Multi));
    EXPECT_TRUE(COLORDIALOG("Colour", color));
    EXPECT_TRUE(FONTDIALOG("Font", fontName, size, fontColor, style));
    EXPECT_TRUE(PRINTERDIALOG("Print To"));
  });
  EXPECT_EQ(file, "/data/in/invoices.csv");
  EXPECT_EQ(cancelled, "keep");
  EXPECT_EQ(many, "/data/in|a.csv|b.csv");
  EXPECT_EQ(color, RGB(0, 128, 0));
  EXPECT_EQ(fontName, "Arial");
  EXPECT_EQ(size, 10);
  EXPECT_EQ(style, FONT::Bold);
  // The printer dialog is given no variable to fill; the choice is read back through
  // printerName().
  EXPECT_EQ(printerName(), "Office Laser");
}

// HALT does not come back to its caller, yet runWithScript returns normally, so the test can go on
// to check what ran.
TEST(Dialogs, HaltEndsTheProcedureWhenExpected) {
  Script s;
  s.expectHalt();
  bool after = false;
  runWithScript(s, [&] {
    HALT(3, "Cannot continue");
    // Reached only if HALT returned.
    after = true;
  });
  EXPECT_FALSE(after);
}

// A progress window that works on a timer: the script waits for what comes after it while
// its timer ticks.
void CountDown(int ticks) {
  // Needs ticks of at least 1, because the window closes when left is exactly 0.
  int left = ticks;
  Window w("P45$PROGRESSWINDOW", "Progress");
  w.progressBar("?Progress").at(4, 4, 100, 10).range(Value(0), Value(ticks));
  w.timer(1);
  w.open();
  while (w.accept()) {
    if (EVENT() == EVENT::Timer) {
      // left is lowered before the subtraction: with 40 ticks the first shows 1 and the last 40, a
      // full bar.
      w["?Progress"].progress(ticks - --left);
      if (left == 0) POST(EVENT::CloseWindow);
    }
  }
  // Closes the window before the message comes up; otherwise it would stay until the function
  // returns.
  w.close();
  MESSAGE("Done.", "Report");
}

TEST(TimerWindows, TicksWhileTheScriptWaitsForWhatComesNext) {
  Script s;
  // Progress is checked at 0, before the first tick. The wait for the message then lets all 40
  // ticks go by.
  s.expectWindow("Progress").expect("?Progress", PROP::Progress, 0).expectMessage("Done.", "Report");
  runWithScript(s, [] { CountDown(40); });

  Script endless;
  // The limit of 25 ticks is far below the 1000 the window wants, and no step is left after the
  // window is seen, so the run fails instead of ticking on.
  endless.timerLimit(25).expectWindow("Progress");
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter r(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    runWithScript(endless, [] { CountDown(1000); });
  }
  ASSERT_EQ(results.size(), 1);
  EXPECT_THAT(results.GetTestPartResult(0).message(), HasSubstr("ran out while window \"Progress\""));
}

// Text typed into a field is checked as every entry checks a line of text: refused, the user
// told why and the focus kept, its variable untouched. A text box keeps its line breaks and
// refuses the rest; a number's field reads its number as before.
TEST(TypedText, ALineOfTextRefusesWhatALineCannotHoldAndATextBoxKeepsItsLineBreaks) {
  // A starting value, so that a refused text that got through to the variable would show.
  Str<20> city("Leeds");
  Str<200> notes;
  Dec<9, 2> limit;
  // The variables are declared outside and captured by reference, so they can be read during the
  // run and after the window is gone.
  const auto form = [&] {
    Window w("P9$TYPED", "Typed");
    w.entry("?City", city, "@s20");
    w.textBox("?Notes", notes);
    w.entry("?Limit", limit, "@n10.2");
    w.button("?OK", "&OK");
    w.open();
    while (w.accept()) {
      if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) POST(EVENT::CloseWindow);
    }
  };
  Script s;
  // Three texts are refused in City for three reasons, and the report names the first offending
  // character: U+000D for the line break. The heart with U+FE0F is accepted although that
  // character is invisible too. In Notes the line break passes and the tab after it is what gets
  // refused.
  s.expectWindow("Typed")
      .type("?City", "Tac\u202Eoma")
      .expectBeep()
      .expectRefusal("?City", "This field is one line of text: it cannot hold a character that changes the direction of "
                              "the text (U+202E).")
      .type("?City", "Tac\r\noma")
      .expectRefusal("?City", "This field is one line of text: it cannot hold a line break, a tab or another control "
                              "character (U+000D).")
      .type("?City", "Tac\u200Boma")
      .expectRefusal("?City", "This field is one line of text: it cannot hold an invisible character or a noncharacter "
                              "(U+200B).")
      .run([&] { EXPECT_EQ(city, "Leeds"); })
      .type("?City", "Z\u00FCrich \u2764\uFE0F")
      .expectFocus("?Notes")
      .type("?Notes", "First line\r\nSecond\tline")
      .expectRefusal("?Notes", "This field is lines of text: it cannot hold a tab, a line break other than a new line, "
                               "or another control character (U+0009).")
      .type("?Notes", "First line\r\nSecond line")
      .type("?Limit", "12.50")
      .expectText("?Limit", "12.50")
      .press("?OK");
  runWithScript(s, form);
  EXPECT_EQ(city, "Z\u00FCrich \u2764\uFE0F");
  // The line break is kept as typed, carriage return included.
  EXPECT_EQ(notes, "First line\r\nSecond line");
  EXPECT_EQ(limit.value(), Decimal::fromText("12.5"));
}

}  // namespace
