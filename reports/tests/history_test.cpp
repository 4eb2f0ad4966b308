// The customer history on a small company: what each invoice and receipt line is worth,
// the totals, the due-date periods and the job limits on applications.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "reports/analysis/historyentries.h"
#include "reports/analysis/printarhistory.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

// These tests check the receivables history at two levels. Each one fills a small company through
// the add and link helpers, whose lambdas set fields in the shared record buffers (ARI, ARR, ARIR,
// ARL), and stores a report format with historyFormat. The format's id then goes either to
// lines(), which collects the records handed out by forEachHistoryCustomer, or to runReport, which
// prints the report and returns its text. Amounts, labels and limits are checked mostly on the
// records, while headings, totals and page breaks are checked on the printed text. Documents must
// be on file before the walk or report runs.
class History : public AnalysisCompany {
 protected:
  // Returns the id of the stored format. The extra settings run after the defaults, so a test can
  // both add a limit and override a default such as ReportFormat.
  Long historyFormat(const std::function<void()>& more = {}) {
    return addFormat("H", [&] {
      ARL.ReportFormat = "D";
      ARL.PrintOrder = "I";
      ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
      ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
      if (more) more();
    });
  }
  // Flattens the lines of all customers into one map keyed by the line's text. Two lines with the
  // same text would collapse into the later one, so tests that use it give their documents
  // distinct numbers.
  std::map<std::string, analysis::HistoryLine> lines(Long format) {
    // The buffer still holds whatever was last put in it; it is cleared so that the read by
    // LimitID starts from the key alone.
    CLEAR(ARL);
    ARL.LimitID = format;
    OPEN(ARLIMITS);
    GET(ARLIMITS, ARL.KEYLIMITID);
    analysis::HistorySelection sel;
    sel.format = ARL;
    sel.today = today;
    // A job range with a blank upper end is treated as open: ten Z's stand in as the highest job
    // id.
    if (sel.format.SelectedJobs == 1 && sel.format.JobTo.clip().empty()) sel.format.JobTo = std::string(10, 'Z');
    std::map<std::string, analysis::HistoryLine> out;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns the map.
    EXPECT_TRUE(analysis::forEachHistoryCustomer(sel, [&](const analysis::HistoryCustomer& c) {
      for (const auto& l : c.lines) out[l.text] = l;
    }));
    return out;
  }
};

TEST_F(History, CommissionLinesPrintUnderEveryInvoiceInEveryFormat) {
  addCustomer(1, "Acme Builders");
  addCommissions(addInvoice(1, today - 10, "1000.00"));
  for (const char* kind : {"D", "S", "T"}) {
    const std::string text = runReport(historyFormat([kind] {
                                         ARL.ReportFormat = kind;
                                         // This switch brings the commission lines into the
                                         // history; the last run below leaves it at its default
                                         // and must print none.
                                         ARL.ChangeOrders = 1;
                                       }),
                                       "History Report.pdf", [] { PrintARHistory(); });
    SCOPED_TRACE(kind);
    // The detail format prints them under the invoice's line, the others under the heading.
    expectCommissionLines(text, std::string(kind) == "D" ? "Inv. I1" : "Receivables History Report");
    EXPECT_EQ(text.find("Inv. I1") != std::string::npos, std::string(kind) == "D") << "invoice lines in detail only";
    EXPECT_NE(text.find("Grand Totals: 1,000.00"), std::string::npos) << "commissions add to no total\n" << text;
  }
  const std::string none = runReport(historyFormat(), "History Report.pdf", [] { PrintARHistory(); });
  EXPECT_EQ(none.find("Commissions:"), std::string::npos);
}

