#include "invoices/updatearinv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/customernames.h"
#include "frame/module.h"
#include "invoices/tests/entry_company.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/line_standin.h"
#include "invoices/tests/trade_form.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// Expected wherever a save is tried with no customer on the invoice, whether the name was not
// found or a credit hold was answered with No.
const char* const kNoCustomer = "This invoice cannot be saved without a customer.";

class InvoiceFormTest : public ::testing::Test {
 protected:
  // The batch's number and name appear in the window titles the scripts expect. The batch must be
  // added before the UPDATE, which would otherwise find no such row.
  void SetUp() override {
    EntryCompany::addBatch(4, "Weekly", "ABC");
    company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = 0, \"WarnPrepaid\" = 1");
  }
  // The form as the batch list opens it: the batch in its buffer, the invoice primed by
  // the list for insert, or read for a change or view.
  Long run(Script& s, Long request, Long invoice = 0) { return runTradeForm(s, request, invoice); }
  EntryCompany company;
  LineStandIns standIns;
};

TEST_F(InvoiceFormTest, AnUnknownCustomerNameSelectsNoCustomer) {
  // Nobody's name starts with the text: the customer look-up opens; leaving it chooses no
  // one, and the save is refused at the customer field.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "Zzz Nobody")
      .expectWindow("Customer Entry")
      .press("?Close")
      .expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .expectText("?LOCALCUSTOMERNAME", "")
      .press("?OK")
      .expectMessage(kNoCustomer, "No Customer Entered", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectFocus("?EnteredCustomer")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  EXPECT_EQ(company.count("ARINVB"), 0);
  // The form showed a proposed number, but neither opening it nor the refused save may take that
  // number. The counter therefore still stands at 1001.
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1001"), 1);
}

// A customer on credit hold: "No" takes the customer off the invoice and puts the clerk back on
// it, nothing of it copied, so the invoice cannot be saved untaxed under it; "Yes" brings its
// terms and tax code.
TEST_F(InvoiceFormTest, NoToACreditHoldTakesTheCustomerOffAndYesBringsItsTermsAndTax) {
  // The terms, tax code and address are set so that there is something to copy. If the customer
  // had none, the empty fields expected after the No would prove nothing.
  company.exec("UPDATE \"ARCUST\" SET \"CreditHold\" = 1, \"TaxCode\" = 'CO', \"DueTerms\" = 'Net 30', "
               "\"Address\" = '1700 Wynkoop St' WHERE \"CustomerID\" = 1");
  const char* hold = "This customer has been placed on credit hold.  Are |you sure you wish to enter an invoice at this time?";
  // The number typed a second time must bring the question again, since the No left no customer on
  // the invoice. Only after the Yes are the terms and tax code on the form, so both answers are
  // seen on one invoice.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "1")
      .expectMessage(hold, "Credit Hold Warning", ICON::Question)
      .answer("&No")
      .expectText("?EnteredCustomer", "")
      .expectText("?LOCALCUSTOMERNAME", "")
      .expectText("?ARC:Address", "")
      .expectText("?ARIB:Terms", "")
      .expectText("?ARIB:TaxCode", "")
      .expectFocus("?EnteredCustomer")
      .press("?OK")
      .expectMessage(kNoCustomer, "No Customer Entered", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectFocus("?EnteredCustomer")
      .type("?EnteredCustomer", "1")
      .expectMessage(hold, "Credit Hold Warning", ICON::Question)
      .answer("&Yes")
      .expectText("?LOCALCUSTOMERNAME", "Abbott Street Builders")
      .expectText("?ARIB:Terms", "Net 30")
      .expectText("?ARIB:TaxCode", "CO")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  EXPECT_EQ(company.count("ARINVB"), 0);
}

// The batch list read its highlighted row's customer and job: a new invoice shows nothing of
// them, neither at once nor after a customer without an address is chosen.
TEST_F(InvoiceFormTest, ANewInvoiceShowsNothingOfTheCustomerTheListHighlighted) {
  // Plays the batch list's part by leaving a customer and a job in the global buffers that the
  // form also uses. Customer 9 is not otherwise used here, so its address or phone on the form
  // could come only from these leftovers.
  const auto highlighted = [] {
    CLEAR(ARC);
    ARC.CustomerID = 9;
    ARC.Address = "3302 Ruston Way";
    ARC.Phone = "(253) 555-0102";
    CLEAR(JCH);
    JCH.JobID = "J100";
  };
  // The fields are checked at two moments, at opening and after customer 2 is chosen. That
  // customer has no address or phone to cover up old ones, so values that were not cleared would
  // still show.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .expectText("?ARC:Address", "")
      .expectText("?CUSTOMERCITYSTATEZIP", "")
      .expectText("?ARC:Phone", "")
      .type("?EnteredCustomer", "2")
      .expectText("?LOCALCUSTOMERNAME", "Baker Homes")
      .expectText("?ARC:Address", "")
      .expectText("?ARC:Phone", "")
      .press("?Cancel");
  // Calls runTradeForm directly, because the fixture's run has no way to pass the callback that
  // fills the buffers.
  EXPECT_EQ(runTradeForm(s, InsertRecord, 0, highlighted), RequestCancelled);
}

// The start of two customers' names, typed and left with Tab: the first so named is shown whole
// (its name, its address, its phone, never the customer shown before) and the name list drops
// open for the choice; the one picked is shown in its place, and the list closes.
TEST_F(InvoiceFormTest, TheStartOfSeveralNamesDropsTheNameListOpenOnTheFirstShownWhole) {
  // The inner lambda copies its arguments, and they go into the global ARC buffer for the row
  // being added.
  const auto customer = [](Long id, const char* name, const char* address, const char* phone) {
    EntryCompany::add(ARCUST, [=] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Address = address;
      ARC.Phone = phone;
      ARC.Active = 1;
    });
  };
  // Both names start with "R", and Rainier sorts before Ridgeline, so customer 3 is the one
  // expected first.
  customer(3, "Rainier Medical Plaza", "100 Rainier Ave", "(253) 555-0103");
  customer(4, "Ridgeline Homes", "9 Ridge Rd", "(253) 555-0104");
  // Customer 4 is entered first so that its address is on the form when "R" is typed. The form
  // must then change over to customer 3's address and phone, and change back when Ridgeline Homes
  // is picked from the list.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "4")
      .expectText("?ARC:Address", "9 Ridge Rd")
      .type("?EnteredCustomer", "R")
      .expectFocus("?LOCALCUSTOMERNAME")
      .expect("?LOCALCUSTOMERNAME", PROP::Dropped, Value(1))
      .expectText("?LOCALCUSTOMERNAME", "Rainier Medical Plaza")
      .expectText("?EnteredCustomer", "3")
      .expectText("?ARC:Address", "100 Rainier Ave")
      .expectText("?ARC:Phone", "(253) 555-0103")
      .choose("?LOCALCUSTOMERNAME", "Ridgeline Homes")
      .expect("?LOCALCUSTOMERNAME", PROP::Dropped, Value(0))
      .expectText("?EnteredCustomer", "4")
      .expectText("?ARC:Address", "9 Ridge Rd")
      .expectText("?ARC:Phone", "(253) 555-0104")
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
}

// The name list dropped open on the first of several and left as a clerk leaves it (Tab, or a
// click on the next field) takes that customer wholly, as choosing it does: its terms, due
// date, discount and sales rep, not only its number, name and address.
TEST_F(InvoiceFormTest, TheNameListLeftOpenTakesTheCustomerItShowsWhole) {
  // The due terms and discount terms are filled in because the test has to tell a customer who is
  // merely shown from one who is taken: those values reach the invoice at the second stage.
  const auto customer = [](Long id, const char* name, const char* terms, int days, const char* rep) {
    EntryCompany::add(ARCUST, [=] {
      ARC.CustomerID = id;
      ARC.CustomerName = name;
      ARC.Address = "1712 S 11th St";
      ARC.Active = 1;
      ARC.DueTerms = terms;
      ARC.DueType = "N";
      ARC.DueDays = days;
      ARC.DiscountTerms = "2% 10, Net 30";
      ARC.DiscountType = "N";
      ARC.DiscountDays = 10;
      ARC.DiscountRate = Decimal(2);
      ARC.SalesRep = rep;
    });
    // Listed by name, as saving a customer lists it.
    crv::ar::keepCustomerNameListed(id, name);
  };
  // Terms, days and sales rep differ between the two customers, so a form that took the wrong one
  // would show Net 15 and Karen Liu instead of Net 30 and Rafael Ortiz.
  customer(3, "Rainier Medical Plaza", "Net 30", 30, "Rafael Ortiz");
  customer(4, "Ruston Way Restaurants", "Net 15", 15, "Karen Liu");
  // Pairs one way of leaving the list with a label, which SCOPED_TRACE adds to a failure to show
  // which way it was.
  struct Case {
    const char* how;
    std::function<void(Script&)> leave;
  };
  const Case cases[] = {
      {"Tab", [](Script& s) { s.key(KEY::Tab); }},
      {"a click on the description", [](Script& s) { s.press("?ARIB:Description"); }},
      {"Enter", [](Script& s) { s.key(KEY::Enter); }},
  };
  // Each way of leaving gets its own script and its own form, and the form is cancelled at the
  // end, so no case starts from what the one before it entered.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Before the list is left the terms are still empty, although the customer's name is on view.
    // The step supplied by the case is added between the two halves of the script, so whatever
    // changes after it comes from leaving the list.
    Script s;
    s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
        .type("?EnteredCustomer", "R")
        .expect("?LOCALCUSTOMERNAME", PROP::Dropped, Value(1))
        .expectText("?ARIB:Terms", "");
    c.leave(s);
    s.expect("?LOCALCUSTOMERNAME", PROP::Dropped, Value(0))
        .expectText("?EnteredCustomer", "3")
        .expectText("?ARIB:Terms", "Net 30")
        .expectText("?ARIB:SalesRep", "Rafael Ortiz")
        .expectText("?ARIB:DiscountRate", "2.00%")
        .run([] {
          // Read while the form is open, since the invoice is cancelled right after. Adding 30 to
          // a date moves it by 30 days, the DueDays given to customer 3.
          EXPECT_EQ(ARIB.CustomerID, 3);
          EXPECT_EQ(ARIB.DueDate, ARIB.InvoiceDate + 30);
        })
        .press("?Cancel");
    EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  }
}

