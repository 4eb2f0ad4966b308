// The road of one invoice, as a clerk walks it: a new customer, a batch, a trade invoice
// with lines and tax saved and numbered, the batch posted; the invoice is then a posted,
// open invoice under the same id and the customer owes it.
#include <gtest/gtest.h>

#include "invoices/browsearbatch.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/entry_company.h"
#include "invoices/tests/line_standin.h"
#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "reports/testing/books.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// Drives the batch list through one script and then checks the tables, so a failure on screen and
// a failure in the stored rows show up separately.
TEST(InvoiceRoad, ACustomerABatchAnInvoiceSavedNumberedAndPosted) {
  EntryCompany company;
  LineStandIns standIns;
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 3;
    ARC.CustomerName = "Cedar Point Homes";
    ARC.Active = 1;
    ARC.TaxCode = "CO";
    // The terms are given both as text and as type, days and rate. The figures checked later
    // follow from the latter: due 30 days after the invoice date, and a discount of 2 percent.
    ARC.DueTerms = "Net 30";
    ARC.DueType = "N";
    ARC.DueDays = 30;
    ARC.DiscountTerms = "2% 10, Net 30";
    ARC.DiscountType = "N";
    ARC.DiscountDays = 10;
    ARC.DiscountRate = 2;
  });
  // One entry is used for each press of ?LineInsert. Only the first is taxable, so tax is 2.9
  // percent of 1,000, or 29.00, on 1,150 before tax, which makes 1,179.00. Taxing both lines would
  // give 33.35, so the mix shows that the flag is respected.
  LineStandIns::queue() = {{"", "Framing labour", 1000, true}, {"", "Permit fee", 150, false}};

  // These are filled by the script's run steps while the windows are open, and are captured by
  // reference, so they must outlive runWithScript.
  Long savedId = 0;
  Real rateHandedOn = 0;
  Byte serialChoice = 0;
  Script s;
  // The chain only records steps; nothing happens until runWithScript plays them. ReInsert is
  // unchecked so that saving the invoice leads straight back to the batch list, as the next
  // expected window requires.
  s.expectWindow("Accounts Receivable Invoices")
      .press("?BatchInsert")
      .expectWindow("Adding an AR Invoice Batch")
      .type("?ARB:BatchID", "10")
      .type("?ARB:Description", "June billing")
      .check("?ARB:ReInsert", false)
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "June billing")
      .press("?Insert")
      .expectWindow("Adding a Trade Invoice in Batch (10) June billing")
      .expectText("?ARIB:InvoiceNo", "1001")
      .type("?EnteredCustomer", "cedar")
      .expectText("?LOCALCUSTOMERNAME", "Cedar Point Homes")
      .expectText("?ARIB:TaxCode", "CO")
      .type("?ARIB:Description", "Framing, lot 4")
      .press("?LineInsert")
      .press("?LineInsert")
      .expectRows("?Browse:1", 2)
      .run([&] {
        // What the line form was handed: the invoice's tax rate, so new lines start taxable.
        rateHandedOn = ar::INVMOD.InvoiceTaxRate;
        // Read while the invoice form is still open, after both lines were added, because the
        // group is shared and may not hold these values once the form has closed.
        serialChoice = ar::INVMOD.SerialTextChoice;
      })
      .expectText("?ARIB:PreTaxAmount", "1,150.00")
      .expectText("?TOTALTAX", "29.00")
      .expectText("?NETINVOICEAMOUNT", "1,179.00")
      .expectText("?ARIB:Discount", "23.00")  // the customer's 2 % of the amount before tax
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:2", 1)
      .expectText("?InvoiceTotal", "1,179.00")
      .run([&] {
        // A record of its own keeps this read from moving or overwriting the shared ARIB buffer
        // that the open browse works with.
        static thread_local ARINVB_Rec row;
        const db::File f(row);
        if (!db::isOpen(f)) OPEN(f);
        SET(f);
        // The batch holds one invoice, so the first row is the right one. If no row is found
        // savedId stays 0 and the id comparison at the end fails.
        if (NEXT(f)) savedId = row.InvoiceID;
      })
      .press("?Post")
      .expectMessage("One invoice totalling 1,179.00 was posted from batch 10.", "Posting Complete")
      .answer(BUTTON::OK)
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(s, [] { ar::BrowseARBatch(); });

  EXPECT_GT(rateHandedOn, 0.0);
  EXPECT_EQ(serialChoice, 1);
  // Posting must move the invoice: nothing is left among the batch rows and exactly one posted row
  // exists.
  EXPECT_EQ(company.count("ARINVB"), 0);
  ASSERT_EQ(company.count("ARINV"), 1);
  OPEN(ARINV);
  // With the count asserted to be one, the first row read is the posted invoice.
  SET(ARINV);
  ASSERT_TRUE(NEXT(ARINV));
  EXPECT_EQ(ARI.InvoiceNo.clip(), "1001");
  EXPECT_EQ(ARI.CustomerID, 3);
  EXPECT_EQ(ARI.PayStatusFlag.clip(), "O");
  EXPECT_EQ(Decimal(ARI.Amount).toString(2), "1179.00");
  EXPECT_EQ(Decimal(ARI.PreTaxAmount).toString(2), "1150.00");
  EXPECT_EQ(Decimal(ARI.Tax1).toString(2), "29.00");
  EXPECT_EQ(Decimal(ARI.Discount).toString(2), "23.00") << "the discount follows the terms' rate";
  // Dates count in days, so adding 30 applies the customer's net 30 terms whatever day the test
  // runs.
  EXPECT_EQ(ARI.DueDate, ARI.InvoiceDate + 30);
  EXPECT_EQ(company.count("ARDETAIL", "\"InvoiceID\" = " + std::to_string(ARI.InvoiceID)), 2);
  EXPECT_EQ(ARI.InvoiceID, savedId) << "posted under the id it was entered with";
  CLOSE(ARINV);
  OPEN(ARCUST);
  // The buffer is cleared before the key is set, so the balance checked below can only come from
  // the row that GET reads.
  CLEAR(ARC);
  ARC.CustomerID = 3;
  ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  EXPECT_EQ(Decimal(ARC.CurrentBalance).toString(2), "1179.00") << "the customer owes the invoice";
  CLOSE(ARCUST);
  // The invoice took 1001, so the settings must now offer 1002; a number used twice or skipped
  // would fail here.
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1002"), 1);
  EXPECT_TRUE(crvtest::booksAgree());
}

}  // namespace
}  // namespace entrytest
