// The printed forms of unit-price billing: the statement of work done to date (to the job's
// customer, or to each subcontractor of the job in turn) and the subcontract payment voucher
// of each subcontractor with units in this billing.
//
// The voucher's amounts are all "to date": a line is the units to date at the unit price, the
// retention is held on that whole amount, and what was paid before is the prior units at the
// unit price less the retention held on them. The amount due is thus this billing's amount less its own
// retention, whatever the vendor's retention percentage.
#include <algorithm>
#include <string>
#include <vector>

#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "frame/companyblock.h"
#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userdef.h"

namespace crv::billing {

namespace {

using report::bind;

// A print's PDF in the user's own folder of the data folder, never another user's file.
std::string ownPdf(const std::string& name) {
  return ar::userOutputFile(name);
}

// City, state and ZIP on one line, as in "Salem, OR  97301"; without a city the comma goes too and
// "OR  97301" is left. The two blanks are there even when all three parts are empty.
std::string cityLine(const std::string& city, const std::string& state, const std::string& zip) {
  return city.empty() ? state + "  " + zip : city + ", " + state + "  " + zip;
}

// Name and three lines: the second address line gives way to the city line when blank.
struct Address {
  Str<60> Name, Line1, Line2, Line3;
  // Only the second address line is tested. When it is empty the city line moves up to Line2, so
  // no gap prints between street and city; an empty first line stays as a gap.
  void set(const std::string& name, const std::string& a1, const std::string& a2, const std::string& city) {
    Name = name;
    Line1 = a1;
    if (a2.empty()) {
      Line2 = city;
      Line3 = "";
    } else {
      Line2 = a2;
      Line3 = city;
    }
  }
};

// The same rows in one of two orders: by KEYJOBPHASE when byPhaseNumber is set, else by KEYJOBID.
// The job must be clipped already, since it is compared with clipped IDs.
std::vector<JCPHASE_Rec> phases(const std::string& job, bool byPhaseNumber) {
  std::vector<JCPHASE_Rec> out;
  if (byPhaseNumber)
    (void)db::collect(out, &JCPHASE_Rec::KEYJOBPHASE, [&](JCPHASE_Rec& k) { k.JobID = job; },
                      [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; });
  else
    (void)db::collect(out, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                      [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; });
  return out;
}

// The subcontractor a phase's cost code names (0: none).
Long subcontractor(const JCPHASE_Rec& p) {
  const std::string job = p.JobID.clip();
  // Cut and stripped so that it can equal the clipped CostCode compared below.
  std::string code = p.PhaseCostCode.str().substr(0, 14);
  while (!code.empty() && code.back() == ' ') code.pop_back();
  if (code.empty()) return 0;
  JCCOST_Rec c;
  // Takes the first cost row of the code in the key's order, whatever its cost type, as the
  // billing run does when it makes the payables. Each call reads JCCOST again.
  if (!db::first(c, &JCCOST_Rec::KEYJOBCODETYPE,
                 [&](JCCOST_Rec& k) {
                   k.JobID = job;
                   k.CostCode = code;
                 },
                 [&](const JCCOST_Rec& r) { return r.JobID.clip() == job && r.CostCode.clip() == code; }))
    return 0;
  return c.SubcontractVendor;
}

// Lists each subcontractor once, in the order the phases first name it: phases naming 7, 3, none
// and 7 give 7, 3. That order becomes the order of the printed pages.
std::vector<Long> vendorsOf(const std::vector<JCPHASE_Rec>& list, bool withCurrentUnits) {
  std::vector<Long> out;
  for (const JCPHASE_Rec& p : list) {
    // Looks at the quantity alone, so a phase with a current amount but no current units does not
    // bring its subcontractor in.
    if (withCurrentUnits && Decimal(p.CurrentQuantity).isZero()) continue;
    const Long v = subcontractor(p);
    if (v != 0 && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  return out;
}

// The job comes in through the global ReportFilter, of which the first 10 characters are the ID.
// When no such job exists the cleared record is returned and the headings built from it come out
// blank.
JCHEADER_Rec jobOfReport() {
  JCHEADER_Rec j;
  CLEAR(j);
  const std::string id = ReportFilter.clip().substr(0, 10);
  (void)db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; });
  return j;
}

// ---- the statement of work done to date ---------------------------------------------------------

class Statement : public ar::OnceReportFrame {
 public:
  // The bands and controls are laid out here, before there is data. TakeRecord later only fills
  // the bound fields and prints bands.
  Statement() : OnceReportFrame("PrintUPBilling", Rpt) {
    countedTable = &JCPHASE;
    layout();
  }

