#include "platform/report/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/pagecheck.h"
#include "platform/report/render.h"
#include "platform/report/tests/fontconfigleaks.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/files.h"
#include "platform/runtime/str.h"

namespace crv::report {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// These tests pile controls at a page's corner to prove the layout's arithmetic: their pages are
// no documents, and the page check (pagecheck_test.cpp proves it) stays off for them.
[[maybe_unused]] const bool pageCheckOff = [] {
  setPageCheck(false);
  return true;
}();

// ---- helpers ----

Page readPage(const std::string& path) {
  Page p;
  std::string why;
  EXPECT_TRUE(readPageFile(path, p, &why)) << why;
  return p;
}

std::vector<TextItem> texts(const Page& p) {
  std::vector<TextItem> out;
  for (const Item& i : p.items)
    if (auto* t = std::get_if<TextItem>(&i)) out.push_back(*t);
  return out;
}

template <class T>
std::vector<T> itemsOf(const Page& p) {
  std::vector<T> out;
  for (const Item& i : p.items)
    if (auto* t = std::get_if<T>(&i)) out.push_back(*t);
  return out;
}

const TextItem* findText(const std::vector<TextItem>& ts, std::string_view text) {
  for (const TextItem& t : ts)
    if (t.text == text) return &t;
  return nullptr;
}

bool anyTextContains(const std::vector<TextItem>& ts, std::string_view part) {
  return std::any_of(ts.begin(), ts.end(), [&](const TextItem& t) { return t.text.find(part) != std::string::npos; });
}

// A small PNG made by the renderer itself: 96 x 48 pixels at zoom 1.
std::string smallPng() {
  Page p;
  p.width = 1000;
  p.height = 500;
  p.box(Rect{0, 0, 1000, 500}, Pen{}, 0x3366CC);
  std::string why;
  std::string png = renderPng(p, 1.0, &why);
  EXPECT_FALSE(png.empty()) << why;
  return png;
}

std::string pdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  const std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(txt);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(txt.c_str());
  return s;
}

// ---- paper and pictures ----

TEST(ReportPaper, CodesSizesAndOrientation) {
  struct Case {
    int code;
    int32_t w, h;
  } cases[] = {{paper::Letter, 8500, 11000}, {paper::Legal, 8500, 14000}, {paper::A4, 8268, 11693},
               {paper::Ledger, 17000, 11000}, {paper::EnvelopeB6, 6929, 4921}, {paper::FanfoldLglGerman, 8500, 13000}};
  for (const Case& c : cases) {
    Report r;
    ASSERT_TRUE(r.setPaper(c.code)) << c.code;
    EXPECT_EQ(r.paperSize(), (Size{c.w, c.h})) << c.code;
    r.setOrientation(Orientation::Landscape);
    EXPECT_EQ(r.pageWidth(), c.h) << c.code;
    EXPECT_EQ(r.pageHeight(), c.w) << c.code;
  }
  Report r;
  EXPECT_FALSE(r.setPaper(0));
  EXPECT_FALSE(r.setPaper(42));
  EXPECT_EQ(r.paperCode(), paper::Letter);
  r.setPaperSize(8500, 7000);
  EXPECT_EQ(r.paperCode(), paper::UserPaper);
  EXPECT_EQ(r.pageHeight(), 7000);
  r.setMargins(250, 500, 250, 500);
  EXPECT_EQ(r.detailArea(), (Rect{250, 500, 8000, 6000}));
  r.setDetailArea(Rect{0, 3000, 8500, 2948});
  EXPECT_EQ(r.detailArea(), (Rect{0, 3000, 8500, 2948}));
  EXPECT_EQ(paperInfo(9)->name, "A4 210 x 297 mm");

  EXPECT_EQ(colourFromColorRef(0x0000FF), 0xFF0000u);  // stored red
  EXPECT_EQ(colourFromColorRef(0xC0FFEE), 0xEEFFC0u);
  EXPECT_EQ(colourFromColorRef(-1), std::nullopt);
}

