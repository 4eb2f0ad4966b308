/*
 * Prints two listings through one report class: the unposted sales of the tagged registers, and
 * the posted sales that pass a saved history format. SalesListing has the bands, the page breaks
 * and the totals; PrintCSProofList and PrintCSHistoryListing give it functions that name the rows,
 * read a row with its lines and find the changes to drawer entries. Posted rows are copied into
 * the unposted record's shape, so the same bands serve both. The functions must be set before Run.
 * TakeRecord then loads the members the controls are bound to and prints a band after each load.
 */
#include "pos/saleslisting.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csdrawlog.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/runtime/picture.h"
#include "platform/ui/dialogs.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using report::bind;

// Sums for one register or for the run. Register is set back with Totals{} at the start of each
// register, while Grand keeps growing.
struct Totals {
  Dec<15, 2> Subtotal, Discount, Taxable, Tax, Sales, Cash, InOut;
  // The first four sums take sales and drawer entries alike; the last three depend on the kind of
  // row. A sale of 30.00 paid with 10.00 cash and a check of 20.00 adds 30.00 to Sales and 10.00 -
  // 0 + 20.00 = 30.00 to Cash.
  void add(const CSHEADB_Rec& h) {
    Subtotal = Decimal(Subtotal) + Decimal(h.Subtotal);
    Discount = Decimal(Discount) + Decimal(h.DiscountAmt);
    Taxable = Decimal(Taxable) + Decimal(h.TaxableTotal);
    Tax = Decimal(Tax) + Decimal(h.Tax);
    if (isDrawerEntry(h)) {
      InOut = Decimal(InOut) + Decimal(h.Total);
    } else {
      Sales = Decimal(Sales) + Decimal(h.Total);
      // What stayed in the drawer: cash less the change given, and checks.
      Cash = Decimal(Cash) + Decimal(h.CashTendered) - Decimal(h.Change) + Decimal(h.CheckAmount);
    }
  }
  void add(const Totals& t) {
    // A total missing from this list would stay at zero in the grand totals, so a new field has to
    // be named here too.
    for (auto m : {&Totals::Subtotal, &Totals::Discount, &Totals::Taxable, &Totals::Tax, &Totals::Sales, &Totals::Cash, &Totals::InOut})
      this->*m = Decimal(this->*m) + Decimal(t.*m);
  }
};

// A drawer entry as its drawer window described it. The row keeps only the first 40
// characters of that description, which cut the destination short ("…sent to Bank D"); the
// row keeps the destination whole, so the listing tells it whole.
std::string drawerEntryText(const CSHEADB_Rec& h) {
  const std::string kept = h.BillToLine1.clip(), party = h.DrawerParty.clip();
  // The party "Other" stands for an account, so an entry to account 1010 is described as "Account
  // 1010".
  const std::string whereTo = party == "Other" ? "Account " + h.DrawerAccount.clip() : party;
  // The text after the last "sent to " or "from " is replaced when it is the beginning of the full
  // destination. For "Cash sent to Bank D" and the party "Bank Deposit" the word starts at 5, the
  // rest at 13, and "Bank D" matches, which gives "Cash sent to Bank Deposit". A text that does
  // not match is returned as it was kept.
  for (const std::string_view word : {"sent to ", "from "}) {
    const std::size_t at = kept.rfind(word);
    if (at == std::string::npos) continue;
    const std::size_t rest = at + word.size();
    if (whereTo.compare(0, kept.size() - rest, kept, rest) == 0) return kept.substr(0, rest) + whereTo;
  }
  return kept;
}

// A row as the listing prints it: the unposted row, or a posted one read into the same shape.
struct Entry {
  Long registerId = 0;
  Long recordId = 0;
  // Orders rows by register and, within one, by record number: (2, 40) comes before (3, 1).
  // TakeRecord's sort relies on it.
  bool operator<(const Entry& o) const { return registerId != o.registerId ? registerId < o.registerId : recordId < o.recordId; }
};

class SalesListing : public ar::OnceReportFrame {
 public:
  // What a listing gives the story: its rows, a row and its lines, whether a line prints.
  std::function<std::vector<Entry>()> entries;
  // Like `entries` it has no default and must be set before Run, since calling an empty
  // std::function throws. It returns false when the row is gone, and it may add to the vector it
  // is given, so callers pass an empty one.
  std::function<bool(Long, CSHEADB_Rec&, std::vector<CSDETB_Rec>&)> read;
  std::function<bool(const CSDETB_Rec&)> linePrints = [](const CSDETB_Rec&) { return true; };
  // Called with the record number after a row has been printed and added to the totals.
  std::function<void(Long)> listed = [](Long) {};
  // Registers the listing prints even when none of its rows is theirs (their totals then 0).
  std::function<std::vector<Long>()> registersAsked = [] { return std::vector<Long>{}; };
  // What was changed or removed of a register's drawer entries (the rows the listing prints of
  // it given), printed after its rows; they change none of its totals.
  std::function<std::vector<CSDRAWLOG_Rec>(Long, const std::vector<Entry>&)> changes = [](Long, const std::vector<Entry>&) {
    return std::vector<CSDRAWLOG_Rec>{};
  };
  // TakeRecord takes the first twelve and cuts each to 50 characters. They can be set after
  // construction because the footer is bound to Limit, not to this vector.
  std::vector<std::string> limits;  // the footer's parameter lines

