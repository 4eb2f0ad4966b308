// The road of a sale, as a cashier rings it up: the register chosen, items scanned and typed,
// tendered in cash or by card, the drawer opened, the receipt printed, the sale saved with its
// stock committed; and the posting run that takes the register's sales to the ledger.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/components/cards/cardsim.h"
#include "platform/components/cards/dsiclientx.h"
#include "platform/components/cards/paymentportal.h"
#include "platform/components/drawer/drawer.h"
#include "platform/abc/exports.h"
#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/components/crypto/secrets.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/postregisters.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "pos/pointofsale.h"
#include "pos/tests/pos_company.h"

namespace postest {
namespace {

using namespace crv;
using namespace crv::ui;

// Takes the first row by record number; the two functions give the starting key and accept
// whatever row comes. The record is returned whether or not a row was found, so it means something
// where exactly one sale is left, and a test in doubt should assert the count first.
CSHEADB_Rec onlySale() {
  CSHEADB_Rec h;
  db::first(h, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; });
  return h;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own company: sale
// number 1001, 50 bolts on hand and nothing printed. The steps in the script take effect when
// run() opens the register, not when they are written down.
class SaleRoad : public ::testing::Test {
 protected:
  static void run(Script& s) { runWithScript(s, [] { pos::PointOfSale(); }); }
  PosCompany co;
};

// One bolt by its UPC and two by "2*bolt" make two lines and three units: 3 x 10.00 = 30.00, 8 %
// tax is 2.40, the total 32.40, and 40.00 in cash leaves 7.60 change. The code is typed in lower
// case on purpose of the check that BOLT is still found. The cash button first fills in the exact
// total, which is then typed over with what the customer hands over.
TEST_F(SaleRoad, ACashSaleOpensTheDrawerTellsTheChangePrintsTheReceiptAndCommitsTheStock) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .expectRow("?LIST:2", 1, {"3", "Front counter"})
      .key(KEY::F10)
      .expectWindow("Adding a Cash Register Sale")
      .expectFocus("?ENTEREDCODE")
      .type("?ENTEREDCODE", "123456789012", KEY::Enter)
      .type("?ENTEREDCODE", "2*bolt", KEY::Enter)
      .expectRows("?LIST", 2)
      .expectText("?CSHB:SUBTOTAL", "30.00")
      .expectText("?CSHB:TAX", "2.40")
      .expectText("?CSHB:TOTAL", "32.40")
      .press("?TOTAL")
      .expectWindow("Sale Total")
      .press("?CASH")
      .expectText("?CSHB:CASHTENDERED", "32.40")
      .type("?CSHB:CASHTENDERED", "40.00")
      .expectText("?CSHB:CHANGE", "7.60")
      .key(KEY::F10)
      .expectMessage("$7.60 is due to the customer in change.", "Change Due Customer")
      .answer(BUTTON::OK)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);

  ASSERT_EQ(co.count("CSHEADB"), 1);
  const CSHEADB_Rec h = onlySale();
  EXPECT_EQ(h.BatchID, 3u);
  EXPECT_EQ(h.InvoiceNo.clip(), "1001");
  EXPECT_EQ(h.SoldBy.clip(), "ABC");
  EXPECT_EQ(Decimal(h.CashTendered), Decimal(40));
  EXPECT_EQ(Decimal(h.Change), Decimal::fromText("7.60"));
  EXPECT_EQ(Decimal(h.Total), Decimal::fromText("32.40"));
  EXPECT_EQ(co.count("CSDETB"), 2);
  // One scanned and two typed. The stock is committed when the sale is saved, while the quantity
  // on hand waits for the posting.
  EXPECT_EQ(co.committed("BOLT"), Decimal(3));
  EXPECT_EQ(drawer::simulator().opens(), 1);
  EXPECT_EQ(drawer::simulator().handlesHeld(), 0);
  SYSTEMS_Rec sys;
  db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  // The sale took 1001, so the settings row must already name the next number.
  EXPECT_EQ(sys.NextCashSale, 1002u);

  ASSERT_EQ(co.printed.runs, 1);
  EXPECT_TRUE(co.printed.has("Harbor Ridge Hardware"));
  EXPECT_TRUE(co.printed.has("1001"));
  EXPECT_TRUE(co.printed.has("123456789012 Hex bolt 3/8 in"));
  EXPECT_TRUE(co.printed.has("2 @ 10.00")) << co.printed.text();
  EXPECT_TRUE(co.printed.has("32.40"));
  EXPECT_FALSE(co.printed.has("Sold To:")) << "a cash sale prints no sold-to block";

  // The register posts: the history keeps the sale, the ledger balances.
  const RegisterPostingResult r = postRegisters({3});
  // The reasons may be empty even on a failure, so the message looks before it reads the first
  // one.
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
  EXPECT_EQ(r.sales, 1);
  EXPECT_EQ(co.count("CSHEADER"), 1);
  EXPECT_EQ(co.count("CSDETAIL"), 2);
  // Posting moves the sale: its header and lines now count in CSHEADER and CSDETAIL, and the
  // register's own table is empty. The commitment goes back to 0 along with it.
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(co.count("GLTRANS"), 3);
  EXPECT_EQ(co.committed("BOLT"), Decimal(0));
}

