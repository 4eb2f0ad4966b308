// The aging and history format form: customers and their kind, a date window by invoice or
// due date (with the company's aging periods), the kinds of documents, fiscal periods, the
// report's format and type, jobs and their project manager, accounts, invoice numbers and
// readability bars.
#include <string>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/ui.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// Describes the aging and history format form and its list to the shared format code, as
// configurations made of settings and callbacks. The controls work directly on the ARL record,
// whose fields often hold something other than their names say. The layout must exist before the
// opened step fills the drop lists and sets the fiscal ranges. The refresh and accepted steps
// share applyDates and applyChecks to open or close controls as choices change. The project
// manager is kept apart in a thread-local value and reaches the record only when the form is
// saved.
constexpr int kFiscalLookup = 11;

// The project manager chosen in the list (0: "All"), with the names of the list's entries.
thread_local Long ProjectManager = 0;

// Answers an empty name both for 0 and for a number with no employee row, so callers need no check
// of their own. The fetch works through the PRE record and leaves it on the employee found.
std::string managerName(Long number) {
  if (number == 0) return {};
  PRE.EmployeeID = static_cast<UShort>(number);
  if (Access::get(PREMP).TryFetch(PRE.KEYEMPLOYEEID) != Level::Benign) return {};
  return PRE.FullName.clip().substr(0, 40);
}

// Builds the drop list as pairs of shown text and value, such as "All|#0|Some Name|#12", and sets
// the chosen value from the stored HistoricalFP. It must run after the opened step has settled
// that field.
void fillProjectManagers(Window& w) {
  std::string items = "All|#0";
  // A stored 0 means "All", which is in the list from the start.
  bool found = ARL.HistoricalFP == 0;
  if (Access::get(PREMP).UseFile() == Level::Benign) {
    const db::File f(PREMP);
    // Reading by the name key puts the managers in the list by name.
    db::SET(PRE.KEYEMPLOYEENAME);
    while (db::NEXT(f)) {
      if (PRE.ProjectManager == 0) continue;
      std::string name = PRE.FullName.clip().substr(0, 40);
      // Both characters are marks of the list's own syntax; left in a name, they would split the
      // entry or be taken for a value.
      for (char& ch : name)
        if (ch == '|' || ch == '#') ch = ' ';
      items += "|" + name + "|#" + std::to_string(PRE.EmployeeID);
      if (PRE.EmployeeID == ARL.HistoricalFP) found = true;
    }
  }
  w["?ProjectManager"].from(items);
  // A stored number whose employee is no longer listed as a manager falls back to "All", and OK
  // then saves it so.
  ProjectManager = found ? static_cast<Long>(ARL.HistoricalFP) : 0;
}

// Offers the periods made from the company's four aging day counts. The counts stay 0 when the
// SYSTEMS file cannot be used or has no row.
void fillPeriods(Window& w) {
  int n[4] = {0, 0, 0, 0};
  if (Access::get(SYSTEMS).UseFile() == Level::Benign) {
    const db::File f(SYSTEMS);
    db::SET(f);
    // The first row alone is read.
    if (db::NEXT(f)) {
      n[0] = SYS.AgingDays1;
      n[1] = SYS.AgingDays2;
      n[2] = SYS.AgingDays3;
      n[3] = SYS.AgingDays4;
    }
  }
  std::string items;
  for (const std::string& t : agingPeriodTexts(n[0], n[1], n[2], n[3])) items += (items.empty() ? "" : "|") + t;
  // A stored period survives the new list, even one the company's counts no longer give.
  const std::string stored = ARL.LabelFormat.clip();
  // Bars around both sides make this a match of whole entries. In a list "User|31-60", a stored
  // "1-60" would be found inside "31-60" without them and so not be added.
  if (!stored.empty() && ("|" + items + "|").find("|" + stored + "|") == std::string::npos) items += "|" + stored;
  w["?ARL:LabelFormat"].from(items);
}

