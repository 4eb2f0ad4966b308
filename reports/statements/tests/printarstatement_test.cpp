// The printed statement on a small known company, read back from its PDF: the lines, the
// totals and the aging block, the e-mail queue with each customer's pages, the
// one-customer statement and the clearing of reconciled items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/report/tests/pagewords.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "reports/statements/statements.h"
#include "reports/statements/tests/statement_company.h"

namespace stmttest {
namespace {

using namespace crv;
using namespace crv::ui;
using crv::ar::EmailQ;
using crv::ar::EQ;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Keeps a statement's PDF in CRV_STATEMENT_PRINTS, when that names a folder, to be looked at.
void keepPrint(const std::string& pdf, const std::string& name) {
  if (const char* keep = std::getenv("CRV_STATEMENT_PRINTS"); keep && *keep)
    std::filesystem::copy_file(pdf, std::filesystem::path(keep) / name, std::filesystem::copy_options::overwrite_existing);
}

class StatementReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Northside: one invoice 45 days overdue, part paid; one not yet due; a receipt with
    // 100.00 unapplied; a contact who takes statements.
    northside = company.addCustomer("Builders;Northside", "ap@northside.com", [] { ARC.Contact = "Accounts Payable"; });
    bigInvoice = company.addInvoice(northside, "INV-2026-000123", 1000, 45);
    company.addInvoice(northside, "INV-2026-000124", 250, -5);
    const Long r = company.addReceipt(northside, 500, 10);
    company.addLink(r, bigInvoice, 400);
    company.addContact(northside, "Jo", "Smith", "jo@northside.com");
    // Acme: one invoice 100 days overdue, no address.
    acme = company.addCustomer("Acme Ltd", "");
    company.addInvoice(acme, "A-1", 300, 100);
    // Quiet: its box is off, so it is skipped.
    quiet = company.addCustomer("Quiet Co", "q@quiet.com", [] { ARC.PrintStatements = 0; });
    company.addInvoice(quiet, "Q-1", 75, 3);
    // Settled: nothing open.
    settled = company.addCustomer("Settled Inc", "s@settled.com");
    paidInvoice = company.addInvoice(settled, "S-1", 100, 20);
    paidReceipt = company.addReceipt(settled, 100, 15);
    company.addLink(paidReceipt, paidInvoice, 100);
    ar::StatementPrintDate = TODAY() - 10;
  }

  // Runs the statement without a person: the PDF goes to the user's statement file.
  std::string runSilently(Long format, Long oneCustomer = 0) {
    ReportFilter = format ? std::to_string(format) : std::string();
    DECIMALVARIABLE = oneCustomer;
    UNIVERSALREPORT = 1;
    REMOVE(ar::combinedStatementFile());
    Script s;
    runWithScript(s, [] { ar::PrintARStatement(); });
    UNIVERSALREPORT = 0;
    DECIMALVARIABLE = 0;
    return ar::combinedStatementFile();
  }

  StatementCompany company;
  Long northside = 0, acme = 0, quiet = 0, settled = 0, bigInvoice = 0, paidInvoice = 0, paidReceipt = 0;
};

