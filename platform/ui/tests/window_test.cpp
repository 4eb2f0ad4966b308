// The window model without a user: building, finding, properties, DISPLAY and UPDATE.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using ::testing::ElementsAre;

// Numbers start at 1 and a prompt uses one too: the prompt is 1, the entry 2 and the button 3.
TEST(Model, ControlsAreNumberedInOrderAndFoundWithoutRegardToCase) {
  Str<30> name;
  Window w("P22$QUICKWINDOW", "Update the ARCustomer File");
  w.prompt("?Prompt1", "Customer Name");
  w.entry("?ARC:CustomerName", name, "@s30");
  w.button("?OK", "&OK");
  EXPECT_EQ(w.feq("?arc:customername"), 2);
  // Comparing addresses shows that name and number lead to the same control, not to equal copies.
  EXPECT_EQ(&w["?ok"], &w[3]);
  EXPECT_EQ(w["?OK"].kind(), CtlKind::Button);
  EXPECT_EQ(w["?OK"].prop(PROP::Type).toInt(), 9);
  // The brackets throw on an unknown name, while find returns null, so code that is not sure a
  // control exists should use find.
  EXPECT_THROW(w["?Nothing"], std::out_of_range);
  // Names differing only in case count as the same, so this is a duplicate.
  EXPECT_THROW(w.button("?ok", "Again"), std::logic_error);
  EXPECT_EQ(w.find("?Nothing"), nullptr);
}

// An entry takes what its picture shows, never more than its text field holds.
TEST(Model, AnEntryTakesNoMoreThanItsFieldHolds) {
  Str<25> description;
  Str<5> shortText;
  Str<6> stamp;
  std::string free;
  Decimal amount;
  Window w("P1$LIMITS", "Limits");
  // The limit is the smaller of picture and field: @s30 over a Str<5> gives 5. With no picture the
  // field decides, and a std::string sets no bound, so its picture's 40 holds.
  w.entry("?Description", description, "@s25");
  w.entry("?Short", shortText, "@s30");
  w.entry("?Bare", shortText);
  w.entry("?Free", free, "@s40");
  w.entry("?Amount", amount, "@n-12.2");
  w.entry("?Stamp", stamp, "@d2");
  Time clock;
  w.entry("?Clock", clock, "@t7");
  EXPECT_EQ(w["?Description"].prop(PROP::MaxChars).toInt(), 25);
  EXPECT_EQ(w["?Short"].prop(PROP::MaxChars).toInt(), 5);
  EXPECT_EQ(w["?Bare"].prop(PROP::MaxChars).toInt(), 5);
  EXPECT_EQ(w["?Free"].prop(PROP::MaxChars).toInt(), 40);
  EXPECT_EQ(w["?Amount"].prop(PROP::MaxChars).toInt(), 12);
  // A date or a time is typed whole, however its picture shows it and whatever it is kept in.
  EXPECT_EQ(w["?Stamp"].prop(PROP::MaxChars).toInt(), 0);
  EXPECT_EQ(w["?Clock"].prop(PROP::MaxChars).toInt(), 0);
}

// hidden() and disabled() tell a control's own setting; visible() and enabled() also take in the
// containers around it. A control can therefore be invisible without being hidden.
TEST(Model, ContainersCarryVisibilityAndEnablingToTheirControls) {
  Str<20> a, b;
  Window w("P9$TABS", "Tabs");
  Control& sheet = w.sheet("?Sheet");
  // The group is made inside the nested calls, so its address is kept here for use after the
  // window is built.
  Control* grp = nullptr;
  w.within(sheet, [&] {
    w.within(w.tab("?Tab1", "&General"), [&] {
      grp = &w.group("?Group", "Name && Address");
      w.within(*grp, [&] { w.entry("?A", a); });
    });
    w.within(w.tab("?Tab2", "&Terms"), [&] { w.entry("?B", b); });
    w.tab("?Tab3", "&History");
  });
  EXPECT_EQ(w["?A"].parent(), grp);
  EXPECT_TRUE(w["?A"].visible());
  EXPECT_FALSE(w["?B"].visible());  // its tab is not the one showing
  EXPECT_FALSE(w["?B"].hidden());

  grp->disable();
  EXPECT_FALSE(w["?A"].enabled());
  EXPECT_FALSE(w["?A"].disabled());
  // Put back so that the checks on tabs start from an enabled group.
  grp->enable();

  // Hiding the tab showing brings the next one forward.
  w["?Tab1"].hide();
  EXPECT_EQ(sheet.selectedTab(), &w["?Tab2"]);
  EXPECT_TRUE(w["?B"].visible());
  EXPECT_EQ(sheet.prop(PROP::ChoiceFeq).toInt(), w.feq("?Tab2"));

  // Numbers follow the order of building: sheet 1, ?Tab1 2, group 3, ?A 4, ?Tab2 5, ?B 6, ?Tab3 7.
  // This range is 5 to 7.
  w.hide("?Tab2", "?Tab3");  // a range of field numbers: ?B lies between
  EXPECT_TRUE(w["?B"].hidden());
  // From 2 to 7, so it also undoes the earlier hiding of ?Tab1.
  w.unhide("?Tab1", "?Tab3");
  EXPECT_FALSE(w["?B"].hidden());
  EXPECT_FALSE(w["?Tab3"].hidden());
}

