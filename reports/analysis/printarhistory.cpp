/*
 * Prints receivables history by customer and, unless the run is silent, writes the same content as
 * tab-separated export lines. The constructor lays out the bands once; their controls are
 * functions that read members such as l_, t_ and ct_ when a band prints, so those members must be
 * set before Print(). body() settles the saved format's options and gives walkDocuments() a reader
 * and a handler: the reader turns customers, then receipts of non-customers, into formatted
 * HistoryItem objects, and the handler prints them. Since customers come first, the first
 * non-customer item marks their end. The grand totals gather along the way and walked() prints
 * them last.
 */
#include "reports/analysis/printarhistory.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/formatreport.h"
#include "frame/formats/selectionsql.h"
#include "frame/userfiles.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "reports/analysis/historyentries.h"
#include "reports/analysis/prefetch.h"

namespace crv::ar {

namespace {

using namespace analysis;

constexpr const char* kAmount = "@n-19.2B";
std::string num(long v) { return std::to_string(v); }
// An amount's column text: the picture leaves a zero blank, and most lines have a zero or
// two (nothing received yet, nothing remaining), so those are not formatted at all.
std::string amountText(const Decimal& v) { return v.isZero() ? std::string() : columnText(v, kAmount); }

// Five running sums, for one customer or for the whole report. The balance has no column here, but
// any() looks at it, so a customer whose printed figures are all zero can still count as having
// something.
struct Totals {
  Decimal gross, discRetn, received, remaining, balance;
  // Sums the line's add... fields, not the gross, discRetn, received and remaining that the detail
  // line prints, so what a line shows and what it adds can differ. The braces fill Totals by
  // position, so the order must stay that of its fields.
  void add(const HistoryLine& l) { add(Totals{l.addGross, l.addDiscRetn, l.addReceived, l.addRemaining, l.addBalance}); }
  void add(const Totals& t) {
    gross = gross + t.gross;
    discRetn = discRetn + t.discRetn;
    received = received + t.received;
    remaining = remaining + t.remaining;
    balance = balance + t.balance;
  }
  // Tests each sum by itself, so figures that offset each other still count: 100 gross with -100
  // remaining is true.
  bool any() const {
    return !gross.isZero() || !discRetn.isZero() || !received.isZero() || !remaining.isZero() || !balance.isZero();
  }
};

// A detail line's formatted columns. They are made where the line is read, on the walk's
// threads, so the report's thread only lays them out.
struct LineTexts {
  std::string date, due, gross, discRetn, received, remaining, ref;
  explicit LineTexts(const HistoryLine& l)
      : date(dateText(l.date)),
        due(dateText(l.dueDate)),
        gross(amountText(l.gross)),
        discRetn(amountText(l.discRetn)),
        received(amountText(l.received)),
        remaining(amountText(l.remaining)),
        ref(num(l.recordNo)) {}
  LineTexts() = default;
};

// A customer's totals formatted, as LineTexts.
struct TotalTexts {
  std::string gross, discRetn, received, remaining;
  explicit TotalTexts(const Totals& t)
      : gross(amountText(t.gross)),
        discRetn(amountText(t.discRetn)),
        received(amountText(t.received)),
        remaining(amountText(t.remaining)) {}
  TotalTexts() = default;
};

// What the walk gives: a customer with its lines (and the texts of those that print) and
// totals, then the miscellaneous receipts of non-customers one by one.
struct HistoryItem {
  // Tells which half of the item is filled: false means customer, texts, totals and totalTexts;
  // true means line, lineTexts and source. The other half may be empty or left over from an
  // earlier use and must not be read.
  bool nonCustomer = false;
  HistoryCustomer customer;
  std::vector<LineTexts> texts;  // the customer's lines', in order: empty for those that do not print
  Totals totals;
  TotalTexts totalTexts;
  HistoryLine line;
  LineTexts lineTexts;
  // Printed in the customer name's place for a non-customer receipt.
  std::string source;
};

// Handed on by its pointer: a customer's item is some thirty strings besides its lists, and
// it passes through several queues on its way from the walk to the report.
using HistoryItemPtr = std::unique_ptr<HistoryItem>;
// What a customer weighs in the walk's queues: its lines.
std::size_t historyWeight(const HistoryItemPtr& i) { return 1 + i->customer.lines.size(); }

// Where the four figures' boxes (600 wide) start: clear of a 10-character job id before them,
// each "-99,999,999.99" and "-999,999,999.99" total whole and apart from its neighbour's, the
// last before the check column.
constexpr int32_t kGross = 3850, kDiscRetn = 4485, kReceived = 5100, kRemaining = 5805;

// The layout, the walk's handler and the running state of one report. Controls capture this and
// read through pointers into the item being printed, so customer() and nonCustomerReceipt() set
// those pointers before a band prints and put them back on empty members before the item goes.
class HistoryReport : public WalkingReport<HistoryItemPtr> {
 public:
  // A customer weighs its lines.
  explicit HistoryReport(report::Report& r)
      : WalkingReport("PrintARHistory", r, "P263$PROGRESSWINDOW", kWalkWaitingMost, &historyWeight) {
    countedTable = &ARINV;
    recordsToProcess = 1000;
    build();
  }

