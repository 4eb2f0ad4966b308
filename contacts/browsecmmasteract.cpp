// "Contacts / Activities": the contact manager's main window. Every contact with its
// details, the highlighted contact's activities, tags for the export, and the doors to the
// contact and activity forms, the search, the export and the import.
#include <algorithm>
#include <string>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "frame/queuesortheader.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/locators.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::BrowseList;
using crv::ar::Column;
using crv::ar::Computed;
using crv::ar::ProcedureWindow;

// The next contact's date: blue when past, red today, green within the coming six days (or
// no date at all), black further ahead.
Color nextContactColor(Date next, Date today) {
  if (next != 0 && next < today) return COLOR::Blue;
  if (next == today) return COLOR::Red;
  // Dates are day numbers, so the difference is in days: a contact due six days ahead gives 6 and
  // stays green, one due in seven gives 7 and turns black. A date of 0 passes all three tests and
  // ends up green.
  if (next != 0 && next - today > 6) return COLOR::Black;
  return COLOR::Green;
}

// Walks the whole queue through its shared buffer, so TAG.ID is overwritten by the call and must
// not be relied on afterwards.
bool tagged(Long id) {
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    TAGQUE.GET(i);
    if (TAG.ID == id) return true;
  }
  return false;
}

// Removes the id when the queue already holds it and otherwise inserts it, so an id is not entered
// twice through this path.
void toggleTag(Long id) {
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    TAGQUE.GET(i);
    if (TAG.ID == id) {
      TAGQUE.DELETE();
      return;
    }
  }
  // Kept in ascending order of the id: the export writes the contacts in that order.
  int at = 1;
  // Finds the first row with a larger id. With 3 and 8 tagged, adding 5 stops at position 2 and
  // gives 3, 5, 8; when no id is larger, the loop ends one past the last row and the new tag is
  // appended.
  for (; at <= TAGQUE.RECORDS(); ++at) {
    TAGQUE.GET(at);
    if (TAG.ID > id) break;
  }
  TAG.ID = id;
  TAGQUE.ADD(at);
}

// Holds the window, both lists and their state for one run of the procedure. The nested browse and
// window classes reach back through p. Members are built in the order they are declared, so
// ThisWindow stays last: its constructor already uses Win.
class ContactsWindow {
 public:
  ContactsWindow() : View1(CMMASTER), View2(CMACT) {
    Window& w = Win;
    // The height of 263 applies unless OPENMAX is 1 and MAXHEIGHT is above zero. The Close and
    // Help buttons are placed at height - 18, so they follow the bottom edge, at 245 for the
    // default.
    const int height = OPENMAX == 1 && MAXHEIGHT > 0 ? static_cast<int>(MAXHEIGHT) : 263;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 450, height).resizable();
    w.entry("?LOOKUPSTRING", Locator, "@s20").at(4, 4, 80, 10).readOnly();
    w.button("?SEARCH", "...").at(88, 4, 12, 10);
    w.list("?BROWSE:1").at(4, 16, 196, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?INSERT:3", "Insert").at(4, 170, 45, 14);
    w.button("?CHANGE:3", "Change").at(52, 170, 45, 14).def();
    w.button("?DELETE:3", "Delete").at(100, 170, 45, 14);
    w.button("?DASTAG", "&Tag").at(4, 186, 45, 14);
    w.button("?DASTAGALL", "Tag &All").at(52, 186, 45, 14);
    w.button("?DASUNTAGALL", "&Untag All").at(100, 186, 45, 14);
    w.button("?EXPORT", "&Export").at(148, 170, 45, 14);
    w.button("?IMPORT", "I&mport").at(148, 186, 45, 14);
    w.check("?TODAYONLY", "Today's Calls Only", TodayOnly).at(110, 4);
    w.string("?CMM:Name", CMM.Name, "@s50").at(206, 6, 240, 10);
    w.string("?CMM:Address1", CMM.Address1, "@s50").at(206, 18, 240, 10);
    w.string("?CMM:Address2", CMM.Address2, "@s50").at(206, 30, 240, 10);
    w.string("?LOC:CITYSTATEZIP", CityLine, "@s80").at(206, 42, 240, 10);
    w.string("?CMM:Phone", CMM.Phone, "@s14").at(206, 54, 70, 10);
    w.string("?CMM:Mobile", CMM.Mobile, "@s14").at(280, 54, 70, 10);
    w.string("?CMM:Email", CMM.Email, "@s50").at(206, 66, 240, 10);
    w.string("?CMM:Web", CMM.Web, "@s50").at(206, 78, 240, 10);
    w.string("?CMM:Contact", CMM.Contact, "@s40").at(206, 90, 120, 10);
    w.string("?CMM:FirstContact", CMM.FirstContact, "@d1b").at(330, 90, 36, 10);
    w.string("?CMM:LastContact", CMM.LastContact, "@d1b").at(370, 90, 36, 10);
    w.string("?CMM:NextContact", CMM.NextContact, "@d1b").at(410, 90, 36, 10);
    w.button("?PRINTLABEL", "Print Envelope / Label").at(4, 202, 90, 14);
    w.button("?MAPADDRESS", "").at(98, 202, 16, 14).icon("map.ico").tip("View Map of Address");
    w.list("?LIST").at(206, 104, 240, 110).imm().from(List2.source()).columns(List2.formats());
    // The user list as wide as an id and a full name ("ADM  Administrator") need.
    w.prompt("?USERIDLIMIT:Prompt", "User").at(206, 218);
    w.dropList("?USERIDLIMIT", UserIDLimit).at(224, 218, 96, 10);
    w.button("?INSERT", "&Insert").at(324, 218, 38, 14);
    w.button("?CHANGE", "&Change").at(366, 218, 38, 14);
    w.button("?DELETE", "&Delete").at(408, 218, 38, 14);
    w.button("?CLOSE", "Close").at(348, height - 18, 45, 14);
    w.button("?HELP", "Help").at(396, height - 18, 45, 14);
  }

