// The cash-sale listings through their outputs: the proof list of tagged registers and the
// history listing of posted sales under a saved format's limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/pdf/defaulthooks.h"
#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/db/rows.h"
#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/postregisters.h"
#include "platform/ui/script.h"
#include "pos/historyformats.h"
#include "pos/saleslisting.h"
#include "pos/tests/pos_company.h"

namespace postest {
namespace {

using namespace crv;
using namespace crv::ui;

// Adds one CSHEADB row to register reg. With drawer set it is a drawer entry: the total also goes
// into DrawerAmount, and cash, change and item are ignored, so callers pass empty strings for
// them. Without drawer it is a sale, and one CSDETB line for the whole total follows.
void addRow(UShort reg, const std::string& number, const char* total, const char* cash, const char* change, const char* drawer = nullptr,
            const char* item = "BOLT") {
  TestCompany::add(CSHEADB, [&] {
    CSHB.BatchID = reg;
    CSHB.InvoiceNo = number;
    CSHB.BillToLine1 = drawer ? "Cash Added from Transit" : "Cash Sale";
    CSHB.Date = DATE(4, 2, 2026);
    CSHB.SoldBy = "ABC";
    CSHB.Total = Decimal::fromText(total);
    if (drawer) {
      CSHB.DrawerAmount = Decimal::fromText(total);
      CSHB.DrawerParty = drawer;
      CSHB.DrawerAccount = "1010";
    } else {
      CSHB.Subtotal = Decimal::fromText(total);
      CSHB.CashTendered = Decimal::fromText(cash);
      CSHB.Change = Decimal::fromText(change);
    }
  });
  // A drawer entry sells nothing, so it gets no detail line.
  if (drawer) return;
  // Taken from the record buffer after the header has been added, because the detail line links to
  // its sale through this ID.
  const Long id = CSHB.RecordID;
  TestCompany::add(CSDETB, [&] {
    CSDB.HeaderID = id;
    CSDB.ItemID = item;
    CSDB.Description = std::string(item) + " line";
    CSDB.Quantity = 1;
    // Quantity is 1, so the unit price equals the line amount; a total of 12.50 gives both 12.50.
    CSDB.UnitPrice = Decimal::fromText(total).toDouble();
    CSDB.Amount = Decimal::fromText(total);
    CSDB.Text = "Serial #: SN-0042";
  });
}

// Starting data shared by the tests: register 3 holds sale 1001 and a drawer entry of 30.00,
// register 4 holds sale 1002. Tests tag registers in TAGQUE or post them, run a listing and read
// the captured pages from co.printed.
class Listings : public ::testing::Test {
 protected:
  Listings() {
    // Only register 4's batch row is added here; the tests find register 3 in the output under the
    // heading "Front counter".
    TestCompany::add(CSBATCH, [] {
      CSB.BatchID = 4;
      CSB.Description = "Garden desk";
      CSB.FloatAmount = 50;
    });
    addRow(3, "1001", "20.00", "25.00", "5.00");
    addRow(3, "", "30.00", "", "", "Transit");
    // A different item from sale 1001, so a limit on items can keep one sale and drop the other.
    addRow(4, "1002", "12.50", "12.50", "0", nullptr, "WIRE");
  }
  // TAGQUE lives outside the fixture, so tags left in it would carry over into the next test.
  ~Listings() override { FREE(TAGQUE); }
  // As a member it is constructed before the constructor body adds rows, and destroyed after the
  // destructor body has run.
  PosCompany co;
};

TEST_F(Listings, TheProofListTotalsEachRegisterAndTheWholeRun) {
  // Tagged 4 before 3 on purpose: the checks below take the first block of totals as register 3's,
  // so the listing must not simply follow the order of tagging.
  for (Long r : {4, 3}) {
    TAG.ID = r;
    ADD(TAGQUE);
  }
  // With preview off the run goes straight to the captured output, so the script stays empty. The
  // setting is global and goes back to 1 before the first assertion can leave the test.
  GLO.PRINTPREVIEW = 0;
  Script s;
  runWithScript(s, [] { pos::PrintCSProofList(); });
  GLO.PRINTPREVIEW = 1;
  const std::string text = co.printed.text();
  ASSERT_EQ(co.printed.runs, 1);
  EXPECT_TRUE(co.printed.has("Cash Sales Proof Listing"));
  EXPECT_TRUE(co.printed.has("Front counter"));
  EXPECT_TRUE(co.printed.has("Garden desk"));
  EXPECT_TRUE(co.printed.has("Serial #: SN-0042"));
  EXPECT_TRUE(co.printed.has("Cash Added from Transit"));
  EXPECT_TRUE(co.printed.has("Grand Totals"));
  // Register 3: sales 20.00, cash kept 20.00 (25.00 less 5.00 change), cash in 30.00.
  const std::size_t reg3 = text.find("Totals for Register");
  ASSERT_NE(reg3, std::string::npos);
  // Cuts out register 3's block, from its totals caption up to the next one. The second argument
  // of substr is a length, hence the subtraction; register 4's figures cannot satisfy the checks
  // that follow.
  const std::string block = text.substr(reg3, text.find("Totals for Register", reg3 + 1) - reg3);
  // The 30.00 drawer entry must stay out of this figure: 20.00 is right, 50.00 would mean it was
  // counted as a sale.
  EXPECT_NE(block.find("Total Sales:\n20.00"), std::string::npos) << block;
  EXPECT_NE(block.find("Cash Sales:\n20.00"), std::string::npos) << block;
  EXPECT_NE(block.find("Cash In/Out:\n30.00"), std::string::npos) << block;
  EXPECT_EQ(co.count("CSHEADB"), 3) << "the proof list writes nothing";
  // The total rules run level under the heading and over each block of totals.
  ASSERT_FALSE(co.printed.layouts.empty());
  int rules = 0;
  for (const report::Page& page : co.printed.layouts) {
    EXPECT_THAT(report::pageFaultLines(page), ::testing::IsEmpty());
    for (const report::Item& item : page.items)
      if (const auto* l = std::get_if<report::LineItem>(&item)) {
        EXPECT_LT(l->x1, l->x2) << "drawn left to right, not backwards";
        ++rules;
      }
  }
  // At least six rules: one for the heading, two for sales 1001 and 1002, two for the registers
  // and one for the grand totals. The drawer entry is not counted.
  EXPECT_GE(rules, 1 + 2 + 2 + 1) << "the heading's, each sale's, each register's, the grand total's";
  // Register 4 starts below register 3's float (or on a later page), and the grand totals
  // below register 4's float, on its page.
  struct Found {
    std::size_t page;
    report::TextItem text;
  };
  // Visits the pages in print order, so matches come back sorted by page; floats[0] can then stand
  // for register 3 and floats[1] for register 4.
  const auto find = [&](std::string_view text) {
    std::vector<Found> out;
    for (std::size_t n = 0; n < co.printed.layouts.size(); ++n)
      for (const report::TextItem& t : textsWith(co.printed.layouts[n], text)) out.push_back({n, t});
    return out;
  };
  const auto floats = find("Current Float:"), grand = find("Grand Totals"), register4 = find("Garden desk");
  ASSERT_EQ(floats.size(), 2u);
  ASSERT_EQ(grand.size(), 1u);
  ASSERT_FALSE(register4.empty());
  // True when lower is on a later page, or starts at or under the bottom edge of upper on the same
  // page. An upper box at 100 with height 20 allows 120 but not 119.
  const auto below = [](const Found& upper, const Found& lower) {
    return upper.page < lower.page || (upper.page == lower.page && upper.text.box.y + upper.text.box.h <= lower.text.box.y);
  };
  EXPECT_TRUE(below(floats[0], register4[0])) << "register 4's heading prints over register 3's float";
  EXPECT_TRUE(below(floats[1], grand[0])) << "the grand totals print over register 4's float";
  EXPECT_EQ(floats[1].page, grand[0].page) << "the grand totals are carried alone onto a page";
}

// A drawer entry's row keeps only the first 40 characters of its description, which cut the
// destination's name; the listing tells the entry whole, within its column (the description
// column ends before "User:"), and the sale's customer column never runs past its box.
TEST_F(Listings, ADrawerEntryIsDescribedWholeWithinItsColumn) {
  // The first three fields go into the row, with kept as the text already cut; shown is what the
  // listing must print.
  struct Case {
    const char *kept, *party, *account, *shown;
  };
  // The first two kept texts are exactly 40 characters long, so the full name has to come from the
  // party or, where that is "Other", from the account. The third was never cut and must print
  // unchanged.
  const Case cases[] = {
      {"Cash Removed from Drawer, sent to Bank D", "Bank Deposit", "", "Cash Removed from Drawer, sent to Bank Deposit"},
      {"Cash Removed from Drawer, sent to Accoun", "Other", "1010-00", "Cash Removed from Drawer, sent to Account 1010-00"},
      {"Cash Added to Drawer from Transit", "Transit", "", "Cash Added to Drawer from Transit"},
  };
  for (const Case& c : cases) {
    TestCompany::add(CSHEADB, [&] {
      CSHB.BatchID = 3;
      CSHB.BillToLine1 = c.kept;
      CSHB.Date = DATE(4, 2, 2026);
      CSHB.SoldBy = "ABC";
      CSHB.Total = Decimal(-40);
      CSHB.DrawerAmount = Decimal(-40);
      CSHB.DrawerParty = c.party;
      CSHB.DrawerAccount = c.account;
    });
  }
  TAG.ID = 3;
  ADD(TAGQUE);
  GLO.PRINTPREVIEW = 0;
  Script s;
  runWithScript(s, [] { pos::PrintCSProofList(); });
  GLO.PRINTPREVIEW = 1;
  ASSERT_EQ(co.printed.runs, 1);
  // One page is required because the checks below look only at the first layout.
  ASSERT_EQ(co.printed.layouts.size(), 1u);
  const report::Page& page = co.printed.layouts[0];
  EXPECT_THAT(report::pageFaultLines(page), ::testing::IsEmpty());
  const std::vector<report::TextItem> users = textsWith(page, "User:");
  ASSERT_FALSE(users.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::vector<report::TextItem> found = textsWith(page, c.shown);
    ASSERT_EQ(found.size(), 1u) << co.printed.text();
    const report::TextItem& t = found[0];
    // The whole item has to match, so extra text before or after the description fails here.
    EXPECT_EQ(t.text, c.shown);
    // Within its column: it wraps there rather than run into the user's caption.
    EXPECT_TRUE(t.wrap);
    // Counts the "User:" captions level with the entry. Without the count, the width check in the
    // loop would pass unnoticed when no caption shares the line.
    int beside = 0;
    for (const report::TextItem& u : users)
      if (u.box.y == t.box.y) {
        ++beside;
        // The right edge of the description box may touch the caption's left edge but not pass it.
        EXPECT_LE(t.box.x + t.box.w, u.box.x);
      }
    EXPECT_EQ(beside, 1) << "the entry's user on its line";
  }
}

// However many sales push the end of the run over a page, the grand totals print on the page
// of the last register's totals and of the last sale's line and totals, never alone.
TEST_F(Listings, TheGrandTotalsStayWithTheLastSaleOnItsPage) {
  // Tagged once, before the loop; the same two tags serve all the runs.
  for (Long r : {3, 4}) {
    TAG.ID = r;
    ADD(TAGQUE);
  }
  int broken = 0;  // runs whose end fell over a page
  // Sales pile up in register 4: the first pass prints with one extra sale, the last with eight.
  // Each pass moves the end of the run further down, so the page break falls at different places
  // in it.
  for (int more = 0; more < 8; ++more) {
    addRow(4, std::to_string(2001 + more), "9.00", "10.00", "1.00");
    // Clears the previous pass's output, so the run count and the last page describe this pass
    // alone.
    co.printed = Printed{};
    GLO.PRINTPREVIEW = 0;
    Script s;
    runWithScript(s, [] { pos::PrintCSProofList(); });
    GLO.PRINTPREVIEW = 1;
    ASSERT_EQ(co.printed.runs, 1);
    ASSERT_FALSE(co.printed.pages.empty());
    if (co.printed.pages.size() > 1) ++broken;
    const std::string& last = co.printed.pages.back();
    const std::string lastSale = std::to_string(2001 + more);
    EXPECT_NE(last.find("Grand Totals"), std::string::npos) << more;
    // The last sale is the one just added, 2001 in the first pass and 2008 in the last; its
    // number, item line and totals must share the page with the grand totals.
    for (const std::string& kept : std::vector<std::string>{"Totals for Register", "Totals for Invoice #", "BOLT line", lastSale})
      EXPECT_NE(last.find(kept), std::string::npos) << "with " << more << " more sales the grand totals' page lacks " << kept
                                                    << ":\n" << last;
    for (const report::Page& page : co.printed.layouts) EXPECT_THAT(report::pageFaultLines(page), ::testing::IsEmpty());
  }
  // Guards the test itself: if the runs fitted on one page, the checks above would hold without a
  // page break ever being tried.
  EXPECT_GE(broken, 3) << "the runs should end on a second page";
}

// Register 5 gets a batch row but no sales or drawer entries. Tagged with register 3 it must bring
// out the grand totals; tagged alone it must not, since a single register has nothing to add up.
TEST_F(Listings, ATaggedRegisterWithoutRowsPrintsItsTotalsAndFloatAndCountsTowardsTheGrandTotals) {
  TestCompany::add(CSBATCH, [] {
    CSB.BatchID = 5;
    CSB.Description = "Empty patio till";
    CSB.FloatAmount = 75;
  });
  struct Case {
    std::vector<Long> tagged;
    bool grand;
  } cases[] = {{{5, 3}, true}, {{5}, false}};
  for (const Case& c : cases) {
    co.printed = Printed{};
    // Drops the tags of the case before, otherwise register 3 would still be tagged when register
    // 5 should print alone.
    FREE(TAGQUE);
    for (Long r : c.tagged) {
      TAG.ID = r;
      ADD(TAGQUE);
    }
    GLO.PRINTPREVIEW = 0;
    Script s;
    runWithScript(s, [] { pos::PrintCSProofList(); });
    GLO.PRINTPREVIEW = 1;
    const std::string text = co.printed.text();
    ASSERT_EQ(co.printed.runs, 1) << c.tagged.size();
    const std::size_t at = text.find("Empty patio till");
    ASSERT_NE(at, std::string::npos) << text;
    // Searching onward from the register's own heading keeps register 3's totals from being taken
    // for register 5's, whichever prints first.
    const std::size_t totals = text.find("Totals for Register", at);
    ASSERT_NE(totals, std::string::npos) << text;
    EXPECT_NE(text.find("Current Float:\n75.00", totals), std::string::npos) << text;
    EXPECT_EQ(co.printed.has("Grand Totals"), c.grand) << text;
    // Register 3's heading may appear only in the case that tags two registers.
    EXPECT_EQ(co.printed.has("Front counter"), c.tagged.size() == 2);
  }
}

TEST_F(Listings, TheHistoryListingListsPostedSalesInsideItsLimitsAndMarksThem) {
  // The history listing works on posted sales, so both registers are posted first and the test
  // stops if that fails.
  ASSERT_TRUE(postRegisters({3, 4}).posted);
  Long format = 0;
  TestCompany::add(ARLIMITS, [] {
    ARL.Report = "POS History Listing";
    ARL.ReportTitle = "April counter";
    ARL.IncludeReconciledItems = 1;
    ARL.SelectedInvoices = 1;
    // These two fields hold the item range here, as the printed "Item: BOLT" shows. From and to
    // are equal, so sale 1001 with its BOLT line passes and sale 1002 with WIRE does not.
    ARL.NameFrom = "BOLT";
    ARL.NameTo = "BOLT";
  });
  format = ARL.LimitID;
  // The listing takes no arguments; the saved format's ID reaches it as text through this global,
  // which is emptied again at the end.
  ReportFilter = std::to_string(format);
  GLO.PRINTPREVIEW = 0;
  Script s;
  runWithScript(s, [] { pos::PrintCSHistoryListing(); });
  GLO.PRINTPREVIEW = 1;
  ASSERT_EQ(co.printed.runs, 1);
  EXPECT_TRUE(co.printed.has("Cash Sales History Listing"));
  EXPECT_TRUE(co.printed.has("Report Title: April counter"));
  EXPECT_TRUE(co.printed.has("Item: BOLT"));
  EXPECT_TRUE(co.printed.has("BOLT line"));
  EXPECT_FALSE(co.printed.has("WIRE line")) << "a sale without a line in the item range is left out";
  EXPECT_FALSE(co.printed.has("Grand Totals")) << "one register prints";
  CSHEADER_Rec h;
  // No start values and a condition that accepts every row: this reads the first posted header in
  // record ID order.
  db::first(h, &CSHEADER_Rec::KEYRECORDID, [](CSHEADER_Rec&) {}, [](const CSHEADER_Rec&) { return true; });
  EXPECT_EQ(h.HistoryPrinted, 1);
  // Exactly one marked header shows that the sale left out by the limits was not marked as
  // printed.
  EXPECT_EQ(co.count("CSHEADER", "\"HistoryPrinted\" = 1"), 1);
  ReportFilter = "";
}

TEST_F(Listings, AFormatSavedOnTheHistoryFormPrintsTheListingFromTheFormatList) {
  ASSERT_TRUE(postRegisters({3, 4}).posted);
  GLO.PRINTPREVIEW = 0;
  Script s;
  // The whole path through the windows: insert a format limited to registers 4 to 4, save it, find
  // it as the only row, print it and close the list. Preview is off, so no preview window comes
  // between Print and the list.
  s.expectWindow("Cash Sales History Listing")
      .press("?Insert")
      .expectWindow("Adding a Cash Sales History Listing  (New)")
      .type("?ARL:ReportTitle", "Garden desk")
      .check("?ARL:SelectedFP", true)
      .type("?ARL:FPFrom", "4")
      .type("?ARL:FPTo", "4")
      .press("?OK")
      .expectWindow("Cash Sales History Listing")
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"Garden desk"})
      .press("?Print")
      .expectWindow("Cash Sales History Listing")
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSHistoryLimits(); });
  GLO.PRINTPREVIEW = 1;
  ASSERT_EQ(co.printed.runs, 1);
  EXPECT_TRUE(co.printed.has("Cash Sales History Listing"));
  EXPECT_TRUE(co.printed.has("Report Title: Garden desk")) << co.printed.text();
  EXPECT_TRUE(co.printed.has("WIRE line"));
  EXPECT_FALSE(co.printed.has("BOLT line")) << "register 3 lies outside the format's registers";
  // The form itself must have stored this report name; the script never enters it.
  EXPECT_EQ(co.count("ARLIMITS", "\"Report\" = 'POS History Listing'"), 1);
  EXPECT_EQ(co.count("CSHEADER", "\"HistoryPrinted\" = 1"), 1);
}

