// The export of a batch, and the same invoices imported into another company.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "exchange/tests/exchange_company.h"
#include "frame/userfiles.h"
#include "platform/abc/opendocument.h"
#include "platform/abc/exports.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace exchangetest {
namespace {

using namespace crv;
using namespace crv::ui;

// The two vectors run in parallel: lines[i] belongs to invoices[i]. They hold copies, so a
// snapshot outlives the company it was taken from.
struct Snapshot {
  std::vector<ARINVB_Rec> invoices;
  std::vector<std::vector<ARDETB_Rec>> lines;
};

Snapshot snapshot(Long batch) {
  Snapshot s;
  s.invoices = Company::invoices(batch);
  // An invoice without lines still pushes an empty list, which keeps the indexes aligned.
  for (const ARINVB_Rec& i : s.invoices) s.lines.push_back(Company::lines(i.InvoiceID));
  return s;
}

// Fills batch 1 with three cases: a retention invoice with two lines, a finance charge with none,
// and a pre-paid invoice the export has to leave out. It needs customers 42 and 43 from the
// fixture.
void addInvoices() {
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 42;
    ARIB.InvoiceNo = "77";
    ARIB.InvoiceDate = dateFromYmd(2016, 3, 5);
    ARIB.DueDate = dateFromYmd(2016, 4, 4);
    ARIB.Type = 3;
    // The comma and the quotes would break an unquoted column; in the file this reads "Retention,
    // ""final"" billing".
    ARIB.Description = "Retention, \"final\" billing";
    // Two tax amounts exercise the summing: 6 + 1 = 7, which with the line of 100 makes the
    // invoice amount of 107.
    ARIB.Tax1 = Decimal(6);
    ARIB.Tax2 = Decimal(1);
    ARIB.Discount = Decimal::fromText("1.50");
    ARIB.DiscountExpires = dateFromYmd(2016, 3, 20);
    ARIB.Retention = Decimal(10);
    ARIB.WorkOrder = "WO-1";
    ARIB.Amount = Decimal(107);
  });
  // Copied out of the ARIB buffer so that both detail rows are tied to this invoice by the same
  // id.
  const Long first = ARIB.InvoiceID;
  TestCompany::add(ARDETB, [&] {
    ARDB.InvoiceID = first;
    ARDB.SequenceNo = 1;
    ARDB.ItemID = "BOLT";
    ARDB.Description = std::string("A description with a \"quote\" that runs well past forty characters, kept whole");
    ARDB.Quantity = Decimal(4);
    ARDB.UnitPrice = Decimal(25);
    ARDB.Amount = Decimal(100);
    ARDB.IncomeAccount = "4100";
  });
  TestCompany::add(ARDETB, [&] {
    ARDB.InvoiceID = first;
    ARDB.SequenceNo = 2;
    ARDB.TextFlag = 1;
    // Holds a comma, a CR LF and quotes, so one value tests the quoting and the line-break
    // replacement together.
    ARDB.Text = "First line, with a comma\r\nSecond \"line\"";
  });
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 43;
    ARIB.InvoiceNo = "78";
    ARIB.InvoiceDate = dateFromYmd(2016, 3, 6);
    ARIB.Type = 4;
    ARIB.Description = "Finance charge";
    ARIB.Amount = Decimal(12);
  });
  // Added last, so it sits at index 2 of the snapshot and the two exported invoices keep indexes 0
  // and 1.
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 43;
    ARIB.InvoiceNo = "79";
    ARIB.Prepaid = 1;
    ARIB.Amount = Decimal(1);
  });
}

