#pragma once
// "Edit Invoices by Record Number": the unposted invoices of the batch in the ARBATCH buffer
// in record-number order, each opened for a change in the form of its type (trade invoices
// and finance charges in UpdateARInv, billings in UpdateARBill).
namespace crv::ar {

void EditByRef();

}  // namespace crv::ar
