/*
 * Prints the unposted sales and drawer entries of the registers tagged in TAGQUE. PrintCSProofList
 * opens the tables, runs one ProofList and closes the tables it opened. The constructor lays out
 * the bands and binds their controls to members such as Head, Line and Register and to the global
 * CSB. TakeRecord then loads those same variables row by row, and a band shows what they hold at
 * the moment of its Print, so a load must come before the Print that shows it. Amounts are summed
 * by register, and the register sums go into the grand totals when several registers are tagged.
 */
#include "pos/printcsprooflist.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frame/reportrun.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using report::bind;

// Running sums of one register or of the whole run. Assigning Totals{} starts a sum afresh without
// moving its fields, so controls bound to them stay valid.
struct Totals {
  Dec<15, 2> Subtotal, Discount, Taxable, Tax, Sales, Cash, InOut;
  // A sale of 46.00 paid with 50.00 cash and 4.00 change adds 46.00 to Sales and 50.00 - 4.00 =
  // 46.00 to Cash. A sale with neither cash nor a check raises Sales alone.
  void add(const CSHEADB_Rec& h) {
    Subtotal = Decimal(Subtotal) + Decimal(h.Subtotal);
    Discount = Decimal(Discount) + Decimal(h.DiscountAmt);
    Taxable = Decimal(Taxable) + Decimal(h.TaxableTotal);
    Tax = Decimal(Tax) + Decimal(h.Tax);
    // Money put in or taken out of the drawer is no sale, so its total goes to InOut and leaves
    // Sales and Cash as they were.
    if (isDrawerEntry(h)) {
      InOut = Decimal(InOut) + Decimal(h.Total);
    } else {
      Sales = Decimal(Sales) + Decimal(h.Total);
      // What stayed in the drawer: cash less the change given, and checks.
      Cash = Decimal(Cash) + Decimal(h.CashTendered) - Decimal(h.Change) + Decimal(h.CheckAmount);
    }
  }
  void add(const Totals& t) {
    // The fields are walked through member pointers. A new total has to be added to this list too,
    // or it would be missing from the grand totals.
    for (auto m : {&Totals::Subtotal, &Totals::Discount, &Totals::Taxable, &Totals::Tax, &Totals::Sales, &Totals::Cash, &Totals::InOut})
      this->*m = Decimal(this->*m) + Decimal(t.*m);
  }
};

class ProofList : public ar::OnceReportFrame {
 public:
  // Rpt is a member and is constructed after the base class, so layout() has to wait for the
  // constructor's body, when Rpt and the fields its controls bind to exist.
  ProofList() : OnceReportFrame("PrintCSProofList", Rpt) {
    progressId = "P182$PROGRESSWINDOW";
    countedTable = &CSHEADB;
    layout();
  }

 private:
  // Right alignment in a width of 650 puts amounts with the same x in one column. The control
  // reads `v` when its band prints, so `v` must live as long as the report: pass a member or a
  // global, not a local.
  report::Control& amount(report::Id band, const char* id, int x, int y, Dec<15, 2>& v) {
    report::Control& c = Rpt.addString(band, id, {x, y, 650, 170}, "@n-12.2", bind(v));
    c.align = report::HAlign::Right;
    return c;
  }
  // Stacks the totals in rows of 170 from `y` down: with y = 240 the Subtotal stands at 240 and
  // the Cash Sales, the sixth row, at 240 + 5 * 170 = 1090. The list is temporary, but its
  // pointers lead into `t`, which the controls go on reading.
  void totalLines(report::Id band, int y, Totals& t, bool registerBand) {
    struct L {
      const char* caption;
      const char* id;
      Dec<15, 2>* v;
    };
    std::vector<L> lines = {{"Subtotal:", "?Subtotal", &t.Subtotal}, {"Discount:", "?Discount", &t.Discount},
                            {"Taxable Total:", "?Taxable", &t.Taxable}, {"Tax:", "?Tax", &t.Tax},
                            {"Total Sales:", "?TotalSales", &t.Sales},  {"Cash Sales:", "?CashSales", &t.Cash}};
    // The register's band alone has this seventh row; the grand totals are printed without it.
    if (registerBand) lines.push_back({"Cash In/Out:", "?InOut", &t.InOut});
    int i = 0;
    for (const L& l : lines) {
      Rpt.addLabel(band, {5781, y + i * 170, 1000, 170}, l.caption);
      amount(band, l.id, 6365, y + i * 170, *l.v);
      ++i;
    }
  }

