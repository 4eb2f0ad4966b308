// The receipt proof listing: before posting, the unposted receipts of the tagged batches as
// one saved format selects them, each with the invoices it pays, its totals and what is left
// unreconciled; batch and grand totals, and the input errors found on the way. Every band
// also becomes lines of the report's export.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/reportrun.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "receipts/printing/receiptfiles.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {

namespace {

using report::Rect;
using Amount = Dec<15, 2>;

// A receipt that passed the format's filter. It holds just what the sort and the batch breaks
// need; the full record is read again by number when its turn to print comes. The sequence counts
// receipts in the order they were found, across all tagged batches.
struct Selected {
  std::string name;
  Long sequence = 0;
  Long receipt = 0;
  UShort batch = 0;
};

// An error kept until the end of the listing. The line is the error's own running number, starting
// at 1, not a line of the report or the export.
struct InputError {
  Long line = 0;
  Long receipt = 0;
  std::string reason;
};

// Running sums for one batch or for the whole run. Two fields look alike: discRet adds up the
// discount or retention recorded on the receipts themselves, while disc adds up what is shown in
// the reconciliation columns, which for invoice receipts comes from their invoice links.
struct Totals {
  Amount amount, discRet, unrec, received, disc, remaining;
  void add(const Decimal& a, const Decimal& dr, const Decimal& u, const Decimal& rc, const Decimal& d, const Decimal& rm) {
    amount = amount.value() + a;
    discRet = discRet.value() + dr;
    unrec = unrec.value() + u;
    received = received.value() + rc;
    disc = disc.value() + d;
    remaining = remaining.value() + rm;
  }
};

// FORMAT pads to the width of the picture; LEFT and CLIP take the padding off so an export column
// holds the bare figure.
std::string money(const Decimal& v) { return CLIP(LEFT(FORMAT(v, "@n-18.2"))); }
std::string moneyOrBlank(const Decimal& v) { return v.isZero() ? std::string() : money(v); }
std::string dateText(Date d) { return d == 0 ? std::string() : FORMAT(d, "@d1"); }

// A line of the export: the 11 columns joined by tabs, empty trailing columns left off.
void exportLine(std::array<std::string, 11> cols) {
  // Trailing empties are dropped but inner ones keep their tab, so later columns stay in place:
  // "a", "", "b" and eight empties become a, two tabs, b. With all columns empty the line is empty
  // and is still queued, which is how the blank separator lines are made.
  std::size_t n = cols.size();
  while (n > 0 && cols[n - 1].empty()) --n;
  std::string line;
  for (std::size_t i = 0; i < n; ++i) line += (i ? "\t" : "") + cols[i];
  RXQ.Line = line;
  ADD(RXQUEUE);
}

// Runs the whole listing from one TakeRecord call. The bands are laid out once, bound to the
// members below; printing then means filling those members, queueing the matching export lines and
// calling Print. A member must therefore hold its final value before its band is printed. A false
// from Print is handed up through the methods and ends the run there.
class ReceiptsProof : public ar::OnceReportFrame {
 public:
  ReceiptsProof() : OnceReportFrame("PrintARReceiptsProof", Rpt) {
    progressId = "P258$PROGRESSWINDOW";
    countedTable = &ARRCPTB;
    // The filter text carries the number of the saved format; text that doesn't start with a
    // number gives 0.
    LimitId = static_cast<Long>(std::atol(ReportFilter.clip().c_str()));
    // Loads the saved format that the filter and the limit lines work from. When no record has
    // this number it answers false and Format stays as it was.
    hasRow = [this] {
      ARLIMITS_Rec f;
      if (!db::find(f, &ARLIMITS_Rec::KEYLIMITID, [&](ARLIMITS_Rec& k) { k.LimitID = LimitId; })) return false;
      Format = f;
      return true;
    };
    layout();
  }

 private:
  report::Report Rpt;
  Long LimitId = 0;
  ARLIMITS_Rec Format{};
  ARRCPTB_Rec R{};
  ARCUST_Rec C{};
  ARINV_Rec I{};
  ARINVREB_Rec L{};
  ARBATCHR_Rec B{};
  Str<50> CustomerName, ReceivedByString;
  Str<10> RcptDiscRetStrg, MiscAccount;
  Str<1> DR;
  // Figures of the current receipt, then of the current invoice line, then the two sets of sums.
  // The first two groups are overwritten as printing goes on; only Batch and Grand accumulate.
  Amount RcptDiscRet, Unreconciled, TotalReceived, TotalDescRet, TotalRemaining;
  Amount AmountReceived, DiscRetn, Remaining;
  Totals Batch, Grand;
  Long ErrNumber = 0, ErrReceipt = 0, BatchNumber = 0;
  Str<100> ErrReason;
  Str<100> Limit[12];
  std::vector<InputError> Errors;
  int ErrorCount = 0;
  // Invoice bands 1 to 3 also carry a row of receipt details on their left, band 4 doesn't. The
  // totals bands match them: each prints the detail rows that the invoice lines before it haven't
  // used up.
  report::Id Invoice[4] = {}, TotalOn[3] = {}, TotalAfter3 = 0, Misc = 0, Space = 0, BatchHeader = 0, BatchTotals = 0,
             PageBreak = 0, GrandTotals = 0, ErrHeader = 0, ErrDetail = 0;

