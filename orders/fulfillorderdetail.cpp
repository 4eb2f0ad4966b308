#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

std::string plain(double v) { return plainNumber(v); }

// ---- one shipment

class ShipmentForm {
 public:
  ShipmentForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 150).icon("so.ico");
    w.check("?ORS:RelieveInventory", "Relieve Inventory", ORS.RelieveInventory).at(8, 6);
    w.prompt("?ORD:ItemID:Prompt", "Item ID").at(8, 20);
    w.string("?ORD:ItemID", ORD.ItemID, "@s15").at(80, 20, 70, 10);
    w.prompt("?ORD:Description:Prompt", "Description").at(8, 32);
    w.string("?ORD:Description", ORD.Description, "@s60").at(80, 32, 170, 10);
    w.prompt("?ORD:ExtQuantity:Prompt", "Ordered Quantity").at(8, 44);
    w.string("?ORD:ExtQuantity", ORD.ExtQuantity, "@n-14.2").at(80, 44, 50, 10);
    w.prompt("?ORS:Date:Prompt", "Date").at(8, 58);
    w.entry("?ORS:Date", ORS.Date, "@d1").at(80, 58, 50, 10);
    w.prompt("?ORS:QuantityShipped:Prompt", "Quantity Filled").at(8, 72);
    w.entry("?ORS:QuantityShipped", ORS.QuantityShipped, "@n-14.2").at(80, 72, 50, 10).right();
    Control& g = w.group("?Place").at(4, 86, 252, 34);
    w.within(g, [&] {
      w.prompt("?ORS:LocationID:Prompt", "Location").at(8, 90);
      w.entry("?ORS:LocationID", ORS.LocationID, "@s10").at(80, 90, 50, 10).upr();
      w.prompt("?ORS:BinID:Prompt", "Area").at(8, 104);
      w.entry("?ORS:BinID", ORS.BinID, "@s10").at(80, 104, 50, 10).upr();
    });
    w.button("?OK", "&OK").at(160, 130, 40, 14).def();
    w.button("?Cancel", "&Cancel").at(204, 130, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void showPlace() {
    if (ORS.RelieveInventory) QuickWindow["?Place"].unhide();
    else QuickWindow["?Place"].hide();
  }
  // Picking more than the area holds is the user's call.
  bool availabilityAgreed() {
    INITEM_Rec i;
    double available = 0;
    if (db::find(i, &INITEM_Rec::KEYITEMLOCBIN, [](INITEM_Rec& k) {
          k.ItemID = ORD.ItemID;
          k.LocationID = ORS.LocationID;
          k.BinID = ORS.BinID;
        }))
      available = (Decimal(i.QuantityIn) - Decimal(i.QuantityOut)).toDouble();
    // This shipment's own earlier quantity is still counted out of the area.
    available += OldQuantity;
    if (ORS.QuantityShipped <= available) return true;
    BEEP();
    if (MESSAGE("You have entered a quantity of " + plain(ORS.QuantityShipped) + ", but area |" + ORS.BinID.clip() +
                    " in location " + ORS.LocationID.clip() + " shows an available |quantity of " + plain(available) +
                    ".  Picking from this area will result |in a NEGATIVE QUANTITY at this area!||Are you CERTAIN you "
                    "wish to pick from this location and area?.",
                "Confirm Selection", ICON::Question, "&No|&Yes") == 2)
      return true;
    ORS.BinID = "";
    SELECT("?ORS:BinID");
    return false;
  }

  double OldQuantity = 0;  // what the stored shipment had taken out of stock
  Window QuickWindow{"P114$QUICKWINDOW", "Update the ORShip File"};

  struct ThisWindowClass : ProcedureWindow {
    ShipmentForm& p;
    explicit ThisWindowClass(ShipmentForm& proc) : ProcedureWindow(proc.QuickWindow, "FulfillOrderShipDetail"), p(proc) {
      relates({ORSHIP, INMASTER, INITEM});
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORSHIP));
      AddCompanionFile(INMASTER);
      AddCompanionFile(INITEM);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Shipment";
      ChangeMessage = "Changing a Shipment";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // The stored quantity stays relieved while the form is open; a save moves the difference.
      p.OldQuantity = OriginalRequest == InsertRecord ? 0 : ORS.QuantityShipped;
      onAccepted("?ORS:RelieveInventory", [this] { p.showPlace(); });
      return Level::Benign;
    }
    void PrimeFields() override {
      ORS.DetailID = ORD.DetailID;
      ORS.OrderID = ORD.OrderID;
      ORS.Date = TODAY();
      ORS.RelieveInventory = ORD.RelieveInventory;
      ORS.LocationID = ORD.LocationID;
      ORS.BinID = ORD.BinID;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override { p.showPlace(); }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?OK") && !AcceptingAll() && OriginalRequest != ViewRecord &&
          OriginalRequest != DeleteRecord) {
        Update();
        if (ORS.RelieveInventory && !p.availabilityAgreed()) return Level::Notify;
        if (ORS.QuantityShipped > ORD.ExtQuantity) {
          MESSAGE("Filled quantity cannot be greater than ordered quantity.", "Incorrect Quantity Filled Value",
                  ICON::Information);
          ORS.QuantityShipped = ORD.ExtQuantity;
          DISPLAY();
          SELECT("?ORS:QuantityShipped");
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeAccepted();
    }
    // Stock follows the line's relieve flag, at the line's location and area, in the
    // shipment's own transaction: a delete gives back what the shipment had taken.
    Level SaveCompanions(bool) override {
      if (!ORD.RelieveInventory) return Level::Benign;
      const double delta = ORS.QuantityShipped - p.OldQuantity;
      if (delta == 0) return Level::Benign;
      std::string error;
      if (!relieveStock(ORD.ItemID.clip(), ORD.LocationID.clip(), ORD.BinID.clip(), delta, false, error)) {
        MESSAGE(error);
        return Level::Notify;
      }
      return Level::Benign;
    }
  } ThisWindow{*this};
};

