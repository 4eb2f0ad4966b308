/*
 * Runs five invoice windows (choice of billing type, commission entry, tax breakdown, invoice date
 * change, finance charge billing) and builds the rows that the tax window lists. The public
 * functions at the end each create a window object on the stack and call it. The object owns the
 * controls and their values, while its nested ThisWindow handles the events and reaches back
 * through p. Results travel through shared state: GLOBALRESPONSE takes the window's response,
 * INVMOD carries the invoice type and tax rows, and the record buffers carry the picked records.
 * DECIMALVARIABLE is a posted flag for the commission form but a batch number for finance charges.
 */
#include "invoices/billingwindows.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "invoices/billingmath.h"
#include "invoices/invoicedata.h"
#include "invoices/invoicemodule.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;
using namespace crv::abc;

namespace {

// Loads the first SYSTEMS record in RECORDID order into SYS. With no record to read, SYS is
// cleared so that no stale values are used, and the error left by the failed read is reset so
// later code does not see it. SYSTEMS must already be open.
void readSettings() {
  SET(SYS.KEYRECORDID);
  if (!NEXT(SYSTEMS)) CLEAR(SYS);
  clearError();
}

// ---- SelectInvBill ------------------------------------------------------------------------

class TypeChoice {
 public:
  // Members are initialized before this body runs, so ThisWindow already exists when the buttons
  // are added. Its constructor must therefore not look up a control; lookups by name wait until
  // Opened and the event methods.
  TypeChoice() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 120, 70);
    w.button("?Trade", "&Trade Invoice").at(10, 6, 100, 16).tip("Enter Trade Invoices");
    w.button("?Progress", "&Progress Billing").at(10, 26, 100, 16).tip("Enter Progress Billings");
    w.button("?Retention", "&Final Retention Billing").at(10, 46, 100, 16);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Must stay declared ahead of ThisWindow, whose constructor receives a reference to it. The
  // other window classes here depend on the same order.
  Window QuickWindow{"P18$WINDOW", "Invoice Type"};
  struct ThisWindowClass : ProcedureWindow {
    TypeChoice& p;
    explicit ThisWindowClass(TypeChoice& proc) : ProcedureWindow(proc.QuickWindow, "SelectInvBill"), p(proc) {
      fieldNavigation();
    }
    // Focus starts on the button for the batch's default type, so "P" starts on Progress and any
    // other value, blank included, on Trade. Retention is never preselected.
    void Opened() override {
      FirstField = p.QuickWindow.feq(INVMOD.BatchDefaultType == "P" ? "?Progress" : "?Trade");
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::Up);
      p.QuickWindow.alert(KEY::Down);
      p.QuickWindow.alert(KEY::Esc);
    }
    // Alert keys may arrive as window events or as field events, so both overrides ask keys()
    // first and pass on to the base class only what it did not take.
    Level TakeWindowEvent() override {
      if (keys() == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeWindowEvent();
    }
    Level TakeFieldEvent() override {
      if (keys() == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
    // Turns the arrow keys into Tab and Shift+Tab so the buttons can be walked like a menu. The
    // pre-alert event is claimed without acting, so a key press has its effect once, on the
    // AlertKey event that follows. Benign means the event was not an alert key and the caller
    // should go on with it.
    Level keys() {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey || ev.event == EVENT::PreAlertKey) {
        if (ev.event == EVENT::PreAlertKey) return Level::Notify;
        // Esc records the cancel twice: in INVMOD for code that looks at the invoice type, and in
        // the window's response. InvoiceType itself keeps its previous value.
        if (ev.key == KEY::Esc) {
          INVMOD.InvoiceTypeCancelled = 1;
          SetResponse(RequestCancelled);
          return Level::Notify;
        }
        if (ev.key == KEY::Up) PRESSKEY(KEY::Shift + KEY::Tab);
        if (ev.key == KEY::Down) PRESSKEY(KEY::Tab);
        return Level::Notify;
      }
      return Level::Benign;
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      // Maps the pressed button to the stored type code: Trade 0, Progress 2, Retention 3. The
      // value -1 marks any other control and is never stored, because the test below lets only
      // zero and up through to the cast to Byte.
      const int type = f == w.feq("?Trade") ? 0 : f == w.feq("?Progress") ? 2 : f == w.feq("?Retention") ? 3 : -1;
      if (type >= 0) {
        INVMOD.InvoiceType = static_cast<Byte>(type);
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

// ---- UpdateARInvC -------------------------------------------------------------------------

struct EmployeeEntry {
  // One row of the employee list: the name is what the drop list shows, the ID is what goes into
  // the commission record.
  Str<50> FullName;
  Long EmployeeID = 0;
};

// Form for one commission record in ARIC. The employee list is rebuilt whenever the "Show All"
// switch changes, and the base, rate and amount are kept in step by the entry handlers.
class CommissionForm {
 public:
  CommissionForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 110);
    w.prompt("?Employee:Prompt", "Employee").at(8, 8);
    w.dropList("?Employee", EmployeeName).at(90, 8, 140, 10).from(EmployeeDrop.source());
    w.prompt("?Commissionable:Prompt", "Commissionable Amount").at(8, 24);
    w.entry("?ARIC:Commissionable", ARIC.Commissionable, "@n-15.2b").at(90, 24, 70, 10).right();
    w.check("?ShowAllEmp", "(Show All)", ShowAllEmp).at(170, 24);
    w.prompt("?Percent:Prompt", "Commission Percent").at(8, 40);
    w.entry("?ARIC:CommissionPercent", ARIC.CommissionPercent, "@n-9.4~%~b").at(90, 40, 70, 10).right();
    w.prompt("?Amount:Prompt", "Commission Amount").at(8, 56);
    w.entry("?ARIC:CommissionAmount", ARIC.CommissionAmount, "@n-15.2b").at(90, 56, 70, 10).right();
    w.button("?OK", "OK").at(90, 88, 45, 14).def();
    w.button("?Cancel", "Cancel").at(140, 88, 45, 14);
    w.button("?Help", "Help").at(190, 88, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Reads the employees in name order into the drop list, leaving out those whose Commission flag
  // is not 1 unless ShowAllEmp is set. It then looks up the name belonging to ARIC.EmployeeID. If
  // the file cannot be opened, the list stays empty and the shown name is left as it was.
  void fillEmployees() {
    Employees.FREE();
    // A buffer of its own keeps this scan from overwriting PRE, which Opened and employeeChosen
    // use for single lookups.
    static thread_local PREMP_Rec e;
    const db::File f(e);
    if (!OPEN(f)) return;
    // An empty name with ID 0 is the starting position for the key, so the scan begins at the
    // front of the name order.
    e.FullName = "";
    e.EmployeeID = 0;
    if (SET(e.KEYEMPLOYEENAME, e.KEYEMPLOYEENAME)) {
      while (NEXT(f)) {
        if (!ShowAllEmp && e.Commission != 1) continue;
        Employees.buffer().FullName = e.FullName;
        Employees.buffer().EmployeeID = e.EmployeeID;
        Employees.ADD();
      }
    }
    // The loop ends on a failed NEXT at the end of the file, and that error must not linger for
    // later code.
    clearError();
    CLOSE(f);
    // The name is blanked first, so an employee who is missing from the filtered list shows as
    // empty. ARIC.EmployeeID is not touched, so filtering the list does not change the record.
    EmployeeName = "";
    for (int i = 1; i <= Employees.RECORDS(); ++i) {
      if (Employees.entry(i).EmployeeID == ARIC.EmployeeID) EmployeeName = Employees.entry(i).FullName;
    }
    DISPLAY();
  }
  // The declaration order matters: EmployeeDrop is built on Employees, and ThisWindow on
  // QuickWindow.
  Queue<EmployeeEntry> Employees;
  QueueDrop<EmployeeEntry> EmployeeDrop{Employees, &EmployeeEntry::FullName};
  Str<50> EmployeeName;
  Byte ShowAllEmp = 0;
  // Being static, the history outlives a single form, so values from an earlier record can be
  // recalled at the next opening. Each thread keeps its own.
  static inline thread_local FieldHistory<ARINVC_Rec> History;
  Window QuickWindow{"P1019$QUICKWINDOW", "Update the ARInvC File"};

  struct ThisWindowClass : ProcedureWindow {
    CommissionForm& p;
    explicit ThisWindowClass(CommissionForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARInvC"), p(proc) {
      relates({ARINVB, ARINVC});
      accesses({PREMP});
      helpTopic("UpdateARInvC");
      fieldNavigation({"?OK"});
      // The amount follows the base and the rate; a typed amount gives the rate back.
      for (const char* field : {"?ARIC:Commissionable", "?ARIC:CommissionPercent"}) {
        onEntered(field, [] {
          ARIC.CommissionAmount = billing::commissionAmount(ARIC.Commissionable, ARIC.CommissionPercent);
          DISPLAY();
        });
      }
      onEntered("?ARIC:CommissionAmount", [] {
        // The calculation works on local Decimal copies of base and rate, and both are written
        // back, so this handler need not know which of the two was adjusted.
        Decimal base = ARIC.Commissionable, pct = ARIC.CommissionPercent;
        billing::fromCommission(ARIC.CommissionAmount, base, pct);
        ARIC.Commissionable = base;
        ARIC.CommissionPercent = pct;
        DISPLAY();
      });
      onEntered("?Employee", [this] { employeeChosen(); });
      onEntered("?ShowAllEmp", [this] { p.fillEmployees(); });
      onEntered("?Help", [] { PRESSKEY(KEY::F1); });
    }
    // The employee picked from the list brings the commission rate kept for the employee.
    void employeeChosen() {
      // CHOICE counts rows from 1 and gives 0 when nothing is selected, hence the range check
      // before the row is read. The ID is stored in ARIC even if the employee lookup below fails.
      // A rate of 0 counts as no rate on file and leaves the percentage and amount already in the
      // form alone.
      const int row = CHOICE("?Employee");
      if (row <= 0 || row > p.Employees.RECORDS()) return;
      ARIC.EmployeeID = p.Employees.entry(row).EmployeeID;
      PRE.EmployeeID = static_cast<UShort>(ARIC.EmployeeID);
      if (Access::get(PREMP).TryFetch(PRE.KEYEMPLOYEEID) == Level::Benign && PRE.CommissionRate != 0) {
        ARIC.CommissionPercent = Decimal::fromDouble(PRE.CommissionRate, 4);
        ARIC.CommissionAmount = billing::commissionAmount(ARIC.Commissionable, ARIC.CommissionPercent);
      }
      DISPLAY();
    }
    // File, history fields, buttons, messages and delete mode are set before PrimeUpdate, which
    // prepares the record for the requested action. When PrimeUpdate does not succeed, SetUp
    // returns Notify in place of Benign.
    Level SetUp() override {
      AddUpdateFile(Relate::get(ARINVC));
      AddHistoryFile(ARIC, History);
      for (const char* id : {"?ARIC:Commissionable", "?ARIC:CommissionPercent", "?ARIC:CommissionAmount"})
        AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Commission";
      ChangeMessage = "Changing a Commission";
      ViewMessage = "View Record";
      DeleteAction = DeleteMode::Form;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }
    // Fills a new commission from its invoice. The caller must have set DECIMALVARIABLE and loaded
    // the matching buffer: 0 takes the invoice, job and commissionable amount from ARIB, while 1
    // takes them from ARI and stores 1 in InvoicePosted. The base class runs last, on the filled
    // record.
    void PrimeFields() override {
      const bool posted = !Decimal(DECIMALVARIABLE).isZero();
      ARIC.InvoicePosted = static_cast<Byte>(INT(Decimal(DECIMALVARIABLE)).toInt64());
      ARIC.InvoiceID = posted ? ARI.InvoiceID : ARIB.InvoiceID;
      ARIC.Commissionable = posted ? ARI.CommissionableAmount : ARIB.CommissionableAmount;
      ARIC.JobID = posted ? ARI.JobID : ARIB.JobID;
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      // An existing commission may belong to an employee who no longer carries the commission
      // flag. Setting ShowAllEmp before the list is filled keeps that employee in it, as the name
      // would otherwise come up blank. A new record has no employee yet, so the check is skipped.
      if (Request != InsertRecord) {
        PRE.EmployeeID = static_cast<UShort>(ARIC.EmployeeID);
        if (Access::get(PREMP).TryFetch(PRE.KEYEMPLOYEEID) == Level::Benign && PRE.Commission == 0) p.ShowAllEmp = 1;
      }
      p.fillEmployees();
    }
  } ThisWindow{*this};
};

// ---- TaxBreakout --------------------------------------------------------------------------

class TaxWindow {
 public:
  // Shows the rows in INVMOD.TaxBreakdown without changing them. The list is bound to that queue
  // when the window object is created, so the queue must exist by then; TaxBreakout fills it
  // first.
  TaxWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 200, 120);
    w.string("?Intro", "The following taxes have been added to the invoice:").at(6, 4, 190, 10);
    w.list("?List").at(6, 20, 188, 72).from(Taxes.source()).columns(Taxes.formats());
    w.button("?OK", "OK").at(150, 98, 45, 14).def();
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  QueueList<TaxBreakdownEntry> Taxes{*INVMOD.TaxBreakdown,
                                     {ar::Column(&TaxBreakdownEntry::Type, "Type", 80).pic("@s20"),
                                      ar::Column(&TaxBreakdownEntry::Rate, "Rate", 40).right().pic("@n10.2~%~b"),
                                      ar::Column(&TaxBreakdownEntry::Amount, "Amount", 60).right().pic("@n-15.2")}};
  Window QuickWindow{"P940$WINDOW", "Tax Breakdown"};
  struct ThisWindowClass : ProcedureWindow {
    TaxWindow& p;
    explicit ThisWindowClass(TaxWindow& proc) : ProcedureWindow(proc.QuickWindow, "TaxBreakout"), p(proc) {
      fieldNavigation({"?OK"});
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?OK")) {
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

// Codes must be in capitals, since stateName raises its argument to upper case before comparing.
// The array size is fixed at 67 and has to grow with each added row. NL and NF are separate
// entries with different names, so either code finds its own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 67> kStates{{
    {"AL", "Alabama"},        {"AK", "Alaska"},         {"AZ", "Arizona"},        {"AR", "Arkansas"},
    {"CA", "California"},     {"CO", "Colorado"},       {"CT", "Connecticut"},    {"DE", "Delaware"},
    {"DC", "District of Columbia"}, {"FL", "Florida"},  {"GA", "Georgia"},        {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},       {"IN", "Indiana"},        {"IA", "Iowa"},
    {"KS", "Kansas"},         {"KY", "Kentucky"},       {"LA", "Louisiana"},      {"ME", "Maine"},
    {"MD", "Maryland"},       {"MA", "Massachusetts"},  {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},       {"MT", "Montana"},        {"NE", "Nebraska"},
    {"NV", "Nevada"},         {"NH", "New Hampshire"},  {"NJ", "New Jersey"},     {"NM", "New Mexico"},
    {"NY", "New York"},       {"NC", "North Carolina"}, {"ND", "North Dakota"},   {"OH", "Ohio"},
    {"OK", "Oklahoma"},       {"OR", "Oregon"},         {"PA", "Pennsylvania"},   {"RI", "Rhode Island"},
    {"SC", "South Carolina"}, {"SD", "South Dakota"},   {"TN", "Tennessee"},      {"TX", "Texas"},
    {"UT", "Utah"},           {"VT", "Vermont"},        {"VA", "Virginia"},       {"WA", "Washington"},
    {"WV", "West Virginia"},  {"WI", "Wisconsin"},      {"WY", "Wyoming"},        {"PR", "Puerto Rico"},
    {"OS", "Overseas"},       {"AB", "Alberta"},        {"BC", "British Columbia"}, {"MB", "Manitoba"},
    {"NB", "New Brunswick"},  {"NL", "Newfoundland and Labrador"}, {"NS", "Nova Scotia"}, {"NT", "Northwest Territories"},
    {"NU", "Nunavut"},        {"ON", "Ontario"},        {"PE", "Prince Edward Island"}, {"QC", "Quebec"},
    {"SK", "Saskatchewan"},   {"YT", "Yukon"},          {"NF", "Newfoundland"},
}};

// ---- DateChangeLimits ---------------------------------------------------------------------

// The window's choices outlive it: a second opening shows those of the first.
struct DateChangeChoices {
  // A switch of 0 leaves its range out: layout() greys the fields, and change() passes the switch
  // on along with the limits, which keep their values.
  Byte SelCust = 0;
  ULong FirstCust = 0, LastCust = 0;
  Byte SelDate = 0;
  Date FirstDate, LastDate;
  // "A" adds days, "C" sets one fixed date and "M" adds months.
  Str<1> ChangeType = "A";
  Date NewDate;
  // Doubles as the number of months when ChangeType is "M". Switching the type changes only the
  // prompt beside the entry, and the number stays.
  Short Days = 30;
};
DateChangeChoices Choices;

// Collects the limits for a date change across the tagged batches. The controls are bound straight
// to Choices, so an entry is kept there even when the window is cancelled.
class DateChangeWindow {
 public:
  DateChangeWindow() {
    Window& w = QuickWindow;
    DateChangeChoices& c = Choices;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 250, 190);
    Control& cust = w.group("?Group:Customer", "Customer").at(4, 4, 242, 40);
    w.within(cust, [&] {
      w.check("?SelCust", "Select Customers", c.SelCust).at(10, 14);
      w.prompt("?FirstCust:Prompt", "from").at(10, 28);
      w.entry("?FirstCust", c.FirstCust, "@n5b").at(30, 28, 40, 10).right();
      w.button("?LookupFirstCust", "...").at(72, 28, 12, 10);
      w.prompt("?LastCust:Prompt", "to").at(100, 28);
      w.entry("?LastCust", c.LastCust, "@n5b").at(114, 28, 40, 10).right();
      w.button("?LookupLastCust", "...").at(156, 28, 12, 10);
    });
    Control& dates = w.group("?Group:Dates", "Invoice Date").at(4, 48, 242, 40);
    w.within(dates, [&] {
      w.check("?SelDate", "Select Dates", c.SelDate).at(10, 58);
      w.prompt("?FirstDate:Prompt", "from").at(10, 72);
      w.entry("?FirstDate", c.FirstDate, "@d2b").at(30, 72, 50, 10);
      w.button("?CalFirstDate", "...").at(82, 72, 12, 10);
      w.prompt("?LastDate:Prompt", "to").at(100, 72);
      w.entry("?LastDate", c.LastDate, "@d2b").at(114, 72, 50, 10);
      w.button("?CalLastDate", "...").at(166, 72, 12, 10);
    });
    Control& option = w.option("?ChangeType", "Type of Date Change", c.ChangeType).at(4, 92, 242, 50);
    w.within(option, [&] {
      w.radio("?ChangeType:A", "Add a number of days to each invoice date", Value("A")).at(10, 102);
      w.radio("?ChangeType:C", "Change to a specific date", Value("C")).at(10, 114);
      w.radio("?ChangeType:M", "Add a number of months to each invoice date", Value("M")).at(10, 126);
    });
    // The new date and the number to add share the same place in the window. layout() hides one of
    // the pair according to the change type, so a control added to either set must be added to its
    // list there too.
    w.prompt("?NewDate:Prompt", "Change all invoice dates to").at(10, 148);
    w.entry("?NewDate", c.NewDate, "@d2b").at(110, 148, 50, 10);
    w.button("?CalNewDate", "...").at(162, 148, 12, 10);
    w.prompt("?Days:Prompt", "Number of Days to Add").at(10, 148);
    w.entry("?Days", c.Days, "@n-5").at(110, 148, 40, 10).right();
    w.button("?OK", "OK").at(150, 170, 45, 14).def();
    w.button("?Cancel", "Cancel").at(200, 170, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Brings the controls in line with Choices. It must run at opening, because Choices may hold an
  // earlier selection, and again after each switch. Type "C" shows the date entry; "A" and "M"
  // share the number entry under different prompts.
  void layout() {
    Window& w = QuickWindow;
    const DateChangeChoices& c = Choices;
    for (const char* id : {"?FirstCust:Prompt", "?FirstCust", "?LookupFirstCust", "?LastCust:Prompt", "?LastCust",
                           "?LookupLastCust"})
      w[id].disable(!c.SelCust);
    for (const char* id : {"?FirstDate:Prompt", "?FirstDate", "?CalFirstDate", "?LastDate:Prompt", "?LastDate",
                           "?CalLastDate"})
      w[id].disable(!c.SelDate);
    const bool toDate = c.ChangeType == "C";
    for (const char* id : {"?NewDate:Prompt", "?NewDate", "?CalNewDate"}) w[id].hide(!toDate);
    for (const char* id : {"?Days:Prompt", "?Days"}) w[id].hide(toDate);
    w["?Days:Prompt"].text(c.ChangeType == "M" ? "Number of Months to Add" : "Number of Days to Add");
  }
  Window QuickWindow{"P30$WINDOW", "Invoice Date Change"};

  struct ThisWindowClass : ProcedureWindow {
    DateChangeWindow& p;
    explicit ThisWindowClass(DateChangeWindow& proc) : ProcedureWindow(proc.QuickWindow, "DateChangeLimits"), p(proc) {
      relates({ARBATCH, ARINVB, ARCUST});
      fieldNavigation({"?OK"});
      wireEntry();
    }
    // An empty date takes today's (the last one the first's) when entered; the switches lay
    // the window out again; a customer typed must be on file or be picked.
    void wireEntry() {
      DateChangeChoices& c = Choices;
      // The last customer is set to the first each time its field is selected, so a single
      // customer needs only one number typed. The date fields below are filled only while they are
      // empty.
      onSelected("?LastCust", [&c] { CHANGE("?LastCust", Value(static_cast<long long>(c.FirstCust))); });
      onSelected("?FirstDate", [&c] {
        if (c.FirstDate.value <= 0) CHANGE("?FirstDate", Value(static_cast<long long>(TODAY().value)));
      });
      onSelected("?NewDate", [&c] {
        if (c.NewDate.value <= 0) CHANGE("?NewDate", Value(static_cast<long long>(TODAY().value)));
      });
      onSelected("?LastDate", [&c] {
        if (c.LastDate.value <= 0) CHANGE("?LastDate", Value(static_cast<long long>(c.FirstDate.value)));
      });
      for (const char* sw : {"?SelCust", "?SelDate", "?ChangeType"}) onEntered(sw, [this] { p.layout(); });
      // The handlers run long after this loop has ended, so each takes its own copy of the control
      // name and of the pointer. The pointer leads into Choices, which outlives the window.
      for (auto [field, entry] : {std::pair{"?FirstCust", &c.FirstCust}, std::pair{"?LastCust", &c.LastCust}}) {
        onEntered(field, [this, field = field, entry = entry] {
          // Zero counts as not filled in and passes without a lookup. Any other number must be
          // found in ARCUST or be replaced by a pick from the browse. If the browse is left
          // without a choice, focus returns to the field and Notify holds the entry there.
          if (*entry == 0) return Level::Benign;
          ARC.CustomerID = static_cast<Long>(*entry);
          if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign || chooseCustomer(*entry))
            return Level::Benign;
          SELECT(field);
          return Level::Notify;
        });
      }
      onEntered("?LookupFirstCust", [this, &c] { chooseCustomer(c.FirstCust); });
      onEntered("?LookupLastCust", [this, &c] { chooseCustomer(c.LastCust); });
      for (auto [button, date] : {std::pair{"?CalFirstDate", &c.FirstDate}, std::pair{"?CalLastDate", &c.LastDate},
                                  std::pair{"?CalNewDate", &c.NewDate}}) {
        onEntered(button, [date = date] {
          // The calendar starts from the date already entered, and that date is replaced only when
          // the user completes the choice.
          CalendarClass cal;
          if (cal.Ask("Select a Date", *date) == RequestCompleted) *date = cal.SelectedDate;
          DISPLAY();
        });
      }
    }
    void Opened() override { p.layout(); }
    // Opens the customer browse through Run and CallProcedure, then takes the ID the browse leaves
    // in ARC. On cancel the entry keeps its number and false is returned, which the typed fields
    // use to refuse the input and the lookup buttons ignore.
    bool chooseCustomer(ULong& entry) {
      ARC.CustomerID = static_cast<Long>(entry);
      if (Run(1, SelectRecord) != RequestCompleted) return false;
      entry = static_cast<ULong>(ARC.CustomerID);
      DISPLAY();
      return true;
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?OK")) {
        // Values still on the screen have to reach Choices before change() reads them.
        Update();
        return change();
      }
      if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    // Copies Choices into the options, checks them, and applies the change to the batches in
    // TAGQUE. When the date is missing or the change fails, no response is set, so the window
    // stays open for another try.
    Level change() {
      const DateChangeChoices& c = Choices;
      DateChangeOptions o;
      o.selectCustomers = c.SelCust != 0;
      o.firstCustomer = c.FirstCust;
      o.lastCustomer = c.LastCust;
      o.selectDates = c.SelDate != 0;
      o.firstDate = c.FirstDate;
      o.lastDate = c.LastDate;
      // A blank type falls back to 'A', which also avoids reading the first character of an empty
      // string.
      o.type = c.ChangeType.str().empty() ? 'A' : c.ChangeType.str()[0];
      o.newDate = c.NewDate;
      o.count = c.Days;
      if (o.type == 'C' && o.newDate.value <= 0) {
        MESSAGE("Please enter the date the invoice dates are to be changed to.", "Invoice Date Change",
                ICON::Exclamation);
        SELECT("?NewDate");
        return Level::Notify;
      }
      std::vector<Long> batches;
      // Queue entries are numbered from 1, so the loop runs up to and including RECORDS().
      for (int i = 1; i <= TAGQUE.RECORDS(); ++i) batches.push_back(TAGQUE.entry(i).ID);
      // Leaves the ARB buffer on the last tagged batch: with 4, 7 and 9 tagged, batch 9 is
      // fetched. A failed fetch does not stop the date change.
      if (!batches.empty()) {
        ARB.BatchID = static_cast<UShort>(batches.back());
        Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID);
      }
      const DateChangeResult r = changeInvoiceDates(o, batches);
      // A negative count signals failure, and r.error then holds the reason. Zero or more counts
      // as done.
      if (r.changed < 0) {
        MESSAGE("The invoice dates could not be changed; nothing was changed.|" + r.error, "Invoice Date Change",
                ICON::Exclamation);
        return Level::Notify;
      }
      MESSAGE("The invoice dates in the tagged batches |have been modified.", "Process Complete", ICON::Tick);
      // The response is RequestCancelled after a successful change too, so a caller cannot tell
      // from GLOBALRESPONSE whether dates were changed.
      SetResponse(RequestCancelled);
      return Level::Notify;
    }
    void CallProcedure(int number, Long) override {
      // The number comes from the Run call; chooseCustomer uses 1 for both customer fields.
      if (number == 1 || number == 2) openProcedure("BrowseARCust");
    }
  } ThisWindow{*this};
};

// ---- FinanceChargeBill --------------------------------------------------------------------

class FinanceChargeWindow {
 public:
  // Finance charge entry with customer limits, target batch and interest option. The batch entry
  // is bound to the shared DECIMALVARIABLE, so opening this window or typing in that field changes
  // a value that other procedures also read.
  FinanceChargeWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 240);
    Control& about = w.group("?Group:About", "Finance Charge Billing Description").at(4, 4, 292, 86);
    w.within(about, [&] {
      w.string("?About1",
               "This option will scan the Accounts Receivable Customer File for customers with outstanding "
               "balances.  The outstanding balance will be multiplied by 1/12th of the Finance Charge Rate located "
               "in the customer's file.")
          .at(10, 14, 280, 24);
      w.string("?About2",
               "Once the finance charge has been calculated, a Finance Charge Invoice will be created in the "
               "specified batch.  The invoices created by this process can then be either edited or deleted prior "
               "to Posting.")
          .at(10, 40, 280, 24);
      w.string("?About3",
               "This process is designed to be run once a month.  Finance Charge Invoices  produced by this "
               "process are the same as any Trade Invoice entered through normal batch entry procedures.")
          .at(10, 64, 280, 24);
    });
    Control& limits = w.group("?Group:Limits", "Limits for Finance Charge Billing Creation").at(4, 94, 292, 100);
    w.within(limits, [&] {
      w.check("?SelectCustomers", "Select Customers", SelectCustomers).at(10, 104);
      Control& range = w.group("?Group:Range").at(10, 114, 280, 30);
      w.within(range, [&] {
        w.prompt("?From:Prompt", "From").at(14, 118);
        w.entry("?CustomerFrom", CustomerFrom, "@n6b").at(40, 118, 40, 10).right();
        w.button("?LookupFrom", "...").at(82, 118, 12, 10);
        w.string("?CustFromDesc", CustFromDesc, "@s35").at(98, 118, 150, 10);
        w.prompt("?To:Prompt", "To").at(14, 130);
        w.entry("?CustomerTo", CustomerTo, "@n6b").at(40, 130, 40, 10).right();
        w.button("?LookupTo", "...").at(82, 130, 12, 10);
        w.string("?CustToDesc", CustToDesc, "@s35").at(98, 130, 150, 10);
      });
      w.prompt("?Batch:Prompt", "Accounts Receivable Invoice Batch to be used:").at(10, 150);
      // Room for any batch number, shown as it is named: without a thousands comma.
      w.entry("?Batch", DECIMALVARIABLE, "@n_6b").at(168, 150, 30, 10).right();
      w.button("?LookupBatch", "...").at(200, 150, 12, 10);
      w.string("?ARB:Description", ARB.Description, "@s25").at(214, 150, 78, 10);
      w.check("?Compound", "Charge Interest on Current Finance Charge Balance (Compound Interest)", CompoundInterest)
          .at(10, 166);
    });
    w.progressBar("?Progress").at(4, 200, 292, 10).hide();
    w.button("?Proceed", "&Proceed").at(150, 220, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(200, 220, 45, 14);
    w.button("?Help", "&Help").at(250, 220, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // These choices belong to the window object, so unlike those of the date change they start from
  // their defaults at every opening.
  Byte SelectCustomers = 0;
  ULong CustomerFrom = 0, CustomerTo = 0;
  Str<35> CustFromDesc, CustToDesc;
  Byte CompoundInterest = 0;
  Window QuickWindow{"P1005$WINDOW", "Finance Charge Billing"};

  struct ThisWindowClass : ProcedureWindow {
    FinanceChargeWindow& p;
    explicit ThisWindowClass(FinanceChargeWindow& proc)
        : ProcedureWindow(proc.QuickWindow, "FinanceChargeBill"), p(proc) {
      relates({ARBATCH, ARCUST, SYSTEMS});
      helpTopic("html/AR_Finance_Charge_Billing.htm");
      fieldNavigation({"?Proceed"});
    }
    void Opened() override {
      Window& w = p.QuickWindow;
      w["?Group:Range"].disable(!p.SelectCustomers);
      // The batch entry starts at the first batch of the table, as stored.
      CLEAR(ARB);
      // With no batch on file, DECIMALVARIABLE keeps whatever value it had before the window
      // opened.
      if (SET(ARBATCH) && NEXT(ARBATCH)) DECIMALVARIABLE = ARB.BatchID;
      clearError();
      DISPLAY();
    }
    // Resolves one end of the customer range. A typed number is first looked up in ARCUST, and the
    // browse opens only if it is not found; the lookup button goes straight to the browse. On
    // success entry and desc describe the same customer, and on cancel both stay as they were.
    bool customer(ULong& entry, Str<35>& desc, bool lookup) {
      ARC.CustomerID = static_cast<Long>(entry);
      if (lookup || Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) {
        if (Run(1, SelectRecord) != RequestCompleted) return false;
        entry = static_cast<ULong>(ARC.CustomerID);
      }
      desc = ARC.CustomerName;
      DISPLAY();
      return true;
    }
    // The batch counterpart of customer(). The shared decimal is cut to a whole number for the
    // key, and it is rewritten only when a batch is picked from the browse. The description beside
    // the entry comes from the ARB buffer this leaves loaded.
    bool batch(bool lookup) {
      ARB.BatchID = static_cast<UShort>(INT(Decimal(DECIMALVARIABLE)).toInt64());
      if (lookup || Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) != Level::Benign) {
        if (Run(3, SelectRecord) != RequestCompleted) return false;
        DECIMALVARIABLE = ARB.BatchID;
      }
      DISPLAY();
      return true;
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Proceed")) {
        // Brings the screen values into the bound variables before proceed() reads them.
        Update();
        proceed();
        return Level::Notify;
      }
      if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      // While the window accepts all its fields in one pass, the lookups below are skipped, so no
      // browse can open in the middle of it.
      if (AcceptingAll()) return ProcedureWindow::TakeAccepted();
      if (f == w.feq("?SelectCustomers")) {
        w["?Group:Range"].disable(!p.SelectCustomers);
      } else if ((f == w.feq("?CustomerFrom") && p.CustomerFrom != 0) || f == w.feq("?LookupFrom")) {
        if (!customer(p.CustomerFrom, p.CustFromDesc, f == w.feq("?LookupFrom")) && f == w.feq("?CustomerFrom")) {
          SELECT("?CustomerFrom");
          return Level::Notify;
        }
      } else if ((f == w.feq("?CustomerTo") && p.CustomerTo != 0) || f == w.feq("?LookupTo")) {
        if (!customer(p.CustomerTo, p.CustToDesc, f == w.feq("?LookupTo")) && f == w.feq("?CustomerTo")) {
          SELECT("?CustomerTo");
          return Level::Notify;
        }
      } else if ((f == w.feq("?Batch") && !Decimal(DECIMALVARIABLE).isZero()) || f == w.feq("?LookupBatch")) {
        if (!batch(f == w.feq("?LookupBatch")) && f == w.feq("?Batch")) {
          SELECT("?Batch");
          return Level::Notify;
        }
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      }
      return ProcedureWindow::TakeAccepted();
    }
    // Works in two stages: first the candidates are gathered, then the invoices are written for
    // those that remain. The question about repeated billing sits between them, so it is settled
    // before any invoice is written.
    void proceed() {
      FinanceChargeOptions o;
      o.selectCustomers = p.SelectCustomers != 0;
      o.from = p.CustomerFrom;
      o.to = p.CustomerTo;
      o.batch = static_cast<UShort>(INT(Decimal(DECIMALVARIABLE)).toInt64());
      o.compound = p.CompoundInterest != 0;
      p.QuickWindow["?Progress"].unhide();
      std::vector<FinanceChargeCandidate> c = financeChargeCandidates(o);
      p.QuickWindow["?Progress"].progress(50);
      // Counts the candidates already charged this month; the question below appears only if there
      // are some.
      const auto again = std::count_if(c.begin(), c.end(), [](const auto& x) { return x.billedThisMonth; });
      if (again > 0) {
        const std::string who = again == 1 ? "One customer has" : std::to_string(again) + " customers have";
        // MESSAGE returns the number of the chosen button, and "No" is the default as button 2.
        // Any answer but "Yes" drops only the customers already billed: of 5 candidates with 2
        // billed before, 3 are still charged.
        if (MESSAGE(who + " already been billed a finance charge this month.|" +
                        "Do you wish to bill the same overdue amounts again?",
                    "Finance Charges Already Billed", ICON::Question, "&Yes|&No", 2) != 1) {
          c.erase(std::remove_if(c.begin(), c.end(), [](const auto& x) { return x.billedThisMonth; }), c.end());
        }
      }
      const FinanceChargeResult r = writeFinanceCharges(c, o);
      p.QuickWindow["?Progress"].progress(100);
      const std::string batchNo = std::to_string(o.batch);
      // A negative count means failure with the reason in r.error. Zero means nobody was left to
      // bill, for instance after all candidates were dropped above.
      if (r.written < 0) {
        MESSAGE("No finance charge billing invoices were created: " + r.error, "No Billings Created");
      } else if (r.written == 0) {
        MESSAGE("No finance charge billing invoices were created.", "No Billings Created");
      } else if (r.written == 1) {
        MESSAGE("One finance charge billing invoice was created in batch " + batchNo + ".", "Process Complete");
      } else {
        MESSAGE(std::to_string(r.written) + " finance charge billing invoices were created in batch " + batchNo + ".",
                "Process Complete");
      }
      // Reached after success and failure alike, so the window finishes after one run and the
      // messages are the only report of the outcome.
      SetResponse(RequestCancelled);
    }
    void CallProcedure(int number, Long) override {
      if (number == 1 || number == 2) openProcedure("BrowseARCust");
      // Number 3 is the batch browse requested by batch(); the customer fields use 1.
      if (number == 3) openProcedure("SelectUPBBatch");
    }
  } ThisWindow{*this};
};

}  // namespace

// Ignores case and trailing spaces, so "tx " gives "Texas". A code not in the table comes back
// clipped but otherwise as written, so the tax row still has a label.
std::string stateName(std::string_view code) {
  const std::string upper = UPPER(std::string(clipView(code)));
  for (const auto& [c, name] : kStates) {
    if (c == upper) return std::string(name);
  }
  return std::string(clipView(code));
}

// Rebuilds the tax rows for the invoice in ARIB. ARTCODE, ARTITEM and SYSTEMS must be open, and
// the SYS, ART and ARTI buffers are overwritten. Old rows are freed first, so repeated calls do
// not pile them up.
void buildTaxBreakdown() {
  auto& rows = *INVMOD.TaxBreakdown;
  rows.FREE();
  readSettings();
  ART.TaxCode = ARIB.TaxCode;
  // A blank or unknown tax code clears ART, so names from a previously read code cannot label this
  // invoice's taxes. The amounts come from ARIB and are still listed, only without a name.
  const bool code = !ARIB.TaxCode.blank() && Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign;
  if (!code) CLEAR(ART);
  auto add = [&](const std::string& type, Real rate, const Decimal& amount) {
    // Taxes that were not charged get no row. With Tax1 at 82.50, a TaxRate1 of 8.25, state TX and
    // all other amounts zero, the list is the single row Texas, 8.25, 82.50.
    if (amount.isZero()) return;
    rows.buffer().Type = type;
    rows.buffer().Rate = rate;
    rows.buffer().Amount = amount;
    rows.ADD();
  };
  // Finds the description of a local tax. A blank or unknown ID gives an empty name, and the
  // amount is still shown.
  auto local = [](const Str<8>& id) {
    if (id.blank()) return std::string();
    ARTI.LocalID = id;
    return Access::get(ARTITEM).TryFetch(ARTI.KEYLOCALID) == Level::Benign ? ARTI.Description.clip() : std::string();
  };
  // The rows appear in this order: GST with its rate from the settings, the state, then up to four
  // local taxes. The last two are added with rate 0, which the window shows as blank.
  add("GST", SYS.VATaxPercent, ARIB.VATaxAmount);
  add(stateName(ART.StateID.clip()), ARIB.TaxRate1, ARIB.Tax1);
  add(local(ART.Local1), ARIB.TaxRate2, ARIB.Tax2);
  add(local(ART.Local2), ARIB.TaxRate3, ARIB.Tax3);
  add(local(ART.Local3), 0, ARIB.Tax4);
  add(local(ART.Local4), 0, ARIB.Tax5);
}

// Returns nothing directly: the chosen type is left in INVMOD.InvoiceType and the outcome in
// GLOBALRESPONSE.
void SelectInvBill() {
  TypeChoice window;
  window();
}

void UpdateARInvC() {
  CommissionForm form;
  form();
}

void TaxBreakout() {
  // The trade invoice form may open it without building the rows; the rows always follow
  // the invoice in the buffer.
  const bool own = !db::isOpen(ARTCODE);
  const bool ownItems = !db::isOpen(ARTITEM);
  const bool ownSys = !db::isOpen(SYSTEMS);
  // Only files found closed are opened here, and only those are closed afterwards, so a caller's
  // open files stay open. They are needed just while the rows are built, not while the window is
  // shown.
  if (own) OPEN(ARTCODE);
  if (ownItems) OPEN(ARTITEM);
  if (ownSys) OPEN(SYSTEMS);
  buildTaxBreakdown();
  if (ownSys) CLOSE(SYSTEMS);
  if (ownItems) CLOSE(ARTITEM);
  if (own) CLOSE(ARTCODE);
  // An invoice without taxes opens no window, and GLOBALRESPONSE then keeps its earlier value.
  if (INVMOD.TaxBreakdown->RECORDS() == 0) return;
  TaxWindow window;
  window();
}

// Expects the batches to be tagged in TAGQUE beforehand, as the window itself offers no way to
// choose them.
void DateChangeLimits() {
  DateChangeWindow window;
  window();
}

void FinanceChargeBill() {
  FinanceChargeWindow window;
  window();
}

}  // namespace crv::ar
