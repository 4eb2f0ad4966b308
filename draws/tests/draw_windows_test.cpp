// The draw windows one by one: the batch pick list, the job list's refusals, the request form
// in a view, the posting without a billing with its stored-material windows, the phase form's
// stored material, the calculation from job cost and the history list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "draws/drawwork.h"
#include "draws/tests/draw_company.h"
#include "draws/tests/draw_texts.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/components/designer/formfile.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::draws;
using drawtest::kAddChangeOrders;
using drawtest::kCreateInvoice;
using drawtest::kFinishNoBilling;
using drawtest::kNoBilling;

// Fixture for tests that drive the windows through a Script. A test first queues the expected
// windows, key presses and answers, then runWithScript starts the procedure that plays against
// them, so checks on stored records belong after that call.
class DrawWindows : public ::testing::Test {
 protected:
  drawtest::Company co;

  void addBatch(UShort id) {
    TestCompany::add(ARBATCH, [&] {
      ARB.BatchID = id;
      ARB.Description = "Batch " + std::to_string(id);
      ARB.SortID = id;
    });
  }
  // The invoice holds its batch as text while ARB.BatchID is a number, so the pick list has to
  // match the two across types.
  void addUnposted(UShort batch) {
    TestCompany::add(ARINVB, [&] {
      ARIB.BatchNo = std::to_string(batch);
      ARIB.CustomerID = 1;
    });
  }
  // The draw form of J1, opened as the job list opens it.
  void openForm(Script& s, const char* job = "J1") {
    // Queues steps without running anything. The job list stays open beneath the draw form, so a
    // script that starts here needs closeForm, or its own steps, to get back out of both windows.
    s.expectWindow("Contractor Draw Job Selection").pickRow("?Browse:1", job).press("?Change");
  }
  // Leaves the form by OK, so whatever the form writes on acceptance is stored, then closes the
  // job list so that BrowseAIA returns and the checks after runWithScript can run.
  void closeForm(Script& s) {
    s.press("?OK").expectWindow("Contractor Draw Job Selection").press("?Close");
  }
  // "Mark 100%" on the draw form of J1, confirmed.
  void markAllComplete(Script& s) {
    // Opens the form itself, so callers must not call openForm first; they go on with checks on
    // the open form and finish with closeForm.
    openForm(s);
    s.expectWindow("Contractor Draw Request  (Harbor Office)")
        .press("?Mark100")
        .expectMessage("This will mark all Scheduled Values fully complete.|Do you wish to continue?",
                       "Mark Fully Complete?", ICON::Question)
        .answer(1);
  }
};

