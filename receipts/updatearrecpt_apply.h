#pragma once
// What an invoice receipt applies to its customer's open invoices while it is entered.
//
// The receipt's applications live on the invoices (`ARI:CurrentReceipt`, the per-receipt
// figures P/S with their baselines, the pending amounts, `ARI:WriteOffThisReceipt`) and in
// one unposted link per invoice (ARINVREB), written at once as the user works; the receipt
// row itself is written by the form's OK. An invoice is held by one unposted receipt at a
// time. A snapshot taken when the customer is set is what Cancel goes back to.
//
// The open-invoice list of the form (`OpenInvoiceQueue`) is module-wide: the window that edits
// one row (UpdateReceiptItem) and the overpayment window read and write its rows.
#include <string>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"

namespace crv::ar {

struct OpenInvoiceRow {
  Byte TQStatus = 1;  // 1 nothing applied, 2 applied and still open, 3 applied and nothing open
  Str<10> TQInvoiceNo;
  Str<10> TQJobID;
  Long TQDueDate = 0;
  Dec<15, 2> TQOriginalAmt;
  Dec<15, 2> TQRemainingAmount;
  Dec<15, 2> TQDiscountAmt;  // the open discount, or the open retention of a job billing receipt
  Str<10> TQDiscountExpires;
  Dec<15, 2> TQReceivedAmt;
  Dec<15, 2> TQDiscRetReceived;
  Long TQInvoiceID = 0;
  Dec<15, 2> TQWriteOff;
  Dec<15, 2> TQIncrease;
  Str<10> TQSortKey;
  Str<12> TQARAccount;
  // What the postings had left open of the invoice (pending amounts aside) when the row was
  // last read from it: a posting since (another clerk's receipt) changes it.
  Dec<15, 2> TQOpenAsRead;
};
inline Queue<OpenInvoiceRow> OpenInvoiceQueue;

// An invoice no receipt holds any more: no holder, nothing pending, nothing applied, no
// write-off or increase (the buffer only; the caller writes it).
void releaseInvoice(ARINV_Rec& invoice);

// An invoice of the list that no longer stands as the list read it: another receipt holds it,
// or another receipt was posted on it since (paid it, or part of it).
struct TakenInvoice {
  std::string invoiceNo;  // empty: none
  Long holder = 0;        // the unposted receipt that holds it now, 0 when none
  bool paid = false;      // nothing of it is open any more
  explicit operator bool() const { return !invoiceNo.empty(); }
};

// The receipt-level figures of the form.
struct ReceiptFigures {
  Decimal receivedTotal;
  Decimal discRetTotal;
  Decimal amountNotYetReconciled;
  Decimal discountNotYetReconciled;
  bool jobBillingBoxEnabled = true;  // only while nothing is applied
};

// A receipt applies no more than it holds: what is not yet reconciled of its amount, and of
// its discount (retention), stays on the side of the amount's sign. Both receipt forms ask it
// at OK; false has said "Receipt Improperly Reconciled" and the form stays open.
bool reconciledWithinReceipt(const Decimal& amount, const ReceiptFigures& f);

// What the row editor hands back for one row (UpdateReceiptItem's closing step).
struct ItemEdit {
  Decimal received;      // as entered
  Decimal discRet;       // as entered
  bool writeOff = false; // the write-off box ticked
};
// Applies an edit to a list row the way UpdateReceiptItem closes by Next Invoice or
// Finished: the remaining amount (and, for a job billing receipt, the open retention) follows
// the entries, and a ticked write-off takes what is still open after them, a changed discount
// included. Answers whether the row changed.
bool applyItemEdit(OpenInvoiceRow& row, const ItemEdit& edit, bool retentionMode);

class ReceiptApplication {
 public:
  // Works on the receipt in `receipt` (the form's buffer).
  explicit ReceiptApplication(ARRCPTB_Rec& receipt) : r_(receipt) {}
  // A fresh start for another receipt in the same buffer: no snapshot, no candidates.
  void reset() {
    f_ = ReceiptFigures{};
    candidates_.clear();
    snap_.clear();
    amountSpread_ = false;
  }