  // A column of the listing: its left edge and width, in thousandths of an inch from the
  // left margin. Each box ends before the next begins, so no figure runs into its neighbour;
  // amounts are right-aligned in theirs.
  struct Column {
    int32_t x, w;
    int32_t right() const { return x + w; }
  };
  // The customer and receipt columns; the labels "Received:", "Discount:", "Unreconciled:"
  // stand right-aligned between the date and the receipt's amounts.
  static constexpr Column kName{0, 1650}, kRef{1708, 800}, kDate{2531, 470}, kLabel{3010, 563}, kAmount{3590, 639};
  // Spans the reference and date columns and stops 10 short of the labels: 3010 - 10 - 1708 = 1292
  // wide.
  static constexpr Column kMethod{kRef.x, kLabel.x - 10 - kRef.x};
  // The reconciliation columns: the invoice, its job, then the three amounts and the D/R flag.
  // The job column holds a 10-character job id.
  static constexpr Column kInvoice{4333, 610}, kJob{4953, 507}, kReceived{5470, 580}, kDiscRet{6060, 540},
      kRemaining{6610, 540}, kFlag{7170, 150};
  // Rows are 170 apart and boxes 150 high, which leaves a gap of 20 between lines.
  static constexpr int32_t kWidth = 7750, kRow = 170, kHigh = 150;

  // Answers the control so that a caller can go on to set its font or shrink it to fit.
  report::Control& str(report::Id band, Column c, int32_t y, const std::string& picture, report::Source s,
                       bool right = false) {
    report::Control& ctl = Rpt.addString(band, "", {c.x, y, c.w, kHigh}, picture, std::move(s));
    if (right) ctl.align = report::HAlign::Right;
    return ctl;
  }
  // The variable is bound, not read here: layout runs before any receipt is loaded. Whatever is
  // passed must live as long as the report, which is why members and globals are used.
  template <class T>
  report::Control& val(report::Id band, Column c, int32_t y, const std::string& picture, T& v, bool right = false) {
    return str(band, c, y, picture, report::bind(v), right);
  }
  void lbl(report::Id band, Column c, int32_t y, std::string text, bool right = false) {
    report::Control& ctl = Rpt.addLabel(band, {c.x, y, c.w, kHigh}, std::move(text));
    if (right) ctl.align = report::HAlign::Right;
  }
  // The rule over a receipt's totals: across the three amount columns.
  void totalsRule(report::Id band, int32_t y) { Rpt.addHRule(band, {kReceived.x, y}, kRemaining.right() - kReceived.x); }

  // The invoice columns of a line band.
  void invoiceColumns(report::Id b) {
    // Whole, in a smaller size when its letters are wider than the column.
    val(b, kInvoice, 0, "@s10", I.InvoiceNo).shrink = true;
    val(b, kJob, 0, "@s10", I.JobID).shrink = true;
    val(b, kReceived, 0, "@n-19.2", AmountReceived, true);
    val(b, kDiscRet, 0, "@n-19.2b", DiscRetn, true);
    val(b, kRemaining, 0, "@n-19.2", Remaining, true);
    val(b, kFlag, 0, "@s1", DR);
  }
  void totalsColumns(report::Id b, int32_t y) {
    lbl(b, kInvoice, y, "Totals:");
    val(b, kReceived, y, "@n-19.2", TotalReceived, true);
    val(b, kDiscRet, y, "@n-19.2b", TotalDescRet, true);
    val(b, kRemaining, y, "@n-19.2", TotalRemaining, true);
  }
  void row1(report::Id b, int32_t y) {
    val(b, kName, y, "@s50", CustomerName);
    val(b, kRef, y, "@s15", R.DepositRef);
    val(b, kDate, y, "@d1", R.ReceiptDate);
    lbl(b, kLabel, y, "Received:", true);
    val(b, kAmount, y, "@n-19.2", R.Amount, true);
  }
  void row2(report::Id b, int32_t y) {
    val(b, kName, y, "@s14", C.Phone);
    val(b, kRef, y, "@n_11", R.ReceiptNumber);
    val(b, kDate, y, "@s12", R.GLAccount);
    str(b, kLabel, y, "@s10", report::bind(RcptDiscRetStrg), true);
    val(b, kAmount, y, "@n-19.2", RcptDiscRet, true);
  }
  void row3(report::Id b, int32_t y) {
    val(b, kMethod, y, "@s50", ReceivedByString);
    lbl(b, kLabel, y, "Unreconciled:", true);
    val(b, kAmount, y, "@n-19.2", Unreconciled, true);
  }
  // One layout serves both totals bands; the flag picks which set of sums is bound. The three rows
  // stand at 50, 220 and 390, and the captions stretch from the reference column to the right edge
  // of the labels, 3573 - 1708 = 1865 wide.
  void batchTotalsBand(report::Id b, bool grand) {
    Rpt.addHRule(b, {0, 0}, kWidth);
    Totals& t = grand ? Grand : Batch;
    if (grand) lbl(b, {0, 1600}, 50, "Grand Totals:");
    else {
      lbl(b, {0, 1100}, 50, "Totals for Batch");
      val(b, {1100, 500}, 50, "@n_6", BatchNumber);
    }
    const Column caption{kRef.x, kLabel.right() - kRef.x};
    lbl(b, caption, 50, "Amount Received:", true);
    val(b, kAmount, 50, "@n-19.2", t.amount, true);
    val(b, kReceived, 50, "@n-19.2", t.received, true);
    val(b, kDiscRet, 50, "@n-19.2b", t.disc, true);
    val(b, kRemaining, 50, "@n-19.2", t.remaining, true);
    lbl(b, caption, 50 + kRow, "Retentions and Discounts:", true);
    val(b, kAmount, 50 + kRow, "@n-19.2", t.discRet, true);
    lbl(b, caption, 50 + 2 * kRow, "Unreconciled:", true);
    val(b, kAmount, 50 + 2 * kRow, "@n-19.2", t.unrec, true);
  }