// One bolt comes to 10.00 plus 0.80 tax, and the card form must offer that 10.80 unasked. Since
// the card covers the whole sale, no cash changes hands and the drawer has to stay shut.
TEST_F(SaleRoad, ACardSaleGoesThroughTheCardFormAndOpensNoDrawer) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .key(KEY::F5)
      .expectWindow("Adding a Payment")
      .expectText("?DECIMALVARIABLE", "10.80")
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK")
      .expectWindow("Sale Total")
      .expectText("?CSHB:CREDITCARDAMOUNT:Copy", "10.80")
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);

  const CSHEADB_Rec h = onlySale();
  EXPECT_EQ(Decimal(h.CreditCardAmount), Decimal::fromText("10.80"));
  EXPECT_EQ(drawer::simulator().opens(), 0);
  ASSERT_EQ(co.count("CSAUTHB"), 1);
  CSAUTHB_Rec a;
  db::first(a, &CSAUTHB_Rec::KEYRECORDID, [](CSAUTHB_Rec&) {}, [](const CSAUTHB_Rec&) { return true; });
  // The authorisation is tied to its sale by the header's record number, so the saved header and
  // the card row must agree on it.
  EXPECT_EQ(a.HeaderID, h.RecordID);
  EXPECT_TRUE(co.printed.has("Card: XXXX-XXXX-XXXX-1111  12/29")) << co.printed.text();
  EXPECT_TRUE(co.printed.has("Amount Paid by Credit Card:"));
}

// Leaves from the sale window before any tender. The question comes up because a line has been
// rung up; a sale without lines closes without it, as the customer number and calendar tests show.
TEST_F(SaleRoad, ClosingASaleWithLinesAsksAndLeavesNothing) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .press("?EXIT")
      .expectMessage("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel")
      .answer(1)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(co.count("CSDETB"), 0);
  EXPECT_EQ(co.committed("BOLT"), Decimal(0));
}

// Follows the commitment through the whole detour: 3 while the sale is suspended, 0 once it is
// recalled, and 3 again after payment. A recall that did not give the stock back would end at 6.
TEST_F(SaleRoad, ASuspendedSaleIsRecalledWithItsStockGivenBackAndCommittedAgainWhenPaid) {
  Script s;
  // The suspend question is confirmed by its second button, whereas the cancel question elsewhere
  // takes the first. The checks inside run() happen at that point of the playing script, so they
  // see the stock between two windows and not at the end.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "3*BOLT", KEY::Enter)
      .key(KEY::F3)
      .expectMessage("Are you sure you want to suspend this sale?", "Confirm Suspend Sale")
      .answer(2)
      .expectWindow("Select a Cash Register")
      .run([this] { EXPECT_EQ(co.committed("BOLT"), Decimal(3)); })
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F4)
      .expectWindow("Select a Sale to Recall")
      .expectRows("?List", 1)
      .key(KEY::F10)
      .expectWindow("Adding a Cash Register Sale")
      .expectRows("?LIST", 1)
      .expectText("?CSHB:TOTAL", "32.40")
      .run([this] { EXPECT_EQ(co.committed("BOLT"), Decimal(0)); })
      .key(KEY::F6)
      .expectWindow("Sale Total");
  payCashAndClose(s);
  run(s);
  ASSERT_EQ(co.count("CSHEADB"), 1) << "the suspended row went with the recall";
  // The row that remains is the paid sale, so it must not carry the mark that would offer it for
  // recall.
  EXPECT_EQ(onlySale().Suspended, 0);
  EXPECT_EQ(co.count("CSDETB"), 1);
  EXPECT_EQ(co.committed("BOLT"), Decimal(3));
  EXPECT_EQ(drawer::simulator().opens(), 1);
}

// A pay out is stored as a sale header with negative amounts and no lines. Taking 40.00 from the
// register's float of 100 gives a total of -40 and leaves 60.
TEST_F(SaleRoad, APayOutConfirmedByAManagerBecomesADrawerEntryAndLowersTheFloat) {
  // The form asks for the manager's own password, and the user row keeps its hash, so the row is
  // filled through hashPassword while the script types the plain text.
  TestCompany::add(USERFILE, [] {
    USR.UserID = "MGR";
    USR.FullName = "Maria Grant";
    USR.PasswordHash = crypto::hashPassword("Vault-42");
  });
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F10)
      .key(KEY::F3)
      .expectWindow("Removing Cash from Cash Drawer")
      .type("?MOD:Amount", "40.00")
      .choose("?MOD:Destination", "Bank Deposit")
      .type("?MOD:ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .key(KEY::F10)
      .expectMessage("Are you sure you want to remove $40.00|from the cash drawer?", "Confirm Removal of Cash")
      .answer(1)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  ASSERT_EQ(co.count("CSHEADB"), 1);
  const CSHEADB_Rec h = onlySale();
  EXPECT_EQ(Decimal(h.Total), Decimal(-40));
  EXPECT_EQ(Decimal(h.DrawerAmount), Decimal(-40));
  EXPECT_EQ(h.DrawerParty.clip(), "Bank Deposit");
  EXPECT_EQ(h.TransitUserID.clip(), "MGR");
  EXPECT_EQ(h.BillToLine1.clip(), "Cash Removed, sent to Bank Deposit");
  EXPECT_EQ(co.count("CSDETB"), 0);
  CSBATCH_Rec b;
  // Looked up by its number, since the float belongs to the register's row and not to the sale.
  db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
  EXPECT_EQ(Decimal(b.FloatAmount), Decimal(60));
}

