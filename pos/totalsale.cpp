#include "pos/totalsale.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/amountkeypad.h"
#include "frame/cardrequest.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/ui/ui.h"
#include "platform/ui/unattended.h"
#include "pos/cardwork.h"
#include "pos/salework.h"
#include "pos/stripereader.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::CARDMOD;
using ar::ProcedureWindow;

// A tender row: its button, its amount field and the field's value as it got the focus.
struct Tender {
  const char* button;
  const char* field;
  const char* text;
  Dec<15, 2> CSHEADB_Rec::*amount;
  bool card;
};
constexpr std::array<Tender, 5> kTenders{{
    {"?CASH", "?CSHB:CASHTENDERED", "Cash", &CSHEADB_Rec::CashTendered, false},
    {"?CHECK", "?CSHB:CHECKAMOUNT", "Check", &CSHEADB_Rec::CheckAmount, false},
    {"?CREDITCARD", "?CSHB:CREDITCARDAMOUNT", "Credit Card", &CSHEADB_Rec::CreditCardAmount, true},
    {"?DEBITCARD", "?CSHB:DEBITCARDAMOUNT", "Debit Card", &CSHEADB_Rec::DebitCardAmount, true},
    {"?GIFTCARD", "?CSHB:GIFTCARDAMOUNT", "Gift Card", &CSHEADB_Rec::GiftCardAmount, true},
}};

