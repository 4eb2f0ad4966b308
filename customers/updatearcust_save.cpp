// The customer form's OK sequence: the checks on OK, and the rows saved with the customer in
// the framework's save transaction (labels, the contact kept in step, the change note, the
// activity line).
#include <array>
#include <string>

#include "customers/updatearcust_form.h"
#include "frame/customernames.h"
#include "platform/suite/crvdata/gl.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

namespace {

// Reads the customer's contact-manager entry (type "C"); false when it has none.
bool fetchCustomerContact(Long customerId) {
  FileManager& m = access(CMMASTER);
  if (m.UseFile() != Level::Benign) return false;
  db::CLEAR(CMM);
  CMM.Type = "C";
  CMM.EntityID = customerId;
  CMM.RecordID = 0;
  db::SET(CMM.KEYENTITYID, CMM.KEYENTITYID);
  const bool found = m.TryNext() == Level::Benign && UPPER(CMM.Type.clip()) == "C" && CMM.EntityID == customerId;
  clearError();
  return found;
}

}  // namespace

// ---- the OK sequence ------------------------------------------------------------------------------

bool CustomerForm::ArAccountRefused() {
  if (ARC.ARAccount.blank()) return false;
  GLM.Account = ARC.ARAccount;
  if (access(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
    clearError();
    return true;
  }
  if (UPPER(GLM.AccountType.clip()) == "R") return false;
  MESSAGE("The A/R Account specified (" + ARC.ARAccount.padded() + ") is not designated|" +
              "as a Receivable account in Account Setup.",
          "Invalid A/R Account", ICON::Information);
  return true;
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

void CustomerForm::BringContactInStep() {
  if (!fetchCustomerContact(ARC.CustomerID)) return;
  const bool contactDiffers = CMM.Contact != ARC.Contact.view();
  const bool differs = CMM.Name != ARC.CustomerName.view() || CMM.Address1 != ARC.Address.view() ||
                       CMM.Address2 != ARC.Address2.view() || CMM.City != ARC.City.view() ||
                       CMM.State != ARC.State.view() || CMM.Zip != ARC.Zip.view() || CMM.Phone != ARC.Phone.view() ||
                       CMM.Fax != ARC.Fax.view() || CMM.Email != ARC.Email.view() || CMM.Web != ARC.WebSite.view() ||
                       contactDiffers;
  if (!differs) return;
  CMM.Name = ARC.CustomerName;
  CMM.Address1 = ARC.Address;
  CMM.Address2 = ARC.Address2;
  CMM.City = ARC.City;
  CMM.State = ARC.State;
  CMM.Zip = ARC.Zip;
  CMM.Phone = ARC.Phone;
  CMM.Fax = ARC.Fax;
  CMM.Email = ARC.Email;
  CMM.Web = ARC.WebSite;
  if (contactDiffers) {
    CMM.Contact = ARC.Contact;
    const std::string name = ARC.Contact.clip();
    const std::size_t first = name.find(' ');
    const std::size_t last = name.rfind(' ');
    CMM.ContactMiddleName = "";
    if (first == std::string::npos) {
      CMM.ContactFirstName = name;
      CMM.ContactLastName = "";
    } else if (first == last) {
      CMM.ContactFirstName = name.substr(0, first);
      CMM.ContactLastName = name.substr(first + 1);
    } else {
      CMM.ContactFirstName = name.substr(0, first);
      CMM.ContactMiddleName = name.substr(first + 1, 1);
      CMM.ContactLastName = name.substr(last + 1);
    }
  }
  FileManager& m = access(CMMASTER);
  if (m.TryUpdate() != Level::Benign) m.ReportError(" Saving CMMaster");
}

void CustomerForm::WriteChangeNote(const CustomerChangeNote& note) {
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
  if (m.TryInsert() != Level::Benign) m.ReportError(" Inserting Note");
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
Level CustomerForm::ThisWindowClass::SaveCompanions(bool inserted) {
  p.WriteLabels();
  p.BringContactInStep();
  if (WriteNote) p.WriteChangeNote(Note);
  if (inserted) {
    p.WriteActivity(true);
  } else if (ChangedAtOk && FilledAtOk) {
    p.WriteActivity(false);
  }
  return ProcedureWindow::SaveCompanions(inserted);
}

}  // namespace crv::ar::custform
