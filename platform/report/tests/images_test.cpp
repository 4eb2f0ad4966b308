// Pictures other than PNG on report pages: JPEG, GIF and BMP, from files and carried in the
// page, drawn in previews and PDFs, and the cache that keeps a logo from being read per page.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/report/render.h"
#include "platform/report/tests/decodedpng.h"
#include "platform/report/tests/shellrun.h"

namespace crv::report {
namespace {

namespace fs = std::filesystem;
using testkit::run;

// 2 x 1 GIF: the left pixel transparent, the right one red.
const unsigned char GifBytes[] = {
    'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,     // screen, 2-colour table
    0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                       // red, white
    0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00,           // colour 1 is transparent
    0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x00,                       // the image
    0x02, 0x02, 0x0C, 0x0A, 0x00,                             // codes: clear, 1, 0, end
    0x3B};

// 3 x 2 BMP, 24 bits, rows stored bottom up and padded to 12 bytes: green over blue.
const unsigned char BmpBytes[] = {
    'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,
    0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0,   // bottom row (BGR): blue
    0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0};  // top row: green

// 2 x 1 BMP, 32 bits with an alpha mask: half-transparent red, then opaque green.
const unsigned char AlphaBmpBytes[] = {
    66, 77, 130, 0, 0, 0, 0, 0, 0, 0, 122, 0, 0, 0, 108, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 3, 0,
    0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0,
    0, 0, 0, 0, 0, 255, 66, 71, 82, 115, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 128, 0, 255,
    0, 255};

template <size_t N>
std::string bytesOf(const unsigned char (&b)[N]) {
  return std::string(reinterpret_cast<const char*>(b), N);
}

// A one-pixel 24-bit BMP: the same size whatever the colour.
std::string solidBmp(uint32_t rgb) {
  std::string b = bytesOf(BmpBytes);
  b[2] = 58, b[18] = 1, b[22] = 1, b[34] = 4;
  b.resize(58);
  b[54] = static_cast<char>(rgb & 0xFF), b[55] = static_cast<char>((rgb >> 8) & 0xFF);
  b[56] = static_cast<char>((rgb >> 16) & 0xFF), b[57] = 0;
  return b;
}

// A JPEG written by gdk-pixbuf: left half `left`, right half `right`. The odd width makes
// the pixbuf's rows longer than their pixels.
std::string jpeg(uint32_t left, uint32_t right, int w = 90, int h = 48) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = x < w / 2 ? left : right;
      guchar* p = px + y * stride + 3 * x;
      p[0] = static_cast<guchar>(c >> 16), p[1] = static_cast<guchar>(c >> 8), p[2] = static_cast<guchar>(c);
    }
  gchar* buf = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  gboolean ok = gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", &err, "quality", "95", nullptr);
  g_object_unref(pb);
  EXPECT_TRUE(ok) << (err ? err->message : "");
  g_clear_error(&err);
  std::string out(buf ? buf : "", len);
  g_free(buf);
  return out;
}

// The same picture saved to a file by gdk-pixbuf itself.
void saveJpeg(const fs::path& path, uint32_t rgb) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
  gdk_pixbuf_fill(pb, (rgb << 8) | 0xFF);
  GError* err = nullptr;
  EXPECT_TRUE(gdk_pixbuf_save(pb, path.c_str(), "jpeg", &err, "quality", "95", nullptr)) << (err ? err->message : "");
  g_clear_error(&err);
  g_object_unref(pb);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A rendered page read back; pixel coordinates at zoom 1 are mils * 96 / 1000.
class Raster : public testkit::DecodedPng {
 public:
  using DecodedPng::DecodedPng;
  uint32_t at(int32_t xMils, int32_t yMils) const { return rgb(xMils * 96 / 1000, yMils * 96 / 1000); }
};

