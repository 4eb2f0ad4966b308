// What typing in the billing form does: the job's figures, the progress amounts worked out
// from each other, the retention to bill, the customer and job look-ups, the commissions and
// the print of the billing. Each control's rule is its own handler (wireEntry).
#include "invoices/updatearbill_form.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar::billform {

// ---- job figures -------------------------------------------------------------------
void BillingForm::clearFigures() {
  // Job and View are emptied first, because showFigures copies its screen fields from them.
  // Freeing RetentionRows empties the list alone: what Retention holds stays assigned, so code
  // that drops a job has to release it, as customerOrJobChanged does.
  Job = billing::JobFigures{};
  View = billing::ContractView{};
  JobReceived = 0;
  TotalBilling = 0;
  NetInvoiceAmount = 0;
  FinalRetentionBilled = 0;
  PercentOfTotalRetention = 0;
  PercentOfRemainingRetention = 0;
  TotalRetentionToBeBilled = 0;
  RetentionRows.FREE();
  showFigures();
}

// Copies one way, from Job and View to the fields on the window. It neither works out a figure nor
// redraws, so Job and View must be filled beforehand and the caller does the DISPLAY.
void BillingForm::showFigures() {
  OriginalContract = Job.original;
  CurrentContract = Job.current;
  BilledToDate = Job.billed;
  Retained = Job.retained;
  JobReceived = Job.received;
  ChangeOrders = View.changeOrders;
  PercentBilled = View.percentBilled;
  PercentRetained = View.percentRetained;
  RemainingToBill = View.remaining;
  PercentRemaining = View.percentRemaining;
}

// Leaves the job's row in the JCH buffer, which callers go on to use for the defaults, the Closed
// and Active flags and the job's customer. A blank job counts as not found and is not looked up.
bool BillingForm::readJob() {
  JCH.JobID = ARIB.JobID;
  return !ARIB.JobID.blank() && Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign;
}

// The job's figures and the defaults a billing takes from it.
void BillingForm::jobFigures(bool opening) {
  if (!readJob()) return;
  // A new billing takes the job's rate over whatever it had; a saved one takes it only while its
  // own rate is zero. With a job default of 10, a saved billing at 5 keeps 5 and a new one gets
  // 10. A job default of zero changes nothing.
  if (JCH.DefaultAIARetainage != 0 && (ARIB.RetentionRate == 0 || ThisWindow.Request == InsertRecord))
    ARIB.RetentionRate = JCH.DefaultAIARetainage;
  Job.original = JCH.OriginalContract;
  Job.current = JCH.CurrentContract;
  Job.billed = JCH.Billed;
  Job.received = JCH.Received;
  Job.retained = JCH.Retained;
  View = billing::contractView(Job);
  TotalBilling = Job.billed;
  // A purchase order already on the billing is kept, while the income account and cost code below
  // are set again each time the job's figures are read, also when a saved billing is opened.
  if (ARIB.PurchaseOrderID.blank()) ARIB.PurchaseOrderID = JCH.DefaultPONumber;
  ARIB.GLAccount = !JCH.IncomeControl.blank() ? JCH.IncomeControl.str() : SYS.DefaultIncomeAccount.str();
  ARIB.CostCode = "0000000000";
  takeJobSalesRep(true);
  showFigures();
  // Comes after Job is filled, because the percentage of total retention is worked out against
  // Job.retained.
  if (retentionBilling()) retentionTotals(opening);
  // The total and the net are fields of the form, so for an opened billing they are rebuilt from
  // the row. With 40,000 billed on the job, an amount of 10,000 and a retention of 1,000, the
  // total shows 50,000 and the net 9,000.
  if (opening && !retentionBilling()) {
    TotalBilling = Job.billed + Decimal(ARIB.Amount);
    NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
  }
  DISPLAY();
}

// ---- progress amounts --------------------------------------------------------------
billing::ProgressAmounts BillingForm::amounts() const {
  // Gathers the progress figures from both places they live, the ARIB row and the form's own
  // fields. store is the reverse, and the handlers run amounts, one billing rule, then store; a
  // figure added to one of the two must be added to the other or it is lost on the way.
  billing::ProgressAmounts a;
  a.percentComplete = Decimal::fromDouble(ARIB.PercentBilled);
  a.retentionRate = Decimal::fromDouble(ARIB.RetentionRate);
  a.totalBilling = TotalBilling;
  a.amount = ARIB.Amount;
  a.retention = ARIB.Retention;
  a.net = NetInvoiceAmount;
  a.commissionable = ARIB.CommissionableAmount;
  return a;
}