TEST(ReportPictures, NaturalSizeOfPngGifJpegAndRegistered) {
  const fs::path dir = tempFolder();
  const std::string png = smallPng();
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  EXPECT_EQ(pictureSize(write("p.png", png)), (Size{1000, 500}));
  // GIF: width 192, height 96 (little-endian) after the signature.
  EXPECT_EQ(pictureSize(write("p.gif", std::string("GIF89a\xC0\x00\x60\x00", 10) + std::string(20, '\0'))),
            (Size{2000, 1000}));
  // JPEG: an APP0 segment, then a baseline frame header of 48 high by 96 wide.
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  jpeg += std::string("\xFF\xC0\x00\x11\x08\x00\x30\x00\x60\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
  EXPECT_EQ(pictureSize(write("p.jpg", jpeg)), (Size{1000, 500}));
  EXPECT_EQ(pictureSize(write("bad.png", "not a picture")), std::nullopt);
  EXPECT_EQ(pictureSize((dir / "missing.png").string()), std::nullopt);

  registerImage("Logo.png", png);
  EXPECT_EQ(registeredImage("~logo.png"), png);
  EXPECT_EQ(pictureSize("~LOGO.PNG"), (Size{1000, 500}));
  EXPECT_EQ(pictureSize("~none"), std::nullopt);
}

// ---- the model's run-time changes ----

TEST(ReportModel, LookUpHideGroupsFillAndLandscape) {
  Report r;
  r.setDetailArea(Rect{0, 4750, 8500, 3896});
  const Id header = r.setHeader(Rect{300, 0, 8500, 4750});
  const Id footer = r.setFooter(Rect{0, 9000, 8500, 2021});
  const Id det = r.addDetail("INVOICEDET", 200);
  Control& qty = r.addString(det, "ORPD:Quantity", Rect{-229, 0, AutoSize, AutoSize}, "@n-19.2b", Source::text("1"));
  Control& narrow = r.addString(det, "Narrow", Rect{100, 0, 10, 100}, "", Source::text("x"));
  Control& wide = r.addString(det, "Wide", Rect{1000, 0, 2000, 100}, "", Source::text("x"));
  const Id group = r.addGroup(r.setForm(Rect{250, 250, 8000, 10500}), "FORMGROUP").id;
  Control& member = r.addLabel(r.form(), Rect{10, 10, 100, 100}, "member");
  member.group = group;

  EXPECT_EQ(r.find("invoicedet"), det);
  EXPECT_EQ(r.find("orpd:quantity"), qty.id);
  EXPECT_EQ(r.find("?header"), header);
  EXPECT_EQ(r.find("nothing"), 0);
  EXPECT_TRUE(r.isBand(det));
  EXPECT_FALSE(r.isControl(det));
  EXPECT_THROW(r.band(qty.id), std::out_of_range);

  EXPECT_TRUE(r.visible(member.id));
  r.hide(group);
  EXPECT_FALSE(r.visible(member.id));
  EXPECT_FALSE(r.hidden(member.id));
  r.unhide(group);
  EXPECT_TRUE(r.visible(member.id));
  member.group = member.id;  // a group loop must not hang
  EXPECT_TRUE(r.visible(member.id));
  member.group = group;

  r.setFill(det, 0xEEEEEE);
  EXPECT_EQ(r.band(det).fill, 0xEEEEEEu);
  r.setFill(det, std::nullopt);
  EXPECT_EQ(r.band(det).fill, std::nullopt);
  r.setFill(wide.id, 0x112233);
  EXPECT_EQ(wide.background, 0x112233u);
  r.setPageAfter(det, true, 1);
  EXPECT_TRUE(r.band(det).pageAfter);
  EXPECT_EQ(r.band(det).pageAfterNumber, 1);
  r.setPageAfter(det, false);
  EXPECT_EQ(r.band(det).pageAfterNumber, 0);
  r.hide(9999);  // names nothing: passed over

  r.turnLandscape();
  EXPECT_EQ(r.orientation(), Orientation::Landscape);
  EXPECT_EQ(r.pageWidth(), 11000);
  EXPECT_EQ(r.detailArea(), (Rect{0, 4750, 11000, 1396}));
  EXPECT_EQ(r.rect(footer).y, 6500);
  EXPECT_EQ(r.rect(header), (Rect{300, 0, 11050, 4750}));  // keeps its x, widens
  EXPECT_EQ(r.rect(r.form()), (Rect{325, 250, 10400, 10500}));
  EXPECT_EQ(qty.at, (Rect{-298, 0, AutoSize, AutoSize}));
  EXPECT_EQ(narrow.at, (Rect{130, 0, 10, 100}));  // 10 wide keeps its width but moves
  EXPECT_EQ(wide.at, (Rect{1300, 0, 2600, 100}));
}

TEST(ReportModel, VisibleControlAnswersWhatPrints) {
  Report r;
  const Id det = r.addDetail("DET", 200);
  const Id outer = r.addGroup(det, "OUTER").id;
  Control& inner = r.addGroup(det, "INNER");
  inner.group = outer;
  Control& loose = r.addString(det, "LOOSE", Rect{0, 0, 100, 100}, "", Source::text("a"));
  Control& member = r.addString(det, "MEMBER", Rect{0, 0, 100, 100}, "", Source::text("b"));
  member.group = inner.id;
  Control& inBand = r.addString(det, "INBAND", Rect{0, 0, 100, 100}, "", Source::text("c"));
  inBand.group = det;  // a band as its group: no group hides it
  struct Case {
    const char* what;
    Id hide;  // hidden before asking (0: nothing)
    Id id;
    bool prints;
  };
  const Case cases[] = {
      {"a loose control", 0, loose.id, true},
      {"a hidden loose control", loose.id, loose.id, false},
      {"a member of shown groups", 0, member.id, true},
      {"a member of a hidden group", inner.id, member.id, false},
      {"a member under a hidden outer group", outer, member.id, false},
      {"a hidden member", member.id, member.id, false},
      {"a control grouped under a band", 0, inBand.id, true},
      {"a band", 0, det, false},
      {"no id", 0, 0, false},
      {"an id past the last", 0, r.lastId() + 1, false},
  };
  for (const Case& c : cases) {
    if (c.hide) r.hide(c.hide);
    const Control* got = r.visibleControl(c.id);
    EXPECT_EQ(got != nullptr, c.prints) << c.what;
    if (got) {
      EXPECT_EQ(got, &r.control(c.id)) << c.what;
    }
    // The same answer as the three look-ups it stands for.
    EXPECT_EQ(got != nullptr, r.isControl(c.id) && r.visible(c.id)) << c.what;
    if (c.hide) r.unhide(c.hide);
  }
  member.group = member.id;  // a group loop must not hang
  EXPECT_EQ(r.visibleControl(member.id), &member);
}

// What a string control prints: its value trimmed (leading blanks too unless it is left
// aligned), whatever form the value comes in; the page number placeholder filled in.
TEST(ReportLayout, StringValuesPrintTrimmedWhateverTheirForm) {
  Report r;
  r.setDetailArea(Rect{0, 0, 8500, 11000});
  const Id det = r.addDetail("DET", 200);
  const std::string lent = "  lent text  ";
  struct Case {
    const char* what;
    Source source;
    std::string picture;
    HAlign align;
    std::string prints;  // empty: no text item
  };
  const Case cases[] = {
      {"a text, left", Source::text("  abc  "), "", HAlign::Left, "  abc"},
      {"a text, right", Source::text("  abc  "), "", HAlign::Right, "abc"},
      {"blanks only", Source::text("    "), "", HAlign::Right, ""},
      {"a lent text", Source::function([&] { return Value::borrow(lent); }), "", HAlign::Right, "lent text"},
      {"a lent part", Source::function([&] { return Value::borrow(std::string_view(lent).substr(0, 6)); }), "",
       HAlign::Left, "  lent"},
      {"a view", Source::view([&] { return std::string_view(lent); }), "", HAlign::Right, "lent text"},
      {"a view, left", Source::view([&] { return std::string_view(lent); }), "", HAlign::Left, "  lent text"},
      {"a view through a picture", Source::view([] { return std::string_view("abcdef"); }), "@s3", HAlign::Left,
       "abc"},
      {"an empty view", Source::view([] { return std::string_view(); }), "", HAlign::Left, ""},
      {"a fixed-width text", Source::function([] { return Value(std::string("ab"), 6); }), "", HAlign::Centre, "ab"},
      {"a number", Source::function([] { return Value(42); }), "", HAlign::Left, "42"},
      {"an amount through a picture", Source::function([] { return Value(Decimal::fromText("-1234.5")); }), "@n-12.2",
       HAlign::Right, "-1,234.50"},
      {"an amount, left", Source::function([] { return Value(Decimal(7)); }), "@n6.2", HAlign::Left, "  7.00"},
      {"a question mark", Source::text("a?b ?C"), "", HAlign::Left, "a?b ?C"},
      {"the page number", Source::text("p. ?CP?/?CP?"), "", HAlign::Left, "p. 1/1"},
  };
  for (const Case& c : cases) {
    Control& k = r.addString(det, c.what, Rect{0, 0, 3000, 180}, c.picture, c.source);
    k.align = c.align;
  }
  ReportRun run(r);
  ASSERT_TRUE(run.PRINT(det));
  ASSERT_TRUE(run.close());
  ASSERT_EQ(run.pages().size(), 1u);
  const std::vector<TextItem> ts = texts(readPage(run.pages()[0]));
  std::size_t at = 0;
  for (const Case& c : cases) {
    if (c.prints.empty()) continue;
    ASSERT_LT(at, ts.size()) << c.what;
    EXPECT_EQ(ts[at++].text, c.prints) << c.what;
  }
  EXPECT_EQ(at, ts.size());
}

// A value too wide for its box is cut to the longest start that fits with "…" after it, its
// trailing blanks dropped: one more character would not fit. Plain lines (kerned pairs,
// ligatures, blanks at the cut) and a text with accents, in faces of their own.
TEST(ReportLayout, AShortenedValueIsTheLongestStartThatFits) {
  Report r;
  r.setDetailArea(Rect{0, 0, 8500, 11000});
  const Id det = r.addDetail("DET", 200);
  const std::string values[] = {"(10234) AVALON WATER & TOWING CO. OF WESTERN PA",
                               "(7) Office Efficiency Affiliates, Ltd.",
                               "(99) To Wa Yo  AV  Tr  Ty       Kelly",
                               "(12) Caf\u00e9 Cr\u00e8me Br\u00fbl\u00e9e Supplies of Montr\u00e9al",
                               "Short",
                               "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"};
  const char* families[] = {"Arial", "Times New Roman", "Courier New"};
  const int32_t widths[] = {1290, 700, 160, 40};
  struct Made {
    std::string text;
    Font font;
    int32_t room;
  };
  std::vector<Made> made;
  for (const std::string& t : values)
    for (const char* family : families)
      for (int32_t w : widths) {
        Control& k = r.addString(det, "", Rect{0, 0, w, 180}, "", Source::text(t));
        k.font = Font{.family = family, .size = 6.5};
        k.shorten = true;
        made.push_back({t, k.font, w});
      }
  ReportRun run(r);
  ASSERT_TRUE(run.PRINT(det));
  ASSERT_TRUE(run.close());
  const std::vector<TextItem> ts = texts(readPage(run.pages()[0]));
  TextMeasure measure;
  static constexpr std::string_view Ellipsis = "\u2026";
  auto startWith = [&](const std::string& t, std::size_t n) {
    std::string s = t.substr(0, n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s.empty() ? s : s + std::string(Ellipsis);
  };
  std::size_t at = 0;
  for (const Made& m : made) {
    const std::string why = std::string(m.font.family.str()) + " " + std::to_string(m.room) + " [" + m.text + "]";
    if (measure.width(m.font, m.text) <= m.room) {
      ASSERT_LT(at, ts.size()) << why;
      EXPECT_EQ(ts[at++].text, m.text) << why;
      continue;
    }
    // The longest start by trying every one, shortest first.
    std::string best;
    for (std::size_t n = 1; n < m.text.size(); ++n) {
      if ((static_cast<unsigned char>(m.text[n]) & 0xC0) == 0x80) continue;
      const std::string s = startWith(m.text, n);
      if (!s.empty() && measure.width(m.font, s) <= m.room) best = s;
    }
    ASSERT_LT(at, ts.size()) << why;
    EXPECT_EQ(ts[at++].text, best) << why;
  }
  EXPECT_EQ(at, ts.size());
}

// A shrinking value too wide for its box prints whole in the largest size (to a tenth of a
// point) that holds it with a word's gap to spare, on the baseline it had: a left, a right-aligned and a bold one; a value
// that fits keeps its size; one that would need less than the smallest size is cut with "…"
// when the control also shortens.
TEST(ReportLayout, AShrinkingValuePrintsWholeInTheLargestSizeThatFits) {
  Report r;
  r.setDetailArea(Rect{500, 500, 7500, 10000});
  const Id det = r.addDetail("DET", 1200);
  struct Case {
    std::string text;
    int32_t width;
    HAlign align;
    bool bold, shorten;
  };
  const Case cases[] = {{"Bayview Property Management Partners LLC of Tacoma", 1656, HAlign::Left, false, false},
                        {"-120,000,000.00", 800, HAlign::Right, true, false},
                        {"26-1202-PB", 450, HAlign::Left, false, false},
                        {"Short", 1000, HAlign::Left, false, false},
                        {std::string(60, 'W'), 300, HAlign::Left, false, true}};
  const Font base{.family = "Arial Narrow", .size = 8};
  int32_t y = 0;
  for (const Case& c : cases) {
    Control& k = r.addString(det, "", Rect{100, y, c.width, 150}, "", Source::text(c.text));
    k.font = base;
    k.font.bold = c.bold;
    k.align = c.align;
    k.shrink = true;
    k.shorten = c.shorten;
    y += 200;
  }
  ReportRun run(r);
  ASSERT_TRUE(run.PRINT(det));
  ASSERT_TRUE(run.close());
  const Page page = readPage(run.pages()[0]);
  const std::vector<TextItem> ts = texts(page);
  ASSERT_EQ(ts.size(), std::size(cases));
  TextMeasure measure;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const Case& c = cases[i];
    const TextItem& t = ts[i];
    SCOPED_TRACE(c.text);
    Font asked = base;
    asked.bold = c.bold;
    if (c.shorten) {
      EXPECT_DOUBLE_EQ(t.font.size, MinShrunkSize);
      EXPECT_TRUE(t.text.ends_with("\u2026")) << t.text;
      continue;
    }
    EXPECT_EQ(t.text, c.text);
    EXPECT_LE(measure.width(t.font, t.text), c.width);
    if (measure.width(asked, c.text) <= c.width) {
      EXPECT_DOUBLE_EQ(t.font.size, asked.size);
      continue;
    }
    EXPECT_LT(t.font.size, asked.size);
    EXPECT_LE(measure.width(t.font, t.text), c.width - MinTextGap) << "a word's gap to the box's edge";
    Font larger = t.font;
    larger.size += 0.1;
    EXPECT_GT(measure.width(larger, c.text), c.width - MinTextGap) << t.font.size;
    // The baselines of the two sizes stand at one height.
    EXPECT_NEAR(t.box.y + measure.ascent(t.font), 500 + static_cast<int32_t>(i) * 200 + measure.ascent(asked), 2);
  }
  for (const PageFault& f : checkPage(page, measure)) ADD_FAILURE() << describeFault(page, f);
}

// A long report cuts the same values line after line: every line is cut exactly as the value
// alone is in a run of its own, and the same text in another size, weight or room keeps a
// cut of its own.
TEST(ReportLayout, AValueRepeatedOnManyLinesIsCutAsItIsAlone) {
  const std::vector<std::string> values = {"(10234) AVALON WATER & TOWING CO. OF WESTERN PA",
                                           "0.00",
                                           "(12) Caf\u00e9 Cr\u00e8me Br\u00fbl\u00e9e Supplies of Montr\u00e9al",
                                           "Office Efficiency Affiliates",
                                           "JOB-000123 Retaining wall, east side"};
  struct Column {
    Font font;
    int32_t width;
  };
  const std::vector<Column> columns = {{Font{.family = "Arial", .size = 6.5}, 700},
                                       {Font{.family = "Arial", .size = 9}, 700},
                                       {Font{.family = "Arial", .size = 6.5, .bold = true}, 700},
                                       {Font{.family = "Arial", .size = 6.5}, 1290}};
  std::size_t at = 0;
  auto makeReport = [&](Report& r) {
    r.setDetailArea(Rect{0, 0, 8500, 11000});
    const Id det = r.addDetail("DET", 200);
    for (const Column& col : columns) {
      Control& k = r.addString(det, "", Rect{0, 0, col.width, 180}, "", Source::function([&] { return Value(values[at]); }));
      k.font = col.font;
      k.shorten = true;
    }
    return det;
  };
  // Each value cut in a run that has met nothing before it.
  std::vector<std::vector<std::string>> alone;
  for (at = 0; at < values.size(); ++at) {
    Report r;
    const Id det = makeReport(r);
    ReportRun run(r);
    ASSERT_TRUE(run.PRINT(det));
    ASSERT_TRUE(run.close());
    std::vector<std::string> line;
    for (const TextItem& t : texts(readPage(run.pages()[0]))) line.push_back(t.text);
    ASSERT_EQ(line.size(), columns.size());
    alone.push_back(line);
  }
  // Each column cuts some value differently from the first, so a cut taken for another
  // column's would show.
  for (std::size_t c = 1; c < columns.size(); ++c)
    EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [&](const auto& line) { return line[c] != line[0]; })) << c;
  EXPECT_EQ(alone[1][0], "0.00");

  Report r;
  const Id det = makeReport(r);
  ReportRun run(r);
  constexpr std::size_t Lines = 150;  // three pages
  for (std::size_t n = 0; n < Lines; ++n) {
    at = (n * 3 + n / 7) % values.size();
    ASSERT_TRUE(run.PRINT(det));
  }
  ASSERT_TRUE(run.close());
  ASSERT_EQ(run.pages().size(), 3u);
  std::vector<std::string> printed;
  for (const std::string& page : run.pages())
    for (const TextItem& t : texts(readPage(page))) printed.push_back(t.text);
  ASSERT_EQ(printed.size(), Lines * columns.size());
  for (std::size_t n = 0; n < Lines; ++n) {
    const std::size_t v = (n * 3 + n / 7) % values.size();
    for (std::size_t c = 0; c < columns.size(); ++c)
      EXPECT_EQ(printed[n * columns.size() + c], alone[v][c]) << "line " << n << ", column " << c;
  }
}

