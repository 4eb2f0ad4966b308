// The printed customer statement: one statement per customer of a saved statement format
// (or one customer), invoices then receipts, the aging block at the foot of its last page;
// for an e-mail run also the combined PDF and the queue of recipients with each customer's
// pages in it.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/render.h"
#include "frame/reportrun.h"
#include "frame/warnings.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/dialogs.h"
#include "reports/statements/statementcore.h"
#include "reports/statements/statements.h"

namespace crv::ar {

namespace {

// A read the database failed is said (the report's read warning), never taken for "not
// picked" without a word.
bool picked(const db::Read& r) {
  if (r.failed()) WarnFileErrorText(35, "LimList");
  return static_cast<bool>(r);
}
// The failure text only decides whether the warning appears; its wording is not passed on. The
// callers go on with the amounts they were given, so a failed read does not stop the statement.
void warnIfFailed(const std::string& failure, std::string_view table) {
  if (!failure.empty()) WarnFileErrorText(35, table);
}

using statement::AgingDays;

// Tables the statement reads, opened for the run and closed again when it opened them.
class OpenTables {
 public:
  // Remembers just the tables that were closed and that OPEN managed to open. A table the caller
  // already had open is not recorded, so it is still open after the run.
  explicit OpenTables(std::initializer_list<const db::File*> files) {
    for (const db::File* f : files)
      if (!db::isOpen(*f) && OPEN(*f)) opened_.push_back(f);
  }
  // Closes in the reverse order of opening. The list holds bare pointers, so the file objects must
  // outlive this one.
  ~OpenTables() {
    for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) CLOSE(**it);
  }

