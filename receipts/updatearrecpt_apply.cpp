/*
 * Applies one receipt to its customer's invoices and keeps three places in step: the rows of
 * OpenInvoiceQueue, the pending fields on the ARINV record, and the ARINVREB link between receipt
 * and invoice. setCustomer comes first: it snapshots the invoices, picks the candidates and fills
 * the list. Edits and distributions then change a queue row, PUT it and hand it to postRow, which
 * carries it into invoice and link. CurrentReceipt names the receipt holding an invoice, 0 meaning
 * free, and decides who may touch its pending amounts. The snapshot lets restore put back what
 * stood before the changes.
 */
#include "receipts/updatearrecpt_apply.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace {

using posting::key;

// The action is joined straight onto the error text, so callers start it with a space. Call it
// before another file operation can change what ERROR() reports.
void tell(const std::string& action) { ui::MESSAGE(std::string(clipView(ERROR())) + action); }

// Takes a record or queue field as a plain Decimal, so that sums and comparisons are done in
// Decimal whatever the field's own type.
Decimal D(const Decimal& d) { return d; }
bool zero(const Decimal& d) { return d.isZero(); }

// What is open of an invoice and whether it is paid come from the one rule (invoicestatus.h):
// the list's columns and the distributions show what is open with the pending amounts of the
// holding receipt counted, an overpayment below 0.
OpenFigures openWithPending(const ARINV_Rec& i) { return openFiguresOf(i, true); }

// Invoice ids of the customer in a key's order.
std::vector<Long> invoicesOf(Long customer, bool byDate) {
  // The ids are gathered before the caller handles any of them, so callers can re-read and rewrite
  // invoices in their loops with no scan still running. After a read error the ids found so far
  // are returned.
  std::vector<Long> ids;
  auto fill = [&](ARINV_Rec& k) { k.CustomerID = customer; };
  auto same = [&](const ARINV_Rec& i) { return i.CustomerID == customer; };
  auto each = [&](const ARINV_Rec& i) { ids.push_back(i.InvoiceID); };
  const db::Read r = byDate ? db::forEach(&ARINV_Rec::KEYCUSTOMERDATE, fill, same, each)
                            : db::forEach(&ARINV_Rec::KEYCUSTOMERID, fill, same, each);
  if (r.failed()) tell(" Reading ARInv Record");
  return ids;
}

// Fills both key parts, receipt and invoice, since a link is looked up, updated and removed by
// that pair. The values are captured by copy, so the returned function does not depend on the
// caller's variables.
auto linkKey(Long receipt, Long invoiceId) {
  return [=](ARINVREB_Rec& k) {
    k.InvoiceID = invoiceId;
    k.ReceiptNumber = receipt;
  };
}

// The receipt's links, each row's position and invoice.
void linksOf(Long receipt, std::vector<std::int64_t>& rows, std::vector<Long>* invoices) {
  // Positions and invoice ids come from two passes over the same key with the same filter, so
  // entry n of one list belongs to entry n of the other. If the first pass fails the second is not
  // run and the invoice list stays as it was passed in.
  auto fill = [&](ARINVREB_Rec& k) { k.ReceiptNumber = receipt; };
  auto same = [&](const ARINVREB_Rec& l) { return l.ReceiptNumber == receipt; };
  db::Read r = db::positions(rows, &ARINVREB_Rec::KEYRECEIPTNUMBER, fill, same);
  if (!r.failed() && invoices)
    r = db::forEach(&ARINVREB_Rec::KEYRECEIPTNUMBER, fill, same, [&](const ARINVREB_Rec& l) { invoices->push_back(l.InvoiceID); });
  if (r.failed()) tell(" Reading ARInvReB Record");
}

void removeLinks(const std::vector<std::int64_t>& rows) {
  // Deletes by stored position, so the links need not be found again. A failed delete is reported
  // and the remaining ones are still tried.
  for (std::int64_t pos : rows)
    if (db::removeAt<ARINVREB_Rec>(pos).failed()) tell(" Deleting ARInvReB Record");
}

// Shows n/a when there is no expiry date or no discount left beyond what is reconciled. Dates are
// day numbers: with today 80000, an expiry of 80003 gives "3 Days", 80001 "1 Day", 80000 "Today"
// and 79999 "Expired". The last day still counts, as it does in reconcile.
std::string expiresText(const ARINV_Rec& i) {
  if (i.DiscountExpires <= 0 || D(i.Discount) - D(i.DiscountReconciled) <= Decimal(0)) return "n/a";
  const long today = TODAY();
  if (today > i.DiscountExpires) return "Expired";
  const long d = i.DiscountExpires - today;
  if (d >= 2) return std::to_string(d) + " Days";
  return d == 1 ? "1 Day" : "Today";
}

// Status 1 means the receipt applies nothing to the row, 3 that it applies something and nothing
// remains, 2 that something remains. An amount written off is not taken from the remaining figure,
// so such a row stays at 2.
void setStatus(OpenInvoiceRow& q) {
  if (zero(q.TQReceivedAmt) && zero(q.TQDiscRetReceived)) q.TQStatus = 1;
  else q.TQStatus = zero(q.TQRemainingAmount) ? 3 : 2;
}

}  // namespace

// Clears the hold together with everything pending, which is right only for an invoice held by the
// receipt being released: the pending totals are zeroed, not reduced by a share. It changes the
// buffer alone, and the caller must write it.
void releaseInvoice(ARINV_Rec& i) {
  i.CurrentReceipt = 0;
  i.PendingPayments = 0;
  i.PendingDiscounts = 0;
  i.PendingRetention = 0;
  i.ReceivedThisReceipt = 0;
  i.DiscRetThisReceipt = 0;
  i.ReceivedThisReceiptOld = 0;
  i.DiscRetThisReceiptOld = 0;
  i.WriteOffThisReceipt = 0;
}

