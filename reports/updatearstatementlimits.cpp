// The statement run's format form: customers by number or by name (following the sort
// order), the process and aging range, jobs, accounts, e-mail and voided items. Before a
// save it warns about customers whose statements are switched off.
#include <string>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// The names shown beside the customer numbers and job ids.
thread_local Str<35> CustomerFromName;
// Each thread has its own copy, so forms open on different threads do not overwrite each other's
// names.
thread_local Str<35> CustomerToName;
// The job names are longer than the customer names, and the lengths agree with the @s50 and @s35
// pictures in the layout.
thread_local Str<50> JobFromName;
thread_local Str<50> JobToName;

// Returns the name without trailing blanks, or an empty text both for number 0 and for a customer
// that cannot be fetched. The lookup goes through the shared ARC buffer and leaves it on the
// customer read, so a caller must not count on what ARC held before.
std::string customerName(Long id) {
  if (id == 0) return {};
  ARC.CustomerID = id;
  if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) return {};
  return ARC.CustomerName.clip();
}

// Works like customerName, but with a text key: a blank id means no job, and the JCH buffer is the
// one overwritten.
std::string jobName(const Str<10>& id) {
  if (id.blank()) return {};
  JCH.JobID = id;
  if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) return {};
  return JCH.JobName.clip();
}

// Looks up all four names again whichever field changed. The two customers pass through the same
// buffer one after the other, which works because each name is returned as a copy before the next
// fetch.
void showNames() {
  CustomerFromName = customerName(ARL.CustomerFrom);
  CustomerToName = customerName(ARL.CustomerTo);
  JobFromName = jobName(ARL.JobFrom);
  JobToName = jobName(ARL.JobTo);
  for (const char* id : {"?CustomerFromName", "?CustomerToName", "?JobFromName", "?JobToName"}) DISPLAY(id);
}

// The names beside the numbers show with the number range.
void applyNames(FormatForm& f) {
  const bool numbers = ARL.SelectedCustomers == 1 && ARL.PrintOrder != "N";
  f.usable("?CustomerFromName", numbers);
  f.usable("?CustomerToName", numbers);
  f.usable("?JobFromName", ARL.SelectedJobs == 1);
  f.usable("?JobToName", ARL.SelectedJobs == 1);
}

// A customer read through the form's ARCUST buffer, by number or by name.
bool readCustomerByNumber(Long id) {
  ARC.CustomerID = id;
  return Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign;
}

// The check before OK and Save and Print: false when the user is to stay in the form.
bool customerCheck() {
  if (ARL.SelectedCustomers == 1) {
    const bool byName = ARL.PrintOrder == "N";
    // A range is checked only if both ends are equal, that is, when it stands for one customer.
    // From 120 to 120 is checked; 120 to 130 is let through without a read.
    const bool one = byName ? ARL.NameFrom == ARL.NameTo : ARL.CustomerFrom == ARL.CustomerTo;
    if (!one) return true;
    const bool found = byName ? readCustomerByName(ARL.NameFrom.clip()) : readCustomerByNumber(ARL.CustomerFrom);
    // The flag is read from ARC, so it counts only if the customer was found. One that is not
    // found does not hold up the save.
    if (found && ARC.PrintStatements == 0) {
      MESSAGE(
          "No statement will be printed for the selected customer, |since the 'Print Statements' flag has been "
          "unchecked in  |their customer record.",
          "No Statement for Selected Customr.", ICON::Information);
      return false;
    }
    return true;
  }
  // Past this line the choice is a list of customers; the remaining choices have nothing to check.
  if (ARL.SelectedCustomers != 2) return true;
  std::string list;
  // The first function sets the key to start from, and the second tests that a row still belongs
  // to this format's customer list. Both must name the same owner, limit and field, or the walk
  // would miss rows or take in those of another list.
  const db::Read r = db::forEach(
      &LIMLIST_Rec::KEYLIMIT,
      [](LIMLIST_Rec& k) {
        k.Owner = std::string(kLimitsOwner);
        k.LimitID = ARL.LimitID;
        k.FieldName = "CustomerID";
      },
      [](const LIMLIST_Rec& i) { return i.Owner == kLimitsOwner && i.LimitID == ARL.LimitID && i.FieldName == "CustomerID"; },
      [&](const LIMLIST_Rec& i) {
        // Customers who cannot be read or who do get statements are passed over. Each of the
        // others adds one line, such as (120) and the name; the bar at the end is the line break
        // in a message.
        if (!readCustomerByNumber(i.NumericValue) || ARC.PrintStatements != 0) return;
        list += "      (" + std::to_string(i.NumericValue) + ") " + ARC.CustomerName.clip() + "|";
      });
  // Must come before the test for an empty list: a read that fails early also leaves the list
  // empty, and that would pass as nothing to warn about.
  if (r.failed()) {
    MESSAGE("The customer list of this format could not be read.|" + r.error, "Statements", ICON::Exclamation);
    return false;
  }
  // Keeps the message to a size that can be shown. Cutting shortens the warning but cannot empty
  // it, so the question below is still asked.
  if (list.size() > 1000) list.resize(1000);
  if (list.empty()) return true;
  // MESSAGE returns the number of the button pressed, so 1 is Yes and lets the save go on, while
  // No keeps the user in the form.
  return MESSAGE(
             "It has been determined that the following customer(s)  |in your list will not have a statement "
             "printed because  |the 'Print Statements' flag has been unchecked in their |customer record:||" +
                 list + "|" + "Do you still wish to proceed?",
             "Some Statements Will Not Print", ICON::Question, "&Yes|&No") == 1;
}

