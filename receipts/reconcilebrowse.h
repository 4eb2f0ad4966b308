#pragma once
// "Reconcile Posted Receipts": the posted receipts with something still open, their
// applications made through the posted-receipt form, refund marks, and the posting of both.
// A refund mark stays in the list until it is posted, so a program that ends before posting
// leaves no receipt marked refunded without its check.
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// Set by "Cancel" of the posting question.
inline Byte PostingCancelled = 0;
// The refund question's hand-off.
inline Long RefundCustomerID = 0;
inline Decimal RefundCheckAmount;
inline Long RefundGLBatch = 0;
inline Byte RefundConfirmed = 0;
// The open amounts of the row the posted-receipt form is opened for.
inline Decimal ReconcileRowAmount;
inline Decimal ReconcileRowRetention;
inline Decimal ReconcileRowDiscount;

// Where the refund questions say an instant check waits once written, after naming its
// batch: the program writes it there and the suite's general ledger prints and posts it.
inline constexpr const char* kInstantCheckWaits =
    " The check waits in that batch, unposted, until the general ledger prints and posts it.";

// The word of a posting of the list in which everything marked was posted.
inline constexpr const char* kReconciliationComplete =
    "The selected receipts have now been permanently |reconciled to the selected invoices and/or refunded|using GL "
    "Instant Checks.";

void ReconcileBrowse();
void ConfirmReconcile();
void ConfirmRefund();

}  // namespace crv::ar
