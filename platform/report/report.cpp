/*
 * Builds a report in memory: paper and margins, where a control's value comes from, how large a
 * picture prints, and the bands with their controls. Bands and controls share one run of ids, and
 * entries_ leads from an id to the object, so a setter that takes an id serves either kind. New
 * objects come in through addBand() and addControl(), which hand out the next id; a band must
 * exist before a control is put on it. Setters ignore an id they don't know, while band() and
 * control() throw. Registered pictures sit outside the report, in one mutex-guarded registry for
 * the whole process.
 */
#include "platform/report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/runtime/files.h"

namespace crv::report {

// ---- paper -------------------------------------------------------------------------------

namespace {

// Width comes before height, both in points of 1/72 inch: Letter is 8.5 x 72 = 612 wide. The code
// is searched for, not used as an index, so the order of rows carries no meaning.
constexpr PaperInfo PaperTable[] = {
    {1, 612, 792, "Letter 8 1/2 x 11 in"},
    {2, 612, 792, "Letter Small 8 1/2 x 11 in"},
    {3, 792, 1224, "Tabloid 11 x 17 in"},
    {4, 1224, 792, "Ledger 17 x 11 in"},
    {5, 612, 1008, "Legal 8 1/2 x 14 in"},
    {6, 396, 612, "Statement 5 1/2 x 8 1/2 in"},
    {7, 522, 756, "Executive 7 1/4 x 10 1/2 in"},
    {8, 841.89, 1190.551, "A3 297 x 420 mm"},
    {9, 595.276, 841.89, "A4 210 x 297 mm"},
    {10, 595.276, 841.89, "A4 Small 210 x 297 mm"},
    {11, 419.528, 595.276, "A5 148 x 210 mm"},
    {12, 708.661, 1003.465, "B4 250 x 354"},
    {13, 515.906, 728.504, "B5 182 x 257 mm"},
    {14, 612, 936, "Folio 8 1/2 x 13 in"},
    {15, 609.449, 779.528, "Quarto 215 x 275 mm"},
    {16, 720, 1008, "10x14 in"},
    {17, 792, 1224, "11x17 in"},
    {18, 612, 792, "Note 8 1/2 x 11 in"},
    {19, 279, 639, "Envelope #9 3 7/8 x 8 7/8"},
    {20, 297, 684, "Envelope #10 4 1/8 x 9 1/2"},
    {21, 324, 747, "Envelope #11 4 1/2 x 10 3/8"},
    {22, 342, 792, "Envelope #12 4 3/4 x 11"},
    {23, 360, 828, "Envelope #14 5 x 11 1/2"},
    {24, 720, 720, "C size sheet"},
    {25, 720, 720, "D size sheet"},
    {26, 720, 720, "E size sheet"},
    {27, 311.811, 623.622, "Envelope DL 110 x 220mm"},
    {28, 459.213, 649.134, "Envelope C5 162 x 229 mm"},
    {29, 918.425, 1298.268, "Envelope C3 324 x 458 mm"},
    {30, 649.134, 918.425, "Envelope C4 229 x 324 mm"},
    {31, 323.15, 459.213, "Envelope C6 114 x 162 mm"},
    {32, 323.15, 649.134, "Envelope C65 114 x 229 mm"},
    {33, 708.661, 1000.63, "Envelope B4 250 x 353 mm"},
    {34, 498.898, 708.661, "Envelope B5 176 x 250 mm"},
    {35, 498.898, 354.331, "Envelope B6 176 x 125 mm"},
    {36, 311.811, 651.969, "Envelope 110 x 230 mm"},
    {37, 279, 540, "Envelope Monarch 3.875 x 7.5 in"},
    {38, 261, 468, "6 3/4 Envelope 3 5/8 x 6 1/2 in"},
    {39, 1071, 792, "US Std Fanfold 14 7/8 x 11 in"},
    {40, 612, 864, "German Std Fanfold 8 1/2 x 12 in"},
    {41, 612, 936, "German Legal Fanfold 8 1/2 x 13 in"},
};

// A point is 1000/72 mils, rounded to the nearest: 612 gives 8500, and A4's 595.276 gives 8267.7,
// so 8268.
int32_t milsFromPoints(double pt) { return static_cast<int32_t>(std::lround(pt * 1000.0 / 72.0)); }

// Changes A to Z whatever the locale. Bytes of UTF-8 letters outside ASCII pass unchanged, so
// names with accents match only in the same case.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes must be compared first, as the loop indexes b by a's length.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Halves round away from zero: 333 by 1.5 is 499.5 and gives 500, and -333 gives -500.
int32_t scaled(int32_t v, double factor) {
  return static_cast<int32_t>(std::lround(static_cast<double>(v) * factor));
}

}  // namespace

std::optional<PaperInfo> paperInfo(int code) {
  for (const PaperInfo& p : PaperTable)
    if (p.code == code) return p;
  return std::nullopt;
}

std::optional<Size> paperSize(int code) {
  auto p = paperInfo(code);
  if (!p) return std::nullopt;
  return Size{milsFromPoints(p->widthPt), milsFromPoints(p->heightPt)};
}

// The input holds red in its lowest byte and the result holds it in the highest, so the outer
// bytes change places and green stays: 0x112233 becomes 0x332211. Bits above the lowest 24 are
// dropped, and a negative value gives no colour.
std::optional<uint32_t> colourFromColorRef(long colorRef) {
  if (colorRef < 0) return std::nullopt;
  auto v = static_cast<uint32_t>(colorRef) & 0xFFFFFFu;
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// ---- sources -----------------------------------------------------------------------------

Source Source::text(std::string text) {
  Source s;
  s.kind_ = Kind::Text;
  s.text_ = std::move(text);
  return s;
}

// A ref that tests false yields a default-constructed Source, so readOther() is not sent to read
// through it.
Source Source::variable(BoundRef ref) {
  Source s;
  if (!ref) return s;
  s.kind_ = Kind::Variable;
  s.ref_ = ref;
  return s;
}

// Calling an empty std::function throws, so an empty one is turned away here and not at print
// time.
Source Source::function(std::function<Value()> fn) {
  Source s;
  if (!fn) return s;
  s.kind_ = Kind::Function;
  s.fn_ = std::move(fn);
  return s;
}

// Stores no number. The page number is handed in at each read, so one source can serve every page.
Source Source::pageNumber() {
  Source s;
  s.kind_ = Kind::PageNumber;
  return s;
}

Source Source::view(std::function<std::string_view()> fn) {
  Source s;
  if (!fn) return s;
  s.kind_ = Kind::View;
  s.view_ = std::move(fn);
  return s;
}

// Variables and functions are asked again at each call, so the answer follows their present state.
// A source without a kind ends at the empty Value below the switch.
Value Source::readOther(int pageNumber) const {
  switch (kind_) {
    case Kind::Text: return Value(std::string_view(text_));
    case Kind::Variable: return ref_.read();
    case Kind::Function: return fn_();
    case Kind::PageNumber: return Value(pageNumber);
    case Kind::View: return Value::borrow(view_());
    case Kind::None: break;
  }
  return Value();
}

// ---- pictures ----------------------------------------------------------------------------

namespace {

// A static inside a function is built at first use, and by one thread, so pictures can be
// registered even while other globals are still being initialised.
std::mutex& imageMutex() {
  static std::mutex m;
  return m;
}
// Callers must hold imageMutex() for as long as they use the map or an iterator into it.
std::map<std::string, std::string, std::less<>>& imageRegistry() {
  static std::map<std::string, std::string, std::less<>> r;
  return r;
}

// Both storing and lookup go through this key, so "~Logo.PNG" and "logo.png" name the same
// picture. One leading '~' is dropped, not more.
std::string registryKey(std::string_view name) {
  if (!name.empty() && name.front() == '~') name.remove_prefix(1);
  std::string k(name);
  for (char& c : k) c = lowerAscii(c);
  return k;
}

// Putting the number together byte by byte works at any alignment and on any host byte order. The
// widening before the shift keeps a top byte of 0x80 or more out of a sign bit. The caller checks
// that the bytes are there.
uint32_t be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t le16(const unsigned char* p) { return (uint32_t(p[1]) << 8) | p[0]; }

uint32_t le32(const unsigned char* p) { return (le16(p + 2) << 16) | le16(p); }

// The renderer draws no picture above these (cairo's limit a side, and a bound on what a
// header may make it allocate); such a picture has no size here either.
std::optional<Size> drawable(int64_t w, int64_t h) {
  // The area limit is 67,108,864 pixels: 8192 x 8192 just passes, while 10000 x 7000 is refused
  // although both sides are allowed. The 64-bit parameters keep the product from overflowing.
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || w * h > (int64_t{1} << 26)) return std::nullopt;
  return Size{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// Pixel size from the first bytes of a PNG, GIF, JPEG or BMP file.
std::optional<Size> pixelsOf(std::string_view b) {
  // Read as unsigned, so bytes from 0x80 up don't turn negative in comparisons and shifts. Each
  // format's size test comes before its bytes are touched, which also covers empty input.
  auto u = reinterpret_cast<const unsigned char*>(b.data());
  // The signature takes 8 bytes, the chunk length and the name IHDR 4 each, so the width is at 16
  // and the height ends at byte 24.
  if (b.size() >= 24 && std::memcmp(u, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(u + 12, "IHDR", 4) == 0) {
    return drawable(be32(u + 16), be32(u + 20));
  }
  if (b.size() >= 10 && (std::memcmp(u, "GIF87a", 6) == 0 || std::memcmp(u, "GIF89a", 6) == 0)) {
    return drawable(le16(u + 6), le16(u + 8));
  }
  if (b.size() >= 4 && u[0] == 0xFF && u[1] == 0xD8) {
    // Walks the segments from just after the start marker until a frame header gives the size. The
    // loop condition covers a segment's marker and its length field, 4 bytes.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
      if (u[i] != 0xFF) return std::nullopt;
      unsigned char marker = u[i + 1];
      if (marker == 0xFF) {  // fill byte
        // Moves by one byte, not two, since the second 0xFF may itself begin the real marker.
        ++i;
        continue;
      }
      // These markers stand alone with no length field; reading one would take the next marker for
      // a length.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        i += 2;
        continue;
      }
      uint32_t len = be16(u + i + 2);
      // The length counts its own two bytes, so a smaller value is malformed.
      if (len < 2) return std::nullopt;
      // C4, C8 and CC lie within the range of frame headers but are not frames: C4 holds Huffman
      // tables and CC arithmetic coding settings.
      bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        // After marker and length comes one byte of precision, then the height at 5 and the width
        // at 7, so 9 bytes are needed. Height is stored first, hence the swapped order in the
        // call.
        if (i + 9 > b.size()) return std::nullopt;
        return drawable(be16(u + i + 7), be16(u + i + 5));
      }
      // At the end of the image or the start of scan data no frame header has been met, and what
      // follows a scan header is not a chain of segments.
      if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
      // The marker's two bytes are not part of the length: a segment at 2 with length 16 leads to
      // 20.
      i += 2 + len;
    }
  }
  if (b.size() >= 26 && u[0] == 'B' && u[1] == 'M') {
    // The file header takes 14 bytes; the next field is the size of the information header and
    // tells its layout.
    uint32_t header = le32(u + 14);
    // The oldest header has 16-bit sizes; the others signed 32-bit ones, a negative
    // height meaning rows stored top down.
    if (header == 12) return drawable(le16(u + 18), le16(u + 20));
    if (header < 16) return std::nullopt;
    // The cast to 32 bits brings back the sign, and the 64-bit variable lets even the lowest
    // 32-bit value be negated without overflow. A negative width is left as it is, and drawable()
    // refuses it.
    int64_t h = static_cast<int32_t>(le32(u + 22));
    return drawable(static_cast<int32_t>(le32(u + 18)), h < 0 ? -h : h);
  }
  return std::nullopt;
}

}  // namespace

// A picture registered again under the same key replaces the earlier one.
void registerImage(std::string name, std::string pngBytes) {
  std::lock_guard lock(imageMutex());
  imageRegistry()[registryKey(name)] = std::move(pngBytes);
}

// Returns a copy made under the lock, so a later replacement cannot change it in the caller's
// hands. An unknown name gives an empty string, which pictureSize() turns into no size.
std::string registeredImage(std::string_view name) {
  std::lock_guard lock(imageMutex());
  auto& r = imageRegistry();
  auto it = r.find(registryKey(name));
  return it == r.end() ? std::string() : it->second;
}

// A name starting with '~' is looked up in the registry and never on disk; other names are opened
// as files.
std::optional<Size> pictureSize(std::string_view file) {
  std::string head;
  if (!file.empty() && file.front() == '~') {
    head = registeredImage(file);
  } else {
    std::FILE* f = std::fopen(mapPath(file).c_str(), "rb");
    if (!f) return std::nullopt;
    // A JPEG may carry large metadata before its frame header.
    head.resize(256 * 1024);
    // Cut to the bytes really read, so pixelsOf() never takes the zero padding for file content. A
    // frame header beyond the first 262,144 bytes is not found.
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
  }
  // Adding 48, half of 96, rounds the conversion to the nearest mil: 100 pixels give 100048 / 96 =
  // 1042, where plain division would give 1041.
  auto px = pixelsOf(head);
  if (!px) return std::nullopt;
  // 96 pixels to the inch.
  return Size{static_cast<int32_t>((int64_t(px->w) * 1000 + 48) / 96),
              static_cast<int32_t>((int64_t(px->h) * 1000 + 48) / 96)};
}

// ---- report ------------------------------------------------------------------------------

Report::Report() = default;

// An unknown code returns false and leaves the present paper in force.
bool Report::setPaper(int code) {
  auto s = report::paperSize(code);
  if (!s) return false;
  paperCode_ = code;
  paper_ = *s;
  return true;
}

// Sides are clamped to at least 1 and at most MaxPageSide, so a zero or negative side cannot get
// into the page size.
void Report::setPaperSize(int32_t width, int32_t height) {
  paperCode_ = paper::UserPaper;
  paper_ = Size{std::clamp(width, int32_t{1}, MaxPageSide), std::clamp(height, int32_t{1}, MaxPageSide)};
}

// paper_ keeps its sides as set; landscape swaps them on reading. Letter thus answers 11000 x 8500
// without a change to the stored size.
int32_t Report::pageWidth() const { return orientation_ == Orientation::Landscape ? paper_.h : paper_.w; }
int32_t Report::pageHeight() const { return orientation_ == Orientation::Landscape ? paper_.w : paper_.h; }

void Report::setMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  margins_[0] = left, margins_[1] = top, margins_[2] = right, margins_[3] = bottom;
}