  void layout() {
    Rpt.title = "PrintARReceiptsProof";
    Rpt.defaultFont = report::Font{"Arial Narrow", 8};
    const report::Id h = Rpt.setHeader({500, 500, kWidth, 1100});
    str(h, {0, 4000}, 0, "@s40", report::bind(COMPANYNAME)).font.bold = true;
    str(h, {6000, 800}, 0, "@d1", report::Source::function([] { return Value(static_cast<long long>(TODAY())); }));
    str(h, {6900, 850}, 0, "@t3", report::Source::function([] { return Value(static_cast<long long>(CLOCK())); }));
    Rpt.addLabel(h, {0, 180, 4000, 220}, "Receipts Proof Listing").font = report::Font{"Arial Narrow", 12, true};
    // The three column groups, each captioned and ruled across its columns.
    const Column groups[] = {{0, 1570}, {1687, 2542}, {kInvoice.x, kWidth - kInvoice.x}};
    const char* captions[] = {"Customer Information", "Receipt Information", "Reconciliation Information"};
    for (int i = 0; i < 3; ++i) {
      lbl(h, groups[i], 450, captions[i]);
      Rpt.addHRule(h, {groups[i].x, 600}, groups[i].w);
    }
    lbl(h, kName, 620, "Name");
    lbl(h, kRef, 620, "Deposit Ref");
    lbl(h, kDate, 620, "Date");
    lbl(h, kJob, 620, "Account/");
    lbl(h, kDiscRet, 620, "(D)iscount", true);
    lbl(h, kName, 770, "Phone");
    lbl(h, kRef, 770, "Receipt #");
    lbl(h, {kDate.x, kLabel.right() - kDate.x}, 770, "Checking Account");
    lbl(h, kAmount, 770, "Amounts", true);
    lbl(h, kInvoice, 770, "Invoice #");
    lbl(h, kJob, 770, "Job #");
    lbl(h, kReceived, 770, "Received", true);
    lbl(h, kDiscRet, 770, "(R)etention", true);
    lbl(h, kRemaining, 770, "Remaining", true);
    lbl(h, kMethod, 920, "Pmt Method");
    Rpt.setDetailArea({500, 1600, kWidth, 8000});
    const report::Id f = Rpt.setFooter({500, 9625, kWidth, 900});
    // The footer has room for the first four limit lines, the same number that limitLines keeps at
    // most.
    for (int i = 0; i < 4; ++i) val(f, {0, 4000}, i * 160, "@s100", Limit[i]);
    lbl(f, {6000, 500}, 0, "Page:");
    Rpt.addPageNumber(f, {6500, 0, 500, kHigh});
    val(f, {0, kWidth}, 700, "@s100", REPORTFOOTERMESSAGE);

    // Receipt details share lines with the invoices: row 1 stands beside the first invoice, row 2
    // beside the second, row 3 beside the third. Further invoices reuse the fourth band, which has
    // nothing on its left.
    for (int i = 0; i < 4; ++i) {
      Invoice[i] = Rpt.addDetail("?Invoice" + std::to_string(i + 1), kRow);
      invoiceColumns(Invoice[i]);
    }
    row1(Invoice[0], 0);
    row2(Invoice[1], 0);
    row3(Invoice[2], 0);
    // For a receipt without invoice links: all three detail rows appear here, with the totals
    // beside the second.
    TotalOn[0] = Rpt.addDetail("?TotalOn1", 3 * kRow + 10);
    val(TotalOn[0], {0, 1200}, 0, "@s30", C.CustomerName);
    val(TotalOn[0], {1250, 400}, 0, "@n_5", C.CustomerID);
    val(TotalOn[0], kRef, 0, "@s15", R.DepositRef);
    val(TotalOn[0], kDate, 0, "@d1", R.ReceiptDate);
    lbl(TotalOn[0], kLabel, 0, "Received:", true);
    val(TotalOn[0], kAmount, 0, "@n-19.2", R.Amount, true);
    totalsRule(TotalOn[0], kRow - 10);
    row2(TotalOn[0], kRow);
    totalsColumns(TotalOn[0], kRow);
    row3(TotalOn[0], 2 * kRow);
    // After one invoice line rows 2 and 3 are still to come, so the totals stand beside row 2.
    TotalOn[1] = Rpt.addDetail("?TotalOn2", 2 * kRow + 10);
    totalsRule(TotalOn[1], 0);
    row2(TotalOn[1], 10);
    totalsColumns(TotalOn[1], 10);
    row3(TotalOn[1], 10 + kRow);
    // After two invoice lines only row 3 is left, and it shares its line with the totals.
    TotalOn[2] = Rpt.addDetail("?TotalOn3", kRow + 10);
    totalsRule(TotalOn[2], 0);
    row3(TotalOn[2], 10);
    totalsColumns(TotalOn[2], 10);
    // After three or more invoice lines the details are complete and only the totals remain.
    TotalAfter3 = Rpt.addDetail("?TotalAfter3", kRow + 10);
    totalsRule(TotalAfter3, 0);
    totalsColumns(TotalAfter3, 10);
    Misc = Rpt.addDetail("?MiscReceipt", 4 * kRow);
    row1(Misc, 0);
    lbl(Misc, kInvoice, 0, "Account:");
    val(Misc, kJob, 0, "@s10", MiscAccount);
    lbl(Misc, {kInvoice.x, kReceived.x - 10 - kInvoice.x}, kRow, "Amount Received:");
    val(Misc, kReceived, kRow, "@n-19.2", R.Amount, true);
    row2(Misc, kRow);
    row3(Misc, 2 * kRow);
    lbl(Misc, {0, 900}, 3 * kRow, "Description:");
    val(Misc, {900, 5000}, 3 * kRow, "@s50", R.Description);
    Space = Rpt.addDetail("?Space", kRow);
    BatchHeader = Rpt.addDetail("?BatchHeader", 250);
    // The batch's number underlined as its description is, not the blanks a number pads to.
    str(BatchHeader, {0, 500}, 0, "@s6", report::Source::function([this] { return Value(std::to_string(B.BatchID)); }))
        .font.underline = true;
    val(BatchHeader, {550, 3000}, 0, "@s25", B.Description).font.underline = true;
    BatchTotals = Rpt.addDetail("?BatchTotals", 50 + 3 * kRow + 20);
    batchTotalsBand(BatchTotals, false);
    // A band without height whose printing ends the page; it is used between batches, so each
    // batch starts on a fresh one.
    PageBreak = Rpt.addDetail("?PageBreak", 0);
    Rpt.setPageAfter(PageBreak, true);
    GrandTotals = Rpt.addDetail("?GrandTotals", 50 + 3 * kRow + 20);
    batchTotalsBand(GrandTotals, true);
    ErrHeader = Rpt.addDetail("?ErrHeader", 450);
    lbl(ErrHeader, {0, kWidth}, 0,
        "*The following input errors were encountered during receipts proof.  Please reenter the following receipts.");
    lbl(ErrHeader, {0, 700}, 220, "Line No");
    lbl(ErrHeader, {800, 900}, 220, "Receipt #");
    lbl(ErrHeader, {1800, 2000}, 220, "Reason");
    Rpt.addHRule(ErrHeader, {0, 400}, kWidth);
    ErrDetail = Rpt.addDetail("?ErrDetail", kRow);
    val(ErrDetail, {0, 700}, 0, "@n6", ErrNumber);
    val(ErrDetail, {800, 900}, 0, "@n13", ErrReceipt);
    val(ErrDetail, {1800, 5900}, 0, "@s100", ErrReason);
  }

