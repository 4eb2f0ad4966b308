/*
 * Shows the posted receipt held in the ARR buffer and the invoices it was applied to. The browse
 * walks the links between receipts and invoices by receipt number, and for each row SetQueueRecord
 * looks up the invoice's number and date, which the link does not supply. As the window shows
 * fields of ARR directly, a copy taken at the start supplies the key value and is put back after
 * the window closes.
 */
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/viewers.h"
#include "platform/suite/crvmisc/viewkit.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

struct AppliedRow {
  // Not shown in the list, but needed in the row: SetQueueRecord finds the invoice by it.
  Long InvoiceID = 0;
  Str<15> InvoiceNo;
  Date InvoiceDate;
  Dec<15, 2> AmountReceived;
  Dec<15, 2> DiscountTaken;
  Dec<15, 2> RetentionReceived;
};

// A paid invoice's row from the receipt's links (its number and date come from the invoice).
void appliedFields(BrowseClass& brw, AppliedRow& r) {
  // Only fields of the link are mapped here. Leaving out InvoiceID would leave the lookup in
  // SetQueueRecord without its key.
  brw.AddField(ARIR.InvoiceID, r.InvoiceID);
  brw.AddField(ARIR.AmountReceived, r.AmountReceived);
  brw.AddField(ARIR.DiscountTaken, r.DiscountTaken);
  brw.AddField(ARIR.RetentionReceived, r.RetentionReceived);
}

}  // namespace

