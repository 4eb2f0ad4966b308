#pragma once
// The windows of invoice printing: the print limits of the tagged batches, the menu's entry
// to them, the reprint of a customer's posted invoices and the choice of e-mail recipients.
namespace crv::ar {

void LimitPrintInvoices();     // "Invoice Printing Limits"
void PrintInvoices();          // the menu entry: the print limits window
void LimitReprintInvoices();   // "Select Invoices to Reprint", the customer in the ARCUST buffer
void ARInvoiceEmailSelect();   // "Select Email Recipient(s)" over InvoiceEmailQueue

// What the print limits do around a run: "Both" narrowed to the kinds the tagged batches
// hold; the company's next invoice number moved forward to the run's (never back).
void narrowInvoiceTypes();
void storeNextInvoiceNumber();

}  // namespace crv::ar