TEST_F(DrawWindows, TheBatchPickListCountsEachBatchsOwnInvoicesAndHandsBackTheOneChosen) {
  // The numbers 5 and 50 share their first digit on purpose: matching by prefix would count 1 + 2
  // = 3 invoices for batch 5 instead of 1.
  addBatch(5);
  addBatch(50);
  addUnposted(5);
  addUnposted(50);
  addUnposted(50);
  Script s;
  // Three rows are expected though two batches were added here; the script checks rows 2 and 3 and
  // leaves the first unchecked.
  s.expectWindow("Select an Invoice Batch")
      .expectRows("?Browse:1", 3)
      .expectRow("?Browse:1", 2, {"5", "Batch 5", "1"})
      .expectRow("?Browse:1", 3, {"50", "Batch 50", "2"})
      .pickRow("?Browse:1", "Batch 50")
      .press("?Select");
  // The request travels in a global, so it has to be set before the procedure starts. This run
  // opens the list by its registered name, the one below by a direct call.
  GLOBALREQUEST = SelectRecord;
  runWithScript(s, [] { abc::openProcedure("SelectAIABatch"); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  // The choice comes back in the global ARB record, which is where a caller has to read it.
  EXPECT_EQ(ARB.BatchID, 50);

  // Leaving by Close must report RequestCancelled, so a caller can tell it from a choice.
  Script close;
  close.expectWindow("Select an Invoice Batch").press("?Close");
  GLOBALREQUEST = SelectRecord;
  runWithScript(close, [] { SelectAIABatch(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

TEST_F(DrawWindows, AJobOfAnotherBillingTypeIsListedGreyAndRefused) {
  co.addJob("T1", "Time and material", 'T');
  Script s;
  // The list opens with ?AIAOnly ticked and T1 left out, which gives 1 row; clearing the box
  // brings the second. The refusal then comes from ?Change, with a beep before the message, and
  // the list stays open.
  s.expectWindow("Contractor Draw Job Selection")
      .expectRows("?Browse:1", 1)
      .check("?AIAOnly", false)
      .expectRows("?Browse:1", 2)
      .pickRow("?Browse:1", "T1")
      .press("?Change")
      .expectBeep()
      .expectMessage("This job is not currently set up to generate |Draw Requests.  In order to use this feature |you "
                     "must first edit the 'Billing Phases' tab in |the Job Setup program.",
                     "Not a Contractor Draw Job", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(s, [] { BrowseAIA(); });
}

TEST_F(DrawWindows, AViewOfTheDrawWritesNothing) {
  // The amount due of 7 deliberately disagrees with the 400 billed, so any recalculation shows up
  // as a changed figure.
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 400;
    p.CurrentAmountDue = 7;
  });
  Script s;
  s.expectWindow("View Record").expectRows("?List", 2).press("?OK");
  GLOBALREQUEST = ViewRecord;
  // UpdateAIA is called directly here, so the test loads the job into the global JCH record that
  // the job list would otherwise have supplied.
  JCH = co.job();
  runWithScript(s, [] { UpdateAIA(); });
  EXPECT_EQ(Decimal(co.phase(1).CurrentAmountDue), Decimal(7));

  // A change works the amounts due out afresh.
  Script change;
  // The form is cancelled, yet the new amount is on file afterwards: 400 billed less 0 retainage
  // gives 400 in place of 7. Opening for change therefore already writes, and Cancel does not take
  // that back.
  change.expectWindow("Contractor Draw Request  (Harbor Office)").press("?Cancel");
  GLOBALREQUEST = ChangeRecord;
  JCH = co.job();
  runWithScript(change, [] { UpdateAIA(); });
  EXPECT_EQ(Decimal(co.phase(1).CurrentAmountDue), Decimal(400));
}

TEST_F(DrawWindows, PostingWithoutABillingMovesTheStoredMaterialChosen) {
  // Three different figures, so that each can be followed from the Current to the Prior column:
  // 500 of work, 25 retained on it and 300 of stored material.
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 500;
    p.CurrentRetainage = 25;
    p.CurrentStoredMaterial = 300;
  });
  Script s;
  openForm(s);
  // Answer 2 to the invoice question leads to the posting without billing, which has its own
  // confirmation. The transfer list appears because phase 1 has stored material, and it proposes
  // the whole 300.00 until ?Partial lowers it to 120.00.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(2)
      .expectMessage(kNoBilling, "Confirm Posting with NO BILLING", ICON::Question)
      .answer(1)
      .expectWindow("Select Stored Materials to Transfer")
      .expectRows("?List", 1)
      .expectRow("?List", 1, {"2", "Site work", "300.00", "300.00"})
      .press("?Partial")
      .expectWindow("Please Select the Amount to Transfer")
      // More than is stored cannot move.
      .type("?SMQSelected", "500")
      .press("?OK")
      .expectMessage("The amount to transfer must lie between 0 and the stored amount of 300.00.",
                     "Amount to Transfer", ICON::Exclamation)
      .answer(BUTTON::OK)
      .type("?SMQSelected", "120")
      .press("?OK")
      .expectRow("?List", 1, {"1", "Site work", "300.00", "120.00"})
      .press("?OK")
      .expectMessage(kFinishNoBilling, "Confirm Draw Posting WITHOUT Billing", ICON::Question)
      .answer(1)
      .expectMessage("The draw posting has been completed successfully and the draw figures|have been moved from the "
                     "Current column to the Prior column.",
                     "Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expectText("?JCH:AppNo", "3");
  // The form already shows application 3 here: the posting moved the number on before the form was
  // accepted.
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  const JCPHASE_Rec p = co.phase(1);
  // The prior work takes in the material moved: 0 + 500 + 120 = 620. The same 120 is also kept as
  // prior stored material, and 300 - 120 = 180 stays in the current column.
  EXPECT_EQ(Decimal(p.PriorBilled), Decimal(620));
  EXPECT_EQ(Decimal(p.PriorStoredMaterial), Decimal(120));
  EXPECT_EQ(Decimal(p.CurrentStoredMaterial), Decimal(180));
  // The retainage moves over whole, whatever part of the stored material was chosen.
  EXPECT_EQ(Decimal(p.PriorRetainage), Decimal(25));
  EXPECT_EQ(Decimal(p.CurrentBilled), Decimal(0));
  // The application is kept as a posted header under its old number 2, and no receivables invoice
  // is created.
  EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1 AND \"AppNo\" = 2"), 1);
  EXPECT_EQ(co.count("ARINVB"), 0);
}

TEST_F(DrawWindows, UndoingAPostingWithoutBillingPutsBackTheJobsNumberAndDates) {
  // No stored material is set, so the transfer window does not come up between the two
  // confirmations.
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 500; });
  Script s;
  openForm(s);
  // Answer 2 to the last question does not merely stop: by then the figures have been moved, so
  // the program has to restore them, and the form must show number 2 again.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(2)
      .expectMessage(kNoBilling, "Confirm Posting with NO BILLING", ICON::Question)
      .answer(1)
      .expectMessage(kFinishNoBilling, "Confirm Draw Posting WITHOUT Billing", ICON::Question)
      .answer(2)
      .expectMessage("The draw posting has been cancelled and the draw figures|have been restored.", "Undo Completed",
                     ICON::Asterisk)
      .answer(BUTTON::OK)
      .expectText("?JCH:AppNo", "2");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(co.job().AppNo.clip(), "2");
  // The application date must go back to empty too, not just the number; a zero date is the blank
  // one.
  EXPECT_EQ(co.job().LastAppDate, 0);
  EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(500));
  // No posted header may remain, or the history would hold an application that was undone.
  EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1"), 0);
}