 private:
  report::Report Rpt;
  // The controls are bound to these fields and to the ones below, so a band shows what they hold
  // when it is printed. Each must be filled before the Print that needs it, and must live as long
  // as Rpt.
  Address To, From, Job;
  Date Prepared = 0, PeriodFrom = 0, PeriodTo = 0;
  JCPHASE_Rec Cur;
  Dec<15, 2> QtyToDate, AmountToDate, Remaining, TotalEstimate, TotalPrior, TotalCurrent, TotalToDate;
  report::Id Detail = 0, Totals = 0, Break = 0;

  // Places a caption with four address lines beside it. The control names are built from the given
  // name plus "Name", "1", "2" and "3", so each block needs a name of its own.
  void block(report::Id h, int x, int y, const char* caption, Address& a, const std::string& name) {
    Rpt.addLabel(h, {x, y, 600, 180}, caption);
    Rpt.addString(h, name + "Name", {x + 650, y, 3200, 180}, "@s60", bind(a.Name));
    Rpt.addString(h, name + "1", {x + 650, y + 180, 3200, 180}, "@s60", bind(a.Line1));
    Rpt.addString(h, name + "2", {x + 650, y + 360, 3200, 180}, "@s60", bind(a.Line2));
    Rpt.addString(h, name + "3", {x + 650, y + 540, 3200, 180}, "@s60", bind(a.Line3));
  }
  // Right-aligned and 700 wide throughout, so a column ends at its x plus 700. The control is
  // returned so that a caller can still adjust it.
  report::Control& number(report::Id band, const std::string& name, int x, Dec<15, 2>& v, const char* pic) {
    report::Control& c = Rpt.addString(band, name, {x, 0, 700, 180}, pic, bind(v));
    c.align = report::HAlign::Right;
    return c;
  }

