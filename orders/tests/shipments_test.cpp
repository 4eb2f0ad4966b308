// Shipments of serial-numbered stock: the units at the shipment's area are offered, as many
// must be tagged as are shipped, and the tagged ones go with the order line until untagged.
#include <gtest/gtest.h>

#include <string>

#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// A serialised meter with units SN-200 and SN-100 at MAIN/A1, SN-300 at MAIN/B2 and SN-400
// at MAIN/A1 already sold on an invoice; an order of two meters.
class SerialShipment : public ::testing::Test {
 protected:
  // Order matters here: the item comes before its units, and the order before its line, because
  // the line is written with the order's number.
  void SetUp() override {
    TestCompany::add(INMASTER, [] {
      INM.ItemID = "METER";
      INM.Description = "Flow meter";
      INM.UnitName = "EA";
      INM.Serialized = 1;
      INM.DefaultLocation = "MAIN";
      INM.DefaultBin = "A1";
    });
    TestCompany::add(INBIN, [] {
      INBN.LocationID = "MAIN";
      INBN.BinID = "B2";
      INBN.Description = "Aisle 2";
    });
    // The quantity of 4 matches the four units added below, one of which is already sold.
    OrderCompany::stock("METER", 4);
    // SN-200 is added before SN-100, yet the tests expect SN-100 in row 1, so the list has to sort
    // by serial number rather than by order of entry.
    unit("SN-200", "A1");
    unit("SN-100", "A1");
    unit("SN-300", "B2");
    // Shares area A1 with the first two units, so a list of two rows for A1 shows that a sold unit
    // is left out for being sold, not for where it lies.
    unit("SN-400", "A1", 1, "I");
    TestCompany::add(ORHEADER, [] {
      ORH.OrderNumber = "5200";
      ORH.CustomerID = 1;
      ORH.CustName = "Abbott Street Builders";
      ORH.Status = 1;
      ORH.Type = 1;
    });
    // The add leaves the new row in the global record, and OrderID was not set above, so the
    // number is copied from there for the line and the tests.
    order = ORH.OrderID;
    TestCompany::add(ORDETAIL, [this] {
      ORD.OrderID = order;
      ORD.ItemID = "METER";
      ORD.Description = "Flow meter";
      ORD.UnitName = "EA";
      ORD.Quantity = 2;
      ORD.ExtQuantity = 2;
      ORD.LocationID = "MAIN";
      ORD.BinID = "A1";
      ORD.RelieveInventory = 1;
      ORD.SequenceNo = 1;
    });
    line = ORD.DetailID;
  }
  // Writes two rows per unit, the serial number and its purchase, joined by SerialID. A nonzero
  // sold also sets the link: unit("SN-400", "A1", 1, "I") gives QuantitySold 1, Status "I" and
  // SaleLink 77, while the defaults give 0, an empty status and link 0, which is how a free unit
  // looks.
  static void unit(const char* serial, const char* area, int sold = 0, const char* kind = "") {
    TestCompany::add(INSERIAL, [&] {
      INS.ItemID = "METER";
      INS.SerialNumber = serial;
    });
    // Read from the global record right after the add, since the purchase row below needs it as
    // its link.
    const Long id = INS.SerialID;
    TestCompany::add(INPURCH, [&] {
      INPU.ItemID = "METER";
      INPU.SerialID = id;
      INPU.LocationID = "MAIN";
      INPU.BinID = area;
      INPU.QuantityPurchased = 1;
      INPU.QuantitySold = sold;
      INPU.Status = kind;
      INPU.SaleLink = sold ? 77 : 0;
    });
  }
  // The unit of this serial number: its sale kind, link and sold quantity.
  INPURCH_Rec unitOf(const char* serial) const {
    // Works in two steps, from the serial number to its SerialID and from that to the purchase
    // row. Call it only with numbers that SetUp added, as no result is reported for a missing one.
    // Local records are used, so the global INS and INPU stay as they are.
    INSERIAL_Rec s;
    db::first(s, &INSERIAL_Rec::KEYSERIALNUMBER, [serial](INSERIAL_Rec& k) { k.SerialNumber = serial; },
              [serial](const INSERIAL_Rec& r) { return r.SerialNumber.clip() == serial; });
    INPURCH_Rec u;
    db::first(u, &INPURCH_Rec::KEYSERIALNO,
              [&](INPURCH_Rec& k) {
                k.ItemID = "METER";
                k.SerialID = s.SerialID;
              },
              [&](const INPURCH_Rec& r) { return r.SerialID == s.SerialID; });
    return u;
  }
  // Loads the fixture's order into the global ORH, which still holds it after the CLOSE for the
  // procedure run next. It must return void, because ASSERT_TRUE leaves the function with a bare
  // return on failure.
  void openOrder() const {
    CLEAR(ORH);
    ORH.OrderID = order;
    OPEN(ORHEADER);
    ASSERT_TRUE(GET(ORHEADER, ORH.KEYORDERID));
    CLOSE(ORHEADER);
  }