// ---- a whole report over several pages ----

// A statement-like report with every kind of control, bound to variables the test changes
// between prints.
struct Statement {
  int custId = 0;
  Str<30> name;
  Dec<11, 2> amount;
  Date due;
  bool paid = false;
  std::string note;

  Report r;
  Id line = 0, noteBand = 0, totals = 0, moved = 0, hiddenId = 0, member = 0;
  static constexpr Rect Area{500, 2000, 7500, 7000};

  Statement() {
    r.title = "Statement";
    r.setDetailArea(Area);
    const Id form = r.setForm(Rect{250, 250, 8000, 10500});
    r.addBox(form, Rect{0, 0, 8000, 10500}, Pen{10, Black, PenStyle::Solid}, std::nullopt, 100);
    r.addHRule(form, {0, 1500}, 8000, Pen{20, 0x333333, PenStyle::Solid});
    r.addImage(form, "IMAGE1", Rect{100, 100, AutoSize, AutoSize}, "~statement-logo");
    r.addLabel(form, Rect{1200, 100, AutoSize, AutoSize}, "ACME FORM");
    const Id group = r.addGroup(form, "FORMGROUP").id;
    Control& m = r.addLabel(form, Rect{1200, 400, AutoSize, AutoSize}, "Group member");
    m.group = group;
    member = m.id;
    r.hide(group);

    const Id header = r.setHeader(Rect{0, 0, 8500, 1900});
    r.addLabel(header, Rect{500, 500, AutoSize, AutoSize}, "Customer Statement").font.bold = true;
    r.addLabel(header, Rect{5500, 500, 2500, 200}, "Page ?CP? of ?PP?");
    Control& pn = r.addPageNumber(header, Rect{6000, 800, AutoSize, AutoSize}, "@n4");
    pn.align = HAlign::Right;
    r.addLabel(header, Rect{7000, 800, 333, 208}, "?PP?").align = HAlign::Right;

    const Id footer = r.setFooter(Rect{0, 9500, 8500, 500});
    r.addLabel(footer, Rect{500, 100, AutoSize, AutoSize}, "Footer");
    r.addPageNumber(footer, Rect{7000, 100, 1000, 200}, "@n4").align = HAlign::Right;

    line = r.addDetail("LINE", 200);
    r.addString(line, "ID", Rect{0, 0, 800, AutoSize}, "@n_6", bind(custId)).align = HAlign::Right;
    r.addString(line, "NAME", Rect{1000, 0, AutoSize, AutoSize}, "@s30", bind(name));
    r.addString(line, "AMOUNT", Rect{3500, 0, AutoSize, AutoSize}, "@n-14.2", bind(amount)).align = HAlign::Right;
    r.addString(line, "DUE", Rect{5000, 0, AutoSize, AutoSize}, "@d1", bind(due));
    r.addCheck(line, "PAID", Rect{6000, 0, AutoSize, AutoSize}, "Paid", bind(paid));
    r.addEllipse(line, Rect{6800, 20, 150, 150}, Pen{}, 0xFF0000);
    hiddenId = r.addLabel(line, Rect{7000, 0, AutoSize, AutoSize}, "HIDDEN").id;
    r.hide(hiddenId);
    moved = r.addLabel(line, Rect{4000, 0, AutoSize, AutoSize}, "MOVED").id;

    noteBand = r.addDetail("NOTE", 250);
    r.addText(noteBand, "NOTE", Rect{1000, 25, 3000, AutoSize}, bind(note));

    totals = r.addFixedDetail("TOTALS", Rect{0, 8700, 7500, 300});
    r.addLabel(totals, Rect{0, 0, AutoSize, AutoSize}, "Totals");
    r.setPageAfter(totals, true);
  }

