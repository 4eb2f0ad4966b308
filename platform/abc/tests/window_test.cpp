// A customer form driven through the script driver in each request mode: what the user
// sees, what gets saved, and what the caller gets back.
#include <gtest/gtest.h>

#include "platform/abc/tests/customer_form.h"
#include "platform/ui/script.h"

namespace abctest {
namespace {

const char* kChangedText =
    "This record was changed by another user after you opened it.|Those changes will now be shown.|"
    "Press Ctrl+' in a field to recall what you entered.";

// Holds the state that every test of the form starts from. The form works on global data, so
// SetUp() rebuilds all of it, and tests that loop over cases call SetUp() again to keep one case
// from reaching the next.
class CustomerForm : public ::testing::Test {
 protected:
  void SetUp() override {
    hookRequestGlobals();
    GlobalErrors = &errors_;
    Customers.clear();
    // These two become records 1 and 2, so the first one a test adds is found as number 3.
    Customers.add("Baker Brothers", "LEEDS");
    Customers.add("Zenith Homes", "YORK");
    Config = FormSetup{};
    CityLookups = 0;
    CUS = Cust{};
    GLOBALREQUEST = GLOBALRESPONSE = 0;
  }
  void TearDown() override {
    // errors_ goes away with the fixture, so the global pointer to it must be cleared first.
    GlobalErrors = nullptr;
    useCallGlobals({});
  }

  // Runs the form once under the script and answers its response. For a request other than insert,
  // the test loads the record with Customers.get() beforehand, as a calling browse would.
  Long run(Script& s, Long request) {
    Long response = 0;
    runWithScript(s, [&] { response = callUpdateCustomer(request); });
    return response;
  }

