#include "reports/analysis/printaraging.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/formatreport.h"
#include "frame/userfiles.h"
#include "frame/warnings.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/keepcall.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/prefetch.h"

namespace crv::ar {

namespace {

using namespace analysis;

constexpr const char* kAmount = "@n-19.2B";

std::string money15(const Decimal& v) { return CLIP(LEFT(FORMAT(v, "@n-15.2"))); }
std::string num(long v) { return std::to_string(v); }
// An amount's column text: the picture leaves a zero blank, and four of an entry's five age
// columns are zero, so those are not formatted at all.
std::string amountText(const Decimal& v) { return v.isZero() ? std::string() : columnText(v, kAmount); }

struct Totals {
  std::array<Decimal, 5> age;
  Decimal disc, retn, total;
  void add(const AgingEntry& e) {
    // An entry's amount is in one age column: the other four are zero and add nothing.
    const Decimal* a[5] = {&e.current, &e.past1, &e.past2, &e.past3, &e.past4};
    for (std::size_t i = 0; i < 5; ++i) {
      if (a[i]->isZero()) continue;
      age[i] = age[i] + *a[i];
      total = total + *a[i];
    }
    if (!e.discount.isZero()) disc = disc + e.discount;
    if (!e.retention.isZero()) retn = retn + e.retention;
  }
  void add(const Totals& t) {
    for (std::size_t i = 0; i < age.size(); ++i) age[i] = age[i] + t.age[i];
    disc = disc + t.disc;
    retn = retn + t.retn;
    total = total + t.total;
  }
};

// A detail line's formatted columns. They are made where the entry is read, on the walk's
// threads, so the report's thread only lays them out. An entry's open amount is in one of
// the five age columns, the other four blank: its text is made and kept once, with its
// column, which keeps the items waiting in the walk's queues a sixth smaller.
struct EntryTexts {
  std::string date, due, discRet, age, ref;
  std::size_t ageColumn = 0;
  explicit EntryTexts(const AgingEntry& e)
      : date(dateText(e.invoiceDate)),
        due(dateText(e.dueDate)),
        discRet(amountText(e.discount + e.retention)),
        ref(columnText(static_cast<long long>(e.recordNo), "@n_8")) {
    const Decimal* ages[] = {&e.current, &e.past1, &e.past2, &e.past3, &e.past4};
    for (std::size_t i = 0; i < std::size(ages); ++i)
      if (!ages[i]->isZero()) {
        ageColumn = i;
        age = amountText(*ages[i]);
        break;
      }
  }
  EntryTexts() = default;
  // The text of age column `column` (0 current .. 4 oldest).
  std::string_view ageText(std::size_t column) const { return column == ageColumn ? std::string_view(age) : std::string_view(); }
};

// One entry as the walk gives it, with its texts where its line prints.
struct AgingItem {
  AgingEntry entry;
  bool last = false;
  EntryTexts texts;
};
// Handed on by its pointer: an entry and its texts are some two dozen strings, and an item
// passes through several queues on its way from the walk to the report.
using AgingItemPtr = std::unique_ptr<AgingItem>;

// The aging report body: the bands, the walk with its breaks, totals and export lines.
class AgingReport : public WalkingReport<AgingItemPtr> {
 public:
  explicit AgingReport(report::Report& r) : WalkingReport("PrintARAging", r, "P218$PROGRESSWINDOW", kWalkWaitingMost) {
    countedTable = &ARINV;
    previewTitle = "Calculating Totals";
    build();
  }