// Works out which date controls are open from the current ARL values, so it can be called again
// after each change. A locked form is left as it is.
void applyDates(FormatForm& f) {
  if (f.locked()) return;
  Window& w = f.window();
  const bool on = ARL.SelectedDates != 0;
  const bool byDue = ARL.DateLimitType == "D";
  w["?ARL:DateLimitType"].disable(!on);
  w["?ARL:LabelFormat"].disable(!on || !byDue);
  // The dates are typed when limiting by invoice date, or by due date with the period "User". Any
  // other due-date period closes the date entries and leaves the period list open.
  const bool dates = on && (!byDue || ARL.LabelFormat == "User");
  for (const char* id : {"?ARL:DateFrom:Prompt", "?ARL:DateFrom", "?CalendarDateFrom", "?ARL:DateTo:Prompt",
                         "?ARL:DateTo", "?CalendarDateTo"})
    w[id].disable(!dates);
}

void applyChecks(FormatForm& f) {
  if (f.locked()) return;
  Window& w = f.window();
  for (const char* id :
       {"?ARL:FPFrom:Prompt", "?ARL:FPFrom", "?LookupFPFrom", "?ARL:FPTo:Prompt", "?ARL:FPTo", "?LookupFPTo"})
    w[id].disable(ARL.SelectedFP == 0);
  // RetentionInApprovedAmount holds the "Select Inv. Numbers" check on this form.
  w["?InvoiceNumbers"].disable(ARL.RetentionInApprovedAmount == 0);
  // A history report is held to sorting by customer: the value in the record is changed, not just
  // the control closed. Going back to aging opens the choice again but leaves it at 1, as the
  // earlier choice is not kept.
  if (ARL.ReportType == "H") {
    ARL.SortDetailByJob = 1;
    w["?ARL:SortDetailByJob"].disable();
  } else {
    w["?ARL:SortDetailByJob"].enable();
  }
  // The value may have been changed in code above, so the radios are redrawn to show it.
  DISPLAY("?ARL:SortDetailByJob");
}

// Replaces the 0 to 0 range the two spins get in the layout, so it has to run before periods are
// entered.
void fiscalRange(Window& w) {
  int low = 0, high = 0;
  fiscalPeriodRange(low, high);
  w["?ARL:FPFrom"].range(Value(low), Value(high));
  w["?ARL:FPTo"].range(Value(low), Value(high));
}

// Lets the user pick a period from the fiscal list for either end of the range. The reference
// makes the choice land in the record itself.
void pickFiscal(FormatForm& f, bool from) {
  auto& field = from ? ARL.FPFrom : ARL.FPTo;
  // Entries on the screen are brought into the record before the other window opens, and Reset
  // afterwards shows the record again.
  f.manager().Update();
  // The period now in the field is handed to the lookup, which is told through GLOBALREQUEST to
  // select a record.
  GLF.FiscalPeriod = static_cast<Short>(Decimal(field).toInt64());
  GLOBALREQUEST = SelectRecord;
  BROWSEGLFISCAL();
  // Leaving the lookup without a choice keeps the old period. Picking 5 for From while To is 0
  // makes the range 5 to 5; a To already set stays.
  if (GLOBALRESPONSE == RequestCompleted) {
    field = GLF.FiscalPeriod;
    if (from && Decimal(ARL.FPTo) == Decimal(0)) ARL.FPTo = ARL.FPFrom;
  }
  f.manager().Reset();
}

}  // namespace

