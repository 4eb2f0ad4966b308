#include "receipts/reconcile.h"

#include <algorithm>
#include <map>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postreceipts.h"

namespace crv::receipts {

namespace {

using posting::fileOf;
using posting::openedFileOf;
using posting::own;

struct Link {
  std::int64_t position = 0;
  ARINVREC_Rec row;
};

std::vector<Link> linksOf(Long receipt) {
  std::vector<Link> out;
  ARINVREC_Rec& l = own<ARINVREC_Rec>();
  const db::File f = openedFileOf<ARINVREC_Rec>();
  CLEAR(l, -1);
  l.ReceiptNumber = receipt;
  if (SET(l.KEYRECEIPTNUMBER, l.KEYRECEIPTNUMBER)) {
    while (NEXT(f) && l.ReceiptNumber == receipt) out.push_back({POSITION(f), l});
  }
  clearError();
  return out;
}

// The invoice of a link into this file's own buffer when the receipt holds it.
bool heldInvoice(Long invoiceId, Long receipt) {
  ARINV_Rec& i = own<ARINV_Rec>();
  openedFileOf<ARINV_Rec>();
  CLEAR(i);
  i.InvoiceID = invoiceId;
  const bool held = GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID) && i.CurrentReceipt == receipt;
  clearError();
  return held;
}

void freeInvoice(ARINV_Rec& i) {
  i.PendingPayments = 0;
  i.PendingDiscounts = 0;
  i.PendingRetention = 0;
  i.CurrentReceipt = 0;
  i.ReceivedThisReceipt = 0;
  i.DiscRetThisReceipt = 0;
  i.ReceivedThisReceiptOld = 0;
  i.DiscRetThisReceiptOld = 0;
  i.RetentionToBePosted = 0;
}

// The receipt's own transaction over the files these steps write.
bool begin() {
  const db::File fs[] = {openedFileOf<ARINV_Rec>(), openedFileOf<ARINVREC_Rec>(), openedFileOf<ARRCPT_Rec>()};
  if (LOGOUT(5, std::span<const db::File>(fs, 3))) return true;
  ROLLBACK();
  return false;
}
bool end(bool ok) {
  if (ok && COMMIT()) return true;
  ROLLBACK();
  return false;
}

}  // namespace

bool holdsPending(Long receipt) {
  for (const Link& l : linksOf(receipt))
    if (heldInvoice(l.row.InvoiceID, receipt)) return true;
  return false;
}

std::vector<ReconcileRow> loadReconcileRows() {
  std::vector<ReconcileRow> rows;
  ARRCPT_Rec& r = own<ARRCPT_Rec>();
  const db::File rf = openedFileOf<ARRCPT_Rec>();
  std::vector<ARRCPT_Rec> receipts;
  SET(rf);
  while (NEXT(rf)) {
    if (!r.Posted || r.MiscReceipt == 1 || r.VoidID != 0 || !Decimal(r.RefundAmount).isZero()) continue;
    receipts.push_back(r);
  }
  clearError();
  // Refund checks already written, by receipt.
  std::map<Long, Decimal> refunded;
  {
    GLTRANSGROUP_Rec& g = own<GLTRANSGROUP_Rec>();
    const db::File gf = openedFileOf<GLTRANSGROUP_Rec>();
    SET(gf);
    while (NEXT(gf))
      if (g.ReceiptNumber != 0) refunded[g.ReceiptNumber] += Decimal(g.CheckAmount);
    clearError();
  }
  for (const ARRCPT_Rec& rc : receipts) {
    ReconcileRow row;
    row.receiptNumber = rc.ReceiptNumber;
    row.amount = rc.Amount;
    row.retention = rc.RetentionPaid;
    row.discount = rc.DiscountTaken;
    bool held = false;
    for (const Link& l : linksOf(rc.ReceiptNumber)) {
      row.amount -= Decimal(l.row.AmountReceived);
      row.retention -= Decimal(l.row.RetentionReceived);
      row.discount -= Decimal(l.row.DiscountTaken);
      if (heldInvoice(l.row.InvoiceID, rc.ReceiptNumber)) {
        // What is pending is in the link and not yet applied: it counts as open.
        const ARINV_Rec& i = own<ARINV_Rec>();
        held = true;
        row.amount += Decimal(i.PendingPayments) + Decimal(i.PendingRetention);
        row.retention += Decimal(i.PendingRetention);
        row.discount += Decimal(i.PendingDiscounts);
      }
    }
    if (auto it = refunded.find(rc.ReceiptNumber); it != refunded.end()) row.amount -= it->second;
    if (row.amount.isZero() && row.retention.isZero() && !held) continue;
    row.tag = held ? 1 : 0;
    row.customerId = rc.CustomerID;
    row.jobId = rc.JobID.clip();
    row.receiptDate = rc.ReceiptDate;
    ARCUST_Rec& c = own<ARCUST_Rec>();
    openedFileOf<ARCUST_Rec>();
    CLEAR(c);
    c.CustomerID = rc.CustomerID;
    if (GET(fileOf<ARCUST_Rec>(), c.KEYCUSTOMERID)) row.name = std::string(c.CustomerName.clip()).substr(0, 40);
    clearError();
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const ReconcileRow& a, const ReconcileRow& b) { return a.receiptNumber < b.receiptNumber; });
  return rows;
}

