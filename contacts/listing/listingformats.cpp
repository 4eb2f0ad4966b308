// The contact listing formats: the kind "Contact List" on the shared format list and form,
// its form's limits (which contacts, a date condition, the report type, the label stock),
// and the dispatcher that prints a format as a listing or as labels of its stock.
#include <string>
#include <string_view>
#include <utility>

#include "contacts/contactprocedures.h"
#include "contacts/listing/contactselection.h"
#include "contacts/listing/listing.h"
#include "frame/formhelpers.h"
#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/db/rows.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/pickers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::FormatForm;

// Ties nameField to contactListingForm: the lookup carries this number, and callProcedure opens
// BrowseCMMaster when it gets the same one.
constexpr int kContactLookup = 11;

// The group the form shows by name; the format keeps its id (ARL:CustomerFrom).
thread_local Str<40> GroupName;

// Usable only while SeparateByJob is 1; the "All" and "Group" choices switch the whole name range
// off.
const std::vector<std::string> kNames{"?ARL:NameFrom:Prompt", "?ARL:NameFrom", "?LookupNameFrom",
                                      "?ARL:NameTo:Prompt",   "?ARL:NameTo",   "?LookupNameTo"};
// Holds both the fixed and the floating date controls. refresh enables or disables them all
// together by SelectedDates, and separately hides whichever set TMReceipts does not call for, so a
// new date control belongs here and in kFixed or kFloating.
const std::vector<std::string> kDates{"?ARL:CustomerList", "?ARL:TMReceipts", "?DateRange", "?FloatingRange",
                                      "?ARL:DateFrom:Prompt", "?ARL:DateFrom", "?CalendarDateFrom",
                                      "?ARL:DateTo:Prompt", "?ARL:DateTo", "?CalendarDateTo",
                                      "?FloatFrom:Prompt", "?FromDirection", "?ARL:FPFrom",
                                      "?FloatTo:Prompt", "?ToDirection", "?ARL:FPTo"};
// These stand at the same places on the window as the kFloating controls, so exactly one of the
// two sets may be visible at a time.
const std::vector<std::string> kFixed{"?ARL:DateFrom:Prompt", "?ARL:DateFrom", "?CalendarDateFrom",
                                      "?ARL:DateTo:Prompt", "?ARL:DateTo", "?CalendarDateTo"};
const std::vector<std::string> kFloating{"?FloatFrom:Prompt", "?FromDirection", "?ARL:FPFrom",
                                         "?FloatTo:Prompt", "?ToDirection", "?ARL:FPTo"};
// Options of the listing only; refresh disables them while the format prints labels.
const std::vector<std::string> kOptions{"?ARL:TradeInvoices", "?ARL:ProgressBillings", "?ARL:TMBillings"};

void usable(FormatForm& f, const std::vector<std::string>& ids, bool on) {
  for (const std::string& id : ids) f.usable(id, on);
}

// A blank stock leaves the button's text as it is; with stock 5160 it reads "Select Label Format
// (5160)".
void labelText(Window& w) {
  if (!ARL.LabelFormat.blank()) w["?LabelFormat"].text("Select Label Format (" + ARL.LabelFormat.clip() + ")");
}

// The parts of the form follow the fields that control them.
void refresh(FormatForm& f) {
  Window& w = f.window();
  // SeparateByJob decides which contacts print: 1 enables the name range, 2 the group, and 0 (all
  // contacts) neither.
  usable(f, kNames, ARL.SeparateByJob == 1);
  usable(f, {"?GroupName:Prompt", "?GroupName"}, ARL.SeparateByJob == 2);
  usable(f, kDates, ARL.SelectedDates != 0);
  // Enabling and hiding are independent here: with SelectedDates off, the set that TMReceipts
  // picks is still shown, only disabled.
  const bool floating = ARL.TMReceipts == 1;
  for (const std::string& id : kFixed) w[id].hide(floating);
  for (const std::string& id : kFloating) w[id].hide(!floating);
  const bool labels = ARL.ReportFormat == "L";
  f.usable("?LabelFormat", labels);
  usable(f, kOptions, !labels);
  labelText(w);
}

// Builds the drop list as names joined by "|", in the order of the name key, and in the same pass
// finds the name that belongs to the saved group id.
void fillGroups(Window& w) {
  std::string items;
  // GroupName outlives the form because it is thread-local, so it is cleared first; otherwise a
  // format without a group would show the name left by the one edited before.
  GroupName = "";
  db::forAll(&CMGROUP_Rec::KEYGROUPNAME, [&](const CMGROUP_Rec& g) {
    if (!items.empty()) items += "|";
    items += g.GroupName.clip();
    if (ARL.CustomerFrom != 0 && g.GroupID == ARL.CustomerFrom) GroupName = g.GroupName;
  });
  w["?GroupName"].from(items);
}

