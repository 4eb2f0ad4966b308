// The shared rules of the statements: the run's subject, the address test, the statement
// name, the aging bands and the split of a designer form's path.
#include <gtest/gtest.h>

#include "reports/statements/statementcore.h"
#include "reports/statements/statementdesigner.h"
#include "reports/statements/statements.h"

namespace crv::ar {
namespace {

// Pins three rules of statementSubject: the placeholder is matched in any letter case, only its
// first occurrence is replaced, and the company's trailing blanks are dropped before it goes in. A
// subject without a placeholder comes back as it was.
TEST(StatementRules, SubjectTakesTheCompanyNameForItsFirstPlaceholderInAnyCase) {
  struct Case {
    const char* subject;
    const char* company;
    const char* want;
  } cases[] = {
      {"Statement from [Company] for you", "Acme Ltd  ", "Statement from Acme Ltd for you"},
      {"[COMPANY] and [company]", "Acme", "Acme and [company]"},
      {"Your monthly statement", "Acme", "Your monthly statement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    const std::string got = statementSubject(c.subject, c.company);
    EXPECT_EQ(got, c.want);
  }
  // "Statement: " takes 11 characters, so a name of 60 would make 71; the cut at 70 leaves 59 of
  // its letters.
  EXPECT_EQ(statementSubject("Statement: [company]", std::string(60, 'N')), "Statement: " + std::string(59, 'N'))
      << "cut at 70";
}

// The table fixes the last label of the domain at letters only: 2, 3 and 4 of them pass ("uk",
// "com", "info"), while 1 and 7 fail. Trailing blanks are accepted, but a blank inside, a display
// name, a second address or a line break is refused, so an address cannot bring a further mail
// header with it.
TEST(StatementRules, AddressesMustBeOnePlainAddressWithADottedDomain) {
  struct Case {
    const char* address;
    bool valid;
  } cases[] = {
      {"ap@acme.com", true},          {"A.P-Dept_1@mail.acme.info  ", true}, {"", false},
      {"ap.acme.com", false},         {"ap@acmecom", false},                 {"ap@acme.c", false},
      {"ap@acme.company", false},     {"ap@acme.com,boss@acme.com", false},  {"ap@acme.com;x@y.com", false},
      {"Bob <ap@acme.com>", false},   {"ap@acme.com\r\nBcc: x@y.com", false}, {"ap @acme.com", false},
      {"ap@mail.acme.co.uk", true},   {"ap@@acme.com", false},               {"@acme.com", false},
      {"ap@.com", false},             {"ap@acme.c0m", false},                {"ap@acme.com.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(validStatementAddress(c.address), c.valid) << c.address;
}

// The part after the semicolon goes first, trimmed of its blanks. The joining space stays even
// when nothing stands before the semicolon, hence "Acme " with its trailing blank.
TEST(StatementRules, NamesStoredLastNameFirstPrintFirstNameFirst) {
  EXPECT_EQ(statementName("Builders;Northside"), "Northside Builders");
  EXPECT_EQ(statementName("Builders;  Northside  "), "Northside Builders");
  EXPECT_EQ(statementName("Acme Ltd"), "Acme Ltd");
  EXPECT_EQ(statementName(";Acme"), "Acme ");
}

TEST(StatementRules, AgingBandsCountWholeDaysBeforeTheDate) {
  // Each band includes its upper limit: 30 days past due is still band 1 and 31 opens band 2. Band
  // 0 has no caption, so captions[0] belongs to band 1.
  statement::AgingDays d;  // 30, 60, 90
  const Date t = 80000;
  EXPECT_EQ(statement::agingBand(t, t, d), 0) << "due today is current";
  EXPECT_EQ(statement::agingBand(t + 5, t, d), 0);
  EXPECT_EQ(statement::agingBand(t - 1, t, d), 1);
  EXPECT_EQ(statement::agingBand(t - 30, t, d), 1);
  EXPECT_EQ(statement::agingBand(t - 31, t, d), 2);
  EXPECT_EQ(statement::agingBand(t - 90, t, d), 3);
  EXPECT_EQ(statement::agingBand(t - 91, t, d), 4);
  const auto captions = statement::bandCaptions(d);
  EXPECT_EQ(captions[0], "1 to 30 Days");
  EXPECT_EQ(captions[1], "31 to 60 Days");
  EXPECT_EQ(captions[2], "61 to 90 Days");
  EXPECT_EQ(captions[3], "Over 90 Days");
  // Choice 9 takes whatever is past due, so one day late is in and due today is out. Choice 5 has
  // no upper end unless the last argument is true.
  EXPECT_TRUE(statement::inAgingRange(9, t - 1, t, d, false));
  EXPECT_FALSE(statement::inAgingRange(9, t, t, d, false));
  EXPECT_TRUE(statement::inAgingRange(5, t - 500, t, d, false));
  EXPECT_FALSE(statement::inAgingRange(5, t - 500, t, d, true)) << "the work file's fifth period ends at N5";
}

// Days past due count from the due date, or from the invoice's date when it was saved without
// one (a customer without terms owes at once); never from day 0.
TEST(StatementRules, DaysPastDueCountFromTheDueDateOrElseTheInvoicesDate) {
  // A fixed day number keeps the cases independent of the day the test runs.
  const Date t = 80000;
  struct Case {
    const char* what;
    Long due, dated;
    Decimal balance;
    int days;
  };
  const Case cases[] = {
      {"due 10 days ago", t - 10, t - 40, Decimal(100), 10},
      {"not yet due", t + 5, t - 25, Decimal(100), 0},
      {"due today", t, t - 30, Decimal(100), 0},
      {"paid", t - 10, t - 40, Decimal(0), 0},
      {"no due date: from its date", 0, t - 42, Decimal(100), 42},
      {"no due date, dated today", 0, t, Decimal(100), 0},
      {"no due date, paid", 0, t - 42, Decimal(0), 0},
      {"neither date", 0, 0, Decimal(100), 0},
  };
  // With neither date the answer must be 0, where counting from day 0 would give 80000; a zero
  // balance gives 0 however old the dates are.
  for (const Case& c : cases)
    EXPECT_EQ(statement::daysPastDue(Date(c.due), Date(c.dated), t, c.balance), c.days) << c.what;
}

// The search path keeps its closing separator, so path and file name joined give the input again.
// Either slash counts, and a bare file name leaves the path empty.
TEST(StatementRules, DesignerFormPathSplitsAtItsLastFolderSeparator) {
  EXPECT_EQ(designerFileParts("C:\\Forms\\Statement.frb").searchPath, "C:\\Forms\\");
  EXPECT_EQ(designerFileParts("C:\\Forms\\Statement.frb").fileName, "Statement.frb");
  EXPECT_EQ(designerFileParts("/data/forms/Statement.frb").searchPath, "/data/forms/");
  EXPECT_EQ(designerFileParts("Statement.frb").searchPath, "");
  EXPECT_EQ(designerFileParts("Statement.frb").fileName, "Statement.frb");
}

}  // namespace
}  // namespace crv::ar
