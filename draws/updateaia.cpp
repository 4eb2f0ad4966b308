// The draw request form: the continuation sheet of one job's draw in progress with its
// commands, and the cover sheet's printing options.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "draws/drawwork.h"
#include "frame/browselist.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbilldet.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/pickers.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// The position in this array is shared with kTotalColumns, with the Totals member and with the
// values array in refresh(). A total added, dropped or moved here has to be changed in all of
// them, or figures appear under the wrong column.
constexpr const char* kTotals[] = {"?TotalOriginalContract", "?TotalChangeOrders", "?TotalContractAmount",
                                   "?TotalPriorBilled",      "?TotalCurrentBilled", "?TotalStoredMaterial",
                                   "?TotalBilledToDate",     "?TotalBalance",       "?TotalRetainage"};
// The list column (0-based) each total stands under, in the order of kTotals.
constexpr std::size_t kTotalColumns[] = {3, 4, 5, 6, 7, 8, 9, 11, 12};
// Guards these two arrays only. Totals and the values array in refresh() carry a literal size of
// nine that has to follow by hand.
static_assert(std::size(kTotalColumns) == std::size(kTotals));

// "1" for an application number that reads as 0.
void firstApplication() {
  // Needed again after every reload of the job, because a reload puts the table's own value back
  // into JCH.
  if (appNumber(JCH) == 0) JCH.AppNo = "1";
}

// Only empty text gets the default of 0.5. Text that does not begin with a number comes out as 0,
// since atof reports no error.
double margin(const std::string& text) {
  const std::string t = text.empty() ? ".5" : text;
  return std::atof(t.c_str());
}

