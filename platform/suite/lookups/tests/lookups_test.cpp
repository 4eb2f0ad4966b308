// The suite's look-ups over a real company, driven as a user drives them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/abc/data.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;

// The id that the look-up window gives its list. The job list of SELECTJOBBYNAME is another window
// and is addressed as "?List".
constexpr const char* kList = "?Browse:1";

struct Account {
  const char* number;
  const char* description;
  const char* type;
};
// Kept in account order, so an account's place here is its row in the unfiltered list: "1200" is
// row 3 and "4100" row 7. The lower-case "i" of 4100 is there for the test that types compare
// without regard to case, and 9999 has a type that none of the tested kinds takes.
const std::vector<Account> kAccounts = {
    {"1010", "Operating Checking", "C"}, {"1020", "Payroll Checking", "C"},   {"1200", "Accounts Receivable", "R"},
    {"1210", "Retention Receivable", "R"}, {"2000", "Accounts Payable", "L"}, {"4000", "Contract Income", "I"},
    {"4100", "Time and Material Income", "i"}, {"4800", "Finance Charge Income", "I"}, {"9999", "Suspense", "X"},
};

class Lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/crv-lookups-XXXXXX";
    // mkdtemp writes the real name over the X's, so tmpl must be a writable array. dir_ is set
    // only after it succeeds; TearDown takes an empty dir_ as nothing to remove.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    registerDataTables();
    abc::GlobalErrors = &errors_;
    db::setDatabase("sqlite:" + dir_ + "/company.db");
    db::setDataFolder(dir_);
    ASSERT_TRUE(db::ensureSchema()) << ERROR();
    // These globals outlive a test. Both hand-off fields steer which rows a look-up offers, so a
    // value left by an earlier test would change the row counts.
    GLOBALREQUEST = GLOBALRESPONSE = 0;
    ReportFilter = "";
    JOBFIELD = "";
    for (const Account& a : kAccounts) {
      db::CLEAR(GLMASTER);
      GLM.Account = a.number;
      GLM.Description = a.description;
      GLM.AccountType = a.type;
      add(GLMASTER);
    }
    // Bin "A1" exists in both locations, so a list of two rows for MAIN shows that the location
    // was compared and not just the bin.
    for (auto [loc, bin, desc] : {std::tuple{"MAIN", "A1", "Aisle one"}, std::tuple{"MAIN", "B2", "Back room"},
                                  std::tuple{"YARD", "A1", "Yard front"}, std::tuple{"YARD", "Z9", "Yard back"}}) {
      db::CLEAR(INBIN);
      INBN.LocationID = loc;
      INBN.BinID = bin;
      INBN.Description = desc;
      add(INBIN);
    }
    // The item lies in MAIN / B2 alone: the area list must show 42.00 there and 0.00 for A1.
    db::CLEAR(INITEM);
    INI.ItemID = "BOLT-10";
    INI.LocationID = "MAIN";
    INI.BinID = "B2";
    INI.QuantityOnHand = Decimal(42);
    add(INITEM);
    for (auto [job, code, desc] : {std::tuple{"J100", "01-100", "Site work"}, std::tuple{"J100", "03-300", "Concrete"},
                                   std::tuple{"J200", "02-200", "Demolition"}}) {
      db::CLEAR(JCCOST);
      JCC.RecordID = std::string(job) + code;
      JCC.JobID = job;
      JCC.CostCode = code;
      JCC.CostType = "M";
      JCC.Description = desc;
      add(JCCOST);
    }
    // Each add leaves its row in the table's buffer, and a look-up starts at the value the buffer
    // holds. Cleared, a test starts from the top of the list unless it sets a value itself.
    db::CLEAR(GLMASTER);
    db::CLEAR(INBIN);
    db::CLEAR(JCCOST);
  }
  void TearDown() override {
    // The connection goes before the folder that holds its database file, and GlobalErrors is
    // nulled before errors_, which it points to, is destroyed with the fixture.
    db::closeConnection();
    abc::GlobalErrors = nullptr;
    ReportFilter = "";
    JOBFIELD = "";
    RXQUEUE.FREE();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Opens and closes the table around each row, so the look-up under test has to open it itself. A
  // failed ASSERT here returns from add() only: it marks the test as failed, but SetUp goes on.
  static void add(db::File& f) {
    ASSERT_TRUE(db::OPEN(f)) << ERROR();
    ASSERT_TRUE(db::ADD(f)) << ERROR();
    db::CLOSE(f);
  }
  // Runs a look-up for a selection, as the module's forms call it.
  static Long select(Script& s, void (*lookup)()) {
    // The look-ups return nothing, so the outcome is read from GLOBALRESPONSE once the scripted
    // run is over.
    runWithScript(s, [lookup] {
      GLOBALREQUEST = SelectRecord;
      lookup();
    });
    return GLOBALRESPONSE;
  }

  std::string dir_;
  abc::ErrorClass errors_;
};

