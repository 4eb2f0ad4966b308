/*
 * Runs a table of UTF-8 texts through lineFault and compares each result with the exact message
 * expected, or with nullopt for a text that is accepted. A few direct calls then check that
 * lineRefusal puts the same fault into a full sentence. The rows share no state, so their order
 * does not matter.
 */
#include "platform/runtime/textline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace crv {
namespace {

// An emoji's presentation selector and a flag's tags are kept where they spell something and
// refused where they only hide; a text box of several lines keeps its line breaks and nothing
// else a line refuses.
TEST(TextLine, SelectorsAndTagsAreKeptWhereTheySpellSomething) {
  const struct {
    const char* what;
    // Spelled as UTF-8 bytes, so EF B8 8F is U+FE0F. The text ends at its first zero byte, so a
    // row cannot hold U+0000.
    const char* text;
    // Lets CR and LF through and also picks the wording of a control-character fault.
    bool lines;
    // The whole message is compared, code point included, so rewording a fault breaks its rows. An
    // unended run of tags is reported by its first tag: black flag, U+E0067, U+E0062 gives
    // U+E0067.
    std::optional<std::string> fault;
  } cases[] = {
      {"a red heart", "\xE2\x9D\xA4\xEF\xB8\x8F", false, std::nullopt},
      {"a keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", false, std::nullopt},
      {"an eye in a speech bubble", "\xF0\x9F\x91\x81\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x97\xA8\xEF\xB8\x8F", false,
       std::nullopt},
      {"a heart in its text form", "\xE2\x9D\xA4\xEF\xB8\x8E", false, std::nullopt},
      {"the flag of Scotland", "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF",
       false, std::nullopt},
      {"a selector after a letter", "Tac\xEF\xB8\x8Foma", false,
       "it cannot hold an invisible character or a noncharacter (U+FE0F)"},
      {"a selector first", "\xEF\xB8\x8F", false, "it cannot hold an invisible character or a noncharacter (U+FE0F)"},
      {"a selector twice", "\xE2\x9D\xA4\xEF\xB8\x8F\xEF\xB8\x8F", false,
       "it cannot hold an invisible character or a noncharacter (U+FE0F)"},
      {"flag tags never ended", "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2", false,
       "it cannot hold an invisible character or a noncharacter (U+E0067)"},
      {"tags after a letter", "a\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF", false,
       "it cannot hold an invisible character or a noncharacter (U+E0067)"},
      {"the Khitan filler", "Tac\xF0\x96\xBF\xA4oma", false,
       "it cannot hold an invisible character or a noncharacter (U+16FE4)"},
      {"the null notehead", "Tac\xF0\x9D\x85\x99oma", false,
       "it cannot hold an invisible character or a noncharacter (U+1D159)"},
      {"a line break in a line", "Tac\r\noma", false,
       "it cannot hold a line break, a tab or another control character (U+000D)"},
      {"line breaks in lines", "Tac\r\noma\nWA", true, std::nullopt},
      {"a tab in lines", "Tac\toma", true,
       "it cannot hold a tab, a line break other than a new line, or another control character (U+0009)"},
      {"a line separator in lines", "Tac\xE2\x80\xA8oma", true,
       "it cannot hold a tab, a line break other than a new line, or another control character (U+2028)"},
      {"a right-to-left override in lines", "Tac\noma\xE2\x80\xAE", true,
       "it cannot hold a character that changes the direction of the text (U+202E)"},
  };
  // Each character is judged by the one before it: in the doubled selector the first follows a
  // heart and passes, the second follows a selector and is refused.
  for (const auto& c : cases) EXPECT_EQ(lineFault(c.text, c.lines), c.fault) << c.what;
  EXPECT_EQ(lineRefusal("Tac\xF0\x9D\x85\x99oma", "A customer's city"),
            "A customer's city is one line of text: it cannot hold an invisible character or a noncharacter (U+1D159).");
  // The last argument changes both the opening words and the fault's own wording.
  EXPECT_EQ(lineRefusal("Tac\toma", "This field", true),
            "This field is lines of text: it cannot hold a tab, a line break other than a new line, or another control "
            "character (U+0009).");
  // An accepted text gives no sentence at all, not even the opening words.
  EXPECT_EQ(lineRefusal("Tacoma", "This field"), std::nullopt);
}

}  // namespace
}  // namespace crv
