// The work-file builder: numbering, selection, copies and the composed texts.
#include <gtest/gtest.h>

#include "invoice_print/createarinvprt.h"
#include "invoice_print/printfields.h"
#include "invoice_print/tests/print_company.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/runtime/picture.h"
#include "platform/ui/script.h"

using namespace crv;
using namespace crv::ar;
using namespace printtest;

namespace {

// Calls the work-file builder directly, without the server around it, and reads back the rows it
// leaves for one pass. The tests set the limits in the same shared fields that the print windows
// fill.
class BuilderTest : public ::testing::Test {
 protected:
  PrintCompany co;
  void tag(Long batch) {
    TAG.ID = batch;
    TAGQUE.ADD();
  }
  SeenPass build(const Decimal& mode, char pass) {
    DECIMALVARIABLE = mode;
    // The builder handles one pass per call and takes it from this field; 'T' leaves types 2 and 4
    // out.
    PRINTMOD.PrintPass = static_cast<Byte>(pass);
    ui::Script s;
    ui::runWithScript(s, [] { CreateARInvPrt(); });
    return readWorkRows(pass);
  }
};

TEST_F(BuilderTest, NumberingGivesNumbersInSortedOrderAndAdvancesTheNextNumber) {
  struct Case {
    char assign;
    // Listed in the order the invoices are made, a, b, d, for 'B' and 'N'; 'A' has its own checks
    // below.
    std::vector<std::string> expected;
    ULong next;
  };
  for (const Case& c : {Case{'B', {"1041", "0900", "1042"}, 1043}, Case{'A', {"1041", "1042", "1043"}, 1044},
                        Case{'N', {"", "0900", ""}, 1041}}) {
    PrintCompany fresh;
    fresh.settings("TEST");
    const Long cust = fresh.customer("Acme");
    fresh.batch(7);
    // Sorted by invoice number: the blank ones first in key order, then "0900".
    const Long a = fresh.unposted(7, {.customer = cust});
    // Made between the two blank ones so that key order and sorted order differ: a, b, d against
    // a, d, b.
    const Long b = fresh.unposted(7, {.customer = cust, .number = "0900"});
    const Long d = fresh.unposted(7, {.customer = cust});
    TAGQUE.FREE();
    tag(7);
    AssignInvoiceNumber = static_cast<Byte>(c.assign);
    InvoiceNumber = 1041;
    PrintCondition = 'A';
    build(Decimal(0), 'T');
    // 'B' uses two numbers and ends at 1043, 'A' uses three and ends at 1044, 'N' uses none.
    EXPECT_EQ(InvoiceNumber, c.next) << c.assign;
    // 'A' numbers in the order the print sorted: blank numbers first, then 0900.
    if (c.assign == 'A') {
      EXPECT_EQ(fresh.numberOf(a), "1041");
      EXPECT_EQ(fresh.numberOf(d), "1042");
      EXPECT_EQ(fresh.numberOf(b), "1043");
    } else {
      EXPECT_EQ(fresh.numberOf(a), c.expected[0]) << c.assign;
      EXPECT_EQ(fresh.numberOf(b), c.expected[1]) << c.assign;
      EXPECT_EQ(fresh.numberOf(d), c.expected[2]) << c.assign;
    }
  }
}

TEST_F(BuilderTest, DrawNumbersGetAFreshNumberAndNeverRepeatOne) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  co.batch(3);
  // A number like "DRAW 1" counts as not yet assigned under 'B', unlike a plain "0900", which is
  // kept.
  const Long a = co.unposted(3, {.customer = cust, .number = "DRAW 1"});
  const Long b = co.unposted(3, {.customer = cust, .number = "DRAW 2"});
  tag(3);
  AssignInvoiceNumber = 'B';
  InvoiceNumber = 500;
  PrintCondition = 'A';
  build(Decimal(0), 'T');
  EXPECT_EQ(co.numberOf(a), "500");
  EXPECT_EQ(co.numberOf(b), "501");
}

