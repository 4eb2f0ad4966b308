// Faults mended in the order family, each shown through the windows that would have made it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/abc/opendocument.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/suite/crvdata/sys/droplist.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// An order of customer `customer` with one widget line of 3, `shipped` of them shipped,
// and a kit bundle filled when `kit`.
Long addOrder(Long customer, double shipped, bool kit) {
  // Customer 0 stands for a walk-in buyer, who has a name on the order but no customer record.
  // After each add the record buffer holds the new row, which is how the order's id is obtained
  // below.
  TestCompany::add(ORHEADER, [&] {
    ORH.OrderNumber = "5100";
    ORH.CustomerID = customer;
    ORH.CustName = customer ? "Abbott Street Builders" : "Walk-in Buyer";
    ORH.Status = 1;
    ORH.Type = 1;
    ORH.ShipToSame = 1;
  });
  const Long order = ORH.OrderID;
  TestCompany::add(ORDETAIL, [&] {
    ORD.OrderID = order;
    ORD.ItemID = "WIDGET";
    ORD.Description = "Steel widget";
    ORD.Quantity = 3;
    ORD.ExtQuantity = 3;
    ORD.UnitPrice = 10;
    ORD.Amount = 30;
    ORD.LocationID = "MAIN";
    ORD.BinID = "A1";
    ORD.RelieveInventory = 1;
    ORD.QuantityShipped = shipped;
    ORD.QuantityBackordered = shipped ? 3 - shipped : 0;
    // The status follows the shipped quantity: 0 of 3 gives 0, all 3 give 2, and anything between
    // gives 1. With 1 shipped the line above records 2 as backordered; with none shipped it
    // records 0.
    ORD.Status = shipped == 0 ? 0 : shipped == 3 ? 2 : 1;
    ORD.SequenceNo = 1;
  });
  if (kit) {
    TestCompany::add(ORASHD, [&] {
      ORA.OrderID = order;
      ORA.ItemID = "KIT";
      ORA.Description = "Widget kit";
      ORA.Quantity = 1;
      ORA.UnitPrice = 24;
      ORA.Amount = 24;
      ORA.Status = 2;
    });
  }
  return order;
}

// An id with a letter in front keeps its zeros, so J0099 becomes J0100, while the all-digit 00099
// becomes plain 100. The second argument is the step, as in AB-07 plus 5, and the third the
// greatest length. A result that would be too long comes back empty.
TEST(OrderFaults, JobIdsAdvanceWithinTheirWidth) {
  EXPECT_EQ(ar::nextJobId("J0099", 1, 5), "J0100");
  EXPECT_EQ(ar::nextJobId("00099", 1, 5), "100");
  EXPECT_EQ(ar::nextJobId("J9999", 1, 5), "") << "refused: it would no longer fit five characters";
  EXPECT_EQ(ar::nextJobId("AB-07", 5, 5), "AB-12");
}

// The job that takes the last number is still created. Only afterwards does the window report that
// no successor fits, and the setting is left blank rather than wrapped round to a used number.
TEST(OrderFaults, TheLastJobNumberStopsNumberingAndSaysSo) {
  OrderCompany company;
  company.exec("UPDATE \"SYSTEMS\" SET \"NextJobID\" = 'J9999'");
  Script s;
  s.expectWindow("Create a New Job")
      .expectText("?JCH:JobID", "J9999")
      .type("?JCH:JobName", "Last numbered job")
      .press("?Proceed")
      .expectMessage("Job number J9999 has successfully|been created.", "Job Created")
      .answer("OK")
      .expectMessage("The next job id cannot follow J9999 within 5 characters.|Automatic job numbering stops until the "
                     "next job id is set in the company settings.",
                     "Job Numbering")
      .answer("OK");
  runWithScript(s, [] { ar::CreateJob(); });
  EXPECT_EQ(company.count("JCHEADER", "\"JobID\" = 'J9999'"), 1);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextJobID\" = ''"), 1);
}

// Each budget line carries the account of its cost type: the cost code's own, else the
// company's account of that type on open jobs; the job takes the company's job income account.
TEST(OrderFaults, BudgetLinesCarryTheAccountOfTheirCostType) {
  OrderCompany company;
  // Gives the cost code its own account for materials alone, so the three lines below take three
  // different routes: M finds 5210 here, L falls back to the company's 5100, and E finds no
  // account in either place.
  company.exec("UPDATE \"JCCODE\" SET \"MaterialAccount\" = '5210' WHERE \"CostCode\" = '00100'");
  // The queue is shared state that CreateJob reads. It is emptied before the test and again after
  // it, so entries do not leak from or into other tests.
  ar::ORDMOD.JobCostQueue.clear();
  for (const char* type : {"M", "L", "E"}) {
    ar::JobCostEntry e;
    e.QCOSTCODE = "00100";
    e.QCOSTTYPE = type;
    e.QBUDGETAMOUNT = 10;
    ar::ORDMOD.JobCostQueue.push_back(e);
  }
  ar::ORDMOD.JobNameText = "Budgeted job";
  Script s;
  s.expectWindow("Create a New Job")
      .press("?Proceed")
      .expectMessage("Job number J0099 has successfully|been created.", "Job Created")
      .answer("OK");
  runWithScript(s, [] { ar::CreateJob(); });
  ar::ORDMOD.JobCostQueue.clear();
  EXPECT_EQ(company.count("JCCOST", "\"CostType\" = 'M' AND \"GLAccount\" = '5210'"), 1) << "the cost code's own";
  EXPECT_EQ(company.count("JCCOST", "\"CostType\" = 'L' AND \"GLAccount\" = '5100'"), 1) << "the company's";
  EXPECT_EQ(company.count("JCCOST", "\"CostType\" = 'E' AND \"GLAccount\" = ''"), 1) << "none of either";
  EXPECT_EQ(company.count("JCHEADER", "\"JobID\" = 'J0099' AND \"IncomeControl\" = '4100'"), 1);
}

