// The roads through the import and export windows that a user takes less often: hostile file
// names, a new customer, a code added to the customer-number table, a new job, duplicate
// numbers, the two-file type, a merge into an invoice on file, tax from a tax code, and the
// windows opened from the menu without a batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/importformat.h"
#include "exchange/importrun.h"
#include "exchange/tests/exchange_company.h"
#include "frame/userfiles.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/pr/prtimx.h"
#include "platform/ui/script.h"

namespace exchangetest {
namespace {

using namespace crv;
using namespace crv::ui;
namespace fs = std::filesystem;

// Binary mode keeps the \r\n of the files as they are, so contents can be compared byte for byte.
// A file that cannot be opened reads as an empty string.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds two folders to the company: the user's own, where imports are read and exports written, and
// one outside it that the windows must not reach by name. The tests put real files behind
// forbidden names, so that a name wrongly let through would show as an imported invoice, a changed
// file or a run that never ends.
class ImportRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list of offered documents outlives a single test. Without clearing it, documents offered
    // earlier would upset the exact comparisons below.
    abc::ClearOfferedDocuments();
    // The members, company among them, are constructed before SetUp runs, so both folders can be
    // taken from it here.
    folder = ar::userFolder();
    outside = company.db().file("outside");
    fs::create_directory(outside);
  }
  // The hostile names, each with something real behind it that must stay untouched and unread:
  // a name above the user's folder, a full path, a device, links out of the folder.
  std::vector<std::string> hostileNames() {
    // This is the file that ../x.txt reaches from the user's folder. Each of the real files has
    // its own invoice number and an amount of 99.00, which no other test file uses.
    std::ofstream(DATAPATH.clip() + "/x.txt") << "42,X1,99.00\r\n";
    std::ofstream(outside + "/abs.txt") << "42,X2,99.00\r\n";
    fs::create_symlink(outside + "/abs.txt", folder + "/link.txt");
    // The device delivers zeros without end, so a window that followed this link and read it would
    // not come back.
    fs::create_symlink("/dev/zero", folder + "/zero");
    // The order matters: the import test names its sources by these positions and picks number 0
    // again as ../x.txt. Creating a link that already exists throws, so a test calls this once.
    return {"../x.txt", outside + "/abs.txt", "/dev/zero", "link.txt", "zero"};
  }
  Company company;
  std::string folder, outside;
};

// Every hostile name must bring the refusal and put the focus back on the name. The expected text
// is taken from ar::userFile itself, so the test checks that the window shows the reason and does
// not fix its wording.
TEST_F(ImportRoads, TheExportWritesOnlyIntoTheUsersFolderAndHandsTheFileToTheBrowser) {
  const std::vector<std::string> names = hostileNames();
  Script s;
  s.expectWindow("Accounts Receivable Invoice Export");
  for (const std::string& name : names)
    s.type("?FileName", name)
        .press("?Proceed")
        .expectMessage(ar::userFile(name).refusal, "File Name Refused", ICON::Exclamation)
        .answer(BUTTON::OK)
        .expectFocus("?FileName");
  // The save dialog gives a name only, whatever folder it was in.
  s.press("?LookupFile")
      .expectFileDialog("Indicate an Export Filename")
      .answer("/etc/cron.d/batch.txt")
      .expectText("?FileName", "batch.txt")
      .press("?Proceed")
      .press("?Cancel");
  runWithScript(s, [] {
    // With a batch already in ARB the export opens at once. A cleared ARB would bring up the batch
    // selection first, as the last test here shows.
    CLEAR(ARB);
    ARB.BatchID = 1;
    abc::openProcedure("ExportARInv");
  });
  EXPECT_EQ(read(DATAPATH.clip() + "/x.txt"), "42,X1,99.00\r\n");
  EXPECT_EQ(read(outside + "/abs.txt"), "42,X2,99.00\r\n");
  EXPECT_FALSE(fs::exists("/etc/cron.d/batch.txt"));
  // The link must still be a link: an export that replaced it with a file of its own would leave
  // abs.txt unchanged and pass the check above.
  EXPECT_TRUE(fs::is_symlink(folder + "/link.txt"));
  ASSERT_TRUE(fs::exists(folder + "/batch.txt"));
  // "Preview" unticked or not, the file reaches the browser.
  EXPECT_EQ(abc::OfferedDocuments(), std::vector<std::string>{fs::canonical(folder + "/batch.txt").string()});
}

