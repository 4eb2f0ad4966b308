// Price quotes as a salesperson enters them: lines, a text line and a bundle, sequenced in
// the list, totalled without components and text lines, and classified in the quote list.
#include <gtest/gtest.h>

#include <string>

#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/abc/editpopup.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// The quote form on a new quote: a widget line, a text line and a kit, entered one after
// the other through the line form's continuous entry.
void enterThreeLines(Script& s) {
  s.expectWindow("Adding a Price Quote")
      .expectText("?ORQH:QuoteNumber", "7001")
      .type("?EnteredCustomer", "abbott")
      .expectText("?ORQH:CustName", "Abbott Street Builders")
      .type("?ORQH:Description", "Back office fit-out")
      .press("?Insert")
      .expectWindow("Adding Price Quote Detail")
      .type("?ORQD:ItemID", "WIDGET")
      .expectText("?ORQD:Description", "Steel widget")
      .type("?ORQD:QuoteQuantity", "3")
      .expectText("?ORQD:QuoteAmount", "30.00")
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
      .expectRows("?List", 2)
      .expectText("?ORQA:Amount", "24.00")
      .press("?OK")
      .expectWindow("Adding a Price Quote");
}


TEST(Quotes, LinesTextAndABundleAreTotalledAndSequenced) {
  OrderCompany company;
  Script s;
  enterThreeLines(s);
  s.expectRows("?Browse:1", 5)
      .expectRow("?Browse:1", 1, {"", "Steel widget", "3.00", "10.00", "30.00"})
      .expectRow("?Browse:1", 2, {"", "Deliver to the rear door", "", "", ""})
      .expectRow("?Browse:1", 3, {"-", "Widget kit", "1.00", "24.00", "24.00"})
      .expectRow("?Browse:1", 4, {"", "  Corner bracket", "1.00", "4.00", "4.00"})
      .expectRow("?Browse:1", 5, {"", "  Steel widget", "2.00", "10.00", "20.00"})
      .expectText("?ORQH:QuoteSubtotal", "54.00")
      .pickRow("?Browse:1", 2)
      .key(KEY::Down)  // to the bundle's row without clicking its marker
      .press("?MoveTop")
      .expectRow("?Browse:1", 1, {"-", "Widget kit", "1.00", "24.00", "24.00"})
      .expectRow("?Browse:1", 4, {"", "Steel widget", "3.00", "10.00", "30.00"})
      .expectRow("?Browse:1", 5, {"", "Deliver to the rear door", "", "", ""})
      .pickRow("?Browse:1", 5)
      .press("?MoveUp")
      .expectRow("?Browse:1", 4, {"", "Deliver to the rear door", "", "", ""})
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    ar::UpdateQuote();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(company.count("ORQHEAD", "\"QuoteNumber\" = '7001' AND \"Status\" = 0"), 1);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextQuoteNumber\" = 7002"), 1);
  EXPECT_EQ(company.count("ORQDET"), 4);
  EXPECT_EQ(company.count("ORQASHD", "\"FirstSequence\" = 1 AND \"LastSequence\" = 2"), 1);
}

// A click on a bundle's marker closes it to its header row and opens it again; the choice is
// kept with the bundle. A click on any other row only highlights it.
TEST(Quotes, ClickingABundlesMarkerClosesAndOpensIt) {
  OrderCompany company;
  Script s;
  enterThreeLines(s);
  s.pickRow("?Browse:1", 3)
      .expectRows("?Browse:1", 3)
      .expectRow("?Browse:1", 3, {"+", "Widget kit", "1.00", "24.00", "24.00"})
      .expectText("?ORQH:QuoteSubtotal", "54.00")
      .run([&] { EXPECT_EQ(company.count("ORQASHD", "\"ShowComponents\" = 0"), 1); })
      .pickRow("?Browse:1", 1)
      .expectRows("?Browse:1", 3)
      .pickRow("?Browse:1", 3)
      .expectRows("?Browse:1", 5)
      .expectRow("?Browse:1", 3, {"-", "Widget kit", "1.00", "24.00", "24.00"})
      .expectRow("?Browse:1", 4, {"", "  Corner bracket", "1.00", "4.00", "4.00"})
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    ar::UpdateQuote();
  });
  EXPECT_EQ(company.count("ORQASHD", "\"ShowComponents\" = 1"), 1);
}

