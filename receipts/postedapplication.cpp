#include "receipts/postedapplication.h"

#include <cstdlib>
#include <span>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"

namespace crv::receipts {

namespace {

using posting::fileOf;
using posting::openedFileOf;
using posting::own;

Decimal D(const Decimal& d) { return d; }
bool zero(const Decimal& d) { return d.isZero(); }

// The invoice's balances the form looks at.
Decimal openOfAmount(const ARINV_Rec& i) { return D(i.Amount) - D(i.AmountReconciled) - D(i.DiscountReconciled); }
Decimal openNetOfRetention(const ARINV_Rec& i) {
  return D(i.Amount) - D(i.AmountReconciled) - D(i.Retention) + D(i.RetentionReconciled) + D(i.RetentionBillingsApplied);
}
Decimal openRetention(const ARINV_Rec& i) {
  return D(i.Retention) - D(i.RetentionReconciled) - D(i.RetentionBillingsApplied);
}
bool atLeastOne(const Decimal& d) { return (d < Decimal(0) ? Decimal(0) - d : d) >= Decimal(1); }

void report(const std::string& suffix) { ui::MESSAGE(std::string(CLIP(ERROR())) + suffix); }

bool begin() {
  const db::File fs[] = {fileOf<ARINV_Rec>(), fileOf<ARINVREC_Rec>()};
  if (LOGOUT(5, std::span<const db::File>(fs, 2))) return true;
  report(" Saving ARInv");
  ROLLBACK();
  return false;
}
bool end(bool ok) {
  if (ok && COMMIT()) return true;
  if (ok) report(" Saving ARInv");
  ROLLBACK();
  return false;
}

// The fields a recording changes on an invoice.
void copyApplication(ARINV_Rec& to, const ARINV_Rec& from) {
  to.PendingPayments = from.PendingPayments;
  to.PendingDiscounts = from.PendingDiscounts;
  to.PendingRetention = from.PendingRetention;
  to.CurrentReceipt = from.CurrentReceipt;
  to.ReceivedThisReceipt = from.ReceivedThisReceipt;
  to.DiscRetThisReceipt = from.DiscRetThisReceipt;
  to.ReceivedThisReceiptOld = from.ReceivedThisReceiptOld;
  to.DiscRetThisReceiptOld = from.DiscRetThisReceiptOld;
  to.WriteOffThisReceipt = from.WriteOffThisReceipt;
}

void copyAmounts(ARINVREC_Rec& to, const ARINVREC_Rec& from) {
  to.AmountReceived = from.AmountReceived;
  to.DiscountTaken = from.DiscountTaken;
  to.RetentionReceived = from.RetentionReceived;
}

}  // namespace

PostedReceiptApplication::PostedReceiptApplication(const ARRCPT_Rec& r)
    : number_(r.ReceiptNumber), customer_(r.CustomerID), jobBilling_(r.ProgressBillingReceipt != 0),
      arAccount_(r.ARAccount.clip()) {
  openedFileOf<ARINV_Rec>();
  openedFileOf<ARINVREC_Rec>();
}

bool PostedReceiptApplication::readInvoice(Long id) {
  ARINV_Rec& i = own<ARINV_Rec>();
  CLEAR(i);
  i.InvoiceID = id;
  return GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID);
}

bool PostedReceiptApplication::readLink(Long id, std::int64_t& position) {
  ARINVREC_Rec& l = own<ARINVREC_Rec>();
  CLEAR(l);
  l.InvoiceID = id;
  l.ReceiptNumber = number_;
  const bool found = GET(fileOf<ARINVREC_Rec>(), l.KEYINVOICEID);
  position = found ? POSITION(fileOf<ARINVREC_Rec>()) : 0;
  clearError();
  return found;
}

// Positions first, then each row read again: a write never moves the walk.
std::vector<std::int64_t> PostedReceiptApplication::customerInvoices() {
  ARINV_Rec& i = own<ARINV_Rec>();
  CLEAR(i, -1);
  i.CustomerID = customer_;
  std::vector<std::int64_t> rows;
  posting::rowsFrom(i, i.KEYCUSTOMERID, [&] { return i.CustomerID == customer_; }, rows);
  return rows;
}

