#pragma once
// What the customer list decides about one customer without a window: whether its posted
// invoices and receipts stop a delete.
#include <string>
#include <string_view>

#include "platform/runtime/types.h"

namespace crv::ar {

// The list's view flags in "Corvane.ini": the digit of "Show Active Customers", then the
// digit of "Show Inactive Customers".
inline constexpr std::string_view kCustomerIniSection = "Quillon Corvane";
inline constexpr std::string_view kCustomerIniKey = "ARCustomers";

enum class InvoiceState {
  None,    // no posted invoice
  Closed,  // posted invoices, none open
  Open,    // an open invoice (the walk stopped at the first)
  Unreadable,  // the invoices could not be read (reported)
};
// The customer's posted invoices (ARINV) in ARI:KEYCUSTOMERID order, stopping at the first
// whose pay status is 'O'. ARINV must be open; the ARINV buffer is left on the last row read.
InvoiceState customerInvoiceState(Long customerId);

enum class ReceiptState {
  None,          // no posted receipt
  Reconciled,    // posted receipts, every one applied in full (or miscellaneous)
  Unreconciled,  // a receipt whose amount or retention is not all applied
  Unreadable,    // the receipts or their links could not be read (reported)
};
// The customer's posted receipts (ARRCPT) in ARR:KEYCUSTOMERID order, each but the
// miscellaneous ones against its links (ARINVREC): unreconciled when the amount less the
// links' amounts received, or the retention paid less the links' retention received, is not
// zero. Stops at the first unreconciled receipt. ARRCPT and ARINVREC must be open.
ReceiptState customerReceiptState(Long customerId);

}  // namespace crv::ar
