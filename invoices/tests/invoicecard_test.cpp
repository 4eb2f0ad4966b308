// Card payments on the trade invoice form: charge, the locks, void, the reversal on cancel,
// the retry queue, the second processor's card program, and the road of a card-paid
// invoice through posting.
#include "invoices/invoicecard.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/cardrequest.h"
#include "invoices/browsearbatch.h"
#include "invoices/tests/card_standin.h"
#include "invoices/tests/entry_company.h"
#include "invoices/tests/line_standin.h"
#include "invoices/tests/trade_form.h"
#include "invoices/updatearinv.h"
#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
// Repeated by hand from its source file, so a change to its parameters there must be made here
// too, or the call in this file no longer links.
void batchListLeftoverCardWork();  // batchwork.cpp
}  // namespace crv::ar

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;
using cardtest::CardCall;
using cardtest::CardStandIns;

// The 4 and "Weekly" come from the batch that SetUp adds. A script step waits for this exact
// title, so the two must be changed together.
const char* const kAdding = "Adding a Trade Invoice in Batch (4) Weekly";
const char* const kLater = "A card transaction was not successful and|will be processed automatically at a later time.";

// Amounts are built from text, so no binary floating-point value takes part in the comparisons.
Decimal d(const char* text) { return Decimal::fromText(text); }

class InvoiceCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The batch has to be there before a form opens, because the form shows its number and name in
    // the title and the tests save invoices into it.
    EntryCompany::addBatch(4, "Weekly", "ABC");
    company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = 0, \"WarnPrepaid\" = 0");
    // With 1 the Card button charges through UpdateCSAuthB. The test of the second processor
    // overwrites this with 2, and the charge then goes through ChargeItProProcess instead.
    company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 1");
  }
  // Inserting tests leave the invoice at 0. Changing tests pass the ID of a row they have already
  // stored.
  Long run(Script& s, Long request, Long invoice = 0) { return runTradeForm(s, request, invoice); }
  // A new invoice for customer 1 with one line of 200, pre-paid, on the form.
  Script& newPaidInvoice(Script& s) {
    // Queued ahead of the script because the ?LineInsert press takes its line from here. The
    // amount of 200 is what the later charge checks expect. The last step copies the invoice ID
    // while the form still holds the record, and it runs when the script is played, not when it is
    // built.
    LineStandIns::queue() = {{"", "Repairs", 200, false}};
    return s.expectWindow(kAdding)
        .type("?EnteredCustomer", "1")
        .press("?LineInsert")
        .check("?ARIB:Prepaid")
        .run([this] { invoice = ARIB.InvoiceID; });
  }
  // Copies the logged calls of one procedure in the order they were made, so a test can count them
  // and check their fields without regard to calls of other procedures in between.
  static std::vector<CardCall> callsOf(const std::string& procedure) {
    std::vector<CardCall> out;
    for (const CardCall& c : CardStandIns::calls())
      if (c.procedure == procedure) out.push_back(c);
    return out;
  }

  EntryCompany company;
  LineStandIns lines;
  CardStandIns cards;
  // Stays 0 until a script step sets it, so expectations that use it belong after the run.
  Long invoice = 0;
};