  void setLine(int i) {
    custId = i;
    name = "Customer " + std::to_string(i);
    amount = Decimal::parse(std::to_string(i * 100) + ".25").value();
    due = DATE(1, i % 28 + 1, 2026);
    paid = i % 2 == 0;
  }
};

TEST(ReportLayout, EveryControlKindOverThreePages) {
  registerImage("statement-logo", smallPng());
  Statement s;
  ReportRun run(s.r);

  // 10 lines, the first three on a readability bar.
  for (int i = 1; i <= 10; ++i) {
    s.setLine(i);
    s.r.setFill(s.line, i <= 3 ? std::optional<uint32_t>(0xDDEEFF) : std::nullopt);
    if (i == 6) s.r.setPosition(s.moved, 5000, 20);
    ASSERT_TRUE(run.PRINT(s.line)) << run.error();
  }
  EXPECT_EQ(run.position(), Statement::Area.y + 10 * 200);
  s.note = "A note long enough to wrap onto several lines of the text box, so that the band grows to hold "
           "every word of it and the next line moves down.";
  const int32_t noteTop = run.position();
  ASSERT_TRUE(run.PRINT("note"));
  const int32_t afterNote = run.position();
  for (int i = 11; i <= 70; ++i) {
    s.setLine(i);
    ASSERT_TRUE(run.PRINT(s.line)) << run.error();
  }
  ASSERT_TRUE(run.PRINT(s.totals));
  EXPECT_FALSE(run.pageOpen());  // the totals ended the page
  ASSERT_TRUE(run.close()) << run.error();
  ASSERT_EQ(run.pageCount(), 3);
  EXPECT_EQ(run.pageNumber(), 4);

  TextMeasure tm;
  const Font font{};
  const int32_t lh = tm.lineHeight(font);
  const int32_t noteH = tm.height(font, s.note, 3000);
  ASSERT_GT(noteH, 2 * lh);  // it wrapped
  // The band grew by what the text grew, keeping the room below it.
  EXPECT_EQ(afterNote - noteTop, 25 + noteH + (250 - 25 - lh));

  std::map<std::string, int> idsSeen;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const Page page = readPage(run.pages()[static_cast<std::size_t>(n - 1)]);
    EXPECT_EQ(page.width, 8500);
    EXPECT_EQ(page.height, 11000);
    const auto ts = texts(page);
    EXPECT_TRUE(findText(ts, "Customer Statement"));
    EXPECT_TRUE(findText(ts, "Footer"));
    EXPECT_TRUE(findText(ts, "ACME FORM"));
    EXPECT_TRUE(findText(ts, "Page " + std::to_string(n) + " of 3"));
    const auto pp = std::find_if(ts.begin(), ts.end(), [](const TextItem& t) { return t.box == Rect{7000, 800, 333, 208}; });
    ASSERT_NE(pp, ts.end());
    EXPECT_EQ(pp->text, "3");
    // The page number in the header (no width: right-aligned, it ends where its picture's
    // width ends) and in the footer.
    std::vector<TextItem> numbers;
    for (const TextItem& t : ts)
      if (t.text == std::to_string(n) && (t.box.y < Statement::Area.y || t.box.y >= 9500)) numbers.push_back(t);
    ASSERT_EQ(numbers.size(), n == 3 ? 3u : 2u);
    EXPECT_EQ(numbers[0].box.y, 800);
    EXPECT_EQ(numbers[0].box.w, 0);
    EXPECT_GT(numbers[0].box.x, 6000 + 200);
    EXPECT_EQ(numbers.back().box, (Rect{7000, 9600, 1000, 200}));
    EXPECT_FALSE(anyTextContains(ts, "?PP?"));
    EXPECT_FALSE(anyTextContains(ts, "?CP?"));
    EXPECT_FALSE(findText(ts, "HIDDEN"));
    EXPECT_FALSE(findText(ts, "Group member"));

    // The form's drawing and picture on every page.
    const auto boxes = itemsOf<BoxItem>(page);
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                            [](const BoxItem& b) { return b.box == Rect{250, 250, 8000, 10500} && b.radius == 100; }));
    const auto lines = itemsOf<LineItem>(page);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].y1, 1750);
    const auto images = itemsOf<ImageItem>(page);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].box, (Rect{350, 350, 1000, 500}));
    EXPECT_FALSE(images[0].png.empty());

    // Line bands: each whole inside the detail area, the first at its top.
    std::vector<const TextItem*> names;
    for (const TextItem& t : ts)
      if (t.text.rfind("Customer ", 0) == 0 && t.text != "Customer Statement") names.push_back(&t);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front()->box.y, Statement::Area.y);
    for (const TextItem* t : names) {
      EXPECT_GE(t->box.y, Statement::Area.y);
      EXPECT_LE(t->box.y + 200, Statement::Area.y + Statement::Area.h);
      EXPECT_EQ(t->box.x, Statement::Area.x + 1000);
      ++idsSeen[t->text];
    }
    if (n < 3) {  // a full page: no room for one more line
      EXPECT_GT(names.back()->box.y + 400, Statement::Area.y + Statement::Area.h);
    }
    EXPECT_EQ(itemsOf<EllipseItem>(page).size(), names.size());
    EXPECT_EQ(itemsOf<CheckItem>(page).size(), names.size());
  }
  EXPECT_EQ(idsSeen.size(), 70u);  // every line printed once

  // Values as they stood when each band printed; controls moved and hidden at run time.
  const auto first = texts(readPage(run.pages()[0]));
  const TextItem* id7 = findText(first, "7");
  ASSERT_TRUE(id7);
  EXPECT_EQ(id7->box, (Rect{500, 2000 + 6 * 200, 800, 0}));
  EXPECT_EQ(id7->align, HAlign::Right);
  EXPECT_TRUE(findText(first, "700.25"));
  EXPECT_TRUE(findText(first, " 1/08/26"));  // left-aligned: the picture's blank stays
  EXPECT_EQ(findText(first, "Customer 7")->box.y, 2000 + 6 * 200);
  std::vector<const TextItem*> movedItems;
  for (const TextItem& t : first)
    if (t.text == "MOVED") movedItems.push_back(&t);
  ASSERT_GE(movedItems.size(), 10u);
  EXPECT_EQ(movedItems[4]->box.x, 500 + 4000);
  EXPECT_EQ(movedItems[4]->box.y, 2000 + 4 * 200);
  EXPECT_EQ(movedItems[5]->box.x, 500 + 5000);
  EXPECT_EQ(movedItems[5]->box.y, 2000 + 5 * 200 + 20);
  const auto checks = itemsOf<CheckItem>(readPage(run.pages()[0]));
  EXPECT_FALSE(checks[0].checked);
  EXPECT_TRUE(checks[1].checked);
  const auto bars = itemsOf<BoxItem>(readPage(run.pages()[0]));
  EXPECT_EQ(std::count_if(bars.begin(), bars.end(), [](const BoxItem& b) { return b.fill == 0xDDEEFFu; }), 3);
  EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](const BoxItem& b) {
    return b.fill == 0xDDEEFFu && b.box == Rect{500, 2200, 7500, 200} && b.pen.style == PenStyle::None;
  }));

  // The wrapped note: one text of the measured height.
  const auto notes = std::count_if(first.begin(), first.end(), [&](const TextItem& t) {
    return t.wrap && t.text == s.note && t.box == Rect{1500, noteTop + 25, 3000, noteH};
  });
  EXPECT_EQ(notes, 1);

  // The fixed totals band at its own place on the last page.
  const auto last = texts(readPage(run.pages()[2]));
  const TextItem* totals = findText(last, "Totals");
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->box.y, 8700);
  EXPECT_EQ(totals->box.x, 500);

  // And as a PDF.
  const std::string pdf = uniqueTempName("statement", "pdf");
  std::string why;
  ASSERT_TRUE(pagesToPdf(run.pages(), pdf, PdfInfo{"Statement", {}, {}, {}, {}}, &why)) << why;
  const std::string text = pdfText(pdf);
  EXPECT_THAT(text, HasSubstr("Page 2 of 3"));
  EXPECT_THAT(text, HasSubstr("Customer 42"));
  std::remove(pdf.c_str());

  // Clean-up leaves nothing behind.
  const std::vector<std::string> files = run.pages();
  const fs::path folder = fs::path(files[0]).parent_path();
  run.cleanup();
  EXPECT_TRUE(run.pages().empty());
  for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_FALSE(fs::exists(folder));
}