 private:
  // ---- layout ----
  void build() {
    report::Report& r = report();
    r.title = "Aging Report";
    report::Font f;
    f.size = 6.5;
    r.defaultFont = f;
    const int32_t m = 200, w = r.pageWidth() - 2 * m;
    r.setDetailArea({m, m + 1050, w, r.pageHeight() - 2 * m - 1050 - 700});
    const report::Id h = r.setHeader({m, m, w, 1000});
    report::Font big = f;
    big.size = 11;
    big.bold = true;
    r.addString(h, "?COMPANY", {0, 0, 4000, 220}, "@s40", fn([this] { return Value(COMPANYNAME.clip()); })).font = big;
    r.addString(h, "?HEADING", {0, 240, 5000, 220}, "@s60", fn([this] { return Value(heading_); })).font = big;
    auto& d = r.addString(h, "?RUNDATE", {w - 1500, 0, 1500, 160}, "",
                          fn([this] { return Value(FORMAT(static_cast<long>(runDate_), "@D1") + "  " +
                                                   FORMAT(static_cast<long>(runTime_), "@T3")); }));
    d.align = report::HAlign::Right;
    r.addHRule(h, {0, 520}, w);
    const std::array<std::pair<int32_t, int32_t>, 15> col = columns();
    const char* upperHeads[] = {"", "", "", "Fiscal", "Invoice", "Due", "", "(D)iscount", "", "", "", "", "", "", ""};
    const char* lowerHeads[] = {"Customer Information", "Inv/Rcpt #", "Rep", "Period", "Date", "Date", "Job",
                                "(R)etention", "", "Current", "", "", "", "", "Ref"};
    for (std::size_t i = 0; i < col.size(); ++i) {
      if (*upperHeads[i]) r.addLabel(h, {col[i].first, 580, col[i].second, 160}, upperHeads[i]);
      if (i >= 10 && i <= 13) {
        // "Over 90 Days" is as wide as its column: the period over "Days", as "Current" stands
        // over its figures, so neighbouring heads never run together.
        r.addString(h, "?HEAD" + num(static_cast<long>(i)), {col[i].first, 580, col[i].second, 160}, "",
                    fn([this, i] { return Value(periodOf(heads_[i - 10])); }))
            .align = report::HAlign::Right;
        r.addLabel(h, {col[i].first, 760, col[i].second, 160}, "Days").align = report::HAlign::Right;
      } else if (*lowerHeads[i]) {
        auto& l = r.addLabel(h, {col[i].first, 760, col[i].second, 160}, lowerHeads[i]);
        if (i >= 7) l.align = report::HAlign::Right;
      }
    }
    r.addHRule(h, {0, 960}, w);

    const int32_t lh = 150;
    detail_ = r.addDetail("?DETAIL", lh);
    info(detail_, col[0]);
    // The entry's texts are lent, not copied: an entry is read only while its line prints.
    lent(detail_, col[1], [this] { return std::string_view(e_->invRecStr); });
    lent(detail_, col[2], [this] { return std::string_view(e_->salesRep).substr(0, 3); });
    lent(detail_, col[3], [this] { return std::string_view(e_->fpLabel); });
    lent(detail_, col[4], [this] { return std::string_view(t_->date); });
    lent(detail_, col[5], [this] { return std::string_view(t_->due); });
    lent(detail_, col[6], [this] { return std::string_view(e_->jobId); });
    formatted(detail_, col[7], [this] { return std::string_view(t_->discRet); });
    lent(detail_, col[8], [this] { return std::string_view(e_->dr); });
    for (std::size_t i = 0; i < 5; ++i) formatted(detail_, col[9 + i], [this, i] { return t_->ageText(i); });
    r.addString(detail_, "?REF", {col[14].first, 0, col[14].second, lh}, "", lentText([this] { return std::string_view(t_->ref); }))
        .align = report::HAlign::Right;

    total1_ = r.addDetail("?TOTALLINE1", lh + 40);
    info(total1_, col[0]);
    text(total1_, {col[1].first, col[1].second + 3000}, [this] { return Value(noInvoices_); });
    r.addHRule(total1_, {col[7].first, 10}, col[13].first + col[13].second - col[7].first);
    totalsRow(total1_, col, &level_);

    total2_ = r.addDetail("?TOTALLINE2", lh);
    info(total2_, col[0]);
    text(total2_, {col[1].first, 3000}, [this] { return Value(totalsCaption_); });
    texts(total2_, col);

    extra_ = r.addDetail("?EXTRAINFO", lh);
    info(extra_, col[0]);
    space_ = r.addDetail("?SPACE", lh);

    jobTitle_ = r.addDetail("?JOBTITLE", lh + 40);
    text(jobTitle_, {col[4].first, 5000}, [this] { return Value(jobCaption_); });
    jobTitle2_ = r.addDetail("?JOBTITLE2", lh + 40);
    text(jobTitle2_, {0, 6000}, [this] { return Value(jobCaption_); });

    jobTotals_ = r.addDetail("?JOBTOTALS", 2 * lh + 40);
    r.addHRule(jobTotals_, {col[7].first, 10}, col[13].first + col[13].second - col[7].first);
    totalsRow(jobTotals_, col, &level_);
    text(jobTotals_, {col[1].first, 3000}, [this] { return Value(jobTotalsCaption_); }, lh + 30);
    texts(jobTotals_, col, lh + 30);

    commission_ = r.addDetail("?COMMISSIONDETAIL", lh);
    text(commission_, col[1], [this] { return Value(commission_l_.label); });
    text(commission_, {col[2].first, 2600}, [this] { return Value(commission_l_.employee); });
    r.addString(commission_, "", {col[9].first, 0, col[9].second, lh}, "@n-15.2",
                fn([this] { return Value(commission_l_.amount); }))
        .align = report::HAlign::Right;
    text(commission_, {col[10].first + 80, col[14].first + col[14].second - col[10].first - 80},
         [this] { return Value(commission_l_.status); });

    customerTitle_ = r.addDetail("?CUSTOMERTITLE", lh + 40);
    text(customerTitle_, {0, w}, [this] { return Value(longLine_); });

    pageBreak_ = r.addDetail("?PAGEBREAK", 0);
    r.setPageBefore(pageBreak_, true);

    grand_ = r.addDetail("?GRANDTOTALS", 2 * lh + 80);
    r.addHRule(grand_, {col[7].first, 10}, col[13].first + col[13].second - col[7].first);
    r.addHRule(grand_, {col[7].first, 40}, col[13].first + col[13].second - col[7].first);
    r.addLabel(grand_, {col[1].first, 60, 1500, lh}, "Grand Totals");
    totalsRow(grand_, col, &level_, 60);
    texts(grand_, col, lh + 70);

    const report::Id foot = r.setFooter({m, r.pageHeight() - m - 650, w, 650});
    for (int i = 0; i < 12; ++i) {
      const int32_t x = (i / 4) * (w / 3), y = (i % 4) * 130;
      r.addString(foot, "?LIMIT" + num(i + 1), {x, y, w / 3 - 50, 130}, "",
                  fn([this, i] { return Value(i < static_cast<int>(limits_.size()) ? limits_[static_cast<std::size_t>(i)] : std::string()); }));
    }
    r.addLabel(foot, {w - 900, 530, 350, 120}, "Page:");
    r.addPageNumber(foot, {w - 550, 530, 550, 120}, "@N4");
    r.addString(foot, "?FOOTMSG", {0, 530, w - 1000, 120}, "", fn([] { return Value(REPORTFOOTERMESSAGE.clip()); }));
  }

