// A firm's own company through the real program, on SQLite and on PostgreSQL: `init` without
// the sample makes every ledger account its settings name, of the kind the windows check, and
// the year's fiscal periods; `account`, `taxcode`, `period` and `company set` keep what the
// module reads, and what they refuse leaves it as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/company.h"
#include "host/ledger.h"
#include "host/tests/host_fixture.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::host {
namespace {

using testing::RunResult;
using ::testing::HasSubstr;

// Given to `init` through a file, never on the command line.
constexpr const char* kFirmPassword = "Tideline-Builders-1";

// The company's database, connected for the length of a scope.
struct FirmDatabase {
  Company company;
  // The company has to be loaded before it can be connected, hence the initializer. If connecting
  // throws, the destructor is not run.
  explicit FirmDatabase(const fs::path& dir) : company(loadCompany(dir)) { connectCompany(company); }
  // closeConnection takes no argument, so two of these objects must not be alive together: the end
  // of one would cut off the other. The tests below put the object in a block, or last, for that
  // reason.
  ~FirmDatabase() { db::closeConnection(); }
  // A copy would close the connection once more at its own end, under an object still in use.
  FirmDatabase(const FirmDatabase&) = delete;
  FirmDatabase& operator=(const FirmDatabase&) = delete;

  // The company's settings as stored, returned by value so that they can be read after the
  // connection is gone. A missing row fails the test but still returns a record, because an ASSERT
  // needs a void function.
  SYSTEMS_Rec settings() {
    SYSTEMS_Rec s;
    // Nothing is set in the key and every row is accepted, so this is simply the first row by
    // record ID.
    EXPECT_TRUE(db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; }));
    return s;
  }
  // The account's type letter, or "missing".
  std::string typeOf(const std::string& account) {
    GLMASTER_Rec g;
    // An account that is not there is an answer here and no failure, since some tests check that a
    // refused `add` left nothing. The types are single letters, so "missing" cannot be taken for
    // one.
    return db::find(g, &GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& k) { k.Account = account; }) ? g.AccountType.clip()
                                                                                                 : "missing";
  }
  // The code's total rate in percent, 10.3 for 10.3%. Unlike typeOf, it fails the test when the
  // code is not on file, and the number returned then means nothing.
  double taxRate(const std::string& code) {
    ARTCODE_Rec c;
    EXPECT_TRUE(db::find(c, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; })) << code;
    return static_cast<double>(c.TaxRate);
  }
  // All the periods in the order of their key. The callers lean on that order: the period at index
  // i must be number i + 1.
  std::vector<GLFISCAL_Rec> periods() {
    std::vector<GLFISCAL_Rec> out;
    db::forAll(&GLFISCAL_Rec::KEYFISCALPERIOD, [&](const GLFISCAL_Rec& f) { out.push_back(f); });
    return out;
  }
};

RunResult runFirm(const std::vector<std::string>& args) { return testing::runCorvane(args); }

// `init` of a firm's own company in `tmp`/co, as of 10 March 2026; its folder, or empty (with
// the test failed) when it could not be made.
fs::path newFirm(const testing::TempFolder& tmp) {
  // The company gets a folder below `tmp`, so the password file is kept beside it and not among
  // the company's own files.
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kFirmPassword);
  const RunResult made = runFirm({"init", dir.string(), "--as-of", "2026-03-10", "--password-file", pw.string()});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  // The EXPECT above has marked the test as failed without stopping it. The empty path tells the
  // caller to stop, which each does with an ASSERT on the folder.
  return made.exitCode == 0 ? dir : fs::path();
}

// A schema of this process's own on the PostgreSQL server ctest starts (CRV_PG_URL), dropped
// with all it holds at the end of the scope; url() is empty when it could not be made.
class FirmSchema {
 public:
  // The process number in the name keeps test programs running at the same time on one server out
  // of each other's tables: "hostfirm" in process 4711 becomes hostfirm_4711.
  explicit FirmSchema(const std::string& prefix) : name_(prefix + "_" + std::to_string(::getpid())) {
    const char* base = std::getenv("CRV_PG_URL");
    // Every early return in this constructor leaves url_ empty, which is how the caller learns
    // that there is no schema to use.
    if (!base || !*base) return;
    db::Error err;
    admin_ = db::Connection::open(base, &err);
    // The name is quoted the way the server's dialect wants it, here and again when the schema is
    // dropped; the two must match.
    if (!admin_ || !admin_->exec("CREATE SCHEMA " + admin_->dialect().quote(name_))) return;
    const std::string b = base;
    // Puts the schema on the search path of whoever connects with this address, so table names
    // without a schema land in it. An address that already has a "?" gets the setting after "&".
    // %3D is an encoded "=", so the value reads -csearch_path=hostfirm_4711.
    url_ = b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name_;
  }
  // Runs on the connection the constructor kept, which does not depend on the company's own.
  // CASCADE is needed because the schema still holds the company's tables.
  ~FirmSchema() {
    // admin_ is null when there was no server to open. It can also be open without a schema, when
    // CREATE failed, hence IF EXISTS.
    if (admin_) admin_->exec("DROP SCHEMA IF EXISTS " + admin_->dialect().quote(name_) + " CASCADE");
  }
  // The destructor drops the schema, so just one object may own it.
  FirmSchema(const FirmSchema&) = delete;
  FirmSchema& operator=(const FirmSchema&) = delete;
  const std::string& url() const { return url_; }

 private:
  std::string name_, url_;
  // Kept open for the life of the object, so that the destructor can drop the schema without
  // connecting again.
  std::unique_ptr<db::Connection> admin_;
};

