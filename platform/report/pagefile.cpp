#include "platform/report/pagefile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// Layout of a page file (all integers are LEB128 varints, signed ones zigzag-coded):
//   "CRVP" version flags(bit 0 = landscape) width height item-count
//   records: a tag byte, then the record's fields; a font record defines the next font
//   number and does not count as an item, so a page of fifty lines in one font names it once
//   CRC-32 of everything before it, 4 bytes little-endian

namespace crv::report {

namespace {
// Never freed: fonts hold their family's address. A run uses a handful of families, but the
// names come from outside too (letters, forms and page files name any font): past a bound on
// their number and length a new name is the default family, so the kept names stay bounded
// however many texts name new ones.
constexpr std::size_t kMaxFamilies = 4096, kMaxFamilyBytes = 255;

const std::string* keptFamily(std::string_view name) {
  static std::mutex m;
  static auto* kept = new std::unordered_map<std::string_view, std::unique_ptr<const std::string>>;
  std::lock_guard lock(m);
  auto it = kept->find(name);
  if (it != kept->end()) return it->second.get();
  if (name != "Arial" && (name.size() > kMaxFamilyBytes || kept->size() >= kMaxFamilies)) {
    // Both bounds leave room for the default itself.
    it = kept->find("Arial");
    if (it != kept->end()) return it->second.get();
    name = "Arial";
  }
  auto owned = std::make_unique<const std::string>(name);
  const std::string* p = owned.get();
  kept->emplace(std::string_view(*p), std::move(owned));
  return p;
}
}  // namespace

FontFamily::FontFamily() {
  static const std::string* const arial = keptFamily("Arial");
  name_ = arial;
}

FontFamily::FontFamily(std::string_view name) : name_(keptFamily(name)) {}

namespace {

constexpr char Magic[4] = {'C', 'R', 'V', 'P'};
// Far beyond any page, pictures included; a larger file is not read into memory.
constexpr size_t MaxPageFileBytes = size_t{256} << 20;

// A line drawn slanted on purpose has a tag of its own, so a page keeps that intent for the
// page check (pagecheck.h) and an older reader refuses the page rather than lose it.
enum Tag : uint8_t { TagFont = 1, TagText = 2, TagLine = 3, TagBox = 4, TagEllipse = 5,
                     TagImage = 6, TagCheck = 7, TagSlantedLine = 8 };

// The standard CRC-32 (zlib's, with its word-at-a-time tables): a long report writes
// thousands of pages and a byte-table loop was a large share of writing them.
uint32_t crc32(const unsigned char* p, size_t n) {
  uLong c = ::crc32(0L, Z_NULL, 0);
  while (n > 0) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    c = ::crc32(c, p, chunk);
    p += chunk;
    n -= chunk;
  }
  return static_cast<uint32_t>(c);
}

class Writer {
 public:
  std::string out;

  void byte(uint8_t b) { out.push_back(static_cast<char>(b)); }
  // A number's bytes are gathered first and appended at once: every text of a page has
  // half a dozen of them.
  static int put(char* to, uint32_t v) {
    int n = 0;
    while (v >= 0x80) {
      to[n++] = static_cast<char>(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    to[n++] = static_cast<char>(static_cast<uint8_t>(v));
    return n;
  }
  static uint32_t zigzag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
  static uint32_t clampNonNegative(int32_t v) { return v < 0 ? 0u : static_cast<uint32_t>(v); }
  void u(uint32_t v) {
    char b[5];
    out.append(b, static_cast<size_t>(put(b, v)));
  }
  void s(int32_t v) { u(zigzag(v)); }
  void nonNegative(int32_t v) { u(clampNonNegative(v)); }
  void str(std::string_view v) {
    u(static_cast<uint32_t>(v.size()));
    out.append(v);
  }
  void rect(const Rect& r) {
    char b[20];
    int n = put(b, zigzag(r.x));
    n += put(b + n, zigzag(r.y));
    n += put(b + n, clampNonNegative(r.w));
    n += put(b + n, clampNonNegative(r.h));
    out.append(b, static_cast<size_t>(n));
  }
  void colour(uint32_t c) { u(c & 0xFFFFFF); }
  void pen(const Pen& p) {
    byte(static_cast<uint8_t>(p.style));
    nonNegative(p.width);
    colour(p.colour);
  }
};

class Reader {
 public:
  Reader(std::string_view b) : p_(reinterpret_cast<const unsigned char*>(b.data())), end_(p_ + b.size()) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }
  void fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }

  uint8_t byte() {
    if (p_ >= end_) {
      fail("page file is truncated");
      return 0;
    }
    return *p_++;
  }
  uint32_t u() {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      uint8_t b = byte();
      if (failed()) return 0;
      if (shift == 28 && (b & 0xF0) != 0) {
        fail("page file holds a number out of range");
        return 0;
      }
      v |= static_cast<uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return 0;
  }
  int32_t s() {
    uint32_t v = u();
    return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  int32_t nonNegative() {
    uint32_t v = u();
    if (v > static_cast<uint32_t>(INT32_MAX)) {
      fail("page file holds a size out of range");
      return 0;
    }
    return static_cast<int32_t>(v);
  }
  std::string str() {
    uint32_t n = u();
    if (failed()) return {};
    if (n > remaining()) {
      fail("page file is truncated");
      return {};
    }
    std::string v(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return v;
  }
  Rect rect() {
    Rect r;
    r.x = s();
    r.y = s();
    r.w = nonNegative();
    r.h = nonNegative();
    return r;
  }
  uint32_t colour() {
    uint32_t c = u();
    if (c > 0xFFFFFF) fail("page file holds a bad colour");
    return c;
  }
  template <class E>
  E enumeration(uint8_t last) {
    uint8_t b = byte();
    if (b > last) fail("page file holds an unknown setting");
    return static_cast<E>(b);
  }
  Pen pen() {
    Pen p;
    p.style = enumeration<PenStyle>(static_cast<uint8_t>(PenStyle::None));
    p.width = nonNegative();
    p.colour = colour();
    return p;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  std::string error_;
};

// The same font, the cheap fields before the family's name: every text of a page asks.
bool sameFont(const Font& a, const Font& b) {
  return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.strike == b.strike && a.colour == b.colour && a.family == b.family;
}

int fontIndex(Writer& w, std::vector<const Font*>& fonts, const Font& f, int& last) {
  // Runs of items in one font are the rule: the last one first.
  if (last >= 0 && sameFont(*fonts[static_cast<size_t>(last)], f)) return last;
  for (size_t i = 0; i < fonts.size(); ++i)
    if (sameFont(*fonts[i], f)) return last = static_cast<int>(i);
  w.byte(TagFont);
  w.str(f.family.str());
  double hundredths = std::round(f.size * 100);
  w.u(static_cast<uint32_t>(std::isfinite(hundredths) ? std::clamp(hundredths, 1.0, 100000.0) : 1000.0));
  w.byte(static_cast<uint8_t>((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) |
                              (f.strike ? 8 : 0)));
  w.colour(f.colour);
  fonts.push_back(&f);
  return last = static_cast<int>(fonts.size() - 1);
}

// encodeUnsealedPage into `out`, its room kept.
void encodeUnsealedPageInto(const Page& page, std::string& out);

}  // namespace

std::string encodePage(const Page& page) {
  std::string bytes;
  encodePageInto(page, bytes);
  return bytes;
}

void sealPage(std::string& bytes) {
  uint32_t crc = crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(static_cast<uint8_t>(crc >> (8 * i))));
}

std::string encodeUnsealedPage(const Page& page) {
  std::string bytes;
  encodeUnsealedPageInto(page, bytes);
  return bytes;
}

void encodePageInto(const Page& page, std::string& out) {
  encodeUnsealedPageInto(page, out);
  sealPage(out);
}

namespace {

void encodeUnsealedPageInto(const Page& page, std::string& out) {
  Writer w;
  w.out.swap(out);  // its room is kept: a long run's pages are encoded into one buffer
  w.out.clear();
  w.out.reserve(64 + page.items.size() * 32);
  w.out.append(Magic, sizeof Magic);
  w.byte(PageFileVersion);
  w.byte(page.orientation == Orientation::Landscape ? 1 : 0);
  w.nonNegative(page.width);
  w.nonNegative(page.height);
  w.u(static_cast<uint32_t>(page.items.size()));
  std::vector<const Font*> fonts;
  int lastFont = -1;
  for (const Item& item : page.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      int font = fontIndex(w, fonts, t->font, lastFont);
      // Texts are most of a page's items: their fields are gathered and appended at once.
      char b[64];
      int n = 0;
      b[n++] = static_cast<char>(TagText);
      n += Writer::put(b + n, static_cast<uint32_t>(font));
      bool offset = t->alignOffset != 0;
      b[n++] = static_cast<char>(static_cast<uint8_t>(t->align) | static_cast<uint8_t>(t->valign) << 2 |
                                 (t->wrap ? 0x10 : 0) | (t->background ? 0x20 : 0) | (offset ? 0x40 : 0) |
                                 (t->cut ? 0x80 : 0));
      n += Writer::put(b + n, Writer::zigzag(t->box.x));
      n += Writer::put(b + n, Writer::zigzag(t->box.y));
      n += Writer::put(b + n, Writer::clampNonNegative(t->box.w));
      n += Writer::put(b + n, Writer::clampNonNegative(t->box.h));
      if (offset) n += Writer::put(b + n, Writer::zigzag(t->alignOffset));
      if (t->background) n += Writer::put(b + n, *t->background & 0xFFFFFF);
      n += Writer::put(b + n, static_cast<uint32_t>(t->text.size()));
      w.out.append(b, static_cast<size_t>(n));
      w.out.append(t->text);
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      w.byte(l->slanted ? TagSlantedLine : TagLine);
      w.s(l->x1);
      w.s(l->y1);
      w.s(l->x2);
      w.s(l->y2);
      w.pen(l->pen);
    } else if (const auto* b = std::get_if<BoxItem>(&item)) {
      w.byte(TagBox);
      w.rect(b->box);
      w.pen(b->pen);
      w.byte(static_cast<uint8_t>((b->fill ? 1 : 0) | (b->radius > 0 ? 2 : 0)));
      if (b->fill) w.colour(*b->fill);
      if (b->radius > 0) w.u(static_cast<uint32_t>(b->radius));
    } else if (const auto* e = std::get_if<EllipseItem>(&item)) {
      w.byte(TagEllipse);
      w.rect(e->box);
      w.pen(e->pen);
      w.byte(e->fill ? 1 : 0);
      if (e->fill) w.colour(*e->fill);
    } else if (const auto* im = std::get_if<ImageItem>(&item)) {
      w.byte(TagImage);
      w.rect(im->box);
      w.byte(static_cast<uint8_t>(im->fit));
      w.str(im->path);
      w.str(im->png);
    } else if (const auto* c = std::get_if<CheckItem>(&item)) {
      w.byte(TagCheck);
      w.rect(c->box);
      w.byte(c->checked ? 1 : 0);
      w.pen(c->pen);
    }
  }
  out.swap(w.out);
}

}  // namespace

bool decodePage(std::string_view bytes, Page& out, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() < sizeof Magic + 2 || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
    return refuse(bytes.empty() ? "page file is empty" : "not a page file");
  uint8_t version = static_cast<uint8_t>(bytes[sizeof Magic]);
  if (version > PageFileVersion)
    return refuse("page file version " + std::to_string(version) + " is newer than this program reads");
  if (version == 0) return refuse("not a page file");
  if (bytes.size() < sizeof Magic + 2 + 4) return refuse("page file is truncated");
  std::string_view body = bytes.substr(0, bytes.size() - 4);
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[body.size() + i])) << (8 * i);
  if (stored != crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()))
    return refuse("page file is damaged or truncated");

  Reader r(body.substr(sizeof Magic + 1));
  Page page;
  uint8_t flags = r.byte();
  if (flags > 1) r.fail("page file holds an unknown setting");
  page.orientation = (flags & 1) ? Orientation::Landscape : Orientation::Portrait;
  page.width = r.nonNegative();
  page.height = r.nonNegative();
  if (!r.failed() && (page.width < 1 || page.height < 1 || page.width > MaxPageSide ||
                      page.height > MaxPageSide))
    r.fail("page file holds a bad page size");
  uint32_t count = r.u();
  // Every item takes at least two bytes, so a count beyond that is a lie.
  if (!r.failed() && count > r.remaining() / 2) r.fail("page file is truncated");
  if (!r.failed()) page.items.reserve(count);
  std::vector<Font> fonts;
  while (!r.failed() && page.items.size() < count) {
    uint8_t tag = r.byte();
    switch (tag) {
      case TagFont: {
        Font f;
        f.family = r.str();
        uint32_t size = r.u();
        if (size < 1 || size > 100000) r.fail("page file holds a bad font size");
        f.size = size / 100.0;
        uint8_t style = r.byte();
        if (style > 15) r.fail("page file holds an unknown setting");
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strike = style & 8;
        f.colour = r.colour();
        fonts.push_back(std::move(f));
        break;
      }
      case TagText: {
        TextItem t;
        uint32_t font = r.u();
        if (!r.failed() && font >= fonts.size()) r.fail("page file names an undefined font");
        uint8_t f = r.byte();
        if (((f >> 2) & 3) > 2) r.fail("page file holds an unknown setting");
        if (r.failed()) break;
        t.font = fonts[font];
        t.align = static_cast<HAlign>(f & 3);
        t.valign = static_cast<VAlign>((f >> 2) & 3);
        t.wrap = f & 0x10;
        t.cut = f & 0x80;
        t.box = r.rect();
        if (f & 0x40) t.alignOffset = r.s();
        if (f & 0x20) t.background = r.colour();
        t.text = r.str();
        page.items.emplace_back(std::move(t));
        break;
      }
      case TagLine:
      case TagSlantedLine: {
        LineItem l;
        l.slanted = tag == TagSlantedLine;
        l.x1 = r.s();
        l.y1 = r.s();
        l.x2 = r.s();
        l.y2 = r.s();
        l.pen = r.pen();
        page.items.emplace_back(l);
        break;
      }
      case TagBox: {
        BoxItem b;
        b.box = r.rect();
        b.pen = r.pen();
        uint8_t f = r.byte();
        if (f > 3) r.fail("page file holds an unknown setting");
        if (f & 1) b.fill = r.colour();
        if (f & 2) b.radius = r.nonNegative();
        page.items.emplace_back(b);
        break;
      }
      case TagEllipse: {
        EllipseItem e;
        e.box = r.rect();
        e.pen = r.pen();
        uint8_t f = r.byte();
        if (f > 1) r.fail("page file holds an unknown setting");
        if (f & 1) e.fill = r.colour();
        page.items.emplace_back(e);
        break;
      }
      case TagImage: {
        ImageItem im;
        im.box = r.rect();
        im.fit = r.enumeration<ImageFit>(static_cast<uint8_t>(ImageFit::Fit));
        im.path = r.str();
        im.png = r.str();
        page.items.emplace_back(std::move(im));
        break;
      }
      case TagCheck: {
        CheckItem c;
        c.box = r.rect();
        uint8_t checked = r.byte();
        if (checked > 1) r.fail("page file holds an unknown setting");
        c.checked = checked;
        c.pen = r.pen();
        page.items.emplace_back(c);
        break;
      }
      default:
        r.fail("page file holds an unknown record");
    }
  }
  if (!r.failed() && r.remaining() != 0) r.fail("page file holds data past its last item");
  if (r.failed()) return refuse(r.error());
  out = std::move(page);
  return true;
}

