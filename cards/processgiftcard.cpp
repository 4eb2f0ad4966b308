/*
 * Runs two small keypad windows that exchange their data with the caller through shared variables:
 * the card request, the GLO results, ReportFilter and DECIMALVARIABLE. Both take their title,
 * size, keys and buttons from one common base, which picks them by the transaction code, so that
 * code must be set before either window opens. The gift card window reads a card and perhaps an
 * amount, and its OK sends the transaction before the window closes. The amount window sends
 * nothing and just leaves the accepted amount, or 0, behind.
 */
#include "cards/processgiftcard.h"

#include <string>
#include <string_view>
#include <utility>

#include "frame/amountkeypad.h"
#include "cards/cardswipe.h"
#include "cards/windowkeys.h"
#include "frame/cardrequest.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// The window's title for the transaction; true when the amount part is wanted (the window
// then moves up and grows to show it).
bool titleFor(Window& w, std::string_view code) {
  if (code == "Issue" || code == "Reload" || code == "Sale") {
    w.caption(code == "Issue" ? "Issuing a Gift Card" : code == "Reload" ? "Reloading a Gift Card" : "Reduce Gift Card Balance");
    return true;
  }
  // A balance check gets a title but no amount part; an unknown code keeps the title the window
  // was built with.
  if (code == "Balance") w.caption("Checking Gift Card Balance");
  return false;
}

// Keeps the horizontal place and the width, moves the window up by 80 and makes it 205 high. In
// the gift card window this uncovers the amount, keypad and buttons, which lie below its opening
// height of 40.
void enlarge(Window& w) {
  const int x = static_cast<int>(w[PROP::Xpos].toInt()), y = static_cast<int>(w[PROP::Ypos].toInt());
  const int width = static_cast<int>(w[PROP::Width].toInt());
  w.at(x, y - 80, width, 205);
}

// What both keypad windows do alike: the title and size by the transaction, F10 and F9, and
// the keypad, OK and Cancel buttons.
struct KeypadWindow : ProcedureWindow {
  Window& W;
  KeypadWindow(Window& w, std::string name) : ProcedureWindow(w, std::move(name)), W(w) {}

  void Opened() override {
    if (titleFor(W, CARDMOD.CardTranCode.clip())) enlarge(W);
    DISPLAY();
  }

  void SetAlerts() override {
    ProcedureWindow::SetAlerts();
    alertCardKeys(W);
  }

  // A keypad button, OK (after `ok`) or Cancel: Level::Notify; anything else: Benign.
  template <class Ok>
  Level takeButtons(int f, Ok ok) {
    // A keypad button changes the amount and leaves the window open. OK and Cancel both go on to
    // the close below, but `ok` runs for OK alone.
    if (takeKeypadButton(W, f, DECIMALVARIABLE, "?DECIMALVARIABLE")) return Level::Notify;
    if (f == W.feq("?OK")) {
      // Update comes before `ok`, because the sending code reads the card number and amount from
      // the variables and not from the controls.
      Update();
      ok();
    } else if (f != W.feq("?Cancel")) {
      return Level::Benign;
    }
    POST(EVENT::CloseWindow);
    return Level::Notify;
  }
};

