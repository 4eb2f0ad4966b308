/*
 * Lists, job by job, the contract figures, change orders, billings and receipts of a saved format,
 * then a contract summary, and writes the same rows to the export. body() takes the format from
 * ARL, prepares headings and parameter lines and calls jobs(), which walks four queries sorted by
 * job side by side. Each job is gathered into a JobLines first, so that its height can be
 * measured, and printJob() then prints it. The bands made by build() read member fields through
 * callbacks, so a field has to be set before the print() that shows it.
 */
#include "reports/analysis/printarjobstatus.h"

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
#include "frame/warnings.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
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
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"

namespace crv::ar {

namespace {

using namespace analysis;
using db::Param;

// The trailing B blanks a zero, so empty figures leave gaps in the lines. The summary's picture
// lacks it and prints 0.00.
constexpr const char* kAmount = "@n-15.2B";
constexpr const char* kSummaryAmount = "@n-15.2";
std::string num(long v) { return std::to_string(v); }
// A date of 0 means no date and becomes an empty text instead of a formatted day.
std::string dateText(long d) { return d == 0 ? std::string() : FORMAT(static_cast<long>(d), "@d2"); }
std::string money(const Decimal& v) { return exportAmount(v); }

// One object serves one run. Its fields are both the running totals and the values of the row
// being printed, so they are overwritten row after row and hold nothing lasting about an earlier
// job.
class JobStatusReport : public FormatReport {
 public:
  explicit JobStatusReport(report::Report& r) : FormatReport("PrintARJobStatus", r, "P306$PROGRESSWINDOW") {
    countedTable = &ARINV;
    recordsPerCycle = 5;
    // The percent line counts the format rows read; the thermometer follows their bytes.
    progressLine = preview::ProgressLine::RecordsRead;
    measuredTable = &ARLIMITS;
    build();
  }

 private:
  // Adds a right-aligned money column, 700 wide, whose value is fetched from the callback. The
  // control is returned so that a caller can still change it, as the contract summary does with
  // its picture.
  report::Control& amount(report::Id b, int32_t x, std::function<Value()> f, int32_t y = 0) {
    report::Control& c = report().addString(b, "", {x, y, 700, 150}, kAmount, fn(std::move(f)));
    c.align = report::HAlign::Right;
    return c;
  }

