#pragma once
// The posting run of receipt batches (POSTTYPE 3): the batches' unposted receipts become
// posted receipts, their applications to invoices become reconciled amounts, and the ledger
// gets the cash.
//
// As with invoices, everything is checked first and written only when nothing stands in the
// way, all of it in the one transaction the checks ran in; a refused or failed run writes
// nothing and lists why, one reason a line.
//
// What posting a receipt writes:
// - ARRCPT takes every same-named field of ARRCPTB under the same receipt number, posted, in
//   the fiscal period of the receipt date, not voided; its refund batch is the one chosen on
//   entry;
// - each unposted link (ARINVREB) becomes a posted link (ARINVREC: amount received,
//   discount, retention, the originals the same, the fiscal period);
// - on each invoice the receipt holds, what is pending becomes reconciled: payments and
//   retention to the amount reconciled, retention also to the retention reconciled,
//   discounts to the discount reconciled; a write-off is reconciled with the discount, an
//   overpayment added to the invoice raises its amount and is received with the rest; the
//   holder and the pending and per-receipt figures are cleared, the paid date and check
//   number set, and the pay status follows the one settled rule;
// - the jobs' received figures, card authorisations to the posted file, notes and
//   attachments moved to the posted receipt, the instant refund check of an overpayment as
//   an unposted ledger group in its batch;
// - balanced ledger rows: cash debited with the amount; the invoices' A/R accounts credited
//   with what they received and were discounted or written off; discounts and write-offs
//   debited to the invoice's income account, an increase credited to it; an unapplied
//   remainder credited to A/R (the customer's credit) or, when refunded, to refunds payable;
//   a miscellaneous receipt credits its credit account (a job's income account);
// - the customers' balances, the batches' last posting date; the unposted rows are deleted.
//
// A receipt still being entered (its form holds the reserved row) is left in its batch and
// posted another time. A batch another user has open for entry is refused.
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv {

struct ReceiptPostingResult {
  bool posted = false;
  std::vector<std::string> reasons;  // why nothing was posted
  Long receipts = 0;
  Long links = 0;
  Long skipped = 0;  // receipts still being entered, left in their batches
  Long ledgerRows = 0;
};

// Posts the receipt batches with these ids (in this order).
ReceiptPostingResult postReceiptBatches(const std::vector<Long>& batchIds);

// The instant refund check of a posted receipt: one unposted ledger group in `glBatch` with a
// credit to the bank account and a debit to refunds payable (both from the company
// settings). Writes through buffers of its own, inside the caller's transaction when one is
// open. False when it could not be written (the error state says why).
struct RefundCheck {
  Long receiptNumber = 0;
  Long customerId = 0;
  Long glBatch = 0;
  Short fiscalPeriod = 0;
  Decimal amount;
};
bool writeRefundCheck(const RefundCheck& check);
// What the checks of a run of refunds read once: the company's bank and refunds payable
// accounts, and the labels of the periods its checks fall in (kept as they are met).
struct RefundLedger {
  std::string bank, payable;
  std::map<Short, std::string> periodLabels;
};
// The accounts from the company row: false when the database failed (the error state says
// why); `found` tells whether there is a company row.
bool readRefundLedger(RefundLedger& out, bool& found);
bool writeRefundCheck(const RefundCheck& check, RefundLedger& ledger);

// Registers the run for POSTTYPE 3: it posts the batches in TAGQUE and, when they cannot be
// posted, tells the user why ("Posting", exclamation icon).
void registerReceiptBatchPosting();

}  // namespace crv
