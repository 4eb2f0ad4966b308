/*
 * Lets the user pick one ship-to address of one customer. BrowseARShipTo builds the picker and
 * runs it; SetUp settles the customer and ties list, view and browse together. Select then ends
 * with a choice or Close without one, and the answer of Run goes to GLOBALRESPONSE. The caller has
 * to fill GlobalReportLimit or the ARIB buffer beforehand.
 */
#include "invoices/browsearshipto.h"

#include "frame/browselist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

class ShipToPicker {
 public:
  ShipToPicker() : View1(ARSHIPTO) {
    // Not shown as columns, yet wanted with the row; CustomerID is also the field that the range
    // in SetUp limits.
    List1.carries(ARS.Address2).carries(ARS.RecordID).carries(ARS.CustomerID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 180).icon("Ar.ico").resizable();
    w.list("?Browse:1").at(4, 4, 412, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(320, 160, 45, 14);
    w.button("?Close", "Close").at(370, 160, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BrowseList List1{"?Browse:1",
                   {
                       Column(ARS.Name, "Name", 100).pic("@s40").resize(),
                       Column(ARS.Address1, "Address", 100).pic("@s40").resize(),
                       Column(ARS.City, "City", 60).pic("@s25").resize(),
                       Column(ARS.State, "St", 16).pic("@s2"),
                       Column(ARS.Zip, "Zip", 40).pic("@s10"),
                       Column(ARS.TaxCode, "Tax Code", 40).pic("@s10"),
                   }};
  db::View View1;
  // Customer numbers are whole: the picker lists the customer it is told, beyond 65535 too.
  Long Customer = 0;

  Window QuickWindow{"P97$QUICKWINDOW", "Select an Alternate Ship-to Address"};

  struct BRW1Class : BrowseClass {
    ShipToPicker& p;
    explicit BRW1Class(ShipToPicker& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    // The highlighted record is fetched before it counts as chosen. If that does not come back
    // benign, the base Select is skipped and nothing is selected.
    void Select() override {
      if (UpdateViewRecord() != Level::Benign) return;
      BrowseClass::Select();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    ShipToPicker& p;
    explicit ThisWindowClass(ShipToPicker& proc) : ProcedureWindow(proc.QuickWindow, "BrowseARShipTo"), p(proc) {
      relates({ARINVB, ARSHIPTO});
      helpTopic("BrowseARShipTo");
    }
    Level SetUp() override {
      // A limit other than 0 wins over the invoice buffer: with GlobalReportLimit 70210 and
      // ARIB.CustomerID 15 the list shows customer 70210, with limit 0 customer 15.
      p.Customer = GlobalReportLimit != 0 ? static_cast<Long>(GlobalReportLimit) : ARIB.CustomerID;
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARSHIPTO));
      p.List1.bind(b);
      b.AddSortOrder(ARS.KEYCUSTOMERID);
      // The range belongs to the sort order added just before it, so these two calls stay in this
      // order.
      b.AddRange(ARS.CustomerID, p.Customer);
      b.SelectControl = p.QuickWindow.feq("?Select");
      ownList(b, p.List1);
      return Level::Benign;
    }
    Level TakeAccepted() override {
      // Closing a picker called for a selection answers cancelled, so the caller does not take the
      // ARSHIPTO buffer for a choice.
      if (ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseARShipTo() {
  ShipToPicker picker;
  picker();
}

}  // namespace crv::ar