TEST_F(History, InvoicesAndReceiptsWithWhatWasAppliedAndWhatRemains) {
  addCustomer(1, "Acme Builders", "O", "555-0101");
  const Long a = addInvoice(1, today - 20, "1000.00", [] {
    ARI.InvoiceNo = "A";
    ARI.Discount = 10;
    ARI.PayStatusFlag = "P";
    ARI.SalesRep = "Mary Ann Smith";
  });
  // With no check number the receipt is labelled by its deposit reference, giving "Rcpt. Ref# D7".
  const Long r1 = addReceipt(1, today - 5, "600.00", [] { ARR.CheckNumber = ""; ARR.DepositRef = "D7"; });
  link(r1, a, "600.00");
  const Long r2 = addReceipt(1, today - 4, "390.00", [] { ARR.CheckNumber = "5150"; });
  link(r2, a, "390.00", [] { ARIR.DiscountTaken = 10; });
  // A final retention billing shows gross 0 and its amount as a negative retention.
  addInvoice(1, today - 2, "80.00", [] { ARI.InvoiceNo = "RB"; ARI.Type = 3; });
  // A receipt with 50 left unapplied, refunded by check: counted as received too.
  addReceipt(1, today - 1, "70.00", [] {
    ARR.CheckNumber = "R";
    ARR.RefundAmount = 70;
    ARR.RefundBatch = 9;
  });

  auto got = lines(historyFormat());
  // Two invoices (A, RB) and three receipts (D7, 5150, R).
  ASSERT_EQ(got.size(), 5u);
  const auto& inv = got["Inv. A"];
  EXPECT_EQ(inv.gross.toString(2), "1000.00");
  // 600 + 390 from the two links; the discount of 10 taken with the second is not counted as
  // received.
  EXPECT_EQ(inv.received.toString(2), "990.00");
  EXPECT_EQ(inv.dr, "D");
  // The receipt of 600 is dated a day earlier but has no check number, so it is passed over.
  EXPECT_EQ(inv.check, "5150") << "the first posted receipt with a check number";
  // The initials of the sales rep's name, Mary Ann Smith.
  EXPECT_EQ(inv.salesRep, "MAS");
  EXPECT_EQ(inv.type, "TI");
  const auto& rb = got["Inv. RB"];
  EXPECT_EQ(rb.gross.toString(2), "0.00");
  EXPECT_EQ(rb.discRetn.toString(2), "-80.00");
  // Gross 0 less a retention of -80 leaves 80 still to be paid.
  EXPECT_EQ(rb.remaining.toString(2), "80.00");
  EXPECT_EQ(rb.type, "RI");
  const auto& ref = got["Rcpt. Ref# D7"];
  // Receipts carry the opposite sign to invoices, so gross -600 less received -600 remains 0.
  EXPECT_EQ(ref.gross.toString(2), "-600.00");
  EXPECT_EQ(ref.received.toString(2), "-600.00");
  EXPECT_EQ(ref.remaining.toString(2), "0.00");
  const auto& refunded = got["Rcpt. Ck# R"];
  EXPECT_EQ(refunded.received.toString(2), "-70.00");
  EXPECT_EQ(refunded.remaining.toString(2), "0.00");

  const std::string text = runReport(historyFormat(), "History Report.pdf", [] { PrintARHistory(); });
  EXPECT_NE(text.find("Receivables Detail History Report"), std::string::npos) << text;
  EXPECT_NE(text.find("Acme Builders"), std::string::npos);
  EXPECT_NE(text.find("PH: 555-0101"), std::string::npos);
  EXPECT_NE(text.find("Customer Totals:"), std::string::npos);
  EXPECT_NE(text.find("Grand Totals:"), std::string::npos);
  EXPECT_NE(text.find("Miscellaneous Receipts are excluded"), std::string::npos);
}

TEST_F(History, APaidInvoiceShowsTheCheckOfItsFirstPostedReceiptWhateverTheOrderOfItsLinks) {
  addCustomer(1, "Acme Builders");
  // Unposted, so it must supply neither the check nor any of the amount received, although it is
  // the oldest receipt.
  const Long unposted = addReceipt(1, today - 9, "10.00", [] { ARR.CheckNumber = "050"; ARR.Posted = 0; });
  const Long noCheck = addReceipt(1, today - 8, "20.00", [] { ARR.CheckNumber = ""; ARR.DepositRef = "D1"; });
  const Long first = addReceipt(1, today - 7, "30.00", [] { ARR.CheckNumber = "300"; });
  // Its number is lower than 300 and it is linked first, so choosing by check number or by link
  // order would wrongly give 200.
  const Long later = addReceipt(1, today - 6, "40.00", [] { ARR.CheckNumber = "200"; });
  const Long paid = addInvoice(1, today - 20, "100.00", [] { ARI.InvoiceNo = "P"; ARI.PayStatusFlag = "P"; });
  const Long own = addInvoice(1, today - 20, "70.00", [] {
    ARI.InvoiceNo = "OWN";
    ARI.PayStatusFlag = "P";
    // The invoice's own check number wins over those of its linked receipts.
    ARI.CheckNo = "9999";
  });
  // Links written out of the receipts' order.
  link(later, paid, "40.00");
  link(unposted, paid, "10.00");
  link(first, paid, "30.00");
  link(noCheck, paid, "20.00");
  link(later, own, "0.00");
  link(first, own, "70.00");

  struct Case {
    const char* line;
    const char* check;
    // Inv. P received 20 + 30 + 40 = 90, without the unposted 10.
    const char* received;
  } cases[] = {{"Inv. P", "300", "90.00"}, {"Inv. OWN", "9999", "70.00"}};
  const Long format = historyFormat();
  // The same from a company whose receipts do not have the key yet that covers what the
  // applications look up (made when the table is next brought up to date).
  for (const bool keyThere : {true, false}) {
    SCOPED_TRACE(keyThere ? "with the receipt key" : "without it");
    if (!keyThere) {
      ASSERT_TRUE(db::connection()->exec("DROP INDEX \"ARRCPT_KEYRECEIPTPOSTED\""));
    }
    auto got = lines(format);
    for (const Case& c : cases) {
      // Checked before the lookups below, since operator[] on a missing line would quietly insert
      // an empty one.
      ASSERT_EQ(got.count(c.line), 1u) << c.line;
      EXPECT_EQ(got[c.line].check, c.check) << c.line;
      EXPECT_EQ(got[c.line].received.toString(2), c.received) << c.line;
    }
  }
}

