// The aging report on a small company with a known day: which column each open invoice
// and unapplied receipt falls in, the customer and grand totals, and the limits of a format,
// read from the PDF the report makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "frame/reportrun.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/printaraging.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

class AgingReport : public AnalysisCompany {
 protected:
  // Runs the format silently and answers the PDF's text.
  std::string run(Long limitId) { return runReport(limitId, "Aging Report.pdf", [] { PrintARAging(); }); }

  Long format(const std::function<void()>& fill = {}) {
    return addFormat("A", [&] {
      ARL.ReportFormat = "D";
      ARL.PrintOrder = "I";
      ARL.SortDetailByJob = 1;
      ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
      ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
      if (fill) fill();
    });
  }
};

TEST_F(AgingReport, EachOpenAmountFallsInTheColumnOfItsDaysPastDue) {
  // Due today is current; 1-30 days past due the first column ... 91 and more "Over 90".
  struct Case {
    int daysPastDue;
    const char* amount;
    int column;  // 0 current .. 4 over
  };
  const Case cases[] = {{0, "100.00", 0}, {-5, "101.00", 0}, {1, "102.00", 1},  {30, "103.00", 1},
                        {31, "104.00", 2}, {60, "105.00", 2}, {61, "106.00", 3}, {90, "107.00", 3},
                        {91, "108.00", 4}, {400, "109.00", 4}};
  addCustomer(1, "Acme Builders");
  for (const Case& c : cases) addInvoice(1, today - c.daysPastDue, c.amount);

  analysis::AgingSelection sel;
  ARL.LimitID = format();
  GET(ARLIMITS, ARL.KEYLIMITID);
  sel.format = ARL;
  sel.days.today = today;
  std::vector<analysis::AgingEntry> got;
  ASSERT_TRUE(analysis::forEachAgingEntry(sel, [&](const analysis::AgingEntry& e, bool) { got.push_back(e); }));
  ASSERT_EQ(got.size(), std::size(cases));
  for (const auto& e : got) {
    const Case* c = nullptr;
    for (const Case& k : cases)
      if (today - k.daysPastDue == e.dueDate) c = &k;
    ASSERT_NE(c, nullptr);
    const Decimal cols[] = {e.current, e.past1, e.past2, e.past3, e.past4};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(cols[i].toString(2), i == c->column ? std::string(c->amount) : "0.00")
          << "due " << c->daysPastDue << " days ago, column " << i;
  }

  const std::string text = run(ARL.LimitID);
  EXPECT_NE(text.find("Receivables Detail Aging Report"), std::string::npos);
  EXPECT_NE(text.find("(1) Acme Builders"), std::string::npos);
  EXPECT_NE(text.find("1-30 31-60 61-90 Over 90"), std::string::npos) << text;
  EXPECT_NE(text.find("Current Days Days Days Days Ref"), std::string::npos) << text;
  EXPECT_NE(text.find("Total Amount Due: 1,045.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Grand Totals"), std::string::npos);
}

// An invoice saved without a due date (its customer has no terms) is aged from its own date, as
// the statement counts its days: billed today it is current. The due-date choices take it by
// that date too, and its due date prints blank.
TEST_F(AgingReport, AnInvoiceWithoutADueDateIsAgedAndChosenByItsOwnDate) {
  struct Case {
    int daysOld;
    const char* amount;
    int column;         // 0 current .. 4 over
    bool in31To60;      // kept by the due-date choice "31-60"
  };
  const Case cases[] = {{0, "100.00", 0, false}, {45, "200.00", 2, true}, {100, "300.00", 4, false}};
  addCustomer(1, "Own Yard Account");
  for (const Case& c : cases)
    addInvoice(1, 0, c.amount, [&] {
      ARI.DueDate = 0;
      ARI.InvoiceDate = today - c.daysOld;
    });
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "due-date choice 31-60" : "all");
    ARL.LimitID = format([&] {
      ARL.SelectedDates = chosen ? 1 : 0;
      ARL.DateLimitType = "D";
      ARL.LabelFormat = "31-60";
    });
    GET(ARLIMITS, ARL.KEYLIMITID);
    analysis::AgingSelection sel;
    sel.format = ARL;
    sel.days.today = today;
    std::size_t listed = 0;
    ASSERT_TRUE(analysis::forEachAgingEntry(sel, [&](const analysis::AgingEntry& e, bool) {
      ++listed;
      for (const Case& c : cases) {
        if (today - c.daysOld != e.invoiceDate) continue;
        EXPECT_TRUE(!chosen || c.in31To60) << c.daysOld << " days old";
        EXPECT_EQ(e.dueDate, 0);
        const Decimal cols[] = {e.current, e.past1, e.past2, e.past3, e.past4};
        for (int i = 0; i < 5; ++i)
          EXPECT_EQ(cols[i].toString(2), i == c.column ? std::string(c.amount) : "0.00")
              << c.daysOld << " days old, column " << i;
      }
    }));
    EXPECT_EQ(listed, chosen ? 1u : std::size(cases));
  }
}