// Follows one payment both ways: the first ?Card press charges and locks the controls, the second
// voids and must release them again. The closing Cancel raises no question, because by then there
// is no payment left to reverse.
TEST_F(InvoiceCardTest, AChargeLocksTheAmountsAndPrintsTheReceiptAVoidReversesAndUnlocks) {
  Script s;
  newPaidInvoice(s)
      .press("?Card")
      .expectText("?Card", "&Void")
      .expectText("?ARIB:CheckNo", "Card")
      .expect("?ARIB:CheckNo", PROP::Disable, 1)
      .expect("?LineInsert", PROP::Hide, 1)
      .expect("?LineDelete", PROP::Hide, 1)
      .expect("?EnteredCustomer", PROP::Disable, 1)
      .expect("?ARIB:Freight", PROP::Disable, 1)
      .expect("?ARIB:Prepaid", PROP::Disable, 1)
      .expect("?Browse:1", PROP::Disable, 1)
      .run([] { EXPECT_TRUE(Decimal(ar::CARDMOD.CardAmountLimit).isZero()) << "the limit goes back after the call"; })
      .press("?Card")
      .expectMessage("A card transaction has already been authorized|for this invoice. Are you sure you want to "
                     "void|this credit card transaction?",
                     "Confirm Void", ICON::Question)
      .answer("&Yes")
      .expectText("?Card", "Ca&rd")
      .expectText("?ARIB:CheckNo", "")
      .expect("?ARIB:CheckNo", PROP::Disable, 0)
      .expect("?LineInsert", PROP::Hide, 0)
      .expect("?EnteredCustomer", PROP::Disable, 0)
      .expect("?Browse:1", PROP::Disable, 0)
      .press("?Cancel");
  // The script has to finish before the checks below, since they compare the logged calls with the
  // invoice ID captured during it.
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);

  const auto charged = callsOf("UpdateCSAuthB");
  ASSERT_EQ(charged.size(), 1u);
  EXPECT_EQ(charged[0].kind, "Credit Card");
  EXPECT_EQ(charged[0].code, "Sale");
  EXPECT_EQ(charged[0].amount, d("200"));
  // The limit handed over equals the invoice total of 200. The script step above checks that it is
  // back to zero once the call has returned.
  EXPECT_EQ(charged[0].limit, d("200"));
  EXPECT_EQ(charged[0].test, 99999);
  EXPECT_EQ(charged[0].quiet, 1) << "GLOBALREQUEST 1";
  EXPECT_EQ(charged[0].invoice, invoice);
  // The reference is the invoice ID with "-1" added, so invoice 57 would give "57-1". The void has
  // to send the same text again.
  EXPECT_EQ(charged[0].invoiceRef, std::to_string(invoice) + "-1");
  const auto receipts = callsOf("PrintCreditCardReceipt");
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].kind, "Invoice");
  EXPECT_EQ(receipts[0].invoice, invoice);
  const auto sent = callsOf("ProcessCardTransaction");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, "Credit Card");
  // The void code is "Void" put before the stored code, and the amount goes out as the same 200
  // that was charged, without a change of sign.
  EXPECT_EQ(sent[0].code, "VoidSale");
  EXPECT_EQ(sent[0].number, "4111111111111111") << "the stored number is deciphered for the processor";
  EXPECT_EQ(sent[0].expYear, "26");
  EXPECT_EQ(sent[0].expMonth, "07");
  EXPECT_EQ(sent[0].reference, 'P' + std::to_string(invoice) + "X");
  EXPECT_EQ(sent[0].authCode, "A77");
  EXPECT_EQ(sent[0].invoiceRef, std::to_string(invoice) + "-1");
  EXPECT_EQ(sent[0].amount, d("200"));
  // The void is sent with quiet 0, whereas the charge above ran with quiet 1.
  EXPECT_EQ(sent[0].quiet, 0);
  EXPECT_TRUE(GLO.CARDNUMBER.blank()) << "clear card data is wiped after the call";
  // The approved void removes the authorisation row, and cancelling the insert leaves no invoice
  // behind, so both tables end empty.
  EXPECT_EQ(company.count("CSAUTHB"), 0);
  EXPECT_EQ(company.count("ARINVB"), 0);
}