TEST_F(InvoiceFormTest, RefusalsComeBeforeAnythingIsWrittenOrNumbered) {
  // Turns on the question about a missing job, which is the second obstacle after the missing
  // lines.
  company.exec("UPDATE \"SYSTEMS\" SET \"AskForMissingJob\" = 1");
  LineStandIns::queue() = {{"", "Repairs", 200, false}};
  // The save is tried three times. The first has no line and is refused. The second has a line but
  // no job, and the Yes leads to the job field in place of saving. The third gets No as the answer
  // and goes through without a job.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "1")
      .expectText("?LOCALCUSTOMERNAME", "Abbott Street Builders")
      .press("?OK")
      .expectMessage("This invoice cannot be saved without any line items.", "No Line Items Entered",
                     ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?LineInsert")
      .press("?OK")
      .expectMessage("Do you want to enter a Job ID?", "Missing Job ID", ICON::Question)
      .answer("&Yes")
      .expectFocus("?ARIB:JobID")
      .run([&] {
        // Asked, and refused: nothing numbered, nothing saved yet.
        EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1001"), 1);
        EXPECT_EQ(company.count("ARINVB"), 0);
      })
      .press("?OK")
      .expectMessage("Do you want to enter a Job ID?", "Missing Job ID", ICON::Question)
      .answer("&No");
  // The number taken is 1001, the one that was free when the form opened, and the counter moves by
  // one. The two attempts that were stopped have used up none.
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceNo\" = '1001' AND \"Type\" = 0"), 1);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1002"), 1);
}

