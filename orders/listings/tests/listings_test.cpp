// The order, quote and backorder listings as a salesperson runs them: quotes and an order
// entered, converted and partly fulfilled through their windows, a format made in each
// listing's format list, and the listing printed from it and exported.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "frame/reportrun.h"
#include "orders/listings/listings.h"
#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "orders/tests/page_check.h"
#include "platform/db/rows.h"
#include "platform/report/pagefile.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// Splits an export into lines without their CR LF. A file that can't be read gives no lines, a
// leading UTF-8 byte order mark is dropped so that the first line compares cleanly, and blank
// lines in the middle are kept, since the tests index lines by position.
std::vector<std::string> lines(const std::string& file) {
  std::string got = readFile(file).value_or("");
  if (got.rfind("\xEF\xBB\xBF", 0) == 0) got.erase(0, 3);
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < got.size()) {
    const std::size_t end = got.find("\r\n", at);
    out.push_back(got.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // Text after the last line break still counts as a line, while a file that ends in a break
    // gets no extra empty one: "a\r\nb\r\n" gives two lines.
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

// Matches a whole line, tabs included, so a value in the wrong column fails.
bool has(const std::vector<std::string>& ls, const std::string& line) {
  for (const std::string& l : ls)
    if (l == line) return true;
  return false;
}

bool starts(const std::vector<std::string>& ls, const std::string& prefix) {
  // Searching backwards from position 0 can only match at the start of the line. This suits lines
  // whose tail holds a date that changes with the day of the run.
  for (const std::string& l : ls)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

std::string money(const Decimal& d) { return d.toString(2); }

class Listings : public ::testing::Test {
 protected:
  // Quote 7001 for Abbott Street Builders (3 widgets, a text line, a kit) becomes order 5001,
  // of which 2 widgets ship and the kit is filled; quote 7002 for Baker Homes (1 widget)
  // stays a quote.
  void SetUp() override {
    // The flag is global and the landscape test sets it to 1, so each test starts by clearing it;
    // the scripts that expect the print preview run with 0.
    UNIVERSALREPORT = 0;
    ar::installModuleReportRun();
    // The first quote comes to 54.00: 3 widgets at 10.00 make 30.00, the kit adds 24.00 and the
    // text line nothing. Each OK on a detail line opens the form for another, which is why its
    // title is expected again and why the second quote leaves it with Cancel.
    Script s;
    s.expectWindow("Price Quotes")
        .press("?Insert")
        .expectWindow("Adding a Price Quote")
        .type("?EnteredCustomer", "1")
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
        .pickRow("?Browse:1", 1)
        .press("?CreateOrder")
        .expectWindow("Adding a Sales Order")
        .expectText("?ORH:OrderNumber", "5001")
        .press("?OK")
        .expectWindow("Price Quotes")
        .press("?Insert")
        .expectWindow("Adding a Price Quote")
        .type("?EnteredCustomer", "2")
        .type("?ORQH:Description", "Porch rail")
        .press("?Insert")
        .expectWindow("Adding Price Quote Detail")
        .type("?ORQD:ItemID", "WIDGET")
        .type("?ORQD:QuoteQuantity", "1")
        .type("?ORQD:CostCode", "00100M")
        .press("?OK")
        .expectWindow("Adding Price Quote Detail")
        .press("?Cancel")
        .expectWindow("Adding a Price Quote")
        .expectText("?ORQH:QuoteSubtotal", "10.00")
        .press("?OK")
        .expectWindow("Price Quotes")
        .press("?Close");
    runWithScript(s, [] { ar::BrowseQuote(); });

    // Shipping 2 of the 3 widgets leaves 1.00 on backorder, and tagging the kit on row 2 fills the
    // rest. The order thus stays partly fulfilled, which the order and backorder tests rely on.
    Script f;
    f.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?Fulfillment")
        .expectWindow("Fulfilling an Order")
        .pickRow("?Browse:1", 1)
        .press("?EditFulfillment")
        .expectWindow("Updating Fulfillment")
        .press("?Insert")
        .expectWindow("Adding a Shipment")
        .type("?ORS:QuantityShipped", "2")
        .press("?OK")
        .expectWindow("Updating Fulfillment")
        .expectText("?ORD:QuantityBackordered", "1.00")
        .press("?OK")
        .expectWindow("Fulfilling an Order")
        .pickRow("?Browse:1", 2)
        .press("?TagFilled")
        .expectMessage("Tag all the component items in this bundle as filled?", "Bundle Filled?")
        .answer("&Yes")
        .press("?OK")
        .expectWindow("Sales Orders")
        .press("?Close");
    runWithScript(f, [] { ar::BrowseOrder(); });
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with
    // half-entered data.
    ASSERT_EQ(company.count("ORQHEAD"), 2);
    ASSERT_EQ(company.count("ORHEADER", "\"Status\" = 2"), 1);
  }

  // A new format made in the list `listTitle` through its form `formTitle` (`fill` sets its
  // limits), then printed from the list and exported: the export's lines. Its pages are
  // checked as the reader sees them: rules level or plumb, each text within its box and the
  // page, no text over another.
  std::vector<std::string> runFromList(const std::string& listTitle, const std::string& formTitle,
                                       const std::function<void(Script&)>& fill, void (*list)(),
                                       std::vector<std::string>* pageTexts = nullptr) {
    const std::string file = company.file("Export.txt");
    // Created before the run, because it gathers the pages printed while it exists.
    PageCheck check;
    Script s;
    s.expectWindow(listTitle).press("?Insert").expectWindow(formTitle + "  (New)").type("?ARL:ReportTitle", "Mine");
    // The limits are set while the form is still open, so fill must leave that form in front for
    // the OK that follows.
    fill(s);
    // Exactly one row is expected, so this helper works once per listing within a test; a second
    // format in the same list has to be scripted by hand.
    s.press("?OK")
        .expectWindow(listTitle)
        .expectRows("?Browse:1", 1)
        .pickRow("?Browse:1", 1)
        .press("?Print")
        .expectWindow("Print Preview")
        .press("?Export")
        .expectFileDialog("Export Report")
        .answer(file)
        .expectWindow(listTitle)
        .press("?Close");
    runWithScript(s, [list] { list(); });
    EXPECT_FALSE(check.pages().empty());
    // The faults are joined into one string so that a failure shows them all at once.
    std::string faults;
    for (const std::string& f : check.faults()) faults += f + "\n";
    EXPECT_EQ(faults, "") << listTitle;
    // The page can differ from the export, in number formatting for instance, so a caller may ask
    // for the printed texts as well.
    if (pageTexts)
      for (const PageCheck::Printed& p : check.pages())
        for (const report::Item& item : p.page.items)
          if (const auto* t = std::get_if<report::TextItem>(&item)) pageTexts->push_back(t->text);
    return lines(file);
  }

  OrderCompany company;
};

TEST_F(Listings, TheQuoteSummaryListsTheKindsOfQuoteAskedForWithTheirTotals) {
  Decimal sub, tax, total;
  // The expected totals are summed from the stored quotes, both of which this format lists, so the
  // test holds whatever tax the company's data yields.
  db::forAll(&ORQHEAD_Rec::KEYQUOTEID, [&](const ORQHEAD_Rec& q) {
    sub = sub + Decimal(q.QuoteSubtotal);
    tax = tax + Decimal(q.Tax);
    total = total + Decimal(q.Amount);
  });
  // A new format already admits current quotes; checking PayStatusPaid adds the converted one.
  const std::vector<std::string> got = runFromList(
      "Price Quote Listing", "Adding a Price Quote Listing",
      [](Script& s) { s.press("?Summary").check("?ARL:PayStatusPaid"); }, &ar::BrowseQuoteListLimits);
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(got[1], "Summary Quote Listing");
  EXPECT_EQ(got[3], "Quote ID\tQuote #\tCustomer\tDate\tExpires\tSales Rep\tItem Subtotal\tTax\tShipping\tOther\tQuote Total");
  // Customer-name order: Abbott's converted quote, then Baker's current one.
  EXPECT_EQ(got[4].substr(0, got[4].find('\t', got[4].find('\t') + 1)), "1\t7001");
  EXPECT_NE(got[4].find("(1) Abbott Street Builders"), std::string::npos);
  EXPECT_NE(got[5].find("\t7002\t(2) Baker Homes\t"), std::string::npos);
  // Six tabs skip the columns from Quote ID to Sales Rep, so the first sum falls under Item
  // Subtotal. Neither quote has shipping or other charges.
  EXPECT_EQ(got[6], "\t\t\t\t\t\t" + money(sub) + "\t" + money(tax) + "\t0.00\t0.00\t" + money(total));
  EXPECT_TRUE(has(got, "Includes Quotes Converted to Sales Orders"));
  EXPECT_TRUE(has(got, "Includes Current Quotes"));
}

TEST_F(Listings, AQuoteWithoutExpiryIsCurrentAndConvertedQuotesStayOutByDefault) {
  // Baker's quote loses its expiry date: a quote without one never expires.
  db::update(&ORQHEAD_Rec::KEYQUOTEID, [](ORQHEAD_Rec& k) { k.QuoteID = 2; }, [](ORQHEAD_Rec& q) {
    // Zero stands for no date. Compared as an ordinary date it would lie before today and make the
    // quote look expired.
    q.QuoteExpirationDate = 0;
    return true;
  });
  const std::vector<std::string> got = runFromList("Price Quote Listing", "Adding a Price Quote Listing",
                                                   [](Script& s) { s.press("?Summary"); }, &ar::BrowseQuoteListLimits);
  ASSERT_GE(got.size(), 6u);
  // With the converted quote left out, Baker's moves up to the first row and the totals follow
  // directly.
  EXPECT_NE(got[4].find("\t7002\t(2) Baker Homes\t"), std::string::npos) << got[4];
  // The total is Baker's 10.00 alone; had the converted quote slipped in, it would be 64.00. Only
  // the start of the line is compared, so the tax is not fixed here.
  EXPECT_EQ(got[5].rfind("\t\t\t\t\t\t10.00\t", 0), 0u) << got[5];
}

TEST_F(Listings, TheOrderDetailShowsLinesBundlesAndFulfillment) {
  // PayStatusReady admits partly fulfilled orders in this listing, where in the quote listing it
  // admits expired quotes. Without it the only order would be left out.
  const std::vector<std::string> got = runFromList(
      "Sales Order Listing", "Adding a Sales Order Listing",
      [](Script& s) { s.check("?ARL:PayStatusReady").check("?ARL:SortDetailByJob"); }, &ar::BrowseOrderListLimits);
  // at() throws on a short export, which fails the test instead of reading past the end.
  EXPECT_EQ(got.at(1), "Detailed Sales Order Listing");
  EXPECT_TRUE(starts(got, "Bill To:\t\tShip To:\t\tOrder #:\tOrder Date:\t"));
  EXPECT_TRUE(starts(got, "(1) Abbott Street Builders\t\tSame\t\t5001\tDate Required:\t"));
  EXPECT_TRUE(has(got, "\t\t\t\tWIDGET\tSteel widget\t\t3.00\t10.00\t30.00"));
  // 3 ordered less 2 shipped leaves 1.00.
  EXPECT_TRUE(has(got, "\t\t\t\t\t\tTotal Shipped:\t2.00\tBackordered:\t1.00"));
  EXPECT_TRUE(has(got, "Deliver to the rear door"));
  EXPECT_TRUE(has(got, "\t\t\t\tKIT\tWidget kit (Bundle)\t\t1.00\t24.00\t24.00"));
  // The whole export goes into the failure message, since the component's row depends on exact
  // indents and tabs.
  std::string all;
  for (const std::string& l : got) all += l + "\n";
  EXPECT_TRUE(has(got, "\t\t\t\t    BRACKET\t    Corner bracket\t\t1.00\t4.00\t4.00")) << all;
  // The widgets' 30.00 and the kit's 24.00 make 54.00; the bracket's 4.00 is shown but not added,
  // being part of the kit's price.
  EXPECT_TRUE(has(got, "\t\t\t\t\t\t\t\tSubtotal:\t54.00"));
  EXPECT_TRUE(has(got, "Includes Partially Fulfilled Sales Orders"));
}

TEST_F(Listings, TheBackorderListingByItemTotalsWhatIsStillOwed) {
  const std::vector<std::string> got = runFromList("Backorder Listing", "Adding a Backorder Listing",
                                                   [](Script& s) { s.press("?ItemID"); }, &ar::BrowseBackorderListLimits);
  // By item, a heading line opens the group, the orders owing that item follow, and a total closes
  // it. The kit was filled, so the widget is the only group.
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(got[1], "Backorder Listing by Item ID");
  EXPECT_EQ(got[3], "Order ID\tDate\tOrder Description\tSales Rep\tCustomer\t\tUnit Name\tQuantity Backordered");
  EXPECT_EQ(got[4], "(WIDGET) Steel widget     Unit: EA");
  EXPECT_EQ(got[5].substr(0, 2), "1\t");
  // The description was typed as "Warehouse shelving" but is expected with a capital S.
  EXPECT_NE(got[5].find("\tWarehouse Shelving\t\t(1) Abbott Street Builders\t\tEA\t1.0000"), std::string::npos) << got[5];
  EXPECT_EQ(got[6], "\t\t\t\t\tTotal for WIDGET:\t\t1.0000");
}

// The page shows a backordered quantity as the order documents show quantities, two places
// (the export keeps its four), and the places a part unit needs.
TEST_F(Listings, TheBackorderListingShowsQuantitiesWithTheirPlaces) {
  std::vector<std::string> texts;
  runFromList("Backorder Listing", "Adding a Backorder Listing", [](Script& s) { s.press("?ItemID"); },
              &ar::BrowseBackorderListLimits, &texts);
  int ones = 0;
  for (const std::string& t : texts) {
    EXPECT_EQ(t.find(".0000"), std::string::npos) << t;
    // Printed numbers may be padded on the left, so leading blanks are skipped before comparing.
    // The npos test comes first because substr() would throw on a text that is all blanks.
    if (t.find_first_not_of(' ') != std::string::npos && t.substr(t.find_first_not_of(' ')) == "1.00") ++ones;
  }
  EXPECT_EQ(ones, 2) << "the line and the item's total";
}

// The quote summary groups thousands with commas as the other reports do, and a format that
// lists no quote still closes on its totals: one clean page of zero totals, not a message.
TEST_F(Listings, TheQuoteSummaryGroupsThousandsWithCommasAndTotalsZeroWhenNothingIsListed) {
  // Writing the amounts straight to the record gets a total above a thousand without entering more
  // lines.
  db::update(&ORQHEAD_Rec::KEYQUOTEID, [](ORQHEAD_Rec& k) { k.QuoteID = 2; }, [](ORQHEAD_Rec& q) {
    q.QuoteSubtotal = Decimal::fromText("3141.00");
    q.Amount = Decimal::fromText("3141.00");
    return true;
  });
  std::vector<std::string> texts;
  runFromList("Price Quote Listing", "Adding a Price Quote Listing", [](Script& s) { s.press("?Summary"); },
              &ar::BrowseQuoteListLimits, &texts);
  int grouped = 0;
  for (const std::string& t : texts) {
    EXPECT_EQ(t.find("3 141"), std::string::npos) << t;
    if (t.find("3,141.00") != std::string::npos) ++grouped;
  }
  // Only a lower bound: the figure can appear in the quote's row and again in the grand totals,
  // for both subtotal and total.
  EXPECT_GE(grouped, 2) << "the quote's subtotal and total, and the grand totals";

  // Only expired quotes: there is none.
  PageCheck check;
  // The list already holds the format made above, so this one is picked by its title rather than
  // by row. The preview is closed without exporting, as only the page matters here.
  Script s;
  s.expectWindow("Price Quote Listing")
      .press("?Insert")
      .expectWindow("Adding a Price Quote Listing  (New)")
      .type("?ARL:ReportTitle", "Expired only")
      .press("?Summary")
      .check("?ARL:PayStatusOpen", false)
      .check("?ARL:PayStatusReady")
      .press("?OK")
      .expectWindow("Price Quote Listing")
      .pickRow("?Browse:1", "Expired only")
      .press("?Print")
      .expectWindow("Print Preview")
      .closeWindow()
      .expectWindow("Price Quote Listing")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuoteListLimits(); });
  // Must hold before pages()[0] is read below.
  ASSERT_EQ(check.pages().size(), 1u);
  std::string faults;
  for (const std::string& f : check.faults()) faults += f + "\n";
  EXPECT_EQ(faults, "");
  std::vector<std::string> shown;
  for (const report::Item& item : check.pages()[0].page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item)) shown.push_back(t->text);
  // Counts the texts equal to the given one once leading blanks are skipped; each comparison adds
  // 0 or 1.
  const auto on = [&](const std::string& text) {
    int n = 0;
    for (const std::string& t : shown) n += t.find_first_not_of(' ') != std::string::npos &&
                                             t.substr(t.find_first_not_of(' ')) == text;
    return n;
  };
  EXPECT_EQ(on("Summary Quote Listing"), 1);
  // Subtotal, tax, shipping, other and quote total, each zero.
  EXPECT_EQ(on("0.00"), 5) << "the five totals";
  EXPECT_EQ(on("7002"), 0) << "no quote";
}

