#pragma once
// The one check of a text a person or a file gives for a line of the lists, the documents and
// the settings files (a name, an address line, a description ...): every entry that takes one
// (the windows' fields, the commands, the invoice import) refuses the same characters and says
// the same.
#include <optional>
#include <string>
#include <string_view>

namespace crv {

// Why `text` cannot be one line, or nullopt: bytes that are not UTF-8; a line break (U+000A,
// U+000D, U+0085, U+2028, U+2029), a tab or another control character (below U+0020, U+007F
// to U+009F), which would split or shift the line; a bidirectional control (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069), which would show the rest of the line, and what
// follows it, in another order than it is stored (an invoice's figures, a name turned around);
// a character that shows nothing (a default-ignorable code point or a format control, the
// zero-width joiner and non-joiner aside; a noncharacter; the Braille blank, the Khitan filler
// and the null notehead); a code point Unicode leaves unassigned or to private use.
//
// An emoji's presentation selector (U+FE0F, and U+FE0E, its text form) is kept right after a
// character Unicode gives an emoji form, the one place it means something (a red heart, a
// keycap); anywhere else it only makes two texts that look alike differ. The tags that spell a
// subdivision's flag after the black flag are kept the same way.
//
// `lines`: a text of several lines (a note, an invoice's text), whose line breaks (LF, CR LF)
// are its own; everything else above is refused there too.
std::optional<std::string> lineFault(std::string_view text, bool lines = false);

// What an entry says when it refuses `text`, beginning with `what` ("A customer's city", "This
// field"): "<what> is one line of text: <fault>." (or "... is lines of text: ..."); nullopt when
// lineFault finds nothing.
std::optional<std::string> lineRefusal(std::string_view text, std::string_view what, bool lines = false);

}  // namespace crv
