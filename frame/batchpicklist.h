#pragma once
// The pick list of invoice batches a billing run chooses its batch from: each batch with the
// unposted invoices it holds (a batch that holds any shows bold). The receivables list keeps
// its batches there too (insert, change, delete through the batch form); the payables list
// only picks.
//
//   BatchPickList<ARBATCH_Rec, ARINVB_Rec> pick(ARB, ARBATCH, ARINVB,
//       {"P68$QUICKWINDOW", "SelectAIABatch", "UpdateARBatch"});
//   pick();
#include <cstdlib>
#include <string>

#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace batchpick {

using namespace crv::ui;
using namespace crv::abc;

struct BatchPickSettings {
  const char* window;       // the window's own id
  const char* procedure;    // the procedure name the window is known by
  const char* batchForm;    // the procedure that keeps a batch; none: the list only picks
};

// The unposted invoices of a batch. The batch number is text on the invoices, so batch 50
// sorts right after batch 5: the walk stops at the first invoice of another number.
template <class InvoiceRec>
Long invoicesInBatch(UShort batch) {
  Long n = 0;
  const std::string no = std::to_string(batch);
  (void)db::forEach(&InvoiceRec::KEYBATCHNO, [&](InvoiceRec& k) { k.BatchNo = no; },
                    [&](const InvoiceRec& i) { return std::atol(i.BatchNo.clip().c_str()) == batch; },
                    [&](const InvoiceRec&) { ++n; });
  return n;
}

// A batch a billing run may propose for its invoice: one never posted, or one that still holds
// unposted invoices (a repeating batch keeps its own). A batch posted and left empty is done
// with; the billing goes where the clerk picks or makes the next one.
template <class InvoiceRec, class BatchRec>
bool openForBilling(const BatchRec& b) {
  return b.DateLastPosting == 0 || invoicesInBatch<InvoiceRec>(b.BatchID) > 0;
}

template <class BatchRec, class InvoiceRec>
class BatchPickList {
 public:
  BatchPickList(BatchRec& batch, db::File batches, db::File invoices, BatchPickSettings settings)
      : B(batch), Batches(batches), Invoices(invoices), S(settings), View1(batches) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 190).icon("Ar.ico").resizable();
    w.list("?Browse:1").at(4, 4, 252, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(4, 160, 40, 14);
    if (S.batchForm) {
      w.button("?Insert", "&Insert").at(48, 160, 40, 14);
      w.button("?Change", "&Change").at(92, 160, 40, 14);
      w.button("?Delete", "&Delete").at(136, 160, 40, 14);
    }
    w.button("?Close", "Close").at(210, 160, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BatchRec& B;
  db::File Batches, Invoices;
  BatchPickSettings S;
  Long BatchQuantity = 0;
  int style() const { return BatchQuantity != 0 ? 2 : 1; }
  BrowseList List1{"?Browse:1",
                   {
                       Column(B.BatchID, "Batch ID", 40).pic("@s10").withStyle([this] { return style(); }),
                       Column(B.Description, "Description", 130).withStyle([this] { return style(); }),
                       Computed("Invoices", 50,
                                [this] {
                                  BatchQuantity = invoicesInBatch<InvoiceRec>(B.BatchID);
                                  return Value(static_cast<long long>(BatchQuantity));
                                })
                           .right()
                           .headerRight()
                           .pic("@n13")
                           .withStyle([this] { return style(); }),
                   }};
  db::View View1;
  ui::Window QuickWindow{S.window, "Select an Invoice Batch"};

  struct BRW1Class : abc::BrowseClass {
    BatchPickList& p;
    explicit BRW1Class(BatchPickList& proc) : p(proc) {}
    void TakePageLoaded() override {
      abc::BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    BatchPickList& p;
    explicit ThisWindowClass(BatchPickList& proc) : ProcedureWindow(proc.QuickWindow, proc.S.procedure), p(proc) {
      relates({p.Batches, p.Invoices});
      helpTopic("SelectAIABatch");
    }
    abc::Level SetUp() override {
      abc::BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(p.Batches));
      p.List1.bind(b);
      b.AddSortOrder(p.B.KEYBATCHID);
      ui::Window& w = p.QuickWindow;
      b.SelectControl = w.feq("?Select");
      if (p.S.batchForm && Request != ViewRecord) {
        b.InsertControl = w.feq("?Insert");
        b.ChangeControl = w.feq("?Change");
        b.DeleteControl = w.feq("?Delete");
        b.AskProcedure = 1;
      }
      ownList(b, p.List1);
      return abc::Level::Benign;
    }
    void Opened() override {
      ui::Control& list = p.QuickWindow["?Browse:1"];
      list.style(1, ui::CellStyle{"Segoe UI", 9, 400, {}});
      list.style(2, ui::CellStyle{"Segoe UI", 9, 700, {}});
      if (p.S.batchForm && Request == ViewRecord)
        for (const char* id : {"?Insert", "?Change", "?Delete"}) p.QuickWindow[id].disable();
      Resizer.SetStrategy("?Browse:1", abc::Resize::FixLeft | abc::Resize::FixTop | abc::Resize::Grow);
    }
    abc::Level TakeAccepted() override {
      if (ui::ACCEPTED() == p.QuickWindow.feq("?Close"))
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      return ProcedureWindow::TakeAccepted();
    }
    void CallProcedure(int number, Long) override {
      if (number == 1 && p.S.batchForm) openProcedure(p.S.batchForm);
    }
  } ThisWindow{*this};
};

}  // namespace batchpick

using batchpick::BatchPickList;
using batchpick::BatchPickSettings;
using batchpick::invoicesInBatch;
using batchpick::openForBilling;

}  // namespace crv::ar
