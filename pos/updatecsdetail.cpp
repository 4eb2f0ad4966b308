/*
 * Edits one line of a sale in the CSDB buffer. On an insert the buffer is primed from the sale in
 * CSHB and the item in PendingItemID; on completion the screen values go to the buffer, the
 * amount, stock and text are settled, and the base class then finishes the save. Results travel
 * through globals: GLOBALRESPONSE tells how the form ended and PendingLineNote carries an item's
 * note back. The sale's header must be in CSHB before the form runs, because a new line takes its
 * HeaderID and customer from there.
 */
#include "pos/updatecsdetail.h"

#include <string>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/ui/ui.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

class LineForm {
 public:
  LineForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 170).icon("pos.ico");
    w.check("?CSDB:TextFlag", "Text Line Item", CSDB.TextFlag).at(8, 4);
    w.group("?ItemGroup", "").at(4, 16, 292, 120);
    w.prompt("?CSDB:ItemID:Prompt", "Item ID").at(8, 22);
    w.entry("?CSDB:ItemID", CSDB.ItemID, "@s15").at(80, 22, 80, 10);
    w.prompt("?CSDB:UPC:Prompt", "UPC").at(8, 36);
    w.entry("?CSDB:UPC", CSDB.UPC, "@n_30b").at(80, 36, 120, 10);
    w.prompt("?CSDB:Description:Prompt", "Description").at(8, 50);
    w.entry("?CSDB:Description", CSDB.Description, "@s50").at(80, 50, 200, 10);
    w.prompt("?OnHand:Prompt", "Quantity On Hand").at(8, 64);
    w.string("?OnHand", OnHand, "@n-15.2").at(80, 64, 60, 10);
    w.prompt("?CSDB:Quantity:Prompt", "Quantity").at(8, 78);
    w.entry("?CSDB:Quantity", CSDB.Quantity, "@n-12.2").at(80, 78, 60, 10).right();
    w.prompt("?CSDB:UnitPrice:Prompt", "Unit Price").at(8, 92);
    w.entry("?CSDB:UnitPrice", CSDB.UnitPrice, "@n-15.2").at(80, 92, 60, 10).right();
    w.prompt("?CSDB:Discount:Prompt", "Discount").at(8, 106);
    w.entry("?CSDB:Discount", CSDB.Discount, "@n-15.2").at(80, 106, 60, 10).right();
    w.check("?CSDB:Taxable", "Taxable", CSDB.Taxable).at(160, 78);
    w.prompt("?CSDB:Amount:Prompt", "Amount").at(8, 120);
    w.string("?CSDB:Amount", CSDB.Amount, "@n-15.2").at(80, 120, 60, 10);
    w.entry("?CSDB:Text", CSDB.Text, "@s255").at(4, 16, 292, 120).hide();
    w.button("?OK", "OK").at(150, 150, 45, 14).def();
    w.button("?Cancel", "Cancel").at(200, 150, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Looks the item up by UPC first and by item ID when the UPC is zero or matches nothing, so a
  // line with both takes the item of its UPC. The row found is left in INM. On false, INM can
  // still hold an earlier item, so callers must test the result before they read it.
  bool findLineItem() {
    if (!Decimal(CSDB.UPC).isZero()) {
      INMASTER_Rec m;
      const Decimal upc = CSDB.UPC;
      if (db::first(m, &INMASTER_Rec::KEYUPC, [&](INMASTER_Rec& k) { k.UPC = upc; },
                    [&](const INMASTER_Rec& x) { return Decimal(x.UPC) == upc; })) {
        INM = m;
        return true;
      }
    }
    if (CSDB.ItemID.blank()) return false;
    return bool(db::find(INM, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = CSDB.ItemID; }));
  }

  // The text box lies on the same rectangle as the item group, so one set of controls has to be
  // hidden whenever the other shows. A new item control must be added to this list, or it will
  // show through on text lines.
  void showKind() {
    Window& w = QuickWindow;
    const bool text = CSDB.TextFlag != 0;
    w["?CSDB:Text"].hide(!text);
    for (const char* id : {"?ItemGroup", "?CSDB:ItemID", "?CSDB:ItemID:Prompt", "?CSDB:UPC", "?CSDB:UPC:Prompt", "?CSDB:Description",
                           "?CSDB:Description:Prompt", "?OnHand", "?OnHand:Prompt", "?CSDB:Quantity", "?CSDB:Quantity:Prompt",
                           "?CSDB:UnitPrice", "?CSDB:UnitPrice:Prompt", "?CSDB:Discount", "?CSDB:Discount:Prompt", "?CSDB:Taxable",
                           "?CSDB:Amount", "?CSDB:Amount:Prompt"})
      w[id].hide(text);
  }

  // The line as saved: its amount, its stock, nothing but its text when it is a text line.
  void settle(bool inserting) {
    // Quantity and price are floating-point, so they become decimals of 4 and 6 places before the
    // multiplication, and rounding to cents comes last. The discount is money off the whole line,
    // not per unit: 3 at 19.99 less 5.00 gives 54.97.
    CSDB.Amount = (Decimal::fromDouble(CSDB.Quantity, 4) * Decimal::fromDouble(CSDB.UnitPrice, 6) - Decimal(CSDB.Discount)).rounded(2);
    // Cleared first, so that a changed line whose item is no longer found, or is a non-stock item,
    // does not keep the stock mark and location it had before.
    CSDB.StockLine = 0;
    CSDB.LocationID = "";
    CSDB.BinID = "";
    const bool item = findLineItem();
    if (item && !INM.NonStock) {
      CSDB.StockLine = 1;
      CSDB.LocationID = INM.DefaultLocation;
      CSDB.BinID = INM.DefaultBin;
    }
    if (CSDB.TextFlag) {
      const Str<1000> text = CSDB.Text;
      // CLEAR wipes the whole record, so the two ids that tie the row to its sale are put aside
      // with the text. Quantity, price and amount stay zero, and the return skips the note and the
      // serial numbers.
      const Long id = CSDB.DetailID, header = CSDB.HeaderID;
      CLEAR(CSDB);
      CSDB.DetailID = id;
      CSDB.HeaderID = header;
      CSDB.TextFlag = 1;
      CSDB.Text = text;
      return;
    }
    // A new line of an item with a note hands the note back: the sale window adds it as a
    // text line of its own once the form has closed.
    if (item && inserting && !INM.Note.blank()) PendingLineNote = INM.Note.clip();
    if (CSDB.StockLine && item && INM.Serialized) {
      // Emptied before the call, so numbers picked for an earlier line cannot end up in this one.
      // What comes back replaces the line's Text, on a change as well as on an insert.
      SerialNumberText = "";
      callProcedure("GetSerialNumbers");
      CSDB.Text = SerialNumberText.clip();
    }
  }

  Dec<15, 2> OnHand;
  ar::CaseChoices Case{std::vector<ar::CaseChoices::Field>{ar::CaseChoices::Field{"?CSDB:Description", "CSDB:Description"}}};
  static inline thread_local FieldHistory<CSDETB_Rec> History;
  Window QuickWindow{"P2$QUICKWINDOW", "Sale Line"};

  struct ThisWindowClass : ProcedureWindow {
    LineForm& p;
    explicit ThisWindowClass(LineForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateCSDetail"), p(proc) {
      relates({CSDETB, INMASTER});
      helpTopic("html/POS_Cash_Register.htm#LineItem");
      autoEntry({"?CSDB:Description", "?CSDB:ItemID"});
      onAccepted("?CSDB:TextFlag", [this] { p.showKind(); });
      onAccepted("?CSDB:Quantity", [] {
        CSDB.Amount = (Decimal::fromDouble(CSDB.Quantity, 4) * Decimal::fromDouble(CSDB.UnitPrice, 6) - Decimal(CSDB.Discount)).rounded(2);
        DISPLAY("?CSDB:Amount");
      });
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(CSDETB));
      AddHistoryFile(CSDB, History);
      for (const char* id : {"?CSDB:TextFlag", "?CSDB:Text", "?CSDB:Description", "?CSDB:ItemID", "?CSDB:UPC", "?CSDB:Taxable",
                             "?CSDB:Quantity", "?CSDB:UnitPrice", "?CSDB:Discount"})
        AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Sale";
      ChangeMessage = "Changing a Sale";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }

    void PrimeFields() override {
      CSDB.HeaderID = CSHB.RecordID;
      CSDB.Quantity = 1;
      CSDB.ItemID = PendingItemID;
      if (p.findLineItem()) {
        // The item's data is copied into the line, so later changes to the item master leave the
        // line as it was sold.
        CSDB.ItemID = INM.ItemID;
        CSDB.UPC = Decimal(INM.UPC);
        CSDB.Description = INM.Description.clip().substr(0, 50);
        CSDB.Unit = INM.UnitName;
        p.OnHand = Decimal(INM.QuantityOnHand);
        const Decimal price = itemPrice(INM.ItemID.clip(), CSHB.CustomerID);
        // A zero price leaves UnitPrice alone for the cashier to key; Opened then starts the
        // window on that field.
        if (!price.isZero()) CSDB.UnitPrice = price.toDouble();
        CSDB.Amount = (Decimal::fromDouble(CSDB.Quantity, 4) * price).rounded(2);
      }
      // Used up here, so the next new line does not start with this item.
      PendingItemID = "";
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      p.showKind();
      Window& w = p.QuickWindow;
      // The field the window starts on (the frame selects it once the window is open).
      FirstField = w.feq(CSDB.TextFlag                                     ? "?CSDB:Text"
                         : Request == InsertRecord && CSDB.ItemID.blank() ? "?CSDB:Description"
                         : Request == InsertRecord                         ? "?CSDB:UnitPrice"
                                                                           : "?CSDB:Quantity");
      p.Case.Apply(w);
      // The item's own fields are the item's: only a line typed by hand (no item) takes a
      // description. The item id is never typed here: a hand-entered line is no item's.
      const bool byHand = Request != ViewRecord && CSDB.ItemID.blank();
      w["?CSDB:Description"].disable(!byHand);
      w["?CSDB:ItemID"].disable();
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field))
        return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }

    // Update must run first, since settle works from the buffer and not from the screen; the base
    // class must run last, so that it stores the settled line. A viewed line skips both steps.
    Level TakeCompleted() override {
      if (Request == InsertRecord || Request == ChangeRecord) {
        Update();
        p.settle(Request == InsertRecord);
      }
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateCSDetail() {
  LineForm f;
  f();
}

}  // namespace crv::pos
