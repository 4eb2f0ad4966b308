// The draw application reports: the contractor's application for payment of one job -- a
// cover sheet (the application's figures with the contractor's, notary's and architect's
// blocks and the change-order activity) and continuation sheets (the schedule of values,
// the contract total, the change orders, their total and the grand total) -- in the
// standard layout, the layout of the published standard forms, and the layout with
// quantities. Each run also fills a workbook copy of the application (drawsheet.h), which the
// previewer's spreadsheet button opens.
//
// The reports print what their caller prepared: the print lines (PhaseQueue) and the
// figures (PRINT) that buildDrawFigures or the history list's reprint left on this thread
// just before the call. They compute the figures of one line at a time and write nothing.
// The application's number is the figures' own (PRINT.AppNo), never the job's: a reprinted
// application carries its own number on every page and in its workbook, while the job has
// long moved on to the next one.
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "draws/drawsheet.h"
#include "frame/pdf/displaystrings.h"
#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv::draws {

namespace {

using report::HAlign;
using report::Id;
using report::Rect;
using report::Source;
using Amount = Dec<15, 2>;

// The layout decides the columns, the covers, the heading and the workbook template. Standard also
// serves the preprinted form (AIAPrintArchitect of 3), where only the values are printed.
enum class Layout { Standard, FillIn, Quantity };

// The values of the line being printed.
struct LineValues {
  // The bands are bound to these members once, while the report is built. lineValues overwrites
  // them in place for each line, so the object itself must stay where it is.
  Str<6> PhaseNumber;
  Amount BilledToDate, BalanceToFinish, Retainage, PreviousBillings, AmountDue, UnitsToDate;
  Dec<5, 2> CompletedPercent;
};

// 250 of 1000 gives 25.00 and 1 of 3 gives 33.33. The product is formed before the division, so
// only the final result is rounded. A zero whole answers 0, which covers lines without a contract
// amount.
Decimal percentOf(const Decimal& part, const Decimal& whole) {
  if (whole.isZero()) return Decimal(0);
  return (part * Decimal(100) / whole).rounded(2);
}

// The job's phase rows for the walk, opened for its length when the caller left it closed.
struct Opened {
  const db::File& f;
  // True only when this object opened the file, so that the destructor leaves a file alone that
  // the caller already had open.
  bool mine = false;
  explicit Opened(const db::File& file) : f(file) {
    if (!db::isOpen(f)) mine = OPEN(f);
  }
  ~Opened() {
    if (mine) CLOSE(f);
  }
};

// Builds all bands in the constructor, then prints the whole application from the first record the
// frame hands to TakeRecord. The lines come from PhaseQueue and the sums from PRINT; the view over
// the phase rows merely starts the print. Each printed line and total is written to the workbook
// in the same step, so paper and workbook keep one order.
class DrawApplication : public ar::ReportFrame {
 public:
  DrawApplication(Layout layout, const char* procedure, const char* progress)
      : ReportFrame(procedure, Rpt), layout_(layout), view_(JCPHASE) {
    progressId = progress;
    countedTable = &JCPHASE;
    measuredTable = &JCPHASE;
    primaryTableName = "JCPhase";
    // The range limits the walk to the job's own phases. Printing starts in TakeRecord, so the
    // walk must reach at least one row for anything to print.
    view_.setOrder(JCP.KEYJOBID);
    // A blank form takes the first row of the table, whatever its job.
    if (DRAW.BlankForm == 0) view_.addRange(JCP.JobID, db::Bound(JCH.JobID.clip()));
    SetView(view_);
    output.offerExport = true;
    output.ownExport = true;
    output.exportCaption = "Create Spreadsheet";
    output.exportIcon = "excel.ico";
    // Settled before build, which reads both flags to choose and place the columns. The quantity
    // layout counts as having the extra columns; its own table marks none as extra.
    extra_ = layout == Layout::Quantity || JCH.AIAExtraColumns != 0;
    // Change-order columns need the standard layout, and are ruled out on a preprinted form, whose
    // columns are already on the paper.
    changeOrderCols_ = layout == Layout::Standard && JCH.AIAChangeOrderColumns == 1 && JCH.AIAPrintArchitect != 3;
    // The adviser cover's line 3, on a blank form as on a filled one.
    ConSumToDateString = "3.  CONTRACT SUM TO DATE (Line 1 ± 2)";
    // Last in the constructor, because it depends on the layout and the flags set above.
    build();
  }

  // The first record prints everything; done_ turns the later ones away. Without it the
  // application would be printed again for each phase row of the job.
  void TakeRecord() override {
    if (done_) return;
    done_ = true;
    if (DRAW.BlankForm == 1) {
      blankForm();
      return;
    }
    setUp();
    printPass();
  }

  // End of the run: the workbook saved (or dropped when a PDF was made), then opened when
  // the user pressed the spreadsheet button.
  void finish() {
    // started_ is false when no record came, and then there is no workbook to finish.
    if (started_) sheet_.finish(false);
    if (EXPORTME == 1) openDrawWorkbook();
  }

 private:
  report::Report Rpt;
  Layout layout_;
  db::View view_;
  bool done_ = false;
  bool extra_ = false;
  bool changeOrderCols_ = false;
  bool started_ = false;
  bool coChanged_ = false;
  DrawSheet sheet_;
  // Read by the bands at the moment of printing, as Q is: both have to be filled before Print is
  // called.
  LineValues L;
  PhaseLine Q;  // the entry being printed
  // The text of a text line, filled by printText just before TextDetail is printed.
  Str<1000> LongText;
  // Distribution marks for the values-only cover, each "x" or empty. setUp fills them, since a
  // string control cannot show the flag as a mark by itself.
  Str<1> LocOwner, LocArchitect, LocContractor, LocOther1, LocOther2;
  Str<40> ConSumToDateString;
  Id Cover = 0, Cover2 = 0, CoverFillIn = 0, Detail = 0, DetailCO = 0, TextDetail = 0, Totals = 0, TotalsCO = 0,
     Space = 0, ContractTotals = 0, ChangeOrderTotals = 0;
  Id HeadStandard = 0, HeadCO = 0, HeadFillIn = 0, HeadCommon = 0;
  // The heading's controls in two sets. On a preprinted form setUp hides the first and shows the
  // second.
  std::vector<Id> HeadStandardCtls, HeadFillInCtls;

  // ---- layout helpers

  report::Control& str(Id band, int32_t x, int32_t y, int32_t w, const std::string& picture, Source s,
                       HAlign align = HAlign::Left) {
    // The control is returned by reference so that the caller can name or align it right after
    // adding it. A caller that needs another height than 160 changes it through that reference.
    report::Control& c = Rpt.addString(band, "", {x, y, w, 160}, picture, std::move(s));
    c.align = align;
    return c;
  }
  // Right alignment is more than looks here: blankForm recognises the figures it must hide on a
  // cover by being right-aligned with a source that is not constant text.
  report::Control& money(Id band, int32_t x, int32_t y, int32_t w, const std::string& picture, Source s) {
    return str(band, x, y, w, picture, std::move(s), HAlign::Right);
  }
  report::Control& lbl(Id band, int32_t x, int32_t y, int32_t w, std::string text, bool bold = false) {
    report::Control& c = Rpt.addLabel(band, {x, y, w, 160}, std::move(text));
    c.font.bold = bold;
    return c;
  }
  // Binds to the member, not to its present value: the function looks into PRINT when the control
  // prints. txt does the same for the text members.
  static Source fig(Decimal PrintFigures::*m) {
    return Source::function([m] { return Value(PRINT.*m); });
  }
  static Source txt(std::string PrintFigures::*m) {
    return Source::function([m] { return Value(PRINT.*m); });
  }
  static std::string companyName() { return COMPANYNAME.clip(); }

  // ---- the layout

  void build() {
    // The page is set up first: the areas depend on the orientation, and grandCompany measures the
    // company name in the default font while the lines are built.
    Rpt.setOrientation(report::Orientation::Landscape);
    // The size of the published forms' print: every caption of the cover fits its column and
    // every figure of the continuation sheet its column.
    Rpt.defaultFont = report::Font{"Arial", 8};
    const int32_t areaWidth = layout_ == Layout::FillIn ? 10000 : 11000;
    // Starts at 2250, which is 1750 below the top of the heading form at 500. The heading's depth
    // and this value have to change together.
    Rpt.setDetailArea({500, 2250, areaWidth, layout_ == Layout::FillIn ? 5604 : 5400});
    buildCovers();
    buildHeading();
    buildLines();
    const Id foot = Rpt.setFooter({500, 8150, 10000, 200});
    // The standard-form layout keeps an empty footer, just as its covers leave the message out.
    if (layout_ != Layout::FillIn) str(foot, 0, 0, 10000, "@s100", Source::of(REPORTFOOTERMESSAGE));
  }

  void coverFigures(Id b, int32_t x, int32_t y0, bool adviser) {
    const char* n = "@n-15.2";
    struct Row {
      const char* text;
      Decimal PrintFigures::*figure;
    };
    const Row rows[] = {
        {adviser ? "1.  ORIGINAL CONTRACT SUM" : "1. Original Contract Amount:", &PrintFigures::OriginalContractSum},
        {adviser ? "2.  Net change by Change Orders" : "2.  Net of Change Orders:", &PrintFigures::NtChgChangeOrder},
        {nullptr, &PrintFigures::ContractSumToDate},
        {adviser ? "4.  TOTAL COMPLETED & STORED TO DATE" : "4.  Total Completed & Stored to Date:",
         &PrintFigures::TotCompStoreToDate},
    };
    // Captions from x, figures right-aligned in the column that ends at x + 4700.
    const int32_t label = 3200, at = x + 3300, width = 1400;
    int32_t y = y0;
    for (const Row& r : rows) {
      if (r.text) lbl(b, x, y, label, r.text);
      else str(b, x, y, label, "@s40", adviser ? Source::of(ConSumToDateString) : Source::text("3.  Net Amount of Contract:"));
      money(b, at, y, width, n, fig(r.figure));
      y += 200;
    }
    lbl(b, x, y, label, adviser ? "5.  RETAINAGE:" : "5.  Retainage Summary:");
    y += 200;
    // The rate stands in its own box between the letter and the caption's "%".
    const auto rate = [&](const char* letter, const char* caption, Decimal PrintFigures::*percent,
                          Decimal PrintFigures::*amount) {
      lbl(b, x + 200, y, 200, letter);
      money(b, x + 400, y, 500, "@n6.2", fig(percent));
      lbl(b, x + 920, y, label - 920, caption);
      money(b, at, y, width, n, fig(amount));
      y += 200;
    };
    rate("a.", adviser ? "% OF COMPLETED WORK" : "% of Completed Work:", &PrintFigures::PercentOfCompletedWork,
         &PrintFigures::RetainageA);
    rate("b.", adviser ? "% OF STORED MATERIAL" : "% of Stored Material:", &PrintFigures::PercentOfStoredMateial,
         &PrintFigures::RetainageB);
    lbl(b, x + 200, y, label - 200, adviser ? "TOTAL RETAINAGE" : "Total Retainage:");
    money(b, at, y, width, n, fig(&PrintFigures::TotRetainage));
    y += 200;
    const Row more[] = {
        {adviser ? "6.  TOTAL EARNED LESS RETAINAGE" : "6.  Total Completed Less Retainage:",
         &PrintFigures::TotEarnLessRetain},
        {adviser ? "7.  LESS PREVIOUS CERTIFICATES FOR PAYMENT" : "7.  Less Previous Applications:",
         &PrintFigures::PreviousCertificates},
        {adviser ? "8.  CURRENT PAYMENT DUE" : "8.  Current Payment Due, This Application:",
         &PrintFigures::CurrentPayment},
        {adviser ? "9.  BALANCE TO FINISH, INCLUDING RETAINAGE" : "9.  Contract Balance (Including Retainage):",
         &PrintFigures::BalanceToFinishPlusRetainage},
    };
    for (const Row& r : more) {
      lbl(b, x, y, label, r.text);
      money(b, at, y, width, n, fig(r.figure));
      y += 200;
    }
    y += 150;
    lbl(b, x, y, 2200, adviser ? "CHANGE ORDER SUMMARY" : "Change Order Activity", true);
    lbl(b, x + 2200, y, 1000, adviser ? "ADDITIONS" : "Additions").align = HAlign::Right;
    lbl(b, x + 3300, y, 1000, adviser ? "DEDUCTIONS" : "Deductions").align = HAlign::Right;
    y += 200;
    const char* co = "@n13.2";
    // One row for each period, with the additions first and the deductions second.
    const std::pair<const char*, std::pair<Decimal PrintFigures::*, Decimal PrintFigures::*>> changes[] = {
        {"Total previously approved:", {&PrintFigures::PrevAdd, &PrintFigures::PrevDed}},
        {"Total approved this Month:", {&PrintFigures::CurrentAdd, &PrintFigures::CurrentDed}},
        {"Sub-totals:", {&PrintFigures::TotalAdd, &PrintFigures::TotalDed}},
    };
    for (const auto& [text, figs] : changes) {
      lbl(b, x, y, 2200, text);
      money(b, x + 2200, y, 1000, co, fig(figs.first));
      money(b, x + 3300, y, 1000, co, fig(figs.second));
      y += 200;
    }
    lbl(b, x, y, 2200, "Net of Change Orders:");
    // Spans both amount columns: 2200 + 2100 ends at x + 4300, the same right edge as the
    // deductions at 3300 + 1000.
    money(b, x + 2200, y, 2100, "@n(15.2)", fig(&PrintFigures::NtChgChangeOrder));
  }

