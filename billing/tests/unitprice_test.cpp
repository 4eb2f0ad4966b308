// Unit-price billing through its windows: quantities entered phase by phase, the period closed
// with a receivables invoice and the subcontractor's payables invoice, a second billing of the
// job refused while the first is unposted, a billing of nothing refused — and the invoice
// posted by the invoice posting run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "billing/billingprocedures.h"
#include "billing/tests/billing_company.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/invoicerelations.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "reports/testing/books.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crv::billing::BrowseUPB;

// Asked on ?Generate and matched word for word, so any change to the program's text has to be made
// here too. Answer 1 leads to the invoice window, answer 2 to the move without an invoice.
constexpr const char* kCreate =
    "This procedure will post the current billing figures for |this billing by moving them from the 'Current' column "
    "|to the 'Prior Billings' column.  In conjunction with this |posting, Corvane can create an Invoice in an Accounts "
    "|Receivable invoice batch.  Do you wish to create this |Accounts Receivable billing?";
// Comes after ?Proceed, once the window has the batches it needs. The refusals for an unposted
// billing and for nothing to bill come only after it, so scripts that expect a refusal still have
// to answer it first.
constexpr const char* kConfirm =
    "This procedure will create an Invoice in an Accounts Receivable |invoice batch.  In conjunction with this "
    "process, Corvane will |move the current billing figures for this job from the 'This |Billing' column to the "
    "'Previous Billings' column.  Do you |wish to continue with this process?";

// The tests share job U200, "Bridge Deck", with two phases. Concrete bills at 50.00 a unit and is
// subcontracted; rebar bills at 2.50 and is not. So 20.5 and 101 units give 1,025.00 + 252.50 =
// 1,277.50, the total most checks come back to. The helpers are static and only add steps to a
// Script; nothing happens until runWithScript plays it.
class UnitPrice : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture for each test, so the company is set up anew and no test
  // may count on another's billings.
  billtest::Company co;

  // Reads the phase from its table at the moment of the call, so call it after the run whose
  // result is checked. EXPECT is used because ASSERT needs a function returning void; a missing
  // phase is therefore reported but the test goes on.
  static JCPHASE_Rec phase(Long number) {
    JCPHASE_Rec p;
    CLEAR(p);
    // Job and phase are given twice: once as the key to start reading from, once as the test the
    // record must pass, so a neighbouring phase is not taken for the one asked for.
    EXPECT_TRUE(db::first(p, &JCPHASE_Rec::KEYJOBPHASE,
                          [&](JCPHASE_Rec& k) {
                            k.JobID = "U200";
                            k.PhaseNumber = number;
                          },
                          [&](const JCPHASE_Rec& r) { return r.JobID.clip() == "U200" && r.PhaseNumber == number; }));
    return p;
  }

  // In the job's billing window: this period's quantities, phase after phase (no rebar: its
  // form cancelled).
  static void enterQuantities(Script& s, const char* concrete, const char* rebar) {
    // The rebar form is never picked from the list. OK on the concrete walks on to it, so the
    // script has to deal with it even when only concrete is wanted.
    s.pickRow("?List", 1)
        .press("?Change")
        .expectWindow("Changing a Billing Phase  (Concrete)")
        .type("?JCP:CurrentQuantity", concrete)
        .press("?OK")
        .expectWindow("Changing a Billing Phase  (Rebar)");
    // A null rebar cancels the form, which leaves the phase's stored figures alone. That differs
    // from typing a zero, and is how a period with concrete only is entered.
    if (rebar) s.type("?JCP:CurrentQuantity", rebar).press("?OK");
    else s.press("?Cancel");
    s.expectWindow("Unit Price Billing  (Bridge Deck)");
  }

  // The period closed with an invoice (into the receivables batch proposed) and the concrete's
  // subcontract invoice.
  static void generateInvoices(Script& s, const std::string& arBatch = "1") {
    // Only for billings that succeed. The receivables batch varies, since a posted batch is no
    // longer proposed, while the payables batch is 1 in each test.
    confirmInvoices(s)
        .expectMessage("A Unit Price Billing has been created in AR Invoice Batch|# " + arBatch +
                           ".  Also, an invoice has been created in AP Invoice|Batch #1.",
                       "Process Complete")
        .answer(BUTTON::OK)
        .expectWindow("Unit Price Billing  (Bridge Deck)");
  }
  // Up to the answer that creates them; `proposed` checks the window as it opens.
  static Script& confirmInvoices(Script& s, const std::function<void(Script&)>& proposed = {}) {
    s.press("?Generate").expectMessage(kCreate, "Create A/R Invoice?").answer(1).expectWindow("Create A/R and A/P Invoices");
    // This runs while the script is being written, not while the window is open. It may add steps,
    // which then play before the lookup changes anything, but a table read here would show the
    // state before the run.
    if (proposed) proposed(s);
    // The concrete is subcontracted, so ?Proceed does not go on without a payables batch. The
    // chain stops right after the confirmation because what follows differs by caller: a
    // completion message, a refusal, or a run that is killed.
    return s.press("?LookupAPBatch")
        .expectWindow("Select an Invoice Batch")
        .pickRow("?Browse:1", "Subcontracts")
        .press("?Select")
        .expectWindow("Create A/R and A/P Invoices")
        .press("?Proceed")
        .expectMessage(kConfirm, "Confirm Invoice Creation")
        .answer(1);
  }

  // Prior, current and last quantity and amount.
  static std::string figures(const JCPHASE_Rec& p) {
    // Two fixed decimals let one string compare all six figures. Concrete of 20.5 units reads
    // "0.00 0.00 20.50 1025.00 0.00 0.00" when entered and "20.50 1025.00 0.00 0.00 20.50 1025.00"
    // once billed.
    return Decimal(p.PriorQuantity).toString(2) + " " + Decimal(p.PriorBilled).toString(2) + " " +
           Decimal(p.CurrentQuantity).toString(2) + " " + Decimal(p.CurrentBilled).toString(2) + " " +
           Decimal(p.LastQuantity).toString(2) + " " + Decimal(p.LastBilled).toString(2);
  }
};