// The page size of a PDF as pdfinfo tells it ("792 x 612 pts (letter)").
std::string pageSize(const std::string& pdf) {
  // The quotes keep a path with spaces, such as "Price Quote Listing.pdf", in one argument. If
  // pdfinfo is absent or fails, the result is empty and the caller's size check fails.
  const std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  const std::size_t at = out.find("Page size:");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST_F(Listings, EachListingPrintsLandscapeWhenItsFormatAsks) {
  // The changing title and the PDF name are spelled out because they can't be derived from the
  // list's title: the backorder form has two spaces before "Listing", and its file is "Backorder
  // List.pdf".
  struct Case {
    const char* list;
    const char* form;
    const char* change;
    void (*procedure)();
    const char* pdf;
  };
  const Case cases[] = {
      {"Sales Order Listing", "Adding a Sales Order Listing", "Changing a Sales Order Listing", &ar::BrowseOrderListLimits, "Sales Order Listing.pdf"},
      {"Price Quote Listing", "Adding a Price Quote Listing", "Changing a Price Quote Listing", &ar::BrowseQuoteListLimits, "Price Quote Listing.pdf"},
      {"Backorder Listing", "Adding a Backorder Listing", "Changing a Backorder  Listing", &ar::BrowseBackorderListLimits, "Backorder List.pdf"},
  };
  // With the flag at 1 a run hands on a PDF, so the scripts below expect no print preview.
  UNIVERSALREPORT = 1;
  for (const Case& c : cases) {
    for (const bool landscape : {false, true}) {
      Script s;
      s.expectWindow(c.list)
          .press("?Insert")
          .expectWindow(std::string(c.form) + "  (New)")
          .type("?ARL:ReportTitle", landscape ? "Wide" : "Tall")
          .press(landscape ? "?Landscape" : "?Portrait");
      // The order is partly fulfilled, which a new order format leaves out: its summary
      // still prints a page.
      if (c.procedure == &ar::BrowseOrderListLimits) s.press("?Summary");
      // ?SavePrint saves the format, prints it and leaves the form open, now titled as a change to
      // the saved record, so it still has to be closed with OK.
      s.press("?SavePrint")
          .expectWindow(std::string(c.change) + "  (" + (landscape ? "Wide" : "Tall") + ")")
          .press("?OK")
          .expectWindow(c.list)
          .press("?Close");
      // Cleared before each run so that the name left by the previous one can't satisfy the check.
      PDFFILENAME = "";
      runWithScript(s, [&c] { c.procedure(); });
      // The listing hands its PDF on: the user's own file, never the data folder's.
      EXPECT_EQ(std::filesystem::path(PDFFILENAME.clip()).filename().string(), c.pdf);
      EXPECT_FALSE(std::filesystem::exists(company.file(c.pdf)));
      const std::string size = pageSize(PDFFILENAME.clip());
      // PDF sizes are in points, 72 to the inch: 792 x 612 is 11 by 8.5 inches, a letter page on
      // its side.
      EXPECT_NE(size.find(landscape ? "792 x 612" : "612 x 792"), std::string::npos) << c.list << ": " << size;
    }
  }
  UNIVERSALREPORT = 0;
}

TEST_F(Listings, TheOrderFormLooksUpOrdersAndKeepsItsRangesBehindTheirCheckBoxes) {
  // The range fields stay disabled until their box is checked, and typing the lower bound into an
  // empty range fills the upper one with the same value.
  Script s;
  s.expectWindow("Sales Order Listing")
      .press("?Insert")
      .expectWindow("Adding a Sales Order Listing  (New)")
      .expect("?IdFrom", PROP::Disable, Value(1))
      .expect("?NumberFrom", PROP::Disable, Value(1))
      .check("?ARL:SelectedRef")
      .expect("?IdFrom", PROP::Disable, Value(0))
      // An order that is not on file opens the order list; closing it keeps the typed id.
      .type("?IdFrom", "999")
      .expectWindow("Sales Orders")
      .press("?Close")
      .expectWindow("Adding a Sales Order Listing  (New)")
      .expectFocus("?IdFrom")
      .type("?IdFrom", "1")
      .expectText("?IdTo", "1")
      .check("?ARL:ChangeOrders")
      .type("?NumberFrom", "5001")
      .expectText("?NumberTo", "5001")
      .type("?ARL:ReportTitle", "Order one")
      .press("?OK")
      .expectWindow("Sales Order Listing")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseOrderListLimits(); });
  // The order number range is stored in NameFrom and NameTo under ChangeOrders, the fields the
  // quote listing also reads. The remaining conditions are defaults the script never touched: open
  // orders, detailed, portrait.
  EXPECT_EQ(company.count("ARLIMITS", "\"Report\" = 'Order Listing' AND \"SelectedRef\" = 1 AND \"ChangeOrders\" = 1 AND "
                                      "\"NameFrom\" = '5001' AND \"NameTo\" = '5001' AND \"PayStatusOpen\" = 1 AND "
                                      "\"ReportFormat\" = 'D' AND \"PrintOrder\" = 'A' AND \"Orientation\" = 'P'"),
            1);
}

TEST_F(Listings, CancelOnANewFormatLeavesNothing) {
  // Counts the whole table, not just this list's rows, so a record left behind under another
  // report's name would show too.
  const Long before = company.count("ARLIMITS");
  Script s;
  s.expectWindow("Sales Order Listing")
      .press("?Insert")
      .expectWindow("Adding a Sales Order Listing  (New)")
      .type("?ARL:ReportTitle", "Given up")
      .press("?Cancel")
      .expectWindow("Sales Order Listing")
      .expectRows("?Browse:1", 0)
      .press("?Close");
  runWithScript(s, [] { ar::BrowseOrderListLimits(); });
  EXPECT_EQ(company.count("ARLIMITS"), before);
}

}  // namespace
}  // namespace ordertest
