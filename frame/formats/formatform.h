#pragma once
// The form of one saved report format (an ARLIMITS row), configured per report kind. Every
// format form of the module is this window: the kind adds its limit controls and its own
// rules through the configuration, the form does the rest the same way for all.
//
//   void UpdateARProofLimits() {
//     static const FormatFormConfig config = [] {
//       FormatFormConfig c;
//       c.kind = &formatKind(FormatKindId::Proof);
//       c.procedure = "UpdateARProofLimits";  c.windowId = "P23$QUICKWINDOW";
//       c.insertTitle = "Adding an Invoice Proof Listing";  c.changeTitle = "Changing …";
//       c.layout = [](FormatForm& f) { f.addCustomerChoice(8, 24);  f.addJobChoice(8, 90); … };
//       return c;
//     }();
//     runFormatForm(config);
//   }
//
// What every form does:
// - request in GLOBALREQUEST (insert, change, delete, view), answer in GLOBALRESPONSE; a
//   delete is confirmed and done without opening the window, and refused (with the list's
//   lock message) for a format locked by another user who still exists;
// - a new format is primed with the kind's defaults (primeFormatDefaults) under a reserved
//   id, and is written only by OK or Save and Print: Cancel leaves no row and removes any
//   item list made for it meanwhile;
// - the title ("?ARL:ReportTitle") in the user's case choice (key "ReportTitle"), the owner
//   drop list ("?ARL:UserID", every user) and "Lock"; a blank owner becomes the current user;
// - a format locked against the current user opens with every limit control disabled but
//   those the kind names `outside`; the save writes nothing else of such a row, whoever
//   locked it meanwhile;
// - range choices (customers, jobs: 0 All, 1 Range, 2 List) show their From/To or their
//   "Edit … List" button (rangesByEnable: enable and disable instead); customer numbers,
//   job ids and accounts are looked up when left (a value not on file opens its list; a
//   cancelled list puts the focus back, a cancelled "..." picker leaves the field alone);
//   a zero/blank To takes From when it gets the focus; a typed job text that is no job id
//   searches active, open jobs by name;
// - "Load Defaults" (confirmed) keeps id and title, primes the kind's defaults and removes
//   the item lists when the kind says so;
// - OK: the kind's check, then ModifyDate := today (and, on an insert, the owner := the
//   current user), saved with the changed-record check;
// - "Save and &Print": the kind's check, the row saved with the changed-record check (a
//   refused or failed write prints nothing), the kind's report run (runFormatReport), the row
//   read again by its id; the form stays open (a new format goes on as a change of it).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formats/reportformat.h"
#include "platform/abc/window.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/window.h"

namespace crv::ar {

class FormatForm;

struct FormatFormConfig {
  const FormatKind* kind = nullptr;
  std::string procedure;    // "UpdateARProofLimits"
  std::string windowId;     // "P23$QUICKWINDOW"
  std::string insertTitle;  // then "  (New)"
  std::string changeTitle;  // then "  (" title ")"
  std::string helpTopic;
  std::string printText = "Save and &Print";  // the Save and Print button's text
  int width = 420;
  int height = 300;
  // Range controls are enabled and disabled instead of shown and hidden.
  bool rangesByEnable = false;
  // A blank Job To takes Job From once Job From is accepted (not only on focus).
  bool jobToFollowsFrom = true;
  // Tables the kind reads besides ARLIMITS, ARCUST, LIMLIST and USERFILE.
  std::vector<db::File> tables;
  // Controls that stay usable on a format locked against the user, and the fields they set
  // (copied from what the user typed onto the stored row when such a row is saved).
  std::vector<std::string> outside;
  std::function<void(ARLIMITS_Rec& stored, const ARLIMITS_Rec& typed)> keepOutside;
  // Fields whose earlier entries are offered while typing (the remembered-entries store,
  // section = the procedure's name).
  std::vector<std::string> autoEntry;