TEST_F(ImportRoads, TheImportReadsOnlyFilesOfTheUsersFolderWithinTheirSizeAndUploadsOnlyPlainFiles) {
  const std::vector<std::string> names = hostileNames();
  // One source for each name, stored directly. This gets past the check of the source form, so the
  // refusal has to come from the import itself.
  for (std::size_t i = 0; i < names.size(); ++i) addSource("Hostile " + std::to_string(i), 2, "C00#00a00", names[i]);
  // Far larger than any import file: refused by its size before a byte is read.
  {
    // The inner block closes the stream, so the file is there and no longer open when it is
    // resized.
    std::ofstream big(folder + "/big.txt");
  }
  // The file grows to 600 MB, over the limit of 512 MB, without the test writing that much data.
  fs::resize_file(folder + "/big.txt", std::uintmax_t{600} << 20);
  addSource("Big", 2, "C00#00a00", "big.txt");

  Script s;
  s.expectWindow("Import AR Invoices");
  // A refused name is then treated like a missing file, so the question about another file follows
  // each refusal. Answering No leaves the preview empty.
  for (std::size_t i = 0; i < names.size(); ++i)
    s.pickRow("?Sources", "Hostile " + std::to_string(i))
        .press("?Preview")
        .expectMessage(ar::userFile(names[i]).refusal, "File Name Refused", ICON::Exclamation)
        .answer(BUTTON::OK)
        .expectMessage("The selected import file, " + names[i] + " does not exist.|Do you wish to select a different file?",
                       "Select New Filename", ICON::Question)
        .answer("&No")
        .expectRows("?PreviewList", 0);
  // An upload of a device is never read.
  s.pickRow("?Sources", "Hostile 0")
      .press("?Preview")
      .expectMessage(ar::userFile(names[0]).refusal, "File Name Refused", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectMessage("The selected import file, ../x.txt does not exist.|Do you wish to select a different file?",
                     "Select New Filename", ICON::Question)
      .answer("&Yes")
      .expectFileDialog("Select An Import File")
      .answer("/dev/zero")
      .expectMessage("The file zero cannot be read: it is not a plain file.", "File Not Taken", ICON::Exclamation)
      .answer(BUTTON::OK)
      .pickRow("?Sources", "Big")
      .press("?Preview")
      .expectMessage("The file big.txt is larger than 512 MB and is not read.", "Import", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectRows("?PreviewList", 0)
      .expect("?Import", PROP::Disable, 1)
      .press("?Close");
  runImport(s);
  EXPECT_TRUE(Company::invoices(1).empty());
}

// The form refuses the name when OK is pressed and stays open with the focus on the field, so the
// user can correct it. The second half then chooses a file with the button and leaves by Cancel.
TEST_F(ImportRoads, TheSourceFormTakesANameInTheUsersFolderOnly) {
  Script s;
  s.expectWindow("Import AR Invoices")
      .press("?Insert")
      .expectWindow("UPDATEARINVIMPORT$QUICKWINDOW")
      .type("?JCL:ReportTitle", "Outside")
      .type("?JCL:NameFrom", "../../etc/passwd")
      .press("?OK")
      .expectMessage(ar::userFile("../../etc/passwd").refusal, "File Name Refused", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectFocus("?JCL:NameFrom");
  // The "..." button takes an upload into the user's folder, by its name.
  std::ofstream(outside + "/from-billing.txt") << "42,U1,5.00\r\n";
  s.press("?HLookup")
      .expectFileDialog("Select a Filename")
      .answer(outside + "/from-billing.txt")
      .expectText("?JCL:NameFrom", "from-billing.txt")
      .press("?Cancel")
      .expectWindow("Import AR Invoices")
      .press("?Close");
  runImport(s);
  // The upload is copied when it is chosen, not when the form is saved, so it is in the folder
  // although the form was cancelled.
  EXPECT_EQ(read(folder + "/from-billing.txt"), "42,U1,5.00\r\n");
  // Neither the refused OK nor the Cancel may leave a source behind.
  EXPECT_EQ(company.db().count("JCLIMITS", "\"ReportTitle\" = 'Outside'"), 0);
}

TEST_F(ImportRoads, ANewCustomerAndANewJobAreMadeOnTheUsersWordWithTheJobsOwnIncomeAccount) {
  // An account other than the 4000 seen in the other tests, so that the checks below can tell that
  // this setting was used for the job and for the invoice line.
  company.db().exec("UPDATE \"SYSTEMS\" SET \"JobIncomeOnOpenJobs\" = '4100'");
  // One record brings up two questions: customer 77 is unknown, and so is job J100. The customer
  // is dealt with first, and the job is then created for it.
  addSource("New", 2, "C00M00#00J00a00", Company::keepFile("new.txt", "77,Zenith Roofing,Z1,J100,250.00\r\n"));
  Script s;
  s.expectWindow("Import AR Invoices")
      .pickRow("?Sources", "New")
      .press("?Preview")
      .expectMessage("Customer 77 Zenith Roofing|does not exist in " + GNAME.clip() +
                         ".|Do you wish to add the customer at this time?",
                     "Add New Customer?", ICON::Question)
      .answer("&Yes")
      .expectWindow("P22$QUICKWINDOW")
      .press("?OK")
      .expectWindow("Create New Job")
      .type("?ReportFilter", "Roof over the yard")
      .press("?OK")
      .expectRows("?PreviewList", 1)
      .press("?Import");
  runImport(s);
  ARCUST_Rec c;
  ASSERT_TRUE(db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec& k) { k.CustomerID = 77; }));
  // Nothing is typed in the customer form, so the name has to come from the file. The job's name,
  // in contrast, is the one typed in the window.
  EXPECT_EQ(c.CustomerName.clip(), "Zenith Roofing");
  JCHEADER_Rec j;
  ASSERT_TRUE(db::find(j, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = "J100"; }));
  EXPECT_EQ(j.JobName.clip(), "Roof over the yard");
  EXPECT_EQ(j.CustomerID, 77);
  EXPECT_EQ(j.IncomeControl.clip(), "4100");
  const auto inv = Company::invoices(1);
  ASSERT_EQ(inv.size(), 1u);
  EXPECT_EQ(inv[0].CustomerID, 77);
  EXPECT_EQ(inv[0].JobID.clip(), "J100");
  EXPECT_EQ(Company::lines(inv[0].InvoiceID).at(0).IncomeAccount.clip(), "4100");
}

