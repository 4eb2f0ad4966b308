#include "platform/report/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <list>
#include <memory>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "platform/report/fonts.h"

namespace crv::report {
namespace {

// Everything is drawn in points; pages and items are in thousandths of an inch.
constexpr double PointsPerMil = 72.0 / 1000.0;
constexpr double MilsPerPangoUnit = 1000.0 / 72.0 / PANGO_SCALE;
constexpr int MaxPixels = 32767;
constexpr double Pi = std::numbers::pi;

double pt(int32_t mils) { return mils * PointsPerMil; }
double pt0(int32_t mils) { return mils > 0 ? mils * PointsPerMil : 0.0; }

int32_t milsUp(int pangoUnits) {
  return static_cast<int32_t>(std::ceil(pangoUnits * MilsPerPangoUnit - 1e-6));
}

void setColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Text handed to pango must be valid UTF-8 without NULs, or pango complains and drops it.
std::string cleanText(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '\0', ' ');
  if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
  gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Measuring and drawing share this set-up: unhinted metrics and unrounded glyph positions
// make a text's size the same at every zoom and in PDF, so the layout's measurements hold.
// Slight hinting only firms up glyph outlines vertically, for a sharper preview.
void configure(PangoContext* ctx) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(ctx, FALSE);
}

// A font's key in the caches of what was loaded or measured for it: its family, size
// (to a hundredth of a point), weight and slant.
std::string fontKey(const Font& font) {
  std::string key = font.family.str();
  key += '\x1f';
  key += std::to_string(std::lround(font.size * 100));
  key += font.bold ? 'b' : '-';
  key += font.italic ? 'i' : '-';
  return key;
}

class TextEngine {
 public:
  explicit TextEngine(PangoContext* ctx) : ctx_(ctx) { configure(ctx_); }
  ~TextEngine() {
    for (auto& [key, font] : loaded_) g_object_unref(font);
    for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
    g_object_unref(ctx_);
  }
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // A new layout (the caller unrefs it); wrapWidth 0 lays the text out unwrapped.
  PangoLayout* layout(const Font& font, std::string_view text, int32_t wrapWidth) {
    PangoLayout* l = pango_layout_new(ctx_);
    pango_layout_set_font_description(l, description(font));
    // A word broken over two lines gets no hyphen: what prints is the value itself (an
    // e-mail address, a part number), never a character it does not hold.
    if (font.underline || font.strike || wrapWidth > 0) {
      PangoAttrList* attrs = pango_attr_list_new();
      if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (font.strike) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
      if (wrapWidth > 0) pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
      pango_layout_set_attributes(l, attrs);
      pango_attr_list_unref(attrs);
    }
    std::string clean = cleanText(text);
    pango_layout_set_text(l, clean.data(), static_cast<int>(clean.size()));
    if (wrapWidth > 0) {
      pango_layout_set_width(l, std::max(1, static_cast<int>(std::lround(pt(wrapWidth) * PANGO_SCALE))));
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    }
    return l;
  }

  // The shaper of the face a layout in that font sets a plain line of text in (see
  // plainLine), or nullptr when none could be loaded.
  hb_font_t* shaper(const Font& font) {
    std::string key = fontKey(font);
    if (auto it = loaded_.find(key); it != loaded_.end()) return pango_font_get_hb_font(it->second);
    PangoFont* f = pango_context_load_font(ctx_, description(font));
    if (!f) return nullptr;
    return pango_font_get_hb_font(loaded_.emplace(std::move(key), f).first->second);
  }
  PangoContext* context() const { return ctx_; }

 private:
  PangoFontDescription* description(const Font& font) {
    std::string key = fontKey(font);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, mapFontFamily(font.family).c_str());
    double size = std::isfinite(font.size) ? std::clamp(font.size, 0.01, 1000.0) : 10.0;
    // Absolute size in user units, which are points: a 10 point font is 10 units high
    // whatever the output's resolution.
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic || drawnItalic(font.family) ? PANGO_STYLE_ITALIC
                                                                                : PANGO_STYLE_NORMAL);
    fonts_.emplace(std::move(key), d);
    return d;
  }

  PangoContext* ctx_;
  std::unordered_map<std::string, PangoFontDescription*> fonts_;
  std::unordered_map<std::string, PangoFont*> loaded_;
};

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfaceRef = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Limits on what a picture may ask for before it is decoded: cairo's image surfaces end at
// 32767 pixels a side, and a few bytes of header must not make us allocate gigabytes.
constexpr int MaxPictureSide = 32767;
constexpr int64_t MaxPicturePixels = int64_t{1} << 26;
constexpr size_t MaxPictureFileBytes = size_t{256} << 20;

bool pictureSizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= MaxPictureSide && h <= MaxPictureSide && w * h <= MaxPicturePixels;
}

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

cairo_surface_t* checkedSurface(cairo_surface_t* s) {
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0 ||
      cairo_image_surface_get_height(s) <= 0) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// cairo reads PNG itself, already premultiplied and without a pixbuf in between.
cairo_surface_t* decodePng(std::string_view png) {
  auto u = reinterpret_cast<const unsigned char*>(png.data());
  if (png.size() < 24) return nullptr;
  auto be32 = [](const unsigned char* p) {
    return (int64_t{p[0]} << 24) | (int64_t{p[1]} << 16) | (int64_t{p[2]} << 8) | int64_t{p[3]};
  };
  if (!pictureSizeAllowed(be32(u + 16), be32(u + 20))) return nullptr;
  struct Source {
    std::string_view bytes;
    size_t pos;
  } src{png, 0};
  auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
    auto* s = static_cast<Source*>(closure);
    if (s->bytes.size() - s->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, s->bytes.data() + s->pos, length);
    s->pos += length;
    return CAIRO_STATUS_SUCCESS;
  };
  return checkedSurface(cairo_image_surface_create_from_png_stream(read, &src));
}

