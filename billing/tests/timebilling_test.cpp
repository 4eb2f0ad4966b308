// Time billing through its window: the customers with unbilled time, the time billed at the
// employee's charge rate or, without one, at the pay, the invoice in the batch, the time lines
// marked — and the invoice posted by the invoice posting run.
#include <gtest/gtest.h>

#include "billing/billingprocedures.h"
#include "billing/tests/billing_company.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crv::billing::GenerateTimeBilling;

class TimeBilling : public ::testing::Test {
 protected:
  billtest::Company co;
};

TEST_F(TimeBilling, ACustomersTimeBecomesAnInvoiceThatThePostingRunPosts) {
  Script s;
  s.expectWindow("Time Billing")
      // Only the customer with unbilled time is listed.
      .expectRows("?Browse:1", 1)
      .press("?Proceed")
      .expectMessage("Please tag one or more Customers for billing.", "No Customers Tagged")
      .answer(BUTTON::OK)
      .pickRow("?Browse:1", "Lakeside Homes")
      .press("?Tag")
      .press("?NumberType:Radio2")
      .press("?Proceed")
      .expectMessage("A billing for $680.00 was created for Customer (2) Lakeside Homes.", "Invoice Created")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close")
      // A second run finds the time billed.
      .expectWindow("Time Billing")
      .press("?Proceed")
      .expectMessage("No invoices were created.", "No Invoices")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(s, [] { GenerateTimeBilling(); });

  ARINVB_Rec inv;
  ASSERT_TRUE(db::first(inv, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));
  EXPECT_EQ(inv.Type, 0);
  EXPECT_EQ(inv.CustomerID, 2);
  EXPECT_EQ(inv.InvoiceNo.clip(), "7001");
  EXPECT_EQ(Decimal(inv.Amount), Decimal(680));
  EXPECT_EQ(inv.DueDate, DATE(4, 10, 2026));  // day 10 of next month
  EXPECT_NE(inv.TimeBillPosition, 0);
  // 8 hours at Maria Lopez's 60.00, and Tom Baker's day at its pay of 200.00.
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"Description\" = '03/10/26; M. Lopez'"), Decimal(480));
  EXPECT_EQ(co.sum("ARDETB", "Amount", "\"Description\" = '03/11/26; T. Baker' AND \"UnitName\" = 'Hours'"), Decimal(200));
  EXPECT_EQ(co.count("PRDETAIL", "\"Billed\" = 1 AND \"InvoiceID\" = " + std::to_string(inv.InvoiceID)), 2);

  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  EXPECT_EQ(co.count("ARINV", "\"CustomerID\" = 2"), 1);
}

TEST_F(TimeBilling, ABatchThatIsNotThereIsRefusedBeforeAnythingIsWritten) {
  Script s;
  s.expectWindow("Time Billing")
      .pickRow("?Browse:1", "Lakeside Homes")
      .press("?Tag")
      .run([&] { co.exec("DELETE FROM \"ARBATCH\" WHERE \"BatchID\" = 1"); })
      .press("?Proceed")
      .expectWindow("Select an Invoice Batch")
      .press("?Close")
      .expectWindow("Time Billing")
      .press("?Close");
  runWithScript(s, [] { GenerateTimeBilling(); });
  EXPECT_EQ(co.count("ARINVB"), 0);
  EXPECT_EQ(co.count("PRDETAIL", "\"Billed\" = 1"), 0);
}

TEST_F(TimeBilling, DatesOutsideTheLimitStayUnbilled) {
  Script s;
  s.expectWindow("Time Billing")
      .check("?SelectDates")
      .type("?DateFrom", "03/11/26")
      .type("?DateTo", "03/31/26")
      .pickRow("?Browse:1", "Lakeside Homes")
      .press("?Tag")
      .press("?Proceed")
      .expectMessage("A billing for $200.00 was created for Customer (2) Lakeside Homes.", "Invoice Created")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close")
      .expectWindow("Time Billing")
      .press("?Close");
  runWithScript(s, [] { GenerateTimeBilling(); });
  EXPECT_EQ(co.count("PRDETAIL", "\"Billed\" = 0"), 1);
  EXPECT_EQ(co.count("ARINVB", "\"InvoiceNo\" = 'Time Bill'"), 1);
}

}  // namespace
