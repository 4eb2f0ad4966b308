/*
 * Prints the sales tax analysis, either as invoices listed under each tax code or, when ReportType
 * is "S", as one line per code grouped by state. The bands are laid out once with closures that
 * read member fields, so body() must fill inv_, code_t_ or sst_ before it prints the band that
 * shows them. Two queries, the tax codes and the invoices summed per invoice, are walked side by
 * side in upper-case code order. Each printed row is also written as tab-separated export text
 * unless the run is silent.
 */
#include "reports/analysis/printartax.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/formatreport.h"
#include "frame/formats/selectionsql.h"
#include "frame/userfiles.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/prstate.h"

namespace crv::ar {

namespace {

using namespace analysis;
using db::Param;

constexpr const char* kAmount = "@n-14.2";
std::string num(long v) { return std::to_string(v); }
std::string rate4(double r) { return FORMAT(r, "@n9.4"); }

// Totals of a tax code (or of the section without one) and of the report, in exact decimals.
struct TaxTotals {
  Decimal amount, nonTaxable, taxable;
  // Index 0 to 4 holds Tax1 to Tax5 of the invoices.
  std::array<Decimal, 5> tax;
};

// One row of the invoice query, overwritten by readInvoice() for each invoice. Taxable comes from
// the detail lines, while nonTaxable is derived from the other amounts.
struct Invoice {
  Long customerId = 0;
  std::string customerName, invoiceNo;
  long date = 0;
  Decimal amount, taxable, nonTaxable;
  std::array<Decimal, 5> tax;
};

// One tax code's line in the state summary. The percent is only shown; taxAmount is added up from
// the invoices, never computed from the rate.
struct SstEntry {
  std::string code, description, state;
  Decimal taxable, taxAmount;
  double percent = 0;
};

// Binds the layout to this object: the closures made in build() capture its address, so it must
// stay in place for as long as the report can still draw a band.
class TaxReport : public FormatReport {
 public:
  explicit TaxReport(report::Report& r) : FormatReport("PrintARTax", r, "P42$PROGRESSWINDOW") {
    countedTable = &ARDETAIL;
    measuredTable = &ARLIMITS;  // the thermometer follows the format rows' bytes, without a percent line
    progressLine = preview::ProgressLine::Hidden;
    build();
  }

 private:
  // Passes a null label text and a closure, so the figure is fetched from the members when the
  // band is drawn, not when the layout is built.
  void amount(report::Id b, int32_t x, std::function<Value()> f, int32_t y = 0, int32_t w = 640) {
    report().addString(b, "", {x, y, w, 150}, kAmount, fn(std::move(f))).align = report::HAlign::Right;
  }
  // Amount, non-taxable, taxable and the five taxes from x 2300 on.
  void amountColumns(report::Id b, std::function<const Invoice*()> inv, int taxes, int32_t y = 0) {
    amount(b, 2300, [inv] { return Value(inv()->amount); }, y);
    amount(b, 2950, [inv] { return Value(inv()->nonTaxable); }, y);
    amount(b, 3600, [inv] { return Value(inv()->taxable); }, y);
    // Tax columns are 640 wide and 650 apart. The fifth, n = 4, starts at 4250 + 2600 = 6850 and
    // ends at 7490, just inside the 7500 rule; taxes may not exceed five, the size of the array.
    for (int n = 0; n < taxes; ++n)
      amount(b, 4250 + n * 650, [inv, n] { return Value(inv()->tax[static_cast<std::size_t>(n)]); }, y);
  }
  // Uses the same x positions as amountColumns() so that totals stand under their columns; a
  // column moved in one must be moved in the other.
  void totalColumns(report::Id b, std::function<const TaxTotals*()> t, int taxes, int32_t y) {
    amount(b, 2300, [t] { return Value(t()->amount); }, y);
    amount(b, 2950, [t] { return Value(t()->nonTaxable); }, y);
    amount(b, 3600, [t] { return Value(t()->taxable); }, y);
    for (int n = 0; n < taxes; ++n)
      amount(b, 4250 + n * 650, [t, n] { return Value(t()->tax[static_cast<std::size_t>(n)]); }, y);
  }

