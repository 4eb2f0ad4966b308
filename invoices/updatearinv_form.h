#pragma once
// The trade invoice form's parts, shared by its source files (not for other procedures): the
// window and what it shows (updatearinv_layout.cpp), what typing in it fills and looks up
// (updatearinv_entry.cpp), the line list and the order of the lines (updatearinv_lines.cpp),
// the checks of OK and what is written with the invoice (updatearinv_save.cpp), and the wiring
// (updatearinv.cpp).
#include <optional>
#include <string>
#include <vector>

#include "frame/browselist.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/newinvoice.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "invoices/invoicecard.h"
#include "invoices/invoiceheader.h"
#include "invoices/invoicemodule.h"
#include "invoices/invoicetabs.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/calendar.h"
#include "platform/abc/filemanager.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/ui/ui.h"

namespace crv::ar::invoiceform {

using namespace crv::ui;
using namespace crv::abc;

// Due or discount date from the customer's rule: 'N' days after the invoice date, else the
// given day of the following month (0 days: no date from the rule).
Date ruleDate(Date invoiceDate, const std::string& type, int days, Date otherwise);

// The lines of an invoice as they were when the form opened (or were last saved).
using LineSnapshot = std::vector<ARDETB_Rec>;
db::Read readLines(Long invoice, LineSnapshot& lines);
// For what is only shown or asked: lines that cannot be read are none.
LineSnapshot readLines(Long invoice);
// The invoice has a line (one key read, not the whole invoice).
bool hasLines(Long invoice);
bool sameLines(const LineSnapshot& a, const LineSnapshot& b);
// The company's settings into SYS; false when there are none. A failed read is said, and
// leaves them blank.
bool companySettings();

class InvoiceForm {
 public:
  InvoiceForm();
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // ---- the window (updatearinv_layout.cpp)
  void build();
  void buildShipping(Window& w);
  void showPrepaid();
  void showDiscountOrRetention();
  // The list shows "Customer Ship-To", which the record keeps as "Customer".
  void showShipToType();
  // What opening shows of the invoice's source and the user's rights.
  void openedFromOrder();
  // Bold captions for the tabs that hold something.
  void tabMarks();
  void openTabs();

  // ---- the customer, the job, taxes and totals, ship-to (updatearinv_entry.cpp)
  void showCustomer();
  bool readCustomer(Long id);
  // What the typed customer text names: a number, or the start of an active customer's
  // name. A text no active customer's name starts with names nobody: the look-up opens.
  void acceptTypedCustomer();
  void showFirstOfSeveral();
  void lookupCustomer();
  void takeCustomerNumber();
  // What choosing the customer in ARC brings, however it was chosen (typed, looked up, named
  // by the job or handed over with a job to bill): its number, its defaults and its notes.
  void customerChosen();
  // False when the clerk declined a customer on credit hold: the customer is off the invoice.
  bool customerDefaults();
  void importantNotes();
  bool acceptJob();
  // What the job in JCH brings: its purchase order, sales person, income account (on the
  // lines too) and tax code.
  void jobDefaults();
  // The invoice's income account onto every line whose own differs.
  void linesTakeIncomeAccount();
  void recompute();
  void shipToTypeChosen();
  // A ship-to job, vendor or customer typed (or 0/blank: nothing to fill); one that is not on
  // file opens its list. The invoice's own customer stays in the customer buffer.
  bool shipToAccepted(int kind, bool button);
  // The clerk left the typed customer for the name list: the text names a customer by number
  // or by the start of any customer's name; a text naming nobody opens the customer list.
  void resolveOnNameList();
  // A name chosen from the list, or typed into it: the first active customer so named.
  void nameChosen();
  // A date from the calendar.
  void calendar(Date& date);
  // The wizard's step 3 starts the first line of an invoice that has none.
  void wizardEntered(int step);
  // The Insert key adds a row to the list of the tab on view.
  void insertKey();
  // Ctrl + click (the text's case), the Insert key and files dropped on the attachments tab.
  bool takeTabsFieldEvent();