// Written out in full instead of through the helpers, because it also checks the steps in between:
// the amount worked out as a quantity is typed, the batch proposed, and the focus sent to the
// missing payables batch.
TEST_F(UnitPrice, APeriodClosesWithAnInvoiceAndTheSubcontractorsPayableAndThePostingRunPostsIt) {
  Script s;
  // The script has to end by closing each window it opened, down to the job selection; only then
  // does BrowseUPB return and let the table checks below run.
  s.expectWindow("Unit Price Billing Job Selection")
      .expectRows("?Browse:1", 1)
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .expectRows("?List", 2)
      .pickRow("?List", 1)
      .press("?Change")
      .expectWindow("Changing a Billing Phase  (Concrete)")
      .type("?JCP:CurrentQuantity", "20.5")
      .expectText("?JCP:CurrentBilled", "1,025.00")
      .press("?OK")
      // OK walks on to the next phase.
      .expectWindow("Changing a Billing Phase  (Rebar)")
      .type("?JCP:CurrentQuantity", "101")
      .expectText("?JCP:CurrentBilled", "252.50")
      .press("?OK")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .expectText("?TotalCurrentBilled", "1,277.50")
      .press("?Generate")
      .expectMessage(kCreate, "Create A/R Invoice?")
      .answer(1)
      .expectWindow("Create A/R and A/P Invoices")
      .expectText("?ARBatchID", "1")
      // The concrete is subcontracted: the payables batch is needed.
      .press("?Proceed")
      .expectFocus("?APBatchID")
      .press("?LookupAPBatch")
      .expectWindow("Select an Invoice Batch")
      .pickRow("?Browse:1", "Subcontracts")
      .press("?Select")
      .expectWindow("Create A/R and A/P Invoices")
      .press("?Proceed")
      .expectMessage(kConfirm, "Confirm Invoice Creation")
      .answer(1)
      .expectMessage("A Unit Price Billing has been created in AR Invoice Batch|# 1.  Also, an invoice has been created "
                     "in AP Invoice|Batch #1.",
                     "Process Complete")
      .answer(BUTTON::OK)
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .expectText("?TotalCurrentBilled", "")
      .expectText("?TotalPriorBilled", "1,277.50")
      // A second billing of the job waits for the first.
      .press("?Generate")
      .expectMessage(kCreate, "Create A/R Invoice?")
      .answer(1)
      .expectWindow("Create A/R and A/P Invoices")
      .press("?Proceed")
      .expectMessage(kConfirm, "Confirm Invoice Creation")
      .answer(1)
      .expectBeep()
      .expectMessage("You are attempting to generate Unit Price Billing.  An |unposted Unit Price Billing already "
                     "exists for this job |in Invoice Batch # 1.||In order to generate this billing you must first "
                     "either |post or delete the above mentioned billing from batch 1.",
                     "Unit Price Billing Already Exists")
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?OK")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });

  ARINVB_Rec inv;
  // An empty key and a test that accepts any record take the first invoice in the batches. That is
  // enough here because the second billing was refused, so there is only one.
  ASSERT_TRUE(db::first(inv, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));
  EXPECT_EQ(inv.UnitPriceBilling, 1);
  EXPECT_EQ(inv.Type, 1);
  EXPECT_EQ(inv.InvoiceNo.clip(), "Unit Price Bill");
  // 20.5 x 50.00 + 101 x 2.50 = 1,025.00 + 252.50.
  EXPECT_EQ(Decimal(inv.Amount), Decimal::fromText("1277.5"));
  // The customer holds back 10 %: 1,277.50 x 0.10 = 127.75. The subcontractor's rate below is a
  // different one.
  EXPECT_EQ(Decimal(inv.Retention), Decimal::fromText("127.75"));
  EXPECT_EQ(inv.IncomeAccount.clip(), "4100");
  // Each phase billed gets its own detail line, named by its phase number, and the lines add up to
  // the invoice amount.
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"ItemID\" = 'Phase 1'"), Decimal(1025));
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"ItemID\" = 'Phase 2'"), Decimal::fromText("252.5"));
  // The subcontractor is paid the phase's unit price for the quantity, less the cost code's 5 %.
  APINVB_Rec ap;
  ASSERT_TRUE(db::first(ap, &APINVB_Rec::KEYINVOICEID, [](APINVB_Rec&) {}, [](const APINVB_Rec&) { return true; }));
  EXPECT_EQ(ap.VendorID, 30);
  // This link ties the payable to the receivable it was made with; the tests below use it to find
  // the payable of one particular billing.
  EXPECT_EQ(ap.ARInvoiceID, inv.InvoiceID);
  // The amount is kept whole, and only for the concrete: 20.5 x 50.00. The rebar's 252.50 stays
  // out, and the retention is held in its own field, not taken off here.
  EXPECT_EQ(Decimal(ap.Amount), Decimal(1025));
  // 1,025.00 x 0.05 = 51.25.
  EXPECT_EQ(Decimal(ap.RetentionAmount), Decimal::fromText("51.25"));
  EXPECT_EQ(ap.Account1.clip(), "2000");
  EXPECT_EQ(ap.DueDate, DATE(4, 14, 2026));
  // Billing adds the current figures to the prior ones, copies them to the last ones and then
  // clears them, so the next period starts from zero.
  const JCPHASE_Rec concrete = phase(1);
  EXPECT_EQ(Decimal(concrete.PriorQuantity), Decimal::fromText("20.5"));
  EXPECT_EQ(Decimal(concrete.LastBilled), Decimal(1025));
  EXPECT_TRUE(Decimal(concrete.CurrentQuantity).isZero());

  const InvoicePostingResult r = postInvoiceBatches({1});
  // The posting gives its reasons when it refuses. The list may be empty, and front() on an empty
  // vector is undefined, hence the check.
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  // Posting moves the invoice from the batch table ARINVB to ARINV, and the unit-price mark has to
  // go with it.
  EXPECT_EQ(co.count("ARINV", "\"JobID\" = 'U200' AND \"UnitPriceBilling\" = 1"), 1);
}

