/*
 * Edits one ARSHIPTO row in a window whose entries are bound straight to the global ARS buffer,
 * leaving the opening, saving and closing of the row to the ProcedureWindow base. SetUp reads the
 * caller's mode from ReportFilter and then primes the row, PrimeFields gives a new row its owner,
 * and Opened fits the controls to the mode. From then on key events go through TakeFieldEvent and
 * accepted controls through TakeAccepted; both pass what they do not finish to the base class. The
 * tax code lookup also uses the ART buffer, so the row held there changes while the form is open.
 */
#include "customers/updatearshipto.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/abc.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One list drives three things: the autoEntry call, the field history and the right-click popup.
// An entry added to the window but not here gets none of them.
constexpr std::array<std::string_view, 10> kEntryFields{
    "?ARS:Name",    "?ARS:Address1", "?ARS:Address2", "?ARS:City",  "?ARS:State",
    "?ARS:Zip",     "?ARS:Contact",  "?ARS:Phone",    "?ARS:Extension", "?ARS:TaxCode",
};

class ShipToForm {
 public:
  // This body runs after the members are built, ThisWindow included, so the controls do not exist
  // yet while ThisWindowClass is constructed. Anything that needs a control's number therefore
  // waits for SetUp or later.
  ShipToForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 176).resizable();
    w.prompt("?ARS:Name:Prompt", "Ship-To Name").at(8, 8);
    w.entry("?ARS:Name", ARS.Name, "@s40").at(70, 8, 170, 10);
    w.prompt("?ARS:Address1:Prompt", "Address 1").at(8, 22);
    w.entry("?ARS:Address1", ARS.Address1, "@s40").at(70, 22, 170, 10);
    w.prompt("?ARS:Address2:Prompt", "Address 2").at(8, 36);
    w.entry("?ARS:Address2", ARS.Address2, "@s40").at(70, 36, 170, 10);
    w.prompt("?ARS:City:Prompt", "City State Zip").at(8, 50);
    w.entry("?ARS:City", ARS.City, "@s25").at(70, 50, 100, 10);
    w.entry("?ARS:State", ARS.State, "@s2").at(174, 50, 16, 10).upr();
    w.entry("?ARS:Zip", ARS.Zip, "@s10").at(194, 50, 46, 10);
    w.prompt("?ARS:Contact:Prompt", "Contact").at(8, 64);
    w.entry("?ARS:Contact", ARS.Contact, "@s20").at(70, 64, 90, 10);
    w.prompt("?ARS:Phone:Prompt", "Phone / Ext.").at(8, 78);
    w.entry("?ARS:Phone", ARS.Phone, "@s20").at(70, 78, 90, 10);
    w.entry("?ARS:Extension", ARS.Extension, "@s6").at(164, 78, 30, 10);
    w.prompt("?ARS:TaxCode:Prompt", "Sales Tax Code").at(8, 92);
    w.entry("?ARS:TaxCode", ARS.TaxCode, "@s10").at(70, 92, 50, 10).upr();
    w.button("?LookupTaxCode", "...").at(122, 92, 12, 10);
    w.string("?TaxDescription", TaxDescription, "@s30").at(138, 93, 110, 10);
    w.button("?Map", "").at(8, 150, 18, 16).icon("map.ico").tip("View Map of Address");
    w.button("?PrintEnvelope", "Print Envelope/Label").at(30, 152, 80, 14);
    w.button("?OK", "OK").at(150, 152, 45, 14).def();
    w.button("?Cancel", "Cancel").at(200, 152, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The description of the row's tax code; blank when the code is not in ARTCODE.
  void lookupDescription() {
    // Blanked first, so that an empty or unknown code does not leave the previous code's
    // description on the window.
    TaxDescription = "";
    if (!ARS.TaxCode.blank()) {
      // TryFetch takes its key from the ART buffer, so the row's code has to be copied there
      // before the call.
      ART.TaxCode = ARS.TaxCode;
      if (Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign) TaxDescription = ART.Description;
    }
    DISPLAY("?TaxDescription");
  }

  // The four address fields' case; a field without a stored choice is capitalised.
  CaseChoices Case{{{"?ARS:Name", "ARS:Name"},
                    {"?ARS:Address1", "ARS:Address1"},
                    {"?ARS:Address2", "ARS:Address2"},
                    {"?ARS:City", "ARS:City"}},
                   CaseChoice::Capitalised};

  Str<30> TaxDescription;
  bool ShipTo = true;      // a customer's ship-to address, else a remit-to address
  // Narrower than !ShipTo: a ReportFilter that is neither "AR" nor "AP" leaves both flags false,
  // which gives a remit-to address with the tax code still shown.
  bool PayablesCaller = false;

  // Static, so it outlives the form and a later form on the same thread finds it again;
  // thread_local, so forms open on different threads do not share it.
  static inline thread_local FieldHistory<ARSHIPTO_Rec> History;

  // Declared ahead of ThisWindow, whose constructor hands this window to its base class.
  Window QuickWindow{"P96$QUICKWINDOW", "Ship To Address"};

  struct ThisWindowClass : ProcedureWindow {
    ShipToForm& p;
    explicit ThisWindowClass(ShipToForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARShipTo"), p(proc) {
      relates({ARSHIPTO, ARTCODE, APVENDOR});
      helpTopic("UpdateARShipTo");
      autoEntry(std::vector<std::string>(kEntryFields.begin(), kEntryFields.end()));
      spellWindow(96);
      fieldNavigation({"?OK"});
    }

    // The mode flags are set before PrimeUpdate because PrimeFields chooses the row's owner by
    // ShipTo. A failure to open ARCUST or to prime the row returns Notify instead of Benign.
    Level SetUp() override {
      // Copied into members because ReportFilter does not keep the mode: the envelope button
      // overwrites it while the form is open.
      p.ShipTo = ReportFilter == "AR";
      p.PayablesCaller = ReportFilter == "AP";
      if (Access::get(ARCUST).UseFile() != Level::Benign) return Level::Notify;
      AddUpdateFile(Relate::get(ARSHIPTO));
      AddHistoryFile(ARS, History);
      for (std::string_view id : kEntryFields) AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      if (p.ShipTo) {
        InsertMessage = "Adding a Ship To Address";
        ChangeMessage = "Changing a Ship To Address";
      } else {
        InsertMessage = "Adding a Remit To Address";
        ChangeMessage = "Changing a Remit To Address";
      }
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }

    void Opened() override {
      p.Case.Apply(p.QuickWindow);
      // With the tax controls hidden there is no description to show, so the payables branch skips
      // the lookup.
      if (p.PayablesCaller) {
        p.QuickWindow.icon("ap.ico");
        p.QuickWindow["?ARS:Name:Prompt"].text("Remit-To Name");
        for (const char* id : {"?ARS:TaxCode:Prompt", "?ARS:TaxCode", "?LookupTaxCode", "?TaxDescription"})
          p.QuickWindow[id].hide();
      } else {
        p.lookupDescription();
      }
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      Window& w = p.QuickWindow;
      // A key reaches TakeFieldEvent as an AlertKey event only if it was alerted, so the F2 test
      // there depends on this line.
      w["?ARS:TaxCode"].alert(KEY::F2);
      for (std::string_view id : kEntryFields) w[id].alert(KEY::MouseRight);
    }

    void PrimeFields() override {
      // A new row gets one owner and a zero in the other id: customer 120 gives CustomerID 120 and
      // VendorID 0, vendor 45 gives CustomerID 0 and VendorID 45.
      if (p.ShipTo) {
        ARS.CustomerID = ARC.CustomerID;
        ARS.VendorID = 0;
      } else {
        ARS.CustomerID = 0;
        ARS.VendorID = static_cast<Long>(GlobalReportLimit);
      }
      ProcedureWindow::PrimeFields();
    }

    Level Kill() override {
      // The base class closes first; if it does not answer Benign, GlobalReportLimit keeps its
      // value.
      const Level rv = ProcedureWindow::Kill();
      // The vendor handed over is spent, whatever became of the form.
      if (rv == Level::Benign) GlobalReportLimit = 0;
      return rv;
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        // A negative result from the popup does not end the event: it goes on to the tests below
        // and then to the base class.
        if (ev.key == KEY::MouseRight && EditFieldPopup("") >= 0) return Level::Notify;
        if (ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field)) return Level::Notify;
        if (ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?ARS:TaxCode")) {
          // F2 is turned into a press of the lookup button, so key and button share the one branch
          // in TakeAccepted.
          POST(EVENT::Accepted, "?LookupTaxCode");
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?ARS:Phone")) {
        ARS.Phone = EDITPHONENUM(ARS.Phone.clip());
        DISPLAY("?ARS:Phone");
      } else if (f == w.feq("?ARS:TaxCode") && !AcceptingAll()) {
        // Skipped while AcceptingAll is true. A result other than Benign returns at once, so
        // neither the description nor the base class's handling follows a code that was not
        // accepted.
        if (acceptLookupField(*this, TaxCode) != Level::Benign) return Level::Notify;
        p.lookupDescription();
      } else if (f == w.feq("?LookupTaxCode")) {
        // The result is not looked at; the description is simply read again from whatever code the
        // row now holds.
        pressLookupButton(*this, TaxCode);
        p.lookupDescription();
      } else if (f == w.feq("?Map")) {
        // The screen's values are brought into ARS first, so the blank test and the map work on
        // what the user sees. A blank first address line opens no map and only moves the focus
        // there.
        Update();
        if (!ARS.Address1.blank()) {
          JOBFIELD = "ShipTo";
          DISPLAYMAP();
        }
        SELECT("?ARS:Address1");
      } else if (f == w.feq("?PrintEnvelope")) {
        Update();
        // The name is padded to ten characters and the row's id follows: RecordID 57 gives
        // "ARShipTo  57".
        ReportFilter = "ARShipTo  " + std::to_string(ARS.RecordID);
        openProcedure("BROWSEENVELOPE");
      }
      return ProcedureWindow::TakeAccepted();
    }

    // The number is the one given as second argument to the LookupField below; another lookup
    // field needs a number of its own and a branch here.
    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure("BROWSETAXCODES");
    }

    // The three functions are the steps of a lookup: load the ART key from the row, test that the
    // code exists, and copy the code found back into the row.
    const LookupField TaxCode{"?ARS:TaxCode", 1, [] { ART.TaxCode = ARS.TaxCode; },
                              [] { return Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign; },
                              [] { ARS.TaxCode = ART.TaxCode; }};
  } ThisWindow{*this};
};

}  // namespace

void UpdateARShipTo() {
  ShipToForm form;
  form();
}

}  // namespace crv::ar