// Works on the differences from the row's former entries, so a row can be edited repeatedly
// without counting anything twice. Example: original 100, remaining 100, received 60 and discount
// 5 leave 35; changing received to 70 then takes 10 more and leaves 25. In retention mode the
// second entry lowers the open retention instead of the remaining amount.
bool applyItemEdit(OpenInvoiceRow& row, const ItemEdit& edit, bool retentionMode) {
  const Decimal r0 = row.TQReceivedAmt, d0 = row.TQDiscRetReceived, w0 = row.TQWriteOff;
  const Decimal a0 = D(row.TQOriginalAmt) - D(row.TQRemainingAmount);
  const Decimal amountReconciled = a0 + (edit.received - r0);
  Decimal remaining = D(row.TQOriginalAmt) - amountReconciled;
  Decimal openDisc = row.TQDiscountAmt;
  if (retentionMode) openDisc -= edit.discRet - d0;
  else remaining -= edit.discRet - d0;
  // What is written off is what stays open once both entries are counted.
  const Decimal writeOff = edit.writeOff ? remaining : Decimal(0);
  // False tells the caller that nothing changed, and the row is left untouched. The write-off is
  // compared as well, because ticking it alone changes the row.
  if (edit.received == r0 && edit.discRet == d0 && writeOff == w0) return false;
  row.TQReceivedAmt = edit.received;
  row.TQDiscRetReceived = edit.discRet;
  row.TQWriteOff = writeOff;
  row.TQRemainingAmount = remaining;
  row.TQDiscountAmt = openDisc;
  return true;
}

// Loads the invoice into the one buffer that inv() hands out. References obtained from inv()
// therefore show the new invoice after the next call, and changes not yet passed to writeInvoice
// are lost.
bool ReceiptApplication::readInvoice(Long id) {
  const db::Read r = db::find(inv_, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = id; });
  if (r.failed()) tell(" Reading ARInv Record");
  return static_cast<bool>(r);
}

// What a receipt's application keeps on the invoice goes back onto the row as it stands.
bool ReceiptApplication::writeInvoice(const char* failure) {
  const ARINV_Rec& i = inv_;
  // The row is found again by its id and only the account and the receipt's application fields are
  // copied over. Other columns keep the value on file, even if they were changed since the buffer
  // was read.
  const db::Read r = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = i.InvoiceID; }, [&](ARINV_Rec& row) {
    row.ARAccount = i.ARAccount;
    row.CurrentReceipt = i.CurrentReceipt;
    row.PendingPayments = i.PendingPayments;
    row.PendingDiscounts = i.PendingDiscounts;
    row.PendingRetention = i.PendingRetention;
    row.ReceivedThisReceipt = i.ReceivedThisReceipt;
    row.ReceivedThisReceiptOld = i.ReceivedThisReceiptOld;
    row.DiscRetThisReceipt = i.DiscRetThisReceipt;
    row.DiscRetThisReceiptOld = i.DiscRetThisReceiptOld;
    row.WriteOffThisReceipt = i.WriteOffThisReceipt;
    return true;
  });
  if (r) return true;
  tell(failure ? std::string(failure) : " Writing ARInv Record " + std::to_string(ERRORCODE()));
  return false;
}

// Loads the link into the shared buffer behind link(). False covers both no such link and a failed
// read; only the failure is reported.
bool ReceiptApplication::findLink(Long receipt, Long invoiceId) {
  const db::Read r = db::find(link_, &ARINVREB_Rec::KEYINVOICERECEIPT, linkKey(receipt, invoiceId));
  if (r.failed()) tell(" Reading ARInvReB Record");
  return static_cast<bool>(r);
}

// The caller says whether the link exists, normally from findLink. An update rewrites only the
// three amounts, while an insert stores the whole buffer, so its keys, customer and job must be
// filled in first.
bool ReceiptApplication::saveLink(bool linked) {
  const ARINVREB_Rec& l = link_;
  const db::Read r = linked ? db::update(&ARINVREB_Rec::KEYINVOICERECEIPT, linkKey(l.ReceiptNumber, l.InvoiceID),
                                         [&](ARINVREB_Rec& row) {
                                           row.Amount = l.Amount;
                                           row.Discount = l.Discount;
                                           row.Retention = l.Retention;
                                           return true;
                                         })
                            : db::add(link_);
  if (r) return true;
  tell(linked ? " Saving ARInvReB" : " Inserting ARInvReB");
  return false;
}

// Removes the link whose receipt and invoice are in the link buffer, so a successful findLink must
// come before it.
void ReceiptApplication::dropLink() {
  if (db::remove(&ARINVREB_Rec::KEYINVOICERECEIPT, linkKey(link_.ReceiptNumber, link_.InvoiceID)).failed())
    tell(" Deleting ARInvReB");
}

// ---- snapshot, candidates, list ----------------------------------------------------------------

void ReceiptApplication::setCustomer() {
  // The snapshot must be taken before the list can be edited, since restore goes back to it. The
  // list is filled last because it walks the candidates that collect leaves behind.
  amountSpread_ = false;
  takeSnapshot();
  collect();
  fillList();
}

