// The customer form driven as a user drives it, on a real SQLite company: adding, changing,
// viewing and deleting a customer, the checks of OK, the change note, the contact kept in
// step, another user's change underneath, the wizard, the tabs a user may see, the record
// lists with their totals and tags, and the attachments.
#include "customers/updatearcust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "customers/tests/custform_company.h"
#include "customers/updatearcust_form.h"
#include "frame/module.h"
#include "platform/abc/exports.h"
#include "platform/abc/window.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/script.h"

namespace custformtest {
namespace {

using namespace crv;
using namespace crv::ui;

// The bars stand where the message breaks its lines. The test that uses this text then does what
// its last line says: it presses the history key in City and gets the typed value back.
const char* kChangedByOther =
    "This record was changed by another user after you opened it.|Those changes will now be shown.|"
    "Press Ctrl+' in a field to recall what you entered.";

// Rows of a table read through the table layer, first to last.
template <class Rec>
std::vector<Rec> rowsOf(const db::File& file, Rec& buffer, const db::Key& key) {
  // Walks the table in the order of the key and copies each row out, then puts back what it
  // disturbed: the record buffer, the open or closed state of the table, and the error state.
  // Tests can therefore call it between two checks on the same buffer.
  std::vector<Rec> out;
  // A table that the test or the form already holds open must stay open afterwards, so the CLOSE
  // below depends on this.
  const bool wasOpen = db::isOpen(file);
  if (!wasOpen) OPEN(file);
  // NEXT reads into this same thread's buffer, so without the copy the caller would be left with
  // whatever row was read last.
  const Rec kept = buffer;
  SET(key);
  // The table's own accessor of this thread's buffer: the row NEXT just read.
  const Rec* row = static_cast<const Rec*>(Rec::def().threadBuffer());
  while (NEXT(file)) out.push_back(*row);
  // Goes back only after the loop, since row points at the thread's buffer and the loop copies
  // from there.
  buffer = kept;
  if (!wasOpen) CLOSE(file);
  // The loop ends on a NEXT that fails at the end of the table. That is expected here and must not
  // look like an error to the next check.
  clearError();
  return out;
}

// Read by record number, so index 0 is the row with the lowest number. The tests count on that
// when they name a row by its position.
std::vector<NOTES_Rec> notes() { return rowsOf(NOTES, NOTE, NOTE.KEYRECORDID); }
std::vector<USERLOG_Rec> activity() { return rowsOf(USERLOG, ULOG, ULOG.KEYRECORDID); }
std::vector<IMAGES_Rec> attachments() { return rowsOf(IMAGES, IMG, IMG.KEYRECORDID); }
// This one is read by its file key and not by record number. The tests expect one row in it, the
// one for "ARCust".
std::vector<USERDEF_Rec> labelRows() { return rowsOf(USERDEF, USD, USD.KEYFILE); }
std::vector<CMMASTER_Rec> contacts() { return rowsOf(CMMASTER, CMM, CMM.KEYRECORDID); }

// Runs the customer form against a company of its own. A test prepares rows through company,
// writes the user's steps into a Script, hands both to run() with a request, and then reads the
// tables back. Steps given to the script's run() execute while the form is open, so they can look
// at ARC before the form closes.
class CustomerFormTest : public ::testing::Test {
 protected:
  // The wizard switch lives in the setup file and not in a table. Most tests press the tabs
  // directly, so it is off at the start; the wizard test turns it on again in its own body, which
  // runs after this.
  void SetUp() override { setWizard(false); }

  // Writes the same key that the wizard test reads back to see that the form has changed it.
  static void setWizard(bool on) { PUTINI(SuiteSection, "ARCustomerEntryWizard", on ? "1" : "0", suiteSetupFile()); }

  // Opens the form for a request; for all but an insert the customer is in the buffer.
  Long run(Script& s, Long request, Long customer = 0) {
    // Zero means that there is no customer to hand over, as for an insert, and the form then
    // starts from a cleared buffer.
    if (customer) {
      // The caller read the customer: it is in the buffer and is the row read last.
      ARCUST_Rec row{};
      // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot
      // stand in a function that returns one. The same goes for stored() below.
      EXPECT_TRUE(company.customer(customer, row));
      ARC = row;
    } else {
      db::CLEAR(ARC);
    }
    // The form takes no arguments: the request goes in through this global and the outcome comes
    // back through GLOBALRESPONSE. It has to be set before the form is called.
    GLOBALREQUEST = request;
    runWithScript(s, [] { ar::UpdateARCust(); });
    // The form must use the request up. One left behind would be picked up by whatever looks at
    // the global next.
    EXPECT_EQ(GLOBALREQUEST, 0);
    return GLOBALRESPONSE;
  }

  // Gives the row as the database holds it, in a record apart from ARC, so a check on it shows
  // what was saved and not what the form still has in its buffer.
  ARCUST_Rec stored(Long id) {
    ARCUST_Rec r{};
    EXPECT_TRUE(company.customer(id, r));
    return r;
  }

  // Another user, on another connection, changes the customer's phone.
  void otherUserSetsPhone(Long id, const std::string& phone) {
    // A thread is what makes this another user: the table layer keeps a record buffer per thread,
    // so the ARC filled here is not the one the form is showing.
    std::thread other([&] {
      // An ASSERT that fails in here leaves the lambda and not the test. The failure is still
      // recorded, and the script goes on after the join.
      ASSERT_TRUE(OPEN(ARCUST)) << ERROR();
      ARC.CustomerID = id;
      ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID)) << ERROR();
      ARC.Phone = phone;
      EXPECT_TRUE(PUT(ARCUST)) << ERROR();
      CLOSE(ARCUST);
      // The connection belongs to this thread, so it has to be closed here, before the thread
      // ends.
      db::closeConnection();
    });
    // Waiting here fixes the order: the other user's save is finished before the script goes on to
    // press OK.
    other.join();
  }

  // Adds the customer that most of the change tests start from and returns its number. City, Fax
  // and NonTaxPermit appear as the old values in the expected change notes, so changing them here
  // means changing those texts too.
  Long acme() {
    return company.addCustomer("Acme Ltd", [] {
      ARC.City = "Springfield";
      ARC.Fax = "555-1111";
      ARC.NonTaxPermit = "A1";
      ARC.PrintStatements = 1;
      ARC.MailingList = 1;
      ARC.DueType = "N";
      ARC.DiscountType = "N";
      ARC.Phone = "555-0100";
    });
  }

  // googletest builds a new fixture for each test, so tests do not see one another's rows. The
  // cases of a loop inside one test do share this company, which is why some loops empty tables
  // first.
  FormCompany company;
};

// ---- adding ------------------------------------------------------------------------------------------

