/*
 * Runs a window with a two-way choice and a customer list sorted by name, and turns the user's
 * answer into one number. The radio buttons set Choice, which switches the list on or off; OK asks
 * for confirmation when an existing customer is picked. The number is written to DECIMALVARIABLE
 * in Kill, as the window closes, while GLOBALRESPONSE receives what Run returns. The ORH buffer
 * must already hold the order, since its customer name is shown in the window.
 */
#include <string>

#include "frame/browselist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// The customer of a one-time customer's invoice: a new customer from the order, or one on
// file. Answers in DECIMALVARIABLE: 0 for a new one, else the customer chosen.
class CustomerPicker {
 public:
  CustomerPicker() : View1(ARCUST) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 230).icon("so.ico");
    w.string("?Lead", "No customer record exists for ").at(8, 6);
    w.string("?ORH:CustName", ORH.CustName, "@s50").at(120, 6, 190, 10);
    w.string("?Text",
             "Please indicate whether a new record should be inserted, or select which customer should be attached "
             "to this invoice.")
        .at(8, 18, 300, 20);
    Control& o = w.option("?Choice", "", Choice).at(8, 40, 300, 24);
    w.within(o, [&] {
      w.radio("?InsertNew", "Insert a New Customer Record", 0).at(12, 42);
      w.radio("?SelectExisting", "Select an Existing Customer", 1).at(12, 52);
    });
    w.entry("?Locator", Locator, "@s30").at(8, 68, 120, 10);
    w.list("?Browse:1").at(8, 82, 304, 120).imm().from(List1.source()).columns(List1.formats());
    w.button("?OK", "OK").at(270, 208, 40, 14).def();
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Choice starts at 0, so the call from Opened leaves the list disabled until the second radio
  // button sets it to 1.
  void enable() {
    if (Choice) QuickWindow["?Browse:1"].enable();
    else QuickWindow["?Browse:1"].disable();
  }

  BrowseList List1{"?Browse:1",
                   {
                       Column(ARC.CustomerID, "Cust ID", 30).right().pic("@n_6"),
                       Column(ARC.CustomerName, "Name", 130).resize(),
                       Column(ARC.City, "City", 70),
                       Column(ARC.Phone, "Phone", 60),
                   }};
  db::View View1;
  Str<30> Locator;
  Byte Choice = 0;
  // Must stand before ThisWindow, which hands it to its base class while being constructed. The
  // controls are added later, in the body of the CustomerPicker constructor.
  Window QuickWindow{"P120$QUICKWINDOW", "Customer Does Not Exist"};

  struct BRW1Class : BrowseClass {
    CustomerPicker& p;
    explicit BRW1Class(CustomerPicker& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    CustomerPicker& p;
    explicit ThisWindowClass(CustomerPicker& proc) : ProcedureWindow(proc.QuickWindow, "PickCustomer"), p(proc) {
      relates({ARCUST});
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARCUST));
      p.List1.bind(b);
      b.AddSortOrder(ARC.KEYCUSTOMERNAME);
      ownList(b, p.List1, nullptr, false);
      onAccepted("?Choice", [this] { p.enable(); });
      onAccepted("?OK", [this] {
        Update();
        // UpdateViewRecord has to come first: it brings the highlighted row into ARC, from which
        // the question takes the ID and name.
        if (p.Choice && p.BRW1.UpdateViewRecord() == Level::Benign) {
          const std::string id = std::to_string(ARC.CustomerID);
          // MESSAGE answers with the number of the button pressed, so 1 is Yes. Another answer
          // returns before SetResponse, and the window stays open for a new choice.
          if (MESSAGE("Are you sure you wish to assign the new invoice to customer " + id + " - " +
                          ARC.CustomerName.clip() + "?",
                      "Assign to Customer " + id + "?", ICON::Question, "&Yes|&No") != 1)
            return;
        }
        SetResponse(RequestCompleted);
      });
      return Level::Benign;
    }
    void Opened() override { p.enable(); }
    Level Kill() override {
      // However the window closes, the choice is answered.
      DECIMALVARIABLE = 0;
      // The row is read before the base Kill runs. DECIMALVARIABLE is already 0, so a row that
      // cannot be read leaves 0 as the answer.
      if (p.Choice && p.BRW1.UpdateViewRecord() == Level::Benign) DECIMALVARIABLE = ARC.CustomerID;
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

}  // namespace

void PickCustomer() {
  CustomerPicker window;
  window();
}

}  // namespace crv::ar