// The pixbuf's rows as premultiplied ARGB, the only form with alpha that cairo draws.
cairo_surface_t* surfaceFromPixbuf(const GdkPixbuf* pb) {
  const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  if (gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pb) != 8 ||
      channels != (alpha ? 4 : 3) || !pictureSizeAllowed(w, h))
    return nullptr;
  cairo_surface_t* s = checkedSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (!s) return nullptr;
  cairo_surface_flush(s);
  const guint8* src = gdk_pixbuf_read_pixels(pb);
  const size_t srcStride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pb));
  unsigned char* dst = cairo_image_surface_get_data(s);
  const size_t dstStride = static_cast<size_t>(cairo_image_surface_get_stride(s));
  for (int y = 0; y < h; ++y) {
    const guint8* in = src + srcStride * static_cast<size_t>(y);
    unsigned char* out = dst + dstStride * static_cast<size_t>(y);
    for (int x = 0; x < w; ++x, in += channels, out += 4) {
      const uint32_t a = alpha ? in[3] : 0xFF;
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      const uint32_t px = (a << 24) | (pre(in[0]) << 16) | (pre(in[1]) << 8) | pre(in[2]);
      std::memcpy(out, &px, 4);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Refuses a picture whose header asks for more than we draw, before its pixels are
// allocated: a loader told a size of 0 stops with an error.
void onSizePrepared(GdkPixbufLoader* loader, gint w, gint h, gpointer) {
  if (!pictureSizeAllowed(w, h)) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Only the formats reports use, each by its own loader: the bytes may come from anywhere,
// and the other loaders installed (SVG, icons, cursors …) are no business of a report.
cairo_surface_t* decodeWithPixbuf(const char* type, std::string_view bytes) {
  GError* err = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &err);
  if (!loader) {
    g_clear_error(&err);
    return nullptr;
  }
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), nullptr);
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &err);
  g_clear_error(&err);
  // Closed whatever happened: a loader dropped open complains.
  ok = gdk_pixbuf_loader_close(loader, &err) && ok;
  g_clear_error(&err);
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  cairo_surface_t* s = ok && pb ? surfaceFromPixbuf(pb) : nullptr;
  g_object_unref(loader);
  return s;
}

// What the bytes are decides, not the file's name: a logo saved as JPEG under a .bmp name
// still draws.
cairo_surface_t* decodePicture(std::string_view bytes) {
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return decodePng(bytes);
  if (startsWith(bytes, "\xFF\xD8\xFF")) return decodeWithPixbuf("jpeg", bytes);
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return decodeWithPixbuf("gif", bytes);
  if (startsWith(bytes, "BM")) return decodeWithPixbuf("bmp", bytes);
  return nullptr;
}

// The whole of a regular file; false when it is anything else, too large or unreadable.
// Opened without blocking so a path naming a pipe cannot stall the drawing.
class PictureFile {
 public:
  explicit PictureFile(const std::string& path)
      : fd_(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
    if (fd_ >= 0 && (::fstat(fd_, &st_) != 0 || !S_ISREG(st_.st_mode))) close();
  }
  ~PictureFile() { close(); }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  bool open() const { return fd_ >= 0; }
  const struct stat& status() const { return st_; }

  bool read(std::string& out) {
    if (st_.st_size < 0 || static_cast<uint64_t>(st_.st_size) > MaxPictureFileBytes) return false;
    // The file may grow while it is read: one byte over the limit is enough to refuse it.
    out.resize(static_cast<size_t>(st_.st_size) + 1);
    size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd_, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      got += static_cast<size_t>(n);
      if (got == out.size() && got <= MaxPictureFileBytes) out.resize(std::min(out.size() * 2, MaxPictureFileBytes + 1));
    }
    if (got > MaxPictureFileBytes) return false;
    out.resize(got);
    return true;
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
  struct stat st_ {};
};

// Decoded pictures: a report prints the same logo on every page, which is then read once
// and, in a PDF, stored once. A file is known by its path, modification time and size, so
// a picture replaced between two pages draws as it is now; a picture carried in the page
// by its bytes. The least recently drawn pictures go when the cache is full; the one just
// drawn always stays, however large, so a PDF never stores it twice in a row.
class ImageCache {
 public:
  static constexpr size_t MaxEntries = 32;
  static constexpr size_t MaxBytes = size_t{64} << 20;

  ImageCache() = default;
  ~ImageCache() { trim(0); }
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // A reference of the caller's own, or none when the picture cannot be read.
  SurfaceRef get(const ImageItem& item) {
    if (!item.png.empty()) {
      std::string key = "b" + item.png;
      if (Entry* e = find(key)) return ref(e->surface);
      return keep(std::move(key), decodePicture(item.png));
    }
    PictureFile file(item.path);
    if (!file.open()) return nullptr;
    const struct stat& st = file.status();
    std::string key = "f" + item.path;
    key += '\0';
    key += std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
           std::to_string(st.st_size);
    if (Entry* e = find(key)) return ref(e->surface);
    std::string bytes;
    return keep(std::move(key), file.read(bytes) ? decodePicture(bytes) : nullptr);
  }

 private:
  // A picture that cannot be read is remembered too, so it is not read again for every page.
  struct Entry {
    std::string key;
    cairo_surface_t* surface;
    size_t cost;
  };

  static SurfaceRef ref(cairo_surface_t* s) { return SurfaceRef(s ? cairo_surface_reference(s) : nullptr); }

  Entry* find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &*it->second;
  }

  SurfaceRef keep(std::string key, cairo_surface_t* s) {
    size_t cost = key.size() + sizeof(Entry);
    if (s) cost += static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s);
    entries_.push_front(Entry{std::move(key), s, cost});
    index_.emplace(entries_.front().key, entries_.begin());
    bytes_ += cost;
    while (entries_.size() > 1 && (entries_.size() > MaxEntries || bytes_ > MaxBytes)) trim(entries_.size() - 1);
    return ref(s);
  }

  // Drops the least recently drawn pictures until `count` are left.
  void trim(size_t count) {
    while (entries_.size() > count) {
      Entry& e = entries_.back();
      index_.erase(e.key);
      if (e.surface) cairo_surface_destroy(e.surface);
      bytes_ -= e.cost;
      entries_.pop_back();
    }
  }

  std::list<Entry> entries_;  // most recently drawn first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
};

// Pages drawn one at a time as PNG (the previewer asks page by page) share their thread's
// pictures.
ImageCache& threadImages() {
  thread_local ImageCache cache;
  return cache;
}

// Draws pages onto a cairo context whose user space is points.
class Painter {
 public:
  // hairline: the width of a 0-width pen, in points; minLine: the least width drawn.
  // pixelsPerPoint: above 0 on a raster, where straight lines and box edges are put on
  // whole pixels so the preview shows them sharp instead of smeared over two rows.
  Painter(cairo_t* cr, TextEngine& text, ImageCache& images, double hairline, double minLine,
          double pixelsPerPoint = 0)
      : cr_(cr), text_(text), images_(images), hairline_(hairline), minLine_(minLine), scale_(pixelsPerPoint) {}

