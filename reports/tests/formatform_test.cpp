// The format forms as a user works them: OK, Cancel and Save and Print on new and existing
// formats, the owner lock (in the window and on save), Load Defaults, and each kind's own
// defaults and rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/ui/script.h"
#include "reports/tests/formats_company.h"

namespace fmttest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

// Numbers go as plain text into the SQL conditions and into the fields a script types or reads, so
// 12 becomes "12" with no digit grouping.
std::string id(Long v) { return std::to_string(v); }

class FormatFormTest : public FormatsTest {};

// A new format can already own rows in LIMLIST before it is saved, because its id is known while
// the form is open. Cancel therefore has two tables to clear, and the test counts both.
TEST_F(FormatFormTest, CancelOfANewFormatLeavesNothing) {
  kindWithStandIn(FormatKindId::Aging);
  Script s;
  s.expectWindow("Adding an AR Aging Report  (New)")
      .type("?ARL:ReportTitle", "Never saved")
      // What the customer-list editor writes for the reserved id meanwhile.
      .run([] { addItem(ARL.LimitID, "CustomerID", 12); })
      .press("?Cancel");
  runForm(s, InsertRecord);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(count("ARLIMITS"), 0);
  // The callback put customer 12 on the list under the form's id; a row left here would belong to
  // a format that does not exist.
  EXPECT_EQ(count("LIMLIST"), 0);
}

// The first Save and Print writes the row and turns the form from adding to changing, which the
// new caption shows. The second one then updates that row instead of inserting another, and the
// ModifyDate stays 0 until OK.
TEST_F(FormatFormTest, SaveAndPrintOnANewFormatSavesItOnceAndOKStampsIt) {
  kindWithStandIn(FormatKindId::JobStatus);
  Script s;
  s.expectWindow("Adding a Job Status Report  (New)")
      .type("?ARL:ReportTitle", "Jobs")
      .press("?SavePrint")
      .run([this] {
        // ASSERT leaves the callback alone, not the test, but it keeps runs()[0] from being read
        // on an empty list.
        ASSERT_EQ(runs().size(), 1u);
        EXPECT_EQ(count("ARLIMITS", "\"LimitID\" = " + runs()[0].filter + " AND \"ModifyDate\" = 0"), 1)
            << "written, not stamped";
      })
      .expectWindow("Changing a Job Status Report  (Jobs)")
      .press("?SavePrint")
      .press("?OK");
  runForm(s, InsertRecord);
  ASSERT_EQ(runs().size(), 2u);
  // The filter of a run is the LimitID as text, so equal filters mean both runs printed the same
  // stored format.
  EXPECT_EQ(runs()[1].filter, runs()[0].filter);
  EXPECT_EQ(count("ARLIMITS"), 1);
  // Dates are stored as day numbers, hence TODAY().value in the condition.
  EXPECT_EQ(count("ARLIMITS", "\"ModifyDate\" = " + id(TODAY().value) + " AND \"ReportTitle\" = 'Jobs'"), 1);
}

// Counterpart of the cancelled new format: once Save and Print has written the row, the form is
// changing an existing format, and Cancel must not take that row away.
TEST_F(FormatFormTest, SaveAndPrintAfterSaveAndPrintThenCancelKeepsTheSavedFormat) {
  kindWithStandIn(FormatKindId::Proof);
  Script s;
  s.expectWindow("Adding an Invoice Proof Listing  (New)")
      .type("?ARL:ReportTitle", "Kept")
      .press("?SavePrint")
      .press("?Cancel");
  runForm(s, InsertRecord);
  EXPECT_EQ(count("ARLIMITS", "\"ReportTitle\" = 'Kept'"), 1);
}