  void layout() {
    Rpt.title = "Cash Sales Proof Listing";
    Rpt.defaultFont = report::Font{"Arial Narrow", 8};
    Rpt.setPaper(1);
    const report::Id h = Rpt.setHeader({500, 300, 7750, 700});
    Rpt.addString(h, "?COMPANYNAME", {2000, 0, 3750, 200}, "@s40", bind(COMPANYNAME)).align = report::HAlign::Centre;
    Rpt.addString(h, "?RunDate", {6458, 0, 800, 170}, "@d1", bind(RunDate));
    Rpt.addString(h, "?RunTime", {6458, 170, 800, 170}, "@t7", bind(RunTime));
    Rpt.addLabel(h, {2000, 220, 3750, 200}, "Cash Sales Proof Listing").align = report::HAlign::Centre;
    const char* caps[] = {"Date", "Time", "Invoice #", "User", "Customer"};
    const int xs[] = {125, 583, 979, 2052, 2667};
    for (int i = 0; i < 5; ++i) Rpt.addLabel(h, {xs[i], 480, 900, 170}, caps[i]);
    Rpt.addLine(h, 0, 670, 7750, 0);
    // The header ends at 300 + 700 = 1000, where this area begins. The area ends at 1000 + 8700 =
    // 9700, above the footer at 10200.
    Rpt.setDetailArea({500, 1000, 7750, 8700});

    const report::Id reg = Rpt.addDetail("?CSBATCH", 250);
    Rpt.addLabel(reg, {0, 0, 400, 200}, "Register").font.bold = true;
    Rpt.addString(reg, "?CSB:BatchID", {417, 0, 300, 200}, "@n5", bind(CSB.BatchID));
    Rpt.addString(reg, "?CSB:Description", {750, 0, 2500, 200}, "@s25", bind(CSB.Description));

    const report::Id sale = Rpt.addDetail("?CSHEADER", 420);
    Rpt.addString(sale, "?CSHB:Date", {10, 0, 440, 170}, "@d1b", bind(Head.Date));
    Rpt.addString(sale, "?CSHB:Time", {458, 0, 500, 170}, "@t7", bind(Head.Time));
    Rpt.addString(sale, "?CSHB:InvoiceNo", {979, 0, 1000, 170}, "@s30", bind(Head.InvoiceNo));
    Rpt.addString(sale, "?CSHB:SoldBy", {2052, 0, 300, 170}, "@s3", bind(Head.SoldBy));
    Rpt.addString(sale, "?CSHB:CustomerID", {2104, 0, 550, 170}, "@n8b", bind(Head.CustomerID));
    Rpt.addString(sale, "?CSHB:BillToLine1", {2667, 0, 3000, 170}, "@s40", bind(Head.BillToLine1));
    const char* lc[] = {"Item ID", "Description", "UPC", "Location", "Area", "Quantity", "Price", "Amount"};
    const int lx[] = {719, 1625, 3344, 4438, 4990, 5781, 6458, 7021};
    for (int i = 0; i < 8; ++i) Rpt.addLabel(sale, {lx[i], 200, 700, 170}, lc[i]);
    Rpt.addLine(sale, 719, 390, 6760, 0);

    const report::Id line = Rpt.addDetail("?CSDETAIL", 190);
    Rpt.addString(line, "?CSDB:ItemID", {719, 0, 900, 170}, "@s15", bind(Line.ItemID));
    Rpt.addString(line, "?CSDB:Description", {1625, 0, 1700, 170}, "@s50", bind(Line.Description));
    Rpt.addString(line, "?CSDB:UPC", {3344, 0, 1000, 170}, "@s20", bind(UpcText)).align = report::HAlign::Centre;
    Rpt.addString(line, "?CSDB:LocationID", {4438, 0, 540, 170}, "@s10", bind(Line.LocationID));
    Rpt.addString(line, "?CSDB:BinID", {4990, 0, 540, 170}, "@s10", bind(Line.BinID));
    amount(line, "?CSDB:Quantity", 5646, 0, Quantity);
    amount(line, "?CSDB:UnitPrice", 6250, 0, Price);
    amount(line, "?CSDB:Amount", 6865, 0, Line.Amount);

    // A separate band, since just some lines have a serial text. It reads Line like the band above
    // and so must print before the next line is loaded.
    const report::Id serial = Rpt.addDetail("?SERIALDETAIL", 190);
    Rpt.addString(serial, "?CSDB:Text", {1625, 0, 2760, 170}, "@s255", bind(Line.Text));

    const report::Id st = Rpt.addDetail("?CSHEADERTOTAL", 958);
    Rpt.addLine(st, 3812, 10, 3688, 0);
    Rpt.addLabel(st, {3833, 40, 830, 170}, "Totals for Invoice #");
    Rpt.addString(st, "?CSHB:InvoiceNo", {4667, 40, 1500, 170}, "@s30", bind(Head.InvoiceNo));
    Rpt.addLabel(st, {3833, 240, 780, 170}, "Amount Tendered:");
    amount(st, "?CSHB:CashTendered", 4615, 240, Head.CashTendered);
    Rpt.addLabel(st, {3833, 410, 780, 170}, "Change Given:");
    amount(st, "?CSHB:Change", 4615, 410, Head.Change);
    const char* sc[] = {"Subtotal:", "Discount:", "Taxable Total:", "Tax:", "Total:"};
    Dec<15, 2>* sv[] = {&Head.Subtotal, &Head.DiscountAmt, &Head.TaxableTotal, &Head.Tax, &Head.Total};
    // The captions also make the control ids, "Tax:" giving "?SaleTax:", so a changed caption
    // changes the id. The two arrays must keep the same order.
    for (int i = 0; i < 5; ++i) {
      Rpt.addLabel(st, {5781, 40 + i * 170, 500, 170}, sc[i]);
      amount(st, (std::string("?Sale") + sc[i]).c_str(), 6365, 40 + i * 170, *sv[i]);
    }

    // One band tells the whole drawer entry, from the same Head a sale uses: BillToLine1 holds its
    // description and TransitUserID is shown as the confirmation.
    const report::Id cash = Rpt.addDetail("?CASHINOUT", 292);
    Rpt.addString(cash, "?CSHB:Date", {10, 0, 440, 170}, "@d1b", bind(Head.Date));
    Rpt.addString(cash, "?CSHB:Time", {458, 0, 500, 170}, "@t7", bind(Head.Time));
    Rpt.addString(cash, "?CSHB:BillToLine1", {979, 0, 2400, 170}, "@s40", bind(Head.BillToLine1));
    Rpt.addLabel(cash, {3448, 0, 290, 170}, "User:");
    Rpt.addString(cash, "?CSHB:SoldBy", {3740, 0, 300, 170}, "@s3", bind(Head.SoldBy));
    Rpt.addLabel(cash, {4073, 0, 600, 170}, "Confirmation:");
    Rpt.addString(cash, "?CSHB:TransitUserID", {4677, 0, 300, 170}, "@s3", bind(Head.TransitUserID));
    Rpt.addLabel(cash, {5781, 0, 500, 170}, "Amount:");
    amount(cash, "?CSHB:Total", 6365, 0, Head.Total);

    const report::Id rt = Rpt.addDetail("?CSBATCHTOTAL", 1427);
    Rpt.addLine(rt, 3812, 10, 3688, 0);
    Rpt.addLabel(rt, {3813, 40, 750, 170}, "Totals for Register");
    Rpt.addString(rt, "?CSB:BatchID", {4563, 40, 300, 170}, "@n5", bind(CSB.BatchID));
    Rpt.addString(rt, "?CSB:Description", {4896, 40, 1300, 170}, "@s25", bind(CSB.Description));
    totalLines(rt, 240, Register, true);
    Rpt.addLabel(rt, {5781, 240 + 7 * 170, 1000, 170}, "Current Float:");
    amount(rt, "?CSB:FloatAmount", 6365, 240 + 7 * 170, CSB.FloatAmount);

    const report::Id gt = Rpt.addDetail("?GRANDTOTAL", 1300);
    Rpt.addLabel(gt, {3813, 40, 1000, 170}, "Grand Totals").font.bold = true;
    Rpt.addLine(gt, 3812, 10, 3688, 0);
    totalLines(gt, 240, Grand, false);

    const report::Id f = Rpt.setFooter({500, 10200, 7750, 400});
    Rpt.addLabel(f, {3333, 0, 500, 170}, "Page:");
    Rpt.addPageNumber(f, {3854, 0, 400, 170});
    Rpt.addString(f, "?REPORTFOOTERMESSAGE", {4437, 0, 3302, 170}, "@s100", bind(REPORTFOOTERMESSAGE));
  }

