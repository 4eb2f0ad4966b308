#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoices/tests/entry_company.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/ui/script.h"

namespace crv::ar {
// These are declared by hand, so their parameters must be kept in step with the definitions or the
// tests will not link. In moveBatch the tests use 1 for up, 2 for down, 3 for the top and 4 for
// the bottom.
bool moveBatch(Long batch, int how);
void pasteInvoices(const std::string& mode, const std::vector<Long>& ids, Long target);
bool deleteOneInvoice(Long id);
bool reverseCardPayments(Long id);
int createFinanceChargesIn(Long batch, bool ask);
void batchListLeftoverCardWork();
}  // namespace crv::ar

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// Lists the batches in SortID order as "batch:sort" pairs, so one comparison covers both the
// sequence and the values used.
std::string order(const EntryCompany&) {
  std::string out;
  OPEN(ARBATCH);
  SET(ARB.KEYSORTID);
  while (NEXT(ARBATCH)) out += std::to_string(ARB.BatchID) + ':' + std::to_string(ARB.SortID) + " ";
  return out;
}

class BatchWork : public ::testing::Test {
 protected:
  EntryCompany company;
};

TEST_F(BatchWork, MovesKeepTheSetOfOrderValues) {
  for (UShort b : {1, 2, 3, 4, 5}) EntryCompany::addBatch(b, 'B' + std::to_string(b));
  // Batch 3 takes value 1, and batches 1 and 2 each step down one; 4 and 5 are not touched.
  EXPECT_TRUE(ar::moveBatch(3, 3));  // to the top
  EXPECT_EQ(order(company), "3:1 1:2 2:3 4:4 5:5 ");
  // Batch 1 stood at value 2, so the three batches behind it each move up one and it takes 5.
  EXPECT_TRUE(ar::moveBatch(1, 4));  // to the bottom
  EXPECT_EQ(order(company), "3:1 2:2 4:3 5:4 1:5 ");
  // A single step swaps the values of two neighbours, here 4 and 2.
  EXPECT_TRUE(ar::moveBatch(4, 1));  // up one
  EXPECT_EQ(order(company), "3:1 4:2 2:3 5:4 1:5 ");
  EXPECT_FALSE(ar::moveBatch(3, 1)) << "the first cannot go up";
  EXPECT_FALSE(ar::moveBatch(1, 2)) << "the last cannot go down";
  EXPECT_EQ(company.count("ARBATCH", "\"SortID\" > 5"), 0) << "the parking values are free again";
}

TEST_F(BatchWork, ACopyIsAllOrNothingAndCarriesNoCardPaymentOrBillingSource) {
  EntryCompany::addBatch(1, "From");
  EntryCompany::addBatch(2, "To");
  const Long paid = EntryCompany::addInvoice(1, 1, 300, "700");
  // Gives the invoice a card payment and a billing position, so that the copy has something to
  // leave behind.
  company.exec("UPDATE \"ARINVB\" SET \"Prepaid\" = 1, \"CheckNo\" = 'Card', \"AutoBillPosition\" = 9 WHERE "
               "\"InvoiceID\" = " + std::to_string(paid));
  TestCompany::add(CSAUTHB, [&] {
    CSAB.InvoiceID = paid;
    CSAB.TranType = "Credit";
    CSAB.Amount = 300;
  });
  const Long plain = EntryCompany::addInvoice(1, 2, 50, "701");
  ar::pasteInvoices("Copy", {paid, plain}, 2);
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '2'"), 2);
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '2' AND (\"Prepaid\" <> 0 OR \"CheckNo\" <> '' OR "
                                    "\"AutoBillPosition\" <> 0)"),
            0);
  EXPECT_EQ(company.count("CSAUTHB"), 1) << "the card payment stays with its own invoice";
  // Each invoice was added with one line, so two originals and two copies make four.
  EXPECT_EQ(company.count("ARDETB"), 4);

  // A line that cannot be written: nothing of the copy stays.
  company.exec("CREATE TRIGGER crv_no_lines BEFORE INSERT ON \"ARDETB\" WHEN NEW.\"Description\" = 'Labour' BEGIN SELECT "
               "RAISE(ABORT, 'full'); END");
  Script s;
  s.expectMessage("full Inserting ARDetB||Nothing was copied.").answer(BUTTON::OK);
  runWithScript(s, [&] { ar::pasteInvoices("Copy", {paid, plain}, 2); });
  company.exec("DROP TRIGGER crv_no_lines");
  // The counts are those of the first copy: invoice rows written before a line was refused must be
  // gone as well.
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '2'"), 2);
  EXPECT_EQ(company.count("ARDETB"), 4);

  ar::pasteInvoices("Move", {plain}, 2);
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceID\" = " + std::to_string(plain) + " AND \"BatchNo\" = '2'"), 1);
}

