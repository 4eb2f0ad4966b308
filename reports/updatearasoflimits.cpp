// The open as-of analysis's format form: the fiscal period and date the items were open as
// of, customers and their kind, the data types, jobs, sort and format, accounts, bars.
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
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/ui.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// The chosen period's description, as shown beside the period.
thread_local Str<30> PeriodDescription;

// Bounds the period spin by the two values that fiscalPeriodRange returns through its reference
// arguments. The layout creates the spin with a range of 0 to 0, so this has to run once the
// control exists and before the user can reach it; the opened hook does that.
void periodRange(Window& w) {
  int low = 0, high = 0;
  fiscalPeriodRange(low, high);
  w["?ARL:HistoricalFP"].range(Value(low), Value(high));
}

// The period read; its description shown; when accepted (not in the completion pass), the
// as-of date becomes the period's end date.
void acceptPeriod(bool takeDate) {
  // The keyed fetch looks for whatever stands in the GLF buffer, so the form's period is put there
  // first.
  GLF.FiscalPeriod = static_cast<Short>(ARL.HistoricalFP);
  // Blanked before the lookup, so that a period with no record shows an empty description and not
  // the text of the period before it.
  PeriodDescription = "";
  // Both tests must hold: the fetch succeeds and the buffer carries the period asked for. The
  // form's value is cast as it was for the key, so that like is compared with like. If either
  // fails, the description stays blank and the as-of date is left alone.
  if (Access::get(GLFISCAL).TryFetch(GLF.KEYFISCALPERIODDOWN) == Level::Benign &&
      GLF.FiscalPeriod == static_cast<Short>(ARL.HistoricalFP)) {
    std::string text = GLF.Description.clip();
    // A status other than L or C adds nothing. A period described as March with status C shows as
    // "March (CLOSED)". The suffix only informs: the period is accepted and its end date taken all
    // the same.
    if (GLF.Status == "L") text += " (LOCKED)";
    if (GLF.Status == "C") text += " (CLOSED)";
    PeriodDescription = text;
    // The user may have typed a date other than the period's end. Taking the end date in the
    // completion pass as well would overwrite that date just before the save.
    if (takeDate) {
      ARL.HistoricalDate = GLF.EndDate;
      DISPLAY("?ARL:HistoricalDate");
    }
  }
  DISPLAY("?PeriodDescription");
}

}  // namespace