// Two items under one cost code are each estimated at their own cost: 10 widgets at 2.00 and
// a bracket at 100.00 budget 120.00, not the widgets' cost for both.
TEST(OrderFaults, ACostCodesBudgetTakesEachLinesOwnItemCost) {
  // The two items share cost code 00100M but have different unit costs, so taking one item's cost
  // for both lines would show up in the total.
  OrderCompany company;
  company.exec("UPDATE \"SYSTEMS\" SET \"CostingMethod\" = 'S'");
  for (const auto& [item, cost] : {std::pair{"WIDGET", 2}, std::pair{"BRACKET", 100}})
    ASSERT_TRUE(db::update(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; }, [&](INMASTER_Rec& m) {
      m.UnitCost = cost;
      return true;
    }));
  const Long order = addOrder(1, 0, false);
  // Runs before the bracket line is added, so it changes the widget line alone.
  company.exec("UPDATE \"ORDETAIL\" SET \"CostCode\" = '00100M', \"Quantity\" = 10, \"ExtQuantity\" = 10 WHERE "
               "\"OrderID\" = " + std::to_string(order));
  TestCompany::add(ORDETAIL, [&] {
    ORD.OrderID = order;
    ORD.ItemID = "BRACKET";
    ORD.Description = "Bracket";
    ORD.Quantity = 1;
    ORD.ExtQuantity = 1;
    ORD.UnitPrice = 150;
    ORD.Amount = 150;
    ORD.CostCode = "00100M";
    ORD.SequenceNo = 2;
  });
  Script s;
  s.expectWindow("Sales Orders")
      .pickRow("?Browse:1", 1)
      .press("?CreateJob")
      .expectWindow("Create a New Job")
      .type("?JCH:JobName", "Budgeted job")
      .press("?Proceed")
      .expectMessage("Job number J0099 has successfully|been created.", "Job Created")
      .answer("OK")
      .expectWindow("Sales Orders")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseOrder(); });
  // Both lines fall under one code and type, so they must meet in a single budget row.
  EXPECT_EQ(company.count("JCCOST", "\"JobID\" = 'J0099' AND \"CostCode\" = '00100' AND \"CostType\" = 'M'"), 1);
  // The column holds hundredths: 10 x 2.00 + 1 x 100.00 = 120.00, stored as 12000.
  EXPECT_EQ(company.count("JCCOST", "\"JobID\" = 'J0099' AND \"EstimatedCost\" = 12000"), 1);
}

// The window shows the next number without taking it. After a cancel the setting still offers
// J0099, so no gap appears in the job numbers.
TEST(OrderFaults, OpeningTheJobWindowReservesNothingInTheSettings) {
  OrderCompany company;
  Script s;
  s.expectWindow("Create a New Job").expectText("?JCH:JobID", "J0099").press("?Cancel");
  runWithScript(s, [] { ar::CreateJob(); });
  EXPECT_EQ(company.count("SYSTEMS", "\"NextJobID\" = 'J0099'"), 1);
  EXPECT_EQ(company.count("JCHEADER"), 0);
}

// Another user, on a connection of their own, adds a customer: possible only while no
// transaction of ours holds the tables.
void anotherSessionAddsACustomer() {
  // A separate thread stands in for the other user. It closes its own connection before it ends,
  // and the join makes sure the write has succeeded or failed before the calling script goes on.
  std::thread other([] {
    ARCUST_Rec c;
    c.CustomerName = "Other Session Buyer";
    c.Active = 1;
    EXPECT_FALSE(db::add(c).failed()) << "another session could not write while the invoice form was open";
    db::closeConnection();
  });
  other.join();
}

// Loads the order into the shared buffer, from which ConvertToInvoice takes the order it bills.
// The ASSERT leaves only this helper, so a failed read is recorded but does not stop the calling
// test by itself.
void readOrder(Long order) {
  CLEAR(ORH);
  ORH.OrderID = order;
  OPEN(ORHEADER);
  ASSERT_TRUE(GET(ORHEADER, ORH.KEYORDERID));
  CLOSE(ORHEADER);
}