// Holds the window, its phase list and the commands together. The work happens on the global
// buffers: JCH is the job, JCP the phase line in hand, DRAW the values passed to and from other
// procedures. Members are constructed in the order they are declared, so BRW1 and ThisWindow,
// which are handed this object, must stay last: ThisWindow's base takes QuickWindow in its
// constructor.
class DrawForm {
 public:
  // The controls are created here, after all members exist. Their ids are plain text that SetUp(),
  // Opened() and TakeFieldEvent() look up again, so renaming one means changing it in each of
  // those places.
  DrawForm() : View1(JCPHASE) {
    // Fields without a column that the code still needs for the selected line: updateButtons()
    // tests ChangeOrderID, Ask() tests TextFlag, and deferCommand() and calculateCommand() pass
    // RecordID on.
    List1.carries(JCP.ChangeOrderID).carries(JCP.COID).carries(JCP.TextFlag).carries(JCP.RecordID)
        .carries(JCP.JobID).carries(JCP.SortID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 640, 300).icon("Ar.ico").resizable();
    Control& sheet = w.sheet("?Sheet").at(4, 4, 632, 270);
    w.within(sheet, [&] {
      w.within(w.tab("?Tab:1", "Continuation Sheet"), [&] {
        w.button("?SendTo", "").at(8, 20, 14, 12).icon("sendto.ico").tip("Send List Contents To...");
        w.list("?List").at(8, 34, 616, 170).imm().from(List1.source()).columns(List1.formats());
        w.prompt("?Prompt12", "Totals:").at(8, 208);
        // Placed under their columns by layoutColumns().
        for (std::size_t i = 0; i < std::size(kTotals); ++i)
          w.string(kTotals[i], Totals[i], "@n-19.2").at(0, 208, 0, 10).right();
        // This button has no onAccepted handler: SetUp() makes it the list's ChangeControl, so
        // pressing it goes through BRW1's Ask().
        w.button("?Change", "&Change Phase").at(8, 230, 60, 14);
        w.button("?ChangeOrders", "&Add Change Orders").at(72, 230, 72, 14);
        w.button("?BillRetainage", "&Bill Retainage").at(148, 230, 60, 14);
        w.button("?Delete", "&Defer this Change Order").at(212, 230, 90, 14);
        w.button("?Mark100", "&Mark 100%").at(306, 230, 50, 14);
        w.button("?WorkCompleted", "Calculate Percent / Amount Complete").at(360, 230, 130, 14);
      });
      w.within(w.tab("?Tab:2", "Printing Options"), [&] {
        w.within(w.group("?ArchitectGroup", "Architect Information").at(8, 20, 300, 100), [&] {
          w.prompt("?JCH:ArchitectName:Prompt", "Firm Name").at(14, 32);
          w.entry("?JCH:ArchitectName", JCH.ArchitectName, "@s50").at(70, 32, 200, 10);
          w.prompt("?JCH:ArchitectAddress:Prompt", "Address").at(14, 46);
          w.entry("?JCH:ArchitectAddress", JCH.ArchitectAddress, "@s50").at(70, 46, 200, 10);
          w.entry("?JCH:ArchitectAddress2", JCH.ArchitectAddress2, "@s50").at(70, 60, 200, 10);
          w.prompt("?JCH:ArchitectCity:Prompt", "City State Zip").at(14, 74);
          w.entry("?JCH:ArchitectCity", JCH.ArchitectCity, "@s30").at(70, 74, 110, 10);
          w.entry("?JCH:ArchitectState", JCH.ArchitectState, "@s2").at(184, 74, 20, 10).upr();
          w.entry("?JCH:ArchitectZip", JCH.ArchitectZip, "@s10").at(208, 74, 60, 10);
          w.prompt("?JCH:ArchitectJobNo:Prompt", "Project No.").at(14, 88);
          w.entry("?JCH:ArchitectJobNo", JCH.ArchitectJobNo, "@s20").at(70, 88, 90, 10);
          w.prompt("?JCH:ArchitectContractDate:Prompt", "Contract Date").at(14, 102);
          w.entry("?JCH:ArchitectContractDate", JCH.ArchitectContractDate, "@d1b").at(70, 102, 60, 10);
        });
        w.within(w.group("?MiscGroup", "Miscellaneous").at(8, 124, 300, 100), [&] {
          w.prompt("?JCH:AppNo:Prompt", "Application No").at(14, 136);
          w.entry("?JCH:AppNo", JCH.AppNo, "@s6").at(80, 136, 40, 10);
          w.prompt("?ApplicationDate:Prompt", "Application Date").at(14, 150);
          w.entry("?ApplicationDate", DRAW.ApplicationDate, "@d1b").at(80, 150, 60, 10);
          w.button("?PopCalendar:2", "...").at(142, 150, 12, 10);
          w.prompt("?JCH:AIAEndDate:Prompt", "Period To").at(14, 164);
          w.entry("?JCH:AIAEndDate", JCH.AIAEndDate, "@d1b").at(80, 164, 60, 10);
          w.button("?PopCalendar", "...").at(142, 164, 12, 10);
          // Right of the dates' calendar buttons, not over them.
          w.prompt("?JCH:AIAState:Prompt", "State").at(162, 136);
          w.entry("?JCH:AIAState", JCH.AIAState, "@s15").at(196, 136, 70, 10);
          w.prompt("?JCH:AIACounty:Prompt", "County").at(162, 150);
          w.entry("?JCH:AIACounty", JCH.AIACounty, "@s15").at(196, 150, 70, 10);
          w.check("?JCH:AIAReadabilityBars", "Readability Bars", JCH.AIAReadabilityBars).at(14, 180);
          w.button("?ColorRegion", "Color...").at(100, 179, 40, 12).tip("Choose the colour of the readability bars");
          w.box("?ColorBox").at(144, 180, 20, 10);
          w.check("?PrintZeros", "Zero figures print as \"0.00\"", DRAW.PrintZeros).at(14, 194);
        });
        w.within(w.group("?DistGroup", "Distribution To:").at(316, 20, 150, 100), [&] {
          w.check("?JCH:DistOwner", "Owner", JCH.DistOwner).at(322, 32);
          w.check("?JCH:DistArchitect", "Architect", JCH.DistArchitect).at(322, 46);
          w.check("?JCH:DistContractor", "Contractor", JCH.DistContractor).at(322, 60);
          w.check("?JCH:DistOther1", "", JCH.DistOther1).at(322, 74);
          w.entry("?JCH:DistOther1Desc", JCH.DistOther1Desc, "@s20").at(336, 74, 90, 10);
          w.check("?JCH:DistOther2", "", JCH.DistOther2).at(322, 88);
          w.entry("?JCH:DistOther2Desc", JCH.DistOther2Desc, "@s20").at(336, 88, 90, 10);
        });
        // The stored values are 0 and 2, not 0 and 1. Opened() adds the customers' names to these
        // labels.
        w.within(w.option("?JCH:AIAOwner", "Owner", JCH.AIAOwner).at(316, 124, 150, 40), [&] {
          w.radio("?JCH:AIAOwner:Radio1", "Customer 1", Value(0)).at(322, 136);
          w.radio("?JCH:AIAOwner:Radio2", "Customer 2", Value(2)).at(322, 150);
        });
        // The value steers more than the cover: 1 fixes the first "Other" description in
        // coverRules(), 2 makes printCommand() run the designer cover first, and 3 forces the
        // standard continuation sheet.
        w.within(w.option("?JCH:AIAPrintArchitect", "Cover Sheet Version", JCH.AIAPrintArchitect).at(472, 20, 156, 80),
                 [&] {
                   w.radio("?JCH:AIAPrintArchitect:Radio1", "Standard", Value(0)).at(478, 32);
                   w.radio("?JCH:AIAPrintArchitect:Radio2", "Construction Manager-Adviser Edition", Value(1)).at(478, 46);
                   w.radio("?JCH:AIAPrintArchitect:Radio3", "ZazaDivov", Value(2)).at(478, 60);
                   w.radio("?JCH:AIAPrintArchitect:Radio4", "Fill in AIA Forms", Value(3)).at(478, 74);
                 });
        w.entry("?JCH:ZazaDivovAIACover", JCH.ZazaDivovAIACover, "@s250").at(472, 104, 140, 10);
        w.button("?LookupZazaDivov", "...").at(614, 103, 12, 12);
        // Values 1 and 2 each add a pair of columns in layoutColumns(), and 2 also selects the
        // quantity print in printCommand().
        w.within(w.option("?JCH:AIAExtraColumns", "Continuation Sheet", JCH.AIAExtraColumns).at(472, 120, 156, 56),
                 [&] {
                   w.radio("?JCH:AIAExtraColumns:Radio1", "Standard", Value(0)).at(478, 132);
                   w.radio("?JCH:AIAExtraColumns:Radio2", "Include Extra Columns", Value(1)).at(478, 146);
                   w.radio("?JCH:AIAExtraColumns:Radio3", "Include Quantity Columns", Value(2)).at(478, 160);
                 });
        w.prompt("?MarginLeft:Prompt", "Margins: Left").at(472, 184);
        // The margins are edited in DRAW, not in the job record. SetUp() fills them from
        // JCH.Longitude (left) and JCH.Latitude (top), and TakeCompleted() writes them back there.
        w.entry("?FillInXPos", DRAW.FillInXPos, "@n-6.2b").at(524, 184, 30, 10);
        w.prompt("?MarginTop:Prompt", "Top").at(560, 184);
        w.entry("?FillInYPos", DRAW.FillInYPos, "@n-6.2b").at(580, 184, 30, 10);
      });
    });
    w.button("?PrintApp", "&Print Application").at(4, 280, 80, 14);
    w.button("?ProgressBilling", "Post Application/&Generate Progress Billing").at(88, 280, 160, 14);
    w.button("?OK", "OK").at(490, 280, 45, 14).def();
    w.button("?Cancel", "Cancel").at(540, 280, 45, 14);
    w.button("?Help", "Help").at(590, 280, 45, 14);
  }
  // Run() covers the whole life of the window. Its result reaches the caller through
  // GLOBALRESPONSE, as the procedure itself returns nothing.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Shown by the total strings and filled by refresh(), in the order of kTotals.
  Decimal Totals[9];
  // Status of the line being formatted: set by the first column's computation and read by that
  // column's icon.
  Long Tagged = 0;
  CalendarClass Calendar;
  // The job row this form saved last: the history key puts its cover-sheet values back.
  static inline thread_local FieldHistory<JCHEADER_Rec> History;
  // The user's text case of the cover sheet's fields (the key of the second address line is
  // the one the choices have always been kept under).
  ar::CaseChoices Case{{{"?JCH:ArchitectName", "JCH:ArchitectName"},
                        {"?JCH:ArchitectAddress", "JCH:ArchitectAddress"},
                        {"?JCH:ArchitectAddress2", "JCH:ArchitectAddres2"},
                        {"?JCH:ArchitectCity", "JCH:ArchitectCity"},
                        {"?JCH:ArchitectJobNo", "JCH:ArchitectJobNo"},
                        {"?JCH:AIAState", "JCH:AIAState"},
                        {"?JCH:AIACounty", "JCH:AIACounty"},
                        {"?JCH:DistOther2Desc", "JCH:DistOther2Desc"},
                        {"?JCH:DistOther1Desc", "JCH:DistOther1Desc"}}};

  // A stored colour of 0 counts as none chosen, so the box is then left without a fill.
  void paintBarColor() {
    QuickWindow["?ColorBox"].colors(COLOR::Black, JCH.AIAReadabilityBarColor != 0
                                                      ? static_cast<Color>(JCH.AIAReadabilityBarColor)
                                                      : COLOR::None);
  }
  // READABILITYBARS() works on the global DECIMALVARIABLE, so the job's colour is put there first.
  // If the procedure leaves the variable alone, the same colour simply comes back.
  void chooseBarColor() {
    DECIMALVARIABLE = JCH.AIAReadabilityBarColor;
    READABILITYBARS();
    JCH.AIAReadabilityBarColor = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
    paintBarColor();
  }

