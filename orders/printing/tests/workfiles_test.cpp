// The print work files built from an order and a quote made through the windows: the rows,
// the addresses, the bundles, the lines tied to their user, and nothing counted by a build.
#include <gtest/gtest.h>

#include <string>

#include "orders/printing/designerprints.h"
#include "orders/printing/tests/print_company.h"
#include "orders/printing/workfiles.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orpdet.h"
#include "platform/suite/crvdata/or/orphead.h"
#include "platform/suite/crvdata/or/orqpdet.h"
#include "platform/suite/crvdata/or/orqphead.h"

namespace orderprinttest {
namespace {

using namespace crv;

// Builds the same order for two users in turn, then checks that each has a full set of rows and
// that only the explicit raise changes the order's print count.
TEST(WorkFiles, AnOrderIsLaidOutWithItsLinesAndBundleForItsUserOnly) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  // Another user's work rows of the same order stay as they are.
  USERID = "XYZ";
  // A real order id here makes the build take that one order; the user comes from USERID, which is
  // why it is switched between the two calls.
  DECIMALVARIABLE = Decimal(static_cast<std::int64_t>(order));
  ar::CreateORPrint();
  USERID = "ABC";
  ar::CreateORPrint();
  EXPECT_EQ(co.count("ORPHEAD", "\"UserID\" = 'XYZ'"), 1);
  EXPECT_EQ(co.count("ORPHEAD", "\"UserID\" = 'ABC'"), 1);
  ORPHEAD_Rec h;
  // The search starts at the key's user and accepts only a row of that user, so the XYZ header of
  // the same order cannot be picked up by mistake.
  ASSERT_TRUE(db::first(h, &ORPHEAD_Rec::KEYORDERID, [](ORPHEAD_Rec& k) { k.UserID = "ABC"; },
                        [](const ORPHEAD_Rec& r) { return r.UserID.clip() == "ABC"; }));
  EXPECT_EQ(h.OrderNumber.clip(), "5001");
  EXPECT_EQ(h.AddressLine1.clip(), "400 Abbott St");
  // The work row keeps two spaces before the zip code, so the comparison needs both.
  EXPECT_EQ(h.AddressLine2.clip(), "Denver, CO  80202") << "a blank second line takes the city line up";
  EXPECT_EQ(h.AddressLine3.clip(), "");
  EXPECT_EQ(h.ShipToName.clip(), "Abbott Street Builders");
  EXPECT_EQ(h.FOB.clip(), "Origin");
  // The company's lines are not in the header row: they are read from variables in orderprint,
  // which hold one company block at a time.
  EXPECT_EQ(ar::orderprint::CompanyName.clip(), "Harbor Ridge Contracting");
  EXPECT_EQ(ar::orderprint::CompanyLine1.clip(), "12 Harbor Way");
  EXPECT_EQ(ar::orderprint::CompanyLine2.clip(), "Denver, CO  80202");
  EXPECT_EQ(ar::orderprint::CompanyLine3.clip(), "Phone: 303-555-0100");
  // The widget, the text line, the bundle and its two components, in sequence.
  std::vector<ORPDET_Rec> lines;
  db::collect(lines, &ORPDET_Rec::KEYORDERID, [&](ORPDET_Rec& k) { k.UserID = "ABC", k.OrderID = order; },
              [&](const ORPDET_Rec& r) { return r.UserID.clip() == "ABC" && r.OrderID == order; });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].ItemID.clip(), "WIDGET");
  EXPECT_EQ(lines[1].TextFlag, 1);
  EXPECT_EQ(lines[2].ItemID.clip(), "KIT");
  // Component lines are recognised by the leading blanks in their description, so trimming that
  // text would lose the indent.
  EXPECT_EQ(lines[3].Description.str().substr(0, 3), "   ") << "a component is indented";
  EXPECT_TRUE(Decimal(lines[3].Amount).isZero());
  // Checked after ABC's build: had it cleared rows by order alone, XYZ's five lines would be gone.
  EXPECT_EQ(co.count("ORPDET", "\"UserID\" = 'XYZ'"), 5);
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 0) << "a build counts nothing";
  // Counting belongs to the print that went out.
  EXPECT_EQ(ar::raiseOrderPrintCounts(), 1);
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 1);
}