// 99999 is also the value the receivables payment at the end of these tests puts in TEST before it
// calls the card form. A customer who happens to have that number must not be taken for such a
// payment: the form's button stays enabled and TEST is still 0 afterwards.
TEST_F(SaleRoad, AnAccountSaleOfCustomer99999StillGetsTheRegistersCardForm) {
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 99999;
    ARC.CustomerName = "Zenith Roofing";
    ARC.Active = 1;
  });
  Script s;
  // The card form is opened just to look at it and is then cancelled; the sale is paid in cash so
  // that a header is saved and its customer number can be read back.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .choose("?CUSTOMERTYPE", 2)
      .type("?ENTEREDCUSTOMER", "Zenith", KEY::Enter)
      .expectText("?CSHB:BILLTOLINE1", "Zenith Roofing")
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .key(KEY::F5)
      .expectWindow("Adding a Payment")
      .expect("?BUTTON1", PROP::Disable, 0)
      .press("?CANCEL")
      .expectWindow("Sale Total")
      .press("?CASH")
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(onlySale().CustomerID, 99999);
  EXPECT_EQ(TEST, 0);
}

// A customer number longer than any customer id holds is refused under the field (never cut
// to another customer's number); the entry then takes a customer as before.
TEST_F(SaleRoad, AnOverLargeCustomerNumberIsRefusedUnderTheField) {
  // The first number has eleven digits and is too large for 32 bits; the second, twenty nines, is
  // too large for 64 bits as well. Together they catch a conversion that wraps round at either
  // width.
  for (const char* typed : {"12345678901", "99999999999999999999"}) {
    // Names the number being typed in a failure message, as both passes go through the same steps.
    SCOPED_TRACE(typed);
    Script s;
    // The beep, the focus held in the field and the empty bill-to line together show the refusal.
    // Typing 7 straight afterwards proves that the refused entry left nothing behind that blocks a
    // good one. No line is rung up, so the exit asks nothing.
    s.expectWindow("Select a Cash Register")
        .press("?SELECT")
        .expectWindow("Adding a Cash Register Sale")
        .choose("?CUSTOMERTYPE", 2)
        .type("?ENTEREDCUSTOMER", typed, KEY::Enter)
        .expectBeep()
        .expectFocus("?ENTEREDCUSTOMER")
        .expectText("?CSHB:BILLTOLINE1", "")
        .type("?ENTEREDCUSTOMER", "7", KEY::Enter)
        .expectText("?CSHB:BILLTOLINE1", "Acme Builders")
        .press("?EXIT")
        .expectWindow("Select a Cash Register")
        .press("?CLOSE");
    run(s);
  }
  EXPECT_EQ(co.count("CSHEADB"), 0);
}

// The sale date has its calendar button beside it, as every date of the windows has.
TEST_F(SaleRoad, TheSaleDatesCalendarButtonPutsTheChosenDateInTheField) {
  Script s;
  // The date is typed with a four-digit year and no leading zero, and must come back in the sale
  // field's own shorter form, which shows that the value was carried over and not the typed text.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .press("?CALENDAR")
      .expectWindow("Select a Date")
      .type("?Date", "7/4/2026", KEY::Enter)
      .expectWindow("Adding a Cash Register Sale")
      .expectText("?CSHB:DATE", "7/04/26")
      .press("?EXIT")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
}

// The card payment goes through before the sale is saved, so giving up the tender has to return
// the 10.80 first. Two questions follow each other: one for the tender, and a second at the exit
// because the bolt is still on the sale.
TEST_F(SaleRoad, CancellingTheTenderReversesTheCardPaymentAlreadyTaken) {
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .key(KEY::F5)
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK")
      .expectWindow("Sale Total")
      .key(KEY::F9)
      .expectMessage("A card transaction has already been authorized|for this sale. If you cancel this window, the |transaction "
                     "will be reversed.||Are you sure you want to cancel at this time?",
                     "Confirm Cancel")
      .answer(1)
      .expectMessage("COMPLETED||$10.80 was returned to Credit Card.||Credit Card Number:  ****1111", "Completed Status")
      .answer(BUTTON::OK)
      .expectWindow("Adding a Cash Register Sale")
      .press("?EXIT")
      .expectMessage("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel")
      .answer(1)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  EXPECT_EQ(co.count("CSAUTHB"), 0) << "the reversed payment is gone";
  EXPECT_EQ(co.count("CSHEADB"), 0);
  SYSTEMS_Rec sys;
  db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  // Gaps in the sale numbers are therefore normal: after one cancelled tender the next sale is
  // 1002.
  EXPECT_EQ(sys.NextCashSale, 1002u) << "a cancelled tender still uses up its number";
}

// The paper must be set before the script runs, for the receipt is printed when the sale is
// finished. Two bolts come to 20.00 plus 1.60 tax, hence the 21.60 below.
TEST_F(SaleRoad, OnLetterPaperTheReceiptPrintsTheSoldToBlockAndTheLineColumns) {
  co.setting("ReceiptPrinterPaper", "Letter");
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .choose("?CUSTOMERTYPE", 2)
      .type("?ENTEREDCUSTOMER", "Acme", KEY::Enter)
      .expectText("?CSHB:BILLTOLINE1", "Acme Builders")
      .type("?ENTEREDCODE", "2*BOLT", KEY::Enter)
      .key(KEY::F6)
      .expectWindow("Sale Total");
  payCashAndClose(s);
  run(s);
  ASSERT_EQ(co.printed.runs, 1);
  // The customer was found by the first word of the name, so the address lines prove that the
  // whole customer row was taken over to the sale.
  for (const char* wanted : {"Harbor Ridge Hardware", "Salesperson:", "ABC", "Sale #:", "1001", "Sold To:", "Acme Builders",
                             "12 Dock Road", "Denver, CO  80202", "Description", "Quantity", "Unit Price", "Discount",
                             "Hex bolt 3/8 in", "21.60"})
    EXPECT_TRUE(co.printed.has(wanted)) << wanted << "\n" << co.printed.text();
  EXPECT_FALSE(co.printed.has("2 @ 10.00")) << "the quantity has its own column on letter paper";
}