TEST_F(FormatFormTest, SaveAndPrintHonoursAnotherUsersChange) {
  kindWithStandIn(FormatKindId::Proof);
  const Long f = addFormat("Invoice Proof Listing", "Shared");
  // load reads the row into ARL, the record the form opens on. It has to come after addFormat and
  // before runForm; the ASSERT ends the test if the row is not there.
  ASSERT_TRUE(load(f));
  Script s;
  // The UPDATE goes to the table behind the form's back, between its read and its save. The save
  // then finds a row that differs from the one it read, shows the stored title "Theirs" in place
  // of "Mine", and gives up the print.
  s.expectWindow("Changing an Invoice Proof Listing  (Shared)")
      .type("?ARL:ReportTitle", "Mine")
      .run([this, f] {
        company.exec("UPDATE \"ARLIMITS\" SET \"ReportTitle\" = 'Theirs' WHERE \"LimitID\" = " + id(f));
      })
      .press("?SavePrint")
      .expectMessage(
          "This record was changed by another user after you opened it.|Those changes will now be "
          "shown.|Press Ctrl+' in a field to recall what you entered.",
          "Record Changed by Another User")
      .answer(BUTTON::OK)
      .expectText("?ARL:ReportTitle", "Theirs")
      .press("?Cancel");
  runForm(s, ChangeRecord);
  EXPECT_TRUE(runs().empty()) << "nothing printed";
  EXPECT_EQ(count("ARLIMITS", "\"ReportTitle\" = 'Theirs'"), 1);
}

TEST_F(FormatFormTest, SaveAndPrintOfAVanishedFormatPrintsNothing) {
  kindWithStandIn(FormatKindId::Proof);
  const Long f = addFormat("Invoice Proof Listing", "Gone soon");
  ASSERT_TRUE(load(f));
  Script s;
  // The row is deleted while the form is open, so the save has nothing to update and reports error
  // 35. Printing depends on the save, so no run may follow the message.
  s.expectWindow("Changing an Invoice Proof Listing  (Gone soon)")
      .type("?ARL:ReportTitle", "Changed")
      .run([this, f] { company.exec("DELETE FROM \"ARLIMITS\" WHERE \"LimitID\" = " + id(f)); })
      .press("?SavePrint")
      .expectMessage(
          "Error: (Record Not Found (35)) attempting to change a record of the ARLimits "
          "file.||UpdateARProofLimits, message 5")
      .answer(BUTTON::OK)
      .press("?Cancel");
  runForm(s, ChangeRecord);
  EXPECT_TRUE(runs().empty());
  // The failed change must not bring the deleted row back as a new one.
  EXPECT_EQ(count("ARLIMITS"), 0);
}

TEST_F(FormatFormTest, LockedFormatOfAnotherUserIsReadOnlyButPrints) {
  kindWithStandIn(FormatKindId::AsOf);
  // The arguments after the title are the owner and the lock flag. The user of these tests is ABC,
  // so a format of XYZ with lock 1 belongs to someone else.
  const Long f =
      addFormat("As Of Invoice Analysis", "Theirs", "XYZ", 1, [] { ARL.HistoricalDate = DATE(1, 31, 2026); });
  ASSERT_TRUE(load(f));
  Script s;
  // The lock closes the title, the owner, the lock box, the customer choice and Load Defaults,
  // while the as-of date and period controls stay usable. Save and Print still works, since
  // printing changes nothing the owner protected.
  s.expectWindow("Changing an AR AS OF Report  (Theirs)")
      .expect("?ARL:ReportTitle", PROP::Disable, true)
      .expect("?ARL:UserID", PROP::Disable, true)
      .expect("?ARL:Locked", PROP::Disable, true)
      .expect("?CustomersAll", PROP::Disable, true)
      .expect("?LoadDefaults", PROP::Disable, true)
      .expect("?CalendarAsOf", PROP::Disable, false)
      .expect("?LookupFiscal", PROP::Disable, false)
      .press("?SavePrint")
      // A changed buffer (what a tampered window could send) reaches the save.
      .run([] {
        // Assigning to ARL goes round the disabled controls, so the save has to apply the lock by
        // itself. Of these four fields just HistoricalDate may reach the table.
        ARL.ReportTitle = "Taken over";
        ARL.UserID = "ABC";
        ARL.Locked = 0;
        ARL.HistoricalDate = DATE(2, 28, 2026);
      })
      .press("?OK");
  runForm(s, ChangeRecord);
  EXPECT_EQ(runs().size(), 1u);
  // ARL still holds the values set in the callback. Without reading the row again, the checks
  // below would test the buffer and not what was stored.
  ASSERT_TRUE(load(f));
  EXPECT_EQ(ARL.ReportTitle.clip(), "Theirs");
  EXPECT_EQ(ARL.UserID.clip(), "XYZ");
  EXPECT_EQ(ARL.Locked, 1);
  EXPECT_EQ(ARL.HistoricalDate, DATE(2, 28, 2026)) << "the as-of date lies outside the lock";
}

