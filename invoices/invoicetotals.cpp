/*
 * Turns an invoice's lines and tax settings into its money fields, working only on the ARINVB
 * record in memory; storing it is left to the caller. recomputeInvoice shows the full path: the
 * line sums give PreTaxAmount and the taxable base, computeInvoiceTax fills the tax fields from
 * that base, and computeInvoiceTotals adds the tax and charges into Amount. The steps must run in
 * that order, since each reads what the one before it wrote.
 */
#include "invoices/invoicetotals.h"

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"

namespace crv::ar {

namespace {

// Only ever raises `failed`, so an earlier failure survives a good read here. Missing settings and
// a failed read both give a rate of 0.
double companyVatPercent(bool& failed) {
  SYSTEMS_Rec sys;
  const db::Read r = readCompanySettings(sys);
  failed = failed || r.failed();
  return r ? static_cast<double>(sys.VATaxPercent) : 0;
}

void addLine(InvoiceLineSums& sums, const ARDETB_Rec& line) {
  const Decimal amount = line.Amount;
  ++sums.lines;
  sums.subtotal += amount;
  // The two marks are independent: a taxable finance charge of 15.00 goes into subtotal, taxable
  // and financeCharge alike.
  if (line.Taxable != 0) sums.taxable += amount;
  if (line.FinanceCharge != 0) sums.financeCharge += amount;
}

}  // namespace

InvoiceLineSums sumInvoiceLines(Long invoiceId) {
  InvoiceLineSums sums;
  const db::Read r = db::forEach(
      &ARDETB_Rec::KEYINVOICEID, [invoiceId](ARDETB_Rec& k) { k.InvoiceID = invoiceId; },
      [invoiceId](const ARDETB_Rec& line) { return line.InvoiceID == invoiceId; },
      [&](const ARDETB_Rec& line) { addLine(sums, line); });
  sums.readFailed = r.failed();
  return sums;
}

InvoiceLineSums sumInvoiceLines(const std::vector<ARDETB_Rec>& lines) {
  InvoiceLineSums sums;
  for (const ARDETB_Rec& l : lines) addLine(sums, l);
  return sums;
}

Decimal percentOf(const Decimal& amount, double ratePercent) {
  if (amount.isZero() || ratePercent == 0) return Decimal(0);
  // Multiplies before dividing and rounds once at the end: 250.00 at 8.25 gives 2062.5, then
  // 20.625, then 20.63.
  Decimal v = amount * Decimal::fromDouble(ratePercent);
  v /= Decimal(100);
  return v.rounded(2);
}

double rateOf(const Decimal& part, const Decimal& whole) {
  if (whole.isZero()) return 0;
  Decimal r = part * Decimal(100);
  r /= whole;
  return r.rounded(4).toDouble();
}

Decimal totalTaxOf(const ARINVB_Rec& invoice) {
  return Decimal(invoice.Tax1) + Decimal(invoice.Tax2) + Decimal(invoice.Tax3) + Decimal(invoice.Tax4) +
         Decimal(invoice.Tax5) + Decimal(invoice.VATaxAmount);
}

InvoiceTax computeInvoiceTax(ARINVB_Rec& invoice, const Decimal& taxable, double typedRate) {
  InvoiceTax out;
  // Everything is cleared first because the branches below set only what applies; a leftover from
  // an earlier code would otherwise be added in by totalTaxOf.
  invoice.Tax1 = 0;
  invoice.Tax2 = 0;
  invoice.Tax3 = 0;
  invoice.Tax4 = 0;
  invoice.Tax5 = 0;
  invoice.TaxRate1 = 0;
  invoice.TaxRate2 = 0;
  invoice.TaxRate3 = 0;
  invoice.VATaxAmount = 0;
  invoice.VATaxPercent = 0;

  if (!invoice.TaxCode.blank()) {
    ARTCODE_Rec code;
    // Only a code that is found returns from inside this block. A failed read and an unknown code
    // both drop through to the typed rate at the end.
    const db::Read found = db::find(code, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = invoice.TaxCode; });
    if (found.failed()) {
      // The code is kept: it may well exist.
      out.readFailed = true;
    } else if (!found) {
      invoice.TaxCode = "";
      out.codeUnknown = true;
    } else {
      out.underCode = true;
      const bool vat = code.VATax != 0;
      if (vat && !taxable.isZero()) {
        const double pct = companyVatPercent(out.readFailed);
        invoice.VATaxPercent = pct;
        invoice.VATaxAmount = percentOf(taxable, pct);
      }
      if (!code.StateID.blank()) {
        PRSTATE_Rec state;
        const db::Read r = db::find(state, &PRSTATE_Rec::KEYSTATEID, [&](PRSTATE_Rec& k) { k.StateID = code.StateID; });
        out.readFailed = out.readFailed || r.failed();
        if (r) {
          const std::string st = code.StateID.clip();
          Decimal base = taxable;
          // Needs VATaxAmount from the step above, so that tax must come first. With 100.00
          // taxable, 5 % value-added tax and a 10 % state rate, the base is 105.00 and Tax1 is
          // 10.50.
          if (vat && (st == "QC" || st == "PE")) base += Decimal(invoice.VATaxAmount);
          invoice.TaxRate1 = static_cast<double>(state.SalesTaxRate);
          invoice.Tax1 = percentOf(base, state.SalesTaxRate);
        }
      }
      {
        // `ok` tells a local tax that was found with a rate of 0 from one that is blank or
        // missing.
        const auto rateOfLocal = [&](const auto& id, bool& ok) -> double {
          ok = false;
          if (id.blank()) return 0;
          ARTITEM_Rec local;
          const db::Read r = db::find(local, &ARTITEM_Rec::KEYLOCALID, [&](ARTITEM_Rec& k) { k.LocalID = id; });
          out.readFailed = out.readFailed || r.failed();
          ok = static_cast<bool>(r);
          return ok ? static_cast<double>(local.Rate) : 0;
        };
        bool ok = false;
        double r = rateOfLocal(code.Local1, ok);
        if (ok) {
          invoice.TaxRate2 = r;
          invoice.Tax2 = percentOf(taxable, r);
        }
        r = rateOfLocal(code.Local2, ok);
        if (ok) {
          invoice.TaxRate3 = r;
          invoice.Tax3 = percentOf(taxable, r);
        }
        r = rateOfLocal(code.Local3, ok);
        if (ok) invoice.Tax4 = percentOf(taxable, r);
        r = rateOfLocal(code.Local4, ok);
        if (ok) invoice.Tax5 = percentOf(taxable, r);
      }
      out.totalTax = totalTaxOf(invoice);
      // Taken from the code's own row, not added up from the rates applied above, so it need not
      // equal their sum.
      out.totalRate = static_cast<double>(code.TaxRate);
      return out;
    }
  }
  out.totalRate = typedRate;
  out.totalTax = percentOf(taxable, typedRate);
  invoice.Tax1 = out.totalTax;
  invoice.TaxRate1 = typedRate;
  return out;
}

