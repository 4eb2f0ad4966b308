// The trade invoice form's commission, attachment and note tabs, its wizard, calendars, text
// case, ship-to address, customer name list, job look-up by name and the sales-order source.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "invoices/invoicestate.h"
#include "invoices/tests/entry_company.h"
#include "invoices/tests/line_standin.h"
#include "invoices/tests/trade_form.h"
#include "invoices/updatearinv.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// The wizard test and the sales-order test both try to save without a customer and must meet this
// same refusal, so a change of wording is made here once for both.
const char* const kNoCustomerTold = "This invoice cannot be saved without a customer.";

// Both titles carry the batch number and description, so they match only while SetUp adds batch 4
// as "Weekly". Expecting one of them also proves whether the form opened to change an invoice or
// to add one.
constexpr const char* kChanging = "Changing a Trade Invoice in Batch (4) Weekly";
constexpr const char* kAdding = "Adding a Trade Invoice in Batch (4) Weekly";

// Each test gets its own fixture object, and with it its own company. The tests write their rows
// first, build a Script of presses and expected answers, pass it to run, and then count database
// rows to see what the save or the cancel left behind.
class InvoiceTabsTest : public ::testing::Test {
 protected:
  // The company member is built before SetUp runs, so its tables exist for these statements. The
  // batch has to be added before the UPDATE, which would otherwise have no such row to change.
  void SetUp() override {
    EntryCompany::addBatch(4, "Weekly", "ABC");
    company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = 0");
    // J100 is made active and given an address because two tests lean on it: the ship-to test
    // expects its city, Golden, on the form, and the job look-up test expects typing "main" to
    // find it.
    company.exec("UPDATE \"JCHEADER\" SET \"Active\" = 1, \"Address\" = '12 Main St', \"City\" = 'Golden', "
                 "\"State\" = 'CO', \"Zip\" = '80401' WHERE \"JobID\" = 'J100'");
    // With the wizard on, OK is disabled until the last step, so the tests that press it straight
    // away need the setting off. The wizard test writes "1" over this before it opens the form.
    PUTINI(SuiteSection, "ARTradeInvEntryWizard", "0", suiteSetupFile());
  }
  // TAGQUE2 is global and outlives the fixture. Tags left by a test that ended halfway would
  // otherwise be counted by the next one.
  void TearDown() override { TAGQUE2.FREE(); }

  // The callback refills the customer name list for each run, so customers that a test has added
  // by then can be offered in ?LOCALCUSTOMERNAME. The result tells how the form closed, for
  // example RequestCompleted after a save or RequestCancelled after a cancel.
  Long run(Script& s, Long request, Long invoice = 0) {
    return runTradeForm(s, request, invoice, [] { ar::fillCustomerNameList(false); });
  }

  // The callback fills the global ARC buffer for the row being added. Pass 0 as active for a
  // customer that the form should report as inactive.
  static void addCustomer(Long id, const char* name, Byte active) {
    EntryCompany::add(ARCUST, [&] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Active = active;
    });
  }

  // The base is fixed at 100 and the amount is stored as given, not worked out from the
  // percentage. Callers therefore pass a matching pair, such as "10" with "10", or on purpose one
  // that does not match, such as "10" with "99", so that a recalculated row would show.
  static void addCommission(Long invoice, Long employee, Byte posted, const char* percent, const char* amount) {
    EntryCompany::add(ARINVC, [&] {
      ARIC.InvoiceID = invoice;
      ARIC.EmployeeID = employee;
      ARIC.InvoicePosted = posted;
      ARIC.Commissionable = 100;
      ARIC.CommissionPercent = Decimal::fromText(percent);
      ARIC.CommissionAmount = Decimal::fromText(amount);
    });
  }
  // A note is tied to its invoice by two values together, the owner's name and the invoice number
  // held as text. Notes of another owner may carry the same number, which the notes test makes use
  // of.
  static void addNote(const std::string& owner, Long invoice, const std::string& heading) {
    EntryCompany::add(NOTES, [&] {
      NOTE.FileName = owner;
      NOTE.EntityID = std::to_string(invoice);
      NOTE.Heading = heading;
      NOTE.Note = heading + " text";
      NOTE.Date = TODAY();
    });
  }
  // Makes a real file under the company's folder and returns its full path, ready to be dropped on
  // the form. The parent folders are created first, since opening the stream does not create them,
  // and the temporary stream closes at the end of its statement, so the content is written before
  // the path is used.
  std::string makeFile(const std::string& relative) {
    const std::string path = company.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "content";
    return path;
  }

  EntryCompany company;
  LineStandIns standIns;
};

