// The MICR line is drawn, not typeset: each character a few filled rectangles on the E-13B
// grid, at eight characters to the inch.
#include "receipts/printing/micr.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/report/layout.h"
#include "platform/report/pagefile.h"

namespace crv::ar::receiptprint {
namespace {

// Strokes are in grid units, on a cell 7 wide and 9 high, and both far edges are inclusive: a
// stroke at x 5 with width 2 ends at 7 and passes. The check for an empty glyph comes first
// because the stroke loop would pass without testing anything.
TEST(MicrLine, EveryCharacterOfTheLineStaysInsideItsCellOfTheGrid) {
  for (char c : std::string("0123456789ABCD")) {
    const std::vector<MicrStroke> strokes = micrGlyph(c);
    ASSERT_FALSE(strokes.empty()) << c;
    for (const MicrStroke& s : strokes) {
      EXPECT_GE(s.x, 0) << c;
      EXPECT_GE(s.y, 0) << c;
      EXPECT_LE(s.x + s.w, 7) << c;
      EXPECT_LE(s.y + s.h, 9) << c;
    }
  }
  EXPECT_TRUE(micrGlyph(' ').empty());
  EXPECT_TRUE(micrGlyph('x').empty());
}

TEST(MicrLine, ALinePrintsAsFilledShapesAtTheStandardPitchAndNoText) {
  report::Report rpt;
  rpt.setDetailArea({500, 500, 7500, 10000});
  const std::string line = "A123456789A 4455667C";
  const report::Id band = addMicrBand(rpt, "?MICR", 1000, 9000, line);
  report::ReportRun run(rpt);
  ASSERT_TRUE(run.PRINT(band)) << run.error();
  ASSERT_TRUE(run.close()) << run.error();
  ASSERT_EQ(run.pages().size(), 1u);
  report::Page page;
  ASSERT_TRUE(report::readPageFile(run.pages()[0], page));
  // The blank in the line adds no strokes but still takes up a cell, so the expected count is one
  // box per stroke of the other 19 characters.
  std::size_t expected = 0;
  for (char c : line) expected += micrGlyph(c).size();
  std::size_t boxes = 0, texts = 0;
  int32_t left = 1 << 30, right = 0, top = 1 << 30, bottom = 0;
  for (const report::Item& item : page.items) {
    if (std::holds_alternative<report::TextItem>(item)) ++texts;
    if (const auto* b = std::get_if<report::BoxItem>(&item)) {
      ++boxes;
      EXPECT_EQ(b->fill, report::Black);
      EXPECT_EQ(b->pen.style, report::PenStyle::None);
      left = std::min(left, b->box.x);
      right = std::max(right, b->box.x + b->box.w);
      top = std::min(top, b->box.y);
      bottom = std::max(bottom, b->box.y + b->box.h);
    }
  }
  EXPECT_EQ(texts, 0u);
  EXPECT_EQ(boxes, expected);
  EXPECT_EQ(bottom - top, kMicrHeight) << "0.117 inch high";
  // 20 cells of 0.125 inch; the first glyph starts at its stroke's offset in the cell.
  EXPECT_LE(right - left, static_cast<int32_t>(line.size()) * kMicrPitch);
  // The line has 20 characters, so its ink must be wider than 19 pitches. Characters drawn too
  // close together, or a last one left out, would fail here, while the check above catches a pitch
  // that is too wide.
  EXPECT_GT(right - left, static_cast<int32_t>(line.size() - 1) * kMicrPitch);
  EXPECT_EQ(top, 9000);
}

}  // namespace
}  // namespace crv::ar::receiptprint