bool backOutPending(Long receipt) {
  if (!begin()) return false;
  bool ok = true;
  const db::File lf = fileOf<ARINVREC_Rec>();
  for (const Link& l : linksOf(receipt)) {
    if (!heldInvoice(l.row.InvoiceID, receipt)) continue;
    ARINV_Rec& i = own<ARINV_Rec>();
    const Decimal payments = i.PendingPayments, discounts = i.PendingDiscounts, retention = i.PendingRetention;
    freeInvoice(i);
    if (!(ok = PUT(fileOf<ARINV_Rec>()))) break;
    ARINVREC_Rec& k = own<ARINVREC_Rec>();
    if (!(ok = GET(lf, l.position))) break;
    k.AmountReceived -= payments + retention;
    k.DiscountTaken -= discounts;
    k.RetentionReceived -= retention;
    if (Decimal(k.AmountReceived).isZero() && Decimal(k.DiscountTaken).isZero() && Decimal(k.RetentionReceived).isZero())
      ok = DELETE(lf);
    else
      ok = PUT(lf);
    if (!ok) break;
  }
  return end(ok);
}

ReconcilePosting postReconciliation(Long receipt) {
  ReconcilePosting out;
  ARRCPT_Rec& r = own<ARRCPT_Rec>();
  openedFileOf<ARRCPT_Rec>();
  CLEAR(r);
  r.ReceiptNumber = receipt;
  if (!GET(fileOf<ARRCPT_Rec>(), r.KEYRECEIPTNUMBER)) return out;
  const ARRCPT_Rec rc = r;
  if (!begin()) return out;
  out.openAmount = rc.Amount;
  out.openRetention = rc.RetentionPaid;
  out.openDiscount = rc.DiscountTaken;
  bool ok = true;
  const db::File lf = fileOf<ARINVREC_Rec>();
  for (const Link& l : linksOf(receipt)) {
    out.openAmount -= Decimal(l.row.AmountReceived);
    out.openRetention -= Decimal(l.row.RetentionReceived);
    out.openDiscount -= Decimal(l.row.DiscountTaken);
    if (heldInvoice(l.row.InvoiceID, receipt)) {
      ARINV_Rec& i = own<ARINV_Rec>();
      i.AmountReconciled += Decimal(i.PendingPayments) + Decimal(i.PendingRetention);
      i.DiscountReconciled += Decimal(i.PendingDiscounts);
      i.RetentionReconciled += Decimal(i.PendingRetention);
      freeInvoice(i);
      i.PayStatusFlag = payStatusOf(i);
      i.PaidDate = rc.ReceiptDate;
      i.CheckNo = std::string(rc.CheckNumber.clip()).substr(0, 10);
      if (!(ok = PUT(fileOf<ARINV_Rec>()))) break;
    }
    ARINVREC_Rec& k = own<ARINVREC_Rec>();
    if (!(ok = GET(lf, l.position))) break;
    k.FiscalPeriod = rc.FPPosted;
    if (!(ok = PUT(lf))) break;
  }
  out.ok = end(ok);
  return out;
}

namespace {

std::vector<std::int64_t> linkPositions(Long id, bool byInvoice) {
  std::vector<std::int64_t> out;
  ARINVREC_Rec& l = own<ARINVREC_Rec>();
  const db::File f = openedFileOf<ARINVREC_Rec>();
  CLEAR(l, -1);
  if (byInvoice) l.InvoiceID = id;
  else l.ReceiptNumber = id;
  const bool set = byInvoice ? SET(l.KEYINVOICEID, l.KEYINVOICEID) : SET(l.KEYRECEIPTNUMBER, l.KEYRECEIPTNUMBER);
  if (set) {
    while (NEXT(f) && (byInvoice ? l.InvoiceID : l.ReceiptNumber) == id) out.push_back(POSITION(f));
  }
  clearError();
  return out;
}

}  // namespace

bool unreconcileInvoices(const std::vector<Long>& invoiceIds) {
  if (!begin()) return false;
  bool ok = true;
  const db::File lf = fileOf<ARINVREC_Rec>();
  for (Long id : invoiceIds) {
    ARINV_Rec& i = own<ARINV_Rec>();
    CLEAR(i);
    i.InvoiceID = id;
    if (!GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID)) {
      clearError();
      continue;  // gone since it was tagged
    }
    for (std::int64_t pos : linkPositions(id, true)) {
      if (!(ok = GET(lf, pos) && DELETE(lf))) break;
    }
    if (!ok) break;
    CLEAR(i);
    i.InvoiceID = id;
    if (!(ok = GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID))) break;
    i.AmountReconciled = i.RetentionBillingsApplied;
    i.DiscountReconciled = 0;
    i.RetentionReconciled = 0;
    i.PaidDate = 0;
    i.PrePaid = 0;
    i.PayStatusFlag = "O";
    freeInvoice(i);
    i.WriteOffThisReceipt = 0;
    if (!(ok = PUT(fileOf<ARINV_Rec>()))) break;
  }
  return end(ok);
}