  void layout() {
    Rpt.title = "PrintUPBilling";
    Rpt.setOrientation(report::Orientation::Landscape);
    Rpt.defaultFont = report::Font{"Arial", 8};
    // The header starts at 300 and is 2300 high, so it ends at 2600, exactly where the detail area
    // begins. A taller header needs the detail area moved down with it.
    const report::Id h = Rpt.setHeader({300, 300, 10400, 2300});
    Rpt.addLabel(h, {0, 0, 5000, 300}, "Statement of Work Done to Date").font = report::Font{"Arial", 14, true};
    block(h, 0, 400, "To:", To, "?To");
    block(h, 4000, 400, "From:", From, "?From");
    block(h, 0, 1200, "Job:", Job, "?Job");
    Rpt.addLabel(h, {8000, 400, 1000, 180}, "Date Prepared:");
    Rpt.addString(h, "?DatePrepared", {9000, 400, 1000, 180}, "@d1b", bind(Prepared));
    Rpt.addLabel(h, {8000, 600, 1400, 180}, "Statement Period From:");
    Rpt.addString(h, "?PeriodFrom", {9400, 600, 900, 180}, "@d1b", bind(PeriodFrom));
    Rpt.addLabel(h, {8000, 800, 400, 180}, "To:");
    Rpt.addString(h, "?PeriodTo", {9400, 800, 900, 180}, "@d1b", bind(PeriodTo));
    // Two lines a head, each over its own column: a figure's head ends where its figures end.
    struct Head {
      int x, w;
      const char* lines[2];
      report::HAlign align;
    };
    const report::HAlign left = report::HAlign::Left, right = report::HAlign::Right;
    // x and width repeat those of the detail controls further down: the estimated quantity's head
    // at 2300 with width 700 ends at 3000, as its figures do. Moving a column means changing both
    // places.
    const Head heads[] = {{0, 450, {"", "Item #"}, left},         {500, 1750, {"", "Description"}, left},
                          {2300, 700, {"Est.", "Qty"}, right},    {3000, 700, {"Est.", "Amount"}, right},
                          {3700, 700, {"Prior", "Qty"}, right},   {4400, 700, {"Prior", "Amount"}, right},
                          {5100, 700, {"Current", "Qty"}, right}, {5800, 700, {"Current", "Amount"}, right},
                          {6500, 700, {"Qty to", "Date"}, right}, {7200, 700, {"Amount", "to Date"}, right},
                          {7900, 700, {"Remaining", "Qty"}, right}, {8700, 400, {"", "Unit"}, left},
                          {9100, 800, {"Price/", "Unit"}, right}};
    // The two lines of a head sit at 1960 and 2110, each 150 high, and so end at 2260, just above
    // the rule at 2280.
    for (const Head& head : heads)
      for (int line = 0; line < 2; ++line)
        if (*head.lines[line]) Rpt.addLabel(h, {head.x, 1960 + line * 150, head.w, 150}, head.lines[line]).align = head.align;
    Rpt.addHRule(h, {0, 2280}, 9900);
    Rpt.setDetailArea({300, 2600, 10400, 5400});
    Detail = Rpt.addDetail("?Detail", 200);
    Rpt.addString(Detail, "?JCP:PhaseNumber", {0, 0, 450, 180}, "@n_6", bind(Cur.PhaseNumber));
    Rpt.addString(Detail, "?JCP:Description", {500, 0, 1750, 180}, "@s30", bind(Cur.Description));
    number(Detail, "?JCP:EstimatedQuantity", 2300, Cur.EstimatedQuantity, "@n-14.2b");
    number(Detail, "?JCP:ContractAmount", 3000, Cur.ContractAmount, "@n-14.2b");
    number(Detail, "?JCP:PriorQuantity", 3700, Cur.PriorQuantity, "@n-14.2b");
    number(Detail, "?JCP:PriorBilled", 4400, Cur.PriorBilled, "@n-14.2b");
    number(Detail, "?JCP:CurrentQuantity", 5100, Cur.CurrentQuantity, "@n-14.2b");
    number(Detail, "?JCP:CurrentBilled", 5800, Cur.CurrentBilled, "@n-14.2b");
    number(Detail, "?LOC:QTD", 6500, QtyToDate, "@n-14.2b");
    number(Detail, "?LOC:ATD", 7200, AmountToDate, "@n-14.2b");
    number(Detail, "?LOC:RemainingQty", 7900, Remaining, "@n-14.2b");
    // The unit stands clear of the remaining quantity before it ("420.00  LF").
    Rpt.addString(Detail, "?JCP:UnitName", {8700, 0, 400, 180}, "@s5", bind(Cur.UnitName));
    // Placed directly rather than through number, because the price has four decimals and needs a
    // column 800 wide.
    Rpt.addString(Detail, "?JCP:UnitPrice", {9100, 0, 800, 180}, "@n-14.4b", bind(Cur.UnitPrice)).align = report::HAlign::Right;
    Totals = Rpt.addDetail("?Totals", 260);
    Rpt.addLabel(Totals, {500, 40, 1000, 180}, "Totals:");
    // The totals sit at the same x as the amount columns they add up. Quantities get no total,
    // since the phases may be counted in different units.
    number(Totals, "?LOC:TotalEstimate", 3000, TotalEstimate, "@n-14.2");
    number(Totals, "?LOC:TotalPrior", 4400, TotalPrior, "@n-14.2");
    number(Totals, "?LOC:TotalCurrent", 5800, TotalCurrent, "@n-14.2");
    number(Totals, "?LOC:TotalBilledToDate", 7200, TotalToDate, "@n-14.2");
    // A band without height whose one effect is the page break after it; TakeRecord prints it
    // between subcontractors.
    Break = Rpt.addDetail("?PageBreak", 0);
    Rpt.setPageAfter(Break, true);
    const report::Id f = Rpt.setFooter({300, 7900, 10400, 300});
    Rpt.addLabel(f, {0, 0, 500, 180}, "Page:");
    Rpt.addPageNumber(f, {500, 0, 500, 180});
    Rpt.addString(f, "?REPORTFOOTERMESSAGE", {1500, 0, 8000, 180}, "@s100", bind(REPORTFOOTERMESSAGE));
  }