TEST_F(CustomerFormTest, AddsACustomerEnteredOnEveryTabWithTheCompanyDefaults) {
  (*ar::MOD.CustomerNames).buffer() = {Str<50>("Zeta Homes"), 99};
  (*ar::MOD.CustomerNames).ADD();
  // The list of names already holds Zeta Homes when the form opens. That lets the end of the test
  // tell a sorted insert from an append: Acme Ltd must come out as entry 1 and Zeta Homes as entry
  // 2.
  Script s;
  s.expectWindow("Adding a Customer  (New)")
      .run([] {
        // These checks run when the form has opened and nothing has been typed yet, so they see
        // the values a new customer is given. Some are replaced later in the script: the terms
        // become Net 30 with 30 days, and the discount rate goes from 1.25 to 2.
        EXPECT_EQ(ARC.Type.clip(), "O");
        EXPECT_EQ(ARC.Active, 1);
        EXPECT_EQ(ARC.PrintStatements, 1);
        EXPECT_EQ(ARC.MailingList, 1);
        EXPECT_EQ(ARC.PriceLevel, 1);
        // This rate lasts only until the postal code is typed. 12345 brings the code CITY, and the
        // saved rate is 7.25.
        EXPECT_DOUBLE_EQ(ARC.TaxRate, 6.5) << "the company's tax rate";
        EXPECT_EQ(ARC.DueTerms.clip(), "Net 15") << "and its other terms";
        EXPECT_EQ(ARC.DueType.clip(), "D");
        EXPECT_EQ(ARC.DueDays, Decimal(15));
        EXPECT_EQ(ARC.DiscountTerms.clip(), "1% 10, Net 15");
        EXPECT_EQ(ARC.DiscountType.clip(), "P");
        EXPECT_EQ(ARC.DiscountDays, Decimal(10));
        EXPECT_EQ(ARC.DiscountRate, Decimal::fromText("1.25"));
        EXPECT_EQ(ARC.FinanceCharge, Decimal::fromText("1.50"));
      })
      .expect("?CopyFrom", PROP::Hide, 0)
      .type("?ARC:CustomerName", "Acme Ltd")
      .type("?ARC:Address", "1 Main St")
      .type("?ARC:City", "Springfield")
      .type("?ARC:State", "il")
      .type("?ARC:Zip", "12345")
      .type("?ARC:Phone", "5551234567")
      .expectText("?ARC:Phone", "(555) 123-4567")
      .type("?ARC:Email", "ap@acme.example")
      .press("?Tab:2")
      .expectText("?ARC:TaxCode", "CITY")
      .check("?ARC:CreditHold")
      .type("?ARC:CreditLimit", "5000")
      .type("?ARC:ARAccount", "1200")
      .choose("?ARC:Type", "Balance Forward")
      .press("?Tab:3")
      .type("?ARC:DueTerms", "Net 30")
      .type("?ARC:DueDays", "30")
      .choose("?ARC:DueType", "Number of Days from Invoice Date")
      .type("?ARC:DiscountRate", "2")
      .press("?Tab:4")
      .type("?ARC:UD1", "East")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);

  ASSERT_EQ(company.count("ARCUST"), 1);
  // ARC still holds the new customer after the form has closed, and that is where its number comes
  // from.
  const ARCUST_Rec c = stored(ARC.CustomerID);
  EXPECT_EQ(c.CustomerName.clip(), "Acme Ltd");
  // Typed as "il": the field turns it into capitals.
  EXPECT_EQ(c.State.clip(), "IL");
  EXPECT_EQ(c.Zip.clip(), "12345");
  EXPECT_EQ(c.TaxCode.clip(), "CITY") << "the postal-code tax table fills the code";
  EXPECT_DOUBLE_EQ(c.TaxRate, 7.25) << "and the code's rate";
  EXPECT_EQ(c.Phone.clip(), "(555) 123-4567");
  EXPECT_EQ(c.CreditHold, 1);
  EXPECT_EQ(c.CreditLimit.value(), Decimal(5000));
  EXPECT_EQ(c.ARAccount.clip(), "1200");
  // The drop lists show words but store a letter. "Balance Forward" is kept as B, and "Number of
  // Days from Invoice Date" as N in DueType below.
  EXPECT_EQ(c.Type.clip(), "B");
  EXPECT_EQ(c.DueTerms.clip(), "Net 30");
  EXPECT_EQ(c.DueDays.value(), Decimal(30));
  EXPECT_EQ(c.DueType.clip(), "N");
  EXPECT_EQ(c.DiscountRate.value(), Decimal(2));
  EXPECT_EQ(c.UD1.clip(), "East");

  // One save gives one line in the log, with the customer's number and name in its text.
  const auto log = activity();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Area.clip(), "AR Customers");
  EXPECT_EQ(log[0].Activity.clip(), "Added customer (" + std::to_string(c.CustomerID) + ") Acme Ltd");
  EXPECT_EQ(log[0].UserID.clip(), "ABC");
  EXPECT_TRUE(notes().empty()) << "a new customer gets no change note";

  const auto& names = *ar::MOD.CustomerNames;
  ASSERT_EQ(names.RECORDS(), 2);
  EXPECT_EQ(names.entry(1).CustomerName.clip(), "Acme Ltd");
  EXPECT_EQ(names.entry(1).CustomerID, c.CustomerID);
  EXPECT_EQ(names.entry(2).CustomerName.clip(), "Zeta Homes");
}