 private:
  std::vector<const db::File*> opened_;
};

// Turns the text of ReportFilter into the id of the saved format. Empty text, text without a
// leading number and a number too large for long all give 0, which the run treats as no format.
// stol stops at the first character that is no digit, so "12 x" gives 12.
long filterId() {
  const std::string f = ReportFilter.clip();
  try {
    return f.empty() ? 0 : std::stol(f);
  } catch (...) {
    return 0;
  }
}

// The marks a clearing run sets, written together once the walk is done.
struct Marks {
  // Invoices are kept by InvoiceID and receipts by ReceiptNumber. statementBody gathers them while
  // it walks, and PrintARStatement hands both lists over in one call.
  std::vector<Long> invoices;
  std::vector<Long> receipts;
};

// A rate as a plain number: "1.5", never "1.50".
std::string plainNumber(const Decimal& v) {
  std::string s = v.toString();
  // Without this early return the next step would cut the zeros of a whole number, making "10"
  // into "1". With a point, "2.00" becomes "2." and then "2".
  if (s.find('.') == std::string::npos) return s;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// The b at the end of the picture blanks a zero. The callers use it for discounts and received
// amounts, while balances and the like print 0.00.
std::string money(const Decimal& v, bool blankWhenZero) {
  return FORMAT(v, blankWhenZero ? "@n-15.2b" : "@n-15.2");
}

// The report's layout: the bands, their controls and the values they print.
struct StatementLayout {
  report::Report rpt;
  // values of the current customer and line
  std::string companyName;
  // The first three customer lines are the closed-up address; the fourth is kept for phone and fax
  // and is set after the others.
  std::array<std::string, 4> companyLines, customerLines;
  std::string customerName;
  ULong customerId = 0;
  Date statementDate = 0;
  // The cells are filled anew for each line before its band is printed. The controls fetch them
  // through functions, so a cell left unset would repeat the line before.
  std::array<std::string, 11> inv;  // invoice line cells
  std::array<std::string, 9> rcp;   // receipt line cells
  std::array<std::string, 5> invTotals;
  std::array<std::string, 5> rcpTotals;
  std::array<std::string, 4> captions;
  std::array<std::string, 7> aging;
  std::string financeSentence;

  report::Id header = 0, invoiceHeads = 0, receiptHeads = 0;
  report::Id invoiceLine = 0, invoiceTotals = 0, receiptHeading = 0, receiptLine = 0, receiptTotals = 0, space = 0,
             agingBlock = 0;
  report::Id invDays = 0, invExpires = 0, invJob = 0, logo = 0, companyGroup = 0;

  // Measures are in thousandths of an inch. The margin on both sides and the width make 500 + 7500
  // + 500 = 8500, a page 8.5 inches wide.
  static constexpr int32_t kMargin = 500;
  static constexpr int32_t kWidth = 7500;
  // One value holds three things together: the detail area ends here, the page footer begins here
  // and the aging block is placed here. Change it only for all three at once.
  static constexpr int32_t kAgingTop = 9604;
  static constexpr int32_t kLine = 180;
  // Column starts and widths of the invoice line (thousandths of an inch, from the margin).
  // Each money column holds a line's "-99,999,999.99" and a total's "999,999,999.99" whole and
  // apart from its neighbour's; the job column a 10-character job id; the dates give up the
  // room. The receipts' money columns stand under the invoices'; their job column holds a
  // 10-character job id apart from the check number. A value wider still (a total past
  // -100,000,000, a job id of wide letters) prints whole in a smaller size.
  static constexpr std::array<int32_t, 11> invX{0, 910, 1400, 1890, 2520, 3000, 3500, 4300, 5100, 5900, 6700};
  // A start plus its width must stay short of the next start: the job column runs from 1890 to
  // 2490 and the next begins at 2520. The last column ends at 6700 + 800 = 7500, which is kWidth.
  static constexpr std::array<int32_t, 11> invW{880, 460, 460, 600, 430, 460, 800, 800, 800, 800, 800};
  static constexpr std::array<int32_t, 9> rcpX{0, 900, 1500, 2250, 3500, 4300, 5100, 5900, 6700};
  static constexpr std::array<int32_t, 9> rcpW{880, 580, 700, 1230, 800, 800, 800, 800, 800};

  report::Font font(double size, bool bold = false) const {
    report::Font f;
    f.size = size;
    f.bold = bold;
    return f;
  }

  // Adds a control that asks fn for its text, so the cells may change from one print of the band
  // to the next. The caller sets group or shrink through the reference returned.
  report::Control& text(report::Id band, report::Rect at, std::function<std::string()> fn, double size = 8,
                        bool bold = false, report::HAlign align = report::HAlign::Left) {
    // The counter is shared by all layouts of the process and never starts again, so control names
    // do not repeat, not even in a second run.
    static int n = 0;
    auto& c = rpt.addString(band, "?S" + std::to_string(++n), at, "",
                            report::Source::function([fn = std::move(fn)] { return Value(fn()); }));
    c.font = font(size, bold);
    c.align = align;
    return c;
  }
  report::Control& label(report::Id band, report::Rect at, std::string caption, double size = 8, bool bold = false,
                         report::HAlign align = report::HAlign::Left) {
    auto& c = rpt.addLabel(band, at, std::move(caption));
    c.font = font(size, bold);
    c.align = align;
    return c;
  }

  // Puts two rows of column heads into the page header and ties them to a group, so that they show
  // and hide together. The last five columns are the money columns: from index 6 of the 11 invoice
  // columns, from index 4 of the 9 receipt columns. invoiceHeads must be set before the call,
  // since the right-aligned days column is recognised by it.
  void headings(report::Id group, const std::vector<std::pair<std::string, std::string>>& heads,
                const int32_t* xs, const int32_t* ws, std::size_t count, int32_t y) {
    for (std::size_t i = 0; i < count && i < heads.size(); ++i) {
      // The figures' heads stand over their right edge, the days past due's too.
      const bool right = i >= count - 5 || (group == invoiceHeads && i == 4);
      auto& top = label(header, {xs[i], y, ws[i], 160}, heads[i].first, 7, true,
                        right ? report::HAlign::Right : report::HAlign::Left);
      top.group = group;
      auto& bottom = label(header, {xs[i], y + 160, ws[i], 160}, heads[i].second, 7, true,
                           right ? report::HAlign::Right : report::HAlign::Left);
      bottom.group = group;
    }
  }

  // Builds the bands once. The functions given to the controls capture this, so the object must
  // stay where it was built: a copy or a moved one would still print the values of the first.
  StatementLayout() {
    rpt.title = "Customer Statement";
    // The header ends at 500 + 2850 = 3350, just above the detail area's start at 3400. The
    // height, 9604 - 3400 = 6204, makes the area end where the aging block begins.
    rpt.setDetailArea({kMargin, 3400, kWidth, kAgingTop - 3400});
    header = rpt.setHeader({kMargin, kMargin, kWidth, 2850});
    label(header, {5200, 0, 2300, 350}, "STATEMENT", 18, true, report::HAlign::Right);
    // The image has no size and no file yet. PrintARStatement gives it both when a logo is found,
    // otherwise it stays empty.
    logo = rpt.addImage(header, "?LOGO", {0, 0, 0, 0}, "", report::ImageFit::Fit).id;
    // Name and address lines form one group, so that the logo's placement can move or hide them
    // together.
    companyGroup = rpt.addGroup(header, "?COMPANY", {0, 0, 4000, 1000}).id;
    text(header, {0, 0, 4000, 220}, [this] { return companyName; }, 11, true).group = companyGroup;
    for (int i = 0; i < 4; ++i)
      text(header, {0, 240 + i * 170, 4000, 170}, [this, i] { return companyLines[i]; }, 8).group = companyGroup;
    label(header, {5200, 450, 1000, 180}, "Date:", 9, true);
    text(header, {6300, 450, 1200, 180}, [this] { return FORMAT(statementDate, "@d1"); }, 9);
    label(header, {5200, 650, 1000, 180}, "Account #:", 9, true);
    text(header, {6300, 650, 1200, 180}, [this] { return std::to_string(customerId); }, 9);
    label(header, {0, 1150, 400, 180}, "To:", 9, true);
    // The name and address as long as their fields, whole: smaller where the room ends.
    text(header, {450, 1150, 4000, 180}, [this] { return customerName; }, 9, true).shrink = true;
    for (int i = 0; i < 3; ++i)
      text(header, {450, 1330 + i * 170, 4000, 170}, [this, i] { return customerLines[i]; }, 9).shrink = true;
    // The phone line stands apart from the address: a fourth address line would be at 1330 + 3 *
    // 170 = 1840, this one is at 1950.
    text(header, {450, 1950, 4000, 170}, [this] { return customerLines[3]; }, 9).shrink = true;
    rpt.addHRule(header, {0, 2380}, kWidth);
    rpt.addHRule(header, {0, 2830}, kWidth);
    // Both sets of heads take the same place in the header, so one of them must be hidden at any
    // time. The receipts' set starts hidden and showInvoiceHeadings swaps them.
    invoiceHeads = rpt.addGroup(header, "?INVOICEHEADS", {0, 2420, kWidth, 380}).id;
    receiptHeads = rpt.addGroup(header, "?RECEIPTHEADS", {0, 2420, kWidth, 380}).id;
    headings(invoiceHeads,
             {{"Invoice #", ""}, {"Inv. Date", ""}, {"Due Date", ""}, {"Job #", ""}, {"Days", "Past Due"},
              {"Discount", "Expires"}, {"Discount", "Amount"}, {"Amount", "Billed"}, {"Retained", ""}, {"Paid", ""},
              {"Balance", ""}},
             invX.data(), invW.data(), invX.size(), 2440);
    const std::vector<std::pair<std::string, std::string>> rheads{
        {"Receipt #", ""}, {"Date", ""},     {"Job #", ""},    {"Check #", ""}, {"Discount", "Allowed"},
        {"Amount", "Received"}, {"Allocated", ""}, {"Refunded", ""}, {"Balance", ""}};
    headings(receiptHeads, rheads, rcpX.data(), rcpW.data(), rcpX.size(), 2440);
    rpt.hide(receiptHeads);

    invoiceLine = rpt.addDetail("?INVOICELINE", kLine);
    for (std::size_t i = 0; i < inv.size(); ++i) {
      // Days past due and the money columns are right-aligned, matching the rule that headings
      // uses for the invoice heads.
      const bool right = i == 4 || i >= 6;
      auto& c = text(invoiceLine, {invX[i], 0, invW[i], kLine}, [this, i] { return inv[i]; }, 8, false,
                     right ? report::HAlign::Right : report::HAlign::Left);
      c.shrink = true;
      // These three ids are kept because statementBody widens the job cell over the two columns
      // after it, and hides those, when a line carries the job's name.
      if (i == 3) invJob = c.id;
      if (i == 4) invDays = c.id;
      if (i == 5) invExpires = c.id;
    }
    invoiceTotals = rpt.addDetail("?INVOICETOTALS", kLine + 60);
    rpt.addHRule(invoiceTotals, {invX[6], 20}, kWidth - invX[6]);
    // Total i stands under invoice column 6 + i, so the order of invTotals must be discount,
    // billed, retained, paid, balance.
    for (int i = 0; i < 5; ++i)
      text(invoiceTotals, {invX[6 + i], 50, invW[6 + i], kLine}, [this, i] { return invTotals[i]; }, 8, true,
           report::HAlign::Right)
          .shrink = true;

    // The receipts' heads once more, as a band in the detail area, for receipts that follow
    // invoices on the same page. There the page header already carries the invoices' heads.
    receiptHeading = rpt.addDetail("?RECEIPTHEADING", 420);
    rpt.addHRule(receiptHeading, {0, 10}, kWidth);
    for (std::size_t i = 0; i < rheads.size(); ++i) {
      const bool right = i >= 4;
      label(receiptHeading, {rcpX[i], 40, rcpW[i], 160}, rheads[i].first, 7, true,
            right ? report::HAlign::Right : report::HAlign::Left);
      label(receiptHeading, {rcpX[i], 200, rcpW[i], 160}, rheads[i].second, 7, true,
            right ? report::HAlign::Right : report::HAlign::Left);
    }
    rpt.addHRule(receiptHeading, {0, 400}, kWidth);

    receiptLine = rpt.addDetail("?RECEIPTLINE", kLine);
    for (std::size_t i = 0; i < rcp.size(); ++i)
      text(receiptLine, {rcpX[i], 0, rcpW[i], kLine}, [this, i] { return rcp[i]; }, 8, false,
           i >= 4 ? report::HAlign::Right : report::HAlign::Left)
          .shrink = true;
    receiptTotals = rpt.addDetail("?RECEIPTTOTALS", kLine + 60);
    rpt.addHRule(receiptTotals, {rcpX[4], 20}, kWidth - rcpX[4]);
    for (int i = 0; i < 5; ++i)
      text(receiptTotals, {rcpX[4 + i], 50, rcpW[4 + i], kLine}, [this, i] { return rcpTotals[i]; }, 8, true,
           report::HAlign::Right)
          .shrink = true;
    space = rpt.addDetail("?SPACE", kLine);

    // The block has a fixed place on the page instead of following the last line, so it stands at
    // the same height however short the statement is.
    agingBlock = rpt.addFixedDetail("?AGING", {0, kAgingTop, kWidth, 900});
    rpt.addBox(agingBlock, {0, 0, kWidth, 420});
    rpt.addHRule(agingBlock, {0, 200}, kWidth);
    // Whole-number division gives 1071, so seven columns take 7497 and the last one ends three
    // thousandths short of the box.
    const int32_t cw = kWidth / 7;
    const std::array<std::function<std::string()>, 7> heads{
        [] { return std::string("Current"); },  [this] { return captions[0]; }, [this] { return captions[1]; },
        [this] { return captions[2]; },         [this] { return captions[3]; }, [] { return std::string("Retention"); },
        [] { return std::string("Total Due"); }};
    for (int i = 0; i < 7; ++i) {
      text(agingBlock, {i * cw + 20, 20, cw - 40, 170}, heads[i], 7, true, report::HAlign::Centre);
      // The figures stand clear of the rule on their right, as a reader's eye needs them to.
      text(agingBlock, {i * cw + 60, 220, cw - 120, 180}, [this, i] { return aging[i]; }, 8, i == 6,
           report::HAlign::Right);
      if (i > 0) rpt.addVRule(agingBlock, {i * cw, 0}, 420);
    }
    text(agingBlock, {0, 460, kWidth, 170}, [this] { return financeSentence; }, 8);
    text(agingBlock, {0, 640, kWidth, 170}, [] { return REPORTFOOTERMESSAGE.clip(); }, 8);
    // The page footer keeps the foot of every page free for the aging block.
    rpt.setFooter({kMargin, kAgingTop, kWidth, 11000 - kAgingTop - kMargin});
  }

  // statementBody calls this with true before a customer's first line and with false once the
  // invoices are done, so that a page the receipts begin carries their heads.
  void showInvoiceHeadings(bool invoices) {
    if (invoices) {
      rpt.unhide(invoiceHeads);
      rpt.hide(receiptHeads);
    } else {
      rpt.hide(invoiceHeads);
      rpt.unhide(receiptHeads);
    }
  }
};

// Made anew for each customer. The aging bands, agingRetention and totalDue form the aging block
// and take in invoices that print no line; the inv and rcp sums cover printed lines only.
struct CustomerTotals {
  std::array<Decimal, 5> aging{};
  Decimal agingRetention, totalDue;
  Decimal invDiscount, invBilled, invRetained, invPaid, invBalance;
  Decimal rcpDiscount, rcpReceived, rcpAllocated, rcpRefunded, rcpBalance;
};

class StatementRun : public ReportFrame {
 public:
  // The frame is given the layout's report, so the layout must be built before the run and outlive
  // it.
  StatementRun(StatementLayout& layout) : ReportFrame("PrintARStatement", layout.rpt), L(layout) {}

  // Run set-up, taken by the caller.
  long limitId = 0;
  bool oneCustomer = false;
  bool clearing = false;  // process 'C': marks only
  bool email = false;
  Date asOf = 0;     // days past due and the aging block
  Date today = 0;    // the format's aging range
  AgingDays days;
  // Bits 1 and 2 go with the company's phone and fax, bits 4 and 8 with the customer's.
  Byte options = 0;
  std::vector<statement::UdCondition> custUd, jobUd;
  // Customers within the limits whose PrintStatements is off, as "(id) name". They are listed for
  // the user in the preview or in the message that nothing was found.
  std::vector<std::string> skipped;
  int printedCustomers = 0;
  // Used after the run, and only when printedCustomers is 1, to look up the address for the
  // previewer's e-mail.
  ULong lastCustomer = 0;
  int pagesSoFar = 0;
  Marks marks;

  bool OpenView() override { return true; }
  // Gives the frame a single record, the format row; the walk over the customers happens inside
  // TakeRecord for that one record. The second call reports RecordNotAvailable, which ends the
  // reading. Without this the whole run would repeat.
  bool ReadNext() override {
    if (delivered_) {
      setError(Err::RecordNotAvailable);
      return false;
    }
    delivered_ = true;
    CLEAR(ARL);
    // The row is read again here, so changes made to ARL before the run starts do not count.
    ARL.LimitID = static_cast<Long>(limitId);
    const bool found = limitId != 0 && GET(ARLIMITS, ARL.KEYLIMITID);
    if (found || oneCustomer) {
      // A run for one customer needs no format: it goes on with an empty row, which walk then
      // fills.
      if (!found) CLEAR(ARL);
      return true;
    }
    setError(Err::RecordNotAvailable);
    return false;
  }
  void TakeRecord() override { walk(*this); }

  // The whole run over the customers; also used without the report by a clearing run.
  void walk(StatementRun& self);

 private:
  bool customerPasses();
  void statementBody(bool fromFormat);
  bool invoicePasses(bool qualified);
  bool receiptPasses();
  bool customerQualifies();
  void addQueueRows(int first, int last);
  // In a clearing run this reports success without touching the report, which was never opened
  // there.
  bool print(report::Id band) { return clearing || Print(band); }

  StatementLayout& L;
  bool delivered_ = false;
};

// Tests the current ARC record against the format. Here only the picked list (SelectedCustomers 2)
// and the user-defined conditions are looked at; without either, the customer passes.
bool StatementRun::customerPasses() {
  if (ARL.SelectedCustomers == 2 && !picked(statement::limitListHas(limitId, "CustomerID", static_cast<double>(ARC.CustomerID))))
    return false;
  if (!custUd.empty()) {
    // The fields are handed over by position, UD1 first, so their order must stay as it is. The
    // same holds for the job fields in invoicePasses.
    const std::array<std::string_view, 15> f{ARC.UD1.view(),  ARC.UD2.view(),  ARC.UD3.view(),  ARC.UD4.view(),
                                             ARC.UD5.view(),  ARC.UD6.view(),  ARC.UD7.view(),  ARC.UD8.view(),
                                             ARC.UD9.view(),  ARC.UD10.view(), ARC.UD11.view(), ARC.UD12.view(),
                                             ARC.UD13.view(), ARC.UD14.view(), ARC.UD15.view()};
    if (!statement::udMatch(custUd, f)) return false;
  }
  return true;
}

// True as soon as one unpaid invoice of the customer falls into the format's aging range, measured
// from today and not from the statement date. When the view does not open the answer is false and
// the customer gets no statement.
bool StatementRun::customerQualifies() {
  db::View v(ARINV);
  v.setOrder(ARI.KEYCUSTOMERID);
  v.addRange(ARI.CustomerID, ARC.CustomerID);
  if (!v.open()) return false;
  while (v.next()) {
    if (invoicePaid(ARI)) continue;
    if (statement::inAgingRange(ARL.HistoricalAging, agingDate(ARI), today, days, false)) return true;
  }
  return false;
}

// Decides whether the current ARI record belongs to the statement at all; whether it also gets a
// line is decided later in statementBody. An invoice turned away here does not age either. The
// tests are joined by "and": the first that fails ends the check.
bool StatementRun::invoicePasses(bool qualified) {
  const char process = ARL.StatementProcess.view().empty() ? 'U' : ARL.StatementProcess.view()[0];
  // The range is tested per invoice only when nothing has decided it already. With ChangeOrders
  // set, one matching invoice qualifies the customer and the others come along whatever their age.
  // Process H takes invoices of any age.
  if (ARL.HistoricalAging != 0 && !qualified && ARL.ChangeOrders == 0 && process != 'H' &&
      !statement::inAgingRange(ARL.HistoricalAging, agingDate(ARI), today, days, false))
    return false;
  if (ARL.SelectedJobs != 0 || !jobUd.empty()) {
    // Both ends of the job range are included. walk has already replaced a blank JobTo.
    if (ARL.SelectedJobs == 1 && (compareText(ARI.JobID.view(), ARL.JobFrom.view()) < 0 ||
                                  compareText(ARI.JobID.view(), ARL.JobTo.view()) > 0))
      return false;
    if (ARL.SelectedJobs == 2 && !picked(statement::limitListHas(limitId, "JobID", ARI.JobID.view()))) return false;
    // The conditions apply only where a job record is found: an invoice with no job, or whose job
    // cannot be read, passes this step.
    if (!jobUd.empty() && !ARI.JobID.blank()) {
      CLEAR(JCH);
      JCH.JobID = ARI.JobID;
      if (GET(JCHEADER, JCH.KEYJOBID)) {
        const std::array<std::string_view, 15> f{JCH.UD1.view(),  JCH.UD2.view(),  JCH.UD3.view(),  JCH.UD4.view(),
                                                 JCH.UD5.view(),  JCH.UD6.view(),  JCH.UD7.view(),  JCH.UD8.view(),
                                                 JCH.UD9.view(),  JCH.UD10.view(), JCH.UD11.view(), JCH.UD12.view(),
                                                 JCH.UD13.view(), JCH.UD14.view(), JCH.UD15.view()};
        if (!statement::udMatch(jobUd, f)) return false;
      }
    }
  }
  if (ARL.TMReceipts != 0 && ARI.Voided != 0) return false;
  if (ARL.SelectedRef != 0) {
    // The account is compared as a number and not as text, so 900 comes before 1000. Both ends are
    // included.
    const double acct = Decimal::fromText(ARI.ARAccount.clip()).toDouble();
    if (acct < Decimal(ARL.RefFrom).toDouble() || acct > Decimal(ARL.RefTo).toDouble()) return false;
  }
  // An invoice dated on the statement date itself stays; one dated a day later is left out of both
  // the lines and the aging.
  if (ARL.PayStatusUnposted == 1 && agingDate(ARI) > asOf) return false;
  return true;
}

// The receipts' counterpart of invoicePasses. Only posted receipts that are not miscellaneous
// count; job range, job list, voids and accounts follow the same format fields. The aging range
// and the user-defined job conditions are not applied to receipts.
bool StatementRun::receiptPasses() {
  if (ARR.Posted != 1 || ARR.MiscReceipt == 1) return false;
  if (ARL.SelectedJobs == 1 && (compareText(ARR.JobID.view(), ARL.JobFrom.view()) < 0 ||
                                compareText(ARR.JobID.view(), ARL.JobTo.view()) > 0))
    return false;
  if (ARL.SelectedJobs == 2 && !picked(statement::limitListHas(limitId, "JobID", ARR.JobID.view()))) return false;
  if (ARL.TMReceipts != 0 && ARR.VoidID != 0) return false;
  if (ARL.SelectedRef != 0) {
    const double acct = Decimal::fromText(ARR.ARAccount.clip()).toDouble();
    if (acct < Decimal(ARL.RefFrom).toDouble() || acct > Decimal(ARL.RefTo).toDouble()) return false;
  }
  return true;
}

// Makes the statement of the customer in ARC by the format in ARL; both must be loaded. It prints
// the invoices, their totals, the receipts, their totals and the aging block, then ends the page.
// For process C it only gathers marks. When a band fails to print it returns at once, and walk
// sees the error through printError.
void StatementRun::statementBody(bool fromFormat) {
  // An empty process counts as U, open items only. R adds settled items not yet marked as printed,
  // H shows all that pass the limits, and C prints nothing and collects the settled items to be
  // marked.
  const char process = ARL.StatementProcess.view().empty() ? 'U' : ARL.StatementProcess.view()[0];
  bool qualified = false;
  // Here the range is a question about the customer as a whole, so it is settled before anything
  // is printed. invoicePasses is then told not to ask again.
  if (ARL.HistoricalAging != 0 && ARL.ChangeOrders != 0) {
    if (!customerQualifies()) return;
    qualified = true;
  }
  (void)fromFormat;
  // Header texts.
  L.customerName = statementName(ARC.CustomerName.view());
  MOD_CustomerName = L.customerName;
  L.customerId = static_cast<ULong>(ARC.CustomerID);
  L.customerLines = statement::closeUp({ARC.Address.clip(), ARC.Address2.clip(),
                                        (ARC.City.blank() && ARC.State.blank() && ARC.Zip.blank())
                                            ? std::string()
                                            : statement::cityLine(ARC.City.view(), ARC.State.view(), ARC.Zip.view(), true)});
  // Set after closeUp, so that the phone line keeps its own place however many address lines are
  // blank.
  L.customerLines[3] = statement::phoneLine(options & 4, options & 8, ARC.Phone.view(), ARC.Fax.view());
  L.showInvoiceHeadings(true);

  CustomerTotals t;
  bool invoicePrinted = false, receiptPrinted = false;
  // Taken before the first band, so that this customer's pages can be told from those before. With
  // 4 pages so far and 6 at the end, the pages are 5 to 6. Before the report is opened the count
  // is 0.
  const int pagesBefore = reportOpened() ? page().pageCount() : 0;

  // Invoices.
  {
    db::View v(ARINV);
    statement::customerInvoices(v);
    if (v.open()) {
      while (v.next()) {
        // Guards the sums below: a row of another customer would otherwise age under this one.
        if (ARI.CustomerID != ARC.CustomerID) continue;
        if (!invoicePasses(qualified)) continue;
        const statement::InvoiceAmounts a = statement::invoiceAmounts();
        warnIfFailed(a.failure, "ARInvRec");
        const int pastDue = statement::daysPastDue(ARI.DueDate, ARI.InvoiceDate, asOf, a.balance);
        // Aging comes before the decision on the line, so an invoice without a line still counts
        // in the aging block.
        t.aging[statement::agingBand(agingDate(ARI), asOf, days)] += a.balance;
        t.agingRetention += a.retained;
        t.totalDue += a.balance;
        // Open retention alone earns a line only when RetentionInAging is 0. An invoice with
        // balance 0 and 50.00 retained prints under 0; under 1 it prints only for process H, or
        // for R while it is not yet marked.
        const bool shows = (ARL.RetentionInAging == 0 && (!a.balance.isZero() || !a.retained.isZero())) ||
                           (ARL.RetentionInAging == 1 && !a.balance.isZero()) ||
                           (process == 'R' && a.balance.isZero() && ARI.StatementPrinted == 0) || process == 'H';
        if (process == 'C') {
          // An invoice that would still print as an open item must not be marked. With balance 0
          // and 50.00 retained it is spared when RetentionInAging is 0 and marked when it is 1.
          // One already marked is not collected twice.
          const bool firstTwo = (ARL.RetentionInAging == 0 && (!a.balance.isZero() || !a.retained.isZero())) ||
                                (ARL.RetentionInAging == 1 && !a.balance.isZero());
          if (!firstTwo && a.balance.isZero() && ARI.StatementPrinted == 0) marks.invoices.push_back(ARI.InvoiceID);
          continue;
        }
        if (!shows) continue;
        L.inv[0] = ARI.InvoiceNo.clip();
        L.inv[1] = FORMAT(ARI.InvoiceDate, "@d1");
        L.inv[2] = FORMAT(ARI.DueDate, "@d1");
        const bool jobName = !ARI.JobID.blank() && ARL.SeparateByJob != 0;
        if (jobName) {
          // With the job's name the text is "id - name"; when the job cannot be read the id stands
          // alone. The cell grows from 600 to 1700 over the days and discount date columns, which
          // are hidden for this line.
          std::string job = ARI.JobID.clip();
          CLEAR(JCH);
          JCH.JobID = ARI.JobID;
          if (GET(JCHEADER, JCH.KEYJOBID)) job += " - " + JCH.JobName.clip();
          L.inv[3] = job;
          L.rpt.hide(L.invDays);
          L.rpt.hide(L.invExpires);
          L.rpt.setSize(L.invJob, 1700, StatementLayout::kLine);
        } else {
          L.inv[3] = ARI.JobID.clip();
          // The same controls serve each line, so what an earlier line with a job name hid and
          // widened has to be put back here.
          L.rpt.unhide(L.invDays);
          L.rpt.unhide(L.invExpires);
          L.rpt.setSize(L.invJob, StatementLayout::invW[3], StatementLayout::kLine);
        }
        L.inv[4] = pastDue == 0 ? std::string() : std::to_string(pastDue);
        // The expiry date prints only beside a discount that is not zero; a date without a
        // discount would say nothing to the customer.
        L.inv[5] = (Decimal(ARI.Discount).isZero() || ARI.DiscountExpires == 0) ? std::string()
                                                                                : FORMAT(ARI.DiscountExpires, "@d1");
        L.inv[6] = money(ARI.Discount, true);
        L.inv[7] = money(a.billed, false);
        L.inv[8] = money(a.retained, false);
        L.inv[9] = money(a.paid, false);
        L.inv[10] = money(a.balance, false);
        // The sums are added after the line has printed, so the totals never hold a line that is
        // not on the page.
        if (!print(L.invoiceLine)) return;
        invoicePrinted = true;
        // The section's totals are the sums of the lines above them: an invoice left off the
        // page (paid, or only retention unpaid) still ages, but adds nothing to a column the
        // customer adds up.
        t.invDiscount += Decimal(ARI.Discount);
        t.invBilled += a.billed;
        t.invRetained += a.retained;
        t.invPaid += a.paid;
        t.invBalance += a.balance;
      }
    }
  }
  if (invoicePrinted && process != 'C') {
    L.invTotals = {money(t.invDiscount, true), money(t.invBilled, false), money(t.invRetained, false),
                   money(t.invPaid, false), money(t.invBalance, false)};
    if (!print(L.invoiceTotals)) return;
    // The blank line under the totals only where the page still has room for it: it never
    // begins a page, whose head would stand over nothing of its own.
    if (page().spaceLeft() >= L.rpt.band(L.space).at.h && !print(L.space)) return;
  }
  // Has to come before the first receipt: a page begun from here on must carry the receipts'
  // heads.
  L.showInvoiceHeadings(false);

  // Receipts.
  {
    db::View v(ARRCPT);
    statement::customerReceipts(v);
    if (v.open()) {
      while (v.next()) {
        if (ARR.CustomerID != ARC.CustomerID) continue;
        if (!receiptPasses()) continue;
        const statement::ReceiptAmounts a = statement::receiptAmounts();
        warnIfFailed(a.failure, "ARInvRec");
        const Decimal allowed = statement::statementDiscountAllowed(a);
        // What is left of a receipt lowers the band of its own date. With 300.00 of invoices in a
        // band and a receipt there with 100.00 left, the band shows 200.00; a band with no
        // invoices goes negative.
        t.aging[statement::agingBand(ARR.ReceiptDate, asOf, days)] -= a.balance;
        if (process == 'C') {
          // A receipt is settled when nothing of it is left. Those not yet marked are collected,
          // and no receipt gets a line in a clearing run.
          if (a.balance.isZero() && ARR.StatementPrinted == 0) marks.receipts.push_back(ARR.ReceiptNumber);
          continue;
        }
        const bool shows =
            !a.balance.isZero() || (process == 'R' && a.balance.isZero() && ARR.StatementPrinted == 0) || process == 'H';
        if (!shows) continue;
        // Under the invoices the receipts get their heads; a statement of receipts alone has
        // them at the top of its page already, and so has a page the receipts start: where the
        // heads and the first receipt no longer fit under the invoices, the receipts begin the
        // next page, whose head is theirs.
        if (!receiptPrinted && invoicePrinted && !clearing) {
          // Heads and one receipt line need 420 + 180 = 600. Measuring them together keeps the
          // heads from standing alone at the foot of a page.
          const int32_t needs = L.rpt.band(L.receiptHeading).at.h + L.rpt.band(L.receiptLine).at.h;
          if (page().pageOpen() && page().spaceLeft() < needs) {
            if (!page().ENDPAGE()) return;
          } else if (!print(L.receiptHeading)) {
            return;
          }
        }
        L.rcp[0] = "Rcpt " + std::to_string(ARR.ReceiptNumber);
        L.rcp[1] = FORMAT(ARR.ReceiptDate, "@d1");
        L.rcp[2] = ARR.JobID.clip();
        L.rcp[3] = ARR.CheckNumber.clip();
        L.rcp[4] = money(allowed, true);
        L.rcp[5] = money(ARR.Amount, true);
        L.rcp[6] = money(a.allocated, false);
        L.rcp[7] = money(ARR.RefundAmount, false);
        L.rcp[8] = money(a.balance, false);
        if (!print(L.receiptLine)) return;
        receiptPrinted = true;
        t.rcpBalance += a.balance;
        t.rcpAllocated += a.allocated;
        t.rcpReceived += Decimal(ARR.Amount);
        t.rcpRefunded += Decimal(ARR.RefundAmount);
        t.rcpDiscount += allowed;
        // Taken off after the line prints, while the aging was lowered before. The two still
        // agree, because a receipt left off the page has a balance of zero.
        t.totalDue -= a.balance;
      }
    }
  }
  if (receiptPrinted && process != 'C') {
    L.rcpTotals = {money(t.rcpDiscount, true), money(t.rcpReceived, true), money(t.rcpAllocated, false),
                   money(t.rcpRefunded, false), money(t.rcpBalance, false)};
    if (!print(L.receiptTotals) || !print(L.space)) return;
  }

  // A customer without a single printed line gets no aging block and no page, and is not counted
  // among the printed customers.
  if (process != 'C' && (invoicePrinted || receiptPrinted)) {
    for (int i = 0; i < 5; ++i) L.aging[i] = money(t.aging[i], false);
    L.aging[5] = money(t.agingRetention, false);
    // The amount is moved to the left and clipped before the sign is added, so that the sign
    // touches the first digit: "$1,250.00" without blanks between.
    L.aging[6] = "$" + CLIP(LEFT(money(t.totalDue, false)));
    if (!print(L.space) || !print(L.agingBlock)) return;
    // Closes the page so that the next customer starts on a new one, and so that the count read
    // below includes this customer's last page.
    if (!page().ENDPAGE()) return;
    const int pagesNow = page().pageCount();
    if (email) addQueueRows(pagesBefore + 1, pagesNow);
    pagesSoFar = pagesNow;
    // The printed page number starts again at 1 for the next customer. The queue's page ranges do
    // not depend on it; they come from pageCount.
    page().setPageNumber(1);
    ++printedCustomers;
    lastCustomer = static_cast<ULong>(ARC.CustomerID);
  }
}

// Queues the customer's own address first, then the contacts marked for statements, all with the
// same pages. The customer's row is added even when the address is missing or invalid, with the
// problem named in it, so that it can be seen in the queue.
void StatementRun::addQueueRows(int first, int last) {
  const std::string from = std::to_string(first), to = std::to_string(last);
  auto pages = [&](EmailQEntry& e) {
    // A single page is written as "5", several as "5-6". The range is in pages of the whole run.
    e.EQPAGERANGE = first == last ? to : from + "-" + to;
    e.EQPAGEFROM = first == last ? to : from;
    e.EQPAGETO = to;
  };
  EQ = EmailQEntry{};
  EQ.EQCUSTID = static_cast<ULong>(ARC.CustomerID);
  EQ.EQCUSTNAME = ARC.CustomerName.clip();
  EQ.EQCONTACT = ARC.Contact.clip();
  EQ.EQADDRESS = ARC.Email.clip();
  if (ARC.Email.blank()) {
    EQ.EQPROBLEM = "Missing";
  } else if (validStatementAddress(ARC.Email.view())) {
    EQ.EQPROBLEM = "Valid";
    // A valid address is still not chosen for sending when the customer's EmailStatement is off.
    EQ.EQOK = ARC.EmailStatement != 0 ? 1 : 0;
  } else {
    EQ.EQPROBLEM = "Invalid";
  }
  // EQOK_FLAG follows EQOK, 2 for chosen and 1 for not, so it must be set after it.
  EQ.EQOK_FLAG = EQ.EQOK ? 2 : 1;
  pages(EQ);
  EmailQ.ADD();
  db::View v(CONTACT);
  v.setOrder(CON.KEYCUSTOMERID);
  v.addRange(CON.CustomerID, ARC.CustomerID);
  if (v.open()) {
    while (v.next()) {
      // A contact takes part only through its own EmailStatements mark; the customer's
      // EmailStatement has no say here.
      if (CON.EmailStatements == 0) continue;
      EQ = EmailQEntry{};
      EQ.EQCUSTID = static_cast<ULong>(ARC.CustomerID);
      EQ.EQCUSTNAME = ARC.CustomerName.clip();
      EQ.EQCONTACT = CLIP(CON.FirstName.clip() + " " + CON.LastName.clip());
      EQ.EQADDRESS = CON.Email.clip();
      const bool ok = validStatementAddress(CON.Email.view());
      EQ.EQPROBLEM = ok ? "Valid" : "Invalid";
      EQ.EQOK = ok ? 1 : 0;
      EQ.EQOK_FLAG = ok ? 2 : 1;
      pages(EQ);
      EmailQ.ADD();
    }
  }
}

// Drives statementBody either for the one customer in DECIMALVARIABLE or for the customers of the
// format. TakeRecord calls it in a printing run, and PrintARStatement calls it directly in a
// clearing run.
void StatementRun::walk(StatementRun&) {
  if (oneCustomer) {
    // The customer alone, open items only, whatever the format row says.
    CLEAR(ARL);
    // ARL was cleared, so the job, account, aging and date limits are off. PrintStatements is not
    // asked on this path, and the finance sentence stays empty.
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
    ARL.CustomerTo = ARL.CustomerFrom;
    ARL.PrintOrder = "I";
    ARL.StatementProcess = "U";
    CLEAR(ARC);
    ARC.CustomerID = ARL.CustomerFrom;
    if (GET(ARCUST, ARC.KEYCUSTOMERID)) {
      L.financeSentence.clear();
      statementBody(false);
    }
    return;
  }
  // An upper end left open is replaced by a value meant to lie above the rest: ten Z for the job,
  // 99999999 for the account. Otherwise an empty end would shut out what lies above it. This has
  // to happen before invoicePasses and receiptPasses compare.
  if (ARL.SelectedJobs == 1 && ARL.JobTo.blank()) ARL.JobTo = std::string(10, 'Z');
  if (ARL.SelectedRef != 0 && Decimal(ARL.RefTo).isZero()) ARL.RefTo = 99999999;
  db::View v(ARCUST);
  statement::formatCustomers(v);
  if (!v.open()) return;
  while (v.next()) {
    // Called before the tests, because the thermometer was told the number of customer records,
    // not of printed statements.
    Advance();
    if (!customerPasses()) continue;
    // Asked after the limits, so the list of skipped customers names only those the user had
    // selected.
    if (ARC.PrintStatements == 0) {
      Str<50> entry = "(" + std::to_string(ARC.CustomerID) + ") " + ARC.CustomerName.clip();
      skipped.push_back(entry.clip());
      continue;
    }
    // Set for each customer, since the rate is the customer's own; a rate of 1.50 reads "Finance
    // Charge is computed at 1.5%.". With no rate the line is blank.
    L.financeSentence = Decimal(ARC.FinanceCharge).isZero()
                            ? std::string()
                            : "Finance Charge is computed at " + plainNumber(Decimal(ARC.FinanceCharge)) + "%.";
    statementBody(true);
    // A failed print ends the whole walk, since later customers could not be printed either.
    if (!printError().empty()) return;
  }
}

// One indented line for each customer; the bar is the message box's line break.
std::string skippedLines(const std::vector<std::string>& skipped) {
  std::string s;
  for (const auto& e : skipped) s += "     " + e + "|";
  return s;
}

}  // namespace

// Takes its request from globals: ReportFilter names the format, DECIMALVARIABLE a single
// customer, StatementPrintDate the date. It loads the settings and the format, then either marks
// reconciled items and returns, or installs its own output step and runs the report.
// GLOBALRESPONSE is set to RequestCompleted on both ways out.
void PrintARStatement() {
  OpenTables tables{&ARLIMITS, &ARCUST, &IMAGES, &LIMLIST, &SYSTEMS, &USERDEF, &USERFILE, &ARDETAIL,
                    &ARINV,    &ARRCPT, &ARINVREC, &JCHEADER, &CONTACT};
  StatementLayout layout;
  StatementRun run(layout);
  run.limitId = filterId();
  // A customer number here wins over the format, switching off its e-mail, clearing process and
  // user-defined conditions.
  run.oneCustomer = !Decimal(DECIMALVARIABLE).isZero();
  run.today = TODAY();
  // Without a chosen date the statement is dated today. The format's aging range goes on using
  // today even when another date is chosen.
  run.asOf = StatementPrintDate != 0 ? StatementPrintDate : run.today;
  layout.statementDate = run.asOf;
  PDFFILENAME = combinedStatementFile();
  EMAILME = 0;

  CLEAR(SYS);
  SET(SYSTEMS);
  // The settings are the first record of the table; without one the fields are cleared, so that no
  // old values are printed.
  if (!NEXT(SYSTEMS)) CLEAR(SYS);
  run.days = statement::agingDaysFromSettings();
  run.options = SYS.StatementOptions;
  layout.captions = statement::bandCaptions(run.days);
  layout.companyName = COMPANYNAME.clip();
  layout.companyLines = statement::closeUp(
      {SYS.Address1.clip(), SYS.Address2.clip(), statement::cityLine(SYS.City.view(), SYS.State.view(), SYS.Zip.view(), true),
       statement::phoneLine(run.options & 1, run.options & 2, SYS.Phone.view(), SYS.Fax.view())});

  // The format decides the e-mail, the process and the user-defined conditions.
  CLEAR(ARL);
  ARL.LimitID = static_cast<Long>(run.limitId);
  const bool haveFormat = run.limitId != 0 && GET(ARLIMITS, ARL.KEYLIMITID);
  if (!haveFormat && !run.oneCustomer) CLEAR(ARL);
  // The format's TradeInvoices field is the switch for e-mailing. A run for one customer never
  // fills the queue.
  EmailStatementsFlag = run.oneCustomer ? 0 : (haveFormat ? ARL.TradeInvoices : 0);
  run.email = EmailStatementsFlag != 0;
  if (run.email) {
    // Rows of an earlier run would point at pages that this run replaces, so queue and kept pages
    // go together.
    EmailQ.FREE();
    dropStatementPages();  // they went with the queue's page ranges
  }
  if (!run.oneCustomer && haveFormat) {
    run.custUd.clear();
    run.jobUd.clear();
    // A failure in the first read skips the second, so the warning is given once.
    if (statement::udConditions(run.limitId, "ARCustUD", run.custUd).failed() ||
        statement::udConditions(run.limitId, "JCHeaderUD", run.jobUd).failed())
      WarnFileErrorText(35, "LimList");
  }
  // The same first letter that statementBody tests; both must agree, because only a clearing run
  // may do without an open report.
  run.clearing = !run.oneCustomer && haveFormat && ARL.StatementProcess.view().starts_with("C");

  // Logo.
  {
    CLEAR(IMG);
    IMG.Type = SYS.UniversalLogo != 0 ? "UniversalLogo" : "ARStatement";
    IMG.NumericID = 1;
    // SET only positions by key, and NEXT may then deliver a following row. The comparisons after
    // it make sure that the row is the wanted one.
    const bool haveLogo = SET(IMG.KEYTYPENUMERICID, IMG.KEYTYPENUMERICID) && NEXT(IMAGES) &&
                          compareText(IMG.Type.view(), SYS.UniversalLogo != 0 ? "UniversalLogo" : "ARStatement") == 0 &&
                          IMG.NumericID == 1 && IMG.StringID.blank();
    const std::string placement = haveLogo ? UPPER(IMG.ImageType.clip().substr(0, 1)) : std::string();
    // N and B keep the image off the page. L and B hide the company's name and address further
    // down, so L prints the logo alone and B neither of them.
    if (haveLogo && !IMG.FileName.blank() && placement != "N" && placement != "B" && EXTRACTIMAGEFILE()) {
      // The extracted image's file name is read from PDFFILENAME, the global that also names the
      // combined PDF. That is why the PDF's name is put back after the logo.
      layout.rpt.setImage(layout.logo, PDFFILENAME.clip());
      layout.rpt.setRect(layout.logo, {placement == "C" ? -270 : 0, 0, 850, 850});
      if (placement == "C") layout.rpt.setPosition(layout.companyGroup, 850 - 920, 0);
    }
    if (haveLogo && (placement == "L" || placement == "B")) layout.rpt.hide(layout.companyGroup);
    PDFFILENAME = combinedStatementFile();
  }

  if (run.clearing) {
    // Nothing prints: the reconciled items are marked in one go.
    run.walk(run);
    std::string why;
    // Both lists are written in one call, so that the user can be told that either the items are
    // cleared or nothing was changed.
    if (!statement::writeStatementMarks(run.marks.invoices, run.marks.receipts, why)) {
      ui::MESSAGE("The reconciled items could not be cleared from future statements; nothing was changed.|" + why,
                  "Statements", ui::ICON::Exclamation);
    } else {
      ui::MESSAGE("Reconciled Items have been|cleared from future statements", "Statements", ui::ICON::Asterisk);
    }
    GLOBALRESPONSE = RequestCompleted;
    return;
  }

  // The output of this run: the combined PDF of an e-mail run first, then preview or print
  // as for every report.
  const preview::ReportRunServices saved = preview::reportRunServices();
  {
    // A copy of the services with only the output step replaced; the step that was there before is
    // kept and called at the end of the new one.
    preview::ReportRunServices s = saved;
    const auto original = saved.output;
    const bool silent = UNIVERSALREPORT == 1;
    s.output = [&run, original, silent](preview::ReportRunFrame& r, const std::vector<std::string>& pages) {
      if (run.email) {
        // Page after page into the one file of the whole run; the pages themselves are kept
        // with it, and each customer's file is made of its own pages when the e-mailing
        // window sends.
        const std::string file = combinedStatementFile();
        // Removed first, so that a failed or empty run does not leave the PDF of an earlier one to
        // be taken for this one.
        REMOVE(file);
        report::PdfInfo info;
        info.title = "Customer Statements";
        info.author = COMPANYNAME.clip();
        std::string why;
        // The file and the kept pages are needed together, since each customer's own file is made
        // from the pages. If either fails, the file is removed again. A run without pages writes
        // nothing and gives no message.
        if (!pages.empty() && (!report::pagesToPdf(pages, file, info, &why) || !keepStatementPages(pages, why))) {
          REMOVE(file);
          ui::MESSAGE("The statements could not be written to " + file + ".|" + why, "Customer Statements",
                      ui::ICON::Exclamation);
        }
        // With UNIVERSALREPORT at 1 an e-mail run ends here, without preview or print.
        if (silent) return;
      }
      // The previewer's e-mail goes to the one customer printed, else to nobody in particular.
      r.output.emailAddress = "...";
      r.output.emailName = "...";
      if (run.printedCustomers == 1) {
        // The customer is read again because ARC has moved on with the walk since the statement
        // was printed.
        CLEAR(ARC);
        ARC.CustomerID = static_cast<Long>(run.lastCustomer);
        if (GET(ARCUST, ARC.KEYCUSTOMERID)) {
          r.output.emailAddress = ARC.Email.blank() ? "..." : ARC.Email.clip();
          r.output.emailName = ARC.CustomerName.clip();
        }
      }
      if (r.preview && !run.skipped.empty()) {
        Str<1000> text = "The following customers were skipped because|the 'Print Statements' box is unchecked in the "
                         "|Customer Entry window:|" +
                         skippedLines(run.skipped);
        ui::MESSAGE(text.clip(), "Customers Skipped", ui::ICON::Asterisk);
      }
      if (original)
        original(r, pages);
      else
        preview::previewOrPrintPages(r.report(), pages, r.preview, r.output.previewZoom, false);
    };
    preview::setReportRunServices(s);
  }
  // Puts the saved services back on any way out of the function, an exception included. The
  // installed output step refers to run, which must not be reached once it is gone; run is
  // declared earlier and so is destroyed later.
  struct Restore {
    const preview::ReportRunServices& s;
    ~Restore() { preview::setReportRunServices(s); }
  } restore{saved};

  run.progressId = "P333$PROGRESSWINDOW";
  run.primaryTableName = "ARLimits";
  run.countedTable = &ARLIMITS;
  // Matches the calls of Advance in walk, one for each customer read.
  run.recordsToProcess = run.oneCustomer ? 1 : RECORDS(ARCUST);  // the thermometer follows the customers
  run.output.pageOfPages = false;
  run.output.offerExport = false;
  run.output.pdfFile = combinedStatementFile();
  run.output.emailSubject = StatementEmailSubject.clip();
  run.output.emailText = StatementEmailBody.clip();
  // Called by the frame during the run, so it looks at the skipped customers through the
  // reference, not at the list as it is now, still empty.
  run.nothingToPreviewOwnText = [&run] {
    Str<1000> text = "No Invoices or Receipts were found within the specified|limits.";
    if (!run.skipped.empty())
      text = text.clip() +
             "|Also, the following customers were skipped because|the 'Print Statements' box is unchecked in the "
             "|Customer Entry window:|" +
             skippedLines(run.skipped);
    return text.clip();
  };
  // Reads the one record, walks the customers in TakeRecord and passes the finished pages to the
  // output step installed above, so that step must be in place before this call.
  run.Run();
  GLOBALRESPONSE = RequestCompleted;
}

}  // namespace crv::ar
