// The job status report's format form: jobs first, then customers, the data types, the
// "Report as of" date and the job inclusions, orientation and readability bars.
#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/ui.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

}  // namespace

// Lays out the job status form from the shared job, customer, orientation and bar blocks and two
// groups of its own, all bound to the ARL record. It sets no hook for opening, refreshing or
// saving, so once the layout is done the calendar button is the one control it handles itself. The
// list configuration and the entry point name the same kind as the form, and the entry point gets
// its configuration by that kind.
FormatFormConfig jobStatusConfig() {
  FormatFormConfig c;
  c.kind = &formatKind(FormatKindId::JobStatus);
  c.procedure = "UpdateARJobStatLimits";
  c.windowId = "P200$QUICKWINDOW";
  c.insertTitle = "Adding a Job Status Report";
  c.changeTitle = "Changing a Job Status Report";
  c.helpTopic = "html/AR_Job_Status.htm#ar_insert_or_change_a_job_status_report";
  c.width = 420;
  c.height = 250;
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    f.addJobChoice(8, 24, "Job", "All Jobs");
    f.addCustomerChoice(8, 92, "Customer", "All ");
    w.group("?DataTypes", "Data Types").at(210, 24, 200, 66);
    w.within(w["?DataTypes"], [&] {
      w.check("?ARL:TMBillings", "T&&M Billings", ARL.TMBillings).at(216, 34);
      w.check("?ARL:ProgressBillings", "Progress Billings", ARL.ProgressBillings).at(216, 45);
      w.check("?ARL:TMReceipts", "T&&M Billing Receipts", ARL.TMReceipts).at(216, 56);
      w.check("?ARL:ProgressBillingReceipts", "Progress Billing Receipts", ARL.ProgressBillingReceipts).at(216, 67);
      // A real change order choice here, while the customer listing and the statement form store
      // other choices in the same field.
      w.check("?ARL:ChangeOrders", "Change Orders", ARL.ChangeOrders).at(216, 78);
    });
    w.group("?General", "General").at(210, 92, 200, 64);
    w.within(w["?General"], [&] {
      w.prompt("?ARL:DateFrom:Prompt", "Report as of").at(216, 102);
      // DateFrom is used as a single as-of date, with no matching end date on the form. The b in
      // the picture shows a zero date as blank.
      w.entry("?ARL:DateFrom", ARL.DateFrom, "@d1b").at(264, 102, 50, 10);
      w.button("?CalendarDateFrom", "...").at(316, 102, 12, 10);
      f.pickerFor("?ARL:DateFrom", "?CalendarDateFrom");
      w.check("?ARL:SeparateByJob", "Start Each Job on a New Page", ARL.SeparateByJob).at(216, 116);
      // This field holds the choice of inactive jobs and SortDetailByJob, below, that of closed
      // jobs, so a saved record can be read correctly only with its kind in mind.
      w.check("?ARL:IncludeReconciledItems", "Include Inactive Jobs", ARL.IncludeReconciledItems).at(216, 127);
      w.check("?ARL:SortDetailByJob", "Include Closed Jobs", ARL.SortDetailByJob).at(216, 138);
    });
    f.addOrientation(8, 160);
    w.group("?Options", "Options").at(210, 160, 200, 24);
    w.within(w["?Options"], [&] { f.addBars(216, 170); });
  };
  c.accepted = [](FormatForm& f, int feq) {
    // The control and the field passed must belong together, since the picked date goes to one and
    // is shown in the other.
    if (feq == f.window().feq("?CalendarDateFrom")) pickDate("?ARL:DateFrom", ARL.DateFrom);
    return Level::Benign;
  };
  return c;
}

// The five tips are matched by position, in the order list, add, change, delete, generate.
FormatListConfig jobStatusListConfig() {
  return FormatListConfig{&formatKind(FormatKindId::JobStatus),
          "P179$QUICKWINDOW",
          "Job Status Report",
          "html/AR_Job_Status.htm",
          {"List of Saved Job Status Reports", "Add a New Job Status Report",
           "Make Changes to Highlighted Job Status Report", "Delete Highlighted Job Status Report",
           "Generate Highlighted Job Status Report"}};
}

void UpdateARJobStatLimits() { runFormatForm(formatFormConfig(FormatKindId::JobStatus)); }

}  // namespace crv::ar
