// `corvane init` through the real program: what a new company holds, what the sample company
// holds, and what init refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "host/company.h"
#include "host/demo.h"
#include "host/tests/host_fixture.h"
#include "platform/components/crypto/secrets.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/glbank.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/in/invendor.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::host {
namespace {

using testing::RunResult;
using testing::TempFolder;
using ::testing::HasSubstr;

constexpr const char* kPassword = "Harbor-Ridge-2025!";
constexpr const char* kAsOf = "2025-03-15";

fs::perms modeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

// Points this process's table layer at a company for checking its rows.
Company open(const fs::path& folder) {
  Company c = loadCompany(folder);
  connectCompany(c);
  return c;
}

class InitTest : public ::testing::Test {
 protected:
  void TearDown() override { db::closeConnection(); }
  TempFolder tmp;
};

TEST_F(InitTest, MakesTheCompanyWithEveryTableItsSettingsAndAnAdministrator) {
  const fs::path dir = tmp.path() / "acme";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const RunResult r = testing::runCorvane({"init", dir.string(), "--name", "Acme Paving", "--password-file", pw.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Acme Paving"));
  EXPECT_THAT(r.out + r.err, ::testing::Not(HasSubstr(kPassword)));

  // Every table of the dictionary is in the database.
  {
    registerDataTables();
    auto conn = db::Connection::open("sqlite:" + (dir / "company.db").string());
    ASSERT_TRUE(conn);
    int tables = 0;
    for (const db::TableDef* t : db::allTables()) {
      if (t->isLineFile()) continue;
      ++tables;
      EXPECT_EQ(conn->queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {t->name}),
                std::optional<std::int64_t>(1))
          << t->name;
    }
    EXPECT_GT(tables, 150);
  }

  const Company c = open(dir);
  EXPECT_EQ(c.companyName, "Acme Paving");
  EXPECT_EQ(c.companyId, "ACMEP");
  ASSERT_TRUE(OPEN(SYSTEMS) && OPEN(CONTROL) && OPEN(USERFILE) && OPEN(ARCUST));
  EXPECT_EQ(RECORDS(SYSTEMS), 1);
  EXPECT_EQ(RECORDS(CONTROL), 1);
  EXPECT_EQ(RECORDS(USERFILE), 1);
  EXPECT_EQ(RECORDS(ARCUST), 0);
  SET(SYS.KEYRECORDID);
  ASSERT_TRUE(NEXT(SYSTEMS));
  EXPECT_EQ(SYS.NextARInvoice, 1001u);
  EXPECT_EQ(SYS.InvoiceFormat.clip(), "13006");
  EXPECT_EQ(SYS.ARAccount.clip(), "1200");
  // Receipts are banked: the receipt forms' checking account is the bank's, not cash on hand.
  EXPECT_EQ(SYS.CashAccount.clip(), "1010");
  EXPECT_EQ(SYS.BankAccount.clip(), "1010");
  EXPECT_EQ((std::vector<int>{SYS.AgingDays1, SYS.AgingDays2, SYS.AgingDays3, SYS.AgingDays4}),
            (std::vector<int>{30, 60, 90, 120}));

  USR.UserID = "adm";
  ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID)) << ERROR();
  EXPECT_EQ(USR.UserID.clip(), "ADM");
  EXPECT_TRUE(crypto::verifyPassword(USR.PasswordHash.clip(), kPassword));
  EXPECT_FALSE(crypto::verifyPassword(USR.PasswordHash.clip(), "harbor-ridge-2025!"));
  for (Byte right : {USR.CustomerAccess, USR.VendorAccess, USR.JobAccess, USR.PrintAccess, USR.PostARInvoices,
                     USR.PostARReceipts, USR.PrintSalesOrders, USR.FulfilOrders, USR.CreatePurchaseOrders})
    EXPECT_EQ(right, 1);
  EXPECT_EQ(USR.CustomerTabs.clip().find('0'), std::string::npos);
  CLOSE(SYSTEMS);
  CLOSE(CONTROL);
  CLOSE(USERFILE);
  CLOSE(ARCUST);
  db::closeConnection();

  // The settings files with their defaults.
  const std::string settings = c.folder.settingsFolder().string();
  EXPECT_EQ(GETINI("Quillon Corvane", "AttachmentCaption", "?", settings + "/QYSetup.ini"), "F");
  EXPECT_EQ(GETINI("Email", "Port", "?", settings + "/QYSetup.ini"), "25");
  EXPECT_EQ(GETINI("Quillon Corvane", "ARCustomers", "?", settings + "/Corvane.ini"), "11");
  EXPECT_EQ(GETINI("ACMEP", "Posting Alert", "?", (c.folder.controlFolder() / "NetNotify.ini").string()), "0");
  EXPECT_TRUE(readIniValue("Quillon Corvane", "Merchant User Name", (dir / "TempValues.tps").string()));
  EXPECT_EQ(GETINI("DISPLAY STRINGS 2.0", "ProgWinTitlePrvw", "?", (dir / "CPCSRPTS.INI").string()),
            "Generating Report");