  // "61-90 Days" without its " Days".
  static std::string periodOf(const std::string& head) {
    constexpr std::string_view days = " Days";
    return head.ends_with(days) ? head.substr(0, head.size() - days.size()) : head;
  }

  // Each money column holds a line's "-99,999,999.99" whole and apart from its neighbour's, and
  // a total of a thousand million in its smaller figures (totalFont()). The customer's
  // information holds a phone whole ("Open PH: (253) 555-0141"), for the collector; the
  // dates and the fiscal period give up the room.
  static std::array<std::pair<int32_t, int32_t>, 15> columns() {
    return {{{0, 1130}, {1130, 820}, {1950, 200}, {2150, 290}, {2440, 380}, {2820, 380}, {3200, 520}, {3720, 640},
             {4390, 80}, {4450, 640}, {5090, 640}, {5730, 640}, {6370, 640}, {7010, 640}, {7660, 430}}};
  }
  // The totals' figures, a size below the lines': "-999,999,999.99" stands in a column that
  // holds a line's "-99,999,999.99".
  report::Font totalFont() { return defaultFontAt(6); }

  // The customer's information beside its lines: a name too long for the column is cut short
  // ("…") a little before the next column; the totals caption gives it whole.
  void info(report::Id band, std::pair<int32_t, int32_t> c) {
    // Lent, as the entry's texts are: info_ stands unchanged while its band prints.
    report().addString(band, "", {c.first, 0, c.second - 60, 150}, "", lentText([this] { return std::string_view(info_); }))
        .shorten = true;
  }
  void text(report::Id band, std::pair<int32_t, int32_t> c, std::function<Value()> f, int32_t y = 0) {
    report().addString(band, "", {c.first, y, c.second, 150}, "", fn(std::move(f)));
  }
  // A total's figure.
  void amount(report::Id band, std::pair<int32_t, int32_t> c, std::function<Value()> f, int32_t y = 0) {
    auto& a = report().addString(band, "", {c.first, y, c.second, 150}, kAmount, fn(std::move(f)));
    a.align = report::HAlign::Right;
    a.font = totalFont();
  }
  // An amount formatted already (EntryTexts), placed as amount() places it.
  void formatted(report::Id band, std::pair<int32_t, int32_t> c, std::function<std::string_view()> f) {
    lent(band, c, std::move(f)).align = report::HAlign::Right;
  }
  report::Control& lent(report::Id band, std::pair<int32_t, int32_t> c, std::function<std::string_view()> f) {
    return FormatReport::lent(band, c.first, c.second, std::move(f));
  }
  // The discount, D mark and five age columns of the level being printed.
  void totalsRow(report::Id band, const std::array<std::pair<int32_t, int32_t>, 15>& col, const Totals* const* level,
                 int32_t y = 40) {
    amount(band, col[7], [level] { return Value((*level)->disc); }, y);
    text(band, col[8], [this] { return Value(totalD_); }, y);
    for (int i = 0; i < 5; ++i)
      amount(band, col[static_cast<std::size_t>(9 + i)], [level, i] { return Value((*level)->age[static_cast<std::size_t>(i)]); }, y);
  }
  void texts(report::Id band, const std::array<std::pair<int32_t, int32_t>, 15>& col, int32_t y = 0) {
    text(band, {col[6].first, 1200}, [this] { return Value(retnText_); }, y);
    text(band, {col[9].first, 1100}, [this] { return Value(netText_); }, y);
    text(band, {col[11].first, 1700}, [this] { return Value(combinedText_); }, y);
  }

