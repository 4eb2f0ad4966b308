// The invoice import as a user runs it: a source picked, Preview, the error list, Import.
#include <gtest/gtest.h>

#include <string>

#include "exchange/importformat.h"
#include "exchange/tests/exchange_company.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/ui/script.h"

namespace exchangetest {
namespace {

using namespace crv;
using namespace crv::ui;

// A test writes down the whole Script first and then calls runImport, which plays it against the
// windows; the database is looked at only after that. A window, message or row that differs from
// the script therefore fails during the run, while a wrong amount or a row left behind fails in
// the checks that follow it. The customers, accounts and batch 1 used here are not set up by the
// tests, so they have to come from Company.
class ImportTest : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture for each test, so the company stands before the test body
  // runs and is torn down after it.
  Company company;
};

// The three records share customer 42 and number T1, so they become three lines of a single
// invoice. The tax stands on the first record only: 50 + 30 + 20 gives 100 before tax, and 110
// with the 10.00.
TEST_F(ImportTest, OneRecordFileSpreadsTheTaxOverTheLinesOfOneInvoice) {
  addSource("Records", 2, "C00#00a00X00###",
            Company::keepFile("records.txt", "42,T1,50.00,10.00\r\n42,T1,30.00,0\r\n42,T1,20.00,0\r\n"));
  Script s;
  s.expectWindow("Import AR Invoices").pickRow("?Sources", "Records").press("?Preview").expectRows("?PreviewList", 3)
      .press("?Import");
  runImport(s);

  const auto inv = Company::invoices(1);
  ASSERT_EQ(inv.size(), 1u);
  EXPECT_EQ(inv[0].InvoiceNo.clip(), "T1");
  EXPECT_EQ(Decimal(inv[0].Amount), Decimal(110));
  EXPECT_EQ(Decimal(inv[0].PreTaxAmount), Decimal(100));
  EXPECT_EQ(Decimal(inv[0].Tax1), Decimal(10));
  const auto lines = Company::lines(inv[0].InvoiceID);
  ASSERT_EQ(lines.size(), 3u);
  // The first two shares match 10 * 50 / 110 = 4.55 and 10 * 30 / 110 = 2.73. The last line holds
  // what is then left of the 10.00, so the cents of the three lines add up to the invoice's tax.
  EXPECT_EQ(Decimal(lines[0].TaxAmount), Decimal::fromText("4.55"));
  EXPECT_EQ(Decimal(lines[1].TaxAmount), Decimal::fromText("2.73"));
  EXPECT_EQ(Decimal(lines[2].TaxAmount), Decimal::fromText("2.72"));
  // The layout has no field for an account, so 4000 cannot have come from the file.
  EXPECT_EQ(lines[0].IncomeAccount.clip(), "4000");
}

// The last header field is the amount with the tax in it: 107.00 less 7.00 leaves 100 before tax.
// Both headers leave the invoice number empty, and the second has no detail line at all.
TEST_F(ImportTest, TaxIncludedAmountAndNumbersTakenFromTheCompany) {
  const std::string file = company.writeFile(
      "export.txt",
      "H,42,\"\", 3/ 5/2016,,T,\"Work\",\"\",7.00,0,,0,\"\",107.00\r\n"
      "D,\"\",\"Labour\",1,100,100,\"4100\",\"0\",\"\",\"\",\"0\",\"\"\r\n"
      "H,43,\"\", 3/ 6/2016,,T,\"More\",\"\",0,0,,0,\"\",50.00\r\n");
  Script s;
  // Source 1 has no file name yet, hence the two blanks in the message where the name would stand.
  s.expectWindow("Import AR Invoices").pickRow("?Sources", 1).press("?Preview")
      .expectMessage("The selected import file,  does not exist.|Do you wish to select a different file?",
                     "Select New Filename", ICON::Question)
      .answer("&Yes")
      .expectFileDialog("Select An Import File").answer(file)
      .expectRows("?PreviewList", 2)
      .press("?Import");
  runImport(s);

  const auto inv = Company::invoices(1);
  ASSERT_EQ(inv.size(), 2u);
  EXPECT_EQ(Decimal(inv[0].Amount), Decimal(107));
  EXPECT_EQ(Decimal(inv[0].PreTaxAmount), Decimal(100));
  EXPECT_EQ(Decimal(inv[0].Tax1), Decimal(7));
  EXPECT_EQ(inv[0].InvoiceNo.clip(), "1001");
  EXPECT_EQ(inv[1].InvoiceNo.clip(), "1002");
  // The field after the invoice date is empty in the file, so the due date is worked out: 5 March
  // plus 30 days.
  EXPECT_EQ(inv[0].DueDate, dateFromYmd(2016, 3, 5) + 30);
  // Two numbers were used, 1001 and 1002, and the company's counter has to stand past both.
  EXPECT_EQ(Company::nextInvoiceNumber(), 1003);
  EXPECT_EQ(Decimal(Company::lines(inv[0].InvoiceID)[0].TaxAmount), Decimal(7));
}

TEST_F(ImportTest, AFileWithErrorsListsEachOneAndWritesNothing) {
  const std::string file = company.writeFile(
      "bad.txt",
      "H,42,\"A1\", 3/ 5/2016,,T,\"ok\",\"\",0,0,,0,\"\",100.00\r\n"
      "D,\"\",\"line\",1,100,100,\"4000\",\"0\",\"\",\"\",\"0\",\"\"\r\n"
      "H,42,\"A2\",13/45/2016,,T,\"bad date\",\"\",0,0,,0,\"\",5\r\n"
      "D,\"\",\"x\",1,5,5,\"9999\",\"0\",\"\",\"\",\"0\",\"\"\r\n" +
          std::string(exchange::kMaxLineBytes + 1, 'x') + "\r\n" +
          "H,0,\"A3\", 3/ 5/2016,,T,\"nobody\",\"\",0,0,,0,\"\",1\r\n");
  TestCompany::add(JCLIMITS, [&] {});  // a row of another report type never shows
  Script s;
  s.expectWindow("Import AR Invoices").pickRow("?Sources", 1).press("?Preview")
      .expectMessage("The selected import file,  does not exist.|Do you wish to select a different file?",
                     "Select New Filename", ICON::Question)
      .answer("&Yes")
      .expectFileDialog("Select An Import File").answer(file)
      .expectBeep(SOUND::SystemExclamation)
      .expectWindow("Errors Were Encountered")
      .expectRows("?Errors", 4)
      .expectRow("?Errors", 1, {"3", "Bad Invoice Date: 13/45/2016"})
      .expectRow("?Errors", 2, {"4", "Bad Account#: 9999"})
      .expectRow("?Errors", 3, {"5", "Line too long (8193 characters)"})
      .expectRow("?Errors", 4, {"6", "Customer ID: 0 Not Found"})
      .expect("?Proceed", PROP::Disable, 1)
      .press("?Cancel")
      .expectWindow("Import AR Invoices")
      .expectRows("?PreviewList", 0)
      .expect("?Import", PROP::Disable, 1)
      .press("?Close");
  runImport(s);
  EXPECT_TRUE(Company::invoices(1).empty());
  // The refused customer number 0 must not have been turned into a customer record either.
  EXPECT_FALSE(db::exists(&ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec& k) { k.CustomerID = 0; }));
}