TEST(Quotes, TheListClassifiesCurrentExpiredAndConverted) {
  EXPECT_EQ(ar::classifyQuote(0, 0, 80000), ar::QuoteClass::Current) << "a blank expiry never expires";
  EXPECT_EQ(ar::classifyQuote(1, 80001, 80000), ar::QuoteClass::Current);
  EXPECT_EQ(ar::classifyQuote(0, 79999, 80000), ar::QuoteClass::Expired);
  EXPECT_EQ(ar::classifyQuote(2, 79999, 80000), ar::QuoteClass::Converted);

  OrderCompany company;
  for (const auto& [number, status, expires] :
       {std::tuple{"Q-CUR", 0, 0}, std::tuple{"Q-OLD", 0, -5}, std::tuple{"Q-DONE", 2, 10}}) {
    TestCompany::add(ORQHEAD, [&] {
      ORQH.QuoteNumber = number;
      ORQH.Status = static_cast<Byte>(status);
      ORQH.QuoteExpirationDate = expires == 0 ? 0 : TODAY() + expires;
    });
  }
  Script s;
  s.expectWindow("Price Quotes")
      .expectRows("?Browse:1", 3)
      .check("?ShowExpired", false)
      .expectRows("?Browse:1", 2)
      .check("?ShowConverted", false)
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"Q-CUR"})
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  // The workstation keeps the two boxes: the list opens again as it was left.
  const std::string ini = INIPATH.clip() + "\\Corvane.ini";
  EXPECT_EQ(GETINI("Quillon Corvane", "Quotes", "", ini), "00");
  Script again;
  again.expectWindow("Price Quotes")
      .expectRows("?Browse:1", 1)
      .check("?ShowExpired")
      .expectRows("?Browse:1", 2)
      .press("?Close");
  runWithScript(again, [] { ar::BrowseQuote(); });
  EXPECT_EQ(GETINI("Quillon Corvane", "Quotes", "", ini), "10");
}

// "Send List Contents To..." sends what the quote list shows; its menu offers it too, and
// an empty order list has nothing to send.
TEST(Quotes, TheListsSendTheirContents) {
  OrderCompany company;
  for (const char* number : {"Q-1", "Q-2"})
    TestCompany::add(ORQHEAD, [&] {
      ORQH.QuoteNumber = number;
      ORQH.CustName = "Baker Homes";
    });
  abc::SetClipboardText("");
  Script s;
  s.expectWindow("Price Quotes")
      .expectRows("?Browse:1", 2)
      .press("?SendTo")
      .expectWindow("Send List Contents To")
      .choose("?Destination", "Clipboard")
      .press("?OK")
      .expectWindow("Price Quotes")
      .key("?Browse:1", KEY::MouseRight)
      .expectPopup("&Insert|&Change|&Delete|-|SendTo")
      .answer("SendTo")
      .expectWindow("Send List Contents To")
      .press("?Cancel")
      .expectWindow("Price Quotes")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  const std::string sent = abc::ClipboardText();
  EXPECT_NE(sent.find("Quote #"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Q-1\t\tBaker Homes"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Q-2\t\tBaker Homes"), std::string::npos) << sent;

  Script orders;
  orders.expectWindow("Sales Orders")
      .expectRows("?Browse:1", 0)
      .run([] { EXPECT_TRUE(topWindow()["?SendTo"].disabled()); })
      .press("?Close");
  runWithScript(orders, [] { ar::BrowseOrder(); });
}