  // Prints the whole listing in one call: gathers the registers and their record numbers, sorts
  // both, then reads and prints them. Grand is not reset here, so one object serves one run.
  void TakeRecord() override {
    ReportFilter = "done";
    RunDate = TODAY();
    RunTime = CLOCK();
    std::vector<Long> registers;
    std::vector<std::pair<Long, Long>> entries;
    // Queue positions count from 1, and GET puts the entry at that position into TAG.
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      GET(TAGQUE, i);
      const ULong id = static_cast<ULong>(TAG.ID);
      registers.push_back(TAG.ID);
      db::forEach(
          &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = id; }, [id](const CSHEADB_Rec& h) { return h.BatchID == id; },
          [&](const CSHEADB_Rec& h) {
            // Just the register and record number are kept; the row itself is read again when its
            // turn to print comes.
            if (!h.Suspended) entries.emplace_back(static_cast<Long>(id), h.RecordID);
          });
    }
    std::sort(registers.begin(), registers.end());
    // Pairs compare by register first and record number second, so (2, 15) comes before (2, 40),
    // and both before (3, 1).
    std::sort(entries.begin(), entries.end());
    const bool several = registers.size() > 1;
    for (Long reg : registers) {
      // Without a row for this number CSB would still hold the register printed before. Cleared
      // and given the number, it heads the band with the right register and no description.
      if (!db::find(CSB, &CSBATCH_Rec::KEYBATCHID, [reg](CSBATCH_Rec& k) { k.BatchID = static_cast<UShort>(reg); })) {
        CLEAR(CSB);
        CSB.BatchID = static_cast<UShort>(reg);
      }
      Print("?CSBATCH");
      Register = Totals{};
      for (const auto& [r, id] : entries) {
        // The entries of all tagged registers are in one list, so those of other registers are
        // passed over here.
        if (r != reg) continue;
        const Long rid = id;
        // A row gone since the list was gathered is skipped: it is neither printed nor counted.
        if (!db::find(Head, &CSHEADB_Rec::KEYRECORDID, [rid](CSHEADB_Rec& k) { k.RecordID = rid; })) continue;
        if (isDrawerEntry(Head)) {
          Print("?CASHINOUT");
        } else {
          Print("?CSHEADER");
          std::vector<CSDETB_Rec> lines;
          db::collect(lines, &CSDETB_Rec::KEYHEADERID, [rid](CSDETB_Rec& k) { k.HeaderID = rid; },
                      [rid](const CSDETB_Rec& d) { return d.HeaderID == rid; });
          for (const CSDETB_Rec& d : lines) {
            if (d.TextFlag) continue;
            // The line bands are bound to Line, not to `d`, so the row has to be copied there
            // before Print.
            Line = d;
            // A UPC of zero prints as a blank rather than "0". Quantity and price are stored as
            // doubles and turned into two-place decimals, 1.5 becoming 1.50.
            UpcText = Decimal(d.UPC).isZero() ? std::string() : Decimal(d.UPC).toString();
            Quantity = Decimal::fromDouble(d.Quantity, 2);
            Price = Decimal::fromDouble(d.UnitPrice, 2);
            Print("?CSDETAIL");
            // Searching backwards from position 0 can match just the start of the text: "Serial
            // 123" passes and "See Serial 123" does not.
            if (d.Text.clip().rfind("Serial", 0) == 0) Print("?SERIALDETAIL");
          }
          Print("?CSHEADERTOTAL");
        }
        Register.add(Head);
      }
      Print("?CSBATCHTOTAL");
      // With one register the grand totals would repeat its own, so they are neither summed nor
      // printed.
      if (several) Grand.add(Register);
    }
    if (several) Print("?GRANDTOTAL");
  }

  report::Report Rpt;
  // The variables the controls print from. They are bound by address in layout(), so they have to
  // be overwritten in place.
  CSHEADB_Rec Head{};
  CSDETB_Rec Line{};
  Str<20> UpcText;
  Dec<15, 2> Quantity, Price;
  Totals Register, Grand;
  Date RunDate = 0;
  Time RunTime = 0;
};

}  // namespace

// Remembers which tables were already open and leaves those open for the caller; the others are
// closed in reverse order. Both arrays must name the tables in the same order. The inner block
// ends the report object before its tables are closed.
void PrintCSProofList() {
  const bool wasOpen[] = {db::isOpen(CSBATCH), db::isOpen(CSHEADB), db::isOpen(CSDETB)};
  const db::File* files[] = {&CSBATCH, &CSHEADB, &CSDETB};
  for (int i = 0; i < 3; ++i)
    if (!wasOpen[i]) OPEN(*files[i]);
  {
    ProofList r;
    r.Run();
  }
  for (int i = 2; i >= 0; --i)
    if (!wasOpen[i]) CLOSE(*files[i]);
}

}  // namespace crv::pos