  void build() {
    report::Report& r = report();
    r.title = "PrintARJobStatus";
    report::Font f;
    f.size = 7;
    r.defaultFont = f;
    const int32_t m = 300, w = r.pageWidth() - 2 * m;
    // The lines start 1000 below the top margin, clear of the 950 high header, and stop 800 above
    // the bottom margin, which leaves room for the 750 high footer.
    r.setDetailArea({m, m + 1000, w, r.pageHeight() - 2 * m - 1000 - 800});
    const report::Id h = r.setHeader({m, m, w, 950});
    report::Font big = f;
    big.size = 11;
    big.bold = true;
    text(h, 0, 1200, [this] { return Value(FORMAT(static_cast<long>(runDate_), "@d2")); });
    inFont(text(h, 1500, 4000, [] { return Value(COMPANYNAME.clip()); }), big);
    text(h, w - 1200, 1200, [this] { return Value(FORMAT(static_cast<long>(runTime_), "@T3")); }).align =
        report::HAlign::Right;
    r.addLabel(h, {1500, 250, 4000, 220}, "Receivable Job Status Report").font = big;
    // Each group caption stands at the x of the first column it covers: 0, 1500, 3600 and 6200
    // occur again in the column heads below. Moving a column means changing both lists and the
    // band that fills it.
    const std::pair<int32_t, const char*> groups[] = {
        {0, "Contract Amounts"}, {1500, "Change Order Information"}, {3600, "Billings and Retainages"}, {6200, "Receipts"}};
    for (const auto& g : groups) r.addLabel(h, {g.first, 560, 2000, 150}, g.second);
    const std::pair<int32_t, const char*> heads[] = {{0, "Original"},  {750, "Current"},  {1500, "Date"},
                                                     {2050, "Number"}, {2700, "Amount"},  {3600, "Date"},
                                                     {4150, "Number"}, {4850, "Amount"},  {5550, "Retained"},
                                                     {6200, "Amount"}, {6800, "Date"},    {7400, "Check #"}};
    for (const auto& c : heads) r.addLabel(h, {c.first, 740, 600, 150}, c.second);
    r.addHRule(h, {0, 920}, w);

    // The band is 520 high: job and customers at the top, a rule at 180, and the original and
    // current contract at 220. fitsAfterSpace() reads this height from the band, so a change here
    // needs no second edit there.
    jobLine_ = r.addDetail("?JOBLINE", 520);
    report::Control& job = text(jobLine_, 0, 3000, [this] { return Value(jobNameNum_); });
    job.font.bold = true;
    job.shorten = true;
    // A customer number of 0 is left out together with its space, so a job without a known
    // customer shows a blank and not "0".
    text(jobLine_, 3100, 2500, [this] { return Value((customerId_ ? num(customerId_) + " " : std::string()) + customerName_); });
    text(jobLine_, 5700, 2200, [this] { return Value((customer2Id_ ? num(customer2Id_) + " " : std::string()) + customer2Name_); });
    r.addHRule(jobLine_, {0, 180}, w);
    amount(jobLine_, 0, [this] { return Value(original_); }, 220);
    amount(jobLine_, 750, [this] { return Value(current_); }, 220);

    changeOrder_ = r.addDetail("?CHANGEORDERS", 150);
    text(changeOrder_, 1500, 520, [this] { return Value(dateText(coDate_)); });
    text(changeOrder_, 2050, 600, [this] { return Value(coId_); });
    amount(changeOrder_, 2500, [this] { return Value(coAmount_); });

    invoiceLine_ = r.addDetail("?INVOICELINE", 150);
    text(invoiceLine_, 3600, 520, [this] { return Value(dateText(invDate_)); });
    text(invoiceLine_, 4150, 650, [this] { return Value(invNo_); });
    amount(invoiceLine_, 4650, [this] { return Value(lineAmount_); });
    amount(invoiceLine_, 5350, [this] { return Value(openDiscRet_); });

    receiptLine_ = r.addDetail("?RECEIPTLINE", 150);
    text(receiptLine_, 4150, 1300, [this] { return Value(rcptNumber_); });
    // This reads the same field as the invoice line's amount. It works because printJob() finishes
    // the invoices before the receipts and sets the field anew for each row.
    amount(receiptLine_, 6000, [this] { return Value(lineAmount_); });
    text(receiptLine_, 6800, 560, [this] { return Value(dateText(rcptDate_)); });
    text(receiptLine_, 7400, 500, [this] { return Value(rcptCheck_); });

    totals_ = r.addDetail("?CUSTOMERTOTALS", 1500);
    r.addHRule(totals_, {3600, 10}, w - 3600);
    text(totals_, 3600, 500, [] { return Value("Totals"); }, 30);
    amount(totals_, 4650, [this] { return Value(billed_); }, 30);
    amount(totals_, 5350, [this] { return Value(retention_); }, 30);
    amount(totals_, 6000, [this] { return Value(received_); }, 30);
    r.addLabel(totals_, {0, 230, 2000, 160}, "Contract Summary").font.bold = true;
    const char* captions[] = {"Original Contract Amount:", "Approved Change Orders:", "Current Contract Amount:",
                              "Pending COs:", "Rejected COs:", "Remaining to be Billed:", "Remaining to be Paid:",
                              "Outstanding Retention:"};
    // Caption i and summary_[i] share one line, so their order must agree with the array filled in
    // printJob(). The last line starts at 400 + 7 * 135 = 1345 and ends at 1480, just inside the
    // band's 1500; a ninth line would need a higher band.
    for (int i = 0; i < 8; ++i) {
      r.addLabel(totals_, {200, 400 + i * 135, 2000, 135}, captions[i]);
      // Every line of the summary shows its figure, 0.00 included.
      amount(totals_, 2000, [this, i] { return Value(summary_[static_cast<std::size_t>(i)]); }, 400 + i * 135)
          .picture = kSummaryAmount;
    }
    space_ = r.addDetail("?SPACE", 150);
    // A band of no height that breaks the page before itself: printing it moves to a new page and
    // takes no room there.
    page_ = r.addDetail("?PAGE", 0);
    r.setPageBefore(page_, true);

    const report::Id foot = r.setFooter({m, r.pageHeight() - m - 750, w, 750});
    // Twelve slots in three columns of four, filled downwards: i = 5 is the second row of the
    // second column. A slot without a parameter line prints empty, and lines after the twelfth do
    // not appear in the footer.
    for (int i = 0; i < 12; ++i)
      text(foot, (i / 4) * (w / 3), w / 3 - 50, [this, i] {
        return Value(i < static_cast<int>(params_.size()) ? params_[static_cast<std::size_t>(i)] : std::string());
      }, (i % 4) * 140);
    r.addLabel(foot, {w - 900, 600, 350, 130}, "Page:");
    r.addPageNumber(foot, {w - 550, 600, 550, 130}, "@N4");
    text(foot, 0, w - 1000, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 600);
  }

