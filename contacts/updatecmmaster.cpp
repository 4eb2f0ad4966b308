// The contact form: one contact of any kind. A contact that mirrors a customer, vendor or
// employee shows that record's name, address and phones as they stand when it opens, and
// writes back the ones the user changed -- after the contact itself is saved, in the same
// transaction, and only for a user who may change that record.
#include <array>
#include <vector>
#include <string>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/relation.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::CaseChoice;
using crv::ar::CaseChoices;
using crv::ar::DateButtons;
using crv::ar::ProcedureWindow;
using crv::ar::UserCaptions;
using crv::ar::readUserCaptions;
using crv::ar::writeUserCaptions;

// The general information: editable for an own contact, and for a mirrored one once "Edit
// Information" is ticked by a user who may change the mirrored record.
constexpr std::array<const char*, 10> kInformation{"?CMM:Name", "?CMM:Address1", "?CMM:Address2", "?CMM:City",
                                                   "?CMM:State", "?CMM:Zip",     "?CMM:Phone",    "?CMM:Fax",
                                                   "?CMM:Email", "?CMM:Web"};

// The window's controls are tied to the fields of the shared CMM buffer, so what the user types
// lands in the record itself. The nested ThisWindow carries the events and reaches this object
// through p. It is declared last because its constructor already uses Win and Dates, which must
// exist by then.
class ContactForm {
 public:
  ContactForm() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 640, 300).resizable();
    w.check("?EditInformation", "Edit Information", EditInformation).at(8, 4);
    w.prompt("?CMM:Name:Prompt", "Company").at(8, 20);
    w.entry("?CMM:Name", CMM.Name, "@s50").at(70, 20, 200, 10);
    w.prompt("?CMM:Address1:Prompt", "Address 1").at(8, 34);
    w.entry("?CMM:Address1", CMM.Address1, "@s50").at(70, 34, 200, 10);
    w.prompt("?CMM:Address2:Prompt", "Address 2").at(8, 48);
    w.entry("?CMM:Address2", CMM.Address2, "@s50").at(70, 48, 200, 10);
    w.prompt("?CMM:City:Prompt", "City/St/Zip").at(8, 62);
    w.entry("?CMM:City", CMM.City, "@s30").at(70, 62, 110, 10);
    w.entry("?CMM:State", CMM.State, "@s2").at(184, 62, 16, 10).upr();
    w.entry("?CMM:Zip", CMM.Zip, "@s10").at(204, 62, 66, 10);
    w.prompt("?CMM:Phone:Prompt", "Phone/Fax").at(8, 76);
    w.entry("?CMM:Phone", CMM.Phone, "@s20").at(70, 76, 90, 10);
    w.entry("?CMM:Fax", CMM.Fax, "@s20").at(164, 76, 90, 10);
    w.prompt("?CMM:Mobile:Prompt", "Mobile").at(8, 90);
    w.entry("?CMM:Mobile", CMM.Mobile, "@s20").at(70, 90, 90, 10);
    w.prompt("?CMM:Email:Prompt", "Email").at(8, 104);
    w.entry("?CMM:Email", CMM.Email, "@s60").at(70, 104, 200, 10);
    w.prompt("?CMM:Web:Prompt", "Web").at(8, 118);
    w.entry("?CMM:Web", CMM.Web, "@s50").at(70, 118, 200, 10);
    w.prompt("?CMM:Salutation:Prompt", "Salutation").at(8, 136);
    w.combo("?CMM:Salutation", CMM.Salutation, "None|Mr.|Mrs.|Ms.").at(70, 136, 50, 10);
    w.prompt("?CMM:ContactFirstName:Prompt", "First/MI/Last").at(8, 150);
    w.entry("?CMM:ContactFirstName", CMM.ContactFirstName, "@s20").at(70, 150, 80, 10);
    w.entry("?CMM:ContactMiddleName", CMM.ContactMiddleName, "@s1").at(154, 150, 14, 10);
    w.entry("?CMM:ContactLastName", CMM.ContactLastName, "@s20").at(172, 150, 80, 10);
    w.prompt("?CMM:FirstContact:Prompt", "Date of First Contact").at(8, 168);
    w.entry("?CMM:FirstContact", CMM.FirstContact, "@d1b").at(130, 168, 50, 10);
    w.button("?CalendarFirst", "...").at(182, 168, 12, 10).tip("Select a Date");
    w.prompt("?CMM:LastContact:Prompt", "Date of Last Contact").at(8, 180);
    w.entry("?CMM:LastContact", CMM.LastContact, "@d1b").at(130, 180, 50, 10);
    w.button("?CalendarLast", "...").at(182, 180, 12, 10).tip("Select a Date");
    w.prompt("?CMM:NextContact:Prompt", "Date of Next Scheduled Contact").at(8, 192);
    w.entry("?CMM:NextContact", CMM.NextContact, "@d1b").at(130, 192, 50, 10);
    w.button("?CalendarNext", "...").at(182, 192, 12, 10).tip("Select a Date");
    // Fifteen rows, 12 units apart: row 1 stands at y 20 and row 15 at y 188, clear of the tick
    // box at 206. Each caption has a label and an entry at the same place over the same Captions
    // slot; showCaptions decides which of the two is seen.
    for (int n = 1; n <= 15; ++n) {
      const std::string id = "?CMM:UD" + std::to_string(n);
      const int y = 20 + (n - 1) * 12;
      Str<40>& caption = Captions[static_cast<std::size_t>(n - 1)];
      w.string(id + ":Prompt", caption, "@s20").at(420, y, 76, 10);
      w.entry("?USD:U" + std::to_string(n), caption, "@s20").at(420, y, 76, 10).hide();
      w.entry(id, *userField(n), "@s40").at(500, y, 130, 10);
    }
    w.check("?EditPrompts", "Edit Prompts", EditPrompts).at(420, 206);
    w.button("?MAPADDRESS", "").at(280, 4, 16, 14).icon("map.ico").tip("View Map of Address");
    w.button("?Notes", "Notes...").at(280, 20, 60, 14);
    w.button("?PrintEnvelope", "Print Envelope/Label").at(280, 38, 90, 14);
    w.button("?OK", "OK").at(490, 282, 45, 14).def();
    w.button("?Cancel", "Cancel").at(540, 282, 45, 14);
    w.button("?Help", "Help").at(590, 282, 45, 14);
  }

  // The answer goes to GLOBALRESPONSE, where the caller looks for it. The clean-up of notes has to
  // wait until Run has returned, since the outcome of an insert is not known before.
  void operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    // A new contact abandoned: the notes attached to its number go with it.
    if (ThisWindow.OriginalRequest == InsertRecord && GLOBALRESPONSE != RequestCompleted && PrimedID != 0) {
      // PrimedID is used rather than CMM.RecordID, because it was kept when the number was
      // assigned and does not depend on what the buffer holds after the window has closed. It is
      // still 0 when priming failed, and then no notes are touched.
      const db::Read r = deleteNotes(kContacts, PrimedID);
      if (r.failed()) MESSAGE(r.error + " Deleting Notes");
    }
  }

 private:
  // Finds the field UDn by its name in the record definition and gives its address within CMM, so
  // the fifteen fields can be handled in a loop. The cast holds as long as each of them is
  // declared as a Str<40>, and n must name a field that exists, since the index is used as it
  // comes.
  static Str<40>* userField(int n) {
    const db::FieldDef& f = CMMASTER_Rec::def().fields[static_cast<std::size_t>(CMMASTER_Rec::def().fieldIndex("UD" + std::to_string(n)))];
    return static_cast<Str<40>*>(f.element(&CMM));
  }

  // The captions all contacts share; the first opening (not a view) gives a company
  // without them the ten numbered ones.
  void readCaptions(bool mayAdd) {
    const db::Read r = readUserCaptions(kContacts, Captions);
    if (r.failed()) MESSAGE(r.error + " Getting UserDef");
    // A read has three outcomes: found, not found and failed. The default captions are for "not
    // found" alone; after a failed read the company may well have captions, and defaults must not
    // be written over them.
    if (!r && !r.failed()) {
      for (int n = 1; n <= 10; ++n) Captions[static_cast<std::size_t>(n - 1)] = "User Defined " + std::to_string(n);
      if (mayAdd) {
        // The empty set is handed over as the earlier state, so the ten defaults count as new.
        // Captions 11 to 15 get no default.
        const UserCaptions none{};
        const db::Read added = writeUserCaptions(kContacts, Captions, none);
        if (added.failed()) MESSAGE(added.error + " Inserting UserDef");
      }
    }
    // Taken after the defaults are filled in, so that SaveCompanions compares with what the form
    // showed and not with the blanks before it.
    CaptionsAtOpen = Captions;
  }

  // Swaps the fifteen labels for their entry fields, or back, to match the "Edit Prompts" box.
  // Opened calls it as well, so the window starts in step with EditPrompts.
  void showCaptions() {
    for (int n = 1; n <= 15; ++n) {
      Win["?CMM:UD" + std::to_string(n) + ":Prompt"].hide(EditPrompts != 0);
      Win["?USD:U" + std::to_string(n)].hide(EditPrompts == 0);
    }
    DISPLAY();
  }

  // The catalogue of contact fields shows the first ten captions as their labels.
  void captionsIntoCatalogue() {
    // Caption n sits in slot n - 1, so the row of CMM:UD3 takes Captions[2]. Names are compared in
    // upper case, and the walk does not stop at a match, so a field listed in several rows is
    // renamed in each.
    for (int n = 1; n <= 10; ++n) {
      const std::string field = "CMM:UD" + std::to_string(n);
      for (CatalogueRow& row : FilterQ) {
        if (UPPER(row.RealName.clip()) == UPPER(field)) row.Name = Captions[static_cast<std::size_t>(n - 1)].clip();
      }
    }
  }

  // Static because it runs while the form's members are still being constructed, as the
  // initialiser of CaseUser.
  static std::vector<CaseChoices::Field> userCaseFields() {
    std::vector<CaseChoices::Field> out;
    for (int n = 1; n <= 15; ++n) out.push_back({"?CMM:UD" + std::to_string(n), "CMM:UD" + std::to_string(n)});
    return out;
  }

  void showInformation() {
    // An own contact is editable whatever the box says. The mobile number, the person's name, the
    // dates and the user-defined values are not in kInformation, so they stay open for a mirrored
    // contact too.
    const bool on = EditInformation != 0 || Own;
    for (const char* id : kInformation) Win[id].readOnly(!on);
    DISPLAY();
  }

  Window Win{"P58$QUICKWINDOW", "Contact"};
  Byte EditInformation = 0;
  bool Own = true;          // an own contact: nothing is mirrored
  bool Mirrored = false;    // the mirrored record was read: changes go back to it
  bool MayWriteBack = false;
  CMMASTER_Rec Before;      // the contact as the form showed it first
  // The number given to a new contact; 0 for any other request, and until priming has succeeded.
  Long PrimedID = 0;
  Byte EditPrompts = 0;
  UserCaptions Captions, CaptionsAtOpen;
  // The names and addresses capitalise each word unless the user chose otherwise; the
  // user-defined values take text as typed.
  CaseChoices CaseWords{{{"?CMM:Name", "CMM:Name"},
                         {"?CMM:Address1", "CMM:Address1"},
                         {"?CMM:Address2", "CMM:Address2"},
                         {"?CMM:City", "CMM:City"},
                         {"?CMM:ContactFirstName", "CMM:ContactFirstName"},
                         {"?CMM:ContactMiddleName", "CMM:ContactMiddleNam"},
                         {"?CMM:ContactLastName", "CMM:ContactLastName"}},
                        CaseChoice::Capitalised};
  CaseChoices CaseUser{userCaseFields()};
  DateButtons Dates{{{"?CMM:FirstContact", "?CalendarFirst", &CMM.FirstContact},
                     {"?CMM:LastContact", "?CalendarLast", &CMM.LastContact},
                     {"?CMM:NextContact", "?CalendarNext", &CMM.NextContact}}};

  // The procedure behind the window. SetUp settles Own, Mirrored and MayWriteBack; Opened shapes
  // the controls by them, and SaveCompanions goes by MayWriteBack when the contact is saved.
  struct ThisWindowClass : ProcedureWindow {
    ContactForm& p;
    // Runs before the body of ContactForm's constructor has created a single control. Handlers are
    // therefore registered by control name here, and the numbers of controls are asked for in
    // SetUp.
    explicit ThisWindowClass(ContactForm& proc) : ProcedureWindow(proc.Win, "UpdateCMMaster"), p(proc) {
      relates({CMMASTER});
      helpTopic("html/CM_Updating_Contacts.htm#cm_contacts_edit");
      fieldNavigation({"?OK"});
      onAccepted("?EditInformation", [this] { p.showInformation(); });
      onAccepted("?EditPrompts", [this] {
        // While the form accepts all its fields in one sweep on completion, the box has not been
        // clicked, and moving the focus would disturb the sweep.
        if (AcceptingAll()) return;
        p.showCaptions();
        // Must follow showCaptions: the caption entry is hidden until then and could not take the
        // focus.
        SELECT(p.EditPrompts ? "?USD:U1" : "?CMM:UD1");
      });
      onAccepted("?MAPADDRESS", [this] {
        if (!CMM.Address1.blank()) {
          JOBFIELD = "Contact";
          DISPLAYMAP();
        }
        SELECT("?CMM:Address1");
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      p.Dates.Attach(*this, p.Win);
      onAccepted("?Notes", [this] {
        JOBFIELD = kContacts;
        // The record number goes through a Str<15> to fill a field of fixed width, and the title
        // for the notes window follows it.
        ReportFilter = std::string(Str<15>(std::to_string(CMM.RecordID)).str()) + "Notes for Contact: " + CMM.Name.str();
        openProcedure("BROWSENOTE");
      });
      onAccepted("?PrintEnvelope", [] {
        // The file name is padded to ten characters and the record number follows: contact 42
        // gives "CMMaster  42". The customer list builds the same kind of text, so the width must
        // stay the same in both.
        ReportFilter = "CMMaster  " + std::to_string(CMM.RecordID);
        openProcedure("BROWSEENVELOPE");
      });
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(CMMASTER));
      // All three files join the update whatever the contact's kind, because they are added before
      // its type is examined further down.
      for (const db::File* f : {&ARCUST, &APVENDOR, &PREMP}) AddCompanionFile(*f);
      OKControl = p.Win.feq("?OK");
      CancelControl = p.Win.feq("?Cancel");
      InsertMessage = "Adding a Contact";
      ChangeMessage = "Changing a Contact";
      ViewMessage = "View Record";
      // CMM holds the contact to work on only after this succeeds, so everything below that reads
      // the buffer has to stay below it.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      if (Request == InsertRecord) p.PrimedID = CMM.RecordID;
      p.readCaptions(Request != ViewRecord);
      // A blank type becomes a space and so counts as an own contact, as does any letter other
      // than C (customer), V (vendor) or E (employee).
      const char kind = CMM.Type.blank() ? ' ' : CMM.Type.str()[0];
      p.Own = kind != 'C' && kind != 'V' && kind != 'E';
      if (!p.Own) {
        // The mirrored record as it stands now; when it is gone the stored copies stay and
        // nothing is written back to any record.
        p.Mirrored = readMirrored(CMM);
        if (p.Mirrored) copyFromMirrored(CMM, true);
        // Without a mirrored record the right is not even asked for, and MayWriteBack stays false.
        p.MayWriteBack = p.Mirrored && mayChangeMirrored(CMM);
      }
      // Must come after the copy from the mirrored record. Say the contact has the city Salem
      // stored and the customer has since moved to Albany: Before then holds Albany, so a city the
      // user leaves alone shows no difference and is not written back.
      p.Before = CMM;
      return Level::Benign;
    }

    // The caller names the kind and number of a new contact in two globals. As SetUp looks at the
    // type after priming, a contact primed as 'C' opens at once with the customer's details.
    void PrimeFields() override {
      CMM.Type = NewContactType;
      CMM.EntityID = NewEntityID;
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      std::string title = Request == ViewRecord     ? "View Record"
                          : Request == InsertRecord ? "Adding a Contact  (New)"
                                                    : "Changing a Contact  (" + CMM.Name.clip() + ")";
      const char kind = CMM.Type.blank() ? ' ' : CMM.Type.str()[0];
      // A vendor's contact with entity number 12 gets " (Vendor 12)" at the end of its title. With
      // entity number 0 there is nothing to name and the title stays as it is.
      if (CMM.EntityID != 0 && (kind == 'C' || kind == 'V' || kind == 'E'))
        title += std::string(kind == 'C' ? " (Customer " : kind == 'V' ? " (Vendor " : " (Employee ") +
                 std::to_string(CMM.EntityID) + ")";
      ActionMessage = title;
      // Has to be set before showInformation reads it. A mirrored contact starts locked, and the
      // box to unlock it is hidden from a user who could not write the changes back.
      p.EditInformation = p.Own ? 1 : 0;
      p.Win["?EditInformation"].hide(!p.Own && !p.MayWriteBack);
      p.showInformation();
      p.CaseWords.Apply(p.Win);
      p.CaseUser.Apply(p.Win);
      p.Dates.Apply(p.Win);
      p.showCaptions();
    }

    // The order matters: Update brings the last typed values from the screen into CMM,
    // composeContact works on those values, and the base class then saves the result.
    Level TakeCompleted() override {
      Update();
      composeContact(CMM);
      return ProcedureWindow::TakeCompleted();
    }

    // After the contact's own write, in its transaction: the fields the user changed, into
    // the record the contact mirrors.
    // The captions the user edited go with the same save.
    Level SaveCompanions(bool) override {
      std::string error;
      // The right is tested first, so without it the mirrored record is left alone even if fields
      // differ. On failure the captions are not written either.
      if (p.MayWriteBack && !writeBackMirrored(p.Before, CMM, error)) {
        MESSAGE(error);
        return Level::Notify;
      }
      if (const db::Read r = writeUserCaptions(kContacts, p.Captions, p.CaptionsAtOpen); r.failed()) {
        MESSAGE(r.error + " Saving UserDef");
        return Level::Notify;
      }
      // Moved on only after the write succeeded. A failed save leaves the difference in place, so
      // the next attempt writes the captions again.
      p.CaptionsAtOpen = p.Captions;
      p.captionsIntoCatalogue();
      return Level::Benign;
    }

    // Right click brings up the editing menu, and Ctrl with the left button is offered to the two
    // sets of case choices in turn. A click that one of them takes ends here with Notify; every
    // other event goes on to the base class.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.Win.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && EditFieldPopup("") >= 0) return Level::Notify;
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Ctrl + KEY::MouseLeft &&
          (p.CaseWords.TakeClick(p.Win, ev.field) || p.CaseUser.TakeClick(p.Win, ev.field)))
        return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

// Each call builds a new form, so flags and captions start afresh, while the contact itself lives
// in the shared CMM buffer.
void UpdateCMMaster() {
  ContactForm form;
  form();
}

}  // namespace crv::cm
