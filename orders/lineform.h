/*
 * Runs a single entry dialog, LineForm, for two kinds of line: a traits type supplies the record,
 * header values, control ids and wording, and T::Order compiles the stock location and history
 * parts in or out. The controls are bound straight to the global record from T::line(), so
 * handlers, look-ups and saving share one buffer, and the header record must already be loaded.
 * Accepting an item fills in its defaults, then price, amount and stock check; OK validates the
 * line before the base class goes on to complete it. ORDMOD carries what outlives the dialog: the
 * bundle item, the repeat flag and the history queue.
 */
#pragma once
// The form of one line of an order (UpdateOrderDetail) or a quote (UpdateQuoteDetail): a
// text line, or an item line priced at the customer's level; a bundle item is handed to the
// bundle form (ORDMOD.BundleItemID). An order line also has its stock location and area,
// the warning when the area holds too little, and the customer's purchase history of the
// item. A saved new line sets ORDMOD.RepeatLineEntry, so the document form opens the next.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/lookupfields.h"
#include "orders/orderdata.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/codetypelookup.h"
#include "platform/ui/ui.h"

namespace crv::ar {

// Everything is static, and line() and head() return the global buffers themselves, not copies. A
// member that LineForm uses outside an if constexpr on T::Order has to exist under the same name
// in OrderLineTraits too.
struct QuoteLineTraits {
  using Line = ORQDET_Rec;
  static constexpr bool Order = false;
  static Line& line() { return ORQD; }
  static ORQHEAD_Rec& head() { return ORQH; }
  static Long headId() { return ORQH.QuoteID; }
  static Long customer() { return ORQH.CustomerID; }
  static Real headTax() { return ORQH.TaxPercent; }
  static db::File file() { return ORQDET; }
  // The overloads taking a non-const line return the field itself, so it can be bound to an entry
  // or assigned to. Those taking a const line return values, with price and amount converted to
  // Decimal.
  static Real& quantity(Line& l) { return l.QuoteQuantity; }
  static auto& price(Line& l) { return l.QuoteUnitPrice; }
  static auto& amount(Line& l) { return l.QuoteAmount; }
  static Real quantity(const Line& l) { return l.QuoteQuantity; }
  static Decimal price(const Line& l) { return Decimal(l.QuoteUnitPrice); }
  static Decimal amount(const Line& l) { return Decimal(l.QuoteAmount); }
  // Control ids are built as Prefix plus a field name. The leading "?" belongs to the control id;
  // the Case member skips it with T::Prefix + 1 to get the bare field name.
  static constexpr const char* Prefix = "?ORQD:";
  static constexpr const char* QuantityId = "?ORQD:QuoteQuantity";
  static constexpr const char* PriceId = "?ORQD:QuoteUnitPrice";
  static constexpr const char* AmountId = "?ORQD:QuoteAmount";
  static constexpr const char* Procedure = "UpdateQuoteDetail";
  static constexpr const char* Layout = "P23$QUICKWINDOW";
  static constexpr const char* TextFilter = "ORQDet";
  static constexpr const char* Adding = "Adding Price Quote Detail";
  static constexpr const char* Changing = "Changing Price Quote Detail";
  static constexpr const char* Help = "html/SO_Price_Quotes.htm#so_pq_detail";
  static constexpr const char* BundleQuestion =
      "You have selected an Item that has been designated as a 'Bundle.'  |Would you like to create a bundle line "
      "item at this time?";
};

// Quantity, price and amount have other field names here than on a quote line, which is why
// LineForm reaches them through accessors and full control ids, while fields named alike in both
// records are used directly.
struct OrderLineTraits {
  using Line = ORDETAIL_Rec;
  static constexpr bool Order = true;
  static Line& line() { return ORD; }
  static ORHEADER_Rec& head() { return ORH; }
  static Long headId() { return ORH.OrderID; }
  static Long customer() { return ORH.CustomerID; }
  static Real headTax() { return ORH.TaxPercent; }
  static db::File file() { return ORDETAIL; }
  static Real& quantity(Line& l) { return l.Quantity; }
  static auto& price(Line& l) { return l.UnitPrice; }
  static auto& amount(Line& l) { return l.Amount; }
  static Real quantity(const Line& l) { return l.Quantity; }
  static Decimal price(const Line& l) { return Decimal(l.UnitPrice); }
  static Decimal amount(const Line& l) { return Decimal(l.Amount); }
  static constexpr const char* Prefix = "?ORD:";
  static constexpr const char* QuantityId = "?ORD:Quantity";
  static constexpr const char* PriceId = "?ORD:UnitPrice";
  static constexpr const char* AmountId = "?ORD:Amount";
  static constexpr const char* Procedure = "UpdateOrderDetail";
  static constexpr const char* Layout = "P112$QUICKWINDOW";
  static constexpr const char* TextFilter = "ORDetail";
  static constexpr const char* Adding = "Adding Sales Order Detail";
  static constexpr const char* Changing = "Changing Sales Order Detail";
  static constexpr const char* Help = "html/SO_Sales_Orders.htm#so_sales_orders_detail";
  static constexpr const char* BundleQuestion =
      "You have selected an Item that has been designated as a |'Bundle.'  Would you like to create a bundle line "
      "item at |this time?";
};

// T is QuoteLineTraits or OrderLineTraits. The line itself is not a member: it lives in the global
// record, so two forms of the same kind open at once would edit the same line.
template <class T>
class LineForm {
 public:
  using Line = typename T::Line;