TEST_F(InvoiceFormTest, ANumberTakenMeanwhileGivesTheNextOneAndATypedNumberKeepsTheCounter) {
  // One line for each of the two forms below, taken in this order.
  LineStandIns::queue() = {{"", "Repairs", 200, false}, {"", "More", 50, false}};
  // Setting the counter to 1005 while the form is open plays another user who has taken numbers
  // meanwhile. The proposal 1001 is out of date by the time of the save, so the clerk is told and
  // the invoice gets 1005.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .expectText("?ARIB:InvoiceNo", "1001")
      .type("?EnteredCustomer", "2")
      .press("?LineInsert")
      .run([&] { company.exec("UPDATE \"SYSTEMS\" SET \"NextARInvoice\" = 1005"); })
      .press("?OK")
      .expectMessage("The automatically assigned Invoice Number will be changed |from 1001 to 1005.",
                     "Invoice Number Change", ICON::Information)
      .answer(BUTTON::OK);
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  // Saved as 1005, the invoice moves the counter on to 1006.
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceNo\" = '1005'"), 1);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1006"), 1);

  // A number typed by the clerk is not drawn from the counter. A-77 is saved without the message
  // about a changed number, and the counter stays at 1006.
  Script t;
  t.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?ARIB:InvoiceNo", "A-77")
      .type("?EnteredCustomer", "2")
      .press("?LineInsert")
      .press("?OK");
  EXPECT_EQ(run(t, InsertRecord), RequestCompleted);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1006"), 1);
}