void BillingForm::store(const billing::ProgressAmounts& a) {
  ARIB.PercentBilled = a.percentComplete.toDouble();
  ARIB.RetentionRate = a.retentionRate.toDouble();
  TotalBilling = a.totalBilling;
  ARIB.Amount = a.amount;
  ARIB.Retention = a.retention;
  NetInvoiceAmount = a.net;
  ARIB.CommissionableAmount = a.commissionable;
  DISPLAY();
}

// ---- final retention -----------------------------------------------------------------
void BillingForm::retentionTotals(bool opening) {
  // True for a new billing. Together with opening it tells a job just chosen on a new billing from
  // a billing being shown for the first time.
  const bool fresh = ThisWindow.Request == InsertRecord;
  // An assignment still held is given back before the test for a missing customer or job, so
  // clearing either one does not leave invoices assigned.
  if (Retention.loaded()) Retention.release();
  if (ARIB.CustomerID == 0 || ARIB.JobID.blank()) return;
  Retention.load(ARIB.InvoiceID, ARIB.CustomerID, ARIB.JobID.clip(), fresh && !opening);
  // After a job is chosen on a new billing the amount follows what the load assigned; otherwise
  // the amount already in the row is shown.
  FinalRetentionBilled = fresh && !opening ? Retention.assigned() : Decimal(ARIB.Amount);
  percentages();
  fillRetentionRows();
}

// Rebuilds the list from Retention, which holds the real assignment. The rows keep the order of
// Retention.rows(), and ?ChangeRetention depends on that to find the invoice from the row number,
// so the list must not be sorted or filtered here.
void BillingForm::fillRetentionRows() {
  RetentionRows.FREE();
  Decimal total;
  for (const RetentionRow& r : Retention.rows()) {
    RetentionListRow& e = RetentionRows.buffer();
    e.InvoiceNo = r.invoiceNo;
    e.InvoiceDate = r.invoiceDate;
    e.Description = r.description.substr(0, std::min<std::size_t>(30, r.description.size()));
    e.Unbilled = r.available();
    e.ToBeBilled = r.mine;
    RetentionRows.ADD();
    total += r.mine;
  }
  TotalRetentionToBeBilled = total;
  DISPLAY();
}

// Both percentages come from the amount, each on its own base: what can still be billed on the
// invoices, and the whole retention held on the job. They are worked out again whenever the amount
// is accepted, including after a percentage was typed.
void BillingForm::percentages() {
  const Decimal f = FinalRetentionBilled;
  PercentOfRemainingRetention = billing::percentOf(f, Retention.available());
  PercentOfTotalRetention = billing::percentOf(f, Job.retained);
}

void BillingForm::retentionAmountAccepted() {
  // The typed amount is compared with what the invoices still have available, and each case has
  // its own question. The assignment changes only on a Yes; on a No the amount stays as typed and
  // the invoices keep what they had. Zero typed with nothing available asks nothing.
  Decimal f = FinalRetentionBilled;
  const Decimal t = Retention.available();
  if (f > t) {
    MESSAGE("You cannot bill more retention than there is |on the contract.", "Cannot Over Bill Retention",
            ICON::Information);
    // An amount above what is available is not cut down to the maximum but set to zero, in the
    // local copy and on the form.
    f = Decimal(0);
    FinalRetentionBilled = 0;
  } else if (f == t && !t.isZero()) {
    if (MESSAGE("You have selected to bill for all the remaining retention|on this job. Would you like to fully "
                "reconcile all the |billings with outstanding retention?",
                "Fully Reconcile Billings?", ICON::Question, "&Yes|&No") == 1) {
      Retention.assignAll();
      fillRetentionRows();
    }
  } else if (f.isZero() && t.sign() > 0) {
    if (MESSAGE("You have set the billing amount to zero. Would you |like to remove the reconciliation "
                "information from |all the invoices below?",
                "Remove Reconciliation Information?", ICON::Question, "&Yes|&No") == 1) {
      Retention.clearAll();
      fillRetentionRows();
    }
  } else if (f < t && !f.isZero() && !t.isZero()) {
    // The figure from retentionFromTyped replaces the typed one on the form too, so that the
    // question, the split and the field all speak of the same amount.
    f = billing::retentionFromTyped(f, t);
    FinalRetentionBilled = f;
    // The share of the available retention, for the question: 250 of 1,000 gives 250 * 100 / 1,000
    // = 25.00, shown as "25.00%". The leading blanks of the formatted number are trimmed so that
    // they do not show inside the sentence.
    const std::string p = trimmed(FORMAT((f * Decimal(100) / t).rounded(2), "@n8.2"));
    const std::string pct = p + "%";
    if (MESSAGE("You have selected to bill for " + pct + " of the|" + "remaining retention on this job. Would you |" +
                    "like to reconcile " + pct + " of the outstanding |" + "retention on each the invoices below?",
                "Partially Reconcile Billings?", ICON::Question, "&Yes|&No") == 1) {
      Retention.split(f);
      fillRetentionRows();
    }
  }
  // Done for every case, since the amount may have been set to zero or adjusted above.
  percentages();
  DISPLAY();
}