TEST(Model, DisplayFormatsVariablesAndUpdateReadsTheScreenBack) {
  Dec<9, 2> amount = Decimal::fromText("1234.5");
  Date when = DATE(1, 1, 2000);
  Str<10> code("abc");
  Long id = 42;
  Dec<5, 2> rate = Decimal::fromText("7.25");
  Window w("P9$FIELDS", "Fields");
  w.entry("?Amount", amount, "@n10.2");
  w.entry("?When", when, "@d2");
  w.entry("?Code", code, "@s10");
  w.entry("?Id", id, "@n_6");
  // The text between the tildes is shown as it stands, which puts the percent sign after 7.25.
  w.string("?Rate", rate, "@n6.2~%~");
  w.display();
  EXPECT_EQ(w["?Amount"].contents(), "1,234.50");
  EXPECT_EQ(w["?When"].contents(), "1/01/2000");
  EXPECT_EQ(w["?Code"].contents(), "abc");
  EXPECT_EQ(w["?Id"].contents(), "42");
  EXPECT_EQ(w["?Rate"].contents(), "7.25%");

  struct Case {
    const char* id;
    const char* typed;
  };
  for (const Case& c : {Case{"?Amount", "2,000.255"}, Case{"?When", "2/29/2024"}, Case{"?Code", "xyz"}, Case{"?Id", "7"}}) {
    // Sets the text on the screen, as typing would; the variables take it over at update().
    w[c.id][PROP::ScreenText] = c.typed;
  }
  w.update();
  // The field keeps two decimals, so 2000.255 is rounded to 2000.26.
  EXPECT_EQ(amount.value(), Decimal::fromText("2000.26"));
  EXPECT_EQ(when, DATE(2, 29, 2024));
  EXPECT_EQ(code, "xyz");
  EXPECT_EQ(id, 7);
  EXPECT_EQ(rate.value(), Decimal::fromText("7.25"));  // a string only shows its variable

  // change sets the variable and the shown text in one go, with no display() or update() in
  // between.
  w.change("?Amount", Value(Decimal::fromText("-3")));
  EXPECT_EQ(amount.value(), Decimal(-3));
  EXPECT_EQ(w["?Amount"].contents(), "-3.00");
}