// Records the application fields of the customer's unpaid invoices, those held by other receipts
// included; the holder is stored so that restore can tell them apart. Two repairs are written
// first, so the snapshot already holds the repaired values.
void ReceiptApplication::takeSnapshot() {
  snap_.clear();
  SYSTEMS_Rec s;
  if (db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; }).failed())
    tell(" Accessing Systems");
  if (r_.CustomerID == 0) return;
  for (Long id : invoicesOf(r_.CustomerID, false)) {
    if (!readInvoice(id)) continue;
    ARINV_Rec& i = inv();
    bool write = false;
    // A blank receivables account is filled from the receipt, or from the system record if the
    // receipt has none. The distributions compare this account with the receipt's and pass over an
    // invoice where they differ.
    if (i.ARAccount.blank()) {
      i.ARAccount = r_.ARAccount.blank() ? s.ARAccount.str() : r_.ARAccount.str();
      write = true;
    }
    // Pending amounts without a holding receipt are left-overs.
    if (i.CurrentReceipt == 0 && (!zero(i.PendingPayments) || !zero(i.PendingDiscounts) || !zero(i.PendingRetention))) {
      i.PendingPayments = 0;
      i.PendingDiscounts = 0;
      i.PendingRetention = 0;
      write = true;
    }
    if (write) writeInvoice();
    if (invoicePaid(i)) continue;
    snap_.push_back({i.InvoiceID, i.PendingPayments, i.PendingRetention, i.PendingDiscounts, i.ReceivedThisReceipt,
                     i.ReceivedThisReceiptOld, i.DiscRetThisReceipt, i.DiscRetThisReceiptOld, i.WriteOffThisReceipt,
                     i.CurrentReceipt});
  }
}

// Keeps the customer's invoices that are free or already held by this receipt, and that are
// neither voided nor paid. Customer 0 leaves the list empty.
void ReceiptApplication::collect() {
  candidates_.clear();
  if (r_.CustomerID == 0) return;
  for (Long id : invoicesOf(r_.CustomerID, false)) {
    if (!readInvoice(id)) continue;
    const ARINV_Rec& i = inv();
    if (i.CurrentReceipt != 0 && i.CurrentReceipt != r_.ReceiptNumber) continue;
    if (i.Voided) continue;
    if (invoicePaid(i)) continue;
    candidates_.push_back(id);
  }
}

// Under job billing the row keeps retention apart: the original amount excludes it and
// TQDiscountAmt carries the open retention. Otherwise TQDiscountAmt is the discount still open and
// the remaining figure is the whole open total.
void ReceiptApplication::fillRow(OpenInvoiceRow& q, const ARINV_Rec& i) const {
  const OpenFigures open = openWithPending(i);
  if (jobBilling()) {
    q.TQDiscountExpires = "";
    q.TQDiscountAmt = open.retention;
    q.TQOriginalAmt = D(i.Amount) - D(i.Retention);
    q.TQRemainingAmount = open.amount;
  } else {
    q.TQDiscountExpires = expiresText(i);
    q.TQDiscountAmt = D(i.Discount) - D(i.DiscountReconciled) - D(i.PendingDiscounts);
    q.TQOriginalAmt = i.Amount;
    q.TQRemainingAmount = open.total();
  }
  q.TQInvoiceID = i.InvoiceID;
  q.TQInvoiceNo = i.InvoiceNo.clip().substr(0, 10);
  q.TQJobID = i.JobID;
  q.TQDueDate = i.DueDate;
  q.TQARAccount = i.ARAccount;
  q.TQReceivedAmt = i.ReceivedThisReceipt;
  q.TQDiscRetReceived = i.DiscRetThisReceipt;
  // One signed field holds two things: a positive value is a write-off, a negative one an
  // increase. A stored -25 shows as an increase of 25 and a write-off of 0.
  const Decimal w = i.WriteOffThisReceipt;
  q.TQWriteOff = w > Decimal(0) ? w : Decimal(0);
  q.TQIncrease = w < Decimal(0) ? -w : Decimal(0);
  // The open total without pending amounts, kept as the mark against which standing detects that
  // something was posted on the invoice after the list was filled.
  q.TQOpenAsRead = openFiguresOf(i).total();
  const std::string no = q.TQInvoiceNo.clip();
  // Left-pads the number with zeros to ten characters so that numbers of different length sort by
  // value as text: "123" becomes "0000000123".
  q.TQSortKey = (std::string(10 - std::min<std::size_t>(10, no.size()), '0') + no).substr(0, 10);
  setStatus(q);
}

// Builds the list afresh from the candidates, reading each invoice again because its hold or paid
// state may have changed since collect ran.
void ReceiptApplication::fillList() {
  FREE(OpenInvoiceQueue);
  for (Long id : candidates_) {
    if (!readInvoice(id)) continue;
    const ARINV_Rec& i = inv();
    if (i.CurrentReceipt != 0 && i.CurrentReceipt != r_.ReceiptNumber) continue;
    const bool hasJob = !i.JobID.blank();
    if (invoicePaid(i)) continue;
    if (jobBilling()) {
      // Job billing lists only job invoices without a discount, narrowed to the receipt's job when
      // it names one. The other mode leaves out exactly that kind, so a job invoice with a
      // discount appears there.
      if (!hasJob || !zero(i.Discount)) continue;
      if (!r_.JobID.blank() && key(r_.JobID.str()) != key(i.JobID.str())) continue;
    } else if (hasJob && zero(i.Discount)) {
      continue;
    }
    OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
    q = OpenInvoiceRow{};
    fillRow(q, i);
    OpenInvoiceQueue.ADD();
  }
  recompute();
}

// ---- figures ------------------------------------------------------------------------------------

