#pragma once
// The entry form of one miscellaneous receipt: money from a customer or from someone else,
// credited to a ledger account, to a job's income or to a job's cost code, applied to no
// invoice. Opened by the receipts hub like the invoice receipt form (GLOBALREQUEST, the batch
// in the ARBATCHR buffer, the receipt in the ARRCPTB buffer but for an insert); a new
// receipt's number is reserved by a row marked as being entered. It always repeats: after a
// save it stays open on a fresh receipt.
namespace crv::ar {

void UpdateARMiscRecpt();

// "Warning: Open Invoices Found": the rows of OpenInvoiceWarningQueue; only informs.
void UpdateARMiscReceiptWarning();

}  // namespace crv::ar