  // `pdfName`: the name the PDF's save dialog offers, in the user's own folder.
  SalesListing(const char* procedure, const char* title, const char* progress, const db::File* counted, bool showFloat,
               const char* pdfName)
      : OnceReportFrame(procedure, Rpt), Title(title), ShowFloat(showFloat) {
    progressId = progress;
    countedTable = counted;
    output.pdfFile = ar::userOutputFile(pdfName);
    // layout() reads Title and ShowFloat and binds controls to the members, so it runs here, when
    // the members are constructed.
    layout();
  }

 private:
  // The amount columns: a line's quantity, price and amount; every total ends where the
  // lines' amounts end.
  static constexpr int32_t kAmountW = 650, kQuantityX = 5646, kPriceX = 6250, kTotalX = 6865;

  // The right edge is what lines up: an amount at kTotalX ends at 6865 + 650 = 7515. `v` is read
  // when the band prints and so has to outlive the report's run.
  report::Control& amount(report::Id band, const char* id, int x, int y, Dec<15, 2>& v) {
    report::Control& c = Rpt.addString(band, id, {x, y, kAmountW, 170}, "@n-12.2", bind(v));
    c.align = report::HAlign::Right;
    return c;
  }
  // Puts one total in each row of 170, starting at `y`. The bound values are the fields of `t`,
  // which must therefore be Register or Grand and not a temporary copy.
  void totalLines(report::Id band, int y, Totals& t, bool registerBand) {
    struct L {
      const char* caption;
      const char* id;
      Dec<15, 2>* v;
    };
    std::vector<L> lines = {{"Subtotal:", "?Subtotal", &t.Subtotal}, {"Discount:", "?Discount", &t.Discount},
                            {"Taxable Total:", "?Taxable", &t.Taxable}, {"Tax:", "?Tax", &t.Tax},
                            {"Total Sales:", "?TotalSales", &t.Sales},  {"Cash Sales:", "?CashSales", &t.Cash}};
    // The seventh row, at 240 + 6 * 170 = 1260 in the register's band. The grand totals stop after
    // six.
    if (registerBand) lines.push_back({"Cash In/Out:", "?InOut", &t.InOut});
    int i = 0;
    for (const L& l : lines) {
      Rpt.addLabel(band, {5781, y + i * 170, 1000, 170}, l.caption);
      amount(band, l.id, kTotalX, y + i * 170, *l.v);
      ++i;
    }
  }

