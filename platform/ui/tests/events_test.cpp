// What a procedure sees: the events the accept loop gives for what the user does.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/threads.h"
#include "platform/ui/caret.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using ::testing::ElementsAre;

// A window of a few fields that writes down every event it is given.
struct Probe {
  Date d;
  Dec<9, 2> amount;
  Str<10> code;
  // Bound to the ?Flag check box, and in one test also to a numeric entry. As a Byte it holds 0 to
  // 255, which the overflow test relies on.
  Byte flag = 0;
  std::vector<std::string> log;
  // Runs after the standard controls exist and before the window opens, so a test can change those
  // controls or add more. Added ones come after ?Close and leave the numbers of the first six
  // alone.
  std::function<void(Window&)> build;
  // Runs for each event after it has been logged, so the log has the event even when the handler
  // cycles it or posts another.
  std::function<void(Window&)> onEvent;

  // Builds one log line from the event name, plus the control's id when the event belongs to a
  // control. Window events such as OpenWindow find no control and stay a bare name.
  void note(Window& w) {
    std::string line = EVENT::name(EVENT());
    if (const Control* c = w.find(FIELD())) line += " " + c->id();
    // The code tells kinds of refusal apart: the tests expect 1 for text that cannot be read, such
    // as "12x", and 2 for a number too large for its variable.
    if (EVENT() == EVENT::Rejected) line += " " + std::to_string(REJECTCODE());
    // Marks the Accepted events that come from a SELECT() sweep, so that expected logs can tell
    // them from fields the user completed.
    if (w.acceptingAll() && EVENT() == EVENT::Accepted) line += " (all)";
    log.push_back(line);
  }

  // Controls are created in Tab order: ?Date, ?Amount, ?Code, ?Flag, ?OK, ?Close. The expected
  // logs depend on it: ?Date has the focus first, and Tab out of ?Amount gives "Selected ?Code".
  void run() {
    Window w("P9$PROBE", "Probe");
    w.at(0, 0, 200, 100);
    w.entry("?Date", d, "@d2").at(4, 4, 50, 10);
    w.entry("?Amount", amount, "@n10.2").at(4, 18, 50, 10);
    w.entry("?Code", code, "@s10").at(4, 32, 50, 10).upr();
    w.check("?Flag", "Flag", flag).at(4, 46);
    w.button("?OK", "&OK").at(100, 80, 40, 14);
    w.button("?Close", "Close").at(150, 80, 40, 14);
    if (build) build(w);
    w.open();
    while (w.accept()) {
      note(w);
      if (onEvent) onEvent(w);
      // The close is posted rather than done by leaving the loop, so CloseWindow passes through
      // accept() and note() and ends the log as its own line.
      if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Close")) POST(EVENT::CloseWindow);
    }
  }
};

void drive(Script& s, Probe& p) {
  runWithScript(s, [&] { p.run(); });
}

// Only ?Amount gives Accepted, because ?Code gains and loses the focus with nothing typed in it.
// The text "12.5" is shown again as "12.50" once the picture @n10.2 has formatted the stored
// value.
TEST(Events, TypingIntoAnEntryAndLeavingIt) {
  Probe p;
  Script s;
  s.expectWindow("Probe").type("?Amount", "12.5").expectText("?Amount", "12.50").press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?Amount", "Accepted ?Amount", "Selected ?Code",
                                 "Selected ?Close", "Accepted ?Close", "CloseWindow"));
  EXPECT_EQ(p.amount.value(), Decimal::fromText("12.5"));
}

// The second type step brings no new "Selected ?Date", since the focus never left the entry. The
// run step looks at the variable between the two attempts, while the refused text is still on the
// screen.
TEST(Events, ABadDateIsRejectedTheFocusStaysAndNothingIsWritten) {
  Probe p;
  Script s;
  s.type("?Date", "13/45/26")
      .expectBeep()
      .expectFocus("?Date")
      .expectText("?Date", "13/45/26")
      .run([&] { EXPECT_EQ(p.d, 0); })
      .type("?Date", "2/3/26")
      .press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Rejected ?Date 1", "Accepted ?Date", "Selected ?Amount",
                                 "Selected ?Close", "Accepted ?Close", "CloseWindow"));
  EXPECT_EQ(p.d, DATE(2, 3, 2026));
}