  // The card key: 32 bytes for the owner alone, outside the database and outside the company
  // folder (in the installation's key folder, 0700), named by the settings.
  const char* keys = std::getenv("CORVANE_KEY_DIR");
  ASSERT_TRUE(keys && *keys);
  EXPECT_EQ(c.cardKeyFile.parent_path(), fs::path(keys));
  EXPECT_THAT(c.cardKeyFile.filename().string(), ::testing::MatchesRegex("ACMEP-[0-9a-f]{16}\\.key"));
  EXPECT_FALSE(fs::exists(dir / "keys"));
  EXPECT_THAT(testing::filesContaining(dir, c.cardKeyFile.filename().string()),
              ::testing::UnorderedElementsAre(dir / "Company.ini", c.folder.settingsFolder() / "QYSetup.ini"));
  EXPECT_EQ(modeOf(c.cardKeyFile.parent_path()), fs::perms::owner_all);
  ASSERT_TRUE(fs::is_regular_file(c.cardKeyFile));
  EXPECT_EQ(fs::file_size(c.cardKeyFile), 32u);
  EXPECT_EQ(modeOf(c.cardKeyFile), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(modeOf(dir), fs::perms::owner_all);
  // The database and every settings file are the owner's alone, like the folder.
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  for (const fs::path& f : {dir / "company.db", c.folder.settingsFolder() / "QYSetup.ini",
                            c.folder.settingsFolder() / "Corvane.ini", c.folder.controlFolder() / "NetNotify.ini",
                            dir / "CPCSRPTS.INI", dir / "TempValues.tps"})
    EXPECT_EQ(modeOf(f), ownerOnly) << f;

  // The password is nowhere in the company's files, in any of the forms it was given in.
  EXPECT_THAT(testing::filesContaining(dir, kPassword), ::testing::IsEmpty());
}

TEST_F(InitTest, TakesThePasswordFromStandardInput) {
  const fs::path dir = tmp.path() / "c";
  const RunResult r = testing::runCorvane({"init", dir.string(), "--user", "bo", "--password-stdin"},
                                          std::string(kPassword) + "\r\nignored line\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  open(dir);
  ASSERT_TRUE(OPEN(USERFILE));
  USR.UserID = "BO";
  ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID));
  EXPECT_TRUE(crypto::verifyPassword(USR.PasswordHash.clip(), kPassword));
  CLOSE(USERFILE);
}

// What init refuses; each leaves no company behind and asks for no password it cannot use.
TEST_F(InitTest, RefusesWhatWouldGoWrong) {
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const fs::path shortPw = tmp.path() / "short.txt";
  std::ofstream(shortPw) << "abc\n";
  const fs::path used = tmp.path() / "used";
  fs::create_directories(used);
  std::ofstream(used / "notes.txt") << "keep me";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {"a folder with files in it", {"init", used.string(), "--password-file", pw.string()}, "not an empty folder"},
      {"a short password", {"init", (tmp.path() / "a").string(), "--password-file", shortPw.string()}, "at least 8"},
      {"a user id longer than the field", {"init", (tmp.path() / "b").string(), "--user", "ADMIN", "--password-file", pw.string()},
       "1 to 3 characters"},
      {"a database address with its password",
       {"init", (tmp.path() / "c").string(), "--db", "postgresql://ar:secret@127.0.0.1:5432/ar", "--password-file", pw.string()},
       ".pgpass"},
      {"two ways of giving the password",
       {"init", (tmp.path() / "d").string(), "--password-file", pw.string(), "--password-stdin"}, "one way"},
      {"no terminal and no password", {"init", (tmp.path() / "e").string()}, "terminal"},
  };
  for (const Case& c : cases) {
    const RunResult r = testing::runCorvane(c.args);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.what;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(used), fs::directory_iterator()), 1);
  for (const char* name : {"a", "b", "c", "d", "e"}) EXPECT_FALSE(fs::exists(tmp.path() / name)) << name;

  // A second init over a finished company changes nothing.
  const fs::path dir = tmp.path() / "twice";
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--password-file", pw.string()}).exitCode, 0);
  const auto before = fs::last_write_time(dir / "company.db");
  const RunResult again = testing::runCorvane({"init", dir.string(), "--password-file", pw.string()});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_THAT(again.err, HasSubstr("already holds a company"));
  EXPECT_EQ(fs::last_write_time(dir / "company.db"), before);
}