// Each case fills the form so far that OK is refused, checks which field gets the focus, and
// leaves with Cancel. The form has to stay open after the refusal, or there would be nothing left
// to cancel.
TEST_F(CustomerFormTest, OkRefusesWhatItMustAndSavesNothing) {
  struct Case {
    const char* what;
    // Adds the case's own steps to a script that already expects the form's window. They run up to
    // the refused OK; the focus check and the Cancel are added by the loop.
    std::function<void(Script&)> steps;
    const char* focus;
  } cases[] = {
      {"blank name",
       [](Script& s) {
         // Nothing at all is typed, so the name is the first thing OK finds wanting.
         s.press("?OK")
             .expectMessage("Customer Name is Required", "Required Field", ICON::Information)
             .answer(BUTTON::OK);
       },
       "?ARC:CustomerName"},
      {"A/R account that is not a receivable",
       [](Script& s) {
         // 4000 does exist, as the look-up test picks it for the income account, but it is not a
         // receivable. The message shows the account padded with blanks.
         s.type("?ARC:CustomerName", "Acme Ltd")
             .press("?Tab:2")
             .type("?ARC:ARAccount", "4000")
             .press("?OK")
             .expectMessage(
                 "The A/R Account specified (4000        ) is not designated|"
                 "as a Receivable account in Account Setup.",
                 "Invalid A/R Account", ICON::Information)
             .answer(BUTTON::OK);
       },
       "?ARC:ARAccount"},
      {"A/R account that does not exist",
       [](Script& s) {
         s.type("?ARC:CustomerName", "Acme Ltd").press("?Tab:2").type("?ARC:ARAccount", "9999");
         // An account that is not there opens the account list; it is closed without a pick.
         s.expectWindow("Select a G/L Account (Receivable)").press("?Close");
         // The list was closed without a pick, so 9999 is still unknown. OK is then pressed with
         // no message scripted: the form just stays on the field, which the loop checks once more.
         s.expectFocus("?ARC:ARAccount").press("?OK");
       },
       "?ARC:ARAccount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script s;
    s.expectWindow("Adding a Customer  (New)");
    c.steps(s);
    s.expectFocus(c.focus).press("?Cancel");
    EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
    // The cases share one company, so a customer saved by mistake in one case would show in the
    // counts of those after it as well.
    EXPECT_EQ(company.count("ARCUST"), 0);
    EXPECT_EQ(company.count("USERLOG"), 0);
  }
}

// Takes three fields through the same steps. The two account fields open a list of G/L accounts
// under different titles, one for income and one for receivables, so the window title shows that
// the right list was opened.
TEST_F(CustomerFormTest, EveryLookUpFieldOpensItsListForAnUnknownValueAndOnF2) {
  struct Case {
    const char* field;
    const char* unknown;
    const char* list;
    // The text of the row to pick, which is also the text expected in the field afterwards.
    const char* pick;
  } cases[] = {{"?ARC:TaxCode", "ZZZ", "Select a Sales Tax Code", "CITY"},
               {"?ARC:IncomeAccount", "8888", "Select a G/L Account (Income)", "4000"},
               {"?ARC:ARAccount", "9999", "Select a G/L Account (Receivable)", "1200"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field);
    Script s;
    // All three ways out of the list are tried in one run of the form: closed after an unknown
    // value, closed with a pick, and closed after F2. The last must leave the value picked before
    // it, for instance CITY, as it was.
    s.expectWindow("Adding a Customer  (New)")
        .press("?Tab:2")
        // Unknown: the list opens; leaving it without a pick puts the focus back on the field.
        .type(k.field, k.unknown)
        .expectWindow(k.list)
        .press("?Close")
        .expectWindow("Adding a Customer  (New)")
        .expectFocus(k.field)
        // Typed again: the row picked is copied back.
        .type(k.field, k.unknown)
        .expectWindow(k.list)
        .pickRow("?Browse:1", k.pick)
        .press("?Select")
        .expectWindow("Adding a Customer  (New)")
        .expectText(k.field, k.pick)
        // F2 in the field presses its button: the same list, left without a pick, changes nothing.
        .key(k.field, KEY::F2)
        .expectWindow(k.list)
        .press("?Close")
        .expectWindow("Adding a Customer  (New)")
        .expectText(k.field, k.pick)
        .press("?Cancel");
    EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  }
}

// The save fails on the customer row itself, on a number that is already in use. What would go
// with it, the edited label and the log line, must then not be written, so the customer has to be
// saved before them.
TEST_F(CustomerFormTest, AnInsertThatFailsWritesNothingElseEither) {
  const Long taken = acme();
  Script s;
  // The number is typed over the one the form proposed. The label is edited as well, so that there
  // is something beside the customer that could be written by mistake.
  s.expectWindow("Adding a Customer  (New)")
      .type("?ARC:CustomerID", std::to_string(taken))
      .type("?ARC:CustomerName", "Second Acme")
      .press("?Tab:4")
      .check("?EditPrompts")
      .type("?USD:U1", "Region")
      .press("?OK")
      .expectMessage(
          "Adding this record creates a duplicate entry for the key ARC:KEYCUSTOMERID of the ARCust file.",
          "Creates Duplicate Key")
      .answer(BUTTON::OK)
      .expectFocus("?ARC:CustomerID")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  EXPECT_EQ(company.count("ARCUST"), 1);
  EXPECT_EQ(company.count("USERLOG"), 0) << "nothing was added, so nothing is logged";
  ASSERT_EQ(labelRows().size(), 1u) << "the labels' row made when the form opened";
  EXPECT_EQ(labelRows()[0].U1.clip(), "") << "the edited label goes only with a saved customer";
}

// A new customer has its number before it is saved, so other forms can already attach rows to it.
// Cancel must remove those rows, because the number is given out again and they would turn up
// under the next customer.
TEST_F(CustomerFormTest, CancellingANewCustomerTakesTheRowsEnteredForItAway) {
  Long primed = 0;
  Script s;
  s.expectWindow("Adding a Customer  (New)")
      .type("?ARC:CustomerName", "Gone Before Saved")
      .run([&] {
        // What the ship-to, phone and contact forms write while the new customer is on screen.
        primed = ARC.CustomerID;
        // The rows go straight into the tables while the form is open, with the number that the
        // form has put in ARC.
        FormCompany::add(ARSHIPTO, [&] {
          ARS.CustomerID = primed;
          ARS.Name = "Site office";
        });
        FormCompany::add(PHONE, [&] {
          PHO.CustomerID = primed;
          PHO.Number = "555-0199";
        });
        FormCompany::add(CONTACT, [&] {
          CON.CustomerID = primed;
          CON.LastName = "Vale";
        });
      })
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  // Guards the counts below: with a number of 0 they would find no rows and pass without proving
  // anything.
  ASSERT_NE(primed, 0);
  const std::string mine = "\"CustomerID\" = " + std::to_string(primed);
  for (const char* table : {"ARSHIPTO", "PHONE", "CONTACT"}) EXPECT_EQ(company.count(table, mine), 0) << table;

  // The next new customer gets the number back, and nothing with it.
  Long next = 0;
  // The second run shows why the clean-up matters: it gets the same number, is saved with OK, and
  // must still have no ship-to, phone or contact rows.
  Script again;
  again.expectWindow("Adding a Customer  (New)")
      .run([&] { next = ARC.CustomerID; })
      .type("?ARC:CustomerName", "Saved After")
      .press("?OK");
  EXPECT_EQ(run(again, InsertRecord), RequestCompleted);
  EXPECT_EQ(next, primed);
  for (const char* table : {"ARSHIPTO", "PHONE", "CONTACT"}) EXPECT_EQ(company.count(table, mine), 0) << table;
  EXPECT_EQ(company.count("ARCUST", "\"CustomerName\" = 'Saved After'"), 1);
}

// Typing a postal code fills in the tax code, and the tax code brings its rate. A longer postal
// code with a row of its own is used here beside the five-digit one.
TEST_F(CustomerFormTest, PostalCodeAndTaxCodeLookUpsFillTheTaxCodeAndRate) {
  FormCompany::add(ARTCODE, [] {
    ART.TaxCode = "CNTY";
    ART.TaxRate = 5;
  });
  FormCompany::add(ARZIPTAX, [] {
    ARZ.ZipCode = "12345-6789";
    ARZ.TaxCode = "CNTY";
  });
  // 12345 gives CITY at 7.25. 12345-6789 has its own row and gives CNTY at 5, so the whole code is
  // looked up before the shorter one could answer. 99999 has no row, and the company's 6.5 stays.
  struct Case {
    const char* zip;
    const char* code;
    double rate;
  } cases[] = {{"12345", "CITY", 7.25}, {"12345-6789", "CNTY", 5}, {"99999", "", 6.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.zip);
    Script s;
    s.expectWindow("Adding a Customer  (New)")
        .type("?ARC:Zip", k.zip)
        .run([&] {
          // Checked while the form is open, since it is cancelled afterwards and no row is left to
          // read.
          EXPECT_EQ(ARC.TaxCode.clip(), k.code);
          EXPECT_DOUBLE_EQ(ARC.TaxRate, k.rate);
        })
        .press("?Cancel");
    EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  }

  // A code that is not there opens the list; the pick brings its rate.
  Script s;
  // Here the rate arrives through the pick in the list and not through a postal code: CNTY brings
  // 5 in place of the company's 6.5.
  s.expectWindow("Adding a Customer  (New)")
      .press("?Tab:2")
      .type("?ARC:TaxCode", "ZZZ")
      .expectWindow("Select a Sales Tax Code")
      .pickRow("?Browse:1", "CNTY")
      .press("?Select")
      .expectWindow("Adding a Customer  (New)")
      .expectText("?ARC:TaxCode", "CNTY")
      .run([] { EXPECT_DOUBLE_EQ(ARC.TaxRate, 5); })
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
}

TEST_F(CustomerFormTest, CopyFromWithoutTheListCopiesNothing) {
  // The object keeps the employee list unavailable until the test ends, so it needs a name. An
  // unnamed one would be gone at the end of this statement, before the form opens.
  const abc::HiddenProcedure noList("BROWSEPREMP");
  Script s;
  s.expectWindow("Adding a Customer  (New)")
      .press("?CopyFrom")
      .expectMessage("Copy name and address information from which file?", "Select File", ICON::Question)
      .withButtons("Vendor|Contact|Employee|Cancel")
      .answer("Employee")
      .expectMessage(abc::kProcedureNotAvailable, "BROWSEPREMP", ICON::Information)
      .answer(BUTTON::OK)
      .expectText("?ARC:CustomerName", "")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
}

TEST_F(CustomerFormTest, CopyFromTakesTheNameAndAddressOfAVendorAContactOrAnEmployee) {
  // Filled by a step inside the script, because the form clears ReportFilter again when the
  // contact list closes.
  std::string contactFilterSeen;
  FormCompany::add(APVENDOR, [] {
    APV.VendorName = "Steel Supply";
    APV.Address = "9 Mill Rd";
    APV.City = "Gary";
    APV.Phone = "555-0300";
    APV.Email = "sales@steel.example";
    APV.WebSite = "www.steel.example";
    APV.Contact = "Ray";
  });
  FormCompany::add(CMMASTER, [] {
    CMM.Name = "Lakeside Realty";
    CMM.Address1 = "4 Shore Dr";
    CMM.City = "Hammond";
    CMM.Fax = "555-0500";
    CMM.Email = "desk@lakeside.example";
    CMM.Web = "www.lakeside-realty-and-property-services.example";  // 49 characters: cut to the customer's 40
    CMM.Contact = "Dora";
  });
  // The list shows FullName, but the customer's name is put together from the parts: last name,
  // semicolon, first and middle name, giving "Baker; Ann Lee". Phone2 ends up in the customer's
  // Fax.
  FormCompany::add(PREMP, [] {
    PRE.EmployeeID = 5;
    PRE.LastName = "Baker";
    PRE.FirstName = "Ann";
    PRE.Middle = "Lee";
    PRE.FullName = "Baker, Ann";
    PRE.City = "Joliet";
    PRE.Phone2 = "555-0400";
  });
  // The same with a suffix, which goes after the last name and a comma: "Cole, Jr.; Sam T".
  FormCompany::add(PREMP, [] {
    PRE.EmployeeID = 6;
    PRE.LastName = "Cole";
    PRE.Suffix = "Jr.";
    PRE.FirstName = "Sam";
    PRE.Middle = "T";
    PRE.FullName = "Cole, Sam";
    PRE.City = "Elgin";
  });
  struct Case {
    const char* choice;
    const char* window;  // null: the stand-in contact list, which shows no window
    // The text of the row to pick in the list. For an employee it differs from the name that is
    // expected in the customer.
    const char* row;
    const char* name;
    const char* city;
    // The names of the list and its select button are the same for vendors and employees. The
    // contact list uses others, so its case gives them itself.
    const char* list = "?Browse:1";
    const char* select = "?Select";
  } cases[] = {{"Vendor", "Select a Vendor", "Steel Supply", "Steel Supply", "Gary"},
               {"Contact", "Contacts", "Lakeside Realty", "Lakeside Realty", "Hammond", "?BROWSE:1", "?SELECT:2"},
               {"Employee", "Select an Employee", "Baker, Ann", "Baker; Ann Lee", "Joliet"},
               {"Employee", "Select an Employee", "Cole, Sam", "Cole, Jr.; Sam T", "Elgin"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Script s;
    s.expectWindow("Adding a Customer  (New)")
        .press("?CopyFrom")
        .expectMessage("Copy name and address information from which file?", "Select File", ICON::Question)
        .withButtons("Vendor|Contact|Employee|Cancel")
        .answer(k.choice);
    s.expectWindow(k.window)
        .run([&] {
          // Must be read while the contact list is still open; by the time the form has come back
          // the filter is empty.
          if (std::string(k.choice) == "Contact") contactFilterSeen = ReportFilter.str();
        })
        .pickRow(k.list, k.row)
        .press(k.select);
    s.expectWindow("Adding a Customer  (New)")
        .expectText("?ARC:CustomerName", k.name)
        .expectText("?ARC:City", k.city)
        .press("?OK");
    // These customers are saved and not cancelled, so that the columns not checked on the screen,
    // such as Fax, Contact and WebSite, can be counted in the table below.
    EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  }
  EXPECT_EQ(contactFilterSeen, "Called From APVendor");
  EXPECT_EQ(ReportFilter.str(), "") << "cleared after the contact list";
  EXPECT_EQ(company.count("ARCUST", "\"CustomerName\" = 'Baker; Ann Lee' AND \"Fax\" = '555-0400'"), 1);
  EXPECT_EQ(company.count("ARCUST", "\"CustomerName\" = 'Cole, Jr.; Sam T'"), 1);
  EXPECT_EQ(company.count("ARCUST", "\"Contact\" = 'Ray' AND \"Email\" = 'sales@steel.example' AND "
                                    "\"WebSite\" = 'www.steel.example'"),
            1);
  // The web address is cut after 40 characters, which falls inside its last word: "services" keeps
  // everything but its final s, and ".example" is lost.
  EXPECT_EQ(company.count("ARCUST", "\"Contact\" = 'Dora' AND \"Fax\" = '555-0500' AND "
                                    "\"WebSite\" = 'www.lakeside-realty-and-property-service'"),
            1);
}

// ---- changing: the change note, the log, the contact -------------------------------------------------

TEST_F(CustomerFormTest, ChangingWritesTheChangeNoteAsTheCompanySettingSays) {
  // The setting decides about the note: 1 writes it without asking, 2 asks first and follows the
  // answer, and 0 writes none. The customer and the log line are saved in all four cases.
  struct Case {
    Byte setting;
    // Also the number of the button pressed, 1 for Yes and 2 for No.
    int answer;  // 0: no question expected
    bool note;
  } cases[] = {{1, 0, true}, {2, 1, true}, {2, 2, false}, {0, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE("setting " + std::to_string(k.setting) + " answer " + std::to_string(k.answer));
    // The cases share one company, and the checks below count rows and read the first one, so
    // nothing may be left from the case before.
    company.exec("DELETE FROM \"NOTES\"");
    company.exec("DELETE FROM \"USERLOG\"");
    company.exec("DELETE FROM \"ARCUST\"");
    company.setChangeNotes(k.setting);
    const Long id = acme();
    Script s;
    // Makes three different kinds of change: a value replaced, a value emptied, and a value
    // changed on another tab. The note must collect them all, in this order.
    s.expectWindow("Changing a Customer  (Acme Ltd)")
        .expect("?ARC:CustomerID", PROP::Disable, 1)
        .expect("?CopyFrom", PROP::Hide, 1)
        .type("?ARC:City", "Shelbyville")
        .type("?ARC:Fax", "")
        .press("?Tab:2")
        .type("?ARC:NonTaxPermit", "B2")
        .press("?OK");
    // The question is added to the script only when it should come, so the cases with settings 1
    // and 0 have no answer ready for it.
    if (k.answer) {
      s.expectMessage("Add a note describing changes to this Customer?", "Add Note?", ICON::Question)
          .withButtons("&Yes|&No")
          .answer(k.answer);
    }
    EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
    EXPECT_EQ(stored(id).City.clip(), "Shelbyville") << "the customer is saved in every case";
    const auto n = notes();
    ASSERT_EQ(n.size(), k.note ? 1u : 0u);
    if (k.note) {
      // An emptied field is reported as removed, with its old value. The full stop stands inside
      // the closing quote. With a single change the first line reads differently, as the test on
      // another user's change shows.
      EXPECT_EQ(n[0].Note.clip(),
                "The following 3 changes were made to this customer record:\r\n"
                "> City changed from 'Springfield' to 'Shelbyville.'\r\n"
                "> Fax of '555-1111' was removed.\r\n"
                "> Non-Tax Permit #  changed from 'A1' to 'B2.'\r\n");
      EXPECT_EQ(n[0].CustomerID, id);
      EXPECT_EQ(n[0].Heading.clip(), "Changes to Customer");
      EXPECT_EQ(n[0].VendorID, 987654);
      EXPECT_EQ(n[0].EmployeeID, 987654);
      EXPECT_EQ(n[0].JobID.clip(), "NoJob");
      EXPECT_EQ(n[0].EquipmentID.clip(), "NoEquip");
      EXPECT_EQ(n[0].UserID.clip(), "ABC");
      EXPECT_EQ(n[0].Date, TODAY());
    }
    const auto log = activity();
    // The log line does not depend on the note: it is there even when the user has answered No.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Activity.clip(), "Changed customer (" + std::to_string(id) + ") Acme Ltd");
  }
}

// With setting 2 a real change would bring up the question. The script has no answer to one, so
// this also shows that OK compares the fields before it asks.
TEST_F(CustomerFormTest, OkWithoutAChangeAsksNothingAndWritesNothing) {
  company.setChangeNotes(2);
  const Long id = acme();
  Script s;
  s.expectWindow("Changing a Customer  (Acme Ltd)").press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
  EXPECT_EQ(company.count("NOTES"), 0);
  EXPECT_EQ(company.count("USERLOG"), 0);
}

// Saving a customer also updates its entry in the contact manager, and the contact's name is
// divided there. One word is a first name, two are first and last, and of three the middle one is
// cut to its first letter: "Mary Ann Smith" becomes Mary, A, Smith.
TEST_F(CustomerFormTest, TheCustomersContactFollowsAndItsNameIsSplit) {
  struct Case {
    const char* contact;
    const char* first;
    const char* middle;
    const char* last;
  } cases[] = {{"Cher", "Cher", "", ""}, {"Ann Lee", "Ann", "", "Lee"}, {"Mary Ann Smith", "Mary", "A", "Smith"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.contact);
    company.exec("DELETE FROM \"CMMASTER\"");
    company.exec("DELETE FROM \"ARCUST\"");
    const Long id = acme();
    // Type "C" together with the customer's number is what ties this row to the customer.
    FormCompany::add(CMMASTER, [&] {
      CMM.Type = "C";
      CMM.EntityID = id;
      CMM.Name = "Acme Ltd";
      CMM.City = "Springfield";
      CMM.Phone = "555-0100";
      CMM.Fax = "555-1111";
      // An old middle name that none of the cases expects. "Cher" and "Ann Lee" must come out with
      // it cleared, so the form has to write the empty part too.
      CMM.ContactMiddleName = "Q";
    });
    Script s;
    s.expectWindow("Changing a Customer  (Acme Ltd)").type("?ARC:Contact", k.contact).press("?OK");
    EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
    const auto c = contacts();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Contact.clip(), k.contact);
    EXPECT_EQ(c[0].ContactFirstName.clip(), k.first);
    EXPECT_EQ(c[0].ContactMiddleName.clip(), k.middle);
    EXPECT_EQ(c[0].ContactLastName.clip(), k.last);
    EXPECT_EQ(c[0].Name.clip(), "Acme Ltd");
  }

  // A customer without a contact-manager entry gets none.
  company.exec("DELETE FROM \"CMMASTER\"");
  // This customer has no such row, and saving it must not create one.
  const Long other = company.addCustomer("Baker Bros");
  Script s;
  s.expectWindow("Changing a Customer  (Baker Bros)").type("?ARC:Contact", "Bob Baker").press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, other), RequestCompleted);
  EXPECT_EQ(company.count("CMMASTER"), 0);
}