// The number the save would take in place of the proposal is the one checked for duplicates;
// a No leaves the counter where it was, so no number is lost.
TEST_F(InvoiceFormTest, ANumberReassignedAtTheSaveIsCheckedForDuplicatesAndANoTakesNoNumber) {
  company.exec("UPDATE \"SYSTEMS\" SET \"CheckDuplicateInvoiceNo\" = 1");
  // This invoice holds the number that the counter is moved to later. 1001 itself is free, so a
  // check made on the first proposal would find no duplicate.
  EntryCompany::addInvoice(4, 1, 80, "1005");
  LineStandIns::queue() = {{"", "Repairs", 200, false}};
  // The change to 1005 is announced first and the duplicate question follows, so the check is made
  // on the new number. The date in the message is today's, formatted as the form does it, with
  // LEFT removing the leading blanks.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .expectText("?ARIB:InvoiceNo", "1001")
      .type("?EnteredCustomer", "2")
      .press("?LineInsert")
      .run([&] { company.exec("UPDATE \"SYSTEMS\" SET \"NextARInvoice\" = 1005"); })
      .press("?OK")
      .expectMessage("The automatically assigned Invoice Number will be changed |from 1001 to 1005.",
                     "Invoice Number Change", ICON::Information)
      .answer(BUTTON::OK)
      .expectBeep()
      .expectMessage("Invoice Number 1005 has already been issued|to Customer 1 on an unposted invoice in batch 4.|"
                     "The invoice is dated " + std::string(crv::LEFT(crv::FORMAT(crv::TODAY(), "@d1b"))) +
                         ".|Would you like to keep this invoice number?",
                     "Duplicate Invoice Warning", ICON::Information)
      .answer("&No")
      .expectFocus("?ARIB:InvoiceNo")
      .expectText("?ARIB:InvoiceNo", "1005")
      .run([&] {
        // After the No the counter still offers 1005, and the one invoice on file is the one added
        // at the start of the test.
        EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1005"), 1);
        EXPECT_EQ(company.count("ARINVB"), 1);
      })
      .type("?ARIB:InvoiceNo", "1006")
      .press("?OK");
  // The invoice is saved under the typed 1006. As the number was typed, the counter stays at 1005.
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceNo\" = '1006'"), 1);
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1005"), 1);
}

// Opens the same invoice twice, once to view it and once to change it with nothing altered, and
// lets any update of its lines fail on the spot.
TEST_F(InvoiceFormTest, AViewOrAnUnchangedCancelRewritesNothing) {
  const Long id = EntryCompany::addInvoice(4, 1, 300, "500");
  const std::int64_t lines = company.count("ARDETB");
  // Counting rows would not show a line rewritten with the same values, so the trigger aborts any
  // UPDATE on ARDETB. It does not watch inserts or deletes, and the line count taken before it
  // covers those.
  company.exec("CREATE TRIGGER crv_count_writes AFTER UPDATE ON \"ARDETB\" BEGIN SELECT RAISE(ABORT, 'rewritten'); END");
  {
    Script s;
    s.expectWindow("Viewing a Trade Invoice in Batch (4) Weekly").press("?OK");
    run(s, ViewRecord, id);
  }
  {
    Script s;
    s.expectWindow("Changing a Trade Invoice in Batch (4) Weekly").press("?Cancel");
    EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
  }
  // Dropped once both forms have closed, before the final counts are read.
  company.exec("DROP TRIGGER crv_count_writes");
  EXPECT_EQ(company.count("ARDETB"), lines);
  // Shows that the invoice row itself is still there and still has its amount.
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceID\" = " + std::to_string(id) + " AND \"Amount\" IS NOT NULL"), 1);
}