  // The upper part of a cover: title, dates, addresses and distribution list. The two editions
  // differ mainly in the middle column and in the last distribution boxes.
  void coverHeading(Id b, bool adviser) {
    lbl(b, 0, 0, 5000, adviser ? "APPLICATION AND CERTIFICATE FOR PAYMENT" : "Application For Payment", true);
    if (adviser) lbl(b, 0, 180, 5000, "Construction Manager-Adviser Edition");
    report::Control& pageOf = lbl(b, 8700, 0, 900, "Page 1 of");
    // The page labels carry names because blankForm looks them up to replace the wording and hide
    // the count.
    pageOf.name = adviser ? "?PageOfAdviser" : "?PageOfCover";
    pageOf.align = HAlign::Right;
    lbl(b, 9650, 0, 350, "?PP?").name = adviser ? "?PageCountAdviser" : "?PageCountCover";
    // The dates arrive already formatted, so the strings below have an empty picture. An
    // application date of 0 becomes an empty text.
    const std::pair<const char*, Source> right[] = {
        {"Application Date", Source::function([] { return Value(DRAW.ApplicationDate == 0 ? std::string()
                                                                  : FORMAT(DRAW.ApplicationDate, "@d1b")); })},
        {"Period To", Source::function([] { return Value(FORMAT(JCH.AIAEndDate, "@d1b")); })},
        {"Contract Date", Source::function([] { return Value(FORMAT(JCH.ArchitectContractDate, "@d1b")); })},
        {"Application Number", txt(&PrintFigures::AppNo)},
        {"Project Number", Source::of(JCH.ArchitectJobNo)},
    };
    int32_t y = 250;
    for (const auto& [caption, value] : right) {
      lbl(b, 7200, y, 1500, caption);
      str(b, 8800, y, 1200, "", value);
      y += 170;
    }
    lbl(b, 0, 450, 1300, "To Owner:");
    str(b, 0, 620, 3300, "@s50", Source::of(ARC.CustomerName));
    str(b, 0, 780, 3300, "@s35", txt(&PrintFigures::OwnerOne));
    str(b, 0, 940, 3300, "@s35", txt(&PrintFigures::OwnerTwo));
    str(b, 0, 1100, 3300, "@s35", txt(&PrintFigures::OwnerThree));
    lbl(b, 3500, 450, 1300, "Project:");
    str(b, 3500, 620, 3300, "@s50", Source::of(JCH.JobName));
    str(b, 3500, 780, 3300, "@s35", txt(&PrintFigures::ProjectOne));
    str(b, 3500, 940, 3300, "@s35", txt(&PrintFigures::ProjectTwo));
    str(b, 3500, 1100, 3300, "@s35", txt(&PrintFigures::ProjectThree));
    lbl(b, 0, 1300, 1500, "From Contractor:");
    // The "?Cover" at the start of the name makes blankForm hide the control. The company name is
    // not part of the buffers cleared there and would otherwise show on a blank form.
    str(b, 0, 1470, 3300, "@s40", Source::function([] { return Value(companyName()); })).name = "?CoverCompany";
    str(b, 0, 1630, 3300, "@s35", txt(&PrintFigures::FromOne));
    str(b, 0, 1790, 3300, "@s35", txt(&PrintFigures::FromTwo));
    str(b, 0, 1950, 3300, "@s35", txt(&PrintFigures::FromThree));
    // The adviser edition names two parties here, the construction manager and the architect, so
    // the architect's address lines have no room and are left out.
    if (adviser) {
      lbl(b, 3500, 1300, 2500, "Via Construction Manager:");
      str(b, 3500, 1470, 3300, "@s40", Source::of(JCH.GeneralContractorName));
      lbl(b, 3500, 1650, 1500, "Via Architect:");
      str(b, 3500, 1820, 3300, "@s50", Source::of(JCH.ArchitectName));
    } else {
      lbl(b, 3500, 1300, 1500, "Via Architect:");
      str(b, 3500, 1470, 3300, "@s50", Source::of(JCH.ArchitectName));
      str(b, 3500, 1630, 3300, "@s35", txt(&PrintFigures::ViaOne));
      str(b, 3500, 1790, 3300, "@s35", txt(&PrintFigures::ViaTwo));
      str(b, 3500, 1950, 3300, "@s35", txt(&PrintFigures::ViaThree));
    }
    lbl(b, 0, 2150, 1200, "Contract For:");
    str(b, 1200, 2150, 4000, "@s50", Source::of(JCH.BuildingDescription));
    lbl(b, 7200, 1300, 1500, "Distribution", true);
    // The flag is taken by reference and must be a global's field: the box reads it when the cover
    // prints, long after this function has returned.
    const auto check = [&](int32_t y2, const std::string& caption, Byte& flag) {
      Rpt.addCheck(b, "", {7200, y2, 2500, 160}, caption, Source::of(flag));
    };
    check(1470, "Owner", JCH.DistOwner);
    check(1630, "Architect", JCH.DistArchitect);
    check(1790, "Contractor", JCH.DistContractor);
    if (adviser) {
      // The adviser edition uses the first free distribution entry for the construction manager.
      // The other edition prints both free entries with the descriptions entered on the job.
      check(1950, "Construction Manager", JCH.DistOther1);
    } else {
      Rpt.addCheck(b, "", {7200, 1950, 2500, 160}, "", Source::of(JCH.DistOther1));
      str(b, 7450, 1950, 2000, "@s20", Source::of(JCH.DistOther1Desc));
      Rpt.addCheck(b, "", {7200, 2110, 2500, 160}, "", Source::of(JCH.DistOther2));
      str(b, 7450, 2110, 2000, "@s20", Source::of(JCH.DistOther2Desc));
    }
  }

  // A paragraph of the right column, wrapped within it: `lines` lines of the cover's print.
  void paragraph(Id b, int32_t x, int32_t& y, int32_t width, const char* text, int lines) {
    // Moves y past the room reserved, 4 lines being 560, whether or not the text fills it. A
    // longer text needs a larger line count from its caller.
    Rpt.addText(b, "", {x, y, width, lines * 140}, Source::text(text), false);
    y += lines * 140;
  }

  void coverRight(Id b, bool adviser) {
    // The column begins 100 to the right of where the left captions may end and runs to 10000.
    const int32_t x = 5100, w = 4900;
    // y is the running position. It begins level with the left column's title at 2500 and reaches
    // 4680 after the notary block; the last line then stands at 5800 on the adviser cover and at
    // 5790 on the other, both clear of the footer message.
    int32_t y = 2500;
    // The left column heads the application; this one the contractor's certification.
    lbl(b, x, y, w, adviser ? "CONTRACTOR'S CERTIFICATION" : "Contractor’s Certification", true);
    y += 200;
    paragraph(b, x, y, w,
              "The Contractor’s signature here certifies that, to the best of their knowledge, this document "
              "accurately reflects the work completed in this Application for Payment. The Contractor also certifies "
              "that all payments have been made for work on previous Applications for Payment and also that the "
              "Current Payment is Due.",
              4);
    str(b, x, y + 100, 3000, "@s40", Source::function([] { return Value(companyName()); })).name = "?CoverCompany2";
    lbl(b, x, y + 300, 2500, "(Authorized Signature)");
    lbl(b, x + 3000, y + 300, 1200, "Date:");
    y += 550;
    lbl(b, x, y, 900, "State of:");
    str(b, x + 900, y, 1500, "@s15", Source::of(JCH.AIAState));
    lbl(b, x + 2500, y, 900, "County of:");
    str(b, x + 3400, y, 1500, "@s15", Source::of(JCH.AIACounty));
    y += 170;
    lbl(b, x, y, w, "Subscribed and sworn to before ");
    lbl(b, x, y + 160, w, "me this   _____  day of  ___________________  ,  ________ .");
    lbl(b, x, y + 320, 2000, "Notary Public:");
    lbl(b, x, y + 480, 2000, "My Commission expires:");
    y += 700;
    if (adviser) {
      lbl(b, x, y, w, "CONSTRUCTION MANAGER AND ARCHITECT CERTIFICATION", true);
      y += 200;
      lbl(b, x, y, w, "CERTIFICATE FOR PAYMENT");
      y += 160;
      lbl(b, x, y, w, "AMOUNT CERTIFIED ................................ $ ______________");
      y += 250;
      lbl(b, x, y, 2200, "CONSTRUCTION MANAGER:");
      lbl(b, x, y + 160, w, "By: ______________________   Date: __________");
      lbl(b, x, y + 350, 2200, "ARCHITECT:");
      lbl(b, x, y + 510, w, "By: ______________________   Date: __________");
    } else {
      lbl(b, x, y, w, "Architect’s Certification", true);
      y += 200;
      paragraph(b, x, y, w,
                "The Architect’s signature here certifies that, based on their own observations, the Contract "
                "Documents and the information contained herein, this document accurately reflects the work "
                "completed in this Application for Payment. The Architect also certifies the Contractor is entitled "
                "to the amount certified for payment.",
                4);
      lbl(b, x, y + 100, 1600, "Amount Certified:");
      lbl(b, x + 1600, y + 100, 2000, "$ ____________________");
      lbl(b, x, y + 350, 2500, "(Architect’s Signature)");
      lbl(b, x + 3000, y + 350, 1200, "Date:");
    }
  }