 private:
  // For values known too late for the walk to format, which here means the grand totals: the
  // picture is applied when the band prints.
  void amount(report::Id b, int32_t x, std::function<Value()> f, int32_t y = 0) {
    report().addString(b, "", {x, y, 600, 150}, kAmount, fn(std::move(f))).align = report::HAlign::Right;
  }
  // An amount formatted already (LineTexts), placed as amount() places it.
  void formatted(report::Id b, int32_t x, std::function<std::string_view()> f, int32_t y = 0) {
    lent(b, x, 600, std::move(f), y).align = report::HAlign::Right;
  }

  // Shared by all eight line bands, so an invoice line and a receipt line have the same columns
  // whatever customer information stands to their left.
  void lineColumns(report::Id b) {
    // The line's texts are lent, not copied: a line is read only while its band prints.
    lent(b, 1490, 780, [this] { return std::string_view(l_->text); });
    // Cutting a view from position 0 is valid on an empty text too, so a line without a sales rep
    // needs no test.
    lent(b, 2125, 180, [this] { return std::string_view(l_->salesRep).substr(0, 3); });
    lent(b, 2320, 340, [this] { return std::string_view(t_->date); });
    lent(b, 2667, 420, [this] { return std::string_view(t_->due); });
    lent(b, 3073, 380, [this] { return std::string_view(l_->period); });
    lent(b, 3458, 480, [this] { return std::string_view(l_->jobId); });
    formatted(b, kGross, [this] { return std::string_view(t_->gross); });
    formatted(b, kDiscRetn, [this] { return std::string_view(t_->discRetn); });
    formatted(b, kReceived, [this] { return std::string_view(t_->received); });
    // The mark sits between two figures: the Received box ends at 5100 + 600 = 5700, the mark runs
    // from 5735 to 5795, and Remaining starts at 5805.
    lent(b, kReceived + 635, 60, [this] { return std::string_view(l_->dr); });
    formatted(b, kRemaining, [this] { return std::string_view(t_->remaining); });
    lent(b, 6458, 520, [this] { return std::string_view(l_->check).substr(0, 14); });
    lent(b, 6979, 120, [this] { return std::string_view(l_->type).substr(0, 2); });
    // 7104 + 396 = 7500, so the record number ends flush with the detail area's right edge.
    lent(b, 7104, 396, [this] { return std::string_view(t_->ref); }).align = report::HAlign::Right;
  }
  // The customer's totals, formatted by the walk.
  void customerTotalColumns(report::Id b) {
    report().addHRule(b, {1490, 0}, 6000);
    text(b, 1500, 1980, [] { return Value("Customer Totals:"); }, 20).align = report::HAlign::Right;
    formatted(b, kGross, [this] { return std::string_view(ct_->gross); }, 20);
    formatted(b, kDiscRetn, [this] { return std::string_view(ct_->discRetn); }, 20);
    formatted(b, kReceived, [this] { return std::string_view(ct_->received); }, 20);
    formatted(b, kRemaining, [this] { return std::string_view(ct_->remaining); }, 20);
  }
  // Keeps the pointer, not the figures: t is read when the band prints, so it must point to
  // something that lives as long as the layout, as grandT_ does.
  void totalColumns(report::Id b, const Totals* t, const char* caption) {
    report().addHRule(b, {1490, 0}, 6000);
    text(b, 1500, 1980, [caption] { return Value(caption); }, 20).align = report::HAlign::Right;
    amount(b, kGross, [t] { return Value(t->gross); }, 20);
    amount(b, kDiscRetn, [t] { return Value(t->discRetn); }, 20);
    amount(b, kReceived, [t] { return Value(t->received); }, 20);
    amount(b, kRemaining, [t] { return Value(t->remaining); }, 20);
  }