// The page check (on for these tests) holds the headings, names and figures to their columns;
// here what it cannot see: one date picture, commas between thousands, a long name cut short
// in its column and given whole in its totals caption.
TEST_F(AgingReport, DatesAndFiguresReadAlikeAndALongNameStaysInItsColumn) {
  addCustomer(1, "Bellweather Construction Company Inc");
  addInvoice(1, today - 10, "11107.21");
  const std::string text = run(format());
  // Invoiced 30 days before it fell due.
  EXPECT_NE(text.find("5/06/26 6/05/26"), std::string::npos) << text;
  EXPECT_NE(text.find("11,107.21"), std::string::npos) << text;
  EXPECT_EQ(text.find("11 107.21"), std::string::npos) << text;
  const std::size_t name = text.find("(1) Bellweather");
  ASSERT_NE(name, std::string::npos) << text;
  const std::string line = text.substr(name, text.find('\n', name) - name);
  EXPECT_NE(line.find("\u2026"), std::string::npos) << line;
  EXPECT_EQ(line.find("Company Inc"), std::string::npos) << line;
  EXPECT_NE(text.find("Totals for (1) Bellweather Construction Company Inc"), std::string::npos) << text;
}

TEST_F(AgingReport, CommissionLinesFollowTheirInvoiceInTheDetailFormatWhenAsked) {
  addCustomer(1, "Acme Builders");
  addCommissions(addInvoice(1, today - 10, "1000.00"));
  addInvoice(1, today - 40, "250.00");  // no commissions: no lines, no label
  const std::string text = run(format([] { ARL.ChangeOrders = 1; }));
  expectCommissionLines(text, "Inv. I1");
  EXPECT_NE(text.find("Inv. I2"), std::string::npos);
  EXPECT_NE(text.find("Total Amount Due: 1,250.00"), std::string::npos) << "commissions add to no total\n" << text;

  // Not asked for, or a format without detail lines: none.
  const Long summary = format([] {
    ARL.ChangeOrders = 1;
    ARL.ReportFormat = "S";
  });
  for (Long f : {format(), summary}) EXPECT_EQ(run(f).find("Commissions:"), std::string::npos) << f;
}

TEST_F(AgingReport, APreviewRunShowsCalculatingTotalsThenThePreview) {
  addCustomer(1, "Acme Builders");
  addInvoice(1, today - 10, "100.00");
  ReportFilter = std::to_string(format());
  UNIVERSALREPORT = 0;
  GLO.PRINTPREVIEW = 1;
  ui::Script s;
  s.expectWindow("Calculating Totals").expectWindow("Print Preview").press("?Close");
  ui::runWithScript(s, [] { PrintARAging(); });
  UNIVERSALREPORT = 1;
}