  void page(const Page& page) {
    for (const Item& item : page.items) {
      cairo_save(cr_);
      std::visit([this](const auto& i) { draw(i); }, item);
      cairo_restore(cr_);
    }
  }

 private:
  double lineWidth(const Pen& pen) const {
    double w = pen.width <= 0 ? hairline_ : std::max(pt(pen.width), minLine_);
    return scale_ > 0 ? std::max(1.0, std::round(w * scale_)) / scale_ : w;
  }
  double snap(double v) const { return scale_ > 0 ? std::round(v * scale_) / scale_ : v; }
  // The centre of a line of width w whose edges fall on whole pixels.
  double snapCentre(double v, double w) const {
    return scale_ > 0 ? (std::round((v - w / 2) * scale_) + w * scale_ / 2) / scale_ : v;
  }

  // Sets the pen up for stroking; false when it draws nothing.
  bool usePen(const Pen& pen) {
    if (pen.style == PenStyle::None) return false;
    double w = lineWidth(pen);
    cairo_set_line_width(cr_, w);
    setColour(cr_, pen.colour);
    double u = std::max(w, 0.75);
    double dash[6];
    int n = 0;
    switch (pen.style) {
      case PenStyle::Dash: dash[0] = 4 * u, dash[1] = 2 * u, n = 2; break;
      case PenStyle::Dot: dash[0] = u, dash[1] = u, n = 2; break;
      case PenStyle::DashDot: dash[0] = 4 * u, dash[1] = 2 * u, dash[2] = u, dash[3] = 2 * u, n = 4; break;
      case PenStyle::DashDotDot:
        dash[0] = 4 * u, dash[1] = 2 * u, dash[2] = u, dash[3] = 2 * u, dash[4] = u, dash[5] = 2 * u, n = 6;
        break;
      default: break;
    }
    cairo_set_dash(cr_, dash, n, 0);
    return true;
  }

  void draw(const TextItem& t) {
    double bx = pt(t.box.x), by = pt(t.box.y), bw = pt0(t.box.w), bh = pt0(t.box.h);
    if (t.background && bw > 0 && bh > 0) {
      setColour(cr_, *t.background);
      cairo_rectangle(cr_, bx, by, bw, bh);
      cairo_fill(cr_);
    }
    if (t.text.empty()) return;
    bool wrap = t.wrap && t.box.w > 0;
    PangoLayout* layout = text_.layout(t.font, t.text, wrap ? t.box.w : 0);
    PangoAlignment pa = t.align == HAlign::Centre ? PANGO_ALIGN_CENTER
                        : t.align == HAlign::Left  ? PANGO_ALIGN_LEFT
                                                   : PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, pa);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double lw = static_cast<double>(logical.width) / PANGO_SCALE;
    double lh = static_cast<double>(logical.height) / PANGO_SCALE;
    double off = pt(t.alignOffset);
    double x = bx;
    if (wrap) {
      x += (t.align == HAlign::Right || t.align == HAlign::Decimal) ? -off : off;
    } else {
      switch (t.align) {
        case HAlign::Left: x = bx + off; break;
        case HAlign::Right: x = bx + bw - off - lw; break;
        case HAlign::Centre: x = bx + (bw - lw) / 2 + off; break;
        case HAlign::Decimal: {
          double point = lw;
          std::string clean = cleanText(t.text);
          size_t dot = clean.find('.');
          size_t nl = clean.find('\n');
          if (dot != std::string::npos && dot < nl) {
            PangoRectangle pos;
            pango_layout_index_to_pos(layout, static_cast<int>(dot), &pos);
            point = static_cast<double>(pos.x) / PANGO_SCALE;
          }
          x = bx + bw - off - point;
          break;
        }
      }
    }
    double y = by;
    if (bh > 0) {
      if (t.valign == VAlign::Centre) y = by + (bh - lh) / 2;
      if (t.valign == VAlign::Bottom) y = by + bh - lh;
    }
    if (bw > 0 || bh > 0) {
      constexpr double Far = 1e6;
      cairo_rectangle(cr_, bw > 0 ? bx : -Far, bh > 0 ? by : -Far, bw > 0 ? bw : 2 * Far, bh > 0 ? bh : 2 * Far);
      cairo_clip(cr_);
    }
    setColour(cr_, t.font.colour);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout);
    g_object_unref(layout);
  }

  void draw(const LineItem& l) {
    if (!usePen(l.pen)) return;
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    double x1 = pt(l.x1), y1 = pt(l.y1), x2 = pt(l.x2), y2 = pt(l.y2);
    double w = lineWidth(l.pen);
    if (l.y1 == l.y2) {
      x1 = snap(x1), x2 = snap(x2);
      y1 = y2 = snapCentre(y1, w);
    } else if (l.x1 == l.x2) {
      y1 = snap(y1), y2 = snap(y2);
      x1 = x2 = snapCentre(x1, w);
    }
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
  }

  // The shape's path inset by half the pen, so the border stays inside the box.
  void shape(const Rect& box, const Pen& pen, const std::optional<uint32_t>& fill, bool ellipse, int32_t radius) {
    double x = pt(box.x), y = pt(box.y), w = pt0(box.w), h = pt0(box.h);
    if (w <= 0 || h <= 0) return;
    if (!ellipse && radius <= 0) {
      double x2 = snap(x + w), y2 = snap(y + h);
      x = snap(x), y = snap(y), w = x2 - x, h = y2 - y;
      if (w <= 0 || h <= 0) return;
    }
    auto path = [&](double inset) {
      double px = x + inset, py = y + inset, pw = w - 2 * inset, ph = h - 2 * inset;
      cairo_new_path(cr_);
      if (ellipse) {
        cairo_save(cr_);
        cairo_translate(cr_, px + pw / 2, py + ph / 2);
        cairo_scale(cr_, pw / 2, ph / 2);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * Pi);
        cairo_restore(cr_);
      } else if (radius > 0) {
        double r = std::min({pt(radius), pw / 2, ph / 2});
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, px + pw - r, py + r, r, -Pi / 2, 0);
        cairo_arc(cr_, px + pw - r, py + ph - r, r, 0, Pi / 2);
        cairo_arc(cr_, px + r, py + ph - r, r, Pi / 2, Pi);
        cairo_arc(cr_, px + r, py + r, r, Pi, 3 * Pi / 2);
        cairo_close_path(cr_);
      } else {
        cairo_rectangle(cr_, px, py, pw, ph);
      }
    };
    if (fill) {
      path(0);
      setColour(cr_, *fill);
      cairo_fill(cr_);
    }
    if (!usePen(pen)) return;
    double lw = lineWidth(pen);
    if (2 * lw >= std::min(w, h)) {
      // A pen as wide as the box covers it.
      path(0);
      setColour(cr_, pen.colour);
      cairo_fill(cr_);
      return;
    }
    path(lw / 2);
    cairo_stroke(cr_);
  }

  void draw(const BoxItem& b) { shape(b.box, b.pen, b.fill, false, b.radius); }
  void draw(const EllipseItem& e) { shape(e.box, e.pen, e.fill, true, 0); }

  void draw(const CheckItem& c) {
    double side = std::min(pt0(c.box.w), pt0(c.box.h));
    if (side <= 0) return;
    Rect square{c.box.x, c.box.y, static_cast<int32_t>(side / PointsPerMil), static_cast<int32_t>(side / PointsPerMil)};
    shape(square, c.pen, std::nullopt, false, 0);
    if (!c.checked) return;
    double x = pt(c.box.x), y = pt(c.box.y);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_line_width(cr_, std::max(side / 8, minLine_));
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    setColour(cr_, c.pen.colour);
    cairo_move_to(cr_, x + side * 0.22, y + side * 0.52);
    cairo_line_to(cr_, x + side * 0.42, y + side * 0.74);
    cairo_line_to(cr_, x + side * 0.78, y + side * 0.26);
    cairo_stroke(cr_);
  }

  void draw(const ImageItem& im) {
    SurfaceRef picture = images_.get(im);
    if (!picture) return;
    cairo_surface_t* s = picture.get();
    double iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
    double bx = pt(im.box.x), by = pt(im.box.y), bw = pt0(im.box.w), bh = pt0(im.box.h);
    // A picture's natural size is 96 pixels to the inch.
    double nw = iw * 0.75, nh = ih * 0.75;
    double dx = bx, dy = by, sx = 0.75, sy = 0.75;
    bool sized = bw > 0 && bh > 0;
    switch (im.fit) {
      case ImageFit::Stretch:
        if (sized) sx = bw / iw, sy = bh / ih;
        break;
      case ImageFit::Fit:
        if (sized) {
          double k = std::min(bw / iw, bh / ih);
          sx = sy = k;
          dx = bx + (bw - iw * k) / 2;
          dy = by + (bh - ih * k) / 2;
        }
        break;
      case ImageFit::Centre:
        if (sized) dx = bx + (bw - nw) / 2, dy = by + (bh - nh) / 2;
        break;
      case ImageFit::Natural: break;
    }
    if (sized) {
      cairo_rectangle(cr_, bx, by, bw, bh);
      cairo_clip(cr_);
    }
    cairo_translate(cr_, dx, dy);
    cairo_scale(cr_, sx, sy);
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    // Scaled pictures keep their edge colours instead of fading into the page.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, iw, ih);
    cairo_fill(cr_);
  }

  cairo_t* cr_;
  TextEngine& text_;
  ImageCache& images_;
  double hairline_;
  double minLine_;
  double scale_;
};

