// The customer form's OK sequence: the checks on OK, and the rows saved with the customer in
// the framework's save transaction (labels, the contact kept in step, the change note, the
// activity line).
#include <array>
#include <string>

#include "customers/updatearcust_form.h"
#include "platform/db/rows.h"
#include "frame/customernames.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

// ---- the OK sequence ------------------------------------------------------------------------------

bool CustomerForm::ArAccountRefused() {
  if (ARC.ARAccount.blank()) return false;
  GLMASTER_Rec account;
  const db::Read r = db::find(account, &GLMASTER_Rec::KEYACCOUNT, [](GLMASTER_Rec& k) { k.Account = ARC.ARAccount; });
  if (r.failed()) MESSAGE(r.error + " Reading GLMaster");
  if (!r) return true;
  return !isReceivableAccount(ARC.ARAccount.padded(), account.AccountType.str());
}

CustomerChangeNote CustomerForm::PrepareChangeNote(bool& write) {
  write = false;
  if (!ForRequest(ChangeRecord) || !HaveOpenCopy) return {};
  readCompany();
  const Byte setting = SYS.CustomerChangeNotes;
  if (setting == 0) return {};
  std::array<std::string, 10> labels;
  for (std::size_t i = 0; i < 10; ++i) labels[i] = Labels[i].clip();
  CustomerChangeNote note = describeCustomerChanges(OpenCopy, ARC, labels);
  if (note.changes == 0) return note;
  if (setting != 1 &&
      MESSAGE("Add a note describing changes to this Customer?", "Add Note?", ICON::Question, "&Yes|&No") != 1) {
    return note;
  }
  write = true;
  return note;
}

namespace {

// Makes the contact row follow the customer in ARC; false when it already does.
bool bringInStep(CMMASTER_Rec& c) {
  const bool contactDiffers = c.Contact != ARC.Contact.view();
  const bool differs = c.Name != ARC.CustomerName.view() || c.Address1 != ARC.Address.view() ||
                       c.Address2 != ARC.Address2.view() || c.City != ARC.City.view() ||
                       c.State != ARC.State.view() || c.Zip != ARC.Zip.view() || c.Phone != ARC.Phone.view() ||
                       c.Fax != ARC.Fax.view() || c.Email != ARC.Email.view() || c.Web != ARC.WebSite.view() ||
                       contactDiffers;
  if (!differs) return false;
  c.Name = ARC.CustomerName;
  c.Address1 = ARC.Address;
  c.Address2 = ARC.Address2;
  c.City = ARC.City;
  c.State = ARC.State;
  c.Zip = ARC.Zip;
  c.Phone = ARC.Phone;
  c.Fax = ARC.Fax;
  c.Email = ARC.Email;
  c.Web = ARC.WebSite;
  if (contactDiffers) {
    c.Contact = ARC.Contact;
    const std::string name = ARC.Contact.clip();
    const std::size_t first = name.find(' ');
    const std::size_t last = name.rfind(' ');
    c.ContactMiddleName = "";
    if (first == std::string::npos) {
      c.ContactFirstName = name;
      c.ContactLastName = "";
    } else if (first == last) {
      c.ContactFirstName = name.substr(0, first);
      c.ContactLastName = name.substr(first + 1);
    } else {
      c.ContactFirstName = name.substr(0, first);
      c.ContactMiddleName = name.substr(first + 1, 1);
      c.ContactLastName = name.substr(last + 1);
    }
  }
  return true;
}

}  // namespace