const ReceiptFigures& ReceiptApplication::recompute() {
  // Sums the rows afresh, so it must follow each change to them. Example under job billing: amount
  // 500 with 50 retention paid, rows receiving 300 and retention 20, leave 500 - 50 - 300 = 150 of
  // the amount and 50 - 20 = 30 of the retention to reconcile.
  f_.receivedTotal = Decimal(0);
  f_.discRetTotal = Decimal(0);
  for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
    f_.receivedTotal += D(q.TQReceivedAmt);
    f_.discRetTotal += D(q.TQDiscRetReceived);
  }
  f_.amountNotYetReconciled = D(r_.Amount) - D(r_.RetentionPaid) - f_.receivedTotal;
  f_.discountNotYetReconciled =
      jobBilling() ? D(r_.RetentionPaid) - f_.discRetTotal : D(r_.DiscountTaken) - f_.discRetTotal;
  // The billing mode may be switched only while the row totals leave both open figures at their
  // starting values. The mode decides whether a row's second entry is retention or discount, so a
  // switch with entries present would change their meaning.
  f_.jobBillingBoxEnabled = jobBilling()
                                ? f_.amountNotYetReconciled == D(r_.Amount) - D(r_.RetentionPaid) &&
                                      f_.discountNotYetReconciled == D(r_.RetentionPaid)
                                : f_.amountNotYetReconciled == D(r_.Amount) &&
                                      f_.discountNotYetReconciled == D(r_.DiscountTaken);
  return f_;
}

// ---- posting a row into its invoice and link ---------------------------------------------------

void ReceiptApplication::postRow(const OpenInvoiceRow& q, const Decimal* writeOff) {
  // Carries a row's two entries into the invoice and its link. Both zero means release, anything
  // else means apply and hold. A null writeOff leaves the stored write-off or increase alone,
  // which the distributions rely on; a pointer to 0 clears it.
  if (!readInvoice(q.TQInvoiceID)) {
    tell(" Reading ARInv Record");
    return;
  }
  ARINV_Rec& i = inv();
  const Decimal p = q.TQReceivedAmt, s = q.TQDiscRetReceived;
  const bool linked = findLink(r_.ReceiptNumber, q.TQInvoiceID);
  if (zero(p) && zero(s)) {
    // A release gives back only what this receipt holds: an invoice another receipt has taken
    // meanwhile keeps that receipt's amounts and hold, and only this receipt's link goes.
    if (i.CurrentReceipt != 0 && i.CurrentReceipt != r_.ReceiptNumber) {
      if (linked) dropLink();
      return;
    }
    i.ReceivedThisReceipt = 0;
    i.DiscRetThisReceipt = 0;
    if (writeOff) i.WriteOffThisReceipt = *writeOff;
    i.PendingPayments = 0;
    i.PendingDiscounts = 0;
    i.PendingRetention = 0;
    i.CurrentReceipt = 0;
    i.ReceivedThisReceiptOld = 0;
    i.DiscRetThisReceiptOld = 0;
    if (linked) dropLink();
    writeInvoice();
    return;
  }
  ARINVREB_Rec& l = link();
  // A new link starts from a cleared buffer, so nothing of the link read before it is carried into
  // the insert.
  if (!linked) {
    CLEAR(l);
    l.ReceiptNumber = r_.ReceiptNumber;
    l.InvoiceID = q.TQInvoiceID;
    l.CustomerID = r_.CustomerID;
    l.JobID = i.JobID;
  }
  if (jobBilling()) {
    // The link's amount includes the retention: 90 received with 10 retention is stored as 100 and
    // 10. openSaved takes the 10 off again to get back to 90.
    l.Amount = p + s;
    l.Retention = s;
    l.Discount = 0;
  } else {
    l.Amount = p;
    l.Discount = s;
    l.Retention = 0;
  }
  saveLink(linked);
  i.ReceivedThisReceipt = p;
  i.DiscRetThisReceipt = s;
  if (writeOff) i.WriteOffThisReceipt = *writeOff;
  // Only the change goes into the pending total, because the Old field holds what was counted
  // before: pending 40 and old 40 with a new entry of 60 gives 60, not 100. Setting the Old fields
  // below must therefore come after these sums, or the next posting would count from the wrong
  // base.
  i.PendingPayments += p - D(i.ReceivedThisReceiptOld);
  if (jobBilling()) i.PendingRetention += s - D(i.DiscRetThisReceiptOld);
  else i.PendingDiscounts += s - D(i.DiscRetThisReceiptOld);
  i.CurrentReceipt = r_.ReceiptNumber;
  i.ReceivedThisReceiptOld = p;
  i.DiscRetThisReceiptOld = s;
  writeInvoice();
}

// What the invoice owes as it stands now, not as the list showed it when it was filled: a row
// left on the screen while another receipt took the invoice, or paid it, would apply more than
// is open. Any pending amount on an invoice the row applies nothing to is another receipt's,
// whose hold an application replaces; on one the row applies to, this receipt's own.
void ReceiptApplication::readAgain(OpenInvoiceRow& q) {
  // Takes the open figures without pending amounts and subtracts the row's own entries. If the
  // invoice cannot be read, the row keeps the figures it had.
  if (!readInvoice(q.TQInvoiceID)) return;
  const OpenFigures open = openFiguresOf(inv());
  const Decimal p = q.TQReceivedAmt, s = q.TQDiscRetReceived;
  if (jobBilling()) {
    q.TQRemainingAmount = open.amount - p;
    q.TQDiscountAmt = open.retention - s;
  } else {
    q.TQRemainingAmount = open.total() - p - s;
  }
  q.TQOpenAsRead = open.total();
}

