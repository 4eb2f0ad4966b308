/*
 * Takes, finds and reverses the card payment of a receipt. The form-level functions first look the
 * payment up, which loads its row into the CSAB buffer, and then charge or reverse it. A reversal
 * deletes the row once approved; otherwise the row moves to a shared holder to be sent again. Data
 * passes through global buffers and the CARDMOD fields, so the order of reads, clears and calls
 * matters throughout.
 */
#include "receipts/receiptcard.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "frame/cardqueue.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace {

using ar::CARDMOD;
using posting::key;

// Reads the current error, so it has to be called before clearError.
std::string failure(const std::string& text) { return text + std::to_string(ERRORCODE()) + "||" + std::string(CLIP(ERROR())); }

// The card row moves from its receipt to the queue of reversals the hub sends again.
db::Read queueUnder(Long record, Long holder) {
  return db::update(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = record; }, [&](CSAUTHB_Rec& r) {
    // With its receipt number set to 0 the row is no longer found by receiptCardPayment, so the
    // receipt cannot reverse the same payment a second time.
    r.HeaderID = holder;
    r.ReceiptID = 0;
    return true;
  });
}

}  // namespace

bool receiptCardPayment(Long receiptNumber) {
  // Queued rows carry receipt number 0, so a lookup for 0 could pick up another receipt's queued
  // reversal.
  if (receiptNumber == 0) return false;
  const db::File f(CSAUTHB);
  if (!db::isOpen(f)) OPEN(f);
  // The other fields get their lowest values, so the SET below lands ahead of the first row of
  // this receipt.
  CLEAR(CSAB, -1);
  CSAB.ReceiptID = receiptNumber;
  // NEXT returns the following row even when the receipt has none. With rows for receipts 7 and 9,
  // asking for 8 reads the row of 9, and the last comparison rejects it.
  const bool has = SET(CSAB.KEYRECEIPTID, CSAB.KEYRECEIPTID) && NEXT(f) && CSAB.ReceiptID == receiptNumber;
  clearError();
  if (!has) CLEAR(CSAB);
  return has;
}

bool chargeReceiptCard(Long receiptNumber, const Decimal& amount, Decimal& charged) {
  const db::File f(CSAUTHB);
  if (!db::isOpen(f)) OPEN(f);
  const std::string reference = std::to_string(static_cast<std::int32_t>(CLOCK()));
  CLEAR(CSAB);
  CSAB.ReceiptID = receiptNumber;
  CSAB.InvoiceNo = reference;
  GLOBALREQUEST = InsertRecord;
  // Preset to cancelled, so a form that ends without setting a response counts as not charged.
  GLOBALRESPONSE = RequestCancelled;
  DECIMALVARIABLE = amount;
  CARDMOD.CardAmountLimit = amount;
  CARDMOD.CardInvoiceNo = reference;
  CARDMOD.CardTranCode = "Sale";
  ReportFilter = "Credit Card";
  TEST = 99999;
  const bool ran = abc::openProcedure("UpdateCSAuthB");
  // The limit and card number are cleared before the result is tested, so a refused or cancelled
  // charge leaves neither behind.
  CARDMOD.CardAmountLimit = Decimal(0);
  GLO.CARDNUMBER = "";
  if (!ran || GLOBALRESPONSE != RequestCompleted) return false;
  // The form leaves the saved row in the buffer; what was charged is its amount.
  charged = CSAB.ReceiptID == receiptNumber ? Decimal(CSAB.Amount) : Decimal(DECIMALVARIABLE);
  ReportFilter = "Receipt";
  DECIMALVARIABLE = Decimal(receiptNumber);
  abc::callProcedure("PrintCreditCardReceipt");
  return true;
}