// The counter receipt as the customer gets it, on either paper: each tender named with its
// amount (a check is a check, not "Tendered 0.00"), every figure under its own heading and
// in line with the totals, the card agreement whole within its block and the signature rule
// level under it; nothing narrower than its text, slanted or off the page.
struct ReceiptCase {
  // Used as the case's name in GoogleTest, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Written to the ReceiptPrinterPaper setting as it stands; the text "Roll" also chooses the roll
  // rules when the page is checked, and other values are checked as a sheet.
  const char* paper;
  bool card;  // paid by the keyed Visa, else by check
};

// Joins the sale fixture with the case parameter, so the test has both co and GetParam().
class Receipt : public SaleRoad, public ::testing::WithParamInterface<ReceiptCase> {};

// Sells two bolts for 21.60, pays them wholly by check or by card, and then judges the one page as
// it was laid out: first the texts, then the positions. The sale must come to a single page, since
// everything below looks at the first layout.
TEST_P(Receipt, NamesEachTenderAndKeepsItsFiguresRulesAndAgreementInPlace) {
  const ReceiptCase& c = GetParam();
  co.setting("ReceiptPrinterPaper", c.paper);
  Script s;
  toTender(s, "2*BOLT");
  if (c.card)
    payByKeyedCard(s);
  else
    s.press("?CHECK").expectText("?CSHB:CHECKAMOUNT", "21.60");
  finishAndClose(s);
  run(s);
  ASSERT_EQ(co.printed.layouts.size(), 1u);
  const report::Page& page = co.printed.layouts[0];
  const bool roll = std::string(c.paper) == "Roll";
  EXPECT_THAT(report::pageFaultLines(page, roll ? report::Media::Roll : report::Media::Sheet), ::testing::IsEmpty());
  const std::string tender = c.card ? "Credit Card" : "Check";
  // The caught text holds one item per line, so this search asks for more than both texts being
  // present: the amount must be the very next item after the tender's name, and the name must
  // stand alone in its item.
  EXPECT_TRUE(co.printed.has("\n" + tender + "\n21.60\n")) << co.printed.text();
  EXPECT_FALSE(co.printed.has("Tendered")) << "no cash was handed over\n" << co.printed.text();
  EXPECT_FALSE(co.printed.has("Change")) << co.printed.text();
  // The line's amount, the totals and the tender's amount end at one edge (and, on letter
  // paper, so does the "Total" heading).
  std::vector<report::TextItem> amounts = textsWith(page, "20.00");  // the line and the subtotal
  // Two bolts at 10.00 print 20.00 twice, for the line and the subtotal. The totals with tax read
  // 21.60, so they are not picked up here.
  ASSERT_EQ(amounts.size(), 2u);
  // Adds the item printed right after the tender's name. Writing the bound as i + 1 keeps the look
  // ahead inside the page and also holds for a page with no items, where size() - 1 would wrap
  // round. Should the next item not be a text, std::get throws and the test fails.
  for (std::size_t i = 0; i + 1 < page.items.size(); ++i)
    if (const auto* t = std::get_if<report::TextItem>(&page.items[i]); t && t->text == tender)
      amounts.push_back(std::get<report::TextItem>(page.items[i + 1]));
  ASSERT_EQ(amounts.size(), 3u) << "the tender's row";
  EXPECT_EQ(amounts[2].text, "21.60");
  for (const report::TextItem& a : amounts) {
    // Compares right edges, not left ones, because the boxes may differ in width: x 400 with width
    // 60 and x 380 with width 80 both end at 460.
    EXPECT_EQ(a.box.x + a.box.w, amounts[0].box.x + amounts[0].box.w) << a.text;
    EXPECT_EQ(a.align, report::HAlign::Right);
  }
  if (!roll) {
    // The line's row, left to right: its description, then a figure under each heading.
    const auto description = textsWith(page, "Hex bolt 3/8 in");
    ASSERT_EQ(description.size(), 1u);
    std::vector<report::TextItem> row;
    // Items that share the description's y make up the printed row. The match is exact, so the
    // cells of a row have to be laid out at one height.
    for (const report::Item& item : page.items)
      if (const auto* t = std::get_if<report::TextItem>(&item); t && t->box.y == description[0].box.y) row.push_back(*t);
    // Items come in the order they were drawn, which need not be left to right, while the
    // comparison below pairs the cells with the headings by position.
    std::sort(row.begin(), row.end(), [](const report::TextItem& a, const report::TextItem& b) { return a.box.x < b.box.x; });
    const char* headings[] = {"Description", "Quantity", "Unit Price", "Discount", "Total"};
    // Five cells for five headings: the discount column must print an item too, although this sale
    // gives no discount. With a cell missing, the later ones would be compared with the wrong
    // headings.
    ASSERT_EQ(row.size(), std::size(headings));
    report::TextMeasure measure;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // textsWith also returns items that merely contain the word, so the loop keeps exact matches
      // and, among those, the one with the smallest y. That is the highest on the page, which
      // picks the column heading "Total" over the same word among the totals further down.
      const std::vector<report::TextItem> named = textsWith(page, headings[i]);
      const report::TextItem* heading = nullptr;
      for (const report::TextItem& h : named)
        if (h.text == headings[i] && (!heading || h.box.y < heading->box.y)) heading = &h;
      ASSERT_NE(heading, nullptr) << headings[i];
      // columnFault describes what is out of place, so an empty answer means that the figure sits
      // properly under its heading.
      EXPECT_EQ(report::columnFault(*heading, row[i], measure), "");
    }
  }
  const auto agreement = textsWith(page, "I agree to pay above amount");
  // The customer signs for a card and not for a check, so a check receipt must lack the agreement
  // altogether. The checks after this concern the signature and are left out for a check.
  ASSERT_EQ(agreement.size(), c.card ? 1u : 0u);
  if (!c.card) return;
  EXPECT_EQ(agreement[0].text, "I agree to pay above amount according to card issuer agreement (merchant agreement if credit voucher)");
  EXPECT_TRUE(agreement[0].wrap);
  const auto signature = textsWith(page, "Signature");
  ASSERT_EQ(signature.size(), 1u);
  int rules = 0;
  // Each rule drawn below the agreement's bottom edge is taken for a signature rule and must be
  // level and start to the right of the word. A new rule added lower on the receipt for another
  // purpose would have to be told apart here.
  for (const report::Item& item : page.items)
    if (const auto* l = std::get_if<report::LineItem>(&item); l && l->y1 > agreement[0].box.y + agreement[0].box.h) {
      EXPECT_EQ(l->y1, l->y2) << "the signature rule runs level";
      EXPECT_GE(l->x1, signature[0].box.x + signature[0].box.w) << "beside the word Signature";
      ++rules;
    }
  EXPECT_GE(rules, 1);
}

