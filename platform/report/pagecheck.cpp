#include "platform/report/pagecheck.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/report/render.h"

namespace crv::report {

namespace {

// Where a text's letters fall: its lines placed as the renderer places them, cut to its box.
struct Ink {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Widths are measured rounded up and placed in points: a text this much wider than its box
// still prints whole.
constexpr int32_t Slack = 3;

std::string inches(int32_t mils) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f in", mils / 1000.0);
  return b;
}

// The page count of the group is filled in when the group closes: measured as two digits.
std::string measurable(const std::string& text) {
  std::string out = text;
  for (std::size_t at; (at = out.find("?PP?")) != std::string::npos;) out.replace(at, 4, "99");
  return out;
}

// The lines of a text that print something: a line break after the last adds none.
int32_t printingLines(const std::string& text, bool wrapped, int32_t lines) {
  if (wrapped) return lines;
  const std::size_t last = text.find_last_not_of(" \r\n");
  if (last == std::string::npos) return 0;
  return static_cast<int32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(last), '\n') + 1);
}

// A rule as the page draws it: across (y0 == y1) or down (x0 == x1).
struct Rule {
  std::size_t item = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// How far a rule may reach into a line's letters, or a line into another's, before a reader
// sees the two drawn over each other.
constexpr int32_t Graze = 8;

// The height of a capital (and a figure) of the font: a rule through a line's letters runs
// between the capitals' tops and the baseline; one under the baseline grazes only the tails.
int32_t capHeight(const Font& font) { return static_cast<int32_t>(font.size * 1000.0 / 72.0 * 0.7); }

struct Checker {
  const Page& page;
  TextMeasure& measure;
  int32_t edge;  // the strip the printer leaves at each edge
  std::vector<PageFault> faults;
  std::vector<Ink> ink;  // per item; empty for anything but a text that prints
  // Per item, where each of a text's lines prints its letters: from the capitals' tops to
  // the baseline, as wide as the line's own characters, cut to the text's box.
  std::vector<std::vector<Ink>> letters;
  std::vector<Rule> rules;

  void fault(std::size_t item, std::string reason) { faults.push_back(PageFault{item, std::move(reason)}); }

  void within(std::size_t item, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t w = page.width, h = page.height;
    if (x0 < 0 || y0 < 0 || x1 > w || y1 > h) {
      fault(item, "outside the page (" + inches(x0) + ", " + inches(y0) + " to " + inches(x1) + ", " + inches(y1) +
                      " on a page " + inches(w) + " by " + inches(h) + ")");
    } else if (x0 < edge || y0 < edge || x1 > w - edge || y1 > h - edge) {
      fault(item, "outside the printable area (" + inches(x0) + ", " + inches(y0) + " to " + inches(x1) + ", " +
                      inches(y1) + "; the printer leaves " + inches(edge) + " at each edge)");
    }
  }

