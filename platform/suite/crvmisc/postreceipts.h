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
//   overpayment added to the invoice is received with the rest and reconciled as a discount
//   below 0 (the invoice's amount stays what it billed; the application, dated by the
//   receipt's period, carries the adjustment as it carries a write-off); the
//   holder and the pending and per-receipt figures are cleared, the paid date and check
//   number set, and the pay status follows the one settled rule;
// - the jobs' received figures, card authorisations to the posted file, notes and
//   attachments moved to the posted receipt, the instant refund check of an overpayment as
//   an unposted ledger group in its batch;
// - balanced ledger rows: cash debited with the amount; the invoices' A/R accounts credited
//   with what they received and were discounted or written off; discounts and write-offs
//   debited to the invoice's income account, an increase credited to it; an unapplied
//   remainder as `addOverpayment` puts it (the customer's credit on A/R, what a check refunds
//   in refunds payable); a miscellaneous receipt credits its credit account (a job's income
//   account);
// - the customers' balances, the batches' last posting date; the unposted rows are deleted.
//
// A receipt still being entered (its form holds the reserved row) is left in its batch and
// posted another time. A batch another user has open for entry is refused.
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postingkit.h"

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

// The ledger lines (debits positive) of a receipt's unapplied cash `rest`, of which `refund`
// is paid back by an instant check: what is not refunded stays on the receipt's A/R account
// `ar` as the customer's credit (A/R then holds what the aging shows: the open invoices less
// the open credits), and what is refunded is owed to the customer in refunds payable
// (`payable`) until the check, which debits it, pays it out. The receipt's posting adds its
// rest and refund; a refund of a posted receipt's credit later adds a rest of 0, which moves
// the refund from the credit its posting left on A/R to refunds payable. Both roads so end
// with the same balances: A/R at the aging, refunds payable settled by the check.
void addOverpayment(posting::Ledger& ledger, const std::string& ar, const std::string& payable, const Decimal& rest,
                    const Decimal& refund);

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
  SYSTEMS_Rec company;  // the row they come from (the A/R account of a receipt that names none)
  std::map<Short, std::string> periodLabels;
};
// The accounts from the company row: false when the database failed (the error state says
// why); `found` tells whether there is a company row.
bool readRefundLedger(RefundLedger& out, bool& found);
bool writeRefundCheck(const RefundCheck& check, RefundLedger& ledger);

// A posted receipt's credit refunded later ("Reconcile Posted Receipts"): its check, and the
// receipt's own A/R account (blank: the company's), job and date, where its posting left the
// credit.
struct CreditRefund {
  RefundCheck check;
  std::string arAccount;
  std::string jobId;
  Date receiptDate = 0;
};
// Writes the check (writeRefundCheck) and the receipt's ledger entry of the refund, posted in
// the check's fiscal period on today's date under the receipt's own journal number ("CR", its
// lines numbered after the receipt's): `addOverpayment` with no new cash, so the refund comes
// off the customer's credit on A/R into refunds payable, which the check pays. In the caller's
// transaction when one is open; false when a row could not be read or written (the error
// state says why).
bool writeCreditRefund(const CreditRefund& refund, RefundLedger& ledger);

// An application a receipt's posting made, undone later ("Unreconcile"): what the posting took
// to the invoice's income account and off its A/R account on it (the application's original
// discount: a discount or a write-off above 0, an overpayment added to the invoice below 0)
// goes back, so A/R is again what the reopened invoice and the receipt's unapplied cash say.
// Written under the receipt's own journal number on today's date in `period` (the period of
// the day's work). In the caller's transaction; false when a row could not be read or written.
struct ApplicationUndone {
  Long receipt = 0;
  Long customer = 0;
  Date receiptDate = 0;
  std::string receiptAr;  // the receipt's own A/R account (blank: the company's)
  ARINV_Rec invoice;      // its accounts, number and job
  Decimal taken;          // what the posting took to income (the original discount)
  Short period = 0;
};
bool writeApplicationUndone(const ApplicationUndone& undone, RefundLedger& ledger);

// Registers the run for POSTTYPE 3: it posts the batches in TAGQUE and, when they cannot be
// posted, tells the user why ("Posting", exclamation icon).
void registerReceiptBatchPosting();

}  // namespace crv
