/*
 * Prints and exports what each customer still owed as of a fiscal period and date, spread over
 * five age columns, with customer and grand totals. body() turns the format into an AsOfSelection
 * and starts the walk, which gathers the customers and hands them one by one to customer();
 * walked() prints the grand totals. The report format decides the depth: D prints lines, S one
 * summary per customer, and other values only the grand totals. The bands read the current line
 * and sums from member fields, so these must be set before printing.
 */
#include "reports/analysis/printaropenasof.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/formatreport.h"
#include "frame/userfiles.h"
#include "frame/warnings.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltgrpp.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/asofentries.h"
#include "reports/analysis/prefetch.h"

namespace crv::ar {

namespace {

using namespace analysis;

constexpr const char* kAmount = "@n-15.2B";

std::string num(long v) { return std::to_string(v); }
std::string amountText(const Decimal& v) { return CLIP(LEFT(FORMAT(v, "@n-15.2"))); }

// The totals of one level, used once for the current customer and once for the whole report. Net
// is the sum of the lines' open amounts, while discount and retention are kept apart from it.
struct Sums {
  std::array<Decimal, 5> age;
  Decimal disc, net, retn;
  void add(const AsOfLine& l) {
    for (std::size_t i = 0; i < 5; ++i) age[i] = age[i] + l.age[i];
    disc = disc + l.discount;
    retn = retn + l.retention;
    net = net + l.open;
  }
};

// What a customer weighs in the walk's queues: its lines.
std::size_t asOfWeight(const AsOfCustomer& c) { return 1 + c.lines.size(); }

// The base class runs the walk and calls back here; this class supplies the layout, the selection
// and the printing. The weight function adds 1 to the number of lines, so a customer without lines
// still counts: three lines weigh 4, none weigh 1.
class OpenAsOfReport : public WalkingReport<AsOfCustomer> {
 public:
  // A customer weighs its lines.
  explicit OpenAsOfReport(report::Report& r)
      : WalkingReport("PrintAROpenAsOf", r, "P562$PROGRESSWINDOW", kWalkWaitingMost, &asOfWeight) {
    countedTable = &ARINV;
    build();
  }

 private:
  using Cols = std::array<std::pair<int32_t, int32_t>, 12>;
  // Each money column holds a line's "-99,999,999.99" whole, and a total of a thousand million
  // in its smaller figures (totalFont()).
  static Cols columns() {
    // x and width of the twelve columns: 0 to 4 hold the texts, 5 discount or retention, 6 its
    // letter, and 7 to 11 the ages. Other code finds them by these positions, so inserting a
    // column shifts the indexes used in amounts() and build().
    return {{{0, 1500}, {1500, 950}, {2450, 480}, {2930, 320}, {3250, 500}, {3750, 640}, {4415, 80}, {4470, 640},
             {5110, 640}, {5750, 640}, {6390, 640}, {7030, 640}}};
  }
  // The totals' figures, a size below the lines': "-999,999,999.99" stands in a column that
  // holds a line's "-99,999,999.99".
  report::Font totalFont() { return defaultFontAt(6); }
  // Adds a right-aligned figure. Totals pass true to get the smaller font, since a total can be
  // wider than a line's amount in the same column.
  void amount(report::Id b, std::pair<int32_t, int32_t> c, std::function<Value()> f, int32_t y = 0, bool total = false) {
    auto& a = report().addString(b, "", {c.first, y, c.second, 150}, kAmount, fn(std::move(f)));
    a.align = report::HAlign::Right;
    if (total) a.font = totalFont();
  }
  // Disc/Retn and the five age columns of a line or a level's totals.
  void amounts(report::Id b, const Cols& c, std::function<const Sums*()> sums, bool line) {
    // A line takes its figures from line_, and the sums callback is not touched, which is why
    // build() may pass nullptr for it. Totals call it when a figure is fetched and so show the
    // sums as they then stand. They leave column 6 empty, as a sum has no letter.
    if (line) {
      amount(b, c[5], [this] { return Value(line_.column); });
      text(b, c[6].first, c[6].second, [this] { return Value(flag_); });
      for (std::size_t i = 0; i < 5; ++i) amount(b, c[7 + i], [this, i] { return Value(line_.age[i]); });
    } else {
      amount(b, c[5], [sums] { return Value(sums()->disc); }, 0, true);
      for (std::size_t i = 0; i < 5; ++i) amount(b, c[7 + i], [sums, i] { return Value(sums()->age[i]); }, 0, true);
    }
  }