// Both papers with both tenders: the layouts differ by paper, the agreement and signature by
// tender.
INSTANTIATE_TEST_SUITE_P(Cases, Receipt,
                         ::testing::Values(ReceiptCase{"LetterCheck", "Letter", false}, ReceiptCase{"LetterCard", "Letter", true},
                                           ReceiptCase{"RollCheck", "Roll", false}, ReceiptCase{"RollCard", "Roll", true}),
                         [](const ::testing::TestParamInfo<ReceiptCase>& i) { return std::string(i.param.name); });

// Register 3 makes two sales of 2 and 1 bolts and register 4 one sale of 4. Posting register 3
// alone must then move 3 bolts and leave the 4 alone.
TEST_F(SaleRoad, PostingOneRegisterTakesAllItsSalesOffTheShelfOnceAndLeavesTheOtherRegistersSales) {
  TestCompany::add(CSBATCH, [] {
    CSB.BatchID = 4;
    CSB.Description = "Garden desk";
  });
  Script s;
  s.expectWindow("Select a Cash Register");
  // Each pass ends with the register list in front, which is where the next one starts; the step
  // before the loop waits for it the first time. The row is picked anew on each pass so that the
  // sale goes to register 3 whatever row was left selected.
  for (const char* code : {"2*BOLT", "BOLT"}) {
    s.pickRow("?LIST:2", 1)
        .press("?SELECT")
        .expectWindow("Adding a Cash Register Sale")
        .type("?ENTEREDCODE", code, KEY::Enter)
        .key(KEY::F6)
        .expectWindow("Sale Total")
        .press("?CASH")
        .key(KEY::F10)
        .expectWindow("Select a Cash Register");
  }
  s.pickRow("?LIST:2", 2)
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "4*BOLT", KEY::Enter)
      .key(KEY::F6)
      .expectWindow("Sale Total");
  payCashAndClose(s);
  run(s);
  ASSERT_EQ(co.count("CSHEADB"), 3);
  // 2 + 1 + 4, over both registers.
  EXPECT_EQ(co.committed("BOLT"), Decimal(7));

  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
  EXPECT_EQ(r.sales, 2);
  EXPECT_EQ(r.lines, 2);
  EXPECT_EQ(co.count("CSHEADB", "\"BatchID\" = 4"), 1) << "the other register keeps its sale";
  EXPECT_EQ(co.count("CSHEADB"), 1);
  EXPECT_EQ(co.count("CSDETB"), 1) << "and its line";
  EXPECT_EQ(co.count("CSDETAIL"), 2);
  INMASTER_Rec m;
  db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = "BOLT"; });
  // 50 less the 3 sold at register 3. Taking the stock off once per sale of the whole posting, or
  // counting register 4 as well, would give another figure.
  EXPECT_EQ(Decimal(m.QuantityOnHand), Decimal(47));
  EXPECT_EQ(Decimal(m.QuantityCommitted), Decimal(4)) << "the other register's sale stays committed";
  INITEM_Rec b;
  db::find(b, &INITEM_Rec::KEYITEMLOCBIN, [](INITEM_Rec& k) {
    k.ItemID = "BOLT";
    k.LocationID = "MAIN";
    k.BinID = "A1";
  });
  EXPECT_EQ(Decimal(b.QuantityOnHand), Decimal(47));
  // Two sales with three entries each, as the single sale of the first test also made three.
  EXPECT_EQ(co.count("GLTRANS", "\"JournalID\" = 'CS'"), 6);
}

