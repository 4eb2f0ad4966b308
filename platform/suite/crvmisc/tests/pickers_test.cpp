/*
 * Drives the small picker dialogs, which take their starting value from a global and leave the
 * answer in the same one: DECIMALVARIABLE for the bar colour, FULLNAME for the label stock. Each
 * test sets the global, plays a Script of the user's clicks while the dialog runs, then reads the
 * global back. The last test checks a plain message.
 */
#include "platform/suite/crvmisc/pickers.h"

#include <gtest/gtest.h>

#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

TEST(ReadabilityBars, ThePickedColourComesBackInDecimalVariable) {
  struct Case {
    const char* name;
    long start;
    std::function<void(Script&)> user;
    long answer;
  };
  const Color teal = RGB(0, 128, 128);
  // Zero stands for no bars, both going in and coming out. Cancel must bring back the starting
  // colour even though another one was already picked in the colour dialog.
  const Case cases[] = {
      {"colour chosen", 14155735,
       [&](Script& s) { s.press("?ChooseColor").expectColorDialog().answerColor(teal).press("?OK"); }, teal},
      {"no bars", 14155735,
       [](Script& s) { s.press("?NoBars").expectText("?ColorName", "No readability bars").press("?OK"); }, 0},
      {"cancelled", 14155735,
       [&](Script& s) { s.press("?ChooseColor").expectColorDialog().answerColor(teal).press("?Cancel"); }, 14155735},
      {"none to start", 0, [](Script& s) { s.expectText("?ColorName", "No readability bars").press("?OK"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DECIMALVARIABLE = Decimal(c.start);
    GLOBALREQUEST = ChangeRecord;  // the calling form's, kept
    Script s;
    s.expectWindow("Readability Bars");
    c.user(s);
    runWithScript(s, [] { READABILITYBARS(); });
    EXPECT_EQ(DECIMALVARIABLE, Decimal(c.answer));
    EXPECT_EQ(GLOBALREQUEST, ChangeRecord);
  }
  // The global outlives the test, so the request is put back to zero for whatever runs next.
  GLOBALREQUEST = 0;
}

TEST(SelectCheckFormat, AnswersTheStockChosenOrBlank) {
  // The stock is found despite the two leading letters and the trailing blanks. The answer below
  // comes back as the bare number, without the letters.
  FULLNAME = "CL5161      ";
  Script s;
  s.expectWindow("Select Label Format")
      .expectText("?Stock", "5161  Address labels, 1 x 4 in, 20 per sheet")
      .choose("?Stock", "5366  File folder labels, 2/3 x 3 7/16 in, 30 per sheet")
      .press("?OK");
  runWithScript(s, [] { SELECTCHECKFORMAT(); });
  EXPECT_EQ(FULLNAME, "5366");

  // These leading letters bring up the dialog under another title. Cancel blanks FULLNAME rather
  // than keeping the value that came in.
  FULLNAME = "OL4143";
  Script cancel;
  cancel.expectWindow("Select Contact Label Format").press("?Cancel");
  runWithScript(cancel, [] { SELECTCHECKFORMAT(); });
  EXPECT_TRUE(FULLNAME.blank());
}

TEST(ForceManagerMessage, Informs) {
  Script s;
  s.expectMessage("Your access to jobs is limited to the jobs you manage.|Only those jobs are included here.",
                  "Job Access", ICON::Information)
      .answer(BUTTON::OK);
  runWithScript(s, [] { DISPLAYFORCEMANAGERMESSAGE(); });
}

}  // namespace