// The batch the last billing went to has been posted since and stands empty, as has batch 1:
// the window proposes the first batch still open, and the billing goes there and posts.
TEST_F(UnitPrice, TheInvoiceBatchProposedIsOneStillOpen) {
  // A batch with a last posting date and no invoices left counts as done with. This one is made
  // that way on purpose, so it must not be proposed even though it is the last one billed to.
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 1201;
    ARB.Description = "February billings";
    ARB.DateLastPosting = DATE(2, 27, 2026);
  });
  // Dates are stored as whole numbers, so the value of DATE goes into the statement as plain
  // digits.
  co.exec("UPDATE \"ARBATCH\" SET \"DateLastPosting\" = " + std::to_string(DATE(3, 2, 2026)) + " WHERE \"BatchID\" = 1");
  // The remembered batch is the posted one. With batch 1 posted as well, the window has to pass
  // over both and come to batch 10.
  co.exec("UPDATE \"SYSTEMS\" SET \"TMBillingBatchID\" = 1201");
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)");
  // The rebar form is cancelled, so this billing is for the concrete alone.
  enterQuantities(s, "20.5", nullptr);
  // Number and description are checked before any other step touches the window, which shows that
  // batch 10 was proposed and not picked by the script.
  confirmInvoices(s, [](Script& w) { w.expectText("?ARBatchID", "10").expectText("?ARBatchDescription", "Later"); })
      .expectMessage("A Unit Price Billing has been created in AR Invoice Batch|# 10.  Also, an invoice has been "
                     "created in AP Invoice|Batch #1.",
                     "Process Complete")
      .answer(BUTTON::OK)
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?OK")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
  // The batch number is compared as text in this table, while the posting run below takes it as a
  // number.
  EXPECT_EQ(co.count("ARINVB", "\"BatchNo\" = '10' AND \"UnitPriceBilling\" = 1"), 1);
  const InvoicePostingResult r = postInvoiceBatches({10});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  EXPECT_EQ(co.count("ARINV", "\"JobID\" = 'U200' AND \"UnitPriceBilling\" = 1"), 1);
  EXPECT_TRUE(crvtest::booksAgree());
}

