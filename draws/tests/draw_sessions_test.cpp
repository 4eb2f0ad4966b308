// The draw's two postings among other users: no transaction is open while the draw asks, so
// another user's save goes through at once; what another user changed meanwhile is neither
// written back over nor billed from a stale answer; and a session killed in the middle of the
// billing leaves the draw either billed whole or untouched, never billed twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "draws/drawprocedures.h"
#include "draws/drawwork.h"
#include "draws/tests/draw_company.h"
#include "draws/tests/draw_texts.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::draws;
using drawtest::kBillingDone;
using drawtest::kCreateInvoice;
using drawtest::kFinishNoBilling;
using drawtest::kNoBilling;
using drawtest::kPostingDone;


std::string finishBilling(const char* amount) {
  return std::string("A billing for ") + amount +
         " has been created in|AR Invoice Batch number 1.|Do you wish to finish or undo this process?";
}

// Another user, on a connection of their own, saves an invoice of batch 1 with a line, waiting
// at most a second for the tables: it must not wait on the draw's question.
void anotherUserSavesAnInvoice(const char* number) {
  std::thread other([number] {
    {
      db::Transaction t({ARINVB, ARDETB}, 1);
      ASSERT_TRUE(t.ok()) << "another user could not save while the draw asked: " << ERROR();
      ARINVB_Rec inv;
      CLEAR(inv);
      inv.BatchNo = "1";
      inv.CustomerID = 1;
      inv.InvoiceNo = number;
      inv.Amount = 75;
      ASSERT_FALSE(db::add(inv).failed()) << ERROR();
      ARDETB_Rec line;
      CLEAR(line);
      line.InvoiceID = inv.InvoiceID;
      line.Description = "Call-out";
      line.Amount = 75;
      ASSERT_FALSE(db::add(line).failed()) << ERROR();
      EXPECT_TRUE(t.commit()) << ERROR();
    }
    db::closeConnection();
  });
  other.join();
}

// The draw billings waiting in the batches, read as the batch list reads them.
std::vector<ARINVB_Rec> drawBillings() {
  std::vector<ARINVB_Rec> all, draws;
  EXPECT_FALSE(db::collect(all, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; })
                   .failed());
  for (const ARINVB_Rec& i : all)
    if (i.AIADraw == 1) draws.push_back(i);
  return draws;
}
// The one draw billing there is, of `amount` with `retention` held.
bool oneDrawBilling(const Decimal& amount, const Decimal& retention) {
  const std::vector<ARINVB_Rec> d = drawBillings();
  return d.size() == 1 && Decimal(d[0].Amount) == amount && Decimal(d[0].Retention) == retention;
}

void openForm(Script& s) { s.expectWindow("Contractor Draw Job Selection").pickRow("?Browse:1", "J1").press("?Change"); }
void closeForm(Script& s) { s.press("?OK").expectWindow("Contractor Draw Job Selection").press("?Close"); }

// The draw form's billing up to its "Finish|Undo", with `meanwhile` run as it asks.
Script& billUpToTheQuestion(Script& s, const std::function<void()>& meanwhile) {
  openForm(s);
  return s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(1)
      .expectWindow("Create an A/R Invoice from a Draw Request")
      .press("?Proceed")
      .run(meanwhile);
}

class DrawSessions : public ::testing::Test {
 protected:
  drawtest::Company co;

  // An invoice of the job posted by another user's posting run while the draw form is open;
  // then the draw is posted, with or without a billing.
  void postWhileAPostingRunBillsTheJob(bool billing);
};

TEST_F(DrawSessions, AnotherUserSavesAtOnceWhileTheBillingAsksFinishOrUndo) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 400; });
  for (const bool finish : {false, true}) {
    Script s;
    billUpToTheQuestion(s, [&] { anotherUserSavesAnInvoice(finish ? "B-2" : "B-1"); })
        .expectMessage(finishBilling("$400.00"), "Confirm Invoice Creation", ICON::Question)
        .answer(finish ? 1 : 2);
    if (finish)
      s.expectMessage(kBillingDone, "Process Complete", ICON::Tick).answer(BUTTON::OK).expectText("?JCH:AppNo", "3");
    else
      s.expectMessage("Billing creation has been cancelled and the draw figures|have been restored.", "Undo Completed",
                      ICON::Asterisk)
          .answer(BUTTON::OK)
          .expectText("?JCH:AppNo", "2");
    closeForm(s);
    runWithScript(s, [] { BrowseAIA(); });
    EXPECT_EQ(co.count("ARINVB", "\"InvoiceNo\" LIKE 'B-%'"), finish ? 2 : 1) << "the other user's invoices";
    EXPECT_EQ(drawBillings().size(), finish ? 1u : 0u);
    if (finish) {
      EXPECT_TRUE(oneDrawBilling(400, 0));
    }
    EXPECT_EQ(co.job().AppNo.clip(), finish ? "3" : "2");
    EXPECT_EQ(Decimal(co.phase(1).PriorBilled), Decimal(finish ? 400 : 0));
  }
}