// `init` without the sample: every account the settings name is in the ledger with the type the
// windows and the posting runs check, and the twelve periods of the year hold every day of it.
void initMakesWhatBillingNeeds(const std::string& db) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kFirmPassword);
  // The date is fixed, so the fiscal year made is 2026 whatever day the test runs.
  std::vector<std::string> init{"init", dir.string(), "--as-of", "2026-03-10", "--password-file", pw.string()};
  // `--db` is passed only when an address was given; otherwise the company is made on the database
  // `init` chooses by itself.
  if (!db.empty()) init.insert(init.end(), {"--db", db});
  const RunResult r = runFirm(init);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // Declared after `tmp`, so it is destroyed first: the connection is closed before the folder is
  // removed.
  FirmDatabase co(dir);
  const SYSTEMS_Rec s = co.settings();
  // Pairs the account each setting names with the type letter it must have in the ledger. The
  // accounts are read from the settings rather than written here, so `init` may number them as it
  // likes.
  const struct {
    std::string account;
    const char* type;
  } named[] = {
      {s.ARAccount.clip(), "R"},          {s.DefaultARAccount.clip(), "R"},     {s.DefaultCashAccount.clip(), "C"},
      {s.BankAccount.clip(), "C"},        {s.CashAccount.clip(), "C"},          {s.SalesTaxAccount.clip(), "L"},
      {s.RefundsPayable.clip(), "L"},     {s.DefaultIncomeAccount.clip(), "I"}, {s.MiscIncomeAccount.clip(), "I"},
      {s.FinanceChargeAccount.clip(), "I"}, {s.RetainedEarnings.clip(), "E"},   {s.CurrentEarnings.clip(), "E"},
      {s.MissingAccounts.clip(), "X"},
  };
  for (const auto& n : named) {
    // Checked on its own because a blank setting would otherwise show only as an account not
    // found. The message gives the type, as there is no account to name.
    EXPECT_FALSE(n.account.empty()) << n.type;
    EXPECT_EQ(co.typeOf(n.account), n.type) << n.account;
  }
  // Sales tax is owed, never income: an account of its own.
  EXPECT_NE(s.SalesTaxAccount.clip(), s.DefaultIncomeAccount.clip());

  const std::vector<GLFISCAL_Rec> periods = co.periods();
  // An ASSERT, since periods[2] is read below the loop.
  ASSERT_EQ(periods.size(), 12u);
  // The day on which the next period must begin, starting from the first of the year.
  Date next = DATE(1, 1, 2026);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    EXPECT_EQ(periods[i].FiscalPeriod, static_cast<Short>(i + 1));
    // Each period must start the day after the one before it ended, so a gap and an overlap both
    // fail here.
    EXPECT_EQ(static_cast<long>(periods[i].StartDate), static_cast<long>(next)) << i;
    // Dates count days, so adding 1 gives the following day: a period ending 31 January makes the
    // next start 1 February.
    next = Date(static_cast<std::int32_t>(static_cast<long>(periods[i].EndDate)) + 1);
  }
  // After the last period `next` is the day after its end, so this holds only if that period ends
  // on 31 December 2026.
  EXPECT_EQ(static_cast<long>(next), static_cast<long>(DATE(1, 1, 2027)));
  // Index 2 is period 3, March.
  EXPECT_EQ(periods[2].PeriodLabel.clip(), "03/26");
  EXPECT_EQ(periods[2].Description.clip(), "March 2026");
}

TEST(FirmCompany, InitMakesWhatBillingNeeds) { initMakesWhatBillingNeeds(""); }

TEST(FirmCompanyPostgres, InitMakesWhatBillingNeeds) {
  // Lives until the end of the test, so the schema is dropped after the body has closed its
  // connection.
  FirmSchema server("hostfirm");
  ASSERT_FALSE(server.url().empty()) << "no schema on the server CRV_PG_URL names: run through ctest, which starts it";
  initMakesWhatBillingNeeds(server.url());
}

