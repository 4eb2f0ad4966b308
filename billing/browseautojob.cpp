// "Auto Billing Job Selection": the open jobs to tag for automatic billing, the date and
// fiscal-period limits of the run, each job's billable transactions, and the run itself.
#include <algorithm>

#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/pricing.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/jobcostpricing.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// Depends on AutoJob.tags being ascending, an order toggle and tagAll keep. Sorting or appending
// to the vector in another way would make the search miss tagged jobs.
bool tagged(Long id) { return std::binary_search(AutoJob.tags.begin(), AutoJob.tags.end(), id); }
// Inserts at the lower bound, so the ids stay sorted and unique. With tags {3, 8}, toggle(5) gives
// {3, 5, 8}, and toggle(8) after that leaves {3, 5}.
void toggle(Long id) {
  auto it = std::lower_bound(AutoJob.tags.begin(), AutoJob.tags.end(), id);
  if (it != AutoJob.tags.end() && *it == id) AutoJob.tags.erase(it);
  else AutoJob.tags.insert(it, id);
}

// A period's description, marked when the period is locked or closed.
std::string periodText(long period) {
  GLFISCAL_Rec f;
  // A period without a row gives an empty text, so the window shows nothing beside the number. The
  // cast to Short is lossless for typed values because the spin boxes stop at 999.
  if (!db::find(f, &GLFISCAL_Rec::KEYFISCALPERIOD, [&](GLFISCAL_Rec& k) { k.FiscalPeriod = static_cast<Short>(period); }))
    return {};
  std::string text = f.Description.clip();
  if (f.Status.clip() == "L") text += " (LOCKED)";
  else if (f.Status.clip() == "C") text += " (CLOSED)";
  // Twenty characters is the size of the Str<20> fields and of their "s20" pictures. The "
  // (LOCKED)" mark takes nine, so a description of up to eleven keeps it whole.
  return text.substr(0, 20);
}

// The jobs of `ids` a check refuses, as the message lists them: 15 at most, then "And Others...".
struct JobListing {
  // Goes on counting past the jobs listed, because proceed chooses between the singular and plural
  // wording by it.
  long count = 0;
  std::string lines;
  void add(const JCHEADER_Rec& j) {
    ++count;
    // The "|" is a line break in MESSAGE. Jobs 1 to 15 get a line each, the 16th adds the closing
    // line once, and from the 17th on just the count grows.
    if (count <= 15) lines += j.JobID.clip() + " - " + j.JobName.clip() + "|";
    else if (count == 16) lines += "And Others...|";
  }
};

