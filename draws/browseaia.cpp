// The draw job list: the jobs with their draw status, contract and billed figures, and the way
// into a job's draw request, its history and the blank forms.
#include "draws/drawfigures.h"
#include "draws/drawprocedures.h"
#include "frame/browselist.h"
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

class DrawJobList {
 public:
  DrawJobList() : View1(JCHEADER) {
    List1.carries(JCH.BillingType).carries(JCH.Active).carries(JCH.Closed).carries(JCH.RecordID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 230).icon("Ar.ico").resizable();
    w.prompt("?JobLocator:Prompt", "Job ID").at(4, 6);
    w.entry("?JobLocator", Locator, "@s20").at(40, 6, 80, 10);
    w.check("?AIAOnly", "Show Draw Jobs Only", AIAOnly).at(140, 6);
    w.check("?ShowInactive", "Show Inactive Jobs", ShowInactive).at(240, 6);
    w.check("?ShowClosed", "Show Closed Jobs", ShowClosed).at(340, 6);
    w.list("?Browse:1").at(4, 20, 512, 170).imm().from(List1.source()).columns(List1.formats());
    w.button("?Change", "&Update Draw").at(4, 196, 60, 14).def();
    w.button("?DisplayHistory", "&Display Draw History").at(68, 196, 80, 14);
    w.button("?BlankForm", "Print &Blank Draw Form").at(152, 196, 80, 14);
    w.button("?Print", "&Print Phase Status Report").at(236, 196, 96, 14);
    w.button("?Training", "").at(340, 196, 16, 14).icon("training.ico").tip("Play training video");
    w.button("?Help", "&Help").at(420, 196, 45, 14);
    w.button("?Close", "&Close").at(470, 196, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Byte AIAOnly = 1, ShowInactive = 0, ShowClosed = 0;
  Str<33> DrawStatus;
  Long PercentBilled = 0;
  Str<20> Locator;

  BrowseList List1{"?Browse:1",
                   {
                       Column(JCH.JobID, "Job ID", 50).pic("@s10").withColors(),
                       Column(JCH.JobName, "Job Name", 150).pic("@s50").resize().withColors(),
                       Computed("Draw Status", 110,
                                [this] {
                                  std::string s;
                                  (void)drawStatus(JCH, s);
                                  DrawStatus = s;
                                  return Value(s);
                                })
                           .named("DrawStatus")
                           .withColors(),
                       Column(JCH.CurrentContract, "Contract Amount", 70).pic("@n14.2b").right().withColors(),
                       Column(JCH.Billed, "Billed to Date", 70).pic("@n14.2b").right().withColors(),
                       Computed("% Billed", 40,
                                [this] {
                                  const Decimal contract = JCH.CurrentContract;
                                  PercentBilled = contract.isZero()
                                                      ? 0
                                                      : static_cast<Long>(
                                                            (Decimal(JCH.Billed) * 100 / contract).rounded(0).toInt64());
                                  return Value(std::to_string(PercentBilled) + "%");
                                })
                           .named("LOC:PercentBilled")
                           .right()
                           .withColors(),
                   }};
  db::View View1;
  IncrementalLocatorClass Locator1;
  Window QuickWindow{"P1$QUICKWINDOW", "Contractor Draw Job Selection"};

  // Grey for a job of another billing type, red for a closed draw job, green for an inactive
  // one.
  void colourRow(ar::ListRow& row) const {
    CellColors c;
    if (JCH.BillingType.clip() != "A") c = {0x808080, COLOR::None, 0xC0C0C0, COLOR::None};
    else if (JCH.Closed == 1) c = {0x0000FF, COLOR::None, 0xC8C8FF, COLOR::None};
    else if (JCH.Active == 0) c = {0x008000, COLOR::None, 0x00FF00, COLOR::None};
    for (CellColors& cell : row.colors) cell = c;
  }

  // Every phase row keeps its short phase number in step with its number.
  void alignShortNumbers() {
    std::vector<Long> rows;
    (void)db::forAll(&JCPHASE_Rec::KEYRECORDID, [&](const JCPHASE_Rec& p) {
      if (p.ShortPhaseNumber != static_cast<UShort>(p.PhaseNumber)) rows.push_back(p.RecordID);
    });
    for (Long id : rows) {
      const db::Read r = db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = id; },
                                    [](JCPHASE_Rec& p) {
                                      p.ShortPhaseNumber = static_cast<UShort>(p.PhaseNumber);
                                      return true;
                                    });
      if (r.failed()) MESSAGE(r.error + " Saving JCPhase Record", "", ICON::None, BUTTON::OK);
    }
  }

