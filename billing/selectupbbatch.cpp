// The invoice batch pick lists of unit-price billing: the receivables batches (the same list
// as a draw's, with its batch form) and the payables batches (for selection only).
#include "billing/billingprocedures.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// The unposted payables invoices of a batch; batch numbers are text, so batch 10 sorts right
// after batch 1: the walk stops at the first invoice of another number.
Long payablesIn(UShort batch) {
  Long n = 0;
  const std::string no = std::to_string(batch);
  (void)db::forEach(&APINVB_Rec::KEYBATCHNO, [&](APINVB_Rec& k) { k.BatchNo = no; },
                    [&](const APINVB_Rec& i) { return std::atol(i.BatchNo.clip().c_str()) == batch; },
                    [&](const APINVB_Rec&) { ++n; });
  return n;
}

class PayablesBatchPick {
 public:
  PayablesBatchPick() : View1(APBATCH) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 190).icon("Ar.ico").resizable();
    w.list("?Browse:1").at(4, 4, 252, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(4, 160, 40, 14);
    w.button("?Close", "Close").at(210, 160, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Long BatchQuantity = 0;
  int style() const { return BatchQuantity != 0 ? 2 : 1; }
  BrowseList List1{"?Browse:1",
                   {
                       Column(APB.BatchID, "Batch ID", 40).pic("@s10").withStyle([this] { return style(); }),
                       Column(APB.Description, "Description", 130).withStyle([this] { return style(); }),
                       Computed("Invoices", 50,
                                [this] {
                                  BatchQuantity = payablesIn(APB.BatchID);
                                  return Value(static_cast<long long>(BatchQuantity));
                                })
                           .right()
                           .headerRight()
                           .pic("@n13")
                           .withStyle([this] { return style(); }),
                   }};
  db::View View1;
  Window QuickWindow{"P70$QUICKWINDOW", "Select an Invoice Batch"};

  struct BRW1Class : BrowseClass {
    PayablesBatchPick& p;
    explicit BRW1Class(PayablesBatchPick& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    PayablesBatchPick& p;
    explicit ThisWindowClass(PayablesBatchPick& proc) : ProcedureWindow(proc.QuickWindow, "SelectUPBAPBatch"), p(proc) {
      relates({APBATCH, APINVB});
      helpTopic("SelectAIABatch");
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(APBATCH));
      p.List1.bind(b);
      b.AddSortOrder(APB.KEYBATCHID);
      b.SelectControl = p.QuickWindow.feq("?Select");
      ownList(b, p.List1);
      return Level::Benign;
    }
    void Opened() override {
      Control& list = p.QuickWindow["?Browse:1"];
      list.style(1, CellStyle{"Segoe UI", 9, 400, {}});
      list.style(2, CellStyle{"Segoe UI", 9, 700, {}});
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

// The receivables batches are the draw billing's pick list, batch form and all.
void SelectUPBBatch() { openProcedure("SelectAIABatch"); }

void SelectUPBAPBatch() {
  PayablesBatchPick pick;
  pick();
}

}  // namespace crv::billing