  void build() {
    report::Report& r = report();
    r.title = "PrintARTax";
    report::Font f;
    f.size = 6.5;
    r.defaultFont = f;
    r.setDetailArea({300, 1500, 7900, 7948});
    const report::Id h = r.setHeader({300, 500, 7900, 1000});
    report::Font big = f;
    big.size = 11;
    big.bold = true;
    inFont(text(h, 0, 4000, [] { return Value(COMPANYNAME.clip()); }), big);
    inFont(text(h, 0, 5000, [this] { return Value(title_); }, 250), big);
    text(h, 6700, 1200, [this] { return Value(FORMAT(static_cast<long>(runDate_), "@d1")); }).align = report::HAlign::Right;
    text(h, 6700, 1200, [this] { return Value(FORMAT(static_cast<long>(runTime_), "@T3")); }, 160).align =
        report::HAlign::Right;

    // Hands out the address of inv_ rather than a copy, so every printing of a detail band shows
    // the invoice read last.
    const auto cur = [this] { return &inv_; };
    codeHeader_ = r.addDetail("TaxCodeHeader", 560);
    text(codeHeader_, 0, 4000, [this] { return Value(code_ + " " + description_); }).font.bold = true;
    const char* heads[] = {"Customer ID & Name", "Invoice Number", "Date", "Amount", "NonTaxable", "Taxable"};
    // Each head as wide as its column; the figures' heads stand over their right edge. The
    // invoice number's column leaves a tenth of an inch before the date's: "Invoice Number"
    // fills its box.
    const int32_t hx[] = {0, 1210, 1950, 2300, 2950, 3600};
    const int32_t hw[] = {1190, 660, 340, 640, 640, 640};
    const auto heading = [&](report::Id band, int i, int32_t y) {
      r.addLabel(band, {hx[i], y, hw[i], 150}, heads[i]).align = i >= 3 ? report::HAlign::Right : report::HAlign::Left;
    };
    for (int i = 0; i < 6; ++i) heading(codeHeader_, i, 330);
    // The jurisdiction's ID stands over its rate. Slot 0 is the state and slots 1 to 4 are the
    // code's locals, the order in which body() fills ids_ and rates_.
    for (int n = 0; n < 5; ++n) {
      text(codeHeader_, 4250 + n * 650, 640, [this, n] { return Value(ids_[static_cast<std::size_t>(n)]); }, 170).align =
          report::HAlign::Right;
      text(codeHeader_, 4250 + n * 650, 640, [this, n] { return Value(rate4(rates_[static_cast<std::size_t>(n)])); }, 330)
          .align = report::HAlign::Right;
    }
    r.addHRule(codeHeader_, {0, 500}, 7500);

    detail_ = r.addDetail("Detail", 150);
    text(detail_, 0, 1190, [this] { return Value(num(inv_.customerId) + " " + inv_.customerName); }).shorten = true;
    text(detail_, 1210, 690, [this] { return Value(inv_.invoiceNo); });
    text(detail_, 1950, 380, [this] { return Value(dateText(inv_.date)); });
    amountColumns(detail_, cur, 5);

    codeTotal_ = r.addDetail("TaxCodeTotal", 220);
    r.addHRule(codeTotal_, {2300, 10}, 5200);
    text(codeTotal_, 600, 1600, [this] { return Value("Totals for " + code_); }, 40);
    totalColumns(codeTotal_, [this] { return &code_t_; }, 5, 40);

    noCodeHeader_ = r.addDetail("NonTaxCodeHeader", 400);
    r.addLabel(noCodeHeader_, {0, 0, 2000, 160}, "No Tax Code").font.bold = true;
    for (int i = 0; i < 6; ++i) heading(noCodeHeader_, i, 180);
    r.addLabel(noCodeHeader_, {4250, 180, 640, 150}, "Tax").align = report::HAlign::Right;
    r.addHRule(noCodeHeader_, {0, 350}, 7500);
    noCodeDetail_ = r.addDetail("NonCodeDetail", 150);
    text(noCodeDetail_, 0, 1190, [this] { return Value(num(inv_.customerId) + " " + inv_.customerName); }).shorten = true;
    text(noCodeDetail_, 1210, 690, [this] { return Value(inv_.invoiceNo); });
    text(noCodeDetail_, 1950, 380, [this] { return Value(dateText(inv_.date)); });
    // Only tax[0] has a column in this section, although nonTaxable is worked out after all five
    // taxes and the report totals add all five.
    amountColumns(noCodeDetail_, cur, 1);
    noCodeTotal_ = r.addDetail("NonTaxCodeTotal", 220);
    r.addHRule(noCodeTotal_, {2300, 10}, 2600);
    text(noCodeTotal_, 600, 1600, [] { return Value("Totals for "); }, 40);
    totalColumns(noCodeTotal_, [this] { return &code_t_; }, 1, 40);

    grandTotal_ = r.addDetail("GrandTotal", 240);
    r.addHRule(grandTotal_, {2300, 10}, 5200);
    text(grandTotal_, 600, 1600, [] { return Value("Report Totals"); }, 40).font.bold = true;
    totalColumns(grandTotal_, [this] { return &grand_t_; }, 5, 40);

    sumHeader_ = r.addDetail("SummaryHeader", 400);
    text(sumHeader_, 0, 3000, [this] { return Value(stateName_); }).font.bold = true;
    const std::pair<int32_t, const char*> sh[] = {{0, "Tax Code"}, {900, "Description"}, {3000, "Taxable Amount"},
                                                  {4000, "Tax Rate"}, {5000, "Tax Amount"}};
    for (const auto& s : sh) r.addLabel(sumHeader_, {s.first, 180, 900, 150}, s.second);
    r.addHRule(sumHeader_, {0, 350}, 6000);
    sumDetail_ = r.addDetail("SummaryDetail", 150);
    text(sumDetail_, 0, 880, [this] { return Value(sst_.code); });
    text(sumDetail_, 900, 2000, [this] { return Value(sst_.description); });
    amount(sumDetail_, 3000, [this] { return Value(sst_.taxable); }, 0, 800);
    text(sumDetail_, 4000, 700, [this] { return Value(rate4(sst_.percent)); }).align = report::HAlign::Right;
    amount(sumDetail_, 5000, [this] { return Value(sst_.taxAmount); }, 0, 800);
    sumTotal_ = r.addDetail("SummaryTotal", 260);
    r.addHRule(sumTotal_, {3000, 10}, 2800);
    text(sumTotal_, 0, 2900, [this] { return Value(stateName_ + " State Totals"); }, 40);
    // In the state summary code_t_ holds a state's totals: amount carries the taxable sum and
    // tax[0] the sum of all taxes, as body() sets them.
    amount(sumTotal_, 3000, [this] { return Value(code_t_.amount); }, 40, 800);
    amount(sumTotal_, 5000, [this] { return Value(code_t_.tax[0]); }, 40, 800);
    sumGrand_ = r.addDetail("SummaryGrandTotal", 60);

    const report::Id foot = r.setFooter({300, 9500, 7900, 1000});
    for (int i = 0; i < 12; ++i)
      text(foot, (i / 4) * 2630, 2600, [this, i] {
        return Value(i < static_cast<int>(params_.size()) ? params_[static_cast<std::size_t>(i)] : std::string());
      }, (i % 4) * 150);
    r.addLabel(foot, {3300, 650, 450, 150}, "Page:");
    r.addPageNumber(foot, {3750, 650, 500, 150}, "@N4");
    text(foot, 4400, 3400, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 650);
  }

