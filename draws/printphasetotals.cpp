// The draw phase status report: for every draw job of a saved format's range, each billing
// phase with its scheduled value, what has been billed on it, its percent complete and the
// job costs charged to it by kind (material, labor, subcontract, other), optionally as the
// costs stood at a cutoff date; job totals and grand totals. Billing against cost, phase by
// phase.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "draws/drawprocedures.h"
#include "frame/formats/formatreport.h"
#include "frame/userfiles.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/jobcostpricing.h"
#include "platform/ui/dialogs.h"

namespace crv::draws {

namespace {

using report::Id;
using Amount = Dec<15, 2>;

// The eight figures of a line, a job or the whole report, in column order.
struct Figures {
  // In column order these match kColumns. percent is derived, so it is stale until takePercent()
  // runs after scheduled and billed are final.
  Decimal scheduled, billed, percent, material, labor, subcontract, other, cost;
  // Leaves percent out on purpose, since percentages cannot be summed. A job billed 50 of 100 and
  // another billed 90 of 900 make 140 of 1000, which takePercent() turns into 14.0, not 60.
  void add(const Figures& f) {
    scheduled += f.scheduled;
    billed += f.billed;
    material += f.material;
    labor += f.labor;
    subcontract += f.subcontract;
    other += f.other;
    cost += f.cost;
  }
  // Billed over scheduled, one decimal; 0 when nothing is scheduled.
  void takePercent() { percent = scheduled.isZero() ? Decimal(0) : (billed * Decimal(100) / scheduled).rounded(1); }
  // Returns a reference so callers can add straight into the matching column. Any kind other than
  // M, L or S, a blank one included, lands in other, so no cost is lost from the breakdown.
  Decimal& ofKind(char kind) {
    switch (kind) {
      case 'M': return material;
      case 'L': return labor;
      case 'S': return subcontract;
      default: return other;
    }
  }
};

// The picture pads the number to its full width; LEFT and CLIP strip that padding so the exported
// field holds only the figure.
std::string amountText(const Decimal& v) { return CLIP(LEFT(FORMAT(v, "@n-18.2"))); }
std::string percentText(const Decimal& v) { return CLIP(LEFT(FORMAT(v, "@n-8.1~%~"))); }

// Appends one row to the shared export queue, using the queue's own record buffer. Fields within a
// line are separated by tabs, which the callers supply.
void exportLine(const std::string& line) {
  RXQ.Line = line;
  ADD(RXQUEUE);
}

// The draw jobs a format reports on, in job order.
template <class Each>
void forEachJob(const ARLIMITS_Rec& f, Each each) {
  // Without a job range the scan starts at an empty key and the upper bound is not tested. With
  // one, the scan begins at JobFrom and stops at the first job past JobTo.
  const std::string from = f.SelectedJobs ? f.JobFrom.clip() : std::string();
  const std::string to = f.JobTo.clip();
  (void)db::forEach(
      &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = from; },
      [&](const JCHEADER_Rec& j) { return !f.SelectedJobs || j.JobID.clip() <= to; },
      [&](const JCHEADER_Rec& j) {
        // A job that is neither active nor closed counts as inactive. Returning true here skips
        // the job and keeps the scan going.
        if (f.ProgressBillings == 0 && j.Active == 0 && j.Closed == 0) return true;
        if (f.InvoiceReceipts == 0 && j.Closed == 1) return true;
        // Draw jobs are those with billing type A; the rest are passed over even inside the range.
        if (j.BillingType.clip() != "A") return true;
        each(j);
        return true;
      });
}

// Why the format cannot be reported as asked, or nothing. Costs cut off at a date are read
// from the ledger under the key the company's cost-code length builds: a length that cannot
// read a job's billing codes would take nothing off, and the report would show the costs of
// today as those of the cutoff date.
std::optional<std::string> formatMisfit(const ARLIMITS_Rec& f) {
  std::optional<std::string> found;
  // Without a cutoff date the ledger is not read, so the key length cannot matter.
  if (!f.SelectedDates) return found;
  forEachJob(f, [&](const JCHEADER_Rec& j) {
    // Keeps the first misfit found; later jobs are still visited but no longer checked.
    if (!found) found = jobcost::billingCodeMisfit(j.JobID.clip());
  });
  return found;
}

// Prints the report and fills the export queue in the same pass. The bands are laid out once, in
// the constructor, with callbacks that read the members below, so the code must set J, P, Line,
// Job, Grand and the texts before printing the band that shows them.
class PhaseTotals : public ar::analysis::FormatReport {
 public:
  PhaseTotals() : FormatReport("PrintPhaseTotals", Rpt, "PROGRESSWINDOW") { layout(); }