TEST_F(FormatFormTest, DeleteOfAFormatLockedByAnotherUserIsRefused) {
  kindWithStandIn(FormatKindId::Proof);
  const Long f = addFormat("Invoice Proof Listing", "Theirs", "XYZ", 1);
  ASSERT_TRUE(load(f));
  Script s;
  // The script expects no window: the refusal comes before the form opens, and the message is all
  // the user sees.
  s.expectMessage("This report is locked and can only be modified or deleted by user XYZ.", "Report Cannot Be Deleted",
                  ICON::Exclamation)
      .answer(BUTTON::OK);
  runForm(s, DeleteRecord);
  EXPECT_EQ(count("ARLIMITS"), 1);
}

// A lock without an owner holds nobody out. The form opens with its title enabled and ABC already
// shown as owner, and OK stores that owner while the lock flag stays 1.
TEST_F(FormatFormTest, BlankOwnerIsAdoptedByTheUserWhoSaves) {
  kindWithStandIn(FormatKindId::Proof);
  const Long f = addFormat("Invoice Proof Listing", "Nobody's", "", 1);
  ASSERT_TRUE(load(f));
  Script s;
  s.expectWindow("Changing an Invoice Proof Listing  (Nobody's)")
      .expect("?ARL:ReportTitle", PROP::Disable, false)
      .expectText("?ARL:UserID", "ABC")
      .press("?OK");
  runForm(s, ChangeRecord);
  EXPECT_EQ(count("ARLIMITS", "\"UserID\" = 'ABC' AND \"Locked\" = 1"), 1);
}

TEST_F(FormatFormTest, LoadDefaultsKeepsTheTitleAndClearsItemListsButTheProofListings) {
  for (const FormatKindId kind : {FormatKindId::Aging, FormatKindId::Proof}) {
    kindWithStandIn(kind);
    // Forty characters also show that neither the caption nor the reload of defaults shortens a
    // long title.
    const std::string title(40, 'L');
    // testKind and testForm describe the kind chosen last, so they are read after kindWithStandIn.
    // The two values set here differ from the defaults (list instead of all, name order),
    // otherwise loading defaults would change nothing that can be seen.
    const Long f = addFormat(std::string(testKind.report), title, "ABC", 0, [] {
      ARL.SelectedCustomers = 2;
      ARL.PrintOrder = "N";
    });
    addItem(f, "CustomerID", 12);
    addItem(f, "ARCustUD", 1);
    ASSERT_TRUE(load(f));
    Script s;
    s.expectWindow(testForm.changeTitle + "  (" + title + ")")
        .press("?LoadDefaults")
        .expectMessage("Are you sure you want to replace the displayed|limits with default limits?",
                       "Confirm Loading Default Limits", ICON::Question)
        .answer("&Yes")
        .press("?OK");
    runForm(s, ChangeRecord);
    ASSERT_TRUE(load(f));
    EXPECT_EQ(ARL.ReportTitle.clip(), title);
    EXPECT_EQ(ARL.SelectedCustomers, 0);
    EXPECT_EQ(ARL.PrintOrder.clip(), kind == FormatKindId::Proof ? "E" : "I");
    // Two items were added above. The proof listing keeps both although its customer choice went
    // back to 0; the aging format loses both.
    EXPECT_EQ(count("LIMLIST", "\"LimitID\" = " + id(f)), kind == FormatKindId::Proof ? 2 : 0);
    // Both tables are emptied so that the second kind starts as the first did.
    company.exec("DELETE FROM \"ARLIMITS\"");
    company.exec("DELETE FROM \"LIMLIST\"");
  }
}