// Covers the other two ways to choose what is built: a stored limits row, and the special id that
// yields a sample document.
TEST(WorkFiles, LimitsChooseTheOrdersAndTheSampleIsBuiltOnce) {
  PrintCompany co;
  co.order("1", "Shelving");
  co.order("2", "Racks");
  co.add(ARLIMITS, [] {
    ARL.Report = "Print Sales Orders";
    ARL.SelectedCustomers = 1;
    ARL.CustomerType = "N";
    // Both ends of the range are customer 2, so of the two orders just made only the second may
    // pass.
    ARL.CustomerFrom = 2;
    ARL.CustomerTo = 2;
    ARL.PayStatusOpen = 1;
  });
  ARLIMITS_Rec l;
  db::first(l, &ARLIMITS_Rec::KEYLIMITID, [](ARLIMITS_Rec&) {}, [](const ARLIMITS_Rec&) { return true; });
  // The test did not set the limits row's id itself, so it reads the row back and passes the id on
  // as text.
  ReportFilter = std::to_string(l.LimitID);
  // Zero means no single order is named, which leaves the choice to the limits in ReportFilter.
  DECIMALVARIABLE = 0;
  ar::CreateORPrint();
  EXPECT_EQ(co.count("ORPHEAD"), 1);
  EXPECT_EQ(co.count("ORPHEAD", "\"CustomerID\" = 2"), 1);
  // This id belongs to no order made here and brings up the sample. The second call must not add
  // to the first: one header and three lines remain, and customer 2's rows are gone too.
  DECIMALVARIABLE = Decimal(999999999);
  ar::CreateORPrint();
  ar::CreateORPrint();
  EXPECT_EQ(co.count("ORPHEAD"), 1);
  EXPECT_EQ(co.count("ORPDET"), 3);
  EXPECT_EQ(co.count("ORPHEAD", "\"Description\" = 'Dummy Sales Order'"), 1);
  // The quote's sample too; 0 builds nothing.
  ar::CreateQuotePrint();
  EXPECT_EQ(co.count("ORQPDET"), 3);
  DECIMALVARIABLE = 0;
  ar::CreateQuotePrint();
  // The sample's rows from the call before have gone, so a build that finds nothing to lay out
  // still clears the old rows.
  EXPECT_EQ(co.count("ORQPHEAD"), 0);
  EXPECT_EQ(co.count("ORQPDET"), 0);
}

TEST(Catalogues, TheFourCataloguesHaveTheirEntriesInOrder) {
  using ar::DesignerKind;
  const std::string pick = ar::designerCatalogue(DesignerKind::PickTicket);
  // The exact length guards the whole text: an entry added, dropped or resized anywhere changes
  // it, even where no other check looks.
  EXPECT_EQ(pick.size(), 3207u);
  EXPECT_EQ(ar::designerCatalogue(DesignerKind::PackSlip).size(), 3205u);
  EXPECT_EQ(ar::designerCatalogue(DesignerKind::SalesOrder).size(), 5123u);
  EXPECT_EQ(ar::designerCatalogue(DesignerKind::PriceQuote).size(), 5059u);
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // without scanning the rest.
  EXPECT_EQ(pick.rfind("@ProcessedFiles|1|0|PrintSOPickTicketFM||'ORPHead'|2|-1|ORPHead||Notes|5|2|ORPH:Notes|@s255|"
                       "Order ID|5|2|ORPH:OrderID|@n13|",
                       0),
            0u);
  EXPECT_EQ(pick.substr(pick.size() - 23), "User ID|5|2|UserID|@s3|");
  const std::string so = ar::designerCatalogue(DesignerKind::SalesOrder);
  // A missing text is found at npos, the largest position, so this fails if the customer is absent
  // but would still pass if the detail were.
  EXPECT_LT(so.find("'ARCust'"), so.find("'ORPDet'")) << "the sales order lists the customer first";
  EXPECT_EQ(so.find("ORPD:Subtotal"), std::string::npos);
  // The part up to the colon is dropped, and a blank goes in wherever a run of capitals meets a
  // small letter: PONumber splits after PON. CustAdd1 also breaks before its second capital and
  // its digit, while FOB has no small letters and stays whole.
  EXPECT_EQ(ar::designerCaption("ORPH:PONumber"), "PON umber");
  EXPECT_EQ(ar::designerCaption("ARC:YTDSales"), "YTDS ales");
  EXPECT_EQ(ar::designerCaption("ORPH:CustAdd1"), "Cust Add 1");
  EXPECT_EQ(ar::designerCaption("ORPH:FOB"), "FOB");
}

}  // namespace
}  // namespace orderprinttest