TEST_F(InvoiceFormTest, LinesMoveWithinTheNumbersTheInvoiceHas) {
  // The three amounts differ, so a row can be told by its price as well as by its description.
  LineStandIns::queue() = {{"", "First", 10, false}, {"", "Second", 20, false}, {"", "Third", 30, false}};
  // Moving Third to the top gives Third, First, Second. Moving First down gives Third, Second,
  // First. Pressing ?LineDown again on the last row must change nothing, since there is no higher
  // number for the line to take.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "2")
      .press("?LineInsert")
      .press("?LineInsert")
      .press("?LineInsert")
      .pickRow("?Browse:1", "Third")
      .press("?LineTop")
      .expectRow("?Browse:1", 1, {"", "Third", "1.00", "30.0000", "30.00", ""})
      .pickRow("?Browse:1", "First")
      .press("?LineDown")
      .expectRow("?Browse:1", 3, {"", "First", "1.00", "10.0000", "10.00", ""})
      .press("?LineDown")
      .expectRow("?Browse:1", 3, {"", "First", "1.00", "10.0000", "10.00", ""})
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
}

// Covers two of the answers to the serial number question: Yes writes a text line, and None writes
// nothing and also stops the question for the lines that follow.
TEST_F(InvoiceFormTest, SoldSerialNumbersGoOnATextLineWhenTheClerkSaysSo) {
  LineStandIns::queue() = {{"", "Two heaters", 400, false}, {"", "One pump", 300, false}, {"", "Another pump", 300, false}};
  // Serial numbers are matched to the queued lines by description. Each of the three lines has
  // some, so the question missing at the third line is due to None and not to a lack of numbers.
  LineStandIns::serials() = {{"Two heaters", "H1001  H1002"}, {"One pump", "P77"}, {"Another pump", "P78"}};
  std::vector<std::string> texts;
  // Four rows are expected: the three goods lines and the one text line written after the Yes.
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "2")
      .press("?LineInsert")
      .expectMessage("Do you wish to assign a text line item |containing the serial number?", "Add Serial Number?")
      .answer("&Yes")
      .press("?LineInsert")
      .expectMessage("Do you wish to assign a text line item |containing the serial number?", "Add Serial Number?")
      .answer("Non&e")
      .press("?LineInsert")  // "None" answers for the rest of the invoice: no question
      .expectRows("?Browse:1", 4)
      .run([&] {
        // The table is read while the form is open, as the cancel that follows takes the new
        // invoice's lines away. Text lines are told from goods lines by TextFlag.
        SET(ARDETB);
        while (NEXT(ARDETB))
          if (ARDB.TextFlag == 1) texts.push_back(ARDB.Text.clip());
      })
      .press("?Cancel");
  EXPECT_EQ(run(s, InsertRecord), RequestCancelled);
  EXPECT_EQ(texts, std::vector<std::string>{"Serial Numbers: H1001  H1002"});
  // INVMOD is shared module state that outlives the form, so serial numbers left in it could turn
  // up on the next invoice.
  EXPECT_EQ(ar::INVMOD.SerialNumbersText.clip(), "");
}