  int run() { return RunFormat("Phase Status Report.pdf", true); }

 private:
  report::Report Rpt;
  Id JobHeader = 0, DetailBand = 0, JobFooter = 0, GrandTotals = 0;
  // Line is restarted for each phase, Job for each job and Grand for each run. The bands hold
  // references to these three objects, so they are reset by assignment and must live as long as
  // the report.
  Figures Line, Job, Grand;
  // Copies of the job and phase being printed, kept because the band callbacks read them at print
  // time.
  JCHEADER_Rec J{};
  JCPHASE_Rec P{};
  // Entries 0 to 2 go under the report title in the footer, 3 and 4 in the column beside it.
  std::array<std::string, 5> Limit;
  std::string JobText, TotalsText;

  // The figure columns: where each starts and how wide it is, headed by two lines. The
  // phase and its description take the width before the first.
  struct Column {
    int32_t x, w;
    const char* head[2];
  };
  // These restate the column table's edges: the first column starts at 2130 and the last ends at
  // 6790 + 650 = 7440. Move a column at either end and these must follow, or the rules above the
  // totals will no longer line up.
  static constexpr int32_t kFigures = 2130, kEnd = 7440;
  // Each column starts 40 units after the previous one ends, for instance 2130 + 650 + 40 = 2820.
  static constexpr std::array<Column, 8> kColumns{{{2130, 650, {"Scheduled", "Value"}},
                                                   {2820, 650, {"Total", "Billed"}},
                                                   {3510, 480, {"%", "Complete"}},
                                                   {4030, 650, {"Material", "Costs"}},
                                                   {4720, 650, {"Labor", "Costs"}},
                                                   {5410, 650, {"Subcontract", "Costs"}},
                                                   {6100, 650, {"Other", "Costs"}},
                                                   {6790, 650, {"Total", "Costs"}}}};

  // Binds the eight figures to a band by reference: the values are fetched when the band prints,
  // not when it is laid out. f must therefore be a member, not a temporary.
  void columns(Id b, const Figures& f, int32_t y) {
    const char* money = "@n-15.2";
    // The order must match kColumns, because the two are paired by index below; index 2 is the
    // percentage and gets its own picture.
    const std::array<std::function<Value()>, 8> values{
        [&f] { return Value(f.scheduled); }, [&f] { return Value(f.billed); },
        [&f] { return Value(f.percent); },   [&f] { return Value(f.material); },
        [&f] { return Value(f.labor); },     [&f] { return Value(f.subcontract); },
        [&f] { return Value(f.other); },     [&f] { return Value(f.cost); }};
    for (std::size_t i = 0; i < kColumns.size(); ++i)
      amount(b, kColumns[i].x, kColumns[i].w, i == 2 ? "@n-8.1~%~" : money, values[i], y);
  }

