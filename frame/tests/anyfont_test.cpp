/*
 * Checks what applying a user's font to an open window changes and what it leaves as designed.
 * Each test builds a window and a script, opens the window, calls ApplyUserFont and then enters
 * the accept loop, while the script looks at the controls and closes the window. The script's
 * steps refer to the test's own locals, so form, choice and AnyFontClass object are declared
 * outside the lambda that runs the loop. Expected fonts mix two sources: a part a control or
 * column set for itself stays, and a part it took from the window follows the choice.
 */
#include "frame/anyfont.h"

#include <gtest/gtest.h>

#include "platform/runtime/queue.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

struct Line {
  Str<10> a, b, c;
};

// A form laid out as designed: a prompt sized by its text, an entry, a bold heading in a
// font of its own, a list whose second column has a size of its own, a button.
struct Form {
  Str<30> name{"Baker"};
  Queue<Line> lines;
  // Bound to the queue above it, and the window's list is bound to src in turn, so the members
  // stay in this order: the window is destroyed first and the queue last.
  QueueSource<Line> src{lines};
  Window w{"FONTFORM", "Font Form"};

  Form() {
    src.field(&Line::a).field(&Line::b).field(&Line::c);
    w.at(10, 20, 300, 200);
    w.prompt("?NamePrompt", "Name:").at(4, 4);
    w.entry("?Name", name, "@s30").at(40, 4, 100, 10);
    // Size 0 and COLOR::None leave those two parts to the window. With a user font of 11 in navy
    // the heading becomes Arial 11 navy bold.
    w.string("?Heading", "Customers").at(4, 20).font("Arial", 0, COLOR::None, FONT::Bold);
    w.list("?List").at(4, 40, 200, 100).from(src).columns({Col("A", 30), Col("B", 40), Col("C", 50)}).lineHeight(12);
    // Only the size is the column's own; its name and colour still come from the window.
    w["?List"].column(2).font.size = 10;
    w.button("?OK", "&OK").at(200, 180, 45, 14);
  }
};

// Reads the font back through the control's properties, part by part, so a comparison sees what
// the control reports. The last member is a fixed 0 and is not read from the control.
Font fontOf(Window& w, std::string_view id) {
  Control& c = w.control(id);
  return {c.prop(PROP::FontName).toString(), static_cast<int>(c.prop(PROP::FontSize).toInt()),
          static_cast<Color>(c.prop(PROP::FontColor).toInt()), static_cast<int>(c.prop(PROP::FontStyle).toInt()), 0};
}

// The same for one list column, counted from 1.
Font columnFont(Window& w, std::string_view id, int column) {
  Control& c = w.control(id);
  return {c.prop(PROPLIST::FontName, column).toString(), static_cast<int>(c.prop(PROPLIST::FontSize, column).toInt()),
          static_cast<Color>(c.prop(PROPLIST::FontColor, column).toInt()), static_cast<int>(c.prop(PROPLIST::FontStyle, column).toInt()), 0};
}

