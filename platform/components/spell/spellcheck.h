#pragma once
// Spell checking with hunspell dictionaries (en_US by default). UI-free: the window-side
// checker (F7 on a field, the dialog offering replacements, "The spelling check is
// complete.") is built on top of this.
//
// One SpellChecker per window. Dictionaries are loaded once per process on first use and
// shared; words added for the session stay with their checker. A user dictionary file (one
// word per line, UTF-8) adds the user's own words to every checker that names it.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crv::spell {

// The dictionary cannot be found or read. The text is fit for the user.
class SpellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SpellSettings {
  // A language name such as "en_US" (blank-padded field text is fine); blank means "en_US".
  // Names the dictionary files <language>.aff and <language>.dic.
  std::string language;
  // Folders searched for the dictionary before the system's (/usr/share/hunspell). Paths
  // may be written the Windows way ("C:\Control\ASpell\").
  std::vector<std::string> dictionaryFolders;
  // The user's own word list; empty for none. Created when the first word is added.
  std::string userDictionary;
};

// A misspelt word of a text. position is 1-based and, like length, counts characters
// (code points), as the runtime's SUB does.
struct Misspelling {
  std::size_t position = 0;
  std::size_t length = 0;
  std::string word;
  bool operator==(const Misspelling&) const = default;
};

// How many dictionaries this process has loaded: each language's dictionary is loaded once and
// shared by every checker (every window) after it, so a window opens without loading one.
std::size_t dictionariesLoaded();

class SpellChecker {
 public:
  SpellChecker();
  explicit SpellChecker(SpellSettings settings);
  ~SpellChecker();
  SpellChecker(SpellChecker&&) noexcept;
  SpellChecker& operator=(SpellChecker&&) noexcept;
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // The language in use ("en_US" for a blank setting).
  const std::string& language() const;

  // Loads the dictionary (once per process) and the user dictionary. check, suggest and
  // checkText call it themselves and throw SpellError when it fails; open() answers false
  // instead, with errorText() telling why.
  bool open();
  const std::string& errorText() const;

  // True for a word the dictionary, the session or the user dictionary knows. A word added
  // in small letters is also known capitalised or in capitals, as the dictionary's own are.
  // An empty word is correct.
  bool check(std::string_view word);
  // Replacements, best first, at most `max`.
  std::vector<std::string> suggest(std::string_view word, std::size_t max = 10);

  // Accepts the word for the rest of this checker's life ("Ignore All"). A word must be a
  // single word: no blanks or control characters, valid UTF-8, at most 100 bytes; false when
  // refused.
  bool addToSession(std::string_view word);
  // Accepts the word and appends it to the user dictionary file, so later checkers know it
  // too. False when refused (as addToSession, or no user dictionary is set, or the file
  // cannot be written; errorText() says which).
  bool addToUserDictionary(std::string_view word);

  // The misspelt words of a text in order. Skipped: numbers and words holding digits,
  // abbreviations in capitals (two letters or more, no small letter), e-mail and web
  // addresses. Words break at blanks, punctuation and hyphens; an apostrophe inside a word
  // (straight or typographic) belongs to it.
  std::vector<Misspelling> checkText(std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crv::spell
