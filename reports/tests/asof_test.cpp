// The open-as-of analysis on a small company: what was open at a past period, rebuilt from
// links, retention releases and refunds of that period or earlier, and nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "reports/analysis/asofentries.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

class OpenAsOf : public AnalysisCompany {
 protected:
  static constexpr Short P = 100;

  Long asOfFormat(const std::function<void()>& more = {}) {
    return addFormat("O", [&] {
      ARL.Report = "As Of Invoice Analysis";
      ARL.HistoricalFP = P;
      ARL.ReportFormat = "D";
      ARL.PrintOrder = "I";
      ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = 1;
      ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
      if (more) more();
    });
  }
  // Walks the customers of a format as of period P.
  bool customers(Long format, const std::function<void(const analysis::AsOfCustomer&)>& each,
                 analysis::AsOfResult* res = nullptr) {
    CLEAR(ARL);
    ARL.LimitID = format;
    OPEN(ARLIMITS);
    GET(ARLIMITS, ARL.KEYLIMITID);
    analysis::AsOfSelection sel;
    sel.format = ARL;
    sel.period = P;
    sel.date = today;
    return analysis::forEachAsOfCustomer(sel, [&](analysis::AsOfCustomer& c) { each(c); }, res);
  }
  // The lines of every customer by document text.
  std::map<std::string, analysis::AsOfLine> lines(Long format, analysis::AsOfResult* res = nullptr) {
    std::map<std::string, analysis::AsOfLine> out;
    EXPECT_TRUE(customers(
        format, [&](const analysis::AsOfCustomer& c) {
          for (const auto& l : c.lines) out[l.text] = l;
        },
        res));
    return out;
  }
  static void release(Long held, Long billing, const char* amount) {
    TestCompany::add(ARRETREC, [&] {
      ARRR.AppliedInvoiceID = held;
      ARRR.InvoiceID = billing;
      ARRR.Amount = Decimal::fromText(amount);
    });
  }
};

TEST_F(OpenAsOf, LinksReleasesAndCreditsCountByThePeriodTheyBelongTo) {
  addCustomer(1, "Acme Builders", "O", "555-0101");
  // Received 400 in period 95; 300 more by a receipt posted in 101, whose link carries a
  // wrong period 95: it counts by its receipt's period, so it is still open as of 100.
  const Long a = addInvoice(1, today - 40, "1000.00", [] { ARI.FPPosted = 90; ARI.InvoiceNo = "A"; });
  const Long r1 = addReceipt(1, today - 30, "400.00", [] { ARR.FPPosted = 95; });
  link(r1, a, "400.00", [] { ARIR.FiscalPeriod = 95; });
  const Long r2 = addReceipt(1, today - 3, "300.00", [] { ARR.FPPosted = 101; });
  link(r2, a, "300.00", [] { ARIR.FiscalPeriod = 95; });
  // Retention released by a billing of period 99, stored twice: counted once, so B is settled.
  const Long b = addInvoice(1, today - 70, "500.00", [] { ARI.FPPosted = 90; ARI.Retention = 50; ARI.InvoiceNo = "B"; });
  const Long r3 = addReceipt(1, today - 60, "450.00", [] { ARR.FPPosted = 95; });
  link(r3, b, "450.00");
  const Long billing = addInvoice(2, today - 5, "50.00", [] { ARI.FPPosted = 99; ARI.Type = 3; ARI.InvoiceNo = "RB"; });
  release(b, billing, "50.00");
  release(b, billing, "50.00");
  // Released only by a billing of period 101: still held as of 100.
  const Long d = addInvoice(1, today - 10, "200.00", [] { ARI.FPPosted = 90; ARI.Retention = 20; ARI.InvoiceNo = "D"; });
  const Long r4 = addReceipt(1, today - 8, "180.00", [] { ARR.FPPosted = 95; });
  link(r4, d, "180.00");
  const Long late = addInvoice(2, today - 1, "20.00", [] { ARI.FPPosted = 101; ARI.Type = 3; ARI.InvoiceNo = "LATE"; });
  release(d, late, "20.00");
  // A credit posted eighty periods before: still unapplied, still owed back.
  addReceipt(1, today - 900, "250.00", [] { ARR.FPPosted = 20; ARR.CheckNumber = "OLD"; });
  // Voided and miscellaneous receipts never count.
  addReceipt(1, today - 5, "99.00", [] { ARR.FPPosted = 95; ARR.VoidID = 4; ARR.CheckNumber = "VOID"; });
  addReceipt(1, today - 5, "98.00", [] { ARR.FPPosted = 95; ARR.MiscReceipt = 1; ARR.CheckNumber = "MISC"; });

  analysis::AsOfResult res;
  const Long format = asOfFormat();
  auto got = lines(format, &res);
  EXPECT_EQ(res.duplicateReleases, 1);
  EXPECT_EQ(res.customers, 1) << "the progress bar's end mark: the customers on file that pass";
  ASSERT_EQ(got.count("Inv. A"), 1u);
  EXPECT_EQ(got["Inv. A"].age[2].toString(2), "600.00");  // 40 days past due
  EXPECT_EQ(got.count("Inv. B"), 0u) << "settled by its retention release";
  ASSERT_EQ(got.count("Inv. D"), 1u);
  EXPECT_EQ(got["Inv. D"].column.toString(2), "20.00");
  EXPECT_EQ(got["Inv. D"].flag, "R");
  EXPECT_EQ(got.count("Rcpt. Ck# C1"), 0u) << "applied in full";
  ASSERT_EQ(got.count("Rcpt. Ck# OLD"), 1u);
  EXPECT_EQ(got["Rcpt. Ck# OLD"].age[4].toString(2), "-250.00");
  EXPECT_EQ(got.count("Rcpt. Ck# VOID") + got.count("Rcpt. Ck# MISC"), 0u);
  EXPECT_EQ(got.count("Inv. LATE"), 0u) << "posted after the period";

  const std::string text = runReport(format, "Aging Report.pdf", [] { PrintAROpenAsOf(); });
  EXPECT_NE(text.find("Receivables Open As Of Fiscal Period 100"), std::string::npos) << text;
  EXPECT_NE(text.find("(1) Acme Builders"), std::string::npos);
  EXPECT_NE(text.find("PH: 555-0101"), std::string::npos);
  EXPECT_NE(text.find("Net: 350.00"), std::string::npos) << text;  // 600 - 250
  EXPECT_NE(text.find("Discount/Retention: 20.00"), std::string::npos);
  EXPECT_NE(text.find("1 repeated retention release row(s) counted once"), std::string::npos);

  // The report wrote nothing: both release rows and the link's stored period stay.
  EXPECT_EQ(company.count("ARRETREC"), 3);
  EXPECT_EQ(company.count("ARINVREC", "\"ReceiptNumber\" = " + std::to_string(r2) + " AND \"FiscalPeriod\" = 95"), 1);
}

