#include "customers/searcharcust.h"

#include <string>

#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One customer the window may show, read once when it opens.
struct Candidate {
  Long CustomerID = 0;
  Str<60> Name;
  Str<200> Address;
  Str<260> Match;
};

// One row of the result list.
struct ResultRow {
  Long CustomerID = 0;
  CellColors IDColors;
  Str<60> Name;
  CellColors NameColors;
  Str<200> Address;
  CellColors AddressColors;
};

// The address as one line: the first line always, the second line, city and state only when
// they are there, the zip after one blank.
std::string addressText() {
  std::string text = ARC.Address.clip();
  if (!ARC.Address2.blank()) text += ", " + ARC.Address2.clip();
  if (!ARC.City.blank()) text += ", " + ARC.City.clip();
  if (!ARC.State.blank()) text += ", " + ARC.State.clip();
  text += " " + ARC.Zip.clip();
  return text;
}

class SearchProcedure {
 public:
  SearchProcedure() : results_(ResultQueue) {
    results_.field(&ResultRow::CustomerID)
        .colors(&ResultRow::IDColors)
        .field(&ResultRow::Name)
        .colors(&ResultRow::NameColors)
        .field(&ResultRow::Address)
        .colors(&ResultRow::AddressColors);

    Window& w = Win;
    const int height = OPENMAX == 1 && MAXHEIGHT > 0 ? static_cast<int>(MAXHEIGHT) : 220;
    w.at(0, 0, 400, height).resizable().center();
    w.prompt("?SearchText:Prompt", "Search Text").at(6, 8);
    w.entry("?SearchText", SearchText, "@s20").at(52, 7, 90, 10);
    w.button("?Go", "Go").at(146, 6, 30, 12);
    w.list("?List").at(6, 24, 388, height - 48).from(results_).columns({
        Col("Customer ID", 48).right().pic("@n_6b").withColors().named("ARC:CustomerID"),
        Col("Customer Name", 170).withColors().named("ARC:CustomerName"),
        Col("Address", 800).withColors().named("ARC:Address"),
    });
    w.button("?OK", "OK").at(296, height - 20, 45, 14);
    w.button("?Cancel", "Cancel").at(346, height - 20, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Every eligible customer, in customer-name order, once.
  void loadCandidates() {
    CandidateQueue.FREE();
    ResultQueue.FREE();
    SET(ARC.KEYCUSTOMERNAME);
    while (Access::get(ARCUST).Next() == Level::Benign) {
      const bool active = ARC.Active == 1;
      if (active && SearchShowActive == 0) continue;
      if (!active && SearchShowInactive == 0) continue;
      if (ARC.CustomerID == 0) continue;
      Candidate& c = CandidateQueue.buffer();
      c.CustomerID = ARC.CustomerID;
      c.Name = ARC.CustomerName.clip();
      c.Address = addressText();
      c.Match = c.Name.clip() + " " + c.Address.clip();
      CandidateQueue.ADD();
      appendResult(c);
    }
    stripe();
  }

  void appendResult(const Candidate& c) {
    ResultRow& r = ResultQueue.buffer();
    r = ResultRow{};
    r.CustomerID = c.CustomerID;
    r.Name = c.Name;
    r.Address = c.Address;
    ResultQueue.ADD();
  }

  // Even rows in the button-face colour, odd rows as the list draws them.
  void stripe() {
    for (int i = 1; i <= ResultQueue.RECORDS(); ++i) {
      ResultRow& r = ResultQueue.entry(i);
      const CellColors c{COLOR::None, i % 2 == 0 ? COLOR::BtnFace : COLOR::None, COLOR::None, COLOR::None};
      r.IDColors = r.NameColors = r.AddressColors = c;
    }
  }

  // The candidates whose name and address hold the text, in their stored order. Trailing
  // blanks of the text do not count; leading ones do.
  void search() {
    ResultQueue.FREE();
    const std::string text = UPPER(SearchText.clip());
    for (const Candidate& c : CandidateQueue) {
      if (text.empty() || UPPER(c.Match.clip()).find(text) != std::string::npos) appendResult(c);
    }
    stripe();
    Win["?List"].setSelected(ResultQueue.RECORDS() > 0 ? 1 : 0);
    DISPLAY("?List");
  }

  // Hands the highlighted customer back and closes; nothing highlighted hands back none.
  void choose() {
    if (chosen_) return;
    chosen_ = true;
    const int row = Win["?List"].selected();
    if (row >= 1 && row <= ResultQueue.RECORDS()) SearchCustomerID = ResultQueue.entry(row).CustomerID;
    ThisWindow.SetResponse(RequestCompleted);
  }

  Queue<Candidate> CandidateQueue;
  Queue<ResultRow> ResultQueue;
  QueueSource<ResultRow> results_;
  Str<20> SearchText;
  bool chosen_ = false;

  Window Win{"P115$WINDOW", "Search the Customer File"};

  struct ThisWindowClass : ProcedureWindow {
    SearchProcedure& p;
    explicit ThisWindowClass(SearchProcedure& proc) : ProcedureWindow(proc.Win, "SearchARCust"), p(proc) {
      relates({ARCUST});
      autoEntry({"?SearchText"});
      spellWindow(115);
      fieldNavigation({"?OK"});
    }

    Level SetUp() override {
      CancelControl = p.Win.feq("?Cancel");
      p.loadCandidates();
      p.Win["?List"].setSelected(p.ResultQueue.RECORDS() > 0 ? 1 : 0);
      return Level::Benign;
    }

    void Opened() override {
      Resizer.SetStrategy("?List", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      Resizer.SetStrategy("?OK", Resize::FixRight | Resize::FixBottom | Resize::LockSize);
      Resizer.SetStrategy("?Cancel", Resize::FixRight | Resize::FixBottom | Resize::LockSize);
    }

    Level TakeAccepted() override {
      const int f = ACCEPTED();
      Window& w = p.Win;
      if (f == w.feq("?SearchText")) {
        POST(EVENT::Accepted, "?Go");
      } else if (f == w.feq("?Go")) {
        p.search();
      } else if (f == w.feq("?OK")) {
        p.choose();
        return Level::Notify;
      } else if (f == w.feq("?List") && KEYCODE() == KEY::MouseLeft2) {
        p.choose();
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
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

void SearchARCust() {
  SearchProcedure procedure;
  procedure();
}

}  // namespace crv::ar