TEST_F(StatementReport, AnEmailRunPrintsEachCustomerOnItsOwnPagesAndQueuesItsRecipients) {
  const Long format = company.addFormat("U", true);
  const std::string pdf = runSilently(format);
  ASSERT_TRUE(EXISTS(pdf));
  EXPECT_EQ(pdfPages(pdf), 2) << "Northside and Acme; Quiet is skipped, Settled has nothing open";
  const std::string text = pdfText(pdf);
  EXPECT_TRUE(has(text, "STATEMENT")) << text;
  EXPECT_TRUE(has(text, "Northwind Contracting"));
  EXPECT_TRUE(has(text, "Northside Builders")) << "the name stored last name first prints first name first";
  EXPECT_TRUE(has(text, "INV-2026-000123")) << "the invoice number keeps its full width";
  EXPECT_TRUE(has(text, "35")) << "days past due counted to the statement date (45 - 10)";
  EXPECT_TRUE(has(text, "600.00")) << "balance of the part-paid invoice";
  EXPECT_TRUE(has(text, "Rcpt "));
  EXPECT_TRUE(has(text, "31 to 60 Days"));
  EXPECT_TRUE(has(text, "Over 90 Days"));
  EXPECT_TRUE(has(text, "$750.00")) << "600.00 + 250.00 owed less the 100.00 unapplied";
  EXPECT_TRUE(has(text, "$300.00"));
  EXPECT_FALSE(has(text, "Quiet Co"));
  EXPECT_FALSE(has(text, "S-1")) << "a paid invoice does not show with open items only";

  EXPECT_EQ(ar::EmailStatementsFlag, 1);
  ASSERT_EQ(EmailQ.RECORDS(), 3);
  struct Row {
    const char* contact;
    const char* address;
    const char* problem;
    int ok;
    const char* range;
  } want[] = {{"Accounts Payable", "ap@northside.com", "Valid", 1, "1"},
              {"Jo Smith", "jo@northside.com", "Valid", 1, "1"},
              {"", "", "Missing", 0, "2"}};
  for (int i = 1; i <= 3; ++i) {
    EmailQ.GET(i);
    const Row& w = want[i - 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(EQ.EQCONTACT.clip(), w.contact);
    EXPECT_EQ(EQ.EQADDRESS.clip(), w.address);
    EXPECT_EQ(EQ.EQPROBLEM.clip(), w.problem);
    EXPECT_EQ(EQ.EQOK, w.ok);
    EXPECT_EQ(EQ.EQOK_FLAG, w.ok ? 2 : 1);
    EXPECT_EQ(EQ.EQPAGERANGE.clip(), w.range);
    EXPECT_EQ(EQ.EQPAGEFROM.clip(), w.range);
    EXPECT_EQ(EQ.EQPAGETO.clip(), w.range);
  }
}

// A customer without terms, as a firm's own company is, has invoices saved without a due date:
// the statement counts their days past due from the invoice's date (never from day 0), prints
// no count for one with neither date, and ages both as overdue. The page kept in
// CRV_STATEMENT_PRINTS when that names a folder, to be looked at.
TEST_F(StatementReport, AnInvoiceWithoutADueDateCountsItsDaysFromItsDate) {
  const Long own = company.addCustomer("Own Yard Account", "");
  company.addInvoice(own, "Y-1", 80, 0, [] {
    ARI.DueDate = 0;
    ARI.InvoiceDate = TODAY() - 52;
  });
  company.addInvoice(own, "Y-2", 20, 0, [] {
    ARI.DueDate = 0;
    ARI.InvoiceDate = 0;
  });
  const std::string pdf = runSilently(0, own);
  ASSERT_TRUE(EXISTS(pdf));
  keepPrint(pdf, "no-due-date.pdf");
  const std::string text = pdfText(pdf);
  std::map<std::string, std::vector<std::string>> words;  // an invoice line's words
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    if (!w.empty() && (w[0] == "Y-1" || w[0] == "Y-2")) words[w[0]] = w;
  }
  ASSERT_EQ(words.size(), 2u) << text;
  // Invoice #, its date (Y-2 has none), the count when there is one, then the amounts.
  ASSERT_GE(words["Y-1"].size(), 3u) << text;
  ASSERT_GE(words["Y-2"].size(), 2u) << text;
  EXPECT_EQ(words["Y-1"][2], "42") << "52 days since its date, to the statement date ten days ago\n" << text;
  EXPECT_EQ(words["Y-2"][1], "20.00") << "no date and no count\n" << text;
  EXPECT_EQ(text.find("825"), std::string::npos) << "no count from day 0\n" << text;
  EXPECT_TRUE(has(text, "$100.00")) << text;
}

TEST_F(StatementReport, AOneCustomerStatementPrintsWithoutAnySavedFormat) {
  ASSERT_EQ(company.count("ARLIMITS"), 0);
  EmailQ.FREE();
  EQ = {};
  EQ.EQCUSTID = 99;
  EmailQ.ADD();
  const std::string pdf = runSilently(0, acme);
  ASSERT_TRUE(EXISTS(pdf));
  const std::string text = pdfText(pdf);
  EXPECT_TRUE(has(text, "Acme Ltd")) << text;
  EXPECT_TRUE(has(text, "A-1"));
  EXPECT_FALSE(has(text, "Northside"));
  EXPECT_EQ(ar::EmailStatementsFlag, 0);
  EXPECT_EQ(EmailQ.RECORDS(), 1) << "a one-customer run leaves the queue alone";
}