  // The designer cover sheet of the job, when its form is a form of the company. The name is
  // the user's text (kept on the job): any other file is answered as a missing one.
  void printDesignerCover() {
    // Runs only for cover sheet version 2, from printCommand(). A refused form ends the cover
    // alone: the caller still goes on to its own print.
    const std::string file = JCH.ZazaDivovAIACover.clip();
    if (!designer::companyForm(file)) {
      MESSAGE(designer::formRefusal(file), "", ICON::Asterisk, BUTTON::OK);
      return;
    }
    // Splits the name at its last backslash, which stays with the folder: "forms\cover.rpt" gives
    // the path "forms\" and the name "cover.rpt". A name without a backslash gives an empty path
    // and is used whole.
    const std::size_t cut = file.rfind('\\');
    designer::FRB::REPORTSEARCHPATH = cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
    designer::FRB::REPORTFILENAME = cut == std::string::npos ? file : file.substr(cut + 1);
    designer::FRB::REPORTEDITACTION = 0;
    // The print procedure is opened by name and takes no arguments, so the job and the report
    // globals above must be set before the call.
    JOBFIELD = job();
    openProcedure("PrintAIACoverFM");
  }

  // Update() first brings what the user has typed into the fields, so the calendar starts from the
  // date on the screen. Leaving the calendar without a choice keeps that date. The reference is to
  // either JCH.AIAEndDate or DRAW.ApplicationDate.
  void calendar(Date& date) {
    ThisWindow.Update();
    if (Calendar.Ask("Select a Date", date) == RequestCompleted) date = Calendar.SelectedDate;
    ThisWindow.Reset();
  }

  // Eighteen columns whose positions matter: kTotalColumns and the widths in layoutColumns()
  // address them by index, so a column inserted here shifts both. Columns given a width of 0 get
  // their real one in layoutColumns().
  BrowseList List1{"?List",
                   {
                       // Wide enough for its icon and its status figure, so that a browser
                       // widens none of the columns the totals stand under.
                       Computed("", 18,
                                [this] {
                                  // The figures of a line are worked out once, here, and left in
                                  // DRAW for the computed columns further right (billed to date,
                                  // percent, balance, retainage). Those columns depend on this one
                                  // being evaluated before them for the same line.
                                  const PhaseFigures f = phaseFigures(JCP);
                                  Tagged = f.status;
                                  DRAW.BilledToDate = f.billedToDate;
                                  DRAW.CompletedPercent = f.completedPercent;
                                  DRAW.Balance = f.balance;
                                  DRAW.Retainage = f.retainage;
                                  DRAW.RetainagePercent = f.retainagePercent;
                                  DRAW.StoredToDate = f.storedToDate;
                                  return Value(static_cast<long long>(Tagged));
                                })
                           .withIcon([this] {
                             return std::string(Tagged == 2 ? "~fullg.ico" : Tagged == 1 ? "~partialg.ico" : "~checkoff.ico");
                           }),
                       Column(JCP.PhaseNumber, "Item", 24).pic("@N_5"),
                       Computed("Description", 110, [] { return Value(phaseDescription(JCP)); }).named("LOC:PhaseDescription"),
                       Column(JCP.OriginalContractAmount, "Orig. Contract", 0).pic("@n-21.2").right(),
                       Column(JCP.ChangeOrderAmount, "Change Orders", 0).pic("@n-21.2").right(),
                       Column(JCP.ContractAmount, "Curr. Contract", 56).pic("@n-14.2").right(),
                       Column(JCP.PriorBilled, "Prev. App.", 56).pic("@n-19.2").right(),
                       Column(JCP.CurrentBilled, "This App.", 56).pic("@n-19.2").right(),
                       Column(JCP.CurrentStoredMaterial, "Stored Mat.", 52).pic("@n-13.2").right(),
                       Computed("Amount", 56, [] { return Value(Decimal(DRAW.BilledToDate)); }).pic("@n-19.2").right(),
                       Computed("%", 20,
                                [] { return Value(static_cast<long long>(std::llround(DRAW.CompletedPercent))); })
                           .pic("@n3")
                           .right(),
                       Computed("Balance", 56, [] { return Value(Decimal(DRAW.Balance)); }).pic("@n-14.2").right(),
                       Computed("Amount", 52, [] { return Value(Decimal(DRAW.Retainage)); }).pic("@n-19.2").right(),
                       Computed("%", 20,
                                [] { return Value(Decimal(DRAW.RetainagePercent).rounded(0)); })
                           .pic("@n3")
                           .right(),
                       Column(JCP.PriorQuantity, "Prev. App.", 0).pic("@n-19.2").right(),
                       Column(JCP.CurrentQuantity, "This App.", 0).pic("@n-19.2").right(),
                       Column(JCP.PriorAmountDue, "Prev. Bill", 0).pic("@n-21.2").right(),
                       Column(JCP.CurrentAmountDue, "Amount Due", 0).pic("@n-21.2").right(),
                   }};
  db::View View1;
  Window QuickWindow{"P22$QUICKWINDOW", "Contractor Draw Request"};

  // True while the form was opened only to look. The request is fixed for the life of the window.
  bool viewing() const { return ThisWindow.Request == ViewRecord; }
  const std::string job() const { return JCH.JobID.clip(); }

  // A successful outcome shows nothing, so callers can pass a result straight in without testing
  // it. An outcome without a caption is shown without an icon.
  void showFailure(const Outcome& o) {
    if (!o.ok) MESSAGE(o.failure, o.caption, o.caption.empty() ? ICON::None : ICON::Exclamation, BUTTON::OK);
  }

  // The list again from the table, and the totals over every phase of the job.
  void refresh() {
    // Every command that may have changed phases ends here. The list comes first, then the totals,
    // then the window, and the buttons last because they depend on the line that is selected
    // afterwards.
    BRW1.ResetFromFile();
    DrawTotals t;
    // The totals come from the table by job, not from the lines the list has loaded, so they do
    // not depend on how far the user has scrolled. If they cannot be read, the previous ones stay
    // on the screen.
    if (!drawTotals(job(), t).failed()) {
      // Same order as kTotals, as the loop below copies by position.
      const Decimal values[9] = {t.originalContract, t.changeOrders, t.contractAmount, t.priorBilled,
                                 t.currentBilled,    t.storedMaterial, t.billedToDate, t.balance,
                                 t.retainage};
      for (int i = 0; i < 9; ++i) Totals[i] = values[i].rounded(2);
    }
    ThisWindow.Reset(true);
    updateButtons();
  }

  // "Defer" only on a change-order line nothing has billed yet.
  void updateButtons() {
    // JCP stands for the selected line here, which is why the record count is tested before any of
    // its fields: an empty list has no line behind it.
    const bool deferable = !viewing() && BRW1.Records() > 0 && !JCP.ChangeOrderID.blank() && Decimal(JCP.PriorBilled).isZero();
    QuickWindow["?Delete"].hide(!deferable);
    QuickWindow["?SendTo"].disable(BRW1.Records() == 0);
  }

