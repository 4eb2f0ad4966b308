#include "cards/updatecsauthb.h"

#include <array>
#include <string>
#include <string_view>

#include "cards/cardprocessor.h"
#include "cards/cardswipe.h"
#include "cards/windowkeys.h"
#include "frame/amountkeypad.h"
#include "frame/cardrequest.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

constexpr Long kFromReceivables = 99999;
constexpr int kNoLimit = 99999999;

constexpr std::array<std::string_view, 6> kEntries{"?MOD:CardNumber",      "?MOD:FirstName",
                                                   "?MOD:LastName",        "?MOD:ExpirationMonth",
                                                   "?MOD:ExpirationYear",  "?MOD:SecurityCode"};
// Shown for credit cards only.
constexpr std::array<std::string_view, 9> kCreditOnly{
    "?MOD:FirstName",       "?MOD:FirstName:Prompt", "?MOD:LastName", "?MOD:LastName:Prompt",
    "?MOD:ExpirationMonth", "?MOD:ExpirationYear",   "?Expiration:Prompt", "?MOD:SecurityCode",
    "?MOD:SecurityCode:Prompt"};

std::string_view kindOfTranType(std::string_view tranType) {
  if (tranType == "Debit") return "Debit Card";
  if (tranType == "PrePaid") return "Gift Card";
  return "Credit Card";
}

std::string_view tranTypeOfKind(std::string_view kind) {
  if (kind == "Debit Card") return "Debit";
  if (kind == "Gift Card") return "PrePaid";
  return "Credit";
}

// Everything clear the form or the request held about the card.
void wipeClearCardData() {
  CARDMOD.CardNumber = "";
  CARDMOD.CardSwipeCopy = "";
  CARDMOD.CardSwipe = "";
  CARDMOD.FirstName = "";
  CARDMOD.LastName = "";
  CARDMOD.ExpirationMonth = "";
  CARDMOD.ExpirationYear = "";
  CARDMOD.SecurityCode = "";
  CARDMOD.CardExpMonth = "";
  CARDMOD.CardExpYear = "";
  GLO.CARDNUMBER = "";
}

