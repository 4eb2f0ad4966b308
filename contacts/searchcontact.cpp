// "Search for Contact": the contacts whose company or contact name holds a piece of text.
#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "frame/searchlist.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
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
using crv::ar::SearchList;

// Members are built in declaration order, and the order matters: List1, View1 and Win must exist
// before BRW1 and ThisWindow are made from them. The constructor body runs last, so the controls
// are added after ThisWindow has attached BRW1.
class SearchProcedure {
 public:
  SearchProcedure() : View1(CMMASTER) {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 259, 250);
    w.prompt("?SearchText:Prompt", "Search Text").at(6, 8);
    // The control names here must match the ones listed in BRW1's initialiser letter for letter,
    // since the search finds its entry, button, list and message line by them.
    w.entry("?SEARCHTEXT", BRW1.Text, "@s20").at(52, 7, 90, 10);
    w.button("?SEARCH", "Go").at(146, 6, 30, 12);
    w.string("?Limited", BRW1.Limited, "@s100").at(6, 214, 248, 10);
    w.list("?LIST1").at(6, 24, 247, 186).imm().from(List1.source()).columns(List1.formats());
    w.button("?OK", "OK").at(154, 230, 45, 14).def();
    w.button("?CANCEL", "Cancel").at(204, 230, 45, 14);
  }

  // The caller learns how the window ended from GLOBALRESPONSE; the contact itself travels
  // separately, in FoundContactID.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BrowseList List1{"?LIST1",
                   {
                       Column(CMM.Name, "Company", 122).pic("@s60").withColors(),
                       Column(CMM.Contact, "Contact", 240).pic("@s60").withColors(),
                   }};
  db::View View1;
  Window Win{"P254$WINDOW", "Search for Contact"};
  // The contacts whose company or contact name holds the text.
  SearchList BRW1{List1, View1, {"?SEARCHTEXT", "?SEARCH", "?LIST1", "?OK", "?Limited"}, "contacts",
                  [] { FoundContactID = CMM.RecordID; }};

  struct ThisWindowClass : ProcedureWindow {
    SearchProcedure& p;
    explicit ThisWindowClass(SearchProcedure& proc) : ProcedureWindow(proc.Win, "SearchContact"), p(proc) {
      relates({CMMASTER});
      autoEntry({"?SEARCHTEXT"});
      p.BRW1.Attach(*this);
      p.BRW1.FocusListAfterSearch = true;
    }
    Level SetUp() override {
      // Looked up here and not in the constructor, which runs before the Cancel button has been
      // added to Win.
      CancelControl = p.Win.feq("?CANCEL");
      // Init hands the browse its list, view and relation, so it comes before the sort order and
      // filter that are set on it.
      p.BRW1.Init("?LIST1", p.List1.source(), p.View1, *this, Relate::get(CMMASTER));
      p.List1.bind(p.BRW1);
      p.BRW1.AddSortOrder(CMM.KEYCOMPANY);
      // Keeps a row with record id 0 out of the list.
      p.BRW1.SetFilter("CMM:RecordID <> 0");
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void SearchContact() {
  SearchProcedure procedure;
  procedure();
}

}  // namespace crv::cm