TEST_F(DrawSessions, AnotherUserSavesAtOnceWhileThePostingWithoutBillingAsks) {
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 500;
    p.CurrentStoredMaterial = 300;
  });
  Script s;
  openForm(s);
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(2)
      .expectMessage(kNoBilling, "Confirm Posting with NO BILLING", ICON::Question)
      .answer(1)
      .expectWindow("Select Stored Materials to Transfer")
      .run([] { anotherUserSavesAnInvoice("B-1"); })
      .press("?OK")
      .run([] { anotherUserSavesAnInvoice("B-2"); })
      .expectMessage(kFinishNoBilling, "Confirm Draw Posting WITHOUT Billing", ICON::Question)
      .answer(1)
      .expectMessage(kPostingDone, "Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .expectText("?JCH:AppNo", "3");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(co.count("ARINVB", "\"InvoiceNo\" LIKE 'B-%'"), 2);
  const JCPHASE_Rec p = co.phase(1);
  EXPECT_EQ(Decimal(p.PriorBilled), Decimal(800));
  EXPECT_EQ(Decimal(p.CurrentStoredMaterial), Decimal(0));
}

// The user answered for 400.00; another user raised the work to 600.00 before the answer. The
// billing is not written from the answer given about something else.
TEST_F(DrawSessions, ABillingWhoseDrawChangedWhileItAskedWritesNothing) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 400; });
  Script s;
  billUpToTheQuestion(s,
                      [&] {
                        std::thread other([&] {
                          co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 600; });
                          db::closeConnection();
                        });
                        other.join();
                      })
      .expectMessage(finishBilling("$400.00"), "Confirm Invoice Creation", ICON::Question)
      .answer(1)
      .expectMessage("The draw of job J1 was changed by another user while the billing waited for your answer; "
                     "nothing was written. Please look at the draw and try again.")
      .answer(BUTTON::OK)
      .expectText("?JCH:AppNo", "2");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.job().AppNo.clip(), "2");
  EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(600));
  EXPECT_EQ(co.count("JCBILLHD", "\"Posted\" = 1 AND \"AppNo\" = 2"), 0);
}

// An invoice of the job posted by another user's posting run while the draw form was open: the
// draw's advance to the next application keeps the job's billed and retained figures the run
// wrote, with or without a billing.
void DrawSessions::postWhileAPostingRunBillsTheJob(bool billing) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 400; });
  const auto postingRunMeanwhile = [&] {
    std::thread other([&] {
      TestCompany::add(ARINVB, [] {
        ARIB.BatchNo = "1";
        ARIB.CustomerID = 1;
        ARIB.JobID = "J1";
        ARIB.InvoiceNo = "T-300";
        ARIB.InvoiceDate = TODAY();
        ARIB.DueDate = TODAY() + 30;
        ARIB.ARAccount = "1200";
        ARIB.IncomeAccount = "4000";
        ARIB.Amount = 300;
        ARIB.PreTaxAmount = 300;
        ARIB.Retention = 15;
        ARIB.Type = 2;  // a progress billing: billed and retained on the job
      });
      const Long invoice = ARIB.InvoiceID;
      TestCompany::add(ARDETB, [&] {
        ARDB.InvoiceID = invoice;
        ARDB.SequenceNo = 1;
        ARDB.Description = "Extra excavation";
        ARDB.IncomeAccount = "4000";
        ARDB.Quantity = 1;
        ARDB.UnitPrice = 300;
        ARDB.Amount = 300;
      });
      const InvoicePostingResult r = postInvoiceBatches({1});
      EXPECT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
      db::closeConnection();
    });
    other.join();
    EXPECT_EQ(Decimal(co.job().Billed), Decimal(2300)) << "the posting run billed the job";
  };
  Script s;
  openForm(s);
  s.expectWindow("Contractor Draw Request  (Harbor Office)")
      .run(postingRunMeanwhile)
      .press("?ProgressBilling")
      .expectMessage(kCreateInvoice, "Create A/R Invoice?", ICON::Question);
  if (billing) {
    s.answer(1)
        .expectWindow("Create an A/R Invoice from a Draw Request")
        .press("?Proceed")
        .expectMessage(finishBilling("$400.00"), "Confirm Invoice Creation", ICON::Question)
        .answer(1)
        .expectMessage(kBillingDone, "Process Complete", ICON::Tick);
  } else {
    s.answer(2)
        .expectMessage(kNoBilling, "Confirm Posting with NO BILLING", ICON::Question)
        .answer(1)
        .expectMessage(kFinishNoBilling, "Confirm Draw Posting WITHOUT Billing", ICON::Question)
        .answer(1)
        .expectMessage(kPostingDone, "Process Complete", ICON::Tick);
  }
  s.answer(BUTTON::OK).expectText("?JCH:AppNo", "3");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  const JCHEADER_Rec j = co.job();
  EXPECT_EQ(j.AppNo.clip(), "3");
  EXPECT_EQ(Decimal(j.Billed), Decimal(2300));
  EXPECT_EQ(Decimal(j.Retained), Decimal(115));
}