// A date typed as people type it, through as much of it as the browser's field lets through
// (no more than the entry says it takes): a four-digit year is that year in a picture that
// shows two, and what cannot be a date is refused whole, never kept as another year.
TEST(Events, ADateTypedWithAFourDigitYearKeepsThatYear) {
  struct Case {
    const char* picture;
    const char* typed;
    int y, m, d;        // y -1: refused
    const char* shown;  // after the entry is taken
  };
  const Case cases[] = {
      {"@d1", "12/15/2026", 2026, 12, 15, "12/15/26"},
      {"@d1b", "12/15/2026", 2026, 12, 15, "12/15/26"},
      {"@d1", "01/05/2027", 2027, 1, 5, "1/05/27"},
      {"@d1", "1/5/2026", 2026, 1, 5, "1/05/26"},
      {"@d1b", "12-15-2026", 2026, 12, 15, "12/15/26"},
      {"@d1", "2026-12-15", 2026, 12, 15, "12/15/26"},
      {"@d1b", "Dec 15, 2026", 2026, 12, 15, "12/15/26"},
      {"@d1b", "December 15, 2026", 2026, 12, 15, "12/15/26"},
      {"@d1", "12152026", 2026, 12, 15, "12/15/26"},
      {"@d1", "12/15/26", 2026, 12, 15, "12/15/26"},
      {"@d1", "12/15/20", 2020, 12, 15, "12/15/20"},  // two digits stay a two-digit year
      {"@d2b", "12/15/2026", 2026, 12, 15, "12/15/2026"},
      {"@d1b", "12/15/202", -1, 0, 0, ""},
      {"@d1b", "12/15/20261", -1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " [" + c.typed + "]");
    Date into;
    std::string typed = c.typed;
    {
      // This window is never opened; it exists to ask an entry with the same picture how many
      // characters it takes. The text is then cut as the browser's field would cut it. "December
      // 15, 2026" has 17 characters, so a limit of 15 would leave "December 15, 20" and the case
      // would fail.
      Window model("P9$MODEL", "Model");
      model.entry("?Typed", into, c.picture);
      const auto most = static_cast<std::size_t>(model["?Typed"].prop(PROP::MaxChars).toInt());
      // A limit of 0 leaves the text as it is.
      if (most > 0 && typed.size() > most) typed.resize(most);
    }
    Probe p;
    p.build = [&](Window& w) { w.entry("?Typed", into, c.picture).at(60, 4, 60, 10); };
    Script s;
    s.type("?Typed", typed);
    if (c.y < 0) {
      // The entry is cleared after the refusal because refused text keeps the focus, and the later
      // click on ?Close has to get out of the field.
      s.expectBeep().expectFocus("?Typed").run([&] { EXPECT_EQ(into, 0); }).type("?Typed", "");
    } else {
      s.expectText("?Typed", c.shown);
    }
    s.press("?Close");
    drive(s, p);
    // DATE takes month, day, year, while the table lists year, month, day. A refused case must
    // leave the variable at its empty value, also after the entry has been cleared.
    EXPECT_EQ(into, c.y < 0 ? Date{} : DATE(c.m, c.d, c.y));
  }
}

// A time typed as people type it, key by key into the browser's field, into an entry that
// shows h:mm AM: seconds, midnight and noon, a 24-hour clock are read whole; what is no time is
// refused with a word, never kept as another time of day.
TEST(Events, ATimeTypedWithSecondsOrA24HourClockKeepsItsHour) {
  struct Case {
    const char* typed;
    int h, m, s;        // h -1: refused
    const char* shown;  // after the entry is taken
  };
  const Case cases[] = {
      {"1:30:00 PM", 13, 30, 0, "1:30 PM"},
      {"9:05:00 PM", 21, 5, 0, "9:05 PM"},
      {"09:05:30 pm", 21, 5, 30, "9:05 PM"},
      {"12:00:00 AM", 0, 0, 0, "12:00 AM"},
      {"12:00:00 PM", 12, 0, 0, "12:00 PM"},
      {"13:30", 13, 30, 0, "1:30 PM"},
      {"23:59:59", 23, 59, 59, "11:59 PM"},
      {"1:30p", 13, 30, 0, "1:30 PM"},
      {"1:30", 1, 30, 0, "1:30 AM"},
      {"lunch time", -1, 0, 0, ""},
      {"25:00", -1, 0, 0, ""},
      {"13:30 PM", -1, 0, 0, ""},
      {"1:30:00 XM", -1, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Time into;
    Probe p;
    p.build = [&](Window& w) { w.entry("?Typed", into, "@t7").at(60, 4, 60, 10); };
    Script s;
    // typeKeys applies the entry's own length limit, so no model window is needed here. "09:05:30
    // pm" is 11 keys; a shorter limit would lose part of "pm".
    s.typeKeys("?Typed", c.typed);
    if (c.h < 0) {
      // The refusal message quotes the typed text in full, so this also checks that none of the
      // keys was dropped before the text was judged.
      s.expectBeep()
          .expectFocus("?Typed")
          .expectRefusal(std::string("\"").append(c.typed).append("\" is not a time. Enter a time such as 12:30 PM."))
          .run([&] { EXPECT_EQ(into, 0); })
          .type("?Typed", "");
    } else {
      s.expectText("?Typed", c.shown);
    }
    s.press("?Close");
    drive(s, p);
    // A Time counts hundredths of a second from midnight, plus 1, which leaves 0 free to mean no
    // time. Midnight is therefore 1, and 13:30:00 is 13 * 360000 + 30 * 6000 + 1 = 4860001.
    EXPECT_EQ(into.value, c.h < 0 ? 0 : c.h * 360000 + c.m * 6000 + c.s * 100 + 1);
  }
}

// KEY::None leaves the edit open, so the text is judged when the click on ?OK tries to take the
// focus away. The refusal swallows that click: the log has neither "Selected ?OK" nor "Accepted
// ?OK".
TEST(Events, ARefusedEntryStopsTheClickThatLeftIt) {
  Probe p;
  Script s;
  s.type("?Amount", "12x", KEY::None).press("?OK").expectFocus("?Amount").expectBeep().type("?Amount", "1").press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?Amount", "Rejected ?Amount 1", "Accepted ?Amount",
                                 "Selected ?Code", "Selected ?Close", "Accepted ?Close", "CloseWindow"));
}

