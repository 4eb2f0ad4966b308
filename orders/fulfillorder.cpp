/*
 * Shows the lines and bundles of the current order in one list and lets the user mark them as
 * filled. load() rebuilds the list from ORDETAIL and ORASHD, and the buttons pass detail ids to
 * fillOrderLine, after which the list is read again. Serialised lines cannot be filled in one step
 * and go to the FulfillOrderDetail window instead. The window works on the global ORH, which must
 * already identify the order, and puts a line into the global ORD before opening that line's
 * window. On completion the order's status is worked out afresh from its lines.
 */
#include <algorithm>
#include <string>
#include <vector>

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
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One row of the list. ID is a DetailID when Kind is 'D' and an AssemblyID when it is 'A', so it
// must be read together with Kind.
struct FillRow {
  Str<1> Icon;
  Str<10> ItemID;
  Str<64> Description;
  Str<8> Unit;
  Dec<15, 4> Ordered;
  Dec<15, 4> Shipped;
  Dec<15, 4> Backordered;
  Str<1> Kind;  // 'D' a line or component, 'A' a bundle header
  Long ID = 0;
  Byte Status = 0;
  // Twice the line's sequence number, which leaves an odd value free in front of each line for a
  // bundle header.
  std::int64_t SortKey = 0;
  ui::CellColors Shade;
};

// Chooses the icon from the line's status, 0, 1 or 2. A bundle header shows none, whatever its
// status.
std::string fillIcon(const FillRow& r) {
  if (r.Kind.clip() == "A") return {};
  switch (r.Status) {
    case 0: return "~Checkoff.ico";
    case 1: return "~Partial.ico";
    case 2: return "~Full.ico";
    default: return {};
  }
}

