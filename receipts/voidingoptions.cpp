/*
 * Asks for the options of a void run and lets the user pick the receipt batch that takes the
 * unposted copy. One window class serves invoices and receipts, with a Variant choosing the texts,
 * the batch table and the pick list. The batch number travels as a global, while the record behind
 * it sits in the shared ARB or ARBR buffer: find() fills that buffer, showDescription() reads it,
 * and pick() takes the chosen id from it. The receipt pick answers through the same ARBR buffer
 * and GLOBALRESPONSE, so the order of buffer reads matters throughout.
 */
#include "receipts/voidingoptions.h"

#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"
#include "receipts/batchpick.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// What differs between the invoice and the receipt variant.
struct Variant {
  const char* procedure;
  const char* checkText;
  const char* pickList;
  // True works on ARBATCHR and its ARBR buffer, false on ARBATCH and ARB; each place that touches
  // a batch must make the same choice.
  bool receipts;
};
constexpr Variant kInvoices{"GetBatchNumber2",
                            "Place an unposted copy of the invoice(s) in a current A/R Invoice Batch", "SelectAIABatch",
                            false};
constexpr Variant kReceipts{"GetReceiptBatchNumber",
                            "Place an unposted copy of the receipt(s) in a current A/R Receipt Batch", "SelectRBatch",
                            true};

