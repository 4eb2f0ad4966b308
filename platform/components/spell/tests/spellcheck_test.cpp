/*
 * Runs SpellChecker against dictionaries on disk: single words, suggestions, whole texts, and
 * words added for a session or to a user's file. The tests build their checkers from
 * SpellSettings, whose three fields serve here as language, dictionary folders and path of the
 * user's file. Some call open() first so that a failure prints its reason; others go straight to
 * check(), checkText() or an add, which therefore have to work without an explicit open(). An
 * en_US dictionary must be installed for the English cases to pass.
 */
#include "platform/components/spell/spellcheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace crv::spell {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "crv-spell-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it is given the string's own writable buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the whole test run.
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Opened in binary mode so that line ends compare byte for byte.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SpellChecker, ChecksAndSuggestsWithTheEnglishDictionary) {
  SpellChecker checker(SpellSettings{"     ", {}, {}});
  EXPECT_EQ(checker.language(), "en_US");
  ASSERT_TRUE(checker.open()) << checker.errorText();
  // Both the plain and the typographic apostrophe are accepted, and an empty word counts as
  // correct.
  for (const char* word : {"receivable", "Invoice", "INVOICE", "don't", "don’t", "customer's", ""})
    EXPECT_TRUE(checker.check(word)) << word;
  for (const char* word : {"recievable", "invoise", "teh", "cusomter"}) EXPECT_FALSE(checker.check(word)) << word;
  EXPECT_THAT(checker.suggest("recievable"), Contains("receivable"));
  EXPECT_THAT(checker.suggest("teh", 3).size(), ::testing::Le(3u));
  EXPECT_THAT(checker.suggest("teh"), Contains("the"));
}

// Each window has a checker of its own; the dictionary behind them is loaded once.
TEST(SpellChecker, CheckersOpenedOneAfterAnotherShareOneLoadedDictionary) {
  SpellChecker first(SpellSettings{"en_US", {}, {}});
  ASSERT_TRUE(first.open()) << first.errorText();
  // The baseline is whatever is loaded after the first open, not exactly 1: tests run earlier in
  // the same process may have loaded dictionaries too.
  const std::size_t loaded = dictionariesLoaded();
  EXPECT_GE(loaded, 1u);
  for (int window = 0; window < 11; ++window) {
    SpellChecker again(SpellSettings{"en_US", {}, {}});
    ASSERT_TRUE(again.open()) << again.errorText();
    EXPECT_FALSE(again.check("invoise"));
  }
  EXPECT_EQ(dictionariesLoaded(), loaded);
}