  // ---- the run ----
  void body() override {
    exporting_ = !silent;
    PDFFILENAME = userOutputFile("Aging Report.pdf");
    EMAILME = 0;
    PDFRequestFlag = 0;
    ResetBars();
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    AgingSelection sel;
    sel.format = ARL;
    ARLIMITS_Rec& f = sel.format;
    sel.days = companyAgingDays();
    heads_ = {"1-" + num(sel.days.n1) + " Days", num(sel.days.n1 + 1) + "-" + num(sel.days.n2) + " Days",
              num(sel.days.n2 + 1) + "-" + num(sel.days.n3) + " Days", "Over " + num(sel.days.n3) + " Days"};
    if (f.HistoricalAging != 0 && f.HistoricalFP == 0) {
      f.HistoricalFP = f.HistoricalAging;
      f.HistoricalAging = 0;
    }
    if (f.SortDetailByJob < 1 || f.SortDetailByJob > 3) f.SortDetailByJob = 1;
    sort_ = f.SortDetailByJob;
    format_ = f.ReportFormat.clip();
    commissions_ = f.ChangeOrders == 1;
    if (commissions_) commissionsOf_.emplace();
    newPage_ = f.PayStatusUnposted != 0;
    heading_ = format_ == "D"   ? "Receivables Detail Aging Report"
               : format_ == "S" ? "Receivables Aging Report Summary"
               : format_ == "T" ? "Receivables Aging Report Totals"
                                : "";
    if (f.Orientation.clip() == "L") report().turnLandscape();
    SetBars(f.ColorBars != 0, f.BarColor);
    sel.restriction = jobAccessRestriction(true);
    if (exporting_) {
      FREE(RXQUEUE);
      EXPORTME = 0;
      exportLine(COMPANYNAME.clip());
      exportLine(heading_);
      exportLine("");
      exportLine(tabs({"", "", "Fiscal", "Invoice", "Due", "", "(D)iscount"}));
      exportLine(tabs({"Customer Information", "Invoice/Receipt", "Period", "Date", "Date", "Job", "(R)etention", "",
                       "Current", heads_[0], heads_[1], heads_[2], heads_[3], "Ref"}));
    }
    limitTexts(f, sel.restriction);
    output.parameterLines.assign(limits_.begin(), limits_.begin() + std::min<std::size_t>(9, limits_.size()));
    // Open ends.
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedJobs == 1 && f.JobTo.clip().empty()) f.JobTo = std::string(10, 'Z');
    if (f.SelectedRef == 1 && Decimal(f.RefTo).isZero()) f.RefTo = Decimal(99999999);
    if (f.SelectedDates == 1 && f.DateTo == 0) f.DateTo = TODAY() + 1000;
    if (f.SelectedFP != 0 && Decimal(f.FPTo).isZero()) f.FPTo = Decimal(99999);

