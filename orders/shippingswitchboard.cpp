/*
 * Shows a small window with a logo and a button for each carrier and opens the carrier's shipping
 * page when its button is pressed. One table drives the layout, the button handlers and the
 * default addresses, so a further carrier takes a single new row and space in the window.
 */
#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/opendocument.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

struct Carrier {
  const char* control;
  const char* key;
  const char* image;
  const char* address;  // unless "Corvane.ini" names another
};
constexpr Carrier kCarriers[] = {
    {"?FedEx", "FedEx", "fedex.jpg", "https://www.fedex.com/en-us/shipping.html"},
    {"?UPS", "UPS", "ups.jpg", "https://www.ups.com/ship"},
    {"?DHL", "DHL", "dhl.jpg", "https://www.dhl.com/en/express/shipping.html"},
    {"?USPS", "USPS", "usps.jpg", "https://www.usps.com/ship/"},
};

class Switchboard {
 public:
  Switchboard() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 220, 130).icon("so.ico");
    // Each carrier takes 52 units: the columns start at 8, 60, 112 and 164, and the last ends at
    // 212 of the window's 220.
    int x = 8;
    for (const Carrier& c : kCarriers) {
      w.image(std::string(c.control) + ":Logo", c.image).at(x, 8, 48, 48);
      w.button(c.control, c.key).at(x, 60, 48, 14);
      x += 52;
    }
    w.button("?Close", "Close").at(170, 110, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Only a web page is opened: a setting that names anything else is refused.
  void open(const Carrier& c) {
    const std::string address = GETINI("Shipping Websites", c.key, c.address, INIPATH.clip() + "\\Corvane.ini");
    const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
    if (!web) {
      MESSAGE("The shipping page of " + std::string(c.key) + " is not a web address:|" + address,
              "Shipping Websites", ICON::Exclamation);
      return;
    }
    OpenWithAssociatedProgram(&QuickWindow, address);
  }

  // Declared before ThisWindow, whose constructor is given this window.
  Window QuickWindow{"P119$WINDOW", "Shipping Websites"};

  struct ThisWindowClass : ProcedureWindow {
    Switchboard& p;
    explicit ThisWindowClass(Switchboard& proc) : ProcedureWindow(proc.QuickWindow, "ShippingSwitchboard"), p(proc) {}
    Level SetUp() override {
      // The handler keeps a reference to the entry, which stays valid because the table lives as
      // long as the program.
      for (const Carrier& c : kCarriers) onAccepted(c.control, [this, &c] { p.open(c); });
      onAccepted("?Close", [this] { SetResponse(RequestCompleted); });
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void ShippingSwitchboard() {
  Switchboard window;
  window();
}

}  // namespace crv::ar
