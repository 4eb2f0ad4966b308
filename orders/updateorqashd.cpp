#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

struct ComponentRow {
  Str<15> ItemID;
  Str<60> Description;
  Real Quantity = 0;
  Dec<31, 15> UnitPrice;
  Dec<15, 2> Amount;
  Long DetailID = 0;
  ui::CellColors Shade;
};

class QuoteBundleForm {
 public:
  QuoteBundleForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 230).icon("so.ico");
    w.prompt("?ORQA:ItemID:Prompt", "Item ID").at(8, 8);
    w.entry("?ORQA:ItemID", ORQA.ItemID, "@s15").at(70, 8, 70, 10).upr();
    w.prompt("?ORQA:Description:Prompt", "Description").at(8, 22);
    w.entry("?ORQA:Description", ORQA.Description, "@s60").at(70, 22, 230, 10);
    w.prompt("?ORQA:Quantity:Prompt", "Quantity").at(8, 36);
    w.entry("?ORQA:Quantity", ORQA.Quantity, "@n-19.2").at(70, 36, 60, 10).right();
    w.prompt("?ORQA:UnitPrice:Prompt", "Unit Price").at(8, 50);
    w.entry("?ORQA:UnitPrice", ORQA.UnitPrice, "@n-19.4").at(70, 50, 60, 10).right();
    w.prompt("?ORQA:Amount:Prompt", "Amount").at(8, 64);
    w.entry("?ORQA:Amount", ORQA.Amount, "@n-19.2").at(70, 64, 60, 10).right();
    w.button("?UpdateFromTotal", "Update from Component Total").at(140, 64, 100, 12);
    Components.shade(&ComponentRow::Shade);
    w.list("?List").at(8, 82, 304, 90).from(Components.source()).columns(Components.formats());
    w.prompt("?ComponentTotal:Prompt", "Component Total").at(180, 176);
    w.string("?ComponentTotal", ComponentTotal, "@n-19.2").at(240, 176, 60, 10).right();
    w.check("?ORQA:Taxable", "Taxable", ORQA.Taxable).at(8, 176);
    w.check("?ORQA:PrintDetail", "Itemize Components on Printed Price Quote", ORQA.PrintDetail).at(8, 190);
    w.button("?OK", "OK").at(180, 210, 40, 14).def();
    w.button("?Cancel", "Cancel").at(224, 210, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void load() {
    Rows.FREE();
    Decimal total;
    const Long b = ORQA.AssemblyID;
    int n = 0;
    db::forEach(
        &ORQDET_Rec::KEYASSEMBLYID, [b](ORQDET_Rec& k) { k.AssemblyID = b; },
        [b](const ORQDET_Rec& l) { return l.AssemblyID == b; },
        [&](const ORQDET_Rec& l) {
          ComponentRow& r = Rows.buffer();
          r = ComponentRow{};
          r.ItemID = l.ItemID;
          r.Description = l.Description;
          r.Quantity = l.QuoteQuantity;
          r.UnitPrice = Decimal(l.QuoteUnitPrice);
          r.Amount = Decimal(l.QuoteAmount);
          r.DetailID = l.DetailID;
          if (++n % 2 == 0) r.Shade.bg = COLOR::BtnFace;
          Rows.ADD();
          total += Decimal(l.QuoteAmount);
        });
    ComponentTotal = total;
    DISPLAY();
  }
  // The bundle item's components become the bundle's rows at once, each taking the next
  // sequence number of the table; an unpriced bundle is worth its components.
  Level explode() {
    INMASTER_Rec m;
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = ORQA.ItemID; })) {
      ORQA.ItemID = "";
      SELECT("?ORQA:ItemID");
      return Level::Notify;
    }
    if (m.ItemType.clip() != "B" &&
        MESSAGE("The selected Item is not designated as a 'Bundle' item.  |Would you like to continue and use this "
                "Item for your |bundle header and enter component items by hand?",
                "Continue With Non-Bundle Item?", ICON::Question, "&No|&Yes") != 2) {
      ORQA.ItemID = "";
      SELECT("?ORQA:ItemID");
      return Level::Notify;
    }
    ORQA.Description = m.Description;
    ORQA.LocationID = m.DefaultLocation;
    ORQA.BinID = m.DefaultBin;
    ORQA.UnitName = m.UnitName;
    Decimal price;
    const bool priced = itemPrice(m.ItemID.clip(), ORQH.CustomerID, price);
    if (priced) {
      ORQA.UnitPrice = price;
      ORQA.Amount = (Decimal(ORQA.UnitPrice) * Decimal(ORQA.Quantity)).rounded(2);
    }
    std::vector<INASMBLY_Rec> parts;
    db::forEach(
        &INASMBLY_Rec::KEYITEMID, [&](INASMBLY_Rec& k) { k.ItemID = m.ItemID; },
        [&](const INASMBLY_Rec& a) { return a.ItemID.clip() == m.ItemID.clip(); },
        [&](const INASMBLY_Rec& a) { parts.push_back(a); });
    db::Transaction t({ORQDET});
    if (!t) {
      MESSAGE(std::string(ERROR()) + " Inserting ORQDet");
      return Level::Notify;
    }
    Decimal amount = Decimal(ORQA.Amount);
    for (const INASMBLY_Rec& a : parts) {
      INMASTER_Rec c;
      if (!db::find(c, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = a.PartID; })) continue;
      ORQDET_Rec l;
      l.AssemblyID = ORQA.AssemblyID;
      l.ItemID = c.ItemID;
      l.Description = c.Description;
      l.QuoteQuantity = Decimal(a.Quantity).toDouble();
      Decimal each;
      if (itemPrice(c.ItemID.clip(), ORQH.CustomerID, each)) l.QuoteUnitPrice = each;
      l.QuoteAmount = (Decimal(l.QuoteUnitPrice) * Decimal(a.Quantity) * Decimal(ORQA.Quantity)).rounded(2);
      l.UnitName = c.UnitName;
      l.LocationID = c.DefaultLocation;
      l.BinID = c.DefaultBin;
      l.Date = TODAY();
      l.Taxable = ORQA.Taxable;
      l.SequenceNo = nextSequence<QuoteSide>();
      const db::Read r = db::add(l);
      if (r.failed()) {
        MESSAGE(r.error + " Inserting ORQDet");
        return Level::Notify;
      }
      if (!priced) amount += Decimal(l.QuoteAmount);
    }
    if (!t.commit()) {
      MESSAGE(std::string(ERROR()) + " Inserting ORQDet");
      return Level::Notify;
    }
    if (!priced) {
      ORQA.Amount = amount;
      ORQA.UnitPrice = Decimal(ORQA.Quantity).isZero() ? Decimal(0) : (amount / Decimal(ORQA.Quantity)).rounded(4);
    }
    load();
    return Level::Benign;
  }

  Queue<ComponentRow> Rows;
  QueueList<ComponentRow> Components{Rows,
                                     {
                                         Column(&ComponentRow::ItemID, "Item ID", 50),
                                         Column(&ComponentRow::Description, "Description", 120).resize(),
                                         Column(&ComponentRow::Quantity, "Quantity", 40).right().pic("@n-14.2"),
                                         Column(&ComponentRow::UnitPrice, "Unit Price", 45).right().pic("@n-14.2"),
                                         Column(&ComponentRow::Amount, "Amount", 45).right().pic("@n-14.2"),
                                     }};
  Dec<15, 2> ComponentTotal;
  Window QuickWindow{"P24$QUICKWINDOW", "Update the ORQAsHd File"};

  struct ThisWindowClass : ProcedureWindow {
    QuoteBundleForm& p;
    explicit ThisWindowClass(QuoteBundleForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateORQAsHd"), p(proc) {
      relates({ORQASHD, ORQDET, INMASTER, INASMBLY});
      helpTopic("UpdateORQAsHd");
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORQASHD));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Bundle";
      ChangeMessage = "Changing a Bundle";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?ORQA:ItemID", [this] { return AcceptingAll() ? Level::Benign : p.explode(); });
      onAccepted("?ORQA:UnitPrice", [this] {
        ORQA.Amount = (Decimal(ORQA.Quantity) * Decimal(ORQA.UnitPrice)).rounded(2);
        DISPLAY();
      });
      onAccepted("?ORQA:Quantity", [this] { return quantity(); });
      onAccepted("?UpdateFromTotal", [this] {
        Update();
        if (Decimal(p.ComponentTotal).isZero()) return;
        ORQA.Amount = Decimal(p.ComponentTotal);
        if (Decimal(ORQA.Quantity).isZero()) ORQA.Quantity = 1;
        ORQA.UnitPrice = (Decimal(ORQA.Amount) / Decimal(ORQA.Quantity)).rounded(4);
        DISPLAY();
      });
      return Level::Benign;
    }
    // Every component follows the number of bundles.
    Level quantity() {
      if (!AcceptingAll()) {
        const Long b = ORQA.AssemblyID;
        const Decimal q = Decimal(ORQA.Quantity);
        db::Transaction t({ORQDET});
        const db::Read r = db::updateEach(
            &ORQDET_Rec::KEYASSEMBLYID, [b](ORQDET_Rec& k) { k.AssemblyID = b; },
            [b](const ORQDET_Rec& l) { return l.AssemblyID == b; },
            [&](ORQDET_Rec& l) {
              l.QuoteAmount = (Decimal(l.QuoteUnitPrice) * Decimal::fromDouble(l.QuoteQuantity, 6) * q).rounded(2);
              return true;
            });
        if (r.failed() || !t.commit()) MESSAGE(r.error + " Saving ORQDet");
        p.load();
      }
      ORQA.Amount = (Decimal(ORQA.Quantity) * Decimal(ORQA.UnitPrice)).rounded(2);
      DISPLAY();
      return Level::Benign;
    }
    void PrimeFields() override {
      ORQA.Quantity = 1;
      ORQA.QuoteID = ORQH.QuoteID;
      ORQA.Taxable = ORQH.Taxable;
      ORQA.ShowComponents = 1;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      p.load();
      if (OriginalRequest == InsertRecord && !ORDMOD.BundleItemID.blank()) {
        ORQA.ItemID = ORDMOD.BundleItemID;
        p.explode();
      }
    }
    // The bundle's limits and its components' taxable flag, before the header is written.
    Level TakeCompleted() override {
      if (OriginalRequest != ViewRecord) {
        const Long b = ORQA.AssemblyID;
        Long lo = 0, hi = 0;
        bool any = false;
        db::updateEach(
            &ORQDET_Rec::KEYASSEMBLYID, [b](ORQDET_Rec& k) { k.AssemblyID = b; },
            [b](const ORQDET_Rec& l) { return l.AssemblyID == b; },
            [&](ORQDET_Rec& l) {
              lo = any ? std::min(lo, l.SequenceNo) : l.SequenceNo;
              hi = any ? std::max(hi, l.SequenceNo) : l.SequenceNo;
              any = true;
              if (l.Taxable == ORQA.Taxable) return false;
              l.Taxable = ORQA.Taxable;
              return true;
            });
        if (any) {
          ORQA.FirstSequence = lo;
          ORQA.LastSequence = hi;
        }
      }
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateORQAsHd() {
  QuoteBundleForm form;
  form();
}

}  // namespace crv::ar
