#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Is there still something of this quantity to bill, in the direction it was ordered?
bool unbilled(double ordered, double billed) { return ordered >= 0 ? ordered - billed > 0 : ordered - billed < 0; }
bool reached(double ordered, double billed) { return ordered >= 0 ? billed >= ordered : billed <= ordered; }

class Conversion {
 public:
  Conversion() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 80).icon("so.ico");
    w.prompt("?InvoiceDate:Prompt", "Invoice Date").at(8, 8);
    w.entry("?InvoiceDate", InvoiceDate, "@d1").at(80, 8, 50, 10);
    w.prompt("?BatchID:Prompt", "AR Invoice Batch").at(8, 24);
    w.dropList("?BatchID", ORDMOD.BatchID).at(80, 24, 150, 10);
    w.button("?Proceed", "Proceed").at(100, 60, 45, 14).def();
    w.button("?Cancel", "Cancel").at(150, 60, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void batches() {
    std::string items;
    db::forEach(
        &ARBATCH_Rec::KEYBATCHID, [](ARBATCH_Rec&) {}, [](const ARBATCH_Rec&) { return true; },
        [&](const ARBATCH_Rec& b) {
          if (!items.empty()) items += "|";
          items += std::to_string(b.BatchID) + "  " + b.Description.clip() + "|#" + std::to_string(b.BatchID);
        });
    QuickWindow["?BatchID"].from(items);
  }

  // Serial-numbered units sold on the order line move to the invoice line; answers the text
  // line that names them.
  bool moveSerials(Long orderLine, Long invoiceLine, const std::string& item, std::string& text, std::string& error) {
    INMASTER_Rec m;
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; }) || !m.Serialized) return true;
    std::string serials;
    int count = 0;
    const db::Read r = db::updateEach(
        &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
        [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
        [&](INPURCH_Rec& u) {
          if (u.Status.clip() != "S" || u.SaleLink != orderLine) return false;
          u.Status = "I";
          u.SaleLink = invoiceLine;
          INSERIAL_Rec s;
          if (db::find(s, &INSERIAL_Rec::KEYSERIALID, [&](INSERIAL_Rec& k) { k.SerialID = u.SerialID; })) {
            serials += (serials.empty() ? "" : "  ") + s.SerialNumber.clip();
            ++count;
          }
          return true;
        });
    if (r.failed()) return (error = r.error + " Saving INPurch", false);
    if (count) text = (count > 1 ? "Serial Numbers: " : "Serial Number: ") + serials;
    return true;
  }

  // The invoice written, shown in the invoice form, and kept with the order's billing only
  // when the form is saved: all of it is one transaction, so a cancel leaves no number
  // taken, no customer added and no bundle marked.
  Level proceed() {
    ThisWindow.Update();
    if (ORDMOD.BatchID == 0) return SELECT("?BatchID"), Level::Notify;
    if (InvoiceDate == 0) return SELECT("?InvoiceDate"), Level::Notify;
    const Long order = ORH.OrderID;
    struct Taken {
      Long id;
      double shipped;
    };
    std::vector<ORDETAIL_Rec> lines;
    db::forEach(
        &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
        [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
        [&](const ORDETAIL_Rec& l) {
          if (l.TextFlag || (l.Status != 3 && unbilled(l.ExtQuantity, l.QuantityBilled) &&
                             l.QuantityShipped - l.QuantityBilled != 0))
            lines.push_back(l);
        });
    std::vector<ORASHD_Rec> bundles;
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
        [order](const ORASHD_Rec& b) { return b.OrderID == order; },
        [&](const ORASHD_Rec& b) {
          if (b.InvoiceID != 0) return;
          if (b.Status >= 2) return bundles.push_back(b);
          bool shipped = false;
          const Long id = b.AssemblyID;
          db::forEach(
              &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
              [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; },
              [&](const ORDETAIL_Rec& l) { shipped = shipped || l.QuantityShipped != 0; });
          if (shipped &&
              MESSAGE("The line item ordering Bundle Item " + b.ItemID.clip() + "|in a quantity of " +
                          Decimal(b.Quantity).toString() + " has been partially filled |" +
                          "and has not been billed yet.  Would you like to bill for |this line item at this time?",
                      "Bill for Partially Filled Bundle?", ICON::Question, "&Yes|&No") == 1)
            bundles.push_back(b);
        });
    // Only shipped quantities are billed; text lines alone make no invoice.
    bool any = !bundles.empty();
    for (const ORDETAIL_Rec& l : lines) any = any || !l.TextFlag;
    if (!any) {
      MESSAGE("This Sales Order has no shipped line items that have not yet been billed.|No invoice was created.",
              "Cannot Create Invoice", ICON::Information);
      return Level::Notify;
    }

    db::Transaction t({INPURCH, ORASHD, ORDETAIL, ORHEADER, ARINVB, ARDETB, ARCUST, SYSTEMS});
    std::string error;
    auto fail = [&](const std::string& e) {
      t.rollback();
      MESSAGE(e.empty() ? std::string(ERROR()) : e);
      return Level::Notify;
    };
    if (!t) return fail(std::string(ERROR()) + " Adding ARInvB");
    ARCUST_Rec customer;
    if (ORH.CustomerID == 0) {
      DECIMALVARIABLE = 0;
      openProcedure("PickCustomer");
      const Long picked = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
      DECIMALVARIABLE = 0;
      if (picked != 0) {
        db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [picked](ARCUST_Rec& k) { k.CustomerID = picked; });
      } else {
        SYSTEMS_Rec s;
        db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
        customer = customerFrom(ORH, s);
        customer.TaxRate = s.SalesTaxRate;
        const db::Read r = db::add(customer);
        if (r.failed()) return fail(r.error + " Inserting ARCust");
      }
      ORH.CustomerID = customer.CustomerID;
      ORH.CustName = customer.CustomerName;
    } else {
      const Long id = ORH.CustomerID;
      db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; });
    }
    (*MOD.CustomerNames).FREE();
    MOD.CustomerNames->buffer().CustomerName = customer.CustomerName;
    MOD.CustomerNames->buffer().CustomerID = customer.CustomerID;
    MOD.CustomerNames->ADD();

    // The header.
    SYSTEMS_Rec settings;
    db::Read r = db::updateEach(
        &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
        [&](SYSTEMS_Rec& s) {
          settings = s;
          if (!s.AutoNumberARInvoices) return false;
          s.NextARInvoice = s.NextARInvoice + 1;
          return true;
        });
    if (r.failed()) return fail(r.error + " Saving Systems");
    CLEAR(ARIB);
    if (Access::get(ARINVB).PrimeAutoInc() != Level::Benign) return fail(" Autoincrementing ARInvB");
    if (settings.AutoNumberARInvoices) ARIB.InvoiceNo = std::to_string(settings.NextARInvoice);
    ARIB.BatchNo = std::to_string(ORDMOD.BatchID);
    ARIB.CustomerID = ORH.CustomerID;
    if (ORH.ShipToSame) {
      ARIB.ShipToType = "Customer";
      ARIB.ShipToCustomer = ARIB.CustomerID;
      ARIB.ShipToName = ORH.CustName;
      ARIB.ShipToAddress1 = ORH.CustAdd1;
      ARIB.ShipToAddress2 = ORH.CustAdd2;
      ARIB.ShipToCity = ORH.CustCity;
      ARIB.ShipToState = ORH.CustState;
      ARIB.ShipToZip = ORH.CustZip;
    } else {
      ARIB.ShipToType = "Other";
      ARIB.ShipToName = ORH.ShipToName;
      ARIB.ShipToAddress1 = ORH.ShipToAdd1;
      ARIB.ShipToAddress2 = ORH.ShipToAdd2;
      ARIB.ShipToCity = ORH.ShipToCity;
      ARIB.ShipToState = ORH.ShipToState;
      ARIB.ShipToZip = ORH.ShipToZip;
    }
    ARIB.WorkOrder = ORH.OrderNumber.clip().substr(0, 15);
    ARIB.PurchaseOrderID = ORH.PurchaseOrder.clip().substr(0, 15);
    ARIB.Terms = ORH.Terms;
    ARIB.EnterDate = TODAY();
    ARIB.Type = 0;
    ARIB.InvoiceDate = InvoiceDate;
    ARIB.DueDate = InvoiceDate + 30;
    if (customer.DueType.clip() == "N") {
      ARIB.DueDate = InvoiceDate + static_cast<Long>(Decimal(customer.DueDays).toInt64());
    } else if (customer.DueType.clip() == "D" && !Decimal(customer.DueDays).isZero()) {
      ARIB.DueDate = DATE(MONTH(InvoiceDate) + 1, static_cast<int>(Decimal(customer.DueDays).toInt64()), YEAR(InvoiceDate));
    }
    ARIB.SalesRep = ORH.SalesRep;
    ARIB.IncomeAccount = settings.DefaultIncomeAccount;
    ARIB.ARAccount = settings.DefaultARAccount;
    ARIB.Memo = settings.DefaultInvoiceMemo;
    ARIB.TaxCode = ORH.TaxCode;
    ARIB.Freight = Decimal(ORH.Shipping);
    ARIB.MiscCharge = Decimal(ORH.Other);
    ARIB.ShipVia = ORH.ShipVia;
    ARIB.FOB = static_cast<Byte>(ORH.FOB.clip().empty() ? 'O' : ORH.FOB.clip()[0]);
    ARIB.Description = ORH.Description.clip().substr(0, 60);
    ARIB.ORHID = order;

    std::vector<Taken> taken;
    for (const ORDETAIL_Rec& l : lines) {
      ARDETB_Rec d;
      d.ItemID = l.ItemID;
      d.Description = l.Description;
      d.UnitName = l.UnitName;
      d.UnitPrice = Decimal(l.UnitPrice);
      d.Taxable = l.Taxable;
      d.TextFlag = l.TextFlag;
      d.Text = l.Text;
      d.IncomeAccount = ARIB.IncomeAccount;
      d.ORDID = l.DetailID;
      if (!l.TextFlag) {
        const Decimal q = Decimal::fromDouble(l.QuantityShipped - l.QuantityBilled, 4);
        d.Quantity = q;
        d.Amount = (q * Decimal(l.UnitPrice)).rounded(2);
        if (!l.LocationID.blank()) {
          d.RelieveInventory = 1;
          d.LocationID = l.LocationID;
          d.BinID = l.BinID;
        }
        taken.push_back({l.DetailID, l.QuantityShipped});
      }
      ARDETB_Rec probe = d;
      probe.InvoiceID = ARIB.InvoiceID;
      r = db::add(probe);
      if (r.failed()) return fail(r.error + " Adding ARDetB");
      std::string serialText;
      if (!l.TextFlag && !moveSerials(l.DetailID, probe.DetailID, l.ItemID.clip(), serialText, error)) return fail(error);
      if (!serialText.empty()) {
        ARDETB_Rec s;
        s.InvoiceID = ARIB.InvoiceID;
        s.TextFlag = 1;
        s.Text = serialText.substr(0, 1000);
        r = db::add(s);
        if (r.failed()) return fail(r.error + " Inserting ARDetB");
      }
    }
    for (const ORASHD_Rec& b : bundles) {
      const Long id = b.AssemblyID;
      r = db::update(&ORASHD_Rec::KEYASSEMBLYID, [id](ORASHD_Rec& k) { k.AssemblyID = id; }, [](ORASHD_Rec& x) {
        x.InvoiceID = 999999;
        return true;
      });
      if (r.failed()) return fail(r.error + " Saving ORAsHd");
      ARDETB_Rec head;
      head.InvoiceID = ARIB.InvoiceID;
      head.ItemID = b.ItemID;
      head.Description = b.Description;
      head.Quantity = Decimal(b.Quantity);
      head.UnitName = b.UnitName;
      head.UnitPrice = Decimal(b.UnitPrice);
      head.Amount = Decimal(b.Amount);
      head.Taxable = b.Taxable;
      head.IncomeAccount = ARIB.IncomeAccount;
      r = db::add(head);
      if (r.failed()) return fail(r.error + " Adding ARDetB");
      std::vector<ORDETAIL_Rec> parts;
      db::forEach(
          &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
          [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; }, [&](const ORDETAIL_Rec& l) { parts.push_back(l); });
      for (const ORDETAIL_Rec& c : parts) {
        ARDETB_Rec d;
        d.InvoiceID = ARIB.InvoiceID;
        d.ItemID = c.ItemID;
        d.Description = c.Description;
        d.UnitName = c.UnitName;
        d.Quantity = Decimal::fromDouble(c.ExtQuantity, 4);
        if (!c.LocationID.blank()) {
          d.RelieveInventory = 1;
          d.LocationID = c.LocationID;
          d.BinID = c.BinID;
        }
        d.SuppressPrint = b.PrintDetail ? 0 : 1;
        d.ORDID = c.DetailID;
        r = db::add(d);
        if (r.failed()) return fail(r.error + " Adding ARDetB");
        std::string serialText;
        if (!moveSerials(c.DetailID, d.DetailID, c.ItemID.clip(), serialText, error)) return fail(error);
        if (!serialText.empty()) {
          ARDETB_Rec s;
          s.InvoiceID = ARIB.InvoiceID;
          s.TextFlag = 1;
          s.Text = serialText.substr(0, 1000);
          r = db::add(s);
          if (r.failed()) return fail(r.error + " Inserting ARDetB");
        }
      }
    }
    if (Access::get(ARINVB).Insert() != Level::Benign) return fail(std::string(ERROR()) + " Adding ARInvB");
    const Long invoice = ARIB.InvoiceID;
    CLEAR(ARIB);
    ARIB.InvoiceID = invoice;
    if (!GET(ARINVB, ARIB.KEYINVOICEID)) return fail(std::string(ERROR()) + " Adding ARInvB");

    GLOBALREQUEST = ChangeRecord;
    openProcedure("UpdateARInv");
    if (GLOBALRESPONSE != RequestCompleted || db::transactionDoomed()) {
      t.rollback();
      ORDMOD.InvoiceAdded = false;
      ThisWindow.SetResponse(RequestCancelled);
      return Level::Notify;
    }

    // The billing follows the saved invoice.
    for (const Taken& x : taken) {
      r = db::update(&ORDETAIL_Rec::KEYDETAILID, [&](ORDETAIL_Rec& k) { k.DetailID = x.id; }, [&](ORDETAIL_Rec& l) {
        l.QuantityBilled = x.shipped;
        if (reached(l.ExtQuantity, l.QuantityBilled)) l.Status = 3;
        return true;
      });
      if (r.failed()) return fail(r.error + " Saving ORDetail");
    }
    for (const ORASHD_Rec& b : bundles) {
      const Long id = b.AssemblyID;
      r = db::update(&ORASHD_Rec::KEYASSEMBLYID, [id](ORASHD_Rec& k) { k.AssemblyID = id; }, [invoice](ORASHD_Rec& x) {
        x.InvoiceID = invoice;
        return true;
      });
      if (r.failed()) return fail(r.error + " Saving ORAsHd");
      r = db::updateEach(
          &ORDETAIL_Rec::KEYASSEMBLYID, [id](ORDETAIL_Rec& k) { k.AssemblyID = id; },
          [id](const ORDETAIL_Rec& l) { return l.AssemblyID == id; },
          [](ORDETAIL_Rec& l) {
            if (l.TextFlag) return false;
            l.QuantityBilled = l.ExtQuantity;
            return true;
          });
      if (r.failed()) return fail(r.error + " Saving ORDetail");
    }
    bool allLines = true, someLine = false, allBundles = true, someBundle = false;
    db::forEach(
        &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
        [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
        [&](const ORDETAIL_Rec& l) {
          if (l.TextFlag) return;
          if (l.Status < 3) allLines = false;
          else someLine = true;
        });
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
        [order](const ORASHD_Rec& b) { return b.OrderID == order; },
        [&](const ORASHD_Rec& b) {
          if (b.InvoiceID == 0) allBundles = false;
          else someBundle = true;
        });
    const Byte billed = allLines && allBundles ? 2 : (someLine || someBundle) ? 1 : 0;
    const ORHEADER_Rec header = ORH;
    r = db::update(&ORHEADER_Rec::KEYORDERID, [order](ORHEADER_Rec& k) { k.OrderID = order; }, [&](ORHEADER_Rec& h) {
      h.Billed = billed;
      h.CustomerID = header.CustomerID;
      h.CustName = header.CustName;
      return true;
    });
    if (r.failed()) return fail(r.error + " Saving ORHeader");
    if (!t.commit()) return fail(std::string(ERROR()) + " Saving ORHeader");
    ORH.Billed = billed;
    ORDMOD.InvoiceAdded = true;
    ThisWindow.SetResponse(RequestCompleted);
    return Level::Notify;
  }

  Long InvoiceDate = TODAY();
  Window QuickWindow{"P115$QUICKWINDOW", "Converting a Sales Order to an Invoice"};

  struct ThisWindowClass : ProcedureWindow {
    Conversion& p;
    explicit ThisWindowClass(Conversion& proc) : ProcedureWindow(proc.QuickWindow, "ConvertToInvoice"), p(proc) {
      relates({ORHEADER, ORDETAIL, ORASHD, ARINVB, ARDETB, ARBATCH, ARCUST, SYSTEMS, INMASTER, INPURCH, INSERIAL});
    }
    Level SetUp() override {
      onAccepted("?Proceed", [this] { return p.proceed(); });
      onAccepted("?Cancel", [this] { SetResponse(RequestCancelled); });
      return Level::Benign;
    }
    void Opened() override { p.batches(); }
  } ThisWindow{*this};
};

}  // namespace

void ConvertToInvoice() {
  Conversion window;
  window();
}

}  // namespace crv::ar
