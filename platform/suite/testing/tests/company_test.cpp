/*
 * Lets one test company go out of scope and makes a second of the same name, to check that each
 * starts as an empty copy and that the destructor removes the folder and blanks the globals.
 */
#include "platform/suite/testing/company.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"

namespace crv {
namespace {

TEST(TestCompany, EachCompanyStartsEmptyWithEveryTableAndLeavesNothingBehind) {
  std::string firstDir;
  {
    TestCompany company("testcompany");
    firstDir = company.dir();
    EXPECT_EQ(DATAPATH.clip(), company.dir());
    EXPECT_EQ(USERID.clip(), "ABC");
    EXPECT_EQ(company.count("ARCUST"), 0);
    EXPECT_EQ(company.count("GLMASTER"), 0);
    TestCompany::add(ARCUST, [] { ARC.CustomerName = "Acme Builders"; });
    EXPECT_GT(ARC.CustomerID, 0) << "the autoinc key is numbered";
    company.exec("UPDATE \"ARCUST\" SET \"Active\" = 1");
    EXPECT_EQ(company.count("ARCUST", "\"Active\" = 1"), 1);
    // Set on purpose and not reset here: the destructor has to blank it.
    ReportFilter = "left over";
  }
  EXPECT_FALSE(std::filesystem::exists(firstDir));
  EXPECT_EQ(ReportFilter.clip(), "");
  EXPECT_EQ(DATAPATH.clip(), "");

  TestCompany next("testcompany");
  EXPECT_NE(next.dir(), firstDir);
  EXPECT_EQ(next.count("ARCUST"), 0) << "a copy of the empty company, not of the last one";
  // A failing statement must throw, so that a test's own wrong SQL cannot pass unnoticed.
  EXPECT_THROW(next.exec("SELECT * FROM \"NOSUCHTABLE\""), std::runtime_error);
}

}  // namespace
}  // namespace crv
