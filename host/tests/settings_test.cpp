// `corvane company` through the real program: the print forms and the card processor the
// windows read are set and shown, and what the command refuses leaves the settings as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/company.h"
#include "host/tests/host_fixture.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/components/crypto/secrets.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::host {
namespace {

using ::testing::HasSubstr;

// These tests run the real command on a company made by init in a temporary folder, then check
// both what it printed and what it stored. The stored side is read by two helpers, one for the
// settings row and one for the system password hash; each connects to the company itself and
// closes the connection before it returns. A refused command must give a nonzero exit code and a
// telling message, and a fresh read afterwards shows the earlier values still in place. Steps that
// later ones depend on use ASSERT, so a failed init or set ends the test there.
SYSTEMS_Rec settingsRow(const fs::path& folder) {
  Company c = loadCompany(folder);
  connectCompany(c);
  EXPECT_TRUE(OPEN(SYSTEMS)) << ERROR();
  // SET on the key starts at the beginning of the record id order, so the NEXT below reads the
  // first settings row into the shared buffer SYS.
  SET(SYS.KEYRECORDID);
  EXPECT_TRUE(NEXT(SYSTEMS));
  // The copy is taken while SYS still holds the row, so a caller's earlier result is not altered
  // when a later call reads into the same buffer.
  const SYSTEMS_Rec s = SYS;
  CLOSE(SYSTEMS);
  db::closeConnection();
  return s;
}

TEST(CompanyCommand, SetsThePrintFormsAndTheCardProcessorTheWindowsRead) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), "Harbor-Ridge-2025!");
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--password-file", pw.string()}).exitCode, 0);

  const auto set = testing::runCorvane({"company", "set", dir.string(), "--order-format", "Vessmont",
                                        "--invoice-format", "13405", "--card-processor", "2"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_THAT(set.out, HasSubstr("order format: Vessmont"));
  EXPECT_THAT(set.out, HasSubstr("card processor: 2 (the second)"));
  // The printed text alone would not show that the values were stored, so the row is read back as
  // well.
  SYSTEMS_Rec s = settingsRow(dir);
  EXPECT_EQ(s.SalesOrderFormat.clip(), "Vessmont");
  EXPECT_EQ(s.InvoiceFormat.clip(), "13405");
  EXPECT_EQ(s.CreditCardSystem, 2);

  // Refused: an unknown code, a designed form without its file, a processor that is not there.
  const struct {
    // Only the options that differ are kept here; the loop puts the command, its verb and the
    // folder in front of them.
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"--invoice-format", "13999"}, "no invoice format \"13999\""},
      {{"--quote-format", "ZazaDivov"}, "--quote-form"},
      {{"--card-processor", "3"}, "0, 1 or 2"},
      {{"--order-format", "Vessmont;rm"}, "no order format"},
  };
  // Each case is a whole command of its own, for example company set, the folder, --card-processor
  // 3, where 3 is one past the highest number accepted. EXPECT rather than ASSERT lets the
  // remaining cases run when one fails, and the expected message labels the failure.
  for (const auto& r : refused) {
    std::vector<std::string> args{"company", "set", dir.string()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const auto out = testing::runCorvane(args);
    EXPECT_NE(out.exitCode, 0) << r.says;
    EXPECT_THAT(out.err, HasSubstr(r.says));
  }
  // One read after all the refusals is enough, since none of them may change the row: the order
  // format is still the one set above, the quote format was never set, and the processor is 2 and
  // not 3.
  s = settingsRow(dir);
  EXPECT_EQ(s.SalesOrderFormat.clip(), "Vessmont");
  EXPECT_EQ(s.QuoteFormat.clip(), "");
  EXPECT_EQ(s.CreditCardSystem, 2);

  // A designed form with its file is taken, and shown.
  const auto designed = testing::runCorvane(
      {"company", "set", dir.string(), "--quote-format", "ZazaDivov", "--quote-form", "Quote.frm"});
  ASSERT_EQ(designed.exitCode, 0) << designed.err;
  // A separate show run has only the stored settings to go by, so this proves that the form's file
  // name was kept along with the format.
  EXPECT_THAT(testing::runCorvane({"company", "show", dir.string()}).out,
              HasSubstr("quote format: ZazaDivov (form Quote.frm)"));
}