  void build() {
    report::Report& r = report();
    r.title = "Open As Of Report";
    report::Font f;
    f.size = 6.5;
    r.defaultFont = f;
    const int32_t m = 200, w = r.pageWidth() - 2 * m;
    const Cols c = columns();
    r.setDetailArea({m, m + 1000, w, r.pageHeight() - 2 * m - 1000 - 800});
    const report::Id h = r.setHeader({m, m, w, 950});
    report::Font big = f;
    big.size = 11;
    big.bold = true;
    inFont(text(h, 0, 4000, [] { return Value(COMPANYNAME.clip()); }), big);
    inFont(text(h, 0, 7000, [this] { return Value(heading_); }, 230), big);
    text(h, w - 2500, 2500, [this] {
      return Value(asOfText_ + "   " + FORMAT(static_cast<long>(runDate_), "@d1") + " " +
                   FORMAT(static_cast<long>(runTime_), "@T3"));
    }).align = report::HAlign::Right;
    r.addHRule(h, {0, 480}, w);
    const char* up[] = {"", "", "Due", "Fiscal", "", "(D)iscount", "", "", "", "", "", ""};
    const char* low[] = {"Customer Information", "Invoice/Receipt", "Date", "Period", "Job", "(R)etention", "",
                         "Current", "", "", "", ""};
    // Columns 8 to 11 take their heading from heads_ through a callback, because the day limits
    // are known only in body(), after this layout has been built. The others have fixed captions,
    // aligned right from column 5 on.
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (*up[i]) r.addLabel(h, {c[i].first, 540, c[i].second, 160}, up[i]);
      if (i >= 8) {
        text(h, c[i].first, c[i].second, [this, i] { return Value(heads_[i - 8]); }, 720).align = report::HAlign::Right;
      } else if (*low[i]) {
        auto& l = r.addLabel(h, {c[i].first, 720, c[i].second, 160}, low[i]);
        if (i >= 5) l.align = report::HAlign::Right;
      }
    }
    r.addLabel(h, {7450, 720, 550, 160}, "Ref").align = report::HAlign::Right;
    r.addHRule(h, {0, 920}, w);

