// The card return of a tagged receipt in the void list, with the card form and the card
// processor replaced for the test's length, and the list's header sorts and shading.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/components/crypto/keys.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browseinvoicevoid.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crv::ar::CARDMOD;

// What the globals held at the moment the list handed over to the card form or the processor. Both
// are called without arguments, so these globals are the only way the request reaches them, and a
// copy is needed because later steps overwrite them.
struct CardCall {
  std::string tranCode;
  std::string invoiceNo;
  std::string kind;
  Decimal amount;
  Decimal limit;
  Long postedReceipt = 0;
  std::string cardNumber;
  std::string expMonth, expYear;
  std::string refNo, authCode;
};
std::vector<CardCall> formCalls;
std::vector<CardCall> processorCalls;
bool approve = true;

// Gathers the request from several places: the CARDMOD fields, ReportFilter for the kind of
// payment, DECIMALVARIABLE for the amount, the CSAB buffer for the receipt and GLO for the card
// and its references. Text is clipped so that it compares equal to plain literals.
CardCall noted() {
  CardCall c;
  c.tranCode = CARDMOD.CardTranCode.clip();
  c.invoiceNo = CARDMOD.CardInvoiceNo.clip();
  c.kind = ReportFilter.clip();
  c.amount = DECIMALVARIABLE;
  c.limit = Decimal(CARDMOD.CardAmountLimit);
  c.postedReceipt = CSAB.PostedReceiptID;
  c.cardNumber = GLO.CARDNUMBER.clip();
  c.expMonth = CARDMOD.CardExpMonth.clip();
  c.expYear = CARDMOD.CardExpYear.clip();
  c.refNo = GLO.REFNO.clip();
  c.authCode = GLO.AUTHCODE.clip();
  return c;
}

// The card payment form: the return approved and stored as the card form stores it.
void cardFormStandIn() {
  // Noted first, before the row added below fills the same CSAB buffer the caller used for its
  // request.
  formCalls.push_back(noted());
  // These two are copied out for the same reason: the callback below writes them back into the
  // buffer they came from.
  const Long posted = CSAB.PostedReceiptID;
  const std::string invoiceNo = CSAB.InvoiceNo.clip();
  TestCompany::add(CSAUTHB, [&] {
    CSAB.PostedReceiptID = posted;
    CSAB.InvoiceNo = invoiceNo;
    CSAB.ReceiptID = posted;
    CSAB.Amount = DECIMALVARIABLE;
    CSAB.TranCode = "Return";
    CSAB.RefNo = "RET-77";
    CSAB.AuthCode = "A-77";
    CSAB.Date = DATE(4, 3, 2026);
    // Hundredths of a second since midnight, counted from 1: 12:35 is 45,300 seconds, so 4,530,000
    // hundredths, plus one.
    CSAB.Time = 4530000 + 1;  // 12:35:00
    // Date and time take part in the enciphering, so both must be set before this line. The void
    // later reads the number back from this row, and a different date or time in it would not
    // match what was used here.
    CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, "4111111111111111");
    CSAB.ExpDate = encipherCardExpiry(CSAB.Date, CSAB.Time, "27", "09");
  });
  // Tells the list that the form was completed rather than cancelled.
  GLOBALRESPONSE = RequestCompleted;
}

// The answer goes back through GLO.REFNO: filled means approved, blank means declined. The request
// has to be noted first, because on entry the same field carries the reference of the return being
// voided.
void processorStandIn() {
  processorCalls.push_back(noted());
  GLO.REFNO = approve ? "VOID-1" : "";
  ReportFilter = "";
}

class VoidCardReturnTest : public ::testing::Test {
 protected:
  VoidCardReturnTest() {
    crypto::createKeyFile(co.company.file("Company.key"));
    forgetCardKey();
    formCalls.clear();
    processorCalls.clear();
    approve = true;
  }
  ~VoidCardReturnTest() override { forgetCardKey(); }

  // Adds a posted receipt and returns its number. What makes it a card receipt is the CSAUTH row
  // pointing at that number; without one, tagging asks nothing.
  Long receipt(Decimal amount, bool byCard, Long customer = 1, Date date = DATE(4, 2, 2026)) {
    TestCompany::add(ARRCPT, [&] {
      ARR.CustomerID = customer;
      ARR.ReceiptDate = date;
      ARR.Amount = amount;
      ARR.Posted = 1;
      ARR.ARAccount = "1200";
    });
    const Long n = ARR.ReceiptNumber;
    if (byCard) {
      TestCompany::add(CSAUTH, [&] {
        CSA.ReceiptID = n;
        CSA.Amount = amount;
      });
    }
    return n;
  }
  static void run(Script& s) {
    runWithScript(s, [] {
      GLOBALREQUEST = 0;
      BrowseInvoiceVoid();
    });
  }
  // Confirms the window and moves to its second tab, where the receipts are. It returns the script
  // so that a test can go on chaining.
  static Script& toReceipts(Script& s) {
    return s.expectWindow("Automatic Invoice/Receipt Voiding").choose("?SHEET", 2);
  }