class CardPaymentForm {
 public:
  CardPaymentForm() {
    Window& w = QuickWindow;
    w.at(0, 0, 267, 150).icon("pos.ico");
    w.prompt("?DECIMALVARIABLE:Prompt", "Amount to Process").at(160, 6);
    w.entry("?DECIMALVARIABLE", DECIMALVARIABLE, "@n-15.2").at(160, 16, 100, 12).right();
    addAmountKeypad(w, 160, 32);
    w.string("?SWIPEPROMPT", "Swipe Card or Enter Card Number").at(6, 6);
    w.prompt("?MOD:CardNumber:Prompt", "Card Number").at(6, 18);
    w.entry("?MOD:CardNumber", CARDMOD.CardNumber, "@s200").at(60, 18, 90, 10);
    w.prompt("?MOD:FirstName:Prompt", "First Name").at(6, 32);
    w.entry("?MOD:FirstName", CARDMOD.FirstName, "@s20").at(60, 32, 90, 10);
    w.prompt("?MOD:LastName:Prompt", "Last Name").at(6, 46);
    w.entry("?MOD:LastName", CARDMOD.LastName, "@s20").at(60, 46, 90, 10);
    w.prompt("?Expiration:Prompt", "Expiration MM YY").at(6, 60);
    w.entry("?MOD:ExpirationMonth", CARDMOD.ExpirationMonth, "@s2").at(60, 60, 16, 10).autoTab();
    w.entry("?MOD:ExpirationYear", CARDMOD.ExpirationYear, "@s2").at(80, 60, 16, 10).autoTab();
    w.prompt("?MOD:SecurityCode:Prompt", "Security Code").at(6, 74);
    // The security code is a secret: masked on the screen, never kept.
    w.entry("?MOD:SecurityCode", CARDMOD.SecurityCode, "@s5").at(60, 74, 30, 10).password();
    w.button("?OK", "Submit").at(6, 120, 45, 16).tip("Accept data and close the window").def();
    w.button("?CANCEL", "Cancel").at(56, 120, 45, 16);
    w.button("?VOICE", "Voice Authorization").at(106, 120, 50, 16);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The card entry as the reader or the clerk left it.
  void takeCardNumber() {
    Window& w = QuickWindow;
    const std::string entry = CARDMOD.CardNumber.clip();
    if ((entry.starts_with(";") && ReportFilter == "Credit Card") ||
        (entry.starts_with("%") && ReportFilter == "Gift Card")) {
      MESSAGE(entry.starts_with(";") ? "The swiped card is NOT a Credit Card!" : "This swiped card is NOT a Gift Card!");
      CARDMOD.CardNumber = "";
      DISPLAY("?MOD:CardNumber");
      SELECT("?MOD:CardNumber");
      return;
    }
    CARDMOD.CardSwipe = "";
    CARDMOD.CardSwipeCopy = entry;
    const SwipedCard card = parseCardEntry(entry);
    if (!card.swiped) {
      CARDMOD.CardSwipeCopy = "";
      return;
    }
    CARDMOD.CardSwipe = entry;
    CARDMOD.CardNumber = card.number;
    CSAB.CardType = card.brand;
    if (card.track == 1) {
      if (card.hasName) {
        CARDMOD.LastName = card.lastName;
        CARDMOD.FirstName = card.firstName;
      }
      if (card.hasExpiry) {
        CARDMOD.ExpirationYear = card.year;
        CARDMOD.ExpirationMonth = card.month;
      }
      ReportFilter = "Credit Card";
    } else {
      ReportFilter = "Gift Card";
    }
    for (std::string_view id : kEntries) w[id].disable();
    w["?SWIPEPROMPT"].hide();
    DISPLAY();
  }

  // Submit's checks of the card and the amount; false (with the message shown and the focus
  // on the field) when one fails.
  bool checksPass() {
    if (CARDMOD.CardNumber.blank()) {
      MESSAGE("Swipe Card or enter the account number.", "Card Number is Empty");
      SELECT("?MOD:CardNumber");
      return false;
    }
    if (ReportFilter == "Credit Card") {
      if (CARDMOD.ExpirationMonth.blank()) {
        MESSAGE("Enter the card's expiration month.", "Month Field is Empty");
        SELECT("?MOD:ExpirationMonth");
        return false;
      }
      if (CARDMOD.ExpirationYear.blank()) {
        MESSAGE("Enter the card's expiration year.", "Year Field is Empty");
        SELECT("?MOD:ExpirationYear");
        return false;
      }
    }
    const Decimal amount = DECIMALVARIABLE;
    const Decimal limit = CARDMOD.CardAmountLimit;
    std::string_view refused;
    if (limit.sign() < 0) {
      if (amount.sign() >= 0)
        refused = "Card refund amount must be negetive.";
      else if (amount < limit)
        refused = "Card transaction must not exceed refund amount.";
    } else {
      if (amount.sign() <= 0)
        refused = "Card amount must be greater than zero.";
      else if (amount > limit)
        refused = "Card transaction must not exceed payment amount.";
    }
    if (!refused.empty()) {
      MESSAGE(refused, "Invalid Amount");
      DECIMALVARIABLE = limit;
      DISPLAY("?DECIMALVARIABLE");
      SELECT("?DECIMALVARIABLE");
      return false;
    }
    return true;
  }

  // The register's counter moves on when this payment used its reference.
  void advanceRegisterReference() {
    if (CARDMOD.RegisterCardRef.blank()) return;
    // A caller that did not read the register row itself: read it now, so the write goes
    // over the row as it stands.
    if (db::POSITION(CSBATCH) == 0) (void)db::GET(CSBATCH, CSB.KEYBATCHID);
    if (CARDMOD.RegisterCardRef != registerCardReference(CSB.CardSequence, CSB.BatchID)) return;
    CSB.CardSequence = CSB.CardSequence + 1;
    if (Access::get(CSBATCH).TryUpdate() != Level::Benign)
      MESSAGE("CSBatch Write Error " + std::to_string(ERRORCODE()) + ": UpdateCSAuthB - OK,Accepted01");
  }

  // The stamp, the enciphered card data and the invoice number of the row.
  void stampRow(std::string_view number) {
    CSAB.Date = TODAY();
    CSAB.Time = CLOCK();
    CSAB.ExpDate = encipherCardExpiry(CSAB.Date, CSAB.Time, CARDMOD.CardExpYear.clip(), CARDMOD.CardExpMonth.clip());
    CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, number);
  }