// The hold does not stop the preview; it is reported when Import is pressed, and the window then
// stays open until it is closed.
TEST_F(ImportTest, ABatchHeldByAnotherUserTakesNothing) {
  db::update(&ARBATCH_Rec::KEYBATCHID, [](ARBATCH_Rec& k) { k.BatchID = 1; }, [](ARBATCH_Rec& b) {
    b.InUseBy = "XYZ";
    return true;
  });
  addSource("Records", 2, "C00#00a00X00###", Company::keepFile("one.txt", "42,T9,10.00,0\r\n"));
  Script s;
  s.expectWindow("Import AR Invoices").pickRow("?Sources", "Records").press("?Preview").press("?Import")
      .expectMessage("Invoice batch 1 is in use by user XYZ.|Nothing was imported.", "Import", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Close");
  runImport(s);
  EXPECT_TRUE(Company::invoices(1).empty());
}

// Batch 2 already has an invoice with the same customer and number as the file. The import into
// batch 1 makes an invoice of its own, and the one in batch 2 keeps its amount of 5.
TEST_F(ImportTest, NeverMergesIntoAnotherUsersBatch) {
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "2";
    ARIB.CustomerID = 42;
    ARIB.InvoiceNo = "M1";
    ARIB.Amount = Decimal(5);
  });
  addSource("Records", 2, "C00#00a00X00###", Company::keepFile("m.txt", "42,M1,10.00,0\r\n"));
  Script s;
  s.expectWindow("Import AR Invoices").pickRow("?Sources", "Records").press("?Preview").press("?Import");
  runImport(s);
  ASSERT_EQ(Company::invoices(1).size(), 1u);
  ASSERT_EQ(Company::invoices(2).size(), 1u);
  EXPECT_EQ(Decimal(Company::invoices(2)[0].Amount), Decimal(5));
}

TEST_F(ImportTest, TheBuiltInSourceCannotBeDeletedAndGetsItsLayoutBack) {
  Script s;
  s.expectWindow("Import AR Invoices").pickRow("?Sources", 1).press("?Delete")
      .expectMessage("This Import Type cannot be deleted", "Cannot Delete", ICON::Information)
      .answer(BUTTON::OK)
      .press("?Close");
  runImport(s);
  db::update(&JCLIMITS_Rec::KEYLIMITID, [](JCLIMITS_Rec& k) { k.LimitID = 1; }, [](JCLIMITS_Rec& r) {
    r.Layout = "C00###";
    return true;
  });
  // Opening the window is enough to restore the layout overwritten above, so this second script
  // does nothing but close it again.
  Script again;
  again.expectWindow("Import AR Invoices").press("?Close");
  runImport(again);
  JCLIMITS_Rec row;
  ASSERT_TRUE(db::find(row, &JCLIMITS_Rec::KEYLIMITID, [](JCLIMITS_Rec& k) { k.LimitID = 1; }));
  EXPECT_EQ(row.Layout.clip(), exchange::kExportedLayout);
}

}  // namespace
}  // namespace exchangetest