TEST_F(AgingReport, ApplicationsReceiptsRetentionAndDiscountsMakeTheOpenAmounts) {
  addCustomer(7, "Baker Concrete", "B", "555-0101");
  addCustomer(12345678, "Zenith Steel");
  // Paid in part by a posted receipt: 1000 - 400 open, its discount still open.
  const Long part = addInvoice(7, today - 10, "1000.00", [] { ARI.Discount = 20; });
  const Long r1 = addReceipt(7, today - 3, "400.00");
  link(r1, part, "400.00");
  // An application of a receipt that is not posted does not count.
  const Long r2 = addReceipt(7, today - 3, "50.00", [] { ARR.Posted = 0; });
  link(r2, part, "50.00");
  // Paid in full but retention still held: listed with its retention alone, 'R'.
  const Long held = addInvoice(7, today - 40, "500.00", [] { ARI.Retention = 50; });
  const Long r3 = addReceipt(7, today - 35, "450.00");
  link(r3, held, "450.00");
  // A receipt with 300 unapplied: a credit in the column of its date (45 days: second).
  const Long r4 = addReceipt(12345678, today - 45, "500.00");
  const Long other = addInvoice(12345678, today - 100, "200.00");
  link(r4, other, "200.00");
  // Marked paid: never listed. A voided receipt is never listed either.
  addInvoice(12345678, today - 5, "999.00", [] { ARI.PayStatusFlag = "P"; });
  addReceipt(12345678, today - 5, "77.00", [] { ARR.VoidID = 3; });

  ARL.LimitID = format();
  GET(ARLIMITS, ARL.KEYLIMITID);
  analysis::AgingSelection sel;
  sel.format = ARL;
  sel.days.today = today;
  std::vector<analysis::AgingEntry> got;
  ASSERT_TRUE(analysis::forEachAgingEntry(sel, [&](const analysis::AgingEntry& e, bool) { got.push_back(e); }));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].recordNo, held);  // the earlier due date first
  EXPECT_EQ(got[0].dr, "R");
  EXPECT_EQ(got[0].retention.toString(2), "50.00");
  EXPECT_EQ(got[0].past2.toString(2), "0.00");
  EXPECT_EQ(got[1].recordNo, part);
  EXPECT_EQ(got[1].past1.toString(2), "600.00");
  EXPECT_EQ(got[1].discount.toString(2), "20.00");
  EXPECT_EQ(got[1].dr, "D");
  EXPECT_EQ(got[2].type, "Receipt");
  EXPECT_EQ(got[2].customerId, 12345678);
  EXPECT_EQ(got[2].past2.toString(2), "-300.00");

  const std::string text = run(ARL.LimitID);
  EXPECT_NE(text.find("(12345678) Zenith Steel"), std::string::npos) << "every digit of the id";
  EXPECT_NE(text.find("Bal. PH: 555-0101"), std::string::npos);
  EXPECT_NE(text.find("Retention: 50.00"), std::string::npos);
  EXPECT_NE(text.find("Net: 600.00"), std::string::npos);
  EXPECT_NE(text.find("Combined: 650.00"), std::string::npos);
  EXPECT_NE(text.find("Total Amount Due: -300.00"), std::string::npos);
  EXPECT_NE(text.find("Combined: 350.00"), std::string::npos) << text;  // grand: 600 - 300 + 50
}

TEST_F(AgingReport, FormatLimitsChooseTheDocumentsAndPrintTheirTexts) {
  addCustomer(1, "Acme Builders");
  addCustomer(2, "Cedar Glass");
  addCustomer(3, "Delta Paving");
  addInvoice(1, today - 10, "10.00");
  addInvoice(2, today - 50, "20.00", [] { ARI.Type = 3; });  // retention invoice
  addInvoice(2, today - 95, "30.00", [] { ARI.Type = 4; });  // finance charge
  addInvoice(3, today - 100, "40.00");
  addReceipt(3, today - 2, "5.00");

  // Customers 2 to 3, retention invoices off, due 91-120 days: only the finance charge and
  // customer 3's invoice; the receipt is outside its own date rule? receipts ignore the
  // due-date choice but keep to the date range, which is open here.
  const Long id = format([] {
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = 2;
    ARL.CustomerTo = 3;
    ARL.SelectedInvoices = 0;
    ARL.SelectedDates = 1;
    ARL.DateLimitType = "D";
    ARL.LabelFormat = "91-120";
    ARL.ReportTitle = "Old debts";
    ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 0;
    ARL.CustomersWithNoInvoices = 1;
  });
  const std::string text = run(id);
  EXPECT_EQ(text.find("Acme Builders"), std::string::npos);
  EXPECT_NE(text.find("30.00"), std::string::npos);
  EXPECT_NE(text.find("40.00"), std::string::npos);
  EXPECT_EQ(text.find("20.00"), std::string::npos);
  EXPECT_NE(text.find("Report Title: Old debts"), std::string::npos);
  EXPECT_NE(text.find("Customers from 2 to 3"), std::string::npos);
  EXPECT_NE(text.find("Retention Payment Invoices are excluded"), std::string::npos);
  EXPECT_NE(text.find("Overdue 91-120 days"), std::string::npos);
  EXPECT_NE(text.find("Total Amount Due: 70.00"), std::string::npos) << text;
}

