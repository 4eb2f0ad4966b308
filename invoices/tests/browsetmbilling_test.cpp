#include "invoices/browsetmbilling.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

Decimal d(const char* text) { return Decimal::fromText(text); }

std::string seenJob, seenBatch;
Decimal seenAmount;
void invoiceStandIn() {
  seenJob = INVMOD.TMBillingJobID.clip();
  seenAmount = INVMOD.TMBillingAmount;
  seenBatch = ARIB.BatchNo.clip();
  GLOBALRESPONSE = RequestCancelled;
}

void addJob(const char* id, const char* name, const char* type, const char* contract, const char* billed,
            Byte active = 1, Byte closed = 0) {
  TestCompany::add(JCHEADER, [&] {
    JCH.JobID = id;
    JCH.JobName = name;
    JCH.BillingType = type;
    JCH.CurrentContract = d(contract);
    JCH.Billed = d(billed);
    JCH.Active = active;
    JCH.Closed = closed;
  });
}

class TMBillingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addJob("20", "zeta works", "T", "3000", "0");
    addJob("100", "Alpha Plaza", "T", "0", "0");
    addJob("300", "Billed Job", "T", "3000", "1000");
    addJob("400", "Fixed Price", "F", "5000", "0");
    addJob("500", "Old Job", "T", "1000", "0", 1, 1);
    TestCompany::add(JCCOST, [] {
      JCC.RecordID = "a";
      JCC.JobID = "20";
      JCC.CostCode = "100";
      JCC.CostToDate = d("120.50");
    });
    TestCompany::add(JCCOST, [] {
      JCC.RecordID = "b";
      JCC.JobID = "20";
      JCC.CostCode = "200";
      JCC.CostToDate = d("79.50");
    });
  }
  Company company;
};

TEST_F(TMBillingTest, FiltersSortingAndTheLocator) {
  Script s;
  s.expectWindow("Time & Material Job Billings")
      .expectRows("?Jobs", 2)
      .expectRow("?Jobs", 1, {"100", "Alpha Plaza", "", "0.00", "0.00", "0.00", "0%"})
      .expectRow("?Jobs", 2, {"20", "zeta works", "", "200.00", "3,000.00", "0.00", "0%"})
      .check("?UnbilledOnly", false)
      .expectRows("?Jobs", 3)
      .expectRow("?Jobs", 3, {"300", "Billed Job", "", "0.00", "3,000.00", "1,000.00", "33%"})
      .clickHeader("?Jobs", 1)
      .expectRow("?Jobs", 1, {"300", "Billed Job", "", "0.00", "3,000.00", "1,000.00", "33%"})
      .clickHeader("?Jobs", 2)
      .expectRow("?Jobs", 1, {"100", "Alpha Plaza", "", "0.00", "0.00", "0.00", "0%"})
      .type("?Locator", "zeta")
      .expectSelected("?Jobs", 3)
      .check("?ShowClosed")
      .expectRows("?Jobs", 4)
      .expectSelected("?Jobs", 4)
      .press("?Close");
  runWithScript(s, [] { BrowseTMBilling(); });
}

TEST_F(TMBillingTest, TheInsertHandsTheJobToTheInvoiceFormAndKeepsTheBatch) {
  {
    Script s;
    s.expectWindow("Time & Material Job Billings")
        .press("?InsertTM")
        .expectMessage("Please first select an accounts receivable invoice batch.", "No AR Invoice Batch Identifited",
                       ICON::Information)
        .answer(BUTTON::OK)
        .press("?Close");
    runWithScript(s, [] { BrowseTMBilling(); });
  }
  company.addBatch(4, "Time and Material");
  const abc::StandInProcedure form(CRV_PROCEDURE_AS(invoiceStandIn, "UpdateARInv"));
  Script s;
  s.expectWindow("Time & Material Job Billings").pickRow("?Jobs", "zeta works").press("?InsertTM").press("?Close");
  runWithScript(s, [] { BrowseTMBilling(); });
  EXPECT_EQ(seenJob, "20");
  EXPECT_EQ(seenAmount, d("3000"));
  EXPECT_EQ(seenBatch, "4");
  EXPECT_TRUE(INVMOD.TMBillingJobID.blank());
  EXPECT_EQ(company.count("SYSTEMS", "\"TMBillingBatchID\" = 4"), 1);
}

}  // namespace
}  // namespace invtest