// Reports an invoice when its open total differs from the one the list recorded, when the row
// applies to it but this receipt no longer holds it, or, with anyHold, when another receipt holds
// it. Otherwise, or if it cannot be read, the result is empty. It leaves the invoice in inv(),
// which takenElsewhere uses next.
TakenInvoice ReceiptApplication::standing(const OpenInvoiceRow& q, bool anyHold) {
  TakenInvoice t;
  if (!readInvoice(q.TQInvoiceID)) return t;
  const ARINV_Rec& i = inv();
  const bool applies = !zero(q.TQReceivedAmt) || !zero(q.TQDiscRetReceived);
  const bool mine = i.CurrentReceipt == r_.ReceiptNumber;
  const bool held = i.CurrentReceipt != 0 && !mine;
  const bool postedOn = openFiguresOf(i).total() != D(q.TQOpenAsRead);
  if (!postedOn && !(applies && !mine) && !(anyHold && held)) return t;
  t.invoiceNo = i.InvoiceNo.clip();
  t.holder = held ? static_cast<Long>(i.CurrentReceipt) : 0;
  t.paid = invoicePaid(i);
  return t;
}

// Goes through the whole list even after a hit, because each affected row that this receipt still
// holds has to be unapplied; only the first one found is returned. With appliedOnly, rows without
// an entry are skipped and a hold by another receipt on them does not matter.
TakenInvoice ReceiptApplication::takenElsewhere(bool appliedOnly) {
  TakenInvoice first;
  for (int row = 1; row <= RECORDS(OpenInvoiceQueue); ++row) {
    OpenInvoiceQueue.GET(row);
    const OpenInvoiceRow q = OpenInvoiceQueue.buffer();
    const bool applies = !zero(q.TQReceivedAmt) || !zero(q.TQDiscRetReceived);
    if (appliedOnly && !applies) continue;
    const TakenInvoice t = standing(q, !appliedOnly);
    if (!t) continue;
    // Still held here, but received on by another receipt since: what this one applies was
    // counted on what the invoice owed before, and comes off.
    if (applies && inv().CurrentReceipt == r_.ReceiptNumber) unreconcile(row);
    if (!first) first = t;
  }
  return first;
}

// Stores the row's P and S (and a write-off) on the invoice, then posts it.
void ReceiptApplication::storeEdited(int row) {
  // A row entered by hand ends the automatic spread. With the flag still set, a later
  // distributeDiscount would take the cash off every row and spread it again, losing the entry.
  amountSpread_ = false;
  OpenInvoiceQueue.GET(row);
  OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
  setStatus(q);
  OpenInvoiceQueue.PUT();
  const Decimal writeOff = q.TQWriteOff;
  postRow(q, &writeOff);
  recompute();
}

// Pays a row in full, and returns false without a change if it already carries an entry. The
// figures are read again first, so the amount taken is what is open now and not what the list
// showed.
bool ReceiptApplication::reconcile(int row) {
  amountSpread_ = false;
  OpenInvoiceQueue.GET(row);
  OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
  if (!zero(q.TQReceivedAmt) || !zero(q.TQDiscRetReceived)) return false;
  readAgain(q);
  q.TQReceivedAmt = q.TQRemainingAmount;
  q.TQRemainingAmount = 0;
  if (readInvoice(q.TQInvoiceID)) {
    const ARINV_Rec& i = inv();
    const Decimal openDiscount = D(i.Discount) - D(i.DiscountReconciled);
    // A row without a job also takes its open discount while it has not expired, and the cash
    // drops by the same sum: 100 open with 2 discount becomes 98 received and 2 discount. On a job
    // row only the remaining amount is taken and retention is left open.
    if (q.TQJobID.blank() && !zero(q.TQDiscountAmt) && i.DiscountExpires >= TODAY() && !zero(openDiscount)) {
      q.TQDiscRetReceived = openDiscount;
      q.TQReceivedAmt = D(q.TQReceivedAmt) - openDiscount;
    }
  }
  if (!zero(q.TQReceivedAmt) || !zero(q.TQDiscRetReceived)) q.TQStatus = 3;
  q.TQWriteOff = 0;
  q.TQIncrease = 0;
  OpenInvoiceQueue.PUT();
  const Decimal none(0);
  postRow(q, &none);
  recompute();
  return true;
}

// Puts both entries back to open and posts the row as zero, so postRow drops the link and frees
// the invoice if this receipt holds it. The discount returns to the remaining amount, retention on
// a job row to its own column.
bool ReceiptApplication::unreconcile(int row) {
  amountSpread_ = false;
  OpenInvoiceQueue.GET(row);
  OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
  if (zero(q.TQReceivedAmt) && zero(q.TQDiscRetReceived)) return false;
  q.TQRemainingAmount += D(q.TQReceivedAmt);
  q.TQReceivedAmt = 0;
  if (!q.TQJobID.blank()) q.TQDiscountAmt += D(q.TQDiscRetReceived);
  else q.TQRemainingAmount += D(q.TQDiscRetReceived);
  q.TQDiscRetReceived = 0;
  q.TQStatus = 1;
  q.TQWriteOff = 0;
  q.TQIncrease = 0;
  OpenInvoiceQueue.PUT();
  const Decimal none(0);
  postRow(q, &none);
  recompute();
  return true;
}

// ---- distributions -----------------------------------------------------------------------------

// A discount spread before the amount does not keep the amount from being spread: the amount
// goes over what the discounts leave open. Retention paid does.
bool ReceiptApplication::anythingApplied() {
  for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
    // Asks the invoices and not the rows, and counts only those this receipt holds.
    if (!readInvoice(q.TQInvoiceID) || inv().CurrentReceipt != r_.ReceiptNumber) continue;
    if (!zero(inv().ReceivedThisReceipt) || (jobBilling() && !zero(inv().DiscRetThisReceipt))) return true;
  }
  return false;
}