// Each kind's new format, saved with OK as it was primed.
TEST_F(FormatFormTest, EachKindSavesItsNewFormat) {
  // Each condition names the columns in which that kind's defaults matter. The owner and the day's
  // stamp, common to the six kinds, are added where the rows are counted.
  const struct {
    FormatKindId kind;
    const char* caption;
    const char* where;
  } cases[] = {
      {FormatKindId::AsOf, "Adding an AR AS OF Report  (New)",
       "\"Report\" = 'As Of Invoice Analysis' AND \"CustomerType\" = 'A' AND \"Orientation\" = 'P' AND \"BarColor\" = "
       "14155735 AND \"HistoricalAging\" = 1"},
      {FormatKindId::JobStatus, "Adding a Job Status Report  (New)",
       "\"Report\" = 'Job Status Report' AND \"SeparateByJob\" = 1 AND \"Orientation\" = 'P' AND \"DateFrom\" > 0"},
      {FormatKindId::Statement, "Adding a Statement Report  (New)",
       "\"Report\" = 'Statement' AND \"PrintOrder\" = 'N' AND \"StatementProcess\" = 'U' AND \"Orientation\" = '' "
       "AND \"BarColor\" = 0"},
      {FormatKindId::CustomerList, "Adding a Customer Listing  (New)",
       "\"Report\" = 'Customer List' AND \"ReportFormat\" = 'N' AND \"LabelFormat\" = '5160' AND \"Orientation\" = "
       "'P'"},
      {FormatKindId::Aging, "Adding an AR Aging Report  (New)",
       "\"Report\" = 'Posted Invoice Analysis' AND \"ReportType\" = 'A' AND \"LabelFormat\" = 'User' AND "
       "\"SelectedInvoices\" = 1 AND \"ChangeOrders\" = 0"},
      {FormatKindId::Proof, "Adding an Invoice Proof Listing  (New)",
       "\"Report\" = 'Invoice Proof Listing' AND \"InvoiceType\" = 'B' AND \"PrintOrder\" = 'E'"},
  };
  for (const auto& c : cases) {
    // The six rounds share the same lines, so a failure needs the caption to tell which kind it
    // was.
    SCOPED_TRACE(c.caption);
    kindWithStandIn(c.kind);
    Script s;
    s.expectWindow(c.caption).type("?ARL:ReportTitle", "New one").press("?OK");
    runForm(s, InsertRecord);
    EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
    EXPECT_EQ(
        count("ARLIMITS", std::string(c.where) + " AND \"UserID\" = 'ABC' AND \"ModifyDate\" = " + id(TODAY().value)),
        1);
    company.exec("DELETE FROM \"ARLIMITS\"");
  }
}

// One choice drives its controls through Disable on one form and through Hide on the other. The
// proof part therefore also checks that a disabled field is still visible, and the job part checks
// that Range reveals its own fields but not the list button.
TEST_F(FormatFormTest, RangeChoicesShowOrEnableTheirControls) {
  // The proof listing enables and disables; the others show and hide.
  kindWithStandIn(FormatKindId::Proof);
  Script proof;
  proof.expectWindow("Adding an Invoice Proof Listing  (New)")
      .expect("?ARL:CustomerFrom", PROP::Disable, true)
      .expect("?ARL:CustomerFrom", PROP::Hide, false)
      .expect("?EditCustomerList", PROP::Disable, true)
      .choose("?ARL:SelectedCustomers", "List")
      .expect("?EditCustomerList", PROP::Disable, false)
      .choose("?ARL:SelectedJobs", "Range")
      .expect("?ARL:JobFrom", PROP::Disable, false)
      .press("?Cancel");
  runForm(proof, InsertRecord);
  kindWithStandIn(FormatKindId::JobStatus);
  Script jobs;
  jobs.expectWindow("Adding a Job Status Report  (New)")
      .expect("?ARL:CustomerFrom", PROP::Hide, true)
      .choose("?ARL:SelectedCustomers", "Range")
      .expect("?ARL:CustomerFrom", PROP::Hide, false)
      .expect("?EditCustomerList", PROP::Hide, true)
      .press("?Cancel");
  runForm(jobs, InsertRecord);
}

TEST_F(FormatFormTest, CustomerToTakesFromAndAnUnknownNumberOpensTheList) {
  const Long acme = addCustomer("Acme");
  kindWithStandIn(FormatKindId::AsOf);
  Script s;
  // Typing the start of the range fills its empty end with the same number. 999 is not on file, so
  // leaving the field opens the customer list, and closing that list without a choice must bring
  // the focus back to the field in question.
  s.expectWindow("Adding an AR AS OF Report  (New)")
      .choose("?ARL:SelectedCustomers", "Range")
      .type("?ARL:CustomerFrom", id(acme))
      .expectText("?ARL:CustomerTo", id(acme))
      .type("?ARL:CustomerTo", "999")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectFocus("?ARL:CustomerTo")
      .press("?Cancel");
  runForm(s, InsertRecord);
}

