#include "platform/report/pagefile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace crv::report {
namespace {

namespace fs = std::filesystem;

Page everyKind() {
  Page p;
  p.width = 11000;
  p.height = 8500;
  p.orientation = Orientation::Landscape;
  Font bold{"Arial", 8, true, false, false, false, Black};
  Font fancy{"Times New Roman", 12.5, false, true, true, true, 0x336699};
  p.add(TextItem{{5615, 1042, 0, 0}, bold, "Invoice #:", HAlign::Left, 0, VAlign::Top, false, {}});
  p.add(TextItem{{-354, 0, 1500, 208}, bold, "1,234.50", HAlign::Right, 25, VAlign::Centre, false, White});
  p.add(TextItem{{2990, 0, 2875, 0}, fancy, "Wrapping description — ünïcödé €", HAlign::Left, 0,
                 VAlign::Bottom, true, {}});
  p.add(TextItem{{6625, 313, 1406, 208}, bold, "12.5", HAlign::Decimal, 300, VAlign::Top, false, {}});
  p.add(TextItem{{0, 0, 100, 100}, fancy, "", HAlign::Centre, -40, VAlign::Top, false, {}});
  p.add(LineItem{0, 4500, 8500, 4500, Pen{20, 0x808080, PenStyle::Dash}});
  p.add(BoxItem{{250, 250, 8000, 4000}, Pen{10, Black, PenStyle::Solid}, 0xEEEEEE, 125});
  p.add(BoxItem{{250, 250, 100, 100}, Pen{0, Black, PenStyle::None}, std::nullopt, 0});
  p.add(EllipseItem{{100, 100, 300, 200}, Pen{5, 0xFF0000, PenStyle::DashDotDot}, std::nullopt});
  p.add(ImageItem{{0, 0, 1500, 750}, ImageFit::Fit, "/data/logo.png", ""});
  p.add(ImageItem{{0, 0, 0, 0}, ImageFit::Natural, "", std::string("\x89PNG\r\n\x1a\n\0\0", 10)});
  p.add(CheckItem{{7000, 7000, 150, 150}, true, Pen{}});
  p.add(CheckItem{{7200, 7000, 150, 150}, false, Pen{7, 0x00FF00, PenStyle::Dot}});
  return p;
}

// The page file's checksum, so a test can damage a field and still reach the field checks.
uint32_t crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

std::string withChecksum(std::string body) {
  uint32_t c = crc32(body);
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>(c >> (8 * i)));
  return body;
}

class PageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("crv_pagefile_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Family names come from letters, forms and page files: a name longer than any font's, or a
// new name once thousands are kept, is the default family, while names kept before stay
// themselves. Run in a child process: the kept names are the process's own.
TEST(FontFamilies, NamesFromOutsideAreKeptWithinBounds) {
  EXPECT_EXIT(
      {
        const FontFamily courier("Courier New");
        bool ok = FontFamily(std::string(300, 'x')).str() == "Arial";
        for (int i = 0; i < 10000; ++i) (void)FontFamily("Family " + std::to_string(i));
        ok = ok && FontFamily("A family never seen before").str() == "Arial";
        ok = ok && FontFamily("Family 7").str() == "Family 7" && FontFamily("Courier New") == courier;
        ok = ok && FontFamily("Family 9999").str() == "Arial";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PageFileTest, EveryItemKindSurvivesAFileRoundTrip) {
  Page p = everyKind();
  std::string path = (dir_ / "00010001.pg").string();
  std::string err;
  ASSERT_TRUE(writePageFile(p, path, &err)) << err;
  Page back;
  ASSERT_TRUE(readPageFile(path, back, &err)) << err;
  EXPECT_EQ(back, p);
  // An existing file is replaced, not appended to.
  Page small;
  ASSERT_TRUE(writePageFile(small, path, &err)) << err;
  ASSERT_TRUE(readPageFile(path, back, &err)) << err;
  EXPECT_EQ(back, small);
  EXPECT_TRUE(back.items.empty());
}

// Pages packed into one file are found by their names alone: written, read, written
// again, removed one by one or in a list; names the pack does not hold are files as ever;
// the pack outlives its PagePack while a page is left and goes with the last.
TEST_F(PageFileTest, PackedPagesAreFoundByTheirNamesUntilTheLastIsRemoved) {
  const std::string folder = dir_.string();
  const std::size_t before = pagePacksOpen();
  std::string err;
  std::unique_ptr<PagePack> pack = PagePack::open(folder, &err);
  ASSERT_TRUE(pack) << err;
  EXPECT_FALSE(PagePack::open(folder, &err)) << "one pack a folder";
  EXPECT_EQ(pagePacksOpen(), before + 1);
  EXPECT_TRUE(fs::is_empty(dir_)) << "the pack's file is unlinked at once";

  Page p = everyKind(), small;
  small.text(Rect{0, 0, 100, 100}, Font{}, "small");
  std::vector<std::string> names;
  for (int n : {1, 2, 3, 1000000}) names.push_back(packedPageName(folder, n));
  EXPECT_EQ(names[0], folder + "/page000001.page");
  for (const std::string& name : names) ASSERT_TRUE(writePageFile(p, name, &err)) << err;
  // The first written again, smaller: the name reads the new page.
  ASSERT_TRUE(writePageFile(small, names[0], &err)) << err;
  EXPECT_TRUE(fs::is_empty(dir_));
  Page back;
  ASSERT_TRUE(readPageFile(names[0], back, &err)) << err;
  EXPECT_EQ(back, small);
  for (std::size_t i = 1; i < names.size(); ++i) {
    ASSERT_TRUE(readPageFile(names[i], back, &err)) << err;
    EXPECT_EQ(back, p);
  }
  // Names no page of a pack can have are files of their own, read and removed as files.
  const std::vector<std::string> files = {folder + "/page0000001.page", folder + "/page000002-2.page",
                                          folder + "/other.page", folder + "/page00004.page"};
  for (const std::string& f : files) {
    ASSERT_TRUE(writePageFile(p, f, &err)) << err;
    EXPECT_TRUE(fs::exists(f)) << f;
  }
  ASSERT_TRUE(readPageFile(files[0], back, &err)) << err;
  EXPECT_EQ(back, p);
  for (const std::string& f : files) removePageFile(f);
  EXPECT_TRUE(fs::is_empty(dir_));

  removePageFile(names[0]);
  EXPECT_FALSE(readPageFile(names[0], back, &err));
  pack.reset();  // no more pages written: the pack stays for the three left
  EXPECT_EQ(pagePacksOpen(), before + 1);
  ASSERT_TRUE(readPageFile(names[3], back, &err)) << err;
  removePageFilesLater({names[1], names[2]});
  EXPECT_EQ(pagePacksOpen(), before + 1);
  removePageFilesLater({names[3]}, folder);
  EXPECT_EQ(pagePacksOpen(), before);
  EXPECT_FALSE(readPageFile(names[3], back, &err));
  finishPageFileRemovals();
  EXPECT_FALSE(fs::exists(dir_)) << "the folder goes after its pages";
}

// A reader of one page while another is written and a third rewritten: each read finds a
// whole page, never a part of one being written.
TEST_F(PageFileTest, PackedPagesReadWhileOthersAreWrittenAreWhole) {
  const std::string folder = dir_.string();
  std::unique_ptr<PagePack> pack = PagePack::open(folder);
  ASSERT_TRUE(pack);
  Page p = everyKind();
  const std::string first = packedPageName(folder, 1);
  ASSERT_TRUE(writePageFile(p, first));
  std::atomic<bool> bad{false};
  std::thread reader([&] {
    for (int i = 0; i < 2000 && !bad; ++i) {
      Page back;
      std::string why;
      if (!readPageFile(first, back, &why) || back != p) bad = true;
    }
  });
  bool written = true;
  for (int n = 2; n < 2000 && written; ++n) {
    written = writePageFile(p, packedPageName(folder, n));
    if (n % 7 == 0) written = written && writePageFile(p, first);
  }
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_FALSE(bad);
  std::vector<std::string> all;
  for (int n = 1; n < 2000; ++n) all.push_back(packedPageName(folder, n));
  pack.reset();
  removePageFilesLater(all);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PageFileTest, FiftyLinesInOneFontStayCompact) {
  Page p;
  Font f{.family = "Arial", .size = 10};
  size_t textBytes = 0;
  for (int i = 0; i < 50; ++i) {
    std::string line = "Line " + std::to_string(i) + " of the detail band, amount";
    textBytes += line.size();
    p.text({500, 1000 + i * 180, 5000, 180}, f, line);
    p.text({5600, 1000 + i * 180, 1400, 180}, f, std::to_string(i * 37) + ".25", HAlign::Right);
    textBytes += std::to_string(i * 37).size() + 3;
  }
  std::string bytes = encodePage(p);
  // The font is named once; each item costs little more than its text.
  EXPECT_LT(bytes.size(), textBytes + 100 * 12 + 64);
  Page back;
  ASSERT_TRUE(decodePage(bytes, back));
  EXPECT_EQ(back, p);
}

// Encoding in two steps (the checksum added later, elsewhere) gives the same bytes, for
// every kind of item and every optional field of a text.
TEST_F(PageFileTest, SealingLaterGivesTheSameBytes) {
  Page p = everyKind();
  Font f{.family = "Courier", .size = 9.5, .bold = true};
  for (int offset : {0, -40, 1200}) {
    for (bool background : {false, true}) {
      TextItem& t =
          p.text({-5, 70000, std::abs(offset) * 3, 0}, f, "offset " + std::to_string(offset), HAlign::Decimal);
      t.alignOffset = offset;
      t.wrap = background;
      if (background) t.background = 0xABCDEF;
    }
  }
  p.text({1, 2, 3, 4}, f, std::string(300, 'x'));  // a text whose length takes two bytes
  std::string unsealed = encodeUnsealedPage(p);
  const std::string whole = encodePage(p);
  EXPECT_EQ(withChecksum(unsealed), whole);
  sealPage(unsealed);
  EXPECT_EQ(unsealed, whole);
  Page back;
  std::string why;
  ASSERT_TRUE(decodePage(whole, back, &why)) << why;
  EXPECT_EQ(back, p);
}

// One buffer serves page after page: each comes out as its own encoding, a short page after
// a long one included, with nothing of the page before left over.
TEST_F(PageFileTest, PagesEncodedIntoOneBufferAreEachTheirOwnBytes) {
  Page big = everyKind();
  for (int i = 0; i < 200; ++i) big.text({10, 150 * i, 900, 150}, Font{}, "line " + std::to_string(i));
  Page small;
  small.orientation = Orientation::Landscape;
  small.width = 11000;
  small.height = 8500;
  small.text({0, 0, 100, 100}, Font{}, "last");
  std::string buffer = "left over";
  for (const Page* p : {&big, &small, &big}) {
    encodePageInto(*p, buffer);
    EXPECT_EQ(buffer, encodePage(*p));
    Page back;
    ASSERT_TRUE(decodePage(buffer, back));
    EXPECT_EQ(back, *p);
  }
}

TEST_F(PageFileTest, RefusesFilesItCannotRead) {
  std::string good = encodePage(everyKind());
  std::string newer = good.substr(0, good.size() - 4);
  newer[4] = static_cast<char>(PageFileVersion + 1);
  newer = withChecksum(newer);
  std::string zeroVersion = good;
  zeroVersion[4] = 0;
  std::string trailing = withChecksum(good.substr(0, good.size() - 4) + "x");
  std::string badPageSize = good.substr(0, good.size() - 4);
  badPageSize[6] = 0;  // the width becomes 0, and so does the height after it
  badPageSize[7] = 0;
  badPageSize = withChecksum(badPageSize);
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty", "", "empty"},
      {"not ours", "%PDF-1.5\n%junk", "not a page file"},
      {"newer version", newer, "newer"},
      {"version zero", zeroVersion, "not a page file"},
      {"flipped byte", [&] { std::string s = good; s[s.size() / 2] ^= 0x5A; return s; }(), "damaged"},
      {"data after the last item", trailing, "past its last item"},
      {"bad page size", badPageSize, "bad page size"},
  };
  for (const Case& c : cases) {
    Page out;
    out.width = 1234;
    std::string err;
    EXPECT_FALSE(decodePage(c.bytes, out, &err)) << c.name;
    EXPECT_NE(err.find(c.why), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(out.width, 1234) << c.name << ": a refused read leaves the page as it was";
  }
  Page out;
  std::string err;
  EXPECT_FALSE(readPageFile((dir_ / "missing.pg").string(), out, &err));
  EXPECT_NE(err.find("missing.pg"), std::string::npos) << err;
  EXPECT_FALSE(writePageFile(out, (dir_ / "no" / "such" / "folder.pg").string(), &err));
}

TEST_F(PageFileTest, EveryTruncationIsRefused) {
  std::string good = encodePage(everyKind());
  for (size_t n = 0; n < good.size(); ++n) {
    Page out;
    EXPECT_FALSE(decodePage(std::string_view(good).substr(0, n), out)) << "length " << n;
  }
}

// Damaged bodies with a repaired checksum reach every field check; none may crash or read
// past the data (the sanitizers watch), and what is accepted must encode again.
TEST_F(PageFileTest, DamagedFieldsNeverCrash) {
  std::string good = encodePage(everyKind());
  std::string body = good.substr(0, good.size() - 4);
  std::mt19937 rng(20240611);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string s = body;
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) {
      size_t at = 5 + rng() % (s.size() - 5);
      s[at] = static_cast<char>(rng() & 0xFF);
    }
    if (rng() % 5 == 0) s.resize(5 + rng() % (s.size() - 5));
    Page out;
    std::string err;
    if (decodePage(withChecksum(s), out, &err)) {
      ++accepted;
      Page again;
      EXPECT_TRUE(decodePage(encodePage(out), again));
      EXPECT_EQ(again, out);
    } else {
      EXPECT_FALSE(err.empty());
    }
  }
  EXPECT_LT(accepted, 3000);
}

}  // namespace
}  // namespace crv::report
