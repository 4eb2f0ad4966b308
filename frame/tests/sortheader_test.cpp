// Column-header sorting on a real browse over a real company: a customer list whose window
// hands every event first to its sort header, driven by header clicks as a user makes them.
#include "frame/sortheader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/abc/abc.h"
#include "platform/abc/tests/company_fixture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace abcdata {
namespace {

using namespace crv::ui;
using crv::ar::SortHeaderClass;

constexpr const char* kList = "?Browse:1";
// List columns count from 1, while the vector from headers() counts from 0; that is why the tests
// read headers()[kPhone - 1].
enum Column_ { kID = 1, kName, kPhone, kActive, kStatus };

// The customer list of the module's shape, with the sort header in its fixed places.
class SortedCustomerList {
 public:
  struct Row {
    Long CustomerID = 0;
    Str<50> CustomerName;
    Str<20> Phone;
    Byte Active = 0;
    Str<8> Status;  // computed: no field of the view
  };

  // The fields are added to Source in the same order as the columns of the list, so both must
  // change together. named() gives the view field a header click sorts by; Status has none and so
  // cannot be sorted.
  SortedCustomerList() {
    Source.field(&Row::CustomerID).field(&Row::CustomerName).field(&Row::Phone).field(&Row::Active).field(
        &Row::Status);
    Window& w = QuickWindow;
    w.at(0, 0, 320, 200);
    w.entry("?Locator", Locator, "@s20").at(40, 4, 80, 10);
    w.list("?Browse:1").at(4, 18, 312, 110).imm().from(Source).columns({
        Col("ID", 26).right().pic("@n06").named("ARC:CustomerID"),
        Col("Name", 122).named("ARC:CustomerName"),
        Col("Phone", 56).pic("@s20").named("ARC:Phone"),
        Col("Active", 24).pic("@n1").named("ARC:Active"),
        Col("Status", 30),
    });
    w.button("?Close", "Close").at(270, 180, 45, 14);
  }
  // Open is set only while the window runs. The script's steps capture nothing and reach the
  // procedure through it, so list() must not be called before or after.
  Long operator()() {
    Open = this;
    const Long rv = ThisWindow.Run();
    Open = nullptr;
    return rv;
  }
  static inline thread_local SortedCustomerList* Open = nullptr;

  Str<20> Locator;
  Queue<Row> Rows;
  // Built on Rows, which therefore has to be declared first.
  QueueSource<Row> Source{Rows};
  db::View View{ARCUST};
  IncrementalLocatorClass Locator1;
  Window QuickWindow{"P1$QUICKWINDOW", "Customers"};
  std::vector<std::string> Orders;  // every order the sort header handed over

  struct BRW1Class : BrowseClass {
    SortedCustomerList& p;
    int lastSort = 0;
    explicit BRW1Class(SortedCustomerList& proc) : p(proc) {}
    // The base call comes first and fills the buffer from the view. Status is then worked out from
    // ARC.Active, as no field of the view supplies it.
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      p.Rows.buffer().Status = ARC.Active ? "open" : "closed";
    }
    // Compares the sort number after the base call with the last one seen and clears the header
    // marks only on a real change, so a forced refresh of the same order keeps them. lastSort
    // starts at 0, so the first order chosen counts as a change too.
    bool SetSort(int n, bool force) override {
      const bool rv = BrowseClass::SetSort(n, force);
      if (GetSort() != lastSort) {
        p.Sort.ClearSort();
        lastSort = GetSort();
      }
      return rv;
    }
  } BRW1{*this};

  struct SortHeader1Class : SortHeaderClass {
    SortedCustomerList& p;
    explicit SortHeader1Class(SortedCustomerList& proc) : p(proc) {}
    // Called by the sort header with the finished order text, such as "+UPPER(ARC:PHONE)". Text
    // replaces the browse's current order and takes Locator1 with it; an empty order restores the
    // browse's own and forces a reset. Each order is kept in Orders for the tests to check.
    void SetSortOrder(std::string_view order) override {
      p.Orders.emplace_back(order);
      if (!order.empty()) {
        p.BRW1.ReplaceSort(order, &p.Locator1);
        p.BRW1.SetLocatorFromSort();
      } else {
        p.BRW1.RestoreSort();
        p.BRW1.ResetSort(true);
      }
    }
  } Sort{*this};