  // Prints a band and writes its export row in one step, which keeps paper and export in the same
  // order. With bars false the shading is switched off for this band alone and then put back to
  // the format's own setting; without that, the rows after it would lose their colour. An empty
  // line still adds an empty export row.
  void print(report::Id band, const std::string& line, bool bars = true) {
    if (!bars) SetBars(false, 0);
    Print(band);
    if (!bars) SetBars(barsOn_, barColor_);
    if (exporting_) exportLine(line);
  }

  void body() override {
    // A silent run writes no export rows; print() and the direct exportLine() calls of this class
    // depend on this flag.
    exporting_ = !silent;
    PDFFILENAME = userOutputFile("AR Job Status Report.pdf");
    EMAILME = 0;
    PDFRequestFlag = 0;
    ResetBars();
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    // A copy, so the range ends filled in below change this run's selection and leave the ARL
    // record as it was.
    ARLIMITS_Rec f = ARL;
    if (f.Orientation.clip() == "L") report().turnLandscape();
    barsOn_ = f.ColorBars != 0;
    barColor_ = f.BarColor;
    SetBars(barsOn_, barColor_);
    if (exporting_) {
      // The queue is emptied before the first heading goes in; otherwise rows of an earlier export
      // would stand ahead of this one's.
      FREE(RXQUEUE);
      EXPORTME = 0;
      exportLine(COMPANYNAME.clip());
      exportLine("Receivable Job Status Report");
      exportLine("");
      exportLine("Contract Amounts\t\tChange Order Information\t\t\tBillings and Retainages\t\t\t\tReceipts");
      exportLine(tabs({"Original", "Current", "Date", "Number", "Amount", "Date", "Number", "Amount", "Retained",
                       "Received", "Date", "Check #"}));
    }
    const std::uint16_t restriction = jobAccessRestriction(true);
    const FormatPicks picks = readPicks(f.LimitID);
    // The parameter lines are made before the open range ends are filled in, so the footer shows
    // the limits as the format stores them and not the 99999999 or the row of Z used for the
    // query.
    parameterLines(f, picks, restriction);
    // At most nine lines go to the output's own parameter list; the min() keeps the end iterator
    // inside a shorter list.
    output.parameterLines.assign(params_.begin(), params_.begin() + std::min<std::size_t>(9, params_.size()));
    // An upper limit left at 0 or blank means no upper limit. Customers from 500 to 0 become 500
    // to 99999999, and a blank last job becomes ten Z; without this BETWEEN would find nothing.
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedJobs == 1 && f.JobTo.clip().empty()) f.JobTo = std::string(10, 'Z');
    jobs(f, picks, restriction);
  }

