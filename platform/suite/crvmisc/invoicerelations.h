#pragma once
// The relations of the invoice files, for the relation managers: what goes with a batch
// invoice and with a posted invoice when it is deleted, and what follows a change of its key.
//
// - ARBATCH -> ARINVB (batch number): a new batch number takes the batch's invoices along in
//   the same transaction; a batch that still holds invoices cannot be deleted (its invoices go
//   first, with their stock and card work undone).
// - ARINVB -> ARDETB, ARINVC, ARRETRECB, notes and attachments (owner "ARInvB"): deleted with
//   the invoice.
// - ARINV -> ARDETAIL, ARINVC, notes and attachments (owner "ARInv"): deleted with the posted
//   invoice; a posted invoice that receipts were applied to (ARINVREC) cannot be deleted.
// Commission rows belong to whichever invoice file holds their id: batch and posted invoices
// share one id sequence.
namespace crv {

// Adds the relations (again: replaces them). Call before the attachment hooks are set.
void registerInvoiceRelations();

}  // namespace crv