// ---- customer ------------------------------------------------------------------------
bool BillingForm::readCustomer() {
  // Leaves the customer in ARC, where showCustomer, customerChecks and dueDateRule expect it. An
  // id of zero means no customer and is not looked up.
  ARC.CustomerID = ARIB.CustomerID;
  return ARIB.CustomerID != 0 && Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign;
}

void BillingForm::showCustomer() {
  // The comma goes in only when there is a city: "Austin", "TX" and "78701" give "Austin, TX
  // 78701", and without the city "TX 78701".
  std::string line = ARC.City.clip();
  line += line.empty() ? ARC.State.clip() : ", " + ARC.State.clip();
  CustomerCityStateZip = line + " " + ARC.Zip.clip();
  LocalCustomerName = ARC.CustomerName;
  DISPLAY();
}

void BillingForm::dueDateRule() {
  // The due date is left as it stands when there is no invoice date, when the customer has no due
  // days, or when the due type is neither N nor D. ARC must hold the billing's customer.
  if (ARIB.InvoiceDate == 0) return;
  const int days = static_cast<int>(Decimal(ARC.DueDays).toInt64());
  if (days == 0) return;
  if (ARC.DueType == "N" || ARC.DueType == "D") ARIB.DueDate = billing::dueDate(ARIB.InvoiceDate, ARC.DueType.clip(), days);
}

// Expects the customer already read into ARC. The name is shown before the credit hold question so
// that the clerk sees whom it is about, and the customer's terms, due date and sales rep are taken
// only after that question is passed. No customer counts as passed.
bool BillingForm::customerChecks() {
  if (ARIB.CustomerID == 0) return true;
  showCustomer();
  if (!creditHoldAllows("This customer has been placed on credit hold. |Are you sure you wish to enter this invoice at this "
                        "time?",
                        [this] {
                          EnteredCustomer = "";
                          LocalCustomerName = "";
                          CustomerCityStateZip = "";
                        })) {
    // The entry field belongs to the first wizard step, so that step is brought up before the
    // focus goes there. Neither is possible while the window is not open yet.
    if (QuickWindow.isOpen()) {
      wizardTo(1);
      SELECT("?EnteredCustomer");
    }
    return false;
  }
  keepCustomerNameListed(ARC.CustomerID, ARC.CustomerName.view());
  // An inactive customer brings a message but does not stop the billing, unlike a refused credit
  // hold.
  if (ARC.Active == 0)
    MESSAGE(ARC.CustomerName.clip() + " has been marked inactive!", "Inactive Customer Selected", ICON::Information);
  ARIB.Terms = ARC.DueTerms;
  if (ARIB.InvoiceDate != 0) {
    // Differs from dueDateRule: any due type other than N is treated as D here, and zero due days
    // still set a due date.
    ARIB.DueDate = billing::dueDate(ARIB.InvoiceDate, ARC.DueType == "N" ? "N" : "D",
                                    static_cast<int>(Decimal(ARC.DueDays).toInt64()));
  }
  ARIB.SalesRep = ARC.SalesRep;
  DISPLAY();
  return true;
}

void BillingForm::popUpNotes() {
  // The notes are collected first and shown after the walk, so no message box waits for the clerk
  // in the middle of reading the file. Notes read before a failure are still shown.
  std::vector<std::pair<std::string, std::string>> notes;
  const Long customer = ARIB.CustomerID;
  const db::Read r = db::forEach(
      &NOTES_Rec::KEYCUSTOMERID, [customer](NOTES_Rec& k) { k.CustomerID = customer; },
      [customer](const NOTES_Rec& n) { return n.CustomerID == customer; },
      [&](const NOTES_Rec& n) {
        if (n.RemindType == 1 || n.RemindType == 3) notes.emplace_back(n.Heading.clip(), n.Note.clip());
      });
  if (r.failed()) MESSAGE(r.error + " Reading Notes");
  for (const auto& [heading, note] : notes)
    MESSAGE(heading + "|" + wrapNote(note), "Important Customer Note", "~bell.ico");
}

