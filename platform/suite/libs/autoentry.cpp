/*
 * Remembers what users type into registered entry fields and offers it again, newest first in the
 * memory store. A window names its section with InitSection and registers its controls; TakeEvent
 * then passes accepted text to Remember, and Entries returns the matches for what has been typed.
 * Sections and settings live in the object under mutex_, while the current section belongs to the
 * thread and the texts live in a replaceable AutoEntryStore. Password fields, controls whose ids
 * suggest secrets and texts that look like card numbers are kept out.
 */
#include "platform/suite/libs/autoentry.h"

#include <algorithm>
#include <list>

#include "platform/ui/window.h"

namespace crv {

namespace {

// Changes only the letters a to z and leaves other bytes alone, so the result does not depend on
// the locale. Section names, control ids and entries are all compared in this form.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Strips spaces only, not tabs or line ends. The result is a view into the argument and must not
// outlive it; text made up of spaces gives an empty view.
std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

// The section each thread's windows register under. Kept by name, not by pointer, so a
// thread that outlives the object holds nothing of it.
thread_local std::string threadSection;

// ---- the store kept in memory ------------------------------------------------------------------

class MemoryStore final : public AutoEntryStore {
 public:
  // The newest entry goes to the front. An older copy that differs only in case is removed first,
  // so saving "SMITH" after "Smith" leaves one entry, spelt "SMITH". Entries beyond the limit drop
  // off the back, the oldest first.
  bool save(std::string_view section, std::string_view control, std::string_view entry, std::size_t limit) override {
    std::lock_guard lock(mutex_);
    auto& list = entries_[key(section, control)];
    const std::string wanted = upper(entry);
    list.remove_if([&](const std::string& e) { return upper(e) == wanted; });
    list.emplace_front(entry);
    while (list.size() > limit) list.pop_back();
    return true;
  }
  std::vector<std::string> load(std::string_view section, std::string_view control, std::size_t limit) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    auto it = entries_.find(key(section, control));
    if (it == entries_.end()) return out;
    for (const std::string& e : it->second) {
      if (out.size() >= limit) break;
      out.push_back(e);
    }
    return out;
  }
  // An empty entry forgets everything kept for the control. Otherwise the match ignores case, and
  // the result is true only if something was removed.
  bool forget(std::string_view section, std::string_view control, std::string_view entry) override {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key(section, control));
    if (it == entries_.end()) return false;
    if (entry.empty()) {
      entries_.erase(it);
      return true;
    }
    const std::string wanted = upper(entry);
    const std::size_t before = it->second.size();
    it->second.remove_if([&](const std::string& e) { return upper(e) == wanted; });
    return it->second.size() != before;
  }

 private:
  static std::string key(std::string_view section, std::string_view control) {
    // The line break keeps the two parts apart: "AB" with "C" and "A" with "BC" would otherwise
    // share the key "ABC".
    return upper(section) + '\n' + upper(control);
  }
  std::mutex mutex_;
  std::map<std::string, std::list<std::string>> entries_;
};

std::mutex storeMutex;
// Returns a reference to the shared pointer itself, so callers must hold storeMutex while they use
// it.
std::shared_ptr<AutoEntryStore>& installedStore() {
  static std::shared_ptr<AutoEntryStore> store;
  return store;
}

// The letters of an id that say it holds a secret: the id upper-cased with everything but
// letters and digits left out ("?GLO:CARDNUMBER" → "GLOCARDNUMBER").
std::string idLetters(std::string_view id) {
  std::string out;
  for (char c : id) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    else if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The words of an id, upper-cased: split at anything but letters and digits and where
// camel case starts a word ("?CardPINNumber" → CARD, PIN, NUMBER).
std::vector<std::string> idWords(std::string_view id) {
  auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (!isUpper(c) && !isLower(c) && !isDigit(c)) {
      if (!word.empty()) words.push_back(upper(word));
      word.clear();
      continue;
    }
    // A capital starts a word after a small letter, or when it ends a run of capitals and a small
    // letter follows. In "PINNumber" the second of the two middle Ns follows a capital and
    // precedes "u", so the words are PIN and NUMBER. Testing that word is not empty also
    // guarantees that id[i - 1] exists.
    const bool startsWord = !word.empty() && isUpper(c) &&
                            (isLower(id[i - 1]) || (i + 1 < id.size() && isLower(id[i + 1]) && isUpper(id[i - 1])));
    if (startsWord) {
      words.push_back(upper(word));
      word.clear();
    }
    word += c;
  }
  if (!word.empty()) words.push_back(upper(word));
  return words;
}

}  // namespace