// The picture @n3 has room for 300, but the Byte behind the entry does not; stored unchecked it
// would wrap to 300 - 256 = 44. The refusal must carry code 2, leave the variable at 0, and still
// let 255, the largest value, through.
TEST(Events, ANumberTooLargeForItsVariableIsRefusedNotWrapped) {
  Probe p;
  p.build = [&](Window& w) { w.entry("?Level", p.flag, "@n3").at(60, 46, 20, 10); };
  Script s;
  s.type("?Level", "300")
      .expectBeep()
      .expectFocus("?Level")
      .run([&] { EXPECT_EQ(p.flag, 0); })
      .type("?Level", "255")
      .run([&] { EXPECT_EQ(p.flag, 255); })
      .press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ::testing::Contains("Rejected ?Level 2"));
}

// The window's Cancel (and Esc) close it whatever is typed in the field being left; the
// text it cannot take is dropped, and nothing is written.
TEST(Events, CancelAndEscCloseTheWindowOverARefusedEntry) {
  // Both ways out must give the same log. "Rejected ?Amount 1" appears once, from the Tab after
  // typing; leaving by ?Close does not judge the text a second time.
  for (const bool esc : {false, true}) {
    Probe p;
    // Naming ?Close as the cancel control is what lets it through over refused text. A click on an
    // ordinary button is stopped, as ARefusedEntryStopsTheClickThatLeftIt shows.
    p.build = [](Window& w) { w.cancelControl(w.feq("?Close")); };
    Script s;
    s.type("?Amount", "12x").expectBeep().expectFocus("?Amount");
    if (esc)
      s.key(KEY::Esc);
    else
      s.press("?Close");
    drive(s, p);
    EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?Amount", "Rejected ?Amount 1", "Selected ?Close",
                                   "Accepted ?Close", "CloseWindow"))
        << (esc ? "Esc" : "Cancel");
    EXPECT_EQ(p.amount.value(), Decimal(0));
  }
}

// Esc on a window that names no Cancel presses the shown button captioned Cancel, else the
// one captioned Close, as a desktop dialog's Esc does; a window with neither stays open.
TEST(Events, EscPressesTheWindowsCancelElseItsClose) {
  struct Case {
    const char* how;
    std::function<void(Window&)> build;
    const char* pressed;  // "" : none, the window stays open
  };
  const Case cases[] = {
      {"Close only", [](Window&) {}, "?Close"},
      {"Cancel and Close", [](Window& w) { w.button("?Cancel", "&Cancel").at(60, 80, 36, 14); }, "?Cancel"},
      {"Cancel hidden", [](Window& w) { w.button("?Cancel", "Cancel").at(60, 80, 36, 14).hide(); }, "?Close"},
      {"Close disabled, no Cancel", [](Window& w) { w["?Close"].disable(); }, ""},
      {"a Close Batch button only", [](Window& w) {
         // With ?Close hidden, the remaining caption merely begins with "Close". Esc must not
         // press it, so the caption has to match as a whole.
         w["?Close"].hide();
         w.button("?CloseBatch", "Close Batch").at(60, 80, 36, 14);
       }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Probe p;
    p.build = c.build;
    // Probe::run closes the window for ?Close alone, so ?Cancel is handled here. find() comes
    // first because some cases have no such control.
    p.onEvent = [](Window& w) {
      if (EVENT() == EVENT::Accepted && w.find("?Cancel") && ACCEPTED() == w.feq("?Cancel")) POST(EVENT::CloseWindow);
    };
    Script s;
    // The edit is still open when Esc arrives. If Esc presses a button, the focus leaves ?Amount
    // and the valid "12" is taken first, hence "Accepted ?Amount" before the button is selected.
    s.type("?Amount", "12", KEY::None).key(KEY::Esc);
    // With no button to press, the window must still be waiting with the focus where it was. The
    // script then closes it itself, since it would otherwise run out while the window waits.
    if (!*c.pressed) s.expectWindow("Probe").expectFocus("?Amount").closeWindow();
    drive(s, p);
    if (*c.pressed) {
      EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?Amount", "Accepted ?Amount",
                                     std::string("Selected ") + c.pressed, std::string("Accepted ") + c.pressed,
                                     "CloseWindow"));
    } else {
      EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?Amount", "CloseWindow"));
    }
  }
}