  // The snapshot of the customer's open invoices, then the candidates and the list.
  void setCustomer();
  // Before the snapshot of a saved receipt: P and S from its links, on the invoices it holds.
  void openSaved();
  // At OK: the links to invoices the receipt does not hold go (what the form showed it apply).
  void dropLinksNotHeld();
  // The row's invoice read again: whether it still stands as the list shows it. A row that
  // applies nothing stands while no posting has touched its invoice since (an unposted
  // receipt's hold it would replace, as Reconcile does); a row that applies something, while
  // the invoice is still this receipt's as well. `anyHold`: another receipt's hold counts on
  // any row (the automatic distribution, which applies only what every receipt's pending
  // amounts leave open).
  TakenInvoice standing(const OpenInvoiceRow& q, bool anyHold = false);
  // The first invoice of the list that no longer stands as shown (`appliedOnly`: of the rows
  // that apply something; otherwise of every row, another receipt's hold counting). What this
  // receipt applies to an invoice another receipt was posted on meanwhile is taken off it, so
  // it is never received twice unasked.
  TakenInvoice takenElsewhere(bool appliedOnly);
  // Rebuilds the list from the candidates (job billing box, job or A/R account changed).
  void fillList();
  // Releases every invoice this receipt holds (a new receipt whose customer changes).
  void releaseAll();

  const ReceiptFigures& recompute();
  const ReceiptFigures& figures() const { return f_; }

  // The row operations; `row` is 1-based in OpenInvoiceQueue. False when nothing changed.
  bool reconcile(int row);
  bool unreconcile(int row);
  // Stores the row as the editor left it (its write-off included) into the invoice.
  void storeEdited(int row);
  // Automatic distribution of the amount received: only while no cash is applied (a discount
  // already spread is left where it is, the amount going over what it leaves open).
  bool distributeAmount();
  // Spreads the discount taken, never past what an invoice owes; a check spread by the
  // automatic distribution and not touched by hand since is spread again after it.
  void distributeDiscount();
  void distributeRetention();
  // The refresh button: the receipt's amounts from what the list applies.
  void refreshAmounts();
  // The overpayment added to one invoice (`invoiceId` 0: none), kept on every list invoice.
  void setIncrease(Long invoiceId, const Decimal& amount);

  // Cancel of a new receipt, then the restore of the snapshot (any end without OK). Both
  // touch only the invoices this receipt holds or held when the snapshot was taken.
  void cancelNew();
  void restore();

  // Kept so a test or the form can look: the invoices of the snapshot.
  struct Snap {
    Long invoiceId = 0;
    Decimal pendingPayments, pendingRetention, pendingDiscounts;
    Decimal p, p0, s, s0, writeOff;
    Long holder = 0;
  };
  const std::vector<Snap>& snapshot() const { return snap_; }

 private:
  bool jobBilling() const { return r_.ProgressBillingReceipt != 0; }
  void takeSnapshot();
  void collect();
  void fillRow(OpenInvoiceRow& q, const ARINV_Rec& inv) const;
  // The row's open figures from its invoice as it stands now (read into inv()), with what the
  // row applies counted and another receipt's pending amounts not.
  void readAgain(OpenInvoiceRow& q);
  // The invoice and the link worked on, read into buffers of the application's own so the
  // form's buffers and its lists' walks stay as they were.
  bool readInvoice(Long id);
  ARINV_Rec& inv() { return inv_; }
  // Puts the application's fields of the invoice read back; `failure` is what a refused
  // write says (null: " Writing ARInv Record " and the error code).
  bool writeInvoice(const char* failure = " Saving ARInv");
  bool findLink(Long receipt, Long invoiceId);
  ARINVREB_Rec& link() { return link_; }
  bool saveLink(bool linked);
  void dropLink();
  // Stores the row's P and S (and, given, the write-off) on the invoice with its link and the
  // pending amounts: the one place a receipt's application reaches the tables.
  void postRow(const OpenInvoiceRow& q, const Decimal* writeOff = nullptr);
  bool anythingApplied();
  void withdrawAmount();

  ARRCPTB_Rec& r_;
  ARINV_Rec inv_;
  ARINVREB_Rec link_;
  ReceiptFigures f_;
  std::vector<Long> candidates_;
  std::vector<Snap> snap_;
  // The cash on the rows is where the automatic distribution put it: no row changed by hand since.
  bool amountSpread_ = false;
};

}  // namespace crv::ar