  // The kind's controls (the form's common ones are there already).
  std::function<void(FormatForm&)> layout;
  // After the common opening (the row normalised, ranges shown): the kind's opening steps.
  std::function<void(FormatForm&)> opened;
  // After Load Defaults, and at opening after `opened`: states that follow the values.
  std::function<void(FormatForm&)> refresh;
  // A control was accepted (after the form's own handling of it) / selected; Level::Notify
  // from `accepted` stops the event (the form stays as it is).
  std::function<abc::Level(FormatForm&, int feq)> accepted;
  std::function<void(FormatForm&, int feq)> selected;
  // Before OK (ok) or Save and Print saves; false: nothing is saved, the form stays open.
  std::function<bool(FormatForm&, bool ok)> beforeSave;
  // Look-ups of the kind's own, by number (above 10).
  std::function<void(FormatForm&, int number)> callProcedure;
};

// The building blocks and state a kind's configuration works with.
class FormatForm {
 public:
  virtual ~FormatForm() = default;
  virtual ui::Window& window() = 0;
  virtual abc::WindowManager& manager() = 0;
  // The format is locked against the current user (its limit controls disabled).
  virtual bool locked() const = 0;
  // The request the form works in now (a new format saved by Save and Print is a change).
  virtual Long request() const = 0;

  // Group "Customers" at x, y (width 190): "All"/"Range"/"List" (allText for the first),
  // From and To with "..." pickers, "Edit Customer List" and (withUserDefined) "User Defined".
  virtual void addCustomerChoice(int x, int y, std::string_view group = "Customers", std::string_view allText = "All",
                                 bool withUserDefined = true) = 0;
  // Group "Job", the same for ARL:SelectedJobs / JobFrom / JobTo.
  virtual void addJobChoice(int x, int y, std::string_view group = "Job", std::string_view allText = "All",
                            bool withUserDefined = true) = 0;
  // Group "Customer Names" (ARL:NameFrom / NameTo, each with a "..." customer picker): with
  // it, a customer range is by number when ARL:PrintOrder is 'I' and by name when it is 'N'
  // (only the matching group shows). lookedUp: a typed name not on file opens the customer
  // list; otherwise the names are free text.
  virtual void addCustomerNames(int x, int y, bool lookedUp) = 0;
  // Group "Receivable Accounts": "Select AR Accounts:" with From and To and their pickers.
  virtual void addAccounts(int x, int y) = 0;
  // "Orientation": "Portrait" ('P'), "Landscape" ('L').
  virtual void addOrientation(int x, int y) = 0;
  // "Readability Bars" with the colour box beside it.
  virtual void addBars(int x, int y) = 0;

  // F2 in `field` presses `button` (its "..." picker).
  virtual void pickerFor(std::string_view field, std::string_view button) = 0;
  // Shows (or, on a rangesByEnable form, enables) a control, respecting the owner lock.
  virtual void usable(std::string_view id, bool on) = 0;
  // The range controls follow ARL:SelectedCustomers / ARL:SelectedJobs / ARL:SelectedRef.
  virtual void applyCustomerChoice() = 0;
  virtual void applyJobChoice() = 0;
  virtual void applyAccounts() = 0;
};

void runFormatForm(const FormatFormConfig& config);

// The registered form of the kind whose report text this is (frame/formats/formatregistry.h: each
// kind registers its form from its folder's procedure table); null when none registered.
const FormatFormConfig* findFormatForm(std::string_view report);

// The first and the last fiscal period of GLFISCAL in the table's own order (0 and 0 when
// it is empty): the range of a fiscal-period spin box.
void fiscalPeriodRange(int& low, int& high);

// The customer of that name (compared without regard to case) read into the ARCUST buffer.
bool readCustomerByName(std::string_view name);

// A "..." date button: the calendar "Select a Date" on the field's date; a chosen date
// replaces it and is shown. True when one was chosen.
bool pickDate(std::string_view control, Date& date);

}  // namespace crv::ar