// A key folder inside the company folder is refused (a copy of the folder would carry the
// key with the card data), unless asked for; a key folder outside it is used as given.
TEST_F(InitTest, KeepsTheCardKeyOutOfTheCompanyFolder) {
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const fs::path inside = tmp.path() / "in";
  RunResult r = testing::runCorvane({"init", inside.string(), "--key-folder", (inside / "keys").string(), "--password-file",
                                     pw.string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.err, HasSubstr("lies inside the company folder"));
  EXPECT_FALSE(fs::exists(inside / "Company.ini"));

  r = testing::runCorvane({"init", inside.string(), "--key-folder", (inside / "keys").string(), "--key-in-folder",
                           "--password-file", pw.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(open(inside).cardKeyFile.parent_path(), inside / "keys");
  db::closeConnection();
  // Served only when told to.
  const RunResult refused = testing::runCorvane({"serve", inside.string(), "--port", "0"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("lies inside the company folder"));
  {
    testing::Server told(inside, {"--key-in-folder"});
    EXPECT_FALSE(told.url().empty()) << told.output();
  }

  const fs::path apart = tmp.path() / "vault";
  const fs::path out = tmp.path() / "out";
  r = testing::runCorvane({"init", out.string(), "--key-folder", apart.string(), "--password-file", pw.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("back it up apart from the company folder"));
  EXPECT_EQ(open(out).cardKeyFile.parent_path(), apart);
  EXPECT_EQ(modeOf(apart), fs::perms::owner_all);
}

// The same company on a PostgreSQL server: the folder keeps the settings and the key, the
// server the tables; the address is stored without any password.
TEST_F(InitTest, PutsTheTablesOnAPostgresServerWhenAskedTo) {
  const char* base = std::getenv("CRV_PG_URL");
  if (!base || !*base) GTEST_SKIP() << "CRV_PG_URL is not set: PostgreSQL case skipped";
  const testing::PostgresSchema schema("host");
  ASSERT_FALSE(schema.url().empty()) << schema.error();
  const std::string url = schema.url();

  const fs::path dir = tmp.path() / "pg";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const RunResult r = testing::runCorvane(
      {"init", dir.string(), "--demo", "--as-of", kAsOf, "--db", url, "--password-file", pw.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "company.db"));
  if (r.exitCode == 0) {
    const Company c = open(dir);
    EXPECT_EQ(c.database, url);
    ASSERT_TRUE(OPEN(ARCUST) && OPEN(USERFILE));
    EXPECT_EQ(RECORDS(ARCUST), DemoCounts::customers);
    USR.UserID = "ADM";
    ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID));
    EXPECT_TRUE(crypto::verifyPassword(USR.PasswordHash.clip(), kPassword));
    CLOSE(ARCUST);
    CLOSE(USERFILE);
    db::closeConnection();
    // A second company on the same tables is refused, and the first is kept.
    const RunResult again =
        testing::runCorvane({"init", (tmp.path() / "pg2").string(), "--db", url, "--password-file", pw.string()});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_THAT(again.err, HasSubstr("already holds a company"));
    EXPECT_FALSE(fs::exists(tmp.path() / "pg2"));
  }
}

// ---- the sample company ------------------------------------------------------------------------

class DemoCompanyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempFolder;
    const fs::path pw = testing::writePasswordFile(tmp_->path(), kPassword);
    const RunResult r = testing::runCorvane(
        {"init", (tmp_->path() / "demo").string(), "--demo", "--as-of", kAsOf, "--password-file", pw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  static void TearDownTestSuite() {
    db::closeConnection();
    delete tmp_;
    tmp_ = nullptr;
  }
  void SetUp() override { company_ = open(tmp_->path() / "demo"); }
  void TearDown() override { db::closeConnection(); }

  // Opens the files for the test and closes them after it.
  void use(std::initializer_list<db::File> files) {
    for (const db::File& f : files) {
      ASSERT_TRUE(OPEN(f)) << f.table().name << ": " << ERROR();
      opened_.push_back(f);
    }
  }
  ~DemoCompanyTest() override {
    for (const db::File& f : opened_) CLOSE(f);
  }

  static TempFolder* tmp_;
  Company company_;
  std::vector<db::File> opened_;
};
TempFolder* DemoCompanyTest::tmp_ = nullptr;

TEST_F(DemoCompanyTest, EveryLookUpAndEveryDocumentTableHasItsRows) {
  using C = DemoCounts;
  const std::vector<std::pair<db::File, int>> expected{
      {ARCUST, C::customers},     {CONTACT, C::contacts},       {PHONE, C::phones},
      {ARSHIPTO, C::shipTos},     {JCHEADER, C::jobs + C::timeAndMaterialJobs},          {JCCODE, C::costCodes},
      {NOTES, C::notes},
      {INMASTER, C::items},       {INPRICE, 2 * C::items},      {ARTITEM, C::taxItems},
      {ARTCODE, C::taxCodes},     {ARZIPTAX, C::zipTaxes},      {GLMASTER, C::accounts},
      {GLFISCAL, C::fiscalPeriods}, {PREMP, C::employees},      {APVENDOR, C::vendors},
      {EQHEADER, C::equipment},   {ARBATCH, C::invoiceBatches}, {ARINVB, C::batchInvoices},
      {ARBATCHR, C::receiptBatches}, {ARRCPTB, C::batchReceipts}, {ARINVREB, C::batchReceiptLinks},
      {ARINV, C::postedInvoices + C::billedApplications + C::retentionJobApplications},
      {ARRCPT, C::postedReceipts + C::retentionJobPayments + C::partAppliedReceipts},
      {ARINVREC, C::postedReceiptLinks + C::retentionJobPayments + C::partAppliedReceipts},
      {GLBATCH, C::ledgerBatches}, {IMAGES, C::itemPictures},
      {JCBILLHD, C::billedApplications + C::retentionJobApplications},
      {CSHEADER, C::registerSales + C::drawerEntries}, {CSDETAIL, C::registerSaleLines}, {CSHEADB, 0}, {CSDETB, 0},
      {CMMASTER, C::contactManagerContacts}, {CMACT, C::contactActivities}, {CMGROUP, C::contactGroups},
      {CMLETTER, C::messageTemplates}, {ARLIMITS, C::savedFormats}, {INASMBLY, C::bundleComponents},
      {INSERIAL, C::serialUnits}, {INPURCH, C::serialUnits}, {INVENDOR, C::itemVendors},
  };
  for (const auto& [file, count] : expected) {
    ASSERT_TRUE(OPEN(file)) << file.table().name;
    EXPECT_EQ(RECORDS(file), count) << file.table().name;
    CLOSE(file);
  }
  use({ARCUST, ARDETAIL, ARDETB});
  EXPECT_GE(RECORDS(ARDETAIL), C::postedInvoices);
  EXPECT_GE(RECORDS(ARDETB), C::batchInvoices);
  int inactive = 0, withEmail = 0;
  SET(ARC.KEYCUSTOMERNAME);
  while (NEXT(ARCUST)) {
    inactive += ARC.Active == 0;
    withEmail += ARC.Email.clip().find("@") != std::string::npos;
  }
  EXPECT_EQ(inactive, C::inactiveCustomers);
  EXPECT_EQ(withEmail, C::customers);
  EXPECT_EQ(company_.companyName, kDemoCompanyName);
}

TEST_F(DemoCompanyTest, ACustomersPostalCodeFindsItsTaxCodeAsTheCustomerFormLooksItUp) {
  use({ARCUST, ARZIPTAX, SYSTEMS, APVENDOR});
  std::map<std::string, std::string> taxByZip;
  SET(ARZIPTAX);
  while (NEXT(ARZIPTAX)) taxByZip[ARZ.ZipCode.clip()] = ARZ.TaxCode.clip();
  int found = 0;
  SET(ARC.KEYCUSTOMERID);
  while (NEXT(ARCUST)) {
    const auto row = taxByZip.find(zipTaxKey(ARC.Zip.clip()));
    if (row == taxByZip.end()) continue;  // a postal code the table leaves out
    ++found;
    if (ARC.TaxCode.clip() != "EXEMPT") {
      EXPECT_EQ(row->second, ARC.TaxCode.clip()) << ARC.CustomerName.clip();
    }
  }
  EXPECT_GT(found, DemoCounts::customers / 2);
  clearError();

  // A new customer gets the company's terms, and a vendor copied to a customer brings its web site.
  SET(SYS.KEYRECORDID);
  ASSERT_TRUE(NEXT(SYSTEMS));
  EXPECT_EQ(SYS.DefaultDueTerms.clip(), "Net 30");
  EXPECT_EQ(SYS.DefaultDueType.clip(), "N");
  EXPECT_EQ(SYS.DefaultDueDays, Decimal(30));
  EXPECT_FALSE(SYS.DefaultDiscountTerms.blank());
  EXPECT_FALSE(SYS.DefaultDiscountType.blank());
  EXPECT_EQ(SYS.DefaultDiscountDays, Decimal(10));
  EXPECT_EQ(SYS.DefaultDiscountRate, Decimal(2));
  EXPECT_EQ(SYS.DefaultFinanceCharge, Decimal::fromText("1.50"));
  SET(APV.KEYVENDORNAME);
  while (NEXT(APVENDOR)) EXPECT_THAT(APV.WebSite.clip(), HasSubstr(".example.com")) << APV.VendorName.clip();
}

TEST_F(DemoCompanyTest, PostedInvoicesReceiptsAndBalancesAddUp) {
  use({ARCUST, ARINV, ARDETAIL, ARRCPT, ARINVREC});
  std::map<Long, Decimal> open;  // by customer
  SET(ARI.KEYINVOICEID);
  while (NEXT(ARINV)) {
    Decimal lines, taxable, received;
    const Long id = ARI.InvoiceID;
    ARD.InvoiceID = id;
    ARD.SequenceNo = 0;
    ARD.DetailID = 0;
    SET(ARD.KEYINVOICEID, ARD.KEYINVOICEID);
    while (NEXT(ARDETAIL) && ARD.InvoiceID == id) {
      lines += ARD.Amount;
      if (ARD.Taxable) taxable += ARD.Amount;
    }
    ARIR.InvoiceID = id;
    ARIR.ReceiptNumber = 0;
    SET(ARIR.KEYINVOICEID, ARIR.KEYINVOICEID);
    while (NEXT(ARINVREC) && ARIR.InvoiceID == id) {
      received += ARIR.AmountReceived;
      ARR.ReceiptNumber = ARIR.ReceiptNumber;
      EXPECT_TRUE(GET(ARRCPT, ARR.KEYRECEIPTNUMBER)) << "receipt of invoice " << ARI.InvoiceNo.clip();
      EXPECT_EQ(ARR.CustomerID, ARI.CustomerID);
    }
    const std::string no = ARI.InvoiceNo.clip();
    // A billing has no lines and no tax: its amount is the work it bills.
    const bool billing = ARI.Type == 2 || ARI.Type == 3;
    EXPECT_EQ(Decimal(ARI.PreTaxAmount), billing ? Decimal(ARI.Amount) : lines) << no;
    if (billing) {
      EXPECT_EQ(lines, Decimal()) << no;
    }
    const Decimal tax = Decimal(ARI.Tax1) + Decimal(ARI.Tax2) + Decimal(ARI.Tax3) + Decimal(ARI.Tax4) +
                        Decimal(ARI.Tax5) + Decimal(ARI.VATaxAmount);
    EXPECT_EQ(Decimal(ARI.Amount), Decimal(ARI.PreTaxAmount) + tax) << no;
    // Split as the invoice form splits it: the code's first item (the state's 6.5 %, a tax item
    // of its own in the sample) in Tax2, its city's in Tax3; the state record has no rate.
    if (!tax.isZero()) {
      EXPECT_EQ(Decimal(ARI.Tax1), Decimal()) << no;
      EXPECT_EQ(Decimal(ARI.Tax2), (taxable * Decimal::fromText("6.5") / Decimal(100)).rounded(2)) << no;
      EXPECT_FALSE(Decimal(ARI.Tax3).isZero()) << no;
    }
    EXPECT_EQ(Decimal(ARI.AmountReconciled), received) << no;
    // Retention billed by a posted final retention billing is settled on the invoice that held it.
    const Decimal settled = received + Decimal(ARI.RetentionBillingsApplied);
    EXPECT_EQ(ARI.PayStatusFlag.clip(), settled == Decimal(ARI.Amount) ? "P" : "O") << no;
    EXPECT_LT(ARI.InvoiceDate, Date(dateFromYmd(2025, 3, 15))) << no;
    open[ARI.CustomerID] += Decimal(ARI.Amount) - settled;
  }
  SET(ARC.KEYCUSTOMERID);
  while (NEXT(ARCUST)) EXPECT_EQ(Decimal(ARC.CurrentBalance), open[ARC.CustomerID]) << ARC.CustomerName.clip();
}

TEST_F(DemoCompanyTest, BatchesHoldTheirDocumentsAndTheNextNumberFollowsTheLastUsed) {
  use({SYSTEMS, ARBATCH, ARINVB, ARDETB, ARINV, ARBATCHR, ARRCPTB, ARINVREB, JCHEADER});
  std::set<Long> postedIds;
  std::set<std::string> numbers;
  SET(ARI.KEYINVOICEID);
  while (NEXT(ARINV)) {
    postedIds.insert(ARI.InvoiceID);
    numbers.insert(ARI.InvoiceNo.clip());
  }
  SET(ARIB.KEYINVOICEID);
  while (NEXT(ARINVB)) {
    EXPECT_EQ(postedIds.count(ARIB.InvoiceID), 0u) << "batch and posted invoices share one id sequence";
    EXPECT_TRUE(numbers.insert(ARIB.InvoiceNo.clip()).second) << ARIB.InvoiceNo.clip();
    ARB.BatchID = static_cast<UShort>(std::stoi(ARIB.BatchNo.clip()));
    EXPECT_TRUE(GET(ARBATCH, ARB.KEYBATCHID)) << ARIB.InvoiceNo.clip();
    ARDB.InvoiceID = ARIB.InvoiceID;
    ARDB.SequenceNo = 0;
    ARDB.DetailID = 0;
    SET(ARDB.KEYINVOICEID, ARDB.KEYINVOICEID);
    const bool lines = NEXT(ARDETB) && ARDB.InvoiceID == ARIB.InvoiceID;
    if (ARIB.Type != 2) {
      EXPECT_TRUE(lines) << "lines of " << ARIB.InvoiceNo.clip();
      continue;
    }
    // A progress billing as the billing window writes it: one amount, no lines, no tax; its
    // percent complete is the job's to date, so the contract at that percent less what the
    // job was billed before is this billing.
    const std::string no = ARIB.InvoiceNo.clip();
    EXPECT_FALSE(lines) << no;
    EXPECT_EQ(Decimal(ARIB.Tax1), Decimal(0)) << no;
    EXPECT_EQ(Decimal(ARIB.PreTaxAmount), Decimal(ARIB.Amount)) << no;
    EXPECT_EQ(Decimal(ARIB.Retention), (Decimal(ARIB.Amount) * Decimal::fromText("0.10")).rounded(2)) << no;
    JCH.JobID = ARIB.JobID;
    ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID)) << no;
    EXPECT_GT(Decimal(JCH.Billed), Decimal(0)) << no << ": its job was billed before";
    const Decimal toDate =
        (Decimal::fromDouble(ARIB.PercentBilled, 8) * Decimal(JCH.CurrentContract) / Decimal(100)).rounded(2);
    EXPECT_EQ(toDate - Decimal(JCH.Billed), Decimal(ARIB.Amount)) << no;
    EXPECT_GT(ARIB.PercentBilled, 15.0) << no;
  }
  SET(SYS.KEYRECORDID);
  ASSERT_TRUE(NEXT(SYSTEMS));
  EXPECT_EQ(SYS.NextARInvoice,
            static_cast<ULong>(DemoCounts::firstInvoiceNo + DemoCounts::postedInvoices + DemoCounts::batchInvoices));
  EXPECT_EQ(numbers.count(std::to_string(SYS.NextARInvoice)), 0u);

  // A waiting receipt's application shows on the invoice it is for.
  SET(ARIRB.KEYRECORDID);
  int links = 0;
  while (NEXT(ARINVREB)) {
    ++links;
    ARI.InvoiceID = ARIRB.InvoiceID;
    ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
    EXPECT_EQ(Decimal(ARI.PendingPayments), Decimal(ARIRB.Amount));
    EXPECT_EQ(ARI.CurrentReceipt, ARIRB.ReceiptNumber);
    ARRB.ReceiptNumber = ARIRB.ReceiptNumber;
    ASSERT_TRUE(GET(ARRCPTB, ARRB.KEYRECEIPTNUMBER));
    EXPECT_EQ(ARRB.CustomerID, ARI.CustomerID);
  }
  EXPECT_EQ(links, DemoCounts::batchReceiptLinks);
}

// What the windows beyond the books need: job-cost codes in the company's cost-code length (so
// the keys the billing builds from the setting find them), the draw job, the register, the
// bank's numbers, the company-wide rates, the card processor, the customer-specific invoice
// format and a second user who may not post.
TEST_F(DemoCompanyTest, TheOfficeHasWhatEveryWindowNeeds) {
  use({SYSTEMS, USERFILE, JCHEADER, JCPHASE, FILES::JCCOH, GLBANK, CSBATCH, ARTCODE, JCCODE, JCBILLCODE, JCCOST, GLTRANS, GLMASTER});
  SET(SYS.KEYRECORDID);
  ASSERT_TRUE(NEXT(SYSTEMS));
  const std::size_t digits = SYS.CostCodeDigits;
  ASSERT_EQ(digits, 6u);
  EXPECT_DOUBLE_EQ(SYS.SalesTaxRate, 10.3);
  EXPECT_DOUBLE_EQ(SYS.VATaxPercent, 6.5);
  EXPECT_EQ(SYS.CreditCardSystem, 1);
  EXPECT_EQ(SYS.MERCHANTNO.clip(), kDemoMerchantNumber);
  // The sample prints in a stock format under its own name; the pair is named for a user who
  // switches to "Custom" to try it.
  EXPECT_EQ(SYS.InvoiceFormat.clip(), "13006C");
  const std::string settings = (company_.folder.settingsFolder() / "QYSetup.ini").string();
  EXPECT_EQ(GETINI("Quillon Corvane", "CustomInvoiceFormat", "", settings), kDemoCustomInvoicePair);
  EXPECT_FALSE(GETINI("Quillon Corvane", "Gateway ID", "", settings).empty());
  EXPECT_EQ(GETINI("Quillon Corvane", "Merchant User Name", "", (company_.folder.root / "TempValues.tps").string()),
            kDemoMerchantUser);

  // Every billing code is a cost code of the company in the setting's length, then its type.
  std::set<std::string> codes, billingCodes;
  SET(JCD.KEYCOSTCODE);
  while (NEXT(JCCODE)) codes.insert(JCD.CostCode.clip());
  SET(JCB.KEYJOBCODE);
  while (NEXT(JCBILLCODE)) {
    const std::string c = JCB.CostCode.clip();
    ASSERT_GT(c.size(), digits) << c;
    EXPECT_EQ(codes.count(c.substr(0, digits)), 1u) << c;
    EXPECT_NE(std::string("LMSEGB").find(c[digits]), std::string::npos) << c;
    billingCodes.insert(JCB.JobID.clip() + "|" + c);
  }
  // Each unbilled cost of the automatic billing's job is found by the key built from the setting.
  int costs = 0;
  SET(GLT.KEYRECORDID);
  while (NEXT(GLTRANS)) {
    if (GLT.JobID.clip() != kDemoAutoBillingJob) continue;
    ++costs;
    const std::string group = GLT.CodeTypeGroup.clip();
    EXPECT_EQ(billingCodes.count(GLT.JobID.clip() + "|" + group), 1u) << group;
    std::string job = GLT.JobID.clip(), code = group.substr(0, digits), type = group.substr(digits);
    job.resize(10, ' ');
    code.resize(10, ' ');
    type.resize(4, ' ');
    const auto rtrim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    EXPECT_EQ(rtrim(GLT.SubsidiaryCode.str().substr(0, 24)), rtrim(job + code + type)) << group;
  }
  EXPECT_EQ(costs, 7);

  // The draw job: its phases make up its contract, each holds its retainage, one has stored
  // materials, and an approved change order waits for the draw.
  JCH.JobID = std::string(kDemoDrawJob);
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  EXPECT_EQ(JCH.BillingType.clip(), "A");
  Decimal contract, stored;
  int phases = 0;
  JCP.JobID = std::string(kDemoDrawJob);
  JCP.SortID = 0;
  JCP.RecordID = 0;
  SET(JCP.KEYJOBID, JCP.KEYJOBID);
  while (NEXT(JCPHASE) && JCP.JobID.clip() == kDemoDrawJob) {
    ++phases;
    contract += JCP.ContractAmount;
    stored += JCP.CurrentStoredMaterial;
    const Decimal work = Decimal(JCP.CurrentBilled) + Decimal(JCP.CurrentStoredMaterial);
    EXPECT_EQ(Decimal(JCP.CurrentRetainage), (work * Decimal::fromDouble(JCP.AIARetainage, 2) / Decimal(100)).rounded(2));
    EXPECT_EQ(Decimal(JCP.CurrentAmountDue), work - Decimal(JCP.CurrentRetainage));
  }
  EXPECT_EQ(phases, DemoCounts::drawPhases);
  EXPECT_GT(stored, Decimal());
  EXPECT_EQ(RECORDS(FILES::JCCOH), DemoCounts::changeOrders);
  // Approving a change order raised the contract; the draw's lines take it up once it is added.
  Decimal waiting;
  SET(FILES::JCCOH);
  while (NEXT(FILES::JCCOH))
    if (crv::JCCOH.JobID.clip() == kDemoDrawJob && crv::JCCOH.Status.clip() == "Approved" && crv::JCCOH.InDraw == 0)
      waiting += crv::JCCOH.ApprovedAmt;
  EXPECT_EQ(waiting, Decimal::fromText("4860.00"));
  EXPECT_EQ(contract + waiting, Decimal(JCH.CurrentContract));

  // The deposit ticket's MICR line: a routing number that passes the banks' check digit.
  EXPECT_EQ(RECORDS(GLBANK), DemoCounts::bankAccounts);
  GLBK.Account = "1010";
  ASSERT_TRUE(GET(GLBANK, GLBK.KEYACCOUNT));
  const std::string routing = GLBK.RoutingNumber.clip();
  ASSERT_EQ(routing.size(), 9u);
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (routing[static_cast<std::size_t>(i)] - '0') * (i % 3 == 0 ? 3 : i % 3 == 1 ? 7 : 1);
  EXPECT_EQ(sum % 10, 0) << routing;
  EXPECT_FALSE(GLBK.BankAccountNumber.blank());
  EXPECT_EQ(RECORDS(CSBATCH), DemoCounts::registerBatches);
  // The register's accounts: every drawer destination and both tender accounts are ledger
  // accounts; the cash account, which the receipt forms propose, is a checking account.
  SET(SYS.KEYRECORDID);
  ASSERT_TRUE(NEXT(SYSTEMS));
  GLM.Account = SYS.CashAccount.clip();
  ASSERT_TRUE(GET(GLMASTER, GLM.KEYACCOUNT));
  EXPECT_EQ(GLM.AccountType.clip(), "C");
  for (const std::string& account : {SYS.TransitAccount.clip(), SYS.CashVaultAccount.clip(), SYS.BankDepositAccount.clip(),
                                    SYS.CashAccount.clip(), SYS.BankAccount.clip()}) {
    GLM.Account = account;
    EXPECT_TRUE(!account.empty() && GET(GLMASTER, GLM.KEYACCOUNT)) << "'" << account << "'";
  }

  ART.TaxCode = "KITSAP";
  ASSERT_TRUE(GET(ARTCODE, ART.KEYTAXCODE));
  EXPECT_EQ(ART.VATax, 1);
  EXPECT_DOUBLE_EQ(ART.TaxRate, 9.2);

  // The clerk signs in with the password the sample was made with, and may not post.
  EXPECT_EQ(RECORDS(USERFILE), DemoCounts::users);
  USR.UserID = std::string(kDemoClerk);
  ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID));
  EXPECT_TRUE(crypto::verifyPassword(USR.PasswordHash.clip(), kPassword));
  EXPECT_EQ(USR.PostARInvoices, 0);
  EXPECT_EQ(USR.PostARReceipts, 0);
  EXPECT_EQ(USR.CreatePurchaseOrders, 0);
  EXPECT_EQ(USR.CreateARInvoices, 1);
  EXPECT_EQ(USR.CustomerAccess, 1);
}