  // Run returns when the window is done. The tags live in a queue outside this object, so they are
  // freed here and do not carry over to the next use.
  void operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    TAGQUE.FREE();
  }

 private:
  // Derives the city line and the date colour from the CMM buffer, so callers must have the wanted
  // contact in CMM before calling.
  void showDetails() {
    // A city of Austin with TX and 78701 gives "Austin, TX  78701"; without a city the comma is
    // dropped too and the line is "TX  78701".
    CityLine = CMM.City.blank() ? CMM.State.str() + "  " + CMM.Zip.str()
                                : CMM.City.clip() + ", " + CMM.State.str() + "  " + CMM.Zip.str();
    Win["?CMM:NextContact"].fontColor(nextContactColor(CMM.NextContact, TODAY()));
    DISPLAY();
  }

  // "All Users" first, then every user in id order.
  void fillUsers() {
    // Entries are parted by bars and come in pairs: the text shown, then the value to store,
    // marked by a leading #.
    std::string items = "All  All Users|#All";
    db::forAll(&USERFILE_Rec::KEYUSERID, [&](const USERFILE_Rec& u) {
      std::string name = u.FullName.clip().substr(0, 30);
      // A bar inside a name or an id would be read as a separator and shift the entries after it,
      // so bars are taken out first.
      std::erase(name, '|');
      std::string id = u.UserID.clip();
      std::erase(id, '|');
      items += "|" + id + "  " + name + "|#" + id;
      return true;
    });
    Win["?USERIDLIMIT"].from(items);
  }

  // The highlighted contact's tag on and off; only its row changes.
  void toggleHighlighted() {
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0) return;
    // The toggle works on CMM.RecordID, so the highlighted row has to be brought into CMM before
    // it is read.
    BRW1.UpdateBuffer();
    toggleTag(CMM.RecordID);
    BRW1.ResetQueue(ResetMode::Current);
  }

  // The contact list goes first, because the activity list is ranged on CMM.RecordID and the
  // details are read from CMM.
  void refreshAll() {
    BRW1.ResetQueue(ResetMode::Current);
    BRW2.ResetQueue(ResetMode::Current);
    showDetails();
  }

  // Replaces the current tags by the contacts that pass the "today" filter. The filter text must
  // stay the same as the one SetUp gives the contact list, or contacts that are not listed would
  // be tagged.
  void tagAll() {
    TAGQUE.FREE();
    db::View v(CMMASTER);
    v.setFilter("(TodayOnly = 0 OR (CMM:NextContact <> 0 AND CMM:NextContact <= TODAY()))");
    if (v.open()) {
      while (v.next()) {
        TAG.ID = CMM.RecordID;
        TAGQUE.ADD();
      }
    }
    // The view is given no order, so the ids are sorted and the queue is rebuilt to keep the
    // ascending order that toggleTag relies on when it inserts.
    std::vector<Long> ids;
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      TAGQUE.GET(i);
      ids.push_back(TAG.ID);
    }
    std::sort(ids.begin(), ids.end());
    TAGQUE.FREE();
    for (Long id : ids) {
      TAG.ID = id;
      TAGQUE.ADD();
    }
    BRW1.ResetQueue(ResetMode::Current);
  }

  // FoundContactID is cleared first, so a value of 0 after the search means that nothing was
  // picked and the window is left as it was.
  void search() {
    FoundContactID = 0;
    SearchContact();
    if (FoundContactID == 0) return;
    CMM.RecordID = FoundContactID;
    // Reads the found contact into CMM, from which the list is positioned and the details are
    // shown. When the record can't be read, the list stays where it is.
    if (db::find(CMM, &CMMASTER_Rec::KEYRECORDID, [](CMMASTER_Rec& k) { k.RecordID = FoundContactID; })) {
      BRW1.ResetFromFile();
      showDetails();
    }
  }

  // A new contact of the kind the user chooses; one per customer, vendor or employee.
  Level insertContact() {
    // X is set before the choice and serves as the "nothing chosen" mark: finding it unchanged
    // afterwards ends the insert.
    NewContactType = "X";
    SelectEntity();
    if (NewContactType == "X") {
      refreshAll();
      return Level::Notify;
    }
    // Type N skips the duplicate test. For the other types a contact with the same Type and
    // EntityID blocks the insert, and Notify tells ContactBrowse::Ask not to open the form.
    if (NewContactType != "N") {
      const std::string kind = NewContactType.str();
      const Long id = NewEntityID;
      // A local record takes the result, so the lookup does not overwrite the contact in CMM.
      CMMASTER_Rec there;
      if (db::first(
              there, &CMMASTER_Rec::KEYENTITYID,
              [&](CMMASTER_Rec& k) {
                k.Type = kind;
                k.EntityID = id;
              },
              [&](const CMMASTER_Rec& m) { return m.Type.clip() == kind && m.EntityID == id; })) {
        MESSAGE("This contact has already been created.", "Unable to Create Contact", ICON::Information);
        return Level::Notify;
      }
    }
    return Level::Benign;
  }

  void exportTagged() {
    ThisWindow.Update();
    if (TAGQUE.RECORDS() == 0) {
      MESSAGE("No contacts have been tagged for export.", "Cannot Export", ICON::Information);
      return;
    }
    ExportContacts();
  }

  // The first column is computed from the tag queue and not from a stored field. A change of tags
  // therefore shows only after the list is reset, which is why the tag handlers end with
  // ResetQueue.
  BrowseList List1{"?BROWSE:1",
                   {
                       Computed("", 10, [] { return Value(tagged(CMM.RecordID) ? "*" : ""); })
                           .reads(CMM.RecordID)
                           .withIcon([] { return std::string(tagged(CMM.RecordID) ? "~checkon.ico" : "~checkoff.ico"); })
                           .withColors(),
                       Column(CMM.Name, "Company", 91).resize().withColors(),
                       Column(CMM.Contact, "Contact Name", 89).withColors(),
                   }};
  BrowseList List2{"?LIST",
                   {
                       Column(CMA.Date, "Date", 37).right().pic("@d1").withColors(),
                       Column(CMA.Time, "Time", 38).pic("@t7").withColors(),
                       Column(CMA.UserID, "User", 23).withColors(),
                       Computed("Heading", 320,
                                [] {
                                  // A type "Call" with the heading "Prices" gives "Call - Prices".
                                  // When one of them is empty, the other stands alone without the
                                  // dash.
                                  const std::string type = CMA.Type.clip(), heading = CMA.Heading.clip();
                                  return Value(!type.empty() && !heading.empty() ? type + " - " + heading : type + heading);
                                })
                           .reads(CMA.Type, CMA.Heading)
                           .withColors(),
                   }};
  db::View View1, View2;
  Str<20> Locator;
  Str<80> CityLine;
  Byte TodayOnly = 0;
  // Holds either a user id or the word All from the first entry of the drop list; the activity
  // filter compares it in upper case.
  Str<3> UserIDLimit;
  IncrementalLocatorClass Locator1;
  Window Win{"P218$QUICKWINDOW", "Contacts / Activities"};

  struct ContactBrowse : BrowseClass {
    ContactsWindow& p;
    explicit ContactBrowse(ContactsWindow& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    Level TakeNewSelection() override {
      const Level rv = BrowseClass::TakeNewSelection();
      // An empty list has no row to read. Otherwise the record is loaded before the details and
      // the activities, since both depend on CMM.
      if (Records() != 0) UpdateViewRecord();
      p.showDetails();
      p.BRW2.ResetQueue(ResetMode::Top);
      return rv;
    }
    Level Ask(Long request) override {
      // An insert first has to pass insertContact; change and delete requests go straight to the
      // base class.
      if (request == InsertRecord && p.insertContact() != Level::Benign) return Level::Notify;
      const Level rv = BrowseClass::Ask(request);
      // Runs after the form whatever its result, so the list, the activities and the details show
      // what is now stored.
      p.refreshAll();
      return rv;
    }
  } BRW1{*this};

  struct ActivityBrowse : BrowseClass {
    ContactsWindow& p;
    explicit ActivityBrowse(ContactsWindow& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List2.stripe();
    }
    Level Ask(Long request) override {
      // An activity belongs to a contact, so with an empty contact list the request is refused.
      if (p.BRW1.Records() == 0) return Level::Notify;
      // Reloads the highlighted contact, so that CMM is current while the activity form is open.
      p.BRW1.UpdateViewRecord();
      const Level rv = BrowseClass::Ask(request);
      // A value of 1 after the form asks for a refresh of the contact side as well. It is cleared
      // before refreshing, so one request causes one refresh.
      if (RefreshContacts == 1) {
        RefreshContacts = 0;
        p.refreshAll();
      }
      return rv;
    }
  } BRW2{*this};

  // Connects the buttons to the methods of ContactsWindow, sets up both browses and opens the
  // forms they ask for.
  struct ThisWindowClass : ProcedureWindow {
    ContactsWindow& p;
    explicit ThisWindowClass(ContactsWindow& proc) : ProcedureWindow(proc.Win, "BrowseCMMasterAct"), p(proc) {
      relates({CMMASTER, CMACT, USERFILE});
      helpTopic("html/CM_Contact_Activities.htm");
      onAccepted("?SEARCH", [this] { p.search(); });
      onAccepted("?TODAYONLY", [this] { p.refreshAll(); });
      onAccepted("?USERIDLIMIT", [this] { p.BRW2.ResetQueue(ResetMode::Top); });
      onAccepted("?DASTAG", [this] { p.toggleHighlighted(); });
      on(EVENT::AlertKey, "?BROWSE:1", [this] {
        if (p.Win.event().key == KEY::Space) p.toggleHighlighted();
      });
      onAccepted("?PRINTLABEL", [this] {
        // The filter text carries the table name and the record number: contact 42 gives "CMMaster
        // 42".
        ReportFilter = "CMMaster  " + std::to_string(CMM.RecordID);
        Update();
        openProcedure("BROWSEENVELOPE");
        DISPLAY();
      });
      onAccepted("?MAPADDRESS", [this] {
        if (!CMM.Address1.blank()) {
          JOBFIELD = "Contact";
          DISPLAYMAP();
        }
        SELECT("?INSERT");
      });
      onAccepted("?DASTAGALL", [this] { p.tagAll(); });
      onAccepted("?DASUNTAGALL", [this] {
        TAGQUE.FREE();
        p.BRW1.ResetQueue(ResetMode::Current);
      });
      onAccepted("?EXPORT", [this] { p.exportTagged(); });
      onAccepted("?IMPORT", [this] {
        ImportContacts();
        p.refreshAll();
      });
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      // Closing picks no contact, so a caller that opened the window to select one gets a
      // cancelled answer.
      onAccepted("?CLOSE", [this] { SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted); });
    }

    Level SetUp() override {
      TAGQUE.FREE();
      p.UserIDLimit = USERID;
      // FillEntityFieldQueues chooses its fields by EntityType, so the kind has to be set before
      // the call.
      EntityType = kContacts;
      FillEntityFieldQueues();
      Window& w = p.Win;
      p.fillUsers();
      w["?BROWSE:1"].alert(KEY::Space);
      crv::ar::alertTagClicks(w["?BROWSE:1"]);
      BrowseClass& b = p.BRW1;
      b.Init("?BROWSE:1", p.List1.source(), p.View1, *this, Relate::get(CMMASTER));
      p.List1.bind(b);
      b.AddSortOrder(CMM.KEYCOMPANY);
      p.Locator1.Init("?LOOKUPSTRING", p.Locator);
      b.AddLocator(p.Locator1);
      // The filter refers to TodayOnly by name, so the variable is bound before the filter is set.
      // As a reset field, a change of its value also makes the list reload.
      BIND("TodayOnly", p.TodayOnly);
      b.SetFilter("(TodayOnly = 0 OR (CMM:NextContact <> 0 AND CMM:NextContact <= TODAY()))");
      b.AddResetField(p.TodayOnly);
      // In a view-only call the edit controls are not attached to the browse, so it gets no
      // insert, change or delete button. The activity list below follows the same rule.
      if (Request != ViewRecord) {
        b.InsertControl = w.feq("?INSERT:3");
        b.ChangeControl = w.feq("?CHANGE:3");
        b.DeleteControl = w.feq("?DELETE:3");
      }
      // This number comes back in CallProcedure: 1 opens the contact form and 2, set for the
      // activity list, the activity form.
      b.AskProcedure = 1;
      ownList(b, p.List1, &p.Locator1);
      BrowseClass& a = p.BRW2;
      a.Init("?LIST", p.List2.source(), p.View2, *this, Relate::get(CMACT));
      p.List2.bind(a);
      // The minus signs sort the newest date and time first within a contact; the range below
      // limits the rows to the contact in CMM.
      a.AddSortOrder("+CMA:CMMID,-CMA:Date,-CMA:Time");
      a.AddRange(CMA.CMMID, CMM.RecordID);
      BIND("UserIDLimit", p.UserIDLimit);
      a.SetFilter("(UPPER(UserIDLimit)='ALL' OR CMA:UserID=UserIDLimit)");
      a.AddResetField(p.UserIDLimit);
      if (Request != ViewRecord) {
        a.InsertControl = w.feq("?INSERT");
        a.ChangeControl = w.feq("?CHANGE");
        a.DeleteControl = w.feq("?DELETE");
      }
      a.AskProcedure = 2;
      ownList(a, p.List2);
      return Level::Benign;
    }

    // A click in the tag column tags the row clicked, as "Tag" does, also the row already
    // highlighted.
    Level TakeEvent() override {
      const crv::ar::TagClick click = crv::ar::takeTagClick(p.Win, p.Win["?BROWSE:1"]);
      if (click == crv::ar::TagClick::Toggle) p.toggleHighlighted();
      // A click that was recognised as a tag click is used up here, even when it toggles nothing,
      // and does not reach the normal event handling.
      if (click != crv::ar::TagClick::None) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateCMMaster();
      if (number == 2) UpdateCMAct();
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseCMMasterAct() {
  ContactsWindow w;
  w();
}

}  // namespace crv::cm