// One memory store serves the whole process and is created on first use. Its entries last no
// longer than the program.
std::shared_ptr<AutoEntryStore> memoryAutoEntryStore() {
  static std::shared_ptr<AutoEntryStore> memory = std::make_shared<MemoryStore>();
  return memory;
}

// Passing null takes the installed store away, and autoEntryStore() then falls back to the one in
// memory.
void setAutoEntryStore(std::shared_ptr<AutoEntryStore> store) {
  std::lock_guard lock(storeMutex);
  installedStore() = std::move(store);
}

// The caller gets its own shared pointer, so a store that is replaced in the meantime stays alive
// until the caller has finished with it.
std::shared_ptr<AutoEntryStore> autoEntryStore() {
  std::lock_guard lock(storeMutex);
  return installedStore() ? installedStore() : memoryAutoEntryStore();
}

// ---- secrets ----------------------------------------------------------------------------------------

bool EasyAutoEntryClass::isSecretControl(std::string_view control) {
  // The listed words are searched for with punctuation removed, so "?Card_No" becomes CARDNO and
  // is caught. A match anywhere in the id is enough.
  const std::string id = idLetters(control);
  static constexpr std::string_view kSecretWords[] = {
      "PASSWORD", "PASSWD", "PASSCODE", "SECRET", "CARDNUM", "CARDNO", "CREDITCARD", "DEBITCARD", "CCNUM",
      "CVV",      "CVC",    "SECURITYCODE", "EXPDATE", "EXPIR", "SWIPE", "TRACK1", "TRACK2",
      "MAGSTRIPE",
  };
  for (std::string_view w : kSecretWords)
    if (id.find(w) != std::string::npos) return true;
  // A PIN is a word of its own: "?PIN", "?CardPin", "?PINNumber" -- not "?ShippingDate".
  for (const std::string& w : idWords(control))
    if (w == "PIN") return true;
  return false;
}

// Accepts digits with spaces or hyphens between them; any other character means it is no card
// number. The count must be 13 to 19, and the digits must pass the Luhn check, so a ten-digit
// phone number is not caught.
bool EasyAutoEntryClass::looksLikeCardNumber(std::string_view text) {
  std::string digits;
  for (char c : trimmed(text)) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c != ' ' && c != '-') return false;
  }
  if (digits.size() < 13 || digits.size() > 19) return false;
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    // Counting from the right, every second digit is doubled, and 9 is taken off a result above 9,
    // which equals adding its two digits: 8 becomes 16, then 7. The number passes if the total
    // divides by 10.
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// ---- the object ----------------------------------------------------------------------------------------

void EasyAutoEntryClass::InitGlobals(std::string_view storeFile, std::string_view options) {
  std::lock_guard lock(mutex_);
  store_ = storeFile;
  options_ = options;
  // An empty file name leaves the object closed, and Remember, Entries and Forget then do nothing.
  open_ = !store_.empty();
}

void EasyAutoEntryClass::SetStatus(int status, int option) {
  std::lock_guard lock(mutex_);
  enabled_ = status != 0;
  statusOption_ = option;
}

// Drops the sections of all threads, but can clear the section name of the calling thread only.
// Another thread's leftover name does no harm to lookups, since registered() no longer finds its
// section.
void EasyAutoEntryClass::CloseWindow() {
  std::lock_guard lock(mutex_);
  open_ = false;
  sections_.clear();
  threadSection.clear();
}

void EasyAutoEntryClass::InitSection(std::string_view section) {
  std::lock_guard lock(mutex_);
  threadSection = upper(section);
  // The lookup creates the section if it is new. An existing one keeps its controls and filter, so
  // opening the same window again loses nothing.
  sections_[threadSection];
}

// Adds the control to the thread's current section, so InitSection has to come first. False means
// the control was refused as a secret; one that is already registered gives true and is not added
// twice.
bool EasyAutoEntryClass::RegControl(std::string_view control) {
  if (isSecretControl(control)) return false;
  // A password entry of the window being set up is a secret whatever its id says.
  if (ui::Window* w = ui::topWindowOrNull()) {
    if (const ui::Control* c = w->find(control); c && c->isPassword()) return false;
  }
  std::lock_guard lock(mutex_);
  auto& list = sections_[threadSection].controls;
  const std::string key = upper(control);
  if (std::none_of(list.begin(), list.end(), [&](const std::string& c) { return upper(c) == key; }))
    list.emplace_back(control);
  return true;
}