void Report::setDetailArea(Rect area) { area_ = area; }

// An area that was set wins over the margins, and later margin changes then have no effect on it.
// Otherwise the margins are taken off the page: 8500 wide with 500 on either side leaves 7500.
// Margins wider than the page give 0, not a negative size.
Rect Report::detailArea() const {
  if (area_) return *area_;
  return Rect{margins_[0], margins_[1], std::max(0, pageWidth() - margins_[0] - margins_[2]),
              std::max(0, pageHeight() - margins_[1] - margins_[3])};
}

// Ids start at 1, which leaves 0 free to mean none. The entry points at the stored band, so bands_
// must keep its elements in place when it grows.
Id Report::addBand(BandKind kind, std::string name, Rect at) {
  Band b;
  b.id = static_cast<Id>(entries_.size()) + 1;
  b.name = std::move(name);
  b.kind = kind;
  b.at = at;
  bands_.push_back(std::move(b));
  entries_.push_back(Entry{&bands_.back(), nullptr});
  return bands_.back().id;
}

// A report has one header: a second call moves the existing band, keeps its id and name, and
// ignores the new name. Footer and form work the same way.
Id Report::setHeader(Rect at, std::string name) {
  if (header_) {
    band(header_).at = at;
    return header_;
  }
  return header_ = addBand(BandKind::Header, std::move(name), at);
}

