// The receipt proof listing from a saved format: receipts with their invoice lines, totals
// and unreconciled amounts, the batch and grand totals, the input errors and the export
// lines; and the format list that runs it.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/db/rows.h"
#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "receipts/printing/receiptprinting.h"
#include "receipts/printing/tests/printing_company.h"

namespace printingtest {
namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar::receiptprint;

class ReceiptProof : public ::testing::Test {
 protected:
  PrintingCompany co;

  static Long format(const std::function<void()>& fill = {}) {
    TestCompany::add(ARLIMITS, [&] {
      ARL.Report = "Receipt Proof Listing";
      ARL.ReportTitle = "Weekly proof";
      ARL.PrintOrder = "E";
      ARL.InvoiceType = "B";
      ARL.Orientation = "P";
      if (fill) fill();
    });
    return ARL.LimitID;
  }
  static Long invoice(Long customer, const std::string& number, const std::string& amount,
                      const std::string& job = {}) {
    TestCompany::add(ARINV, [&] {
      ARI.CustomerID = customer;
      ARI.InvoiceNo = number;
      ARI.JobID = job;
      ARI.Amount = dec(amount);
      ARI.Posted = 1;
    });
    return ARI.InvoiceID;
  }
  static void link(Long receipt, Long inv, const std::string& amount, const std::string& disc = "0",
                   const std::string& ret = "0") {
    TestCompany::add(ARINVREB, [&] {
      ARIRB.ReceiptNumber = receipt;
      ARIRB.InvoiceID = inv;
      ARIRB.Amount = dec(amount);
      ARIRB.Discount = dec(disc);
      ARIRB.Retention = dec(ret);
    });
    // Receipt entry also records on the invoice what the unposted receipt takes off it.
    db::update(
        &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = inv; },
        [&](ARINV_Rec& i) {
          i.ReceivedThisReceipt = dec(amount);
          i.DiscRetThisReceipt = dec(disc) + dec(ret);
          return true;
        });
  }
  static void tag(std::initializer_list<UShort> batches) {
    FREE(TAGQUE);
    for (UShort b : batches) {
      TAG.ID = b;
      ADD(TAGQUE);
    }
  }
  std::string run(Long limit) {
    ReportFilter = std::to_string(limit);
    UNIVERSALREPORT = 1;
    Script s;
    runWithScript(s, [] { PrintARReceiptsProof(); });
    UNIVERSALREPORT = 0;
    return co.pdfText(co.ownPdf("Receipt Proof Listing.pdf"));
  }
  static std::string exported() {
    std::string all;
    for (const RxEntry& e : RXQUEUE) all += e.Line.clip() + "\n";
    return all;
  }
};