// ---- commissions ---------------------------------------------------------------------
void BillingForm::fillCommissions() {
  Commissions.FREE();
  Decimal total;
  const Long invoice = ARIB.InvoiceID;
  // Kept apart from the result of the walk so that the message names the file that failed. An
  // employee read that fails stops the walk; an employee that is merely not found does not.
  db::Read failed;
  const db::Read walked = db::forEach(
      &ARINVC_Rec::KEYINVOICEID, [invoice](ARINVC_Rec& k) { k.InvoiceID = invoice; },
      [invoice](const ARINVC_Rec& c) { return c.InvoiceID == invoice; },
      [&](const ARINVC_Rec& c) {
        // Returning true passes over a posted line and goes on; false would end the walk and lose
        // the lines after it.
        if (c.InvoicePosted != 0) return true;
        PREMP_Rec e;
        const UShort employee = static_cast<UShort>(c.EmployeeID);
        const db::Read known =
            db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [employee](PREMP_Rec& k) { k.EmployeeID = employee; });
        if (known.failed()) {
          failed = known;
          return false;
        }
        CommissionRow& r = Commissions.buffer();
        // An employee who is not on file still gets a row, with the number alone in brackets, so
        // the commission stays visible and counts in the total.
        r.Employee = '(' + std::to_string(c.EmployeeID) + ") " + (known ? e.FullName.clip() : std::string());
        r.Amount = c.CommissionAmount;
        r.CommissionID = c.CommissionID;
        Commissions.ADD();
        total += c.CommissionAmount;
        return true;
      });
  if (walked.failed()) MESSAGE(walked.error + " Reading ARInvC");
  else if (failed.failed()) MESSAGE(failed.error + " Reading PREmp");
  TotalCommission = total;
  W()["?Tab:Commission"].fontStyle(Commissions.RECORDS() > 0 ? FONT::Bold : FONT::Regular);
  DISPLAY();
}

// "&Print Billing": the billing as it stands on screen, without the checks of OK. A billing
// not yet saved is written for the print only and taken out again, so that Cancel still
// leaves nothing behind and OK still adds it.
void BillingForm::printBilling() {
  // Brings the window's values into the row before it is copied and written. For a final retention
  // the amount is in FinalRetentionBilled, so it has to be moved into ARIB.Amount as well.
  ThisWindow.Update();
  if (retentionBilling()) ARIB.Amount = Decimal(FinalRetentionBilled);
  const Long id = ARIB.InvoiceID;
  // A copy of the row as typed, because the print works through shared buffers. An unsaved billing
  // is put back from it at the end.
  const ARINVB_Rec onScreen = ARIB;
  auto byId = [id](ARINVB_Rec& k) { k.InvoiceID = id; };
  // Whether the billing is on file decides between updating and adding, so it is asked of the file
  // itself. A failed look-up answers neither way, and nothing is written or printed then.
  const db::Read known = db::exists(&ARINVB_Rec::KEYINVOICEID, byId);
  if (known.failed()) {
    MESSAGE(known.error + " Reading ARInvB");
    return;
  }
  const bool saved = static_cast<bool>(known);
  bool written = false;
  if (saved) {
    // For a billing already on file the values on screen are written to its own row and stay there
    // after the print. A failed write brings a message, and the print still goes ahead.
    written = Access::get(ARINVB).TryUpdate() == Level::Benign;
    if (!written) MESSAGE(ERROR() + " Saving ARInvB");
  } else {
    ARINVB_Rec row = onScreen;
    const db::Read added = db::add(row);
    written = static_cast<bool>(added);
    if (!written) MESSAGE(added.error + " Saving ARInvB");
  }
  INVMOD.AssignInvoiceNumber = "N";
  // The procedure opened next gets the invoice id with 0.9 added, so 1234 is passed as 1234.9. It
  // has to be set right before the call, since the variable is shared; commission sets it too.
  DECIMALVARIABLE = Decimal(id) + Decimal::fromText("0.9");
  openProcedure("ARInvoiceServer");
  if (saved) {
    // The row is read afresh after the print, so the form goes on with what is on file now.
    // Clearing first leaves no value from before in the buffer if the read fails.
    CLEAR(ARIB);
    ARIB.InvoiceID = id;
    if (Access::get(ARINVB).TryFetch(ARIB.KEYINVOICEID) != Level::Benign) MESSAGE(ERROR() + " Getting ARInvB");
  } else {
    // Removes the row only if this print added it. When the add failed, a row under this id would
    // not be this print's to delete.
    if (written) {
      const db::Read gone = db::remove(&ARINVB_Rec::KEYINVOICEID, byId);
      if (gone.failed()) MESSAGE(gone.error + " Deleting ARInvB");
    }
    ARIB = onScreen;
  }
  // The right click menu turns the preview off for a single print; it is turned back on here for
  // the next one.
  if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  DISPLAY();
}