  // Runs from the constructor, before body() has read the format. Nothing may therefore be
  // evaluated here that body() sets; heading_, limits_ and the like are reached through functions
  // that run at print time.
  void build() {
    report::Report& r = report();
    r.title = "PrintARHistory";
    report::Font f;
    f.family = "Arial Narrow";
    f.size = 6.5;
    r.defaultFont = f;
    // The detail area ends at 1500 + 7896 = 9396, clear of the footer that starts at 9500.
    r.setDetailArea({510, 1500, 7500, 7896});
    const report::Id h = r.setHeader({500, 500, 7500, 1031});
    report::Font big = f;
    big.size = 11;
    big.bold = true;
    inFont(text(h, 0, 4000, [] { return Value(COMPANYNAME.clip()); }), big);
    inFont(text(h, 0, 5000, [this] { return Value(heading_); }, 313), big);
    r.addLabel(h, {6750, 73, 300, 150}, "Run:");
    text(h, 7052, 448, [this] { return Value(FORMAT(static_cast<long>(runDate_), "@d1")); }, 73);
    text(h, 7052, 448, [this] { return Value(FORMAT(static_cast<long>(runTime_), "@T3")); }, 208);
    const std::pair<int32_t, const char*> upper[] = {{3125, "Fiscal"}, {6490, "Paid By"}};
    for (const auto& u : upper) r.addLabel(h, {u.first, 719, 500, 150}, u.second);
    // The figures' heads end where their figures end.
    r.addLabel(h, {kDiscRetn, 719, 600, 150}, "Discount").align = report::HAlign::Right;
    const std::pair<int32_t, const char*> figures[] = {
        {kGross, "Gross"}, {kDiscRetn, "Retention"}, {kReceived, "Received"}, {kRemaining, "Remaining"}};
    // Same left edge, width and alignment as the boxes made by formatted(), so head and figure end
    // at the same point. A change to one needs the other.
    for (const auto& f : figures) r.addLabel(h, {f.first, 833, 600, 150}, f.second).align = report::HAlign::Right;
    const std::pair<int32_t, const char*> lower[] = {{0, "Customer Information"}, {1490, "Inv/Rcpt #"}, {2125, "Rep"},
                                                     {2320, "Date"}, {2667, "Due"}, {3073, "Period"}, {3458, "Job"},
                                                     {6479, "Check #"}, {6906, "Type"}, {7302, "Ref"}};
    // Each head reaches to the next one: "Customer Information" is wider than the others.
    for (std::size_t i = 0; i < std::size(lower); ++i) {
      // The first head runs from 0 to 1490 - 20 = 1470; the last, at 7302, has no successor and
      // runs to 7500, which makes it 198 wide.
      const int32_t end = i + 1 < std::size(lower) ? lower[i + 1].first - 20 : 7500;
      r.addLabel(h, {lower[i].first, 833, end - lower[i].first, 150}, lower[i].second);
    }
    r.addHRule(h, {0, 990}, 7500);

    // Four variants of the line band for invoices and four for receipts. They differ in what the
    // left column says: the name, then id and phone, then fax, then nothing. customer() picks the
    // variant by how many of the customer's lines the page already has, so the customer's details
    // run down beside its lines.
    for (int k = 0; k < 4; ++k)
      for (int rc = 0; rc < 2; ++rc) {
        const report::Id b = r.addDetail(std::string(rc ? "?RCPT" : "?LINE") + num(k + 1), 150);
        if (k == 0) text(b, 0, 1448, [this] { return Value(name_.substr(0, 30)); });
        if (k == 1) {
          text(b, 0, 302, [this] { return Value(num(custId_)); });
          text(b, 313, 1150, [this] { return Value(phone_.substr(0, 19)); });
        }
        if (k == 2) text(b, 313, 1150, [this] { return Value(fax_.substr(0, 19)); });
        lineColumns(b);
        // Invoices take 0 to 3 and receipts 4 to 7: the third receipt variant, rc 1 and k 2, is at
        // 6. customer() and nonCustomerReceipt() count on this order.
        bands_[static_cast<std::size_t>(rc * 4 + k)] = b;
      }
    jobTitle_ = r.addDetail("?JOBTITLE", 170);
    text(jobTitle_, 2958, 4000, [this] { return Value(jobIdName_); });
    // The three subtotal bands carry on the customer information where the lines stopped. After
    // one line only the name has been shown, so this one brings id and phone; after two, sub3_
    // brings the fax; after three or more, sub4_ has only custNameLocal_, which is blank unless
    // customer() fills it.
    sub2_ = r.addDetail("?SUBLINES2", 190);
    text(sub2_, 0, 302, [this] { return Value(num(custId_)); }, 20);
    text(sub2_, 313, 1150, [this] { return Value(phone_.substr(0, 20)); }, 20);
    customerTotalColumns(sub2_);
    sub3_ = r.addDetail("?SUBLINES3", 190);
    text(sub3_, 313, 1150, [this] { return Value(fax_.substr(0, 20)); }, 20);
    customerTotalColumns(sub3_);
    sub4_ = r.addDetail("?SUBLINES4", 190);
    text(sub4_, 0, 1448, [this] { return Value(custNameLocal_); }, 20);
    customerTotalColumns(sub4_);
    space_ = r.addDetail("?SPACE", 150);
    // Besides spacing, this band puts the customer's id under the name that sub4_ printed. Id 0
    // stands for "nothing to name" and prints blank.
    text(space_, 0, 400, [this] { return Value(custIdLocal_ ? num(custIdLocal_) : std::string()); });
    grand_ = r.addDetail("?GRANDTOTALS", 230);
    totalColumns(grand_, &grandT_, "Grand Totals:");
    // Has no height of its own; printing it serves to start a new page.
    pageBreak_ = r.addDetail("?PAGEBREAK", 0);
    r.setPageBefore(pageBreak_, true);
    commission_ = r.addDetail("?COMMISSIONDETAIL", 150);
    text(commission_, 1490, 760, [this] { return Value(commission_l_.label); });
    text(commission_, 2260, 1080, [this] { return Value(commission_l_.employee); });
    FormatReport::amount(commission_, 3344, 800, "@n-15.2", [this] { return Value(commission_l_.amount); });
    text(commission_, 4198, 3300, [this] { return Value(commission_l_.status); });

    const report::Id foot = r.setFooter({500, 9500, 7500, 1000});
    for (int i = 0; i < 12; ++i) {
      const int32_t xs[] = {0, 2781, 5542};
      const int32_t ys[] = {0, 156, 312, 469};
      text(foot, xs[i / 4], 2700, [this, i] {
        return Value(i < static_cast<int>(limits_.size()) ? limits_[static_cast<std::size_t>(i)] : std::string());
      }, ys[i % 4]);
    }
    r.addLabel(foot, {3333, 656, 500, 150}, "Page:");
    r.addPageNumber(foot, {3854, 656, 500, 150}, "@N4");
    text(foot, 4437, 3052, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 667);
  }