  void layout() {
    Rpt.defaultFont = report::Font{"Arial", 8};
    Rpt.setDetailArea({500, 1300, 7500, 8300});
    const Id h = Rpt.setHeader({500, 500, 7500, 800});
    text(h, 0, 4000, [] { return Value(COMPANYNAME.clip()); });
    Rpt.addLabel(h, {0, 170, 4000, 240}, "Draw Phase Status Report").font = report::Font{"Arial", 12, true};
    Rpt.addLabel(h, {0, 600, 1500, 150}, "Phase");
    for (const Column& c : kColumns)
      for (int line = 0; line < 2; ++line)
        Rpt.addLabel(h, {c.x, 460 + line * 140, c.w, 140}, c.head[line]).align = report::HAlign::Right;
    Rpt.addHRule(h, {0, 760}, 7500);
    JobHeader = Rpt.addDetail("JOBHEADER", 200);
    Rpt.addLabel(JobHeader, {0, 0, 270, 160}, "Job:");
    lent(JobHeader, 271, 560, [this] { return J.JobID.view(); });
    lent(JobHeader, 844, 3000, [this] { return J.JobName.view(); });
    DetailBand = Rpt.addDetail("DETAIL", 180);
    text(DetailBand, 100, 400, [this] { return Value(std::to_string(P.PhaseNumber)); });
    // The width of 1590 ends the description at 2090, 40 short of the first figure column.
    lent(DetailBand, 500, kFigures - 540, [this] { return P.Description.view(); });
    columns(DetailBand, Line, 0);
    JobFooter = Rpt.addDetail("JOBFOOTER", 260);
    Rpt.addHRule(JobFooter, {kFigures, 10}, kEnd - kFigures);
    text(JobFooter, 0, kFigures - 100, [this] { return Value(TotalsText); }, 40);
    columns(JobFooter, Job, 40);
    GrandTotals = Rpt.addDetail("GRANDTOTALS", 300);
    Rpt.addHRule(GrandTotals, {kFigures, 10}, kEnd - kFigures);
    Rpt.addHRule(GrandTotals, {kFigures, 40}, kEnd - kFigures);
    Rpt.addLabel(GrandTotals, {0, 80, 1700, 160}, "Grand Totals").font.bold = true;
    columns(GrandTotals, Grand, 80);
    const Id f = Rpt.setFooter({500, 9700, 7500, 700});
    lent(f, 0, 2150, [] { return ARL.ReportTitle.view(); });
    for (int i = 0; i < 3; ++i)
      text(f, 0, 2150, [this, i] { return Value(Limit[static_cast<std::size_t>(i + 0)]); }, 156 + i * 157);
    text(f, 2208, 1800, [this] { return Value(Limit[3]); });
    text(f, 2208, 1800, [this] { return Value(Limit[4]); }, 156);
    Rpt.addLabel(f, {2208, 490, 400, 160}, "Page:");
    Rpt.addPageNumber(f, {2608, 490, 400, 160}, "@N4");
    lent(f, 4073, 3375, [] { return REPORTFOOTERMESSAGE.view(); }, 490);
  }

  // Sets the bar shading again before each print, since the grand total switches it off.
  void shaded(Id band) {
    SetBars(ARL.ColorBars != 0, ARL.BarColor);
    Print(band);
  }

  // Describes the selection in words, for the footer and for the output's parameter lines. It must
  // run before any band prints.
  void limits() {
    const std::string from = ARL.JobFrom.clip(), to = ARL.JobTo.clip();
    Limit[0] = ARL.SelectedJobs == 0 ? "All Jobs"
               : from == to         ? "Job " + from + " Only"
                                    : "Jobs from " + from + " to " + to;
    // The option fields are reused here under names meant for other reports: SortDetailByJob keeps
    // phases without costs, IncludeReconciledItems keeps fully billed phases, ProgressBillings
    // keeps inactive jobs and InvoiceReceipts keeps closed ones. forEachJob() and oneJob() apply
    // them in the same sense.
    Limit[1] = ARL.SortDetailByJob ? "Includes Phases With No Costs" : "Excludes Phases With No Costs";
    Limit[2] = ARL.IncludeReconciledItems ? "Fully-Billed Phases Included" : "Fully-Billed Phases Excluded";
    Limit[3] = ARL.ProgressBillings == 1 ? "Inactive Jobs Included" : "Inactive Jobs Excluded";
    Limit[4] = ARL.InvoiceReceipts == 1 ? "Closed Jobs Included" : "Closed Jobs Excluded";
    output.parameterLines.assign(Limit.begin(), Limit.end());
  }

