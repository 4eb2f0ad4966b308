// The customer form's rules of entry: look-ups, field editing, copying from another file, and
// which control does what (the per-control handlers, the keys and drops).
#include <functional>
#include <string>
#include <string_view>

#include "customers/updatearcust_form.h"
#include "platform/db/rows.h"
#include "frame/module.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/editors.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

// ---- look-ups and field editing -----------------------------------------------------------------

Level CustomerForm::LookupTaxCode(bool fromButton) {
  // The three functions carry the code from the customer to the table's key, read the row, and
  // carry the code found back. The shared look-up helpers work through them, so the button and the
  // typed entry follow one definition.
  const LookupField taxCode{"?ARC:TaxCode", 1, [] { ART.TaxCode = ARC.TaxCode; },
                            [] { return access(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign; },
                            [] { ARC.TaxCode = ART.TaxCode; }};
  if (fromButton) {
    pressLookupButton(ThisWindow, taxCode);
    // A code picked by the button is sent through the field's own Accepted event, so it comes back
    // here with fromButton false and its rate is taken below.
    W.post(EVENT::Accepted, W.feq("?ARC:TaxCode"));
    return Level::Benign;
  }
  // A blank code keeps the rate as it is.
  if (ThisWindow.AcceptingAll() || (ARC.TaxCode.blank() && !W["?ARC:TaxCode"].isReq())) return Level::Benign;
  if (acceptLookupField(ThisWindow, taxCode) != Level::Benign) return Level::Notify;
  // The rate is copied once the code has been accepted, as ART then holds its row. OK's pass over
  // the fields returns earlier, so saving does not overwrite ARC.TaxRate from here.
  ARC.TaxRate = ART.TaxRate;
  W.display("?ARC:TaxRate");
  return Level::Benign;
}

Level CustomerForm::LookupAccount(int feq, bool fromButton) {
  // One method serves both account fields. Any control other than the income account is treated as
  // the receivable account, so a third account field would need its own case.
  const bool income = feq == W.feq("?ARC:IncomeAccount");
  // A reference, so the code found is written straight into the customer's field. The functions
  // below capture it and the flag, and the last sets ReportFilter to the matching kind of account.
  Str<12>& account = income ? ARC.IncomeAccount : ARC.ARAccount;
  const LookupField field{income ? "?ARC:IncomeAccount" : "?ARC:ARAccount",
                          2,
                          [&] { GLM.Account = account; },
                          [] { return access(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                          [&] { account = GLM.Account; },
                          [income] { ReportFilter = income ? "Income Accounts" : "Receivable Accounts"; }};
  if (fromButton) {
    pressLookupButton(ThisWindow, field);
    W.post(EVENT::Accepted, feq);
    return Level::Benign;
  }
  return acceptLookupField(ThisWindow, field);
}

// The zip code is tidied on every call, OK's pass included. The tax look-up is left out of that
// pass, so saving does not replace a tax code chosen after the zip was entered.
void CustomerForm::ZipAccepted() {
  ARC.Zip = EDITZIPCODE(ARC.Zip.clip());
  W.display("?ARC:Zip");
  if (ThisWindow.AcceptingAll()) return;
  // The zip code's tax code, when the zip table names one that exists.
  ARZIPTAX_Rec zip;
  db::Read r = db::find(zip, &ARZIPTAX_Rec::KEYZIPCODE, [](ARZIPTAX_Rec& k) { k.ZipCode = zipTaxKey(ARC.Zip.clip()); });
  ARTCODE_Rec code;
  // Two steps: the zip table gives a tax code, then the tax table must have that code. The
  // customer is changed when both reads succeed; otherwise code and rate stay as they were.
  if (r) r = db::find(code, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = zip.TaxCode; });
  if (r.failed()) MESSAGE(r.error + " Reading Tax Codes");
  if (!r) return;
  ARC.TaxCode = code.TaxCode;
  ARC.TaxRate = code.TaxRate;
  W.display("?ARC:TaxCode");
  W.display("?ARC:TaxRate");
}

void CustomerForm::CopyFrom() {
  // The answer is the button's position: 1 vendor, 2 contact, 3 employee. Cancel, the fourth,
  // reaches the last else and changes nothing.
  const int from = MESSAGE("Copy name and address information from which file?", "Select File", ICON::Question,
                           "Vendor|Contact|Employee|Cancel");
  // Takes in what is typed on the screen, so that the display at the end does not undo entries in
  // fields that are not copied.
  ThisWindow.Update();
  // The list of the file to copy from, in select mode: true once a row was picked and read.
  auto picked = [](const char* procedure, const db::File& table, const db::Key& key) {
    GLOBALREQUEST = SelectRecord;
    // The response is set to cancelled beforehand, so a list that does not open, or closes without
    // setting it, counts as nothing picked. Otherwise a completed response from an earlier call
    // could pass for a choice.
    GLOBALRESPONSE = RequestCancelled;
    openProcedure(procedure);
    GLOBALREQUEST = 0;
    if (GLOBALRESPONSE != RequestCompleted) return false;
    // The row is read again by the key value in the table's buffer, so the fields copied below
    // come from a full record. If that fails, the error is cleared and the customer stays
    // untouched.
    if (access(table).TryFetch(key) == Level::Benign) return true;
    clearError();
    return false;
  };
  if (from == 1) {
    if (!picked("BROWSEAPVENDOR", APVENDOR, APV.KEYVENDORID)) return;
    ARC.CustomerName = APV.VendorName;
    ARC.Address = APV.Address;
    ARC.Address2 = APV.Address2;
    ARC.City = APV.City;
    ARC.State = APV.State;
    ARC.Zip = APV.Zip;
    ARC.Phone = APV.Phone;
    ARC.Fax = APV.Fax;
    ARC.Email = APV.Email;
    ARC.WebSite = APV.WebSite;
    ARC.Contact = APV.Contact;
  } else if (from == 2) {
    ReportFilter = "Called From APVendor";
    const bool contact = picked("BrowseCMMaster", CMMASTER, CMM.KEYRECORDID);
    // Cleared before the result is tested, so that a cancelled choice does not leave the filter
    // set for the next list.
    ReportFilter = "";
    if (!contact) return;
    ARC.CustomerName = CMM.Name;
    ARC.Address = CMM.Address1;
    ARC.Address2 = CMM.Address2;
    ARC.City = CMM.City;
    ARC.State = CMM.State;
    ARC.Zip = CMM.Zip;
    ARC.Phone = CMM.Phone;
    ARC.Fax = CMM.Fax;
    ARC.Email = CMM.Email;
    ARC.WebSite = CMM.Web;
    ARC.Contact = CMM.Contact;
  } else if (from == 3) {
    if (!picked("BROWSEPREMP", PREMP, PRE.KEYEMPLOYEEID)) return;
    // Built as last name, suffix, then first and middle name: Smith, Jr, John and A give "Smith,
    // Jr; John A". Without a suffix its comma is left out too.
    std::string name = PRE.LastName.clip();
    if (!PRE.Suffix.clip().empty()) name += ", " + PRE.Suffix.clip();
    ARC.CustomerName = name + "; " + PRE.FirstName.clip() + " " + PRE.Middle.clip();
    ARC.Address = PRE.Address1;
    ARC.Address2 = PRE.Address2;
    ARC.City = PRE.City;
    ARC.State = PRE.State;
    ARC.Zip = PRE.Zip;
    ARC.Phone = PRE.Phone;
    // The employee's second phone number goes into the fax field. Web site and contact are not
    // assigned for an employee and keep what they had.
    ARC.Fax = PRE.Phone2;
    ARC.Email = PRE.Email;
  } else {
    return;
  }
  W.display();
}

// ---- events ---------------------------------------------------------------------------------------

int CustomerForm::CurrentTab() const {
  // Gives 0 when the sheet is not found. Real tabs count from 1, so callers can treat 0 as no tab.
  const Control* s = W.find("?CurrentTab");
  return s ? s->choice() : 0;
}

int CustomerForm::CurrentHistoryTab() const {
  const Control* s = W.find("?HistorySheet");
  return s ? s->choice() : 0;
}

Level CustomerForm::ThisWindowClass::TakeEvent() {
  // The framework goes first. Its handling may close the window, so the icons are refreshed after
  // checking that it is still open.
  const Level rv = ProcedureWindow::TakeEvent();
  if (Win && Win->isOpen()) p.UpdateSendIcons();
  return rv;
}

// OK's own checks run before the framework's save starts; every other control has a handler
// of its own (RegisterHandlers), run after the framework's handling of the event.
Level CustomerForm::ThisWindowClass::TakeAccepted() {
  Window& w = p.W;
  if (ACCEPTED() == w.feq("?OK")) {
    // When viewing, OK just closes the window; neither the checks nor the save run.
    if (Request == ViewRecord) {
      Close();
      return Level::Benign;
    }
    // ARC must hold the screen's values before the checks, or they would test the previous ones.
    Update();
    if (ARC.CustomerName.blank()) {
      MESSAGE("Customer Name is Required", "Required Field", ICON::Information);
      // The wizard is told which tab holds the refused field before the focus is sent there.
      // Returning Notify skips the framework call at the end, so the save does not start.
      p.Wizard.Refused(TabGeneral);
      w.select("?ARC:CustomerName");
      return Level::Notify;
    }
    if (p.ArAccountRefused()) {
      p.Wizard.Refused(TabMisc);
      w.select("?ARC:ARAccount");
      return Level::Notify;
    }
  }
  return ProcedureWindow::TakeAccepted();
}

void CustomerForm::RegisterHandlers() {
  ThisWindowClass* tw = &ThisWindow;
  // Fields: these also run in OK's pass over every field.
  tw->onAccepted("?ARC:Phone", [this] {
    ARC.Phone = EDITPHONENUM(ARC.Phone.clip());
    W.display("?ARC:Phone");
  });
  tw->onAccepted("?ARC:Fax", [this] {
    ARC.Fax = EDITPHONENUM(ARC.Fax.clip());
    W.display("?ARC:Fax");
  });
  tw->onAccepted("?ARC:Zip", [this] { ZipAccepted(); });
  // Anything the look-up returns other than Notify is passed on as Benign; the account handlers
  // below do the same.
  tw->onAccepted("?ARC:TaxCode", [this] { return LookupTaxCode(false) == Level::Notify ? Level::Notify : Level::Benign; });
  // The account look-ups and the buttons: OK's pass over every field does not press them.
  auto pressed = [tw](std::string_view control, std::function<void()> action) {
    tw->onAccepted(control, [tw, action = std::move(action)] {
      if (!tw->AcceptingAll()) action();
    });
  };
  for (const char* account : {"?ARC:IncomeAccount", "?ARC:ARAccount"}) {
    tw->onAccepted(account, [this, tw, account] {
      if (tw->AcceptingAll()) return Level::Benign;
      return LookupAccount(W.feq(account), false) == Level::Notify ? Level::Notify : Level::Benign;
    });
  }
  pressed("?LookupTaxCode", [this] { LookupTaxCode(true); });
  pressed("?LookupIncomeAccount", [this] { LookupAccount(W.feq("?ARC:IncomeAccount"), true); });
  pressed("?LookupARAccount", [this] { LookupAccount(W.feq("?ARC:ARAccount"), true); });
  pressed("?CalendarExpires", [this, tw] {
    // Update keeps what has been typed before the calendar opens, and Reset afterwards refreshes
    // the window whether or not a date was chosen.
    tw->Update();
    if (Calendar.Ask("Select a Date", ARC.NonTaxPermitExpires) == RequestCompleted)
      ARC.NonTaxPermitExpires = Calendar.SelectedDate;
    tw->Reset(false);
  });
  pressed("?CopyFrom", [this] { CopyFrom(); });
  pressed("?ENTRYWIZARD", [this] { Wizard.Switch(); });
  pressed("?Next", [this] { Wizard.Next(); });
  pressed("?Back", [this] { Wizard.Back(); });
  pressed("?EditPrompts", [this] { ToggleEditPrompts(); });
  pressed("?Tag", [this] { TagNote(); });
  pressed("?TagAll", [this] { TagAllNotes(); });
  pressed("?MAPADDRESS", [this] { MapAddress(); });
  pressed("?PRINTENVELOPE", [this] { PrintEnvelope(); });
  pressed("?SENDEMAIL", [this] { SendEmail(); });
  pressed("?PRINTSTATEMENT", [this] { PrintStatement(); });
  pressed("?REPRINT", [] { openProcedure("LimitReprintInvoices"); });
  pressed("?VIEWINVOICE", [this] { ViewHighlighted(); });
  pressed("?PRINTNOTES", [this] { PrintNotes(); });
  // The numbers follow those in the lists' control names: 4 and 5 are ?Browse:4 and ?Browse:5, and
  // 3 and 8 match the ?Insert:3 and ?Insert:8 buttons.
  pressed("?SendNotes", [this] { SendList(3); });
  pressed("?SendInvoices", [this] { SendList(4); });
  pressed("?SendReceipts", [this] { SendList(5); });
  pressed("?SendShipTo", [this] { SendList(8); });
  pressed("?InsertAttachment", [this] { InsertAttachments(nullptr); });
  pressed("?DeleteAttachment", [this] { DeleteAttachment(); });
  pressed("?Help", [this] { ShowHelp(); });

  // The account lists open on the kind of account the field takes.
  tw->onSelected("?ARC:IncomeAccount", [] { ReportFilter = "Income Accounts"; });
  tw->onSelected("?ARC:ARAccount", [] { ReportFilter = "Receivable Accounts"; });
  // Whether files may be dropped depends on the tab, so it is set again at each change of tab.
  tw->onNewSelection("?CurrentTab", [this] { AcceptDroppedFiles(); });
  tw->onNewSelection("?HistorySheet", [this] { HistoryTabChanged(); });
}

Level CustomerForm::ThisWindowClass::TakeFieldEvent() {
  Window& w = p.W;
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::AlertKey) {
    const int f = ev.field;
    if (ev.key == KEY::MouseRight && w[f].is(CtlKind::Entry)) {
      // A negative result means the popup did not deal with the click, which then goes on to the
      // framework.
      if (EditFieldPopup("") >= 0) return Level::Notify;
    } else if (ev.key == KEY::Ctrl + KEY::MouseLeft) {
      p.Case.TakeClick(w, f);
      return Level::Notify;
    } else if (ev.key == KEY::F2) {
      // F2 presses the look-up button belonging to the field. The last choice has no test of its
      // own: any field not named here leads to the receivable account, so a further field that
      // answers F2 must be added before it.
      const char* button = f == w.feq("?ARC:NonTaxPermitExpires") ? "?CalendarExpires"
                           : f == w.feq("?ARC:TaxCode")           ? "?LookupTaxCode"
                           : f == w.feq("?ARC:IncomeAccount")     ? "?LookupIncomeAccount"
                                                                  : "?LookupARAccount";
      w.post(EVENT::Accepted, w.feq(button));
      return Level::Notify;
    } else if (ev.key == KEY::Enter && f == w.feq("?CopyFrom")) {
      // Enter on the copy button is turned into Tab, so it moves to the next control instead of
      // starting a copy.
      w.pressKey(KEY::Tab);
      return Level::Notify;
    } else if (ev.key == KEY::MouseLeft2) {
      // A double-click on a row of the history lists views it.
      for (int n : {4, 5, 6, 7}) {
        // Builds the names ?Browse:4 to ?Browse:7 and compares each with the control clicked. A
        // double-click in the list's right zone does not open the row.
        if (f == w.feq("?Browse:" + std::to_string(n)) && w[f].mouseDownZone() != LISTZONE::Right) {
          w.post(EVENT::Accepted, w.feq("?VIEWINVOICE"));
          return Level::Notify;
        }
      }
    }
  } else if (ev.event == EVENT::PreAlertKey) {
    if (ev.key == KEY::MouseRight || ev.key == KEY::Ctrl + KEY::MouseLeft) return Level::Notify;
  } else if (ev.event == EVENT::Drop) {
    // A drop without files is left to the framework. InsertAttachments itself checks the tab and
    // the request.
    if (!ev.files.empty()) {
      p.InsertAttachments(&ev.files);
      return Level::Notify;
    }
  }
  return ProcedureWindow::TakeFieldEvent();
}

Level CustomerForm::ThisWindowClass::TakeWindowEvent() {
  Window& w = p.W;
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::AlertKey) {
    if (ev.key == KEY::Insert && Request != ViewRecord) {
      const int tab = p.CurrentTab();
      // The Insert key presses the insert button of the current tab, so it follows the same path
      // as a click. Tabs without such a list give no button, yet the key is still used up.
      const char* button = tab == TabGeneral       ? "?Insert:1"
                           : tab == TabNotes       ? "?Insert:3"
                           : tab == TabShipTo      ? "?Insert:8"
                           : tab == TabAttachments ? "?InsertAttachment"
                                                   : nullptr;
      if (button) w.post(EVENT::Accepted, w.feq(button));
      return Level::Notify;
    }
  }
  return ProcedureWindow::TakeWindowEvent();
}

void CustomerForm::ThisWindowClass::Reset(bool force) {
  // The total is computed after the framework's reset and before it is displayed, so the window
  // shows the new figure. The display needs an open window; the calculation is done either way.
  ProcedureWindow::Reset(force);
  p.RecomputeOpenTotal();
  if (Win && Win->isOpen()) {
    Win->display("?OpenTotal");
    // Tab marks are left alone during OK's pass over the fields.
    if (!AcceptingAll()) p.SetRefreshTabMarks();
  }
}

void CustomerForm::ThisWindowClass::Update() {
  ProcedureWindow::Update();
  // The total is worked out again after the screen's values have been taken in; showing it is left
  // to Reset.
  p.RecomputeOpenTotal();
}

void CustomerForm::AcceptDroppedFiles() {
  const bool onAttachments = Wizard.Current() == TabAttachments;
  // Files are accepted while the attachments tab is up and the customer is not just being viewed,
  // the two conditions InsertAttachments tests again for a drop.
  W.dropId(onAttachments && !ForRequest(ViewRecord) ? "~FILE" : "");
}

}  // namespace crv::ar::custform
