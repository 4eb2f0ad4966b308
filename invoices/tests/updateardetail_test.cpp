/*
 * Plays scripted sessions on the invoice line form and checks the lines, serial holds and
 * hand-over values they leave. The form is called as if from an open invoice: SetUp fills the
 * invoice, customer and batch buffers and INVMOD, and run sets the request before calling it.
 * Results come back in the stored ARDETB rows and in INVMOD, which tells the invoice whether a
 * line was dropped, whether to go on to a next one and which bundle parts to add. ARDB is kept
 * between runs, so a line can be saved and then reopened or deleted in the same test.
 */
#include "invoices/updateardetail.h"

#include <gtest/gtest.h>

#include <string>

#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

// Sits in the unnamed namespace, so it does not clash with the function of the same name in the
// billing form's tests.
Decimal d(const char* text) { return Decimal::fromText(text); }

// Fixture for one line of a stored invoice in batch 1. Items, prices and serialized units are
// added by the tests that need them.
class LineFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    customer = company.addCustomer("Acme Builders");
    company.addBatch(1, "Trade");
    invoice = company.addBatchInvoice(1, customer, TODAY(), TODAY() + 30);
    // The buffers the invoice form leaves for the line form.
    OPEN(ARINVB);
    ARIB.InvoiceID = invoice;
    GET(ARINVB, ARIB.KEYINVOICEID);
    CLOSE(ARINVB);
    CLEAR(ARC);
    ARC.CustomerID = customer;
    ARC.PriceLevel = 0;
    CLEAR(ARB);
    ARB.BatchID = 1;
    INVMOD = InvoiceModGroup{};
    // The form takes the line's place in the invoice from here; the saved lines are expected to
    // carry 7.
    INVMOD.NextSequenceNo = 7;
    // Starts at 1 and shows how the form ended: 2 after a saved line, 0 after a dropped or
    // cancelled one.
    INVMOD.AutoNextLine = 1;
  }

  // Type "B" makes the item a bundle, and serialized 1 makes its units be tagged one by one. The
  // two accounts differ so that a test can tell which of them a line took.
  static void addItem(const char* id, const char* description, const char* type = "", Byte serialized = 0) {
    TestCompany::add(INMASTER, [&] {
      INM.ItemID = id;
      INM.Description = description;
      INM.UnitName = "EA";
      INM.ItemType = type;
      INM.Serialized = serialized;
      INM.IncomeAccount = "4100";
      INM.InventoryAccount = "1400";
      INM.DefaultLocation = "MAIN";
      INM.DefaultBin = "A1";
      INM.Taxable = 1;
    });
  }
  static void addPrice(const char* id, Byte level, const char* price) {
    TestCompany::add(INPRICE, [&] {
      INP.ItemID = id;
      INP.Level = level;
      INP.Price = Decimal::fromText(price);
    });
  }
  // Stores a unit as two records, the serial number and the purchase that brought it in. The
  // purchase needs the serial's id, so the serial is added first and its id kept. The purchase id
  // is returned because holds are placed on purchases. With another bin than A1 the unit lies
  // outside the area the line looks at.
  static Long addUnit(const char* item, const char* serial, const char* bin = "A1") {
    TestCompany::add(INSERIAL, [&] {
      INS.ItemID = item;
      INS.SerialNumber = serial;
    });
    const Long serialId = INS.SerialID;
    TestCompany::add(INPURCH, [&] {
      INPU.ItemID = item;
      INPU.SerialID = serialId;
      INPU.LocationID = "MAIN";
      INPU.BinID = bin;
      INPU.QuantityPurchased = 1;
    });
    return INPU.PurchaseID;
  }

  // Only an insert clears ARDB. A change or delete works on the line already in the buffer,
  // normally the one the run before it left there.
  void run(Script& s, Long request = InsertRecord) {
    runWithScript(s, [request] {
      GLOBALREQUEST = request;
      if (request == InsertRecord) CLEAR(ARDB);
      UpdateARDetail();
    });
  }

  Company company;
  Long customer = 0;
  Long invoice = 0;
};