  // Reads the options, writes the export's heads, fills in open range ends, counts the customers
  // and starts the walk. The order matters: the limit texts need the ranges as entered, while the
  // count and the walk need them completed.
  void body() override {
    exporting_ = !silent;
    PDFFILENAME = userOutputFile("History Report.pdf");
    EMAILME = 0;
    // Taken once, so the header shows the same run date and time on each page.
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    HistorySelection sel;
    sel.format = ARL;
    sel.today = TODAY().value;
    // f refers into sel, so the adjustments made through it reach the walk, which copies sel when
    // it is started further down. A change to f after that point would not get there.
    ARLIMITS_Rec& f = sel.format;
    if (f.HistoricalAging != 0 && f.HistoricalFP == 0) f.HistoricalFP = f.HistoricalAging;
    format_ = f.ReportFormat.clip();
    // In this report ChangeOrders switches the employee commission lines on.
    commissions_ = f.ChangeOrders == 1;
    // commissionLines() uses the optional without testing it, so it may run only when commissions_
    // is set.
    if (commissions_) commissionsOf_.emplace();
    // D prints lines and customer totals, S customer totals alone, and T just the grand totals.
    // Another letter leaves the heading empty and prints like T.
    heading_ = format_ == "D"   ? "Receivables Detail History Report"
               : format_ == "S" ? "Receivables History Report Summary"
               : format_ == "T" ? "Receivables History Report Totals"
                                : "";
    if (f.Orientation.clip() == "L") report().turnLandscape();
    ResetBars();
    SetBars(f.ColorBars == 1, f.BarColor);
    // The one value goes both to the selection and to limitTexts(), so the page states the
    // restriction that the walk was given.
    sel.restriction = jobAccessRestriction(true);
    // PayStatusUnposted holds the new-page option: a break before a customer's first detail line
    // and another after the last customer.
    newPage_ = f.PayStatusUnposted == 1;
    withNoInvoices_ = f.CustomersWithNoInvoices == 1;
    if (exporting_) {
      // Cleared before the first export line is written.
      FREE(RXQUEUE);
      EXPORTME = 0;
      exportLine(COMPANYNAME.clip());
      exportLine(heading_);
      exportLine("");
      // These two rows set up the fourteen columns that lineExport() fills. The total rows pad
      // with empty cells to put gross in the seventh column, so a column added here has to be
      // added in all of them.
      exportLine(tabs({"", "_____Invoice/Receipt_____", "", "", "Fiscal", "", "", "(D)iscount", "", "", "", "Paid By"}));
      exportLine(tabs({"Customer Information", "ID", "Date", "Due", "Period", "Job", "Gross", "(R)etention", "",
                       "Received", "Remaining", "Check #", "Type", "Ref"}));
    }
    limitTexts(f, sel.restriction);
    // Nine lines at most go out with the output's parameters; a shorter list is taken whole.
    output.parameterLines.assign(limits_.begin(), limits_.begin() + std::min<std::size_t>(9, limits_.size()));
    // A range with no upper end is open upwards: from 500 with nothing after it becomes 500 to
    // 99999999. The same goes for the other ranges below, with ten Z's for a job and a day 1000
    // days ahead for a date.
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedJobs == 1 && f.JobTo.clip().empty()) f.JobTo = std::string(10, 'Z');
    if (f.SelectedRef == 1 && Decimal(f.RefTo).isZero()) f.RefTo = Decimal(99999999);
    if (f.SelectedDates == 1 && f.DateTo == 0) f.DateTo = TODAY() + 1000;
    if (f.SelectedFP == 1 && Decimal(f.FPTo).isZero()) f.FPTo = Decimal(99999);

