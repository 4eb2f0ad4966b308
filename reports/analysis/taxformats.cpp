// The sales tax report's formats: their kind, list and form, on the module's shared format
// list and form.
#include "reports/analysis/taxformats.h"

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// The accepted handler passes this number to Run, and callProcedure compares against it to open
// BROWSETAXCODES, so both sides must use this one constant.
constexpr int kTaxCodeLookup = 11;

// Both state drop lists share this one string, its choices parted by bars, so From and To offer
// the same codes in the same order. The order is not strictly by code: DE stands before DC, and NV
// before NH.
constexpr const char* kStates =
    "None|AB|AL|AK|AZ|AR|BC|CA|CO|CT|DE|DC|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|MB|ME|MD|MA|MI|MN|MS|MO|MT|NB|NE|NL|NS|NT|NU|"
    "NV|NH|NJ|NM|NY|NC|ND|OH|OK|ON|OR|PA|PE|PR|QC|RI|SC|SD|SK|TN|TX|UT|VT|VA|WA|WV|WI|WY|YT|OS";

// Built on the first call and kept for the life of the program, because the list and the form
// configurations both store its address.
const FormatKind& taxKind() {
  static const FormatKind kind{
      FormatKindId::Other, "Tax Report", "BrowseARTaxLimits", "UpdateARTaxLimits", "",
      [] { return std::string_view("PrintARTax"); },
      [] {
        ARL.ReportType = "I";
        ARL.Orientation = "P";
      },
      true, false};
  return kind;
}

// Enables each From and To range by the box that governs it. Both the refresh and the accepted
// callback come through here, so a format just loaded and a box just clicked follow the same rule.
void applyChoices(FormatForm& f) {
  for (const char* id : {"?ARL:JobFrom:Prompt", "?ARL:JobFrom", "?LookupTaxFrom", "?ARL:JobTo:Prompt", "?ARL:JobTo",
                         "?LookupTaxTo"})
    f.usable(id, ARL.SelectedJobs == 1);
  for (const char* id : {"?ARL:DateFrom:Prompt", "?ARL:DateFrom", "?CalendarDateFrom", "?ARL:DateTo:Prompt",
                         "?ARL:DateTo", "?CalendarDateTo"})
    f.usable(id, ARL.SelectedDates == 1);
  // In this report SelectedInvoices is the "Select States" box, and NameFrom and NameTo hold state
  // codes, not names. Any nonzero value turns this range on, while the two above need exactly 1.
  for (const char* id : {"?ARL:NameFrom:Prompt", "?ARL:NameFrom", "?ARL:NameTo:Prompt", "?ARL:NameTo"})
    f.usable(id, ARL.SelectedInvoices != 0);
}