// Here the user agrees to add the customer and then cancels its form, which counts as not found.
// That error alone leaves Proceed usable, but the record is dropped, so the preview has no rows
// and there is nothing to import.
TEST_F(ImportRoads, ACustomerRefusedOrAbandonedLeavesNoCustomerAndNoInvoice) {
  addSource("New", 2, "C00M00#00a00", Company::keepFile("new.txt", "77,Zenith Roofing,Z1,250.00\r\n"));
  Script s;
  s.expectWindow("Import AR Invoices")
      .pickRow("?Sources", "New")
      .press("?Preview")
      .expectMessage("Customer 77 Zenith Roofing|does not exist in " + GNAME.clip() +
                         ".|Do you wish to add the customer at this time?",
                     "Add New Customer?", ICON::Question)
      .answer("&Yes")
      .expectWindow("P22$QUICKWINDOW")
      .press("?Cancel")
      .expectBeep(SOUND::SystemExclamation)
      .expectWindow("Errors Were Encountered")
      .expectRow("?Errors", 1, {"1", "Customer ID: 77 Not Found"})
      .press("?Proceed")
      .expectRows("?PreviewList", 0)
      .press("?Close");
  runImport(s);
  EXPECT_FALSE(db::exists(&ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec& k) { k.CustomerID = 77; }));
  EXPECT_TRUE(Company::invoices(1).empty());
}