  // Builds the bands once, before a row is read. Positions inside a band count from the band's own
  // corner, and the ids of the detail bands are kept in members because the page breaks need their
  // heights.
  void layout() {
    Rpt.title = Title;
    Rpt.defaultFont = report::Font{"Arial Narrow", 8};
    Rpt.setPaper(1);
    const report::Id h = Rpt.setHeader({500, 300, 7750, 700});
    Rpt.addString(h, "?COMPANYNAME", {2000, 0, 3750, 200}, "@s40", bind(COMPANYNAME)).align = report::HAlign::Centre;
    Rpt.addString(h, "?RunDate", {6458, 0, 800, 170}, "@d1", bind(RunDate));
    Rpt.addString(h, "?RunTime", {6458, 170, 800, 170}, "@t7", bind(RunTime));
    Rpt.addLabel(h, {2000, 220, 3750, 200}, Title).align = report::HAlign::Centre;
    const char* caps[] = {"Date", "Time", "Invoice #", "User", "Customer"};
    const int xs[] = {10, 458, 979, 2052, 2667};  // where the sale's date, time, number, user and customer start
    for (int i = 0; i < 5; ++i) Rpt.addLabel(h, {xs[i], 480, 900, 170}, caps[i]);
    Rpt.addHRule(h, {0, 670}, 7750);
    Rpt.setDetailArea({500, 1000, 7750, 8700});

    const report::Id reg = RegisterBand = Rpt.addDetail("?CSBATCH", 250);
    Rpt.addLabel(reg, {0, 0, 400, 200}, "Register").font.bold = true;
    Rpt.addString(reg, "?CSB:BatchID", {417, 0, 300, 200}, "@n_5", bind(CSB.BatchID));
    Rpt.addString(reg, "?CSB:Description", {750, 0, 2500, 200}, "@s25", bind(CSB.Description));

    const report::Id sale = SaleBand = Rpt.addDetail("?CSHEADER", 420);
    Rpt.addString(sale, "?CSHB:Date", {10, 0, 440, 170}, "@d1b", bind(Head.Date));
    Rpt.addString(sale, "?CSHB:Time", {458, 0, 500, 170}, "@t7", bind(Head.Time));
    Rpt.addString(sale, "?CSHB:InvoiceNo", {979, 0, 1000, 170}, "@s30", bind(Head.InvoiceNo));
    Rpt.addString(sale, "?CSHB:SoldBy", {2052, 0, 300, 170}, "@s3", bind(Head.SoldBy));
    Rpt.addString(sale, "?CSHB:CustomerID", {2104, 0, 550, 170}, "@n8b", bind(Head.CustomerID));
    Rpt.addString(sale, "?CSHB:BillToLine1", {2667, 0, 3000, 170}, "@s40", bind(Head.BillToLine1)).shorten = true;
    // Each line heading stands over its figures: the UPC centred over the centred code, the
    // amounts' headings ending where the amounts end.
    const char* lc[] = {"Item ID", "Description", "UPC", "Location", "Area", "Quantity", "Price", "Amount"};
    const report::Rect lr[] = {{719, 200, 900, 170},  {1625, 200, 1700, 170}, {3344, 200, 1000, 170},
                               {4438, 200, 540, 170}, {4990, 200, 540, 170},  {kQuantityX, 200, kAmountW, 170},
                               {kPriceX, 200, kAmountW, 170}, {kTotalX, 200, kAmountW, 170}};
    // The index picks the alignment: 2 is the UPC, centred; 5 to 7 are quantity, price and amount,
    // set to the right; the others stay left. A column added in between shifts these numbers.
    for (int i = 0; i < 8; ++i)
      Rpt.addLabel(sale, lr[i], lc[i]).align = i == 2 ? report::HAlign::Centre : i > 4 ? report::HAlign::Right
                                                                                        : report::HAlign::Left;
    Rpt.addHRule(sale, {719, 390}, 6760);

    const report::Id line = LineBand = Rpt.addDetail("?CSDETAIL", 190);
    Rpt.addString(line, "?CSDB:ItemID", {719, 0, 900, 170}, "@s15", bind(Line.ItemID));
    Rpt.addString(line, "?CSDB:Description", {1625, 0, 1700, 170}, "@s50", bind(Line.Description));
    Rpt.addString(line, "?CSDB:UPC", {3344, 0, 1000, 170}, "@s20", bind(UpcText)).align = report::HAlign::Centre;
    Rpt.addString(line, "?CSDB:LocationID", {4438, 0, 540, 170}, "@s10", bind(Line.LocationID));
    Rpt.addString(line, "?CSDB:BinID", {4990, 0, 540, 170}, "@s10", bind(Line.BinID));
    amount(line, "?CSDB:Quantity", kQuantityX, 0, Quantity);
    amount(line, "?CSDB:UnitPrice", kPriceX, 0, Price);
    amount(line, "?CSDB:Amount", kTotalX, 0, Line.Amount);

    // Bound to the same Line as the band before it, so it has to print before the next line is
    // copied there.
    const report::Id serial = SerialBand = Rpt.addDetail("?SERIALDETAIL", 190);
    Rpt.addString(serial, "?CSDB:Text", {1625, 0, 2760, 170}, "@s255", bind(Line.Text));

    const report::Id st = SaleTotalBand = Rpt.addDetail("?CSHEADERTOTAL", 958);
    Rpt.addHRule(st, {3812, 10}, 3688);
    Rpt.addLabel(st, {3833, 40, 830, 170}, "Totals for Invoice #");
    Rpt.addString(st, "?CSHB:InvoiceNo", {4667, 40, 1500, 170}, "@s30", bind(Head.InvoiceNo));
    Rpt.addLabel(st, {3833, 240, 780, 170}, "Amount Tendered:");
    amount(st, "?CSHB:CashTendered", 4615, 240, Head.CashTendered);
    Rpt.addLabel(st, {3833, 410, 780, 170}, "Change Given:");
    amount(st, "?CSHB:Change", 4615, 410, Head.Change);
    const char* sc[] = {"Subtotal:", "Discount:", "Taxable Total:", "Tax:", "Total:"};
    Dec<15, 2>* sv[] = {&Head.Subtotal, &Head.DiscountAmt, &Head.TaxableTotal, &Head.Tax, &Head.Total};
    // Captions and values are paired by position, and the caption also forms the control id, as in
    // "?SaleTax:".
    for (int i = 0; i < 5; ++i) {
      Rpt.addLabel(st, {5781, 40 + i * 170, 580, 170}, sc[i]);
      amount(st, (std::string("?Sale") + sc[i]).c_str(), kTotalX, 40 + i * 170, *sv[i]);
    }

    const report::Id cash = CashBand = Rpt.addDetail("?CASHINOUT", 292);
    Rpt.addString(cash, "?CSHB:Date", {10, 0, 440, 170}, "@d1b", bind(Head.Date));
    Rpt.addString(cash, "?CSHB:Time", {458, 0, 500, 170}, "@t7", bind(Head.Time));
    // The whole description, wrapping within its column should it not fit.
    Rpt.addText(cash, "?DrawerText", {979, 0, 2400, 170}, report::Source::function([this] { return Value(DrawerText); }));
    Rpt.addLabel(cash, {3448, 0, 290, 170}, "User:");
    Rpt.addString(cash, "?CSHB:SoldBy", {3740, 0, 300, 170}, "@s3", bind(Head.SoldBy));
    Rpt.addLabel(cash, {4073, 0, 600, 170}, "Confirmation:");
    Rpt.addString(cash, "?CSHB:TransitUserID", {4677, 0, 300, 170}, "@s3", bind(Head.TransitUserID));
    Rpt.addLabel(cash, {5781, 0, 500, 170}, "Amount:");
    amount(cash, "?CSHB:Total", kTotalX, 0, Head.Total);

    // Shows a change or removal from Change and ChangeText, both filled just before it prints. Its
    // amount stands in the totals' column but is added to no total.
    const report::Id change = ChangeBand = Rpt.addDetail("?DRAWERCHANGE", 190);
    Rpt.addString(change, "?CSDL:Date", {10, 0, 440, 170}, "@d1b", bind(Change.Date));
    Rpt.addString(change, "?CSDL:Time", {458, 0, 500, 170}, "@t7", bind(Change.Time));
    Rpt.addString(change, "?ChangeText", {979, 0, 2450, 170}, "@s60", bind(ChangeText));
    Rpt.addLabel(change, {3448, 0, 290, 170}, "User:");
    Rpt.addString(change, "?CSDL:UserID", {3740, 0, 300, 170}, "@s3", bind(Change.UserID));
    Rpt.addLabel(change, {4073, 0, 600, 170}, "Confirmation:");
    Rpt.addString(change, "?CSDL:ConfirmedBy", {4677, 0, 300, 170}, "@s3", bind(Change.ConfirmedBy));
    Rpt.addLabel(change, {5781, 0, 500, 170}, "Amount:");
    amount(change, "?CSDL:NewAmount", kTotalX, 0, Change.NewAmount);

    // Tall enough for the float under the totals, so the next register starts below it.
    const report::Id rt = RegisterTotalBand = Rpt.addDetail("?CSBATCHTOTAL", 240 + 8 * 170 + 60);
    Rpt.addHRule(rt, {3812, 10}, 3688);
    Rpt.addLabel(rt, {3813, 40, 750, 170}, "Totals for Register");
    Rpt.addString(rt, "?CSB:BatchID", {4563, 40, 300, 170}, "@n_5", bind(CSB.BatchID));
    Rpt.addString(rt, "?CSB:Description", {4896, 40, 1300, 170}, "@s25", bind(CSB.Description));
    totalLines(rt, 240, Register, true);
    // The float takes the eighth row, at 240 + 7 * 170 = 1430, in a band 240 + 8 * 170 + 60 = 1660
    // high. The band keeps that height when the float is left out, and the page breaks count with
    // it.
    if (ShowFloat) {
      Rpt.addLabel(rt, {5781, 240 + 7 * 170, 1000, 170}, "Current Float:");
      amount(rt, "?CSB:FloatAmount", kTotalX, 240 + 7 * 170, CSB.FloatAmount);
    }

    const report::Id gt = GrandTotalBand = Rpt.addDetail("?GRANDTOTAL", 1300);
    Rpt.addLabel(gt, {3813, 40, 1000, 170}, "Grand Totals").font.bold = true;
    Rpt.addHRule(gt, {3812, 10}, 3688);
    totalLines(gt, 240, Grand, false);

    // The detail area ends at 1000 + 8700 = 9700, just where the footer starts, so making either
    // taller would let them overlap.
    const report::Id f = Rpt.setFooter({500, 9700, 7750, 1125});
    // The limits: three columns of four, the first column from the bottom up.
    for (int i = 0; i < 12; ++i) {
      // Limit 1 (i = 0) lands in column 0, row 3 and limit 4 in row 0, so the first column reads
      // upwards. Limit 5 (i = 4) starts the second column at row 0, and limit 12 ends the third at
      // row 3.
      const int column = i / 4, row = column == 0 ? 3 - i % 4 : i % 4;
      Rpt.addString(f, "?LIMIT" + std::to_string(i + 1), {column == 0 ? 0 : column == 1 ? 2885 : 5813, row * 156, 2850, 150}, "@s100",
                    bind(Limit[i]));
    }
    Rpt.addLabel(f, {3333, 667, 500, 170}, "Page:");
    Rpt.addPageNumber(f, {3854, 667, 400, 170});
    Rpt.addString(f, "?REPORTFOOTERMESSAGE", {4437, 667, 3302, 170}, "@s100", bind(REPORTFOOTERMESSAGE));
  }