  // Keeps the fields that depend on the cover sheet version in step with it. It can change
  // JCH.AIAExtraColumns, so it has to run before layoutColumns(), as it does in Opened() and when
  // the version is chosen.
  void coverRules() {
    Window& w = QuickWindow;
    if (JCH.AIAPrintArchitect == 1) {
      // Replaces whatever text stood there, and the field is locked so that it cannot be edited
      // while this version is chosen.
      JCH.DistOther1Desc = "Construction Mgr.";
      w["?JCH:DistOther1Desc"].disable();
    } else {
      w["?JCH:DistOther1Desc"].enable();
      // Only the text set by this method is cleared on leaving version 1. A description the user
      // typed, say "Lender", is kept when switching among the other versions.
      if (JCH.DistOther1Desc.clip() == "Construction Mgr.") JCH.DistOther1Desc = "";
    }
    // With change orders shown inside the lines, the choice of extra columns has no effect on the
    // layout, so it is locked.
    if (JCH.AIAChangeOrderColumns == 1) {
      w["?JCH:AIAExtraColumns"].disable();
    } else {
      // The fill-in version goes with the standard continuation sheet: the choice is set back to 0
      // and locked. Choosing another version unlocks it but leaves it at 0.
      if (JCH.AIAPrintArchitect == 3) JCH.AIAExtraColumns = 0;
      w["?JCH:AIAExtraColumns"].disable(JCH.AIAPrintArchitect == 3);
    }
  }

  // The columns the job's layout shows: the change orders inside the lines, or each change
  // order a line of its own with the standard, extra or quantity columns.
  void layoutColumns() {
    // Starts from the list's own formats each time, so a header or width changed by an earlier
    // layout does not linger.
    std::vector<ui::Column> cols = List1.formats();
    // Width of each column when it is shown, by index. The 0 for the description is a placeholder,
    // since its width depends on the layout.
    constexpr int kWidths[18] = {18, 24, 0, 56, 56, 56, 56, 56, 52, 56, 20, 56, 52, 20, 50, 50, 56, 56};
    bool shown[18];
    int description = 140;
    // The standard layout: columns 0 to 2 and 5 to 13. With a description of 140 these add up to
    // 606, just inside the list's opening width of 616.
    for (int i = 0; i < 18; ++i) shown[i] = i < 3 || (i >= 5 && i < 14);
    // The original contract and change order columns add 112 while the description gives back 60,
    // so the columns come to 658 and run past the list's 616.
    if (JCH.AIAChangeOrderColumns == 1) {
      shown[3] = shown[4] = true;
      description = 80;
    } else {
      // Change orders are separate lines in this layout, so the contract amount of a line is
      // headed as its scheduled value.
      cols[5].header = "Sch. Value";
      // Both optional pairs lie to the right of every column that has a total, so showing them
      // moves the totals only by the 40 the description gives up.
      if (JCH.AIAExtraColumns == 1) shown[16] = shown[17] = true, description = 100;
      if (JCH.AIAExtraColumns == 2) shown[14] = shown[15] = true, description = 100;
    }
    // A column left out gets a width of 0 instead of being removed, which keeps the indexes in
    // kTotalColumns valid for every layout.
    for (int i = 0; i < 18; ++i) cols[static_cast<std::size_t>(i)].width = shown[i] ? (i == 2 ? description : kWidths[i]) : 0;
    QuickWindow["?List"].columns(cols);
    placeTotals(cols);
  }

  // Each total as wide as its column and ending where the column ends, so its figure is
  // right-aligned under the column's. A column that ends past the list's right edge (the
  // change-order layout is wider than the list) has its total end at that edge, inside the tab,
  // and begin no further left than the total before it ends.
  void placeTotals(const std::vector<ui::Column>& cols) {
    // Worked example, change-order layout with the list at x 8 and 616 wide: the balance column
    // ends at 594 and the retainage column at 646. The retainage total must end at 624, the list's
    // edge. Its full width of 52 would start it at 572, over the balance total, so it starts at
    // 594 and is 30 wide.
    Control& list = QuickWindow["?List"];
    std::vector<int> rightEdges;
    int x = list.x();
    // Running sum of the widths, giving the right edge of each column in window coordinates. A
    // hidden column gets the edge of the one before it.
    for (const ui::Column& c : cols) rightEdges.push_back(x += c.width);
    int previous = list.x();
    for (std::size_t i = 0; i < std::size(kTotals); ++i) {
      const std::size_t col = kTotalColumns[i];
      const int right = std::min(rightEdges[col], list.x() + list.width());
      const int left = std::max(right - cols[col].width, std::min(previous, right));
      Control& total = QuickWindow[kTotals[i]];
      total.at(left, total.y(), right - left, total.height());
      // The total of a hidden column is given no width, and it must not count as the neighbour
      // that the next total has to keep clear of.
      if (cols[col].width > 0) previous = right;
    }
    // Moved by the program: what the window keeps when the user resizes it.
    ThisWindow.Resizer.Capture();
  }

  // ---- the commands
  void addChangeOrdersCommand() {
    // The last argument makes No the default button, so a stray Enter does not add change orders.
    const int a = MESSAGE("Corvane will now retrieve information from the change order file.|This process will change "
                          "the appearance of the continuation sheet|by adding new change orders.||If this draw request "
                          "has been submitted for approval, but no A/R|Billing has been created, this process should be "
                          "postponed until|after the billing.||Do you wish to add change orders now?",
                          "Add Change Orders to Current Draw?", ICON::Question, "&Yes|&No", 2);
    if (a == 2) return;
    if (a == 1) {
      int added = 0;
      showFailure(addChangeOrders(JCH, added));
    }
    refresh();
  }

  // Three cases, tested in this order: a release already prepared can only be undone, a draw with
  // current work blocks the command, and otherwise the release is prepared. If the state cannot be
  // read, nothing is changed.
  void billRetainageCommand() {
    RetainageState s;
    if (retainageState(job(), s).failed()) return;
    Outcome o;
    // Tested before the current work, so a release waiting to be processed is offered for undoing
    // whatever else the draw holds.
    if (s.releasing != 0) {
      if (MESSAGE("This program is designed to set all retainage |percentages to zero; however, the program has |found "
                  "that the retainage amount on one or more |of the phases has already been set to zero and |not yet "
                  "processed.  You must undo this previous |process first.||Would you like to undo the previous "
                  "process at |this time?",
                  "Undo Previous Retention Billing?", ICON::Question, "&Yes|&No") != 1)
        return;
      o = undoRetentionRelease(job());
    } else if (s.currentWork) {
      MESSAGE("This procedure is designed to set all retainage percentages|to zero; however, the program has found "
              "that a current|draw is already in progress (there are figures in the |'Work Completed This "
              "Application' column).  This |procedure can only be performed if there is no draw |currently in "
              "progress.",
              "Unable To Perform Procedure", ICON::Asterisk, BUTTON::OK);
      return;
    } else {
      if (MESSAGE("This program will set all retainage percentages to zero.  |This will allow you to generate a final "
                  "retention billing |by clicking on the 'Post Application/Generate Progress|Billing' button.||Are "
                  "you sure you wish to continue?",
                  "Final Retention Billing", ICON::Question, "&Yes|&No") != 1)
        return;
      o = prepareRetentionRelease(job());
    }
    // The refresh runs after a failure too, so the list shows what the table really holds. The
    // closing message appears only on success.
    showFailure(o);
    refresh();
    if (o.ok) MESSAGE("Process Complete", "", ICON::None, BUTTON::OK);
  }