  // The row of the approved payment from the processor's answer (once per payment).
  void fillApprovedRow(bool partial) {
    if (filled_) return;
    filled_ = true;
    advanceRegisterReference();
    if (!partial || CSAB.Amount.mantissa() == 0) CSAB.Amount = DECIMALVARIABLE;
    DECIMALVARIABLE = CSAB.Amount;
    CSAB.TranCode = CARDMOD.CardTranCode;
    CSAB.RefNo = GLO.REFNO;
    CSAB.AuthCode = GLO.AUTHCODE;
    CSAB.AVSResult = GLO.AVSRESULT;
    CSAB.CVVResult = GLO.CVVRESULT;
    CSAB.Memo = GLO.MEMO;
    CSAB.AcqRefData = GLO.AcqRefData;
    CSAB.InvoiceNo = CARDMOD.CardInvoiceNo;
    // The row's card type is the reader's brand, and so tells a swiped card from a keyed one
    // for as long as the row is kept (the swipe itself is wiped after the call); a keyed card
    // keeps none, whatever kind the processor named.
    if (!swiped_) CSAB.CardType = "";
    stampRow(GLO.CARDNUMBER.clip());
  }

  // Sends the payment; true when approved and the row is filled. The row is saved the moment
  // the processor approves, before its approval window or any later question: the processor
  // keeps the sale from then on, so the books must too, whatever becomes of this session.
  bool send() {
    if (!cardKeyUsable()) return false;  // the card could not be kept: nothing is sent
    if (!CARDMOD.RegisterCardRef.blank()) CARDMOD.CardInvoiceNo = CARDMOD.RegisterCardRef;
    GLO.REFNO = CARDMOD.CardInvoiceNo;
    GLO.CARDNUMBER = CARDMOD.CardNumber.clip();
    CARDMOD.CardExpMonth = CARDMOD.ExpirationMonth;
    CARDMOD.CardExpYear = CARDMOD.ExpirationYear;
    const bool partial = CARDMOD.CardTranCode == "NoNSFSale";
    filled_ = false;
    kept_ = false;
    swiped_ = !CARDMOD.CardSwipe.blank();
    keepApprovalNow = [&] {
      if (GLO.REFNO.blank()) return;
      const Decimal amount = DECIMALVARIABLE;
      fillApprovedRow(partial);
      kept_ = ThisWindow.SaveAndStay() == Level::Benign;
      DECIMALVARIABLE = amount;  // the form's entries are read back by the save
    };
    if (!callProcedure("ProcessCardTransaction")) GLO.REFNO = "";
    keepApprovalNow = nullptr;
    if (GLO.REFNO.blank()) {
      ReportFilter = kindOfTranType(CSAB.TranType.clip());
      GLO.CARDNUMBER = "";
      return false;
    }
    fillApprovedRow(partial);
    DECIMALVARIABLE = CSAB.Amount;
    GLO.CARDNUMBER = "";
    ReportFilter = kindOfTranType(CSAB.TranType.clip());
    return true;
  }