Decimal computeInvoiceTotals(ARINVB_Rec& invoice, const Decimal& totalTax) {
  // Amount keeps the retention in it; only the returned figure is reduced. Subtotal 1000, tax 80,
  // freight 20 and retention 100 store 1100 and return 1000.
  invoice.Amount = Decimal(invoice.PreTaxAmount) + totalTax + Decimal(invoice.Freight) + Decimal(invoice.MiscCharge);
  return Decimal(invoice.Amount) - Decimal(invoice.Retention);
}

InvoiceLineSums recomputeInvoice(ARINVB_Rec& invoice) {
  const InvoiceLineSums sums = sumInvoiceLines(invoice.InvoiceID);
  invoice.PreTaxAmount = sums.subtotal;
  // Without a code the rate typed on the form is the one kept with the state tax.
  const double typed = static_cast<double>(invoice.TaxRate1);
  // The typed rate has to be read before this call, which zeroes TaxRate1 at its start.
  const InvoiceTax tax = computeInvoiceTax(invoice, sums.taxable, typed);
  computeInvoiceTotals(invoice, tax.totalTax);
  return sums;
}

Decimal discountFor(const ARINVB_Rec& invoice, const Decimal& totalTax) {
  // Freight and miscellaneous charges stay in the base, and retention is not taken off: Amount
  // 1100 with tax 80 at 2 % gives 20.40.
  return percentOf(Decimal(invoice.Amount) - totalTax, invoice.DiscountRate);
}

}  // namespace crv::ar