// The draw job's first application was posted with its progress billing and that billing was
// posted: the history row carries the invoice, the phases carry its figures as prior work, and
// the job's billed and retained figures are the invoice's. The second application is under way.
TEST_F(DemoCompanyTest, TheDrawJobsFirstApplicationIsBilledAndPosted) {
  use({JCHEADER, JCPHASE, JCBILLHD, ARINV, ARCUST});
  JCH.JobID = std::string(kDemoDrawJob);
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  EXPECT_EQ(JCH.AppNo.clip(), std::to_string(DemoCounts::billedApplications + 1));
  JCBH.JobID = std::string(kDemoDrawJob);
  JCBH.AppNo = 0;
  JCBH.BillingID = 0;
  SET(JCBH.KEYJOBID, JCBH.KEYJOBID);
  ASSERT_TRUE(NEXT(JCBILLHD));
  EXPECT_EQ(JCBH.JobID.clip(), kDemoDrawJob);
  EXPECT_EQ(JCBH.AppNo, 1);
  EXPECT_EQ(JCBH.Posted, 1);
  ARI.InvoiceID = JCBH.InvoiceID;
  ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID)) << "the application's invoice was posted";
  EXPECT_EQ(ARI.InvoiceNo.clip(), "Draw-001");
  EXPECT_EQ(ARI.Type, 2);
  EXPECT_EQ(ARI.AIADraw, 1);
  EXPECT_EQ(ARI.JobID.clip(), kDemoDrawJob);
  EXPECT_EQ(ARI.CustomerID, JCH.CustomerID);
  EXPECT_EQ(ARI.InvoiceDate, JCH.LastAppDate);
  EXPECT_EQ(Decimal(JCBH.CurrentPaymentDue), Decimal(ARI.Amount) - Decimal(ARI.Retention));
  EXPECT_EQ(Decimal(ARI.Retention), (Decimal(ARI.Amount) / Decimal(10)).rounded(2));
  EXPECT_EQ(Decimal(JCH.Billed), Decimal(ARI.Amount));
  EXPECT_EQ(Decimal(JCH.Retained), Decimal(ARI.Retention));
  Decimal prior, priorRetainage, priorDue, current;
  JCP.JobID = std::string(kDemoDrawJob);
  JCP.SortID = 0;
  JCP.RecordID = 0;
  SET(JCP.KEYJOBID, JCP.KEYJOBID);
  while (NEXT(JCPHASE) && JCP.JobID.clip() == kDemoDrawJob) {
    prior += JCP.PriorBilled;
    priorRetainage += JCP.PriorRetainage;
    priorDue += JCP.PriorAmountDue;
    current += Decimal(JCP.CurrentBilled) + Decimal(JCP.CurrentStoredMaterial);
    EXPECT_LE(Decimal(JCP.PriorBilled) + Decimal(JCP.CurrentBilled) + Decimal(JCP.CurrentStoredMaterial),
              Decimal(JCP.ContractAmount))
        << JCP.Description.clip();
  }
  EXPECT_EQ(prior, Decimal(ARI.Amount));
  EXPECT_EQ(priorRetainage, Decimal(ARI.Retention));
  EXPECT_EQ(priorDue, Decimal(ARI.Amount) - Decimal(ARI.Retention));
  EXPECT_GT(current, Decimal()) << "the second application has work of its own";
  // Billed, not yet paid: the customer owes it.
  ARC.CustomerID = ARI.CustomerID;
  ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  EXPECT_GE(Decimal(ARC.CurrentBalance), Decimal(ARI.Amount));
}