TEST_F(FormatFormTest, StatementChecksCustomersWithoutStatements) {
  // The second argument is the customer's 'Print Statements' flag; 0 makes it a customer for whom
  // no statement is printed.
  const Long quiet = addCustomer("Quiet Co", 0);
  const Long other = addCustomer("Other Quiet", 0);
  kindWithStandIn(FormatKindId::Statement);
  // From and To are the same number, so the range is a single customer. That case gets a plain
  // notice and stops both OK and Save and Print, because nothing at all would be printed.
  const Long f = addFormat("Statement", "One", "ABC", 0, [&] {
    ARL.SelectedCustomers = 1;
    ARL.PrintOrder = "I";
    ARL.CustomerFrom = quiet;
    ARL.CustomerTo = quiet;
  });
  ASSERT_TRUE(load(f));
  Script one;
  one.expectWindow("Changing a Statement Report  (One)")
      .press("?OK")
      .expectMessage(
          "No statement will be printed for the selected customer, |since the 'Print Statements' flag has "
          "been unchecked in  |their customer record.",
          "No Statement for Selected Customr.", ICON::Information)
      .answer(BUTTON::OK)
      .press("?SavePrint")
      .expectMessage(
          "No statement will be printed for the selected customer, |since the 'Print Statements' flag has "
          "been unchecked in  |their customer record.")
      .answer(BUTTON::OK)
      .press("?Cancel");
  runForm(one, ChangeRecord);
  EXPECT_TRUE(runs().empty());
  EXPECT_EQ(count("ARLIMITS", "\"ModifyDate\" = 0"), 1) << "not saved";

  const Long listed = addFormat("Statement", "Listed", "ABC", 0, [] { ARL.SelectedCustomers = 2; });
  addItem(listed, "CustomerID", quiet);
  addItem(listed, "CustomerID", other);
  // The expected question lists the customers by id and name, in the order in which they were put
  // on the list.
  const std::string question =
      "It has been determined that the following customer(s)  |in your list will not have a statement printed "
      "because  |the 'Print Statements' flag has been unchecked in their |customer record:||      (" +
      id(quiet) + ") Quiet Co|      (" + id(other) + ") Other Quiet||Do you still wish to proceed?";
  ASSERT_TRUE(load(listed));
  Script list;
  // With a list the user may decide. "No" goes back to the open form without a run, so the second
  // Save and Print asks again, and "Yes" lets it through: two presses, one run.
  list.expectWindow("Changing a Statement Report  (Listed)")
      .press("?SavePrint")
      .expectMessage(question, "Some Statements Will Not Print", ICON::Question)
      .answer("&No")
      .press("?SavePrint")
      .expectMessage(question)
      .answer("&Yes")
      .press("?Cancel");
  runForm(list, ChangeRecord);
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0].filter, id(listed));
  EXPECT_EQ(runs()[0].decimal, "0.00");
}

TEST_F(FormatFormTest, StatementEmailIsTurnedOffForDesignerStatements) {
  TestCompany::add(SYSTEMS, [] { SYS.StatementFormat = "ZazaDivov"; });
  kindWithStandIn(FormatKindId::Statement);
  Script s;
  // Answering the notice does not stop the save: the script presses OK once, and the form closes
  // with the setting already turned off.
  s.expectWindow("Adding a Statement Report  (New)")
      .check("?ARL:TradeInvoices", true)
      .press("?OK")
      .expectMessage(
          "You have selected a Statement Printing Format designed |using ZazaDivov. Currently, ZazaDivov "
          "forms cannot be |emailed. The Email setting will be turned off.",
          "Cannot Email ZazaDivov Statements", ICON::Information)
      .answer(BUTTON::OK);
  runForm(s, InsertRecord);
  // On a statement format TradeInvoices holds the email choice, not a kind of invoice as on the
  // other reports.
  EXPECT_EQ(count("ARLIMITS", "\"TradeInvoices\" = 0"), 1);
}

