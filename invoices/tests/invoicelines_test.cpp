// The trade invoice form's line commands that write lines: a new line right after the
// highlighted one, a bundle's component lines, the finance-charge line pair.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "frame/module.h"
#include "invoices/invoicelines.h"
#include "invoices/invoicemodule.h"
#include "invoices/tests/entry_company.h"
#include "invoices/tests/line_standin.h"
#include "invoices/tests/trade_form.h"
#include "invoices/updatearinv.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/ui/script.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// The caption carries the batch number and description, so it has to agree with the batch SetUp
// adds and with the batch 4 that runTradeForm reads.
const std::string kChanging = "Changing a Trade Invoice in Batch (4) Weekly";

class LinesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EntryCompany::addBatch(4, "Weekly", "ABC");
    // Repetitive insert would keep the form open on a fresh invoice after a save; the scripts here
    // need OK to close it.
    company.exec("UPDATE \"ARBATCH\" SET \"ReInsert\" = 0");
  }
  Long run(Script& s, Long request, Long invoice) { return runTradeForm(s, request, invoice); }
  // Writes straight to the file, past the form, with the sequence number the test wants. No price
  // is set, which is why such a line shows blank price and amount columns.
  static void addLine(Long invoice, const std::string& description, Long sequence) {
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = invoice;
      ARDB.Description = description;
      ARDB.Quantity = 1;
      ARDB.SequenceNo = sequence;
    });
  }
  // Reads customer 1 before writing it back, so the other fields survive. All three values are set
  // on each call: leaving out priceLevel puts the level back to 0.
  static void setCustomer(int rate, int unpaidCharges, int priceLevel = 0) {
    OPEN(ARCUST);
    CLEAR(ARC);
    ARC.CustomerID = 1;
    ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
    ARC.FinanceCharge = rate;
    ARC.CurrentFinanceCharge = unpaidCharges;
    ARC.PriceLevel = static_cast<Byte>(priceLevel);
    ASSERT_TRUE(PUT(ARCUST));
    CLOSE(ARCUST);
  }
  // Description → sequence number of every line in the file.
  static std::map<std::string, Long> numbers() {
    // Covers the lines of all invoices, keyed by their text. Two lines with the same text would
    // collapse into the one read last, so tests using this give each line its own.
    std::map<std::string, Long> out;
    OPEN(ARDETB);
    SET(ARDETB);
    while (NEXT(ARDETB)) out[ARDB.TextFlag ? ARDB.Text.clip() : ARDB.Description.clip()] = ARDB.SequenceNo;
    return out;
  }
  EntryCompany company;
};

class LinePlacement : public LinesFixture {
 protected:
  LineStandIns standIns;
};

// After First (1) the new line wants 2, which Second holds, so Second goes to 3 and Other from 10
// to 11. After Second (3) it wants 4, which is free, so Other stays at 11.
TEST_F(LinePlacement, ANewLineGoesRightAfterTheHighlightedOne) {
  const Long mine = EntryCompany::addInvoice(4, 1, 0);
  // Drops the line addInvoice creates by itself. This comes before the second invoice is added,
  // because that one's own line is kept and becomes Other.
  company.exec("DELETE FROM \"ARDETB\"");
  addLine(mine, "First", 1);
  addLine(mine, "Second", 2);
  const Long other = EntryCompany::addInvoice(4, 2, 0);
  company.exec("UPDATE \"ARDETB\" SET \"SequenceNo\" = 10, \"Description\" = 'Other' WHERE \"InvoiceID\" = " +
               std::to_string(other));
  // Taken from the front, one for each press of ?LineInsert, so the order here must follow the
  // order of the presses below.
  LineStandIns::queue() = {{"", "After first", 5, false}, {"", "After second", 7, false}};
  Script s;
  s.expectWindow(kChanging)
      .pickRow("?Browse:1", "First")
      .press("?LineInsert")  // 2 is taken: every line from 2 up moves, the other invoice's too
      .expectRow("?Browse:1", 2, {"", "After first", "1.00", "5.0000", "5.00", ""})
      .expectRow("?Browse:1", 3, {"", "Second", "1.00", "", "", ""})
      .pickRow("?Browse:1", "Second")
      .press("?LineInsert")  // 4 is free: nothing moves
      .expectRow("?Browse:1", 4, {"", "After second", "1.00", "7.0000", "7.00", ""})
      .press("?Cancel");
  // The chain above only records steps; they play while this call has the form open.
  run(s, ChangeRecord, mine);
  // The cancel gives the invoice its lines back; what moved elsewhere keeps its new place.
  EXPECT_EQ(numbers(), (std::map<std::string, Long>{{"First", 1}, {"Second", 2}, {"Other", 11}}));
}