// The customer's contact-manager entry (type "C") follows its name and address. False when
// it could not be read or written (the save is taken back).
bool CustomerForm::BringContactInStep() {
  const Long id = ARC.CustomerID;
  CMMASTER_Rec found;
  const db::Read r = db::first(
      found, &CMMASTER_Rec::KEYENTITYID,
      [id](CMMASTER_Rec& k) {
        k.Type = "C";
        k.EntityID = id;
        k.RecordID = 0;
      },
      [id](const CMMASTER_Rec& c) { return UPPER(c.Type.clip()) == "C" && c.EntityID == id; });
  if (r.failed()) {
    access(CMMASTER).ReportError(" Reading CMMaster");
    return false;
  }
  if (!r) return true;
  const db::Read w = db::update(&CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = found.RecordID; },
                                [](CMMASTER_Rec& c) { return bringInStep(c); });
  // Gone meanwhile, or nothing to change: nothing to write.
  if (!w.failed() || w.code == 0) return true;
  access(CMMASTER).ReportError(" Saving CMMaster");
  return false;
}


bool CustomerForm::WriteChangeNote(const CustomerChangeNote& note) {
  FileManager& m = access(NOTES);
  db::CLEAR(NOTE);
  m.TryPrimeAutoInc();
  NOTE.CustomerID = ARC.CustomerID;
  NOTE.VendorID = 987654;
  NOTE.EmployeeID = 987654;
  NOTE.JobID = "NoJob";
  NOTE.EquipmentID = "NoEquip";
  NOTE.Date = TODAY();
  NOTE.Heading = "Changes to Customer";
  NOTE.UserID = USERID;
  NOTE.Note = note.text;
  if (m.TryInsert() == Level::Benign) return true;
  m.ReportError(" Inserting Note");
  return false;
}

void CustomerForm::WriteActivity(bool added) {
  if (GLO.LOGUSERACTIVITY != 2) return;
  FileManager& m = access(USERLOG);
  db::CLEAR(ULOG);
  ULOG.UserID = USERID;
  ULOG.Date = TODAY();
  ULOG.Time = CLOCK();
  ULOG.Area = "AR Customers";
  ULOG.Activity = std::string(added ? "Added" : "Changed") + " customer (" + std::to_string(ARC.CustomerID) + ") " +
                  ARC.CustomerName.clip();
  m.TryInsert();
  clearError();
}

void CustomerForm::KeepCustomerNamesInStep(bool deleted) {
  // The list holds the active customers with a name, as its loaders fill it.
  followCustomerInNameList(ARC.CustomerID, ARC.CustomerName.view(),
                           !deleted && ARC.Active == 1 && !ARC.CustomerName.blank());
}

Level CustomerForm::ThisWindowClass::TakeCompleted() {
  if (Request != InsertRecord && Request != ChangeRecord) return ProcedureWindow::TakeCompleted();
  Update();
  ChangedAtOk = RecordChanged();
  FilledAtOk = RequiredFieldsFilled();
  WriteNote = false;
  Note = p.PrepareChangeNote(WriteNote);
  if (Request == InsertRecord) p.Wizard.Refused(TabGeneral);

  const ARCUST_Rec before = ARC;
  const Level rv = ProcedureWindow::TakeCompleted();
  if (Response != RequestCompleted) {
    clearError();
    // Another user's change was loaded in its place: the note compares from there on.
    if (p.HaveOpenCopy && !access(ARCUST).RecordEquals(&before, &ARC)) {
      p.OpenCopy = takeCustomerChangeCopy(ARC);
    }
    if (Request == InsertRecord) p.W.select("?ARC:CustomerID");
    return rv;
  }
  p.KeepCustomerNamesInStep(false);
  return rv;
}

// Inside the framework's save transaction, after the customer passed the changed-record
// check and was written.
// A companion row that cannot be written takes the customer back too: all or nothing.
Level CustomerForm::ThisWindowClass::SaveCompanions(bool inserted) {
  if (!p.WriteLabels() || !p.BringContactInStep()) return Level::Notify;
  if (WriteNote && !p.WriteChangeNote(Note)) return Level::Notify;
  if (inserted) {
    p.WriteActivity(true);
  } else if (ChangedAtOk && FilledAtOk) {
    p.WriteActivity(false);
  }
  return ProcedureWindow::SaveCompanions(inserted);
}

}  // namespace crv::ar::custform