bool unreconcileReceipts(const std::vector<Long>& receiptNumbers) {
  if (!begin()) return false;
  bool ok = true;
  const db::File lf = fileOf<ARINVREC_Rec>();
  for (Long n : receiptNumbers) {
    for (std::int64_t pos : linkPositions(n, false)) {
      if (!(ok = GET(lf, pos))) break;
      const ARINVREC_Rec link = own<ARINVREC_Rec>();
      ARINV_Rec& i = own<ARINV_Rec>();
      CLEAR(i);
      i.InvoiceID = link.InvoiceID;
      if (GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID)) {
        if (i.CurrentReceipt == n) {
          // What is pending is part of the link that goes: it goes with it.
          i.AmountReconciled += Decimal(i.PendingPayments) + Decimal(i.PendingRetention);
          i.DiscountReconciled += Decimal(i.PendingDiscounts);
          i.RetentionReconciled += Decimal(i.PendingRetention);
          freeInvoice(i);
        }
        i.AmountReconciled -= Decimal(link.AmountReceived);
        i.DiscountReconciled -= Decimal(link.DiscountTaken);
        i.RetentionReconciled -= Decimal(link.RetentionReceived);
        i.PayStatusFlag = payStatusOf(i);
        if (!invoicePaid(i)) i.PrePaid = 0;
        if (Decimal(i.AmountReconciled).isZero() && Decimal(i.DiscountReconciled).isZero() &&
            Decimal(i.RetentionReconciled).isZero())
          i.PaidDate = 0;
        if (!(ok = PUT(fileOf<ARINV_Rec>()))) break;
      }
      clearError();
      if (!(ok = GET(lf, pos) && DELETE(lf))) break;
    }
    if (!ok) break;
  }
  return end(ok);
}

bool postRefund(Long receipt, const Decimal& amount, Long glBatch, std::string& error) {
  if (amount <= Decimal(0)) {
    error = "Receipt " + std::to_string(receipt) + " has nothing open to refund.";
    return false;
  }
  for (const db::File& f : {openedFileOf<SYSTEMS_Rec>(), openedFileOf<GLBATCH_Rec>(), openedFileOf<GLFISCAL_Rec>(),
                            openedFileOf<ARCUST_Rec>(), openedFileOf<GLTRANSGROUP_Rec>(), openedFileOf<GLTRANSB_Rec>(),
                            openedFileOf<ARRCPT_Rec>()})
    (void)f;
  SYSTEMS_Rec& s = own<SYSTEMS_Rec>();
  CLEAR(s);
  if (!SET(s.KEYRECORDID) || !NEXT(fileOf<SYSTEMS_Rec>())) CLEAR(s);
  clearError();
  if (s.RefundsPayable.blank()) {
    error = "No Refunds Payable account is set up.";
    return false;
  }
  GLBATCH_Rec& b = own<GLBATCH_Rec>();
  CLEAR(b);
  b.BatchID = static_cast<UShort>(glBatch);
  if (glBatch <= 0 || glBatch > 65535 || !GET(fileOf<GLBATCH_Rec>(), b.KEYBATCHID)) {
    clearError();
    error = "General ledger batch " + std::to_string(glBatch) + " is not on file.";
    return false;
  }
  const db::File fs[] = {fileOf<ARRCPT_Rec>(), fileOf<GLTRANSGROUP_Rec>(), fileOf<GLTRANSB_Rec>()};
  if (!LOGOUT(5, std::span<const db::File>(fs, 3))) {
    ROLLBACK();
    error = std::string(CLIP(ERROR()));
    return false;
  }
  ARRCPT_Rec& r = own<ARRCPT_Rec>();
  CLEAR(r);
  r.ReceiptNumber = receipt;
  bool ok = GET(fileOf<ARRCPT_Rec>(), r.KEYRECEIPTNUMBER) && r.VoidID == 0 && Decimal(r.RefundAmount).isZero();
  if (ok) {
    r.RefundAmount = amount;
    r.RefundBatch = glBatch;
    const RefundCheck check{receipt, r.CustomerID, glBatch, r.FPPosted, amount};
    ok = PUT(fileOf<ARRCPT_Rec>()) && writeRefundCheck(check);
  }
  if (!ok) {
    error = ERRORCODE() ? std::string(CLIP(ERROR())) : "Receipt " + std::to_string(receipt) + " cannot be refunded.";
    ROLLBACK();
    return false;
  }
  if (!COMMIT()) {
    error = std::string(CLIP(ERROR()));
    ROLLBACK();
    return false;
  }
  return true;
}

}  // namespace crv::receipts
