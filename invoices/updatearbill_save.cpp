// The billing form's OK: its checks, the invoice number taken inside the save, and what is
// written with the billing in its transaction (the retention lines, the activity line).
#include "invoices/updatearbill_form.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"

namespace crv::ar::billform {

// OK's checks come before the frame's pass over every field. The tabs take their own controls
// (commissions, attachments, notes) after the form's rules; the form's rule for the commission
// switch stands instead of theirs.
Level BillingForm::ThisWindowClass::TakeAccepted() {
  Window& w = p.W();
  const int f = ACCEPTED();
  if (f == w.feq("?OK") && Request != ViewRecord && okChecks() != Level::Benign) return Level::Notify;
  const Level rv = ProcedureWindow::TakeAccepted();
  if (rv != Level::Benign || AcceptingAll() || f == w.feq("?OK") || f == w.feq("?ARIB:Commissionable")) return rv;
  if (p.Tabs.TakeAccepted(w, f)) p.notesCaption();
  return rv;
}

// The checks of OK; anything but Benign leaves the form open on the field named.
Level BillingForm::ThisWindowClass::okChecks() {
  Window& w = p.W();
  Update();
  readSettings();
  if (!p.retentionBilling() && p.readJob() && Decimal(p.TotalBilling) > Decimal(JCH.CurrentContract)) {
    BEEP();
    if (MESSAGE("The 'Total Billings' amount of $" + plain(p.TotalBilling) + " |" +
                    "for this job exceeds the Current Contract amount of |" + "$" +
                    plain(JCH.CurrentContract) + ".|" + "|Do you wish to save the billing anyway?",
                "Confirm OverBilling", ICON::Question, "&Yes|&No") != 1)
      return Level::Notify;
  }
  if (ARIB.CustomerID == 0) {
    tellCustomerMissing();
    p.wizardTo(1);
    SELECT("?EnteredCustomer");
    return Level::Notify;
  }
  if (!ARIB.Prepaid) {
    GLM.Account = ARIB.ARAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      p.wizardTo(2);
      SELECT("?ARIB:ARAccount");
      return Level::Notify;
    }
    if (!isReceivableAccount(ARIB.ARAccount.clip(), GLM.AccountType.str())) {
      p.wizardTo(2);
      SELECT("?ARIB:ARAccount");
      return Level::Notify;
    }
  } else {
    GLM.Account = ARIB.CheckingAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      p.wizardTo(2);
      SELECT("?ARIB:CheckingAccount");
      return Level::Notify;
    }
    if (ARB.WarnPrepaid) {
      const int answer = MESSAGE("This billing has been flagged as having been |pre-paid.|Do you wish to proceed "
                                 "with saving |the billing?",
                                 "Confirm Saving of Prepaid Billing", ICON::Question, "&No|&Yes|&Don't Ask");
      if (answer == 1) {
        p.wizardTo(2);
        SELECT("?ARIB:Prepaid");
        return Level::Notify;
      }
      if (answer == 3) {
        ARB.WarnPrepaid = 0;
        if (Access::get(ARBATCH).Update() != Level::Benign) MESSAGE(ERROR() + " Saving ARBatch");
      }
    }
  }
  if (ARIB.JobID.blank()) {
    p.wizardTo(2);
    SELECT("?ARIB:JobID");
    return Level::Notify;
  }
  if (!p.retentionBilling() && Decimal(ARIB.Amount).isZero() && Decimal(ARIB.Retention).isZero()) {
    p.wizardTo(3);
    SELECT("?ARIB:Amount");
    return Level::Notify;
  }
  if (p.retentionBilling()) {
    const Decimal f = p.FinalRetentionBilled;
    if (f.isZero()) {
      SELECT("?FinalRetentionBilled");
      return Level::Notify;
    }
    if (p.Retention.assigned() != f) {
      MESSAGE("In order to save this invoice, you must first |reconcile the entire retention amount to existing "
              "|invoices",
              "Incomplete Reconciliation", ICON::Exclamation);
      SELECT("?FinalRetentionBilled");
      return Level::Notify;
    }
    // The billing bills exactly what its retention lines hold.
    CHANGE("?ARIB:Amount", Value(p.Retention.assigned()));
  }
  // A billing is one amount with no lines and no tax: what it bills is its pre-tax amount,
  // which is what the posting run and the printed billing read.
  ARIB.Tax1 = 0;
  ARIB.Tax2 = 0;
  ARIB.Tax3 = 0;
  ARIB.PreTaxAmount = ARIB.Amount;
  (void)w;
  return Level::Benign;
}

