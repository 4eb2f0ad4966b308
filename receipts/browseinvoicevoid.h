#pragma once
// "Automatic Invoice/Receipt Voiding": the posted invoices that nothing has been received
// against and the posted receipts not yet voided, on two tabs; the tagged rows go to the void
// posting runs (with the voiding options asked first) and afterwards the batch that received
// copies is shown.
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arinv.h"

namespace crv::ar {

void BrowseInvoiceVoid();

// Of each run of consecutive posted receipts (in the table's own order) that carry one
// non-zero void id, the first keeps it and the others get 0 again. Answers how many rows it
// changed. Runs in its own transaction.
int repairVoidIds();

// Whether a posted invoice may be offered for voiding: nothing reconciled, nothing pending,
// an amount other than 0.
bool voidableInvoice(const ARINV_Rec& invoice);

}  // namespace crv::ar