TEST_F(DrawWindows, ThePhaseFormRefusesStoredMaterialBelowNothingOrBeyondTheWorkLeft) {
  Script s;
  openForm(s);
  // Both refusals leave the phase form open for another entry. Phase 1 has 1000.00 scheduled and
  // nothing completed, so 1200 is beyond the limit and -10 is below it.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .pickRow("?List", "Site work")
      .press("?Change")
      .expectWindow("Changing a Billing Phase  (Site work)")
      .type("?JCP:CurrentStoredMaterial", "-10")
      .press("?OK")
      .expectMessage("The stored material of a phase cannot be less than zero.", "Stored Material", ICON::Exclamation)
      .answer(BUTTON::OK)
      .type("?JCP:CurrentStoredMaterial", "1200")
      .press("?OK")
      .expectMessage("The stored material of this phase cannot be more than the 1000.00 of its scheduled value that is "
                     "not yet completed.",
                     "Stored Material", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Cancel");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  // Neither refused amount may reach the record, even though the draw form beneath is closed with
  // OK.
  EXPECT_EQ(Decimal(co.phase(1).CurrentStoredMaterial), Decimal(0));
}

TEST_F(DrawWindows, CostToDateCalculatesEveryLineThatHasCostBehindIt) {
  const Long phase = co.phase(1).RecordID;
  // Labor and material are two cost code records under the same code, both tied to the phase by
  // its record id; their costs have to be added: 300 + 300 = 600.
  for (const char type : {'L', 'M'}) (void)co.addCostCode(phase, "100", type, 300);
  Script s;
  openForm(s);
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?WorkCompleted")
      .expectWindow("Automatic Calculation of Draw Amounts")
      .choose("?PercentOrAmount", "Cost to Date (Actual costs posted to the phase)")
      .choose("?CalculateAll", "Calculate for all line items")
      .press("?Proceed")
      .expectText("?TotalCurrentBilled", "600.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  const JCPHASE_Rec p = co.phase(1);
  EXPECT_EQ(Decimal(p.CurrentBilled), Decimal(600));
  // Retainage follows the calculated work at the phase's 5 %: 600 x 0.05 = 30.
  EXPECT_EQ(Decimal(p.CurrentRetainage), Decimal(30));
  EXPECT_EQ(Decimal(co.phase(2).CurrentBilled), Decimal(0));  // no cost behind it: left alone
}

// Lines priced from the ledger cannot be calculated when the company's cost-code length does
// not read the job's cost codes: the form says why and leaves the figures as they were.
TEST_F(DrawWindows, AMarkedUpCalculationTheCostCodeLengthCannotReadIsRefusedWithItsReason) {
  const Long phase = co.phase(1).RecordID;
  // The 50 already billed is a marker: it must come through the refused calculation unchanged.
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.LaborFlag = 5;
    p.CurrentBilled = 50;
  });
  (void)co.addCostCode(phase, "100", 'L', 300);
  // The job's code is "100" followed by its type "L", so the type sits at position 4. With a
  // length of 6 it would be looked for after the sixth character, where this code has nothing.
  COSTCODELEN = 6;
  Script s;
  openForm(s);
  // ?OverwriteCost is ticked, so the 50.00 still shown at the end is due to the refusal and not to
  // a choice to keep existing figures.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?WorkCompleted")
      .expectWindow("Automatic Calculation of Draw Amounts")
      .choose("?PercentOrAmount", "Marked-up Cost to Date (Actual costs plus mark-ups)")
      .choose("?CalculateAll", "Calculate for all line items")
      .check("?OverwriteCost")
      .press("?Proceed")
      .expectMessage("The cost code \"100L\" of job J1 does not fit the cost code length of 6 characters set for the "
                     "company: its cost type must follow the first 6 characters. Its costs cannot be matched to its "
                     "billing phases until the company's cost code length and the job's cost codes agree.||No amounts "
                     "have been calculated.",
                     "Cost Code Length", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectText("?TotalCurrentBilled", "50.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(50));
}

TEST_F(DrawWindows, BillingRetainageWhileADrawIsInProgressIsRefused) {
  // One line with work this period is enough to count as a draw in progress for the whole job.
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 100; });
  Script s;
  openForm(s);
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?BillRetainage")
      .expectMessage("This procedure is designed to set all retainage percentages|to zero; however, the program has "
                     "found that a current|draw is already in progress (there are figures in the |'Work Completed "
                     "This Application' column).  This |procedure can only be performed if there is no draw "
                     "|currently in progress.",
                     "Unable To Perform Procedure", ICON::Asterisk)
      .answer(BUTTON::OK);
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  // Phase 2 is checked because it carries retainage from earlier applications, so a procedure that
  // ran in spite of the refusal would leave its mark there.
  EXPECT_EQ(Decimal(co.phase(2).CurrentRetainage), Decimal(0));
}

TEST_F(DrawWindows, TheHistoryListShowsOnlyBilledApplicationsNewestFirst) {
  for (UShort app : {UShort(1), UShort(2), UShort(3)}) {
    TestCompany::add(JCBILLHD, [&] {
      JCBH.JobID = "J1";
      JCBH.AppNo = app;
      JCBH.Posted = 1;
      // Application 2 gets no invoice and must drop out of the list although it is posted; 1 and 3
      // get invoices 101 and 103. That leaves two rows, with 3 on top.
      JCBH.InvoiceID = app == 2 ? 0 : 100 + app;
      JCBH.CurrentPaymentDue = 1000 * app;
    });
  }
  Script s;
  s.expectWindow("Draw History for Job J1 - Harbor Office")
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"3", "", "", "0.00", "3,000.00"})
      .expectRow("?Browse:1", 2, {"1", "", "", "0.00", "1,000.00"})
      .press("?Close");
  // The list takes its job from the global JCH record, which also supplies the job number and name
  // in the title.
  JCH = co.job();
  runWithScript(s, [] { BrowseJCBillHd(); });
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

