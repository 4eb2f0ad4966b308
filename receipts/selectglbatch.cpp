/*
 * Runs a pick list of ledger batches and reports its outcome in GLOBALRESPONSE. SetUp reads the
 * whole list into the Rows queue before the window shows and works out the row to highlight from
 * the batch number the caller left in GLB. When the window runs as a look-up, choosing a row
 * fetches that batch back into GLB, where the caller finds it.
 */
#include "receipts/selectglbatch.h"

#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"
#include "receipts/batchpick.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

using BatchRow = BatchPickRow;

class BatchList {
 public:
  BatchList() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 180);
    w.list("?Browse:1").at(4, 4, 232, 150).from(List.source()).columns(List.formats());
    w.button("?Select", "&Select").at(140, 160, 45, 14);
    w.button("?Close", "Close").at(190, 160, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Reads the batches along the number key and counts each one's groups with a nested keyed read.
  // GLB and GLTG serve as the read buffers, so their earlier contents are lost.
  void load() {
    FREE(Rows);
    CLEAR(GLB);
    SET(GLB.KEYBATCHID);
    FileManager& batches = Access::get(GLBATCH);
    while (batches.TryNext() == Level::Benign) {
      BatchRow& r = Rows.buffer();
      r.BatchID = GLB.BatchID;
      r.Description = GLB.Description;
      r.BatchQuantity = 0;
      // The groups filed under the batch's number, up to the first group of another batch.
      CLEAR(GLTG);
      GLTG.BatchID = std::to_string(GLB.BatchID);
      // The batch number is filed here as text, so the read starts at the first group with that
      // text. For batch 12 and groups 12, 12, 13 the loop counts two and stops at the 13.
      SET(GLTG.KEYBATCHID, GLTG.KEYBATCHID);
      while (NEXT(GLTRANSGROUP) && std::atol(GLTG.BatchID.clip().c_str()) == GLB.BatchID) ++r.BatchQuantity;
      // Running off the end of the groups leaves an error set, which must not carry over into the
      // batch loop.
      clearError();
      Rows.ADD();
    }
  }

  // Members are built in the order declared: List needs Rows, and ThisWindow's constructor takes
  // QuickWindow, so ThisWindow has to stay last.
  Queue<BatchRow> Rows;
  QueueList<BatchRow> List{Rows,
                           {
                               ar::Column(&BatchRow::BatchID, "Batch", 30).right().style(batchPickWeight),
                               ar::Column(&BatchRow::Description, "Description", 130).style(batchPickWeight),
                               ar::Column(&BatchRow::BatchQuantity, "Transactions", 50).right().style(batchPickWeight),
                           }};
  Window QuickWindow{"P350$QUICKWINDOW", "Select a GLTransaction Batch"};

  struct ThisWindowClass : ProcedureWindow {
    BatchList& p;
    explicit ThisWindowClass(BatchList& proc) : ProcedureWindow(proc.QuickWindow, "SelectGLBatch"), p(proc) {
      accesses({GLBATCH, GLTRANSGROUP});
    }
    Level SetUp() override {
      // Saved first because load() clears GLB. With rows 3, 7, 9 and 7 wanted, the list starts on
      // row 2; a number not in the list starts it on row 1.
      const UShort wanted = GLB.BatchID;
      p.load();
      int at = 1, n = 0;
      for (const BatchRow& r : p.Rows) {
        ++n;
        if (r.BatchID == wanted) at = n;
      }
      start = at;
      return Level::Benign;
    }
    void Opened() override {
      batchPickStyles(p.QuickWindow["?Browse:1"]);
      p.QuickWindow["?Select"].hide(Request != SelectRecord);
      if (RECORDS(p.Rows)) p.QuickWindow["?Browse:1"].setSelected(start);
    }
    // Returns false and leaves GLB and the response alone when the window is not a look-up or no
    // valid row is highlighted.
    bool select() {
      const int row = CHOICE("?Browse:1");
      if (Request != SelectRecord || row < 1 || row > RECORDS(p.Rows)) return false;
      p.Rows.GET(row);
      CLEAR(GLB);
      GLB.BatchID = p.Rows.buffer().BatchID;
      Access::get(GLBATCH).TryFetch(GLB.KEYBATCHID);
      SetResponse(RequestCompleted);
      return true;
    }
    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == p.QuickWindow.feq("?Select")) {
        select();
        return Level::Notify;
      }
      if (f == p.QuickWindow.feq("?Close")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.field == p.QuickWindow.feq("?Browse:1") && ev.event == EVENT::Accepted && select()) return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
    int start = 1;
  } ThisWindow{*this};
};

}  // namespace

void SelectGLBatch() {
  BatchList l;
  l();
}

}  // namespace crv::ar