// A walk-in buyer's order converted: the invoice form opens with the lines in memory and no
// transaction held; a cancel writes nothing. Converted again and saved, the invoice, its lines,
// the order's billing and the buyer's customer are written together, and the posting run posts it.
TEST(OrderFaults, AnInvoiceFromAnOrderIsWrittenOnlyByItsSave) {
  OrderCompany company;
  // No customer, all 3 widgets shipped and a filled kit: the conversion has to ask about the
  // missing customer and offer two lines, 30.00 and 24.00.
  const Long order = addOrder(0, 3, true);
  readOrder(order);
  // Both passes run the same script and differ in the last button alone, so the checks afterwards
  // compare a cancel with a save under equal conditions.
  auto convert = [&](bool save) {
    Script s;
    s.expectWindow("Converting a Sales Order to an Invoice")
        .choose("?BatchID", "10  Order billing")
        .press("?Proceed")
        .expectWindow("Customer Does Not Exist")
        .press("?OK")
        .expectWindow("P745$QUICKWINDOW")
        .expectText("?ARIB:InvoiceNo", "1001")
        .expectText("?LOCALCUSTOMERNAME", "Walk-in Buyer")
        .expectRows("?Browse:1", 2)
        .expectRow("?Browse:1", 1, {"WIDGET", "Steel widget", "3.00", "10.0000", "30.00", ""})
        .expectRow("?Browse:1", 2, {"KIT", "Widget kit", "1.00", "24.0000", "24.00", ""})
        .run([&] {
          // Runs while the invoice form is open. The invoice table must still be empty, and
          // another session must be able to write, which it could not do if the form held a
          // transaction.
          EXPECT_EQ(company.count("ARINVB"), 0) << "nothing is written while the clerk edits";
          anotherSessionAddsACustomer();
        })
        .press(save ? "?OK" : "?Cancel");
    runWithScript(s, [] {
      ar::ORDMOD.InvoiceAdded = false;
      ar::ConvertToInvoice();
    });
  };

  // The cancelled pass comes first, so its checks see untouched tables and the saving pass can
  // expect the same invoice number, 1001, again.
  convert(false);
  EXPECT_FALSE(ar::ORDMOD.InvoiceAdded);
  EXPECT_EQ(company.count("ARINVB"), 0);
  EXPECT_EQ(company.count("ARDETB"), 0);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1001"), 1) << "no invoice number used";
  EXPECT_EQ(company.count("ARCUST", "\"CustomerName\" = 'Walk-in Buyer'"), 0) << "no customer for the walk-in buyer";
  EXPECT_EQ(company.count("ARCUST", "\"CustomerName\" = 'Other Session Buyer'"), 1);
  EXPECT_EQ(company.count("ORASHD", "\"InvoiceID\" = 0"), 1) << "no bundle left marked";
  EXPECT_EQ(company.count("ORDETAIL", "\"QuantityBilled\" = 0 AND \"Status\" = 2"), 1);
  EXPECT_EQ(company.count("ORHEADER", "\"CustomerID\" = 0 AND \"Billed\" = 0"), 1) << "the order is as it was";

  convert(true);
  EXPECT_TRUE(ar::ORDMOD.InvoiceAdded);
  // The new customer's id is not known in advance, so the record is looked up by name. An id still
  // at 0 afterwards means that no such customer was written.
  ARCUST_Rec buyer;
  ASSERT_FALSE(db::forAll(&ARCUST_Rec::KEYCUSTOMERID, [&](const ARCUST_Rec& c) {
                 if (c.CustomerName.clip() == "Walk-in Buyer") buyer = c;
               }).failed());
  ASSERT_NE(buyer.CustomerID, 0) << "the walk-in buyer's customer was made";
  const std::string id = std::to_string(buyer.CustomerID);
  // The order in memory must carry the new customer as well, not just the stored row.
  EXPECT_EQ(ORH.CustomerID, buyer.CustomerID);
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceNo\" = '1001' AND \"CustomerID\" = " + id + " AND \"ORHID\" = " +
                                        std::to_string(order)),
            1);
  EXPECT_EQ(company.count("ARDETB"), 2);
  // Adds up invoice lines that are widgets and point back to an order line. A line that had lost
  // its ORDID would leave the sum below 3.
  Decimal widgets;
  ASSERT_FALSE(db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) {
                 if (l.ItemID.clip() == "WIDGET" && l.ORDID != 0) widgets += Decimal(l.Quantity);
               }).failed());
  EXPECT_EQ(widgets, Decimal(3)) << "the shipped widgets, linked to their order line";
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1002"), 1);
  EXPECT_EQ(company.count("ORDETAIL", "\"QuantityBilled\" = 3 AND \"Status\" = 3"), 1);
  // The bundle must point to an invoice that really exists, so the check goes through the invoice
  // table instead of accepting any number other than 0.
  EXPECT_EQ(company.count("ORASHD", "\"InvoiceID\" IN (SELECT \"InvoiceID\" FROM \"ARINVB\")"), 1);
  EXPECT_EQ(company.count("ORHEADER", "\"CustomerID\" = " + id + " AND \"Billed\" = 2"), 1);

  // Posts the batch to show that the invoice is complete enough for the ordinary posting run. The
  // total of 54.00 is 3 x 10.00 for the widgets plus 24.00 for the kit, and the batch is empty
  // afterwards.
  Script post;
  post.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Order billing")
      .expectRows("?Browse:2", 1)
      .press("?Post")
      .expectMessage("One invoice totalling 54.00 was posted from batch 10.", "Posting Complete")
      .answer(BUTTON::OK)
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(post, [] { abc::openProcedure("BrowseARBatch"); });
  EXPECT_EQ(company.count("ARINVB"), 0);
  ARINV_Rec posted;
  ASSERT_TRUE(db::first(posted, &ARINV_Rec::KEYINVOICENO, [](ARINV_Rec& k) { k.InvoiceNo = "1001"; },
                        [](const ARINV_Rec& i) { return i.InvoiceNo.clip() == "1001"; }));
  EXPECT_EQ(posted.CustomerID, buyer.CustomerID);
  EXPECT_EQ(Decimal(posted.PreTaxAmount), Decimal(54)) << "3 widgets at 10.00 and the kit at 24.00";
}

