/*
 * Runs a modal list of cost codes with a locator and a category drop list, and hands the choice
 * back through CODETYPEGROUPFIELD. The incoming value is split into a start code and a category,
 * the browse fills its queue from JCCODE through a view, and a completed run joins the two parts
 * again. The JCD buffer serves as the browse's working record, so it is copied on entry and put
 * back on exit.
 */
#include "platform/suite/crvmisc/codetypelookup.h"

#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

struct CodeRow {
  Str<10> CostCode;
  Str<30> Description;
};

// Each shown text is followed by "#" and the value kept in category; "(none)" keeps an empty one.
constexpr std::string_view kCategories =
    "(none)|#|L  Labor|#L|M  Material|#M|S  Subcontract|#S|E  Equipment|#E|G  General|#G|B  Burden|#B";

}  // namespace

void CODETYPELOOKUP() {
  const std::string given = CODETYPEGROUPFIELD.str();
  Str<10> startCode = std::string(clipView(given.substr(0, std::min<std::size_t>(10, given.size()))));
  std::string cat = given.size() > 10 ? std::string(clipView(given.substr(10))) : std::string();
  // On an all-blank text the search returns npos; min caps it at the size, so the erase empties
  // the text.
  cat.erase(0, std::min(cat.find_first_not_of(' '), cat.size()));
  Str<4> category = cat;
  // Taken before the window clears and moves JCD, so the caller's current record survives the
  // look-up.
  const JCCODE_Rec callers = JCD;

  Queue<CodeRow> Queue1;
  QueueSource<CodeRow> Source(Queue1);
  Source.field(&CodeRow::CostCode).field(&CodeRow::Description);
  db::View View1(JCCODE);
  Str<10> locator;

  Window w("CODETYPELOOKUP", "Select a Cost Code");
  w.at(0, 0, 260, 210).center().resizable();
  w.prompt("?Locator:Prompt", "&Locate:").at(4, 6);
  w.entry("?Locator", locator, "@s10").upr().at(40, 4, 60, 10);
  w.list("?Browse:1").at(4, 18, 252, 140).imm().from(Source).columns({
      Col("Cost Code", 60).pic("@s10").named("JCD:CostCode"),
      Col("Description", 180).pic("@s30").named("JCD:Description"),
  });
  w.prompt("?Category:Prompt", "&Category:").at(4, 166);
  w.dropList("?Category", category, kCategories).at(48, 164, 90, 12);
  w.button("?Select", "&Select").at(150, 188, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(206, 188, 50, 14);

  struct BRW1Class : BrowseClass {
  } BRW1;
  EntryLocatorClass Locator1;

  struct ThisWindowClass : miscwindow::TableWindow {
    Window& win;
    BRW1Class& brw;
    QueueSource<CodeRow>& src;
    Queue<CodeRow>& q;
    db::View& view;
    EntryLocatorClass& loc;
    Str<10>& locator;
    Str<10>& startCode;
    ThisWindowClass(Window& w, BRW1Class& b, QueueSource<CodeRow>& s, Queue<CodeRow>& qu, db::View& v,
                    EntryLocatorClass& l, Str<10>& lt, Str<10>& sc)
        : TableWindow(JCCODE, "CODETYPELOOKUP", true), win(w),
          brw(b), src(s), q(qu), view(v), loc(l), locator(lt), startCode(sc) {}

    Level Init() override {
      const Level rv = TableWindow::Init();
      if (rv != Level::Benign) return rv;
      CancelControl = win.feq("?Cancel");
      brw.Init("?Browse:1", src, view, *this, relation());
      brw.AddField(JCD.CostCode, q.buffer().CostCode);
      brw.AddField(JCD.Description, q.buffer().Description);
      brw.AddSortOrder(JCD.KEYCOSTCODE);
      loc.Init("?Locator", locator);
      brw.AddLocator(loc);
      brw.SelectControl = win.feq("?Select");
      CLEAR(JCCODE);
      // The start code goes in after CLEAR, which would wipe it; a blank one leaves StartAtCurrent
      // off.
      JCD.CostCode = startCode;
      brw.StartAtCurrent = !startCode.blank();
      Open(win);
      return Level::Benign;
    }

  } ThisWindow(w, BRW1, Source, Queue1, View1, Locator1, locator, startCode);

  GLOBALREQUEST = SelectRecord;  // a chooser, however it was called
  if (ThisWindow.Run() == RequestCompleted) {
    // The chosen row is read from JCD here, before the caller's record is put back over it.
    const std::string code = JCD.CostCode.clip();
    const std::string chosen = category.clip();
    // Puts the category at position 11, where the next call looks for it: "1010" with "L" becomes
    // "1010", six blanks, "L".
    const std::string padded = code + std::string(10 - std::min<std::size_t>(10, code.size()), ' ');
    CODETYPEGROUPFIELD = chosen.empty() ? code : padded + chosen;
  }
  // Runs after a cancel too, since browsing has changed JCD either way.
  JCD = callers;
}

}  // namespace crv
