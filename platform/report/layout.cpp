#include "platform/report/layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"

namespace crv::report {

namespace {

constexpr int32_t NoLimit = INT32_MAX;

// Without trailing blanks, and with `left` leading ones too.
std::string_view trimmed(std::string_view s, bool left) {
  std::size_t end = s.find_last_not_of(' ');
  if (end == std::string_view::npos) return {};
  s.remove_suffix(s.size() - end - 1);
  if (left) s.remove_prefix(s.find_first_not_of(' '));
  return s;
}

void replaceAll(std::string& s, std::string_view what, std::string_view with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// "?PP?" in every text of the page becomes `with`; true when anything changed.
bool fillPages(Page& page, std::string_view with) {
  bool changed = false;
  for (Item& item : page.items) {
    if (auto* t = std::get_if<TextItem>(&item)) {
      if (t->text.find(PagesPlaceholder) != std::string::npos) {
        replaceAll(t->text, PagesPlaceholder, with);
        changed = true;
      }
    }
  }
  return changed;
}

// Whether `picture` cut the value short: a text longer than the picture's characters (the
// picture keeps a prefix, padded to its size when shorter), a number too wide for it (a row
// of '#'). Read from the picture's first letter: this runs for every value printed.
bool cutByPicture(const Value& v, std::string_view picture, std::string_view formatted) {
  if (!picture.empty() && picture.front() == '@') picture.remove_prefix(1);
  if (picture.empty()) return false;
  switch (picture.front()) {
    case 's':
    case 'S':
      return v.isText() && trimmed(v.text(), false).size() > formatted.size();
    case 'n':
    case 'N':
    case 'e':
    case 'E': {
      const std::string_view ink = trimmed(formatted, true);
      return !ink.empty() && ink.find_first_not_of('#') == std::string_view::npos;
    }
    default:
      return false;
  }
}

bool isTextual(ControlKind k) {
  return k == ControlKind::String || k == ControlKind::Text || k == ControlKind::Check;
}

}  // namespace

struct ReportRun::Place {
  int32_t ox = 0, dy = 0;  // the band's left edge and its top on the page (less `from` in a slice)
  int32_t height = 0, bw = 0;
  bool slice = false;
  int32_t from = 0, to = NoLimit;
  int32_t next = INT32_MAX;  // where the band's next part starts
};

struct ReportRun::Prepared {
  const Control* c = nullptr;
  std::string text;     // a string's or text's value, a check's caption
  int32_t width = 0;    // a text's wrapping width; an image's natural width
  int32_t height = 0;   // a resizing text's wrapped height; an image's natural height
  bool resizes = false;
  bool checked = false;
  bool cut = false;  // the value's picture cut it short (TextItem::cut)
};

// Per-font measures the layout asks for again and again.
struct ReportRun::FontCache {
  struct Entry {
    int32_t averageChar = 0;
    int32_t lineHeight = 0;
  };
  std::map<std::string, Entry> entries;
  // Widths and wrapped heights of the texts measured so far, by font, wrapping width and
  // text: a long report prints the same names, dates and captions line after line, and a
  // measure is a whole text layout. Bounded: emptied when full (some 130 bytes a text, 2 MB
  // at most; a report whose bands have known heights measures almost nothing: the aging
  // holds one text here).
  static constexpr std::size_t MostTexts = 16384;
  std::unordered_map<std::string, int32_t> texts;
  std::string key;  // the key being looked up, its room kept from lookup to lookup
};

// Creating and writing a page's file is a large share of a long report's time; a thread of
// the run's own encodes and writes it while the report lays out the next pages. The finished
// page's items are handed over whole (moved: no copy) and come back emptied, their room kept,
// for a later page, so a long report allocates no page lists once it is under way. The pages
// wait in a short queue (the report waits when it is full), so memory stays flat, and are
// written in the order they were finished. After a page fails, the ones behind it are not
// written: the run has failed and their files would only be removed again.
class ReportRun::PageWriter {
 public:
  // Pages waiting besides the one being written; the writer is woken when a few have
  // gathered (a wake-up costs about as much as writing a small page) or when the run waits.
  static constexpr std::size_t Waiting = 8;
  static constexpr std::size_t Batch = 4;
  // Emptied page lists kept for the pages to come.
  static constexpr std::size_t Spares = Batch + 1;