CardButton pressCardButton(bool havePayer, const char* noCustomer) {
  const Long receipt = ARRB.ReceiptNumber;
  if (receiptCardPayment(receipt)) {
    if (ui::MESSAGE("A card transaction has already been authorized|for this receipt. Are you sure you want to void|this "
                    "credit card transaction?",
                    "Confirm Void", ui::ICON::Question, "&Yes|&No") != 1)
      return CardButton::Nothing;
    reverseReceiptCard(receipt);
    // The check number is blanked even if the reversal was only queued, because the receipt no
    // longer holds the payment. Only the buffer changes here; saving the receipt is left to the
    // caller.
    ARRB.CheckNumber = "";
    return CardButton::Voided;
  }
  if (!havePayer) {
    ui::MESSAGE(noCustomer, "No Customer Entered", ui::ICON::Information);
    return CardButton::Nothing;
  }
  Decimal charged;
  if (!chargeReceiptCard(receipt, Decimal(ARRB.Amount), charged)) return CardButton::Nothing;
  ARRB.CheckNumber = "Card";
  // The amount charged replaces the one asked for, so the receipt agrees with the card if the form
  // changed it.
  ARRB.Amount = charged;
  return CardButton::Charged;
}

CardClose cardPaymentOnClose(bool takenHere) {
  if (!receiptCardPayment(ARRB.ReceiptNumber)) return CardClose::Go;
  if (!takenHere) return CardClose::SaveInstead;
  if (ui::MESSAGE("A card transaction has already been authorized|for this receipt. If you cancel this window, the "
                  "|transaction will be reversed.||Are you sure you want to cancel at this time?",
                  "Confirm Cancel", ui::ICON::Question, "&Yes|&No") != 1)
    return CardClose::Stay;
  reverseReceiptCard(ARRB.ReceiptNumber);
  return CardClose::Go;
}

void reverseReceiptCard(Long receiptNumber) {
  // Reset on each call, so afterwards it is 1 if this reversal was not approved and 0 otherwise.
  CARDMOD.FailedReversals = 0;
  if (!receiptCardPayment(receiptNumber)) return;
  const db::File f(CSAUTHB);
  if (key(CSAB.TranCode.str()) == "<VOICEAUTH>") {
    // Never sent: nothing to reverse.
    if (!DELETE(f)) ui::MESSAGE(failure("CSAuthB Delete Error"));
    clearError();
    return;
  }
  // The copy keeps the row whatever the send leaves in the buffer; the row is then read again by
  // its record id before it is deleted.
  const CSAUTHB_Rec row = CSAB;
  if (sendCardReversal(row, false)) {
    CLEAR(CSAB);
    CSAB.RecordID = row.RecordID;
    if (GET(f, CSAB.KEYRECORDID) && !DELETE(f)) ui::MESSAGE(failure("CSAuthB Delete Error"));
    clearError();
    return;
  }
  // Not approved: queued for the hub's retry. The row was the receipt's alone until now, so
  // nothing else can have sent it.
  if (db::Transaction t({CSHEADB, CSAUTHB}); t) {
    const Long holder = cardReversalHolder();
    if (holder != 0) {
      const db::Read moved = queueUnder(row.RecordID, holder);
      if (moved.failed()) ui::MESSAGE(failure("CSAuthB Write Error"));
      if (moved) t.commit();
    }
  } else {
    ui::MESSAGE(failure("CSAuthB Write Error"));
  }
  ++CARDMOD.FailedReversals;
  ui::MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
}

// Works on a local row and leaves the CSAB buffer alone. It opens no transaction and sends
// nothing. The answer -1 also covers a failed read, no holder, and a row that was gone when it
// came to be moved, so the caller must not commit on it.
Long queueReceiptCard(Long receiptNumber) {
  CSAUTHB_Rec row;
  const db::Read found = db::first(row, &CSAUTHB_Rec::KEYRECEIPTID, [&](CSAUTHB_Rec& k) { k.ReceiptID = receiptNumber; },
                                   [&](const CSAUTHB_Rec& r) { return r.ReceiptID == receiptNumber; });
  if (found.failed()) return -1;
  if (!found || key(row.TranCode.str()) == "<VOICEAUTH>") return 0;
  const Long holder = cardReversalHolder();
  if (holder == 0) return -1;
  const db::Read moved = queueUnder(row.RecordID, holder);
  if (moved.failed()) {
    ui::MESSAGE(failure("CSAuthB Write Error"));
    return -1;
  }
  if (!moved) return -1;
  return row.RecordID;
}

void ResendQueuedCardWork() {
  // Queued first, so that the resend below takes in these approvals too. That call differs from
  // this procedure's name only in its first letter and is a separate function.
  queueUnownedCardApprovals();
  resendQueuedCardWork();
}

}  // namespace crv::ar