  int32_t height(report::Id band) const { return Rpt.band(band).at.h; }
  // Tells whether the text begins with "Serial". Both the height count and the printing ask here,
  // so they agree on which lines get the extra band.
  static bool serialLine(const CSDETB_Rec& d) { return d.Text.clip().rfind("Serial", 0) == 0; }

  // A sale prints whole on one page, and the last one of a register with the register's
  // totals (and, after the last register, the run's): a page without room for all of it ends
  // before it, so no totals are carried alone onto the next page and no heading is left at
  // the foot of one. A block taller than a page flows over as it must.
  void keepTogether(int32_t needed) {
    report::ReportRun& run = page();
    // With 1200 left, a block of 1500 starts a new page. A block above the detail area's 8700
    // would not fit on a fresh page either, so no page is ended for it. Without an open page there
    // is nothing to end.
    if (run.pageOpen() && run.spaceLeft() < needed && needed <= Rpt.detailArea().h) run.ENDPAGE();
  }

  // The height one row of the listing prints to.
  int32_t blockOf(const Entry& e) {
    // The row is read into locals, not into Head, because this runs ahead of the printing.
    CSHEADB_Rec h;
    std::vector<CSDETB_Rec> lines;
    // A row that cannot be read takes no room, just as the printing loop leaves it out.
    if (!read(e.recordId, h, lines)) return 0;
    if (isDrawerEntry(h)) return height(CashBand);
    // A sale of two lines, one of them with a serial text, takes 420 + 958 + 2 * 190 + 190 = 1948.
    int32_t sum = height(SaleBand) + height(SaleTotalBand);
    // The same test decides in TakeRecord which lines print. The two must change together, or the
    // heights planned here would not match the page.
    for (const CSDETB_Rec& d : lines)
      if (!d.TextFlag && linePrints(d)) sum += height(LineBand) + (serialLine(d) ? height(SerialBand) : 0);
    return sum;
  }

