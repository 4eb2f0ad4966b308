/*
 * Exercises option parsing, the approval rules and the file writing by calling the functions
 * directly, without starting the program. Both tests build their arguments with line, which names
 * no result file, so a test that wants one adds -ac itself.
 */
#include "platform/components/cards/cardprogram/cardprogram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using namespace crv::cards;

std::vector<std::string> line(const char* kind, const char* amount, const char* profile = nullptr) {
  // The PO number holds a line break on purpose: written as it stands, it would start a second
  // line in the result file.
  std::vector<std::string> a{"-aa:/set/CIPSetup.xml", std::string("-ab:") + kind, "-ad:txt",
                             std::string("-be:") + amount, "-bj:Pat Lee", "-bl:CashCustomer",
                             "-bm:PO 7\nInjected: 1", "-br:INV-9"};
  if (profile) a.push_back(std::string("-bs:") + profile);
  return a;
}

TEST(CardProgram, ApprovesDeclinesAndNeverWritesMoreThanTheLastFour) {
  struct Case {
    const char *kind, *amount, *profile, *result, *approved, *last4;
  };
  // The profile "90210" shows that the last four come from the stored profile, "0210", and not
  // from the default "1111".
  const Case cases[] = {
      {"CreditSale", "1234.50", nullptr, "APPROVED", "1234.50", "1111"},
      {"CreditSale", "20.13", nullptr, "DECLINED", "0.00", "1111"},
      {"CreditSale", "0.00", nullptr, "DECLINED", "0.00", "1111"},
      {"CreditSale", "15.00", "90210", "APPROVED", "15.00", "0210"},
      {"GenericVoid", "0.00", nullptr, "APPROVED", "0.00", "1111"},
      {"Refund", "5.00", nullptr, "DECLINED", "0.00", "1111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.amount);
    const auto v = cardProgramResult(cardProgramOptions(line(c.kind, c.amount, c.profile)));
    ASSERT_EQ(v.size(), 26u);
    EXPECT_EQ(v[0], c.result);
    EXPECT_EQ(v[4], c.approved);
    EXPECT_EQ(v[25], c.last4);
    EXPECT_EQ(v[8], std::string("XXXXXXXXXXXX") + c.last4);
    // A reference must be present exactly when the result is approved.
    EXPECT_EQ(v[3].empty(), std::string(c.result) != "APPROVED");
    EXPECT_EQ(v[19], "PO 7 Injected: 1") << "a value never breaks its line";
  }
}

TEST(CardProgram, WritesTheResultFileWholeOrReportsWhyNot) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("cipcmd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "cipout.txt").string();
  auto args = line("CreditSale", "99.99");
  args.push_back("-ac:" + out);
  EXPECT_EQ(runCardProgram(args), 0);
  std::ifstream in(out);
  std::string l;
  std::vector<std::string> lines;
  while (std::getline(in, l)) lines.push_back(l);
  ASSERT_EQ(lines.size(), 26u);
  // getline removes only the line feed, so the carriage return of each "\r\n" ending is still
  // there.
  EXPECT_EQ(lines[0], "Result: APPROVED\r");
  EXPECT_EQ(lines[4], "ApprovedAmount: 99.99\r");
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));

  EXPECT_EQ(runCardProgram(line("CreditSale", "1.00")), 2) << "no result file named";
  auto bad = line("CreditSale", "1.00");
  // The folder "missing" is never created, so opening the temporary file fails and the answer is
  // 3.
  bad.push_back("-ac:" + (dir / "missing" / "cipout.txt").string());
  EXPECT_EQ(runCardProgram(bad), 3);
  std::filesystem::remove_all(dir);
}

}  // namespace
