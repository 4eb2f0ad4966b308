#pragma once
// Drawing pages: one routine draws a page for the previewer (PNG) and for files (PDF), and
// the same text engine measures text for the layout, so what is measured is what prints.
// Units are thousandths of an inch, as in the page file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/pagefile.h"

namespace crv::report {

// The installed family that stands in for a report font: Arial → Liberation Sans,
// Arial Narrow → Liberation Sans Narrow, Times New Roman → Liberation Serif,
// Courier New → Liberation Mono, the Liberation and DejaVu families as they are,
// anything else → DejaVu Sans. Names compare without regard to case. Two hand-lettered faces
// of the invoice layouts have stand-ins chosen for their look: Lucida Calligraphy → DejaVu
// Serif drawn italic (a script-like serif), Technical (draughtsman's lettering) → Liberation
// Sans Narrow.
std::string mapFontFamily(std::string_view family);
// The stand-in of `family` is drawn italic whatever the font asks (Lucida Calligraphy).
bool drawnItalic(std::string_view family);

// Text metrics as the renderer lays text out; all answers in thousandths of an inch,
// rounded up so that a box of the measured size holds the text. One object per thread.
class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // Width of the text on one line (the widest line when it holds "\n").
  int32_t width(const Font& font, std::string_view text);
  // How far each start of a one-line text reaches within the whole line: `out[i]` the width
  // of the characters before byte i, for i a character boundary (and the text's size). A
  // guide only: a start printed alone may differ by the kerning with the character after it;
  // the last, the whole text's, is its width as width() gives it.
  // False (and `out` empty) when the text is not one the guide is known for.
  bool startWidths(const Font& font, std::string_view text, std::vector<int32_t>& out);
  // The width of the text's first `end` bytes followed by `ending` (a shortened text's "…"),
  // as width() gives it. Right after startWidths() of the same font and text, the line's
  // own shaping serves up to a point before the cut where it may be joined to other text,
  // and only the rest is shaped.
  int32_t startWidth(const Font& font, std::string_view text, std::size_t end, std::string_view ending);
  // Whether the text surely fits on one line `width` wide, told without shaping it: a line
  // of printable ASCII characters whose own advances, added up with an eighth more for
  // kerning, are no wider. False says only that it may not fit.
  bool surelyFits(const Font& font, std::string_view text, int32_t width);
  // Height of one line of the font; a wrapped text of n lines is n line heights high.
  int32_t lineHeight(const Font& font);
  // Distance from a line's top to its baseline.
  int32_t ascent(const Font& font);
  // The text broken into the lines it prints as in a box `width` wide (words are kept
  // whole where they fit, a word wider than the box is broken; width 0: only at "\n").
  // "\n" always breaks. Each line is a piece of the text without its line break.
  std::vector<std::string> breakLines(const Font& font, std::string_view text, int32_t width);
  // Height of the text wrapped within `width` (0: not wrapped).
  int32_t height(const Font& font, std::string_view text, int32_t width);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// PNG pixels for a page at a zoom: zoom 1.0 is 96 pixels to the inch.
struct PixelSize {
  int width = 0, height = 0;
};
PixelSize pngSize(const Page& page, double zoom);

// A page drawn on white, as a PNG file or as the bytes of one. Refused (false, or no bytes)
// with a reason when the zoom is not above 0, the picture would be larger than 32767
// pixels a side, or the file cannot be written.
bool renderPng(const Page& page, double zoom, const std::string& path, std::string* error = nullptr);
std::string renderPng(const Page& page, double zoom, std::string* error = nullptr);

// Document information of a PDF; empty entries are left out.
struct PdfInfo {
  std::string title{}, author{}, subject{}, keywords{}, creator{};
};

// Writes pages into one PDF as they come: page content goes to disk at each page, so
// memory does not grow with the page count. Text is real text in embedded font subsets.
// The file is written beside the target under a temporary name and takes its name only at
// a successful finish(); a writer destroyed without finish(), or a finish() that fails,
// leaves nothing (an existing file of that name stays as it was).
class PdfWriter {
 public:
  explicit PdfWriter(std::string path, PdfInfo info = {});
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  // A moved-from writer may only be destroyed or assigned to.
  PdfWriter(PdfWriter&&) noexcept;
  PdfWriter& operator=(PdfWriter&&) noexcept;

  // False once anything failed; error() tells what.
  bool ok() const;
  const std::string& error() const;
  // Takes effect for the whole document; allowed until finish().
  void setInfo(const PdfInfo& info);
  // Each page has its own size and may differ from the one before.
  bool addPage(const Page& page);
  int pageCount() const;
  // A document without pages is refused.
  bool finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crv::report
