/*
 * Builds small pages and report runs, puts them through the page checker and compares the faults
 * it returns with the ones expected. Builder functions make the text and line items, and a table
 * pairs each page with the single fault it must give, or with none. Later tests follow a page
 * through its file, through a whole report run and across the kinds of media. Coordinates are
 * thousandths of an inch, so an x of 6000 is told as 6.000 in. The switch for checking during a
 * run is state shared between tests, so a test that changes it sets it again at its end.
 */
#include "platform/report/pagecheck.h"

#include <gtest/gtest-spi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/report/tests/fontconfigleaks.h"

namespace crv::report {
namespace {

using ::testing::HasSubstr;

Font font(double size = 10) {
  Font f;
  f.size = size;
  return f;
}

// A width or height of 0 in the box is passed on as it stands. The table uses it for text with no
// box side to be clipped by, so such a row can only fail for another reason, such as printing over
// its neighbour.
TextItem text(Rect box, std::string s, HAlign align = HAlign::Left, double size = 10) {
  TextItem t;
  t.box = box;
  t.font = font(size);
  t.text = std::move(s);
  t.align = align;
  return t;
}

// Keeps the left alignment and size 10 that text() gives, so a row built with this differs from a
// plain one by the wrap flag alone.
TextItem wrapped(Rect box, std::string s) {
  TextItem t = text(box, std::move(s));
  t.wrap = true;
  return t;
}

// The second pair is an end point, not a width and height: line(500, 2000, 7000, 2010) falls 10
// over a run of 6500 and so is neither level nor upright.
LineItem line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool slanted = false) {
  LineItem l{x1, y1, x2, y2};
  // The braces above fill only the four coordinates, so the flag is set by name and the pen keeps
  // its default.
  l.slanted = slanted;
  return l;
}

// One row of the table. A row expects one fault at most, so its page must be laid out so that
// nothing else on it trips the check.
struct BadPage {
  const char* name;
  std::vector<Item> items;
  // Each pair is a half-open range of indexes into `items`: {0, 2}, {2, 4} puts items 0 and 1 in
  // the first band and 2 and 3 in the second.
  std::vector<BandItems> bands;
  std::size_t item;    // the item the fault names (ignored when `reason` is empty)
  // Must not be null: the test reads its first character to tell a clean row from a faulty one.
  const char* reason;  // a part of the fault's reason; empty: the page is clean
};

// Several rows stand on either side of a limit, so change them together. A rule from 1166 down to
// 1536 stops 6 above a text box that starts at 1542 and passes, while one down to 1566 goes 24
// into it and is a fault. A box 200 high is too low for two lines, and one 400 high holds them.
std::vector<BadPage> pages() {
  // Headings side by side are compared within a band only: "61-90 Days" ends at 4000 + 800 = 4800,
  // where "Over 90 Days" starts, which is a fault under {0, 2} and none under {0, 1}, {1, 2}.
  // Rules and boxes are held against text of other bands too: "240.00" ends at -400 + 1000 = 600,
  // so the frame's side at 250 cuts through it.
  return {
      {"a clean page of a heading, a rule and two columns",
       {text({500, 500, 3000, 300}, "Aged Receivables", HAlign::Left, 14), line(500, 800, 8000, 800),
        text({500, 900, 1500, 200}, "Customer"), text({6000, 900, 1500, 200}, "Balance", HAlign::Right)},
       {{0, 2}, {2, 4}},
       0,
       ""},
      {"a rule given by its width and height prints as a diagonal",
       {line(500, 2000, 7000, 2010)},
       {},
       0,
       "neither horizontal nor vertical"},
      {"a line drawn slanted on purpose stands", {line(500, 2000, 7000, 2600, true)}, {}, 0, ""},
      {"a column heading wider than its box is clipped (\"Past Du\")",
       {text({500, 500, 1000, 200}, "Name"), text({6000, 500, 380, 200}, "Past Due", HAlign::Right)},
       {},
       1,
       "clipped"},
      {"a title in a box shorter than its font loses its descenders",
       {text({500, 500, 5000, 150}, "Aged Receivables Summary", HAlign::Left, 14)},
       {},
       0,
       "cut at the foot"},
      {"two headings of one band touch (\"61-90 DaysOver 90 Days\")",
       {text({4000, 500, 800, 200}, "61-90 Days", HAlign::Right), text({4800, 500, 900, 200}, "Over 90 Days")},
       {{0, 2}},
       1,
       "runs into item 0"},
      {"a name runs under the next column's figure",
       {text({500, 500, 0, 0}, "Bellweather Construction Company"), text({1500, 500, 900, 200}, "13006")},
       {{0, 2}},
       1,
       "printed over item 0"},
      {"the same texts in two bands are not compared",
       {text({4000, 500, 800, 200}, "61-90 Days", HAlign::Right), text({4800, 500, 900, 200}, "Over 90 Days")},
       {{0, 1}, {1, 2}},
       0,
       ""},
      {"rows set tighter than the font's line height are not an overlap",
       {text({500, 500, 2000, 0}, "Invoice 100"), text({500, 640, 2000, 0}, "Invoice 101")},
       {{0, 2}},
       0,
       ""},
      {"a tax code past the page's edge", {text({8300, 500, 0, 0}, "WA-SEATTLE")}, {}, 0, "outside the page"},
      {"a box in the strip a printer does not reach",
       {BoxItem{Rect{100, 500, 2000, 1000}}},
       {},
       0,
       "outside the printable area"},
      {"a right-aligned figure of no width ends at its x",
       {text({8200, 500, 0, 0}, "11,107.21", HAlign::Right)},
       {},
       0,
       ""},
      {"a number's padding blanks are not ink: a register's number right after its caption",
       {text({500, 500, 1500, 200}, "Totals for Register", HAlign::Right), text({2000, 500, 400, 200}, "    3")},
       {{0, 2}},
       0,
       ""},
      {"a figure's trailing blanks past its box print nothing", {text({500, 500, 150, 200}, "3      ")}, {}, 0, ""},
      {"a wrapped agreement in a box lower than its lines loses its last lines",
       {wrapped({500, 500, 1500, 200},
                "I agree to pay above amount according to card issuer agreement (merchant agreement if credit voucher)")},
       {},
       0,
       "lines need"},
      {"a rule and a phase's subtotal under it, two lines in a box of one, show the subtotal's tops only",
       {text({1250, 500, 3000, 200}, std::string(40, '-') + "\r\nLabor, equipment, subcontracts Total: $4,108.00")},
       {},
       0,
       "2 lines need"},
      {"two lines in a box that holds two stand", {text({1250, 500, 3000, 400}, "Labor\nMaterials")}, {}, 0, ""},
      {"a line break after the last line adds no line to hold", {text({1250, 500, 3000, 200}, "Labor\n")}, {}, 0, ""},
      {"a value its picture cut short (\"Progress billing: Lakewood Aut\")",
       {[] {
         TextItem t = text({5615, 1250, 0, 0}, "Progress billing: Lakewood Aut");
         // The box has no size and the text lies well inside the page, so this mark alone has to
         // bring the fault.
         t.cut = true;
         return t;
       }()},
       {},
       0,
       "cut short by its picture"},
      {"a quantity over its frame's left rule (\"240.00\" left of the column)",
       {BoxItem{Rect{250, 3100, 8000, 5000}}, text({-400, 3800, 1000, 200}, "240.00", HAlign::Right)},
       {{0, 1}, {1, 2}},
       1,
       "crossed by the side of box 0"},
      {"a column's rule through a tax code", {line(6687, 3900, 6687, 9000), text({6625, 4000, 1406, 0}, "EXEMPT")},
       {{0, 1}, {1, 2}},
       1,
       "crossed by rule 0"},
      {"a job's third line on its cell's bottom rule",
       {line(385, 4313, 7885, 4313), wrapped({6780, 4040, 1300, 0}, "Rainier Medical Plaza After-Hours Repairs, Phase 2")},
       {{0, 1}, {1, 2}},
       1,
       "crossed by rule 0"},
      {"a box's side run 0.024 in down into the job line under it (\"Hi|lltop\")",
       {line(5938, 1166, 5938, 1566), text({5000, 1542, 3250, 334}, "Job: 2207 Hilltop Terrace Apartments", HAlign::Left, 8)},
       {{0, 1}, {1, 2}},
       1,
       "struck by the end of rule 0"},
      {"a rule up from under a line ending in its letters",
       {line(1500, 1610, 1500, 2400), text({1000, 1500, 2000, 200}, "Hilltop Terrace")},
       {{0, 1}, {1, 2}},
       1,
       "struck by the end of rule 0"},
      {"a box's side ending just above a line, and a rule starting under a line, stand",
       {line(5938, 1166, 5938, 1536), text({5000, 1542, 3250, 334}, "Job: 2207 Hilltop Terrace Apartments", HAlign::Left, 8),
        text({1000, 3000, 2000, 200}, "Hilltop Terrace"), line(1500, 3200, 1500, 3600)},
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
       0,
       ""},
      {"a total's rule under a figure's baseline, a figure in its cell, a caption on its bar stand",
       {text({6000, 1000, 1000, 200}, "1,000.00", HAlign::Right), line(6200, 1140, 7000, 1140),
        BoxItem{Rect{5900, 1300, 1200, 300}}, text({6000, 1350, 1000, 200}, "55.25", HAlign::Right),
        BoxItem{Rect{500, 2000, 2000, 200}, Pen{}, 0xC0C0C0}, text({550, 2020, 1500, 0}, "DESCRIPTION", HAlign::Left, 7)},
       {{0, 2}, {2, 4}, {4, 6}},
       0,
       ""},
      {"a text on a white ground covers the rule under it",
       {line(500, 1060, 7000, 1060), [] {
          TextItem t = text({1000, 1000, 1500, 200}, "Final Retention Billing");
          // The rule at 1060 runs through the text's box, 1000 to 1200, and comes first in the
          // items, so the ground is painted over it. Without a ground the same rule would count as
          // crossing the text.
          t.background = White;
          return t;
        }()},
       {{0, 1}, {1, 2}},
       0,
       ""},
      {"a tax code over the drawn form's caption (\"EXEMPT\" on \"Sales Tax\")",
       {text({5948, 9240, 688, 156}, "Sales Tax", HAlign::Right, 7), text({6542, 9230, 1406, 0}, "EXEMPT")},
       {{0, 1}, {1, 2}},
       1,
       "printed over item 0 of another band"},
      {"the page count placeholder is measured as a number",
       {text({6800, 500, 1000, 200}, "Page 1 of ?PP?", HAlign::Right, 8)},
       {},
       0,
       ""},
  };
}

TEST(PageCheck, ATableOfBadPages) {
  TextMeasure measure;
  for (const BadPage& bad : pages()) {
    Page page;
    page.items = bad.items;
    const std::vector<PageFault> faults = checkPage(page, measure, bad.bands);
    // Gathers every fault in words, so a row with the wrong number of them shows what was found.
    std::string told;
    for (const PageFault& f : faults) told += describeFault(page, f) + "\n";
    if (*bad.reason == '\0') {
      EXPECT_TRUE(faults.empty()) << bad.name << ":\n" << told;
      // A clean row has no fault to look into, so the checks below must not be reached.
      continue;
    }
    // Has to be an ASSERT, as faults[0] is read next and the list may be empty. It ends the whole
    // test at this row, while the EXPECTs let the remaining rows run.
    ASSERT_EQ(faults.size(), 1u) << bad.name << ":\n" << told;
    EXPECT_EQ(faults[0].item, bad.item) << bad.name;
    EXPECT_THAT(faults[0].reason, HasSubstr(bad.reason)) << bad.name;
  }
}

TEST(PageCheck, AFaultNamesTheItemByItsText) {
  TextMeasure measure;
  Page page;
  // Right-aligned text ends at 6000 + 380 = 6380 and is wider than 380, so its start is what the
  // box cuts off.
  page.add(text({6000, 500, 380, 200}, "Past Due", HAlign::Right));
  const std::vector<PageFault> faults = checkPage(page, measure);
  ASSERT_EQ(faults.size(), 1u);
  // The position told is the box's corner in inches with three decimals, here 6000 and 500, not
  // the place where the ink starts.
  EXPECT_THAT(describeFault(page, faults[0]), HasSubstr("item 0 (text \"Past Due\" at 6.000 in, 0.500 in): clipped"));
}

// A figure is read as the figure of the column whose heading it stands under: the counter
// receipt's amounts ended under the next column's heading.
TEST(PageCheck, AFigureStandsUnderItsHeading) {
  struct Case {
    const char* name;
    TextItem heading, figure;
    const char* reason;  // a part of the answer; empty: the figure stands under its heading
  };
  // The faulty rows can be worked out from the boxes. The "10.00" ends at 4600 + 1300 = 5900 and
  // its heading at 4600 + 900 = 5500, which gives the 0.400 in told. The date centres on 2600 +
  // 500 = 3100 against the heading's 3500. The total at 1300 lies above its heading at 1550.
  const Case cases[] = {
      {"a right-aligned total under its heading", text({6500, 1550, 1000, 200}, "Total", HAlign::Right),
       text({6500, 1800, 1000, 200}, "21.60", HAlign::Right), ""},
      {"a figure padded with blanks ends where it prints", text({6500, 1550, 1000, 200}, "Total", HAlign::Right),
       text({6500, 1800, 1000, 200}, "     21.60", HAlign::Right), ""},
      {"a description under its left-aligned heading", text({0, 1550, 3500, 200}, "Description"),
       text({0, 1800, 3500, 200}, "Hex bolt 3/8 in"), ""},
      {"a figure ending under the next column's heading", text({4600, 1550, 900, 200}, "Unit Price", HAlign::Right),
       text({4600, 1800, 1300, 200}, "10.00", HAlign::Right), "ends 0.400 in right"},
      {"a figure printed above its heading", text({6500, 1550, 1000, 200}, "Total", HAlign::Right),
       text({6500, 1300, 1000, 200}, "21.60", HAlign::Right), "below its heading"},
      {"a figure left of its centred heading", text({3000, 500, 1000, 200}, "Date", HAlign::Centre),
       text({2600, 800, 1000, 200}, "3/07/26", HAlign::Centre), "left of where the heading centres"},
  };
  TextMeasure measure;
  for (const Case& c : cases) {
    // An empty answer means the figure stands under its heading, so the clean rows compare with ""
    // and the others look for a part of the answer.
    const std::string why = columnFault(c.heading, c.figure, measure);
    if (*c.reason == '\0')
      EXPECT_EQ(why, "") << c.name;
    else
      EXPECT_THAT(why, HasSubstr(c.reason)) << c.name;
  }
}

// A page read back from its file is checked whole: two texts of different bands printed over
// each other are a fault too.
TEST(PageCheck, APageFromItsFileIsCheckedAsOneBand) {
  Page page;
  page.add(text({500, 500, 1500, 200}, "Subtotal"));
  page.add(text({900, 520, 1500, 200}, "20.00"));
  // No bands are passed here, so the two texts, 20 apart in height and overlapping from x 900, are
  // compared with each other.
  const std::vector<std::string> faults = pageFaultLines(page);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_THAT(faults[0], HasSubstr("item 1 (text \"20.00\" at 0.900 in, 0.520 in): printed over item 0"));
  // With the second text gone the first must pass, which shows that the fault came from the pair.
  page.items.pop_back();
  EXPECT_THAT(pageFaultLines(page), ::testing::IsEmpty());
}

TEST(PageCheck, TheSlantedIntentSurvivesThePageFile) {
  Page page;
  page.add(line(500, 2000, 7000, 2600, true));
  // A level line without the flag, so that a decoder setting it on every line would be caught as
  // well.
  page.add(line(500, 3000, 7000, 3000));
  Page back;
  std::string why;
  ASSERT_TRUE(decodePage(encodePage(page), back, &why)) << why;
  EXPECT_EQ(back, page);
  // Asked for by name as well, so the test still holds if the comparison of pages should ever pass
  // over this flag.
  EXPECT_TRUE(std::get<LineItem>(back.items[0]).slanted);
  EXPECT_FALSE(std::get<LineItem>(back.items[1]).slanted);
}

// A report run checks each page it finishes while the check is on, with the bands it printed:
// the faulty page fails the running test and names the report, the page and the item.
TEST(PageCheck, AReportRunChecksEveryPageItFinishes) {
  Report r;
  r.title = "Aged Receivables";
  r.setMargins(500, 500, 500, 500);
  const Id detail = r.addDetail("DETAIL", 300);
  // Ends at 900, exactly where the next label starts, so the two headings print with no gap
  // between them.
  r.addLabel(detail, {0, 0, 900, 200}, "61-90 Days").align = HAlign::Right;
  r.addLabel(detail, {900, 0, 900, 200}, "Over 90 Days");
  r.addHRule(detail, {0, 250}, 7500);
  const Id rules = r.addDetail("RULES", 300);
  r.addLine(rules, Point{0, 0}, Point{7500, 250});  // a deliberate slant
  r.addVRule(rules, {3000, 0}, 250);

  // Must be on before a run finishes a page, as the check is made while the run prints.
  setPageCheck(true);
  // Wants exactly one non-fatal failure holding the text below, so a PRINT or close that failed
  // would break it too. RULES prints first and gives items 0 and 1, the labels of DETAIL follow as
  // 2 and 3, and the second label is therefore told as item 3.
  EXPECT_NONFATAL_FAILURE(
      {
        ReportRun run(r);
        EXPECT_TRUE(run.PRINT(rules));
        EXPECT_TRUE(run.PRINT(detail));
        EXPECT_TRUE(run.close());
      },
      "page check: report \"Aged Receivables\", page 1 (sheet 1):\n  item 3 (text \"Over 90 Days\"");
  {
    ReportRun run(r);  // the same report without the touching heading prints clean
    // Controls are indexed in the order they were added, so 1 is "Over 90 Days". It is hidden
    // before DETAIL prints, which leaves its neighbour nothing to touch.
    r.hide(r.band(detail).controls[1]);
    ASSERT_TRUE(run.PRINT(rules));
    ASSERT_TRUE(run.PRINT(detail));
    ASSERT_TRUE(run.close());
  }
  setPageCheck(false);
}

// A value longer than its picture prints cut with nothing on the page to say so: the run marks
// it, the mark goes into the page file and the check tells it, a text or a figure alike. The
// same value given its whole field and shortened to its box ends in "…" and passes.
TEST(PageCheck, AValueItsPictureCutShortIsTold) {
  const std::string description = "Progress billing: Lakewood Automotive Service Center";
  Report r;
  r.title = "Progress Billing";
  r.setMargins(500, 500, 500, 500);
  const Id d = r.addDetail("DETAIL", 900);
  // The value has 52 characters and the picture keeps 30, which leaves "Progress billing: Lakewood
  // Aut". The source reads `description` by reference, and `cut` is used again after more controls
  // are added, so both must stay valid through the second run.
  Control& cut = r.addString(d, "Description", {0, 0, 3000, 200}, "@s30", Source::function([&] { return Value(description); }));
  // The value needs 11 characters even without separators and the picture has 9, so nine # signs
  // print in place of the figure.
  Control& figure = r.addString(d, "Amount", {4000, 0, 1200, 200}, "@n-9.2",
                                Source::function([] { return Value(Decimal::fromText("12345678.90")); }));
  figure.align = HAlign::Right;
  // A value that fits its picture is not cut, padded or not.
  r.addString(d, "Short", {0, 220, AutoSize, AutoSize}, "@s30", Source::function([] { return Value("Lakewood"); }));

  // The pages are checked here, from their files: not while they print.
  const bool checking = pageCheckEnabled();
  // With the check on, the two faults wanted here would fail this test as soon as the page was
  // finished.
  setPageCheck(false);
  std::vector<std::string> pages;
  {
    ReportRun run(r);
    ASSERT_TRUE(run.PRINT(d));
    ASSERT_TRUE(run.close());
    // Taken after close, when the page is finished. The files are read after the run is gone, and
    // the test removes them itself.
    pages = run.takePages();
  }
  ASSERT_EQ(pages.size(), 1u);
  Page page;
  std::string why;
  ASSERT_TRUE(readPageFile(pages[0], page, &why)) << why;
  const std::vector<std::string> faults = pageFaultLines(page);
  // Two faults from three values: "Lakewood" fits its picture and adds none. The count must hold
  // before the entries are read.
  ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
  // The control sits at 0, 0 in its band; the margins of 500 bring it to 0.500 in on the page.
  EXPECT_THAT(faults[0], HasSubstr("\"Progress billing: Lakewood Aut\" at 0.500 in, 0.500 in): cut short by its picture"));
  EXPECT_THAT(faults[1], HasSubstr("\"#########\""));
  EXPECT_THAT(faults[1], HasSubstr("cut short by its picture"));
  for (const std::string& p : pages) std::remove(p.c_str());

  // The same report is changed in place and run again. The picture now lets all 52 characters
  // through, so only the box, 3000 wide, shortens the text, and that way it gets its closing mark.
  cut.picture = "@s200";
  cut.shorten = true;
  figure.picture = "@n-15.2";
  // A text of two lines' height keeps two lines, the second ending in "…".
  Control& lines = r.addText(d, "Lines", {0, 450, 1500, 340}, Source::function([&] { return Value(description); }), false);
  lines.shorten = true;
  {
    ReportRun run(r);
    ASSERT_TRUE(run.PRINT(d));
    ASSERT_TRUE(run.close());
    pages = run.takePages();
  }
  ASSERT_TRUE(readPageFile(pages[0], page, &why)) << why;
  EXPECT_THAT(pageFaultLines(page), ::testing::IsEmpty());
  // The description was the first control added, so it is the page's first item.
  const auto& shortened = std::get<TextItem>(page.items[0]);
  EXPECT_THAT(shortened.text, ::testing::StartsWith("Progress billing: Lakewood"));
  EXPECT_THAT(shortened.text, ::testing::EndsWith("\u2026"));
  // Looked up by its wrap flag, not its index, so adding a control before it does not upset the
  // test.
  const TextItem* two = nullptr;
  for (const Item& item : page.items)
    if (const auto* t = std::get_if<TextItem>(&item); t && t->wrap) two = t;
  ASSERT_NE(two, nullptr);
  // One line break means two lines: the shortened text carries its breaks with it in the page
  // file.
  EXPECT_EQ(std::count(two->text.begin(), two->text.end(), '\n'), 1) << two->text;
  EXPECT_THAT(two->text, ::testing::StartsWith("Progress billing:"));
  EXPECT_THAT(two->text, ::testing::EndsWith("\u2026"));
  for (const std::string& p : pages) std::remove(p.c_str());
  // Puts back the setting found at the start, which may have been on, for the tests that follow.
  setPageCheck(checking);
}

// A receipt roll's printer reaches nearer the edge than a sheet printer, and pin-fed stock is
// printed to its edge: the same text a tenth of an inch in is wrong only on a sheet.
TEST(PageCheck, TheEdgeStripIsTheMediumsOwn) {
  TextMeasure measure;
  Page page;
  page.width = 3000;
  // Lies 100 from both the left and the top edge, yet a sheet must give one fault for the item,
  // not one for each side.
  page.add(text({100, 100, 1500, 200}, "Harbor Ridge"));
  EXPECT_EQ(checkPage(page, measure, {}, Media::Sheet).size(), 1u);
  EXPECT_TRUE(checkPage(page, measure, {}, Media::Roll).empty());
  // At 20 from the left this is too near the edge for a roll as well. The first text still passes
  // there, so the count of 1 belongs to this one, and continuous stock takes both.
  page.add(text({20, 400, 1500, 200}, "Harbor Ridge"));
  EXPECT_EQ(checkPage(page, measure, {}, Media::Roll).size(), 1u);
  EXPECT_TRUE(checkPage(page, measure, {}, Media::Continuous).empty());
}

}  // namespace
}  // namespace crv::report