// Both listings' "Generate PDF File" opens the save dialog on a name of the listing's own, as
// every other report's does, in the user's own folder; Cancel writes nothing.
TEST_F(Listings, ThePdfDialogOfEachListingOffersItsName) {
  ASSERT_TRUE(postRegisters({3}).posted);
  TestCompany::add(ARLIMITS, [] {
    ARL.Report = "POS History Listing";
    ARL.ReportTitle = "April counter";
    ARL.IncludeReconciledItems = 1;
  });
  // Read after the add, while the record buffer still holds the new format, and used later by the
  // history case.
  const Long format = ARL.LimitID;
  // The real output of a report run: the preview, its PDF button and the save dialog.
  const preview::ReportRunServices caught = preview::reportRunServices();
  ar::installModuleReportRun();
  std::vector<std::string> proposed;
  ar::ReportOutputHooks hooks = ar::defaultReportOutputHooks();
  // The default dialog is copied before the hook is replaced. The new hook captures by reference,
  // so calling hooks.chooseFile from inside it would call itself without end.
  const auto dialog = hooks.chooseFile;
  hooks.chooseFile = [&](std::string_view title, std::string& file, std::string_view filter) {
    // On entry file holds the name the report proposes; it is recorded before the dialog has a
    // chance to change it.
    proposed.push_back(file);
    return dialog(title, file, filter);
  };
  ar::setReportOutputHooks(hooks);
  struct Case {
    const char* name;
    std::function<void()> print;
    const char* file;
  };
  const Case cases[] = {
      {"history", [format] {
         ReportFilter = std::to_string(format);
         pos::PrintCSHistoryListing();
       }, "Point Of Sale History Listing.pdf"},
      {"proof", [] {
         // Register 4 was not posted above, so its sale is still there for the proof list.
         TAG.ID = 4;
         ADD(TAGQUE);
         pos::PrintCSProofList();
       }, "Cash Sales Proof List.pdf"},
  };
  // Preview has to be on here, because the PDF button the script presses sits in the preview
  // window.
  GLO.PRINTPREVIEW = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proposed.clear();
    Script s;
    // The script cancels the file dialog, so the proposed name can be checked without a file being
    // created.
    s.expectWindow("Print Preview").press("?PDF").expectFileDialog("PDF File Name and Location").cancel();
    runWithScript(s, c.print);
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(std::filesystem::path(proposed[0]).filename(), c.file);
    EXPECT_EQ(proposed[0], ar::userOutputFile(c.file)) << "in the user's own folder";
    EXPECT_FALSE(std::filesystem::exists(proposed[0])) << "cancelled: nothing written";
  }
  ReportFilter = "";
  // The hook refers to locals of this test, so it must be removed before they go out of scope; the
  // report services saved at the start are then put back for later tests.
  ar::setReportOutputHooks({});
  preview::setReportRunServices(caught);
}

}  // namespace
}  // namespace postest