  // Fills the bound fields from one phase, adds it to the totals and prints it. With 500 units
  // estimated, 50 prior and 30 current it shows 80 to date and 420 remaining; more units than
  // estimated make the remainder negative. A false result means that Print refused, and the
  // callers stop there.
  bool line(const JCPHASE_Rec& p) {
    Cur = p;
    QtyToDate = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
    AmountToDate = Decimal(p.PriorBilled) + Decimal(p.CurrentBilled);
    Remaining = Decimal(p.EstimatedQuantity) - Decimal(QtyToDate);
    TotalEstimate = Decimal(TotalEstimate) + Decimal(p.ContractAmount);
    TotalPrior = Decimal(TotalPrior) + Decimal(p.PriorBilled);
    TotalCurrent = Decimal(TotalCurrent) + Decimal(p.CurrentBilled);
    TotalToDate = Decimal(TotalToDate) + Decimal(AmountToDate);
    return Print(Detail);
  }
  // Needed before each subcontractor, because line keeps adding to the same fields. The customer's
  // statement prints one set of totals and starts from fresh fields.
  void resetTotals() { TotalEstimate = TotalPrior = TotalCurrent = TotalToDate = Decimal(); }

  void TakeRecord() override {
    EMAILME = 0;
    output.pdfFile = ownPdf("Statement of Work Done.pdf");
    PDFFILENAME = output.pdfFile;
    const SYSTEMS_Rec sys = companyRow();
    // A filled COMPANYNAME replaces the name in the company row; the address comes from the row in
    // either case.
    From.set(COMPANYNAME.blank() ? sys.CompanyName.clip() : COMPANYNAME.clip(), sys.Address1.clip(), sys.Address2.clip(),
             cityLine(sys.City.clip(), sys.State.clip(), sys.Zip.clip()));
    const JCHEADER_Rec job = jobOfReport();
    Job.set(job.JobID.clip() + " - " + job.JobName.clip(), job.Address.clip(), job.Address2.clip(),
            cityLine(job.City.clip(), job.State.clip(), job.Zip.clip()));
    // The date is taken from the shared UnitPrice state, so it has to be set there before the
    // print starts.
    Prepared = UnitPrice.datePrepared;
    PeriodFrom = job.AIAStartDate;
    PeriodTo = job.AIAEndDate;
    const std::string id = job.JobID.clip();
    // The value 7777 selects one statement for each subcontractor; any other value prints the
    // single statement for the job's customer, with all phases on it.
    if (GlobalReportLimit != 7777) {
      ARCUST_Rec c;
      const Long customer = job.CustomerID;
      if (db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; }))
        To.set(c.CustomerName.clip(), c.Address.clip(), c.Address2.clip(), cityLine(c.City.clip(), c.State.clip(), c.Zip.clip()));
      for (const JCPHASE_Rec& p : phases(id, false))
        if (!line(p)) return;
      Print(Totals);
      return;
    }
    // False takes in subcontractors without current units, since the statement shows work to date.
    // They come in phase-number order, while the lines under each follow KEYJOBID, hence the two
    // reads.
    const std::vector<Long> vendors = vendorsOf(phases(id, true), false);
    const std::vector<JCPHASE_Rec> all = phases(id, false);
    for (std::size_t i = 0; i < vendors.size(); ++i) {
      APVENDOR_Rec v;
      // Cleared for each vendor, so one that is not found prints a blank address rather than the
      // previous vendor's.
      CLEAR(v);
      const Long vid = vendors[i];
      (void)db::find(v, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = vid; });
      To.set(v.VendorName.clip(), v.Address.clip(), v.Address2.clip(), cityLine(v.City.clip(), v.State.clip(), v.Zip.clip()));
      // A phase that names no subcontractor appears on none of these statements, so their totals
      // together can fall short of the job's.
      resetTotals();
      for (const JCPHASE_Rec& p : all)
        if (subcontractor(p) == vid && !line(p)) return;
      if (!Print(Totals)) return;
      // The break goes between statements only: three subcontractors give two breaks, and no empty
      // page follows the last.
      if (i + 1 < vendors.size() && !Print(Break)) return;
    }
  }
};