TEST_F(FormatFormTest, AgingHistoryFixesTheDetailSortAndDatesFollowTheirChoices) {
  // The period choices are named after these days. With 30 and 45 as second and third limit, the
  // third period runs from 30 + 1 to 45 and reads "31-45" in the list.
  TestCompany::add(SYSTEMS, [] {
    SYS.AgingDays1 = 15;
    SYS.AgingDays2 = 30;
    SYS.AgingDays3 = 45;
    SYS.AgingDays4 = 60;
  });
  kindWithStandIn(FormatKindId::Aging);
  Script s;
  // The controls open in a chain: the date box enables the kind of date, a limit by due date
  // enables the period, and a period other than "User" sets the dates itself and so closes the
  // date fields. Choosing History closes the detail sort last.
  s.expectWindow("Adding an AR Aging Report  (New)")
      .expect("?ARL:DateLimitType", PROP::Disable, true)
      .check("?ARL:SelectedDates", true)
      .expect("?ARL:DateFrom", PROP::Disable, false)
      .expect("?ARL:LabelFormat", PROP::Disable, true)
      .choose("?ARL:DateLimitType", "Limit by Due Date")
      .expect("?ARL:LabelFormat", PROP::Disable, false)
      .choose("?ARL:LabelFormat", "31-45")
      .expect("?ARL:DateFrom", PROP::Disable, true)
      .choose("?ARL:LabelFormat", "User")
      .expect("?ARL:DateFrom", PROP::Disable, false)
      .choose("?ARL:SortDetailByJob", "By Job")
      .choose("?ARL:ReportType", "History")
      .expect("?ARL:SortDetailByJob", PROP::Disable, true)
      .press("?OK");
  runForm(s, InsertRecord);
  EXPECT_EQ(count("ARLIMITS", "\"ReportType\" = 'H' AND \"SortDetailByJob\" = 1 AND \"DateLimitType\" = 'D'"), 1);
}

}  // namespace
}  // namespace fmttest

namespace fmttest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

class FormatFormKindsTest : public FormatsTest {
 protected:
  // The defaults describe a job the search can find, active and not closed. Inside this helper the
  // parameter id hides the function id() above.
  static void addJob(const std::string& id, const std::string& name, Byte active = 1, Byte closed = 0) {
    TestCompany::add(JCHEADER, [&] {
      JCH.JobID = id;
      JCH.JobName = name;
      JCH.Active = active;
      JCH.Closed = closed;
    });
  }
};

TEST_F(FormatFormKindsTest, CustomerListRangeFollowsThePrintOrderAndTheFormatItsControls) {
  kindWithStandIn(FormatKindId::CustomerList);
  Script s;
  // The print order decides whether the range is one of numbers or of names, so changing it swaps
  // the visible controls while the range choice itself stays. The report format decides the rest:
  // mailing labels open the label choice, and the detail format opens its own group and the
  // orientation.
  s.expectWindow("Adding a Customer Listing  (New)")
      .expectText("?LabelFormat", "Select Label Format (5160)")
      .expect("?LabelFormat", PROP::Disable, true)
      .expect("?DetailGroup", PROP::Disable, true)
      .choose("?ARL:SelectedCustomers", "Range")
      .expect("?ARL:CustomerFrom", PROP::Hide, false)
      .expect("?NamesGroup", PROP::Hide, true)
      .choose("?ARL:PrintOrder", "Customer Name")
      .expect("?ARL:CustomerFrom", PROP::Hide, true)
      .expect("?NamesGroup", PROP::Hide, false)
      .type("?ARL:NameFrom", "Acme")
      .expectText("?ARL:NameTo", "Acme")
      .choose("?ARL:ReportFormat", "Mailing Labels")
      .expect("?LabelFormat", PROP::Disable, false)
      .choose("?ARL:ReportFormat", "Detail")
      .expect("?LabelFormat", PROP::Disable, true)
      .expect("?DetailGroup", PROP::Disable, false)
      .expect("?ARL:Orientation", PROP::Disable, false)
      .press("?OK");
  runForm(s, InsertRecord);
  EXPECT_EQ(count("ARLIMITS",
                  "\"PrintOrder\" = 'N' AND \"NameFrom\" = 'Acme' AND \"NameTo\" = 'Acme' AND "
                  "\"ReportFormat\" = 'D' AND \"SelectedCustomers\" = 1"),
            1);
}

