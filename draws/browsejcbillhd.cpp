// The billed applications of a job, newest first, each reprinted from what its history
// recorded.
#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbilldet.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// Expects the job in the JCH buffer on entry: the caption and the list's range both come from it.
// That is why reprint, which borrows the buffer for the print, has to put it back.
class HistoryList {
 public:
  HistoryList() : View1(JCBILLHD) {
    // These three have no column of their own but travel with each list row; the filter tests
    // InvoiceID and reprint needs JobID.
    List1.carries(JCBH.InvoiceID).carries(JCBH.BillingID).carries(JCBH.JobID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 180).icon("Ar.ico").resizable();
    w.list("?Browse:1").at(4, 4, 312, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(4, 160, 45, 14);
    w.button("?Reprint", "Reprint Draw").at(54, 160, 60, 14);
    w.button("?Close", "&Close").at(220, 160, 45, 14).tip("Close Window");
    w.button("?Help", "&Help").at(270, 160, 45, 14).tip("See Help Window");
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BrowseList List1{"?Browse:1",
                   {
                       Column(JCBH.AppNo, "App No.", 35).pic("@n_8").right().withColors(),
                       Column(JCBH.AppDate, "Application Date", 60).pic("@d1b").right().withColors(),
                       Column(JCBH.PeriodTo, "Period To", 60).pic("@d1b").right().withColors(),
                       Column(JCBH.TotalRetAmt, "Retainage", 70).pic("@n-19.2").right().withColors(),
                       Column(JCBH.CurrentPaymentDue, "Payment Due", 60).pic("@n-19.2").right().withColors(),
                   }};
  db::View View1;
  Window QuickWindow{"P204$QUICKWINDOW", "Draw History"};

  void reprint() {
    // The rest works from the JCBH buffer, so nothing is prepared or printed unless the selected
    // row was read into it.
    if (BRW1.UpdateViewRecord() != Level::Benign) return;
    reprintFigures(JCBH);
    DRAW.ApplicationDate = JCBH.AppDate;
    DRAW.BlankForm = 0;
    // The print reads the job from its buffer: it gets the job as this application was billed,
    // and the buffer is given back as it was, so that nothing saves the billed settings over
    // the job's own.
    const JCHEADER_Rec kept = JCH;
    // Cleared so that no field of the job on screen survives. The fetch result is ignored: if the
    // job is not found, the print gets its id and what billedJob sets.
    CLEAR(JCH);
    JCH.JobID = JCBH.JobID;
    (void)Access::get(JCHEADER).TryFetch(JCH.KEYJOBID);
    billedJob(JCBH, JCH);
    // Chosen after billedJob has run, so the form follows the application as it was billed, not
    // the job's present setting. A value of 2 takes the quantity form, any other the plain one.
    openProcedure(JCH.AIAExtraColumns == 2 ? "PrintAIADrawQty" : "PrintAIADraw");
    // Putting the buffer back here relies on the print being done with JCH when openProcedure
    // returns. A return added above this line would leave the billed settings in the buffer.
    JCH = kept;
  }

  struct BRW1Class : BrowseClass {
    HistoryList& p;
    explicit BRW1Class(HistoryList& proc) : p(proc) {}
    void TakePageLoaded() override {
      // The base class loads the page first, since the striping works on the rows then in the
      // list.
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    HistoryList& p;
    explicit ThisWindowClass(HistoryList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseJCBillHd"), p(proc) {
      relates({JCBILLDET, JCBILLHD, ARCUST, SYSTEMS});
      accesses({JCHEADER, JCPHASE, FILES::JCCOH});
      helpTopic("BrowseJCBillHd");
      onAccepted("?Reprint", [this] { p.reprint(); });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }
    Level SetUp() override {
      p.QuickWindow.caption("Draw History for Job " + JCH.JobID.clip() + " - " + JCH.JobName.clip());
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(JCBILLHD));
      p.List1.bind(b);
      // The minus sign sorts downwards: applications 1, 2 and 3 are listed as 3, 2, 1.
      b.AddSortOrder("-JCBH:AppNo");
      b.AddRange(JCBH.JobID, JCH.JobID);
      // Leaves out applications without an invoice. A billing that comes to nothing and releases
      // no retainage writes no invoice, so its history row is marked posted and still does not
      // appear here.
      b.SetFilter("(JCBH:InvoiceID NOT=0)");
      b.SelectControl = p.QuickWindow.feq("?Select");
      ownList(b, p.List1, nullptr, false);
      return Level::Benign;
    }
    void Opened() override { Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow); }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // A double click on a row does the same as the Reprint button. Notify ends the event here,
      // so the base class does not act on it as well.
      if (ev.field == p.QuickWindow.feq("?Browse:1") && ev.event == EVENT::Accepted && ev.key == KEY::MouseLeft2) {
        p.reprint();
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    Level TakeAccepted() override {
      // Closing a list that was opened to pick a row counts as cancelled, otherwise as completed.
      // The response is set before the base class handles the button.
      if (ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseJCBillHd() {
  HistoryList list;
  list();
}

}  // namespace crv::draws