Id Report::setFooter(Rect at, std::string name) {
  if (footer_) {
    band(footer_).at = at;
    return footer_;
  }
  return footer_ = addBand(BandKind::Footer, std::move(name), at);
}

Id Report::setForm(Rect at, std::string name) {
  if (form_) {
    band(form_).at = at;
    return form_;
  }
  return form_ = addBand(BandKind::Form, std::move(name), at);
}

Id Report::addDetail(std::string name, int32_t height, int32_t x, int32_t width) {
  return addBand(BandKind::Detail, std::move(name), Rect{x, 0, width, height});
}

Id Report::addFixedDetail(std::string name, Rect at) {
  Id id = addBand(BandKind::Detail, std::move(name), at);
  band(id).fixed = true;
  return id;
}

// Creates the control for the add functions below. The band is looked up before anything is
// stored, so a bad id throws without leaving half a control behind.
Control& Report::addControl(Id bandId, ControlKind kind, std::string name, Rect at) {
  Band& b = band(bandId);  // throws for a band that does not exist
  Control c;
  c.id = static_cast<Id>(entries_.size()) + 1;
  c.name = std::move(name);
  c.kind = kind;
  c.band = bandId;
  c.at = at;
  // Takes the default font of this moment; changing the default later leaves existing controls
  // alone.
  c.font = defaultFont;
  controls_.push_back(std::move(c));
  // As with bands, the pointer requires that controls_ does not move its elements on growth. The
  // band itself holds ids, in the order of adding.
  entries_.push_back(Entry{nullptr, &controls_.back()});
  b.controls.push_back(controls_.back().id);
  return controls_.back();
}

