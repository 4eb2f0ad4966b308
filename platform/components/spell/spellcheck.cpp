/*
 * Finds misspelt words in UTF-8 text with hunspell and keeps the words a user adds. A text is
 * decoded to code points with byte offsets and cut at blanks into chunks; a chunk that is no
 * address is cut into words, which are looked up among the added words first, then in the
 * dictionary. Dictionaries sit in a process-wide map that checkers share, with one lock for the
 * map and one for each dictionary. Loading waits for the first call that needs it, and added words
 * belong to a single checker unless written to the user's file.
 */
#include "platform/components/spell/spellcheck.h"

#include <fcntl.h>
#include <hunspell.hxx>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "platform/runtime/codepage.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace crv::spell {
namespace {

constexpr std::string_view kDefaultLanguage = "en_US";
constexpr const char* kSystemFolder = "/usr/share/hunspell";
constexpr std::size_t kMaxWordBytes = 100;

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// A language names files, so it may hold letters, digits, "_" and "-" only.
bool validLanguage(std::string_view lang) {
  // Without dots and slashes the name cannot lead out of the folder it is appended to.
  if (lang.empty() || lang.size() > 32 || lang[0] == '-') return false;
  for (unsigned char c : lang)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

bool readable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// One loaded dictionary, shared by every checker of its language and folder. Hunspell makes
// no promise about concurrent calls, so each call takes the lock.
struct Dictionary {
  std::mutex mutex;
  std::unique_ptr<Hunspell> hunspell;
  bool utf8 = true;

  // A dictionary not in UTF-8 is asked in Windows-1252. A word that does not fit that code page
  // counts as misspelt without asking hunspell.
  bool spell(const std::string& word) {
    std::lock_guard lock(mutex);
    if (utf8) return hunspell->spell(word);
    if (!fitsCp1252(word)) return false;
    return hunspell->spell(utf8ToCp1252(word));
  }

  std::vector<std::string> suggest(const std::string& word) {
    std::lock_guard lock(mutex);
    if (utf8) return hunspell->suggest(word);
    if (!fitsCp1252(word)) return {};
    std::vector<std::string> out = hunspell->suggest(utf8ToCp1252(word));
    for (std::string& s : out) s = cp1252ToUtf8(s);
    return out;
  }
};

std::mutex dictionariesMutex;
std::map<std::string, std::shared_ptr<Dictionary>>& dictionaries() {
  static std::map<std::string, std::shared_ptr<Dictionary>> loaded;
  return loaded;
}

std::size_t loads = 0;  // under dictionariesMutex

// The lock is held during the load, so two threads that want the same dictionary load it once; the
// second finds it in the map. The key is the .aff path, so one language in two folders counts as
// two dictionaries.
std::shared_ptr<Dictionary> loadDictionary(const std::string& aff, const std::string& dic) {
  std::lock_guard lock(dictionariesMutex);
  auto& loaded = dictionaries();
  auto it = loaded.find(aff);
  if (it != loaded.end()) return it->second;
  ++loads;
  auto d = std::make_shared<Dictionary>();
  d->hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  const std::string& enc = d->hunspell->get_dict_encoding();
  d->utf8 = enc == "UTF-8" || enc == "utf-8" || enc == "UTF8";
  loaded.emplace(aff, d);
  return d;
}

// A single word fit for a word list: valid UTF-8, no blanks or control characters.
bool validWord(std::string_view w) {
  if (w.empty() || w.size() > kMaxWordBytes) return false;
  for (std::size_t i = 0; i < w.size();) {
    bool ok = true;
    char32_t c = utf8Next(w, i, &ok);
    // Line ends are among the refused characters, which keeps the user file at one word a line.
    if (!ok || c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xA0 || c == 0x2028 || c == 0x2029 ||
        c == 0xFEFF)
      return false;
  }
  return true;
}

bool isBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xA0 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x3000;
}

bool isApostrophe(char32_t c) { return c == '\'' || c == 0x2019; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Letters: ASCII letters and, beyond Latin-1's symbols, every character that is not a known
// punctuation, symbol or space block.
bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among Latin-1's letters.
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
  if (c >= 0x3000 && c <= 0x303F) return false;
  if (c >= 0xFE00 && c <= 0xFE0F) return false;
  if (c >= 0xFFF0) return false;
  return c != 0xFEFF;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lowerAscii(s.substr(0, prefix.size())) == prefix;
}

// E-mail and web addresses, and bare domain names ("corvane.com", "mail.example.co.uk").
bool isAddress(std::string_view chunk) {
  if (chunk.find('@') != std::string_view::npos || chunk.find("://") != std::string_view::npos) return true;
  // Sentence punctuation around an address is not part of it.
  std::size_t b = 0, e = chunk.size();
  auto punct = [](char c) { return std::strchr("()[]<>\"'.,;:!?", c) != nullptr; };
  while (b < e && punct(chunk[b])) ++b;
  while (e > b && punct(chunk[e - 1])) --e;
  std::string_view core = chunk.substr(b, e - b);
  if (startsWithNoCase(core, "www.")) return true;
  std::size_t dot = core.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view tld = core.substr(dot + 1);
  if (tld.size() < 2 || tld.size() > 6) return false;
  // Small letters only: in "end.The" a missing blank after the full stop does not make an address,
  // so both words are still checked.
  for (char c : tld)
    if (c < 'a' || c > 'z') return false;
  for (std::size_t k = 0; k < dot; ++k) {
    char c = core[k];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  }
  // Refuses a dot right before the last one, so "wait...then" is checked as text.
  return std::isalnum(static_cast<unsigned char>(core[dot - 1])) != 0;
}

struct Char {
  char32_t cp;
  std::size_t byte;  // offset of its first byte
};

}  // namespace

