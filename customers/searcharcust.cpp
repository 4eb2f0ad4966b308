#include "customers/searcharcust.h"

#include <span>
#include <string>

#include "frame/browselist.h"
#include "frame/customersearch.h"
#include "frame/procedurewindow.h"
#include "frame/searchlist.h"
#include "platform/abc/browse.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// The address as one line: the first line always, the second line, city and state only when
// they are there, the zip after one blank; no longer than the list's column holds.
std::string addressText() {
  std::string text = ARC.Address.clip();
  const auto add = [&text](const auto& part) {
    if (part.blank()) return;
    text += ", ";
    text += part.clip();
  };
  add(ARC.Address2);
  add(ARC.City);
  add(ARC.State);
  text += ' ';
  text += ARC.Zip.clip();
  return Str<200>(text).clip();
}

// The customers are read a page at a time through a view, so the window opens at once over
// any number of customers and holds only the rows it shows.
class SearchProcedure {
 public:
  SearchProcedure() : View1(ARCUST) {
    Window& w = Win;
    const int height = customerSearchHeight();
    w.at(0, 0, 400, height).resizable().center();
    w.prompt("?SearchText:Prompt", "Search Text").at(6, 8);
    w.entry("?SearchText", BRW1.Text, "@s20").at(52, 7, 90, 10);
    w.button("?Go", "Go").at(146, 6, 30, 12);
    w.string("?Limited", BRW1.Limited, "@s100").at(182, 8, 212, 10);
    w.list("?List").at(6, kCustomerSearchListTop, 388, customerSearchListHeight()).imm().from(List1.source()).columns(List1.formats());
    w.button("?OK", "OK").at(296, height - 20, 45, 14);
    w.button("?Cancel", "Cancel").at(346, height - 20, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void setUpList() {
    BRW1.Init("?List", List1.source(), View1, ThisWindow, Relate::get(ARCUST));
    List1.bind(BRW1);
    BRW1.AddSortOrder(ARC.KEYCUSTOMERNAME);
    // In the browse's own binding scope, which ends with it. The caller's flags are taken as
    // the window opens: they are process-wide.
    ShowActive = SearchShowActive;
    ShowInactive = SearchShowInactive;
    BIND(kCustomerSearchActiveName, ShowActive);
    BIND(kCustomerSearchInactiveName, ShowInactive);
    // As the session's warm-up runs it ahead (customersearch.h).
    BRW1.SetFilter(kCustomerSearchFilter);
  }

  BrowseList List1{"?List",
                   {
                       Column(ARC.CustomerID, "Customer ID", 48).right().pic("@n_6b").withColors(),
                       Column(ARC.CustomerName, "Customer Name", 170).pic("@s60").withColors(),
                       Computed("Address", 800, [] { return Value(addressText()); })
                           .reads(ARC.Address, ARC.Address2, ARC.City, ARC.State, ARC.Zip)
                           .pic("@s200")
                           .withColors(),
                   }};
  db::View View1;
  Byte ShowActive = 0;
  Byte ShowInactive = 0;

  Window Win{"P115$WINDOW", "Search the Customer File"};
  // The customers whose name and address, as one line, hold the text, in name order: the
  // customer table's search index writes the line as addressText() does.
  SearchList BRW1{List1, View1, {"?SearchText", "?Go", "?List", "?OK", "?Limited"}, "customers",
                  [] { SearchCustomerID = ARC.CustomerID; }};

  struct ThisWindowClass : ProcedureWindow {
    SearchProcedure& p;
    explicit ThisWindowClass(SearchProcedure& proc) : ProcedureWindow(proc.Win, "SearchARCust"), p(proc) {
      relates({ARCUST});
      autoEntry({"?SearchText"});
      spellWindow(115);
      fieldNavigation({"?OK"});
      p.BRW1.Attach(*this);
    }

    Level SetUp() override {
      CancelControl = p.Win.feq("?Cancel");
      p.setUpList();
      return Level::Benign;
    }

    void Opened() override {
      Resizer.SetStrategy("?List", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      Resizer.SetStrategy("?OK", Resize::FixRight | Resize::FixBottom | Resize::LockSize);
      Resizer.SetStrategy("?Cancel", Resize::FixRight | Resize::FixBottom | Resize::LockSize);
    }
  } ThisWindow{*this};
};

}  // namespace

void SearchARCust() {
  SearchProcedure procedure;
  procedure();
}

}  // namespace crv::ar
