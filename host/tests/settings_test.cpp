// `corvane company` through the real program: the print forms and the card processor the
// windows read are set and shown, and what the command refuses leaves the settings as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/company.h"
#include "host/tests/host_fixture.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::host {
namespace {

using ::testing::HasSubstr;

SYSTEMS_Rec settingsRow(const fs::path& folder) {
  Company c = loadCompany(folder);
  connectCompany(c);
  EXPECT_TRUE(OPEN(SYSTEMS)) << ERROR();
  SET(SYS.KEYRECORDID);
  EXPECT_TRUE(NEXT(SYSTEMS));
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
  SYSTEMS_Rec s = settingsRow(dir);
  EXPECT_EQ(s.SalesOrderFormat.clip(), "Vessmont");
  EXPECT_EQ(s.InvoiceFormat.clip(), "13405");
  EXPECT_EQ(s.CreditCardSystem, 2);

  // Refused: an unknown code, a designed form without its file, a processor that is not there.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"--invoice-format", "13999"}, "no invoice format \"13999\""},
      {{"--quote-format", "ZazaDivov"}, "--quote-form"},
      {{"--card-processor", "3"}, "0, 1 or 2"},
      {{"--order-format", "Vessmont;rm"}, "no order format"},
  };
  for (const auto& r : refused) {
    std::vector<std::string> args{"company", "set", dir.string()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const auto out = testing::runCorvane(args);
    EXPECT_NE(out.exitCode, 0) << r.says;
    EXPECT_THAT(out.err, HasSubstr(r.says));
  }
  s = settingsRow(dir);
  EXPECT_EQ(s.SalesOrderFormat.clip(), "Vessmont");
  EXPECT_EQ(s.QuoteFormat.clip(), "");
  EXPECT_EQ(s.CreditCardSystem, 2);

  // A designed form with its file is taken, and shown.
  const auto designed = testing::runCorvane(
      {"company", "set", dir.string(), "--quote-format", "ZazaDivov", "--quote-form", "Quote.frm"});
  ASSERT_EQ(designed.exitCode, 0) << designed.err;
  EXPECT_THAT(testing::runCorvane({"company", "show", dir.string()}).out,
              HasSubstr("quote format: ZazaDivov (form Quote.frm)"));
}

}  // namespace
}  // namespace crv::host