TEST_F(ImportRoads, ACodeAddedToTheCustomerTableIsSavedAndUsed) {
  // The arguments after the file are the handling of duplicates, the file of detail lines, empty
  // here, and the use of the customer-number table. With the table in use, 9001 is looked up as an
  // outside code and not as a customer number.
  const Long source =
      addSource("Coded", 2, "C00M00#00a00", Company::keepFile("coded.txt", "9001,Acme Yard,K1,40.00\r\n"), 0, {}, true);
  Script s;
  s.expectWindow("Import AR Invoices")
      .pickRow("?Sources", "Coded")
      .press("?Preview")
      .expectMessage("Customer 9001 does not exist in the equivalency table.|Would you like to add this customer to the table?",
                     "Add Customer to Table?", ICON::Question)
      .answer("&Yes")
      .expectWindow("UPDATECUSTTABLE$QUICKWINDOW")
      .expectText("?PRTX:ImportCode", "9001")
      .type("?Number", "42")
      .press("?OK")
      .expectRows("?PreviewList", 1)
      .press("?Import");
  runImport(s);
  PRTIMX_Rec row;
  // The table holds the codes of all sources, so the condition ties the row found to this one.
  ASSERT_TRUE(db::first(row, &PRTIMX_Rec::KEYPRLIMITID, [&](PRTIMX_Rec& k) { k.PRLimitID = source; },
                        [&](const PRTIMX_Rec& r) { return r.PRLimitID == source; }));
  EXPECT_EQ(row.ImportCode.clip(), "9001");
  // The company's own customer number is kept as text in Type.
  EXPECT_EQ(row.Type.clip(), "42");
  const auto inv = Company::invoices(1);
  ASSERT_EQ(inv.size(), 1u);
  // The invoice goes to the customer the code stands for, which shows that the entry just added
  // was used in the same preview.
  EXPECT_EQ(inv[0].CustomerID, 42);
}

TEST_F(ImportRoads, DuplicateNumbersAreSkippedAlwaysOrOnTheUsersAnswer) {
  // D1 is put into ARINV, not into the batch table ARINVB. It therefore stays a duplicate in each
  // round, although the loop empties the batch.
  TestCompany::add(ARINV, [] {
    ARI.CustomerID = 42;
    ARI.InvoiceNo = "D1";
    ARI.Amount = Decimal(3);
  });
  const std::string file = Company::keepFile("dup.txt", "42,D1,10.00\r\n42,N1,20.00\r\n42,D1,30.00\r\n");
  addSource("Allow", 2, "C00#00a00", file, 0);
  addSource("Skip", 2, "C00#00a00", file, 1);
  addSource("Ask", 2, "C00#00a00", file, 2);
  struct Case {
    const char* source;
    std::vector<std::string> answers;  // to "Import Duplicate Invoice?"
    std::vector<Decimal> imported;
  };
  for (const Case& c : {Case{"Allow", {}, {Decimal(40), Decimal(20)}}, Case{"Skip", {}, {Decimal(20)}},
                        Case{"Ask", {"&Yes", "&No"}, {Decimal(10), Decimal(20)}}}) {
    SCOPED_TRACE(c.source);
    // The rounds share one company, so the lines and invoices of the previous round are removed
    // before the amounts are compared.
    company.db().exec("DELETE FROM \"ARDETB\"");
    company.db().exec("DELETE FROM \"ARINVB\"");
    Script s;
    s.expectWindow("Import AR Invoices").pickRow("?Sources", c.source).press("?Preview");
    // The question is put for each record, not once for the number. Yes is the answer to the
    // first, for 10.00, and No to the second, for 30.00.
    for (const std::string& a : c.answers)
      s.expectMessage("Invoice Number D1 already exists in the invoice |file. Do you want to import this invoice to customer 42|for " +
                          std::string(a == "&Yes" ? "10.00" : "30.00") + "?",
                      "Import Duplicate Invoice?", ICON::Question)
          .answer(a);
    if (std::string(c.source) != "Allow")
      s.expectBeep(SOUND::SystemExclamation)
          .expectWindow("Errors Were Encountered")
          .expectRows("?Errors", std::string(c.source) == "Skip" ? 2 : 1)
          .expectRow("?Errors", 1, {std::string(c.source) == "Skip" ? "1" : "3", "Duplicate Inv #D1 to Cust 42 Skipped"})
          .press("?Proceed");
    s.press("?Import");
    runImport(s);
    const auto inv = Company::invoices(1);
    ASSERT_EQ(inv.size(), c.imported.size());
    for (std::size_t i = 0; i < inv.size(); ++i) EXPECT_EQ(Decimal(inv[i].Amount), c.imported[i]);
  }
}