// Three invoices take the three paths a new line can lead to: the commissionable amount equals the
// subtotal and follows it, it was typed apart and stays, or it followed but the change is then
// cancelled.
TEST_F(InvoiceTabsTest, UnpostedCommissionsAreListedTotalledAndFollowASubtotalTheyFollowed) {
  // Only employee 7 gets a record. The commission of employee 9 is there to show the "Not Found"
  // text that stands in for a missing name.
  EntryCompany::add(PREMP, [] {
    PRE.EmployeeID = 7;
    PRE.FullName = "Pat Lee";
  });
  const Long followed = EntryCompany::addInvoice(4, 1, 100, "A-1");
  // Amounts are stored in hundredths, so 10000 is 100.00. That equals the invoice's subtotal,
  // which is what makes the commissionable amount follow when a line is added.
  company.exec("UPDATE \"ARINVB\" SET \"Commissionable\" = 1, \"CommissionableAmount\" = 10000 WHERE \"InvoiceID\" = " +
               std::to_string(followed));
  // The two unposted rows make the expected total, 10.00 + 5.00 = 15.00. The posted row of 99 must
  // be missing from both the list and the total.
  addCommission(followed, 7, 0, "10", "10");
  addCommission(followed, 9, 0, "5", "5");
  addCommission(followed, 7, 1, "10", "99");
  // The 50 line lifts the subtotal from 100 to 150. After the Yes, 10 percent gives 15.00 and 5
  // percent gives 7.50, which is the 22.50 expected on the tab before the save.
  LineStandIns::queue() = {{"", "Extra work", 50, false}};
  Script s;
  s.expectWindow(kChanging)
      .expect("?Tab:4", PROP::FontStyle, FONT::Bold)
      .press("?Tab:4")
      .expectRows("?Browse:Commissions", 2)
      .expectRow("?Browse:Commissions", 1, {"(7) Pat Lee", "10.00"})
      .expectRow("?Browse:Commissions", 2, {"(9) Not Found", "5.00"})
      .expectText("?TOTALCOMMISSIONS", "15.00")
      .press("?Tab:1")
      .press("?LineInsert")
      .expectMessage("The commissionable amount has been changed, |do you wish for the system to automatically "
                     "|adjust commission amounts?",
                     "Confirm Commission Adjustment", ICON::Question)
      .withButtons("&Yes|&No")
      .answer(1)
      .expectText("?ARIB:CommissionableAmount", "150.00")
      .press("?Tab:4")
      .expectText("?TOTALCOMMISSIONS", "22.50")
      .press("?OK");
  // The counts below read the same result from the table in hundredths: 1500 and 750 for the
  // unposted rows, with 15000 as the new base. They are taken after the form has closed, so they
  // show what was saved and not what was on view.
  EXPECT_EQ(run(s, ChangeRecord, followed), RequestCompleted);
  EXPECT_EQ(company.count("ARINVC", "\"CommissionAmount\" = 1500 AND \"Commissionable\" = 15000"), 1);
  EXPECT_EQ(company.count("ARINVC", "\"CommissionAmount\" = 750"), 1);
  EXPECT_EQ(company.count("ARINVC", "\"CommissionAmount\" = 9900 AND \"Commissionable\" = 10000"), 1)
      << "a posted commission is left alone";

  // A commissionable amount typed apart from the subtotal stays, and nobody is asked.
  const Long typed = EntryCompany::addInvoice(4, 1, 100, "A-2");
  // 80.00 against a subtotal of 100.00 marks the amount as typed by hand, so the new line must not
  // move it.
  company.exec("UPDATE \"ARINVB\" SET \"CommissionableAmount\" = 8000 WHERE \"InvoiceID\" = " + std::to_string(typed));
  // 10 percent of 80.00 is 8.00. Had the amount followed the subtotal to 150.00, this commission
  // would have become 15.00 and the count of 800 below would fail.
  addCommission(typed, 7, 0, "10", "8");
  LineStandIns::queue() = {{"", "More work", 50, false}};
  Script t;
  t.expectWindow(kChanging)
      .press("?LineInsert")
      .expectText("?ARIB:CommissionableAmount", "80.00")
      .press("?OK");
  EXPECT_EQ(run(t, ChangeRecord, typed), RequestCompleted);
  EXPECT_EQ(company.count("ARINVC", "\"CommissionAmount\" = 800"), 1);

  // A change given up puts the lines back, and the commissions they moved with them.
  const Long givenUp = EntryCompany::addInvoice(4, 1, 100, "A-3");
  // The amount starts equal to the subtotal, so the 100 line raises both to 200.00 and the Yes
  // moves the 20 percent commission from 20.00 to 40.00. The cancel has to bring back 20.00 on a
  // base of 100.00.
  company.exec("UPDATE \"ARINVB\" SET \"CommissionableAmount\" = 10000 WHERE \"InvoiceID\" = " +
               std::to_string(givenUp));
  addCommission(givenUp, 7, 0, "20", "20");
  LineStandIns::queue() = {{"", "Extra", 100, false}};
  Script u;
  u.expectWindow(kChanging)
      .press("?LineInsert")
      .expectMessage("The commissionable amount has been changed, |do you wish for the system to automatically "
                     "|adjust commission amounts?")
      .answer(1)
      .press("?Cancel");
  EXPECT_EQ(run(u, ChangeRecord, givenUp), RequestCancelled);
  // The earlier invoices of this test are still in the tables, so the counts are limited to this
  // one. The single ARDETB row left is the line the invoice had before the change.
  const std::string mine = "\"InvoiceID\" = " + std::to_string(givenUp);
  EXPECT_EQ(company.count("ARINVC", mine + " AND \"CommissionAmount\" = 2000 AND \"Commissionable\" = 10000"), 1);
  EXPECT_EQ(company.count("ARDETB", mine), 1);
}

