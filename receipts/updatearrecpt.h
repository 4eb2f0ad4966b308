#pragma once
// The entry form of one invoice receipt, applied to the customer's open posted invoices.
// Opened by the receipts hub with InsertRecord, ChangeRecord, DeleteRecord or ViewRecord in
// GLOBALREQUEST, the batch in the ARBATCHR buffer and, but for an insert, the receipt in the
// ARRCPTB buffer. GLOBALRESPONSE RequestCompleted when a receipt was saved (or deleted).
//
// A new receipt's number is reserved by a row at once (marked as being entered, so the
// posting run leaves it alone and the hub's repair never frees its invoices); OK writes the
// receipt over it, any other end removes it and gives back what the receipt applied.
namespace crv::ar {

void UpdateARRecpt();

}  // namespace crv::ar