// The customer's id was given: found, or picked from the list.
Level BillingForm::ThisWindowClass::customerId() {
  // An unknown id opens the customer list, and leaving the list without a choice puts the clerk
  // back in the entry field. The picked customer comes back in ARC.
  if (!p.readCustomer()) {
    ARC.CustomerID = ARIB.CustomerID;
    if (!choose(1)) {
      SELECT("?EnteredCustomer");
      return Level::Notify;
    }
    ARIB.CustomerID = ARC.CustomerID;
  }
  p.EnteredCustomer = std::to_string(ARIB.CustomerID);
  // The checks come before the notes and the retention, so a customer refused for credit hold
  // shows no notes and gets no invoices assigned.
  if (!p.customerChecks()) return Level::Notify;
  p.popUpNotes();
  TEST = ARIB.CustomerID;
  customerOrJobChanged();
  DISPLAY();
  return Level::Benign;
}

// The typed customer: a number, or the start of an active customer's name (several: the
// name list drops open to choose). A text that names nobody opens the customer list.
Level BillingForm::ThisWindowClass::enteredCustomer() {
  if (!typedInvoiceCustomer(p.EnteredCustomer, p.LocalCustomerName, false)) return Level::Benign;
  return customerId();
}

// The name list got the focus while the entry holds text not taken: that text is read
// first, with inactive customers counted too.
void BillingForm::ThisWindowClass::nameListSelected() {
  if (!nameListPending(p.EnteredCustomer.view(), ARIB.CustomerID)) return;
  if (typedInvoiceCustomer(p.EnteredCustomer, p.LocalCustomerName, true)) customerId();
}

// A new final retention billing follows its customer and job: the first job's invoices are
// given back before the next job's are assigned.
void BillingForm::ThisWindowClass::customerOrJobChanged() {
  if (!p.retentionBilling()) return;
  // Accepting the same customer and job again must not load again: retentionTotals would release
  // the assignment and the clerk's changes to single invoices would be lost.
  if (ARIB.CustomerID == p.SavedCustomerID && ARIB.JobID == p.SavedJobID && p.Retention.loaded()) return;
  p.SavedCustomerID = ARIB.CustomerID;
  p.SavedJobID = ARIB.JobID;
  if (!ARIB.JobID.blank() && p.readJob()) {
    // Releasing the former job's invoices happens inside, in retentionTotals. Without a readable
    // job that path is not taken, so the branch below releases them itself.
    p.jobFigures(false);
  } else if (p.Retention.loaded()) {
    p.Retention.release();
    p.FinalRetentionBilled = 0;
    p.fillRetentionRows();
  }
}

// Reads the typed text as a job id first, then through jobByName, and last opens the job list. The
// job found must then pass the Closed and Active tests before the billing takes anything from it.
Level BillingForm::ThisWindowClass::jobAccepted() {
  const std::string typed = ARIB.JobID.clip();
  if (!typed.empty() && !p.readJob()) {
    Window& w = p.W();
    const Control& field = w["?ARIB:JobID"];
    bool named = false;
    // The place for the job choice travels as one number, the horizontal position before the
    // decimal point and the vertical one in thousandths: 155 and 140 give 155.14.
    const std::string chosen =
        jobByName(typed, w.x() + field.x() + 5 + (w.y() + field.y() + 30) / 1000.0, named);
    if (named) {
      ARIB.JobID = chosen;
      if (ARIB.JobID.blank()) {
        SELECT("?ARIB:JobID");
        return Level::Notify;
      }
    }
  }
  // Reached with an id still unknown after the name was tried. The list is the last resort, and
  // leaving it without a choice keeps the clerk on the field.
  if (!ARIB.JobID.blank() && !p.readJob()) {
    JCH.JobID = ARIB.JobID;
    if (!choose(2)) {
      SELECT("?ARIB:JobID");
      return Level::Notify;
    }
    ARIB.JobID = JCH.JobID;
  }
  if (ARIB.JobID.blank()) return Level::Benign;
  // The name search or the list may have come in between, so the job is read again: the tests
  // below look at JCH and must see the job now in ARIB.
  p.readJob();
  if (JCH.Closed == 1) {
    BEEP(SOUND::SystemExclamation);
    MESSAGE("Job " + ARIB.JobID.clip() + " is closed to new transactions, |" + "please select a different Job ID.",
            "Job is Closed", ICON::Exclamation);
    ARIB.JobID = "";
    DISPLAY();
    SELECT("?ARIB:JobID");
    return Level::Notify;
  }
  // A closed job is refused outright, while an inactive one can still be used if the clerk says
  // Yes. Both refusals empty the job field.
  if (JCH.Active == 0) {
    BEEP(SOUND::SystemExclamation);
    if (MESSAGE("Job " + ARIB.JobID.clip() + " has been marked 'Inactive', |" +
                    "are you sure you want to assign this invoice to this job",
                "Assign to Inactive Job?", ICON::Question, "&Yes|&No") != 1) {
      ARIB.JobID = "";
      DISPLAY();
      SELECT("?ARIB:JobID");
      return Level::Notify;
    }
  }
  // Has to run before customerOrJobChanged: it can give the billing the job's customer, and
  // without a customer retentionTotals loads nothing.
  associate();
  customerOrJobChanged();
  // A final retention billing got its figures in customerOrJobChanged, if anything changed; a
  // progress billing gets them here.
  if (!p.retentionBilling()) p.jobFigures(false);
  p.SavedJobID = ARIB.JobID;
  DISPLAY();
  return Level::Benign;
}

