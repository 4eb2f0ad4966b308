/*
 * Runs the screen for unposted receivables invoices: a batch list on the left drives an invoice
 * list on the right, with commands for one invoice, one batch or the tagged batches. Highlighting
 * a batch leads to applyAccess, which puts its number in BatchNo, the range of the invoice list,
 * and shuts the invoice panel when another user has secured the batch; the window reset that
 * follows loads the invoices. Inserting or changing an invoice first marks its batch in InUseBy,
 * passes the invoice type through INVMOD, and then CallProcedure opens the matching form by name.
 * Most commands that alter data end in refreshAll, which marks the total stale and rereads both
 * lists.
 */
#include "frame/printmenu.h"
#include "invoices/browsearbatch.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/browselist.h"
#include "frame/listdrop.h"
#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "frame/procedurewindow.h"
#include "invoices/batchtags.h"
#include "invoices/invoicecard.h"
#include "invoices/invoicestate.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::ar {

// Declared by hand, so each signature has to follow its definition in the file named beside it; a
// changed return type may get past the linker unnoticed.
void batchListOpeningRepairs();    // batchwork.cpp
void placeInvoicesWithoutBatch();  // batchwork.cpp
void batchListLeftoverCardWork();  // batchwork.cpp
void renumberUnpostedLines();      // batchwork.cpp
void batchListOpeningChecks();     // batchwork.cpp
bool deleteBatchInvoices(const std::vector<Long>& ids);  // batchwork.cpp
bool invoiceDeleteRefused(Long id);                      // batchwork.cpp
bool deleteOneInvoice(Long id);                          // batchwork.cpp
bool reverseCardPayments(Long id);                       // batchwork.cpp
int createFinanceChargesIn(Long batch, bool ask);         // financecharges.cpp
void pasteInvoices(const std::string& mode, const std::vector<Long>& ids, Long target);  // movecopy.cpp
bool moveBatch(Long batch, int how);                     // batchorder.cpp

// Adds the amounts as whole hundredths, which keeps the sum exact: 12.50 and 0.25 are added as
// 1250 + 25 = 1275 and returned as 12.75. An amount the codec yields no value for is skipped. Zero
// also comes back without a connection or a prepared statement, so it does not prove that the
// batch is empty.
Decimal batchInvoiceTotal(Long batch) {
  db::Connection* c = db::connection();
  if (!c) return Decimal(0);
  const db::Dialect& d = c->dialect();
  db::Statement st = c->prepare("SELECT " + d.quote("Amount") + " FROM " + d.quote("ARINVB") + " WHERE " +
                                d.quote("BatchNo") + " = ?");
  if (!st) return Decimal(0);
  // BatchNo is text in the invoice table although the batch's own id is a number, so batch 12 is
  // searched for as "12".
  st.bind({db::Param(std::to_string(batch))});
  const db::DecimalCodec codec = d.decimal(15, 2);
  db::Int128 sum = 0;
  while (st.step() == db::Step::Row)
    if (const auto m = codec.read(st, 0)) sum += *m;
  return Decimal::fromScaled(sum, 2);
}

// Whether a batch holds at least one unposted invoice (its number and description show bold).
bool batchHasInvoices(Long batch) {
  db::Connection* c = db::connection();
  if (!c) return false;
  const db::Dialect& d = c->dialect();
  // One row is enough to answer, hence LIMIT 1: batchStyle asks this question while the batch rows
  // are formatted, for the number column and again for the description.
  db::Statement st = c->prepare("SELECT 1 FROM " + d.quote("ARINVB") + " WHERE " + d.quote("BatchNo") + " = ? LIMIT 1");
  if (!st) return false;
  st.bind({db::Param(std::to_string(batch))});
  return st.step() == db::Step::Row;
}

