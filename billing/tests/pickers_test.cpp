// The invoice batch pick lists: the payables batches with their unposted invoices counted (bold
// when there are any), and the receivables list the finance-charge window opens.
#include <gtest/gtest.h>

#include "billing/billingprocedures.h"
#include "billing/tests/billing_company.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

class BatchPickers : public ::testing::Test {
 protected:
  billtest::Company co;
};

TEST_F(BatchPickers, PayablesBatchesCountTheirInvoicesAsNumbers) {
  // The company brings batch 1 only, so a second batch without invoices is added to show a count
  // of 0 beside a count of 1.
  TestCompany::add(APBATCH, [] {
    APB.BatchID = 10;
    APB.Description = "Later";
  });
  // The invoice keeps its batch number as text, while the batch itself has a numeric id. Counting
  // 1 for batch 1 and 0 for batch 10 shows that "1" is matched by value and not as the beginning
  // of "10".
  TestCompany::add(APINVB, [] {
    APIB.BatchNo = "1";
    APIB.VendorID = 30;
  });
  GLOBALREQUEST = SelectRecord;
  Script s;
  s.expectWindow("Select an Invoice Batch")
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"1", "Subcontracts", "1"})
      .expectRow("?Browse:1", 2, {"10", "Later", "0"})
      .pickRow("?Browse:1", 2)
      .press("?Select");
  runWithScript(s, [] { billing::SelectUPBAPBatch(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  // The caller gets the picked batch through the shared APB record, which must still hold the
  // chosen row once the window has closed.
  EXPECT_EQ(APB.BatchID, 10);

  GLOBALREQUEST = SelectRecord;
  // The first run left RequestCompleted behind, so RequestCancelled can only come from this second
  // run, closed without a choice.
  Script close;
  close.expectWindow("Select an Invoice Batch").press("?Close");
  runWithScript(close, [] { billing::SelectUPBAPBatch(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

TEST_F(BatchPickers, TheReceivablesBatchesAreOpenedByName) {
  GLOBALREQUEST = SelectRecord;
  Script s;
  s.expectWindow("Select an Invoice Batch").expectRows("?Browse:1", 2).pickRow("?Browse:1", 2).press("?Select");
  // Opening by name goes through the procedure registry, so this also fails if the name is no
  // longer registered.
  runWithScript(s, [] { abc::openProcedure("SelectUPBBatch"); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(ARB.BatchID, 10);
}

}  // namespace