bool renderToSurface(const Page& page, double zoom, cairo_surface_t*& out, std::string* error) {
  out = nullptr;
  if (!(zoom > 0) || !std::isfinite(zoom)) {
    if (error) *error = "the zoom must be above 0";
    return false;
  }
  PixelSize size = pngSize(page, zoom);
  if (size.width < 1 || size.height < 1 || size.width > MaxPixels || size.height > MaxPixels) {
    if (error) *error = "the page is too large to draw at this zoom";
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    if (error) *error = "not enough memory to draw the page";
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  double scale = zoom * 96.0 / 72.0;
  cairo_scale(cr, scale, scale);
  {
    TextEngine text(pango_cairo_create_context(cr));
    double pixel = 1.0 / scale;
    Painter(cr, text, threadImages(), pixel, pixel, scale).page(page);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  out = surface;
  return true;
}

std::string errnoText(int e) { return std::strerror(e); }

// Where an encoded PNG goes: a file or a string.
struct PngSink {
  std::FILE* file = nullptr;
  std::string* bytes = nullptr;
  bool failed = false;
};

void pngWrite(png_structp png, png_bytep data, size_t n) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->file) {
    if (std::fwrite(data, 1, n, sink->file) != n) sink->failed = true;
  } else {
    try {
      sink->bytes->append(reinterpret_cast<const char*>(data), n);
    } catch (...) {
      sink->failed = true;
    }
  }
  if (sink->failed) png_error(png, "write failed");
}

void pngFlush(png_structp) {}

// Only libpng calls here: libpng reports errors by a long jump back into this frame, so it
// holds nothing that needs destroying and changes no local after the jump is set.
bool writePngImage(PngSink& sink, png_uint_32 w, png_uint_32 h, int colourType, png_uint_32 dotsPerMetre,
                   png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, pngWrite, pngFlush);
  png_set_IHDR(png, info, w, h, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, dotsPerMetre, dotsPerMetre, PNG_RESOLUTION_METER);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Page pictures are mostly white paper: the quickest deflate level without row filters
// makes smaller files than the usual settings in a fraction of the time (with them,
// encoding costs several times the drawing). Most pages are black on white, and written
// as grey they take a third of the encoding again.
bool encodePng(cairo_surface_t* surface, double dpi, PngSink& sink) {
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto pixel = [&](int x, int y) {
    uint32_t px;
    std::memcpy(&px, data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x), 4);
    return px;
  };
  bool grey = true;
  for (int y = 0; y < h && grey; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t px = pixel(x, y);
      if (((px >> 16) & 0xFF) != (px & 0xFF) || ((px >> 8) & 0xFF) != (px & 0xFF)) {
        grey = false;
        break;
      }
    }
  const size_t channels = grey ? 1 : 3;
  const size_t rowBytes = static_cast<size_t>(w) * channels;
  std::vector<png_byte> pixels(rowBytes * static_cast<size_t>(h));
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    png_bytep row = pixels.data() + rowBytes * static_cast<size_t>(y);
    rows[static_cast<size_t>(y)] = row;
    for (int x = 0; x < w; ++x) {
      uint32_t px = pixel(x, y);
      if (grey) {
        row[x] = static_cast<png_byte>(px);
      } else {
        row[3 * x] = static_cast<png_byte>(px >> 16);
        row[3 * x + 1] = static_cast<png_byte>(px >> 8);
        row[3 * x + 2] = static_cast<png_byte>(px);
      }
    }
  }
  return writePngImage(sink, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h),
                       grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                       static_cast<png_uint_32>(std::lround(dpi / 0.0254)), rows.data());
}

