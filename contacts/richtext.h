#pragma once
// Letter bodies are kept as RTF. This reads the part of RTF that letters use (paragraphs,
// line breaks, bold, italic, underline, font and size, alignment, left indents, the colour
// table and highlighting, escaped characters) into styled paragraphs, and lays them out on report pages with
// the report engine's own text measure, so the printed letter wraps as the renderer draws it.
//
// Anything else in the text (style sheets, pictures, document information, unknown control
// words) is passed over: a letter made elsewhere prints its words even where its finer
// formatting is lost.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/pagefile.h"

namespace crv::cm::richtext {

enum class Align : std::uint8_t { Left, Centre, Right, Justify };

struct Run {
  std::string text;  // UTF-8; "\n" is a line break inside the paragraph
  report::Font font;
  std::optional<std::uint32_t> highlight{};  // the colour behind the text, when marked
  bool operator==(const Run&) const = default;
};

struct Paragraph {
  Align align = Align::Left;
  std::int32_t indent = 0;  // left indent, thousandths of an inch
  std::vector<Run> runs;
  report::Font mark;  // the font at the paragraph's end: the height of an empty paragraph
  bool operator==(const Paragraph&) const = default;
};

struct Document {
  std::vector<Paragraph> paragraphs;
  // The paragraphs' text, paragraphs ended by "\n": what a reader of the letter sees.
  std::string plainText() const;
};

// The default face of a body that names none (the letter form's own default).
inline constexpr std::string_view kDefaultFamily = "Calibri";
inline constexpr double kDefaultSize = 11;

// Text that does not begin with "{\rtf" is read as plain text, one paragraph per line.
Document read(std::string_view rtf);

// Soft line breaks become paragraph ends before a letter is saved: every "\line" control
// word (and the one blank that delimits it) becomes "\par" and a line end. Longer control
// words that only begin with "line" ("\linex", "\linebetcol") are left alone, and so is an
// escaped backslash followed by "line".
std::string lineBreaksToParagraphs(std::string_view rtf);

// The browser's letter editor hands its text over with the caret (or the selection) marked
// by an empty bookmark "crvcaret", so a merge field picked from the list lands where the user
// was writing. The bookmark is RTF every reader passes over; it is taken out before a save.
inline constexpr std::string_view kCaretStart = "{\\*\\bkmkstart crvcaret}";
inline constexpr std::string_view kCaretEnd = "{\\*\\bkmkend crvcaret}";
// The text with the marked selection replaced by `insert` and the marks gone; nullopt when
// the text carries no mark.
std::optional<std::string> replaceAtCaret(std::string_view rtf, std::string_view insert);
std::string withoutCaret(std::string_view rtf);

// Where a letter prints: the page and its margins, in thousandths of an inch.
struct PageFrame {
  std::int32_t width = 8500, height = 11000;
  std::int32_t top = 1000, left = 1000, right = 1000, bottom = 1000;
};

// Where the text of a page goes: the page less the margins, in the same units. A margin is
// never narrower than the strip a sheet printer cannot print on. Margins that leave no room
// give a one-inch-wide strip from the left margin and at least half an inch of height, so a
// letter always prints.
report::Rect textArea(const PageFrame& frame);

// The document laid out on as many pages as it needs, inside textArea(frame).
std::vector<report::Page> layout(const Document& doc, const PageFrame& frame);

}  // namespace crv::cm::richtext