void PostedReceiptApplication::fillBlankAccounts() {
  std::string account = arAccount_;
  if (account.empty()) {
    SYSTEMS_Rec& s = own<SYSTEMS_Rec>();
    openedFileOf<SYSTEMS_Rec>();
    CLEAR(s);
    if (SET(s.KEYRECORDID) && NEXT(fileOf<SYSTEMS_Rec>())) account = s.ARAccount.clip();
    clearError();
  }
  if (account.empty()) return;
  ARINV_Rec& i = own<ARINV_Rec>();
  for (std::int64_t pos : customerInvoices()) {
    if (!GET(fileOf<ARINV_Rec>(), pos) || !i.ARAccount.blank()) continue;
    i.ARAccount = account;
    if (!PUT(fileOf<ARINV_Rec>())) report(" Saving ARInv Record " + std::to_string(ERRORCODE()));
  }
  clearError();
}

void PostedReceiptApplication::clearClosedInvoices() {
  ARINV_Rec& i = own<ARINV_Rec>();
  for (std::int64_t pos : customerInvoices()) {
    if (!GET(fileOf<ARINV_Rec>(), pos)) continue;
    // Figures of an invoice a receipt holds are that receipt's live application: never
    // stale, so never cleared here.
    if (i.CurrentReceipt != 0) continue;
    const bool closed = zero(D(i.Amount) - D(i.AmountReconciled)) ||
                        (zero(openRetention(i)) && (!zero(i.RetentionReconciled) || !zero(i.Retention)));
    if (!closed || (zero(i.ReceivedThisReceipt) && zero(i.DiscRetThisReceipt))) continue;
    i.ReceivedThisReceipt = 0;
    i.DiscRetThisReceipt = 0;
    i.ReceivedThisReceiptOld = 0;
    i.DiscRetThisReceiptOld = 0;
    if (!PUT(fileOf<ARINV_Rec>()) && ERRORCODE() != 33) report(" Saving ARInv Record " + std::to_string(ERRORCODE()));
  }
  clearError();
}

std::vector<Long> PostedReceiptApplication::openInvoiceIds() {
  std::vector<Long> ids;
  ARINV_Rec& i = own<ARINV_Rec>();
  CLEAR(i, -1);
  i.CustomerID = customer_;
  if (SET(i.KEYCUSTOMERID, i.KEYCUSTOMERID)) {
    while (NEXT(fileOf<ARINV_Rec>()) && i.CustomerID == customer_) {
      if (!i.Posted || (i.CurrentReceipt != 0 && i.CurrentReceipt != number_)) continue;
      if (atLeastOne(openOfAmount(i)) || atLeastOne(openNetOfRetention(i)) || atLeastOne(openRetention(i)))
        ids.push_back(i.InvoiceID);
    }
  }
  clearError();
  return ids;
}