// The process's file-creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

}  // namespace

namespace {

std::string trimmedLower(std::string_view family) {
  std::string f = lower(family);
  while (!f.empty() && f.back() == ' ') f.pop_back();
  while (!f.empty() && f.front() == ' ') f.erase(f.begin());
  return f;
}

}  // namespace

bool drawnItalic(std::string_view family) { return trimmedLower(family) == "lucida calligraphy"; }

std::string mapFontFamily(std::string_view family) {
  const std::string f = trimmedLower(family);
  if (f == "lucida calligraphy") return "DejaVu Serif";
  if (f == "technical") return "Liberation Sans Narrow";
  if (f == "arial" || f == "helvetica" || f == "liberation sans") return "Liberation Sans";
  if (f == "arial narrow" || f == "liberation sans narrow") return "Liberation Sans Narrow";
  if (f == "times new roman" || f == "times" || f == "liberation serif") return "Liberation Serif";
  if (f == "courier new" || f == "courier" || f == "liberation mono") return "Liberation Mono";
  if (f == "dejavu sans mono") return "DejaVu Sans Mono";
  if (f == "dejavu serif") return "DejaVu Serif";
  return "DejaVu Sans";
}

bool prepareFonts() { return FcInit() == FcTrue; }

// ---- TextMeasure ----

// A text the layout sets as one run in the font's own face, shaped as a whole: one line of
// printable ASCII characters, with the ellipsis a shortened text ends in. Every face the
// reports use holds them, they belong to no script of their own, and they read left to
// right, so the layout neither splits nor reorders them.
bool plainLine(std::string_view text) {
  static constexpr std::string_view Ellipsis = "\u2026";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) continue;
    if (text.substr(i, Ellipsis.size()) != Ellipsis) return false;
    i += Ellipsis.size() - 1;
  }
  return true;
}

struct TextMeasure::Impl {
  TextEngine engine{pango_font_map_create_context(pango_cairo_font_map_get_default())};
  std::unordered_map<std::string, std::pair<int32_t, int32_t>> lineMetrics;  // height, ascent
  hb_buffer_t* buffer = hb_buffer_create();
  hb_language_t language = hb_language_from_string(pango_language_to_string(pango_context_get_language(engine.context())), -1);

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { hb_buffer_destroy(buffer); }

  // The width of a plain line in pango units as a layout gives it -- the sum of its glyphs'
  // advances, kerning and ligatures included -- found by shaping the text alone, without the
  // layout's breaking, itemizing and line building around it (a long report measures tens
  // of thousands of names this way). None when the text is no plain line or the face lacks
  // one of its characters (the layout would take another face for it).
  std::optional<int> shapedWidth(const Font& font, std::string_view text) {
    if (!shape(font, text)) return std::nullopt;
    unsigned int n = 0;
    const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(buffer, &n);
    int width = 0;
    for (unsigned int i = 0; i < n; ++i) width += at[i].x_advance;
    return width;
  }

  // Shapes a plain line into `buffer`; false when it is none or the face lacks a character.
  // `joins` also marks where the shaping may be cut and joined to other text (startWidths).
  bool shape(const Font& font, std::string_view text, bool joins = false) {
    if (!plainLine(text)) return false;
    hb_font_t* face = engine.shaper(font);
    if (!face) return false;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    return shapeBuffer(face, HB_BUFFER_FLAG_BOT, joins);
  }