// With no line to follow, the number comes from the whole file: the highest is the other invoice's
// 7, so the new line gets 8.
TEST_F(LinePlacement, TheFirstLineOfAnEmptyInvoiceTakesTheNextNumberOfTheFile) {
  const Long other = EntryCompany::addInvoice(4, 2, 0);
  company.exec("UPDATE \"ARDETB\" SET \"SequenceNo\" = 7, \"Description\" = 'Other' WHERE \"InvoiceID\" = " +
               std::to_string(other));
  const Long mine = EntryCompany::addInvoice(4, 1, 0);
  company.exec("DELETE FROM \"ARDETB\" WHERE \"InvoiceID\" = " + std::to_string(mine));
  LineStandIns::queue() = {{"", "Only line", 9, false}};
  // Filled in the middle of the script, because the cancel that follows takes the new line away
  // again.
  std::map<std::string, Long> seen;
  Script s;
  s.expectWindow(kChanging).press("?LineInsert").run([&] { seen = numbers(); }).press("?Cancel");
  run(s, ChangeRecord, mine);
  EXPECT_EQ(seen, (std::map<std::string, Long>{{"Other", 7}, {"Only line", 8}}));
}

TEST_F(LinePlacement, DeletingALineOfAnAutomaticJobBillingRemindsThatItsSourceStaysBilled) {
  const Long mine = EntryCompany::addInvoice(4, 1, 80);
  // The only change made to an ordinary invoice here, so a filled AutoBillPosition is what brings
  // up the reminder.
  company.exec("UPDATE \"ARINVB\" SET \"AutoBillPosition\" = 12 WHERE \"InvoiceID\" = " + std::to_string(mine));
  Script s;
  s.expectWindow(kChanging)
      .pickRow("?Browse:1", "Labour")
      .press("?LineDelete")
      .expectMessage("This is an invoice generated from an Auto Job Billing.|Deleting this line item will NOT reset "
                     "the source|transaction(s) to an unbilled state.  This can only be|done by deleting the entire "
                     "invoice from the batch.",
                     "Auto Job Billing Reminder", ICON::Information)
      .answer(BUTTON::OK)
      .press("?Cancel");
  run(s, ChangeRecord, mine);
}

// The balance is 1,500.00 less 300.00 retention, 1,200.00. A year at 18% is 216.00 and a twelfth
// of that 18.00. Each Yes adds a charge line and a text line explaining it, so two pairs and the
// original line make five rows; the No adds none.
TEST_F(LinePlacement, FinanceChargeLinesChargeAMonthOfTheRateOnThePastDueBalance) {
  const Long mine = EntryCompany::addInvoice(4, 1, 50);
  company.exec("UPDATE \"SYSTEMS\" SET \"FinanceChargeAccount\" = '4900'");
  // Overdue 1,500.00 of which 300.00 retention; 100.00 not yet due; a paid one; 0 finance charges unpaid.
  const Date past = TODAY() - 40;
  // Posts an invoice straight into the file. A paid one, status P, is also fully reconciled, so
  // nothing of it is left open.
  auto posted = [](Long customer, int amount, int retention, Date due, const char* status) {
    TestCompany::add(ARINV, [&] {
      ARI.CustomerID = customer;
      ARI.Posted = 1;
      ARI.Amount = amount;
      ARI.Retention = retention;
      ARI.DueDate = due;
      ARI.PayStatusFlag = status;
      if (std::string(status) == "P") ARI.AmountReconciled = amount;
    });
  };
  posted(1, 1500, 300, past, "O");
  posted(1, 100, 0, TODAY() + 10, "O");
  posted(1, 700, 0, past, "P");
  setCustomer(18, 0);
  const std::string question =
      "This procedure will insert a line item which calculates |a finance charge based on one-twelfth of the annual "
      "|percentage rate of  18.00%.";
  Script s;
  s.expectWindow(kChanging)
      .press("?FinanceCharge")
      .expectMessage(question, "Are you sure you wish to proceed?")
      .answer("&Yes")
      .press("?FinanceCharge")  // twice: two pairs on the same balance
      .expectMessage(question, "Are you sure you wish to proceed?")
      .answer("&Yes")
      .press("?FinanceCharge")
      .expectMessage(question, "Are you sure you wish to proceed?")
      .answer("&No")
      .expectRows("?Browse:1", 5)
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, mine), RequestCompleted);
  // Both charge lines take the account set in SYSTEMS above, as general ledger and as income
  // account, and carry sequence number 0.
  EXPECT_EQ(company.count("ARDETB", "\"ItemID\" = 'FINANCE' AND \"FinanceCharge\" = 1 AND \"SequenceNo\" = 0 AND "
                                    "\"GLAccount\" = '4900' AND \"IncomeAccount\" = '4900'"),
            2);
  EXPECT_EQ(company.count("ARDETB",
                          "\"TextFlag\" = 1 AND \"Text\" = 'Finance Charge is based on current outstanding balance of "
                          "$1,200.00 and an annual percentage rate of  18.00%.'"),
            2);
  OPEN(ARDETB);
  SET(ARDETB);
  std::vector<std::string> amounts;
  while (NEXT(ARDETB))
    if (ARDB.FinanceCharge) amounts.push_back(Decimal(ARDB.Amount).toString(2));
  // The second charge equals the first: a charge line just added to this unposted invoice does not
  // raise the balance the next one is figured on.
  EXPECT_EQ(amounts, (std::vector<std::string>{"18.00", "18.00"}));
  OPEN(ARINVB);
  CLEAR(ARIB);
  ARIB.InvoiceID = mine;
  ASSERT_TRUE(GET(ARINVB, ARIB.KEYINVOICEID));
  // The invoice's own 50.00 plus two charges of 18.00; the text lines add nothing.
  EXPECT_EQ(Decimal(ARIB.Amount).toString(2), "86.00");
}