TEST_F(FormatFormKindsTest, JobTextIsSearchedAmongActiveOpenJobsByName) {
  addJob("J100", "Harbor Office");
  addJob("J200", "Harbor Lofts");
  // Two jobs whose names match but which must not be offered: J300 is closed, and J350 is not
  // active.
  addJob("J300", "Harbor Closed", 1, 1);
  addJob("J350", "Harbor Idle", 0, 0);
  addJob("J400", "Bay Bridge");
  kindWithStandIn(FormatKindId::Proof);
  Script s;
  // Capitals find names in mixed case. "BAY" matches one job, so J400 is taken at once and copied
  // to the empty end of the range. "HARBOR" is in four names, of which the closed and the idle job
  // drop out; two remain, so the user has to pick.
  s.expectWindow("Adding an Invoice Proof Listing  (New)")
      .choose("?ARL:SelectedJobs", "Range")
      .type("?ARL:JobFrom", "BAY")
      .expectText("?ARL:JobFrom", "J400")
      .expectText("?ARL:JobTo", "J400")
      .type("?ARL:JobTo", "HARBOR")
      .expectWindow("Select a Job")
      .expectRows("?List", 2)
      .pickRow("?List", "J200 - Harbor Lofts")
      .press("?Select")
      .expectText("?ARL:JobTo", "J200")
      .press("?OK");
  runForm(s, InsertRecord);
  EXPECT_EQ(count("ARLIMITS", "\"JobFrom\" = 'J400' AND \"JobTo\" = 'J200'"), 1);
}

TEST_F(FormatFormKindsTest, AsOfPeriodShowsItsStateAndBringsItsEndDate) {
  // Status C is shown as CLOSED and L as LOCKED behind the period's description.
  TestCompany::add(GLFISCAL, [] {
    GLF.FiscalPeriod = 1;
    GLF.EndDate = DATE(1, 31, 2026);
    GLF.Description = "January 2026";
    GLF.Status = "C";
  });
  TestCompany::add(GLFISCAL, [] {
    GLF.FiscalPeriod = 2;
    GLF.EndDate = DATE(2, 28, 2026);
    GLF.Description = "February 2026";
    GLF.Status = "L";
  });
  // A new as-of format takes its period from here, so this must be set before the form opens.
  CURRENTFISCALPERIOD = 1;
  kindWithStandIn(FormatKindId::AsOf);
  Script s;
  // The period given at opening shows its description but leaves the date empty. Typing a period
  // or stepping with the arrow keys brings its end date: 2 gives 2/28/26, Down goes back to 1 and
  // 1/31/26, and Up returns to 2.
  s.expectWindow("Adding an AR AS OF Report  (New)")
      .expectText("?PeriodDescription", "January 2026 (CLOSED)")
      .expectText("?ARL:HistoricalDate", "")
      .type("?ARL:HistoricalFP", "2")
      .expectText("?PeriodDescription", "February 2026 (LOCKED)")
      .expectText("?ARL:HistoricalDate", "2/28/26")
      .key("?ARL:HistoricalFP", KEY::Down)
      .expectText("?PeriodDescription", "January 2026 (CLOSED)")
      .expectText("?ARL:HistoricalDate", "1/31/26")
      .key("?ARL:HistoricalFP", KEY::Up)
      .expectText("?ARL:HistoricalDate", "2/28/26")
      .press("?OK");
  runForm(s, InsertRecord);
  EXPECT_EQ(
      count("ARLIMITS", "\"HistoricalFP\" = 2 AND \"HistoricalDate\" = " + std::to_string(DATE(2, 28, 2026).value)), 1);
}

TEST_F(FormatFormKindsTest, ViewModeWritesNothingButPrints) {
  kindWithStandIn(FormatKindId::JobStatus);
  const Long f = addFormat("Job Status Report", "Viewed");
  ASSERT_TRUE(load(f));
  Script s;
  // The title can be typed over in view mode, yet neither Save and Print nor OK may store it.
  s.expectWindow("View Record").type("?ARL:ReportTitle", "Changed").press("?SavePrint").press("?OK");
  runForm(s, ViewRecord);
  EXPECT_EQ(runs().size(), 1u);
  // The zero ModifyDate shows that OK did not stamp the row either.
  EXPECT_EQ(count("ARLIMITS", "\"ReportTitle\" = 'Viewed' AND \"ModifyDate\" = 0"), 1);
}

