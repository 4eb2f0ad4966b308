// The draw job list: the jobs with their draw status, contract and billed figures, and the way
// into a job's draw request, its history and the blank forms.
#include "draws/drawfigures.h"
#include "draws/drawprocedures.h"
#include "frame/browselist.h"
#include "frame/joblist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvmisc/jobcostpricing.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// JobList supplies the browse and its window; this class adds the controls, two computed columns
// and the button handlers. The lambdas given to List capture this object's address, so it must
// stay where it was built for as long as the list runs.
class DrawJobList {
 public:
  DrawJobList() {
    Window& w = List.window();
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 230).icon("Ar.ico").resizable();
    w.prompt("?JobLocator:Prompt", "Job ID").at(4, 6);
    w.entry("?JobLocator", List.locator, "@s20").at(40, 6, 80, 10);
    // The filter text knows this switch as AIAOnly, the name passed as typeOnlyName, so the two
    // have to be changed together.
    w.check("?AIAOnly", "Show Draw Jobs Only", List.typeOnly).at(140, 6);
    w.check("?ShowInactive", "Show Inactive Jobs", List.showInactive).at(240, 6);
    w.check("?ShowClosed", "Show Closed Jobs", List.showClosed).at(340, 6);
    w.list(List.list.list()).at(4, 20, 512, 170).imm().from(List.list.source()).columns(List.list.formats());
    w.button("?Change", "&Update Draw").at(4, 196, 60, 14).def();
    w.button("?DisplayHistory", "&Display Draw History").at(68, 196, 80, 14);
    w.button("?BlankForm", "Print &Blank Draw Form").at(152, 196, 80, 14);
    w.button("?Print", "&Print Phase Status Report").at(236, 196, 96, 14);
    w.button("?Training", "").at(340, 196, 16, 14).icon("training.ico").tip("Play training video");
    w.button("?Help", "&Help").at(420, 196, 45, 14);
    w.button("?Close", "&Close").at(470, 196, 45, 14);
  }
  void operator()() { List.run(); }

 private:
  // This and PercentBilled hold the values of the row computed last. The column functions write
  // them and handlers binds them by name.
  Str<33> DrawStatus;
  Long PercentBilled = 0;

  // The three parts of the filter must all hold. An active, open job of another billing type shows
  // only while AIAOnly is 0; a closed draw job that is also inactive needs both ShowClosed and
  // ShowInactive.
  ar::JobList List{
      {.layout = "P1$QUICKWINDOW",
       .caption = "Contractor Draw Job Selection",
       .procedure = "BrowseAIA",
       .helpTopic = "html/AR_AIA_Draw_Request.htm",
       .relates = {JCHEADER, ARINVB, ARBATCH},
       .typeOnlyName = "AIAOnly",
       .billingType = "A",
       .filter = "((AIAOnly=0 OR (AIAOnly=1 AND JCH:BillingType='A')) AND (ShowInactive OR (~ShowInactive AND "
                 "JCH:Active=1)) AND (ShowClosed OR (~ShowClosed AND JCH:Closed=0)))",
       .refusedText = "This job is not currently set up to generate |Draw Requests.  In order to use this feature "
                      "|you must first edit the 'Billing Phases' tab in |the Job Setup program.",
       .refusedCaption = "Not a Contractor Draw Job",
       .colour = colourRow,
       .beforeChange = [this] { alignShortNumbers(); },
       .handlers = [this](ProcedureWindow& w) { handlers(w); },
       .change = [] { UpdateAIA(); }},
      {
          Column(JCH.JobID, "Job ID", 50).pic("@s10").withColors(),
          Column(JCH.JobName, "Job Name", 150).pic("@s50").resize().withColors(),
          Computed("Draw Status", 110,
                   [this] {
                     std::string s;
                     (void)drawStatus(JCH, s);
                     // The cell shows s itself; the member is only the copy that the bound name
                     // reads.
                     DrawStatus = s;
                     return Value(s);
                   })
              .named("DrawStatus")
              .withColors(),
          Column(JCH.CurrentContract, "Contract Amount", 70).pic("@n14.2b").right().withColors(),
          Column(JCH.Billed, "Billed to Date", 70).pic("@n14.2b").right().withColors(),
          Computed("% Billed", 40,
                   [this] {
                     PercentBilled = jobcost::percentBilled(JCH.Billed, JCH.CurrentContract);
                     // The figure is held as a whole number, so 45 is shown as "45%" with no
                     // decimals.
                     return Value(std::to_string(PercentBilled) + "%");
                   })
              .named("LOC:PercentBilled")
              .right()
              .withColors(),
      }};

  // Grey for a job of another billing type, red for a closed draw job, green for an inactive
  // one.
  static void colourRow(ar::ListRow& row) {
    // The first match wins: a closed job of another type is grey, and a draw job both closed and
    // inactive is red. An open, active draw job matches no branch and keeps the default colours.
    // The numbers hold blue, green and red from the high byte down, so 0x0000FF is red.
    CellColors c;
    if (JCH.BillingType.clip() != "A") c = {0x808080, COLOR::None, 0xC0C0C0, COLOR::None};
    else if (JCH.Closed == 1) c = {0x0000FF, COLOR::None, 0xC8C8FF, COLOR::None};
    else if (JCH.Active == 0) c = {0x008000, COLOR::None, 0x00FF00, COLOR::None};
    for (CellColors& cell : row.colors) cell = c;
  }

  // The list's own buttons, and the computed columns' values under their names.
  void handlers(ProcedureWindow& w) {
    // The names are bound to the members themselves, so an expression using them sees the value of
    // the row computed last.
    BIND("DrawStatus", DrawStatus);
    BIND("LOC:PercentBilled", PercentBilled);
    w.onAccepted("?BlankForm", [this] { printBlankForm(); });
    w.onAccepted("?Print", [&w] {
      w.Update();
      openProcedure("BrowsePhaseTotalLimits");
      w.Reset();
    });
    w.onAccepted("?DisplayHistory", [this] {
      // The history takes its job from the JCH buffer, so it opens only once the selected row has
      // been read into it.
      if (List.browse().UpdateViewRecord() == Level::Benign) BrowseJCBillHd();
    });
    w.onAccepted("?Training", [] {
      (void)PLAYTRAINING("ARAIA");
      PRESSKEY(KEY::Tab);
    });
  }

  // Every phase row keeps its short phase number in step with its number.
  void alignShortNumbers() {
    // The scan covers the whole phase table, not just the selected job. Ids are gathered first and
    // the rows written afterwards, so no row is changed while the scan is still running.
    std::vector<Long> rows;
    (void)db::forAll(&JCPHASE_Rec::KEYRECORDID, [&](const JCPHASE_Rec& p) {
      // The cast keeps the low 16 bits: phase 70000 gets short number 4464. The same cast is used
      // for the test and the write, so a row once aligned is not picked again.
      if (p.ShortPhaseNumber != static_cast<UShort>(p.PhaseNumber)) rows.push_back(p.RecordID);
    });
    for (Long id : rows) {
      // The row is found again by its id and the short number worked out from its phase number as
      // it stands then, not as the scan saw it.
      const db::Read r = db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = id; },
                                    [](JCPHASE_Rec& p) {
                                      p.ShortPhaseNumber = static_cast<UShort>(p.PhaseNumber);
                                      return true;
                                    });
      // A failed row is reported and the loop goes on to the next, so one bad row does not keep
      // the others from being aligned.
      if (r.failed()) MESSAGE(r.error + " Saving JCPhase Record", "", ICON::None, BUTTON::OK);
    }
  }

  void printBlankForm() {
    // Set before the questions, so it stays 1 after a Cancel too. The paths that print a filled
    // draw, HistoryList::reprint and ApplicationChoice::prepare, set it to 0 themselves.
    DRAW.BlankForm = 1;
    const int qty = MESSAGE("Print with or without extra Quantity column?", "Include Quantity", ICON::Question,
                            "No Qty|Quantity|Cancel");
    // MESSAGE answers with the button's position, counted from 1, so Cancel is 3. Testing for the
    // two wanted answers also stops on any other value.
    if (qty != 1 && qty != 2) return;
    const int cover = MESSAGE("Print the Standard cover sheet or the Construction Manager-Adviser Edition?",
                              "Select Cover Sheet", ICON::Question, "Standard|Advisor|Cancel");
    if (cover != 1 && cover != 2) return;
    // The second button, Advisor, is stored as 1 and Standard as 0. Choosing Quantity and then
    // Advisor therefore opens PrintAIADrawQty with CoverChoice 1.
    DRAW.CoverChoice = cover == 2 ? 1 : 0;
    openProcedure(qty == 1 ? "PrintAIADraw" : "PrintAIADrawQty");
  }

};

}  // namespace

void BrowseAIA() {
  DrawJobList list;
  list();
}

}  // namespace crv::draws