  // Keeps page and export in step: one band can go with several export lines, and an empty string
  // gives a blank line. The band reads the members but the lines are ready-made text, so both must
  // come from the same values.
  void out(report::Id band, std::initializer_list<std::string> lines) {
    Print(band);
    if (exporting_)
      for (const std::string& l : lines) exportLine(l);
  }
  // The export puts the customer number in parentheses, as "(1042) Name", where the page prints
  // "1042 Name". The taxes argument must match the heading exported for the section, 5 with a tax
  // code and 1 without.
  std::string invoiceLine(int taxes) const {
    // Appended in turn: g++ 12 takes "(" + a temporary for an overlapping copy.
    std::string who = "(";
    who += num(inv_.customerId);
    who += ") ";
    who += inv_.customerName;
    std::string s = tabs({who, inv_.invoiceNo, dateText(inv_.date),
                          exportAmount(inv_.amount), exportAmount(inv_.nonTaxable), exportAmount(inv_.taxable)});
    for (int n = 0; n < taxes; ++n) {
      s += '\t';
      s += exportAmount(inv_.tax[static_cast<std::size_t>(n)]);
    }
    return s;
  }
  // The empty first and third cells stand for the customer and the date, which puts the caption
  // under the invoice number and the figures under their own columns.
  std::string totalsLine(const std::string& caption, const TaxTotals& t, int taxes) const {
    std::string s = tabs({"", caption, "", exportAmount(t.amount), exportAmount(t.nonTaxable), exportAmount(t.taxable)});
    for (int n = 0; n < taxes; ++n) {
      s += '\t';
      s += exportAmount(t.tax[static_cast<std::size_t>(n)]);
    }
    return s;
  }
  // Called for both the section and the report totals; it reads inv_, so it must run before the
  // next readInvoice().
  void add(TaxTotals& t) const {
    t.amount = t.amount + inv_.amount;
    t.nonTaxable = t.nonTaxable + inv_.nonTaxable;
    t.taxable = t.taxable + inv_.taxable;
    for (std::size_t n = 0; n < 5; ++n) t.tax[n] = t.tax[n] + inv_.tax[n];
  }