// Turns the name picked in the drop list back into the id that the format keeps. When no group has
// that name, CustomerFrom keeps its earlier value.
void takeGroup() {
  const std::string wanted = GroupName.clip();
  CMGROUP_Rec g;
  if (db::first(g, &CMGROUP_Rec::KEYGROUPNAME, [&](CMGROUP_Rec& k) { k.GroupName = wanted; },
                [&](const CMGROUP_Rec& r) { return r.GroupName.clip() == wanted; }))
    ARL.CustomerFrom = g.GroupID;
}

// The contact whose name is exactly the one in CMM:Name (read into the CMMASTER buffer).
bool contactNamed() {
  // Both sides are compared in upper case without trailing blanks, so the case of the typed name
  // does not matter; a blank name never matches.
  const std::string wanted = UPPER(CMM.Name.clip());
  if (wanted.empty()) return false;
  CMMASTER_Rec c;
  // The predicate accepts whatever row the read yields, so the comparison below decides whether it
  // is the wanted contact. CMM is overwritten only on a match and stays as it was otherwise.
  const db::Read r = db::first(c, &CMMASTER_Rec::KEYCOMPANY, [&](CMMASTER_Rec& k) { k.Name = CMM.Name; },
                               [](const CMMASTER_Rec&) { return true; });
  if (!r || UPPER(c.Name.clip()) != wanted) return false;
  CMM = c;
  return true;
}

// Describes one lookup for either end of the range. The field's text goes into CMM.Name,
// contactNamed searches for it there, and the last lambda copies CMM.Name back, which gives the
// field the contact's own spelling.
ar::LookupField nameField(bool from) {
  // The lambdas refer to the ARL field itself and not to a local copy, so they can still be used
  // after this function returns.
  Str<50>& field = from ? ARL.NameFrom : ARL.NameTo;
  return {from ? "?ARL:NameFrom" : "?ARL:NameTo", kContactLookup, [&field] { CMM.Name = field; }, contactNamed,
          [&field] { field = CMM.Name; }};
}

void editConditions(FormatForm& f) {
  f.manager().Update();
  // BROWSELIMLISTUD takes no arguments, so the owner name, this format's LimitID and the condition
  // field must be in these globals before the call.
  JOBFIELD = "ARLimits";
  DECIMALVARIABLE = ARL.LimitID;
  ReportFilter = listing::kConditionField;
  BROWSELIMLISTUD();
}

void chooseStock(FormatForm& f) {
  f.manager().Update();
  // FULLNAME carries the stock in and the choice out: stock 5160 goes in as "OL5160". If it comes
  // back blank, the format keeps the stock it had.
  FULLNAME = "OL" + ARL.LabelFormat.str();
  SELECTCHECKFORMAT();
  if (!FULLNAME.blank()) {
    // At most ten characters of the choice are kept, and the button's text is renewed at once
    // because refresh is not run for this button.
    ARL.LabelFormat = FULLNAME.view().substr(0, 10);
    labelText(f.window());
  }
}

// Sends each accepted control to its action by comparing control numbers. Only a name that fails
// its lookup returns Notify; a control not named here returns Benign without further work.
Level accepted(FormatForm& f, int feq) {
  Window& w = f.window();
  const auto is = [&](std::string_view id) { return feq == w.feq(id); };
  // These four fields control which other parts are usable or visible, so a change to any of them
  // has to run refresh.
  if (is("?ARL:SeparateByJob") || is("?ARL:SelectedDates") || is("?ARL:TMReceipts") || is("?ARL:ReportFormat")) {
    refresh(f);
  } else if (is("?ARL:NameFrom") || is("?ARL:NameTo")) {
    if (ar::acceptLookupField(f.manager(), nameField(is("?ARL:NameFrom"))) != Level::Benign) return Level::Notify;
  } else if (is("?LookupNameFrom") || is("?LookupNameTo")) {
    ar::pressLookupButton(f.manager(), nameField(is("?LookupNameFrom")));
  } else if (is("?GroupName")) {
    takeGroup();
  } else if (is("?CalendarDateFrom")) {
    ar::pickDate("?ARL:DateFrom", ARL.DateFrom);
  } else if (is("?CalendarDateTo")) {
    ar::pickDate("?ARL:DateTo", ARL.DateTo);
  } else if (is("?ContactUD")) {
    editConditions(f);
  } else if (is("?LabelFormat")) {
    chooseStock(f);
  }
  return Level::Benign;
}

