/*
 * Supplies the shared format list and form with their settings for the cash sales history listing.
 * One kind object names the procedures and sets the defaults, and both configurations point to it.
 * The form's controls are bound straight to the ARL buffer, where the field names differ from what
 * they hold here: invoice numbers sit in the Ref fields, items in Name, registers in FP and users
 * in Job.
 */
#include "pos/historyformats.h"

#include <string>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::FormatForm;
using ar::FormatFormConfig;
using ar::FormatKind;
using ar::FormatKindId;
using ar::FormatListConfig;

// These numbers are handed to the window manager's Run and come back in callProcedure below, so
// both places must use the same ones.
constexpr int kItemLookup = 11, kRegisterLookup = 12, kUserLookup = 13;

const FormatKind& historyKind() {
  // Static, so the address stored in both configurations stays valid for the rest of the run.
  static const FormatKind kind{FormatKindId::Other,
                               "POS History Listing",
                               "BrowseCSHistoryLimits",
                               "UpdateCSHistoryLimits",
                               "",
                               [] { return std::string_view("PrintCSHistoryListing"); },
                               [] {
                                 // The defaults go into the shared ARL buffer, the same one the
                                 // form's controls show.
                                 ARL.IncludeReconciledItems = 1;
                                 ARL.Orientation = "P";
                               },
                               true,
                               false};
  return kind;
}

// A range group: its check box and the two limits with their look-ups.
template <class T>
void range(Window& w, FormatForm& f, const char* group, const char* caption, const char* check, Byte& on, int x, int y, const char* from,
           T& fromVar, const char* to, T& toVar, const char* picture, const char* lookup) {
  // The control ids made here are looked up again by applyChoices and by the accepted handler, so
  // a change to a suffix must be made there as well.
  w.group(group, caption).at(x, y, 195, 36);
  w.within(w[group], [&] {
    w.check(check, "Select", on).at(x + 6, y + 10);
    // The prompt's id is the entry's id plus ":Prompt": "?ARL:RefFrom" gets "?ARL:RefFrom:Prompt".
    w.prompt(std::string(from) + ":Prompt", "From").at(x + 6, y + 22);
    w.entry(from, fromVar, picture).at(x + 26, y + 22, 60, 10);
    w.prompt(std::string(to) + ":Prompt", "To").at(x + 102, y + 22);
    w.entry(to, toVar, picture).at(x + 114, y + 22, 60, 10);
    // A null look-up means that the limits can only be typed. Otherwise the name is a stem:
    // "?Calendar" yields the buttons "?CalendarFrom" and "?CalendarTo", each tied to its entry
    // through pickerFor.
    if (lookup) {
      w.button(std::string(lookup) + "From", "...").at(x + 88, y + 22, 12, 10);
      w.button(std::string(lookup) + "To", "...").at(x + 176, y + 22, 12, 10);
      f.pickerFor(from, std::string(lookup) + "From");
      f.pickerFor(to, std::string(lookup) + "To");
    }
  });
}

// Makes the limits of each range usable only while its check box is on. The flags are copied into
// the table at the time of the call, so the function has to run again after a box changes.
void applyChoices(FormatForm& f) {
  const struct {
    Byte on;
    const char* from;
    const char* to;
  } groups[] = {{ARL.SelectedRef, "?ARL:RefFrom", "?ARL:RefTo"},          {ARL.SelectedDates, "?ARL:DateFrom", "?ARL:DateTo"},
                {ARL.SelectedInvoices, "?ARL:NameFrom", "?ARL:NameTo"},   {ARL.SelectedFP, "?ARL:FPFrom", "?ARL:FPTo"},
                {ARL.SelectedJobs, "?ARL:JobFrom", "?ARL:JobTo"}};
  for (const auto& g : groups) {
    // Entry and prompt change together: with SelectedDates at 0, "?ARL:DateFrom" and
    // "?ARL:DateFrom:Prompt" both become unusable.
    for (const char* id : {g.from, g.to}) {
      f.usable(id, g.on != 0);
      f.usable(std::string(id) + ":Prompt", g.on != 0);
    }
  }
}

