#pragma once
// Reconciliation of posted receipts: what of each posted receipt is still open, backing out
// the applications a receipt holds pending on its invoices, and making them permanent.
//
// A pending application lives on the invoice (`CurrentReceipt`, the pending payments,
// discounts and retention) and in the receipt's link to it. The link holds it by one
// convention: amount received = pending payments + pending retention, retention received =
// pending retention, discount taken = pending discounts. Every step here reads and undoes it
// by that same convention, and decides whether an invoice is paid by the one settled rule.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

struct ReconcileRow {
  Long receiptNumber = 0;
  Long customerId = 0;
  std::string name;
  std::string jobId;
  Date receiptDate = 0;
  Decimal amount;     // open
  Decimal retention;  // open
  Decimal discount;   // open
  int tag = 0;        // 1 = holds a pending application
};

// The posted receipts that still hold something open or pending, by receipt number. Voided,
// miscellaneous and refunded receipts are left out; pending applications count as open, and
// refund checks already written for a receipt are taken off its open amount.
// `error`, when given, says why the rows could not be read (then none are answered).
std::vector<ReconcileRow> loadReconcileRows(std::string* error = nullptr);

// Whether the receipt holds a pending application on any invoice it links to.
bool holdsPending(Long receiptNumber);

// Withdraws the receipt's pending applications: each invoice it holds is freed, and its link
// loses what the application put there (removed when nothing is left). One transaction; false
// (nothing changed, the error state says why) when it could not be written.
bool backOutPending(Long receiptNumber);

// Makes the receipt's pending applications reconciled amounts: the invoices it holds take
// them, with the receipt's date and check number; the pay status follows the settled rule;
// the rows that held them count from today's period (the receipt's own when that is later,
// or when no period holds today), so a month reported before keeps what it showed; a row
// with no period yet takes the receipt's. One transaction.
struct ReconcilePosting {
  bool ok = false;
  Decimal openAmount;  // the receipt less all its links, afterwards
  Decimal openRetention;
  Decimal openDiscount;
  bool settled() const { return openAmount.isZero() && openRetention.isZero(); }
};
ReconcilePosting postReconciliation(Long receiptNumber);

// Refunds `amount` of the receipt by an instant check in the ledger batch `glBatch`, dated
// today in today's period (never one before the receipt's own): the
// receipt's refund amount and batch, the check and the receipt's ledger entry that takes the
// amount off the customer's credit on A/R (writeCreditRefund) are written together in one
// transaction, so a receipt never carries a refund without its check, and A/R keeps the
// aging's figure (a mark not yet posted lives only in the list). False, with nothing written and the reason in `error`, when there is nothing to
// refund, no refunds payable account is set up, the batch does not exist or a write failed.
// What is open is read again inside the transaction: when less than `amount` is open now
// (another user applied or refunded the receipt since `amount` was read), nothing is written
// and `openNow` (when given) is told what is open now.
bool postRefund(Long receiptNumber, const Decimal& amount, Long glBatch, std::string& error);

// The refunds of one press of "Post", each as `postRefund` writes it (a transaction of its
// own), with what they share read once for the run: the company's accounts, the batches named
// and the periods' labels.
class RefundRun {
 public:
  RefundRun();
  ~RefundRun();
  RefundRun(const RefundRun&) = delete;
  RefundRun& operator=(const RefundRun&) = delete;
  bool post(Long receiptNumber, const Decimal& amount, Long glBatch, std::string& error, Decimal* openNow = nullptr);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

// Undoing an application is dated today: a receipt's rows on an invoice that count in today's
// period (or later, or in none yet) go; rows an earlier month reported stay as that month
// showed them, and a row dated in today's period takes them back. What the receipt's posting
// took to income on the application (a discount, a write-off, an overpayment added to the
// invoice) goes back in the ledger on today's date, under the receipt's entry, so A/R is what
// the reopened invoice and the receipt's unapplied cash say (writeApplicationUndone).
//
// Permanently disconnects posted invoices from their receipts: every link of each invoice
// is taken back, and the invoice is reset to open with only its billed retention counted as
// reconciled. One transaction; false (nothing changed) when it could not be written.
// `step` (when given) hears after each one how many of how many are done.
using UnreconcileStep = std::function<void(std::size_t done, std::size_t total)>;
bool unreconcileInvoices(const std::vector<Long>& invoiceIds, const UnreconcileStep& step = {});
// Permanently disconnects posted receipts from their invoices: every link of each receipt is
// taken back and its amounts come off the invoice, whose pay status then follows the settled rule
// (the same rule every other run uses); an application still pending for the receipt is
// released with it. One transaction.
bool unreconcileReceipts(const std::vector<Long>& receiptNumbers, const UnreconcileStep& step = {});

}  // namespace crv::ar