  struct ThisWindowClass : WindowManager {
    SortedCustomerList& p;
    explicit ThisWindowClass(SortedCustomerList& proc) : p(proc) {}
    // Goes no further unless the base reports Benign. The table is opened before the browse is set
    // up on it, and the sort header comes last, when the window with its list is open.
    Level Init() override {
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      Relate::ARCUST.Open();
      p.BRW1.Init(kList, p.Source, p.View, *this, Relate::ARCUST);
      Open(p.QuickWindow);
      // The first order added is number 1, by name, and it is the one the list opens with. The
      // order by ID below is number 2, the one a later test switches to. The locator is added
      // between them and so goes with the first.
      p.BRW1.AddSortOrder(ARC.KEYCUSTOMERNAME);
      p.Locator1.Init("?Locator", p.Locator);
      p.BRW1.AddLocator(p.Locator1);
      p.BRW1.AddSortOrder(ARC.KEYCUSTOMERID);
      // Status is left out here, since SetQueueRecord fills it.
      p.BRW1.AddField(ARC.CustomerID, p.Rows.buffer().CustomerID);
      p.BRW1.AddField(ARC.CustomerName, p.Rows.buffer().CustomerName);
      p.BRW1.AddField(ARC.Phone, p.Rows.buffer().Phone);
      p.BRW1.AddField(ARC.Active, p.Rows.buffer().Active);
      p.Sort.Init(p.Rows, kList, p.View);
      p.Sort.SetAlerts();
      return Level::Benign;
    }
    // The sort header sees each event first. When it reports one as taken, Notify is returned and
    // the window manager never handles it, so a header click is not also treated as a click in the
    // list.
    Level TakeEvent() override {
      if (p.Sort.TakeEvents()) return Level::Notify;
      return WindowManager::TakeEvent();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close")) POST(EVENT::CloseWindow);
      return WindowManager::TakeAccepted();
    }
    // The sort header is shut down while the window, which holds its indicator control, is still
    // there. The table is closed only when the base reports Benign, to pair with the Open in Init.
    Level Kill() override {
      p.Sort.Kill();
      const Level rv = WindowManager::Kill();
      if (rv == Level::Benign) Relate::ARCUST.Close();
      return rv;
    }
  } ThisWindow{*this};
};

SortedCustomerList& list() { return *SortedCustomerList::Open; }

// The header texts of the five columns as the user sees them now.
std::vector<std::string> headers() {
  std::vector<std::string> out;
  for (int c = kID; c <= kStatus; ++c) out.push_back(topWindow()[kList].column(c).header);
  return out;
}
const std::vector<std::string> kDesigned = {"ID", "Name", "Phone", "Active", "Status"};

// Reads the list as displayed, so row 1 is the top row on view; the tests scroll to the top before
// relying on it.
std::string firstName(int row = 1) { return topWindow()[kList].cellText(row, kName); }

using SortHeaders = Company;

TEST_F(SortHeaders, ClickSortsThenReversesAndShiftClickGivesTheListItsOwnOrder) {
  SortedCustomerList proc;
  Script s;
  s.expectWindow("Customers").run([] { EXPECT_EQ(firstName(), "Abbott Supply"); });
  s.clickHeader(kList, kPhone).run([] {
    EXPECT_EQ(headers(), (std::vector<std::string>{"ID", "Name", "Phone[+]", "Active", "Status"}));
    EXPECT_EQ(list().Orders.back(), "+UPPER(ARC:PHONE)");
    EXPECT_EQ(list().BRW1.GetSort(), 1) << "the list's own sort number stays; its order is replaced";
    // Abbott Supply also leads the list's own order, so this alone proves little. The reversed
    // order in the next step, led by Zenith Homes, shows that the rows really move.
    EXPECT_EQ(firstName(), "Abbott Supply");
  });
  s.clickHeader(kList, kPhone).scroll(kList, EVENT::ScrollTop).run([] {
    EXPECT_EQ(headers()[kPhone - 1], "Phone[-]");
    EXPECT_EQ(list().Orders.back(), "-UPPER(ARC:PHONE)");
    EXPECT_EQ(firstName(), "Zenith Homes");
    EXPECT_EQ(firstName(2), "Yardley Doors");
  });
  s.clickHeader(kList, kID).run([] {
    EXPECT_EQ(headers(), (std::vector<std::string>{"ID[+]", "Name", "Phone", "Active", "Status"}))
        << "a click on another column starts a new single-column sort";
    EXPECT_EQ(list().Orders.back(), "+ARC:CUSTOMERID") << "a numeric column is ordered without UPPER";
  });
  s.clickHeader(kList, kPhone, KEY::Shift).scroll(kList, EVENT::ScrollTop).run([] {
    EXPECT_EQ(headers(), kDesigned);
    EXPECT_EQ(list().Orders.back(), "") << "the list's own order";
    EXPECT_EQ(list().BRW1.OrderText().find("PHONE"), std::string::npos);
    EXPECT_EQ(firstName(), "Abbott Supply");
    EXPECT_TRUE(list().Sort.SortList().empty());
  });
  // The Shift-clicked column became the last single-column sort, so a click reverses it.
  s.clickHeader(kList, kPhone).scroll(kList, EVENT::ScrollTop).run([] {
    EXPECT_EQ(headers()[kPhone - 1], "Phone[-]");
    EXPECT_EQ(firstName(), "Zenith Homes");
  });
  s.press("?Close");
  runWithScript(s, [&] { proc(); });
}

