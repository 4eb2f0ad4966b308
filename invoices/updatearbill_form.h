#pragma once
// The progress and final retention billing form's parts, shared by its source files (not for
// other procedures): the window (updatearbill_layout.cpp), what typing in it fills and looks
// up (updatearbill_entry.cpp), the checks of OK and the save (updatearbill_save.cpp), and the
// wiring (updatearbill.cpp).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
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

namespace crv::ar::billform {

using namespace crv::ui;
using namespace crv::abc;

inline constexpr std::string_view kWizardKey = "ARBillingEntryWizard";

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

inline std::string plain(const Decimal& v) { return v.toString(2); }

inline std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// Wraps a note for a message box: a blank at every 50th character or after becomes a break.
inline std::string wrapNote(std::string note) {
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
  // updatearbill_layout.cpp builds the window.
  BillingForm() { build(); }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window& W() { return QuickWindow; }
  bool retentionBilling() const { return INVMOD.InvoiceType == 3; }

  void build();

  // ---- job figures -------------------------------------------------------------------
  void clearFigures();
  void showFigures();
  bool readJob();
  // The job's figures and the defaults a billing takes from it.
  void jobFigures(bool opening);

  // ---- progress amounts --------------------------------------------------------------
  billing::ProgressAmounts amounts() const;
  void store(const billing::ProgressAmounts& a);

  // ---- final retention -----------------------------------------------------------------
  void retentionTotals(bool opening);
  void fillRetentionRows();
  void percentages();
  void retentionAmountAccepted();

  // ---- customer ------------------------------------------------------------------------
  bool readCustomer();
  void showCustomer();
  void dueDateRule();
  // False when the clerk would not bill a customer on credit hold: the customer is then off
  // the billing.
  bool customerChecks();
  void popUpNotes();

  // ---- commissions ---------------------------------------------------------------------
  void fillCommissions();

  // ---- notes --------------------------------------------------------------------------
  void notesCaption() { Tabs.Marks(W(), "", "?Tab:Attachments", "?Tab:Notes"); }

  // "&Print Billing": the billing as it stands on screen, without the checks of OK. A billing
  // not yet saved is written for the print only and taken out again, so that Cancel still
  // leaves nothing behind and OK still adds it.
  void printBilling();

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
  QueueList<RetentionListRow> RetentionList{
      RetentionRows,
      {ar::Column(&RetentionListRow::InvoiceNo, "Invoice #", 60).pic("@s15"),
       ar::Column(&RetentionListRow::InvoiceDate, "Date", 45).pic("@d2b"),
       ar::Column(&RetentionListRow::Description, "Description", 120).pic("@s30"),
       ar::Column(&RetentionListRow::Unbilled, "Unbilled Retention", 70).right().pic("@n-15.2"),
       ar::Column(&RetentionListRow::ToBeBilled, "Retention To Be Billed", 70).right().pic("@n-15.2")}};
  Queue<CommissionRow> Commissions;
  QueueList<CommissionRow> CommissionList{
      Commissions,
      {ar::Column(&CommissionRow::Employee, "Employee", 200),
       ar::Column(&CommissionRow::Amount, "Commission Amount", 80).right().pic("@n-15.2")}};
  QueueDrop<CustomerNameEntry> NameDrop{*MOD.CustomerNames, &CustomerNameEntry::CustomerName};
  static inline thread_local FieldHistory<ARINVB_Rec> History;

  Window QuickWindow{"P835$QUICKWINDOW", "Progress Billing"};

  struct ThisWindowClass : ProcedureWindow {
    BillingForm& p;
    explicit ThisWindowClass(BillingForm& proc);

    Level SetUp() override;
    static void readSettings();

    void Ask() override;

    void PrimeFields() override;

    void Opened() override;

    void prepaidLayout();

    bool choose(int n) { return Run(n, SelectRecord) == RequestCompleted; }

    // The customer's id was given: found, or picked from the list.
    Level customerId();
    // The typed customer: a number, or the start of an active customer's name (several: the
    // name list drops open to choose). A text that names nobody opens the customer list.
    Level enteredCustomer();
    // The name list got the focus while the entry holds text not taken: that text is read
    // first, with inactive customers counted too.
    void nameListSelected();

    // A new final retention billing follows its customer and job: the first job's invoices are
    // given back before the next job's are assigned.
    void customerOrJobChanged();

    Level jobAccepted();

    void associate();

    Level accountField(bool receivable, bool button);

    // updatearbill_entry.cpp: one rule a control.
    void wireEntry();
    // updatearbill_save.cpp: OK's checks first; the tabs take their own controls.
    Level TakeAccepted() override;

    void commission(Long request);

    // The checks of OK; anything but Benign leaves the form open on the field named.
    Level okChecks();

    // The duplicate warnings come after every field has passed, on the number the save is
    // about to take; the number itself is taken inside the save, so a No or a failed save
    // leaves no gap in the numbers.
    Level TakeCompleted() override;

    // Inside the save's transaction: the number is taken now. One the counter gave instead of
    // the number asked about (another user took that one meanwhile) and that is already on an
    // invoice sends the save back, so the clerk is asked about it on the next OK.
    Level takeNumber();

    // The retention lines and the activity line go with the billing, in its transaction.
    Level SaveCompanions(bool inserted) override;

    // Closing with a card payment on a billing that was not saved: a payment taken here is
    // reversed once the clerk agrees; one the billing had before is kept by saving.
    Level TakeCloseEvent() override;

    Level saveBillingCompanions(bool inserted);

    // Ctrl + click sets a field's case, a right click on Print Billing offers where to print,
    // files dropped on the attachments tab are attached.
    Level TakeFieldEvent() override;

    Level TakeNewSelection() override;

    Level TakeEvent() override;

    void Reset(bool force) override;

    Level Kill() override;
    void INISetting() { p.Wizard.Closing(); }

    void CallProcedure(int number, Long) override;

    bool Logged = false;
  } ThisWindow{*this};
};

}  // namespace crv::ar::billform