TEST_F(InvoiceCardTest, NothingToChargeIsRefusedAndCancellingANewPaidInvoiceAsksThenQueuesADeclinedReversal) {
  // This one refusal is spent by the reversal. The charge before it still succeeds, as the
  // authorisation row counted after the "No" answer shows.
  CardStandIns::answers() = {false};
  // The steps are spelled out instead of using newPaidInvoice, because ?Card has to be pressed
  // once while the invoice still has no line.
  LineStandIns::queue() = {{"", "Repairs", 200, false}};
  Script s;
  s.expectWindow(kAdding)
      .type("?EnteredCustomer", "1")
      .check("?ARIB:Prepaid")
      .press("?Card")
      .expectMessage("Please enter invoice detail first before processing credit card.",
                     "Unable to Process Credit Card", ICON::Information)
      .answer(BUTTON::OK)
      .press("?LineInsert")
      .press("?Card")
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this invoice. If you cancel this window, "
                     "the |transaction will be reversed.||Are you sure you want to cancel at this time?",
                     "Confirm Cancel", ICON::Question)
      .answer("&No")
      .expectWindow(kAdding)
      .run([&] { EXPECT_EQ(company.count("CSAUTHB"), 1) << "No undoes nothing"; })
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this invoice. If you cancel this window, "
                     "the |transaction will be reversed.||Are you sure you want to cancel at this time?",
                     "Confirm Cancel", ICON::Question)
      .answer("&Yes")
      .expectMessage(kLater)
      .answer(BUTTON::OK);
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  EXPECT_EQ(callsOf("UpdateCSAuthB").size(), 1u) << "the refused press called nothing";
  EXPECT_EQ(company.count("ARINVB"), 0);
  EXPECT_EQ(company.count("CSHEADB", "\"BatchID\" = 100"), 1);
  // The invoice was never saved, so the waiting row carries invoice 0 and is found through its
  // header in batch 100.
  EXPECT_EQ(company.count("CSAUTHB", "\"InvoiceID\" = 0 AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" "
                                     "WHERE \"BatchID\" = 100)"),
            1)
      << "the declined reversal waits under the card-retry batch with its card data";
}

