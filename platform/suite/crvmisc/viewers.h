#pragma once
// Read-only views of posted documents that the module's lists open. Each shows the record
// the caller left in the table's buffer, with its lines, and writes nothing; the caller's
// buffers are as it left them afterwards.
namespace crv {

// `OVVIEWARINV` "View Posted Invoice": the invoice in the ARINV buffer: its header, amounts
// and open balance, its lines (ARDETAIL) and the receipts applied to it (ARINVREC).
void OVVIEWARINV();

// `OVVIEWARRCPT` "View Posted Receipt": the receipt in the ARRCPT buffer and the invoices it
// paid (ARINVREC).
void OVVIEWARRCPT();

}  // namespace crv
