#include "invoices/updatearbill.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "invoices/billingmath.h"
#include "invoices/invoicecard.h"
#include "invoices/invoicedata.h"
#include "invoices/invoiceheader.h"
#include "invoices/invoicemodule.h"
#include "invoices/invoicestate.h"
#include "invoices/invoicetabs.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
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
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

constexpr std::string_view kWizardKey = "ARBillingEntryWizard";

// One row of the retention reconciliation list.
struct RetentionListRow {
  Str<15> InvoiceNo;
  Date InvoiceDate;
  Str<30> Description;
  Dec<15, 2> Unbilled;
  Dec<15, 2> ToBeBilled;
};

// One commission line of the billing.
struct CommissionRow {
  Str<60> Employee;
  Dec<15, 2> Amount;
  Long CommissionID = 0;
};

std::string plain(const Decimal& v) { return v.toString(2); }

std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// Wraps a note for a message box: a blank at every 50th character or after becomes a break.
std::string wrapNote(std::string note) {
  std::size_t mark = 50;
  std::size_t i = mark;
  while (i < note.size()) {
    if (note[i] == ' ') {
      note[i] = '|';
      mark = i + 50;
      i = mark;
    } else {
      ++i;
    }
  }
  return note;
}

class BillingForm {
 public:
  BillingForm() { build(); }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window& W() { return QuickWindow; }
  bool retentionBilling() const { return INVMOD.InvoiceType == 3; }

  void build();