TEST_F(ReceiptProof, AReceiptShowsItsInvoicesTotalsAndWhatIsLeftUnreconciled) {
  const Long r = co.receipt(5, 42, "300.00", "1042", [] { ARRB.DepositRef = "DEP-1"; });
  link(r, invoice(42, "INV-100", "250.00"), "200.00", "5.00");
  link(r, invoice(42, "INV-101", "80.00"), "80.00");
  const Long misc = co.receipt(5, 0, "15.00", "", [] {
    ARRB.MiscReceipt = 1;
    ARRB.CreditAccount = "4100";
  });
  tag({5});
  const std::string text = run(format());
  for (const char* want : {"Receipts Proof Listing", "Monday deposits", "Works;River (42)", "DEP-1", "INV-100",
                           "200.00", "5.00", "45.00", "INV-101", "Ck# 1042", "Totals:", "280.00", "Unreconciled:", "15.00",
                           "Miscellaneous Receipt", "4100A", "Totals for Batch", "315.00",
                           "Report Title: Weekly proof"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("Grand Totals"), std::string::npos) << "one batch";
  // 300 + 0 discount on the receipt − (280 received + 5 discount) = 15 unreconciled; INV-100
  // keeps 250 − 200 − 5 = 45 open.
  const std::string lines = exported();
  EXPECT_NE(lines.find("Works;River  (42)\tDEP-1\t 3/07/26\tReceived:\t300.00\tINV-100\t\t200.00\t5.00\tD\t45.00"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("\t\tUnreconciled:\t\t15.00"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Totals for Batch 5\t\tAmount Received:\t\t315.00"), std::string::npos) << lines;
  (void)misc;
}

// The listing's page as the cashier reads it: every figure in its own column (the labels
// clear of the date), the group rules level and each under its caption, a receipt's totals
// rule over its totals, nothing clipped, cut short or printed over another: a job number as
// long as its field included.
TEST_F(ReceiptProof, EachFigureStandsInItsColumnAndTheRulesRunUnderTheirCaptions) {
  const Long r = co.receipt(5, 42, "300.00", "1042", [] { ARRB.DepositRef = "DEP-1"; });
  link(r, invoice(42, "INV-100", "250.00", "26-1202-PB"), "200.00", "5.00");
  co.receipt(5, 7, "12345.67", "2001");  // applied to nothing: the totals under its first row
  const Long three = co.receipt(5, 42, "90.00", "3003");
  for (const char* no : {"INV-7", "INV-8", "INV-9"}) link(three, invoice(42, no, "30.00", "WWWWWWWWWW"), "30.00");
  co.receipt(5, 0, "15.00", "", [] {
    ARRB.MiscReceipt = 1;
    ARRB.CreditAccount = "4100";
    ARRB.Description = "Scrap steel from the dock office demolition";
  });
  tag({5});
  const std::string text = run(format([] { ARL.PrintOrder = "E"; }));
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(co.pages.size(), 1u);
  const report::Page& page = co.pages[0];
  for (const std::string& fault : crv::report::pageFaultLines(page)) ADD_FAILURE() << fault;
  EXPECT_EQ(textsOf(page, "26-1202-PB").size(), 1u) << "the job number whole";
  EXPECT_EQ(textsOf(page, "WWWWWWWWWW").size(), 3u) << "the widest job number whole";

  // The batch's heading underlines its number, not the blanks a number is padded with.
  int underlined = 0;
  for (const report::TextItem& t : textsOf(page, "5")) underlined += t.font.underline ? 1 : 0;
  EXPECT_EQ(underlined, 1) << "the batch number";

  // "Received:" stands right of the receipt's date, not over it.
  const auto received = textsOf(page, "Received:");
  ASSERT_EQ(received.size(), 4u);
  for (const report::TextItem& r : received)
    for (const report::TextItem& d : textsOf(page, "3/07/26"))
      if (d.box.y == r.box.y) {
        EXPECT_GE(r.box.x, d.box.x + d.box.w) << "\"Received:\" over the date";
      }

  std::vector<report::LineItem> rules;
  for (const report::Item& item : page.items)
    if (const auto* l = std::get_if<report::LineItem>(&item)) {
      EXPECT_EQ(l->y1, l->y2) << "a slanted rule";
      EXPECT_LT(l->x1, l->x2) << "a rule drawn backwards";
      rules.push_back(*l);
    }
  // Each group caption has its rule right under it, starting where it starts.
  for (const char* caption : {"Customer Information", "Receipt Information", "Reconciliation Information"}) {
    const auto c = textsOf(page, caption);
    ASSERT_EQ(c.size(), 1u) << caption;
    bool under = false;
    for (const report::LineItem& l : rules)
      under = under || (l.x1 == c[0].box.x && l.y1 >= c[0].box.y + c[0].box.h && l.y1 - c[0].box.y < 300);
    EXPECT_TRUE(under) << caption;
  }
  // Every "Totals:" row has a rule just above it over all three of its figures.
  const auto totals = textsOf(page, "Totals:");
  ASSERT_EQ(totals.size(), 3u);
  for (const report::TextItem& t : totals) {
    std::vector<report::TextItem> figures;
    for (const report::Item& item : page.items)
      if (const auto* f = std::get_if<report::TextItem>(&item);
          f && f->box.y == t.box.y && f->box.x > t.box.x && !f->text.empty())
        figures.push_back(*f);
    ASSERT_GE(figures.size(), 2u) << "at " << t.box.y;
    bool over = false;
    for (const report::LineItem& l : rules) {
      bool spans = l.y1 <= t.box.y && t.box.y - l.y1 <= 20;
      for (const report::TextItem& f : figures) spans = spans && l.x1 <= f.box.x && l.x2 >= f.box.x + f.box.w;
      over = over || spans;
    }
    EXPECT_TRUE(over) << "no rule over the totals at " << t.box.y;
  }
}

// Turned to landscape the columns spread with the page: still nothing clipped, overlapping
// or off the wider page.
TEST_F(ReceiptProof, InLandscapeTheColumnsSpreadAndStayOnThePage) {
  const Long r = co.receipt(5, 42, "300.00", "1042", [] { ARRB.DepositRef = "DEP-1"; });
  link(r, invoice(42, "INV-100", "250.00"), "200.00", "5.00");
  co.receipt(5, 0, "15.00", "", [] {
    ARRB.MiscReceipt = 1;
    ARRB.JobID = "25-108";
  });
  tag({5});
  ASSERT_FALSE(run(format([] { ARL.Orientation = "L"; })).empty());
  ASSERT_EQ(co.pages.size(), 1u);
  EXPECT_EQ(co.pages[0].width, 11000);
  for (const std::string& fault : crv::report::pageFaultLines(co.pages[0])) ADD_FAILURE() << fault;
}

// Nothing tagged: no page of zero totals for a batch "0", but the run's word that there is
// nothing to print.
TEST_F(ReceiptProof, WithNothingTaggedThereIsNothingToPrint) {
  co.receipt(5, 42, "10.00", "1");
  tag({});
  ReportFilter = std::to_string(format());
  GLO.PRINTPREVIEW = 1;
  Script s;
  s.expectMessage("Your Limits have excluded the one record!", "Nothing to Print...").answer(1);
  runWithScript(s, [] { PrintARReceiptsProof(); });
  EXPECT_TRUE(co.pages.empty());
}

TEST_F(ReceiptProof, TwoBatchesEndWithGrandTotalsAndMixedDiscountAndRetentionIsAnError) {
  const Long a = co.receipt(5, 42, "100.00", "1");
  link(a, invoice(42, "INV-1", "100.00"), "50.00", "1.00");
  link(a, invoice(42, "INV-2", "100.00"), "49.00", "0", "2.00");
  co.receipt(6, 7, "40.00", "card");
  tag({5, 6});
  const std::string text = run(format());
  EXPECT_NE(text.find("Grand Totals:"), std::string::npos) << text;
  EXPECT_NE(text.find("140.00"), std::string::npos);
  EXPECT_NE(text.find("A receipt may either take a discount or receive retention, but not both."), std::string::npos);
  EXPECT_NE(text.find("Credit Card"), std::string::npos) << "\"card\" in any case";
  EXPECT_NE(text.find('\f'), text.size() - 1) << "the second batch starts a new page";
  ASSERT_EQ(co.pages.size(), 2u);
  for (const report::Page& page : co.pages)
    for (const std::string& fault : crv::report::pageFaultLines(page)) ADD_FAILURE() << fault;
}

TEST_F(ReceiptProof, TheFormatsLimitsPickTheReceipts) {
  co.receipt(5, 42, "10.00", "1");
  co.receipt(5, 7, "20.00", "2", [] { ARRB.ProgressBillingReceipt = 1; });
  tag({5});
  const std::string trade = run(format([] { ARL.InvoiceType = "T"; }));
  EXPECT_NE(trade.find("Works;River"), std::string::npos);
  EXPECT_EQ(trade.find("Acme Builders"), std::string::npos);
  EXPECT_NE(trade.find("Trade Invoices Only"), std::string::npos);
  const std::string range = run(format([] {
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = 1;
    ARL.CustomerTo = 10;
  }));
  EXPECT_EQ(range.find("Works;River"), std::string::npos);
  EXPECT_NE(range.find("Acme Builders"), std::string::npos);
  EXPECT_NE(range.find("Customers from 1 to 10"), std::string::npos);
}

TEST_F(ReceiptProof, WithoutItsFormatNothingPrints) {
  co.receipt(5, 42, "10.00", "1");
  tag({5});
  ReportFilter = "9999";
  GLO.PRINTPREVIEW = 1;
  Script s;
  s.expectMessage("Your Limits have excluded the one record!", "Nothing to Print...").answer(1);
  runWithScript(s, [] { PrintARReceiptsProof(); });
}

TEST_F(ReceiptProof, TheFormatListShowsTheReceiptFormatsOnlyAndPrintsTheHighlightedOne) {
  format();
  TestCompany::add(ARLIMITS, [] {
    ARL.Report = "Invoice Proof Listing";
    ARL.ReportTitle = "Not mine";
  });
  co.receipt(5, 42, "10.00", "1");
  tag({5});
  UNIVERSALREPORT = 1;
  Script s;
  // The report runs behind its progress window; the list waits for input again once it ends.
  s.expectWindow("Receipt Proof Listing").expectRows("?Browse:1", 1).press("?Print");
  s.expectWindow("Receipt Proof Listing").press("?Close");
  runWithScript(s, [] { BrowseARReceiptProofLimits(); });
  UNIVERSALREPORT = 0;
  EXPECT_NE(co.pdfText(co.ownPdf("Receipt Proof Listing.pdf")).find("Works;River"), std::string::npos);
}

}  // namespace
}  // namespace printingtest
