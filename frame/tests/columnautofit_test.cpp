#include "frame/columnautofit.h"

#include <gtest/gtest.h>

#include "platform/runtime/queue.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

struct Cust {
  Long id = 0;
  Str<40> name;
  Str<10> city;
  Str<10> code;
  Str<10> flag;
  Str<10> note;
  int style = 0;
};

// A list window whose procedure hands every event to the auto-fit first, as ThisWindow
// does, and counts the row double-clicks that reach it.
struct ListWindow {
  Queue<Cust> rows;
  QueueSource<Cust> src{rows};
  Window w{"FITLIST", "Fit List"};
  ColumnAutoFit autoFit;
  int rowDoubleClicks = 0;

  explicit ListWindow(std::vector<std::pair<Long, std::string>> customers) {
    for (const auto& [id, name] : customers) {
      Cust& c = rows.buffer();
      c = Cust{};
      c.id = id;
      c.name = name;
      c.city = "LEEDS";
      c.code = "AB";
      c.flag = "Y";
      c.note = "x";
      c.style = id == 2 ? 1 : 0;
      rows.ADD();
    }
    src.field(&Cust::id).field(&Cust::name).field(&Cust::city).field(&Cust::code).icon([](const Cust&) { return "~Tick"; })
        .field(&Cust::flag).style([](const Cust& c) { return c.style; }).field(&Cust::note);
    w.at(0, 0, 400, 200);
    w.list("?List").at(4, 4, 390, 150).from(src).columns({
        Col("ID", 20).right().pic("@n6").resize(),
        Col("Customer Name", 30).resize(),
        Col("City", 0).resize(),           // hidden
        Col("Code", 40).withIcon().resize(),
        Col("", 40).withStyle().resize(),  // no header, a larger font in style 1
        Col("Note", 40),                   // may not be resized
    });
    w["?List"].style(1, CellStyle{"", 16, 0, {}});
  }

  void run() {
    w.open();
    autoFit.Init(w);
    autoFit.AddList("?List", rows);
    while (w.accept()) {
      if (autoFit.TakeEvent()) continue;
      if (EVENT() == EVENT::AlertKey && KEYCODE() == KEY::MouseLeft2) ++rowDoubleClicks;
    }
    autoFit.Kill();
  }
  int width(int column) { return w.control("?List").column(column).width; }
};

// Widths in this test follow the platform's standard measure: 4 units per character of an
// 8-point font, scaled by the size.
int chars(int n, int size = 8) { return (n * 4 * size + 7) / 8; }

TEST(ColumnAutoFit, FitsAColumnToItsWidestCellOrHeader) {
  struct Case {
    std::string what;
    int column;
    std::vector<std::pair<Long, std::string>> rows;
    int width;
  };
  const std::vector<Case> cases = {
      {"the widest name", 2, {{1, "Baker"}, {2, "Zenith Homes and Gardens Ltd"}}, chars(28) + 1},
      {"the header when it is wider", 2, {{1, "Baker"}}, chars(13) + 2},
      {"numbers as the picture shows them", 1, {{1, "A"}, {123456, "B"}}, chars(6) + 1},
      {"an empty list: the header alone", 2, {}, chars(13) + 2},
      // An icon takes the font's size and the rest of the line height.
      {"icon column", 4, {{1, "A"}}, chars(2) + 8 + (10 - 8) + 1},
      // A row in a larger cell style is measured in that style.
      {"cell styles", 5, {{1, "A"}, {2, "B"}}, chars(1, 16) + 1},
      // Fitted to nothing, a column keeps a minimum width so it can be fitted again.
      {"no header and no rows", 5, {}, ColumnAutoFit::MinimumWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListWindow lw(c.rows);
    Script s;
    s.expectWindow("Fit List").fitColumn("?List", c.column).closeWindow();
    runWithScript(s, [&] { lw.run(); });
    EXPECT_EQ(lw.width(c.column), c.width);
    EXPECT_EQ(lw.rowDoubleClicks, 0);
  }
}

TEST(ColumnAutoFit, LeavesHiddenFixedAndUnregisteredColumnsAndRowClicksAlone) {
  ListWindow lw({{1, "Baker Brothers Construction"}, {2, "Zenith"}});
  Script s;
  s.expectWindow("Fit List")
      .fitColumn("?List", 3)  // hidden
      .fitColumn("?List", 6)  // may not be resized
      .doubleClick("?List", 2)
      .run([&] {
        EXPECT_EQ(lw.width(3), 0);
        EXPECT_EQ(lw.width(6), 40);
        EXPECT_EQ(lw.width(2), 30);
        // After Kill the list is no longer served.
        lw.autoFit.Kill();
      })
      .fitColumn("?List", 2)
      .closeWindow();
  runWithScript(s, [&] { lw.run(); });
  EXPECT_EQ(lw.rowDoubleClicks, 2);  // the row double-click, and the divider once nobody fits it
  EXPECT_EQ(lw.width(2), 30);
}

// An indented column is fitted with its indent on both sides, and the group it belongs to
// spans the fitted width at once.
TEST(ColumnAutoFit, CountsTheIndentAndWidensTheGroup) {
  ListWindow lw({{1, "Baker"}, {2, "Zenith Homes and Gardens Ltd"}});
  Control& list = lw.w.control("?List");
  list.column(2).right(3).inGroup(1);
  list.column(4).inGroup(1);
  list.column(6).inGroup(2);
  list.groupHeader(1, "Who");
  Script s;
  s.expectWindow("Fit List")
      .run([&] { EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 4).toInt(), 30 + 40); })
      .fitColumn("?List", 2)
      .run([&] {
        const int fitted = chars(28) + 2 * 3 + 1;
        EXPECT_EQ(lw.width(2), fitted);
        EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 2).toInt(), fitted + 40);
        EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 4).toInt(), fitted + 40);
        EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 6).toInt(), 40);
      })
      .closeWindow();
  runWithScript(s, [&] { lw.run(); });
}

}  // namespace
}  // namespace crv::ar