std::size_t dictionariesLoaded() {
  std::lock_guard lock(dictionariesMutex);
  return loads;
}

struct SpellChecker::Impl {
  SpellSettings settings;
  std::string language;
  // The last failure. The open() that loads the dictionary clears it; later calls that succeed
  // leave it as it is.
  std::string error;
  std::shared_ptr<Dictionary> dictionary;
  std::set<std::string> extra;     // session and user words
  // A subset of extra, kept so that a word is not appended to the file twice.
  std::set<std::string> userWords;  // words already in the user dictionary file
  bool userLoaded = false;

  // Returns at once when a dictionary is held. A failed attempt leaves dictionary null, so the
  // next call searches again and finds files put there since.
  bool open() {
    if (dictionary) return true;
    if (!validLanguage(language)) {
      error = "The spelling language \"" + language + "\" is not a valid name.";
      return false;
    }
    std::vector<std::string> folders;
    for (const std::string& f : settings.dictionaryFolders)
      if (!trimmed(f).empty()) folders.push_back(mapPath(trimmed(f)));
    folders.push_back(kSystemFolder);
    for (std::string folder : folders) {
      if (!folder.empty() && folder.back() != '/') folder += '/';
      const std::string aff = folder + language + ".aff", dic = folder + language + ".dic";
      if (readable(aff) && readable(dic)) {
        dictionary = loadDictionary(aff, dic);
        break;
      }
    }
    if (!dictionary) {
      error = "No dictionary for the language \"" + language + "\" was found.";
      return false;
    }
    loadUserWords();
    error.clear();
    return true;
  }

  void require() {
    if (!open()) throw SpellError(error);
  }

  void loadUserWords() {
    if (userLoaded || trimmed(settings.userDictionary).empty()) return;
    // Set before reading, so a file that does not exist yet is not tried again at each call.
    userLoaded = true;
    std::ifstream in(mapPath(trimmed(settings.userDictionary)), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (validWord(line)) {
        userWords.insert(line);
        extra.insert(line);
      }
    }
  }

  // With "McLeod" added, "MCLEOD" is known and "mcleod" is not. With "corvane" added, "Corvane" is
  // known, since lowering its first letter gives the all-small form, while "CorVane" is not.
  bool knownExtra(const std::string& word) const {
    if (extra.empty()) return false;
    if (extra.count(word)) return true;
    // A word added in small letters is known capitalised and in capitals; any word is known
    // in capitals.
    const std::string lower = LOWER(word), upper = UPPER(word);
    if (word == upper) {
      for (const std::string& s : extra)
        if (UPPER(s) == word) return true;
      return false;
    }
    // Becomes the byte length of the first character, so an accented capital is lowered whole.
    std::size_t first = 0;
    utf8Next(word, first);
    const std::string decapitalised = LOWER(word.substr(0, first)) + word.substr(first);
    return decapitalised == lower && extra.count(lower) != 0;
  }

  bool check(std::string_view w) {
    // Answered before require(), so an empty word does not throw when there is no dictionary.
    if (w.empty()) return true;
    // Has to come before knownExtra: opening also reads the user's words.
    require();
    std::string word(w);
    if (knownExtra(word)) return true;
    return dictionary->spell(word);
  }