// The function run on the spot fills the configuration once, on the first call. Its callbacks
// capture nothing and take the form as an argument, so the one shared object can serve every
// opening of the form.
const FormatFormConfig& taxFormConfig() {
  static const FormatFormConfig config = [] {
    FormatFormConfig c;
    c.kind = &taxKind();
    c.procedure = "UpdateARTaxLimits";
    c.windowId = "P1$QUICKWINDOW";
    c.insertTitle = "Adding a Tax Report";
    c.changeTitle = "Changing a Tax Report";
    c.helpTopic = "html/AR_Sales_Tax_Summary.htm";
    c.width = 420;
    c.height = 250;
    c.rangesByEnable = true;
    c.tables = {ARTCODE, ARDETAIL, ARINV};
    // The control ids given here are looked up as plain strings by applyChoices and the accepted
    // handler, so an id changed here must change there as well.
    c.layout = [](FormatForm& f) {
      Window& w = f.window();
      f.addCustomerChoice(8, 24, "Customers", "All", false);
      w.group("?TaxCode", "Tax Code").at(8, 92, 195, 40);
      w.within(w["?TaxCode"], [&] {
        w.check("?ARL:SelectedJobs", "Select Tax Codes:", ARL.SelectedJobs).at(14, 102);
        w.prompt("?ARL:JobFrom:Prompt", "From").at(14, 116);
        w.entry("?ARL:JobFrom", ARL.JobFrom, "@s10").at(34, 116, 50, 10);
        w.button("?LookupTaxFrom", "...").at(86, 116, 12, 10);
        w.prompt("?ARL:JobTo:Prompt", "To").at(104, 116);
        w.entry("?ARL:JobTo", ARL.JobTo, "@s10").at(118, 116, 50, 10);
        w.button("?LookupTaxTo", "...").at(170, 116, 12, 10);
      });
      f.pickerFor("?ARL:JobFrom", "?LookupTaxFrom");
      f.pickerFor("?ARL:JobTo", "?LookupTaxTo");
      w.group("?InvoiceDate", "Invoice Date").at(8, 136, 195, 40);
      w.within(w["?InvoiceDate"], [&] {
        w.check("?ARL:SelectedDates", "Select Dates:", ARL.SelectedDates).at(14, 146);
        w.prompt("?ARL:DateFrom:Prompt", "From").at(14, 160);
        w.entry("?ARL:DateFrom", ARL.DateFrom, "@d2b").at(34, 160, 50, 10);
        w.button("?CalendarDateFrom", "...").at(86, 160, 12, 10);
        w.prompt("?ARL:DateTo:Prompt", "To").at(104, 160);
        w.entry("?ARL:DateTo", ARL.DateTo, "@d2b").at(118, 160, 50, 10);
        w.button("?CalendarDateTo", "...").at(170, 160, 12, 10);
      });
      f.pickerFor("?ARL:DateFrom", "?CalendarDateFrom");
      f.pickerFor("?ARL:DateTo", "?CalendarDateTo");
      w.option("?ARL:ReportType", "Report Type", ARL.ReportType).at(210, 24, 200, 40);
      w.within(w["?ARL:ReportType"], [&] {
        w.radio("?TypeInvoice", "Sales Tax Summary w/Invoice Detail", Value("I")).at(216, 36);
        w.radio("?TypeSST", "Streamlined Sales Tax (SST) by State", Value("S")).at(216, 48);
      });
      w.group("?State", "State").at(210, 68, 200, 40);
      w.within(w["?State"], [&] {
        w.check("?ARL:SelectedInvoices", "Select States", ARL.SelectedInvoices).at(216, 78);
        w.prompt("?ARL:NameFrom:Prompt", "From").at(216, 92);
        w.dropList("?ARL:NameFrom", ARL.NameFrom, kStates).at(236, 92, 50, 10);
        w.prompt("?ARL:NameTo:Prompt", "To").at(300, 92);
        w.dropList("?ARL:NameTo", ARL.NameTo, kStates).at(314, 92, 50, 10);
      });
      w.group("?Settings", "Report Settings").at(210, 112, 200, 36);
      w.within(w["?Settings"], [&] {
        // The captions, not the field names, tell what these two flags mean here: TradeInvoices
        // keeps invoices without a tax code, and SortDetailByJob keeps codes without detail.
        w.check("?ARL:TradeInvoices", "Include Invoices with No Tax Code", ARL.TradeInvoices).at(216, 122);
        w.check("?ARL:SortDetailByJob", "Include Codes with No Detail", ARL.SortDetailByJob).at(216, 134);
      });
      f.addOrientation(210, 152);
    };
    c.refresh = [](FormatForm& f) { applyChoices(f); };
    c.accepted = [](FormatForm& f, int feq) {
      Window& w = f.window();
      abc::WindowManager& m = f.manager();
      if (feq == w.feq("?ARL:SelectedJobs") || feq == w.feq("?ARL:SelectedDates") ||
          feq == w.feq("?ARL:SelectedInvoices")) {
        // The three boxes share one branch because applyChoices sets all the ranges again from the
        // buffer, whichever box was clicked.
        applyChoices(f);
      } else if (feq == w.feq("?CalendarDateFrom")) {
        pickDate("?ARL:DateFrom", ARL.DateFrom);
      } else if (feq == w.feq("?CalendarDateTo")) {
        pickDate("?ARL:DateTo", ARL.DateTo);
      } else if (feq == w.feq("?LookupTaxFrom") || feq == w.feq("?LookupTaxTo")) {
        // One branch serves both lookup buttons; this flag decides which end of the range is read
        // before the lookup and written after it.
        const bool from = feq == w.feq("?LookupTaxFrom");
        // Update comes before ARL is read, so that a code just typed in the entry is the one
        // handed to the lookup.
        m.Update();
        ART.TaxCode = from ? ARL.JobFrom : ARL.JobTo;
        // The range changes on a completed selection alone; when the lookup is cancelled, both
        // codes stay as they were.
        if (m.Run(kTaxCodeLookup, SelectRecord) == RequestCompleted) {
          (from ? ARL.JobFrom : ARL.JobTo) = ART.TaxCode;
          // A code picked for From also fills a blank To, which makes a range of that one code. A
          // To that is already filled is kept, and picking To does not touch From.
          if (from && ARL.JobTo.blank()) ARL.JobTo = ARL.JobFrom;
        }
        m.Reset();
      }
      return Level::Benign;
    };
    // Receives the number given to Run; a number other than the tax code lookup's does nothing.
    c.callProcedure = [](FormatForm&, int number) {
      if (number == kTaxCodeLookup) BROWSETAXCODES();
    };
    return c;
  }();
  return config;
}

// Points at the same kind as the form, so the list and the form work on one description of the
// format.
const FormatListConfig& taxListConfig() {
  static const FormatListConfig config{.kind = &taxKind(),
                                       .windowId = "P21$QUICKWINDOW",
                                       .title = "A/R Tax Report",
                                       .helpTopic = "html/AR_Sales_Tax_Summary.htm",
                                       .tips = {},
                                       .firstHeader = "Report",
                                       .oneRowMode = false,
                                       .dateLeft = false};
  return config;
}

}  // namespace

// The names of these two functions also stand as text in taxKind, and the form's again in its
// configuration, so renaming one means changing those strings too.
void BrowseARTaxLimits() { runFormatList(taxListConfig()); }
void UpdateARTaxLimits() { runFormatForm(taxFormConfig()); }

}  // namespace crv::ar