  // ---- the format's limits --------------------------------------------------------------
  bool listHas(std::string_view kind, Long number, std::string_view text) const {
    // Customers are compared by number, other kinds by text, so the caller fills just the argument
    // its kind needs. The scan starts at this format's entries of the kind, ends at the first
    // entry of another format or kind, and stops early on a match. An empty list takes nothing.
    bool any = false;
    db::forEach(
        &LIMLIST_Rec::KEYLIMIT,
        [&](LIMLIST_Rec& k) {
          k.Owner = "ARLimits";
          k.LimitID = LimitId;
          k.FieldName = kind;
        },
        [&](const LIMLIST_Rec& l) { return l.LimitID == LimitId && l.FieldName.clip() == kind; },
        [&](const LIMLIST_Rec& l) {
          if (kind == "CustomerID" ? l.NumericValue == number : l.StringValue.clip() == text) any = true;
          return !any;
        });
    return any;
  }
  // The same scan as listHas, collecting the entries as text in key order for the footer.
  std::vector<std::string> listItems(std::string_view kind) const {
    std::vector<std::string> out;
    db::forEach(
        &LIMLIST_Rec::KEYLIMIT,
        [&](LIMLIST_Rec& k) {
          k.Owner = "ARLimits";
          k.LimitID = LimitId;
          k.FieldName = kind;
        },
        [&](const LIMLIST_Rec& l) { return l.LimitID == LimitId && l.FieldName.clip() == kind; },
        [&](const LIMLIST_Rec& l) {
          out.push_back(kind == "CustomerID" ? std::to_string(l.NumericValue) : l.StringValue.clip());
        });
    return out;
  }