// Converts the order in the buffer and saves the invoice the form opens with; `meanwhile` runs
// while the form is open, `refused` expects the save to be refused (the form then cancelled).
void convertAndSave(const std::function<void()>& meanwhile = {}, bool refused = false) {
  // The script ends at the form's OK unless a refusal is expected. In that case two messages are
  // answered in a fixed order, first the changed number and then the refusal, and the form is
  // cancelled because it stays open.
  Script s;
  s.expectWindow("Converting a Sales Order to an Invoice")
      .choose("?BatchID", "10  Order billing")
      .press("?Proceed")
      .expectWindow("P745$QUICKWINDOW")
      .run([&] {
        // The default is an empty function, and calling that would throw, hence the test.
        if (meanwhile) meanwhile();
      })
      .press("?OK");
  if (refused)
    // The other clerk's invoice took the number this one showed.
    s.expectMessage("The automatically assigned Invoice Number will be changed |from 1001 to 1002.", "Invoice Number Change")
        .answer(BUTTON::OK)
        .expectMessage("Another user has billed part of this Sales Order since this invoice was prepared.||Nothing has "
                    "been saved.  Please cancel this invoice and create it again from the Sales Order.",
                    "Sales Order Changed")
        .answer(BUTTON::OK)
        .press("?Cancel");
  runWithScript(s, [] {
    ar::ORDMOD.InvoiceAdded = false;
    ar::ConvertToInvoice();
  });
}

// An order billed in two partial conversions charges its freight and miscellaneous charges on
// the first invoice only.
TEST(OrderFaults, AnOrderBilledInPartsChargesItsFreightOnce) {
  OrderCompany company;
  // One of the three widgets is shipped, so the first invoice bills 1 and leaves 2 for later.
  const Long order = addOrder(1, 1, false);
  company.exec("UPDATE \"ORHEADER\" SET \"Shipping\" = 1500, \"Other\" = 500 WHERE \"OrderID\" = " +
               std::to_string(order));
  readOrder(order);
  convertAndSave();
  ASSERT_TRUE(ar::ORDMOD.InvoiceAdded);
  EXPECT_EQ(company.count("ARINVB", "\"Freight\" = 1500 AND \"MiscCharge\" = 500"), 1);
  // The other two widgets shipped later are billed on their own.
  company.exec("UPDATE \"ORDETAIL\" SET \"QuantityShipped\" = 3, \"Status\" = 2 WHERE \"OrderID\" = " +
               std::to_string(order));
  // Read again because the first conversion changed the stored order. The second one must start
  // from the billed state and not from the old buffer.
  readOrder(order);
  convertAndSave();
  ASSERT_TRUE(ar::ORDMOD.InvoiceAdded);
  EXPECT_EQ(company.count("ARINVB"), 2);
  // The second invoice carries neither charge. Together with the check after the first save this
  // shows that the 1500 and 500 were billed exactly once over both invoices.
  EXPECT_EQ(company.count("ARINVB", "\"Freight\" = 0 AND \"MiscCharge\" = 0"), 1);
  // With 1 and then 2 widgets billed, all 3 are covered and the order reaches Billed 2.
  EXPECT_EQ(company.count("ORHEADER", "\"Billed\" = 2"), 1);
}

// Two clerks convert the same order: the second save finds the shipped quantities billed by
// the first and is refused whole, so nothing is billed twice.
TEST(OrderFaults, ASecondConversionOfTheSameShipmentIsRefusedInsideItsSave) {
  OrderCompany company;
  const Long order = addOrder(1, 3, false);
  readOrder(order);
  // The callback runs while the first clerk's form is open, and the whole conversion of the second
  // clerk happens inside it. The form therefore still holds quantities and a number that are out
  // of date when its own OK is pressed.
  convertAndSave(
      [&] {
        // The other clerk's conversion, opened on the same order, saves first.
        std::thread other([&] {
          Script first;
          first.expectWindow("Converting a Sales Order to an Invoice")
              .choose("?BatchID", "10  Order billing")
              .press("?Proceed")
              .expectWindow("P745$QUICKWINDOW")
              .press("?OK");
          // The second thread loads the order for itself before it converts.
          readOrder(order);
          runWithScript(first, [] {
            ar::ORDMOD.InvoiceAdded = false;
            ar::ConvertToInvoice();
          });
          db::closeConnection();
        });
        other.join();
      },
      true);
  EXPECT_FALSE(ar::ORDMOD.InvoiceAdded);
  EXPECT_EQ(company.count("ARINVB"), 1) << "the other clerk's invoice only";
  EXPECT_EQ(company.count("ARDETB"), 1);
  EXPECT_EQ(company.count("ORDETAIL", "\"QuantityBilled\" = 3 AND \"Status\" = 3"), 1);
  // The refused save was told that its number would become 1002, yet the setting stands at 1002
  // and not 1003: the refusal also gave back the number it had taken.
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1002"), 1) << "one invoice number used";
}