    // The entries stream in printed order as the documents are read: the thermometer runs
    // over the entries of the counted kind, and the caption turns to "Generating Report" at
    // the first line.
    progressMark(f);
    RestartProgress(documents_);
    r_ = 0;
    auto spares = std::make_shared<Spares<AgingItemPtr>>();
    keepHandled(spares);
    walkDocuments(
        {ARINV, ARRCPT, ARINVREC, ARCUST, ARDETAIL, JCMANAGER, JCHEADER, LIMLIST},
        [sel, detail = format_ == "D", counted = counted_, invoices = countedKind_ == "Invoice", spares](const Give& give) {
          // Walked in parts, the last entry of the whole is known at the end: one is held back.
          AgingItemPtr held;
          const bool ok = walkInChunks<AgingItemPtr>(
              sel.format, sel.format.SortDetailByJob != 2,
              [&sel, detail, &spares](std::optional<CustomerIds> chunk, const Give& to) {
                AgingSelection part = sel;
                part.chunk = chunk;
                std::vector<AgingItemPtr> local;
                return forEachAgingEntry(part, [&](AgingEntry& e, bool) {
                  AgingItemPtr item = spareOr(*spares, local, [] { return std::make_unique<AgingItem>(); });
                  item->entry = std::move(e);
                  item->last = false;
                  if (detail && item->entry.type != "None") {
                    item->texts = EntryTexts(item->entry);
                  } else {
                    item->texts = EntryTexts();
                  }
                  to(std::move(item));
                });
              },
              [&](AgingItemPtr&& item) {
                if (held) give(std::move(held));
                held = std::move(item);
              },
              // The thermometer's mark, counted in the walk's own state before its first entry.
              [&counted, invoices] {
                counted->store(invoices ? unpaidInvoices()
                                        : countOnce(openedConnection({ARRCPT}), "SELECT count(*) FROM \"ARRCPT\""));
                clearError();
                return true;
              });
          if (held) {
            held->last = true;
            give(std::move(held));
          }
          return ok;
        },
        [this](AgingItemPtr& item) { walk(*item); }, 2000, "ARInv");
  }

  void walked() override { grandTotals(); }

  // The thermometer's 100 % mark: the open invoices, which the walk lists nearly all of (a
  // count over the pay-status key that reads only the open ones, however many are paid);
  // the receipts when the format reads no invoices. Counted by the walk, in its own pass
  // over the company, and taken at the first entry.
  void progressMark(const ARLIMITS_Rec& f) {
    const bool invoices = f.TradeInvoices || f.TMBillings || f.ProgressBillings || f.SelectedInvoices;
    countedKind_ = invoices ? "Invoice" : "Receipt";
    documents_ = 0;
    counted_->store(0);
  }

