// The contact form: one contact of any kind. A contact that mirrors a customer, vendor or
// employee shows that record's name, address and phones as they stand when it opens, and
// writes back the ones the user changed -- after the contact itself is saved, in the same
// transaction, and only for a user who may change that record.
#include <array>
#include <string>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/relation.h"
#include "platform/runtime/str.h"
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
using crv::ar::ProcedureWindow;

// The general information: editable for an own contact, and for a mirrored one once "Edit
// Information" is ticked by a user who may change the mirrored record.
constexpr std::array<const char*, 10> kInformation{"?CMM:Name", "?CMM:Address1", "?CMM:Address2", "?CMM:City",
                                                   "?CMM:State", "?CMM:Zip",     "?CMM:Phone",    "?CMM:Fax",
                                                   "?CMM:Email", "?CMM:Web"};

class ContactForm {
 public:
  ContactForm() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 300).resizable();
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
    w.prompt("?CMM:FirstContact:Prompt", "First Contact").at(8, 168);
    w.entry("?CMM:FirstContact", CMM.FirstContact, "@d1b").at(70, 168, 50, 10);
    w.prompt("?CMM:LastContact:Prompt", "Last Contact").at(130, 168);
    w.entry("?CMM:LastContact", CMM.LastContact, "@d1b").at(190, 168, 50, 10);
    w.prompt("?CMM:NextContact:Prompt", "Next Contact").at(250, 168);
    w.entry("?CMM:NextContact", CMM.NextContact, "@d1b").at(310, 168, 50, 10);
    for (int n = 1; n <= 15; ++n) {
      const std::string id = "?CMM:UD" + std::to_string(n);
      const int x = n <= 8 ? 8 : 212, y = 186 + ((n - 1) % 8) * 12;
      w.string(id + ":Prompt", Captions[static_cast<std::size_t>(n - 1)], "@s20").at(x, y, 60, 10);
      w.entry(id, *userField(n), "@s40").at(x + 64, y, 130, 10);
    }
    w.button("?Notes", "Notes...").at(280, 20, 60, 14);
    w.button("?PrintEnvelope", "Print Envelope/Label").at(280, 38, 90, 14);
    w.button("?OK", "OK").at(310, 282, 45, 14).def();
    w.button("?Cancel", "Cancel").at(360, 282, 45, 14);
  }

  void operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    // A new contact abandoned: the notes attached to its number go with it.
    if (ThisWindow.OriginalRequest == InsertRecord && GLOBALRESPONSE != RequestCompleted && PrimedID != 0) {
      const db::Read r = deleteNotes(kContacts, PrimedID);
      if (r.failed()) MESSAGE(r.error + " Deleting Notes");
    }
  }

 private:
  static Str<40>* userField(int n) {
    const db::FieldDef& f = CMMASTER_Rec::def().fields[static_cast<std::size_t>(CMMASTER_Rec::def().fieldIndex("UD" + std::to_string(n)))];
    return static_cast<Str<40>*>(f.element(&CMM));
  }

  void readCaptions() {
    USERDEF_Rec row;
    if (db::find(row, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = kContacts; })) {
      const db::TableDef& t = USERDEF_Rec::def();
      for (int n = 1; n <= 15; ++n) {
        const db::FieldDef& f = t.fields[static_cast<std::size_t>(t.fieldIndex("U" + std::to_string(n)))];
        Captions[static_cast<std::size_t>(n - 1)] = f.io->getText(f.element(&row));
      }
      return;
    }
    for (int n = 1; n <= 10; ++n) Captions[static_cast<std::size_t>(n - 1)] = "User Defined " + std::to_string(n);
  }

  void showInformation() {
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
  Long PrimedID = 0;
  std::array<Str<40>, 15> Captions;

  struct ThisWindowClass : ProcedureWindow {
    ContactForm& p;
    explicit ThisWindowClass(ContactForm& proc) : ProcedureWindow(proc.Win, "UpdateCMMaster"), p(proc) {
      relates({CMMASTER});
      helpTopic("html/CM_Updating_Contacts.htm#cm_contacts_edit");
      fieldNavigation({"?OK"});
      onAccepted("?EditInformation", [this] { p.showInformation(); });
      onAccepted("?Notes", [this] {
        JOBFIELD = kContacts;
        ReportFilter = std::string(Str<15>(std::to_string(CMM.RecordID)).str()) + "Notes for Contact: " + CMM.Name.str();
        openProcedure("BROWSENOTE");
      });
      onAccepted("?PrintEnvelope", [] {
        ReportFilter = "CMMaster  " + std::to_string(CMM.RecordID);
        openProcedure("BROWSEENVELOPE");
      });
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(CMMASTER));
      for (const db::File* f : {&ARCUST, &APVENDOR, &PREMP}) AddCompanionFile(*f);
      OKControl = p.Win.feq("?OK");
      CancelControl = p.Win.feq("?Cancel");
      InsertMessage = "Adding a Contact";
      ChangeMessage = "Changing a Contact";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      if (Request == InsertRecord) p.PrimedID = CMM.RecordID;
      p.readCaptions();
      const char kind = CMM.Type.blank() ? ' ' : CMM.Type.str()[0];
      p.Own = kind != 'C' && kind != 'V' && kind != 'E';
      if (!p.Own) {
        // The mirrored record as it stands now; when it is gone the stored copies stay and
        // nothing is written back to any record.
        p.Mirrored = readMirrored(CMM);
        if (p.Mirrored) copyFromMirrored(CMM, true);
        p.MayWriteBack = p.Mirrored && mayChangeMirrored(CMM);
      }
      p.Before = CMM;
      return Level::Benign;
    }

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
      if (CMM.EntityID != 0 && (kind == 'C' || kind == 'V' || kind == 'E'))
        title += std::string(kind == 'C' ? " (Customer " : kind == 'V' ? " (Vendor " : " (Employee ") +
                 std::to_string(CMM.EntityID) + ")";
      ActionMessage = title;
      p.EditInformation = p.Own ? 1 : 0;
      p.Win["?EditInformation"].hide(!p.Own && !p.MayWriteBack);
      p.showInformation();
    }

    Level TakeCompleted() override {
      Update();
      composeContact(CMM);
      return ProcedureWindow::TakeCompleted();
    }

    // After the contact's own write, in its transaction: the fields the user changed, into
    // the record the contact mirrors.
    Level SaveCompanions(bool) override {
      if (!p.MayWriteBack) return Level::Benign;
      std::string error;
      if (writeBackMirrored(p.Before, CMM, error)) return Level::Benign;
      MESSAGE(error);
      return Level::Notify;
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.Win.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && EditFieldPopup("") >= 0) return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateCMMaster() {
  ContactForm form;
  form();
}

}  // namespace crv::cm