TEST_F(SaleRoad, TheHighlightedLineShowsItsItemsPictureFromTheStore) {
  // The picture is written inside its own braces so that the stream is closed, and its text on
  // disk, before the file is stored. Its content does not matter, since the test compares file
  // names and not what is drawn.
  const std::string picked = co.company.file("bolt.png");
  { std::ofstream(picked) << "not really a picture"; }
  TestCompany::add(IMAGES, [&] {
    IMG.Type = "Item";
    IMG.StringID = "BOLT";
    IMG.Caption = "Bolt";
    IMG.FileName = picked;
  });
  // Storing works on the image row just added, and the lookup after it uses IMG.RecordID, so no
  // other IMAGES row may be loaded in between.
  ASSERT_TRUE(STOREIMAGEFILE()) << ERROR();
  const std::string stored = storedAttachmentFile(IMG.RecordID);
  ASSERT_FALSE(stored.empty());
  Script s;
  // The picture follows the highlighted line, not the last item entered: hidden on an empty sale,
  // hidden on WIRE, which has no picture, shown on BOLT, and hidden again when the highlight goes
  // back to the WIRE line in row 1.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .expect("?IMAGE1", PROP::Visible, 0)
      .type("?ENTEREDCODE", "WIRE", KEY::Enter)
      .expectWindow("Adding a Sale")
      .type("?CSDB:UnitPrice", "4.00")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .expect("?IMAGE1", PROP::Visible, 0)
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .expect("?IMAGE1", PROP::Visible, 1)
      .run([&] { EXPECT_EQ(topWindow()["?IMAGE1"].text(), stored); })
      .pickRow("?LIST", 1)
      .expect("?IMAGE1", PROP::Visible, 0)
      .press("?EXIT")
      .expectMessage("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel")
      .answer(1)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
}

// A line entered by hand takes its description and price; its item id stays disabled, as on
// an item's own line: the line is no item's.
TEST_F(SaleRoad, AHandEnteredLineKeepsItsItemIdDisabled) {
  Script s;
  // The line is opened a second time through the change form because the rule must hold there as
  // well; that form is cancelled, so the line stays as it was entered.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .press("?INSERT")
      .expectWindow("Adding a Sale")
      .expectFocus("?CSDB:Description")
      .expect("?CSDB:Description", PROP::Disable, 0)
      .expect("?CSDB:ItemID", PROP::Disable, 1)
      .type("?CSDB:Description", "Delivery to site")
      .type("?CSDB:UnitPrice", "35.00")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .expectRows("?LIST", 1)
      .pickRow("?LIST", 1)
      .press("?CHANGE")
      .expectWindow("Changing a Sale")
      .expect("?CSDB:ItemID", PROP::Disable, 1)
      .press("?Cancel")
      .expectWindow("Adding a Cash Register Sale")
      .press("?EXIT")
      .expectMessage("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel")
      .answer(1)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
}

TEST_F(SaleRoad, StartingTheRegisterClearsLinesOfNoSale) {
  // A line whose HeaderID is 0 belongs to no saved header, which is the state of a line left over
  // from a sale that was not finished.
  TestCompany::add(CSDETB, [] {
    CSDB.HeaderID = 0;
    CSDB.Description = "Left behind";
  });
  Script s;
  // Closes the register at once, so that nothing but its opening can have removed the line.
  s.expectWindow("Select a Cash Register").press("?CLOSE");
  run(s);
  EXPECT_EQ(co.count("CSDETB"), 0);
}

TEST_F(SaleRoad, TestFirstPaySendsTheSalesCreditCardAmountUnderItsNumber) {
  // Changes the company's card system before the register opens, so that the settings below are
  // the ones this sale goes by.
  co.company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 0");
  co.setting("Gateway Transcenter ID", "7342");
  co.setting("Gateway ID", "test-gateway-id");
  Script s;
  // The amount is typed straight into the tender window, with no card form. Each step of the test
  // payment reports in a message of its own, and the script must answer them in this order. The
  // typed 10.80 also covers the sale, which is why it can be finished without another tender.
  toTender(s)
      .type("?CSHB:CREDITCARDAMOUNT", "10.80")
      .press("?TESTFIRSTPAY")
      .expectMessage("Finished . . . DoCCPayment")
      .answer(BUTTON::OK)
      .expectMessage("Finished . . . get_auth_response")
      .answer(BUTTON::OK)
      .expectMessage("XMLResponse=<?xml version=\"1.0\"?><RESPONSE><FIELDS><FIELD KEY=\"status\">1</FIELD><FIELD "
                     "KEY=\"auth_code\">" +
                     cards::sim::authorisationFor("1001") +
                     "</FIELD><FIELD KEY=\"total\">10.80</FIELD><FIELD KEY=\"error\"></FIELD></FIELDS></RESPONSE>")
      .answer(BUTTON::OK)
      .expectMessage("Done . . . ")
      .answer(BUTTON::OK)
      .expectWindow("Sale Total");
  finishAndClose(s);
  run(s);
  const auto j = cards::sim::journal(cards::PaymentPortal::state(co.company.dir()));
  ASSERT_EQ(j.size(), 1U);
  // The journal counts in whole cents, so 10.80 is 1080.
  EXPECT_EQ(j[0].cents, 1080);
  // The sale number and its dash are the fixed part; what follows is left open here.
  EXPECT_EQ(j[0].invoiceNo.substr(0, 5), "1001-");
  EXPECT_EQ(co.count("CSAUTHB"), 0) << "a test sale records nothing";
}

// The sale's lines, in the order they were rung up.
std::vector<CSDETB_Rec> saleLines() {
  std::vector<CSDETB_Rec> lines;
  // Reading by DetailID gives the order of entry that the callers index by. It takes the lines of
  // every sale in the table, so it suits tests that leave a single sale.
  db::collect(lines, &CSDETB_Rec::KEYDETAILID, [](CSDETB_Rec&) {}, [](const CSDETB_Rec&) { return true; });
  return lines;
}

// Finds the first line that carries the item's id. The note lines that follow an item are passed
// over, and the record comes back even if no line matched.
CSDETB_Rec lineOf(const char* item) {
  CSDETB_Rec d;
  db::first(d, &CSDETB_Rec::KEYDETAILID, [](CSDETB_Rec&) {}, [&](const CSDETB_Rec& r) { return r.ItemID.clip() == item; });
  return d;
}