  // ---- the lines (updatearinv_lines.cpp)
  // The order of the lines: the invoice keeps its set of sequence numbers, only their
  // assignment to its lines changes (how: 1 up, 2 top, 3 down, 4 bottom).
  void moveLine(int how);
  // Cancelling a change: the lines go back to what they were.
  void restoreLines();
  // The lines a caller handed over are held until the save writes them.
  bool anyLines() const { return Handed ? !Handed->lines.empty() : hasLines(ARIB.InvoiceID); }
  // The lines differ from those the form opened with (what Escape would lose with them).
  bool linesChanged() const;

  // ---- saving (updatearinv_save.cpp)
  // The questions that may still refuse the save come first; nothing is written before the
  // user has answered them all.
  bool checksPass();
  Level saveWithInvoice();
  Level writeHandedLines(LineSnapshot& written);
  std::string logText(bool inserted) const;

  InvoiceTabs Tabs;
  GroupWizard Wizard{"ARTradeInvEntryWizard",
                     {{"?CustomerGroup", {"?CustomerGroup"}, "?EnteredCustomer"},
                      {"?HeaderGroup", {"?HeaderGroup"}, "?ARIB:WorkOrder"},
                      {"", {"?CurrentTab"}, "?CurrentTab"},
                      {"?TotalsGroup", {"?TotalsGroup"}, "?ARIB:TaxCode"}},
                     {"?RequiredLegend", "?RequiredMark1", "?RequiredMark2"}};
  CaseChoices Case{{{"?ARIB:InvoiceNo", "ARIB:InvoiceNo"},
                    {"?ARIB:WorkOrder", "ARIB:WorkOrder"},
                    {"?ARIB:PurchaseOrderID", "ARIB:PurchaseOrderID"},
                    {"?ARIB:Terms", "ARIB:Terms"},
                    {"?ARIB:DiscTerms", "ARIB:DiscTerms"},
                    {"?ARIB:ShipToName", "ARIB:ShipToName"},
                    {"?ARIB:ShipToAddress1", "ARIB:ShipToAddress1"},
                    {"?ARIB:ShipToAddress2", "ARIB:ShipToAddress2"},
                    {"?ARIB:ShipToCity", "ARIB:ShipToCity"}}};
  CalendarClass Calendar;
  Str<20> ShipToChoice;
  bool CustomerFreed = false;  // the save asked for the customer of an order's invoice
  QueueDrop<CustomerNameEntry> NameDrop{*MOD.CustomerNames, &CustomerNameEntry::CustomerName};

  BrowseList LineRows{"?Browse:1",
                      {
                          Column(ARDB.ItemID, "Item", 50).resize(),
                          Column(ARDB.Description, "Description", 120).pic("@s40").resize(),
                          Column(ARDB.Quantity, "Quantity", 40).right().pic("@n-12.2b"),
                          Column(ARDB.UnitPrice, "Unit Price", 44).right().pic("@n-14.4b"),
                          Column(ARDB.Amount, "Amount", 50).right().pic("@n-15.2b"),
                          Computed("Tax", 16, [] { return Value(ARDB.Taxable ? "T" : ""); }),
                      }};
  db::View LineView;
  // A new invoice handed over with its lines: they show from memory and are not edited here.
  NewInvoice* Handed;
  Queue<ARDETB_Rec> HeldLines;
  QueueList<ARDETB_Rec> HeldRows{HeldLines,
                                 {
                                     Column(&ARDETB_Rec::ItemID, "Item", 50).resize(),
                                     Column(&ARDETB_Rec::Description, "Description", 120).pic("@s40").resize(),
                                     Column(&ARDETB_Rec::Quantity, "Quantity", 40).right().pic("@n-12.2b"),
                                     Column(&ARDETB_Rec::UnitPrice, "Unit Price", 44).right().pic("@n-14.4b"),
                                     Column(&ARDETB_Rec::Amount, "Amount", 50).right().pic("@n-15.2b"),
                                     Computed<ARDETB_Rec>("Tax", 16,
                                                          [](const ARDETB_Rec& l) { return Value(l.Taxable ? "T" : ""); }),
                                 }};