  bool shapeBuffer(hb_font_t* face, unsigned int flags, bool joins) {
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, language);
    flags |= HB_BUFFER_FLAG_EOT;
    if (joins) flags |= HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT;
    hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
    hb_shape(face, buffer, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &n);
    for (unsigned int i = 0; i < n; ++i)
      if (glyphs[i].codepoint == 0) return false;
    return true;
  }

  // The line startWidths shaped last, glyph by glyph, for startWidth to build on.
  struct Shaped {
    bool valid = false;
    Font font;
    std::string text;
    std::vector<unsigned int> cluster;  // the byte each glyph's characters begin at
    std::vector<int> advance;
    std::vector<bool> joins;  // the text may be cut before this glyph and joined to other text
  } last;

  // The width of text[0, end) followed by `ending` from the last line's glyphs up to a point
  // where the shaping may be cut and joined, with only the rest shaped afresh: the way
  // harfbuzz gives to reshape a line's end after a break (hb_glyph_flags_t). None when no
  // such point serves.
  std::optional<int> joinedWidth(const Font& font, std::string_view text, std::size_t end, std::string_view ending) {
    if (!last.valid || !(last.font == font) || last.text != text || end > text.size() || !plainLine(ending))
      return std::nullopt;
    const std::size_t n = last.cluster.size();
    std::size_t g = 0;  // the first glyph at or past `end`
    while (g < n && last.cluster[g] < end) ++g;
    if (g == n || last.cluster[g] != end) {
      if (g == 0) return std::nullopt;
      --g;
    }
    hb_font_t* face = engine.shaper(font);
    if (!face) return std::nullopt;
    // Back to a glyph that starts its cluster and allows the cut; a few tries, as the
    // piece shaped afresh must allow the join at its start as well.
    for (int tries = 0; tries < 3; ++tries, --g) {
      while (g > 0 && (!last.joins[g] || last.cluster[g] == last.cluster[g - 1])) --g;
      if (g == 0) return std::nullopt;
      const unsigned int from = last.cluster[g];
      hb_buffer_clear_contents(buffer);
      // The piece with the text before it as its context, as it stands in the whole line.
      hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), from, static_cast<int>(end - from));
      hb_buffer_add_utf8(buffer, ending.data(), static_cast<int>(ending.size()), 0, static_cast<int>(ending.size()));
      if (!shapeBuffer(face, 0, true)) return std::nullopt;
      unsigned int m = 0;
      const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &m);
      if (m > 0 && (hb_glyph_info_get_glyph_flags(&glyphs[0]) & HB_GLYPH_FLAG_UNSAFE_TO_CONCAT)) continue;
      const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(buffer, &m);
      int width = 0;
      for (std::size_t i = 0; i < g; ++i) width += last.advance[i];
      for (unsigned int i = 0; i < m; ++i) width += at[i].x_advance;
      return width;
    }
    return std::nullopt;
  }

  // Each printable ASCII character's advance alone in a font's face, looked up once a font:
  // a bound on a plain line's width that costs a table's look-ups instead of a shaping.
  struct Advances {
    bool known = false;  // the face holds every one of them
    std::array<int, 0x7F - 0x20> each{};
  };
  std::unordered_map<std::string, Advances> advances;
  Font lastAdvancesFont;
  const Advances* lastAdvances = nullptr;

  const Advances& advancesOf(const Font& font) {
    if (lastAdvances && lastAdvancesFont == font) return *lastAdvances;
    std::string key = fontKey(font);
    auto it = advances.find(key);
    if (it == advances.end()) {
      Advances a;
      if (hb_font_t* face = engine.shaper(font)) {
        a.known = true;
        for (unsigned c = 0x20; c < 0x7F && a.known; ++c) {
          hb_codepoint_t glyph = 0;
          a.known = hb_font_get_nominal_glyph(face, c, &glyph) && glyph != 0;
          a.each[c - 0x20] = a.known ? hb_font_get_glyph_h_advance(face, glyph) : 0;
          a.known = a.known && a.each[c - 0x20] >= 0;
        }
      }
      it = advances.emplace(std::move(key), a).first;
    }
    lastAdvancesFont = font;
    lastAdvances = &it->second;
    return it->second;
  }

  // A plain line's glyphs, as each face the reports use shapes them, are its characters'
  // own glyphs, each pair of neighbours kerned as that pair alone is (no ligature, no glyph
  // chosen by what stands around it): its width is then the characters' advances and the
  // pairs' kerning added up, read from tables instead of shaped. Each character is shaped
  // alone once a font, each pair once the first time a text holds it (a report's names hold
  // a few thousand pairs); a pair the face shapes otherwise (a ligature) sends its texts to
  // the shaping.
  static constexpr int Symbols = 0x7F - 0x20 + 1;  // printable ASCII, then the ellipsis
  static constexpr int EllipsisSymbol = Symbols - 1;
  struct Pair {
    enum : unsigned char { Unknown, Kerned, Shaped } state = Unknown;
    int first = 0, second = 0;  // what the pair adds to the advance of its first and its second glyph
  };
  struct Pairs {
    bool known = false;  // every symbol shaped alone into one glyph of the face
    std::array<int, Symbols> advance{};
    std::array<hb_codepoint_t, Symbols> glyph{};
    std::vector<Pair> pairs = std::vector<Pair>(Symbols * Symbols);
  };
  std::unordered_map<std::string, std::unique_ptr<Pairs>> pairTables;
  Font lastPairsFont;
  Pairs* lastPairs = nullptr;
  std::vector<int> symbols;  // the text being measured, symbol by symbol
  std::vector<std::size_t> symbolAt;  // the byte each symbol begins at

  static std::string_view symbolText(int s) {
    static const std::array<char, Symbols - 1> ascii = [] {
      std::array<char, Symbols - 1> a{};
      for (int c = 0x20; c < 0x7F; ++c) a[static_cast<std::size_t>(c - 0x20)] = static_cast<char>(c);
      return a;
    }();
    if (s == EllipsisSymbol) return "\u2026";
    return std::string_view(&ascii[static_cast<std::size_t>(s)], 1);
  }

  Pairs& pairsOf(const Font& font) {
    if (lastPairs && lastPairsFont == font) return *lastPairs;
    std::string key = fontKey(font);
    auto it = pairTables.find(key);
    if (it == pairTables.end()) {
      auto t = std::make_unique<Pairs>();
      if (hb_font_t* face = engine.shaper(font)) {
        t->known = true;
        for (int s = 0; s < Symbols && t->known; ++s) {
          const std::string_view text = symbolText(s);
          hb_buffer_clear_contents(buffer);
          hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
          unsigned int n = 0;
          t->known = shapeBuffer(face, HB_BUFFER_FLAG_BOT, false) && hb_buffer_get_length(buffer) == 1;
          if (!t->known) break;
          t->glyph[static_cast<std::size_t>(s)] = hb_buffer_get_glyph_infos(buffer, &n)[0].codepoint;
          t->advance[static_cast<std::size_t>(s)] = hb_buffer_get_glyph_positions(buffer, &n)[0].x_advance;
        }
      }
      it = pairTables.emplace(std::move(key), std::move(t)).first;
    }
    lastPairsFont = font;
    lastPairs = it->second.get();
    return *lastPairs;
  }

  const Pair& pairOf(const Font& font, Pairs& t, int a, int b) {
    Pair& p = t.pairs[static_cast<std::size_t>(a * Symbols + b)];
    if (p.state != Pair::Unknown) return p;
    p.state = Pair::Shaped;
    hb_font_t* face = engine.shaper(font);
    if (!face) return p;
    const std::string_view x = symbolText(a), y = symbolText(b);
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, x.data(), static_cast<int>(x.size()), 0, static_cast<int>(x.size()));
    hb_buffer_add_utf8(buffer, y.data(), static_cast<int>(y.size()), 0, static_cast<int>(y.size()));
    if (!shapeBuffer(face, HB_BUFFER_FLAG_BOT, false)) return p;
    unsigned int n = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &n);
    if (n != 2 || glyphs[0].codepoint != t.glyph[static_cast<std::size_t>(a)] ||
        glyphs[1].codepoint != t.glyph[static_cast<std::size_t>(b)])
      return p;
    const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(buffer, &n);
    p.first = at[0].x_advance - t.advance[static_cast<std::size_t>(a)];
    p.second = at[1].x_advance - t.advance[static_cast<std::size_t>(b)];
    p.state = Pair::Kerned;
    return p;
  }

  // Appends the symbols of `text` (and where each begins, past `offset`); false when it
  // holds a character outside them.
  bool addSymbols(std::string_view text, std::size_t offset) {
    static constexpr std::string_view Ellipsis = "\u2026";
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      symbolAt.push_back(offset + i);
      if (c >= 0x20 && c < 0x7F) {
        symbols.push_back(c - 0x20);
        continue;
      }
      if (text.substr(i, Ellipsis.size()) != Ellipsis) return false;
      symbols.push_back(EllipsisSymbol);
      i += Ellipsis.size() - 1;
    }
    return true;
  }

  // Each glyph's advance of `text` followed by `ending` as shaping gives it, from the tables
  // (into `advances`, by symbol, their starts in symbolAt); false when the tables cannot tell.
  bool tableAdvances(const Font& font, std::string_view text, std::string_view ending, std::vector<int>& advances) {
    symbols.clear();
    symbolAt.clear();
    if (!addSymbols(text, 0) || !addSymbols(ending, text.size())) return false;
    Pairs& t = pairsOf(font);
    if (!t.known) return false;
    const std::size_t n = symbols.size();
    advances.resize(n);
    for (std::size_t i = 0; i < n; ++i) advances[i] = t.advance[static_cast<std::size_t>(symbols[i])];
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const Pair& p = pairOf(font, t, symbols[i], symbols[i + 1]);
      if (p.state != Pair::Kerned) return false;
      advances[i] += p.first;
      advances[i + 1] += p.second;
    }
    return true;
  }
  std::vector<int> tableAdvance;

  std::optional<int> tableWidth(const Font& font, std::string_view text, std::string_view ending = {}) {
    if (!tableAdvances(font, text, ending, tableAdvance)) return std::nullopt;
    int width = 0;
    for (int a : tableAdvance) width += a;
    return width;
  }

  std::pair<int32_t, int32_t> metrics(const Font& font) {
    std::string key = fontKey(font);
    auto it = lineMetrics.find(key);
    if (it != lineMetrics.end()) return it->second;
    PangoLayout* l = engine.layout(font, "X", 0);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    std::pair<int32_t, int32_t> m{milsUp(logical.height), milsUp(pango_layout_get_baseline(l))};
    g_object_unref(l);
    return lineMetrics.emplace(std::move(key), m).first->second;
  }
};

