#pragma once
// The customer's receipt of a card payment taken on an invoice or a receipt, printed straight
// to the receipt printer (letter paper or a 3-inch roll, one or two copies).
//
// In: ReportFilter "Invoice" (the invoice id in DECIMALVARIABLE; the ARINVB and ARCUST
// buffers when they hold it already) or anything else for the receipt in the ARRCPTB buffer
// (the receipt's job in the JCHEADER buffer); the card payment is the newest CSAUTHB row of
// that invoice or receipt. The printer comes from ReceiptPrinterName (frame/receiptprinter.h), else the key
// "ReceiptPrinter" of QYSetup.ini, else the printer dialog; the paper from
// "ReceiptPrinterPaper" ("Letter" or "Roll"). Writes no table.

namespace crv::ar {

void PrintCreditCardReceipt();

}  // namespace crv::ar