// The reversal by the stored row: its kind, the void code, the telephone authorisation never
// sent, and the queue a declined one joins (one header for all).
TEST_F(InvoiceCardTest, TheReversalFollowsTheStoredRow) {
  // A sale already parked in batch 103, which the telephone authorisation in the last case is
  // attached to.
  TestCompany::add(CSHEADB, [] {
    CSHB.BatchID = 103;
    CSHB.Date = TODAY();
  });
  OPEN(CSHEADB);
  SET(CSHEADB);
  NEXT(CSHEADB);
  // NEXT after a plain SET reads the first record of the table. That is the right one as long as
  // this is the sole header, so add no other header before this point.
  const Long registerSale = CSHB.RecordID;
  CLOSE(CSHEADB);
  // One stored authorisation with the processor's answer, followed by what the reversal should
  // send and whether the row should survive. A header of 0 means the row belongs to no sale yet.
  struct Case {
    const char* type;
    const char* code;
    const char* amount;
    bool approve;
    Long header;
    // expected
    const char* kind;  // "" : nothing sent
    const char* sent;
    const char* expYear;
    bool rowLeft;
  };
  // The stored type picks the kind sent, so "PrePaid" goes out as "Gift Card". The return keeps
  // its negative amount, and the expiry year is expected for credit cards alone. The two cases
  // with approve false are the ones that leave rows behind, which gives the counts after the loop.
  const Case cases[] = {
      {"Credit", "Sale", "120.00", true, 0, "Credit Card", "VoidSale", "26", false},
      {"Credit", "Return", "-40.00", true, 0, "Credit Card", "VoidReturn", "26", false},
      {"Debit", "Sale", "50.00", true, 0, "Debit Card", "VoidSale", "", false},
      {"PrePaid", "Sale", "30.00", false, 0, "Gift Card", "VoidSale", "", true},
      {"Credit", "Sale", "75.00", false, 0, "Credit Card", "VoidSale", "26", true},
      {"Credit", "<VoiceAuth>", "90.00", true, registerSale, "", "", "", false},
  };
  // Hides the fixture's field of the same name. The increment comes before use, so the cases run
  // with invoices 501 to 506.
  Long invoice = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.code + " " + c.amount);
    // The log is static, so without this a case would also see the calls of the cases before it.
    CardStandIns::calls().clear();
    CardStandIns::answers() = {c.approve};
    const Long id = ++invoice;
    const Long row = cardtest::addAuthorisation(id, c.type, c.code, d(c.amount), c.header);
    Script s;
    if (c.rowLeft) s.expectMessage(kLater).answer(BUTTON::OK);
    // A failed ASSERT inside the lambda leaves the lambda, not the test. The -1 then stays and
    // matches neither expected result, so the failure cannot pass as "not queued".
    int queued = -1;
    runWithScript(s, [&] {
      // Has to come before the reversal, which takes no argument and works on the authorisation
      // loaded here.
      ASSERT_TRUE(ar::readInvoiceCard(id));
      queued = ar::reverseCardAuthorisation();
    });
    EXPECT_EQ(queued, c.rowLeft ? 1 : 0);
    if (*c.kind == 0) {
      EXPECT_TRUE(CardStandIns::calls().empty()) << "never sent, so nothing to reverse";
    } else {
      ASSERT_EQ(CardStandIns::calls().size(), 1u);
      EXPECT_EQ(CardStandIns::calls()[0].kind, c.kind);
      EXPECT_EQ(CardStandIns::calls()[0].code, c.sent);
      EXPECT_EQ(CardStandIns::calls()[0].expYear, c.expYear);
      EXPECT_EQ(Decimal(CardStandIns::calls()[0].amount), d(c.amount));
    }
    // A declined row keeps its record ID but moves to invoice 0. An approved or never sent one is
    // deleted. Either way nothing remains under the invoice, as the next check confirms.
    EXPECT_EQ(company.count("CSAUTHB", "\"RecordID\" = " + std::to_string(row)), c.rowLeft ? 1 : 0);
    EXPECT_EQ(company.count("CSAUTHB", "\"InvoiceID\" = " + std::to_string(id)), 0);
  }
  EXPECT_EQ(company.count("CSHEADB", "\"BatchID\" = 100"), 1) << "two declined reversals share one header";
  EXPECT_EQ(company.count("CSAUTHB", "\"InvoiceID\" = 0"), 2);
  // The sale parked in batch 103 ends in batch 3, one hundred lower, once its unsent authorisation
  // is gone.
  EXPECT_EQ(company.count("CSHEADB", "\"BatchID\" = 3"), 1) << "the register's sale goes back to its batch";
}

// With the second processor the whole charge goes to one program, and the call log's fields carry
// other things than before: the customer in the invoice field and the purchase order in the
// reference. The form must still end up locked as paid by card.
TEST_F(InvoiceCardTest, TheSecondProcessorRunsTheCardProgramWithTheInvoice) {
  // Overrides the 1 from SetUp, and must run before the form opens.
  company.exec("UPDATE \"SYSTEMS\" SET \"CreditCardSystem\" = 2");
  Script s;
  newPaidInvoice(s)
      .type("?ARIB:PurchaseOrderID", "PO-77")
      .press("?Card")
      .expectText("?Card", "&Void")
      .expectText("?ARIB:CheckNo", "Card")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  const auto program = callsOf("ChargeItProProcess");
  ASSERT_EQ(program.size(), 1u);
  EXPECT_EQ(program[0].code, "CreditSale");
  EXPECT_EQ(program[0].amount, d("200"));
  EXPECT_EQ(program[0].invoice, 1) << "the customer";
  EXPECT_EQ(program[0].reference, "PO-77");
  EXPECT_EQ(program[0].invoiceRef, "1001");
  // Guards against charging twice, once through each processor's path.
  EXPECT_TRUE(callsOf("UpdateCSAuthB").empty());
  EXPECT_EQ(company.count("ARINVB", "\"CheckNo\" = 'Card' AND \"Prepaid\" = 1"), 1);
}