// A save that meets a row changed in the meantime is refused and the new row is shown. What the
// user typed is not lost: the history key brings it back field by field, and the second OK saves
// it on top of the other user's change.
TEST_F(CustomerFormTest, AnotherUsersChangeIsShownAndNeverOverwritten) {
  const Long id = acme();
  Script s;
  // The other user saves after City was typed and before OK is pressed. After the message both
  // fields show the stored row, so City is back at Springfield until the history key is pressed.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .type("?ARC:City", "Shelbyville")
      .run([&] { otherUserSetsPhone(id, "555-0199"); })
      .press("?OK")
      .expectMessage(kChangedByOther, "Record Changed by Another User")
      .answer(BUTTON::OK)
      .expectText("?ARC:Phone", "555-0199")
      .expectText("?ARC:City", "Springfield")
      .key("?ARC:City", abc::HistoryKey)
      .expectText("?ARC:City", "Shelbyville")
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
  const ARCUST_Rec c = stored(id);
  EXPECT_EQ(c.Phone.clip(), "555-0199") << "the other user's change stays";
  EXPECT_EQ(c.City.clip(), "Shelbyville");
  // No setting for change notes is made in this test, so it relies on a new company writing the
  // note without asking.
  const auto n = notes();
  ASSERT_EQ(n.size(), 1u) << "nothing was written by the refused save";
  // The phone went from 555-0100 to 555-0199 but is not in the note, because the comparison starts
  // from the row reloaded after the refusal.
  EXPECT_EQ(n[0].Note.clip(),
            "The following change was made to this customer record:\r\n"
            "> City changed from 'Springfield' to 'Shelbyville.'\r\n")
      << "the note compares with what the user was shown";
  // The refused save has left no line in the log; this one is from the second OK.
  EXPECT_EQ(company.count("USERLOG"), 1);
}