// ---- the shipments of one line

struct ShipRow {
  Long Date = 0;
  Dec<15, 4> Quantity;
  Long RecordID = 0;
  ui::CellColors Shade;
};

class LineFulfilment {
 public:
  LineFulfilment() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 200).icon("so.ico");
    w.prompt("?ORD:ItemID:Prompt", "Item:").at(8, 6);
    w.string("?ORD:ItemID", ORD.ItemID, "@s15").at(80, 6, 70, 10);
    w.prompt("?ORD:Description:Prompt", "Description:").at(8, 18);
    w.string("?ORD:Description", ORD.Description, "@s60").at(80, 18, 170, 10);
    w.prompt("?ORD:ExtQuantity:Prompt", "Quantity Ordered:").at(8, 30);
    w.string("?ORD:ExtQuantity", ORD.ExtQuantity, "@n-14.2").at(80, 30, 50, 10);
    Shipments.shade(&ShipRow::Shade);
    w.list("?Browse:1").at(8, 44, 244, 90).from(Shipments.source()).columns(Shipments.formats());
    w.prompt("?ORD:QuantityShipped:Prompt", "Total Shipped:").at(8, 140);
    w.string("?ORD:QuantityShipped", ORD.QuantityShipped, "@n-14.2").at(80, 140, 50, 10);
    w.prompt("?ORD:QuantityBackordered:Prompt", "Backordered:").at(8, 152);
    w.string("?ORD:QuantityBackordered", ORD.QuantityBackordered, "@n-14.2").at(80, 152, 50, 10);
    w.button("?Insert", "&Insert").at(140, 138, 35, 12);
    w.button("?Change", "&Change").at(178, 138, 35, 12);
    w.button("?Delete", "&Delete").at(216, 138, 35, 12);
    w.button("?OK", "&OK").at(160, 180, 40, 14).def();
    w.button("?Cancel", "&Cancel").at(204, 180, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void load() {
    Rows.FREE();
    const Long id = ORD.DetailID;
    int n = 0;
    db::forEach(
        &ORSHIP_Rec::KEYDETAILID, [id](ORSHIP_Rec& k) { k.DetailID = id; }, [id](const ORSHIP_Rec& s) { return s.DetailID == id; },
        [&](const ORSHIP_Rec& s) {
          ShipRow& r = Rows.buffer();
          r = ShipRow{};
          r.Date = s.Date;
          r.Quantity = Decimal::fromDouble(s.QuantityShipped, 4);
          r.RecordID = s.RecordID;
          if (++n % 2 == 0) r.Shade.bg = COLOR::BtnFace;
          Rows.ADD();
        });
    lineTotalsFromShipments(ORD);
    DISPLAY();
  }
  bool readCurrent() {
    const int i = QuickWindow["?Browse:1"].prop(PROP::Selected).toInt();
    if (i < 1 || i > Rows.RECORDS()) return false;
    const Long rec = Rows.entry(i).RecordID;
    CLEAR(ORS);
    ORS.RecordID = rec;
    return GET(ORSHIP, ORS.KEYRECORDID);
  }
  void shipment(Long request) {
    if (request != InsertRecord && !readCurrent()) return;
    if (request == InsertRecord) CLEAR(ORS);
    const ORDETAIL_Rec line = ORD;
    GLOBALREQUEST = request;
    FulfillOrderShipDetail();
    ORD = line;
    load();
  }
  // The shipment goes and its stock comes back, together.
  void remove() {
    if (!readCurrent()) return;
    if (MESSAGE("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question, "&Yes|&No") != 1)
      return;
    const Long rec = ORS.RecordID;
    const double q = ORS.QuantityShipped;
    std::string error;
    db::Transaction t({ORSHIP, INMASTER, INITEM});
    bool ok = static_cast<bool>(t);
    if (ok && ORD.RelieveInventory)
      ok = relieveStock(ORD.ItemID.clip(), ORD.LocationID.clip(), ORD.BinID.clip(), -q, false, error);
    if (ok) {
      const db::Read r = db::remove(&ORSHIP_Rec::KEYRECORDID, [rec](ORSHIP_Rec& k) { k.RecordID = rec; });
      if (r.failed()) error = r.error + " Deleting ORShip", ok = false;
    }
    if (ok && !t.commit()) error = std::string(ERROR()) + " Deleting ORShip", ok = false;
    if (!ok) MESSAGE(error.empty() ? std::string(ERROR()) : error);
    load();
  }

  Queue<ShipRow> Rows;
  QueueList<ShipRow> Shipments{Rows,
                               {
                                   Column(&ShipRow::Date, "Date", 60).pic("@d1"),
                                   Column(&ShipRow::Quantity, "Quantity Shipped", 70).right().pic("@n-14.2"),
                               }};
  Window QuickWindow{"P113$QUICKWINDOW", "Line Item Fulfillment"};

  struct ThisWindowClass : ProcedureWindow {
    LineFulfilment& p;
    explicit ThisWindowClass(LineFulfilment& proc) : ProcedureWindow(proc.QuickWindow, "FulfillOrderDetail"), p(proc) {
      relates({ORDETAIL, ORSHIP, INMASTER, INITEM});
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORDETAIL));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Line Item Fulfillment";
      ViewMessage = "View Record";
      InsertAction = InsertMode::None;
      DeleteAction = DeleteMode::None;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?Insert", [this] { p.shipment(InsertRecord); });
      onAccepted("?Change", [this] { p.shipment(ChangeRecord); });
      onAccepted("?Delete", [this] { p.remove(); });
      return Level::Benign;
    }
    void Opened() override {
      if (OriginalRequest == ViewRecord)
        for (const char* id : {"?Insert", "?Change", "?Delete"}) p.QuickWindow[id].disable();
      p.load();
    }
    Level TakeCompleted() override {
      lineTotalsFromShipments(ORD);
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

void FulfillOrderShipDetail() {
  ShipmentForm form;
  form();
}

void FulfillOrderDetail() {
  LineFulfilment window;
  window();
}

}  // namespace crv::ar