void OVVIEWARRCPT() {
  // Number 0 means no receipt was loaded; the caller gets RequestCancelled and no window opens.
  if (ARR.ReceiptNumber == 0) {
    MESSAGE("There is no posted receipt to show.", "View Posted Receipt", ICON::Information);
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = RequestCancelled;
    return;
  }
  miscview::KeepBuffer<ARINVREC_Rec> keepLinks(ARIR);
  const ARRCPT_Rec rcpt = ARR;
  // A miscellaneous receipt without a customer shows its source text. One that does name a
  // customer is shown like an ordinary receipt, as the number in parentheses followed by the name,
  // such as "(1042) " and the name.
  Str<60> customer = rcpt.MiscReceipt && rcpt.CustomerID == 0
                         ? rcpt.MiscSource.clip()
                         : '(' + std::to_string(rcpt.CustomerID) + ") " + miscview::customerName(rcpt.CustomerID);
  Str<30> kind = rcpt.MiscReceipt ? "Miscellaneous Receipt" : "Receipt on Account";
  // What the receipt settled: 950.00 received with a discount of 50.00 gives 1,000.00.
  Dec<15, 2> total = rcpt.Amount.value() + rcpt.DiscountTaken.value();

  Queue<AppliedRow> Rows;
  QueueSource<AppliedRow> Source(Rows);
  // The cells follow the column order of "?Applied"; InvoiceID is left out because it has no
  // column.
  Source.field(&AppliedRow::InvoiceNo)
      .field(&AppliedRow::InvoiceDate)
      .field(&AppliedRow::AmountReceived)
      .field(&AppliedRow::DiscountTaken)
      .field(&AppliedRow::RetentionReceived);
  db::View View1(ARINVREC);

  Window w("OVVIEWARRCPT", "View Posted Receipt");
  w.at(0, 0, 380, 240).center().resizable();
  auto label = [&w](const char* id, const char* text, int x, int y) {
    w.prompt(std::string(id) + ":Prompt", text).at(x, y);
  };
  label("?ARR:ReceiptNumber", "Receipt #:", 4, 6);
  w.string("?ARR:ReceiptNumber", ARR.ReceiptNumber, "@n_8").at(60, 6, 50, 10);
  label("?ReceiptKind", "Type:", 150, 6);
  w.string("?ReceiptKind", kind, "@s30").at(180, 6, 120, 10);
  label("?Customer", "Received From:", 4, 20);
  w.string("?Customer", customer, "@s60").at(60, 20, 240, 10);
  label("?ARR:ReceiptDate", "Date:", 4, 34);
  w.string("?ARR:ReceiptDate", ARR.ReceiptDate, "@d2b").at(60, 34, 50, 10);
  label("?ARR:CheckNumber", "Check #:", 150, 34);
  w.string("?ARR:CheckNumber", ARR.CheckNumber, "@s15").at(190, 34, 70, 10);
  label("?ARR:DepositRef", "Deposit Ref.:", 4, 48);
  w.string("?ARR:DepositRef", ARR.DepositRef, "@s15").at(60, 48, 70, 10);
  label("?ARR:JobID", "Job:", 150, 48);
  w.string("?ARR:JobID", ARR.JobID, "@s10").at(190, 48, 60, 10);
  label("?ARR:Description", "Description:", 4, 62);
  w.string("?ARR:Description", ARR.Description, "@s50").at(60, 62, 240, 10);
  label("?ARR:Amount", "Amount:", 4, 78);
  w.string("?ARR:Amount", ARR.Amount, "@n-15.2").at(60, 78, 70, 10).right();
  label("?ARR:DiscountTaken", "Discount:", 150, 78);
  w.string("?ARR:DiscountTaken", ARR.DiscountTaken, "@n-15.2").at(190, 78, 60, 10).right();
  label("?ReceiptTotal", "Total:", 260, 78);
  w.string("?ReceiptTotal", total, "@n-15.2").at(290, 78, 70, 10).right();
  w.list("?Applied").at(4, 94, 372, 120).imm().from(Source).columns({
      Col("Invoice #", 70).pic("@s15"),
      Col("Date", 50).right().pic("@d2b"),
      Col("Amount Paid", 70).right().pic("@n-14.2"),
      Col("Discount", 60).right().pic("@n-14.2"),
      Col("Retention", 60).right().pic("@n-14.2"),
  });
  w.button("?Close", "&Close").at(326, 220, 50, 14).def();

  struct BRW1Class : BrowseClass {
    Queue<AppliedRow>& q;
    explicit BRW1Class(Queue<AppliedRow>& queue) : q(queue) {}
    // Each paid invoice's number and date, through a buffer of the view's own.
    void SetQueueRecord() override {
      // Must run first: it brings the link's fields into the queue's buffer, and the invoice id
      // read below is one of them.
      BrowseClass::SetQueueRecord();
      // A separate buffer leaves the global ARI record alone while the rows are filled.
      static thread_local ARINV_Rec inv;
      const db::File f(inv);
      // The file is closed again only if this call opened it. When it was already open, each row
      // costs just the keyed read.
      const bool wasOpen = db::isOpen(f);
      if (!wasOpen && !OPEN(f)) return;
      // Clears what the previous row's lookup left in the static buffer before the new key is set.
      CLEAR(inv);
      inv.InvoiceID = q.buffer().InvoiceID;
      if (GET(f, inv.KEYINVOICEID)) {
        q.buffer().InvoiceNo = inv.InvoiceNo;
        q.buffer().InvoiceDate = inv.InvoiceDate;
      } else {
        // An invoice that cannot be found is shown by its id, so the payment still has something
        // to identify it.
        q.buffer().InvoiceNo = std::to_string(q.buffer().InvoiceID);
      }
      if (!wasOpen) CLOSE(f);
    }
  } BRW1(Rows);

  // Limits the list to links whose receipt number equals that of the copy.
  miscview::ChildListWindow<AppliedRow> ThisWindow(
      "OVVIEWARRCPT", w, BRW1, "?Applied", Source, View1, ARINVREC, ARIR.KEYRECEIPTNUMBER, ARIR.ReceiptNumber,
      rcpt.ReceiptNumber, appliedFields);

  ThisWindow.Run();
  // Gives the caller back the receipt it came with, whatever the browse did to the buffer.
  ARR = rcpt;
}

}  // namespace crv
