// The customer's cash receipt: one page per work row of this user (CreateARInvPrtRec), with
// the company heading, who paid, how, how much and for which job.
#include <string>

#include "frame/companyblock.h"
#include "frame/reportrun.h"
#include "frame/userrights.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/editors.h"
#include "receipts/printing/receiptfiles.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {

namespace {

using report::bind;
using report::Rect;

// The \r is the line break between the two sentences; mailText() adds the user's signature after
// another one.
constexpr std::string_view kThanks = "Please see the attached receipt.\rThank you for your business!";

// Prints one page per work row. layout() binds the controls once to Row, PaymentMethod and
// JobString, and TakeRecord() then refills those same fields for each row before it prints. The
// mail fields are filled along the way and copied to output at the end by mailText().
class CashReceipt : public ar::OnceReportFrame {
 public:
  CashReceipt() : OnceReportFrame("PrintCashReceipt", Rpt) {
    progressId = "P424$PROGRESSWINDOW";
    countedTable = &ARCUST;
    layout();
  }

 private:
  report::Report Rpt;
  // The controls are bound to the fields of this very object, so a row has to be copied into it; a
  // different record object would not reach the page.
  ARINVPRT_Rec Row{};
  Str<60> PaymentMethod, JobString;
  report::Id Image = 0, Amount = 0, JobLabel = 0, Space = 0;
  std::vector<report::Id> CompanyText;

  void layout() {
    Rpt.title = "PrintCashReceipt";
    Rpt.defaultFont = report::Font{"Arial", 10};
    Rpt.setDetailArea({500, 6800, 7500, 3000});
    const report::Id h = Rpt.setHeader({500, 500, 7500, 6200});
    Image = Rpt.addImage(h, "?Image1", {0, 0, 1500, 850}, "").id;
    CompanyText.push_back(Rpt.addString(h, "?CoName", {1000, 0, 4500, 220}, "@s50", bind(CoName)).id);
    Rpt.control(CompanyText.back()).font.bold = true;
    Str<60>* lines[] = {&CoLine1, &CoLine2, &CoLine3, &CoLine4, &CoLine5};
    for (int i = 0; i < 5; ++i)
      CompanyText.push_back(
          Rpt.addString(h, "?CoLine" + std::to_string(i + 1), {1000, 230 + i * 190, 4500, 180}, "@s50", bind(*lines[i])).id);
    Rpt.addString(h, "?CoLine7", {1000, 1180, 4500, 180}, "@s50", bind(CoLine7));
    Rpt.addString(h, "?CoLine6", {1000, 1370, 4500, 180}, "@s50", bind(CoLine6));
    Rpt.addLabel(h, {5600, 0, 1900, 300}, "RECEIPT").font = report::Font{"Arial", 18, true};
    Rpt.addLabel(h, {4200, 1700, 1500, 200}, "RECEIPT DATE:");
    Rpt.addString(h, "?ARIP:InvoiceDate", {5800, 1700, 1500, 200}, "@d01", bind(Row.InvoiceDate));
    Rpt.addLabel(h, {0, 2000, 1600, 200}, "RECEIVED FROM:");
    Str<50>* to[] = {&Row.AddressLine1, &Row.AddressLine2, &Row.AddressLine3,
                     &Row.AddressLine4, &Row.AddressLine5, &Row.AddressLine6};
    for (int i = 0; i < 6; ++i)
      Rpt.addString(h, "?ARIP:AddressLine" + std::to_string(i + 1), {1700, 2000 + i * 190, 4500, 180}, "@s50", bind(*to[i]));
    Rpt.addBox(h, {0, 3300, 7500, 400});
    Rpt.addLabel(h, {100, 3400, 1800, 200}, "PAYMENT METHOD:");
    Rpt.addString(h, "?PaymentMethod", {2000, 3400, 5400, 200}, "@s60", bind(PaymentMethod));
    Rpt.addBox(h, {0, 3800, 7500, 400});
    Rpt.addLabel(h, {100, 3900, 1800, 200}, "AMOUNT RECEIVED:");
    Amount = Rpt.addString(h, "?ARIP:Amount", {2000, 3900, 2000, 200}, "@n$15.2", bind(Row.Amount)).id;
    Rpt.addLabel(h, {0, 4400, 1600, 200}, "DESCRIPTION:");
    Rpt.addText(h, "?ARIP:Memo", {1700, 4400, 5800, 600}, bind(Row.Memo), false);
    JobLabel = Rpt.addLabel(h, {0, 5100, 1600, 200}, "JOB:").id;
    Rpt.addString(h, "?JobString", {1700, 5100, 5800, 200}, "@s60", bind(JobString));
    const report::Id f = Rpt.setFooter({500, 10200, 7500, 300});
    Rpt.addString(f, "?REPORTFOOTERMESSAGE", {0, 0, 7500, 200}, "@s100", bind(REPORTFOOTERMESSAGE));
    // The whole receipt stands in the header, and this band has no controls. Printing it once per
    // row brings out the page, and the page break after it gives the next row a page of its own.
    Space = Rpt.addDetail("?Space", 100);
    Rpt.setPageAfter(Space, true);
  }

