#pragma once
// "Receipts Entry": the receipt batches and the unposted receipts of the highlighted batch.
// Batches are kept through UpdateARBatchR, receipts through UpdateARRecpt and
// UpdateARMiscRecpt (after the type choice), tagged batches go to the posting run.
#include <string>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

void BrowseARRecpt();

// Frees the open invoices held by a receipt that no longer exists (deleted, or posted): its
// pending and per-receipt figures, its write-off and its hold. An invoice held by a receipt
// that is still there — being entered included — keeps everything. Answers how many it freed.
int freeOrphanedInvoices();

// Removes an unposted receipt with everything that hangs on it, in one transaction: the row
// first, then (only when that succeeded) its applications (the invoices released), its
// attachments (their files once committed), its notes and the activity line, and its card
// payment moved to the queue of reversals (its record id in *queuedCard, 0 when none). False,
// with nothing changed, when the row could not be removed.
bool removeReceipt(Long receiptNumber, Long* queuedCard = nullptr);

// Another unposted receipt that uses the deposit reference with another checking account: that
// account, else "". References and accounts compare by the one key rule (surrounding blanks and
// case aside); a blank reference is no reference and never clashes; the receipt `self` (its own
// earlier pair) is not another receipt.
std::string depositRefClash(Long self, const std::string& ref, const std::string& account);

// The receipt in the ARRCPTB buffer, numbered and written at once, marked as being entered
// by this user. False (reported) when it could not be.
bool reserveReceipt();
// The hub's upkeep: new receipts whose session is gone without saving them (a sign-out, a
// closed browser, a killed worker) are removed with what hangs on them, their card payment
// queued for reversal. Answers how many went.
int removeAbandonedReceipts();
// Writes the receipt in the buffer over its row (the reserved one), no longer marked.
bool saveEnteredReceipt();
// The reserved row of a receipt that was never saved goes.
void dropReservedReceipt(Long receiptNumber);

}  // namespace crv::ar