  // A merge of four sorted streams: the selected jobs lead, and change orders, invoices and
  // receipts are each read once, forwards, up to the current job. This spares a query per job, but
  // it needs each stream ordered by job ID in the order that std::string comparison uses, since a
  // row passed over is not read again.
  void jobs(const ARLIMITS_Rec& f, const FormatPicks& picks, std::uint16_t restriction) {
    // Each table not yet open is opened and closed once as a test, because the queries below go
    // through the connection and not through these files. If one cannot be opened, the report ends
    // here with no job lines.
    for (const db::File& t : {JCHEADER, FILES::JCCOH, ARINV, ARRCPT, ARINVREC, ARCUST, JCMANAGER, LIMLIST})
      if (!db::isOpen(t)) {
        if (!OPEN(t)) return;
        CLOSE(t);
      }
    db::Connection* c = db::connection();
    if (!c) return;
    const db::Engine engine = c->engine();
    const auto asOf = static_cast<std::int64_t>(f.DateFrom.value);

    Sql jq;
    // The left joins keep a job whose customer record is missing. Column 6 tells whether the first
    // customer was found, and the loop below reads the columns by position, so a new column
    // belongs at the end.
    jq.text =
        "SELECT j.\"JobID\", j.\"JobName\", j.\"OriginalContract\", j.\"CurrentContract\", j.\"CustomerID\","
        " j.\"CustomerID2\", c.\"CustomerID\" IS NOT NULL, COALESCE(c.\"CustomerName\", ''),"
        " COALESCE(c2.\"CustomerName\", '') FROM \"JCHEADER\" j LEFT JOIN \"ARCUST\" c ON c.\"CustomerID\" ="
        " j.\"CustomerID\" LEFT JOIN \"ARCUST\" c2 ON c2.\"CustomerID\" = j.\"CustomerID2\"";
    jq.hasWhere = false;
    if (f.SelectedJobs == 1) jq.where("j.\"JobID\" BETWEEN ? AND ?", {Param(f.JobFrom.clip()), Param(f.JobTo.clip())});
    if (f.SelectedJobs == 2)
      jq.where("j.\"JobID\" IN (SELECT \"StringValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND \"LimitID\" = ?"
               " AND \"FieldName\" = 'JobID')",
               {static_cast<std::int64_t>(f.LimitID)});
    // A job counts if either of its two customers lies in the range, which is why the same two
    // limits are bound twice. The picked list below works alike.
    if (f.SelectedCustomers == 1)
      jq.where("(j.\"CustomerID\" BETWEEN ? AND ? OR j.\"CustomerID2\" BETWEEN ? AND ?)",
               {static_cast<std::int64_t>(f.CustomerFrom), static_cast<std::int64_t>(f.CustomerTo),
                static_cast<std::int64_t>(f.CustomerFrom), static_cast<std::int64_t>(f.CustomerTo)});
    if (f.SelectedCustomers == 2)
      jq.where("(j.\"CustomerID\" IN (SELECT \"NumericValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND"
               " \"LimitID\" = ? AND \"FieldName\" = 'CustomerID') OR j.\"CustomerID2\" IN (SELECT \"NumericValue\""
               " FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND \"LimitID\" = ? AND \"FieldName\" = 'CustomerID'))",
               {static_cast<std::int64_t>(f.LimitID), static_cast<std::int64_t>(f.LimitID)});
    // In this format IncludeReconciledItems decides about inactive jobs and SortDetailByJob about
    // closed ones, whatever the field names suggest. parameterLines() words them the same way, and
    // both places must stay in step.
    if (!f.IncludeReconciledItems) jq.where("j.\"Active\" <> 0");
    if (!f.SortDetailByJob) jq.where("j.\"Closed\" <> 1");
    // A restriction of 0 means none. Otherwise only jobs that list this employee in JCMANAGER
    // remain; EXISTS keeps a job single even if it is listed twice.
    if (restriction != 0)
      jq.where("EXISTS (SELECT 1 FROM \"JCMANAGER\" m WHERE m.\"JobID\" = j.\"JobID\" AND m.\"EmployeeID\" = ?)",
               {static_cast<std::int64_t>(restriction)});
    for (const auto& k : picks.conditions) {
      // The number becomes part of a column name, so only 1 to 15 are let through and other
      // conditions are passed over. The value itself is bound as a parameter.
      if (k.field < 1 || k.field > 15) continue;
      // A job condition on field 3 gives j."UD3", a customer condition c."UD3". That is the job's
      // first customer; the second one is not tested. A null, or a missing customer, compares as
      // empty text, and case is ignored.
      const std::string col = (k.job ? "j" : "c") + std::string(".\"UD") + num(k.field) + "\"";
      jq.where("upper(COALESCE(" + col + ", '')) = ?", {Param(upper(k.value))});
    }
    jq.text += " ORDER BY j.\"JobID\"";

    // The rows of the other tables, by job in the same order; only the selected jobs' rows
    // are used as the streams meet.
    Sql coq;
    coq.text = "SELECT co.\"JobID\", co.\"OriginationDate\", co.\"ChangeOrderID\", co.\"ApprovedAmt\", co.\"Status\""
               " FROM \"JCCOH\" co";
    // With change orders switched off the query still runs but returns no rows, so the merge below
    // needs no special case for a missing stream.
    coq.where(f.ChangeOrders == 1 ? "1 = 1" : "1 = 0");
    coq.text += " ORDER BY co.\"JobID\", co.\"COID\"";

    Sql iq;
    iq.text = "SELECT i.\"JobID\", i.\"InvoiceDate\", i.\"InvoiceNo\", i.\"Type\", i.\"Amount\", i.\"Discount\","
              " i.\"DiscountReconciled\", i.\"Retention\", i.\"RetentionReconciled\" FROM \"ARINV\" i";
    // Invoices without a job are left out, and so are unposted ones and those dated after the
    // report date. The two switches below remove types 1 and 2 only; type 3 rows stay whichever
    // way they are set.
    iq.where("i.\"JobID\" <> '' AND i.\"Posted\" <> 0 AND i.\"InvoiceDate\" <= ?", {asOf});
    if (!f.TMBillings) iq.where("i.\"Type\" <> 1");
    if (!f.ProgressBillings) iq.where("i.\"Type\" <> 2");
    iq.text += " ORDER BY i.\"JobID\", i.\"InvoiceID\"";

    // Per job and receipt, what the receipt applied to the job's invoices; a refund counts
    // once, with the receipt's own job when it paid on it, else with the first job it paid.
    // Only posted receipts that are not voided.
    Sql rq;
    // Say a receipt belongs to job B and paid invoices of A and B: the first subquery finds B and
    // the refund goes there. If it belongs to C but paid only A and B, that subquery gives null
    // and the second one picks A, the lowest job ID.
    const std::string refundJob =
        "COALESCE((SELECT MIN(r2.\"JobID\") FROM \"ARINVREC\" r2 WHERE r2.\"ReceiptNumber\" = p.\"ReceiptNumber\" AND"
        " r2.\"JobID\" = p.\"JobID\"), (SELECT MIN(r3.\"JobID\") FROM \"ARINVREC\" r3 WHERE r3.\"ReceiptNumber\" ="
        " p.\"ReceiptNumber\"))";
    // The receipt's own columns are wrapped in MAX because the rows are grouped; within a group
    // they come from the same receipt number. For the refund it also prevents repetition: a
    // receipt that paid three invoices of a job with a refund of 50 yields 50, where a SUM would
    // yield 150.
    rq.text = "SELECT r.\"JobID\", p.\"ReceiptNumber\", MAX(p.\"DepositRef\"), MAX(p.\"ReceiptDate\"),"
              " MAX(p.\"CheckNumber\"), SUM(r.\"AmountReceived\"), MAX(CASE WHEN " + refunded("p") + " AND"
              " r.\"JobID\" = " + refundJob + " THEN p.\"RefundAmount\" ELSE 0 END)"
              " FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\"";
    rq.where("r.\"JobID\" <> '' AND p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND p.\"ReceiptDate\" <= ?", {asOf});
    if (!f.TMReceipts) rq.where("p.\"ProgressBillingReceipt\" <> 0");
    if (!f.ProgressBillingReceipts) rq.where("p.\"ProgressBillingReceipt\" = 0");
    rq.text += " GROUP BY r.\"JobID\", p.\"ReceiptNumber\" ORDER BY r.\"JobID\", p.\"ReceiptNumber\"";

    Cursor jobs, cos, invs, rcpts;
    jobs.open(*c, jq);
    cos.open(*c, coq);
    invs.open(*c, iq);
    rcpts.open(*c, rq);
    bool first = true;
    while (jobs.has) {
      const Row j{*jobs.st, engine};
      const std::string jobId = j.text(0);
      // Whole: the job's column ends a name too long for it in "…", the export keeps it all.
      jobNameNum_ = jobId + " - " + j.text(1);
      original_ = j.money(2);
      current_ = j.money(3);
      // The number is kept only if the customer record exists. The second customer's number is
      // taken as it stands, even when its name comes back empty.
      customerId_ = j.num(6) ? static_cast<Long>(j.num(4)) : 0;
      customerName_ = j.text(7);
      customer2Id_ = static_cast<Long>(j.num(5));
      customer2Name_ = j.text(8);

      // The job's lines are read first: the job is laid out whole, so it is known whether it
      // fits in what is left of the page.
      JobLines lines;
      while (cos.has && cos.job() < jobId) cos.next();
      // Rows of jobs that were not selected are skipped first, then this job's rows are taken, and
      // the cursor stops on the next job's first row. With A10 and A30 selected, the rows of A20
      // are passed over when A30 comes up. Invoices and receipts follow the same two steps.
      while (cos.has && cos.job() == jobId) {
        const Row r{*cos.st, engine};
        lines.changeOrders.push_back({static_cast<long>(r.num(1)), r.text(2), r.money(3), r.text(4)});
        cos.next();
      }
      while (invs.has && invs.job() < jobId) invs.next();
      while (invs.has && invs.job() == jobId) {
        const Row r{*invs.st, engine};
        const int type = static_cast<int>(r.num(3));
        const Decimal amount = r.money(4), discount = r.money(5), discRec = r.money(6), ret = r.money(7),
                      retRec = r.money(8);
        // What is still open of discount and retention. A discount of 20 with 5 reconciled and a
        // retention of 100 with 40 reconciled give 15 + 60 = 75. A part whose own amount is zero
        // adds nothing, even if something was reconciled against it.
        Decimal open;
        if (!discount.isZero()) open = open + (discount - discRec);
        if (!ret.isZero()) open = open + (ret - retRec);
        // Type 3 replaces that figure by its own amount with the sign turned: an amount of 200
        // gives -200, which lowers the job's outstanding retention.
        if (type == 3) open = Decimal(0) - amount;
        lines.invoices.push_back({static_cast<long>(r.num(1)), r.text(2), type, amount, open});
        invs.next();
      }
      while (rcpts.has && rcpts.job() < jobId) rcpts.next();
      while (rcpts.has && rcpts.job() == jobId) {
        const Row r{*rcpts.st, engine};
        // What the receipt applied to this job plus the refund, which is 0 for the jobs that do
        // not carry it. Receipts that come to zero are dropped here, so the height measured later
        // counts printed rows only.
        const Decimal sum = r.money(5) + r.money(6);
        if (!sum.isZero()) lines.receipts.push_back({r.text(2), static_cast<long>(r.num(3)), r.text(4), sum});
        rcpts.next();
      }

      // The break or space goes before a job and not after it, so the report does not open with an
      // empty page.
      if (!first) {
        // With a page per job the shading starts afresh, so each job begins with the same colour,
        // and the export gets two more empty rows to set the jobs apart.
        if (f.SeparateByJob == 1) {
          print(page_, "", false);
          ResetBars();
          if (exporting_) {
            exportLine("");
            exportLine("");
          }
        } else if (!fitsAfterSpace(lines)) {
          // Jobs share their pages, but a job that fits on a page is not split over two:
          // it starts the next page, its export line the same empty one.
          print(page_, "", false);
          if (exporting_) exportLine("");
        } else {
          print(space_, "");
        }
      }
      first = false;
      printJob(f, lines);
      retention_ = Decimal(0);
      jobs.next();
    }
  }

