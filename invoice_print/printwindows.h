#pragma once
// The windows of invoice printing: the print limits of the tagged batches, the menu's entry
// to them, the reprint of a customer's posted invoices and the choice of e-mail recipients.
namespace crv::ar {

void LimitPrintInvoices();     // "Invoice Printing Limits"
void PrintInvoices();          // the menu entry: the print limits window
void LimitReprintInvoices();   // "Select Invoices to Reprint", the customer in the ARCUST buffer
void ARInvoiceEmailSelect();   // "Select Email Recipient(s)" over InvoiceEmailQueue

}  // namespace crv::ar
