// What the import windows' lists show: the sources, a source's items as they are entered and
// moved, and the customer-number table filled through its form (in the order of the numbers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/importformat.h"
#include "exchange/tests/exchange_company.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/ui/script.h"

namespace exchangetest {
namespace {

using namespace crv;
using namespace crv::ui;

// The background of every cell of a list's rows, row by row, as the list shows them now.
std::vector<Color> shading(std::string_view list) {
  // The list is looked up in the window on top at the moment of the call, so this works only from
  // a run step of a script, while the window that holds the list is open.
  const Control& c = topWindow()[list];
  std::vector<Color> out;
  // Rows count from 1. The cells are laid end to end, so a list of two rows and four columns gives
  // eight colors, the first four of them row 1.
  for (int row = 1; row <= c.rowCount(); ++row)
    for (const Cell& cell : c.row(row).cells) out.push_back(cell.colors.bg);
  return out;
}

// Like shading, this reads the window on top and belongs in a run step.
std::vector<std::string> headers(std::string_view list) {
  const Control& c = topWindow()[list];
  std::vector<std::string> out;
  for (int n = 1; n <= c.columnCount(); ++n) out.push_back(c.column(n).header);
  return out;
}

// The run steps of a script execute inside runImport, between the presses around them. What they
// capture by reference has to live until runImport returns, as the locals of the tests do.
class ImportListsTest : public ::testing::Test {
 protected:
  Company company;
};

// Weekly is added before Records but shows after it, so the order is that of the titles and not of
// entry. The built-in source takes the first row without being added here.
TEST_F(ImportListsTest, SourcesShowByTitleEverySecondOneShadedHoweverOftenTheListIsDrawn) {
  for (const char* title : {"Weekly", "Records"})
    TestCompany::add(JCLIMITS, [&] {
      // The list picks its sources by this report name; a row without it would not show.
      JCL.Report = std::string(exchange::kImportReport);
      JCL.ReportTitle = title;
      JCL.Layout = "C00#00";
    });
  // One column, so one color for each of the three rows. The run step compares twice because
  // reading the rows must not flip the shading from one drawing to the next.
  const std::vector<Color> striped{COLOR::None, COLOR::BtnFace, COLOR::None};
  Script s;
  s.expectWindow("Import AR Invoices")
      .expectRows("?Sources", 3)
      .expectRow("?Sources", 1, {std::string(exchange::kExportedTitle)})
      .expectRow("?Sources", 2, {"Records"})
      .expectRow("?Sources", 3, {"Weekly"})
      .run([&] {
        EXPECT_EQ(headers("?Sources"), std::vector<std::string>{"Source"});
        EXPECT_EQ(shading("?Sources"), striped);
        EXPECT_EQ(shading("?Sources"), striped);
      })
      .press("?Close");
  runImport(s);
}

// A length over 99 is refused; the items entered show their number, length and start
// position, and follow a move; the layout is saved in the order shown.
TEST_F(ImportListsTest, ItemsShowTheirNumberLengthAndStartAndFollowAMove) {
  // Four columns to a row: the first four colors are row 1, the last four row 2.
  const std::vector<Color> striped{COLOR::None,    COLOR::None,    COLOR::None,    COLOR::None,
                                   COLOR::BtnFace, COLOR::BtnFace, COLOR::BtnFace, COLOR::BtnFace};
  Script s;
  // The refused length of 120 leaves the item window open, and 6 is typed into the same field. A
  // start position is one more than the lengths before it: the Invoice Number starts at 1 + 6 = 7.
  // Once it is moved to the top with its length of 10, it starts at 1 and the Customer ID at 11.
  // The shading stays with the row positions and does not travel with the items.
  s.expectWindow("Import AR Invoices").press("?Insert")
      .expectWindow("Adding an AR Invoice Import Source  (New)")
      .type("?JCL:ReportTitle", "Fixed")
      .choose("?JCL:PrintOrder", "Fixed Position")
      .press("?HInsert")
      .expectWindow("Changing an Import Item")
      .choose("?Contents", "Customer ID")
      .type("?Length", "120")
      .press("?OK")
      .expectMessage("The field length cannot be more than 99.", "Field Length", ICON::Exclamation)
      .answer(BUTTON::OK)
      .type("?Length", "6")
      .press("?OK")
      .expectWindow("Adding an AR Invoice Import Source  (New)")
      .press("?HInsert")
      .expectWindow("Changing an Import Item")
      .choose("?Contents", "Invoice Number")
      .type("?Length", "10")
      .press("?OK")
      .expectWindow("Adding an AR Invoice Import Source  (New)")
      .run([] {
        EXPECT_EQ(headers("?HeaderList"),
                  (std::vector<std::string>{"Field #", "Field Contents", "Length", "Start Position"}));
      })
      .expectRows("?HeaderList", 2)
      .expectRow("?HeaderList", 1, {"1", "Customer ID", "6", "1"})
      .expectRow("?HeaderList", 2, {"2", "Invoice Number", "10", "7"})
      .run([&] { EXPECT_EQ(shading("?HeaderList"), striped); })
      .pickRow("?HeaderList", 2)
      .press("?MoveTop")
      .expectRow("?HeaderList", 1, {"1", "Invoice Number", "10", "1"})
      .expectRow("?HeaderList", 2, {"2", "Customer ID", "6", "11"})
      .expectSelected("?HeaderList", 1)
      .run([&] { EXPECT_EQ(shading("?HeaderList"), striped); })
      .press("?OK")
      .expectWindow("Import AR Invoices")
      .press("?Close");
  runImport(s);
  JCLIMITS_Rec row;
  bool found = false;
  // The test does not know the number the new source was given, so it looks for the row by its
  // title.
  db::forAll(&JCLIMITS_Rec::KEYLIMITID, [&](const JCLIMITS_Rec& r) {
    if (r.ReportTitle.clip() == "Fixed") {
      row = r;
      found = true;
    }
  });
  ASSERT_TRUE(found);
  // The moved order is what was saved: the number with length 10, then the customer with length 6.
  // Nothing follows the marker because no detail items were entered.
  EXPECT_EQ(row.Layout.clip(), "#10C06###");
}

// Only a code and a number are typed, so the names shown must have been fetched from the customers
// 42 and 43. BAKER-1 is entered first but ends up second; ACME-7, the last one entered, is in row
// 1 and is the selected row.
TEST_F(ImportListsTest, CustomerNumbersShowTheCodeTheNumberAndTheCustomersName) {
  TestCompany::add(JCLIMITS, [&] {
    JCL.Report = std::string(exchange::kImportReport);
    JCL.ReportTitle = "Records";
    JCL.Layout = "C00#00";
  });
  Script s;
  s.expectWindow("Import AR Invoices")
      .pickRow("?Sources", "Records")
      .press("?Change")
      .expectWindow("UPDATEARINVIMPORT$QUICKWINDOW")
      .check("?JCL:SelectedJobs")
      .press("?EditTable")
      .expectWindow("Customer Numbers")
      .expectRows("?Browse:1", 0)
      .press("?Insert")
      .expectWindow("UPDATECUSTTABLE$QUICKWINDOW")
      .type("?PRTX:ImportCode", "BAKER-1")
      .type("?Number", "43")
      .press("?OK")
      .expectWindow("Customer Numbers")
      .press("?Insert")
      .expectWindow("UPDATECUSTTABLE$QUICKWINDOW")
      .type("?PRTX:ImportCode", "ACME-7")
      .type("?Number", "42")
      .press("?OK")
      .expectWindow("Customer Numbers")
      .run([] { EXPECT_EQ(headers("?Browse:1"), (std::vector<std::string>{"External", "Number", "Name"})); })
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"ACME-7", "42", "Acme Builders"})
      .expectRow("?Browse:1", 2, {"BAKER-1", "43", "Baker Homes"})
      .expectSelected("?Browse:1", 1)
      .run([] {
        // Three columns to a row here, so three plain cells are followed by three shaded ones.
        const std::vector<Color> striped{COLOR::None,    COLOR::None,    COLOR::None,
                                         COLOR::BtnFace, COLOR::BtnFace, COLOR::BtnFace};
        EXPECT_EQ(shading("?Browse:1"), striped);
      })
      .press("?Close")
      .expectWindow("UPDATEARINVIMPORT$QUICKWINDOW")
      .press("?Cancel")
      .expectWindow("Import AR Invoices")
      .press("?Close");
  runImport(s);
}

}  // namespace
}  // namespace exchangetest