  // The costs of the phase by kind, each as it stood at the cutoff date when one is used.
  void phaseCosts(Figures& line, Figures& job) {
    (void)db::forEach(
        &JCBILLCODE_Rec::KEYJCPRECORD, [&](JCBILLCODE_Rec& k) { k.JCPRecordID = P.RecordID; },
        [&](const JCBILLCODE_Rec& b) { return b.JCPRecordID == P.RecordID; },
        [&](const JCBILLCODE_Rec& b) {
          JCCOST_Rec c;
          CLEAR(c);
          if (!db::first(
                  c, &JCCOST_Rec::KEYJOBCODETYPE,
                  [&](JCCOST_Rec& k) {
                    k.JobID = b.JobID;
                    k.CostCode = b.CostCode;
                  },
                  [&](const JCCOST_Rec& r) {
                    // Job and cost code are compared without regard to case. A billing code with
                    // no cost record adds nothing and the scan moves on to the next code.
                    return UPPER(r.JobID.clip()) == UPPER(b.JobID.clip()) &&
                           UPPER(r.CostCode.clip()) == UPPER(b.CostCode.clip());
                  }))
            return true;
          const char kind = c.CostType.clip().empty() ? ' ' : c.CostType.clip()[0];
          Decimal cost = c.CostToDate;
          if (ARL.SelectedDates) {
            // What was posted after the cutoff date is taken off again.
            std::string code = jobcost::subsidiaryCode(b.JobID.clip(), b.CostCode.clip());
            while (!code.empty() && code.back() == ' ') code.pop_back();
            (void)db::forEach(
                &GLTRANS_Rec::KEYSUBSIDIARYCODE, [&](GLTRANS_Rec& k) { k.SubsidiaryCode = code; },
                [&](const GLTRANS_Rec& t) { return t.SubsidiaryCode.clip() == code; },
                [&](const GLTRANS_Rec& t) {
                  if (t.TransDate > ARL.DateTo) {
                    // Credits count as negative. With 1000 to date, a later debit of 300 and a
                    // later credit of 50, the cost at the cutoff is 1000 - 300 + 50 = 750. A
                    // posting on the cutoff date itself stays in.
                    const Decimal amount = t.DebitCredit.clip() == "C" ? -Decimal(t.Amount) : Decimal(t.Amount);
                    cost -= amount;
                  }
                  return true;
                });
          }
          line.ofKind(kind) += cost;
          job.ofKind(kind) += cost;
          line.cost += cost;
          return true;
        });
  }

  void body() override {
    PDFFILENAME = ar::userOutputFile("Phase Status Report.pdf");
    EMAILME = 0;
    EXPORTME = 0;
    if (ARL.Orientation.clip() == "L") Rpt.turnLandscape();
    // The export queue is shared, so rows from an earlier report are dropped before the headings
    // go in.
    FREE(RXQUEUE);
    exportLine(COMPANYNAME.clip());
    exportLine("Draw Phase Status Report");
    exportLine("");
    // The leading tab leaves the phase number column unheaded, so "Phase" stands over the
    // description; the total lines put their caption in that same second field.
    exportLine("\tPhase\tScheduled Value\tTotal Billed\t% Complete\tMaterial Costs\tLabor Costs\tSubcontract "
               "Costs\tOther Costs\tTotal Costs");
    ResetBars();
    limits();
    Grand = Figures{};
    int jobs = 0;
    forEachJob(ARL, [&](const JCHEADER_Rec& j) {
      // Counts the jobs selected, whether or not any of their phases get printed. A single
      // selected job gets no grand total, as it would only repeat the job's own.
      ++jobs;
      J = j;
      oneJob();
    });
    if (jobs >= 2) {
      Grand.takePercent();
      // The grand total takes the shade the next line would, without moving the count.
      const bool shade = ARL.ColorBars != 0 && ARL.BarColor > 0 && barCounter() % 6 + 1 <= 3;
      Rpt.setFill(GrandTotals, shade ? report::colourFromColorRef(ARL.BarColor) : std::nullopt);
      // The fill was set by hand just above, so automatic shading is turned off for this band.
      SetBars(false, 0);
      Print(GrandTotals);
      exportTotals("Grand Totals", Grand);
    }
  }