// An item's note follows its line as a text line of the sale, whether the item was scanned
// or priced in the line form; a line form given up adds no note, and the receipt prints it.
TEST_F(SaleRoad, AnItemsNoteFollowsItsLineWhetherScannedOrPricedInTheLineForm) {
  co.company.exec("UPDATE \"INMASTER\" SET \"Note\" = 'Torque to 30 ft-lb' WHERE \"ItemID\" = 'BOLT'");
  co.company.exec("UPDATE \"INMASTER\" SET \"Note\" = 'Cut to length at the counter' WHERE \"ItemID\" = 'WIRE'");
  Script s;
  // BOLT fills rows 1 and 2, the second being its note, and the highlight moves to the note. The
  // cancelled WIRE leaves the list at 2 rows, so the note is added after the form is accepted and
  // not when it opens. The second try brings rows 3 and 4, and the subtotal is 10.00 + 4.00.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "BOLT", KEY::Enter)
      .expectRows("?LIST", 2)
      .expect("?LIST", PROP::Selected, 2)
      .type("?ENTEREDCODE", "WIRE", KEY::Enter)
      .expectWindow("Adding a Sale")
      .press("?Cancel")
      .expectWindow("Adding a Cash Register Sale")
      .expectRows("?LIST", 2)
      .type("?ENTEREDCODE", "WIRE", KEY::Enter)
      .expectWindow("Adding a Sale")
      .type("?CSDB:UnitPrice", "4.00")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .expectRows("?LIST", 4)
      .expect("?LIST", PROP::Selected, 4)
      .expectText("?CSHB:SUBTOTAL", "14.00")
      .key(KEY::F6)
      .expectWindow("Sale Total");
  payCashAndClose(s);
  run(s);
  const std::vector<CSDETB_Rec> lines = saleLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].ItemID.clip(), "BOLT");
  EXPECT_EQ(lines[1].TextFlag, 1);
  EXPECT_EQ(lines[1].Text.clip(), "Torque to 30 ft-lb");
  EXPECT_EQ(lines[2].ItemID.clip(), "WIRE");
  EXPECT_EQ(lines[3].TextFlag, 1);
  EXPECT_EQ(lines[3].Text.clip(), "Cut to length at the counter");
  // A note must not add to the sale, so its line carries no amount.
  EXPECT_EQ(Decimal(lines[3].Amount), Decimal(0));
  EXPECT_TRUE(co.printed.has("Torque to 30 ft-lb")) << co.printed.text();
  EXPECT_TRUE(co.printed.has("Cut to length at the counter"));
}

// A price of fractions of a cent: the line is rounded, not the price, whether scanned with a
// quantity or changed to that quantity in the line form.
TEST_F(SaleRoad, AHundredAtAnEighthOfADollarChargesTwelveFifty) {
  // Neither marked taxable nor kept in stock, so the sale's total equals its subtotal and no bin
  // row is needed.
  TestCompany::add(INMASTER, [] {
    INM.ItemID = "WASHER";
    INM.Description = "Flat washer";
    INM.NonStock = 1;
  });
  TestCompany::add(INPRICE, [] {
    INP.ItemID = "WASHER";
    INP.Level = 1;
    INP.Price = Decimal::fromText("0.125");
  });
  Script s;
  // 100 x 0.125 is 12.50, while a price rounded first to 0.13 would charge 13.00. A single washer
  // does round, to 0.13, which makes 12.63 for both lines. Raising that line to 100 must work from
  // 0.125 again and give 12.50, so the sale ends at 25.00.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "100*WASHER", KEY::Enter)
      .expectText("?CSHB:SUBTOTAL", "12.50")
      .type("?ENTEREDCODE", "WASHER", KEY::Enter)
      .expectText("?CSHB:SUBTOTAL", "12.63")
      .pickRow("?LIST", 2)
      .press("?CHANGE")
      .expectWindow("Changing a Sale")
      .type("?CSDB:Quantity", "100")
      .expectText("?CSDB:Amount", "12.50")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .expectText("?CSHB:SUBTOTAL", "25.00")
      .key(KEY::F6)
      .expectWindow("Sale Total")
      .expectText("?CSHB:TOTAL", "25.00");
  payCashAndClose(s);
  run(s);
  const std::vector<CSDETB_Rec> lines = saleLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const CSDETB_Rec& d : lines) EXPECT_EQ(Decimal(d.Amount), Decimal::fromText("12.50"));
  EXPECT_EQ(Decimal(onlySale().Total), Decimal(25));
}