  void deferCommand() {
    // Loads the highlighted line into JCP, so that the RecordID passed below belongs to the line
    // the user sees selected. With no line to load, the command ends here.
    if (BRW1.UpdateViewRecord() != Level::Benign) return;
    if (MESSAGE("This will remove the highlighted Change Order from the|Draw Continuation Sheet.  The Change Order can be "
                "brought|back into the Draw at a later time.||Are you sure you want to defer the highlighted Change "
                "Order?",
                "Confirm Change Order Deferral", ICON::Question, "&Yes|&No") == 2)
      return;
    showFailure(deferChangeOrder(JCP.RecordID));
    refresh();
  }

  // Works on the whole job, whichever line is selected, which is why it needs no line loaded into
  // JCP.
  void markCommand() {
    if (MESSAGE("This will mark all Scheduled Values fully complete.|Do you wish to continue?", "Mark Fully Complete?",
                ICON::Question, "&Yes|&No") != 1)
      return;
    showFailure(markComplete(job()));
    refresh();
  }

  void calculateCommand();

  // The job as the form shows it, saved before a print or a posting works from it.
  bool saveJob() {
    // Update() brings the screen's contents into JCH before the save, so an entry the user has not
    // yet left is included. The callers stop when this returns false, so nothing is printed or
    // posted from an unsaved job.
    ThisWindow.Update();
    return ThisWindow.SaveAndStay() == Level::Benign;
  }

  // After a posting the form holds the job as the table does (advanced, or as it was after an
  // undo).
  void reloadJob() {
    // The refresh comes last, as it reads the phases by the job in JCH.
    if (UpdateTarget* t = ThisWindow.UpdateFile()) (void)t->RefreshCurrent();
    firstApplication();
    refresh();
  }

  // True means the command may go on. If the earlier posting cannot be looked up, the answer is
  // false and the command stops. A number not yet posted passes without a question. The buttons
  // are No then Yes with the first as default, so 2 is the only answer that continues.
  bool askRepost(const char* caption, const std::string& text) {
    bool posted = false;
    if (postedBefore(JCH, posted).failed()) return false;
    if (!posted) return true;
    return MESSAGE(text, caption, ICON::Question, "&No|&Yes", 1) == 2;
  }

  // The order matters: the job is saved, a reprint is confirmed, the figures are built, and only
  // then do the print procedures open, since they are started by name and get no figures from
  // here.
  void printCommand() {
    if (!saveJob()) return;
    const std::string app = JCH.AppNo.clip(), id = job();
    if (!askRepost("Reprint Posted Application?",
                   "Application Number " + app + " for Job " + id + " has already|" +
                       "been posted.  In order to print this subsequent |" +
                       "application, you should increase the Application |" +
                       "Number. Are you sure you want to print application |" + "number " + app + "?"))
      return;
    DRAW.BlankForm = 0;
    Long billing = 0;
    // Built with HistoryUse::Print, while postCommand() uses HistoryUse::Post. The billing number
    // it hands back is needed only for a posting.
    showFailure(buildDrawFigures(JCH, DRAW.ApplicationDate, HistoryUse::Print, billing));
    if (JCH.AIAPrintArchitect == 2) printDesignerCover();
    // The quantity print needs both conditions: version 0 with extra columns 2 opens
    // "PrintAIADrawQty", while version 3 opens "PrintAIADraw" whatever the columns say.
    openProcedure(JCH.AIAPrintArchitect != 3 && JCH.AIAExtraColumns == 2 ? "PrintAIADrawQty" : "PrintAIADraw");
    // Direct printing from the right-click menu sets this to 0 for a single print, so preview is
    // switched on again here.
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }

  void postCommand();

  // The phase list. It adds to the standard browse what this form needs: the buttons follow the
  // selected line, text lines cannot be changed, and the totals are renewed after each phase edit.
  struct BRW1Class : BrowseClass {
    DrawForm& p;
    // Set once the menu item is added. Without it, every reset of the list would add another
    // "SendTo".
    bool sendToItem = false;
    explicit BRW1Class(DrawForm& proc) : p(proc) {}
    // The list's own actions are on its menu once it first resets; "SendTo" follows them.
    void Reset(bool force) override {
      BrowseClass::Reset(force);
      if (sendToItem || !Owner().Win) return;
      sendToItem = true;
      // A separator is wanted only when there are items above it to separate from.
      if (Popup.Items()) Popup.AddItem("-");
      Popup.AddItemMimic("SendTo", "?SendTo");
    }
    void TakePageLoaded() override {
      // The base call comes first, so the striping is applied to the lines just loaded.
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    // The base class moves to the new line first; updateButtons() then judges that line and not
    // the one left behind.
    Level TakeNewSelection() override {
      const Level l = BrowseClass::TakeNewSelection();
      p.updateButtons();
      return l;
    }
    // Every request on the list passes through here, from the Change button as well as from the
    // walk to the next line below.
    Level Ask(Long request) override {
      if (request == ChangeRecord) {
        // Loads the selected line into JCP first, as the text flag tested next must be that line's
        // own.
        if (UpdateViewRecord() != Level::Benign) return Level::Notify;
        if (JCP.TextFlag != 0) return Level::Notify;  // a text line has no figures to enter
      }
      // Cleared before the phase form opens, so that a 1 left from an earlier edit cannot start
      // the walk.
      DRAW.NextPhaseRequested = 0;
      // Remembered now because the refresh below rebuilds the list and may move the selection.
      const int at = CurrentChoice();
      const Level l = BrowseClass::Ask(request);
      p.refresh();
      // OK in the phase form walks on to the next line.
      if (DRAW.NextPhaseRequested == 1) {
        DRAW.NextPhaseRequested = 0;
        // Choices count from 1, so the walk ends on the last line: of five lines, 4 leads on to 5,
        // and 5 leads nowhere.
        if (at > 0 && at < Records()) {
          p.QuickWindow["?List"].setSelected(at + 1);
          // Selecting by program is followed by an explicit call, so that the list and the buttons
          // take up the new line before it is opened.
          TakeNewSelection();
          // Posted as an event rather than calling Ask() again, so this call finishes first and a
          // long walk through the phases does not nest one form inside another.
          POST(EVENT::Accepted, "?Change");
        }
      }
      return l;
    }
  } BRW1{*this};