// The quote list, like the order list, makes the ship-via choices of a data set once: the
// seven standard ones on the first opening, nothing more later, even with one deleted since.
TEST(Quotes, BothListsSeedTheShipViaChoicesOnce) {
  struct Case {
    const char* window;
    void (*list)();
  };
  for (const Case c : {Case{"Price Quotes", [] { ar::BrowseQuote(); }}, Case{"Sales Orders", [] { ar::BrowseOrder(); }}}) {
    SCOPED_TRACE(c.window);
    OrderCompany company;
    const std::string shipVia = "\"FieldName\" = 'Ship Via Types'";
    EXPECT_EQ(company.count("DROPLIST", shipVia), 0);
    Script s;
    s.expectWindow(c.window).press("?Close");
    runWithScript(s, c.list);
    EXPECT_EQ(company.count("DROPLIST", shipVia + " AND \"DateAdded\" = " + std::to_string(TODAY())), 7);
    for (const char* v : {"UPS", "Priority Mail", "Customer Pick-Up", "UPS (Blue)", "UPS (Red)", "Express Mail",
                          "Federal Express"})
      EXPECT_EQ(company.count("DROPLIST", shipVia + " AND \"Value\" = '" + v + "'"), 1) << v;
    company.exec("DELETE FROM \"DROPLIST\" WHERE \"Value\" = 'UPS'");
    Script again;
    again.expectWindow(c.window).press("?Close");
    runWithScript(again, c.list);
    EXPECT_EQ(company.count("DROPLIST", shipVia), 6);
  }
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// The order form takes the company's own word for an order, and shows the four ship-to lines
// with a blank one closed up.
TEST(Orders, TheFormIsTitledByTheCompanysTermAndShowsFourShipToLines) {
  OrderCompany company;
  company.exec("UPDATE \"SYSTEMS\" SET \"SalesOrderName\" = 'Work Order'");
  TestCompany::add(ORHEADER, [] {
    ORH.OrderNumber = "5100";
    ORH.CustomerID = 1;
    ORH.CustName = "Abbott Street Builders";
    ORH.Type = 1;
    ORH.Status = 1;
    ORH.ShipToSame = 0;
    ORH.ShipToName = "Site office";
    ORH.ShipToAdd1 = "";
    ORH.ShipToAdd2 = "Gate 4";
    ORH.ShipToCity = "Denver";
    ORH.ShipToState = "CO";
    ORH.ShipToZip = "80202";
  });
  Script s;
  s.expectWindow("Work Orders")
      .pickRow("?Browse:1", 1)
      .press("?Change")
      .expectWindow("Changing a Work Order")
      .expectText("?ShipTo1", "Site office")
      .expectText("?ShipTo2", "Gate 4")
      .expectText("?ShipTo3", "Denver, CO  80202")
      .expectText("?ShipTo4", "")
      .press("?Cancel")
      .expectWindow("Work Orders")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseOrder(); });
}

// The customer's tax code brings its rate with the company's rate it includes, makes the order
// taxable and locks the rate and the amount; without the code a tax amount typed stands through
// the later totals.
TEST(Orders, TheTaxCodesRateIncludesTheCompanyRateAndATypedTaxStands) {
  OrderCompany company;
  company.exec("UPDATE \"SYSTEMS\" SET \"VATaxPercent\" = 5, \"DefaultTaxable\" = 0");
  company.exec("UPDATE \"ARTCODE\" SET \"VATax\" = 1 WHERE \"TaxCode\" = 'CO'");
  Script s;
  s.expectWindow("Adding a Sales Order")
      .type("?EnteredCustomer", "1")
      .expectText("?ORH:TaxCode", "CO")
      .expectText("?ORH:TaxPercent", "7.900%")
      .expect("?ORH:TaxPercent", PROP::Disable, Value(1))
      .expect("?ORH:Tax", PROP::Disable, Value(1))
      .type("?ORH:TaxCode", "")
      .expect("?ORH:TaxPercent", PROP::Disable, Value(0))
      .expect("?ORH:Tax", PROP::Disable, Value(0))
      .type("?ORH:Tax", "3.00")
      .type("?ORH:Shipping", "10.00")
      .expectText("?ORH:Tax", "3.00")
      .expectText("?ORH:Amount", "13.00")
      .press("?OK")
      .expectMessage("No line items have been entered.|Do you wish to save anyway?", "Save Sales Order?")
      .answer("&Yes");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = 0;
    ar::UpdateOrder();
  });
  EXPECT_EQ(company.count("ORHEADER", "\"Taxable\" = 1 AND \"Tax\" = 300 AND \"Amount\" = 1300 AND "
                                      "ABS(\"TaxPercent\" - 7.9) < 0.0001"),
            1);
}

