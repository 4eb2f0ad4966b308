// The cash receipt from the receipts hub's point of view: the work rows the builder leaves
// for this user, the pages of the receipt (read from its PDF) and its e-mail, received by a
// real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/companyblock.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/db/rows.h"
#include "platform/report/pagecheck.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "receipts/printing/receiptprinting.h"
#include "receipts/printing/tests/printing_company.h"

namespace printingtest {
namespace {

using namespace crv;
using namespace crv::ar::receiptprint;

class CashReceipt : public ::testing::Test {
 protected:
  // Made afresh for each test, as googletest builds a new fixture every time, so receipts of one
  // test do not reach the next.
  PrintingCompany co;

  // A batch of four: a check of River Works, cash of Acme, a card of River Works with its
  // authorisation, and a miscellaneous receipt from a walk-in payer.
  void fourReceipts() {
    // The check number has 12 characters on purpose: the work row keeps 10, so 104299887766 must
    // come out as 1042998877.
    check = co.receipt(5, 42, "125.50", "104299887766", [] { ARRB.Description = "March progress payment"; });
    // "cash" here and "Card" below are in mixed case to show that the payment line ignores the
    // case of these words.
    cash = co.receipt(5, 7, "80.00", "cash");
    card = co.receipt(5, 42, "60.00", "Card");
    // The payment is tied to this receipt's id. The number ends in 1111, the only digits the
    // printed line may show.
    PrintingCompany::cardPayment(card, "4111111111111111", "AUTH77");
    // Customer 0 has no name to look up, so the payer must come from MiscSource and the row gets
    // no address lines.
    misc = co.receipt(5, 0, "15.00", "", [] {
      ARRB.MiscReceipt = 1;
      ARRB.MiscSource = "Walk-in Payer";
    });
  }
  // The hub's "All": the batch highlighted.
  static void wholeBatch() {
    // ARBR is a global buffer, so it is cleared before the batch is set. The zero then selects the
    // whole batch, where a receipt number plus 0.9 would select one receipt.
    CLEAR(ARBR);
    ARBR.BatchID = 5;
    DECIMALVARIABLE = Decimal(0);
  }
  static std::vector<ARINVPRT_Rec> userRows(const char* user) {
    std::vector<ARINVPRT_Rec> rows;
    db::collect(rows, &ARINVPRT_Rec::KEYUSER, [&](ARINVPRT_Rec& k) { k.UserID = user; },
                [&](const ARINVPRT_Rec& r) { return r.UserID.clip() == user; });
    return rows;
  }
  std::string printSilently() {
    // Sends the report straight to its PDF without a previewer, which is why the empty script is
    // enough. The flag is global and is put back afterwards, as the mail tests need the previewer.
    UNIVERSALREPORT = 1;
    ui::Script s;
    ui::runWithScript(s, [] {
      // The builder goes first: it fills the work rows that the print then reads.
      CreateARInvPrtRec();
      PrintCashReceipt();
    });
    UNIVERSALREPORT = 0;
    return co.pdfText(co.ownPdf("Cash Receipt.pdf"));
  }

  // Receipt numbers set by fourReceipts; they stay 0 in a test that does not call it.
  Long check = 0, cash = 0, card = 0, misc = 0;
};

TEST_F(CashReceipt, TheBuilderWritesOneRowPerReceiptForThisUserAndLeavesOtherUsersAlone) {
  fourReceipts();
  // One row of another user and one stale row of this user are planted. Finding exactly four rows
  // for ABC afterwards proves that 998 was removed before the new rows were written, while the row
  // of XYZ must survive.
  TestCompany::add(ARINVPRT, [] {
    ARIP.UserID = "XYZ";
    ARIP.InvoiceID = 999;
  });
  TestCompany::add(ARINVPRT, [] {
    ARIP.UserID = "ABC";
    ARIP.InvoiceID = 998;  // an earlier print of this user
  });
  wholeBatch();
  ui::Script s;
  ui::runWithScript(s, [] { CreateARInvPrtRec(); });

  const std::vector<ARINVPRT_Rec> rows = userRows("ABC");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].InvoiceID, check);
  EXPECT_EQ(rows[0].InvoiceNo.clip(), std::to_string(check));
  EXPECT_EQ(rows[0].BatchNo.clip(), "5");
  EXPECT_EQ(rows[0].CheckNo.clip(), "1042998877") << "cut to 10";
  EXPECT_EQ(rows[0].Amount.value(), dec("125.50"));
  EXPECT_EQ(rows[0].Memo.clip(), "March progress payment");
  EXPECT_EQ(rows[0].AddressLine1.clip(), "River Works");
  EXPECT_EQ(rows[0].AddressLine2.clip(), "1 Mill Lane");
  EXPECT_EQ(rows[0].AddressLine3.clip(), "ME  04102") << "no city: state and code, moved up";
  EXPECT_TRUE(rows[0].AddressLine4.blank());
  EXPECT_EQ(rows[1].AddressLine1.clip(), "Acme Builders");
  EXPECT_EQ(rows[1].AddressLine2.clip(), "Bangor, ME  04401");
  EXPECT_EQ(rows[3].AddressLine1.clip(), "Walk-in Payer");
  EXPECT_TRUE(rows[3].AddressLine2.blank());
  EXPECT_EQ(userRows("XYZ").size(), 1u) << "another user's print stays";
  EXPECT_EQ(CoName.clip(), "Harbor Ridge Builders");
  EXPECT_EQ(CoLine1.clip(), "12 Quay Road");
  EXPECT_EQ(CoLine2.clip(), "Portland, ME  04101");
  EXPECT_EQ(CoLine3.clip(), "Phone: 207-555-0100") << "the phone line moves up";
}