// ---- the subcontract payment voucher ----------------------------------------------------------------

class Voucher : public ar::OnceReportFrame {
 public:
  // Lays out the bands once; TakeRecord then prints the header, lines and footer again for each
  // subcontractor from the same bound fields.
  Voucher() : OnceReportFrame("PrintUPSubVoucher", Rpt) {
    countedTable = &JCPHASE;
    layout();
  }

 private:
  report::Report Rpt;
  Address Company, Vendor;
  Date Today = 0, WorkThrough = 0;
  Str<70> Project;
  Str<30> County;
  // Up to three user-defined job fields, each with its label, chosen by the report's settings.
  Str<20> SlotTitle[3], SlotValue[3];
  JCPHASE_Rec Cur;
  Dec<15, 2> UnitsToDate, LineAmount, TotalAmount, RetentionAmount, NetAmount, PreviousAmount, AmountDue;
  // Holds one decimal, and the amounts are worked out from this field, so the printed percentage
  // is the one used.
  Dec<5, 1> RetentionPercent;
  Str<10> RetentionPrompt;
  Str<500> Agreement;
  report::Id Header = 0, Detail = 0, Footer = 0, Logo = 0;
  // Kept so that placeLetterhead can move the company lines after the layout is done.
  std::vector<report::Id> CompanyText;
  // The logo box is 650 wide, so it ends at 920 and leaves 270 before the company lines.
  static constexpr int32_t kLogoX = 270, kCompanyX = 1190;

  // The company's logo by its placement code; without one the company lines start at the left.
  void placeLetterhead(const SYSTEMS_Rec& sys) {
    // placeLogo is not handed the company row, so the shared SYS is filled before the call.
    SYS = sys;
    const std::string pdf = PDFFILENAME.clip();  // the logo is written out under that name
    const bool logo = crv::ar::receiptprint::placeLogo(Rpt, Logo, CompanyText);
    // Puts back the voucher's own PDF name, which placing the logo may have replaced.
    PDFFILENAME = pdf;
    if (logo) return;
    // Only the left edge changes; each line keeps its height on the page.
    for (report::Id t : CompanyText) Rpt.setPosition(t, 0, Rpt.rect(t).y);
  }