  // Every cover the layout can need is built here, because the choice is made only when printing.
  // Each one is a fixed band that asks for a new page before and after itself, so nothing shares
  // its page.
  void buildCovers() {
    Cover = Rpt.addFixedDetail("COVER", {0, 500, 10500, 7177});
    Cover2 = Rpt.addFixedDetail("COVER2", {0, 500, 10500, 7198});
    for (Id c : {Cover, Cover2}) {
      const bool adviser = c == Cover2;
      Rpt.setPageBefore(c, true);
      Rpt.setPageAfter(c, true);
      coverHeading(c, adviser);
      if (!adviser) {
        lbl(c, 0, 2500, 5000, "Contractor’s Application for Payment", true);
        lbl(c, 0, 2680, 4900, "Application is made for payment, as shown below, with attached Continuation Sheet(s).");
      } else {
        lbl(c, 0, 2500, 5000, "CONTRACTOR'S APPLICATION FOR PAYMENT", true);
        lbl(c, 0, 2680, 4900, "Application is made for payment, as shown below, in connection with the Contract.");
      }
      coverFigures(c, 0, 2900, adviser);
      coverRight(c, adviser);
      if (layout_ != Layout::FillIn) str(c, 0, 6950, 10000, "@s100", Source::of(REPORTFOOTERMESSAGE));
    }
    // With the quantity layout CoverFillIn stays 0, so no path of that layout may print it.
    if (layout_ != Layout::Quantity) {
      // The values alone, at the places of a preprinted standard application.
      CoverFillIn = Rpt.addFixedDetail("COVERFILLIN", {0, 500, 10000, 7625});
      Id b = CoverFillIn;
      Rpt.setPageBefore(b, true);
      Rpt.setPageAfter(b, true);
      str(b, 281, 1083, 3000, "@s50", Source::of(ARC.CustomerName));
      str(b, 281, 1219, 3000, "@s35", txt(&PrintFigures::OwnerOne));
      str(b, 281, 1354, 3000, "@s35", txt(&PrintFigures::OwnerTwo));
      str(b, 281, 1490, 3000, "@s35", txt(&PrintFigures::OwnerThree));
      str(b, 281, 1771, 3000, "@s40", Source::function([] { return Value(companyName()); }));
      str(b, 281, 1896, 3000, "@s35", txt(&PrintFigures::FromOne));
      str(b, 281, 2021, 3000, "@s35", txt(&PrintFigures::FromTwo));
      str(b, 281, 2146, 3000, "@s35", txt(&PrintFigures::FromThree));
      str(b, 3406, 1083, 3000, "@s50", Source::of(JCH.JobName));
      str(b, 3406, 1219, 3000, "@s35", txt(&PrintFigures::ProjectOne));
      str(b, 3406, 1354, 3000, "@s35", txt(&PrintFigures::ProjectTwo));
      str(b, 3406, 1490, 2083, "@s35", txt(&PrintFigures::ProjectThree));
      str(b, 3406, 1771, 3000, "@s50", Source::of(JCH.ArchitectName));
      str(b, 3406, 1896, 3000, "@s35", txt(&PrintFigures::ViaOne));
      str(b, 3406, 2021, 3000, "@s35", txt(&PrintFigures::ViaTwo));
      str(b, 3406, 2146, 3000, "@s35", txt(&PrintFigures::ViaThree));
      str(b, 7177, 948, 823, "@s6", txt(&PrintFigures::AppNo));
      str(b, 7177, 1146, 823, "@d1b", Source::of(JCH.AIAEndDate));
      str(b, 7177, 1396, 2000, "@s50", Source::of(JCH.BuildingDescription));
      str(b, 7177, 1708, 823, "@d1b", Source::of(JCH.ArchitectContractDate));
      str(b, 7177, 1875, 823, "@s20", Source::of(JCH.ArchitectJobNo));
      report::Control& pageOf = lbl(b, 8700, 677, 850, "Page 1 of");
      pageOf.name = "?PageOfFillIn";
      pageOf.align = HAlign::Right;
      lbl(b, 9600, 677, 300, "?PP?").name = "?PageCountFillIn";
      int32_t y = 1167;
      for (Str<1>* mark : {&LocOwner, &LocArchitect, &LocContractor, &LocOther1, &LocOther2}) {
        str(b, 9219, y, 150, "@s1", Source::of(*mark));
        y += y == 1344 ? 208 : 185;
      }
      // Each pair is a vertical place and its figure. The spacing is uneven because the values
      // must meet lines already on the paper, so these numbers cannot be derived from one another.
      const std::pair<int32_t, Decimal PrintFigures::*> lines[] = {
          {2875, &PrintFigures::OriginalContractSum}, {3250, &PrintFigures::ContractSumToDate},
          {3437, &PrintFigures::TotCompStoreToDate},  {4552, &PrintFigures::TotRetainage},
          {4812, &PrintFigures::TotEarnLessRetain},   {5094, &PrintFigures::PreviousCertificates},
          {5500, &PrintFigures::CurrentPayment}};
      for (const auto& [yy, f] : lines) money(b, 3677, yy, 1139, "@n-15.2", fig(f));
      // Apart from the list above because its picture shows a negative net change in parentheses
      // and its column is slightly narrower.
      money(b, 3677, 3062, 1107, "@n(15.2)", fig(&PrintFigures::NtChgChangeOrder));
      money(b, 271, 3760, 500, "@n6.2", fig(&PrintFigures::PercentOfCompletedWork));
      money(b, 3260, 3937, 1139, "@n-15.2", fig(&PrintFigures::RetainageA));
      money(b, 271, 4094, 500, "@n6.2", fig(&PrintFigures::PercentOfStoredMateial));
      money(b, 3260, 4271, 1139, "@n-15.2", fig(&PrintFigures::RetainageB));
      money(b, 3260, 5875, 1139, "@n-15.2", fig(&PrintFigures::BalanceToFinishPlusRetainage));
      str(b, 6094, 3083, 3000, "@s40", Source::function([] { return Value(companyName()); }));
      str(b, 5635, 3792, 1500, "@s15", Source::of(JCH.AIAState));
      str(b, 5635, 3969, 1500, "@s15", Source::of(JCH.AIACounty));
      money(b, 2792, 6385, 1021, "@n13.2", fig(&PrintFigures::PrevAdd));
      money(b, 3917, 6385, 1021, "@n13.2", fig(&PrintFigures::PrevDed));
      money(b, 2792, 6573, 1021, "@n13.2", fig(&PrintFigures::CurrentAdd));
      money(b, 3917, 6573, 1021, "@n13.2", fig(&PrintFigures::CurrentDed));
      money(b, 2792, 6760, 1021, "@n13.2", fig(&PrintFigures::TotalAdd));
      money(b, 3917, 6760, 1021, "@n13.2", fig(&PrintFigures::TotalDed));
      money(b, 2646, 6948, 2344, "@n(15.2)", fig(&PrintFigures::NtChgChangeOrder));
      // The form's lines are 125 apart: each value as high as its line, clear of the next.
      for (Id id : Rpt.band(b).controls) Rpt.control(id).at.h = std::min(Rpt.control(id).at.h, 125);
    }
  }

  // ---- the continuation sheet

  struct Col {
    const char* letter;
    std::vector<const char*> head;
    // x is the place when the two extra columns are shown. xNarrow is the place when they are not,
    // and the remaining columns are then spread over the sheet.
    int32_t x, xNarrow, w;
    // Such a column has no place of its own without the extras (its xNarrow is 0), so each loop
    // over the columns has to skip it while extra_ is false.
    bool extraOnly;
  };

  // At most three heading lines a column, each as wide as its column, so the heads end above
  // the first line of figures.
  std::vector<Col> columns() const {
    // The order of each table is a contract: lineColumns and totalsColumns find a column by its
    // index, with 0 and 1 for item and description and the figures from 2 on. Inserting a column
    // means adding its source and its total at the same index.
    if (layout_ == Layout::Quantity)
      return {{"A", {"Item", "No."}, 100, 100, 400, false},
              {"B", {"Description of Work"}, 520, 520, 1600, false},
              {"C", {"Scheduled", "Units", "Quantity"}, 2150, 2150, 700, false},
              {"D", {"Scheduled", "Units", "Unit Price"}, 2870, 2870, 900, false},
              {"E", {"Scheduled", "Total", "Value"}, 3790, 3790, 900, false},
              {"F", {"Work Completed", "Prior Application", "Units / Amount"}, 4710, 4710, 900, false},
              {"G", {"Work Completed", "This Application", "Units / Amount"}, 5630, 5630, 900, false},
              {"H", {"Stored", "Materials", "(Not In F or G)"}, 6550, 6550, 900, false},
              {"I", {"Total Completed and", "Stored to Date", "(F+G+H) Units / Amount"}, 7470, 7470, 1100, false},
              {"J", {"%"}, 8590, 8590, 500, false},
              {"K", {"Balance", "To Finish", "(C-G)"}, 9110, 9110, 890, false}};
    // Two columns more than the plain table before the work figures, the contract value and its
    // change orders, so the figures that follow move on by two. There are no extra billing columns
    // in this table.
    if (changeOrderCols_)
      return {{"A", {"Item", "No."}, 156, 156, 400, false},
              {"B", {"Description of Work"}, 594, 594, 1300, false},
              {"C", {"Contract", "Value"}, 1950, 1950, 780, false},
              {"D", {"Change", "Orders"}, 2770, 2770, 780, false},
              {"E", {"Total Contract", "Value", "(C+D)"}, 3590, 3590, 780, false},
              {"F", {"Work Completed", "From Previous", "Application"}, 4410, 4410, 780, false},
              {"G", {"This Period"}, 5230, 5230, 780, false},
              {"H", {"Materials Stored", "Presently (Not", "in F or G)"}, 6050, 6050, 780, false},
              {"I", {"Total Completed", "and Stored To", "Date (F+G+H)"}, 6870, 6870, 830, false},
              {"J", {"%", "(I / E)"}, 7720, 7720, 520, false},
              {"K", {"Balance", "To Finish", "(E - I)"}, 8260, 8260, 780, false},
              {"L", {"Retainage"}, 9080, 9080, 780, false}};
    return {{"A", {"Item", "No."}, 156, 156, 400, false},
            {"B", {"Description of Work"}, 594, 594, 1500, false},
            {"C", {"Contract", "Value"}, 2150, 2500, 770, false},
            {"D", {"Work Completed", "From Previous", "Application"}, 2960, 3500, 770, false},
            {"E", {"This Period"}, 3770, 4500, 770, false},
            {"F", {"Materials Stored", "Presently (Not", "in D or E)"}, 4580, 5400, 770, false},
            {"G", {"Total Completed", "and Stored To", "Date (D+E+F)"}, 5390, 6300, 770, false},
            {"", {"%", "(G / C)"}, 6200, 7250, 500, false},
            {"H", {"Balance", "To Finish", "(C - G)"}, 6740, 7850, 770, false},
            {"I", {"Retainage", "(If Variable", "Rate)"}, 7550, 8700, 770, false},
            {"J", {"Previous", "Billings"}, 8360, 0, 770, true},
            {"K", {"Amount", "Due", "(G1 - J)"}, 9170, 0, 770, true}};
  }

