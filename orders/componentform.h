/*
 * Edits a single bundle component in the global line record, for an order or a quote depending on
 * the traits type. The bundle form must be the caller in practice: the bundle's number, taxable
 * flag and quantity are read from its global record, and the sequence number from ORDMOD. Handlers
 * keep quantity, price and amount consistent while the user types, and item() fills in defaults
 * from the item file. For orders, TakeCompleted works out the extended quantity and fulfilment
 * just before the save.
 */
#pragma once
// The form of one component of a bundle: UpdateORDetA (orders) and UpdateORQDetA (quotes),
// opened by the bundle form's list. A new component takes ORDMOD.NextComponentSeqNo.
#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/bundleform.h"
#include "orders/lookupfields.h"
#include "orders/orderdata.h"
#include "platform/abc/abc.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace componentform {

using namespace crv::ui;
using namespace crv::abc;

// Uses the same traits types as BundleForm. ThisWindow is declared last because its constructor
// passes QuickWindow to the base class.
template <class T>
class ComponentForm {
 public:
  // The entries are bound directly to the global line, and the item's description is only
  // displayed. The control names for quantity, price and amount come from T, since they are not
  // built from the common prefix like the others.
  ComponentForm() {
    Window& w = QuickWindow;
    auto& L = T::line();
    const std::string p = T::Prefix;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 120).icon("so.ico");
    w.prompt(p + "ItemID:Prompt", "Item ID").at(8, 8);
    w.entry(p + "ItemID", L.ItemID, "@s15").at(80, 8, 60, 10).upr().alert(KEY::F2);
    w.button("?LookupItem", "...").at(141, 8, 10, 10);
    w.string("?ItemDescription", L.Description, "@s60").at(154, 8, 100, 10);
    w.prompt(p + "UnitName:Prompt", "Unit Name").at(8, 22);
    w.entry(p + "UnitName", L.UnitName, "@s8").at(80, 22, 40, 10);
    w.prompt(std::string(T::QuantityId) + ":Prompt", "Quantity per Bundle").at(8, 36);
    w.entry(T::QuantityId, T::quantity(L), "@n-14.2").at(80, 36, 50, 10).right();
    w.prompt(std::string(T::PriceId) + ":Prompt", "Unit Price").at(8, 50);
    w.entry(T::PriceId, T::price(L), "@n-19.3").at(80, 50, 60, 10).right();
    w.prompt(std::string(T::AmountId) + ":Prompt", "Price per Bundle").at(8, 64);
    w.entry(T::AmountId, T::amount(L), "@n-19.2").at(80, 64, 60, 10).right();
    w.prompt(p + "LocationID:Prompt", "Location").at(8, 78);
    w.entry(p + "LocationID", L.LocationID, "@s10").at(80, 78, 46, 10).upr().alert(KEY::F2);
    w.button("?LookupLocation", "...").at(127, 78, 10, 10);
    w.prompt(p + "BinID:Prompt", "Area").at(140, 78);
    w.entry(p + "BinID", L.BinID, "@s10").at(170, 78, 46, 10).upr().alert(KEY::F2);
    w.button("?LookupArea", "...").at(217, 78, 10, 10);
    w.button("?OK", "OK").at(160, 100, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 100, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Recalculates the amount after a change of quantity or price. The quantity is stored as a
  // double, so it is first turned into a decimal with 6 places to keep binary fractions out of the
  // money: 2.5 at 4.10 gives 10.25.
  void perBundle() {
    auto& L = T::line();
    T::amount(L) = (Decimal::fromDouble(T::quantity(L), 6) * Decimal(T::price(L))).rounded(2);
    DISPLAY();
  }
  void item() {
    auto& L = T::line();
    INMASTER_Rec m;
    // The description always follows a found item, but unit, location and area are filled only
    // while blank, so what the user has entered stays. An unknown item changes none of them.
    if (db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = L.ItemID; })) {
      L.Description = m.Description;
      if (L.UnitName.blank()) L.UnitName = m.UnitName;
      if (L.LocationID.blank()) L.LocationID = m.DefaultLocation;
      if (L.BinID.blank()) L.BinID = m.DefaultBin;
    }
    DISPLAY();
  }

  static std::string fid(const char* field) { return std::string(T::Prefix) + field; }
  // The numbers 1, 2 and 3 come back to CallProcedure, which opens lists 3, 1 and 2 for them. The
  // area field also passes the line's location, so the location belongs in the line before an area
  // is looked up.
  static LookupField itemField() { return itemLookup(fid("ItemID"), 1, T::line().ItemID); }
  static LookupField locationField() { return locationLookup(fid("LocationID"), 2, T::line().LocationID); }
  static LookupField areaField() { return areaLookup(fid("BinID"), 3, T::line().LocationID, T::line().BinID); }

  Window QuickWindow{"P25$QUICKWINDOW", "Update a Component"};

  struct ThisWindowClass : ProcedureWindow {
    ComponentForm& p;
    explicit ThisWindowClass(ComponentForm& proc) : ProcedureWindow(proc.QuickWindow, T::ComponentProcedure), p(proc) {
      relates({T::file(), T::bundleFile(), INMASTER, INLOC, INBIN});
      helpTopic("UpdateORQDetA");
    }
    // The update file and buttons are set before PrimeUpdate, and the handlers are attached only
    // when it succeeds.
    Level SetUp() override {
      AddUpdateFile(Relate::get(T::file()));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Component";
      ChangeMessage = "Changing a Component";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted(fid("ItemID"), [this] {
        // Skipped on the completion pass, when all fields are accepted again, so the item's
        // defaults do not refill a field the user has blanked on purpose.
        if (AcceptingAll()) return Level::Benign;
        if (acceptLookupField(*this, itemField()) != Level::Benign) return Level::Notify;
        p.item();
        return Level::Benign;
      });
      onAccepted("?LookupItem", [this] {
        // Runs the same defaults as a typed item, but only when something was chosen.
        if (pressLookupButton(*this, itemField())) p.item();
      });
      onAccepted(fid("LocationID"), [this] { return acceptLookupField(*this, locationField()); });
      onAccepted("?LookupLocation", [this] { pressLookupButton(*this, locationField()); });
      onAccepted(fid("BinID"), [this] { return acceptLookupField(*this, areaField()); });
      onAccepted("?LookupArea", [this] { pressLookupButton(*this, areaField()); });
      onAccepted(T::QuantityId, [this] { p.perBundle(); });
      onAccepted(T::PriceId, [this] { p.perBundle(); });
      // A typed amount is turned back into a price or a quantity. With quantity 4, an amount of
      // 10.00 gives a price of 2.50. With quantity 0 and price 2.50 it gives a quantity of 4. With
      // both zero, the quantity becomes 1 and the price the whole amount. The tests run in this
      // order so that no division by zero can happen.
      onAccepted(T::AmountId, [this] {
        auto& L = T::line();
        if (T::quantity(L) != 0) {
          T::price(L) = Decimal(T::amount(L)) / Decimal::fromDouble(T::quantity(L), 6);
        } else if (!Decimal(T::price(L)).isZero()) {
          T::quantity(L) = (Decimal(T::amount(L)) / Decimal(T::price(L))).toDouble();
        } else {
          T::quantity(L) = 1;
          T::price(L) = Decimal(T::amount(L));
        }
        DISPLAY();
      });
      return Level::Benign;
    }
    // The lists of the component form: 1 items, 2 locations, 3 areas.
    void CallProcedure(int number, Long) override { openLookupList(number == 1 ? 3 : number == 2 ? 1 : 2); }
    // F2 in a look-up field presses its "..." button.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        Window& w = p.QuickWindow;
        // Picks the button that belongs to the field with the cursor. For another field the result
        // is null and the key goes on to the base class.
        const char* button = ev.field == w.feq(fid("ItemID"))       ? "?LookupItem"
                             : ev.field == w.feq(fid("LocationID")) ? "?LookupLocation"
                             : ev.field == w.feq(fid("BinID"))      ? "?LookupArea"
                                                                    : nullptr;
        if (button) {
          w.post(EVENT::Accepted, w.feq(button));
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    // Ties the new line to the bundle open in the calling form and puts it at the place reserved
    // for it there. The taxable flag starts as the bundle's, which the bundle form also enforces
    // when it completes.
    void PrimeFields() override {
      auto& L = T::line();
      L.AssemblyID = T::bundle().AssemblyID;
      L.SequenceNo = ORDMOD.NextComponentSeqNo;
      L.Taxable = T::bundle().Taxable;
      L.Date = TODAY();
      if constexpr (T::Order) L.RelieveInventory = 1;
      ProcedureWindow::PrimeFields();
    }
    // The extended quantity is the quantity per bundle times the number of bundles: 2 in each of 3
    // bundles gives 6. It is worked out here, after the last edit and before the base class saves
    // the line.
    Level TakeCompleted() override {
      if constexpr (T::Order) {
        ORD.ExtQuantity = ORD.Quantity * Decimal(ORA.Quantity).toDouble();
        INMASTER_Rec m;
        const bool found = static_cast<bool>(db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = ORD.ItemID; }));
        // A line without a location, with an item not on file or with a non-stock item has nothing
        // to ship, so it counts as fulfilled in full. The test on found comes before m.NonStock,
        // so an unread record is not consulted.
        if (ORD.LocationID.blank() || !found || m.NonStock) {
          ORD.Status = 2;
          ORD.QuantityShipped = ORD.ExtQuantity;
        }
      }
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace componentform

using componentform::ComponentForm;

}  // namespace crv::ar