// Takes the check back off every row, the discounts staying.
void ReceiptApplication::withdrawAmount() {
  const int n = RECORDS(OpenInvoiceQueue);
  for (int row = 1; row <= n; ++row) {
    OpenInvoiceQueue.GET(row);
    OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
    // Rows without cash are skipped. A row that still has a discount stays held after posting; one
    // left with neither entry is released by postRow.
    if (zero(q.TQReceivedAmt) || !readInvoice(q.TQInvoiceID)) continue;
    q.TQRemainingAmount = D(q.TQRemainingAmount) + D(q.TQReceivedAmt);
    q.TQReceivedAmt = Decimal(0);
    setStatus(q);
    OpenInvoiceQueue.PUT();
    postRow(q);
  }
  amountSpread_ = false;
}

// Spreads the amount less retention paid in two passes. The first looks for one invoice whose open
// amount equals it exactly; the second fills invoices in list order. With 150 over invoices of 100
// and 150 the second is paid in full, while 180 finds no match and goes 100 and 80. It returns
// false and spreads nothing if cash is already applied.
bool ReceiptApplication::distributeAmount() {
  recompute();
  if (anythingApplied()) return false;
  Decimal left = D(r_.Amount) - D(r_.RetentionPaid);
  const int n = RECORDS(OpenInvoiceQueue);
  for (int pass = 1; pass <= 2 && !zero(left); ++pass) {
    for (int row = 1; row <= n && !zero(left); ++row) {
      OpenInvoiceQueue.GET(row);
      OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
      if (!readInvoice(q.TQInvoiceID)) continue;
      ARINV_Rec& i = inv();
      if (key(i.ARAccount.str()) != key(r_.ARAccount.str())) continue;
      if (invoicePaid(i)) continue;
      const bool hasJob = !i.JobID.blank();
      if (jobBilling()) {
        if (!r_.JobID.blank() && key(i.JobID.str()) != key(r_.JobID.str())) continue;
      } else if (hasJob) {
        continue;
      }
      // The cash a receipt pays goes to the amount outside retention (retention is paid as
      // retention): the same open figure in both passes.
      const Decimal open = openWithPending(i).amount;
      Decimal p;
      bool take = false;
      if (pass == 1) {
        if (open == left) {
          p = left;
          left = Decimal(0);
          take = true;
        }
      } else if (left > open) {
        p = open;
        left -= open;
        take = true;
      } else {
        p = left;
        left = Decimal(0);
        take = true;
      }
      if (!take) continue;
      // Marks the cash as spread automatically, which allows distributeDiscount to withdraw it and
      // spread it again.
      amountSpread_ = true;
      q.TQReceivedAmt = D(q.TQReceivedAmt) + p;
      q.TQRemainingAmount = D(q.TQRemainingAmount) - p;
      setStatus(q);
      OpenInvoiceQueue.PUT();
      postRow(q);
    }
  }
  recompute();
  return true;
}

// Sets each row's retention anew from the retention paid, in list order, for invoices of the
// receipt's job and account. It goes on after the money runs out: later matching rows then get 0,
// which takes back what an earlier run gave them.
void ReceiptApplication::distributeRetention() {
  Decimal left = r_.RetentionPaid;
  const int n = RECORDS(OpenInvoiceQueue);
  for (int row = 1; row <= n; ++row) {
    OpenInvoiceQueue.GET(row);
    OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
    if (!readInvoice(q.TQInvoiceID)) continue;
    ARINV_Rec& i = inv();
    if (zero(i.Retention) || key(i.ARAccount.str()) != key(r_.ARAccount.str())) continue;
    Decimal s = i.DiscRetThisReceipt;
    const Decimal openRetention = openFiguresOf(i).retention;
    if (key(i.JobID.str()) == key(r_.JobID.str()) && openRetention > Decimal(0)) {
      // Counted without this receipt's own share of the pending retention.
      const Decimal open = openRetention - (D(i.PendingRetention) - s);
      if (left > open) {
        s = open;
        left -= open;
      } else {
        s = left;
        left = Decimal(0);
      }
    }
    // The share replaces the former one, so only the difference moves the row's open retention.
    const Decimal change = s - D(q.TQDiscRetReceived);
    q.TQDiscRetReceived = s;
    q.TQDiscountAmt = D(q.TQDiscountAmt) - change;
    setStatus(q);
    OpenInvoiceQueue.PUT();
    postRow(q);
  }
  recompute();
}

