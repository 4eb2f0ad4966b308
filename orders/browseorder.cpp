/*
 * Shows the sales orders and starts the work that can be done on one: fulfilment, invoicing,
 * purchase orders, jobs and printing. A button first loads the highlighted row into the global
 * ORH, then calls a procedure that works from ORH, an order ID or the shared ORDMOD, and in most
 * cases the list is reloaded afterwards to show what changed. SetUp must restore the check box and
 * bind it before the filter can use it, Opened adapts the buttons to the user and the company
 * settings, and Kill saves the check box again.
 */
#include <map>
#include <string>

#include "frame/browselist.h"
#include "frame/userrights.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/listsendto.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "orders/printing/printchoice.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/abc/relationupkeep.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/suite/crvdata/sys/droplist.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// SetUp reads and Kill writes the check box under this section; the two must agree or the setting
// is lost between runs.
constexpr const char* kSection = "Quillon Corvane";

class OrderList {
 public:
  OrderList() : View1(ORHEADER) {
    // These fields are carried with each row beyond the visible columns. Status and Billed feed
    // the two icon columns, and OrderID is what the button handlers pass on.
    List1.carries(ORH.ShipVia).carries(ORH.OrderID).carries(ORH.Status).carries(ORH.Billed);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 470, 240).icon("so.ico").resizable();
    w.entry("?Locator", Locator, "@s20").at(8, 6, 80, 10);
    w.check("?IB", "Include Fully Billed Orders", IB).at(300, 6);
    w.list("?Browse:1").at(4, 20, 462, 170).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(4, 196, 40, 14);
    w.button("?Insert", "&Insert").at(48, 196, 40, 14);
    w.button("?Change", "&Change").at(92, 196, 40, 14);
    w.button("?Delete", "&Delete").at(136, 196, 40, 14);
    w.button("?Fulfillment", "Fulfillment").at(190, 196, 50, 14);
    w.button("?CreateInvoice", "Create Invoice").at(244, 196, 55, 14);
    w.button("?CreatePOs", "Create POs").at(303, 196, 45, 14);
    w.button("?CreateJob", "Create Job").at(352, 196, 45, 14);
    w.button("?Shipping", "Shipping").at(4, 216, 45, 14);
    // Wide enough for the company's own word for an order ("Print Sales Orders").
    w.button("?PrintOrders", "Print Orders").at(150, 216, 95, 14);
    w.button("?PrintPickTickets", "Print Pick Tickets").at(249, 216, 65, 14);
    w.button("?PrintPackSlip", "Print Pack Slip").at(318, 216, 55, 14);
    SendTo.layout(448, 3);
    w.button("?Close", "Close").at(420, 216, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // clip() drops the padding of the fixed-length path, which would otherwise end up in front of
  // the backslash.
  std::string iniFile() const { return INIPATH.clip() + "\\Corvane.ini"; }

  // Status 0 and 1 share the first icon, 2 has its own, and 3 or more counts as full.
  static std::string fillIcon(Byte status) { return status <= 1 ? "~Checkoff.ico" : status == 2 ? "~Partial.ico" : "~Full.ico"; }
  // Unlike fillIcon, only 1 and 2 are singled out here; any other value, above 2 as well, falls
  // back to the unbilled icon.
  static std::string billIcon(Byte billed) { return billed == 1 ? "~partialg.ico" : billed == 2 ? "~fullg.ico" : "~checkoff.ico"; }

  // Loads the highlighted row into ORH and tells whether that worked. Handlers call it before they
  // touch ORH, which may otherwise still hold some other order.
  bool highlighted() { return BRW1.UpdateViewRecord() == Level::Benign; }

  void createJob() {
    if (highlighted()) createJobFrom<OrderSide>(ORH.OrderID, ORH.CustomerID, ORH.Description.clip());
  }

  BrowseList List1{"?Browse:1",
                   {
                       Computed("", 12, [] { return Value(std::string()); }).withIcon([] { return fillIcon(ORH.Status); }).reads(ORH.Status),
                       Computed("", 12, [] { return Value(std::string()); }).withIcon([] { return billIcon(ORH.Billed); }).reads(ORH.Billed),
                       Column(ORH.OrderNumber, "Order", 50).pic("@s20"),
                       Column(ORH.CustomerID, "Customer", 30).right().pic("@n_6b"),
                       Column(ORH.CustName, "", 100).pic("@s50").resize(),
                       Column(ORH.PurchaseOrder, "PO", 50).pic("@s20"),
                       Column(ORH.OrderDate, "Date", 40).pic("@d1b"),
                       Column(ORH.Description, "Description", 110).pic("@s60").resize(),
                       Column(ORH.Amount, "Amount", 55).right().pic("@n-15.2"),
                   }};
  db::View View1;
  Str<20> Locator;
  // Shared by the check box, the bound filter name and the ini file. It is a member so that it
  // lives as long as the view that reads it.
  Byte IB = 0;
  Window QuickWindow{"P110$QUICKWINDOW", "Sales Orders"};

  struct BRW1Class : BrowseClass {
    OrderList& p;
    explicit BRW1Class(OrderList& proc) : p(proc) {}
    void Reset(bool force) override {
      BrowseClass::Reset(force);
      p.SendTo.offer();
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
      // The page is complete only after the base call, so striping and the SendTo control follow
      // it.
      p.SendTo.follow();
    }
  } BRW1{*this};
  // Takes references to BRW1 and QuickWindow, so it is declared after both.
  ListSendTo SendTo{BRW1, QuickWindow, "?Browse:1"};

  struct ThisWindowClass : ProcedureWindow {
    OrderList& p;
    explicit ThisWindowClass(OrderList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseOrder"), p(proc) {
      relates({ORHEADER, ORDETAIL, ORASHD, ORSHIP, SYSTEMS, USERFILE, DROPLIST, INMASTER, INPURCH});
      helpTopic("html/SO_Sales_Orders.htm");
    }
    Level SetUp() override {
      // Lines a session that ended mid-entry left under a new order's number go first.
      abc::ClearOrphans(ORHEADER);
      // Anything but "1", a missing entry included, leaves fully billed orders hidden.
      p.IB = GETINI(kSection, "Orders", "0", p.iniFile()) == "1" ? 1 : 0;
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ORHEADER));
      p.List1.bind(b);
      b.AddSortOrder(ORH.KEYORDERNUMBER);
      b.InsertControl = p.QuickWindow.feq("?Insert");
      b.ChangeControl = p.QuickWindow.feq("?Change");
      b.DeleteControl = p.QuickWindow.feq("?Delete");
      b.SelectControl = p.QuickWindow.feq("?Select");
      // This number comes back as the first argument of CallProcedure, which acts on 1 alone.
      b.AskProcedure = 1;
      ownList(b, p.List1);
      BIND("IB", p.IB);
      // With IB at 0 an order drops out only when it is both fully billed and fully filled. Billed
      // 2 with Status 2 still shows, as goods are outstanding; Billed 2 with Status 3 is hidden
      // until the box is checked.
      b.SetFilter("(IB=1 OR (IB=0 AND (ORH:Billed<2 OR (ORH:Billed=2 AND ORH:Status<3))))");
      onAccepted("?IB", [this] { p.BRW1.ResetSort(true); });
      onAccepted("?Fulfillment", [this] {
        if (!p.highlighted()) return;
        GLOBALREQUEST = ChangeRecord;
        openProcedure("FulfillOrder");
        p.BRW1.ResetSort(true);
      });
      onAccepted("?CreateInvoice", [this] {
        if (!p.highlighted()) return;
        if (orderMayConvert(true)) {
          // ConvertToInvoice reports success through this flag. Without the reset, a conversion
          // that was cancelled could show the message of an earlier one.
          ORDMOD.InvoiceAdded = false;
          openProcedure("ConvertToInvoice");
          if (ORDMOD.InvoiceAdded)
            MESSAGE("The invoice has been successfully added to batch " + std::to_string(ORDMOD.BatchID) +
                        ".  |The invoice can now be processed by selecting Invoices |from the Accounts Receivable menu.",
                    "Invoice Added", ICON::Information);
        }
        p.BRW1.ResetSort(true);
      });
      onAccepted("?CreatePOs", [this] {
        if (!p.highlighted()) return;
        // Fills ORDMOD.POVendors, which the preview works from; an empty result ends here with a
        // message instead of an empty preview.
        buildPOProposal(ORH.OrderID);
        if (ORDMOD.POVendors.empty()) {
          MESSAGE("Purchase Orders cannot be created from this sales order. There is not|enough vendor purchase "
                  "information associated with the Item IDs on the|individual line items on this Sales Order.",
                  "Unable to Generate Purchase Orders", ICON::Information);
          return;
        }
        openProcedure("PreviewPurchaseOrders");
      });
      onAccepted("?CreateJob", [this] { p.createJob(); });
      onAccepted("?PrintOrders", [this] {
        if (p.highlighted()) orderprint::printOrderButton(ORH.OrderID, true);
        p.BRW1.ResetSort(true);
      });
      onAccepted("?PrintPickTickets", [this] {
        if (p.highlighted()) orderprint::pickTicketButton(ORH.OrderID, true);
        p.BRW1.ResetSort(true);
      });
      onAccepted("?PrintPackSlip", [this] {
        if (p.highlighted()) orderprint::packSlipButton(ORH.OrderID);
        p.BRW1.ResetSort(true);
      });
      onAccepted("?SendTo", [this] { p.SendTo.send(); });
      onAccepted("?Shipping", [this] {
        openProcedure("ShippingSwitchboard");
        p.BRW1.ResetSort(true);
      });
      return Level::Benign;
    }
    void Opened() override {
      if (OriginalRequest != SelectRecord) p.QuickWindow["?Select"].hide();
      USERFILE_Rec u;
      const bool read = static_cast<bool>(readOwnUser(u));
      // A user whose rights cannot be read gets none.
      if (!read || !u.CreateInvoicesFromOrders) p.QuickWindow["?CreateInvoice"].disable();
      if (!read || !u.FulfilOrders) p.QuickWindow["?Fulfillment"].disable();
      SYSTEMS_Rec s;
      // The key setter is empty and the test accepts any record, so this takes the first SYSTEMS
      // record. If there is none, s keeps its blank name and the default captions stay.
      db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
      if (!s.SalesOrderName.blank()) {
        // The plural is made by adding an "s": the name "Work Order" gives the caption "Work
        // Orders" and the button "Print Work Orders".
        p.QuickWindow.caption(s.SalesOrderName.clip() + "s");
        p.QuickWindow["?PrintOrders"].text("Print " + s.SalesOrderName.clip() + "s");
      }
      seedShipViaTypes();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      // The same three buttons must be named here and in TakeFieldEvent, or a print menu is
      // alerted but not answered.
      orderprint::alertPrintMenu(p.QuickWindow, {"?PrintOrders", "?PrintPickTickets", "?PrintPackSlip"});
    }
    Level TakeFieldEvent() override {
      // An event used up by the print menu returns at once, so the base class does not handle it a
      // second time.
      if (orderprint::takePrintMenu(p.QuickWindow, {"?PrintOrders", "?PrintPickTickets", "?PrintPackSlip"}))
        return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
    void CallProcedure(int number, Long request) override {
      if (number != 1) return;
      // convertQuoteToOrder passes a quote's ID to UpdateOrder in this variable. Zero makes a
      // plain insert start without a quote.
      if (request == InsertRecord) DECIMALVARIABLE = 0;
      openProcedure("UpdateOrder");
    }
    Level Kill() override {
      // Saved while the window object is still whole, before the base class closes down.
      PUTINI(kSection, "Orders", p.IB ? "1" : "0", p.iniFile());
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseOrder() {
  // A local object gives each call its own window, view and check box state, and releases them on
  // return.
  OrderList list;
  list();
}

}  // namespace crv::ar