// Each total of the invoice section is the sum of the figures printed above it. An invoice
// left off the page -- paid with its discount taken, or with only its retention unpaid under
// "Exclude Invoices With Only Unpaid Retention Amounts" -- adds nothing to a column the
// customer adds up, though its retention still ages. An expired discount prints as it stands,
// beside the date it expired.
TEST_F(StatementReport, TheInvoiceTotalsAreTheSumsOfTheLinesPrinted) {
  using crv::report::testkit::PageWord;
  const Long harbor = company.addCustomer("Harbor Tile", "");
  const Long paid = company.addInvoice(harbor, "H-1", 1000, 40, [] {
    ARI.Discount = Decimal::fromText("57.40");
    ARI.DiscountReconciled = Decimal::fromText("57.40");
  });
  company.addLink(company.addReceipt(harbor, Decimal::fromText("942.60"), 35), paid, Decimal::fromText("942.60"));
  const Date expired = ar::StatementPrintDate - 5;
  company.addInvoice(harbor, "H-2", 600, 20, [expired] {
    ARI.Discount = Decimal::fromText("18.00");
    ARI.DiscountExpires = expired;
  });
  company.addInvoice(harbor, "H-3", 400, 2, [] { ARI.Discount = Decimal::fromText("10.00"); });
  const Long retained = company.addInvoice(harbor, "H-4", 500, 30, [] { ARI.Retention = 250; });
  company.addLink(company.addReceipt(harbor, 250, 25), retained, 250);
  const Long format = company.addFormat("U", false, [harbor] {
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = harbor;
    ARL.CustomerTo = harbor;
    ARL.RetentionInAging = 1;
  });
  const std::string pdf = runSilently(format);
  ASSERT_TRUE(EXISTS(pdf));
  keepPrint(pdf, "discount-totals.pdf");
  const std::vector<PageWord> words = crv::report::testkit::pageWords(pdf);
  // The page's rows of words, top to bottom.
  std::vector<std::vector<PageWord>> rows;
  for (const PageWord& w : words) {
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&w](const auto& r) { return std::abs(r.front().middle() - w.middle()) < 40; });
    if (row == rows.end()) rows.push_back({w});
    else row->push_back(w);
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.front().top < b.front().top; });
  const auto figure = [](const PageWord& w, Decimal& v) {
    if (w.text.find_first_not_of("-0123456789,.") != std::string::npos || w.text.find('.') == std::string::npos)
      return false;
    std::string plain;
    for (char c : w.text)
      if (c != ',') plain += c;
    v = Decimal::fromText(plain);
    return true;
  };
  std::vector<const std::vector<PageWord>*> lines;
  const std::vector<PageWord>* totals = nullptr;
  for (const auto& r : rows) {
    if (r.front().text.starts_with("H-")) lines.push_back(&r);
    else if (!lines.empty() && !totals) totals = &r;
  }
  std::vector<std::string> printed;
  for (const auto* l : lines) printed.push_back(l->front().text);
  ASSERT_EQ(printed, (std::vector<std::string>{"H-2", "H-3"})) << "the paid invoice and the retention-only one stay off";
  ASSERT_TRUE(totals);
  int columns = 0;
  for (const PageWord& t : *totals) {
    Decimal total;
    if (!figure(t, total)) continue;
    ++columns;
    Decimal sum;
    for (const auto* l : lines)
      for (const PageWord& w : *l)
        if (Decimal v; std::abs(w.right - t.right) < 15 && figure(w, v)) sum = sum + v;
    EXPECT_EQ(total.toString(2), sum.toString(2)) << "the total " << t.text << " at " << t.right << " against its column";
  }
  EXPECT_EQ(columns, 5) << "discount, billed, retained, paid and balance";
  // The expired discount, as printed: the amount beside its date.
  const std::string expires = FORMAT(static_cast<long>(expired), "@d1");
  bool amount = false, date = false;
  for (const PageWord& w : *lines.front()) {
    amount = amount || w.text == "18.00";
    date = date || w.text == CLIP(LEFT(expires));
  }
  EXPECT_TRUE(amount && date) << "H-2 shows 18.00 and " << expires;
  EXPECT_TRUE(has(pdfText(pdf), "$1,000.00")) << "the open invoices are due";
  bool agingRetention = false;
  for (const auto& r : rows)
    for (const PageWord& w : r) agingRetention = agingRetention || (w.text == "250.00" && w.top > 9000);
  EXPECT_TRUE(agingRetention) << "the unpaid retention still ages";
}