// Fixture for tests that call UpdateAIA directly, without the job list. Each such run therefore
// sets GLOBALREQUEST and JCH itself and ends when the draw form closes.
class DrawLayout : public ::testing::Test {
 protected:
  drawtest::Company co;
};

TEST_F(DrawLayout, TheContinuationSheetLayoutChoosesTheColumns) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentAmountDue = 0; });
  Script s;
  // The row check fixes the order of the list's cells, hidden columns included. The cover choice
  // then drives two other fields: it disables the extra-column choice, and it fills the first
  // "other" distribution name or clears it again.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .expectRow("?List", 1, {"0", "1", "Site work", "1,000.00", "0.00", "1,000.00", "0.00", "0.00", "0.00", "0.00",
                              "0", "1,000.00", "0.00", "0", "0.00", "0.00", "0.00", "0.00"})
      .choose("?Sheet", "Printing Options")
      // The fill-in cover has no continuation layout of its own.
      .choose("?JCH:AIAPrintArchitect", "Fill in AIA Forms")
      .expect("?JCH:AIAExtraColumns", PROP::Disable, Value(1))
      .choose("?JCH:AIAPrintArchitect", "Construction Manager-Adviser Edition")
      .expectText("?JCH:DistOther1Desc", "Construction Mgr.")
      .choose("?JCH:AIAPrintArchitect", "Standard")
      .expectText("?JCH:DistOther1Desc", "")
      .press("?Cancel");
  GLOBALREQUEST = ChangeRecord;
  JCH = co.job();
  runWithScript(s, [] { crv::draws::UpdateAIA(); });
}

// Each total of the draw form shown, as wide as the list column it totals (1-based, with its
// heading) and ending where that column ends; a column that runs on past the list's edge has
// its total end at that edge, clear of the total before it.
void expectTotalsUnderTheirColumns(const std::string& layout) {
  SCOPED_TRACE(layout);
  // Works on whichever window is on top, so it must run from a script step while the draw form is
  // open.
  Window& w = topWindow();
  const Control& list = w["?List"];
  // Column 11 has no total. Column 6 changes its heading with the layout, and the label is
  // compared exactly: any text other than "change orders" is treated as a layout without those
  // columns.
  const struct {
    const char* total;
    int column;
    const char* heading;
  } totals[] = {{"?TotalOriginalContract", 4, "Orig. Contract"}, {"?TotalChangeOrders", 5, "Change Orders"},
                {"?TotalContractAmount", 6, layout == "change orders" ? "Curr. Contract" : "Sch. Value"},
                {"?TotalPriorBilled", 7, "Prev. App."},
                {"?TotalCurrentBilled", 8, "This App."},         {"?TotalStoredMaterial", 9, "Stored Mat."},
                {"?TotalBilledToDate", 10, "Amount"},            {"?TotalBalance", 12, "Balance"},
                {"?TotalRetainage", 13, "Amount"}};
  // The left edge of the list stands in for the total before the first one.
  int shown = 0, previous = list.x();
  for (const auto& t : totals) {
    SCOPED_TRACE(t.total);
    const Control& total = w[t.total];
    // A hidden total is skipped without looking at its column; the count at the end catches one
    // that is hidden wrongly.
    if (total.hidden()) continue;
    ++shown;
    int right = list.x();
    // Adding the widths up to and including the column gives its right edge. A column of width 0
    // adds nothing, so hidden columns need no special case.
    for (int c = 1; c <= t.column; ++c) right += list.column(c).width;
    ASSERT_EQ(list.column(t.column).header, t.heading);
    // An ASSERT leaves this function but not the script, so the remaining totals of this layout go
    // unchecked while later steps still run.
    ASSERT_GT(list.column(t.column).width, 0) << "a total under a hidden column";
    // With a list at x 10 and 300 wide, a column ending at 400 is cut to the edge at 310.
    const int edge = std::min(right, list.x() + list.width());
    EXPECT_EQ(total.x() + total.width(), edge);
    // If that column is 60 wide, its total would start at 250; should the one before end at 270,
    // it starts at 270 instead and is narrower than its column.
    EXPECT_EQ(total.x(), std::max(edge - list.column(t.column).width, previous)) << "beside the total before it";
    previous = edge;
  }
  // The change order layout shows the whole table of nine totals; the other layouts hide two of
  // them.
  EXPECT_EQ(shown, layout == "change orders" ? 9 : 7);
}

