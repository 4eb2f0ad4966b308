/*
 * Checks which control gets the focus when Enter, an arrow key or Tab is pressed on a window
 * holding many kinds of control. Form builds the window and runs its accept loop, in which the
 * navigator sees each event first and the form handles what it leaves. A script plays the keys and
 * checks the focus, while the form records the controls that were accepted. Controls are excluded
 * or given a next control before Init, and without Init the navigator leaves the keys alone.
 */
#include "frame/fieldnavigator.h"

#include <gtest/gtest.h>

#include "platform/runtime/queue.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

struct Item {
  Str<10> text;
};

// A form with a control of every kind the navigator knows, its OK button excluded.
struct Form {
  Str<20> first, second, combo;
  Byte check = 0;
  Long spin = 1;
  Str<200> notes;
  Str<1> choice{"A"};
  Queue<Item> items;
  QueueSource<Item> src{items};
  Window w{"NAVFORM", "Navigation"};
  FieldNavigator nav;
  std::vector<std::string> accepted;

  Form() {
    for (const char* t : {"one", "two", "three"}) {
      items.buffer().text = t;
      items.ADD();
    }
    src.field(&Item::text);
    w.at(0, 0, 300, 220);
    w.entry("?First", first, "@s20").at(4, 4, 80, 10);
    w.entry("?Second", second, "@s20").at(4, 18, 80, 10);
    w.check("?Check", "Check", check).at(4, 32);
    w.list("?List").at(4, 46, 80, 40).from(src).columns({Col("Item", 76)});
    // Starting on row 1 lets the single Down key sent to the list show as row 2.
    w["?List"].setSelected(1);
    w.spin("?Spin", spin, "@n3", Value(1), Value(10)).at(4, 90, 30, 10);
    w.textBox("?Notes", notes).at(4, 104, 120, 30);
    Control& opt = w.option("?Option", "Choice", choice).at(4, 140, 100, 20);
    w.within(opt, [&] {
      w.radio("?RadioA", "A").at(8, 150);
      w.radio("?RadioB", "B").at(40, 150);
    });
    w.combo("?Combo", combo, "x|y").at(4, 166, 60, 10);
    w.button("?OK", "&OK").at(150, 200, 45, 14);
    w.button("?Cancel", "&Cancel").at(200, 200, 45, 14);
  }

  void run(bool init) {
    w.open();
    // Excluding a control stops the navigator from acting on keys pressed there, but the focus can
    // still move to it, as from ?Combo to ?OK.
    nav.AddExcludedControl(w.feq("?OK"));
    if (init) nav.Init(w);
    while (w.accept()) {
      // True means the navigator has used the event up, so the form must not handle it as well.
      if (nav.TakeEvent()) continue;
      if (EVENT() == EVENT::Accepted) accepted.push_back(w.control(ACCEPTED()).id());
    }
  }
};

TEST(FieldNavigator, EnterAndArrowKeysMoveTheFocusByControlKind) {
  struct Case {
    const char* from;
    int key;
    const char* to;
  };
  // Where a key has a use inside the control, the focus stays: Left and Right in an entry, Up and
  // Down in a list or spin box, Enter in a text box. Elsewhere the key moves to the neighbour in
  // window order. An option group is left as a whole, so Enter on ?RadioA skips ?RadioB and lands
  // on ?Combo.
  const std::vector<Case> cases = {
      {"?First", KEY::Enter, "?Second"},  {"?First", KEY::Down, "?Second"},  {"?Second", KEY::Up, "?First"},
      {"?Second", KEY::Left, "?Second"},  {"?Second", KEY::Right, "?Second"},  // the caret's keys stay in the entry
      {"?Check", KEY::Enter, "?List"},    {"?Check", KEY::Up, "?Second"},    {"?Check", KEY::Right, "?List"},
      {"?List", KEY::Enter, "?Spin"},     {"?List", KEY::Left, "?Check"},    {"?List", KEY::Down, "?List"},
      {"?Spin", KEY::Enter, "?Notes"},    {"?Spin", KEY::Up, "?Spin"},       {"?Notes", KEY::Enter, "?Notes"},
      {"?RadioA", KEY::Enter, "?Combo"},  {"?Combo", KEY::Enter, "?OK"},     {"?Cancel", KEY::Left, "?OK"},
      {"?Cancel", KEY::Up, "?OK"},        {"?OK", KEY::Down, "?OK"},  // excluded: the key keeps its meaning
  };
  Form f;
  Script s;
  s.expectWindow("Navigation");
  // All rows are played into one window; each names the control it starts from, so it does not
  // depend on where the row before left the focus.
  for (const Case& c : cases) s.key(c.from, c.key).expectFocus(c.to);
  s.run([&] {
    // Up and Down stayed with the list and the spin box; Enter in the text box is a new line.
    EXPECT_EQ(f.w.control("?List").selected(), 2);
    EXPECT_EQ(f.w.control("?Spin").contents(), "2");
    EXPECT_EQ(f.w.control("?Notes").contents(), "\n");
  });
  s.closeWindow();
  runWithScript(s, [&] { f.run(true); });
}

TEST(FieldNavigator, EnterCompletesTheEntryItLeaves) {
  Form f;
  Script s;
  s.expectWindow("Navigation").type("?First", "Acme", KEY::Enter).expectFocus("?Second").closeWindow();
  runWithScript(s, [&] { f.run(true); });
  EXPECT_EQ(f.first, "Acme");
  // Moving on with Enter must still accept the entry, and exactly once.
  EXPECT_EQ(f.accepted, std::vector<std::string>{"?First"});
}

TEST(FieldNavigator, DoesNothingUntilInitAndFollowsTheNextControlMap) {
  {
    Form f;
    Script s;
    s.expectWindow("Navigation").key("?First", KEY::Enter).expectFocus("?First").key("?Second", KEY::Up).expectFocus("?Second").closeWindow();
    runWithScript(s, [&] { f.run(false); });
  }
  {
    Form f;
    // The arguments are the control, the one after it and the one before it: Enter and Tab on
    // ?First go to ?Cancel, Shift+Tab goes to ?Combo. ?Second has no entry in the map and keeps
    // the window order.
    f.nav.AddNextControl(f.w.feq("?First"), f.w.feq("?Cancel"), f.w.feq("?Combo"));
    Script s;
    s.expectWindow("Navigation")
        .key("?First", KEY::Enter).expectFocus("?Cancel")
        .key("?First", KEY::Tab).expectFocus("?Cancel")
        .key("?First", KEY::Shift + KEY::Tab).expectFocus("?Combo")
        .key("?Second", KEY::Tab).expectFocus("?Check")
        .closeWindow();
    runWithScript(s, [&] { f.run(true); });
  }
}

}  // namespace
}  // namespace crv::ar