// The list must pick notes by owner and invoice number together, the tag buttons must keep TAGQUE2
// in step with it, and the print must be handed the owner, the number and the tags.
TEST_F(InvoiceTabsTest, TheInvoicesNotesAreListedTaggedAndPrintedByTheirOwner) {
  const Long id = EntryCompany::addInvoice(4, 1, 100, "N-1");
  // Two notes belong to the invoice. The third has the right owner but the next number, and the
  // fourth has the right number but another owner, so a filter on just one of the two values would
  // list three rows.
  addNote("ARInvB", id, "Gate code");
  addNote("ARInvB", id, "Site contact");
  addNote("ARInvB", id + 1, "Other invoice");
  addNote("ARInv", id, "Posted kind");
  std::string printedOwner, printedId;
  // Starting from -1 tells a print that was not called from one that was called with no tags.
  int printedTags = -1;
  // The replacement below is passed as a plain function pointer, so its lambda cannot capture. A
  // static can be named without a capture, and through it the call reaches this test's locals.
  // Those are held by reference, so print must not be called once the test has returned.
  static std::function<void()> print;
  print = [&] {
    printedOwner = JOBFIELD.clip();
    printedId = ReportFilter.clip();
    printedTags = TAGQUE2.RECORDS();
  };
  // The form's print button reaches the print through this exported name. The replacement notes
  // what JOBFIELD, ReportFilter and TAGQUE2 hold at the moment of the call, before the script goes
  // on to untag the rows.
  abc::StandInProcedure printNotes(abc::makeExport("LIMITPRINTNOTES", +[] { print(); }));
  // Bold marks a tab that has entries, so Notes is bold and Attachments is not. The tag counts are
  // read inside run steps because they have to be taken while the form is open, between one press
  // and the next.
  Script s;
  s.expectWindow(kChanging)
      .expect("?Tab:6", PROP::FontStyle, FONT::Bold)
      .expect("?Tab:5", PROP::FontStyle, FONT::Regular)
      .press("?Tab:6")
      .expectRows("?Browse:Notes", 2)
      .pickRow("?Browse:Notes", 2)
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 1) << "a click in the tag column tags"; })
      .press("?Tag")
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 0) << "the button untags it again"; })
      .press("?TagAll")
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 2); })
      .press("?PrintNotes")
      .press("?UntagAll")
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 0); })
      .press("?Cancel");
  run(s, ChangeRecord, id);
  EXPECT_EQ(printedOwner, "ARInvB");
  EXPECT_EQ(printedId, std::to_string(id));
  EXPECT_EQ(printedTags, 2);
  EXPECT_EQ(TAGQUE2.RECORDS(), 0) << "closing forgets the tags";
}

