#pragma once
// The list of a search window: the rows of one table whose search line holds a piece of
// text, in any case, answered by the database from the table's search index a page at a
// time, so the window opens at once over any number of rows. Trailing blanks of the text do
// not count; leading ones do. A text too short for the index is looked for among the first
// rows only, and the window says so.
//
// The window's controls: the search text, its "Go" button, the list, OK and the line that
// tells of a limited search. Accepting the text presses "Go"; a double-click on a row,
// pressing OK or tabbing onto it chooses the highlighted row (once); nothing highlighted
// chooses nothing. Choosing closes the window with RequestCompleted.
//
//   SearchList BRW1{List1, View1, {"?SearchText", "?Go", "?List", "?OK", "?Limited"}, "customers",
//                   [] { SearchCustomerID = ARC.CustomerID; }};
//   w.entry("?SearchText", BRW1.Text, "@s20") …  w.string("?Limited", BRW1.Limited, "@s100") …
//   BRW1.Attach(ThisWindow);                   // in the window's constructor
//   BRW1.Init("?List", List1.source(), View1, *this, Relate::get(ARCUST));  // in SetUp, then its
//   List1.bind(BRW1);                          // order and filter as any browse
#include <functional>
#include <string>

#include "platform/abc/browse.h"
#include "platform/runtime/str.h"

namespace crv::db {
class View;
}  // namespace crv::db

namespace crv::ar {

class BrowseList;
class ProcedureWindow;

class SearchList : public abc::BrowseClass {
 public:
  struct Controls {
    std::string text, go, list, ok, limited;
  };
  // `rows`: what the table holds, as the limited-search line names them ("contacts").
  SearchList(BrowseList& list, db::View& view, Controls controls, std::string rows, std::function<void()> take);

  // The controls' rules on the window: the text, "Go", OK and the tab onto OK.
  void Attach(ProcedureWindow& window);
  // After a search the focus moves to the list.
  bool FocusListAfterSearch = false;

  Str<20> Text;
  Str<100> Limited;

  void TakePageLoaded() override;
  abc::Level TakeEvent() override;

 private:
  void search();
  void choose();
  BrowseList& list_;
  db::View& view_;
  Controls controls_;
  std::string limitedText_;
  std::function<void()> take_;
  ProcedureWindow* window_ = nullptr;
  bool chosen_ = false;
  bool searchDue_ = false;  // the text was accepted and not searched for since
  int goPosted_ = 0;        // presses of "Go" posted by the text's acceptance, not yet heard
};

}  // namespace crv::ar