TEST_F(AgingReport, SummaryAndTotalsOnlyFormatsAndCustomersWithoutInvoices) {
  addCustomer(1, "Acme Builders");
  addCustomer(2, "Cedar Glass");
  addInvoice(1, today - 10, "10.00");
  const Long summary = format([] {
    ARL.ReportFormat = "S";
    ARL.CustomersWithNoInvoices = 1;
  });
  std::string text = run(summary);
  EXPECT_NE(text.find("Receivables Aging Report Summary"), std::string::npos);
  EXPECT_EQ(text.find("Inv. I"), std::string::npos) << "no detail lines";
  EXPECT_NE(text.find("(2) Cedar Glass"), std::string::npos);
  EXPECT_NE(text.find("No Invoices Within Specified Limits"), std::string::npos);

  const Long totals = format([] { ARL.ReportFormat = "T"; });
  text = run(totals);
  EXPECT_NE(text.find("Receivables Aging Report Totals"), std::string::npos);
  EXPECT_EQ(text.find("Acme Builders"), std::string::npos);
  EXPECT_NE(text.find("Total Amount Due: 10.00"), std::string::npos);
}

TEST_F(AgingReport, ByNameAndByJobOrders) {
  addCustomer(1, "Zenith Steel");
  addCustomer(2, "Acme Builders");
  addInvoice(1, today - 10, "11.00", [] { ARI.JobID = "J2"; });
  addInvoice(2, today - 10, "22.00", [] { ARI.JobID = "J1"; });
  addInvoice(1, today - 10, "33.00", [] { ARI.JobID = "J1"; });
  ARL.LimitID = format([] { ARL.PrintOrder = "N"; });
  GET(ARLIMITS, ARL.KEYLIMITID);
  analysis::AgingSelection sel;
  sel.format = ARL;
  sel.days.today = today;
  std::vector<std::string> order;
  auto collect = [&](const analysis::AgingEntry& e, bool) { order.push_back(e.jobId + ":" + e.current.toString(2) + e.past1.toString(2)); };
  ASSERT_TRUE(analysis::forEachAgingEntry(sel, collect));
  EXPECT_EQ(order, (std::vector<std::string>{"J1:0.0022.00", "J2:0.0011.00", "J1:0.0033.00"}));

  sel.format.SortDetailByJob = 2;  // job, then customer
  order.clear();
  ASSERT_TRUE(analysis::forEachAgingEntry(sel, collect));
  EXPECT_EQ(order, (std::vector<std::string>{"J1:0.0022.00", "J1:0.0033.00", "J2:0.0011.00"}));

  const std::string text = run(format([] {
    ARL.PrintOrder = "N";
    ARL.SortDetailByJob = 3;
  }));
  EXPECT_NE(text.find("Job J1 Totals"), std::string::npos);
  EXPECT_NE(text.find("Job: J2 Not Found"), std::string::npos) << text;

  // Every level adds up its own entries, whichever break comes first.
  const std::string byJob = run(format([] {
    ARL.PrintOrder = "N";
    ARL.SortDetailByJob = 2;
  }));
  for (const char* total :
       {"Totals for (2) Acme Builders Total Amount Due: 22.00", "Totals for (1) Zenith Steel Total Amount Due: 33.00",
        "Job J1 Totals Total Amount Due: 55.00", "Totals for (1) Zenith Steel Total Amount Due: 11.00",
        "Job J2 Totals Total Amount Due: 11.00", "Total Amount Due: 66.00"})
    EXPECT_NE(byJob.find(total), std::string::npos) << total << "\n" << byJob;
}