class GiftCardWindow {
 public:
  GiftCardWindow() {
    Window& w = QuickWindow;
    // Opens 80 below the start position and 40 high, so just the card entry shows until the window
    // is enlarged.
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY) + 80, 150, 40).icon("ar.ico");
    w.string("?SwipeText", "Please Swipe Gift Card ...").at(6, 4);
    w.entry("?MOD:CardNumber", CARDMOD.CardNumber, "@s200").at(6, 16, 138, 12);
    w.prompt("?Amount:Prompt", "Enter Amount").at(6, 44);
    w.entry("?DECIMALVARIABLE", DECIMALVARIABLE, "@n-15.2").at(60, 42, 84, 12).right();
    addAmountKeypad(w, 30, 60);
    w.button("?OK", "OK").at(6, 150, 64, 18).def();
    w.button("?Cancel", "Cancel").at(80, 150, 64, 18);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void takeCard() {
    Window& w = QuickWindow;
    const std::string entry = CARDMOD.CardNumber.clip();
    CARDMOD.CardSwipeCopy = entry;
    const SwipedCard card = parseCardEntry(entry);
    // An entry such as ";6035710000001234=4912?" is kept whole as the swipe while the field is cut
    // down to 6035710000001234. The field is then disabled, so further input cannot replace the
    // number that belongs to this swipe.
    if (card.track == 2) {
      CARDMOD.CardSwipe = entry;
      CARDMOD.CardNumber = card.number;
      ReportFilter = "Gift Card";
      w["?MOD:CardNumber"].disable();
      w["?SwipeText"].hide();
      DISPLAY("?MOD:CardNumber");
    } else {
      // A keyed number goes as the account number, never as if it were a track.
      CARDMOD.CardSwipe = "";
      CARDMOD.CardSwipeCopy = "";
    }
    // A balance needs no amount, so a completed card entry presses OK by itself. The posted event
    // comes back through takeButtons, which sends and closes.
    if (CARDMOD.CardTranCode == "Balance") POST(EVENT::Accepted, "?OK");
  }

  // Sends the transaction: the register's sequence is taken first, as the reference.
  void send() {
    GLO.CARDNUMBER = CARDMOD.CardNumber.clip();
    GLO.REFNO = CSHB.InvoiceNo.clip();
    // The batch row is read by its key just when the buffer holds no positioned row; a register
    // that is already loaded stays as it is.
    if (db::POSITION(CSBATCH) == 0) (void)db::GET(CSBATCH, CSB.KEYBATCHID);
    const std::string reference = registerCardReference(CSB.CardSequence, CSB.BatchID);
    // Counted up before the send, so a declined transaction uses up its number too: with sequence
    // 41 the reference is made from 41 and the register moves on to 42.
    CSB.CardSequence = CSB.CardSequence + 1;
    (void)Access::get(CSBATCH).TryUpdate();
    // Drops the blanks that pad the reference on the left. The reference must hold at least one
    // other character, since substr throws when the search finds none.
    CARDMOD.CardInvoiceNo = reference.substr(reference.find_first_not_of(' '));
    ReportFilter = "Gift Card";
    // REFNO still holds the sale's invoice number at this point. If the processor procedure could
    // not be called, it has to be blanked, or the caller would take it for an approval.
    if (!callProcedure("ProcessCardTransaction")) GLO.REFNO = "";
  }

  // Must stay declared before ThisWindow, whose constructor passes this window on to its base;
  // members are built in the order of their declaration.
  Window QuickWindow{"P363$WINDOW", "Gift Card"};

  struct ThisWindowClass : KeypadWindow {
    GiftCardWindow& p;
    explicit ThisWindowClass(GiftCardWindow& proc) : KeypadWindow(proc.QuickWindow, "ProcessGiftCard"), p(proc) {
      accesses({CSBATCH});
      // The card entry is not remembered: card numbers never go into the entry store.
    }

    Level SetUp() override {
      CARDMOD.CardNumber = "";
      DECIMALVARIABLE = 0;
      GLO.AUTHCODE = "";
      return Level::Benign;
    }

    Level TakeEvent() override {
      if (takeCardKeys(p.QuickWindow, "?OK", "?Cancel") == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }

    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (takeButtons(f, [this] { p.send(); }) == Level::Notify) return Level::Notify;
      if (f == p.QuickWindow.feq("?MOD:CardNumber")) p.takeCard();
      return ProcedureWindow::TakeAccepted();
    }

    // Wipes the card number and the track data once the base has closed the window, after a send
    // and after a Cancel alike. A sent number is already in GLO.CARDNUMBER by then, so the caller
    // still gets it.
    Level Kill() override {
      const Level rv = ProcedureWindow::Kill();
      CARDMOD.CardNumber = "";
      CARDMOD.CardSwipeCopy = "";
      CARDMOD.CardSwipe = "";
      return rv;
    }
  } ThisWindow{*this};
};

class CardAmountWindow {
 public:
  CardAmountWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY) + 80, 150, 125).icon("ar.ico");
    w.prompt("?Amount:Prompt", "Enter Amount").at(6, 8);
    w.entry("?DECIMALVARIABLE", DECIMALVARIABLE, "@n-15.2").at(60, 6, 84, 12).right();
    addAmountKeypad(w, 30, 24);
    w.button("?OK", "OK").at(6, 104, 64, 18).def();
    w.button("?Cancel", "Cancel").at(80, 104, 64, 18);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // False from SetUp on and set by OK; Kill reads it to decide whether the amount stands.
  bool Accepted = false;
  Window QuickWindow{"P443$WINDOW", "Card Amount"};

  struct ThisWindowClass : KeypadWindow {
    CardAmountWindow& p;
    explicit ThisWindowClass(CardAmountWindow& proc) : KeypadWindow(proc.QuickWindow, "GetCardAmount"), p(proc) {}

    // DECIMALVARIABLE is left alone here, unlike in the gift card window, so the caller's starting
    // amount appears in the entry.
    Level SetUp() override {
      p.Accepted = false;
      GLO.AUTHCODE = "";
      return Level::Benign;
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key != KEY::F10) {
        // F9 and any other key the window listens for close it without the amount.
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      if (takeCardKeys(p.QuickWindow, "?OK", "?Cancel") == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }

    Level TakeAccepted() override {
      if (takeButtons(ACCEPTED(), [this] { p.Accepted = true; }) == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeAccepted();
    }

    Level Kill() override {
      const Level rv = ProcedureWindow::Kill();
      // Done at the close, so each way out without OK gives the same result: a starting amount of
      // 25.00 survives OK and becomes 0 after Cancel or F9.
      if (!p.Accepted) DECIMALVARIABLE = 0;
      return rv;
    }
  } ThisWindow{*this};
};

}  // namespace

void ProcessGiftCard() {
  GiftCardWindow w;
  w();
}

void GetCardAmount() {
  CardAmountWindow w;
  w();
}

}  // namespace crv::ar