// Under a tax code the tax is the code's rate of what is taxable, line after line: neither the
// rate nor the amount can be typed over while the code stands (a tax typed beside the code used
// to rewrite the rate, and every later line was taxed at the rewritten one).
TEST(Orders, ATaxCodeLocksTheRateAndTheAmountThroughEveryLine) {
  OrderCompany company;
  company.exec("UPDATE \"PRSTATE\" SET \"SalesTaxRate\" = 10.3 WHERE \"StateID\" = 'CO'");
  Script s;
  s.expectWindow("Adding a Sales Order")
      .type("?EnteredCustomer", "1")
      .expectText("?ORH:TaxCode", "CO")
      .expectText("?ORH:TaxPercent", "10.300%")
      .expect("?ORH:Tax", PROP::Disable, Value(1))
      .press("?Insert")
      .expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "WIDGET")
      .type("?ORD:Quantity", "5")
      .press("?OK")
      .expectWindow("Adding Sales Order Detail")
      .press("?Cancel")
      .expectWindow("Adding a Sales Order")
      .expectText("?ORH:Tax", "5.15")
      .expect("?ORH:Tax", PROP::Disable, Value(1))
      .press("?Insert")
      .expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "SERVICE")
      .type("?ORD:Quantity", "2")
      .press("?OK")
      .expectWindow("Adding Sales Order Detail")
      .press("?Cancel")
      .expectWindow("Adding a Sales Order")
      .expectText("?ORH:TaxPercent", "10.300%")
      .expectText("?ORH:Tax", "15.45")
      .expectText("?ORH:Amount", "165.45")
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = 0;
    ar::UpdateOrder();
  });
  EXPECT_EQ(company.count("ORHEADER", "\"TaxCode\" = 'CO' AND \"Tax\" = 1545 AND \"Amount\" = 16545 AND "
                                      "ABS(\"TaxPercent\" - 10.3) < 0.0001"),
            1);
}

TEST(Orders, OKAsksAboutCreditAndEmptyOrdersAndTakesTheNumberStillFree) {
  OrderCompany company;
  company.exec("UPDATE \"ARCUST\" SET \"CreditLimit\" = 10000, \"CurrentBalance\" = 12000 WHERE \"CustomerID\" = 1");
  Script s;
  s.expectWindow("Adding a Sales Order")
      .expectText("?ORH:OrderNumber", "5001")
      .run([&] { company.exec("UPDATE \"SYSTEMS\" SET \"NextOrderNumber\" = 5002"); })
      .type("?EnteredCustomer", "1")
      .press("?OK")
      .expectMessage("This customer currently owes your company $120.00,|which exceeds their current credit limit of "
                     "$100.00.||Are you sure you want to save this sales order?",
                     "Credit Limit Exceeded")
      .answer("&Yes")
      .expectMessage("No line items have been entered.|Do you wish to save anyway?", "Save Sales Order?")
      .answer("&Yes")
      .expectMessage("The automatically assigned Sales Order number will be changed from 5001 to 5002.",
                     "Sales Order Number Change")
      .answer("OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = 0;
    ar::UpdateOrder();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(company.count("ORHEADER", "\"OrderNumber\" = '5002' AND \"Status\" = 3"), 1) << "an order without rows is filled";
  EXPECT_EQ(company.count("SYSTEMS", "\"NextOrderNumber\" = 5003"), 1);
}

}  // namespace
}  // namespace ordertest

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// "Create Order" in the quote form: the quote as edited goes with the order, or not at all.
// Given up at the order form and then at the quote form, nothing of the edit is kept; saved,
// the order and the converted quote with the edit are both there.
TEST(Quotes, CreateOrderFromTheFormKeepsTheQuoteEditOnlyWithTheOrder) {
  OrderCompany company;
  {
    Script s;
    enterThreeLines(s);
    s.press("?OK");
    runWithScript(s, [] {
      GLOBALREQUEST = InsertRecord;
      ar::UpdateQuote();
    });
  }
  const auto editAndCreate = [](Script& s) -> Script& {
    return s.expectWindow("Price Quotes")
        .pickRow("?Browse:1", 1)
        .press("?Change")
        .expectWindow("Changing a Price Quote")
        .type("?ORQH:Description", "Front office fit-out")
        .press("?CreateOrder")
        .expectWindow("Adding a Sales Order")
        .expectText("?ORH:Description", "Front Office Fit-Out");
  };
  {
    Script s;
    editAndCreate(s)
        .press("?Cancel")
        .expectWindow("Changing a Price Quote")
        .expectText("?ORQH:Description", "Front Office Fit-Out")
        .run([&] {
          EXPECT_EQ(company.count("ORQHEAD", "\"Description\" = 'Back Office Fit-Out' AND \"Status\" = 0"), 1)
              << "the quote is not written while the order is given up";
        })
        .press("?Cancel")
        .expectWindow("Price Quotes")
        .press("?Close");
    runWithScript(s, [] { ar::BrowseQuote(); });
    EXPECT_EQ(company.count("ORQHEAD", "\"Description\" = 'Back Office Fit-Out' AND \"Status\" = 0"), 1);
    EXPECT_EQ(company.count("ORHEADER"), 0);
    EXPECT_EQ(company.count("ORDETAIL"), 0);
  }
  Script s;
  editAndCreate(s).press("?OK").expectWindow("Price Quotes").press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  EXPECT_EQ(company.count("ORQHEAD", "\"Description\" = 'Front Office Fit-Out' AND \"Status\" = 2"), 1);
  EXPECT_EQ(company.count("ORHEADER", "\"Description\" = 'Front Office Fit-Out'"), 1);
  EXPECT_EQ(company.count("ORDETAIL"), 4);
}

