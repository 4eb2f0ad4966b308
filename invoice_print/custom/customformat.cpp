#include "invoice_print/custom/customformat.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "invoice_print/formatkinds.h"
#include "invoice_print/invoiceformat.h"
#include "invoice_print/printfields.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/editors.h"

namespace crv::ar::custom {

namespace {

using invprint::InvoiceFormatRun;

constexpr std::uint32_t kLightGrey = 0xE6E6E6;
constexpr std::uint32_t kNavy = 0x000080;

// The values only the customers' layouts print.
struct CustomValues {
  Str<6> OtherPrompt;
  Str<15> RetentionPrompt;  // "Less Retention:" beside a retention withheld, else blank
  Str<50> TaxableText;
  Str<101> CoLines12;  // company lines 1 and 2 on one line, whole
  Str<40> PurchaseOrder;  // the job's first user field, whole, or the invoice's own order
  Str<20> LineItem;       // a line's item, or the reference of the job cost code it bills
  Str<120> SummaryCaptions, SummaryFigures;  // the parts of the total, one a line
  Dec<15, 2> RetPercent, TotalRetention, TotalPriorBillings;
};

std::string clipped(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// "Project Manager" heads the role of a job's project manager; roles that go on after it
// ("Project Manager - Site") count too, other spellings do not.
std::string projectManagerOf(std::string_view job, bool last) {
  const std::string id = clipped(job);
  if (id.empty()) return {};
  std::optional<UShort> employee;
  db::forEach(
      &JCMANAGER_Rec::KEYJOBID, [&](JCMANAGER_Rec& k) { k.JobID = id; },
      [&](const JCMANAGER_Rec& m) { return clipped(m.JobID.view()) == id; },
      [&](const JCMANAGER_Rec& m) {
        if (m.Role.view().substr(0, 15) != "Project Manager") return true;
        employee = m.EmployeeID;
        return last;
      });
  if (!employee) return {};
  PREMP_Rec person;
  const db::Read r = db::find(person, &PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = *employee; });
  return r ? clipped(person.FullName.view()) : std::string();
}

// "Including …" when the job's fifth user field says yes in any letter case; a leading blank
// or any other word leaves the tax out.
std::string salesTaxSentence(std::string_view flag) {
  return UPPER(clipped(flag)) == "YES" ? "Including any applicable sales tax." : "Exclusive of any applicable sales tax.";
}

std::string clipLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return clipped(s);
}

std::string joinedCompanyLines() {
  return std::string(CoLine1.clip()) + " " + std::string(CoLine2.clip());
}

// A percentage of two amounts in "n7.2" and "%": the quotient first, then the hundred.
std::string percentOf(const Decimal& part, const Decimal& base) {
  // Nothing prior (no billings, no retention) shows no "0.00%" beside its 0.00.
  if (base.isZero() || part.isZero()) return {};
  Decimal p = part;
  p /= base;
  p *= Decimal(100);
  return clipped(FORMAT(p.rounded(2), "@n7.2~%~"));
}

class CustomRun : public InvoiceFormatRun {
 protected:
  CustomRun(const char* name, bool progress, const LayoutTable& layout, const report::Font& font, CurrencyAmounts currency)
      : InvoiceFormatRun({name, progress, false, ""}, kNoLayout), currency_(currency) {
    registerCustomLogos();
    rpt.defaultFont = font;
    invprint::buildLayout(rpt, layout, &CustomRun::resolve, this);
    style(layout, progress);
  }

  void FirstEvent() override {
    InvoiceFormatRun::FirstEvent();
    if (currency_ == CurrencyAmounts::None || SYS.CurrencyPicture == 0) return;
    const std::string due = std::string(EDITCURRENCY(Decimal(0), "Token", "n$18.2").clip());
    const std::string other =
        currency_ == CurrencyAmounts::Every ? std::string(EDITCURRENCY(Decimal(0), "Token", "n$15.2").clip()) : "";
    for (report::Id id = 1; id <= rpt.lastId(); ++id) {
      if (!rpt.isControl(id)) continue;
      const report::Control& c = rpt.control(id);
      if (c.picture.find('$') == std::string::npos) continue;
      if (UPPER(c.name) == "TOTALAMT")
        rpt.setPicture(id, due);
      else if (!other.empty())
        rpt.setPicture(id, other);
    }
  }

  CustomValues cv;

 private:
  static inline const LayoutTable kNoLayout{};

  static report::Source resolve(std::string_view name, void* context) {
    auto& run = *static_cast<CustomRun*>(context);
    static const std::map<std::string, int, std::less<>> names = {
        {"OtherPrompt", 1}, {"TaxableText", 2}, {"CoLines12", 3}, {"RetPercent", 4},
        {"TotalRetention", 5}, {"TotalPriorBillings", 6}, {"SummaryCaptions", 7}, {"SummaryFigures", 8},
        {"RetentionPrompt", 9}, {"PurchaseOrder", 10}, {"LineItem", 11}};
    const auto it = names.find(name);
    if (it == names.end()) return invprint::resolveValue(name, &run.v);
    switch (it->second) {
      case 1: return report::bind(run.cv.OtherPrompt);
      case 2: return report::bind(run.cv.TaxableText);
      case 3: return report::bind(run.cv.CoLines12);
      case 4: return report::bind(run.cv.RetPercent);
      case 5: return report::bind(run.cv.TotalRetention);
      case 7: return report::bind(run.cv.SummaryCaptions);
      case 8: return report::bind(run.cv.SummaryFigures);
      case 9: return report::bind(run.cv.RetentionPrompt);
      case 10: return report::bind(run.cv.PurchaseOrder);
      case 11: return report::bind(run.cv.LineItem);
      default: return report::bind(run.cv.TotalPriorBillings);
    }
  }