// A conversion whose session is killed — while the clerk has its invoice open, and again inside
// the invoice's save — leaves no invoice and the order unbilled; converted again, the order is
// billed once.
TEST(OrderFaults, AConversionKilledMidwayLeavesNothingAndBillsOnceAfter) {
  OrderCompany company;
  const Long order = addOrder(1, 3, false);
  // Each round starts from the same order. The second round therefore also relies on the first
  // having left nothing behind, and the trace names the round that fails.
  for (const bool inSave : {false, true}) {
    SCOPED_TRACE(inSave ? "killed in the save" : "killed with the invoice open");
    ASSERT_TRUE(killedInside([&](const std::function<void()>& stop) {
      readOrder(order);
      Script s;
      s.expectWindow("Converting a Sales Order to an Invoice")
          .choose("?BatchID", "10  Order billing")
          .press("?Proceed")
          .expectWindow("P745$QUICKWINDOW");
      if (inSave) {
        // Inside the save's transaction, once the invoice, its lines and the order lines are written.
        ar::conversionSavedHook = stop;
        s.press("?OK");
      } else {
        s.run(stop);
      }
      runWithScript(s, [] { ar::ConvertToInvoice(); });
    }));
    EXPECT_EQ(company.count("ARINVB"), 0);
    EXPECT_EQ(company.count("ARDETB"), 0);
    EXPECT_EQ(company.count("ORDETAIL", "\"QuantityBilled\" = 0 AND \"Status\" = 2"), 1);
    EXPECT_EQ(company.count("ORHEADER", "\"Billed\" = 0"), 1);
    EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1001"), 1);
  }
  // After both interruptions the same order must convert normally, with one invoice and 3 billed.
  // A leftover mark from a broken attempt would prevent that.
  readOrder(order);
  convertAndSave();
  EXPECT_TRUE(ar::ORDMOD.InvoiceAdded);
  EXPECT_EQ(company.count("ARINVB"), 1);
  EXPECT_EQ(company.count("ORDETAIL", "\"QuantityBilled\" = 3 AND \"Status\" = 3"), 1);
  EXPECT_EQ(company.count("ORHEADER", "\"Billed\" = 2"), 1);
}

// Two things could wrongly count as billable here: the widget line with 0 shipped and the started
// kit. Neither may produce an invoice, and the number 1001 must remain unused.
TEST(OrderFaults, NothingShippedMakesNoEmptyInvoice) {
  OrderCompany company;
  const Long order = addOrder(1, 0, false);
  TestCompany::add(ORASHD, [&] {
    ORA.OrderID = order;
    ORA.ItemID = "KIT";
    ORA.Description = "Widget kit";
    ORA.Quantity = 1;
    ORA.Amount = 24;
    ORA.Status = 1;  // started earlier, but none of its components shipped
  });
  // The order is loaded into the buffer because the conversion works on whatever order stands
  // there.
  CLEAR(ORH);
  ORH.OrderID = order;
  OPEN(ORHEADER);
  ASSERT_TRUE(GET(ORHEADER, ORH.KEYORDERID));
  CLOSE(ORHEADER);
  Script s;
  s.expectWindow("Converting a Sales Order to an Invoice")
      .choose("?BatchID", "10  Order billing")
      .press("?Proceed")
      .expectMessage("This Sales Order has no shipped line items that have not yet been billed.|No invoice was created.",
                     "Cannot Create Invoice")
      .answer("OK")
      .press("?Cancel");
  runWithScript(s, [] { ar::ConvertToInvoice(); });
  EXPECT_EQ(company.count("ARINVB"), 0);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1001"), 1);
}

TEST(OrderFaults, OpeningAStoredShipmentMovesNoStock) {
  OrderCompany company;
  const Long order = addOrder(1, 2, false);
  // A shipment of 2 already stored for the line. DetailID 1 is the line that addOrder wrote, the
  // first one in this company.
  TestCompany::add(ORSHIP, [&] {
    ORS.DetailID = 1;
    ORS.OrderID = order;
    ORS.Date = TODAY();
    ORS.QuantityShipped = 2;
    ORS.RelieveInventory = 1;
    ORS.LocationID = "MAIN";
    ORS.BinID = "A1";
  });
  // Quantities are stored in ten-thousandths, so 20000 is the 2 widgets already taken out. Setting
  // it by hand brings the stock into agreement with the stored shipment.
  company.exec("UPDATE \"INITEM\" SET \"QuantityOut\" = 20000 WHERE \"ItemID\" = 'WIDGET'");
  // The form changes the line in the buffer, so the row is read first and the file stays open
  // until the window has closed.
  CLEAR(ORD);
  ORD.DetailID = 1;
  OPEN(ORDETAIL);
  ASSERT_TRUE(GET(ORDETAIL, ORD.KEYDETAILID));
  Script s;
  s.expectWindow("Updating Fulfillment")
      .pickRow("?Browse:1", 1)
      .press("?Change")
      .expectWindow("Changing a Shipment")
      .press("?Cancel")
      .expectWindow("Updating Fulfillment")
      .run([&] { EXPECT_EQ(company.count("INITEM", "\"ItemID\" = 'WIDGET' AND \"QuantityOut\" = 20000"), 1); })
      .press("?Change")
      .expectWindow("Changing a Shipment")
      .type("?ORS:QuantityShipped", "3")
      .press("?OK")
      .expectWindow("Updating Fulfillment")
      .expectText("?ORD:QuantityShipped", "3.00")
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::FulfillOrderDetail();
  });
  CLOSE(ORDETAIL);
  // Going from 2 to 3 shipped adds one widget: 20000 becomes 30000. Counting the whole shipment
  // again would give 50000.
  EXPECT_EQ(company.count("INITEM", "\"ItemID\" = 'WIDGET' AND \"QuantityOut\" = 30000"), 1)
      << "the change moved only the difference";
  EXPECT_EQ(company.count("ORDETAIL", "\"QuantityShipped\" = 3 AND \"Status\" = 2"), 1);
}