TEST(Model, ChecksOptionsAndDropListsMapTheirValues) {
  // The starting values are chosen so that each control later changes to its other state: Y to N,
  // B to O, D to N.
  Str<1> yes("Y"), type("B"), terms("D");
  Byte plain = 0;
  Window w("P9$CHOICES", "Choices");
  // Ticked stores Y and unticked N; the plain box below stores 1 and 0.
  w.check("?Yes", "Yes", yes).values("Y", "N");
  w.check("?Plain", "Plain", plain);
  w.within(w.option("?Type", "Type", type), [&] {
    w.radio("?Open", "&Open Item", "O");
    w.radio("?Balance", "&Balance Forward", "B");
  });
  // A part starting with # is the value of the item before it, so this list has two items, stored
  // as N and D.
  w.dropList("?Terms", terms, "Number of Days|#N|Day of Month|#D");
  w.display();
  EXPECT_EQ(w["?Yes"].choice(), 1);
  EXPECT_EQ(w["?Plain"].choice(), 0);
  // The choice is the radio's position within its option, counted from 1, while ChoiceFeq gives
  // its field number in the window.
  EXPECT_EQ(w["?Type"].choice(), 2);
  EXPECT_EQ(w["?Type"].prop(PROP::ChoiceFeq).toInt(), w.feq("?Balance"));
  EXPECT_EQ(w["?Terms"].contents(), "Day of Month");

  w["?Yes"][PROP::Choice] = 0;
  w["?Plain"][PROP::Choice] = 1;
  w["?Type"][PROP::Choice] = 1;
  w["?Terms"][PROP::Selected] = 1;
  w.update();
  EXPECT_EQ(yes, "N");
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(type, "O");
  EXPECT_EQ(terms, "N");

  // A radio without a value of its own stands for its text.
  Str<20> kind;
  Window v("P9$RADIO", "Radio");
  v.within(v.option("?Kind", "Kind", kind), [&] { v.radio("?K1", "&Trade"); });
  // The stored text is the radio's text without its ampersand.
  v["?Kind"][PROP::Choice] = 1;
  v.update();
  EXPECT_EQ(kind, "Trade");
}

struct Inv {
  Long no = 0;
  Dec<11, 2> amount;
  Date due;
};

TEST(Model, ListsShowCellsThroughTheirColumns) {
  Queue<Inv> q;
  // Row i gets the amount i times 1000 and falls due on day i of January, so an expected cell can
  // be worked out from its row number.
  for (int i = 1; i <= 12; ++i) {
    q.buffer().no = i;
    q.buffer().amount = Decimal(i * 1000);
    q.buffer().due = DATE(1, i, 2026);
    ADD(q);
  }
  QueueSource<Inv> src(q);
  src.field(&Inv::no).field(&Inv::amount).colors([](const Inv& r) {
    // Strictly more than 10000, so rows 11 and 12 are red and row 10 is not.
    return r.amount.value() > Decimal(10000) ? CellColors{COLOR::Red} : CellColors{};
  });
  src.field(&Inv::due);
  Window w("P9$INV", "Invoices");
  Control& l = w.list("?List").at(0, 0, 200, 60).from(src).columns({
      Col("No", 20).right().pic("@n_6"),
      Col("Amount", 50).decimal().pic("@n12.2").inGroup(1).withColors(),
      Col("Due", 40).pic("@d1").inGroup(1).resize(),
  });
  l.groupHeader(1, "Money");
  EXPECT_EQ(l.rowCount(), 12);
  // cellText counts rows and columns from 1, but the cells of a row count from 0: column 2 here
  // and cells[1] below are both the amount.
  EXPECT_EQ(l.cellText(11, 2), "11,000.00");
  EXPECT_EQ(l.cellText(3, 3), "1/03/26");
  EXPECT_EQ(l.row(11).cells[1].colors.fg, COLOR::Red);
  // Asked of one column, the answer is for its whole group: Amount 50 plus Due 40.
  EXPECT_EQ(l.prop(PROPLIST::GroupWidth, 2).toInt(), 90);
  EXPECT_EQ(l.prop(PROPLIST::GroupHeader, 3).toString(), "Money");
  EXPECT_EQ(l.prop(PROPLIST::Exists, 4).toInt(), 0);
  EXPECT_EQ(l.visibleRows(), 5);  // 60 units: a header line and five rows of 10

  l.setSelected(9);
  // Five rows fit, so showing row 9 scrolls just far enough for rows 5 to 9.
  EXPECT_EQ(l.topRow(), 5);
  l.setSelected(99);
  // A row past the end is brought back to the last one.
  EXPECT_EQ(l.selected(), 12);
  l.setProp(PROPLIST::Width, 3, Value(55));
  EXPECT_EQ(l.column(3).width, 55);
}

