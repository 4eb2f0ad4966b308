// The window parts a procedure adds to its window: calendar, popup, resizer, in-place
// editors and the toolbar.
#include <gtest/gtest.h>

#include "platform/abc/abc.h"
#include "platform/runtime/queue.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::abc;

// ---- calendar ----------------------------------------------------------------------------

TEST(Calendar, AnswersTheDayTakenOrLeavesTheDateOnCancel) {
  // Fixes today at 15 March 2026. The ?Today case answers that day, and the case with no start
  // date (0) opens on March 2026.
  setClockOverride(DATE(3, 15, 2026), 0);
  // `user` is the part of the script that differs, `selected` what SelectedDate must hold
  // afterwards. In the first case 31 December 2025 goes one year on and day 31 is pressed, giving
  // 31 December 2026. In the second, 31 January 2024 goes one month on; February has 29 days that
  // year, so the date becomes the 29th and the button for day 30 is hidden.
  struct Case {
    const char* what;
    Date start;
    std::function<void(Script&)> user;
    Long response;
    Date selected;
  } cases[] = {
      {"a day of the next year", DATE(12, 31, 2025),
       [](Script& s) { s.expectText("?MonthYear", "December 2025").press("?NextYear").press("?Day:31"); },
       req::Completed, DATE(12, 31, 2026)},
      {"the 31st moves to the end of a shorter month", DATE(1, 31, 2024),
       [](Script& s) { s.press("?NextMonth").expectText("?Date", "2/29/2024").expect("?Day:30", PROP::Hide, 1).press("?OK"); },
       req::Completed, DATE(2, 29, 2024)},
      {"a typed date, taken with Enter", 0,
       [](Script& s) { s.expectText("?MonthYear", "March 2026").type("?Date", "7/4/2026", KEY::Enter); },
       req::Completed, DATE(7, 4, 2026)},
      {"today", DATE(1, 1, 2001), [](Script& s) { s.press("?Today"); }, req::Completed, DATE(3, 15, 2026)},
      {"cancel", DATE(1, 1, 2001), [](Script& s) { s.press("?PrevMonth").press("?Cancel"); }, req::Cancelled, 99},
      {"close box", DATE(1, 1, 2001), [](Script& s) { s.closeWindow(); }, req::Cancelled, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalendarClass cal;
    // 99 is a marker: a cancelled calendar must leave it there, and an accepted one must replace
    // it.
    cal.SelectedDate = 99;
    Script s;
    s.expectWindow("Select a Date");
    c.user(s);
    Long response = 0;
    runWithScript(s, [&] { response = cal.Ask("Select a Date", c.start); });
    EXPECT_EQ(response, c.response);
    EXPECT_EQ(cal.SelectedDate, c.selected);
  }
  // The clock override is global and would otherwise reach the tests that run after this one.
  clearClockOverride();
}

TEST(Calendar, LaysTheMonthOutByWeekday) {
  // 1 March 2026 is a Sunday; the 31st is the Tuesday of the fifth week.
  CalendarClass cal;
  Script s;
  // Day 31 lies 30 days after the Sunday in the first cell: 30 / 7 gives 4 full rows, so y is 30 +
  // 4 * 14 = 86, and the remainder 2 gives the third column. Its x of 44 against 4 for Sunday
  // makes a column 20 wide. Day 15 is bold as the date the calendar was opened with.
  s.expectWindow("Select a Date")
      .expect("?Day:1", PROP::Xpos, 4)
      .expect("?Day:31", PROP::Xpos, 44)
      .expect("?Day:31", PROP::Ypos, 30 + 4 * 14)
      .expect("?Day:15", PROP::FontStyle, FONT::Bold)
      .press("?Cancel");
  runWithScript(s, [&] { cal.Ask("Select a Date", DATE(3, 15, 2026)); });
}

// ---- popup -------------------------------------------------------------------------------

TEST(Popup, NamesItemsAndPressesTheirButtons) {
  PopupClass menu;
  // AddItem answers the name of the last item it added. A name drops the & and ~ marks, the blanks
  // and whatever follows a tab, and a name already taken gets a number, as in Reconcile2 below.
  EXPECT_EQ(menu.AddItem("&View Details|&Reconcile|-|~&Unreconcile"), "Unreconcile");
  EXPECT_EQ(menu.AddItem("Move All\tDrag+Shift+Drop"), "MoveAll");
  EXPECT_EQ(menu.AddItem("&Reconcile"), "Reconcile2");
  // Ties an item that already exists to an event for a control, while AddItemMimic below adds the
  // item SendTo itself and ties it to a button.
  menu.AddItemEvent("Reconcile", EVENT::Accepted, "?Reconcile");
  if (menu.Items()) menu.AddItem("-");
  menu.AddItemMimic("SendTo", "?SendTo");
  menu.SetItemEnable("View Details", false);  // names ignore case, not blanks
  menu.SetItemEnable("viewdetails", false);
  menu.SetItemCheck("MoveAll", true);
  // In this text ~ marks a disabled item and + a checked one. The call with "View Details" matched
  // no item; the one with "viewdetails" did.
  EXPECT_EQ(menu.MenuText(), "~&View Details|&Reconcile|-|~&Unreconcile|+Move All\tDrag+Shift+Drop|&Reconcile|-|SendTo");

  std::vector<std::string> chosen;
  std::vector<std::string> pressed;
  Script s;
  // The popup is expected without the ~ and + marks that MenuText() carries. It is answered by
  // position first (2 is Reconcile), then by name, then cancelled.
  s.expectWindow("Invoices")
      .press("?Menu")
      .expectPopup("&View Details|&Reconcile|-|&Unreconcile|Move All\tDrag+Shift+Drop|&Reconcile|-|SendTo")
      .answer(2)
      .press("?Menu")
      .expectPopup()
      .answer("SendTo")
      .press("?Menu")
      .expectPopup()
      .cancel()
      .press("?Close");
  runWithScript(s, [&] {
    Window w("P1$LIST", "Invoices");
    w.button("?Menu", "Menu").at(4, 4);
    w.button("?Reconcile", "&Reconcile").at(4, 20);
    w.button("?SendTo", "Send To").at(4, 36);
    w.button("?Close", "Close").at(4, 52);
    w.open();
    // The script never presses ?Reconcile or ?SendTo, so whatever ends up in `pressed` came from a
    // menu choice, as an Accepted event that reaches this same loop after Ask() has returned.
    while (w.accept()) {
      if (EVENT() != EVENT::Accepted) continue;
      const std::string id = w.control(FIELD()).id();
      if (id == "?Menu") {
        chosen.push_back(menu.Ask());
      } else if (id == "?Close") {
        w.stop();
      } else {
        pressed.push_back(id);
      }
    }
  });
  // Ask() answers the chosen item's name, and an empty string when the menu is cancelled.
  EXPECT_EQ(chosen, (std::vector<std::string>{"Reconcile", "SendTo", ""}));
  EXPECT_EQ(pressed, (std::vector<std::string>{"?Reconcile", "?SendTo"}));
}

// ---- resizer -----------------------------------------------------------------------------

TEST(Resizer, KeepsEachControlByItsStrategy) {
  // The window grows by 100 and 50. ?List goes from 192 × 72 to 292 × 122, ?Close moves from 150,
  // 80 to 250, 130, and ?Title moves by half of 100, from 80 to 130. ?Scaled has 20, 20, 20, 10
  // multiplied by 1.5. ?Prompt is given no strategy and shows the default.
  struct Case {
    const char* id;
    int x, y, w, h;  // after growing the window from 200 × 100 to 300 × 150
  } cases[] = {
      {"?List", 4, 4, 292, 122},     // fixed corner, grows both ways
      {"?Close", 250, 130, 45, 14},  // keeps its distance from the right and bottom
      {"?Prompt", 4, 130, 40, 10},   // nearest edges: left and bottom
      {"?Title", 130, 4, 40, 10},    // moves half as far as the right edge, fixed at the top
      {"?Scaled", 30, 30, 30, 15},   // in proportion
  };
  Script s;
  s.expectWindow("Sizes").resize(300, 150);
  for (const Case& c : cases) {
    s.expect(c.id, PROP::Xpos, c.x).expect(c.id, PROP::Ypos, c.y).expect(c.id, PROP::Width, c.w).expect(c.id, PROP::Height, c.h);
  }
  // Never laid out below the minimum: the window's own size until the minimum is reached.
  s.resize(100, 50).expect("?Close", PROP::Xpos, 150).expect("?List", PROP::Width, 192).press("?Close");
  runWithScript(s, [] {
    Window w("P9$SIZES", "Sizes");
    w.at(0, 0, 200, 100).resizable();
    w.list("?List").at(4, 4, 192, 72);
    w.button("?Close", "Close").at(150, 80, 45, 14);
    w.prompt("?Prompt", "Total").at(4, 80, 40, 10);
    w.string("?Title", "Title").at(80, 4, 40, 10);
    w.string("?Scaled", "x").at(20, 20, 20, 10);
    WindowResizeClass resizer;
    // Called once the controls have been placed, since their positions here are what the later
    // sizes are worked out from.
    resizer.Init(w);
    resizer.SetMinSize(200, 100);
    resizer.SetStrategy("?List", Resize::LockPosition | Resize::Grow);
    resizer.SetStrategy("?Close", Resize::FixRight | Resize::FixBottom | Resize::LockSize);
    resizer.SetStrategy("?Title", Resize::FixXCenter | Resize::FixTop);
    resizer.SetStrategy("?Scaled", Resize::Scale);
    WindowManager win;
    win.AddItem(resizer);
    win.Open(w);
    // Naming ?Close as the cancel control is what lets the script's last press end Ask().
    win.CancelControl = w.feq("?Close");
    win.Ask();
    win.Kill();
  });
}

// ---- in-place editing --------------------------------------------------------------------

struct Line {
  Str<10> item;
  Dec<9, 2> qty;
  Byte taxed = 0;
};

// Each case edits the quantity in row 2 and ends the edit another way. It checks the action
// reported, the value left in the queue and the control that has the focus afterwards.
TEST(InPlaceEdit, EntryTakesOrCancelsAndTellsWhereToGoNext) {
  struct Case {
    const char* what;
    std::function<void(Script&)> user;
    EditAction action;
    int qty;
    const char* focus;
  } cases[] = {
      {"Enter takes the value", [](Script& s) { s.type("?Edit:List", "55", KEY::None).key(KEY::Enter); },
       EditAction::Complete, 55, "?List"},
      {"Esc puts the value back", [](Script& s) { s.type("?Edit:List", "55", KEY::None).key(KEY::Esc); },
       EditAction::Cancel, 2, "?List"},
      {"Tab takes it and moves on", [](Script& s) { s.type("?Edit:List", "7", KEY::None).key(KEY::Tab); },
       EditAction::Forward, 7, "?List"},
      {"Up takes it and goes to the row above", [](Script& s) { s.type("?Edit:List", "8", KEY::None).key(KEY::Up); },
       EditAction::Previous, 8, "?List"},
      {"a click elsewhere takes it and still clicks", [](Script& s) { s.type("?Edit:List", "9", KEY::None).press("?Other"); },
       EditAction::Complete, 9, "?Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Queue<Line> lines;
    // Row i gets quantity i, so the edited row starts at 2, the value the Esc case must find
    // again.
    for (int i = 1; i <= 3; ++i) {
      lines.buffer().item = "ITEM" + std::to_string(i);
      lines.buffer().qty = Decimal(i);
      lines.ADD();
    }
    QueueSource<Line> src(lines);
    src.field(&Line::item).field(&Line::qty);
    EditAction got = EditAction::None;
    int otherPressed = 0;
    Script s;
    // The editor must lie over the second column: the list starts at 4 and the first column is 50
    // wide, which gives 54.
    s.expectWindow("Lines").expectFocus("?Edit:List").expect("?Edit:List", PROP::Xpos, 54).expect("?Edit:List", PROP::Ypos, 30);
    c.user(s);
    s.expectFocus(c.focus).press("?Close");
    runWithScript(s, [&] {
      Window w("P9$LINES", "Lines");
      w.list("?List").at(4, 10, 150, 60).from(src).columns({Col("Item", 50), Col("Qty", 40).pic("@n9.2")});
      w.button("?Other", "Other").at(4, 80);
      w.button("?Close", "Close").at(60, 80);
      w.open();
      EditEntryClass ed;
      // Bound straight to the quantity in queue entry 2, so the result can be read from `lines`
      // once the window is gone.
      ed.Init(w, "?List", 2, 2, BoundRef::of(lines.entry(2).qty), "@n9.2");
      while (w.accept()) {
        if (ed.Active()) {
          const EditAction a = ed.TakeEvent();
          // None means that the edit goes on. Any other action ends it, and the caller has to call
          // Kill() to take the editor away.
          if (a != EditAction::None) {
            got = a;
            ed.Kill();
          }
        }
        // Not an else branch: the click that ends the edit must still be counted as a press of
        // ?Other.
        if (EVENT() == EVENT::Accepted && FIELD() == w.feq("?Other")) ++otherPressed;
        if (EVENT() == EVENT::Accepted && FIELD() == w.feq("?Close")) w.stop();
      }
    });
    EXPECT_EQ(got, c.action);
    EXPECT_EQ(lines.entry(2).qty.value(), Decimal(c.qty));
    EXPECT_EQ(otherPressed, std::string(c.focus) == "?Other" ? 1 : 0);
  }
}

TEST(InPlaceEdit, DropListAndCheckEditorsWriteTheirVariable) {
  Str<4> unit("EA");
  Byte taxed = 0;
  Script s;
  s.expectWindow("Cells")
      .choose("?Edit:List", "Box")
      .key(KEY::Enter)
      .check("?Edit:List", true)
      .key(KEY::Enter)
      .press("?Close");
  runWithScript(s, [&] {
    Queue<Line> lines;
    // One blank row is enough; without it there would be no row 1 for the editors to open on.
    lines.ADD();
    QueueSource<Line> src(lines);
    src.field(&Line::item).field(&Line::taxed);
    Window w("P9$CELLS", "Cells");
    w.list("?List").at(4, 10, 150, 60).from(src).columns({Col("Unit", 50), Col("Tax", 20)});
    w.button("?Close", "Close").at(60, 80);
    w.open();
    EditDropListClass drop;
    // Each shown text is followed by its stored value after a #, so choosing Box writes BX to
    // `unit`.
    drop.SetItems("Each|#EA|Box|#BX");
    EditCheckClass check;
    drop.Init(w, "?List", 1, 1, BoundRef::of(unit));
    while (w.accept()) {
      // The first editor's completion opens the second on the next column. The else-if chain keeps
      // the event that ended the drop list from being offered to the check box as well.
      if (drop.Active() && drop.TakeEvent() == EditAction::Complete) {
        drop.Kill();
        check.Init(w, "?List", 1, 2, BoundRef::of(taxed));
      } else if (check.Active() && check.TakeEvent() == EditAction::Complete) {
        check.Kill();
      } else if (EVENT() == EVENT::Accepted && FIELD() == w.feq("?Close")) {
        w.stop();
      }
    }
  });
  EXPECT_EQ(unit.clip(), "BX");
  EXPECT_EQ(taxed, 1);
}

// ---- toolbar -----------------------------------------------------------------------------

struct ListTarget : ToolbarTarget {
  std::vector<ToolbarAction> taken;
  bool allowDelete = true;
  bool TakeToolbar(ToolbarAction a) override {
    taken.push_back(a);
    return true;
  }
  bool ToolbarAllows(ToolbarAction a) const override {
    return a == ToolbarAction::Down || a == ToolbarAction::Insert || (a == ToolbarAction::Delete && allowDelete);
  }
};

TEST(Toolbar, ForwardsPressesToThePartWithTheFocusAndEnablesWhatItAllows) {
  ListTarget left, right;
  right.allowDelete = false;
  Script s;
  // The focus starts in ?Left, which allows Delete and receives Down. Picking a row in ?Right
  // moves the focus there, so Delete becomes disabled and Insert goes to the right-hand target.
  s.expectWindow("Two Lists")
      .expect("?TB:Delete", PROP::Disable, 0)
      .press("?TB:Down")
      .pickRow("?Right", 1)
      .expect("?TB:Delete", PROP::Disable, 1)
      .expect("?TB:History", PROP::Disable, 1)
      .press("?TB:Insert")
      .press("?Close");
  runWithScript(s, [&] {
    Queue<Line> rows;
    rows.ADD();
    QueueSource<Line> src(rows);
    src.field(&Line::item);
    Window w("P9$TWO", "Two Lists");
    Control& bar = w.toolbar();
    w.within(bar, [&] {
      w.button("?TB:Down", "Down");
      w.button("?TB:Insert", "Insert");
      w.button("?TB:Delete", "Delete");
      w.button("?TB:History", "History");
    });
    w.list("?Left").at(4, 20, 80, 50).from(src).columns({Col("A", 40)});
    w.list("?Right").at(90, 20, 80, 50).from(src).columns({Col("B", 40)});
    w.button("?Close", "Close").at(4, 80);
    ToolbarClass tb;
    // The toolbar is set up from the outside in: first its window, then a button for each action,
    // then the target that belongs to each list.
    tb.Init(w);
    tb.AddButton(ToolbarAction::Down, "?TB:Down");
    tb.AddButton(ToolbarAction::Insert, "?TB:Insert");
    tb.AddButton(ToolbarAction::Delete, "?TB:Delete");
    tb.AddButton(ToolbarAction::History, "?TB:History");
    tb.AddTarget(left, "?Left");
    tb.AddTarget(right, "?Right");
    WindowManager win;
    tb.SetDefaultTarget(win);
    win.AddItem(tb);
    win.CancelControl = w.feq("?Close");
    win.Open(w);
    win.Ask();
    win.Kill();
  });
  EXPECT_EQ(left.taken, (std::vector<ToolbarAction>{ToolbarAction::Down}));
  EXPECT_EQ(right.taken, (std::vector<ToolbarAction>{ToolbarAction::Insert}));
}

// ---- the request hand-off ----------------------------------------------------------------

TEST(RunProcedure, HandsTheRequestOverAndAnswersTheCalleesResponse) {
  // Plays the called procedure: notes the request it finds in the global, clears it as a callee
  // would, and answers Completed just for procedure 1 with Select.
  struct Caller : WindowManager {
    std::vector<Long> seen;
    void CallProcedure(int number, Long request) override {
      seen.push_back(globalRequest());
      globalRequest() = 0;
      if (number == 1 && request == req::Select) globalResponse() = req::Completed;
    }
  };
  Caller w;
  EXPECT_EQ(w.Run(1, req::Select), req::Completed);
  // The call before this one answered Completed; getting Cancelled here shows that an old response
  // is not carried over into the next call.
  EXPECT_EQ(w.Run(2, req::Change), req::Cancelled) << "a callee that answers nothing counts as cancelled";
  EXPECT_EQ(globalRequest(), 0);
  // The same arguments completed above. With the caller itself in View mode they answer Cancelled,
  // and `seen` still has two entries, so CallProcedure was not reached.
  w.Request = req::View;
  EXPECT_EQ(w.Run(1, req::Select), req::Cancelled);
  EXPECT_EQ(w.seen, (std::vector<Long>{req::Select, req::Change}));
}

}  // namespace