namespace {

// ---- pages packed into one file ----------------------------------------------------------

// Where a packed page lies in its pack's file.
struct Slot {
  uint64_t at = 0;
  uint32_t size = 0;
  bool live = false;
};

struct Pack {
  int fd = -1;
  std::mutex m;
  std::vector<Slot> slots;  // by page number, from 1
  uint64_t end = 0;         // where the next page goes
  std::size_t live = 0;     // pages written and not removed
  bool writing = true;      // its PagePack stands
  ~Pack() {
    if (fd >= 0) ::close(fd);
  }
};

// The packs by folder. Never destroyed: removals still come while the program ends.
struct Packs {
  std::mutex m;
  std::unordered_map<std::string, std::shared_ptr<Pack>> byFolder;
  std::atomic<std::size_t> open{0};  // byFolder's size, read without the lock
};

Packs& packs() {
  static auto* p = new Packs;
  return *p;
}

constexpr char kPackedPrefix[] = "page", kPackedSuffix[] = ".page";

// The page number a packed page's name holds (packedPageName's), or 0.
std::size_t packedNumber(std::string_view leaf) {
  constexpr std::size_t pre = sizeof kPackedPrefix - 1, post = sizeof kPackedSuffix - 1;
  if (leaf.size() < pre + 6 + post || leaf.substr(0, pre) != kPackedPrefix ||
      leaf.substr(leaf.size() - post) != kPackedSuffix)
    return 0;
  const std::string_view digits = leaf.substr(pre, leaf.size() - pre - post);
  // Six digits at least, no more leading zeros than that makes: one name for each page.
  if (digits.size() > 9 || (digits.size() > 6 && digits[0] == '0')) return 0;
  std::size_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// A packed page: its pack, the pack's folder and the page's number there.
struct Packed {
  std::string folder;
  std::shared_ptr<Pack> pack;
  std::size_t number = 0;
};

// The open pack `path` names a page of; false when none does. The lock on the packs is held.
bool findLocked(std::string_view path, Packed& found) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || (found.number = packedNumber(path.substr(slash + 1))) == 0) return false;
  found.folder.assign(path.substr(0, slash));
  auto it = packs().byFolder.find(found.folder);
  if (it == packs().byFolder.end()) return false;
  found.pack = it->second;
  return true;
}

