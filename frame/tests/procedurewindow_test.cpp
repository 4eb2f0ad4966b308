// A list procedure written on ProcedureWindow with a declared list: the wiring the frame
// does for every window (tables, font, sort headers, the row double-click) and the rows
// that follow from the column declarations.
#include "frame/procedurewindow.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "frame/browselist.h"
#include "platform/abc/browse.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/locators.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/threads.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;
using abc::Level;
using crv::ar::Column;  // the declared list's, not the window model's format

// What the list handed back, and whether its tables were open while it ran.
Long Picked = 0;
bool TablesOpenWhileRunning = false;

// A select list over ARCUST. The order of the members matters: ThisWindow's constructor takes
// QuickWindow, so QuickWindow is declared above it. The constructor body runs after the members
// are built, so ThisWindow's handlers are already registered under "?Close" and "?Browse:1" when
// the body adds those controls.
class CustomerPicker {
 public:
  CustomerPicker() {
    // Active has no column that shows the field itself. It is carried so that SetQueueRecord can
    // read it from the row and ARC.Active is right for the chosen row.
    List1.carries(ARC.Active);
    Window& w = QuickWindow;
    w.at(0, 0, 300, 160);
    w.entry("?Locator", Locator, "@s20").at(4, 4, 80, 10).readOnly();
    // The list box draws from the same source that SetUp gives to BRW1, so the rows the browse
    // builds are the rows shown.
    w.list("?Browse:1").at(4, 18, 290, 110).imm().from(List1.source()).columns(List1.formats());
    w.button("?Select", "&Select").at(200, 140, 45, 14);
    w.button("?Close", "Close").at(250, 140, 45, 14);
  }
  Long operator()() { return ThisWindow.Run(); }

  // The tests address these columns by position from 1: ID, name, phone, status. "@n06" pads to
  // six digits, so customer 2 shows as 000002. Status is worked out by its function, and reads()
  // names the field that function uses, because a field nothing asks for is not read with the
  // page.
  BrowseList List1{"?Browse:1",
                   {
                       Column(ARC.CustomerID, "ID", 26).right().pic("@n06"),
                       Column(ARC.CustomerName, "Customer Name", 100).resize().withColors(),
                       Column(ARC.Phone, "Phone", 50),
                       Computed("Status", 40, [] { return Value(ARC.Active ? "Active" : "Inactive"); }).reads(ARC.Active),
                   }};
  db::View View1{ARCUST};
  Str<20> Locator;
  Window QuickWindow{"P1$PICK", "Pick a Customer"};
  abc::IncrementalLocatorClass Locator1;

  struct BRW1Class : abc::BrowseClass {
    CustomerPicker& p;
    explicit BRW1Class(CustomerPicker& pick) : p(pick) {}
    // The base call comes first because it fills the queue's buffer; the row's Active value is not
    // there before it. An active customer needs no colour set, since a reused row arrives with its
    // colours cleared. colors counts from 0, so colors[1] is column 2, the name, which is declared
    // withColors().
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      ListRow& r = p.List1.queue().buffer();
      if (p.List1.value(r, ARC.Active).toInt() == 0) r.colors[1].fg = RGB(0, 128, 0);
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    CustomerPicker& p;
    explicit ThisWindowClass(CustomerPicker& pick) : ProcedureWindow(pick.QuickWindow, "CustomerPicker"), p(pick) {
      relates({ARCUST});
      // The response set here is what Run() gives back, so closing the window returns
      // RequestCancelled to the caller.
      onAccepted("?Close", [this] { SetResponse(RequestCancelled); });
      // Highlights is declared below ThisWindow, so it is not yet initialised when this handler is
      // registered; the handler touches it later, when the window runs.
      onNewSelection("?Browse:1", [this] {
        ++p.Highlights;
        return Level::Benign;
      });
    }
    // Joins the parts: BRW1 reads View1 into List1's source, bind() ties the declared columns to
    // that browse, and ownList() hands both, with the locator, to the frame. KEYCUSTOMERNAME is
    // the order the list opens in.
    Level SetUp() override {
      p.BRW1.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARCUST));
      p.List1.bind(p.BRW1);
      p.BRW1.AddSortOrder(ARC.KEYCUSTOMERNAME);
      p.Locator1.Init("?Locator", p.Locator);
      p.BRW1.AddLocator(p.Locator1);
      p.BRW1.SelectControl = p.QuickWindow.feq("?Select");
      ownList(p.BRW1, p.List1, &p.Locator1);
      return Level::Benign;
    }
    // The reading is taken while the window is up; after Run() the tables are closed again and a
    // check from the test would come too late.
    void Opened() override { TablesOpenWhileRunning = db::isOpen(ARCUST); }
  } ThisWindow{*this};
  int Highlights = 0;
};