    // The selected customers are the thermometer's 100 % mark for the customer pass.
    RestartProgress(selectedCustomers(f));
    firstCustomer_ = true;
    customersDone_ = false;
    titled_ = false;
    // A customer handled goes back to the walk with the room of its lists, which the next
    // one's lines fill.
    auto spares = std::make_shared<Spares<HistoryItemPtr>>();
    keepHandled(spares);
    walkDocuments(
        {ARINV, ARRCPT, ARINVREC, ARCUST, JCHEADER, JCMANAGER, LIMLIST},
        [sel, detail = format_ == "D", spares](const Give& give) {
          // The two readers are joined by &&, so the receipts of non-customers are read after the
          // customers and only if that walk returned true. customersDone() depends on this order.
          return walkInChunks<HistoryItemPtr>(
                     sel.format, true,
                     [&sel, detail, &spares](std::optional<CustomerIds> chunk, const Give& to) {
                       // Each chunk narrows a copy of its own; sel is shared by the chunks and
                       // stays as it is.
                       HistorySelection part = sel;
                       part.chunk = chunk;
                       std::vector<HistoryItemPtr> local;
                       return forEachHistoryCustomer(part, [&](HistoryCustomer& c) {
                         HistoryItemPtr item = spareOr(*spares, local, [] { return std::make_unique<HistoryItem>(); });
                         HistoryItem& i = *item;
                         // The walk fills the kept customer anew for the next one.
                         std::swap(i.customer, c);
                         // A reused item still holds its last customer. The totals must go back to
                         // zero and the texts be emptied before the loops below add to them; line,
                         // lineTexts and source can stay, since a customer's item does not use
                         // them.
                         i.nonCustomer = false;
                         i.totals = Totals();
                         i.texts.clear();
                         for (const HistoryLine& l : i.customer.lines) i.totals.add(l);
                         // Formatted only after the loop above has added the last line.
                         i.totalTexts = TotalTexts(i.totals);
                         if (detail) {
                           // One entry per line, with an empty one for a line that does not print,
                           // so that customer() can use the same index in lines and texts. Other
                           // formats leave the list empty, and customer() reads it under format D
                           // alone.
                           i.texts.reserve(i.customer.lines.size());
                           for (const HistoryLine& l : i.customer.lines)
                             i.texts.push_back(l.printable ? LineTexts(l) : LineTexts());
                         }
                         to(std::move(item));
                       });
                     },
                     give, {}, &historyWeight) &&
                 forEachNonCustomerReceipt(sel, [&](const HistoryLine& l, const std::string& source) {
                   auto i = std::make_unique<HistoryItem>();
                   i->nonCustomer = true;
                   i->line = l;
                   // Leaves the job column blank on the page and in the export alike.
                   i->line.jobId.clear();
                   i->lineTexts = LineTexts(i->line);
                   i->source = source;
                   give(std::move(i));
                 });
        },
        [this](HistoryItemPtr& i) {
          if (!i->nonCustomer) {
            customer(*i);
            return;
          }
          // Called for each non-customer item; its own flag lets the first call act and the later
          // ones pass.
          customersDone();
          nonCustomerReceipt(*i);
        },
        200, "ARInv");
  }