// ---- viewing and deleting ---------------------------------------------------------------------------------

TEST_F(CustomerFormTest, ViewWritesNothingWhateverIsTyped) {
  const Long id = acme();
  // The contact's name differs from the customer's on purpose. Had the view brought the contact
  // into step, Old Name would have become the customer's name.
  FormCompany::add(CMMASTER, [&] {
    CMM.Type = "C";
    CMM.EntityID = id;
    CMM.Name = "Old Name";
  });
  Script s;
  s.expectWindow("Viewing a Customer")
      .expect("?Insert:1", PROP::Disable, 1)
      .expect("?Insert:8", PROP::Disable, 1)
      .type("?ARC:CustomerName", "Typed In View")
      .press("?Tab:4")
      .check("?EditPrompts")
      .type("?USD:U1", "Region")
      .press("?OK");
  // OK on a view counts as cancelled, so the caller does not take it for a save.
  EXPECT_EQ(run(s, ViewRecord, id), RequestCancelled);
  EXPECT_EQ(stored(id).CustomerName.clip(), "Acme Ltd");
  EXPECT_EQ(company.count("USERDEF"), 0) << "not even the labels' row is made";
  EXPECT_EQ(contacts().at(0).Name.clip(), "Old Name");
  EXPECT_EQ(company.count("NOTES"), 0);
  EXPECT_EQ(company.count("USERLOG"), 0);
  EXPECT_EQ(ARC.CustomerName.clip(), "Acme Ltd") << "the caller's buffer is as it handed it over";
}

TEST_F(CustomerFormTest, DeleteRemovesTheCustomerWithItsRowsAndItsNameEntry) {
  const Long id = acme();
  const Long keep = company.addCustomer("Baker Bros");
  company.addNote(id, "Call back");
  // A row in another table that hangs on the customer's number, beside the note above. Both have
  // to go with the customer.
  FormCompany::add(ARSHIPTO, [&] {
    ARS.CustomerID = id;
    ARS.Name = "Site";
  });
  (*ar::MOD.CustomerNames).buffer() = {Str<50>("Acme Ltd"), id};
  (*ar::MOD.CustomerNames).ADD();
  (*ar::MOD.CustomerNames).buffer() = {Str<50>("Baker Bros"), keep};
  (*ar::MOD.CustomerNames).ADD();
  // The script is empty: the delete goes through without a window or a question to answer.
  Script s;
  EXPECT_EQ(run(s, DeleteRecord, id), RequestCompleted);
  EXPECT_EQ(company.count("ARCUST"), 1);
  EXPECT_EQ(company.count("NOTES"), 0);
  EXPECT_EQ(company.count("ARSHIPTO"), 0);
  // The list of names is kept in memory and needs its own removal. Baker Bros must be the entry
  // that stays.
  ASSERT_EQ((*ar::MOD.CustomerNames).RECORDS(), 1);
  EXPECT_EQ((*ar::MOD.CustomerNames).entry(1).CustomerID, keep);
}

// ---- the wizard and the tabs a user may see -------------------------------------------------------

TEST_F(CustomerFormTest, WizardStepsSkipHiddenTabsAndARefusedFinishGoesBack) {
  // Has to be set before the form opens, as SetUp has just turned it off.
  setWizard(true);
  // One character for each tab, in order. The 0 in second place hides the second tab, so the first
  // Next goes from General Information straight to Terms, the third.
  company.setCustomerTabs("1011111");  // no Miscellaneous tab
  Script s;
  // From Terms two more presses of Next pass the fourth tab and reach History, the fifth. Finish
  // is then refused for the blank name, and the form must go back to the first tab to put the
  // focus on that field. Unticking the wizard turns Finish back into OK and hides Next.
  s.expectWindow("Adding a Customer  (New)")
      .expectText("?OK", "&Finish")
      .expect("?Back", PROP::Disable, 1)
      .expectText("?TABTITLE", "General Information")
      .expect("?RequiredMark", PROP::Hide, 0)
      .press("?Next")
      .expectText("?TABTITLE", "Terms")
      .press("?Next")
      .press("?Next")
      .expectText("?TABTITLE", "History")
      .press("?OK")
      .expectMessage("Customer Name is Required", "Required Field", ICON::Information)
      .answer(BUTTON::OK)
      .expectText("?TABTITLE", "General Information")
      .expectFocus("?ARC:CustomerName")
      .check("?ENTRYWIZARD", false)
      .expectText("?OK", "&OK")
      .expect("?Next", PROP::Hide, 1)
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  EXPECT_EQ(company.count("ARCUST"), 0);
  // Unticking the wizard is kept at once: the setting is 0 although the customer was cancelled.
  EXPECT_EQ(GETINI(SuiteSection, "ARCustomerEntryWizard", "", suiteSetupFile()), "0");
}