TEST_F(BatchWork, ACardInvoiceDeletedWithoutAProcessorKeepsItsReversalAndFreesItsStock) {
  // With no processor to call, the reversal cannot be sent at once and has to be kept for later,
  // which is what the message announces.
  const abc::HiddenProcedure noProcessor("ProcessCardTransaction");
  EntryCompany::addBatch(1, "Cards");
  TestCompany::add(INMASTER, [] {
    INM.ItemID = "BOLT";
    INM.QuantityCommitted = 5;
  });
  TestCompany::add(INITEM, [] {
    INI.ItemID = "BOLT";
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    INI.QuantityCommitted = 5;
  });
  const Long id = EntryCompany::addInvoice(1, 1, 80);
  OPEN(ARDETB);
  // Without a key set, NEXT gives the first line in the table, which is the only one here.
  SET(ARDETB);
  ASSERT_TRUE(NEXT(ARDETB));
  ARDB.ItemID = "BOLT";
  ARDB.LocationID = "MAIN";
  ARDB.BinID = "A1";
  // Ties the line to the stock set up above, where 5 are committed; deleting the invoice should
  // give back this line's 2.
  ARDB.RelieveInventory = 1;
  ARDB.Quantity = 2;
  ASSERT_TRUE(PUT(ARDETB));
  TestCompany::add(CSAUTHB, [&] {
    CSAB.InvoiceID = id;
    CSAB.TranType = "Credit";
    CSAB.TranCode = "Sale";
    CSAB.RefNo = "R1";
    CSAB.Amount = 80;
  });
  Script s;
  s.expectMessage("A card transaction was not successful and|will be processed automatically at a later time.")
      .answer(BUTTON::OK);
  runWithScript(s, [&] {
    OPEN(ARINVB);
    // The reversal comes first because it finds the payments by the invoice's id, and the delete
    // must not run if it fails.
    ASSERT_TRUE(ar::reverseCardPayments(id));
    ASSERT_TRUE(ar::deleteOneInvoice(id));
  });
  EXPECT_EQ(company.count("ARINVB"), 0);
  EXPECT_EQ(company.count("ARDETB"), 0);
  // The payment row outlives its invoice: its InvoiceID becomes 0 and it hangs under a CSHEADB
  // header of batch 100.
  EXPECT_EQ(company.count("CSAUTHB", "\"InvoiceID\" = 0 AND \"HeaderID\" IN (SELECT \"RecordID\" FROM \"CSHEADB\" "
                                     "WHERE \"BatchID\" = 100)"),
            1);
  OPEN(INMASTER);
  CLEAR(INM);
  INM.ItemID = "BOLT";
  ASSERT_TRUE(GET(INMASTER, INM.KEYITEMID));
  // 5 committed less the 2 on the deleted line.
  EXPECT_EQ(Decimal(INM.QuantityCommitted).toString(0), "3");
}

// A reversal another user's list has claimed is not sent again from here.
int gSent = 0;
// Counts the calls and answers with a reference number, after which the row that was sent is
// expected to be gone.
void countingProcessor() {
  ++gSent;
  GLO.REFNO = "OK";
}

TEST_F(BatchWork, LeftOverReversalsAreClaimedBeforeTheyAreSent) {
  const abc::StandInProcedure processor(abc::makeExport("ProcessCardTransaction", &countingProcessor));
  TestCompany::add(CSHEADB, [] { CSHB.BatchID = 100; });
  // Read straight after the add, while the buffer still holds the new header.
  const Long header = CSHB.RecordID;
  TestCompany::add(CSAUTHB, [&] {
    CSAB.HeaderID = header;
    CSAB.TranType = "Credit";
    // A TranCode of this form is another user's claim on the row, so this one must be neither sent
    // nor deleted.
    CSAB.TranCode = "<Sending XYZ>";
  });
  TestCompany::add(CSAUTHB, [&] {
    CSAB.HeaderID = header;
    CSAB.TranType = "Debit";
    CSAB.TranCode = "Sale";
  });
  gSent = 0;
  ar::batchListLeftoverCardWork();
  // Only the unclaimed Debit row goes out and is removed. The claimed row stays, and so does the
  // header it belongs to.
  EXPECT_EQ(gSent, 1);
  EXPECT_EQ(company.count("CSAUTHB"), 1);
  EXPECT_EQ(company.count("CSAUTHB", "\"TranCode\" = '<Sending XYZ>'"), 1);
  EXPECT_EQ(company.count("CSHEADB"), 1) << "the sale waits for the reversal still claimed";
}