Control& Report::addString(Id band, std::string name, Rect at, std::string picture, Source source) {
  Control& c = addControl(band, ControlKind::String, std::move(name), at);
  c.picture = std::move(picture);
  c.source = std::move(source);
  return c;
}

// Labels have no name, so find() cannot reach them; keep the id from the returned control to
// change one later.
Control& Report::addLabel(Id band, Rect at, std::string text) {
  Control& c = addControl(band, ControlKind::String, {}, at);
  c.source = Source::text(std::move(text));
  return c;
}

Control& Report::addPageNumber(Id band, Rect at, std::string picture) {
  Control& c = addControl(band, ControlKind::String, {}, at);
  c.picture = std::move(picture);
  c.source = Source::pageNumber();
  return c;
}

Control& Report::addText(Id band, std::string name, Rect at, Source source, bool resize) {
  Control& c = addControl(band, ControlKind::Text, std::move(name), at);
  c.source = std::move(source);
  c.resize = resize;
  return c;
}

Control& Report::addBox(Id band, Rect at, Pen pen, std::optional<uint32_t> fill, int32_t radius) {
  Control& c = addControl(band, ControlKind::Box, {}, at);
  c.pen = pen;
  c.fill = fill;
  c.radius = radius;
  return c;
}

Control& Report::addEllipse(Id band, Rect at, Pen pen, std::optional<uint32_t> fill) {
  Control& c = addControl(band, ControlKind::Ellipse, {}, at);
  c.pen = pen;
  c.fill = fill;
  return c;
}