  // After the last customer, before the receipts of non-customers.
  void customersDone() {
    // walked() calls this as well, for a report that had no receipts of non-customers. With
    // newPage_ the miscellaneous receipts, or else the grand totals, then start on a page of their
    // own.
    if (customersDone_) return;
    customersDone_ = true;
    if (newPage_) printBreak();
  }

  void nonCustomerReceipt(const HistoryItem& i) {
    const HistoryLine& l = i.line;
    const std::string& source = i.source;
    // The title is printed with the first receipt, so a report without such receipts has no empty
    // section.
    if (!titled_) {
      jobIdName_ = "Miscellaneous Receipts from Non-Customers";
      Print(jobTitle_);
      if (exporting_) exportLine(tabs({"", "", "", "", jobIdName_}));
      titled_ = true;
    }
    name_ = source;
    l_ = &l;
    t_ = &i.lineTexts;
    // The first receipt variant, the one that shows name_, is used for every receipt here, so each
    // line names its own source.
    Print(bands_[4]);
    if (exporting_) exportLine(lineExport(l, source));
    // Adds the line's own gross and nothing to the other sums, unlike a customer's lines, which go
    // through Totals::add().
    grandT_.gross = grandT_.gross + l.gross;
    l_ = &misc_;  // the line goes with its item
    t_ = &miscTexts_;
  }

  void walked() override {
    customersDone();
    Print(grand_);
    if (exporting_)
      exportLine(tabs({"", "", "", "", "Grand Totals:", "", exportAmount(grandT_.gross), exportAmount(grandT_.discRetn),
                       "", exportAmount(grandT_.received), exportAmount(grandT_.remaining)}));
  }

  // Counts with the conditions of customerConditions() so that one Advance() per customer adds up
  // to the mark. If the connection or the statement cannot be had the result is 0, which affects
  // the progress display and not what is printed.
  static std::int64_t selectedCustomers(const ARLIMITS_Rec& f) {
    db::Connection* c = openedConnection({ARCUST, LIMLIST});
    if (!c) return 0;
    Sql q;
    q.text = "SELECT count(*) FROM \"ARCUST\" c";
    customerConditions(q, f, "c", readPicks(f.LimitID));
    db::Statement st = c->prepare(q.text);
    if (!st) return 0;
    st.bind(q.params);
    return st.step() == db::Step::Row ? st.int64(0) : 0;
  }

  // A receipt goes out without a due date, though its band on the page has that column. The period
  // gets a point after it, so "3" is exported as "3.".
  std::string lineExport(const HistoryLine& l, const std::string& lead) const {
    return tabs({lead, l.text, dateText(l.date), l.receipt ? std::string() : dateText(l.dueDate), l.period + ".",
                 l.jobId, exportAmount(l.gross), exportAmount(l.discRetn), l.dr, exportAmount(l.received),
                 exportAmount(l.remaining), l.check, l.type, num(l.recordNo)});
  }

  void printBreak() {
    Print(pageBreak_);
    ResetBars();
  }

  // "Employee Commissions": under every selected invoice, whatever the format and whether or
  // not its line printed; they add to no total and are no customer line.
  void commissionLines(Long invoiceId) {
    for (const CommissionLine& l : commissionsOf_->of(invoiceId)) {
      // Copied into a member because the band's controls read it from there when Print() runs.
      commission_l_ = l;
      Print(commission_);
      if (exporting_) exportLine(InvoiceCommissions::exportText(l));
    }
  }

