// The money columns of the receivables reports at the widest amounts a firm's documents hold
// (99,999,999.99 owed, the same unapplied as a credit, a credit memo of -99,999,999.99, totals
// past 100,000,000): every figure, and every customer and grand total of them, prints whole;
// the aging keeps each customer's phone whole beside them, a 10-character job id stands apart
// from the figure after it, and a customer with receipts alone gets the receipts' heads once
// on its statement. The page check, on for every run here, fails a figure clipped at its
// column's edge or run into its neighbour; the text read back from the PDF shows no figure
// short of its leading digits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "reports/analysis/printaraging.h"
#include "reports/analysis/printarjobstatus.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/analysis/printariproof.h"
#include "reports/analysis/printartax.h"
#include "reports/customerlists/customerlists.h"
#include "reports/statements/statements.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

class WidestAmounts : public AnalysisCompany {
 protected:
  // A run of `run` on its format into `pdf`: the PDF's text.
  std::function<std::string(Long)> report(const char* pdf, void (*run)()) {
    return [this, pdf, run](Long format) { return runReport(format, pdf, run); };
  }
  // The statements of the format for every customer: the text of their combined PDF.
  std::string statements(Long format) {
    company.exec("UPDATE \"ARCUST\" SET \"PrintStatements\" = 1");
    ReportFilter = std::to_string(format);
    StatementPrintDate = today;
    ui::Script s;
    ui::runWithScript(s, [] { PrintARStatement(); });
    return pdfText(combinedStatementFile());
  }
  // The last run's PDF, kept in CRV_WIDEST_PRINTS, when that names a folder, to be looked at.
  static void keep(const std::string& name) {
    if (const char* folder = std::getenv("CRV_WIDEST_PRINTS"); folder && *folder && !PDFFILENAME.blank())
      std::filesystem::copy_file(PDFFILENAME.clip(), std::filesystem::path(folder) / (name + ".pdf"),
                                 std::filesystem::copy_options::overwrite_existing);
  }
};

// Every "999,999.99" of the text stands in a whole "99,999,999.99"; answers the count.
int wholeFigures(const std::string& text, std::string& cut) {
  int whole = 0;
  for (std::size_t at = text.find("999,999.99"); at != std::string::npos; at = text.find("999,999.99", at + 1)) {
    // "99," before it, and no digit or separator before that.
    const bool intact = at >= 4 && text.compare(at - 3, 3, "99,") == 0 &&
                        std::string_view("0123456789,.").find(text[at - 4]) == std::string_view::npos;
    if (intact) ++whole;
    else cut += text.substr(at >= 8 ? at - 8 : 0, 18) + "|";
  }
  return whole;
}

