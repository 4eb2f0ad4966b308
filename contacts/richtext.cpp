#include "contacts/richtext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/report/pagecheck.h"
#include "platform/report/render.h"

namespace crv::cm::richtext {
namespace {

// Groups nested deeper than this share the state of the deepest one kept: no letter nests
// so deep, and a text of nothing but "{" then costs no more memory than its length allows.
constexpr std::size_t kMaxGroupDepth = 256;

// A word is measured in pieces of at most this many bytes (and so are long runs of blanks):
// the text measure's work grows faster than the text it is given, so a word of a megabyte
// measured whole would take minutes.
constexpr std::size_t kMeasureBytes = 64;

void appendUtf8(std::string& out, std::uint32_t cp) {
  // What is not a character (a surrogate, a number past the last plane) prints as the
  // replacement character rather than as bytes that are not UTF-8.
  if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the well-formed UTF-8 character at `at` (no overlong form, no surrogate,
// nothing past U+10FFFF); 0 when the bytes there are not one.
std::size_t utf8Length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char c = byte(0);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (at + len > s.size() || byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return len;
}

// Letters written on Windows carry their accented characters as code page 1252 bytes.
std::uint32_t fromCp1252(unsigned char c) {
  static constexpr std::array<std::uint16_t, 32> high{
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

enum class Dest : std::uint8_t { Body, FontTable, ColourTable, Skip };

struct State {
  Dest dest = Dest::Body;
  int fontIndex = -1;  // -1: the document's default font
  double size = 12;
  bool bold = false, italic = false, underline = false;
  int colourIndex = 0;
  int highlightIndex = 0;  // the colour behind the text; 0 none
  Align align = Align::Left;
  long indent = 0;  // twips
  int unicodeSkip = 1;
};

// Destinations whose content is never printed text.
const std::set<std::string, std::less<>>& skippedDestinations() {
  static const std::set<std::string, std::less<>> names{
      "stylesheet", "info",      "pict",        "header",     "headerl",     "headerr",  "headerf",
      "footer",     "footerl",   "footerr",     "footerf",    "listtable",   "listoverridetable",
      "object",     "themedata", "rsidtbl",     "generator",  "xmlnstbl",    "latentstyles",
      "datastore",  "fldinst",   "filetbl",     "revtbl",     "colorschememapping", "footnote",
      "bkmkstart",  "bkmkend",   "nonshppict",  "shp",        "template",    "userprops"};
  return names;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Document run() {
    stack_.push_back(State{});
    pos_ = 5;  // past "{\rtf"
    readParameterAfterWord();
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '{') {
        if (stack_.size() < kMaxGroupDepth) {
          stack_.push_back(stack_.back());
        } else {
          ++unkeptGroups_;
        }
        groupStart_ = true;
        continue;
      }
      if (c == '}') {
        if (unkeptGroups_ > 0) {
          --unkeptGroups_;
          groupStart_ = false;
          continue;
        }
        // Text after the last paragraph mark is a paragraph of its own.
        if (stack_.size() == 1 && !current_.runs.empty()) endParagraph();
        closeGroup();
        if (stack_.empty()) break;
        continue;
      }
      bool first = groupStart_;
      groupStart_ = false;
      if (c == '\\') {
        controlWord(first);
      } else if (c == '\r' || c == '\n') {
        // line ends in RTF source are not text
      } else {
        text(static_cast<unsigned char>(c));
      }
    }
    if (!stack_.empty() && !current_.runs.empty()) endParagraph();
    return std::move(doc_);
  }

 private:
  State& st() { return stack_.back(); }

  void readParameterAfterWord() {
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  void closeGroup() {
    State closing = stack_.back();
    stack_.pop_back();
    if (closing.dest == Dest::FontTable && !fontName_.empty()) commitFont();
    groupStart_ = false;
  }

  void commitFont() {
    std::string name = fontName_;
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    if (!name.empty()) fonts_[tableFont_] = name;
    fontName_.clear();
  }

  void controlWord(bool firstInGroup) {
    if (pos_ >= text_.size()) return;
    char c = text_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          text(static_cast<unsigned char>(c));
          break;
        case '~':
          codePoint(0x00A0);
          break;
        case '_':
          codePoint('-');
          break;
        case '\'': {
          if (pos_ + 2 <= text_.size()) {
            std::string hex(text_.substr(pos_, 2));
            pos_ += 2;
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) byteChar(static_cast<unsigned char>(v));
          }
          break;
        }
        case '*':
          if (firstInGroup) st().dest = Dest::Skip;
          break;
        case '\r':
        case '\n':
          if (st().dest == Dest::Body) endParagraph();
          break;
        default:
          break;  // "\-" (optional hyphen) and the like print nothing
      }
      return;
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    std::string_view word = text_.substr(start, pos_ - start);
    std::optional<long> param;
    std::size_t numStart = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ > numStart && !(pos_ == numStart + 1 && text_[numStart] == '-')) {
      param = std::strtol(std::string(text_.substr(numStart, pos_ - numStart)).c_str(), nullptr, 10);
    } else {
      pos_ = numStart;
    }
    if (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    apply(word, param, firstInGroup);
  }

  void apply(std::string_view word, std::optional<long> param, bool firstInGroup) {
    State& s = st();
    if (firstInGroup) {
      if (word == "fonttbl") {
        s.dest = Dest::FontTable;
        return;
      }
      if (word == "colortbl") {
        s.dest = Dest::ColourTable;
        return;
      }
      if (skippedDestinations().contains(word)) {
        s.dest = Dest::Skip;
        return;
      }
    }
    if (s.dest == Dest::Skip) return;
    long n = param.value_or(1);
    if (s.dest == Dest::FontTable) {
      if (word == "f") {
        if (!fontName_.empty()) commitFont();
        tableFont_ = static_cast<int>(n);
      }
      return;
    }
    if (s.dest == Dest::ColourTable) {
      auto channel = static_cast<std::uint32_t>(std::clamp(n, 0L, 255L));
      if (word == "red") colour_ = (colour_ & 0x00FFFF) | (channel << 16);
      if (word == "green") colour_ = (colour_ & 0xFF00FF) | (channel << 8);
      if (word == "blue") colour_ = (colour_ & 0xFFFF00) | channel;
      return;
    }
    if (word == "par") {
      endParagraph();
    } else if (word == "line") {
      text('\n');
    } else if (word == "tab") {
      for (int i = 0; i < 4; ++i) text(' ');
    } else if (word == "pard") {
      s.align = Align::Left;
      s.indent = 0;
    } else if (word == "li") {
      s.indent = std::clamp(n, 0L, 14400L);
    } else if (word == "plain") {
      s.fontIndex = -1, s.size = 12, s.bold = s.italic = s.underline = false, s.colourIndex = 0;
      s.highlightIndex = 0;
    } else if (word == "b") {
      s.bold = n != 0;
    } else if (word == "i") {
      s.italic = n != 0;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash") {
      s.underline = n != 0;
    } else if (word == "ulnone") {
      s.underline = false;
    } else if (word == "f") {
      s.fontIndex = static_cast<int>(n);
    } else if (word == "fs") {
      // No face is drawn larger than 1638 points (what letter editors offer at most).
      if (n > 0) s.size = static_cast<double>(std::min(n, 3276L)) / 2;
    } else if (word == "cf") {
      s.colourIndex = static_cast<int>(n);
    } else if (word == "highlight" || word == "cb") {
      s.highlightIndex = static_cast<int>(n);
    } else if (word == "ql") {
      s.align = Align::Left;
    } else if (word == "qc") {
      s.align = Align::Centre;
    } else if (word == "qr") {
      s.align = Align::Right;
    } else if (word == "qj") {
      s.align = Align::Justify;
    } else if (word == "deff") {
      defaultFont_ = static_cast<int>(n);
    } else if (word == "uc") {
      s.unicodeSkip = static_cast<int>(std::max(0L, n));
    } else if (word == "u" && param) {
      long v = *param < 0 ? *param + 65536 : *param;
      codePoint(static_cast<std::uint32_t>(v));
      skipFallback(s.unicodeSkip);
    } else if (word == "emdash") {
      codePoint(0x2014);
    } else if (word == "endash") {
      codePoint(0x2013);
    } else if (word == "bullet") {
      codePoint(0x2022);
    } else if (word == "lquote") {
      codePoint(0x2018);
    } else if (word == "rquote") {
      codePoint(0x2019);
    } else if (word == "ldblquote") {
      codePoint(0x201C);
    } else if (word == "rdblquote") {
      codePoint(0x201D);
    }
  }

  // The characters standing in for a \u character in readers that lack it.
  void skipFallback(int count) {
    while (count > 0 && pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '{' || c == '}') return;
      if (c == '\\') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          pos_ += 4;
        } else {
          return;  // a control word ends the fallback early
        }
      } else {
        ++pos_;
      }
      --count;
    }
  }