  // Prints the whole listing in one call. The registers are settled first; then, for each, its
  // rows are gathered and measured before its heading prints, because the page break has to be
  // decided ahead of the band it protects.
  void TakeRecord() override {
    RunDate = TODAY();
    RunTime = CLOCK();
    // Unused places are blanked and limits past the twelfth are dropped.
    for (std::size_t i = 0; i < 12; ++i) Limit[i] = i < limits.size() ? limits[i].substr(0, 50) : std::string();
    std::vector<Entry> rows = entries();
    std::sort(rows.begin(), rows.end());
    // Registers asked for and registers that have rows go into one list. The sort must come before
    // unique, which drops only neighbouring duplicates: 3, 1, 3 becomes 1, 3, 3 and then 1, 3.
    std::vector<Long> registers = registersAsked();
    for (const Entry& e : rows) registers.push_back(e.registerId);
    std::sort(registers.begin(), registers.end());
    registers.erase(std::unique(registers.begin(), registers.end()), registers.end());
    // Decides whether grand totals are summed and printed, and whether the last register needs
    // room for them.
    const bool several = registers.size() > 1;
    for (Long reg : registers) {
      // For a register no longer on file, the cleared buffer keeps the previous register's
      // description and float out of this one's bands.
      if (!db::find(CSB, &CSBATCH_Rec::KEYBATCHID, [reg](CSBATCH_Rec& k) { k.BatchID = static_cast<UShort>(reg); })) {
        CLEAR(CSB);
        CSB.BatchID = static_cast<UShort>(reg);
      }
      // What follows the register's last row: its totals, and after the last register the run's.
      const int32_t closing = height(RegisterTotalBand) + (several && reg == registers.back() ? height(GrandTotalBand) : 0);
      std::vector<Entry> own;
      std::vector<int32_t> blocks;
      for (const Entry& e : rows)
        if (e.registerId == reg) {
          // The rows were sorted before, so `own` keeps their order, and blocks[n] is the height
          // of own[n].
          own.push_back(e);
          blocks.push_back(blockOf(e));
        }
      // Fetched before the heading prints, since these rows stand between the last sale and the
      // totals and their height counts in the page break.
      const std::vector<CSDRAWLOG_Rec> changed = changes(reg, own);
      const int32_t closingAll = closing + static_cast<int32_t>(changed.size()) * height(ChangeBand);
      // The last row carries what closes the register. A last sale of one line takes 420 + 190 +
      // 958 = 1568; with the register totals of 1660 and no changes or grand totals it needs 3228
      // on the page.
      const auto kept = [&](std::size_t n) { return blocks[n] + (n + 1 == own.size() ? closingAll : 0); };
      // The heading must not part from what follows it: the first row, or the totals when the
      // register has no rows.
      keepTogether(height(RegisterBand) + (own.empty() ? closingAll : kept(0)));
      Print("?CSBATCH");
      Register = Totals{};
      for (std::size_t n = 0; n < own.size(); ++n) {
        const Entry& e = own[n];
        // The first row was already provided for together with the heading.
        if (n > 0) keepTogether(kept(n));
        std::vector<CSDETB_Rec> lines;
        // Read again, this time into the bound Head. A row gone since it was measured is neither
        // printed, summed nor reported to `listed`.
        if (!read(e.recordId, Head, lines)) continue;
        if (isDrawerEntry(Head)) {
          DrawerText = drawerEntryText(Head);
          Print("?CASHINOUT");
        } else {
          Print("?CSHEADER");
          for (const CSDETB_Rec& d : lines) {
            // Lines held back by linePrints do not change the sale's totals, which come from Head
            // and cover the whole sale.
            if (d.TextFlag || !linePrints(d)) continue;
            Line = d;
            // The bands cannot show these fields as stored: a zero UPC becomes a blank, and the
            // double quantity and price become decimals of two places.
            UpcText = Decimal(d.UPC).isZero() ? std::string() : Decimal(d.UPC).toString();
            Quantity = Decimal::fromDouble(d.Quantity, 2);
            Price = Decimal::fromDouble(d.UnitPrice, 2);
            Print("?CSDETAIL");
            if (serialLine(d)) Print("?SERIALDETAIL");
          }
          Print("?CSHEADERTOTAL");
        }
        // Head still holds the row just printed, so it must be added before the next read
        // overwrites it.
        Register.add(Head);
        listed(e.recordId);
      }
      for (const CSDRAWLOG_Rec& c : changed) {
        Change = c;
        // Action "R" reads like "Entry removed, was 25.00 to account 1010"; another action reads
        // as a change of account, "Account 1010 changed to 1020".
        ChangeText = c.Action.clip() == "R"
                         ? "Entry removed, was " + Decimal(c.OldAmount).toString(2) + " to account " + c.OldAccount.clip()
                         : "Account " + c.OldAccount.clip() + " changed to " + c.NewAccount.clip();
        Print("?DRAWERCHANGE");
      }
      Print("?CSBATCHTOTAL");
      // Register is complete only after the register's last row, and the next register resets it,
      // so it is carried over here.
      if (several) Grand.add(Register);
    }
    if (several) Print("?GRANDTOTAL");
  }