TEST(AnyFontClass, GivesTheUserFontToWhatUsedTheWindowFontAndKeepsTheLayout) {
  Form f;
  AnyFontChoice choice;
  choice.FontName = "Liberation Sans";
  choice.FontSize = 11;
  choice.FontColor = COLOR::Navy;
  AnyFontClass anyFont;
  // Taken before the window opens, in the designed font, as the base for the growth check at the
  // end of the script.
  const int promptWidthBefore = f.w["?NamePrompt"].width();

  Script s;
  s.expectWindow("Font Form")
      .expect(PROP::FontName, Value("Liberation Sans"))
      .expect("?Name", PROP::Xpos, Value(40))
      .expect("?OK", PROP::Width, Value(45))
      .run([&] {
        Window& w = f.w;
        const Font user{"Liberation Sans", 11, COLOR::Navy, FONT::Regular, 0};
        EXPECT_EQ(fontOf(w, "?Name"), user);
        EXPECT_EQ(fontOf(w, "?OK"), user);
        // Its own name and weight stay; the size it took from the window follows the user's.
        EXPECT_EQ(fontOf(w, "?Heading"), (Font{"Arial", 11, COLOR::Navy, FONT::Bold, 0}));
        EXPECT_EQ(columnFont(w, "?List", 1), user);
        EXPECT_EQ(columnFont(w, "?List", 2), (Font{"Liberation Sans", 10, COLOR::Navy, FONT::Regular, 0}));
        EXPECT_EQ(columnFont(w, "?List", 3), user);

        // Every control at its designed place and size, the list as designed, the window
        // where it was.
        struct Place {
          const char* id;
          int x, y, width, height;
        };
        // The heading was placed without a size, so its width is not fixed by the design; -1
        // leaves it out of the width check below.
        for (const Place& p : {Place{"?Name", 40, 4, 100, 10}, Place{"?Heading", 4, 20, -1, 10}, Place{"?List", 4, 40, 200, 100},
                               Place{"?OK", 200, 180, 45, 14}}) {
          SCOPED_TRACE(p.id);
          Control& c = w.control(p.id);
          EXPECT_EQ(c.x(), p.x);
          EXPECT_EQ(c.y(), p.y);
          if (p.width >= 0) {
            EXPECT_EQ(c.width(), p.width);
          }
          EXPECT_EQ(c.height(), p.height);
        }
        Control& list = w.control("?List");
        EXPECT_EQ(list.lineHeight(), 12);
        EXPECT_EQ(list.column(1).width, 30);
        EXPECT_EQ(list.column(2).width, 40);
        EXPECT_EQ(list.column(3).width, 50);
        EXPECT_EQ(w.x(), 10);
        EXPECT_EQ(w.y(), 20);
        EXPECT_EQ(w.width(), 300);
        EXPECT_EQ(w.height(), 200);
        // A prompt sized by its text goes on sizing itself in the new font.
        EXPECT_EQ(w.control("?NamePrompt").width(), textWidth("Name:", fontOf(w, "?NamePrompt")));
        // The check above compares with a computed width; this one makes sure that the prompt
        // really grew from its designed width.
        EXPECT_GT(w.control("?NamePrompt").width(), promptWidthBefore);

        EXPECT_EQ(anyFont.formerFont().name, "Microsoft Sans Serif");
        EXPECT_EQ(anyFont.controls().size(), 6u);  // the window and its five controls
        // The accept loop below is empty, so no event is handed to anyFont.TakeEvent, and the flag
        // is expected to be still set here.
        EXPECT_TRUE(anyFont.repositionPending());
      })
      .closeWindow();
  runWithScript(s, [&] {
    f.w.open();
    // Must come after open and before the loop: the script's first expectation already looks for
    // the new font name.
    anyFont.ApplyUserFont(f.w, choice);
    while (f.w.accept()) {
    }
  });
}