TEST_F(DrawLayout, EachTotalStandsUnderItsColumnInEveryLayoutAndAfterTheLayoutChanges) {
  for (const bool changeOrders : {false, true}) {
    // The job is reset before each pass so that both start from known settings. The layout is read
    // when the form opens, so this has to come before UpdateAIA.
    co.setJob([&](JCHEADER_Rec& j) {
      j.AIAChangeOrderColumns = changeOrders ? 1 : 0;
      j.AIAExtraColumns = 0;
      j.AIAPrintArchitect = 0;
    });
    Script s;
    s.expectWindow("Contractor Draw Request  (Harbor Office)");
    if (changeOrders) {
      s.run([] { expectTotalsUnderTheirColumns("change orders"); });
    } else {
      // The layout is switched several times in one open form, ending where it began: positions
      // left over from a wider layout would show up in "standard again".
      s.run([] { expectTotalsUnderTheirColumns("standard"); })
          .choose("?Sheet", "Printing Options")
          .choose("?JCH:AIAExtraColumns", "Include Extra Columns")
          .run([] { expectTotalsUnderTheirColumns("extra columns"); })
          .choose("?JCH:AIAExtraColumns", "Include Quantity Columns")
          .run([] { expectTotalsUnderTheirColumns("quantity columns"); })
          // A wider window leaves the columns as they are: the totals too.
          .resize(760, 340)
          .run([] { expectTotalsUnderTheirColumns("quantity columns, wider window"); })
          .choose("?JCH:AIAExtraColumns", "Standard")
          .run([] { expectTotalsUnderTheirColumns("standard again"); });
    }
    s.press("?Cancel");
    GLOBALREQUEST = ChangeRecord;
    JCH = co.job();
    runWithScript(s, [] { crv::draws::UpdateAIA(); });
  }
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

// Fixture for tests that print. The program path is process-wide, so it is swapped for the length
// of a test and put back afterwards.
class DrawPrint : public ::testing::Test {
 protected:
  drawtest::Company co;
  // The print writes its workbook template beside the program: here, the company's folder.
  std::string oldPath = PATH();
  // oldPath is set while the fixture is constructed, before SetUp runs, so it still holds the path
  // from before the change.
  void SetUp() override {
    SETPATH(co.dir());
    GLO.TEMPPATH = co.dir();
  }
  // Runs before the members are destroyed, so the path no longer points at the company's folder
  // when the company goes away.
  void TearDown() override { SETPATH(oldPath); }
};

TEST_F(DrawPrint, PrintingRecordsTheApplicationAndAMissingCoverFormIsReported) {
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 1000;
    p.CurrentRetainage = 50;
  });
  co.setJob([](JCHEADER_Rec& j) {
    // The value 2 selects the cover that is read from a form file, which makes the name below
    // matter.
    j.AIAPrintArchitect = 2;
    j.ZazaDivovAIACover = "C:\\Forms\\Missing cover.rpt";
  });
  Script s;
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?PrintApp")
      .expectMessage("ZazaDivov filename: C:\\Forms\\Missing cover.rpt does not exist.", "", ICON::Asterisk)
      .answer(BUTTON::OK)
      // The application then prints without a cover.
      .expectWindow("Print Preview")
      .closeWindow()
      .press("?Cancel");
  GLOBALREQUEST = ChangeRecord;
  // Sends the output to the preview window, which the script can wait for and close.
  GLO.PRINTPREVIEW = 1;
  JCH = co.job();
  runWithScript(s, [] { crv::draws::UpdateAIA(); });
  JCBILLHD_Rec h;
  // The filter accepts every record, so this is the first billing header in key order.
  ASSERT_TRUE(db::first(h, &JCBILLHD_Rec::KEYBILLINGID, [](JCBILLHD_Rec&) {}, [](const JCBILLHD_Rec&) { return true; }));
  EXPECT_EQ(h.AppNo, 2);
  // Printing records the application but does not post it, and the record stays although the form
  // was cancelled.
  EXPECT_EQ(h.Posted, 0);
  // With 2000 from earlier applications: 2000 + 1000 = 3000 completed, 100 + 50 = 150 retained,
  // 2000 - 100 = 1900 certified before, so 3000 - 150 - 1900 = 950 is due.
  EXPECT_EQ(Decimal(h.TotalCompletedAndStoredToDate), Decimal(3000));
  EXPECT_EQ(Decimal(h.TotalRetAmt), Decimal(150));
  EXPECT_EQ(Decimal(h.LessPreviousCertificates), Decimal(1900));
  EXPECT_EQ(Decimal(h.CurrentPaymentDue), Decimal(950));
  // One detail record for each of the two phases, including the one without work this period.
  EXPECT_EQ(co.count("JCBILLDET"), 2);
}

