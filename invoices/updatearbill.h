#pragma once
// The form of a progress billing (type 2) or a final retention billing (type 3) of an
// unposted invoice batch: one ARINVB row. Opened by the batch list with GLOBALREQUEST Insert,
// Change or View, INVMOD.InvoiceType 2 or 3 and the batch in the ARBATCH buffer (the row in
// ARINVB for Change and View). GLOBALRESPONSE RequestCompleted when the billing was saved;
// INVMOD.InvoiceAdded 1 after a new one.
//
// A final retention billing assigns its amount to the job's invoices that still carry
// unbilled retention; its retention lines (ARRETRECB) are written with the billing and always
// add up to its amount. Cancelling gives the invoices back exactly what the billing set.
namespace crv::ar {

void UpdateARBill();

}  // namespace crv::ar