// Covers a drop on a saved invoice, which stays although the form is cancelled, a drop on a new
// invoice, which goes with it, and the tab hidden from a user who lacks the right.
TEST_F(InvoiceTabsTest, FilesDroppedOnTheAttachmentsTabAreAttachedToTheInvoice) {
  const Long id = EntryCompany::addInvoice(4, 1, 100, "F-1");
  // Both names have a second dot. The type must come from the last part, pdf or jpg, while the
  // caption keeps the whole name, report.v2.pdf.
  const std::string pdf = makeFile("drop/report.v2.pdf");
  const std::string photo = makeFile("drop/site.photo.jpg");
  Script s;
  s.expectWindow(kChanging)
      .run([] { EXPECT_TRUE(topWindow().dropIds().empty()) << "other tabs take no files"; })
      .press("?Tab:5")
      .dropFiles("", {pdf, photo})
      .expectMessage("Would you like to attach these files|to this invoice?", "Attach?", ICON::Question)
      .answer(1)
      .expectRows("?Browse:Attachments", 2)
      .expect("?Tab:5", PROP::FontStyle, FONT::Bold)
      .press("?Cancel");
  run(s, ChangeRecord, id);
  // Attachments are keyed by the owner's name and the numeric invoice number. The jpg is stored
  // with the image type 'Bitmap', not with its own extension.
  const std::string mine = "\"Type\" = 'ARInvB' AND \"NumericID\" = " + std::to_string(id);
  EXPECT_EQ(company.count("IMAGES", mine + " AND \"ImageType\" = 'PDF' AND \"Caption\" = 'report.v2.pdf'"), 1);
  EXPECT_EQ(company.count("IMAGES", mine + " AND \"ImageType\" = 'Bitmap'"), 1);

  // A new invoice given up takes its attachments with it.
  Script n;
  // One file changes the wording of the question to "this file", where two files asked about
  // "these files".
  n.expectWindow(kAdding)
      .press("?Tab:5")
      .dropFiles("", {pdf})
      .expectMessage("Would you like to attach this file|to this invoice?", "Attach?", ICON::Question)
      .answer(1)
      .expectRows("?Browse:Attachments", 1)
      .press("?Cancel");
  EXPECT_EQ(run(n, InsertRecord), RequestCancelled);
  EXPECT_EQ(company.count("IMAGES"), 2) << "only the saved invoice's attachments stay";

  // A user without the attachments right never sees the tab.
  company.exec("UPDATE \"USERFILE\" SET \"AttachmentAccess\" = 0");
  Script t;
  t.expectWindow(kChanging).expect("?Tab:5", PROP::Hide, 1).press("?Cancel");
  run(t, ChangeRecord, id);
}