TEST_F(DrawSessions, TheBillingKeepsTheJobFiguresAPostingRunWroteWhileTheFormWasOpen) {
  postWhileAPostingRunBillsTheJob(true);
}

TEST_F(DrawSessions, ThePostingWithoutBillingKeepsTheJobFiguresAPostingRunWroteWhileTheFormWasOpen) {
  postWhileAPostingRunBillsTheJob(false);
}

// Another session posted the same application meanwhile: the job is not moved on a second time.
TEST_F(DrawSessions, AnApplicationPostedByAnotherSessionMeanwhileIsNotPostedAgain) {
  co.setPhase(1, [](JCPHASE_Rec& p) { p.CurrentBilled = 400; });
  JCHEADER_Rec stale = co.job();
  co.setJob([](JCHEADER_Rec& j) { j.AppNo = "3"; });
  bool kept = true;
  const Outcome o = postWithoutBilling(stale, TODAY(), 0, {}, kept);
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(kept);
  EXPECT_NE(o.failure.find("Application 2 of job J1 was posted by another user meanwhile."), std::string::npos)
      << o.failure;
  EXPECT_EQ(co.job().AppNo.clip(), "3");
  EXPECT_EQ(Decimal(co.phase(1).CurrentBilled), Decimal(400)) << "nothing moved";
}

// A session killed during the draw billing — at its question, or at any moment after the
// answer while the billing is written — leaves the draw billed whole or untouched; the billing
// run again then bills it once.
TEST(DrawSessionKilled, ASessionKilledDuringTheBillingLeavesItWholeOrUntouchedAndNeverTwice) {
  // Microseconds after the answer; -1: killed while the question is on the screen.
  for (const int delay : {-1, 0, 2000, 8000, 20000, 60000, 200000}) {
    SCOPED_TRACE("killed " + (delay < 0 ? std::string("at the question") : std::to_string(delay) + " us after the answer"));
    drawtest::Company company;
    company.setPhase(1, [](JCPHASE_Rec& p) {
      p.CurrentBilled = 400;
      p.CurrentRetainage = 20;
    });
    db::closeConnection();  // the session opens its own
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t session = ::fork();
    ASSERT_GE(session, 0);
    if (session == 0) {
      ::close(ready[0]);
      Script s;
      billUpToTheQuestion(s, [&] {
        const char at = 'Q';
        (void)!::write(ready[1], &at, 1);
        if (delay < 0)
          for (;;) ::pause();  // the question stays on the screen until the session dies
      })
          .expectMessage(finishBilling("$400.00"), "Confirm Invoice Creation", ICON::Question)
          .answer(1)
          .expectMessage(kBillingDone, "Process Complete", ICON::Tick)
          .answer(BUTTON::OK);
      closeForm(s);
      runWithScript(s, [] { BrowseAIA(); });
      for (;;) ::pause();  // finished: waits for its kill all the same
    }
    ::close(ready[1]);
    char at = 0;
    const bool reached = ::read(ready[0], &at, 1) == 1;
    ::close(ready[0]);
    if (delay > 0) ::usleep(static_cast<useconds_t>(delay));
    ::kill(session, SIGKILL);
    int status = 0;
    ::waitpid(session, &status, 0);
    ASSERT_TRUE(reached) << "the session never reached the question";
    ASSERT_TRUE(WIFSIGNALED(status));

    // Whole or untouched.
    const bool billed = company.count("ARINVB", "\"AIADraw\" = 1") == 1;
    const JCPHASE_Rec p = company.phase(1);
    if (billed) {
      EXPECT_TRUE(oneDrawBilling(400, 20));
      EXPECT_EQ(company.job().AppNo.clip(), "3");
      EXPECT_EQ(Decimal(p.PriorBilled), Decimal(400));
      EXPECT_EQ(Decimal(p.CurrentBilled), Decimal(0));
      EXPECT_EQ(company.count("JCBILLHD", "\"AppNo\" = 2 AND \"Posted\" = 1 AND \"InvoiceID\" <> 0"), 1);
    } else {
      EXPECT_EQ(company.count("ARINVB"), 0);
      EXPECT_EQ(company.job().AppNo.clip(), "2");
      EXPECT_EQ(Decimal(p.PriorBilled), Decimal(0));
      EXPECT_EQ(Decimal(p.CurrentBilled), Decimal(400));
      EXPECT_EQ(company.count("JCBILLHD", "\"Posted\" = 1 AND \"AppNo\" = 2"), 0);
    }
    if (delay < 0) {
      EXPECT_FALSE(billed) << "killed at the question, nothing is written";
    }

    // Run again: billed once, whatever the kill left.
    JCHEADER_Rec job = company.job();
    BillingRequest req;
    req.batchID = 1;
    req.billingDate = TODAY();
    req.applicationDate = TODAY();
    req.drawNumber = appNumber(job);
    const BillingResult again =
        generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
    EXPECT_EQ(again.stop, billed ? BillingResult::Stop::Exists : BillingResult::Stop::None) << again.failure;
    EXPECT_EQ(company.count("ARINVB", "\"AIADraw\" = 1"), 1);
    EXPECT_TRUE(oneDrawBilling(400, 20)) << "billed once";
    EXPECT_EQ(Decimal(company.phase(1).PriorBilled), Decimal(400)) << "the work is billed once";
    EXPECT_EQ(Decimal(company.phase(1).PriorRetainage), Decimal(20));
    db::closeConnection();
  }
}

