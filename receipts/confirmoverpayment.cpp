/*
 * Asks the user how to treat the unreconciled part of a receipt and hands the answer back through
 * shared globals. The caller fills the Overpay inputs, GLBatchID and OpenInvoiceQueue before
 * calling ConfirmOverpayment(); SetUp() copies them into the window's own fields, and the handlers
 * work on those copies. Only proceed() writes the answer back, and it sets OverpayConfirmed last,
 * after its checks. GLB is a shared record buffer that the batch lookup and the description on
 * screen both use, so its contents change with each fetch.
 */
#include "receipts/confirmoverpayment.h"

#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/rows.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/ui.h"
#include "receipts/reconcilebrowse.h"
#include "receipts/updatearrecpt_apply.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// One invoice this receipt pays on. Tag is "*" or empty, and InvoiceID is what proceed() finally
// hands out.
struct PaidRow {
  Str<1> Tag;
  Str<20> InvoiceNo;
  Str<10> JobID;
  Dec<15, 2> Original;
  Dec<15, 2> Received;
  Dec<15, 2> ToAdd;
  Long InvoiceID = 0;
};

// The picture pads to 19 characters, so the blanks are stripped to let the amount sit inside a
// sentence: 1234.5 becomes "1,234.50".
std::string amountText(const Decimal& d) { return CLIP(LEFT(FORMAT(d, "@n-19.2"))); }