  LineForm() {
    using namespace crv::ui;
    // The members, ThisWindow included, are already constructed when this body runs, but the
    // controls appear only here. Code that needs a control's number therefore has to wait until
    // SetUp or later.
    Window& w = QuickWindow;
    Line& L = T::line();
    const std::string p = T::Prefix;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 170).icon("so.ico");
    w.check(p + "TextFlag", "Text Line", L.TextFlag).at(8, 6);
    // The text controls overlap the item group and start hidden; showKind() swaps the two sets
    // according to TextFlag.
    w.prompt(p + "Text:Prompt", "Text").at(8, 20).hide();
    w.textBox(p + "Text", L.Text).at(60, 20, 230, 100).hide().alert(ui::KEY::F2);
    w.button("?LookupText", "...").at(8, 32, 12, 10).tip("Choose a stored text").hide();
    // Placing the item controls in a group lets showKind() hide or show them by the group alone. A
    // new item control belongs inside this block, or it would stay visible on a text line.
    Control& g = w.group("?ItemGroup").at(4, 18, 292, 126);
    w.within(g, [&] {
      w.prompt(p + "ItemID:Prompt", "Item ID").at(8, 22);
      // The F2 alert makes the key arrive as an event, which ThisWindow's TakeEvent turns into a
      // press of the matching "..." button. A new look-up field needs both the alert and an entry
      // there.
      w.entry(p + "ItemID", L.ItemID, "@s15").at(70, 22, 70, 10).upr().alert(ui::KEY::F2);
      w.button("?LookupItem", "...").at(141, 22, 8, 10);
      w.button("?OurCost", "Show Our Cost for This Item").at(150, 22, 100, 10);
      w.prompt(p + "Description:Prompt", "Description").at(8, 36);
      w.entry(p + "Description", L.Description, "@s60").at(70, 36, 210, 10);
      w.prompt(std::string(T::QuantityId) + ":Prompt", "Quantity").at(8, 50);
      w.entry(T::QuantityId, T::quantity(L), "@n-14.2").at(70, 50, 60, 10).right();
      w.prompt(p + "UnitName:Prompt", "Unit Name").at(140, 50);
      w.entry(p + "UnitName", L.UnitName, "@s8").at(190, 50, 40, 10);
      w.prompt(std::string(T::PriceId) + ":Prompt", "Unit Price").at(8, 64);
      w.entry(T::PriceId, T::price(L), "@n-19.5").at(70, 64, 70, 10).right();
      if constexpr (T::Order) {
        w.prompt("?ORD:LocationID:Prompt", "Location").at(150, 64);
        w.entry("?ORD:LocationID", L.LocationID, "@s10").at(190, 64, 50, 10).upr().alert(ui::KEY::F2);
        w.button("?LookupLocation", "...").at(241, 64, 10, 10);
        w.prompt("?ORD:BinID:Prompt", "Area").at(150, 78);
        w.entry("?ORD:BinID", L.BinID, "@s10").at(190, 78, 50, 10).upr().alert(ui::KEY::F2);
        w.button("?LookupArea", "...").at(241, 78, 10, 10);
        w.button("?History", "Show Price History for this Customer").at(150, 106, 130, 10);
      }
      w.prompt(std::string(T::AmountId) + ":Prompt", "Total Amount:").at(8, 78);
      w.entry(T::AmountId, T::amount(L), "@n-19.2").at(70, 78, 70, 10).right();
      w.check(p + "Taxable", "Taxable", L.Taxable).at(70, 92);
      w.prompt(p + "CostCode:Prompt", "Cost Code").at(8, 106);
      w.entry(p + "CostCode", L.CostCode, "@s14").at(70, 106, 70, 10).upr().alert(ui::KEY::F2);
      w.button("?LookupCostCode", "...").at(141, 106, 8, 10);
    });
    w.button("?OK", "OK").at(160, 150, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 150, 40, 14);
  }