// Cancel reverses a payment taken in the same session, not one that was there when the form
// opened. Here the payment is older, so the authorisation and the "Card" mark must both survive.
TEST_F(InvoiceCardTest, AnInvoicePaidBeforeTheFormOpenedOpensLockedAndCancelKeepsItsPayment) {
  const Long id = EntryCompany::addInvoice(4, 1, 200);
  // There is no WHERE because the invoice just added is the sole row of the table. A second
  // invoice in this test would be marked as paid too.
  company.exec("UPDATE \"ARINVB\" SET \"Prepaid\" = 1, \"CheckNo\" = 'Card', \"CheckingAccount\" = '1000', "
               "\"PaidDate\" = \"InvoiceDate\"");
  cardtest::addAuthorisation(id, "Credit", "Sale", d("200"));
  Script s;
  s.expectWindow("Changing a Trade Invoice in Batch (4) Weekly")
      .expectText("?Card", "&Void")
      .expect("?LineInsert", PROP::Hide, 1)
      .expect("?ARIB:TaxCode", PROP::Disable, 1)
      .press("?Cancel");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted) << "saved instead of cancelled, without a question";
  EXPECT_TRUE(callsOf("ProcessCardTransaction").empty());
  EXPECT_EQ(company.count("CSAUTHB", "\"InvoiceID\" = " + std::to_string(id)), 1);
  EXPECT_EQ(company.count("ARINVB", "\"CheckNo\" = 'Card'"), 1);
}

// The counterpart of the test above. The stored invoice is prepaid but has neither a "Card" mark
// nor an authorisation, so ?Card charges it now, and Cancel has to ask first and then undo that
// charge.
TEST_F(InvoiceCardTest, AChargeTakenWhileChangingIsReversedWhenTheChangeIsCancelled) {
  const Long id = EntryCompany::addInvoice(4, 1, 200);
  company.exec("UPDATE \"ARINVB\" SET \"Prepaid\" = 1, \"CheckingAccount\" = '1000', \"PaidDate\" = \"InvoiceDate\"");
  Script s;
  s.expectWindow("Changing a Trade Invoice in Batch (4) Weekly")
      .press("?Card")
      .expectText("?Card", "&Void")
      .press("?Cancel")
      .expectMessage("A card transaction has already been authorized|for this invoice. If you cancel this window, "
                     "the |transaction will be reversed.||Are you sure you want to cancel at this time?",
                     "Confirm Cancel", ICON::Question)
      .answer("&Yes");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
  // The one call is the reversal, since the charge is logged under UpdateCSAuthB. No answer is
  // queued and no message about a later attempt is expected, so it counts as approved and its row
  // is deleted.
  EXPECT_EQ(callsOf("ProcessCardTransaction").size(), 1u);
  EXPECT_EQ(company.count("CSAUTHB"), 0);
  EXPECT_EQ(company.count("ARINVB", "\"CheckNo\" = 'Card'"), 0) << "the change is not kept";
}

// Returns the ID from the record buffer that the add leaves filled, so it has to be read before
// another header is added.
Long addSale(ULong batch) {
  TestCompany::add(CSHEADB, [batch] {
    CSHB.BatchID = batch;
    CSHB.Date = TODAY();
  });
  return CSHB.RecordID;
}

// A gift-card line of a sale whose reversal failed, its text as the register keeps it.
Long addGiftLine(Long sale, const std::string& item, const std::string& number, const char* amount) {
  // Pads with blanks to 16 characters and would cut anything longer, which keeps the parts of the
  // line's text at fixed positions.
  auto field = [](std::string v) {
    v.resize(16, ' ');
    return v;
  };
  // Taken once and used twice, at the front of the text and as the key for the card number.
  // Reading the clock again for the second use could give a stamp that no longer deciphers the
  // number.
  const std::string stamp = giftLineStamp(TODAY(), CLOCK());
  // The two letters after "**GC" make the references differ: "**GCReload**" gives "GREFRe" and
  // "**GCIssue**" gives "GREFIs".
  const std::string text = stamp + field("GREF" + item.substr(4, 2)) + field("GAUTH") + field("S-77") +
                           encipherGiftLineCard(stamp, number);
  TestCompany::add(CSDETB, [&] {
    CSDB.HeaderID = sale;
    CSDB.ItemID = item;
    CSDB.Amount = Decimal::fromText(amount);
    CSDB.Text = text;
  });
  return CSDB.DetailID;
}