void layout(FormatForm& f) {
  Window& w = f.window();
  w.group("?ContactsGroup", "Contacts").at(8, 24, 200, 80);
  w.within(w["?ContactsGroup"], [&] {
    w.option("?ARL:SeparateByJob", "", ARL.SeparateByJob).at(12, 32, 190, 12);
    w.within(w["?ARL:SeparateByJob"], [&] {
      // The radio values 0, 1 and 2 are stored in SeparateByJob and tested as numbers in refresh
      // and in the printed limits; they must change together.
      w.radio("?AllContacts", "All", Value(0)).at(14, 34);
      w.radio("?SelectContacts", "Select Contacts", Value(1)).at(50, 34);
      w.radio("?GroupContacts", "Group", Value(2)).at(130, 34);
    });
    w.prompt("?ARL:NameFrom:Prompt", "From").at(14, 50);
    w.entry("?ARL:NameFrom", ARL.NameFrom, "@s50").at(38, 50, 150, 10);
    w.button("?LookupNameFrom", "...").at(190, 50, 12, 10);
    w.prompt("?ARL:NameTo:Prompt", "To").at(14, 63);
    w.entry("?ARL:NameTo", ARL.NameTo, "@s50").at(38, 63, 150, 10);
    w.button("?LookupNameTo", "...").at(190, 63, 12, 10);
    w.prompt("?GroupName:Prompt", "Group").at(14, 84);
    // Bound to GroupName and not to a field of the format; the id reaches ARL.CustomerFrom only
    // through takeGroup.
    w.dropList("?GroupName", GroupName).at(38, 84, 164, 10);
  });
  f.pickerFor("?ARL:NameFrom", "?LookupNameFrom");
  f.pickerFor("?ARL:NameTo", "?LookupNameTo");
  w.button("?ContactUD", "User Defined").at(8, 108, 60, 14);

  w.group("?DatesGroup", "Dates").at(8, 126, 200, 74);
  w.within(w["?DatesGroup"], [&] {
    w.check("?ARL:SelectedDates", "Select Dates:", ARL.SelectedDates).at(14, 136);
    // The format stores the chosen text itself, and the listing's footer prints it as the name of
    // the date condition.
    w.dropList("?ARL:CustomerList", ARL.CustomerList)
        .from("Next Contact Date|Last Contact Date|First Contact Date|Activity Date")
        .at(80, 136, 100, 10);
    w.option("?ARL:TMReceipts", "Date Limit", ARL.TMReceipts).at(14, 150, 188, 46);
    w.within(w["?ARL:TMReceipts"], [&] {
      w.radio("?DateRange", "Date Range", Value(0)).at(18, 160);
      w.radio("?FloatingRange", "Floating Range", Value(1)).at(18, 174);
    });
    w.prompt("?ARL:DateFrom:Prompt", "From").at(86, 160);
    w.entry("?ARL:DateFrom", ARL.DateFrom, "@d1b").at(106, 160, 60, 10);
    w.button("?CalendarDateFrom", "...").at(168, 160, 12, 10);
    w.prompt("?ARL:DateTo:Prompt", "To").at(86, 174);
    w.entry("?ARL:DateTo", ARL.DateTo, "@d1b").at(106, 174, 60, 10);
    w.button("?CalendarDateTo", "...").at(168, 174, 12, 10);
    // From here on the floating controls reuse the coordinates of the fixed ones above, for
    // example both "From" and "Today" at 86, 160; refresh hides one set.
    w.prompt("?FloatFrom:Prompt", "Today").at(86, 160);
    w.dropList("?FromDirection", ARL.JobFrom).from(" |Plus|Minus").at(110, 160, 40, 10);
    w.entry("?ARL:FPFrom", ARL.FPFrom, "@n4").at(154, 160, 30, 10);
    w.prompt("?FloatTo:Prompt", "Today").at(86, 174);
    w.dropList("?ToDirection", ARL.JobTo).from(" |Plus|Minus").at(110, 174, 40, 10);
    w.entry("?ARL:FPTo", ARL.FPTo, "@n4").at(154, 174, 30, 10);
  });
  f.pickerFor("?ARL:DateFrom", "?CalendarDateFrom");
  f.pickerFor("?ARL:DateTo", "?CalendarDateTo");

  w.option("?ARL:ReportFormat", "Report Type", ARL.ReportFormat).at(214, 24, 196, 34);
  w.within(w["?ARL:ReportFormat"], [&] {
    // "C" and "L" are the stored values; refresh and PrintContactListServer test only for "L", so
    // anything else counts as a listing.
    w.radio("?ContactListing", "Contact Listing", Value("C")).at(220, 34);
    w.radio("?Labels", "Labels", Value("L")).at(220, 45);
  });
  w.group("?OptionsGroup", "").at(214, 62, 196, 46);
  w.within(w["?OptionsGroup"], [&] {
    // The three fields have other names than their use here: TradeInvoices asks for addresses,
    // ProgressBillings for user-defined fields and TMBillings for activities, and the listing
    // reads them in that sense.
    w.check("?ARL:TradeInvoices", "Include Address Information", ARL.TradeInvoices).at(220, 70);
    w.check("?ARL:ProgressBillings", "Include User-Defined Fields", ARL.ProgressBillings).at(220, 81);
    w.check("?ARL:TMBillings", "Include Activity History", ARL.TMBillings).at(220, 92);
  });
  w.button("?LabelFormat", "Label Format (Click to Select)").at(214, 112, 150, 14);
}

}  // namespace