// The phase list goes out as the clerk sees it, headings first, every phase included.
// The quantities entered, then the billing killed inside its transaction as it is about to
// commit: the period's figures stay current together, no receivables or payables invoice; the
// billing made again from the same figures bills them once, and a third is refused while it is
// unposted.
TEST_F(UnitPrice, ABillingKilledInsideItsRunKeepsThePeriodsFiguresAndBillsOnceAfter) {
  // Shared by the killed run and the one after it, so both reach the billing window by the same
  // steps. It returns the script so that a caller can chain its own checks.
  const auto openJob = [](Script& s) -> Script& {
    return s.expectWindow("Unit Price Billing Job Selection")
        .pickRow("?Browse:1", "U200")
        .press("?Change")
        .expectWindow("Unit Price Billing  (Bridge Deck)");
  };
  ASSERT_TRUE(killedInside([&](const std::function<void()>& stop) {
    // The hook has to be in place before the script plays, since it is called from inside the
    // billing run.
    posting::runWrittenHook = stop;
    Script s;
    openJob(s);
    enterQuantities(s, "20.5", "101");
    // generateInvoices would not do here: it waits for the completion message, which a killed run
    // never shows.
    confirmInvoices(s);
    runWithScript(s, [] { BrowseUPB(); });
  }));
  // The detail lines are counted as well as the invoices, so lines left behind without their
  // invoice would show up.
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARDETB"), 0);
  EXPECT_EQ(co.count("APINVB"), 0);
  // The quantities were saved by the phase forms before the billing's transaction began, so they
  // outlast the kill. Both phases are checked, because moving one without the other would be a
  // half-done billing.
  EXPECT_EQ(figures(phase(1)), "0.00 0.00 20.50 1025.00 0.00 0.00") << "entered, not moved";
  EXPECT_EQ(figures(phase(2)), "0.00 0.00 101.00 252.50 0.00 0.00");

  Script s;
  // Nothing is typed again: the total comes from the figures that outlasted the killed run.
  openJob(s).expectText("?TotalCurrentBilled", "1,277.50");
  generateInvoices(s);
  // By now the current figures are zero, yet the answer is the unposted billing and not "Nothing
  // to Bill", so that check comes first.
  confirmInvoices(s)
      .expectBeep()
      .expectMessage("You are attempting to generate Unit Price Billing.  An |unposted Unit Price Billing already "
                     "exists for this job |in Invoice Batch # 1.||In order to generate this billing you must first "
                     "either |post or delete the above mentioned billing from batch 1.",
                     "Unit Price Billing Already Exists")
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?OK")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
  EXPECT_EQ(co.count("ARINVB"), 1) << "billed once";
  EXPECT_EQ(co.count("APINVB"), 1);
  EXPECT_EQ(co.count("ARDETB"), 2);
  // The sum would show a doubled amount even if the number of invoices were right.
  EXPECT_EQ(co.sum("ARINVB", "Amount"), Decimal::fromText("1277.5"));
  // Prior and last are equal because this was the job's first completed billing; a trace of the
  // killed run would make prior the larger.
  EXPECT_EQ(figures(phase(1)), "20.50 1025.00 0.00 0.00 20.50 1025.00");
  EXPECT_EQ(figures(phase(2)), "101.00 252.50 0.00 0.00 101.00 252.50");
}