PostedReceiptApplication::Change PostedReceiptApplication::record(Long invoiceId, const Decimal& received,
                                                                 const Decimal& discRet, bool clearWriteOff) {
  Change out;
  if (!begin()) return out;
  ARINV_Rec& i = own<ARINV_Rec>();
  ARINVREC_Rec& l = own<ARINVREC_Rec>();
  if (!readInvoice(invoiceId)) {
    report(" Getting ARInv");
    end(false);
    return out;
  }
  // Another receipt's application is never written over.
  if (i.CurrentReceipt != 0 && i.CurrentReceipt != number_) {
    end(false);
    return out;
  }
  std::int64_t linkAt = 0;
  const bool linked = readLink(invoiceId, linkAt);
  if (!touched_.count(invoiceId)) {
    Before b{i, std::nullopt};
    if (linked) b.link = l;
    touched_.emplace(invoiceId, b);
    order_.push_back(invoiceId);
  }
  const bool held = i.CurrentReceipt == number_;
  const Decimal ro = held ? D(i.ReceivedThisReceiptOld) : Decimal(0);
  const Decimal dOld = held ? D(i.DiscRetThisReceiptOld) : Decimal(0);
  // What the link held before this receipt's pending application.
  const Decimal pp = held ? D(i.PendingPayments) : Decimal(0);
  const Decimal pd = held ? D(i.PendingDiscounts) : Decimal(0);
  const Decimal pr = held ? D(i.PendingRetention) : Decimal(0);
  const Decimal baseAmount = linked ? D(l.AmountReceived) - pp - pr : Decimal(0);
  const Decimal baseDiscount = linked ? D(l.DiscountTaken) - pd : Decimal(0);
  const Decimal baseRetention = linked ? D(l.RetentionReceived) - pr : Decimal(0);

  const bool applies = !zero(received) || !zero(discRet);
  i.ReceivedThisReceipt = received;
  i.DiscRetThisReceipt = discRet;
  if (clearWriteOff) i.WriteOffThisReceipt = 0;
  if (applies) {
    i.PendingPayments = received;
    i.PendingDiscounts = jobBilling_ ? Decimal(0) : discRet;
    i.PendingRetention = jobBilling_ ? discRet : Decimal(0);
    i.CurrentReceipt = number_;
    i.ReceivedThisReceiptOld = received;
    i.DiscRetThisReceiptOld = discRet;
  } else {
    i.PendingPayments = 0;
    i.PendingDiscounts = 0;
    i.PendingRetention = 0;
    i.CurrentReceipt = 0;
    i.ReceivedThisReceiptOld = 0;
    i.DiscRetThisReceiptOld = 0;
  }
  const Decimal linkAmount = baseAmount + D(i.PendingPayments) + D(i.PendingRetention);
  const Decimal linkDiscount = baseDiscount + D(i.PendingDiscounts);
  const Decimal linkRetention = baseRetention + D(i.PendingRetention);
  const std::string jobId = i.JobID.clip();
  if (!PUT(fileOf<ARINV_Rec>())) {
    report(" Saving ARInv Record " + std::to_string(ERRORCODE()));
    end(false);
    return out;
  }
  bool ok = true;
  const bool empty = zero(linkAmount) && zero(linkDiscount) && zero(linkRetention);
  if (linked) {
    ok = GET(fileOf<ARINVREC_Rec>(), linkAt);
    if (ok && empty) {
      if (!(ok = DELETE(fileOf<ARINVREC_Rec>()))) report(" Deleting ARInvRec");
    } else if (ok) {
      l.AmountReceived = linkAmount;
      l.DiscountTaken = linkDiscount;
      l.RetentionReceived = linkRetention;
      if (!(ok = PUT(fileOf<ARINVREC_Rec>()))) report(" Saving ARInvRec");
    } else {
      report(" Saving ARInvRec");
    }
  } else if (!empty) {
    CLEAR(l);
    l.ReceiptNumber = number_;
    l.InvoiceID = invoiceId;
    l.CustomerID = customer_;
    l.JobID = jobId;
    l.AmountReceived = linkAmount;
    l.DiscountTaken = linkDiscount;
    l.RetentionReceived = linkRetention;
    if (!(ok = ADD(fileOf<ARINVREC_Rec>()))) report(" Inserting ARInvRec");
  }
  if (!end(ok)) return out;
  out.ok = true;
  out.received = received - ro;
  out.discRet = discRet - dOld;
  return out;
}

bool PostedReceiptApplication::backOut() {
  if (touched_.empty()) return true;
  if (!begin()) return false;
  ARINV_Rec& i = own<ARINV_Rec>();
  ARINVREC_Rec& l = own<ARINVREC_Rec>();
  bool ok = true;
  for (Long id : order_) {
    const Before& b = touched_.at(id);
    if (readInvoice(id)) {
      copyApplication(i, b.invoice);
      if (!(ok = PUT(fileOf<ARINV_Rec>()))) {
        report(" Saving ARInv");
        break;
      }
    }
    clearError();
    std::int64_t at = 0;
    const bool linked = readLink(id, at);
    if (linked && b.link) {
      ok = GET(fileOf<ARINVREC_Rec>(), at);
      if (ok) {
        copyAmounts(l, *b.link);
        ok = PUT(fileOf<ARINVREC_Rec>());
      }
      if (!ok) report(" Saving ARInvRec");
    } else if (linked) {
      ok = GET(fileOf<ARINVREC_Rec>(), at) && DELETE(fileOf<ARINVREC_Rec>());
      if (!ok) report(" Deleting ARInvRec");
    } else if (b.link) {
      l = *b.link;
      if (!(ok = ADD(fileOf<ARINVREC_Rec>()))) report(" Inserting ARInvRec");
    }
    if (!ok) break;
  }
  if (!end(ok)) return false;
  touched_.clear();
  order_.clear();
  return true;
}

}  // namespace crv::receipts