TEST(OrderFaults, TheLineListSortsEverySequenceNumber) {
  OrderCompany company;
  TestCompany::add(ORQHEAD, [] { ORQH.QuoteNumber = "Q-1"; });
  const Long quote = ORQH.QuoteID;
  // The rows are added out of order and with numbers of very different sizes, so neither the order
  // of entry nor a limit on the number's width can produce the expected list by chance.
  for (const auto& [seq, text] : {std::pair{5000000, "late"}, std::pair{10, "early"}, std::pair{1999999, "middle"}}) {
    TestCompany::add(ORQDET, [&] {
      ORQD.QuoteID = quote;
      ORQD.Description = text;
      ORQD.SequenceNo = seq;
    });
  }
  Queue<ar::DocRow> rows;
  // The list is filled directly, without opening a window; entries are counted from 1.
  ar::fillDocRows<ar::QuoteSide>(rows, quote);
  ASSERT_EQ(rows.RECORDS(), 3);
  EXPECT_EQ(rows.entry(1).Description.clip(), "early");
  EXPECT_EQ(rows.entry(2).Description.clip(), "middle");
  EXPECT_EQ(rows.entry(3).Description.clip(), "late");
}

TEST(OrderFaults, AComponentAddedToAnEmptyBundleRenumbersNothingElse) {
  OrderCompany company;
  TestCompany::add(ORQHEAD, [] { ORQH.QuoteNumber = "Q-OTHER"; });
  const Long other = ORQH.QuoteID;
  // Another quote holds the numbers 1 to 3. They must come through unchanged when a component is
  // added to a bundle that belongs to a different quote.
  for (int seq : {1, 2, 3}) {
    TestCompany::add(ORQDET, [&] {
      ORQD.QuoteID = other;
      ORQD.Description = "other " + std::to_string(seq);
      ORQD.SequenceNo = seq;
    });
  }
  TestCompany::add(ORQHEAD, [] { ORQH.QuoteNumber = "Q-MINE"; });
  const Long mine = ORQH.QuoteID;
  // The bundle starts without components, so it has no first or last sequence number from which a
  // place could be worked out.
  TestCompany::add(ORQASHD, [&] {
    ORQA.QuoteID = mine;
    ORQA.ItemID = "WIDGET";
    ORQA.Description = "Hand-made bundle";
    ORQA.Quantity = 1;
  });
  // The bundle is read into the buffer before the form is opened to change it, and the file is
  // closed again after the window.
  OPEN(ORQASHD);
  ASSERT_TRUE(GET(ORQASHD, ORQA.KEYASSEMBLYID));
  Script s;
  s.expectWindow("Changing a Bundle")
      .press("?Insert")
      .expectWindow("Adding a Component")
      .type("?ORQD:ItemID", "BRACKET")
      .type("?ORQD:QuoteQuantity", "2")
      .press("?OK")
      .expectWindow("Changing a Bundle")
      .expectRows("?List", 1)
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::UpdateORQAsHd();
  });
  CLOSE(ORQASHD);
  EXPECT_EQ(company.count("ORQDET", "\"QuoteID\" = " + std::to_string(other) + " AND \"SequenceNo\" IN (1, 2, 3)"), 3);
  // The component takes 4, the number after the 3 in use, even though those lines belong to the
  // other quote. As the sole component it is both the first and the last of the bundle.
  EXPECT_EQ(company.count("ORQDET", "\"ItemID\" = 'BRACKET' AND \"SequenceNo\" = 4"), 1);
  EXPECT_EQ(company.count("ORQASHD", "\"FirstSequence\" = 4 AND \"LastSequence\" = 4"), 1);
}

TEST(OrderFaults, TheCarrierPagesOpenOnlyWebAddresses) {
  OrderCompany company;
  // The list of offered documents outlives a single test, so it is emptied before the count below.
  abc::ClearOfferedDocuments();
  // Replaces the DHL address with a local file, while UPS keeps its built-in page. One button must
  // open its page and the other must be refused with the address shown.
  PUTINI("Shipping Websites", "DHL", "file:///etc/passwd", INIPATH.clip() + "\\Corvane.ini");
  Script s;
  s.expectWindow("Shipping Websites")
      .press("?UPS")
      .press("?DHL")
      .expectMessage("The shipping page of DHL is not a web address:|file:///etc/passwd", "Shipping Websites")
      .answer("OK")
      .press("?Close");
  runWithScript(s, [] { ar::ShippingSwitchboard(); });
  // Exactly one document was offered, so the refused address did not reach the opening call.
  ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
  EXPECT_EQ(abc::OfferedDocuments()[0], "https://www.ups.com/ship");
}