  // The response is passed on through GLOBALRESPONSE, where the caller can tell a saved line from
  // a cancelled one.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  std::string id(const char* field) const { return std::string(T::Prefix) + field; }

  // Only visibility changes: values already typed for the other kind stay in the record. It runs
  // when the window opens and whenever the check box is accepted.
  void showKind() {
    ui::Window& w = QuickWindow;
    const bool text = T::line().TextFlag != 0;
    if (text) w["?ItemGroup"].hide();
    else w["?ItemGroup"].unhide();
    for (const std::string& f : {id("Text:Prompt"), id("Text"), std::string("?LookupText")}) {
      if (text) w[f].unhide();
      else w[f].hide();
    }
  }

  // The look-up fields of the line: the item, and on orders the location and area.
  static LookupField itemField() { return itemLookup(std::string(T::Prefix) + "ItemID", 3, T::line().ItemID); }
  static LookupField locationField() { return locationLookup("?ORD:LocationID", 1, ORD.LocationID); }
  // An area belongs to a location, so the look-up is given the line's current LocationID along
  // with the BinID it fills.
  static LookupField areaField() { return areaLookup("?ORD:BinID", 2, ORD.LocationID, ORD.BinID); }
  // The cost-code chooser starts at the line's code and leaves its answer, chosen or not.
  // The chooser speaks a code at its full ten characters before the type; the line keeps the
  // company's cost-code width, then the type, then its group code, which the chooser leaves.
  void chooseCostCode() {
    // Values still being typed have to reach the record first, as the code is read from there and
    // not from the screen.
    ThisWindow.Update();
    const std::size_t len = COSTCODELEN ? COSTCODELEN : 10;
    std::string line = T::line().CostCode.str();
    // Padding to the code width keeps the substr calls below in range when the stored code is
    // short or empty. With a width of 6, "123456LG1" splits into code "123456", type "L" and group
    // "G1".
    line.resize(std::max<std::size_t>(line.size(), len), ' ');
    std::string code = line.substr(0, len);
    // The chooser expects the type in the eleventh position, so the code is filled to ten
    // characters: "123456" with type "L" goes out as "123456", four blanks and "L".
    code.resize(10, ' ');
    const std::string type = line.size() > len ? line.substr(len, 1) : std::string();
    const std::string group = line.size() > len + 1 ? line.substr(len + 1) : std::string();
    CODETYPEGROUPFIELD = std::string(clipView(code + type));
    abc::openProcedure("CODETYPELOOKUP");
    std::string answer = CODETYPEGROUPFIELD.str();
    // An answer shorter than ten characters would make substr(10) throw, so it is filled out
    // first.
    answer.resize(std::max<std::size_t>(answer.size(), 10), ' ');
    std::string chosen = std::string(clipView(answer.substr(0, 10)));
    chosen.resize(len, ' ');
    const std::string chosenType = std::string(clipView(answer.substr(10)));
    // Continuing with width 6, an answer of "654321", four blanks and "M" is stored as
    // "654321MG1". The padding of chosen matters here, because costCodeValid() looks for the type
    // right after the full width. Without a type the code is stored alone and the group is
    // dropped.
    T::line().CostCode = chosenType.empty() ? std::string(clipView(chosen)) : chosen + chosenType + group;
    ui::DISPLAY();
  }
  void chooseText() {
    ThisWindow.Update();
    // The filter and request are globals read by the procedure being opened, so both are set
    // before the call. The text is copied only on RequestCompleted, so cancelling leaves the
    // line's text as it was.
    ReportFilter = T::TextFilter;
    GLOBALREQUEST = SelectRecord;
    abc::openProcedure("BROWSETEXT");
    if (GLOBALRESPONSE == RequestCompleted) T::line().Text = NOTE.Note;
    ui::DISPLAY();
  }
  void amount() {
    Line& L = T::line();
    // The product is formed in decimal and rounded once, at the end: 3 at 1.33333 gives 3.99999,
    // stored as 4.00. This runs after an item, quantity or price is accepted, so an amount typed
    // by hand lasts until one of those changes it.
    T::amount(L) = (Decimal::fromDouble(T::quantity(L), 6) * Decimal(T::price(L))).rounded(2);
    ui::DISPLAY();
  }
  static std::string plain(double v) { return plainNumber(v); }