// A file of thousands of bad lines lists the first thousand and tells how many more were
// refused, in the same list; what the list leaves out still stops the import when it would
// have, and what is imported is what it would have been.
TEST_F(ImportRoads, TheErrorListHoldsTheFirstThousandLinesAndCountsTheRest) {
  // With D1 on file and the sources set to skip duplicates, each D1 line becomes an error that
  // does not block. An amount that is too large does block, and the cases mix the two.
  TestCompany::add(ARINV, [] {
    ARI.CustomerID = 42;
    ARI.InvoiceNo = "D1";
    ARI.Amount = Decimal(3);
  });
  // Repeats one line so that a case can state its number of bad lines as a figure.
  auto times = [](int n, const std::string& line) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
  };
  const std::string skipped = "Duplicate Inv #D1 to Cust 42 Skipped";
  struct Case {
    const char* name;
    std::string bytes;
    std::string first;    // the first entry's text (on line 2)
    std::string closing;  // the entry after the thousandth
    bool blocks;
    std::vector<Decimal> imported;
  };
  const Case cases[] = {
      {"skipped duplicates", "42,N1,20.00\r\n" + times(1200, "42,D1,10.00\r\n") + "42,N2,30.00\r\n", skipped,
       "\u2026 and 200 more lines were refused.", false, {Decimal(20), Decimal(30)}},
      {"short bad lines", "42,G1,5.00\r\n" + times(3345, "42,B,99999999999999999999\r\n"), "Line Amount too large: 99999999999999999999",
       "\u2026 and 2,345 more lines were refused.", true, {}},
      {"one bad line past the list", "42,G1,5.00\r\n" + times(1000, "42,D1,10.00\r\n") + "42,B,99999999999999999999\r\n", skipped,
       "\u2026 and 1 more line was refused.", true, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    company.db().exec("DELETE FROM \"ARDETB\"");
    company.db().exec("DELETE FROM \"ARINVB\"");
    // Only the invoices are removed between rounds and the sources stay in the list, so each round
    // needs a title of its own to pick the right one.
    const std::string title = "Many " + std::to_string(++n);
    addSource(title, 2, "C00#00a00", Company::keepFile("many" + std::to_string(n) + ".txt", c.bytes), 1);
    Script s;
    s.expectWindow("Import AR Invoices")
        .pickRow("?Sources", title)
        .press("?Preview")
        .expectBeep(SOUND::SystemExclamation)
        .expectWindow("Errors Were Encountered")
        .expectRows("?Errors", static_cast<int>(exchange::kMaxListedErrors) + 1)
        .expectRow("?Errors", 1, {"2", c.first})
        .expectRow("?Errors", static_cast<int>(exchange::kMaxListedErrors) + 1, {"0", c.closing})
        .expect("?Proceed", PROP::Disable, c.blocks ? 1 : 0);
    // A blocked file leaves the preview empty and imports nothing, not even its good first record.
    // Otherwise the two good records around the skipped lines go through.
    if (c.blocks) {
      s.press("?Cancel").expectWindow("Import AR Invoices").expectRows("?PreviewList", 0).press("?Close");
    } else {
      s.press("?Proceed").expectRows("?PreviewList", 2).press("?Import");
    }
    runImport(s);
    const auto inv = Company::invoices(1);
    ASSERT_EQ(inv.size(), c.imported.size());
    for (std::size_t i = 0; i < inv.size(); ++i) EXPECT_EQ(Decimal(inv[i].Amount), c.imported[i]);
  }
}