// ---- page groups, numbering and page breaks ----

struct Invoices {
  Report r;
  int line = 0;
  Id det = 0, footer = 0;
  Invoices() {
    r.setDetailArea(Rect{0, 1000, 8500, 1000});  // five lines of 200
    const Id header = r.setHeader(Rect{0, 0, 8500, 1000});
    r.addLabel(header, Rect{0, 0, 3000, 200}, "Page ?CP? of ?PP?");
    det = r.addDetail("DET", 200);
    r.addString(det, "N", Rect{0, 0, AutoSize, AutoSize}, "", bind(line));
    footer = r.addFixedDetail("INVOICEFTR", Rect{0, 9000, 8500, 1000});
    r.addLabel(footer, Rect{0, 0, AutoSize, AutoSize}, "Total");
    r.setPageAfter(footer, true, 1);
  }
};

TEST(ReportLayout, PageGroupsNumberEachDocumentByItself) {
  Invoices inv;
  ReportRun run(inv.r);
  std::vector<int> groups;
  for (int lines : {7, 2, 11}) {
    for (int i = 0; i < lines; ++i) {
      ++inv.line;
      ASSERT_TRUE(run.PRINT(inv.det));
    }
    ASSERT_TRUE(run.PRINT("invoiceftr"));
    EXPECT_EQ(run.pageNumber(), 1);  // restarted for the next invoice
    EXPECT_EQ(run.pagesInGroup(), (lines + 4) / 5);
    groups.push_back(run.closePageGroup());
  }
  EXPECT_EQ(groups, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(run.closePageGroup(), 0);

  const std::vector<std::string> expected = {"Page 1 of 2", "Page 2 of 2", "Page 1 of 1",
                                             "Page 1 of 3", "Page 2 of 3", "Page 3 of 3"};
  ASSERT_EQ(run.pages().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto ts = texts(readPage(run.pages()[i]));
    EXPECT_TRUE(findText(ts, expected[i])) << i;
    // The totals only on each invoice's last page.
    const bool lastOfInvoice = i == 1 || i == 2 || i == 5;
    EXPECT_EQ(findText(ts, "Total") != nullptr, lastOfInvoice) << i;
  }

  // Numbering a list again changes nothing: every page is filled.
  std::string why;
  EXPECT_EQ(fillPagesPlaceholder(run.pages(), &why), 0) << why;
}

TEST(ReportLayout, ListNumberingAndCopies) {
  Invoices inv;
  ReportRun run(inv.r);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(run.PRINT(inv.det));
  ASSERT_TRUE(run.ENDPAGE());
  ASSERT_EQ(run.pageCount(), 3);
  // Still unfilled until a group closes or the list is numbered.
  EXPECT_TRUE(findText(texts(readPage(run.pages()[1])), "Page 2 of ?PP?"));
  std::string why;
  EXPECT_EQ(fillPagesPlaceholder({run.pages()[0], run.pages()[1]}, &why), 2) << why;
  EXPECT_EQ(fillPagesPlaceholder(run.pages(), &why), 1) << why;  // only the one left
  EXPECT_TRUE(findText(texts(readPage(run.pages()[1])), "Page 2 of 2"));
  EXPECT_TRUE(findText(texts(readPage(run.pages()[2])), "Page 3 of 3"));
  EXPECT_EQ(fillPagesPlaceholder({"/nonexistent/page"}, &why), -1);
  EXPECT_FALSE(why.empty());

  const std::vector<std::string> abc = {"a", "b", "c"};
  struct Case {
    int copies;
    bool collate;
    std::vector<std::string> want;
  } cases[] = {{1, true, abc},
               {0, false, abc},
               {2, true, {"a", "b", "c", "a", "b", "c"}},
               {2, false, {"a", "a", "b", "b", "c", "c"}}};
  for (const Case& c : cases) EXPECT_EQ(pagesForCopies(abc, c.copies, c.collate), c.want) << c.copies;
}

TEST(ReportLayout, FlowRules) {
  Invoices inv;
  ReportRun run(inv.r);
  EXPECT_EQ(run.spaceLeft(), 1000);
  EXPECT_FALSE(run.pageOpen());
  // A fixed band prints where it stands and leaves the flow alone.
  inv.r.setPageAfter(inv.footer, false);
  ASSERT_TRUE(run.PRINT(inv.footer));
  EXPECT_TRUE(run.pageOpen());
  EXPECT_EQ(run.position(), 1000);
  ASSERT_TRUE(run.PRINT(inv.det));
  EXPECT_EQ(run.position(), 1200);
  EXPECT_EQ(run.spaceLeft(), 800);
  // A hidden band prints nothing; a page-before band starts a new page.
  inv.r.hide(inv.det);
  ASSERT_TRUE(run.PRINT(inv.det));
  EXPECT_EQ(run.position(), 1200);
  inv.r.unhide(inv.det);
  inv.r.setPageBefore(inv.det, true);
  ASSERT_TRUE(run.PRINT(inv.det));
  EXPECT_EQ(run.pageCount(), 1);
  EXPECT_EQ(run.pageNumber(), 2);
  EXPECT_EQ(run.position(), 1200);
  // Setting the page number renumbers the page being laid out.
  run.setPageNumber(7);
  ASSERT_TRUE(run.close());
  EXPECT_TRUE(findText(texts(readPage(run.pages()[1])), "Page 2 of 2"));  // the header was drawn as page 2
  EXPECT_EQ(run.pageNumber(), 8);
  // Header, footer and unknown names are refused.
  EXPECT_FALSE(run.PRINT(inv.r.setHeader(Rect{0, 0, 8500, 1000})));
  EXPECT_FALSE(run.PRINT("NOSUCHBAND"));
  EXPECT_THAT(run.error(), HasSubstr("NOSUCHBAND"));
}

TEST(ReportLayout, TextTallerThanAPageRunsOnWithEveryLine) {
  Report r;
  r.setDetailArea(Rect{500, 1000, 7500, 1000});
  const Id band = r.addDetail("TEXTLINE", 4823);
  std::string body;
  for (int i = 1; i <= 40; ++i) body += "Line " + std::to_string(i) + "\n";
  body.pop_back();
  r.addText(band, "TEXT", Rect{100, 10, 4000, 4813}, Source::text(body));
  const Id after = r.addDetail("AFTER", 200);
  r.addLabel(after, Rect{0, 0, AutoSize, AutoSize}, "after");
  ReportRun run(r);
  ASSERT_TRUE(run.PRINT(band));
  ASSERT_TRUE(run.PRINT(after));
  ASSERT_TRUE(run.close());
  ASSERT_GE(run.pageCount(), 6);

  std::string all;
  int32_t afterY = -1;
  for (const std::string& path : run.pages()) {
    for (const TextItem& t : texts(readPage(path))) {
      if (t.text == "after") {
        afterY = t.box.y;
        continue;
      }
      EXPECT_GE(t.box.y, 1000);
      EXPECT_LE(t.box.y + t.box.h, 2000);
      all += t.text + "\n";
    }
  }
  EXPECT_EQ(all, body + "\n");
  EXPECT_GE(afterY, 1000);

  // A short text shrinks the band it was laid out in.
  r.setText(r.find("TEXT"), "short");
  ReportRun again(r);
  ASSERT_TRUE(again.PRINT(band));
  EXPECT_LT(again.position(), 1000 + 400);
}

// ---- page files: names, ownership, failures ----

TEST(ReportLayout, PageNamerOwnershipAndCleanup) {
  const fs::path dir = fs::path(tempFolder()) / "namer";
  fs::create_directories(dir);
  Invoices inv;
  std::vector<int> asked;
  {
    ReportRun run(inv.r);
    run.setPageNamer([&](int seq) {
      asked.push_back(seq);
      if (seq == 2) return (dir / "p0001.wmf").string();  // already used: not taken
      if (seq == 3) return std::string();                 // no name: the run's own
      return (dir / ("p" + std::string(4 - std::to_string(seq).size(), '0') + std::to_string(seq) + ".wmf")).string();
    });
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(run.PRINT(inv.det));
    ASSERT_TRUE(run.close());
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(run.pageCount(), 4);
    EXPECT_EQ(run.pages()[0], (dir / "p0001.wmf").string());
    EXPECT_NE(run.pages()[1], run.pages()[0]);
    EXPECT_EQ(fs::path(run.pages()[2]).extension(), ".page");
    EXPECT_EQ(run.pages()[3], (dir / "p0004.wmf").string());
    std::set<std::string> unique(run.pages().begin(), run.pages().end());
    EXPECT_EQ(unique.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_TRUE(findText(texts(readPage(run.pages()[i])), "Page " + std::to_string(i + 1) + " of 4"));
  }
  // The run removed its pages when it ended.
  EXPECT_TRUE(fs::is_empty(dir));

  // Taken pages stay for the caller to delete.
  std::vector<std::string> taken;
  {
    ReportRun run(inv.r);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(run.PRINT(inv.det));
    ASSERT_TRUE(run.close());
    taken = run.takePages();
    ASSERT_EQ(taken.size(), 2u);
  }
  for (const std::string& f : taken) {
    EXPECT_TRUE(fs::exists(f));
    fs::remove(f);
  }

  // Cancelled: the open page and every file go; numbering starts again.
  {
    ReportRun run(inv.r);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(run.PRINT(inv.det));
    const std::string firstPage = run.pages().at(0);
    run.discard();
    EXPECT_FALSE(fs::exists(firstPage));
    EXPECT_EQ(run.pageCount(), 0);
    EXPECT_FALSE(run.pageOpen());
    EXPECT_EQ(run.pageNumber(), 1);
  }
}

TEST(ReportLayout, WriteFailureIsReported) {
  Invoices inv;
  ReportRun run(inv.r);
  run.setPageNamer([](int) { return std::string("/nonexistent-folder/page.wmf"); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(run.PRINT(inv.det));
  // The sixth line ends the first page, which cannot be written; the run learns of it when
  // the writer has tried, at the latest when it closes.
  for (int i = 0; i < 3; ++i) run.PRINT(inv.det);
  EXPECT_FALSE(run.close());
  EXPECT_FALSE(run.ok());
  EXPECT_THAT(run.error(), HasSubstr("/nonexistent-folder/page.wmf"));
  EXPECT_EQ(run.pageCount(), 0);
  EXPECT_TRUE(run.takePages().empty());
}

// Lines numbered 1, 2, 3 … five to a page, so page n starts with line 5n-4.
int firstLineOn(const Page& page) {
  for (const TextItem& t : texts(page)) {
    if (!t.text.empty() && t.text.find_first_not_of("0123456789") == std::string::npos) return std::stoi(t.text);
  }
  return -1;
}

TEST(ReportLayout, ALostPageFailsEveryCallAfterItAndTheRunNeverSucceeds) {
  const fs::path dir = fs::path(tempFolder()) / "lostpages";
  fs::create_directories(dir);
  Invoices inv;
  ReportRun run(inv.r);
  run.setPageNamer([&](int seq) { return (dir / ('p' + std::to_string(seq) + ".page")).string(); });
  for (int i = 0; i < 15; ++i) {
    ++inv.line;
    ASSERT_TRUE(run.PRINT(inv.det));
  }
  ASSERT_TRUE(run.ENDPAGE());
  ASSERT_EQ(run.closePageGroup(), 3);  // three pages on disk, numbered
  // The folder goes while the report goes on: the pages after it cannot be written.
  fs::remove_all(dir);
  for (int i = 0; i < 12; ++i) {
    ++inv.line;
    run.PRINT(inv.det);
  }
  EXPECT_EQ(run.closePageGroup(), -1);
  EXPECT_THAT(run.error(), HasSubstr((dir / "p4.page").string()));
  // Every call after it fails with the lost page's reason.
  struct Call {
    const char* name;
    std::function<bool()> call;
  } calls[] = {{"PRINT", [&] { return run.PRINT(inv.det); }},
               {"PRINT by name", [&] { return run.PRINT("DET"); }},
               {"ENDPAGE", [&] { return run.ENDPAGE(); }},
               {"closePageGroup", [&] { return run.closePageGroup() >= 0; }},
               {"close", [&] { return run.close(); }}};
  for (const Call& c : calls) {
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_THAT(run.error(), HasSubstr((dir / "p4.page").string())) << c.name;
  }
  // Only the pages written before the lost one are listed; nothing was made again.
  EXPECT_EQ(run.pageCount(), 3);
  EXPECT_FALSE(fs::exists(dir));

  // Started again after a clean-up, the run writes and succeeds.
  run.cleanup();
  run.setPageNamer({});
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(run.PRINT(inv.det));
  EXPECT_TRUE(run.close()) << run.error();
  EXPECT_EQ(run.pageCount(), 2);
}

TEST(ReportLayout, ManyPagesAreWrittenWholeAndInOrder) {
  Invoices inv;
  ReportRun run(inv.r);
  constexpr int Pages = 400;
  for (int i = 0; i < Pages * 5; ++i) {
    ++inv.line;
    ASSERT_TRUE(run.PRINT(inv.det));
  }
  ASSERT_TRUE(run.close()) << run.error();
  ASSERT_EQ(run.pageCount(), Pages);
  // Every page holds the same bands, so the same number of items: none is carried over
  // from an earlier page whose list is used again.
  std::size_t items = 0;
  for (int n = 1; n <= Pages; ++n) {
    Page page;
    std::string why;
    ASSERT_TRUE(readPageFile(run.pages()[static_cast<std::size_t>(n - 1)], page, &why)) << n << ": " << why;
    if (n == 1) items = page.items.size();
    EXPECT_EQ(page.items.size(), items) << n;
    EXPECT_EQ(firstLineOn(page), 5 * n - 4) << n;
    EXPECT_TRUE(findText(texts(page), "Page " + std::to_string(n) + " of " + std::to_string(Pages))) << n;
  }
}

TEST(ReportLayout, PageGroupsClosedWhilePagesAreStillWaitingAreNumberedWhole) {
  // Groups longer than the writer's queue: the group closes while most of its pages have
  // not been written yet.
  Invoices inv;
  ReportRun run(inv.r);
  const std::vector<int> groupPages = {23, 1, 9, 40};
  for (int pages : groupPages) {
    for (int i = 0; i < pages * 5; ++i) {
      ++inv.line;
      ASSERT_TRUE(run.PRINT(inv.det));
    }
    ASSERT_TRUE(run.PRINT("invoiceftr"));  // on the last page, which it ends
    EXPECT_EQ(run.closePageGroup(), pages);
  }
  std::size_t at = 0;
  for (int pages : groupPages) {
    for (int n = 1; n <= pages; ++n, ++at) {
      const std::string want = "Page " + std::to_string(n) + " of " + std::to_string(pages);
      EXPECT_TRUE(findText(texts(readPage(run.pages().at(at))), want)) << at << " " << want;
    }
  }
  EXPECT_EQ(at, run.pages().size());
}

// A run's pages packed into one file read back as the same pages a run of files writes,
// page numbers of groups closed while pages still wait included; the run's folder holds no
// page of its own; a PDF is made of them; and the pack lives on past the run while a handed-
// over page is left, going with the last removal.
TEST(ReportLayout, APackedRunsPagesAreThoseOfARunOfFilesAndGoWithTheirLastRemoval) {
  const auto printGroups = [](ReportRun& run, Invoices& inv) {
    for (int pages : {23, 1, 9}) {
      for (int i = 0; i < pages * 5; ++i) {
        ++inv.line;
        ASSERT_TRUE(run.PRINT(inv.det));
      }
      ASSERT_TRUE(run.PRINT("invoiceftr"));
      ASSERT_EQ(run.closePageGroup(), pages);
    }
  };
  const std::size_t packsBefore = pagePacksOpen();
  Invoices plainInv, packedInv;
  ReportRun plain(plainInv.r);
  printGroups(plain, plainInv);
  std::vector<std::string> taken;
  std::string folder;
  {
    ReportRun packed(packedInv.r);
    packed.packPages();
    printGroups(packed, packedInv);
    ASSERT_TRUE(packed.close()) << packed.error();
    ASSERT_EQ(packed.pages().size(), plain.pages().size());
    EXPECT_EQ(pagePacksOpen(), packsBefore + 1);
    folder = fs::path(packed.pages()[0]).parent_path().string();
    for (std::size_t i = 0; i < plain.pages().size(); ++i) {
      EXPECT_EQ(readPage(packed.pages()[i]), readPage(plain.pages()[i])) << i;
      EXPECT_FALSE(fs::exists(packed.pages()[i])) << "no file of its own";
    }
    EXPECT_TRUE(fs::is_empty(folder));
    const std::string pdf = (fs::path(tempFolder()) / "packed.pdf").string();
    std::string why;
    EXPECT_TRUE(pagesToPdf(packed.pages(), pdf, {}, &why)) << why;
    EXPECT_GT(fs::file_size(pdf), 1000u);
    fs::remove(pdf);
    taken = packed.takePages();
    // The run's own removal takes the one page it still owns.
    removePageFile(taken.back());
    Page gone;
    EXPECT_FALSE(readPageFile(taken.back(), gone));
    taken.pop_back();
  }
  // The run is gone, its handed-over pages are not.
  EXPECT_EQ(pagePacksOpen(), packsBefore + 1);
  EXPECT_TRUE(findText(texts(readPage(taken[0])), "Page 1 of 23"));
  removePageFilesLater({taken.begin(), taken.begin() + 10});
  EXPECT_EQ(pagePacksOpen(), packsBefore + 1);
  removePageFilesLater({taken.begin() + 10, taken.end()});
  EXPECT_EQ(pagePacksOpen(), packsBefore) << "removed at once, the last removal closing the pack";
  Page gone;
  EXPECT_FALSE(readPageFile(taken[0], gone));
  finishPageFileRemovals();
  EXPECT_FALSE(fs::exists(folder));
}

// Discarding a packed run (a cancel) drops its pages and its pack; the pages printed next
// go into a pack of their own.
TEST(ReportLayout, ADiscardedPackedRunLeavesNoPackBehind) {
  const std::size_t packsBefore = pagePacksOpen();
  Invoices inv;
  ReportRun run(inv.r);
  run.packPages();
  for (int i = 0; i < 40; ++i) {
    ++inv.line;
    ASSERT_TRUE(run.PRINT(inv.det));
  }
  const std::vector<std::string> first = run.pages();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(pagePacksOpen(), packsBefore + 1);
  run.discard();
  EXPECT_EQ(pagePacksOpen(), packsBefore);
  Page gone;
  EXPECT_FALSE(readPageFile(first[0], gone));
  for (int i = 0; i < 12; ++i) {
    ++inv.line;
    ASSERT_TRUE(run.PRINT(inv.det));
  }
  ASSERT_TRUE(run.close());
  EXPECT_EQ(pagePacksOpen(), packsBefore + 1);
  EXPECT_TRUE(findText(texts(readPage(run.pages()[0])), "Page 1 of 3"));
  EXPECT_FALSE(fs::exists(run.pages()[0]));
  run.cleanup();
  EXPECT_EQ(pagePacksOpen(), packsBefore);
}

TEST(ReportLayout, RemovingAFinishedRunsPagesNeverTakesANewPageUnderAnOldName) {
  const fs::path dir = fs::path(tempFolder()) / "oldremovals";
  fs::create_directories(dir / "run");
  Page page;
  page.text(Rect{0, 0, 1000, 200}, Font{}, "old");
  std::vector<std::string> old;
  for (int i = 1; i <= 300; ++i) {
    old.push_back((dir / "run" / ('p' + std::to_string(i) + ".page")).string());
    ASSERT_TRUE(writePageFile(page, old.back()));
  }
  // The next run writes some of the same names while the old ones are being removed.
  removePageFilesLater(old, (dir / "run").string());
  std::get<TextItem>(page.items[0]).text = "new";
  const std::vector<std::size_t> rewritten = {0, 149, 299};
  for (std::size_t i : rewritten) ASSERT_TRUE(writePageFile(page, old[i]));
  finishPageFileRemovals();
  for (std::size_t i = 0; i < old.size(); ++i) {
    const bool isNew = std::find(rewritten.begin(), rewritten.end(), i) != rewritten.end();
    ASSERT_EQ(fs::exists(old[i]), isNew) << old[i];
    if (isNew) {
      EXPECT_TRUE(findText(texts(readPage(old[i])), "new")) << old[i];
    }
  }
  EXPECT_TRUE(fs::exists(dir / "run")) << "a folder that is not empty stays";
  // Once those go too, the folder goes after them.
  std::vector<std::string> rest;
  for (std::size_t i : rewritten) rest.push_back(old[i]);
  removePageFilesLater(rest, (dir / "run").string());
  finishPageFileRemovals();
  EXPECT_FALSE(fs::exists(dir / "run"));
  // A run that began before that removal ended still writes its pages there.
  ASSERT_TRUE(writePageFile(page, old[0]));
  EXPECT_TRUE(findText(texts(readPage(old[0])), "new"));
  fs::remove_all(dir);
}

TEST(ReportLayout, AnEndedOrCancelledRunLeavesNoFileOfThePagesStillWaiting) {
  const fs::path dir = fs::path(tempFolder()) / "waitingpages";
  fs::create_directories(dir);
  Invoices inv;
  auto intoDir = [&](ReportRun& run) {
    run.setPageNamer([&](int seq) { return (dir / ('p' + std::to_string(seq) + ".page")).string(); });
  };
  {
    ReportRun run(inv.r);
    intoDir(run);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(run.PRINT(inv.det));
  }  // ended without closing, sixty pages handed to the writer a moment ago
  EXPECT_TRUE(fs::is_empty(dir));

  ReportRun run(inv.r);
  intoDir(run);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(run.PRINT(inv.det));
  run.discard();
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(run.pageCount(), 0);
  // The same run goes on afresh, into the same names.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(run.PRINT(inv.det));
  ASSERT_TRUE(run.close()) << run.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  run.cleanup();
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove(dir);
}

}  // namespace
}  // namespace crv::report