// The steps run customer, header, lines, totals, with one group enabled and bold at a time and OK
// enabled at the last. No customer is ever typed, so the save is refused and the form must go back
// to the first step, not stay at the totals.
TEST_F(InvoiceTabsTest, TheWizardLeadsThroughTheGroupsAndARefusalReturnsToItsStep) {
  // Replaces the "0" that SetUp wrote, and has to be in the file before the form opens for it to
  // start in wizard mode.
  PUTINI(SuiteSection, "ARTradeInvEntryWizard", "1", suiteSetupFile());
  LineStandIns::queue() = {{"", "Labour", 100, false}};
  Script s;
  s.expectWindow(kAdding)
      .expect("?OK", PROP::Text, "&Finish")
      .expect("?OK", PROP::Disable, 1)
      .expect("?Back", PROP::Disable, 1)
      .expect("?RequiredLegend", PROP::Hide, 0)
      .expect("?CustomerGroup", PROP::Disable, 0)
      .expect("?CustomerGroup", PROP::FontStyle, FONT::Bold)
      .expect("?HeaderGroup", PROP::Disable, 1)
      .press("?Next")
      .expect("?HeaderGroup", PROP::Disable, 0)
      .expect("?CustomerGroup", PROP::Disable, 1)
      .expect("?CustomerGroup", PROP::FontStyle, FONT::Regular)
      .press("?Next")
      .expect("?CurrentTab", PROP::Disable, 0)
      .expectRows("?Browse:1", 1)  // the first line is started at once
      .press("?Next")
      .expect("?OK", PROP::Disable, 0)
      .expect("?Next", PROP::Disable, 1)
      .press("?OK")
      .expectMessage(kNoCustomerTold, "No Customer Entered", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expect("?CustomerGroup", PROP::Disable, 0)
      .expect("?TotalsGroup", PROP::Disable, 1)
      .expectFocus("?EnteredCustomer")
      .check("?ENTRYWIZARD", false)
      .expect("?OK", PROP::Text, "&OK")
      .expect("?TotalsGroup", PROP::Disable, 0)
      .expect("?Next", PROP::Hide, 1)
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  // Clearing the box wrote the setting to the setup file, and it stays written although the
  // invoice itself was cancelled.
  EXPECT_EQ(GETINI(SuiteSection, "ARTradeInvEntryWizard", "", suiteSetupFile()), "0") << "the box is kept";
}

// Goes through the ship-to types on one form, so that each choice has to replace or clear what the
// one before it filled in, and has to show its own entry field and hide the others.
TEST_F(InvoiceTabsTest, TheShipToAddressComesFromTheJobVendorOrCustomerChosen) {
  EntryCompany::add(APVENDOR, [] {
    APV.VendorID = 20;
    APV.VendorName = "Granite Supply";
    APV.Address = "5 Quarry Rd";
    APV.City = "Lyons";
    APV.State = "CO";
    APV.Zip = "80540";
  });
  // Customer 2 is the ship-to customer and needs an address of its own. Customer 1, the invoice's
  // customer, must keep its name on the form when 2 is chosen as the ship-to.
  company.exec("UPDATE \"ARCUST\" SET \"Address\" = '9 Elm', \"City\" = 'Boulder' WHERE \"CustomerID\" = 2");
  // The job is tied to the customer the script types, since entering a job that is not brings up
  // the Customer Conflict question, which this script does not expect.
  company.exec("UPDATE \"JCHEADER\" SET \"CustomerID\" = 1 WHERE \"JobID\" = 'J100'");
  // Choosing Job takes over J100, already entered on the invoice, with no further typing. Choosing
  // Vendor then empties the name until vendor 20 is typed, so the job's address cannot stay under
  // a vendor.
  Script s;
  s.expectWindow(kAdding)
      .type("?EnteredCustomer", "1")
      .type("?ARIB:JobID", "J100")
      .press("?Tab:3")
      .choose("?ARIB:ShipToType", "Job")
      .expect("?ARIB:ShipToJob", PROP::Hide, 0)
      .expect("?ARIB:ShipToVendor", PROP::Hide, 1)
      .expectText("?ARIB:ShipToJob", "J100")
      .expectText("?ARIB:ShipToName", "Main Street")
      .expectText("?ARIB:ShipToCity", "Golden")
      .choose("?ARIB:ShipToType", "Vendor")
      .expectText("?ARIB:ShipToName", "")
      .type("?ARIB:ShipToVendor", "20")
      .expectText("?ARIB:ShipToName", "Granite Supply")
      .expectText("?ARIB:ShipToAddress1", "5 Quarry Rd")
      .choose("?ARIB:ShipToType", "Customer Ship-To")
      .expect("?AlternateShipTo", PROP::Hide, 0)
      .type("?ARIB:ShipToCustomer", "2")
      .expectText("?ARIB:ShipToName", "Baker Homes")
      .expectText("?ARIB:ShipToCity", "Boulder")
      .expectText("?LOCALCUSTOMERNAME", "Abbott Street Builders")
      .choose("?ARIB:ShipToType", "Other")
      .expect("?ARIB:ShipToCustomer", PROP::Hide, 1)
      .press("?Cancel");
  run(s, InsertRecord);
}

TEST_F(InvoiceTabsTest, AJobIsFoundByTheStartOfItsNameAndTheCustomerIsOfferedTheJob) {
  // Together with J100, "Main Street", this gives two open jobs that start with "ma" but just one
  // that starts with "main".
  EntryCompany::add(JCHEADER, [] {
    JCH.JobID = "J200";
    JCH.JobName = "Maple Court";
    JCH.Active = 1;
    JCH.CustomerID = 2;
  });
  // This job also starts with "main" but is closed. If closed jobs were counted, "main" would
  // match two jobs and open the list, and "ma" would show three rows instead of two.
  EntryCompany::add(JCHEADER, [] {
    JCH.JobID = "J300";
    JCH.JobName = "Main Annex";
    JCH.Active = 1;
    JCH.Closed = 1;
  });
  // J100 has no customer yet, so the question says so, and the answer 1 ties it to customer 1.
  // J200 belongs to customer 2, and the answer 2 leaves it so, yet the job stays on the invoice.
  Script s;
  s.expectWindow(kAdding)
      .type("?EnteredCustomer", "1")
      // One open job is so named (the closed one is left out): taken without a list.
      .type("?ARIB:JobID", "main")
      .expectMessage("Customer 1 is not currently |associated with job J100.  Currently, |there is no customer is "
                     "connected to this job.  |Would you like to permanently associate customer 1|with this job?",
                     "Customer Conflict...", ICON::Exclamation)
      .answer(1)
      .expectText("?ARIB:JobID", "J100")
      // Two are: the list offers them.
      .type("?ARIB:JobID", "ma")
      .expectWindow("Select a Job")
      .expectRows("?List", 2)
      .pickRow("?List", "J200 - Maple Court")
      .press("?Select")
      .expectMessage("Customer 1 is not currently |associated with job J200.  Currently, |customer 2 is connected to "
                     "|this job.  Would you like to permanently |associate customer 1 with this job?",
                     "Customer Conflict...", ICON::Exclamation)
      .answer(2)
      .expectWindow(kAdding)
      .expectText("?ARIB:JobID", "J200")
      .press("?Cancel");
  run(s, InsertRecord);
  // The invoice was cancelled, but the tie made by the first answer remains in the job's record.
  // The second job keeps customer 2.
  EXPECT_EQ(company.count("JCHEADER", "\"JobID\" = 'J100' AND \"CustomerID\" = 1"), 1);
  EXPECT_EQ(company.count("JCHEADER", "\"JobID\" = 'J200' AND \"CustomerID\" = 2"), 1);
}

TEST_F(InvoiceTabsTest, SeveralCustomersSoNamedOpenTheNameListToChooseFrom) {
  // With Baker Homes already on file this makes two names that start with "b". Baker comes first
  // by name, so customer 2 is shown until the other is chosen.
  addCustomer(3, "Bell Roofing", 1);
  Script s;
  s.expectWindow(kAdding)
      .type("?EnteredCustomer", "b")
      .expectFocus("?LOCALCUSTOMERNAME")
      .expectText("?LOCALCUSTOMERNAME", "Baker Homes")
      .expectText("?EnteredCustomer", "2")
      .choose("?LOCALCUSTOMERNAME", "Bell Roofing")
      .expectText("?EnteredCustomer", "3")
      .expectText("?LOCALCUSTOMERNAME", "Bell Roofing")
      // A name typed into the list finds its customer; one naming nobody changes nothing.
      .type("?LOCALCUSTOMERNAME", "abbott")
      .expectText("?EnteredCustomer", "1")
      .expectText("?LOCALCUSTOMERNAME", "Abbott Street Builders")
      .type("?LOCALCUSTOMERNAME", "Zed")
      .expectText("?EnteredCustomer", "1")
      .expectText("?LOCALCUSTOMERNAME", "Abbott Street Builders")
      .press("?Cancel");
  run(s, InsertRecord);
}

// Text no active customer's name starts with, left in the entry after the customer list was
// closed, is read again when the clerk goes on into the name list: inactive customers count there.
TEST_F(InvoiceTabsTest, TheNameListReadsTheTypedTextWhenTheFocusReachesIt) {
  // The customer is inactive, so typing "old t" finds nobody at first and opens the customer list.
  addCustomer(7, "Old Town Glass", 0);
  // Pressing ?LOCALCUSTOMERNAME stands for the clerk moving the focus there. For "old t" the
  // second reading finds customer 7, warns and still takes it. For "qqq" both readings open the
  // customer list, and the number must end at 0 so that customer 7 is not left on the invoice.
  Script s;
  s.expectWindow(kAdding)
      .type("?EnteredCustomer", "old t")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow(kAdding)
      .expectFocus("?EnteredCustomer")
      .press("?LOCALCUSTOMERNAME")
      .expectMessage("Old Town Glass has been marked inactive!", "Inactive Customer Selected", ICON::Information)
      .answer(BUTTON::OK)
      .expectText("?EnteredCustomer", "7")
      .expectText("?LOCALCUSTOMERNAME", "Old Town Glass")
      // Text that names nobody opens the customer list and takes no one.
      .type("?EnteredCustomer", "qqq")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow(kAdding)
      .press("?LOCALCUSTOMERNAME")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow(kAdding)
      .run([] { EXPECT_EQ(ARIB.CustomerID, 0); })
      .press("?Cancel");
  run(s, InsertRecord);
}

TEST_F(InvoiceTabsTest, AnInvoiceFromASalesOrderShowsTheOrdersCustomerFixedUntilTheSaveAsksForOne) {
  // The buyer's name is held on the order alone. The invoice below has customer number 0, so the
  // name on the form can come from nowhere else.
  EntryCompany::add(ORHEADER, [] {
    ORH.OrderID = 55;
    ORH.CustName = "Walk-in Buyer";
  });
  const Long id = EntryCompany::addInvoice(4, 0, 100, "S-1");
  company.exec("UPDATE \"ARINVB\" SET \"ORHID\" = 55 WHERE \"InvoiceID\" = " + std::to_string(id));
  Script s;
  s.expectWindow(kChanging)
      .expectText("?LOCALCUSTOMERNAME", "Walk-in Buyer")
      .expect("?CustomerGroup", PROP::Disable, 1)
      // Saved without a customer on file: the clerk is told so and let in to name one.
      .press("?OK")
      .expectMessage(kNoCustomerTold, "No Customer Entered", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expect("?CustomerGroup", PROP::Disable, 0)
      .expectFocus("?EnteredCustomer")
      .type("?EnteredCustomer", "2")
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
  // Naming a customer does not cut the link to the order: both numbers are on the saved row.
  EXPECT_EQ(company.count("ARINVB", "\"CustomerID\" = 2 AND \"ORHID\" = 55"), 1);
}

// An order the database cannot read is said; the form opens all the same, without its name.
TEST_F(InvoiceTabsTest, AnOrderThatCannotBeReadIsSaidAndTheFormStillOpens) {
  const Long id = EntryCompany::addInvoice(4, 0, 100, "S-2");
  company.exec("UPDATE \"ARINVB\" SET \"ORHID\" = 55 WHERE \"InvoiceID\" = " + std::to_string(id));
  // The same look-up is made twice. With the table in place, order 55 is merely not found. With
  // the table dropped, the read fails and carries an error text, and just that second case should
  // bring up a message.
  ORHEADER_Rec order;
  ASSERT_FALSE(db::find(order, &ORHEADER_Rec::KEYORDERID, [](ORHEADER_Rec& k) { k.OrderID = 55; }));
  company.exec("DROP TABLE \"ORHEADER\"");
  const db::Read failing = db::find(order, &ORHEADER_Rec::KEYORDERID, [](ORHEADER_Rec& k) { k.OrderID = 55; });
  ASSERT_TRUE(failing.failed());
  // The message comes before the window because the order is read while the form is opening. Its
  // text is built from the error caught above, so the test does not depend on the database's exact
  // wording.
  Script s;
  s.expectMessage(CLIP(failing.error) + " Reading ORHeader")
      .answer(BUTTON::OK)
      .expectWindow(kChanging)
      .expectText("?LOCALCUSTOMERNAME", "")
      .expect("?CustomerGroup", PROP::Disable, 1)
      .press("?Cancel");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
}

// The same key starts a line on the first tab and opens the file dialog on the attachments tab.
// Leaving that dialog attaches nothing.
TEST_F(InvoiceTabsTest, TheInsertKeyAddsToTheListOfTheTabOnView) {
  LineStandIns::queue() = {{"", "Labour", 100, false}};
  Script s;
  s.expectWindow(kAdding)
      .key(KEY::Insert)
      .expectRows("?Browse:1", 1)
      .press("?Tab:5")
      .key(KEY::Insert)
      .expectFileDialog("Select one or more files to Attach")
      .cancel()
      .expectRows("?Browse:Attachments", 0)
      .press("?Cancel");
  run(s, InsertRecord);
}

TEST_F(InvoiceTabsTest, CalendarsFillTheirDatesAndCtrlClickSetsAFieldsCase) {
  // The expected due date is the 15th of the current month, put together from today's month and
  // year, because the test picks a day in the calendar without moving to another month.
  const Date today = TODAY();
  // The bullet, written as its UTF-8 bytes, marks the setting in force, and the other two entries
  // have blanks in its place. The answer 3 picks ALL CAPS, after which "abc" is shown as "ABC".
  Script s;
  s.expectWindow(kAdding)
      .press("?CalDueDate")
      .expectWindow("Select a Date")
      .press("?Day:15")
      .expectWindow(kAdding)
      .expectText("?ARIB:DueDate", FORMAT(DATE(MONTH(today), 15, YEAR(today)), "@d1b"))
      .key("?ARIB:InvoiceNo", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\xE2\x80\xA2 small text|   Capitalized Text|   ALL CAPS")
      .answer(3)
      .type("?ARIB:InvoiceNo", "abc")
      .expectText("?ARIB:InvoiceNo", "ABC")
      .press("?Cancel");
  run(s, InsertRecord);
  // The case is stored under the field's name and outlasts the cancelled form.
  EXPECT_EQ(GETCASE("000ARIB:InvoiceNo").clip(), "UPR");
}

}  // namespace
}  // namespace entrytest