  // The invoices of a query: customer, number, date, amount, the five taxes, and the exact
  // sum of their taxable lines.
  Sql invoiceQuery(const ARLIMITS_Rec& f, db::Engine engine, bool withCode) const {
    Sql q;
    // The column order is a contract with readInvoice(), which reads by position, and with the
    // merge in body(), which compares column 11. The left joins keep invoices that have no detail
    // lines or no customer record, with a taxable sum of 0 or an empty name.
    q.text =
        "SELECT i.\"CustomerID\", COALESCE(c.\"CustomerName\", ''), i.\"InvoiceNo\", i.\"InvoiceDate\", i.\"Amount\","
        " i.\"Tax1\", i.\"Tax2\", i.\"Tax3\", i.\"Tax4\", i.\"Tax5\","
        " COALESCE(SUM(CASE WHEN d.\"Taxable\" <> 0 THEN d.\"Amount\" ELSE 0 END), 0), upper(i.\"TaxCode\")"
        " FROM \"ARINV\" i LEFT JOIN \"ARDETAIL\" d ON d.\"InvoiceID\" = i.\"InvoiceID\""
        " LEFT JOIN \"ARCUST\" c ON c.\"CustomerID\" = i.\"CustomerID\"";
    // The posted test applies to invoices with a tax code only; the section without one takes its
    // invoices whatever their posted flag.
    if (withCode) q.where("i.\"TaxCode\" <> '' AND i.\"Posted\" <> 0");
    else q.where("i.\"TaxCode\" = ''");
    if (f.SelectedCustomers == 1)
      q.where("i.\"CustomerID\" BETWEEN ? AND ?",
              {static_cast<std::int64_t>(f.CustomerFrom), static_cast<std::int64_t>(f.CustomerTo)});
    // The picked customers are looked up in LIMLIST under this LimitID, so the list is not passed
    // as parameters.
    if (f.SelectedCustomers == 2)
      q.where("i.\"CustomerID\" IN (SELECT \"NumericValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND"
              " \"LimitID\" = ? AND \"FieldName\" = 'CustomerID')",
              {static_cast<std::int64_t>(f.LimitID)});
    if (f.SelectedDates == 1)
      q.where("i.\"InvoiceDate\" BETWEEN ? AND ?",
              {static_cast<std::int64_t>(f.DateFrom.value), static_cast<std::int64_t>(f.DateTo.value)});
    // Grouping by the invoice's row folds its detail lines into one sum and leaves the invoice
    // amounts unmultiplied. Engines other than SQLite also get the customer's row in the grouping,
    // because the customer name is selected without an aggregate.
    q.text += engine == db::Engine::SQLite ? " GROUP BY i.\"crv_rowid\"" : " GROUP BY i.\"crv_rowid\", c.\"crv_rowid\"";
    // The first sort key must be the same expression as column 11, since the merge only ever moves
    // forward.
    q.text += withCode ? " ORDER BY upper(i.\"TaxCode\"), i.\"InvoiceID\"" : " ORDER BY i.\"InvoiceID\"";
    return q;
  }
  void readInvoice(const Row& r) {
    inv_.customerId = static_cast<Long>(r.num(0));
    inv_.customerName = r.text(1);
    inv_.invoiceNo = CLIP(LEFT(r.text(2)));
    inv_.date = static_cast<long>(r.num(3));
    inv_.amount = r.money(4);
    Decimal taxes;
    for (int n = 0; n < 5; ++n) {
      inv_.tax[static_cast<std::size_t>(n)] = r.money(5 + n);
      taxes = taxes + inv_.tax[static_cast<std::size_t>(n)];
    }
    inv_.taxable = r.money(10);
    // Whatever is neither taxable nor tax counts as non-taxable. An amount of 1,000.00 with 600.00
    // taxable and 50.00 in taxes leaves 1,000.00 - 650.00 = 350.00.
    inv_.nonTaxable = inv_.amount - (inv_.taxable + taxes);
  }

