#include "platform/runtime/textline.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "platform/runtime/strings.h"

namespace crv {

namespace {

enum class Fault { None, Control, Direction, Invisible, Unassigned };

constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;

bool isTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007E; }

// What is wrong with the character `c`, given the character before it (0 at the start).
Fault faultOf(char32_t c, char32_t before, bool lines) {
  const auto cp = static_cast<UChar32>(c);
  const auto kind = static_cast<UCharCategory>(u_charType(cp));
  if (lines && (c == '\n' || c == '\r')) return Fault::None;
  if (kind == U_CONTROL_CHAR || kind == U_LINE_SEPARATOR || kind == U_PARAGRAPH_SEPARATOR) return Fault::Control;
  if (u_hasBinaryProperty(cp, UCHAR_BIDI_CONTROL)) return Fault::Direction;
  // Characters that show nothing make two texts that look alike differ, and a text that looks
  // blank hold something: what Unicode marks as ignorable where it cannot be shown, every
  // format control and the noncharacters, which are no text at all. The zero-width joiner and
  // non-joiner stay: scripts and emoji need them. The Braille blank, the Khitan small script
  // filler and the musical null notehead are none of those, yet show as nothing and no trim
  // sees them; the lines kept here are never Braille, whose other patterns show dots and stay.
  if (c == 0x200c || c == 0x200d) return Fault::None;
  if ((c == 0xFE0E || c == 0xFE0F) && before != 0 && u_hasBinaryProperty(static_cast<UChar32>(before), UCHAR_EMOJI))
    return Fault::None;
  if ((isTag(c) && (before == kBlackFlag || isTag(before))) || (c == kCancelTag && isTag(before))) return Fault::None;
  if (u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || kind == U_FORMAT_CHAR ||
      u_hasBinaryProperty(cp, UCHAR_NONCHARACTER_CODE_POINT) || c == 0x2800 || c == 0x16FE4 || c == 0x1D159)
    return Fault::Invisible;
  // A character Unicode has not assigned yet, or leaves to private agreement, shows as
  // nothing or as whatever a font makes of it.
  if (kind == U_UNASSIGNED || kind == U_PRIVATE_USE_CHAR) return Fault::Unassigned;
  return Fault::None;
}

std::string said(Fault f, char32_t c, bool lines) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  const char* what = "";
  switch (f) {
    case Fault::Control:
      what = lines ? "it cannot hold a tab, a line break other than a new line, or another control character ("
                   : "it cannot hold a line break, a tab or another control character (";
      break;
    case Fault::Direction: what = "it cannot hold a character that changes the direction of the text ("; break;
    case Fault::Invisible: what = "it cannot hold an invisible character or a noncharacter ("; break;
    case Fault::Unassigned: what = "it cannot hold a character Unicode leaves unassigned or to private use ("; break;
    case Fault::None: break;
  }
  return std::string(what) + code + ")";
}

}  // namespace

std::optional<std::string> lineFault(std::string_view text, bool lines) {
  char32_t before = 0;
  char32_t firstTag = 0;  // the first tag of a run not yet ended by its cancel tag
  for (std::size_t i = 0; i < text.size();) {
    bool ok = true;
    const char32_t c = utf8Next(text, i, &ok);
    if (!ok) return std::string("its bytes are not UTF-8 text");
    if (const Fault f = faultOf(c, before, lines); f != Fault::None) return said(f, c, lines);
    // Tags that never reach their cancel tag spell no flag.
    if (firstTag != 0 && !isTag(c) && c != kCancelTag) return said(Fault::Invisible, firstTag, lines);
    if (isTag(c) && firstTag == 0) firstTag = c;
    if (c == kCancelTag) firstTag = 0;
    before = c;
  }
  if (firstTag != 0) return said(Fault::Invisible, firstTag, lines);
  return std::nullopt;
}

std::optional<std::string> lineRefusal(std::string_view text, std::string_view what, bool lines) {
  const std::optional<std::string> fault = lineFault(text, lines);
  if (!fault) return std::nullopt;
  return std::string(what) + (lines ? " is lines of text: " : " is one line of text: ") + *fault + ".";
}

}  // namespace crv