  // Tests one receipt against the format; every condition that is switched on must hold. For
  // customers and jobs 1 means a range and 2 a list, and other values leave the condition off.
  // Ranges include both ends: from 100 to 200 takes 200 and refuses 201. Jobs compare as text, so
  // a range from "2" to "9" refuses job "10".
  bool taken(const ARRCPTB_Rec& r) const {
    const ARLIMITS_Rec& f = Format;
    if (f.SelectedCustomers == 1 && (r.CustomerID < f.CustomerFrom || r.CustomerID > f.CustomerTo)) return false;
    if (f.SelectedCustomers == 2 && !listHas("CustomerID", r.CustomerID, {})) return false;
    if (f.SelectedJobs == 1 && (r.JobID.clip() < f.JobFrom.clip() || r.JobID.clip() > f.JobTo.clip())) return false;
    if (f.SelectedJobs == 2 && !listHas("JobID", 0, r.JobID.clip())) return false;
    // The reference range is matched against the receipt number, not the deposit reference. Both
    // sides are compared as Decimal.
    if (f.SelectedRef == 1 &&
        (Decimal(r.ReceiptNumber) < f.RefFrom.value() || Decimal(r.ReceiptNumber) > f.RefTo.value()))
      return false;
    // "T" drops progress billing receipts and "P" drops the others; any other type lets both
    // through.
    const std::string type = f.InvoiceType.clip();
    if (type == "T" && r.ProgressBillingReceipt == 1) return false;
    if (type == "P" && r.ProgressBillingReceipt == 0) return false;
    return true;
  }

  // Describes the selection for the footer and the run's parameters. Conditions are added in the
  // order customers, jobs, references, invoice type, after two fixed lines. Each line is then cut
  // to 50 characters and the first four are kept, so at most two conditions are shown.
  std::vector<std::string> limitLines() const {
    const ARLIMITS_Rec& f = Format;
    std::vector<std::string> lines{"Accounts Receivable > Receipts > Proof List Tagged Receipts",
                                   "Report Title: " + f.ReportTitle.clip()};
    auto joined = [](std::string head, const std::vector<std::string>& items) {
      for (const std::string& i : items) head += " " + i;
      return head;
    };
    if (f.SelectedCustomers == 1)
      lines.push_back("Customers from " + std::to_string(f.CustomerFrom) + " to " + std::to_string(f.CustomerTo));
    else if (f.SelectedCustomers == 2)
      lines.push_back(joined("Customers:", listItems("CustomerID")));
    if (f.SelectedJobs == 1) lines.push_back("Jobs from " + f.JobFrom.clip() + " to " + f.JobTo.clip());
    else if (f.SelectedJobs == 2) lines.push_back(joined("Jobs:", listItems("JobID")));
    if (f.SelectedRef == 1)
      lines.push_back("References from " + f.RefFrom.value().toString(0) + " to " + f.RefTo.value().toString(0));
    if (f.InvoiceType.clip() == "T") lines.push_back("Trade Invoices Only");
    else if (f.InvoiceType.clip() == "P") lines.push_back("Progress Invoices Only");
    for (std::string& l : lines) l = l.substr(0, 50);
    lines.resize(std::min<std::size_t>(lines.size(), 4));
    return lines;
  }

  // ---- printing ----------------------------------------------------------------------------
  void addError(std::string reason) {
    // Counted up before use, so the first error gets number 1. The receipt number comes from R, so
    // this must be called while the faulty receipt is still loaded.
    ++ErrorCount;
    Errors.push_back({ErrorCount, R.ReceiptNumber, std::move(reason)});
  }

  std::string customerAndId() const { return C.CustomerName.clip() + "  (" + std::to_string(C.CustomerID) + ")"; }

  // Describes how the receipt in R was paid. The order of the tests matters: a blank check number
  // ends it before any card lookup, a recorded card payment gives the last four digits and the
  // authorization, a check field that merely marks a card gives the plain wording, and anything
  // else is printed as a check number.
  void paymentMethod() {
    const std::string check = R.CheckNumber.clip();
    if (check.empty()) {
      ReceivedByString = "";
      return;
    }
    const CardPayment card = cardPaymentOf(R.ReceiptNumber);
    if (card.found) ReceivedByString = "Card: ****" + card.lastFour + "  Auth: " + card.authCode;
    else if (isCard(check)) ReceivedByString = "Credit Card";
    else ReceivedByString = "Ck# " + check;
  }

  // The invoice's open amount as this receipt sees it.
  Decimal remainingOf() const {
    // Works on the invoice in I, so readInvoice must come first. An amount of 1000 with 200
    // reconciled, 300 received and 50 discount or retention on this receipt leaves 450.
    return I.Amount.value() - I.AmountReconciled.value() - I.ReceivedThisReceipt.value() - I.DiscRetThisReceipt.value();
  }

  // Collected into a vector because invoiceReceipt walks the links twice, once for the totals and
  // once for the lines.
  std::vector<ARINVREB_Rec> links() const {
    std::vector<ARINVREB_Rec> out;
    const Long n = R.ReceiptNumber;
    db::collect(out, &ARINVREB_Rec::KEYRECEIPTNUMBER, [&](ARINVREB_Rec& k) { k.ReceiptNumber = n; },
                [&](const ARINVREB_Rec& l) { return l.ReceiptNumber == n; });
    return out;
  }
  // Cleared first so that a link whose invoice isn't found doesn't go on with the previous
  // invoice's number and amounts.
  void readInvoice(Long id) {
    CLEAR(I);
    db::find(I, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = id; });
  }