// The two strings of a case are opposites: a 1 in the rights shows a tab, and a 1 in hidden means
// that it must not be seen. Rights of 0111011 therefore give 1000100, with tabs 1 and 5 hidden.
TEST_F(CustomerFormTest, TabsFollowTheUsersRightsAndAMissingUserSeesNone) {
  const Long id = acme();
  struct Case {
    const char* tabs;  // nullptr: no user row
    const char* hidden;
  } cases[] = {{"0111011", "1000100"}, {"1111111", "0000000"}, {nullptr, "1111111"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tabs ? k.tabs : "no user");
    if (k.tabs) {
      company.setCustomerTabs(k.tabs);
    } else {
      // Comes as the last case, because the user's row is gone from here on.
      company.removeUser();
    }
    Script s;
    s.expectWindow("Changing a Customer  (Acme Ltd)");
    // The tabs are numbered from 1 and the characters of the string from 0.
    for (int t = 1; t <= 7; ++t) s.expect("?Tab:" + std::to_string(t), PROP::Hide, k.hidden[t - 1] == '1' ? 1 : 0);
    s.press("?Cancel");
    EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
  }
}

// ---- labels, capitalisation, captions ---------------------------------------------------------------

TEST_F(CustomerFormTest, LabelsRowIsMadeOnceAndEditedLabelsAreSavedAndNamedInTheNote) {
  const Long id = acme();
  Script s;
  // A label is shown as text until the box is ticked; then the text gives way to an entry field.
  // The box is unticked again before saving, and the new label must be kept all the same.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:4")
      .expect("?USD:U1", PROP::Hide, 1)
      .check("?EditPrompts")
      .expect("?USD:U1", PROP::Hide, 0)
      .expect("?USD:U1:Text", PROP::Hide, 1)
      .type("?USD:U1", "Region")
      .check("?EditPrompts", false)
      .type("?ARC:UD1", "West")
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
  const auto rows = labelRows();
  // The row is made when the form opens and then updated with the new label, so a second one must
  // not appear.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].File.clip(), "ARCust");
  EXPECT_EQ(rows[0].U1.clip(), "Region");
  ASSERT_EQ(notes().size(), 1u);
  // The note already uses the label entered in this same run. These lines have no quotes round the
  // values, so the empty old value shows as two blanks between "from" and "to".
  EXPECT_NE(notes()[0].Note.clip().find("> Region changed from  to West"), std::string::npos) << notes()[0].Note.clip();
}