// A rule is a line whose rectangle has no height; addVRule() makes one with no width.
Control& Report::addHRule(Id band, Point start, int32_t length, Pen pen) {
  Control& c = addControl(band, ControlKind::Line, {}, Rect{start.x, start.y, length, 0});
  c.pen = pen;
  return c;
}

Control& Report::addVRule(Id band, Point start, int32_t length, Pen pen) {
  Control& c = addControl(band, ControlKind::Line, {}, Rect{start.x, start.y, 0, length});
  c.pen = pen;
  return c;
}

Control& Report::addLine(Id band, Point from, Point to, Pen pen) {
  // The rectangle holds signed differences, not a normalised box: from (1000, 500) to (400, 900)
  // gives width -600 and height 400, which keeps the direction.
  Control& c = addControl(band, ControlKind::Line, {}, Rect{from.x, from.y, to.x - from.x, to.y - from.y});
  c.pen = pen;
  c.slanted = true;
  return c;
}

Control& Report::addImage(Id band, std::string name, Rect at, std::string file, ImageFit fit) {
  Control& c = addControl(band, ControlKind::Image, std::move(name), at);
  c.image = std::move(file);
  c.fit = fit;
  return c;
}

Control& Report::addCheck(Id band, std::string name, Rect at, std::string caption, Source source) {
  Control& c = addControl(band, ControlKind::Check, std::move(name), at);
  c.caption = std::move(caption);
  c.source = std::move(source);
  return c;
}

