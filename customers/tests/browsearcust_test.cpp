/*
 * Drives the customer list as a user would and checks what it leaves behind. A test fills a
 * company with rows, writes the expected windows, keys, messages and answers into a Script, and
 * hands it to runList(), which opens the list under that script; the script is therefore complete
 * before the list starts. Afterwards the test looks at the tables, the ini file and the shared
 * globals and record buffers. Those globals outlive a run, so tests that depend on one set it
 * first. The delete refusals share one body fed from a table of cases, and one test calls the
 * invoice check without a window.
 */
#include "customers/browsearcust.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "customers/customerchecks.h"
#include "customers/tests/customer_company.h"
#include "platform/abc/exports.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace custtest {
namespace {

using namespace crv;
using namespace crv::ui;

// The request is set inside the callback, right before the call, so nothing runWithScript() does
// first can come between the two. 0 stands for the call from the menu. The list is expected to put
// GLOBALREQUEST back to 0, so a second run has to set it again.
void runList(Script& s, Long request) {
  runWithScript(s, [request] {
    GLOBALREQUEST = request;
    ar::BrowseARCust();
  });
}

// GoogleTest builds a new fixture for each test, so rows added in one test are not there in the
// next. Customer ids count up from 1 in the order of adding, and the literal ids in the expected
// rows depend on that: the third customer added is "3".
class CustomerListTest : public ::testing::Test {
 protected:
  std::string iniFile() const { return company.file("Corvane.ini"); }
  // The default is not a pair of digits, so a key that was never written cannot pass for a stored
  // "00".
  std::string showFlags() const { return GETINI("Quillon Corvane", "ARCustomers", "<none>", iniFile()); }

