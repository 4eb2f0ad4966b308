// "Search for Contact": the contacts whose company or contact name holds a piece of text,
// found by the database from the contact table's search index, a page at a time.
#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
#include "platform/db/search.h"
#include "platform/db/view.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::BrowseList;
using crv::ar::Column;
using crv::ar::ProcedureWindow;

class SearchProcedure {
 public:
  SearchProcedure() : View1(CMMASTER) {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 259, 250);
    w.prompt("?SearchText:Prompt", "Search Text").at(6, 8);
    w.entry("?SEARCHTEXT", SearchText, "@s20").at(52, 7, 90, 10);
    w.button("?SEARCH", "Go").at(146, 6, 30, 12);
    w.string("?Limited", Limited, "@s100").at(6, 214, 248, 10);
    w.list("?LIST1").at(6, 24, 247, 186).imm().from(List1.source()).columns(List1.formats());
    w.button("?OK", "OK").at(154, 230, 45, 14).def();
    w.button("?CANCEL", "Cancel").at(204, 230, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Trailing blanks of the text do not count; leading ones do. A text too short for the
  // index is looked for among the first contacts only, and the window says so.
  void search() {
    View1.setContains(SearchText.clip());
    BRW1.ResetQueue(ResetMode::Top);
    Limited = View1.containsLimited() ? "Only the first 20,000 contacts were searched: type 3 or more letters." : "";
    DISPLAY("?LIST1");
    DISPLAY("?Limited");
    SELECT("?LIST1");
  }

  void choose() {
    if (BRW1.Records() != 0 && BRW1.CurrentChoice() != 0) {
      BRW1.UpdateBuffer();
      FoundContactID = CMM.RecordID;
    }
    ThisWindow.SetResponse(RequestCompleted);
  }

  BrowseList List1{"?LIST1",
                   {
                       Column(CMM.Name, "Company", 122).pic("@s60").withColors(),
                       Column(CMM.Contact, "Contact", 240).pic("@s60").withColors(),
                   }};
  db::View View1;
  Str<20> SearchText;
  Str<100> Limited;
  static_assert(db::kContainsScanLimit == 20000 && db::kContainsIndexedLength == 3);

  Window Win{"P254$WINDOW", "Search for Contact"};

  struct BRW1Class : BrowseClass {
    SearchProcedure& p;
    explicit BRW1Class(SearchProcedure& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.Win.event();
      if (ev.event == EVENT::Accepted && ev.field == p.Win.feq("?LIST1")) {
        if (KEYCODE() != KEY::MouseLeft2) return Level::Benign;
        p.choose();
        return Level::Notify;
      }
      return BrowseClass::TakeEvent();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    SearchProcedure& p;
    explicit ThisWindowClass(SearchProcedure& proc) : ProcedureWindow(proc.Win, "SearchContact"), p(proc) {
      relates({CMMASTER});
      autoEntry({"?SEARCHTEXT"});
      onAccepted("?SEARCHTEXT", [this] { POST(EVENT::Accepted, "?SEARCH"); });
      onAccepted("?SEARCH", [this] { p.search(); });
      onAccepted("?OK", [this] { p.choose(); });
    }
    Level SetUp() override {
      CancelControl = p.Win.feq("?CANCEL");
      p.BRW1.Init("?LIST1", p.List1.source(), p.View1, *this, Relate::get(CMMASTER));
      p.List1.bind(p.BRW1);
      p.BRW1.AddSortOrder(CMM.KEYCOMPANY);
      p.BRW1.SetFilter("CMM:RecordID <> 0");
      return Level::Benign;
    }
    Level TakeSelected() override {
      // Tabbing onto OK is choosing, as pressing it is.
      if (SELECTED() == p.Win.feq("?OK")) {
        p.choose();
        return Level::Notify;
      }
      return ProcedureWindow::TakeSelected();
    }
  } ThisWindow{*this};
};

}  // namespace

void SearchContact() {
  SearchProcedure procedure;
  procedure();
}

}  // namespace crv::cm