namespace {

using namespace crv::ui;
using namespace crv::abc;

// The batch list's two cell styles: a batch without invoices, and one with.
constexpr int kPlainBatch = 1;
constexpr int kBatchWithInvoices = 2;
// Reads the id from the shared ARB record, so the answer is right while ARB holds the row being
// formatted.
int batchStyle() { return batchHasInvoices(ARB.BatchID) ? kBatchWithInvoices : kPlainBatch; }

// Types other than 2 and 3 show as T, and that includes type 4, which CallProcedure sends to
// finance-charge billing.
const char* typeFlag(Byte type) { return type == 3 ? "R" : type == 2 ? "P" : "T"; }

// Keeps the window, both lists and their handlers in one object. The browse and window members
// hold a reference back to it, so it must stay where it was built. Members are built in
// declaration order: QuickWindow has to stand before ThisWindow, which takes it in its
// constructor, and the commands are registered by control name before the constructor body lays
// out the controls.
class BatchList {
 public:
  BatchList() : BatchView(ARBATCH), InvoiceView(ARINVB) {
    // The customer name is not in the invoice row; the join brings it from ARCUST through the
    // invoice's CustomerID for the Name column.
    InvoiceView.join(ARCUST, ARC.KEYCUSTOMERID, {ARIB.CustomerID});
    // These fields have no column of their own but are carried with the row, such as Repeating,
    // from which the R mark is worked out.
    BatchRows.carries(ARB.UserID).carries(ARB.Proofed).carries(ARB.Repeating).carries(ARB.DefaultInvoiceType);
    BatchRows.carries(ARB.Secure).carries(ARB.SortID).carries(ARB.InUseBy);
    InvoiceRows.carries(ARIB.BatchNo).carries(ARIB.Type).carries(ARIB.AIADraw).carries(ARIB.AutoBillPosition);
    InvoiceRows.carries(ARIB.UnitPriceBilling).carries(ARIB.ORHID).carries(ARIB.Prepaid).carries(ARIB.CheckNo);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 546, 300).icon("Ar.ico").resizable().timer(6000);
    // The invoice list is as wide as its columns at the screen's type, so its Amount shows whole.
    Control& panel = w.group("?InvoicePanel", "Invoices Included in Highlighted Batch").at(149, 4, 392, 274);
    w.within(panel, [&] {
      w.list("?Browse:2")
          .at(157, 18, 377, 223)
          .imm()
          .from(InvoiceRows.source())
          .columns(InvoiceRows.formats())
          .dragId(ar::kRowDragId);
      w.button("?SendTo", "").at(157, 246, 12, 12).icon("sendto.ico").tip("Send List Contents To...");
      w.string("?PayDescription", PayDescription, "@s50").at(182, 247, 185, 10);
      w.string("?InvoiceTotal", InvoiceTotal, "@n-18.2b").at(468, 247, 61, 10).right();
      w.button("?Import", "Import").at(157, 260, 32, 12);
      w.button("?Export", "Export").at(193, 260, 32, 12);
      w.button("?EditByRef", "#").at(228, 260, 15, 12);
      w.button("?FinanceCharges", "Finance Charges").at(246, 260, 60, 12).tip("Create Finance Charge Invoices");
      w.button("?Print", "Print").at(395, 260, 32, 12);
      w.button("?Insert", "&Insert").at(430, 260, 32, 12);
      w.button("?Change", "&Change").at(466, 260, 32, 12);
      w.button("?Delete", "&Delete").at(501, 260, 32, 12);
    });
    Control& batches = w.group("?BatchPanel", "Batch Information").at(4, 4, 141, 274);
    w.within(batches, [&] {
      // This list accepts the same drag id that the invoice list gives out, which is what lets an
      // invoice be dropped on a batch. The two styles differ in weight alone, 400 against 700.
      w.list("?Browse:1")
          .at(11, 18, 126, 132)
          .imm()
          .from(BatchRows.source())
          .columns(BatchRows.formats())
          .dropId(ar::kRowDragId)
          .style(kPlainBatch, CellStyle{"MS Sans Serif", 8, 400, {}})
          .style(kBatchWithInvoices, CellStyle{"MS Sans Serif", 8, 700, {}});
      w.button("?MoveUp", "").at(11, 155, 16, 14).icon("VSMOVEUP.ICO").tip("Move batch up one");
      w.button("?MoveTop", "").at(27, 155, 16, 14).icon("VSMOVEBG.ICO").tip("Move batch to the top");
      w.button("?MoveDown", "").at(43, 155, 16, 14).icon("VSMOVEDN.ICO").tip("Move batch down one");
      w.button("?MoveBottom", "").at(59, 155, 16, 14).icon("VSMOVEND.ICO").tip("Move batch to the bottom");
      w.button("?BatchInsert", "Insert").at(11, 174, 40, 12);
      w.button("?BatchChange", "Change").at(53, 174, 40, 12);
      w.button("?BatchDelete", "Delete").at(95, 174, 40, 12);
      w.button("?Tag", "&Tag").at(11, 187, 40, 12);
      w.button("?TagAll", "Tag &All").at(53, 187, 40, 12);
      w.button("?UntagAll", "&Untag All").at(95, 187, 40, 12);
      w.button("?ChangeDates", "Change Dates in Tagged Batches").at(11, 210, 124, 14);
      w.button("?ProofList", "Proof List Tagged Batches").at(11, 226, 124, 14);
      w.button("?PrintTagged", "Print Invoices in Tagged Batches").at(11, 242, 124, 14);
      w.button("?Post", "&Post Tagged Batches").at(11, 258, 124, 14);
    });
    w.button("?Training", "").at(425, 281, 16, 14).icon("training.ico").tip("Play training video");
    w.button("?Close", "Close").at(445, 281, 45, 14);
    w.button("?Help", "Help").at(493, 281, 45, 14);
    // Hidden buttons for the popup items to mimic: the menus name them and wireCommands holds
    // their code. Adding 1 to the id skips the question mark, so "?Copy" gets the text Copy.
    for (const char* id : {"?Copy", "?CopyAll", "?Move", "?MoveAll", "?Paste"})
      w.button(id, id + 1).at(150, 283, 13, 12).hide();
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // ---- the highlighted rows
  Long highlightedBatch() {
    // Takes the number from the list's queue row and leaves ARB untouched. The result is 0 when
    // the list is empty or has no choice, and callers treat 0 as no batch.
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0) return 0;
    return BatchRows.value(BatchRows.queue().buffer(), ARB.BatchID).toInt();
  }
  bool loadBatch() {
    // Fills ARB through the highlighted list row, where fetchBatch goes to the file by number;
    // false means there is no row or it could not be read.
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0) return false;
    return BRW1.UpdateViewRecord() == Level::Benign;
  }
  bool fetchBatch(Long id) {
    // Replaces the whole ARB record, so anything still needed from it has to be copied first. The
    // id is narrowed to an unsigned short, which limits it to 65535.
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(id);
    return Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) == Level::Benign;
  }
  bool loadInvoice() {
    if (BRW2.Records() == 0 || BRW2.CurrentChoice() == 0) return false;
    return BRW2.UpdateViewRecord() == Level::Benign;
  }
  std::vector<Long> listedBatches() {
    std::vector<Long> ids;
    // Reads the file through a view of its own, so batches outside the loaded page are included,
    // in SortID order. The rows pass through ARB, which no longer holds the highlighted batch
    // afterwards.
    db::View all(ARBATCH);
    all.setOrder(ARB.KEYSORTID);
    if (all.open())
      while (all.next()) ids.push_back(ARB.BatchID);
    return ids;
  }
  std::vector<Long> listedInvoices() {
    std::vector<Long> ids;
    if (BatchNo.blank()) return ids;
    // A separate record keeps this scan from disturbing ARIB, and being static per thread it lets
    // the file stay open from one call to the next.
    static thread_local ARINVB_Rec row;
    const db::File f(row);
    if (!db::isOpen(f) && !OPEN(f)) return ids;
    // With the other fields at their lowest values, SET starts before the first invoice of the
    // batch. The loop then reads in key order and ends at the first row with another BatchNo, or
    // at the end of the file.
    CLEAR(row, -1);
    row.BatchNo = BatchNo;
    SET(row.KEYBATCHNO, row.KEYBATCHNO);
    while (NEXT(f) && row.BatchNo.clip() == BatchNo.clip()) ids.push_back(row.InvoiceID);
    // Running off the end of the file is a normal way for the loop to finish, so the error it
    // leaves is cleared before a caller can mistake it for its own.
    clearError();
    return ids;
  }

  // ---- who may see or change the highlighted batch's invoices
  void applyAccess() {
    Window& w = QuickWindow;
    const Long batch = highlightedBatch();
    // This assignment is what switches the invoice list to another batch, since BatchNo is both
    // its range and its reset field. Each caller follows with a window reset, and without that the
    // old invoices would stay on show. A blank value means no batch.
    BatchNo = batch ? std::to_string(batch) : std::string();
    if (batch == 0 || !fetchBatch(batch)) {
      w["?InvoicePanel"].text("Invoices in Highlighted Batch");
      return;
    }
    // The owner is not restricted, nor is anyone when Secure is 0. For other users, 1 leaves the
    // invoices visible but not editable, and any other nonzero value hides the list as well.
    const bool restricted = ARB.UserID.clip() != USERID.clip() && ARB.Secure != 0;
    if (restricted) {
      const std::string owner = ARB.UserID.clip();
      if (ARB.Secure == 1) {
        w["?InvoicePanel"].text("Invoices in Highlighted Batch can only be modified by user " + owner);
        w["?Browse:2"].unhide();
      } else {
        w["?InvoicePanel"].text("Invoices in Highlighted Batch can only be viewed by user " + owner);
        w["?Browse:2"].hide();
      }
      // The invoice list and its command buttons sit together in this panel and are disabled as
      // one; the batch buttons belong to the other panel and have to be named singly.
      w["?InvoicePanel"].disable();
      w["?BatchChange"].disable();
      w["?BatchDelete"].disable();
    } else {
      // Undoes everything the restricted branch can set, because the highlight may just have come
      // from another user's batch.
      w["?InvoicePanel"].enable();
      w["?InvoicePanel"].text("Invoices in Highlighted Batch");
      w["?BatchChange"].enable();
      w["?BatchDelete"].enable();
      w["?Browse:2"].unhide();
    }
  }

  void showPayLine() {
    // Emptied first, so that an open invoice, or no invoice at all, does not keep the text of the
    // one highlighted before.
    PayDescription = "";
    if (loadInvoice() && ARIB.Prepaid == 1) {
      // The word Card in the check number marks a payment by credit card; any other text is shown
      // as the number of a check.
      if (ARIB.CheckNo.clip() != "Card") {
        PayDescription = "* Prepaid, Check #" + ARIB.CheckNo.clip();
      } else {
        PayDescription = "* Prepaid by Credit Card";
        // Only the last four digits are ever shown.
        if (readInvoiceCard(ARIB.InvoiceID) && !CSAB.CardNumber.blank()) {
          // Deciphering needs the Date and Time stored beside the number, so all three must come
          // from the same CSAB record. A number ending in 1234567 is shown as XXXX4567.
          std::string number = decipherCardNumber(CSAB.Date, CSAB.Time, CSAB.CardNumber.str());
          PayDescription = "* Prepaid by Credit Card XXXX" + (number.size() > 4 ? number.substr(number.size() - 4) : number);
          // The last digits have been copied by now, so the full number is wiped before the string
          // goes out of scope.
          wipeCardText(number);
        }
        clearError();
      }
    }
    DISPLAY("?PayDescription");
  }

  void refreshAll() {
    // The order matters. The flag is set before anything can reload the invoices, so the total is
    // summed again; the batch list is reread before applyAccess, which takes BatchNo from the row
    // now highlighted; the window reset then loads the invoices for it.
    TotalStale = true;
    BRW1.ResetQueue(ResetMode::Current);
    applyAccess();
    ThisWindow.Reset(true);
  }

  // ---- the commands
  bool claimForInvoiceWork() {
    const Long batch = highlightedBatch();
    // The batch is read from the file first, so that the claim check and the PUT below work on the
    // current record and not on the copy held by the list.
    if (!fetchBatch(batch)) return false;
    if (!batchClaimCheck()) return false;
    ARB.InUseBy = USERID;
    // Leaves a note for claimPending, which writes InUseBy once more at the next event this window
    // takes. Zero stands for no claim waiting.
    invoiceEntry::pendingClaim = ARB.BatchID;
    if (!PUT(ARBATCH)) MESSAGE(ERROR() + " Saving ARBatch");
    return true;
  }

  // Prepares a new invoice and returns whether the form may open: the batch is claimed, a leftover
  // row numbered 0 is removed, and the type is chosen into INVMOD, from which CallProcedure picks
  // the form.
  bool askInsertInvoice() {
    if (highlightedBatch() == 0) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("You cannot enter invoices unless a valid |batch is created and highlighted.", "Missing Invoice Batch",
              ICON::Exclamation);
      return false;
    }
    if (!claimForInvoiceWork()) return false;
    // Copied while ARB still holds the claimed batch, ahead of the fetch and delete on the invoice
    // file.
    const Str<1> defaultType = ARB.DefaultInvoiceType;
    // A row numbered 0 is what an insert that never finished leaves behind.
    CLEAR(ARIB);
    ARIB.InvoiceID = 0;
    // Finding nothing is the usual case, so the Try calls are used and a miss is no error.
    if (Access::get(ARINVB).TryFetch(ARIB.KEYINVOICEID) == Level::Benign) Access::get(ARINVB).TryDelete();
    INVMOD.BatchDefaultType = defaultType;
    // Both values may be left over from an earlier entry. An old cancel mark could stop this
    // insert, and an old type could open the wrong form; type 0 stands for a trade invoice when no
    // choice is offered.
    INVMOD.InvoiceTypeCancelled = 0;
    INVMOD.InvoiceType = 0;
    // The type choice belongs to billing; without it every new invoice is a trade invoice.
    if (findProcedure("SelectInvBill")) {
      callProcedure("SelectInvBill");
      if (INVMOD.InvoiceTypeCancelled == 1) return false;
    }
    return true;
  }

  // Claims the batch before reading the invoice, so the row that goes to the form is loaded after
  // the claim is written.
  bool askChangeInvoice() {
    if (!claimForInvoiceWork()) return false;
    if (!loadInvoice()) return false;
    // The existing row decides which form opens, so its type goes where CallProcedure looks for
    // it.
    INVMOD.InvoiceType = ARIB.Type;
    return true;
  }

  // Does the whole deletion itself and returns false on every path, so that the browse does not
  // try to delete the row a second time.
  bool askDeleteInvoice() {
    if (!loadInvoice()) return false;
    // Copied because the steps below may move ARIB to another row.
    const Long id = ARIB.InvoiceID;
    // The claim is checked here but not written: the batch must not be held by someone else, yet
    // InUseBy is left alone.
    if (!fetchBatch(highlightedBatch()) || !batchClaimCheck()) return false;
    if (invoiceDeleteRefused(id)) return false;
    // A card payment is reversed first; the invoice then goes like any other, with its
    // stock, serial holds, attachments and notes.
    if (reverseCardPayments(id)) deleteOneInvoice(id);
    refreshAll();
    return false;  // deleted here, with everything that hangs off the invoice
  }

  // Returns true when the browse should go on to delete the batch row itself. False covers a
  // refusal, a cancel or a failure, and also the case where the user wanted just the invoices gone
  // and the work is already done.
  bool askDeleteBatch() {
    if (!loadBatch()) return false;
    if (ARB.UserID.clip() != USERID.clip() && ARB.Secure != 0) {
      MESSAGE("This batch can only be deleted by user " + ARB.UserID.clip() + ".", "Unable to Delete Batch",
              ICON::Information);
      return false;
    }
    // Its invoices go too: not from under a user who holds the batch (posting it, say).
    if (!batchClaimCheck()) return false;
    const std::vector<Long> ids = listedInvoices();
    // One invoice with a card authorization stops the whole batch. This is checked for all of them
    // before anything is deleted, so a refusal leaves the batch complete.
    for (Long id : ids) {
      CSAB.InvoiceID = id;
      if (Access::get(CSAUTHB).TryFetch(CSAB.KEYINVOICEID) == Level::Benign) {
        MESSAGE("A credit card payment has been processed for one or more|invoices in this batch. Please delete "
                "credit card invoices|individually before attempting to delete the batch.",
                "Unable to Delete Batch", ICON::Information);
        return false;
      }
    }
    // Finds which kind of billing blocks the deletion. Within one invoice the first match in the
    // chain counts, so time billing comes before a sales order; across invoices the last one with
    // a match decides the message. A draw (1) followed by a unit price billing (3) and a plain
    // invoice (0) gives 3, since 0 does not overwrite.
    int kind = 0;
    for (Long id : ids) {
      ARIB.InvoiceID = id;
      // An invoice that has gone since the ids were listed is passed over.
      if (Access::get(ARINVB).TryFetch(ARIB.KEYINVOICEID) != Level::Benign) continue;
      int k = 0;
      if (ARIB.TimeBillPosition != 0) k = 5;
      else if (ARIB.ORHID != 0) k = 4;
      else if (ARIB.UnitPriceBilling != 0) k = 3;
      else if (ARIB.AutoBillPosition != 0) k = 2;
      else if (ARIB.AIADraw != 0) k = 1;
      if (k) kind = k;
    }
    // Indexed by the kind found above, so the texts must stay in the order of the numbers 1 to 5;
    // entry 0 is a placeholder that is not shown.
    static const char* const kinds[] = {
        "",
        "This batch contains at least one Draw Request billing.  |Individual Draw Billings must be deleted first "
        "before |the batch can be deleted.",
        "This batch contains at least one Automatic Job Billing.  |Individual Auto Job Billing invoices must be "
        "deleted |first before the batch can be deleted.",
        "This batch contains at least one Unit Price Billing.  |Individual Unit Price Billing invoices must be "
        "deleted |first before the batch can be deleted.",
        "This batch contains at least one Trade Invoice that |was converted from a Sales Order.  Individual "
        "converted |Sales Order invoices invoices must be deleted first before |the batch can be deleted.",
        "This batch contains at least one Time Billing invoice.  |Individual Time Billing invoices must be deleted "
        "|first before the batch can be deleted.",
    };
    if (kind) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE(kinds[kind], "Cannot Delete Batch", ICON::Exclamation);
      return false;
    }
    const int answer = MESSAGE(
        "This will delete any unposted invoices in the highlighted Invoice|If you desire, it can also delete the batch "
        "itself||Do you wish to delete just the invoices, or both the invoices |and the batch?",
        "Confirm Invoice Batch Delete", ICON::Question, "&Invoices|&Batch|&Cancel");
    // The answers count the buttons from the left: 1 is Invoices, 2 is Batch, and everything else
    // is taken as a cancel.
    if (answer != 1 && answer != 2) return false;
    // The number and description are kept because deleting the invoices may change ARB, and both
    // are needed for the log and for the fetch at the end.
    const Long batch = ARB.BatchID;
    const std::string description = ARB.Description.clip();
    // If the invoices cannot be deleted, the batch row is not touched either.
    if (!deleteBatchInvoices(ids)) return false;
    if (answer == 1) {
      refreshAll();
      return false;
    }
    logInvoiceActivity("Deleted invoice batch (" + std::to_string(batch) + ") " + description);
    // Brings the batch back into ARB, which the browse is about to delete from; if it can no
    // longer be read, the deletion stops here.
    return fetchBatch(batch);
  }

  void tag() {
    ThisWindow.Update();
    if (!loadBatch()) return;
    // Neither this check nor the toggle takes an argument, so both depend on loadBatch having
    // filled ARB with the highlighted batch.
    if (!batchMayBeTagged()) return;
    toggleBatchTag();
    BRW1.ResetQueue(ResetMode::Current);
  }

  bool tagForCommand() {
    ThisWindow.Update();
    // Hands over the highlighted batch so that a command can run when nothing has been tagged. The
    // list is redrawn whatever the result, as a tag may have been added, and false tells the
    // command to stop.
    const bool ok = tagHighlightedWhenNone(highlightedBatch());
    BRW1.ResetQueue(ResetMode::Current);
    return ok;
  }

  void untagAll() {
    releaseTaggedClaims(true);
    BRW1.ResetQueue(ResetMode::Current);
  }

  void post() {
    ThisWindow.Update();
    const Long batch = highlightedBatch();
    // The callback refers to this object, so it must run while the window is still open. Untagging
    // is posted as an event and not called, which puts it after the refresh and the work in hand.
    postTaggedInvoiceBatches(batch, [this] {
      refreshAll();
      POST(EVENT::Accepted, "?UntagAll");
    });
    BRW1.ResetQueue(ResetMode::Current);
  }

  void sendTo() {
    if (BRW2.Records() == 0) return;
    // The list is loaded by pages, so the remaining rows are read first; otherwise just the loaded
    // part would be sent.
    if (!BRW2.FileLoaded()) BRW2.LoadAll();
    // Other work may have moved ARB, and the title below takes the batch number and description
    // from it.
    fetchBatch(highlightedBatch());
    SendToBlock block;
    block.Kind = 2;
    block.List = &QuickWindow["?Browse:2"];
    block.Title = "Unposted AR Invoices in Batch (" + std::to_string(ARB.BatchID) + ") " + ARB.Description.clip();
    block.Module = ds_GetHModule();
    block.Options = 0;
    SendTo_Window(QuickWindow["?Browse:2"], SendToMessage, block);
  }

  void copyOrMove(const char* mode, bool all) {
    // Just notes what is to be pasted; no invoice changes until paste or dropOnBatch runs. A new
    // choice replaces the one before, and without a highlighted invoice the id list stays empty,
    // which makes a later paste do nothing.
    MoveMode = mode;
    MoveIds.clear();
    if (all) {
      MoveIds = listedInvoices();
    } else if (loadInvoice()) {
      MoveIds.push_back(ARIB.InvoiceID);
    }
  }

  void paste() {
    if (MoveMode.empty() || MoveIds.empty()) return;
    const Long target = highlightedBatch();
    // Without a target the choice is kept, so the user can highlight a batch and paste again.
    if (target == 0) return;
    pasteInvoices(MoveMode, MoveIds, target);
    // Forgets the choice after use, so a second paste does not repeat the copy or move.
    MoveMode.clear();
    MoveIds.clear();
    refreshAll();
    untagAll();
  }

  // Invoices dragged from the invoice list onto another batch's row: moved (copied with
  // Ctrl), the highlighted one or (with Shift) all of them.
  void dropOnBatch(const ar::RowDrop& drop) {
    auto& rows = BatchRows.queue();
    // A drop below the last row has no batch under it and is ignored.
    if (drop.row > rows.RECORDS()) return;
    const Long target = BatchRows.value(rows.entry(drop.row), ARB.BatchID).toInt();
    const Long source = highlightedBatch();
    // Dropping invoices on the batch they came from changes nothing.
    if (target == 0 || target == source) return;
    // Uses the same fields as the menu commands, so a drag also discards a choice that was waiting
    // for Paste.
    copyOrMove(drop.operation(), drop.all);
    if (!MoveIds.empty()) pasteInvoices(MoveMode, MoveIds, target);
    MoveMode.clear();
    MoveIds.clear();
    refreshAll();
    untagAll();
  }

  // Preview (as set), straight to the printer for this print, or nothing.
  void printMenu() {
    const int choice = POPUP(ar::kPrintMenu);
    // Preview is switched off before Print is posted, and the ?Print handler sets it to 1 again
    // after opening the print, so the change does not carry over to later ones. A menu closed
    // without a choice does nothing.
    if (choice == 2) GLO.PRINTPREVIEW = 0;
    if (choice == 1 || choice == 2) POST(EVENT::Accepted, "?Print");
  }

  void claimPending() {
    if (invoiceEntry::pendingClaim != 0) {
      const UShort batch = invoiceEntry::pendingClaim;
      // Cleared before the save is tried, so a failure is reported once and not again at every
      // event.
      invoiceEntry::pendingClaim = 0;
      // This runs ahead of every event, when ARB may be in use by other code; a record of its own
      // leaves that buffer alone.
      static thread_local ARBATCH_Rec row;
      const db::File f(row);
      if (db::isOpen(f) || OPEN(f)) {
        CLEAR(row);
        row.BatchID = batch;
        if (GET(f, row.KEYBATCHID)) {
          row.InUseBy = USERID;
          if (!PUT(f)) MESSAGE(ERROR() + " Saving ARBatch");
        }
        clearError();
      }
    }
    // CallProcedure sets this flag after the batch form has been opened, and the list is then
    // reread once at the next event.
    if (invoiceEntry::reloadBatches == 1) {
      invoiceEntry::reloadBatches = 0;
      BRW1.ResetQueue(ResetMode::Current);
    }
  }

  // The tag and repeat marks are worked out as rows are filled and are not stored in the batch,
  // which is why the tag commands end with a reset of this list's queue.
  BrowseList BatchRows{"?Browse:1",
                       {
                           Computed("", 10, [] { return Value(batchTagged(ARB.BatchID) ? "*" : ""); })
                               .withIcon([] { return std::string(batchTagged(ARB.BatchID) ? "~checkon.ico"
                                                                                          : "~checkoff.ico"); }),
                           Column(ARB.BatchID, "Batch", 22).right().pic("@n06").withStyle(batchStyle),
                           Computed("", 10, [] { return Value(ARB.Repeating == 1 ? "R" : ""); }),
                           Column(ARB.Description, "Description", 100).withStyle(batchStyle),
                       }};
  // Type and Status are computed, so reads() names the field each one depends on. The star in
  // Paid* points to the "* Prepaid" line that showPayLine writes under the list.
  BrowseList InvoiceRows{"?Browse:2",
                         {
                             Column(ARIB.InvoiceID, "Ref", 20).right().pic("@n07").resize().withColors(),
                             Column(ARIB.CustomerID, "ID", 17).right().pic("@n06").resize().withColors(),
                             Column(ARC.CustomerName, "Name", 73).pic("@s20").resize().withColors(),
                             Column(ARIB.InvoiceNo, "Invoice #", 37).resize().withColors(),
                             Column(ARIB.Description, "Description", 48).resize().withColors(),
                             Computed("Type", 23, [] { return Value(typeFlag(ARIB.Type)); }).reads(ARIB.Type).resize().withColors(),
                             Column(ARIB.InvoiceDate, "Date", 37).right().pic("@d1b").resize().withColors(),
                             Computed("Status", 26, [] { return Value(ARIB.Prepaid == 1 ? "Paid*" : "Open"); })
                                 .reads(ARIB.Prepaid)
                                 .resize()
                                 .withColors(),
                             Column(ARIB.JobID, "Job ID", 36).resize().withColors(),
                             Column(ARIB.Amount, "Amount", 56).right().pic("@n-17.2").withColors(),
                         }};
  db::View BatchView;
  db::View InvoiceView;
  // Number of the highlighted batch as text, blank when there is none; set by applyAccess and used
  // as the range of the invoice list.
  Str<10> BatchNo;
  Str<50> PayDescription;
  Dec<15, 2> InvoiceTotal;
  Str<10> BatchLocator;
  // "Copy" or "Move" while a choice is waiting to be pasted, otherwise empty; MoveIds holds the
  // invoices it applies to.
  std::string MoveMode;
  std::vector<Long> MoveIds;
  // The batch whose total is on show; compared with BatchNo to see whether a new sum is needed.
  std::string TotalBatch;
  // Starts true so that the first load sums the total even for a blank BatchNo, which would
  // otherwise look unchanged.
  bool TotalStale = true;

  Window QuickWindow{"P684$QUICKWINDOW", "Accounts Receivable Invoices"};

  struct BatchBrowse : BrowseClass {
    BatchList& p;
    explicit BatchBrowse(BatchList& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.BatchRows.stripe();
    }
    Level TakeNewSelection() override {
      const Level rv = BrowseClass::TakeNewSelection();
      // Must come before the reset, which loads the invoices for the BatchNo set here.
      p.applyAccess();
      p.ThisWindow.Reset(false);
      return rv;
    }
    void Reset(bool force) override {
      BrowseClass::Reset(force);
      // Reset runs many times, and without the flag each run would add the item again. Until the
      // browse has a window there is no menu to add to, so the flag stays unset and a later reset
      // does it.
      if (menuDone || !Owner().Win) return;
      menuDone = true;
      Popup.AddItemMimic("Paste", "?Paste");
    }
    bool menuDone = false;
    // Puts this screen's checks in front of the standard handling: Notify drops the request, while
    // an insert goes straight on. Access and window are refreshed afterwards because the
    // highlighted batch may be new, changed or gone.
    Level Ask(Long request) override {
      switch (request) {
        case ChangeRecord:
          if (!p.loadBatch()) return Level::Notify;
          break;
        case DeleteRecord:
          if (!p.askDeleteBatch()) return Level::Notify;
          break;
        default: break;
      }
      const Level rv = BrowseClass::Ask(request);
      p.applyAccess();
      p.ThisWindow.Reset(true);
      return rv;
    }
  } BRW1{*this};

  struct InvoiceBrowse : BrowseClass {
    BatchList& p;
    explicit InvoiceBrowse(BatchList& proc) : p(proc) {}
    // The total is summed again when another batch is highlighted or the invoices may have
    // changed, not for every page the user scrolls.
    void ResetFromView() override {
      if (p.TotalStale || p.TotalBatch != p.BatchNo.clip()) {
        // The blank test is needed as well for the conversion: std::stol throws on an empty
        // string.
        p.InvoiceTotal = p.BatchNo.blank() ? Decimal(0) : batchInvoiceTotal(std::stol(p.BatchNo.clip()));
        p.TotalBatch = p.BatchNo.clip();
        p.TotalStale = false;
        DISPLAY("?InvoiceTotal");
      }
      BrowseClass::ResetFromView();
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.InvoiceRows.stripe();
      // An empty batch leaves nothing to send, so the button follows the row count of each loaded
      // page.
      p.QuickWindow["?SendTo"].disable(Records() == 0);
    }
    Level TakeNewSelection() override {
      const Level rv = BrowseClass::TakeNewSelection();
      p.showPayLine();
      return rv;
    }
    // The list's own actions are on its menu once it first resets; moving and copying
    // invoices to another batch, and the send-to, follow them.
    void Reset(bool force) override {
      BrowseClass::Reset(force);
      if (menuDone || !Owner().Win) return;
      menuDone = true;
      Popup.AddItemMimic("MoveHighlighted", "?Move", ar::kMoveHighlightedItem);
      Popup.AddItemMimic("MoveAll", "?MoveAll", ar::kMoveAllItem);
      Popup.AddItemMimic("CopyHighlighted", "?Copy", ar::kCopyHighlightedItem);
      Popup.AddItemMimic("CopyAll", "?CopyAll", ar::kCopyAllItem);
      Popup.AddItem("-");
      Popup.AddItemMimic("SendTo", "?SendTo");
    }
    bool menuDone = false;
    // Checks the request before the form opens. A delete never reaches the base class, because
    // askDeleteInvoice has done all of it, including the refresh.
    Level Ask(Long request) override {
      switch (request) {
        case InsertRecord:
          if (!p.askInsertInvoice()) return Level::Notify;
          break;
        case ChangeRecord:
          if (!p.askChangeInvoice()) return Level::Notify;
          break;
        case DeleteRecord:
          p.askDeleteInvoice();
          return Level::Notify;
        default: break;
      }
      // Set before the call so that a reload during it sums again, and once more after it, since
      // such a reload clears the flag while the invoices may still be changing.
      p.TotalStale = true;
      const Level rv = BrowseClass::Ask(request);
      p.TotalStale = true;
      // The batch row is reread too: its first invoice turns it bold, and losing the last one
      // turns it plain.
      p.BRW1.ResetQueue(ResetMode::Current);
      p.ThisWindow.Reset(true);
      return rv;
    }
  } BRW2{*this};

  IncrementalLocatorClass Locator2;

  struct ThisWindowClass : ProcedureWindow {
    BatchList& p;
    explicit ThisWindowClass(BatchList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseARBatch"), p(proc) {
      relates({ARBATCH, ARCUST, ARDETB, ARINVC, ARLIMITS, ARRETRECB, CSAUTHB, IMAGES, NETUSER, SYSTEMS, USERFILE,
               USERLOG, ARINVB, NOTES});
      accesses({ARINV, ARDETAIL, CSHEADB, CSDETB, INITEM, INMASTER, INPURCH, JCHEADER});
      helpTopic("html/AR_Invoices.htm");
      wireCommands();
    }

    // The list's commands, each its own rule.
    void wireCommands() {
      onAccepted("?Tag", [this] { p.tag(); });
      onAccepted("?TagAll", [this] {
        Update();
        tagAllBatches(p.listedBatches());
        p.BRW1.ResetQueue(ResetMode::Current);
      });
      onAccepted("?UntagAll", [this] {
        Update();
        p.untagAll();
      });
      onAccepted("?Post", [this] { p.post(); });
      // The commands on the tagged batches: each opens its procedure and shows the list afresh.
      onAccepted("?ChangeDates", [this] {
        if (!p.tagForCommand()) return;
        openProcedure("DateChangeLimits");
        p.refreshAll();
      });
      onAccepted("?ProofList", [this] {
        if (!p.tagForCommand()) return;
        openProcedure("BrowseARProofLimits");
        Reset(true);
      });
      onAccepted("?PrintTagged", [this] {
        if (!p.tagForCommand()) return;
        openProcedure("LimitPrintInvoices");
        // The print may have been run with preview off, so it is put back to 1 for later prints.
        if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
        p.refreshAll();
      });
      onAccepted("?Print", [this] {
        if (!p.loadInvoice()) return;
        // The invoice is passed in the shared DECIMALVARIABLE as its number plus 0.9: invoice 1234
        // goes as 1234.9, and the whole part is the id.
        DECIMALVARIABLE = Decimal(ARIB.InvoiceID) + Decimal::fromText("0.9");
        openProcedure("ARInvoiceServer");
        if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
      });
      onAccepted("?Import", [this] {
        // Puts the highlighted batch in ARB before the import opens, and gives up if it cannot be
        // read.
        if (!p.fetchBatch(p.highlightedBatch())) return;
        openProcedure("ImportARInv");
        p.refreshAll();
      });
      onAccepted("?Export", [this] {
        if (p.BRW2.Records() == 0) {
          MESSAGE("The selected batch is empty, no export is possible.", "Empty Batch", ICON::Exclamation);
        } else if (p.fetchBatch(p.highlightedBatch())) {
          Update();
          openProcedure("ExportARInv");
          Reset(true);
        }
      });
      onAccepted("?EditByRef", [this] {
        Update();
        openProcedure("EditByRef");
        p.refreshAll();
      });
      onAccepted("?FinanceCharges", [this] {
        createFinanceChargesIn(p.highlightedBatch(), true);
        p.refreshAll();
      });
      onAccepted("?SendTo", [this] { p.sendTo(); });
      // Up, down, to the top, to the bottom.
      for (auto [button, how] : {std::pair{"?MoveUp", 1}, std::pair{"?MoveDown", 2}, std::pair{"?MoveTop", 3},
                                 std::pair{"?MoveBottom", 4}}) {
        // The button's number is copied into the lambda by name, because a structured binding
        // cannot be captured directly before C++20 and the loop variable is gone when the click
        // comes.
        onAccepted(button, [this, how = how] {
          const Long batch = p.highlightedBatch();
          // After a successful move the batch is fetched again, so that ResetFromFile places the
          // list on it at its new position and the highlight follows it.
          if (batch && moveBatch(batch, how) && p.fetchBatch(batch)) p.BRW1.ResetFromFile();
        });
      }
      for (auto [button, copy, all] : {std::tuple{"?Copy", true, false}, std::tuple{"?CopyAll", true, true},
                                       std::tuple{"?Move", false, false}, std::tuple{"?MoveAll", false, true}}) {
        onAccepted(button, [this, copy = copy, all = all] { p.copyOrMove(copy ? "Copy" : "Move", all); });
      }
      onAccepted("?Paste", [this] { p.paste(); });
      onAccepted("?Training", [] {
        const int choice = MESSAGE("Would you like to play the training video for |Trade Invoice entry or Progress "
                                   "Billing entry?",
                                   "Select Training Video", ICON::Question, "&Trade|&Progress|&Cancel");
        if (choice == 1) PLAYTRAINING("ARTIEnt");
        if (choice == 2) PLAYTRAINING("ARPBEnt");
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      // When the screen was opened to select a batch, Close means that none was chosen; otherwise
      // it counts as a normal finish.
      onAccepted("?Close", [this] { SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted); });
    }

    Level SetUp() override {
      // The repairs run before the lists are set up, so that the rows they load are already
      // corrected.
      batchListOpeningRepairs();
      placeInvoicesWithoutBatch();
      BrowseClass& b1 = p.BRW1;
      b1.Init("?Browse:1", p.BatchRows.source(), p.BatchView, *this, Relate::get(ARBATCH));
      p.BatchRows.bind(b1);
      b1.AddSortOrder(ARB.KEYSORTID);
      // This number, and the 2 given to the invoice list, come back as the first argument of
      // CallProcedure and must match the cases there.
      b1.AskProcedure = 1;
      BrowseClass& b2 = p.BRW2;
      b2.Init("?Browse:2", p.InvoiceRows.source(), p.InvoiceView, *this, Relate::get(ARINVB));
      p.InvoiceRows.bind(b2);
      b2.AddSortOrder(ARIB.KEYBATCHNO);
      // Limits the invoice list to the batch in BatchNo; the reset field on the next line makes it
      // reload when that value changes.
      b2.AddRange(ARIB.BatchNo, p.BatchNo);
      b2.AddResetField(p.BatchNo);
      b2.AskProcedure = 2;
      Window& w = p.QuickWindow;
      // Opened for viewing, the lists get no insert, change or delete controls, so those requests
      // have no button to start from.
      if (Request != ViewRecord) {
        b1.InsertControl = w.feq("?BatchInsert");
        b1.ChangeControl = w.feq("?BatchChange");
        b1.DeleteControl = w.feq("?BatchDelete");
        b2.InsertControl = w.feq("?Insert");
        b2.ChangeControl = w.feq("?Change");
        b2.DeleteControl = w.feq("?Delete");
      }
      ownList(b1, p.BatchRows);
      ownList(b2, p.InvoiceRows);
      // Clears what an earlier time billing may have left in the shared INVMOD, so that an invoice
      // entered from here does not pick it up.
      INVMOD.TMBillingJobID = "";
      INVMOD.TMBillingStage = 0;
      INVMOD.TMBillingCloseForm = 0;
      fillCustomerNameList(true);
      renumberUnpostedLines();
      batchListOpeningChecks();
      batchListLeftoverCardWork();
      return Level::Benign;
    }

    void Opened() override {
      Resizer.SetStrategy("?BatchPanel", Resize::FixLeft | Resize::FixTop | Resize::LockWidth | Resize::GrowHeight);
      Resizer.SetStrategy("?InvoicePanel", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      Resizer.SetStrategy("?Browse:2", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      // A caller can name the batch to start on. A value of 12 highlights batch 12, a fraction is
      // cut off, and values up to 1 are not taken as a batch number.
      if (DECIMALVARIABLE > Decimal(1)) {
        const Long first = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
        if (p.fetchBatch(first)) p.BRW1.ResetFromFile();
      }
      // Emptied once read, since the variable is shared and the Print command uses it for an
      // invoice number.
      DECIMALVARIABLE = 0;
      // Tags left from earlier use are dropped, so the screen opens with nothing tagged.
      FREE(TAGQUE);
      // Space and the right mouse button are alerted here so that TakeEvent sees them; it turns
      // the first into Tag and the second into the print menu.
      p.QuickWindow["?Browse:1"].alert(KEY::Space);
      p.QuickWindow["?Print"].alert(KEY::MouseRight);
      p.applyAccess();
      Reset(true);
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::Insert);
    }

    // Waiting claims and reloads are dealt with before the event itself, so a command acts on an
    // up-to-date list. The events handled here return Notify and do not reach the base class.
    Level TakeEvent() override {
      p.claimPending();
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Space && ev.field == p.QuickWindow.feq("?Browse:1")) {
        POST(EVENT::Accepted, "?Tag");
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?Print")) {
        p.printMenu();
        return Level::Notify;
      }
      if (const auto drop = ar::droppedOnRow(p.QuickWindow, "?Browse:1")) {
        p.dropOnBatch(*drop);
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert) {
        POST(EVENT::Accepted, "?Insert");
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }

    Level TakeWindowEvent() override {
      const int e = EVENT();
      if (e == EVENT::OpenWindow) {
        SELECT("?Browse:1");
      } else if (e == EVENT::GainFocus && POSTTYPE == 99) {
        // Reset before the refresh, so that one signal leads to one refresh and a later focus
        // change does not repeat it.
        POSTTYPE = 0;
        p.refreshAll();
        POST(EVENT::Accepted, "?UntagAll");
      } else if (e == EVENT::Timer) {
        // The backup copies of the unposted tables belong to the file store the other
        // program kept; this store's own backups are the database's.
      } else if (e == EVENT::CloseWindow) {
        // The claims are released while TAGQUE still holds the tags; Kill empties it later.
        releaseTaggedClaims(false);
        GlobalReportLimit = 0;
      }
      return ProcedureWindow::TakeWindowEvent();
    }

    Level Kill() override {
      const Level rv = ProcedureWindow::Kill();
      FREE(TAGQUE);
      return rv;
    }

    // Opens the form for a request that has passed the checks in Ask: 1 is the batch list, 2 the
    // invoice list.
    void CallProcedure(int number, Long) override {
      if (number == 1) {
        openProcedure("UpdateARBatch");
        // The list is not reread here; claimPending does it at the next event.
        invoiceEntry::reloadBatches = 1;
      } else if (number == 2) {
        // Set by askInsertInvoice or askChangeInvoice just before. Types 2 and 3 open the billing
        // form, 4 the finance charges, and everything else, 0 included, the trade invoice form.
        const Byte type = INVMOD.InvoiceType;
        if (type == 4) {
          // A finance charge (an imported one) opens the finance-charge billing, which adds
          // the month's charges to a batch and leaves the row as it is.
          openProcedure("FinanceChargeBill");
          p.refreshAll();
          return;
        }
        openProcedure(type == 2 || type == 3 ? "UpdateARBill" : "UpdateARInv");
      }
    }
  } ThisWindow{*this};
};

}  // namespace

// The list object lives on the stack for as long as the window runs, which keeps the references
// held by its handlers valid.
void BrowseARBatch() {
  BatchList list;
  list();
}

}  // namespace crv::ar