  void body() override {
    exporting_ = !silent;
    PDFFILENAME = userOutputFile("Sales Tax Summary Report.pdf");
    EMAILME = 0;
    PDFRequestFlag = 0;
    // Date and time are taken once, so the header shows the same moment on every page.
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    // A working copy, because the open ends of the ranges are filled in below and those values
    // should not reach the stored limits.
    ARLIMITS_Rec f = ARL;
    const bool sst = f.ReportType.clip() == "S";
    title_ = "Sales Tax Summary Report";
    if (f.Orientation.clip() == "L") report().turnLandscape();
    if (exporting_) {
      FREE(RXQUEUE);
      EXPORTME = 0;
      exportLine(COMPANYNAME.clip());
      exportLine("Sales Tax Summary Report");
      exportLine("");
    }
    // Must come before the defaults below: the parameter lines show the limits as entered, not the
    // fillers such as 99999999 or a row of Z.
    parameterLines(f);
    // The cap of nine is not reached, as parameterLines() adds at most seven lines.
    output.parameterLines.assign(params_.begin(), params_.begin() + std::min<std::size_t>(9, params_.size()));
    if (f.SelectedInvoices != 0) {
      // "None" stands for a blank state, so a range can begin with the codes that have no state.
      if (f.NameFrom.clip() == "None") f.NameFrom = "";
      if (f.NameTo.clip() == "None") f.NameTo = "";
      if (f.SelectedInvoices == 1 && f.NameTo.clip().empty()) f.NameTo = std::string(50, 'Z');
    }
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedJobs == 1 && f.JobTo.clip().empty()) f.JobTo = std::string(10, 'Z');
    // An open end date reaches 1000 days past today, which takes in invoices dated ahead within
    // that span.
    if (f.SelectedDates == 1 && f.DateTo == 0) f.DateTo = TODAY() + 1000;
    grand_t_ = TaxTotals{};

