#pragma once
// One printed page as a compact vector display list: what the report engine lays out,
// what the previewer shows, what the printer prints and what becomes a PDF page.
// Every position and size is in thousandths of an inch from the page's top-left corner.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace crv::report {

// Colours are 0xRRGGBB.
inline constexpr uint32_t Black = 0x000000;
inline constexpr uint32_t White = 0xFFFFFF;

enum class Orientation : uint8_t { Portrait = 0, Landscape = 1 };
// Decimal puts the text's decimal point (or its end when it has none) at alignOffset
// left of the box's right edge.
enum class HAlign : uint8_t { Left = 0, Centre = 1, Right = 2, Decimal = 3 };
enum class VAlign : uint8_t { Top = 0, Centre = 1, Bottom = 2 };
enum class PenStyle : uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, None = 5 };
// Natural draws the picture at 96 pixels to the inch from the box's corner; Fit scales it
// to the box keeping its proportions, centred.
enum class ImageFit : uint8_t { Stretch = 0, Centre = 1, Natural = 2, Fit = 3 };

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// A point, in the same units and from the same origin as a Rect's corner.
struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A font's family name. Each name is kept once for the life of the process, so a font
// (copied into every text a report prints) is copied without copying its name, and two
// families compare by address.
class FontFamily {
 public:
  FontFamily();  // "Arial"
  FontFamily(std::string_view name);  // NOLINT(google-explicit-constructor): a family is a name
  FontFamily(const char* name) : FontFamily(std::string_view(name)) {}  // NOLINT(google-explicit-constructor)
  FontFamily(const std::string& name) : FontFamily(std::string_view(name)) {}  // NOLINT(google-explicit-constructor)
  const std::string& str() const { return *name_; }
  operator const std::string&() const { return *name_; }  // NOLINT(google-explicit-constructor)
  operator std::string_view() const { return *name_; }    // NOLINT(google-explicit-constructor)
  bool operator==(const FontFamily& o) const { return name_ == o.name_; }

 private:
  const std::string* name_;
};

struct Font {
  FontFamily family{};  // "Arial"
  double size = 10;  // points; a page file keeps hundredths of a point
  bool bold = false, italic = false, underline = false, strike = false;
  uint32_t colour = Black;
  bool operator==(const Font&) const = default;
};

// A width of 0 is the thinnest line the output can draw.
struct Pen {
  int32_t width = 0;
  uint32_t colour = Black;
  PenStyle style = PenStyle::Solid;
  bool operator==(const Pen&) const = default;
};

// A zero width or height means "as wide/high as the text": the text is not clipped in that
// direction, and with zero width the alignment is about x (left starts, right ends and
// centre centres there). Lines of a wrapped text break within the box's width; text past
// the box's height is clipped.
struct TextItem {
  Rect box{};
  Font font{};
  std::string text{};  // UTF-8; "\n" starts a new line
  HAlign align = HAlign::Left;
  int32_t alignOffset = 0;  // indent from the aligned edge (left/right), shift when centred
  VAlign valign = VAlign::Top;
  bool wrap = false;
  std::optional<uint32_t> background{};  // fills the box behind the text
  // The value was cut short before it was laid out: its picture (or a fixed length) held
  // fewer characters than the value had, or a number too wide for its picture shows as '#'.
  // Nothing on the page says so; the page check tells it.
  bool cut = false;
  bool operator==(const TextItem&) const = default;
};

struct LineItem {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Pen pen{};
  bool slanted = false;  // drawn slanted on purpose: the page check lets it stand
  bool operator==(const LineItem&) const = default;
};

// The border lies inside the box.
struct BoxItem {
  Rect box{};
  Pen pen{};
  std::optional<uint32_t> fill{};
  int32_t radius = 0;  // rounded corners
  bool operator==(const BoxItem&) const = default;
};

struct EllipseItem {
  Rect box{};
  Pen pen{};
  std::optional<uint32_t> fill{};
  bool operator==(const EllipseItem&) const = default;
};

// A picture (PNG, JPEG, GIF or BMP), either read from a file when the page is drawn or carried in the page.
// A picture that cannot be read draws nothing.
struct ImageItem {
  Rect box{};
  ImageFit fit = ImageFit::Stretch;
  std::string path{};
  std::string png{};  // the bytes of a PNG, JPEG, GIF or BMP file; used when not empty
  bool operator==(const ImageItem&) const = default;
};

// A check box square filling the box, ticked when checked.
struct CheckItem {
  Rect box{};
  bool checked = false;
  Pen pen{};
  bool operator==(const CheckItem&) const = default;
};

