// The rules of saved report formats: each kind's defaults, the aging-period texts, owner and
// lock, copies, favourites, the zero-id repair and the item lists of a format.
#include "frame/formats/reportformat.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/ar/memlimit.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "reports/statements/statements.h"
#include "reports/tests/formats_company.h"

namespace crv::ar {
namespace {

using ui::Script;

// Checks the format rules through the shared ARL record buffer: a test fills or loads a row there,
// calls one rule, then reads the buffer or counts stored rows. Functions such as duplicateFormat,
// addFavourite and giveFormatAnId take no row argument, so the right row must be loaded first.
// Where stored data matters, the row is loaded again after the call, so that a change left only in
// the buffer cannot pass.
class ReportFormatTest : public fmttest::FormatsTest {
 protected:
  // A list row belongs to a format by Owner and LimitID together; the number alone is not enough,
  // since another owner may use the same one.
  static void addItem(const std::string& owner, Long limitId, const std::string& field, Long value) {
    TestCompany::add(LIMLIST, [&] {
      LL.Owner = owner;
      LL.LimitID = limitId;
      LL.FieldName = field;
      LL.NumericValue = value;
    });
  }
};

// ---- defaults of each kind, as a new row and Load Defaults set them

struct DefaultsCase {
  // The cases below fill these members by position, so a member added or moved here shifts the
  // values in each row of the table.
  FormatKindId kind;
  std::string report, printOrder, reportFormat, customerType, labelFormat, invoiceType, statementProcess;
  int trade, tmBillings, progress, invoiceReceipts, tmReceipts, progressReceipts, changeOrders, retentionInvoices;
  int sortDetail, separateByJob, historicalAging;
  Long barColor;
  bool dateToday;
};

TEST_F(ReportFormatTest, EachKindPrimesItsDefaults) {
  // A period other than zero lets the check on HistoricalFP tell the as-of kind, which takes it
  // over as 7, from the others, which leave 0.
  CURRENTFISCALPERIOD = 7;
  const DefaultsCase cases[] = {
      {FormatKindId::AsOf,
       "As Of Invoice Analysis",
       "I",
       "D",
       "A",
       "User",
       "",
       "",
       1,
       1,
       1,
       1,
       0,
       1,
       0,
       0,
       1,
       0,
       1,
       kDefaultBarColor,
       false},
      {FormatKindId::JobStatus,
       "Job Status Report",
       "",
       "",
       "",
       "",
       "",
       "",
       0,
       1,
       1,
       0,
       1,
       1,
       1,
       0,
       0,
       1,
       0,
       kDefaultBarColor,
       true},
      {FormatKindId::Statement, "Statement", "N", "", "", "", "", "U", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
      {FormatKindId::CustomerList,
       "Customer List",
       "I",
       "N",
       "",
       "",
       "",
       "",
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false},
      {FormatKindId::Aging,
       "Posted Invoice Analysis",
       "I",
       "D",
       "A",
       "User",
       "",
       "",
       1,
       1,
       1,
       1,
       0,
       1,
       0,
       1,
       1,
       0,
       0,
       kDefaultBarColor,
       false},
      {FormatKindId::Proof,
       "Invoice Proof Listing",
       "E",
       "",
       "",
       "",
       "B",
       "",
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false},
  };
  for (const DefaultsCase& c : cases) {
    SCOPED_TRACE(c.report);
    // The row starts out with leftovers. Id and title must survive, while the lock, the customer
    // limit and the orientation must be wiped, which a blank starting row could not show.
    db::CLEAR(ARL);
    ARL.LimitID = 55;
    ARL.ReportTitle = "Kept Title";
    ARL.Locked = 1;
    ARL.CustomerTo = 99;
    ARL.Orientation = "L";
    // The last argument keeps the title, as when defaults are loaded into an existing format; the
    // call after the loop omits it.
    primeFormatDefaults(formatKind(c.kind), "ABC", true);
    EXPECT_EQ(ARL.LimitID, 55);
    EXPECT_EQ(ARL.ReportTitle.clip(), "Kept Title");
    EXPECT_EQ(ARL.Report.clip(), c.report);
    EXPECT_EQ(ARL.UserID.clip(), "ABC");
    EXPECT_EQ(ARL.Locked, 0);
    EXPECT_EQ(ARL.CustomerTo, 0);
    EXPECT_TRUE(ARL.Orientation.blank());
    EXPECT_EQ(ARL.PrintOrder.clip(), c.printOrder);
    EXPECT_EQ(ARL.ReportFormat.clip(), c.reportFormat);
    EXPECT_EQ(ARL.CustomerType.clip(), c.customerType);
    EXPECT_EQ(ARL.LabelFormat.clip(), c.labelFormat);
    EXPECT_EQ(ARL.InvoiceType.clip(), c.invoiceType);
    EXPECT_EQ(ARL.StatementProcess.clip(), c.statementProcess);
    EXPECT_EQ(ARL.TradeInvoices, c.trade);
    EXPECT_EQ(ARL.TMBillings, c.tmBillings);
    EXPECT_EQ(ARL.ProgressBillings, c.progress);
    EXPECT_EQ(ARL.InvoiceReceipts, c.invoiceReceipts);
    EXPECT_EQ(ARL.TMReceipts, c.tmReceipts);
    EXPECT_EQ(ARL.ProgressBillingReceipts, c.progressReceipts);
    EXPECT_EQ(ARL.ChangeOrders, c.changeOrders);
    EXPECT_EQ(ARL.SelectedInvoices, c.retentionInvoices);
    EXPECT_EQ(ARL.SortDetailByJob, c.sortDetail);
    EXPECT_EQ(ARL.SeparateByJob, c.separateByJob);
    EXPECT_EQ(ARL.HistoricalAging, c.historicalAging);
    EXPECT_EQ(ARL.BarColor, c.barColor);
    EXPECT_EQ(ARL.DateFrom, c.dateToday ? TODAY() : Date(0));
    EXPECT_EQ(ARL.HistoricalFP, c.kind == FormatKindId::AsOf ? 7 : 0);
  }
  // The buffer still holds "Kept Title" from the last pass, so a blank title here proves that it
  // was cleared.
  primeFormatDefaults(formatKind(FormatKindId::Proof), "ABC");
  EXPECT_TRUE(ARL.ReportTitle.blank()) << "a new row starts without a title";
}

TEST_F(ReportFormatTest, KindsAreFoundByTheirReportText) {
  for (FormatKindId id : {FormatKindId::AsOf, FormatKindId::JobStatus, FormatKindId::Statement,
                          FormatKindId::CustomerList, FormatKindId::Aging, FormatKindId::Proof}) {
    const FormatKind& k = formatKind(id);
    // Trailing blanks must not matter, as text taken from a record field can be padded.
    ASSERT_NE(formatKindOf(std::string(k.report) + "   "), nullptr);
    EXPECT_EQ(formatKindOf(k.report)->id, id);
  }
  // An unknown text gives null and no fallback kind, so a caller has to test the result before
  // using it.
  EXPECT_EQ(formatKindOf("Sales Tax Report"), nullptr);
  EXPECT_TRUE(formatKind(FormatKindId::Proof).favourite.empty());
  EXPECT_FALSE(formatKind(FormatKindId::Proof).defaultsClearItemLists);
}

TEST_F(ReportFormatTest, AgingReportFollowsTheReportType) {
  const FormatKind& aging = formatKind(FormatKindId::Aging);
  const struct {
    const char* type;
    std::string_view report;
  } cases[] = {{"A", "PrintARAging"}, {"H", "PrintARHistory"}, {"X", ""}, {"", ""}};
  // reportFor takes no argument and reads the type from ARL, so the type is set before each call.
  // An unknown or blank type yields an empty name.
  for (const auto& c : cases) {
    ARL.ReportType = c.type;
    EXPECT_EQ(aging.reportFor(), c.report) << c.type;
  }
}

TEST_F(ReportFormatTest, AgingPeriodTexts) {
  // Each period starts one day after the limit before it: 30 and 60 give "31-60", and the last
  // limit, 120, opens "121+". The first text is fixed. Limits of zero are not treated specially,
  // hence "1-0" and "1+".
  const struct {
    int n[4];
    std::array<std::string, 6> texts;
  } cases[] = {
      {{30, 60, 90, 120}, {"User", "1-30", "31-60", "61-90", "91-120", "121+"}},
      {{15, 30, 45, 60}, {"User", "1-15", "16-30", "31-45", "46-60", "61+"}},
      {{0, 0, 0, 0}, {"User", "1-0", "1-0", "1-0", "1-0", "1+"}},
  };
  for (const auto& c : cases) EXPECT_EQ(agingPeriodTexts(c.n[0], c.n[1], c.n[2], c.n[3]), c.texts);
}

TEST_F(ReportFormatTest, CopyTitles) {
  // A copied title is cut to 40 characters: the prefix takes 8, so 32 of the 40 T's remain.
  // Trailing blanks are dropped, but the prefix keeps its own blank when the title is empty.
  const struct {
    std::string title, copy;
  } cases[] = {
      {"Monthly Aging", "Copy of Monthly Aging"},
      {"", "Copy of "},
      {std::string(40, 'T'), "Copy of " + std::string(32, 'T')},
      {"Trailing   ", "Copy of Trailing"},
  };
  for (const auto& c : cases) EXPECT_EQ(copyTitle(c.title), c.copy) << c.title;
}

TEST_F(ReportFormatTest, OwnerAndLock) {
  // The two answers part only where the owner no longer exists: the format stays read-only for
  // others, yet can be deleted, so a departed user's lock does not keep it forever. The padded
  // owner in the last row must still count as the same user.
  const struct {
    const char* owner;
    Byte locked;
    const char* user;
    bool against;
    bool deleteRefused;
  } cases[] = {
      {"ABC", 1, "ABC", false, false},  // one's own
      {"XYZ", 1, "ABC", true, true},    // another user who exists
      {"XYZ", 0, "ABC", false, false},  // not locked
      {"", 1, "ABC", false, false},     // no owner: locked against nobody
      {"GONE", 1, "ABC", true, false},  // owner no longer a user: still read-only, deletable
      {"ABC       ", 1, "ABC", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + "/" + c.user);
    db::CLEAR(ARL);
    ARL.UserID = c.owner;
    ARL.Locked = c.locked;
    EXPECT_EQ(lockedAgainst(ARL, c.user), c.against);
    EXPECT_EQ(deleteRefusedByLock(ARL, c.user), c.deleteRefused);
  }
  EXPECT_EQ(lockMessage("XYZ       "), "This report is locked and can only be modified or deleted by user XYZ.");
}

TEST_F(ReportFormatTest, DuplicateMakesAnUnlockedCopyOwnedByTheCopier) {
  // Owner, lock and a full-length title all differ from what the copy should get, while the
  // customer limits should carry over unchanged.
  const Long original = addFormat("Statement", std::string(40, 'S'), "XYZ", 1, [] {
    ARL.SelectedCustomers = 2;
    ARL.CustomerFrom = 10;
  });
  addItem("ARLimits", original, "CustomerID", 12);
  // duplicateFormat copies whatever row is in the buffer and leaves the buffer on the new row,
  // which is where the copy's id is read from.
  ASSERT_TRUE(load(original));
  ASSERT_TRUE(duplicateFormat("ABC"));
  const Long copy = ARL.LimitID;
  EXPECT_NE(copy, original);
  ASSERT_TRUE(load(copy));
  EXPECT_EQ(ARL.Report.clip(), "Statement");
  EXPECT_EQ(ARL.ReportTitle.clip(), "Copy of " + std::string(32, 'S'));
  EXPECT_EQ(ARL.UserID.clip(), "ABC");
  EXPECT_EQ(ARL.Locked, 0);
  EXPECT_EQ(ARL.ModifyDate, TODAY());
  EXPECT_EQ(ARL.SelectedCustomers, 2);
  EXPECT_EQ(ARL.CustomerFrom, 10);
  EXPECT_EQ(company.count("LIMLIST", "\"LimitID\" = " + std::to_string(copy)), 0) << "item lists stay behind";
  EXPECT_EQ(company.count("LIMLIST", "\"LimitID\" = " + std::to_string(original)), 1);
}

TEST_F(ReportFormatTest, FavouriteIsAddedOncePerUser) {
  const Long id = addFormat("Posted Invoice Analysis", "Aging by Job");
  // The favourite takes its title and id from the loaded row. The user is part of what makes it a
  // duplicate, so three calls leave two rows.
  ASSERT_TRUE(load(id));
  const FormatKind& aging = formatKind(FormatKindId::Aging);
  EXPECT_EQ(addFavourite(aging, "ABC"), FavouriteResult::Added);
  EXPECT_EQ(addFavourite(aging, "ABC"), FavouriteResult::AlreadyThere);
  EXPECT_EQ(addFavourite(aging, "XYZ"), FavouriteResult::Added);
  EXPECT_EQ(company.count("MEMLIMIT"), 2);
  // The stored ReportName is the wording of the kind, not the "Posted Invoice Analysis" held in
  // the format's Report field.
  EXPECT_EQ(company.count("MEMLIMIT",
                          "\"UserID\" = 'ABC' AND \"LimitFile\" = 'ARLimits' AND \"ReportName\" = "
                          "'A/R Aging/History Report' AND \"ReportTitle\" = 'Aging by Job' AND \"LimitID\" = " +
                              std::to_string(id)),
            1);
}

TEST_F(ReportFormatTest, ZeroIdIsRenumberedInPlace) {
  // Plain SQL puts the zero id into the table directly, since addFormat returns an id and does not
  // accept one.
  company.exec("INSERT INTO \"ARLIMITS\" (\"LimitID\", \"Report\", \"ReportTitle\") VALUES (0, 'Statement', 'Zero')");
  ASSERT_TRUE(load(0));
  ASSERT_TRUE(giveFormatAnId());
  const Long id = ARL.LimitID;
  EXPECT_NE(id, 0);
  // Still one row, so the id was changed on the row itself and no zero-id row stayed behind.
  EXPECT_EQ(company.count("ARLIMITS"), 1);
  ASSERT_TRUE(load(id));
  EXPECT_EQ(ARL.ReportTitle.clip(), "Zero");
  EXPECT_EQ(formatFilter(static_cast<ULong>(id)), std::to_string(id));
}

TEST_F(ReportFormatTest, DeleteItemListsTakesOnlyTheFormatsRows) {
  const Long mine = addFormat("Customer List", "Mine");
  const Long other = addFormat("Customer List", "Other");
  // One row for each of four list fields, to show that deletion is not tied to a single field.
  for (const char* field : {"CustomerID", "JobID", "ARCustUD", "JCHeaderUD"}) addItem("ARLimits", mine, field, 1);
  addItem("ARLimits", other, "CustomerID", 1);
  // Same id under another owner: of the six rows, this one and the other format's must be the two
  // left.
  addItem("CMGroup", mine, "CustomerID", 1);
  deleteItemLists(static_cast<ULong>(mine));
  EXPECT_EQ(company.count("LIMLIST", "\"Owner\" = 'ARLimits' AND \"LimitID\" = " + std::to_string(mine)), 0);
  EXPECT_EQ(company.count("LIMLIST"), 2);
}

// Running a format: the id in ReportFilter, the statement run's hand-offs.
TEST_F(ReportFormatTest, RunningAFormatHandsOverItsId) {
  // While this object lives the statement procedure counts as unavailable, so the run ends in the
  // message the script answers and no statements are printed.
  const abc::HiddenProcedure real("PrintARStatementServer");
  const Long id = addFormat("Statement", "Monthly");
  ASSERT_TRUE(load(id));
  // Set in the buffer only and not saved, so the run has to take it from there to raise
  // EmailStatementsFlag.
  ARL.TradeInvoices = 1;
  // A value other than zero, so that the reset by the run can be seen.
  DECIMALVARIABLE = 5;
  Script s;
  s.expectMessage(std::string(abc::kProcedureNotAvailable)).answer(ui::BUTTON::OK);
  ui::runWithScript(s, [] { EXPECT_TRUE(runFormatReport(formatKind(FormatKindId::Statement))); });
  EXPECT_EQ(ReportFilter.clip(), std::to_string(id));
  EXPECT_EQ(EmailStatementsFlag, 1);
  EXPECT_EQ(Decimal(DECIMALVARIABLE), Decimal(0));
  // No report belongs to type "Z", so the run returns false.
  ARL.ReportType = "Z";
  EXPECT_FALSE(runFormatReport(formatKind(FormatKindId::Aging)));
}

}  // namespace
}  // namespace crv::ar