// The alerted Enter is reported as PreAlertKey and AlertKey before the field is completed.
// "Accepted ?Date" follows only when the handler's Tab moves the focus. The second Enter finds
// ?Amount unchanged, so it moves on with no Accepted.
TEST(Events, EnterNavigationThroughAlertedKeys) {
  Probe p;
  p.build = [](Window& w) {
    for (const char* id : {"?Date", "?Amount", "?Code"}) w[id].alert(KEY::Enter);
  };
  p.onEvent = [](Window&) {
    // Replaces Enter with Tab. PreAlertKey is not cycled, so Enter's usual action does not happen
    // as well.
    if (EVENT() == EVENT::AlertKey && KEYCODE() == KEY::Enter) PRESSKEY(KEY::Tab);
  };
  Script s;
  s.type("?Date", "1/5/26", KEY::Enter).key(KEY::Enter).expectFocus("?Code").press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "PreAlertKey ?Date", "AlertKey ?Date", "Accepted ?Date",
                                 "Selected ?Amount", "PreAlertKey ?Amount", "AlertKey ?Amount", "Selected ?Code",
                                 "Selected ?Close", "Accepted ?Close", "CloseWindow"));
}

// One Enter does two things in order: it completes ?Code, then selects and presses the default
// button. The stored value is "ABC" because the entry is set to upper case.
TEST(Events, EnterCompletesTheFieldAndPressesTheDefaultButton) {
  Probe p;
  p.build = [](Window& w) { w["?OK"].def(); };
  Script s;
  s.type("?Code", "abc", KEY::Enter).press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?Code", "Accepted ?Code", "Selected ?OK",
                                 "Accepted ?OK", "Selected ?Close", "Accepted ?Close", "CloseWindow"));
  EXPECT_EQ(p.code, "ABC");
}

// A name typed is resolved by the program, which shows the first of several so named in a
// combo and drops its list open for the choice (as a form's customer look-up does). However
// the list is then left, the row it shows is taken as choosing it takes it, or (Cancel, Esc)
// not at all; Esc closes the list first and the window at a second Esc. What the user typed
// into the combo's own box stays theirs.
TEST(Events, AListDroppedOpenIsLeftWithItsRowChosenOrNotAtAll) {
  struct Case {
    const char* how;
    // Adds the steps by which this case's user leaves the open list.
    std::function<void(Script&)> leave;
    // Whether the combo must report Accepted, which the procedure logs as "took" and the name.
    bool chosen;             // Accepted on the combo, with the row shown
    const char* name;        // the combo's variable afterwards
    const char* focus;       // where the focus is afterwards ("" : the window has closed)
  };
  const Case cases[] = {
      {"Tab", [](Script& s) { s.key(KEY::Tab); }, true, "Ruston", "?Next"},
      {"Enter", [](Script& s) { s.key(KEY::Enter); }, true, "Ruston", "?Name"},
      {"a click on the next field", [](Script& s) { s.press("?Next"); }, true, "Ruston", "?Next"},
      {"OK", [](Script& s) { s.press("?OK"); }, true, "Ruston", "?OK"},
      {"another row chosen", [](Script& s) { s.choose("?Name", "Abbott"); }, true, "Abbott", "?Name"},
      {"Cancel", [](Script& s) { s.press("?Cancel"); }, false, "Ruston", ""},
      {"Esc", [](Script& s) { s.key(KEY::Esc); }, false, "Ruston", "?Name"},
      {"Esc, then Esc again", [](Script& s) { s.key(KEY::Esc).key(KEY::Esc); }, false, "Ruston", ""},
      {"a name typed over it", [](Script& s) { s.type("?Name", "Zed"); }, true, "Zed", "?Next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Str<10> typed;
    Str<20> name, next;
    std::vector<std::string> log;
    Script s;
    // The Tab after "R" completes ?Typed, and the procedure answers by filling the combo and
    // dropping its list. The checks confirm that state before any case leaves it, so a later
    // failure concerns the leaving.
    s.type("?Typed", "R").expectFocus("?Name").expect("?Name", PROP::Dropped, Value(1)).expectText("?Name", "Ruston");
    c.leave(s);
    // An empty focus means that the case has already closed the window, so no further step may be
    // added; it would be left over and fail the test.
    if (*c.focus) s.expectFocus(c.focus).expect("?Name", PROP::Dropped, Value(0)).closeWindow();
    runWithScript(s, [&] {
      Window w("P9$DROPPED", "Dropped");
      w.at(0, 0, 200, 100);
      w.entry("?Typed", typed).at(4, 4, 50, 10);
      w.combo("?Name", name, "Abbott|Rainier|Ruston").at(4, 18, 80, 10);
      w.entry("?Next", next).at(4, 32, 50, 10);
      w.button("?OK", "&OK").at(100, 80, 40, 14).def();
      w.button("?Cancel", "Cancel").at(150, 80, 40, 14);
      w.cancelControl(w.feq("?Cancel"));
      w.open();
      while (w.accept()) {
        if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Typed")) {
          // The order matters: the variable is set before DISPLAY so that the combo shows it, and
          // SELECT gives the combo the focus before the Down key is pressed, since that key goes
          // to the focused control and opens the list.
          name = "Ruston";
          DISPLAY("?Name");
          SELECT("?Name");
          PRESSKEY(KEY::Down);
        } else if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Name")) {
          log.push_back("took " + name.clip());
        } else if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) {
          log.push_back("OK");
        } else if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Cancel")) {
          POST(EVENT::CloseWindow);
        }
      }
    });
    // The expected log is derived from the case: "took" comes first if the row is chosen, then
    // "OK" if the user left by that button. Cancel closes the window without logging, so it adds
    // nothing.
    std::vector<std::string> want;
    if (c.chosen) want.push_back(std::string("took ") + c.name);
    if (std::string_view(c.focus) == "?OK") want.push_back("OK");
    EXPECT_EQ(log, want);
    // Cancel and Esc leave "Ruston" here too, because the procedure wrote it before the list
    // opened. For those cases it is the missing "took" line that shows nothing was accepted.
    EXPECT_EQ(name.clip(), c.name);
  }
}

