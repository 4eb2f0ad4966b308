#include "platform/runtime/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "platform/runtime/codepage.h"
#include "platform/runtime/str.h"

namespace crv {
namespace {

// ---------------------------------------------------------------- Str<N>

TEST(Str, AssignmentCutsToCapacityWithoutSplittingCharacters) {
  struct Case {
    std::string in;
    std::string want3;  // in a Str<3>
  };
  const Case cases[] = {
      {"abcdef", "abc"},
      {"ab", "ab"},
      {"h\xC3\xA9llo", "h\xC3\xA9l"},                                  // é is two bytes
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // CJK
      {"\xF0\x9F\x98\x80xyz", "\xF0\x9F\x98\x80xy"},                  // four-byte emoji
      {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {"a\x80\x80zz", "a\x80\x80"},                                    // stray bytes count one each
      {"ab\xE2\x82", "ab\xE2"},                                        // cut-off sequence
  };
  for (const Case& c : cases) {
    Str<3> s(c.in);
    EXPECT_EQ(s.str(), c.want3) << c.in;
    Str<3> t;
    t = std::string_view(c.in);
    EXPECT_EQ(t.str(), c.want3);
    Str<3> u;
    u = std::string(c.in);  // the moving assignment
    EXPECT_EQ(u.str(), c.want3);
    EXPECT_LE(utf8Length(s.str()), 3u);
  }
}

TEST(Str, ConversionsBetweenCapacitiesAndSources) {
  Str<10> wide("K\xC3\xB6nigstra\xC3\x9F" "e");  // Königstraße: 11 characters
  EXPECT_EQ(wide.str(), "K\xC3\xB6nigstra\xC3\x9F");
  Str<4> narrow(wide);
  EXPECT_EQ(narrow.str(), "K\xC3\xB6ni");
  narrow = Str<2>("xyz");
  EXPECT_EQ(narrow.str(), "xy");
  const char* none = nullptr;
  Str<5> fromNull(none);
  EXPECT_TRUE(fromNull.blank());
  EXPECT_EQ(fromNull.str(), "");
  Str<5> s = "ab   ";
  EXPECT_TRUE(Str<5>("     ").blank());
  EXPECT_FALSE(s.blank());
  EXPECT_EQ(s.clip(), "ab");
  EXPECT_EQ(Str<5>("\xC3\xA9").padded(), "\xC3\xA9    ");
  EXPECT_EQ(s.padded(), "ab   ");
  s.clear();
  EXPECT_TRUE(s.blank());
  EXPECT_EQ(s.padded(), "     ");
  static_assert(Str<3>::capacity == 3);
  std::string_view v = wide;
  EXPECT_EQ(v, wide.str());
}

TEST(Str, ComparisonsIgnoreTrailingBlanksAndUseByteOrder) {
  Str<10> abc("abc");
  Str<20> abcPadded("abc       ");
  // Equal whatever the capacity, padding, or kind of text on either side.
  EXPECT_TRUE(abc == abcPadded);
  EXPECT_TRUE(abcPadded == abc);
  EXPECT_TRUE(abc == "abc  ");
  EXPECT_TRUE("abc  " == abc);
  EXPECT_TRUE(abc == std::string("abc"));
  EXPECT_TRUE(std::string_view("abc ") == abcPadded);
  EXPECT_TRUE(Str<4>("a") == Str<4>("a  "));
  EXPECT_TRUE(Str<3>() == "");
  EXPECT_TRUE(Str<3>() == "   ");
  EXPECT_TRUE((Str<3>() <=> Str<8>("  ")) == 0);
  // Leading blanks and other white space count.
  EXPECT_TRUE(abc != " abc");
  EXPECT_TRUE(abc != "abc\t");
  EXPECT_TRUE(abc < "abc\t");
  // Trailing blanks do not order either: "ab  " sorts before "ab\x01" because it is "ab".
  EXPECT_TRUE(Str<4>("ab  ") < "ab\x01");
  EXPECT_TRUE(Str<4>("A ") < Str<4>("A B"));
  // Byte order: upper case before lower case, accented letters after z (code point order).
  EXPECT_TRUE(Str<4>("B") < "a");
  EXPECT_TRUE(Str<4>("z") < "\xC3\xA9");
  EXPECT_TRUE(Str<4>("\xC3\xA9") > "z");
  EXPECT_TRUE(Str<4>("abd") >= abcPadded);
  EXPECT_TRUE(abcPadded <= Str<4>("abc"));
  EXPECT_FALSE(abcPadded < Str<4>("abc"));
}

TEST(Str, PrintsItsText) {
  std::ostringstream os;
  os << Str<5>("hi");
  EXPECT_EQ(os.str(), "hi");
}

// ---------------------------------------------------------------- UTF-8 basics

TEST(Utf8, LengthAndPrefixCountCodePoints) {
  struct Case {
    std::string s;
    std::size_t length;
    std::size_t prefix2Bytes;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 3, 2},
      {"\xC3\xA9t\xC3\xA9", 3, 3},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, 8},
      {"\xC3", 1, 1},                // lead byte at the end
      {"\xC0\xAF" "a", 3, 2},        // overlong form: two stray bytes
      {"\xED\xA0\x80", 3, 2},        // encoded surrogate: three stray bytes
      {"\x80\xE2\x82\xAC", 2, 4},    // stray continuation, then €
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8Length(c.s), c.length) << c.s;
    EXPECT_EQ(utf8Prefix(c.s, 2).size(), c.prefix2Bytes) << c.s;
    EXPECT_EQ(utf8Prefix(c.s, 100), c.s);
  }
}