// The widest amounts a firm's documents hold print whole in every column of the statement: an
// invoice of 99,999,999.99 with its discount and retention, a receipt of as much left
// unapplied, their totals and the aging block (the page check, on for the run, fails a figure
// clipped at its column's edge).
TEST_F(StatementReport, TheWidestAmountsPrintWhole) {
  const Long big = company.addCustomer("Puyallup Valley Farms & Orchards Cooperative", "");
  company.addInvoice(big, "INV-2026-000999", Decimal::fromText("99999999.99"), 45, [] {
    ARI.Discount = Decimal::fromText("9999999.99");
    ARI.DiscountExpires = ar::StatementPrintDate + 5;
    ARI.Retention = Decimal::fromText("9999999.99");
  });
  company.addReceipt(big, Decimal::fromText("99999999.99"), 3, [] { ARR.DiscountTaken = Decimal::fromText("9999999.99"); });
  const std::string pdf = runSilently(0, big);
  keepPrint(pdf, "widest.pdf");
  const std::string text = pdfText(pdf);
  std::size_t whole = 0;
  for (std::size_t at = text.find("99,999,999.99"); at != std::string::npos; at = text.find("99,999,999.99", at + 1))
    ++whole;
  EXPECT_GE(whole, 4u) << text;
  EXPECT_TRUE(has(text, "9,999,999.99")) << text;
}

// A statement with nothing in range says so in its own words, and a finance-charge rate prints
// as a plain number.
TEST_F(StatementReport, AnEmptyPreviewSaysSoAndTheFinanceRatePrintsPlain) {
  const Long empty = company.addCustomer("Empty Co", "");
  ReportFilter = std::string();
  DECIMALVARIABLE = empty;
  GLO.PRINTPREVIEW = 1;
  Script s;
  s.expectMessage("No Invoices or Receipts were found within the specified|limits.", "Nothing to Print...")
      .answer(BUTTON::OK);
  runWithScript(s, [] { ar::PrintARStatement(); });
  DECIMALVARIABLE = 0;

  const Long charged = company.addCustomer("Charged Co", "", [] { ARC.FinanceCharge = Decimal::fromText("1.5"); });
  company.addInvoice(charged, "F-1", 200, 40);
  const std::string text = pdfText(runSilently(company.addFormat("U", false)));
  EXPECT_TRUE(has(text, "Finance Charge is computed at 1.5%.")) << text;
}

TEST_F(StatementReport, ClearingMarksSettledItemsSoReconciledStatementsNoLongerShowThem) {
  const Long reconciled = company.addFormat("R", false);
  std::string text = pdfText(runSilently(reconciled));
  EXPECT_TRUE(has(text, "S-1")) << "a paid invoice not yet marked shows with reconciled items";

  const Long clear = company.addFormat("C", false);
  ReportFilter = std::to_string(clear);
  Script s;
  s.expectMessage("Reconciled Items have been|cleared from future statements", "Statements");
  runWithScript(s, [] { ar::PrintARStatement(); });
  EXPECT_EQ(company.count("ARINV", "\"StatementPrinted\" = 1"), 1);
  EXPECT_EQ(company.count("ARINV", "\"StatementPrinted\" = 1 AND \"InvoiceID\" = " + std::to_string(paidInvoice)), 1);
  EXPECT_EQ(company.count("ARRCPT", "\"StatementPrinted\" = 1 AND \"ReceiptNumber\" = " + std::to_string(paidReceipt)),
            1);

  text = pdfText(runSilently(reconciled));
  EXPECT_FALSE(has(text, "S-1")) << text;
  EXPECT_TRUE(has(text, "INV-2026-000123"));
}

}  // namespace
}  // namespace stmttest

namespace stmttest {
namespace {

TEST_F(StatementReport, TheRunEndsOnCancelAndADesignerFormThatIsMissingPrintsNothing) {
  const Long format = company.addFormat("U", true);
  ReportFilter = std::to_string(format);
  REMOVE(ar::combinedStatementFile());
  {
    Script s;
    s.expectWindow("Statement Date").press("?CANCEL");
    runWithScript(s, [] { ar::PrintARStatementServer(); });
    EXPECT_EQ(ar::StatementPrintDate, 0);
    EXPECT_FALSE(EXISTS(ar::combinedStatementFile())) << "nothing printed";
    EXPECT_EQ(ar::StatementEmailSubject.clip(), "Statement from Northwind Contracting");
  }
  // A file that is not there, or is no form of the company, is answered alike.
  for (const std::string& form : {company.dir() + "/forms/Statement.frb", std::string("/etc/passwd"),
                                 std::string("/dev/urandom"), std::string(".")}) {
    company.exec("UPDATE \"SYSTEMS\" SET \"StatementFormat\" = 'ZazaDivov', \"StatementDesignerFile\" = '" + form +
                 "'");
    Script s;
    s.expectWindow("Statement Date").press("?OK").expectMessage("ZazaDivov filename: " + form + " does not exist.");
    runWithScript(s, [] { ar::PrintARStatementServer(); });
    EXPECT_EQ(company.count("ARSPCUST"), 0) << "no work file for a form that is not there";
  }
}

}  // namespace
}  // namespace stmttest