TEST_F(FormatFormKindsTest, CancelledPickersLeaveTheirFieldsAlone) {
  const Long acme = addCustomer("Acme");
  addCustomer("Zenith");
  kindWithStandIn(FormatKindId::Statement);
  const Long f = addFormat("Statement", "Picked", "ABC", 0, [&] {
    // Range in id order, so the form opens on the customer numbers; the script later switches to
    // name order to reach the name fields.
    ARL.SelectedCustomers = 1;
    ARL.PrintOrder = "I";
    ARL.CustomerFrom = acme;
    ARL.CustomerTo = 77;
  });
  ASSERT_TRUE(load(f));
  Script s;
  // Closing a list without a choice must not clear or replace the field it was opened from. The
  // number stays 77, and the name keeps the "Acme" it had taken from the start of the range.
  s.expectWindow("Changing a Statement Report  (Picked)")
      .press("?LookupCustomerTo")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectText("?ARL:CustomerTo", "77")
      .choose("?ARL:PrintOrder", "Sort by Customer Name")
      .type("?ARL:NameFrom", "Acme")
      .press("?LookupNameTo")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectText("?ARL:NameTo", "Acme")
      .press("?Cancel");
  runForm(s, ChangeRecord);
}

TEST_F(FormatFormKindsTest, AgingProjectManagerIsStoredByOKOnly) {
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 7;
    PRE.FullName = "Pat Manager";
    PRE.ProjectManager = 1;
  });
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 8;
    PRE.FullName = "Quinn Lead";
    PRE.ProjectManager = 1;
  });
  kindWithStandIn(FormatKindId::Aging);
  // The project manager kept in the older place opens selected.
  const Long f = addFormat("Posted Invoice Analysis", "Managed", "ABC", 0, [] {
    ARL.ReportType = "A";
    // On an aging format HistoricalAging is the older place of the manager's employee number and
    // HistoricalFP the present one, though on an as-of format the latter is a fiscal period.
    ARL.HistoricalAging = 7;
  });
  ASSERT_TRUE(load(f));
  Script s;
  s.expectWindow("Changing an AR Aging Report  (Managed)")
      .expectText("?ProjectManager", "Pat Manager")
      .choose("?ProjectManager", "Quinn Lead")
      .press("?SavePrint")
      .run([this, f] {
        // Quinn is already chosen on the form, but the row must still say 7. The number has by now
        // moved from the older column to HistoricalFP.
        EXPECT_EQ(count("ARLIMITS", "\"LimitID\" = " + id(f) + " AND \"HistoricalFP\" = 7"), 1)
            << "Save and Print keeps the stored manager";
      })
      .press("?OK");
  runForm(s, ChangeRecord);
  // OK stores the new choice as a whole: employee 8, the older column cleared so that it cannot
  // contradict the new one, and the manager's name in NameFrom.
  EXPECT_EQ(count("ARLIMITS", "\"HistoricalFP\" = 8 AND \"HistoricalAging\" = 0 AND \"NameFrom\" = 'Quinn Lead'"), 1);
}

TEST_F(FormatFormKindsTest, TitleCaseFollowsTheUsersChoice) {
  // The first three letters are a case code and the rest is the field's name. UPR must be set
  // before the form opens, so that the typed title turns to capitals and the menu marks ALL CAPS.
  GETCASE("UPRReportTitle");
  kindWithStandIn(FormatKindId::Proof);
  Script s;
  s.expectWindow("Adding an Invoice Proof Listing  (New)")
      .type("?ARL:ReportTitle", "weekly proof")
      .expectText("?ARL:ReportTitle", "WEEKLY PROOF")
      .key("?ARL:ReportTitle", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|   Capitalized Text|\u2022 ALL CAPS")
      .answer(1)
      .press("?OK");
  runForm(s, InsertRecord);
  // Read back with 000 in front of the name: picking the first menu entry replaced the UPR set
  // above by DEF.
  EXPECT_EQ(GETCASE("000ReportTitle").clip(), "DEF") << "remembered for the next form";
}

}  // namespace
}  // namespace fmttest