const FormatFormConfig& historyFormConfig() {
  // Built once, on first use. The callbacks capture nothing and work on the form they are given,
  // so the one object serves later openings too.
  static const FormatFormConfig config = [] {
    FormatFormConfig c;
    c.kind = &historyKind();
    c.procedure = "UpdateCSHistoryLimits";
    c.windowId = "P243$QUICKWINDOW";
    c.insertTitle = "Adding a Cash Sales History Listing";
    c.changeTitle = "Changing a Cash Sales History Listing";
    c.helpTopic = "html/POS_History_Listing.htm";
    c.width = 420;
    c.height = 260;
    c.rangesByEnable = true;
    // The tables whose record buffers (CSB, INM, USR) the look-ups below read their answers from.
    c.tables = {CSBATCH, INMASTER, USERFILE};
    c.layout = [](FormatForm& f) {
      Window& w = f.window();
      f.addCustomerChoice(8, 24, "Customers", "All", true);
      w.check("?ARL:IncludeReconciledItems", "Include Cash Sales", ARL.IncludeReconciledItems).at(14, 94);
      // Boxes are 36 high and placed 40 apart, which leaves a gap of 4: the right-hand column, for
      // instance, starts at 24, 64 and 104.
      range(w, f, "?Invoices", "Invoice Numbers", "?ARL:SelectedRef", ARL.SelectedRef, 8, 108, "?ARL:RefFrom", ARL.RefFrom,
            "?ARL:RefTo", ARL.RefTo, "@n15b", nullptr);
      range(w, f, "?Dates", "Sale Dates", "?ARL:SelectedDates", ARL.SelectedDates, 8, 148, "?ARL:DateFrom", ARL.DateFrom,
            "?ARL:DateTo", ARL.DateTo, "@d2b", "?Calendar");
      range(w, f, "?Items", "Items", "?ARL:SelectedInvoices", ARL.SelectedInvoices, 210, 24, "?ARL:NameFrom", ARL.NameFrom,
            "?ARL:NameTo", ARL.NameTo, "@s15", "?LookupItem");
      range(w, f, "?Registers", "Registers", "?ARL:SelectedFP", ARL.SelectedFP, 210, 64, "?ARL:FPFrom", ARL.FPFrom, "?ARL:FPTo",
            ARL.FPTo, "@n_5b", "?LookupRegister");
      range(w, f, "?Users", "Users", "?ARL:SelectedJobs", ARL.SelectedJobs, 210, 104, "?ARL:JobFrom", ARL.JobFrom, "?ARL:JobTo",
            ARL.JobTo, "@s3", "?LookupUser");
    };
    c.refresh = [](FormatForm& f) { applyChoices(f); };
    c.accepted = [](FormatForm& f, int feq) {
      Window& w = f.window();
      abc::WindowManager& m = f.manager();
      for (const char* id : {"?ARL:SelectedRef", "?ARL:SelectedDates", "?ARL:SelectedInvoices", "?ARL:SelectedFP", "?ARL:SelectedJobs"})
        if (feq == w.feq(id)) applyChoices(f);
      // A date is picked straight into its field, without the window manager's Run that the record
      // look-ups go through.
      if (feq == w.feq("?CalendarFrom")) ar::pickDate("?ARL:DateFrom", ARL.DateFrom);
      if (feq == w.feq("?CalendarTo")) ar::pickDate("?ARL:DateTo", ARL.DateTo);
      // Tells which end of the range receives the answer. It is false for the "To" buttons, so
      // each branch below can serve both.
      const bool from = feq == w.feq("?LookupItemFrom") || feq == w.feq("?LookupRegisterFrom") || feq == w.feq("?LookupUserFrom");
      if (feq == w.feq("?LookupItemFrom") || feq == w.feq("?LookupItemTo")) {
        // Update takes over what has been typed so far before another window opens, and Reset
        // afterwards shows the chosen value. The register and user branches follow the same order.
        m.Update();
        // The look-up's answer is the record it leaves in the buffer. If it is cancelled, the
        // buffer is not read and the limit keeps its value.
        if (m.Run(kItemLookup, SelectRecord) == RequestCompleted) (from ? ARL.NameFrom : ARL.NameTo) = INM.ItemID.clip();
        m.Reset();
      } else if (feq == w.feq("?LookupRegisterFrom") || feq == w.feq("?LookupRegisterTo")) {
        m.Update();
        // The register limits are decimals while BatchID is an unsigned short, hence the
        // conversion.
        if (m.Run(kRegisterLookup, SelectRecord) == RequestCompleted) (from ? ARL.FPFrom : ARL.FPTo) = Decimal(static_cast<long>(CSB.BatchID));
        m.Reset();
      } else if (feq == w.feq("?LookupUserFrom") || feq == w.feq("?LookupUserTo")) {
        m.Update();
        if (m.Run(kUserLookup, SelectRecord) == RequestCompleted) (from ? ARL.JobFrom : ARL.JobTo) = USR.UserID.clip();
        m.Reset();
      }
      return Level::Benign;
    };
    // Run arrives here with the number it was given, and the matching selection window is opened
    // by name.
    c.callProcedure = [](FormatForm&, int number) {
      if (number == kItemLookup) abc::callProcedure("BROWSEINMASTER");
      if (number == kRegisterLookup) abc::callProcedure("SelectRegister");
      if (number == kUserLookup) abc::callProcedure("SelectUser");
    };
    return c;
  }();
  return config;
}

const FormatListConfig& historyListConfig() {
  // Shares the kind with the form, so the list and the form deal with the same sort of format.
  static const FormatListConfig config{.kind = &historyKind(),
                                       .windowId = "P241$QUICKWINDOW",
                                       .title = "Cash Sales History Listing",
                                       .helpTopic = "html/POS_History_Listing.htm",
                                       .tips = {},
                                       .firstHeader = "Report Title",
                                       .oneRowMode = false,
                                       .dateLeft = false};
  return config;
}

}  // namespace

void BrowseCSHistoryLimits() { ar::runFormatList(historyListConfig()); }
void UpdateCSHistoryLimits() { ar::runFormatForm(historyFormConfig()); }

}  // namespace crv::pos
