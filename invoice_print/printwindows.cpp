/*
 * Settles what a print run needs around it: the kinds of invoice in the tagged batches, the
 * company's next number, and the addresses an invoice goes to. narrowInvoiceTypes belongs before
 * the run and storeNextInvoiceNumber after it, both working on the shared print fields.
 * ARInvoiceEmailSelect lets the user tag rows of InvoiceEmailQueue in place; on Proceed the queue
 * is cut down to the tagged rows, or emptied with EMAILME at 0.
 */
#include "invoice_print/printwindows.h"

#include "frame/queuelist.h"
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/printfields.h"
#include "invoice_print/printtables.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

// The tagged batches hold trade invoices, progress billings, or both.
void narrowInvoiceTypes() {
  TableUse f(ARINVB);
  bool trade = false, progress = false;
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    const std::string batch = std::to_string(TAGQUE.entry(i).ID);
    CLEAR(ARIB);
    ARIB.BatchNo = batch;
    // The key keeps a batch's rows together, so the loop can stop at the first row of another
    // batch. Types 0 and 1 count as trade, 2 and above as progress.
    SET(keyOf(ARIB.KEYBATCHNO), keyOf(ARIB.KEYBATCHNO));
    while (NEXT(ARINVB) && ARIB.BatchNo.clip() == batch) (ARIB.Type < 2 ? trade : progress) = true;
  }
  // With both kinds present InvoiceTypes stays as it was.
  if (!trade) {
    InvoiceTypes = 'P';
  } else if (!progress) {
    InvoiceTypes = 'T';
  }
}

// The company's next invoice number moves forward to the run's next number, never back,
// re-read and written in one transaction.
void storeNextInvoiceNumber() {
  TableUse f(SYSTEMS);
  db::Transaction t({SYSTEMS});
  if (!t) {
    MESSAGE(ERROR() + " Saving Systems File");
    return;
  }
  // Read inside the transaction, so a higher number stored by another user since the window opened
  // is seen: a run ending at 104 replaces 100 but leaves 110 alone.
  if (readCompanySettings() && InvoiceNumber > SYS.NextARInvoice) {
    SYS.NextARInvoice = InvoiceNumber;
    if (!PUT(SYSTEMS)) {
      // Taken before the rollback, which may replace the last error text.
      const std::string why = ERROR();
      t.rollback();
      MESSAGE(why + " Saving Systems File");
      return;
    }
  }
  if (!t.commit()) MESSAGE(ERROR() + " Saving Systems File");
}

// ---- e-mail recipients --------------------------------------------------------------------------

namespace {

// A cell's colours as the queue keeps them (-1: the list's own).
CellColors colorsOf(Long fg, Long bg, Long selFg, Long selBg) {
  return CellColors{static_cast<Color>(fg), static_cast<Color>(bg), static_cast<Color>(selFg),
                    static_cast<Color>(selBg)};
}

}  // namespace

void ARInvoiceEmailSelect() {
  GLOBALREQUEST = 0;
  // Cancelled is the answer unless Proceed completes, so closing the window any other way needs no
  // handling.
  GLOBALRESPONSE = RequestCancelled;
  auto& q = InvoiceEmailQueue;
  for (int i = 1; i <= q.RECORDS(); ++i) {
    InvoiceEmailEntry e = q.entry(i);
    const Long bar = i % 2 == 0 ? static_cast<Long>(COLOR::BtnFace) : -1;
    e.IEQTag_NBG = e.IEQName_NBG = e.IEQAddress_NBG = bar;
    e.IEQTagIcon = e.IEQTag ? 2 : 1;
    // GET makes row i current and fills the buffer, so the changed copy has to go in after it and
    // before PUT.
    q.GET(i);
    q.buffer() = e;
    q.PUT();
  }
  using Entry = InvoiceEmailEntry;
  QueueList<Entry> list{
      q,
      {
          Computed<Entry>("", 12, [](const Entry&) { return Value(""); })
              .icon([](const Entry& e) { return std::string(e.IEQTagIcon == 2 ? "~Checkon.ico" : "~Checkoff.ico"); })
              .colors([](const Entry& e) { return colorsOf(e.IEQTag_NFG, e.IEQTag_NBG, e.IEQTag_SFG, e.IEQTag_SBG); }),
          Column(&Entry::IEQName, "Name", 78).pic("@s50").colors([](const Entry& e) {
            return colorsOf(e.IEQName_NFG, e.IEQName_NBG, e.IEQName_SFG, e.IEQName_SBG);
          }),
          Column(&Entry::IEQAddress, "Email", 200).pic("@s50").colors([](const Entry& e) {
            return colorsOf(e.IEQAddress_NFG, e.IEQAddress_NBG, e.IEQAddress_SFG, e.IEQAddress_SBG);
          }),
      }};
  Window w("P991$WINDOW", "Select Email Recipient(s)");
  w.at(0, 0, 300, 150);
  w.list("?LIST1").at(4, 4, 292, 120).from(list.source()).columns(list.formats());
  w.button("?PROCEED", "Proceed").at(250, 130, 45, 14);
  w["?LIST1"].alert(KEY::Space);
  w.open();
  if (q.RECORDS() > 0) w["?LIST1"][PROP::Selected] = 1;
  auto toggle = [&](int row) {
    if (row < 1 || row > q.RECORDS()) return;
    InvoiceEmailEntry e = q.entry(row);
    e.IEQTag = e.IEQTag ? 0 : 1;
    e.IEQTagIcon = e.IEQTag ? 2 : 1;
    q.GET(row);
    q.buffer() = e;
    q.PUT();
    DISPLAY(w.feq("?LIST1"));
  };
  while (w.accept()) {
    const int list = w.feq("?LIST1");
    if ((EVENT() == EVENT::AlertKey || EVENT() == EVENT::Locate || EVENT() == EVENT::PreAlertKey) && KEYCODE() == KEY::Space) {
      // Space arrives as PreAlertKey and again as AlertKey; acting on both would toggle the row
      // twice.
      if (EVENT() == EVENT::PreAlertKey) continue;
      const int row = w["?LIST1"].prop(PROP::Selected).toInt();
      toggle(row);
      // Moving down lets repeated presses of Space work through the list; the last row stays
      // selected.
      if (row < q.RECORDS()) w["?LIST1"][PROP::Selected] = row + 1;
    } else if (EVENT() == EVENT::NewSelection && FIELD() == list && KEYCODE() == KEY::MouseLeft &&
               w["?LIST1"].prop(PROP::MouseDownField).toInt() == 1) {
      // A click toggles in column 1, the tick box, while clicks on the name or address just
      // select.
      toggle(w["?LIST1"].prop(PROP::Selected).toInt());
    } else if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?PROCEED")) {
      int ticked = 0;
      for (int i = 1; i <= q.RECORDS(); ++i) ticked += q.entry(i).IEQTag ? 1 : 0;
      if (ticked == 0) {
        const int answer = MESSAGE(
            "If no contacts are tagged, the invoice will|not be emailed. Are you sure you wish to |proceed without "
            "emailing?",
            "Continue Without Emailing?", ICON::Question, "&Yes|&No");
        if (answer != 1) continue;
        q.FREE();
        EMAILME = 0;
      } else {
        // Goes from the last row back, because DELETE moves later rows up: deleting row 2 on the
        // way forward would bring row 3 to 2 and skip it.
        for (int i = q.RECORDS(); i >= 1; --i) {
          if (q.entry(i).IEQTag) continue;
          q.GET(i);
          q.DELETE();
        }
      }
      GLOBALRESPONSE = RequestCompleted;
      w.stop();
    }
  }
}

}  // namespace crv::ar