// What a batch list's opening finishes: gift-card lines and authorisations of failed
// reversals sent again silently, telephone authorisations sent, and the sales that have
// nothing left to wait for removed or given back to their register.
TEST_F(InvoiceCardTest, OpeningTheListFinishesLeftOverCardWork) {
  // This sale has two gift-card lines and a gift-card authorisation to reverse, plus an ordinary
  // line that must be left alone. All three reversals are approved, so its header can go.
  const Long done = addSale(100);
  addGiftLine(done, "**GCReload**", "6011000000000004", "25.00");
  addGiftLine(done, "**GCIssue**", "6011000000000012", "40.00");
  TestCompany::add(CSDETB, [done] {
    CSDB.HeaderID = done;
    CSDB.ItemID = "COFFEE";
    CSDB.Amount = 3;
  });
  cardtest::addAuthorisation(0, "PrePaid", "Sale", d("15"), done);
  const Long waiting = addSale(100);
  addGiftLine(waiting, "**GCReload**", "6011000000000020", "10.00");
  // The parked batches show the three outcomes. 103 is approved and becomes 3, 105 is refused and
  // stays 105, and 104 has nothing waiting and becomes 4 without a call.
  const Long phoned = addSale(103);
  const Long phonedRow = cardtest::addAuthorisation(0, "Credit", "<VoiceAuth>", d("88"), phoned);
  const Long refused = addSale(105);
  cardtest::addAuthorisation(0, "Credit", "<VoiceAuth>", d("12"), refused);
  const Long nothing = addSale(104);
  // In turn: the first sale's two lines and its authorisation, the second sale's line, the
  // two telephone authorisations.
  CardStandIns::answers() = {true, true, true, false, true, false};

  ar::batchListLeftoverCardWork();

  const auto& calls = CardStandIns::calls();
  // An ASSERT, because the loop and the checks below index six entries and would read past the end
  // of a shorter log.
  ASSERT_EQ(calls.size(), 6u);
  struct Sent {
    const char* kind;
    const char* code;
    const char* number;
    const char* amount;
    int quiet;
  };
  // The item's name becomes the code, so "**GCReload**" is sent as "VoidReload". The four
  // reversals go out with quiet 1, the two telephone authorisations with quiet 0. The order
  // matches the queued answers.
  const Sent expected[] = {
      {"Gift Card", "VoidReload", "6011000000000004", "25.00", 1}, {"Gift Card", "VoidIssue", "6011000000000012", "40.00", 1},
      {"Gift Card", "VoidSale", "4111111111111111", "15.00", 1},   {"Gift Card", "VoidReload", "6011000000000020", "10.00", 1},
      {"Credit Card", "VoiceAuth", "4111111111111111", "88.00", 0}, {"Credit Card", "VoiceAuth", "4111111111111111", "12.00", 0},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].kind, expected[i].kind);
    EXPECT_EQ(calls[i].code, expected[i].code);
    EXPECT_EQ(calls[i].number, expected[i].number);
    EXPECT_EQ(calls[i].amount, d(expected[i].amount));
    EXPECT_EQ(calls[i].quiet, expected[i].quiet);
  }
  EXPECT_EQ(calls[0].reference, "GREFRe");
  EXPECT_EQ(calls[0].authCode, "GAUTH");
  EXPECT_EQ(calls[0].invoiceRef, "S-77");
  EXPECT_EQ(calls[4].expYear, "26");
  EXPECT_EQ(calls[4].expMonth, "07");

  auto sale = [&](Long id) { return "\"HeaderID\" = " + std::to_string(id); };
  // Compares the RecordID column, so it also serves to find an authorisation by its own ID further
  // down.
  auto header = [&](Long id) { return "\"RecordID\" = " + std::to_string(id); };
  EXPECT_EQ(company.count("CSHEADB", header(done)), 0) << "nothing of the sale is left to reverse";
  EXPECT_EQ(company.count("CSDETB", sale(done)), 1) << "its other lines are not the card's";
  EXPECT_EQ(company.count("CSAUTHB", sale(done)), 0);
  EXPECT_EQ(company.count("CSHEADB", header(waiting) + " AND \"BatchID\" = 100"), 1);
  EXPECT_EQ(company.count("CSDETB", sale(waiting) + " AND \"ItemID\" = '**GCReload**'"), 1)
      << "a declined line waits for the next opening, unclaimed";
  // Approval replaces the marker "<VoiceAuth>" with the plain code and stores the processor's
  // reference. The refused one below keeps its marker, so it can still be told apart as unsent.
  EXPECT_EQ(company.count("CSAUTHB", header(phonedRow) + " AND \"TranCode\" = 'VoiceAuth' AND \"RefNo\" = 'V9001'"), 1);
  EXPECT_EQ(company.count("CSHEADB", header(phoned) + " AND \"BatchID\" = 3"), 1) << "back in its register's batch";
  EXPECT_EQ(company.count("CSAUTHB", sale(refused) + " AND \"TranCode\" = '<VoiceAuth>'"), 1);
  EXPECT_EQ(company.count("CSHEADB", header(refused) + " AND \"BatchID\" = 105"), 1);
  EXPECT_EQ(company.count("CSHEADB", header(nothing) + " AND \"BatchID\" = 4"), 1);
  EXPECT_TRUE(GLO.CARDNUMBER.blank());
}

