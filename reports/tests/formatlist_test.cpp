// The format lists as a user works them: the rows of one kind, delete and the owner lock,
// copies, favourites, printing (zero ids, print directly) and the one-row mode.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "reports/tests/formats_company.h"

namespace fmttest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

constexpr const char* kNoFormat =
    "This report cannot be printed without first creating |a 'Report Format' with the desired report "
    "limits.|Press the Insert button to create a report format.";

class FormatListTest : public FormatsTest {};

// Leading blanks are cut so that the text can match a list cell exactly: " 3/05/24" would become
// "3/05/24".
std::string today() {
  std::string t = FORMAT(static_cast<long>(TODAY().value), "@d1");
  t.erase(0, t.find_first_not_of(' '));
  return t;
}

// Duplicate and Favorite are scripted with no message after them, and the two counts check that
// neither wrote a row. Popup choice 2 prints with preview off, so the check inside the script, run
// while the list is still open, shows that the stopped print restored it.
TEST_F(FormatListTest, EmptyListPrintsNothingAndCopiesNothing) {
  Script s;
  s.expectWindow("AR Aging & History Reports")
      .press("?Print")
      .expectMessage(kNoFormat, "No Report Format Selected", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Duplicate")
      .press("?Favorite")
      .key("?Print", KEY::MouseRight)
      .expectPopup()
      .answer(2)
      .expectMessage(kNoFormat)
      .answer(BUTTON::OK)
      .run([] { EXPECT_EQ(GLO.PRINTPREVIEW, 1) << "print directly that ran nothing leaves preview on"; })
      .press("?Close");
  ui::runWithScript(s, [] { BrowseARAgingLimits(); });
  EXPECT_EQ(count("ARLIMITS"), 0);
  EXPECT_EQ(count("MEMLIMIT"), 0);
}

// Zeta is added before Alpha, so Alpha in row 1 proves order by title, not by insertion. The
// Statement row must stay out. Alpha's date is blank because addFormat sets none.
TEST_F(FormatListTest, ShowsItsKindByTitle) {
  addFormat("Posted Invoice Analysis", "Zeta", "XYZ", 0, [] { ARL.ModifyDate = DATE(10, 31, 2015); });
  addFormat("Posted Invoice Analysis", "Alpha");
  addFormat("Statement", "Monthly");
  Script s;
  s.expectWindow("AR Aging & History Reports")
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"Alpha", "ABC", ""})
      .expectRow("?Browse:1", 2, {"Zeta", "XYZ", "10/31/15"})
      .press("?Close");
  ui::runWithScript(s, [] { BrowseARAgingLimits(); });
}

// A delete is refused only when the row is locked, its owner is not the signed-in ABC, and that
// owner is still a user. Each of the last three cases breaks one of these conditions; GONE is
// never passed to addUser.
TEST_F(FormatListTest, DeleteFollowsTheOwnerLock) {
  const struct {
    const char* owner;
    Byte locked;
    bool refused;
  } cases[] = {
      {"XYZ", 1, true},    // another user's lock
      {"GONE", 1, false},  // the owner is no longer a user
      {"ABC", 1, false},   // one's own
      {"XYZ", 0, false},   // not locked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    const Long id = addFormat("Job Status Report", "Weekly", c.owner, c.locked);
    Script s;
    s.expectWindow("Job Status Report").pickRow("?Browse:1", 1).press("?Delete");
    if (c.refused) {
      s.expectMessage("This report is locked and can only be modified or deleted by user XYZ.",
                      "Report Cannot Be Deleted", ICON::Exclamation)
          .answer(BUTTON::OK);
    } else {
      s.expectMessage("Are you sure you want to delete the highlighted record?").answer(BUTTON::Yes);
    }
    s.press("?Close");
    ui::runWithScript(s, [] { BrowseARJobStatLimits(); });
    EXPECT_EQ(count("ARLIMITS", "\"LimitID\" = " + std::to_string(id)), c.refused ? 1 : 0);
    // A refused row outlives its pass. Without this clean-up the second case would find two rows
    // titled Weekly, and row 1 might not be its own.
    company.exec("DELETE FROM \"ARLIMITS\"");
  }
}

