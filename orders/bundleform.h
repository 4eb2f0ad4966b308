/*
 * Edits the header of a bundle together with its component lines, once for orders and once for
 * quotes. A traits type T supplies the global records, tables and control names, so BundleForm
 * holds the logic once for both. Accepting an item runs explode(), which stores the components and
 * calls load(); load() rebuilds the on-screen list and ComponentTotal from the stored lines.
 * Component rows are written while the form is open, whereas the header is written when the form
 * completes, after TakeCompleted has put the sequence bounds into it. The new component's sequence
 * number goes to the component form through ORDMOD.NextComponentSeqNo, so it must be set before
 * that form opens.
 */
#pragma once
// The bundle form of an order (UpdateORAsHd) or a quote (UpdateORQAsHd): the bundle header
// with the list of its components. A bundle item's components are written at once when the
// item is taken, each with the next sequence number of the table; an unpriced bundle is
// worth its components. A component added by hand opens the component form.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "orders/lineform.h"
#include "orders/lookupfields.h"
#include "orders/orderdata.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/ui/ui.h"

namespace crv::ar {

// Adds the bundle side to the quote line's traits. The accessors return references to the global
// records, so whatever the form writes through bundle() changes the record that is later saved.
struct QuoteBundleTraits : QuoteLineTraits {
  using Side = QuoteSide;
  using Bundle = ORQASHD_Rec;
  static Bundle& bundle() { return ORQA; }
  static Long& bundleDoc(Bundle& b) { return b.QuoteID; }
  // Read when a new bundle is primed, so the document header has to be in its global record before
  // the form opens.
  static Byte headTaxable() { return ORQH.Taxable; }
  static db::File bundleFile() { return ORQASHD; }
  // The leading question mark marks a control name: with the field ItemID it gives ?ORQA:ItemID.
  // The text-case choices skip that first character to get the field's own name.
  static constexpr const char* BundlePrefix = "?ORQA:";
  static constexpr const char* BundleLayout = "P24$QUICKWINDOW";
  static constexpr const char* BundleProcedure = "UpdateORQAsHd";
  static constexpr const char* ComponentProcedure = "UpdateORQDetA";
  static constexpr const char* LineTable = "ORQDet";
};

// The same set of names and accessors for orders. BundleForm uses both through T, so a member
// added here for the form's use is needed in QuoteBundleTraits too.
struct OrderBundleTraits : OrderLineTraits {
  using Side = OrderSide;
  using Bundle = ORASHD_Rec;
  static Bundle& bundle() { return ORA; }
  static Long& bundleDoc(Bundle& b) { return b.OrderID; }
  static Byte headTaxable() { return ORH.Taxable; }
  static db::File bundleFile() { return ORASHD; }
  static constexpr const char* BundlePrefix = "?ORA:";
  static constexpr const char* BundleLayout = "P113$QUICKWINDOW";
  static constexpr const char* BundleProcedure = "UpdateORAsHd";
  static constexpr const char* ComponentProcedure = "UpdateORDetA";
  static constexpr const char* LineTable = "ORDetail";
};

namespace bundleform {

using namespace crv::ui;
using namespace crv::abc;

// One row of the on-screen list, copied from a stored line by load(). Changing a row here changes
// nothing in the table.
struct ComponentRow {
  Str<15> ItemID;
  Str<60> Description;
  Real Quantity = 0;
  Dec<31, 15> UnitPrice;
  Dec<15, 2> Amount;
  Long DetailID = 0;
  ui::CellColors Shade;
};

// T must provide the line and bundle records, their tables, the control prefix and the amount,
// price and quantity accessors. Code that only orders need sits under if constexpr on T::Order.
// The order of the data members matters: Components refers to Rows, and ThisWindow hands
// QuickWindow to its base class, so each must be declared after what it uses.
template <class T>
class BundleForm {
 public:
  using Line = typename T::Line;
  using Bundle = typename T::Bundle;