class TenderWindow {
 public:
  TenderWindow() { layout(); }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void layout() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 330, 230).icon("pos.ico");
    ar::addAmountKeypad(w, 8, 8);
    for (std::size_t i = 0; i < kTenders.size(); ++i) {
      const Tender& t = kTenders[i];
      const int y = 8 + static_cast<int>(i) * 18;
      w.button(t.button, t.text).at(120, y, 60, 16);
      w.entry(t.field, CSHB.*(t.amount), "@n-15.2").at(184, y + 2, 70, 12).right();
      if (t.card) w.string(std::string(t.field) + ":Copy", CSHB.*(t.amount), "@n-15.2").at(184, y + 2, 70, 12).right();
    }
    struct Shown {
      const char* id;
      const char* prompt;
      Dec<15, 2>* value;
    };
    const Shown shown[] = {{"?Remaining", "Remaining", &Remaining},
                           {"?CSHB:SUBTOTAL", "Subtotal", &CSHB.Subtotal},
                           {"?CSHB:DISCOUNTAMT", "Discount", &CSHB.DiscountAmt},
                           {"?CSHB:TAX", "Tax", &CSHB.Tax},
                           {"?TotalAmountTendered", "Total Amount Tendered", &Tendered},
                           {"?CSHB:TOTAL", "Total", &CSHB.Total},
                           {"?CSHB:CHANGE", "Change Due To Customer", &CSHB.Change}};
    for (int i = 0; i < 7; ++i) {
      w.prompt(std::string(shown[i].id) + ":Prompt", shown[i].prompt).at(8, 100 + i * 12);
      w.string(shown[i].id, *shown[i].value, "@n-15.2").at(120, 100 + i * 12, 70, 10).right();
    }
    w.prompt("?Copies:Prompt", "Copies to Print ").at(200, 100);
    w.entry("?Copies", Copies, "@n3").at(270, 100, 30, 12);
    w.button("?PREVIEW", "Print Preview").at(200, 130, 120, 16);
    w.button("?FINISH", "Finish && Print").at(200, 150, 120, 16).font("", 0, COLOR::None, FONT::Bold);
    w.button("?CANCEL", "Cancel").at(200, 170, 58, 16);
    w.button("?HELP", "Help").at(262, 170, 58, 16);
    w.button("?TESTFIRSTPAY", "Test FirstPay").at(200, 190, 120, 16);
  }

  // ---- amounts -------------------------------------------------------------------------------
  Decimal due() const { return Decimal(CSHB.Total) + Decimal(CSHB.ExtraDue); }
  void recompute() {
    Tendered = tenderedOf(CSHB);
    const Decimal left = due() - Decimal(Tendered);
    Remaining = left > Decimal(0) ? left : Decimal(0);
    CSHB.Change = changeDue(CSHB);
    DISPLAY();
  }
  Decimal dueNow() const { return Decimal(CSHB.Total) - Decimal(Tendered); }

  // The card amounts are what the sale's card rows hold.
  void refillCards() {
    Decimal credit, debit, gift;
    const Long id = CSHB.RecordID;
    db::forEach(
        &CSAUTHB_Rec::KEYHEADERID, [id](CSAUTHB_Rec& k) { k.HeaderID = id; }, [id](const CSAUTHB_Rec& a) { return a.HeaderID == id; },
        [&](const CSAUTHB_Rec& a) {
          const std::string type = a.TranType.clip();
          if (type == "Credit") credit += Decimal(a.Amount);
          if (type == "PrePaid") gift += Decimal(a.Amount);
          if (type == "Debit") debit += Decimal(a.Amount);
        });
    if (cardSystem() == 1 || cardRows() > 0) {
      CSHB.CreditCardAmount = credit;
      CSHB.DebitCardAmount = debit;
      CSHB.GiftCardAmount = gift;
    }
    recompute();
  }
  int cardRows() const {
    int n = 0;
    const Long id = CSHB.RecordID;
    db::forEach(
        &CSAUTHB_Rec::KEYHEADERID, [id](CSAUTHB_Rec& k) { k.HeaderID = id; }, [id](const CSAUTHB_Rec& a) { return a.HeaderID == id; },
        [&](const CSAUTHB_Rec&) { ++n; });
    return n;
  }

  // ---- tender buttons ------------------------------------------------------------------------
  void pressTender(const Tender& t) {
    ThisWindow.Update();
    recompute();
    const int system = cardSystem();
    if (t.card && system == 1) return payByCardForm(t);
    if (t.card && system == 2) return payDirect(t);
    if (Decimal(CSHB.*(t.amount)).isZero() && dueNow() > Decimal(0)) CSHB.*(t.amount) = dueNow();
    recompute();
    Current = &t;
    Before = CSHB.*(t.amount);
    SELECT(t.field);
  }

  // The first processor, through the card form: the row it writes is the payment.
  void payByCardForm(const Tender& t) {
    const std::string kind = t.text;
    if (kind == "Credit Card" && CARDMOD.CardSwipeKind == 0) {
      CARDMOD.CardNumber = "";
      CARDMOD.CardSwipeCopy = "";
    }
    ReportFilter = kind;
    CARDMOD.CardTranCode = kind == "Gift Card" ? "NoNSFSale" : "Sale";
    DECIMALVARIABLE = dueNow();
    // Money due back (a return) goes back to the card: the card form takes a negative
    // amount as its refund limit and the processor sends it as a return.
    if (Decimal(DECIMALVARIABLE).isZero()) return;
    // The card form opened from the register: never the receivables' compact form.
    TEST = 0;
    CLEAR(CSAB);
    CSAB.HeaderID = CSHB.RecordID;
    GLOBALREQUEST = InsertRecord;
    callProcedure("UpdateCSAuthB");
    refillCards();
  }

  // The second processor, asked directly. It takes no debit transaction, so a debit card
  // is refused rather than counted as paid; every payment it approves is recorded as a card
  // row of the sale (with the processor's transaction reference), so a cancel, a void and
  // the reversal queue can take it back.
  void payDirect(const Tender& t) {
    const std::string kind = t.text;
    if (kind == "Debit Card") {
      MESSAGE("This card processor does not take debit cards.|Take the card as a credit card instead.", "Debit Card",
              ICON::Exclamation);
      return;
    }
    DECIMALVARIABLE = dueNow();
    callProcedure("GetCardAmount");
    if (Decimal(DECIMALVARIABLE).isZero()) return;
    ReportFilter = kind;
    CARDMOD.CardTranCode = kind == "Credit Card" ? "Sale" : "NoNSFSale";
    GLO.REFNO = "";
    callProcedure("ProcessCardTransaction2");
    const Decimal amount = DECIMALVARIABLE;
    if (GLO.REFNO.blank() || amount.isZero()) {
      GLO.CARDNUMBER = "";
      return;
    }
    CSAUTHB_Rec a;
    CLEAR(a);
    a.HeaderID = CSHB.RecordID;
    a.TranType = kind == "Credit Card" ? "Credit" : "PrePaid";
    a.Amount = amount;
    a.TranCode = CARDMOD.CardTranCode;
    a.RefNo = GLO.REFNO;
    a.AuthCode = GLO.AUTHCODE;
    a.Memo = GLO.MEMO.clip().substr(0, 40);
    a.AcqRefData = GLO.AcqRefData.clip().substr(0, 40);
    a.Date = TODAY();
    a.Time = CLOCK();
    a.ExpDate = encipherCardExpiry(a.Date, a.Time, CARDMOD.CardExpYear.clip(), CARDMOD.CardExpMonth.clip());
    a.CardNumber = encipherCardNumber(a.Date, a.Time, GLO.CARDNUMBER.clip());
    a.InvoiceNo = CARDMOD.CardInvoiceNo;
    GLO.CARDNUMBER = "";
    if (!db::add(a)) MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSAuthB");
    CSHB.*(t.amount) = Decimal(CSHB.*(t.amount)) + amount;
    recompute();
  }

  // An amount field edited (typed or through the keypad).
  void edited(const Tender& t) {
    const Decimal now = CSHB.*(t.amount);
    if (now != Decimal(Before)) Before = now;
    recompute();
  }

  // ---- finishing -----------------------------------------------------------------------------
  void finish() {
    ThisWindow.Update();
    recompute();
    if (!Decimal(Remaining).isZero()) {
      MESSAGE("Please indicate the means of payment for this sale.", "No Payment Received", ICON::Exclamation);
      return;
    }
    if (!Decimal(CSHB.Change).isZero() || !Decimal(CSHB.CashTendered).isZero()) openCashDrawer();
    if (!Decimal(CSHB.Change).isZero())
      MESSAGE(currencyText(CSHB.Change) + " is due to the customer in change.", "Change Due Customer", ICON::Exclamation);
    ReceiptCopies = static_cast<Byte>(Copies < 1 ? 1 : Copies);
    ReceiptPreview = 0;
    callProcedure("PrintCashRegisterReceipt");
    ReceiptCopies = 1;
    SaleFinished = 1;
    Finished = true;
    POST(EVENT::CloseWindow);
  }

  void preview() {
    ThisWindow.Update();
    recompute();
    ReceiptCopies = 1;
    ReceiptPreview = 1;
    callProcedure("PrintCashRegisterReceipt");
    ReceiptPreview = 0;
  }

  // Closing without Finish: the card payments taken for the sale are reversed; a reversal
  // the processor refuses goes to the queue. False when the cashier keeps the window.
  bool cancel() {
    // Nobody there to answer (the page has gone): the card payments stay under the sale,
    // whose window gives it up next and queues their reversal.
    if (unattended()) return true;
    std::vector<CSAUTHB_Rec> rows;
    const Long id = CSHB.RecordID;
    db::collect(rows, &CSAUTHB_Rec::KEYHEADERID, [id](CSAUTHB_Rec& k) { k.HeaderID = id; },
                [id](const CSAUTHB_Rec& a) { return a.HeaderID == id; });
    if (rows.size() == 1 &&
        MESSAGE("A card transaction has already been authorized|for this sale. If you cancel this window, the |transaction will be "
                "reversed.||Are you sure you want to cancel at this time?",
                "Confirm Cancel", ICON::Question, "&Yes|&No") != 1)
      return false;
    if (rows.size() > 1 &&
        MESSAGE("Multiple card transactions have already been|authorized for this sale. If you cancel this|window, the transactions "
                "will be reversed.||Are you sure you want to cancel at this time?",
                "Confirm Cancel", ICON::Question, "&Yes|&No") != 1)
      return false;
    if (!Decimal(CSHB.CashTendered).isZero()) {
      const Decimal cash = CSHB.CashTendered, change = CSHB.Change;
      MESSAGE("Has the customer been properly refunded?||" + currencyText(cash) + " - Cash Received|" + currencyText(change) +
                  " - Change Given|" + currencyText(cash - change) +
                  (rows.empty() ? " - Amount Due?|" : " - Amount Due?||NOTE:  Card amounts will be reversed automatically."),
              "Cancel Sale", ICON::Exclamation);
    }
    int failed = 0;
    for (const CSAUTHB_Rec& r : rows) {
      if (r.TranCode.clip() == "<VoiceAuth>") {
        // Never sent: nothing to reverse. The hold on the sale was only taken in the sale
        // window's copy (written when the sale is saved), and comes off there.
        if (db::remove(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = r.RecordID; }).failed())
          MESSAGE("CSAuthB Delete Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
        if (CSHB.BatchID > 100) CSHB.BatchID = CSHB.BatchID - 100;
        continue;
      }
      if (reverseCardPayment(r, false)) {
        if (db::remove(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = r.RecordID; }).failed())
          MESSAGE("CSAuthB Delete Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
        continue;
      }
      ++failed;
      bool queued = false;
      {
        db::Transaction t({CSHEADB, CSAUTHB});
        const Long holder = t ? reversalHolder() : 0;
        queued = holder != 0 &&
                 db::update(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = r.RecordID; },
                            [holder](CSAUTHB_Rec& a) {
                              a.HeaderID = holder;
                              return true;
                            }) &&
                 t.commit();
      }
      if (!queued) MESSAGE("CSAuthB Write Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
    }
    tellFailedReversals(failed);
    return true;
  }

  // ---- the stripe reader ---------------------------------------------------------------------
  // A card swiped through a reader that types: its keystrokes are the reader's until the swipe
  // ends, then the card's button is pressed with the stripe waiting for the card form.
  void startSwipe(int track) {
    Reader.start(track);
    for (int k : StripeReader::keys()) QuickWindow.alert(k);
  }
  void stopReading() {
    Reader.stop();
    for (int k : StripeReader::keys()) QuickWindow.unalert(k);
    alertOwnKeys();
  }
  // The window's keys: the tenders and finishing, the keypad's digits and Backspace, and the
  // start of a swipe.
  void alertOwnKeys() {
    Window& w = QuickWindow;
    for (int k : {KEY::F3, KEY::F4, KEY::F5, KEY::F6, KEY::F8, KEY::F9, KEY::F10, KEY::Backspace}) w.alert(k);
    for (int k = '0'; k <= '9'; ++k) w.alert(k);
    for (int k : StripeReader::startKeys()) w.alert(k);
    w.alert(KEY::Shift);
  }
  void endSwipe() {
    const int track = Reader.track();
    stopReading();
    CARDMOD.CardSwipeKind = static_cast<Byte>(track);
    CARDMOD.CardNumber = Reader.text();
    CARDMOD.FirstName = "";
    CARDMOD.LastName = "";
    CARDMOD.ExpirationMonth = "";
    CARDMOD.ExpirationYear = "";
    CARDMOD.SecurityCode = "";
    POST(EVENT::Accepted, track == 2 ? "?GIFTCARD" : "?CREDITCARD");
  }
  // A keystroke while the reader reads: true when it was the reader's. Any other key ends the swipe where it stands (the stripe was not read whole) and does
  // what it always does.
  bool takeSwipeKey(int key) {
    if (!Reader.reading()) return false;
    const std::vector<int> keys = StripeReader::keys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      stopReading();
      return false;
    }
    if (!Reader.take(key)) endSwipe();
    return true;
  }

  bool takeKeypad(int f) {
    if (!Current) return false;
    if (!ar::takeKeypadButton(QuickWindow, f, CSHB.*(Current->amount), Current->field)) return false;
    return true;
  }

  Dec<15, 2> Remaining, Tendered, Before;
  Long Copies = 1;
  const Tender* Current = nullptr;
  bool Finished = false;
  StripeReader Reader;
  bool ShiftAlone = false;  // a Shift pressed on its own, for the key after it
  Window QuickWindow{"P44$WINDOW", "Sale Total"};

  struct ThisWindowClass : ProcedureWindow {
    TenderWindow& p;
    explicit ThisWindowClass(TenderWindow& proc) : ProcedureWindow(proc.QuickWindow, "TotalSale"), p(proc) {
      relates({CSAUTHB, SYSTEMS});
      helpTopic("html/POS_Cash_Register.htm#Total");
      for (const Tender& t : kTenders) {
        onAccepted(t.button, [this, &t] { p.pressTender(t); });
        onAccepted(t.field, [this, &t] {
          p.Current = &t;
          p.edited(t);
        });
        onSelected(t.field, [this, &t] {
          p.Current = &t;
          p.Before = CSHB.*(t.amount);
        });
      }
      onAccepted("?FINISH", [this] { p.finish(); });
      onAccepted("?PREVIEW", [this] { p.preview(); });
      onAccepted("?CANCEL", [] { POST(EVENT::CloseWindow); });
      onAccepted("?TESTFIRSTPAY", [this] {
        Update();
        CARDMOD.CardInvoiceNo = CSHB.InvoiceNo.clip().substr(0, 16);
        DECIMALVARIABLE = Decimal(CSHB.CreditCardAmount);
        callProcedure("ProcessCardTransaction3");
      });
    }

    Level SetUp() override {
      for (const Tender& t : kTenders) CSHB.*(t.amount) = Decimal(0);
      CSHB.OtherTendered = 0;
      CSHB.Change = 0;
      p.Finished = false;
      p.Copies = 1;
      return Level::Benign;
    }

    void Opened() override {
      if (cardSystem() != 0)
        for (const Tender& t : kTenders)
          if (t.card) p.QuickWindow[t.field].hide();
      if (cardSystem() == 0)
        for (const Tender& t : kTenders)
          if (t.card) p.QuickWindow[std::string(t.field) + ":Copy"].hide();
      p.refillCards();
      SELECT("?CASH");
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.alertOwnKeys();
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && p.takeSwipeKey(ev.key)) return Level::Notify;
      if (ev.event == EVENT::AlertKey && cardSystem() == 1) {
        // A reader that sends its Shift as a key of its own shifts the "%" that follows.
        if (ev.key == KEY::Shift) {
          p.ShiftAlone = true;
          return Level::Notify;
        }
        const int key = p.ShiftAlone ? ev.key | KEY::Shift : ev.key;
        p.ShiftAlone = false;
        if (const int track = StripeReader::trackStartedBy(key)) {
          p.startSwipe(track);
          return Level::Notify;
        }
      }
      if (ev.event == EVENT::AlertKey) {
        const char* button = nullptr;
        switch (ev.key) {
          case KEY::F3: SELECT(kTenders[0].field); return Level::Notify;
          case KEY::F4: button = "?CHECK"; break;
          case KEY::F5: button = "?CREDITCARD"; break;
          case KEY::F6: button = "?GIFTCARD"; break;
          case KEY::F8: button = "?PREVIEW"; break;
          case KEY::F9: button = "?CANCEL"; break;
          case KEY::F10: button = "?FINISH"; break;
          default: break;
        }
        // Off the amount fields the digits and Backspace are the keypad's.
        const bool onEntry = ev.field > 0 && p.QuickWindow[ev.field].kind() == CtlKind::Entry;
        if (!button && !onEntry && ev.key >= '0' && ev.key <= '9')
          button = ev.key == '0' ? "?BUTTON0" : ar::kKeypadButtons[static_cast<std::size_t>(ev.key - '1')].data();
        if (!button && !onEntry && ev.key == KEY::Backspace) button = "?BUTTONDELETE";
        if (button) {
          POST(EVENT::Accepted, button);
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeEvent();
    }

    Level TakeAccepted() override {
      // In a browser the reader's closing Enter lands on the button that has the focus.
      if (p.Reader.reading()) {
        p.endSwipe();
        return Level::Notify;
      }
      if (p.takeKeypad(ACCEPTED())) return Level::Notify;
      return ProcedureWindow::TakeAccepted();
    }

    Level TakeCloseEvent() override {
      if (!p.Finished && !p.cancel()) return Level::Notify;
      return ProcedureWindow::TakeCloseEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

void TotalSale() {
  TenderWindow w;
  w();
}

}  // namespace crv::pos
