#pragma once
// The invoice batch list "Accounts Receivable Invoices": the batches on the left, the
// unposted invoices of the highlighted batch on the right, and the commands on them
// (invoice entry, tagging, printing and posting of the tagged batches).
//
// DECIMALVARIABLE names the batch to show first (read and set back to 0 on opening);
// TAGQUE is emptied on opening and holds the batches the user tags.
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

void BrowseARBatch();

// What the unposted invoices of a batch add up to (the list's total), read in one pass.
Decimal batchInvoiceTotal(Long batch);
// Whether a batch holds at least one unposted invoice.
bool batchHasInvoices(Long batch);

}  // namespace crv::ar
