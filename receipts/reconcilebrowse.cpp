/*
 * Lists posted receipts with open amounts, lets the user mark each row for reconciliation or
 * refund, and posts the marks in one run. A reconcile mark stands for pending applications stored
 * outside the list, while a refund mark lives in its row until posting. The main window's handlers
 * call the list's methods, which work through one queue buffer: a row is fetched, changed and put
 * back. The two question windows take their input and return their answers through the shared
 * variables in the header, so a caller sets those before the call and reads them straight after
 * it. Closing the list withdraws each mark still standing.
 */
#include "receipts/reconcilebrowse.h"

#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/queuesortheader.h"
#include "frame/userrights.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt_fields.h"
#include "receipts/reconcile.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// One line of the list. Retention and Discount have no column; they are carried so that the
// posted-receipt form can be given all three open amounts. RefundBatch has a meaning only beside a
// Tag of 2.
struct Row {
  Byte Tag = 0;  // 1 reconcile, 2 refund
  Long ReceiptNumber = 0;
  Long CustomerID = 0;
  Str<40> Name;
  Str<10> JobID;
  Date ReceiptDate;
  Dec<15, 2> Amount;
  Dec<15, 2> Retention;
  Dec<15, 2> Discount;
  Long RefundBatch = 0;
  CellColors Shade;
};

// A tag other than 1 or 2, normally 0, gets the unchecked box. The leading ~ names an icon linked
// into the program, not a file on disk.
std::string iconOf(Byte tag) { return tag == 1 ? "~Checkon.ico" : tag == 2 ? "~INCheck.ico" : "~Checkoff.ico"; }