TEST(Quotes, DuplicateCopiesTheLinesAndBundlesIntoANewQuote) {
  OrderCompany company;
  {
    Script s;
    enterThreeLines(s);
    s.press("?OK");
    runWithScript(s, [] {
      GLOBALREQUEST = InsertRecord;
      ar::UpdateQuote();
    });
  }
  Script s;
  s.expectWindow("Price Quotes")
      .pickRow("?Browse:1", 1)
      .press("?Duplicate")
      .expectWindow("Adding a Price Quote")
      .expectText("?ORQH:QuoteNumber", "7002")
      .expectText("?ORQH:CustName", "")
      .expectRows("?Browse:1", 5)
      .expectText("?ORQH:QuoteSubtotal", "54.00")
      // A quote made out to no one is not saved: the copy is given its customer first.
      .press("?OK")
      .expectWindow("Adding a Price Quote")
      .expectFocus("?EnteredCustomer")
      .type("?EnteredCustomer", "2")
      .press("?OK")
      .expectWindow("Price Quotes")
      .expectRows("?Browse:1", 2)
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  EXPECT_EQ(company.count("ORQDET"), 8);
  EXPECT_EQ(company.count("ORQASHD"), 2);
  EXPECT_EQ(company.count("ORQHEAD", "\"QuoteNumber\" = '7002' AND \"CustomerID\" = 2"), 1);
}

// OK on a quote: made out to no one it is not saved; without lines it asks first; a number
// another user's quote took meanwhile is replaced, and said so.
TEST(Quotes, OKRefusesAQuoteForNoOneAsksAboutAnEmptyOneAndTakesTheNumberStillFree) {
  OrderCompany company;
  Script s;
  s.expectWindow("Adding a Price Quote")
      .expectText("?ORQH:QuoteNumber", "7001")
      .run([&] { company.exec("UPDATE \"SYSTEMS\" SET \"NextQuoteNumber\" = 7002"); })
      .press("?OK")
      .expectWindow("Adding a Price Quote")
      .expectFocus("?EnteredCustomer")
      .type("?EnteredCustomer", "1")
      .press("?OK")
      .expectMessage("No line items have been entered.|Do you wish to save anyway?", "Save Quote?")
      .answer("&No")
      .expectWindow("Adding a Price Quote")
      .press("?OK")
      .expectMessage("No line items have been entered.|Do you wish to save anyway?", "Save Quote?")
      .answer("&Yes")
      .expectMessage("The automatically assigned Quote number will be changed from 7001 to 7002.", "Quote Number Change")
      .answer("OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    ar::UpdateQuote();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(company.count("ORQHEAD"), 1);
  EXPECT_EQ(company.count("ORQHEAD", "\"QuoteNumber\" = '7002' AND \"CustomerID\" = 1"), 1);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextQuoteNumber\" = 7003"), 1);
}

}  // namespace
}  // namespace ordertest
