#pragma once
// The arithmetic of a batch invoice's money: the sums of its lines, its taxes under a tax
// code or a typed rate, its total and the discount or retention against it. Used by every
// form that edits an ARINVB row (trade invoices, billings, finance charges), so the amount
// a form saves and the amount the print shows always come from the same sums.
//
// Money is summed in exact decimals; a rate (a percentage held as REAL) enters a product
// only through Decimal::fromDouble and every amount is rounded to cents half away from zero.
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"

namespace crv::ar {

struct InvoiceLineSums {
  Decimal subtotal;   // every line's amount
  Decimal taxable;    // the amounts of the lines marked taxable
  Decimal financeCharge;  // the amounts of the finance-charge lines
  Long lines = 0;
  bool readFailed = false;  // the lines could not all be read (the error state says why)
};

// The lines of batch invoice `invoiceId` in ARDETB, read through a buffer of its own (the
// caller's ARDETB buffer and walk stay as they were).
InvoiceLineSums sumInvoiceLines(Long invoiceId);
// The same sums over lines the caller holds (a new invoice whose lines are not written yet).
InvoiceLineSums sumInvoiceLines(const std::vector<ARDETB_Rec>& lines);

// `amount` × `ratePercent` / 100, in cents.
Decimal percentOf(const Decimal& amount, double ratePercent);
// `part` / `whole` × 100 as a rate; 0 when `whole` is 0.
double rateOf(const Decimal& part, const Decimal& whole);

// The six tax amounts of the invoice added up (state, two local pairs, two local amounts,
// value-added tax).
Decimal totalTaxOf(const ARINVB_Rec& invoice);

struct InvoiceTax {
  Decimal totalTax;
  double totalRate = 0;   // what the form shows beside the tax
  bool underCode = false; // a known tax code set the taxes
  bool codeUnknown = false;  // the invoice named a code that is not in ARTCODE (now blanked)
  bool readFailed = false;   // a tax table could not be read: the code is kept (the error state says why)
};

// Taxes the invoice in `invoice` on `taxable`:
// - under its tax code (ARTCODE): the value-added tax when the code carries it, the state
//   tax (PRSTATE; on subtotal plus value-added tax for "QC" and "PE" under such a code) and
//   the four local taxes (ARTITEM); the rate shown is the code's total rate;
// - without a code (or with one that no longer exists, which is blanked): one tax at
//   `typedRate`, held as the state tax.
// The state and local taxes are worked out afresh each time. The value-added tax is too:
// a code that does not carry it, no code, or a taxable subtotal of 0 leaves none, so the tax
// the print adds up is always the tax in the invoice's amount.
InvoiceTax computeInvoiceTax(ARINVB_Rec& invoice, const Decimal& taxable, double typedRate);

// ARIB:Amount := subtotal + tax + freight + miscellaneous charges. Answers the net amount
// (the amount less retention).
Decimal computeInvoiceTotals(ARINVB_Rec& invoice, const Decimal& totalTax);

// The whole computation as a save or a run that writes invoices needs it: the lines summed
// into ARIB:PreTaxAmount, the tax (a typed rate kept as ARIB:TaxRate1 when there is no code)
// and ARIB:Amount. Answers the sums of the lines.
InvoiceLineSums recomputeInvoice(ARINVB_Rec& invoice);

// The early-payment discount offered on the amount without tax.
Decimal discountFor(const ARINVB_Rec& invoice, const Decimal& totalTax);

}  // namespace crv::ar