  // The three row helpers fill columns 0 to 4 only. Columns 5 to 10 stay empty until invoicePart
  // or totalsPart writes the reconciliation side into the same line, just as the bands combine
  // both halves.
  std::array<std::string, 11> row1Cols(const std::string& name) const {
    return {name, R.DepositRef.clip(), dateText(R.ReceiptDate), "Received:", money(R.Amount.value())};
  }
  std::array<std::string, 11> row2Cols() const {
    return {C.Phone.clip(), std::to_string(R.ReceiptNumber), R.GLAccount.clip(), RcptDiscRetStrg.clip(),
            money(RcptDiscRet.value())};
  }
  std::array<std::string, 11> row3Cols() const {
    return {"", ReceivedByString.clip(), "", "Unreconciled:", money(Unreconciled.value())};
  }
  void invoicePart(std::array<std::string, 11>& c) const {
    c[5] = I.InvoiceNo.clip();
    c[6] = I.JobID.clip();
    c[7] = money(AmountReceived.value());
    c[8] = moneyOrBlank(DiscRetn.value());
    c[9] = DR.clip();
    c[10] = money(Remaining.value());
  }
  // Column 9, the D/R flag, is left alone because totals carry none.
  void totalsPart(std::array<std::string, 11>& c) const {
    c[6] = "Totals:";
    c[7] = money(TotalReceived.value());
    c[8] = moneyOrBlank(TotalDescRet.value());
    c[10] = money(TotalRemaining.value());
  }