TEST(OrderFaults, AStoredShipToKeepsItsOwnContactAndPhone) {
  OrderCompany company;
  // The window works on the quote in this buffer, here a quote of customer 1 that is not stored,
  // with "Q" in ReportFilter.
  CLEAR(ORQH);
  ORQH.CustomerID = 1;
  ReportFilter = "Q";
  Script s;
  s.expectWindow("Ship To Address")
      .type("?ORQH:ShipToName", "Dock 4")
      .type("?ORQH:ShipToAdd1", "12 Harbor Rd")
      .type("?ORQH:ShipToContact", "Dana Ruiz")
      .type("?ORQH:ShipToPhone", "303-555-0188")
      .press("?OK")
      .expectMessage("Would you like to add this ship-to address to the customer file for customer 1?",
                     "Store Ship-To Address?")
      .answer("&Yes");
  runWithScript(s, [] { ar::EditShipTo(); });
  // The new address record must carry the contact and phone typed for this ship-to, and the quote
  // in memory must keep the same contact.
  EXPECT_EQ(company.count("ARSHIPTO", "\"CustomerID\" = 1 AND \"Name\" = 'Dock 4' AND \"Contact\" = 'Dana Ruiz' AND "
                                      "\"Phone\" = '303-555-0188'"),
            1);
  EXPECT_EQ(ORQH.ShipToContact.clip(), "Dana Ruiz");
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

TEST(OrderLines, AQuantityBeyondTheAreaIsTheUsersCall) {
  OrderCompany company;
  // An order to attach the line to. The detail form is then opened on a cleared line buffer as an
  // insert.
  TestCompany::add(ORHEADER, [] {
    ORH.OrderNumber = "5200";
    ORH.CustomerID = 1;
  });
  Script s;
  // 150 exceeds the 100 available in area A1, so the form asks. Answering No drops the quantity
  // and the amount returns to 0.00; the second try of 4 at 10.00 gives 40.00 without a question.
  s.expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "WIDGET")
      .expectText("?ORD:LocationID", "MAIN")
      .type("?ORD:Quantity", "150")
      .expectBeep()
      .expectMessage("You have entered a quantity of 150, but area A1|in location MAIN shows an available quantity of "
                     "|100.  Picking from this area will result in a NEGATIVE QUANTITY |at this area!||Are you "
                     "CERTAIN you wish to pick from this location and area?.",
                     "Confirm Selection")
      .answer("&No")
      .expectText("?ORD:Amount", "0.00")
      .type("?ORD:Quantity", "4")
      .expectText("?ORD:Amount", "40.00")
      .press("?OK");
  runWithScript(s, [] {
    CLEAR(ORD);
    GLOBALREQUEST = InsertRecord;
    ar::UpdateOrderDetail();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(ar::ORDMOD.RepeatLineEntry, 1) << "the order form opens the next line";
  // The stored line holds the second quantity of 4; nothing of the declined 150 remains.
  EXPECT_EQ(company.count("ORDETAIL", "\"ItemID\" = 'WIDGET' AND \"ExtQuantity\" = 4 AND \"Status\" = 0 AND "
                                      "\"RelieveInventory\" = 1"),
            1);
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// Fulfilment saves the order header it works on; a new order not yet saved is refused, and
// nothing was shipped for it.
TEST(OrderFaults, FulfillingAnOrderNotYetSavedIsRefused) {
  OrderCompany company;
  Script s;
  // After the first line is saved the detail form opens again for the next one, which is why it is
  // cancelled before the order form returns. The refusal leaves that form open, and the order can
  // still be saved with OK.
  s.expectWindow("Adding a Sales Order")
      .type("?EnteredCustomer", "1")
      .press("?Insert")
      .expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "WIDGET")
      .type("?ORD:Quantity", "2")
      .press("?OK")
      .expectWindow("Adding Sales Order Detail")
      .press("?Cancel")
      .expectWindow("Adding a Sales Order")
      .press("?Fulfillment")
      .expectMessage("This Sales Order has not been saved yet.|Please press OK to save it, then open it again to "
                     "fulfill it.",
                     "Cannot Fulfill Order")
      .answer("OK")
      .expectWindow("Adding a Sales Order")
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    ar::UpdateOrder();
  });
  EXPECT_EQ(company.count("ORHEADER", "\"OrderNumber\" = '5001'"), 1);
  // The order exists by now, but the earlier press of Fulfillment must not have left a shipment
  // behind.
  EXPECT_EQ(company.count("ORSHIP"), 0);
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// A write the database refuses, as a full disk or a constraint would refuse it.
void refuse(const OrderCompany& company, const std::string& table, const char* when) {
  // Installs an SQLite trigger that aborts the chosen kind of write. The word in when becomes part
  // of the trigger's name and is also the event itself, so it must be INSERT or UPDATE. The table
  // has to exist already, and the abort text is what the messages in these tests begin with.
  company.exec("CREATE TRIGGER \"refuse_" + std::string(when) + "_" + table + "\" BEFORE " + when + " ON \"" + table +
               "\" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
}

// A write refused inside a save or a seeding is told once its transaction has ended: nobody
// else's save waits on the message box (the test build stops the program when one would).
TEST(OrderFaults, ARefusedNumberIsToldAfterTheOrdersSaveHasEnded) {
  OrderCompany company;
  // Saving an order advances the next number in the settings. With that update refused the whole
  // save must fail, so the form returns and no order row is left.
  refuse(company, "SYSTEMS", "UPDATE");
  Script s;
  s.expectWindow("Adding a Sales Order")
      .type("?EnteredCustomer", "1")
      .press("?OK")
      .expectMessage("No line items have been entered.|Do you wish to save anyway?", "Save Sales Order?")
      .answer("&Yes")
      .expectMessage("refused by the test Saving Systems")
      .answer("OK")
      .expectWindow("Adding a Sales Order")
      .press("?Cancel");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = 0;
    ar::UpdateOrder();
  });
  EXPECT_EQ(company.count("ORHEADER"), 0);
}