TEST_F(CashReceipt, EachReceiptPrintsOnItsOwnPageWithItsPaymentLine) {
  fourReceipts();
  wholeBatch();
  const std::string text = printSilently();
  ASSERT_FALSE(text.empty());
  int pages = 1;
  // Form feeds part the pages in the extracted text and may also close the last one, so four pages
  // can count as 4 or 5.
  for (char c : text)
    if (c == '\f') ++pages;
  EXPECT_GE(pages, 4);
  for (const char* s : {"RECEIPT", "RECEIVED FROM:", "River Works", "Check 1042998877", "$125.50", "Cash",
                        "Credit Card: ****1111", "Walk-in Payer", "03/07/26", "March progress payment"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find("JOB:"), std::string::npos) << "no receipt has a job";
  ASSERT_GE(co.pages.size(), 4u);
  // ADD_FAILURE does not stop the test, so one run reports the layout faults of all pages
  // together.
  for (const crv::report::Page& page : co.pages)
    for (const std::string& fault : crv::report::pageFaultLines(page)) ADD_FAILURE() << fault;
}

TEST_F(CashReceipt, WithoutItsAuthorisationACardReceiptSaysCreditCard) {
  // No cardPayment is added for this receipt, so there are no digits to mask and the line falls
  // back to the plain words.
  co.receipt(5, 42, "60.00", "CARD");
  wholeBatch();
  const std::string text = printSilently();
  EXPECT_NE(text.find("Credit Card"), std::string::npos) << text;
  EXPECT_EQ(text.find("****"), std::string::npos);
}

class CashReceiptMail : public CashReceipt {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", ini_));
    // The test server picks its port at run time, so the port is written to the settings file
    // before each test.
    ASSERT_TRUE(PUTINI("Email", "Port", std::to_string(server_.port()), ini_));
    mail::PDFEmailerSetup setup;
    setup.settingsFile = ini_;
    setup.sender = {"office@harborridge.example", "Pat Clerk"};
    mail::setPDFEmailerSetup(setup);
  }
  // The mail setup is process-wide; resetting it keeps later tests from using this server and
  // sender.
  void TearDown() override { mail::setPDFEmailerSetup({}); }

  // The hub's print of the highlighted receipt, e-mailed from the previewer.
  void emailFromPreview() {
    GLO.PRINTPREVIEW = 1;
    ui::Script s;
    // The mail is sent from the previewer, so PRINTPREVIEW must be on. The wait window is only
    // expected, with no answer given.
    s.expectWindow("Print Preview").press("?Email");
    s.expectWindow("Please Wait...");
    ui::runWithScript(s, [] {
      CreateARInvPrtRec();
      PrintCashReceipt();
    });
  }

  mail::testing::SmtpTestServer server_;
  std::string dir_ = mail::testing::freshFolder("cashreceiptmail");
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string ini_ = mail::emailSettingsFile(dir_);
};

TEST_F(CashReceiptMail, OneReceiptGoesToItsCustomerWithTheReceiptSubject) {
  fourReceipts();
  MM.TOADDRESS = "someone@else.example";  // another report's recipient must not be used
  // The fraction marks a receipt that is still in a batch: receipt 12 would be passed as 12.9.
  DECIMALVARIABLE = Decimal(check) + dec("0.9");
  emailFromPreview();
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], mail::testing::json::array({mail::testing::json::array({"River Works", "ap@riverworks.example"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Receipt from Harbor Ridge Builders");
  // The first part of the message is the text, the second the attached PDF.
  const std::string body = mail::testing::partBytes(msgs[0]["parts"][0]);
  EXPECT_NE(body.find("Please see the attached receipt."), std::string::npos) << body;
  EXPECT_NE(body.find("Pat Clerk"), std::string::npos) << "the signature";
  EXPECT_EQ(msgs[0]["parts"][1]["content_type"], "application/pdf");
  EXPECT_EQ(msgs[0]["parts"][1]["filename"], "Cash Receipt.pdf");
}

TEST_F(CashReceiptMail, ABatchOfSeveralPayersGoesToTheCompanyNeverToOneOfThem) {
  fourReceipts();
  // The batch holds receipts of River Works, Acme and a walk-in payer, so no single customer may
  // receive the file with the others' payments in it. The company name in the expected recipient
  // tells it apart from the sender, Pat Clerk.
  wholeBatch();
  emailFromPreview();
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"],
            mail::testing::json::array({mail::testing::json::array({"Harbor Ridge Builders", "office@harborridge.example"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Receipt from Harbor Ridge Builders") << "never \"Invoice from\"";
}

}  // namespace
}  // namespace printingtest