  report::Report Rpt;
  // Head, Line, Change, the texts and the sums are what the controls print from. They are bound in
  // layout() and have to be overwritten in place.
  CSHEADB_Rec Head{};
  CSDETB_Rec Line{};
  CSDRAWLOG_Rec Change{};
  Str<60> ChangeText;
  Str<20> UpcText;
  std::string DrawerText;  // the drawer entry being printed, described whole
  Dec<15, 2> Quantity, Price;
  Totals Register, Grand;
  // Filled by layout() and used by height() to work out how much room a block needs.
  report::Id RegisterBand = 0, SaleBand = 0, LineBand = 0, SerialBand = 0, SaleTotalBand = 0, CashBand = 0, ChangeBand = 0,
             RegisterTotalBand = 0, GrandTotalBand = 0;
  Str<100> Limit[12];
  std::string Title;
  bool ShowFloat = true;
  Date RunDate = 0;
  Time RunTime = 0;
};

// The limits of a history format as the footer lists them.
std::string userLine(const std::string& id) {
  USERFILE_Rec u;
  // The user is looked up by the first three characters. The name is cut to 32 characters, and an
  // ID not on file gives "Unknown User".
  const std::string key = id.substr(0, 3);
  return db::find(u, &USERFILE_Rec::KEYUSERID, [&](USERFILE_Rec& k) { k.UserID = key; }) ? u.FullName.clip().substr(0, 32)
                                                                                        : std::string("Unknown User");
}
// Drops the decimals of a limit that stands for a number, so 1001.00 is shown as 1001.
std::string plain(const Decimal& d) { return d.rounded(0).toString(); }
std::string dateText(Date d) { return CLIP(FORMAT(static_cast<long>(d), "@d2")); }

std::vector<Long> customerList(Long limitId) {
  // The list table is shared by owner, so rows are held to "ARLimits" and this format, and of
  // those just the "CustomerID" ones are taken. A format without such rows gives an empty list,
  // which lets no customer's sale pass.
  std::vector<Long> ids;
  db::forEach(
      &LIMLIST_Rec::KEYLIMIT, [&](LIMLIST_Rec& k) {
        k.Owner = "ARLimits";
        k.LimitID = limitId;
      },
      [&](const LIMLIST_Rec& l) { return l.Owner.clip() == "ARLimits" && l.LimitID == limitId; },
      [&](const LIMLIST_Rec& l) {
        if (l.FieldName.clip() == "CustomerID") ids.push_back(l.NumericValue);
      });
  return ids;
}

std::vector<std::string> historyLimits(const ARLIMITS_Rec& f, const std::vector<Long>& customers) {
  // Three lines are always there and six more depend on the format, so at most nine come out and
  // fit the footer's twelve places. Where both ends of a range are equal, dates, items, registers
  // and users are told as a single value.
  std::vector<std::string> out{"Cash Sales > Reports > Cash Sales History Listing", "Report Title: " + f.ReportTitle.clip(),
                               f.IncludeReconciledItems ? "Cash Sales Included" : "Cash Sales Excluded"};
  if (f.SelectedCustomers == 1) out.push_back("Customers from " + std::to_string(f.CustomerFrom) + " to " + std::to_string(f.CustomerTo));
  if (f.SelectedCustomers == 2) {
    std::string line = "Customers:";
    // The footer shows 50 characters of this line, so a long list of customers is cut there. The
    // selection itself uses the whole list.
    for (Long c : customers) line += " " + std::to_string(c);
    out.push_back(line);
  }
  if (f.SelectedRef == 1) out.push_back("Invoices from " + plain(f.RefFrom) + " to " + plain(f.RefTo));
  if (f.SelectedDates == 1)
    out.push_back(f.DateFrom == f.DateTo ? "Sale Date: " + dateText(f.DateFrom)
                                         : "Sale Dates from " + dateText(f.DateFrom) + " to " + dateText(f.DateTo));
  if (f.SelectedInvoices == 1)
    out.push_back(f.NameFrom != f.NameTo ? "Items from " + f.NameFrom.clip() + " to " + f.NameTo.clip() : "Item: " + f.NameFrom.clip());
  if (f.SelectedFP == 1)
    out.push_back(Decimal(f.FPFrom) != Decimal(f.FPTo) ? "Register #s " + plain(f.FPFrom) + " to " + plain(f.FPTo)
                                                       : "Register #" + plain(f.FPFrom));
  if (f.SelectedJobs == 1)
    out.push_back(f.JobFrom != f.JobTo ? "Users from (" + f.JobFrom.clip() + ") " + userLine(f.JobFrom.clip()) + " to (" +
                                             f.JobTo.clip() + ") " + userLine(f.JobTo.clip())
                                       : "User: (" + f.JobFrom.clip() + ") " + userLine(f.JobFrom.clip()));
  return out;
}

// Both ends belong to the range, and the comparison is by text, not by number: "100" comes before
// "20", and a range up to "C" leaves out "C1".
bool inItems(const ARLIMITS_Rec& f, const std::string& item) { return item >= f.NameFrom.clip() && item <= f.NameTo.clip(); }