// The pack is dropped once nothing is written to it and nothing is left in it; both locks
// are held.
void dropIfDoneLocked(const Packed& p) {
  if (p.pack->writing || p.pack->live > 0) return;
  auto it = packs().byFolder.find(p.folder);
  if (it == packs().byFolder.end() || it->second != p.pack) return;
  packs().byFolder.erase(it);
  packs().open.store(packs().byFolder.size(), std::memory_order_release);
}

// -1 when `path` is no page of an open pack; else whether the page was written.
int writePacked(std::string_view bytes, const std::string& path, std::string* error) {
  if (packs().open.load(std::memory_order_acquire) == 0) return -1;
  Packed p;
  uint64_t at = 0;
  {
    std::lock_guard lock(packs().m);
    if (!findLocked(path, p)) return -1;
    std::lock_guard own(p.pack->m);
    at = p.pack->end;
    p.pack->end += bytes.size();
  }
  // Written outside the locks: the pack's readers and its other writers go on meanwhile.
  int saved = bytes.size() > UINT32_MAX ? EFBIG : 0;
  for (std::size_t done = 0; saved == 0 && done < bytes.size();) {
    const ssize_t n = ::pwrite(p.pack->fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) saved = n < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(n);
  }
  std::lock_guard lock(packs().m);
  std::lock_guard own(p.pack->m);
  Pack& pack = *p.pack;
  if (pack.slots.size() < p.number) pack.slots.resize(p.number);
  Slot& slot = pack.slots[p.number - 1];
  // A page that could not be written again is gone, as its file would be.
  if (slot.live && saved != 0) --pack.live;
  else if (!slot.live && saved == 0) ++pack.live;
  slot = saved == 0 ? Slot{at, static_cast<uint32_t>(bytes.size()), true} : Slot{};
  if (saved == 0) return 1;
  if (error) *error = "cannot write " + path + ": " + std::strerror(saved);
  dropIfDoneLocked(p);
  return 0;
}