// Each case stops the charge for one reason: nothing overdue, an overdue 500 made up wholly of
// unpaid finance charges (500 - 500 = 0), or a rate of 0. The browse must still show only the
// original line.
TEST_F(LinePlacement, FinanceChargeNeedsABalanceAndARate) {
  struct Case {
    int amount;
    int rate;
    int unpaidCharges;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {0, 18, 0, "This Customer has no outstanding balance, no |finance charge billing can be created.",
       "No Customer Balance"},
      {500, 18, 500, "This Customer has no outstanding balance, no |finance charge billing can be created.",
       "No Customer Balance"},
      {500, 0, 0, "This Customer has no finance charge rate, no |finance charge billing can be created.",
       "No Customer Finance Charge Rate"},
  };
  const Long mine = EntryCompany::addInvoice(4, 1, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Without this the 500 posted by one case would count towards the balance of the next.
    company.exec("DELETE FROM \"ARINV\"");
    if (c.amount)
      TestCompany::add(ARINV, [&] {
        ARI.CustomerID = 1;
        ARI.Posted = 1;
        ARI.Amount = c.amount;
        ARI.DueDate = TODAY() - 5;
        ARI.PayStatusFlag = "O";
      });
    setCustomer(c.rate, c.unpaidCharges);
    Script s;
    s.expectWindow(kChanging)
        .press("?FinanceCharge")
        .expectMessage(c.text, c.caption, ICON::Exclamation)
        .answer(BUTTON::OK)
        .expectRows("?Browse:1", 1)
        .press("?Cancel");
    run(s, ChangeRecord, mine);
  }
}

// The line form as a clerk uses it with a bundle item: it hands over the components and the
// number of bundles and closes without a line of its own.
struct Part {
  const char* item;
  int perBundle;
};
// Held in a static because chooseBundle is handed over as a plain function and can capture
// nothing. The list outlives a test, so a test using it assigns it first.
std::vector<Part>& bundleParts() {
  static std::vector<Part> parts;
  return parts;
}
// Leaves its result in INVMOD: the components in a queue, the number of bundles, and an answer
// flag. The response is a cancel because no line was written, so the flag is what tells the
// invoice form that there are components to add.
void chooseBundle() {
  GLOBALREQUEST = 0;
  auto& q = *ar::INVMOD.BundleComponents;
  q.FREE();
  for (const Part& p : bundleParts()) {
    // Blanks the queue buffer so that nothing from the previous part carries over into this one.
    q.buffer() = {};
    q.buffer().ItemID = p.item;
    q.buffer().Quantity = p.perBundle;
    q.ADD();
  }
  ar::INVMOD.BundleCount = Decimal::fromText("2.5");
  ar::INVMOD.BundleAnswer = 1;
  GLOBALRESPONSE = RequestCancelled;
}

class BundleLines : public LinesFixture {
 protected:
  abc::StandInProcedure lineForm{abc::makeExport("UpdateARDetail", &chooseBundle)};
};

