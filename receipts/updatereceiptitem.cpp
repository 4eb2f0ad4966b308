/*
 * Lets the user settle how much of the receipt goes to the open invoice in the queue buffer. SetUp
 * copies the row into working fields and may propose an amount, Opened fits the window to the
 * invoice, and TakeAccepted recomputes the open figure as the amount is entered. The row keeps its
 * old values until close() hands the entries to applyItemEdit, so Cancel has nothing to undo. The
 * ARI buffer filled in SetUp also serves the controls, Opened and fillDetail, so it must stay on
 * this invoice while the window runs.
 */
#include "receipts/updatereceiptitem.h"

#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/ui.h"
#include "receipts/updatearrecpt_apply.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// The picture pads to a fixed width; shifting left and clipping leaves the bare figure, which can
// then follow the check box text without a gap.
std::string amountText(const Decimal& d) { return CLIP(LEFT(FORMAT(d, "@n$-18.2"))); }

// One line of the invoice in "Line Item Detail".
struct DetailRow {
  Str<150> Description;
  Dec<17, 4> Quantity;
  Dec<15, 2> Amount;
};

// Members are built in declaration order: DetailList needs Details and ThisWindow needs
// QuickWindow, so ThisWindow stays last. The controls are bound to the fields themselves, so
// assigning a field and calling DISPLAY refreshes them.
class ItemWindow {
 public:
  ItemWindow() : row(OpenInvoiceQueue.buffer()) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 250);
    w.prompt("?InvoiceNo:Prompt", "Invoice Number:").at(8, 8);
    w.string("?ARI:InvoiceNo", ARI.InvoiceNo, "@s15").at(90, 8, 80, 10);
    w.prompt("?WorkOrder:Prompt", "Work Order #:").at(8, 20);
    w.string("?ARI:WorkOrder", ARI.WorkOrder, "@s15").at(90, 20, 80, 10);
    w.prompt("?PO:Prompt", "Purchase Order #:").at(8, 32);
    w.string("?ARI:PurchaseOrderID", ARI.PurchaseOrderID, "@s20").at(90, 32, 80, 10);
    w.prompt("?InvoiceDate:Prompt", "Invoice Date:").at(8, 44);
    w.string("?ARI:InvoiceDate", ARI.InvoiceDate, "@d2").at(90, 44, 60, 10);
    w.prompt("?DueDate:Prompt", "Due Date:").at(8, 56);
    w.string("?ARI:DueDate", ARI.DueDate, "@d2").at(90, 56, 60, 10);
    w.within(w.group("?DiscountGroup", "Discount").at(166, 4, 130, 56), [&] {
      w.prompt("?DiscountAmount:Prompt", "Discount Amount:").at(170, 14);
      w.string("?ARI:Discount", ARI.Discount, "@n-13.2").at(248, 14, 44, 10);
      w.prompt("?DiscountExpires:Prompt", "Discount Expires:").at(170, 26);
      w.string("?ARI:DiscountExpires", ARI.DiscountExpires, "@d2").at(248, 26, 44, 10);
      w.prompt("?DiscountTaken:Prompt", "Discount Taken:").at(170, 38);
      w.string("?ARI:DiscountReconciled", ARI.DiscountReconciled, "@n-13.2").at(248, 38, 44, 10);
    });
    w.prompt("?Original:Prompt", "Orig. Net Amount:").at(8, 72);
    w.string("?TQOriginalAmt", row.TQOriginalAmt, "@n-19.2").at(90, 72, 70, 10);
    w.prompt("?Received:Prompt", "(less) Received:").at(8, 84);
    w.string("?AmountReconciled", AmountReconciled, "@n-19.2").at(90, 84, 70, 10);
    w.prompt("?Open:Prompt", "Currently Open:").at(8, 96);
    w.string("?TQRemainingAmount", Remaining, "@n-19.2").at(90, 96, 70, 10);
    w.within(w.group("?RetentionGroup", "Retention").at(166, 66, 130, 44), [&] {
      w.prompt("?OriginalRetention:Prompt", "Original Retention:").at(170, 74);
      w.string("?ARI:Retention", ARI.Retention, "@n-13.2").at(248, 74, 44, 10);
      w.prompt("?ReconciledRetention:Prompt", "(less) Reconciled:").at(170, 86);
      w.string("?ReconciledRetention", ReconciledRetention, "@n-13.2").at(248, 86, 44, 10);
      w.prompt("?OpenRetention:Prompt", "Open Retention:").at(170, 98);
      w.string("?OpenRetention", OpenRetention, "@n-13.2").at(248, 98, 44, 10);
    });
    w.within(w.group("?JobGroup", "Job Information").at(8, 110, 284, 22), [&] {
      w.prompt("?Job:Prompt", "Job").at(12, 118);
      w.string("?ARI:JobID", ARI.JobID, "@s10").at(40, 118, 50, 10);
      w.string("?JobDesc", JobDesc, "@s40").at(94, 118, 190, 10);
    });
    w.prompt("?DetailList:Prompt", "Line Item Detail").at(8, 134);
    w.list("?DetailList").at(8, 144, 284, 30).from(DetailList.source()).columns(DetailList.formats());
    w.prompt("?Amount:Prompt", "Amount to Reconcile").at(8, 176);
    w.entry("?TQReceivedAmt", Received, "@n-19.2").at(100, 176, 70, 10);
    w.prompt("?DiscRet:Prompt", "Discount Taken").at(8, 190);
    w.entry("?TQDiscRetReceived", DiscRet, "@n-19.2").at(100, 190, 70, 10);
    w.check("?WriteOffRemainder", "Write Off Remaining Amount of ", WriteOffRemainder).at(8, 206);
    w.button("?NextInvoice", "&Next Invoice").at(120, 228, 55, 14).def();
    w.button("?Finished", "&Finished").at(180, 228, 50, 14);
    w.button("?Cancel", "&Cancel").at(235, 228, 50, 14);
  }

  void operator()() { ThisWindow.Run(); }

 private:
  // Call this after Remaining changes, since the amount is part of the box's text. With zero or
  // less open there is nothing to write off and the box is hidden.
  void writeOffBox() {
    Window& w = QuickWindow;
    if (NoWriteOff == 1 || Remaining <= Decimal(0)) {
      w["?WriteOffRemainder"].hide();
      return;
    }
    w["?WriteOffRemainder"].text("Write Off Remaining Amount of " + amountText(Remaining));
    w["?WriteOffRemainder"].unhide();
  }

  // ItemChanged is set here but not cleared, so it must be 0 on entry. ReconcileStop is cleared
  // before the row is compared, so Next Invoice counts even when nothing was changed.
  void close(bool next) {
    ThisWindow.Update();
    if (next) ReconcileStop = 0;
    if (applyItemEdit(row, {Decimal(Received), Decimal(DiscRet), WriteOffRemainder != 0}, RetentionMode == 1)) ItemChanged = 1;
    ThisWindow.SetResponse(RequestCompleted);
  }

  // The invoice's lines, text lines left out, in their order on the invoice.
  void fillDetail() {
    Details.FREE();
    const Long id = ARI.InvoiceID;
    // The walk starts at this invoice's first line and ends at the first line of another invoice;
    // a text line is passed over without ending it.
    const db::Read r = db::forEach(
        &ARDETAIL_Rec::KEYINVOICEID, [id](ARDETAIL_Rec& k) { k.InvoiceID = id; },
        [id](const ARDETAIL_Rec& d) { return d.InvoiceID == id; },
        [&](const ARDETAIL_Rec& d) {
          if (d.TextFlag != 0) return;
          // The buffer is reused for each line, so every column is assigned before ADD; one left
          // out would carry the previous line's value.
          DetailRow& e = Details.buffer();
          e.Description = d.Description;
          e.Quantity = d.Quantity;
          e.Amount = d.Amount;
          Details.ADD();
        });
    if (r.failed()) MESSAGE(r.error + " Getting ARDetail");
  }

  Queue<DetailRow> Details;
  QueueList<DetailRow> DetailList{Details,
                                  {
                                      ar::Column(&DetailRow::Description, "Description", 164),
                                      ar::Column(&DetailRow::Quantity, "Quantity", 50).right().pic("@n-19.2"),
                                      ar::Column(&DetailRow::Amount, "Amount", 60).right().pic("@n-19.2"),
                                  }};

  OpenInvoiceRow& row;
  Dec<15, 2> Received, DiscRet, AmountReconciled, Remaining, ReconciledRetention, OpenRetention;
  // R0 and A0 are the received and reconciled amounts as the window opened. Each recalculation
  // starts from them, so repeated entries do not add up. With an original of 1000, 700 open and
  // 200 received, R0 is 200 and A0 is 300; entering 500 gives 300 + (500 - 200) = 600 reconciled
  // and 400 open.
  Decimal R0;
  Decimal A0;
  Str<40> JobDesc;
  Byte WriteOffRemainder = 0;

  Window QuickWindow{"P243$WINDOW", "Reconcile Invoice"};

  struct ThisWindowClass : ProcedureWindow {
    ItemWindow& p;
    explicit ThisWindowClass(ItemWindow& proc) : ProcedureWindow(proc.QuickWindow, "UpdateReceiptItem"), p(proc) {
      accesses({ARINV, JCHEADER});
    }

    Level SetUp() override {
      CLEAR(ARI);
      ARI.InvoiceID = p.row.TQInvoiceID;
      Access::get(ARINV).TryFetch(ARI.KEYINVOICEID);
      p.Received = p.row.TQReceivedAmt;
      p.DiscRet = p.row.TQDiscRetReceived;
      p.Remaining = p.row.TQRemainingAmount;
      p.WriteOffRemainder = Decimal(p.row.TQWriteOff).isZero() ? 0 : 1;
      // Retention is settled either by receipts or by billing it, so both count. Of 500 retained,
      // 100 reconciled and 150 billed leave 250 open.
      p.ReconciledRetention = Decimal(ARI.RetentionReconciled) + Decimal(ARI.RetentionBillingsApplied);
      p.OpenRetention = Decimal(ARI.Retention) - Decimal(p.ReconciledRetention);
      p.AmountReconciled = Decimal(p.row.TQOriginalAmt) - Decimal(p.row.TQRemainingAmount);
      // The baselines are taken before the proposal below; taken after it, the proposed amount
      // would look already reconciled and a later entry would be measured from the wrong start.
      p.R0 = p.Received;
      p.A0 = p.AmountReconciled;
      if (!ARI.JobID.blank()) {
        CLEAR(JCH);
        JCH.JobID = ARI.JobID;
        if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) p.JobDesc = JCH.JobName.clip().substr(0, 40);
      }
      // Stopping is assumed from the start, so every way out except Next Invoice leaves it at 1.
      ReconcileStop = 1;
      // The proposal counts as a change: Next Invoice stores it.
      if (Decimal(p.Received).isZero() && AmountNotYetReconciled > Decimal(0) && Decimal(p.Remaining) > Decimal(0)) {
        // The smaller of the two figures is proposed, so neither the receipt nor the invoice is
        // exceeded. With 450 open, 300 still unreconciled proposes 300 and leaves 150 open; 800
        // proposes 450 and leaves nothing.
        p.Received = AmountNotYetReconciled < Decimal(p.Remaining) ? AmountNotYetReconciled : Decimal(p.Remaining);
        p.AmountReconciled = p.A0 + (Decimal(p.Received) - p.R0);
        p.Remaining = Decimal(p.row.TQOriginalAmt) - Decimal(p.AmountReconciled);
      }
      return Level::Benign;
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      if (RetentionMode == 1) {
        w["?DiscRet:Prompt"].text("Retention Received");
        w["?Amount:Prompt"].text("Net Amount to Reconcile");
      }
      if (Decimal(ARI.Discount).isZero()) w["?DiscountGroup"].hide();
      if (Decimal(ARI.Retention).isZero()) w["?RetentionGroup"].hide();
      if (ARI.JobID.blank()) w["?JobGroup"].hide();
      // A progress or final retention billing is one amount: it has no lines to show.
      if (isContractBilling(ARI.Type)) {
        w["?DetailList:Prompt"].hide();
        w["?DetailList"].hide();
      } else {
        p.fillDetail();
      }
      p.writeOffBox();
      DISPLAY();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?TQReceivedAmt")) {
        // Only the received amount moves the open figure on screen. The discount or retention
        // entry has no branch here and takes effect when close() passes it to applyItemEdit.
        p.AmountReconciled = p.A0 + (Decimal(p.Received) - p.R0);
        p.Remaining = Decimal(p.row.TQOriginalAmt) - Decimal(p.AmountReconciled);
        p.writeOffBox();
        DISPLAY();
      } else if (f == w.feq("?NextInvoice")) {
        p.close(true);
        return Level::Notify;
      } else if (f == w.feq("?Finished")) {
        p.close(false);
        return Level::Notify;
      } else if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateReceiptItem() {
  ItemWindow w;
  w();
}

}  // namespace crv::ar
