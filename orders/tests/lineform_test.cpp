// The look-ups of the order line form: an item, location or area that is not on file opens
// its list; "..." and F2 open the lists at once; the cost code must name a cost code on file
// and a cost type, and its chooser speaks the company's cost-code width.
#include <gtest/gtest.h>

#include <string>

#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// Fixture for tests that play a prepared script against a form in insert mode. GoogleTest builds a
// new fixture object for each test, so the company and its order header are set up afresh every
// time.
class OrderLineLookups : public ::testing::Test {
 protected:
  // Runs before each test body. The header stays in the ORH buffer afterwards, and the component
  // test reads ORH.OrderID from it to tie its bundle to this order.
  void SetUp() override {
    TestCompany::add(ORHEADER, [] {
      ORH.OrderNumber = "5200";
      ORH.CustomerID = 1;
    });
  }
  // The script must be complete before this call, because the form runs inside it. ORD is cleared
  // first so that nothing left from an earlier record shows up in the new line, and the outcome is
  // read from GLOBALRESPONSE afterwards.
  void run(Script& s) {
    runWithScript(s, [] {
      CLEAR(ORD);
      GLOBALREQUEST = InsertRecord;
      ar::UpdateOrderDetail();
    });
  }
  OrderCompany company;
};

TEST_F(OrderLineLookups, AnItemNotOnFileOpensTheItemListAndTheChoiceFillsTheLine) {
  Script s;
  // "WID" is only the start of an item number, so the list opens and picking WIDGET fills in the
  // description and location. Closing the location list without a choice must leave MAIN in place.
  // "Z9" opens the area list, and after that is closed "A1" is accepted without a list.
  s.expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "WID")
      .expectWindow("Select an Inventory Item")
      .pickRow("?Browse:1", "WIDGET")
      .press("?Select")
      .expectWindow("Adding Sales Order Detail")
      .expectText("?ORD:ItemID", "WIDGET")
      .expectText("?ORD:Description", "Steel widget")
      .expectText("?ORD:LocationID", "MAIN")
      .type("?ORD:Quantity", "1")
      .press("?LookupLocation")
      .expectWindow("Select a Location")
      .press("?Close")
      .expectWindow("Adding Sales Order Detail")
      .expectText("?ORD:LocationID", "MAIN")
      .type("?ORD:BinID", "Z9")
      .expectWindow("Select an Area")
      .press("?Close")
      .expectWindow("Adding Sales Order Detail")
      .type("?ORD:BinID", "A1")
      .press("?OK");
  run(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  // Looks at the stored row, not the screen: the line must carry A1, the area typed after Z9 was
  // turned down.
  EXPECT_EQ(company.count("ORDETAIL", "\"ItemID\" = 'WIDGET' AND \"BinID\" = 'A1'"), 1);
}

TEST_F(OrderLineLookups, TheCostCodeMustBeOnFileAndTheChooserFillsIt) {
  TestCompany::add(JCCODE, [] {
    JCD.CostCode = "00200";
    JCD.Description = "Labour";
  });
  Script s;
  // The bad code is only reported when OK is pressed, and the form stays open for correction. The
  // chooser joins the code and the letter of the chosen type: 00200 with "L  Labor" gives 00200L.
  s.expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "SERVICE")
      .type("?ORD:Quantity", "1")
      .type("?ORD:CostCode", "00999M")
      .press("?OK")
      .expectMessage("If used, the cost code field must contain a valid |cost code number and cost type.",
                     "Invalid Cost Code")
      .answer("OK")
      .expectWindow("Adding Sales Order Detail")
      .key("?ORD:CostCode", KEY::F2)
      .expectWindow("Select a Cost Code")
      .pickRow("?Browse:1", "Labour")
      .choose("?Category", "L  Labor")
      .press("?Select")
      .expectWindow("Adding Sales Order Detail")
      .expectText("?ORD:CostCode", "00200L")
      .press("?OK");
  run(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(company.count("ORDETAIL", "\"CostCode\" = '00200L'"), 1);
}

// The description takes text as typed until the user chooses another case, which is kept.
TEST_F(OrderLineLookups, TheDescriptionsCaseIsChosenWithCtrlClick) {
  Script s;
  // The answer counts the entries between the bars from 1, so 3 is ALL CAPS, and "site visit" then
  // shows as "SITE VISIT".
  s.expectWindow("Adding Sales Order Detail")
      .key("?ORD:Description", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\xE2\x80\xA2 small text|   Capitalized Text|   ALL CAPS")
      .answer(3)
      .type("?ORD:Description", "site visit")
      .expectText("?ORD:Description", "SITE VISIT")
      .press("?Cancel");
  run(s);
  // The form was cancelled, so this shows that the case choice is kept even when no line is saved.
  EXPECT_EQ(GETCASE("000ORD:Description").clip(), "UPR");
}

// The component form of a bundle looks up its item and location the same way.
TEST_F(OrderLineLookups, TheComponentFormLooksUpItsItemAndLocation) {
  // The component form needs a bundle to belong to, here KIT, left in the ORA buffer under the
  // fixture's order.
  TestCompany::add(ORASHD, [] {
    ORA.OrderID = ORH.OrderID;
    ORA.ItemID = "KIT";
    ORA.Description = "Widget kit";
    ORA.Quantity = 1;
  });
  Script s;
  s.expectWindow("Adding a Component")
      .type("?ORD:ItemID", "BRAC")
      .expectWindow("Select an Inventory Item")
      .pickRow("?Browse:1", "BRACKET")
      .press("?Select")
      .expectWindow("Adding a Component")
      .expectText("?ItemDescription", "Corner bracket")
      .type("?ORD:LocationID", "NOWHERE")
      .expectWindow("Select a Location")
      .press("?Close")
      .expectWindow("Adding a Component")
      .press("?Cancel");
  // Does not go through run(), which opens the order line form instead of the component form.
  runWithScript(s, [] {
    CLEAR(ORD);
    GLOBALREQUEST = InsertRecord;
    ar::UpdateORDetA();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

}  // namespace
}  // namespace ordertest
