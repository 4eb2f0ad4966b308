#pragma once
// The small windows of invoice entry around the billing and line forms.
//
//   SelectInvBill      "Invoice Type": trade (0), progress (2) or final retention (3) into
//                      INVMOD.InvoiceType; Esc sets INVMOD.InvoiceTypeCancelled. The button
//                      focused first follows INVMOD.BatchDefaultType ('P': progress).
//   UpdateARInvC       one commission line (ARINVC) of a batch invoice (DECIMALVARIABLE 0, the
//                      invoice in ARINVB) or of a posted one (1, in ARINV).
//   TaxBreakout        "Tax Breakdown" of the trade invoice in the ARINVB buffer.
//   DateChangeLimits   moves the dates of the invoices of the batches tagged in TAGQUE.
//   FinanceChargeBill  bills a month of interest on overdue balances into a batch.
#include <string>
#include <string_view>

namespace crv::ar {

void SelectInvBill();
void UpdateARInvC();
void TaxBreakout();
void DateChangeLimits();
void FinanceChargeBill();

// The rows of INVMOD.TaxBreakdown from the invoice in the ARINVB buffer and its tax code.
void buildTaxBreakdown();
// The full name of a US state, Canadian province or territory; the code itself when unknown.
std::string stateName(std::string_view code);

}  // namespace crv::ar