void BillingForm::ThisWindowClass::associate() {
  p.readJob();
  // A billing without a customer takes the job's, with the same credit hold check as a typed one.
  // The question about tying customer and job together is for a billing that already has a
  // customer, or a job that has none.
  if (ARIB.CustomerID == 0 && JCH.CustomerID != 0) {
    ARIB.CustomerID = JCH.CustomerID;
    if (p.readCustomer()) {
      p.EnteredCustomer = std::to_string(ARIB.CustomerID);
      if (p.customerChecks()) TEST = ARIB.CustomerID;
    }
    return;
  }
  offerCustomerJobAssociation(ARIB.CustomerID, true);
}

// Serves the typed field and its look-up button for both accounts. account is a reference into
// ARIB, so a choice from the list goes straight into the row.
Level BillingForm::ThisWindowClass::accountField(bool receivable, bool button) {
  auto& account = receivable ? ARIB.ARAccount : ARIB.CheckingAccount;
  if (button) {
    Update();
    ReportFilter = receivable ? "Receivable Accounts" : "Checking Accounts";
  }
  GLM.Account = account;
  // The button opens the list in any case; a typed account does so only when it is not on file,
  // and an empty one is accepted. Leaving the list keeps the account unchanged after the button,
  // but sends the clerk back to the field after typing.
  if (button || (!account.blank() && Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign)) {
    if (choose(receivable ? 3 : 4)) {
      account = GLM.Account;
    } else if (!button) {
      SELECT(receivable ? "?ARIB:ARAccount" : "?ARIB:CheckingAccount");
      return Level::Notify;
    }
  }
  DISPLAY();
  return Level::Benign;
}

