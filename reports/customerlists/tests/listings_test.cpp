// The four listings: their column orders over pages, what each block shows, the export.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/ui/script.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/tests/customerlist_company.h"

namespace crv::ar::customers {
namespace {

using testing::CustomerListCompany;
using testing::Word;
using testing::wordsStarting;

// The four listings all print under this name, so each run() replaces the PDF of the run before.
constexpr const char* kPdf = "Customer List.pdf";

class Listings : public CustomerListCompany {
 protected:
  // The numbered customers' name words ("0001" ...) on a page, keyed by number.
  static std::vector<Word> numbers(const std::vector<Word>& all, int page) { return wordsStarting(all, page, "0"); }
  // Gives the first word whose text is exactly `text`, or null. The pointer goes into `ws`, so
  // that vector has to stay alive and unchanged while the word is used.
  static const Word* find(const std::vector<Word>& ws, const std::string& text) {
    for (const Word& w : ws)
      if (w.text == text) return &w;
    return nullptr;
  }
  // Positions are in points and layouts in thousandths of an inch, so 0.072 converts between them;
  // the one point allowed here is about 14 thousandths.
  static bool near(double a, double b) { return std::fabs(a - b) < 1.0; }
};

TEST_F(Listings, TheNameListingReadsDownThreeColumns) {
  // Seven names do not fill three columns evenly; the extra one goes to the first column, giving
  // 3, 2 and 2.
  addNumbered(7);
  run(addFormat(), kPdf, [] { PrintARCustName(); });
  const std::vector<Word> all = words(kPdf);
  const std::vector<Word> n = numbers(all, 1);
  ASSERT_EQ(n.size(), 7u) << text(kPdf);
  // Builds the padded number that addNumbered() gave the name: 7 becomes "0007".
  auto at = [&](int i) { return find(n, (i < 10 ? "000" : "00") + std::to_string(i)); };
  for (int i = 1; i <= 7; ++i) ASSERT_TRUE(at(i)) << i;
  // Columns 1-3, 4-5, 6-7; rows 1 4 6 / 2 5 7 / 3.
  for (int i : {2, 3}) EXPECT_TRUE(near(at(i)->x, at(1)->x)) << i;
  EXPECT_TRUE(near(at(5)->x, at(4)->x));
  EXPECT_TRUE(near(at(7)->x, at(6)->x));
  // 2500 thousandths are 180 points.
  EXPECT_TRUE(near(at(4)->x - at(1)->x, 2500 * 0.072)) << "a column is 2500 wide";
  EXPECT_TRUE(near(at(6)->x - at(4)->x, 2500 * 0.072));
  for (auto [a, b] : {std::pair{1, 4}, {1, 6}, {2, 5}, {2, 7}}) EXPECT_TRUE(near(at(a)->y, at(b)->y)) << a << " " << b;
  EXPECT_GT(at(3)->y, at(2)->y);
  EXPECT_NE(text(kPdf).find("Customer Listing"), std::string::npos);
}

TEST_F(Listings, AFullNamePageHolds168AndThe169thStandsAloneOnPageTwo) {
  // Three columns of 56 rows hold 168 names, so 169 is the smallest count that needs a second
  // page.
  addNumbered(169);
  run(addFormat(), kPdf, [] { PrintARCustName(); });
  ASSERT_EQ(pages(kPdf), 2);
  const std::vector<Word> all = words(kPdf);
  const std::vector<Word> one = numbers(all, 1);
  EXPECT_EQ(one.size(), 168u);
  const std::vector<Word> second = numbers(all, 2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "0169");
  const Word* first = find(one, "0001");
  ASSERT_TRUE(first);
  EXPECT_TRUE(near(second[0].x, first->x) && near(second[0].y, first->y)) << "top of column 1";
  // Page 1 reads down: 56 in the first column.
  for (const char* top : {"0057", "0113"}) {
    // The tops of the second and third columns: 56 + 1 = 57 and 2 x 56 + 1 = 113.
    const Word* w = find(one, top);
    ASSERT_TRUE(w) << top;
    EXPECT_TRUE(near(w->y, first->y)) << top;
  }
}

TEST_F(Listings, ExactlyFullNamePagesLeaveNoEmptyPage) {
  // At 168, and again at 336 = 2 x 168, the last page is exactly full. A page begun as soon as the
  // last one filled up would show here as a count of 2 or 3.
  addNumbered(168);
  const Long f = addFormat();
  run(f, kPdf, [] { PrintARCustName(); });
  EXPECT_EQ(pages(kPdf), 1);
  // These names are not padded, which does no harm: the format sorts by number and just the pages
  // are counted.
  for (int i = 169; i <= 336; ++i) addCustomer(i, "Customer " + std::to_string(i));
  run(f, kPdf, [] { PrintARCustName(); });
  EXPECT_EQ(pages(kPdf), 2);
}

TEST_F(Listings, ThePhoneListingShowsTheNumberAndExtension) {
  // Five cases: the placeholder alone, the placeholder with an extension, a number too long with
  // its extension, a plain number, and no number at all.
  addCustomer(1, "Acme Builders", [] { ARC.Phone = "(000) 000-0000"; });
  addCustomer(2, "Cedar Glass", [] {
    ARC.Phone = "(000) 000-0000";
    ARC.Extension = "12";
  });
  addCustomer(3, "Delta Paving", [] {
    ARC.Phone = "(302) 555-0199";
    ARC.Extension = "123456";
  });
  addCustomer(4, "Echo Masonry", [] { ARC.Phone = "(302) 555-0100"; });
  addCustomer(5, "Foxtrot Steel");
  run(addFormat([] { ARL.ReportFormat = "P"; }), kPdf, [] { PrintARCustPhone(); });
  const std::string t = text(kPdf);
  // The placeholder must not print for either of the customers who have it, though the second
  // one's extension still does.
  EXPECT_EQ(t.find("000-0000"), std::string::npos) << t;
  EXPECT_NE(t.find("x12"), std::string::npos);
  // Number, " x" and six digits make 22 characters, so the last two digits are dropped.
  EXPECT_NE(t.find("(302) 555-0199 x1234"), std::string::npos) << "cut to 20";
  EXPECT_EQ(t.find("x12345"), std::string::npos);
  // Five entries: rows 1 4 / 2 5 / 3.
  const std::vector<Word> all = words(kPdf);
  const Word* acme = find(all, "Acme");
  // Five entries split 3 and 2, so the fourth heads the second column, 3750 thousandths or 270
  // points to the right of the first.
  const Word* echo = find(all, "Echo");
  const Word* delta = find(all, "Delta");
  ASSERT_TRUE(acme && echo && delta);
  EXPECT_TRUE(near(acme->y, echo->y));
  EXPECT_TRUE(near(echo->x - acme->x, 3750 * 0.072));
  EXPECT_TRUE(near(delta->x, acme->x));
}

TEST_F(Listings, TheAddressListingFillsColumnsOfSevenAndBuildsItsLines) {
  // The first format takes customers 1 to 25, which leaves 26 and 27 for the city-line checks at
  // the end.
  addNumbered(25);
  addCustomer(26, "Zulu Supply", [] {
    ARC.City = "Dover";
    ARC.State = "DE";
    ARC.Zip = "19901";
    ARC.Address = "1 Main St";
  });
  // With no city, the line must start at the state, without a stray comma.
  addCustomer(27, "Zulu Two", [] {
    ARC.State = "DE";
    ARC.Zip = "19902";
  });
  const Long f = addFormat([] {
    ARL.ReportFormat = "A";
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = 1;
    ARL.CustomerTo = 25;
  });
  run(f, kPdf, [] { PrintARCustAddress(); });
  ASSERT_EQ(pages(kPdf), 2);
  const std::vector<Word> all = words(kPdf);
  const std::vector<Word> p1 = numbers(all, 1);
  // Three columns of seven blocks make 21 on the first page and leave four for the second.
  EXPECT_EQ(p1.size(), 21u);
  const Word* one = find(p1, "0001");
  const Word* eight = find(p1, "0008");
  const Word* two = find(p1, "0002");
  ASSERT_TRUE(one && eight && two);
  EXPECT_TRUE(near(one->y, eight->y));
  EXPECT_TRUE(near(two->x, one->x));
  // 1073 thousandths are about 77.3 points from the top of one block to the next.
  EXPECT_TRUE(near(two->y - one->y, 1073 * 0.072)) << "a block is 1073 high";
  // Page 2: 22 and 23 down the first column, 24 and 25 across the first row.
  const std::vector<Word> p2 = numbers(all, 2);
  // Four blocks over three columns split 2, 1 and 1, as the names do on a page that is not full.
  ASSERT_EQ(p2.size(), 4u);
  const Word *w22 = find(p2, "0022"), *w23 = find(p2, "0023"), *w24 = find(p2, "0024"), *w25 = find(p2, "0025");
  ASSERT_TRUE(w22 && w23 && w24 && w25);
  EXPECT_TRUE(near(w22->y, w24->y) && near(w22->y, w25->y));
  EXPECT_TRUE(near(w23->x, w22->x));
  EXPECT_GT(w23->y, w22->y);
  EXPECT_LT(w24->x, w25->x);

  ARL.SelectedCustomers = 1;
  // A second format, limited to the two customers with address parts, so the text below holds no
  // others.
  run(addFormat([] {
        ARL.ReportFormat = "A";
        ARL.SelectedCustomers = 1;
        ARL.CustomerFrom = 26;
        ARL.CustomerTo = 27;
      }),
      kPdf, [] { PrintARCustAddress(); });
  const std::string t = text(kPdf);
  // text() folds runs of blanks, so this checks the parts and the comma, not how many blanks stand
  // before the zip.
  EXPECT_NE(t.find("Dover, DE 19901"), std::string::npos) << t;
  EXPECT_NE(t.find("DE 19902"), std::string::npos);
  EXPECT_EQ(t.find(", DE 19902"), std::string::npos);
}

TEST_F(Listings, TheNameListingExportsInPrintOrderWithItsParameters) {
  // The export is started from the preview window, which needs the silent mode of SetUp() turned
  // off.
  UNIVERSALREPORT = 0;
  addNumbered(9);
  const Long f = addFormat([] { ARL.ReportTitle = "Everyone"; });
  const std::string file = company.file("Export.txt");
  ReportFilter = std::to_string(f);
  ui::Script s;
  s.expectWindow("Print Preview").press("?Export").expectFileDialog("Export Report").answer(file);
  ui::runWithScript(s, [] { PrintARCustName(); });
  // A file that was not written reads as empty and fails the comparison below.
  std::string got = readFile(file).value_or("");
  // A UTF-8 byte order mark is allowed but not required, so it is dropped before comparing.
  if (got.rfind("\xEF\xBB\xBF", 0) == 0) got.erase(0, 3);
  std::string want = "Harbor Ridge Contracting\r\nCustomer Listing\r\n\r\nID\tName\r\n";
  // Nine names read down three columns as 1-3, 4-6 and 7-9. The export goes row by row, so it runs
  // 1, 4, 7, then 2, 5, 8, then 3, 6, 9.
  for (int i : {1, 4, 7, 2, 5, 8, 3, 6, 9}) want += std::to_string(i) + "\tCustomer 000" + std::to_string(i) + "\r\n";
  want += "\r\nReport Parameters:\r\nAccounts Receivable > Reports > Customer Lists\r\nReport Title: Everyone\r\n"
          "Sort by Customer Number\r\n";
  EXPECT_EQ(got, want);
}

TEST_F(Listings, TheDetailListingPrintsTheSectionsAskedFor) {
  addCustomer(1, "Acme Builders", [] {
    ARC.Address = "1 Main St";
    ARC.City = "Dover";
    ARC.State = "DE";
    ARC.Zip = "19901";
    // A negative balance of four digits shows both the sign and the thousands comma: "-1,234.50".
    ARC.CurrentBalance = Decimal::fromText("-1234.50");
    // Longer than its line: printed whole on two (the page check fails a clipped one).
    ARC.Email = "receivables@abbottstreetbuilders-and-sons.example.com";
    ARC.WebSite = "www.abbottstreetbuilders.example.com";
  });
  // Cedar Glass gets no ship-to, contact or note, which the check for a single ship-to heading
  // relies on.
  addCustomer(2, "Cedar Glass", [] { ARC.Email = "dana.whitfield@abbottstreet.example.com"; });
  TestCompany::add(ARSHIPTO, [] {
    ARS.CustomerID = 1;
    ARS.Name = "Yard North";
    ARS.TaxCode = "DE1";
  });
  TestCompany::add(CONTACT, [] {
    CON.CustomerID = 1;
    // One contact has a middle initial and the next has none: "Pat Q. Lee" gains a full stop after
    // it, "Sam Ray" gets no gap.
    CON.FirstName = "Pat";
    CON.Middle = "Q";
    CON.LastName = "Lee";
  });
  TestCompany::add(CONTACT, [] {
    CON.CustomerID = 1;
    CON.FirstName = "Sam";
    CON.LastName = "Ray";
  });
  TestCompany::add(NOTES, [] {
    NOTE.CustomerID = 1;
    NOTE.Heading = "Gate code";
    NOTE.Note = "Use the north gate.";
  });
  // Whatever their names suggest, these three flags together ask for the ship-to, contact and
  // notes sections; the user-defined values and extra phone numbers stay off.
  const Long f = addFormat([] {
    ARL.ReportFormat = "D";
    ARL.SeparateByJob = 1;
    ARL.SelectedInvoices = 1;
    ARL.CustomersWithNoInvoices = 1;
  });
  run(f, kPdf, [] { PrintARCustDetail(); });
  const std::string t = text(kPdf);
  for (const char* want : {"Customer Detail Listing", "Acme Builders", "Dover, DE 19901", "-1,234.50", "Ship-To Addresses",
                           "Yard North", "Additional Contacts", "Pat Q. Lee", "Sam Ray", "Notes", "Gate code",
                           "Use the north gate.", "Cedar Glass", "User-Defined Values NOT Included",
                           "Ship-to Addresses Included", "Additional Phone Numbers NOT Included", "Notes Included"})
    EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
  // The words left of the Due Terms box, in reading order: an address run onto its second
  // line reads whole.
  std::string joined;
  // Words are joined without blanks, so an address broken over two lines comes out whole again.
  // The limit, 2781 thousandths or about 200 points, keeps words to the right from falling between
  // its halves.
  for (const Word& w : words(kPdf))
    if (w.x < (500 + 2281) * 0.072) joined += w.text;
  for (const char* whole : {"receivables@abbottstreetbuilders-and-sons.example.com",
                            "dana.whitfield@abbottstreet.example.com", "www.abbottstreetbuilders.example.com"})
    EXPECT_NE(joined.find(whole), std::string::npos) << whole << "\n" << joined;
  // The line end matters: the parameter line "Additional Phone Numbers NOT Included" is expected
  // on the page, and just a heading would end after "Numbers".
  EXPECT_EQ(t.find("Additional Phone Numbers\n"), std::string::npos) << "a section not asked for";
  // First and last place being the same means one heading. The parameter line spells "Ship-to"
  // with a small t and is not counted.
  EXPECT_EQ(t.find("Ship-To Addresses"), t.rfind("Ship-To Addresses")) << "Cedar Glass has none: no heading";

  run(addFormat([] {
        ARL.ReportFormat = "D";
        ARL.Orientation = "L";
      }),
      kPdf, [] { PrintARCustDetail(); });
  const std::vector<Word> all = words(kPdf);
  const Word* acme = find(all, "Acme");
  ASSERT_TRUE(acme);
  // Widened, the name stands at 622.2 thousandths, about 44.8 points; at the portrait offset it
  // would be 594, about 42.8. The two points between them are more than near() lets pass.
  EXPECT_TRUE(near(acme->x, (500 + 94 * 1.3) * 0.072)) << acme->x << ": the block widened for the landscape page";
}

// A ship-to's city line reads as the customer's own does, "Tacoma, WA 98405" (never the state
// run into the zip), and a contact's e-mail prints all the 60 characters it may hold.
TEST_F(Listings, TheDetailListingPrintsShipToCityLinesAndWholeContactEmails) {
  addCustomer(1, "Bayview Marine");
  TestCompany::add(ARSHIPTO, [] {
    ARS.CustomerID = 1;
    ARS.Name = "Ruston Yard";
    ARS.City = "Tacoma";
    ARS.State = "WA";
    ARS.Zip = "98405";
  });
  // The longest city with a nine-digit zip tests the width of the line, as the short Tacoma
  // address tests its spacing.
  TestCompany::add(ARSHIPTO, [] {
    ARS.CustomerID = 1;
    ARS.Name = "Longest Yard";
    ARS.City = "Mountlake Terrace Heights";  // all 25 characters the line keeps
    ARS.State = "WA";
    ARS.Zip = "98043-1234";
  });
  const std::string email = "accounts.payable.department@northside-commercial-builders.co";
  // Guards the test's own data: a shorter address would no longer show that a full field prints
  // whole.
  ASSERT_EQ(email.size(), 60u);
  TestCompany::add(CONTACT, [&email] {
    CON.CustomerID = 1;
    CON.FirstName = "Dana";
    CON.LastName = "Whitfield";
    CON.Email = email;
  });
  // Both orientations are run because the block's width differs between them, and with it the room
  // for these lines.
  for (const char* orientation : {"P", "L"}) {
    SCOPED_TRACE(orientation);
    run(addFormat([orientation] {
          ARL.ReportFormat = "D";
          ARL.SeparateByJob = 1;
          ARL.SelectedInvoices = 1;
          ARL.Orientation = orientation;
        }),
        kPdf, [] { PrintARCustDetail(); });
    const std::vector<Word> all = words(kPdf);
    // The comma belongs to the word, as pdftotext splits at blanks; a city printed without one
    // would not be found.
    const Word* city = find(all, "Tacoma,");
    const Word* state = find(all, "WA");  // the first ship-to's
    const Word* zip = find(all, "98405");
    ASSERT_TRUE(city && state && zip) << text(kPdf);
    EXPECT_TRUE(near(city->y, state->y) && near(state->y, zip->y)) << "one line";
    // One blank apart, as the customer's line: a word's space at 7 points is about 2 points.
    EXPECT_GT(state->x - city->right, 1.0);
    EXPECT_GT(zip->x - state->right, 1.0) << "the state run into the zip";
    EXPECT_LT(zip->x - state->right, 4.0) << "the zip set apart in a box of its own";
    // Found in one piece, the address was neither cut nor broken over two lines.
    EXPECT_NE(text(kPdf).find(email), std::string::npos) << text(kPdf);
    EXPECT_NE(text(kPdf).find("Mountlake Terrace Heights, WA 98043-1234"), std::string::npos) << text(kPdf);
  }
}

}  // namespace
}  // namespace crv::ar::customers
