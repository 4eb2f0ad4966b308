// The statement run's format form: customers by number or by name (following the sort
// order), the process and aging range, jobs, accounts, e-mail and voided items. Before a
// save it warns about customers whose statements are switched off.
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/ui/ui.h"
#include "reports/formatform.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

constexpr int kNameLookup = 11;


// The names shown beside the customer numbers and job ids.
thread_local Str<35> CustomerFromName;
thread_local Str<35> CustomerToName;
thread_local Str<50> JobFromName;
thread_local Str<50> JobToName;

std::string customerName(Long id) {
  if (id == 0) return {};
  ARC.CustomerID = id;
  if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) return {};
  return ARC.CustomerName.clip();
}

std::string jobName(const Str<10>& id) {
  if (id.blank()) return {};
  JCH.JobID = id;
  if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) return {};
  return JCH.JobName.clip();
}

void showNames() {
  CustomerFromName = customerName(ARL.CustomerFrom);
  CustomerToName = customerName(ARL.CustomerTo);
  JobFromName = jobName(ARL.JobFrom);
  JobToName = jobName(ARL.JobTo);
  for (const char* id : {"?CustomerFromName", "?CustomerToName", "?JobFromName", "?JobToName"}) DISPLAY(id);
}

void applySortOrder(FormatForm& f) {
  const bool range = ARL.SelectedCustomers == 1;
  const bool byName = ARL.PrintOrder == "N";
  for (const char* id : {"?ARL:CustomerFrom:Prompt", "?ARL:CustomerFrom", "?LookupCustomerFrom",
                         "?ARL:CustomerTo:Prompt", "?ARL:CustomerTo", "?LookupCustomerTo"})
    f.usable(id, range && !byName);
  for (const char* id : {"?ARL:NameFrom:Prompt", "?ARL:NameFrom", "?LookupNameFrom", "?ARL:NameTo:Prompt",
                         "?ARL:NameTo", "?LookupNameTo"})
    f.usable(id, range && byName);
  f.window()["?NamesGroup"].hide(!byName);
  f.usable("?CustomerFromName", range && !byName);
  f.usable("?CustomerToName", range && !byName);
  const bool jobRange = ARL.SelectedJobs == 1;
  f.usable("?JobFromName", jobRange);
  f.usable("?JobToName", jobRange);
}

// A customer read through the form's ARCUST buffer, by number or by name.
bool readCustomerByNumber(Long id) {
  ARC.CustomerID = id;
  return Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign;
}
bool readCustomerByName(const Str<50>& name) {
  ARC.CustomerName = name;
  return Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERNAME) == Level::Benign;
}

// The check before OK and Save and Print: false when the user is to stay in the form.
bool customerCheck() {
  if (ARL.SelectedCustomers == 1) {
    const bool byName = ARL.PrintOrder == "N";
    const bool one = byName ? ARL.NameFrom == ARL.NameTo : ARL.CustomerFrom == ARL.CustomerTo;
    if (!one) return true;
    const bool found = byName ? readCustomerByName(ARL.NameFrom) : readCustomerByNumber(ARL.CustomerFrom);
    if (found && ARC.PrintStatements == 0) {
      MESSAGE("No statement will be printed for the selected customer, |since the 'Print Statements' flag has been "
              "unchecked in  |their customer record.",
              "No Statement for Selected Customr.", ICON::Information);
      return false;
    }
    return true;
  }
  if (ARL.SelectedCustomers != 2) return true;
  std::string list;
  static thread_local LIMLIST_Rec item;
  const db::File f(item);
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !db::OPEN(f)) return true;
  db::CLEAR(item);
  item.Owner = std::string(kLimitsOwner);
  item.LimitID = ARL.LimitID;
  item.FieldName = "CustomerID";
  db::SET(item.KEYLIMIT, item.KEYLIMIT);
  while (db::NEXT(f)) {
    if (item.Owner != kLimitsOwner || item.LimitID != ARL.LimitID || item.FieldName != "CustomerID") break;
    if (!readCustomerByNumber(item.NumericValue) || ARC.PrintStatements != 0) continue;
    list += "      (" + std::to_string(item.NumericValue) + ") " + ARC.CustomerName.clip() + "|";
  }
  if (!wasOpen) db::CLOSE(f);
  if (list.size() > 1000) list.resize(1000);
  if (list.empty()) return true;
  return MESSAGE("It has been determined that the following customer(s)  |in your list will not have a statement "
                 "printed because  |the 'Print Statements' flag has been unchecked in their |customer record:||" +
                     list + "|" + "Do you still wish to proceed?",
                 "Some Statements Will Not Print", ICON::Question, "&Yes|&No") == 1;
}