  ~PageWriter() {
    {
      std::lock_guard lock(m_);
      jobs_.clear();
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Takes over a finished page's items, `index` in the run's list, and leaves the page with
  // an empty list (one a written page left, when there is one); waits while the queue is full.
  void put(Page& page, std::string path, std::size_t index) {
    std::unique_lock lock(m_);
    if (!thread_.joinable() && !inline_) {
      try {
        thread_ = std::thread([this] { loop(); });
      } catch (const std::system_error&) {
        inline_ = true;  // no thread to be had: write here, as the pages come
      }
    }
    if (inline_) {
      lock.unlock();
      Job job{std::move(page), std::move(path), index};
      write(job);
      page.items = std::move(job.page.items);
      page.items.clear();
      return;
    }
    room_.wait(lock, [&] { return jobs_.size() < Waiting; });
    const std::size_t used = page.items.size();
    jobs_.push_back(Job{std::move(page), std::move(path), index});
    page.items = {};
    if (!spares_.empty()) {
      page.items = std::move(spares_.back());
      spares_.pop_back();
    }
    const bool wake = jobs_.size() >= Batch;
    lock.unlock();
    if (wake) wake_.notify_one();
    // A new list starts with the room the last page took, so it is not regrown item by item.
    if (page.items.capacity() < used) page.items.reserve(used);
  }

  // Waits until every page handed over is written (or skipped after a failure).
  void drain() {
    std::unique_lock lock(m_);
    if (jobs_.empty() && !busy_) return;
    flush_ = true;
    wake_.notify_one();
    idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    flush_ = false;
  }

  // Drops the pages not yet begun and waits for the one being written, then forgets any
  // failure: the run starts again.
  void reset() {
    std::unique_lock lock(m_);
    jobs_.clear();
    room_.notify_all();
    idle_.wait(lock, [&] { return !busy_; });
    failed_.store(false, std::memory_order_release);
    why_.clear();
    failedAt_ = 0;
  }

  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // The first failure: why, and the index of its page (the pages before it are written).
  std::string why() {
    std::lock_guard lock(m_);
    return why_;
  }
  std::size_t failedAt() {
    std::lock_guard lock(m_);
    return failedAt_;
  }

 private:
  struct Job {
    Page page;
    std::string path;
    std::size_t index = 0;
  };

  void loop() {
    std::unique_lock lock(m_);
    for (;;) {
      // Once awake it writes until nothing is left.
      if (!busy_) wake_.wait(lock, [&] { return stopping_ || jobs_.size() >= Batch || (flush_ && !jobs_.empty()); });
      if (stopping_) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      room_.notify_one();
      write(job);
      job.page.items.clear();  // the texts are freed here, off the report's thread
      lock.lock();
      if (spares_.size() < Spares) spares_.push_back(std::move(job.page.items));
      if (!jobs_.empty()) continue;
      busy_ = false;
      idle_.notify_all();
    }
  }

  void write(Job& job) {
    if (!failed()) {
      std::string why;
      bool good = false;
      try {
        encodePageInto(job.page, bytes_);
        good = writePageBytes(bytes_, job.path, &why);
      } catch (const std::exception& e) {
        why = "cannot write " + job.path + ": " + e.what();
        removePageFile(job.path);
      }
      if (!good) {
        std::lock_guard lock(m_);
        why_ = std::move(why);
        failedAt_ = job.index;
        failed_.store(true, std::memory_order_release);
      }
    }
  }

  std::string bytes_;  // the page being written, encoded: one buffer for the run's pages
  std::mutex m_;
  std::condition_variable wake_;  // a page came, or the writer is to stop
  std::condition_variable room_;  // the queue has room
  std::condition_variable idle_;  // nothing is queued or being written
  std::deque<Job> jobs_;
  std::vector<std::vector<Item>> spares_;  // emptied page lists, for the pages to come
  bool busy_ = false;     // the writer is awake, writing
  bool flush_ = false;    // the run waits for every page
  bool stopping_ = false;
  bool inline_ = false;
  std::atomic<bool> failed_{false};
  std::string why_;
  std::size_t failedAt_ = 0;
  std::thread thread_;
};

ReportRun::ReportRun(Report& report)
    : report_(report), measure_(std::make_unique<TextMeasure>()), fonts_(std::make_unique<FontCache>()),
      writer_(std::make_unique<PageWriter>()) {}

ReportRun::~ReportRun() {
  // The writer first: a page it is still writing would otherwise outlive the removal.
  writer_.reset();
  for (std::size_t i = owned_; i < pages_.size(); ++i) removePageFile(pages_[i]);
  pack_.reset();  // goes once the handed-over pages are removed too
  // After the removals of the handed-over pages that may still be waiting.
  if (folderMade_) removePageFilesLater({}, folder_);
}

void ReportRun::setPageNamer(PageNamer namer) { namer_ = std::move(namer); }

bool ReportRun::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

void ReportRun::pageLost(std::string why) {
  if (!pageLost_) lostWhy_ = std::move(why);
  pageLost_ = true;
  error_ = lostWhy_;
}

bool ReportRun::writerOk() {
  if (!pageLost_ && writer_->failed()) pageLost(writer_->why());
  if (pageLost_) return fail(lostWhy_);
  return true;
}

void ReportRun::settle() {
  writer_->drain();
  if (!writer_->failed()) return;
  pageLost(writer_->why());
  // The failed page's file is gone and the ones behind it were never written.
  const std::size_t written = std::min(writer_->failedAt(), pages_.size());
  if (written < pages_.size()) {
    pages_.resize(written);
    info_.resize(written);
    groupStart_ = std::min(groupStart_, static_cast<int>(written));
    owned_ = std::min(owned_, written);
  }
}

const std::vector<std::string>& ReportRun::pages() const {
  writer_->drain();
  return pages_;
}

// ---- measuring ---------------------------------------------------------------------------

namespace {
std::string fontKey(const Font& f) {
  return f.family.str() + '|' + std::to_string(static_cast<long>(f.size * 100)) + (f.bold ? "b" : "") + (f.italic ? "i" : "");
}
}  // namespace

int32_t ReportRun::averageCharWidth(const Font& font) {
  auto& e = fonts_->entries[fontKey(font)];
  if (e.averageChar == 0) {
    // The weighted average of the lower-case letters and the blank by their frequency in
    // English text: the font's "average character" that picture widths are laid out in.
    static constexpr int Weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                        56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2, 166};
    constexpr int Repeat = 20;
    double sum = 0;
    for (int i = 0; i < 26; ++i) {
      std::string run(Repeat, static_cast<char>('a' + i));
      sum += Weights[i] * (static_cast<double>(measure_->width(font, run)) / Repeat);
    }
    // Blanks are measured between two letters, as trailing blanks may not count.
    double blanks = measure_->width(font, "x" + std::string(Repeat, ' ') + "x") - measure_->width(font, "xx");
    sum += Weights[26] * (blanks / Repeat);
    e.averageChar = std::max<int32_t>(1, static_cast<int32_t>(sum / 1000.0 + 0.5));
  }
  return e.averageChar;
}

int32_t ReportRun::measured(const Font& font, std::string_view text, int32_t wrapWidth, bool height) {
  std::string& key = fonts_->key;
  key.assign(height ? "h" : "w").append(fontKey(font)).append(font.underline ? "u" : "").append(font.strike ? "s" : "");
  key.append(std::to_string(wrapWidth)).push_back('\x1f');
  key.append(text);
  auto& texts = fonts_->texts;
  if (auto it = texts.find(key); it != texts.end()) return it->second;
  const int32_t v = height ? measure_->height(font, text, wrapWidth) : measure_->width(font, text);
  if (texts.size() >= FontCache::MostTexts) texts.clear();
  texts.emplace(key, v);
  return v;
}

int32_t ReportRun::lineHeight(const Font& font) {
  auto& e = fonts_->entries[fontKey(font)];
  if (e.lineHeight == 0) e.lineHeight = std::max<int32_t>(1, measure_->lineHeight(font));
  return e.lineHeight;
}

bool ReportRun::format(const Control& c, std::string& out) {
  const bool left = c.kind == ControlKind::String && c.align != HAlign::Left;
  if (c.source.kind() == Source::Kind::View && c.picture.empty()) {
    out.append(trimmed(c.source.readView(), left));
    return false;
  }
  const Value v = c.source.read(pageNumber_);
  // A plain text is trimmed where it stands and copied once.
  if (c.picture.empty() && v.isText() && v.width() == 0) {
    out.append(trimmed(v.text(), left));
    return false;
  }
  if (!c.picture.empty()) {
    // Formatted into a buffer this thread keeps: no string made and freed per value.
    thread_local FormatBuffer buffer;
    const std::string_view formatted = FORMAT(v, c.picture, buffer);
    out.append(trimmed(formatted, left));
    return cutByPicture(v, c.picture, formatted);
  }
  std::string s = v.toString();
  const std::string_view t = trimmed(s, left);
  if (t.size() == s.size()) {
    out = std::move(s);
  } else {
    out.append(t);
  }
  return false;
}

// ---- bands -------------------------------------------------------------------------------

namespace {

constexpr int32_t NoMore = INT32_MAX;

int32_t bandWidthOf(const Band& b, const Rect& area) {
  if (b.at.w != AutoSize) return std::max(0, b.at.w);
  return b.kind == BandKind::Detail ? std::max(0, area.w - b.at.x) : 0;
}

int32_t orZero(int32_t v) { return v == AutoSize ? 0 : v; }

}  // namespace

void ReportRun::prepare(const Band& band, std::vector<Prepared>& items) {
  items.clear();
  const int32_t bw = bandWidthOf(band, report_.detailArea());
  for (Id id : band.controls) {
    const Control* shown = report_.visibleControl(id);
    if (!shown) continue;
    if (!prepareOne(*shown, bw, items.emplace_back())) items.pop_back();
  }
}

bool ReportRun::prepareOne(const Control& c, int32_t bw, Prepared& p) {
  if (c.kind == ControlKind::Group) return false;
  if (c.kind == ControlKind::Line) {
    if (orZero(c.at.w) == 0 && orZero(c.at.h) == 0) return false;
  } else if (c.at.w == 0 || c.at.h == 0) {
    return false;  // a control sized to nothing does not print
  }
  p.c = &c;
  switch (c.kind) {
    case ControlKind::String: p.cut = format(c, p.text); break;
    case ControlKind::Text:
      p.cut = format(c, p.text);
      p.width = c.at.w == AutoSize ? std::max(0, bw - c.at.x) : c.at.w;
      p.resizes = c.resize || c.at.h == AutoSize;
      if (p.resizes) p.height = p.text.empty() ? 0 : measured(c.font, p.text, p.width, true);
      break;
    case ControlKind::Check:
      p.text = c.caption;
      p.checked = c.source.read(pageNumber_).toBool();
      break;
    case ControlKind::Image:
      if (c.at.w == AutoSize || c.at.h == AutoSize) {
        auto natural = pictureSize(c.image);
        if (!natural) return false;
        p.width = natural->w, p.height = natural->h;
      }
      break;
    default: break;
  }
  return true;
}

bool ReportRun::heightKnown(const Band& band) {
  if (band.at.h == AutoSize) return false;
  // Only a text control can resize, and most bands have none: that is looked at once per band
  // (a control's kind never changes; controls are only ever added).
  const auto at = static_cast<std::size_t>(std::max(0, band.id));
  if (at >= textBands_.size()) textBands_.resize(at + 1);
  TextBand& known = textBands_[at];
  if (known.controls != band.controls.size()) {
    known.controls = band.controls.size();
    known.hasTexts = std::any_of(band.controls.begin(), band.controls.end(), [this](Id id) {
      return report_.isControl(id) && report_.control(id).kind == ControlKind::Text;
    });
  }
  if (!known.hasTexts) return true;
  for (Id id : band.controls) {
    const Control* c = report_.visibleControl(id);
    if (c && c->kind == ControlKind::Text && (c->resize || c->at.h == AutoSize) && c->at.w != 0 && c->at.h != 0)
      return false;
  }
  return true;
}

int32_t ReportRun::heightOf(const Band& band, const std::vector<Prepared>& items) {
  bool resizing = std::any_of(items.begin(), items.end(), [](const Prepared& p) { return p.resizes; });
  if (band.at.h != AutoSize && !resizing) return std::max(0, band.at.h);
  // A resizing text moves the band's bottom with its own: the room the layout left below
  // the lowest control stays below it.
  int32_t designBottom = 0, newBottom = 0;
  for (const Prepared& p : items) {
    const Control& c = *p.c;
    int32_t design;
    if (c.kind == ControlKind::Line) {
      design = std::max(c.at.y, c.at.y + orZero(c.at.h));
    } else if (c.at.h != AutoSize) {
      design = c.at.y + c.at.h;
    } else if (isTextual(c.kind)) {
      design = c.at.y + lineHeight(c.font);
    } else {
      design = c.at.y + p.height;
    }
    designBottom = std::max(designBottom, design);
    newBottom = std::max(newBottom, p.resizes ? c.at.y + p.height : design);
  }
  if (band.at.h == AutoSize) return std::max(0, newBottom);
  return std::max(0, newBottom + std::max(0, band.at.h - designBottom));
}

TextItem& ReportRun::newText(const Font& font, std::string&& text) {
  // Made where it stays, on the page, its text moved in: a text is the most common item by far.
  return std::get<TextItem>(page_.items.emplace_back(std::in_place_type<TextItem>, Rect{}, font, std::move(text)));
}

void ReportRun::placeholders(TextItem& item) {
  // Both placeholders begin with '?', which few texts hold. A report's texts are mostly a few
  // characters, looked at one by one: the library's search costs more than that to start.
  const std::string_view t = item.text;
  if (t.size() <= 32 ? std::none_of(t.begin(), t.end(), [](char ch) { return ch == '?'; })
                     : !std::memchr(t.data(), '?', t.size()))
    return;
  if (item.text.find(PagePlaceholder) != std::string::npos)
    replaceAll(item.text, PagePlaceholder, std::to_string(pageNumber_));
  if (item.text.find(PagesPlaceholder) != std::string::npos) pageHasPlaceholder_ = true;
}

void ReportRun::drawFill(const Band& band, int32_t ox, int32_t oy, int32_t bw, int32_t height) {
  if (!band.fill || height <= 0 || bw <= 0) return;
  BoxItem bar;
  bar.box = Rect{ox, oy, bw, height};
  bar.pen.style = PenStyle::None;
  bar.fill = band.fill;
  page_.items.emplace_back(bar);
}

void ReportRun::placeString(const Control& c, TextItem& t, int32_t x, int32_t y) {
  t.align = c.align;
  t.alignOffset = c.alignOffset;
  t.valign = c.valign;
  t.background = c.background;
  const int32_t h = orZero(c.at.h);
  if (c.at.w != AutoSize) {
    t.box = Rect{x, y, c.at.w, h};
  } else {
    // As wide as its picture in the font's average characters; drawn unclipped, aligned
    // within that width.
    const int pw = c.picture.empty() ? 0 : pictureWidth(c.picture);
    if (pw <= 0) {
      t.box = Rect{x, y, 0, h};
      t.align = HAlign::Left;
    } else {
      const int32_t aw = pw * averageCharWidth(c.font);
      const int32_t ax = c.align == HAlign::Left ? x : c.align == HAlign::Centre ? x + aw / 2 : x + aw;
      t.box = Rect{ax, y, 0, h};
    }
  }
  if (c.shrink && t.box.w > 0) shrink(t);
  if (c.shorten && t.box.w > 0) shorten(t);
  placeholders(t);
}

void ReportRun::shrink(TextItem& t) {
  if (measure_->surelyFits(t.font, t.text, t.box.w - std::max(0, t.alignOffset))) return;
  const int32_t wide = measured(t.font, t.text, 0, false);
  if (wide <= t.box.w - std::max(0, t.alignOffset)) return;
  // A text that fills its box would touch a neighbour's filling the next: a shrunk one keeps
  // the gap two words need.
  const int32_t room = t.box.w - std::max(0, t.alignOffset) - MinTextGap;
  if (room <= 0) return;
  const Font was = t.font;
  // Widths grow with the size nearly in proportion: the first guess mostly fits, and the
  // steps down after it are tenths of a point.
  Font f = was;
  f.size = std::max(MinShrunkSize, std::floor(was.size * room / wide * 10.0) / 10.0);
  while (f.size > MinShrunkSize && measure_->width(f, t.text) > room)
    f.size = std::max(MinShrunkSize, f.size - 0.1);
  for (Font up = f; (up.size += 0.1) < was.size && measure_->width(up, t.text) <= room;) f = up;
  t.font = f;
  // On the line's baseline, as the other texts of its row: lower by what the ascent lost.
  if (t.valign == VAlign::Top) {
    const int32_t down = std::max(0, measure_->ascent(was) - measure_->ascent(f));
    t.box.y += down;
    if (t.box.h > 0) t.box.h = std::max(measure_->lineHeight(f), t.box.h - down);
  }
}

void ReportRun::shorten(TextItem& t) {
  const int32_t room = t.box.w - std::max(0, t.alignOffset);
  // Most values of a shortened column are well short of it: their characters' advances
  // tell so without shaping them.
  if (measure_->surelyFits(t.font, t.text, room)) return;
  // Where the text's starts reach, its whole width last: a value shortened is mostly a name
  // printed once, so one shaping both measures it and guides its cut.
  const bool guided = measure_->startWidths(t.font, t.text, reach_);
  if ((guided ? reach_.back() : measured(t.font, t.text, 0, false)) <= room) return;
  static constexpr std::string_view Ellipsis = "\u2026";
  // The longest start, cut between characters, that fits with the ellipsis after it.
  std::vector<std::size_t>& cuts = cuts_;
  cuts.clear();
  for (std::size_t i = 1; i < t.text.size(); ++i)
    if ((static_cast<unsigned char>(t.text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  // Each start, without its trailing blanks and with the ellipsis, is a text of its own,
  // measured once: not remembered.
  auto fits = [&](std::size_t k) {
    std::size_t end = cuts[k];
    while (end > 0 && t.text[end - 1] == ' ') --end;
    return measure_->startWidth(t.font, t.text, end, Ellipsis) <= room;
  };
  std::size_t lo = 0;  // cuts[0 .. lo) fit; cuts[lo ..) do not
  if (guided) {
    // Where the starts reach within the whole line says nearly where the cut falls; the
    // starts themselves, measured, settle it (a start ends without its kerning with the
    // character after it): mostly two measures, where halving the range took six.
    const int32_t ellipsis = measured(t.font, Ellipsis, 0, false);
    while (lo < cuts.size() && reach_[cuts[lo]] + ellipsis <= room) ++lo;
    if (lo < cuts.size() && fits(lo)) {
      for (++lo; lo < cuts.size() && fits(lo);) ++lo;
    } else {
      while (lo > 0 && !fits(lo - 1)) --lo;
    }
  } else {
    std::size_t hi = cuts.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (fits(mid)) lo = mid + 1;
      else hi = mid;
    }
  }
  std::string cut = lo == 0 ? std::string() : t.text.substr(0, cuts[lo - 1]);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  t.text = cut.empty() ? std::string() : cut + std::string(Ellipsis);
}

void ReportRun::shortenLines(TextItem& t) {
  const int32_t room = std::max<int32_t>(1, t.box.h / lineHeight(t.font));
  const std::vector<std::string> lines = measure_->breakLines(t.font, t.text, t.box.w);
  if (static_cast<int32_t>(lines.size()) <= room) return;
  const auto kept = static_cast<std::size_t>(room);
  std::string head;
  for (std::size_t i = 0; i + 1 < kept; ++i) head += lines[i] + '\n';
  // The last line holds what it can of the rest, and says that more follows.
  TextItem last;
  last.font = t.font;
  last.box.w = t.box.w;
  for (std::size_t i = kept - 1; i < lines.size(); ++i) last.text += (i + 1 == kept ? "" : " ") + lines[i];
  shorten(last);
  t.text = head + last.text;
}

int32_t ReportRun::draw(const Band& band, std::vector<Prepared>& items, int32_t ox, int32_t oy, int32_t height,
                        int32_t from, int32_t to) {
  Place at;
  at.slice = to != NoLimit;
  at.bw = bandWidthOf(band, report_.detailArea());
  at.ox = ox, at.dy = oy - from, at.height = height, at.from = from, at.to = to;
  drawFill(band, ox, oy, at.bw, at.slice ? std::min(height, to) - from : height);
  const std::size_t first = page_.items.size();
  for (Prepared& p : items) drawOne(p, at);
  noteBand(first);
  return at.next;
}

void ReportRun::drawDirect(const Band& band, int32_t ox, int32_t oy, int32_t height) {
  Place at;
  at.bw = bandWidthOf(band, report_.detailArea());
  at.ox = ox, at.dy = oy, at.height = height;
  drawFill(band, ox, oy, at.bw, height);
  const std::size_t first = page_.items.size();
  for (Id id : band.controls) {
    const Control* shown = report_.visibleControl(id);
    if (!shown) continue;
    const Control& c = *shown;
    if (c.kind == ControlKind::String) {
      // The common case: formatted once, moved into its page item.
      if (c.at.w == 0 || c.at.h == 0) continue;
      direct_.clear();
      const bool cut = format(c, direct_);
      if (direct_.empty() && !c.background) continue;
      TextItem& t = newText(c.font, std::move(direct_));
      t.cut = cut;
      placeString(c, t, ox + c.at.x, oy + c.at.y);
      continue;
    }
    Prepared p;
    if (prepareOne(c, at.bw, p)) drawOne(p, at);
  }
  noteBand(first);
}

void ReportRun::drawOne(Prepared& p, Place& at) {
  const bool slice = at.slice;
  const int32_t from = at.from, to = at.to, height = at.height, bw = at.bw, dy = at.dy;
  const Control& c = *p.c;
  if (slice && !p.resizes) {
    if (from > 0 && c.at.y < from) return;  // drawn with an earlier part
    if (c.at.y >= to) {
      if (c.at.y < height) at.next = std::min(at.next, c.at.y);
      return;
    }
  }
  const int32_t x = at.ox + c.at.x, y = dy + c.at.y;
  switch (c.kind) {
    case ControlKind::String: {
      if (p.text.empty() && !c.background) break;
      // A slice leaves the text for the band's next part.
      TextItem& t = slice ? newText(c.font, std::string(p.text)) : newText(c.font, std::move(p.text));
      t.cut = p.cut;
      placeString(c, t, x, y);
      break;
    }
    case ControlKind::Text: {
      if (p.text.empty() && !c.background) break;
      auto wrapped = [&](std::string&& text) -> TextItem& {
        TextItem& t = newText(c.font, std::move(text));
        t.align = c.align;
        t.alignOffset = c.alignOffset;
        t.valign = c.valign;
        t.background = c.background;
        t.wrap = true;
        t.cut = p.cut;
        return t;
      };
      if (!slice || !p.resizes) {
        TextItem& t = slice ? wrapped(std::string(p.text)) : wrapped(std::move(p.text));
        t.box = Rect{x, y, p.width, p.resizes ? p.height : orZero(c.at.h)};
        if (c.shorten && !p.resizes && t.box.w > 0 && t.box.h > 0) shortenLines(t);
        placeholders(t);
        break;
      }
      // Only the whole lines that lie within this part; the rest go on the next.
      const std::vector<std::string> lines = measure_->breakLines(c.font, p.text, p.width);
      const int32_t lh = lineHeight(c.font);
      const auto n = static_cast<int32_t>(lines.size());
      int32_t first = from <= c.at.y ? 0 : (from - c.at.y + lh - 1) / lh;
      int32_t last = first - 1;
      while (last + 1 < n && c.at.y + (last + 2) * lh <= to) ++last;
      if (last >= first) {
        std::string part;
        for (int32_t i = first; i <= last; ++i) {
          if (i > first) part += '\n';
          part += lines[static_cast<std::size_t>(i)];
        }
        TextItem& t = wrapped(std::move(part));
        t.box = Rect{x, dy + c.at.y + first * lh, p.width, (last - first + 1) * lh};
        placeholders(t);
      }
      if (last + 1 < n) at.next = std::min(at.next, c.at.y + (last + 1) * lh);
      break;
    }
    case ControlKind::Box:
    case ControlKind::Ellipse: {
      const Rect r{x, y, c.at.w == AutoSize ? bw - c.at.x : c.at.w, c.at.h == AutoSize ? height - c.at.y : c.at.h};
      if (c.kind == ControlKind::Box) {
        BoxItem b;
        b.box = r, b.pen = c.pen, b.fill = c.fill, b.radius = c.radius;
        page_.items.emplace_back(b);
      } else {
        EllipseItem e;
        e.box = r, e.pen = c.pen, e.fill = c.fill;
        page_.items.emplace_back(e);
      }
      break;
    }
    case ControlKind::Line: {
      LineItem l;
      l.x1 = x, l.y1 = y, l.x2 = x + orZero(c.at.w), l.y2 = y + orZero(c.at.h), l.pen = c.pen;
      l.slanted = c.slanted;
      page_.items.emplace_back(l);
      break;
    }
    case ControlKind::Image: {
      if (c.image.empty()) break;
      ImageItem im;
      im.fit = c.fit;
      im.box = Rect{x, y, c.at.w == AutoSize ? p.width : c.at.w, c.at.h == AutoSize ? p.height : c.at.h};
      if (c.image.front() == '~') {
        im.png = registeredImage(c.image);
        if (im.png.empty()) break;
      } else {
        // Absolute, so the page draws the same picture after the current folder moves.
        im.path = LONGPATH(mapPath(c.image));
      }
      page_.items.emplace_back(std::move(im));
      break;
    }
    case ControlKind::Check: {
      const int32_t lh = lineHeight(c.font);
      const int32_t side = std::min(c.at.h == AutoSize ? lh : c.at.h, lh);
      CheckItem k;
      k.box = Rect{x, y, side, side};
      k.checked = p.checked;
      k.pen = c.pen;
      page_.items.emplace_back(k);
      if (!p.text.empty()) {
        TextItem& t = newText(c.font, std::string(p.text));
        const int32_t gap = side + side / 2;
        t.box = Rect{x + gap, y, c.at.w == AutoSize ? 0 : std::max(0, c.at.w - gap), orZero(c.at.h)};
        placeholders(t);
      }
      break;
    }
    case ControlKind::Group: break;
  }
}

void ReportRun::drawPageBand(Id id) {
  if (!id || !report_.isBand(id)) return;
  const Band& band = report_.band(id);
  if (band.hidden) return;
  if (heightKnown(band)) {
    drawDirect(band, band.at.x, band.at.y, std::max(0, band.at.h));
    return;
  }
  prepare(band, pageBandItems_);
  draw(band, pageBandItems_, band.at.x, band.at.y, heightOf(band, pageBandItems_), 0, NoLimit);
}

// ---- pages -------------------------------------------------------------------------------

void ReportRun::startPage() {
  page_.items.clear();
  printedBands_.clear();
  page_.width = report_.pageWidth();
  page_.height = report_.pageHeight();
  page_.orientation = report_.orientation();
  open_ = true;
  pageHasFlow_ = false;
  pageHasPlaceholder_ = false;
  cursor_ = report_.detailArea().y;
  drawPageBand(report_.form());
  drawPageBand(report_.header());
}

std::string ReportRun::pagePath() {
  ++sequence_;
  if (namer_) {
    std::string chosen = namer_(sequence_);
    if (!chosen.empty()) {
      chosen = mapPath(chosen);
      if (!used_.count(chosen)) return chosen;
    }
  }
  if (!folderMade_) {
    try {
      folder_ = uniqueTempName("report", "");
    } catch (const std::system_error& e) {
      fail(std::string("no folder for the report's pages: ") + e.what());
      return {};
    }
    if (::mkdir(folder_.c_str(), 0700) != 0) {
      fail("cannot make the folder " + folder_ + ": " + std::strerror(errno));
      return {};
    }
    folderMade_ = true;
    // Without a pack (its file could not be made) the pages are files of their own.
    if (packing_) pack_ = PagePack::open(folder_);
  }
  std::string path = packedPageName(folder_, sequence_);
  if (!used_.count(path)) return path;
  // Taken by the namer's choice of an earlier page: a file of its own.
  path.resize(path.size() - 5);  // ".page"
  std::string other;
  for (int extra = 2; other.empty() || used_.count(other); ++extra) other = path + "-" + std::to_string(extra) + ".page";
  return other;
}

bool ReportRun::finishPage() {
  if (!open_) return writerOk();
  drawPageBand(report_.footer());
  open_ = false;
  if (pageCheckEnabled()) checkFinishedPage();
  std::string path = pagePath();
  ++pageNumber_;
  if (path.empty()) {
    pageLost(error_);
    page_.items.clear();
    return false;
  }
  if (pageLost_) {  // the run has failed already: the page would only be removed again
    page_.items.clear();
    return writerOk();
  }
  pages_.push_back(path);
  info_.push_back(PageInfo{pageHasPlaceholder_});
  used_.insert(path);
  writer_->put(page_, std::move(path), pages_.size() - 1);
  return writerOk();
}

void ReportRun::noteBand(std::size_t first) {
  if (pageCheckEnabled() && page_.items.size() > first) printedBands_.push_back(BandItems{first, page_.items.size()});
}

void ReportRun::checkFinishedPage() {
  const std::vector<PageFault> faults = checkPage(page_, *measure_, printedBands_, report_.media());
  printedBands_.clear();
  if (faults.empty()) return;
  // A long report repeats one fault on every page: the first pages tell it.
  if (++faultyPages_ > 3) return;
  const std::string name = report_.title.empty() ? std::string("a report") : "report \"" + report_.title + "\"";
  reportPageFaults(name + ", page " + std::to_string(pageNumber_) + " (sheet " + std::to_string(sequence_ + 1) + ")",
                   page_, faults);
}

void ReportRun::afterBand(const Band& band, bool& good) {
  if (!band.pageAfter) return;
  good = finishPage() && good;
  if (band.pageAfterNumber > 0) pageNumber_ = band.pageAfterNumber;
}

bool ReportRun::printFlow(const Band& band) {
  bool good = true;
  if (band.pageBefore && open_ && pageHasFlow_) good = finishPage();
  if (!open_) startPage();
  const Rect area = report_.detailArea();
  const int32_t bottom = area.y + area.h;
  const int32_t ox = area.x + band.at.x;
  if (heightKnown(band)) {
    // Its values are read once, where it lands.
    const int32_t h = std::max(0, band.at.h);
    if (cursor_ + h > bottom && pageHasFlow_) {
      good = finishPage() && good;
      startPage();
    }
    if (cursor_ + h <= bottom || area.h <= 0) {
      drawDirect(band, ox, cursor_, h);
      cursor_ += h;
      pageHasFlow_ = true;
      afterBand(band, good);
      return good;
    }
  }
  std::vector<Prepared>& items = bandItems_;
  prepare(band, items);
  int32_t h = heightOf(band, items);
  if (cursor_ + h > bottom && pageHasFlow_) {
    good = finishPage() && good;
    startPage();
    // Read again: a value may depend on the page it lands on.
    prepare(band, items);
    h = heightOf(band, items);
  }
  if (cursor_ + h <= bottom || area.h <= 0) {
    draw(band, items, ox, cursor_, h, 0, NoLimit);
    cursor_ += h;
  } else {
    // Taller than a whole page's room: the band runs on over the pages it needs, its
    // wrapped texts broken between lines.
    int32_t from = 0;
    for (;;) {
      const int32_t room = std::max<int32_t>(1, bottom - cursor_);
      const int32_t to = from > INT32_MAX - room ? INT32_MAX - 1 : from + room;
      int32_t next = draw(band, items, ox, cursor_, h, from, to);
      if (next == NoMore) {
        cursor_ += std::clamp(h - from, 0, room);
        break;
      }
      if (next <= from) next = to;  // a line taller than the page: go past it
      good = finishPage() && good;
      startPage();
      from = next;
    }
  }
  pageHasFlow_ = true;
  afterBand(band, good);
  return good;
}

bool ReportRun::printFixed(const Band& band) {
  bool good = true;
  if (band.pageBefore && open_ && pageHasFlow_) good = finishPage();
  if (!open_) startPage();
  const Rect area = report_.detailArea();
  if (heightKnown(band)) {
    drawDirect(band, area.x + band.at.x, band.at.y, std::max(0, band.at.h));
  } else {
    std::vector<Prepared>& items = bandItems_;
    prepare(band, items);
    draw(band, items, area.x + band.at.x, band.at.y, heightOf(band, items), 0, NoLimit);
  }
  afterBand(band, good);
  return good;
}

bool ReportRun::PRINT(Id id) {
  if (!report_.isBand(id)) return fail("PRINT: " + std::to_string(id) + " is not a band of the report");
  const Band& band = report_.band(id);
  if (band.kind != BandKind::Detail) return fail("PRINT: " + band.name + " is not a detail band");
  if (!writerOk()) return false;
  if (band.hidden) return true;
  return (band.fixed ? printFixed(band) : printFlow(band)) && writerOk();
}

bool ReportRun::PRINT(std::string_view bandName) {
  Id id = report_.find(bandName);
  if (!id) return fail("PRINT: the report has no band " + std::string(bandName));
  return PRINT(id);
}

bool ReportRun::ENDPAGE() { return writerOk() && finishPage(); }

void ReportRun::setPageNumber(int number) { pageNumber_ = number; }

int32_t ReportRun::position() const { return open_ ? cursor_ : report_.detailArea().y; }

int32_t ReportRun::spaceLeft() const {
  const Rect area = report_.detailArea();
  return open_ ? std::max(0, area.y + area.h - cursor_) : std::max(0, area.h);
}

int ReportRun::closePageGroup() {
  if (open_ && !finishPage()) return -1;
  // The group's pages are read back below: every one must be on disk first.
  settle();
  if (!writerOk()) return -1;
  const int count = pageCount() - groupStart_;
  const std::string with = std::to_string(count);
  for (auto i = static_cast<std::size_t>(groupStart_); i < pages_.size(); ++i) {
    if (!info_[i].hasPagesPlaceholder) continue;
    Page page;
    std::string why;
    if (!readPageFile(pages_[i], page, &why) || (fillPages(page, with) && !writePageFile(page, pages_[i], &why))) {
      fail(why);
      return -1;
    }
    info_[i].hasPagesPlaceholder = false;
  }
  groupStart_ = pageCount();
  return count;
}

bool ReportRun::close() {
  if (open_ && !finishPage()) return false;
  return closePageGroup() >= 0;
}

std::vector<std::string> ReportRun::takePages() {
  settle();
  owned_ = pages_.size();
  return pages_;
}

void ReportRun::cleanup() {
  // Pages still waiting are dropped, and the one being written finishes before its file
  // is removed.
  writer_->reset();
  for (const std::string& p : pages_) removePageFile(p);
  pack_.reset();
  pages_.clear();
  info_.clear();
  used_.clear();
  groupStart_ = 0;
  owned_ = 0;
  pageLost_ = false;
  lostWhy_.clear();
  if (folderMade_) {
    ::rmdir(folder_.c_str());
    folderMade_ = false;
  }
}

void ReportRun::discard() {
  open_ = false;
  page_.items.clear();
  cleanup();
  pageNumber_ = 1;
}

// ---- page lists --------------------------------------------------------------------------

int fillPagesPlaceholder(const std::vector<std::string>& pageFiles, std::string* error) {
  const std::string with = std::to_string(pageFiles.size());
  int changed = 0;
  for (const std::string& path : pageFiles) {
    Page page;
    if (!readPageFile(path, page, error)) return -1;
    if (!fillPages(page, with)) continue;
    if (!writePageFile(page, path, error)) return -1;
    ++changed;
  }
  return changed;
}

std::vector<std::string> pagesForCopies(const std::vector<std::string>& pageFiles, int copies, bool collate) {
  const auto n = static_cast<std::size_t>(std::max(1, copies));
  std::vector<std::string> out;
  out.reserve(pageFiles.size() * n);
  if (collate) {
    for (std::size_t k = 0; k < n; ++k) out.insert(out.end(), pageFiles.begin(), pageFiles.end());
  } else {
    for (const std::string& p : pageFiles) out.insert(out.end(), n, p);
  }
  return out;
}

bool pagesToPdf(const std::vector<std::string>& pageFiles, const std::string& pdfPath, const PdfInfo& info,
                std::string* error) {
  if (pageFiles.empty()) {
    if (error) *error = "there are no pages to put in " + pdfPath;
    return false;
  }
  PdfWriter pdf(pdfPath, info);
  for (const std::string& path : pageFiles) {
    Page page;
    if (!readPageFile(path, page, error)) return false;
    if (!pdf.addPage(page)) break;
  }
  if (pdf.ok() && pdf.finish()) return true;
  if (error) *error = pdf.error();
  return false;
}

}  // namespace crv::report