  // Prints the customer's lines under format D, its totals under D and S, and under each format
  // adds its totals to the grand totals. The item is only lent: every pointer into it is reset at
  // the end.
  void customer(const HistoryItem& item) {
    const HistoryCustomer& c = item.customer;
    Advance();
    custId_ = c.customerId;
    name_ = c.name;
    phone_ = c.phone.empty() ? "" : "PH: " + c.phone;
    fax_ = c.fax.empty() ? "" : "FX: " + c.fax;
    cust_ = item.totals;
    ct_ = &item.totalTexts;
    // One past the end means no such line, so the comparison with at in the loop below is false
    // throughout for S, T and customers with nothing to print.
    std::size_t last = c.lines.size();  // the last line the detail prints
    if (format_ == "D")
      for (std::size_t at = 0; at < c.lines.size(); ++at)
        if (c.lines[at].printable) last = at;
    // n counts the customer's lines on the page, and the first four lines of a page say whose
    // they are: a customer continued on a new page is named there again. The export has no
    // pages: its leads run once per customer.
    int n = 1, exported = 0;
    for (std::size_t at = 0; at < c.lines.size(); ++at) {
      const HistoryLine& l = c.lines[at];
      if (format_ == "D" && l.printable) {
        // exported is still 0 only before the customer's first printed line, so the break comes
        // once and a customer without printed lines causes none.
        if (newPage_ && exported == 0 && !firstCustomer_) printBreak();
        // Has to come before the test below: if it ends the page, fits() turns false, n goes back
        // to 1 and the moved line names the customer again on the new page.
        if (at == last) keepWithTotals();
        const std::size_t rc = l.receipt ? 4 : 0;
        // Say the page is full after two lines: the third does not fit, n returns to 1 and it
        // prints with the name. exported is still 2, so the export's lead for that same line is
        // the fax.
        if (n > 1 && !fits(bands_[rc])) n = 1;
        // Read by the line's controls while it prints; no copy per line.
        l_ = &l;
        t_ = &item.texts[at];
        Print(bands_[rc + static_cast<std::size_t>(std::min(n, 4) - 1)]);
        if (exporting_) {
          const std::string leads[4] = {name_, "Customer " + num(custId_) + "  " + phone_, fax_, ""};
          exportLine(lineExport(l, leads[std::min(exported, 3)]));
        }
        ++n;
        ++exported;
      }
      // For an invoice the record number serves as the invoice id; a receipt's number is of
      // another kind and must not be looked up.
      if (commissions_ && !l.receipt) commissionLines(l.recordNo);
    }
    if (format_ == "D" || format_ == "S") {
      // Summary totals have no lines above them to say whose they are, so they carry name and id.
      // In detail that is needed only when the customer printed no line, where n is still 1.
      const bool named = format_ == "S" || (withNoInvoices_ && n == 1);
      custNameLocal_ = named ? name_.substr(0, 30) : "";
      custIdLocal_ = named ? custId_ : 0;
      // Chosen by exported rather than n, because a page change sets n back while the export runs
      // on.
      const std::string exportLead = exported == 1   ? "Customer " + num(custId_) + "  " + phone_
                                     : exported == 2 ? fax_
                                                     : custNameLocal_;
      // n is one more than the customer's lines on this page, so n == 2 means one line has been
      // printed and id and phone are still to come.
      if (n == 2) subtotal(sub2_, exportLead);
      else if (n == 3) subtotal(sub3_, exportLead);
      else if (n > 3) subtotal(sub4_, exportLead);
      if (n > 1) {
        space();
      } else if (format_ == "S" ? (withNoInvoices_ || cust_.any()) : withNoInvoices_) {
        // Reached with no line on the page. A summary shows the customer if it has any figure or
        // if customers without invoices are wanted; in detail only that option brings it in.
        subtotal(sub4_, custNameLocal_);
        space();
      }
    }
    grandT_.add(cust_);  // once per customer: the grand totals show only at the end
    firstCustomer_ = false;
    l_ = &misc_;  // the customer's lines go with it
    t_ = &miscTexts_;
    ct_ = &noTotals_;
  }

  // Whether the band prints on the page open now; a closed page means a new one follows.
  bool fits(report::Id band) {
    report::ReportRun& run = page();
    return run.pageOpen() && run.spaceLeft() >= report().band(band).at.h;
  }

  // The customer's last line goes with its subtotal, so the totals never start a page alone.
  void keepWithTotals() {
    report::ReportRun& run = page();
    const report::Report& r = report();
    // All line bands are 150 high and all subtotal bands 190, so these two stand for any pair: 340
    // is needed. With 300 left the line alone would fit but its totals would not, so the page ends
    // first.
    const int32_t needed = r.band(bands_[0]).at.h + r.band(sub4_).at.h;
    if (run.pageOpen() && run.spaceLeft() < needed) run.ENDPAGE();
  }