  Company company;
};

// ---- modes -------------------------------------------------------------------------------------

TEST_F(CustomerListTest, FromTheMenuListsEveryCustomerInNameOrderWithInactiveOnesInGreen) {
  // Added in the order 1, 2, 3 but expected as 3, 2, 1, so neither id order nor adding order can
  // pass for name order. The lower-case "baker homes" has to stand between the two capitals, where
  // an order by character code would put it last.
  company.addCustomer("Carter Roofing");
  company.addCustomer("baker homes", 0);
  company.addCustomer("Acme Builders");
  // Any value but 1 would do: the check after the run expects 1, and this shows that the list
  // itself wrote it.
  GlobalReportLimit = 1492;
  Script s;
  // The locator collects the keys typed. After "B" the first match is row 2; after "BO" no name
  // begins that way and "baker" sorts before it, so the highlight moves on to "Carter Roofing" in
  // row 3.
  s.expectWindow("Customer Entry")
      .expectRows("?Browse:1", 3)
      .expectRow("?Browse:1", 1, {"3", "Acme Builders"})
      .expectRow("?Browse:1", 2, {"2", "baker homes"})
      .expectRow("?Browse:1", 3, {"1", "Carter Roofing"})
      .expect("?Select", PROP::Visible, 0)
      .expectFocus("?Browse:1")
      .key("?Browse:1", 'B')
      .expectText("?Locator", "B")
      .expectSelected("?Browse:1", 2)  // "baker homes": the locator ignores case
      .key("?Browse:1", 'O')
      .expectText("?Locator", "BO")
      .expectSelected("?Browse:1", 3)  // the first name from "BO" on
      .run([] {
        // Runs as a step of the script while the list is still open, since the rows and their
        // colours can be read only then.
        const Control& list = topWindow()["?Browse:1"];
        const Row active = list.row(1);
        const Row inactive = list.row(2);
        EXPECT_EQ(active.cells[1].colors.fg, COLOR::None);
        EXPECT_EQ(active.cells[1].colors.bg, COLOR::None);
        // Inactive: green in ID, name, contact, phone and e-mail; address and external id
        // keep the list's colours. Every second row on the button face.
        for (int c : {0, 1, 3, 5, 6}) {
          // Cells count from 0 and the list's columns from 1, hence c + 1 in the failure text:
          // cell 1 is column 2, the name.
          EXPECT_EQ(inactive.cells[c].colors.fg, RGB(0, 128, 0)) << "column " << c + 1;
          EXPECT_EQ(inactive.cells[c].colors.selFg, RGB(0, 255, 0)) << "column " << c + 1;
        }
        for (int c : {2, 4}) EXPECT_EQ(inactive.cells[c].colors.fg, COLOR::None) << "column " << c + 1;
        // The inactive customer is also the second row, so the stripe has to reach across the
        // seven cells, whether their text is green or not.
        for (int c = 0; c < 7; ++c) EXPECT_EQ(inactive.cells[c].colors.bg, COLOR::BtnFace) << "column " << c + 1;
      })
      .key("?Browse:1", KEY::MouseRight)
      .expectPopup("&Insert|&Change|&Delete|-|SendTo")
      .answer("SendTo")
      .expectWindow("Send List Contents To")
      .press("?Cancel")
      .press("?Close");
  runList(s, 0);
  // Closing the list counts as completed when it came from the menu; in select mode the same
  // button gives RequestCancelled.
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(GlobalReportLimit, 1u);
}

// The data gives a different order for each sort. By name the ids run 3, 2, 1; by address 2, 3, 1
// and backwards 1, 3, 2; by contact 3, 1, 2. A header click that did nothing would therefore show
// up in the rows.
TEST_F(CustomerListTest, HeadersSortByTheirColumnAndShiftClickGivesTheNameOrderBack) {
  company.addCustomer(CustomerSpec("Carter Roofing").at("9 Elm St").mail("Ann Carter", "ann@carter.example"));
  company.addCustomer(CustomerSpec("baker homes").at("1 Oak Ave").mail("Zoe Baker", "zoe@baker.example"));
  company.addCustomer(CustomerSpec("Acme Builders").at("5 Pine Rd").mail("", "office@acme.example"));
  Script s;
  // The Shift-click lands on column 1 while the list is sorted by column 4, so giving back the
  // name order does not depend on which header is clicked. The mark has to be gone from the
  // address header by then as well.
  s.expectWindow("Customer Entry")
      .expectRow("?Browse:1", 1, {"3", "Acme Builders"})
      .clickHeader("?Browse:1", 3)  // Address
      .expectRow("?Browse:1", 1, {"2", "baker homes", "1 Oak Ave"})
      .expectRow("?Browse:1", 2, {"3", "Acme Builders", "5 Pine Rd"})
      .expectRow("?Browse:1", 3, {"1", "Carter Roofing", "9 Elm St"})
      .run([] { EXPECT_EQ(topWindow()["?Browse:1"].column(3).header, "Address[+]"); })
      .clickHeader("?Browse:1", 3)  // again: the other way round
      .expectRow("?Browse:1", 1, {"1", "Carter Roofing", "9 Elm St"})
      .run([] { EXPECT_EQ(topWindow()["?Browse:1"].column(3).header, "Address[-]"); })
      .clickHeader("?Browse:1", 4)  // Contact; a blank contact sorts first
      .expectRow("?Browse:1", 1, {"3", "Acme Builders"})
      .expectRow("?Browse:1", 2, {"1", "Carter Roofing"})
      .expectRow("?Browse:1", 3, {"2", "baker homes"})
      .clickHeader("?Browse:1", 1, KEY::Shift)  // the list's own order again
      .expectRow("?Browse:1", 1, {"3", "Acme Builders"})
      .expectRow("?Browse:1", 2, {"2", "baker homes"})
      .expectRow("?Browse:1", 3, {"1", "Carter Roofing"})
      .run([] { EXPECT_EQ(topWindow()["?Browse:1"].column(3).header, "Address"); })
      .press("?Close");
  runList(s, 0);
}

// Three ways out of select mode, each with its own script and run: the Select button, a double
// click on the row, and Close without a choice. The first two must leave the customer in ARC and
// report completion; the third reports a cancelled request.
TEST_F(CustomerListTest, SelectModeLeavesTheWholeChosenCustomerInTheBuffer) {
  company.addCustomer("Acme Builders");
  const Long carter = company.addCustomer(CustomerSpec("Carter Roofing").at("9 Elm St", "Denver", "CO", "80202"));
  {
    Script s;
    s.expectWindow("Customer Entry").expect("?Select", PROP::Visible, 1).pickRow("?Browse:1", "Carter Roofing").press("?Select");
    runList(s, SelectRecord);
    EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
    EXPECT_EQ(ARC.CustomerID, carter);
    EXPECT_EQ(ARC.City.clip(), "Denver");  // not a column of the list
    // The request is used up by the call. Left at SelectRecord, it could be taken by the next
    // procedure that reads it.
    EXPECT_EQ(GLOBALREQUEST, 0);
  }
  {
    Script s;
    s.expectWindow("Customer Entry").doubleClick("?Browse:1", "Carter Roofing");
    runList(s, SelectRecord);
    EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
    EXPECT_EQ(ARC.CustomerID, carter);
  }
  {
    Script s;
    s.expectWindow("Customer Entry").press("?Close");
    runList(s, SelectRecord);
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  }
}

// Receipts, report limits and tax limits leave the number typed in ARC:CustomerID before the
// look-up; the list must open on that customer even when it is pages away from the top.
TEST_F(CustomerListTest, SelectModeOpensAtTheCustomerPresetInTheBuffer) {
  company.addCustomer("Acme Builders");
  // The numbers 100 to 159 have three digits each, so text order and adding order agree, and the
  // fillers sort between "Acme Builders" and "Zed Corp".
  for (int i = 0; i < 60; ++i) company.addCustomer("Filler " + std::to_string(100 + i));
  const Long zed = company.addCustomer("Zed Corp");
  struct Case {
    Long preset;
    const char* highlighted;
  };
  // The ids run from 1 to 62 here, so 65532 belongs to no customer and 0 means no preset. In both
  // cases the list has to fall back to its first row instead of opening without a highlight.
  for (const Case c : {Case{zed, "Zed Corp"}, Case{65532, "Acme Builders"}, Case{0, "Acme Builders"}}) {
    SCOPED_TRACE(c.preset);
    ARC.CustomerName = "Acme Builders";  // what an earlier look-up left: the id decides
    ARC.CustomerID = c.preset;
    Script s;
    // A copy, taken by value into the callback as well, because the same name is compared again
    // after the window has closed.
    const std::string expected = c.highlighted;
    s.expectWindow("Customer Entry")
        .run([expected] {
          Control& list = topWindow()["?Browse:1"];
          // A failed ASSERT leaves only this callback, not the test. It stands first so that
          // cellText() is not asked for row 0 when nothing is highlighted.
          ASSERT_GT(list.selected(), 0);
          EXPECT_EQ(list.cellText(list.selected(), 2), expected);
        })
        .press("?Select");
    runList(s, SelectRecord);
    EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
    // Select was pressed without moving the highlight, so the name in the buffer shows that the
    // highlighted row is the one really taken, not just the one painted.
    EXPECT_EQ(ARC.CustomerName.clip(), expected);
  }
}

TEST_F(CustomerListTest, TheLocatorHandsTheFocusBackToTheList) {
  company.addCustomer("Acme Builders");
  company.addCustomer("Baker Homes");
  Script s;
  // The focus is tried twice, first in name order and then after a header sort. The typed "B" at
  // the end shows that the Shift-click has put the locator back on names: it finds "Baker Homes"
  // in row 2.
  s.expectWindow("Customer Entry")
      .expectFocus("?Browse:1")
      .key("?Browse:1", KEY::Shift | KEY::Tab)  // back from the list lands on the locator
      .expectFocus("?Browse:1")
      .clickHeader("?Browse:1", 1)  // a header sort gives the locator another column
      .key("?Browse:1", KEY::Shift | KEY::Tab)
      .expectFocus("?Browse:1")
      .clickHeader("?Browse:1", 1, KEY::Shift)
      .key("?Browse:1", 'B')
      .expectText("?Locator", "B")
      .expectSelected("?Browse:1", 2)
      .press("?Close");
  runList(s, 0);
}

TEST_F(CustomerListTest, ViewModeOpensNothingFromItsButtons) {
  const Long acme = company.addCustomer("Acme Builders");
  // In the other modes an open invoice makes Delete answer with a refusal. Here the script goes
  // from one button to the next with no message between them, so a Delete that still ran its
  // checks would not fit it.
  company.addInvoice(acme, 'O');
  Script s;
  // Neither a refusal nor the form: the buttons have no action attached.
  s.expectWindow("Customer Entry").press("?Insert").press("?Change").press("?Delete").press("?Close");
  runList(s, ViewRecord);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(company.count("ARCUST"), 1);
}

// ---- the two check boxes and "Corvane.ini" ------------------------------------------------------

TEST_F(CustomerListTest, ShowFlagsComeFromTheIniKeyAndGoBackToIt) {
  // One start of the list: the flags stored beforehand, what the window should then show, and the
  // flags found in the ini file after Close.
  struct Case {
    // Empty means that the key is absent, which is not the same as "00": without a key both kinds
    // are shown.
    std::optional<std::string> stored;
    int rows;
    bool sendTo;
    std::string written;
  };
  // With two active customers and one inactive, "10" gives 2 rows, "01" gives 1 and "00" gives 0.
  // Only the empty list has its Send To button disabled.
  const Case cases[] = {
      {std::nullopt, 3, true, "11"},
      {"10", 2, true, "10"},
      {"01", 1, true, "01"},
      {"00", 0, false, "00"},
  };
  company.addCustomer("Acme Builders");
  company.addCustomer("Baker Homes");
  company.addCustomer("Old Oak Ltd", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("no key"));
    // The list wrote this key when it closed in the turn before, and the company is the same
    // throughout the loop. Without the delete, a turn meant to start with no key would find the
    // old one.
    deleteIniKey("Quillon Corvane", "ARCustomers", iniFile());
    if (c.stored) PUTINI("Quillon Corvane", "ARCustomers", *c.stored, iniFile());
    Script s;
    s.expectWindow("Customer Entry")
        .expectRows("?Browse:1", c.rows)
        .expect("?SendTo", PROP::Disable, c.sendTo ? 0 : 1)
        .press("?Close");
    // Select mode closed without a choice, so this also shows that the flags are saved when the
    // request ends as cancelled.
    runList(s, SelectRecord);
    EXPECT_EQ(showFlags(), c.written);
  }
}

