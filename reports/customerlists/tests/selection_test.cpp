// Which customers a customer list format selects, and the parameter lines that describe it,
// read from the name listing's PDF.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frame/formats/analysiskit.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/customerreport.h"
#include "reports/customerlists/customerselection.h"
#include "reports/customerlists/tests/customerlist_company.h"

namespace crv::ar::customers {
namespace {

using testing::CustomerListCompany;

// Prints the customer name listing for small made-up companies and checks, in the text of the PDF,
// who was selected and how the selection is described. A print test adds customers, stores a
// format whose ARL fields a lambda fills in, then prints and searches the text. The long list test
// calls parameterLines on a format built in memory, and the last two tests check text and ordering
// helpers without a company.
constexpr const char* kPdf = "Customer List.pdf";

class Selection : public CustomerListCompany {
 protected:
  // A second listing in one test goes to the same PDF name, so tests keep the returned text, not
  // the file.
  std::string listing(Long format) {
    run(format, kPdf, [] { PrintARCustName(); });
    return text(kPdf);
  }
  // A substring search in which case counts: Brown is also found inside Brownell.
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

// Both ends belong to the range, and Brownell sorts after Brown. Number bounds of 4 to 4 would
// pick Brownell alone, so its absence also shows that they went unread.
TEST_F(Selection, ANameRangeEndsAtTheFirstNameAboveItsEnd) {
  addCustomer(1, "Adams");
  addCustomer(2, "Baker");
  addCustomer(3, "Brown");
  addCustomer(4, "Brownell");
  const std::string t = listing(addFormat([] {
    ARL.PrintOrder = "N";
    ARL.SelectedCustomers = 1;
    ARL.NameFrom = "Baker";
    ARL.NameTo = "Brown";
    ARL.CustomerFrom = 4;  // number bounds are not read when sorting by name
    ARL.CustomerTo = 4;
  }));
  EXPECT_TRUE(has(t, "Baker")) << t;
  // The blank or line end is needed, since Brown alone would also match Brownell.
  EXPECT_TRUE(has(t, "Brown\n") || has(t, "Brown ")) << t;
  EXPECT_FALSE(has(t, "Adams"));
  EXPECT_FALSE(has(t, "Brownell"));
  EXPECT_TRUE(has(t, "Sort by Customer Name"));
  EXPECT_TRUE(has(t, "Customers from Baker to Brown"));
}

// Names are read in folded order: a name in lower case among them does not end the range early.
TEST_F(Selection, ANameRangeIgnoresCaseAtItsEndAsAtItsStart) {
  addCustomer(1, "Adams");
  addCustomer(2, "baker & sons");
  addCustomer(3, "Brown");
  addCustomer(4, "carter");
  addCustomer(5, "Dunn");
  const std::string t = listing(addFormat([] {
    ARL.PrintOrder = "N";
    ARL.SelectedCustomers = 1;
    // By plain character codes, carter sorts after CARTER and would be lost. Folded, it equals the
    // upper end and stays.
    ARL.NameFrom = "a";
    ARL.NameTo = "CARTER";
  }));
  for (const char* name : {"Adams", "baker & sons", "Brown", "carter"}) EXPECT_TRUE(has(t, name)) << name << "\n" << t;
  EXPECT_FALSE(has(t, "Dunn"));
}

// Taken literally, 100 to 0 would select nobody. The parameter line still prints the 0 as entered.
TEST_F(Selection, ANumberRangeWithToZeroHasNoUpperEnd) {
  addCustomer(50, "Fifty Builders");
  addCustomer(100, "Hundred Roofing");
  addCustomer(150, "Cedar Glass");
  const std::string t = listing(addFormat([] {
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = 100;
    ARL.CustomerTo = 0;
  }));
  EXPECT_FALSE(has(t, "Fifty Builders")) << t;
  EXPECT_TRUE(has(t, "Hundred Roofing")) << t;
  EXPECT_TRUE(has(t, "Cedar Glass")) << "the other receivables reports read To 0 as no end";
  EXPECT_TRUE(has(t, "Customers from 100 to 0"));
}

TEST_F(Selection, PickedCustomersMailingListAndInactive) {
  addCustomer(1, "Acme Builders");
  addCustomer(2, "Cedar Glass", [] { ARC.Active = 0; });
  addCustomer(3, "Delta Paving", [] { ARC.MailingList = 0; });
  addCustomer(4, "Echo Masonry");
  addCustomer(5, "Foxtrot Steel");
  // A value of 2 selects the picked numbers, where 1 selects a range. Customers 2 and 3 print
  // although one is inactive and the other is off the mailing list.
  const Long picked = addFormat([] { ARL.SelectedCustomers = 2; });
  for (Long id : {1, 2, 3, 4}) addPick(picked, id);
  std::string t = listing(picked);
  for (const char* name : {"Acme Builders", "Cedar Glass", "Delta Paving", "Echo Masonry"}) EXPECT_TRUE(has(t, name)) << name;
  EXPECT_FALSE(has(t, "Foxtrot Steel"));
  EXPECT_TRUE(has(t, "Customers: 1 2 3 4")) << t;

  // The field names do not tell their use here: ChangeOrders at 1 leaves out inactive customers,
  // NonJob at 1 those off the mailing list.
  t = listing(addFormat([] {
    ARL.ChangeOrders = 1;
    ARL.NonJob = 1;
  }));
  EXPECT_TRUE(has(t, "Acme Builders"));
  EXPECT_FALSE(has(t, "Cedar Glass")) << "inactive";
  EXPECT_FALSE(has(t, "Delta Paving")) << "not on the mailing list";

  t = listing(addFormat([] { ARL.NonJob = 2; }));
  EXPECT_TRUE(has(t, "Delta Paving")) << "only exactly 1 asks for the mailing list";
  EXPECT_TRUE(has(t, "Cedar Glass"));
}

TEST_F(Selection, UserDefinedConditionsCompareWholeValuesWithoutCase) {
  TestCompany::add(USERDEF, [] {
    USD.File = "ARCust";
    USD.U11 = "Colour";
  });
  addCustomer(1, "Red Roofing", [] { ARC.UD11 = "RED"; });
  addCustomer(2, "Wine Cellars", [] { ARC.UD11 = "Red wine"; });
  addCustomer(3, "Blue Paint", [] { ARC.UD11 = "blue"; });
  const Long f = addFormat();
  addCondition(f, 11, "red");
  addCondition(f, 16, "ignored");
  const std::string t = listing(f);
  EXPECT_TRUE(has(t, "Red Roofing")) << t;
  EXPECT_FALSE(has(t, "Wine Cellars"));
  EXPECT_FALSE(has(t, "Blue Paint"));
  EXPECT_TRUE(has(t, "Customer User Defined: Colour = red"));

  // Both conditions must hold, and UD11 cannot equal red and blue at once. The first listing used
  // the same PDF name, so its file must be gone for the check below to pass.
  const Long none = addFormat();
  addCondition(none, 11, "red");
  addCondition(none, 11, "blue");
  run(none, kPdf, [] { PrintARCustName(); });
  EXPECT_FALSE(std::ifstream(pdfPath(kPdf)).good()) << "two values of one field select nobody: no pages";
}

TEST_F(Selection, ParameterLinesOfALongListAreCutAtABlank) {
  CustomerFormat f;
  f.row.PrintOrder = "I";
  f.row.SelectedCustomers = 2;
  f.row.ReportTitle = "Picked";
  // Thirty numbers of five digits with their blanks need about 180 characters, so the line is cut
  // to at most 100 and ends in three dots.
  for (Long id = 10000; id < 10030; ++id) f.picks.customers.push_back(id);
  for (int i = 0; i < 16; ++i) f.picks.conditions.push_back({false, 0, "x"});
  const std::vector<std::string> lines = parameterLines(f);
  ASSERT_EQ(lines.size(), 14u) << "lines after the 14th are dropped";
  EXPECT_EQ(lines[0], "Accounts Receivable > Reports > Customer Lists");
  EXPECT_EQ(lines[1], "Report Title: Picked");
  EXPECT_EQ(lines[2], "Sort by Customer Number");
  EXPECT_LE(lines[3].size(), 100u);
  EXPECT_EQ(lines[3].substr(lines[3].size() - 3), "...");
  EXPECT_EQ(lines[3].rfind("Customers: 10000 10001", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "Customer User Defined:");
}

// A name is split at its first semicolon and the halves change places, so A;B;C gives B;C A. An
// empty first half leaves a blank at the end, hence the rtrim. Labels put two blanks before the
// zip and keep them even when city and state are empty; the listing uses one and drops it then.
TEST(CustomerTexts, NamesAndCityLines) {
  EXPECT_EQ(printedName("Roofing;Alpha"), "Alpha Roofing");
  EXPECT_EQ(printedName("A;B;C"), "B;C A");
  EXPECT_EQ(printedName("Acme Builders"), "Acme Builders");
  EXPECT_EQ(rtrim(printedName(";Roofing")), "Roofing");
  EXPECT_EQ(labelCityLine("Dover", "DE", "19901"), "Dover, DE  19901");
  EXPECT_EQ(labelCityLine("", "DE", "19901"), "DE  19901");
  EXPECT_EQ(labelCityLine("Dover", "", "19901"), "Dover,   19901");
  EXPECT_EQ(labelCityLine("", "", "19901"), "  19901");
  EXPECT_EQ(listingCityLine("Dover", "DE", "19901"), "Dover, DE 19901");
  EXPECT_EQ(listingCityLine("", "DE", "19901"), "DE 19901");
  EXPECT_EQ(listingCityLine("", "", "19901"), "19901");
}

// Items run down the columns but are returned row by row, counted from zero. The first columns
// take the remainder: 7 items in 3 columns stand as 1 2 3, 4 5 and 6 7, so the rows read 1 4 6, 2
// 5 7 and 3.
TEST(CustomerTexts, NewspaperOrder) {
  auto oneBased = [](int n, int c) {
    std::string s;
    for (int i : newspaperOrder(n, c)) s += std::to_string(i + 1) + " ";
    return s;
  };
  EXPECT_EQ(oneBased(7, 3), "1 4 6 2 5 7 3 ");
  EXPECT_EQ(oneBased(8, 3), "1 4 7 2 5 8 3 6 ");
  EXPECT_EQ(oneBased(4, 3), "1 3 4 2 ");
  EXPECT_EQ(oneBased(9, 3), "1 4 7 2 5 8 3 6 9 ");
  EXPECT_EQ(oneBased(5, 2), "1 4 2 5 3 ");
  EXPECT_EQ(oneBased(1, 3), "1 ");
  EXPECT_EQ(oneBased(2, 3), "1 2 ");
}

}  // namespace
}  // namespace crv::ar::customers