  // The entries are bound straight to the global bundle record, so a typed value lands there
  // without a copy. ThisWindow looks controls up by the names given here, so a renamed control
  // must be renamed in its handler as well.
  BundleForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 230).icon("so.ico");
    w.prompt(bid("ItemID:Prompt"), "Item ID").at(8, 8);
    w.entry(bid("ItemID"), T::bundle().ItemID, "@s15").at(70, 8, 70, 10).upr().alert(KEY::F2);
    w.button("?LookupItem", "...").at(142, 8, 10, 10);
    w.prompt(bid("Description:Prompt"), "Description").at(8, 22);
    w.entry(bid("Description"), T::bundle().Description, "@s60").at(70, 22, 230, 10);
    w.prompt(bid("Quantity:Prompt"), "Quantity").at(8, 36);
    w.entry(bid("Quantity"), T::bundle().Quantity, "@n-19.2").at(70, 36, 60, 10).right();
    w.prompt(bid("UnitPrice:Prompt"), "Unit Price").at(8, 50);
    w.entry(bid("UnitPrice"), T::bundle().UnitPrice, "@n-19.4").at(70, 50, 60, 10).right();
    w.prompt(bid("Amount:Prompt"), "Amount").at(8, 64);
    w.entry(bid("Amount"), T::bundle().Amount, "@n-19.2").at(70, 64, 60, 10).right();
    w.button("?UpdateFromTotal", "Update from Component Total").at(140, 64, 100, 12);
    Components.shade(&ComponentRow::Shade);
    w.list("?List").at(8, 82, 304, 90).from(Components.source()).columns(Components.formats());
    w.prompt("?ComponentTotal:Prompt", "Component Total").at(180, 176);
    w.string("?ComponentTotal", ComponentTotal, "@n-19.2").at(240, 176, 60, 10).right();
    w.check(bid("Taxable"), "Taxable", T::bundle().Taxable).at(8, 176);
    w.check(bid("PrintDetail"), "Itemize Components on Printed Price Quote", T::bundle().PrintDetail).at(8, 190);
    w.button("?Insert", "&Insert").at(8, 210, 40, 14);
    w.button("?OK", "OK").at(180, 210, 40, 14).def();
    w.button("?Cancel", "Cancel").at(224, 210, 40, 14);
  }

  // The outcome is left in GLOBALRESPONSE, where the calling procedure reads whether the record
  // was completed or cancelled.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Gives ?ORA:Quantity for an order and ?ORQA:Quantity for a quote from the same field name.
  static std::string bid(const char* field) { return std::string(T::BundlePrefix) + field; }

  // A component added by hand goes right after the bundle's last one: the rows numbered
  // from there up to the first free number move up one, whatever document they belong to, so
  // every document keeps its order. A bundle without components has no place among the
  // rows yet: its first component takes the next number of the table and moves nothing.
  void addComponent() {
    // Brings the values still on the screen into the bundle record before another form opens over
    // this one.
    ThisWindow.Update();
    using Line = Line;
    // The highest number is searched over all the bundle's lines, because the scan runs by
    // AssemblyID and its order says nothing about SequenceNo. A result of 0 stands for no
    // components, which relies on stored numbers being positive.
    const Long b = T::bundle().AssemblyID;
    Long last = 0;
    db::forEach(
        &Line::KEYASSEMBLYID, [b](Line& k) { k.AssemblyID = b; }, [b](const Line& l) { return l.AssemblyID == b; },
        [&](const Line& l) { last = std::max(last, l.SequenceNo); });
    if (last == 0) {
      ORDMOD.NextComponentSeqNo = nextSequence<typename T::Side>();
    } else {
      // Example: the bundle ends at 7, rows hold 8 and 9, and 10 is free. The loop collects the
      // positions of 8 and 9 and stops at 10; then 9 becomes 10, 8 becomes 9, and the new
      // component gets 8.
      std::vector<std::int64_t> taken;
      Long n = last + 1;
      // The run of numbers in use right after the bundle.
      while (true) {
        // A number may be held by more than one row, so the positions come as a list and all of
        // them move. Only positions are gathered here; changing SequenceNo during a search by that
        // same key would disturb the search.
        std::vector<std::int64_t> at;
        const Long want = n;
        db::positions(at, &Line::KEYSEQUENCENO, [want](Line& k) { k.SequenceNo = want; },
                      [want](const Line& l) { return l.SequenceNo == want; });
        if (at.empty()) break;
        taken.insert(taken.end(), at.begin(), at.end());
        ++n;
      }
      if (!taken.empty()) {
        // The moves are committed together or not at all, since a half-finished shift would leave
        // the rows in a wrong order.
        db::Transaction t({T::file()});
        bool ok = static_cast<bool>(t);
        // The highest first, so no two rows ever share a number.
        for (auto it = taken.rbegin(); ok && it != taken.rend(); ++it) {
          const db::Read r = db::updateAt<Line>(*it, [](Line& l) {
            l.SequenceNo = l.SequenceNo + 1;
            return true;
          });
          ok = !r.failed();
        }
        if (!ok || !t.commit()) {
          // Given up before anyone is told: no user waits on the lines' table meanwhile.
          t.rollback();
          MESSAGE(std::string(ERROR()) + " Saving " + T::LineTable);
          return;
        }
      }
      // The number just freed, or already free when nothing stood behind the bundle.
      ORDMOD.NextComponentSeqNo = last + 1;
    }
    // The component form works on this same global line, so it is emptied first and an earlier
    // component's values cannot show up in the new one. The request must be set right before the
    // call, as the opened procedure takes it from the global.
    CLEAR(T::line());
    GLOBALREQUEST = InsertRecord;
    openProcedure(T::ComponentProcedure);
    // Read again whether the component was saved or cancelled, since the list is built from the
    // table and not from the form's result.
    load();
  }