  OrderCompany company;
  // Row numbers filled by SetUp. A sold unit's SaleLink is compared with line, the detail row's
  // number, not with order.
  Long order = 0, line = 0;
};

TEST_F(SerialShipment, TaggingAsFilledAsksForTheUnitsAndTheShipmentMarksThemSold) {
  openOrder();
  Script s;
  // Both ways of tagging are used: row 2 by the button, row 1 by a double click. With quantity 2
  // and only SN-200 tagged, the first OK is refused and the form stays open; tagging SN-100 makes
  // it 2 of 2 and the second OK goes through.
  s.expectWindow("Fulfilling an Order")
      .pickRow("?Browse:1", 1)
      .press("?TagFilled")
      .expectWindow("Updating Fulfillment")
      .press("?Insert")
      .expectWindow("Adding a Shipment")
      .expectRows("?SerialList", 2)
      .expectRow("?SerialList", 1, {"", "SN-100"})
      .expectRow("?SerialList", 2, {"", "SN-200"})
      .type("?ORS:QuantityShipped", "2")
      .pickRow("?SerialList", 2)
      .press("?TagSerial")
      .expectRow("?SerialList", 2, {"*", "SN-200"})
      .press("?OK")
      .expectMessage("For serialized inventory, you must tag the same number |of serial numbers as the number entered "
                     "in the Quantity |field (in this case, 2). If there are an |insufficient number of serial numbers "
                     "listed, it is because |There are not enough serialized units at this Location and Area.",
                     "Quantity Mismatch")
      .answer("OK")
      .expectWindow("Adding a Shipment")
      .doubleClick("?SerialList", 1)
      .expectRow("?SerialList", 1, {"*", "SN-100"})
      .press("?OK")
      .expectWindow("Updating Fulfillment")
      .expectText("?ORD:QuantityShipped", "2.00")
      .press("?OK")
      .expectWindow("Fulfilling an Order")
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::FulfillOrder();
  });
  for (const char* serial : {"SN-100", "SN-200"}) {
    const INPURCH_Rec u = unitOf(serial);
    EXPECT_EQ(u.Status.clip(), "S") << serial;
    EXPECT_EQ(u.SaleLink, line) << serial;
    EXPECT_EQ(Decimal(u.QuantitySold), Decimal(1)) << serial;
  }
  EXPECT_EQ(unitOf("SN-300").Status.clip(), "") << "a unit of another area is not offered";
  EXPECT_EQ(unitOf("SN-400").SaleLink, 77) << "a unit sold elsewhere stays as it was";
  // One shipment row covers both units; the units themselves are tied to the line through
  // SaleLink.
  EXPECT_EQ(company.count("ORSHIP"), 1);
  EXPECT_EQ(company.count("ORDETAIL", "\"Status\" = 2"), 1);
}

// A later save of the line's shipment with a unit untagged frees that unit again.
TEST_F(SerialShipment, AUnitUntaggedInALaterSaveIsFreeAgain) {
  openOrder();
  // The line form is run directly here, without the order's list to pick from, so ORD must already
  // hold the line.
  CLEAR(ORD);
  ORD.DetailID = line;
  OPEN(ORDETAIL);
  ASSERT_TRUE(GET(ORDETAIL, ORD.KEYDETAILID));
  Script s;
  // The first OK saves both units. On reopening, they are still listed and tagged although now
  // sold, because they are sold to this very line. The same button that tags a unit untags it, and
  // the quantity drops to 1 so that it agrees with the one tag left.
  s.expectWindow("Updating Fulfillment")
      .press("?Insert")
      .expectWindow("Adding a Shipment")
      .type("?ORS:QuantityShipped", "2")
      .doubleClick("?SerialList", 1)
      .doubleClick("?SerialList", 2)
      .press("?OK")
      .expectWindow("Updating Fulfillment")
      .pickRow("?Browse:1", 1)
      .press("?Change")
      .expectWindow("Changing a Shipment")
      .expectRow("?SerialList", 1, {"*", "SN-100"})
      .expectRow("?SerialList", 2, {"*", "SN-200"})
      .type("?ORS:QuantityShipped", "1")
      .pickRow("?SerialList", 2)
      .press("?TagSerial")
      .press("?OK")
      .expectWindow("Updating Fulfillment")
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::FulfillOrderDetail();
  });
  CLOSE(ORDETAIL);
  EXPECT_EQ(unitOf("SN-100").SaleLink, line);
  // The three fields must return to what unit() writes for an unsold unit.
  const INPURCH_Rec freed = unitOf("SN-200");
  EXPECT_EQ(freed.Status.clip(), "");
  EXPECT_EQ(freed.SaleLink, 0);
  EXPECT_EQ(Decimal(freed.QuantitySold), Decimal(0));
}