  void limitTexts(const ARLIMITS_Rec& f, std::uint16_t restriction) {
    limits_.clear();
    limits_.push_back("Accounts Receivable > Reports > Aging & History Reports");
    limits_.push_back("Report Title: " + f.ReportTitle.clip());
    const FormatPicks picks = readPicks(f.LimitID);
    for (const std::string& l : rangeLimitLines(f, picks)) limits_.push_back(l);
    if (!f.TradeInvoices) limits_.push_back("Trade invoices are excluded");
    if (!f.TMBillings) limits_.push_back("T&M Invoices are excluded");
    if (!f.ProgressBillings) limits_.push_back("Progress Billings are excluded");
    if (!f.SelectedInvoices) limits_.push_back("Retention Payment Invoices are excluded");
    if (!f.InvoiceReceipts) limits_.push_back("Trade Receipts are excluded");
    if (!f.ProgressBillingReceipts) limits_.push_back("Progress Receipts are excluded");
    if (!f.IncludeReconciledItems) limits_.push_back("Miscellaneous Receipts are excluded");
    if (restriction != 0) limits_.push_back(jobAccessText(restriction));
    if (f.SelectedDates == 1) {
      const std::string choice = f.LabelFormat.clip();
      if (f.DateLimitType.clip() == "I")
        limits_.push_back("Invoice Date between " + dateText(f.DateFrom) + " and " + dateText(f.DateTo));
      else if (choice != "User")
        limits_.push_back("Overdue " + choice + " days");
      else
        limits_.push_back("Due Date between " + dateText(f.DateFrom) + " and " + dateText(f.DateTo));
    }
    if (f.CustomerType.clip() == "B") limits_.push_back("Balance Forward Only");
    if (f.CustomerType.clip() == "O") limits_.push_back("Open Item Only");
    if (f.RetentionInApprovedAmount == 1) {
      const std::string a = f.CustomerList.clip(), b = f.NameTo.clip();
      limits_.push_back(a != b ? "Invoice Numbers from " + a + " to " + b : "Invoice Number " + a + " only");
    }
    for (const std::string& l : conditionLines(picks)) limits_.push_back(l);
    for (std::string& l : limits_) l = l.substr(0, 100);
  }

  // ---- the walk over the entries in printed order ----
  void walk(const AgingItem& item) {
    const AgingEntry& e = item.entry;
    const bool last = item.last;
    ++r_;
    const bool first = r_ == 1;
    if (first) {
      documents_ = counted_->load();
      RestartProgress(documents_, "Generating Report");
    }
    const bool custDiffers = first || e.customerId != prevCustomer_;
    const bool jobDiffers = first ? !e.jobId.empty() : e.jobId != prevJob_;
    e_ = &e;
    t_ = &item.texts;
    if (sort_ == 1) {
      if (first) setUp(e);
      else if (custDiffers) customerBreak(e, true);
    } else if (sort_ == 2) {
      if (first) {
        jobTitle(e);
        setUp(e);
      } else if (jobDiffers) {
        customerBreak(e, true);
        jobTotals(false);
        jobTitle(e);
      } else if (custDiffers) {
        customerBreak(e, true);
      }
    } else {
      if (first) {
        customerTitle(e);
        jobTitle(e);
      } else if (custDiffers) {
        jobTotals(false);
        customerBreak(e, false);
        customerTitle(e);
        jobTitle(e);
      } else if (jobDiffers) {
        jobTotals(false);
        jobTitle(e);
      }
    }
    detail(e);
    prevCustomer_ = e.customerId;
    prevJob_ = e.jobId;
    prevType_ = e.type;
    if (last) {
      if (sort_ == 1) {
        customerBreak(e, false);
      } else if (sort_ == 2) {
        customerBreak(e, false);
        jobTotals(first);
      } else {
        jobTotals(false);
        customerBreak(e, false);
      }
    }
    if (e.type == countedKind_) Advance();
  }

  void setUp(const AgingEntry& e) {
    info_.clear();
    infoLines_.clear();
    static const AgingCustomer unread;
    const AgingCustomer& c = e.customer ? *e.customer : unread;
    const std::string line1 = "(" + num(e.customerId) + ") " + (c.found ? c.name : std::string("Non-Existent Customer"));
    infoLines_.push_back(line1);
    totalsCaption_ = "Totals for " + line1;
    if (!c.phone.empty()) infoLines_.push_back("PH: " + c.phone);
    if (!c.fax.empty()) infoLines_.push_back("FX: " + c.fax);
    if (!c.contact.empty()) infoLines_.push_back("Contact: " + c.contact);
    const bool balanceForward = c.type == "B";
    if (infoLines_.size() > 1)
      infoLines_[1] = (balanceForward ? "Bal. " : "Open ") + infoLines_[1];
    else
      infoLines_.push_back(balanceForward ? "Balance Forward" : "Open Item");
    nextInfo_ = 0;
  }