  // A figure ends this far left of its column's end, clear of the next column's rule.
  static constexpr int32_t kInset = 50;

  // In the quantity table both places are equal, so the test matters to the standard tables only.
  int32_t colX(const Col& c) const { return extra_ || layout_ == Layout::Quantity ? c.x : c.xNarrow; }

  void buildHeading() {
    // The form is the background of each continuation page; printCover and blankForm hide it while
    // a cover prints.
    const Id form = Rpt.setForm({500, 500, 10000, 7698});
    const bool fillIn = layout_ == Layout::FillIn;
    lbl(form, 0, 0, 6000, fillIn ? "CONTINUATION SHEET" : "Application for Payment - Continuation Sheet", true);
    // Numbered among the pages printed: the cover, when this run prints one, is page 1.
    lbl(form, 8800, 0, 1200, "Page ?CP? of ?PP?").name = "?PageLabel";
    lbl(form, 0, 250, 600, "To:");
    str(form, 600, 250, 3000, "@s50", Source::of(ARC.CustomerName));
    str(form, 600, 410, 3000, "@s35", txt(&PrintFigures::OwnerOne));
    str(form, 600, 570, 3000, "@s35", txt(&PrintFigures::OwnerTwo));
    str(form, 600, 730, 3000, "@s35", txt(&PrintFigures::OwnerThree));
    lbl(form, 3700, 250, 600, "From:");
    str(form, 4300, 250, 3000, "@s40", Source::function([] { return Value(companyName()); }));
    str(form, 4300, 410, 3000, "@s35", txt(&PrintFigures::FromOne));
    str(form, 4300, 570, 3000, "@s35", txt(&PrintFigures::FromTwo));
    str(form, 4300, 730, 3000, "@s35", txt(&PrintFigures::FromThree));
    lbl(form, 0, 950, 800, "Project:");
    str(form, 800, 950, 5000, "@s60", txt(&PrintFigures::JobNumberName));
    const std::pair<const char*, Source> right[] = {
        {"Application Number:", txt(&PrintFigures::AppNo)},
        {"Application Date:", Source::function([] { return Value(DRAW.ApplicationDate == 0 ? std::string()
                                                                 : FORMAT(DRAW.ApplicationDate, "@d1b")); })},
        {"Period To:", Source::function([] { return Value(FORMAT(JCH.AIAEndDate, "@d1b")); })},
        {"Contract Date:", Source::function([] { return Value(FORMAT(JCH.ArchitectContractDate, "@d1b")); })},
        {"Project Number:", Source::of(JCH.ArchitectJobNo)},
    };
    int32_t y = 250;
    for (const auto& [caption, value] : right) {
      lbl(form, 7400, y, 1500, caption);
      str(form, 8900, y, 1100, "", value);
      y += 160;
    }
    // Column letters and heads, in a smaller print than the figures, ending above the first
    // line (the detail area starts 1750 below the form's top); the column rules run down to
    // the grid's foot, under the grand total.
    const int32_t top = 1150, heads = 1740, foot = 7640;
    Rpt.addHRule(form, {0, top}, 10000);
    for (const Col& c : columns()) {
      // Skipped here and in lineColumns alike, so that no heading stands without figures.
      if (c.extraOnly && !extra_) continue;
      const int32_t x = colX(c);
      if (*c.letter) {
        report::Control& letter = lbl(form, x, top + 20, c.w, c.letter, true);
        letter.align = HAlign::Centre;
        letter.at.h = 140;
      }
      // With top at 1150 the letter stands at 1170 and the heads at 1320, 1440 and 1560. Each is
      // 120 high, so a third line ends at 1680, above the rule at 1740.
      int32_t hy = top + 170;
      for (const char* h : c.head) {
        report::Control& head = lbl(form, x, hy, c.w, h);
        head.align = HAlign::Centre;
        head.font.size = 7;
        head.at.h = 120;
        hy += 120;
      }
      // Each rule stands 40 left of its column. Column C at 2150, 770 wide, ends its figures at
      // 2870 because of kInset, and the next rule runs at 2920.
      Rpt.addVRule(form, {x - 40, top}, foot - top);
    }
    Rpt.addHRule(form, {0, heads}, 10000);
    Rpt.addHRule(form, {0, foot}, 10000);
    Rpt.addVRule(form, {0, top}, foot - top);
    Rpt.addVRule(form, {10000, top}, foot - top);
    // The four values a preprinted continuation sheet takes, shown instead of the heading.
    HeadStandardCtls = Rpt.band(form).controls;
    // The list of heading controls was copied just before this, so these four values and the bars
    // below are not in it and stay when setUp hides the heading.
    if (layout_ == Layout::Standard) {
      const std::pair<int32_t, Source> values[] = {
          {300, txt(&PrintFigures::AppNo)},
          {500, Source::function([] { return Value(DRAW.ApplicationDate == 0 ? std::string()
                                                     : FORMAT(DRAW.ApplicationDate, "@d1b")); })},
          {700, Source::of(JCH.ArchitectJobNo)},
          {900, Source::function([] { return Value(FORMAT(JCH.AIAEndDate, "@d1b")); })},
      };
      for (const auto& [y2, value] : values) {
        report::Control& c = str(form, 8600, y2, 1300, "", value);
        // Hidden until setUp finds a preprinted form and shows them instead.
        c.hidden = true;
        HeadFillInCtls.push_back(c.id);
      }
    }
    // Readability bars behind the lines.
    const int32_t barY[] = {1719, 2615, 3479, 4333, 5198, 6052, 6917};
    const int32_t barH[] = {470, 445, 445, 445, 445, 445, 590};
    // Bars are left out where the change-order columns are printed.
    const bool bars = layout_ != Layout::Standard || !changeOrderCols_;
    for (int i = 0; i < 7; ++i) {
      report::Control& bar = Rpt.addBox(form, {0, barY[i] + 80, 10000, barH[i]}, report::Pen{0, 0}, std::nullopt);
      // All seven boxes are added in any case, and those not wanted are hidden. A colour of 0
      // counts as none chosen, and a blank form has no bars.
      if (bars && JCH.AIAReadabilityBars == 1 && JCH.AIAReadabilityBarColor > 0 && DRAW.BlankForm == 0)
        bar.fill = report::colourFromColorRef(JCH.AIAReadabilityBarColor);
      else bar.hidden = true;
    }
  }

  // Places one line's figures under the heads. Columns 0 and 1 are left to the caller, who adds
  // the item number and the description itself. value is asked once for each column shown, with
  // its index in columns().
  void lineColumns(Id b, bool totals, const std::function<Source(int)>& value) {
    const std::vector<Col> cols = columns();
    for (std::size_t i = 2; i < cols.size(); ++i) {
      const Col& c = cols[i];
      if (c.extraOnly && !extra_) continue;
      Source s = value(static_cast<int>(i));
      // A source that is an empty constant leaves its column without a control.
      if (s.kind() == Source::Kind::Text && s.constant().empty()) continue;
      // The percent column is known by its first heading line, so that heading must stay "%" for
      // the picture to be right.
      const bool percent = std::string(c.head.front()) == "%";
      std::string picture;
      // A trailing b in a picture leaves zero blank. Lines therefore hide their zeros unless
      // PrintZeros is 1, while the totals pictures show them.
      if (layout_ == Layout::Quantity)
        picture = percent ? (totals ? "@n-8~%~" : "@n-8~%~b") : (totals ? "@n-15.2" : "@n-15.2B");
      else
        picture = percent ? (totals ? (layout_ == Layout::FillIn ? "@n-8.2~%~" : "@n-8~%~")
                                    : (DRAW.PrintZeros == 1 ? "@n-8.2~%~" : "@n-8.2~%~b"))
                          : (totals ? "@n-15.2" : (DRAW.PrintZeros == 1 ? "@n-15.2" : "@n-15.2B"));
      // kInset comes off the width, not the position, so the right edge of the figure moves left
      // and clears the rule.
      money(b, colX(c), 0, c.w - kInset, picture, std::move(s));
    }
  }

  void buildLines() {
    // The bands built here are bound to L, Q and LongText and serve for every line; printing a
    // line means filling those members and calling Print.
    Detail = Rpt.addDetail("CONTINUATIONDETAIL", 180);
    str(Detail, 156, 0, 400, "@s6", Source::of(L.PhaseNumber));
    str(Detail, 594, 0, 1500, "@s30", Source::of(Q.Description));
    if (layout_ == Layout::Quantity) {
      const bool zeros = DRAW.PrintZeros == 1;
      const char* amt = zeros ? "@n-15.2" : "@n-15.2B";
      const char* units = zeros ? "@n-15.2" : "@n-15.2b";
      // The quantity line splits each work column into units and amount.
      struct Field {
        int32_t x, w;
        const char* picture;
        Source source;
      };
      // The two-part columns share the width of one heading. Column F begins at 4710: its units
      // take 290 and end at 5000, and its amount runs from 5040 to 5560, inside the heading's end
      // at 5610.
      const Field fields[] = {
          {2150, 650, amt, Source::of(Q.ContractUnits)},
          // The price and its unit read as one ("12.50/EA"): one text, so they never part
          // or run together.
          {2870, 870, "@s30", Source::of(Q.ContractUnitString)},
          {3790, 850, amt, Source::of(Q.ContractAmount)},
          {4710, 290, units, Source::of(Q.PriorUnits)},
          {5040, 520, amt, Source::of(Q.PriorBilled)},
          {5630, 290, units, Source::of(Q.CurrentUnits)},
          {5960, 520, amt, Source::of(Q.CurrentBilled)},
          {6550, 850, amt, Source::of(Q.CurrentStoredMaterial)},
          {7470, 370, amt, Source::of(L.UnitsToDate)},
          {7880, 630, amt, Source::of(L.BilledToDate)},
          {8590, 440, "@n-8~%~b", Source::of(L.CompletedPercent)},
          {9110, 850, amt, Source::of(L.BalanceToFinish)},
      };
      for (const Field& f : fields) money(Detail, f.x, 0, f.w, f.picture, f.source);
    } else {
      // Columns C to K of the line, in the order of columns().
      const Source values[] = {Source::of(Q.ContractAmount), Source::of(Q.PriorBilled),
                               Source::of(Q.CurrentBilled),  Source::of(Q.CurrentStoredMaterial),
                               Source::of(L.BilledToDate),   Source::of(L.CompletedPercent),
                               Source::of(L.BalanceToFinish), Source::of(L.Retainage),
                               Source::of(L.PreviousBillings), Source::of(L.AmountDue)};
      // With twelve columns i runs from 2 to 11 and picks values[0] to values[9]. A longer column
      // table would read past the array unless a source is added too.
      lineColumns(Detail, false, [&](int i) { return values[i - 2]; });
    }
    // A second line band, used by printLine in place of Detail. It has the original contract and
    // the change orders before the total contract value.
    if (changeOrderCols_) {
      DetailCO = Rpt.addDetail("CONTINUATIONDETAILCO", 180);
      str(DetailCO, 156, 0, 400, "@s6", Source::of(L.PhaseNumber));
      str(DetailCO, 594, 0, 1300, "@s30", Source::of(Q.Description));
      // Columns C to L of the change-order line.
      const Source values[] = {Source::of(Q.OriginalContract), Source::of(Q.ChangeOrders),
                               Source::of(Q.ContractAmount),   Source::of(Q.PriorBilled),
                               Source::of(Q.CurrentBilled),    Source::of(Q.CurrentStoredMaterial),
                               Source::of(L.BilledToDate),     Source::of(L.CompletedPercent),
                               Source::of(L.BalanceToFinish),  Source::of(L.Retainage)};
      lineColumns(DetailCO, false, [&](int i) { return values[i - 2]; });
    }
    TextDetail = Rpt.addDetail("TEXTDETAIL", 180);
    // Kept within the description column, so a long text wraps there instead of running under the
    // figures; the column is narrower beside the change-order columns.
    Rpt.addText(TextDetail, "", {594, 0, changeOrderCols_ ? 1167 : 1500, 170}, Source::of(LongText));
    // An empty band of one line's height, printed between the contract total and the first change
    // order.
    Space = Rpt.addDetail("SPACE", 180);
    ContractTotals = totalsBand("CONTRACTTOTALS", "Contract Total", 'T');
    ChangeOrderTotals = totalsBand("CHANGEORDERTOTALS", "Change Orders Total", 'C');
    // The grand total has a fixed place at the foot of the grid rather than following the last
    // line, so it stands at the same height however many lines are printed. setUp moves it for a
    // preprinted form.
    Totals = Rpt.addFixedDetail("CONTINUATIONTOTALS", {0, 7750, 10000, 400});
    totalsColumns(Totals, 'G');
    // Named because setUp hides the caption on a preprinted form.
    lbl(Totals, 594, 0, 1300, "Grand Total", true).name = "?GrandTotalText";
    grandCompany();
  }