// The typed keys add up in the locator: "4" alone would fit 4000, while "41" first fits 4100, the
// seventh row. The type is checked although it is no typed text, because the caller relies on the
// whole record being in the buffer.
TEST_F(Lookups, TypingLocatesAndSelectLeavesTheWholeRowInTheBuffer) {
  GLM.Account = "1200";  // the caller's current account: the list starts there
  Script s;
  s.expectWindow("Select a G/L Account")
      .expectRows(kList, 9)
      .expectSelected(kList, 3)
      .expect("?Select", PROP::Hide, false)
      .key(kList, '4')
      .key(kList, '1')
      .expectText("?Locator", "41")
      .expectSelected(kList, 7)
      .press("?Select");
  EXPECT_EQ(select(s, BROWSEGLMASTER), RequestCompleted);
  EXPECT_EQ(GLM.Account.clip(), "4100");
  EXPECT_EQ(GLM.Description.clip(), "Time and Material Income");
  EXPECT_EQ(GLM.AccountType.clip(), "i");
}

// Picking a row and moving down both load other records into the buffer. The description typed by
// the caller is in no table, so it can only come back from the copy taken before the window
// opened.
TEST_F(Lookups, CloseCancelsAndGivesTheCallerItsBufferBack) {
  GLM.Account = "1200";
  GLM.Description = "typed by the caller";
  Script s;
  s.expectWindow("Select a G/L Account").pickRow(kList, "Contract Income").key(kList, KEY::Down).press("?Close");
  EXPECT_EQ(select(s, BROWSEGLMASTER), RequestCancelled);
  EXPECT_EQ(GLM.Account.clip(), "1200");
  EXPECT_EQ(GLM.Description.clip(), "typed by the caller");
}

