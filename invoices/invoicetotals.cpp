#include "invoices/invoicetotals.h"

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar {

namespace {

// Opens a buffer of our own on first use; answers whether it is open.
bool ready(const db::File& f) { return db::isOpen(f) || OPEN(f); }

double companyVatPercent() {
  static thread_local SYSTEMS_Rec sys;
  const db::File f(sys);
  if (!ready(f)) return 0;
  SET(f);
  const bool found = NEXT(f);
  clearError();
  return found ? static_cast<double>(sys.VATaxPercent) : 0;
}

void addLine(InvoiceLineSums& sums, const ARDETB_Rec& line) {
  const Decimal amount = line.Amount;
  ++sums.lines;
  sums.subtotal += amount;
  if (line.Taxable != 0) sums.taxable += amount;
  if (line.FinanceCharge != 0) sums.financeCharge += amount;
}

}  // namespace

InvoiceLineSums sumInvoiceLines(Long invoiceId) {
  InvoiceLineSums sums;
  static thread_local ARDETB_Rec line;
  const db::File walk(line);
  if (!ready(walk)) return sums;
  CLEAR(line, -1);
  line.InvoiceID = invoiceId;
  if (!SET(line.KEYINVOICEID, line.KEYINVOICEID)) return sums;
  while (NEXT(walk) && line.InvoiceID == invoiceId) addLine(sums, line);
  clearError();
  return sums;
}

InvoiceLineSums sumInvoiceLines(const std::vector<ARDETB_Rec>& lines) {
  InvoiceLineSums sums;
  for (const ARDETB_Rec& l : lines) addLine(sums, l);
  return sums;
}

Decimal percentOf(const Decimal& amount, double ratePercent) {
  if (amount.isZero() || ratePercent == 0) return Decimal(0);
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
    static thread_local ARTCODE_Rec code;
    const db::File codes(code);
    bool found = false;
    if (ready(codes)) {
      CLEAR(code);
      code.TaxCode = invoice.TaxCode;
      found = GET(codes, code.KEYTAXCODE);
      clearError();
    }
    if (!found) {
      invoice.TaxCode = "";
      out.codeUnknown = true;
    } else {
      out.underCode = true;
      const bool vat = code.VATax != 0;
      if (vat && !taxable.isZero()) {
        const double pct = companyVatPercent();
        invoice.VATaxPercent = pct;
        invoice.VATaxAmount = percentOf(taxable, pct);
      }
      static thread_local PRSTATE_Rec state;
      const db::File states(state);
      if (!code.StateID.blank() && ready(states)) {
        CLEAR(state);
        state.StateID = code.StateID;
        if (GET(states, state.KEYSTATEID)) {
          const std::string st = code.StateID.clip();
          Decimal base = taxable;
          if (vat && (st == "QC" || st == "PE")) base += Decimal(invoice.VATaxAmount);
          invoice.TaxRate1 = static_cast<double>(state.SalesTaxRate);
          invoice.Tax1 = percentOf(base, state.SalesTaxRate);
        }
        clearError();
      }
      static thread_local ARTITEM_Rec local;
      const db::File locals(local);
      if (ready(locals)) {
        const auto rateOfLocal = [&](const auto& id, bool& ok) -> double {
          ok = false;
          if (id.blank()) return 0;
          CLEAR(local);
          local.LocalID = id;
          ok = GET(locals, local.KEYLOCALID);
          clearError();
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
  invoice.Amount = Decimal(invoice.PreTaxAmount) + totalTax + Decimal(invoice.Freight) + Decimal(invoice.MiscCharge);
  return Decimal(invoice.Amount) - Decimal(invoice.Retention);
}

InvoiceLineSums recomputeInvoice(ARINVB_Rec& invoice) {
  const InvoiceLineSums sums = sumInvoiceLines(invoice.InvoiceID);
  invoice.PreTaxAmount = sums.subtotal;
  // Without a code the rate typed on the form is the one kept with the state tax.
  const double typed = static_cast<double>(invoice.TaxRate1);
  const InvoiceTax tax = computeInvoiceTax(invoice, sums.taxable, typed);
  computeInvoiceTotals(invoice, tax.totalTax);
  return sums;
}

Decimal discountFor(const ARINVB_Rec& invoice, const Decimal& totalTax) {
  return percentOf(Decimal(invoice.Amount) - totalTax, invoice.DiscountRate);
}

}  // namespace crv::ar