  void companyAndLogo() {
    fillCompanyBlock(false, 7);
    placeLogo(Rpt, Image, CompanyText);
  }

  // Turns the check number into the payment text. Blank gives an empty line, CARD gives "Credit
  // Card: ****1234" or plain "Credit Card" when no card payment is found for the receipt, CASH
  // gives "Cash", and a number such as 1052 gives "Check 1052". The words must be tested before
  // the last branch, or a card payment would print as "Check CARD".
  void paymentLine() {
    const std::string check = Row.CheckNo.clip();
    if (check.empty()) {
      PaymentMethod = "";
    } else if (isCard(check)) {
      const CardPayment card = cardPaymentOf(Row.InvoiceID);
      PaymentMethod = card.found ? "Credit Card: ****" + card.lastFour : std::string("Credit Card");
    } else if (isCash(check)) {
      PaymentMethod = "Cash";
    } else {
      PaymentMethod = "Check " + check;
    }
  }

  // Sets the job text and shows or hides its caption. One report object serves all rows, so the
  // caption must be shown again after a row without a job has hidden it. Job J100 named Roof
  // repair prints as "(J100) Roof repair".
  void jobLine() {
    if (Row.JobID.blank()) {
      Rpt.hide(JobLabel);
      JobString = "";
      return;
    }
    Rpt.unhide(JobLabel);
    JCHEADER_Rec job;
    CLEAR(job);
    db::find(job, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = Row.JobID; });
    JobString = "(" + Row.JobID.clip() + ") " + job.JobName.clip();
  }

  void TakeRecord() override {
    EMAILME = 0;
    ar::PDFRequestFlag = 0;
    companyAndLogo();
    output.pdfFile = userPdfFile("Cash Receipt.pdf");
    PDFFILENAME = output.pdfFile;
    // layout() gives the amount a dollar picture; this replaces it when the system has a currency
    // picture set. It has to happen before the first row prints.
    if (SYS.CurrencyPicture != 0) Rpt.setPicture(Amount, EDITCURRENCY(Decimal(0), "Token", "n$18.2").clip());

    // A non-zero DECIMALVARIABLE turns off the change of mail address after the loop.
    const bool one = !DECIMALVARIABLE.value().isZero();
    const std::string subject = "Receipt from " + COMPANYNAME.clip();
    // -1 means that no row has been seen yet; 0 cannot serve, because it marks a row without a
    // customer. With customers 12, 12 and 15, the first row stores 12 and the third sets
    // oneCustomer to false.
    Long firstCustomer = -1;
    bool oneCustomer = true;
    ARCUST_Rec customer;
    CLEAR(customer);
    db::forEach(
        &ARINVPRT_Rec::KEYUSER, [](ARINVPRT_Rec& k) { k.UserID = USERID.view(); },
        [](const ARINVPRT_Rec& r) { return r.UserID == USERID; },
        [&](const ARINVPRT_Rec& r) {
          Row = r;
          jobLine();
          // Cleared for each row, so that the mail address of the payer before does not carry over
          // to this one.
          CLEAR(customer);
          if (Row.CustomerID != 0)
            db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = Row.CustomerID; });
          else
            customer.CustomerName = Row.ShipToName.view();
          paymentLine();
          if (firstCustomer == -1) firstCustomer = Row.CustomerID;
          else if (firstCustomer != Row.CustomerID) oneCustomer = false;
          if (!Print(Space)) return false;
          // These globals are overwritten after each printed row, so when the loop ends they
          // describe the last payer printed. A row without a customer has no address to take and
          // is named by its first address line.
          ReceiptMailAddress = "";
          ReceiptMailName = "";
          ReceiptMailSubject = subject;
          if (Row.CustomerID != 0) {
            ReceiptMailAddress = customer.Email.clip();
            ReceiptMailName = spokenName(customer.CustomerName.view());
          } else {
            ReceiptMailName = Row.AddressLine1.view();
          }
          return true;
        });
    // A whole batch goes to its customer only when every receipt is that customer's;
    // receipts of several payers go to the company's own address, never to one of them.
    if (!one && !oneCustomer) {
      USERFILE_Rec user;
      (void)readOwnUser(user);  // blank when it cannot be read
      // Replaces the last payer's address and name; the subject is the same for all rows and
      // stays.
      ReceiptMailAddress = user.Email.clip();
      ReceiptMailName = COMPANYNAME.view();
    }
    // Must come last, since it copies the ReceiptMail globals into output. Called before the
    // change above, it would keep the last payer's address for a mixed batch.
    mailText();
  }

  void mailText() {
    USERFILE_Rec user;
    (void)readOwnUser(user);  // blank when it cannot be read
    std::string text(kThanks);
    if (!user.Signature.blank()) text += "\r" + user.Signature.clip();
    ReceiptMailText = text;
    output.ownEmail = true;
    output.emailAddress = ReceiptMailAddress.clip();
    output.emailName = ReceiptMailName.clip();
    output.emailSubject = ReceiptMailSubject.clip();
    output.emailText = ReceiptMailText.clip();
  }
};

}  // namespace

void PrintCashReceipt() {
  CashReceipt r;
  r.Run();
}

}  // namespace crv::ar::receiptprint
