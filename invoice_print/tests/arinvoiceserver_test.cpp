// The print server: passes, the format chooser, and runs that do not print.
#include <gtest/gtest.h>

#include <functional>

#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/printfields.h"
#include "invoice_print/tests/print_company.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"

using namespace crv;
using namespace crv::ar;
using namespace printtest;

namespace {

// Runs the print server against a small company made afresh for each test. PrintCompany records
// the passes it is handed in co.seen, while the tags and limits are shared globals that mixedBatch
// or the test itself has to set.
class ServerTest : public ::testing::Test {
 protected:
  PrintCompany co;
  Long cust = 0;

  // A tagged batch holding one invoice of each type.
  std::vector<Long> mixedBatch() {
    cust = co.customer("Acme");
    co.batch(1);
    std::vector<Long> ids;
    // Types 0 and 1 belong to the trade pass, 2 and 4 to the progress pass, so a full run sees two
    // invoices in each.
    for (Byte type : {0, 1, 2, 4}) ids.push_back(co.unposted(1, {.customer = cust, .type = type}));
    TAG.ID = 1;
    TAGQUE.ADD();
    AssignInvoiceNumber = 'B';
    InvoiceNumber = 100;
    PrintCondition = 'U';
    SetPrintedFlag = 1;
    return ids;
  }
  void run(ui::Script& s, const Decimal& mode) {
    DECIMALVARIABLE = mode;
    ui::runWithScript(s, [] { ARInvoiceServer(); });
  }
};

TEST_F(ServerTest, TaggedBatchesPrintATradeThenAProgressPassAndLeaveNoRows) {
  co.settings("TEST");
  auto ids = mixedBatch();
  ui::Script s;
  run(s, Decimal(0));
  ASSERT_EQ(co.seen.size(), 2u);
  EXPECT_EQ(co.seen[0].pass, 'T');
  EXPECT_EQ(co.seen[0].rows.size(), 2u);
  EXPECT_EQ(co.seen[1].pass, 'P');
  EXPECT_EQ(co.seen[1].rows.size(), 2u);
  EXPECT_EQ(co.workRows(), 0);
  for (Long id : ids) EXPECT_EQ(co.printedOf(id), 1);
  // Numbers run on from the trade pass to the progress pass: 100 and 101, then 102 and 103, which
  // leaves 104 as the next.
  EXPECT_EQ(co.numberOf(ids[0]), "100");
  EXPECT_EQ(co.numberOf(ids[2]), "102");
  EXPECT_EQ(InvoiceNumber, 104u);
  EXPECT_EQ(co.base.count("SYSTEMS", "\"NextARInvoice\" = 104"), 1);
}

TEST_F(ServerTest, TheChosenInvoiceTypesAreThePassesThatRun) {
  co.settings("TEST");
  auto ids = mixedBatch();
  InvoiceTypes = 'P';
  ui::Script s;
  run(s, Decimal(0));
  ASSERT_EQ(co.seen.size(), 1u);
  EXPECT_EQ(co.seen[0].pass, 'P');
  EXPECT_EQ(co.printedOf(ids[0]), 0);
  EXPECT_EQ(co.printedOf(ids[2]), 1);
  // InvoiceTypes is global and outlives the fixture, so the choice is taken back for the tests
  // that follow.
  InvoiceTypes = ' ';
}

TEST_F(ServerTest, AnUnknownFormatStopsBeforeAnythingIsNumberedFlaggedOrBuilt) {
  for (const char* code : {"", "9040A", "test", "TESTX"}) {
    // A company of its own for each code; the tag queue is global and has to be emptied by hand
    // below.
    PrintCompany fresh;
    fresh.settings(code);
    const Long c = fresh.customer("Acme");
    fresh.batch(1);
    const Long id = fresh.unposted(1, {.customer = c});
    TAGQUE.FREE();
    TAG.ID = 1;
    TAGQUE.ADD();
    AssignInvoiceNumber = 'B';
    InvoiceNumber = 100;
    SetPrintedFlag = 1;
    PrintCondition = 'U';
    ui::Script s;
    s.expectMessage("Invalid Invoice Format", "NOTE...");
    DECIMALVARIABLE = 0;
    ui::runWithScript(s, [] { ARInvoiceServer(); });
    EXPECT_TRUE(fresh.seen.empty()) << code;
    EXPECT_EQ(fresh.numberOf(id), "") << code;
    EXPECT_EQ(fresh.printedOf(id), 0) << code;
    EXPECT_EQ(fresh.workRows(), 0) << code;
    // Still 100, which shows the format is checked ahead of numbering.
    EXPECT_EQ(InvoiceNumber, 100u) << code;
  }
}

TEST_F(ServerTest, AFormatThatDidNotPrintChangesNothing) {
  // The trailing blanks must not matter: this still finds the same format as "TEST", as the two
  // passes below show.
  co.settings("TEST   ");
  auto ids = mixedBatch();
  co.outcome = InvoicePrintOutcome::NotPrinted;
  ui::Script s;
  run(s, Decimal(0));
  // Both passes are tried; a first pass that did not print does not stop the second.
  EXPECT_EQ(co.seen.size(), 2u);
  for (Long id : ids) {
    EXPECT_EQ(co.printedOf(id), 0);
    EXPECT_EQ(co.numberOf(id), "");
  }
  EXPECT_EQ(InvoiceNumber, 100u);
  EXPECT_EQ(co.workRows(), 0);
}

TEST_F(ServerTest, WriteBackKeepsWhatAnotherUserChangedMeanwhile) {
  co.settings("TEST");
  auto ids = mixedBatch();
  // Changes the row between the server's read of it and its write-back, as a second user would.
  co.duringPrint = [&] {
    co.base.exec("UPDATE \"ARINVB\" SET \"Memo\" = 'changed meanwhile' WHERE \"InvoiceID\" = " +
                 std::to_string(ids[0]));
  };
  ui::Script s;
  run(s, Decimal(0));
  // All three values must be in one row: a write-back of the whole record as first read would put
  // the old memo back.
  EXPECT_EQ(co.base.count("ARINVB", "\"Memo\" = 'changed meanwhile' AND \"InvoiceNo\" = '100' AND \"PrintFlag\" = 1"), 1);
}

TEST_F(ServerTest, SingleFinanceChargeUsesTheTradePass) {
  co.settings("TEST");
  cust = co.customer("Acme");
  co.batch(1);
  const Long fc = co.unposted(1, {.customer = cust, .type = 4, .number = "FC1"});
  ui::Script s;
  // The whole part is the invoice id and the fraction marks an invoice still in its batch, so id 7
  // is asked for as 7.9. In a tagged run a type 4 invoice goes to the progress pass; printed
  // singly it goes to the trade pass.
  run(s, Decimal(fc) + Decimal::fromText("0.9"));
  ASSERT_EQ(co.seen.size(), 1u);
  EXPECT_EQ(co.seen[0].pass, 'T');
  // 12.5 reads invoice 12 of the batch: none here, so nothing prints.
  co.seen.clear();
  ui::Script missing;
  missing.expectMessage("The invoice to print was not found; it may have been posted or deleted.");
  run(missing, Decimal::fromText("12.5"));
  EXPECT_TRUE(co.seen.empty());
}

// A run that finds nothing to print asks nothing, prints nothing and says so.
TEST_F(ServerTest, ARunWithNothingToPrintSaysSo) {
  co.settings("TEST");
  struct Case {
    const char* what;
    std::function<void()> setUp;
    const char* mode;
    const char* told;
  };
  const Case cases[] = {
      {"no batch tagged", [] { TAGQUE.FREE(); }, "0",
       "No invoice in the tagged batches meets the printing limits.|Nothing was printed."},
      {"only printed invoices, unprinted asked for",
       [this] {
         // The queue is emptied first because mixedBatch adds a tag without clearing earlier ones;
         // the flags are then all set to 1, which 'U' rejects.
         TAGQUE.FREE();
         mixedBatch();
         co.base.exec("UPDATE \"ARINVB\" SET \"PrintFlag\" = 1");
       },
       "0", "No invoice in the tagged batches meets the printing limits.|Nothing was printed."},
      {"a reprint of a customer without invoices", [] { PRINTMOD.ReprintCustomerID = 999; }, "90909.09",
       "No posted invoice meets the reprint limits.|Nothing was printed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    co.seen.clear();
    ui::Script s;
    s.expectMessage(c.told, "Invoice Printing");
    run(s, Decimal::fromText(c.mode));
    EXPECT_TRUE(co.seen.empty());
    EXPECT_EQ(co.workRows(), 0);
  }
  TAGQUE.FREE();
}

TEST_F(ServerTest, AlignmentPrintsTheTwoSamples) {
  co.settings("TEST");
  co.customer("Acme");
  ui::Script s;
  // No invoice or batch is set up: the samples are made up for the run and, as the last check
  // shows, removed again.
  run(s, Decimal(999998888));
  ASSERT_EQ(co.seen.size(), 2u);
  ASSERT_EQ(co.seen[0].rows.size(), 1u);
  EXPECT_EQ(co.seen[0].rows[0].description, "Dummy Trade Invoice");
  EXPECT_EQ(co.seen[0].rows[0].lines, 3);
  ASSERT_EQ(co.seen[1].rows.size(), 1u);
  EXPECT_EQ(co.seen[1].rows[0].description, "Dummy Progress Billing");
  EXPECT_EQ(co.seen[1].rows[0].net, Decimal(18000));
  EXPECT_EQ(co.workRows(), 0);
}

TEST_F(ServerTest, EmailTextsTakeTheCompanyAndTheSignature) {
  co.settings("TEST", 1, [] {
    SYS.InvoiceEmailSubject = "Invoice from [company] - [COMPANY]";
    SYS.InvoiceEmailBody = "Please find your invoice attached.";
  });
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.Signature = "Ann at the office";
  });
  // An empty tag queue is enough here, since the texts are composed even when the run finds
  // nothing to print.
  TAGQUE.FREE();
  ui::Script s;
  s.expectMessage("No invoice in the tagged batches meets the printing limits.|Nothing was printed.", "Invoice Printing");
  run(s, Decimal(0));
  // The placeholder is matched by case: [company] is replaced, [COMPANY] stays as written.
  EXPECT_EQ(PRINTMOD.EmailSubject, "Invoice from Corvane Builders - [COMPANY]");
  EXPECT_EQ(PRINTMOD.EmailBody, "Please find your invoice attached.\rAnn at the office");
}