TEST_F(LineFormTest, AmountRulesAndTheSavedLine) {
  struct Case {
    const char *qty, *price, *amount;  // typed in this order; blank: not typed
    const char *wantQty, *wantPrice, *wantAmount;
  };
  // Whichever of the three figures is missing is worked out from the others: 100 / 3 gives the
  // long unit price, 100 / 25 gives quantity 4, and 2.5 x 4.10 gives 10.25. An amount alone with
  // quantity 0 becomes one unit at that amount.
  const Case cases[] = {
      {"3", "", "100", "3", "33.333333333333333", "100"},
      {"0", "25", "100", "4", "25", "100"},
      {"0", "", "100", "1", "100", "100"},
      {"2.5", "4.10", "", "2.5", "4.1", "10.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.qty) + "/" + c.price + "/" + c.amount);
    // The case before left its line, and each case expects to find exactly one.
    company.exec("DELETE FROM \"ARDETB\"");
    Script s;
    s.expectWindow("Adding a Line Item").type("?ARDB:ItemID", "MISC").type("?ARDB:Description", "Site work");
    s.type("?ARDB:Quantity", c.qty);
    // A blank means the field is not touched at all, which is not the same as typing an empty
    // value.
    if (*c.price) s.type("?ARDB:UnitPrice", c.price);
    if (*c.amount) s.type("?ARDB:Amount", c.amount);
    s.press("?OK");
    run(s);
    EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
    ASSERT_EQ(company.count("ARDETB"), 1);
    OPEN(ARDETB);
    // Sets the file to the start of the key order, so NEXT reads the only line there is. From here
    // ARDB holds the stored values and not those the form left.
    SET(ARDB.KEYDETAILID);
    ASSERT_TRUE(NEXT(ARDETB));
    CLOSE(ARDETB);
    EXPECT_EQ(Decimal(ARDB.Quantity), d(c.wantQty));
    EXPECT_EQ(Decimal(ARDB.UnitPrice), d(c.wantPrice));
    EXPECT_EQ(Decimal(ARDB.Amount), d(c.wantAmount));
    EXPECT_EQ(ARDB.SequenceNo, 7);
    EXPECT_EQ(ARDB.InvoiceID, invoice);
    EXPECT_EQ(INVMOD.LineAbandoned, 0);
    EXPECT_EQ(INVMOD.AutoNextLine, 2);
    // SetUp runs once for the test and not for each case, so the starting value is put back by
    // hand.
    INVMOD.AutoNextLine = 1;
  }
}

TEST_F(LineFormTest, AnEmptyLineIsDroppedAndATextLineCarriesNoAmounts) {
  {
    Script s;
    // A quantity alone, without item or description, counts as an empty line: OK drops it and
    // reports that through INVMOD.
    s.expectWindow("Adding a Line Item").type("?ARDB:Quantity", "4").press("?OK");
    run(s);
    EXPECT_EQ(company.count("ARDETB"), 0);
    EXPECT_EQ(INVMOD.LineAbandoned, 1);
    EXPECT_EQ(INVMOD.AutoNextLine, 0);
  }
  {
    Script s;
    s.expectWindow("Adding a Line Item")
        .type("?ARDB:ItemID", "MISC")
        .type("?ARDB:Quantity", "2")
        .type("?ARDB:UnitPrice", "10")
        .check("?ARDB:TextFlag")
        .expect("?ARDB:Text", PROP::Visible, 1)
        .type("?ARDB:Text", "Thank you for your business")
        .press("?OK");
    run(s);
    EXPECT_EQ(company.count("ARDETB"), 1);
    EXPECT_EQ(company.count("ARDETB", "\"TextFlag\" = 1"), 1);
    OPEN(ARDETB);
    SET(ARDB.KEYDETAILID);
    NEXT(ARDETB);
    CLOSE(ARDETB);
    // Quantity 2 and price 10 were typed before the line was made a text line, so saving has to
    // clear them.
    EXPECT_EQ(Decimal(ARDB.Quantity), Decimal(0));
    EXPECT_EQ(Decimal(ARDB.UnitPrice), Decimal(0));
    EXPECT_EQ(Decimal(ARDB.Amount), Decimal(0));
    EXPECT_EQ(ARDB.Text.clip(), "Thank you for your business");
  }
}

TEST_F(LineFormTest, AnItemFillsFromItsPriceLevel) {
  addItem("WIDGET", "Steel widget");
  addPrice("WIDGET", 1, "12.5");
  addPrice("WIDGET", 3, "9");
  struct Case {
    Byte level;
    const char* amount;
  };
  // Level 0 takes the level 1 price, 4 x 12.50 = 50.00; level 3 has its own, 4 x 9 = 36.00; level
  // 5 has no price stored and gives 0.00.
  for (const Case c : {Case{0, "50.00"}, Case{3, "36.00"}, Case{5, "0.00"}}) {
    SCOPED_TRACE(c.level);
    ARC.PriceLevel = c.level;
    Script s;
    s.expectWindow("Adding a Line Item")
        .type("?ARDB:ItemID", "WIDGET")
        .expectText("?ARDB:Description", "Steel widget")
        .expectText("?ARDB:UnitName", "EA")
        .type("?ARDB:Quantity", "4")
        .expectText("?ARDB:Amount", c.amount)
        .press("?Cancel");
    run(s);
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
    EXPECT_EQ(INVMOD.AutoNextLine, 0);
  }
}

TEST_F(LineFormTest, ABundleHandsItsComponentsToTheInvoice) {
  addItem("KIT", "Door kit", "B");
  addItem("HINGE", "Hinge");
  addItem("LATCH", "Latch");
  TestCompany::add(INASMBLY, [] {
    INA.ItemID = "KIT";
    INA.PartID = "HINGE";
    INA.Quantity = 4;
  });
  TestCompany::add(INASMBLY, [] {
    INA.ItemID = "KIT";
    INA.PartID = "LATCH";
    INA.Quantity = 1;
  });
  {
    Script s;
    s.expectWindow("Adding a Line Item")
        .type("?ARDB:ItemID", "KIT")
        .expectWindow("Insert All Component Items?")
        .expectRows("?List", 2)
        .expectText("?CountPrompt", "Indicate how many Item KIT bundles are to be invoiced.")
        .type("?Count", "2.5")
        .press("?Yes");
    run(s);
    // The line form stores nothing for a bundle. It leaves the answer, the count and the list of
    // parts in INVMOD for the invoice to add.
    EXPECT_EQ(company.count("ARDETB"), 0);
    EXPECT_EQ(INVMOD.BundleAnswer, 1);
    EXPECT_EQ(INVMOD.BundleCount, d("2.5"));
    ASSERT_EQ(INVMOD.BundleComponents->RECORDS(), 2);
    EXPECT_EQ(INVMOD.BundleComponents->entry(1).ItemID.clip(), "HINGE");
    // Part quantities are handed over per bundle, not multiplied: 4 hinges in each of 2.5 kits
    // make 10.
    EXPECT_EQ(Decimal(INVMOD.BundleComponents->entry(1).Quantity) * Decimal(INVMOD.BundleCount), d("10"));
  }
  {
    Script s;
    s.expectWindow("Adding a Line Item")
        .type("?ARDB:ItemID", "KIT")
        .expectWindow("Insert All Component Items?")
        .press("?No")
        .expectWindow("Adding a Line Item")
        .expectText("?ARDB:ItemID", "")
        .press("?Cancel");
    run(s);
    // The first run left 1 here, so this shows that a No resets the answer.
    EXPECT_EQ(INVMOD.BundleAnswer, 0);
  }
}

TEST_F(LineFormTest, SerialUnitsAreHeldOnlyWhenTheTagsMatchTheQuantity) {
  addItem("SAW", "Table saw", "", 1);
  TestCompany::add(INITEM, [] {
    INI.ItemID = "SAW";
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    INI.QuantityOnHand = 5;
  });
  // Added out of serial order on purpose: the list is expected to show SN-100 first.
  const Long u1 = addUnit("SAW", "SN-300");
  const Long u2 = addUnit("SAW", "SN-100");
  addUnit("SAW", "SN-200");
  addUnit("SAW", "SN-999", "B2");  // another area: never listed
  TestCompany::add(INPURCH, [] {    // held by a cash sale line: never listed
    INPU.ItemID = "SAW";
    INPU.SerialID = 77;
    INPU.LocationID = "MAIN";
    INPU.BinID = "A1";
    INPU.HoldQuantity = 1;
    INPU.HoldKind = "C";
  });
  ARB.RelieveInventory = 1;
  Script s;
  s.expectWindow("Adding a Line Item")
      .check("?ARDB:RelieveInventory")
      .type("?InvItemID", "SAW")
      .expectRows("?SerialList", 3)
      .expectRow("?SerialList", 1, {"", "SN-100"})
      .type("?ARDB:Quantity", "2")
      .pickRow("?SerialList", "SN-300")
      .press("?TagSerial")
      .press("?OK")
      .expectBeep()
      .expectMessage("For serialized inventory, you must tag the |same number of serial numbers as the number "
                     "|entered in the Quantity field (in this case, |2).  If there are an insufficient |number of "
                     "serial numbers listed, it is because |There are not enough serialized units at this "
                     "|Location and Area.",
                     "Quantity Mismatch", ICON::Information)
      .answer(BUTTON::OK)
      .pickRow("?SerialList", "SN-100")
      .press("?TagSerial")
      .press("?OK");
  run(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  const Long line = ARDB.DetailID;
  // The holds name the saved line by its id, so this is read from ARDB after the save.
  EXPECT_EQ(company.count("INPURCH", "\"HoldKind\" = 'I' AND \"HoldID\" = " + std::to_string(line)), 2);
  // Checks that the two held units are the tagged ones, and so that SN-200 stayed free.
  EXPECT_EQ(company.count("INPURCH", "\"HoldKind\" = 'I' AND \"PurchaseID\" IN (" + std::to_string(u1) + "," +
                                         std::to_string(u2) + ")"),
            2);
  // The text follows the order of tagging, not the sorted order of the list.
  EXPECT_EQ(INVMOD.SerialNumbersText.clip(), "SN-300  SN-100");
  // A line that relieves inventory takes the item's inventory account 1400 and not its income
  // account 4100.
  EXPECT_EQ(company.count("ARDETB", "\"RelieveInventory\" = 1 AND \"SerialID\" <> 0 AND \"GLAccount\" = '1400'"), 1);

  // Opened again the line shows its units tagged; deleting it frees them.
  Script again;
  again.expectWindow("Changing a Line Item")
      .expectRow("?SerialList", 1, {"*", "SN-100"})
      .expectRow("?SerialList", 2, {"", "SN-200"})
      .expectRow("?SerialList", 3, {"*", "SN-300"})
      .press("?Cancel");
  // Works on the saved line, which is still in ARDB; the delete below relies on the same.
  run(again, ChangeRecord);
  Script del;
  del.expectMessage("Are you sure you want to delete the highlighted record?").answer(BUTTON::Yes);
  run(del, DeleteRecord);
  EXPECT_EQ(company.count("ARDETB"), 0);
  // Only holds of kind 'I' are counted, so the unit held by the cash sale does not disturb the
  // result.
  EXPECT_EQ(company.count("INPURCH", "\"HoldKind\" = 'I'"), 0);
}

}  // namespace
}  // namespace invtest