  crvtest::ReceiptCompany co;
  // Each replaces the named procedure for as long as the object lives. Declared after the company,
  // they are destroyed before it.
  abc::StandInProcedure cardForm{CRV_PROCEDURE_AS(cardFormStandIn, "UpdateCSAuthB")};
  abc::StandInProcedure processor{CRV_PROCEDURE_AS(processorStandIn, "ProcessCardTransaction")};
};

// The bars are line breaks in the message. The amount is part of the text, so this fits only a
// receipt of 1,234.50.
const char* const kOffer =
    "This receipt was paid using a credit card. Would you|like to process a credit card return for the amount|of "
    "1,234.50?";

TEST_F(VoidCardReturnTest, AReturnOnTaggingIsVoidedOnUntaggingAndWhatTheProcessorIsSent) {
  const Long n = receipt(Decimal::fromText("1234.50"), true);
  Script s;
  toReceipts(s)
      .press("?DASTAG:2")
      .expectMessage(kOffer, "Return Amount to Credit Card?", ICON::Question)
      .answer("&Yes")
      .run([] { EXPECT_EQ(CARDMOD.CardAmountLimit, Decimal(0)) << "the limit goes back after the form"; })
      .press("?DASTAG:2")
      .expectMessage("The credit card return will now be voided.", "Voiding Return", ICON::Information)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  run(s);
  ASSERT_EQ(formCalls.size(), 1u);
  EXPECT_EQ(formCalls[0].tranCode, "Return");
  EXPECT_EQ(formCalls[0].kind, "Credit Card");
  EXPECT_EQ(formCalls[0].amount, Decimal::fromText("1234.50"));
  EXPECT_EQ(formCalls[0].limit, Decimal(99999999));
  EXPECT_EQ(formCalls[0].postedReceipt, n);
  EXPECT_FALSE(formCalls[0].invoiceNo.empty());
  ASSERT_EQ(processorCalls.size(), 1u);
  const CardCall& v = processorCalls[0];
  EXPECT_EQ(v.tranCode, "VoidReturn");
  EXPECT_EQ(v.kind, "Credit Card");
  EXPECT_EQ(v.cardNumber, "4111111111111111") << "the stored number deciphered";
  EXPECT_EQ(v.expYear, "27");
  EXPECT_EQ(v.expMonth, "09");
  EXPECT_EQ(v.refNo, "RET-77");
  EXPECT_EQ(v.authCode, "A-77");
  // The number itself is not fixed by the test; it only has to be filled and the same for the
  // return and its void.
  EXPECT_EQ(v.invoiceNo, formCalls[0].invoiceNo);
  EXPECT_EQ(v.amount, Decimal::fromText("1234.50"));
  EXPECT_EQ(co.company.count("CSAUTHB"), 0) << "an approved void removes the return";
  EXPECT_TRUE(GLO.CARDNUMBER.blank()) << "the clear number is not kept";
}

TEST_F(VoidCardReturnTest, ADeclinedVoidWaitsUnderBatch100) {
  receipt(Decimal::fromText("1234.50"), true);
  // Affects the void alone, so the return is still made and stored before the processor declines.
  approve = false;
  Script s;
  toReceipts(s)
      .press("?DASTAG:2")
      .expectMessage(kOffer)
      .answer("&Yes")
      .press("?DASTAG:2")
      .expectMessage("The credit card return will now be voided.")
      .answer(BUTTON::OK)
      .expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
      .answer(BUTTON::OK)
      .press("?CLOSE");
  run(s);
  ASSERT_EQ(co.company.count("CSHEADB", "\"BatchID\" = 100"), 1);
  EXPECT_EQ(co.company.count("CSAUTHB", "\"ReceiptID\" = 0 AND \"HeaderID\" <> 0"), 1);
}

// Row 1 is the 100.00 receipt without a card, row 2 the 200.00 one with a card. Row 1 is clicked
// twice, so it is untagged again before row 2 is tried.
TEST_F(VoidCardReturnTest, NoCardNoQuestionAndNoAnswerNoReturn) {
  receipt(100, false);
  receipt(200, true);
  Script s;
  toReceipts(s)
      .pickRow("?BROWSE:2", 1)  // a click in the tag column: no card, nothing asked
      .pickRow("?BROWSE:2", 1)
      .pickRow("?BROWSE:2", 2)
      .expectMessage(
          "This receipt was paid using a credit card. Would you|like to process a credit card return for the amount|of "
          "200.00?")
      .answer("&No")
      .pickRow("?BROWSE:2", 2)  // untagged: no return was made, nothing is said
      .press("?DASTAGALL:2")    // tagging all never offers a return
      .press("?CLOSE");
  run(s);
  EXPECT_TRUE(formCalls.empty());
  EXPECT_TRUE(processorCalls.empty());
}