// Each command changes what it is told and refuses the rest, leaving the rows as they were.
void keepsTheSetUp(const std::string& db) {
  // Makes the company here and not through newFirm, which has no way to pass a database.
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kFirmPassword);
  std::vector<std::string> init{"init", dir.string(), "--as-of", "2026-03-10", "--password-file", pw.string()};
  if (!db.empty()) init.insert(init.end(), {"--db", db});
  ASSERT_EQ(runFirm(init).exitCode, 0);
  const std::string d = dir.string();

  // Run in order on one company, so some steps prepare others. The tax item TACOMA is added before
  // the code that uses it, and the code's rate is the state's 6.5 plus the item's 3.8, 10.3%. The
  // year 2028 is refused while 2027 is missing, and then 2027 is taken, its last period being
  // number 24.
  const struct {
    std::vector<std::string> args;
    const char* says;  // in the output; "" when it is refused
    // Text looked for in the error output. When it is not empty the step must fail, and `says` is
    // not looked at.
    const char* refusal;
  } steps[] = {
      {{"account", "add", d, "1210", "--description", "Retention Receivable", "--type", "r"}, "Added the account 1210", ""},
      {{"account", "add", d, "1200", "--description", "Twice", "--type", "R"}, "", "already in the ledger"},
      {{"account", "add", d, "1300", "--description", "Odd", "--type", "Q"}, "", "no account type \"Q\""},
      {{"account", "add", d, "13'00", "--description", "Quoted", "--type", "A"}, "", "other than letters"},
      {{"account", "add", d, "1300", "--type", "A"}, "", "needs a description"},
      {{"account", "set", d, "4000", "--description", "Contract Income"}, "Changed the account 4000", ""},
      {{"account", "set", d, "7777", "--type", "I"}, "", "There is no account 7777"},
      {{"taxcode", "item", d, "TACOMA", "--description", "City of Tacoma", "--rate", "3.8"}, "TACOMA", ""},
      {{"taxcode", "item", d, "PIERCE", "--rate", "1.5"}, "", "needs its description and its rate"},
      {{"taxcode", "item", d, "KITSAP", "--description", "Kitsap", "--rate", "101"}, "", "from 0 to 100"},
      {{"taxcode", "add", d, "TACOMA", "--description", "Tacoma", "--state", "WA", "--state-rate", "6.5", "--items",
        "TACOMA"},
       "TACOMA     10.3%", ""},
      {{"taxcode", "add", d, "GIG", "--description", "Gig Harbor", "--items", "GIGHBR"}, "", "There is no tax item GIGHBR"},
      {{"taxcode", "add", d, "TACOMA", "--description", "Again"}, "", "already on file"},
      {{"taxcode", "add", d, "OLY", "--description", "Olympia", "--state-rate", "6.5"}, "", "with its state"},
      {{"taxcode", "set", d, "NONE", "--description", "No such"}, "", "There is no tax code NONE"},
      {{"period", "add", d, "2028"}, "", "the year to add is 2027"},
      {{"period", "add", d, "2027"}, "24   12/27", ""},
      {{"company", "set", d, "--name", "Tideline Builders", "--address1", "118 Dock St", "--city", "Tacoma", "--state",
        "WA", "--zip", "98402", "--phone", "(253) 555-0199", "--fax", "(253) 555-0198"},
       "address line 1: 118 Dock St", ""},
      {{"company", "set", d, "--city", "A city whose name is far too long"}, "", "city has at most 20 characters"},
      {{"company", "set", d, "--name", ""}, "", "name cannot be blank"},
  };
  // A step that fails is reported and the loop goes on, so a broken early step can make later ones
  // fail too.
  for (const auto& step : steps) {
    const RunResult r = runFirm(step.args);
    if (*step.refusal) {
      EXPECT_NE(r.exitCode, 0) << step.refusal;
      EXPECT_THAT(r.err, HasSubstr(step.refusal));
    } else {
      EXPECT_EQ(r.exitCode, 0) << step.says << "\n" << r.err;
      EXPECT_THAT(r.out, HasSubstr(step.says));
    }
  }

  {
    // The block ends the connection before the commands after it change the same company.
    FirmDatabase co(dir);
    EXPECT_EQ(co.typeOf("1210"), "R");
    // The steps tried to add 1300 with an unknown type and again without a description; neither
    // left a row.
    EXPECT_EQ(co.typeOf("1300"), "missing");
    // Only the description of 4000 was changed, so its type must still be the one `init` gave it.
    EXPECT_EQ(co.typeOf("4000"), "I");
    // 6.5 + 3.8, a sum of decimals that may not be exact as a double, so the comparison allows for
    // the last few bits.
    EXPECT_DOUBLE_EQ(co.taxRate("TACOMA"), 10.3);
    // Twelve from `init` and twelve for 2027; the refused 2028 added none.
    EXPECT_EQ(co.periods().size(), 24u);
    const SYSTEMS_Rec s = co.settings();
    EXPECT_EQ(s.CompanyName.clip(), "Tideline Builders");
    EXPECT_EQ(s.Address1.clip(), "118 Dock St");
    // The later step with a city of more than 20 characters was refused, so this one stands.
    EXPECT_EQ(s.City.clip(), "Tacoma");
    EXPECT_EQ(s.Fax.clip(), "(253) 555-0198");
    // The e-mail subjects init wrote in the firm's name follow the name.
    EXPECT_EQ(s.InvoiceEmailSubject.clip(), "Invoice from Tideline Builders");
  }

  // A rate a code adds changes the code's rate: the item's, and the state's (every code of it).
  ASSERT_EQ(runFirm({"taxcode", "item", d, "TACOMA", "--rate", "3.9"}).exitCode, 0);
  // The state's rate is changed by way of a code that belongs to it. With the item now at 3.9 the
  // code comes to 6.6 + 3.9 = 10.5%, which the list must show beside both parts.
  ASSERT_EQ(runFirm({"taxcode", "set", d, "TACOMA", "--state-rate", "6.6"}).exitCode, 0);
  const RunResult list = runFirm({"taxcode", "list", d});
  EXPECT_THAT(list.out, HasSubstr("TACOMA     10.5%"));
  EXPECT_THAT(list.out, HasSubstr("state WA 6.6%"));
  EXPECT_THAT(list.out, HasSubstr("item TACOMA 3.9%"));
  const RunResult show = runFirm({"company", "show", d});
  EXPECT_THAT(show.out, HasSubstr("name: Tideline Builders"));
  EXPECT_THAT(show.out, HasSubstr("sales tax account: 2200"));
  EXPECT_THAT(show.out, HasSubstr("address line 2: none"));
  // The type was typed as a small "r" and is listed as R.
  EXPECT_THAT(runFirm({"account", "list", d}).out, HasSubstr("1210         R  Retention Receivable"));
}

TEST(FirmCompany, AccountsTaxCodesPeriodsAndTheFirmsAddressAreKept) { keepsTheSetUp(""); }

