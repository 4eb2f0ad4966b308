/*
 * Builds and runs the window in which a user edits, saves and prints one saved report format, held
 * in the global ARL record. A FormatFormConfig supplies titles, layout and callbacks, and its
 * layout callback adds ready-made blocks of controls through the FormatForm interface. Each block
 * sets a flag, and the state and event code consults these flags because a form may lack some
 * blocks. Events reach ThisWindow, which calls the look-up, list and save steps of FormImpl. A
 * lock on the stored row is checked again before a change is written, besides disabling the
 * controls.
 */
#include "frame/formats/formatform.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/formats/formatregistry.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/pickers.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// These numbers travel in a LookupField and come back to CallProcedure, which opens the matching
// browse. Any other number goes to the configuration's own handler, so a form's extra look-ups
// must not reuse 1, 3 or 5.
constexpr int kCustomerLookup = 1;
constexpr int kJobLookup = 3;
constexpr int kAccountLookup = 5;

std::string upper(std::string_view s) {
  std::string u(s);
  // The character is taken as unsigned because toupper is undefined for a negative value, which a
  // plain char above 127 can be.
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

// The account number as the ledger keeps it in text ("1200.00" for 1200).
std::string accountText(const Decimal& d) { return d.toString(2); }

class FormImpl final : public FormatForm {
 public:
  explicit FormImpl(const FormatFormConfig& config)
      : cfg(config), kind(*config.kind), QuickWindow(config.windowId, "") {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), cfg.width, cfg.height);
    w.prompt("?ARL:ReportTitle:Prompt", "Report Title").at(8, 8);
    // firstLimit_ and lastLimit_ bracket the controls that a lock disables. The buttons at the
    // foot are created after lastLimit_ is taken, so OK, Cancel, Help and printing stay outside
    // that range.
    firstLimit_ = w.feq("?ARL:ReportTitle:Prompt");
    w.entry("?ARL:ReportTitle", ARL.ReportTitle, "@s40").at(56, 8, 170, 10);
    w.prompt("?ARL:UserID:Prompt", "User").at(236, 8);
    w.dropList("?ARL:UserID", ARL.UserID).at(258, 8, 50, 10);
    w.check("?ARL:Locked", "Lock", ARL.Locked).at(318, 8);
    entries_.push_back("?ARL:ReportTitle");
    // The layout calls back into the add methods below, which also extend entries_ and pickers_.
    // Both are complete when SetUp and SetAlerts read them, since those belong to the run that
    // starts after construction.
    if (cfg.layout) cfg.layout(*this);
    lastLimit_ = w.count();
    const int y = cfg.height - 20;
    w.button("?LoadDefaults", "Load Defaults").at(8, y, 60, 14);
    w.button("?SavePrint", cfg.printText).at(cfg.width - 250, y, 60, 14);
    w.button("?OK", "&OK").at(cfg.width - 184, y, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(cfg.width - 135, y, 45, 14);
    w.button("?Help", "&Help").at(cfg.width - 86, y, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

  // ---- FormatForm
  Window& window() override { return QuickWindow; }
  WindowManager& manager() override { return ThisWindow; }
  bool locked() const override { return locked_; }
  Long request() const override { return ThisWindow.Request; }

  void addCustomerChoice(int x, int y, std::string_view group, std::string_view allText,
                         bool withUserDefined) override {
    addChoice("?CustomersGroup", "?ARL:SelectedCustomers", "?Customers", ARL.SelectedCustomers, x, y, group, allText,
              [&] {
                addFromTo("Customer", ARL.CustomerFrom, ARL.CustomerTo, "@n9b", x + 6, y + 26);
                QuickWindow.button("?EditCustomerList", "Edit Customer List").at(x + 6, y + 44, 80, 14);
                if (withUserDefined) QuickWindow.button("?CustomerUD", "User Defined").at(x + 100, y + 44, 60, 14);
              });
    // Set once the controls exist. applyCustomerChoice looks its controls up by name and relies on
    // this flag to skip forms without them.
    hasCustomers_ = true;
  }

  void addJobChoice(int x, int y, std::string_view group, std::string_view allText, bool withUserDefined) override {
    addChoice("?JobsGroup", "?ARL:SelectedJobs", "?Jobs", ARL.SelectedJobs, x, y, group, allText, [&] {
      // The last argument makes both job entries upper case, which the customer and name ranges
      // leave off.
      addFromTo("Job", ARL.JobFrom, ARL.JobTo, "@s10", x + 6, y + 26, true);
      QuickWindow.button("?EditJobList", "Edit Job List").at(x + 6, y + 44, 80, 14);
      if (withUserDefined) QuickWindow.button("?JobUD", "User Defined").at(x + 100, y + 44, 60, 14);
    });
    hasJobs_ = true;
  }

  void addCustomerNames(int x, int y, bool lookedUp) override {
    Window& w = QuickWindow;
    w.group("?NamesGroup", "Customer Names").at(x, y, 190, 30);
    w.within(w["?NamesGroup"], [&] { addFromTo("Name", ARL.NameFrom, ARL.NameTo, "@s50", x + 6, y + 10); });
    hasNames_ = true;
    // Decides whether a typed name must be found in the customer file when it is accepted, or is
    // taken as it stands.
    namesLookedUp_ = lookedUp;
  }

  void addAccounts(int x, int y) override {
    Window& w = QuickWindow;
    w.group("?AccountsGroup", "Receivable Accounts").at(x, y, 190, 40);
    w.within(w["?AccountsGroup"], [&] {
      w.check("?ARL:SelectedRef", "Select AR Accounts:", ARL.SelectedRef).at(x + 6, y + 10);
      addFromTo("Ref", ARL.RefFrom, ARL.RefTo, "@n12.2b", x + 6, y + 24);
    });
    hasAccounts_ = true;
  }

  void addOrientation(int x, int y) override {
    Window& w = QuickWindow;
    w.option("?ARL:Orientation", "Orientation", ARL.Orientation).at(x, y, 90, 34);
    w.within(w["?ARL:Orientation"], [&] {
      w.radio("?Portrait", "Portrait", Value("P")).at(x + 6, y + 10);
      w.radio("?Landscape", "Landscape", Value("L")).at(x + 6, y + 21);
    });
    hasOrientation_ = true;
  }

  void addBars(int x, int y) override {
    Window& w = QuickWindow;
    w.check("?ARL:ColorBars", "Readability Bars", ARL.ColorBars).at(x, y);
    w.box("?BarColorSwatch").at(x + 76, y, 20, 10);
    w.button("?BarColorBox", "Color...").at(x + 100, y - 1, 40, 12).tip("Choose the colour of the readability bars");
    hasBars_ = true;
  }

  void pickerFor(std::string_view field, std::string_view button) override {
    // A second call for the same field replaces its button, so a layout can redirect F2 after a
    // block has been added.
    pickers_[std::string(field)] = std::string(button);
  }

  void usable(std::string_view id, bool on) override {
    Control& c = QuickWindow[id];
    // A form shows an unusable control either greyed or not at all. Only the greyed way has to
    // mind the lock here, because hiding a control does not undo the disabling done by
    // disableLimits.
    if (cfg.rangesByEnable) {
      c.disable(!on || locked_);
    } else {
      c.hide(!on);
    }
  }

  void applyCustomerChoice() override {
    if (!hasCustomers_) return;
    const int choice = ARL.SelectedCustomers;
    // A range goes by name when the report prints in name order and the form has name fields. With
    // choice 1 and order N the number fields go out of use and the names come in; with choice 2
    // both ranges are out of use and the list button is in.
    const bool byName = hasNames_ && ARL.PrintOrder == "N";
    for (const std::string& id : fromToIds("Customer")) usable(id, choice == 1 && !byName);
    usable("?EditCustomerList", choice == 2);
    if (!hasNames_) return;
    for (const std::string& id : fromToIds("Name")) usable(id, choice == 1 && byName);
    QuickWindow["?NamesGroup"].hide(!byName);
  }

  void applyJobChoice() override {
    if (!hasJobs_) return;
    for (const std::string& id : fromToIds("Job")) usable(id, ARL.SelectedJobs == 1);
    usable("?EditJobList", ARL.SelectedJobs == 2);
  }

  void applyAccounts() override {
    if (!hasAccounts_) return;
    // Account fields are greyed in either style of form, so the lock is tested here as well.
    for (const std::string& id : fromToIds("Ref")) QuickWindow[id].disable(ARL.SelectedRef == 0 || locked_);
  }

 private:
  // ---- building blocks
  // A group with the "All" / "Range" / "List" radios of a choice (0, 1, 2), then `contents`.
  template <class Contents>
  void addChoice(std::string_view groupId, std::string_view optionId, std::string_view radioPrefix, Byte& choice, int x,
                 int y, std::string_view group, std::string_view allText, Contents contents) {
    Window& w = QuickWindow;
    const std::string prefix(radioPrefix);
    w.group(groupId, group).at(x, y, 190, 64);
    w.within(w[groupId], [&] {
      w.option(optionId, "", choice).at(x + 4, y + 10, 150, 12);
      w.within(w[optionId], [&] {
        // The values 0, 1 and 2 are what the apply methods and the limit texts test for all, range
        // and list, so they must stay in step.
        w.radio(prefix + "All", allText, Value(0)).at(x + 6, y + 10);
        w.radio(prefix + "Range", "Range", Value(1)).at(x + 50, y + 10);
        w.radio(prefix + "List", "List", Value(2)).at(x + 100, y + 10);
      });
      contents();
    });
  }

  // From and To of a range with their "..." pickers: "?ARL:<name>From", "?Lookup<name>From" …
  template <class T>
  void addFromTo(std::string_view name, T& from, T& to, std::string_view picture, int x, int y, bool upper = false) {
    Window& w = QuickWindow;
    // The positions matter: 0 to 2 are prompt, entry and button of From, and 3 to 5 the same of
    // To.
    const std::vector<std::string> ids = fromToIds(name);
    w.prompt(ids[0], "From").at(x, y);
    w.entry(ids[1], from, picture).upr(upper).at(x + 24, y, 50, 10);
    w.button(ids[2], "...").at(x + 76, y, 12, 10);
    w.prompt(ids[3], "To").at(x + 92, y);
    w.entry(ids[4], to, picture).upr(upper).at(x + 106, y, 50, 10);
    w.button(ids[5], "...").at(x + 158, y, 12, 10);
    // Entries alone are remembered, as SetUp gives them a field history and SetAlerts a
    // right-click menu.
    entries_.insert(entries_.end(), {ids[1], ids[4]});
    pickerFor(ids[1], ids[2]);
    pickerFor(ids[4], ids[5]);
  }

  static std::vector<std::string> fromToIds(std::string_view name) {
    const std::string n(name);
    return {"?ARL:" + n + "From:Prompt", "?ARL:" + n + "From", "?Lookup" + n + "From",
            "?ARL:" + n + "To:Prompt",   "?ARL:" + n + "To",   "?Lookup" + n + "To"};
  }

  // ---- opening
  void fillOwners() {
    std::string items;
    FileManager& users = Access::get(USERFILE);
    // When the user file cannot be used, the drop list is left without items and the form still
    // opens.
    if (users.UseFile() != Level::Benign) return;
    const db::File f(USERFILE);
    db::SET(USR.KEYUSERID);
    while (db::NEXT(f)) {
      // The separator goes in before every item but the first, so users ANN and BOB give ANN|BOB
      // with no empty entry at either end.
      if (!items.empty()) items += "|";
      items += USR.UserID.clip();
    }
    QuickWindow["?ARL:UserID"].from(items);
  }

  void paintBarColor() {
    if (!hasBars_) return;
    // A value of 0 or below is not a paintable colour here and leaves the swatch empty.
    QuickWindow["?BarColorSwatch"].colors(COLOR::Black,
                                          ARL.BarColor > 0 ? static_cast<Color>(ARL.BarColor) : COLOR::None);
  }

  void normalise() {
    if (hasOrientation_ && ARL.Orientation.blank()) ARL.Orientation = "P";
    if (hasBars_ && ARL.BarColor == 0) ARL.BarColor = kDefaultBarColor;
  }

  // Every limit control but those the kind keeps usable; groups stay, their contents go.
  void disableLimits() {
    const auto isOutside = [&](const Control& c) {
      for (const std::string& id : cfg.outside) {
        if (sameText(c.id(), id)) return true;
        // The control itself and its direct parent are compared. Naming an option therefore keeps
        // its radio buttons usable, while naming a group does not reach controls nested two levels
        // down.
        const Control* parent = c.parent();
        if (parent && sameText(parent->id(), id)) return true;
      }
      return false;
    };
    for (int feq = firstLimit_; feq <= lastLimit_; ++feq) {
      Control& c = QuickWindow[feq];
      if (c.is(CtlKind::Group) || isOutside(c)) continue;
      c.disable();
    }
    QuickWindow["?LoadDefaults"].disable();
  }

  static bool sameText(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

  void refreshStates() {
    applyCustomerChoice();
    applyJobChoice();
    applyAccounts();
    paintBarColor();
    // The form's own refresh comes last, so it can override what the shared rules have just set.
    if (cfg.refresh) cfg.refresh(*this);
  }

  // ---- look-ups
  LookupField customerField(bool from) {
    // The reference is bound to the ARL field itself, so the functions returned below stay valid
    // after this method ends. The first puts the field into the customer key, the second reads the
    // customer, and the third copies the number back.
    Long& field = from ? ARL.CustomerFrom : ARL.CustomerTo;
    return {from ? "?ARL:CustomerFrom" : "?ARL:CustomerTo", kCustomerLookup, [&field] { ARC.CustomerID = field; },
            [] { return Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign; },
            [&field] { field = ARC.CustomerID; }};
  }
  LookupField nameField(bool from) {
    Str<50>& field = from ? ARL.NameFrom : ARL.NameTo;
    // A name is matched without regard to case, and the copy back then puts the file's own
    // spelling into the field.
    return {from ? "?ARL:NameFrom" : "?ARL:NameTo", kCustomerLookup, [&field] { ARC.CustomerName = field; },
            [] { return readCustomerByName(ARC.CustomerName.clip()); }, [&field] { field = ARC.CustomerName; }};
  }
  void nameToFollows() {
    // An empty To takes the value of From, giving a range of one name; a To already filled is left
    // alone.
    if (ARL.NameTo.blank()) {
      ARL.NameTo = ARL.NameFrom;
      DISPLAY("?ARL:NameTo");
    }
  }
  LookupField jobField(bool from) {
    Str<10>& field = from ? ARL.JobFrom : ARL.JobTo;
    return {from ? "?ARL:JobFrom" : "?ARL:JobTo", kJobLookup, [&field] { JCH.JobID = field; },
            [] { return Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign; },
            [&field] { field = JCH.JobID; }};
  }
  LookupField accountField(bool from) {
    auto& field = from ? ARL.RefFrom : ARL.RefTo;
    return {from ? "?ARL:RefFrom" : "?ARL:RefTo",
            kAccountLookup,
            [&field] { GLM.Account = accountText(Decimal(field)); },
            [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
            [&field] {
              // An account text that is no number leaves the field as it was.
              if (const auto d = Decimal::parse(GLM.Account.clip())) field = *d;
            },
            [] { ReportFilter = "Receivable Accounts"; }};
  }

  // A typed job text that is no job id: the active, open jobs whose names begin with it.
  Level acceptJob(bool from) {
    Str<10>& field = from ? ARL.JobFrom : ARL.JobTo;
    const std::string text = field.clip();
    if (text.empty()) return Level::Benign;
    JCH.JobID = text;
    FileManager& jobs = Access::get(JCHEADER);
    // An exact job id wins before any search by name, so an id that also begins some job's name is
    // not taken for a name.
    if (jobs.TryFetch(JCH.KEYJOBID) == Level::Benign) return Level::Benign;
    RXQUEUE.FREE();
    if (jobs.UseFile() == Level::Benign) {
      const db::File f(JCHEADER);
      db::CLEAR(JCH);
      JCH.JobName = text.substr(0, 1);
      // The scan starts at the first letter alone and compares whole beginnings in upper case:
      // typing oak starts at the o and keeps Oak House while passing over Olive Court.
      db::SET(JCH.KEYJOBNAME, JCH.KEYJOBNAME);
      const std::string wanted = upper(text);
      while (db::NEXT(f)) {
        const std::string name = upper(JCH.JobName.clip());
        // Names come in key order, so a first letter beyond the wanted one ends the scan without
        // reading the rest of the file.
        if (!name.empty() && name[0] > wanted[0]) break;
        if (name.compare(0, wanted.size(), wanted) != 0 || JCH.Active == 0 || JCH.Closed == 1) continue;
        RXQ.Line = JCH.JobID.clip() + " - " + JCH.JobName.clip();
        RXQUEUE.ADD();
      }
    }
    const std::string control = from ? "?ARL:JobFrom" : "?ARL:JobTo";
    // With no name found, the text goes to the ordinary job look-up, which decides what happens to
    // it.
    if (RXQUEUE.RECORDS() == 0) return acceptLookupField(ThisWindow, jobField(from));
    if (RXQUEUE.RECORDS() > 1) {
      const Control& c = QuickWindow[control];
      // Passes a screen position to the selection window in one number: x before the decimal point
      // and y in thousandths, so 120 and 85 become 120.085.
      GLO.INCREMENT = (QuickWindow.x() + c.x() + 5) + (QuickWindow.y() + c.y() + 30) / 1000.0;
      SELECTJOBBYNAME();
    } else {
      // A single match needs no question; its line is loaded into RXQ, where the code below reads
      // it just as after a selection.
      RXQUEUE.GET(1);
    }
    // The id is what stands before " - " on the line: a job id shorter than the company's
    // id length must not take the start of the name with it.
    std::string line = RXQ.Line.clip();
    line = line.substr(0, line.find(" - "));
    if (JOBIDLEN > 0 && line.size() > static_cast<std::size_t>(JOBIDLEN)) line.resize(JOBIDLEN);
    field = line;
    DISPLAY(control);
    // No job was chosen: the focus returns to the field, and Notify stops the caller before it
    // copies From into To.
    if (field.blank()) {
      SELECT(control);
      return Level::Notify;
    }
    return Level::Benign;
  }

  void customerToFollows() {
    if (ARL.CustomerTo == 0) {
      ARL.CustomerTo = ARL.CustomerFrom;
      DISPLAY("?ARL:CustomerTo");
    }
  }
  void jobToFollows() {
    if (ARL.JobTo.blank()) {
      ARL.JobTo = ARL.JobFrom;
      DISPLAY("?ARL:JobTo");
    }
  }

  // ---- buttons
  void editList(std::string_view field) {
    // Brings ARL up to date with the screen before another window runs. The owner and field name
    // then travel in shared variables, so they must be set before the call.
    ThisWindow.Update();
    JOBFIELD = std::string(kLimitsOwner);
    ReportFilter = std::string(field);
    UPDATELIMLIST();
  }
  void editFilter(std::string_view field) {
    ThisWindow.Update();
    JOBFIELD = std::string(kLimitsOwner);
    // The condition browse also gets the format's id, again through a shared variable.
    DECIMALVARIABLE = ARL.LimitID;
    ReportFilter = std::string(field);
    BROWSELIMLISTUD();
  }
  void chooseBarColor() {
    DECIMALVARIABLE = ARL.BarColor;
    READABILITYBARS();
    // The colour goes out and comes back in the same variable, so a dialog that leaves it alone
    // leaves the colour unchanged.
    ARL.BarColor = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
    paintBarColor();
  }

  void loadDefaults() {
    // 1 is the Yes button; with any other answer the limits stay as they are.
    if (MESSAGE("Are you sure you want to replace the displayed|limits with default limits?",
                "Confirm Loading Default Limits", ICON::Question, "&Yes|&No") != 1)
      return;
    primeFormatDefaults(kind, USERID.view(), true);
    if (kind.defaultsClearItemLists) deleteItemLists(static_cast<ULong>(ARL.LimitID));
    refreshStates();
    DISPLAY();
  }

  // A row locked against the user as it is stored now keeps everything but what the
  // controls outside the lock set. False (with a word to the user) when the stored row could not be read: nothing is saved
  // over a lock that could not be checked.
  bool enforceLock() {
    // The check is for changes to an existing row; a new format passes at once.
    if (ThisWindow.Request != ChangeRecord) return true;
    ARLIMITS_Rec stored;
    // Reads into a record of its own so that the user's edits in ARL survive the check. The lock
    // is judged on this stored row and not on the form's copy, where the lock box may have been
    // changed.
    const db::Read r = db::find(stored, &ARLIMITS_Rec::KEYLIMITID, [](ARLIMITS_Rec& k) { k.LimitID = ARL.LimitID; });
    if (r.failed()) {
      MESSAGE("The stored format could not be read.|" + r.error, "Report Formats", ICON::Exclamation);
      return false;
    }
    // A row that no longer exists or is not locked against this user lets the edits through
    // unchanged.
    if (!r || !lockedAgainst(stored, USERID.view())) return true;
    // Starts from the stored row and lets keepOutside bring over what the user may still set, so
    // the edits to locked limits are dropped. The modify date is taken from ARL too.
    ARLIMITS_Rec row = stored;
    if (cfg.keepOutside) cfg.keepOutside(row, ARL);
    row.ModifyDate = ARL.ModifyDate;
    ARL = row;
    return true;
  }

  void saveAndPrint() {
    ThisWindow.Update();
    // A format opened for viewing is printed as it stands, with no check and no save.
    if (ThisWindow.Request != ViewRecord) {
      // The false tells the callback that this save comes from printing; OK passes true.
      if (cfg.beforeSave && !cfg.beforeSave(*this, false)) return;
      if (!enforceLock()) return;
      // The report does not run when the save fails, since it would print limits other than those
      // on the screen.
      if (ThisWindow.SaveAndStay() != Level::Benign) {
        ThisWindow.Reset(true);
        return;
      }
    }
    const Long id = ARL.LimitID;
    runFormatReport(kind);
    // The id from the form's own copy: a report may leave other text in ReportFilter.
    ARL.LimitID = id;
    // Reads the row again by the id kept above, because the report may have left another record in
    // ARL. The window and its caption are then rebuilt from it.
    Access::get(ARLIMITS).TryFetch(ARL.KEYLIMITID);
    ThisWindow.Reset(true);
    setCaption();
  }

  void setCaption() {
    switch (ThisWindow.Request) {
      case InsertRecord:
        ThisWindow.ActionMessage = cfg.insertTitle + "  (New)";
        break;
      case ChangeRecord:
        ThisWindow.ActionMessage = cfg.changeTitle + "  (" + ARL.ReportTitle.clip() + ")";
        break;
      default:
        ThisWindow.ActionMessage = "View Record";
        break;
    }
    if (QuickWindow.isOpen()) QuickWindow.caption(ThisWindow.ActionMessage);
  }

  // Members are built in the order declared. ThisWindow has to stay last, because its constructor
  // already uses cfg and QuickWindow.
  const FormatFormConfig& cfg;
  const FormatKind& kind;
  Window QuickWindow;
  CaseChoices Case{{CaseChoices::Field{"?ARL:ReportTitle", "ReportTitle"}}};
  std::vector<std::string> entries_;
  std::map<std::string, std::string> pickers_;
  int firstLimit_ = 0;
  int lastLimit_ = 0;
  bool locked_ = false;
  bool hasCustomers_ = false;
  bool hasNames_ = false;
  bool namesLookedUp_ = false;
  bool hasJobs_ = false;
  bool hasAccounts_ = false;
  bool hasOrientation_ = false;
  bool hasBars_ = false;

  // One history per thread and not per form, so a value entered in one form can be recalled in the
  // next one on that thread.
  static inline thread_local FieldHistory<ARLIMITS_Rec> History;

  struct ThisWindowClass : ProcedureWindow {
    FormImpl& p;
    explicit ThisWindowClass(FormImpl& proc) : ProcedureWindow(proc.QuickWindow, proc.cfg.procedure), p(proc) {
      std::vector<db::File> tables{ARLIMITS, ARCUST, LIMLIST, USERFILE, JCHEADER, GLMASTER};
      // The configuration's tables join the shared ones before relates is called, so a form can
      // use files of its own in its callbacks.
      tables.insert(tables.end(), p.cfg.tables.begin(), p.cfg.tables.end());
      relates(tables);
      helpTopic(p.cfg.helpTopic);
      if (!p.cfg.autoEntry.empty()) autoEntry(p.cfg.autoEntry);
      // OK stays out of the key navigation, so Enter and the arrows keep their usual meaning on
      // it.
      fieldNavigation({"?OK"});
    }

    Level SetUp() override {
      // A locked format is refused for deletion before any file is set up for the update.
      if (Request == DeleteRecord && deleteRefusedByLock(ARL, USERID.view())) {
        MESSAGE(lockMessage(ARL.UserID.view()), "Report Cannot Be Deleted", ICON::Exclamation);
        return Level::Notify;
      }
      AddUpdateFile(Access::get(ARLIMITS));
      AddHistoryFile(ARL, History);
      for (const std::string& id : p.entries_) AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      p.fillOwners();
      return Level::Benign;
    }

    void PrimeFields() override {
      // The format's defaults go in first and the base class primes after them.
      primeFormatDefaults(p.kind, USERID.view());
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      p.normalise();
      if (ARL.UserID.blank()) ARL.UserID = USERID;
      // The order matters. The owner is filled in before the lock is judged, the lock is known
      // before refreshStates reads it, and disableLimits runs after the refresh so that the
      // refresh cannot make a limit usable again.
      p.locked_ = lockedAgainst(ARL, USERID.view());
      if (p.cfg.opened) p.cfg.opened(p);
      p.refreshStates();
      if (p.locked_) p.disableLimits();
      p.Case.Apply(w);
      p.setCaption();
      DISPLAY();
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      Window& w = p.QuickWindow;
      // F2 is alerted on fields with a picker and the right mouse button on the remembered
      // entries; TakeFieldEvent answers both.
      for (const auto& [field, button] : p.pickers_) w[field].alert(KEY::F2);
      for (const std::string& id : p.entries_) w[id].alert(KEY::MouseRight);
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::MouseRight && EditFieldPopup("") >= 0) return Level::Notify;
        if (ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field)) return Level::Notify;
        if (ev.key == KEY::F2) {
          for (const auto& [field, button] : p.pickers_) {
            if (ev.field == p.QuickWindow.feq(field)) {
              // F2 is turned into a press of the field's button, so both ways run the same branch
              // of TakeAccepted.
              POST(EVENT::Accepted, button);
              return Level::Notify;
            }
          }
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    Level TakeSelected() override {
      Window& w = p.QuickWindow;
      const int f = SELECTED();
      // To is filled when the focus reaches it, which also covers a From that was set without
      // being accepted here.
      if (p.hasCustomers_ && f == w.feq("?ARL:CustomerTo")) p.customerToFollows();
      if (p.hasJobs_ && f == w.feq("?ARL:JobTo")) p.jobToFollows();
      if (p.hasAccounts_ && (f == w.feq("?ARL:RefFrom") || f == w.feq("?ARL:RefTo") || f == w.feq("?LookupRefFrom") ||
                             f == w.feq("?LookupRefTo")))
        ReportFilter = "Receivable Accounts";
      if (p.cfg.selected) p.cfg.selected(p, f);
      return ProcedureWindow::TakeSelected();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      const bool all = AcceptingAll();
      // The find comes first because many of the ids below belong to blocks that this form may not
      // have.
      const auto is = [&](std::string_view id) { return w.find(id) != nullptr && f == w.feq(id); };
      if (is("?ARL:SelectedCustomers") || is("?ARL:SelectedJobs") || is("?ARL:SelectedRef") ||
          (p.hasNames_ && is("?ARL:PrintOrder"))) {
        // A changed choice makes other fields usable or not, so all states are worked out again.
        p.refreshStates();
      } else if (p.hasNames_ && (is("?ARL:NameFrom") || is("?ARL:NameTo")) && !all) {
        const bool from = is("?ARL:NameFrom");
        // A look-up that does not succeed ends the event here, before From is copied into To. The
        // branches marked with all skip such look-ups while the whole window is being accepted.
        if (p.namesLookedUp_ && acceptLookupField(*this, p.nameField(from)) != Level::Benign) return Level::Notify;
        p.nameToFollows();
      } else if (p.hasNames_ && (is("?LookupNameFrom") || is("?LookupNameTo"))) {
        // A picker changes its field only when a customer is chosen.
        const bool from = is("?LookupNameFrom");
        if (pressLookupButton(*this, p.nameField(from)) && from) p.nameToFollows();
      } else if (is("?ARL:CustomerFrom") && !all) {
        if (acceptLookupField(*this, p.customerField(true)) != Level::Benign) return Level::Notify;
        p.customerToFollows();
      } else if (is("?ARL:CustomerTo") && !all) {
        if (acceptLookupField(*this, p.customerField(false)) != Level::Benign) return Level::Notify;
      } else if (is("?LookupCustomerFrom")) {
        if (pressLookupButton(*this, p.customerField(true))) p.customerToFollows();
      } else if (is("?LookupCustomerTo")) {
        pressLookupButton(*this, p.customerField(false));
      } else if (is("?ARL:JobFrom") && !all) {
        if (p.acceptJob(true) != Level::Benign) return Level::Notify;
        // Job forms differ: here To follows at once when the configuration asks for it, and
        // otherwise when To gets the focus.
        if (p.cfg.jobToFollowsFrom) p.jobToFollows();
      } else if (is("?ARL:JobTo") && !all) {
        if (p.acceptJob(false) != Level::Benign) return Level::Notify;
      } else if (is("?LookupJobFrom")) {
        pressLookupButton(*this, p.jobField(true));
        if (p.cfg.jobToFollowsFrom) p.jobToFollows();
      } else if (is("?LookupJobTo")) {
        pressLookupButton(*this, p.jobField(false));
      } else if (is("?ARL:RefFrom") && !all) {
        if (acceptLookupField(*this, p.accountField(true)) != Level::Benign) return Level::Notify;
      } else if (is("?ARL:RefTo") && !all) {
        if (acceptLookupField(*this, p.accountField(false)) != Level::Benign) return Level::Notify;
      } else if (is("?LookupRefFrom")) {
        pressLookupButton(*this, p.accountField(true));
      } else if (is("?LookupRefTo")) {
        pressLookupButton(*this, p.accountField(false));
      } else if (is("?EditCustomerList")) {
        p.editList("CustomerID");
      } else if (is("?EditJobList")) {
        p.editList("JobID");
      } else if (is("?CustomerUD")) {
        p.editFilter("ARCustUD");
      } else if (is("?JobUD")) {
        p.editFilter("JCHeaderUD");
      } else if (is("?BarColorBox")) {
        p.chooseBarColor();
      } else if (is("?LoadDefaults")) {
        p.loadDefaults();
      } else if (is("?SavePrint")) {
        p.saveAndPrint();
        // Saving and printing are complete at this point, so neither the form's handler nor the
        // base class sees this button.
        return Level::Notify;
      } else if (is("?Help")) {
        PRESSKEY(KEY::F1);
      }
      // The form's own handler runs after the shared step, so it sees values already looked up,
      // and its Notify keeps the event from the base class.
      if (p.cfg.accepted && p.cfg.accepted(p, f) == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeAccepted();
    }

    // A spin box moved by its arrows is taken as at once as a typed value.
    Level TakeNewSelection() override {
      const int f = FIELD();
      Control* c = p.QuickWindow.find(f);
      if (c && c->is(CtlKind::Spin) && p.cfg.accepted) {
        // Copies the new number from the screen into its variable first, or the handler would work
        // with the value before the step.
        Update();
        if (p.cfg.accepted(p, f) == Level::Notify) return Level::Notify;
      }
      return ProcedureWindow::TakeNewSelection();
    }

    Level TakeCompleted() override {
      if (Request == InsertRecord || Request == ChangeRecord) {
        if (p.cfg.beforeSave && !p.cfg.beforeSave(p, true)) return Level::Notify;
        // The date is stamped before enforceLock, which may replace ARL by the stored row and
        // carries this date over. A new format also gets the signed-in user as its owner.
        ARL.ModifyDate = TODAY();
        if (Request == InsertRecord) ARL.UserID = USERID;
        if (!p.enforceLock()) return Level::Notify;
      }
      return ProcedureWindow::TakeCompleted();
    }

    Level Kill() override {
      // A new format given up: the lists made for its reserved id go with it.
      const Long unsaved = Request == InsertRecord && Response != RequestCompleted ? ARL.LimitID : 0;
      const Level rv = ProcedureWindow::Kill();
      if (unsaved != 0) deleteItemLists(static_cast<ULong>(unsaved));
      return rv;
    }

    void CallProcedure(int number, Long) override {
      switch (number) {
        case kCustomerLookup:
          openProcedure("BrowseARCust");
          break;
        case kJobLookup:
          BROWSEJCHEADER();
          break;
        case kAccountLookup:
          BROWSEGLMASTER();
          break;
        default:
          if (p.cfg.callProcedure) p.cfg.callProcedure(p, number);
          break;
      }
    }
  } ThisWindow{*this};
};

}  // namespace

bool readCustomerByName(std::string_view name) {
  const std::string wanted = upper(name);
  // An empty name is refused, since otherwise it would match a customer whose name is blank.
  if (wanted.empty() || Access::get(ARCUST).UseFile() != Level::Benign) return false;
  // The name key goes on with the customer number: start before the first of that name.
  db::CLEAR(ARC);
  ARC.CustomerName = std::string(name);
  db::SET(ARC.KEYCUSTOMERNAME, ARC.KEYCUSTOMERNAME);
  // The first record at or after the name counts only if its whole name agrees apart from case, so
  // Smith does not accept Smithson. On false, ARC may hold that other customer.
  return db::NEXT(db::File(ARCUST)) && upper(ARC.CustomerName.clip()) == wanted;
}

void fiscalPeriodRange(int& low, int& high) {
  low = high = 0;
  if (Access::get(GLFISCAL).UseFile() != Level::Benign) return;
  const db::File f(GLFISCAL);
  bool first = true;
  db::SET(f);
  while (db::NEXT(f)) {
    // low comes from the first row read and high from the last; one row gives the same number
    // twice. Both stay 0 when the file is empty or cannot be used.
    if (first) low = GLF.FiscalPeriod;
    first = false;
    high = GLF.FiscalPeriod;
  }
}

bool pickDate(std::string_view control, Date& date) {
  CalendarClass calendar;
  // A calendar closed without a choice leaves the date and the screen as they were.
  if (calendar.Ask("Select a Date", date) != RequestCompleted) return false;
  date = calendar.SelectedDate;
  DISPLAY(control);
  return true;
}

const FormatFormConfig* findFormatForm(std::string_view report) { return FormatRegistry<FormatFormConfig>::find(report); }

void runFormatForm(const FormatFormConfig& config) {
  // The form keeps a reference to the configuration, which must therefore live until the run ends.
  FormImpl form(config);
  form();
}

}  // namespace crv::ar