  // The company under the grand total, within the description column: the column rules run
  // down to the grid's foot, 390 under the band's top. A name too wide for one line goes on
  // two of a smaller print.
  void grandCompany() {
    // The room ends 30 before the rule of the first figure column. With that column at 2150 the
    // rule is at 2110, and the width is 2110 - 30 - 594 = 1486.
    const int32_t x = 594, ruleAfter = (layout_ == Layout::Quantity ? 2150 : colX(columns()[2])) - 40;
    const int32_t w = ruleAfter - 30 - x;
    const Source name = Source::function([] { return Value(companyName()); });
    report::TextMeasure measure;
    // Measured while the report is built, so the company name has to be set before the object is
    // constructed.
    if (measure.width(Rpt.defaultFont, companyName()) <= w) {
      str(Totals, x, 200, w, "@s40", name).name = "?GrandCompany";
      return;
    }
    report::Control& two = Rpt.addText(Totals, "?GrandCompany", {x, 165, w, 220}, name, false);
    two.font = Rpt.defaultFont;
    two.font.size = 7;
  }

  // Builds a subtotal band and returns its id. The band is 230 high, more than a line's 180, to
  // make room for the rule at 10 above the figures at 40.
  Id totalsBand(const char* name, const char* caption, char kind) {
    const Id b = Rpt.addDetail(name, 230);
    // A rule over the figures, from the first figure column to the end of the last one.
    const std::vector<Col> cols = columns();
    int32_t from = colX(cols[2]), to = from;
    // Takes the right end of the last column actually shown, so the rule is shorter when the extra
    // columns are off.
    for (const Col& c : cols)
      if (!c.extraOnly || extra_) to = std::max(to, colX(c) + c.w);
    Rpt.addHRule(b, {from, 10}, to - from);
    lbl(b, 594, 40, 1500, caption);
    totalsColumns(b, kind, 40);
    return b;
  }

  // The figures of a totals line: 'T' the original schedule, 'C' the change orders, 'G' the
  // grand total.
  void totalsColumns(Id b, char kind, int32_t y = 0) {
    using P = PrintFigures;
    // Shortens the table reads below: a member pointer becomes a source that looks into PRINT when
    // it prints.
    const auto f = [](Decimal P::*m) { return fig(m); };
    if (layout_ == Layout::Quantity) {
      struct Q3 {
        int32_t x, w;
        Decimal P::*t, P::*c, P::*g;
      };
      // The places repeat those of the quantity line in buildLines, and the two lists must be
      // changed together or the totals leave their columns. Units and unit price at the left have
      // no total.
      const Q3 q[] = {
          {3790, 850, &P::CtContractSum, &P::NtChgChangeOrder, &P::ContractSumToDate},
          {4710, 290, &P::CtPreviousQty, &P::CoPreviousQty, &P::TotPreviousQty},
          {5040, 520, &P::CtPreviousApplys, &P::CoPreviousApplys, &P::TotPreviousApplys},
          {5630, 290, &P::CtCurrentQty, &P::CoCurrentQty, &P::TotCurrentQty},
          {5960, 520, &P::CtThisApply, &P::CoThisApply, &P::TotalThisApply},
          {6550, 850, &P::CtCurrentStoredMaterial, &P::CoCurrentStoredMaterial, &P::TotCurrentStoredMaterial},
          {7470, 370, &P::CtUnitsToDate, &P::CoUnitsToDate, &P::TotUnitsToDate},
          {7880, 630, &P::CtCompStoredToDate, &P::CoCompStoreToDate, &P::TotCompStoreToDate},
          {8590, 440, &P::CtPerComplete, &P::CoPerComplete, &P::TotPerComplete},
          {9110, 850, &P::CtBalanceToFinish, &P::CoBalanceToFinish, &P::TotBalanceToFinish},
      };
      for (const Q3& c : q)
        money(b, c.x, y, c.w, c.x == 8590 ? "@n-8~%~" : "@n-15.2",
              f(kind == 'T' ? c.t : kind == 'C' ? c.c : c.g));
      return;
    }
    const std::vector<Col> cols = columns();
    const auto at = [&](int i, Decimal P::*m, const char* picture) {
      const Col& c = cols[static_cast<std::size_t>(i)];
      // Without the extras these two figures have no column, so nothing is added for them.
      if (c.extraOnly && !extra_) return;
      money(b, colX(c), y, c.w - kInset, picture, f(m));
    };
    const char* n = "@n-15.2";
    const char* pct = layout_ == Layout::FillIn ? "@n-8.2~%~" : "@n-8~%~";
    // Moves the shared figures past the two added columns: the contract sum, i of 0, goes to
    // column 2 in the plain table and to column 4, the total contract value, in the change-order
    // table.
    const int shift = changeOrderCols_ ? 2 : 0;  // the change-order columns' C and D
    if (changeOrderCols_ && kind == 'G') {
      // The grand total fills them: the original contract and the net change by change orders.
      at(2, &P::OriginalContractSum, n);
      at(3, &P::NtChgChangeOrder, n);
    }
    struct S {
      Decimal P::*t, P::*c, P::*g;
    };
    // In the order of the figure columns, from the contract value to the amount due. Entry 5 is
    // the percentage, and the loop relies on that index for its picture.
    const S s[] = {
        {&P::CtContractSum, &P::NtChgChangeOrder, &P::ContractSumToDate},
        {&P::CtPreviousApplys, &P::CoPreviousApplys, &P::TotPreviousApplys},
        {&P::CtThisApply, &P::CoThisApply, &P::TotalThisApply},
        {&P::CtCurrentStoredMaterial, &P::CoCurrentStoredMaterial, &P::TotCurrentStoredMaterial},
        {&P::CtCompStoredToDate, &P::CoCompStoreToDate, &P::TotCompStoreToDate},
        {&P::CtPerComplete, &P::CoPerComplete, &P::TotPerComplete},
        {&P::CtBalanceToFinish, &P::CoBalanceToFinish, &P::TotBalanceToFinish},
        {&P::CtRetainage, &P::CoRetainage, &P::TotRetainage},
        {&P::CtPreviousBillings, &P::CoPreviousBillings, &P::TotPreviousBillings},
        {&P::CtAmountDue, &P::CoAmountDue, &P::TotAmountDue},
    };
    for (int i = 0; i < 10; ++i) {
      const int col = i + 2 + shift;
      // Ends the loop where the table has no such column. With the change-order columns i of 8
      // would be column 12 of a table whose last index is 11, so the two billing figures are left
      // out.
      if (col >= static_cast<int>(cols.size())) break;
      // The previous billings and the amount due: on the grand total a zero in them prints blank
      // unless PrintZeros is 1.
      const bool last = i >= 8;
      at(col, kind == 'T' ? s[i].t : kind == 'C' ? s[i].c : s[i].g,
         i == 5 ? pct : (kind == 'G' && last && DRAW.PrintZeros != 1 ? "@n-15.2b" : n));
    }
  }

  // ---- the run

  void setUp() {
    // Output name and request flags are reset for this run before the first band prints, so
    // nothing an earlier report asked for carries over.
    PDFFILENAME = ar::userOutputFile("Draw Application.pdf");
    EMAILME = 0;
    ar::PDFRequestFlag = 0;
    EXPORTME = 0;
    // The marks shown by the values-only cover are taken from the job's flags here, before any
    // cover is printed.
    for (auto [mark, flag] : {std::pair{&LocOwner, JCH.DistOwner}, {&LocArchitect, JCH.DistArchitect},
                              {&LocContractor, JCH.DistContractor}, {&LocOther1, JCH.DistOther1},
                              {&LocOther2, JCH.DistOther2}})
      *mark = flag != 0 ? "x" : "";
    if (layout_ == Layout::Standard && JCH.AIAPrintArchitect == 3) {
      // A preprinted form: the four heading values in place of the heading, the lines and
      // the grand total where the form has them, all moved by the form's margins.
      const int32_t x = static_cast<int32_t>((Decimal(DRAW.FillInXPos) * Decimal(1000)).toInt64());
      const int32_t y = static_cast<int32_t>((Decimal(DRAW.FillInYPos) * Decimal(1000)).toInt64());
      // The ordinary heading is hidden control by control rather than with the form, because the
      // four values to be shown belong to the same form.
      for (Id c : HeadStandardCtls) Rpt.hide(c);
      for (Id c : HeadFillInCtls) {
        Rpt.unhide(c);
        const Rect at = Rpt.rect(c);
        // The form starts at 500, 500, which is taken off again: a margin of 0.5 leaves the values
        // where they were built, and 0.75 moves them by 250.
        Rpt.setPosition(c, at.x + x - 500, at.y + y - 500);
      }
      // The lines begin 2625 below the top margin and the grand total stands at 6750 below it;
      // with a margin of 0.5 that is 3125 and 7250.
      Rpt.setDetailArea({x, y + 2625, 11000, 4000});
      Rpt.setPosition(Totals, 0, y + 6750);
      Rpt.hide(Rpt.find("?GrandTotalText"));
      Rpt.hide(Rpt.find("?GrandCompany"));
    }
  }