  void load() {
    // The queue is emptied and refilled from the table on each call, so the list and the total
    // come from the same pass over the same rows.
    Rows.FREE();
    Decimal total;
    const Long b = T::bundle().AssemblyID;
    int n = 0;
    db::forEach(
        &Line::KEYASSEMBLYID, [b](Line& k) { k.AssemblyID = b; },
        [b](const Line& l) { return l.AssemblyID == b; },
        [&](const Line& l) {
          ComponentRow& r = Rows.buffer();
          // The buffer keeps its contents after ADD, so it is reset first. Otherwise the shade of
          // an even row would carry over to the odd row after it.
          r = ComponentRow{};
          r.ItemID = l.ItemID;
          r.Description = l.Description;
          r.Quantity = T::quantity(l);
          r.UnitPrice = Decimal(T::price(l));
          r.Amount = Decimal(T::amount(l));
          r.DetailID = l.DetailID;
          // Shades the second, fourth and further even rows to make the list easier to follow.
          if (++n % 2 == 0) r.Shade.bg = COLOR::BtnFace;
          Rows.ADD();
          total += Decimal(T::amount(l));
        });
    ComponentTotal = total;
    DISPLAY();
  }
  // The bundle item's components become the bundle's rows at once, each taking the next
  // sequence number of the table; an unpriced bundle is worth its components.
  Level explode() {
    // Looks the item up, fills the header from it, then adds one line per part inside one
    // transaction. A result other than Benign tells the event loop that the item was not taken.
    // The caller must have AssemblyID and Quantity set in the bundle record, as each line's link
    // and amount come from them.
    INMASTER_Rec m;
    if (!db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = T::bundle().ItemID; })) {
      // An unknown item is blanked and the cursor put back on the field, so the bundle does not
      // keep an item that is not on file.
      T::bundle().ItemID = "";
      SELECT(bid("ItemID"));
      return Level::Notify;
    }
    // The question appears only for an item whose type is not B. No is the first button and Yes
    // the second, so only an answer of 2 goes on.
    if (m.ItemType.clip() != "B" &&
        MESSAGE("The selected Item is not designated as a 'Bundle' item.  |Would you like to continue and use this "
                "Item for your |bundle header and enter component items by hand?",
                "Continue With Non-Bundle Item?", ICON::Question, "&No|&Yes") != 2) {
      T::bundle().ItemID = "";
      SELECT(bid("ItemID"));
      return Level::Notify;
    }
    T::bundle().Description = m.Description;
    T::bundle().LocationID = m.DefaultLocation;
    T::bundle().BinID = m.DefaultBin;
    T::bundle().UnitName = m.UnitName;
    Decimal price;
    const bool priced = itemPrice(m.ItemID.clip(), T::customer(), price);
    // The amount is worked out from the price as stored in the field, so the two agree on screen.
    // For 3 bundles at 12.50 it is 37.50. Without a price both values are settled after the parts
    // are added.
    if (priced) {
      T::bundle().UnitPrice = price;
      T::bundle().Amount = (Decimal(T::bundle().UnitPrice) * Decimal(T::bundle().Quantity)).rounded(2);
    }
    // The parts are read into memory before the transaction opens, so that scan does not lengthen
    // it.
    std::vector<INASMBLY_Rec> parts;
    db::forEach(
        &INASMBLY_Rec::KEYITEMID, [&](INASMBLY_Rec& k) { k.ItemID = m.ItemID; },
        [&](const INASMBLY_Rec& a) { return a.ItemID.clip() == m.ItemID.clip(); },
        [&](const INASMBLY_Rec& a) { parts.push_back(a); });
    db::Transaction t({T::file()});
    if (!t) {
      MESSAGE(std::string(ERROR()) + std::string(" Inserting ") + T::LineTable);
      return Level::Notify;
    }
    Decimal amount = Decimal(T::bundle().Amount);
    for (const INASMBLY_Rec& a : parts) {
      INMASTER_Rec c;
      // A part that is no longer in the item file is passed over, and the remaining parts are
      // still added.
      if (!db::find(c, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = a.PartID; })) continue;
      Line l;
      l.AssemblyID = T::bundle().AssemblyID;
      l.ItemID = c.ItemID;
      l.Description = c.Description;
      // The line keeps the quantity for one bundle, while its amount covers all bundles. With 2
      // per bundle at 1.50 in 3 bundles, the quantity is 2 and the amount 9.00.
      T::quantity(l) = Decimal(a.Quantity).toDouble();
      Decimal each;
      // When no price is found, the line keeps the price of a fresh record.
      if (itemPrice(c.ItemID.clip(), T::customer(), each)) T::price(l) = each;
      T::amount(l) = (Decimal(T::price(l)) * Decimal(a.Quantity) * Decimal(T::bundle().Quantity)).rounded(2);
      l.UnitName = c.UnitName;
      l.LocationID = c.DefaultLocation;
      l.BinID = c.DefaultBin;
      l.Date = TODAY();
      l.Taxable = T::bundle().Taxable;
      if constexpr (T::Order) {
        // A component that moves no stock needs no fulfilment.
        l.ExtQuantity = T::quantity(l) * Decimal(T::bundle().Quantity).toDouble();
        l.RelieveInventory = 1;
        l.Status = 0;
        // Such a line is marked as fulfilled at once: 2 per bundle in 3 bundles gives an extended
        // quantity of 6, and all 6 count as shipped. Without this the line would wait for a
        // shipment that has no stock to come from.
        if (l.LocationID.blank() || c.NonStock) {
          l.Status = 2;
          l.QuantityShipped = l.ExtQuantity;
        }
      }
      l.SequenceNo = nextSequence<typename T::Side>();
      const db::Read r = db::add(l);
      // One failed line takes back the ones added before it, so a bundle never keeps just some of
      // its parts from this run. The rollback comes before the message, so no transaction stays
      // open while the user reads.
      if (r.failed()) {
        t.rollback();
        MESSAGE(r.error + std::string(" Inserting ") + T::LineTable);
        return Level::Notify;
      }
      if (!priced) amount += Decimal(T::amount(l));
    }
    if (!t.commit()) {
      MESSAGE(std::string(ERROR()) + std::string(" Inserting ") + T::LineTable);
      return Level::Notify;
    }
    // For an unpriced bundle the unit price is derived backwards from the amount: 10.00 over 3
    // bundles gives 3.3333. A quantity of zero gives a price of 0 instead of a division by zero.
    if (!priced) {
      T::bundle().Amount = amount;
      T::bundle().UnitPrice = Decimal(T::bundle().Quantity).isZero() ? Decimal(0) : (amount / Decimal(T::bundle().Quantity)).rounded(4);
    }
    load();
    return Level::Benign;
  }

  // Declared before Components, which is constructed with a reference to it.
  Queue<ComponentRow> Rows;
  QueueList<ComponentRow> Components{Rows,
                                     {
                                         Column(&ComponentRow::ItemID, "Item ID", 50),
                                         Column(&ComponentRow::Description, "Description", 120).resize(),
                                         Column(&ComponentRow::Quantity, "Quantity", 40).right().pic("@n-14.2"),
                                         Column(&ComponentRow::UnitPrice, "Unit Price", 45).right().pic("@n-14.2"),
                                         Column(&ComponentRow::Amount, "Amount", 45).right().pic("@n-14.2"),
                                     }};
  // Set by load() from the stored lines and shown beside the header's own amount. The header takes
  // it over only when the user presses the update button.
  Dec<15, 2> ComponentTotal;
  // The 1 is the number that comes back to CallProcedure when the item list has to be opened.
  static LookupField itemField() { return itemLookup(bid("ItemID"), 1, T::bundle().ItemID); }
  // The description's text case is the user's choice, as typed unless chosen otherwise.
  CaseChoices Case{{{bid("Description"), std::string(T::BundlePrefix + 1) + "Description"}}};
  Window QuickWindow{T::BundleLayout, "Update the Bundle"};

  // The window's event side. It reaches the form's data through p, and its handlers return Notify
  // to stop further handling of an event and Benign to let it go on.
  struct ThisWindowClass : ProcedureWindow {
    BundleForm& p;
    explicit ThisWindowClass(BundleForm& proc) : ProcedureWindow(proc.QuickWindow, T::BundleProcedure), p(proc) {
      relates({T::bundleFile(), T::file(), INMASTER, INASMBLY});
      helpTopic("UpdateORQAsHd");  // both forms share the topic
    }
    // The file, the two buttons and the messages are set before PrimeUpdate, which prepares the
    // record for the request. If that does not succeed, the handlers are not attached and the
    // window does not go on.
    Level SetUp() override {
      AddUpdateFile(Relate::get(T::bundleFile()));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Bundle";
      ChangeMessage = "Changing a Bundle";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted(bid("ItemID"), [this] {
        // On completion every field is accepted once more. Without this test that pass would run
        // explode() again and add the components a second time.
        if (AcceptingAll()) return Level::Benign;
        if (acceptLookupField(*this, itemField()) != Level::Benign) return Level::Notify;
        return p.explode();
      });
      onAccepted("?LookupItem", [this] {
        // Choosing from the list does the same work as typing the item, but only when the lookup
        // reports a choice.
        if (pressLookupButton(*this, itemField())) p.explode();
      });
      onAccepted(bid("UnitPrice"), [this] {
        // Only the header's amount follows its unit price; the component lines keep their own
        // prices.
        T::bundle().Amount = (Decimal(T::bundle().Quantity) * Decimal(T::bundle().UnitPrice)).rounded(2);
        DISPLAY();
      });
      onAccepted(bid("Quantity"), [this] { return quantity(); });
      onAccepted("?Insert", [this] { p.addComponent(); });
      onAccepted("?UpdateFromTotal", [this] {
        // A total of zero leaves the header as it is. Otherwise a quantity of zero becomes 1
        // before the division: a total of 45.00 then gives a price of 45.00, and with a quantity
        // of 4 it gives 11.25.
        Update();
        if (Decimal(p.ComponentTotal).isZero()) return;
        T::bundle().Amount = Decimal(p.ComponentTotal);
        if (Decimal(T::bundle().Quantity).isZero()) T::bundle().Quantity = 1;
        T::bundle().UnitPrice = (Decimal(T::bundle().Amount) / Decimal(T::bundle().Quantity)).rounded(4);
        DISPLAY();
      });
      return Level::Benign;
    }
    // Every component follows the number of bundles.
    Level quantity() {
      // The stored lines are rewritten only when the user changes the quantity, not on the
      // completion pass, which recalculates just the header's amount.
      if (!AcceptingAll()) {
        const Long b = T::bundle().AssemblyID;
        const Decimal q = Decimal(T::bundle().Quantity);
        db::Transaction t({T::file()});
        const db::Read r = db::updateEach(
            &Line::KEYASSEMBLYID, [b](Line& k) { k.AssemblyID = b; },
            [b](const Line& l) { return l.AssemblyID == b; },
            [&](Line& l) {
              // For 5 bundles of a component with 2 per bundle at 1.50, the extended quantity
              // becomes 10 and the amount 15.00. The quantity per bundle itself stays, so repeated
              // changes do not build on each other.
              if constexpr (T::Order) l.ExtQuantity = l.Quantity * q.toDouble();
              T::amount(l) = (Decimal(T::price(l)) * Decimal::fromDouble(T::quantity(l), 6) * q).rounded(2);
              return true;
            });
        // After a failed update the commit is not tried, and the message shows the update's own
        // error; otherwise it shows the commit's.
        if (r.failed() || !t.commit()) {
          t.rollback();
          MESSAGE((r.failed() ? r.error : std::string(ERROR())) + std::string(" Saving ") + T::LineTable);
        }
        // Reloaded after a failure too, so the list shows what is really stored.
        p.load();
      }
      T::bundle().Amount = (Decimal(T::bundle().Quantity) * Decimal(T::bundle().UnitPrice)).rounded(2);
      DISPLAY();
      return Level::Benign;
    }
    // Starting values of a new bundle. A quantity of 1 gives explode() a usable multiplier and
    // divisor before the user has typed one, and the document's number ties the bundle to its
    // order or quote.
    void PrimeFields() override {
      T::bundle().Quantity = 1;
      T::bundleDoc(T::bundle()) = T::headId();
      T::bundle().Taxable = T::headTaxable();
      T::bundle().ShowComponents = 1;
      ProcedureWindow::PrimeFields();
    }
    // When the caller has already chosen a bundle item, a new record is filled from it as if the
    // user had typed it. This waits until the window is open, because explode() may show messages
    // and move the cursor.
    void Opened() override {
      p.Case.Apply(p.QuickWindow);
      p.load();
      if (OriginalRequest == InsertRecord && !ORDMOD.BundleItemID.blank()) {
        T::bundle().ItemID = ORDMOD.BundleItemID;
        p.explode();
      }
    }
    // The header form opens the item list as 1.
    void CallProcedure(int number, Long) override {
      if (number == 1) openLookupList(3);
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field))
        return Level::Notify;
      // F2 is turned into a press of the lookup button, so both ways run the one handler.
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2 && ev.field == p.QuickWindow.feq(bid("ItemID"))) {
        p.QuickWindow.post(EVENT::Accepted, p.QuickWindow.feq("?LookupItem"));
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    // The bundle's limits and its components' taxable flag, before the header is written.
    Level TakeCompleted() override {
      // One pass over the components finds the lowest and highest sequence number and corrects the
      // taxable flag. A viewed record must not change, so it skips the pass.
      if (OriginalRequest != ViewRecord) {
        const Long b = T::bundle().AssemblyID;
        Long lo = 0, hi = 0;
        bool any = false;
        db::updateEach(
            &Line::KEYASSEMBLYID, [b](Line& k) { k.AssemblyID = b; },
            [b](const Line& l) { return l.AssemblyID == b; },
            [&](Line& l) {
              // The first row sets both bounds, since starting from 0 would keep the lower one at
              // 0. Rows numbered 12, 11 and 14 give 11 and 14.
              lo = any ? std::min(lo, l.SequenceNo) : l.SequenceNo;
              hi = any ? std::max(hi, l.SequenceNo) : l.SequenceNo;
              any = true;
              // Returning false leaves a row unwritten, so only rows whose flag differs are saved.
              if (l.Taxable == T::bundle().Taxable) return false;
              l.Taxable = T::bundle().Taxable;
              return true;
            });
        // A bundle without components keeps the bounds it had.
        if (any) {
          T::bundle().FirstSequence = lo;
          T::bundle().LastSequence = hi;
        }
      }
      // Called last, because the base class writes the header and the bounds have to be in it by
      // then.
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};


}  // namespace bundleform

using bundleform::BundleForm;

}  // namespace crv::ar