// The finished re-roof: its two applications of work were billed and paid less their
// retainage, and the retention release billed what they held as a final retention billing,
// posted against them: they are settled, it waits to be paid, and the job is billed in full.
TEST_F(DemoCompanyTest, TheFinishedDrawJobsRetentionIsBilledByAFinalRetentionBilling) {
  use({JCHEADER, ARINV, ARRCPT, ARINVREC, JCBILLHD});
  const std::string job(kDemoRetentionJob);
  JCH.JobID = job;
  ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
  std::vector<std::string> numbers;
  Decimal held, billedBack, work, release;
  Long final = 0;
  SET(ARI.KEYINVOICEID);
  while (NEXT(ARINV)) {
    if (ARI.JobID.clip() != job) continue;
    const std::string no = ARI.InvoiceNo.clip();
    numbers.push_back(no);
    EXPECT_EQ(ARI.AIADraw, 1) << no;
    if (ARI.Type == 3) {
      final = ARI.InvoiceID;
      release = ARI.Amount;
      EXPECT_EQ(ARI.PayStatusFlag.clip(), "O") << no;
      EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal()) << no;
      continue;
    }
    EXPECT_EQ(ARI.Type, 2) << no;
    work += ARI.Amount;
    held += ARI.Retention;
    billedBack += ARI.RetentionBillingsApplied;
    EXPECT_EQ(Decimal(ARI.RetentionBillingsApplied), Decimal(ARI.Retention)) << no;
    EXPECT_EQ(Decimal(ARI.AmountReconciled), Decimal(ARI.Amount) - Decimal(ARI.Retention)) << no;
    EXPECT_EQ(ARI.PayStatusFlag.clip(), "P") << no;
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"HCC-001", "HCC-002", "Draw-Ret"}));
  ASSERT_NE(final, 0);
  EXPECT_EQ(work, Decimal(JCH.CurrentContract)) << "the job was billed in full";
  EXPECT_EQ(release, held);
  EXPECT_EQ(billedBack, held);
  EXPECT_EQ(Decimal(JCH.Billed), work);
  EXPECT_EQ(Decimal(JCH.Retained), held);
  EXPECT_EQ(Decimal(JCH.RetentionReconciled), release);
  EXPECT_EQ(JCH.AppNo.clip(), std::to_string(DemoCounts::retentionJobApplications + 1));
  // The history holds the three applications, each with its invoice.
  int applications = 0;
  JCBH.JobID = job;
  JCBH.AppNo = 0;
  JCBH.BillingID = 0;
  SET(JCBH.KEYJOBID, JCBH.KEYJOBID);
  while (NEXT(JCBILLHD) && JCBH.JobID.clip() == job) {
    ++applications;
    EXPECT_EQ(JCBH.Posted, 1);
    EXPECT_NE(JCBH.InvoiceID, 0);
  }
  EXPECT_EQ(applications, DemoCounts::retentionJobApplications);
}