// The hooks set here capture nothing, so the config can be used after this function returns. What
// they share is the form passed to them and the global ARL and GLF records.
FormatFormConfig asOfConfig() {
  FormatFormConfig c;
  c.kind = &formatKind(FormatKindId::AsOf);
  c.procedure = "UpdateARAsOfLimits";
  c.windowId = "P756$QUICKWINDOW";
  c.insertTitle = "Adding an AR AS OF Report";
  c.changeTitle = "Changing an AR AS OF Report";
  c.helpTopic = "html/AR_As_Of_Invoice_Analysis.htm#ar_aoia_inserting_or_changing_an_report";
  c.width = 420;
  c.height = 330;
  c.tables = {GLFISCAL, SYSTEMS};
  // The as-of period's picker and the date's calendar stay usable on a locked format.
  c.outside = {"?LookupFiscal", "?CalendarAsOf"};
  // Copies the two fields that the controls in c.outside can change and leaves the rest of the
  // stored record as it is. A control added to that list needs its field copied here too.
  c.keepOutside = [](ARLIMITS_Rec& stored, const ARLIMITS_Rec& typed) {
    stored.HistoricalFP = typed.HistoricalFP;
    stored.HistoricalDate = typed.HistoricalDate;
  };
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    w.prompt("?ARL:HistoricalFP:Prompt", "Print Items Which Were Open AS OF Fiscal Period").at(8, 24);
    w.spin("?ARL:HistoricalFP", ARL.HistoricalFP, "@n3", Value(0), Value(0)).at(176, 24, 30, 10);
    w.button("?LookupFiscal", "...").at(208, 24, 12, 10);
    w.string("?PeriodDescription", PeriodDescription, "@s30").at(224, 24, 100, 10);
    w.prompt("?ARL:HistoricalDate:Prompt", "and Date").at(326, 24);
    w.entry("?ARL:HistoricalDate", ARL.HistoricalDate, "@d1b").at(356, 24, 44, 10);
    w.button("?CalendarAsOf", "...").at(402, 24, 12, 10);
    f.pickerFor("?ARL:HistoricalFP", "?LookupFiscal");
    f.pickerFor("?ARL:HistoricalDate", "?CalendarAsOf");
    f.addCustomerChoice(8, 40);
    w.check("?ARL:CustomersWithNoInvoices", "Print Customers with No Invoices", ARL.CustomersWithNoInvoices).at(8, 108);
    // The stored letter is not the initial of each label: B means balance forward, while Both is
    // stored as A.
    w.option("?ARL:CustomerType", "", ARL.CustomerType).at(8, 120, 190, 14);
    w.within(w["?ARL:CustomerType"], [&] {
      w.radio("?BalanceForward", "Balance Forward Only", Value("B")).at(8, 122);
      w.radio("?BothTypes", "Both", Value("A")).at(90, 122);
      w.radio("?OpenItem", "Open Item Only", Value("O")).at(120, 122);
    });
    w.group("?DataTypes", "Data Types to be Included").at(210, 40, 200, 64);
    w.within(w["?DataTypes"], [&] {
      w.check("?ARL:TradeInvoices", "Trade Invoices", ARL.TradeInvoices).at(216, 50);
      // The doubled ampersand shows as a single one; a lone ampersand would mark the next letter
      // as the hot key.
      w.check("?ARL:TMBillings", "T&&M Billings", ARL.TMBillings).at(216, 61);
      w.check("?ARL:ProgressBillings", "Progress Billings", ARL.ProgressBillings).at(216, 72);
      w.check("?ARL:InvoiceReceipts", "Trade Invoice Receipts", ARL.InvoiceReceipts).at(310, 50);
      w.check("?ARL:ProgressBillingReceipts", "Progress Billing Receipts", ARL.ProgressBillingReceipts).at(310, 61);
    });
    f.addJobChoice(8, 138);
    // Holds 1, 2 or 3 here, whereas the job status and statement forms bind the same field to a
    // check box. Its meaning depends on the kind of format.
    w.option("?ARL:SortDetailByJob", "Sort Detail", ARL.SortDetailByJob).at(210, 108, 96, 46);
    w.within(w["?ARL:SortDetailByJob"], [&] {
      w.radio("?ByCustomer", "By Customer", Value(1)).at(216, 118);
      w.radio("?ByJob", "By Job", Value(2)).at(216, 129);
      w.radio("?ByCustomerJob", "By Customer / Job", Value(3)).at(216, 140);
    });
    w.option("?ARL:ReportFormat", "Report Format", ARL.ReportFormat).at(310, 108, 100, 46);
    w.within(w["?ARL:ReportFormat"], [&] {
      w.radio("?Detail", "Detail", Value("D")).at(316, 118);
      w.radio("?Summary", "Summary", Value("S")).at(316, 129);
      w.radio("?TotalsOnly", "Totals Only", Value("T")).at(316, 140);
    });
    w.option("?ARL:PrintOrder", "Sort Customers", ARL.PrintOrder).at(210, 158, 96, 34);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?ByID", "by ID", Value("I")).at(216, 168);
      w.radio("?ByName", "by Name", Value("N")).at(216, 179);
    });
    f.addOrientation(310, 158);
    f.addAccounts(8, 206);
    w.group("?ReportOptions", "Report Options").at(210, 206, 200, 24);
    w.within(w["?ReportOptions"], [&] { f.addBars(216, 216); });
  };
  c.opened = [](FormatForm& f) {
    periodRange(f.window());
    // Fills in the description alone, so a saved format opens with the date it was saved with.
    acceptPeriod(false);
  };
  c.accepted = [](FormatForm& f, int feq) {
    Window& w = f.window();
    if (feq == w.feq("?ARL:HistoricalFP")) {
      acceptPeriod(!f.manager().AcceptingAll());
    } else if (feq == w.feq("?LookupFiscal")) {
      // A period just typed may still be on the screen only; Update brings it into ARL before it
      // is copied to GLF.
      f.manager().Update();
      GLF.FiscalPeriod = static_cast<Short>(ARL.HistoricalFP);
      // The browse reads its mode from GLOBALREQUEST, so this must be set right before the call.
      // It answers in GLOBALRESPONSE and leaves the chosen period in GLF. On a cancel, the period,
      // description and date stay as they were.
      GLOBALREQUEST = SelectRecord;
      BROWSEGLFISCAL();
      if (GLOBALRESPONSE == RequestCompleted) {
        ARL.HistoricalFP = static_cast<UShort>(GLF.FiscalPeriod);
        DISPLAY("?ARL:HistoricalFP");
        // Assigning the field in code does not accept the spin, so the description and the date
        // are brought up to date by this call.
        acceptPeriod(true);
      }
    } else if (feq == w.feq("?CalendarAsOf")) {
      pickDate("?ARL:HistoricalDate", ARL.HistoricalDate);
    }
    return Level::Benign;
  };
  return c;
}

// The texts are matched by position: list, add, change, delete, generate.
FormatListTips postedInvoiceTips() {
  return {"List of Saved Accounts Receivable Posted Invoice Reports",
          "Add a New Accounts Receivable Posted Invoice Report",
          "Make Changes to Highlighted Accounts Receivable Posted Invoice Report",
          "Delete Highlighted Accounts Receivable Posted Invoice Report",
          "Generate Highlighted Accounts Receivable Posted Invoice Report"};
}

// Names the same kind as asOfConfig, which ties this list to that form; the two must change
// together.
FormatListConfig asOfListConfig() {
  return FormatListConfig{&formatKind(FormatKindId::AsOf), "P776$QUICKWINDOW", "AR Open AS-OF Report",
          "html/AR_As_Of_Invoice_Analysis.htm", postedInvoiceTips()};
}

void UpdateARAsOfLimits() { runFormatForm(formatFormConfig(FormatKindId::AsOf)); }

}  // namespace crv::ar
