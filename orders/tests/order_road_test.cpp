// The road of a sale, as a salesperson walks it in the browser: a quote with lines, a text
// line and a bundle becomes an order; the order is partly fulfilled (a backorder remains), a
// shipment recorded, purchase orders previewed and created once, the shipped part converted
// to an invoice in a batch, which the invoice posting run posts; a job made from the order.
#include <gtest/gtest.h>

#include <string>

#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ap/pomaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// Amounts are read through the tables, as each engine keeps decimals in its own way.
Decimal quantityOut(const char* item) {
  // Looks the stock up by its full key. A missing record gives -1, which no expected quantity
  // equals, so it cannot be mistaken for stock that never moved.
  INITEM_Rec stock;
  if (!db::find(stock, &INITEM_Rec::KEYITEMLOCBIN, [item](INITEM_Rec& k) {
        k.ItemID = item;
        k.LocationID = "MAIN";
        k.BinID = "A1";
      }))
    return Decimal(-1);
  return Decimal(stock.QuantityOut);
}

// Each stage works on what the one before it saved, so their order is fixed. The company has to be
// fresh, since order 5001, invoice 1001, purchase order 300 and job J0099 are the first numbers
// its settings hand out. A failed ASSERT leaves only this function, which ends the walk.
void walkTheRoad(const OrderCompany& company) {
  // The quote, entered in the quote list.
  {
    // After each OK the line form opens again for the next line, until the bundle's OK leads back
    // to the quote. The subtotal is 3 x 10 for the widgets plus 24 for the kit, 54.00. The five
    // rows are the widget, the text, the kit's header and its two parts. Once the order is saved
    // the quote counts as converted, so clearing ?ShowConverted empties the list.
    Script s;
    s.expectWindow("Price Quotes")
        .press("?Insert")
        .expectWindow("Adding a Price Quote")
        .type("?EnteredCustomer", "1")
        .expectText("?ORQH:CustName", "Abbott Street Builders")
        .type("?ORQH:Description", "Warehouse shelving")
        .press("?Insert")
        .expectWindow("Adding Price Quote Detail")
        .type("?ORQD:ItemID", "WIDGET")
        .type("?ORQD:QuoteQuantity", "3")
        .type("?ORQD:CostCode", "00100M")
        .press("?OK")
        .expectWindow("Adding Price Quote Detail")
        .check("?ORQD:TextFlag")
        .type("?ORQD:Text", "Deliver to the rear door")
        .press("?OK")
        .expectWindow("Adding Price Quote Detail")
        .type("?ORQD:ItemID", "KIT")
        .expectMessage("You have selected an Item that has been designated as a 'Bundle.'  |Would you like to create "
                       "a bundle line item at this time?",
                       "Create Bundle?")
        .answer("&Yes")
        .expectWindow("Adding a Bundle")
        .press("?OK")
        .expectWindow("Adding a Price Quote")
        .expectText("?ORQH:QuoteSubtotal", "54.00")
        .press("?OK")
        .expectWindow("Price Quotes")
        .expectRows("?Browse:1", 1)
        .pickRow("?Browse:1", 1)
        .press("?CreateOrder")
        .expectWindow("Adding a Sales Order")
        .expectText("?ORH:OrderNumber", "5001")
        .expectText("?ORH:CustName", "Abbott Street Builders")
        .expectRows("?Browse:1", 5)
        .expectText("?ORH:OrderSubtotal", "54.00")
        .press("?OK")
        .expectWindow("Price Quotes")
        .check("?ShowConverted", false)
        .expectRows("?Browse:1", 0)
        .press("?Close");
    // The script is complete before the list opens, and its last step closes the list so that this
    // call returns.
    runWithScript(s, [] { ar::BrowseQuote(); });
  }
  // Status 2 is a converted quote, the same value classifyQuote() takes for one.
  EXPECT_EQ(company.count("ORQHEAD", "\"Status\" = 2"), 1);
  EXPECT_EQ(company.count("ORHEADER", "\"OrderNumber\" = '5001' AND \"Status\" = 1"), 1);
  // Four records for five rows on screen: the kit's header row is kept in ORASHD, not as a detail
  // line.
  EXPECT_EQ(company.count("ORDETAIL"), 4);

  // Fulfilment, purchase orders, the invoice and the job, from the order list.
  {
    // The text line has nothing to fulfil, so four rows are left. Shipping 2 of 3 widgets leaves 1
    // on backorder, while tagging the kit's header fills both of its parts. After the first
    // ?Create nothing is tagged any more, so the second is refused. The job's contract of 30.00
    // equals the widget line, 3 x 10, the only line given a cost code.
    Script s;
    s.expectWindow("Sales Orders")
        .expectRows("?Browse:1", 1)
        .pickRow("?Browse:1", 1)
        .press("?Fulfillment")
        .expectWindow("Fulfilling an Order")
        .expectRows("?Browse:1", 4)
        .expectRow("?Browse:1", 1, {"", "WIDGET", "Steel widget", "EA", "3.00", "0.00", "0.00"})
        .expectRow("?Browse:1", 2, {"", "KIT", "Widget kit", "", "0.00", "0.00", "0.00"})
        .pickRow("?Browse:1", 1)
        .press("?EditFulfillment")
        .expectWindow("Updating Fulfillment")
        .press("?Insert")
        .expectWindow("Adding a Shipment")
        .type("?ORS:QuantityShipped", "2")
        .press("?OK")
        .expectWindow("Updating Fulfillment")
        .expectText("?ORD:QuantityShipped", "2.00")
        .expectText("?ORD:QuantityBackordered", "1.00")
        .press("?OK")
        .expectWindow("Fulfilling an Order")
        .expectRow("?Browse:1", 1, {"", "WIDGET", "Steel widget", "EA", "3.00", "2.00", "1.00"})
        .pickRow("?Browse:1", 2)
        .press("?TagFilled")
        .expectMessage("Tag all the component items in this bundle as filled?", "Bundle Filled?")
        .answer("&Yes")
        .expectRow("?Browse:1", 3, {"", "BRACKET", "    Corner bracket", "EA", "1.00", "1.00", "0.00"})
        .press("?OK")
        .expectWindow("Sales Orders")
        .press("?CreatePOs")
        .expectWindow("Previewing Purchase Order Creation")
        .expectRows("?Browse:1", 4)
        .expectRow("?Browse:1", 3, {"", "                  Purchase Order Total", "", "", "15.00", "15.00"})
        .press("?Create")
        .expectMessage(" will now create a purchase order for|the amount displayed in the Selected column.|Do you "
                       "wish to proceed?",
                       "Proceed with Purchase Order Creation?")
        .answer("&Yes")
        .expectMessage("The purchase orders have been created and can be viewed |and edited using the Purchase "
                       "Orders menu option.",
                       "Process Complete")
        .answer("OK")
        .press("?Create")
        .expectMessage("Please tag one or more purchase orders for creation.", "Unable to Create Purchase Orders")
        .answer("OK")
        .press("?Cancel")
        .expectWindow("Sales Orders")
        .press("?CreateInvoice")
        .expectMessage("This Sales Order has some line items that are either |not fulfilled or are on backorder.|If "
                       "you proceed, an AR Invoice will be created ONLY for |the fulfilled line items.",
                       "Proceed?")
        .answer("&Proceed")
        .expectWindow("Converting a Sales Order to an Invoice")
        .choose("?BatchID", "10  Order billing")
        .press("?Proceed")
        .expectWindow("P745$QUICKWINDOW")
        .expectText("?ARIB:InvoiceNo", "1001")
        .press("?OK")
        .expectMessage("The invoice has been successfully added to batch 10.  |The invoice can now be processed by "
                       "selecting Invoices |from the Accounts Receivable menu.",
                       "Invoice Added")
        .answer("OK")
        .expectWindow("Sales Orders")
        .press("?CreateJob")
        .expectWindow("Create a New Job")
        .expectText("?JCH:JobID", "J0099")
        .expectText("?JCH:JobName", "Warehouse Shelving")  // descriptions are capitalised unless chosen otherwise
        .expectText("?JCH:CurrentContract", "30.00")
        .press("?Proceed")
        .expectMessage("Job number J0099 has successfully|been created.", "Job Created")
        .answer("OK")
        .expectWindow("Sales Orders")
        .press("?Close");
    runWithScript(s, [] { ar::BrowseOrder(); });
  }
  // Only the widget's shipment was typed in; tagging the kit as filled wrote the other two.
  EXPECT_EQ(company.count("ORSHIP"), 3) << "the widget's shipment and the kit's two components";
  // The kit's widget part has the same ItemID; the backorder of 1 singles out the line sold on its
  // own. Only the 2 shipped are billed.
  EXPECT_EQ(company.count("ORDETAIL", "\"ItemID\" = 'WIDGET' AND \"OrderID\" <> 0 AND \"QuantityBackordered\" = 1 AND "
                                      "\"QuantityBilled\" = 2 AND \"Status\" = 1"),
            1);
  // The status has moved from 1 to 2 but not to 3, the value of a filled order, because one widget
  // is still owed.
  EXPECT_EQ(company.count("ORHEADER", "\"Status\" = 2 AND \"Billed\" = 1"), 1);
  EXPECT_EQ(company.count("ORASHD", "\"InvoiceID\" <> 0 AND \"InvoiceID\" <> 999999"), 1);
  POMASTER_Rec po;
  // With no start key and a test that accepts anything, this reads the first purchase order there
  // is; the count below shows it is the only one.
  ASSERT_TRUE(db::first(po, &POMASTER_Rec::KEYRECORDID, [](POMASTER_Rec&) {}, [](const POMASTER_Rec&) { return true; }));
  EXPECT_EQ(po.PONumber.clip(), "300");
  // Three widgets at the vendor's cost of 5, not at the selling price of 10.
  EXPECT_EQ(Decimal(po.Amount), Decimal(15));
  EXPECT_EQ(company.count("POMASTER"), 1) << "a second press writes no second purchase order";
  EXPECT_EQ(company.count("PODETAIL"), 1);
  JCHEADER_Rec job;
  // An ASSERT, because the next check reads the record found here.
  ASSERT_TRUE(db::find(job, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = "J0099"; }));
  EXPECT_EQ(Decimal(job.CurrentContract), Decimal(30));
  // The quote's "00100M" has been split into the five-character cost code and the cost type M.
  // Account 5200 is the company's MaterialCostsOnOpenJobs setting.
  EXPECT_EQ(company.count("JCCOST", "\"JobID\" = 'J0099' AND \"CostCode\" = '00100' AND \"CostType\" = 'M' AND "
                                    "\"GLAccount\" = '5200'"),
            1);
  // Both counters moved on by one, from J0099 and 1001, so the job and the invoice each took a
  // single number.
  EXPECT_EQ(company.count("SYSTEMS", "\"NextJobID\" = 'J0100' AND \"NextARInvoice\" = 1002"), 1);
  // Stock left the area: 2 widgets shipped on the line, 2 in the kit; 1 bracket in the kit.
  EXPECT_EQ(quantityOut("WIDGET"), Decimal(4));
  EXPECT_EQ(quantityOut("BRACKET"), Decimal(1));
  // Until it is posted the invoice waits in ARINVB, linked to its order by ORHID.
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceNo\" = '1001' AND \"ORHID\" <> 0"), 1);

  // The invoice posting run posts the batch.
  {
    // The total is 44.00 before tax plus 2.9% for the customer's tax code: 1.276, rounded to 1.28,
    // makes 45.28. Posting empties the batch's invoice list.
    Script s;
    s.expectWindow("Accounts Receivable Invoices")
        .pickRow("?Browse:1", "Order billing")
        .expectRows("?Browse:2", 1)
        .press("?Post")
        .expectMessage("One invoice totalling 45.28 was posted from batch 10.", "Posting Complete")
        .answer(BUTTON::OK)
        .expectRows("?Browse:2", 0)
        .press("?Close");
    // The batch list is opened by its name, so no declaration of it is needed here.
    runWithScript(s, [] { abc::openProcedure("BrowseARBatch"); });
  }
  // Posting moves the invoice: it is gone from ARINVB and found in ARINV.
  EXPECT_EQ(company.count("ARINVB"), 0);
  ASSERT_EQ(company.count("ARINV", "\"InvoiceNo\" = '1001' AND \"CustomerID\" = 1"), 1);
  // The widget line bills the 2 shipped (20.00), the kit 24.00, the text line nothing.
  ARINV_Rec invoice;
  // The first lambda sets where the search starts; the second checks the number, so that a later
  // invoice is not taken for a missing 1001.
  ASSERT_TRUE(db::first(invoice, &ARINV_Rec::KEYINVOICENO, [](ARINV_Rec& k) { k.InvoiceNo = "1001"; },
                        [](const ARINV_Rec& i) { return i.InvoiceNo.clip() == "1001"; }));
  EXPECT_EQ(Decimal(invoice.PreTaxAmount), Decimal(44));
}

// Without an address the company stays in its SQLite file.
TEST(OrderRoad, AQuoteBecomesAnOrderThatIsFulfilledBilledPostedAndMadeAJob) {
  OrderCompany company;
  walkTheRoad(company);
}

// The same road with the company on the PostgreSQL server.
TEST(OrderRoadPostgres, AQuoteBecomesAnOrderThatIsFulfilledBilledPostedAndMadeAJob) {
  // Declared before the company, so it is destroyed after it and the schema is dropped last.
  PostgresSchema schema("orders");
  // Without a server the test fails with the reason; it is not skipped.
  ASSERT_TRUE(schema.ok()) << schema.why();
  OrderCompany company(schema.url());
  walkTheRoad(company);
}

}  // namespace
}  // namespace ordertest
