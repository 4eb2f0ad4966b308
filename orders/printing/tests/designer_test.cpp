// The designer prints: a form opened in the designer, a label added and saved, then the
// order's (or quote's) print from its window through that form, to a PDF read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/pdf/defaulthooks.h"
#include "frame/userfiles.h"
#include "orders/orderprocs.h"
#include "orders/printing/printprocs.h"
#include "orders/printing/tests/print_company.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace orderprinttest {
namespace {

using namespace crv;
using namespace crv::ui;
namespace FRB = crv::designer::FRB;

// A small form of the print's type: the document's number in a group header, its lines.
designer::FormFile startingForm(const std::string& type, bool quote) {
  designer::FormFile f;
  f.reportType = type;
  f.reportName = type;
  const std::string id = quote ? "ORQPH:QuoteID" : "ORPH:OrderID";
  designer::FormBand head{designer::BandKind::GroupHeader, "Document", 600, id, true, {}};
  designer::FormObject number;
  number.kind = designer::ObjectKind::Field;
  number.expression = quote ? "'Quote ' & CLIP(ORQPH:QuoteNumber)" : "'Order ' & CLIP(ORPH:OrderNumber)";
  number.at = {0, 0, 4000, 220};
  head.objects = {number};
  designer::FormBand detail{designer::BandKind::Detail, "Detail", 220, "", false, {}};
  designer::FormObject line = number;
  line.expression = quote ? "ORQPD:Description" : "ORPD:Description";
  detail.objects = {line};
  f.bands = {head, detail};
  return f;
}

TEST(DesignerPrints, EachPrintsItsFormAfterALabelIsAddedInTheDesigner) {
  struct Case {
    const char* type;
    const char* format;  // the settings' code and form columns
    const char* form;
    const char* button;
    bool quote;
    void (*procedure)();
    const char* named;  // the PDF proposed, as the standard form names the one document
  };
  for (const Case& c : {Case{"PrintSalesOrderFM", "SalesOrderFormat", "SalesOrderForm", "?PrintOrders", false, ar::PrintSalesOrderFM,
                             "Sales Order 5001 from Harbor Ridge Contracting.pdf"},
                        Case{"PrintSOPickTicketFM", "PickTicketFormat", "PickTicketForm", "?PrintPickTickets", false, ar::PrintSOPickTicketFM,
                             "Pick Ticket 5001 from Harbor Ridge Contracting.pdf"},
                        Case{"PrintSOPackSlipFM", "PackSlipFormat", "PackSlipForm", "?PrintPackSlip", false, ar::PrintSOPackSlipFM,
                             "Packing Slip 5001 from Harbor Ridge Contracting.pdf"},
                        Case{"PrintPriceQuoteFM", "QuoteFormat", "QuoteForm", "?PrintQuote", true, ar::PrintPriceQuoteFM,
                             "Price Quote 7001 from Harbor Ridge Contracting.pdf"}}) {
    SCOPED_TRACE(c.type);
    PrintCompany co;
    co.order("1", "Shelving");
    FRB::DESKTOPTHREAD = 0;
    // The company's forms folder: the one place the designer saves.
    ASSERT_TRUE(makeFolders(co.dir() + "/Forms"));
    const std::string path = co.dir() + "/Forms/" + c.type + ".frm";
    ASSERT_TRUE(startingForm(c.type, c.quote).save(path));
    co.exec(std::string("UPDATE \"SYSTEMS\" SET \"") + c.format + "\" = 'ZazaDivov', \"" + c.form + "\" = '" + path + "'");

    // The designer, on the form.
    FRB::REPORTSEARCHPATH = "";
    FRB::REPORTFILENAME = path;
    // Saving into the forms folder takes the right to design forms.
    crv::TestCompany::giveRight(USERID.clip(), &USERFILE_Rec::DesignForms);
    FRB::REPORTEDITACTION = 1;
    {
      Script s;
      s.expectWindow(std::string("Report Designer - ") + c.type)
          .pickRow("?Bands", 1)
          .choose("?ObjectKind", "Label")
          .type("?Expression", "Thank you for your business")
          .type("?Y", "300")
          .type("?W", "4000")
          .press("?AddObject")
          .press("?Save")
          .press("?Close");
      runWithScript(s, [&] { c.procedure(); });
    }
    EXPECT_EQ(FRB::REPORTEDITACTION, 0);

    // The print from the document's window, its preview turned into a PDF.
    Script s;
    if (c.quote) {
      s.expectWindow("Price Quotes").pickRow("?Browse:1", 1).press(c.button);
    } else {
      s.expectWindow("Sales Orders").pickRow("?Browse:1", 1).press(c.button);
      if (std::string(c.button) == "?PrintOrders")
        s.expectMessage("Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?")
            .answer("&Highlighted");
      if (std::string(c.button) == "?PrintPickTickets")
        s.expectMessage("Would you prefer to print a Pick Ticket for the highlighted |order, or for multiple orders?")
            .answer("&Highlighted");
    }
    // The PDF button asks where, proposing the document's name, as the standard forms do.
    const std::string own = ar::userOutputFile(c.named);
    std::filesystem::remove(own);
    std::string proposed;
    ar::ReportOutputHooks hooks = ar::defaultReportOutputHooks();
    const auto dialog = hooks.chooseFile;
    hooks.chooseFile = [&](std::string_view title, std::string& file, std::string_view filter) {
      proposed = file;
      return dialog(title, file, filter);
    };
    ar::setReportOutputHooks(hooks);
    s.expectWindow("Print Preview")
        .press("?PDF")
        .expectFileDialog("PDF File Name and Location")
        .answer(own)
        .expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?", ICON::Question)
        .answer(BUTTON::No)
        .expectWindow(c.quote ? "Price Quotes" : "Sales Orders")
        .press("?Close");
    if (c.quote) runWithScript(s, [] { ar::BrowseQuote(); });
    else runWithScript(s, [] { ar::BrowseOrder(); });
    ar::installDefaultReportOutputHooks();
    EXPECT_EQ(proposed, own) << "the dialog offers the document's name";
    // The print hands its PDF on in PDFFILENAME: the user's own file, not the data folder's.
    EXPECT_EQ(std::filesystem::path(PDFFILENAME.clip()).filename().string(), c.named);
    EXPECT_FALSE(std::filesystem::exists(co.dir() + "/" + c.named));
    const std::string text = co.pdfText(PDFFILENAME.clip());
    EXPECT_NE(text.find("Thank you for your business"), std::string::npos) << text;
    EXPECT_NE(text.find(c.quote ? "Quote 7001" : "Order 5001"), std::string::npos) << text;
    EXPECT_NE(text.find("Steel widget"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orderprinttest
