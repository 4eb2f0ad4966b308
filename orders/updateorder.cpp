#include "orders/orderprocs.h"

#include <string>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/doclines.h"
#include "orders/orderwork.h"
#include "orders/orderdata.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

class OrderForm {
 public:
  OrderForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 460, 330).icon("so.ico");
    w.prompt("?EnteredCustomer:Prompt", "Customer").at(8, 8);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s20").at(60, 8, 70, 10);
    w.button("?LookupCustomer", "...").at(132, 8, 12, 10);
    w.prompt("?ORH:CustName:Prompt", "Name").at(8, 22);
    w.entry("?ORH:CustName", ORH.CustName, "@s50").at(60, 22, 160, 10);
    w.prompt("?ORH:CustAdd1:Prompt", "Address").at(8, 36);
    w.entry("?ORH:CustAdd1", ORH.CustAdd1, "@s50").at(60, 36, 160, 10);
    w.entry("?ORH:CustAdd2", ORH.CustAdd2, "@s50").at(60, 48, 160, 10);
    w.prompt("?ORH:CustCity:Prompt", "City ST Zip").at(8, 62);
    w.entry("?ORH:CustCity", ORH.CustCity, "@s20").at(60, 62, 80, 10);
    w.entry("?ORH:CustState", ORH.CustState, "@s2").at(144, 62, 16, 10).upr();
    w.entry("?ORH:CustZip", ORH.CustZip, "@s10").at(164, 62, 56, 10);
    w.check("?ORH:ShipToSame", "Ship to above address", ORH.ShipToSame).at(60, 76);
    w.button("?ShipTo", "Ship to...").at(8, 90, 45, 12);
    w.string("?ShipTo1", ShipTo[0], "@s50").at(60, 90, 160, 10);
    w.string("?ShipTo2", ShipTo[1], "@s50").at(60, 100, 160, 10);
    w.prompt("?ORH:OrderNumber:Prompt", "Order Number").at(240, 8);
    w.entry("?ORH:OrderNumber", ORH.OrderNumber, "@s20").at(300, 8, 80, 10).upr();
    w.prompt("?ORH:PurchaseOrder:Prompt", "Customer PO").at(240, 22);
    w.entry("?ORH:PurchaseOrder", ORH.PurchaseOrder, "@s20").at(300, 22, 80, 10).upr();
    w.prompt("?ORH:OrderDate:Prompt", "Date").at(240, 36);
    w.entry("?ORH:OrderDate", ORH.OrderDate, "@d1b").at(300, 36, 50, 10);
    w.prompt("?ORH:OrderRequiredDate:Prompt", "Required").at(240, 50);
    w.entry("?ORH:OrderRequiredDate", ORH.OrderRequiredDate, "@d1b").at(300, 50, 50, 10);
    w.prompt("?ORH:OrderReleaseDate:Prompt", "Released").at(240, 64);
    w.entry("?ORH:OrderReleaseDate", ORH.OrderReleaseDate, "@d1b").at(300, 64, 50, 10);
    w.prompt("?ORH:Description:Prompt", "Description").at(240, 78);
    w.entry("?ORH:Description", ORH.Description, "@s200").at(300, 78, 150, 10);
    w.prompt("?ORH:ShipVia:Prompt", "Ship via").at(240, 92);
    w.entry("?ORH:ShipVia", ORH.ShipVia, "@s20").at(300, 92, 80, 10);
    w.prompt("?ORH:Terms:Prompt", "Terms").at(240, 106);
    w.entry("?ORH:Terms", ORH.Terms, "@s20").at(300, 106, 80, 10);
    w.prompt("?ORH:SalesRep:Prompt", "Sales Rep").at(240, 120);
    w.entry("?ORH:SalesRep", ORH.SalesRep, "@s50").at(300, 120, 100, 10);
    w.check("?ORH:Taxable", "Taxable", ORH.Taxable).at(410, 120);
    w.button("?Fulfillment", "Fulfillment").at(8, 120, 50, 12);
    w.button("?CreateInvoice", "Create Invoice").at(60, 120, 50, 12);
    w.button("?Notes", "Notes").at(60, 108, 40, 12);
    Lines.layout(w, 8, 136, 444, 100);
    w.prompt("?ORH:OrderSubtotal:Prompt", "Subtotal").at(300, 256);
    w.string("?ORH:OrderSubtotal", ORH.OrderSubtotal, "@n-19.2").at(360, 256, 70, 10).right();
    w.prompt("?ORH:TaxCode:Prompt", "Tax Code").at(8, 256);
    w.entry("?ORH:TaxCode", ORH.TaxCode, "@s10").at(60, 256, 50, 10).upr();
    w.prompt("?ORH:TaxPercent:Prompt", "Tax").at(8, 270);
    w.entry("?ORH:TaxPercent", ORH.TaxPercent, "@n8.3~%~b").at(60, 270, 50, 10).right();
    w.entry("?ORH:Tax", ORH.Tax, "@n-19.2b").at(360, 270, 70, 10).right();
    w.prompt("?ORH:Shipping:Prompt", "Freight Charge").at(300, 284);
    w.entry("?ORH:Shipping", ORH.Shipping, "@n-19.2b").at(360, 284, 70, 10).right();
    w.prompt("?ORH:Other:Prompt", "Misc. Charges").at(300, 298);
    w.entry("?ORH:Other", ORH.Other, "@n-19.2b").at(360, 298, 70, 10).right();
    w.prompt("?ORH:Amount:Prompt", "Total").at(300, 312);
    w.string("?ORH:Amount", ORH.Amount, "@n-19.2").at(360, 312, 70, 10).right();
    w.button("?Print", "Print").at(8, 312, 40, 14);
    w.button("?OK", "OK").at(160, 312, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 312, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void totals() {
    ORH.OrderSubtotal = Lines.Totals.Subtotal;
    ORH.Tax = (Lines.Totals.Taxable * Decimal::fromDouble(ORH.TaxPercent, 6) / Decimal(100)).rounded(2);
    ORH.Amount = Decimal(ORH.OrderSubtotal) + Decimal(ORH.Tax) + Decimal(ORH.Shipping) + Decimal(ORH.Other);
    DISPLAY();
  }
  void fill(Long line = 0, Long bundle = 0) {
    Lines.fill(ORH.OrderID, line, bundle);
    totals();
  }
  void taxRoutine() {
    if (ORH.TaxCode.blank()) return;
    Real rate = 0;
    if (taxCodeRate(ORH.TaxCode.clip(), rate)) ORH.TaxPercent = rate;
    else ORH.TaxCode = "";
  }
  void buildShipTo() {
    ShipTo[0] = ORH.ShipToName;
    std::string city = ORH.ShipToCity.clip();
    city += city.empty() ? ORH.ShipToState.clip() : ", " + ORH.ShipToState.clip();
    ShipTo[1] = ORH.ShipToAdd1.blank() ? city + "  " + ORH.ShipToZip.clip()
                                        : ORH.ShipToAdd1.clip() + "  " + city + "  " + ORH.ShipToZip.clip();
    for (const char* id : {"?ShipTo", "?ShipTo1", "?ShipTo2"}) {
      if (ORH.ShipToSame) QuickWindow[id].hide();
      else QuickWindow[id].unhide();
    }
  }
  void takeCustomer() {
    if (ORH.CustomerID == 0) return;
    ARCUST_Rec c;
    const Long id = ORH.CustomerID;
    if (!db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; })) {
      ARC.CustomerID = id;
      GLOBALREQUEST = SelectRecord;
      openProcedure("BrowseARCust");
      if (GLOBALRESPONSE != RequestCompleted) {
        SELECT("?EnteredCustomer");
        return;
      }
      c = ARC;
      ORH.CustomerID = c.CustomerID;
    }
    EnteredCustomer = std::to_string(ORH.CustomerID);
    ORH.CustName = c.CustomerName;
    ORH.CustAdd1 = c.Address;
    ORH.CustAdd2 = c.Address2;
    ORH.CustCity = c.City.clip().substr(0, 20);
    ORH.CustState = c.State;
    ORH.CustZip = c.Zip;
    ORH.CustPhone = c.Phone;
    ORH.CustFax = c.Fax;
    ORH.CustEmail = c.Email;
    if (!c.TaxCode.blank()) {
      Real rate = 0;
      if (taxCodeRate(c.TaxCode.clip(), rate)) ORH.TaxCode = c.TaxCode;
    }
    if (ORH.TaxCode.blank()) ORH.TaxPercent = c.TaxRate;
    taxRoutine();
    totals();
  }
  void enteredCustomer() {
    ORH.CustomerID = customerFromEntry(EnteredCustomer.clip());
    takeCustomer();
  }

  // The line form for a new line, then the bundle form when a bundle item was chosen; the
  // new item goes after the highlighted row.
  void insertLine() {
    ThisWindow.Update();
    const DocRow* at = Lines.current();
    const bool hasAt = at != nullptr;
    const DocRow pos = hasAt ? *at : DocRow{};
    ORDMOD.BundleItemID = "";
    CLEAR(ORD);
    GLOBALREQUEST = InsertRecord;
    openProcedure("UpdateOrderDetail");
    std::string error;
    if (GLOBALRESPONSE == RequestCompleted) {
      const Long id = ORD.DetailID;
      if (!placeAfter<OrderSide>(ORH.OrderID, hasAt ? &pos : nullptr, id, 0, error)) MESSAGE(error);
      fill(id);
      return;
    }
    if (ORDMOD.BundleItemID.blank()) return;
    CLEAR(ORA);
    GLOBALREQUEST = InsertRecord;
    openProcedure("UpdateORAsHd");
    ORDMOD.BundleItemID = "";
    if (GLOBALRESPONSE != RequestCompleted) return fill();
    const Long b = ORA.AssemblyID;
    if (!placeAfter<OrderSide>(ORH.OrderID, hasAt ? &pos : nullptr, 0, b, error)) MESSAGE(error);
    fill(0, b);
  }
  void changeLine() {
    const DocRow* at = Lines.current();
    if (at == nullptr) return;
    ThisWindow.Update();
    const DocRow row = *at;
    if (row.Kind == 0) {
      CLEAR(ORD);
      ORD.DetailID = row.LineID;
      if (!GET(ORDETAIL, ORD.KEYDETAILID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("UpdateOrderDetail");
    } else {
      CLEAR(ORA);
      ORA.AssemblyID = row.BundleID;
      if (!GET(ORASHD, ORA.KEYASSEMBLYID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("UpdateORAsHd");
    }
    fill(row.LineID, row.Kind == 1 ? row.BundleID : 0);
  }

  Str<20> EnteredCustomer;
  Str<50> ShipTo[2];
  Str<20> AssignedNumber;
  DocLines<OrderSide> Lines;
  Window QuickWindow{"P22$QUICKWINDOW", "Update the ORQHead File"};

  struct ThisWindowClass : ProcedureWindow {
    OrderForm& p;
    explicit ThisWindowClass(OrderForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateOrder"), p(proc) {
      relates({ORHEADER, ORDETAIL, ORASHD, ARCUST, ARTCODE, SYSTEMS});
      helpTopic("html/SO_Sales_Orders.htm#so_sales_orders_insert_or_change_a_sales_order");
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORHEADER));
      AddCompanionFile(SYSTEMS);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Sales Order";
      ChangeMessage = "Changing a Sales Order";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?EnteredCustomer", [this] {
        if (!AcceptingAll()) p.enteredCustomer();
      });
      onAccepted("?LookupCustomer", [this] {
        Update();
        ARC.CustomerID = ORH.CustomerID;
        GLOBALREQUEST = SelectRecord;
        openProcedure("BrowseARCust");
        if (GLOBALRESPONSE == RequestCompleted) {
          ORH.CustomerID = ARC.CustomerID;
          p.takeCustomer();
        }
      });
      onAccepted("?ORH:ShipToSame", [this] { p.buildShipTo(); });
      onAccepted("?ShipTo", [this] {
        Update();
        ReportFilter = "";
        openProcedure("EditShipTo");
        p.taxRoutine();
        p.totals();
        p.buildShipTo();
        DISPLAY();
      });
      onAccepted("?Notes", [this] {
        Update();
        ORDMOD.NotesOwner = 'O';
        openProcedure("UpdateSONotes");
      });
      onAccepted("?Fulfillment", [this] {
        Update();
        const Long request = GLOBALREQUEST;
        const Long response = GLOBALRESPONSE;
        GLOBALREQUEST = ChangeRecord;
        openProcedure("FulfillOrder");
        GLOBALREQUEST = request;
        GLOBALRESPONSE = response;
        p.fill();
      });
      onAccepted("?CreateInvoice", [this] {
        Update();
        if (orderMayConvert(false)) {
          ORDMOD.InvoiceAdded = false;
          openProcedure("ConvertToInvoice");
          if (ORDMOD.InvoiceAdded)
            MESSAGE("The invoice has been successfully added to batch " + std::to_string(ORDMOD.BatchID) +
                        ".|The invoice can now be processed by selecting Invoices from |the Accounts Receivable menu.",
                    "Invoice Added", ICON::Information);
        }
        p.fill();
      });
      onAccepted("?ORH:TaxCode", [this] {
        if (AcceptingAll()) return;
        p.taxRoutine();
        p.totals();
      });
      for (const char* id : {"?ORH:TaxPercent", "?ORH:Shipping", "?ORH:Other"})
        onAccepted(id, [this] { p.totals(); });
      onAccepted("?Insert", [this] { p.insertLine(); });
      onAccepted("?Change", [this] { p.changeLine(); });
      onAccepted("?Delete", [this] {
        p.Lines.remove(ORH.OrderID);
        p.totals();
      });
      onAccepted("?MoveUp", [this] { p.Lines.move(ORH.OrderID, Move::Up); });
      onAccepted("?MoveTop", [this] { p.Lines.move(ORH.OrderID, Move::Top); });
      onAccepted("?MoveDown", [this] { p.Lines.move(ORH.OrderID, Move::Down); });
      onAccepted("?MoveBottom", [this] { p.Lines.move(ORH.OrderID, Move::Bottom); });
      return Level::Benign;
    }
    void PrimeFields() override {
      SYSTEMS_Rec s;
      db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
      if (s.AutoNumberOrders && s.NextOrderNumber != 0) ORH.OrderNumber = std::to_string(s.NextOrderNumber);
      p.AssignedNumber = ORH.OrderNumber;
      ORH.Type = 1;
      ORH.Status = 1;
      ORH.OrderDate = TODAY();
      ORH.FOB = "O";
      ORH.Taxable = s.DefaultTaxable;
      ORH.ShipToSame = 1;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      if (OriginalRequest == InsertRecord && !Decimal(DECIMALVARIABLE).isZero()) {
        std::string error;
        if (!copyQuoteToOrder(error)) MESSAGE(error);
      }
      p.EnteredCustomer = ORH.CustomerID ? std::to_string(ORH.CustomerID) : "";
      p.buildShipTo();
      p.fill();
    }
    Level TakeEvent() override {
      const Level rv = ProcedureWindow::TakeEvent();
      // A saved line opens the line form again for the next one.
      if (ORDMOD.RepeatLineEntry) {
        ORDMOD.RepeatLineEntry = 0;
        POST(EVENT::Accepted, "?Insert");
      }
      return rv;
    }
    // The order's fill state from its rows: filled when no stock line or bundle is open.
    Level TakeCompleted() override {
      if (OriginalRequest != ViewRecord) ORH.Status = orderFillStatus(ORH.OrderID);
      return ProcedureWindow::TakeCompleted();
    }
    // The quote number is taken from the company's counter in the save's own transaction.
    Level SaveCompanions(bool inserted) override {
      if (!inserted || ORH.OrderNumber.clip() != p.AssignedNumber.clip() || p.AssignedNumber.blank())
        return Level::Benign;
      const db::Read r = db::updateEach(
          &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
          [](SYSTEMS_Rec& s) {
            if (!s.AutoNumberOrders) return false;
            ORH.OrderNumber = std::to_string(s.NextOrderNumber);
            s.NextOrderNumber = s.NextOrderNumber + 1;
            return true;
          });
      if (r.failed()) {
        MESSAGE(r.error + " Saving Systems");
        return Level::Notify;
      }
      if (Relate::get(ORHEADER).Update() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateOrder() {
  OrderForm form;
  form();
}

}  // namespace crv::ar
