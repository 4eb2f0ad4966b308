// The suite libraries' look-ups: each is a table, an order, its columns and what narrows it.
#include "platform/suite/lookups/lookups.h"

#include <cmath>
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/ui/ui.h"

namespace crv {

using lookup::Column;
using lookup::Spec;

namespace {

// Sets what every look-up needs; columns, filter, range and order text are left for the caller to
// add. The file is held by address, so it must outlive the Spec.
Spec make(std::string procedure, std::string caption, db::File& file, std::optional<db::Key> key) {
  Spec s;
  s.procedure = std::move(procedure);
  s.caption = std::move(caption);
  s.file = &file;
  s.key = std::move(key);
  return s;
}

}  // namespace

// Trailing blanks and case are ignored, so a padded "income accounts  " still gives 'I'; leading
// blanks or extra words give 0, which means no filter.
char accountTypeOfFilter(std::string_view reportFilter) {
  const std::string kind = UPPER(CLIP(std::string(reportFilter)));
  if (kind == "INCOME ACCOUNTS") return 'I';
  if (kind == "RECEIVABLE ACCOUNTS") return 'R';
  if (kind == "CHECKING ACCOUNTS") return 'C';
  return 0;
}

// The pattern the plain lists below share: make() names the table and its order, the columns are
// bound to fields of the record buffer, and Run does the rest. Run's result is dropped because it
// also leaves it in GLOBALRESPONSE. A final true on a column aligns it right.
void BROWSETAXCODES() {
  Spec s = make("BROWSETAXCODES", "Select a Sales Tax Code", ARTCODE, ART.KEYTAXCODE);
  s.columns = {Column::of("Tax Code", 44, "@s10", ART.TaxCode), Column::of("Description", 120, "@s30", ART.Description),
               Column::of("Rate", 36, "@n7.3", ART.TaxRate, true)};
  lookup::Run(s);
}

void BROWSEGLMASTER() {
  Spec s = make("BROWSEGLMASTER", "Select a G/L Account", GLMASTER, GLM.KEYACCOUNT);
  s.columns = {Column::of("Account", 52, "@s12", GLM.Account), Column::of("Description", 150, "@s40", GLM.Description),
               Column::of("Type", 22, "@s1", GLM.AccountType)};
  // Only the three kinds the callers name make a filter, so no text from data reaches it.
  if (const char type = accountTypeOfFilter(ReportFilter.str())) {
    s.caption += type == 'I' ? " (Income)" : type == 'R' ? " (Receivable)" : " (Checking)";
    // "Receivable Accounts" gives UPPER(GLM:AccountType)='R'; the field is folded too, so a type
    // stored in lower case still matches.
    s.filter = std::string("UPPER(GLM:AccountType)='") + type + "'";
  }
  lookup::Run(s);
}

void BROWSEGLFISCAL() {
  Spec s = make("BROWSEGLFISCAL", "Select a Fiscal Period", GLFISCAL, GLF.KEYFISCALPERIOD);
  s.columns = {Column::of("Period", 30, "@n3", GLF.FiscalPeriod, true), Column::of("Label", 30, "@s5", GLF.PeriodLabel),
               Column::of("Starts", 50, "@d2", GLF.StartDate, true), Column::of("Ends", 50, "@d2", GLF.EndDate, true)};
  lookup::Run(s);
}

void BROWSEAPVENDOR() {
  Spec s = make("BROWSEAPVENDOR", "Select a Vendor", APVENDOR, APV.KEYVENDORNAME);
  s.columns = {Column::of("Vendor Name", 150, "@s50", APV.VendorName), Column::of("ID", 30, "@n6", APV.VendorID, true),
               Column::of("City", 70, "@s30", APV.City), Column::of("Phone", 60, "@s20", APV.Phone)};
  lookup::Run(s);
}

void BROWSEPREMP() {
  Spec s = make("BROWSEPREMP", "Select an Employee", PREMP, PRE.KEYEMPLOYEENAME);
  s.columns = {Column::of("Employee Name", 150, "@s50", PRE.FullName),
               Column::of("ID", 30, "@n5", PRE.EmployeeID, true), Column::of("Job Title", 60, "@s15", PRE.JobTitle),
               Column::of("Phone", 60, "@s20", PRE.Phone)};
  lookup::Run(s);
}

void BROWSEINMASTER() {
  Spec s = make("BROWSEINMASTER", "Select an Inventory Item", INMASTER, INM.KEYITEMID);
  s.columns = {Column::of("Item", 60, "@s15", INM.ItemID), Column::of("Description", 150, "@s60", INM.Description),
               Column::of("Unit", 30, "@s8", INM.UnitName),
               Column::of("On Hand", 50, "@n-13.2", INM.QuantityOnHand, true)};
  lookup::Run(s);
}

void BROWSEINLOC() {
  Spec s = make("BROWSEINLOC", "Select a Location", INLOC, INL.KEYLOCATIONID);
  s.columns = {Column::of("Location", 50, "@s10", INL.LocationID), Column::of("Description", 120, "@s30", INL.Description)};
  lookup::Run(s);
}

namespace {

// Shared by both area lists, which differ in the procedure name reported with errors and in the
// quantity column.
Spec areaSpec(std::string procedure) {
  Spec s = make(std::move(procedure), "Select an Area", INBIN, INBN.KEYBINID);
  s.columns = {Column::of("Area", 50, "@s10", INBN.BinID), Column::of("Location", 50, "@s10", INBN.LocationID),
               Column::of("Description", 120, "@s30", INBN.Description)};
  // JOBFIELD holds a location here, while in BROWSEJCCOST the same variable holds a job.
  s.range = lookup::Range{INBN.LocationID, JOBFIELD};
  return s;
}

}  // namespace

void BROWSEINBIN() { lookup::Run(areaSpec("BROWSEINBIN")); }

void BROWSEINBINQ() {
  Spec s = areaSpec("BROWSEINBINQ");
  // Copied before the list runs, so the quantities stay with this item even if ReportFilter
  // changes meanwhile. Cut to 15 characters, the width the item list shows an item ID in.
  const std::string item = CLIP(ReportFilter.str()).substr(0, 15);
  if (!item.empty()) s.caption += " for Item " + item;
  // The item's quantity in each area, read for the rows on the page only.
  s.columns.push_back(Column::computed(
      "On Hand", 50,
      [item] {
        // With no item asked for the cell is blank, which differs from the zero shown when the
        // item has no record in the area.
        if (item.empty()) return std::string();
        // The item, location and area must all be set before the fetch, since they make up the key
        // it looks up. Location and area come from the INBIN row now in the buffer.
        INI.ItemID = item;
        INI.LocationID = INBN.LocationID;
        INI.BinID = INBN.BinID;
        if (Access::get(INITEM).TryFetch(INI.KEYITEMLOCBIN) != abc::Level::Benign) return FORMAT(Decimal(0), "@n-13.2");
        return FORMAT(INI.QuantityOnHand, "@n-13.2");
      },
      true));
  // The quantity column overwrites the INITEM buffer for each row it computes, so the caller's row
  // is saved first and put back once the list has closed.
  const abc::BufferCopy itemRow = Access::get(INITEM).SaveBuffer();
  lookup::Run(s);
  Access::get(INITEM).RestoreBuffer(itemRow);
}

void BROWSEJCCOST() {
  // No key is given, so the order text below sets the sequence.
  Spec s = make("BROWSEJCCOST", "Select a Cost Code", JCCOST, std::nullopt);
  // RecordID comes last to give rows with the same code and type a fixed order.
  s.order = "+UPPER(JCC:CostCode),+UPPER(JCC:CostType),+JCC:RecordID";
  s.columns = {Column::of("Cost Code", 60, "@s14", JCC.CostCode), Column::of("Type", 22, "@s1", JCC.CostType),
               Column::of("Description", 150, "@s100", JCC.Description), Column::of("Job", 44, "@s10", JCC.JobID)};
  s.range = lookup::Range{JCC.JobID, JOBFIELD};
  if (!CLIP(JOBFIELD.str()).empty()) s.caption += " for Job " + CLIP(JOBFIELD.str());
  lookup::Run(s);
}

void BROWSEJCHEADER() {
  Spec s = make("BROWSEJCHEADER", "Select a Job", JCHEADER, JCH.KEYJOBID);
  s.columns = {Column::of("Job ID", 44, "@s10", JCH.JobID), Column::of("Job Name", 150, "@s50", JCH.JobName),
               Column::computed("Status", 40, [] {
                 // Closed is tested first: a job both closed and inactive shows "Closed", and an
                 // open, active one shows nothing. The list has no filter, so closed and inactive
                 // jobs can be chosen too.
                 return std::string(JCH.Closed == 1 ? "Closed" : JCH.Active == 0 ? "Inactive" : "");
               })};
  lookup::Run(s);
}

void BROWSEEQHEADER() {
  Spec s = make("BROWSEEQHEADER", "Select Equipment", EQHEADER, EQH.KEYEQUIPMENTID);
  s.columns = {Column::of("Equipment", 50, "@s10", EQH.EquipmentID), Column::of("Description", 150, "@s40", EQH.Description),
               Column::of("Unit", 30, "@s5", EQH.RateUnit), Column::of("Rate", 50, "@n-13.2", EQH.RentalRate, true)};
  lookup::Run(s);
}

// ---- the pick list over RXQUEUE ---------------------------------------------------------------

namespace {

using namespace crv::abc;
using namespace crv::ui;

// Bundles the queue source, the window and its manager for one run. The manager is declared last
// because it keeps a reference to the whole object, so the source and window exist before it and
// are destroyed after it.
class SelectJobByNameProc {
 public:
  SelectJobByNameProc() {
    Source.field(&RxEntry::Line);
    // The caller packs the place under its field as x + y / 1000.
    const double place = std::max(0.0, static_cast<double>(GLO.INCREMENT));
    // The whole part is x and the thousandths are y: 12.034 opens the window at 12, 34. A negative
    // value has already become 0, 0.
    const int x = static_cast<int>(std::floor(place));
    // Rounded, not truncated, because the binary fraction can fall just under the intended value
    // and would lose a unit.
    const int y = static_cast<int>(std::lround((place - x) * 1000.0));
    Window& w = QuickWindow;
    w.at(x, y, 220, 110);
    w.list("?List").at(2, 2, 216, 88).from(Source).columns({Col("Job", 212)});
    w.button("?Select", "&Select").at(2, 93, 45, 14).def();
    w.button("?Close", "Close").at(173, 93, 45, 14);
  }