  void layout() {
    Rpt.title = "PrintUPSubVoucher";
    Rpt.setOrientation(report::Orientation::Landscape);
    Rpt.defaultFont = report::Font{"Arial", 8};
    // The voucher has no page header or footer of its own: its head and foot are detail bands, so
    // they can be printed for each subcontractor. Head and foot take 2400 and 2200 of the 7600,
    // which leaves 3000, or 15 lines of 200, for a voucher on one page.
    Rpt.setDetailArea({300, 300, 10400, 7600});
    Header = Rpt.addDetail("?VoucherHeader", 2400);
    Rpt.addLabel(Header, {6500, 0, 3800, 250}, "UNIT PRICE BILLING").font = report::Font{"Arial", 12, true};
    Rpt.addLabel(Header, {6500, 260, 3800, 250}, "SUBCONTRACT PAYMENT VOUCHER").font = report::Font{"Arial", 12, true};
    // The letterhead: the logo box, and the company's name and lines right of it (moved to the
    // left edge when no logo prints).
    Logo = Rpt.addImage(Header, "?Image1", {kLogoX, 0, 650, 850}, "").id;
    CompanyText = {Rpt.addString(Header, "?CompanyName", {kCompanyX, 0, 4000, 200}, "@s60", bind(Company.Name)).id,
                   Rpt.addString(Header, "?CompanyLine1", {kCompanyX, 200, 4000, 180}, "@s60", bind(Company.Line1)).id,
                   Rpt.addString(Header, "?CompanyLine2", {kCompanyX, 380, 4000, 180}, "@s60", bind(Company.Line2)).id,
                   Rpt.addString(Header, "?CompanyLine3", {kCompanyX, 560, 4000, 180}, "@s60", bind(Company.Line3)).id};
    Rpt.addLabel(Header, {6500, 600, 900, 180}, "Date:");
    Rpt.addString(Header, "?Today", {7400, 600, 1000, 180}, "@d1", bind(Today));
    Rpt.addLabel(Header, {6500, 780, 900, 180}, "Project:");
    Rpt.addString(Header, "?Project", {7400, 780, 3000, 180}, "@s70", bind(Project));
    Rpt.addLabel(Header, {6500, 960, 900, 180}, "County:");
    Rpt.addString(Header, "?County", {7400, 960, 2000, 180}, "@s30", bind(County));
    Rpt.addLabel(Header, {6500, 1140, 900, 180}, "Work Through:");
    Rpt.addString(Header, "?WorkThrough", {7400, 1140, 1000, 180}, "@d1b", bind(WorkThrough));
    // The three pairs sit 180 apart, at 1320, 1500 and 1680.
    for (int i = 0; i < 3; ++i) {
      Rpt.addString(Header, "?SlotTitle" + std::to_string(i + 1), {6500, 1320 + i * 180, 1300, 180}, "@s20", bind(SlotTitle[i]));
      Rpt.addString(Header, "?SlotValue" + std::to_string(i + 1), {7900, 1320 + i * 180, 2000, 180}, "@s20", bind(SlotValue[i]));
    }
    Rpt.addString(Header, "?VendorName", {0, 1000, 4000, 200}, "@s40", bind(Vendor.Name));
    Rpt.addString(Header, "?VendorLine1", {0, 1200, 4000, 180}, "@s35", bind(Vendor.Line1));
    Rpt.addString(Header, "?VendorLine2", {0, 1380, 4000, 180}, "@s35", bind(Vendor.Line2));
    Rpt.addString(Header, "?VendorLine3", {0, 1560, 4000, 180}, "@s35", bind(Vendor.Line3));
    // Each head over its own column, a figure's ending where its figures end.
    struct Head {
      int x, w;
      const char* text;
      report::HAlign align;
    };
    const report::HAlign left = report::HAlign::Left, right = report::HAlign::Right;
    // A figure's head ends where its column ends even when it starts further left: "Estimated
    // Quantity" runs from 2850 for 1050 to 3900, and its figures from 3000 for 900 to the same
    // point.
    const Head heads[] = {{0, 500, "Item #", left},          {600, 2200, "Description", left},
                          {2850, 1050, "Estimated Quantity", right}, {4100, 600, "Unit Name", left},
                          {4800, 900, "This Billing", right}, {5800, 900, "Prior Billings", right},
                          {6800, 900, "To Date", right},     {7800, 900, "Unit Price", right},
                          {8900, 900, "Amount", right}};
    for (const Head& head : heads) Rpt.addLabel(Header, {head.x, 2150, head.w, 180}, head.text).align = head.align;
    Detail = Rpt.addDetail("?Detail", 200);
    Rpt.addString(Detail, "?JCP:PhaseNumber", {0, 0, 500, 180}, "@n_6", bind(Cur.PhaseNumber));
    Rpt.addString(Detail, "?JCP:Description", {600, 0, 2300, 180}, "@s30", bind(Cur.Description));
    // Takes the field by reference, because bind ties the control to the field itself and not to
    // its value at layout time.
    const auto num = [&](const char* id, int x, auto& v, const char* pic) {
      Rpt.addString(Detail, id, {x, 0, 900, 180}, pic, bind(v)).align = report::HAlign::Right;
    };
    num("?JCP:EstimatedQuantity", 3000, Cur.EstimatedQuantity, "@n-14.2");
    Rpt.addString(Detail, "?JCP:UnitName", {4100, 0, 600, 180}, "@s5", bind(Cur.UnitName));
    num("?JCP:CurrentQuantity", 4800, Cur.CurrentQuantity, "@n-14.2");
    num("?JCP:PriorQuantity", 5800, Cur.PriorQuantity, "@n-14.2");
    num("?UnitsToDate", 6800, UnitsToDate, "@n-14.2");
    num("?JCP:UnitPrice", 7800, Cur.UnitPrice, "@n-14.2");
    num("?LineAmount", 8900, LineAmount, "@n-14.2");
    Footer = Rpt.addDetail("?VoucherFooter", 2200);
    const auto total = [&](int y, const char* caption, const char* id, Dec<15, 2>& v, const char* pic) {
      Rpt.addLabel(Footer, {6500, y, 2200, 180}, caption);
      Rpt.addString(Footer, id, {8900, y, 900, 180}, pic, bind(v)).align = report::HAlign::Right;
    };
    total(100, "Total Amount To Date", "?TotalAmount", TotalAmount, "@n-14.2");
    Rpt.addString(Footer, "?RetentionPercent", {6500, 300, 500, 180}, "@n5.1b", bind(RetentionPercent));
    Rpt.addString(Footer, "?RetentionPrompt", {7100, 300, 1000, 180}, "@s10", bind(RetentionPrompt));
    Rpt.addString(Footer, "?RetentionAmount", {8900, 300, 900, 180}, "@n-14.2b", bind(RetentionAmount)).align =
        report::HAlign::Right;
    total(500, "Net Amount", "?NetAmount", NetAmount, "@n-14.2");
    total(700, "Previous Payents", "?PreviousAmount", PreviousAmount, "@n-14.2");
    total(900, "Amount Due This Estimate", "?AmountDue", AmountDue, "@n-14.2");
    Rpt.addLabel(Footer, {0, 1100, 2500, 180}, "Authorized Signature");
    Rpt.addLabel(Footer, {3000, 1100, 1500, 180}, "Date Signed");
    Rpt.addText(Footer, "?Agreement", {0, 1350, 10000, 600}, report::Source::of(Agreement));
    // Each voucher ends its page, so the next subcontractor starts on a new one without a separate
    // break band.
    Rpt.setPageAfter(Footer, true);
  }