  // The print pass, once per run.
  void printPass() {
    // Comes before the covers, because printCover also writes the workbook's cover and can do so
    // only in an open workbook.
    startSheet();
    const int version = JCH.AIAPrintArchitect;
    if (layout_ == Layout::Standard) {
      // The designer cover (version 2) is the caller's; version 3 prints on a preprinted form,
      // moved by the form's margins.
      if (version == 0 || version == 1) printCover(version == 1 ? Cover2 : Cover, version);
      if (version == 3) {
        // setUp has already moved the detail area to the same left margin, so the difference is 0
        // for x, while y takes the full top margin.
        const Decimal x = Decimal(DRAW.FillInXPos) * Decimal(1000), y = Decimal(DRAW.FillInYPos) * Decimal(1000);
        Rpt.setPosition(CoverFillIn, static_cast<int32_t>(x.toInt64()) - Rpt.detailArea().x,
                        static_cast<int32_t>(y.toInt64()));
        // The -1 keeps printCover from writing a workbook cover for the values-only form.
        printCover(CoverFillIn, -1);
      }
    } else if (layout_ == Layout::Quantity) {
      // The designer cover printed before this report is the application's one cover.
      if (version != 2) printCover(version == 0 ? Cover : Cover2, version == 0 ? 0 : 1);
    } else if (fillInCover()) {
      // The standard form's cover, values alone or the adviser's, is page 1 as on the others.
      printCover(version == 1 ? Cover2 : CoverFillIn, version);
    }
    // The queue is copied (its entries count from 1) and the copy is sorted, so the order the
    // caller left in PhaseQueue is not disturbed.
    std::vector<PhaseLine> lines;
    for (int i = 1; i <= RECORDS(PhaseQueue); ++i) {
      GET(PhaseQueue, i);
      lines.push_back(PhaseQueue.buffer());
    }
    // Sorted by CO first and by SortID within it; the stable sort keeps the queue's order for
    // equal keys. The loop below needs the entries with a CO of 2 after the others, as it passes
    // from schedule to change orders just once.
    std::stable_sort(lines.begin(), lines.end(), [](const PhaseLine& a, const PhaseLine& b) {
      return a.CO != b.CO ? a.CO < b.CO : a.SortID < b.SortID;
    });
    bool coPrinted = false, second = false;
    for (const PhaseLine& e : lines) {
      // The bands read Q, so the entry is copied there before anything of it prints.
      Q = e;
      // The first change order closes the schedule with its total and one empty row, on paper and
      // in the workbook alike. Without change orders neither subtotal is printed, and the grand
      // total follows the lines directly.
      if (!second && e.CO == 2) {
        second = true;
        printTotals(ContractTotals, 'T');
        sheet_.advance(headingWriter());
        Print(Space);
      }
      // Text lines are handled this way in the schedule part only; in the change-order part an
      // entry prints as an ordinary line.
      if (!second && e.TextFlag != 0) {
        printText();
        continue;
      }
      if (second) coPrinted = true;
      printLine();
    }
    if (coPrinted) printTotals(ChangeOrderTotals, 'C');
    grandTotal();
  }

  // The standard-form layout prints a cover of its own for the standard and adviser versions.
  bool fillInCover() const {
    return layout_ == Layout::FillIn && DRAW.BlankForm == 0 && (JCH.AIAPrintArchitect == 0 || JCH.AIAPrintArchitect == 1);
  }

  // A cover alone on its page (without the continuation heading), then, for the standard
  // and adviser covers (version 0 or 1), the workbook's cover sheet.
  void printCover(Id band, int version) {
    // The heading form is off only while the cover prints and comes back at once, since the
    // continuation pages that follow depend on it.
    const Id form = Rpt.form();
    Rpt.hide(form);
    Print(band);
    Rpt.unhide(form);
    if (version == 0 || version == 1) coverSheet(version);
  }

  // Derives the printed values from Q, which must be set first. With 400 billed before, 100 now
  // and 50 stored, 550 is complete to date; on a contract of 1000 that is 55.00% with 450 to
  // finish. Units to date leave stored material out.
  void lineValues() {
    L.PhaseNumber = std::to_string(Q.PhaseNumber);
    L.BilledToDate = Decimal(Q.PriorBilled) + Decimal(Q.CurrentBilled) + Decimal(Q.CurrentStoredMaterial);
    L.UnitsToDate = Decimal(Q.PriorUnits) + Decimal(Q.CurrentUnits);
    L.CompletedPercent = percentOf(L.BilledToDate, Q.ContractAmount);
    L.BalanceToFinish = Decimal(Q.ContractAmount) - Decimal(L.BilledToDate);
    L.Retainage = Decimal(Q.CurrentRetainage) + Decimal(Q.PriorRetainage);
    L.PreviousBillings = Q.PreviousBillings;
    L.AmountDue = Q.AmountDue;
  }

  void printLine() {
    // The order counts: both the band and the workbook row read what lineValues has just computed.
    lineValues();
    Print(changeOrderCols_ ? DetailCO : Detail);
    lineRow();
  }

  void printText() {
    // The queue entry carries only a flag for the text, so the phase record is read for the text
    // itself. A local record is used, which leaves the shared phase buffer and the walk over it
    // alone.
    JCPHASE_Rec p;
    CLEAR(p);
    (void)db::find(p, &JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = Q.RecordID; });
    LongText = p.Text.clip();
    Print(TextDetail);
    // The row is advanced before the position is read, or the text would overwrite the row above.
    sheet_.advance(headingWriter());
    if (!sheet_.open()) return;
    // The standard layout puts the text in the description column B, the other two start it in
    // column A.
    const std::string cell = (layout_ == Layout::Standard ? "B" : "A") + std::to_string(sheet_.position().row);
    sheet_.textIf(cell, LongText.clip());
  }

  void printTotals(Id band, char kind) {
    Print(band);
    totalsRow(kind);
  }

  // ---- the spreadsheet

  DrawTemplate templateKind() const {
    // The template follows the job's setting as well as the layout. Code that places cells asks
    // this function again, so it must give the same answer through the whole run.
    if (layout_ == Layout::Quantity) return DrawTemplate::Quantity;
    if (layout_ == Layout::FillIn) return DrawTemplate::FillIn;
    if (layout_ == Layout::Standard && JCH.AIAChangeOrderColumns != 0) return DrawTemplate::ChangeOrder;
    return DrawTemplate::Standard;
  }

  void startSheet() {
    // Set before the start is tried, so finish closes the workbook even when the start does not
    // succeed.
    started_ = true;
    const std::string name = GLO.TEMPPATH.clip() + "/" +
                             safeFileName("Job " + JCH.JobID.clip() + " Draw " + PRINT.AppNo);
    // A workbook that cannot be started does not stop the report: the pages still print, and the
    // row writers check open() first.
    if (!sheet_.start(templateKind(), name)) return;
    // The change-order template's columns L and M are its own: the extra heads never go
    // over them.
    if (!extra_ || layout_ == Layout::Quantity || templateKind() == DrawTemplate::ChangeOrder) return;
    const bool fill = layout_ == Layout::FillIn;
    // The same columns in which sheetColumns places the two extra figures: 11 and 12, K and L, for
    // the standard form, and 12 and 13, L and M, for the standard template.
    const std::string j = fill ? "K" : "L", k = fill ? "L" : "M";
    // Sheet 1 is the cover, so the continuation sheets begin at 2.
    for (int s = 2; s <= sheet_.lastTemplateSheet(); ++s) extraHeads(s, j, k);
  }

  void extraHeads(int s, const std::string& j, const std::string& k) {
    // Gives the template two more columns: letters in row 8, captions in row 9 and borders down to
    // row 36, the row that takes the grand total. The range has to follow if that row ever moves.
    spreadsheet::Excel& x = sheet_.excel();
    const bool fill = layout_ == Layout::FillIn;
    sheet_.select(s);
    sheet_.text(j + "8", "J");
    sheet_.text(k + "8", "K");
    sheet_.text(j + "9", fill ? "PREVIOUS BILLINGS" : "Previous Billings");
    sheet_.text(k + "9", fill ? "AMOUNT DUE (G1-J)" : "Amount Due (G1-J)");
    sheet_.box(j + "8");
    sheet_.box(k + "8");
    using E = spreadsheet::Excel;
    x.SetCellBorders(j + "9:" + j + "36", E::EdgeRight, E::Continuous, E::Thin);
    x.SetCellBorders(k + "9:" + k + "36", E::EdgeRight, E::Continuous, E::Thin);
    x.SetCellBorders(j + "10:" + k + "10", E::EdgeBottom, E::Continuous, E::Thin);
    x.SetCellBorders(j + "36:" + k + "36", E::EdgeTop, E::Continuous, E::Thin);
    x.SetCellBorders(j + "36:" + k + "36", E::EdgeBottom, E::Continuous, E::Thin);
    x.SetCellBorders(j + "1:" + k + "1", E::EdgeBottom, E::LineNone, E::Thin);
  }

  // The heads of a continuation sheet (the one selected).
  void writeHeading() {
    // The blocks stand in different columns in each template, so three letters are chosen first
    // and the row numbers are shared.
    const bool co = templateKind() == DrawTemplate::ChangeOrder;
    const bool qty = layout_ == Layout::Quantity;
    const std::string from = qty ? "E" : co ? "E" : "D", project = qty ? "I" : co ? "H" : "G",
                      app = qty ? "N" : co ? "M" : "K";
    const PrintFigures& f = PRINT;
    sheet_.text("B2", ARC.CustomerName.clip());
    sheet_.text("B3", f.OwnerOne);
    sheet_.text("B4", f.OwnerTwo);
    sheet_.text("B5", f.OwnerThree);
    sheet_.text(from + "2", companyName());
    sheet_.text(from + "3", f.FromOne);
    sheet_.text(from + "4", f.FromTwo);
    sheet_.text(from + "5", f.FromThree);
    sheet_.text(project + "2", f.JobNumberName);
    sheet_.text(app + "2", PRINT.AppNo);
    // The dates go through textIf, unlike the plain texts around them, as an unset date has
    // nothing to show.
    sheet_.textIf(app + "3", sheetDate(DRAW.ApplicationDate));
    sheet_.textIf(app + "4", sheetDate(JCH.AIAEndDate));
    sheet_.textIf(app + "5", sheetDate(JCH.ArchitectContractDate));
    sheet_.text(app + "6", JCH.ArchitectJobNo.clip());
  }
  // Returns the writer that suits the layout as a callback. It captures this, so it must not be
  // kept beyond the life of the report object. advance receives it with each new row, and
  // coverSheet calls it directly.
  std::function<void()> headingWriter() {
    if (layout_ == Layout::FillIn) return [this] { fillInHeading(); };
    return [this] { writeHeading(); };
  }
  void fillInHeading() {
    sheet_.text("H2", PRINT.AppNo);
    sheet_.textIf("H3", sheetDate(DRAW.ApplicationDate));
    sheet_.textIf("H4", sheetDate(JCH.AIAEndDate));
    sheet_.text("H5", JCH.ArchitectJobNo.clip());
    sheet_.text("H6", PRINT.JobNumberName);
  }

  // Where a cover sheet puts what it shows: the standard workbook's cover and the standard
  // form's, each written once by coverCells().
  struct CoverText {
    const char* cell;
    // A plain function pointer rather than a value: the tables are built once, while the text must
    // be read again for each application.
    std::string (*value)();
  };
  struct CoverFigure {
    const char* cell;
    // Member pointer into PrintFigures, applied to PRINT when the cover is written.
    Decimal PrintFigures::*figure;
  };
  struct CoverLayout {
    const char* contractFor;                    // before the building's description in A12
    std::vector<CoverText> always;              // written as they are
    std::vector<CoverText> whenGiven;           // written when not blank (the dates)
    std::vector<std::pair<const char*, const char*>> adviserCaptions;
    const char *owner, *architect, *contractor;  // the distribution marks
    const char *other1, *other1Text, *other2, *other2Text;
    std::vector<CoverFigure> figures;
  };