TEST(Events, TimersPostedEventsAndARefusedClose) {
  Probe p;
  int closes = 0;
  p.build = [](Window& w) { w.timer(50); };
  p.onEvent = [&](Window& w) {
    // The posted event names a control, so it is logged as "User+1 ?Flag" although the user never
    // touched ?Flag.
    if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) POST(EVENT::User + 1, "?Flag");
    // Cycling the first CloseWindow refuses it and the window stays open; the second goes through.
    // Both are logged because note() runs before this handler.
    if (EVENT() == EVENT::CloseWindow && ++closes == 1) w.cycle();
  };
  Script s;
  s.tick(2).press("?OK").closeWindow().expectWindow("Probe").closeWindow();
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Timer", "Timer", "Selected ?OK", "Accepted ?OK",
                                 "User+1 ?Flag", "CloseWindow", "CloseWindow"));
}

TEST(Events, SelectValidatesEveryFieldThenCompletes) {
  Probe p;
  p.onEvent = [](Window& w) {
    // SELECT() without a control starts the sweep: the fields are accepted one after another in
    // window order, then Completed follows. The buttons take no part.
    if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) SELECT();
  };
  Script s;
  s.press("?OK").expect(PROP::AcceptAll, 0).press("?Close");
  drive(s, p);
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?OK", "Accepted ?OK", "Accepted ?Date (all)",
                                 "Accepted ?Amount (all)", "Accepted ?Code (all)", "Accepted ?Flag (all)", "Completed",
                                 "Selected ?Close", "Accepted ?Close", "CloseWindow"));

  // A required field left blank stops the sweep there; so does a procedure's own SELECT.
  Probe q;
  q.build = [](Window& w) { w["?Code"].req(); };
  q.onEvent = [&q](Window& w) {
    if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) SELECT();
    // This can fire only in the second sweep. In the first, ?Code is still blank; afterwards it
    // holds "X", since the entry turns the typed "x" into upper case. SELECT("?Date") from inside
    // the sweep ends it, so neither ?Code nor Completed follows.
    if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?Amount") && w.acceptingAll() && q.code == "X") SELECT("?Date");
  };
  Script t;
  t.press("?OK").expectBeep().expectFocus("?Code").type("?Code", "x").press("?OK").expectFocus("?Date").press("?Close");
  runWithScript(t, [&] { q.run(); });
  EXPECT_THAT(q.log, ElementsAre("OpenWindow", "Selected ?Date", "Selected ?OK", "Accepted ?OK", "Accepted ?Date (all)",
                                 "Accepted ?Amount (all)", "Selected ?Code", "Accepted ?Code", "Selected ?Flag",
                                 "Selected ?OK", "Accepted ?OK", "Accepted ?Date (all)", "Accepted ?Amount (all)",
                                 "Selected ?Date", "Selected ?Close", "Accepted ?Close", "CloseWindow"));
}

// Covers controls that store a value other than their text. It also fixes which control each event
// names: the focus goes to the radio "?Type:Balance", while Accepted is reported on the option
// "?Type".
TEST(Events, ChecksRadiosDropListsAndTabs) {
  Str<1> type("O");
  Str<1> terms("N");
  Str<1> yes("N");
  std::vector<std::string> log;
  Script s;
  s.press("?Yes")
      .choose("?Type", "Balance Forward")
      .choose("?Terms", "Day of Month")
      .expectText("?Terms", "Day of Month")
      .choose("?Sheet", 2)      // refused by the procedure
      .expect("?Sheet", PROP::Choice, 1)
      .choose("?Sheet", 2)
      .expect("?Sheet", PROP::Choice, 2)
      .expect("?Yes", PROP::Visible, 0)  // on the tab no longer showing
      .closeWindow();
  runWithScript(s, [&] {
    Window w("P9$OPTIONS", "Options");
    Control& sheet = w.sheet("?Sheet");
    int changing = 0;
    w.within(sheet, [&] {
      w.within(w.tab("?Tab1", "One"), [&] {
        // Ticking stores "Y" and clearing stores "N" in place of 1 and 0.
        w.check("?Yes", "Yes", yes).values("Y", "N");
        w.within(w.option("?Type", "Type", type), [&] {
          w.radio("?Type:Open", "Open Item", "O");
          w.radio("?Type:Balance", "Balance Forward", "B");
        });
        // Each item's text is followed by "#" and the value to store, so choosing "Day of Month"
        // puts "D" in terms while the control goes on showing the text.
        w.dropList("?Terms", terms, "Number of Days|#N|Day of Month|#D");
      });
      w.tab("?Tab2", "Two");
    });
    w.open();
    while (w.accept()) {
      std::string line = EVENT::name(EVENT());
      if (const Control* c = w.find(FIELD())) line += " " + c->id();
      log.push_back(line);
      // Cycling the first TabChanging refuses the change, so Choice stays 1 and no NewSelection
      // follows. The second attempt is let through and Choice becomes 2.
      if (EVENT() == EVENT::TabChanging && ++changing == 1) w.cycle();
    }
  });
  EXPECT_THAT(log, ElementsAre("OpenWindow", "Selected ?Yes", "Accepted ?Yes", "Selected ?Type:Balance", "Accepted ?Type", "Selected ?Terms",
                               "NewSelection ?Terms", "Accepted ?Terms", "TabChanging ?Sheet", "TabChanging ?Sheet",
                               "NewSelection ?Sheet", "CloseWindow"));
  EXPECT_EQ(yes, "Y");
  EXPECT_EQ(type, "B");
  EXPECT_EQ(terms, "D");
}