  void text(std::size_t i, const TextItem& t) {
    if (t.text.empty()) {
      if (t.background && t.box.w > 0 && t.box.h > 0) within(i, t.box.x, t.box.y, t.box.x + t.box.w, t.box.y + t.box.h);
      return;
    }
    // Cut before it reached the page: the reader sees a whole-looking word that is not.
    if (t.cut) fault(i, "cut short by its picture: the value had more characters than it prints");
    const std::string text = measurable(t.text);
    const int32_t lh = measure.lineHeight(t.font);
    const bool wrap = t.wrap && t.box.w > 0;
    const int32_t lw = wrap ? std::min(measure.width(t.font, text), t.box.w) : measure.width(t.font, text);
    const int32_t lines = wrap ? static_cast<int32_t>(measure.breakLines(t.font, text, t.box.w).size())
                               : static_cast<int32_t>(std::count(text.begin(), text.end(), '\n') + 1);
    // A wrapped text is as high as the renderer lays it out: its lines' heights summed before
    // rounding, a little less than whole line heights.
    const int32_t th = wrap ? std::max(lh, measure.height(t.font, text, t.box.w)) : lines * lh;
    const int32_t off = t.alignOffset;
    const Rect& b = t.box;
    int32_t x = b.x;
    if (wrap) {
      x += (t.align == HAlign::Right || t.align == HAlign::Decimal) ? -off : off;
    } else {
      switch (t.align) {
        case HAlign::Left: x = b.x + off; break;
        case HAlign::Right: x = b.x + b.w - off - lw; break;
        case HAlign::Centre: x = b.x + (b.w - lw) / 2 + off; break;
        case HAlign::Decimal: {
          const std::size_t dot = text.find('.'), nl = text.find('\n');
          const int32_t point = dot != std::string::npos && dot < nl ? measure.width(t.font, text.substr(0, dot)) : lw;
          x = b.x + b.w - off - point;
          break;
        }
      }
    }
    int32_t y = b.y;
    if (b.h > 0 && t.valign == VAlign::Centre) y = b.y + (b.h - th) / 2;
    if (b.h > 0 && t.valign == VAlign::Bottom) y = b.y + b.h - th;
    Ink k{x, y, x + lw, y + th};
    // The blanks a picture pads a figure with print nothing: a right-justified number's leading
    // blanks neither run into the caption before it nor spill out of its box.
    if (!wrap && lines == 1) {
      const std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
      if (first == std::string::npos) return;
      if (first > 0) k.x0 += measure.width(t.font, text.substr(0, first));
      if (last + 1 < text.size()) k.x1 -= measure.width(t.font, text.substr(last + 1));
    }
    if (b.w > 0) {
      if (!wrap && (k.x0 < b.x - Slack || k.x1 > b.x + b.w + Slack))
        fault(i, "clipped: " + inches(k.x1 - k.x0) + " of text in a box " + inches(b.w) + " wide");
      k.x0 = std::max(k.x0, b.x), k.x1 = std::min(k.x1, b.x + b.w);
    }
    if (b.h > 0) {
      if (b.h + Slack < lh)
        fault(i, "cut at the foot: a box " + inches(b.h) + " high for a font " + inches(lh) + " high");
      // A text of several lines, wrapped or broken where it says, in a box that holds fewer:
      // the lines past the box show only the tops of their letters, or nothing.
      else if (const int32_t shown = printingLines(text, wrap, lines), need = wrap ? th : shown * lh;
               shown > 1 && b.h + Slack < need)
        fault(i, "cut at the foot: " + std::to_string(shown) + " lines need " + inches(need) + " in a box " +
                     inches(b.h) + " high");
      k.y0 = std::max(k.y0, b.y), k.y1 = std::min(k.y1, b.y + b.h);
    }
    if (k.empty()) return;
    within(i, k.x0, k.y0, k.x1, k.y1);
    ink[i] = k;
    // White letters without a background print nothing a rule or a text could cross.
    if (t.font.colour == White && !t.background) return;
    std::vector<std::string> rows;
    if (wrap) {
      rows = measure.breakLines(t.font, text, b.w);
    } else {
      for (std::size_t from = 0;;) {
        const std::size_t nl = text.find('\n', from);
        rows.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
      }
    }
    const int32_t top = measure.ascent(t.font) - capHeight(t.font), base = measure.ascent(t.font);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string& row = rows[r];
      const std::size_t first = row.find_first_not_of(' '), last = row.find_last_not_of(' ');
      if (first == std::string::npos) continue;
      const int32_t rw = measure.width(t.font, row);
      int32_t rx = x;
      if (wrap || lines > 1) {
        const int32_t room = wrap ? b.w : lw;
        if (t.align == HAlign::Right || t.align == HAlign::Decimal) rx = x + room - rw;
        if (t.align == HAlign::Centre) rx = x + (room - rw) / 2;
      }
      Ink l{rx, y + static_cast<int32_t>(r) * lh + top, rx + rw, y + static_cast<int32_t>(r) * lh + base};
      if (first > 0) l.x0 += measure.width(t.font, row.substr(0, first));
      if (last + 1 < row.size()) l.x1 -= measure.width(t.font, row.substr(last + 1));
      l.x0 = std::max(l.x0, k.x0), l.x1 = std::min(l.x1, k.x1);
      l.y0 = std::max(l.y0, k.y0), l.y1 = std::min(l.y1, k.y1);
      if (!l.empty()) letters[i].push_back(l);
    }
  }