// Designer statements cannot be e-mailed: the e-mail choice is turned off on OK.
void designerStatementsNoEmail() {
  if (ARL.TradeInvoices == 0) return;
  abc::FileManager& systems = Access::get(SYSTEMS);
  if (systems.UseFile() != Level::Benign) return;
  const db::File f(SYSTEMS);
  db::SET(f);
  if (!db::NEXT(f) || SYS.StatementFormat != "ZazaDivov") return;
  MESSAGE("You have selected a Statement Printing Format designed |using ZazaDivov. Currently, ZazaDivov forms cannot "
          "be |emailed. The Email setting will be turned off.",
          "Cannot Email ZazaDivov Statements", ICON::Information);
  ARL.TradeInvoices = 0;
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
  c.width = 420;
  c.height = 330;
  c.tables = {SYSTEMS};
  c.jobToFollowsFrom = false;
  c.outside = {"?ARL:TMReceipts"};
  c.keepOutside = [](ARLIMITS_Rec& stored, const ARLIMITS_Rec& typed) { stored.TMReceipts = typed.TMReceipts; };
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    f.addCustomerChoice(8, 24, "Customers");
    w.string("?CustomerFromName", CustomerFromName, "@s35").at(8, 78, 92, 10);
    w.string("?CustomerToName", CustomerToName, "@s35").at(104, 78, 92, 10);
    w.group("?NamesGroup", "Customer Names").at(8, 90, 190, 30);
    w.within(w["?NamesGroup"], [&] {
      w.prompt("?ARL:NameFrom:Prompt", "From").at(14, 100);
      w.entry("?ARL:NameFrom", ARL.NameFrom, "@s50").at(34, 100, 60, 10);
      w.button("?LookupNameFrom", "...").at(96, 100, 12, 10);
      w.prompt("?ARL:NameTo:Prompt", "To").at(110, 100);
      w.entry("?ARL:NameTo", ARL.NameTo, "@s50").at(122, 100, 56, 10);
      w.button("?LookupNameTo", "...").at(180, 100, 12, 10);
    });
    f.pickerFor("?ARL:NameFrom", "?LookupNameFrom");
    f.pickerFor("?ARL:NameTo", "?LookupNameTo");
    w.option("?ARL:PrintOrder", "Print Options", ARL.PrintOrder).at(8, 124, 190, 36);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?SortByID", "Sort by Customer ID", Value("I")).at(14, 134);
      w.radio("?SortByName", "Sort by Customer Name", Value("N")).at(14, 145);
    });
    w.check("?ARL:SortDetailByJob", "Sort Detail by Job", ARL.SortDetailByJob).at(110, 134);
    w.option("?ARL:StatementProcess", "Process to Perform", ARL.StatementProcess).at(210, 24, 200, 58);
    w.within(w["?ARL:StatementProcess"], [&] {
      w.radio("?OpenItems", "Print Statements with Open Items Only", Value("U")).at(216, 34);
      w.radio("?SinceLast", "Include Items Reconciled Since Last Statement", Value("R")).at(216, 45);
      w.radio("?History", "Include Complete History", Value("H")).at(216, 56);
      w.radio("?ClearOnly", "Don't Print... Clear Reconciled Items from Future Statements", Value("C")).at(216, 67);
    });
    w.option("?ARL:HistoricalAging", "Aging Range", ARL.HistoricalAging).at(210, 86, 200, 90);
    w.within(w["?ARL:HistoricalAging"], [&] {
      w.radio("?AllOpen", "All Open Invoices", Value(0)).at(216, 96);
      w.radio("?Overdue1", "Overdue 1-30 days", Value(1)).at(216, 107);
      w.radio("?Overdue2", "Overdue 31-60 days", Value(2)).at(216, 118);
      w.radio("?Overdue3", "Overdue 61-90 days", Value(3)).at(216, 129);
      w.radio("?Overdue4", "Overdue 91-120 days", Value(4)).at(216, 140);
      w.radio("?Overdue5", "Overdue more than 120 days", Value(5)).at(216, 151);
      w.radio("?PastDue", "All Past Due Invoices", Value(9)).at(216, 162);
    });
    w.check("?ARL:ChangeOrders", "Print Full Statement for Customers with Invoices in Aging Range",
            ARL.ChangeOrders)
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
    w.within(w["?Miscellaneous"], [&] {
      w.check("?ARL:TMReceipts", "Exclude Voided Items", ARL.TMReceipts).at(216, 260);
    });
  };
  c.opened = [](FormatForm&) {
    if (ARL.PrintOrder.blank()) ARL.PrintOrder = "I";
    showNames();
  };
  c.refresh = [](FormatForm& f) { applySortOrder(f); };
  c.selected = [](FormatForm& f, int feq) {
    if (feq == f.window().feq("?ARL:CustomerTo")) showNames();
    if (feq == f.window().feq("?ARL:NameTo") && ARL.NameTo.blank()) {
      ARL.NameTo = ARL.NameFrom;
      ARL.CustomerTo = ARL.CustomerFrom;
      DISPLAY("?ARL:NameTo");
    }
  };
  c.accepted = [](FormatForm& f, int feq) {
    Window& w = f.window();
    abc::WindowManager& m = f.manager();
    const bool all = m.AcceptingAll();
    for (const char* id : {"?ARL:CustomerFrom", "?ARL:CustomerTo", "?LookupCustomerFrom", "?LookupCustomerTo",
                           "?ARL:JobFrom", "?ARL:JobTo", "?LookupJobFrom", "?LookupJobTo"}) {
      if (feq == w.feq(id)) showNames();
    }
    if (feq == w.feq("?ARL:PrintOrder")) {
      applySortOrder(f);
    } else if ((feq == w.feq("?ARL:NameFrom") || feq == w.feq("?ARL:NameTo")) && !all) {
      Str<50>& name = feq == w.feq("?ARL:NameFrom") ? ARL.NameFrom : ARL.NameTo;
      if (!name.blank() && !readCustomerByName(name)) {
        ARC.CustomerName = name;
        if (m.Run(kNameLookup, SelectRecord) != RequestCompleted) {
          SELECT(feq);
          return Level::Notify;
        }
        name = ARC.CustomerName;
      }
      if (feq == w.feq("?ARL:NameFrom") && ARL.NameTo.blank()) ARL.NameTo = ARL.NameFrom;
      m.Reset();
    } else if (feq == w.feq("?LookupNameFrom") || feq == w.feq("?LookupNameTo")) {
      // A picker changes its field only when a customer is chosen.
      const bool from = feq == w.feq("?LookupNameFrom");
      Str<50>& name = from ? ARL.NameFrom : ARL.NameTo;
      m.Update();
      ARC.CustomerName = name;
      if (m.Run(kNameLookup, SelectRecord) == RequestCompleted) {
        name = ARC.CustomerName;
        if (from && ARL.NameTo.blank()) ARL.NameTo = ARL.NameFrom;
      }
      m.Reset();
    }
    return Level::Benign;
  };
  c.callProcedure = [](FormatForm&, int number) {
    if (number == kNameLookup) abc::openProcedure("BrowseARCust");
  };
  c.beforeSave = [](FormatForm&, bool ok) {
    if (ok) designerStatementsNoEmail();
    return customerCheck();
  };
  return c;
}

void UpdateARStatementLimits() { runFormatForm(formatFormConfig(FormatKindId::Statement)); }

}  // namespace crv::ar