// The cover's form is what the user types on the printing options (kept on the job): only a
// form of the company is read. Every other name -- a full path, "..", a link out of the forms
// folder, another company's form, a device, a folder, a missing file, a file that is no form
// -- is answered alike, as a missing form, with no byte of what lies there; the application
// prints without the cover. A name already kept on the job is answered the same way.
TEST_F(DrawPrint, ACoverFormNamedOutsideTheCompanyIsAnsweredAsMissingAndNeverRead) {
  namespace fs = std::filesystem;
  // A real form with one label. Its text is what the end of the test looks for in the printed
  // output, so finding it proves that the cover was loaded.
  designer::FormFile cover;
  cover.reportType = "PrintAIACoverFM";
  cover.reportName = "Cover";
  designer::FormObject label;
  label.kind = designer::ObjectKind::Label;
  label.expression = "Our cover";
  label.at = {0, 0, 3000, 200};
  cover.bands.push_back(designer::FormBand{designer::BandKind::Detail, "detail", 300, "", false, {label}});
  const std::string forms = co.dir() + "/Forms";
  ASSERT_TRUE(makeFolders(forms));
  ASSERT_TRUE(cover.save(forms + "/Cover.frm"));
  const std::string other = uniqueTempName("othercompany", "");
  ASSERT_TRUE(makeFolders(other + "/Forms"));
  ASSERT_TRUE(cover.save(other + "/Forms/Cover.frm"));
  const std::string secret = "root:x:0:0:cover-secret-bytes";
  // The name and the folder are right but the content is not a form, so a check of the name alone
  // would let it through.
  ASSERT_TRUE(writeFileAtomic(forms + "/Notes.frm", secret));
  ASSERT_TRUE(writeFileAtomic(other + "/secret.txt", secret));
  // These links have ordinary names inside the company's forms folder and lead out of it, so the
  // decision must rest on where a name ends up. The one to /dev/zero would never reach an end if
  // it were read.
  fs::create_symlink(other + "/Forms/Cover.frm", forms + "/Borrowed.frm");
  fs::create_symlink(other + "/secret.txt", forms + "/Secret.frm");
  fs::create_symlink("/dev/zero", forms + "/Zero.frm");
  // The way from the company's folder to the other one. If both lie in the same folder this is
  // "../name", and substr(3) below cuts off the "../" to leave "name", so that the climb can be
  // spelled in other ways.
  const std::string up = fs::relative(other, co.dir()).string();
  const std::vector<std::string> refused{
      "/etc/passwd",          "../../../../../../etc/passwd", "Forms\\..\\..\\" + up.substr(3) + "\\Forms\\Cover.frm",
      up + "/Forms/Cover.frm", other + "/Forms/Cover.frm",    "Forms\\Borrowed.frm",
      "Forms\\Secret.frm",   "Forms\\Zero.frm",             "/dev/zero",
      "/dev/urandom",         "Forms\\Missing.frm",          "Forms",
      "Forms\\Notes.frm",    "C:\\Windows\\win.ini",        co.dir() + "/../" + up.substr(3) + "/secret.txt"};
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 1000; });
  GLOBALREQUEST = ChangeRecord;
  GLO.PRINTPREVIEW = 1;

  // One open form takes all the names in turn, which also shows that a refusal leaves it usable
  // for the next try.
  Script typed;
  typed.expectWindow("Contractor Draw Request  (Harbor Office)")
      .choose("?Sheet", "Printing Options")
      .choose("?JCH:AIAPrintArchitect", "ZazaDivov");
  for (const std::string& name : refused) {
    // Exactly one preview follows each refusal, the application itself; a cover that was printed
    // would bring up a second one and upset the script.
    typed.type("?JCH:ZazaDivovAIACover", name)
        .press("?PrintApp")
        .expectMessage(designer::formRefusal(name), "", ICON::Asterisk)
        .answer(BUTTON::OK)
        .expectWindow("Print Preview")
        .closeWindow();
  }
  typed.press("?Cancel");
  JCH = co.job();
  runWithScript(typed, [] { crv::draws::UpdateAIA(); });

  // The one message is the name and the same words whatever lies there, and no byte of a file.
  for (const std::string& name : refused) {
    const std::string m = designer::formRefusal(name);
    // The script compared the window with formRefusal's own result, so the wording is pinned down
    // here against a literal text.
    EXPECT_EQ(m, "ZazaDivov filename: " + name + " does not exist.");
    for (const char* bytes : {"root:", "secret-bytes", "last read"}) EXPECT_EQ(m.find(bytes), std::string::npos) << m;
    // Zero bytes are looked for separately because that is what /dev/zero would have delivered.
    EXPECT_EQ(m.find('\0'), std::string::npos) << m;
  }

  // A name kept on the job before is answered the same way at the print.
  for (const char* kept : {"/etc/passwd", "Forms\\Secret.frm"}) {
    // Written straight to the job record, so these names never pass through the entry field and
    // have to be caught when printing.
    co.setJob([&](JCHEADER_Rec& j) {
      j.AIAPrintArchitect = 2;
      j.ZazaDivovAIACover = kept;
    });
    Script s;
    s.expectWindow("Contractor Draw Request  (Harbor Office)")
        .press("?PrintApp")
        .expectMessage(designer::formRefusal(kept), "", ICON::Asterisk)
        .answer(BUTTON::OK)
        .expectWindow("Print Preview")
        .closeWindow()
        .press("?Cancel");
    GLOBALREQUEST = ChangeRecord;
    JCH = co.job();
    runWithScript(s, [] { crv::draws::UpdateAIA(); });
  }

  // The company's own forms print: named from the company folder with backslashes, and a form
  // the user takes from their computer with "...", kept in their folder of the company.
  const std::string mine = other + "/Mine.rpt";
  ASSERT_TRUE(cover.save(mine));
  for (const bool chosen : {false, true}) {
    // Clears the name so that the second pass cannot print the cover left by the first.
    co.setJob([](JCHEADER_Rec& j) {
      j.AIAPrintArchitect = 2;
      j.ZazaDivovAIACover = "";
    });
    Script s;
    s.expectWindow("Contractor Draw Request  (Harbor Office)").choose("?Sheet", "Printing Options");
    if (chosen)
      s.press("?LookupZazaDivov")
          .expectFileDialog("Select a Cover Sheet Format")
          .answer(mine)
          .expectText("?JCH:ZazaDivovAIACover", "ABC\\Mine.rpt");
    else
      s.type("?JCH:ZazaDivovAIACover", "Forms\\Cover.frm");
    // Two previews now, the cover and then the application, where a refused name gave one.
    s.press("?PrintApp")
        .expectWindow("Print Preview")  // the designer's cover
        .closeWindow()
        .expectWindow("Print Preview")
        .closeWindow()
        .press("?Cancel");
    GLOBALREQUEST = ChangeRecord;
    JCH = co.job();
    std::vector<std::string> printed;
    // The observer writes into the local vector by reference, so it has to be taken off again
    // before the vector goes out of scope at the end of the pass.
    draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) { printed = e.PrintedTexts(); });
    runWithScript(s, [] { crv::draws::UpdateAIA(); });
    draws::setDrawDesignerObserver({});
    EXPECT_NE(std::find(printed.begin(), printed.end(), "Our cover"), printed.end()) << chosen;
  }
  // The second company's folder is made by this test and not by the fixture, so it is removed
  // here.
  fs::remove_all(other);
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