  // These small functions exist for the cover tables, whose entries need something that can be
  // called without an object.
  static std::string appNo() { return PRINT.AppNo; }
  static std::string jobNo() { return JCH.ArchitectJobNo.clip(); }
  static std::string applicationDate() { return sheetDate(DRAW.ApplicationDate); }
  static std::string endDate() { return sheetDate(JCH.AIAEndDate); }
  static std::string contractDate() { return sheetDate(JCH.ArchitectContractDate); }
  static std::string state() { return JCH.AIAState.clip(); }
  static std::string county() { return JCH.AIACounty.clip(); }

  static const CoverLayout& coverLayout(bool fillIn) {
    using P = PrintFigures;
    // Both tables are static and hold cells and ways to get the values, never the values, so
    // reports of different jobs can share them.
    static const CoverLayout standard{
        "Contract For: ",
        {{"M5", appNo}, {"R5", jobNo}, {"P20", companyName}, {"O22", state}, {"O23", county}},
        {{"M3", applicationDate}, {"Q3", endDate}, {"S3", contractDate}},
        {{"E7", "Via Construction Manager:"},
         {"E10", "Via Architect:"},
         {"L29", "Construction Manger and Architect Certification"}},
        "O7", "O9", "O11", "S7", "T7", "S9", "T9",
        {{"H16", &P::OriginalContractSum}, {"H17", &P::NtChgChangeOrder}, {"H18", &P::ContractSumToDate},
         {"H19", &P::TotCompStoreToDate}, {"C21", &P::PercentOfCompletedWork}, {"G21", &P::RetainageA},
         {"C22", &P::PercentOfStoredMateial}, {"G22", &P::RetainageB}, {"G23", &P::TotRetainage},
         {"H24", &P::TotEarnLessRetain}, {"H25", &P::PreviousCertificates}, {"H26", &P::CurrentPayment},
         {"H27", &P::BalanceToFinishPlusRetainage}, {"E30", &P::PrevAdd}, {"H30", &P::PrevDed},
         {"E31", &P::CurrentAdd}, {"H31", &P::CurrentDed}, {"E32", &P::TotalAdd}, {"H32", &P::TotalDed},
         {"E33", &P::NtChgChangeOrder}}};
    static const CoverLayout form{
        "CONTRACT: ",
        {{"M2", appNo}, {"M7", jobNo}, {"L18", companyName}, {"L19", state}, {"L21", county}},
        {{"M3", applicationDate}, {"M5", endDate}, {"M9", contractDate}},
        {{"E7", "VIA CONSTRUCTION MANAGER:"}, {"E10", "VIA ARCHITECT:"}, {"K28", "CERTIFICATE FOR PAYMENT"}},
        "N3", "N5", "N7", "N9", "O9", "N11", "O11",
        {{"H16", &P::OriginalContractSum}, {"H17", &P::NtChgChangeOrder}, {"H18", &P::ContractSumToDate},
         {"H19", &P::TotCompStoreToDate}, {"C22", &P::PercentOfCompletedWork}, {"G22", &P::RetainageA},
         {"C24", &P::PercentOfStoredMateial}, {"G24", &P::RetainageB}, {"G27", &P::TotRetainage},
         {"H28", &P::TotEarnLessRetain}, {"H30", &P::PreviousCertificates}, {"H32", &P::CurrentPayment},
         {"G34", &P::BalanceToFinishPlusRetainage}, {"E37", &P::PrevAdd}, {"H37", &P::PrevDed},
         {"E39", &P::CurrentAdd}, {"H39", &P::CurrentDed}, {"E40", &P::TotalAdd}, {"H40", &P::TotalDed},
         {"E41", &P::NtChgChangeOrder}}};
    return fillIn ? form : standard;
  }

  // Fills the cover and then the heads of the continuation sheets. Sheets are addressed through
  // the current selection, so each select must come before the writes meant for it.
  void coverSheet(int version) {
    if (!sheet_.open()) return;
    sheet_.select(1);
    coverCells(coverLayout(layout_ == Layout::FillIn), version == 1);
    // Covers whichever is greater, the template's sheets or the sheets the workbook has now.
    for (int s = 2; s <= std::max(sheet_.lastTemplateSheet(), sheet_.excel().WorksheetCount()); ++s) {
      sheet_.select(s);
      headingWriter()();
      sheet_.excel().SelectCells("A1");
    }
    // Ends on the first cell of the cover, which leaves the cover as the selected sheet.
    sheet_.select(1);
    sheet_.excel().SelectCells("A1");
  }

  void coverCells(const CoverLayout& c, bool adviser) {
    const PrintFigures& f = PRINT;
    // The owner, the contractor and the project, where both covers have them.
    const std::pair<const char*, std::string> blocks[] = {
        {"B3", ARC.CustomerName.clip()}, {"B4", f.OwnerOne},   {"B5", f.OwnerTwo},      {"B6", f.OwnerThree},
        {"B8", companyName()},           {"B9", f.FromOne},    {"B10", f.FromTwo},      {"B11", f.FromThree},
        {"F3", JCH.JobName.clip()},      {"F4", f.ProjectOne}, {"F5", f.ProjectTwo},    {"F6", f.ProjectThree}};
    for (const auto& [cell, value] : blocks) sheet_.text(cell, value);
    // Without a description A12 is not touched, so no caption is written with nothing behind it.
    if (!JCH.BuildingDescription.clip().empty())
      sheet_.text("A12", c.contractFor + JCH.BuildingDescription.clip());
    if (adviser) {
      // The adviser edition has no template of its own: its captions are written over those of the
      // shared cover sheet.
      for (const auto& [cell, caption] : c.adviserCaptions) sheet_.text(cell, caption);
      sheet_.text("F8", JCH.GeneralContractorName.clip());
      sheet_.text("F11", JCH.ArchitectName.clip());
    } else {
      sheet_.text("F8", JCH.ArchitectName.clip());
      sheet_.text("F9", f.ViaOne);
      sheet_.text("F10", f.ViaTwo);
      sheet_.text("F11", f.ViaThree);
    }
    for (const CoverText& t : c.always) sheet_.text(t.cell, t.value());
    for (const CoverText& t : c.whenGiven) sheet_.textIf(t.cell, t.value());
    if (JCH.DistOwner) sheet_.text(c.owner, "X");
    if (JCH.DistArchitect) sheet_.text(c.architect, "X");
    if (JCH.DistContractor) sheet_.text(c.contractor, "X");
    // The two free distribution entries: when one is set, it gets its mark, its description and a
    // box around the mark.
    const std::tuple<Byte, const char*, const char*, std::string> others[] = {
        {JCH.DistOther1, c.other1, c.other1Text, JCH.DistOther1Desc.clip()},
        {JCH.DistOther2, c.other2, c.other2Text, JCH.DistOther2Desc.clip()}};
    for (const auto& [on, mark, text, value] : others) {
      if (!on) continue;
      sheet_.text(mark, "X");
      sheet_.text(text, value);
      sheet_.box(mark);
    }
    // number is used here, where the continuation rows use numberIf.
    for (const CoverFigure& n : c.figures) sheet_.number(n.cell, f.*n.figure);
  }

  // The cell in the given column of the current row; it has to be asked again after each advance.
  std::string cellAt(int column) const { return spreadsheet::columnName(column) + std::to_string(sheet_.position().row); }

  // A row of the continuation sheet, a line's or a total's, and the columns each layout puts
  // its figures in: one table per layout, written by writeRow for the lines and the totals
  // alike (a figure a row does not have is 0, and a 0 is left out).
  struct SheetRow {
    Decimal units, original, changes, contract, prevUnits, prev, curUnits, cur, stored, unitsToDate, toDate, percent,
        balance, retainage, prevBillings, due;
    std::string unitString;
  };
  struct SheetColumn {
    // Describes one cell of a row. text is tried first, then percent, and otherwise the figure is
    // written as a number; an entry with text has no figure.
    int column;
    Decimal SheetRow::*figure = nullptr;
    const char* percent = nullptr;  // a percentage, written as text in this picture
    bool extraOnly = false;         // the two extra columns
    std::string SheetRow::*text = nullptr;
  };
  const std::vector<SheetColumn>& sheetColumns(bool changeOrderColumns) const {
    using R = SheetRow;
    // Column numbers are those of the template: 3 is C. These tables and the heads in the
    // templates have to agree, as nothing checks them against each other.
    static const std::vector<SheetColumn> quantity{
        {3, &R::units},      {4, nullptr, nullptr, false, &R::unitString},
        {5, &R::contract},   {6, &R::prevUnits},
        {7, &R::prev},       {8, &R::curUnits},
        {9, &R::cur},        {10, &R::stored},
        {11, &R::unitsToDate}, {12, &R::toDate},
        {13, &R::percent, "@n5~%~"}, {14, &R::balance}};
    static const std::vector<SheetColumn> form{
        {3, &R::contract},  {4, &R::prev},    {5, &R::cur},      {6, &R::stored},
        {7, &R::toDate},    {8, &R::percent, "@n7.2~%~"},       {9, &R::balance},
        {10, &R::retainage}, {11, &R::prevBillings, nullptr, true}, {12, &R::due, nullptr, true}};
    static const std::vector<SheetColumn> changeOrders{
        {3, &R::original}, {5, &R::changes}, {6, &R::contract}, {7, &R::prev},   {8, &R::cur},
        {9, &R::stored},   {10, &R::toDate}, {11, &R::percent, "@n6~%~"},        {12, &R::balance},
        {13, &R::retainage}};
    static const std::vector<SheetColumn> standard{
        {3, &R::contract}, {5, &R::prev},    {6, &R::cur},      {7, &R::stored},
        {8, &R::toDate},   {9, &R::percent, "@n6~%~"},         {10, &R::balance},
        {11, &R::retainage}, {12, &R::prevBillings, nullptr, true}, {13, &R::due, nullptr, true}};
    if (layout_ == Layout::Quantity) return quantity;
    if (layout_ == Layout::FillIn) return form;
    return changeOrderColumns ? changeOrders : standard;
  }
  void writeRow(const std::string& row, const SheetRow& r, bool changeOrderColumns) {
    for (const SheetColumn& c : sheetColumns(changeOrderColumns)) {
      if (c.extraOnly && !extra_) continue;
      const std::string cell = spreadsheet::columnName(c.column) + row;
      // The text case must come first, because such an entry has a null figure pointer that the
      // other two cases would follow.
      if (c.text) sheet_.textIf(cell, r.*c.text);
      else if (!c.percent) sheet_.numberIf(cell, r.*c.figure);
      else if (!(r.*c.figure).isZero()) sheet_.text(cell, sheetPercent(r.*c.figure, c.percent));
    }
  }