// Quantities are the parts per bundle times 2.5 bundles: 4 gives 10, 1 gives 2.5 and 2 gives 5.
// The new lines follow Labour in the order of the parts, as numbers 2 to 4. HTR and PUMP are
// serialised, so the notice counts and names those two.
TEST_F(BundleLines, EachComponentBecomesAPricedStockLineAndSerialisedOnesAreNamed) {
  auto item = [](const char* id, const char* description, Byte serial) {
    TestCompany::add(INMASTER, [&] {
      INM.ItemID = id;
      INM.Description = description;
      INM.UnitName = "EA";
      INM.Serialized = serial;
      INM.InventoryAccount = "1300";
      INM.DefaultLocation = "MAIN";
      INM.DefaultBin = "A1";
    });
  };
  item("HTR", "Heater", 1);
  item("PIPE", "Copper pipe", 0);
  item("PUMP", "Pump", 1);
  // The customer is on price level 2, so PIPE costs 5 and its level 1 price of 9 must not be used.
  // PUMP has no price at all and still gets its line, with price and amount blank.
  for (auto [id, level, price] : {std::tuple{"HTR", 2, 100}, std::tuple{"PIPE", 2, 5}, std::tuple{"PIPE", 1, 9}})
    TestCompany::add(INPRICE, [&] {
      INP.ItemID = id;
      INP.Level = static_cast<Byte>(level);
      INP.Price = price;
    });
  setCustomer(0, 0, 2);
  const Long mine = EntryCompany::addInvoice(4, 1, 0);  // one line "Labour", number 1
  bundleParts() = {{"HTR", 4}, {"PIPE", 1}, {"PUMP", 2}};
  Script s;
  s.expectWindow(kChanging)
      .pickRow("?Browse:1", "Labour")
      .press("?LineInsert")
      .expectMessage("It has been determined that 2 of the |line items added contain serialized inventory items. "
                     "|You MUST edit these line items and assign serial |numbers before posting this invoice.|The "
                     "serialized items found include Items HTR (Heater) and PUMP (Pump).",
                     "Serial Number Notice", ICON::Information)
      .answer(BUTTON::OK)
      .expectRows("?Browse:1", 4)
      .expectRow("?Browse:1", 2, {"HTR", "Heater", "10.00", "100.0000", "1,000.00", ""})
      .expectRow("?Browse:1", 3, {"PIPE", "Copper pipe", "2.50", "5.0000", "12.50", ""})
      .expectRow("?Browse:1", 4, {"PUMP", "Pump", "5.00", "", "", ""})
      .press("?OK");
  EXPECT_EQ(run(s, ChangeRecord, mine), RequestCompleted);
  // Account, location and bin come from the item record, and each component is marked to be taken
  // from stock.
  EXPECT_EQ(company.count("ARDETB", "\"RelieveInventory\" = 1 AND \"GLAccount\" = '1300' AND \"LocationID\" = 'MAIN' "
                                    "AND \"BinID\" = 'A1'"),
            3);
  EXPECT_EQ(numbers(), (std::map<std::string, Long>{{"Labour", 1}, {"Heater", 2}, {"Copper pipe", 3}, {"Pump", 4}}));
  // The invoice form has to reset the flag once it has used the components, or a later cancelled
  // line form could be taken for another bundle.
  EXPECT_EQ(ar::INVMOD.BundleAnswer, 0);
}

// The wording changes with the count: singular for one item, commas with a final "and" for three.
// No items gives an empty text.
TEST(SerialNumberNotice, NamesOnePartOrJoinsSeveral) {
  EXPECT_EQ(ar::serialNumberNotice({"A (x)"}),
            "It has been determined that one of the line items |added contains a serialized inventory item. You MUST "
            "|edit this line item and assign a serial number before |posting this invoice. |The serialized item found "
            "is Item A (x).");
  const std::string three = ar::serialNumberNotice({"A (x)", "B (y)", "C (z)"});
  EXPECT_NE(three.find("It has been determined that 3 of the |"), std::string::npos);
  EXPECT_NE(three.find("Items A (x), B (y), and C (z)."), std::string::npos);
  EXPECT_EQ(ar::serialNumberNotice({}), "");
  // 1,200 x 18 / 100 / 12 = 18.00, the same figure the form test reaches through the browse.
  EXPECT_EQ(ar::monthlyFinanceCharge(Decimal(1200), Decimal(18)).toString(2), "18.00");
}

}  // namespace
}  // namespace entrytest