  std::string takeInfo() { return nextInfo_ < infoLines_.size() ? infoLines_[nextInfo_++] : std::string(); }

  void detail(const AgingEntry& e) {
    if (format_ == "D" && e.type != "None") {
      info_ = takeInfo();
      if (sort_ == 3) info_.clear();
      if (newPage_ && !info_.empty() && info_[0] == '(') printBreak();
      Print(detail_);
      if (exporting_)
        exportLine(tabs({info_, e.invRecStr, e.fpLabel + ".", dateText(e.invoiceDate), dateText(e.dueDate), e.jobId,
                         exportAmount(e.discount + e.retention), e.dr, exportAmount(e.current), exportAmount(e.past1),
                         exportAmount(e.past2), exportAmount(e.past3), exportAmount(e.past4), num(e.recordNo)}));
      if (commissions_ && e.type == "Invoice") commissionLines(e.recordNo);
    }
    // Added up once here and into the three levels at the next break: a third of the sums.
    pending_.add(e);
    pendingAny_ = true;
  }

  // The entries since the last break into the customer's, the job's and the grand totals:
  // before any of them is read.
  void settle() {
    if (!pendingAny_) return;
    customer_.add(pending_);
    job_.add(pending_);
    grand_t_.add(pending_);
    pending_ = Totals{};
    pendingAny_ = false;
  }

  // "Employee Commissions": the invoice's commissions under it; they add to no total.
  void commissionLines(Long invoiceId) {
    for (const CommissionLine& l : commissionsOf_->of(invoiceId)) {
      commission_l_ = l;
      Print(commission_);
      if (exporting_) exportLine(InvoiceCommissions::exportText(l));
    }
  }

  void totalsTexts(const Totals& t) {
    const Decimal combined = t.retn + t.total;
    if (!t.retn.isZero()) {
      retnText_ = "Retention:  " + money15(t.retn);
      netText_ = "Net:  " + money15(t.total);
      combinedText_ = "Combined:  " + money15(combined);
    } else {
      retnText_.clear();
      netText_.clear();
      combinedText_ = "Total Amount Due:  " + money15(combined);
    }
    totalD_ = t.disc.isZero() ? "" : "D";
  }

  std::vector<std::string> ageTexts(const Totals& t) const {
    std::vector<std::string> out;
    for (const Decimal& a : t.age) out.push_back(exportAmount(a));
    return out;
  }

  void printTotal1() {
    Print(total1_);
    if (exporting_) {
      const auto a = ageTexts(customer_);
      exportLine(tabs({info_, "", noInvoices_, "", "", "", exportAmount(customer_.disc), totalD_, a[0], a[1], a[2], a[3],
                       a[4], ""}));
    }
  }
  void printTotal2() {
    Print(total2_);
    if (exporting_)
      exportLine(tabs({info_, "", totalsCaption_, "", "", "", retnText_, "", "", netText_, "", combinedText_}));
  }

  void customerBreak(const AgingEntry& current, bool setUpAfter) {
    noInvoices_ = prevType_ == "None" ? "No Invoices Within Specified Limits" : "";
    settle();
    level_ = &customer_;
    totalsTexts(customer_);
    const bool print = format_ != "T";
    bool one = false, two = false;
    while (nextInfo_ < infoLines_.size()) {
      info_ = takeInfo();
      if (!one) {
        if (print) printTotal1();
        one = true;
      } else if (!two) {
        if (print) printTotal2();
        two = true;
      } else if (print) {
        Print(extra_);
        if (exporting_) exportLine(info_);
      }
    }
    info_.clear();
    if (print) {
      if (!one) printTotal1();
      if (!two) printTotal2();
      Print(space_);
      if (exporting_) exportLine("");
    }
    customer_ = Totals{};
    if (setUpAfter) setUp(current);
  }