// ThisWindow is declared last because its constructor already reads v_ and QuickWindow. v_ is a
// reference, so the Variant must outlive the window; the two constants above do.
class VoidingOptions {
 public:
  explicit VoidingOptions(const Variant& v) : v_(v), ThisWindow(*this) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 110).icon("Ar.ico");
    w.prompt("?REASON:PROMPT", "Reason for Void").at(8, 8);
    w.entry("?GLTRANSDESC", GLTRANSDESC, "@s30").at(80, 8, 200, 10);
    w.check("?COPY", v.checkText, VoidCopyToBatch).at(8, 26);
    w.within(w.group("?BATCHGROUP", "Batch").at(8, 40, 284, 36), [&] {
      w.prompt("?BATCH:PROMPT", "Batch Number").at(14, 52);
      w.entry("?BATCHNUMBER", VoidBatchNumber, "@n_6b").at(70, 52, 36, 10);
      w.button("?LOOKUP", "...").at(108, 51, 12, 12);
      w.string("?DESCRIPTION", Description, "@s25").at(126, 52, 150, 10);
    });
    w.button("?PROCEED", "Proceed").at(190, 88, 45, 14);
    w.button("?CANCEL", "Cancel").at(240, 88, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  FileManager& batches() { return Access::get(v_.receipts ? db::File(ARBATCHR) : db::File(ARBATCH)); }

  // The batch named by the number into the buffer; false when there is none.
  bool find(Long id) {
    if (v_.receipts) {
      CLEAR(ARBR);
      // The key is 16 bits wide, so the cast wraps: 65537 becomes 1. The range test below runs
      // before the fetch and refuses such a number, which would otherwise find batch 1. Zero and
      // negative numbers are refused the same way.
      ARBR.BatchID = static_cast<UShort>(id);
      return id > 0 && id <= 65535 && batches().TryFetch(ARBR.KEYBATCHID) == Level::Benign;
    }
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(id);
    return id > 0 && id <= 65535 && batches().TryFetch(ARB.KEYBATCHID) == Level::Benign;
  }
  // Shows whatever batch the buffer holds, so find() has to come first when the number has
  // changed. The batch controls are usable only while the copy box is ticked.
  void showDescription() {
    Description = v_.receipts ? ARBR.Description.clip() : ARB.Description.clip();
    QuickWindow["?BATCHGROUP"].disable(VoidCopyToBatch != 1);
    DISPLAY();
  }
  // The pick list; true when a batch was chosen (its id is then the number).
  bool pick() {
    GLOBALREQUEST = SelectRecord;
    openProcedure(v_.pickList);
    // Without a choice the number stays as it was, though the pick may have moved the batch
    // buffer.
    if (GLOBALRESPONSE != RequestCompleted) return false;
    VoidBatchNumber = v_.receipts ? static_cast<Long>(ARBR.BatchID) : static_cast<Long>(ARB.BatchID);
    return true;
  }

  const Variant& v_;
  Str<25> Description;
  Window QuickWindow{"P420$QUICKWINDOW", "Voiding Options"};

  struct ThisWindowClass : ProcedureWindow {
    VoidingOptions& p;
    explicit ThisWindowClass(VoidingOptions& proc) : ProcedureWindow(proc.QuickWindow, proc.v_.procedure), p(proc) {
      accesses({proc.v_.receipts ? db::File(ARBATCHR) : db::File(ARBATCH)});
      autoEntry({"?GLTRANSDESC"});
      onAccepted("?BATCHNUMBER", [this] {
        if (AcceptingAll()) return;
        // Zero passes here without a pick list; Proceed refuses it if a copy is wanted.
        if (VoidBatchNumber != 0 && !p.find(VoidBatchNumber)) {
          if (!p.pick()) SELECT("?BATCHNUMBER");
          // Read again whatever the pick answered, since browsing moves the buffer that the
          // description comes from.
          p.find(VoidBatchNumber);
        }
        p.showDescription();
      });
      onAccepted("?LOOKUP", [this] {
        UPDATE();
        // Puts the typed batch into the buffer first, because the receipt pick highlights the
        // batch it finds there.
        p.find(VoidBatchNumber);
        if (p.pick()) p.find(VoidBatchNumber);
        p.showDescription();
      });
      onAccepted("?COPY", [this] { p.showDescription(); });
      onAccepted("?PROCEED", [this] {
        // A copy needs a batch to go into: without one the void would post and the copy be lost.
        UPDATE();
        // The number is checked only when a copy is wanted. A refusal returns before VoidProceed
        // is set, and the window stays open on the batch number.
        if (VoidCopyToBatch == 1 && !p.find(VoidBatchNumber)) {
          MESSAGE(std::string("Please choose the batch that the unposted copy is to be placed in.|") +
                      (p.v_.receipts ? "There is no receipt batch " : "There is no invoice batch ") +
                      std::to_string(VoidBatchNumber) + ".",
                  "No Batch", ICON::Exclamation);
          SELECT("?BATCHNUMBER");
          return;
        }
        VoidProceed = 1;
        POST(EVENT::CloseWindow);
      });
      onAccepted("?CANCEL", [] { POST(EVENT::CloseWindow); });
    }
    Level SetUp() override {
      // The number starts at the first batch of the table as it is stored.
      VoidBatchNumber = 0;
      const db::File f = p.v_.receipts ? db::File(ARBATCHR) : db::File(ARBATCH);
      if (p.v_.receipts) CLEAR(ARBR);
      else CLEAR(ARB);
      // SET on the file rather than on a key reads in stored order, so this need not be the lowest
      // batch number. An empty table leaves the number at 0, and clearError drops the error NEXT
      // then leaves.
      SET(f);
      if (NEXT(f)) VoidBatchNumber = p.v_.receipts ? static_cast<Long>(ARBR.BatchID) : static_cast<Long>(ARB.BatchID);
      clearError();
      ReportFilter = "";
      return Level::Benign;
    }
    void Opened() override {
      p.QuickWindow["?BATCHNUMBER"].alert(KEY::F2);
      p.find(VoidBatchNumber);
      p.showDescription();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.field == p.QuickWindow.feq("?BATCHNUMBER") && ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        // F2 is passed on to the lookup button, so key and button share one handler.
        POST(EVENT::Accepted, p.QuickWindow.feq("?LOOKUP"));
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow;
};

using BatchRow = BatchPickRow;

class ReceiptBatchPick {
 public:
  ReceiptBatchPick() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 190);
    w.list("?Browse:1").at(4, 4, 252, 150).from(List.source()).columns(List.formats());
    w.button("?Select", "&Select").at(4, 160, 40, 14);
    w.button("?Insert", "&Insert").at(48, 160, 40, 14);
    w.button("?Change", "&Change").at(92, 160, 40, 14);
    w.button("?Delete", "&Delete").at(136, 160, 40, 14);
    w.button("?Close", "Close").at(210, 160, 45, 14);
  }
  // This is the answer that VoidingOptions::pick() tests.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void load(UShort keep) {
    FREE(Rows);
    CLEAR(ARBR);
    SET(ARBR.KEYBATCHID);
    std::vector<BatchRow> rows;
    while (Access::get(ARBATCHR).TryNext() == Level::Benign) rows.push_back({ARBR.BatchID, ARBR.Description, 0});
    for (BatchRow& r : rows) {
      // Clearing to the lowest values puts the start before the batch's first receipt in key
      // order. The count runs until a receipt of another batch or the end of the table, so a batch
      // without receipts stays at 0.
      CLEAR(ARRB, -1);
      ARRB.BatchID = r.BatchID;
      if (SET(ARRB.KEYBATCHID, ARRB.KEYBATCHID)) {
        while (NEXT(ARRCPTB) && ARRB.BatchID == r.BatchID) ++r.BatchQuantity;
      }
      clearError();
      Rows.buffer() = r;
      Rows.ADD();
    }
    // Falls back to the first row when the batch to keep is gone, for instance after a delete; an
    // empty list gets no selection.
    int at = RECORDS(Rows) ? 1 : 0;
    for (int i = 1; i <= RECORDS(Rows); ++i)
      if (Rows.entry(i).BatchID == keep) at = i;
    if (at) QuickWindow["?Browse:1"].setSelected(at);
    DISPLAY();
  }
  // The highlighted batch into the ARBATCHR buffer.
  bool highlighted() {
    const int row = CHOICE("?Browse:1");
    if (row < 1 || row > RECORDS(Rows)) return false;
    CLEAR(ARBR);
    ARBR.BatchID = Rows.entry(row).BatchID;
    // The record is fetched anew instead of trusting the row, so a batch deleted since the list
    // was loaded answers false.
    return Access::get(ARBATCHR).TryFetch(ARBR.KEYBATCHID) == Level::Benign;
  }
  void update(Long request) {
    if (request != InsertRecord && !highlighted()) return;
    if (request == InsertRecord) CLEAR(ARBR);
    const Long outer = GLOBALREQUEST;
    GLOBALREQUEST = request;
    openProcedure("UpdateARBatchR");
    // Taken before load(), which clears and walks ARBR. After an insert it lets the new batch be
    // highlighted.
    const UShort keep = ARBR.BatchID;
    GLOBALREQUEST = outer;
    load(keep);
  }

  Queue<BatchRow> Rows;
  QueueList<BatchRow> List{Rows,
                           {
                               ar::Column(&BatchRow::BatchID, "Batch ID", 34).right().style(batchPickWeight),
                               ar::Column(&BatchRow::Description, "Description", 130).style(batchPickWeight),
                               ar::Column(&BatchRow::BatchQuantity, "Receipts", 50).right().pic("@n13").style(batchPickWeight),
                           }};
  Window QuickWindow{"P421$QUICKWINDOW", "Select a Receipt Batch"};

  struct ThisWindowClass : ProcedureWindow {
    ReceiptBatchPick& p;
    explicit ThisWindowClass(ReceiptBatchPick& proc) : ProcedureWindow(proc.QuickWindow, "SelectRBatch"), p(proc) {
      accesses({ARBATCHR, ARRCPTB});
    }
    Level SetUp() override {
      // Saved now because filling the list overwrites the buffer.
      wanted = ARBR.BatchID;
      return Level::Benign;
    }
    void Opened() override {
      Window& w = p.QuickWindow;
      batchPickStyles(w["?Browse:1"]);
      w["?Select"].hide(Request != SelectRecord);
      for (const char* id : {"?Insert", "?Change", "?Delete"}) w[id].hide(Request == ViewRecord);
      p.load(wanted);
    }
    bool select() {
      // A successful highlighted() leaves the chosen batch in ARBR, which is what the caller
      // reads.
      if (Request != SelectRecord || !p.highlighted()) return false;
      SetResponse(RequestCompleted);
      return true;
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Select")) {
        select();
        return Level::Notify;
      }
      if (f == w.feq("?Insert")) p.update(InsertRecord);
      else if (f == w.feq("?Change")) p.update(ChangeRecord);
      else if (f == w.feq("?Delete")) p.update(DeleteRecord);
      else if (f == w.feq("?Close")) {
        // Closing without a choice must not look like one, so it answers cancelled when a
        // selection was asked for.
        SetResponse(Request == SelectRecord ? RequestCancelled : RequestCompleted);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.field == p.QuickWindow.feq("?Browse:1") && ev.event == EVENT::Accepted && select()) return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }
    UShort wanted = 0;
  } ThisWindow{*this};
};

}  // namespace

void GetBatchNumber2() {
  VoidingOptions w(kInvoices);
  w();
}

void GetReceiptBatchNumber() {
  VoidingOptions w(kReceipts);
  w();
}

void SelectRBatch() {
  ReceiptBatchPick l;
  l();
}

}  // namespace crv::ar