  void line(std::size_t i, const LineItem& l) {
    if (l.x1 != l.x2 && l.y1 != l.y2 && !l.slanted)
      fault(i, "a rule neither horizontal nor vertical (" + inches(l.x1) + ", " + inches(l.y1) + " to " + inches(l.x2) +
                   ", " + inches(l.y2) + ")");
    if (l.pen.style == PenStyle::None) return;
    within(i, std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2), std::max(l.y1, l.y2));
    if ((l.x1 == l.x2 || l.y1 == l.y2) && l.pen.colour != White)
      rules.push_back(Rule{i, std::min(l.x1, l.x2), std::min(l.y1, l.y2), std::max(l.x1, l.x2), std::max(l.y1, l.y2)});
  }

  void area(std::size_t i, const Rect& r) {
    if (r.w > 0 && r.h > 0) within(i, r.x, r.y, r.x + r.w, r.y + r.h);
  }

  // A box's four sides are rules of the page: a frame's, a cell's, a bar's edge.
  void box(std::size_t i, const BoxItem& b) {
    area(i, b.box);
    if (b.box.w <= 0 || b.box.h <= 0 || b.pen.style == PenStyle::None) return;
    const Rect& r = b.box;
    if (b.pen.colour == White && (!b.fill || *b.fill == White)) return;
    rules.push_back(Rule{i, r.x, r.y, r.x + r.w, r.y});
    rules.push_back(Rule{i, r.x, r.y + r.h, r.x + r.w, r.y + r.h});
    rules.push_back(Rule{i, r.x, r.y, r.x, r.y + r.h});
    rules.push_back(Rule{i, r.x + r.w, r.y, r.x + r.w, r.y + r.h});
  }

  // A text whose letters a rule runs through: a value that left its cell, a caption on its
  // frame. A rule under the baseline (an underline, a total's rule) grazes only the tails of
  // letters and is no fault; a text with a background paints over the rule.
  // A rule down that stops inside a line (a box's side run on into the text below it) strikes
  // the tall letters, and the accents over capitals, above the capitals' tops: "Hi|lltop". The
  // line reaches from the font's ascent above its baseline down to the baseline.
  void crossings() {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      if (letters[i].empty()) continue;
      const TextItem& t = std::get<TextItem>(page.items[i]);
      if (t.background) continue;
      const int32_t ascent = measure.ascent(t.font);
      for (const Rule& r : rules) {
        bool crossed = false, ends = false;
        for (const Ink& l : letters[i]) {
          if (r.y0 == r.y1) {  // across
            crossed = r.y0 > l.y0 + Graze && r.y0 < l.y1 - Graze / 2 && std::min(r.x1, l.x1) - std::max(r.x0, l.x0) > Graze;
          } else if (r.x0 > l.x0 + Graze && r.x0 < l.x1 - Graze) {  // down, within the line's letters
            const int32_t shared = std::min(r.y1, l.y1) - std::max(r.y0, l.y0);
            crossed = shared * 3 > l.y1 - l.y0;
            const int32_t top = l.y1 - ascent;
            ends = !crossed && ((r.y1 > top + Slack && r.y1 < l.y1) || (r.y0 > top && r.y0 < l.y1 - Slack));
          }
          if (crossed || ends) break;
        }
        if (!crossed && !ends) continue;
        const char* kind = std::holds_alternative<BoxItem>(page.items[r.item]) ? "the side of box " : "rule ";
        fault(i, std::string(crossed ? "crossed by " : "struck by the end of ") + kind + std::to_string(r.item) + " (" +
                     inches(r.x0) + ", " + inches(r.y0) + " to " + inches(r.x1) + ", " + inches(r.y1) + ")");
        break;
      }
    }
  }

  // Texts of different bands (a value and the drawn form's caption, two bands laid over each
  // other) whose letters print over each other. Texts merely close are the bands' own affair.
  void overprints(std::span<const BandItems> bands) {
    if (bands.empty()) return;
    std::vector<std::size_t> bandOf(letters.size(), SIZE_MAX);
    for (std::size_t n = 0; n < bands.size(); ++n)
      for (std::size_t i = bands[n].first; i < std::min(bands[n].end, letters.size()); ++i) bandOf[i] = n;
    for (std::size_t a = 0; a < letters.size(); ++a) {
      if (letters[a].empty()) continue;
      for (std::size_t b = a + 1; b < letters.size(); ++b) {
        if (letters[b].empty() || (bandOf[a] == bandOf[b] && bandOf[a] != SIZE_MAX)) continue;
        bool over = false;
        for (const Ink& p : letters[a]) {
          for (const Ink& q : letters[b]) {
            const int32_t shared = std::min(p.y1, q.y1) - std::max(p.y0, q.y0);
            const int32_t across = std::min(p.x1, q.x1) - std::max(p.x0, q.x0);
            if (shared * 3 > std::min(p.y1 - p.y0, q.y1 - q.y0) && across > Graze / 2) over = true;
          }
        }
        if (over) fault(b, "printed over item " + std::to_string(a) + " of another band");
      }
    }
  }

  // Two texts of one band printed over each other, or so close on one line that they read as
  // one word.
  void overlaps(const BandItems& band) {
    const std::size_t end = std::min(band.end, page.items.size());
    for (std::size_t a = band.first; a < end; ++a) {
      const Ink& p = ink[a];
      if (p.empty()) continue;
      for (std::size_t b = a + 1; b < end; ++b) {
        const Ink& q = ink[b];
        if (q.empty()) continue;
        const int32_t shared = std::min(p.y1, q.y1) - std::max(p.y0, q.y0);
        // Rows set a little tighter than the font's line height share a sliver: not a fault.
        if (shared * 3 <= std::min(p.y1 - p.y0, q.y1 - q.y0)) continue;
        const int32_t gap = std::max(p.x0, q.x0) - std::min(p.x1, q.x1);
        if (gap >= MinTextGap) continue;
        fault(b, gap < 0 ? "printed over item " + std::to_string(a) + " of the same band"
                         : "runs into item " + std::to_string(a) + " of the same band (" + inches(gap) + " apart)");
      }
    }
  }
};

}  // namespace

