/*
 * Lists the invoices of the batches in TAGQUE for proofreading, the trade documents first and the
 * progress billings after them, with totals for each batch and for the whole listing. body() calls
 * select() once for each group of invoice types, and the matching section function then goes
 * through the batches and prints the selected entries. For each entry readInvoice() and
 * paidStatus() fill the members that the bands' controls read, so both must run before the
 * invoice's first Print(). Each amount is added to a batch total, cleared after every batch, and
 * to a run total beside it.
 */
#include "reports/analysis/printariproof.h"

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
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace crv::ar {

namespace {

using namespace analysis;
using db::Param;

// Without the B that blanks a zero, so a zero amount is printed as a figure.
constexpr const char* kAmount = "@n-14.2";
// The third key text of the card data, as the card procedures encipher it.
constexpr std::string_view kCardKeyText = "CRVCARDS";

std::string num(long v) { return std::to_string(v); }
// Date 0 means no date and gives an empty text.
std::string dateText(long d) { return d == 0 ? std::string() : FORMAT(static_cast<long>(d), "@d2"); }
// FORMAT pads to the picture's width; LEFT and CLIP take the blanks away so that the sign follows
// the digits: 12.5 gives "12.50%".
std::string percentText(const Decimal& p) { return CLIP(LEFT(FORMAT(p, "@n-10.2"))) + "%"; }
// A whole of zero gives 0 instead of a division by zero. Multiplying first keeps the digits until
// the one rounding at the end: 250 of 2000 is 25000 / 2000 = 12.50.
Decimal percentOf(const Decimal& part, const Decimal& whole) {
  if (whole.isZero()) return Decimal(0);
  return (part * Decimal(100) / whole).rounded(2);
}

// What select() keeps of an invoice: enough to group and sort it. The rest is read by id when it
// is printed.
struct Entry {
  Long invoiceId = 0;
  int type = 0;
  std::string customerName;
  // The place in the order of selection, by batch and then invoice id; it is the sort key when the
  // format does not ask for customer order.
  long sequence = 0;
  std::string batchNo;
};

// One batch invoice as the listing shows it.
struct Invoice {
  Long id = 0, customerId = 0;
  // Types 0, 1 and 4 go to the trade section, 2 and 3 to the progress section, where
  // progressLine() counts a 2 as billed and a 3 as reconciled retention.
  int type = 0;
  std::string invoiceNo, jobId, workOrder, po, terms, taxCode, checkNo;
  long invoiceDate = 0, dueDate = 0, discountExpires = 0, paidDate = 0;
  bool prepaid = false;
  double discountRate = 0, retentionRate = 0;
  Decimal amount, discount, retention, freight, misc, taxTotal;
};

// billed is the amount less retention, as netAmount_ holds it, while subtotal is added up from the
// detail lines.
struct TradeTotals {
  Decimal subtotal, tax, shipping, other, retention, billed;
};
// contract is not printed as a total; it is what the billed percentage in the total bands is taken
// of.
struct ProgressTotals {
  Decimal billed, retained, reconciled, contract;
};

// Wraps a text line into print lines of up to 150 characters: a line of capitals ends at
// the first blank after 75 characters, one with a lowercase letter after 110; a carriage
// return (and the line feed after it) starts a new line.
std::vector<std::string> wrapText(const std::string& raw) {
  const std::string text = CLIP(raw);
  std::vector<std::string> out;
  std::string line;
  // count is the number of characters on the current print line and pending the blanks at its end.
  // Both start again with each line, as does lower, so a line of capitals after a mixed one has
  // the shorter limit again.
  int count = 0, pending = 0;
  bool lower = false;
  auto end = [&] {
    out.push_back(CLIP(LEFT(line)));
    line.clear();
    count = 0;
    pending = 0;
    lower = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (std::islower(static_cast<unsigned char>(ch))) lower = true;
    // The character after the return is stepped over without a look, so the text is taken to hold
    // the two as a pair.
    if (ch == '\r') {
      ++i;
      end();
      continue;
    }
    // The blank at the break is dropped. A count above 75 means that 76 characters are already on
    // the line; a blank that comes earlier stays in the text.
    if (ch == ' ' && ((count > 75 && !lower) || (count > 110 && lower))) {
      end();
      continue;
    }
    // Rebuilds the line from its clipped text, the blanks held back and the new character, which
    // keeps runs of blanks inside a line: "a", two blanks and "b" stay "a  b".
    line = CLIP(line) + std::string(static_cast<std::size_t>(pending), ' ') + ch;
    pending = ch == ' ' ? pending + 1 : 0;
    ++count;
    // A stretch without blanks offers no place to break, so characters past 150 are cut until a
    // blank or a return ends the line.
    if (line.size() > 150) line.resize(150);
  }
  // Puts out what is left. It runs for an empty text too, so the result has at least one line,
  // which may be empty.
  end();
  return out;
}

// One listing run: layout, selection, the invoice being printed and the totals. The bands hold no
// data; they read the members at print time.
class ProofReport : public FormatReport {
 public:
  explicit ProofReport(report::Report& r) : FormatReport("PrintARIProof", r, "P358$PROGRESSWINDOW") {
    countedTable = &ARINVB;
    measuredTable = &ARLIMITS;  // the thermometer follows the format rows' bytes
    build();
  }

 private:
  void amount(report::Id b, int32_t x, std::function<Value()> f, int32_t y = 0, int32_t w = 700) {
    report().addString(b, "", {x, y, w, 150}, kAmount, fn(std::move(f))).align = report::HAlign::Right;
  }
  // The header item of a trade band's position, in the two left columns.
  void headerItem(report::Id b, int position) {
    // Trade bands come in copies by position so that the invoice's header can run down the left
    // side while lines and totals run down the right. The band printed first shows item 1, the
    // next item 2, whichever kind of band it is.
    text(b, 0, 1700, [this, position] { return Value(headerLeft(position)); });
    text(b, 1750, 1200, [this, position] { return Value(headerRight(position)); });
  }
  // There are five header items; position 6 gives an empty text, so lines from the sixth on leave
  // the left side blank.
  std::string headerLeft(int p) const {
    switch (p) {
      case 1: return customerText_;
      case 2: return "Issued: " + dateText(inv_.invoiceDate);
      case 3: return "Due: " + dateText(inv_.dueDate);
      case 4: return openOrPaid_;
      case 5: return "PO#: " + inv_.po;
      default: return {};
    }
  }
  std::string headerRight(int p) const {
    switch (p) {
      case 1: return invoiceNoId_;
      case 2: return addressLine_;
      case 3: return cityStateZip_;
      // The job is left out when there is none; the work order's label stays even with nothing
      // after it.
      case 4: return (inv_.jobId.empty() ? std::string() : "Job: " + inv_.jobId + "  ") + "WO#: " + inv_.workOrder;
      case 5: return checkDate_ + "  " + checkNumber_;
      default: return {};
    }
  }

  // A trade line's quantity, price, amount (and the invoice's figures under it) and account:
  // "-99,999,999.99" whole in each of the figures, apart from each other and from the account.
  static constexpr int32_t kQuantityAt = 5420, kPriceAt = 5990, kPriceWidth = 630, kFigureAt = 6640,
                           kAccountAt = 7340;
  // A progress billing's billed, retained and reconciled figures (boxes kProgressWidth wide), each
  // of the first two with its percent after it: a total of 199,999,999.98 whole and apart from the
  // percent before it.
  static constexpr int32_t kBilledAt = 4600, kRetainedAt = 5650, kReconciledAt = 6700, kProgressWidth = 620,
                           kPercentAfter = 660;

  // Runs from the constructor, so the format, the title and the batch are not known yet. Texts
  // that depend on them are given as functions and worked out on printing.
  void build() {
    report::Report& r = report();
    r.title = "PrintARIProof";
    report::Font f;
    f.size = 6.5;
    r.defaultFont = f;
    const int32_t m = 250, w = r.pageWidth() - 2 * m;
    // The area starts 900 below the top margin, under the 880 high header, and stops 750 above the
    // bottom margin, which leaves 50 to the 700 high footer.
    r.setDetailArea({m, m + 900, w, r.pageHeight() - 2 * m - 900 - 750});
    const report::Id h = r.setHeader({m, m, w, 880});
    report::Font big = f;
    big.size = 11;
    big.bold = true;
    text(h, 0, 1500, [this] { return Value(dateText(runDate_) + " " + FORMAT(static_cast<long>(runTime_), "@T3")); });
    inFont(text(h, 1600, 4500, [this] { return Value(title_); }), big);
    text(h, 1600, 4500, [] { return Value(COMPANYNAME.clip()); }, 230);
    r.addLabel(h, {0, 620, 800, 150}, "Customer");
    r.addLabel(h, {1750, 620, 800, 150}, "Invoice #");
    // Over their columns: the figures' heads end where the figures end.
    struct Head {
      int32_t x, w;
      bool right;
    };
    const Head heads[] = {{3000, 650, false}, {3700, 1450, false}, {5200, 400, false}, {kQuantityAt, 550, true},
                          {kPriceAt, kPriceWidth, true},  {kFigureAt, 650, true},   {kAccountAt, w - kAccountAt, false}};
    // Both sections share one page header, so both sets of heads are laid out and tradeHeads_
    // decides which gives text. It must be right before a page opens.
    for (int i = 0; i < 7; ++i)
      text(h, heads[i].x, heads[i].w, [this, i] { return Value(tradeHeads_ ? tradeHead(i) : std::string()); }, 620).align =
          heads[i].right ? report::HAlign::Right : report::HAlign::Left;
    const std::pair<int32_t, const char*> prog[] = {{3000, "Job Information"}, {kBilledAt + 100, "Billed"},
                                                    {kRetainedAt + 100, "Retained"}, {kReconciledAt + 100, "Reconciled"}};
    for (const auto& p : prog) text(h, p.first, 900, [this, t = p.second] { return Value(tradeHeads_ ? "" : t); }, 620);
    r.addHRule(h, {0, 800}, w);

    // One tall band with four rows 150 apart: customer and invoice at the left, and at the right
    // this invoice's figures in the second row and the job's figures to date in the fourth.
    progressLine_ = r.addDetail("?PROGRESSLINE", 620);
    text(progressLine_, 0, 1700, [this] { return Value(customerText_.substr(0, 30)); });
    text(progressLine_, 1750, 1200, [this] { return Value(invoiceNoId_); });
    text(progressLine_, 3000, 1900, [this] { return Value(inv_.jobId + "  " + jobName_); });
    text(progressLine_, 0, 1700, [this] { return Value(addressLine_); }, 150);
    text(progressLine_, 1750, 1200, [this] { return Value("Issued: " + dateText(inv_.invoiceDate)); }, 150);
    text(progressLine_, 0, 1700, [this] { return Value(cityStateZip_); }, 300);
    text(progressLine_, 1750, 1200, [this] { return Value("Due: " + dateText(inv_.dueDate)); }, 300);
    text(progressLine_, 0, 3000, [this] { return Value(openOrPaid_ + "  " + checkDate_ + "  " + checkNumber_); }, 450);
    text(progressLine_, 3000, 900, [this] { return Value("Current:"); }, 150);
    text(progressLine_, 3000, 900, [this] { return Value("Current Contract:"); }, 300);
    amount(progressLine_, 3800, [this] { return Value(contract_); }, 300);
    text(progressLine_, 3000, 900, [] { return Value("To Date:"); }, 450);
    amount(progressLine_, kBilledAt, [this] { return Value(shown_); }, 150, kProgressWidth);
    // The billed figure takes 4600 to 5220 and its percent 5260 to 5640, which ends 10 short of
    // the retained figure at 5650.
    text(progressLine_, kBilledAt + kPercentAfter, 380, [this] { return Value(percentText(currentPct_)); }, 150);
    amount(progressLine_, kBilledAt, [this] { return Value(billedToDate_); }, 450, kProgressWidth);
    text(progressLine_, kBilledAt + kPercentAfter, 380, [this] { return Value(percentText(toDatePct_)); }, 450);
    amount(progressLine_, kRetainedAt, [this] { return Value(inv_.retention); }, 150, kProgressWidth);
    text(progressLine_, kRetainedAt + kPercentAfter, 370,
         [this] { return Value(percentText(Decimal::fromDouble(inv_.retentionRate, 2))); }, 150);
    amount(progressLine_, kRetainedAt, [this] { return Value(retainedToDate_); }, 450, kProgressWidth);
    text(progressLine_, kRetainedAt + kPercentAfter, 370, [this] { return Value(percentText(retainedPct_)); }, 450);
    amount(progressLine_, kReconciledAt, [this] { return Value(reconciled_); }, 150, kProgressWidth);
    amount(progressLine_, kReconciledAt, [this] { return Value(retentionReconciledToDate_); }, 450, kProgressWidth);

    // Makes a total band for the run or for a batch. The amounts have their own source each, but
    // both bands are given the same two percent members, so progressSection() must work these out
    // anew right before it prints either band.
    auto progTotals = [&](const char* name, const char* caption, const ProgressTotals* t, const Decimal* cur,
                          const Decimal* ret) {
      const report::Id b = r.addDetail(name, 330);
      r.addHRule(b, {kBilledAt, 10}, w - kBilledAt);
      text(b, 1750, 2000, [caption] { return Value(caption); }, 30);
      text(b, 3000, 900, [] { return Value("Total Current:"); }, 180);
      amount(b, kBilledAt, [t] { return Value(t->billed); }, 180, kProgressWidth);
      text(b, kBilledAt + kPercentAfter, 380, [cur] { return Value(percentText(*cur)); }, 180);
      amount(b, kRetainedAt, [t] { return Value(t->retained); }, 180, kProgressWidth);
      text(b, kRetainedAt + kPercentAfter, 370, [ret] { return Value(percentText(*ret)); }, 180);
      amount(b, kReconciledAt, [t] { return Value(t->reconciled); }, 180, kProgressWidth);
      return b;
    };
    progressGrand_ = progTotals("?PROGRESSGRANDTOTAL", "Progress Totals for this Posting:", &runP_, &totalCurPct_,
                                &totalRetPct_);
    progressBatch_ = progTotals("?PROGRESSBATCHTOTAL", "Batch Totals:", &batchP_, &totalCurPct_, &totalRetPct_);

    // Each kind of band is made just for the positions it can have. One line comes before the
    // subtotal, so that starts at 2, and tax, shipping and other follow in turn from 3, 4 and 5.
    // Everything from the sixth place on shares copy 6.
    for (int p = 1; p <= 6; ++p) {
      const report::Id line = r.addDetail("?TRADELINE" + num(p), 150);
      headerItem(line, p);
      text(line, 3000, 700, [this] { return Value(ln_.item); });
      // A long description ends in "…" short of the taxable mark.
      text(line, 3700, 1440, [this] { return Value(ln_.description); }).shorten = true;
      text(line, 5200, 250, [this] { return Value(ln_.taxable ? "T" : ""); });
      // The boxes leave small gaps: quantity ends at 5420 + 550 = 5970 before the price at 5990,
      // the price at 6620 before the amount at 6640, and the amount at 7290 before the account at
      // 7340.
      amount(line, kQuantityAt, [this] { return Value(ln_.quantity); }, 0, 550);
      // The price is read with fifteen decimals but shown with two, so quantity times the printed
      // price can differ from the printed amount.
      text(line, kPriceAt, kPriceWidth, [this] { return Value(CLIP(LEFT(FORMAT(ln_.price, "@n-14.2")))); }).align =
          report::HAlign::Right;
      amount(line, kFigureAt, [this] { return Value(ln_.amount); }, 0, 650);
      text(line, kAccountAt, w - kAccountAt, [this] { return Value(ln_.account); });
      tradeLine_[static_cast<std::size_t>(p)] = line;
      const report::Id t = r.addDetail("?TRADETEXT" + num(p), 150);
      headerItem(t, p);
      text(t, 3000, 5000, [this] { return Value(textString_); });
      tradeText_[static_cast<std::size_t>(p)] = t;
      if (p >= 2) {
        const report::Id s = r.addDetail("?TRADESUB" + num(p), 170);
        headerItem(s, p);
        r.addHRule(s, {3000, 5}, w - 3000);
        text(s, 5500, 700, [] { return Value("Subtotal"); }, 20);
        amount(s, kFigureAt, [this] { return Value(subtotal_); }, 20, 650);
        tradeSub_[static_cast<std::size_t>(p)] = s;
      }
      if (p >= 3) {
        const report::Id t3 = r.addDetail("?TRADETAX" + num(p), 150);
        headerItem(t3, p);
        text(t3, 3000, 1200, [this] { return Value("Terms: " + inv_.terms); });
        // A discount rate of zero prints no percent, while the discount amount follows in either
        // case.
        text(t3, 4200, 1300, [this] {
          return Value("Discount: " + (inv_.discountRate != 0 ? FORMAT(inv_.discountRate, "@n6.2") + "%" : std::string()) +
                       " " + CLIP(LEFT(FORMAT(inv_.discount, "@n-12.2"))));
        });
        text(t3, 5500, 700, [] { return Value("Tax Total"); });
        amount(t3, kFigureAt, [this] { return Value(inv_.taxTotal); }, 0, 650);
        // The code and its rate wrap within the margin rather than run past it.
        r.addText(t3, "", {kAccountAt, 0, w - kAccountAt, 150}, fn([this] { return Value(taxInfo_); }));
        tradeTax_[static_cast<std::size_t>(p)] = t3;
      }
      if (p >= 4) {
        const report::Id sh = r.addDetail("?TRADESHIP" + num(p), 150);
        headerItem(sh, p);
        text(sh, 3000, 2400, [this] { return Value("If Paid Before: " + dateText(inv_.discountExpires)); });
        text(sh, 5500, 700, [] { return Value("Shipping"); });
        amount(sh, kFigureAt, [this] { return Value(inv_.freight); }, 0, 650);
        tradeShip_[static_cast<std::size_t>(p)] = sh;
      }
      if (p >= 5) {
        const report::Id o = r.addDetail("?TRADEOTHER" + num(p), 150);
        headerItem(o, p);
        text(o, 5500, 700, [] { return Value("Other"); });
        amount(o, kFigureAt, [this] { return Value(inv_.misc); }, 0, 650);
        tradeOther_[static_cast<std::size_t>(p)] = o;
      }
    }
    // Retention and the total come after the other rows, when the five header items have been
    // printed, so these bands exist once and carry none.
    tradeRetention_ = r.addDetail("?TRADERETENTION6", 150);
    text(tradeRetention_, 5500, 700, [] { return Value("Retention"); });
    amount(tradeRetention_, kFigureAt, [this] { return Value(inv_.retention); }, 0, 650);
    tradeTotal_ = r.addDetail("?TRADETOTAL6", 190);
    r.addHRule(tradeTotal_, {5500, 5}, w - 5500);
    text(tradeTotal_, 5000, 1500, [] { return Value("Total this Invoice"); }, 25);
    amount(tradeTotal_, kFigureAt, [this] { return Value(netAmount_); }, 25, 650);
    // Keeps the pointer to the totals and reads it on printing. Each row takes the member at its
    // own index, so captions and members must stay in the same order. The last row ends at 170 +
    // 750 + 150 = 1070, within the band's 1100.
    auto tradeTotals = [&](const char* name, const char* caption, const TradeTotals* t) {
      const report::Id b = r.addDetail(name, 1100);
      text(b, 1750, 2500, [caption] { return Value(caption); }).font.bold = true;
      const char* rows[] = {"Subtotal", "Tax Total", "Shipping Total", "Total Other", "Total Retention",
                            "Grand Total Billed"};
      for (int i = 0; i < 6; ++i) {
        text(b, 5000, 1500, [row = rows[i]] { return Value(row); }, 170 + i * 150);
        amount(b, kFigureAt, [t, i] {
          const Decimal* v[] = {&t->subtotal, &t->tax, &t->shipping, &t->other, &t->retention, &t->billed};
          return Value(*v[i]);
        }, 170 + i * 150, 650);
      }
      return b;
    };
    tradeGrand_ = tradeTotals("?TRADEGRANDTOTAL", "Trade Totals for this Posting:", &runT_);
    tradeBatch_ = tradeTotals("?TRADEBATCHTOTAL", "Batch Totals:", &batchT_);
    space_ = r.addDetail("?SPACE", 150);
    pageBreak_ = r.addDetail("?PAGEBREAK", 0);
    r.setPageBefore(pageBreak_, true);
    batchHeader_ = r.addDetail("?BATCHHEADER", 220);
    text(batchHeader_, 0, 4000, [this] { return Value("Batch " + num(batchId_) + "  " + batchDescription_); }).font.underline =
        true;

    const report::Id foot = r.setFooter({m, r.pageHeight() - m - 700, w, 700});
    for (int i = 0; i < 12; ++i)
      text(foot, (i / 4) * (w / 3), w / 3 - 50, [this, i] {
        return Value(i < static_cast<int>(params_.size()) ? params_[static_cast<std::size_t>(i)] : std::string());
      }, (i % 4) * 130);
    r.addLabel(foot, {w - 900, 560, 350, 130}, "Page:");
    r.addPageNumber(foot, {w - 550, 560, 550, 130}, "@N4");
    text(foot, 0, w - 1000, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 560);
  }
  static std::string tradeHead(int i) {
    static const char* const h[] = {"Item ID", "Description", "Taxable", "Quantity", "Price", "Amount", "Account"};
    return h[i];
  }

  // ---- the run ----
  void body() override {
    // Sets up the run, then selects and prints each group in turn. Both groups use list_, so the
    // trade section has to be finished before the second select() refills it.
    PDFFILENAME = userOutputFile("Invoice Proof List.pdf");
    EMAILME = 0;
    PDFRequestFlag = 0;
    runDate_ = TODAY().value;
    runTime_ = CLOCK().value;
    f_ = ARL;
    if (f_.Orientation.clip() == "L") report().turnLandscape();
    picks_ = readPicks(f_.LimitID);
    parameterLines();
    // A table that is not open is opened and closed once before the queries below use it. If one
    // cannot be opened the run ends here with nothing printed.
    for (const db::File& t : {ARINVB, ARDETB, ARBATCH, ARCUST, JCHEADER, FILES::CSAUTHB, LIMLIST})
      if (!db::isOpen(t)) {
        if (!OPEN(t)) return;
        CLOSE(t);
      }
    c_ = db::connection();
    if (!c_) return;
    // Brings equal batch ids next to each other. The section loops skip a repeated batch by
    // looking at the entry before it, which works only on a sorted queue.
    SORT(TAGQUE, &TagEntry::ID);
    // Finance charges are trade documents: they are proofed with the trade invoices.
    select({0, 1, 4});
    // Noted now because list_ is about to be replaced; it decides later whether the progress
    // section needs a page break before it.
    const bool trade = !list_.empty();
    if (trade) tradeSection();
    select({2, 3});
    if (!list_.empty()) {
      // The new page already carries the progress section's heads.
      tradeHeads_ = false;
      title_ = "Progress Billing Proof Listing";
      if (trade) Print(pageBreak_);
      progressSection();
    }
  }

  // Tests one row of the query in select() against the format's limits. The numbers are that
  // query's column positions, so its column list and this method have to change together.
  bool keeps(const Row& r) const {
    const int type = static_cast<int>(r.num(1));
    const std::string it = f_.InvoiceType.clip();
    if (it == "P" && (type == 0 || type == 1 || type == 4)) return false;
    if (it == "T" && type == 2) return false;
    const Long customer = static_cast<Long>(r.num(2));
    // Mode 1 is a range with both ends included, mode 2 a list of picked customers; other values
    // set no limit. Jobs work the same way.
    if (f_.SelectedCustomers == 1 && (customer < f_.CustomerFrom || customer > f_.CustomerTo)) return false;
    if (f_.SelectedCustomers == 2 &&
        std::find(picks_.customers.begin(), picks_.customers.end(), customer) == picks_.customers.end())
      return false;
    const std::string job = r.text(3);
    // Jobs are compared as text, character by character, so "1000" comes before "200".
    if (f_.SelectedJobs == 1 && (job < f_.JobFrom.clip() || job > f_.JobTo.clip())) return false;
    if (f_.SelectedJobs == 2 && std::find(picks_.jobs.begin(), picks_.jobs.end(), job) == picks_.jobs.end()) return false;
    // The reference range is tested here against the invoice's receivables account, turned from
    // text into a number.
    if (f_.SelectedRef == 1) {
      const Decimal a = Decimal::fromText(CLIP(LEFT(r.text(5))));
      if (a < Decimal(f_.RefFrom) || Decimal(f_.RefTo) < a) return false;
    }
    return true;
  }

  // Replaces list_ with the invoices of the given types in the tagged batches that pass keeps().
  // One prepared statement serves all batches and is bound anew for each.
  void select(std::initializer_list<int> types) {
    list_.clear();
    long sequence = 1;
    db::Statement st = c_->prepare(
        "SELECT b.\"InvoiceID\", b.\"Type\", b.\"CustomerID\", b.\"JobID\", COALESCE(c.\"CustomerName\", ''),"
        " b.\"ARAccount\", b.\"BatchNo\" FROM \"ARINVB\" b LEFT JOIN \"ARCUST\" c ON c.\"CustomerID\" = b.\"CustomerID\""
        " WHERE b.\"BatchNo\" = ? ORDER BY b.\"BatchNo\", b.\"InvoiceID\"");
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      const Long batch = TAGQUE.entry(i).ID;
      // BatchNo is compared as text, so the numeric tag is written out in digits; batchEntries()
      // turns it back into a number.
      st.bind({Param(std::to_string(batch))});
      st.forEach([&](const db::Statement& s) {
        const Row r{s, c_->engine()};
        const int type = static_cast<int>(r.num(1));
        if (std::find(types.begin(), types.end(), type) == types.end() || !keeps(r)) return;
        const Long id = static_cast<Long>(r.num(0));
        // A batch tagged twice is also read twice here, so an invoice already in the list is not
        // taken again.
        if (std::any_of(list_.begin(), list_.end(), [id](const Entry& e) { return e.invoiceId == id; })) return;
        list_.push_back({id, type, r.text(4).substr(0, 30), sequence++, r.text(6)});
      });
    }
  }

  // Picks one batch's entries out of list_ and sorts the copy. With byType, type 2 comes before
  // type 3 and the chosen order applies within each. The sort is stable, so invoices of customers
  // with the same name stay in order of selection.
  std::vector<Entry> batchEntries(Long batch, bool byType) {
    std::vector<Entry> out;
    for (const Entry& e : list_)
      if (std::atol(e.batchNo.c_str()) == batch) out.push_back(e);
    const bool byCustomer = f_.PrintOrder.clip() == "C";
    std::stable_sort(out.begin(), out.end(), [&](const Entry& a, const Entry& b) {
      if (byType && a.type != b.type) return a.type < b.type;
      return byCustomer ? a.customerName < b.customerName : a.sequence < b.sequence;
    });
    return out;
  }

  // Sets the two members that the batch header band prints. A batch without a row keeps its number
  // and gets an empty description.
  bool readBatch(Long batch) {
    db::Statement st = c_->prepare("SELECT \"Description\" FROM \"ARBATCH\" WHERE \"BatchID\" = ?");
    st.bind({static_cast<std::int64_t>(batch)});
    batchId_ = batch;
    batchDescription_ = st.step() == db::Step::Row ? CLIP(std::string(st.text(0))).substr(0, 25) : std::string();
    return true;
  }

  // Loads one invoice with its customer into inv_ and makes the joined header texts. The numbers
  // below are positions in this SELECT. The left join keeps an invoice whose customer has no row,
  // and COALESCE turns that customer's fields into empty texts.
  void readInvoice(Long id) {
    db::Statement st = c_->prepare(
        "SELECT b.\"InvoiceID\", b.\"CustomerID\", b.\"Type\", b.\"InvoiceNo\", b.\"JobID\", b.\"WorkOrder\","
        " b.\"PurchaseOrderID\", b.\"Terms\", b.\"TaxCode\", b.\"CheckNo\", b.\"InvoiceDate\", b.\"DueDate\","
        " b.\"DiscountExpires\", b.\"PaidDate\", b.\"Prepaid\", b.\"DiscountRate\", b.\"RetentionRate\", b.\"Amount\","
        " b.\"Discount\", b.\"Retention\", b.\"Freight\", b.\"MiscCharge\", b.\"Tax1\", b.\"Tax2\", b.\"Tax3\", b.\"Tax4\","
        " b.\"Tax5\", COALESCE(c.\"CustomerName\", ''), COALESCE(c.\"Address\", ''), COALESCE(c.\"Address2\", ''),"
        " COALESCE(c.\"City\", ''), COALESCE(c.\"State\", ''), COALESCE(c.\"Zip\", '') FROM \"ARINVB\" b"
        " LEFT JOIN \"ARCUST\" c ON c.\"CustomerID\" = b.\"CustomerID\" WHERE b.\"InvoiceID\" = ?");
    st.bind({static_cast<std::int64_t>(id)});
    // Starts from a blank invoice; taxTotal in particular is added to below and has to begin at
    // zero.
    inv_ = Invoice{};
    if (st.step() != db::Step::Row) return;
    const Row r{st, c_->engine()};
    inv_.id = id;
    inv_.customerId = static_cast<Long>(r.num(1));
    inv_.type = static_cast<int>(r.num(2));
    inv_.invoiceNo = r.text(3);
    inv_.jobId = r.text(4);
    inv_.workOrder = r.text(5);
    inv_.po = r.text(6);
    inv_.terms = r.text(7);
    inv_.taxCode = r.text(8);
    inv_.checkNo = r.text(9);
    inv_.invoiceDate = static_cast<long>(r.num(10));
    inv_.dueDate = static_cast<long>(r.num(11));
    inv_.discountExpires = static_cast<long>(r.num(12));
    inv_.paidDate = static_cast<long>(r.num(13));
    inv_.prepaid = r.num(14) == 1;
    inv_.discountRate = st.real(15);
    inv_.retentionRate = st.real(16);
    inv_.amount = r.money(17);
    inv_.discount = r.money(18);
    inv_.retention = r.money(19);
    inv_.freight = r.money(20);
    inv_.misc = r.money(21);
    // Columns 22 to 26 are the five taxes, which the listing shows as one sum.
    for (int n = 22; n <= 26; ++n) inv_.taxTotal = inv_.taxTotal + r.money(n);
    customerText_ = num(inv_.customerId) + " - " + r.text(27);
    invoiceNoId_ = inv_.invoiceNo + " (" + num(inv_.id) + ")";
    const std::string address = r.text(28), address2 = r.text(29), city = r.text(30), state = r.text(31),
                      zip = r.text(32);
    // The second address line is joined on with a semicolon when there is one, and the whole is
    // cut to 70 characters.
    addressLine_ = (address2.empty() ? address : address + "; " + address2).substr(0, 70);
    // Without a city the text starts at the state, so no comma stands alone at the front.
    cityStateZip_ = (city.empty() ? CLIP(LEFT(state + "  " + zip)) : city + ", " + state + "  " + zip).substr(0, 70);
    // What the invoice bills now: 1000 with 100 retained gives 900. It is printed as the invoice's
    // total and added to the billed sums.
    netAmount_ = inv_.amount - inv_.retention;
  }

  // Fills the status, date and payment texts from inv_, so readInvoice() has to come first. An
  // open invoice clears the last two, or those of the invoice before it would still show.
  void paidStatus(bool trade) {
    if (!inv_.prepaid) {
      openOrPaid_ = "Open";
      checkDate_.clear();
      checkNumber_.clear();
      return;
    }
    openOrPaid_ = "Prepaid";
    std::string paid;
    if (inv_.paidDate != 0) {
      const Ymd d = ymdOf(Date(static_cast<std::int32_t>(inv_.paidDate)));
      // Month and day go without leading zeros and the year with two digits, so March 5, 2005
      // becomes 3/5/05. A payment date of zero leaves the label with nothing after it.
      paid = std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + FORMAT(d.year % 100, "@n02");
    }
    checkDate_ = (trade ? "Paid on:  " : "Paid on: ") + paid;
    db::Statement st = c_->prepare(
        "SELECT \"CardNumber\", \"Date\", \"Time\", \"AuthCode\" FROM \"CSAUTHB\" WHERE \"InvoiceID\" = ?"
        " ORDER BY \"InvoiceID\", \"RecordID\" LIMIT 1");
    st.bind({static_cast<std::int64_t>(inv_.id)});
    // A prepaid invoice with no card row was paid by check, as far as the listing is concerned,
    // and shows its check number.
    if (st.step() != db::Step::Row) {
      checkNumber_ = "Check#: " + inv_.checkNo;
      return;
    }
    const std::string stored(st.text(0));
    // The row's date and time form the first two keys. These pictures have to match those used
    // when the number was enciphered, since another layout of the same date is a different key.
    const std::string k1 = FORMAT(static_cast<long>(st.int64(1)), "@d01"), k2 = FORMAT(static_cast<long>(st.int64(2)), "@t04");
    const std::string plain = CLIP(DES_ENCRYPTION(k1, k2, kCardKeyText, 0, stored));
    // Just the last four characters go on to the page; the full number stays in a local of this
    // method.
    checkNumber_ = "Card: *" + (plain.size() > 4 ? plain.substr(plain.size() - 4) : plain) + "  Auth: " +
                   CLIP(std::string(st.text(3)));
  }

  // Prints the trade entries batch by batch. The title and the heads are set first because the
  // first Print() may open a page and draw the header.
  void tradeSection() {
    tradeHeads_ = true;
    title_ = "Receivables Trade Invoice Proof Listing";
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      const Long batch = TAGQUE.entry(i).ID;
      if (i > 1 && batch == TAGQUE.entry(i - 1).ID) continue;
      readBatch(batch);
      // The header is only marked as due here and is printed with the batch's first invoice, so a
      // batch with nothing selected leaves no trace on the page.
      batchHeaderDue_ = true;
      for (const Entry& e : batchEntries(batch, false)) tradeBlock(e);
      // Set by tradeBlock(), so the batch totals appear only when the batch had an invoice.
      if (printedInBatch_) {
        Print(tradeBatch_);
        Print(space_);
        printedInBatch_ = false;
      }
      batchT_ = TradeTotals{};
    }
    Print(space_);
    Print(tradeGrand_);
    runT_ = TradeTotals{};
  }

  struct Line {
    // The detail row being printed. The query loop in tradeBlock() fills it and the line bands
    // read it.
    std::string item, description, account;
    bool taxable = false;
    Decimal quantity, price, amount;
  } ln_;

  // Prints the copy for the current position and moves on. position is a reference and keeps
  // counting past 6, while the band stays at copy 6. The caller must not ask for a position that
  // the kind was not built for, since its entry in the array is still 0.
  void at(std::array<report::Id, 7>& bands, int& position) {
    Print(bands[static_cast<std::size_t>(std::min(position, 6))]);
    ++position;
  }

  // Prints one trade invoice: its detail lines, then subtotal, tax, shipping, other, retention and
  // total. position runs through all of them and so ties each band to its header item.
  void tradeBlock(const Entry& e) {
    if (batchHeaderDue_) {
      Print(batchHeader_);
      batchHeaderDue_ = false;
    }
    printedInBatch_ = true;
    readInvoice(e.invoiceId);
    int position = 1;
    subtotal_ = Decimal(0);
    // Added once per invoice, to run and batch alike. The subtotal is missing here because it
    // grows line by line below.
    for (TradeTotals* t : {&runT_, &batchT_}) {
      t->tax = t->tax + inv_.taxTotal;
      t->shipping = t->shipping + inv_.freight;
      t->other = t->other + inv_.misc;
      t->retention = t->retention + inv_.retention;
      t->billed = t->billed + netAmount_;
    }
    // The status and payment texts are printed in positions 4 and 5, so they must be ready before
    // the first line.
    paidStatus(true);
    Decimal taxable;
    db::Statement st = c_->prepare(
        "SELECT \"ItemID\", \"Description\", \"Taxable\", \"Quantity\", \"UnitPrice\", \"Amount\", \"IncomeAccount\","
        " \"TextFlag\", \"Date\", \"TicketNumber\", \"JobLocation\" FROM \"ARDETB\" WHERE \"InvoiceID\" = ?"
        " ORDER BY \"InvoiceID\", \"SequenceNo\", \"DetailID\"");
    st.bind({static_cast<std::int64_t>(inv_.id)});
    // The codecs take the scale the columns are kept with, four decimals for the quantity and
    // fifteen for the price. The same scales are used in fromScaled() below, where a value that
    // cannot be read counts as 0.
    const db::DecimalCodec qty(c_->engine(), 17, 4), price(c_->engine(), 31, 15);
    st.forEach([&](const db::Statement& s) {
      const Row r{s, c_->engine()};
      ln_.item = r.text(0);
      ln_.description = r.text(1);
      ln_.taxable = r.num(2) != 0;
      const auto q = qty.read(s, 3);
      const auto p = price.read(s, 4);
      ln_.quantity = Decimal::fromScaled(q ? *q : 0, 4);
      ln_.price = Decimal::fromScaled(p ? *p : 0, 15);
      ln_.amount = r.money(5);
      ln_.account = r.text(6);
      // Done before the text test, so an amount on a text line counts in the sums although no
      // figure is printed for it.
      subtotal_ = subtotal_ + ln_.amount;
      runT_.subtotal = runT_.subtotal + ln_.amount;
      batchT_.subtotal = batchT_.subtotal + ln_.amount;
      // The base for the tax rate shown later: untaxed lines stay out of it.
      if (ln_.taxable) taxable = taxable + ln_.amount;
      // A text line prints only its wrapped description. Each wrapped row takes a position of its
      // own, so the invoice's header goes on beside long texts.
      if (r.num(7) == 1) {
        for (const std::string& t : wrapText(ln_.description)) {
          textString_ = t;
          at(tradeText_, position);
        }
        return;
      }
      const long date = static_cast<long>(r.num(8));
      const std::string ticket = r.text(9), location = r.text(10);
      // A second row under the item, printed when at least one of date, ticket and location is
      // present.
      textString_ = date != 0 || !ticket.empty() || !location.empty()
                        ? std::string(33, ' ') + "Date: " + dateText(date) + "   Ticket: " + ticket +
                              "   Job Location: " + location
                        : std::string();
      at(tradeLine_, position);
      if (!textString_.empty()) at(tradeText_, position);
    });
    if (inv_.taxTotal.isZero()) {
      taxInfo_.clear();
    } else {
      // The rate is worked back from the figures: tax of 80 on taxable lines of 1000 prints as
      // 8.00%, after the tax code if there is one. With no taxable line percentOf() gives 0.
      const std::string rate = percentText(percentOf(inv_.taxTotal, taxable));
      taxInfo_ = "(" + (inv_.taxCode.empty() ? rate : inv_.taxCode + " " + rate) + ")";
    }
    // With a single detail line position is 2 here, and subtotal, tax, shipping and other take 2
    // to 5, so even the shortest invoice shows its five header items. Without detail lines
    // position is still 1 and none of these four is printed.
    if (position >= 2) at(tradeSub_, position);
    if (position >= 3) at(tradeTax_, position);
    if (position >= 4) at(tradeShip_, position);
    if (position >= 5) at(tradeOther_, position);
    if (!inv_.retention.isZero()) Print(tradeRetention_);
    if (position > 1) Print(tradeTotal_);
    Print(space_);
  }

  // Prints the progress entries batch by batch, with the total percentages worked out before each
  // total band.
  void progressSection() {
    tradeHeads_ = false;
    title_ = "Progress Billing Proof Listing";
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      const Long batch = TAGQUE.entry(i).ID;
      if (i > 1 && batch == TAGQUE.entry(i - 1).ID) continue;
      readBatch(batch);
      batchHeaderDue_ = true;
      for (const Entry& e : batchEntries(batch, true)) progressLine(e);
      // Both figures are needed: without a contract or without billing the two percentages are
      // shown as 0. For 20000 billed on a contract of 100000 with 2000 retained they are 20 and
      // 10, since retention is measured against what was billed.
      const bool both = !batchP_.contract.isZero() && !batchP_.billed.isZero();
      totalCurPct_ = both ? percentOf(batchP_.billed, batchP_.contract) : Decimal(0);
      totalRetPct_ = both ? percentOf(batchP_.retained, batchP_.billed) : Decimal(0);
      if (printedInBatch_) {
        Print(progressBatch_);
        Print(space_);
        printedInBatch_ = false;
      }
      // Must follow the printing and the percentages above, which read the batch's sums.
      batchP_ = ProgressTotals{};
    }
    const bool both = !runP_.contract.isZero() && !runP_.billed.isZero();
    totalCurPct_ = both ? percentOf(runP_.billed, runP_.contract) : Decimal(0);
    totalRetPct_ = both ? percentOf(runP_.retained, runP_.billed) : Decimal(0);
    Print(progressGrand_);
  }

  // Prints one progress invoice beside its job's figures. The to-date figures are those stored
  // with the job plus this invoice.
  void progressLine(const Entry& e) {
    if (batchHeaderDue_) {
      Print(batchHeader_);
      batchHeaderDue_ = false;
    }
    printedInBatch_ = true;
    readInvoice(e.invoiceId);
    paidStatus(false);
    db::Statement st = c_->prepare(
        "SELECT \"JobName\", \"CurrentContract\", \"Billed\", \"Retained\", \"RetentionReconciled\" FROM \"JCHEADER\""
        " WHERE \"crv_ci_JobID\" = ?");
    // The job is looked up by its id in capitals, so the way the invoice spells it does not
    // matter.
    st.bind({Param(UPPER(inv_.jobId))});
    Decimal billed, retained, retRec;
    jobName_.clear();
    // Together with the cleared name, this keeps the previous job's data off the line when the job
    // has no row.
    contract_ = Decimal(0);
    if (st.step() == db::Step::Row) {
      const Row r{st, c_->engine()};
      jobName_ = r.text(0);
      contract_ = r.money(1);
      billed = r.money(2);
      retained = r.money(3);
      retRec = r.money(4);
    }
    for (ProgressTotals* t : {&runP_, &batchP_}) t->retained = t->retained + inv_.retention;
    shown_ = inv_.amount;
    reconciled_ = Decimal(0);
    // A progress billing raises billed and retained: 30000 already billed and 5000 on this invoice
    // give 35000 to date. The other type bills nothing new; its amount goes to reconciled
    // retention and its billed figure shows 0.
    if (inv_.type == 2) {
      billed = billed + inv_.amount;
      retained = retained + inv_.retention;
      for (ProgressTotals* t : {&runP_, &batchP_}) t->billed = t->billed + inv_.amount;
    } else {
      retRec = retRec + inv_.amount;
      reconciled_ = inv_.amount;
      for (ProgressTotals* t : {&runP_, &batchP_}) t->reconciled = t->reconciled + inv_.amount;
      shown_ = Decimal(0);
    }
    for (ProgressTotals* t : {&runP_, &batchP_}) t->contract = t->contract + contract_;
    billedToDate_ = billed;
    retainedToDate_ = retained;
    retentionReconciledToDate_ = retRec;
    // Taken of shown_, not of the invoice's amount, so a retention invoice has a current
    // percentage of 0.
    currentPct_ = percentOf(shown_, contract_);
    toDatePct_ = percentOf(billed, contract_);
    // Measured against billed to date, though it is shown as 0 when the job has no contract.
    retainedPct_ = contract_.isZero() ? Decimal(0) : percentOf(retained, billed);
    Print(progressLine_);
    Print(space_);
  }

  // Builds the footer's list of limits. It reads f_ and picks_, so body() has to fill both first.
  void parameterLines() {
    params_.clear();
    params_.push_back("Accounts Receivable > Invoices > Proof List Tagged Batches");
    params_.push_back("Report Title: " + f_.ReportTitle.clip());
    if (f_.SelectedCustomers == 1)
      params_.push_back("Customers from " + num(f_.CustomerFrom) + " to " + num(f_.CustomerTo));
    if (f_.SelectedCustomers == 2) {
      std::string line = "Customers:";
      for (Long id : picks_.customers) line += " " + num(id);
      // The line grows with the number of picked customers, so it is shortened before it joins the
      // list.
      params_.push_back(shortenListLine(line));
    }
    if (f_.SelectedJobs == 1) params_.push_back("Jobs from " + f_.JobFrom.clip() + " to " + f_.JobTo.clip());
    if (f_.SelectedJobs == 2) {
      std::string line = "Jobs:";
      for (const std::string& j : picks_.jobs) line += " " + j;
      params_.push_back(shortenListLine(line));
    }
    if (f_.SelectedRef == 1)
      params_.push_back("References from " + Decimal(f_.RefFrom).toString(0) + " to " + Decimal(f_.RefTo).toString(0));
    if (f_.InvoiceType.clip() == "T") params_.push_back("Trade Invoices Only");
    if (f_.InvoiceType.clip() == "P") params_.push_back("Progress Invoices Only");
    for (std::string& l : params_) l = l.substr(0, 100);
  }

  ARLIMITS_Rec f_;
  FormatPicks picks_;
  db::Connection* c_ = nullptr;
  std::vector<Entry> list_;
  std::vector<std::string> params_;
  long runDate_ = 0, runTime_ = 0;
  std::string title_;
  // batchHeaderDue_ and printedInBatch_ link the section loops with the methods that print one
  // invoice: the loop sets the first, and the invoice clears it and sets the second.
  bool tradeHeads_ = true, batchHeaderDue_ = false, printedInBatch_ = false;
  Long batchId_ = 0;
  std::string batchDescription_, customerText_, invoiceNoId_, addressLine_, cityStateZip_, openOrPaid_, checkDate_,
      checkNumber_, textString_, taxInfo_, jobName_;
  Invoice inv_;
  Decimal subtotal_, netAmount_, contract_, shown_, reconciled_, billedToDate_, retainedToDate_,
      retentionReconciledToDate_, currentPct_, toDatePct_, retainedPct_, totalCurPct_, totalRetPct_;
  TradeTotals runT_, batchT_;
  ProgressTotals runP_, batchP_;
  report::Id progressLine_ = 0, progressGrand_ = 0, progressBatch_ = 0, tradeRetention_ = 0, tradeTotal_ = 0,
             tradeGrand_ = 0, tradeBatch_ = 0, space_ = 0, pageBreak_ = 0, batchHeader_ = 0;
  // Indexed by position from 1 to 6, so entry 0 is unused. The kinds that start later also leave
  // their lower entries at 0.
  std::array<report::Id, 7> tradeLine_{}, tradeText_{}, tradeSub_{}, tradeTax_{}, tradeShip_{}, tradeOther_{};
};

}  // namespace

void PrintARIProof() {
  // Declared first so that it outlives the listing object, which works on it by reference.
  report::Report rpt;
  ProofReport run(rpt);
  run.RunFormat("Invoice Proof List.pdf", false);
}

}  // namespace crv::ar