  report::Font font() {
    const State& s = st();
    report::Font f;
    int index = s.fontIndex >= 0 ? s.fontIndex : defaultFont_;
    auto found = fonts_.find(index);
    f.family = found != fonts_.end() ? found->second : std::string(kDefaultFamily);
    f.size = s.size;
    f.bold = s.bold;
    f.italic = s.italic;
    f.underline = s.underline;
    f.colour = s.colourIndex > 0 && static_cast<std::size_t>(s.colourIndex) < colours_.size()
                   ? colours_[static_cast<std::size_t>(s.colourIndex)]
                   : report::Black;
    return f;
  }

  void byteChar(unsigned char c) {
    if (st().dest == Dest::Body) {
      codePoint(fromCp1252(c));
    } else {
      text(c);
    }
  }

  void codePoint(std::uint32_t cp) {
    std::string utf8;
    appendUtf8(utf8, cp);
    for (char ch : utf8) append(ch);
  }

  void text(unsigned char c) {
    State& s = st();
    switch (s.dest) {
      case Dest::Skip:
        return;
      case Dest::FontTable:
        if (c == ';') {
          commitFont();
        } else {
          fontName_ += static_cast<char>(c);
        }
        return;
      case Dest::ColourTable:
        if (c == ';') {
          colours_.push_back(colour_);
          colour_ = 0;
        }
        return;
      case Dest::Body:
        break;
    }
    // Bytes above 127 typed straight into the text are taken as UTF-8 when they form it
    // and as code page 1252 otherwise.
    if (c >= 0x80) {
      const std::size_t start = pos_ - 1;
      const std::size_t len = utf8Length(text_, start);
      if (len > 0) {
        for (std::size_t k = 0; k < len; ++k) append(text_[start + k]);
        pos_ = start + len;
      } else {
        codePoint(fromCp1252(c));
      }
      return;
    }
    append(static_cast<char>(c));
  }

