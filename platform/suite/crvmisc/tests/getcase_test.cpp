/*
 * Checks GETCASE, which both stores and reads a user's capitals choice for a field through a
 * single text key. The first three characters are the command, 000 to read or CAP, UPR or DEF to
 * store, and the rest is the field name. Choices are kept in the CASEOPTION table under the
 * current USERID, and a blank answer means that there is none.
 */
#include "platform/suite/crvmisc/getcase.h"

#include <gtest/gtest.h>

#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/tests/company.h"

namespace {

using namespace crv;

TEST(GetCase, StoresAndReadsEachUsersChoicePerField) {
  crvtest::TempCompany company;
  EXPECT_EQ(GETCASE("000ARC:CustomerName"), "") << "nothing stored yet: the form's default";

  // A storing call answers with the choice it has just stored.
  EXPECT_EQ(GETCASE("CAPARC:CustomerName"), "CAP");
  EXPECT_EQ(GETCASE("000ARC:CustomerName"), "CAP");
  EXPECT_EQ(GETCASE("UPRARC:CustomerName"), "UPR") << "a new choice replaces the old one";
  EXPECT_EQ(GETCASE("DEFReportTitle"), "DEF");

  struct Case {
    const char* key;
    const char* answer;
  };
  const Case reads[] = {
      {"000ARC:CustomerName", "UPR"},
      {"000arc:customername", "UPR"},      // names compare without regard to case
      {"000ReportTitle      ", "DEF"},     // a fixed-width key's trailing blanks do not count
      {"000ARC:City", ""},                 // another field has its own choice
      {"XYZARC:CustomerName", ""},         // not a command
      {"000", ""},
      {"", ""},
  };
  for (const Case& c : reads) EXPECT_EQ(GETCASE(c.key), c.answer) << c.key;

  // The two rows are ARC:CustomerName and ReportTitle; UPR took over the row that CAP had made.
  EXPECT_EQ(company.count("CASEOPTION"), 2) << "one row per user and field";
  EXPECT_EQ(GETCASE("XYZARC:City"), "");
  EXPECT_EQ(company.count("CASEOPTION"), 2) << "an unknown command stores nothing";

  // Kept in the company's database: a new connection, and another user.
  db::closeConnection();
  EXPECT_EQ(GETCASE("000ARC:CustomerName"), "UPR");
  USERID = "XYZ";
  EXPECT_EQ(GETCASE("000ARC:CustomerName"), "");
  // This choice by XYZ must not disturb the UPR that ABC reads again below.
  EXPECT_EQ(GETCASE("CAPARC:CustomerName"), "CAP");
  USERID = "ABC";
  EXPECT_EQ(GETCASE("000ARC:CustomerName"), "UPR");
}

TEST(GetCase, AnswersBlankWhenTheDatabaseCannotBeReached) {
  crvtest::TempCompany company;
  // SQLite does not create missing folders, so opening this database fails; the company's
  // destructor clears the setting afterwards.
  db::setDatabase("sqlite:/nonexistent-crv-folder/company.db");
  EXPECT_EQ(GETCASE("CAPReportTitle"), "") << "a choice not stored is not reported as stored";
  EXPECT_EQ(GETCASE("000ReportTitle"), "");
}

}  // namespace