TEST(OrderFaults, ARefusedShipViaListIsToldAfterItsTransaction) {
  OrderCompany company;
  TestCompany::add(DROPLIST, [] { DPL.FieldName = "Units"; });  // the table is there, the ship-via list is not
  refuse(company, "DROPLIST", "INSERT");
  Script s;
  // The message comes before the window because the list is filled while the order browse is
  // starting. The browse opens all the same, without the list.
  s.expectMessage("refused by the test Inserting DropList").answer("OK").expectWindow("Sales Orders").press("?Close");
  runWithScript(s, [] { ar::BrowseOrder(); });
  EXPECT_EQ(company.count("DROPLIST", "\"FieldName\" = 'Ship Via Types'"), 0);
}

TEST(OrderFaults, ARefusedCustomerForAQuoteIsToldAfterItsTransaction) {
  OrderCompany company;
  // The quote has a buyer's name but no customer id, which makes the conversion to an order offer
  // to create the customer.
  TestCompany::add(ORQHEAD, [] {
    ORQH.QuoteNumber = "Q-9";
    ORQH.CustName = "Walk-in Buyer";
    ORQH.Status = 0;
  });
  refuse(company, "ARCUST", "INSERT");
  Script s;
  s.expectWindow("Price Quotes")
      .pickRow("?Browse:1", 1)
      .press("?CreateOrder")
      .expectMessage("Walk-in Buyer does not yet have a record in the customer database.  Do you wish to create a "
                     "customer record at this time?",
                     "Create New Customer")
      .answer("&Yes")
      .expectMessage("refused by the test Inserting ARCust")
      .answer("OK")
      .expectWindow("Price Quotes")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  // With the customer refused, the quote keeps customer 0 and no order is made from it.
  EXPECT_EQ(company.count("ORQHEAD", "\"CustomerID\" = 0"), 1);
  EXPECT_EQ(company.count("ORHEADER"), 0);
}

TEST(OrderFaults, ARefusedStockMoveIsToldAfterTheShipmentsSaveHasEnded) {
  OrderCompany company;
  addOrder(1, 0, false);
  // Lets the shipment itself be written but refuses the stock change that belongs to it, so the
  // two must be undone together.
  refuse(company, "INITEM", "UPDATE");
  CLEAR(ORD);
  ORD.DetailID = 1;
  OPEN(ORDETAIL);
  ASSERT_TRUE(GET(ORDETAIL, ORD.KEYDETAILID));
  Script s;
  s.expectWindow("Updating Fulfillment")
      .press("?Insert")
      .expectWindow("Adding a Shipment")
      .type("?ORS:QuantityShipped", "2")
      .press("?OK")
      .expectMessage("refused by the test Saving INItem")
      .answer("OK")
      .expectWindow("Adding a Shipment")
      .press("?Cancel")
      .expectWindow("Updating Fulfillment")
      .press("?Cancel");
  runWithScript(s, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::FulfillOrderDetail();
  });
  CLOSE(ORDETAIL);
  // The shipment row is gone with the refused stock change, and the item's master record shows no
  // quantity taken out either.
  EXPECT_EQ(company.count("ORSHIP"), 0);
  EXPECT_EQ(company.count("INMASTER", "\"ItemID\" = 'WIDGET' AND \"QuantityOut\" <> 0"), 0);
}

TEST(OrderFaults, ARefusedBundleComponentIsToldAfterItsTransaction) {
  OrderCompany company;
  // A stand-alone line that brings the table into being, since a trigger cannot be put on a table
  // that does not exist.
  TestCompany::add(ORQDET, [] { ORQD.QuoteID = 999; });  // the table is there
  refuse(company, "ORQDET", "INSERT");
  Script s;
  s.expectWindow("Adding a Price Quote")
      .type("?EnteredCustomer", "1")
      .press("?Insert")
      .expectWindow("Adding Price Quote Detail")
      .type("?ORQD:ItemID", "KIT")
      .expectMessage("You have selected an Item that has been designated as a 'Bundle.'  |Would you like to create "
                     "a bundle line item at this time?",
                     "Create Bundle?")
      .answer("&Yes")
      .expectMessage("refused by the test Inserting ORQDet")
      .answer("OK")
      .expectWindow("Adding a Bundle")
      .press("?Cancel")
      .expectWindow("Adding a Price Quote")
      .press("?Cancel");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    ar::UpdateQuote();
  });
  // The seeded line belongs to no bundle and does not match this condition, so the count of 0
  // speaks for the components alone.
  EXPECT_EQ(company.count("ORQDET", "\"AssemblyID\" <> 0"), 0);
}

}  // namespace
}  // namespace ordertest
