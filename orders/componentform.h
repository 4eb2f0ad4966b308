#pragma once
// The form of one component of a bundle: UpdateORDetA (orders) and UpdateORQDetA (quotes),
// opened by the bundle form's list. A new component takes ORDMOD.NextComponentSeqNo.
#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/bundleform.h"
#include "orders/orderdata.h"
#include "platform/abc/abc.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace componentform {

using namespace crv::ui;
using namespace crv::abc;

template <class T>
class ComponentForm {
 public:
  ComponentForm() {
    Window& w = QuickWindow;
    auto& L = T::line();
    const std::string p = T::Prefix;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 120).icon("so.ico");
    w.prompt(p + "ItemID:Prompt", "Item ID").at(8, 8);
    w.entry(p + "ItemID", L.ItemID, "@s15").at(80, 8, 70, 10).upr();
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
    w.entry(p + "LocationID", L.LocationID, "@s10").at(80, 78, 50, 10).upr();
    w.prompt(p + "BinID:Prompt", "Area").at(140, 78);
    w.entry(p + "BinID", L.BinID, "@s10").at(170, 78, 50, 10).upr();
    w.button("?OK", "OK").at(160, 100, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 100, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void perBundle() {
    auto& L = T::line();
    T::amount(L) = (Decimal::fromDouble(T::quantity(L), 6) * Decimal(T::price(L))).rounded(2);
    DISPLAY();
  }
  void item() {
    auto& L = T::line();
    INMASTER_Rec m;
    if (db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = L.ItemID; })) {
      L.Description = m.Description;
      if (L.UnitName.blank()) L.UnitName = m.UnitName;
      if (L.LocationID.blank()) L.LocationID = m.DefaultLocation;
      if (L.BinID.blank()) L.BinID = m.DefaultBin;
    }
    DISPLAY();
  }

  Window QuickWindow{"P25$QUICKWINDOW", "Update a Component"};

  struct ThisWindowClass : ProcedureWindow {
    ComponentForm& p;
    explicit ThisWindowClass(ComponentForm& proc) : ProcedureWindow(proc.QuickWindow, T::ComponentProcedure), p(proc) {
      relates({T::file(), T::bundleFile(), INMASTER});
      helpTopic("UpdateORQDetA");
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(T::file()));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Component";
      ChangeMessage = "Changing a Component";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted(std::string(T::Prefix) + "ItemID", [this] {
        if (!AcceptingAll()) p.item();
      });
      onAccepted(T::QuantityId, [this] { p.perBundle(); });
      onAccepted(T::PriceId, [this] { p.perBundle(); });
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
    void PrimeFields() override {
      auto& L = T::line();
      L.AssemblyID = T::bundle().AssemblyID;
      L.SequenceNo = ORDMOD.NextComponentSeqNo;
      L.Taxable = T::bundle().Taxable;
      L.Date = TODAY();
      if constexpr (T::Order) L.RelieveInventory = 1;
      ProcedureWindow::PrimeFields();
    }
    Level TakeCompleted() override {
      if constexpr (T::Order) {
        ORD.ExtQuantity = ORD.Quantity * Decimal(ORA.Quantity).toDouble();
        INMASTER_Rec m;
        const bool found = static_cast<bool>(db::find(m, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = ORD.ItemID; }));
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
