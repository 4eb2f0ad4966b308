#include "platform/suite/crvmisc/invoicestatus.h"

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"

namespace crv {

namespace {

// What is still open of `total` when `open` is left: a credit (a negative total) stays open
// while below 0, a charge while above 0; going past 0 the other way is covered, not owed.
Decimal remaining(const Decimal& total, const Decimal& open) {
  if (total < Decimal(0)) return open < Decimal(0) ? open : Decimal(0);
  return open > Decimal(0) ? open : Decimal(0);
}

}  // namespace

Decimal InvoiceSettlement::balance() const { return openAmount + openRetention; }

InvoiceSettlement settlementOf(const ARINV_Rec& invoice, bool withPending) {
  const Decimal amount = invoice.Amount;
  const Decimal retention = invoice.Retention;
  Decimal received = Decimal(invoice.AmountReconciled) - Decimal(invoice.RetentionReconciled);
  Decimal discount = invoice.DiscountReconciled;
  Decimal retentionIn = Decimal(invoice.RetentionReconciled) + Decimal(invoice.RetentionBillingsApplied);
  if (withPending) {
    received = received + Decimal(invoice.PendingPayments);
    discount = discount + Decimal(invoice.PendingDiscounts);
    retentionIn = retentionIn + Decimal(invoice.PendingRetention);
  }
  InvoiceSettlement s;
  s.openAmount = remaining(amount - retention, amount - retention - received - discount);
  s.openRetention = remaining(retention, retention - retentionIn);
  return s;
}

bool customerBalance(Long customerId, CustomerBalance& out) {
  out = CustomerBalance{};
  // Read through a buffer of our own so the caller's ARINV buffer and walk stay as they were.
  static thread_local ARINV_Rec row;
  const db::File walk(row);
  if (!db::isOpen(walk) && !OPEN(walk)) return false;
  CLEAR(row, -1);
  row.CustomerID = customerId;
  if (!SET(row.KEYCUSTOMERID, row.KEYCUSTOMERID)) return false;
  while (NEXT(walk)) {
    if (row.CustomerID != customerId) break;
    if (row.Voided) continue;
    const InvoiceSettlement s = settlementOf(row);
    if (s.paid()) continue;
    ++out.openInvoices;
    out.balance = out.balance + s.balance();
    if (row.Type == 4) out.financeCharge = out.financeCharge + s.balance();
  }
  if (ERRORCODE() != 0 && ERRORCODE() != Err::RecordNotAvailable) return false;
  clearError();
  return true;
}

bool refreshCustomerBalance(Long customerId) {
  CustomerBalance b;
  if (!customerBalance(customerId, b)) return false;
  static thread_local ARCUST_Rec cust;
  const db::File file(cust);
  if (!db::isOpen(file) && !OPEN(file)) return false;
  CLEAR(cust);
  cust.CustomerID = customerId;
  if (!GET(file, cust.KEYCUSTOMERID)) return false;
  cust.CurrentBalance = b.balance;
  cust.CurrentFinanceCharge = b.financeCharge;
  return PUT(file);
}

}  // namespace crv