// A return given at tagging is taken back whenever its receipt leaves the tag set without
// being voided: untag all, a tab switch, closing the window.
TEST_F(VoidCardReturnTest, AReturnIsTakenBackWhenTheVoidDoesNotGoAhead) {
  receipt(Decimal::fromText("1234.50"), true);
  struct Case {
    const char* name;
    std::function<void(Script&)> leave;
  };
  const Case cases[] = {
      {"untag all", [](Script& s) { s.press("?DASUNTAGALL:2"); }},
      {"tab switch", [](Script& s) { s.choose("?SHEET", 1); }},
      {"close", [](Script& s) { s.press("?CLOSE"); }},
  };
  // One receipt serves all three cases: each void removes the stored return and the receipt itself
  // is not voided, so the next pass is offered a return again. The processor's calls are emptied
  // each time so that the count of one belongs to the current case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    processorCalls.clear();
    Script s;
    toReceipts(s).press("?DASTAG:2").expectMessage(kOffer).answer("&Yes");
    c.leave(s);
    s.expectMessage("The credit card return will now be voided.", "Voiding Return").answer(BUTTON::OK);
    // In the close case the window has already been told to close.
    if (std::string(c.name) != "close") s.press("?CLOSE");
    run(s);
    ASSERT_EQ(processorCalls.size(), 1u);
    EXPECT_EQ(processorCalls[0].tranCode, "VoidReturn");
    EXPECT_EQ(co.company.count("CSAUTHB"), 0);
  }
}

TEST_F(VoidCardReturnTest, HeadersSortTheListsAndRowsStayShaded) {
  // Entered out of order on purpose. By key the list shows 100, 200, 300, customer 1 before
  // customer 2; by date it shows 300, 200, 100. Rising amounts match the key order, so after the
  // first click on Amount only the header's [+] tells the two apart.
  receipt(300, false, 2, DATE(4, 1, 2026));
  receipt(100, false, 1, DATE(4, 9, 2026));
  receipt(200, false, 1, DATE(4, 5, 2026));
  // Reads the list as displayed, rows counted from 1, so it can only be called from a script step
  // while the window is open.
  auto amounts = [] {
    std::vector<std::string> out;
    Control& list = topWindow()["?BROWSE:2"];
    for (int i = 1; i <= list.rowCount(); ++i) out.push_back(list.cellText(i, 6));
    return out;
  };
  // Shading belongs to the position and not to the record: the second row is grey whatever it
  // holds. That is why it is checked again after the order has been reversed.
  auto shaded = [] {
    Control& list = topWindow()["?BROWSE:2"];
    EXPECT_EQ(list.row(1).cells[2].colors.bg, COLOR::None);
    EXPECT_EQ(list.row(2).cells[2].colors.bg, COLOR::BtnFace);
    EXPECT_EQ(list.row(3).cells[2].colors.bg, COLOR::None);
  };
  Script s;
  toReceipts(s)
      .run([&] { EXPECT_EQ(amounts(), (std::vector<std::string>{"100.00", "200.00", "300.00"})); })
      .run(shaded)
      .clickHeader("?BROWSE:2", 6)
      .run([&] {
        EXPECT_EQ(topWindow()["?BROWSE:2"].column(6).header, "Amount[+]");
        EXPECT_EQ(amounts(), (std::vector<std::string>{"100.00", "200.00", "300.00"}));
      })
      .clickHeader("?BROWSE:2", 6)
      .run([&] {
        EXPECT_EQ(topWindow()["?BROWSE:2"].column(6).header, "Amount[-]");
        EXPECT_EQ(amounts(), (std::vector<std::string>{"300.00", "200.00", "100.00"}));
      })
      .run(shaded)
      .clickHeader("?BROWSE:2", 4)  // by date
      .run([&] { EXPECT_EQ(amounts(), (std::vector<std::string>{"300.00", "200.00", "100.00"})); })
      .type("?LOCATOR:2", "04/09")  // the locator searches the sorted column
      .expectSelected("?BROWSE:2", 3)
      .clickHeader("?BROWSE:2", 1)  // the tag column does not sort
      .run([&] { EXPECT_EQ(topWindow()["?BROWSE:2"].column(4).header, "Date[+]"); })
      .press("?DASTAGALL:2")  // a reload keeps the header's order
      .run([&] { EXPECT_EQ(amounts(), (std::vector<std::string>{"300.00", "200.00", "100.00"})); })
      .run([] { topWindow()["?BROWSE:2"].column(3).width = 300; })
      .fitColumn("?BROWSE:2", 3)  // a double-click on the divider fits the name column
      .run([] { EXPECT_LT(topWindow()["?BROWSE:2"].column(3).width, 300); })
      .clickHeader("?BROWSE:2", 6, KEY::Shift)
      .run([&] {
        EXPECT_EQ(topWindow()["?BROWSE:2"].column(6).header, "Amount");
        EXPECT_EQ(amounts(), (std::vector<std::string>{"100.00", "200.00", "300.00"})) << "the key order again";
      })
      .press("?CLOSE");
  run(s);
}

}  // namespace