  // One job's rows, held between reading and printing. fitsAfterSpace() measures them and
  // printJob() prints them, so both work from the same lists.
  struct JobLines {
    struct ChangeOrder {
      long date;
      std::string id;
      Decimal amount;
      std::string status;
    };
    struct Invoice {
      long date;
      std::string number;
      int type;
      Decimal amount, open;
      // The one rule for whether an invoice gets a line, used for measuring and for printing; with
      // two separate rules the page fit would go wrong. A type 3 row of 50 has -50 open and is
      // shown, while an invoice with amount 0 and nothing open is not.
      bool printed() const { return !open.isZero() || (type != 3 && !amount.isZero()); }
    };
    struct Receipt {
      std::string deposit;
      long date;
      std::string check;
      Decimal sum;
    };
    std::vector<ChangeOrder> changeOrders;
    std::vector<Invoice> invoices;
    std::vector<Receipt> receipts;
  };

  // Whether the space before a job and the whole job fit in what is left of the page; a job
  // taller than a page is let run on over the break.
  bool fitsAfterSpace(const JobLines& lines) {
    const report::Report& r = report();
    const auto h = [&r](report::Id b) { return r.band(b).at.h; };
    // Three change orders, four printed invoices and two receipts need 520 + 1500 + 9 * 150 =
    // 3370. With the space of 150 before the job, 3520 must be left on the page, or the job starts
    // on the next one.
    int32_t need = h(jobLine_) + h(totals_);
    need += static_cast<int32_t>(lines.changeOrders.size()) * h(changeOrder_);
    for (const auto& i : lines.invoices)
      if (i.printed()) need += h(invoiceLine_);
    need += static_cast<int32_t>(lines.receipts.size()) * h(receiptLine_);
    if (need > r.detailArea().h) return true;
    return h(space_) + need <= page().spaceLeft();
  }