TEST(Model, PropertiesByNameFontsAndPixels) {
  Window w("P9$PROPS", "Props");
  w.font("Arial", 10);
  Control& s = w.string("?Heading", "Totals");
  // The empty name and the size 0 mean not given: the button takes its size, 10, from the window
  // and adds only bold.
  Control& b = w.button("?Send", "Send").font({}, 0, COLOR::None, FONT::Bold);
  s[PROP::FontColor] = RGB(0, 0, 255);
  EXPECT_EQ(s.prop(PROP::FontName).toString(), "Arial");
  EXPECT_EQ(s.prop(PROP::FontColor).toInt(), RGB(0, 0, 255));
  EXPECT_EQ(b.prop(PROP::FontStyle).toInt(), FONT::Bold);
  EXPECT_EQ(b.prop(PROP::FontSize).toInt(), 10);
  // A control without its own width is as wide as its text in its font.
  EXPECT_EQ(s.width(), textWidth("Totals", s.effectiveFont()));
  EXPECT_GT(textWidth("Totals", Font{"Arial", 10, COLOR::None, FONT::Bold, 0}), textWidth("Totals", s.effectiveFont()));

  s.at(10, 20, 40, 8);
  // While Pixels is on, positions are read and written in pixels: x of 10 becomes 15. Writing the
  // same numbers back must give the old 10 and 8 once it is off, with nothing lost to rounding.
  w[PROP::Pixels] = 1;
  const auto x = s.prop(PROP::Xpos).toInt(), h = s.prop(PROP::Height).toInt();
  EXPECT_EQ(x, 15);
  s[PROP::Xpos] = x;
  s[PROP::Height] = h;
  w[PROP::Pixels] = 0;
  EXPECT_EQ(s.x(), 10);
  EXPECT_EQ(s.height(), 8);

  w[PROP::Timer] = 25;
  EXPECT_EQ(w.timer(), 25);
  w["?Send"][PROP::Disable] = true;
  EXPECT_TRUE(w["?Send"][PROP::Disable].toBool());
}

TEST(Model, ItemListsPopupsAndFileFilters) {
  // Five parts make three items, as each # part belongs to the item before it. An item without one
  // has its own text as its value.
  const auto items = parseItems("Open Item|#O|Balance Forward|#B|Other");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].text, "Balance Forward");
  EXPECT_EQ(items[1].value, Value("B"));
  EXPECT_EQ(items[2].value, Value("Other"));

  // The separator is an item but has number 0 and is skipped in the count, so ALL CAPS is number 3
  // though it stands fourth. The ~ greys an item and the + ticks it.
  const auto menu = PopupRequest::parse("• small text|   Capitalized Text|-|~+ALL CAPS");
  ASSERT_EQ(menu.items.size(), 4u);
  EXPECT_EQ(menu.items[0].number, 1);
  EXPECT_EQ(menu.items[2].number, 0);
  EXPECT_EQ(menu.items[3].number, 3);
  EXPECT_TRUE(menu.items[3].greyed);
  EXPECT_TRUE(menu.items[3].checked);
  EXPECT_EQ(menu.items[3].text, "ALL CAPS");

  // An icon in brackets before the text, with or without the other marks; brackets that
  // name no image file are the item's own text.
  const auto icons = PopupRequest::parse("[~preview.ico]&Preview|~[Print.ICO]Print|[draft] copy|[x.ico|[]Blank");
  ASSERT_EQ(icons.items.size(), 5u);
  EXPECT_EQ(icons.items[0].icon, "~preview.ico");
  EXPECT_EQ(icons.items[0].text, "&Preview");
  EXPECT_FALSE(icons.items[0].greyed);
  EXPECT_EQ(icons.items[1].icon, "Print.ICO");
  EXPECT_EQ(icons.items[1].text, "Print");
  EXPECT_TRUE(icons.items[1].greyed);
  for (int i : {2, 3, 4}) EXPECT_EQ(icons.items[i].icon, "") << i;
  EXPECT_EQ(icons.items[2].text, "[draft] copy");
  EXPECT_EQ(icons.items[3].text, "[x.ico");
  EXPECT_EQ(icons.items[4].text, "[]Blank");

  FileRequest f;
  f.filter = "Text Files|*.txt|All Files|*.*";
  // The filter text is read in pairs, a description followed by its pattern.
  EXPECT_THAT(f.filters(), ElementsAre(std::pair<std::string, std::string>{"Text Files", "*.txt"},
                                       std::pair<std::string, std::string>{"All Files", "*.*"}));
  EXPECT_EQ(KEY::Ctrl + KEY::Apostrophe, 734);
  // A key with Ctrl is one number, the sum of the two, and name() takes it apart again.
  EXPECT_EQ(KEY::name(KEY::Ctrl + KEY::F2), "Ctrl+F2");
}

}  // namespace
