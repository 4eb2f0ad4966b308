#pragma once
// "Changing a Receipt" for a posted receipt: its open amount applied to the customer's posted
// invoices, one row at a time; each change is written at once as a pending application
// (receipts/postedapplication.h). OK keeps the applications for the reconciliation posting
// and saves the receipt row (only its Job Billing Receipt flag can change); any other end
// gives back every invoice and link the form changed. The receipt's files are on the
// Attachments tab.
//
// In: GLOBALREQUEST ChangeRecord, the receipt in the ARRCPT buffer, PostedReceiptMode 1 and
// the open amounts of the reconciliation list's row (ReconcileRowAmount and the others) —
// the form then works on them instead of the receipt's full amounts. Out: GLOBALRESPONSE
// RequestCompleted after OK.
//
// Everything the form works with (its invoice list, the amounts not yet reconciled, the
// sort) is its own: two of these windows, or one beside a receipt-entry form, never share it.
namespace crv::ar {

void ReconcileARRecpt();

}  // namespace crv::ar