TEST_F(UnitPrice, ThePhaseListIsSentToTheClipboardAsShown) {
  // Emptied first, so that text left from earlier cannot pass for the list sent.
  abc::SetClipboardText("");
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .expectRows("?List", 2)
      .press("?SendTo")
      .expectWindow("Send List Contents To")
      .expectText("?Title", "Unit Price Billing  (Bridge Deck)")
      .choose("?Destination", "Clipboard")
      .press("?OK")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?Cancel")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
  const std::string sent = abc::ClipboardText();
  // Three line ends: one heading row and two phases, each row closed by its own newline.
  ASSERT_EQ(std::count(sent.begin(), sent.end(), '\n'), 3) << sent;
  EXPECT_NE(sent.find("Concrete"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Rebar"), std::string::npos) << sent;
  EXPECT_LT(sent.find("Concrete"), sent.find("Rebar")) << sent;
}

// With no quantity entered the payables batch is not asked for: ?Proceed goes straight to the
// confirmation with ?APBatchID left alone. The refusal leaves the invoice window open, so the
// script has to cancel it.
TEST_F(UnitPrice, ABillingOfNothingWritesNothing) {
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?Generate")
      .expectMessage(kCreate, "Create A/R Invoice?")
      .answer(1)
      .expectWindow("Create A/R and A/P Invoices")
      .press("?Proceed")
      .expectMessage(kConfirm, "Confirm Invoice Creation")
      .answer(1)
      .expectMessage("There are no current billing figures on this job.|No invoice has been created and nothing has "
                     "been moved|to the 'Prior Billings' column.",
                     "Nothing to Bill")
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?Cancel")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
  // All three tables are checked, since an invoice without lines, or a payable without its
  // receivable, would also be something written.
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("ARDETB"), 0);
  EXPECT_EQ(co.count("APINVB"), 0);
}

TEST_F(UnitPrice, TheFormKeepsTheVoucherSettingsInTheCompanysOneRow) {
  // The labels offered in ?UserDef1 come from this row. U2 is left unset, so that "Permit No" has
  // to be stored by its field number, 3, and not as the second label filled in.
  TestCompany::add(USERDEF, [] {
    USD.File = "JCHeader";
    USD.U1 = "Contract No";
    USD.U3 = "Permit No";
  });
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?Tab:2")
      .choose("?UserDef1", "Permit No")
      .press("?ARL:TMBillings:Radio3")
      .press("?OK")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
  ARLIMITS_Rec row;
  // The settings are found by the report's name, which is both the key to start from and the test
  // of the record.
  ASSERT_TRUE(db::first(row, &ARLIMITS_Rec::KEYREPORT, [](ARLIMITS_Rec& k) { k.Report = "Unit Price Billing"; },
                        [](const ARLIMITS_Rec& l) { return l.Report.clip() == "Unit Price Billing"; }));
  EXPECT_EQ(row.PayStatusOpen, 3);
  // Pressing Radio3 stores 2: the number in the control's name is one more than the value kept.
  EXPECT_EQ(row.TMBillings, 2);
  // The script never typed this text, so the form's own wording has to be saved along with the
  // choices.
  EXPECT_NE(row.Text.str().find("If you agree with these final quantities"), std::string::npos);
}

// The selection lists only unit-price jobs until ?UPBOnly is cleared, which brings the rows from
// one to two and makes J100 reachable. The refusal comes on ?Change, before any billing window
// opens.
TEST_F(UnitPrice, AJobOfAnotherBillingTypeIsRefused) {
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .check("?UPBOnly", false)
      .expectRows("?Browse:1", 2)
      .pickRow("?Browse:1", "J100")
      .press("?Change")
      .expectBeep()
      .expectMessage("This job is not currently set up for Unit Price Billings.  |In order to use this feature you must "
                     "first edit the |'Billing Phases' tab in the Job Setup program.",
                     "Not a Unit Price Billing Job!")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
}

TEST_F(UnitPrice, TheMoveWithoutAnInvoiceMovesOnlyPhasesWithCurrentFigures) {
  // Amounts of two places are kept as whole cents.
  co.exec("UPDATE \"JCPHASE\" SET \"CurrentQuantity\" = 1000, \"CurrentBilled\" = 50000, \"LastBilled\" = 700 WHERE "
          "\"PhaseNumber\" = 1 AND \"JobID\" = 'U200'");
  // 900 is 9.00 by the same rule. For phase 1 the values stand for 10.00 units, 500.00 current and
  // 7.00 last billed. Phase 2 has a last amount but nothing current, which is the case under test.
  co.exec("UPDATE \"JCPHASE\" SET \"LastBilled\" = 900 WHERE \"PhaseNumber\" = 2 AND \"JobID\" = 'U200'");
  // Answer 2 declines the invoice and brings a second question, because this move cannot be
  // undone. The invoice window never opens, so no batch is chosen.
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)")
      .press("?Generate")
      .expectMessage(kCreate, "Create A/R Invoice?")
      .answer(2)
      .expectMessage("The process of posting these figures to the 'Prior Billings' |column is not reversible.  Are you "
                     "sure you wish to post the |billing at this time?",
                     "Confirm Posting")
      .answer(1)
      .expectText("?TotalPriorBilled", "500.00")
      .press("?OK")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { BrowseUPB(); });
  // The 500.00 moved replaces the old 7.00; last billed is overwritten, not added to.
  EXPECT_EQ(Decimal(phase(1).LastBilled), Decimal(500));
  // Still 9.00: a phase with nothing current is passed over. A billing with an invoice behaves
  // differently and clears the last figures of such a phase.
  EXPECT_EQ(Decimal(phase(2).LastBilled), Decimal(9));
  EXPECT_EQ(co.count("ARINVB"), 0);
}