// The voiding options of the invoice voids pick their copy's batch from this list.
TEST_F(DrawWindows, TheVoidOptionsBatchPickOpensTheInvoiceBatchList) {
  addBatch(50);
  Script s;
  // The batch list opens on top of the options window. Once a batch is selected the options are
  // back in front, with both the number and the description filled in from it.
  s.expectWindow("Voiding Options")
      .check("?COPY")
      .press("?LOOKUP")
      .expectWindow("Select an Invoice Batch")
      .pickRow("?Browse:1", "Batch 50")
      .press("?Select")
      .expectWindow("Voiding Options")
      .expectText("?BATCHNUMBER", "50")
      .expectText("?DESCRIPTION", "Batch 50")
      .press("?CANCEL");
  runWithScript(s, [] { abc::openProcedure("GetBatchNumber2"); });
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

TEST_F(DrawWindows, UpdateDrawPutsEveryShortPhaseNumberInStep) {
  // A wrong number and a missing one: both must be replaced by the phase's place in the draw, 1
  // and 2.
  co.setPhase(1, [](JCPHASE_Rec& p) { p.ShortPhaseNumber = 9; });
  co.setPhase(2, [](JCPHASE_Rec& p) { p.ShortPhaseNumber = 0; });
  Script s;
  openForm(s);
  // Nothing is changed in the form; opening it and pressing OK is enough to renumber.
  s.expectWindow("Contractor Draw Request  (Harbor Office)");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(co.phase(1).ShortPhaseNumber, 1);
  EXPECT_EQ(co.phase(2).ShortPhaseNumber, 2);
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

TEST_F(DrawLayout, TheZeroFiguresChoiceIsKeptEvenWhenTheFormIsCancelledAndMarginsAreSavedAsText) {
  Script s;
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .choose("?Sheet", "Printing Options")
      .expectText("?FillInXPos", "0.50")
      .check("?PrintZeros")
      .press("?Cancel");
  GLOBALREQUEST = ChangeRecord;
  JCH = co.job();
  runWithScript(s, [] { crv::draws::UpdateAIA(); });
  // The zero-figures choice is a setting of the suite and not of the job, so Cancel does not undo
  // it. The margins belong to the job, and the cancelled form leaves them blank.
  EXPECT_EQ(suiteSetting("AIAPrintZeros"), "1");
  EXPECT_TRUE(co.job().Latitude.blank());

  Script ok;
  // The second form starts with the box as the first one left it, which shows that the setting is
  // read back.
  ok.expectWindow("Contractor Draw Request  (Harbor Office)")
      .choose("?Sheet", "Printing Options")
      .expectText("?PrintZeros", "1")
      .type("?FillInYPos", ".75")
      .press("?OK");
  GLOBALREQUEST = ChangeRecord;
  JCH = co.job();
  runWithScript(ok, [] { crv::draws::UpdateAIA(); });
  // The vertical margin is kept in Latitude and the horizontal one in Longitude, both as text with
  // two decimals: ".75" becomes "0.75". The untouched 0.50 shown by default is written as well
  // once the form is accepted.
  EXPECT_EQ(co.job().Latitude.clip(), "0.75");
  EXPECT_EQ(co.job().Longitude.clip(), "0.50");
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

TEST_F(DrawWindows, ThePhaseFormKeepsRetainageInStepWithAmountsAndQuantities) {
  co.setPhase(1, [](JCPHASE_Rec& p) {
    // A percentage with a half is chosen so that the exact and the whole-percent calculations give
    // different cents.
    p.AIARetainage = 7.5;
    p.EstimatedQuantity = 100;
    p.UnitPrice = 10;
    p.UnitName = "LF";
  });
  Script s;
  openForm(s);
  // An amount uses the exact rate: 333 x 7.5 % = 24.975, shown as 24.98. A quantity first sets the
  // amount, 33 x 10 = 330, and then uses 8 %, giving 26.40 where 7.5 % would give 24.75. OK goes
  // on to the next phase, so the Cancel there does not touch the first one.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .pickRow("?List", "Site work")
      .press("?Change")
      .expectWindow("Changing a Billing Phase  (Site work)")
      .type("?JCP:CurrentBilled", "333")
      .expectText("?BilledToDate", "333.00")
      .expectText("?JCP:CurrentRetainage", "24.98")
      // A quantity works its retainage out at the whole percentage.
      .type("?JCP:CurrentQuantity", "33")
      .expectText("?JCP:CurrentBilled", "330.00")
      .expectText("?QuantityToDate", "33.00")
      .expectText("?JCP:CurrentRetainage", "26.40")
      .press("?OK")
      .expectWindow("Changing a Billing Phase  (Foundations)")
      .press("?Cancel");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  const JCPHASE_Rec p = co.phase(1);
  EXPECT_EQ(Decimal(p.CurrentBilled), Decimal(330));
  EXPECT_EQ(Decimal(p.CurrentQuantity), Decimal(33));
  EXPECT_EQ(Decimal(p.CurrentRetainage), Decimal::fromText("26.40"));
  // The amount due is the work less its retainage: 330.00 - 26.40 = 303.60.
  EXPECT_EQ(Decimal(p.CurrentAmountDue), Decimal::fromText("303.60"));
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

TEST_F(DrawWindows, TheJobListShowsEachJobsDrawStatus) {
  // Any work this period turns J1's status to "In Progress"; the 10 is not yet part of the
  // 2,000.00 shown as billed.
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 10; });
  co.addJob("J2", "New school");
  // No application number means that no draw has been made, and a contract of 0 must give an empty
  // cell and 0 % instead of a division by zero.
  co.setJob([](JCHEADER_Rec& j) {
    j.AppNo = "";
    j.CurrentContract = 0;
  }, "J2");
  co.addJob("J3", "Idle warehouse");
  co.setJob([](JCHEADER_Rec& j) { j.Active = 0; }, "J3");
  Script s;
  // The percentage is billed over contract: 2,000 / 3,500 = 57.1, shown as 57%. J3 has no current
  // work and so awaits draw 2; being inactive, it is listed once ?ShowInactive is ticked.
  s.expectWindow("Contractor Draw Job Selection")
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"J1", "Harbor Office", "Draw #2 In Progress", "3,500.00", "2,000.00", "57%"})
      .expectRow("?Browse:1", 2, {"J2", "New school", "Awaiting First Draw", "", "2,000.00", "0%"})
      .check("?ShowInactive")
      .expectRows("?Browse:1", 3)
      .expectRow("?Browse:1", 3, {"J3", "Idle warehouse", "Awaiting Draw #2", "3,500.00", "2,000.00", "57%"})
      .press("?Close");
  runWithScript(s, [] { BrowseAIA(); });
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

TEST_F(DrawWindows, MarkFullyCompleteCompletesEveryLineLeft) {
  Script s;
  markAllComplete(s);
  // Phase 2 was completed by earlier applications, so the 1,000.00 is phase 1 alone. Its 5 % adds
  // 50.00 to the 100.00 already retained.
  s.expectText("?TotalCurrentBilled", "1,000.00")
      .expectText("?TotalRetainage", "150.00")
      .expectText("?TotalBalance", "0.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(Decimal(co.phase(1).CurrentRetainage), Decimal(50));
}

// A line with stored material on site: marked complete, its work this period is what the
// stored material leaves of the scheduled value, and the retainage held on that material stays.
TEST_F(DrawWindows, MarkFullyCompleteCountsTheStoredMaterialAndKeepsItsRetainage) {
  // 300.00 of work and 200.00 stored, 25.00 retained on both at 5 %.
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 300;
    p.CurrentStoredMaterial = 200;
    p.CurrentRetainage = 25;
  });
  Script s;
  markAllComplete(s);
  // Work this period is 1,000 - 200 = 800, and to date 2,000 + 800 + 200 = 3,000. Retainage on
  // phase 1 goes from 25 to 50, which with the 100 held before makes 150.
  s.expectText("?TotalCurrentBilled", "800.00")
      .expectText("?TotalStoredMaterial", "200.00")
      .expectText("?TotalBilledToDate", "3,000.00")
      .expectText("?TotalBalance", "0.00")
      .expectText("?TotalRetainage", "150.00");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  const JCPHASE_Rec p = co.phase(1);
  EXPECT_EQ(Decimal(p.CurrentBilled), Decimal(800));
  EXPECT_EQ(Decimal(p.CurrentStoredMaterial), Decimal(200));
  EXPECT_EQ(Decimal(p.CurrentRetainage), Decimal(50));
  // The stored material is billed along with the work: 800 + 200 - 50 = 950.
  EXPECT_EQ(Decimal(p.CurrentAmountDue), Decimal(950));
}

}  // namespace