TEST_F(ServerTest, PrintTypeQuestionSetsThePreviewChoice) {
  co.settings("ASKS");
  registerInvoiceFormat({.code = "ASKS",
                         .trade = [](const InvoicePrintRequest& r) {
                           // Reports success only for a preview, so a printed flag on a trade
                           // invoice proves the answer reached that pass.
                           return r.previewForEmail ? InvoicePrintOutcome::Printed : InvoicePrintOutcome::NotPrinted;
                         },
                         .progress = [](const InvoicePrintRequest&) { return InvoicePrintOutcome::Printed; },
                         .asksPrintType = true,
                         .ready = {}});
  auto ids = mixedBatch();
  ui::Script s;
  // One question per pass: 2 picks the preview for the trade pass, 1 the pre-printed form for the
  // progress pass, so the choice ends at 0.
  s.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(2);
  s.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(1);
  run(s, Decimal(0));
  EXPECT_EQ(PRINTMOD.PreviewForEmail, 0);
  EXPECT_EQ(co.printedOf(ids[0]), 1);
  // Escape leaves the question: the choice stays as it was (preview) and the pass prints.
  PRINTMOD.PreviewForEmail = 1;
  // Cleared so the unprinted-only condition selects the same invoices again.
  co.base.exec("UPDATE \"ARINVB\" SET \"PrintFlag\" = 0");
  ui::Script left;
  left.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(0);
  left.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(0);
  run(left, Decimal(0));
  EXPECT_EQ(PRINTMOD.PreviewForEmail, 1);
  EXPECT_EQ(co.printedOf(ids[0]), 1);
  EXPECT_EQ(co.workRows(), 0);
  // The registry outlives the test, so the format is taken out again.
  unregisterInvoiceFormat("ASKS");
}

}  // namespace