// Yesterday's sales at the yard counter and the bank deposit from the drawer were posted: the
// register is empty, its history holds them, the ledger's entries balance each one, and the
// stock they sold left the yard.
// E-mailed statements go to the customer's address when it takes them and to each contact
// marked for them: in the sample no customer's statement goes to one address twice, and the
// customers that take them by e-mail get them.
TEST_F(DemoCompanyTest, NoCustomersStatementIsEmailedTwiceToOneAddress) {
  use({ARCUST, CONTACT});
  int emailed = 0;
  SET(ARC.KEYCUSTOMERID);
  while (NEXT(ARCUST)) {
    std::multiset<std::string> to;
    if (ARC.EmailStatement) to.insert(UPPER(ARC.Email.clip()));
    const Long id = ARC.CustomerID;
    CLEAR(CON);
    CON.CustomerID = id;
    SET(CON.KEYCUSTOMERID, CON.KEYCUSTOMERID);
    while (NEXT(CONTACT) && CON.CustomerID == id)
      if (CON.EmailStatements) to.insert(UPPER(CON.Email.clip()));
    for (const std::string& a : to) EXPECT_EQ(to.count(a), 1u) << ARC.CustomerName.clip() << ": " << a;
    if (!to.empty()) ++emailed;
  }
  EXPECT_GT(emailed, 10);
}