// ---------------------------------------------------------------- justification

TEST(StringFunctions, ClipLeftRightCenter) {
  struct Case {
    const char* fn;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"CLIP", CLIP("  ab  "), "  ab"},
      {"CLIP", CLIP("    "), ""},
      {"CLIP", CLIP("a\t "), "a\t"},
      {"LEFT", LEFT("  ab  "), "ab    "},
      {"LEFT", LEFT("  ab", 3), "ab "},
      {"LEFT", LEFT("  abcdef", 3), "abc"},
      {"LEFT", LEFT(" \xC3\xA9l\xC3\xA8ve", 4), "\xC3\xA9l\xC3\xA8v"},
      {"LEFT", LEFT("ab", 0), ""},
      {"RIGHT", RIGHT("ab    "), "    ab"},
      {"RIGHT", RIGHT("ab", 5), "   ab"},
      {"RIGHT", RIGHT("abcdef  ", 3), "def"},
      {"RIGHT", RIGHT("\xC3\xA9t\xC3\xA9 ", 4), " \xC3\xA9t\xC3\xA9"},
      {"CENTER", CENTER("ab    "), "  ab  "},
      {"CENTER", CENTER("  ab", 5), " ab  "},
      {"CENTER", CENTER("abcdef", 3), "abc"},
      {"CENTER", CENTER("\xC3\xA9", 3), " \xC3\xA9 "},
      {"CENTER", CENTER("   ", 2), "  "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.fn;
  // A field justifies within its capacity.
  EXPECT_EQ(RIGHT(Str<6>("ab")), "    ab");
  EXPECT_EQ(LEFT(Str<4>("  ab")), "ab  ");
  EXPECT_EQ(CENTER(Str<6>("ab")), "  ab  ");
}

TEST(StringFunctions, SubTakesCharactersWithinTheText) {
  struct Case {
    std::string s;
    long start, length;
    std::string want;
  };
  const Case cases[] = {
      {"ABCDE", 2, 3, "BCD"},
      {"ABCDE", 1, 5, "ABCDE"},
      {"ABCDE", 4, 10, "DE"},       // runs off the end
      {"ABCDE", 6, 1, ""},          // starts past the end
      {"ABCDE", -1, 1, "E"},        // from the end
      {"ABCDE", -2, 5, "DE"},
      {"ABCDE", -5, 2, "AB"},
      {"ABCDE", -7, 4, "AB"},       // window begins before the text
      {"ABCDE", -9, 2, ""},
      {"ABCDE", 0, 2, "A"},         // position 0 lies before the first character
      {"ABCDE", 2, 0, ""},
      {"ABCDE", 2, -3, ""},
      {"", 1, 3, ""},
      {"h\xC3\xA9llo w\xC3\xB6rld", 8, 3, "\xC3\xB6rl"},
      {"h\xC3\xA9llo", -4, 2, "\xC3\xA9l"},
      {"ABCDE", LONG_MAX, LONG_MAX, ""},
      {"ABCDE", LONG_MIN, LONG_MAX, ""},
      {"ABCDE", 1, LONG_MAX, "ABCDE"},
      {"ABCDE", -1, LONG_MAX, "E"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SUB(c.s, c.start, c.length), c.want) << c.s << " " << c.start << "," << c.length;
  // A field counts from the end of its capacity, which holds blanks.
  EXPECT_EQ(SUB(Str<10>("AB"), -3, 3), "   ");
  EXPECT_EQ(SUB(Str<10>("AB"), 2, 2), "B ");
}

TEST(StringFunctions, InstringScansWithStepAndStart) {
  struct Case {
    std::string sub, s;
    long step, start;
    long want;
  };
  const Case cases[] = {
      {"DEF", "ABCDEFGHIJ", 1, 1, 4},
      {"DEF", "ABCDEFGHIJ", 3, 1, 2},     // found on the second step of three
      {"DEF", "ABCDEFGHIJ", 2, 1, 0},     // positions 1,3,5,... miss it
      {"CCC", "AAABBBCCC", 3, 1, 3},      // index into a list of fixed-width codes
      {"ABB", "AAABBBCCC", 3, 1, 0},      // not on a code boundary
      {"BBB", "AAABBBCCC", 3, 4, 2},      // the step number counts from the text's beginning
      {",", "a,b,c", 1, 3, 4},
      {",", "a,b,c", 1, 5, 0},
      {",", "a,b,c", 1, -4, 2},           // a start before the text begins at 1
      {"a", "banana", -1, 6, 6},
      {"an", "banana", -1, 6, 4},         // backwards from the last place it fits
      {"an", "banana", -1, 3, 2},
      {"b", "banana", -1, 1, 1},
      {"x", "banana", -1, 6, 0},
      {"a", "banana", 0, 1, 0},
      {"", "banana", 1, 1, 0},
      {"bananas", "banana", 1, 1, 0},
      {"banana", "banana", 1, 1, 1},
      {"\xC3\xB6", "h\xC3\xA9llo w\xC3\xB6rld", 1, 1, 8},
      {"rld", "h\xC3\xA9llo w\xC3\xB6rld", 1, 9, 9},
      {"a", "banana", LONG_MAX, 1, 0},
      {"b", "banana", LONG_MAX, 1, 1},
      {"a", "banana", LONG_MIN, LONG_MAX, 1},  // only position 6 is looked at
  };
  for (const Case& c : cases)
    EXPECT_EQ(INSTRING(c.sub, c.s, c.step, c.start), c.want)
        << c.sub << " in " << c.s << " step " << c.step << " from " << c.start;
  // The blanks that pad a field are found.
  EXPECT_EQ(INSTRING(" ", Str<10>("Bob")), 4);
  EXPECT_EQ(INSTRING("SMITH", UPPER("John Smith")), 6);
}

TEST(StringFunctions, UpperAndLowerCoverWindowsLatinLetters) {
  const std::string small = "stra\xC3\x9F" "e \xC3\xA0\xC3\xA9\xC3\xBE\xC3\xBF \xC5\x93\xC5\xA1\xC5\xBE \xC3\xB7";
  const std::string large = "STRA\xC3\x9F" "E \xC3\x80\xC3\x89\xC3\x9E\xC5\xB8 \xC5\x92\xC5\xA0\xC5\xBD \xC3\xB7";
  EXPECT_EQ(UPPER(small), large);  // ß has no capital in the code page; ÷ is no letter
  EXPECT_EQ(LOWER(large), "stra\xC3\x9F" "e \xC3\xA0\xC3\xA9\xC3\xBE\xC3\xBF \xC5\x93\xC5\xA1\xC5\xBE \xC3\xB7");
  EXPECT_EQ(UPPER("\xC3\x97"), "\xC3\x97");                    // × stays
  EXPECT_EQ(UPPER("\xD0\xB6 a1"), "\xD0\xB6 A1");              // letters beyond the code page stay
  EXPECT_EQ(UPPER("a\xE9z"), "A\xE9Z");                         // a stray byte passes through
  EXPECT_EQ(LOWER("MIXED Case 9"), "mixed case 9");
}

TEST(StringFunctions, LenCountsCharactersAndFieldsTheirCapacity) {
  EXPECT_EQ(LEN(""), 0);
  EXPECT_EQ(LEN("ab  "), 4);
  EXPECT_EQ(LEN("\xC3\xA9t\xC3\xA9"), 3);
  EXPECT_EQ(LEN(Str<20>("abc")), 20);
  EXPECT_EQ(LEN(CLIP(Str<20>("abc"))), 3);
}

TEST(StringFunctions, Numeric) {
  const std::pair<const char*, bool> cases[] = {
      {"123", true},  {"  42  ", true}, {"-1.5", true}, {"+.5", true},  {"7.", true},
      {"00123", true}, {"", false},     {"   ", false}, {"-", false},   {".", false},
      {"1.2.3", false}, {"1,000", false}, {"12A", false}, {"1 2", false}, {"1e5", false},
      {"--1", false}, {"1-", false},
  };
  for (auto [s, want] : cases) EXPECT_EQ(NUMERIC(s), want) << '"' << s << '"';
}

TEST(StringFunctions, InlistAndAll) {
  EXPECT_EQ(INLIST("b  ", {"a", "b", "c"}), 2);
  EXPECT_EQ(INLIST("c", {"a", "b", "c  "}), 3);
  EXPECT_EQ(INLIST("B", {"a", "b"}), 0);
  EXPECT_EQ(INLIST(" b", {"a", "b"}), 0);
  EXPECT_EQ(INLIST("", {"a", "  "}), 2);
  EXPECT_EQ(INLIST("a", {}), 0);
  Str<5> code("b");
  EXPECT_EQ(INLIST(code, {Str<3>("a"), code}), 2);

  EXPECT_EQ(ALL("ab", 5), "ababa");
  EXPECT_EQ(ALL("-", 3), "---");
  EXPECT_EQ(ALL("\xC3\xA9-", 3), "\xC3\xA9-\xC3\xA9");
  EXPECT_EQ(ALL("abc", 0), "");
  EXPECT_EQ(ALL("", 4), "");
}

TEST(StringFunctions, Choose) {
  EXPECT_EQ(CHOOSE(1, 10, 20, 30), 10);
  EXPECT_EQ(CHOOSE(3, 10, 20, 30), 30);
  EXPECT_EQ(CHOOSE(0, 10, 20, 30), 30);   // out of range: the last
  EXPECT_EQ(CHOOSE(-1, 10, 20, 30), 30);
  EXPECT_EQ(CHOOSE(4L, 10, 20, 30), 30);
  EXPECT_EQ(CHOOSE(true, 1, 2), 1);
  EXPECT_EQ(CHOOSE(2 > 3, 1, 2), 2);
  // Same types choose by reference.
  Str<5> a("a"), b("b");
  EXPECT_EQ(&CHOOSE(2, a, b), &b);
  // Mixed texts and numbers.
  EXPECT_EQ(CHOOSE(2, "one", std::string("two"), Str<5>("three")), "two");
  EXPECT_EQ(CHOOSE(9, "one", std::string("two"), Str<5>("three")), "three");
  EXPECT_EQ(CHOOSE(false, "yes", "no"), "no");
  EXPECT_DOUBLE_EQ(CHOOSE(2, 1, 2.5), 2.5);
}

TEST(StringFunctions, CapitalizeWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"john smith", "John Smith"},
      {"  two  blanks", "  Two  Blanks"},
      {"mcDONALD and co.", "McDONALD And Co."},      // the rest stays as typed
      {"o'neil-smith 3rd st", "O'neil-Smith 3rd St"},
      {"st.louis/east (main)", "St.Louis/East (Main)"},
      {"\xC3\xA9mile \xC3\xBF", "\xC3\x89mile \xC5\xB8"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(capitalizeWords(in), want) << in;
}

// ---------------------------------------------------------------- MATCH

TEST(Match, SoundexCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Robert", "R163"},  {"Rupert", "R163"},   {"Rubin", "R150"},   {"Ashcraft", "A261"},
      {"Ashcroft", "A261"}, {"Tymczak", "T522"}, {"Pfister", "P236"}, {"Honeyman", "H555"},
      {"Lee", "L000"},     {"  o'hara", "O600"}, {"M\xC3\xBCller", "M460"}, {"1234", ""},
      {"Ascwz", "A200"},  // W, like H, does not part two letters of one code
  };
  for (auto [in, want] : cases) EXPECT_EQ(soundex(in), want) << in;
}

TEST(Match, WildSimpleAndSoundexModes) {
  struct Case {
    const char* value;
    const char* pattern;
    int mode;
    bool want;
  };
  const Case cases[] = {
      {"Smith", "S*", Match::Wild, true},
      {"Smith", "*ith", Match::Wild, true},
      {"Smith", "S?ith", Match::Wild, true},
      {"Smith", "S?th", Match::Wild, false},
      {"Smith", "*m*h", Match::Wild, true},
      {"Smith", "smith", Match::Wild, false},
      {"Smith", "s*H", Match::Wild | Match::NoCase, true},
      {"Smith     ", "Smit?", Match::Wild, true},     // a field's padding does not count
      {"Smith", "Smith  ", Match::Wild, true},
      {"", "*", Match::Wild, true},
      {"", "?", Match::Wild, false},
      {"a*b", "a*b", Match::Wild, true},
      {"\xC3\xA9t\xC3\xA9", "?t?", Match::Wild, true},  // ? takes one character, not one byte
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89*", Match::Wild | Match::NoCase, true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", Match::Wild, false},
      {"abc  ", "abc", Match::Simple, true},
      {"abc", "ABC", Match::Simple, false},
      {"abc", "ABC  ", Match::Simple | Match::NoCase, true},
      {"abc", "ab", Match::Simple, false},
      {"Robert", "Rupert", Match::Soundex, true},
      {"Robert", "Rubin", Match::Soundex, false},
      {"robert", "RUPERT", Match::Soundex | Match::NoCase, true},
      {"abc", "abc", 7, false},                           // no such mode
  };
  for (const Case& c : cases)
    EXPECT_EQ(MATCH(c.value, c.pattern, c.mode), c.want) << c.value << " ~ " << c.pattern << " mode " << c.mode;
}

