// Mailing labels on every stock: labels a page, across and down at the stock's pitch, where
// the first line lands on the sheet (read back from the PDF), and the lines of a label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/tests/customerlist_company.h"

namespace crv::ar::customers {
namespace {

using testing::CustomerListCompany;
using testing::Word;
using testing::wordsStarting;

constexpr const char* kPdf = "Customer Labels.pdf";
constexpr double kPt = 0.072;  // points in a thousandth of an inch

class Labels : public CustomerListCompany {
 protected:
  static const Word* find(const std::vector<Word>& ws, const std::string& text) {
    for (const Word& w : ws)
      if (w.text == text) return &w;
    return nullptr;
  }
};

struct Sheet {
  void (*report)();
  const char* name;
  int across, down;
  int32_t pitchX, pitchY;
  int32_t nameX, nameY;  // the first label's name from the page's corner (left edge unless centred)
  bool centred = false;
};

const Sheet kSheets[] = {
    {ARAvery5160, "5160", 3, 10, 2750, 1000, 250 + 10 + 323, 500 + 240},
    {ARAvery5161, "5161", 2, 10, 3750, 1000, 250 + 10 + 615, 500 + 10 + 177},
    {ARAvery5366, "5366", 2, 15, 4000, 666, 0, 500 + 229, true},
    {ARAvery5385, "5385", 2, 4, 3875, 2167, 375 + 167, 1396},
    {ARAvery4143, "4143", 2, 11, 4000, 1000, 50, 50},
    {ARAvery4144, "4144", 3, 11, 2500, 1000, 50, 50},
    {ARAvery4145, "4145", 1, 11, 3500, 1000, 50, 50},
    {ARAvery5196, "5196", 3, 3, 2750, 3000, 250 + 52, 500 + 1542},
    {ARAveryL7163, "L7163", 2, 7, 4000, 1500, 125 + 50, 625 + 50},
};

TEST_F(Labels, EachStockFillsItsSheetAtItsPitch) {
  const int most = 34;
  for (int i = 1; i <= most; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Customer %04d", i);
    addCustomer(i, name, [] { ARC.City = "Dover"; });
  }
  for (const Sheet& s : kSheets) {
    SCOPED_TRACE(s.name);
    const int perPage = s.across * s.down;
    const int made = perPage + 1;
    const Long f = addFormat([&] {
      ARL.ReportFormat = "M";
      ARL.SelectedCustomers = 1;
      ARL.CustomerFrom = 1;
      ARL.CustomerTo = made;
    });
    run(f, kPdf, [&] { s.report(); });
    // One label more than a page: the next page holds it alone, in the top-left cell.
    ASSERT_EQ(pages(kPdf), 2);
    const std::vector<Word> all = words(kPdf);
    const std::vector<Word> first = wordsStarting(all, 1, "0");
    EXPECT_EQ(first.size(), static_cast<std::size_t>(perPage));
    const std::vector<Word> second = wordsStarting(all, 2, "0");
    ASSERT_EQ(second.size(), static_cast<std::size_t>(made - perPage));
    const Word* w1 = find(first, "0001");
    ASSERT_TRUE(w1);
    EXPECT_NEAR(second[0].y, w1->y, 0.5);
    if (!s.centred) {
      const Word* customer = nullptr;
      for (const Word& w : all)
        if (w.page == 1 && w.text == "Customer") {
          customer = &w;
          break;
        }
      ASSERT_TRUE(customer);
      EXPECT_NEAR(customer->x, s.nameX * kPt, 1.0) << "the first label's name stands on the stock's first label";
      EXPECT_NEAR(customer->y, s.nameY * kPt, 3.0);
    }
    // Across, then down, at the pitch.
    if (s.across > 1) {
      const Word* w2 = find(first, "0002");
      ASSERT_TRUE(w2);
      EXPECT_NEAR(w2->y, w1->y, 0.5);
      if (!s.centred) {
        EXPECT_NEAR(w2->x - w1->x, s.pitchX * kPt, 0.5);
      }
    }
    char below[16];
    std::snprintf(below, sizeof below, "%04d", s.across + 1);
    const Word* w3 = find(first, below);
    ASSERT_TRUE(w3);
    EXPECT_NEAR(w3->y - w1->y, s.pitchY * kPt, 0.5);
    if (!s.centred) {
      EXPECT_NEAR(w3->x, w1->x, 0.5);
    }
  }
}

TEST_F(Labels, LinesOfALabel) {
  addCustomer(1, "Roofing;Alpha", [] {
    ARC.Address = "12 Harbor Rd";
    ARC.Address2 = "Suite 4";
    ARC.City = "Dover";
    ARC.State = "DE";
    ARC.Zip = "19901";
  });
  addCustomer(2, "Bravo Paving", [] {
    ARC.Address = "7 Elm St";
    ARC.City = "Milford";
    ARC.State = "DE";
    ARC.Zip = "19963";
  });
  const Long f = addFormat([] { ARL.ReportFormat = "M"; });
  run(f, kPdf, [] { ARAvery5160(); });
  const std::vector<Word> all = words(kPdf);
  const Word* alpha = find(all, "Alpha");
  const Word* roofing = find(all, "Roofing");
  ASSERT_TRUE(alpha && roofing) << text(kPdf);
  EXPECT_LT(alpha->x, roofing->x) << "printed Alpha Roofing";
  const Word* dover = find(all, "Dover,");
  const Word* zip = find(all, "19901");
  ASSERT_TRUE(dover && zip);
  EXPECT_NEAR(dover->y - alpha->y, (740 - 240) * kPt, 0.5);
  // Without address 2 the city line closes up by the line's height.
  const Word* bravo = find(all, "Bravo");
  const Word* milford = find(all, "Milford,");
  ASSERT_TRUE(bravo && milford);
  EXPECT_NEAR(milford->y - bravo->y, (740 - 156 - 240) * kPt, 0.5);
  EXPECT_NEAR(bravo->x - alpha->x, 2750 * kPt, 0.5);
  // "Dover, DE  19901": two blanks before the zip.
  const Word* de = nullptr;
  for (const Word& w : all)
    if (w.text == "DE" && std::fabs(w.y - dover->y) < 0.5) de = &w;
  ASSERT_TRUE(de);
  EXPECT_GT(zip->x - de->right, (de->x - dover->right) * 1.5) << "two blanks before the zip, one after the comma";

  // The stored name is left as it was.
  EXPECT_EQ(company.count("ARCUST", "\"CustomerName\" = 'Roofing;Alpha'"), 1);
}

TEST_F(Labels, The5385LabelShowsItsPrefixedLines) {
  addCustomer(1, "Charlie Concrete and Aggregate Supply Co", [] {
    ARC.Address = "9 Quarry Ln, Building 300";
    ARC.City = "Dover";
    ARC.State = "DE";
    ARC.Zip = "19901";
    ARC.Phone = "(302) 555-0101";
    ARC.Email = "orders@charlie-concrete-supply.example";
    ARC.Contact = "Dana Cole";
  });
  addCustomer(2, "Delta Paving");
  run(addFormat([] { ARL.ReportFormat = "M"; }), kPdf, [] { ARAvery5385(); });
  const std::string t = text(kPdf);
  EXPECT_NE(t.find("Ph: (302) 555-0101"), std::string::npos) << t;
  EXPECT_EQ(t.find("Fx:"), std::string::npos) << "a blank fax shows nothing";
  // The card's line holds the prefix and the whole address: a cut address reaches nobody.
  EXPECT_NE(t.find("Email: orders@charlie-concrete-supply.example"), std::string::npos) << t;
  EXPECT_NE(t.find("9 Quarry Ln, Building 300"), std::string::npos) << "the address whole, " << t;
  // The name is never cut with nothing to say so: whole when the card holds it, else ending in "…".
  const std::string whole = "Charlie Concrete and Aggregate Supply Co";
  const std::size_t at = t.find("Charlie Concrete");
  ASSERT_NE(at, std::string::npos) << t;
  const std::string shown = t.substr(at, t.find_first_of("\n", at) - at);
  const std::size_t ellipsis = shown.find("\u2026");
  EXPECT_TRUE(shown.rfind(whole, 0) == 0 || (ellipsis != std::string::npos && whole.rfind(shown.substr(0, ellipsis), 0) == 0))
      << shown;
  const std::vector<Word> all = words(kPdf);
  const Word* contact = find(all, "Contact:");
  const Word* email = find(all, "Email:");
  ASSERT_TRUE(contact && email);
  EXPECT_NEAR(contact->y - email->y, (1073 - 906) * kPt, 0.5) << "no website: the contact closes up";
  // A long name takes the card's width: the phone has a line of its own under the address,
  // where it cannot print over the name.
  const Word* name = find(all, "Charlie");
  const Word* phone = find(all, "Ph:");
  const Word* zip = find(all, "19901");
  ASSERT_TRUE(name && phone && zip);
  EXPECT_GT(phone->y, zip->bottom) << "the phone under the city line";
  EXPECT_LT(phone->y, email->y);
  EXPECT_NEAR(phone->x, name->x, 0.5) << "one column";
}

// The 4143 stock asks whether to e-mail the PDF it wrote; the others do not.
TEST_F(Labels, The4143StockAsksWhetherToEmailItsPdf) {
  addNumbered(3);
  const Long f = addFormat([] {
    ARL.ReportFormat = "M";
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = 1;
    ARL.CustomerTo = 3;
  });
  for (const bool asks : {true, false}) {
    SCOPED_TRACE(asks ? "4143" : "4144");
    UNIVERSALREPORT = 0;
    ReportFilter = std::to_string(f);
    const std::string chosen = company.file(asks ? "Labels 4143.pdf" : "Labels 4144.pdf");
    ui::Script s;
    s.expectWindow("Print Preview").press("?PDF");
    s.expectFileDialog("PDF File Name and Location").answer(chosen);
    s.expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?", ui::ICON::Question)
        .answer(ui::BUTTON::No);
    if (asks)
      s.expectMessage("Do you want to EMAIL this PDF?", "Email Report PDF?", ui::ICON::Question).answer(ui::BUTTON::No);
    ui::runWithScript(s, asks ? ARAvery4143 : ARAvery4144);
    EXPECT_EQ(pages(asks ? "Labels 4143.pdf" : "Labels 4144.pdf"), 1);
  }
}

}  // namespace
}  // namespace crv::ar::customers