// The whole window as one object: the constructor lays out the controls, ThisWindow wires them to
// the methods, and BRW1 fills the rows. The nested classes reach the fields through a reference to
// this object, which is why BRW1 and ThisWindow are declared last, after the list, view and window
// they use.
class AutoJobList {
 public:
  AutoJobList() : View1(JCHEADER) {
    // These three have no column of their own, yet the rows depend on them: the filter tests
    // Closed and BillingType, colourRow reads BillingType, and the tag column looks up RecordID.
    List1.carries(JCH.Closed).carries(JCH.BillingType).carries(JCH.RecordID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 300).icon("Ar.ico").resizable();
    // A text shows as one line: the longer one is broken into lines that fit the window.
    w.string("?Text1", "    This procedure will create a Time & Materials Billing for each job tagged in the box below.")
        .at(4, 2, 412, 9);
    w.string("?Text2", "    Billing amounts are based on costs posted to the job within the date and fiscal period limits")
        .at(4, 11, 412, 9);
    w.string("?Text3", "defined below.  These costs are marked up according to user-defined billing formulas for the job.")
        .at(4, 20, 412, 9);
    w.string("?Text4", "These formulas are set up in Job Costing.").at(4, 29, 412, 9);
    w.list("?Browse:1").at(4, 40, 412, 130).imm().from(List1.source()).columns(List1.formats());
    w.button("?Tag", "&Tag").at(4, 174, 40, 14);
    w.button("?TagAll", "Tag &All").at(48, 174, 40, 14);
    w.button("?UntagAll", "&Untag All").at(92, 174, 44, 14);
    w.button("?ShowTransactions", "&Show Transactions").at(140, 174, 70, 14);
    w.check("?AutoOnly", "Show Auto Billing Jobs Only", AutoOnly).at(220, 176);
    w.check("?ByPeriod", "Select Fiscal Periods", ByPeriod).at(4, 196);
    w.prompt("?FromPeriod:Prompt", "From").at(14, 210);
    w.spin("?FromPeriod", FromPeriod, "n3", Value(0), Value(999)).at(40, 210, 30, 10);
    w.button("?LookupFromPeriod", "...").at(72, 209, 12, 12);
    w.string("?FromPeriodText", FromPeriodText, "s20").at(88, 210, 100, 10);
    w.prompt("?ToPeriod:Prompt", "To").at(14, 224);
    w.spin("?ToPeriod", ToPeriod, "n3", Value(0), Value(999)).at(40, 224, 30, 10);
    w.button("?LookupToPeriod", "...").at(72, 223, 12, 12);
    w.string("?ToPeriodText", ToPeriodText, "s20").at(88, 224, 100, 10);
    w.check("?ByDate", "Select Transaction Dates", ByDate).at(210, 196);
    w.prompt("?FromDate:Prompt", "From").at(220, 210);
    w.entry("?FromDate", FromDate, "d1b").at(246, 210, 60, 10);
    w.button("?CalendarFrom", "...").at(308, 209, 12, 12);
    w.prompt("?ToDate:Prompt", "To").at(220, 224);
    w.entry("?ToDate", ToDate, "d1b").at(246, 224, 60, 10);
    w.button("?CalendarTo", "...").at(308, 223, 12, 12);
    w.button("?Proceed", "Proceed").at(270, 278, 45, 14).def();
    w.button("?Close", "Close").at(320, 278, 45, 14);
    w.button("?Help", "Help").at(370, 278, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Starts at 1, so the window opens with just the jobs of billing type "B". The filter reads this
  // variable by its bound name.
  Byte AutoOnly = 1;
  Byte ByPeriod = 0, ByDate = 0;
  Long FromPeriod = 0, ToPeriod = 0;
  Str<20> FromPeriodText, ToPeriodText;
  Date FromDate = 0, ToDate = 0;
  // A field rather than a local of the column's lambda, because SetUp binds it by name and the
  // binding needs a variable that lives as long as the window.
  Long PercentBilled = 0;
  Str<1> Tag;
  CalendarClass Calendar;
  BrowseList List1{"?Browse:1",
                   {
                       Computed("", 14,
                                [this] {
                                  // The icon lambda below reads the Tag left here, so the text
                                  // must be computed before the icon of the same row.
                                  Tag = tagged(JCH.RecordID) ? "*" : "";
                                  return Value(Tag.clip());
                                })
                           .named("TagStr")
                           .withIcon([this] { return std::string(Tag.blank() ? "~checkoff.ico" : "~checkon.ico"); }),
                       Column(JCH.JobID, "Job ID", 50).pic("@s10").withColors(),
                       Column(JCH.JobName, "Job Name", 150).pic("@s30").resize().withColors(),
                       Column(JCH.CurrentContract, "Contract", 60).pic("@n14.2b").right().withColors(),
                       Column(JCH.Billed, "Billed", 60).pic("@n14.2b").right().withColors(),
                       Computed("% Billed", 40,
                                [this] {
                                  PercentBilled = jobcost::percentBilled(JCH.Billed, JCH.CurrentContract);
                                  // Zero percent shows as an empty cell, other values as a whole
                                  // number with a percent sign.
                                  return Value(PercentBilled == 0 ? std::string() : std::to_string(PercentBilled) + "%");
                                })
                           .named("LOC:PercentBilled")
                           .right()
                           .withColors(),
                   }};
  db::View View1;
  Window QuickWindow{"P140$QUICKWINDOW", "Auto Billing Job Selection"};

  // Greys jobs whose billing type is not "B". They appear only with "Show Auto Billing Jobs Only"
  // off, and though they can be tagged, proceed refuses them.
  void colourRow(ar::ListRow& row) const {
    if (JCH.BillingType.clip() == "B") return;
    for (CellColors& cell : row.colors) cell = {0x808080, COLOR::None, 0xC0C0C0, COLOR::None};
  }

  // Disables the controls without clearing them, so limits switched off and on again keep their
  // values. Must run whenever ByPeriod or ByDate changes, including when Opened sets them from
  // code.
  void limitControls() {
    for (const char* id : {"?FromPeriod:Prompt", "?FromPeriod", "?LookupFromPeriod", "?FromPeriodText", "?ToPeriod:Prompt",
                           "?ToPeriod", "?LookupToPeriod", "?ToPeriodText"})
      QuickWindow[id].disable(ByPeriod == 0);
    for (const char* id : {"?FromDate:Prompt", "?FromDate", "?CalendarFrom", "?ToDate:Prompt", "?ToDate", "?CalendarTo"})
      QuickWindow[id].disable(ByDate == 0);
  }

  // Old links of transactions to billings that are no longer theirs, cleared once a data folder.
  static void repairOnce() {
    // The data folder is part of the key, so each folder gets its own repair and its own mark in
    // the shared setup file.
    const std::string key = "AutoJobBillRepairCompleted" + DATAPATH.clip();
    const std::string ini = suiteSetupFile();
    if (GETINI(SuiteSection, key, "0", ini) != "0") return;
    std::string failure;
    // A negative count means failure. Returning before the mark is written lets the next opening
    // of the window try again; zero rows cleared counts as done.
    if (repairBillingLinks(failure) < 0) {
      MESSAGE(failure, "", ICON::None, BUTTON::OK);
      return;
    }
    (void)PUTINI(SuiteSection, key, "1", ini);
  }

  void tagAll() {
    // Needed before the loop: toggle would untag a job that was already tagged. From an empty list
    // it can only insert.
    AutoJob.tags.clear();
    (void)db::forAll(&JCHEADER_Rec::KEYJOBID, [&](const JCHEADER_Rec& j) {
      // The same condition as the browse filter in SetUp, so that "Tag All" tags the jobs the list
      // shows. Change the two together.
      if (j.Closed == 0 && (AutoOnly == 0 || j.BillingType.clip() == "B")) toggle(j.RecordID);
    });
  }

  void pickPeriod(Long& period, Str<20>& text) {
    ThisWindow.Update();
    CLEAR(GLF);
    // GLF.FiscalPeriod carries the value both ways: the current period into the lookup, and the
    // chosen one back. It is set after CLEAR, which would wipe it. Without a completed selection,
    // period and text stay as they were.
    GLF.FiscalPeriod = static_cast<Short>(period);
    GLOBALREQUEST = SelectRecord;
    openProcedure("BROWSEGLFISCAL");
    if (GLOBALRESPONSE == RequestCompleted) {
      period = GLF.FiscalPeriod;
      text = periodText(period);
    }
    ThisWindow.Reset();
  }
  void pickDate(Date& date) {
    ThisWindow.Update();
    // The calendar is given today's date, not the one already in the field. An answer other than
    // RequestCompleted leaves the field unchanged.
    if (Calendar.Ask("Select a Date", TODAY()) == RequestCompleted) date = Calendar.SelectedDate;
    ThisWindow.Reset();
  }

  void refuse(const std::string& text, const char* caption) {
    BEEP(SOUND::SystemExclamation);
    MESSAGE(text, caption, ICON::Exclamation, BUTTON::OK);
  }

  // Checks every tagged job before anything is billed, so one unsuitable job holds back the whole
  // run. After that it passes the limits to GenerateAutoBilling through AutoJob and reports what
  // comes back in AutoJob.created.
  void proceed() {
    if (AutoJob.tags.empty()) return refuse("No jobs have been tagged for Automatic Job Billing.", "No Tagged Jobs!");
    JobListing notAuto, noPhases;
    // Walks from the highest record id to the lowest, which is also the order of the jobs in the
    // refusal messages.
    for (auto it = AutoJob.tags.rbegin(); it != AutoJob.tags.rend(); ++it) {
      JCHEADER_Rec j;
      const Long rid = *it;
      // A tagged job whose row is not found is left out of both checks and does not cause a
      // refusal.
      if (!db::find(j, &JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = rid; })) continue;
      if (j.BillingType.clip() != "B") notAuto.add(j);
      const std::string id = j.JobID.clip();
      JCPHASE_Rec phase;
      // One phase is enough. The read is keyed on the job id and the predicate accepts only rows
      // of this job, so a false result means it has no billing phase.
      if (!db::first(phase, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = id; },
                     [&](const JCPHASE_Rec& p) { return p.JobID.clip() == id; }))
        noPhases.add(j);
    }
    // This refusal comes before the one for missing phases. A job that fails both checks is named
    // in both lists, but the user sees the second message only after settling the first.
    if (notAuto.count > 0) {
      const bool one = notAuto.count == 1;
      return refuse(std::string(one ? "The following tagged job is not currently set up |to generate Automatic Job "
                                      "Billings:||"
                                    : "The following tagged jobs are not currently set up |to generate Automatic Job "
                                      "Billings:||") +
                        notAuto.lines + "|" + "In order to use this feature you must first edit the |" +
                        "'Billing Phases' tab in the Job Setup program and |" + "specify this job uses Auto Job Billing.",
                    one ? "Non-Auto Billing Job Tagged!" : "Non-Auto Billing Jobs Tagged!");
    }
    if (noPhases.count > 0) {
      const bool one = noPhases.count == 1;
      return refuse(std::string(one ? "The following tagged job does not have any billing |phases set:||"
                                    : "The following tagged jobs do not have any billing |phases set:||") +
                        noPhases.lines + "|" + "In order to use this feature you must first add phases |" +
                        "in the 'Billing Phases' tab in the Job Setup program.",
                    "No Phases Set!");
    }
    // The period and date values are copied even when their check box is off; byPeriod and byDate
    // tell whether they count. They stay in AutoJob after the window closes, and Opened reads them
    // back.
    AutoJob.limits.byPeriod = ByPeriod == 1;
    AutoJob.limits.fromPeriod = FromPeriod;
    AutoJob.limits.toPeriod = ToPeriod;
    AutoJob.limits.toPeriodText = ToPeriodText.clip();
    AutoJob.limits.byDate = ByDate == 1;
    AutoJob.limits.fromDate = FromDate;
    AutoJob.limits.toDate = ToDate;
    // Emptied before the run, since the messages below go by its size and would otherwise count
    // billings of an earlier run.
    AutoJob.created.clear();
    DECIMALVARIABLE = 0;
    GenerateAutoBilling();
    auto& made = AutoJob.created;
    if (made.size() == 1) {
      MESSAGE("A billing for " + money(made[0].amount) + " was created for Job (" + made[0].jobID + ") " +
                  made[0].jobName + ".",
              "Billing Created", ICON::Asterisk, BUTTON::OK);
    } else if (made.size() > 1) {
      // Orders the message by job name; jobs with the same name keep the order in which they were
      // created.
      std::stable_sort(made.begin(), made.end(), [](const CreatedBilling& a, const CreatedBilling& b) { return a.jobName < b.jobName; });
      std::string text = "Billings for the following jobs were created:||";
      for (const CreatedBilling& c : made) text += money(c.amount) + " for Job (" + c.jobID + ")" + c.jobName + "|";
      MESSAGE(text, "Billings Created", ICON::Asterisk, BUTTON::OK);
    } else if (GLOBALRESPONSE == RequestCompleted) {
      MESSAGE("No billings were created.", "No Billings", ICON::Asterisk, BUTTON::OK);
    }
    if (!made.empty()) openProcedure("BrowseARBatch");
    // Reloads the rows after the run, because the billed amounts and percentages on screen may
    // have changed.
    BRW1.ResetSort(true);
  }