    const char* leads[] = {"1", "2", "3", "4"};
    for (int k = 0; k < 4; ++k) {
      // Eight bands of the same layout: four for invoice lines and four for receipts, one for each
      // of the first lead texts. They are stored as rc * 4 + k, so the third receipt band is
      // number 6; customer() works out the same index.
      for (int rc = 0; rc < 2; ++rc) {
        const report::Id b = r.addDetail(std::string(rc ? "?RCPT" : "?LINE") + leads[k], 150);
        // A long name ends in "…" a little before the invoice column.
        text(b, c[0].first, c[0].second - 60, [this] { return Value(lead_); }).shorten = true;
        text(b, c[1].first, c[1].second, [this] { return Value(line_.text); });
        text(b, c[2].first, c[2].second, [this] { return Value(dateText(line_.date)); });
        text(b, c[3].first, c[3].second, [this] { return Value(line_.period); });
        text(b, c[4].first, c[4].second, [this] { return Value(line_.jobId); });
        amounts(b, c, nullptr, true);
        text(b, 7450, 550, [this] { return Value(num(line_.recordNo)); }).align = report::HAlign::Right;
        lines_[static_cast<std::size_t>(rc * 4 + k)] = b;
      }
    }
    auto sub = [&](const char* name, std::function<Value()> lead) {
      const report::Id b = r.addDetail(name, 150);
      text(b, c[0].first, c[0].second + c[1].second, std::move(lead));
      // The band refers to cust_ itself and not to a copy, so a customer's subtotal has to be
      // printed before the sums are cleared for the next one.
      amounts(b, c, [this] { return &cust_; }, false);
      return b;
    };
    sub2_ = sub("?SUBLINES2", [this] { return Value(phone_); });
    sub3_ = sub("?SUBLINES3", [this] { return Value(fax_); });
    sub4_ = sub("?SUBLINES4", [this] { return Value(spare_); });
    custTotals_ = r.addDetail("?CUSTOMERTOTALS", 170);
    text(custTotals_, 0, 1500, [this] { return Value(spare_); });
    text(custTotals_, 1500, 1000, [] { return Value(" Customer Totals:"); });
    text(custTotals_, 2600, 1800, [this] { return Value(retnText_); });
    text(custTotals_, 4430, 1800, [this] { return Value(netText_); });
    text(custTotals_, 6230, 1800, [this] { return Value(combinedText_); });
    space_ = r.addDetail("?SPACE", 150);
    // Two rows in one band of 340: the summed columns at 30 and the three worded totals at 190.
    // Being one band, they are printed together by a single call.
    grand_ = r.addDetail("?GRANDTOTALS", 340);
    r.addHRule(grand_, {c[5].first, 10}, w - c[5].first);
    text(grand_, 1500, 1000, [] { return Value("Grand Totals:"); }, 30);
    amount(grand_, c[5], [this] { return Value(grandT_.disc); }, 30, true);
    for (std::size_t i = 0; i < 5; ++i) amount(grand_, c[7 + i], [this, i] { return Value(grandT_.age[i]); }, 30, true);
    text(grand_, 2600, 1800, [this] { return Value(retnText_); }, 190);
    text(grand_, 4430, 1800, [this] { return Value(netText_); }, 190);
    text(grand_, 6230, 1800, [this] { return Value(combinedText_); }, 190);
    lonely_ = r.addDetail("?LONELY4", 150);
    text(lonely_, 0, 1500, [this] { return Value(spare_); });
    sub5_ = sub("?SUBLINES5", [this] { return Value(summaryName_); });

    const report::Id foot = r.setFooter({m, r.pageHeight() - m - 760, w, 760});
    // The warning has the footer's first row to itself. The parameter slots follow at 140, 270,
    // 400 and 530 in three columns, which ends them at 660, where the page number and footer
    // message stand.
    text(foot, 0, 5000, [this] { return Value(warning_); }).font.bold = true;
    for (int i = 0; i < 12; ++i)
      text(foot, (i / 4) * (w / 3), w / 3 - 50, [this, i] {
        return Value(i < static_cast<int>(params_.size()) ? params_[static_cast<std::size_t>(i)] : std::string());
      }, 140 + (i % 4) * 130);
    r.addLabel(foot, {w - 900, 660, 350, 100}, "Page:");
    r.addPageNumber(foot, {w - 550, 660, 550, 100}, "@N4");
    text(foot, 0, w - 1000, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 660);
  }