// Killed inside the billing's transaction, as it is about to commit once the user answered
// Finish: nothing of the billing is written and no invoice number is used; the billing made
// again from the window bills the draw whole, and a run after that finds it billed.
TEST(DrawSessionKilled, ABillingKilledInsideItsTransactionWritesNothingAndBillsOnceAfter) {
  drawtest::Company company;
  company.setPhase(1, [](JCPHASE_Rec& p) {
    p.CurrentBilled = 400;
    p.CurrentRetainage = 20;
  });
  const auto toFinish = [](Script& s) -> Script& {
    return billUpToTheQuestion(s, [] {})
        .expectMessage(finishBilling("$400.00"), "Confirm Invoice Creation", ICON::Question)
        .answer(1);
  };
  ASSERT_TRUE(killedInside([&](const std::function<void()>& stop) {
    posting::runWrittenHook = stop;
    Script s;
    toFinish(s);
    runWithScript(s, [] { BrowseAIA(); });
  }));
  EXPECT_EQ(company.count("ARINVB"), 0);
  EXPECT_EQ(company.count("ARDETB"), 0);
  EXPECT_EQ(company.count("JCBILLHD", "\"Posted\" = 1 AND \"AppNo\" = 2"), 0);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 5001"), 1) << "no invoice number used";
  EXPECT_EQ(company.job().AppNo.clip(), "2");
  EXPECT_EQ(Decimal(company.phase(1).CurrentBilled), Decimal(400));
  EXPECT_EQ(Decimal(company.phase(1).PriorBilled), Decimal(0));

  Script s;
  toFinish(s).expectMessage(kBillingDone, "Process Complete", ICON::Tick).answer(BUTTON::OK).expectText("?JCH:AppNo", "3");
  closeForm(s);
  runWithScript(s, [] { BrowseAIA(); });
  EXPECT_TRUE(oneDrawBilling(400, 20));
  EXPECT_EQ(company.count("JCBILLHD", "\"AppNo\" = 2 AND \"Posted\" = 1 AND \"InvoiceID\" <> 0"), 1);

  JCHEADER_Rec job = company.job();
  BillingRequest req;
  req.batchID = 1;
  req.billingDate = TODAY();
  req.applicationDate = TODAY();
  req.drawNumber = appNumber(job);
  const BillingResult again = generateBilling(job, req, [](const Decimal&, const std::string&) { return true; });
  EXPECT_EQ(again.stop, BillingResult::Stop::Exists) << again.failure;
  EXPECT_EQ(company.count("ARINVB", "\"AIADraw\" = 1"), 1) << "billed once";
  EXPECT_EQ(Decimal(company.phase(1).PriorBilled), Decimal(400));
  db::closeConnection();
}

}  // namespace