TEST_F(CustomerFormTest, CtrlClickChoosesAndKeepsTheCapitalisationOfAField) {
  Script s;
  // The escaped bytes are a bullet in UTF-8, which marks the choice in force; the other items have
  // blanks in its place. Answer 3 takes the third item, ALL CAPS.
  s.expectWindow("Adding a Customer  (New)")
      .key("?ARC:City", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\xE2\x80\xA2 small text|   Capitalized Text|   ALL CAPS")
      .answer(3)
      .type("?ARC:City", "springfield")
      .expectText("?ARC:City", "SPRINGFIELD")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  // The choice is kept as soon as it is made, although the form was cancelled.
  EXPECT_EQ(GETCASE("000ARC:City").clip(), "UPR");

  // Opened again, the field must start in capitals, and the bullet must have moved to the third
  // item.
  Script again;
  again.expectWindow("Adding a Customer  (New)")
      .expect("?ARC:City", PROP::Upr, 1)
      .key("?ARC:City", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|   Capitalized Text|\xE2\x80\xA2 ALL CAPS")
      .cancel()
      .press("?Cancel");
  EXPECT_EQ(run(again, InsertRecord), RequestCancelled);
}

// A plain test without a company, as the caption is worked out from the name alone.
TEST(CustomerFormCaptions, SalesOrderSubTabFollowsTheCompanysName) {
  struct Case {
    const char* name;
    const char* caption;
  } cases[] = {
      {"Work Order", "Work Orders"}, {"WORK ORDER", "WORK ORDERS"}, {"Orders", "Orders"}, {"", "Sales Orders"}};
  // The plural s follows the case of the name: "WORK ORDER" gets a capital S. A name that already
  // ends in s, such as "Orders", gets none.
  for (const Case& k : cases) EXPECT_EQ(ar::custform::salesOrderCaption(k.name), k.caption) << k.name;
}

// ---- the record lists -----------------------------------------------------------------------------------

TEST_F(CustomerFormTest, HistoryShowsOpenOrAllInvoicesWithTheirTotalsAndMarks) {
  const Long id = acme();
  // 1000 billed, 600 paid and 100 held as retention leave 300 in the list's last amount column.
  company.addInvoice(id, "INV-OPEN", Decimal(1000), Decimal(600), Decimal(100),
                     [] { ARI.InvoiceDate = DATE(3, 1, 2026); });
  // Paid, but its retention is neither billed nor reconciled: still open.
  company.addInvoice(id, "INV-RET", Decimal(500), Decimal(500), Decimal(50),
                     [] { ARI.InvoiceDate = DATE(2, 1, 2026); });
  // Paid in full with no retention, so it is missing from the open list and appears only among all
  // invoices. That takes the count from 2 to 3 and the total from 1,500 to 1,700.
  company.addInvoice(id, "INV-PAID", Decimal(200), Decimal(200), Decimal(0),
                     [] { ARI.InvoiceDate = DATE(1, 1, 2026); });
  // The 50 given here and the link of 450 below make up the whole 500, so this receipt adds
  // nothing to the unreconciled total.
  const Long receipt = company.addReceipt(id, Decimal(500), false, Decimal(50));
  company.addLink(receipt, Decimal(450));
  company.addReceipt(id, Decimal(200), true);
  // Has no link, so its 80 is the whole unreconciled total. The three receipts together are 500 +
  // 200 + 80 = 780.
  const Long unapplied = company.addReceipt(id, Decimal(80));
  (void)unapplied;
  Script s;
  // Two totals look alike but are not. OpenTotal adds the rows as listed, 300 and -50, giving 250.
  // TotalCurrentlyOpen takes the 300, counts the -50 as nothing and subtracts the unapplied 80,
  // giving 220. Bold tabs are those with rows: there are no work orders, so the fourth is regular.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .expect("?Tab:5", PROP::FontStyle, FONT::Bold)
      .expect("?HistTab:1", PROP::FontStyle, FONT::Bold)
      .expect("?HistTab:3", PROP::FontStyle, FONT::Bold)
      .expect("?HistTab:4", PROP::FontStyle, FONT::Regular)
      .expectText("?HistTab:4", "Work Orders")
      // 1000-600 open less the unbilled 100 retention; the retention-only invoice adds nothing;
      // the 80 receipt is not applied.
      .expectText("?TotalCurrentlyOpen", "220.00")
      .press("?Tab:5")
      .expectRows("?Browse:4", 2)
      .expectRow("?Browse:4", 1, {"", "INV-OPEN", "3/01/26", "", "", "1,000.00", "100.00", "600.00", "300.00", ""})
      .expectText("?InvoiceTotal", "1,500.00")
      .expectText("?OpenTotal", "250.00")
      .press("?HistTab:2")
      .expectRows("?Browse:4", 3)
      .expectText("?InvoiceTotal", "1,700.00")
      .clickHeader("?Browse:4", 2)
      .expectRow("?Browse:4", 2, {"", "INV-PAID", "1/01/26", "", "", "200.00", "", "200.00", "", ""})
      .press("?HistTab:1")
      .run([] { EXPECT_EQ(topWindow()["?Browse:4"].column(2).header, "Invoice No.") << "the header sort gives way"; })
      .expectRow("?Browse:4", 2, {"", "INV-RET", "2/01/26", "", "", "500.00", "50.00", "500.00", "-50.00", ""})
      .press("?HistTab:2")
      .press("?HistTab:3")
      .expect("?Browse:4", PROP::Hide, 1)
      .expectText("?VIEWINVOICE", "&View Highlighted Receipt")
      .expectRows("?Browse:5", 3)
      .expectText("?ReceiptTotal", "780.00")
      .expectText("?UnreconciledTotal", "80.00")
      .press("?SendReceipts")
      .expectWindow("Send List Contents To")
      .press("?Cancel")
      .expectWindow("Changing a Customer  (Acme Ltd)")
      .run([] { EXPECT_EQ(topWindow()["?Browse:5"].column(1).width, 10) << "the icon column comes back"; })
      .press("?HistTab:4")
      .expectText("?VIEWINVOICE", "&View Highlighted Work Order")
      .press("?HistTab:2")
      .doubleClick("?Browse:4", 1)
      .expectWindow("OVVIEWARINV")
      .press("?Close")
      .expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Cancel");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
}

// An invoice can be settled without being paid in full: 300 less 270 paid less 30 of discount
// leaves nothing. It must drop out of the open list but stay in the list of all invoices.
TEST_F(CustomerFormTest, AnInvoiceSettledWithItsDiscountIsNotAmongTheOpenOnes) {
  const Long id = acme();
  company.addInvoice(id, "INV-DISC", Decimal(300), Decimal(270), Decimal(0), [] {
    ARI.DiscountReconciled = 30;
    ARI.InvoiceDate = DATE(3, 1, 2026);
  });
  // Nothing has been paid on this one, so the open list has a row to show and its count of 1 means
  // something.
  company.addInvoice(id, "INV-OWED", Decimal(100), Decimal(0), Decimal(0), [] { ARI.InvoiceDate = DATE(2, 1, 2026); });
  Script s;
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:5")
      .expectRows("?Browse:4", 1)
      .expectRow("?Browse:4", 1, {"", "INV-OWED", "2/01/26", "", "", "100.00", "", "", "100.00", ""})
      .press("?HistTab:2")
      .expectRows("?Browse:4", 2)
      .press("?Cancel");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
}

TEST_F(CustomerFormTest, NotesAreTaggedOneByOneOrAllAtOnce) {
  const Long id = acme();
  const Long n1 = company.addNote(id, "First");
  const Long n2 = company.addNote(id, "Second");
  const Long n3 = company.addNote(id, "Third");
  // The queue of tags is global, so it may hold something from earlier work. This entry belongs to
  // none of the notes, and the form must clear it when it opens.
  TAG2.ID = 77;
  TAGQUE2.ADD();
  Script t;
  t.expectWindow("Changing a Customer  (Acme Ltd)")
      .run([] { EXPECT_EQ(TAGQUE2.RECORDS(), 0) << "no note is tagged when the form opens"; })
      .expect("?Tab:4", PROP::FontStyle, FONT::Bold)
      .press("?Tab:4")
      .press("?TagAll")
      .run([&] {
        // Stops this step if the number is wrong, so that the entries below are not read from a
        // queue that lacks them.
        ASSERT_EQ(TAGQUE2.RECORDS(), 3);
        EXPECT_EQ(TAGQUE2.entry(1).ID, n1);
        EXPECT_EQ(TAGQUE2.entry(3).ID, n3);
      })
      .pickRow("?Browse:3", "Second")
      .run([&] { EXPECT_EQ(TAGQUE2.RECORDS(), 2) << "a click in the tag column untags that note"; })
      .press("?Tag")
      .run([&] {
        // The second note was untagged and tagged again, yet it is back in second place: the queue
        // is kept in order and does not simply grow at its end.
        ASSERT_EQ(TAGQUE2.RECORDS(), 3);
        EXPECT_EQ(TAGQUE2.entry(2).ID, n2);
      })
      .press("?Cancel");
  EXPECT_EQ(run(t, ChangeRecord, id), RequestCancelled);
  EXPECT_EQ(TAGQUE2.RECORDS(), 0) << "the form empties the tags when it closes";
}

// ---- buttons ----------------------------------------------------------------------------------------------

TEST_F(CustomerFormTest, EmailGoesOnlyToOneValidAddress) {
  struct Case {
    const char* email;
    const char* contact;
    // What the form passes on for the e-mail. The contact's name goes in front of the address when
    // there is one, with the address in angle brackets.
    const char* filter;  // nullptr: refused
  } cases[] = {
      {"ap@acme.example", "Mary Smith", "Email to Mary Smith <ap@acme.example>"},
      {"ap@acme.example", "", "Email to ap@acme.example"},
      {"no address", "", nullptr},
      {"ap@acme.example>, x@evil.example", "", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.email);
    // Each case adds its own customer, so the one from the case before is removed.
    company.exec("DELETE FROM \"ARCUST\"");
    const Long id = company.addCustomer("Acme Ltd", [&] {
      ARC.Email = k.email;
      ARC.Contact = k.contact;
    });
    // A marker: after a refused address it must still be there, which shows that the form has
    // handed nothing on.
    ReportFilter = "untouched";
    Script s;
    s.expectWindow("Changing a Customer  (Acme Ltd)").press("?SENDEMAIL");
    if (k.filter) {
      // The e-mail window opens on the recipient handed over.
      s.expectWindow("Send an Email Message").expectText("?EmailTo", std::string(k.filter).substr(9)).closeWindow();
    } else {
      // The last case contains one good address followed by a second. It is refused as a whole and
      // not cut down to its first part.
      s.expectMessage("Please enter a valid email address.", "Unable to Send Email", ICON::Information)
          .answer(BUTTON::OK);
    }
    s.press("?Cancel");
    run(s, ChangeRecord, id);
    if (!k.filter) {
      EXPECT_EQ(ReportFilter.clip(), "untouched");
    }
  }
}

// ---- attachments ------------------------------------------------------------------------------------------

class AttachmentTest : public CustomerFormTest {
 protected:
  // Makes a small file below the company's folder, with the folders it needs, and returns its full
  // path. The stream is a temporary, so the file is written and closed before the path is used.
  std::string makeFile(const std::string& relative) {
    const std::string path = company.file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "content";
    return path;
  }
};

TEST_F(AttachmentTest, FilesChosenInTheDialogAreAttachedByTheirKind) {
  const Long id = acme();
  makeFile("scans.2026/report.final.pdf");
  makeFile("scans.2026/photo.jpg");
  // The folder's name has a dot in it, and so does the name of the first file. Neither may be
  // taken for the start of the extension.
  const std::string folder = company.file("scans.2026");
  Script s;
  // The dialog answers several files as the folder followed by the names, divided by bars. A
  // single file comes as one whole path, as in the second script below.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .expect("?Tab:7", PROP::FontStyle, FONT::Regular)
      .press("?Tab:7")
      .press("?InsertAttachment")
      .expectFileDialog("Select one or more files to Attach")
      .answer(folder + "|report.final.pdf|photo.jpg")
      .expectRows("?Browse:9", 2)
      .expect("?Tab:7", PROP::FontStyle, FONT::Bold)
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCompleted);
  const auto rows = attachments();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Type.clip(), "ARCust");
  EXPECT_EQ(rows[0].NumericID, id);
  EXPECT_EQ(rows[0].Caption.clip(), "report.final.pdf");
  EXPECT_EQ(rows[0].ImageType.clip(), "PDF") << "the text after the last dot decides";
  EXPECT_NE(rows[0].FileDate, 0);
  // Each file is kept in the company's store, apart from where the user picked it.
  for (const IMAGES_Rec& r : rows) {
    // Looks the file up by the row's record number, so the row and its file in the store have to
    // be linked correctly for this to be found.
    const std::string kept = storedAttachmentFile(r.RecordID);
    ASSERT_FALSE(kept.empty()) << r.Caption.clip();
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(r.FileName.clip(), kept);
  }
  // The kind is not always the extension: a jpg is stored as Bitmap, while a pdf is stored as PDF.
  EXPECT_EQ(rows[1].ImageType.clip(), "Bitmap");

  // Any caption option but "F" names the customer.
  PUTINI(SuiteSection, "AttachmentCaption", "C", suiteSetupFile());
  Script t;
  t.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:7")
      .press("?InsertAttachment")
      .expectFileDialog()
      .answer(folder + "/photo.jpg")
      .press("?Cancel");
  run(t, ChangeRecord, id);
  // The row is there although the form was cancelled: an attachment is written when it is chosen
  // and does not wait for OK. The same photo attached twice gets a second row.
  ASSERT_EQ(attachments().size(), 3u);
  EXPECT_EQ(attachments()[2].Caption.clip(), "Customer (" + std::to_string(id) + ") Acme Ltd");
}