  void body() override {
    exporting_ = !silent;
    PDFFILENAME = userOutputFile("Aging Report.pdf");
    EMAILME = 0;
    PDFRequestFlag = 0;
    ResetBars();
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    AsOfSelection sel;
    // The format is copied into the selection and f refers to that copy. The defaults filled in
    // below therefore reach the walk, while the ARL record stays unchanged.
    sel.format = ARL;
    ARLIMITS_Rec& f = sel.format;
    // A format without a date is reported as of today. This has to come before the date is taken
    // over into the selection and the heading.
    if (f.HistoricalDate == 0) f.HistoricalDate = TODAY();
    sel.period = f.HistoricalFP;
    sel.date = f.HistoricalDate.value;
    sel.days = companyAgingDays();
    // With day limits of 30, 60 and 90 the headings read "1-30 Days", "31-60 Days", "61-90 Days"
    // and "Over 90 Days". The first age column is not among them; its heading is the fixed
    // "Current".
    heads_ = {"1-" + num(sel.days.n1) + " Days", num(sel.days.n1 + 1) + "-" + num(sel.days.n2) + " Days",
              num(sel.days.n2 + 1) + "-" + num(sel.days.n3) + " Days", "Over " + num(sel.days.n3) + " Days"};
    asOfText_ = "Aging Analysis As Of " + FORMAT(static_cast<long>(sel.date), "@d01");
    const std::string fmt = f.ReportFormat.clip();
    format_ = fmt;
    const std::string period = periodDescription(sel.period);
    heading_ = "Receivables Open As Of Fiscal Period " + num(sel.period) + (period.empty() ? "" : ", " + period) +
               (fmt == "D" ? " - Detail" : fmt == "S" ? " - Summary" : fmt == "T" ? " - Totals" : "");
    if (f.Orientation.clip() == "L") report().turnLandscape();
    SetBars(f.ColorBars != 0, f.BarColor);
    withNoInvoices_ = f.CustomersWithNoInvoices != 0;
    // Must start empty, because a warning is later set only if none stands there yet.
    warning_.clear();
    if (exporting_) {
      FREE(RXQUEUE);
      EXPORTME = 0;
      exportLine(COMPANYNAME.clip());
      exportLine(heading_);
      exportLine("");
      exportLine("\t\tDue\tFiscal\t\t(D)iscount\t\t__________" + asOfText_ + "__________");
      exportLine("Customer Information\tInvoice/Receipt\tDate\tPeriod\tJob\t(R)etention\t\tCurrent\t" + heads_[0] + "\t" +
                 heads_[1] + "\t" + heads_[2] + "\t" + heads_[3] + "\tRef");
    }
    // Comes before the open range ends are replaced, so the footer shows the limits as stored.
    parameterLines(f);
    output.parameterLines.assign(params_.begin(), params_.begin() + std::min<std::size_t>(9, params_.size()));
    // An upper limit of 0, or a blank last job, stands for no upper limit. Customers from 200 to 0
    // are read as 200 to 99999999; the account range is treated alike.
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedJobs == 1 && f.JobTo.clip().empty()) f.JobTo = std::string(10, 'Z');
    if (f.SelectedRef == 1 && Decimal(f.RefTo).isZero()) f.RefTo = Decimal(99999999);
    sel.markPaidFlags = sel.period == CURRENTFISCALPERIOD;

    // Set by the walk before its first customer, read here from then on.
    auto res = std::make_shared<AsOfResult>();
    // Shared with the walk, which fills it. customer() does not need it, but the progress count
    // and walked() do, so it is kept in a field.
    res_ = res;
    // True until the first customer arrives, when the progress mark is set once: with 12 records
    // counted so far and 300 customers selected it becomes 312.
    first_ = true;
    // A customer handled goes back to the walk with the room of its lines, which the next
    // one's fill.
    auto spares = std::make_shared<Spares<AsOfCustomer>>();
    keepHandled(spares);
    // The walk gets its own copy of the selection, so whatever is to influence it must be set
    // above this call; a later change to sel would have no effect. The result and the spare
    // customers are shared pointers and remain common to both sides.
    walkDocuments(
        {ARINV, ARRCPT, ARINVREC, ARRETREC, ARCUST, GLTGRPP, GLTRANSGROUP, JCHEADER, LIMLIST},
        [sel, res, spares](const Give& give) {
          return walkInChunks<AsOfCustomer>(
              sel.format, true,
              [&sel, &spares](std::optional<CustomerIds> chunk, const Give& to) {
                // Each chunk works on its own copy of the selection, narrowed to its customers.
                // The totals further down use the selection without a chunk and so cover the whole
                // run.
                AsOfSelection part = sel;
                part.chunk = chunk;
                std::vector<AsOfCustomer> local;
                return forEachAsOfCustomer(part, [&](AsOfCustomer& c) {
                  AsOfCustomer given = spareOr(*spares, local, [] { return AsOfCustomer(); });
                  // The walk fills the kept customer anew for the next one.
                  std::swap(given, c);
                  to(std::move(given));
                });
              },
              give,
              // Counted once for the whole walk, before its first customer.
              [&] { return asOfTotals(sel, *res); }, &asOfWeight);
        },
        [this](AsOfCustomer& c) {
          // The selected customers are the bar's 100 % mark from here on.
          if (first_) recordsToProcess = recordsProcessed() + res_->customers;
          first_ = false;
          customer(c);
        },
        200, "ARInv");
  }

  // Runs on the finished walk. The pay status warning goes first: repeated release rows are
  // reported only if the line is still free. The grand totals come after that, when no further
  // customer can change them.
  void walked() override {
    if (res_->duplicateReleases > 0 && warning_.empty())
      warning_ = std::to_string(res_->duplicateReleases) + " repeated retention release row(s) counted once";
    grandTotals();
  }