  // The band prints ct_, the texts made by the walk, while the export formats cust_; customer()
  // sets both from the same item.
  void subtotal(report::Id band, const std::string& lead) {
    Print(band);
    if (exporting_)
      exportLine(tabs({lead, "", "", "", "Customer Totals:", "", exportAmount(cust_.gross), exportAmount(cust_.discRetn), "",
                       exportAmount(cust_.received), exportAmount(cust_.remaining)}));
  }
  void space() {
    Print(space_);
    if (exporting_) exportLine("");
  }

  void limitTexts(const ARLIMITS_Rec& f, std::uint16_t restriction) {
    limits_.clear();
    limits_.push_back("Accounts Receivable > Reports > Aging & History Reports");
    limits_.push_back("Report Title: " + f.ReportTitle.clip());
    const FormatPicks picks = readPicks(f.LimitID);
    for (const std::string& l : rangeLimitLines(f, picks)) limits_.push_back(l);
    // For the six switches that follow the two type lines, a line is written when the option is
    // off. SelectedInvoices stands for retention payment invoices and IncludeReconciledItems for
    // miscellaneous receipts.
    if (f.InvoiceType.clip() == "T") limits_.push_back("Trade Invoices Only");
    if (f.InvoiceType.clip() == "P") limits_.push_back("Progress Invoices Only");
    if (!f.TradeInvoices) limits_.push_back("Trade invoices are excluded");
    if (!f.TMBillings) limits_.push_back("T&M Invoices are excluded");
    if (!f.ProgressBillings) limits_.push_back("Progress Billings are excluded");
    if (!f.SelectedInvoices) limits_.push_back("Retention Payment Invoices are excluded");
    if (!f.InvoiceReceipts) limits_.push_back("Trade Receipts are excluded");
    if (!f.ProgressBillingReceipts) limits_.push_back("Progress Receipts are excluded");
    if (!f.IncludeReconciledItems) limits_.push_back("Miscellaneous Receipts are excluded");
    if (f.SelectedDates == 1)
      limits_.push_back((f.DateLimitType.clip() == "I" ? "Invoice Date between " : "Due Date between ") +
                        dateText(f.DateFrom) + " and " + dateText(f.DateTo));
    // RetentionInApprovedAmount switches on a range of invoice numbers, whose ends are kept in
    // CustomerList and NameTo. Equal ends are worded as a single number.
    if (f.RetentionInApprovedAmount == 1) {
      const std::string a = f.CustomerList.clip(), b = f.NameTo.clip();
      limits_.push_back(a != b ? "Invoice Numbers from " + a + " to " + b : "Invoice Number " + a + " only");
    }
    for (const std::string& l : conditionLines(picks)) limits_.push_back(l);
    if (restriction != 0) limits_.push_back(jobAccessText(restriction));
    // Done last, so that lines from every source are held to 100 characters.
    for (std::string& l : limits_) l = l.substr(0, 100);
  }

  bool exporting_ = true, newPage_ = false, withNoInvoices_ = false, firstCustomer_ = true, commissions_ = false;
  bool customersDone_ = false, titled_ = false;
  CommissionLine commission_l_;
  std::optional<InvoiceCommissions> commissionsOf_;
  long runDate_ = 0, runTime_ = 0;
  std::string heading_, format_, jobIdName_;
  std::vector<std::string> limits_;
  HistoryLine misc_;  // an empty line, read when none is printing
  LineTexts miscTexts_;
  // Points to a line at all times, the empty misc_ when none is printing, so the controls need no
  // null test. t_ and ct_ work the same way.
  const HistoryLine* l_ = &misc_;
  const LineTexts* t_ = &miscTexts_;
  TotalTexts noTotals_;
  const TotalTexts* ct_ = &noTotals_;  // the customer's totals while it prints
  Long custId_ = 0, custIdLocal_ = 0;
  std::string name_, phone_, fax_, custNameLocal_;
  // cust_ is replaced for each customer; grandT_ grows until walked() prints it and starts at zero
  // because every run makes a new report object.
  Totals cust_, grandT_;
  std::array<report::Id, 8> bands_{};
  report::Id jobTitle_ = 0, sub2_ = 0, sub3_ = 0, sub4_ = 0, space_ = 0, grand_ = 0, pageBreak_ = 0,
             commission_ = 0;
};

}  // namespace

void PrintARHistory() {
  // Declared before the object that holds a reference to it, so it is destroyed after it.
  report::Report rpt;
  HistoryReport run(rpt);
  run.RunFormat("History Report.pdf", true);
}

}  // namespace crv::ar