  // Collects one line from Q, for what the queue holds, and from L, for what was derived.
  // lineValues must have run for the same entry.
  SheetRow lineFigures() const {
    SheetRow r;
    r.units = Q.ContractUnits;
    r.unitString = Q.ContractUnitString.clip();
    r.original = Q.OriginalContract;
    r.changes = Q.ChangeOrders;
    r.contract = Q.ContractAmount;
    r.prevUnits = Q.PriorUnits;
    r.prev = Q.PriorBilled;
    r.curUnits = Q.CurrentUnits;
    r.cur = Q.CurrentBilled;
    r.stored = Q.CurrentStoredMaterial;
    r.unitsToDate = L.UnitsToDate;
    r.toDate = L.BilledToDate;
    r.percent = L.CompletedPercent;
    r.balance = L.BalanceToFinish;
    r.retainage = L.Retainage;
    r.prevBillings = L.PreviousBillings;
    r.due = L.AmountDue;
    return r;
  }

  void lineRow() {
    // Advanced first, so that cellAt and writeRow below work on the new row.
    sheet_.advance(headingWriter());
    if (!sheet_.open()) return;
    sheet_.text(cellAt(1), L.PhaseNumber.clip());
    sheet_.text(cellAt(2), Q.Description.clip());
    writeRow(std::to_string(sheet_.position().row), lineFigures(), templateKind() == DrawTemplate::ChangeOrder);
  }

  // The figures of a totals row: 'T' the original schedule, 'C' the change orders, 'G' the
  // grand total, in the columns of a line.
  SheetRow totalFigures(char kind) const {
    using P = PrintFigures;
    struct Kinds {
      Decimal P::*t, P::*c, P::*g;
      Decimal SheetRow::*to;
    };
    // Ties each total to the row figure it belongs under, once for each kind, so writeRow can
    // treat a total like a line. The unit quantity and the unit price are not listed and stay
    // empty.
    static const Kinds kinds[] = {
        {&P::CtContractSum, &P::NtChgChangeOrder, &P::ContractSumToDate, &SheetRow::contract},
        {&P::CtPreviousQty, &P::CoPreviousQty, &P::TotPreviousQty, &SheetRow::prevUnits},
        {&P::CtPreviousApplys, &P::CoPreviousApplys, &P::TotPreviousApplys, &SheetRow::prev},
        {&P::CtCurrentQty, &P::CoCurrentQty, &P::TotCurrentQty, &SheetRow::curUnits},
        {&P::CtThisApply, &P::CoThisApply, &P::TotalThisApply, &SheetRow::cur},
        {&P::CtCurrentStoredMaterial, &P::CoCurrentStoredMaterial, &P::TotCurrentStoredMaterial, &SheetRow::stored},
        {&P::CtUnitsToDate, &P::CoUnitsToDate, &P::TotUnitsToDate, &SheetRow::unitsToDate},
        {&P::CtCompStoredToDate, &P::CoCompStoreToDate, &P::TotCompStoreToDate, &SheetRow::toDate},
        {&P::CtPerComplete, &P::CoPerComplete, &P::TotPerComplete, &SheetRow::percent},
        {&P::CtBalanceToFinish, &P::CoBalanceToFinish, &P::TotBalanceToFinish, &SheetRow::balance},
        {&P::CtRetainage, &P::CoRetainage, &P::TotRetainage, &SheetRow::retainage},
        {&P::CtPreviousBillings, &P::CoPreviousBillings, &P::TotPreviousBillings, &SheetRow::prevBillings},
        {&P::CtAmountDue, &P::CoAmountDue, &P::TotAmountDue, &SheetRow::due},
    };
    const PrintFigures& f = PRINT;
    SheetRow r;
    for (const Kinds& k : kinds) r.*k.to = f.*(kind == 'T' ? k.t : kind == 'C' ? k.c : k.g);
    // Set for each kind of total, but only the change-order table has columns for these two.
    r.original = f.OriginalContractSum;
    r.changes = f.NtChgChangeOrder;
    return r;
  }

  void totalsRow(char kind) {
    // Like a line, a subtotal takes the next free row; the grand total does not, as grandTotal
    // names its row itself.
    sheet_.advance(headingWriter());
    if (!sheet_.open()) return;
    const std::string row = std::to_string(sheet_.position().row);
    writeTotals(kind, row);
    // A rule over the figures of the subtotal rows.
    const int last = layout_ == Layout::Quantity ? 14 : layout_ == Layout::FillIn ? (extra_ ? 12 : 10)
                     : templateKind() == DrawTemplate::ChangeOrder ? 13 : (extra_ ? 13 : 11);
    sheet_.excel().SetCellBorders("C" + row + ":" + spreadsheet::columnName(last) + row, spreadsheet::Excel::EdgeTop,
                                  spreadsheet::Excel::Continuous, spreadsheet::Excel::Thin);
  }

  // The row comes as an argument because the subtotals stand at the current row and the grand
  // total always in row 36.
  void writeTotals(char kind, const std::string& row) {
    const char* caption = kind == 'T' ? "    Contract Total" : kind == 'C' ? "    Change Orders Total" : "Grand Total";
    sheet_.text(spreadsheet::columnName(2) + row, caption);
    // Only the grand total fills the change-order template's own columns.
    writeRow(row, totalFigures(kind), templateKind() == DrawTemplate::ChangeOrder && kind == 'G');
  }

  void grandTotal() {
    Print(changeOrderCols_ && TotalsCO ? TotalsCO : Totals);
    sheet_.advance(headingWriter());
    if (!sheet_.open()) return;
    // The foot row of the continuation sheet, the same one extraHeads closes with a border,
    // whatever row the lines have reached.
    writeTotals('G', "36");
    if (layout_ == Layout::Quantity) {
      sheet_.pageLabels("O1", "N1", 7);
      return;
    }
    // The label goes above the last column in use, so it moves out to M when the standard template
    // is widened or the change-order template is used.
    const bool wide = extra_ || templateKind() == DrawTemplate::ChangeOrder;
    if (layout_ == Layout::FillIn) sheet_.pageLabels("O1", extra_ ? "L1" : "J1");
    else sheet_.pageLabels("O1", wide ? "M1" : "K1");
  }

  // ---- the blank form

  void blankForm() {
    // Prints the form without data, in steps that depend on each other: hide or empty everything
    // that would show a value, then open the workbook, then print a cover and one continuation
    // page.
    PDFFILENAME = ar::userOutputFile("Blank Draw Form.pdf");
    EMAILME = 0;
    ar::PDFRequestFlag = 0;
    for (Id c : {Cover, Cover2}) {
      for (Id ctl : Rpt.band(c).controls) {
        const report::Control& k = Rpt.control(ctl);
        // The figures go (right-aligned values), the captions stay whatever their alignment.
        const bool figure = k.align == HAlign::Right && k.source.kind() != Source::Kind::Text;
        if (k.kind == report::ControlKind::String && (figure || k.name.starts_with("?Cover")))
          Rpt.hide(ctl);
      }
    }
    Rpt.hide(Rpt.find("?GrandCompany"));
    // A blank form is numbered by hand: its page labels read "Page    of", with no count.
    for (const char* label : {"?PageOfCover", "?PageOfAdviser", "?PageOfFillIn", "?PageLabel"})
      Rpt.setText(Rpt.find(label), "Page    of");
    for (const char* count : {"?PageCountCover", "?PageCountAdviser", "?PageCountFillIn"}) Rpt.hide(Rpt.find(count));
    // The captions stay, but the job, phase and customer buffers the controls read are emptied, so
    // names, dates and marks print as blanks. This comes after the constructor, which takes its
    // choice of columns from the job.
    CLEAR(JCH);
    CLEAR(JCP);
    CLEAR(ARC);
    const std::string app = PRINT.AppNo;
    PrintFigures blank;
    blank.AppNo = app;
    // The figures are hidden; the heading blocks print empty.
    PRINT.OwnerOne = PRINT.OwnerTwo = PRINT.OwnerThree = PRINT.FromOne = PRINT.FromTwo = PRINT.FromThree = "";
    PRINT.ViaOne = PRINT.ViaTwo = PRINT.ViaThree = PRINT.ProjectOne = PRINT.ProjectTwo = PRINT.ProjectThree = "";
    PRINT.JobNumberName = "";
    // Assigned in place, not replaced: the line bands stay bound to these two objects.
    L = LineValues{};
    Q = PhaseLine{};
    // A date of 0 is what the heading's date functions turn into an empty text.
    DRAW.ApplicationDate = 0;
    // Set by hand, since startSheet is not used on this path and finish would otherwise skip the
    // workbook.
    started_ = true;
    (void)sheet_.start(layout_ == Layout::Quantity ? DrawTemplate::Quantity
                       : layout_ == Layout::FillIn ? DrawTemplate::FillIn
                                                   : DrawTemplate::Standard,
                       GLO.TEMPPATH.clip() + (layout_ == Layout::Quantity ? "/Job  Draw " : "/Blank Draw Form"));
    sheet_.select(1);
    sheet_.excel().SelectCells("A1");
    // The cover first, then one empty continuation page.
    const Id form = Rpt.form();
    Rpt.hide(form);
    // The adviser's cover has precedence when it was chosen; otherwise the layout decides. As on a
    // filled form, the heading is hidden for this page only.
    Print(DRAW.CoverChoice == 1 ? Cover2 : layout_ == Layout::FillIn ? CoverFillIn : Cover);
    Rpt.unhide(form);
    // One line with emptied values is enough to bring out a continuation page with its heading and
    // rules.
    Print(Detail);
  }
};

void runDrawApplication(Layout layout, const char* procedure, const char* progress) {
  // Declared before the report, so it is destroyed after it: the phase file stays open for as long
  // as the report's view can use it.
  Opened phases(JCPHASE);
  // The empty-result note is this run's own: the next report shows its own again.
  const auto keptTitle = ar::NothingToPrvwTitle;
  // Title and text are saved as a pair and restored together after the run.
  const auto keptText = ar::NothingToPrvwText;
  // The spreadsheet button of an earlier report must not open anything after a run that
  // showed no preview.
  EXPORTME = 0;
  // Constructing the report already reads the job, the figures' settings and the company name, so
  // all of them must be prepared before this point.
  DrawApplication r(layout, procedure, progress);
  r.Run();
  // Must follow Run, because only then is it known whether the spreadsheet button was pressed.
  r.finish();
  ar::NothingToPrvwTitle = keptTitle;
  ar::NothingToPrvwText = keptText;
  // Reported as completed whether or not a page was printed; callers cannot tell an empty run from
  // this value.
  GLOBALRESPONSE = RequestCompleted;
}

}  // namespace

// Expects the job, the print lines and the figures to be ready on this thread and asks for nothing
// itself.
void PrintAIADraw() { runDrawApplication(Layout::Standard, "PrintAIADraw", "P302$PROGRESSWINDOW"); }
void PrintAIADrawFillIn() {
  // The menu opens this print on a thread of its own, where no job's draw has been prepared
  // (the job buffer is the thread's): the job and its application are asked for, and
  // prepared, first.
  if (JCH.JobID.clip().empty()) {
    abc::openProcedure("SelectAIADrawApplication");
    // When no application was selected, the response is left as it came and nothing is printed.
    if (GLOBALRESPONSE != RequestCompleted) return;
  }
  runDrawApplication(Layout::FillIn, "PrintAIADrawFillIn", "P271$PROGRESSWINDOW");
}
// Like PrintAIADraw, it relies on a prepared draw and does not open the selection.
void PrintAIADrawQty() { runDrawApplication(Layout::Quantity, "PrintAIADrawQty", "P99$PROGRESSWINDOW"); }

}  // namespace crv::draws