// Gives each test its own SQLite database with three customers, and leaves ARCUST closed so that
// the picker has to open it. The globals are reset here because they outlive a test.
class ProcedureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/crv-frame-proc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    registerDataTables();
    db::setDatabase("sqlite:" + dir_ + "/company.db");
    db::setDataFolder(dir_);
    ASSERT_TRUE(db::ensureSchema(db::File(ARCUST).table())) << ERROR();
    ASSERT_TRUE(db::OPEN(ARCUST));
    struct Seed {
      const char* name;
      const char* phone;
      Byte active;
      const char* address;
    };
    // Ids follow the order of adding: Baker 1, Acme 2, Carver 3. By name the ids run 2, 1, 3 and
    // by phone 1, 3, 2, so a row's place tells which sort is in force.
    for (const Seed& c : {Seed{"Baker Brothers", "5550103", 1, "1 Mill Lane"}, Seed{"Acme Ltd", "5550301", 1, "2 Quay"},
                          Seed{"Carver Masonry", "5550200", 0, "3 Stone Row"}}) {
      // Empties the buffer so that nothing of the customer before goes into the next one.
      db::CLEAR(ARCUST);
      ARC.CustomerName = c.name;
      ARC.Phone = c.phone;
      ARC.Address = c.address;
      ARC.Active = c.active;
      ASSERT_TRUE(db::ADD(ARCUST)) << ERROR();
    }
    db::CLOSE(ARCUST);
    Picked = 0;
    TablesOpenWhileRunning = false;
    crv::AnyFont = {};
  }
  void TearDown() override {
    crv::AnyFont = {};
    // The connection is closed before the folder that holds its database file is removed.
    db::closeConnection();
    db::setDatabase("");
    db::setDataFolder("");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// The list opens by name: Acme, Baker, Carver. The first click on Phone sorts upwards (Baker,
// Carver, Acme), the second downwards (Acme, Carver, Baker). Shift with a click brings back the
// name order. Acme is in row 1 both before and after that, so it is Baker in row 2, where Carver
// stood, that proves the change.
TEST_F(ProcedureWindowTest, DeclaredColumnsGiveTheRowsAndHeadersSortByTheirFields) {
  Script s;
  s.expectWindow("Pick a Customer")
      .expectRow("?Browse:1", 1, {"000002", "Acme Ltd", "5550301", "Active"})
      .expectRow("?Browse:1", 3, {"000003", "Carver Masonry", "5550200", "Inactive"})
      .run([] {
        const Control& list = topWindow()["?Browse:1"];
        EXPECT_EQ(list.column(2).field, "ARC:CustomerName") << "the column is named after its field";
        EXPECT_EQ(list.column(3).picture, "@s20") << "the field's own picture";
      })
      .clickHeader("?Browse:1", 3)
      .expectRow("?Browse:1", 1, {"000001", "Baker Brothers", "5550103", "Active"})
      .expectRow("?Browse:1", 2, {"000003", "Carver Masonry", "5550200", "Inactive"})
      .run([] { EXPECT_EQ(topWindow()["?Browse:1"].column(3).header, "Phone[+]"); })
      .clickHeader("?Browse:1", 3)
      .expectRow("?Browse:1", 1, {"000002", "Acme Ltd", "5550301", "Active"})
      .clickHeader("?Browse:1", 3, KEY::Shift)
      .expectRow("?Browse:1", 1, {"000002", "Acme Ltd", "5550301", "Active"})
      .expectRow("?Browse:1", 2, {"000001", "Baker Brothers", "5550103", "Active"})
      .press("?Close");
  runWithScript(s, [] {
    CustomerPicker pick;
    EXPECT_EQ(pick(), RequestCancelled);
  });
  EXPECT_TRUE(TablesOpenWhileRunning);
  EXPECT_FALSE(db::isOpen(ARCUST)) << "the declared tables close with the window";
}

// Row 3 in name order is Carver Masonry, id 3. With SelectRecord requested, the double-click ends
// the window with RequestCompleted. No column shows Address, so its text proves that the record
// was read again in full at the selection.
TEST_F(ProcedureWindowTest, ADoubleClickOnARowSelectsItAndTheBuffersHoldTheWholeRow) {
  Script s;
  s.expectWindow("Pick a Customer").doubleClick("?Browse:1", 3);
  runWithScript(s, [] {
    GLOBALREQUEST = SelectRecord;
    CustomerPicker pick;
    EXPECT_EQ(pick(), RequestCompleted);
  });
  EXPECT_EQ(ARC.CustomerID, 3);
  EXPECT_EQ(ARC.CustomerName.clip(), "Carver Masonry");
  EXPECT_EQ(ARC.Active, 0) << "a carried field comes back with its row";
  EXPECT_EQ(ARC.Address.clip(), "3 Stone Row") << "the chosen row is read whole";
}

// Highlighting row 2 puts Baker's shown fields into ARC, while Address stays empty although the
// record holds "1 Mill Lane". Writing such a buffer back would lose the address, so PUT has to
// fail.
TEST_F(ProcedureWindowTest, TheListReadsOnlyWhatItShows) {
  Script s;
  s.expectWindow("Pick a Customer")
      .pickRow("?Browse:1", 2)
      .run([] {
        EXPECT_EQ(ARC.CustomerName.clip(), "Baker Brothers");
        EXPECT_EQ(ARC.CustomerName.str(), "Baker Brothers") << "the highlighted row's text as it was read, unpadded";
        EXPECT_EQ(ARC.Address.clip(), "") << "a field no column shows is not read with the page";
        EXPECT_EQ(db::POSITION(ARCUST), 0) << "a row read in part is nothing to write back";
        EXPECT_FALSE(db::PUT(ARCUST));
      })
      .press("?Close");
  runWithScript(s, [] {
    GLOBALREQUEST = SelectRecord;
    CustomerPicker pick;
    EXPECT_EQ(pick(), RequestCancelled);
  });
}

// The count is checked as a lower bound, so the test holds whether or not opening the window also
// fires the list's handler before the move to row 2.
TEST_F(ProcedureWindowTest, ControlHandlersRunForTheirOwnControlAndEvent) {
  int highlights = 0;
  Script s;
  s.expectWindow("Pick a Customer").pickRow("?Browse:1", 2).press("?Close");
  runWithScript(s, [&] {
    GLOBALREQUEST = SelectRecord;
    CustomerPicker pick;
    EXPECT_EQ(pick(), RequestCancelled) << "the Close button's handler answered for the window";
    highlights = pick.Highlights;
  });
  EXPECT_GE(highlights, 1) << "moving the highlight ran the list's handler";
}

// The font name is read by the script while the window is on top, because there is no window left
// to ask once runWithScript returns.
TEST_F(ProcedureWindowTest, TheUsersWindowFontIsAppliedUnlessSwitchedOff) {
  for (const Byte disable : {Byte{0}, Byte{1}}) {
    crv::AnyFont.FontName = "Liberation Serif";
    crv::AnyFont.FontSize = 11;
    crv::AnyFont.Disable = disable;
    std::string font;
    Script s;
    s.expectWindow("Pick a Customer").run([&] { font = topWindow().font().name; }).press("?Close");
    runWithScript(s, [] { CustomerPicker()(); });
    if (disable) {
      EXPECT_NE(font, "Liberation Serif");
    } else {
      EXPECT_EQ(font, "Liberation Serif");
    }
  }
}

// A page is built in the rows of the page before: each row shows its own texts whether the
// row it takes over held longer ones, shorter ones or none, and a computed column follows the
// row too.
TEST_F(ProcedureWindowTest, PagesBuiltInTheRowsBeforeShowEachRowsOwnTexts) {
  // Names sort in the order of their numbers; long and short names, and phones with and
  // without numbers, take turns, in runs that do not line up with a page.
  std::map<Long, std::tuple<std::string, std::string, Byte>> made;
  ASSERT_TRUE(db::OPEN(ARCUST));
  // The name's length repeats every 3 rows, the phone's every 4 and Active every 5, so the same
  // mix does not come round within the 60 rows. Row 3 has a long name and nineteen 3s as its
  // phone; row 5 has a short name, no phone and is inactive.
  for (int i = 0; i < 60; ++i) {
    char number[8];
    // The leading zero keeps text order equal to number order; without it "Made 10" would sort
    // before "Made 2".
    std::snprintf(number, sizeof number, "%02d", i);
    db::CLEAR(ARCUST);
    ARC.CustomerName = std::string("Made ") + number + (i % 3 == 0 ? " Roofing and Masonry of the Long Valley Road" : "");
    ARC.Phone = i % 4 == 1 ? "" : std::string(i % 2 ? 19 : 7, static_cast<char>('0' + i % 10));
    ARC.Active = i % 5 == 0 ? 0 : 1;
    ASSERT_TRUE(db::ADD(ARCUST)) << ERROR();
    // ADD leaves the new id in ARC.CustomerID, which is the key for finding the expected texts
    // from a row's first cell.
    made[ARC.CustomerID] = {ARC.CustomerName.clip(), ARC.Phone.clip(), ARC.Active};
  }
  db::CLOSE(ARCUST);

  int checked = 0;
  std::vector<std::string> firstIds;
  // Checks the page now showing and notes its first id. An ASSERT in here leaves just this
  // function, not the test; a failed look then leaves firstIds short, which the size check further
  // down catches.
  const auto rowsAreTheirOwn = [&] {
    const Control& list = topWindow()["?Browse:1"];
    ASSERT_GT(list.rowCount(), 2);
    firstIds.push_back(list.cellText(1, 1));
    std::string before;
    for (int r = 1; r <= list.rowCount(); ++r) {
      // stol reads base 10 unless told otherwise, so the leading zeros of "000012" do no harm.
      const auto id = static_cast<Long>(std::stol(list.cellText(r, 1)));
      const auto it = made.find(id);
      if (it == made.end()) continue;  // one of the three customers every test has
      const auto& [name, phone, active] = it->second;
      EXPECT_EQ(list.cellText(r, 2), name) << "row " << r;
      EXPECT_EQ(list.cellText(r, 3), phone) << "row " << r;
      EXPECT_EQ(list.cellText(r, 4), active ? "Active" : "Inactive") << "row " << r;
      // The comparison is strict, so a row shown twice in a page fails as well as one out of
      // order.
      EXPECT_LT(before, name) << "in name order";
      before = name;
      ++checked;
    }
  };
  Script s;
  s.expectWindow("Pick a Customer")
      .run(rowsAreTheirOwn)
      .scroll("?Browse:1", EVENT::PageDown)
      .run(rowsAreTheirOwn)
      .scroll("?Browse:1", EVENT::PageDown)
      .run(rowsAreTheirOwn)
      .scroll("?Browse:1", EVENT::PageUp)
      .run(rowsAreTheirOwn)
      .scroll("?Browse:1", EVENT::ScrollBottom)
      .run(rowsAreTheirOwn)
      .scroll("?Browse:1", EVENT::ScrollTop)
      .run(rowsAreTheirOwn)
      .press("?Close");
  runWithScript(s, [] { CustomerPicker()(); });
  // Six looks must check more than 18 rows together; otherwise the loop could pass by skipping
  // rows or seeing nearly empty pages.
  EXPECT_GT(checked, 6 * 3);
  // Stops the test before the indexing below if a look is missing. The entries are: 0 the top, 1
  // and 2 after each PageDown, 3 after PageUp, 4 the bottom, 5 the top again.
  ASSERT_EQ(firstIds.size(), 6u);
  EXPECT_NE(firstIds[0], firstIds[1]) << "the page moved";
  EXPECT_NE(firstIds[1], firstIds[2]);
  EXPECT_EQ(firstIds[3], firstIds[1]) << "back one page";
  EXPECT_EQ(firstIds[5], firstIds[0]) << "back at the top";
}

// A blanked row (a queue hands its kept rows to the next page blanked) is a new row: every
// value empty, not an empty text nor a borrowed one, the colours, icons and styles cleared,
// the row's size kept.
TEST(ListRowBlank, ValuesComeBackEmptyAndCellsClear) {
  ListRow r;
  const std::string longText(45, 'x');
  r.values = {Value(longText, 50), Value(7), Value("short"), Value::borrow(longText), Value(), Value(Decimal(5))};
  r.colors.assign(2, ui::CellColors{RGB(1, 2, 3), COLOR::None, COLOR::None, COLOR::None});
  r.icons = {"a.ico", ""};
  r.styles = {3, 4};
  // The second pass blanks a row that is already blank, which must change nothing.
  for (int pass = 0; pass < 2; ++pass) {
    r.blank();
    ASSERT_EQ(r.values.size(), 6u);
    for (const Value& v : r.values) {
      EXPECT_TRUE(v.isEmpty());
      EXPECT_EQ(v.width(), 0u);
    }
    ASSERT_EQ(r.colors.size(), 2u);
    for (const ui::CellColors& c : r.colors) EXPECT_EQ(c, ui::CellColors{});
    ASSERT_EQ(r.icons.size(), 2u);
    EXPECT_TRUE(r.icons[0].empty());
    EXPECT_EQ(r.styles, (std::vector<int>{0, 0}));
  }
}

// A question or a window while this thread holds a write transaction keeps every other user's
// save out until the person answers. The test and debug builds stop right there with what
// waited and what was held, so any test that reaches such a place shows it; a release build
// asks as it is told.
TEST_F(ProcedureWindowTest, AQuestionOrAWindowInsideAWriteTransactionStopsTheTestBuild) {
  // The question is asked while t is still open, between its start and its commit.
  auto askInside = [] {
    Script s;
    s.expectMessage("Keep the change?").answer(BUTTON::Yes);
    runWithScript(s, [] {
      db::Transaction t({ARCUST});
      (void)MESSAGE("Keep the change?", "Confirm", ICON::Question, BUTTON::Yes + BUTTON::No);
      (void)t.commit();
    });
  };
  auto windowInside = [] {
    Script s;
    s.expectWindow("Pick a Customer").press("?Close");
    runWithScript(s, [] {
      db::Transaction t({ARCUST});
      CustomerPicker()();
      (void)t.commit();
    });
  };
  if constexpr (CRV_CHECK_HELD) {
    // EXPECT_DEATH runs the call in a child process, so this test goes on after the stop. The text
    // is a pattern: the first dot stands for the opening quote, the two after "change" for the
    // question mark and the closing quote.
    EXPECT_DEATH(askInside(), "message box .Keep the change.. waits for the user while this thread holds a write "
                              "transaction over ARCUST");
    EXPECT_DEATH(windowInside(), "window .* \\(Pick a Customer\\) waits for the user while this thread holds a "
                                 "write transaction over ARCUST");
  } else {
    // Without the check, both calls simply have to run to their end with the script's answers.
    askInside();
    windowInside();
  }

  // Asked before the transaction begins or after it ends, nothing stops.
  Script s;
  s.expectMessage("Keep the change?").answer(BUTTON::Yes).expectWindow("Pick a Customer").press("?Close");
  runWithScript(s, [] {
    const bool keep = MESSAGE("Keep the change?", "Confirm", ICON::Question, BUTTON::Yes + BUTTON::No) == BUTTON::Yes;
    {
      // The inner block ends the transaction's life before the picker opens, even if the answer
      // had been No and nothing was committed.
      db::Transaction t({ARCUST});
      if (keep) {
        EXPECT_TRUE(t.commit());
      }
    }
    CustomerPicker()();
  });
}

}  // namespace