// Customer 1 owes 1000.00 at 18 % a year, and batch 3 takes the charges.
void chargedCustomer() {
  EntryCompany::addBatch(3, "Charges");
  OPEN(ARCUST);
  CLEAR(ARC);
  ARC.CustomerID = 1;
  ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  ARC.CurrentBalance = 1000;
  ARC.FinanceCharge = 18;
  ASSERT_TRUE(PUT(ARCUST));
  CLOSE(ARCUST);
}

// The one charge the run writes into batch 3: its amount.
std::string chargeWritten() {
  // Runs the charges for batch 3 without asking and reads the amount back from the stored invoice.
  // Its callers must have no other invoice in ARINVB, since the first row found is taken; "none"
  // means nothing was written.
  Script s;
  s.expectMessage("The system created one finance charge invoice|in the highlighted batch.", "Invoice Created")
      .answer(BUTTON::OK);
  runWithScript(s, [] { EXPECT_EQ(ar::createFinanceChargesIn(3, false), 1); });
  OPEN(ARINVB);
  SET(ARINVB);
  const std::string amount = NEXT(ARINVB) ? Decimal(ARIB.Amount).toString(2) : "none";
  CLOSE(ARINVB);
  return amount;
}

TEST_F(BatchWork, FinanceChargesCarryTheirSubtotalAndCountOnlyWhatWasWritten) {
  chargedCustomer();
  TestCompany::add(ARINV, [] {
    ARI.CustomerID = 1;
    ARI.Posted = 1;  // as the posting writes every invoice it files
    ARI.InvoiceNo = "OLD1";
    ARI.Amount = 1200;  // of it 200.00 retention held, which earns no interest
    ARI.Retention = 200;
    ARI.DueDate = DATE(1, 1, 2020);
    ARI.PayStatusFlag = "O";
  });
  // 1200 less 200 retention leaves 1000, and 18 % a year is 1.5 % a month, so 15.00. The invoice
  // is years overdue but is charged for one month only.
  EXPECT_EQ(chargeWritten(), "15.00");
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '3' AND \"Type\" = 0 AND \"InvoiceNo\" = '1001'"), 1);
  // Amounts are stored as whole cents, so 15.00 reads as 1500 in SQL.
  EXPECT_EQ(company.count("ARINVB", "\"PreTaxAmount\" = 1500"), 1);
  EXPECT_EQ(company.count("ARDETB", "\"FinanceCharge\" = 1"), 1);
  // The charge took number 1001, which moves the next one on to 1002.
  EXPECT_EQ(company.count("SYSTEMS", "\"NextARInvoice\" = 1002"), 1);
}

// An invoice saved without a due date (its customer has no terms) is overdue from its own date,
// as every aging counts it: the one billed today earns no interest yet, the one billed 40 days
// ago does (400.00 at 1.5 % a month).
TEST_F(BatchWork, FinanceChargesCountAnInvoiceWithoutADueDateOverdueFromItsOwnDate) {
  chargedCustomer();
  // Together the two make up the 1000 balance. If today's invoice counted as overdue too, the
  // charge would be 15.00 instead of 6.00.
  const struct {
    int daysOld;
    int amount;
  } billed[] = {{0, 600}, {40, 400}};
  for (const auto& b : billed)
    TestCompany::add(ARINV, [&] {
      ARI.CustomerID = 1;
      ARI.Posted = 1;
      ARI.InvoiceNo = "OWN" + std::to_string(b.daysOld);
      ARI.Amount = b.amount;
      // Dated back from today, so the ages hold on whatever day the test runs. DueDate is left
      // unset on purpose, as that is the case under test.
      ARI.InvoiceDate = TODAY() - b.daysOld;
      ARI.PayStatusFlag = "O";
    });
  EXPECT_EQ(chargeWritten(), "6.00");
}

}  // namespace
}  // namespace entrytest
