#pragma once
// The fields the receipts entry hub shares with its receipt forms and its batch form
// (process-wide; one receipts hub and one receipt form at a time per process).
#include "platform/runtime/datetime.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// "I" invoice receipt, "M" miscellaneous receipt, blank when the type choice was cancelled.
inline Str<1> ReceiptType;
// The batch the hub marked in use while a receipt form is open; 0 when none.
inline UShort ClaimedBatchID = 0;
// 1: the invoice receipt form distributes a receipt over the open invoices by itself.
inline Byte AutoDistribute = 0;
// What the receipt forms propose for a new receipt.
inline Str<15> LastDepositRef;
inline Date LastReceiptDate;
// 1 while receipts are handled from the reconciliation of posted receipts.
inline Byte PostedReceiptMode = 0;

// The distinct deposit reference and checking account pairs of the unposted receipts; each
// row also names a receipt that uses it, so a receipt's own earlier pair can be told apart.
struct DepositRefRow {
  Str<15> DepositRef;
  Str<12> CashAccount;
  Long ReceiptNumber = 0;
};
inline Queue<DepositRefRow> DepositRefQueue;

// The numbers of all receipt batches but the highlighted one (before a batch is changed).
struct BatchIdRow {
  UShort BatchID = 0;
};
inline Queue<BatchIdRow> OtherBatchIDs;

}  // namespace crv::ar
