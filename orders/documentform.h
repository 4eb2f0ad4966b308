#pragma once
// The form of an order (UpdateOrder) or a quote (UpdateQuote): the header with its customer
// or contact, addresses, dates, tax and totals, and the Detail list of its lines and bundles
// (orders/doclines.h). Lines and bundles are written as they are entered; the header by OK,
// which takes the document's number from the company's counter in the save's own
// transaction. A quote becomes an order ("Create Order"); an order is fulfilled and
// converted to an invoice from here.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/userrights.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuesortheader.h"
#include "orders/bundleform.h"
#include "orders/doclines.h"
#include "orders/lineform.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "orders/printing/printchoice.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/driver.h"
#include "platform/ui/ui.h"

namespace crv::ar {

struct QuoteDocTraits : QuoteBundleTraits {
  using Head = ORQHEAD_Rec;
  static Head& head() { return ORQH; }
  static db::File headFile() { return ORQHEAD; }
  static Long docId() { return ORQH.QuoteID; }
  static auto& number(Head& h) { return h.QuoteNumber; }
  static auto& date(Head& h) { return h.QuoteDate; }
  static auto& required(Head& h) { return h.QuoteRequiredDate; }
  static auto& third(Head& h) { return h.QuoteExpirationDate; }
  static auto& subtotal(Head& h) { return h.QuoteSubtotal; }
  static Byte autoNumber(const SYSTEMS_Rec& s) { return s.AutoNumberQuotes; }
  static auto& nextNumber(SYSTEMS_Rec& s) { return s.NextQuoteNumber; }
  static ULong nextNumber(const SYSTEMS_Rec& s) { return s.NextQuoteNumber; }
  static constexpr const char* HeadPrefix = "ORQH:";
  static constexpr const char* NumberField = "QuoteNumber";
  static constexpr const char* DateField = "QuoteDate";
  static constexpr const char* RequiredField = "QuoteRequiredDate";
  static constexpr const char* ThirdField = "QuoteExpirationDate";
  static constexpr const char* SubtotalField = "QuoteSubtotal";
  static constexpr const char* NumberCaption = "Quote Number";
  static constexpr const char* ThirdDate = "Expires";
  static constexpr const char* DocProcedure = "UpdateQuote";
  static constexpr const char* DocLayout = "P22$QUICKWINDOW";
  static constexpr const char* DocTitle = "Update the ORQHead File";
  static constexpr const char* DocHelp = "html/SO_Price_Quotes.htm#so_pq_inserting_or_changing_a_price_quote";
  static constexpr const char* Adding = "Adding a Price Quote";
  static constexpr const char* Changing = "Changing a Price Quote";
  static constexpr const char* ShipToFilter = "Q";
  static constexpr Byte NotesOwner = 'Q';
};

struct OrderDocTraits : OrderBundleTraits {
  using Head = ORHEADER_Rec;
  static Head& head() { return ORH; }
  static db::File headFile() { return ORHEADER; }
  static Long docId() { return ORH.OrderID; }
  static auto& number(Head& h) { return h.OrderNumber; }
  static auto& date(Head& h) { return h.OrderDate; }
  static auto& required(Head& h) { return h.OrderRequiredDate; }
  static auto& third(Head& h) { return h.OrderReleaseDate; }
  static auto& subtotal(Head& h) { return h.OrderSubtotal; }
  static Byte autoNumber(const SYSTEMS_Rec& s) { return s.AutoNumberOrders; }
  static auto& nextNumber(SYSTEMS_Rec& s) { return s.NextOrderNumber; }
  static ULong nextNumber(const SYSTEMS_Rec& s) { return s.NextOrderNumber; }
  static constexpr const char* HeadPrefix = "ORH:";
  static constexpr const char* NumberField = "OrderNumber";
  static constexpr const char* DateField = "OrderDate";
  static constexpr const char* RequiredField = "OrderRequiredDate";
  static constexpr const char* ThirdField = "OrderReleaseDate";
  static constexpr const char* SubtotalField = "OrderSubtotal";
  static constexpr const char* NumberCaption = "Order Number";
  static constexpr const char* ThirdDate = "Released";
  static constexpr const char* DocProcedure = "UpdateOrder";
  static constexpr const char* DocLayout = "P111$QUICKWINDOW";
  static constexpr const char* DocTitle = "Update the ORHeader File";
  static constexpr const char* DocHelp = "html/SO_Sales_Orders.htm#so_sales_orders_insert_or_change_a_sales_order";
  static constexpr const char* Adding = "Adding a Sales Order";
  static constexpr const char* Changing = "Changing a Sales Order";
  static constexpr const char* ShipToFilter = "";
  static constexpr Byte NotesOwner = 'O';
};

namespace documentform {

using namespace crv::ui;
using namespace crv::abc;

template <class T>
class DocumentForm {
 public:
  DocumentForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 460, 342).icon("so.ico");
    w.prompt("?EnteredCustomer:Prompt", "Customer").at(8, 8);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s20").at(60, 8, 70, 10).alert(KEY::F2);
    w.button("?LookupCustomer", "...").at(132, 8, 12, 10);
    w.prompt(hid("CustName:Prompt"), "Name").at(8, 22);
    w.entry(hid("CustName"), T::head().CustName, "@s50").at(60, 22, 160, 10);
    w.prompt(hid("CustAdd1:Prompt"), "Address").at(8, 36);
    w.entry(hid("CustAdd1"), T::head().CustAdd1, "@s50").at(60, 36, 160, 10);
    w.entry(hid("CustAdd2"), T::head().CustAdd2, "@s50").at(60, 48, 160, 10);
    w.prompt(hid("CustCity:Prompt"), "City ST Zip").at(8, 62);
    w.entry(hid("CustCity"), T::head().CustCity, "@s20").at(60, 62, 80, 10);
    w.entry(hid("CustState"), T::head().CustState, "@s2").at(144, 62, 16, 10).upr();
    w.entry(hid("CustZip"), T::head().CustZip, "@s10").at(164, 62, 56, 10);
    w.prompt(hid("CustPhone:Prompt"), "Phone/Fax").at(8, 74);
    w.entry(hid("CustPhone"), T::head().CustPhone, "@s20").at(60, 74, 78, 10);
    w.entry(hid("CustFax"), T::head().CustFax, "@s20").at(142, 74, 78, 10);
    w.check(hid("ShipToSame"), "Ship to above address", T::head().ShipToSame).at(60, 86);
    w.button("?ShipTo", "Ship to...").at(8, 96, 45, 11);
    w.string("?ShipTo1", ShipTo[0], "@s50").at(60, 96, 160, 9);
    w.string("?ShipTo2", ShipTo[1], "@s50").at(60, 105, 160, 9);
    w.string("?ShipTo3", ShipTo[2], "@s50").at(60, 114, 160, 9);
    w.string("?ShipTo4", ShipTo[3], "@s50").at(60, 123, 160, 9);
    w.prompt(hid(T::NumberField, ":Prompt"), T::NumberCaption).at(240, 8);
    w.entry(hid(T::NumberField), T::number(T::head()), "@s20").at(300, 8, 80, 10).upr();
    w.prompt(hid("PurchaseOrder:Prompt"), "Customer PO").at(240, 22);
    w.entry(hid("PurchaseOrder"), T::head().PurchaseOrder, "@s20").at(300, 22, 80, 10).upr();
    w.prompt(hid(T::DateField, ":Prompt"), "Date").at(240, 36);
    w.entry(hid(T::DateField), T::date(T::head()), "@d1b").at(300, 36, 50, 10).alert(KEY::F2);
    w.button("?CalendarDate", "...").at(352, 36, 12, 10).tip("Select a Date");
    w.prompt(hid(T::RequiredField, ":Prompt"), "Required").at(240, 50);
    w.entry(hid(T::RequiredField), T::required(T::head()), "@d1b").at(300, 50, 50, 10).alert(KEY::F2);
    w.button("?CalendarRequired", "...").at(352, 50, 12, 10).tip("Select a Date");
    w.prompt(hid(T::ThirdField, ":Prompt"), T::ThirdDate).at(240, 64);
    w.entry(hid(T::ThirdField), T::third(T::head()), "@d1b").at(300, 64, 50, 10).alert(KEY::F2);
    w.button("?CalendarThird", "...").at(352, 64, 12, 10).tip("Select a Date");
    w.prompt(hid("Description:Prompt"), "Description").at(240, 78);
    w.entry(hid("Description"), T::head().Description, "@s200").at(300, 78, 150, 10);
    w.prompt(hid("ShipVia:Prompt"), "Ship via").at(240, 92);
    w.entry(hid("ShipVia"), T::head().ShipVia, "@s20").at(300, 92, 80, 10);
    w.prompt(hid("Terms:Prompt"), "Terms").at(240, 106);
    w.entry(hid("Terms"), T::head().Terms, "@s20").at(300, 106, 80, 10);
    w.prompt(hid("SalesRep:Prompt"), "Sales Rep").at(240, 120);
    w.entry(hid("SalesRep"), T::head().SalesRep, "@s50").at(300, 120, 100, 10);
    w.check(hid("Taxable"), "Taxable", T::head().Taxable).at(410, 120);
    if constexpr (T::Order) {
      w.button("?Fulfillment", "Fulfillment").at(8, 132, 50, 12);
      w.button("?CreateInvoice", "Create Invoice").at(60, 132, 58, 12);
      w.button("?PickTicket", "Pick Ticket").at(120, 132, 50, 12);
    } else {
      w.button("?CreateOrder", "Create Order").at(8, 108, 50, 12).hide();
    }
    // On an order the row of buttons above the lines is full up to Pick Ticket: Notes follows it.
    w.button("?Notes", "Notes").at(T::Order ? 172 : 112, 132, 40, 12);
    Lines.layout(w, 8, 148, 444, 100);
    w.prompt(hid(T::SubtotalField, ":Prompt"), "Subtotal").at(300, 268);
    w.string(hid(T::SubtotalField), T::subtotal(T::head()), "@n-19.2").at(360, 268, 70, 10).right();
    w.prompt(hid("TaxCode:Prompt"), "Tax Code").at(8, 268);
    w.entry(hid("TaxCode"), T::head().TaxCode, "@s10").at(60, 268, 50, 10).upr().alert(KEY::F2);
    w.button("?LookupTaxCode", "...").at(112, 268, 12, 10);
    w.prompt(hid("TaxPercent:Prompt"), "Tax").at(8, 282);
    w.entry(hid("TaxPercent"), T::head().TaxPercent, "@n8.3~%~b").at(60, 282, 50, 10).right();
    w.entry(hid("Tax"), T::head().Tax, "@n-19.2b").at(360, 282, 70, 10).right();
    w.prompt(hid("Shipping:Prompt"), "Freight Charge").at(300, 296);
    w.entry(hid("Shipping"), T::head().Shipping, "@n-19.2b").at(360, 296, 70, 10).right();
    w.prompt(hid("Other:Prompt"), "Misc. Charges").at(300, 310);
    w.entry(hid("Other"), T::head().Other, "@n-19.2b").at(360, 310, 70, 10).right();
    w.prompt(hid("Amount:Prompt"), "Total").at(300, 324);
    w.string(hid("Amount"), T::head().Amount, "@n-19.2").at(360, 324, 70, 10).right();
    w.button("?Print", "Print").at(8, 324, 40, 14);
    w.button("?OK", "OK").at(160, 324, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 324, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  static std::string hid(const char* field, const char* suffix = "") {
    return std::string("?") + T::HeadPrefix + field + suffix;
  }
  void totals() {
    T::subtotal(T::head()) = Lines.Totals.Subtotal;
    const Decimal taxable = Lines.Totals.Taxable;
    const double percent = T::head().TaxPercent;
    const Decimal computed = (taxable * Decimal::fromDouble(percent, 6) / Decimal(100)).rounded(2);
    // A stored tax other than its rate gives was typed, and is kept as a typed one is; under a
    // tax code the tax is always the code's rate of the taxable amount.
    if (!TotalsDone) {
      TotalsDone = true;
      if (Decimal(T::head().Tax) != computed && T::head().TaxCode.blank()) keepTypedTax(taxable);
    }
    // A typed tax amount stands until what it was typed against (the taxable amount, the
    // rate, the absence of a tax code) changes.
    if (!TaxTyped || !T::head().TaxCode.blank() || taxable != TypedTaxable || percent != TypedPercent) {
      TaxTyped = false;
      T::head().Tax = computed;
    }
    T::head().Amount = Decimal(T::subtotal(T::head())) + Decimal(T::head().Tax) + Decimal(T::head().Shipping) + Decimal(T::head().Other);
    DISPLAY();
  }
  void keepTypedTax(const Decimal& taxable) {
    TaxTyped = true;
    TypedTaxable = taxable;
    TypedPercent = T::head().TaxPercent;
  }
  // A tax amount typed sets the rate it comes to (when something is taxable) and stands.
  void taxTyped() {
    // A tax code's rate and amount are the code's: nothing typed overrides them.
    if (!T::head().TaxCode.blank()) return totals();
    const Decimal taxable = Lines.Totals.Taxable;
    if (!taxable.isZero()) T::head().TaxPercent = (Decimal(T::head().Tax) * Decimal(100) / taxable).toDouble();
    keepTypedTax(taxable);
    totals();
  }
  void fill(Long line = 0, Long bundle = 0) {
    Lines.fill(T::docId(), line, bundle);
    totals();
  }
  // OK's checks of an order or a quote: an order's customer credit, a document made out to no
  // one, one without lines, and a number another user took meanwhile.
  bool mayBeSaved(Long request) {
    if (T::Order && ORH.CustomerID != 0) {
      ARCUST_Rec c;
      const Long id = ORH.CustomerID;
      if (db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; }) &&
          !Decimal(c.CreditLimit).isZero()) {
        const Decimal balance = Decimal(c.CurrentBalance), limit = Decimal(c.CreditLimit);
        const std::string owes = EDITCURRENCY(balance, "Amount", "").clip();
        const std::string lim = EDITCURRENCY(limit, "Amount", "").clip();
        std::string text;
        if (balance > limit)
          text = "This customer currently owes your company " + owes + ",|which exceeds their current credit limit of " +
                 lim + ".||Are you sure you want to save this sales order?";
        else if (balance + Decimal(ORH.Amount) > limit)
          text = "This customer currently owes your company " + owes + ".|The addition of this sales order will place "
                 "this customer |over their current credit limit of " + lim + ".||Are you sure you want to save this "
                 "sales order?";
        if (!text.empty() && MESSAGE(text, "Credit Limit Exceeded", ICON::Question, "&Yes|&No") != 1) return false;
      }
    }
    if (T::head().CustomerID == 0 && T::head().CustName.blank()) {
      SELECT("?EnteredCustomer");
      return false;
    }
    const char* kind = T::Order ? "Sales Order" : "Quote";
    if (Lines.Rows.RECORDS() == 0 &&
        MESSAGE("No line items have been entered.|Do you wish to save anyway?", T::Order ? "Save Sales Order?" : "Save Quote?",
                ICON::Information, "&No|&Yes") != 2)
      return false;
    if (request != InsertRecord || AssignedNumber.blank() || T::number(T::head()).clip() != AssignedNumber.clip())
      return true;
    SYSTEMS_Rec sys;
    db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    const std::string next = std::to_string(T::nextNumber(static_cast<const SYSTEMS_Rec&>(sys)));
    if (T::autoNumber(sys) && next != AssignedNumber.clip()) {
      MESSAGE(std::string("The automatically assigned ") + kind + " number will be changed from " + AssignedNumber.clip() +
                  " to " + next + ".",
              std::string(kind) + " Number Change", ICON::Information);
      T::number(T::head()) = next;
      AssignedNumber = next;
      DISPLAY();
    }
    return true;
  }
  void taxRoutine() {
    if (!T::head().TaxCode.blank()) {
      Real rate = 0;
      if (taxCodeRate(T::head().TaxCode.clip(), rate)) T::head().TaxPercent = rate;
      else T::head().TaxCode = "";
    }
    taxEntry();
  }
  // The rate and the tax amount of a tax code are the code's; without one either is typed.
  void taxEntry() {
    for (const char* f : {"TaxPercent", "Tax"}) QuickWindow[hid(f)].disable(!T::head().TaxCode.blank());
  }
  // The four ship-to lines: name, two address lines, city, state and postal code, blank lines
  // closed up from the bottom.
  void buildShipTo() {
    std::string city = T::head().ShipToCity.clip();
    if (!city.empty()) city += ", ";
    std::string last = city + T::head().ShipToState.clip() + "  " + T::head().ShipToZip.clip();
    last.erase(0, last.find_first_not_of(' ') == std::string::npos ? last.size() : last.find_first_not_of(' '));
    std::string lines[4] = {T::head().ShipToName.clip(), T::head().ShipToAdd1.clip(), T::head().ShipToAdd2.clip(), last};
    const auto blank = [](const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; };
    if (blank(lines[2])) lines[2] = std::exchange(lines[3], std::string());
    if (blank(lines[1])) {
      lines[1] = std::exchange(lines[2], std::move(lines[3]));
      lines[3].clear();
    }
    if (blank(lines[0])) {
      lines[0] = std::exchange(lines[1], std::move(lines[2]));
      lines[2] = std::exchange(lines[3], std::string());
    }
    for (int i = 0; i < 4; ++i) ShipTo[i] = lines[i];
    for (const char* id : {"?ShipTo", "?ShipTo1", "?ShipTo2", "?ShipTo3", "?ShipTo4"}) {
      if (T::head().ShipToSame) QuickWindow[id].hide();
      else QuickWindow[id].unhide();
    }
  }
  void takeCustomer() {
    if (T::head().CustomerID == 0) return;
    ARCUST_Rec c;
    const Long id = T::head().CustomerID;
    if (!db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; })) {
      ARC.CustomerID = id;
      GLOBALREQUEST = SelectRecord;
      openProcedure("BrowseARCust");
      if (GLOBALRESPONSE != RequestCompleted) {
        SELECT("?EnteredCustomer");
        return;
      }
      c = ARC;
      T::head().CustomerID = c.CustomerID;
    }
    EnteredCustomer = std::to_string(T::head().CustomerID);
    T::head().CustName = c.CustomerName;
    T::head().CustAdd1 = c.Address;
    T::head().CustAdd2 = c.Address2;
    T::head().CustCity = c.City.clip().substr(0, 20);
    T::head().CustState = c.State;
    T::head().CustZip = c.Zip;
    T::head().CustPhone = c.Phone;
    T::head().CustFax = c.Fax;
    T::head().CustEmail = c.Email;
    if (!c.TaxCode.blank()) {
      Real rate = 0;
      if (taxCodeRate(c.TaxCode.clip(), rate)) T::head().TaxCode = c.TaxCode;
    }
    if (T::head().TaxCode.blank()) T::head().TaxPercent = c.TaxRate;
    taxRoutine();
    // A customer who brings a rate (its own or its tax code's) is taxed.
    if (T::head().TaxPercent != 0) T::head().Taxable = 1;
    totals();
  }
  void enteredCustomer() {
    T::head().CustomerID = customerFromEntry(EnteredCustomer.clip());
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
    CLEAR(T::line());
    GLOBALREQUEST = InsertRecord;
    openProcedure(T::Procedure);
    std::string error;
    if (GLOBALRESPONSE == RequestCompleted) {
      const Long id = T::line().DetailID;
      if (!placeAfter<typename T::Side>(T::docId(), hasAt ? &pos : nullptr, id, 0, error)) MESSAGE(error);
      fill(id);
      return;
    }
    if (ORDMOD.BundleItemID.blank()) return;
    CLEAR(T::bundle());
    GLOBALREQUEST = InsertRecord;
    openProcedure(T::BundleProcedure);
    ORDMOD.BundleItemID = "";
    if (GLOBALRESPONSE != RequestCompleted) return fill();
    const Long b = T::bundle().AssemblyID;
    if (!placeAfter<typename T::Side>(T::docId(), hasAt ? &pos : nullptr, 0, b, error)) MESSAGE(error);
    fill(0, b);
  }
  void changeLine() {
    const DocRow* at = Lines.current();
    if (at == nullptr) return;
    ThisWindow.Update();
    const DocRow row = *at;
    if (row.Kind == 0) {
      CLEAR(T::line());
      T::line().DetailID = row.LineID;
      if (!GET(T::file(), T::line().KEYDETAILID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure(T::Procedure);
    } else {
      CLEAR(T::bundle());
      T::bundle().AssemblyID = row.BundleID;
      if (!GET(T::bundleFile(), T::bundle().KEYASSEMBLYID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure(T::BundleProcedure);
    }
    fill(row.LineID, row.Kind == 1 ? row.BundleID : 0);
  }

  static std::string label(const char* field) { return std::string(T::HeadPrefix) + field; }
  static std::vector<CaseChoices::Field> caseFields(std::initializer_list<const char*> fields) {
    std::vector<CaseChoices::Field> out;
    for (const char* f : fields) out.push_back({hid(f), label(f)});
    return out;
  }

  // A postal code of nine characters gets its hyphen; the code's tax code, when the zip
  // table names one that exists, becomes the document's.
  void zipAccepted() {
    std::string zip = T::head().CustZip.clip();
    if (zip.size() == 9) zip = zip.substr(0, 5) + "-" + zip.substr(5);
    T::head().CustZip = zip;
    ARZIPTAX_Rec z;
    ARTCODE_Rec code;
    db::Read r = db::find(z, &ARZIPTAX_Rec::KEYZIPCODE, [&](ARZIPTAX_Rec& k) { k.ZipCode = zipTaxKey(zip); });
    if (r) r = db::find(code, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = z.TaxCode; });
    if (r.failed()) MESSAGE(r.error + " Reading Tax Codes");
    if (r) {
      T::head().TaxCode = code.TaxCode;
      taxRoutine();
      totals();
    }
    DISPLAY();
  }
  // A contact makes the document one for a one-time customer: its name and address, no id.
  void takeContact(const CMMASTER_Rec& c) {
    auto& h = T::head();
    h.CustName = c.Name;
    h.CustAdd1 = c.Address1;
    h.CustAdd2 = c.Address2;
    h.CustCity = c.City.clip().substr(0, 20);
    h.CustState = c.State;
    h.CustZip = c.Zip;
    h.CustPhone = c.Phone;
    h.CustFax = c.Fax;
    h.CustomerID = 0;
    EnteredCustomer = "";
    DISPLAY();
  }
  template <class D>
  void pickDate(D& date) {
    if (Calendar.Ask("Select a Date", date) == RequestCompleted) date = Calendar.SelectedDate;
    DISPLAY();
  }
  static LookupField taxCodeField() {
    return {hid("TaxCode"), 3, [] { ART.TaxCode = T::head().TaxCode; },
            [] {
              return static_cast<bool>(
                  db::exists(&ARTCODE_Rec::KEYTAXCODE, [](ARTCODE_Rec& k) { k.TaxCode = T::head().TaxCode; }));
            },
            [] { T::head().TaxCode = ART.TaxCode; }};
  }

  // The entries' text case: words capitalised unless the user chose otherwise, the document
  // number and the customer's PO in capitals; the description keeps its stored choice.
  CaseChoices CaseWords{caseFields({"CustName", "CustAdd1", "CustAdd2", "CustCity", "ShipVia", "Terms", "SalesRep"}),
                        CaseChoice::Capitalised};
  CaseChoices CaseCaps{caseFields({T::NumberField, "PurchaseOrder"}), CaseChoice::AllCaps};
  CaseChoices CaseDescription{caseFields({"Description"}), CaseChoice::Capitalised};
  CalendarClass Calendar;
  Str<20> EnteredCustomer;
  Str<60> ShipTo[4];
  Str<20> AssignedNumber;
  bool TotalsDone = false, TaxTyped = false;
  // The quote an order is made from, as the quote's form or list handed it over.
  ORQHEAD_Rec SourceQuote;
  bool FromQuote = false;
  Decimal TypedTaxable;
  double TypedPercent = 0;
  DocLines<typename T::Side> Lines;
  Window QuickWindow{"P22$QUICKWINDOW", "Update the T::head()ead File"};

  struct ThisWindowClass : ProcedureWindow {
    DocumentForm& p;
    explicit ThisWindowClass(DocumentForm& proc) : ProcedureWindow(proc.QuickWindow, T::DocProcedure), p(proc) {
      relates({T::headFile(), T::file(), T::bundleFile(), ARCUST, ARTCODE, SYSTEMS, INMASTER});
      helpTopic(T::DocHelp);
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(T::headFile()));
      AddCompanionFile(SYSTEMS);
      if constexpr (T::Order) AddCompanionFile(ORQHEAD);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = T::Adding;
      ChangeMessage = T::Changing;
      ViewMessage = "View Record";
      // The company's own word for an order, when it has one.
      if constexpr (T::Order) {
        SYSTEMS_Rec s;
        db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
        if (const std::string term = s.SalesOrderName.clip(); !term.empty()) {
          InsertMessage = "Adding a " + term;
          ChangeMessage = "Changing a " + term;
          ViewMessage = "Viewing a " + term;
        }
      }
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?EnteredCustomer", [this] {
        if (AcceptingAll()) return Level::Benign;
        const std::string why = customerEntryRefusal(p.EnteredCustomer.clip());
        if (!why.empty()) {
          // Refused as a number out of range is: a beep, the reason under the field, the
          // focus back on it.
          BEEP();
          driver().entryRefused(p.QuickWindow, p.QuickWindow.feq("?EnteredCustomer"), why);
          SELECT("?EnteredCustomer");
          return Level::Notify;
        }
        p.enteredCustomer();
        return Level::Benign;
      });
      onAccepted("?LookupCustomer", [this] {
        Update();
        const int from = MESSAGE("Pick from the Customer File or the Contact List?", "Customer or Contact?",
                                 ICON::Question, "&Customer|C&ontact|Ca&ncel");
        if (from == 1) {
          ARC.CustomerID = T::head().CustomerID;
          GLOBALREQUEST = SelectRecord;
          openProcedure("BrowseARCust");
          if (GLOBALRESPONSE == RequestCompleted) {
            T::head().CustomerID = ARC.CustomerID;
            p.takeCustomer();
          }
        } else if (from == 2) {
          GLOBALREQUEST = SelectRecord;
          GLOBALRESPONSE = RequestCancelled;
          openProcedure("BrowseCMMaster");
          CMMASTER_Rec c;
          const Long id = CMM.RecordID;
          if (GLOBALRESPONSE == RequestCompleted &&
              db::find(c, &CMMASTER_Rec::KEYRECORDID, [id](CMMASTER_Rec& k) { k.RecordID = id; }))
            p.takeContact(c);
        }
      });
      onAccepted(hid("ShipToSame"), [this] { p.buildShipTo(); });
      for (const char* f : {"CustPhone", "CustFax"})
        onAccepted(hid(f), [this, f] {
          auto& phone = std::string_view(f) == "CustPhone" ? T::head().CustPhone : T::head().CustFax;
          phone = EDITPHONENUM(phone.clip());
          DISPLAY();
        });
      onAccepted(hid("CustZip"), [this] {
        if (!AcceptingAll()) p.zipAccepted();
      });
      onAccepted("?CalendarDate", [this] {
        Update();
        p.pickDate(T::date(T::head()));
      });
      onAccepted("?CalendarRequired", [this] {
        Update();
        p.pickDate(T::required(T::head()));
      });
      onAccepted("?CalendarThird", [this] {
        Update();
        p.pickDate(T::third(T::head()));
      });
      onAccepted("?LookupTaxCode", [this] {
        if (!pressLookupButton(*this, taxCodeField())) return;
        p.taxRoutine();
        p.totals();
        DISPLAY();
      });
      onAccepted("?ShipTo", [this] {
        Update();
        ReportFilter = T::ShipToFilter;
        openProcedure("EditShipTo");
        p.taxRoutine();
        p.totals();
        p.buildShipTo();
        DISPLAY();
      });
      onAccepted("?Notes", [this] {
        Update();
        ORDMOD.NotesOwner = T::NotesOwner;
        openProcedure("UpdateSONotes");
      });
      if constexpr (T::Order) {
        onAccepted("?Fulfillment", [this] {
          Update();
          // The fulfilment saves the order's header as it stands, which needs the header stored.
          if (OriginalRequest == InsertRecord) {
            MESSAGE("This Sales Order has not been saved yet.|Please press OK to save it, then open it again "
                    "to fulfill it.",
                    "Cannot Fulfill Order", ICON::Information);
            return;
          }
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
            // The conversion wrote the order's billing status (and a walk-in buyer's customer)
            // to the stored row and to the buffer: the row as stored is now the form's, so OK
            // does not take that write for another user's.
            if (ORDMOD.InvoiceAdded && OriginalRequest == ChangeRecord) {
              const ORHEADER_Rec mine = ORH;
              Relate::get(T::headFile()).RefreshCurrent();
              ORH = mine;
            }
            if (ORDMOD.InvoiceAdded)
              MESSAGE("The invoice has been successfully added to batch " + std::to_string(ORDMOD.BatchID) +
                          ".|The invoice can now be processed by selecting Invoices from |the Accounts Receivable menu.",
                      "Invoice Added", ICON::Information);
          }
          p.fill();
        });
      } else {
        // The quote as on screen goes to the order form, which writes it (converted) with the
        // new order in one transaction: an order given up leaves the quote as stored.
        onAccepted("?CreateOrder", [this] {
          Update();
          const bool made = convertQuoteToOrder();
          if (made) return SetResponse(RequestCompleted);
          // A customer made for the quote was written to the stored quote meanwhile: that row
          // is now the form's, with what the user typed kept on screen.
          const ORQHEAD_Rec mine = ORQH;
          Relate::get(T::headFile()).RefreshCurrent();
          ORQH = mine;
          DISPLAY();
        });
      }
      // A print shows the header as on screen: it is written first, and read again after,
      // as the print counted it.
      onAccepted("?Print", [this] { print(false); });
      if constexpr (T::Order) onAccepted("?PickTicket", [this] { print(true); });
      onAccepted(hid("TaxCode"), [this] {
        if (AcceptingAll()) return Level::Benign;
        if (acceptLookupField(*this, taxCodeField()) != Level::Benign) return Level::Notify;
        p.taxRoutine();
        p.totals();
        return Level::Benign;
      });
      for (const std::string& id : {hid("TaxPercent"), hid("Shipping"), hid("Other")})
        onAccepted(id, [this] { p.totals(); });
      onAccepted(hid("Tax"), [this] {
        if (!AcceptingAll()) p.taxTyped();
      });
      onAccepted("?Insert", [this] { p.insertLine(); });
      onAccepted("?Change", [this] { p.changeLine(); });
      onAccepted("?Delete", [this] {
        p.Lines.remove(T::docId());
        p.totals();
      });
      onAccepted("?MoveUp", [this] { p.Lines.move(T::docId(), Move::Up); });
      onAccepted("?MoveTop", [this] { p.Lines.move(T::docId(), Move::Top); });
      onAccepted("?MoveDown", [this] { p.Lines.move(T::docId(), Move::Down); });
      onAccepted("?MoveBottom", [this] { p.Lines.move(T::docId(), Move::Bottom); });
      return Level::Benign;
    }
    void print(bool pickTicket) {
      if (SaveAndStay() != Level::Benign) return;
      const Long id = T::docId();
      if constexpr (T::Order) {
        if (pickTicket) orderprint::pickTicketButton(id, false);
        else orderprint::printOrderButton(id, false);
      } else {
        orderprint::printQuoteButton(id);
      }
      // The print counted the document: the row as it is now is the form's.
      Relate::get(T::headFile()).RefreshCurrent();
      DISPLAY();
    }
    void PrimeFields() override {
      SYSTEMS_Rec s;
      db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
      if (T::autoNumber(s) && T::nextNumber(s) != 0) T::number(T::head()) = std::to_string(T::nextNumber(s));
      p.AssignedNumber = T::number(T::head());
      if constexpr (T::Order) {
        T::head().Type = 1;
        T::head().Status = 1;
      } else {
        T::head().Type = 0;
        T::head().QuoteExpirationDate = TODAY() + 30;
      }
      T::date(T::head()) = TODAY();
      T::head().FOB = "O";
      T::head().Taxable = s.DefaultTaxable;
      T::head().ShipToSame = 1;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      if constexpr (T::Order) {
        // An order made from the quote in the ORQHEAD buffer.
        if (OriginalRequest == InsertRecord && !Decimal(DECIMALVARIABLE).isZero()) {
          p.SourceQuote = ORQH;
          p.FromQuote = true;
          std::string error;
          if (!copyQuoteToOrder(error)) MESSAGE(error);
        }
      } else {
        if (OriginalRequest == ChangeRecord && T::head().Status < 2) p.QuickWindow["?CreateOrder"].unhide();
        // A copy of the quote the list's Duplicate held.
        if (OriginalRequest == InsertRecord && ORDMOD.DuplicateQuote) {
          ORDMOD.DuplicateQuote = false;
          std::string error;
          if (!copyDuplicateQuote(error)) MESSAGE(error);
        }
      }
      // A document prints once it has been saved.
      if (OriginalRequest != ChangeRecord) {
        p.QuickWindow["?Print"].disable();
        if constexpr (T::Order) p.QuickWindow["?PickTicket"].disable();
      }
      // A user whose rights cannot be read gets none.
      if (!userHolds(T::Order ? &USERFILE_Rec::PrintSalesOrders : &USERFILE_Rec::PrintAccess))
        p.QuickWindow["?Print"].disable();
      p.EnteredCustomer = T::head().CustomerID ? std::to_string(T::head().CustomerID) : "";
      p.buildShipTo();
      p.taxEntry();
      p.fill();
      // A click on a bundle's "+" or "-" opens or closes it.
      alertTagClicks(p.QuickWindow["?Browse:1"]);
      for (CaseChoices* c : {&p.CaseWords, &p.CaseCaps, &p.CaseDescription}) c->Apply(p.QuickWindow);
    }
    void CallProcedure(int number, Long) override {
      if (number == 3) openProcedure("BROWSETAXCODES");
    }
    // The print button's right-click menu; Ctrl + click offers a field's text case; F2 presses
    // the field's "..." button.
    Level TakeFieldEvent() override {
      if (orderprint::takePrintMenu(p.QuickWindow, {"?Print"})) return Level::Notify;
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        Window& w = p.QuickWindow;
        if (ev.key == KEY::Ctrl + KEY::MouseLeft &&
            (p.CaseWords.TakeClick(w, ev.field) || p.CaseCaps.TakeClick(w, ev.field)))
          return Level::Notify;
        if (ev.key == KEY::F2) {
          const char* button = ev.field == w.feq("?EnteredCustomer")            ? "?LookupCustomer"
                               : ev.field == w.feq(hid("TaxCode"))             ? "?LookupTaxCode"
                               : ev.field == w.feq(hid(T::DateField))          ? "?CalendarDate"
                               : ev.field == w.feq(hid(T::RequiredField))      ? "?CalendarRequired"
                               : ev.field == w.feq(hid(T::ThirdField))         ? "?CalendarThird"
                                                                                : nullptr;
          if (button) {
            w.post(EVENT::Accepted, w.feq(button));
            return Level::Notify;
          }
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      orderprint::alertPrintMenu(p.QuickWindow, {"?Print"});
    }
    Level TakeEvent() override {
      const TagClick click = takeTagClick(p.QuickWindow, p.QuickWindow["?Browse:1"]);
      if (click == TagClick::Toggle) p.Lines.toggle(T::docId());
      if (click != TagClick::None) return Level::Notify;
      const Level rv = ProcedureWindow::TakeEvent();
      // A saved line opens the line form again for the next one.
      if (ORDMOD.RepeatLineEntry) {
        ORDMOD.RepeatLineEntry = 0;
        POST(EVENT::Accepted, "?Insert");
      }
      return rv;
    }
    // OK's checks come before the framework's pass over the fields.
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?OK") && !AcceptingAll() && OriginalRequest != DeleteRecord) {
        Update();
        if (!p.mayBeSaved(OriginalRequest)) return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    // An order's fill state from its rows: filled when no stock line or bundle is open.
    Level TakeCompleted() override {
      if constexpr (T::Order) {
        if (OriginalRequest != ViewRecord) ORH.Status = orderFillStatus(ORH.OrderID);
      }
      return ProcedureWindow::TakeCompleted();
    }
    // The document number is taken from the company's counter in the save's own transaction.
    Level SaveCompanions(bool inserted) override {
      if (inserted && p.FromQuote && saveSourceQuote() != Level::Benign) return Level::Notify;
      if (!inserted || T::number(T::head()).clip() != p.AssignedNumber.clip() || p.AssignedNumber.blank())
        return Level::Benign;
      const db::Read r = db::updateEach(
          &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
          [](SYSTEMS_Rec& s) {
            if (!T::autoNumber(s)) return false;
            T::number(T::head()) = std::to_string(T::nextNumber(s));
            T::nextNumber(s) = T::nextNumber(s) + 1;
            return true;
          });
      if (r.failed()) {
        // Told once the save's transaction has ended: no user waits on the company's
        // settings while this one reads it.
        return RefuseSave(r.error + " Saving Systems");
      }
      if (Relate::get(T::headFile()).Update() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }
    // An order made from a quote: the quote, as it was handed over, is written converted in
    // the order's own transaction.
    Level saveSourceQuote() {
      if constexpr (T::Order) {
        const ORQHEAD_Rec quote = p.SourceQuote;
        const Long id = quote.QuoteID;
        const db::Read r = db::update(&ORQHEAD_Rec::KEYQUOTEID, [id](ORQHEAD_Rec& k) { k.QuoteID = id; },
                                      [&quote](ORQHEAD_Rec& h) {
                                        h = quote;
                                        h.Status = 2;
                                        return true;
                                      });
        if (r.failed()) {
          return RefuseSave(r.error + " Saving ORQHead");
        }
      }
      return Level::Benign;
    }
  } ThisWindow{*this};
};


}  // namespace documentform

using documentform::DocumentForm;

}  // namespace crv::ar