void EasyAutoEntryClass::SetFilter(std::string_view filter) {
  std::lock_guard lock(mutex_);
  sections_[threadSection].filter = filter;
}

// Acts only on an Accepted event from a field that can be typed into. The result tells whether the
// text was stored, not whether the event was handled.
bool EasyAutoEntryClass::TakeEvent() {
  ui::Window* w = ui::topWindowOrNull();
  if (!w || ui::EVENT() != ui::EVENT::Accepted) return false;
  const ui::Control* c = w->find(ui::FIELD());
  const bool typedInto = c && (c->is(ui::CtlKind::Entry) || c->is(ui::CtlKind::Combo) || c->is(ui::CtlKind::DropCombo));
  if (!typedInto || c->isPassword()) return false;
  return Remember(c->id(), c->contents());
}

// The tests on the text and id need no lock and come first. The text is stored trimmed but in the
// case it was typed, while the section and control names are upper-cased.
bool EasyAutoEntryClass::Remember(std::string_view control, std::string_view text) {
  const std::string_view entry = trimmed(text);
  if (entry.empty() || entry.size() > kMaxEntryLength || looksLikeCardNumber(entry) || isSecretControl(control))
    return false;
  std::string section;
  {
    // The lock covers only this block because registered() takes mutex_ itself. The section name
    // is copied out, and the store is called with no lock of this object held.
    std::lock_guard lock(mutex_);
    if (!enabled_ || !open_) return false;
    section = threadSection;
  }
  if (!registered(section, control)) return false;
  return autoEntryStore()->save(section, upper(control), entry, kMaxEntries);
}

std::vector<std::string> EasyAutoEntryClass::Entries(std::string_view control, std::string_view typed) const {
  std::string section;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_ || !open_) return {};
    section = threadSection;
  }
  if (!registered(section, control)) return {};
  std::vector<std::string> all = autoEntryStore()->load(section, upper(control), kMaxEntries);
  const std::string_view prefix = trimmed(typed);
  // The prefix test ignores case, so "sm" finds "Smith", and an empty prefix keeps every entry.
  // Card numbers are tested for again here because an installed store may already hold some.
  std::erase_if(all, [&](const std::string& e) { return !startsWithNoCase(e, prefix) || looksLikeCardNumber(e); });
  return all;
}

// Does not look at enabled_, so entries can be removed even while remembering is switched off.
// Blank text is trimmed to an empty entry, which in MemoryStore clears the control's whole list.
bool EasyAutoEntryClass::Forget(std::string_view control, std::string_view text) {
  std::string section;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    section = threadSection;
  }
  if (!registered(section, control)) return false;
  return autoEntryStore()->forget(section, upper(control), trimmed(text));
}

bool EasyAutoEntryClass::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

int EasyAutoEntryClass::statusOption() const {
  std::lock_guard lock(mutex_);
  return statusOption_;
}

bool EasyAutoEntryClass::storeOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::string EasyAutoEntryClass::storeFile() const {
  std::lock_guard lock(mutex_);
  return store_;
}

std::string EasyAutoEntryClass::storeOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

// The answer depends on the calling thread, and threadSection is shared by all objects of this
// class on that thread.
std::string EasyAutoEntryClass::currentSection() const {
  std::lock_guard lock(mutex_);
  return threadSection;
}

// Returns a copy, so the caller can walk through it while other threads register controls. An
// unknown section gives an empty list.
std::vector<std::string> EasyAutoEntryClass::controls(std::string_view section) const {
  std::lock_guard lock(mutex_);
  auto it = sections_.find(upper(section));
  return it == sections_.end() ? std::vector<std::string>{} : it->second.controls;
}

std::string EasyAutoEntryClass::filter(std::string_view section) const {
  std::lock_guard lock(mutex_);
  auto it = sections_.find(upper(section));
  return it == sections_.end() ? std::string() : it->second.filter;
}

// Takes mutex_ itself, so it must be called without the lock held. It uses find and not [], so
// asking about an unknown section does not create it.
bool EasyAutoEntryClass::registered(std::string_view section, std::string_view control) const {
  std::lock_guard lock(mutex_);
  auto it = sections_.find(upper(section));
  if (it == sections_.end()) return false;
  const std::string key = upper(control);
  const auto& list = it->second.controls;
  return std::any_of(list.begin(), list.end(), [&](const std::string& c) { return upper(c) == key; });
}

}  // namespace crv