  struct BRW1Class : BrowseClass {
    AutoJobList& p;
    explicit BRW1Class(AutoJobList& proc) : p(proc) {}
    void SetQueueRecord() override {
      // The base call fills the row first; colourRow then overwrites the colours of that filled
      // row.
      BrowseClass::SetQueueRecord();
      p.colourRow(p.List1.queue().buffer());
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    AutoJobList& p;
    explicit ThisWindowClass(AutoJobList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseAutoJob"), p(proc) {
      relates({ARINV, ARINVB, GLFISCAL, JCHEADER});
      accesses({GLTRANS, JCPHASE});
      helpTopic("html/AR_Auto_Job_Billing.htm");
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(JCHEADER));
      p.List1.bind(b);
      b.AddSortOrder(JCH.KEYJOBID);
      // The filter names AutoOnly as text, so the name must be bound to the variable before the
      // filter is evaluated, with the same spelling in both places.
      BIND("AutoOnly", p.AutoOnly);
      BIND("LOC:PercentBilled", p.PercentBilled);
      BIND("TagStr", p.Tag);
      // Closed jobs never show. With AutoOnly at 0 every open job is listed; with 1, only the open
      // ones of billing type 'B'.
      b.SetFilter("(JCH:Closed=0 AND (AutoOnly=0 OR (AutoOnly=1 AND JCH:BillingType='B')))");
      // Makes a change of the check box rebuild the list, since the filter's outcome depends on
      // it.
      b.AddResetField(p.AutoOnly);
      ownList(b, p.List1, nullptr, false);
      // Enter on a job presses Proceed, the window's default; a double-click is no billing.
      rowOpens("?Browse:1", "?Proceed", false);
      const auto toggleRow = [this] {
        // UpdateViewRecord brings the selected row into the JCH buffer; without it JCH.RecordID
        // could belong to another row. An empty list or a failed read leaves the tags alone.
        if (p.BRW1.Records() == 0 || p.BRW1.UpdateViewRecord() != Level::Benign) return;
        toggle(JCH.RecordID);
        // The check mark is worked out while the rows are filled, so they must be loaded again to
        // show the new state.
        p.BRW1.ResetSort(true);
      };
      onAccepted("?Tag", toggleRow);
      on(EVENT::AlertKey, "?Browse:1", [this, toggleRow] {
        if (p.QuickWindow.event().key == KEY::Space) toggleRow();
      });
      onAccepted("?TagAll", [this] {
        p.tagAll();
        p.BRW1.ResetSort(true);
      });
      onAccepted("?UntagAll", [this] {
        AutoJob.tags.clear();
        p.BRW1.ResetSort(true);
      });
      onAccepted("?ShowTransactions", [this] {
        if (p.BRW1.Records() == 0 || p.BRW1.UpdateViewRecord() != Level::Benign) return;
        // EditBillingTransactions takes no parameters and finds its job in JOBFIELD, so this must
        // be set before the call.
        JOBFIELD = JCH.JobID.clip();
        EditBillingTransactions();
      });
      onAccepted("?ByPeriod", [this] { p.limitControls(); });
      onAccepted("?ByDate", [this] { p.limitControls(); });
      onAccepted("?FromPeriod", [this] { p.FromPeriodText = periodText(p.FromPeriod); DISPLAY(); });
      onAccepted("?ToPeriod", [this] { p.ToPeriodText = periodText(p.ToPeriod); DISPLAY(); });
      onAccepted("?LookupFromPeriod", [this] { p.pickPeriod(p.FromPeriod, p.FromPeriodText); });
      onAccepted("?LookupToPeriod", [this] { p.pickPeriod(p.ToPeriod, p.ToPeriodText); });
      onAccepted("?CalendarFrom", [this] { p.pickDate(p.FromDate); });
      onAccepted("?CalendarTo", [this] { p.pickDate(p.ToDate); });
      onAccepted("?Proceed", [this] {
        Update();
        p.proceed();
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      return Level::Benign;
    }
    void Opened() override {
      // Without the alert the list would not raise the AlertKey event that SetUp's handler turns
      // into a tag or untag.
      p.QuickWindow["?Browse:1"].alert(KEY::Space);
      // Brings back the limits of the last run started in this process; on the first opening they
      // are zero and switched off. The period texts are looked up anew, so a period locked since
      // then shows its mark.
      p.FromPeriod = AutoJob.limits.fromPeriod;
      p.ToPeriod = AutoJob.limits.toPeriod;
      p.ByPeriod = AutoJob.limits.byPeriod;
      p.ByDate = AutoJob.limits.byDate;
      p.FromDate = AutoJob.limits.fromDate;
      p.ToDate = AutoJob.limits.toDate;
      p.FromPeriodText = periodText(p.FromPeriod);
      p.ToPeriodText = periodText(p.ToPeriod);
      p.limitControls();
      repairOnce();
      // The tags are module values that outlive the window, so each opening starts with none. Kill
      // clears them again on the way out.
      AutoJob.tags.clear();
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      DISPLAY();
    }
    Level Kill() override {
      AutoJob.tags.clear();
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

}  // namespace

// The window object lives for this call only. Limits changed but not used in a run are lost on
// closing, as just proceed copies them to AutoJob.
void BrowseAutoJob() {
  AutoJobList list;
  list();
}

}  // namespace crv::billing