  // ---- job figures -------------------------------------------------------------------
  void clearFigures() {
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
  void showFigures() {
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
  bool readJob() {
    JCH.JobID = ARIB.JobID;
    return !ARIB.JobID.blank() && Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign;
  }
  // The job's figures and the defaults a billing takes from it.
  void jobFigures(bool opening) {
    if (!readJob()) return;
    if (JCH.DefaultAIARetainage != 0 && (ARIB.RetentionRate == 0 || ThisWindow.Request == InsertRecord))
      ARIB.RetentionRate = JCH.DefaultAIARetainage;
    Job.original = JCH.OriginalContract;
    Job.current = JCH.CurrentContract;
    Job.billed = JCH.Billed;
    Job.received = JCH.Received;
    Job.retained = JCH.Retained;
    View = billing::contractView(Job);
    TotalBilling = Job.billed;
    if (ARIB.PurchaseOrderID.blank()) ARIB.PurchaseOrderID = JCH.DefaultPONumber;
    ARIB.GLAccount = !JCH.IncomeControl.blank() ? JCH.IncomeControl.str() : SYS.DefaultIncomeAccount.str();
    ARIB.CostCode = "0000000000";
    ARIB.SalesRep = JCH.Salesman;
    showFigures();
    if (retentionBilling()) retentionTotals(opening);
    if (opening && !retentionBilling()) {
      TotalBilling = Job.billed + Decimal(ARIB.Amount);
      NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
    }
    DISPLAY();
  }

  // ---- progress amounts --------------------------------------------------------------
  billing::ProgressAmounts amounts() const {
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
  void store(const billing::ProgressAmounts& a) {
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
  void retentionTotals(bool opening) {
    const bool fresh = ThisWindow.Request == InsertRecord;
    if (Retention.loaded()) Retention.release();
    if (ARIB.CustomerID == 0 || ARIB.JobID.blank()) return;
    Retention.load(ARIB.InvoiceID, ARIB.CustomerID, ARIB.JobID.clip(), fresh && !opening);
    FinalRetentionBilled = fresh && !opening ? Retention.assigned() : Decimal(ARIB.Amount);
    percentages();
    fillRetentionRows();
  }
  void fillRetentionRows() {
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
  void percentages() {
    const Decimal f = FinalRetentionBilled;
    PercentOfRemainingRetention = billing::percentOf(f, Retention.available());
    PercentOfTotalRetention = billing::percentOf(f, Job.retained);
  }
  void retentionAmountAccepted() {
    Decimal f = FinalRetentionBilled;
    const Decimal t = Retention.available();
    if (f > t) {
      MESSAGE("You cannot bill more retention than there is |on the contract.", "Cannot Over Bill Retention",
              ICON::Information);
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
      f = billing::retentionFromTyped(f, t);
      FinalRetentionBilled = f;
      const std::string p = trimmed(FORMAT((f * Decimal(100) / t).rounded(2), "@n8.2"));
      const std::string pct = p + "%";
      if (MESSAGE("You have selected to bill for " + pct + " of the|" + "remaining retention on this job. Would you |" +
                      "like to reconcile " + pct + " of the outstanding |" + "retention on each the invoices below?",
                  "Partially Reconcile Billings?", ICON::Question, "&Yes|&No") == 1) {
        Retention.split(f);
        fillRetentionRows();
      }
    }
    percentages();
    DISPLAY();
  }

  // ---- customer ------------------------------------------------------------------------
  bool readCustomer() {
    ARC.CustomerID = ARIB.CustomerID;
    return ARIB.CustomerID != 0 && Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign;
  }
  void showCustomer() {
    std::string line = ARC.City.clip();
    line += line.empty() ? ARC.State.clip() : ", " + ARC.State.clip();
    CustomerCityStateZip = line + " " + ARC.Zip.clip();
    LocalCustomerName = ARC.CustomerName;
    DISPLAY();
  }
  void dueDateRule() {
    if (ARIB.InvoiceDate == 0) return;
    const int days = static_cast<int>(Decimal(ARC.DueDays).toInt64());
    if (days == 0) return;
    if (ARC.DueType == "N" || ARC.DueType == "D") ARIB.DueDate = billing::dueDate(ARIB.InvoiceDate, ARC.DueType.clip(), days);
  }
  void customerChecks() {
    if (ARIB.CustomerID == 0) return;
    showCustomer();
    if (ARC.CreditHold == 1 &&
        MESSAGE("This customer has been placed on credit hold. |Are you sure you wish to enter this invoice at this "
                "time?",
                "Credit Hold Warning", ICON::Question, "&No|&Yes") != 2)
      return;
    keepCustomerNameListed(ARC.CustomerID, ARC.CustomerName.view());
    if (ARC.Active == 0)
      MESSAGE(ARC.CustomerName.clip() + " has been marked inactive!", "Inactive Customer Selected", ICON::Information);
    ARIB.Terms = ARC.DueTerms;
    if (ARIB.InvoiceDate != 0) {
      ARIB.DueDate = billing::dueDate(ARIB.InvoiceDate, ARC.DueType == "N" ? "N" : "D",
                                      static_cast<int>(Decimal(ARC.DueDays).toInt64()));
    }
    ARIB.SalesRep = ARC.SalesRep;
    DISPLAY();
  }
  void popUpNotes() {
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
  void fillCommissions() {
    Commissions.FREE();
    Decimal total;
    const Long invoice = ARIB.InvoiceID;
    db::Read failed;
    const db::Read walked = db::forEach(
        &ARINVC_Rec::KEYINVOICEID, [invoice](ARINVC_Rec& k) { k.InvoiceID = invoice; },
        [invoice](const ARINVC_Rec& c) { return c.InvoiceID == invoice; },
        [&](const ARINVC_Rec& c) {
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
          r.Employee = "(" + std::to_string(c.EmployeeID) + ") " + (known ? e.FullName.clip() : std::string());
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

  // ---- notes --------------------------------------------------------------------------
  void notesCaption() { Tabs.Marks(W(), "", "?Tab:Attachments", "?Tab:Notes"); }

  // "&Print Billing": the billing as it stands on screen, without the checks of OK. A billing
  // not yet saved is written for the print only and taken out again, so that Cancel still
  // leaves nothing behind and OK still adds it.
  void printBilling() {
    ThisWindow.Update();
    if (retentionBilling()) ARIB.Amount = Decimal(FinalRetentionBilled);
    const Long id = ARIB.InvoiceID;
    const ARINVB_Rec onScreen = ARIB;
    auto byId = [id](ARINVB_Rec& k) { k.InvoiceID = id; };
    const db::Read known = db::exists(&ARINVB_Rec::KEYINVOICEID, byId);
    if (known.failed()) {
      MESSAGE(known.error + " Reading ARInvB");
      return;
    }
    const bool saved = static_cast<bool>(known);
    bool written = false;
    if (saved) {
      written = Access::get(ARINVB).TryUpdate() == Level::Benign;
      if (!written) MESSAGE(ERROR() + " Saving ARInvB");
    } else {
      ARINVB_Rec row = onScreen;
      const db::Read added = db::add(row);
      written = static_cast<bool>(added);
      if (!written) MESSAGE(added.error + " Saving ARInvB");
    }
    INVMOD.AssignInvoiceNumber = "N";
    DECIMALVARIABLE = Decimal(id) + Decimal::fromText("0.9");
    openProcedure("ARInvoiceServer");
    if (saved) {
      CLEAR(ARIB);
      ARIB.InvoiceID = id;
      if (Access::get(ARINVB).TryFetch(ARIB.KEYINVOICEID) != Level::Benign) MESSAGE(ERROR() + " Getting ARInvB");
    } else {
      if (written) {
        const db::Read gone = db::remove(&ARINVB_Rec::KEYINVOICEID, byId);
        if (gone.failed()) MESSAGE(gone.error + " Deleting ARInvB");
      }
      ARIB = onScreen;
    }
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
    DISPLAY();
  }

  InvoiceTabs Tabs;
  CaseChoices Case{{{"?ARIB:Description", "ARIB:Description"},
                    {"?ARIB:InvoiceNo", "ARIB:InvoiceNo"},
                    {"?ARIB:PurchaseOrderID", "ARIB:PurchaseOrderID"},
                    {"?ARIB:Terms", "ARIB:Terms"}}};

  // ---- wizard --------------------------------------------------------------------------
  GroupWizard Wizard{std::string(kWizardKey),
                     {{"?Group:Customer", {"?Group:Customer"}, "?EnteredCustomer"},
                      {"?Group:Header", {"?Group:Header"}, "?ARIB:InvoiceNo"},
                      {"", {"?Sheet"}, "?Sheet"}},
                     {"?Legend", "?Mark1", "?Mark2", "?Mark3"}};
  void layoutWizard() { Wizard.Show(); }
  void wizardTo(int step) { Wizard.Go(step); }

  // ---- fields --------------------------------------------------------------------------
  Str<10> EnteredCustomer;
  Str<50> LocalCustomerName;
  Str<60> CustomerCityStateZip;
  Dec<15, 2> OriginalContract, CurrentContract, BilledToDate, Retained, JobReceived, ChangeOrders, RemainingToBill;
  Dec<7, 2> PercentBilled, PercentRetained, PercentRemaining;
  Dec<15, 2> TotalBilling, NetInvoiceAmount;
  Dec<7, 2> PercentOfTotalRetention, PercentOfRemainingRetention;
  Dec<15, 2> FinalRetentionBilled, TotalRetentionToBeBilled, EditRetention;
  Dec<15, 2> TotalCommission;
  bool BillingSaved = false;
  // A card payment freezes the amounts, the customer and pre-paid until it is voided.
  InvoiceCardButton Card{{{"?ARIB:PercentBilled", "?ARIB:RetentionRate", "?TotalBilling", "?ARIB:Amount",
                           "?ARIB:Retention", "?FinalRetentionBilled", "?ARIB:Prepaid", "?EnteredCustomer",
                           "?LookupCustomer", "?LocalCustomerName"},
                          {},
                          "Please enter a billing amount first before processing credit card.",
                          false}};
  bool CardSaved = false;  // the billing on the form was saved
  Str<10> SavedJobID;
  Long SavedCustomerID = 0;
  billing::JobFigures Job;
  billing::ContractView View;
  RetentionAssignment Retention;

  Queue<RetentionListRow> RetentionRows;
  QueueSource<RetentionListRow> RetentionSource = [this] {
    QueueSource<RetentionListRow> src(RetentionRows);
    src.field(&RetentionListRow::InvoiceNo)
        .field(&RetentionListRow::InvoiceDate)
        .field(&RetentionListRow::Description)
        .field(&RetentionListRow::Unbilled)
        .field(&RetentionListRow::ToBeBilled);
    return src;
  }();
  Queue<CommissionRow> Commissions;
  QueueSource<CommissionRow> CommissionSource = [this] {
    QueueSource<CommissionRow> src(Commissions);
    src.field(&CommissionRow::Employee).field(&CommissionRow::Amount);
    return src;
  }();
  QueueSource<CustomerNameEntry> NameSource = [] {
    QueueSource<CustomerNameEntry> src(*MOD.CustomerNames);
    src.field(&CustomerNameEntry::CustomerName);
    return src;
  }();
  static inline thread_local FieldHistory<ARINVB_Rec> History;

  Window QuickWindow{"P835$QUICKWINDOW", "Progress Billing"};

  struct ThisWindowClass : ProcedureWindow {
    BillingForm& p;
    explicit ThisWindowClass(BillingForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARBill"), p(proc) {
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
    }

    Level SetUp() override {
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
      AddCompanionFile(ARRETRECB);
      AddCompanionFile(USERLOG);
      AddCompanionFile(SYSTEMS);
      OKControl = p.W().feq("?OK");
      CancelControl = p.W().feq("?Cancel");
      if (ARB.ReInsert == 1) InsertAction = InsertMode::Batch;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      p.Tabs.SetUp(*this, Request, {5, 6, 7});
      return Level::Benign;
    }
    static void readSettings() {
      const db::Read r = readCompanySettings();
      if (r.failed()) MESSAGE(r.error + " Reading Systems");
    }

    void Ask() override {
      const bool type3 = INVMOD.InvoiceType == 3;
      const char* what = type3 ? "Retention Billing" : "Progress Billing";
      std::string verb = Request == ViewRecord ? "Viewing a " : Request == InsertRecord ? "Adding a " : "Changing a ";
      ActionMessage = verb + what + " in Batch (" + std::to_string(ARB.BatchID) + ") " + ARB.Description.clip();
      ProcedureWindow::Ask();
    }

    void PrimeFields() override {
      readSettings();
      if (Request == InsertRecord) {
        ULong proposed = 0;
        ARIB.InvoiceNo = proposeInvoiceNumber(proposed);
        INVMOD.AssignedInvoiceNo = proposed;
        ARIB.ARAccount = !ARB.ARAccount.blank() ? ARB.ARAccount.str() : SYS.DefaultARAccount.str();
      }
      ARIB.Type = INVMOD.InvoiceType;
      ARIB.BatchNo = std::to_string(ARB.BatchID);
      p.EnteredCustomer = "";
      p.LocalCustomerName = "";
      p.clearFigures();
      ARIB.InvoiceDate = TODAY();
      ARIB.CostCode = "0000000000";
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
      if (p.W().isOpen()) p.Card.NewInvoice(p.W());
    }

    void Opened() override {
      Window& w = p.W();
      fillCustomerNameList(Request != ViewRecord);
      p.Wizard.Opened(w);
      p.BillingSaved = false;
      if (Request != InsertRecord) {
        if (p.readCustomer()) {
          p.EnteredCustomer = std::to_string(ARIB.CustomerID);
          p.showCustomer();
        }
        p.jobFigures(true);
        if (ARIB.AIADraw == 1) {
          for (const char* id : {"?EnteredCustomer", "?LookupCustomer", "?LocalCustomerName", "?ARIB:JobID",
                                 "?LookupJob", "?ARIB:Amount"})
            w[id].disable();
        }
        TEST = ARIB.CustomerID;
      }
      p.SavedCustomerID = ARIB.CustomerID;
      p.SavedJobID = ARIB.JobID;
      w["?Group:Header"].text("Invoice Header Information     (Proof Reference #" + std::to_string(ARIB.InvoiceID) + ")");
      if (p.retentionBilling()) {
        w["?Tab:Billing"].hide();
        w["?Tab:Commission"].hide();
        w["?Tab:Retention"].unhide();
        if (Request != InsertRecord) {
          for (const char* id : {"?EnteredCustomer", "?LookupCustomer", "?LocalCustomerName", "?ARIB:JobID", "?LookupJob"})
            w[id].disable();
        }
      } else {
        w["?Tab:Retention"].hide();
        USR.UserID = USERID;
        const bool commissions = Access::get(USERFILE).TryFetch(USR.KEYUSERID) == Level::Benign && USR.Commission == 1;
        w["?Tab:Commission"].hide(!commissions);
        p.fillCommissions();
      }
      prepaidLayout();
      p.Tabs.Opened(w);
      p.Case.Apply(w);
      w["?PrintBilling"].alert(KEY::MouseRight);
      p.notesCaption();
      w["?Card"].disable(SYS.CreditCardSystem == 0);
      p.Card.Opened(w);
      w["?Group:Commission"].disable(ARIB.Commissionable == 0);
      p.layoutWizard();
      DISPLAY();
      if (Request != InsertRecord && ARIB.CustomerID != 0) p.popUpNotes();
    }

    void prepaidLayout() {
      const bool on = ARIB.Prepaid != 0;
      for (const char* id : {"?DueDate:Prompt", "?ARIB:DueDate", "?CalDueDate", "?ARAccount:Prompt", "?ARIB:ARAccount",
                             "?LookupARAccount"})
        p.W()[id].hide(on);
      for (const char* id : {"?PaidDate:Prompt", "?ARIB:PaidDate", "?CalPaidDate", "?CheckNo:Prompt", "?ARIB:CheckNo",
                             "?Cash:Prompt", "?ARIB:CheckingAccount", "?LookupCash", "?DepositRef:Prompt",
                             "?ARIB:DepositRef", "?Card"})
        p.W()[id].hide(!on);
    }

    bool choose(int n) { return Run(n, SelectRecord) == RequestCompleted; }

    // The customer's id was given: found, or picked from the list.
    Level customerId() {
      if (!p.readCustomer()) {
        ARC.CustomerID = ARIB.CustomerID;
        if (!choose(1)) {
          SELECT("?EnteredCustomer");
          return Level::Notify;
        }
        ARIB.CustomerID = ARC.CustomerID;
      }
      p.EnteredCustomer = std::to_string(ARIB.CustomerID);
      p.customerChecks();
      p.popUpNotes();
      TEST = ARIB.CustomerID;
      customerOrJobChanged();
      DISPLAY();
      return Level::Benign;
    }
    // The typed customer: a number, or the start of an active customer's name (several: the
    // name list drops open to choose). A text that names nobody opens the customer list.
    Level enteredCustomer() {
      if (!typedInvoiceCustomer(p.EnteredCustomer, p.LocalCustomerName, false)) return Level::Benign;
      return customerId();
    }
    // The name list got the focus while the entry holds text not taken: that text is read
    // first, with inactive customers counted too.
    void nameListSelected() {
      if (!nameListPending(p.EnteredCustomer.view(), ARIB.CustomerID)) return;
      if (typedInvoiceCustomer(p.EnteredCustomer, p.LocalCustomerName, true)) customerId();
    }

    // A new final retention billing follows its customer and job: the first job's invoices are
    // given back before the next job's are assigned.
    void customerOrJobChanged() {
      if (!p.retentionBilling()) return;
      if (ARIB.CustomerID == p.SavedCustomerID && ARIB.JobID == p.SavedJobID && p.Retention.loaded()) return;
      p.SavedCustomerID = ARIB.CustomerID;
      p.SavedJobID = ARIB.JobID;
      if (!ARIB.JobID.blank() && p.readJob()) {
        p.jobFigures(false);
      } else if (p.Retention.loaded()) {
        p.Retention.release();
        p.FinalRetentionBilled = 0;
        p.fillRetentionRows();
      }
    }

    Level jobAccepted() {
      const std::string typed = ARIB.JobID.clip();
      if (!typed.empty() && !p.readJob()) {
        Window& w = p.W();
        const Control& field = w["?ARIB:JobID"];
        bool named = false;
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
      if (!ARIB.JobID.blank() && !p.readJob()) {
        JCH.JobID = ARIB.JobID;
        if (!choose(2)) {
          SELECT("?ARIB:JobID");
          return Level::Notify;
        }
        ARIB.JobID = JCH.JobID;
      }
      if (ARIB.JobID.blank()) return Level::Benign;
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
      associate();
      customerOrJobChanged();
      if (!p.retentionBilling()) p.jobFigures(false);
      p.SavedJobID = ARIB.JobID;
      DISPLAY();
      return Level::Benign;
    }

    void associate() {
      p.readJob();
      if (ARIB.CustomerID == 0 && JCH.CustomerID != 0) {
        ARIB.CustomerID = JCH.CustomerID;
        if (p.readCustomer()) {
          p.EnteredCustomer = std::to_string(ARIB.CustomerID);
          p.customerChecks();
          TEST = ARIB.CustomerID;
        }
        return;
      }
      offerCustomerJobAssociation(ARIB.CustomerID, true);
    }

    Level accountField(bool receivable, bool button) {
      auto& account = receivable ? ARIB.ARAccount : ARIB.CheckingAccount;
      if (button) {
        Update();
        ReportFilter = receivable ? "Receivable Accounts" : "Checking Accounts";
      }
      GLM.Account = account;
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

    Level TakeSelected() override {
      Window& w = p.W();
      const int f = SELECTED();
      if (f == w.feq("?ARIB:JobID")) {
        p.SavedJobID = ARIB.JobID;
      } else if (f == w.feq("?LocalCustomerName")) {
        nameListSelected();
      } else if (f == w.feq("?ARIB:InvoiceDate") && ARIB.InvoiceDate == 0) {
        CHANGE("?ARIB:InvoiceDate", Value(static_cast<long long>(TODAY().value)));
      } else if (f == w.feq("?ARIB:DueDate") && ARIB.DueDate == 0) {
        p.dueDateRule();
        DISPLAY("?ARIB:DueDate");
      } else if (f == w.feq("?ARIB:PaidDate") && ARIB.PaidDate == 0) {
        CHANGE("?ARIB:PaidDate", Value(static_cast<long long>(TODAY().value)));
      } else if (f == w.feq("?ARIB:PercentBilled") && ARIB.PercentBilled == 0) {
        ARIB.PercentBilled = Decimal(p.PercentBilled).toDouble();
        DISPLAY("?ARIB:PercentBilled");
      }
      return ProcedureWindow::TakeSelected();
    }

    Level TakeAccepted() override {
      Window& w = p.W();
      const int f = ACCEPTED();
      if (f == w.feq("?OK")) {
        if (Request != ViewRecord && okChecks() != Level::Benign) return Level::Notify;
        return ProcedureWindow::TakeAccepted();
      }
      if (AcceptingAll()) return ProcedureWindow::TakeAccepted();
      if (f == w.feq("?EnteredCustomer")) {
        if (enteredCustomer() != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?Card")) {
        Update();
        p.Card.Pressed(w, Request, p.NetInvoiceAmount, Decimal(0));
      } else if (f == w.feq("?LookupCustomer")) {
        Update();
        ARC.CustomerID = ARIB.CustomerID;
        if (choose(1)) {
          ARIB.CustomerID = ARC.CustomerID;
          customerId();
        }
      } else if (f == w.feq("?LocalCustomerName")) {
        if (const Long id = customerOfNameRow(CHOICE("?LocalCustomerName"))) {
          ARIB.CustomerID = id;
          if (customerId() != Level::Benign) return Level::Notify;
        }
      } else if (f == w.feq("?More")) {
        std::string text = ARC.CustomerName.clip() + "|" + ARC.Address.clip() + "|";
        if (!ARC.Address2.blank()) text += ARC.Address2.clip() + "|";
        text += ARC.City.clip() + ", " + ARC.State.clip() + "  " + ARC.Zip.clip() + "|";
        text += "||Phone: " + ARC.Phone.clip() + "|Fax: " + ARC.Fax.clip();
        MESSAGE(text, "Additional Customer Information", ICON::Information);
      } else if (f == w.feq("?Envelope")) {
        std::string owner = "ARCust";
        owner.resize(10, ' ');
        ReportFilter = owner + std::to_string(ARIB.CustomerID);
        openProcedure("BROWSEENVELOPE");
      } else if (f == w.feq("?ARIB:JobID")) {
        if (jobAccepted() != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?LookupJob")) {
        Update();
        JCH.JobID = ARIB.JobID;
        if (choose(2)) {
          ARIB.JobID = JCH.JobID;
          if (jobAccepted() != Level::Benign) return Level::Notify;
        }
      } else if (f == w.feq("?ARIB:ARAccount") || f == w.feq("?LookupARAccount")) {
        if (accountField(true, f == w.feq("?LookupARAccount")) != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?ARIB:CheckingAccount") || f == w.feq("?LookupCash")) {
        if (accountField(false, f == w.feq("?LookupCash")) != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?ARIB:Prepaid")) {
        if (ARIB.Prepaid) {
          readSettings();
          ARIB.CheckingAccount = SYS.DefaultCashAccount;
        }
        prepaidLayout();
        DISPLAY();
      } else if (f == w.feq("?ARIB:InvoiceDate")) {
        p.dueDateRule();
        DISPLAY();
      } else if (f == w.feq("?CalInvoiceDate") || f == w.feq("?CalDueDate") || f == w.feq("?CalPaidDate")) {
        auto& date = f == w.feq("?CalInvoiceDate") ? ARIB.InvoiceDate
                     : f == w.feq("?CalDueDate")   ? ARIB.DueDate
                                                   : ARIB.PaidDate;
        CalendarClass cal;
        if (cal.Ask("Select a Date", date) == RequestCompleted) date = cal.SelectedDate;
        DISPLAY();
      } else if (f == w.feq("?ARIB:PercentBilled")) {
        auto a = p.amounts();
        billing::fromPercentComplete(a, p.Job);
        p.store(a);
      } else if (f == w.feq("?TotalBilling")) {
        auto a = p.amounts();
        billing::fromTotalBilling(a, p.Job);
        p.store(a);
      } else if (f == w.feq("?ARIB:Amount")) {
        auto a = p.amounts();
        billing::fromAmount(a, p.Job);
        p.store(a);
      } else if (f == w.feq("?ARIB:RetentionRate")) {
        auto a = p.amounts();
        billing::fromRetentionRate(a);
        p.store(a);
      } else if (f == w.feq("?ARIB:Retention")) {
        auto a = p.amounts();
        billing::fromRetention(a);
        p.store(a);
      } else if (f == w.feq("?PercentOfTotalRetention")) {
        p.FinalRetentionBilled = (p.Job.retained * Decimal(p.PercentOfTotalRetention) / Decimal(100)).rounded(2);
        p.retentionAmountAccepted();
      } else if (f == w.feq("?PercentOfRemainingRetention")) {
        p.FinalRetentionBilled =
            (p.Retention.available() * Decimal(p.PercentOfRemainingRetention) / Decimal(100)).rounded(2);
        p.retentionAmountAccepted();
      } else if (f == w.feq("?FinalRetentionBilled")) {
        p.retentionAmountAccepted();
      } else if (f == w.feq("?ChangeRetention")) {
        const int row = CHOICE("?RetentionList");
        if (row > 0) {
          p.Retention.setRow(static_cast<std::size_t>(row - 1), p.EditRetention);
          p.fillRetentionRows();
          w["?RetentionList"].setSelected(row);
        }
      } else if (f == w.feq("?ARIB:Commissionable")) {
        w["?Group:Commission"].disable(ARIB.Commissionable == 0);
      } else if (f == w.feq("?UpdateFromTotal")) {
        ARIB.CommissionableAmount = ARIB.Amount;
        DISPLAY();
      } else if (f == w.feq("?InsertCommission") || f == w.feq("?ChangeCommission") ||
                 f == w.feq("?DeleteCommission")) {
        commission(f == w.feq("?InsertCommission") ? InsertRecord
                   : f == w.feq("?ChangeCommission") ? ChangeRecord
                                                      : DeleteRecord);
      } else if (f == w.feq("?LookupMemo")) {
        Update();
        ReportFilter = "ARInv";
        GLOBALREQUEST = SelectRecord;
        openProcedure("BROWSETEXT");
        if (GLOBALRESPONSE == RequestCompleted) ARIB.Memo = NOTE.Note.clip().substr(0, 250);
        DISPLAY("?ARIB:Memo");
      } else if (p.Tabs.TakeAccepted(w, f)) {
        p.notesCaption();
      } else if (f == w.feq("?PrintBilling")) {
        p.printBilling();
      } else if (f == w.feq("?Wizard")) {
        p.Wizard.StepNo = 1;
        p.layoutWizard();
      } else if (f == w.feq("?Back")) {
        p.Wizard.Back();
      } else if (f == w.feq("?Next")) {
        p.Wizard.Next();
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      }
      return ProcedureWindow::TakeAccepted();
    }

    void commission(Long request) {
      if (Request == ViewRecord) return;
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

    // The checks of OK; anything but Benign leaves the form open on the field named.
    Level okChecks() {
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
        if (GLM.AccountType != "R") {
          MESSAGE("The A/R Account specified (" + ARIB.ARAccount.clip() + ") is not designated|" +
                      "as a Receivable account in Account Setup.",
                  "Invalid A/R Account", ICON::Information);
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
    Level TakeCompleted() override {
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
    Level takeNumber() {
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
    Level SaveCompanions(bool inserted) override {
      Level rv = takeNumber();
      if (rv == Level::Benign) rv = saveBillingCompanions(inserted);
      p.CardSaved = rv == Level::Benign;
      return rv;
    }

    // Closing with a card payment on a billing that was not saved: a payment taken here is
    // reversed once the clerk agrees; one the billing had before is kept by saving.
    Level TakeCloseEvent() override {
      if (p.Card.CloseStopped(p.CardSaved, OriginalRequest)) return Level::Notify;
      return ProcedureWindow::TakeCloseEvent();
    }

    Level saveBillingCompanions(bool inserted) {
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

    // Ctrl + click sets a field's case, a right click on Print Billing offers where to print,
    // files dropped on the attachments tab are attached.
    Level TakeFieldEvent() override {
      Window& w = p.W();
      const EventInfo& ev = w.event();
      if (ev.event == EVENT::PreAlertKey &&
          (ev.key == KEY::Ctrl + KEY::MouseLeft || (ev.key == KEY::MouseRight && ev.field == w.feq("?PrintBilling"))))
        return Level::Notify;
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(w, ev.field))
        return Level::Notify;
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == w.feq("?PrintBilling")) {
        const int choice = POPUP(ar::kPrintMenu);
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

    Level TakeNewSelection() override {
      Window& w = p.W();
      if (FIELD() == w.feq("?Sheet")) w.dropId(CHOICE("?Sheet") == 4 && Request != ViewRecord ? "~FILE" : "");
      return ProcedureWindow::TakeNewSelection();
    }

    Level TakeEvent() override {
      const Level rv = ProcedureWindow::TakeEvent();
      p.Tabs.AfterEvent(p.W());
      return rv;
    }

    void Reset(bool force) override {
      ProcedureWindow::Reset(force);
      if (!AcceptingAll() && p.W().isOpen()) p.notesCaption();
    }

    Level Kill() override {
      p.Tabs.Closing();
      if (!p.BillingSaved && Request != ViewRecord) p.Retention.release();
      INISetting();
      TEST = 0;
      return ProcedureWindow::Kill();
    }
    void INISetting() { p.Wizard.Closing(); }

    void CallProcedure(int number, Long) override {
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

    bool Logged = false;
  } ThisWindow{*this};
};

void BillingForm::build() {
  Window& w = QuickWindow;
  w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 480, 330);
  Control& cust = w.group("?Group:Customer", "Customer Information").at(4, 4, 230, 100);
  w.within(cust, [&] {
    w.prompt("?EnteredCustomer:Prompt", "Customer").at(10, 16);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s10").at(50, 16, 50, 10).upr();
    w.button("?LookupCustomer", "...").at(102, 16, 12, 10);
    w.dropList("?LocalCustomerName", LocalCustomerName).at(118, 16, 110, 10).from(NameSource);
    w.string("?Mark1", "*").at(44, 16);
    w.button("?More", "&More...").at(10, 30, 40, 12);
    w.prompt("?Terms:Prompt", "Terms").at(60, 31);
    w.entry("?ARIB:Terms", ARIB.Terms, "@s20").at(90, 31, 80, 10);
    w.button("?Envelope", "Envelope/Label").at(172, 30, 56, 12);
    w.string("?ARC:Address", ARC.Address, "@s40").at(10, 48, 200, 10);
    w.string("?ARC:Address2", ARC.Address2, "@s40").at(10, 58, 200, 10);
    w.string("?CustomerCityStateZip", CustomerCityStateZip, "@s60").at(10, 68, 200, 10);
    w.string("?ARC:Phone", ARC.Phone, "@s20").at(10, 78, 100, 10);
  });
  Control& head = w.group("?Group:Header", "Invoice Header Information").at(238, 4, 238, 130);
  w.within(head, [&] {
    w.prompt("?InvoiceNo:Prompt", "Invoice #").at(244, 16);
    w.entry("?ARIB:InvoiceNo", ARIB.InvoiceNo, "@s15").at(300, 16, 70, 10);
    w.prompt("?PO:Prompt", "Customer PO").at(244, 28);
    w.entry("?ARIB:PurchaseOrderID", ARIB.PurchaseOrderID, "@s15").at(300, 28, 70, 10);
    w.prompt("?SalesRep:Prompt", "Sales Rep").at(244, 40);
    w.entry("?ARIB:SalesRep", ARIB.SalesRep, "@s50").at(300, 40, 100, 10);
    w.prompt("?JobID:Prompt", "Job ID").at(244, 52);
    w.entry("?ARIB:JobID", ARIB.JobID, "@s10").at(300, 52, 60, 10).upr();
    w.button("?LookupJob", "...").at(362, 52, 12, 10);
    w.string("?Mark2", "*").at(294, 52);
    w.prompt("?ARAccount:Prompt", "A/R Account").at(244, 64);
    w.entry("?ARIB:ARAccount", ARIB.ARAccount, "@s12").at(300, 64, 60, 10);
    w.button("?LookupARAccount", "...").at(362, 64, 12, 10);
    w.check("?ARIB:Prepaid", "PrePaid", ARIB.Prepaid).at(390, 16);
    w.prompt("?InvoiceDate:Prompt", "Invoice Date").at(244, 76);
    w.entry("?ARIB:InvoiceDate", ARIB.InvoiceDate, "@d2b").at(300, 76, 50, 10);
    w.button("?CalInvoiceDate", "...").at(352, 76, 12, 10);
    w.string("?Mark3", "*").at(294, 76);
    w.prompt("?DueDate:Prompt", "Due Date").at(370, 76);
    w.entry("?ARIB:DueDate", ARIB.DueDate, "@d2b").at(404, 76, 50, 10);
    w.button("?CalDueDate", "...").at(456, 76, 12, 10);
    w.prompt("?PaidDate:Prompt", "Paid Date").at(370, 88);
    w.entry("?ARIB:PaidDate", ARIB.PaidDate, "@d2b").at(404, 88, 50, 10);
    w.button("?CalPaidDate", "...").at(456, 88, 12, 10);
    w.prompt("?CheckNo:Prompt", "Check No").at(244, 88);
    w.entry("?ARIB:CheckNo", ARIB.CheckNo, "@s10").at(300, 88, 50, 10);
    w.button("?Card", "Card").at(352, 88, 14, 10);
    w.prompt("?Cash:Prompt", "Cash Account").at(244, 100);
    w.entry("?ARIB:CheckingAccount", ARIB.CheckingAccount, "@s12").at(300, 100, 60, 10);
    w.button("?LookupCash", "...").at(362, 100, 12, 10);
    w.prompt("?DepositRef:Prompt", "Deposit Ref").at(370, 100);
    w.entry("?ARIB:DepositRef", ARIB.DepositRef, "@s8").at(410, 100, 50, 10);
    w.prompt("?Description:Prompt", "Description").at(244, 112);
    w.entry("?ARIB:Description", ARIB.Description, "@s200").at(300, 112, 170, 10);
  });
  Control& sheet = w.sheet("?Sheet").at(4, 138, 472, 160);
  w.within(sheet, [&] {
    Control& t1 = w.tab("?Tab:Billing", "Billing Information");
    w.within(t1, [&] {
      w.group("?Group:Current", "Current Billing").at(6, 146, 222, 96);
      w.group("?Group:Contract", "Contract && Billing Information").at(234, 146, 232, 96);
      w.prompt("?PercentBilled:Prompt", "Current Percent Complete").at(10, 156);
      w.entry("?ARIB:PercentBilled", ARIB.PercentBilled, "@n7.2").at(110, 156, 50, 10).right();
      w.prompt("?RetentionRate:Prompt", "Retention Rate").at(10, 168);
      w.entry("?ARIB:RetentionRate", ARIB.RetentionRate, "@n7.2").at(110, 168, 50, 10).right();
      w.prompt("?TotalBilling:Prompt", "Total Billings").at(10, 180);
      w.entry("?TotalBilling", TotalBilling, "@n-15.2").at(110, 180, 70, 10).right();
      w.prompt("?Prior:Prompt", "(less) Prior Billings").at(10, 192);
      w.string("?BilledToDate", BilledToDate, "@n-15.2").at(110, 192, 70, 10).right();
      w.prompt("?Amount:Prompt", "This Invoice").at(10, 204);
      w.entry("?ARIB:Amount", ARIB.Amount, "@n-15.2").at(110, 204, 70, 10).right();
      w.prompt("?Retention:Prompt", "Retention").at(10, 216);
      w.entry("?ARIB:Retention", ARIB.Retention, "@n-15.2").at(110, 216, 70, 10).right();
      w.prompt("?Net:Prompt", "Net Invoice Amount").at(10, 228);
      w.string("?NetInvoiceAmount", NetInvoiceAmount, "@n-15.2").at(110, 228, 70, 10).right();
      w.prompt("?Original:Prompt", "Original Contract").at(240, 156);
      w.string("?OriginalContract", OriginalContract, "@n-15.2").at(330, 156, 70, 10).right();
      w.prompt("?ChangeOrders:Prompt", "Change Orders").at(240, 168);
      w.string("?ChangeOrders", ChangeOrders, "@n-15.2").at(330, 168, 70, 10).right();
      w.prompt("?Current:Prompt", "Current Contract").at(240, 180);
      w.string("?CurrentContract", CurrentContract, "@n-15.2").at(330, 180, 70, 10).right();
      w.prompt("?Billed:Prompt", "Billed to Date").at(240, 192);
      w.string("?Billed", BilledToDate, "@n-15.2").at(330, 192, 70, 10).right();
      w.string("?PercentBilled", PercentBilled, "@n7.2~%~").at(404, 192, 40, 10).right();
      w.prompt("?Retained:Prompt", "Retained").at(240, 204);
      w.string("?Retained", Retained, "@n-15.2").at(330, 204, 70, 10).right();
      w.string("?PercentRetained", PercentRetained, "@n7.2~%~").at(404, 204, 40, 10).right();
      w.prompt("?Remaining:Prompt", "Remaining").at(240, 216);
      w.string("?RemainingToBill", RemainingToBill, "@n-15.2").at(330, 216, 70, 10).right();
      w.string("?PercentRemaining", PercentRemaining, "@n7.2~%~").at(404, 216, 40, 10).right();
      w.prompt("?Received:Prompt", "Received").at(240, 228);
      w.string("?Received", JobReceived, "@n-15.2").at(330, 228, 70, 10).right();
    });
    Control& t2 = w.tab("?Tab:Retention", "Final Retention Billing Information");
    w.within(t2, [&] {
      w.group("?Group:ToBeBilled", "Retention To Be Billed").at(6, 146, 180, 46);
      w.group("?Group:Summary", "Contract and Billing Summary").at(190, 146, 276, 46);
      w.prompt("?SumOriginal:Prompt", "Original Contract").at(194, 156);
      w.string("?SumOriginal", OriginalContract, "@n-15.2").at(264, 156, 50, 10).right();
      w.prompt("?SumChange:Prompt", "Change Orders").at(194, 166);
      w.string("?SumChange", ChangeOrders, "@n-15.2").at(264, 166, 50, 10).right();
      w.prompt("?SumCurrent:Prompt", "Current Contract").at(194, 176);
      w.string("?SumCurrent", CurrentContract, "@n-15.2").at(264, 176, 50, 10).right();
      w.prompt("?SumBilled:Prompt", "Billed to Date").at(318, 156);
      w.string("?SumBilled", BilledToDate, "@n-15.2").at(376, 156, 48, 10).right();
      w.string("?SumPercentBilled", PercentBilled, "@n7.2~%~").at(426, 156, 36, 10).right();
      w.prompt("?SumRetained:Prompt", "Retained").at(318, 166);
      w.string("?SumRetained", Retained, "@n-15.2").at(376, 166, 48, 10).right();
      w.string("?SumPercentRetained", PercentRetained, "@n7.2~%~").at(426, 166, 36, 10).right();
      w.prompt("?SumReceived:Prompt", "Received").at(318, 176);
      w.string("?SumReceived", JobReceived, "@n-15.2").at(376, 176, 48, 10).right();
      w.prompt("?PctTotal:Prompt", "% of Total Retention").at(10, 156);
      w.entry("?PercentOfTotalRetention", PercentOfTotalRetention, "@n7.2b").at(110, 156, 40, 10).right();
      w.prompt("?PctRemaining:Prompt", "% of Remaining Retention").at(10, 168);
      w.entry("?PercentOfRemainingRetention", PercentOfRemainingRetention, "@n7.2b").at(110, 168, 40, 10).right();
      w.prompt("?Final:Prompt", "Amount").at(10, 180);
      w.entry("?FinalRetentionBilled", FinalRetentionBilled, "@n-15.2").at(110, 180, 70, 10).right();
      w.list("?RetentionList").at(10, 194, 454, 80).from(RetentionSource).columns({
          Col("Invoice #", 60).pic("@s15"),
          Col("Date", 45).pic("@d2b"),
          Col("Description", 120).pic("@s30"),
          Col("Unbilled Retention", 70).right().pic("@n-15.2"),
          Col("Retention To Be Billed", 70).right().pic("@n-15.2"),
      });
      w.entry("?EditRetention", EditRetention, "@n-15.2").at(200, 278, 60, 10).right();
      w.button("?ChangeRetention", "&Change Retention to be Billed").at(264, 277, 110, 12);
      w.prompt("?TotalToBe:Prompt", "Total Retention to be Billed:").at(10, 278);
      w.string("?TotalRetentionToBeBilled", TotalRetentionToBeBilled, "@n-15.2").at(128, 278, 68, 10).right();
    });
    Control& t3 = w.tab("?Tab:Commission", "Commission");
    w.within(t3, [&] {
      w.check("?ARIB:Commissionable", "Pay Commission on This Invoice", ARIB.Commissionable).at(10, 156);
      Control& g = w.group("?Group:Commission").at(8, 166, 456, 120);
      w.within(g, [&] {
        w.prompt("?Commissionable:Prompt", "Commissionable Amount").at(12, 170);
        w.entry("?ARIB:CommissionableAmount", ARIB.CommissionableAmount, "@n-15.2").at(100, 170, 70, 10).right();
        w.button("?UpdateFromTotal", "Update from Invoice Total").at(176, 169, 90, 12);
        w.list("?CommissionList").at(12, 184, 300, 80).from(CommissionSource).columns({
            Col("Employee", 200),
            Col("Commission Amount", 80).right().pic("@n-15.2"),
        });
        w.button("?InsertCommission", "&Insert").at(320, 184, 45, 14);
        w.button("?ChangeCommission", "&Change").at(320, 200, 45, 14);
        w.button("?DeleteCommission", "&Delete").at(320, 216, 45, 14);
        w.prompt("?TotalCommission:Prompt", "Total:").at(200, 268);
        w.string("?TotalCommission", TotalCommission, "@n-15.2").at(230, 268, 70, 10).right();
      });
    });
    Control& t5 = w.tab("?Tab:Attachments", "Attachments");
    w.within(t5, [&] { Tabs.BuildAttachments(w, 10, 154, 140); });
    Control& t4 = w.tab("?Tab:Notes", "Notes");
    w.within(t4, [&] {
      w.prompt("?Memo:Prompt", "Memo").at(10, 156);
      w.textBox("?ARIB:Memo", ARIB.Memo).at(50, 156, 400, 40);
      w.button("?LookupMemo", "...").at(454, 156, 12, 12);
      Tabs.BuildNotes(w, 8, 198, 460);
    });
  });
  w.button("?PrintBilling", "&Print Billing").at(4, 306, 60, 14);
  w.check("?Wizard", "Wizard", Wizard.On).at(70, 308);
  w.string("?Legend", "* Required Entry").at(110, 308);
  w.button("?Back", "< &Back").at(230, 306, 45, 14);
  w.button("?Next", "&Next >>").at(278, 306, 45, 14);
  w.button("?OK", "&OK").at(328, 306, 45, 14).def();
  w.button("?Cancel", "Cancel").at(376, 306, 45, 14);
  w.button("?Help", "Help").at(424, 306, 45, 14);
}

}  // namespace

void UpdateARBill() {
  BillingForm form;
  form();
}

}  // namespace crv::ar