TEST_F(CustomerListTest, UntickingInactiveRefreshesAtOnceAndIsSavedOnClose) {
  company.addCustomer("Acme Builders");
  company.addCustomer("Old Oak Ltd", 0);
  Script s;
  // The row count has to drop right after the box is cleared, with no step between. There was no
  // key at the start, so both boxes begin ticked, and "10" afterwards means active on, inactive
  // off.
  s.expectWindow("Customer Entry")
      .expectRows("?Browse:1", 2)
      .check("?ShowInactive", false)
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"1", "Acme Builders"})
      .press("?Close");
  runList(s, 0);
  EXPECT_EQ(showFlags(), "10");
}

// ---- rights ----------------------------------------------------------------------------------

TEST_F(CustomerListTest, AFailedReadOfTheUserGivesTheLeastRights) {
  company.addCustomer("Acme Builders");
  company.removeUser();
  // What an earlier reading left in the buffer must not count as this user's right.
  USR.UserID = "ABC";
  USR.CustomerAccess = 1;
  Script s;
  // The error comes first in the script because the user's rights are read before the list's
  // window opens. The two refusals differ by one blank before the bar, so each text is written out
  // in full.
  s.expectMessage(errorText(Err::RecordNotFound) + " Getting User Record")
      .answer(BUTTON::OK)
      .expectWindow("Customer Entry")
      .press("?Insert")
      .expectMessage("Your user access level is insufficient|to make changes to the Customer File.", "Access Denied",
                     ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectBeep(SOUND::SystemExclamation)
      .press("?Change")
      .expectMessage("Your user access level is insufficient |to make changes to the Customer File.",
                     "Access Denied", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Close");
  runList(s, 0);
}

TEST_F(CustomerListTest, InsertClearsALeftoverRowWithIdZeroAndNothingElse) {
  company.addCustomer("Acme Builders");
  company.addCustomerZero("Half Written");
  company.addShipTo(0, 44, "Vendor Remit-To");  // a vendor's remit-to address: customer id 0
  Script s;
  // The count is taken while the form is open. Cancelling the form must not bring the leftover row
  // back, which the final count of 1 confirms.
  s.expectWindow("Customer Entry")
      .press("?Insert")
      .expectWindow("Adding a Customer  (New)")
      .run([this] { EXPECT_EQ(company.count("ARCUST", "\"CustomerID\" = 0"), 0) << "gone before the form opens"; })
      .press("?Cancel")
      .expectWindow("Customer Entry")
      .expectRows("?Browse:1", 1)
      .press("?Close");
  runList(s, 0);
  EXPECT_EQ(company.count("ARCUST"), 1);
  // Customer id 0 is also what a vendor's address carries, so clearing the leftover customer must
  // not take along the ship-to rows that share its id.
  EXPECT_EQ(company.count("ARSHIPTO"), 1);
}

TEST_F(CustomerListTest, WithoutTheFormInsertAndDeleteTellTheUserAndChangeNothing) {
  // Held as a local until the test ends, since the form has to stay hidden for as long as the
  // script runs.
  const abc::HiddenProcedure noForm("UpdateARCust");
  const Long acme = company.addCustomer("Acme Builders");
  company.addImage(acme);
  company.addCustomerZero("Half Written");
  Script s;
  // Insert meets the missing form at once, whereas Delete asks its question first and meets it
  // only after Yes.
  s.expectWindow("Customer Entry")
      .press("?Insert")
      .expectMessage(abc::kProcedureNotAvailable, "UpdateARCust", ICON::Information)
      .answer(BUTTON::OK)
      .pickRow("?Browse:1", "Acme Builders")
      .press("?Delete")
      .expectMessage("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question)
      .answer("&Yes")
      .expectMessage(abc::kProcedureNotAvailable, "UpdateARCust", ICON::Information)
      .answer(BUTTON::OK)
      .press("?Close");
  runList(s, 0);
  // The leftover row goes all the same; the customer and its attachment stay, as the form
  // that deletes them never ran.
  EXPECT_EQ(company.count("ARCUST", "\"CustomerID\" = 0"), 0);
  // Two rows were there at the start, the leftover and the real customer; the one that remains is
  // the customer.
  EXPECT_EQ(company.count("ARCUST"), 1);
  EXPECT_EQ(company.count("IMAGES"), 1);
}

// ---- deleting ------------------------------------------------------------------------------------

struct DeleteCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  // Runs after the customer and its attachment exist and gets the customer's id; it adds just what
  // should stop the delete.
  std::function<void(Company&, Long)> history;
  const char* text;
  const char* caption;
  std::string_view icon;
  // In the table below the "Access Denied" refusals sound the beep and the requests to purge do
  // not.
  bool beep;
};

// Derives from the list's fixture, so each case starts with a company of its own and can use
// runList() in the same way.
class CustomerDeleteTest : public CustomerListTest, public ::testing::WithParamInterface<DeleteCase> {};

// The checks run in a fixed order: the user's right, then invoices, then receipts. The refusal
// takes the place of the delete question, which is why no "Confirm Delete" step appears here.
TEST_P(CustomerDeleteTest, RefusesWithTheFirstCheckThatFails) {
  const DeleteCase& c = GetParam();
  const Long acme = company.addCustomer("Acme Builders");
  company.addImage(acme);
  c.history(company, acme);
  Script s;
  s.expectWindow("Customer Entry").pickRow("?Browse:1", "Acme Builders").press("?Delete");
  s.expectMessage(c.text, c.caption, c.icon).answer(BUTTON::OK);
  // Adds one more step to the same script, so it must come after the message is answered and
  // before Close.
  if (c.beep) s.expectBeep(SOUND::SystemExclamation);
  s.press("?Close");
  runList(s, 0);
  EXPECT_EQ(company.count("ARCUST"), 1);
  // The attachment is counted too, because a refused delete must not have begun with the rows that
  // belong to the customer.
  EXPECT_EQ(company.count("IMAGES"), 1);
}

// The blanks next to the bars differ from text to text and belong to what is expected, so they
// should not be tidied up.
constexpr const char* kOpenInvoices =
    "This customer has open invoices in the invoice |file, and cannot be deleted at this time.";
constexpr const char* kPurgeInvoices =
    "This customer has invoices in the invoice |file.  Before you delete this customer,| these invoices must be "
    "purged from the system.";
constexpr const char* kUnreconciled =
    "This customer has unreconciled receipts in the receipt|file, and cannot be deleted at this time.";
constexpr const char* kPurgeReceipts =
    "This customer has receipts in the receipt|file.  Before you delete this customer,| these receipts must be "
    "purged from the system.";

// Each case is named after the state it sets up. A miscellaneous receipt has no links and is not
// compared with any, so on its own it leads to the purge request and not to the unreconciled
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Checks, CustomerDeleteTest,
    ::testing::Values(
        DeleteCase{"ReadOnly", [](Company& co, Long) { co.setCustomerAccess(0); },
                   "Your user access level is insufficient |to make changes to the Customer File.", "Access Denied",
                   ICON::Exclamation, true},
        DeleteCase{"OneOpenAmongPaid",
                   [](Company& co, Long id) {
                     co.addInvoice(id, 'P');
                     co.addInvoice(id, 'P');
                     // The open invoice stands third, behind two paid ones, so looking at just the
                     // first would wrongly ask for a purge.
                     co.addInvoice(id, 'O');
                     co.addInvoice(id, 'P');
                   },
                   kOpenInvoices, "Access Denied", ICON::Exclamation, true},
        DeleteCase{"PaidInvoicesOnly", [](Company& co, Long id) { co.addInvoice(id, 'P'); }, kPurgeInvoices,
                   "Please Purge Invoices", ICON::Information, false},
        DeleteCase{"InvoicesComeBeforeReceipts",
                   [](Company& co, Long id) {
                     // The receipt of 50 has no links and would be refused as unreconciled. The
                     // purge request for the invoice appears instead, because receipts are not
                     // reached while any invoice exists.
                     co.addInvoice(id, 'P');
                     co.addReceipt(id, Decimal(50), Decimal(0));
                   },
                   kPurgeInvoices, "Please Purge Invoices", ICON::Information, false},
        DeleteCase{"ReceiptAppliedInFull",
                   [](Company& co, Long id) {
                     // Two links together settle the receipt: 100 - 60 - 40 = 0 for the amount and
                     // 10 - 10 - 0 = 0 for the retention. The links have to be summed, as neither
                     // covers the amount alone.
                     const Long r = co.addReceipt(id, Decimal(100), Decimal(10));
                     co.addLink(r, Decimal(60), Decimal(10));
                     co.addLink(r, Decimal(40), Decimal(0));
                   },
                   kPurgeReceipts, "Please Purge Receipts", ICON::Information, false},
        DeleteCase{"MiscellaneousReceiptOnly",
                   [](Company& co, Long id) { co.addReceipt(id, Decimal(75), Decimal(0), true); }, kPurgeReceipts,
                   "Please Purge Receipts", ICON::Information, false},
        DeleteCase{"RetentionPartlyUnapplied",
                   [](Company& co, Long id) {
                     // The amount comes out even, 100 - 100 = 0, but the retention leaves 10 - 4 =
                     // 6, and one remainder is enough to make the receipt unreconciled.
                     const Long r = co.addReceipt(id, Decimal(100), Decimal(10));
                     co.addLink(r, Decimal(100), Decimal(4));
                   },
                   kUnreconciled, "Access Denied", ICON::Exclamation, true},
        DeleteCase{"AmountPartlyUnapplied",
                   [](Company& co, Long id) {
                     // The miscellaneous receipt comes first and must be passed over without
                     // ending the walk; the second then leaves 100 - 80 = 20.
                     co.addReceipt(id, Decimal(30), Decimal(0), true);
                     const Long r = co.addReceipt(id, Decimal(100), Decimal(0));
                     co.addLink(r, Decimal(80), Decimal(0));
                   },
                   kUnreconciled, "Access Denied", ICON::Exclamation, true},
        DeleteCase{"DiscountsDoNotCount",
                   [](Company& co, Long id) {
                     // The discounts differ, 5 on the receipt against 2 on its link. The amount
                     // still leaves 100 - 100 = 0 and the retention 0, so the receipt counts as
                     // reconciled.
                     const Long r = co.addReceipt(id, Decimal(100), Decimal(0), false, Decimal(5));
                     co.addLink(r, Decimal(100), Decimal(0), Decimal(2));
                   },
                   kPurgeReceipts, "Please Purge Receipts", ICON::Information, false}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// A customer without invoices or receipts passes the checks, so the question appears. After No the
// script is back at the list with no other window or message between.
TEST_F(CustomerListTest, DeleteAsksAndNoKeepsEverything) {
  const Long acme = company.addCustomer("Acme Builders");
  company.addImage(acme);
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow("?Browse:1", "Acme Builders")
      .press("?Delete")
      .expectMessage("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question)
      .withButtons("&Yes|&No")
      .answer("&No")
      .press("?Close");
  runList(s, 0);
  EXPECT_EQ(company.count("ARCUST"), 1);
  EXPECT_EQ(company.count("IMAGES"), 1);
}

// The trigger makes the customer's own delete fail after Yes. If the attachments went first, the
// customer would be left without them, so their count shows that they wait for the customer's
// delete to succeed.
TEST_F(CustomerListTest, AttachmentsStayUntilTheCustomerItselfIsDeleted) {
  const Long acme = company.addCustomer("Acme Builders");
  company.addImage(acme);
  // The database refuses the customer's delete, as a lost connection or a lock would.
  company.exec("CREATE TRIGGER keep_customers BEFORE DELETE ON \"ARCUST\" BEGIN SELECT RAISE(ABORT, 'locked'); END;");
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow("?Browse:1", "Acme Builders")
      .press("?Delete")
      .expectMessage("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question)
      .answer("&Yes")
      .expectMessage("Error: (locked (90)) attempting to delete a record from the ARCust file.||UpdateARCust, message 6",
                     "Record Delete Error")
      .answer(BUTTON::OK)
      .expectWindow("Customer Entry")
      .expectRows("?Browse:1", 1)
      .press("?Close");
  runList(s, 0);
  EXPECT_EQ(company.count("ARCUST"), 1);
  EXPECT_EQ(company.count("IMAGES"), 1);
}

// Each kind of dependent row exists twice, once for the deleted customer and once for another
// owner. A delete that reaches too far is thus noticed as well as one that leaves something
// behind.
TEST_F(CustomerListTest, YesDeletesTheCustomerWithItsAttachmentsThroughTheForm) {
  const Long acme = company.addCustomer("Acme Builders");
  const Long baker = company.addCustomer("Baker Homes");
  company.addImage(acme);
  company.addImage(baker);
  company.addShipTo(acme, 0, "Acme Yard");
  company.addShipTo(0, 44, "Vendor Remit-To");
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow("?Browse:1", "Acme Builders")
      .press("?Delete")
      .expectMessage("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question)
      .answer("&Yes")
      .expectWindow("Customer Entry")
      .expectRows("?Browse:1", 1)
      .press("?Close");
  runList(s, 0);
  EXPECT_EQ(company.count("ARCUST"), 1);
  EXPECT_EQ(company.count("IMAGES", "\"NumericID\" = " + std::to_string(acme)), 0);
  // With none left for the deleted customer, the single remaining image must be the other
  // customer's.
  EXPECT_EQ(company.count("IMAGES"), 1);
  EXPECT_EQ(company.count("ARSHIPTO"), 1);  // the vendor's remit-to address stays
}

TEST_F(CustomerListTest, TheInvoiceWalkStopsAtTheFirstOpenInvoice) {
  const Long acme = company.addCustomer("Acme Builders");
  const Long other = company.addCustomer("Baker Homes");
  company.addInvoice(acme, 'P');
  const Long open = company.addInvoice(acme, 'O');
  company.addInvoice(acme, 'P');
  company.addInvoice(other, 'O');
  // customerInvoiceState() reads through ARINV and does not open it, so the file has to be open
  // before the first call and is closed after the last.
  ASSERT_TRUE(OPEN(ARINV));
  EXPECT_EQ(ar::customerInvoiceState(acme), ar::InvoiceState::Open);
  EXPECT_EQ(ARI.InvoiceID, open);  // nothing after it was read
  // No customer has this id and no invoice carries it. The answer must be None, although open
  // invoices of both customers are in the file.
  EXPECT_EQ(ar::customerInvoiceState(other + 1), ar::InvoiceState::None);
  CLOSE(ARINV);
}

// ---- the other buttons ---------------------------------------------------------------------------

TEST_F(CustomerListTest, SearchHighlightsTheCustomerChosenAmongTheShownKinds) {
  PUTINI("Quillon Corvane", "ARCustomers", "10", iniFile());
  company.addCustomer(CustomerSpec("Acme Builders").at("100 Main St"));
  company.addCustomer(CustomerSpec("Old Oak Ltd", 0).at("1 Oak Ave"));
  // The fillers lie between the first row and "Zed Corp" in name order, so the highlight cannot be
  // on the right customer by chance.
  for (int i = 0; i < 30; ++i) company.addCustomer("Filler " + std::to_string(100 + i));
  company.addCustomer(CustomerSpec("Zed Corp").at("5 Oak Ave"));
  Script s;
  // The text "oak" matches the address of "Zed Corp" as well as the name and address of "Old Oak
  // Ltd"; the flags "10" handed to the search leave out the second. F2 opens the same search as
  // the button.
  s.expectWindow("Customer Entry")
      .press("?Search")
      .expectWindow("Search the Customer File")
      .type("?SearchText", "oak")
      .expectRows("?List", 1)  // the inactive customer is not among those shown
      .press("?OK")
      .expectWindow("Customer Entry")
      .run([] {
        Control& list = topWindow()["?Browse:1"];
        ASSERT_GT(list.selected(), 0);
        EXPECT_EQ(list.cellText(list.selected(), 2), "Zed Corp");
      })
      .key(KEY::F2)
      .expectWindow("Search the Customer File")
      .press("?Cancel")
      .expectWindow("Customer Entry")
      .run([] {
        // A cancelled search has no customer to hand back, so the highlight has to stay where the
        // first search put it.
        Control& list = topWindow()["?Browse:1"];
        EXPECT_EQ(list.cellText(list.selected(), 2), "Zed Corp");
      })
      .press("?Close");
  runList(s, 0);
}

struct EmailCase {
  const char* contact;
  const char* email;
  // The text expected for an accepted address: "Email to " and then the recipient, written as name
  // and address, or as the bare address when there is no contact.
  const char* filter;  // nullptr: refused
  const char* shown = nullptr;  // the e-mail window's recipient, when not the one handed over
};

TEST_F(CustomerListTest, EmailGoesOnlyToAPlainAddress) {
  const EmailCase cases[] = {
      {"Jane Doe", "jane@acme.com", "Email to Jane Doe <jane@acme.com>"},
      {"", "jane@acme.com", "Email to jane@acme.com"},
      {"Jane Doe", "jane.acme.com", nullptr},
      {"Jane\r\nBcc: all@rivals.com", "jane@acme.com", nullptr},
      {"Jane Doe", "jane@acme.com\r\nBcc: all@rivals.com", nullptr},
      {"Jane Doe", "jane@acme.com, all@rivals.com", nullptr},
      // A contact cannot add a recipient: what would make it one is dropped.
      // The e-mail window quotes the customer's own contact name whole: still one recipient.
      {"Bob <boss@rivals.com>,", "bob@acme.com", "Email to Bob boss@rivals.com <bob@acme.com>",
       "\"Bob <boss@rivals.com>,\" <bob@acme.com>"},
  };
  // The customer's name carries the position of its case, counted from 1, and the second loop
  // finds the row again by that name.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    company.addCustomer(CustomerSpec("Case " + std::to_string(i + 1)).mail(cases[i].contact, cases[i].email));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const EmailCase& c = cases[i];
    SCOPED_TRACE(c.email);
    // Emptied in each turn, so that in a refused case an empty filter means nothing was handed
    // over, not that an earlier turn left it so.
    ReportFilter = "";
    Script s;
    s.expectWindow("Customer Entry").pickRow("?Browse:1", "Case " + std::to_string(i + 1)).press("?Email");
    if (c.filter) {
      // The e-mail window opens on the recipient handed over.
      s.expectWindow("Send an Email Message")
          .expectText("?EmailTo", c.shown ? std::string(c.shown) : std::string(c.filter).substr(9))
          .closeWindow();
    } else {
      s.expectMessage("Please enter a valid email address.", "Unable to Send Email", ICON::Information)
          .answer(BUTTON::OK);
    }
    s.press("?Close");
    runList(s, 0);
    if (!c.filter) {
      EXPECT_EQ(ReportFilter.clip(), "");
    }
  }
}

TEST_F(CustomerListTest, EnvelopeNamesTheHighlightedCustomer) {
  company.addCustomer(CustomerSpec("Acme Builders").at("100 Main St", "Denver", "CO", "80202"));
  // The second row is picked, because an envelope that took the first row, or listed both
  // customers, would otherwise go unnoticed.
  const Long baker = company.addCustomer(CustomerSpec("Baker Homes").at("7 Elm Ct", "Boulder", "CO", "80301"));
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow("?Browse:1", "Baker Homes")
      .press("?PrintEnvelope")
      .expectWindow("BROWSEENVELOPE")
      .expectRows("?List", 1)
      .run([] { EXPECT_EQ(topWindow()["?List"].cellText(1, 1), "Baker Homes"); })
      .press("?Close")
      .expectWindow("Customer Entry")
      .press("?Close");
  runList(s, 0);
  // The filter is the table's name padded with blanks to 10 characters, followed by the id; for
  // the second customer added it ends in 2.
  EXPECT_EQ(ReportFilter.clip(), "ARCust    " + std::to_string(baker));
}

}  // namespace
}  // namespace custtest