  // Prints a receipt that pays invoices. A first pass over the links adds up the totals, because
  // the unreconciled amount is already needed beside the third invoice; a second pass prints the
  // lines. The totals band follows, chosen by how many lines there were, then the sums are added
  // to the batch and grand totals. The receipt's discount or retention must have been set by
  // receipt() beforehand.
  bool invoiceReceipt() {
    CLEAR(C);
    db::find(C, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = R.CustomerID; });
    CustomerName = customerAndId();
    const std::vector<ARINVREB_Rec> ls = links();
    Decimal received, remaining, disc, ret;
    for (const ARINVREB_Rec& l : ls) {
      readInvoice(l.InvoiceID);
      received = received + l.Amount.value();
      remaining = remaining + remainingOf();
      disc = disc + l.Discount.value();
      ret = ret + l.Retention.value();
    }
    // Judged over the whole receipt: a discount on one invoice and a retention on another also
    // count as taking both.
    if (!disc.isZero() && !ret.isZero())
      addError("A receipt may either take a discount or receive retention, but not both.");
    TotalReceived = received;
    TotalRemaining = remaining;
    // What the receipt brings in, less what its links use up. An amount of 970 with a discount of
    // 30, against links of 600 received and 30 discount, leaves 1000 - 630 = 370. Retention takes
    // no part in this.
    Unreconciled = (R.Amount.value() + R.DiscountTaken.value()) - (received + disc);
    TotalDescRet = disc + ret;
    // The number of the line about to be printed; after the loop it is one more than the number of
    // links, which the choice of totals band relies on.
    int counter = 1;
    for (const ARINVREB_Rec& l : ls) {
      L = l;
      readInvoice(l.InvoiceID);
      // The line has one amount and one flag for both kinds, so a discount takes precedence over a
      // retention. With neither, the amount is zero and the flag blank.
      if (!l.Discount.value().isZero()) {
        DiscRetn = l.Discount.value();
        DR = "D";
      } else if (!l.Retention.value().isZero()) {
        DiscRetn = l.Retention.value();
        DR = "R";
      } else {
        DiscRetn = Decimal(0);
        DR = "";
      }
      AmountReceived = l.Amount.value();
      Remaining = remainingOf();
      // The left half mirrors the band: receipt rows 1 to 3 beside the first three invoices,
      // nothing from the fourth on.
      std::array<std::string, 11> c = counter == 1   ? row1Cols(CustomerName.clip())
                                      : counter == 2 ? row2Cols()
                                      : counter == 3 ? row3Cols()
                                                     : std::array<std::string, 11>{};
      invoicePart(c);
      exportLine(c);
      if (!Print(Invoice[std::min(counter, 4) - 1])) return false;
      ++counter;
    }
    // The counter tells which detail rows are still owed. With no links it is 1 and all three rows
    // go out here; with two links it is 3 and only row 3 is left. The export gets the same rows as
    // the band.
    if (counter == 1) {
      std::array<std::string, 11> c1 = row1Cols(C.CustomerName.clip() + "(" + std::to_string(C.CustomerID) + ")");
      totalsPart(c1);
      exportLine(c1);
      exportLine(row2Cols());
      exportLine(row3Cols());
      if (!Print(TotalOn[0])) return false;
    } else if (counter == 2) {
      std::array<std::string, 11> c = row2Cols();
      totalsPart(c);
      exportLine(c);
      exportLine(row3Cols());
      if (!Print(TotalOn[1])) return false;
    } else if (counter == 3) {
      std::array<std::string, 11> c = row3Cols();
      totalsPart(c);
      exportLine(c);
      if (!Print(TotalOn[2])) return false;
    } else {
      std::array<std::string, 11> c{};
      totalsPart(c);
      exportLine(c);
      if (!Print(TotalAfter3)) return false;
    }
    exportLine({});
    if (!Print(Space)) return false;
    // Each receipt goes into both sets at once, so the grand totals are never built from the batch
    // totals and clearing a batch doesn't touch them.
    for (Totals* t : {&Batch, &Grand})
      t->add(R.Amount.value(), RcptDiscRet.value(), Unreconciled.value(), TotalReceived.value(), TotalDescRet.value(),
             TotalRemaining.value());
    return true;
  }

  // Prints a receipt that isn't tied to invoices. No links are read: the whole amount counts as
  // received, and nothing is unreconciled or remaining. As in invoiceReceipt, the discount or
  // retention shown beside the receipt comes from receipt().
  bool miscReceipt() {
    Unreconciled = Decimal(0);
    if (!R.DiscountTaken.value().isZero()) {
      DiscRetn = R.DiscountTaken.value();
      DR = "D";
    } else if (!R.RetentionPaid.value().isZero()) {
      DiscRetn = R.RetentionPaid.value();
      DR = "R";
    } else {
      DiscRetn = Decimal(0);
      DR = "";
    }
    CLEAR(C);
    // The customer is optional here. Without one the name is the receipt's own source text, or a
    // fixed wording when that is blank too.
    if (R.CustomerID != 0) {
      db::find(C, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = R.CustomerID; });
      CustomerName = customerAndId();
    } else {
      CLEAR(L);
      CustomerName = R.MiscSource.blank() ? std::string("Miscellaneous Receipt") : R.MiscSource.clip();
    }
    // A job is marked with "J " in front, a credit account with "A" behind, so "4000" becomes
    // "4000A". The result is cut to the 10 characters of the field: job "1234567890" shows as "J
    // 12345678".
    MiscAccount = (!R.JobID.blank() ? "J " + R.JobID.clip() : R.CreditAccount.clip() + "A").substr(0, 10);
    Remaining = Decimal(0);
    TotalRemaining = Decimal(0);
    TotalDescRet = R.DiscountTaken.value() + R.RetentionPaid.value();
    for (Totals* t : {&Batch, &Grand})
      t->add(R.Amount.value(), RcptDiscRet.value(), Decimal(0), R.Amount.value(), TotalDescRet.value(), Decimal(0));
    std::array<std::string, 11> c1 = row1Cols(C.CustomerName.clip() + "(" + std::to_string(C.CustomerID) + ")");
    c1[5] = "Miscellaneous";
    c1[6] = MiscAccount.clip();
    c1[7] = money(R.Amount.value());
    c1[8] = money(R.DiscountTaken.value());
    c1[9] = DR.clip();
    c1[10] = money(Remaining.value());
    exportLine(c1);
    std::array<std::string, 11> c2 = row2Cols();
    c2[6] = "Totals:";
    c2[7] = money(R.Amount.value());
    c2[8] = money(R.DiscountTaken.value());
    c2[9] = DR.clip();
    c2[10] = money(TotalRemaining.value());
    exportLine(c2);
    exportLine(row3Cols());
    return Print(Misc);
  }

  // Loads one receipt and prints it by its kind. The order counts: R must be read before the
  // payment method is worked out, and the discount or retention with its label must be set before
  // either branch, since both export it and add it to the totals.
  bool receipt(const Selected& s) {
    CLEAR(R);
    db::find(R, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = s.receipt; });
    paymentMethod();
    // A progress billing receipt shows its retention, any other its discount; the label is
    // switched along with the amount.
    if (R.ProgressBillingReceipt == 1) {
      RcptDiscRet = R.RetentionPaid.value();
      RcptDiscRetStrg = "Retention:";
    } else {
      RcptDiscRet = R.DiscountTaken.value();
      RcptDiscRetStrg = "Discount:";
    }
    bool ok = true;
    if (R.MiscReceipt == 0) ok = invoiceReceipt();
    else if (R.MiscReceipt == 1) ok = miscReceipt();
    if (!ok) return false;
    // A blank line after the receipt. invoiceReceipt has printed one already, so invoice receipts
    // are followed by two.
    exportLine({});
    return Print(Space);
  }

  // Makes a batch the current one. It also changes the number the batch totals band prints, so the
  // totals of the batch before must be out by then.
  void readBatch(UShort id) {
    ARBATCHR_Rec b;
    if (db::find(b, &ARBATCHR_Rec::KEYBATCHID, [&](ARBATCHR_Rec& k) { k.BatchID = id; })) B = b;
    else B.BatchID = id;
    BatchNumber = B.BatchID;
  }
  bool batchHeader() {
    exportLine({"", "", "", std::to_string(B.BatchID) + "  " + B.Description.clip()});
    exportLine({});
    return Print(BatchHeader);
  }
  // Exports three lines and prints one band for the chosen set of sums. It doesn't reset them;
  // TakeRecord does that at a batch change.
  bool totalsBand(bool grand) {
    const Totals& t = grand ? Grand : Batch;
    exportLine({grand ? std::string("Grand Totals:") : "Totals for Batch " + std::to_string(BatchNumber), "",
                "Amount Received:", "", money(t.amount.value()), "", "", money(t.received.value()),
                money(t.disc.value()), "", money(t.remaining.value())});
    exportLine({"", "", "Retentions and Discounts:", "", money(t.discRet.value())});
    exportLine({"", "", "Unreconciled:", "", money(t.unrec.value())});
    return Print(grand ? GrandTotals : BatchTotals);
  }

  // Produces the whole listing in one call: sets up the output, writes the export's headings,
  // gathers and sorts the receipts, prints them batch by batch, then the grand totals and the
  // errors.
  void TakeRecord() override {
    output.pdfFile = userPdfFile("Receipt Proof Listing.pdf");
    PDFFILENAME = output.pdfFile;
    EMAILME = 0;
    ar::PDFRequestFlag = 0;
    output.offerExport = true;
    if (Format.Orientation.clip() == "L") Rpt.turnLandscape(2500, 1.3);
    EXPORTME = 0;
    // Emptied before the first heading is queued, so the export holds this run's lines alone.
    FREE(RXQUEUE);
    exportLine({COMPANYNAME.clip()});
    exportLine({"Receipts Proof Listing"});
    exportLine({});
    exportLine({"____ Customer Information ____", "____ Receipt Information ____", "", "", "", 
                "__________ Reconciliation Information __________"});
    exportLine({"Name", "Deposit Ref", "Date", "", "", "", "Account/", "", "(D)iscount"});
    exportLine({"Phone", "Receipt #", "Checking Account", "", "Amounts", "Invoice #", "Job #", "Received",
                "(R)etention", "", "Remaining"});
    exportLine({"", "Print Method"});
    const std::vector<std::string> limits = limitLines();
    // All twelve entries are written, so those without a line are blank.
    for (std::size_t i = 0; i < 12; ++i) Limit[i] = i < limits.size() ? limits[i] : std::string();
    output.parameterLines = limits;

    std::vector<Selected> list;
    Long sequence = 0;
    for (const TagEntry& t : TAGQUE) {
      const UShort batch = static_cast<UShort>(t.ID);
      db::forEach(
          &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = batch; },
          [&](const ARRCPTB_Rec& r) { return r.BatchID == batch; },
          [&](const ARRCPTB_Rec& r) {
            if (!taken(r)) return;
            // The name is looked up here only for sorting: the customer's when there is one,
            // otherwise the source text of a miscellaneous receipt.
            std::string name = r.MiscSource.clip();
            if (r.CustomerID != 0) {
              ARCUST_Rec c;
              CLEAR(c);
              db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = r.CustomerID; });
              name = c.CustomerName.clip();
            }
            // Names are cut to 30 characters, so names that differ only after that count as equal
            // in the sort.
            list.push_back({name.substr(0, 30), ++sequence, r.ReceiptNumber, r.BatchID});
          });
    }
    const std::string order = Format.PrintOrder.clip();
    // Both orders group by ascending batch number. "C" then goes by name regardless of case, with
    // equal names staying in the order found because the sort is stable; "E" goes by that order
    // alone. With any other value the list stays as gathered, tagged batch after tagged batch.
    if (order == "C" || order == "E")
      std::stable_sort(list.begin(), list.end(), [&](const Selected& a, const Selected& b) {
        if (a.batch != b.batch) return a.batch < b.batch;
        return order == "C" ? UPPER(a.name) < UPPER(b.name) : a.sequence < b.sequence;
      });

    // Nothing tagged, or nothing the format takes: no page at all, so the run says there is
    // nothing to print rather than handing out a page of zero totals for a batch "0".
    if (list.empty()) return;
    // A batch change is seen by comparing neighbours. For batches 7, 7, 9 this gives header 7, two
    // receipts, totals 7, a new page, header 9 and one receipt; the totals of the last batch are
    // printed after the loop, as nothing follows to trigger them.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i == 0) {
        readBatch(list[i].batch);
        if (!batchHeader()) return;
      } else if (list[i].batch != list[i - 1].batch) {
        if (!totalsBand(false)) return;
        exportLine({});
        exportLine({});
        exportLine({});
        if (!Print(PageBreak)) return;
        readBatch(list[i].batch);
        if (!batchHeader()) return;
        // Cleared once the old totals are printed and before the next receipt adds to them. The
        // same object is assigned to, so the bindings of the band stay good.
        Batch = Totals{};
      }
      if (!receipt(list[i])) return;
    }
    if (!totalsBand(false)) return;
    // Decided by the number of tagged batches, not by how many had receipts to print: with two
    // tagged and one of them empty, the grand totals still appear.
    if (RECORDS(TAGQUE) > 1) {
      exportLine({});
      if (!Print(Space) || !totalsBand(true)) return;
    }
    if (!Errors.empty()) {
      exportLine({"* The following input errors were encountered during receipts proof.  Please reenter the following "
                  "receipts."});
      exportLine({"Line No", "Receipt #", "Reason"});
      if (!Print(ErrHeader)) return;
      // The detail band is bound to three single fields, so each error is copied into them before
      // its line is printed.
      for (const InputError& e : Errors) {
        ErrNumber = e.line;
        ErrReceipt = e.receipt;
        ErrReason = e.reason;
        exportLine({std::to_string(e.line), std::to_string(e.receipt), e.reason});
        if (!Print(ErrDetail)) return;
      }
      Errors.clear();
    }
  }
};

}  // namespace

// A new object for each run, so totals, errors and their numbering start from nothing. The
// constructor reads ReportFilter, which must therefore be set before this is called.
void PrintARReceiptsProof() {
  ReceiptsProof r;
  r.Run();
}

}  // namespace crv::ar::receiptprint