// The address test of the statement and mail windows, applied to the clipped, upper-cased address.
constexpr const char* kAddressPattern = "^[-A-Z0-9._]+@{[-A-Z0-9._]+.}+[A-Z][A-Z][A-Z]?[A-Z]?$";

TEST(Match, AddressPattern) {
  const std::pair<const char*, bool> cases[] = {
      {"JOHN@EXAMPLE.COM", true},
      {"J.DOE-2@MAIL.EXAMPLE.CO.UK", true},
      {"A_B@X.INFO", true},
      {"A@B.CO", true},
      {"ME@HOST.DE       ", true},       // a padded field still passes
      {"A@COM", false},                 // no part before the ending letters
      {"A@B.C", false},                 // one ending letter
      {"A@B.C0M", false},               // ends in a digit and a letter
      {"A@B.COM5", false},
      {"@EXAMPLE.COM", false},
      {"JOHN.EXAMPLE.COM", false},
      {"JOHN SMITH@EXAMPLE.COM", false},
      {"JOHN@EXAMPLE.COM,X@Y.COM", true},  // "." takes the comma; the mail window refuses commas apart
      {"EMAIL ADDRESS HERE", false},   // the From field's default text
      {"", false},
      {"john@example.com", false},      // the callers upper-case first
  };
  for (auto [addr, want] : cases) EXPECT_EQ(MATCH(addr, kAddressPattern, Match::Regular), want) << addr;
  EXPECT_TRUE(MATCH("john@example.com", kAddressPattern, Match::Regular | Match::NoCase));
  EXPECT_TRUE(MATCH(UPPER(CLIP("john@example.com   ")), kAddressPattern, Match::Regular));
}