TEST_F(BuilderTest, PassesSplitByTypeAndPrintConditionSkipsPrintedInvoices) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  co.batch(1);
  co.unposted(1, {.customer = cust, .type = 0, .number = "1"});
  co.unposted(1, {.customer = cust, .type = 1, .number = "2"});
  co.unposted(1, {.customer = cust, .type = 2, .number = "3"});
  co.unposted(1, {.customer = cust, .type = 4, .number = "4", .printed = 1});
  tag(1);
  PrintCondition = 'A';
  EXPECT_EQ(build(Decimal(0), 'T').rows.size(), 2u);
  auto progress = build(Decimal(0), 'P');
  ASSERT_EQ(progress.rows.size(), 2u);
  // Types 2 and 4 make up this pass; the row of type 4 is the one already printed, which 'U' drops
  // below to leave one.
  EXPECT_EQ(progress.rows[1].type, 4);
  PrintCondition = 'U';
  EXPECT_EQ(build(Decimal(0), 'P').rows.size(), 1u);
  // After a print that marks invoices printed, an unprinted-only print finds nothing.
  SetPrintedFlag = 1;
  // This build flags the two trade invoices, so the same request right after it has nothing left
  // to select.
  build(Decimal(0), 'T');
  EXPECT_TRUE(build(Decimal(0), 'T').rows.empty());
}

TEST_F(BuilderTest, CopiesNamesAndMemoTexts) {
  // Asks for four copies, so one invoice gives four work rows. Three have a label and the fourth
  // is blank; the first and last are checked for the invoice's two lines.
  co.settings("TEST", 4);
  // The semicolon divides last name from first name; the address line turns them round to "Ann
  // Brown".
  const Long cust = co.customer("Brown;Ann", [] { ARC.FinanceCharge = Decimal::fromText("1.5"); });
  co.batch(1);
  const Long id = co.unposted(1, {.customer = cust, .number = "77", .memo = "Thanks", .lines = 2});
  // The added 0.9 marks an invoice still in its batch; the plain id, as used further down, names a
  // posted one.
  auto seen = build(Decimal(id) + Decimal::fromText("0.9"), 'T');
  ASSERT_EQ(seen.rows.size(), 4u);
  EXPECT_EQ(seen.rows[0].copyLabel, "Customer Copy");
  EXPECT_EQ(seen.rows[1].copyLabel, "File Copy");
  EXPECT_EQ(seen.rows[2].copyLabel, "Office Copy");
  EXPECT_EQ(seen.rows[3].copyLabel, "");
  EXPECT_EQ(seen.rows[0].address1, "Ann Brown");
  EXPECT_EQ(seen.rows[0].lines, 2);
  EXPECT_EQ(seen.rows[3].lines, 2);
  // The finance charge sentence comes first, then the invoice's own memo on a new line.
  EXPECT_EQ(seen.rows[0].memo, "Finance Charge is computed at 1.5%.\r\nThanks");
  EXPECT_EQ(CoLine2, "Denver, CO  80202");
}

TEST_F(BuilderTest, PaidPostedInvoiceGetsThePaidNote) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  const Long id = co.posted({.customer = cust, .number = "9"}, [] {
    ARI.PayStatusFlag = "P";
    ARI.CheckNo = "1234";
    ARI.PaidDate = DATE(3, 4, 2026);
  });
  auto seen = build(Decimal(id), 'T');
  ASSERT_EQ(seen.rows.size(), 1u);
  // The date is formatted with the same picture here, so the test does not fix how @d1 writes it.
  EXPECT_EQ(seen.rows[0].memo, "Paid " + FORMAT(Date(DATE(3, 4, 2026)), parsePicture("@d1")) + " by Check #1234");
}