struct Line {
  Long no = 0;
  Str<20> text;
};

// A list of 30 rows in a window; `imm` makes it a page-loading list.
struct ListProbe {
  // Must stay declared before src, which is initialised from it; members are constructed in the
  // order of their declaration.
  Queue<Line> rows;
  QueueSource<Line> src{rows};
  std::vector<std::string> log;
  bool imm = false;
  std::function<void(Window&)> build;
  std::function<void(Window&)> onEvent;

  // Loads the rows before the window opens and starts with row 1 highlighted. ?List is created
  // first, so it has the focus when the window opens; ?Other is there as a second control to drop
  // on.
  void run() {
    for (int i = 1; i <= 30; ++i) {
      rows.buffer().no = i;
      rows.buffer().text = "Line " + std::to_string(i);
      ADD(rows);
    }
    // The order of these fields is the order of the columns: the number first, then the text.
    src.field(&Line::no).field(&Line::text);
    Window w("P9$LIST", "Lines");
    w.list("?List").at(4, 4, 100, 60).from(src).imm(imm).columns({Col("No", 20).right(), Col("Text", 60).resize()});
    w["?List"].setSelected(1);
    w.entry("?Other", rows.buffer().text);
    if (build) build(w);
    w.open();
    while (w.accept()) {
      std::string line = EVENT::name(EVENT());
      if (const Control* c = w.find(FIELD())) line += " " + c->id();
      // Adds the key or mouse code behind the event, as in "NewSelection ?List Down". Selected
      // lines leave it out, and an event with no key, such as a scroll bar click, has nothing to
      // add.
      if (KEYCODE() && EVENT() != EVENT::Selected) line += " " + KEY::name(KEYCODE());
      log.push_back(line);
      if (onEvent) onEvent(w);
    }
  }
};

TEST(ListEvents, KeysMoveTheHighlightOrAskAPageLoadingListToScroll) {
  ListProbe plain;
  Script s;
  // Down moves from row 1 to 2, and PgDn from 2 to 7. End reaches row 30, where the next Down
  // changes nothing and gives no event, so the log goes straight from End to Home.
  s.key("?List", KEY::Down).key(KEY::PgDn).expectSelected("?List", 7).key(KEY::End).key(KEY::Down).key(KEY::Home)
      .expectSelected("?List", 1).closeWindow();
  runWithScript(s, [&] { plain.run(); });
  EXPECT_THAT(plain.log, ElementsAre("OpenWindow", "Selected ?List", "NewSelection ?List Down", "NewSelection ?List PgDn",
                                     "NewSelection ?List End", "NewSelection ?List Home", "CloseWindow"));

  ListProbe paged;
  // With imm on, a key that would leave the rows shown becomes a request to the procedure: Up on
  // the first row gives ScrollUp, PgDn gives PageDown, End gives ScrollBottom. Down still moves
  // the highlight within the page, and a letter gives Locate.
  paged.imm = true;
  Script t;
  t.key("?List", KEY::Up).key(KEY::Down).key(KEY::PgDn).key(KEY::End).scroll("?List", EVENT::ScrollUp).key(KEY::letter('l'))
      .closeWindow();
  runWithScript(t, [&] { paged.run(); });
  EXPECT_THAT(paged.log, ElementsAre("OpenWindow", "Selected ?List", "ScrollUp ?List Up", "NewSelection ?List Down",
                                     "PageDown ?List PgDn", "ScrollBottom ?List End", "ScrollUp ?List", "Locate ?List L",
                                     "CloseWindow"));
}