TextMeasure::TextMeasure() : impl_(std::make_unique<Impl>()) {}
TextMeasure::~TextMeasure() = default;

int32_t TextMeasure::width(const Font& font, std::string_view text) {
  if (text.empty()) return 0;
  if (const std::optional<int> w = impl_->tableWidth(font, text)) return milsUp(*w);
  if (const std::optional<int> w = impl_->shapedWidth(font, text)) return milsUp(*w);
  PangoLayout* l = impl_->engine.layout(font, text, 0);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  g_object_unref(l);
  return milsUp(logical.width);
}

bool TextMeasure::startWidths(const Font& font, std::string_view text, std::vector<int32_t>& out) {
  out.clear();
  Impl::Shaped& last = impl_->last;
  last.valid = false;
  if (impl_->tableAdvances(font, text, {}, impl_->tableAdvance)) {
    // Left to right: a start holds every glyph that begins before its end.
    const std::vector<int>& advance = impl_->tableAdvance;
    const std::vector<std::size_t>& at = impl_->symbolAt;
    out.resize(text.size() + 1);
    int sum = 0;
    std::size_t g = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      while (g < advance.size() && at[g] < i) sum += advance[g++];
      out[i] = milsUp(sum);
    }
    return true;
  }
  if (!impl_->shape(font, text, true)) return false;
  unsigned int n = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(impl_->buffer, &n);
  const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(impl_->buffer, &n);
  last.font = font;
  last.text.assign(text);
  last.cluster.resize(n);
  last.advance.resize(n);
  last.joins.resize(n);
  for (unsigned int i = 0; i < n; ++i) {
    last.cluster[i] = glyphs[i].cluster;
    last.advance[i] = at[i].x_advance;
    last.joins[i] = !(hb_glyph_info_get_glyph_flags(&glyphs[i]) & HB_GLYPH_FLAG_UNSAFE_TO_CONCAT);
  }
  last.valid = true;
  // Left to right, a glyph's cluster is the byte its characters begin at: a ligature's
  // advance counts from its first character on.
  out.resize(text.size() + 1);
  int sum = 0;
  unsigned int g = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    while (g < n && glyphs[g].cluster < i) sum += at[g++].x_advance;
    out[i] = milsUp(sum);
  }
  return true;
}

int32_t TextMeasure::startWidth(const Font& font, std::string_view text, std::size_t end, std::string_view ending) {
  if (end <= text.size())
    if (const std::optional<int> w = impl_->tableWidth(font, text.substr(0, end), ending)) return milsUp(*w);
  if (const std::optional<int> w = impl_->joinedWidth(font, text, end, ending)) return milsUp(*w);
  std::string whole(text.substr(0, std::min(end, text.size())));
  whole += ending;
  return width(font, whole);
}

bool TextMeasure::surelyFits(const Font& font, std::string_view text, int32_t width) {
  const Impl::Advances& a = impl_->advancesOf(font);
  if (!a.known) return false;
  long long sum = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) return false;
    sum += a.each[c - 0x20];
  }
  const long long bound = sum + sum / 8;
  return bound <= std::numeric_limits<int>::max() && milsUp(static_cast<int>(bound)) <= width;
}

int32_t TextMeasure::lineHeight(const Font& font) { return impl_->metrics(font).first; }
int32_t TextMeasure::ascent(const Font& font) { return impl_->metrics(font).second; }

std::vector<std::string> TextMeasure::breakLines(const Font& font, std::string_view text, int32_t width) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  PangoLayout* l = impl_->engine.layout(font, text, width);
  const char* base = pango_layout_get_text(l);
  int n = pango_layout_get_line_count(l);
  lines.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(l, i);
    lines.emplace_back(base + line->start_index, static_cast<size_t>(line->length));
  }
  g_object_unref(l);
  return lines;
}

int32_t TextMeasure::height(const Font& font, std::string_view text, int32_t width) {
  if (text.empty()) return 0;
  PangoLayout* l = impl_->engine.layout(font, text, width);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  g_object_unref(l);
  return milsUp(logical.height);
}

// ---- PNG ----

PixelSize pngSize(const Page& page, double zoom) {
  auto px = [zoom](int32_t mils) {
    double v = std::ceil(std::max(mils, 0) * 96.0 * zoom / 1000.0 - 1e-9);
    return v > 1e9 ? 1'000'000'000 : static_cast<int>(v);
  };
  return {px(page.width), px(page.height)};
}

bool renderPng(const Page& page, double zoom, const std::string& path, std::string* error) {
  cairo_surface_t* surface;
  if (!renderToSurface(page, zoom, surface, error)) return false;
  PngSink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (!sink.file) {
    if (error) *error = "cannot write " + path + ": " + errnoText(errno);
    cairo_surface_destroy(surface);
    return false;
  }
  bool ok = encodePng(surface, zoom * 96, sink);
  int saved = errno;
  cairo_surface_destroy(surface);
  if (std::fclose(sink.file) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    if (error) *error = "cannot write " + path + ": " + errnoText(saved);
    std::remove(path.c_str());
  }
  return ok;
}