TEST(ExportImport, ABatchExportedAndImportedIntoAnotherCompanyGivesTheSameInvoices) {
  // The process id in the name keeps test runs going on at the same time from sharing the file.
  const std::string path = ::testing::TempDir() + "/exchange_export_" + std::to_string(::getpid()) + ".txt";
  Snapshot before;
  std::optional<std::string> bytes;
  {
    // This company lives only inside the block and is gone before the second one is made; just the
    // snapshot and the file's bytes are carried across.
    Company a;
    addInvoices();
    before = snapshot(1);
    Script s;
    s.expectWindow("Accounts Receivable Invoice Export")
        .type("?FileName", "batch1.txt")
        .check("?PreviewFile", false)
        .press("?Proceed")
        .expectMessage("The export program skipped 1 invoice that was marked as pre-paid.", "Invoice Skipped",
                       ICON::Information)
        .answer(BUTTON::OK)
        .expectMessage("Export Process Complete")
        .answer(BUTTON::OK)
        .press("?Cancel");
    // The offered documents are compared as a whole list below, so entries left by an earlier test
    // would make that comparison fail.
    abc::ClearOfferedDocuments();
    runWithScript(s, [] {
      CLEAR(ARB);
      ARB.BatchID = 1;
      abc::openProcedure("ExportARInv");
    });
    // Kept in the user's folder and handed to the browser, which downloads it.
    const std::string kept = ar::userFolder() + "/batch1.txt";
    // Read inside the block, while the company that owns the user's folder still exists.
    bytes = readFile(kept);
    // The canonical form resolves links and relative parts, so the expected path is spelled as the
    // offered one is.
    ASSERT_EQ(abc::OfferedDocuments(), std::vector<std::string>{std::filesystem::canonical(kept).string()});
  }
  ASSERT_TRUE(bytes);
  std::ofstream(path, std::ios::binary) << *bytes;  // the user's upload into the other company
  EXPECT_NE(bytes->find("\"Retention, \"\"final\"\" billing\""), std::string::npos);
  // The line break appears as two B3 bytes. The escape ends at "S" because that is no hex digit; a
  // following letter from A to F would be taken into it.
  EXPECT_NE(bytes->find("First line, with a comma\xB3\xB3Second \"\"line\"\""), std::string::npos);
  // Type 3 has to appear as R and type 4 as F, each in a column of its own.
  EXPECT_NE(bytes->find(",R,"), std::string::npos);
  EXPECT_NE(bytes->find(",F,"), std::string::npos);

  Company b;
  Script s;
  // No source is added in this company, so the row picked is one it already offers. These calls
  // only queue steps; they are played when runImport is called.
  s.expectWindow("Import AR Invoices").pickRow("?Sources", 1).press("?Preview")
      .expectMessage("The selected import file,  does not exist.|Do you wish to select a different file?",
                     "Select New Filename", ICON::Question)
      .answer("&Yes")
      .expectFileDialog("Select An Import File").answer(path)
      .expectRows("?PreviewList", 2)
      .press("?Import");
  runImport(s);
  // The upload can go only after the import has run, since the script's file dialog answers with
  // this path.
  REMOVE(path);

  const Snapshot after = snapshot(1);
  // Two, not three, because the pre-paid invoice never reached the file. The check also guards the
  // indexing in the loop below.
  ASSERT_EQ(after.invoices.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const ARINVB_Rec &x = before.invoices[i], &y = after.invoices[i];
    EXPECT_EQ(y.CustomerID, x.CustomerID);
    EXPECT_EQ(y.InvoiceNo.clip(), x.InvoiceNo.clip());
    EXPECT_EQ(y.InvoiceDate, x.InvoiceDate);
    EXPECT_EQ(y.Type, x.Type);
    EXPECT_EQ(y.Description.clip(), x.Description.clip());
    EXPECT_EQ(Decimal(y.Discount), Decimal(x.Discount));
    EXPECT_EQ(y.DiscountExpires, x.DiscountExpires);
    EXPECT_EQ(Decimal(y.Retention), Decimal(x.Retention));
    EXPECT_EQ(y.WorkOrder.clip(), x.WorkOrder.clip());
    EXPECT_EQ(Decimal(y.Amount), Decimal(x.Amount));
    // The file carries a single tax figure, so how it was split cannot come back; 6 and 1 have to
    // match as a total of 7.
    const Decimal taxX = Decimal(x.Tax1) + Decimal(x.Tax2), taxY = Decimal(y.Tax1) + Decimal(y.Tax2);
    EXPECT_EQ(taxY, taxX);
    // Stops the test before the inner loop could index past a shorter list. For the finance charge
    // both sizes are 0 and the loop does nothing.
    ASSERT_EQ(after.lines[i].size(), before.lines[i].size());
    for (std::size_t l = 0; l < before.lines[i].size(); ++l) {
      const ARDETB_Rec &p = before.lines[i][l], &q = after.lines[i][l];
      EXPECT_EQ(q.ItemID.clip(), p.ItemID.clip());
      EXPECT_EQ(q.Description.clip(), p.Description.clip());
      EXPECT_EQ(Decimal(q.Quantity), Decimal(p.Quantity));
      EXPECT_EQ(Decimal(q.Amount), Decimal(p.Amount));
      EXPECT_EQ(q.IncomeAccount.clip(), p.IncomeAccount.clip());
      EXPECT_EQ(q.TextFlag, p.TextFlag);
      // Equal only if the two B3 bytes were turned back into CR LF and the doubled quotes into
      // single ones.
      EXPECT_EQ(std::string(q.Text.str()), std::string(p.Text.str()));
    }
  }
}

}  // namespace
}  // namespace exchangetest
