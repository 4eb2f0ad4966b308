/*
 * Runs an invoice format from its definition: RunTrade and RunProgress each build a run object on
 * the stack and call the inherited Run. FirstEvent adjusts the layout's currency pictures, and
 * PrintInvoice handles one invoice. There the records are read first, then the texts and amounts
 * in v and PRINTMOD are worked out, and only then are the bands printed and the export lines
 * written that show them. The export lines follow the printed bands, so both outputs keep the same
 * order.
 */
#include "invoice_print/formatkinds.h"

#include "invoice_print/printfields.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/editors.h"

namespace crv::ar::invprint {

namespace {

// Empty when the company has no currency picture switched on; callers then leave the layout's own
// pictures alone. The amount passed is zero because the result is used as a picture, not as a
// value.
std::string currencyPicture(std::string_view picture = "n$18.2") {
  if (SYS.CurrencyPicture == 0) return {};
  return std::string(EDITCURRENCY(Decimal(0), "Token", picture).clip());
}

// A percentage of two amounts, "n7.2" and "%"; blank when the base is zero (no division) and
// when the part is (nothing prior shows no "0.00%" beside its 0.00).
std::string percentOf(const Decimal& part, const Decimal& base) {
  if (base.isZero() || part.isZero()) return {};
  Decimal p = part;
  // For example 2,500 of 10,000 becomes 250,000, then 25, and shows as 25.00 and "%".
  p *= Decimal(100);
  p /= base;
  return FORMAT(p.rounded(2), "@n7.2") + "%";
}

// Every control of the named bands showing `name`.
template <class F>
void eachControl(report::Report& rpt, std::string_view band, std::string_view name, F f) {
  // Ids run from 1 to lastId inclusive and not each is a control, so isControl is asked before
  // control(id).
  const report::Id b = rpt.find(band);
  for (report::Id id = 1; id <= rpt.lastId(); ++id)
    if (rpt.isControl(id) && rpt.control(id).band == b && rpt.control(id).name == name) f(id);
}

struct Trade : InvoiceFormatRun {
  const TradeDef& d;
  // The layout is dereferenced here, so it must not be null; d only refers to the definition,
  // which must outlive the run.
  explicit Trade(const TradeDef& def) : InvoiceFormatRun(def.traits, *def.layout), d(def) {}

  void FirstEvent() override {
    InvoiceFormatRun::FirstEvent();
    if (d.currencyTotal) {
      const std::string pic = currencyPicture();
      if (!pic.empty()) eachControl(rpt, "INVOICEFTR", "TotalAmt", [&](report::Id id) { rpt.setPicture(id, pic); });
    }
  }

  void PrintInvoice() override {
    // Looked up first, but needed at the end, where it decides the footer's page break and the
    // NOTE band.
    const bool note = FindNote({"NOTEIMAGE", "NQBody"});
    if (d.projectManager != 0) ReadProjectManager(d.projectManager == 1);
    ReadCustomer();
    if (d.job != JobTitleStyle::None) {
      ReadJob();
      const bool none = ARIP.JobID.clip().empty();
      // Whole: its control's picture and box decide what prints, and mark a cut with "…".
      std::string t;
      // Job 1042 named Annex gives "Job 1042: Annex" or "(1042) Annex"; without a job the title
      // stays empty instead of showing bare punctuation.
      if (!none)
        t = d.job == JobTitleStyle::JobColon ? "Job " + ARIP.JobID.clip() + ": " + JCH.JobName.clip()
                                             : '(' + ARIP.JobID.clip() + ") " + JCH.JobName.clip();
      v.JobTitle = t;
      v.JobNumberPrompt = none ? "" : "Job:";
    }
    if (!d.phoneFax) {
      // PRINTMOD is shared, so the texts are blanked; otherwise numbers left from earlier could
      // print.
      PRINTMOD.InvoicePhone = "";
      PRINTMOD.InvoiceFax = "";
    } else {
      PhoneAndFax(d.phoneCaptions);
      if (!d.phoneCaptions) {
        // Set both ways for each invoice, so a caption hidden for one customer comes back for the
        // next.
        Show("Cust Phone:", !PRINTMOD.InvoicePhone.clip().empty());
        Show("Cust Fax:", !PRINTMOD.InvoiceFax.clip().empty());
      }
    }
    v.ShipToText = d.shipToText && !ARIP.ShipTo1.clip().empty() ? "SHIP TO:" : "";
    v.SubRetention = ARIP.Retention.value().isZero() ? std::string()
                                                     : SubRetentionText(ARIP.RetentionRate, d.subRetentionWidth);
    TradeValues("SalesTax", "ARIP:TaxCode");
    v.TotalPrompt = ARIP.Retention.value().isZero() ? "Total:" : "Net Due:";
    if (d.exportsEnabled)
      for (std::string_view l : d.header) Export(l);
    ForEachLine([&] {
      if (ARDP.TextFlag != 0) {
        // A text line carries no amount, whatever its record holds. Blank text still prints a
        // SPACE band and exports an empty row, which keeps the gap.
        ARDP.Amount = 0;
        const bool blank = ARDP.Text.clip().empty();
        PrintBand(blank ? "SPACE" : "TEXTLINE");
        if (d.exportsEnabled) Export(blank ? std::string_view() : d.textLine);
        return;
      }
      if (d.adaptivePictures) LinePictures("ARDP:Quantity", "ARDP:UnitPrice");
      PrintBand("INVOICEDET");
      if (d.exportsEnabled) Export(d.itemLine);
    });
    const report::Id footer = rpt.find("INVOICEFTR");
    // The footer must not end the page while the note has still to print on it; the break is put
    // back below for the next invoice.
    if (note) rpt.setPageAfter(footer, false);
    PrintBand("INVOICEFTR");
    if (d.exportsEnabled)
      for (std::string_view l : d.footer) Export(l);
    if (note) {
      rpt.setPageAfter(footer, true, 1);
      PrintBand("NOTE");
    }
    NumberPages();
  }
};

struct Progress : InvoiceFormatRun {
  const ProgressDef& d;
  explicit Progress(const ProgressDef& def) : InvoiceFormatRun(def.traits, *def.layout), d(def) {}

