// The deposit ticket of tagged batches: what the cash count asks and refuses, the totals and
// lines of each account's page, card receipts left off, and the MICR line drawn as shapes in
// the PDF (no text of the routing or account number anywhere on the page).
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glbank.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/printing/receiptprinting.h"
#include "receipts/printing/tests/printing_company.h"

namespace printingtest {
namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar::receiptprint;

class DepositTicket : public ::testing::Test {
 protected:
  PrintingCompany co;

  static void tagBatches(std::initializer_list<UShort> batches) {
    FREE(TAGQUE);
    for (UShort b : batches) {
      TAG.ID = b;
      ADD(TAGQUE);
    }
  }
  std::string pdf() const { return co.ownPdf("Deposit Ticket.pdf"); }
  // Runs the ticket silently (straight to its PDF) with the script's answers.
  std::string run(Script& s) {
    UNIVERSALREPORT = 1;
    runWithScript(s, [] { PrintDepositTicket(); });
    UNIVERSALREPORT = 0;
    return co.pdfText(pdf());
  }
  // Counts the PDF's filled path rectangles in its uncompressed content: cairo writes each as
  // "x y w h re f" (a clip is "re W n" and is not counted).
  std::size_t pathRectangles() const {
    const std::string qdf = co.company.dir() + "/ticket.qdf";
    const std::string cmd = "qpdf --qdf --object-streams=disable '" + pdf() + "' '" + qdf + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return 0;
    std::FILE* f = std::fopen(qdf.c_str(), "rb");
    std::string out;
    char buf[4096];
    for (std::size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    if (f) std::fclose(f);
    std::size_t count = 0;
    for (std::size_t at = out.find(" re f"); at != std::string::npos; at = out.find(" re f", at + 1)) ++count;
    return count;
  }
};

TEST_F(DepositTicket, ChecksCashAndACardOfOneAccountMakeOnePageWithTheRightTotals) {
  co.receipt(5, 42, "100.00", "1042");
  co.receipt(5, 7, "250.50", "2001");
  co.receipt(5, 7, "123.45", "CASH");
  co.receipt(5, 42, "60.00", "card");
  tagBatches({5});
  Script s;
  s.expectMessage("Print on blank paper or pre-printed form?", "Select Printing Type").answer(1);
  s.expectWindow("Deposit for Account 1010")
      .expectText("?MOD:Currency", "123.00")
      .expectText("?MOD:Coin", "0.45")
      .expectText("?MOD:CashAmount", "123.45");
  s.type("?MOD:Currency", "120.50").type("?MOD:Coin", "2.95").press("?OK");
  s.expectMessage("You must place whole dollar amounts in the Currency field.", "Invalid Currency Amount").answer(1);
  s.type("?MOD:Currency", "120").type("?MOD:Coin", "3.00").press("?OK");
  s.expectMessage("The Currency and Coin amounts must equal the total amount.", "Invalid Entry").answer(1);
  s.type("?MOD:Coin", "3.45").press("?OK");
  const std::string text = run(s);
  ASSERT_FALSE(text.empty());
  for (const char* want : {"DEPOSIT TICKET", "First Coastal Bank", "100 Harbor St", "Portland, ME 04101", "CASH:",
                           "123.45", "CHECKS:", "350.50", "TOTAL DEPOSIT:", "473.95", "Currency", "120.00", "Coin",
                           "3.45", "Check", "1042", "Works;River", "2001", "Acme Builders", "250.50"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("60.00"), std::string::npos) << "the card receipt is not deposited";
  EXPECT_EQ(text.find('\f'), text.size() - 1) << "one page";
  // Currency, then coin, then the checks by number.
  EXPECT_LT(text.find("Currency"), text.find("Coin"));
  EXPECT_LT(text.find("Coin"), text.find("1042"));
  EXPECT_LT(text.find("1042"), text.find("2001"));
  // The MICR line is drawn: its numbers are nowhere in the text, its strokes are paths.
  EXPECT_EQ(text.find("011000138"), std::string::npos);
  EXPECT_EQ(text.find("4455667"), std::string::npos);
  EXPECT_GE(pathRectangles(), 40u) << "the transit, digit and on-us strokes";
}

// The page as the bank's teller reads it: the MICR line clear of the bank's address, a head
// over every column of the lines (the date's too), the lines right under their heads, the
// rule across the ticket, and no text clipped, cut short or printed over another.
TEST_F(DepositTicket, ThePageShowsEveryColumnUnderItsHeadAndTheMicrLineClearOfTheBank) {
  co.receipt(5, 42, "100.00", "1042");
  co.receipt(5, 7, "250.50", "2001");
  tagBatches({5});
  Script s;
  s.expectMessage("Print on blank paper or pre-printed form?", "Select Printing Type").answer(1);
  ASSERT_FALSE(run(s).empty());
  ASSERT_EQ(co.pages.size(), 1u);
  const report::Page& page = co.pages[0];
  for (const std::string& fault : crv::report::pageFaultLines(page)) ADD_FAILURE() << fault;

  const auto city = textsOf(page, "Portland, ME    04101");
  ASSERT_EQ(city.size(), 1u);
  int strokes = 0;
  for (const report::Item& item : page.items)
    if (const auto* b = std::get_if<report::BoxItem>(&item); b && b->fill) {
      ++strokes;
      EXPECT_GE(b->box.y, city[0].box.y + city[0].box.h) << "a MICR stroke over the bank's city line";
    }
  EXPECT_GE(strokes, 40);

  // The date column has its head, straight over the line's date.
  crv::report::TextMeasure measure;
  bool dateHead = false;
  std::string dates;
  for (const report::TextItem& head : textsOf(page, "DATE"))
    for (const report::Item& item : page.items)
      if (const auto* date = std::get_if<report::TextItem>(&item); date && date->text.find("3/07/26") != std::string::npos) {
        dates += date->text + " at " + std::to_string(date->box.x) + "; ";
        dateHead = dateHead || crv::report::columnFault(head, *date, measure).empty();
      }
  EXPECT_TRUE(dateHead) << "no head over the date column: " << dates;
  // The ticket's date heads the totals' column: its caption over theirs, its figure ending
  // where theirs end.
  const auto rightOf = [&](const report::TextItem& caption) {
    report::TextItem figure;
    for (const report::Item& item : page.items)
      if (const auto* t = std::get_if<report::TextItem>(&item); t && t->box.y == caption.box.y && t->box.x > caption.box.x)
        figure = *t;
    return figure;
  };
  const auto dateCaption = textsOf(page, "DATE:"), cash = textsOf(page, "CASH:");
  ASSERT_EQ(dateCaption.size(), 1u);
  ASSERT_EQ(cash.size(), 1u);
  EXPECT_EQ(dateCaption[0].box.x, cash[0].box.x);
  EXPECT_EQ(crv::report::columnFault(rightOf(dateCaption[0]), rightOf(cash[0]), measure), "");
  // The first line follows its heads, not an inch below them.
  const auto heads = textsOf(page, "TYPE");
  const auto first = textsOf(page, "Check");
  ASSERT_EQ(heads.size(), 1u);
  ASSERT_FALSE(first.empty());
  EXPECT_GT(first[0].box.y, heads[0].box.y);
  EXPECT_LE(first[0].box.y - (heads[0].box.y + heads[0].box.h), 150);
  // The rule under "DEPOSIT DETAIL" runs across the ticket, level.
  int rules = 0;
  for (const report::Item& item : page.items)
    if (const auto* l = std::get_if<report::LineItem>(&item)) {
      ++rules;
      EXPECT_EQ(l->y1, l->y2);
      EXPECT_EQ(l->x2 - l->x1, 7500);
      EXPECT_LT(l->y1, heads[0].box.y);
    }
  EXPECT_EQ(rules, 1);
}

TEST_F(DepositTicket, ACancelledCashCountPrintsNothing) {
  co.receipt(5, 7, "50.00", "Cash");
  tagBatches({5});
  Script s;
  s.expectMessage("Print on blank paper or pre-printed form?").answer(2);
  s.expectWindow("Deposit for Account 1010").press("?Cancel");
  // The message counts the customers: the company has two.
  s.expectMessage("Your Limits have excluded both records!", "Nothing to Print...").answer(1);
  if (!PDFFILENAME.blank()) std::remove(PDFFILENAME.clip().c_str());
  UNIVERSALREPORT = 0;
  GLO.PRINTPREVIEW = 1;
  runWithScript(s, [] { PrintDepositTicket(); });
  EXPECT_EQ(CashCountCancelled, 1);
}

TEST_F(DepositTicket, TwoAccountsGetTwoPagesEachWithItsBankAndTheWholeDepositsTotals) {
  TestCompany::add(GLBANK, [] {
    GLBK.Account = "1020";
    GLBK.BankName = "Harbor Savings";
    GLBK.Address1 = "9 Dock St";
    GLBK.Address2 = "Suite 2";
    GLBK.City = "Bath";
    GLBK.State = "ME";
    GLBK.Zip = "04530";
    GLBK.RoutingNumber = "211274450";
    GLBK.BankAccountNumber = "99001";
  });
  co.receipt(5, 42, "100.00", "1042");
  co.receipt(6, 7, "40.00", "3003", [] { ARRB.GLAccount = "1020"; });
  tagBatches({5, 6});
  Script s;
  s.expectMessage("Print on blank paper or pre-printed form?").answer(1);
  const std::string text = run(s);
  const std::size_t second = text.find('\f');
  ASSERT_NE(second, std::string::npos);
  const std::string page1 = text.substr(0, second), page2 = text.substr(second);
  EXPECT_NE(page1.find("First Coastal Bank"), std::string::npos);
  EXPECT_NE(page1.find("1042"), std::string::npos);
  EXPECT_EQ(page1.find("3003"), std::string::npos);
  EXPECT_NE(page2.find("Harbor Savings"), std::string::npos) << page2;
  EXPECT_NE(page2.find("Suite 2"), std::string::npos);
  EXPECT_NE(page2.find("Bath, ME 04530"), std::string::npos);
  EXPECT_NE(page2.find("3003"), std::string::npos);
  EXPECT_NE(page2.find("140.00"), std::string::npos) << "the totals of the whole deposit";
  EXPECT_NE(page1.find("140.00"), std::string::npos);
}

}  // namespace
}  // namespace printingtest