// Designer statements cannot be e-mailed: the e-mail choice is turned off on OK.
void designerStatementsNoEmail() {
  // TradeInvoices is the "Send via Email" check on this form. When it is off there is nothing to
  // turn off, and SYSTEMS is not opened.
  if (ARL.TradeInvoices == 0) return;
  abc::FileManager& systems = Access::get(SYSTEMS);
  // If the file cannot be opened, the e-mail choice stays as it is and the save goes on.
  if (systems.UseFile() != Level::Benign) return;
  const db::File f(SYSTEMS);
  // SET without a key followed by NEXT reads the first record of the file. NEXT is tested first in
  // the condition because SYS holds that record only after it succeeds.
  db::SET(f);
  if (!db::NEXT(f) || SYS.StatementFormat != "ZazaDivov") return;
  MESSAGE(
      "You have selected a Statement Printing Format designed |using ZazaDivov. Currently, ZazaDivov forms cannot "
      "be |emailed. The Email setting will be turned off.",
      "Cannot Email ZazaDivov Statements", ICON::Information);
  ARL.TradeInvoices = 0;
  // The form may stay open after this, so the check box has to show the new value.
  DISPLAY("?ARL:TradeInvoices");
}

}  // namespace

FormatFormConfig statementConfig() {
  FormatFormConfig c;
  c.kind = &formatKind(FormatKindId::Statement);
  c.procedure = "UpdateARStatementLimits";
  c.windowId = "P143$QUICKWINDOW";
  c.insertTitle = "Adding a Statement Report";
  c.changeTitle = "Changing a Statement Report";
  c.helpTopic = "html/AR_Customer_Statements.htm#ar_insert_or_change_a_customer_statement_report_screen";
  c.width = 432;
  c.height = 330;
  c.tables = {SYSTEMS};
  c.jobToFollowsFrom = false;
  c.outside = {"?ARL:TMReceipts"};
  // TMReceipts is the "Exclude Voided Items" check here and the one control named in c.outside, so
  // it is the one field carried into the stored record.
  c.keepOutside = [](ARLIMITS_Rec& stored, const ARLIMITS_Rec& typed) { stored.TMReceipts = typed.TMReceipts; };
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    f.addCustomerChoice(8, 24, "Customers");
    w.string("?CustomerFromName", CustomerFromName, "@s35").at(8, 78, 92, 10);
    w.string("?CustomerToName", CustomerToName, "@s35").at(104, 78, 92, 10);
    f.addCustomerNames(8, 90, true);
    w.option("?ARL:PrintOrder", "Print Options", ARL.PrintOrder).at(8, 124, 190, 36);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?SortByID", "Sort by Customer ID", Value("I")).at(14, 134);
      w.radio("?SortByName", "Sort by Customer Name", Value("N")).at(14, 145);
    });
    w.check("?ARL:SortDetailByJob", "Sort Detail by Job", ARL.SortDetailByJob).at(110, 134);
    w.option("?ARL:StatementProcess", "Process to Perform", ARL.StatementProcess).at(210, 24, 214, 58);
    w.within(w["?ARL:StatementProcess"], [&] {
      w.radio("?OpenItems", "Print Statements with Open Items Only", Value("U")).at(216, 34);
      w.radio("?SinceLast", "Include Items Reconciled Since Last Statement", Value("R")).at(216, 45);
      w.radio("?History", "Include Complete History", Value("H")).at(216, 56);
      w.radio("?ClearOnly", "Don't Print... Clear Reconciled Items from Future Statements", Value("C")).at(216, 67);
    });
    w.option("?ARL:HistoricalAging", "Aging Range", ARL.HistoricalAging).at(210, 86, 200, 90);
    // The stored values are codes, not days: 0 to 5 run in order and all past due invoices have 9,
    // so the value cannot be used as a row number.
    w.within(w["?ARL:HistoricalAging"], [&] {
      w.radio("?AllOpen", "All Open Invoices", Value(0)).at(216, 96);
      w.radio("?Overdue1", "Overdue 1-30 days", Value(1)).at(216, 107);
      w.radio("?Overdue2", "Overdue 31-60 days", Value(2)).at(216, 118);
      w.radio("?Overdue3", "Overdue 61-90 days", Value(3)).at(216, 129);
      w.radio("?Overdue4", "Overdue 91-120 days", Value(4)).at(216, 140);
      w.radio("?Overdue5", "Overdue more than 120 days", Value(5)).at(216, 151);
      w.radio("?PastDue", "All Past Due Invoices", Value(9)).at(216, 162);
    });
    // Another borrowed field, as are RetentionInAging, SeparateByJob and TradeInvoices further
    // down; the captions give their meaning on this form.
    w.check("?ARL:ChangeOrders", "Print Full Statement for Customers with Invoices in Aging Range", ARL.ChangeOrders)
        .at(210, 178);
    f.addJobChoice(8, 164, "Jobs");
    w.string("?JobFromName", JobFromName, "@s50").at(8, 218, 92, 10);
    w.string("?JobToName", JobToName, "@s50").at(104, 218, 92, 10);
    w.check("?ARL:RetentionInAging", "Exclude Invoices With Only Unpaid Retention Amounts", ARL.RetentionInAging)
        .at(8, 232);
    w.check("?ARL:SeparateByJob", "Print Job Name", ARL.SeparateByJob).at(8, 244);
    f.addAccounts(210, 192);
    w.check("?ARL:TradeInvoices", "Send via Email", ARL.TradeInvoices).at(210, 238);
    w.group("?Miscellaneous", "Miscellaneous").at(210, 250, 200, 24);
    w.within(w["?Miscellaneous"],
             [&] { w.check("?ARL:TMReceipts", "Exclude Voided Items", ARL.TMReceipts).at(216, 260); });
  };
  c.opened = [](FormatForm&) {
    // The order also decides whether the customer range runs by number or by name, so a blank one
    // is settled before the form is used.
    if (ARL.PrintOrder.blank()) ARL.PrintOrder = "I";
    showNames();
  };
  c.refresh = [](FormatForm& f) { applyNames(f); };
  c.selected = [](FormatForm& f, int feq) {
    if (feq == f.window().feq("?ARL:CustomerTo")) showNames();
    // Entering a blank To name copies both the name and the number from the From side, so that the
    // two To fields keep describing the same customer.
    if (feq == f.window().feq("?ARL:NameTo") && ARL.NameTo.blank()) {
      ARL.NameTo = ARL.NameFrom;
      ARL.CustomerTo = ARL.CustomerFrom;
      DISPLAY("?ARL:NameTo");
    }
  };
  c.accepted = [](FormatForm& f, int feq) {
    Window& w = f.window();
    // The lookup buttons are listed along with the entry fields because either can change a number
    // or id, and the name beside it would otherwise be out of date.
    for (const char* id : {"?ARL:CustomerFrom", "?ARL:CustomerTo", "?LookupCustomerFrom", "?LookupCustomerTo",
                           "?ARL:JobFrom", "?ARL:JobTo", "?LookupJobFrom", "?LookupJobTo"}) {
      if (feq == w.feq(id)) showNames();
    }
    return Level::Benign;
  };
  c.beforeSave = [](FormatForm&, bool ok) {
    // This step may change the record but cannot stop the save; customerCheck alone decides that.
    // As it runs first, the e-mail choice stays off even if the check then keeps the user in the
    // form.
    if (ok) designerStatementsNoEmail();
    return customerCheck();
  };
  return c;
}

FormatListConfig statementListConfig() {
  // The kind matches the one in statementConfig, and the tips go by position, as in the other
  // lists.
  return FormatListConfig{&formatKind(FormatKindId::Statement),
          "P121$QUICKWINDOW",
          "Customer Statements",
          "html/AR_Customer_Statements.htm",
          {"List of Saved Statement Reports", "Insert a New Statement Report",
           "Make Changes to Highlighted Statement Report", "Delete Highlighted Statement Report",
           "Generate Highlighted Statement Report"}};
}

void UpdateARStatementLimits() { runFormatForm(formatFormConfig(FormatKindId::Statement)); }

}  // namespace crv::ar