TEST_F(DemoCompanyTest, TheRegistersDayIsPosted) {
  use({CSBATCH, CSHEADER, CSDETAIL, GLTRANS, INMASTER, INITEM, SYSTEMS});
  const Date yesterday = Date(dateFromYmd(2025, 3, 14));
  CSB.BatchID = 1;
  ASSERT_TRUE(GET(CSBATCH, CSB.KEYBATCHID));
  EXPECT_EQ(CSB.DateLastPosting, yesterday);
  int sales = 0, drawer = 0;
  std::set<Long> entries;
  SET(CSH.KEYRECORDID);
  while (NEXT(CSHEADER)) {
    EXPECT_EQ(CSH.Date, yesterday);
    EXPECT_EQ(CSH.BatchID, 1u);
    entries.insert(CSH.RecordID);
    if (!CSH.DrawerParty.blank()) {
      ++drawer;
      EXPECT_LT(Decimal(CSH.Total), Decimal());
      continue;
    }
    ++sales;
    EXPECT_EQ(Decimal(CSH.Total), Decimal(CSH.Subtotal) + Decimal(CSH.Tax));
    EXPECT_EQ(Decimal(CSH.Tax), (Decimal(CSH.TaxableTotal) * Decimal::fromText(kDemoSalesTaxRate) / Decimal(100)).rounded(2));
    EXPECT_EQ(Decimal(CSH.CashTendered) + Decimal(CSH.CheckAmount) - Decimal(CSH.Change), Decimal(CSH.Total));
  }
  EXPECT_EQ(sales, DemoCounts::registerSales);
  EXPECT_EQ(drawer, DemoCounts::drawerEntries);
  SET(SYS.KEYRECORDID);
  ASSERT_TRUE(NEXT(SYSTEMS));
  EXPECT_EQ(SYS.NextCashSale, static_cast<ULong>(DemoCounts::registerSales + 1));
  // One balanced entry a sale or drawer entry.
  std::map<Long, Decimal> balance;
  SET(GLT.KEYRECORDID);
  while (NEXT(GLTRANS)) {
    if (GLT.JournalID.clip() != "CS") continue;
    EXPECT_EQ(entries.count(GLT.JournalNo), 1u) << GLT.JournalNo;
    balance[GLT.JournalNo] += GLT.DebitCredit.clip() == "D" ? Decimal(GLT.Amount) : -Decimal(GLT.Amount);
  }
  EXPECT_EQ(balance.size(), entries.size());
  for (const auto& [entry, sum] : balance) EXPECT_EQ(sum, Decimal()) << entry;
  // What was sold is off the shelf and committed to nobody.
  for (const auto& [item, sold] : {std::pair{"PAINT-INT", 2}, std::pair{"DRYWALL-12", 6}, std::pair{"REBAR-4", 10},
                                   std::pair{"PLY-34", 1}}) {
    INM.ItemID = item;
    ASSERT_TRUE(GET(INMASTER, INM.KEYITEMID)) << item;
    EXPECT_EQ(Decimal(INM.QuantityCommitted), Decimal()) << item;
    INI.ItemID = item;
    INI.LocationID = INM.DefaultLocation;
    INI.BinID = INM.DefaultBin;
    ASSERT_TRUE(GET(INITEM, INI.KEYITEMLOCBIN)) << item;
    EXPECT_EQ(Decimal(INI.QuantityOnHand), Decimal(250 - sold)) << item;
    EXPECT_EQ(Decimal(INI.QuantityCommitted), Decimal()) << item;
  }
}