  // The window's own life: SetUp() prepares data and handlers, Opened() arranges the controls,
  // TakeFieldEvent() serves the special keys, and TakeCompleted() and Kill() store the values that
  // do not sit in job fields while the form is open.
  struct ThisWindowClass : ProcedureWindow {
    DrawForm& p;
    explicit ThisWindowClass(DrawForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateAIA"), p(proc) {
      relates({JCHEADER, JCPHASE, ARCUST, SYSTEMS});
      accesses({FILES::JCCOH, JCBILLHD, JCBILLDET});
      helpTopic("html/AR_AIA_Draw_Request.htm#ar_update_draw_button");
      autoEntry({"?JCH:AIACounty", "?JCH:AIAState", "?JCH:AppNo", "?JCH:ArchitectAddress", "?JCH:ArchitectAddress2",
                 "?JCH:ArchitectCity", "?JCH:ArchitectJobNo", "?JCH:ArchitectName", "?JCH:ArchitectState",
                 "?JCH:ArchitectZip", "?JCH:DistOther1Desc", "?JCH:DistOther2Desc", "?JCH:ZazaDivovAIACover"});
      fieldNavigation({"?OK"});
    }
    Level SetUp() override {
      // The form works on a job that already exists. Inserting and deleting are refused with an
      // error before any file or list is set up.
      if (GLOBALREQUEST == InsertRecord || GLOBALREQUEST == DeleteRecord) {
        errorsInUse().Throw(GLOBALREQUEST == InsertRecord ? 23 : 14);
        return Level::Notify;
      }
      // Has to precede PrimeUpdate(), which works on the file registered here; reloadJob() later
      // asks for the same one through UpdateFile().
      AddUpdateFile(Relate::get(JCHEADER));
      AddHistoryFile(JCH, History);
      // The controls whose earlier values the history key can bring back. A new entry bound to JCH
      // must be added here to take part.
      for (const char* id : {"?JCH:ArchitectName", "?JCH:ArchitectAddress", "?JCH:ArchitectAddress2", "?JCH:ArchitectCity",
                             "?JCH:ArchitectState", "?JCH:ArchitectZip", "?JCH:ArchitectJobNo",
                             "?JCH:ArchitectContractDate", "?JCH:AppNo", "?JCH:AIAEndDate", "?JCH:AIAState",
                             "?JCH:AIACounty", "?JCH:AIAReadabilityBars", "?JCH:DistOwner", "?JCH:DistArchitect",
                             "?JCH:DistContractor", "?JCH:DistOther1", "?JCH:DistOther1Desc", "?JCH:DistOther2",
                             "?JCH:DistOther2Desc", "?JCH:AIAOwner", "?JCH:AIAPrintArchitect",
                             "?JCH:ZazaDivovAIACover", "?JCH:AIAExtraColumns"})
        AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      // The job's name is read before PrimeUpdate(), so the caller must already have the job in
      // JCH.
      ChangeMessage = "Contractor Draw Request  (" + JCH.JobName.clip() + ")";
      ActionMessage = Request == ViewRecord ? "View Record" : ChangeMessage;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      BrowseClass& b = p.BRW1;
      // The list is initialised and tied to its columns before its order is set. The order by job
      // and the range on JCH.JobID go together: they confine the list to the phases of this job.
      b.Init("?List", p.List1.source(), p.View1, *this, Relate::get(JCPHASE));
      p.List1.bind(b);
      b.AddSortOrder(JCP.KEYJOBID);
      b.AddRange(JCP.JobID, JCH.JobID);
      // Without a change control the list offers no phase for editing, which is what a view needs.
      // Opened() also disables the button.
      if (Request != ViewRecord) b.ChangeControl = p.QuickWindow.feq("?Change");
      // This number comes back as the argument of CallProcedure(), where 1 opens the phase form.
      b.AskProcedure = 1;
      ownList(b, p.List1);
      // The form opens on its phases, not on the button that sends them on.
      FirstField = p.QuickWindow.feq("?List");
      // The application date is not read from the job: it starts as today each time the form
      // opens, and the printing and posting commands pass on whatever it has been changed to.
      DRAW.ApplicationDate = TODAY();
      firstApplication();
      // A view only looks: the amounts due are worked out afresh by a change.
      if (Request != ViewRecord) p.showFailure(refreshAmountsDue(p.job()));
      // A setting shared by the suite rather than kept on the job. Missing text reads as 0, so
      // zeros are then not printed as "0.00". Kill() writes the choice back.
      DRAW.PrintZeros = static_cast<Byte>(std::atoi(suiteSetting("AIAPrintZeros").c_str()));
      // The top margin is kept as text in Latitude and the left one in Longitude. A job with
      // neither gets 0.5 for both from margin().
      DRAW.FillInYPos = Decimal::fromDouble(margin(JCH.Latitude.clip()), 2);
      DRAW.FillInXPos = Decimal::fromDouble(margin(JCH.Longitude.clip()), 2);
      onAccepted("?ChangeOrders", [this] { p.addChangeOrdersCommand(); });
      onAccepted("?BillRetainage", [this] { p.billRetainageCommand(); });
      onAccepted("?Delete", [this] { p.deferCommand(); });
      onAccepted("?Mark100", [this] { p.markCommand(); });
      onAccepted("?WorkCompleted", [this] { p.calculateCommand(); });
      onAccepted("?PrintApp", [this] { p.printCommand(); });
      onAccepted("?ProgressBilling", [this] { p.postCommand(); });
      // coverRules() comes first because it may reset the extra columns that layoutColumns()
      // reads. The columns are not laid out again while the window accepts all its fields in one
      // pass.
      onAccepted("?JCH:AIAPrintArchitect", [this] {
        p.coverRules();
        if (!AcceptingAll()) p.layoutColumns();
        DISPLAY();
      });
      onAccepted("?PopCalendar", [this] { p.calendar(JCH.AIAEndDate); });
      onAccepted("?ColorRegion", [this] { p.chooseBarColor(); });
      // Help on the tab in view.
      onNewSelection("?Sheet", [this] {
        Help.SetTopic(CHOICE("?Sheet") == 1 ? "html/AR_AIA_Draw_Request.htm#ar_update_draw_button"
                                            : "html/AR_AIA_Draw_Request.htm#ar_adr_cover_sheet__tab");
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?LookupZazaDivov", [this] {
        // Saves what is typed so far into the fields before the file dialog takes over and the
        // window is redrawn.
        Update();
        // The file chosen on the user's computer is kept in the user's folder of the company and
        // named from the company folder, as every form the print reads is.
        if (const auto name = ar::uploadToUserFolder("Select a Cover Sheet Format", "ZazaDivov Reports|*.rpt|All Files|*.*",
                                                     designer::kMaxFormFileBytes)) {
          // Only the last part of the user's folder is stored, so a folder ending in "U7" and a
          // file "cover.rpt" give "U7\cover.rpt". printDesignerCover() later splits this at the
          // backslash. If no file is chosen, the earlier name stays.
          JCH.ZazaDivovAIACover = std::filesystem::path(ar::userFolder()).filename().string() + "\\" + *name;
          DISPLAY("?JCH:ZazaDivovAIACover");
        }
      });
      onAccepted("?PopCalendar:2", [this] { p.calendar(DRAW.ApplicationDate); });
      onAccepted("?JCH:AIAExtraColumns", [this] {
        if (!AcceptingAll()) p.layoutColumns();
      });
      onAccepted("?SendTo", [this] {
        // The list holds only the lines loaded so far, so the rest must be fetched before its
        // contents are sent on.
        p.BRW1.LoadAll();
        SendToBlock block;
        block.Title = "Draw Values for Job (" + p.job() + ") " + JCH.JobName.clip();
        SendTo_Window(p.QuickWindow["?List"], SendToMessage, block);
      });
      return Level::Benign;
    }
    // Runs once the controls exist on an open window. The cover rules precede the column layout,
    // and the refresh comes last so that totals and buttons are filled into the final arrangement.
    void Opened() override {
      Window& w = p.QuickWindow;
      for (auto [customer, radio, label] : {std::tuple{static_cast<Long>(JCH.CustomerID), "?JCH:AIAOwner:Radio1", "Customer 1: "},
                                            std::tuple{static_cast<Long>(JCH.CustomerID2), "?JCH:AIAOwner:Radio2", "Customer 2: "}}) {
        ARCUST_Rec c;
        // A customer number of 0, or one not found, leaves the plain "Customer 1" or "Customer 2"
        // label. The lookup uses a record of its own, so the shared ARCUST buffer is not
        // disturbed.
        if (customer != 0 && db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; }))
          w[radio].text(label + c.CustomerName.clip());
      }
      p.Case.Apply(w);
      p.paintBarColor();
      // Alerted keys arrive in TakeFieldEvent(), which must have a branch for each control named
      // here.
      w["?ApplicationDate"].alert(KEY::F2);
      w["?JCH:AIAEndDate"].alert(KEY::F2);
      w["?JCH:ZazaDivovAIACover"].alert(KEY::F2);
      w["?PrintApp"].alert(KEY::MouseRight);
      p.coverRules();
      // The columns keep their widths when the window is resized: so do the totals under them.
      for (const char* id : kTotals) Resizer.SetStrategy(id, Resize::FixLeft | Resize::FixBottom | Resize::LockSize);
      p.layoutColumns();
      // With change orders inside the lines there is no fill-in version and so no use for its
      // margins, and change orders are not added as lines of their own.
      if (JCH.AIAChangeOrderColumns == 1) {
        for (const char* id : {"?JCH:AIAPrintArchitect:Radio4", "?MarginLeft:Prompt", "?FillInXPos", "?MarginTop:Prompt",
                               "?FillInYPos", "?ChangeOrders", "?Delete"})
          w[id].hide();
      } else {
        // These two totals belong to columns 3 and 4, which layoutColumns() gives no width in this
        // layout.
        for (const char* id : {"?TotalOriginalContract", "?TotalChangeOrders"}) w[id].hide();
      }
      // Every command that would alter the draw is disabled for a view, while the print button
      // stays available.
      if (Request == ViewRecord) {
        for (const char* id : {"?Change", "?ChangeOrders", "?BillRetainage", "?Delete", "?Mark100", "?WorkCompleted",
                               "?ProgressBilling"})
          w[id].disable();
      }
      Resizer.SetStrategy("?List", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      p.refresh();
    }
    // Each key handled here ends with Level::Notify, so the base class does not treat it a second
    // time; everything else falls through to the base.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      const bool onPrint = ev.field == p.QuickWindow.feq("?PrintApp");
      // The two mouse actions are claimed at the pre-alert stage; the work itself is done when the
      // AlertKey event follows.
      if (ev.event == EVENT::PreAlertKey && (ev.key == KEY::Ctrl + KEY::MouseLeft || (ev.key == KEY::MouseRight && onPrint)))
        return Level::Notify;
      if (ev.event == EVENT::AlertKey) {
        // TakeClick() reports whether the clicked field has a text case to change. On any other
        // field the event goes on to the tests below.
        if (ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field)) return Level::Notify;
        if (ev.key == KEY::MouseRight && onPrint) {
          const int choice = POPUP(ar::kPrintMenu);
          if (choice == ar::PrintDirect) GLO.PRINTPREVIEW = 0;
          // Both choices run the same print command and differ only in the preview flag set above.
          // Closing the menu without a choice prints nothing.
          if (choice == ar::PrintPreview || choice == ar::PrintDirect) POST(EVENT::Accepted, "?PrintApp");
          return Level::Notify;
        }
        // F2 does the same as the button beside the field, by posting that button's event, so the
        // handling stays in one place.
        if (ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?JCH:ZazaDivovAIACover")) {
          POST(EVENT::Accepted, "?LookupZazaDivov");
          return Level::Notify;
        }
        if (ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?ApplicationDate")) {
          POST(EVENT::Accepted, "?PopCalendar:2");
          return Level::Notify;
        }
        if (ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?JCH:AIAEndDate")) {
          POST(EVENT::Accepted, "?PopCalendar");
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    Level TakeCompleted() override {
      if (Request != ViewRecord) {
        // Must happen before the base class saves the record. The margin is stored as text with
        // two decimals, so a margin of 0 is not empty text and comes back as 0 rather than as the
        // default 0.5.
        JCH.Latitude = Decimal(DRAW.FillInYPos).toString(2);
        JCH.Longitude = Decimal(DRAW.FillInXPos).toString(2);
      }
      return ProcedureWindow::TakeCompleted();
    }
    // Stores the choice about zero figures in the suite's setup file as the window closes. It is
    // not part of the job record, so it is kept even when the job's changes are cancelled.
    Level Kill() override {
      (void)PUTINI(SuiteSection, "AIAPrintZeros", std::to_string(DRAW.PrintZeros), suiteSetupFile());
      return ProcedureWindow::Kill();
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateAIAPhase();
    }
  } ThisWindow{*this};
};

// UpdateAmounts() asks the user and answers through DRAW. The defaults are set first, and only
// CalculateProceed equal to 1 afterwards lets the calculation run, so closing that window any
// other way changes nothing.
void DrawForm::calculateCommand() {
  DRAW.CalculateAll = 0;
  DRAW.OverwriteCost = 0;
  DRAW.PercentOrAmount = "Percent";
  DRAW.CalculateProceed = 0;
  if (BRW1.Records() > 0) (void)BRW1.UpdateViewRecord();
  // Taken before UpdateAmounts() opens, so the line to calculate stays the selected one even if
  // JCP is changed meanwhile.
  const Long line = JCP.RecordID;
  UpdateAmounts();
  if (DRAW.CalculateProceed != 1) return;
  const std::string method = DRAW.PercentOrAmount.clip();
  // Any answer other than "Percent" or "Actual" counts as markup, so a new method needs its own
  // branch here.
  const CalculationMethod how = method == "Percent"  ? CalculationMethod::Percent
                                : method == "Actual" ? CalculationMethod::Actual
                                                     : CalculationMethod::Markup;
  // A line of 0 stands for all phases of the job; otherwise only the selected line is calculated.
  showFailure(calculateDraw(JCH, how, DRAW.CalculateAll == 1 ? 0 : line, DRAW.OverwriteCost == 1));
  refresh();
}

// Two ways to post after the save and the repost question: with an invoice, where
// GenerateAIABilling() takes over from the figures built here, or without one, where
// postWithoutBilling() moves the figures and the user can still undo. Both build the draw figures
// first and reload the job at the end.
void DrawForm::postCommand() {
  if (!saveJob()) return;
  const std::string app = JCH.AppNo.clip(), id = job();
  if (!askRepost("Re-Post Application?",
                 "Application Number " + app + " for Job " + id + " has already|" +
                     "been posted.  In order to print a subsequent application,|" +
                     "you should increase the Application Number.  If you have|" +
                     "voided the application and are attempting post it a second|" +
                     "time, you may elect to continue with this process.||" +
                     "Are you sure you want to post application number " + app + "?"))
    return;
  const int invoice = MESSAGE(
      "This procedure will post the current billing figures for|this draw by moving them from the 'This Application' "
      "|column to the 'Previous Application' column.  In |conjunction with this posting, Corvane can create an "
      "|Invoice in an Accounts Receivable invoice batch.  |Do you wish to create this Accounts Receivable billing?",
      "Create A/R Invoice?", ICON::Question, "&Yes|&No");
  if (invoice == 1) {
    // Only the invoice is refused for a closed job. Posting without a billing does not pass this
    // test.
    if (JCH.Closed == 1) {
      MESSAGE("A new billing cannot be generated for this|closed job.", "Job Closed", ICON::Exclamation, BUTTON::OK);
      return;
    }
    // The walk below only ever sets these flags, so both must start at 0.
    DRAW.CurrentWorkFound = 0;
    DRAW.RetentionReleaseFound = 0;
    (void)db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = id; },
                      [&](const JCPHASE_Rec& ph) { return ph.JobID.clip() == id; },
                      [&](const JCPHASE_Rec& ph) {
                        if (!Decimal(ph.CurrentBilled).isZero()) DRAW.CurrentWorkFound = 1;
                        // Negative current retainage on a positive contract means retainage is
                        // being released: a contract of 1000 with current retainage of -50 counts.
                        // On a line with a negative contract the sign alone does not show a
                        // release, so such lines are left out.
                        if (Decimal(ph.ContractAmount).sign() > 0 && Decimal(ph.CurrentRetainage).sign() < 0)
                          DRAW.RetentionReleaseFound = 1;
                        // False ends the walk, as nothing more can be learned once both flags are
                        // set.
                        return !(DRAW.CurrentWorkFound && DRAW.RetentionReleaseFound);
                      });
    // Asked only when new work and a release occur together. Any answer but Yes leaves before
    // figures are built, so the draw is unchanged.
    if (DRAW.CurrentWorkFound && DRAW.RetentionReleaseFound &&
        MESSAGE("Corvane has found that you are attempting to release|retention and generate a new billing at the same "
                "time.|Corvane is not able to process both at the same time.|If you proceed, Corvane will generate the "
                "new billing|at this time.  After that billing has been processed |through Accounts Receivable "
                "Posting, return to this |screen and select the 'Generate Progress Billing' |button once again to "
                "create a retention payment billing.",
                "Continue With Generation of Billing?", ICON::Question, "&Yes|&No") != 1)
      return;
    Long billing = 0;
    // A failure here must stop the command, since the billing number passed on below comes from
    // this call.
    if (const Outcome o = buildDrawFigures(JCH, DRAW.ApplicationDate, HistoryUse::Post, billing); !o) {
      showFailure(o);
      return;
    }
    // GenerateAIABilling() takes no arguments and finds its billing through this field, so it must
    // be set before the call.
    DRAW.BillingID = billing;
    GenerateAIABilling();
    reloadJob();
    return;
  }
  // Neither Yes nor No was chosen, so nothing is posted.
  if (invoice != 2) {
    refresh();
    return;
  }
  if (MESSAGE("This process will 'Post' the application, moving the figures from|the 'Completed This App' column to "
              "the 'Completed Previous App'|column.  Are you sure you wish to post the application WITHOUT|CREATING AN "
              "AR BILLING at this time?",
              "Confirm Posting with NO BILLING", ICON::Question, "&Yes|&No") != 1)
    return;
  Long billing = 0;
  if (const Outcome o = buildDrawFigures(JCH, DRAW.ApplicationDate, HistoryUse::Post, billing); !o) {
    showFailure(o);
    return;
  }
  // Set by postWithoutBilling() to tell a finished posting from an undone one; both count as
  // success in the outcome.
  bool kept = false;
  PostingAnswers ask;
  // The posting calls back for its questions instead of opening windows itself. For the last one,
  // only Finish returns true; every other answer means undo.
  ask.pickStored = [] { PickStoredMaterials(); };
  ask.finish = [] {
    return MESSAGE("The draw has been posted WITHOUT creating a billing record in|an accounts receivable invoice "
                   "batch.|Do you wish to finish or undo this process?",
                   "Confirm Draw Posting WITHOUT Billing", ICON::Question, "&Finish|&Undo") == 1;
  };
  const Outcome o = postWithoutBilling(JCH, DRAW.ApplicationDate, billing, ask, kept);
  // This failure is recognised by its exact text, so the wording must stay the same as the one
  // postWithoutBilling() returns. It gets a fuller explanation than the bare message.
  if (!o.ok && o.failure == "Unable to Logout Files") {
    MESSAGE("The files needed for carrying out this process are not|available at this time. Try closing and restarting "
            "the|program.",
            "Unable to Logout Files", ICON::Exclamation, BUTTON::OK);
  } else if (!o.ok) {
    showFailure(o);
  } else if (kept) {
    MESSAGE("The draw posting has been completed successfully and the draw figures|have been moved from the Current "
            "column to the Prior column.",
            "Process Complete", ICON::Tick, BUTTON::OK);
  } else {
    MESSAGE("The draw posting has been cancelled and the draw figures|have been restored.", "Undo Completed",
            ICON::Asterisk, BUTTON::OK);
  }
  // Runs after success, undo and failure alike, so the form always ends up showing the job as the
  // table holds it.
  reloadJob();
}

}  // namespace

void UpdateAIA() {
  // The form object lives for one opening only. What remains afterwards is the thread's History
  // and the global buffers, which the next opening sets up again in SetUp().
  DrawForm form;
  form();
}

}  // namespace crv::draws