    // A table that is not already open is opened and closed again as a test; if one fails, the run
    // ends before any band is printed.
    for (const db::File& t : {ARINV, ARDETAIL, ARCUST, ARTCODE, ARTITEM, PRSTATE, LIMLIST})
      if (!db::isOpen(t)) {
        if (!OPEN(t)) return;
        CLOSE(t);
      }
    db::Connection* c = db::connection();
    if (!c) return;
    const db::Engine engine = c->engine();
    // The limit fields are reused under other meanings here: SortDetailByJob keeps codes without
    // invoices, SelectedJobs with JobFrom and JobTo picks tax codes, SelectedInvoices with
    // NameFrom and NameTo picks states, and TradeInvoices adds the invoices without a code.
    const bool withNoDetail = f.SortDetailByJob == 1;

    if (!sst && f.TradeInvoices == 1) {
      code_t_ = TaxTotals{};
      bool headed = false;
      // Prints the heading at the first invoice and does nothing afterwards, so a section without
      // invoices stays off the report unless withNoDetail asks for it. The flag also decides
      // whether the totals line follows.
      auto head = [&] {
        if (!headed) out(noCodeHeader_, {"No Tax Code", tabs({"Customer ID & Name", "Invoice Number", "Date", "Amount",
                                                              "NonTaxable", "Taxable", "Tax"})});
        headed = true;
      };
      if (withNoDetail) head();
      const Sql q = invoiceQuery(f, engine, false);
      db::Statement st = c->prepare(q.text);
      st.streamRows().bind(q.params);
      st.forEach([&](const db::Statement& s) {
        readInvoice(Row{s, engine});
        head();
        out(noCodeDetail_, {invoiceLine(1)});
        add(code_t_);
        // Invoices without a tax code count towards the report totals as well.
        add(grand_t_);
      });
      if (headed) out(noCodeTotal_, {totalsLine("Totals for ", code_t_, 1), ""});
    }