// A serial-numbered unit sold at the register: tagged on the line as it is rung up, and
// relieved from stock when the register is posted; the units not sold stay in stock.
TEST_F(SaleRoad, APostedRegisterRelievesTheSerialUnitsItsSalesSold) {
  // The item's row, its bin and the two serial units created below have to agree on 2 in stock, as
  // the posting takes the sold unit out of them.
  TestCompany::add(INMASTER, [] {
    INM.ItemID = "PUMP";
    INM.Description = "Sump pump";
    INM.Serialized = 1;
    INM.DefaultLocation = "MAIN";
    INM.DefaultBin = "A1";
    INM.QuantityOnHand = 2;
  });
  TestCompany::add(INITEM, [] {
    INI.ItemID = "PUMP";
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    INI.QuantityOnHand = 2;
  });
  TestCompany::add(INPRICE, [] {
    INP.ItemID = "PUMP";
    INP.Level = 1;
    INP.Price = 250;
  });
  for (const char* number : {"SN-100", "SN-200"}) {
    TestCompany::add(INSERIAL, [&] {
      INS.ItemID = "PUMP";
      INS.SerialNumber = number;
    });
    // Copied out of the global record as soon as the row is added, so that the purchase row below
    // is tied to this serial number and not to a later one.
    const Long serial = INS.SerialID;
    TestCompany::add(INPURCH, [&] {
      INPU.ItemID = "PUMP";
      INPU.SerialID = serial;
      INPU.LocationID = "MAIN";
      INPU.BinID = "A1";
      INPU.QuantityPurchased = 1;
    });
  }
  Script s;
  // Entering a serialized item opens the list of its units before the line is added. The second
  // row is tagged, so SN-200 is sold; choosing the first would not show whether the choice was
  // heeded.
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", "PUMP", KEY::Enter)
      .expectWindow("Select Serial Number(s)")
      .pickRow("?List", 2)
      .press("?Tag")
      .press("?OK")
      .expectWindow("Adding a Cash Register Sale")
      .key(KEY::F6)
      .expectWindow("Sale Total");
  payCashAndClose(s);
  run(s);
  // Read before the register is posted, because posting takes its lines out of CSDETB, and the
  // number is needed afterwards to tell the sold unit from the other.
  const Long line = lineOf("PUMP").DetailID;
  EXPECT_EQ(lineOf("PUMP").Text.clip(), "Serial #: SN-200");
  EXPECT_TRUE(co.printed.has("SN-200")) << co.printed.text();
  EXPECT_EQ(co.count("INPURCH", "\"Status\" = 'C' AND \"SaleLink\" = " + std::to_string(line)), 1) << "tagged as it was sold";

  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);
  std::vector<INPURCH_Rec> units;
  // The starting key goes to the first PUMP row and the second function keeps the reading to that
  // item.
  db::collect(units, &INPURCH_Rec::KEYITEMID, [](INPURCH_Rec& k) { k.ItemID = "PUMP"; },
              [](const INPURCH_Rec& u) { return u.ItemID.clip() == "PUMP"; });
  ASSERT_EQ(units.size(), 2u);
  for (const INPURCH_Rec& u : units) {
    // The link to the sale line decides which unit was sold, so the loop does not depend on the
    // order the units are read in. The other unit must show 0 sold and 0 used.
    const bool sold = u.SaleLink == line;
    SCOPED_TRACE(sold ? "the unit sold" : "the unit not sold");
    EXPECT_EQ(Decimal(u.QuantitySold), Decimal(sold ? 1 : 0));
    EXPECT_EQ(Decimal(u.QuantityUsed), Decimal(sold ? 1 : 0)) << "relieved from stock";
    EXPECT_EQ(u.Status.clip(), sold ? "C" : "");
  }
  INMASTER_Rec m;
  db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = "PUMP"; });
  EXPECT_EQ(Decimal(m.QuantityOnHand), Decimal(1));
}

// The register's card reference numbers the register's own card payments only: a card taken
// for a receivables payment later in the same session goes under that payment's own number.
TEST_F(SaleRoad, ACardPaymentAfterTheRegisterClosesGoesUnderItsOwnNumber) {
  Script s;
  // A complete card sale goes first so that the register has set its card globals; the payment
  // that follows runs in the same process and would show whatever was left over.
  payByKeyedCard(toTender(s))
      .press("?FINISH")
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  run(s);
  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons[0]);

  // A customer's payment on account, by card, as the receipt form takes it.
  Script pay;
  // Noted before the form exists: runWithScript plays these steps once the function below opens
  // it.
  pay.expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", "4111111111111111")
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29")
      .press("?OK")
      .expectWindow("Credit Card Approval")
      .press("?OK");
  // Fills the globals the card form reads in place of arguments: the amount, the kind of
  // transaction, the payment's own number and the receipt it belongs to. CSAB is cleared before
  // ReceiptID is set, so that no field of the register's payment is carried along. The ASSERT
  // leaves this function alone and not the whole test. PosCompany's destructor blanks
  // ReportFilter, CARDMOD and TEST again.
  runWithScript(pay, [] {
    ReportFilter = "Credit Card";
    DECIMALVARIABLE = Decimal(25);
    ar::CARDMOD.CardTranCode = "Sale";
    ar::CARDMOD.CardInvoiceNo = "R-5001";
    ar::CARDMOD.CardAmountLimit = 0;
    TEST = 99999;
    CLEAR(CSAB);
    CSAB.ReceiptID = 12;
    GLOBALREQUEST = InsertRecord;
    ASSERT_TRUE(abc::callProcedure("UpdateCSAuthB"));
  });
  const auto j = cards::journal(co.company.dir());
  // The journal covers the whole session in order, the register's sale first and the payment on
  // account second.
  ASSERT_EQ(j.size(), 2u);
  EXPECT_NE(j[0].invoiceNo.find("103"), std::string::npos) << "the register's sale goes under the register's reference: "
                                                           << j[0].invoiceNo;
  EXPECT_EQ(j[1].invoiceNo, "R-5001") << "the payment on account goes under its own number";
  CSAUTHB_Rec a;
  // Starts at receipt 12 and accepts that receipt alone, so the register's own authorisation
  // cannot be taken for it.
  db::first(a, &CSAUTHB_Rec::KEYRECEIPTID, [](CSAUTHB_Rec& k) { k.ReceiptID = 12; },
            [](const CSAUTHB_Rec& x) { return x.ReceiptID == 12; });
  EXPECT_EQ(a.InvoiceNo.clip(), "R-5001");
}

}  // namespace
}  // namespace postest