  static std::string periodDescription(long p) {
    // Gives the text after the period number in the heading. A period that is not found, or a
    // failed read after its warning, gives an empty text, and the heading then leaves out the
    // comma as well.
    GLFISCAL_Rec gl;
    const db::Read r = db::find(gl, &GLFISCAL_Rec::KEYFISCALPERIOD, [p](GLFISCAL_Rec& k) { k.FiscalPeriod = static_cast<Short>(p); });
    if (r.failed()) WarnFileErrorText(35, "GLFiscal");
    if (!r) return std::string();
    // A period without a description is named by its label ("06/26").
    return !gl.Description.blank() ? gl.Description.clip() : gl.PeriodLabel.clip();
  }

  void parameterLines(const ARLIMITS_Rec& f) {
    // Words the format's choices for the footer and the output. Exclusions appear only where a
    // switch is off, and a range with equal ends is given as a single account or period. Each line
    // is cut to 100 characters at the end.
    params_.clear();
    params_.push_back("Accounts Receivable > Reports > AS OF Invoice Analysis");
    params_.push_back("Report Title: " + f.ReportTitle.clip());
    const FormatPicks picks = readPicks(f.LimitID);
    if (f.SelectedCustomers == 1) {
      params_.push_back("Customers from " + num(f.CustomerFrom) + " to " + num(f.CustomerTo));
    } else if (f.SelectedCustomers == 2) {
      std::string line = "Customers:";
      for (Long id : picks.customers) line += " " + num(id);
      params_.push_back(shortenListLine(line));
    }
    if (f.SelectedJobs == 1) {
      params_.push_back("Jobs from " + f.JobFrom.clip() + " to " + f.JobTo.clip());
    } else if (f.SelectedJobs == 2) {
      std::string line = "Jobs:";
      for (const std::string& j : picks.jobs) line += " " + j;
      params_.push_back(shortenListLine(line));
    }
    if (f.SelectedRef == 1) {
      const std::string a = Decimal(f.RefFrom).toString(2), b = Decimal(f.RefTo).toString(2);
      params_.push_back(a != b ? "Receivables Accouts: " + a + " to " + b : "Receivables Account: " + a);
    }
    if (f.SelectedFP == 1) {
      // The limits are turned into whole numbers first, so the comparison and the period labels
      // work with the same values.
      const long a = static_cast<long>(Decimal(f.FPFrom).toDouble()), b = static_cast<long>(Decimal(f.FPTo).toDouble());
      params_.push_back(a != b ? "Fiscal Periods from (" + num(a) + ")" + fiscalLabel(a) + " to (" + num(b) + ")" +
                                     fiscalLabel(b)
                               : "Fiscal Period (" + num(a) + ")" + fiscalLabel(a));
    }
    const std::string type = f.InvoiceType.clip();
    if (type == "T") params_.push_back("Trade Invoices Only");
    if (type == "P") params_.push_back("Progress Invoices Only");
    if (!f.InvoiceReceipts) params_.push_back("Trade Receipts are excluded");
    if (!f.ProgressBillingReceipts) params_.push_back("Progress Receipts are excluded");
    if (!f.TradeInvoices) params_.push_back("Trade invoices are excluded");
    if (!f.TMBillings) params_.push_back("T&M Invoices are excluded");
    if (!f.ProgressBillings) params_.push_back("Progress Billings are excluded");
    if (f.SelectedDates == 1)
      params_.push_back((f.DateLimitType.clip() == "D" ? "Due Date between " : "Invoice Date between ") +
                        dateText(f.DateFrom) + " and " + dateText(f.DateTo));
    for (const std::string& l : conditionLines(picks)) params_.push_back(l);
    for (std::string& l : params_) l = l.substr(0, 100);
  }

  // ---- printing one customer ----
  void printBand(report::Id band, const std::string& exportText) {
    // Prints the band and writes its export row together, so both keep the same order. Spaces
    // between customers are printed directly and leave no row in the export.
    Print(band);
    if (exporting_) exportLine(exportText);
  }