::testing::AssertionResult near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0}) {
    int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
    if (std::abs(g - w) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "got %06X, want %06X", got, want);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

constexpr uint32_t Grey = 0x808080;
// The picture's box: 192 x 96 pixels at zoom 1, on a grey ground that shows through
// wherever the picture is transparent or not drawn.
constexpr Rect Box{1000, 1000, 2000, 1000};
// Centres of the box's quarters: left/right, top/bottom.
constexpr int32_t Left = 1500, Right = 2500, Top = 1250, Bottom = 1750;

Page pageWith(const ImageItem& im) {
  Page page;
  page.width = page.height = 4000;
  page.box(Box, Pen{0, Black, PenStyle::None}, Grey);
  page.add(im);
  return page;
}

ImageItem fromFile(const fs::path& path, Rect box = Box) { return ImageItem{box, ImageFit::Stretch, path.string(), ""}; }
ImageItem fromBytes(std::string bytes) { return ImageItem{Box, ImageFit::Stretch, "", std::move(bytes)}; }

std::string renderOk(const Page& page) {
  std::string err;
  std::string png = renderPng(page, 1.0, &err);
  EXPECT_FALSE(png.empty()) << err;
  return png;
}

// One row of pdfimages -list: page, type, width, height, object number.
struct PdfImage {
  int page;
  std::string type;
  int width, height, object;
};

std::vector<PdfImage> pdfImages(const fs::path& pdf) {
  std::vector<PdfImage> out;
  std::istringstream lines(run("pdfimages -list '" + pdf.string() + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> c{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    if (c.size() < 11 || !std::isdigit(static_cast<unsigned char>(c[0][0]))) continue;
    out.push_back({std::atoi(c[0].c_str()), c[2], std::atoi(c[3].c_str()), std::atoi(c[4].c_str()),
                   std::atoi(c[10].c_str())});
  }
  return out;
}

class ImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/crv-images-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// ---- drawing ----

struct Expect {
  int32_t x, y;
  uint32_t rgb;
};

struct KindCase {
  const char* name;  // also the file's name: the content decides, not the extension
  std::string bytes;
  std::vector<Expect> pixels;
  int tolerance;
};

TEST_F(ImagesTest, EachKindDrawsFromFileAndFromItsBytes) {
  const uint32_t red = 0xCC2020, blue = 0x2020CC;
  const std::vector<KindCase> cases = {
      {"statement.jpg", jpeg(red, blue),
       {{Left, Top, red}, {Left, Bottom, red}, {Right, Top, blue}, {Right, Bottom, blue}}, 24},
      {"logo-saved-as.png", jpeg(blue, red), {{Left, Top, blue}, {Right, Bottom, red}}, 24},
      // The transparent pixel leaves the ground showing.
      {"~nophoto.gif", bytesOf(GifBytes), {{Left, Top, Grey}, {Left, Bottom, Grey}, {Right, Top, 0xFF0000}}, 2},
      {"logo.bmp", bytesOf(BmpBytes),
       {{Left, Top, 0x00FF00}, {Right, Top, 0x00FF00}, {Left, Bottom, 0x0000FF}, {Right, Bottom, 0x0000FF}}, 2},
      // Half-transparent red over grey: 0x80 + 0x80 * 127/255 red, half the grey elsewhere.
      {"alpha.bmp", bytesOf(AlphaBmpBytes), {{Left, Top, 0xC04040}, {Right, Bottom, 0x00FF00}}, 3},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir_ / c.name, c.bytes);
    for (bool embedded : {false, true}) {
      SCOPED_TRACE(embedded ? "bytes" : "file");
      Raster r(renderOk(pageWith(embedded ? fromBytes(c.bytes) : fromFile(dir_ / c.name))));
      ASSERT_TRUE(r.valid());
      for (const Expect& e : c.pixels) EXPECT_TRUE(near(r.at(e.x, e.y), e.rgb, c.tolerance)) << e.x << "," << e.y;
      // Nothing spills past the box.
      EXPECT_EQ(r.at(900, 1500), 0xFFFFFFu);
      EXPECT_EQ(r.at(3100, 1500), 0xFFFFFFu);
    }
  }
}

TEST_F(ImagesTest, PdfCarriesEachPictureAndALogoOnEveryPageOnce) {
  saveJpeg(dir_ / "logo.jpg", 0x336699);
  writeFile(dir_ / "seal.bmp", bytesOf(BmpBytes));
  writeFile(dir_ / "broken.jpg", "\xFF\xD8\xFF not really");
  fs::path pdf = dir_ / "invoices.pdf";
  PdfWriter w(pdf.string());
  for (int i = 0; i < 3; ++i) {
    Page p;
    p.add(fromFile(dir_ / "logo.jpg", {500, 500, 1000, 750}));
    p.add(fromFile(dir_ / "broken.jpg", {2000, 500, 1000, 1000}));
    if (i == 0) {
      p.add(ImageItem{{500, 2000, 1000, 500}, ImageFit::Fit, "", bytesOf(GifBytes)});
      p.add(fromFile(dir_ / "seal.bmp", {2000, 2000, 1500, 1000}));
    }
    ASSERT_TRUE(w.addPage(p)) << w.error();
  }
  ASSERT_TRUE(w.finish()) << w.error();

  std::vector<PdfImage> images = pdfImages(pdf);
  std::vector<int> logoObjects;
  int gifs = 0, bmps = 0;
  for (const PdfImage& im : images) {
    if (im.type != "image") continue;
    if (im.width == 40 && im.height == 30) logoObjects.push_back(im.object);
    if (im.width == 2 && im.height == 1 && im.page == 1) ++gifs;
    if (im.width == 3 && im.height == 2 && im.page == 1) ++bmps;
  }
  ASSERT_EQ(logoObjects.size(), 3u) << run("pdfimages -list '" + pdf.string() + "'");
  EXPECT_EQ(logoObjects[0], logoObjects[1]);
  EXPECT_EQ(logoObjects[0], logoObjects[2]);
  EXPECT_EQ(gifs, 1);
  EXPECT_EQ(bmps, 1);
  // The logo, the GIF and its transparency mask, the BMP: the broken picture added nothing.
  EXPECT_EQ(images.size(), 6u);
}

// ---- pictures that cannot be read ----

TEST_F(ImagesTest, UnreadablePictureDrawsNothing) {
  const std::string good = jpeg(0x000000, 0x000000);
  std::string hugeBmp = bytesOf(BmpBytes);
  hugeBmp[18] = 0x30, hugeBmp[19] = 0x75;  // 30000 x 30000, and no pixels to speak of
  hugeBmp[22] = 0x30, hugeBmp[23] = 0x75;
  std::string hugeGif = bytesOf(GifBytes);
  hugeGif[6] = hugeGif[8] = hugeGif[32] = hugeGif[34] = 0x60;  // 60000 x 60000
  hugeGif[7] = hugeGif[9] = hugeGif[33] = hugeGif[35] = static_cast<char>(0xEA);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty.jpg", ""},
      {"text.gif", "this is not a picture"},
      {"half.jpg", good.substr(0, good.size() / 2)},
      {"header-only.gif", bytesOf(GifBytes).substr(0, 13)},
      {"bad-data.bmp", bytesOf(BmpBytes).substr(0, 20)},
      {"bad.png", "\x89PNG\r\n\x1a\n and then nothing useful"},
      {"huge.bmp", hugeBmp},
      {"huge.gif", hugeGif},
      {"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                      "<rect width='10' height='10' fill='black'/></svg>"},
  };
  ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder.bmp");
  std::vector<ImageItem> items = {fromFile(dir_ / "missing.jpg"), fromFile(dir_ / "pipe.jpg"),
                                  fromFile(dir_ / "folder.bmp")};
  for (const auto& [name, bytes] : cases) {
    writeFile(dir_ / name, bytes);
    items.push_back(fromFile(dir_ / name));
    if (!bytes.empty()) items.push_back(fromBytes(bytes));
  }
  for (const ImageItem& im : items) {
    SCOPED_TRACE(im.path.empty() ? "bytes " + std::to_string(im.png.size()) : im.path);
    Raster r(renderOk(pageWith(im)));
    ASSERT_TRUE(r.valid());
    for (int32_t x : {Left, Right})
      for (int32_t y : {Top, Bottom}) EXPECT_EQ(r.at(x, y), Grey);
  }
}

// ---- the cache ----

TEST_F(ImagesTest, CacheKnowsAFileByItsTimeAndSizeAndForgetsOldPictures) {
  const fs::path logo = dir_ / "logo.bmp";
  auto drawn = [&] { return Raster(renderOk(pageWith(fromFile(logo)))).at(Left, Top); };
  writeFile(logo, solidBmp(0xFF0000));
  EXPECT_EQ(drawn(), 0xFF0000u);

  // Same time and size: the picture already decoded stands (it is not read again).
  const auto stamp = fs::last_write_time(logo);
  writeFile(logo, solidBmp(0x0000FF));
  fs::last_write_time(logo, stamp);
  EXPECT_EQ(drawn(), 0xFF0000u);
  // A new time: read again.
  fs::last_write_time(logo, stamp + std::chrono::seconds(2));
  EXPECT_EQ(drawn(), 0x0000FFu);

  // Many other pictures later the logo has been dropped: a change that keeps the time and
  // size shows, as it would not had the cache kept everything.
  Page many;
  many.width = many.height = 4000;
  for (int i = 0; i < 300; ++i) {
    fs::path other = dir_ / ("other" + std::to_string(i) + ".bmp");
    writeFile(other, solidBmp(0x010101 * static_cast<uint32_t>(i % 200)));
    many.add(fromFile(other, {i * 10, 3000, 10, 10}));
  }
  renderOk(many);
  writeFile(logo, solidBmp(0x00FF00));
  fs::last_write_time(logo, stamp + std::chrono::seconds(2));
  EXPECT_EQ(drawn(), 0x00FF00u);
}

}  // namespace
}  // namespace crv::report
