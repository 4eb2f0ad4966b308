#include "invoices/editbyref.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

std::string opened;
Long openedId = 0;
Byte openedType = 0;
void tradeStandIn() {
  opened = "UpdateARInv";
  openedId = ARIB.InvoiceID;
  openedType = INVMOD.InvoiceType;
  // Answering as a cancelled form means the browse is never told that an invoice was changed.
  GLOBALRESPONSE = RequestCancelled;
}
void billStandIn() {
  opened = "UpdateARBill";
  openedId = ARIB.InvoiceID;
  openedType = INVMOD.InvoiceType;
  GLOBALRESPONSE = RequestCancelled;
}

TEST(EditByRefTest, OpensEachInvoiceOfTheBatchInTheFormOfItsType) {
  Company company;
  company.addBatch(3, "Mixed");
  const Long trade = company.addBatchInvoice(3, 12, TODAY(), TODAY());
  const Long billing = company.addBatchInvoice(3, 12, TODAY(), TODAY());
  const Long finance = company.addBatchInvoice(3, 12, TODAY(), TODAY());
  company.addBatchInvoice(4, 12, TODAY(), TODAY());  // another batch: never listed
  // The first invoice is left at type 0; the other two are changed in the table, since
  // addBatchInvoice takes no type.
  company.exec("UPDATE \"ARINVB\" SET \"Type\" = 2 WHERE \"InvoiceID\" = " + std::to_string(billing));
  company.exec("UPDATE \"ARINVB\" SET \"Type\" = 4 WHERE \"InvoiceID\" = " + std::to_string(finance));
  const abc::StandInProcedure tradeForm(CRV_PROCEDURE_AS(tradeStandIn, "UpdateARInv"));
  const abc::StandInProcedure billForm(CRV_PROCEDURE_AS(billStandIn, "UpdateARBill"));
  CLEAR(ARB);
  // EditByRef has no parameters, so the batch to list is handed over in the ARB buffer.
  ARB.BatchID = 3;
  struct Case {
    int row;
    Long id;
    const char* form;
    Byte type;
  };
  // Types 0 and 4 share the trade form and only type 2 goes to the billing form.
  for (const Case c : {Case{1, trade, "UpdateARInv", 0}, Case{2, billing, "UpdateARBill", 2},
                       Case{3, finance, "UpdateARInv", 4}}) {
    // Cleared for each case, so a form that never opens cannot pass on the name left by the case
    // before.
    opened.clear();
    Script s;
    s.expectWindow("Edit Invoices by Record Number")
        .expectRows("?Browse:1", 3)
        .pickRow("?Browse:1", c.row)
        .press("?Change")
        .press("?Close");
    runWithScript(s, [] { EditByRef(); });
    EXPECT_EQ(opened, c.form);
    EXPECT_EQ(openedId, c.id);
    EXPECT_EQ(openedType, c.type);
    EXPECT_EQ(ReportFilter.clip(), "Invoice Entry");
  }
}

}  // namespace
}  // namespace invtest