TEST_F(DemoCompanyTest, TheSameDateGivesTheSameCompany) {
  const fs::path pw = testing::writePasswordFile(tmp_->path(), kPassword);
  const fs::path other = tmp_->path() / "again";
  ASSERT_EQ(testing::runCorvane({"init", other.string(), "--demo", "--as-of", kAsOf, "--password-file", pw.string()})
                .exitCode,
            0);
  auto dumpAll = [](const fs::path& dir) {
    open(dir);
    std::string all;
    for (const db::File& f : {ARCUST, CONTACT, JCHEADER, ARINV, ARDETAIL, ARRCPT, ARINVREC, ARINVB, ARDETB, ARRCPTB,
                              JCPHASE, JCBILLHD, CSHEADER, CSDETAIL, GLTRANS, ARLIMITS}) {
      const db::TableDef& t = f.table();
      EXPECT_TRUE(OPEN(f));
      SET(f);
      while (NEXT(f)) {
        for (const db::FieldDef& fd : t.fields)
          for (int e = 0; e < fd.dim; ++e) all += fd.io->getText(fd.element(f.buffer(), e)) + "|";
        all += "\n";
      }
      CLOSE(f);
    }
    db::closeConnection();
    return all;
  };
  const std::string first = dumpAll(tmp_->path() / "demo");
  EXPECT_GT(first.size(), 10000u);
  EXPECT_EQ(first, dumpAll(other));
}

}  // namespace
}  // namespace crv::host