// An overpayment refunded by check when its receipt posted (posting keeps the refund and the
// ledger batch of the check on the receipt) is no credit as of a later period, as on the
// aging report; an overpayment kept on account still is.
TEST_F(OpenAsOf, ARefundedOverpaymentIsNoOpenCredit) {
  addCustomer(1, "Acme Builders", "O", "555-0101");
  const Long a = addInvoice(1, today - 40, "1000.00", [] { ARI.FPPosted = 90; ARI.InvoiceNo = "A"; });
  const Long refunded = addReceipt(1, today - 30, "1100.00", [] {
    ARR.FPPosted = 95;
    ARR.CheckNumber = "REF";
    ARR.RefundAmount = 100;
    ARR.RefundBatch = 9;
  });
  link(refunded, a, "1000.00");
  addReceipt(1, today - 20, "50.00", [] { ARR.FPPosted = 96; ARR.CheckNumber = "OVER"; });

  const Long format = asOfFormat();
  auto got = lines(format);
  EXPECT_EQ(got.count("Inv. A"), 0u) << "paid in full";
  EXPECT_EQ(got.count("Rcpt. Ck# REF"), 0u) << "the refund settled the overpayment";
  ASSERT_EQ(got.count("Rcpt. Ck# OVER"), 1u);

  const std::string text = runReport(format, "Aging Report.pdf", [] { PrintAROpenAsOf(); });
  EXPECT_EQ(text.find("Ck# REF"), std::string::npos) << text;
  EXPECT_NE(text.find("Ck# OVER"), std::string::npos) << text;
  EXPECT_NE(text.find("Net: -50.00"), std::string::npos) << text;
}

// Credits of period 96 worked on in period 101, after the period: one voided (its reversing
// receipt dated in 101), one refunded by a check of 101, one applied then to an invoice by a
// link of 101. As of period 100 each is still the customer's credit, as the period reported it.
TEST_F(OpenAsOf, ACreditVoidedRefundedOrAppliedAfterThePeriodIsStillOwedAsOfIt) {
  addCustomer(1, "Acme Builders");
  const Long voided = addReceipt(1, today - 20, "60.00", [] {
    ARR.FPPosted = 96;
    ARR.CheckNumber = "VOIDED";
  });
  const Long reversing = addReceipt(1, today - 2, "-60.00", [&] {
    ARR.FPPosted = 101;
    ARR.VoidID = voided;
    ARR.CheckNumber = "REVERSED";
  });
  ASSERT_TRUE(db::update(&ARRCPT_Rec::KEYRECEIPTNUMBER, [&](ARRCPT_Rec& k) { k.ReceiptNumber = voided; },
                         [&](ARRCPT_Rec& r) {
                           r.VoidID = reversing;
                           return true;
                         }));
  const Long refunded = addReceipt(1, today - 20, "40.00", [] {
    ARR.FPPosted = 96;
    ARR.CheckNumber = "REFUNDED";
    ARR.RefundAmount = 40;
    ARR.RefundBatch = 9;
  });
  TestCompany::add(GLTRANSGROUP, [&] {
    GLTG.ReceiptNumber = refunded;
    GLTG.FiscalPeriod = 101;
    GLTG.CheckAmount = 40;
  });
  const Long a = addInvoice(1, today - 40, "30.00", [] {
    ARI.FPPosted = 90;
    ARI.InvoiceNo = "A";
  });
  const Long applied = addReceipt(1, today - 20, "30.00", [] {
    ARR.FPPosted = 96;
    ARR.CheckNumber = "APPLIED";
  });
  link(applied, a, "30.00", [] { ARIR.FiscalPeriod = 101; });

  auto got = lines(asOfFormat());
  EXPECT_EQ(got["Rcpt. Ck# VOIDED"].open, Decimal(-60));
  EXPECT_EQ(got.count("Rcpt. Ck# REVERSED"), 0u);
  EXPECT_EQ(got["Rcpt. Ck# REFUNDED"].open, Decimal(-40));
  EXPECT_EQ(got["Rcpt. Ck# APPLIED"].open, Decimal(-30));
  EXPECT_EQ(got["Inv. A"].open, Decimal(30));
}

