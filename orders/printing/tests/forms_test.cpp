// The printed order and quote forms from the order and quote windows, every part real: the
// preview, the PDF (its text read back with pdftotext) and the e-mail received by an SMTP
// server on 127.0.0.1; the print counts and the reprint questions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <variant>
#include <string>
#include <vector>

#include "orders/orderprocs.h"
#include "orders/printing/documentrun.h"
#include "orders/printing/printchoice.h"
#include "orders/printing/tests/print_company.h"
#include "orders/tests/page_check.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/report/pagefile.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "orders/printing/printprocs.h"
#include "platform/ui/script.h"

namespace orderprinttest {
namespace {

using namespace crv;
using namespace crv::ui;
using mail::testing::json;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

void fromOrderList(Script& s) { runWithScript(s, [] { ar::BrowseOrder(); }); }

TEST(PrintWording, ReprintCountsReadOnceTwiceAndNTimes) {
  EXPECT_EQ(ar::orderprint::countText(1), "once");
  EXPECT_EQ(ar::orderprint::countText(2), "twice");
  EXPECT_EQ(ar::orderprint::countText(7), "7 times");
}

// One order of one customer: the sales order, the customer's work order, the pick ticket and
// the packing slip each preview, become a PDF and reach the customer; the quote too.
TEST(OrderForms, EachFormPreviewsMakesItsPdfAndReachesTheCustomer) {
  PrintCompany co;
  const Long order = co.order("1", "Warehouse shelving");
  ASSERT_GT(order, 0);
  // Every page as the customer sees it: rules level or plumb, each text within its box and
  // the page, no text over another.
  ordertest::PageCheck check;
  ar::orderprint::watchDocumentPages([&](const std::string& name, const std::vector<std::string>& pages) {
    check.take(name, pages);
  });

  // The sales order.
  {
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?PrintOrders")
        .expectMessage("Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?",
                       "Select Print Process")
        .answer("&Highlighted")
        .expectWindow("Print Preview")
        .expectText("?PageCount", "of 1")
        .press("?Email")
        .expectWindow("Sales Orders")
        .press("?Close");
    fromOrderList(s);
  }
  const std::string orderPdf = co.mailedPdf(0, "Sales Order 5001 from Harbor Ridge Contracting.pdf");
  std::string text = co.pdfText(orderPdf);
  for (const char* want : {"SALES ORDER", "5001", "Abbott Street Builders", "400 Abbott St", "Denver, CO 80202",
                           "Steel widget", "Deliver to the rear door", "Widget kit", "Corner bracket", "SUBTOTAL:",
                           "Harbor Ridge Contracting", "12 Harbor Way", "Phone: 303-555-0100", "1 of 1"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  // A price prints as the quote prints it: four decimals unless the document has a fifth.
  EXPECT_TRUE(has(text, "10.0000") && !has(text, "10.00000")) << text;
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 1);
  auto msgs = co.server.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Ann Abbott", "buyer@abbott.example"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Sales Order from Harbor Ridge Contracting");

  // The customer's work order, after the reprint question.
  co.exec("UPDATE \"SYSTEMS\" SET \"SalesOrderFormat\" = 'Vessmont'");
  {
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?PrintOrders")
        .expectMessage("Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?")
        .answer("&Highlighted")
        .expectMessage("This Sales Order form has already been printed once.|Are you sure you wish to reprint the order?",
                       "Re-Print Order?")
        .answer("&Yes")
        .expectWindow("Print Preview")
        .press("?Email")
        .expectWindow("Sales Orders")
        .press("?Close");
    fromOrderList(s);
  }
  // The customer's work order is named after its order, as the stock form is.
  text = co.pdfText(co.mailedPdf(1, "Sales Order 5001 from Harbor Ridge Contracting.pdf"));
  for (const char* want : {"WORK ORDER #:", "5001", "VESSMONT SERVICE GROUP", "Ann Abbott", "buyer@abbott.example",
                           "Steel widget", "TOTAL NOW DUE", "retain Title to any Equipment"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 2);

  // The pick ticket: locations, the bundle to assemble, the weight with its decimals.
  {
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?PrintPickTickets")
        .expectMessage("Would you prefer to print a Pick Ticket for the highlighted |order, or for multiple orders?")
        .answer("&Highlighted")
        .expectWindow("Print Preview")
        .press("?Email")
        .expectWindow("Sales Orders")
        .press("?Close");
    fromOrderList(s);
  }
  text = co.pdfText(co.mailedPdf(2, "Pick Ticket 5001 from Harbor Ridge Contracting.pdf"));
  for (const char* want : {"PICK TICKET", "MAIN / A1", "BUNDLES TO BE ASSEMBLED", "(KIT) Widget kit", "(WIDGET) Steel widget",
                           "Total Weight:", "6.75", "Same", "1 of 1"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_EQ(co.orderCount(order, "PickTicketCount"), 1);

  // The packing slip.
  {
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?PrintPackSlip")
        .expectWindow("Print Preview")
        .press("?Email")
        .expectWindow("Sales Orders")
        .press("?Close");
    fromOrderList(s);
  }
  text = co.pdfText(co.mailedPdf(3, "Packing Slip 5001 from Harbor Ridge Contracting.pdf"));
  for (const char* want : {"PACKING SLIP", "Thank You", "Steel widget", "Abbott Street Builders", "Same", "Origin",
                           "Page 1 of 1", "3.00"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_TRUE(has(text, "3.0000")) << "quantities print with four places, as the prices do";
  EXPECT_EQ(co.orderCount(order, "PackSlipCount"), 1);

  // The quote, from the quote list.
  {
    Script s;
    s.expectWindow("Price Quotes")
        .pickRow("?Browse:1", 1)
        .press("?PrintQuote")
        .expectWindow("Print Preview")
        .press("?Email")
        .expectWindow("Price Quotes")
        .press("?Close");
    runWithScript(s, [] { ar::BrowseQuote(); });
  }
  text = co.pdfText(co.mailedPdf(4, "Price Quote 7001 from Harbor Ridge Contracting.pdf"));
  for (const char* want : {"QUOTE", "7001", "QUOTE EXPIRES:", "Steel widget", "Widget kit", "Abbott Street Builders"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_EQ(co.count("ORQHEAD", "\"QuotePrintCount\" = 1"), 1);

  msgs = co.server.messages();
  ASSERT_EQ(msgs.size(), 5u);
  for (const auto& m : msgs) EXPECT_EQ(m["to"], json::array({json::array({"Ann Abbott", "buyer@abbott.example"})}));

  ar::orderprint::watchDocumentPages({});
  EXPECT_EQ(check.pages().size(), 5u);
  std::string faults;
  for (const std::string& f : check.faults()) faults += f + "\n";
  EXPECT_EQ(faults, "");

  // The pick ticket's rows start under their headings, not left of them.
  const auto textOf = [](const report::Page& page, const std::string& t) -> const report::TextItem* {
    for (const report::Item& item : page.items)
      if (const auto* x = std::get_if<report::TextItem>(&item); x && x->text == t) return x;
    return nullptr;
  };
  bool sawTicket = false;
  for (const auto& printed : check.pages()) {
    if (printed.report != "PrintPickTicket") continue;
    sawTicket = true;
    const report::TextItem* head = textOf(printed.page, "ITEM NUMBER");
    const report::TextItem* row = textOf(printed.page, "WIDGET");
    ASSERT_TRUE(head && row);
    EXPECT_GE(row->box.x, head->box.x) << "the item number starts under its heading";
    EXPECT_LT(row->box.x, head->box.x + head->box.w);
  }
  EXPECT_TRUE(sawTicket);
}

// A preview closed without printing, a PDF or an e-mail counts nothing.
TEST(OrderForms, APreviewClosedUnprintedCountsNothing) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  Script s;
  s.expectWindow("Sales Orders")
      .pickRow("?Browse:1", 1)
      .press("?PrintOrders")
      .expectMessage("Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?")
      .answer("&Highlighted")
      .expectWindow("Print Preview")
      .press("?Close")
      .expectWindow("Sales Orders")
      .press("?PrintPickTickets")
      .expectMessage("Would you prefer to print a Pick Ticket for the highlighted |order, or for multiple orders?")
      .answer("&Highlighted")
      .expectWindow("Print Preview")
      .press("?Close")
      .expectWindow("Sales Orders")
      .press("?Close");
  fromOrderList(s);
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 0);
  EXPECT_EQ(co.orderCount(order, "PickTicketCount"), 0);
  EXPECT_TRUE(co.server.messages().empty());
}

// Orders of two customers printed from the limits: each order numbered by itself, each
// customer e-mailed its own order only.
TEST(OrderForms, AMultiOrderRunMailsEachCustomerItsOwnOrders) {
  PrintCompany co;
  const Long first = co.order("1", "Shelving for Abbott");
  const Long second = co.order("2", "Racks for Baker");
  Script s;
  s.expectWindow("Sales Orders")
      .pickRow("?Browse:1", 1)
      .press("?PrintOrders")
      .expectMessage("Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?")
      .answer("&Multiple")
      .expectWindow("Limits for Printing Sales Order Forms")
      .press("?Print")
      .expectWindow("Print Preview")
      .expectText("?PageCount", "of 2")
      .press("?Email")
      .expectWindow("Sales Orders")
      .press("?Close");
  fromOrderList(s);
  const auto msgs = co.server.messages();
  ASSERT_EQ(msgs.size(), 2u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Ann Abbott", "buyer@abbott.example"})}));
  EXPECT_EQ(msgs[1]["to"], json::array({json::array({"Baker Homes", "office@baker.example"})}));
  const std::string a = co.pdfText(co.mailedPdf(0, "Sales Order 5001 from Harbor Ridge Contracting.pdf"));
  const std::string b = co.pdfText(co.mailedPdf(1, "Sales Order 5002 from Harbor Ridge Contracting.pdf"));
  EXPECT_TRUE(has(a, "Shelving For Abbott")) << a;
  EXPECT_FALSE(has(a, "Racks For Baker"));
  EXPECT_TRUE(has(b, "Racks For Baker")) << b;
  EXPECT_TRUE(has(a, "1 of 1")) << "each order numbers its own pages";
  EXPECT_TRUE(has(b, "1 of 1"));
  EXPECT_EQ(co.orderCount(first, "OrderPrintCount"), 1);
  EXPECT_EQ(co.orderCount(second, "OrderPrintCount"), 1);
  EXPECT_EQ(co.count("ARLIMITS", "\"Report\" = 'Print Sales Orders'"), 1);
}

// A form the company names but that is not there -- or that is no form of the company: a file
// elsewhere on the server, a device -- prints nothing, counts nothing, and is answered alike.
TEST(OrderForms, AMissingDesignerFormPrintsNothing) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  for (const std::string form : {"C:\\Forms\\none.frm", "/etc/passwd", "/dev/zero", "Forms\\..\\..\\etc\\passwd"}) {
    co.exec("UPDATE \"SYSTEMS\" SET \"SalesOrderFormat\" = 'ZazaDivov', \"SalesOrderForm\" = '" + form + "'");
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?PrintOrders")
        .expectMessage("Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?")
        .answer("&Highlighted")
        .expectMessage("ZazaDivov filename: " + form + " does not exist.")
        .answer(1)
        .expectWindow("Sales Orders")
        .press("?Close");
    fromOrderList(s);
    EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 0);
    EXPECT_EQ(co.count("ORPHEAD"), 0);
  }
}

// The order form's Print and Pick Ticket buttons write the header first and read it back
// after the print counted it, so OK then saves without a clash; the quote form prints too.
// The packing slip prints its quantities with the places the prices have: four, and five on
// every row when one quantity has a fifth; 2.125 units never read 2.13.
TEST(OrderForms, ThePackingSlipPrintsQuantitiesWithTheirPlaces) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  ordertest::PageCheck check;
  ar::orderprint::watchDocumentPages([&](const std::string& name, const std::vector<std::string>& pages) {
    check.take(name, pages);
  });
  struct Case {
    const char* quantity;
    std::vector<std::string> shows, never;
  };
  const std::vector<Case> cases{{"2.125", {"2.1250", "1.0000"}, {"2.13", "2.12500"}},
                                {"2.12345", {"2.12345", "1.00000"}, {"2.1235"}}};
  std::size_t mailed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    co.exec(std::string("UPDATE \"ORDETAIL\" SET \"Quantity\" = ") + c.quantity + " WHERE \"OrderID\" = " +
            std::to_string(order) + " AND \"ItemID\" = 'WIDGET' AND \"AssemblyID\" = 0");
    Script s;
    s.expectWindow("Sales Orders").pickRow("?Browse:1", 1).press("?PrintPackSlip");
    if (mailed > 0)
      s.expectMessage("The Packing Slip for this order has already been |printed once.  Are you sure you wish to "
                      "reprint |the Packing Slip?")
          .answer("&Yes");
    s.expectWindow("Print Preview").press("?Email").expectWindow("Sales Orders").press("?Close");
    fromOrderList(s);
    const std::string pdf = co.mailedPdf(mailed++, "Packing Slip 5001 from Harbor Ridge Contracting.pdf");
    // Kept in CRV_DEMO_PRINTS when that names a folder, to be looked at.
    if (const char* keep = std::getenv("CRV_DEMO_PRINTS"); keep && *keep) {
      std::error_code ec;
      std::filesystem::create_directories(keep, ec);
      std::filesystem::copy_file(pdf, std::filesystem::path(keep) / ("packing slip " + std::string(c.quantity) + ".pdf"),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    const std::string text = co.pdfText(pdf);
    for (const std::string& want : c.shows) EXPECT_TRUE(has(text, want)) << want << "\n" << text;
    for (const std::string& not_ : c.never) EXPECT_FALSE(has(text, not_)) << not_ << "\n" << text;
  }
  ar::orderprint::watchDocumentPages({});
  EXPECT_EQ(check.pages().size(), cases.size());
  std::string faults;
  for (const std::string& f : check.faults()) faults += f + "\n";
  EXPECT_EQ(faults, "");
}

TEST(OrderForms, TheOrderAndQuoteFormsPrintTheirDocument) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  {
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?Change")
        .expectWindow("Changing a Sales Order")
        .type("?ORH:Description", "Shelving, north wall")
        .press("?Print")
        .expectWindow("Print Preview")
        .press("?Email")
        .expectWindow("Changing a Sales Order")
        .press("?PickTicket")
        .expectWindow("Print Preview")
        .press("?Close")
        .expectWindow("Changing a Sales Order")
        .press("?OK")
        .expectWindow("Sales Orders")
        .press("?Close");
    fromOrderList(s);
  }
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 1);
  EXPECT_EQ(co.orderCount(order, "PickTicketCount"), 0);
  EXPECT_EQ(co.count("ORHEADER", "\"Description\" = 'Shelving, North Wall'"), 1);
  EXPECT_TRUE(has(co.pdfText(co.mailedPdf(0, "Sales Order 5001 from Harbor Ridge Contracting.pdf")), "Shelving, North Wall"));

  co.quote("2", "Racks");
  {
    Script s;
    s.expectWindow("Price Quotes")
        .pickRow("?Browse:1", 2)
        .press("?Change")
        .expectWindow("Changing a Price Quote")
        .press("?Print")
        .expectWindow("Print Preview")
        .press("?Email")
        .expectWindow("Changing a Price Quote")
        .press("?OK")
        .expectWindow("Price Quotes")
        .press("?Close");
    runWithScript(s, [] { ar::BrowseQuote(); });
  }
  EXPECT_EQ(co.count("ORQHEAD", "\"QuotePrintCount\" = 1 AND \"CustomerID\" = 2"), 1);
  const auto msgs = co.server.messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1]["to"], json::array({json::array({"Baker Homes", "office@baker.example"})}));
}

// Pick tickets from their limits: each order once; a second run leaves the printed ones out.
TEST(OrderForms, PickTicketsFromTheLimitsLeaveOutThosePrinted) {
  PrintCompany co;
  const Long first = co.order("1", "Shelving");
  const Long second = co.order("2", "Racks");
  auto run = [](bool again) {
    Script s;
    s.expectWindow("Sales Orders")
        .pickRow("?Browse:1", 1)
        .press("?PrintPickTickets")
        .expectMessage("Would you prefer to print a Pick Ticket for the highlighted |order, or for multiple orders?")
        .answer("&Multiple")
        .expectWindow("Limits for Printing Pick Tickets")
        .press("?Print");
    if (again) s.expectMessage("Your Limits have excluded both records!", "Nothing to Print...").answer(1);
    else s.expectWindow("Print Preview").expectText("?PageCount", "of 2").press("?Email");
    s.expectWindow("Sales Orders").press("?Close");
    runWithScript(s, [] { ar::BrowseOrder(); });
  };
  run(false);
  EXPECT_EQ(co.orderCount(first, "PickTicketCount"), 1);
  EXPECT_EQ(co.orderCount(second, "PickTicketCount"), 1);
  EXPECT_EQ(co.server.messages().size(), 2u);
  run(true);
  EXPECT_EQ(co.orderCount(first, "PickTicketCount"), 1);
  EXPECT_EQ(co.count("ARLIMITS", "\"Report\" = 'Print Pick Tickets'"), 1);
}

// The print buttons' right-click menu: preview as set, or nothing.
TEST(OrderForms, ThePrintButtonsOfferTheirMenuOnARightClick) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  const char* menu =
      "[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default Printer|[~cross.ico]Cancel";
  Script s;
  s.expectWindow("Sales Orders")
      .pickRow("?Browse:1", 1)
      .key("?PrintPackSlip", KEY::MouseRight)
      .expectPopup(menu)
      .answer(3)
      .key("?PrintPackSlip", KEY::MouseRight)
      .expectPopup(menu)
      .answer(1)
      .expectWindow("Print Preview")
      .press("?Email")
      .expectWindow("Sales Orders")
      .press("?Close");
  fromOrderList(s);
  EXPECT_EQ(co.orderCount(order, "PackSlipCount"), 1);
  EXPECT_EQ(co.server.messages().size(), 1u);
  EXPECT_EQ(GLO.PRINTPREVIEW, 1);
}

// The order limits' "..." picks the name end of the range, then the number end.
TEST(OrderForms, TheOrderLimitsLookUpTheCustomerNameThenItsNumber) {
  PrintCompany co;
  Script s;
  s.expectWindow("Limits for Printing Sales Order Forms")
      .check("?ARL:SelectedCustomers")
      .press("?CallLookup")
      .expectWindow("Customer Entry")
      .pickRow("?Browse:1", 2)
      .press("?Select")
      .expectWindow("Customer Entry")
      .pickRow("?Browse:1", 1)
      .press("?Select")
      .expectWindow("Limits for Printing Sales Order Forms")
      .expectText("?ARL:NameFrom", "Baker Homes")
      .expectText("?ARL:CustomerFrom", "1")
      .press("?Close");
  runWithScript(s, [] { ar::LimitPrintOrder(); });
  EXPECT_EQ(co.count("ARLIMITS", "\"Report\" = 'Print Sales Orders' AND \"PayStatusOpen\" = 1"), 1);
}

// A stored logo whose layout code leaves out both the picture and the letterhead ("B").
TEST(OrderForms, ALogoRowCanLeaveTheLetterheadOut) {
  PrintCompany co;
  const Long order = co.order("1", "Shelving");
  PrintCompany::add(IMAGES, [] {
    IMG.Type = "SalesOrder";
    IMG.NumericID = 1;
    IMG.FileName = "logo.png";
    IMG.LayoutCode = "B";
  });
  UNIVERSALREPORT = 1;  // the pages go straight into their PDF
  DECIMALVARIABLE = Decimal(static_cast<std::int64_t>(order));
  ReportFilter = "";
  Script s;
  PDFFILENAME = "";
  runWithScript(s, [] { ar::PrintOrder(); });
  UNIVERSALREPORT = 0;
  // The run hands its PDF on: the user's own file, named after the order.
  EXPECT_EQ(std::filesystem::path(PDFFILENAME.clip()).filename(), "Sales Order 5001 from Harbor Ridge Contracting.pdf");
  EXPECT_FALSE(std::filesystem::exists(co.dir() + "/Sales Order 5001 from Harbor Ridge Contracting.pdf"));
  const std::string text = co.pdfText(PDFFILENAME.clip());
  EXPECT_TRUE(has(text, "SALES ORDER")) << text;
  EXPECT_FALSE(has(text, "12 Harbor Way")) << text;
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(co.orderCount(order, "OrderPrintCount"), 1);
}

}  // namespace
}  // namespace orderprinttest