TEST(SpellChecker, CheckTextFindsMisspeltWordsByCharacterPosition) {
  SpellChecker checker;
  struct Case {
    std::string text;
    std::vector<Misspelling> expected;
  };
  // Expected values are position, length and word, with positions counted from 1: "Please pay " is
  // 11 characters, so "teh" stands at 12. In the second case the two quotes and the dash take
  // three bytes each, so a byte count would give 22 instead of 16.
  const std::vector<Case> cases = {
      {"Please pay teh invoice.", {{12, 3, "teh"}}},
      // Positions count characters, not bytes.
      {"“Quoted” — the recievable", {{16, 10, "recievable"}}},
      // Numbers, words with digits, abbreviations, addresses are skipped.
      {"Invoice 10045 for 3rd qtr ABC Corp, see www.corvane.com or billing@acme-tools.com",
       {{23, 3, "qtr"}}},
      {"Mail ar@example.org, visit https://example.com/pay?x=teh (corvane.co.uk).", {}},
      // Hyphens and punctuation break words; apostrophes inside words belong to them.
      {"well-knwon \"quoted\" customers' 'single' o'clock", {{6, 5, "knwon"}}},
      {"A1B2 X-ray HTML5 I'm", {}},
      {"", {}},
      {"   \n\t ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(checker.checkText(c.text), c.expected) << c.text;
}

TEST(SpellChecker, SessionWordsStayWithTheirChecker) {
  SpellChecker a, b;
  EXPECT_FALSE(a.check("Corvane"));
  EXPECT_TRUE(a.addToSession("corvane"));
  for (const char* w : {"corvane", "Corvane", "CORVANE"}) EXPECT_TRUE(a.check(w)) << w;
  // A word added in small letters is accepted in small, capitalised and all-capital form, but not
  // with a capital in the middle.
  EXPECT_FALSE(a.check("cOrvane"));
  EXPECT_THAT(a.checkText("Corvane invoices"), IsEmpty());
  EXPECT_FALSE(b.check("corvane"));

  // A capitalised word is not known in small letters.
  EXPECT_TRUE(a.addToSession("Quorvex"));
  EXPECT_TRUE(a.check("QUORVEX"));
  EXPECT_FALSE(a.check("quorvex"));

  // Refused are the empty word, one with a space or a line break, one of 101 characters, and bytes
  // that are not UTF-8.
  for (std::string bad : {std::string(), std::string("two words"), std::string("line\nbreak"), std::string(101, 'x'),
                          std::string("\xff\xfe")})
    EXPECT_FALSE(a.addToSession(bad)) << bad;
}

TEST(SpellChecker, UserDictionaryPersistsOneWordPerLine) {
  TempFolder dir;
  const std::string path = dir.file("user.dic");
  {
    SpellChecker checker(SpellSettings{"en_US", {}, path});
    EXPECT_FALSE(checker.check("Zelvorn"));
    EXPECT_TRUE(checker.addToUserDictionary("Zelvorn"));
    EXPECT_TRUE(checker.addToUserDictionary("Zelvorn"));  // written once
    EXPECT_TRUE(checker.addToUserDictionary("qwertyx"));
    EXPECT_FALSE(checker.addToUserDictionary("evil\nline"));
    EXPECT_TRUE(checker.check("Zelvorn"));
  }
  // The repeated word has one line and the refused one left nothing behind.
  EXPECT_EQ(readAll(path), "Zelvorn\nqwertyx\n");
  SpellChecker later(SpellSettings{"en_US", {}, path});
  EXPECT_TRUE(later.check("Zelvorn"));
  EXPECT_TRUE(later.check("Qwertyx"));

  SpellChecker none;
  EXPECT_FALSE(none.addToUserDictionary("Zelvorn"));
  // The folders on this path do not exist; the add must fail and leave a reason, not create them.
  SpellChecker unwritable(SpellSettings{"en_US", {}, dir.file("no/such/folder/user.dic")});
  EXPECT_FALSE(unwritable.addToUserDictionary("Zelvorn"));
  EXPECT_FALSE(unwritable.errorText().empty());
}

TEST(SpellChecker, DictionaryFoldersAndLanguages) {
  TempFolder dir;
  // A small dictionary of its own in a folder named the Windows way, found before the system's.
  std::ofstream(dir.file("xx_YY.aff")) << "SET UTF-8\n";
  std::ofstream(dir.file("xx_YY.dic")) << "2\nfoo\nbar\n";
  SpellChecker own(SpellSettings{"xx_YY", {dir.file("") + "\\"}, {}});
  ASSERT_TRUE(own.open()) << own.errorText();
  EXPECT_TRUE(own.check("foo"));
  EXPECT_FALSE(own.check("the"));

  // One language without a dictionary, then names holding path parts or a leading dash. Checking
  // with such a checker throws, so a missing dictionary can't pass for a verdict on the word.
  for (const char* lang : {"de_XX", "../en_US", "en_US/x", "-x"}) {
    SpellChecker bad(SpellSettings{lang, {dir.file("")}, {}});
    EXPECT_FALSE(bad.open()) << lang;
    EXPECT_FALSE(bad.errorText().empty());
    EXPECT_THROW(bad.check("word"), SpellError) << lang;
    EXPECT_THROW(bad.checkText("word"), SpellError) << lang;
  }
}

}  // namespace
}  // namespace crv::spell