// A posted row passes the format's limits.
bool passes(const ARLIMITS_Rec& f, const std::vector<Long>& customers, const CSHEADER_Rec& h) {
  // A sale without a customer skips the customer limits and depends on IncludeReconciledItems
  // alone, which the footer tells as "Cash Sales Included" or "Cash Sales Excluded".
  if (h.CustomerID != 0) {
    if (f.SelectedCustomers == 1 && (h.CustomerID < f.CustomerFrom || h.CustomerID > f.CustomerTo)) return false;
    if (f.SelectedCustomers == 2 && std::find(customers.begin(), customers.end(), h.CustomerID) == customers.end()) return false;
  } else if (!f.IncludeReconciledItems) {
    return false;
  }
  if (f.SelectedDates && (h.Date < f.DateFrom || h.Date > f.DateTo)) return false;
  if (f.SelectedFP && (Decimal(static_cast<long>(h.BatchID)) < Decimal(f.FPFrom) || Decimal(static_cast<long>(h.BatchID)) > Decimal(f.FPTo)))
    return false;
  if (f.SelectedRef) {
    const std::string n = h.InvoiceNo.clip();
    // An invoice number that is empty or has something other than digits counts as 0. "A17"
    // therefore passes only a range that contains 0, while "1017" is compared as 1017.
    const bool numeric = !n.empty() && n.find_first_not_of("0123456789") == std::string::npos;
    const Decimal v = numeric ? Decimal::fromText(n) : Decimal(0);
    if (v < Decimal(f.RefFrom) || v > Decimal(f.RefTo)) return false;
  }
  if (f.SelectedJobs) {
    std::string who = h.SoldBy.str();
    std::string from = f.JobFrom.str(), to = f.JobTo.str();
    // As text, "AMY" sorts before "AMY" followed by blanks. The seller is padded to ten characters
    // because the limits are taken unclipped.
    who.resize(10, ' ');
    if (who < from || who > to) return false;
  }
  // One line within the item range lets the whole sale pass, and reading stops there. This limit
  // stands last, so lines are read just for rows that passed the others.
  if (f.SelectedInvoices) {
    bool any = false;
    const Long id = h.RecordID;
    db::forEach(
        &CSDETAIL_Rec::KEYHEADERID, [id](CSDETAIL_Rec& k) { k.HeaderID = id; }, [&](const CSDETAIL_Rec& d) { return d.HeaderID == id && !any; },
        [&](const CSDETAIL_Rec& d) { any = inItems(f, d.ItemID.clip()); });
    if (!any) return false;
  }
  return true;
}

template <class Work>
void withTables(std::initializer_list<const db::File*> files, Work work) {
  // Notes for each table whether it was open already, so that a table the caller had open stays
  // open. The rest are closed in reverse order after `work` returns, when the report object inside
  // it is gone.
  std::vector<std::pair<const db::File*, bool>> opened;
  for (const db::File* f : files) {
    opened.emplace_back(f, db::isOpen(*f));
    if (!opened.back().second) OPEN(*f);
  }
  work();
  for (auto it = opened.rbegin(); it != opened.rend(); ++it)
    if (!it->second) CLOSE(*it->first);
}

}  // namespace

// Supplies the unposted side: rows from CSHEADB by tagged register, their lines from CSDETB and
// the changes from CSDRAWLOG. The float is shown.
void PrintCSProofList() {
  withTables({&CSBATCH, &CSHEADB, &CSDETB, &CSDRAWLOG}, [] {
    SalesListing r("PrintCSProofList", "Cash Sales Proof Listing", "P182$PROGRESSWINDOW", &CSHEADB, true,
                   "Cash Sales Proof List.pdf");
    r.entries = [] {
      std::vector<Entry> out;
      for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
        GET(TAGQUE, i);
        const ULong id = static_cast<ULong>(TAG.ID);
        db::forEach(
            &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = id; }, [id](const CSHEADB_Rec& h) { return h.BatchID == id; },
            [&](const CSHEADB_Rec& h) {
              // Suspended sales and sales still open are left out, so they count in no total of
              // the proof list.
              if (!h.Suspended && !isOpenSale(h)) out.push_back({static_cast<Long>(id), h.RecordID});
            });
      }
      return out;
    };
    // A tagged register prints with its totals and float even when it holds no rows.
    r.registersAsked = [] {
      std::vector<Long> out;
      for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
        GET(TAGQUE, i);
        out.push_back(static_cast<Long>(TAG.ID));
      }
      return out;
    };
    // Every change and removal still to be posted with the register.
    r.changes = [](Long reg, const std::vector<Entry>&) {
      std::vector<CSDRAWLOG_Rec> out;
      const ULong id = static_cast<ULong>(reg);
      db::forEach(
          &CSDRAWLOG_Rec::KEYBATCH, [id](CSDRAWLOG_Rec& k) { k.BatchID = id; }, [id](const CSDRAWLOG_Rec& l) { return l.BatchID == id; },
          [&](const CSDRAWLOG_Rec& l) {
            if (!l.Posted) out.push_back(l);
          });
      return out;
    };
    // Finds the header by its record number and collects its lines. False tells the listing to
    // leave the row out, in the measuring as in the printing.
    r.read = [](Long id, CSHEADB_Rec& h, std::vector<CSDETB_Rec>& lines) {
      if (!db::find(h, &CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; })) return false;
      db::collect(lines, &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; },
                  [id](const CSDETB_Rec& d) { return d.HeaderID == id; });
      return true;
    };
    ReportFilter = "done";
    r.Run();
  });
}