// The first field of both files is the invoice's number within the import, and it ties the lines
// to their header: two lines belong to 1 and one to 2. Header 1 meets an invoice already in batch
// 1, and header 2 becomes a new invoice with a tax code.
TEST_F(ImportRoads, TwoFilesMergeIntoAnInvoiceOnFileAndTaxComesFromATaxCode) {
  // The rates are percentages, so 6 means 6 of every 100.
  TestCompany::add(PRSTATE, [] {
    PRS.StateID = "CA";
    PRS.SalesTaxRate = 6;
  });
  TestCompany::add(ARTITEM, [] {
    ARTI.LocalID = "LA";
    ARTI.Rate = 1;
  });
  // The tax code holds no rate itself; it names the state and the local tax, whose rates are in
  // the two rows above.
  TestCompany::add(ARTCODE, [] {
    ART.TaxCode = "CALA";
    ART.StateID = "CA";
    ART.Local1 = "LA";
  });
  // Same batch, customer and number as the first header, which is what makes the import merge. In
  // another batch the invoice would be left alone.
  TestCompany::add(ARINVB, [] {
    ARIB.BatchNo = "1";
    ARIB.CustomerID = 42;
    ARIB.InvoiceNo = "M1";
    ARIB.Amount = Decimal(5);
    ARIB.PreTaxAmount = Decimal(5);
  });
  // Taken right after the row is added, while ARIB still holds it, so that the checks can tell a
  // merge from a second invoice.
  const Long onFile = ARIB.InvoiceID;
  addSource("Two files", 0, "I00C00#00A00x00###I00D00Q00U00A00G00",
            Company::keepFile("head.txt", "1,42,M1,150.00,\r\n2,43,TX1,100.00,CALA\r\n"), 0,
            Company::keepFile("lines.txt", "1,Labour,1,100,100,4000\r\n1,Parts,2,25,50,4100\r\n2,Visit,1,100,100,4000\r\n"));
  Script s;
  s.expectWindow("Import AR Invoices").pickRow("?Sources", "Two files").press("?Preview").expectRows("?PreviewList", 2)
      .press("?Import");
  runImport(s);
  const auto inv = Company::invoices(1);
  ASSERT_EQ(inv.size(), 2u);
  // Merged: the invoice on file takes the amount and the lines.
  EXPECT_EQ(inv[0].InvoiceID, onFile);
  // The 5 on file plus the 150.00 of the header. The two lines, 100 and 50, account for the amount
  // that was added.
  EXPECT_EQ(Decimal(inv[0].Amount), Decimal(155));
  ASSERT_EQ(Company::lines(onFile).size(), 2u);
  // Taxed by its code: 6 % of the state and 1 % of the local tax on top of the amount.
  EXPECT_EQ(inv[1].TaxCode.clip(), "CALA");
  EXPECT_EQ(Decimal(inv[1].PreTaxAmount), Decimal(100));
  EXPECT_EQ(Decimal(inv[1].Tax1), Decimal(6));
  EXPECT_EQ(Decimal(inv[1].Tax2), Decimal(1));
  EXPECT_EQ(Decimal(inv[1].Amount), Decimal(107));
  EXPECT_EQ(Company::lines(inv[1].InvoiceID).size(), 1u);
}

// The script covers three openings in a row: an import whose batch selection is closed, an import
// with a batch chosen, and an export whose selection is closed.
TEST_F(ImportRoads, FromTheMenuTheBatchIsAskedForAndCancellingItOpensNothing) {
  Script s;
  s.expectWindow("Select an Invoice Batch").press("?Close");
  s.expectWindow("Select an Invoice Batch")
      .pickRow("?Browse:1", "Mine")
      .press("?Select")
      .expectWindow("Import AR Invoices")
      .press("?Close");
  s.expectWindow("Select an Invoice Batch").press("?Close");
  runWithScript(s, [] {
    // The order has to match the three parts of the script above, since the script is played
    // straight through.
    for (const char* procedure : {"ImportARInv", "ImportARInv", "ExportARInv"}) {
      // Cleared before each opening, because the batch chosen in the second round could otherwise
      // still be set in the third, and the export would not ask.
      CLEAR(ARB);
      abc::openProcedure(procedure);
    }
  });
  // Batch 0 is what a cleared ARB would stand for, so invoices there would mean that an import had
  // run without a batch.
  EXPECT_TRUE(Company::invoices(0).empty());
  EXPECT_TRUE(abc::OfferedDocuments().empty());
  // No export file was written for the selection that was closed.
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace exchangetest
