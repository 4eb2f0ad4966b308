// The customer list and form over a real company, driven as a user drives them: paging,
// the locator, the filter check boxes, insert/change/delete through the form, select mode,
// the form's look-up, its OK checks and the changed-record check against another user.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "platform/abc/tests/customer_procs.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/ui/script.h"

namespace abcdata {
namespace {

constexpr const char* kList = "?Browse:1";

std::string idText(Long id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", static_cast<int>(id));
  return buf;
}

// The seed customers as the list orders them (by name, case ignored), with their ids.
struct Listed {
  Long id;
  std::string name;
  std::string phone;
  Byte active;
};
std::vector<Listed> listed(bool active = true, bool inactive = true) {
  std::vector<Listed> out;
  Long id = 0;
  for (const SeedCustomer& c : seedCustomers()) {
    ++id;
    if ((c.active && active) || (!c.active && inactive)) out.push_back({id, c.name, c.phone, c.active});
  }
  return out;
}
std::vector<std::string> cells(const Listed& c) { return {idText(c.id), c.name, c.phone}; }

using BrowseList = Company;

TEST_F(BrowseList, LoadsOnePageAndPagesThroughTheOrder) {
  const auto all = listed();
  ASSERT_EQ(all.size(), 29u);
  Script s;
  s.expectWindow("Customer Entry")
      .expectRows(kList, 10)
      .expectRow(kList, 1, cells(all[0]))
      .expectRow(kList, 4, cells(all[3]))  // "baxter homes" sorts among the B's
      .expectSelected(kList, 1)
      .expect(kList, PROP::VScrollPos, 0)
      // Down at the last row held brings the next row in.
      .pickRow(kList, 10)
      .key(kList, KEY::Down)
      .expectRows(kList, 10)
      .expectRow(kList, 1, cells(all[1]))
      .expectRow(kList, 10, cells(all[10]))
      .expectSelected(kList, 10)
      .scroll(kList, EVENT::PageDown)
      .expectRow(kList, 1, cells(all[11]))
      .expectRow(kList, 10, cells(all[20]))
      // At the end the page fills up with the rows before the last ones, on the same line.
      .scroll(kList, EVENT::PageDown)
      .expectRows(kList, 10)
      .expectRow(kList, 1, cells(all[19]))
      .expectRow(kList, 10, cells(all[28]))
      .expectSelected(kList, 10)
      .expect(kList, PROP::VScrollPos, 100)
      .key(kList, KEY::End)
      .expectRow(kList, 10, cells(all[28]))
      .expectSelected(kList, 10)
      .expect(kList, PROP::VScrollPos, 100)
      .scroll(kList, EVENT::PageUp)
      .expectRow(kList, 1, cells(all[9]))
      // And at the top with the rows after the first ones.
      .scroll(kList, EVENT::PageUp)
      .expectRows(kList, 10)
      .expectRow(kList, 1, cells(all[0]))
      .expectRow(kList, 10, cells(all[9]))
      .expect(kList, PROP::VScrollPos, 0)
      .key(kList, KEY::Home)
      .expectRow(kList, 1, cells(all[0]))
      .expectSelected(kList, 1)
      // The thumb halfway: names from the letter halfway between the first and the last.
      .act(UserAction::scroll(3, EVENT::ScrollDrag, 50))
      .expectRow(kList, 1, cells(all[15]))
      .expectSelected(kList, 1)
      .expect(kList, PROP::VScrollPos, 52)
      .key(kList, KEY::Home)
      .pickRow(kList, all[4].name)
      .run([&] { EXPECT_EQ(ARC.CustomerID, all[4].id) << "the highlighted row is in the buffer"; })
      .press("?Close");
  Long response = 0;
  runWithScript(s, [&] { response = BrowseCustomers(); });
  EXPECT_EQ(response, RequestCompleted);
}

TEST_F(BrowseList, AHeaderSortReplacesTheOrderAndRestoringItGivesTheListItsOwnBack) {
  const auto all = listed();
  auto brw = [] { return &BrowseCustomersProc::Open->BRW1; };
  Script s;
  s.expectWindow("Customer Entry")
      .key(kList, KEY::End)
      .pickRow(kList, 3)
      .run([&] {
        brw()->ReplaceSort("-ARC:Phone,-ARC:CustomerID");
        EXPECT_EQ(brw()->OrderText(), "-ARC:Phone,-ARC:CustomerID");
      })
      // The highlighted customer stays highlighted, on its line, in the new order.
      .expectSelected(kList, 3)
      .expectRow(kList, 3, cells(all[21]))
      .expectRow(kList, 1, cells(all[23]))
      .expectRow(kList, 4, cells(all[20]))
      .key(kList, KEY::Home)
      .expectRow(kList, 1, cells(all[28]))
      .run([&] {
        EXPECT_TRUE(brw()->RestoreSort());
        brw()->ResetSort(true);
        EXPECT_EQ(brw()->OrderText(), "+UPPER(ARC:CustomerName),+ARC:CustomerID");
      })
      // Zenith is last by name: the page fills from above.
      .expectSelected(kList, 10)
      .expectRow(kList, 10, cells(all[28]))
      .expectRow(kList, 9, cells(all[27]))
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
}

TEST_F(BrowseList, IncrementalLocatorIgnoresCaseAndShowsItsText) {
  const auto all = listed();
  // The first row at or after a text in the list's order (names, case ignored).
  const auto firstFrom = [&all](const std::string& text) {
    std::size_t i = 0;
    while (i < all.size() && UPPER(all[i].name) < text) ++i;
    return i;
  };
  ASSERT_GT(firstFrom("C"), 0u);
  ASSERT_LT(firstFrom("C") + 10, all.size());
  FilterLocatorClass filter;
  filter.Init("?Locator");
  Script s;
  s.expectWindow("Customer Entry")
      .key(kList, 'S')
      .key(kList, 'M')
      .expectText("?Locator", "SM")
      // "smith & sons" is the first name from SM; near the end the page fills from above.
      .expectRow(kList, 2, cells(all[20]))
      .expectSelected(kList, 2)
      .key(kList, 'U')
      .expectText("?Locator", "SMU")
      .expectRow(kList, 4, cells(all[22]))  // nothing starts with SMU: the next name, Summit
      .expectSelected(kList, 4)
      .key(kList, KEY::Backspace)
      .key(kList, 'I')
      .key(kList, 'T')
      .key(kList, 'H')
      .key(kList, 'F')
      .expectText("?Locator", "SMITHF")
      .expectSelected(kList, 3)
      .expectRow(kList, 3, cells(all[21]))
      .key(kList, KEY::Home)
      .expectText("?Locator", "")
      // A jump whose row goes on the first line: the list knows whether rows lie above it.
      .key(kList, 'C')
      .expectSelected(kList, 1)
      .expectRow(kList, 1, cells(all[firstFrom("C")]))
      .run([] {
        EXPECT_TRUE(BrowseCustomersProc::Open->BRW1.ItemsAbove());
        EXPECT_TRUE(BrowseCustomersProc::Open->BRW1.ItemsBelow());
      })
      .key(kList, KEY::Home)
      .key(kList, '0')
      .expectRow(kList, 1, cells(all[0]))
      .run([] { EXPECT_FALSE(BrowseCustomersProc::Open->BRW1.ItemsAbove()); })
      .key(kList, KEY::Home)
      .expectText("?Locator", "")
      // A filter locator narrows the rows to the names that begin with the text.
      .run([&] { BrowseCustomersProc::Open->BRW1.ReplaceSort("+UPPER(ARC:CustomerName)", &filter); })
      .key(kList, 'S')
      .key(kList, 'M')
      .expectText("?Locator", "SM")
      .expectRows(kList, 2)
      .expectRow(kList, 2, cells(all[21]))
      .key(kList, KEY::Backspace)
      .expectRows(kList, 3)
      .key(kList, KEY::Backspace)
      .expectRows(kList, 10)
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
}

TEST_F(BrowseList, FilterCheckBoxesReloadAtOnceAndRowsAreColouredAndStriped) {
  const auto activeOnly = listed(true, false);
  const auto inactiveOnly = listed(false, true);
  auto rowColors = [](int row, int cell) {
    return topWindow()[kList].row(row).cells[static_cast<std::size_t>(cell)].colors;
  };
  Script s;
  s.expectWindow("Customer Entry")
      .run([&] {
        // Carver Masonry (row 5) is inactive; even rows are striped.
        EXPECT_EQ(rowColors(5, 1).fg, COLOR::Green);
        EXPECT_EQ(rowColors(5, 1).selFg, COLOR::Lime);
        EXPECT_EQ(rowColors(5, 2).fg, COLOR::None) << "the phone keeps the default text colour";
        EXPECT_EQ(rowColors(1, 1).fg, COLOR::None);
        EXPECT_EQ(rowColors(2, 2).bg, COLOR::BtnFace);
        EXPECT_EQ(rowColors(3, 2).bg, COLOR::None);
      })
      .check("?ShowInactive", false)
      .expectRow(kList, 5, cells(activeOnly[4]))
      .key(kList, KEY::End)
      .expectRow(kList, 10, cells(activeOnly.back()))
      .scroll(kList, EVENT::PageDown)
      .run([&] { EXPECT_EQ(rowColors(2, 0).bg, COLOR::BtnFace) << "every page is striped"; })
      .check("?ShowActive", false)
      .expectRows(kList, 0)
      .expect("?Change", PROP::Disable, true)
      .check("?ShowInactive", true)
      .expectRows(kList, static_cast<int>(inactiveOnly.size()))
      .expectRow(kList, 1, cells(inactiveOnly[0]))
      .expect("?Change", PROP::Disable, false)
      // Loaded in full (a list sent elsewhere), the list stays so through its reloads.
      .run([] { EXPECT_TRUE(BrowseCustomersProc::Open->BRW1.LoadAll()); })
      .check("?ShowActive", true)
      .expectRows(kList, 29)
      .expectRow(kList, 29, cells(listed().back()))
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
}

TEST_F(BrowseList, InsertChangeAndDeleteGoThroughTheFormAndTheListFollows) {
  const auto all = listed();
  // A customer with posted invoices cannot be deleted; ship-to addresses go with a customer.
  ASSERT_TRUE(db::OPEN(ARINV));
  db::CLEAR(ARINV);
  ARI.CustomerID = all[1].id;  // Acme Ltd
  ARI.InvoiceNo = "1001";
  ASSERT_TRUE(db::ADD(ARINV));
  db::CLOSE(ARINV);
  Script s;
  s.expectWindow("Customer Entry")
      .key(kList, KEY::Insert)
      .expectWindow("Adding a Customer  (New)")
      .expectText("?ARC:TaxCode", "TX1")
      .expectText("?ARC:CustomerID", "000030")
      .type("?ARC:CustomerName", "Mason Jones")
      .type("?ARC:Phone", "5550199")
      .press("?OK")
      .expectWindow("Customer Entry")
      .expectSelected(kList, 1)
      .expectRow(kList, 1, {"000030", "Mason Jones", "5550199"})
      .expectRow(kList, 2, cells(all[14]))
      .run([] {
        // A ship-to address of the new customer.
        ASSERT_TRUE(db::OPEN(ARSHIPTO));
        db::CLEAR(ARSHIPTO);
        ARS.CustomerID = 30;
        ARS.Name = "Yard";
        ASSERT_TRUE(db::ADD(ARSHIPTO));
        db::CLOSE(ARSHIPTO);
      })
      .key(kList, KEY::MouseRight)
      .expectPopup("&Insert|&Change|&Delete")
      .answer("&Change")
      .expectWindow("Changing a Customer  (Mason Jones)")
      .type("?ARC:CustomerName", "Mason & Jones")
      .press("?OK")
      .expectWindow("Customer Entry")
      .expectRow(kList, 1, {"000030", "Mason & Jones", "5550199"})
      .press("?Delete")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(BUTTON::Yes)
      .expectRow(kList, 1, cells(all[14]))
      .expectSelected(kList, 1)
      .run([] {
        EXPECT_FALSE(exists(30));
        EXPECT_EQ(rows(ARSHIPTO), 0) << "the ship-to address went with its customer";
      })
      .key(kList, KEY::Home)
      .pickRow(kList, "Acme Ltd")
      .press("?Delete")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(BUTTON::Yes)
      .expectMessage(
          "This record is referenced from the ARInv file.|It cannot be deleted while those references "
          "exist.",
          "Record In Use")
      .answer(BUTTON::OK)
      .expectRow(kList, 2, cells(all[1]))
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  EXPECT_TRUE(exists(all[1].id));
  EXPECT_EQ(stored(30).CustomerName.clip(), "");
}

TEST_F(BrowseList, SelectModeShowsSelectAndLeavesTheChosenRowInTheBuffer) {
  const auto all = listed();
  struct Case {
    const char* what;
    std::function<void(Script&)> act;
    Long response;
  } cases[] = {
      {"double-click", [](Script& s) { s.doubleClick(kList, "Baker Brothers"); }, RequestCompleted},
      {"Enter", [](Script& s) { s.pickRow(kList, "Baker Brothers").key(kList, KEY::Enter); }, RequestCompleted},
      {"the Select button", [](Script& s) { s.pickRow(kList, "Baker Brothers").press("?Select"); }, RequestCompleted},
      {"Close", [](Script& s) { s.press("?Close"); }, RequestCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db::CLEAR(ARCUST);
    GLOBALREQUEST = SelectRecord;
    Script s;
    s.expectWindow("Customer Entry").run([] { EXPECT_FALSE(topWindow()["?Select"].hidden()); });
    c.act(s);
    Long response = 0;
    runWithScript(s, [&] { response = BrowseCustomers(); });
    EXPECT_EQ(response, c.response);
    EXPECT_EQ(GLOBALREQUEST, 0);
    if (c.response == RequestCompleted) {
      EXPECT_EQ(ARC.CustomerID, all[2].id);
      EXPECT_EQ(ARC.CustomerName.clip(), "Baker Brothers");
      EXPECT_EQ(ARC.TaxCode.clip(), "TX1") << "the whole row, not only the listed fields";
    }
  }
  Script s;
  s.expectWindow("Customer Entry")
      .run([] { EXPECT_TRUE(topWindow()["?Select"].hidden()) << "Select is shown only for a look-up"; })
      .press("?Close");
  runWithScript(s, [] { EXPECT_EQ(BrowseCustomers(), RequestCompleted); });
}

TEST_F(BrowseList, FormLookUpOpensTheSecondListInSelectModeAndCopiesTheChoice) {
  {
    // The customer's current code is where the look-up starts.
    ASSERT_TRUE(db::OPEN(ARCUST));
    ARC.CustomerID = 3;
    ASSERT_TRUE(db::GET(ARCUST, ARC.KEYCUSTOMERID));
    ARC.TaxCode = "TX3";
    ASSERT_TRUE(db::PUT(ARCUST));
    db::CLOSE(ARCUST);
  }
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow(kList, "Baker Brothers")
      .press("?Change")
      .expectWindow("Changing a Customer  (Baker Brothers)")
      .press("?LookupTax")
      .expectWindow("Select a Tax Code")
      .expectRows(kList, 3)
      .expectSelected(kList, 3)
      .key(kList, 'T')  // a step locator: the first code from T
      .expectSelected(kList, 1)
      .doubleClick(kList, "TX2")
      .expectWindow("Changing a Customer  (Baker Brothers)")
      .expectText("?ARC:TaxCode", "TX2")
      .press("?OK")
      .expectWindow("Customer Entry")
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  const ARCUST_Rec c = stored(3);
  EXPECT_EQ(c.TaxCode.clip(), "TX2");
  EXPECT_DOUBLE_EQ(c.TaxRate, 7.5);
}

TEST_F(BrowseList, OkRefusesABlankNameAndCancelGivesTheNumberBack) {
  Script s;
  s.expectWindow("Customer Entry")
      .press("?Insert")
      .expectWindow("Adding a Customer  (New)")
      .press("?Cancel")
      .expectWindow("Customer Entry")
      .press("?Insert")
      .expectWindow("Adding a Customer  (New)")
      .expectText("?ARC:CustomerID", "000030")
      .press("?OK")
      .expectMessage("Customer Name is Required", "Required Field", ICON::Information)
      .answer(BUTTON::OK)
      .expectFocus("?ARC:CustomerName")
      .run([] { EXPECT_EQ(rows(ARCUST), 29) << "nothing saved"; })
      .type("?ARC:CustomerName", "Newcomer Inc")
      .press("?OK")
      .expectWindow("Customer Entry")
      .expectRow(kList, 1, {"000030", "Newcomer Inc", ""})
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  EXPECT_EQ(stored(30).CustomerName.clip(), "Newcomer Inc");
  EXPECT_EQ(stored(30).Active, 1) << "the form's defaults";
}

TEST_F(BrowseList, ChangeSavedMeanwhileByAnotherUserIsReportedAndNotOverwritten) {
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow(kList, "Baker Brothers")
      .press("?Change")
      .expectWindow("Changing a Customer  (Baker Brothers)")
      .type("?ARC:Phone", "5550000")
      .run([] { changeByAnotherUser(3, "Baker Bros Ltd"); })
      .press("?OK")
      .expectMessage(
          "This record was changed by another user after you opened it.|Those changes will now be "
          "shown.|Press Ctrl+' in a field to recall what you entered.",
          "Record Changed by Another User", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectText("?ARC:CustomerName", "Baker Bros Ltd")
      .expectText("?ARC:Phone", "5550103")
      .run([] { EXPECT_EQ(stored(3).Phone.clip(), "5550103") << "nothing was written over the change"; })
      .key("?ARC:Phone", HistoryKey)
      .expectText("?ARC:Phone", "5550000")
      .press("?OK")
      .expectWindow("Customer Entry")
      .expectRow(kList, 3, {"000003", "Baker Bros Ltd", "5550000"})
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
  const ARCUST_Rec c = stored(3);
  EXPECT_EQ(c.CustomerName.clip(), "Baker Bros Ltd");
  EXPECT_EQ(c.Phone.clip(), "5550000");
}

// Another user adds a customer, or removes one, on a thread and connection of their own.
void asAnotherUser(const char* what, const std::function<bool()>& act) {
  bool ok = false;
  std::thread([&] {
    ok = db::OPEN(ARCUST) && act();
    db::closeConnection();
  }).join();
  ASSERT_TRUE(ok) << what;
}
void addByAnotherUser(Long id, const char* name) {
  asAnotherUser("the other user's customer was not added", [&] {
    db::CLEAR(ARCUST);
    ARC.CustomerID = id;
    ARC.CustomerName = name;
    ARC.Active = 1;
    return db::ADD(ARCUST);
  });
}
void deleteByAnotherUser(Long id) {
  asAnotherUser("the other user's delete failed", [&] {
    ARC.CustomerID = id;
    return db::GET(ARCUST, ARC.KEYCUSTOMERID) && db::DELETE(ARCUST);
  });
}

// A page keeps the place in the order of the rows it starts from; any other row's is worked out
// when an action needs it. The row picked is the row the form opens, after a jump, after single
// scrolls and after other users added and removed rows around it.
TEST_F(BrowseList, TheRowPickedAfterAJumpOrScrollsIsTheRowTheFormOpens) {
  const auto all = listed();
  const auto changing = [](const Listed& c) { return "Changing a Customer  (" + c.name + ")"; };
  Script s;
  s.expectWindow("Customer Entry")
      .key(kList, 'D')
      .expectRow(kList, 1, cells(all[5]))
      .pickRow(kList, 5)
      .press("?Change")
      .expectWindow(changing(all[9]))
      .press("?Cancel")
      .expectWindow("Customer Entry")
      .expectRow(kList, 5, cells(all[9]))
      .expectSelected(kList, 5)
      // A fresh jump; then another user adds a name above the picked row and removes one
      // between the page's first row and it.
      .key(kList, KEY::Home)
      .key(kList, 'D')
      .expectRow(kList, 1, cells(all[5]))
      .pickRow(kList, 7)
      .run([&] {
        addByAnotherUser(101, "Eastwood Farms");  // after Eastside Glass
        deleteByAnotherUser(all[8].id);           // Granite Works
      })
      .press("?Change")
      .expectWindow(changing(all[11]))
      .press("?Cancel")
      .expectWindow("Customer Entry")
      .expectSelected(kList, 7)
      .expectRow(kList, 7, cells(all[11]))
      .expectRow(kList, 3, {"000101", "Eastwood Farms", ""})
      // The picked row itself removed: the form does not open, the row after it takes its line.
      .key(kList, KEY::Home)
      .key(kList, 'D')
      .pickRow(kList, 5)  // Harbor Roofing, Granite Works being gone
      .expectRow(kList, 5, cells(all[9]))
      .run([&] { deleteByAnotherUser(all[9].id); })
      .press("?Change")
      .expectWindow("Customer Entry")
      .expectSelected(kList, 5)
      .expectRow(kList, 5, cells(all[10]))
      // Down past the last row three times, then up: the rows keep their order.
      .key(kList, KEY::Home)
      .pickRow(kList, 10)
      .key(kList, KEY::Down)
      .key(kList, KEY::Down)
      .key(kList, KEY::Down)
      .expectRow(kList, 1, cells(all[3]))
      .scroll(kList, EVENT::ScrollUp)
      .expectRow(kList, 1, cells(all[2]))
      .pickRow(kList, 1)
      .press("?Change")
      .expectWindow(changing(all[2]))
      .press("?Cancel")
      .expectWindow("Customer Entry")
      .expectRow(kList, 1, cells(all[2]))
      .press("?Close");
  runWithScript(s, [] { BrowseCustomers(); });
}

// ---- in-place editing and drop lists ---------------------------------------------------------

// Tax codes edited in the list, and a customer's code chosen from drop lists of them.
struct TaxRow {
  Str<10> TaxCode;
  Str<30> Description;
};

TEST_F(BrowseList, InPlaceEditWritesTheRowThroughTheChangedRecordCheck) {
  Queue<TaxRow> rows;
  QueueSource<TaxRow> src(rows);
  src.field(&TaxRow::TaxCode).field(&TaxRow::Description);
  db::View view(ARTCODE);
  Window w("P9$EDIT", "Tax Codes");
  w.at(0, 0, 200, 120);
  w.list(kList).at(4, 4, 192, 80).imm().from(src).columns({Col("Code", 40), Col("Description", 120)});
  w.button("?Change", "&Change").at(4, 100, 45, 14);
  // The rates of every code, summed after each load.
  struct Totals : BrowseClass {
    double rates = 0;
    int passes = 0;
    void ResetFromView() override {
      rates = 0;
      ++passes;
      BrowseClass::ResetFromView();
    }
    void TakeRecord() override { rates += ART.TaxRate; }
  } brw;
  brw.TotalsPass = true;
  EditEntryClass editor;
  struct Proc : WindowManager {
    Window& w;
    Totals& brw;
    Queue<TaxRow>& rows;
    QueueSource<TaxRow>& src;
    db::View& view;
    EditEntryClass& editor;
    Proc(Window& w_, Totals& b, Queue<TaxRow>& r, QueueSource<TaxRow>& s, db::View& v, EditEntryClass& e)
        : w(w_), brw(b), rows(r), src(s), view(v), editor(e) {}
    Level Init() override {
      WindowManager::Init();
      brw.Init(kList, src, view, *this, Relate::ARTCODE);
      Open(w);
      brw.AddSortOrder(ART.KEYTAXCODE);
      brw.AddField(ART.TaxCode, rows.buffer().TaxCode);
      brw.AddField(ART.Description, rows.buffer().Description);
      brw.AddEditControl(editor, 2, ART.Description, "@s30");
      brw.EditInPlace = true;
      brw.ChangeControl = w.feq("?Change");
      return Level::Benign;
    }
  } proc(w, brw, rows, src, view, editor);
  Script s;
  s.expectWindow("Tax Codes")
      .run([&] {
        EXPECT_DOUBLE_EQ(brw.rates, 13.5);
        EXPECT_EQ(brw.passes, 1);
      })
      .doubleClick(kList, "TX2")
      .expectFocus("?Edit:Browse:1")
      .type("?Edit:Browse:1", "Metro tax", KEY::None)
      .key(KEY::Down)  // takes the value, edits the row below
      .expectFocus("?Edit:Browse:1")
      .expectRow(kList, 2, {"TX2", "Metro tax"})
      .type("?Edit:Browse:1", "Nothing", KEY::None)
      .key(KEY::Esc)
      .expectFocus(kList)
      .expectRow(kList, 3, {"TX3", "Exempt"})
      .closeWindow();
  runWithScript(s, [&] { proc.Run(); });
  ART.TaxCode = "TX2";
  ASSERT_EQ(Access::ARTCODE.Fetch(ART.KEYTAXCODE), Level::Benign);
  EXPECT_EQ(ART.Description.clip(), "Metro tax");
  ART.TaxCode = "TX3";
  ASSERT_EQ(Access::ARTCODE.Fetch(ART.KEYTAXCODE), Level::Benign);
  EXPECT_EQ(ART.Description.clip(), "Exempt");
}

TEST_F(BrowseList, DropListsOfATableCopyTheChosenCodeAndComboRefusesAnUnknownOne) {
  Queue<TaxRow> dropRows, comboRows;
  QueueSource<TaxRow> dropSrc(dropRows), comboSrc(comboRows);
  dropSrc.field(&TaxRow::TaxCode).field(&TaxRow::Description);
  comboSrc.field(&TaxRow::TaxCode).field(&TaxRow::Description);
  db::View dropView(ARTCODE), comboView(ARTCODE);
  Str<10> shown, typed;
  Str<10> target, comboTarget;
  target = "TX1";
  Window w("P9$DROP", "Tax Code");
  w.at(0, 0, 200, 80);
  w.dropList("?Tax", shown).from(dropSrc).at(4, 4, 80, 10).columns({Col("Code", 40), Col("Description", 80)});
  w.combo("?Combo", typed).from(comboSrc).at(4, 20, 80, 10).columns({Col("Code", 40), Col("Description", 80)});
  w.button("?Close", "Close").at(150, 60, 45, 14);
  FileDropClass fdb;
  FileDropComboClass fdcb;
  struct Proc : WindowManager {
    std::function<void(Proc&)> setup;
    Level Init() override {
      WindowManager::Init();
      setup(*this);
      return Level::Benign;
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == Win->feq("?Close")) POST(EVENT::CloseWindow);
      return WindowManager::TakeAccepted();
    }
  } proc;
  proc.setup = [&](Proc& p) {
    fdb.Init("?Tax", dropSrc, dropView, p, Relate::ARTCODE);
    fdcb.Init("?Combo", comboSrc, comboView, p, Relate::ARTCODE);
    p.Open(w);
    for (FileDropClass* d : {static_cast<FileDropClass*>(&fdb), static_cast<FileDropClass*>(&fdcb)})
      d->AddSortOrder(ART.KEYTAXCODE);
    fdb.AddField(ART.TaxCode, dropRows.buffer().TaxCode);
    fdb.AddField(ART.Description, dropRows.buffer().Description);
    fdb.AddUpdateField(ART.TaxCode, target);
    fdb.SetFilter("ART:TaxRate > 0");  // exempt codes are not offered
    fdcb.AddField(ART.TaxCode, comboRows.buffer().TaxCode);
    fdcb.AddField(ART.Description, comboRows.buffer().Description);
    fdcb.AddUpdateField(ART.TaxCode, comboTarget);
  };
  Script s;
  s.expectWindow("Tax Code")
      .expectText("?Tax", "TX1")  // the entry the target holds
      .run([] { EXPECT_EQ(topWindow()["?Tax"].rowCount(), 2); })
      .choose("?Tax", "TX2")
      .run([&] { EXPECT_EQ(target.clip(), "TX2"); })
      .type("?Combo", "tx3")
      .run([&] { EXPECT_EQ(comboTarget.clip(), "TX3"); })
      .type("?Combo", "ZZ9")
      .expectMessage("The value of Combo must be one of: TX1, TX2, TX3.", "Invalid Value")
      .answer(BUTTON::OK)
      .expectFocus("?Combo")
      .run([&] { EXPECT_EQ(comboTarget.clip(), "TX3") << "a refused value changes nothing"; })
      .press("?Close");
  runWithScript(s, [&] { proc.Run(); });
}

}  // namespace
}  // namespace abcdata