namespace {

using namespace crv;
using namespace crv::ui;

TEST_F(DrawWindows, AChangeOrderLineIsDeferredAndComesBackWhenAddedAgain) {
  int added = 0;
  // Puts the change order into the draw before the form opens, so that its line is already in the
  // list.
  ASSERT_TRUE(crv::draws::addChangeOrders(co.job(), added));
  Script s;
  openForm(s);
  // ?Delete follows the highlighted line: hidden on an original phase, shown on a change order.
  // Deferring takes the line out of the list and sets the order's InDraw to 0, which is what lets
  // ?ChangeOrders find it again. The count runs as a script step because the flag is back at 1 by
  // the time the script ends.
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .pickRow("?List", "Site work")
      .expect("?Delete", PROP::Hide, Value(1))
      .pickRow("?List", "Extra drainage along the north")
      .expect("?Delete", PROP::Hide, Value(0))
      .press("?Delete")
      .expectMessage("This will remove the highlighted Change Order from the|Draw Continuation Sheet.  The Change "
                     "Order can be brought|back into the Draw at a later time.||Are you sure you want to defer the "
                     "highlighted Change Order?",
                     "Confirm Change Order Deferral", ICON::Question)
      .answer(1)
      .expectRows("?List", 2)
      .run([&] { EXPECT_EQ(co.count("JCCOH", "\"InDraw\" = 0"), 1); })
      .press("?ChangeOrders")
      .expectMessage(kAddChangeOrders, "Add Change Orders to Current Draw?")
      .answer(1)
      .expectRows("?List", 3);
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(co.count("JCCOH", "\"InDraw\" = 1"), 1);
}

}  // namespace