  // Expects the job's name, customers and contract figures already in the fields, put there by
  // jobs(). The totals band comes last because its figures are summed up while the rows above it
  // are printed.
  void printJob(const ARLIMITS_Rec& f, const JobLines& lines) {
    std::string jobExport = jobNameNum_ + "\t\t\t\t(" + num(customerId_) + ") " + customerName_;
    if (customer2Id_ != 0) jobExport += "\t\t\t\t(" + num(customer2Id_) + ") " + customer2Name_;
    print(jobLine_, jobExport);
    if (exporting_) {
      exportLine(std::string(150, '-'));
      exportLine(money(original_) + "\t" + money(current_));
    }
    billed_ = retention_ = received_ = Decimal(0);
    Decimal approved, pending, rejected;

    for (const auto& co : lines.changeOrders) {
      coDate_ = co.date;
      coId_ = co.id;
      coAmount_ = co.amount;
      print(changeOrder_, "\t\t" + dateText(coDate_) + "\t" + coId_ + "\t" + money(coAmount_));
      // Only these three exact texts are summed. A change order with another status still gets its
      // line but enters none of the summary figures.
      if (co.status == "Approved") approved = approved + coAmount_;
      else if (co.status == "Pending") pending = pending + coAmount_;
      else if (co.status == "Rejected") rejected = rejected + coAmount_;
    }

    for (const auto& i : lines.invoices) {
      // A type 3 row shows nothing in the amount column and does not count as billed; its effect
      // is on the retention alone.
      lineAmount_ = i.type == 3 ? Decimal(0) : i.amount;
      openDiscRet_ = i.open;
      retention_ = retention_ + i.open;
      // Skipping here loses no money: a row that is not printed has nothing open and is either
      // type 3 or has amount 0, so the totals equal the sum of the visible lines.
      if (!i.printed()) continue;
      invDate_ = i.date;
      invNo_ = i.number;
      print(invoiceLine_, "\t\t\t\t\t" + dateText(invDate_) + "\t" + invNo_ + "\t" + money(lineAmount_) + "\t" +
                              money(openDiscRet_));
      if (i.type != 3) billed_ = billed_ + i.amount;
    }

    for (const auto& r : lines.receipts) {
      // Cut to 20 characters; "Rcpt " takes five of them, which leaves 15 for the deposit text.
      rcptNumber_ = ("Rcpt " + r.deposit).substr(0, 20);
      rcptDate_ = r.date;
      rcptCheck_ = r.check;
      lineAmount_ = r.sum;
      print(receiptLine_, "\t\t\t\t\t\t" + rcptNumber_ + "\t\t\t" + money(r.sum) + "\t" + dateText(rcptDate_) + "\t" +
                              rcptCheck_);
      received_ = received_ + r.sum;
    }

    // The order is that of the captions in build() and of the names in the export below. The
    // current contract is the job's stored figure, not the original plus the approved orders. With
    // a current contract of 1200, 900 billed and 700 received, 300 remain to be billed and 500 to
    // be paid.
    summary_ = {original_, approved, current_, pending, rejected, current_ - billed_, current_ - received_, retention_};
    print(totals_, "\t\t\t\t\t\tTotals\t" + money(billed_) + "\t" + money(retention_) + "\t" + money(received_), false);
    if (exporting_) {
      exportLine("");
      exportLine("\t\tContractSummary:");
      const char* names[] = {"Original Contract Amount", "Approved Change Orders", "Current Contract Amount",
                             "Pending COs", "Rejected COs", "Remaining to be Billed", "Remaining to be Paid",
                             "Outstanding Retention"};
      for (int i = 0; i < 8; ++i) exportLine(std::string("\t\t") + names[i] + "\t\t" + money(summary_[static_cast<std::size_t>(i)]));
    }
    if (f.SeparateByJob != 1) print(space_, "");
  }