// The stock a relieving line takes is committed with the save, on the item's area and on the
// item. An item the database cannot read is said, and the save keeps nothing of its stock.
TEST_F(InvoiceFormTest, TheSaveCommitsTheStockItsLinesTakeOrNoneOfIt) {
  // The item needs two records, one for itself and one for the place it is kept, because the save
  // commits stock on both.
  EntryCompany::add(INMASTER, [] {
    INM.ItemID = "PUMP";
    INM.Description = "Pump";
  });
  EntryCompany::add(INITEM, [] {
    INI.ItemID = "PUMP";
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
  });
  // Reads the row afresh from the database into a local record, so the answer does not depend on
  // what the form left in the global buffers. A missing row gives "no row", which cannot be
  // mistaken for a committed quantity of 0.
  auto committedInArea = [] {
    INITEM_Rec area;
    const db::Read r = db::find(area, &INITEM_Rec::KEYITEMLOCBIN, [](INITEM_Rec& k) {
      k.ItemID = "PUMP";
      k.LocationID = "MAIN";
      k.BinID = "A1";
    });
    return r ? Decimal(area.QuantityCommitted).toString(0) : std::string("no row");
  };
  // The same reading for the item as a whole. It is of use only until INMASTER is dropped further
  // down.
  auto committedOfItem = [] {
    INMASTER_Rec item;
    const db::Read r = db::find(item, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = "PUMP"; });
    return r ? Decimal(item.QuantityCommitted).toString(0) : std::string("no row");
  };
  // The last value, which the other tests leave out, makes this a line that relieves stock. It
  // takes one pump, hence the "1" expected on both records.
  LineStandIns::queue() = {{"PUMP", "Pump", 300, false, true}};
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "2")
      .press("?LineInsert")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(committedInArea(), "1");
  EXPECT_EQ(committedOfItem(), "1");
  // Just one invoice has been saved so far, so the first one found is the one to reopen. Its key
  // is left blank and every row is accepted.
  ARINVB_Rec invoice;
  ASSERT_TRUE(db::first(invoice, &ARINVB_Rec::KEYINVOICEID, [](ARINVB_Rec&) {}, [](const ARINVB_Rec&) { return true; }));

  // The item can no longer be read, but the area record in INITEM still can. That is the risky
  // half: a save that wrote the area before it failed on the item would leave 2 committed there.
  company.exec("DROP TABLE \"INMASTER\"");
  INMASTER_Rec item;
  // Makes the same failure on purpose to learn the database's own error text, which the form's
  // message is expected to begin with.
  const db::Read failing = db::find(item, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = "PUMP"; });
  ASSERT_TRUE(failing.failed());
  LineStandIns::queue() = {{"PUMP", "Another pump", 300, false, true}};
  // The failed save tells the clerk and leaves the form open, so it takes a cancel to close it.
  Script change;
  change.expectWindow("Changing a Trade Invoice in Batch (4) Weekly")
      .press("?LineInsert")
      .expectRows("?Browse:1", 2)
      .press("?OK")
      .expectMessage(CLIP(failing.error) + " Saving INMaster")
      .answer(BUTTON::OK)
      .expectWindow("Changing a Trade Invoice in Batch (4) Weekly")
      .press("?Cancel");
  EXPECT_EQ(run(change, ChangeRecord, invoice.InvoiceID), RequestCancelled);
  // Neither the stock nor the line of the failed save remains: one pump is committed and the
  // invoice has the one line it was first saved with.
  EXPECT_EQ(committedInArea(), "1");
  EXPECT_EQ(company.count("ARDETB", "\"InvoiceID\" = " + std::to_string(invoice.InvoiceID)), 1);
}

// An invoice for a job books its lines to the job's income account when it is saved.
TEST_F(InvoiceFormTest, TheLinesOfAJobsInvoiceTakeTheJobsIncomeAccount) {
  // The job is tied to customer 1, the customer the script types, so that no question about a
  // customer conflict comes up, and it is given the account the line should receive.
  company.exec("UPDATE \"JCHEADER\" SET \"CustomerID\" = 1, \"Active\" = 1, \"IncomeControl\" = '4100' WHERE \"JobID\" = 'J100'");
  LineStandIns::queue() = {{"", "Labour", 100, false}};
  Script s;
  s.expectWindow("Adding a Trade Invoice in Batch (4) Weekly")
      .type("?EnteredCustomer", "1")
      .type("?ARIB:JobID", "J100")
      .press("?LineInsert")
      .press("?OK");
  EXPECT_EQ(run(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(company.count("ARDETB", "\"GLAccount\" = '4100'"), 1);
  // With the count above, this shows that the single line there is carries the job's account and
  // that no second line was written beside it.
  EXPECT_EQ(company.count("ARDETB"), 1);
}

// The added line shows in the list as a second row before the cancel, so the count of one
// afterwards proves that it was taken out again and the original line kept.
TEST_F(InvoiceFormTest, CancellingAChangeTakesTheLinesBackAsTheyWere) {
  const Long id = EntryCompany::addInvoice(4, 1, 300, "500");
  LineStandIns::queue() = {{"", "Added then cancelled", 99, false}};
  Script s;
  s.expectWindow("Changing a Trade Invoice in Batch (4) Weekly")
      .press("?LineInsert")
      .expectRows("?Browse:1", 2)
      .press("?Cancel");
  EXPECT_EQ(run(s, ChangeRecord, id), RequestCancelled);
  EXPECT_EQ(company.count("ARDETB", "\"InvoiceID\" = " + std::to_string(id)), 1);
}

}  // namespace
}  // namespace entrytest