Control& Report::addGroup(Id band, std::string name, Rect at) {
  return addControl(band, ControlKind::Group, std::move(name), at);
}

// Bands are searched before controls, so a band wins a shared name, and among equals the one added
// first. An empty name finds nothing, though unnamed controls exist.
Id Report::find(std::string_view name) const {
  if (name.empty()) return 0;
  for (const Band& b : bands_)
    if (sameName(b.name, name)) return b.id;
  for (const Control& c : controls_)
    if (sameName(c.name, name)) return c.id;
  return 0;
}

bool Report::isBand(Id id) const { return bandPtr(id) != nullptr; }
bool Report::isControl(Id id) const { return controlPtr(id) != nullptr; }

// An entry has either a band or a control, so for a given id at most one of bandPtr() and
// controlPtr() answers. The setters rely on this when they try both.
const Band* Report::bandPtr(Id id) const {
  if (id < 1 || static_cast<std::size_t>(id) > entries_.size()) return nullptr;
  return entries_[static_cast<std::size_t>(id) - 1].band;
}
const Control* Report::controlPtr(Id id) const {
  if (id < 1 || static_cast<std::size_t>(id) > entries_.size()) return nullptr;
  return entries_[static_cast<std::size_t>(id) - 1].control;
}
// as_const picks the const overload; without it the function would call itself. Casting const away
// is allowed since this object is not const.
Band* Report::bandPtr(Id id) { return const_cast<Band*>(std::as_const(*this).bandPtr(id)); }
Control* Report::controlPtr(Id id) { return const_cast<Control*>(std::as_const(*this).controlPtr(id)); }

Band& Report::band(Id id) {
  Band* b = bandPtr(id);
  if (!b) throw std::out_of_range("no band " + std::to_string(id));
  return *b;
}
const Band& Report::band(Id id) const {
  const Band* b = bandPtr(id);
  if (!b) throw std::out_of_range("no band " + std::to_string(id));
  return *b;
}
Control& Report::control(Id id) {
  Control* c = controlPtr(id);
  if (!c) throw std::out_of_range("no control " + std::to_string(id));
  return *c;
}
const Control& Report::control(Id id) const {
  const Control* c = controlPtr(id);
  if (!c) throw std::out_of_range("no control " + std::to_string(id));
  return *c;
}

std::vector<Id> Report::bands() const {
  std::vector<Id> ids;
  ids.reserve(bands_.size());
  for (const Band& b : bands_) ids.push_back(b.id);
  return ids;
}

void Report::hide(Id id) {
  if (Band* b = bandPtr(id)) b->hidden = true;
  if (Control* c = controlPtr(id)) c->hidden = true;
}

void Report::unhide(Id id) {
  if (Band* b = bandPtr(id)) b->hidden = false;
  if (Control* c = controlPtr(id)) c->hidden = false;
}

// Tells the object's own flag alone; visible() also takes the groups around a control into
// account.
bool Report::hidden(Id id) const {
  if (const Band* b = bandPtr(id)) return b->hidden;
  if (const Control* c = controlPtr(id)) return c->hidden;
  return false;
}

// For a control neither this nor shown() looks at the band's flag. An unknown id counts as
// visible.
bool Report::visible(Id id) const {
  if (const Band* b = bandPtr(id)) return !b->hidden;
  return shown(controlPtr(id));
}

bool Report::shown(const Control* c) const {
  // The group chain is walked with a bound, so a group made its own member cannot loop.
  for (std::size_t steps = 0; c && steps <= controls_.size(); ++steps) {
    // One hidden group anywhere up the chain hides the control. A group id that names no control
    // ends the walk as shown.
    if (c->hidden) return false;
    if (!c->group) return true;
    c = controlPtr(c->group);
  }
  return true;
}