TEST_F(AgingReport, DocumentsOfACustomerNotOnFileAreListedUnnamedInEveryOrder) {
  // Customer 2 is not on file: its documents are listed all the same, without a name, and
  // its neighbours keep theirs -- whether the customer's columns come joined to each
  // document or from the customer file read beside them, and in a part of the walk alone.
  addCustomer(1, "Acme Builders");
  addCustomer(3, "Cole Masonry");
  for (Long customer : {1, 2, 3}) addInvoice(customer, today - 10, "10.00");
  for (Long customer : {2, 3}) addReceipt(customer, today - 5, "4.00");
  ARL.LimitID = format();
  GET(ARLIMITS, ARL.KEYLIMITID);
  struct Case {
    const char* order;
    Short sort;
    std::optional<std::pair<Long, Long>> chunk;
    const char* listed;  // customer:found:name of each entry, in order
  };
  const Case cases[] = {
      {"I", 1, std::nullopt, "1:1:Acme Builders 2:0: 2:0: 3:1:Cole Masonry 3:1:Cole Masonry "},
      {"I", 3, std::nullopt, "1:1:Acme Builders 2:0: 2:0: 3:1:Cole Masonry 3:1:Cole Masonry "},
      {"I", 2, std::nullopt, "1:1:Acme Builders 2:0: 2:0: 3:1:Cole Masonry 3:1:Cole Masonry "},
      {"N", 1, std::nullopt, "2:0: 2:0: 1:1:Acme Builders 3:1:Cole Masonry 3:1:Cole Masonry "},
      {"I", 1, std::pair<Long, Long>{2, 3}, "2:0: 2:0: 3:1:Cole Masonry 3:1:Cole Masonry "},
  };
  for (const Case& c : cases) {
    analysis::AgingSelection sel;
    sel.format = ARL;
    sel.format.PrintOrder = c.order;
    sel.format.SortDetailByJob = c.sort;
    sel.chunk = c.chunk;
    sel.days.today = today;
    std::string listed;
    ASSERT_TRUE(analysis::forEachAgingEntry(sel, [&](const analysis::AgingEntry& e, bool) {
      ASSERT_TRUE(e.customer);
      listed += std::to_string(e.customerId) + ":" + (e.customer->found ? "1" : "0") + ":" + e.customer->name + " ";
    }));
    EXPECT_EQ(listed, c.listed) << c.order << " sort " << c.sort << (c.chunk ? " in a part" : "");
  }
  const std::string text = run(ARL.LimitID);
  EXPECT_NE(text.find("(2) Non-Existent Customer"), std::string::npos) << text;
  EXPECT_NE(text.find("(3) Cole Masonry"), std::string::npos) << text;
}

TEST_F(AgingReport, RetentionInvoicesAloneStillListFinanceChargesAndMiscReceiptsFollowTheirOption) {
  addCustomer(1, "Acme Builders");
  addInvoice(1, today - 10, "12.00", [] { ARI.Type = 4; });
  addInvoice(1, today - 10, "13.00", [] { ARI.Type = 3; });
  addInvoice(1, today - 10, "14.00");
  addReceipt(1, today - 10, "15.00", [] { ARR.MiscReceipt = 1; });
  auto entries = [&](const std::function<void()>& fill) {
    ARL.LimitID = format(fill);
    GET(ARLIMITS, ARL.KEYLIMITID);
    analysis::AgingSelection sel;
    sel.format = ARL;
    sel.days.today = today;
    std::vector<std::string> got;
    EXPECT_TRUE(analysis::forEachAgingEntry(sel, [&](const analysis::AgingEntry& e, bool) {
      got.push_back(e.type + " " + e.past1.toString(2));
    }));
    return got;
  };
  EXPECT_EQ(entries([] { ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = 0; }),
            (std::vector<std::string>{"Invoice 12.00", "Invoice 13.00"}));
  EXPECT_EQ(entries([] { ARL.IncludeReconciledItems = 1; }),
            (std::vector<std::string>{"Invoice 12.00", "Invoice 13.00", "Invoice 14.00", "Receipt -15.00"}));
  EXPECT_EQ(entries([] {}).size(), 3u) << "option off: no miscellaneous receipt";
}

}  // namespace
}  // namespace crv::ar