int32_t unprintableMargin(Media media) {
  switch (media) {
    case Media::Sheet: return UnprintableMargin;
    case Media::Roll: return RollUnprintableMargin;
    case Media::Continuous: return 0;
  }
  return UnprintableMargin;
}

std::vector<PageFault> checkPage(const Page& page, TextMeasure& measure, std::span<const BandItems> bands,
                                 Media media) {
  Checker c{page, measure, unprintableMargin(media), {}, std::vector<Ink>(page.items.size()),
            std::vector<std::vector<Ink>>(page.items.size()), {}};
  for (std::size_t i = 0; i < page.items.size(); ++i) {
    const Item& item = page.items[i];
    if (const auto* t = std::get_if<TextItem>(&item)) {
      c.text(i, *t);
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      c.line(i, *l);
    } else if (const auto* b = std::get_if<BoxItem>(&item)) {
      c.box(i, *b);
    } else if (const auto* e = std::get_if<EllipseItem>(&item)) {
      c.area(i, e->box);
    } else if (const auto* im = std::get_if<ImageItem>(&item)) {
      c.area(i, im->box);
    } else if (const auto* k = std::get_if<CheckItem>(&item)) {
      c.area(i, k->box);
    }
  }
  for (const BandItems& band : bands) c.overlaps(band);
  c.crossings();
  c.overprints(bands);
  std::stable_sort(c.faults.begin(), c.faults.end(),
                   [](const PageFault& a, const PageFault& b) { return a.item < b.item; });
  return std::move(c.faults);
}

