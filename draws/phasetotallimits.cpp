// The saved formats of the draw phase status report: their kind, list and form, on the
// module's shared format list and form.
#include <string>
#include <string_view>

#include "draws/drawprocedures.h"
#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::FormatForm;

// One static object, built on first use. The list and the form both point to it, so they describe
// the same kind of saved format.
const ar::FormatKind& phaseStatusKind() {
  // The two procedure names must match the functions at the end of the file. The last lambda sets
  // ARL.SortDetailByJob, which the form shows as "Include Phases With No Costs": this report gives
  // the field a meaning its name does not tell.
  static const ar::FormatKind kind{ar::FormatKindId::Other, "Phase Status Report", "BrowsePhaseTotalLimits",
                                   "UpdatePhaseTotalLimits", "Draw Phase Status Report",
                                   [] { return std::string_view("PrintPhaseTotals"); },
                                   [] { ARL.SortDetailByJob = 1; }, true, true};
  return kind;
}

// Keeps the range controls in step with their check boxes: the job range can be used only while
// SelectedJobs is set, the cutoff date only while SelectedDates is. It runs on each refresh and
// again when either box is accepted.
void applyChoices(FormatForm& f) {
  for (const char* id : {"?JobFrom:Prompt", "?ARL:JobFrom", "?LookupJobFrom", "?JobTo:Prompt", "?ARL:JobTo",
                         "?LookupJobTo"})
    f.usable(id, ARL.SelectedJobs != 0);
  for (const char* id : {"?CutoffGroup", "?ARL:DateTo:Prompt", "?ARL:DateTo", "?CalendarDateTo"})
    f.usable(id, ARL.SelectedDates != 0);
}

const ar::FormatFormConfig& formConfig() {
  // Built once by a lambda that is called on the spot. The callbacks capture nothing and receive
  // the form as an argument, so the shared configuration never holds on to a particular form.
  static const ar::FormatFormConfig config = [] {
    ar::FormatFormConfig c;
    c.kind = &phaseStatusKind();
    c.procedure = "UpdatePhaseTotalLimits";
    c.windowId = "P166$QUICKWINDOW";
    c.insertTitle = "Adding a Phase Status Report";
    c.changeTitle = "Changing a Phase Status Report";
    c.helpTopic = "html/AR_Job_Status.htm#ar_insert_or_change_a_job_status_report";
    c.width = 420;
    c.height = 200;
    c.rangesByEnable = true;
    c.tables = {JCHEADER};
    c.autoEntry = {"?ARL:ReportTitle", "?ARL:JobFrom", "?ARL:JobTo"};
    // Each control is bound directly to its ARL field. The pickers are named after the entries and
    // buttons they join have been added.
    c.layout = [](FormatForm& f) {
      Window& w = f.window();
      w.group("?JobLimits", "Job Limits").at(8, 24, 196, 80);
      w.within(w["?JobLimits"], [&] {
        w.check("?ARL:SelectedJobs", "Select Jobs:", ARL.SelectedJobs).at(14, 34);
        w.prompt("?JobFrom:Prompt", "From").at(14, 48);
        w.entry("?ARL:JobFrom", ARL.JobFrom, "@s10").at(40, 48, 60, 10);
        w.button("?LookupJobFrom", "...").at(102, 48, 12, 10);
        w.prompt("?JobTo:Prompt", "To").at(14, 62);
        w.entry("?ARL:JobTo", ARL.JobTo, "@s10").at(40, 62, 60, 10);
        w.button("?LookupJobTo", "...").at(102, 62, 12, 10);
        // Two more borrowed fields: ProgressBillings holds the choice about inactive jobs and
        // InvoiceReceipts the one about closed jobs. Renaming or reusing them elsewhere would
        // change this report's selection.
        w.check("?ARL:ProgressBillings", "Include Inactive Jobs", ARL.ProgressBillings).at(14, 76);
        w.check("?ARL:InvoiceReceipts", "Include Closed Jobs", ARL.InvoiceReceipts).at(14, 88);
      });
      f.pickerFor("?ARL:JobFrom", "?LookupJobFrom");
      f.pickerFor("?ARL:JobTo", "?LookupJobTo");
      w.group("?PhaseLimits", "Phase Limits").at(210, 24, 200, 80);
      w.within(w["?PhaseLimits"], [&] {
        w.check("?ARL:SortDetailByJob", "Include Phases With No Costs", ARL.SortDetailByJob).at(216, 34);
        w.check("?ARL:IncludeReconciledItems", "Include Fully-Billed Phases", ARL.IncludeReconciledItems)
            .at(216, 46);
        w.check("?ARL:SelectedDates", "Use Cutoff Date", ARL.SelectedDates).at(216, 58);
        w.group("?CutoffGroup", "Date Limit for Cost Totals").at(216, 70, 188, 28);
        w.prompt("?ARL:DateTo:Prompt", "Cutoff Date").at(222, 82);
        w.entry("?ARL:DateTo", ARL.DateTo, "@d1").at(270, 82, 60, 10);
        w.button("?CalendarDateTo", "...").at(332, 82, 12, 10);
      });
      f.pickerFor("?ARL:DateTo", "?CalendarDateTo");
      f.addOrientation(8, 110);
      w.group("?Options", "Report Options").at(210, 110, 200, 24);
      w.within(w["?Options"], [&] { f.addBars(216, 120); });
    };
    // This form saves; the list prints.
    c.opened = [](FormatForm& f) { f.window()["?SavePrint"].hide(); };
    c.refresh = [](FormatForm& f) { applyChoices(f); };
    c.accepted = [](FormatForm& f, int feq) {
      Window& w = f.window();
      // Only these two boxes decide what is usable, so other controls need no new pass.
      if (feq == w.feq("?ARL:SelectedJobs") || feq == w.feq("?ARL:SelectedDates")) applyChoices(f);
      if (feq == w.feq("?CalendarDateTo")) ar::pickDate("?ARL:DateTo", ARL.DateTo);
      return Level::Benign;
    };
    return c;
  }();
  return config;
}

// Shares the kind with the form but has a window of its own; the empty tips list leaves the list
// without tips from here.
const ar::FormatListConfig& listConfig() {
  static const ar::FormatListConfig config{.kind = &phaseStatusKind(),
                                           .windowId = "P184$QUICKWINDOW",
                                           .title = "Draw Phase Status Report",
                                           .helpTopic = "html/AR_Job_Status.htm",
                                           .tips = {},
                                           .firstHeader = "Report Title",
                                           .oneRowMode = true,
                                           .dateLeft = false};
  return config;
}

}  // namespace

// Both entry points only hand their static configuration to the shared list or form runner.
void BrowsePhaseTotalLimits() { ar::runFormatList(listConfig()); }
void UpdatePhaseTotalLimits() { ar::runFormatForm(formConfig()); }

}  // namespace crv::draws