// The rules of the controls, each its own. A date left empty takes today's (the due date its
// rule) when its field is entered; typing in a field fills, looks up or lays out again.
void BillingForm::ThisWindowClass::wireEntry() {
  onSelected("?ARIB:JobID", [this] { p.SavedJobID = ARIB.JobID; });
  onSelected("?LocalCustomerName", [this] { nameListSelected(); });
  onSelected("?ARIB:InvoiceDate", [] {
    if (ARIB.InvoiceDate == 0) CHANGE("?ARIB:InvoiceDate", Value(static_cast<long long>(TODAY().value)));
  });
  onSelected("?ARIB:DueDate", [this] {
    if (ARIB.DueDate != 0) return;
    p.dueDateRule();
    DISPLAY("?ARIB:DueDate");
  });
  onSelected("?ARIB:PaidDate", [] {
    if (ARIB.PaidDate == 0) CHANGE("?ARIB:PaidDate", Value(static_cast<long long>(TODAY().value)));
  });
  onSelected("?ARIB:PercentBilled", [this] {
    if (ARIB.PercentBilled != 0) return;
    // Two figures share this name: the form's PercentBilled is what the job has billed so far,
    // ARIB's is the percentage on this billing. The first is offered as the starting point, and
    // the amounts follow once the field is accepted.
    ARIB.PercentBilled = Decimal(p.PercentBilled).toDouble();
    DISPLAY("?ARIB:PercentBilled");
  });

  // ---- customer and job
  onEntered("?EnteredCustomer", [this] { return enteredCustomer(); });
  onEntered("?Card", [this] {
    Update();
    p.Card.Pressed(p.W(), Request, p.NetInvoiceAmount, Decimal(0));
  });
  onEntered("?LookupCustomer", [this] {
    Update();
    ARC.CustomerID = ARIB.CustomerID;
    if (choose(1)) {
      ARIB.CustomerID = ARC.CustomerID;
      customerId();
    }
  });
  onEntered("?LocalCustomerName", [this] {
    const Long id = customerOfNameRow(CHOICE("?LocalCustomerName"));
    if (!id) return Level::Benign;
    ARIB.CustomerID = id;
    return customerId();
  });
  onEntered("?More", [] {
    std::string text = ARC.CustomerName.clip() + "|" + ARC.Address.clip() + "|";
    if (!ARC.Address2.blank()) text += ARC.Address2.clip() + "|";
    text += ARC.City.clip() + ", " + ARC.State.clip() + "  " + ARC.Zip.clip() + "|";
    text += "||Phone: " + ARC.Phone.clip() + "|Fax: " + ARC.Fax.clip();
    MESSAGE(text, "Additional Customer Information", ICON::Information);
  });
  onEntered("?Envelope", [] {
    std::string owner = "ARCust";
    // The owner's file name is padded to ten characters so that the id starts at a fixed place:
    // "ARCust", four blanks, then the customer's number.
    owner.resize(10, ' ');
    ReportFilter = owner + std::to_string(ARIB.CustomerID);
    openProcedure("BROWSEENVELOPE");
  });
  onEntered("?ARIB:JobID", [this] { return jobAccepted(); });
  onEntered("?LookupJob", [this] {
    Update();
    JCH.JobID = ARIB.JobID;
    if (!choose(2)) return Level::Benign;
    ARIB.JobID = JCH.JobID;
    return jobAccepted();
  });

  // ---- header
  onEntered("?ARIB:ARAccount", [this] { return accountField(true, false); });
  onEntered("?LookupARAccount", [this] { return accountField(true, true); });
  onEntered("?ARIB:CheckingAccount", [this] { return accountField(false, false); });
  onEntered("?LookupCash", [this] { return accountField(false, true); });
  onEntered("?ARIB:Prepaid", [this] {
    if (ARIB.Prepaid) {
      readSettings();
      ARIB.CheckingAccount = SYS.DefaultCashAccount;
    }
    prepaidLayout();
    DISPLAY();
  });
  onEntered("?ARIB:InvoiceDate", [this] {
    p.dueDateRule();
    DISPLAY();
  });
  for (auto [button, date] : {std::pair{"?CalInvoiceDate", &ARIB.InvoiceDate}, std::pair{"?CalDueDate", &ARIB.DueDate},
                              std::pair{"?CalPaidDate", &ARIB.PaidDate}}) {
    // The capture copies the pointer itself, since the loop variable is gone by the time the
    // button is pressed. It points at a date in the shared ARIB buffer. The rules below are
    // captured by copy for the same reason.
    onEntered(button, [date = date] {
      CalendarClass cal;
      if (cal.Ask("Select a Date", *date) == RequestCompleted) *date = cal.SelectedDate;
      DISPLAY();
    });
  }
  onEntered("?LookupMemo", [this] {
    Update();
    pickInvoiceMemo();
    DISPLAY("?ARIB:Memo");
  });

  // ---- progress amounts: each figure typed works out the others
  using Rule = void (*)(billing::ProgressAmounts&, const billing::JobFigures&);
  for (auto [field, rule] : {std::pair<const char*, Rule>{"?ARIB:PercentBilled", &billing::fromPercentComplete},
                             std::pair<const char*, Rule>{"?TotalBilling", &billing::fromTotalBilling},
                             std::pair<const char*, Rule>{"?ARIB:Amount", &billing::fromAmount}}) {
    onEntered(field, [this, rule = rule] {
      auto a = p.amounts();
      rule(a, p.Job);
      p.store(a);
    });
  }
  onEntered("?ARIB:RetentionRate", [this] {
    auto a = p.amounts();
    billing::fromRetentionRate(a);
    p.store(a);
  });
  onEntered("?ARIB:Retention", [this] {
    auto a = p.amounts();
    billing::fromRetention(a);
    p.store(a);
  });

  // ---- final retention
  onEntered("?PercentOfTotalRetention", [this] {
    // The percentage becomes an amount and then goes through the same questions as a typed amount:
    // 12.5 percent of 4,000 retained is 500.00. The field below does the same on what is still
    // available.
    p.FinalRetentionBilled = (p.Job.retained * Decimal(p.PercentOfTotalRetention) / Decimal(100)).rounded(2);
    p.retentionAmountAccepted();
  });
  onEntered("?PercentOfRemainingRetention", [this] {
    p.FinalRetentionBilled = (p.Retention.available() * Decimal(p.PercentOfRemainingRetention) / Decimal(100)).rounded(2);
    p.retentionAmountAccepted();
  });
  onEntered("?FinalRetentionBilled", [this] { p.retentionAmountAccepted(); });
  onEntered("?ChangeRetention", [this] {
    const int row = CHOICE("?RetentionList");
    if (row <= 0) return;
    // The list counts its rows from 1 and the assignment from 0. The row is selected again
    // afterwards because refilling the list rebuilds it.
    p.Retention.setRow(static_cast<std::size_t>(row - 1), p.EditRetention);
    p.fillRetentionRows();
    p.W()["?RetentionList"].setSelected(row);
  });

  // ---- commissions
  onEntered("?ARIB:Commissionable", [this] { p.W()["?Group:Commission"].disable(ARIB.Commissionable == 0); });
  onEntered("?UpdateFromTotal", [] {
    ARIB.CommissionableAmount = ARIB.Amount;
    DISPLAY();
  });
  onEntered("?InsertCommission", [this] { commission(InsertRecord); });
  onEntered("?ChangeCommission", [this] { commission(ChangeRecord); });
  onEntered("?DeleteCommission", [this] { commission(DeleteRecord); });

  // ---- buttons
  onEntered("?PrintBilling", [this] { p.printBilling(); });
  onEntered("?Wizard", [this] {
    p.Wizard.StepNo = 1;
    p.layoutWizard();
  });
  onEntered("?Back", [this] { p.Wizard.Back(); });
  onEntered("?Next", [this] { p.Wizard.Next(); });
  onEntered("?Help", [] { PRESSKEY(KEY::F1); });
}