Rect Report::rect(Id id) const {
  if (const Band* b = bandPtr(id)) return b->at;
  if (const Control* c = controlPtr(id)) return c->at;
  return {};
}

void Report::setRect(Id id, Rect at) {
  if (Band* b = bandPtr(id)) b->at = at;
  if (Control* c = controlPtr(id)) c->at = at;
}

// An unknown id reads as an empty rectangle, and setRect() then drops the write. setSize() and
// setHeight() share this path.
void Report::setPosition(Id id, int32_t x, int32_t y) {
  Rect r = rect(id);
  r.x = x, r.y = y;
  setRect(id, r);
}

void Report::setSize(Id id, int32_t width, int32_t height) {
  Rect r = rect(id);
  r.w = width, r.h = height;
  setRect(id, r);
}

void Report::setHeight(Id id, int32_t height) {
  Rect r = rect(id);
  r.h = height;
  setRect(id, r);
}

void Report::setPicture(Id id, std::string picture) {
  if (Control* c = controlPtr(id)) c->picture = std::move(picture);
}

void Report::setFont(Id id, const Font& font) {
  if (Control* c = controlPtr(id)) c->font = font;
}

void Report::setFontColour(Id id, uint32_t colour) {
  if (Control* c = controlPtr(id)) c->font.colour = colour;
}

// Boxes and ellipses are painted through fill, other controls through background. No colour clears
// the field.
void Report::setFill(Id id, std::optional<uint32_t> colour) {
  if (Band* b = bandPtr(id)) b->fill = colour;
  if (Control* c = controlPtr(id)) {
    if (c->kind == ControlKind::Box || c->kind == ControlKind::Ellipse)
      c->fill = colour;
    else
      c->background = colour;
  }
}

// Replaces whatever source the control had, so one bound to a variable no longer follows it.
void Report::setText(Id id, std::string text) {
  if (Control* c = controlPtr(id)) c->source = Source::text(std::move(text));
}

void Report::setSource(Id id, Source source) {
  if (Control* c = controlPtr(id)) c->source = std::move(source);
}

void Report::setImage(Id id, std::string file) {
  if (Control* c = controlPtr(id)) c->image = std::move(file);
}

void Report::setPageAfter(Id id, bool on, int nextPageNumber) {
  if (Band* b = bandPtr(id)) {
    b->pageAfter = on;
    // Switching the break off also clears the number, so an old one cannot come back with a later
    // break. Negative numbers become 0.
    b->pageAfterNumber = on ? std::max(0, nextPageNumber) : 0;
  }
}

void Report::setPageBefore(Id id, bool on) {
  if (Band* b = bandPtr(id)) b->pageBefore = on;
}

void Report::turnLandscape(int32_t shift, double factor) {
  // Must be read before the orientation changes, since an area derived from margins depends on the
  // page's sides. Storing it then fixes the area: 7500 x 10000 with a shift of 2500 becomes 10000
  // x 7500. A second call would shift and scale everything again.
  Rect area = detailArea();
  area.w += shift;
  area.h = std::max(0, area.h - shift);
  orientation_ = Orientation::Landscape;
  area_ = area;
  // The page loses height, so the footer moves up by the same shift.
  if (footer_) band(footer_).at.y -= shift;
  auto widen = [&](Rect& r) {
    r.x = scaled(r.x, factor);
    // AutoSize is a marker and must not be scaled. Widths up to 10 also stay, so vertical rules
    // and thin strokes keep their form: with factor 1.3, 2000 becomes 2600 but 10 stays 10.
    if (r.w != AutoSize && r.w > 10) r.w = scaled(r.w, factor);
  };
  for (Band& b : bands_) {
    // The header is widened like other bands but keeps its left edge.
    int32_t keepX = b.at.x;
    widen(b.at);
    if (b.id == header_) b.at.x = keepX;
  }
  for (Control& c : controls_) widen(c.at);
}

}  // namespace crv::report