// The duplicate warnings come after every field has passed, on the number the save is
// about to take; the number itself is taken inside the save, so a No or a failed save
// leaves no gap in the numbers.
Level BillingForm::ThisWindowClass::TakeCompleted() {
  if (Request == ViewRecord) return ProcedureWindow::TakeCompleted();
  Update();
  readSettings();
  if (Request == InsertRecord) {
    const InvoiceNumberAhead ahead = invoiceNumberAhead(ARIB.InvoiceNo.clip(), INVMOD.AssignedInvoiceNo);
    if (ahead.moved) {
      MESSAGE(invoiceNumberChangeText(ARIB.InvoiceNo.clip(), ahead.number), "Invoice Number Change", ICON::Information);
      ARIB.InvoiceNo = ahead.number;
      INVMOD.AssignedInvoiceNo = ahead.proposed;
      DISPLAY("?ARIB:InvoiceNo");
    }
  }
  if (SYS.CheckDuplicateInvoiceNo == 1 && !ARIB.InvoiceNo.blank() &&
      !keepDuplicateInvoiceNumber(ARIB.InvoiceNo.clip(), ARIB.InvoiceID, std::string::npos))
    return Level::Notify;
  p.BillingSaved = true;
  if (Request == InsertRecord) INVMOD.InvoiceAdded = 1;
  Logged = RecordChanged() && RequiredFieldsFilled();
  const bool adding = Request == InsertRecord;
  const Level rv = ProcedureWindow::TakeCompleted();
  if (rv != Level::Benign) {
    // The save went back: the billing is not saved (a Cancel still cleans up after it).
    p.BillingSaved = false;
    if (adding) INVMOD.InvoiceAdded = 0;
  }
  if (Response == RequestCompleted && InsertAction == InsertMode::Batch && adding) {
    p.clearFigures();
    p.Wizard.StepNo = 1;
    p.layoutWizard();
  }
  return rv;
}

// Inside the save's transaction: the number is taken now. One the counter gave instead of
// the number asked about (another user took that one meanwhile) and that is already on an
// invoice sends the save back, so the clerk is asked about it on the next OK.
Level BillingForm::ThisWindowClass::takeNumber() {
  if (Request != InsertRecord) return Level::Benign;
  const std::string asked = ARIB.InvoiceNo.clip();
  const InvoiceNumberAtSave t =
      takeInvoiceNumberAtSave(asked, INVMOD.AssignedInvoiceNo, SYS.CheckDuplicateInvoiceNo == 1, ARIB.InvoiceID);
  if (!t.taken.ok) {
    MESSAGE(ERROR() + " Saving Systems");
    return Level::Notify;
  }
  if (!t.taken.changed) return Level::Benign;
  MESSAGE(invoiceNumberChangeText(asked, t.taken.number), "Invoice Number Change", ICON::Information);
  ARIB.InvoiceNo = t.taken.number;
  if (t.duplicate) {
    INVMOD.AssignedInvoiceNo = static_cast<ULong>(std::stoull(t.taken.number));
    return Level::Notify;
  }
  if (!PUT(ARINVB)) {
    MESSAGE(ERROR() + " Saving ARInvB");
    return Level::Notify;
  }
  return Level::Benign;
}

// The retention lines and the activity line go with the billing, in its transaction.
Level BillingForm::ThisWindowClass::SaveCompanions(bool inserted) {
  Level rv = takeNumber();
  if (rv == Level::Benign) rv = saveBillingCompanions(inserted);
  p.CardSaved = rv == Level::Benign;
  return rv;
}

// Closing with a card payment on a billing that was not saved: a payment taken here is
// reversed once the clerk agrees; one the billing had before is kept by saving.
Level BillingForm::ThisWindowClass::TakeCloseEvent() {
  if (p.Card.CloseStopped(p.CardSaved, OriginalRequest)) return Level::Notify;
  return ProcedureWindow::TakeCloseEvent();
}

Level BillingForm::ThisWindowClass::saveBillingCompanions(bool inserted) {
  if (p.retentionBilling() && p.Retention.loaded()) {
    Decimal total;
    if (!p.Retention.saveLines(total)) return Level::Notify;
  }
  if (GLO.LOGUSERACTIVITY == 2 && (inserted || Logged)) {
    CLEAR(ULOG);
    ULOG.UserID = USERID;
    ULOG.Date = TODAY();
    ULOG.Time = CLOCK();
    ULOG.Area = "AR Invoices";
    std::string text = inserted ? "Added billing" : "Changed billing";
    if (!ARIB.InvoiceNo.blank()) text += " #" + ARIB.InvoiceNo.clip();
    text += " for customer (" + std::to_string(ARIB.CustomerID) + ") " + ARC.CustomerName.clip() + " for " +
            trimmed(FORMAT(Decimal(ARIB.Amount), "@n$-18.2"));
    ULOG.Activity = text;
    if (!ADD(USERLOG)) return Level::Notify;
  }
  return Level::Benign;
}

}  // namespace crv::ar::billform