TEST_F(BuilderTest, ProgressFiguresAreNumbersAndAZeroContractDividesNothing) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  co.job("J1", Decimal(0), "PO-77");
  co.job("J2", Decimal(10000));
  co.posted({.customer = cust, .type = 2, .number = "1", .amount = Decimal(2000), .job = "J2"});
  const Long second =
      co.posted({.customer = cust, .type = 2, .number = "2", .amount = Decimal(3000), .job = "J2"},
                [] { ARI.Retention = Decimal(300); });
  const Long zero = co.posted({.customer = cust, .type = 2, .number = "3", .amount = Decimal(500), .job = "J1"});
  auto seen = build(Decimal(second), 'P');
  ASSERT_EQ(seen.rows.size(), 1u);
  // Billed to date is 2000 + 3000 = 5000 of a 10000 contract, which is 50 percent; the earlier
  // 2000 alone gives the prior 20. Net is 3000 less 300 retention.
  EXPECT_EQ(seen.rows[0].currentPercent, Decimal(50));
  EXPECT_EQ(seen.rows[0].priorPercent, Decimal(20));
  EXPECT_EQ(seen.rows[0].net, Decimal(2700));
  seen = build(Decimal(zero), 'P');
  ASSERT_EQ(seen.rows.size(), 1u);
  // With a contract of 0 there is nothing to divide by, so the percent must come out as 0.
  EXPECT_EQ(seen.rows[0].currentPercent, Decimal(0));
  EXPECT_EQ(seen.rows[0].purchaseOrder, "PO-77");
}

// A billing waiting in its batch on a job billed before: the billing window keeps its
// percent complete to date as a rate of eight places, worked out from the job's billings and
// this invoice. The work row's total to date comes back to the cent, so the printed billing
// adds up: total billed to date less the prior billings is this invoice.
TEST_F(BuilderTest, AnUnpostedBillingsTotalToDateLessItsPriorBillingsIsItsAmount) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J3";
    JCH.CurrentContract = Decimal::fromText("412000.00");
    JCH.Billed = Decimal::fromText("18632.63");
  });
  co.batch(4);
  const Long id = co.unposted(4, {.customer = cust, .type = 2, .number = "1029", .amount = Decimal::fromText("61800.00"),
                                  .job = "J3", .lines = 0});
  // 19.52248301 percent of 412000.00 is 80432.6300012, which has to come back as 80432.63, the
  // 18632.63 billed before plus this 61800.00. Without the rounding the last check below would
  // miss by a fraction of a cent.
  co.base.exec("UPDATE \"ARINVB\" SET \"PercentBilled\" = 19.52248301 WHERE \"InvoiceID\" = " + std::to_string(id));
  const auto seen = build(Decimal(id) + Decimal::fromText("0.9"), 'P');
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0].currentTotal, Decimal::fromText("80432.63"));
  EXPECT_EQ(seen.rows[0].prior, Decimal::fromText("18632.63"));
  EXPECT_EQ(seen.rows[0].gross, Decimal::fromText("61800.00"));
  EXPECT_EQ(seen.rows[0].currentTotal - seen.rows[0].prior, seen.rows[0].gross);
}

TEST_F(BuilderTest, ReprintComparesNumbersAsText) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  // Between "100" and "200" as text: "1000" sorts after "100" and is in, "150A" is in, "99" sorts
  // after "200" and is out, and "200" itself counts. As numbers, 1000 would fall outside.
  for (const char* n : {"1000", "150A", "99", "200", "201"}) co.posted({.customer = cust, .number = n});
  PRINTMOD.ReprintCustomerID = static_cast<ULong>(cust);
  PRINTMOD.SelectedInvoices = 1;
  PRINTMOD.InvoiceFrom = "100";
  PRINTMOD.InvoiceTo = "200";
  auto seen = build(Decimal::fromText("90909.09"), 'T');
  std::vector<std::string> numbers;
  for (const auto& r : seen.rows) numbers.push_back(r.invoiceNo);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1000", "150A", "200"}));
}

}  // namespace