TEST_F(SortHeaders, CtrlClickAddsRankedKeysAndReversesThemInPlace) {
  SortedCustomerList proc;
  Script s;
  s.expectWindow("Customers").clickHeader(kList, kActive).run([] {
    EXPECT_EQ(headers()[kActive - 1], "Active[+]");
    EXPECT_EQ(list().Orders.back(), "+ARC:ACTIVE");
  });
  // The first Ctrl-click adds Name as second key, ascending, and the second turns it round in
  // place, giving "[-2]". With more than one key every mark carries its rank, so Active changes
  // from "[+]" to "[+1]".
  s.clickHeader(kList, kName, KEY::Ctrl).clickHeader(kList, kName, KEY::Ctrl).scroll(kList, EVENT::ScrollTop).run([] {
    EXPECT_EQ(headers(), (std::vector<std::string>{"ID", "Name[-2]", "Phone", "Active[+1]", "Status"}));
    EXPECT_EQ(list().Orders.back(), "+ARC:ACTIVE,-UPPER(ARC:CUSTOMERNAME)");
    // Closed customers first, each group by name from Z to A.
    EXPECT_EQ(firstName(1), "Zenith Homes");
    EXPECT_EQ(firstName(2), "Redwood Framing");
  });
  // Active is already a key, so Ctrl-click flips its direction and leaves it at rank 1. Open
  // customers now come first, still by name from Z to A.
  s.clickHeader(kList, kActive, KEY::Ctrl).scroll(kList, EVENT::ScrollTop).run([] {
    EXPECT_EQ(headers()[kActive - 1], "Active[-1]");
    EXPECT_EQ(list().Orders.back(), "-ARC:ACTIVE,-UPPER(ARC:CUSTOMERNAME)");
    EXPECT_EQ(firstName(1), "Yardley Doors");
    // Each key pairs a column with the same number signed by direction: Active is column 4 and
    // Name column 2, so both descending gives {4, -4} and {2, -2}.
    const std::vector<SortHeaderClass::SortKey> keys = {{kActive, -kActive}, {kName, -kName}};
    EXPECT_EQ(list().Sort.SortList(), keys);
  });
  // A plain click ends the multi-column sort.
  s.clickHeader(kList, kID).run([] {
    EXPECT_EQ(headers(), (std::vector<std::string>{"ID[+]", "Name", "Phone", "Active", "Status"}));
  });
  s.press("?Close");
  runWithScript(s, [&] { proc(); });
}

TEST_F(SortHeaders, UnsortableColumnsAndAnotherSortOrderLeaveNoMarks) {
  SortedCustomerList proc;
  Script s;
  s.expectWindow("Customers").clickHeader(kList, kName).clickHeader(kList, kName).run([] {
    EXPECT_EQ(headers()[kName - 1], "Name[-]");
  });
  // The computed column names no field of the view: nothing happens.
  s.clickHeader(kList, kStatus).scroll(kList, EVENT::ScrollTop).run([] {
    EXPECT_EQ(headers()[kName - 1], "Name[-]");
    EXPECT_EQ(headers()[kStatus - 1], "Status");
    // Two orders for the two clicks on Name; the click on Status handed over none.
    EXPECT_EQ(list().Orders.size(), 2u);
    EXPECT_EQ(firstName(), "Zenith Homes");
  });
  // The list's own sort moves to another order: every mark goes.
  s.run([] {
    // Goes through the browse's own SetSort above, which sees the number change from 1 to 2 and
    // clears the sort header.
    list().BRW1.SetSort(2, false);
    EXPECT_EQ(headers(), kDesigned);
    EXPECT_TRUE(list().Sort.SortList().empty());
    // Columns count from 1, so 0 means that no column is remembered.
    EXPECT_EQ(list().Sort.PrevListSortColumn, 0);
  });
  s.press("?Close");
  runWithScript(s, [&] { proc(); });
  // proc outlives its window, so its state can still be read after the run.
  EXPECT_FALSE(proc.Sort.initialised()) << "Kill ran with the window";
}