// The road: a card-paid invoice saved, shown in the batch list with the card's last four
// digits, posted; the authorisation goes with it to the posted rows.
TEST_F(InvoiceCardTest, ACardPaidInvoiceIsSavedListedAndPostedWithItsAuthorisation) {
  // Starts from the batch list instead of the form, so the insert runs through the list's own
  // button and the saved invoice has to appear there before it can be posted.
  LineStandIns::queue() = {{"", "Repairs", 200, false}};
  Script list;
  list.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Weekly")
      .press("?Insert")
      .expectWindow(kAdding)
      .type("?EnteredCustomer", "1")
      .press("?LineInsert")
      .check("?ARIB:Prepaid")
      .run([this] { invoice = ARIB.InvoiceID; })
      .press("?Card")
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .run([&] {
        // Checked between saving and posting, while both rows are still in the batch tables. After
        // posting they have to be found in ARINV and CSAUTH instead.
        EXPECT_EQ(company.count("CSAUTHB", "\"InvoiceID\" = " + std::to_string(invoice)), 1);
        EXPECT_EQ(company.count("ARINVB", "\"CheckNo\" = 'Card'"), 1);
      })
      .pickRow("?Browse:2", 1)
      .expectText("?PayDescription", "* Prepaid by Credit Card XXXX1111")
      .press("?Post")
      .expectMessage("One invoice totalling 200.00 was posted from batch 4.", "Posting Complete")
      .answer(BUTTON::OK)
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(list, [] {
    // Cleared so that the list opens without a request left over from an earlier procedure.
    GLOBALREQUEST = 0;
    ar::BrowseARBatch();
  });
  EXPECT_EQ(company.count("ARINV", "\"InvoiceID\" = " + std::to_string(invoice) + " AND \"CheckNo\" = 'Card'"), 1);
  // Together with the next check this shows a move and not a copy: no row is left in the batch
  // table, and one stands in the posted table under the same invoice.
  EXPECT_EQ(company.count("CSAUTHB"), 0);
  EXPECT_EQ(company.count("CSAUTH", "\"InvoiceID\" = " + std::to_string(invoice)), 1);
}

}  // namespace
}  // namespace entrytest