  void oneJob() {
    Job = Figures{};
    bool headed = false;
    const std::string job = J.JobID.clip();
    (void)db::forEach(
        &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
        [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; },
        [&](const JCPHASE_Rec& p) {
          P = p;
          const Decimal billed = Decimal(p.PriorBilled) + Decimal(p.CurrentBilled);
          // Billed at or above the contract amount counts as fully billed, so a phase with nothing
          // scheduled and nothing billed is left out too. The test comes before any cost is read.
          if (ARL.IncludeReconciledItems == 0 && billed >= Decimal(p.ContractAmount)) return true;
          Line = Figures{};
          phaseCosts(Line, Job);
          // Tests the cost as of the cutoff date, so a phase whose costs were all posted later
          // counts as having none.
          if (Line.cost.isZero() && ARL.SortDetailByJob == 0) return true;
          Line.scheduled = p.ContractAmount;
          Line.billed = billed;
          Line.takePercent();
          // phaseCosts() has already added the costs by kind to Job; the remaining sums are added
          // here, once the phase is known to be printed.
          Job.scheduled += Line.scheduled;
          Job.billed += Line.billed;
          Job.cost += Line.cost;
          // The heading waits for the first phase that passes the filters, so a job with none
          // prints neither heading nor totals.
          if (!headed) {
            shaded(JobHeader);
            exportLine("Job: " + job + "  " + J.JobName.clip());
            headed = true;
          }
          shaded(DetailBand);
          exportLine(std::to_string(p.PhaseNumber) + "\t" + p.Description.clip() + "\t" + figureFields(Line));
          return true;
        });
    if (!headed) return;
    // Worked out from the job's summed amounts, and before the footer band prints it.
    Job.takePercent();
    TotalsText = "Totals for Job " + job;
    shaded(JobFooter);
    exportTotals(TotalsText, Job);
    exportLine("");
    Grand.add(Job);
  }

  static std::string figureFields(const Figures& f) {
    return amountText(f.scheduled) + "\t" + amountText(f.billed) + "\t" + percentText(f.percent) + "\t" +
           amountText(f.material) + "\t" + amountText(f.labor) + "\t" + amountText(f.subcontract) + "\t" +
           amountText(f.other) + "\t" + amountText(f.cost);
  }
  static void exportTotals(const std::string& caption, const Figures& f) {
    exportLine("\t" + caption + "\t" + figureFields(f));
  }
};

}  // namespace

// Checks the saved format before building the report and refuses one whose cutoff costs could not
// be worked out. If the format record is not found, the check is skipped and the report runs.
void PrintPhaseTotals() {
  ARLIMITS_Rec format;
  const Long id = ar::analysis::reportFilterId();
  if (db::find(format, &ARLIMITS_Rec::KEYLIMITID, [&](ARLIMITS_Rec& k) { k.LimitID = id; })) {
    if (const auto misfit = formatMisfit(format)) {
      GLOBALREQUEST = 0;
      GLOBALRESPONSE = 0;
      // Under UNIVERSALREPORT the refusal shows no message box; the zeroed request and response
      // are set either way.
      if (!UNIVERSALREPORT)
        ui::MESSAGE(*misfit + "||The report has not been printed.", "Cost Code Length", ui::ICON::Exclamation,
                    ui::BUTTON::OK);
      return;
    }
  }
  PhaseTotals r;
  r.run();
}

}  // namespace crv::draws