  // The number in brackets, then the name. A customer not found gives the number alone, and a
  // failed read also shows a warning but does not stop the report.
  std::string customerLabel(Long id) {
    ARCUST_Rec cust;
    const db::Read r = db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; });
    if (r.failed()) WarnFileErrorText(35, "ARCust");
    return "(" + num(id) + ") " + (r ? cust.CustomerName.clip() : std::string());
  }

  // Puts the format's choices into words for the footer, beginning with three fixed lines.
  // Switches are mentioned only where they leave something out, and each line is cut to 100
  // characters at the end. The more choices a format has, the sooner the footer's twelve slots run
  // out.
  void parameterLines(const ARLIMITS_Rec& f, const FormatPicks& picks, std::uint16_t restriction) {
    params_.clear();
    params_.push_back("Accounts Receivable > Reports > Job Status Reports");
    params_.push_back("Report Title: " + f.ReportTitle.clip());
    params_.push_back("Job Status as of " + FORMAT(static_cast<long>(f.DateFrom.value), "@d2"));
    if (f.SelectedJobs == 1) params_.push_back("Jobs from " + f.JobFrom.clip() + " to " + f.JobTo.clip());
    if (f.SelectedJobs == 2) {
      std::string line = "Jobs:";
      for (const std::string& j : picks.jobs) line += " " + j;
      params_.push_back(shortenListLine(line));
    }
    if (!f.IncludeReconciledItems) params_.push_back("Inactive Jobs are excluded");
    if (!f.SortDetailByJob) params_.push_back("Closed Jobs are excluded");
    if (!f.TMBillings) params_.push_back("T&M Invoices are excluded");
    if (!f.ProgressBillings) params_.push_back("Progress Billings are excluded");
    if (!f.TMReceipts) params_.push_back("T&M Receipts are excluded");
    if (!f.ProgressBillingReceipts) params_.push_back("Progress Receipts are excluded");
    if (!f.ChangeOrders) params_.push_back("Change Orders are excluded");
    if (f.SelectedCustomers == 1) {
      params_.push_back(f.CustomerFrom != f.CustomerTo
                            ? "Customers: " + customerLabel(f.CustomerFrom) + " to " + customerLabel(f.CustomerTo)
                            : "Customer: " + customerLabel(f.CustomerFrom));
    } else if (f.SelectedCustomers == 2) {
      if (picks.customers.size() == 1) {
        params_.push_back("Customer: " + customerLabel(picks.customers[0]));
      } else {
        std::string line = "Customers:";
        for (Long id : picks.customers) line += " " + num(id);
        params_.push_back(shortenListLine(line));
      }
    }
    for (const std::string& l : conditionLines(picks)) params_.push_back(l);
    if (restriction != 0) params_.push_back(jobAccessText(restriction));
    for (std::string& l : params_) l = l.substr(0, 100);
  }

  bool exporting_ = true, barsOn_ = false;
  long barColor_ = 0;
  long runDate_ = 0, runTime_ = 0;
  std::vector<std::string> params_;
  // The texts and figures of the row being printed, read by the callbacks of the bands.
  std::string jobNameNum_, customerName_, customer2Name_, coId_, invNo_, rcptNumber_, rcptCheck_;
  Long customerId_ = 0, customer2Id_ = 0;
  long coDate_ = 0, invDate_ = 0, rcptDate_ = 0;
  Decimal original_, current_, coAmount_, lineAmount_, openDiscRet_, billed_, retention_, received_;
  // The eight lines of the contract summary, in the order of their captions.
  std::array<Decimal, 8> summary_;
  report::Id jobLine_ = 0, changeOrder_ = 0, invoiceLine_ = 0, receiptLine_ = 0, totals_ = 0, space_ = 0, page_ = 0;
};

}  // namespace

void PrintARJobStatus() {
  // The report is declared first because the run keeps using it; in this order it is also
  // destroyed last.
  report::Report rpt;
  JobStatusReport run(rpt);
  run.RunFormat("AR Job Status Report.pdf", true);
}

}  // namespace crv::ar