void ReceiptApplication::distributeDiscount() {
  // A check the automatic distribution spread before the discount was known is spread again
  // after it, over what the discounts leave open: amount and discount then pay each invoice
  // together, the same as when the discount is typed first.
  const bool respread = amountSpread_;
  // The cash has to come off first, because the discount is limited to what the invoice still
  // owes. The flag was copied beforehand since withdrawAmount clears it, and distributeAmount
  // refuses to run while cash is applied.
  if (respread) withdrawAmount();
  Decimal left = r_.DiscountTaken;
  std::map<Long, int> rowOf;
  int at0 = 0;
  // Invoices are walked in the order of the customer and date key, not in list order, so this map
  // gives each one's 1-based row for GET. Invoices that are not in the list are passed over.
  for (const OpenInvoiceRow& q : OpenInvoiceQueue) rowOf[q.TQInvoiceID] = ++at0;
  for (Long id : invoicesOf(r_.CustomerID, true)) {
    auto at = rowOf.find(id);
    if (at == rowOf.end() || !readInvoice(id)) continue;
    ARINV_Rec& i = inv();
    if (i.CurrentReceipt != 0 && i.CurrentReceipt != r_.ReceiptNumber) continue;
    Decimal s = i.DiscRetThisReceipt;
    if (!zero(i.Discount) && D(i.DiscountReconciled) + D(i.PendingDiscounts) < D(i.Discount)) {
      // This receipt's own share counts as open again. With discount 10, 4 pending from this
      // receipt and 3 still owed, the discount allows 10 but the invoice owes only 3 + 4 = 7, so
      // at most 7 is given and the row changes by 3.
      Decimal open = D(i.Discount) - D(i.DiscountReconciled) - (D(i.PendingDiscounts) - s);
      // Never more than the invoice still owes with the cash applied to it: received plus
      // discount covers the amount at most.
      const Decimal owed = openWithPending(i).amount + s;
      if (open > owed) open = owed > Decimal(0) ? owed : Decimal(0);
      if (left <= open) {
        s = left;
        left = Decimal(0);
      } else {
        s = open;
        left -= open;
      }
    }
    // Otherwise the discount is fully taken (this receipt's share included) or the invoice has
    // no discount terms: it keeps its share, so a discount typed on it by hand stays.
    OpenInvoiceQueue.GET(at->second);
    OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
    const Decimal change = s - D(q.TQDiscRetReceived);
    q.TQDiscRetReceived = s;
    q.TQRemainingAmount = D(q.TQRemainingAmount) - change;
    setStatus(q);
    OpenInvoiceQueue.PUT();
    postRow(q);
  }
  if (respread) distributeAmount();
  recompute();
}

void ReceiptApplication::refreshAmounts() {
  recompute();
  // Turns the sums round: the receipt's amounts are set from the rows. Under job billing the
  // amount includes retention because recompute subtracts it: 90 received and 10 retention make
  // 100, and 100 - 10 - 90 leaves 0.
  r_.Amount = jobBilling() ? f_.receivedTotal + f_.discRetTotal : f_.receivedTotal;
  if (jobBilling()) r_.RetentionPaid = f_.discRetTotal;
  else r_.DiscountTaken = f_.discRetTotal;
  recompute();
}

// Leaves the increase on one invoice at most and clears it on the other rows; id 0 clears it
// everywhere. It is stored as a negative write-off, so only negative values are cleared on the
// others and a real write-off there stays. An invoice is written only when its value changes.
void ReceiptApplication::setIncrease(Long invoiceId, const Decimal& amount) {
  amountSpread_ = false;
  for (int row = 1; row <= RECORDS(OpenInvoiceQueue); ++row) {
    OpenInvoiceQueue.GET(row);
    OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
    const bool target = invoiceId != 0 && q.TQInvoiceID == invoiceId;
    q.TQIncrease = target ? amount : Decimal(0);
    OpenInvoiceQueue.PUT();
    if (!readInvoice(q.TQInvoiceID)) continue;
    const Decimal w = inv().WriteOffThisReceipt;
    if (target && w != -amount) {
      inv().WriteOffThisReceipt = -amount;
      writeInvoice();
    } else if (!target && w < Decimal(0)) {
      inv().WriteOffThisReceipt = 0;
      writeInvoice();
    }
  }
}

// ---- opening a saved receipt, releasing, cancelling ---------------------------------------------

void ReceiptApplication::openSaved() {
  // Rebuilds the per-receipt entries on the invoices from the saved links, so that a list filled
  // afterwards shows what the receipt applied. The flag is cleared because saved amounts do not
  // count as an automatic spread and must not be withdrawn as one.
  amountSpread_ = false;
  for (Long id : invoicesOf(r_.CustomerID, false)) {
    if (!readInvoice(id)) continue;
    ARINV_Rec& i = inv();
    // An invoice another receipt holds is that receipt's.
    if (i.CurrentReceipt != 0 && i.CurrentReceipt != r_.ReceiptNumber) continue;
    // A link counts only on an invoice this receipt holds. One left on a free invoice (another
    // receipt took it over and gave it back, or paid it) applies nothing: the form shows the
    // invoice open and unapplied, so applying it again holds it, and the pending amounts follow.
    if (i.CurrentReceipt == r_.ReceiptNumber && findLink(r_.ReceiptNumber, id)) {
      Decimal p = link().Amount, s;
      if (jobBilling()) {
        s = link().Retention;
        p -= s;
      } else {
        s = link().Discount;
      }
      // Only the current entries are set. The Old fields and the pending totals stay as they are,
      // since postRow works out its next change from them.
      i.ReceivedThisReceipt = p;
      i.DiscRetThisReceipt = s;
    } else if (!zero(i.ReceivedThisReceipt) || !zero(i.DiscRetThisReceipt) || !zero(i.ReceivedThisReceiptOld) ||
               !zero(i.DiscRetThisReceiptOld)) {
      i.ReceivedThisReceipt = 0;
      i.ReceivedThisReceiptOld = 0;
      i.DiscRetThisReceipt = 0;
      i.DiscRetThisReceiptOld = 0;
    } else {
      continue;
    }
    writeInvoice();
  }
}

void ReceiptApplication::dropLinksNotHeld() {
  std::vector<Long> linked;
  std::vector<std::int64_t> rows;
  linksOf(r_.ReceiptNumber, rows, &linked);
  // Both lists are bounded because they come from separate reads and the second may be shorter.
  // Links on invoices this receipt does not hold are deleted, as are links whose invoice cannot be
  // read.
  for (std::size_t n = 0; n < linked.size() && n < rows.size(); ++n) {
    if (readInvoice(linked[n]) && inv().CurrentReceipt == r_.ReceiptNumber) continue;
    if (db::removeAt<ARINVREB_Rec>(rows[n]).failed()) tell(" Deleting ARInvReB Record");
  }
}