void BillingForm::ThisWindowClass::commission(Long request) {
  if (Request == ViewRecord) return;
  // The commission form works on the ARIC buffer, so the chosen line is read into it first; a new
  // line starts empty except for the invoice it belongs to. With no row chosen, or a line no
  // longer on file, nothing opens.
  if (request != InsertRecord) {
    const int row = CHOICE("?CommissionList");
    if (row < 1 || row > p.Commissions.RECORDS()) return;
    ARIC.CommissionID = p.Commissions.entry(row).CommissionID;
    if (Access::get(ARINVC).TryFetch(ARIC.KEYCOMMISSIONID) != Level::Benign) return;
  } else {
    CLEAR(ARIC);
    ARIC.InvoiceID = ARIB.InvoiceID;
  }
  Update();
  DECIMALVARIABLE = 0;
  Run(5, request);
  p.fillCommissions();
}

// Ctrl + click sets a field's case, a right click on Print Billing offers where to print,
// files dropped on the attachments tab are attached.
Level BillingForm::ThisWindowClass::TakeFieldEvent() {
  Window& w = p.W();
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::PreAlertKey &&
      (ev.key == KEY::Ctrl + KEY::MouseLeft || (ev.key == KEY::MouseRight && ev.field == w.feq("?PrintBilling"))))
    return Level::Notify;
  if (ev.event == EVENT::AlertKey && ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(w, ev.field))
    return Level::Notify;
  if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == w.feq("?PrintBilling")) {
    const int choice = POPUP(ar::kPrintMenu);
    // Choice 2 prints without the preview, and printBilling switches the preview back on
    // afterwards. Closing the menu without a choice prints nothing.
    if (choice == 2) GLO.PRINTPREVIEW = 0;
    if (choice == 1 || choice == 2) p.printBilling();
    return Level::Notify;
  }
  if (ev.event == EVENT::Drop) {
    if (!ev.files.empty() && CHOICE("?Sheet") == 4) p.Tabs.Dropped(w, ev.files);
    return Level::Notify;
  }
  return ProcedureWindow::TakeFieldEvent();
}

Level BillingForm::ThisWindowClass::TakeNewSelection() {
  Window& w = p.W();
  // The window accepts files only while the fourth tab is in front and the billing is not just
  // being viewed, so the drop target is set anew on each change of tab.
  if (FIELD() == w.feq("?Sheet")) w.dropId(CHOICE("?Sheet") == 4 && Request != ViewRecord ? "~FILE" : "");
  return ProcedureWindow::TakeNewSelection();
}

}  // namespace crv::ar::billform
