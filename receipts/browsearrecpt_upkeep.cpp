// The receipts hub's work on the tables that is not about its window: the repair of held
// invoices, the removal of a receipt with what hangs on it.
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/useractivity.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/sessionmarks.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/receiptcard.h"
#include "receipts/updatearrecpt_apply.h"

namespace crv::ar {

namespace {

using ar::CustomerNameEntry;
using ar::MOD;

// Prints the runtime's current error text, so it has to run before another file call replaces that
// text. The overload below uses the error stored in the Read and does not depend on that timing.
void tell(const std::string& action) { ui::MESSAGE(std::string(CLIP(ERROR())) + action); }
void tell(const db::Read& r, const std::string& action) { ui::MESSAGE(std::string(CLIP(r.error)) + action); }

}  // namespace

// Positions are gathered before the transaction starts, so the updates do not disturb the walk
// over the pay-status key they belong to. Each row is then judged again as it is updated. An error
// is reported and answers 0 without reaching the commit, even when some rows had already been
// released.
int freeOrphanedInvoices() {
  std::vector<std::int64_t> open;
  const db::Read read = db::positions(open, &ARINV_Rec::KEYPAYSTATUSFLAG, [](ARINV_Rec& k) { k.PayStatusFlag = "O"; },
                                      [](const ARINV_Rec& i) { return i.PayStatusFlag == "O"; });
  if (read.failed()) return tell(read, " Getting ARInv"), 0;
  db::Transaction t({ARINV});
  if (!t) return tell(" Saving ARInv"), 0;
  int freed = 0;
  for (std::int64_t pos : open) {
    bool orphan = false;
    // Returning false from the lambda declines the write. That covers an invoice no receipt holds
    // (CurrentReceipt 0), one whose receipt still exists, and one whose receipt could not be
    // looked up: a failed lookup is no proof that the receipt is gone.
    const db::Read r = db::updateAt<ARINV_Rec>(pos, [&](ARINV_Rec& i) {
      if (i.CurrentReceipt == 0) return false;
      const db::Read holder =
          db::exists(&ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = i.CurrentReceipt; });
      if (holder.failed() || holder) return false;
      releaseInvoice(i);
      return orphan = true;
    });
    // Only a row really written is counted. A failure ends the run when the lambda had already
    // chosen to free the row, or when an error code came with it; a row that was merely declined
    // has neither and the loop goes on.
    if (r) ++freed;
    else if (r.failed() && (orphan || r.code != 0)) return tell(r, " Saving ARInv"), 0;
  }
  if (!t.commit()) return tell(" Saving ARInv"), 0;
  return freed;
}