// The callbacks capture nothing and work on the form they are given, the ARL record and
// ProjectManager, so the configuration can be returned and used after this function has ended.
FormatFormConfig agingConfig() {
  FormatFormConfig c;
  c.kind = &formatKind(FormatKindId::Aging);
  c.procedure = "UpdateARAgingLimits";
  c.windowId = "P41$QUICKWINDOW";
  c.insertTitle = "Adding an AR Aging Report";
  c.changeTitle = "Changing an AR Aging Report";
  c.helpTopic = "html/AR_Aging_and_History_Reports.htm#ar_ahr_insert_or_change_an_aging_report";
  c.width = 420;
  c.height = 400;
  // These are the files read by the fiscal lookup, fillPeriods and the project manager functions.
  c.tables = {GLFISCAL, SYSTEMS, PREMP};
  c.jobToFollowsFrom = false;
  c.autoEntry = {"?ARL:ReportTitle", "?ARL:JobFrom", "?ARL:JobTo", "?ARL:CustomerList", "?ARL:NameTo"};
  // Positions count from the window, not from the enclosing group: the group at 210, 24 has its
  // first check at 216, 34. The left column starts at 8 and the right one at 210, so moving a
  // group means moving its contents too.
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    f.addCustomerChoice(8, 24);
    w.check("?ARL:CustomersWithNoInvoices", "Print Customers with No Invoices", ARL.CustomersWithNoInvoices).at(8, 92);
    w.option("?ARL:CustomerType", "", ARL.CustomerType).at(8, 104, 190, 14);
    w.within(w["?ARL:CustomerType"], [&] {
      w.radio("?BalanceForward", "Balance Forward Only", Value("B")).at(8, 106);
      w.radio("?BothTypes", "Both", Value("A")).at(90, 106);
      w.radio("?OpenItem", "Open Item Only", Value("O")).at(120, 106);
    });
    // PayStatusUnposted holds the new-page choice here; go by the control's text, not the field's
    // name, for what a flag means on this form.
    w.check("?ARL:PayStatusUnposted", "New Page for Each Customer", ARL.PayStatusUnposted).at(8, 120);
    w.group("?DatesGroup", "Dates").at(210, 24, 200, 72);
    w.within(w["?DatesGroup"], [&] {
      w.check("?ARL:SelectedDates", "Select Dates:", ARL.SelectedDates).at(216, 34);
      w.option("?ARL:DateLimitType", "Limit Dates by:", ARL.DateLimitType).at(216, 44, 110, 28);
      w.within(w["?ARL:DateLimitType"], [&] {
        w.radio("?ByInvoiceDate", "Limit by Invoice Date", Value("I")).at(220, 52);
        w.radio("?ByDueDate", "Limit by Due Date", Value("D")).at(220, 62);
      });
      // The list has no entries yet; fillPeriods supplies them when the form opens.
      w.dropList("?ARL:LabelFormat", ARL.LabelFormat).at(330, 52, 60, 10);
      w.prompt("?ARL:DateFrom:Prompt", "From").at(216, 80);
      w.entry("?ARL:DateFrom", ARL.DateFrom, "@d1b").at(236, 80, 50, 10);
      w.button("?CalendarDateFrom", "...").at(288, 80, 12, 10);
      w.prompt("?ARL:DateTo:Prompt", "To").at(304, 80);
      w.entry("?ARL:DateTo", ARL.DateTo, "@d1b").at(318, 80, 50, 10);
      w.button("?CalendarDateTo", "...").at(370, 80, 12, 10);
    });
    f.pickerFor("?ARL:DateFrom", "?CalendarDateFrom");
    f.pickerFor("?ARL:DateTo", "?CalendarDateTo");
    w.group("?DataTypes", "Data Types to be Included").at(210, 96, 200, 56);
    w.within(w["?DataTypes"], [&] {
      w.check("?ARL:TradeInvoices", "Trade Invoices", ARL.TradeInvoices).at(216, 106);
      // The doubled ampersand shows as a single one, since one alone would mark a shortcut key.
      w.check("?ARL:TMBillings", "T&&M Billings", ARL.TMBillings).at(216, 116);
      w.check("?ARL:ProgressBillings", "Progress Billings", ARL.ProgressBillings).at(216, 126);
      w.check("?ARL:SelectedInvoices", "Retention Invoices", ARL.SelectedInvoices).at(216, 136);
      w.check("?ARL:InvoiceReceipts", "Trade Invoice Receipts", ARL.InvoiceReceipts).at(310, 106);
      w.check("?ARL:ProgressBillingReceipts", "Progress Billing Receipts", ARL.ProgressBillingReceipts).at(310, 116);
      w.check("?ARL:IncludeReconciledItems", "Miscellaneous Receipts", ARL.IncludeReconciledItems).at(310, 126);
      w.check("?ARL:ChangeOrders", "Employee Commissions", ARL.ChangeOrders).at(310, 136);
    });
    w.group("?FiscalGroup", "Fiscal Periods").at(210, 154, 200, 36);
    w.within(w["?FiscalGroup"], [&] {
      w.check("?ARL:SelectedFP", "Select Fiscal Periods:", ARL.SelectedFP).at(216, 164);
      w.prompt("?ARL:FPFrom:Prompt", "From").at(216, 176);
      w.spin("?ARL:FPFrom", ARL.FPFrom, "@n3", Value(0), Value(0)).at(236, 176, 30, 10);
      w.button("?LookupFPFrom", "...").at(268, 176, 12, 10);
      w.prompt("?ARL:FPTo:Prompt", "To").at(290, 176);
      w.spin("?ARL:FPTo", ARL.FPTo, "@n3", Value(0), Value(0)).at(304, 176, 30, 10);
      w.button("?LookupFPTo", "...").at(336, 176, 12, 10);
    });
    f.pickerFor("?ARL:FPFrom", "?LookupFPFrom");
    f.pickerFor("?ARL:FPTo", "?LookupFPTo");
    w.option("?ARL:PrintOrder", "Print Customers", ARL.PrintOrder).at(8, 134, 90, 34);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?ByID", "by ID", Value("I")).at(14, 144);
      w.radio("?ByName", "by Name", Value("N")).at(14, 155);
    });
    w.option("?ARL:ReportFormat", "Report Format", ARL.ReportFormat).at(102, 134, 96, 46);
    w.within(w["?ARL:ReportFormat"], [&] {
      w.radio("?Detail", "Detail", Value("D")).at(108, 144);
      w.radio("?Summary", "Summary", Value("S")).at(108, 155);
      w.radio("?TotalsOnly", "Totals Only", Value("T")).at(108, 166);
    });
    w.option("?ARL:ReportType", "Report Type", ARL.ReportType).at(8, 182, 90, 34);
    w.within(w["?ARL:ReportType"], [&] {
      w.radio("?Aging", "Aging", Value("A")).at(14, 192);
      w.radio("?HistoryType", "History", Value("H")).at(14, 203);
    });
    // The record holds 1, 2 or 3; a 0 would match none of these radios, which is why the opened
    // step replaces it in a format being changed.
    w.option("?ARL:SortDetailByJob", "Sort Detail", ARL.SortDetailByJob).at(102, 182, 96, 46);
    w.within(w["?ARL:SortDetailByJob"], [&] {
      w.radio("?ByCustomer", "By Customer", Value(1)).at(108, 192);
      w.radio("?ByJob", "By Job", Value(2)).at(108, 203);
      w.radio("?ByCustomerJob", "By Customer Then Job", Value(3)).at(108, 214);
    });
    f.addJobChoice(8, 232);
    w.prompt("?ProjectManager:Prompt", "Project Manager").at(8, 300);
    // Bound to the thread-local value and not to the record, so a cancelled form leaves the stored
    // manager alone.
    w.dropList("?ProjectManager", ProjectManager).at(70, 300, 120, 10);
    f.addOrientation(210, 194);
    f.addAccounts(210, 232);
    w.check("?ARL:RetentionInApprovedAmount", "Select Inv. Numbers:", ARL.RetentionInApprovedAmount).at(210, 276);
    w.group("?InvoiceNumbers", "Invoice Numbers").at(210, 288, 200, 24);
    w.within(w["?InvoiceNumbers"], [&] {
      w.prompt("?ARL:CustomerList:Prompt", "From").at(216, 298);
      // The invoice range starts in CustomerList and ends in NameTo, because NameFrom receives the
      // project manager's name on saving.
      w.entry("?ARL:CustomerList", ARL.CustomerList, "@s15").at(236, 298, 60, 10);
      w.prompt("?ARL:NameTo:Prompt", "To").at(304, 298);
      w.entry("?ARL:NameTo", ARL.NameTo, "@s15").at(318, 298, 60, 10);
    });
    w.group("?ReportOptions", "Report Options").at(210, 316, 200, 24);
    w.within(w["?ReportOptions"], [&] { f.addBars(216, 326); });
  };
  c.opened = [](FormatForm& f) {
    Window& w = f.window();
    fillPeriods(w);
    fiscalRange(w);
    // Gives a stored format without a sort choice the first one, By Customer.
    if (f.request() == ChangeRecord && ARL.SortDetailByJob == 0) ARL.SortDetailByJob = 1;
    // A manager number held in HistoricalAging is moved to HistoricalFP if that is empty: 12 and 0
    // become 0 and 12. This has to come before fillProjectManagers, which looks only at
    // HistoricalFP.
    if (ARL.HistoricalAging != 0 && ARL.HistoricalFP == 0) {
      ARL.HistoricalFP = ARL.HistoricalAging;
      ARL.HistoricalAging = 0;
    }
    fillProjectManagers(w);
  };
  c.refresh = [](FormatForm& f) {
    applyDates(f);
    applyChecks(f);
  };
  // Answers each control as it is accepted: choices reopen or close what depends on them, an empty
  // end of a range takes its start, and the small buttons open their pickers.
  c.accepted = [](FormatForm& f, int feq) {
    Window& w = f.window();
    // While the whole form is being accepted at once, the ends of ranges are not filled in, so
    // that pass does not add a date or period the user left out.
    const bool all = f.manager().AcceptingAll();
    const auto is = [&](const char* id) { return feq == w.feq(id); };
    if (is("?ARL:SelectedDates") || is("?ARL:DateLimitType") || is("?ARL:LabelFormat")) {
      applyDates(f);
    } else if (is("?ARL:SelectedFP") || is("?ARL:RetentionInApprovedAmount") || is("?ARL:ReportType")) {
      applyChecks(f);
    } else if (is("?ARL:DateFrom") && !all) {
      if (ARL.DateTo == 0) {
        ARL.DateTo = ARL.DateFrom;
        DISPLAY("?ARL:DateTo");
      }
    } else if (is("?ARL:DateTo") && !all) {
      // Clearing the To date brings back the From date; if both are 0 it stays empty.
      if (ARL.DateTo == 0) {
        ARL.DateTo = ARL.DateFrom;
        DISPLAY("?ARL:DateTo");
      }
    } else if (is("?CalendarDateFrom")) {
      pickDate("?ARL:DateFrom", ARL.DateFrom);
    } else if (is("?CalendarDateTo")) {
      pickDate("?ARL:DateTo", ARL.DateTo);
    } else if ((is("?ARL:FPFrom") || is("?ARL:FPTo")) && !all) {
      // Accepting either spin fills an empty To: From 3 with To 0 gives 3 to 3.
      if (Decimal(ARL.FPTo) == Decimal(0)) {
        ARL.FPTo = ARL.FPFrom;
        DISPLAY("?ARL:FPTo");
      }
    } else if (is("?LookupFPFrom")) {
      pickFiscal(f, true);
    } else if (is("?LookupFPTo")) {
      pickFiscal(f, false);
    }
    return Level::Benign;
  };
  // On a cancel nothing is written to the record, and the form is let go on either way.
  c.beforeSave = [](FormatForm& f, bool ok) {
    if (!ok) return true;
    // The project manager chosen in the list goes into the row on OK only.
    f.manager().Update();
    ARL.HistoricalFP = static_cast<UShort>(ProjectManager);
    // The name is stored beside the number, and is empty for "All".
    ARL.NameFrom = managerName(ProjectManager);
    // The number now lives in HistoricalFP alone, so the opened step finds nothing to move the
    // next time.
    ARL.HistoricalAging = 0;
    return true;
  };
  return c;
}

FormatListConfig agingListConfig() {
  return FormatListConfig{&formatKind(FormatKindId::Aging), "P60$QUICKWINDOW", "AR Aging & History Reports",
          "html/AR_Aging_and_History_Reports.htm", postedInvoiceTips(), "Report Title", true, true};
}

// The configuration is asked for by kind, the same kind the list above is built on.
void UpdateARAgingLimits() { runFormatForm(formatFormConfig(FormatKindId::Aging)); }

}  // namespace crv::ar
