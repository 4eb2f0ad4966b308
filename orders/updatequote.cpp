#include "orders/orderprocs.h"

#include <string>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/doclines.h"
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

class QuoteForm {
 public:
  QuoteForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 460, 330).icon("so.ico");
    w.prompt("?EnteredCustomer:Prompt", "Customer").at(8, 8);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s20").at(60, 8, 70, 10);
    w.button("?LookupCustomer", "...").at(132, 8, 12, 10);
    w.prompt("?ORQH:CustName:Prompt", "Name").at(8, 22);
    w.entry("?ORQH:CustName", ORQH.CustName, "@s50").at(60, 22, 160, 10);
    w.prompt("?ORQH:CustAdd1:Prompt", "Address").at(8, 36);
    w.entry("?ORQH:CustAdd1", ORQH.CustAdd1, "@s50").at(60, 36, 160, 10);
    w.entry("?ORQH:CustAdd2", ORQH.CustAdd2, "@s50").at(60, 48, 160, 10);
    w.prompt("?ORQH:CustCity:Prompt", "City ST Zip").at(8, 62);
    w.entry("?ORQH:CustCity", ORQH.CustCity, "@s20").at(60, 62, 80, 10);
    w.entry("?ORQH:CustState", ORQH.CustState, "@s2").at(144, 62, 16, 10).upr();
    w.entry("?ORQH:CustZip", ORQH.CustZip, "@s10").at(164, 62, 56, 10);
    w.check("?ORQH:ShipToSame", "Ship to above address", ORQH.ShipToSame).at(60, 76);
    w.button("?ShipTo", "Ship to...").at(8, 90, 45, 12);
    w.string("?ShipTo1", ShipTo[0], "@s50").at(60, 90, 160, 10);
    w.string("?ShipTo2", ShipTo[1], "@s50").at(60, 100, 160, 10);
    w.prompt("?ORQH:QuoteNumber:Prompt", "Quote Number").at(240, 8);
    w.entry("?ORQH:QuoteNumber", ORQH.QuoteNumber, "@s20").at(300, 8, 80, 10).upr();
    w.prompt("?ORQH:PurchaseOrder:Prompt", "Customer PO").at(240, 22);
    w.entry("?ORQH:PurchaseOrder", ORQH.PurchaseOrder, "@s20").at(300, 22, 80, 10).upr();
    w.prompt("?ORQH:QuoteDate:Prompt", "Date").at(240, 36);
    w.entry("?ORQH:QuoteDate", ORQH.QuoteDate, "@d1b").at(300, 36, 50, 10);
    w.prompt("?ORQH:QuoteRequiredDate:Prompt", "Required").at(240, 50);
    w.entry("?ORQH:QuoteRequiredDate", ORQH.QuoteRequiredDate, "@d1b").at(300, 50, 50, 10);
    w.prompt("?ORQH:QuoteExpirationDate:Prompt", "Expires").at(240, 64);
    w.entry("?ORQH:QuoteExpirationDate", ORQH.QuoteExpirationDate, "@d1b").at(300, 64, 50, 10);
    w.prompt("?ORQH:Description:Prompt", "Description").at(240, 78);
    w.entry("?ORQH:Description", ORQH.Description, "@s200").at(300, 78, 150, 10);
    w.prompt("?ORQH:ShipVia:Prompt", "Ship via").at(240, 92);
    w.entry("?ORQH:ShipVia", ORQH.ShipVia, "@s20").at(300, 92, 80, 10);
    w.prompt("?ORQH:Terms:Prompt", "Terms").at(240, 106);
    w.entry("?ORQH:Terms", ORQH.Terms, "@s20").at(300, 106, 80, 10);
    w.prompt("?ORQH:SalesRep:Prompt", "Sales Rep").at(240, 120);
    w.entry("?ORQH:SalesRep", ORQH.SalesRep, "@s50").at(300, 120, 100, 10);
    w.check("?ORQH:Taxable", "Taxable", ORQH.Taxable).at(410, 120);
    w.button("?CreateOrder", "Create Order").at(8, 108, 50, 12).hide();
    w.button("?Notes", "Notes").at(60, 108, 40, 12);
    Lines.layout(w, 8, 136, 444, 100);
    w.prompt("?ORQH:QuoteSubtotal:Prompt", "Subtotal").at(300, 256);
    w.string("?ORQH:QuoteSubtotal", ORQH.QuoteSubtotal, "@n-19.2").at(360, 256, 70, 10).right();
    w.prompt("?ORQH:TaxCode:Prompt", "Tax Code").at(8, 256);
    w.entry("?ORQH:TaxCode", ORQH.TaxCode, "@s10").at(60, 256, 50, 10).upr();
    w.prompt("?ORQH:TaxPercent:Prompt", "Tax").at(8, 270);
    w.entry("?ORQH:TaxPercent", ORQH.TaxPercent, "@n8.3~%~b").at(60, 270, 50, 10).right();
    w.entry("?ORQH:Tax", ORQH.Tax, "@n-19.2b").at(360, 270, 70, 10).right();
    w.prompt("?ORQH:Shipping:Prompt", "Freight Charge").at(300, 284);
    w.entry("?ORQH:Shipping", ORQH.Shipping, "@n-19.2b").at(360, 284, 70, 10).right();
    w.prompt("?ORQH:Other:Prompt", "Misc. Charges").at(300, 298);
    w.entry("?ORQH:Other", ORQH.Other, "@n-19.2b").at(360, 298, 70, 10).right();
    w.prompt("?ORQH:Amount:Prompt", "Total").at(300, 312);
    w.string("?ORQH:Amount", ORQH.Amount, "@n-19.2").at(360, 312, 70, 10).right();
    w.button("?Print", "Print").at(8, 312, 40, 14);
    w.button("?OK", "OK").at(160, 312, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 312, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void totals() {
    ORQH.QuoteSubtotal = Lines.Totals.Subtotal;
    ORQH.Tax = (Lines.Totals.Taxable * Decimal::fromDouble(ORQH.TaxPercent, 6) / Decimal(100)).rounded(2);
    ORQH.Amount = Decimal(ORQH.QuoteSubtotal) + Decimal(ORQH.Tax) + Decimal(ORQH.Shipping) + Decimal(ORQH.Other);
    DISPLAY();
  }
  void fill(Long line = 0, Long bundle = 0) {
    Lines.fill(ORQH.QuoteID, line, bundle);
    totals();
  }
  void taxRoutine() {
    if (ORQH.TaxCode.blank()) return;
    Real rate = 0;
    if (taxCodeRate(ORQH.TaxCode.clip(), rate)) ORQH.TaxPercent = rate;
    else ORQH.TaxCode = "";
  }
  void buildShipTo() {
    ShipTo[0] = ORQH.ShipToName;
    std::string city = ORQH.ShipToCity.clip();
    city += city.empty() ? ORQH.ShipToState.clip() : ", " + ORQH.ShipToState.clip();
    ShipTo[1] = ORQH.ShipToAdd1.blank() ? city + "  " + ORQH.ShipToZip.clip()
                                        : ORQH.ShipToAdd1.clip() + "  " + city + "  " + ORQH.ShipToZip.clip();
    for (const char* id : {"?ShipTo", "?ShipTo1", "?ShipTo2"}) {
      if (ORQH.ShipToSame) QuickWindow[id].hide();
      else QuickWindow[id].unhide();
    }
  }
  void takeCustomer() {
    if (ORQH.CustomerID == 0) return;
    ARCUST_Rec c;
    const Long id = ORQH.CustomerID;
    if (!db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; })) {
      ARC.CustomerID = id;
      GLOBALREQUEST = SelectRecord;
      openProcedure("BrowseARCust");
      if (GLOBALRESPONSE != RequestCompleted) {
        SELECT("?EnteredCustomer");
        return;
      }
      c = ARC;
      ORQH.CustomerID = c.CustomerID;
    }
    EnteredCustomer = std::to_string(ORQH.CustomerID);
    ORQH.CustName = c.CustomerName;
    ORQH.CustAdd1 = c.Address;
    ORQH.CustAdd2 = c.Address2;
    ORQH.CustCity = c.City.clip().substr(0, 20);
    ORQH.CustState = c.State;
    ORQH.CustZip = c.Zip;
    ORQH.CustPhone = c.Phone;
    ORQH.CustFax = c.Fax;
    ORQH.CustEmail = c.Email;
    if (!c.TaxCode.blank()) {
      Real rate = 0;
      if (taxCodeRate(c.TaxCode.clip(), rate)) ORQH.TaxCode = c.TaxCode;
    }
    if (ORQH.TaxCode.blank()) ORQH.TaxPercent = c.TaxRate;
    taxRoutine();
    totals();
  }
  void enteredCustomer() {
    ORQH.CustomerID = customerFromEntry(EnteredCustomer.clip());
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
    CLEAR(ORQD);
    GLOBALREQUEST = InsertRecord;
    openProcedure("UpdateQuoteDetail");
    std::string error;
    if (GLOBALRESPONSE == RequestCompleted) {
      const Long id = ORQD.DetailID;
      if (!placeAfter<QuoteSide>(ORQH.QuoteID, hasAt ? &pos : nullptr, id, 0, error)) MESSAGE(error);
      fill(id);
      return;
    }
    if (ORDMOD.BundleItemID.blank()) return;
    CLEAR(ORQA);
    GLOBALREQUEST = InsertRecord;
    openProcedure("UpdateORQAsHd");
    ORDMOD.BundleItemID = "";
    if (GLOBALRESPONSE != RequestCompleted) return fill();
    const Long b = ORQA.AssemblyID;
    if (!placeAfter<QuoteSide>(ORQH.QuoteID, hasAt ? &pos : nullptr, 0, b, error)) MESSAGE(error);
    fill(0, b);
  }
  void changeLine() {
    const DocRow* at = Lines.current();
    if (at == nullptr) return;
    ThisWindow.Update();
    const DocRow row = *at;
    if (row.Kind == 0) {
      CLEAR(ORQD);
      ORQD.DetailID = row.LineID;
      if (!GET(ORQDET, ORQD.KEYDETAILID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("UpdateQuoteDetail");
    } else {
      CLEAR(ORQA);
      ORQA.AssemblyID = row.BundleID;
      if (!GET(ORQASHD, ORQA.KEYASSEMBLYID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("UpdateORQAsHd");
    }
    fill(row.LineID, row.Kind == 1 ? row.BundleID : 0);
  }

  Str<20> EnteredCustomer;
  Str<50> ShipTo[2];
  Str<20> AssignedNumber;
  DocLines<QuoteSide> Lines;
  Window QuickWindow{"P22$QUICKWINDOW", "Update the ORQHead File"};

  struct ThisWindowClass : ProcedureWindow {
    QuoteForm& p;
    explicit ThisWindowClass(QuoteForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateQuote"), p(proc) {
      relates({ORQHEAD, ORQDET, ORQASHD, ARCUST, ARTCODE, SYSTEMS});
      helpTopic("html/SO_Price_Quotes.htm#so_pq_inserting_or_changing_a_price_quote");
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORQHEAD));
      AddCompanionFile(SYSTEMS);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Price Quote";
      ChangeMessage = "Changing a Price Quote";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?EnteredCustomer", [this] {
        if (!AcceptingAll()) p.enteredCustomer();
      });
      onAccepted("?LookupCustomer", [this] {
        Update();
        ARC.CustomerID = ORQH.CustomerID;
        GLOBALREQUEST = SelectRecord;
        openProcedure("BrowseARCust");
        if (GLOBALRESPONSE == RequestCompleted) {
          ORQH.CustomerID = ARC.CustomerID;
          p.takeCustomer();
        }
      });
      onAccepted("?ORQH:ShipToSame", [this] { p.buildShipTo(); });
      onAccepted("?ShipTo", [this] {
        Update();
        ReportFilter = "Q";
        openProcedure("EditShipTo");
        p.taxRoutine();
        p.totals();
        p.buildShipTo();
        DISPLAY();
      });
      onAccepted("?Notes", [this] {
        Update();
        ORDMOD.NotesOwner = 'Q';
        openProcedure("UpdateSONotes");
      });
      onAccepted("?CreateOrder", [this] {
        Update();
        if (Relate::get(ORQHEAD).Update() != Level::Benign) return;
        if (convertQuoteToOrder()) SetResponse(RequestCompleted);
      });
      onAccepted("?ORQH:TaxCode", [this] {
        if (AcceptingAll()) return;
        p.taxRoutine();
        p.totals();
      });
      for (const char* id : {"?ORQH:TaxPercent", "?ORQH:Shipping", "?ORQH:Other"})
        onAccepted(id, [this] { p.totals(); });
      onAccepted("?Insert", [this] { p.insertLine(); });
      onAccepted("?Change", [this] { p.changeLine(); });
      onAccepted("?Delete", [this] {
        p.Lines.remove(ORQH.QuoteID);
        p.totals();
      });
      onAccepted("?MoveUp", [this] { p.Lines.move(ORQH.QuoteID, Move::Up); });
      onAccepted("?MoveTop", [this] { p.Lines.move(ORQH.QuoteID, Move::Top); });
      onAccepted("?MoveDown", [this] { p.Lines.move(ORQH.QuoteID, Move::Down); });
      onAccepted("?MoveBottom", [this] { p.Lines.move(ORQH.QuoteID, Move::Bottom); });
      return Level::Benign;
    }
    void PrimeFields() override {
      SYSTEMS_Rec s;
      db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
      if (s.AutoNumberQuotes && s.NextQuoteNumber != 0) ORQH.QuoteNumber = std::to_string(s.NextQuoteNumber);
      p.AssignedNumber = ORQH.QuoteNumber;
      ORQH.Type = 0;
      ORQH.QuoteDate = TODAY();
      ORQH.QuoteExpirationDate = TODAY() + 30;
      ORQH.FOB = "O";
      ORQH.Taxable = s.DefaultTaxable;
      ORQH.ShipToSame = 1;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      if (OriginalRequest == ChangeRecord && ORQH.Status < 2) p.QuickWindow["?CreateOrder"].unhide();
      p.EnteredCustomer = ORQH.CustomerID ? std::to_string(ORQH.CustomerID) : "";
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
    // The quote number is taken from the company's counter in the save's own transaction.
    Level SaveCompanions(bool inserted) override {
      if (!inserted || ORQH.QuoteNumber.clip() != p.AssignedNumber.clip() || p.AssignedNumber.blank())
        return Level::Benign;
      const db::Read r = db::updateEach(
          &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
          [](SYSTEMS_Rec& s) {
            if (!s.AutoNumberQuotes) return false;
            ORQH.QuoteNumber = std::to_string(s.NextQuoteNumber);
            s.NextQuoteNumber = s.NextQuoteNumber + 1;
            return true;
          });
      if (r.failed()) {
        MESSAGE(r.error + " Saving Systems");
        return Level::Notify;
      }
      if (Relate::get(ORQHEAD).Update() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateQuote() {
  QuoteForm form;
  form();
}

}  // namespace crv::ar
