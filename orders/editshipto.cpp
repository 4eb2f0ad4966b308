/*
 * Lets the user edit the ship-to address held in the current order or quote header. EditShipTo
 * picks the global record by ReportFilter and runs one window template over it, with the entries
 * bound straight to the record's fields, so typing, Retrieve and Cancel all work on the same
 * memory. Retrieve copies in a stored address of the customer, OK offers an address not yet on
 * file to ARSHIPTO, and Cancel puts back the copy taken when the window was built. The window adds
 * ARSHIPTO records but does not itself store the header.
 */
#include <cctype>
#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Makes two spellings comparable by ignoring case and trailing blanks: "Main St " and "MAIN ST"
// fold alike, while leading and inner blanks still count.
std::string folded(const std::string& s) {
  std::string out;
  // toupper is undefined for negative values, so a char above 127 must pass through unsigned char
  // first.
  for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The ship-to address of an order (ORHEADER) or a quote (ORQHEAD): the two headers name
// their ship-to fields alike.
template <class Head>
class ShipToWindow {
 public:
  // The prefix completes the control names, so "ORH:" yields "?ORH:ShipToName".
  ShipToWindow(Head& h, const char* prefix) : H(h), Saved(h) {
    Window& w = QuickWindow;
    const std::string p = prefix;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 140).icon("so.ico");
    w.prompt("?Name:Prompt", "Name").at(8, 8);
    w.entry("?" + p + "ShipToName", H.ShipToName, "@s50").at(60, 8, 190, 10);
    w.prompt("?Address:Prompt", "Address").at(8, 22);
    w.entry("?" + p + "ShipToAdd1", H.ShipToAdd1, "@s50").at(60, 22, 190, 10);
    w.entry("?" + p + "ShipToAdd2", H.ShipToAdd2, "@s50").at(60, 34, 190, 10);
    w.prompt("?City:Prompt", "City ST Zip").at(8, 48);
    w.entry("?" + p + "ShipToCity", H.ShipToCity, "@s20").at(60, 48, 90, 10);
    w.entry("?" + p + "ShipToState", H.ShipToState, "@s2").at(154, 48, 16, 10).upr();
    w.entry("?" + p + "ShipToZip", H.ShipToZip, "@s10").at(174, 48, 50, 10);
    w.prompt("?Contact:Prompt", "Contact").at(8, 62);
    w.entry("?" + p + "ShipToContact", H.ShipToContact, "@s20").at(60, 62, 90, 10);
    w.prompt("?Phone:Prompt", "Phone").at(8, 76);
    w.entry("?" + p + "ShipToPhone", H.ShipToPhone, "@s20").at(60, 76, 90, 10);
    w.button("?Retrieve", "Retrieve...").at(8, 120, 50, 14);
    w.button("?OK", "OK").at(160, 120, 40, 14).def();
    w.button("?Cancel", "Cancel").at(204, 120, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void retrieve() {
    ThisWindow.Update();
    // The customer number travels to the browse in a global, which is cleared before the response
    // is looked at, so a cancelled selection leaves no limit behind either.
    GlobalReportLimit = static_cast<ULong>(H.CustomerID);
    GLOBALREQUEST = SelectRecord;
    openProcedure("BrowseARShipTo");
    GlobalReportLimit = 0;
    if (GLOBALRESPONSE != RequestCompleted) return;
    H.ShipToName = ARS.Name;
    H.ShipToAdd1 = ARS.Address1;
    H.ShipToAdd2 = ARS.Address2;
    // Cut to 20 characters, the width of the city entry.
    H.ShipToCity = ARS.City.clip().substr(0, 20);
    H.ShipToState = ARS.State;
    H.ShipToZip = ARS.Zip;
    H.ShipToContact = ARS.Contact;
    H.ShipToPhone = ARS.Phone;
    // An address without a tax code leaves the header's own code in place.
    if (!ARS.TaxCode.blank()) H.TaxCode = ARS.TaxCode;
    DISPLAY();
  }
  // A new address of the customer is offered for the customer file, with its own contact
  // and phone.
  void offerToCustomer() {
    if (H.CustomerID == 0) return;
    const Long customer = H.CustomerID;
    bool known = false;
    db::forEach(
        &ARSHIPTO_Rec::KEYCUSTOMERID, [customer](ARSHIPTO_Rec& k) { k.CustomerID = customer; },
        [customer](const ARSHIPTO_Rec& s) { return s.CustomerID == customer; },
        [&](const ARSHIPTO_Rec& s) {
          // Contact and phone are left out of the comparison, so an address that differs in these
          // alone counts as known.
          known = known || (folded(s.Name.clip()) == folded(H.ShipToName.clip()) &&
                            folded(s.Address1.clip()) == folded(H.ShipToAdd1.clip()) &&
                            folded(s.Address2.clip()) == folded(H.ShipToAdd2.clip()) &&
                            folded(s.City.clip()) == folded(H.ShipToCity.clip()) &&
                            folded(s.State.clip()) == folded(H.ShipToState.clip()) &&
                            folded(s.Zip.clip()) == folded(H.ShipToZip.clip()));
        });
    if (known) return;
    if (MESSAGE("Would you like to add this ship-to address to the customer file for customer " +
                    std::to_string(customer) + "?",
                "Store Ship-To Address?", ICON::Question, "&Yes|&No") != 1)
      return;
    ARSHIPTO_Rec s;
    s.CustomerID = customer;
    s.Name = H.ShipToName;
    s.Address1 = H.ShipToAdd1;
    s.Address2 = H.ShipToAdd2;
    s.City = H.ShipToCity;
    s.State = H.ShipToState;
    s.Zip = H.ShipToZip;
    s.Contact = H.ShipToContact;
    s.Phone = H.ShipToPhone;
    s.TaxCode = H.TaxCode;
    const db::Read r = db::add(s);
    if (r.failed()) MESSAGE(r.error + " Inserting ARShipTo");
  }

  Head& H;
  const Head Saved;  // what Cancel puts back
  Window QuickWindow{"P118$QUICKWINDOW", "Ship To Address"};

  struct ThisWindowClass : ProcedureWindow {
    ShipToWindow& p;
    explicit ThisWindowClass(ShipToWindow& proc) : ProcedureWindow(proc.QuickWindow, "EditShipTo"), p(proc) {
      relates({ARSHIPTO});
    }
    Level SetUp() override {
      onAccepted("?Retrieve", [this] { p.retrieve(); });
      onAccepted("?OK", [this] {
        // The typed text must reach the record before the comparison reads it.
        Update();
        p.offerToCustomer();
        SetResponse(RequestCompleted);
      });
      onAccepted("?Cancel", [this] {
        // The whole record goes back, including a tax code that Retrieve replaced.
        p.H = p.Saved;
        SetResponse(RequestCancelled);
      });
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void EditShipTo() {
  if (ReportFilter.clip() == "Q") {
    ShipToWindow<ORQHEAD_Rec> window(ORQH, "ORQH:");
    window();
  } else {
    ShipToWindow<ORHEADER_Rec> window(ORH, "ORH:");
    window();
  }
}

}  // namespace crv::ar