using Item = std::variant<TextItem, LineItem, BoxItem, EllipseItem, ImageItem, CheckItem>;

// Width and height are the page as it is read: a landscape letter page is 11000 x 8500.
// The orientation tells a printer how to feed it.
struct Page {
  int32_t width = 8500;
  int32_t height = 11000;
  Orientation orientation = Orientation::Portrait;
  std::vector<Item> items{};

  template <class T>
  T& add(T item) {
    return std::get<T>(items.emplace_back(std::move(item)));
  }
  // Shorthands for the common items; the answer may be adjusted before the next add.
  TextItem& text(Rect box, const Font& font, std::string text, HAlign align = HAlign::Left) {
    TextItem t;
    t.box = box;
    t.font = font;
    t.text = std::move(text);
    t.align = align;
    return add(std::move(t));
  }
  LineItem& line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Pen pen = {}) {
    LineItem l;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.pen = pen;
    return add(l);
  }
  BoxItem& box(Rect box, Pen pen = {}, std::optional<uint32_t> fill = std::nullopt) {
    BoxItem b;
    b.box = box, b.pen = pen, b.fill = fill;
    return add(b);
  }
  bool operator==(const Page&) const = default;
};

// Largest page side a page file accepts, in thousandths of an inch.
inline constexpr int32_t MaxPageSide = 1'000'000;

// The bytes of a page file. Reading checks the signature, the version, every field and a
// checksum: a damaged, truncated or newer file is refused with a reason, never half read.
std::string encodePage(const Page& page);
// encodePage in two steps, so the checksum can be added on another thread: the bytes
// without it, then the checksum appended (encodePage's bytes exactly).
std::string encodeUnsealedPage(const Page& page);
void sealPage(std::string& bytes);
// The same into `out`, whose contents are replaced and whose room is kept: a writer of many
// pages encodes them all into one buffer.
void encodePageInto(const Page& page, std::string& out);
bool decodePage(std::string_view bytes, Page& out, std::string* error = nullptr);

// The file is written whole (an existing file is replaced); false with a reason when the
// file cannot be written or read.
bool writePageFile(const Page& page, const std::string& path, std::string* error = nullptr);
bool readPageFile(const std::string& path, Page& out, std::string* error = nullptr);
// The same for a page already encoded (encodePage).
bool writePageBytes(std::string_view bytes, const std::string& path, std::string* error = nullptr);

// A run's pages kept in one file of its own instead of a file each: creating, writing and
// later removing a file per page was most of the cost of writing a long report's pages. Each
// page keeps a name of its own, "<folder>/page<number>.page" as a run names its pages
// (packedPageName), and readPageFile, writePageFile/writePageBytes, removePageFile and
// removePageFilesLater find a packed page by that name; nothing else does (no file of that
// name exists: opening, linking or copying it fails). So only a run whose pages are read and
// removed through those calls packs them.
//
// The pack's file lies in `folder` and is unlinked at once, so a program that ends leaves
// nothing behind; its space is the system's again when the pack is closed and its last page
// removed. A page written again is added at the end and its name points there.
class PagePack {
 public:
  // A pack for the pages named in `folder` (which must exist); null with a reason when its
  // file cannot be made, or another pack of this process already serves the folder.
  static std::unique_ptr<PagePack> open(const std::string& folder, std::string* error = nullptr);
  // No more pages are written: the pack goes once its last page is removed (at once when
  // none is left).
  ~PagePack();
  PagePack(const PagePack&) = delete;
  PagePack& operator=(const PagePack&) = delete;

 private:
  explicit PagePack(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};
// The name of the page `number` (from 1) of a run whose pages lie in `folder`.
std::string packedPageName(const std::string& folder, int number);
// Packs open in this process (a pack stays open while a page of it is left).
std::size_t pagePacksOpen();
// Removes a page at once, packed or a file of its own.
void removePageFile(const std::string& path);

// Removes a finished report's page files on a thread of the process's own, so the caller
// need not wait for thousands of removals: exactly these paths (as they stand: give them
// absolute), in order, then `thenFolder` when it is empty (blank: none). A path that
// writePageFile writes again before its removal came is kept: it holds a new page now.
// With nothing waiting, a folder alone is removed at once. Removals still waiting when the
// program ends are done before it ends. Packed pages are removed before the call returns.
void removePageFilesLater(std::vector<std::string> paths, std::string thenFolder = {});
// Waits until every removal asked for so far is done.
void finishPageFileRemovals();

inline constexpr uint8_t PageFileVersion = 1;

}  // namespace crv::report