// Supplies the posted side: CSHEADER rows that pass the chosen format, printed without a float.
// The format, its customers and the listing live in the same function body, so the functions given
// to the listing may refer to them while it runs.
void PrintCSHistoryListing() {
  withTables({&ARLIMITS, &LIMLIST, &CSBATCH, &CSHEADER, &CSDETAIL, &USERFILE, &CSDRAWLOG}, [] {
    // ReportFilter brings the format's number as text, "12" giving 12. Text that does not begin
    // with a number gives 0.
    const Long limitId = std::atol(ReportFilter.clip().c_str());
    ARLIMITS_Rec format;
    const bool found = bool(db::find(format, &ARLIMITS_Rec::KEYLIMITID, [limitId](ARLIMITS_Rec& k) { k.LimitID = limitId; }));
    // The list is read just for a format that selects listed customers (2); a range (1) needs
    // none.
    const std::vector<Long> customers = found && format.SelectedCustomers == 2 ? customerList(limitId) : std::vector<Long>{};
    SalesListing r("PrintCSHistoryListing", "Cash Sales History Listing", "P242$PROGRESSWINDOW", &CSHEADER, false,
                   "Point Of Sale History Listing.pdf");
    // A format deleted meanwhile prints nothing.
    r.hasRow = [found] { return found; };
    r.limits = found ? historyLimits(format, customers) : std::vector<std::string>{};
    r.entries = [&] {
      std::vector<Entry> out;
      // Walks the whole posted table and lets passes() choose. The order does not matter here
      // because TakeRecord sorts the rows.
      db::forAll(&CSHEADER_Rec::KEYRECORDID, [&](const CSHEADER_Rec& h) {
        if (passes(format, customers, h)) out.push_back({static_cast<Long>(h.BatchID), h.RecordID});
      });
      return out;
    };
    r.read = [](Long id, CSHEADB_Rec& h, std::vector<CSDETB_Rec>& lines) {
      CSHEADER_Rec posted;
      if (!db::find(posted, &CSHEADER_Rec::KEYRECORDID, [id](CSHEADER_Rec& k) { k.RecordID = id; })) return false;
      // Cleared first, so that fields the posted record does not fill keep nothing from the row
      // read before into the same buffer.
      CLEAR(h);
      deepAssign(h, posted);
      // A posted drawer entry is known by its party, as an unposted one.
      std::vector<CSDETAIL_Rec> posts;
      db::collect(posts, &CSDETAIL_Rec::KEYHEADERID, [id](CSDETAIL_Rec& k) { k.HeaderID = id; },
                  [id](const CSDETAIL_Rec& d) { return d.HeaderID == id; });
      // The lines are turned into unposted ones the same way, each from a cleared record, so the
      // listing handles a single type of line.
      for (const CSDETAIL_Rec& d : posts) {
        CSDETB_Rec l;
        CLEAR(l);
        deepAssign(l, d);
        lines.push_back(l);
      }
      return true;
    };
    // A posted change shows with its entry; a removal (its entry never posted) where an entry
    // of its register, date and user would.
    const auto removalPasses = [&](const CSDRAWLOG_Rec& l) {
      CSHEADER_Rec h;
      CLEAR(h);
      h.BatchID = l.BatchID;
      h.Date = l.Date;
      h.SoldBy = l.UserID;
      return found && passes(format, customers, h);
    };
    // Walks one register's log and hands on the rows already posted, the opposite of the proof
    // list's choice.
    const auto posted = [](ULong id, const std::function<void(const CSDRAWLOG_Rec&)>& each) {
      db::forEach(&CSDRAWLOG_Rec::KEYBATCH, [id](CSDRAWLOG_Rec& k) { k.BatchID = id; },
                  [id](const CSDRAWLOG_Rec& l) { return l.BatchID == id; },
                  [&](const CSDRAWLOG_Rec& l) {
                    if (l.Posted) each(l);
                  });
    };
    r.changes = [&](Long reg, const std::vector<Entry>& own) {
      std::vector<CSDRAWLOG_Rec> out;
      posted(static_cast<ULong>(reg), [&](const CSDRAWLOG_Rec& l) {
        const bool entryListed =
            std::any_of(own.begin(), own.end(), [&](const Entry& e) { return e.recordId == l.EntryID; });
        // A removal is judged by the format's limits, another change by whether its entry is among
        // the rows of this register that the listing prints.
        if (l.Action.clip() == "R" ? removalPasses(l) : entryListed) out.push_back(l);
      });
      return out;
    };
    r.registersAsked = [&] {
      std::vector<Long> out;
      // A register whose sole part in the listing is a removal has no rows, so it has to be asked
      // for here to get a heading and totals.
      db::forAll(&CSDRAWLOG_Rec::KEYBATCH, [&](const CSDRAWLOG_Rec& l) {
        if (l.Posted && l.Action.clip() == "R" && removalPasses(l)) out.push_back(static_cast<Long>(l.BatchID));
      });
      return out;
    };
    // Without an item limit the default stays in place and lets the lines through. With one, a
    // sale chosen for one matching item shows just the lines in the range.
    if (found && format.SelectedInvoices)
      r.linePrints = [&format](const CSDETB_Rec& d) { return inItems(format, d.ItemID.clip()); };
    r.listed = [](Long id) {
      // Marks the posted sale as printed once its bands are out. A failed save is told to the
      // user, and the listing goes on with the next row.
      if (!db::update(&CSHEADER_Rec::KEYRECORDID, [id](CSHEADER_Rec& k) { k.RecordID = id; }, [](CSHEADER_Rec& h) {
            h.HistoryPrinted = 1;
            return true;
          }))
        ui::MESSAGE(std::string(CLIP(ERROR())) + " Saving CSHeader", "", ui::ICON::None, "&OK");
    };
    r.Run();
  });
}

}  // namespace crv::pos