// Files dropped on the form are attached after a question, whose wording depends on their number.
// One of the names contains a comma, which must not split it into two files.
TEST_F(AttachmentTest, DroppedFilesAreAttachedOnlyOnTheAttachmentsTabWithCommasKept) {
  const Long id = acme();
  const std::string a = makeFile("drop/a.pdf");
  const std::string b = makeFile("drop/b.doc");
  const std::string comma = makeFile("drop/Smith, Jones.txt");
  Script s;
  // The first drop has three files and is answered Yes, the second has one and is answered No.
  // Three rows must remain, not four.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .run([] { EXPECT_TRUE(topWindow().dropIds().empty()) << "other tabs take no files"; })
      .press("?Tab:7")
      .dropFiles("", {a, b, comma})
      .expectMessage("Would you like to attach these files|to this customer?", "Attach?", ICON::Question)
      .withButtons("&Yes|&No")
      .answer(1)
      .dropFiles("", {comma})
      .expectMessage("Would you like to attach this file|to this customer?", "Attach?", ICON::Question)
      .answer(2)
      .press("?Cancel");
  run(s, ChangeRecord, id);
  const auto rows = attachments();
  ASSERT_EQ(rows.size(), 3u);
  const std::string kept = storedAttachmentFile(rows[2].RecordID);
  EXPECT_EQ(std::filesystem::path(kept).filename().string(), "Smith, Jones.txt") << "one file, its comma kept";
  EXPECT_EQ(rows[2].Caption.clip(), "Smith, Jones.txt");
  EXPECT_EQ(rows[2].ImageType.clip(), "TXT");
  EXPECT_EQ(rows[1].ImageType.clip(), "DOC");
}

// A delete has to remove the row and the copy in the store together, while the file the user once
// picked stays where it is.
TEST_F(AttachmentTest, DeleteAsksAndRemovesOnlyTheHighlightedAttachmentWithItsStoredFile) {
  const Long id = acme();
  const std::string folder = company.file("docs");
  makeFile("docs/contract.pdf");
  makeFile("docs/drawing.pdf");
  // Another owner's attachment with the same id is never listed.
  FormCompany::add(IMAGES, [&] {
    // Same number but another type. It never enters the counts of the form's list, yet it is still
    // in the table at the end, as the first row because it was added first.
    IMG.Type = "ARInvB";
    IMG.NumericID = id;
    IMG.Caption = "Invoice scan";
  });
  Script s;
  // The first question is answered No and both rows stay; the second is answered Yes. The
  // highlight must survive the No, since the row is not picked again before the second press.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:7")
      .press("?InsertAttachment")
      .expectFileDialog()
      .answer(folder + "|contract.pdf|drawing.pdf")
      .expectRows("?Browse:9", 2)
      .pickRow("?Browse:9", "drawing.pdf")
      .press("?DeleteAttachment")
      .expectMessage("Are you sure you want to delete the highlighted attachment?", "Confirm Delete", ICON::Question)
      .withButtons("&Yes|&No")
      .answer(2)
      .expectRows("?Browse:9", 2)
      .press("?DeleteAttachment")
      .expectMessage("Are you sure you want to delete the highlighted attachment?")
      .answer(1)
      .expectRows("?Browse:9", 1)
      .press("?Cancel");
  run(s, ChangeRecord, id);
  const auto rows = attachments();
  // Two rows in the table against one in the form's list: the other owner's scan is still there
  // beside contract.pdf.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Caption.clip(), "Invoice scan");
  EXPECT_EQ(rows[1].Caption.clip(), "contract.pdf");
  EXPECT_FALSE(storedAttachmentFile(rows[1].RecordID).empty());
  // The deleted row's stored file is gone with it; nothing else is left in its folder.
  std::size_t drawings = 0;
  // Searches the whole store by name, because the deleted row can no longer say where its copy
  // was.
  for (const auto& e : std::filesystem::recursive_directory_iterator(attachmentStoreFolder())) {
    if (e.is_regular_file() && e.path().filename() == "drawing.pdf") ++drawings;
  }
  EXPECT_EQ(drawings, 0u);
  EXPECT_TRUE(std::filesystem::exists(folder + "/drawing.pdf")) << "the user's own file is left alone";
}

TEST_F(AttachmentTest, ThePreviewShowsOnlyTheStoresOwnFiles) {
  const Long id = acme();
  // A row whose file name points outside the store (written by another program, or edited
  // in the database) never shows that file.
  const std::string secret = makeFile("private/owner.png");
  // Written straight into the table, since a file attached through the form would be copied into
  // the store and named from there.
  FormCompany::add(IMAGES, [&] {
    IMG.Type = "ARCust";
    IMG.NumericID = id;
    IMG.Caption = "Not ours";
    IMG.FileName = secret;
  });
  Script s;
  // The row is still listed like any other; what is held back is the picture from a path outside
  // the store.
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:7")
      .expectRows("?Browse:9", 1)
      .run([&] { EXPECT_NE(topWindow()["?AttachmentImage"].text(), secret); })
      .press("?Cancel");
  run(s, ChangeRecord, id);
}

// The row is inserted first and the file copied afterwards. When the insert fails, nothing has
// been copied that would have to be taken away again.
TEST_F(AttachmentTest, AFailedInsertLeavesNeitherRowNorStoredFile) {
  const Long id = acme();
  const std::string file = makeFile("x/plan.pdf");
  // The trigger makes the database itself refuse the insert, so the form meets a real error from
  // SQLite and not a simulated answer.
  company.exec("CREATE TRIGGER refuse_images BEFORE INSERT ON \"IMAGES\" BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  Script s;
  s.expectWindow("Changing a Customer  (Acme Ltd)")
      .press("?Tab:7")
      .press("?InsertAttachment")
      .expectFileDialog()
      .answer(file)
      .expectMessage("Error Inserting Images")
      .answer(BUTTON::OK)
      .expectRows("?Browse:9", 0)
      .press("?Cancel");
  run(s, ChangeRecord, id);
  EXPECT_EQ(company.count("IMAGES"), 0);
  // The store was never asked for the file: nothing but the original is left.
  std::size_t files = 0;
  // Goes through the company's whole folder and not just the store, so a copy left anywhere below
  // it would make the count 2.
  for (const auto& e : std::filesystem::recursive_directory_iterator(company.dir())) {
    if (e.is_regular_file() && e.path().filename() == "plan.pdf") ++files;
  }
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace custformtest
