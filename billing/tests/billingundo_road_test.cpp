// A billing deleted from the invoice batch list, in the windows: the automatic job billing and
// the time billing are made as the clerk makes them, the invoice deleted from the list that
// opens after the run — and the job's transactions, cost-code figures and time lines are as
// they were before the run.
#include <gtest/gtest.h>

#include <string>

#include "billing/billingprocedures.h"
#include "billing/tests/billing_company.h"
#include "platform/suite/crvmisc/invoicerelations.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

constexpr const char* kAutoDelete =
    "This will delete the highlighted Automatic Job Billing |invoice.  It will also restore the associated G/L "
    "|Transactions to their unbilled status.||Are you sure you want to delete the highlighted record?";
constexpr const char* kTimeDelete =
    "This will delete the highlighted Time Billing invoice|It will also restore the associated Timesheets to "
    "|their unbilled status.||Are you sure you want to delete the highlighted record?";

class BillingUndoRoad : public ::testing::Test {
 protected:
  billtest::Company co;

  // As the program starts: an invoice deleted takes its lines with it.
  void SetUp() override { registerInvoiceRelations(); }

  // What a billing run writes and its delete gives back.
  std::string state() const {
    auto d = [&](const char* table, const char* column) { return co.sum(table, column).toString(2); };
    auto n = [&](const char* table, const char* where = "") { return std::to_string(co.count(table, where)); };
    return "invoices " + n("ARINVB") + ", lines " + n("ARDETB") + "; unbilled transactions " +
           n("GLTRANS", "\"Billed\" = 0 AND \"BillingInvoiceID\" = 0") + ", billed " + d("GLTRANS", "BillingAmount") +
           "; cost billed to date " + d("JCCOST", "BilledToDate") + ", current " + d("JCCOST", "CurrentBilling") +
           "; unbilled time " + n("PRDETAIL", "\"Billed\" = 0 AND \"InvoiceID\" = 0") + ", billed " +
           d("PRDETAIL", "BilledAmount");
  }
};

TEST_F(BillingUndoRoad, AnAutomaticJobBillingDeletedFromItsBatchPutsTheJobBack) {
  const std::string before = state();
  Script s;
  s.expectWindow("Auto Billing Job Selection")
      .pickRow("?Browse:1", "J100")
      .press("?Tag")
      .press("?Proceed")
      .expectWindow("Create Automatic Job Billings")
      .press("?Numbering:Radio2")
      .press("?Proceed")
      .expectMessage("A billing for $2,485.00 was created for Job (J100) Harbor Office.", "Billing Created")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:2", 1)
      .run([&] {
        EXPECT_NE(state(), before);
        EXPECT_EQ(co.sum("JCCOST", "BilledToDate"), Decimal(2485));
      })
      .press("?Delete")
      .expectMessage(kAutoDelete, "Confirm Auto Job Billing Delete")
      .answer("&Yes")
      .expectRows("?Browse:2", 0)
      .press("?Close")
      .expectWindow("Auto Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { billing::BrowseAutoJob(); });
  EXPECT_EQ(state(), before);
}

TEST_F(BillingUndoRoad, ATimeBillingDeletedFromItsBatchLeavesTheTimeUnbilled) {
  const std::string before = state();
  Script s;
  s.expectWindow("Time Billing")
      .check("?SelectDates", false)  // all the time, whatever an earlier run limited
      .pickRow("?Browse:1", "Lakeside Homes")
      .press("?Tag")
      .press("?NumberType:Radio2")
      .press("?Proceed")
      .expectMessage("A billing for $680.00 was created for Customer (2) Lakeside Homes.", "Invoice Created")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .run([&] { EXPECT_EQ(co.count("PRDETAIL", "\"Billed\" = 1"), 2); })
      .press("?Delete")
      .expectMessage(kTimeDelete, "Confirm Time Billing Delete")
      .answer("&Yes")
      .expectRows("?Browse:2", 0)
      .press("?Close")
      // The time is there to bill again.
      .expectWindow("Time Billing")
      .expectRows("?Browse:1", 1)
      .press("?Close");
  runWithScript(s, [] { billing::GenerateTimeBilling(); });
  EXPECT_EQ(state(), before);
}

}  // namespace