  void FirstEvent() override {
    InvoiceFormatRun::FirstEvent();
    const std::string pic = currencyPicture();
    if (pic.empty()) return;
    if (!d.amountCurrency.empty()) {
      const std::string amounts = currencyPicture(d.amountCurrency);
      // Controls are matched by the exact picture text, in whichever band they stand. TotalAmt is
      // left out because the bands listed in currencyBands give it the wider default picture.
      for (report::Id id = 1; id <= rpt.lastId(); ++id)
        if (rpt.isControl(id) && rpt.control(id).picture == "@n$-19.2" && rpt.control(id).name != "TotalAmt")
          rpt.setPicture(id, amounts);
    }
    for (const char* band : d.currencyBands)
      eachControl(rpt, band, "TotalAmt", [&](report::Id id) { rpt.setPicture(id, pic); });
  }

  void PrintInvoice() override {
    ReadJob();
    // No band depends on a note here, so the result is dropped.
    FindNote({"NOTEIMAGE", "NQBody"});
    if (d.projectManager != 0) ReadProjectManager(d.projectManager == 1);
    ReadCustomer();
    PhoneAndFax(d.phoneCaptions);
    if (!d.phoneCaptions) {
      Show("Customer Phone:", !PRINTMOD.InvoicePhone.clip().empty());
      Show("Customer Fax:", !PRINTMOD.InvoiceFax.clip().empty());
    }
    v.ChangeOrder = JCH.CurrentContract.value() - JCH.OriginalContract.value();
    // Work completed by the last day of the billing's month.
    const Date d0 = ARIP.InvoiceDate;
    // The first of the next month less one day: 15 February 2024 gives 1 March, then 29 February.
    // December passes month 13 and relies on DATE to carry it into January. No date stays 0.
    v.CutoffDate = d0 == 0 ? 0 : DATE(MONTH(d0) + 1, 1, YEAR(d0)) - 1;
    v.CurrentPercentComplete = "x " + Percent7(ARIP.PercentBilled) + "%";
    v.SubRetention = d.subRetentionAlways || !ARIP.Retention.value().isZero()
                         ? SubRetentionText(ARIP.RetentionRate, d.subRetentionWidth)
                         : std::string();
    // Billings are measured against the contract, retention against those billings: with 200,000,
    // 50,000 and 5,000 they show 25.00% and 10.00%.
    v.PriorBillingsPercent = percentOf(ARIP.PriorBillings.value(), JCH.CurrentContract.value());
    v.PriorRetentionPer = percentOf(ARIP.PriorRetention.value(), ARIP.PriorBillings.value());
    const bool retention = ARIP.Type == 3;
    v.JobTitle = std::string(retention ? "Retention Billing for Job: " : "Progress Billing for Job: ") +
                 JCH.JobID.clip() + " - " + JCH.JobName.clip();
    // A progress billing of 10,000 gross with 1,000 retained totals 9,000.
    v.TotalAmt = retention ? ARIP.Amount.value() : ARIP.GrossAmountThisInvoice.value() - ARIP.Retention.value();
    PrintBand("INVOICEHDR");
    for (std::string_view l : d.header) Export(l);
    PrintBand(retention ? "RETENTIONDET" : "INVOICEDET");
    for (std::string_view l : retention ? d.retention : d.progress) Export(l);
    // Each billing's pages are counted on their own, as an invoice's are.
    NumberPages();
  }

  void AfterLast() override {
    for (std::string_view l : d.closing) Export(l);
  }
};

}  // namespace

std::string Percent7(double value) { return FORMAT(Decimal::fromDouble(value, 2), "@n-7.2"); }

std::string SubRetentionText(double rate, int width) {
  // Six, seven and twelve characters make 25, so the usual width of 24 drops the closing colon.
  // The width must not be negative.
  std::string s = "Less: " + Percent7(rate) + "% Retention:";
  if (static_cast<int>(s.size()) > width) s.resize(static_cast<std::size_t>(width));
  return s;
}

void RunTrade(const TradeDef& def) {
  Trade run(def);
  run.Run();
}

void RunProgress(const ProgressDef& def) {
  Progress run(def);
  run.Run();
}

}  // namespace crv::ar::invprint