// The kind is built once, on the first call, and lives until the program ends; the form and list
// configurations keep its address, so it must not become a local or a copy.
const ar::FormatKind& contactListingKind() {
  // The conditions on user-defined fields stay with a format whose limits are reset.
  static const ar::FormatKind kind{ar::FormatKindId::Other, "Contact List", "BrowseContactListing",
                                   "UpdateContactListLimits", "Contact Listing",
                                   [] { return std::string_view("PrintContactListServer"); },
                                   [] {
                                     // Starting values of a format: a listing, with a label stock
                                     // already filled in should the user switch to labels.
                                     ARL.ReportFormat = "C";
                                     ARL.LabelFormat = "4143";
                                   },
                                   false, false};
  return kind;
}

ar::FormatFormConfig contactListingForm() {
  ar::FormatFormConfig c;
  c.kind = &contactListingKind();
  c.procedure = "UpdateContactListLimits";
  c.windowId = "CM_REPORTS$QUICKWINDOW";
  c.insertTitle = "Adding a Contact Listing";
  c.changeTitle = "Changing a Contact Listing";
  c.helpTopic = "html/CM_Reports.htm#cm_reports_edit";
  c.width = 420;
  c.height = 230;
  c.rangesByEnable = true;
  // fillGroups and takeGroup read CMGROUP, and contactNamed reads CMMASTER.
  c.tables = {CMGROUP, CMMASTER};
  c.autoEntry = {"?ARL:ReportTitle", "?ARL:NameFrom", "?ARL:NameTo"};
  c.layout = layout;
  // The groups are read when the form opens, since finding the shown name needs the format's
  // CustomerFrom.
  c.opened = [](FormatForm& f) { fillGroups(f.window()); };
  c.refresh = refresh;
  c.accepted = accepted;
  c.callProcedure = [](FormatForm&, int number) {
    // Any other number is ignored, so a second kind of lookup on this form needs its own branch
    // here.
    if (number == kContactLookup) BrowseCMMaster();
  };
  return c;
}

ar::FormatListConfig contactListingList() {
  return ar::FormatListConfig{&contactListingKind(),
                              "CM_REPORTS$BROWSEWINDOW",
                              "Contact Listings",
                              "html/CM_Reports.htm",
                              {"List of Saved Contact Listing Reports", "Add a New Contact Listing Report",
                               "Make Changes to Highlighted Contact Listing Report",
                               "Delete Highlighted Contact Listing Report",
                               "Generate Highlighted Contact Listing Report"}};
}

// Both procedures look up their configuration by the kind's report and dereference the result
// directly, so the list and the form must be registered before either is called.
void BrowseContactListing() { ar::runFormatList(*ar::findFormatList(contactListingKind().report)); }
void UpdateContactListLimits() { ar::runFormatForm(*ar::findFormatForm(contactListingKind().report)); }

void PrintContactListServer() {
  // Every report format except "L" goes to the listing, a blank one included.
  if (ARL.ReportFormat != "L") {
    PDFFILENAME = ar::userOutputFile("Contact Listing.pdf");
    EMAILME = 0;
    PrintContactListing();
    return;
  }
  PDFFILENAME = ar::userOutputFile("Contact Labels.pdf");
  EMAILME = 0;
  ar::PDFRequestFlag = 0;
  // Any other stock (the new format's "4143" among them) has no contact labels: nothing prints.
  constexpr std::pair<std::string_view, void (*)()> kStocks[] = {
      {"5160", CMAvery5160Alpha}, {"5161", CMAvery5161Alpha}, {"5366", CMAvery5366Alpha}, {"5385", CMAvery5385Alpha}};
  // The trailing blanks are removed so that the padded field can equal the bare stock numbers in
  // the table.
  const std::string stock = ARL.LabelFormat.clip();
  for (const auto& [s, labels] : kStocks)
    if (stock == s) return labels();
}

}  // namespace crv::cm