TEST_F(History, DueDatePeriodsBuiltFromTheCompanysAgingDaysLimitInvoices) {
  addCustomer(1, "Acme Builders");
  // Days past due of each invoice; the period texts as the format form builds them from
  // aging days 45/90/135/180.
  for (int d : {0, 1, 45, 46, 90, 181}) addInvoice(1, today - d, "1.00", [&] { ARI.InvoiceNo = 'D' + std::to_string(d); });
  struct Case {
    const char* period;
    std::vector<std::string> listed;
  };
  // Both ends of a period are inclusive: 45 days falls in 1-45 and 46 in the next, while an
  // invoice due today (D0) is in none of them. An empty period limits nothing, even with the date
  // limit switched on.
  const Case cases[] = {{"1-45", {"Inv. D1", "Inv. D45"}},
                        {"46-90", {"Inv. D46", "Inv. D90"}},
                        {"181+", {"Inv. D181"}},
                        {"", {"Inv. D0", "Inv. D1", "Inv. D181", "Inv. D45", "Inv. D46", "Inv. D90"}}};
  for (const Case& c : cases) {
    const Long id = historyFormat([&] {
      ARL.SelectedDates = 1;
      ARL.DateLimitType = "D";
      ARL.LabelFormat = c.period;
    });
    std::vector<std::string> listed;
    // The map yields its keys in text order, which is why D181 is expected before D45.
    for (const auto& [text, line] : lines(id)) listed.push_back(text);
    EXPECT_EQ(listed, c.listed) << "period " << c.period;
  }
}

TEST_F(History, AJobRangeDropsReceiptsAppliedOnlyOutsideIt) {
  addCustomer(1, "Acme Builders");
  const Long in = addInvoice(1, today, "100.00", [] { ARI.JobID = "J1"; ARI.InvoiceNo = "IN"; });
  const Long out = addInvoice(1, today, "100.00", [] { ARI.JobID = "J9"; ARI.InvoiceNo = "OUT"; });
  const Long both = addReceipt(1, today, "150.00", [] { ARR.JobID = "J1"; ARR.CheckNumber = "BOTH"; });
  // The job on the application is what the range tests, so this 100 counts and the 50 applied to
  // J9 does not.
  link(both, in, "100.00", [] { ARIR.JobID = "J1"; });
  link(both, out, "50.00", [] { ARIR.JobID = "J9"; });
  // The receipt's own job J1 is in range, but its only application is to J9, and that drops it.
  const Long outside = addReceipt(1, today, "50.00", [] { ARR.JobID = "J1"; ARR.CheckNumber = "OUTSIDE"; });
  link(outside, out, "50.00", [] { ARIR.JobID = "J9"; });
  addReceipt(1, today, "20.00", [] { ARR.JobID = "J1"; ARR.CheckNumber = "NONE"; });

  auto got = lines(historyFormat([] {
    ARL.SelectedJobs = 1;
    ARL.JobFrom = "J1";
    ARL.JobTo = "J5";
  }));
  EXPECT_EQ(got.count("Inv. IN"), 1u);
  EXPECT_EQ(got.count("Inv. OUT"), 0u);
  ASSERT_EQ(got.count("Rcpt. Ck# BOTH"), 1u);
  EXPECT_EQ(got["Rcpt. Ck# BOTH"].received.toString(2), "-100.00") << "only the application on J1";
  EXPECT_EQ(got.count("Rcpt. Ck# OUTSIDE"), 0u);
  EXPECT_EQ(got.count("Rcpt. Ck# NONE"), 1u) << "no applications: its own job decides";
}