// The period closed with an invoice, the next period's quantity entered: the move without an
// invoice is refused while the billing waits in its batch (the billing's delete puts back what it
// moved), and deleting the billing from the batch list gives the phases its figures back beside
// the new quantity and drops its subcontract invoice.
TEST_F(UnitPrice, AnUnpostedBillingBlocksTheMoveAndItsDeleteGivesTheFiguresBack) {
  registerInvoiceRelations();  // as the program starts: an invoice deleted takes its lines
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "U200")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Bridge Deck)");
  // These first figures are billed and then restored by the delete, so their values return in the
  // final checks.
  enterQuantities(s, "20.5", "101");
  generateInvoices(s);
  // The next period's concrete.
  enterQuantities(s, "4", nullptr);
  // 4 x 50.00 = 200.00. The same two totals are checked again after the refusal, to show that
  // nothing moved in either direction.
  s.expectText("?TotalCurrentBilled", "200.00")
      .press("?Generate")
      .expectMessage(kCreate, "Create A/R Invoice?")
      .answer(2)
      .expectMessage("The process of posting these figures to the 'Prior Billings' |column is not reversible.  Are you "
                     "sure you wish to post the |billing at this time?",
                     "Confirm Posting")
      .answer(1)
      .expectBeep()
      .expectMessage("An unposted Unit Price Billing already exists for this job |in Invoice Batch # 1.||In order to move "
                     "the current figures to the 'Prior Billings' |column you must first either post or delete the "
                     "above |mentioned billing from batch 1.",
                     "Unit Price Billing Already Exists")
      .answer(BUTTON::OK)
      .expectText("?TotalCurrentBilled", "200.00")
      .expectText("?TotalPriorBilled", "1,277.50")
      .press("?OK")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close")
      // The billing deleted from its batch.
      .expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:2", 1)
      .press("?Delete")
      .expectMessage(
          "This will delete the highlighted Unit Price Billing|It Will also delete any associated unposted Accounts "
          "|Payable Subcontract Invoices and restore the billed-|to-date figures for this job to their settings prior "
          "|to generating this billing.||Are you sure you want to delete the highlighted record?",
          "Confirm Unit Price Billing Delete")
      .answer("&Yes")
      .expectRows("?Browse:2", 0)
      .press("?Close");
  // One script spans both procedures in this order: it has to close the job selection before the
  // invoice list can open.
  runWithScript(s, [] {
    BrowseUPB();
    DECIMALVARIABLE = 1;
    abc::openProcedure("BrowseARBatch");
  });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("APINVB"), 0);
  // The restored quantity is added to the one entered since: 20.50 + 4.00 = 24.50 and 1,025.00 +
  // 200.00 = 1,225.00. Putting back the old figures alone would lose the new 4 units. Prior and
  // last return to zero.
  EXPECT_EQ(figures(phase(1)), "0.00 0.00 24.50 1225.00 0.00 0.00");
  // Nothing new was entered for the rebar, so it simply gets its 101.00 and 252.50 back.
  EXPECT_EQ(figures(phase(2)), "0.00 0.00 101.00 252.50 0.00 0.00");
}