TEST(AnyFontClass, KeepsWhatTheChoiceDoesNotChange) {
  // windowFont is what both the window and ?Name must show afterwards. recorded is the number of
  // entries in controls(): 6 for the window and its five controls, 0 when nothing was applied.
  struct Case {
    std::string what;
    AnyFontChoice choice;
    bool maximized = false;
    bool centered = false;
    Font windowFont;
    std::size_t recorded;
  };
  // Name and size are filled in, so only the Disable flag can keep them from being applied.
  AnyFontChoice disabled;
  disabled.FontName = "Liberation Serif";
  disabled.FontSize = 14;
  disabled.Disable = 1;
  // Size and style are given without a name: the parts are taken one by one, which gives Microsoft
  // Sans Serif 12 bold.
  AnyFontChoice blankName;
  blankName.FontSize = 12;
  blankName.FontStyle = FONT::Bold;
  AnyFontChoice bigger;
  bigger.FontName = "Liberation Sans";
  bigger.FontSize = 14;
  const std::vector<Case> cases = {
      {"switched off: nothing changes, nothing is recorded", disabled, false, false, {"Microsoft Sans Serif", 8, COLOR::None, FONT::Regular, 0}, 0},
      {"a blank name keeps the window's", blankName, false, false, {"Microsoft Sans Serif", 12, COLOR::None, FONT::Bold, 0}, 6},
      {"a maximized window stays so", bigger, true, false, {"Liberation Sans", 14, COLOR::None, FONT::Regular, 0}, 6},
      {"a centred window stays centred where it was", bigger, false, true, {"Liberation Sans", 14, COLOR::None, FONT::Regular, 0}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form f;
    f.w.maximized(c.maximized).center(c.centered);
    AnyFontClass anyFont;
    Script s;
    s.expectWindow("Font Form")
        .run([&] {
          Window& w = f.w;
          EXPECT_EQ(fontOf(w, "?Name"), c.windowFont);
          EXPECT_EQ(w.font().name, c.windowFont.name);
          // The heading names its own font, so Arial must remain in every case, whether or not the
          // choice was applied.
          EXPECT_EQ(fontOf(w, "?Heading").name, "Arial");
          EXPECT_EQ(w.isMaximized(), c.maximized);
          EXPECT_EQ(w.x(), 10);
          EXPECT_EQ(w.y(), 20);
          EXPECT_EQ(w.control("?Name").x(), 40);
          EXPECT_EQ(anyFont.controls().size(), c.recorded);
        })
        .closeWindow();
    runWithScript(s, [&] {
      f.w.open();
      anyFont.ApplyUserFont(f.w, c.choice);
      while (f.w.accept()) {
      }
    });
  }
}

// A wide list with grouped columns: every column up to the hundredth takes the user's
// font one part at a time, and the groups are recorded and keep their widths.
TEST(AnyFontClass, WideGroupedListKeepsItsGroupsAndFontsEveryColumn) {
  Queue<Line> lines;
  QueueSource<Line> src{lines};
  src.field(&Line::a).field(&Line::b).field(&Line::c);
  Window w{"WIDEFONT", "Wide Font"};
  w.at(10, 20, 300, 200);
  std::vector<Column> cols;
  // Widths run from 10 to 16 and neighbours differ (11, 12, 13 for the first three), so a width
  // given to the wrong neighbour shows. The queue has three fields and stays empty; only the
  // columns' format matters here.
  for (int n = 1; n <= AnyFontClass::MaxListColumns; ++n) cols.push_back(Col('C' + std::to_string(n), 10 + n % 7));
  cols[0].inGroup(1);
  cols[1].inGroup(1);
  cols[2].inGroup(2);
  w.list("?Wide").at(4, 4, 280, 150).from(src).columns(cols);
  w["?Wide"].column(AnyFontClass::MaxListColumns).font.size = 10;
  // 11 + 12 = 23. The third column is alone in group 2, whose width is therefore 13.
  const int group1 = cols[0].width + cols[1].width;

  AnyFontChoice choice;
  choice.FontName = "Liberation Sans";
  choice.FontSize = 12;
  AnyFontClass anyFont;
  Script s;
  s.expectWindow("Wide Font")
      .run([&] {
        // Stops the step if the list was not recorded, as the next line takes entry 1. The two
        // entries are the window and its one list.
        ASSERT_EQ(anyFont.controls().size(), 2u);
        const auto& rec = anyFont.controls()[1].COLWIDTH;
        ASSERT_EQ(rec.size(), cols.size());
        // The record counts from 0 and the list's columns from 1: rec[0] is column 1, and rec[3]
        // is column 4, the first without a group.
        EXPECT_EQ(rec[0].GRP, 1);
        EXPECT_EQ(rec[0].GRPWIDTH, group1);
        EXPECT_EQ(rec[2].GRPWIDTH, cols[2].width);
        EXPECT_EQ(rec[3].GRP, 0);
        Control& list = w.control("?Wide");
        // Asked for a column, GroupWidth answers the width of the whole group, so columns 1 and 2
        // both give 23.
        EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 1).toInt(), group1);
        EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 2).toInt(), group1);
        EXPECT_EQ(list.prop(PROPLIST::GroupWidth, 3).toInt(), cols[2].width);
        for (int n : {1, 2, 3, 99}) {
          SCOPED_TRACE(n);
          EXPECT_EQ(list.column(n).width, cols[static_cast<std::size_t>(n - 1)].width);
          EXPECT_EQ(columnFont(w, "?Wide", n), (Font{"Liberation Sans", 12, COLOR::None, FONT::Regular, 0}));
        }
        // Its own size stays; the name it took from the window follows the user's.
        EXPECT_EQ(columnFont(w, "?Wide", AnyFontClass::MaxListColumns),
                  (Font{"Liberation Sans", 10, COLOR::None, FONT::Regular, 0}));
      })
      .closeWindow();
  runWithScript(s, [&] {
    w.open();
    anyFont.ApplyUserFont(w, choice);
    while (w.accept()) {
    }
  });
}

TEST(AnyFontClass, TheObjectsOwnSwitchAndEvent) {
  Form f;
  AnyFontChoice choice;
  // The form's designed size is 8, so a 16 on ?Name would show that the choice was applied in
  // spite of the switch.
  choice.FontSize = 16;
  AnyFontClass anyFont;
  anyFont.Disable();
  bool userEventTaken = false;
  Script s;
  s.expectWindow("Font Form").expect("?Name", PROP::FontSize, Value(8)).closeWindow();
  runWithScript(s, [&] {
    f.w.open();
    anyFont.ApplyUserFont(f.w, choice);
    // Switching on afterwards does not catch up on the call that was skipped: controls() stays
    // empty. It also means that TakeEvent below is asked while the object is enabled, so its false
    // does not come from the switch.
    anyFont.Enable();
    POST(AnyFontClass::PrivateEvent);
    while (f.w.accept()) {
      // Before ApplyFont ran the object knows no window and takes nothing.
      if (EVENT() == AnyFontClass::PrivateEvent) userEventTaken = anyFont.TakeEvent();
    }
  });
  EXPECT_TRUE(anyFont.controls().empty());
  EXPECT_FALSE(userEventTaken);
}

}  // namespace
}  // namespace crv::ar
