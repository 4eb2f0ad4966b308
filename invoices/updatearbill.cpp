// The progress and final retention billing form: its wiring here; the window in
// updatearbill_layout.cpp, typing and look-ups in updatearbill_entry.cpp, OK and the save in
// updatearbill_save.cpp.
#include "invoices/updatearbill.h"

#include "frame/formhelpers.h"
#include "invoices/updatearbill_form.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"

namespace crv::ar {

namespace billform {

// The help topic is chosen here from INVMOD.InvoiceType, so the caller must set the type before
// creating the form: 2 gives progress billing, other values final retention billing.
BillingForm::ThisWindowClass::ThisWindowClass(BillingForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARBill"), p(proc) {
  relates({ARINVB, APVENDOR, ARDETB, ARINV, ARINVALIAS, ARINVC, ARRETRECB, CSAUTHB, GLMASTER, IMAGES, SYSTEMS,
           USERFILE, USERLOG, ARBATCH});
  accesses({JCHEADER, ARCUST, ARRETREC, PREMP, NOTES});
  helpTopic(INVMOD.InvoiceType == 2 ? "html/AR_Invoices.htm#ar_progress_billing_screen"
                                    : "html/AR_Invoices.htm#ar_final_retention_billing");
  autoEntry({"?ARIB:ARAccount", "?ARIB:CheckNo", "?ARIB:CheckingAccount", "?ARIB:DepositRef",
             "?ARIB:Description", "?ARIB:InvoiceNo", "?ARIB:JobID", "?ARIB:PurchaseOrderID", "?ARIB:SalesRep",
             "?ARIB:Terms", "?EnteredCustomer"});
  spellWindow(835);
  fieldNavigation({"?OK"});
  wireEntry();
}

Level BillingForm::ThisWindowClass::SetUp() {
  // Comes first because priming a new invoice draws on the company settings in SYS.
  readSettings();
  AddUpdateFile(Relate::get(ARINVB));
  AddHistoryFile(ARIB, History);
  for (const char* id : {"?EnteredCustomer", "?ARIB:Terms", "?ARIB:InvoiceNo", "?ARIB:PurchaseOrderID",
                         "?ARIB:SalesRep", "?ARIB:JobID", "?ARIB:ARAccount", "?ARIB:Prepaid", "?ARIB:InvoiceDate",
                         "?ARIB:DueDate", "?ARIB:PaidDate", "?ARIB:CheckNo", "?ARIB:CheckingAccount",
                         "?ARIB:DepositRef", "?ARIB:Description", "?ARIB:PercentBilled", "?ARIB:RetentionRate",
                         "?ARIB:Amount", "?ARIB:Retention", "?ARIB:Commissionable",
                         "?ARIB:CommissionableAmount", "?ARIB:Memo"})
    AddHistoryField(id);
  // The files saved along with the invoice are named before PrimeUpdate begins the update.
  AddCompanionFile(ARRETRECB);
  AddCompanionFile(USERLOG);
  AddCompanionFile(SYSTEMS);
  OKControl = p.W().feq("?OK");
  CancelControl = p.W().feq("?Cancel");
  // The batch's own ReInsert option decides this, so ARB must already hold the batch when the form
  // opens.
  if (ARB.ReInsert == 1) InsertAction = InsertMode::Batch;
  if (PrimeUpdate() != Level::Benign) return Level::Notify;
  // 5, 6 and 7 are the procedure numbers that CallProcedure answers for UpdateARInvC, images and
  // notes.
  p.Tabs.SetUp(*this, Request, {5, 6, 7});
  return Level::Benign;
}

void BillingForm::ThisWindowClass::readSettings() {
  const db::Read r = readCompanySettings();
  // A failed read is reported and nothing is returned, so callers go on with what SYS holds.
  if (r.failed()) MESSAGE(r.error + " Reading Systems");
}

void BillingForm::ThisWindowClass::Ask() {
  const bool type3 = INVMOD.InvoiceType == 3;
  const char* what = type3 ? "Retention Billing" : "Progress Billing";
  std::string verb = Request == ViewRecord ? "Viewing a " : Request == InsertRecord ? "Adding a " : "Changing a ";
  // Built before the base Ask runs. A new type 2 invoice in batch 12, March, reads "Adding a
  // Progress Billing in Batch (12) March".
  ActionMessage = verb + what + " in Batch (" + std::to_string(ARB.BatchID) + ") " + ARB.Description.clip();
  ProcedureWindow::Ask();
}

void BillingForm::ThisWindowClass::PrimeFields() {
  // Read again at each priming, since with repeated inserts one form can prime several invoices
  // and the settings may have changed in between.
  readSettings();
  if (Request == InsertRecord) {
    ULong proposed = 0;
    ARIB.InvoiceNo = proposeInvoiceNumber(proposed);
    // Kept apart from ARIB.InvoiceNo, so the proposed number is still known after the user types
    // another.
    INVMOD.AssignedInvoiceNo = proposed;
    // The batch's default account wins; the company's is used when the batch has none.
    ARIB.ARAccount = !ARB.ARAccount.blank() ? ARB.ARAccount.str() : SYS.DefaultARAccount.str();
  }
  ARIB.Type = INVMOD.InvoiceType;
  // Invoices hold the batch number as text, so batch 12 is stored as "12". The batch form searches
  // by the same text.
  ARIB.BatchNo = std::to_string(ARB.BatchID);
  primeNoCustomerOrJob();
  p.EnteredCustomer = "";
  p.LocalCustomerName = "";
  p.CustomerCityStateZip = "";
  p.clearFigures();
  ARIB.InvoiceDate = TODAY();
  ARIB.CostCode = "0000000000";
  // Cleared field by field so that a repeated insert does not inherit the previous invoice's
  // shipping address.
  ARIB.ShipToType = "";
  ARIB.ShipToJob = "";
  ARIB.ShipToVendor = 0;
  ARIB.ShipToCustomer = 0;
  ARIB.ShipToName = "";
  ARIB.ShipToAddress1 = "";
  ARIB.ShipToAddress2 = "";
  ARIB.ShipToCity = "";
  ARIB.ShipToState = "";
  ARIB.ShipToZip = "";
  ARIB.Memo = SYS.DefaultInvoiceMemo;
  p.Wizard.StepNo = 1;
  ProcedureWindow::PrimeFields();
  p.CardSaved = false;
  // At the first priming the window is not open yet. It is when another invoice follows on the
  // same form, and the card on screen must then be started afresh.
  if (p.W().isOpen()) p.Card.NewInvoice(p.W());
}

Level BillingForm::ThisWindowClass::TakeEvent() {
  // The base class handles the event first, so the tabs react to its outcome; its result is what
  // the caller gets.
  const Level rv = ProcedureWindow::TakeEvent();
  p.Tabs.AfterEvent(p.W());
  return rv;
}

void BillingForm::ThisWindowClass::Reset(bool force) {
  ProcedureWindow::Reset(force);
  // Skipped while all fields are being accepted, and before there is a window to show the caption
  // on.
  if (!AcceptingAll() && p.W().isOpen()) p.notesCaption();
}

Level BillingForm::ThisWindowClass::Kill() {
  p.Tabs.Closing();
  // Gives up what Retention holds when the form closes without a saved billing. After a save it
  // must stay, and a viewed invoice is left untouched. This runs before the base Kill shuts the
  // form down.
  if (!p.BillingSaved && Request != ViewRecord) p.Retention.release();
  INISetting();
  TEST = 0;
  return ProcedureWindow::Kill();
}

void BillingForm::ThisWindowClass::CallProcedure(int number, Long) {
  // The numbers are a contract with the look-ups and tabs that pass them: 3 and 4 are separate
  // callers sharing the account list, and 5 to 7 match the list given to Tabs in SetUp. An unknown
  // number does nothing.
  switch (number) {
    case 1: openProcedure("BrowseARCust"); break;
    case 2: openProcedure("BROWSEJCHEADER"); break;
    case 3:
    case 4: openProcedure("BROWSEGLMASTER"); break;
    case 5: openProcedure("UpdateARInvC"); break;
    case 6: openProcedure("UPDATEIMAGES"); break;
    case 7: openProcedure("UPDATENOTES"); break;
    default: break;
  }
}

}  // namespace billform

void UpdateARBill() {
  // The form lives for this one call, so its flags and wizard step start fresh each time.
  billform::BillingForm form;
  form();
}

}  // namespace crv::ar