  void append(char c) {
    report::Font f = font();
    current_.align = st().align;
    current_.indent = static_cast<std::int32_t>(st().indent * 1000 / 1440);
    const int h = st().highlightIndex;
    std::optional<std::uint32_t> highlight;
    if (h > 0 && static_cast<std::size_t>(h) < colours_.size()) highlight = colours_[static_cast<std::size_t>(h)];
    if (current_.runs.empty() || !(current_.runs.back().font == f) || current_.runs.back().highlight != highlight)
      current_.runs.push_back(Run{{}, f, highlight});
    current_.runs.back().text += c;
  }

  void endParagraph() {
    current_.align = st().align;
    current_.indent = static_cast<std::int32_t>(st().indent * 1000 / 1440);
    current_.mark = font();
    doc_.paragraphs.push_back(std::move(current_));
    current_ = Paragraph{};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool groupStart_ = false;
  std::vector<State> stack_;
  std::size_t unkeptGroups_ = 0;  // groups opened past kMaxGroupDepth, not yet closed
  std::map<int, std::string> fonts_;
  int tableFont_ = 0;
  std::string fontName_;
  std::vector<std::uint32_t> colours_;
  std::uint32_t colour_ = 0;
  int defaultFont_ = 0;
  Paragraph current_;
  Document doc_;
};

Document readPlain(std::string_view text) {
  Document doc;
  report::Font f;
  f.family = kDefaultFamily;
  f.size = kDefaultSize;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Paragraph p;
    p.mark = f;
    if (!line.empty()) p.runs.push_back(Run{std::string(line), f, std::nullopt});
    doc.paragraphs.push_back(std::move(p));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (!doc.paragraphs.empty() && doc.paragraphs.back().runs.empty()) doc.paragraphs.pop_back();
  return doc;
}

}  // namespace