  Str<10> EnteredCustomer;
  Str<50> LocalCustomerName;
  Str<60> CityStateZip;
  Str<1> DiscountOrRetention{"D"};
  Decimal Taxable;
  Dec<15, 2> TotalTax;
  Real TotalTaxRate = 0;
  Dec<15, 2> NetInvoiceAmount;
  ULong AssignedNumber = 0;
  std::string Notice;
  // The batch a time-and-material invoice went into, for the reminder once the form closes.
  std::string TMBatchNo;
  // The batch of the first new invoice, as the caller's list primed it: a repeated insert's
  // further invoices come cleared and go into the same batch.
  std::optional<std::string> PrimedBatch;
  struct {
    Long invoice = 0;
    LineSnapshot lines;
  } Snapshot;
  static inline thread_local FieldHistory<ARINVB_Rec> History;

  // A card payment locks the amounts, the customer and the lines until it is voided.
  InvoiceCardButton Card{{{"?Browse:1", "?TOTALTAX", "?TOTALTAXRATE", "?ARIB:DiscountRate", "?ARIB:RetentionRate",
                           "?ARIB:Discount", "?ARIB:Retention", "?ARIB:MiscCharge", "?ARIB:Freight", "?ARIB:TaxCode",
                           "?LookupTaxCode", "?ARIB:Prepaid", "?EnteredCustomer", "?LookupCustomer",
                           "?LOCALCUSTOMERNAME"},
                          {"?LineInsert", "?LineChange", "?LineDelete", "?FinanceCharge"},
                          "Please enter invoice detail first before processing credit card.",
                          true}};
  bool CardSaved = false;  // the invoice on the form was accepted for saving

  Window QuickWindow{"P745$QUICKWINDOW", "Update the ARInvoice File"};

  struct LineBrowse : BrowseClass {
    InvoiceForm& p;
    explicit LineBrowse(InvoiceForm& proc) : p(proc) {}
    void TakePageLoaded() override;
    Level Ask(Long request) override;
    // The number of the highlighted line; -1 when the invoice has no lines yet. A line left
    // behind without an id goes first.
    Long highlightedSequence();
    void autoBillingReminder();
    // The line form handed over a bundle: one line per component from the place the bundle's
    // line would have taken, then the notice naming serialised parts. Answers the number of
    // the last line written (the place, when none was).
    Long addBundleLines(Long placed);
    // The serial numbers the line form sold go on a text line of their own when the clerk
    // wants them printed; "All" and "None" answer for the rest of this invoice.
    void addSerialTextLine(Long after);
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    InvoiceForm& p;
    explicit ThisWindowClass(InvoiceForm& proc);

    // updatearinv.cpp
    Level SetUp() override;
    void PrimeFields() override;
    void Reset(bool force) override;
    Level TakeEvent() override;
    Level TakeWindowEvent() override;
    Level Kill() override;
    void CallProcedure(int number, Long) override;

    // updatearinv_layout.cpp
    void Opened() override;

    // updatearinv_entry.cpp: one rule a control.
    void wireEntry();
    void wireTotals();
    void wireTabs();
    Level TakeFieldEvent() override;

    // updatearinv_save.cpp
    Level TakeAccepted() override;
    Level SaveCompanions(bool inserted) override;
    // Closing with a card payment on an invoice that was not saved: a payment taken here is
    // reversed once the clerk agrees; one the invoice had before is kept by saving.
    Level TakeCloseEvent() override;
    Level TakeCompleted() override;

    const LookupField Income{"?ARIB:IncomeAccount", 3, [] { GLM.Account = ARIB.IncomeAccount; },
                             [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                             [] { ARIB.IncomeAccount = GLM.Account; }};
    const LookupField Receivable{"?ARIB:ARAccount", 4, [] { GLM.Account = ARIB.ARAccount; },
                                 [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                                 [] { ARIB.ARAccount = GLM.Account; }};
    const LookupField Cash{"?ARIB:CheckingAccount", 5, [] { GLM.Account = ARIB.CheckingAccount; },
                           [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                           [] { ARIB.CheckingAccount = GLM.Account; }};
    const LookupField TaxCode{"?ARIB:TaxCode", 9, [] { ART.TaxCode = ARIB.TaxCode; },
                              [] { return Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign; },
                              [] { ARIB.TaxCode = ART.TaxCode; }};
  } ThisWindow{*this};
};

}  // namespace crv::ar::invoiceform