    Sql cq;
    // Column 7 is the code's own rate, shown in the state summary; column 8 is the state's rate
    // and 9 to 12 are those of the locals, shown in the heading. A state or local that is not
    // found keeps its code on the report with a rate of 0.
    cq.text =
        "SELECT a.\"TaxCode\", a.\"Description\", a.\"StateID\", a.\"Local1\", a.\"Local2\", a.\"Local3\", a.\"Local4\","
        " a.\"TaxRate\", COALESCE(s.\"SalesTaxRate\", 0), COALESCE(l1.\"Rate\", 0), COALESCE(l2.\"Rate\", 0),"
        " COALESCE(l3.\"Rate\", 0), COALESCE(l4.\"Rate\", 0) FROM \"ARTCODE\" a"
        " LEFT JOIN \"PRSTATE\" s ON s.\"crv_ci_StateID\" = upper(a.\"StateID\")"
        " LEFT JOIN \"ARTITEM\" l1 ON l1.\"crv_ci_LocalID\" = upper(a.\"Local1\") AND a.\"Local1\" <> ''"
        " LEFT JOIN \"ARTITEM\" l2 ON l2.\"crv_ci_LocalID\" = upper(a.\"Local2\") AND a.\"Local2\" <> ''"
        " LEFT JOIN \"ARTITEM\" l3 ON l3.\"crv_ci_LocalID\" = upper(a.\"Local3\") AND a.\"Local3\" <> ''"
        " LEFT JOIN \"ARTITEM\" l4 ON l4.\"crv_ci_LocalID\" = upper(a.\"Local4\") AND a.\"Local4\" <> ''";
    cq.where("a.\"TaxCode\" <> ''");
    if (f.SelectedJobs == 1) cq.where("a.\"TaxCode\" BETWEEN ? AND ?", {Param(f.JobFrom.clip()), Param(f.JobTo.clip())});
    if (f.SelectedInvoices != 0)
      cq.where("a.\"StateID\" BETWEEN ? AND ?", {Param(f.NameFrom.clip()), Param(f.NameTo.clip())});
    cq.text += " ORDER BY a.\"crv_ci_TaxCode\"";
    db::Statement codes = c->prepare(cq.text);
    codes.streamRows().bind(cq.params);
    const Sql iq = invoiceQuery(f, engine, true);
    db::Statement invs = c->prepare(iq.text);
    invs.streamRows().bind(iq.params);
    // Reads the first invoice ahead to start the merge. With codes A and C and invoices under A, B
    // and C, code A takes its own, then C skips B's rows and takes its own; B's invoices reach no
    // total. This needs both queries sorted as std::string compares the keys.
    bool invHas = invs.step() == db::Step::Row;
    std::vector<SstEntry> entries;
    codes.forEach([&](const db::Statement& s) {
      const Row r{s, engine};
      code_ = r.text(0);
      description_ = r.text(1);
      const std::string state = r.text(2);
      // State first, then the four locals, in the same order as the rates in the next statement.
      ids_ = {state, r.text(3), r.text(4), r.text(5), r.text(6)};
      rates_ = {s.real(8), s.real(9), s.real(10), s.real(11), s.real(12)};
      // Upper case, to match column 11 of the invoice query; a code typed in mixed case would
      // otherwise miss its invoices.
      const std::string key = UPPER(code_);
      code_t_ = TaxTotals{};
      bool headed = false;
      // In the state summary this prints nothing, since the codes are only collected there.
      auto head = [&] {
        if (!sst && !headed)
          out(codeHeader_, {tabs({code_ + " " + description_, "", "", "", "", "", ids_[0], ids_[1], ids_[2], ids_[3],
                                  ids_[4]}),
                            tabs({"Customer ID & Name", "Invoice Number", "Date", "Amount", "NonTaxable", "Taxable",
                                  rate4(rates_[0]), rate4(rates_[1]), rate4(rates_[2]), rate4(rates_[3]),
                                  rate4(rates_[4])})});
        headed = true;
      };
      if (withNoDetail) head();
      while (invHas && std::string(invs.text(11)) < key) invHas = invs.step() == db::Step::Row;
      // Takes every invoice of this code and stops on the first row of another, which stays
      // current for the next code.
      while (invHas && std::string(invs.text(11)) == key) {
        readInvoice(Row{invs, engine});
        head();
        if (!sst) out(detail_, {invoiceLine(5)});
        add(code_t_);
        add(grand_t_);
        invHas = invs.step() == db::Step::Row;
      }
      if (!sst && headed) out(codeTotal_, {totalsLine("Totals for " + code_, code_t_, 5), ""});
      if (sst) {
        SstEntry e{code_, description_, state, code_t_.taxable, Decimal(0), s.real(7)};
        for (const Decimal& t : code_t_.tax) e.taxAmount = e.taxAmount + t;
        // A code is left out when both sums are zero, which includes one whose invoices and
        // credits cancel out, unless codes with no detail were asked for.
        if (withNoDetail || !e.taxable.isZero() || !e.taxAmount.isZero()) entries.push_back(std::move(e));
      }
    });
    // The invoice listing ends here; the state summary can start printing only now, because its
    // entries arrive in code order and must first be sorted by state.
    if (!sst) {
      out(grandTotal_, {totalsLine("Report Totals:", grand_t_, 5)});
      return;
    }
    // Set before the first band of the summary is printed, since the page header reads title_.
    title_ = "Streamlined Sales Tax (SST) Report";
    // The sort is stable, so within a state the codes keep the order of the query.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SstEntry& a, const SstEntry& b) { return a.state < b.state; });
    bool open = false;
    std::string state;
    // From here on code_t_ gathers a state's totals instead of a code's.
    code_t_ = TaxTotals{};
    for (const SstEntry& e : entries) {
      // On a change of state the finished state's total is printed first, while stateName_ and
      // code_t_ still belong to it. The open flag is needed because the first state may be blank,
      // which equals the initial value of state.
      if (!open || e.state != state) {
        if (open) out(sumTotal_, {tabs({"", stateName_ + " State Totals", exportAmount(code_t_.amount), "",
                                        exportAmount(code_t_.tax[0])}), ""});
        code_t_ = TaxTotals{};
        state = e.state;
        stateName_ = stateNameOf(*c, state);
        out(sumHeader_, {stateName_, tabs({"Tax Code", "Description", "Taxable Amount", "Tax Rate", "Tax Amount"})});
        open = true;
      }
      // The detail band reads sst_, so the entry is copied there before printing.
      sst_ = e;
      // The export gives the rate to two decimals with a percent sign; the page shows four
      // decimals.
      out(sumDetail_, {tabs({e.code, e.description, exportAmount(e.taxable), FORMAT(e.percent, "@n.2") + "%",
                             exportAmount(e.taxAmount)})});
      code_t_.amount = code_t_.amount + e.taxable;
      code_t_.tax[0] = code_t_.tax[0] + e.taxAmount;
    }
    // The last state has no change after it to trigger its total. With no entries, nothing is
    // printed here.
    if (open)
      out(sumTotal_, {tabs({"", stateName_ + " State Totals", exportAmount(code_t_.amount), "", exportAmount(code_t_.tax[0])}),
                      ""});
    Print(sumGrand_);
  }

