#include "platform/report/render.h"

#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <unistd.h>

#include "platform/report/tests/decodedpng.h"
#include "platform/report/tests/fontconfigleaks.h"
#include "platform/report/tests/shellrun.h"

namespace crv::report {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testkit::run;

// ---- helpers ----

std::string quoted(const fs::path& p) {
  std::string q = "'";
  q += p.string();
  q += '\'';
  return q;
}

// A decoded PNG, read back through cairo.
class Picture : public testkit::DecodedPng {
 public:
  using DecodedPng::DecodedPng;
  static bool dark(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 160; }
  // Columns of the first and last dark pixel within a pixel rectangle; -1 when none.
  std::pair<int, int> inkColumns(int x0, int y0, int x1, int y1) const {
    int first = -1, last = -1;
    for (int y = std::max(0, y0); y < std::min(height(), y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width(), x1); ++x)
        if (dark(rgb(x, y))) {
          if (first < 0 || x < first) first = x;
          if (x > last) last = x;
        }
    return {first, last};
  }
  std::pair<int, int> inkRows(int x0, int y0, int x1, int y1) const {
    int first = -1, last = -1;
    for (int y = std::max(0, y0); y < std::min(height(), y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width(), x1); ++x)
        if (dark(rgb(x, y))) {
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
  bool blank(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (rgb(x, y) != 0xFFFFFF) return false;
    return true;
  }
};

std::string solidPng(int w, int h, uint32_t rgb) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string out;
  cairo_surface_write_to_png_stream(
      s,
      [](void* c, const unsigned char* d, unsigned int n) -> cairo_status_t {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

const Font Arial10{.family = "Arial", .size = 10};
const Font Arial8Bold{.family = "Arial", .size = 8, .bold = true};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("crv_render_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  TextMeasure measure_;
};

// ---- fonts and measuring ----

TEST(FontMapTest, ReportFontsMapToInstalledFamilies) {
  struct {
    const char* asked;
    const char* used;
  } cases[] = {
      {"Arial", "Liberation Sans"},          {"ARIAL ", "Liberation Sans"},
      {"Arial Narrow", "Liberation Sans Narrow"}, {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},    {"MS Sans Serif", "DejaVu Sans"},
      {"Wingdings", "DejaVu Sans"},          {"", "DejaVu Sans"},
      {"Lucida Calligraphy", "DejaVu Serif"}, {"Technical", "Liberation Sans Narrow"},
  };
  for (const auto& c : cases) EXPECT_EQ(mapFontFamily(c.asked), c.used) << c.asked;
  EXPECT_TRUE(drawnItalic("lucida calligraphy "));
  EXPECT_FALSE(drawnItalic("Technical"));
  EXPECT_FALSE(drawnItalic("Arial"));
}

TEST_F(RenderTest, MeasuresFollowFontAndText) {
  EXPECT_EQ(measure_.width(Arial10, ""), 0);
  int32_t w = measure_.width(Arial10, "Amount due");
  EXPECT_GT(w, 500);
  EXPECT_LT(w, 900);
  EXPECT_GT(measure_.width(Arial10, "WWWW"), measure_.width(Arial10, "iiii"));
  EXPECT_GT(measure_.width(Arial8Bold, "Subtotal:"), measure_.width(Font{.size = 8}, "Subtotal:"));
  Font big = Arial10;
  big.size = 20;
  EXPECT_NEAR(measure_.width(big, "Invoice"), 2 * measure_.width(Arial10, "Invoice"), 2);
  // Liberation Sans keeps Arial's widths: digits are 0.556 em.
  EXPECT_NEAR(measure_.width(Arial10, "0000000000"), 10 * 0.556 * 10 * 1000 / 72, 3);
  Font narrow = Arial10;
  narrow.family = "Arial Narrow";
  EXPECT_LT(measure_.width(narrow, "Amount due"), w * 0.9);
  int32_t lh = measure_.lineHeight(Arial10);
  EXPECT_GT(lh, 140);
  EXPECT_LT(lh, 170);
  EXPECT_GT(measure_.ascent(Arial10), lh / 2);
  EXPECT_LT(measure_.ascent(Arial10), lh);
  EXPECT_EQ(measure_.width(Arial10, "short\na much longer line"), measure_.width(Arial10, "a much longer line"));
}

// A plain line is measured by shaping it alone; a text of two lines goes through the whole
// layout. The widest line of "text\n" is the text: both roads must agree to the mil, in every
// face the reports use, with kerning ("AV", "To"), ligatures ("ffi") and a shortened name's
// ellipsis.
TEST_F(RenderTest, APlainLineMeasuresAsTheLayoutSetsIt) {
  const char* families[] = {"Arial", "Arial Narrow", "Times New Roman", "Courier New", "MS Sans Serif",
                            "Lucida Calligraphy", "Technical"};
  const std::string texts[] = {"(10234) AVALON WATER & TOWING CO.", "Tax Office LLC ffi fl",
                               "  1,234,567.89-", "Wa To Yo P. AV",
                               "Open PH: (555) 010-2000",  "Maple Roofing Supply\u2026",
                               "~`!@#$%^&*()_+{}|:\"<>?[];',./\\", "i"};
  for (const char* family : families)
    for (double size : {6.5, 8.0, 11.0})
      for (bool bold : {false, true}) {
        Font f{.family = family, .size = size, .bold = bold};
        for (const std::string& t : texts) {
          EXPECT_EQ(measure_.width(f, t), measure_.width(f, t + "\n")) << family << ' ' << size << ' ' << bold << " [" << t << ']';
          std::vector<int32_t> reach;
          ASSERT_TRUE(measure_.startWidths(f, t, reach)) << t;
          ASSERT_EQ(reach.size(), t.size() + 1);
          EXPECT_EQ(reach.back(), measure_.width(f, t)) << t;
          EXPECT_TRUE(std::is_sorted(reach.begin(), reach.end())) << t;
        }
      }
  // A character outside the plain set (the layout may take another face for it) and a
  // blank text.
  EXPECT_EQ(measure_.width(Arial10, "Caf\u00e9 \u00e9t\u00e9"), measure_.width(Arial10, "Caf\u00e9 \u00e9t\u00e9\n"));
  EXPECT_EQ(measure_.width(Arial10, "   "), measure_.width(Arial10, "   \n"));
  std::vector<int32_t> reach{1};
  EXPECT_FALSE(measure_.startWidths(Arial10, "Caf\u00e9", reach));
  EXPECT_TRUE(reach.empty());
}

// Plain lines measured from the faces' advances and kerned pairs agree to the mil with the
// whole layout, over many lines of letters that kern ("AV", "Ty", "r."), ligatures, figures,
// signs and the ellipsis, in every face the reports use; and so does each start of such a
// line with the ellipsis after it.
TEST_F(RenderTest, ManyPlainLinesMeasureAsTheLayoutSetsThem) {
  const char* families[] = {"Arial", "Arial Narrow", "Times New Roman", "Courier New", "MS Sans Serif",
                            "Lucida Calligraphy", "Technical"};
  const std::string_view common = "AVWTYLPFfrlity.,-() 0123456789&'\"eaosnOAWa";
  const std::string ellipsis = "\u2026";
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (const char* family : families)
    for (double size : {6.5, 11.0})
      for (bool bold : {false, true}) {
        const Font f{.family = family, .size = size, .bold = bold};
        for (int line = 0; line < 60; ++line) {
          std::string t;
          for (unsigned n = 1 + next() % 30; n > 0; --n) {
            const unsigned pick = next() % 16;
            if (pick == 0) t += ellipsis;
            else if (pick < 5) t += static_cast<char>(0x20 + next() % 0x5F);
            else t += common[next() % common.size()];
          }
          ASSERT_EQ(measure_.width(f, t), measure_.width(f, t + "\n")) << family << ' ' << size << ' ' << bold << " [" << t << ']';
          std::vector<int32_t> reach;
          ASSERT_TRUE(measure_.startWidths(f, t, reach)) << t;
          EXPECT_EQ(reach.back(), measure_.width(f, t + "\n")) << t;
          for (std::size_t end = 0; end <= t.size(); end += 1 + next() % 4) {
            if (end < t.size() && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) continue;
            EXPECT_EQ(measure_.startWidth(f, t, end, ellipsis), measure_.width(f, t.substr(0, end) + ellipsis + "\n"))
                << family << ' ' << size << ' ' << bold << " [" << t.substr(0, end) << ']';
          }
        }
      }
}

// A start of a line with an ending after it (a shortened text's "…") measures as that text
// shaped alone, at every cut: kerned pairs and ligatures on either side of the cut, in every
// face the reports use, right after the line's own starts were measured and with another
// line's or another font's starts measured last.
TEST_F(RenderTest, AStartWithItsEndingMeasuresAsItsOwnText) {
  const char* families[] = {"Arial", "Arial Narrow", "Times New Roman", "Courier New", "MS Sans Serif",
                            "Lucida Calligraphy", "Technical"};
  const std::string texts[] = {"(10234) AVALON WATER & TOWING CO. OF WESTERN PA", "Tax Office LLC ffi fl Wa To Yo",
                               "  1,234,567.89-  ", "P. AV. LTA. Ty, Vo. r. y.", "Open PH: (555) 010-2000"};
  const std::string endings[] = {"\u2026", "", "."};
  for (const char* family : families)
    for (double size : {6.5, 11.0})
      for (bool bold : {false, true}) {
        const Font f{.family = family, .size = size, .bold = bold};
        for (const std::string& t : texts) {
          std::vector<int32_t> reach;
          ASSERT_TRUE(measure_.startWidths(f, t, reach)) << t;
          for (const std::string& e : endings)
            for (std::size_t end = 0; end <= t.size(); ++end)
              EXPECT_EQ(measure_.startWidth(f, t, end, e), measure_.width(f, t.substr(0, end) + e))
                  << family << ' ' << size << ' ' << bold << " [" << t.substr(0, end) << "][" << e << ']';
        }
      }
  // Another font's or another text's starts measured last serve nothing.
  std::vector<int32_t> reach;
  const std::string name = "AVALON WATER & TOWING";
  ASSERT_TRUE(measure_.startWidths(Font{.family = "Arial", .size = 6.5}, name, reach));
  const Font large{.family = "Arial", .size = 11};
  EXPECT_EQ(measure_.startWidth(large, name, 12, "\u2026"), measure_.width(large, "AVALON WATER\u2026"));
  EXPECT_EQ(measure_.startWidth(large, "AVALON WATERS", 12, "\u2026"), measure_.width(large, "AVALON WATER\u2026"));
  EXPECT_FALSE(measure_.startWidths(Arial10, "Caf\u00e9 AVALON", reach));
  EXPECT_EQ(measure_.startWidth(Arial10, "Caf\u00e9 AVALON", 9, "\u2026"), measure_.width(Arial10, "Caf\u00e9 AVA\u2026"));
}

// A value told to surely fit without being shaped is never wider than the room, in every
// face the reports use and with kerned pairs and ligatures; the bound still spares a short
// value its shaping; a character outside the plain set is always shaped.
TEST_F(RenderTest, AValueToldToFitWithoutShapingFits) {
  const char* families[] = {"Arial", "Arial Narrow", "Times New Roman", "Courier New", "MS Sans Serif",
                            "Lucida Calligraphy", "Technical"};
  const std::string texts[] = {"AVAVAVAV To Ty Yo Wa", "Tax Office LLC ffi fl", "(10234) AVALON WATER & TOWING",
                               "Open PH: 555-4532", "  1,234,567.89-", "r. y. f) LT", "W", ""};
  int spared = 0;
  for (const char* family : families)
    for (double size : {6.5, 11.0})
      for (bool bold : {false, true}) {
        const Font f{.family = family, .size = size, .bold = bold};
        for (const std::string& t : texts) {
          const int32_t w = measure_.width(f, t);
          for (int32_t room = std::max(0, w - 20); room <= w * 2 + 20; ++room)
            if (measure_.surelyFits(f, t, room)) {
              EXPECT_LE(w, room) << family << ' ' << size << ' ' << bold << " [" << t << ']';
              spared += room == w * 2 ? 1 : 0;
            }
        }
      }
  EXPECT_GT(spared, 0);
  EXPECT_TRUE(measure_.surelyFits(Font{.family = "Arial", .size = 6.5}, "Open PH: 555-4532", 1290));
  EXPECT_FALSE(measure_.surelyFits(Arial10, "Caf\u00e9", 100000));
  EXPECT_FALSE(measure_.surelyFits(Arial10, "Maple\u2026", 100000));
  EXPECT_FALSE(measure_.surelyFits(Arial10, "Tab\there", 100000));
}

TEST_F(RenderTest, BreaksLinesWithinTheWidth) {
  std::string text =
      "Labor and materials to replace the damaged rooftop unit at the north warehouse, "
      "including crane rental and disposal of the old equipment.";
  const int32_t width = 2875;
  auto lines = measure_.breakLines(Arial10, text, width);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(measure_.width(Arial10, l), width) << l;
    joined += l;
  }
  EXPECT_EQ(joined, text);
  int32_t lh = measure_.lineHeight(Arial10);
  int32_t h = measure_.height(Arial10, text, width);
  EXPECT_NEAR(h, static_cast<int32_t>(lines.size()) * lh, static_cast<int32_t>(lines.size()));
  EXPECT_EQ(measure_.height(Arial10, text, 0), lh);

  for (int32_t w : {5000, 0})
    EXPECT_THAT(measure_.breakLines(Arial10, "Memo:\nsecond line", w), ::testing::ElementsAre("Memo:", "second line"));
  // A word wider than the box is broken rather than running out of it.
  auto pieces = measure_.breakLines(Arial10, std::string(40, 'W'), 1000);
  EXPECT_GT(pieces.size(), 1u);
  for (const auto& p : pieces) EXPECT_LE(measure_.width(Arial10, p), 1000);
  // Bad UTF-8 and NULs in data are shown, not dropped.
  EXPECT_GT(measure_.width(Arial10, std::string("ab\xff\0cd", 6)), measure_.width(Arial10, "abcd"));
}

// ---- PNG ----

TEST_F(RenderTest, PngSizeFollowsTheZoom) {
  Page portrait;
  Page landscape;
  landscape.width = 11000;
  landscape.height = 8500;
  landscape.orientation = Orientation::Landscape;
  struct {
    const Page* page;
    double zoom;
    int w, h;
  } cases[] = {
      {&portrait, 1.0, 816, 1056}, {&portrait, 0.5, 408, 528}, {&portrait, 1.5, 1224, 1584},
      {&landscape, 1.0, 1056, 816}, {&portrait, 0.25, 204, 264},
  };
  for (const auto& c : cases) {
    PixelSize s = pngSize(*c.page, c.zoom);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    std::string err;
    std::string png = renderPng(*c.page, c.zoom, &err);
    ASSERT_FALSE(png.empty()) << err;
    Picture pic(png);
    ASSERT_TRUE(pic.valid());
    EXPECT_EQ(pic.width(), c.w) << c.zoom;
    EXPECT_EQ(pic.height(), c.h) << c.zoom;
    EXPECT_TRUE(pic.blank(0, 0, c.w, c.h));
  }
  std::string err;
  EXPECT_EQ(renderPng(portrait, 0, &err), "");
  EXPECT_THAT(err, HasSubstr("zoom"));
  EXPECT_EQ(renderPng(portrait, -1, &err), "");
  EXPECT_EQ(renderPng(portrait, 40, &err), "");
  EXPECT_THAT(err, HasSubstr("too large"));
  EXPECT_FALSE(renderPng(portrait, 1, (dir_ / "no" / "folder.png").string(), &err));
  std::string path = (dir_ / "page.png").string();
  ASSERT_TRUE(renderPng(portrait, 1, path, &err)) << err;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture fromFile(bytes);
  ASSERT_TRUE(fromFile.valid());
  EXPECT_EQ(fromFile.width(), 816);
}

// A page with every kind of item, and where each one must (and must not) leave ink.
struct Sample {
  Page page;
  std::string wrapped =
      "Furnish and install two exhaust fans in the east stair tower, with controls and wiring "
      "to the existing panel.";
  std::string amount = "1,234.56";
  Rect amountBox{3000, 500, 2000, 208};
  Rect wrapBox{500, 1500, 2000, 1500};
  std::string logoFile;

  explicit Sample(const fs::path& dir) {
    page.box({500, 500, 1000, 500}, Pen{0, Black, PenStyle::None}, 0x0000FF);
    page.text(amountBox, Arial10, amount, HAlign::Right);
    page.text(wrapBox, Arial10, wrapped).wrap = true;
    page.line(500, 3000, 8000, 3000, Pen{20, Black, PenStyle::Solid});
    page.line(500, 3100, 8000, 3100, Pen{0, Black, PenStyle::Dash});
    page.add(EllipseItem{{500, 3500, 1000, 1000}, Pen{10, Black, PenStyle::Solid}, 0xFF0000});
    page.add(ImageItem{{2000, 3500, 1000, 1000}, ImageFit::Stretch, "", solidPng(4, 4, 0x00FF00)});
    logoFile = (dir / "logo.png").string();
    std::ofstream(logoFile, std::ios::binary) << solidPng(96, 48, 0xFFFF00);
    page.add(ImageItem{{3500, 3500, 3000, 3000}, ImageFit::Natural, logoFile, ""});
    page.add(ImageItem{{7000, 3500, 500, 500}, ImageFit::Stretch, (dir / "missing.png").string(), ""});
    page.add(CheckItem{{500, 5000, 200, 200}, true, Pen{}});
    page.add(CheckItem{{1000, 5000, 200, 200}, false, Pen{}});
    page.text({500, 6000, 300, 200}, Arial10, "WWWWWWWWWWWW");
    page.text({3000, 6000, 2000, 208}, Arial10, "12.5", HAlign::Decimal).alignOffset = 500;
    page.box({5000, 7000, 2000, 1000}, Pen{30, 0x000000, PenStyle::Solid}).radius = 200;
  }
};

TEST_F(RenderTest, PngShowsEveryItemWhereItBelongs) {
  Sample s(dir_);
  for (double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    std::string err;
    std::string png = renderPng(s.page, zoom, &err);
    ASSERT_FALSE(png.empty()) << err;
    Picture pic(png);
    ASSERT_TRUE(pic.valid());
    auto px = [zoom](int32_t mils) { return static_cast<int>(std::lround(mils * 96.0 * zoom / 1000)); };
    auto at = [&](int32_t x, int32_t y) { return pic.rgb(px(x), px(y)); };

    // Filled box without a border, and white just outside it.
    EXPECT_EQ(at(1000, 750), 0x0000FFu);
    EXPECT_EQ(at(450, 750), 0xFFFFFFu);
    EXPECT_EQ(at(1550, 750), 0xFFFFFFu);

    // The amount ends at the box's right edge and starts its measured width before it.
    auto [first, last] = pic.inkColumns(px(2900), px(500), px(5100), px(708));
    int32_t w = measure_.width(Arial10, s.amount);
    EXPECT_NEAR(last, px(5000), 2 * zoom + 1);
    EXPECT_NEAR(first, px(5000 - w), 2 * zoom + 1);

    // Wrapped text: as many lines of ink as the measure said, none past the box's width.
    auto lines = measure_.breakLines(Arial10, s.wrapped, s.wrapBox.w);
    int32_t lh = measure_.lineHeight(Arial10);
    auto [top, bottom] = pic.inkRows(px(400), px(1400), px(2600), px(3000 - 100));
    EXPECT_GE(top, px(1500));
    EXPECT_LE(bottom, px(1500 + static_cast<int32_t>(lines.size()) * lh));
    EXPECT_GT(bottom, px(1500 + static_cast<int32_t>(lines.size() - 1) * lh));
    auto [wl, wr] = pic.inkColumns(px(400), px(1400), px(2600), px(2900));
    EXPECT_GE(wl, px(500) - 1);
    EXPECT_LE(wr, px(2500));

    // Lines: the thick one is solid, the dashed one has gaps.
    EXPECT_TRUE(Picture::dark(at(4000, 3000)));
    EXPECT_TRUE(pic.blank(px(4000), px(3040), px(4001), px(3070)));
    int dashInk = 0;
    for (int x = px(500); x < px(8000); ++x) dashInk += pic.blank(x, px(3100) - 1, x + 1, px(3100) + 2) ? 0 : 1;
    EXPECT_GT(dashInk, (px(8000) - px(500)) / 4);
    EXPECT_LT(dashInk, (px(8000) - px(500)) * 9 / 10);

    // Ellipse: red inside, white in the box's corner, its border on the rim.
    EXPECT_EQ(at(1000, 4000), 0xFF0000u);
    EXPECT_EQ(at(530, 3530), 0xFFFFFFu);
    EXPECT_TRUE(Picture::dark(at(1000, 3505)));

    // Pictures: stretched to the box; at natural size (96 x 48 pixels is 1 x 0.5 inch).
    EXPECT_EQ(at(2500, 4000), 0x00FF00u);
    EXPECT_EQ(at(2950, 4450), 0x00FF00u);
    EXPECT_EQ(at(3500 + 900, 3500 + 400), 0xFFFF00u);
    EXPECT_EQ(at(3500 + 1100, 3500 + 400), 0xFFFFFFu);
    EXPECT_EQ(at(3500 + 500, 3500 + 600), 0xFFFFFFu);
    // A picture that cannot be read leaves its place blank.
    EXPECT_TRUE(pic.blank(px(7000), px(3500), px(7500), px(4000)));

    // Check boxes: the ticked one has ink in its middle, the other only its border.
    EXPECT_NE(pic.inkColumns(px(540), px(5040), px(660), px(5160)).first, -1);
    EXPECT_EQ(pic.inkColumns(px(1040), px(5040), px(1160), px(5160)).first, -1);
    EXPECT_TRUE(Picture::dark(at(1100, 5002)));

    // A single line of text is clipped to its box.
    auto [cl, cr] = pic.inkColumns(0, px(6000), px(2900), px(6200));
    EXPECT_GE(cl, px(500) - 1);
    EXPECT_LE(cr, px(800));
    EXPECT_GT(cr, px(700));

    // Decimal alignment: the point sits 500 in from the right edge, so ".5" ends past it.
    auto [dl, dr] = pic.inkColumns(px(2900), px(6000), px(5100), px(6208));
    EXPECT_NEAR(dr, px(4500 + measure_.width(Arial10, ".5")), 2 * zoom + 1);
    EXPECT_NEAR(dl, px(4500 - measure_.width(Arial10, "12")), 2 * zoom + 1);

    // Rounded box: border ink on its edges, corner outside the rounding left white.
    EXPECT_TRUE(Picture::dark(at(6000, 7010)));
    EXPECT_TRUE(Picture::dark(at(5010, 7500)));
    EXPECT_EQ(at(5010, 7010), 0xFFFFFFu);
    EXPECT_EQ(at(6000, 7500), 0xFFFFFFu);

    // Nothing anywhere else.
    EXPECT_TRUE(pic.blank(px(500), px(8500), px(8000), px(10500)));
  }
}

// ---- PDF ----

class PdfTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts"})
      ASSERT_THAT(run(std::string("command -v ") + tool), HasSubstr(tool)) << tool << " (poppler-utils) is needed";
  }

  // Three pages of different sizes, as a statement run would print them.
  static std::vector<Page> statementPages() {
    std::vector<Page> pages(3);
    pages[0].text({500, 500, 7500, 600}, Font{.family = "Arial", .size = 24, .bold = true}, "Statement of Account",
                  HAlign::Centre);
    pages[0].text({5000, 1500, 2000, 208}, Arial10, "1,234.56", HAlign::Right);
    pages[0].text({5000, 1708, 2000, 208}, Arial10, "98,765.43", HAlign::Right);
    pages[0].text({500, 2500, 2875, 2000}, Font{.family = "Times New Roman", .size = 10},
                  "Thank you for your business. Payment is due within thirty days of the statement date.")
        .wrap = true;
    pages[0].box({250, 250, 8000, 10500}, Pen{10});
    pages[1].width = 11000;
    pages[1].height = 8500;
    pages[1].orientation = Orientation::Landscape;
    pages[1].text({500, 500, 5000, 300}, Font{.family = "Courier New", .size = 9}, "Aging summary landscape");
    pages[2].height = 14000;
    pages[2].text({500, 13000, 4000, 300}, Font{.family = "Arial Narrow", .size = 8, .italic = true},
                  "Page three of three");
    return pages;
  }
};

TEST_F(PdfTest, WritesSearchableTextWithEmbeddedFontsAndPageSizes) {
  fs::path pdf = dir_ / "statement.pdf";
  {
    PdfWriter w(pdf.string(), PdfInfo{"Customer Statements", "Office Manager", "Statements for May",
                                      "statements, aging", "Corvane AR"});
    ASSERT_TRUE(w.ok()) << w.error();
    for (const Page& p : statementPages()) ASSERT_TRUE(w.addPage(p)) << w.error();
    EXPECT_EQ(w.pageCount(), 3);
    ASSERT_TRUE(w.finish()) << w.error();
  }
  std::string info = run("pdfinfo -f 1 -l 3 " + quoted(pdf));
  EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +3"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Page +1 size: +612 x 792 pts"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Page +2 size: +792 x 612 pts"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Page +3 size: +612 x 1008 pts"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Title: +Customer Statements"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Author: +Office Manager"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Subject: +Statements for May"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Keywords: +statements, aging"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Creator: +Corvane AR"));

  std::string text = run("pdftotext " + quoted(pdf) + " -");
  for (const char* s : {"Statement of Account", "1,234.56", "98,765.43", "Aging summary landscape",
                        "Page three of three", "Payment is due"})
    EXPECT_THAT(text, HasSubstr(s));
  // The wrapped sentence runs over more than one line.
  EXPECT_THAT(text, ::testing::Not(HasSubstr(
                        "Thank you for your business. Payment is due within thirty days of the statement date.")));
  EXPECT_THAT(text, HasSubstr("statement date."));

  // Right-aligned amounts end at the box's right edge: 7000 thousandths = 504 points.
  std::string boxes = run("pdftotext -f 1 -l 1 -bbox " + quoted(pdf) + " -");
  for (const char* amount : {"1,234.56", "98,765.43"}) {
    size_t word = boxes.find(std::string(">") + amount + "<");
    ASSERT_NE(word, std::string::npos) << amount;
    size_t xMax = boxes.rfind("xMax=\"", word);
    ASSERT_NE(xMax, std::string::npos) << amount;
    EXPECT_NEAR(std::stod(boxes.substr(xMax + 6)), 504.0, 1.0) << amount;
  }

  // Every font is embedded (a subset), and each report font came out as its stand-in.
  std::string fonts = run("pdffonts " + quoted(pdf));
  std::istringstream lines(fonts);
  std::string line;
  int fontLines = 0;
  while (std::getline(lines, line)) {
    if (line.find('+') == std::string::npos) continue;
    ++fontLines;
    EXPECT_THAT(line, ::testing::ContainsRegex(" yes +yes +yes ")) << line;
  }
  EXPECT_GE(fontLines, 4);
  for (const char* f : {"LiberationSans-Bold", "LiberationSans", "LiberationSerif", "LiberationMono",
                        "LiberationSansNarrow-Italic"})
    EXPECT_THAT(fonts, HasSubstr(f));
}

TEST_F(PdfTest, AFailedOrUnfinishedDocumentLeavesNothing) {
  fs::path pdf = dir_ / "out.pdf";
  auto onlyFiles = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  };
  {
    PdfWriter w(pdf.string());
    ASSERT_TRUE(w.addPage(statementPages()[0]));
  }  // dropped without finish
  EXPECT_TRUE(onlyFiles().empty());