// Two periods billed: the second moves the concrete's new quantity onto what the first moved,
// and the rebar, with nothing this period, keeps its prior figures and forgets its last ones.
TEST_F(UnitPrice, ASecondBillingAddsToThePriorFiguresOfTheFirst) {
  // A whole session per call, from job selection to close, so that a posting can run between two
  // billings. It captures nothing, which works because the helpers it calls are static.
  const auto bill = [](const char* concrete, const char* rebar, const char* arBatch) {
    Script s;
    s.expectWindow("Unit Price Billing Job Selection")
        .pickRow("?Browse:1", "U200")
        .press("?Change")
        .expectWindow("Unit Price Billing  (Bridge Deck)");
    enterQuantities(s, concrete, rebar);
    generateInvoices(s, arBatch);
    s.press("?OK").expectWindow("Unit Price Billing Job Selection").press("?Close");
    runWithScript(s, [] { BrowseUPB(); });
  };
  bill("20.5", "101", "1");
  // The first billing has to be posted before the second is made; while it is unposted the job is
  // refused another.
  const InvoicePostingResult first = postInvoiceBatches({1});
  ASSERT_TRUE(first.posted) << (first.reasons.empty() ? "" : first.reasons.front());
  // Batch 1, posted and emptied, is done with: the second billing goes to the open batch 10.
  bill("4", nullptr, "10");

  // Prior adds up, 20.50 + 4.00 and 1,025.00 + 200.00, while last holds the second billing only.
  EXPECT_EQ(figures(phase(1)), "24.50 1225.00 0.00 0.00 4.00 200.00");
  EXPECT_EQ(figures(phase(2)), "101.00 252.50 0.00 0.00 0.00 0.00");
  // The second invoice bills the concrete alone, and its subcontractor is paid for it.
  ARINVB_Rec inv;
  // The posting has taken the first invoice out of this table, so the first record found is the
  // second billing's.
  ASSERT_TRUE(db::first(inv, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));
  EXPECT_EQ(Decimal(inv.Amount), Decimal(200));
  EXPECT_EQ(co.count("ARDETB"), 1);
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"ItemID\" = 'Phase 1'"), Decimal(200));
  // Two, because posting the receivables batch leaves the first billing's payable waiting in its
  // own batch.
  EXPECT_EQ(co.count("APINVB"), 2);
  // Filtered by the receivable's number, or the first billing's 1,025.00 would be counted in.
  EXPECT_EQ(co.sum("APINVB", "Amount", "\"ARInvoiceID\" = " + std::to_string(inv.InvoiceID)), Decimal(200));
  // 5 % of 200.00.
  EXPECT_EQ(co.sum("APINVB", "RetentionAmount", "\"ARInvoiceID\" = " + std::to_string(inv.InvoiceID)), Decimal(10));
}

}  // namespace