  void TakeRecord() override {
    EMAILME = 0;
    output.pdfFile = ownPdf("Subcontract Payment Voucher.pdf");
    PDFFILENAME = output.pdfFile;
    ARLIMITS_Rec settings;
    CLEAR(settings);
    (void)db::first(settings, &ARLIMITS_Rec::KEYREPORT, [](ARLIMITS_Rec& k) { k.Report = "Unit Price Billing"; },
                    [](const ARLIMITS_Rec& l) { return l.Report.clip() == "Unit Price Billing"; });
    const SYSTEMS_Rec sys = companyRow();
    Company.set(sys.CompanyName.clip(), sys.Address1.clip(), sys.Address2.clip(),
                cityLine(sys.City.clip(), sys.State.clip(), sys.Zip.clip()));
    // When only the second address line is filled it is passed as the first, since Address::set
    // would otherwise leave an empty line above it.
    if (sys.Address1.blank() && !sys.Address2.blank()) Company.set(sys.CompanyName.clip(), sys.Address2.clip(), "",
                                                                  cityLine(sys.City.clip(), sys.State.clip(), sys.Zip.clip()));
    placeLetterhead(sys);
    const JCHEADER_Rec job = jobOfReport();
    USERDEF_Rec labels;
    CLEAR(labels);
    (void)db::find(labels, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = "JCHeader"; });
    // In this report's settings row these three fields hold the numbers of the job's user fields
    // to print, whatever their names say.
    const Byte slots[3] = {settings.PayStatusOpen, settings.PayStatusReady, settings.PayStatusPaid};
    const Str<40>* values[10] = {&job.UD1, &job.UD2, &job.UD3, &job.UD4, &job.UD5, &job.UD6, &job.UD7, &job.UD8, &job.UD9, &job.UD10};
    const Str<40>* names[10] = {&labels.U1, &labels.U2, &labels.U3, &labels.U4, &labels.U5,
                                &labels.U6, &labels.U7, &labels.U8, &labels.U9, &labels.U10};
    for (int i = 0; i < 3; ++i) {
      const int n = slots[i];
      // Numbers 1 to 10 pick a field, so 3 prints the label U3 with the job's UD3; 0 or anything
      // above 10 leaves the slot blank. The colon is added before the cut to 20, so a label of 20
      // characters or more prints without it.
      SlotTitle[i] = n >= 1 && n <= 10 ? (names[n - 1]->clip() + ":").substr(0, 20) : std::string();
      SlotValue[i] = n >= 1 && n <= 10 ? values[n - 1]->clip().substr(0, 20) : std::string();
    }
    Today = TODAY();
    Project = job.JobID.clip() + " - " + job.JobName.clip();
    County = job.County;
    WorkThrough = settings.DateTo;
    const std::string text = settings.Text.str();
    // TMBillings 1 prints characters 1 to 500 of the text and 2 prints 501 to 1000. The size test
    // guards the second case, because substr throws when it starts beyond the end of the string.
    Agreement = settings.TMBillings == 1 ? text.substr(0, 500) : settings.TMBillings == 2 && text.size() > 500 ? text.substr(500, 500) : "";
    const std::vector<JCPHASE_Rec> list = phases(job.JobID.clip(), true);
    // Only subcontractors with units in this billing get a voucher, but the lines below take in
    // all of their phases, also those without current units, because the amounts are to date.
    for (Long vid : vendorsOf(list, true)) {
      APVENDOR_Rec v;
      CLEAR(v);
      (void)db::find(v, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = vid; });
      Vendor.set(v.VendorName.clip().substr(0, 40), v.Address.clip(), v.Address2.clip(),
                 cityLine(v.City.clip(), v.State.clip(), v.Zip.clip()));
      RetentionPercent = v.RetentionPercent;
      RetentionPrompt = Decimal(RetentionPercent).isZero() ? "" : "Retention";
      if (!Print(Header)) return;
      // Declared inside the loop, so each voucher starts from zero.
      Decimal total, retention, previous;
      const Decimal pct = RetentionPercent;
      for (const JCPHASE_Rec& p : list) {
        if (subcontractor(p) != vid) continue;
        Cur = p;
        UnitsToDate = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
        // 10 prior and 5 current units at 20.00 make a line of 300.00. At 10 percent its retention
        // is 30.00; the prior part is 200.00 less 20.00, so 180.00 counts as paid.
        LineAmount = Decimal(UnitsToDate) * Decimal(p.UnitPrice);
        // Adds the stored two-decimal amount, so the total agrees with the lines as printed.
        total += Decimal(LineAmount);
        // Rounded line by line, which can differ from rounding the total: two lines of 0.33 at 10
        // percent hold 0.03 each, 0.06 together, while 0.66 at once would give 0.07.
        retention += (Decimal(LineAmount) * pct / Decimal(100)).rounded(2);
        const Decimal prior = (Decimal(p.PriorQuantity) * Decimal(p.UnitPrice)).rounded(2);
        // Follows the same steps as the line above, amount first and then its retention, each
        // rounded, so a phase with no current units adds nothing to the amount due.
        previous += prior - (prior * pct / Decimal(100)).rounded(2);
        if (!Print(Detail)) return;
      }
      TotalAmount = total;
      RetentionAmount = retention;
      NetAmount = total - retention;
      PreviousAmount = previous;
      // In the example of 10 and 5 units the net is 270.00, less 180.00 paid leaves 90.00: this
      // billing's 100.00 less its own 10 percent.
      AmountDue = Decimal(NetAmount) - previous;
      if (!Print(Footer)) return;
    }
  }
};

}  // namespace

// Expects its input in shared state: the job in ReportFilter, the kind of statement in
// GlobalReportLimit and the date in UnitPrice.datePrepared.
void PrintUPBilling() {
  Statement r;
  r.Run();
}

// Needs only the job in ReportFilter; which subcontractors are printed follows from the job's
// phases, not from GlobalReportLimit.
void PrintUPSubVoucher() {
  Voucher r;
  r.Run();
}

}  // namespace crv::billing