std::string describeFault(const Page& page, const PageFault& fault) {
  std::string what = "item " + std::to_string(fault.item);
  if (fault.item < page.items.size()) {
    const Item& item = page.items[fault.item];
    if (const auto* t = std::get_if<TextItem>(&item)) {
      std::string shown = t->text.substr(0, 60);
      std::replace(shown.begin(), shown.end(), '\n', ' ');
      what += " (text \"" + shown + "\" at " + inches(t->box.x) + ", " + inches(t->box.y) + ")";
    } else if (std::holds_alternative<LineItem>(item)) {
      what += " (line)";
    } else if (std::holds_alternative<BoxItem>(item)) {
      what += " (box)";
    } else if (std::holds_alternative<ImageItem>(item)) {
      what += " (picture)";
    } else {
      what += " (shape)";
    }
  }
  return what + ": " + fault.reason;
}

std::vector<std::string> pageFaultLines(const Page& page, Media media) {
  TextMeasure measure;
  const BandItems whole{0, page.items.size()};
  std::vector<std::string> out;
  for (const PageFault& f : checkPage(page, measure, std::span(&whole, 1), media)) out.push_back(describeFault(page, f));
  return out;
}

std::string columnFault(const TextItem& heading, const TextItem& figure, TextMeasure& measure) {
  Page both;
  both.add(heading);
  both.add(figure);
  Checker c{both, measure, 0, {}, std::vector<Ink>(2), std::vector<std::vector<Ink>>(2), {}};
  c.text(0, heading);
  c.text(1, figure);
  const Ink &h = c.ink[0], &f = c.ink[1];
  const std::string shown = "\"" + figure.text + "\" under \"" + heading.text + "\": ";
  if (h.empty() || f.empty()) return shown + "one of them prints nothing";
  if (f.y0 + Slack < h.y1) return shown + "the figure does not print below its heading";
  int32_t apart = 0;
  const char* edge = "";
  switch (heading.align) {
    case HAlign::Left: apart = f.x0 - h.x0, edge = "starts"; break;
    case HAlign::Centre: apart = (f.x0 + f.x1) / 2 - (h.x0 + h.x1) / 2, edge = "centres"; break;
    case HAlign::Right:
    case HAlign::Decimal: apart = f.x1 - h.x1, edge = "ends"; break;
  }
  // A column's figures may differ by a padded digit (" 3/07/26" under "12/07/26").
  if (std::abs(apart) <= std::max(MinTextGap, measure.width(figure.font, "0"))) return {};
  return shown + "it " + edge + " " + inches(std::abs(apart)) + (apart < 0 ? " left" : " right") + " of where the heading " +
         edge;
}

namespace {
std::atomic<int> checkSwitch{-1};  // -1: not read yet
}

bool pageCheckEnabled() {
  int on = checkSwitch.load(std::memory_order_relaxed);
  if (on < 0) {
    const char* v = std::getenv("CRV_PAGE_CHECK");
    on = v && *v && std::string_view(v) != "0" ? 1 : 0;
    int unread = -1;
    if (!checkSwitch.compare_exchange_strong(unread, on)) on = unread;
  }
  return on == 1;
}

void setPageCheck(bool on) { checkSwitch.store(on ? 1 : 0); }

void reportPageFaults(std::string_view where, const Page& page, std::span<const PageFault> faults) {
  if (faults.empty()) return;
  std::string message = "page check: " + std::string(where) + ":";
  constexpr std::size_t Told = 12;  // a page of faults is told by its first few
  for (std::size_t i = 0; i < faults.size() && i < Told; ++i) message += "\n  " + describeFault(page, faults[i]);
  if (faults.size() > Told) message += "\n  and " + std::to_string(faults.size() - Told) + " more";
  if (crv_page_check_failed) {
    crv_page_check_failed(message.c_str());
    return;
  }
  static std::mutex m;
  std::lock_guard lock(m);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace crv::report