std::string Document::plainText() const {
  std::string out;
  for (const Paragraph& p : paragraphs) {
    for (const Run& r : p.runs) out += r.text;
    out += '\n';
  }
  return out;
}

Document read(std::string_view rtf) {
  std::size_t lead = rtf.find_first_not_of(" \t\r\n");
  if (lead == std::string_view::npos || rtf.substr(lead, 5) != "{\\rtf") return readPlain(rtf);
  return Reader(rtf.substr(lead)).run();
}

std::string lineBreaksToParagraphs(std::string_view rtf) {
  std::string out;
  out.reserve(rtf.size() + 16);
  std::size_t i = 0;
  while (i < rtf.size()) {
    char c = rtf[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // A backslash starts a control word or symbol; take it whole so that an escaped
    // backslash is never read as the start of "\line".
    std::size_t j = i + 1;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    if (j == i + 1) {
      out.append(rtf.substr(i, std::min<std::size_t>(2, rtf.size() - i)));
      i += 2;
      continue;
    }
    std::string_view word = rtf.substr(i + 1, j - i - 1);
    bool hasParam = j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-');
    if (word == "line" && !hasParam) {
      out += "\\par\r\n";
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      i = j;
      continue;
    }
    out.append(rtf.substr(i, j - i));
    i = j;
  }
  return out;
}

namespace {

struct Piece {
  std::optional<std::uint32_t> highlight;
  std::string text;  // a word and the blanks after it
  report::Font font;
  std::int32_t width = 0;       // with the blanks
  std::int32_t inkWidth = 0;    // without them
};

struct Line {
  std::vector<Piece> pieces;
  bool empty() const { return pieces.empty(); }
};

}  // namespace

report::Rect textArea(const PageFrame& frame) {
  const std::int32_t minWidth = 1000;
  // No margin is narrower than the strip a sheet printer leaves at the paper's edge.
  const std::int32_t strip = report::UnprintableMargin;
  const std::int32_t left = std::clamp(frame.left, strip, std::max(strip, frame.width - minWidth - strip));
  const std::int32_t avail = std::max(minWidth, frame.width - left - std::max(strip, frame.right));
  const std::int32_t top = std::clamp(frame.top, strip, std::max(strip, frame.height - 500 - strip));
  const std::int32_t bottomEdge = std::max(top + 500, frame.height - std::max(strip, frame.bottom));
  return report::Rect{left, top, avail, bottomEdge - top};
}

std::vector<report::Page> layout(const Document& doc, const PageFrame& frame) {
  report::TextMeasure measure;
  const report::Rect area = textArea(frame);
  const std::int32_t left = area.x, avail = area.w, top = area.y, bottomEdge = area.y + area.h;

  std::vector<report::Page> pages;
  pages.emplace_back();
  pages.back().width = frame.width;
  pages.back().height = frame.height;
  std::int32_t y = top;

  auto newPage = [&] {
    report::Page page;
    page.width = frame.width;
    page.height = frame.height;
    pages.push_back(std::move(page));
    y = top;
  };

  auto placeLine = [&](const Line& line, const report::Font& markFont, Align align, std::int32_t indent) {
    std::int32_t height = 0, baseline = 0;
    if (line.empty()) {
      height = measure.lineHeight(markFont);
    }
    for (const Piece& p : line.pieces) {
      height = std::max(height, measure.lineHeight(p.font));
      baseline = std::max(baseline, measure.ascent(p.font));
    }
    if (y + height > bottomEdge && y > top) newPage();
    std::int32_t lineWidth = 0;
    for (std::size_t k = 0; k < line.pieces.size(); ++k)
      lineWidth += k + 1 == line.pieces.size() ? line.pieces[k].inkWidth : line.pieces[k].width;
    std::int32_t x = left + indent;
    if (align == Align::Centre) x += std::max(0, (avail - indent - lineWidth) / 2);
    if (align == Align::Right) x += std::max(0, avail - indent - lineWidth);
    // Pieces of one font (and highlight) next to each other print as one text. Punctuation
    // hard against the word before it ("Ms." then ", " from the template's own font, where a
    // merged value ends) is set in that word's font and printed with it: one word, one text.
    const auto punctuationOfWord = [&line](std::size_t m) {
      const std::string& before = line.pieces[m - 1].text;
      const std::string& own = line.pieces[m].text;
      if (before.empty() || before.back() == ' ' || own.empty() || own.front() == ' ') return false;
      const std::size_t end = own.find(' ');
      return std::all_of(own.begin(), end == std::string::npos ? own.end() : own.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; });
    };
    std::size_t k = 0;
    while (k < line.pieces.size()) {
      const report::Font& f = line.pieces[k].font;
      const std::optional<std::uint32_t> highlight = line.pieces[k].highlight;
      std::string text;
      std::int32_t width = 0;
      std::size_t m = k;
      for (; m < line.pieces.size() && line.pieces[m].highlight == highlight; ++m) {
        if (line.pieces[m].font == f) {
          width += line.pieces[m].width;
        } else if (m > k && punctuationOfWord(m)) {
          width += measure.width(f, line.pieces[m].text);
        } else {
          break;
        }
        text += line.pieces[m].text;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // A run that starts with blanks starts its text after them: the box holds the letters,
      // so the blank between two runs of different fonts stays a gap on the page.
      std::int32_t lead = 0;
      if (const std::size_t first = text.find_first_not_of(' '); first != 0 && first != std::string::npos) {
        lead = measure.width(f, text.substr(0, first));
        text.erase(0, first);
      }
      if (!text.empty()) {
        const std::int32_t inked = highlight ? measure.width(f, text) : 0;
        report::TextItem& item =
            pages.back().text(report::Rect{x + lead, y + baseline - measure.ascent(f), 0, 0}, f, std::move(text));
        item.wrap = false;
        if (highlight) {
          // The colour fills the text's own box: as wide as its letters, a line high.
          item.box.w = inked;
          item.box.h = measure.lineHeight(f);
          item.background = highlight;
        }
      }
      x += width;
      k = m;
    }
    y += height;
  };

  for (const Paragraph& para : doc.paragraphs) {
    // An indent leaves at least an inch to write in.
    const std::int32_t indent = std::clamp(para.indent, 0, std::max(0, avail - 1000));
    Line line;
    std::int32_t x = 0;
    bool placed = false;
    auto flush = [&] {
      placeLine(line, para.mark, para.align, indent);
      line = Line{};
      x = 0;
      placed = true;
    };
    const std::int32_t room = avail - indent;
    auto place = [&](const Run& run, std::string_view text, std::int32_t ink, std::int32_t width) {
      Piece piece;
      piece.text = std::string(text);
      piece.font = run.font;
      piece.highlight = run.highlight;
      piece.inkWidth = ink;
      piece.width = width;
      x += width;
      line.pieces.push_back(std::move(piece));
    };
    for (const Run& run : para.runs) {
      std::size_t i = 0;
      const std::string_view t = run.text;
      while (i < t.size()) {
        if (t[i] == '\n') {
          flush();
          ++i;
          continue;
        }
        std::size_t wordEnd = i;
        while (wordEnd < t.size() && t[wordEnd] != ' ' && t[wordEnd] != '\n') ++wordEnd;
        std::size_t end = wordEnd;
        while (end < t.size() && t[end] == ' ') ++end;
        // A blank run too long to measure at once: its first blanks go with the word, the
        // rest as pieces of blanks alone (they never start a line, and a line's last blanks
        // do not print).
        const std::size_t blanksEnd = std::min(end, wordEnd + kMeasureBytes);
        if (wordEnd - i <= kMeasureBytes) {
          const std::string_view word = t.substr(i, wordEnd - i);
          const std::int32_t ink = word.empty() ? 0 : measure.width(run.font, word);
          const std::int32_t width =
              blanksEnd > wordEnd ? measure.width(run.font, t.substr(i, blanksEnd - i)) : ink;
          if (!line.empty() && x + ink > room) flush();
          place(run, t.substr(i, blanksEnd - i), ink, width);
        } else {
          // A word too long to measure at once is measured in pieces. It starts a line of
          // its own when it fits one; one wider than the line is broken where the line is
          // full, as a letter editor breaks it.
          std::vector<std::pair<std::string_view, std::int32_t>> parts;
          std::int32_t whole = 0;
          for (std::size_t k = i; k < wordEnd;) {
            std::size_t stop = std::min(wordEnd, k + kMeasureBytes);
            while (stop < wordEnd && stop > k + 1 && (static_cast<unsigned char>(t[stop]) & 0xC0) == 0x80) --stop;
            const std::string_view part = t.substr(k, stop - k);
            parts.emplace_back(part, measure.width(run.font, part));
            whole = whole > std::numeric_limits<std::int32_t>::max() - parts.back().second
                        ? std::numeric_limits<std::int32_t>::max()
                        : whole + parts.back().second;
            k = stop;
          }
          if (!line.empty() && x + whole > room && whole <= room) flush();
          for (auto [part, width] : parts) {
            while (x + width > room) {
              // The longest head of the part that still fits the line (by halves: each
              // try is one short measure), the rest on the next line.
              std::size_t fits = 0, lo = 1, hi = part.size();
              std::int32_t fitsWidth = 0;
              while (lo <= hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                std::size_t cut = mid;
                while (cut > 0 && cut < part.size() && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
                if (cut == 0) {
                  lo = mid + 1;
                  continue;
                }
                const std::int32_t w = measure.width(run.font, part.substr(0, cut));
                if (x + w <= room) {
                  fits = cut, fitsWidth = w;
                  lo = mid + 1;
                } else {
                  hi = mid - 1;
                }
              }
              if (fits == 0) {
                if (!line.empty()) {
                  flush();
                  continue;
                }
                // Not one character fits an empty line: it has the line to itself.
                fits = std::max<std::size_t>(1, utf8Length(part, 0));
                fits = std::min(fits, part.size());
                fitsWidth = measure.width(run.font, part.substr(0, fits));
              }
              if (fits == part.size()) break;
              place(run, part.substr(0, fits), fitsWidth, fitsWidth);
              part.remove_prefix(fits);
              width = measure.width(run.font, part);
              flush();
            }
            place(run, part, width, width);
          }
          if (blanksEnd > wordEnd) {
            const std::string_view blanks = t.substr(wordEnd, blanksEnd - wordEnd);
            place(run, blanks, 0, measure.width(run.font, blanks));
          }
        }
        for (std::size_t k = blanksEnd; k < end; k += kMeasureBytes) {
          const std::string_view blanks = t.substr(k, std::min(kMeasureBytes, end - k));
          place(run, blanks, 0, measure.width(run.font, blanks));
        }
        i = end;
      }
    }
    if (!line.empty() || !placed) flush();
  }
  return pages;
}

std::optional<std::string> replaceAtCaret(std::string_view rtf, std::string_view insert) {
  const std::size_t start = rtf.find(kCaretStart);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = rtf.find(kCaretEnd, start);
  end = end == std::string_view::npos ? start + kCaretStart.size() : end + kCaretEnd.size();
  std::string out(rtf.substr(0, start));
  out += insert;
  out += rtf.substr(end);
  return withoutCaret(out);
}

std::string withoutCaret(std::string_view rtf) {
  std::string out(rtf);
  for (std::string_view mark : {kCaretStart, kCaretEnd})
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) out.erase(at, mark.size());
  return out;
}

}  // namespace crv::cm::richtext