// The list window and its work. Member order matters: Receipts is built over Rows, and ThisWindow
// takes QuickWindow, so each must be declared after what it uses.
class ReconcileList {
 public:
  // Runs after all members are built, so ThisWindow has by then registered its handlers by control
  // name. A button renamed here must be renamed there too.
  ReconcileList() {
    Receipts.shade(&Row::Shade);
    setUpSort();
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 460, 250).icon("Ar.ico").resizable();
    w.list("?BROWSE:1").at(4, 4, 452, 190).from(Receipts.source()).columns(Receipts.formats());
    w.button("?RECONCILE", "&Reconcile Selected Receipt").at(4, 200, 110, 14);
    w.button("?UNRECONCILE", "&Clear Tags on Selected Receipt").at(118, 200, 120, 14);
    w.button("?REFUND:2", "Re&fund Selected Receipt").at(242, 200, 100, 14);
    w.button("?POST", "&Post Reconciled (Marked) Receipts").at(4, 218, 140, 14);
    w.button("?SENDTO", "").at(148, 218, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
    w.button("?CLOSE", "Cl&ose").at(360, 230, 45, 14);
    w.button("?HELP", "Help").at(410, 230, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // Header sorts: a customer's, a name's or a job's receipts by date; Shift+click (the list's
  // own order) by receipt number. Rows are shaded by position after every order change.
  void setUpSort() {
    using ar::compareText;
    using ar::compareValues;
    // Dates are compared as their Long day numbers. Besides being the date column's own order,
    // this breaks ties in the customer, name and job sorts: two receipts of one customer appear by
    // date.
    auto byDate = [](const Row& a, const Row& b) { return compareValues<Long>(a.ReceiptDate, b.ReceiptDate); };
    auto byNumber = [](const Row& a, const Row& b) { return compareValues(a.ReceiptNumber, b.ReceiptNumber); };
    Sort.by("RQ:ReceiptNumber", byNumber);
    Sort.by("RQ:CustomerID", [](const Row& a, const Row& b) { return compareValues(a.CustomerID, b.CustomerID); }, byDate);
    Sort.by("RQ:Name", [](const Row& a, const Row& b) { return compareText(a.Name.str(), b.Name.str()); }, byDate);
    Sort.by("RQ:JobID", [](const Row& a, const Row& b) { return compareText(a.JobID.str(), b.JobID.str()); }, byDate);
    Sort.by("RQ:ReceiptDate", byDate);
    Sort.by("RQ:Amount", [](const Row& a, const Row& b) { return compareValues(Decimal(a.Amount), Decimal(b.Amount)); });
    Sort.restore = [this] { SORT(Rows, &Row::ReceiptNumber); };
    Sort.after = [this] { stripe(); };
  }
  // Queue entries count from 1, so row 1 is plain, row 2 shaded, row 3 plain. The shade is stored
  // in the row and not worked out at display, so it must be redone whenever rows are deleted or
  // reordered.
  void stripe() {
    for (int i = 1; i <= RECORDS(Rows); ++i) Rows.entry(i).Shade.bg = i % 2 == 0 ? COLOR::BtnFace : COLOR::None;
  }

  // Rebuilds the queue from scratch. A failure is reported first, and whatever rows came back are
  // still listed. The tag comes from the loader, so a receipt can arrive in the list already
  // marked.
  void load() {
    FREE(Rows);
    std::string failure;
    const std::vector<ReconcileRow> found = loadReconcileRows(&failure);
    if (!failure.empty()) MESSAGE(failure);
    for (const ReconcileRow& r : found) {
      Row& q = Rows.buffer();
      // The queue has a single buffer, reused for each row; resetting it keeps the previous
      // receipt's RefundBatch and shade out of this one.
      q = Row{};
      q.Tag = static_cast<Byte>(r.tag);
      q.ReceiptNumber = r.receiptNumber;
      q.CustomerID = r.customerId;
      q.Name = r.name;
      q.JobID = r.jobId;
      q.ReceiptDate = r.receiptDate;
      q.Amount = r.amount;
      q.Retention = r.retention;
      q.Discount = r.discount;
      Rows.ADD();
    }
    Sort.Reapply();
    stripe();
    if (RECORDS(Rows)) QuickWindow["?BROWSE:1"].setSelected(1);
    DISPLAY();
  }
  // Gives the 1-based position of the selected row, or 0 when nothing is selected or the list is
  // empty. Callers test for 0 before they fetch a row.
  int highlighted() {
    const int row = CHOICE("?BROWSE:1");
    return row >= 1 && row <= RECORDS(Rows) ? row : 0;
  }
  void none(const char* what) {
    BEEP(SOUND::SystemExclamation);
    MESSAGE(std::string("Please Highlight a receipt to ") + what + ".", "No Receipt Highlighted", ICON::Exclamation);
  }

  // Opens the posted-receipt form for the highlighted row, then sets the tag from what the form
  // left behind. A row marked for refund is refused, so a receipt never carries both marks.
  void reconcile() {
    const int at = highlighted();
    if (!at) return none("reconcile");
    Rows.GET(at);
    if (Rows.buffer().Tag == 2) {
      MESSAGE("Please clear the existing refund tag before proceeding.", "Clear Tag First", ICON::Information);
      return;
    }
    PostedReceiptMode = 1;
    // The form works on these open amounts rather than the receipt's full ones, so all three must
    // be set before it opens.
    ReconcileRowAmount = Decimal(Rows.buffer().Amount);
    ReconcileRowRetention = Decimal(Rows.buffer().Retention);
    ReconcileRowDiscount = Decimal(Rows.buffer().Discount);
    CLEAR(ARR);
    ARR.ReceiptNumber = Rows.buffer().ReceiptNumber;
    Access::get(ARRCPT).TryFetch(ARR.KEYRECEIPTNUMBER);
    GLOBALREQUEST = ChangeRecord;
    openProcedure("ReconcileARRecpt");
    Rows.GET(at);
    // The tag follows the stored pending applications, not the form's response. A receipt that
    // held some before and still holds them after a cancelled form stays at 1; one with none goes
    // to 0.
    Rows.buffer().Tag = holdsPending(Rows.buffer().ReceiptNumber) ? 1 : 0;
    Rows.PUT();
    DISPLAY();
  }

  // Withdraws what the row's tag stands for.
  void clear(int at) {
    Rows.GET(at);
    // Only a reconcile tag has stored work to back out. For a refund tag, resetting the two row
    // fields below is the whole withdrawal.
    if (Rows.buffer().Tag == 1 && !backOutPending(Rows.buffer().ReceiptNumber))
      MESSAGE(std::string(CLIP(ERROR())) + " Saving ARInv");
    Rows.buffer().Tag = 0;
    Rows.buffer().RefundBatch = 0;
    Rows.PUT();
  }

  // Marks the highlighted receipt for refund; no check is written until post runs. Using it on a
  // row already marked 2 asks again: confirming replaces the batch, cancelling keeps the earlier
  // one.
  void refund() {
    if (!userMay(&USERFILE_Rec::PostARReceipts, "post Accounts Receivable Receipts")) return;
    const int at = highlighted();
    if (!at) return none("refund");
    CLEAR(SYS);
    SET(SYS.KEYRECORDID);
    // The settings are read from the first SYSTEMS record. If there is none, the cleared buffer
    // makes the account blank, and the refund stops at the message below.
    if (Access::get(SYSTEMS).TryNext() != Level::Benign) CLEAR(SYS);
    if (SYS.RefundsPayable.blank()) {
      MESSAGE("In order to create a refund check, a default GL Account|for Refunds Payable must be established. To do "
              "so, select|Accounting Options from the Setup menu and fill the Refunds|Payable Account setting on the AP "
              "Tab with a valid GL Account",
              "No Refund Account Established", ICON::Exclamation);
      return;
    }
    Rows.GET(at);
    if (Rows.buffer().Tag == 1) {
      MESSAGE("Please clear the existing reconciliation tag before proceeding.", "Clear Tag First", ICON::Information);
      return;
    }
    RefundGLBatch = 0;
    // The check is for the row's open Amount alone; Retention and Discount are not added.
    RefundCheckAmount = Decimal(Rows.buffer().Amount);
    RefundCustomerID = Rows.buffer().CustomerID;
    ConfirmRefund();
    // The question resets RefundConfirmed when it opens and sets it to 1 only on Proceed, so
    // leaving it any other way changes nothing in the row.
    if (RefundConfirmed != 1) return;
    Rows.GET(at);
    Rows.buffer().Tag = 2;
    Rows.buffer().RefundBatch = RefundGLBatch;
    Rows.PUT();
    DISPLAY();
  }

  // Posts every marked row after one confirmation. A row that fails does not stop the others; its
  // error is collected and shown at the end, each on its own line through the leading |.
  void post() {
    bool any = false;
    for (const Row& r : Rows) any = any || r.Tag > 0;
    if (!any) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("No receipts have been marked.", "Unable to Post, No Records Selected", ICON::Exclamation);
      return;
    }
    // The question only ever sets this flag to 1, so a cancel from an earlier posting has to be
    // cleared here.
    PostingCancelled = 0;
    ConfirmReconcile();
    if (PostingCancelled == 1) return;
    std::string problems;
    int posted = 0;
    RefundRun refunds;
    // Goes from the last row to the first because posted rows are deleted on the way. Deleting row
    // 5 moves old row 6 to 5, but that one has been handled, and rows 4 to 1 keep their positions.
    for (int i = RECORDS(Rows); i >= 1; --i) {
      Rows.GET(i);
      Row& r = Rows.buffer();
      if (r.Tag == 1) {
        const ReconcilePosting p = postReconciliation(r.ReceiptNumber);
        if (!p.ok) {
          problems += "|Receipt " + std::to_string(r.ReceiptNumber) + ": " + std::string(CLIP(ERROR()));
          // The row keeps its tag, so it can be posted again, or is withdrawn when the window
          // closes.
          continue;
        }
        ++posted;
        if (p.settled()) {
          Rows.DELETE();
          continue;
        }
        // Partly reconciled: the receipt stays listed with what is still open and loses its mark,
        // so the remainder can be applied or refunded later.
        r.Amount = p.openAmount;
        r.Retention = p.openRetention;
        r.Discount = p.openDiscount;
        r.Tag = 0;
        Rows.PUT();
      } else if (r.Tag == 2) {
        std::string error;
        // Starts equal to the row's amount, so the test after a failure sees whether the open
        // amount turned out different. With 100.00 listed and 40.00 returned, the row shows 40.00
        // and stays marked; with 0.00 it is unmarked and its batch cleared.
        Decimal now = Decimal(r.Amount);
        if (refunds.post(r.ReceiptNumber, Decimal(r.Amount), r.RefundBatch, error, &now)) {
          ++posted;
          Rows.DELETE();
        } else {
          problems += "|Receipt " + std::to_string(r.ReceiptNumber) + ": " + error;
          if (now != Decimal(r.Amount)) {
            // The row shows what is open now, still marked while there is some: posting
            // again refunds that.
            r.Amount = now;
            if (now <= Decimal(0)) {
              r.Tag = 0;
              r.RefundBatch = 0;
            }
            Rows.PUT();
          }
        }
      }
    }
    // Deleted rows have shifted the ones below them, so the alternate shading is laid out again.
    stripe();
    DISPLAY();
    // One outcome, one message: completion only when everything marked was posted.
    if (problems.empty()) {
      MESSAGE(kReconciliationComplete, "Reconciliation Process Complete", ICON::Tick);
    } else if (posted == 0) {
      MESSAGE("No receipts were posted:" + problems, "Reconciliation", ICON::Exclamation);
    } else {
      MESSAGE("The other marked receipts were posted; these were not:" + problems, "Reconciliation",
              ICON::Exclamation);
    }
  }

  Queue<Row> Rows;
  QueueList<Row> Receipts{Rows,
                          {
                              ar::Column(&Row::Tag, "", 10).icon([](const Row& r) { return iconOf(r.Tag); }),
                              ar::Column(&Row::ReceiptNumber, "Receipt #", 45).right().named("RQ:ReceiptNumber"),
                              ar::Column(&Row::CustomerID, "Cust ID", 35).right().named("RQ:CustomerID"),
                              ar::Column(&Row::Name, "Name", 130).named("RQ:Name"),
                              ar::Column(&Row::JobID, "Job ID", 45).named("RQ:JobID"),
                              ar::Column(&Row::ReceiptDate, "Receipt Date", 50).pic("@d01b").named("RQ:ReceiptDate"),
                              ar::Column(&Row::Amount, "Amount", 60).right().pic("@n-15.2").named("RQ:Amount"),
                          }};
  ar::QueueSortHeader<Row> Sort;
  Window QuickWindow{"P105$QUICKWINDOW", "Reconcile Posted Receipts"};

  // Connects the window's events to the list's methods through p. The list outlives it, being the
  // object that contains it.
  struct ThisWindowClass : ProcedureWindow {
    ReconcileList& p;
    explicit ThisWindowClass(ReconcileList& proc) : ProcedureWindow(proc.QuickWindow, "ReconcileBrowse"), p(proc) {
      accesses({ARRCPT, ARINV, ARINVREC, ARCUST, SYSTEMS, USERFILE, GLBATCH});
      helpTopic("html/AR_Receipt_Entry.htm#ar_reconcile_posted_receipts_defined");
      onAccepted("?RECONCILE", [this] { p.reconcile(); });
      onAccepted("?UNRECONCILE", [this] {
        if (const int at = p.highlighted()) {
          p.clear(at);
          DISPLAY();
        } else {
          p.none("clear");
        }
      });
      onAccepted("?REFUND:2", [this] { p.refund(); });
      onAccepted("?POST", [this] { p.post(); });
      onAccepted("?SENDTO", [this] {
        if (RECORDS(p.Rows)) SendListContents(p.QuickWindow["?BROWSE:1"], "Unreconciled Posted Receipts");
      });
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      onAccepted("?CLOSE", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }
    void Opened() override {
      p.Sort.Bind(p.Rows, "?BROWSE:1");
      p.load();
    }
    // The header sort sees each event first. When it takes one, the rows have moved, so the
    // highlight returns to row 1 and the base class does not handle that event.
    Level TakeEvent() override {
      if (p.Sort.TakeEvents()) {
        if (RECORDS(p.Rows)) p.QuickWindow["?BROWSE:1"].setSelected(1);
        DISPLAY();
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // An Accepted event on the list itself does the same as the Reconcile button.
      if (ev.field == p.QuickWindow.feq("?BROWSE:1") && ev.event == EVENT::Accepted) {
        p.reconcile();
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    // Runs however the window is closed, so rows whose posting failed are withdrawn here as well.
    // clear keeps the row in the queue, so counting upward skips none.
    Level Kill() override {
      // What was marked and not posted is withdrawn.
      for (int i = 1; i <= RECORDS(p.Rows); ++i)
        if (p.Rows.entry(i).Tag != 0) p.clear(i);
      p.Sort.Kill();
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

// Asks for the go-ahead before posting. Both buttons close the window; only Cancel sets
// PostingCancelled, which post reads afterwards.
class PostingQuestion {
 public:
  PostingQuestion() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 70);
    w.string("?PROMPT3",
             "Reconciliation will be recorded in fiscal periods to which receipts were originally posted.")
        .at(8, 8, 224, 24);
    w.button("?PROCEED", "Proceed with Posting").at(60, 46, 80, 14).tip("Start the posting process");
    w.button("?CANCEL", "Cancel").at(150, 46, 45, 14).tip("Exit posting");
  }
  void operator()() { ThisWindow.Run(); }

 private:
  Window QuickWindow{"P106$QUICKWINDOW", "Posting Control"};
  struct ThisWindowClass : ProcedureWindow {
    PostingQuestion& p;
    explicit ThisWindowClass(PostingQuestion& proc) : ProcedureWindow(proc.QuickWindow, "ConfirmReconcile"), p(proc) {
      accesses({GLFISCAL});
    }
    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == p.QuickWindow.feq("?CANCEL")) PostingCancelled = 1;
      if (f == p.QuickWindow.feq("?CANCEL") || f == p.QuickWindow.feq("?PROCEED")) POST(EVENT::CloseWindow);
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

// Asks which general ledger batch is to take the refund check. The amount and customer must be set
// before it opens; the answer is RefundConfirmed together with RefundGLBatch.
class RefundQuestion {
 public:
  RefundQuestion() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 110);
    w.string("?PROMPT1", "").at(8, 8, 244, 48);
    w.entry("?GLBATCHID", RefundGLBatch, "@n_6b").at(8, 62, 36, 10);
    w.button("?CALLLOOKUP", "...").at(46, 61, 12, 12);
    w.string("?GLB:DESCRIPTION", GLB.Description, "@s25").at(62, 62, 150, 10);
    w.button("?PROCEED", "Proceed").at(150, 88, 45, 14);
    w.button("?CANCEL", "Cancel").at(200, 88, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // Loads the chosen batch into GLB so the window can show its description. Clearing first leaves
  // the description blank for a batch number of 0 or one out of range.
  bool find() {
    CLEAR(GLB);
    GLB.BatchID = static_cast<UShort>(RefundGLBatch);
    // The range test protects the narrowing to UShort above: 65537 would become 1 and find the
    // wrong batch, so it is rejected before the fetch.
    return RefundGLBatch > 0 && RefundGLBatch <= 65535 && Access::get(GLBATCH).TryFetch(GLB.KEYBATCHID) == Level::Benign;
  }
  // Lets the user choose a batch from the selection window, which hands its choice back in GLB. If
  // nothing is chosen, RefundGLBatch keeps its value and the result is false.
  bool pick() {
    GLB.BatchID = static_cast<UShort>(RefundGLBatch);
    GLOBALREQUEST = SelectRecord;
    openProcedure("SelectGLBatch");
    if (GLOBALRESPONSE != RequestCompleted) return false;
    RefundGLBatch = GLB.BatchID;
    return true;
  }

  Window QuickWindow{"P379$WINDOW", "Select a General Ledger Transaction Batch"};
  struct ThisWindowClass : ProcedureWindow {
    RefundQuestion& p;
    explicit ThisWindowClass(RefundQuestion& proc) : ProcedureWindow(proc.QuickWindow, "ConfirmRefund"), p(proc) {
      accesses({GLBATCH});
    }
    Level SetUp() override {
      RefundConfirmed = 0;
      CLEAR(GLB);
      SET(GLBATCH);
      // Offers the first batch in the file as the default, or 0 when there is none; Proceed then
      // sends the user back to the batch field.
      RefundGLBatch = NEXT(GLBATCH) ? static_cast<Long>(GLB.BatchID) : 0;
      clearError();
      return Level::Benign;
    }
    void Opened() override {
      p.QuickWindow["?PROMPT1"].text(
          "When the Post button is pressed, an instant check in the amount of " +
          std::string(CLIP(EDITCURRENCY(RefundCheckAmount, "Amount", "").str())) + " payable to Customer " +
          std::to_string(RefundCustomerID) +
          " will be created in the general ledger transaction batch indicated below." + kInstantCheckWaits);
      p.find();
      DISPLAY();
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      // Skipped while all fields are being accepted together, so the selection window does not
      // open in the middle of that pass.
      if (f == w.feq("?GLBATCHID") && !AcceptingAll()) {
        if (RefundGLBatch != 0 && !p.find()) {
          if (!p.pick()) SELECT("?GLBATCHID");
          // The selection may have left another record in GLB, so the batch now in RefundGLBatch
          // is read again for the description.
          p.find();
        }
        DISPLAY();
      } else if (f == w.feq("?CALLLOOKUP")) {
        // Brings a number still being typed into RefundGLBatch, so that the selection starts from
        // it.
        UPDATE();
        if (p.pick()) p.find();
        DISPLAY();
      } else if (f == w.feq("?PROCEED")) {
        if (RefundGLBatch == 0) {
          SELECT("?GLBATCHID");
        } else {
          RefundConfirmed = 1;
          POST(EVENT::CloseWindow);
        }
      } else if (f == w.feq("?CANCEL")) {
        POST(EVENT::CloseWindow);
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

// The list is a local object, so each call begins with an empty queue and loads the receipts
// afresh.
void ReconcileBrowse() {
  ReconcileList l;
  l();
}
void ConfirmReconcile() {
  PostingQuestion q;
  q();
}
void ConfirmRefund() {
  RefundQuestion q;
  q();
}

}  // namespace crv::ar