// Another area offers its own units; an area not on file opens the area list.
TEST_F(SerialShipment, AnotherAreaOffersItsUnitsAndAnUnknownAreaOpensTheList) {
  openOrder();
  CLEAR(ORD);
  ORD.DetailID = line;
  OPEN(ORDETAIL);
  ASSERT_TRUE(GET(ORDETAIL, ORD.KEYDETAILID));
  Script s;
  // The list follows the area typed: two rows for A1, then only SN-300 for B2. Z9 is an area SetUp
  // never adds. Both forms are then cancelled, so no shipment may remain.
  s.expectWindow("Updating Fulfillment")
      .press("?Insert")
      .expectWindow("Adding a Shipment")
      .expectRows("?SerialList", 2)
      .type("?ORS:BinID", "B2")
      .expectRows("?SerialList", 1)
      .expectRow("?SerialList", 1, {"", "SN-300"})
      .type("?ORS:BinID", "Z9")
      .expectWindow("Select an Area")
      .press("?Close")
      .expectWindow("Adding a Shipment")
      .press("?Cancel")
      .expectWindow("Updating Fulfillment")
      .press("?Cancel");
  runWithScript(s, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::FulfillOrderDetail();
  });
  CLOSE(ORDETAIL);
  EXPECT_EQ(company.count("ORSHIP"), 0);
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// Deleting an order from the order list takes its line, the line's shipment, the stock the
// shipment relieved and the serial units sold to the line along, in one go.
TEST_F(SerialShipment, DeletingAnOrderUndoesItsShipmentsAndFreesItsUnits) {
  openOrder();
  CLEAR(ORD);
  ORD.DetailID = line;
  OPEN(ORDETAIL);
  ASSERT_TRUE(GET(ORDETAIL, ORD.KEYDETAILID));
  // First run: ship both units, so that the deletion has something to undo.
  Script ship;
  ship.expectWindow("Updating Fulfillment")
      .press("?Insert")
      .expectWindow("Adding a Shipment")
      .type("?ORS:QuantityShipped", "2")
      .doubleClick("?SerialList", 1)
      .doubleClick("?SerialList", 2)
      .press("?OK")
      .expectWindow("Updating Fulfillment")
      .press("?OK");
  runWithScript(ship, [] {
    GLOBALREQUEST = ChangeRecord;
    ar::FulfillOrderDetail();
  });
  CLOSE(ORDETAIL);
  // These three checks prove the shipment took effect. Without them, the zero counts and freed
  // units expected at the end would also be met if nothing had ever been shipped.
  ASSERT_EQ(company.count("ORSHIP"), 1);
  ASSERT_EQ(company.count("INMASTER", "\"ItemID\" = 'METER' AND \"QuantityOut\" <> 0"), 1);
  ASSERT_EQ(unitOf("SN-100").SaleLink, line);

  Script s;
  // Row 1 is the fixture's only order, so the list is empty once the deletion is confirmed.
  s.expectWindow("Sales Orders")
      .pickRow("?Browse:1", 1)
      .press("?Delete")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(BUTTON::Yes)
      .expectWindow("Sales Orders")
      .expectRows("?Browse:1", 0)
      .press("?Close");
  runWithScript(s, [] { ar::BrowseOrder(); });
  EXPECT_EQ(company.count("ORHEADER"), 0);
  EXPECT_EQ(company.count("ORDETAIL"), 0);
  EXPECT_EQ(company.count("ORSHIP"), 0);
  // The counterpart of the check before the deletion: QuantityOut was nonzero after shipping and
  // has to be back at 0.
  EXPECT_EQ(company.count("INMASTER", "\"ItemID\" = 'METER' AND \"QuantityOut\" = 0"), 1);
  for (const char* serial : {"SN-100", "SN-200"}) {
    const INPURCH_Rec u = unitOf(serial);
    EXPECT_EQ(u.Status.clip(), "") << serial;
    EXPECT_EQ(u.SaleLink, 0) << serial;
    EXPECT_EQ(Decimal(u.QuantitySold), Decimal(0)) << serial;
  }
  EXPECT_EQ(unitOf("SN-400").SaleLink, 77) << "a unit sold on an invoice stays sold";
}

}  // namespace
}  // namespace ordertest