// What the windows and the posting runs would refuse, or take without a word, the commands refuse
// with a message, changing nothing: a setting naming no account or one of another kind, a tax
// item twice in one code, a description of more than one line, a ledger batch out of range.
TEST(FirmCompany, TheLedgerCommandsRefuseWhatTheWindowsWouldNot) {
  testing::TempFolder tmp;
  const fs::path dir = newFirm(tmp);
  ASSERT_FALSE(dir.empty());
  const std::string d = dir.string();
  // The item and the code exist before the refusals are tried, so "T1,T1" is turned down for the
  // repetition and not because T1 is unknown.
  ASSERT_EQ(runFirm({"taxcode", "item", d, "T1", "--description", "City", "--rate", "2.5"}).exitCode, 0);
  ASSERT_EQ(runFirm({"taxcode", "add", d, "CITY", "--description", "City", "--items", "T1"}).exitCode, 0);
  // These three listings are taken before the refusals and compared whole afterwards, so a change
  // made by any refused command shows if a listing shows it.
  const std::string accountsBefore = runFirm({"account", "list", d}).out;
  const std::string codesBefore = runFirm({"taxcode", "list", d}).out;
  const std::string settingsBefore = runFirm({"company", "show", d}).out;

  // Some rows hold more than one point. "T1,t1" is a repetition although the case differs.
  // `--income-account 4100 --phone 555` has one bad value and one good, and the good one must not
  // be written either. The batches 0 and 65536 lie just outside the range, and the last
  // description has 29 characters against a limit of 25.
  const struct {
    std::vector<std::string> args;
    const char* refusal;
  } refused[] = {
      {{"company", "set", d, "--sales-tax-account", "4000"}, "sales tax account must be a liability account (L): 4000 \"Sales and Contract Income\" is an income account (I)"},
      {{"company", "set", d, "--sales-tax-account", "NOPE"}, "There is no account NOPE in the general ledger"},
      {{"company", "set", d, "--refunds-payable-account", "1200"}, "must be a liability account (L): 1200"},
      {{"company", "set", d, "--ar-default-account", "4000"}, "must be a receivable account (R): 4000"},
      {{"company", "set", d, "--ar-account", "1010"}, "must be a receivable account (R): 1010"},
      {{"company", "set", d, "--cash-account", "1000"}, "must be a checking account (C): 1000 \"Cash on Hand\" is an asset account (A)"},
      {{"company", "set", d, "--bank-account", "2200"}, "must be a checking account (C): 2200"},
      {{"company", "set", d, "--checking-account", "1200"}, "must be a checking account (C): 1200"},
      {{"company", "set", d, "--transit-account", "1005"}, "There is no account 1005 in the general ledger"},
      // Each setting takes the kind its use does: retention is owed to the firm, the drawers'
      // cash is money the register posting debits, what the firm owes is a liability.
      {{"company", "set", d, "--retention-receivable-account", "4000"}, "retention receivable control account must be a receivable account (R): 4000"},
      {{"company", "set", d, "--drawer-cash-account", "4000"},
       "must be an asset account (A) or a checking account (C): 4000 \"Sales and Contract Income\" is an income account (I)"},
      {{"company", "set", d, "--ap-account", "1200"}, "accounts payable control account must be a liability account (L): 1200"},
      {{"company", "set", d, "--retention-payable-account", "1010"}, "must be a liability account (L): 1010"},
      {{"company", "set", d, "--transit-account", "2200"}, "transit account must be an asset account (A) or a checking account (C): 2200"},
      {{"company", "set", d, "--bank-deposit-account", "4900"}, "or a checking account (C): 4900"},
      {{"company", "set", d, "--labor-costs-account", "4000"}, "must be an asset account (A) or an expense or other account (X): 4000"},
      {{"company", "set", d, "--job-income-account", "1200"}, "must be an income account (I) or a liability account (L): 1200"},
      {{"company", "set", d, "--income-account", "4100", "--phone", "555"}, "There is no account 4100"},
      {{"company", "set", d, "--print-phone", "maybe"}, "--print-phone takes yes or no"},
      {{"company", "set", d, "--address1", "118 Dock St\nSuite 4"}, "address line 1 is one line of text"},
      {{"taxcode", "add", d, "TWICE", "--description", "Twice", "--items", "T1,T1"}, "tax item T1 is named twice"},
      {{"taxcode", "set", d, "CITY", "--items", "T1,t1"}, "tax item T1 is named twice"},
      {{"account", "add", d, "1300", "--description", "Two\nlines", "--type", "A"}, "one line of text"},
      {{"account", "add", d, "1300", "--description", "A\ttab", "--type", "A"}, "one line of text"},
      {{"account", "set", d, "4000", "--description", "Bell\a"}, "one line of text"},
      {{"account", "set", d, "4000", "--description", "Escape\x1b[2J"}, "one line of text"},
      {{"taxcode", "item", d, "T2", "--description", "Split\r\nitem", "--rate", "1"}, "one line of text"},
      {{"taxcode", "set", d, "CITY", "--description", "Split\ncode"}, "one line of text"},
      {{"glbatch", "add", d, "1", "--description", "Again"}, "ledger batch 1 is already on file"},
      {{"glbatch", "add", d, "0", "--description", "Zero"}, "a number from 1 to 65535"},
      {{"glbatch", "add", d, "65536", "--description", "Too high"}, "a number from 1 to 65535"},
      {{"glbatch", "add", d, "2x", "--description", "Letters"}, "a number from 1 to 65535"},
      {{"glbatch", "add", d, "2", "--description", "Two\nlines"}, "one line of text"},
      {{"glbatch", "add", d, "2", "--description", "A description of more than 25"}, "at most 25 characters"},
  };
  for (const auto& r : refused) {
    const RunResult out = runFirm(r.args);
    EXPECT_NE(out.exitCode, 0) << r.refusal;
    // The command's second word and its last value are printed to tell apart rows that expect the
    // same text.
    EXPECT_THAT(out.err, HasSubstr(r.refusal)) << r.args[1] << " " << r.args.back();
  }
  EXPECT_EQ(runFirm({"account", "list", d}).out, accountsBefore);
  EXPECT_EQ(runFirm({"taxcode", "list", d}).out, codesBefore);
  EXPECT_EQ(runFirm({"company", "show", d}).out, settingsBefore);
  // Compared with the whole output: the batch `init` made is still the only one.
  EXPECT_EQ(runFirm({"glbatch", "list", d}).out, "1      General Journal\n");

  // Of the right kind, taken: a second liability for sales tax, a batch of one's own.
  ASSERT_EQ(runFirm({"account", "add", d, "2210", "--description", "Sales Tax Due", "--type", "L"}).exitCode, 0);
  // One command carries two settings, and both must take effect. The phone's setting must not
  // touch the fax, which stays at none.
  const RunResult set = runFirm({"company", "set", d, "--sales-tax-account", "2210", "--print-phone", "yes"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_THAT(set.out, HasSubstr("sales tax account: 2210"));
  EXPECT_THAT(set.out, HasSubstr("phone printed on: invoices and receipts, statements, orders and quotes"));
  EXPECT_THAT(set.out, HasSubstr("fax printed on: none"));
  const RunResult batch = runFirm({"glbatch", "add", d, "2", "--description", "Refunds"});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  // Batch 2 was refused several times above, and is free to be added now.
  EXPECT_EQ(batch.out, "1      General Journal\n2      Refunds\n");
}

// Every command that stores a text stores one line of it: a line break of any kind, a
// character that turns the text's direction around, an invisible character or a noncharacter,
// or bytes that are no UTF-8 are refused
// by each, naming what, and nothing changes. Text of any script without them is kept.
TEST(FirmCompany, EveryCommandThatStoresATextTakesOneLineOfText) {
  testing::TempFolder tmp;
  const fs::path dir = newFirm(tmp);
  ASSERT_FALSE(dir.empty());
  const std::string d = dir.string();
  // The item, the code and its state are made first, so the commands that change them are refused
  // for their text and not for something that is not there.
  ASSERT_EQ(runFirm({"taxcode", "item", d, "T1", "--description", "City", "--rate", "2.5"}).exitCode, 0);
  ASSERT_EQ(runFirm({"taxcode", "add", d, "CITY", "--description", "City", "--state", "WA", "--items", "T1"}).exitCode, 0);
  // The listings of everything the commands below could change, joined into one string. It runs
  // the program anew at each call, so comparing two results compares the company at two moments.
  const auto state = [&] {
    return runFirm({"account", "list", d}).out + runFirm({"taxcode", "list", d}).out +
           runFirm({"company", "show", d}).out + runFirm({"glbatch", "list", d}).out + runFirm({"user", "list", d}).out;
  };
  const std::string before = state();

  // Each text has one fault in otherwise plain letters, with the part of the message that must
  // name it. Where a message gives a code point it is the one the bytes stand for: C2 85 is
  // U+0085. The literal with "fdp.exe" is split because "f" is a hexadecimal digit and would be
  // read as part of the escape before it.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } texts[] = {
      {"a next-line character", "North\xC2\x85Yard", "(U+0085)"},
      {"a line separator", "North\xE2\x80\xA8Yard", "(U+2028)"},
      {"a paragraph separator", "North\xE2\x80\xA9Yard", "(U+2029)"},
      {"a C1 control", "North\xC2\x9BYard", "(U+009B)"},
      {"a right-to-left override", "Invoice \xE2\x80\xAE" "fdp.exe", "changes the direction of the text (U+202E)"},
      {"a left-to-right embedding", "North \xE2\x80\xAAYard", "(U+202A)"},
      {"a right-to-left isolate", "North \xE2\x81\xA7Yard", "(U+2067)"},
      {"a right-to-left mark", "North\xE2\x80\x8F", "(U+200F)"},
      {"an Arabic letter mark", "North\xD8\x9C", "(U+061C)"},
      {"a byte that is no UTF-8", "North\xFFYard", "its bytes are not UTF-8 text"},
      {"an overlong slash", "North\xC0\xAFYard", "its bytes are not UTF-8 text"},
      {"a surrogate half", "North\xED\xA0\x80Yard", "its bytes are not UTF-8 text"},
      {"a cut sequence", "North\xE2\x80", "its bytes are not UTF-8 text"},
      {"a byte order mark", "\xEF\xBB\xBFNorth", "an invisible character or a noncharacter (U+FEFF)"},
      {"a soft hyphen", "North\xC2\xADYard", "(U+00AD)"},
      {"a zero-width space", "North\xE2\x80\x8BYard", "(U+200B)"},
      {"a word joiner", "North\xE2\x81\xA0Yard", "(U+2060)"},
      {"a noncharacter", "North\xEF\xBF\xBFYard", "(U+FFFF)"},
      {"a noncharacter of another plane", "North\xF0\x9F\xBF\xBE", "(U+1FFFE)"},
      {"a noncharacter of the Arabic block", "North\xEF\xB7\x90", "(U+FDD0)"},
      {"a language tag", "North\xF3\xA0\x80\x81Yard", "(U+E0001)"},
      {"a tag letter", "North\xF3\xA0\x81\xA1", "(U+E0061)"},
  };
  // Each command with the text where it stores one.
  const struct {
    // What a failure prints to say which command it was.
    const char* command;
    // Builds the whole command line around the text it is given, with every other value
    // acceptable, so the text is the one reason to refuse. The lambdas hold `d` by reference and
    // must not outlive this test.
    std::function<std::vector<std::string>(const std::string&)> args;
  } commands[] = {
      {"account add", [&](const std::string& t) { return std::vector<std::string>{"account", "add", d, "1300", "--description", t, "--type", "A"}; }},
      {"account set", [&](const std::string& t) { return std::vector<std::string>{"account", "set", d, "4000", "--description", t}; }},
      {"taxcode item", [&](const std::string& t) { return std::vector<std::string>{"taxcode", "item", d, "T1", "--description", t}; }},
      {"taxcode add", [&](const std::string& t) { return std::vector<std::string>{"taxcode", "add", d, "TWO", "--description", t}; }},
      {"taxcode set", [&](const std::string& t) { return std::vector<std::string>{"taxcode", "set", d, "CITY", "--description", t}; }},
      {"taxcode state name", [&](const std::string& t) { return std::vector<std::string>{"taxcode", "set", d, "CITY", "--state-name", t}; }},
      {"glbatch add", [&](const std::string& t) { return std::vector<std::string>{"glbatch", "add", d, "2", "--description", t}; }},
      {"company name", [&](const std::string& t) { return std::vector<std::string>{"company", "set", d, "--name", t}; }},
      {"company address", [&](const std::string& t) { return std::vector<std::string>{"company", "set", d, "--address1", t}; }},
      {"a designed print's form", [&](const std::string& t) { return std::vector<std::string>{"company", "set", d, "--aging-form", t}; }},
      {"an order form", [&](const std::string& t) { return std::vector<std::string>{"company", "set", d, "--order-form", t}; }},
      {"user name", [&](const std::string& t) { return std::vector<std::string>{"user", "set", d, "ADM", "--name", t}; }},
      {"user e-mail", [&](const std::string& t) { return std::vector<std::string>{"user", "set", d, "ADM", "--email", t}; }},
  };
  // Every text through the first command; the first of each kind (a line break, a direction,
  // no UTF-8, invisible) and a plain line break through every command, which all ask the same check.
  for (const auto& c : commands) {
    for (const auto& t : texts) {
      // Found by comparing addresses, which works because both loops take references into the
      // arrays; with copies it would never be true.
      const bool first = &c == &commands[0];
      // These are the rows that begin each kind: next-line character, right-to-left override,
      // stray byte, byte order mark. They are picked by position, so a row added above one of them
      // means changing the numbers here.
      const bool kindsFirst = &t == &texts[0] || &t == &texts[4] || &t == &texts[9] || &t == &texts[13];
      // Each text is a run of the whole program, so the table is cut down for the later commands:
      // 22 texts for the first and 4 for each of the other 12 make 70 runs, where every pairing
      // would take 286.
      if (!first && !kindsFirst) continue;
      const RunResult out = runFirm(c.args(t.text));
      EXPECT_NE(out.exitCode, 0) << c.command << ", " << t.what;
      // The first words are common to every refusal of this check; the next line looks for the
      // fault itself.
      EXPECT_THAT(out.err, HasSubstr("is one line of text: ")) << c.command << ", " << t.what;
      EXPECT_THAT(out.err, HasSubstr(t.says)) << c.command << ", " << t.what;
    }
    // Kept out of the table so that every command gets it, whatever the choice of rows above.
    const RunResult broken = runFirm(c.args("North\nYard"));
    EXPECT_NE(broken.exitCode, 0) << c.command;
    EXPECT_THAT(broken.err, HasSubstr("a line break, a tab or another control character (U+000A)")) << c.command;
  }
  // Uses the password file newFirm left in `tmp`, so the name is what `init` has to object to.
  const RunResult init = runFirm({"init", (tmp.path() / "co2").string(), "--name", "Tideline\xE2\x80\xAE Builders",
                                  "--password-file", (tmp.path() / "password.txt").string()});
  EXPECT_NE(init.exitCode, 0);
  EXPECT_THAT(init.err, HasSubstr("(U+202E)"));
  // The name is refused before the new company's Company.ini is written.
  EXPECT_FALSE(fs::exists(tmp.path() / "co2" / "Company.ini"));
  // One comparison for all the refusals above, the descriptions, settings and user fields alike.
  EXPECT_EQ(state(), before);

  // Any script, right-to-left letters too, without those characters, is kept as typed.
  const std::string kept = "Caf\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x80\x94 \xE5\x8C\x97";
  // The number 1300 was used by each refused `account add` above, so this succeeds only if none of
  // them left the account behind.
  const RunResult added = runFirm({"account", "add", d, "1300", "--description", kept, "--type", "A"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_THAT(runFirm({"account", "list", d}).out, HasSubstr("1300         A  " + kept));
  // The literal is split so that the "e" after the accented letter is not read as one more
  // hexadecimal digit. The apostrophe must be kept too.
  const RunResult named = runFirm({"user", "set", d, "ADM", "--name", "Ren\xC3\xA9" "e O'Hara"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_THAT(runFirm({"user", "list", d}).out, HasSubstr("Ren\xC3\xA9" "e O'Hara"));
}

// What shows nothing is refused by Unicode's own properties rather than by a list: every code
// point of each row below through the check every command asks, and the first and the last of
// each row through `company set --city`, leaving the city as it was. The joiners and the
// letters of other scripts are kept as typed.
TEST(FirmCompany, ALineOfTextRefusesWhatUnicodeSaysShowsNothing) {
  // Ranges of code points with the part of the message each must get. Most are refused as
  // invisible; the last rows are refused as unassigned or private.
  const struct {
    const char* what;
    // Both ends belong to the range, and a row for a single code point has the same value twice.
    char32_t first, last;
    const char* says;
  } refused[] = {
      {"the deprecated format controls", 0x206A, 0x206F, "an invisible character"},
      {"the Hangul choseong filler", 0x115F, 0x115F, "an invisible character"},
      {"the Hangul jungseong filler", 0x1160, 0x1160, "an invisible character"},
      {"the Hangul filler", 0x3164, 0x3164, "an invisible character"},
      {"the halfwidth Hangul filler", 0xFFA0, 0xFFA0, "an invisible character"},
      {"the Braille blank", 0x2800, 0x2800, "an invisible character"},
      {"the combining grapheme joiner", 0x034F, 0x034F, "an invisible character"},
      {"the musical format controls", 0x1D173, 0x1D17A, "an invisible character"},
      {"the shorthand format controls", 0x1BCA0, 0x1BCA3, "an invisible character"},
      {"the Mongolian variation selectors and vowel separator", 0x180B, 0x180F, "an invisible character"},
      {"the Khmer inherent vowels", 0x17B4, 0x17B5, "an invisible character"},
      {"the variation selectors", 0xFE00, 0xFE0F, "an invisible character"},
      {"the ideographic variation selectors", 0xE0100, 0xE01EF, "an invisible character"},
      {"the Arabic number signs", 0x0600, 0x0605, "an invisible character"},
      {"the Egyptian hieroglyph format controls", 0x13430, 0x13438, "an invisible character"},
      {"the soft hyphen", 0x00AD, 0x00AD, "an invisible character"},
      {"the zero-width space", 0x200B, 0x200B, "an invisible character"},
      {"the word joiner and the invisible operators", 0x2060, 0x2064, "an invisible character"},
      {"an unassigned code point among them", 0x2065, 0x2065, "an invisible character"},
      {"the interlinear annotation marks", 0xFFF9, 0xFFFB, "an invisible character"},
      {"the tags", 0xE0000, 0xE007F, "an invisible character"},
      {"the noncharacters", 0xFDD0, 0xFDEF, "an invisible character or a noncharacter"},
      {"the private use area", 0xE000, 0xF8FF, "unassigned or to private use"},
      {"a private use plane", 0xF0000, 0xF00FF, "unassigned or to private use"},
      {"unassigned Greek", 0x0378, 0x0379, "unassigned or to private use"},
      {"an unassigned plane", 0x40000, 0x400FF, "unassigned or to private use"},
  };
  // Puts the code point inside a word, "Tac" + c + "oma", where trimming the ends of a value could
  // not remove it before the check sees it.
  const auto in = [](char32_t c) {
    std::string t = "Tac";
    utf8Append(t, c);
    return t + "oma";
  };
  for (const auto& r : refused) {
    // Calls the check directly instead of running the program, because the rows are long: the
    // private use area alone, E000 to F8FF, has 6,400 code points.
    for (char32_t c = r.first; c <= r.last; ++c) {
      // lineFault returns what is wrong with the text, or nothing when it is one good line.
      const std::optional<std::string> fault = lineFault(in(c));
      // An ASSERT, because the next line reads the message, and there is none when the text was
      // accepted.
      ASSERT_TRUE(fault) << r.what << " " << std::hex << static_cast<unsigned>(c);
      EXPECT_THAT(*fault, HasSubstr(r.says)) << r.what << " " << std::hex << static_cast<unsigned>(c);
    }
  }

  testing::TempFolder tmp;
  const fs::path dir = newFirm(tmp);
  ASSERT_FALSE(dir.empty());
  const std::string d = dir.string();
  // Gives the city a known value for the refused commands to leave alone; it is checked after the
  // loop.
  ASSERT_EQ(runFirm({"company", "set", d, "--city", "Tacoma"}).exitCode, 0);
  for (const auto& r : refused) {
    for (const char32_t c : {r.first, r.last}) {
      if (c == r.last && r.first == r.last) continue;
      const RunResult out = runFirm({"company", "set", d, "--city", in(c)});
      char code[16];
      // At least four digits, as the messages write them: (U+0600), but (U+E0100). The longest
      // code point makes ten characters, which fits the buffer with its ending zero. The cast is
      // there because %X takes an unsigned int.
      std::snprintf(code, sizeof code, "(U+%04X)", static_cast<unsigned>(c));
      EXPECT_NE(out.exitCode, 0) << r.what;
      EXPECT_THAT(out.err, HasSubstr("The company's city is one line of text: ")) << r.what;
      EXPECT_THAT(out.err, HasSubstr(code)) << r.what;
    }
  }
  // The line break is part of the text looked for, so a city with something added after "Tacoma"
  // would fail.
  EXPECT_THAT(runFirm({"company", "show", d}).out, HasSubstr("city: Tacoma\n"));

  // Texts that look close to the refused ones and must pass: the two joiners show nothing
  // themselves but belong to the writing around them, and these Braille cells have dots where the
  // refused one has none.
  const struct {
    const char* what;
    const char* text;
  } kept[] = {
      {"a zero-width joiner in a family of emoji", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
      {"a zero-width non-joiner in Persian", "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xB1\xD9\x88\xD9\x85"},
      {"Korean", "\xEC\x84\x9C\xEC\x9A\xB8"},
      {"Devanagari with its vowel signs", "\xE0\xA4\xAE\xE0\xA5\x81\xE0\xA4\x82\xE0\xA4\xAC\xE0\xA4\x88"},
      {"Greek", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {"Cyrillic", "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2"},
      {"Arabic", "\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD9\x87\xD8\xB1\xD8\xA9"},
      {"Ethiopic", "\xE1\x8A\xA0\xE1\x8B\xB2\xE1\x88\xB5 \xE1\x8A\xA0\xE1\x89\xA0\xE1\x89\xA3"},
      {"Japanese", "\xE6\x9D\xB1\xE4\xBA\xAC"},
      {"a no-break space", "Saint\xC2\xA0Paul"},
      {"Braille that shows its dots", "\xE2\xA0\x81\xE2\xA0\x83"},
  };
  for (const auto& k : kept) {
    // Asked of the check directly and then through the command, so a failure tells whether the
    // check or the command turned the text away.
    EXPECT_EQ(lineFault(k.text), std::nullopt) << k.what;
    const RunResult out = runFirm({"company", "set", d, "--city", k.text});
    EXPECT_EQ(out.exitCode, 0) << k.what << ": " << out.err;
    // Each text replaces the city before it and must come back byte for byte, up to the end of the
    // line. The std::string is needed because two plain character pointers cannot be joined with
    // "+".
    EXPECT_THAT(runFirm({"company", "show", d}).out, HasSubstr(std::string("city: ") + k.text + "\n")) << k.what;
  }
}

// An account a company setting names keeps the kind the setting takes: its type is not
// changed from under the setting (the setting is named), and a setting takes only an account
// of its kind. The type of an account no setting takes a kind of changes freely.
TEST(FirmCompany, AnAccountASettingNamesKeepsTheKindTheSettingTakes) {
  testing::TempFolder tmp;
  const fs::path dir = newFirm(tmp);
  ASSERT_FALSE(dir.empty());
  const std::string d = dir.string();
  // Both listings are taken before the refusals, since a refused command could have changed the
  // account or the setting that names it.
  const std::string accountsBefore = runFirm({"account", "list", d}).out;
  const std::string settingsBefore = runFirm({"company", "show", d}).out;
  // The rule is tried from both sides: an account's type changed while a setting names it, and a
  // setting pointed at an account of another kind. The row that also gives 1200 a description must
  // keep neither change. 1000 shows a setting that takes two kinds, asset or checking, and still
  // refuses income.
  const struct {
    std::vector<std::string> args;
    const char* refusal;
  } refused[] = {
      {{"account", "set", d, "1200", "--type", "X"},
       "The account 1200 is the company's accounts receivable control account (--ar-account), which must be a "
       "receivable account (R): name another with `corvane company set --ar-account` before changing its type."},
      {{"account", "set", d, "1200", "--type", "a", "--description", "Receivables"}, "(--ar-account)"},
      {{"account", "set", d, "1010", "--type", "A"}, "cash account of pre-paid invoices (--checking-account), which must be a checking account (C)"},
      {{"account", "set", d, "2200", "--type", "I"}, "sales tax account (--sales-tax-account), which must be a liability account (L)"},
      {{"account", "set", d, "2150", "--type", "X"}, "refunds payable account (--refunds-payable-account)"},
      {{"account", "set", d, "4000", "--type", "L"}, "default income account (--income-account), which must be an income account (I)"},
      {{"account", "set", d, "4800", "--type", "X"}, "(--finance-charge-account)"},
      {{"account", "set", d, "4900", "--type", "E"}, "(--misc-income-account)"},
      {{"account", "set", d, "1000", "--type", "I"},
       "cash on hand of the registers' drawers (--drawer-cash-account), which must be an asset account (A) or a checking "
       "account (C)"},
      {{"company", "set", d, "--income-account", "2200"},
       "default income account must be an income account (I): 2200 \"Sales Tax Payable\" is a liability account (L)"},
      {{"company", "set", d, "--finance-charge-account", "9999"}, "must be an income account (I): 9999"},
      {{"company", "set", d, "--misc-income-account", "1200"}, "must be an income account (I): 1200"},
  };
  for (const auto& r : refused) {
    const RunResult out = runFirm(r.args);
    EXPECT_NE(out.exitCode, 0) << r.refusal;
    // Every row has at least five words, so these two exist; they are the account or option and
    // what follows it.
    EXPECT_THAT(out.err, HasSubstr(r.refusal)) << r.args[3] << " " << r.args[4];
  }
  EXPECT_EQ(runFirm({"account", "list", d}).out, accountsBefore);
  EXPECT_EQ(runFirm({"company", "show", d}).out, settingsBefore);

  // Taken: the same kind written again, a kind no setting asks of the account, and once the
  // setting names another receivable account, the old one's change of type.
  const std::vector<std::vector<std::string>> taken{
      {"account", "set", d, "1200", "--type", "r"},
      {"account", "set", d, "3950", "--type", "X"},
      {"account", "add", d, "1210", "--description", "Contract Receivables", "--type", "R"},
      {"company", "set", d, "--ar-account", "1210", "--ar-default-account", "1210"},
      {"account", "set", d, "1200", "--type", "X"},
      {"account", "add", d, "4100", "--description", "Service Income", "--type", "I"},
      {"company", "set", d, "--income-account", "4100"},
  };
  // The order carries the test. 1210 must be in the ledger before the settings can name it, and
  // both receivable settings must have left 1200 before its type may become X, the very change
  // refused above. In the same way 4100 is added before it becomes the income account.
  for (const auto& args : taken) {
    const RunResult out = runFirm(args);
    EXPECT_EQ(out.exitCode, 0) << args[0] << " " << args[1] << " " << args[3] << ": " << out.err;
  }
  // Opened after the last command has run, so it reads the final state.
  FirmDatabase co(dir);
  EXPECT_EQ(co.typeOf("1200"), "X");
  EXPECT_EQ(co.typeOf("3950"), "X");
  EXPECT_EQ(co.settings().DefaultIncomeAccount.clip(), "4100");
}

// `company show` puts each setting beside the option that sets it: a value set through an
// option is shown on that option's line, under the setting's own name.
TEST(FirmCompany, CompanyShowNamesEachSettingBesideItsOption) {
  testing::TempFolder tmp;
  const fs::path dir = newFirm(tmp);
  ASSERT_FALSE(dir.empty());
  const std::string d = dir.string();
  // Two checking accounts, so that the cash account of pre-paid invoices and the checking account
  // of receipts get different values. With one account for both, settings swapped by mistake would
  // look right.
  for (const char* account : {"1020", "1030"})
    ASSERT_EQ(runFirm({"account", "add", d, account, "--description", std::string("Checking ") + account, "--type", "C"}).exitCode, 0);
  const RunResult set = runFirm({"company", "set", d, "--checking-account", "1020", "--cash-account", "1030",
                                 "--bank-account", "1030", "--city", "Tacoma"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  {
    FirmDatabase co(dir);
    const SYSTEMS_Rec s = co.settings();
    EXPECT_EQ(s.DefaultCashAccount.clip(), "1020");  // a pre-paid invoice's cash account
    EXPECT_EQ(s.CashAccount.clip(), "1030");         // a new receipt's checking account
  }
  const std::string shown = runFirm({"company", "show", d}).out;
  // `company set` answers with the same listing `company show` gives, so the whole outputs must be
  // equal.
  EXPECT_EQ(shown, set.out);
  // The line of each option, by the option it begins with.
  std::map<std::string, std::string> lines;
  // Cuts the listing into lines. The loop has no step of its own: the body moves `at` past each
  // line break.
  for (std::size_t at = 0; at < shown.size();) {
    const std::size_t end = shown.find('\n', at);
    // When the last line has no break, `end` is npos and substr takes all that is left.
    const std::string line = shown.substr(at, end - at);
    at = end == std::string::npos ? shown.size() : end + 1;
    // Every line must begin with an option, so a setting spread over two lines, or shown without
    // its option, fails here.
    EXPECT_TRUE(line.starts_with("--")) << line;
    // The key is the text up to the first blank, such as "--city". Should an option appear twice,
    // the later line replaces the earlier.
    lines[line.substr(0, line.find(' '))] = line;
  }
  const struct {
    const char* option;
    const char* shows;
  } expected[] = {
      {"--checking-account", "cash account of pre-paid invoices: 1020"},
      {"--cash-account", "default checking account of receipts: 1030"},
      {"--bank-account", "bank account of refund checks and card payments: 1030"},
      {"--ar-account", "accounts receivable control account: 1200"},
      {"--sales-tax-account", "sales tax account: 2200"},
      {"--drawer-cash-account", "cash on hand of the registers' drawers: 1000"},
      {"--transit-account", "transit account: none"},
      {"--city", "city: Tacoma"},
      {"--name", "name: My Company"},
      {"--print-phone", "phone printed on: none"},
      {"--invoice-format", "invoice format: "},
      {"--aging-form", "aging form: none"},
      {"--system-password", "system password: not set"},
  };
  for (const auto& e : expected) {
    // Asked first because lines[...] would add an empty entry for an option that is not there. The
    // message prints the whole listing.
    ASSERT_TRUE(lines.contains(e.option)) << e.option << "\n" << shown;
    EXPECT_THAT(lines[e.option], HasSubstr(e.shows)) << e.option;
  }
}

TEST(FirmCompanyPostgres, AccountsTaxCodesPeriodsAndTheFirmsAddressAreKept) {
  // The prefix differs from the other PostgreSQL test's, so the two schemas have different names
  // even within one process.
  FirmSchema server("hostkeep");
  ASSERT_FALSE(server.url().empty()) << "no schema on the server CRV_PG_URL names: run through ctest, which starts it";
  keepsTheSetUp(server.url());
}

}  // namespace
}  // namespace crv::host