  std::string subtotalExport(const std::string& lead) const {
    // Five tabs lead from the first export column to the sixth, the discount. The tab after it
    // passes over the letter's column, and the ages then fill columns 8 to 12, under the headings
    // written in body().
    std::string s = lead + "\t\t\t\t\t" + amountText(cust_.disc) + "\t";
    for (const Decimal& a : cust_.age) {
      s += '\t';
      s += amountText(a);
    }
    return s;
  }

  // Prints one customer so that name, phone, fax and contact run down the left edge beside
  // whatever rows it has. With one line, the rows carry the name on the line, the phone on the
  // subtotal, the fax on the totals and the contact on a row of its own. With four or more lines
  // the first four take them all and the totals rows stay bare.
  void customer(const AsOfCustomer& c) {
    Advance();
    const std::string id = num(c.customerId);
    name_ = ("(" + id + ") " + c.name).substr(0, 50);
    phone_ = c.phone.empty() ? "" : "PH: " + c.phone;
    fax_ = c.fax.empty() ? "" : "FX: " + c.fax;
    contact_ = c.contact.empty() ? "" : ("Contact: " + c.contact).substr(0, 25);
    spare_.clear();
    // The number of the next row, which decides the text at its left. It rises with each row
    // printed, and the subtotal and totals below choose their text by it, so a row added without
    // counting would repeat or lose one.
    int n = 1;
    cust_ = Sums{};
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const AsOfLine& l = c.lines[i];
      // The sums are built before the format is tested: a summary or a totals report prints no
      // lines but needs the same figures.
      cust_.add(l);
      grandT_.add(l);
      // The first warning stays; later customers do not replace it.
      if (l.paidFlagWarning && warning_.empty()) warning_ = "* Invoice Pay Status Flag may be set incorrectly";
      if (format_ != "D") continue;
      if (i + 1 == c.lines.size()) keepWithTotals();
      line_ = l;
      // The amount prints blank when it is zero, so its letter is blanked too and does not stand
      // alone.
      flag_ = l.column.isZero() ? "" : l.flag;
      const std::string leads[4] = {name_, phone_, fax_, contact_};
      // From the fourth line on, the last text is used. It is the contact once and then empty,
      // because the texts are cleared below after row four; otherwise the contact would be
      // repeated on each further line.
      lead_ = leads[std::min(n, 4) - 1];
      printBand(lines_[static_cast<std::size_t>((l.receipt ? 4 : 0) + std::min(n, 4) - 1)],
                tabs({lead_, l.text, dateText(l.date), l.period + ".", l.jobId, amountText(l.column),
                      flag_, amountText(l.age[0]), amountText(l.age[1]), amountText(l.age[2]), amountText(l.age[3]),
                      amountText(l.age[4]), num(l.recordNo)}));
      ++n;
      if (n > 4) phone_ = fax_ = contact_ = "";
    }
    // Any other format has what it needs by now: the customer's figures are in the grand totals
    // and nothing of its own is printed.
    if (format_ != "D" && format_ != "S") return;
    summaryName_ = format_ == "S" || (withNoInvoices_ && n == 1) ? c.name + " (" + id + ")" : "";
    // After three lines the contact is next, and it goes on the subtotal through spare_. After
    // four or more, spare_ is still empty, and so is the left side of the subtotal.
    if (n == 4) spare_ = contact_;
    if (n == 2) printBand(sub2_, subtotalExport(phone_));
    else if (n == 3) printBand(sub3_, subtotalExport(fax_));
    else if (n > 3) printBand(sub4_, subtotalExport(spare_));
    if (n > 1) {
      ++n;
      if (n > 4) spare_ = contact_ = fax_ = phone_ = "";
    }
    // Totals follow whenever lines were printed. Without lines, the detail format prints them only
    // if customers with no invoices are wanted; the summary format also does so when net or
    // retention is not zero.
    const bool totals = n > 1 ||
                        (format_ == "S" && (withNoInvoices_ || !cust_.net.isZero() || !cust_.retn.isZero())) ||
                        (withNoInvoices_ && n == 1);
    if (!totals) return;
    // No line has been printed, so this row carries the customer's name and figures in place of
    // both line and subtotal. It counts as row one, and the phone then goes on the totals row.
    if (n == 1 && (format_ == "S" || withNoInvoices_)) {
      printBand(sub5_, subtotalExport(summaryName_));
      ++n;
    }
    spare_ = n == 2 ? phone_ : n == 3 ? fax_ : n == 4 ? contact_ : spare_;
    netText_ = "Net:  " + amountText(cust_.net);
    retnText_ = "Discount/Retention:  " + amountText(cust_.retn);
    combinedText_ = "Combined:  " + amountText(cust_.net + cust_.retn);
    printBand(custTotals_, spare_ + "\t\tCustomer Totals:\t\t\t" + retnText_ + "\t\t\t" + netText_ + "\t\t" + combinedText_);
    if (exporting_) exportLine("");
    ++n;
    spare_.clear();
    // Texts not yet used get rows of their own. After a summary the row number is 3 here, so fax
    // and contact both follow; without a fax the number stays 3 and the contact still qualifies.
    // They come from the customer record, since the fields may have been cleared.
    if ((n == 2 || n == 3) && !c.fax.empty()) {
      spare_ = "FX: " + c.fax;
      printBand(lonely_, spare_);
      ++n;
    }
    if ((n == 3 || n == 4) && !c.contact.empty()) {
      spare_ = ("Contact: " + c.contact).substr(0, 25);
      printBand(lonely_, spare_);
    }
    spare_.clear();
    Print(space_);
  }

  // The customer's last line, its subtotal line and its totals go on one page: a page that
  // has no room for all three ends before the last line, so the totals never stand alone.
  void keepWithTotals() {
    report::ReportRun& run = page();
    const report::Report& r = report();
    // The line and subtotal bands have one height each, so one of either kind stands for the
    // others: 150 + 150 + 170 = 470. With less room left, the page is ended before the last line
    // is printed. A page not yet begun needs no such test.
    const int32_t needed = r.band(lines_[0]).at.h + r.band(sub4_).at.h + r.band(custTotals_).at.h;
    if (run.pageOpen() && run.spaceLeft() < needed) run.ENDPAGE();
  }

  // Uses the same three text fields as the customer totals, which is possible because the last
  // customer has been printed by then. The figures include customers that a summary left out for
  // having no balance.
  void grandTotals() {
    netText_ = "Net:  " + amountText(grandT_.net);
    combinedText_ = "Combined:  " + amountText(grandT_.net + grandT_.retn);
    retnText_ = "Discount/Retention:  " + amountText(grandT_.retn);
    Print(grand_);
    if (exporting_) {
      std::string s = "\t\t\t\t\t" + amountText(grandT_.disc) + "\t";
      for (const Decimal& a : grandT_.age) s += "\t" + amountText(a);
      exportLine(s);
      exportLine(spare_ + "\t\tGrand Totals:\t\t\t" + retnText_ + "\t\t\t" + netText_ + "\t\t" + combinedText_);
      exportLine("");
    }
  }

  bool exporting_ = true, withNoInvoices_ = false;
  std::shared_ptr<AsOfResult> res_;
  bool first_ = true;
  // Day and time are taken once at the start, so the header shows the same moment on each page.
  long runDate_ = 0, runTime_ = 0;
  std::string heading_, asOfText_, format_, warning_;
  std::array<std::string, 4> heads_;
  std::vector<std::string> params_;
  AsOfLine line_;
  std::string flag_, lead_, name_, phone_, fax_, contact_, spare_, summaryName_;
  std::string netText_, retnText_, combinedText_;
  // cust_ is cleared for each customer, while grandT_ only grows during the run.
  Sums cust_, grandT_;
  std::array<report::Id, 8> lines_{};
  report::Id sub2_ = 0, sub3_ = 0, sub4_ = 0, sub5_ = 0, custTotals_ = 0, space_ = 0, grand_ = 0, lonely_ = 0;
};

}  // namespace

void PrintAROpenAsOf() {
  report::Report rpt;
  // The run refers to the report, so the report is declared before it and outlives it.
  OpenAsOfReport run(rpt);
  run.RunFormat("Aging Report.pdf", true);
}

}  // namespace crv::ar