  // The state is upper-cased to match the key column. A blank or unknown state gets the fixed
  // caption, so its codes still have a heading.
  static std::string stateNameOf(db::Connection& c, const std::string& state) {
    db::Statement st = c.prepare("SELECT \"StateName\" FROM \"PRSTATE\" WHERE \"crv_ci_StateID\" = ?");
    st.bind({Param(UPPER(state))});
    if (st.step() != db::Step::Row) return "State Not Defined";
    return CLIP(std::string(st.text(0)));
  }

  // Builds the selection text for the page footer and output.parameterLines from the limits as
  // they stand when it is called.
  void parameterLines(const ARLIMITS_Rec& f) {
    params_.clear();
    params_.push_back("Report Title: " + f.ReportTitle.clip());
    if (f.SelectedJobs == 1) params_.push_back("Tax Codes from " + f.JobFrom.clip() + " to " + f.JobTo.clip());
    if (f.SelectedDates == 1) params_.push_back("Dates from " + dateText(f.DateFrom) + " to " + dateText(f.DateTo));
    if (f.SelectedCustomers == 1) {
      params_.push_back("Customers from " + num(f.CustomerFrom) + " to " + num(f.CustomerTo));
    } else if (f.SelectedCustomers == 2) {
      std::string line = "Customers:";
      for (Long id : readPicks(f.LimitID).customers) line += " " + num(id);
      params_.push_back(shortenListLine(line));
    }
    if (f.SortDetailByJob == 0) params_.push_back("Codes with no detail have been skipped.");
    if (f.TradeInvoices == 0) params_.push_back("Invoices with no tax code have been skipped.");
    // Compares both ends before the default is applied, so a single state reads "State: TX" rather
    // than a range from TX to TX.
    if (f.SelectedInvoices == 1)
      params_.push_back(f.NameFrom.clip() != f.NameTo.clip() ? "States from " + f.NameFrom.clip() + " to " + f.NameTo.clip()
                                                             : "State: " + f.NameTo.clip());
    for (std::string& l : params_) l = l.substr(0, 100);
  }

  bool exporting_ = true;
  long runDate_ = 0, runTime_ = 0;
  std::string title_ = "Sales Tax Summary Report", code_, description_, stateName_;
  std::array<std::string, 5> ids_;
  std::array<double, 5> rates_{};
  std::vector<std::string> params_;
  Invoice inv_;
  SstEntry sst_;
  // Code_t_ is cleared for each section, code or state; grand_t_ is cleared once per run.
  TaxTotals code_t_, grand_t_;
  report::Id codeHeader_ = 0, detail_ = 0, codeTotal_ = 0, noCodeHeader_ = 0, noCodeDetail_ = 0, noCodeTotal_ = 0,
             grandTotal_ = 0, sumHeader_ = 0, sumDetail_ = 0, sumTotal_ = 0, sumGrand_ = 0;
};

}  // namespace

void PrintARTax() {
  report::Report rpt;
  // The report is declared before the object that refers to it, so it is destroyed after it.
  TaxReport run(rpt);
  run.RunFormat("Sales Tax Summary Report.pdf", true);
}

}  // namespace crv::ar