  void printBlankForm() {
    DRAW.BlankForm = 1;
    const int qty = MESSAGE("Print with or without extra Quantity column?", "Include Quantity", ICON::Question,
                            "No Qty|Quantity|Cancel");
    if (qty != 1 && qty != 2) return;
    const int cover = MESSAGE("Print the Standard cover sheet or the Construction Manager-Adviser Edition?",
                              "Select Cover Sheet", ICON::Question, "Standard|Advisor|Cancel");
    if (cover != 1 && cover != 2) return;
    DRAW.CoverChoice = cover == 2 ? 1 : 0;
    openProcedure(qty == 1 ? "PrintAIADraw" : "PrintAIADrawQty");
  }

  struct BRW1Class : BrowseClass {
    DrawJobList& p;
    explicit BRW1Class(DrawJobList& proc) : p(proc) {}
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      p.colourRow(p.List1.queue().buffer());
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    Level Ask(Long request) override {
      if (request == ChangeRecord) {
        if (UpdateViewRecord() != Level::Benign) return Level::Notify;
        if (JCH.BillingType.clip() != "A") {
          BEEP(SOUND::SystemExclamation);
          MESSAGE("This job is not currently set up to generate |Draw Requests.  In order to use this feature |you "
                  "must first edit the 'Billing Phases' tab in |the Job Setup program.",
                  "Not a Contractor Draw Job", ICON::Exclamation, BUTTON::OK);
          return Level::Notify;
        }
        p.alignShortNumbers();
      }
      return BrowseClass::Ask(request);
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    DrawJobList& p;
    explicit ThisWindowClass(DrawJobList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseAIA"), p(proc) {
      relates({JCHEADER, ARINVB, ARBATCH});
      accesses({JCPHASE});
      helpTopic("html/AR_AIA_Draw_Request.htm");
      autoEntry({"?JobLocator"});
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(JCHEADER));
      p.List1.bind(b);
      b.AddSortOrder(JCH.KEYJOBID);
      p.Locator1.Init("?JobLocator", p.Locator);
      b.AddLocator(p.Locator1);
      BIND("AIAOnly", p.AIAOnly);
      BIND("ShowInactive", p.ShowInactive);
      BIND("ShowClosed", p.ShowClosed);
      BIND("DrawStatus", p.DrawStatus);
      BIND("LOC:PercentBilled", p.PercentBilled);
      b.SetFilter(
          "((AIAOnly=0 OR (AIAOnly=1 AND JCH:BillingType='A')) AND (ShowInactive OR (~ShowInactive AND "
          "JCH:Active=1)) AND (ShowClosed OR (~ShowClosed AND JCH:Closed=0)))");
      b.AddResetField(p.AIAOnly);
      b.AddResetField(p.ShowInactive);
      b.AddResetField(p.ShowClosed);
      b.ChangeControl = p.QuickWindow.feq("?Change");
      b.AskProcedure = 1;
      ownList(b, p.List1, &p.Locator1);
      onAccepted("?JobLocator", [this] { SELECT("?Browse:1"); });
      onAccepted("?BlankForm", [this] { p.printBlankForm(); });
      onAccepted("?Print", [this] {
        Update();
        openProcedure("BrowsePhaseTotalLimits");
        Reset();
      });
      onAccepted("?DisplayHistory", [this] {
        if (p.BRW1.UpdateViewRecord() == Level::Benign) BrowseJCBillHd();
      });
      onAccepted("?Training", [] {
        (void)PLAYTRAINING("ARAIA");
        PRESSKEY(KEY::Tab);
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      return Level::Benign;
    }
    void Opened() override {
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      SELECT("?Browse:1");
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateAIA();
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseAIA() {
  DrawJobList list;
  list();
}

}  // namespace crv::draws