TEST_F(History, DocumentsOfCustomersNotOnFileAreLeftOutInEitherOrder) {
  // Customers 2 and 4 are on file; 1, 3 and 5 are not, with documents before, between and
  // after theirs, so the id-order walk (which reads the documents without the customer file)
  // must step over them.
  addCustomer(2, "Zenith Roofing");
  // The names sort opposite to the ids, so the two print orders give different results.
  addCustomer(4, "Acme Builders");
  for (Long id : {1, 2, 3, 4, 5}) {
    addInvoice(id, today - 10, "100.00", [id] { ARI.InvoiceNo = 'C' + std::to_string(id); });
    addReceipt(id, today - 5, "40.00", [id] { ARR.CheckNumber = 'K' + std::to_string(id); });
  }
  for (const char* order : {"I", "N"}) {
    SCOPED_TRACE(order);
    // A vector, not the map of lines(), because the order in which customers and lines arrive is
    // what is tested.
    std::vector<std::string> seen;
    CLEAR(ARL);
    ARL.LimitID = historyFormat([order] { ARL.PrintOrder = order; });
    OPEN(ARLIMITS);
    GET(ARLIMITS, ARL.KEYLIMITID);
    analysis::HistorySelection sel;
    sel.format = ARL;
    sel.today = today;
    ASSERT_TRUE(analysis::forEachHistoryCustomer(sel, [&](const analysis::HistoryCustomer& c) {
      for (const auto& l : c.lines) seen.push_back(std::to_string(c.customerId) + " " + l.text);
    }));
    const std::vector<std::string> byId = {"2 Inv. C2", "2 Rcpt. Ck# K2", "4 Inv. C4", "4 Rcpt. Ck# K4"};
    const std::vector<std::string> byName = {"4 Inv. C4", "4 Rcpt. Ck# K4", "2 Inv. C2", "2 Rcpt. Ck# K2"};
    EXPECT_EQ(seen, std::string(order) == "I" ? byId : byName);
  }
}

// A customer whose lines run onto a new page is named again at its top, and its last line
// goes with its totals.
TEST_F(History, ACustomerContinuedOnANewPageIsNamedThere) {
  addCustomer(15, "Tacoma Tideflats Terminal", "O", "(253) 555-0115");
  // Enough invoices to run past one page.
  for (int i = 0; i < 80; ++i) addInvoice(15, today - 10 - i, "100.00");
  const std::string text = runReport(historyFormat(), "History Report.pdf", [] { PrintARHistory(); });
  std::vector<std::string> pages;
  // Splits the text at form feeds; the last page has none after it and ends with the text.
  for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\f', at);
    if (next == std::string::npos) next = text.size();
    pages.push_back(text.substr(at, next - at));
  }
  ASSERT_GE(pages.size(), 2u) << text;
  int withLines = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::size_t first = pages[p].find("Inv. I");
    if (first == std::string::npos) continue;
    ++withLines;
    // If the invoice is on the page's first line, rfind gives npos, and adding 1 wraps it to 0,
    // the start of the page.
    const std::size_t lineStart = pages[p].rfind('\n', first) + 1;
    EXPECT_NE(pages[p].substr(lineStart, first - lineStart).find("Tacoma Tideflats"), std::string::npos)
        << "page " << p + 1 << " starts the customer's lines without its name:\n" << pages[p];
  }
  // With lines on one page only, the check above would never have met a continued customer.
  EXPECT_GE(withLines, 2);
  const std::size_t totals = text.find("Customer Totals");
  ASSERT_NE(totals, std::string::npos);
  // The last page break before the totals; npos means they are on the first page, and the search
  // then starts at 0.
  const std::size_t pageOfTotals = text.rfind('\f', totals);
  EXPECT_NE(text.find("Inv. I", pageOfTotals == std::string::npos ? 0 : pageOfTotals), std::string::npos)
      << "the totals start a page without a line of the customer";
}

}  // namespace
}  // namespace crv::ar