TEST(ListEvents, ClicksHeadersDividersAndAlertedMouseKeys) {
  ListProbe p;
  std::vector<int> zones;
  p.build = [](Window& w) { w["?List"].alert(KEY::MouseLeft2); };
  p.onEvent = [&](Window& w) {
    Control& l = w["?List"];
    if (EVENT() == EVENT::HeaderPressed) {
      zones.push_back(l.mouseDownZone());
      zones.push_back(l.mouseDownField());
      zones.push_back(KEYSTATE());
    }
    // A double-click on a row goes on to its usual action; one on a divider does not.
    if (EVENT() == EVENT::PreAlertKey && l.mouseDownZone() == LISTZONE::Field) w.cycle();
    // Records where the double-click landed: the divider for fitColumn, a field for the row.
    if (EVENT() == EVENT::AlertKey) zones.push_back(l.mouseDownZone());
  };
  Script s;
  s.clickHeader("?List", 2, KEY::Ctrl).fitColumn("?List", 1).doubleClick("?List", 3).closeWindow();
  runWithScript(s, [&] { p.run(); });
  // The two double-clicks differ in the middle. On the divider, AlertKey follows PreAlertKey at
  // once. On the row, the cycled PreAlertKey lets the list select and accept the row first, and
  // AlertKey comes last.
  EXPECT_THAT(p.log, ElementsAre("OpenWindow", "Selected ?List", "HeaderPressed ?List Ctrl+MouseLeft",
                                 "PreAlertKey ?List MouseLeft2", "AlertKey ?List MouseLeft2", "PreAlertKey ?List MouseLeft2",
                                 "NewSelection ?List MouseLeft2", "Accepted ?List MouseLeft2", "AlertKey ?List MouseLeft2",
                                 "CloseWindow"));
  // The first three values come from the header click: zone, column and modifier key. The last two
  // are the zones of the double-clicks.
  EXPECT_THAT(zones, ElementsAre(LISTZONE::Header, 2, KEY::Ctrl, LISTZONE::Right, LISTZONE::Field));
}

TEST(ListEvents, DragsAndFileDrops) {
  ListProbe p;
  std::vector<std::string> ids;
  p.build = [](Window& w) {
    // A drag is taken where the target's drop id matches the source's drag id, here "Lines". The
    // window itself takes files under the id "~FILE".
    w["?List"].dragId("Lines");
    w["?Other"].dropId("Lines");
    w.dropId("~FILE");
  };
  p.onEvent = [&](Window&) {
    if (EVENT() == EVENT::Drag) ids.push_back("drag " + DRAGID());
    // For a drag from a list DROPID() gives the matching id; for files it gives their paths joined
    // by commas.
    if (EVENT() == EVENT::Drop) ids.push_back("drop " + DROPID());
  };
  Script s;
  s.drag("?List", 4, "?Other").expectSelected("?List", 4).dropFiles("", {"/in/a.pdf", "/in/b.pdf"}).closeWindow();
  runWithScript(s, [&] { p.run(); });
  EXPECT_THAT(ids, ElementsAre("drag Lines", "drop Lines", "drop /in/a.pdf,/in/b.pdf"));

  // Nothing is dropped where it is not taken.
  ListProbe q;
  Script t;
  t.drag("?List", 2, "?Other");
  testing::TestPartResultArray results;
  {
    // Catches the failure the script is meant to raise, so that it is examined below and does not
    // fail this test. The reporter lives in its own block because normal reporting must be back
    // before the assertions run.
    testing::ScopedFakeTestPartResultReporter r(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    runWithScript(t, [&] { q.run(); });
  }
  ASSERT_EQ(results.size(), 1);
  EXPECT_THAT(results.GetTestPartResult(0).message(), ::testing::HasSubstr("the window refused drag"));
}

TEST(Windows, NestedWindowsEachKeepTheirEvent) {
  std::vector<std::string> log;
  Script s;
  s.expectWindow("Outer").press("?Open").expectWindow("Inner").press("?Done").expectWindow("Outer").closeWindow();
  runWithScript(s, [&] {
    Window outer("P9$OUTER", "Outer");
    outer.button("?Open", "Open");
    outer.open();
    while (outer.accept()) {
      if (EVENT() != EVENT::Accepted) continue;
      {
        Window inner("P9$INNER", "Inner");
        inner.button("?Done", "Done");
        inner.open();
        while (inner.accept()) {
          // stop() ends the inner loop without a CloseWindow event.
          if (ACCEPTED() == inner.feq("?Done")) inner.stop();
        }
        // The count is 2 because inner is still in scope: its loop has ended, but its destructor
        // has not run yet.
        log.push_back("inner closed; windows open: " + std::to_string(openWindows().size()));
      }
      // Inner is gone by now, and EVENT() and FIELD() must again describe the outer event being
      // handled, not the press of ?Done that came later.
      log.push_back(std::string("outer still handles ") + EVENT::name(EVENT()) + " of " + outer[FIELD()].id());
    }
  });
  EXPECT_THAT(log, ElementsAre("inner closed; windows open: 2", "outer still handles Accepted of ?Open"));
}

TEST(Windows, PostsFromAnotherThreadArriveBeforeTheNextUserAction) {
  std::vector<std::string> log;
  const int me = THREAD();
  Script s;
  // The join inside the step guarantees that the post is queued before the script goes on to
  // closeWindow, which makes the order in the log certain. The last argument of POST names the
  // thread that is to get the event.
  s.run([me] { std::thread([me] { POST(EVENT::User + 7, 0, me); }).join(); }).closeWindow();
  runWithScript(s, [&] {
    Window w("P9$POST", "Posts");
    w.open();
    while (w.accept()) log.push_back(EVENT::name(EVENT()));
  });
  EXPECT_THAT(log, ElementsAre("OpenWindow", "User+7", "CloseWindow"));
}

TEST(Windows, ChangesAreReportedOncePerControlAndProperty) {
  Probe p;
  p.onEvent = [](Window& w) {
    if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?OK")) {
      w["?Flag"].hide();
      w["?Flag"][PROP::Text] = "Flagged";
      w["?Flag"][PROP::Text] = "Flagged again";
      w.caption("Probe (changed)");
    }
  };
  std::vector<Change> seen;
  Script s;
  // The first run step throws away the changes recorded while the window opened. What the second
  // one takes therefore comes from the press and its handler alone.
  s.run([] { topWindow().takeChanges(); }).press("?OK").run([&] { seen = topWindow().takeChanges(); }).closeWindow();
  drive(s, p);
  // Controls are numbered from 1 in order of creation in Probe::run, so ?Flag is 4 and ?OK is 5.
  // Adding a control ahead of them there changes these numbers.
  const int flag = 4, ok = 5;
  // The focus change comes first because the press selects ?OK before the handler runs. The two
  // assignments of ?Flag's text leave a single entry.
  EXPECT_THAT(seen, ElementsAre(Change{Change::What::Focus, ok, PROP::Type}, Change{Change::What::Property, flag, PROP::Hide},
                                Change{Change::What::Property, flag, PROP::Text}, Change{Change::What::Window, 0, PROP::Text}));
}

}  // namespace

