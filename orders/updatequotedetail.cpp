#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

class QuoteLineForm {
 public:
  QuoteLineForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 170).icon("so.ico");
    w.check("?ORQD:TextFlag", "Text Line", ORQD.TextFlag).at(8, 6);
    w.prompt("?ORQD:Text:Prompt", "Text").at(8, 20).hide();
    w.textBox("?ORQD:Text", ORQD.Text).at(60, 20, 230, 100).hide();
    Control& g = w.group("?ItemGroup").at(4, 18, 292, 126);
    w.within(g, [&] {
      w.prompt("?ORQD:ItemID:Prompt", "Item ID").at(8, 22);
      w.entry("?ORQD:ItemID", ORQD.ItemID, "@s15").at(70, 22, 70, 10).upr();
      w.prompt("?ORQD:Description:Prompt", "Description").at(8, 36);
      w.entry("?ORQD:Description", ORQD.Description, "@s60").at(70, 36, 210, 10);
      w.prompt("?ORQD:QuoteQuantity:Prompt", "Quantity").at(8, 50);
      w.entry("?ORQD:QuoteQuantity", ORQD.QuoteQuantity, "@n-14.2").at(70, 50, 60, 10).right();
      w.prompt("?ORQD:UnitName:Prompt", "Unit Name").at(140, 50);
      w.entry("?ORQD:UnitName", ORQD.UnitName, "@s8").at(190, 50, 40, 10);
      w.prompt("?ORQD:QuoteUnitPrice:Prompt", "Unit Price").at(8, 64);
      w.entry("?ORQD:QuoteUnitPrice", ORQD.QuoteUnitPrice, "@n-19.5").at(70, 64, 70, 10).right();
      w.prompt("?ORQD:QuoteAmount:Prompt", "Total Amount:").at(8, 78);
      w.entry("?ORQD:QuoteAmount", ORQD.QuoteAmount, "@n-19.2").at(70, 78, 70, 10).right();
      w.check("?ORQD:Taxable", "Taxable", ORQD.Taxable).at(160, 78);
      w.prompt("?ORQD:CostCode:Prompt", "Cost Code").at(8, 92);
      w.entry("?ORQD:CostCode", ORQD.CostCode, "@s14").at(70, 92, 70, 10).upr();
    });
    w.button("?OK", "OK").at(160, 150, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 150, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void showKind() {
    Window& w = QuickWindow;
    if (ORQD.TextFlag) {
      w["?ItemGroup"].hide();
      w["?ORQD:Text:Prompt"].unhide();
      w["?ORQD:Text"].unhide();
    } else {
      w["?ItemGroup"].unhide();
      w["?ORQD:Text:Prompt"].hide();
      w["?ORQD:Text"].hide();
    }
  }
  void amount() {
    ORQD.QuoteAmount = (Decimal::fromDouble(ORQD.QuoteQuantity, 6) * Decimal(ORQD.QuoteUnitPrice)).rounded(2);
    DISPLAY();
  }
  // Defaults of an item; a bundle item is handed to the bundle form instead.
  Level item() {
    INMASTER_Rec m;
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = ORQD.ItemID; })) return Level::Benign;
    if (m.ItemType.clip() == "B") {
      if (MESSAGE("You have selected an Item that has been designated as a 'Bundle.'  |Would you like to create a "
                  "bundle line item at this time?",
                  "Create Bundle?", ICON::Question, "&Yes|&No") == 1) {
        ORDMOD.BundleItemID = ORQD.ItemID;
        ORDMOD.RepeatLineEntry = 0;
        ThisWindow.SetResponse(RequestCancelled);
        return Level::Notify;
      }
      ORQD.ItemID = "";
      SELECT("?ORQD:ItemID");
      return Level::Notify;
    }
    ORQD.Description = m.Description;
    ORQD.UnitName = m.UnitName;
    ORQD.CostCode = "";
    Decimal price;
    if (itemPrice(m.ItemID.clip(), ORQH.CustomerID, price)) ORQD.QuoteUnitPrice = price;
    amount();
    SELECT("?ORQD:QuoteQuantity");
    return Level::Benign;
  }

  Window QuickWindow{"P23$QUICKWINDOW", "Update the ORQDet File"};

  struct ThisWindowClass : ProcedureWindow {
    QuoteLineForm& p;
    explicit ThisWindowClass(QuoteLineForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateQuoteDetail"), p(proc) {
      relates({ORQDET, INMASTER});
      helpTopic("html/SO_Price_Quotes.htm#so_pq_detail");
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORQDET));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding Price Quote Detail";
      ChangeMessage = "Changing Price Quote Detail";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?ORQD:TextFlag", [this] { p.showKind(); });
      onAccepted("?ORQD:ItemID", [this] { return AcceptingAll() ? Level::Benign : p.item(); });
      onAccepted("?ORQD:QuoteQuantity", [this] {
        if (!AcceptingAll()) p.amount();
      });
      onAccepted("?ORQD:QuoteUnitPrice", [this] {
        if (!AcceptingAll()) p.amount();
      });
      return Level::Benign;
    }
    void PrimeFields() override {
      ORQD.QuoteID = ORQH.QuoteID;
      ORQD.Date = TODAY();
      ORQD.Taxable = ORQH.TaxPercent != 0 ? 1 : 0;
      ORDMOD.RepeatLineEntry = 1;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override { p.showKind(); }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?OK") && !AcceptingAll()) {
        Update();
        // An empty item line or a blank text line is not a line.
        const bool empty = ORQD.TextFlag ? ORQD.Text.blank()
                                         : ORQD.ItemID.blank() && ORQD.Description.blank() && ORQD.QuoteQuantity == 0;
        if (empty) return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    Level TakeCompleted() override {
      ORQD.Status = 0;
      const Level rv = ProcedureWindow::TakeCompleted();
      return rv;
    }
    Level Kill() override {
      if (Response != RequestCompleted) ORDMOD.RepeatLineEntry = 0;
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateQuoteDetail() {
  QuoteLineForm form;
  form();
}

}  // namespace crv::ar