TEST_F(FormatListTest, DuplicateHighlightsAnUnlockedCopyOfTheCopier) {
  // Fills the 40 characters the copy's title is held to: "Copy of " takes 8, so 32 of the T's
  // remain. C sorts before T, which puts the copy in row 1.
  const std::string title(40, 'T');
  const Long original = addFormat("Customer List", title, "XYZ", 1, [] { ARL.ReportFormat = "M"; });
  Script s;
  s.expectWindow("Customer Listings")
      .pickRow("?Browse:1", 1)
      .press("?Duplicate")
      .expectRows("?Browse:1", 2)
      .expectSelected("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"Copy of " + std::string(32, 'T'), "ABC", today()})
      .press("?Close");
  ui::runWithScript(s, [] { BrowseARCustomerListLimits(); });
  // The copy drops the lock and the owner XYZ but keeps report format M. Excluding the original id
  // makes sure that a new row is counted.
  EXPECT_EQ(count("ARLIMITS", "\"Locked\" = 0 AND \"UserID\" = 'ABC' AND \"ReportFormat\" = 'M' AND \"LimitID\" <> " +
                                  std::to_string(original)),
            1);
}

TEST_F(FormatListTest, FavouriteIsAddedOnce) {
  addFormat("As Of Invoice Analysis", "Year End");
  Script s;
  s.expectWindow("AR Open AS-OF Report")
      .pickRow("?Browse:1", 1)
      .press("?Favorite")
      .expectMessage("This report has now been added to your Favorite Report list", "Report Added")
      .answer(BUTTON::OK)
      .press("?Favorite")
      .expectBeep(ui::SOUND::SystemExclamation)
      .expectMessage("This report has already been added to your Favorite Report list.", "Report Already Added",
                     ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Close");
  ui::runWithScript(s, [] { BrowseARAsOfLimits(); });
  // The favourite is stored under a different report name from the format row's 'As Of Invoice
  // Analysis', so the filter must use that one.
  EXPECT_EQ(count("MEMLIMIT", "\"ReportName\" = 'A/R Open AS-OF Report' AND \"ReportTitle\" = 'Year End'"), 1);
}

TEST_F(FormatListTest, PrintGivesAZeroIdOneAndPrintsDirectlyOnRequest) {
  // Plain SQL gives the row exactly id 0, the case under test; addFormat sets no id itself.
  company.exec(
      "INSERT INTO \"ARLIMITS\" (\"LimitID\", \"Report\", \"ReportTitle\", \"UserID\", \"TradeInvoices\") VALUES (0, "
      "'Statement', 'Old', 'ABC', 1)");
  kindWithStandIn(FormatKindId::Statement);
  // Starts at a value other than zero, so the "0.00" recorded below proves a reset before the
  // report ran.
  DECIMALVARIABLE = 7;
  Script s;
  s.expectWindow("Customer Statements")
      .pickRow("?Browse:1", 1)
      .press("?Print")
      .key("?Print", KEY::MouseRight)
      .expectPopup("[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default "
                   "Printer|[~cross.ico]Cancel")
      .answer(2)
      .key("?Print", KEY::MouseRight)
      .expectPopup()
      .answer(3)
      .press("?Close");
  ui::runWithScript(s, [&] { runFormatList(testList); });
  // Print and popup choice 2 each run the report, while choice 3 cancels and adds nothing. The
  // assert ends the test before the indexes below could read past the end.
  ASSERT_EQ(runs().size(), 2u);
  EXPECT_EQ(count("ARLIMITS", "\"LimitID\" = 0"), 0);
  EXPECT_EQ(count("ARLIMITS", "\"LimitID\" = " + runs()[0].filter), 1) << "the run names the new id";
  EXPECT_EQ(runs()[0].preview, 1);
  EXPECT_EQ(runs()[0].emailFlag, 1);
  EXPECT_EQ(runs()[0].decimal, "0.00");
  EXPECT_EQ(runs()[1].filter, runs()[0].filter);
  EXPECT_EQ(runs()[1].preview, 0) << "printed without preview";
  EXPECT_EQ(GLO.PRINTPREVIEW, 1) << "and preview is back on";
}

// The row belongs to this list's kind, yet its type X leads to no report: Close follows Print
// directly, with no message expected between them.
TEST_F(FormatListTest, AgingFormatOfAnotherTypePrintsNothing) {
  addFormat("Posted Invoice Analysis", "Odd", "ABC", 0, [] { ARL.ReportType = "X"; });
  Script s;
  s.expectWindow("AR Aging & History Reports").pickRow("?Browse:1", 1).press("?Print").press("?Close");
  ui::runWithScript(s, [] { BrowseARAgingLimits(); });
  EXPECT_EQ(GLO.PRINTPREVIEW, 1);
}

TEST_F(FormatListTest, OneRowModeShowsTheOneFormat) {
  addFormat("Posted Invoice Analysis", "First");
  const Long second = addFormat("Posted Invoice Analysis", "Second");
  const Long statement = addFormat("Statement", "Other kind");
  // A nonzero id narrows the list to that row; the 0 from SetUp gives the other tests the full
  // list.
  GlobalReportLimit = static_cast<ULong>(second);
  Script s;
  s.expectWindow("AR Aging & History Reports")
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"Second", "ABC", ""})
      .expect("?Insert", PROP::Hide, true)
      .expect("?Delete", PROP::Hide, true)
      .expect("?Favorite", PROP::Hide, true)
      .press("?Close");
  ui::runWithScript(s, [] { BrowseARAgingLimits(); });
  EXPECT_EQ(GlobalReportLimit, static_cast<ULong>(second));
  // This id exists but belongs to the Statement kind, so no row may show: the kind still filters
  // in one-row mode.
  GlobalReportLimit = static_cast<ULong>(statement);
  Script other;
  other.expectWindow("AR Aging & History Reports").expectRows("?Browse:1", 0).press("?Close");
  ui::runWithScript(other, [] { BrowseARAgingLimits(); });
}

// Only the title is typed, so the E, B and P checked at the end are values the form supplied
// itself.
TEST_F(FormatListTest, InsertSavesANewFormatThroughItsForm) {
  Script s;
  s.expectWindow("Invoice Proof Listing")
      .press("?Insert")
      .expectWindow("Adding an Invoice Proof Listing  (New)")
      .type("?ARL:ReportTitle", "Weekly Proof")
      .press("?OK")
      .expectWindow("Invoice Proof Listing")
      .expectRow("?Browse:1", 1, {"Weekly Proof", "ABC", today()})
      .press("?Close");
  ui::runWithScript(s, [] { BrowseARProofLimits(); });
  EXPECT_EQ(count("ARLIMITS",
                  "\"Report\" = 'Invoice Proof Listing' AND \"PrintOrder\" = 'E' AND \"InvoiceType\" = "
                  "'B' AND \"Orientation\" = 'P'"),
            1);
}

}  // namespace
}  // namespace fmttest