bool removeReceipt(Long number, Long* queuedCard) {
  if (queuedCard) *queuedCard = 0;
  db::Transaction t({ARRCPTB, ARINV, ARINVREB, IMAGES, NOTES, USERLOG, CSAUTHB, CSHEADB});
  if (!t) {
    ui::MESSAGE("The receipt could not be deleted: the files are in use.|Please try again.", "Delete Receipt",
                ui::ICON::Exclamation);
    return false;
  }
  // Common way out once the transaction has begun: report, undo the table changes, then let the
  // attachment store settle the files that were waiting on the outcome.
  const auto failed = [&](const db::Read& r, const std::string& action) {
    tell(r, action);
    t.rollback();
    SettleAttachmentFiles();
    return false;
  };
  // The row is copied before it is deleted because the activity line further down still needs its
  // customer and amount.
  ARRCPTB_Rec gone;
  db::Read r = db::find(gone, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = number; });
  if (r) r = db::remove(&ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = number; });
  if (!r) {
    // A row that was simply not found carries no error of its own, so one is set here; otherwise
    // the message would have no error text to show.
    if (!r.failed()) setError(Err::RecordNotFound);
    return failed(db::Read{db::Read::Outcome::Failed, ERRORCODE(), ERROR()}, " Deleting ARRcptB");
  }
  // Its card payment leaves it for the queue of reversals with the delete, so a reversal is
  // owed the moment the receipt is gone, whatever happens to the program afterwards.
  const Long card = queueReceiptCard(number);
  // A negative answer means the payment could not be queued. The receipt's delete is undone with
  // it, so a receipt never goes while its card payment stays unhandled.
  if (card < 0) {
    t.rollback();
    SettleAttachmentFiles();
    return false;
  }
  if (queuedCard) *queuedCard = card;
  // Its applications: each invoice it holds is released, the link goes.
  std::vector<std::int64_t> links;
  // Positions and rows are read with the same key and the same filter, so links[n] is the position
  // of linkRows[n]: the row names the invoice to release, the position deletes the link.
  std::vector<ARINVREB_Rec> linkRows;
  const auto ofReceipt = [&](ARINVREB_Rec& k) { k.ReceiptNumber = number; };
  const auto sameReceipt = [&](const ARINVREB_Rec& l) { return l.ReceiptNumber == number; };
  if ((r = db::positions(links, &ARINVREB_Rec::KEYRECEIPTNUMBER, ofReceipt, sameReceipt)).failed() ||
      (r = db::collect(linkRows, &ARINVREB_Rec::KEYRECEIPTNUMBER, ofReceipt, sameReceipt)).failed())
    return failed(r, " Getting ARInvReB");
  for (std::size_t n = 0; n < links.size() && n < linkRows.size(); ++n) {
    r = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = linkRows[n].InvoiceID; },
                   [&](ARINV_Rec& i) {
                     // An invoice that another receipt holds by now keeps its figures; only the
                     // link to this receipt goes.
                     if (i.CurrentReceipt != number) return false;
                     releaseInvoice(i);
                     return true;
                   });
    // A failure without an error code is passed over, so an invoice that was declined does not
    // keep its link from being removed.
    if (r.failed() && r.code != 0) return failed(r, " Saving ARInv Record");
    if ((r = db::removeAt<ARINVREB_Rec>(links[n])).failed()) return failed(r, " Deleting ARInvReB Record");
  }
  // Attachments (their files go once the delete is committed) and notes.
  std::vector<std::int64_t> images;
  // The seek uses one spelling of the type while the filter compares in capitals, so rows stored
  // in another case are taken too. The notes below are matched in the same way.
  r = db::positions(images, &IMAGES_Rec::KEYTYPENUMERICID,
                    [&](IMAGES_Rec& k) {
                      k.Type = "ARRcptB";
                      k.NumericID = number;
                    },
                    [&](const IMAGES_Rec& i) { return UPPER(i.Type.clip()) == "ARRCPTB" && i.NumericID == number; });
  if (r.failed()) return failed(r, " Getting Images");
  if (!db::isOpen(IMAGES)) OPEN(IMAGES);
  for (std::int64_t pos : images) {
    // The store works on the row in the thread's IMAGES buffer.
    if (!GET(IMAGES, pos)) continue;
    // The file is handed to the store before the row is deleted, while the buffer still describes
    // it.
    REMOVEIMAGEFILE();
    if (!DELETE(IMAGES)) return failed(db::Read{db::Read::Outcome::Failed, ERRORCODE(), ERROR()}, " Deleting Images Record");
  }
  std::vector<std::int64_t> notes;
  // Notes are keyed by text, so receipt 1042 is looked up as "1042".
  const std::string id = std::to_string(number);
  r = db::positions(notes, &NOTES_Rec::KEYENTITYID,
                    [&](NOTES_Rec& k) {
                      k.FileName = "ARRcptB";
                      k.EntityID = id;
                    },
                    [&](const NOTES_Rec& n) { return UPPER(n.FileName.clip()) == "ARRCPTB" && n.EntityID.clip() == id; });
  if (r.failed()) return failed(r, " Getting Notes");
  for (std::int64_t pos : notes)
    if ((r = db::removeAt<NOTES_Rec>(pos)).failed()) return failed(r, " Deleting Notes");
  // Written inside the transaction, so a delete that is rolled back leaves no activity line. A
  // customer that cannot be read gives an empty name and does not stop the delete.
  if (GLO.LOGUSERACTIVITY == 2) {
    ARCUST_Rec c;
    if (db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = gone.CustomerID; }).failed())
      CLEAR(c);
    logUserActivity("AR Receipts", "Deleted receipt from customer (" + std::to_string(gone.CustomerID) + ") " +
                                       c.CustomerName.clip() + " for " + CLIP(LEFT(FORMAT(Decimal(gone.Amount), "@n$-18.2"))));
  }
  if (!t.commit()) {
    tell(" Deleting ARRcptB");
    SettleAttachmentFiles();
    return false;
  }
  SettleAttachmentFiles();
  return true;
}