  Long operator()() { return ThisWindow.Run(); }

  QueueSource<RxEntry> Source{RXQUEUE};
  Window QuickWindow{"SELECTJOBBYNAME$QUICKWINDOW", "Select a Job"};

  struct ThisWindowClass : WindowManager {
    SelectJobByNameProc& p;
    explicit ThisWindowClass(SelectJobByNameProc& proc) : p(proc) {}
    Level Init() override {
      // Set before the base Init, so an error raised there is reported under this procedure's
      // name.
      errorsInUse().SetProcedureName("SELECTJOBBYNAME");
      Level rv = WindowManager::Init();
      // A failed start returns before the window is opened.
      if (rv != Level::Benign) return rv;
      Open(p.QuickWindow);
      return Level::Benign;
    }
    Level TakeWindowEvent() override {
      if (p.QuickWindow.event().event == EVENT::OpenWindow) {
        // Queue rows count from 1. An empty queue gets no selection, and the row check in
        // TakeAccepted then refuses a choice.
        if (RXQUEUE.RECORDS() > 0) p.QuickWindow["?List"].setSelected(1);
        SELECT("?List");
      }
      // The base class still gets the event after the list has been prepared.
      return WindowManager::TakeWindowEvent();
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      // Accepting the list itself counts the same as pressing Select.
      if (f == w.feq("?Select") || f == w.feq("?List")) {
        const int row = CHOICE("?List");
        if (row >= 1 && row <= RXQUEUE.RECORDS()) {
          // GET brings the chosen row into the queue's buffer, where the caller reads it, so it
          // must come before the completed response.
          RXQUEUE.GET(row);
          SetResponse(RequestCompleted);
          return Level::Notify;
        }
      } else if (f == w.feq("?Close")) {
        // Closes without setting a completed response, so SELECTJOBBYNAME treats it as a cancel.
        POST(EVENT::CloseWindow);
      }
      return WindowManager::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void SELECTJOBBYNAME() {
  SelectJobByNameProc proc;
  GLOBALRESPONSE = proc();
  // The callers read the chosen line from the buffer; blank says nothing was chosen.
  if (GLOBALRESPONSE != RequestCompleted) {
    // The buffer may still hold a line from earlier use of the queue, which a caller would take
    // for a choice.
    RXQ.Line = "";
    // Any response other than completed becomes RequestCancelled, so callers have just two
    // outcomes to handle.
    GLOBALRESPONSE = RequestCancelled;
  }
}

}  // namespace crv
