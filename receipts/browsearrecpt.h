#pragma once
// "Receipts Entry": the receipt batches and the unposted receipts of the highlighted batch.
// Batches are kept through UpdateARBatchR, receipts through UpdateARRecpt and
// UpdateARMiscRecpt (after the type choice), tagged batches go to the posting run.
#include <string>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::receipts {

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
// account, else "". References and accounts compare without their surrounding blanks and
// case; a blank reference is no reference and never clashes; the receipt `self` (its own
// earlier pair) is not another receipt.
std::string depositRefClash(Long self, const std::string& ref, const std::string& account);

// What the receipt forms share. The customer typed into a form's customer entry: -1 when
// the text is a number (`first` that number), else how many customers' names start with it
// (0, 1, or 2 for several; `first` the first in name order, 65532 — which no customer has,
// so the form opens the look-up — when none).
int customerNameMatches(const std::string& text, Long& first);
// The active customers of the entry forms' name drop lists (MOD.CustomerNames), read when
// the list is empty; a customer taken by a form is added or its name refreshed, the list
// kept in name order; answers the customer's row.
void fillCustomerNames();
// A receipt form's customer entry accepted: the customer to take, or 0 when several names
// start with the text (the first is shown in the entry and the name drop list, which gets
// the focus and drops down for the choice; nothing is taken yet).
Long typedCustomer(Str<10>& entered, Str<50>& name);
int keepCustomerName(Long id, const std::string& name);
// The receipt in the ARRCPTB buffer, numbered and written at once, marked as being entered
// by this user. False (reported) when it could not be.
bool reserveReceipt();
// Writes the receipt in the buffer over its row (the reserved one), no longer marked.
bool saveEnteredReceipt();
// The reserved row of a receipt that was never saved goes.
void dropReservedReceipt(Long receiptNumber);

}  // namespace crv::receipts