std::string renderPng(const Page& page, double zoom, std::string* error) {
  std::string pngBytes;
  cairo_surface_t* surface;
  if (!renderToSurface(page, zoom, surface, error)) return pngBytes;
  PngSink sink;
  sink.bytes = &pngBytes;
  if (!encodePng(surface, zoom * 96, sink)) {
    if (error) *error = "not enough memory to make the picture";
    pngBytes.clear();
  }
  cairo_surface_destroy(surface);
  return pngBytes;
}

// ---- PDF ----

struct PdfWriter::Impl {
  std::string path;
  std::string temp;
  PdfInfo info;
  std::FILE* file = nullptr;
  bool writeFailed = false;
  int writeErrno = 0;
  bool discard = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<TextEngine> text;
  std::unique_ptr<ImageCache> images;
  int pages = 0;
  bool finished = false;
  std::string error;

  void fail(std::string why) {
    if (error.empty()) error = std::move(why);
  }

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    if (self->discard || self->writeFailed) return self->discard ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, self->file) != length) {
      self->writeFailed = true;
      self->writeErrno = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  void applyInfo() {
    if (!surface) return;
    auto set = [&](cairo_pdf_metadata_t key, const std::string& v) {
      if (!v.empty()) cairo_pdf_surface_set_metadata(surface, key, cleanText(v).c_str());
    };
    set(CAIRO_PDF_METADATA_TITLE, info.title);
    set(CAIRO_PDF_METADATA_AUTHOR, info.author);
    set(CAIRO_PDF_METADATA_SUBJECT, info.subject);
    set(CAIRO_PDF_METADATA_KEYWORDS, info.keywords);
    set(CAIRO_PDF_METADATA_CREATOR, info.creator);
  }

  // Drops the document: nothing is left at the target or under the temporary name.
  void abandon() {
    discard = true;
    text.reset();
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
    images.reset();
    if (file) std::fclose(file);
    file = nullptr;
    if (!temp.empty()) ::unlink(temp.c_str());
    temp.clear();
  }
};

PdfWriter::PdfWriter(std::string path, PdfInfo info) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->info = std::move(info);
  if (impl_->path.empty()) {
    impl_->fail("no PDF file name");
    return;
  }
  std::string tmpl = impl_->path + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    impl_->fail("cannot write " + impl_->path + ": " + errnoText(errno));
    return;
  }
  ::fchmod(fd, 0666 & ~currentUmask());
  impl_->temp = tmpl;
  impl_->file = ::fdopen(fd, "wb");
  if (!impl_->file) {
    ::close(fd);
    impl_->fail("cannot write " + impl_->path + ": " + errnoText(errno));
    impl_->abandon();
  }
}

PdfWriter::~PdfWriter() {
  if (impl_ && !impl_->finished) impl_->abandon();
}

PdfWriter::PdfWriter(PdfWriter&&) noexcept = default;

PdfWriter& PdfWriter::operator=(PdfWriter&& other) noexcept {
  if (this != &other) {
    if (impl_ && !impl_->finished) impl_->abandon();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

bool PdfWriter::ok() const { return impl_->error.empty(); }
const std::string& PdfWriter::error() const { return impl_->error; }
int PdfWriter::pageCount() const { return impl_->pages; }

void PdfWriter::setInfo(const PdfInfo& info) {
  impl_->info = info;
  impl_->applyInfo();
}

bool PdfWriter::addPage(const Page& page) {
  Impl& d = *impl_;
  if (d.finished) d.fail("the PDF is already finished");
  if (!d.error.empty()) return false;
  if (page.width < 1 || page.height < 1 || page.width > MaxPageSide || page.height > MaxPageSide) {
    d.fail("a page has a bad size");
    return false;
  }
  double w = pt(page.width), h = pt(page.height);
  if (!d.surface) {
    d.surface = cairo_pdf_surface_create_for_stream(&Impl::write, &d, w, h);
    d.cr = cairo_create(d.surface);
    d.text = std::make_unique<TextEngine>(pango_cairo_create_context(d.cr));
    d.images = std::make_unique<ImageCache>();
    d.applyInfo();
  } else {
    cairo_pdf_surface_set_size(d.surface, w, h);
  }
  // Half a point for the thinnest pen: visible on paper, and what printers draw for it.
  Painter(d.cr, *d.text, *d.images, 0.5, 0.05).page(page);
  cairo_show_page(d.cr);
  cairo_status_t st = cairo_status(d.cr);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(d.surface);
  if (st != CAIRO_STATUS_SUCCESS || d.writeFailed) {
    d.fail("cannot write " + d.path + ": " +
           (d.writeFailed ? errnoText(d.writeErrno) : std::string(cairo_status_to_string(st))));
    return false;
  }
  ++d.pages;
  return true;
}

bool PdfWriter::finish() {
  Impl& d = *impl_;
  if (d.finished) return d.error.empty();
  if (d.error.empty() && d.pages == 0) d.fail("the PDF has no pages");
  if (!d.error.empty()) {
    d.abandon();
    d.finished = true;
    return false;
  }
  d.text.reset();
  cairo_destroy(d.cr);
  d.cr = nullptr;
  cairo_surface_finish(d.surface);
  cairo_status_t st = cairo_surface_status(d.surface);
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  d.images.reset();
  if (st != CAIRO_STATUS_SUCCESS || d.writeFailed) {
    d.fail("cannot write " + d.path + ": " +
           (d.writeFailed ? errnoText(d.writeErrno) : std::string(cairo_status_to_string(st))));
  } else if (std::fflush(d.file) != 0 || ::fsync(::fileno(d.file)) != 0) {
    d.fail("cannot write " + d.path + ": " + errnoText(errno));
  } else {
    int rc = std::fclose(d.file);
    d.file = nullptr;
    if (rc != 0)
      d.fail("cannot write " + d.path + ": " + errnoText(errno));
    else if (std::rename(d.temp.c_str(), d.path.c_str()) != 0)
      d.fail("cannot write " + d.path + ": " + errnoText(errno));
    else
      d.temp.clear();
  }
  d.finished = true;
  if (!d.error.empty()) {
    d.abandon();
    return false;
  }
  return true;
}

}  // namespace crv::report