TEST_F(SortHeaders, PressedCellIndicatorCoversTheCellAndMovingOffCancelsTheClick) {
  SortedCustomerList proc;
  Script s;
  s.expectWindow("Customers").run([] {
    // The header's press, move and release methods are called directly, so each state between them
    // can be checked.
    SortHeaderClass& sh = list().Sort;
    Control& lst = topWindow()[kList];
    Control& ind = topWindow()[sh.IndicatorFeq()];
    EXPECT_TRUE(ind.hidden());
    ASSERT_TRUE(sh.PressHeader(kPhone));
    // Exactly the Phone header cell: after ID (26) and Name (122), one line high.
    EXPECT_EQ(ind.x(), lst.x() + 26 + 122);
    EXPECT_EQ(ind.y(), lst.y());
    EXPECT_EQ(ind.width(), 56);
    EXPECT_EQ(ind.height(), lst.lineHeight());
    EXPECT_FALSE(ind.hidden());
    EXPECT_EQ(ind.prop(PROP::Color).toInt(), COLOR::BtnShadow) << "pressed";
    EXPECT_EQ(lst.column(kPhone).offset, 1) << "the pressed cell's text moves";
    // false means the pointer has left the cell: the text moves back from offset 1 to 0, though
    // the press is still held. Coming back with true shows it pressed again.
    sh.MoveMouse(false);
    EXPECT_EQ(sh.MouseState(), 2);
    EXPECT_EQ(lst.column(kPhone).offset, 0);
    sh.MoveMouse(true);
    EXPECT_EQ(lst.column(kPhone).offset, 1);
    sh.MoveMouse(false);
    sh.ReleaseHeader();  // released off the cell
    EXPECT_TRUE(ind.hidden());
    EXPECT_EQ(lst.column(kPhone).offset, 0);
    // Letting go off the cell hands over no order, so the press has no effect on the sort.
    EXPECT_TRUE(list().Orders.empty());
    EXPECT_EQ(headers(), kDesigned);
    EXPECT_FALSE(sh.PressHeader(kStatus)) << "a column that cannot be sorted is not pressed";
    EXPECT_TRUE(sh.ValidateColumn("ARC:Phone"));
    EXPECT_FALSE(sh.ValidateColumn("ARI:InvoiceNo")) << "a field of a table the list does not read";
    EXPECT_FALSE(sh.ValidateColumn("ARC:NoSuchField"));
    EXPECT_TRUE(ind.hidden());
  });
  s.press("?Close");
  runWithScript(s, [&] { proc(); });
}

// The picture decides: "@s", "@p" and an empty one count as text and get UPPER, while "@n", "@D",
// "@t" and "@e" compare by value. With UpperCase off, even a text column is used as it stands.
TEST(SortHeaderExpression, TextColumnsCompareInUpperCaseOthersByValue) {
  struct Case {
    const char* picture;
    bool upper;
    const char* expected;
  };
  const Case cases[] = {
      {"@s20", true, "-UPPER(ARC:PHONE)"}, {"", true, "-UPPER(ARC:PHONE)"},  {"@n10.2", true, "-ARC:PHONE"},
      {"@D1", true, "-ARC:PHONE"},         {"@t4", true, "-ARC:PHONE"},      {"@e12.3", true, "-ARC:PHONE"},
      {"@p###p", true, "-UPPER(ARC:PHONE)"}, {"@s20", false, "-ARC:PHONE"},
  };
  for (const Case& c : cases) {
    // A new object for each case and no Init: the expression follows from the sign, the field, the
    // picture and UpperCase alone.
    SortHeaderClass sh;
    sh.UpperCase = c.upper;
    EXPECT_EQ(sh.GetSortExpression("-", "ARC:PHONE", c.picture), c.expected) << c.picture << " " << c.upper;
  }
  SortHeaderClass sh;
  EXPECT_FALSE(sh.TakeEvents()) << "nothing before Init";
  EXPECT_FALSE(sh.ValidateColumn(""));
}

}  // namespace
}  // namespace abcdata