class OverpayWindow {
 public:
  OverpayWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 330, 240);
    w.string("?Question", Question, "@s250").at(8, 6, 314, 20);
    Control& opt = w.option("?Option1", "", Choice).at(8, 30, 314, 40);
    // The last argument of each radio is the value Choice takes, and proceed() stores it unchanged
    // as OverpayType, so renumbering here changes what callers receive.
    w.within(opt, [&] {
      w.radio("?Choice:Credit", "Credit the amount to the customer", 0).at(12, 34);
      w.radio("?Choice:Check", "Create an Instant GL Check to refund the amount to the customer", 1).at(12, 46);
      w.radio("?Choice:Increase", "Increase the amount of one of the reconciled invoices", 2).at(12, 58);
    });
    w.within(w.group("?Group1", "").at(8, 74, 314, 60), [&] {
      w.string("?CheckText", CheckText, "@s300").at(12, 78, 306, 30);
      w.prompt("?GLBatchID:Prompt", "Batch").at(12, 114);
      w.entry("?GLBatchID", BatchEntry, "@n_5").at(40, 114, 30, 10);
      w.button("?LookupBatch", "...").at(72, 114, 12, 10);
      w.string("?GLB:Description", GLB.Description, "@s25").at(90, 114, 120, 10);
    });
    // Shares its top edge (74) with the batch group and would be drawn over it; showGroups() keeps
    // at most one of the two visible.
    w.within(w.group("?Group2", "").at(8, 74, 314, 136), [&] {
      w.prompt("?TagPrompt", "Tag the invoice whose amount should be increased:").at(12, 78);
      w.list("?PaidList").at(12, 90, 300, 100).from(Paid.source()).columns(Paid.formats());
      w.button("?TagUntag", "Tag / Untag").at(12, 194, 55, 14);
    });
    w.button("?Proceed", "Proceed").at(220, 218, 45, 14).def();
    w.button("?Cancel", "Cancel").at(270, 218, 45, 14);
  }

  void operator()() { ThisWindow.Run(); }

 private:
  // Choice 0 needs no further input, so it hides both groups.
  void showGroups() {
    QuickWindow["?Group1"].hide(Choice != 1);
    QuickWindow["?Group2"].hide(Choice != 2);
  }
  // Leaves GLB.Description blank when the number is 0 or no batch has it, which the entry's
  // handler takes as its first hint that the batch may be missing.
  void describeBatch() {
    CLEAR(GLB);
    GLB.BatchID = static_cast<UShort>(BatchEntry);
    if (BatchEntry == 0 || Access::get(GLBATCH).TryFetch(GLB.KEYBATCHID) != Level::Benign) GLB.Description = "";
    DISPLAY();
  }
  // Keeps at most one row tagged by rewriting them all. With row 2 tagged, toggling row 3 moves
  // the tag there, while toggling row 2 again leaves none. A row outside 1..RECORDS, such as 0 for
  // no selection, changes nothing.
  void toggle(int row) {
    if (row < 1 || row > RECORDS(Rows)) return;
    for (int i = 1; i <= RECORDS(Rows); ++i) {
      Rows.GET(i);
      PaidRow& r = Rows.buffer();
      r.Tag = i == row && r.Tag != "*" ? "*" : "";
      Rows.PUT();
    }
    DISPLAY("?PaidList");
  }
  // Answers 0 when no row is tagged; if several were tagged by SetUp(), the first one counts.
  Long tagged() {
    for (const PaidRow& r : Rows)
      if (r.Tag == "*") return r.InvoiceID;
    return 0;
  }
  // The request must be set before the procedure opens and the response read straight after it.
  // The selected batch comes back in the GLB buffer; on a cancelled selection BatchEntry keeps its
  // value.
  bool lookupBatch() {
    GLB.BatchID = static_cast<UShort>(BatchEntry);
    GLOBALREQUEST = SelectRecord;
    openProcedure("SelectGLBatch");
    if (GLOBALRESPONSE != RequestCompleted) return false;
    BatchEntry = GLB.BatchID;
    describeBatch();
    return true;
  }

  // Declaration order matters: Paid refers to Rows, and ThisWindow's constructor uses QuickWindow,
  // so each must be declared after what it needs.
  Queue<PaidRow> Rows;
  QueueList<PaidRow> Paid{Rows,
                          {
                              ar::TagColumn(&PaidRow::Tag),
                              ar::Column(&PaidRow::InvoiceNo, "Invoice #", 60),
                              ar::Column(&PaidRow::JobID, "Job ID", 45),
                              ar::Column(&PaidRow::Original, "Original Amt", 55).right().pic("@n-19.2"),
                              ar::Column(&PaidRow::Received, "Amt Received", 55).right().pic("@n-19.2"),
                              ar::Column(&PaidRow::ToAdd, "Amt to Add", 55).right().pic("@n-19.2"),
                          }};
  Str<250> Question;
  Str<300> CheckText;
  Byte Choice = 0;
  Long BatchEntry = 0;

  Window QuickWindow{"P364$WINDOW", "Overpayment Handling"};

  struct ThisWindowClass : ProcedureWindow {
    OverpayWindow& p;
    explicit ThisWindowClass(OverpayWindow& proc) : ProcedureWindow(proc.QuickWindow, "ConfirmOverpayment"), p(proc) {
      accesses({GLBATCH});
      onAccepted("?Option1", [this] { p.showGroups(); });
      onAccepted("?LookupBatch", [this] { p.lookupBatch(); });
      onAccepted("?GLBatchID", [this] {
        // Skipped while all fields are accepted together, so that the lookup doesn't open in the
        // middle of that pass.
        if (AcceptingAll()) return;
        p.describeBatch();
        if (p.BatchEntry != 0 && GLB.Description.blank()) {
          // A blank description may also belong to an existing batch, so the fetch is repeated to
          // tell the two apart. Only a number without a batch opens the lookup, and cancelling
          // that returns the focus to the entry.
          CLEAR(GLB);
          GLB.BatchID = static_cast<UShort>(p.BatchEntry);
          if (Access::get(GLBATCH).TryFetch(GLB.KEYBATCHID) != Level::Benign && !p.lookupBatch()) SELECT("?GLBatchID");
        }
      });
      onAccepted("?TagUntag", [this] { p.toggle(CHOICE("?PaidList")); });
      onAccepted("?Proceed", [this] { return proceed(); });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }

    // Proceed: the choice made, with what it needs (a ledger batch, a tagged invoice).
    Level proceed() {
      Update();
      if (p.Choice == 1) {
        if (p.BatchEntry == 0) {
          SELECT("?GLBatchID");
          return Level::Notify;
        }
        GLBatchID = p.BatchEntry;
      } else if (p.Choice == 2) {
        GLBatchID = 0;
        IncreaseInvoiceID = p.tagged();
        if (IncreaseInvoiceID == 0) {
          MESSAGE("Please tag the invoice whose amount should be increased.", "No Invoice Tagged", ICON::Information);
          return Level::Notify;
        }
        // Read as it stands now, with what this receipt applies to it.
        ARINV_Rec invoice;
        const db::Read read = db::find(invoice, &ARINV_Rec::KEYINVOICEID, [](ARINV_Rec& k) { k.InvoiceID = IncreaseInvoiceID; });
        if (read.failed()) {
          MESSAGE(read.error + " Getting ARInv");
          return Level::Notify;
        }
        if (const std::string why = read ? increaseRefusal(invoice) : std::string(); !why.empty()) {
          MESSAGE(why + "||Credit the amount to the customer or refund it instead.", "Cannot Increase the Invoice",
                  ICON::Exclamation);
          return Level::Notify;
        }
      } else {
        GLBatchID = 0;
      }
      // IncreaseInvoiceID is written only for choice 2, so OverpayType must be looked at before it
      // is used.
      OverpayType = p.Choice;
      OverpayConfirmed = 1;
      SetResponse(RequestCompleted);
      return Level::Notify;
    }

    Level SetUp() override {
      // Cleared first, so a 1 left by an earlier receipt can't pass for an answer if this window
      // is cancelled.
      OverpayConfirmed = 0;
      const std::string amount = amountText(OverpayAmount);
      p.Question = "This receipt from customer (" + std::to_string(OverpayCustomerID) + ") " + OverpayCustomerName.clip() +
                   " has not been fully reconciled. How do you wish to treat the unreconciled amount of $" + amount + "?";
      p.CheckText = "During the Receipts Posting process, an instant check in the amount of $" + amount +
                    " payable to Customer " + std::to_string(OverpayCustomerID) +
                    " will be created in the general ledger transaction batch indicated below." + kInstantCheckWaits;
      bool anyTagged = false;
      for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
        // Invoices that get nothing from this receipt are not offered for an increase.
        if (Decimal(q.TQReceivedAmt).isZero()) continue;
        PaidRow& r = p.Rows.buffer();
        r = PaidRow{};
        r.Tag = Decimal(q.TQIncrease).isZero() ? "" : "*";
        anyTagged = anyTagged || r.Tag == "*";
        r.InvoiceNo = q.TQInvoiceNo.str();
        r.JobID = q.TQJobID;
        r.Original = q.TQOriginalAmt;
        r.Received = q.TQReceivedAmt;
        // Each row shows the whole overpayment, since a single invoice takes all of it.
        r.ToAdd = OverpayAmount;
        r.InvoiceID = q.TQInvoiceID;
        p.Rows.ADD();
      }
      // An increase already entered wins over a refund batch, and a batch over credit: with no
      // increase and GLBatchID 7 the window starts on choice 1.
      p.Choice = anyTagged ? 2 : GLBatchID != 0 ? 1 : 0;
      // A lone invoice is tagged in advance to save a step; Choice is already settled by then and
      // stays as it was.
      if (RECORDS(p.Rows) == 1) {
        p.Rows.GET(1);
        p.Rows.buffer().Tag = "*";
        p.Rows.PUT();
      }
      // The receipt's own refund batch stays; only a receipt without one is offered the
      // first batch of the ledger.
      p.BatchEntry = GLBatchID;
      // With no batch in the ledger this stays 0, and proceed() sends the user to the entry. The
      // suggestion is harmless to the other choices, which set GLBatchID to 0.
      if (p.BatchEntry == 0) {
        CLEAR(GLB);
        SET(GLBATCH);
        if (Access::get(GLBATCH).TryNext() == Level::Benign) p.BatchEntry = GLB.BatchID;
      }
      return Level::Benign;
    }

    void Opened() override {
      p.showGroups();
      p.describeBatch();
    }

    // A double click on the list toggles the row just as the button does, and is handled here
    // before the base class sees it.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.field == p.QuickWindow.feq("?PaidList") && ev.event == EVENT::Accepted && ev.key == KEY::MouseLeft2) {
        p.toggle(CHOICE("?PaidList"));
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

void ConfirmOverpayment() {
  OverpayWindow w;
  w();
}

}  // namespace crv::ar