TEST(Match, RegularExpressionSyntax) {
  struct Case {
    const char* value;
    const char* pattern;
    bool want;
  };
  const Case cases[] = {
      {"abc", "b", true},                   // found anywhere
      {"abc", "^b", false},
      {"abc", "c$", true},
      {"abc", "^abc$", true},
      {"abcd", "^abc$", false},
      {"ababc", "^{ab}+c$", true},          // braces group, + repeats the group
      {"c", "^{ab}*c$", true},
      {"abac", "^{ab}+c$", false},
      {"cd", "^{ab|cd}$", true},
      {"abcd", "^{ab|cd}$", false},
      {"xcd", "x{ab|cd|}$", true},
      {"x", "^x{ab|cd|}$", true},           // an empty alternative
      {"colour", "^colou?r$", true},
      {"color", "^colou?r$", true},
      {"colouur", "^colou?r$", false},
      {"a.c", "^a\\.c$", true},             // an escaped dot is a dot
      {"abc", "^a\\.c$", false},
      {"abc", "^a.c$", true},
      {"a c", "^a.c$", true},
      {"123", "[^0-9]", false},
      {"12a", "[^0-9]", true},
      {"]", "^[]]$", true},                 // ] first in a class is itself
      {"-", "^[a-]$", true},
      {"b", "^[c-a]$", true},               // a reversed range still spans
      {"(x)", "^(x)$", true},               // parentheses are ordinary characters
      {"\xC3\xA9", "^.$", true},            // . is one character
      {"\xC3\xA9t\xC3\xA9", "^[\xC3\xA0-\xC3\xBF]t\xC3\xA9$", true},
      {"aaa", "^a**$", true},
      {"ab", "^{a*}*b$", true},             // a loop that can match nothing ends
      {"a|b", "^a\\|b$", true},
      {"+", "^+$", true},                   // a quantifier with nothing before is a character
      {"abc", "{ab", false},                // patterns that do not parse match nothing
      {"abc", "ab}", false},
      {"abc", "[ab", false},
      {"abc", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MATCH(c.value, c.pattern, Match::Regular), c.want) << c.value << " ~ " << c.pattern;

  EXPECT_TRUE(MATCH("ABC", "^[a-c]+$", Match::Regular | Match::NoCase));
  EXPECT_TRUE(MATCH("abc", "^[A-C]+$", Match::Regular | Match::NoCase));
  EXPECT_FALSE(MATCH("abc", "^[A-C]+$", Match::Regular));
  EXPECT_TRUE(MATCH("\xC3\x89T\xC3\x89", "^\xC3\xA9t\xC3\xA9$", Match::Regular | Match::NoCase));
  EXPECT_FALSE(MATCH("ABD", "^[^a-c]+$", Match::Regular | Match::NoCase));
}

TEST(Match, NestedRepetitionDoesNotBacktrack) {
  // A backtracking matcher takes 2^n steps on these; ours is one pass over the value.
  std::string as(40, 'A');
  EXPECT_FALSE(MATCH(as + "!", "^{A+}+$", Match::Regular));
  EXPECT_TRUE(MATCH(as, "^{A+}+$", Match::Regular));
  std::string dotted;
  for (int k = 0; k < 60; ++k) dotted += "A.";
  EXPECT_FALSE(MATCH("X@" + dotted + "1", kAddressPattern, Match::Regular));
  EXPECT_TRUE(MATCH("X@" + dotted + "COM", kAddressPattern, Match::Regular));
  std::string deep(200, '{');
  EXPECT_FALSE(MATCH("a", deep + "a" + std::string(200, '}'), Match::Regular));
}

// ---------------------------------------------------------------- Windows-1252

TEST(CodePage, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8 = cp1252ToUtf8(all);
  EXPECT_EQ(utf8Length(utf8), 256u);
  EXPECT_TRUE(fitsCp1252(utf8));
  EXPECT_EQ(utf8ToCp1252(utf8), all);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(unicodeToCp1252(cp1252ToUnicode(static_cast<unsigned char>(b))), b);
}

TEST(CodePage, TheHighControlBlock) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x80, "\xE2\x82\xAC"},  // €
      {0x85, "\xE2\x80\xA6"},  // …
      {0x8A, "\xC5\xA0"},      // Š
      {0x92, "\xE2\x80\x99"},  // ’
      {0x95, "\xE2\x80\xA2"},  // • (the menus' current-choice bullet)
      {0x96, "\xE2\x80\x93"},  // –
      {0x99, "\xE2\x84\xA2"},  // ™
      {0x9F, "\xC5\xB8"},      // Ÿ
      {0x81, "\xC2\x81"},      // undefined bytes keep their number
      {0x9D, "\xC2\x9D"},
      {0xA0, "\xC2\xA0"},
      {0xE9, "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(cp1252ToUtf8(byte), c.utf8) << int(c.byte);
    EXPECT_EQ(utf8ToCp1252(c.utf8), byte) << int(c.byte);
  }
}

TEST(CodePage, UnmappableCharactersAreReplaced) {
  EXPECT_EQ(utf8ToCp1252("a\xE6\x97\xA5" "b"), "a?b");          // one mark per character
  EXPECT_EQ(utf8ToCp1252("\xF0\x9F\x98\x80", '_'), "_");
  EXPECT_EQ(utf8ToCp1252("\xC2\x80"), "?");                       // U+0080: the byte 80 is €
  EXPECT_EQ(utf8ToCp1252("\xC5\x81\xC3\xB3" "d\xC5\xBA"), "?\xF3" "d?");  // Łódź
  EXPECT_EQ(utf8ToCp1252("x\xE9y"), "x?y");                      // broken UTF-8
  EXPECT_EQ(utf8ToCp1252("\xE2\x82"), "??");
  EXPECT_FALSE(fitsCp1252("\xE6\x97\xA5"));
  EXPECT_FALSE(fitsCp1252("\xE9"));
  EXPECT_TRUE(fitsCp1252("Caf\xC3\xA9 \xE2\x82\xAC" "5"));
  EXPECT_EQ(unicodeToCp1252(0x20AC), 0x80);
  EXPECT_EQ(unicodeToCp1252(0x0100), -1);
}

}  // namespace
}  // namespace crv