  // An order line's area holding less than the quantity is the user's call; a quote only
  // says so.
  bool stockAgreed() {
    using namespace crv::ui;
    Line& L = T::line();
    // False means that the user turned the stock down, and the caller then has to send them back
    // to a field. A quantity of zero asks nothing, so an item can be chosen before its quantity is
    // known.
    if (T::quantity(L) == 0) return true;
    if constexpr (T::Order) {
      if (!L.RelieveInventory || L.LocationID.blank() || L.BinID.blank()) return true;
      INITEM_Rec i;
      // Stays zero when there is no record for this item, location and area, so any positive
      // quantity then brings up the question.
      double available = 0;
      if (db::find(i, &INITEM_Rec::KEYITEMLOCBIN, [&](INITEM_Rec& k) {
            k.ItemID = L.ItemID;
            k.LocationID = L.LocationID;
            k.BinID = L.BinID;
          }))
        available = (Decimal(i.QuantityIn) - Decimal(i.QuantityOut)).toDouble();
      if (T::quantity(L) <= available) return true;
      BEEP();
      // The buttons are numbered from 1 in the order listed, so 2 is Yes; No comes first.
      return MESSAGE("You have entered a quantity of " + plain(T::quantity(L)) + ", but area " + L.BinID.clip() +
                         "|in location " + L.LocationID.clip() + " shows an available quantity of |" +
                         plain(available) + ".  Picking from this area will result in a NEGATIVE QUANTITY |at this "
                         "area!||Are you CERTAIN you wish to pick from this location and area?.",
                     "Confirm Selection", ICON::Question, "&No|&Yes") == 2;
    } else {
      INMASTER_Rec m;
      if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = L.ItemID; })) return true;
      const double onHand = Decimal(m.QuantityOnHand).toDouble();
      if (T::quantity(L) > onHand)
        MESSAGE("You have entered a quantity of " + plain(T::quantity(L)) + ", but this item|shows a quantity "
                "on-hand of " + plain(onHand) + ".",
                "Insufficient Quantity", ICON::Information);
      return true;
    }
  }

  // Defaults of an item; a bundle item is handed to the bundle form instead.
  abc::Level item() {
    using namespace crv::ui;
    Line& L = T::line();
    // An item not on file returns Benign with the line untouched: no defaults, price or stock
    // check.
    INMASTER_Rec m;
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = L.ItemID; })) return abc::Level::Benign;
    if (m.ItemType.clip() == "B") {
      if (MESSAGE(T::BundleQuestion, "Create Bundle?", ICON::Question, "&Yes|&No") == 1) {
        // The bundle item is left in ORDMOD and this form ends as cancelled, so the plain line is
        // not saved. Clearing the repeat flag keeps another blank line from opening in its place.
        ORDMOD.BundleItemID = L.ItemID;
        ORDMOD.RepeatLineEntry = 0;
        ThisWindow.SetResponse(RequestCancelled);
        return abc::Level::Notify;
      }
      // Declining the bundle empties the item, so a bundle item chosen here cannot remain as an
      // ordinary line.
      L.ItemID = "";
      SELECT(id("ItemID"));
      return abc::Level::Notify;
    }
    // These defaults replace whatever the line held, including a description edited by hand. That
    // is why the item handler skips this method while all fields are being accepted.
    L.Description = m.Description;
    L.UnitName = m.UnitName;
    if constexpr (T::Order) {
      // Location, area and RelieveInventory have to be set before stockAgreed(), which reads all
      // three to decide whether and where to check.
      L.LocationID = m.DefaultLocation;
      L.BinID = m.DefaultBin;
      L.RelieveInventory = 1;
    }
    Decimal price;
    // When itemPrice() finds no price, the line keeps the one it has, and amount() still
    // recalculates from it.
    if (itemPrice(m.ItemID.clip(), T::customer(), price)) T::price(L) = price;
    amount();
    if (!stockAgreed()) {
      SELECT(id("ItemID"));
      return abc::Level::Notify;
    }
    SELECT(T::QuantityId);
    return abc::Level::Benign;
  }

  // The company's own cost of the item, from its purchases (first in first out, or newest).
  void ourCost() {
    using namespace crv::ui;
    ThisWindow.Update();
    Line& L = T::line();
    if (L.ItemID.blank()) return void(MESSAGE("Please enter an Item ID.", "No Item Entered", ICON::Information));
    if (!db::exists(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = L.ItemID; }))
      return void(MESSAGE("Please enter a valid Item ID.", "Invalid Item Entered", ICON::Information));
    SYSTEMS_Rec s;
    // The condition accepts any record, so the first one by record id supplies the costing method.
    // "F" means first in first out; any other value takes the newest purchase.
    db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    const bool fifo = s.CostingMethod.clip() == "F";
    const std::string item = L.ItemID.clip();
    Decimal cost;
    Long dated = 0;
    db::forEach(
        &INPURCH_Rec::KEYITEMDATE, [&](INPURCH_Rec& k) { k.ItemID = item; },
        [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
        [&](const INPURCH_Rec& u) {
          // Purchases already used up are passed over; returning true goes on to the next. With 10
          // of 10 used at 4.00, 2 of 10 at 4.50 and none of 10 at 5.00, first in first out stops
          // at 4.50, while the other method keeps overwriting and ends at 5.00.
          if (Decimal(u.QuantityUsed) >= Decimal(u.QuantityPurchased)) return true;
          cost = Decimal(u.UnitCost);
          dated = u.PurchaseDate;
          return !fifo;
        });
    // A zero cost is treated as no information, whether no open purchase was found or the chosen
    // one carries no cost.
    if (cost.isZero())
      return void(MESSAGE("No cost information is available for this item.", "No Information Available",
                          ICON::Information));
    MESSAGE("Our per unit cost for item " + item + " is $" + cost.rounded(2).toString(2) +
                ", according to a purchase record dated " + FORMAT(Decimal(dated), "@d1") + ".",
            "Per Unit Cost", ICON::Information);
  }

  // A cost code names a cost code on file and a cost type.
  bool costCodeValid() {
    Line& L = T::line();
    const std::string cc = L.CostCode.clip();
    // The cost code is optional, so a blank one is valid.
    if (cc.empty()) return true;
    const std::size_t len = COSTCODELEN ? COSTCODELEN : 10;
    // The length test has to come first, since it keeps cc[len] in range. With a width of 6,
    // "123456L" passes on to the file check, while "123456" has no type and fails. Anything after
    // the type is not checked.
    if (cc.size() <= len || std::string("LMSEGB").find(cc[len]) == std::string::npos) return false;
    const std::string code = cc.substr(0, len);
    return static_cast<bool>(db::exists(&JCCODE_Rec::KEYCOSTCODE, [&](JCCODE_Rec& k) { k.CostCode = code; }));
  }

  // The description's text case is the user's choice, as typed unless chosen otherwise.
  CaseChoices Case{{{std::string(T::Prefix) + "Description", std::string(T::Prefix + 1) + "Description"}}};
  // Declared ahead of ThisWindow, whose constructor takes a reference to it; members are
  // constructed in the order of declaration.
  ui::Window QuickWindow{T::Layout, "Update the Line"};

  // Handles the events and the record's life cycle, and calls back into the form through p.
  // Overrides that add a step of their own finish by calling ProcedureWindow, unless they return
  // Notify to stop the event there.
  struct ThisWindowClass : ProcedureWindow {
    LineForm& p;
    explicit ThisWindowClass(LineForm& proc) : ProcedureWindow(proc.QuickWindow, T::Procedure), p(proc) {
      relates({T::file(), INMASTER, INITEM, INLOC, INBIN, INPURCH, SYSTEMS, JCCODE, NOTES});
      helpTopic(T::Help);
    }
    abc::Level SetUp() override {
      using namespace crv::abc;
      AddUpdateFile(Relate::get(T::file()));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = T::Adding;
      ChangeMessage = T::Changing;
      ViewMessage = "View Record";
      // If the record cannot be prepared, set-up stops here and none of the handlers below are
      // registered.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted(p.id("TextFlag"), [this] { p.showKind(); });
      onAccepted(p.id("ItemID"), [this] {
        // Accepting all fields visits this one again though the item has not changed; running
        // item() then would overwrite a price or description the user had adjusted.
        if (AcceptingAll()) return Level::Benign;
        if (acceptLookupField(*this, itemField()) != Level::Benign) return Level::Notify;
        return p.item();
      });
      onAccepted("?LookupItem", [this] {
        if (pressLookupButton(*this, itemField())) p.item();
      });
      onAccepted("?LookupCostCode", [this] { p.chooseCostCode(); });
      onAccepted("?LookupText", [this] { p.chooseText(); });
      if constexpr (T::Order) {
        onAccepted("?ORD:LocationID", [this] { return acceptLookupField(*this, locationField()); });
        onAccepted("?LookupLocation", [this] { pressLookupButton(*this, locationField()); });
        onAccepted("?ORD:BinID", [this] { return acceptLookupField(*this, areaField()); });
        onAccepted("?LookupArea", [this] { pressLookupButton(*this, areaField()); });
      }
      onAccepted(T::QuantityId, [this] {
        if (AcceptingAll()) return;
        if (!p.stockAgreed()) {
          // A refused quantity is zeroed before amount() runs below, so the total falls to zero
          // with it instead of keeping the refused figure.
          T::quantity(T::line()) = 0;
          ui::SELECT(T::QuantityId);
        }
        p.amount();
      });
      onAccepted(T::PriceId, [this] {
        if (!AcceptingAll()) p.amount();
      });
      onAccepted("?OurCost", [this] { p.ourCost(); });
      if constexpr (T::Order) onAccepted("?History", [this] { showHistory(); });
      return Level::Benign;
    }
    void showHistory();
    void PrimeFields() override {
      typename T::Line& L = T::line();
      // The new line is tied to its document through the header buffer, so the right header must
      // be current when the line is primed.
      if constexpr (T::Order) L.OrderID = T::headId();
      else L.QuoteID = T::headId();
      L.Date = TODAY();
      // Only the starting value: any nonzero tax percentage on the header ticks the box, and the
      // user can still change it.
      L.Taxable = T::headTax() != 0 ? 1 : 0;
      // Set in advance on the expectation that the line is saved. Kill() takes it back if the form
      // ends in any other way, and item() does so for a bundle.
      ORDMOD.RepeatLineEntry = 1;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      // A line that already exists may be a text line, so the right controls have to be chosen on
      // opening, not only when the box is clicked.
      p.showKind();
      p.Case.Apply(p.QuickWindow);
    }
    abc::Level TakeAccepted() override {
      using namespace crv::ui;
      // The checks run once, when OK itself is pressed, and not again for each field accepted
      // afterwards. Update() first brings the last typed value into the record.
      if (ACCEPTED() == p.QuickWindow.feq("?OK") && !AcceptingAll()) {
        Update();
        typename T::Line& L = T::line();
        // An empty item line or a blank text line is not a line.
        const bool empty =
            L.TextFlag ? L.Text.blank() : L.ItemID.blank() && L.Description.blank() && T::quantity(L) == 0;
        // Notify keeps the base class from acting on OK, so the form stays open. An item line
        // counts as empty only if item, description and quantity are all missing; a description
        // alone is enough to keep it.
        if (empty) return abc::Level::Notify;
        if (!p.costCodeValid()) {
          MESSAGE(T::Order ? "If used, the cost code field must contain a valid |cost code number and cost type."
                           : "If used, the cost code field must contain a valid cost code number and cost type.",
                  "Invalid Cost Code", ICON::Information);
          SELECT(p.id("CostCode"));
          return abc::Level::Notify;
        }
      }
      return ProcedureWindow::TakeAccepted();
    }
    abc::Level TakeCompleted() override {
      if constexpr (T::Order) {
        // A line that moves no stock needs no fulfilment.
        ORDETAIL_Rec& L = ORD;
        // Set before the block below, which copies it to QuantityShipped, and before the base
        // class completes the record.
        L.ExtQuantity = L.Quantity;
        INMASTER_Rec m;
        const bool found = !L.ItemID.blank() &&
                           db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = L.ItemID; });
        // The test of found comes before m.NonStock, so the flag is read only from a record that
        // was actually loaded. A text line without an item falls under the first condition.
        if (L.ItemID.blank() || L.LocationID.blank() || !found || m.NonStock) {
          L.Status = 2;
          L.QuantityShipped = L.ExtQuantity;
        }
      }
      return ProcedureWindow::TakeCompleted();
    }
    void CallProcedure(int number, Long) override { openLookupList(number); }
    // F2 in a look-up field presses its "..." button.
    abc::Level TakeEvent() override {
      // Ctrl with a left click goes to the description's case choice first; if TakeClick() does
      // not take it, the event carries on to the base class.
      const ui::EventInfo& ev = p.QuickWindow.event();
      if (ev.event == ui::EVENT::AlertKey && ev.key == ui::KEY::Ctrl + ui::KEY::MouseLeft &&
          p.Case.TakeClick(p.QuickWindow, ev.field))
        return abc::Level::Notify;
      if (ev.event == ui::EVENT::AlertKey && ev.key == ui::KEY::F2) {
        const std::string button = ev.field == p.QuickWindow.feq(p.id("ItemID"))     ? "?LookupItem"
                                   : ev.field == p.QuickWindow.feq(p.id("CostCode")) ? "?LookupCostCode"
                                   : ev.field == p.QuickWindow.feq(p.id("Text"))     ? "?LookupText"
                                   : ev.field == p.QuickWindow.feq("?ORD:LocationID") ? "?LookupLocation"
                                   : ev.field == p.QuickWindow.feq("?ORD:BinID")      ? "?LookupArea"
                                                                                      : "";
        if (!button.empty()) {
          // Posting Accepted to the button runs the same handler as a click, so key and mouse
          // cannot drift apart. F2 in a field not listed here falls through to the base class.
          ui::POST(ui::EVENT::Accepted, button);
          return abc::Level::Notify;
        }
      }
      return ProcedureWindow::TakeEvent();
    }
    abc::Level Kill() override {
      // Without this, a cancelled new line would leave the flag from PrimeFields() set, and the
      // document form would open yet another line.
      if (Response != RequestCompleted) ORDMOD.RepeatLineEntry = 0;
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

// The customer's posted purchases of the line's item, newest first, in DisplayHistoryQ.
template <class T>
void LineForm<T>::ThisWindowClass::showHistory() {
  using namespace crv::ui;
  // The quote form compiles this to an empty body; it also has no button that leads here.
  if constexpr (T::Order) {
    Update();
    const std::string item = ORD.ItemID.clip();
    if (item.empty()) return void(MESSAGE("Please enter an Item ID.", "No Item Entered", ICON::Information));
    auto& q = ORDMOD.ItemHistoryQueue;
    // The queue is global and keeps the entries of an earlier call, so it is emptied before being
    // filled.
    q.clear();
    const Long customer = ORH.CustomerID;
    std::vector<ARINV_Rec> invoices;
    db::forEach(
        &ARINV_Rec::KEYCUSTOMERID, [customer](ARINV_Rec& k) { k.CustomerID = customer; },
        [customer](const ARINV_Rec& i) { return i.CustomerID == customer; },
        [&](const ARINV_Rec& i) {
          // The posted invoices are gathered first and their details read afterwards, so the two
          // file walks are not nested.
          if (i.Posted) invoices.push_back(i);
        });
    for (const ARINV_Rec& i : invoices) {
      const Long id = i.InvoiceID;
      db::forEach(
          &ARDETAIL_Rec::KEYINVOICEID, [id](ARDETAIL_Rec& k) { k.InvoiceID = id; },
          [id](const ARDETAIL_Rec& d) { return d.InvoiceID == id; },
          [&](const ARDETAIL_Rec& d) {
            // Details that moved no stock are left out even when they name the item.
            if (!d.RelieveInventory || d.ItemID.clip() != item) return;
            HistoryEntry e;
            // An invoice number that does not begin with digits becomes 0 here.
            e.InvoiceNo = static_cast<Long>(std::atol(i.InvoiceNo.clip().c_str()));
            e.Date = i.InvoiceDate;
            e.Description = i.Description.clip().substr(0, 40);
            e.Quantity = Decimal(d.Quantity).rounded(2);
            e.UnitPrice = Decimal(d.UnitPrice).rounded(2);
            e.Total = Decimal(d.Amount);
            q.push_back(e);
          });
    }
    if (q.empty())
      return void(MESSAGE("No purchase history information is available |for this item for this customer.",
                          "No Information Available", ICON::Information));
    // The stable sort leaves entries of the same date in the order in which they were read.
    std::stable_sort(q.begin(), q.end(), [](const HistoryEntry& a, const HistoryEntry& b) { return a.Date > b.Date; });
    ARCUST_Rec c;
    db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [customer](ARCUST_Rec& k) { k.CustomerID = customer; });
    INMASTER_Rec m;
    db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; });
    ORDMOD.HistoryCustomerText = "(" + std::to_string(customer) + ") " + c.CustomerName.clip();
    std::string padded = ORD.ItemID.clip();
    // Filled to 15 characters, the width of the item entry, so "ABC" is shown in the parentheses
    // with twelve blanks after it.
    padded.resize(15, ' ');
    ORDMOD.HistoryItemText = "(" + padded + ") " + m.Description.clip();
    // The history window gets no arguments, so the queue and both heading texts must be complete
    // in ORDMOD by now.
    abc::openProcedure("DisplayHistoryQ");
  }
}

}  // namespace crv::ar