TEST_F(Lookups, DoubleClickSelectsAndOutsideSelectModeTheSelectButtonIsHidden) {
  Script s;
  s.expectWindow("Select a G/L Account").doubleClick(kList, "Suspense");
  EXPECT_EQ(select(s, BROWSEGLMASTER), RequestCompleted);
  EXPECT_EQ(GLM.Account.clip(), "9999");

  Script browse;
  browse.expectWindow("Select a G/L Account").expect("?Select", PROP::Hide, true).press("?Close");
  runWithScript(browse, [] {
    GLOBALREQUEST = 0;
    BROWSEGLMASTER();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

// The third filter is in lower case and ends with a blank, and must still be recognised. Each case
// picks its last row, so for Income row 3 must leave 4800 in the buffer.
TEST_F(Lookups, ReportFilterKindsOfferOnlyThatAccountType) {
  struct Case {
    const char* filter;
    const char* caption;
    std::vector<std::string> accounts;
  };
  const std::vector<Case> cases = {
      // The type compares without regard to case.
      {"Income Accounts", "Select a G/L Account (Income)", {"4000", "4100", "4800"}},
      {"Receivable Accounts", "Select a G/L Account (Receivable)", {"1200", "1210"}},
      {"checking accounts ", "Select a G/L Account (Checking)", {"1010", "1020"}},
      // Other hand-offs left in ReportFilter do not narrow the list.
      {"ARDetB", "Select a G/L Account", {"1010", "1020", "1200", "1210", "2000", "4000", "4100", "4800", "9999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ReportFilter = c.filter;
    // Without this the list would start at the account the previous case selected.
    db::CLEAR(GLMASTER);
    Script s;
    s.expectWindow(c.caption).expectRows(kList, static_cast<int>(c.accounts.size()));
    for (std::size_t i = 0; i < c.accounts.size(); ++i) {
      // The step runs later, inside select(), when the loop is over: i is captured by value for
      // that reason, while c still lives. Rows count from 1, the vector from 0.
      s.run([&, i] { EXPECT_EQ(topWindow()[kList].row(static_cast<int>(i) + 1).cells[0].value.toString(), c.accounts[i]); });
    }
    s.pickRow(kList, static_cast<int>(c.accounts.size())).press("?Select");
    EXPECT_EQ(select(s, BROWSEGLMASTER), RequestCompleted);
    EXPECT_EQ(GLM.Account.clip(), c.accounts.back());
  }
}

TEST_F(Lookups, AreasOfTheLocationInJobfieldWithTheItemsQuantity) {
  JOBFIELD = "MAIN";
  ReportFilter = "BOLT-10";
  Script s;
  s.expectWindow("Select an Area for Item BOLT-10")
      .expectRows(kList, 2)
      .expectRow(kList, 1, {"A1", "MAIN", "Aisle one", "0.00"})
      .expectRow(kList, 2, {"B2", "MAIN", "Back room", "42.00"})
      .key(kList, 'B')
      .expectSelected(kList, 2)
      .press("?Select");
  EXPECT_EQ(select(s, BROWSEINBINQ), RequestCompleted);
  EXPECT_EQ(INBN.LocationID.clip(), "MAIN");
  EXPECT_EQ(INBN.BinID.clip(), "B2");

  // A JOBFIELD left by another hand-off names no location: every area is offered.
  JOBFIELD = "ARRcptB";
  // No area has this location, and the window leaves out a range that no row falls in, so all four
  // areas show instead of an empty list.
  Script all;
  all.expectWindow("Select an Area").expectRows(kList, 4).press("?Close");
  EXPECT_EQ(select(all, BROWSEINBIN), RequestCancelled);
}

// Both codes of J100 begin with "0", so the first key cannot tell them apart; the second makes it
// "03" and moves to row 2. The code of J200 must not be among the rows.
TEST_F(Lookups, CostCodesOfTheJobInJobfield) {
  JOBFIELD = "J100";
  Script s;
  s.expectWindow("Select a Cost Code for Job J100")
      .expectRows(kList, 2)
      .key(kList, '0')
      .key(kList, '3')
      .expectSelected(kList, 2)
      .press("?Select");
  EXPECT_EQ(select(s, BROWSEJCCOST), RequestCompleted);
  EXPECT_EQ(JCC.CostCode.clip(), "03-300");
  EXPECT_EQ(JCC.Description.clip(), "Concrete");
}

TEST_F(Lookups, SelectJobByNamePicksALineOfRxqueueAtTheGivenPlace) {
  RXQUEUE.FREE();
  for (const char* line : {"J100 - Harbor Plaza", "J210 - Harbor View Homes", "J300 - Harborside Dock"}) {
    RXQ.Line = line;
    RXQUEUE.ADD();
  }
  // One number carries the window's position: the whole part is the x, 125, and the three decimals
  // are the y, 240.
  GLO.INCREMENT = 125.240;
  Script s;
  s.expectWindow("Select a Job")
      .expect(PROP::Xpos, 125)
      .expect(PROP::Ypos, 240)
      .expectRows("?List", 3)
      .pickRow("?List", "J210 - Harbor View Homes")
      .press("?Select");
  EXPECT_EQ(select(s, SELECTJOBBYNAME), RequestCompleted);
  EXPECT_EQ(RXQ.Line.clip(), "J210 - Harbor View Homes");

  // A row is highlighted before Close is pressed, to show that a highlight alone is no choice.
  Script closed;
  closed.expectWindow("Select a Job").pickRow("?List", 3).press("?Close");
  EXPECT_EQ(select(closed, SELECTJOBBYNAME), RequestCancelled);
  EXPECT_EQ(RXQ.Line.clip(), "") << "a blank line tells the caller nothing was chosen";
}

// The module knows these windows only by their names, so a procedure missing from the suite's
// table would show up at run time and not in the build. One of them is opened by name as well, to
// prove that the entry leads to a window.
TEST_F(Lookups, TheModuleOpensThemByName) {
  for (const char* name : {"BROWSETAXCODES", "BROWSEGLMASTER", "BROWSEGLFISCAL", "BROWSEAPVENDOR", "BROWSEPREMP",
                           "BROWSEINMASTER", "BROWSEINLOC", "BROWSEINBIN", "BROWSEINBINQ", "BROWSEJCCOST",
                           "BROWSEJCHEADER", "SELECTJOBBYNAME", "BROWSEEQHEADER"}) {
    EXPECT_NE(abc::findProcedure(name), nullptr) << name;
  }
  Script s;
  s.expectWindow("Select a Sales Tax Code").press("?Close");
  runWithScript(s, [] {
    GLOBALREQUEST = SelectRecord;
    EXPECT_TRUE(abc::openProcedure("BROWSETAXCODES"));
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

}  // namespace
