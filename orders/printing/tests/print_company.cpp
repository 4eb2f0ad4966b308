/*
 * Builds a company that can print and mail its forms, drives the quote and order windows by
 * script, and reads back what was mailed. The constructor points process-wide settings, the report
 * run and the mailer at this company, so two of them alive at once would overwrite each other's
 * setup. An order starts as a quote: order() enters one through quote() and then converts it in
 * the quote list. After a print, mailedPdf() saves the attachment the server received and
 * pdfText() turns that file into searchable text.
 */
#include "orders/printing/tests/print_company.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "frame/reportrun.h"
#include "orders/orderprocs.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/settings.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/rows.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/ui/script.h"

namespace orderprinttest {

using namespace crv;
using namespace crv::ui;

// The server member is constructed before this body runs, so its port can be written to the
// settings file below. The mailer setup then names that file, which ties each e-mail to this
// company's own server.
PrintCompany::PrintCompany() {
  DATAPATH = dir();
  INIPATH = dir();
  COMPANYNAME = "Harbor Ridge Contracting";
  GLO.PRINTPREVIEW = 1;
  UNIVERSALREPORT = 0;
  DECIMALVARIABLE = 0;
  ReportFilter = "";
  USERID = "ABC";
  ar::installModuleReportRun();
  exec("UPDATE \"SYSTEMS\" SET \"SalesOrderName\" = 'Sales Order', \"Address1\" = '12 Harbor Way', "
       "\"City\" = 'Denver', \"State\" = 'CO', \"Zip\" = '80202', \"Phone\" = '303-555-0100', \"PhoneOnForms\" = 1");
  exec("UPDATE \"ARCUST\" SET \"Email\" = 'buyer@abbott.example', \"Contact\" = 'Ann Abbott', "
       "\"Address\" = '400 Abbott St' WHERE \"CustomerID\" = 1");
  exec("UPDATE \"ARCUST\" SET \"Email\" = 'office@baker.example' WHERE \"CustomerID\" = 2");
  exec("UPDATE \"INMASTER\" SET \"Weight\" = 2.25 WHERE \"ItemID\" = 'WIDGET'");
  exec("UPDATE \"USERFILE\" SET \"PrintAccess\" = 1 WHERE \"UserID\" = 'ABC'");
  const std::string ini = mail::emailSettingsFile(dir());
  PUTINI("Email", "Server", "127.0.0.1", ini);
  PUTINI("Email", "Port", std::to_string(server.port()), ini);
  mail::PDFEmailerSetup setup;
  setup.settingsFile = ini;
  setup.sender = {"sales@harbor.example", "Harbor Sales"};
  mail::setPDFEmailerSetup(setup);
}

// The body runs before the server member is destroyed, so the mailer has lost its setup by the
// time the server goes.
PrintCompany::~PrintCompany() {
  preview::setReportRunServices({});
  mail::setPDFEmailerSetup({});
  ReportFilter = "";
}

Long PrintCompany::quote(const std::string& customer, const std::string& description) {
  const std::int64_t before = count("ORQHEAD");
  Script s;
  // OK on a detail line opens another empty one, which is how the widget, the text line and the
  // kit follow each other. Typing KIT raises the bundle question, and OK on the bundle leads back
  // to the quote itself.
  s.expectWindow("Price Quotes")
      .press("?Insert")
      .expectWindow("Adding a Price Quote")
      .type("?EnteredCustomer", customer)
      .type("?ORQH:Description", description)
      .press("?Insert")
      .expectWindow("Adding Price Quote Detail")
      .type("?ORQD:ItemID", "WIDGET")
      .type("?ORQD:QuoteQuantity", "3")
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
      .check("?ORQA:PrintDetail")
      .press("?OK")
      .expectWindow("Adding a Price Quote")
      .press("?OK")
      .expectWindow("Price Quotes")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  EXPECT_EQ(count("ORQHEAD"), before + 1);
  Long id = 0;
  // Each row overwrites id, so the last quote in key order is answered; this relies on the new
  // quote sorting last. With no rows the answer is 0.
  db::forAll(&ORQHEAD_Rec::KEYQUOTEID, [&](const ORQHEAD_Rec& q) { id = q.QuoteID; });
  return id;
}

Long PrintCompany::order(const std::string& customer, const std::string& description) {
  quote(customer, description);
  // The number of quotes serves as the row to pick: with one earlier quote the count is now 2 and
  // row 2 is the new one. This needs the list to show new quotes at the bottom.
  const int row = static_cast<int>(count("ORQHEAD"));
  Script s;
  s.expectWindow("Price Quotes")
      .pickRow("?Browse:1", row)
      .press("?CreateOrder")
      .expectWindow("Adding a Sales Order")
      .press("?OK")
      .expectWindow("Price Quotes")
      .press("?Close");
  runWithScript(s, [] { ar::BrowseQuote(); });
  Long id = 0;
  db::forAll(&ORHEADER_Rec::KEYORDERID, [&](const ORHEADER_Rec& o) { id = o.OrderID; });
  return id;
}

std::string PrintCompany::mailedPdf(std::size_t index, const std::string& name) const {
  const auto msgs = server.messages();
  const std::string kept = file("mailed-" + std::to_string(index) + ".pdf");
  // A missing message fails the test but still answers a path, without indexing past the end;
  // nothing is written there.
  if (index >= msgs.size()) {
    ADD_FAILURE() << "no message " << index;
    return kept;
  }
  const auto& attached = msgs[index]["parts"][1];
  EXPECT_EQ(attached["filename"], name);
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir()))
    EXPECT_NE(e.path().filename().string(), name) << "left behind: " << e.path();
  // The copy is named by index, such as mailed-0.pdf, so it never trips the search for leftovers
  // above. The temporary stream closes at the end of this statement, so the file is complete
  // before pdftotext opens it.
  std::ofstream(kept, std::ios::binary) << mail::testing::partBytes(attached);
  return kept;
}

std::string PrintCompany::pdfText(const std::string& pdf) const {
  const std::string txt = file("pdf.txt");
  EXPECT_EQ(mail::testing::runProgram({"pdftotext", "-layout", pdf, txt}, file("pdftotext.err")), 0) << pdf;
  // Only spaces are merged; line breaks stay. An address laid out as "CO  80202" is therefore
  // found as "CO 80202".
  return std::regex_replace(mail::testing::slurp(txt), std::regex(" +"), " ");
}

// Rebuilds the count from two queries on one order: a stored 1 gives 1 + 2*0 = 1, a stored 2 gives
// 0 + 2*1 = 2. Other values, 3 included, read as 0. The field goes into the SQL as a column name,
// so it must be spelled as in the table.
int PrintCompany::orderCount(Long order, const char* field) const {
  return static_cast<int>(count("ORHEADER", "\"OrderID\" = " + std::to_string(order) + " AND \"" + field + "\" = 1")) +
         2 * static_cast<int>(count("ORHEADER", "\"OrderID\" = " + std::to_string(order) + " AND \"" + field + "\" = 2"));
}

}  // namespace orderprinttest