namespace {

// Set to 1 by the test's thread and to 99 by the started one; the test then expects 1, so neither
// thread may see the other's copy.
thread_local int perThread = 0;

TEST(Threads, StartedProceduresKeepTheirOwnStateAndPostBack) {
  std::vector<std::string> log;
  const int me = THREAD();
  int started = 0;
  Script s;
  s.run([&] {
     perThread = 1;
     started = START([me] {
       perThread = 99;  // its own copy
       POST(EVENT::User + 2, 0, me);
       // The list of open windows belongs to a thread as well: it is empty here although "Main" is
       // open on the thread that started this one.
       EXPECT_TRUE(openWindows().empty());
     });
     // Waits inside the step, so the posted event is queued before closeWindow and the other
     // thread's check has finished.
     joinStartedThreads();
   })
      .closeWindow();
  runWithScript(s, [&] {
    Window w("P9$MAIN", "Main");
    w.open();
    while (w.accept()) log.push_back(EVENT::name(EVENT()));
  });
  EXPECT_NE(started, me);
  EXPECT_EQ(perThread, 1);
  EXPECT_THAT(log, ElementsAre("OpenWindow", "User+2", "CloseWindow"));

  // A started thread has no user unless the driver gives it one: its window cannot open,
  // and the failure reaches whoever joins the threads.
  START([] {
    Window w("P9$ORPHAN", "Orphan");
    w.open();
  });
  EXPECT_THROW(joinStartedThreads(), std::logic_error);
}

// The front end's word of the caret is kept for an entry of the open window, each report
// news even at the same place, and goes with the window.
TEST(Events, ACaretReportIsKeptForAnEntryOfTheOpenWindowAndGoesWithIt) {
  Str<10> code;
  // Declared outside the procedure so that the same window can be asked about its caret before it
  // opens, while it is open and after it has closed.
  Window w("P9$CARET", "Caret");
  w.at(0, 0, 200, 100);
  w.entry("?Code", code, "@s10").at(4, 4, 50, 10);
  w.button("?OK", "&OK").at(100, 80, 40, 14);
  const int entry = w.feq("?Code"), button = w.feq("?OK");
  // A report number of 0 stands for no report, which is what a window that is not open must give
  // back.
  reportCaret(w, entry, 2, 0);
  EXPECT_EQ(caretOf(w, entry).report, 0u) << "a window not open keeps none";
  Script s;
  s.expectWindow("Caret")
      .run([&] {
        reportCaret(w, entry, 3, 5);
        const Caret first = caretOf(w, entry);
        EXPECT_EQ(first.selStart, 3);
        EXPECT_EQ(first.selEnd, 5);
        EXPECT_NE(first.report, 0u);
        // Repeats the same position on purpose: the number must still grow, since that is how a
        // reader notices a new report.
        reportCaret(w, entry, 3, 5);
        EXPECT_GT(caretOf(w, entry).report, first.report);
        // Values out of range are raised to the lowest allowed: the start to 1, the first
        // position, and the end to 0.
        reportCaret(w, entry, -4, -1);
        EXPECT_EQ(caretOf(w, entry).selStart, 1);
        EXPECT_EQ(caretOf(w, entry).selEnd, 0);
        reportCaret(w, button, 1, 0);
        EXPECT_EQ(caretOf(w, button).report, 0u) << "a button has no caret";
      })
      .closeWindow();
  runWithScript(s, [&] {
    w.open();
    while (w.accept()) {
    }
    // The explicit close is needed because w outlives this procedure; its destructor would run
    // only after the last check.
    w.close();
  });
  EXPECT_EQ(caretOf(w, entry).report, 0u) << "the window's reports go when it closes";
}

}  // namespace