  // The voice authorisation: the row of a sale authorised by phone, to be sent later.
  void takeVoiceAuthorisation() {
    if (!checksPass()) return;
    if (!cardKeyUsable()) return;
    GLO.AUTHCODE = "";
    CARDMOD.CardExpMonth = CARDMOD.ExpirationMonth;
    CARDMOD.CardExpYear = CARDMOD.ExpirationYear;
    if (!callProcedure("GetVoiceAuth") || GLO.AUTHCODE.blank()) return;
    CSAB.AuthCode = GLO.AUTHCODE;
    advanceRegisterReference();
    CSAB.RefNo = CARDMOD.RegisterCardRef;
    CSAB.TranType = "Credit";
    CSAB.TranCode = "<VoiceAuth>";
    CSAB.Amount = DECIMALVARIABLE;
    CSAB.AVSResult = "";
    CSAB.CVVResult = "";
    CSAB.Memo = "";
    CSAB.AcqRefData = "";
    stampRow(CARDMOD.CardNumber.clip());
    CSAB.InvoiceNo = CSAB.RefNo;
    ReportFilter = "Credit Card";
    Mark = State::VoiceTaken;
    ThisWindow.PostCompleted();
  }

  // The sale will wait in its register's hold batch until the authorisation is sent. The
  // sale is the one on the sale window, in the sales buffer: the window writes it when the
  // sale is finished (a cancelled tender takes the hold back off), so the row is never
  // written from here, where the buffer may stand on another stored sale. Only a payment of
  // a register sale holds a sale: one taken from invoice or receipt entry leaves whatever
  // the sales buffer holds alone.
  void holdSaleForVoiceAuthorisation() {
    if (LinkHeader == 0 || LinkInvoice != 0 || LinkReceipt != 0 || LinkPostedReceipt != 0) return;
    if (CSHB.RecordID != LinkHeader) return;
    if (CSHB.BatchID >= 100) return;
    CSHB.BatchID = CSHB.BatchID + 100;
  }

  // Where the payment stands within the form.
  enum class State { Entering, Approved, VoiceTaken };
  State Mark = State::Entering;
  Long LinkHeader = 0, LinkInvoice = 0, LinkReceipt = 0, LinkPostedReceipt = 0;
  bool filled_ = false;  // the approved row is filled
  bool kept_ = false;    // and saved at the approval
  bool swiped_ = false;  // the card was read from its stripe

  Window QuickWindow{"P329$CURRENTWINDOW", "Form CSAuth"};

  struct ThisWindowClass : ProcedureWindow {
    CardPaymentForm& p;
    explicit ThisWindowClass(CardPaymentForm& proc)
        : ProcedureWindow(proc.QuickWindow, "UpdateCSAuthB"), p(proc) {
      relates({CSAUTHB});
      accesses({CSBATCH, CSHEADB});
      helpTopic("UpdateCSAuth");
      // The card entries are not remembered: card data never goes into the entry store.
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(CSAUTHB));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?CANCEL");
      InsertMessage = "Adding a Payment";
      ChangeMessage = "Changing a Payment";
      ViewMessage = "View Record";
      // The caller's link to the sale, invoice or receipt survives the priming.
      p.LinkHeader = CSAB.HeaderID;
      p.LinkInvoice = CSAB.InvoiceID;
      p.LinkReceipt = CSAB.ReceiptID;
      p.LinkPostedReceipt = CSAB.PostedReceiptID;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }

    void PrimeFields() override {
      CSAB.HeaderID = p.LinkHeader;
      CSAB.InvoiceID = p.LinkInvoice;
      CSAB.ReceiptID = p.LinkReceipt;
      CSAB.PostedReceiptID = p.LinkPostedReceipt;
      CSAB.TranType = tranTypeOfKind(ReportFilter.clip());
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      if (Request == ViewRecord) {
        w["?DECIMALVARIABLE"].readOnly();
        for (std::string_view id : kEntries) w[id].readOnly();
        for (std::string_view id : kKeypadButtons) w[id].disable();
        w["?VOICE"].disable();
      }
      if (TEST == kFromReceivables) {
        TEST = 0;
        w.icon("~ar.ico");
        if (DECIMALVARIABLE.mantissa() != 0) {
          // The caller fixes the amount: a compact window without the keypad group.
          for (std::string_view id : kKeypadButtons) w[id].disable();
          w["?DECIMALVARIABLE"].disable();
          w["?DECIMALVARIABLE:Prompt"].at(6, 92);
          w["?DECIMALVARIABLE"].at(60, 92, 90, 12);
          w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 160, 140);
        } else {
          w.at(static_cast<int>(STARTX) - 50, static_cast<int>(STARTY), 267, 150);
        }
      } else {
        w.at(static_cast<int>(STARTX) - 50, static_cast<int>(STARTY), 267, 150);
      }
      CARDMOD.FirstName = "";
      CARDMOD.LastName = "";
      CARDMOD.ExpirationMonth = "";
      CARDMOD.ExpirationYear = "";
      CARDMOD.SecurityCode = "";
      CARDMOD.CardSwipeCopy = "";
      if (CARDMOD.CardAmountLimit != Decimal(kNoLimit)) CARDMOD.CardAmountLimit = DECIMALVARIABLE;
      if (CARDMOD.CardSwipeKind != 0) {
        p.takeCardNumber();
        CARDMOD.CardSwipeKind = 0;
      }
      if (ReportFilter != "Credit Card")
        for (std::string_view id : kCreditOnly) w[id].hide();
      DISPLAY();
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      Window& w = p.QuickWindow;
      alertCardKeys(w);
      for (std::string_view id : kEntries) w[id].alert(KEY::MouseRight);
      w["?DECIMALVARIABLE"].alert(KEY::MouseRight);
    }

    Level TakeWindowEvent() override {
      if (takeCardKeys(p.QuickWindow, "?OK", "?CANCEL") == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeWindowEvent();
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::MouseRight && EditFieldPopup("") >= 0) return Level::Notify;
        if (takeCardKeys(p.QuickWindow, "?OK", "?CANCEL") == Level::Notify) return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (takeKeypadButton(w, f, DECIMALVARIABLE, "?DECIMALVARIABLE")) return Level::Notify;
      // A payment on view still shows what Submit would refuse; it closes having written nothing.
      if (f == w.feq("?OK") && Request == ViewRecord && !p.checksPass()) return Level::Notify;
      if (f == w.feq("?MOD:CardNumber") && !AcceptingAll()) {
        p.takeCardNumber();
      } else if (f == w.feq("?VOICE")) {
        Update();
        p.takeVoiceAuthorisation();
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }

    Level TakeCompleted() override {
      if (Request != ViewRecord) {
        if (p.Mark == State::VoiceTaken) {
          p.holdSaleForVoiceAuthorisation();
        } else if (p.Mark == State::Entering) {
          if (!p.checksPass()) return Level::Notify;
          if (!p.send()) return Level::Notify;
          p.Mark = State::Approved;
          if (p.kept_) {
            // Saved at the approval; the row in the buffer is the caller's.
            SetResponse(RequestCompleted);
            return Level::Notify;
          }
        }
        // Approved and not yet saved (a save that failed): only the save is tried again,
        // the card is never charged twice.
      } else if (!p.checksPass()) {
        return Level::Notify;
      }
      const Level rv = ProcedureWindow::TakeCompleted();
      if (p.Mark == State::VoiceTaken && Response != RequestCompleted) p.Mark = State::Approved;
      return rv;
    }

    Level Kill() override {
      const Level rv = ProcedureWindow::Kill();
      wipeClearCardData();
      TEST = 0;
      return rv;
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateCSAuthB() {
  CardPaymentForm form;
  form();
}

}  // namespace crv::ar
