// The invoice batches a billing run picks the batch of its invoices from.
#include "draws/drawprocedures.h"
#include "frame/browselist.h"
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
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// The unposted invoices of the batch. The batch number is text on the invoices, so batch 50
// sorts right after batch 5: the walk stops at the first invoice of another number.
Long invoicesIn(UShort batch) {
  Long n = 0;
  const std::string no = std::to_string(batch);
  (void)db::forEach(&ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = no; },
                    [&](const ARINVB_Rec& i) { return std::atol(i.BatchNo.clip().c_str()) == batch; },
                    [&](const ARINVB_Rec&) { ++n; });
  return n;
}

class BatchPick {
 public:
  BatchPick() : View1(ARBATCH) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 190).icon("Ar.ico").resizable();
    w.list("?Browse:1").at(4, 4, 252, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(4, 160, 40, 14);
    w.button("?Insert", "&Insert").at(48, 160, 40, 14);
    w.button("?Change", "&Change").at(92, 160, 40, 14);
    w.button("?Delete", "&Delete").at(136, 160, 40, 14);
    w.button("?Close", "Close").at(210, 160, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Long BatchQuantity = 0;
  int style() const { return BatchQuantity != 0 ? 2 : 1; }
  BrowseList List1{"?Browse:1",
                   {
                       Column(ARB.BatchID, "Batch ID", 40).pic("@s10").withStyle([this] { return style(); }),
                       Column(ARB.Description, "Description", 130).withStyle([this] { return style(); }),
                       Computed("Invoices", 50,
                                [this] {
                                  BatchQuantity = invoicesIn(ARB.BatchID);
                                  return Value(static_cast<long long>(BatchQuantity));
                                })
                           .right()
                           .headerRight()
                           .pic("@n13")
                           .withStyle([this] { return style(); }),
                   }};
  db::View View1;
  Window QuickWindow{"P68$QUICKWINDOW", "Select an Invoice Batch"};

  struct BRW1Class : BrowseClass {
    BatchPick& p;
    explicit BRW1Class(BatchPick& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    BatchPick& p;
    explicit ThisWindowClass(BatchPick& proc) : ProcedureWindow(proc.QuickWindow, "SelectAIABatch"), p(proc) {
      relates({ARBATCH, ARINVB});
      helpTopic("SelectAIABatch");
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARBATCH));
      p.List1.bind(b);
      b.AddSortOrder(ARB.KEYBATCHID);
      Window& w = p.QuickWindow;
      b.SelectControl = w.feq("?Select");
      if (Request != ViewRecord) {
        b.InsertControl = w.feq("?Insert");
        b.ChangeControl = w.feq("?Change");
        b.DeleteControl = w.feq("?Delete");
        b.AskProcedure = 1;
      }
      ownList(b, p.List1);
      return Level::Benign;
    }
    void Opened() override {
      Control& list = p.QuickWindow["?Browse:1"];
      list.style(1, CellStyle{"Segoe UI", 9, 400, {}});
      list.style(2, CellStyle{"Segoe UI", 9, 700, {}});
      if (Request == ViewRecord)
        for (const char* id : {"?Insert", "?Change", "?Delete"}) p.QuickWindow[id].disable();
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure("UpdateARBatch");
    }
  } ThisWindow{*this};
};

}  // namespace

void SelectAIABatch() {
  BatchPick pick;
  pick();
}

}  // namespace crv::draws