// -1 when `path` is no page held in an open pack; else whether its bytes were read.
int readPacked(const std::string& path, std::string& bytes, std::string* error) {
  if (packs().open.load(std::memory_order_acquire) == 0) return -1;
  Packed p;
  Slot slot;
  {
    std::lock_guard lock(packs().m);
    if (!findLocked(path, p)) return -1;
    std::lock_guard own(p.pack->m);
    if (p.number <= p.pack->slots.size()) slot = p.pack->slots[p.number - 1];
  }
  if (!slot.live) return -1;  // not in the pack: a file of that name, if any
  bytes.resize(slot.size);
  for (std::size_t done = 0; done < slot.size;) {
    const ssize_t n = ::pread(p.pack->fd, bytes.data() + done, slot.size - done, static_cast<off_t>(slot.at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = "cannot read " + path + ": " + std::strerror(n < 0 ? errno : EIO);
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  return 1;
}

// False when `path` is no page held in an open pack; else the page is gone.
bool removePacked(const std::string& path) {
  if (packs().open.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard lock(packs().m);
  Packed p;
  if (!findLocked(path, p)) return false;
  std::lock_guard own(p.pack->m);
  Pack& pack = *p.pack;
  if (p.number > pack.slots.size() || !pack.slots[p.number - 1].live) return false;
  pack.slots[p.number - 1] = Slot{};
  --pack.live;
  dropIfDoneLocked(p);
  return true;
}

}  // namespace

std::unique_ptr<PagePack> PagePack::open(const std::string& folder, std::string* error) {
  std::lock_guard lock(packs().m);
  if (packs().byFolder.count(folder)) {
    if (error) *error = "the pages of " + folder + " are packed already";
    return nullptr;
  }
  auto pack = std::make_shared<Pack>();
  const std::string file = folder + "/pages.pack";
  pack->fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (pack->fd < 0) {
    if (error) *error = "cannot make " + file + ": " + std::strerror(errno);
    return nullptr;
  }
  ::unlink(file.c_str());  // open, the file serves on; the program's end takes it away
  packs().byFolder.emplace(folder, std::move(pack));
  packs().open.store(packs().byFolder.size(), std::memory_order_release);
  return std::unique_ptr<PagePack>(new PagePack(folder));
}

PagePack::~PagePack() {
  std::lock_guard lock(packs().m);
  auto it = packs().byFolder.find(folder_);
  if (it == packs().byFolder.end()) return;
  const Packed p{folder_, it->second, 0};
  std::lock_guard own(p.pack->m);
  p.pack->writing = false;
  dropIfDoneLocked(p);
}

std::string packedPageName(const std::string& folder, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/%s%06d%s", kPackedPrefix, number, kPackedSuffix);
  return folder + name;
}

std::size_t pagePacksOpen() { return packs().open.load(std::memory_order_acquire); }

void removePageFile(const std::string& path) {
  if (!removePacked(path)) ::unlink(path.c_str());
}

namespace {

// The removals of finished runs' page files, one at a time on a thread of its own. Every
// path waiting is counted in `waiting`; a page file written again takes its path out, so a
// new page under an old name is never lost to the old run's removal. A removal is done
// under the lock, so a writer that claims the path being removed waits for it to finish. A
// finished run's folder goes last, when empty; a page written into it meanwhile keeps it, and a
// page whose folder went just before it is written makes it again.
class Remover {
 public:
  ~Remover() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    runAll();  // what was asked after the thread ended, or without one
  }

  void add(std::vector<std::string> paths, std::string folder) {
    // Packed pages cost no more than a mark each: removed here and now.
    if (pagePacksOpen() > 0) std::erase_if(paths, [](const std::string& p) { return removePacked(p); });
    std::unique_lock lock(m_);
    if (paths.empty() && jobs_.empty() && !busy_) {
      if (!folder.empty()) ::rmdir(folder.c_str());
      return;
    }
    for (std::string& p : paths) {
      ++waiting_[p];
      jobs_.push_back(Job{std::move(p), false});
    }
    if (!folder.empty()) {
      jobs_.push_back(Job{std::move(folder), true});
      ++folders_;
    }
    count_.store(waiting_.size() + folders_, std::memory_order_release);
    if (!thread_.joinable() && !stopping_) {
      try {
        thread_ = std::thread([this] { loop(); });
      } catch (const std::system_error&) {
        lock.unlock();
        runAll();  // no thread to be had: remove them here
        return;
      }
    }
    lock.unlock();
    wake_.notify_one();
  }

  // The path is about to be written: a removal still waiting for it is dropped, and so is the
  // removal of its folder.
  void claim(const std::string& path) {
    if (count_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(m_);
    waiting_.erase(path);
    const std::string folder = folderOf(path);
    for (Job& job : jobs_) {
      if (job.folder && job.path == folder) job.path.clear();
    }
    count_.store(waiting_.size() + folders_, std::memory_order_release);
  }

  // The folder of a page about to be written is gone: made again, and true, when it was one of
  // the last folders removed here (the page's run began before the old run's removal ended).
  bool remake(const std::string& path) {
    const std::string folder = folderOf(path);
    std::lock_guard lock(m_);
    auto at = std::find(removed_.begin(), removed_.end(), folder);
    if (folder.empty() || at == removed_.end()) return false;
    removed_.erase(at);
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
  }

  void finish() {
    std::unique_lock lock(m_);
    if (!thread_.joinable()) {
      lock.unlock();
      runAll();
      return;
    }
    idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  }

 private:
  struct Job {
    std::string path;
    bool folder = false;
  };

  // Takes the next job and does it; the lock is held. False when there is none.
  bool runOne() {
    if (jobs_.empty()) return false;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    if (job.folder) {
      --folders_;
      count_.store(waiting_.size() + folders_, std::memory_order_release);
      if (!job.path.empty() && ::rmdir(job.path.c_str()) == 0) {
        removed_.push_back(std::move(job.path));
        if (removed_.size() > kRemovedKept) removed_.pop_front();
      }
      return true;
    }
    auto at = waiting_.find(job.path);
    if (at == waiting_.end()) return true;  // written again since: not ours to remove
    if (--at->second == 0) waiting_.erase(at);
    count_.store(waiting_.size() + folders_, std::memory_order_release);
    ::unlink(job.path.c_str());
    return true;
  }

  void runAll() {
    std::unique_lock lock(m_);
    while (runOne()) {
    }
    idle_.notify_all();
  }

  void loop() {
    std::unique_lock lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      busy_ = true;
      while (runOne()) {
        // One removal at a time under the lock: the others may take it in between.
        lock.unlock();
        lock.lock();
      }
      busy_ = false;
      idle_.notify_all();
      if (stopping_) return;
    }
  }

  std::mutex m_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  static std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }

  static constexpr std::size_t kRemovedKept = 64;
  std::unordered_map<std::string, int> waiting_;
  std::size_t folders_ = 0;                // folder removals still to do
  std::deque<std::string> removed_;        // the last folders removed
  std::atomic<std::size_t> count_{0};      // waiting paths and folder removals
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

Remover& remover() {
  static Remover r;
  return r;
}

}  // namespace

void removePageFilesLater(std::vector<std::string> paths, std::string thenFolder) {
  remover().add(std::move(paths), std::move(thenFolder));
}

void finishPageFileRemovals() { remover().finish(); }

bool writePageFile(const Page& page, const std::string& path, std::string* error) {
  return writePageBytes(encodePage(page), path, error);
}

bool writePageBytes(std::string_view bytes, const std::string& path, std::string* error) {
  if (const int packed = writePacked(bytes, path, error); packed >= 0) return packed == 1;
  remover().claim(path);
  // Straight to the descriptor in one write: a long report writes thousands of pages, and a
  // stream's buffer (allocated, filled, flushed in pieces) only added copies and calls.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ENOENT && remover().remake(path)) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  int saved = 0;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      saved = errno;
      break;
    }
    if (n == 0) {
      saved = EIO;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && saved == 0 && errno != EINTR) saved = errno;  // closed even then
  if (saved != 0) {
    ::unlink(path.c_str());
    if (error) *error = "cannot write " + path + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

bool readPageFile(const std::string& path, Page& out, std::string* error) {
  std::string bytes;
  if (const int packed = readPacked(path, bytes, error); packed >= 0) {
    std::string why;
    if (packed == 1 && decodePage(bytes, out, &why)) return true;
    if (packed == 1 && error) *error = path + ": " + why;
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buf[16384];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > MaxPageFileBytes) {
      tooLarge = true;
      break;
    }
    bytes.append(buf, n);
  }
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad || tooLarge) {
    if (error) *error = (tooLarge ? "not a page file (too large): " : "cannot read ") + path;
    return false;
  }
  std::string why;
  if (!decodePage(bytes, out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace crv::report