// A company made without the sample has none of the drawer's accounts and none of the
// control accounts: the command refuses them until the ledger holds them, then sets each of the
// fifteen, shows them, clears one with "", and refuses an account longer than the settings hold,
// changing nothing.
TEST(CompanyCommand, SetsTheDrawersAccountsAndTheControlAccounts) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), "Harbor-Ridge-2025!");
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--password-file", pw.string()}).exitCode, 0);
  const struct {
    const char* option;
    const char* shown;
    // A pointer to the settings member lets one loop check a different field for each option. Its
    // type admits only fields of 12 characters, the length the last refusal below relies on.
    Str<12> SYSTEMS_Rec::*field;
    const char* account;
  } accounts[] = {
      {"--transit-account", "transit account", &SYSTEMS_Rec::TransitAccount, "1005"},
      {"--cash-vault-account", "cash vault account", &SYSTEMS_Rec::CashVaultAccount, "1008"},
      {"--bank-deposit-account", "bank deposit account", &SYSTEMS_Rec::BankDepositAccount, "1010"},
      {"--ap-account", "accounts payable control account", &SYSTEMS_Rec::APAccount, "2000"},
      {"--subcontracts-payable-account", "subcontracts payable control account", &SYSTEMS_Rec::SubcontractsPayable, "2010"},
      {"--retention-payable-account", "retention payable control account", &SYSTEMS_Rec::RetentionPayable, "2020"},
      {"--ar-account", "accounts receivable control account", &SYSTEMS_Rec::ARAccount, "1201"},
      {"--retention-receivable-account", "retention receivable control account", &SYSTEMS_Rec::RetentionReceivable, "1210"},
      {"--labor-costs-account", "labor costs on open jobs control account", &SYSTEMS_Rec::LaborCostsOnOpenJobs, "1410"},
      {"--material-costs-account", "material costs on open jobs control account", &SYSTEMS_Rec::MaterialCostsOnOpenJobs, "1420"},
      {"--subcontract-costs-account", "subcontract costs on open jobs control account",
       &SYSTEMS_Rec::SubcontractCostsOnOpenJobs, "1430"},
      {"--equipment-costs-account", "equipment costs on open jobs control account", &SYSTEMS_Rec::EquipmentCostsOnOpenJobs, "1440"},
      {"--general-costs-account", "general costs on open jobs control account", &SYSTEMS_Rec::GeneralCostsOnOpenJobs, "1450"},
      {"--burden-costs-account", "burden costs on open jobs control account", &SYSTEMS_Rec::BurdenCostsOnOpenJobs, "1460"},
      {"--job-income-account", "job income on open jobs control account", &SYSTEMS_Rec::JobIncomeOnOpenJobs, "2500"},
  };
  const auto shown = testing::runCorvane({"company", "show", dir.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("transit account: none"));
  // The same arguments are used twice, refused first and accepted later, so the accounts added in
  // between are the only difference. They come to 33: three leading words and fifteen pairs of
  // option and account.
  std::vector<std::string> args{"company", "set", dir.string()};
  for (const auto& a : accounts) {
    args.push_back(a.option);
    args.push_back(a.account);
  }
  // The new company's ledger holds none of them but 1010: refused, nothing set.
  const auto early = testing::runCorvane(args);
  EXPECT_NE(early.exitCode, 0);
  EXPECT_THAT(early.err, HasSubstr("There is no account"));
  EXPECT_EQ(settingsRow(dir).TransitAccount.clip(), "");
  for (const auto& a : accounts) {
    // Init has already put 1010 in the ledger, so only the other fourteen are added.
    if (std::string_view(a.account) == "1010") continue;
    const std::string_view option(a.option);
    const bool receivable = option == "--ar-account" || option == "--retention-receivable-account";
    // The receivable test comes first because those two accounts also begin with 1. So 1201 gets
    // R, 2500 gets L from its first digit, and 1005 gets A.
    const std::string type = receivable ? "R" : a.account[0] == '2' ? "L" : "A";
    const auto added = testing::runCorvane({"account", "add", dir.string(), a.account, "--description", std::string("Account ") + a.account, "--type", type});
    // With even one account missing, the set below would be refused, so the test stops here and
    // names the cause.
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  const auto set = testing::runCorvane(args);
  ASSERT_EQ(set.exitCode, 0) << set.err;
  SYSTEMS_Rec s = settingsRow(dir);
  for (const auto& a : accounts) {
    // Every account number in the table is different, so a value stored in the wrong field shows
    // up here.
    EXPECT_EQ((s.*a.field).clip(), a.account) << a.option;
    EXPECT_THAT(set.out, HasSubstr(std::string(a.shown) + ": " + a.account)) << a.option;
  }

  // The vault account holds 1008 at this point, so the empty value has something to clear.
  const auto cleared = testing::runCorvane({"company", "set", dir.string(), "--cash-vault-account", ""});
  ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_THAT(cleared.out, HasSubstr("cash vault account: none"));
  // This account has 14 characters, two more than the field holds. Cut to 12 it would be stored as
  // 1005-0000-00, which the check for 1005 below would catch.
  const auto refused = testing::runCorvane({"company", "set", dir.string(), "--transit-account", "1005-0000-0001"});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_THAT(refused.err, HasSubstr("at most 12 characters"));
  s = settingsRow(dir);
  EXPECT_EQ(s.TransitAccount.clip(), "1005");
  EXPECT_EQ(s.CashVaultAccount.clip(), "");
}

// Reads the stored hash by a typed query into a local row, without the shared buffer the settings
// helper uses. An empty result means that no system password is set.
std::string systemPasswordHashOf(const fs::path& folder) {
  Company c = loadCompany(folder);
  connectCompany(c);
  CONTROL_Rec row;
  CLEAR(row);
  // The first callback leaves the cleared row as it is and the second accepts every row, so the
  // query takes the first one in record id order.
  EXPECT_TRUE(db::first(row, &CONTROL_Rec::KEYRECORDID, [](CONTROL_Rec&) {}, [](const CONTROL_Rec&) { return true; }));
  db::closeConnection();
  return row.PasswordHash.clip();
}

// A new company has no system password; the administrator sets it with the company command
// from a file or standard input (the terminal when neither is given), never from the command
// line. It is kept as a salted hash of its upper-cased text, so any letter case opens a
// restricted batch; `show` says only whether it is set; what the command refuses changes
// nothing.
TEST(CompanyCommand, SetsTheSystemPasswordFromAFileOrStandardInputAndShowsOnlyThatItIsSet) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), "Harbor-Ridge-2025!");
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--password-file", pw.string()}).exitCode, 0);
  EXPECT_THAT(testing::runCorvane({"company", "show", dir.string()}).out, HasSubstr("system password: not set"));
  EXPECT_EQ(systemPasswordHashOf(dir), "") << "init leaves it unset";

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    const char* says;
  } refused[] = {
      {"on the command line", {"--system-password=Tideline Override"}, "", "unknown option --system-password"},
      {"a source without the option", {"--password-stdin"}, "Tideline Override\n", "add --system-password"},
      {"two sources", {"--system-password", "--password-stdin", "--password-file", pw.string()}, "Tideline Override\n",
       "one way"},
      {"too short", {"--system-password", "--password-stdin"}, "harbor\n", "at least 8 characters"},
      {"no terminal to ask on", {"--system-password"}, "", "There is no terminal"},
      {"shown, not set", {"--system-password", "--password-stdin"}, "Tideline Override\n", "company show takes only"},
  };
  for (const auto& r : refused) {
    // The case's name also picks the verb, so the text compared here must match the table exactly.
    // Were the two to differ, the last case would run set with a valid password and succeed.
    std::vector<std::string> args{"company", std::string(r.name) == "shown, not set" ? "show" : "set", dir.string()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const auto out = testing::runCorvane(args, r.input);
    EXPECT_NE(out.exitCode, 0) << r.name;
    EXPECT_THAT(out.err, HasSubstr(r.says)) << r.name;
  }
  // The hash was empty before the loop, so one check covers all six refusals.
  EXPECT_EQ(systemPasswordHashOf(dir), "") << "nothing refused was kept";

  const auto fromStdin =
      testing::runCorvane({"company", "set", dir.string(), "--system-password", "--password-stdin"}, "Tideline Override\n");
  ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  EXPECT_THAT(fromStdin.out, HasSubstr("system password: set"));
  // Both streams are searched, and for the first word only, so that even part of the password
  // being echoed fails the test.
  EXPECT_THAT(fromStdin.out + fromStdin.err, ::testing::Not(HasSubstr("Tideline")));
  std::string hash = systemPasswordHashOf(dir);
  EXPECT_TRUE(crypto::verifySystemPassword(hash, "tideline override"));
  EXPECT_TRUE(crypto::verifySystemPassword(hash, "TIDELINE OVERRIDE"));
  // One extra letter at the end must fail, which shows that the match ignores letter case but not
  // length.
  EXPECT_FALSE(crypto::verifySystemPassword(hash, "Tideline Overrides"));
  // The company's files are searched for the password as typed and, on the next line, in the
  // upper-cased form the hash is made from, since either could have been written out.
  EXPECT_TRUE(testing::filesContaining(dir, "Tideline Override").empty());
  EXPECT_TRUE(testing::filesContaining(dir, "TIDELINE OVERRIDE").empty());

  const fs::path file = testing::writePasswordFile(tmp.path(), "Second Override 2");
  const auto fromFile = testing::runCorvane({"company", "set", dir.string(), "--system-password", "--password-file", file.string()});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // The hash must be read again here, as the variable still holds the one made from standard
  // input.
  hash = systemPasswordHashOf(dir);
  EXPECT_TRUE(crypto::verifySystemPassword(hash, "second override 2"));
  // The earlier password no longer verifies, so the second one replaced it and was not kept beside
  // it.
  EXPECT_FALSE(crypto::verifySystemPassword(hash, "Tideline Override"));
  EXPECT_THAT(testing::runCorvane({"company", "show", dir.string()}).out, HasSubstr("system password: set"));
}

}  // namespace
}  // namespace crv::host