  std::ofstream(pdf) << "previous";
  {
    PdfWriter w(pdf.string());
    std::string err;
    EXPECT_FALSE(w.finish());
    EXPECT_THAT(w.error(), HasSubstr("no pages"));
  }
  {
    PdfWriter w(pdf.string());
    Page bad;
    bad.width = 0;
    EXPECT_FALSE(w.addPage(bad));
    EXPECT_FALSE(w.addPage(statementPages()[0]));
    EXPECT_FALSE(w.finish());
  }
  EXPECT_EQ(onlyFiles(), std::vector<std::string>{"out.pdf"});
  std::ifstream in(pdf);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "previous");

  PdfWriter nowhere((dir_ / "no" / "folder" / "x.pdf").string());
  EXPECT_FALSE(nowhere.ok());
  EXPECT_THAT(nowhere.error(), HasSubstr("x.pdf"));
  EXPECT_FALSE(nowhere.addPage(statementPages()[0]));
  EXPECT_FALSE(nowhere.finish());
}

TEST_F(PdfTest, InfoSetLateAndPicturesStoredOnce) {
  fs::path pdf = dir_ / "logo.pdf";
  std::string logo = solidPng(64, 64, 0x3366CC);
  PdfWriter w(pdf.string());
  for (int i = 0; i < 5; ++i) {
    Page p;
    p.add(ImageItem{{500, 500, 1500, 1500}, ImageFit::Fit, "", logo});
    p.text({500, 2500, 3000, 300}, Arial10, "Invoice " + std::to_string(i + 1));
    ASSERT_TRUE(w.addPage(p)) << w.error();
  }
  w.setInfo(PdfInfo{.title = "Invoices — Ünïcode", .creator = "Corvane AR"});
  ASSERT_TRUE(w.finish()) << w.error();
  std::string info = run("pdfinfo " + quoted(pdf));
  EXPECT_THAT(info, HasSubstr("Invoices — Ünïcode"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +5"));
  std::string images = run("pdfimages -list " + quoted(pdf));
  // One image object, drawn on five pages. Columns: page num type width height color comp
  // bpc enc interp object ID ...
  std::set<std::string> objects;
  std::istringstream lines(images);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> col{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    if (col.size() < 11 || col[2] != "image" || col[3] != "64" || col[4] != "64") continue;
    ++rows;
    objects.insert(col[10]);
  }
  EXPECT_EQ(rows, 5) << images;
  EXPECT_EQ(objects.size(), 1u) << images;
}

}  // namespace
}  // namespace crv::report