  // The customers' styles on the controls the table made, which are the report's last ones
  // in the table's order. A progress billing's heading band is Arial whatever the report font.
  void style(const LayoutTable& layout, bool progress) {
    const report::Id first = rpt.lastId() - static_cast<report::Id>(layout.controls.size()) + 1;
    const report::Id heading = progress ? rpt.find("INVOICEHDR") : 0;
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
      const ControlRow& row = layout.controls[i];
      report::Control& c = rpt.control(first + static_cast<report::Id>(i));
      if (row.flags & Italic) c.font.italic = true;
      if (row.flags & Underline) c.font.underline = true;
      if (row.flags & NavyText) c.font.colour = kNavy;
      if ((row.flags & Arial) || (heading != 0 && c.band == heading && !(row.flags & invprint::Times)))
        c.font.family = "Arial";
      if (row.flags & Tempus) c.font.family = "Tempus Sans ITC";
      if (row.flags & (BlackFill | LightFill)) {
        const std::uint32_t fill = (row.flags & BlackFill) ? report::Black : kLightGrey;
        c.fill = fill;
        c.pen.colour = fill;
      }
    }
  }

  CurrencyAmounts currency_;
};

class TradeRun : public CustomRun {
 public:
  explicit TradeRun(const CustomTrade& f)
      : CustomRun(f.name, false, f.layout, f.font, f.currency), f_(f) {}

 private:
  void PrintInvoice() override {
    ReadCustomer();
    ReadJob();
    const bool job = !ARIP.JobID.clip().empty();
    if (f_.jobTitle)
      v.JobTitle = job ? "Job " + std::string(ARIP.JobID.clip()) + ": " + std::string(JCH.JobName.clip()) : std::string();
    if (f_.jobPurchaseOrder) {
      cv.CoLines12 = joinedCompanyLines();
      cv.TaxableText = salesTaxSentence(job ? JCH.UD5.view() : std::string_view());
      cv.PurchaseOrder = job ? JCH.UD1.view() : ARIP.PurchaseOrderID.view();
      if (!job) JCH.Salesman = "";
    }
    if (f_.projectManager) v.ProjectManager = projectManagerOf(ARIP.JobID.view(), true);
    TradeValues("SalesTax", "ARIP:TaxCode");
    if (!f_.taxExemptSwitch) Hide("ARIP:TaxCode");
    if (!f_.discountTexts) {
      v.Message1 = "";
      v.Message2 = "";
    }
    cv.OtherPrompt = f_.otherPrompt && !ARIP.MiscCharge.value().isZero() ? "Other:" : "";
    cv.RetentionPrompt = ARIP.Retention.value().isZero() ? "" : "Less Retention:";
    ForEachLine([&] {
      if (ARDP.TextFlag != 0) {
        PrintBand(ARDP.Text.clip().empty() ? "SPACE" : "TEXTLINE");
        return;
      }
      cv.LineItem = ARDP.ItemID.view();
      if (f_.costCodeReference && ARDP.CostCodeBilling != 0) CostCodeReference();
      PrintBand("INVOICEDET");
    });
    if (f_.retentionRows) SummaryRows();
    if (f_.summaryBlock) SummaryBlock();
    PrintBand("INVOICEFTR");
    NumberPages();
  }

  // A line that bills a job cost code prints the code's reference, when it has one, whole in
  // the item column.
  void CostCodeReference() {
    const std::string job = ARIP.JobID.clip();
    const std::string code = std::string(ARDP.ItemID.view()).substr(0, 14);
    JCCOST_Rec cost;
    const db::Read found = db::first(
        cost, &JCCOST_Rec::KEYJOBCODETYPE,
        [&](JCCOST_Rec& k) {
          k.JobID = job;
          k.CostCode = code;
        },
        [&](const JCCOST_Rec& r) { return UPPER(r.JobID.clip()) == UPPER(job) && UPPER(r.CostCode.clip()) == UPPER(clipView(code)); });
    if (found && !cost.Reference.blank()) cv.LineItem = cost.Reference.view();
  }

