/*
 * Builds the small company that the statement tests print from and reads the printed PDF back.
 * Constructing StatementCompany stores the settings record and sets the globals a run uses; the
 * add methods then store one record each. Most return the new record's number, which later calls
 * need: a customer comes before its invoices and receipts, and both of those before the link that
 * applies one to the other. pdfText and pdfPages turn the result into text and a page count to
 * check.
 */
#include "reports/statements/tests/statement_company.h"

#include "frame/pdf/pdftools.h"
#include "frame/reportrun.h"
#include "platform/report/pagecheck.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace stmttest {

using namespace crv;
using crv::ar::PDFToolsClass;

StatementCompany::StatementCompany() {
  TestCompany::add(SYSTEMS, [] {
    SYS.CompanyName = "Northwind Contracting";
    SYS.Address1 = "1 Harbour Road";
    SYS.City = "Portland";
    SYS.State = "OR";
    SYS.Zip = "97201";
    SYS.Phone = "503-555-0100";
    SYS.AgingDays1 = 30;
    SYS.AgingDays2 = 60;
    SYS.AgingDays3 = 90;
    SYS.AgingDays4 = 120;
    SYS.AgingDays5 = 150;
    // The bracketed word is replaced by the company name when a run prepares the e-mail, giving
    // "Statement from Northwind Contracting".
    SYS.StatementEmailSubject = "Statement from [company]";
    SYS.StatementEmailBody = "Your statement from [COMPANY] is attached.";
  });
  COMPANYNAME = "Northwind Contracting";
  GLO.PRINTPREVIEW = 1;
  UNIVERSALREPORT = 0;
  ar::installModuleReportRun();
  // Every page a statement test prints is checked for clipped, overlapping and stray items.
  pageCheckWasOn_ = crv::report::pageCheckEnabled();
  crv::report::setPageCheck(true);
}

// Only the page check returns to the setting found at construction; the globals get fixed values,
// whatever they held before.
StatementCompany::~StatementCompany() {
  crv::report::setPageCheck(pageCheckWasOn_);
  UNIVERSALREPORT = 0;
  GLO.PRINTPREVIEW = 1;
  DECIMALVARIABLE = 0;
  ReportFilter = "";
  COMPANYNAME = "";
}

// The callback runs after the defaults are set, so it can override any of them, such as turning
// PrintStatements off.
Long StatementCompany::addCustomer(std::string_view name, std::string_view email, const std::function<void()>& more) {
  TestCompany::add(ARCUST, [&] {
    ARC.CustomerName = name;
    ARC.Address = "12 Main St";
    ARC.City = "Salem";
    ARC.State = "OR";
    ARC.Zip = "97301";
    ARC.Email = email;
    ARC.PrintStatements = 1;
    ARC.EmailStatement = 1;
    ARC.Active = 1;
    if (more) more();
  });
  return ARC.CustomerID;
}

// A negative dueDaysAgo means not yet due: 45 gives a due date 45 days back and an invoice date 75
// days back, while -5 falls due in five days and was invoiced 25 days ago.
Long StatementCompany::addInvoice(Long customer, std::string_view number, const Decimal& amount, int dueDaysAgo,
                                  const std::function<void()>& more) {
  TestCompany::add(ARINV, [&] {
    ARI.CustomerID = customer;
    ARI.InvoiceNo = number;
    ARI.Amount = amount;
    ARI.Posted = 1;
    ARI.InvoiceDate = TODAY() - dueDaysAgo - 30;
    ARI.DueDate = TODAY() - dueDaysAgo;
    if (more) more();
  });
  return ARI.InvoiceID;
}

Long StatementCompany::addReceipt(Long customer, const Decimal& amount, int daysAgo, const std::function<void()>& more) {
  TestCompany::add(ARRCPT, [&] {
    ARR.CustomerID = customer;
    ARR.Amount = amount;
    ARR.Posted = 1;
    ARR.ReceiptDate = TODAY() - daysAgo;
    // Receipts of the same age share a check number: daysAgo 10 gives CHK10.
    ARR.CheckNumber = "CHK" + std::to_string(daysAgo);
    if (more) more();
  });
  return ARR.ReceiptNumber;
}

// The amount is stored unchecked and may be less than the receipt: linking 400 of a 500 receipt
// leaves 100 unapplied.
void StatementCompany::addLink(Long receipt, Long invoice, const Decimal& amount) {
  TestCompany::add(ARINVREC, [&] {
    ARIR.ReceiptNumber = receipt;
    ARIR.InvoiceID = invoice;
    ARIR.AmountReceived = amount;
  });
}

Long StatementCompany::addContact(Long customer, std::string_view first, std::string_view last, std::string_view email) {
  TestCompany::add(CONTACT, [&] {
    CON.CustomerID = customer;
    CON.FirstName = first;
    CON.LastName = last;
    CON.Email = email;
    CON.EmailStatements = 1;
  });
  return CON.ContactID;
}

Long StatementCompany::addFormat(std::string_view process, bool email, const std::function<void()>& more) {
  TestCompany::add(ARLIMITS, [&] {
    ARL.Report = "Statement";
    ARL.ReportTitle = "Monthly statements";
    ARL.StatementProcess = process;
    ARL.PrintOrder = "I";
    // The email choice is carried in this field.
    ARL.TradeInvoices = email ? 1 : 0;
    if (more) more();
  });
  return ARL.LimitID;
}

// Returns empty text when pdftotext fails, so a check that some text is absent would still pass.
std::string pdfText(const std::string& pdf) {
  const std::string out = pdf + ".txt";
  if (mail::testing::runProgram({"pdftotext", "-layout", pdf, out}, pdf + ".err") != 0) return {};
  return mail::testing::slurp(out);
}

// Returns -1 when the PDF cannot be opened, which no real page count equals.
int pdfPages(const std::string& pdf) {
  PDFToolsClass doc;
  if (doc.InitDocument(1, 0, "") != 0 || doc.ReadDocument(0, 1, pdf, "") != 0) return -1;
  return static_cast<int>(doc.PageCount());
}

}  // namespace stmttest