// The heading names the period by its description, by its label when it has none, and by its
// number alone when the period is not on file: never a comma before nothing.
TEST_F(OpenAsOf, TheHeadingNamesThePeriodWithoutAStrayComma) {
  addCustomer(1, "Acme Builders");
  addInvoice(1, today + 5, "75.00", [] { ARI.FPPosted = 90; });
  const Long format = asOfFormat();
  std::string text = runReport(format, "Aging Report.pdf", [] { PrintAROpenAsOf(); });
  EXPECT_NE(text.find("Receivables Open As Of Fiscal Period 100 - Detail"), std::string::npos) << text;
  TestCompany::add(GLFISCAL, [] {
    GLF.FiscalPeriod = P;
    GLF.PeriodLabel = "06/26";
  });
  text = runReport(format, "Aging Report.pdf", [] { PrintAROpenAsOf(); });
  EXPECT_NE(text.find("Receivables Open As Of Fiscal Period 100, 06/26 - Detail"), std::string::npos) << text;
}

// However many lines a customer has, its totals print on a page with its last line: a page
// with no room for both ends before that line.
TEST_F(OpenAsOf, ACustomersTotalsStayWithItsLastLine) {
  addCustomer(1, "Acme Builders");
  const Long format = asOfFormat();
  for (int n = 1; n <= 60; ++n) {
    addInvoice(1, today + 5, "10.00", [n] {
      ARI.FPPosted = 90;
      ARI.InvoiceNo = std::string("N").append(std::to_string(n));
    });
    if (n < 54) continue;
    const std::string text = runReport(format, "Aging Report.pdf", [] { PrintAROpenAsOf(); });
    const std::size_t totals = text.find("Customer Totals:");
    ASSERT_NE(totals, std::string::npos) << text;
    const std::size_t pageStart = text.rfind('\f', totals);
    const std::size_t lastLine = text.rfind("Inv. N", totals);
    ASSERT_NE(lastLine, std::string::npos) << n << "\n" << text;
    EXPECT_TRUE(pageStart == std::string::npos || lastLine > pageStart) << n << " lines: the totals stand alone\n" << text;
    EXPECT_EQ(text.find("Grand Totals:"), text.rfind("Grand Totals:"));
  }
}

TEST_F(OpenAsOf, SummaryPrintsACustomerPerBlockAndCustomersWithoutItemsWhenAsked) {
  addCustomer(1, "Acme Builders");
  addCustomer(2, "Cedar Glass");
  addInvoice(1, today + 5, "75.00", [] { ARI.FPPosted = 90; });
  const std::string text = runReport(asOfFormat([] {
    ARL.ReportFormat = "S";
    ARL.CustomersWithNoInvoices = 1;
  }), "Aging Report.pdf", [] { PrintAROpenAsOf(); });
  EXPECT_NE(text.find("Acme Builders (1)"), std::string::npos) << text;
  EXPECT_NE(text.find("Cedar Glass (2)"), std::string::npos);
  EXPECT_NE(text.find("Combined: 75.00"), std::string::npos);
  EXPECT_NE(text.find("- Summary"), std::string::npos);
}

TEST_F(OpenAsOf, DocumentsOfACustomerNotOnFileAreLeftOutAndTheNextCustomersKeepTheirs) {
  // Customer 2 is not on file: its documents are not listed, and customer 3's still are --
  // in id order (the documents read without the customer file) and by name (joined to it).
  addCustomer(1, "Acme Builders");
  addCustomer(3, "Cole Masonry");
  for (Long customer : {1, 2, 3}) addInvoice(customer, today - 10, "10.00");
  for (Long customer : {2, 3}) addReceipt(customer, today - 5, "4.00");
  for (const char* order : {"I", "N"}) {
    std::string listed;
    ASSERT_TRUE(customers(asOfFormat([&] { ARL.PrintOrder = order; }), [&](const analysis::AsOfCustomer& c) {
      listed += std::to_string(c.customerId) + ":" + std::to_string(c.lines.size()) + " ";
    }));
    EXPECT_EQ(listed, "1:1 3:2 ") << "order " << order;
  }
}

}  // namespace
}  // namespace crv::ar