  // The text as characters with their byte offsets.
  static std::vector<Char> decode(std::string_view text) {
    std::vector<Char> out;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t at = i;
      out.push_back({utf8Next(text, i), at});
    }
    return out;
  }

  std::vector<Misspelling> checkText(std::string_view text) {
    require();
    std::vector<Misspelling> out;
    const std::vector<Char> chars = decode(text);
    auto bytesOf = [&](std::size_t from, std::size_t to) {  // characters [from, to)
      std::size_t b = chars[from].byte, e = to < chars.size() ? chars[to].byte : text.size();
      return text.substr(b, e - b);
    };
    std::size_t k = 0;
    while (k < chars.size()) {
      if (isBlank(chars[k].cp)) {
        ++k;
        continue;
      }
      std::size_t chunkEnd = k;
      while (chunkEnd < chars.size() && !isBlank(chars[chunkEnd].cp)) ++chunkEnd;
      if (!isAddress(bytesOf(k, chunkEnd))) checkChunk(chars, k, chunkEnd, bytesOf, out);
      k = chunkEnd;
    }
    return out;
  }

  // Cuts characters [from, to) into words. "well-known" gives "well" and "known"; "don't" stays
  // whole; "dogs'" ends at the s, because an apostrophe needs a letter on both sides.
  template <class BytesOf>
  void checkChunk(const std::vector<Char>& chars, std::size_t from, std::size_t to, BytesOf& bytesOf,
                  std::vector<Misspelling>& out) {
    std::size_t k = from;
    while (k < to) {
      const char32_t c = chars[k].cp;
      if (!isLetter(c) && !isDigit(c)) {
        ++k;
        continue;
      }
      std::size_t end = k;
      // A digit does not end the run but marks it, so "4th" is dropped whole instead of leaving
      // "th" to be checked.
      bool digits = false;
      while (end < to) {
        const char32_t d = chars[end].cp;
        if (isLetter(d) || isDigit(d)) {
          digits = digits || isDigit(d);
          ++end;
        } else if (isApostrophe(d) && end + 1 < to && isLetter(chars[end + 1].cp) && end > k &&
                   isLetter(chars[end - 1].cp)) {
          ++end;
        } else {
          break;
        }
      }
      if (!digits) {
        const std::string word(bytesOf(k, end));
        std::size_t letters = end - k;
        // The last comparison leaves out words in scripts without capitals, which UPPER does not
        // change. "USA" is skipped, while the one-letter "I" is checked.
        const bool abbreviation = letters >= 2 && UPPER(word) == word && LOWER(word) != word;
        // k counts from 0 and a position from 1: in "a teh" the word starts at k = 2, so it is
        // reported at 3 with length 3.
        if (!abbreviation && !check(word)) out.push_back({k + 1, end - k, word});
      }
      k = end;
    }
  }
};

SpellChecker::SpellChecker() : SpellChecker(SpellSettings{}) {}

SpellChecker::SpellChecker(SpellSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->language = trimmed(settings.language);
  if (impl_->language.empty()) impl_->language = kDefaultLanguage;
  impl_->settings = std::move(settings);
}

// Defined here because unique_ptr needs the complete Impl to delete it. A moved-from checker holds
// no Impl and can only be destroyed or assigned to.
SpellChecker::~SpellChecker() = default;
SpellChecker::SpellChecker(SpellChecker&&) noexcept = default;
SpellChecker& SpellChecker::operator=(SpellChecker&&) noexcept = default;

const std::string& SpellChecker::language() const { return impl_->language; }
bool SpellChecker::open() { return impl_->open(); }
const std::string& SpellChecker::errorText() const { return impl_->error; }

bool SpellChecker::check(std::string_view word) { return impl_->check(word); }

std::vector<std::string> SpellChecker::suggest(std::string_view word, std::size_t max) {
  if (word.empty() || max == 0) return {};
  impl_->require();
  std::vector<std::string> out = impl_->dictionary->suggest(std::string(word));
  if (out.size() > max) out.resize(max);
  return out;
}

bool SpellChecker::addToSession(std::string_view word) {
  if (!validWord(word)) {
    impl_->error = "Only a single word can be added.";
    return false;
  }
  impl_->extra.insert(std::string(word));
  return true;
}

bool SpellChecker::addToUserDictionary(std::string_view word) {
  const std::string path = mapPath(trimmed(impl_->settings.userDictionary));
  if (path.empty()) {
    impl_->error = "No user dictionary is set.";
    return false;
  }
  // The word is accepted for the session first and stays so if the file cannot be written.
  if (!addToSession(word)) return false;
  // Brings in the file's present words, so that one already there is not appended again; this
  // works without a dictionary.
  impl_->loadUserWords();
  const std::string w(word);
  if (impl_->userWords.count(w)) return true;
  // O_APPEND puts the line at the end of the file even if another process has written since.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  int err = errno;
  if (ok) {
    const std::string line = w + "\n";
    ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Saved before close, which may change errno.
    err = errno;
    ::close(fd);
  }
  if (!ok) {
    impl_->error = "The user dictionary " + path + " cannot be written: " + std::strerror(err);
    return false;
  }
  // Recorded after a successful write alone, so a word that failed is written at the next attempt.
  impl_->userWords.insert(w);
  return true;
}

std::vector<Misspelling> SpellChecker::checkText(std::string_view text) { return impl_->checkText(text); }

}  // namespace crv::spell
