// "Contacts": every contact in company order; the contact look-up of other forms in select
// mode (the chosen contact is left in the CMMASTER buffer).
#include <string>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/str.h"
#include "platform/abc/locators.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::BrowseList;
using crv::ar::Column;
using crv::ar::ProcedureWindow;

// The contact window and its list. ThisWindow handles the buttons and sets up BRW1, which pages
// through View1 in company order and sends insert, change and delete requests through Ask. Win is
// declared before ThisWindow because ThisWindow's base is constructed from it.
class ContactList {
 public:
  ContactList() : View1(CMMASTER) {
    Window& w = Win;
    // The other positions follow from this height. At the default 230 the list runs from 18 to
    // 190, the edit buttons sit at 194 and Close and Help at 212.
    const int height = OPENMAX == 1 && MAXHEIGHT > 0 ? static_cast<int>(MAXHEIGHT) : 230;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 440, height).resizable();
    w.entry("?LOOKUPSTRING", Locator, "@s20").at(4, 4, 100, 11).readOnly();
    w.list("?BROWSE:1").at(4, 18, 432, height - 58).imm().from(List1.source()).columns(List1.formats());
    const int row = height - 36;
    w.button("?SELECT:2", "&Select").at(236, row, 45, 14);
    w.button("?INSERT:3", "&Insert").at(286, row, 45, 14);
    w.button("?CHANGE:3", "&Change").at(336, row, 45, 14);
    w.button("?DELETE:3", "&Delete").at(386, row, 45, 14);
    w.button("?PRINTENVELOPE", "Print Envelope/Label").at(4, row, 80, 14);
    w.button("?CLOSE", "Close").at(336, height - 18, 45, 14);
    w.button("?HELP", "Help").at(386, height - 18, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Brings the highlighted row's record into the CMM buffer. False on an empty list, with no row
  // chosen or when the load fails; callers must then leave CMM alone, as it may hold some other
  // contact.
  bool loadHighlighted() {
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0) return false;
    return BRW1.UpdateViewRecord() == Level::Benign;
  }

  void remove() {
    if (!loadHighlighted()) return;
    // MESSAGE returns the number of the button pressed, so anything but 1 (Yes) leaves the contact
    // in place.
    if (MESSAGE("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question,
                "&Yes|&No") != 1)
      return;
    std::string error;
    // On failure the reason comes back in error and is shown. The list is reloaded either way.
    if (!deleteContact(CMM.RecordID, error)) MESSAGE(error);
    BRW1.ResetQueue(ResetMode::Current);
  }

  BrowseList List1{"?BROWSE:1",
                   {
                       Column(CMM.Name, "Company", 167).resize().withColors(),
                       Column(CMM.Contact, "Contact Name", 89).resize().withColors(),
                       Column(CMM.City, "City", 80).withColors(),
                       Column(CMM.State, "State", 24).withColors(),
                       Column(CMM.Phone, "Phone", 56).pic("@s14").withColors(),
                   }};
  db::View View1;
  Str<20> Locator;
  Window Win{"P169$QUICKWINDOW", "Contacts"};
  IncrementalLocatorClass Locator1;

  struct BRW1Class : BrowseClass {
    ContactList& p;
    explicit BRW1Class(ContactList& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    // Insert and delete are dealt with here first; other requests, and an insert for which a type
    // was chosen, go on to the base class.
    Level Ask(Long request) override {
      if (request == InsertRecord) {
        // "X" marks that nothing has been chosen yet. If it is still there after SelectEntity, no
        // contact form is opened and the list is only reloaded.
        NewContactType = "X";
        SelectEntity();
        if (NewContactType == "X") {
          ResetQueue(ResetMode::Current);  // a bulk creation may have added contacts
          return Level::Notify;
        }
      }
      if (request == DeleteRecord) {
        p.remove();
        return Level::Notify;
      }
      return BrowseClass::Ask(request);
    }
    void Select() override {
      // The record is loaded before the selection completes, because the caller reads the chosen
      // contact from the buffer. If the load fails, nothing is selected.
      if (UpdateViewRecord() != Level::Benign) return;
      BrowseClass::Select();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    ContactList& p;
    explicit ThisWindowClass(ContactList& proc) : ProcedureWindow(proc.Win, "BrowseCMMaster"), p(proc) {
      relates({CMMASTER, CMGROUP, NOTES});
      helpTopic("html/CM_Contact_Manager.htm");
      onAccepted("?PRINTENVELOPE", [this] {
        if (!p.loadHighlighted()) return;
        // The report is told which record to use through this text: contact 42 gives "CMMaster",
        // two spaces, then 42.
        ReportFilter = "CMMaster  " + std::to_string(CMM.RecordID);
        openProcedure("BROWSEENVELOPE");
      });
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      // In select mode, closing without a choice must answer cancelled, or the caller would take
      // whatever is in the buffer as the chosen contact.
      onAccepted("?CLOSE", [this] { SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted); });
    }

    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?BROWSE:1", p.List1.source(), p.View1, *this, Relate::get(CMMASTER));
      p.List1.bind(b);
      b.AddSortOrder(CMM.KEYCOMPANY);
      p.Locator1.Init("?LOOKUPSTRING", p.Locator);
      b.AddLocator(p.Locator1);
      Window& w = p.Win;
      b.SelectControl = w.feq("?SELECT:2");
      // In view mode the three edit controls are not handed to the browse.
      if (Request != ViewRecord) {
        b.InsertControl = w.feq("?INSERT:3");
        b.ChangeControl = w.feq("?CHANGE:3");
        b.DeleteControl = w.feq("?DELETE:3");
      }
      // This is the number that CallProcedure receives and matches to open UpdateCMMaster; change
      // both together.
      b.AskProcedure = 1;
      ownList(b, p.List1, &p.Locator1);
      return Level::Benign;
    }

    void Opened() override {
      p.Win["?SELECT:2"].hide(OriginalRequest != SelectRecord);
      Resizer.SetStrategy("?BROWSE:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateCMMaster();
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseCMMaster() {
  ContactList list;
  list();
}

}  // namespace crv::cm