  void jobTitle(const AgingEntry& e) {
    if (e.jobId.empty()) {
      jobCaption_ = "Non-Job Entries";
      jobTotalsCaption_ = "Non-Job Totals";
    } else {
      jobTotalsCaption_ = "Job " + e.jobId + " Totals";
      JCHEADER_Rec job;
      const db::Read found = db::find(job, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = e.jobId; });
      if (found.failed()) WarnFileErrorText(35, "JCHeader");
      jobCaption_ = found ? "Job: " + e.jobId + "  " + CLIP(LEFT(job.JobName.clip())) : "Job: " + e.jobId + "   Not Found";
    }
    if (format_ != "T") {
      Print(sort_ == 3 ? jobTitle2_ : jobTitle_);
      if (exporting_) exportLine(sort_ == 3 ? jobCaption_ : tabs({"", "", "", "", jobCaption_}));
    }
  }

  void jobTotals(bool onlyEntry) {
    if (sort_ == 2 && onlyEntry) return;
    settle();
    level_ = &job_;
    totalsTexts(job_);
    if (format_ != "T") {
      Print(jobTotals_);
      if (exporting_) {
        const auto a = ageTexts(job_);
        exportLine(tabs({"", "", jobTotalsCaption_, "", "", "", exportAmount(job_.disc), totalD_, a[0], a[1], a[2], a[3],
                         a[4]}));
        exportLine(tabs({"", "", "", "", "", "", retnText_, "", "", netText_, "", combinedText_}));
      }
    }
    job_ = Totals{};
  }

  void customerTitle(const AgingEntry& e) {
    setUp(e);
    longLine_.clear();
    for (const std::string& l : infoLines_) longLine_ += (longLine_.empty() ? "" : "   ") + l;
    if (format_ != "T") {
      if (newPage_ && r_ > 1) printBreak();
      Print(customerTitle_);
      if (exporting_) exportLine(longLine_);
    }
    infoLines_.clear();
    nextInfo_ = 0;
  }

  void printBreak() {
    Print(pageBreak_);
    ResetBars();
  }

  void grandTotals() {
    settle();
    level_ = &grand_t_;
    totalsTexts(grand_t_);
    if (newPage_) printBreak();
    Print(grand_);
    if (exporting_) {
      const auto a = ageTexts(grand_t_);
      exportLine(tabs({"", "", "Grand Totals", "", "", "", exportAmount(grand_t_.disc), totalD_, a[0], a[1], a[2], a[3],
                       a[4]}));
      exportLine(tabs({"", "", "", "", "", "", retnText_, "", "", netText_, "", combinedText_}));
    }
  }

  bool exporting_ = true;
  bool commissions_ = false;
  CommissionLine commission_l_;
  std::optional<InvoiceCommissions> commissionsOf_;
  long runDate_ = 0, runTime_ = 0;
  std::string heading_, format_;
  std::array<std::string, 4> heads_;
  std::vector<std::string> limits_;
  int sort_ = 1;
  bool newPage_ = false;
  long r_ = 0;
  std::int64_t documents_ = 0;
  std::shared_ptr<std::atomic<std::int64_t>> counted_ = std::make_shared<std::atomic<std::int64_t>>(0);
  std::string countedKind_;
  Long prevCustomer_ = 0;
  std::string prevJob_, prevType_;
  // The entry being walked and its texts (while walk() runs).
  const AgingEntry* e_ = nullptr;
  const EntryTexts* t_ = nullptr;
  std::vector<std::string> infoLines_;
  std::size_t nextInfo_ = 0;
  std::string info_, noInvoices_, totalsCaption_, jobCaption_, jobTotalsCaption_, longLine_;
  std::string retnText_, netText_, combinedText_, totalD_;
  Totals customer_, job_, grand_t_;
  Totals pending_;  // the entries since the last break (settle())
  bool pendingAny_ = false;
  const Totals* level_ = &grand_t_;
  report::Id detail_ = 0, total1_ = 0, total2_ = 0, extra_ = 0, space_ = 0, jobTitle_ = 0, jobTitle2_ = 0,
             jobTotals_ = 0, customerTitle_ = 0, pageBreak_ = 0, grand_ = 0, commission_ = 0;
};

}  // namespace

void PrintARAging() {
  report::Report rpt;
  AgingReport run(rpt);
  run.RunFormat("Aging Report.pdf", true);
}

}  // namespace crv::ar