TEST_F(WidestAmounts, EveryReportsMoneyColumnsHoldTheWidestAmountsWhole) {
  // Every customer has a phone, which the aging prints beside its lines for the collector.
  addCustomer(1, "Acme Builders", "O", "(253) 555-0141");
  addInvoice(1, today - 45, "99999999.99");
  addInvoice(1, today - 100, "99999999.99", [] { ARI.Retention = Decimal::fromText("99999999.99"); });
  // Receipts and no invoice: an unapplied payment alone.
  addCustomer(2, "Cedar Glass", "O", "(253) 555-0142");
  addReceipt(2, today - 5, "99999999.99");
  // A job billed its whole contract, current: in the aging it offsets the credit above; and
  // a job of the longest id with an ordinary amount.
  addCustomer(3, "Harbor Office Partners", "O", "(253) 555-0143");
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J1";
    JCH.JobName = "Harbor Office";
    JCH.CustomerID = 3;
    JCH.OriginalContract = JCH.CurrentContract = Decimal::fromText("99999999.99");
    JCH.Active = 1;
  });
  addInvoice(3, today, "99999999.99", [this] {
    ARI.JobID = "J1";
    ARI.Type = 2;
    ARI.InvoiceDate = today;
  });
  addInvoice(3, today - 10, "12345.67", [] { ARI.JobID = "2024-10-99"; });
  // Totals past 100,000,000: 120,010,596.05 owed, and 199,999,999.98 over 31 to 60 days with
  // Acme's.
  addCustomer(4, "Dunmore Excavating", "O", "(253) 555-0144");
  addInvoice(4, today - 45, "99999999.99");
  addInvoice(4, today + 10, "20010596.06");
  // A credit memo as wide as a figure goes: -99,999,999.99.
  addCustomer(5, "Elm Street Lofts", "O", "(253) 555-0145");
  addInvoice(5, today - 20, "-99999999.99");
  // The proof listing's batch and the tax report's taxed lines, at the same widths.
  TestCompany::add(ARBATCH, [] { ARB.BatchID = 7; ARB.Description = "June billing"; });
  for (const char* amount : {"99999999.99", "-99999999.99"}) {
    TestCompany::add(ARINVB, [&] {
      ARIB.BatchNo = "7";
      ARIB.CustomerID = 1;
      ARIB.InvoiceNo = std::string("B") + (amount[0] == '-' ? "2" : "1");
      ARIB.Amount = Decimal::fromText(amount);
      ARIB.InvoiceDate = DATE(6, 1, 2026);
      ARIB.DueDate = DATE(7, 1, 2026);
      ARIB.ARAccount = "1200";
    });
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = ARIB.InvoiceID;
      ARDB.ItemID = "CONCRETE";
      ARDB.Description = "Concrete";
      ARDB.Quantity = 1;
      ARDB.UnitPrice = Decimal::fromText(amount);
      ARDB.Amount = Decimal::fromText(amount);
    });
  }
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "7";
    ARIB.CustomerID = 3;
    ARIB.Type = 2;
    ARIB.JobID = "J1";
    ARIB.InvoiceNo = "B3";
    ARIB.Amount = Decimal::fromText("99999999.99");
    ARIB.Retention = Decimal::fromText("99999999.99");
    ARIB.InvoiceDate = DATE(6, 1, 2026);
    ARIB.DueDate = DATE(7, 1, 2026);
    ARIB.ARAccount = "1200";
  });
  FREE(TAGQUE);
  TAG.ID = 7;
  ADD(TAGQUE);
  TestCompany::add(ARTCODE, [] {
    ART.TaxCode = "WA1";
    ART.Description = "Washington";
    ART.StateID = "WA";
    ART.TaxRate = 10;
  });
  for (int i = 0; i < 2; ++i) {
    const Long taxed = addInvoice(1, today, "99999999.99", [] {
      ARI.TaxCode = "WA1";
      ARI.Tax1 = Decimal::fromText("9090909.09");
    });
    TestCompany::add(ARDETAIL, [&] {
      ARD.InvoiceID = taxed;
      ARD.Amount = Decimal::fromText("90909090.90");
      ARD.Taxable = 1;
    });
  }

  struct Case {
    const char* name;
    const char* type;
    std::function<void()> fill;
    std::function<std::string(Long)> text;  // the run's text, from its format
    int atLeast;                            // whole figures the text must show
    std::vector<const char*> shown;         // texts it must show whole
    std::function<void(const std::string&)> more = {};
  };
  const auto all = [] {
    ARL.ReportFormat = "D";
    ARL.PrintOrder = "I";
    ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
    ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  };
  const auto statement = [this](Long format) { return statements(format); };
  const std::vector<const char*> phones{"Open PH: (253) 555-0141", "Open PH: (253) 555-0142", "Open PH: (253) 555-0143",
                                        "Open PH: (253) 555-0144", "Open PH: (253) 555-0145"};
  auto agingShows = phones;
  for (const char* t : {"-99,999,999.99", "199,999,999.98"}) agingShows.push_back(t);
  const Case cases[] = {
      {"aging", "A", [&] { all(); ARL.SortDetailByJob = 1; }, report("Aging Report.pdf", PrintARAging), 6, agingShows},
      {"open as of", "O", [&] { all(); ARL.Report = "As Of Invoice Analysis"; ARL.HistoricalFP = 100; },
       report("Aging Report.pdf", PrintAROpenAsOf), 6, {"-99,999,999.99", "199,999,999.98"}},
      {"history", "H", all, report("History Report.pdf", PrintARHistory), 6,
       {"2024-10-99 12,345.67", "-99,999,999.99", "120,010,596.05"}},
      {"job status", "J",
       [this] {
         ARL.Report = "Job Status Report";
         ARL.DateFrom = today;
         ARL.TMBillings = ARL.ProgressBillings = ARL.TMReceipts = ARL.ProgressBillingReceipts = 1;
         ARL.ChangeOrders = 1;
         ARL.IncludeReconciledItems = 1;
       },
       report("AR Job Status Report.pdf", PrintARJobStatus), 3, {}},
      // Cedar Glass's receipt heads its lines once.
      {"statement", "S", [] { ARL.Report = "Statement"; ARL.StatementProcess = "U"; ARL.PrintOrder = "I"; }, statement,
       6, {"-99,999,999.99", "120,010,596.05", "Rcpt 1"},
       [](const std::string& text) {
         const std::size_t from = text.rfind('\f', text.find("Cedar Glass")) + 1, to = text.find('\f', from);
         const std::string page = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
         EXPECT_EQ(page.find("Receipt #"), page.rfind("Receipt #")) << "the receipts' heads once\n" << page;
         EXPECT_EQ(page.find("Invoice #"), std::string::npos) << page;
       }},
      {"proof", "P", [] { ARL.Report = "Invoice Proof Listing"; ARL.InvoiceType = "B"; ARL.PrintOrder = "E"; },
       report("Invoice Proof List.pdf", PrintARIProof), 3, {"-99,999,999.99", "Harbor Office"}},
      {"tax", "I", [] { ARL.Report = "Tax Report"; ARL.TradeInvoices = 1; },
       report("Sales Tax Summary Report.pdf", PrintARTax), 2, {"181,818,181.80", "199,999,999.98"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text(addFormat(c.type, c.fill));
    keep(c.name);
    EXPECT_FALSE(text.empty());
    std::string cut;
    EXPECT_GE(wholeFigures(text, cut), c.atLeast) << text;
    EXPECT_EQ(cut, "") << "figures short of their leading digits\n" << text;
    for (const char* whole : c.shown) EXPECT_NE(text.find(whole), std::string::npos) << whole << "\n" << text;
    if (c.more) c.more(text);
  }
  FREE(TAGQUE);
}

// A name, a street and a job number as long as their fields hold, on every page that prints
// them: the customer listings, the labels that go on envelopes, the statement (its receipts'
// job beside the check, its bold total past -100,000,000, its receipts starting a page under
// their heads once). The page check fails a text cut at its box's edge or run into its
// neighbour; the text read back holds each value whole.
TEST_F(WidestAmounts, EveryNameStreetAndJobNumberPrintsWholeAtItsFieldsLength) {
  const std::string forty = "Bayview Property Management Partners LLC";  // the field holds 50
  const std::string fifty = forty + " of Tacoma";
  const std::string street = "12500 Northeast Harbor Industrial Parkway Suite 40";
  const std::string street2 = "Building C Receiving Dock 14 Attn Accounts Payable";
  const std::string job = "26-1202-PB";
  ASSERT_EQ(forty.size(), 40u);
  ASSERT_EQ(fifty.size(), 50u);
  ASSERT_EQ(street.size(), 50u);
  ASSERT_EQ(street2.size(), 50u);
  for (const auto& [id, name] : {std::pair<Long, std::string>{1, forty}, {2, fifty}})
    TestCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Type = "O";
      ARC.Address = street;
      ARC.Address2 = street2;
      ARC.City = "Tacoma";
      ARC.State = "WA";
      ARC.Zip = "98421-1234";
      ARC.Phone = "(253) 555-0141";
      ARC.Extension = "1234";
      ARC.Active = ARC.MailingList = 1;
    });
  // The statement's invoices fill its first page to where the receipts' heads and first line
  // no longer fit: the receipt starts the next page. Their total is -120,000,000.00.
  addInvoice(1, today - 45, "-99999999.99");
  addInvoice(1, today - 45, "-20000000.01");
  for (int i = 0; i < 28; ++i) addInvoice(1, today - 5, i % 2 ? "1.00" : "-1.00", [&] { ARI.JobID = job; });
  addReceipt(1, today - 5, "500.00", [&] {
    ARR.JobID = job;
    ARR.CheckNumber = "20533";
  });
  addInvoice(2, today - 5, "100.00");  // the 50-character name heads a statement too

  const auto list = [](const char* kind) {
    return [kind] {
      ARL.Report = "Customer List";
      ARL.ReportFormat = kind;
      ARL.PrintOrder = "I";
    };
  };
  struct Case {
    const char* name;
    std::function<void()> fill;
    std::function<std::string(Long)> text;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"phone listing", list("P"), report("Customer List.pdf", PrintARCustPhone), {forty, fifty}},
      {"address listing", list("A"), report("Customer List.pdf", PrintARCustAddress), {forty, fifty, street, street2}},
      {"detail listing", list("D"), report("Customer List.pdf", PrintARCustDetail), {forty, fifty, street, street2}},
      {"labels 5160", list("M"), report("Customer Labels.pdf", ARAvery5160), {forty, fifty, street, street2}},
      {"statement", [] { ARL.Report = "Statement"; ARL.StatementProcess = "U"; ARL.PrintOrder = "I"; },
       [this](Long format) { return statements(format); }, {forty, fifty, street, "-120,000,000.00", job + " 20533"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.text(addFormat("S", c.fill));
    keep(c.name);
    ASSERT_FALSE(text.empty());
    for (const std::string& whole : c.shown) EXPECT_NE(text.find(whole), std::string::npos) << whole << "\n" << text;
    if (std::string_view(c.name) != "statement") continue;
    // The page the receipt starts is headed by the receipts' heads, once.
    const std::size_t rcpt = text.find("Rcpt ");
    ASSERT_NE(rcpt, std::string::npos) << text;
    const std::size_t from = text.rfind('\f', rcpt) + 1, to = text.find('\f', rcpt);
    const std::string page = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    EXPECT_NE(text.rfind("-1.00", rcpt), std::string::npos) << "the invoices came first";
    EXPECT_EQ(page.find("Invoice #"), std::string::npos) << page;
    EXPECT_NE(page.find("Receipt #"), std::string::npos) << page;
    EXPECT_EQ(page.find("Receipt #"), page.rfind("Receipt #")) << "the receipts' heads once\n" << page;
  }
}

}  // namespace
}  // namespace crv::ar