class Fulfilment {
 public:
  Fulfilment() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 460, 250).icon("so.ico");
    Control& g = w.group("?OrderInformation", "Order Information").at(4, 4, 220, 60);
    w.within(g, [&] {
      w.prompt("?ORH:OrderDate:Prompt", "Order Date:").at(8, 14);
      w.string("?ORH:OrderDate", ORH.OrderDate, "@d1b").at(60, 14, 50, 10);
      w.prompt("?ORH:Description:Prompt", "Description:").at(8, 26);
      w.string("?ORH:Description", ORH.Description, "@s60").at(60, 26, 160, 10);
      w.prompt("?ORH:ShipVia:Prompt", "Ship via:").at(8, 38);
      w.string("?ORH:ShipVia", ORH.ShipVia, "@s20").at(60, 38, 80, 10);
    });
    Control& c = w.group("?CustomerInformation", "Customer Information").at(230, 4, 226, 60);
    w.within(c, [&] {
      w.string("?ORH:CustomerID", ORH.CustomerID, "@n_6b").at(236, 14, 30, 10);
      w.string("?ORH:CustName", ORH.CustName, "@s50").at(270, 14, 180, 10);
      w.string("?ORH:CustAdd1", ORH.CustAdd1, "@s50").at(270, 26, 180, 10);
    });
    Lines.shade(&FillRow::Shade);
    w.list("?Browse:1").at(4, 70, 452, 140).from(Lines.source()).columns(Lines.formats());
    w.button("?TagFilled", "&Tag as Filled").at(4, 214, 60, 14);
    w.button("?TagAll", "Tag &All as Filled").at(68, 214, 70, 14);
    w.button("?EditFulfillment", "&Edit Fulfillment").at(142, 214, 70, 14);
    w.button("?OK", "&OK").at(320, 232, 40, 14).def();
    w.button("?Cancel", "Cancel").at(364, 232, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void load() {
    // The selection is remembered by position and not by record, and is at least 1 so that a first
    // load selects the top row.
    const int keep = std::max(1, static_cast<int>(QuickWindow["?Browse:1"].prop(PROP::Selected).toInt()));
    std::vector<FillRow> out;
    auto lineRow = [&](const ORDETAIL_Rec& l, bool component) {
      FillRow r;
      r.ItemID = l.ItemID.clip().substr(0, 10);
      r.Description = (component ? "    " : "") + l.Description.clip();
      r.Unit = l.UnitName;
      r.Ordered = Decimal::fromDouble(l.ExtQuantity, 4);
      r.Shipped = Decimal::fromDouble(l.QuantityShipped, 4);
      r.Backordered = Decimal::fromDouble(l.QuantityBackordered, 4);
      r.Kind = "D";
      r.ID = l.DetailID;
      r.Status = l.Status;
      r.SortKey = 2 * static_cast<std::int64_t>(l.SequenceNo);
      out.push_back(r);
    };
    const Long order = ORH.OrderID;
    db::forEach(
        &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
        [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
        [&](const ORDETAIL_Rec& l) {
          // Text lines carry nothing to fill and stay out of the list.
          if (!l.TextFlag) lineRow(l, false);
        });
    // The bundles are gathered first, so the walk over ORASHD has ended before the components of
    // each one are read.
    std::vector<ORASHD_Rec> bundles;
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
        [order](const ORASHD_Rec& b) { return b.OrderID == order; }, [&](const ORASHD_Rec& b) { bundles.push_back(b); });
    for (const ORASHD_Rec& b : bundles) {
      // Starts above the usual keys so that the first component lowers it. A bundle without
      // components keeps key 3999999999 and sorts after lines with sequence numbers below
      // 2000000000.
      std::int64_t lowest = 4000000000LL;
      const Long id = b.AssemblyID;
      db::forEach(
          &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
          [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; },
          [&](const ORDETAIL_Rec& l) {
            // Components are found by the bundle's AssemblyID and not by the order number. The
            // true argument indents their description under the header.
            lineRow(l, true);
            lowest = std::min<std::int64_t>(lowest, 2 * static_cast<std::int64_t>(l.SequenceNo));
          });
      FillRow h;
      h.ItemID = b.ItemID.clip().substr(0, 10);
      h.Description = b.Description;
      h.Kind = "A";
      h.ID = id;
      h.Status = bundleFillStatus(id);
      // Puts the header directly above its first component. With components at sequence 5 and 6
      // the keys are 10 and 12, so the header gets 9 and still follows the line at sequence 4,
      // whose key is 8.
      h.SortKey = lowest - 1;
      out.push_back(h);
    }
    // The stable sort keeps rows with equal keys in the order in which they were read.
    std::stable_sort(out.begin(), out.end(), [](const FillRow& a, const FillRow& b) { return a.SortKey < b.SortKey; });
    Rows.FREE();
    int n = 0;
    for (FillRow& r : out) {
      // Shading comes after the sort, since it depends on the final position: rows 2, 4, 6 and so
      // on are tinted.
      if (++n % 2 == 0) r.Shade.bg = COLOR::BtnFace;
      Rows.buffer() = r;
      Rows.ADD();
    }
    DISPLAY("?Browse:1");
    // The list may have become shorter, so the old position is held to the last row. An empty list
    // gets no selection.
    if (Rows.RECORDS()) QuickWindow["?Browse:1"][PROP::Selected] = std::min(keep, static_cast<int>(Rows.RECORDS()));
  }
  // Gives the selected row, counted from 1, or null when nothing valid is selected. The pointer
  // leads into Rows and must not be used after load(), which empties that queue.
  const FillRow* current() {
    const int i = QuickWindow["?Browse:1"].prop(PROP::Selected).toInt();
    if (i < 1 || i > Rows.RECORDS()) return nullptr;
    return &Rows.entry(i);
  }

  // The line fulfilment of one line whose item is a stock item.
  void editFulfillment(Long detailId) {
    // The opened window reads the line from the global ORD, so the record is cleared and fetched
    // by its id first. If the line is gone, nothing opens.
    CLEAR(ORD);
    ORD.DetailID = detailId;
    if (!GET(ORDETAIL, ORD.KEYDETAILID)) return;
    INMASTER_Rec m;
    // An item that is not on file or is marked NonStock has no fulfilment window here, and the
    // call ends without a message.
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = ORD.ItemID; }) || m.NonStock) return;
    GLOBALREQUEST = ChangeRecord;
    openProcedure("FulfillOrderDetail");
    // A cancelled window leaves the list as it is, without a new read.
    if (GLOBALRESPONSE == RequestCompleted) load();
  }

  // Fills the selected row: a line or component directly, a bundle header through fillAll() once
  // the user has agreed.
  void tagFilled() {
    const FillRow* r = current();
    if (r == nullptr) return;
    // Copied because load() empties the queue that the pointer leads into.
    const FillRow row = *r;
    std::string error;
    if (row.Kind.clip() == "D") {
      switch (fillOrderLine(row.ID, error)) {
        // Skipped and Serialised leave the method here. The other results, failures included, go
        // on to the reload below, so the list shows what the files now hold.
        case FillResult::Skipped: return;
        case FillResult::Serialised: return editFulfillment(row.ID);
        case FillResult::MissingPlace:
          MESSAGE("The line item was not fulfilled because of |missing inventory location or area.",
                  "Item Not Fulfilled", ICON::Information);
          break;
        case FillResult::InvalidPlace:
          MESSAGE("The line item was not fulfilled because of |invalid inventory location or area.",
                  "Item Not Fulfilled", ICON::Information);
          break;
        case FillResult::Failed: MESSAGE(error); break;
        case FillResult::Filled: break;
      }
      return load();
    }
    if (MESSAGE("Tag all the component items in this bundle as filled?", "Bundle Filled?", ICON::Question,
                "&Yes|&No") != 1)
      return;
    // With false, just the components of this bundle are filled and the order's own lines are left
    // alone.
    fillAll({row.ID}, false);
  }

  // The fill steps over lines (`withLines`: every line of the order too) and the components
  // of `bundles`; what could not be filled is told once at the end.
  void fillAll(const std::vector<Long>& bundles, bool withLines) {
    // The ids are gathered before the first fill, so no walk over ORDETAIL is still running while
    // fillOrderLine works.
    std::vector<Long> ids;
    const Long order = ORH.OrderID;
    if (withLines)
      db::forEach(
          &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
          [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
          [&](const ORDETAIL_Rec& l) {
            if (!l.TextFlag) ids.push_back(l.DetailID);
          });
    for (Long b : bundles)
      db::forEach(
          &ORDETAIL_Rec::KEYASSEMBLYID, [b](ORDETAIL_Rec& k) { k.AssemblyID = b; },
          [b](const ORDETAIL_Rec& l) { return l.AssemblyID == b; }, [&](const ORDETAIL_Rec& l) { ids.push_back(l.DetailID); });
    // Place problems are merely noted here: three lines without a location give one message after
    // the loop.
    bool missing = false, invalid = false;
    std::vector<Long> serialised;
    std::string error;
    for (Long id : ids) {
      switch (fillOrderLine(id, error)) {
        case FillResult::MissingPlace: missing = true; break;
        case FillResult::InvalidPlace: invalid = true; break;
        case FillResult::Serialised: serialised.push_back(id); break;
        // A failed line shows its own error at once, and the loop goes on with the next id.
        case FillResult::Failed: MESSAGE(error); break;
        default: break;
      }
    }
    if (invalid)
      MESSAGE("One or more line items were not fulfilled because of |invalid inventory location or area.",
              "Item(s) Not Fulfilled", ICON::Information);
    if (missing)
      MESSAGE("One or more line items were not fulfilled because of |missing inventory location or area.",
              "Item(s) Not Fulfilled", ICON::Information);
    // Runs before the serialised lines are opened, so the list behind those windows already shows
    // what was filled. editFulfillment() loads again after each one that is completed.
    load();
    // Serial numbers are picked in each such line's own fulfilment.
    for (Long id : serialised) editFulfillment(id);
  }

  // Hands the order's lines and the components of its bundles to fillAll() in one call, so the
  // user gets one set of place messages for the whole order.
  void tagAll() {
    std::vector<Long> bundles;
    const Long order = ORH.OrderID;
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
        [order](const ORASHD_Rec& b) { return b.OrderID == order; }, [&](const ORASHD_Rec& b) { bundles.push_back(b.AssemblyID); });
    fillAll(bundles, true);
  }

  // The order's fill state: open stock lines hold it back, lines without a location do not.
  Byte status() const {
    // The walk starts from "all filled" and looks for a line that disproves it.
    bool all = true, started = false;
    auto see = [&](const ORDETAIL_Rec& l) {
      if (l.TextFlag) return;
      // A line below status 2 counts as open if it has a location. One with a blank location is
      // passed over here, yet still counts as started below once its status is above 0.
      if (l.Status < 2 && !l.LocationID.blank()) all = false;
      if (l.Status > 0) started = true;
    };
    const Long order = ORH.OrderID;
    db::forEach(&ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
                [order](const ORDETAIL_Rec& l) { return l.OrderID == order; }, see);
    std::vector<Long> bundles;
    db::forEach(&ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
                [order](const ORASHD_Rec& b) { return b.OrderID == order; },
                [&](const ORASHD_Rec& b) { bundles.push_back(b.AssemblyID); });
    for (Long b : bundles)
      db::forEach(&ORDETAIL_Rec::KEYASSEMBLYID, [b](ORDETAIL_Rec& k) { k.AssemblyID = b; },
                  [b](const ORDETAIL_Rec& l) { return l.AssemblyID == b; }, see);
    // Lines at 2 and 0, both with a location, give 2. Two such lines at 0 give 1. If the line at 0
    // has no location, it holds nothing back and the result is 3, as it is for an order without
    // lines.
    return all ? 3 : started ? 2 : 1;
  }

  // Declared before Lines, which is built on it. ThisWindow comes last because its base class
  // takes QuickWindow on construction.
  Queue<FillRow> Rows;
  QueueList<FillRow> Lines{Rows,
                           {
                               Column(&FillRow::Icon, "Filled", 24).icon(fillIcon),
                               Column(&FillRow::ItemID, "Item ID", 50),
                               Column(&FillRow::Description, "Description", 140).resize(),
                               Column(&FillRow::Unit, "Unit", 24),
                               Column(&FillRow::Ordered, "Qty. Ordered", 50).right().pic("@n-19.2"),
                               Column(&FillRow::Shipped, "Qty. Shipped", 50).right().pic("@n-19.2"),
                               Column(&FillRow::Backordered, "Qty. Backordered", 60).right().pic("@n-19.2"),
                           }};
  Window QuickWindow{"P112$QUICKWINDOW", "Fulfilling an Order"};

  struct ThisWindowClass : ProcedureWindow {
    Fulfilment& p;
    explicit ThisWindowClass(Fulfilment& proc) : ProcedureWindow(proc.QuickWindow, "FulfillOrder"), p(proc) {
      relates({ORHEADER, ORDETAIL, ORASHD, ORSHIP, INMASTER, INITEM, INLOC, INBIN});
      helpTopic("html/SO_Sales_Orders.htm#so_sales_orders_fulfillment");
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORHEADER));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Fulfilling an Order";
      ViewMessage = "View Record";
      InsertAction = InsertMode::None;
      DeleteAction = DeleteMode::None;
      // The handlers are connected after this check, so a record that cannot be opened ends the
      // setup with none of them in place.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?TagFilled", [this] { p.tagFilled(); });
      onAccepted("?TagAll", [this] { p.tagAll(); });
      onAccepted("?EditFulfillment", [this] {
        const FillRow* r = p.current();
        // A bundle header has no fulfilment window of its own, so the button ignores it.
        if (r != nullptr && r->Kind.clip() == "D") p.editFulfillment(r->ID);
      });
      return Level::Benign;
    }
    // Loading waits until the window is open, since load() reads the list's selection and redraws
    // it.
    void Opened() override { p.load(); }
    Level TakeCompleted() override {
      // Must come before the base call, which completes the update of ORH, so that the new status
      // is part of it. A view request leaves the status alone.
      if (OriginalRequest == ChangeRecord) ORH.Status = p.status();
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

void FulfillOrder() {
  Fulfilment window;
  window();
}

}  // namespace crv::ar
