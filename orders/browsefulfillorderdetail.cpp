/*
 * Lists shipment records and, from a highlighted one, opens the fulfilment of the order line it
 * belongs to. SetUp ties the columns, the view and BRW1 together; each button handler then goes
 * from the shipment in ORS to its line in ORD before it opens the next procedure. ORS, ORD and
 * GLOBALREQUEST are shared globals, so a handler fills them right before the call.
 */
#include "frame/browselist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// The shipments of order lines; its buttons open the line's fulfilment with their request
// (which serves change and view only).
class ShipmentList {
 public:
  ShipmentList() : View1(ORSHIP) {
    List1.carries(ORS.DetailID).carries(ORS.RecordID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 220, 170).icon("so.ico");
    w.list("?Browse:1").at(4, 4, 212, 130).imm().from(List1.source()).columns(List1.formats());
    w.button("?View", "&View").at(4, 140, 35, 12);
    w.button("?Insert", "&Insert").at(42, 140, 35, 12);
    w.button("?Change", "&Change").at(80, 140, 35, 12);
    w.button("?Delete", "&Delete").at(118, 140, 35, 12);
    w.button("?Close", "&Close").at(170, 154, 45, 12);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BrowseList List1{"?Browse:1",
                   {
                       Column(ORS.Date, "Date", 50).pic("@d1"),
                       Column(ORS.QuantityShipped, "Quantity Shipped", 70).right().pic("@n-14.2"),
                   }};
  db::View View1;
  Window QuickWindow{"P122$QUICKWINDOW", "Browse the ORShip File"};

  BrowseClass BRW1;

  struct ThisWindowClass : ProcedureWindow {
    ShipmentList& p;
    // The base class receives QuickWindow while ShipmentList is still being built, so ThisWindow
    // has to stay declared after it.
    explicit ThisWindowClass(ShipmentList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseFulfillOrderDetail"), p(proc) {
      relates({ORSHIP, ORDETAIL});
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ORSHIP));
      p.List1.bind(b);
      b.AddSortOrder(ORS.KEYDETAILID);
      ownList(b, p.List1, nullptr, false);
      for (const auto& [control, request] : {std::pair{"?View", ViewRecord}, std::pair{"?Insert", InsertRecord},
                                             std::pair{"?Change", ChangeRecord}, std::pair{"?Delete", DeleteRecord}}) {
        // A structured binding cannot be captured by a C++17 lambda, so the request is copied to a
        // plain variable first.
        const Long r = request;
        onAccepted(control, [this, r] {
          if (p.BRW1.UpdateViewRecord() != Level::Benign) return;
          CLEAR(ORD);
          ORD.DetailID = ORS.DetailID;
          if (!GET(ORDETAIL, ORD.KEYDETAILID)) return;
          GLOBALREQUEST = r;
          openProcedure("FulfillOrderDetail");
          p.BRW1.ResetSort(true);
        });
      }
      // Closing a list opened to pick a record counts as a cancel, since no row was chosen.
      onAccepted("?Close", [this] {
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      });
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseFulfillOrderDetail() {
  ShipmentList list;
  list();
}

}  // namespace crv::ar