  // Over a layout's lone total, the parts of it the lines do not show, a caption and a
  // figure a line: the lines' subtotal, the tax, freight and other charges, less retention.
  // An invoice of lines alone shows none (its total is the lines' sum).
  void SummaryBlock() {
    const Decimal parts[] = {v.SalesTax.value(), ARIP.Freight.value(), ARIP.MiscCharge.value(), -ARIP.Retention.value()};
    const char* captions[] = {"Sales Tax:", "Freight:", "Other Charges:", "Less Retention:"};
    std::string names, figures;
    const auto add = [&](std::string_view caption, const Decimal& amount) {
      if (!names.empty()) {
        names += '\n';
        figures += '\n';
      }
      names += caption;
      figures += clipLeft(FORMAT(amount, "@n-15.2"));
    };
    if (std::any_of(std::begin(parts), std::end(parts), [](const Decimal& d) { return !d.isZero(); })) {
      add("Subtotal:", ARIP.PreTaxAmount.value());
      for (std::size_t i = 0; i < std::size(parts); ++i)
        if (!parts[i].isZero()) add(captions[i], parts[i]);
    }
    cv.SummaryCaptions = names;
    cv.SummaryFigures = figures;
    PrintBand("SUMMARY");
  }

  // After the lines, the parts of the total the lines do not show, so that the rows add up
  // to the total: the lines' subtotal with the tax, freight and other charges, then the
  // invoice before retention and the retainage with its rate. An invoice of lines alone
  // adds none.
  void SummaryRows() {
    const Decimal retention = ARIP.Retention.value();
    const Decimal before = v.TotalAmt.value() + retention;
    const Decimal charges[] = {v.SalesTax.value(), ARIP.Freight.value(), ARIP.MiscCharge.value()};
    const bool charged = std::any_of(std::begin(charges), std::end(charges), [](const Decimal& d) { return !d.isZero(); });
    if (!charged && retention.isZero()) return;
    auto row = [&](std::string_view item, std::string_view description, const Decimal& amount) {
      db::CLEAR(ARDP);
      ARDP.ItemID = item;
      cv.LineItem = item;
      ARDP.Description = description;
      ARDP.Amount = amount;
      PrintBand("INVOICEDET");
    };
    row("", "", Decimal(0));  // a blank row between the lines and their sum
    if (charged) {
      row("", "Subtotal", ARIP.PreTaxAmount.value());
      const char* captions[] = {"Sales Tax", "Freight", "Other Charges"};
      for (std::size_t i = 0; i < std::size(charges); ++i)
        if (!charges[i].isZero()) row("", captions[i], charges[i]);
    }
    if (retention.isZero()) return;
    row("", charged ? "Invoice Total" : "Subtotal", before);
    if (!before.isZero()) {
      Decimal rate = retention;
      rate /= before;
      rate *= Decimal(100);
      cv.RetPercent = -rate.rounded(2);
    }
    row("Retainage", "Retainage", retention);
    cv.RetPercent = 0;
  }

  const CustomTrade& f_;
};

class ProgressRun : public CustomRun {
 public:
  explicit ProgressRun(const CustomProgress& f)
      : CustomRun(f.name, true, f.layout, f.font, f.currency), f_(f) {}

 private:
  void PrintInvoice() override {
    ReadJob();
    if (f_.projectManager) v.ProjectManager = projectManagerOf(ARIP.JobID.view(), false);
    ReadCustomer();
    v.ChangeOrder = JCH.CurrentContract.value() - JCH.OriginalContract.value();
    v.CurrentPercentComplete = "x " + clipped(invprint::Percent7(ARIP.PercentBilled)) + "%";
    v.SubRetention = invprint::SubRetentionText(ARIP.RetentionRate, 24);
    v.PriorBillingsPercent = percentOf(ARIP.PriorBillings.value(), JCH.CurrentContract.value());
    v.PriorRetentionPer = percentOf(ARIP.PriorRetention.value(), ARIP.PriorBillings.value());
    if (f_.jobSalesTaxText) {
      cv.TaxableText = salesTaxSentence(JCH.UD5.view());
      cv.CoLines12 = joinedCompanyLines();
    }
    // Work is billed as completed by the last day of the billing's month.
    const Date d = ARIP.InvoiceDate;
    v.CutoffDate = d == 0 ? 0 : DATE(MONTH(d) + 1, 1, YEAR(d)) - 1;
    cv.TotalRetention = ARIP.Retention.value() + ARIP.PriorRetention.value();
    cv.TotalPriorBillings = ARIP.PriorBillings.value() - ARIP.PriorRetention.value();
    const bool retention = ARIP.Type == 3;
    v.JobTitle = std::string(retention ? "Retention Billing for Job: " : "Progress Billing for Job: ") +
                 std::string(JCH.JobID.clip()) + " - " + std::string(JCH.JobName.clip());
    v.TotalAmt = retention ? ARIP.Amount.value() : ARIP.GrossAmountThisInvoice.value() - ARIP.Retention.value();
    PrintBand("INVOICEHDR");
    PrintBand(retention ? "RETENTIONDET" : "INVOICEDET");
    // Each billing's pages are counted on their own, as an invoice's are.
    NumberPages();
  }

  const CustomProgress& f_;
};

}  // namespace

void RunCustomTrade(const CustomTrade& format) {
  TradeRun run(format);
  run.Run();
}

void RunCustomProgress(const CustomProgress& format) {
  GLOBALREQUEST = 0;
  ProgressRun run(format);
  run.Run();
}

}  // namespace crv::ar::custom