void ReceiptApplication::releaseAll() {
  amountSpread_ = false;
  // The links first: they name every invoice the receipt applies to, whoever's customer.
  std::vector<Long> held;
  std::vector<std::int64_t> rows;
  linksOf(r_.ReceiptNumber, rows, &held);
  // The invoice ids are already in memory, so the links can go before the invoices are freed. An
  // invoice another receipt holds by now loses this receipt's link but keeps its amounts.
  removeLinks(rows);
  for (Long id : held) {
    if (!readInvoice(id) || inv().CurrentReceipt != r_.ReceiptNumber) continue;
    releaseInvoice(inv());
    writeInvoice();
  }
  FREE(OpenInvoiceQueue);
  candidates_.clear();
  recompute();
}

// Takes this receipt's entries out of the pending totals and deletes its links. CurrentReceipt is
// left standing, and by it restore can still recognise the invoice as this receipt's.
void ReceiptApplication::cancelNew() {
  for (Long id : invoicesOf(r_.CustomerID, true)) {
    if (!readInvoice(id)) continue;
    ARINV_Rec& i = inv();
    if (i.CurrentReceipt != r_.ReceiptNumber) continue;  // another receipt's work stays
    i.PendingPayments -= D(i.ReceivedThisReceipt);
    if (jobBilling()) i.PendingRetention -= D(i.DiscRetThisReceipt);
    else i.PendingDiscounts -= D(i.DiscRetThisReceipt);
    i.ReceivedThisReceipt = 0;
    i.DiscRetThisReceipt = 0;
    writeInvoice(nullptr);
  }
  std::vector<std::int64_t> rows;
  linksOf(r_.ReceiptNumber, rows, nullptr);
  removeLinks(rows);
}

// Puts the snapshot's values back on each invoice that differs from them, then brings the link
// into line. An invoice whose fields already match is skipped, link included.
void ReceiptApplication::restore() {
  const Long me = r_.ReceiptNumber;
  for (const Snap& s : snap_) {
    if (!readInvoice(s.invoiceId)) continue;
    ARINV_Rec& i = inv();
    // Only what this receipt holds, or held when the snapshot was taken, goes back: another
    // receipt's invoices are its own business.
    if (s.holder != me && i.CurrentReceipt != me) continue;
    if (D(i.PendingPayments) == s.pendingPayments && D(i.PendingRetention) == s.pendingRetention &&
        D(i.PendingDiscounts) == s.pendingDiscounts && D(i.ReceivedThisReceipt) == s.p &&
        D(i.ReceivedThisReceiptOld) == s.p0 && D(i.DiscRetThisReceipt) == s.s && D(i.DiscRetThisReceiptOld) == s.s0 &&
        D(i.WriteOffThisReceipt) == s.writeOff && i.CurrentReceipt == s.holder)
      continue;
    i.PendingPayments = s.pendingPayments;
    i.PendingRetention = s.pendingRetention;
    i.PendingDiscounts = s.pendingDiscounts;
    i.ReceivedThisReceipt = s.p;
    i.ReceivedThisReceiptOld = s.p0;
    i.DiscRetThisReceipt = s.s;
    i.DiscRetThisReceiptOld = s.s0;
    i.WriteOffThisReceipt = s.writeOff;
    i.CurrentReceipt = s.holder;
    const std::string job = i.JobID.str();
    writeInvoice();
    const bool pending = !zero(s.pendingPayments) || !zero(s.pendingRetention) || !zero(s.pendingDiscounts);
    if (findLink(me, s.invoiceId)) {
      // A link belongs only where the snapshot shows this receipt holding pending amounts. It is
      // then rewritten from them, or created if it is gone, with retention included in the amount
      // as postRow stores it; otherwise an existing link is dropped.
      if (pending && s.holder == me) {
        link().Amount = s.pendingPayments + s.pendingRetention;
        link().Discount = s.pendingDiscounts;
        link().Retention = s.pendingRetention;
        saveLink(true);
      } else {
        dropLink();
      }
    } else if (s.holder == me && pending) {
      ARINVREB_Rec& l = link();
      CLEAR(l);
      l.ReceiptNumber = me;
      l.InvoiceID = s.invoiceId;
      l.CustomerID = r_.CustomerID;
      l.JobID = job;
      l.Amount = s.pendingPayments + s.pendingRetention;
      l.Discount = s.pendingDiscounts;
      l.Retention = s.pendingRetention;
      saveLink(false);
    }
  }
}

// Checks by the sign of the receipt. A receipt of 100 with 120 applied leaves -20 and is refused;
// one of -100 with -120 applied leaves 20 and is refused too. Applying less than the amount
// passes, and a zero amount is not checked.
bool reconciledWithinReceipt(const Decimal& amount, const ReceiptFigures& f) {
  const Decimal zero(0);
  const bool beyond =
      (amount > zero && (f.amountNotYetReconciled < zero || f.discountNotYetReconciled < zero)) ||
      (amount < zero && (f.amountNotYetReconciled > zero || f.discountNotYetReconciled > zero));
  if (!beyond) return true;
  ui::MESSAGE("The receipt amount must be greater than or equal to |the sum of the reconciled items",
              "Receipt Improperly Reconciled", ui::ICON::Exclamation);
  return false;
}

}  // namespace crv::ar