  ErrorClass errors_;
};

TEST_F(CustomerForm, EachRequestShowsItsCaptionAndCancelLeavesEverythingAsItWas) {
  // `del` matters to the delete row: DeleteMode::Form is the mode that shows the record in the
  // window, so there is a caption to check.
  struct Case {
    Long request;
    DeleteMode del;
    const char* caption;
  } cases[] = {
      {InsertRecord, DeleteMode::Warn, "Adding a Record"},
      {ChangeRecord, DeleteMode::Warn, "Changing a Record"},
      {DeleteRecord, DeleteMode::Form, "Deleting a Record"},
      {ViewRecord, DeleteMode::Warn, "View Record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    SetUp();
    Config.del = c.del;
    // An insert starts without a current record; the others work on the one the caller has loaded.
    if (c.request != InsertRecord) {
      ASSERT_TRUE(Customers.get(1));
    }
    Script s;
    s.expectWindow(c.caption).type("?CUS:Name", "Typed But Cancelled").press("?Cancel");
    EXPECT_EQ(run(s, c.request), RequestCancelled);
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
    EXPECT_EQ(GLOBALREQUEST, 0);
    // Both original records remain. The insert case had reserved a number for its new record, and
    // none may stay reserved after the cancel.
    EXPECT_EQ(Customers.saved(), 2);
    EXPECT_EQ(Customers.reserved(), 0) << "a cancelled insert gives its number back";
    EXPECT_EQ(Customers.find(1)->rec.name.clip(), "Baker Brothers");
    if (c.request != InsertRecord) {
      EXPECT_EQ(CUS.name.clip(), "Baker Brothers") << "the caller's buffer is put back";
    }
    EXPECT_EQ(errors_.GetProcedureName(), "") << "the form gives back the procedure name";
  }
}

TEST_F(CustomerForm, EscapeAsksBeforeDroppingWhatWasTypedAndClosesAtOnceWithNothingTyped) {
  const char* kAsk = "The changes made in this window will be lost.|Are you sure you want to cancel?";
  for (const Long request : {InsertRecord, ChangeRecord}) {
    SCOPED_TRACE(request);
    SetUp();
    ASSERT_TRUE(Customers.get(1));
    // This script expects no message, so a question from the form would have nothing to answer it.
    Script untouched;
    untouched.key(KEY::Esc);
    EXPECT_EQ(run(untouched, request), RequestCancelled) << "nothing typed: Escape closes without a question";

    Script s;
    // KEY::None leaves the text in the field without accepting it, so Escape meets an entry that
    // is still being typed. Answer 2 (No) returns to the field with text and focus kept; answer 1
    // (Yes) closes the form.
    s.type("?CUS:Name", "Typed Then Escaped", KEY::None)
        .key(KEY::Esc)
        .expectMessage(kAsk, "Cancel Changes", ICON::Question)
        .withButtons("&Yes|&No")
        .answer(2)
        .expectText("?CUS:Name", "Typed Then Escaped")
        .expectFocus("?CUS:Name")
        .key(KEY::Esc)
        .expectMessage(kAsk, "Cancel Changes", ICON::Question)
        .answer(1);
    EXPECT_EQ(run(s, request), RequestCancelled);
    EXPECT_EQ(Customers.saved(), 2);
    EXPECT_EQ(Customers.find(1)->rec.name.clip(), "Baker Brothers");
  }
}

TEST_F(CustomerForm, InsertPrimesDefaultsAndSavesTheNewRecord) {
  Script s;
  // LEEDS and the active flag are there before anything is typed, so they come from priming. The
  // look-up then changes the city to YORK, and that is the value saved.
  s.expectWindow("Adding a Record")
      .expectText("?CUS:City", "LEEDS")
      .expect("?CUS:Active", PROP::Value, 1)
      .type("?CUS:Name", "Acme Ltd")
      .press("?LookupCity")
      .expectText("?CUS:City", "YORK")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(CityLookups, 1);
  EXPECT_EQ(GLOBALREQUEST, 0) << "the look-up's request does not outlive the call";
  ASSERT_EQ(Customers.saved(), 3);
  const Cust& saved = Customers.find(3)->rec;
  EXPECT_EQ(saved.name.clip(), "Acme Ltd");
  EXPECT_EQ(saved.city.clip(), "YORK");
  EXPECT_EQ(saved.active, 1);
}

TEST_F(CustomerForm, OkPassRefusesBlankRequiredAndBadFieldsAndSkipsLookUps) {
  Script s;
  // The first OK stops at the blank name with a beep. The limit of -5 is refused twice, once when
  // the field is accepted and once more by OK, which leaves the focus on it. With 250 in its place
  // the last OK saves.
  s.expectWindow("Adding a Record")
      .press("?OK")
      .expectBeep()
      .expectFocus("?CUS:Name")
      .type("?CUS:Name", "Acme Ltd")
      .type("?CUS:Limit", "-5")
      .expectMessage("The credit limit cannot be negative.", "Invalid Limit")
      .answer(BUTTON::OK)
      .press("?OK")
      .expectMessage("The credit limit cannot be negative.", "Invalid Limit")
      .answer(BUTTON::OK)
      .expectFocus("?CUS:Limit")
      .run([] { EXPECT_EQ(Customers.saved(), 2) << "nothing saved while a field is refused"; })
      .type("?CUS:Limit", "250")
      // A city the look-up would question, put in without the user accepting the field:
      // the OK pass accepts it again but skips the look-up.
      .run([] { CUS.city = "PARIS"; })
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(CityLookups, 0);
  ASSERT_EQ(Customers.saved(), 3);
  EXPECT_EQ(Customers.find(3)->rec.limit.value(), Decimal(250));
  EXPECT_EQ(Customers.find(3)->rec.city.clip(), "PARIS");
}

TEST_F(CustomerForm, ViewWritesNothingAndOpensNoLookUp) {
  ASSERT_TRUE(Customers.get(1));
  Script s;
  // Typing is possible in a view, but OK answers Cancelled and the buffer goes back to what the
  // caller had.
  s.expectWindow("View Record")
      .type("?CUS:Name", "Not Saved")
      .press("?LookupCity")
      .expectText("?CUS:City", "LEEDS")
      .press("?OK");
  EXPECT_EQ(run(s, ViewRecord), RequestCancelled);
  EXPECT_EQ(CityLookups, 0) << "a view's Run(n, request) answers cancelled without calling";
  EXPECT_EQ(Customers.find(1)->rec.name.clip(), "Baker Brothers");
  // A row starts at version 1 and goes up with each write, so 1 means that nothing was written.
  EXPECT_EQ(Customers.find(1)->version, 1);
  EXPECT_EQ(CUS.name.clip(), "Baker Brothers");
}

TEST_F(CustomerForm, ChangeMadeMeanwhileByAnotherUserIsShownAndHistoryRecallsOwnEntry) {
  ASSERT_TRUE(Customers.get(1));
  Script s;
  // HULL is typed, then another user renames the customer. OK is refused and the form shows the
  // stored row, with the new name and LEEDS. The history key brings HULL back, and the second OK
  // saves it beside the other user's name.
  s.expectWindow("Changing a Record")
      .type("?CUS:City", "HULL")
      .run([] { Customers.changeByOther(1, "Baker Bros Ltd"); })
      .press("?OK")
      .expectMessage(kChangedText, "Record Changed by Another User", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectText("?CUS:Name", "Baker Bros Ltd")
      .expectText("?CUS:City", "LEEDS")
      .key("?CUS:City", HistoryKey)
      .expectText("?CUS:City", "HULL")
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord), RequestCompleted);
  const auto* row = Customers.find(1);
  EXPECT_EQ(row->rec.name.clip(), "Baker Bros Ltd") << "the other user's change survives";
  EXPECT_EQ(row->rec.city.clip(), "HULL");
  // Version 1 when added, 2 after the other user's change, 3 after this save; the refused OK wrote
  // nothing.
  EXPECT_EQ(row->version, 3);
}

TEST_F(CustomerForm, UnchangedRecordIsNotWrittenOverAnotherUsersChange) {
  ASSERT_TRUE(Customers.get(1));
  Script s;
  // Nothing is typed, so OK has nothing to write: the form completes without the conflict message
  // and the other user's name stays.
  s.expectWindow("Changing a Record").run([] { Customers.changeByOther(1, "Baker Bros Ltd"); }).press("?OK");
  EXPECT_EQ(run(s, ChangeRecord), RequestCompleted);
  EXPECT_EQ(Customers.find(1)->rec.name.clip(), "Baker Bros Ltd");
}

TEST_F(CustomerForm, DuplicateKeyKeepsTheFormOpen) {
  Script s;
  // The refused save leaves the same form open in insert mode, and a new name is enough for the
  // next OK to go through.
  s.expectWindow("Adding a Record")
      .type("?CUS:Name", "Baker Brothers")
      .press("?OK")
      .expectMessage("Adding this record creates a duplicate entry for the key KEYNAME of the Customers file.",
                     "Creates Duplicate Key")
      .answer(BUTTON::OK)
      .expectWindow("Adding a Record")
      .type("?CUS:Name", "Baker Sisters")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(Customers.saved(), 3);
  // The number reserved for the record was used by the second try, so none is left over from the
  // first.
  EXPECT_EQ(Customers.reserved(), 0);
}

TEST_F(CustomerForm, RepeatedInsertStartsAFreshRecordAfterEachSave) {
  // Set after SetUp(), which puts the default setup back.
  Config.insert = InsertMode::Batch;
  Script s;
  // After each OK the form stays open on a newly primed record: the name is blank and the city is
  // LEEDS again, not the HULL of the record before.
  s.expectWindow("Adding a Record")
      .type("?CUS:Name", "First")
      .type("?CUS:City", "HULL")
      .press("?OK")
      .expectText("?CUS:Name", "")
      .expectText("?CUS:City", "LEEDS")
      .type("?CUS:Name", "Second")
      .press("?OK")
      .expectText("?CUS:Name", "")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted) << "records were saved before the cancel";
  // The two original records and the two saved here. A third had been started when the form was
  // cancelled, and it must leave neither a row nor a reserved number.
  EXPECT_EQ(Customers.saved(), 4);
  EXPECT_EQ(Customers.reserved(), 0);
  EXPECT_EQ(Customers.find(3)->rec.city.clip(), "HULL");
  EXPECT_EQ(Customers.find(4)->rec.name.clip(), "Second");
}

TEST_F(CustomerForm, HistoryKeyRecallsTheLastSavedRecordsFieldsOnly) {
  // Two separate runs of the form, so the values to recall have to outlive the first one.
  Script first;
  first.expectWindow("Adding a Record").type("?CUS:Name", "Acme Ltd").type("?CUS:City", "HULL").press("?OK");
  ASSERT_EQ(run(first, InsertRecord), RequestCompleted);

  Script second;
  // The city comes back from the first run. No date was typed in that run, and after the history
  // key the field still shows the date typed here, in its display form 3/04/2026.
  second.expectWindow("Adding a Record")
      .key("?CUS:City", HistoryKey)
      .expectText("?CUS:City", "HULL")
      .type("?CUS:Since", "3/4/2026")
      .key("?CUS:Since", HistoryKey)
      .expectText("?CUS:Since", "3/04/2026")
      .press("?Cancel");
  EXPECT_EQ(run(second, InsertRecord), RequestCancelled);
}

TEST_F(CustomerForm, RequestsTheFormDoesNotAllowAreRefusedBeforeItOpens) {
  struct Case {
    Long request;
    FormSetup setup;
    const char* text;
  } cases[] = {
      {InsertRecord, {InsertMode::None, DeleteMode::Warn},
       "This procedure was called to add a record, but adding is not allowed here.||UpdateCustomer, message 23"},
      {DeleteRecord, {InsertMode::Caller, DeleteMode::None},
       "This procedure was called to delete a record, but deleting is not allowed here.||UpdateCustomer, message 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    Config = c.setup;
    ASSERT_TRUE(Customers.get(1));
    Script s;
    // The script expects the message and no window, so the refusal has to come before the form
    // opens. No number may have been reserved for the insert either.
    s.expectMessage(c.text, "Invalid Request", ICON::Exclamation).answer(BUTTON::OK);
    EXPECT_EQ(run(s, c.request), RequestCancelled);
    EXPECT_EQ(Customers.saved(), 2);
    EXPECT_EQ(Customers.reserved(), 0);
  }
}

TEST_F(CustomerForm, DeleteAsksThenDeletesWithoutOpeningTheWindow) {
  // `left` counts the records that remain of the two: 1 after a delete, 2 when the user says No.
  struct Case {
    DeleteMode mode;
    int answer;  // 0: no question expected
    Long response;
    int left;
  } cases[] = {
      {DeleteMode::Warn, BUTTON::Yes, RequestCompleted, 1},
      {DeleteMode::Warn, BUTTON::No, RequestCancelled, 2},
      {DeleteMode::Auto, 0, RequestCompleted, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SetUp();
    Config.del = c.mode;
    ASSERT_TRUE(Customers.get(1));
    Script s;
    // In the Auto case the answer is 0, the script stays empty, and the delete must go through
    // without a question.
    if (c.answer) {
      s.expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question)
          .withButtons(BUTTON::Yes + BUTTON::No)
          .answer(c.answer);
    }
    EXPECT_EQ(run(s, DeleteRecord), c.response);
    EXPECT_EQ(Customers.saved(), c.left);
  }
}

TEST_F(CustomerForm, DeleteShownInTheFormGoesOnOk) {
  Config.del = DeleteMode::Form;
  ASSERT_TRUE(Customers.get(2));
  Script s;
  // Here OK in the window does not delete yet; the same question follows, and Yes removes the
  // record.
  s.expectWindow("Deleting a Record")
      .expectText("?CUS:Name", "Zenith Homes")
      .press("?OK")
      .expectMessage("Are you sure you want to delete the highlighted record?")
      .answer(BUTTON::Yes);
  EXPECT_EQ(run(s, DeleteRecord), RequestCompleted);
  EXPECT_EQ(Customers.find(2), nullptr);
}

TEST_F(CustomerForm, ChangeOfARecordDeletedMeanwhileIsReportedAndNotOpened) {
  ASSERT_TRUE(Customers.get(2));
  // Record 2 is already in the caller's buffer when the table is emptied, so the form fails as it
  // reads the record again and the script sees a message but no window.
  Customers.clear();
  Script s;
  s.expectMessage("Error: (Record Not Found (35)) attempting to access a record from the Customers file."
                  "||UpdateCustomer, message 2",
                  "Record Retrieval Error")
      .answer(BUTTON::OK);
  EXPECT_EQ(run(s, ChangeRecord), RequestCancelled);
}

TEST_F(CustomerForm, PopupAndCalendarFillTheirFields) {
  // Today is fixed in March, so when the calendar opens on January 2026 that month must come from
  // the date in the field and not from the clock.
  setClockOverride(DATE(3, 15, 2026), 0);
  Script s;
  // The calendar opens on 20 January, goes one month on, and pressing day 2 closes it at once and
  // puts 2/02/2026 in the field. Both the popup's and the calendar's value must then be in the
  // saved record.
  s.expectWindow("Adding a Record")
      .type("?CUS:Name", "Acme Ltd")
      .press("?CityMenu")
      .expectPopup("&Leeds|&York|-|&Hull")
      .answer("York")
      .expectText("?CUS:City", "YORK")
      .type("?CUS:Since", "1/20/2026")
      .press("?PickSince")
      .expectWindow("Select a Date")
      .expectText("?MonthYear", "January 2026")
      .press("?NextMonth")
      .expectText("?MonthYear", "February 2026")
      .press("?Day:2")
      .expectWindow("Adding a Record")
      .expectText("?CUS:Since", "2/02/2026")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  clearClockOverride();
  EXPECT_EQ(Customers.find(3)->rec.city.clip(), "YORK");
  EXPECT_EQ(Customers.find(3)->rec.since, DATE(2, 2, 2026));
}

}  // namespace
}  // namespace abctest