// Walks the unposted receipts until one clashes; in the lambda, true means go on and false means
// stop. With self 12, reference "D100" and account "1010", receipt 15 holding " d100" and "1020"
// ends the walk and "1020" is returned, while the same reference on "1010" is passed over. A read
// error is reported.
std::string depositRefClash(Long self, const std::string& ref, const std::string& account) {
  using posting::key;
  if (key(ref).empty()) return "";
  std::string clash;
  const db::Read r = db::forAll(&ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](const ARRCPTB_Rec& row) {
    if (row.ReceiptNumber == self || key(row.DepositRef.str()) != key(ref)) return true;
    if (key(row.GLAccount.str()) == key(account)) return true;
    clash = CLIP(LEFT(row.GLAccount.str()));
    return false;
  });
  if (r.failed()) tell(r, " Getting ARRcptB");
  return clash;
}

int removeAbandonedReceipts() {
  // Numbers are collected first and removed afterwards, because removeReceipt opens its own
  // transaction and deletes from the table being walked here. A blank EnteredBy marks a saved
  // receipt, which is left alone whatever became of its session.
  std::vector<Long> gone;
  const db::Read read = db::forAll(&ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](const ARRCPTB_Rec& r) {
    if (!r.EnteredBy.blank() && sessionGone(r.EnteredBy.str())) gone.push_back(r.ReceiptNumber);
    return true;
  });
  if (read.failed()) return tell(read, " Getting ARRcptB"), 0;
  int removed = 0;
  for (Long number : gone) {
    // Another hub may have taken it meanwhile.
    ARRCPTB_Rec r;
    if (!db::find(r, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = number; })) continue;
    if (removeReceipt(number)) ++removed;
  }
  sweepGoneSessions();
  return removed;
}

bool reserveReceipt() {
  // The session's mark: a receipt its session leaves unsaved is known as given up.
  ARRB.EnteredBy = sessionMark();
  abc::FileManager& receipts = Access::get(ARRCPTB);
  return receipts.PrimeAutoInc() == abc::Level::Benign && receipts.Insert() == abc::Level::Benign;
}

bool saveEnteredReceipt() {
  // Fetching the stored row overwrites ARRB, so the entered values are put aside, the row is read
  // by its number, and the values are laid back over it before the update. If the reserved row has
  // disappeared, the receipt is inserted under the same number.
  const ARRCPTB_Rec entered = ARRB;
  abc::FileManager& receipts = Access::get(ARRCPTB);
  CLEAR(ARRB);
  ARRB.ReceiptNumber = entered.ReceiptNumber;
  const bool there = receipts.TryFetch(ARRB.KEYRECEIPTNUMBER) == abc::Level::Benign;
  deepAssign(ARRB, entered);
  // Clearing the mark is what turns the reservation into a saved receipt: from here on
  // removeAbandonedReceipts and dropReservedReceipt pass it by.
  ARRB.EnteredBy = "";
  return there ? receipts.Update() == abc::Level::Benign : receipts.Insert() == abc::Level::Benign;
}

void dropReservedReceipt(Long receiptNumber) {
  ARRCPTB_Rec r;
  const auto of = [&](ARRCPTB_Rec& k) { k.ReceiptNumber = receiptNumber; };
  // Only a row still marked as being entered is deleted, so a call for a receipt that has been
  // saved, or whose row is already gone, changes nothing.
  if (db::find(r, &ARRCPTB_Rec::KEYRECEIPTNUMBER, of) && !r.EnteredBy.blank())
    db::remove(&ARRCPTB_Rec::KEYRECEIPTNUMBER, of);
}

}  // namespace crv::ar
