/*
 * Checks the spelling of the field that has the focus when F7 is pressed. Init reads the program
 * folder, the INI file and the user dictionary's name, then opens the dictionary, so the JSPELL_
 * functions that set the folder and INI name have to be called before it. TakeEvent leads to
 * CheckControl, which accepts only editable text fields and runs a SpellDialog on a copy of the
 * text; each replacement goes into the copy and then back to the form. The folder and INI name are
 * shared by the whole process under one lock.
 */
#include "frame/spellchecker.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "frame/queuelist.h"
#include "frame/spelldictionary.h"
#include "platform/components/spell/spellcheck.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

// Both strings may be touched only while lock is held; the functions below hand out copies, not
// references into this object.
struct ProgramFolder {
  std::mutex lock;
  std::string exePath;
  std::string iniFile;
};
ProgramFolder& programFolder() {
  static ProgramFolder p;
  return p;
}

// The separator is added only if missing: "C:\App" and "C:\App\" both give "C:\App\sol.ini" for
// sol.ini. With no folder the name stays relative.
std::string inFolder(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  const char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + std::string(name);
}

// Fields holding text: numbers, dates and times are not spelt; a password is never shown
// in the replacement window; a field the user may not change cannot take replacements.
bool checkable(const ui::Control& c) {
  switch (c.kind()) {
    case ui::CtlKind::Entry:
    case ui::CtlKind::Text:
    case ui::CtlKind::Combo:
    case ui::CtlKind::DropCombo: break;
    default: return false;
  }
  if (c.isPassword() || c.isReadOnly() || !c.enabled()) return false;
  const char kind = c.picture().empty() ? 0 : parsePicture(c.picture()).kind;
  return kind == 0 || kind == 's';
}

// The company's own dictionaries, looked in before the system's.
std::string dictionaryFolder() { return CLIP(CONTROLPATH.view()) + "\\ASpell\\"; }

// Keeps five characters at most, so "en_US.UTF-8" becomes "en_US"; a blank language also ends up
// as en_US.
std::string spellLanguage(std::string_view language) {
  const std::string lang = CLIP(SUB(language, 1, 5));
  return lang.empty() ? "en_US" : lang;
}

spell::SpellSettings dictionarySettings(const std::string& language) {
  spell::SpellSettings s;
  s.language = language;
  // With a blank CONTROLPATH the folder would come out as "\ASpell\" at the root of the current
  // drive, so it is left out.
  if (!CLIP(CONTROLPATH.view()).empty()) s.dictionaryFolders.push_back(dictionaryFolder());
  return s;
}

struct SuggestionEntry {
  Str<100> Word;
};

// The replacement window of one check: it walks the field's misspelt words in order and
// writes every replacement back to the field at once.
class SpellDialog {
 public:
  SpellDialog(spell::SpellChecker& checker, ui::Window& form, int field, bool canAdd, const std::string& errorCaption)
      : checker_(checker), form_(form), field_(field), canAdd_(canAdd), errorCaption_(errorCaption) {
    // The check works on this copy from here on; text_ and the field stay in step because
    // replaceCurrent writes to both.
    text_ = form.control(field).contents();
  }

  // True when the check ran through to the end of the text.
  bool run() {
    // A field with nothing to report counts as finished, and no window is opened.
    if (!findNext()) return true;
    ui::Window d("JSpell$CheckSpelling", "Check Spelling");
    dialog_ = &d;
    Str<100> changeTo;
    changeTo_ = &changeTo;
    QueueList<SuggestionEntry> list{suggestions_, {Column(&SuggestionEntry::Word, "", 120)}};
    d.at(0, 0, 262, 124).center();
    d.prompt("?WordPrompt", "Not in Dictionary:").at(4, 6);
    d.string("?Word", "").at(70, 6, 124, 10);
    d.prompt("?ChangeToPrompt", "C&hange To:").at(4, 22);
    d.entry("?ChangeTo", changeTo, "@s100").at(70, 22, 124, 10);
    d.prompt("?SuggestionsPrompt", "Suggestio&ns:").at(4, 38);
    d.list("?Suggestions").at(70, 38, 124, 80).from(list.source()).columns(list.formats());
    d.button("?Ignore", "&Ignore").at(202, 4, 56, 14);
    d.button("?IgnoreAll", "I&gnore All").at(202, 20, 56, 14);
    d.button("?Change", "&Change").at(202, 40, 56, 14).def();
    d.button("?ChangeAll", "Change A&ll").at(202, 56, 56, 14);
    d.button("?Add", "&Add").at(202, 76, 56, 14).disable(!canAdd_);
    d.button("?Cancel", "Cancel").at(202, 104, 56, 14);
    show();
    d.open();
    while (d.accept()) {
      const int event = ui::EVENT();
      if (event == ui::EVENT::NewSelection && ui::FIELD() == d.feq("?Suggestions")) {
        takeSuggestion();
      } else if (event == ui::EVENT::Accepted) {
        const int f = ui::ACCEPTED();
        if (f == d.feq("?Suggestions")) {
          takeSuggestion();
          change(false);
        } else if (f == d.feq("?Ignore")) {
          // Steps past this occurrence only; the same word further on is still reported.
          pos_ = current_.position + current_.length;
          advance();
        } else if (f == d.feq("?IgnoreAll")) {
          // pos_ need not move, as findNext skips the word by its spelling. The set ends with this
          // window, whereas the session word goes to checker_, which outlives it.
          ignoreAll_.insert(current_.word);
          checker_.addToSession(current_.word);
          advance();
        } else if (f == d.feq("?Change")) {
          change(false);
        } else if (f == d.feq("?ChangeAll")) {
          change(true);
        } else if (f == d.feq("?Add")) {
          // Advancing without moving pos_ relies on the checker no longer reporting the added
          // word. If adding fails, the window stays on it.
          if (checker_.addToUserDictionary(current_.word)) {
            advance();
          } else {
            ui::MESSAGE(checker_.errorText(), errorCaption_, ui::ICON::Exclamation);
          }
        } else if (f == d.feq("?Cancel")) {
          // finished_ stays false, so no completion message follows; replacements already made
          // remain in the field.
          d.stop();
        }
      }
    }
    // d and changeTo are locals of this call, so the pointers to them must not outlast it.
    dialog_ = nullptr;
    changeTo_ = nullptr;
    return finished_;
  }

 private:
  // The next misspelt word at or after pos_ that is not ignored; words changed with
  // "Change All" are replaced on the way. False at the end of the text.
  bool findNext() {
    for (;;) {
      // The whole text is checked again each round because a replacement shifts the positions
      // after it. With "teh" changed everywhere to "the" in "teh cat teh", pos_ is 4 after the
      // first replacement and 12 after the second, made at 9.
      const std::vector<spell::Misspelling> found = checker_.checkText(text_);
      const auto it = std::find_if(found.begin(), found.end(), [&](const spell::Misspelling& m) {
        return static_cast<long>(m.position) >= pos_ && !ignoreAll_.count(m.word);
      });
      if (it == found.end()) return false;
      current_ = *it;
      const auto all = changeAll_.find(current_.word);
      if (all == changeAll_.end()) return true;
      replaceCurrent(all->second);
    }
  }

  void replaceCurrent(const std::string& with) {
    const long at = static_cast<long>(current_.position);
    const long len = static_cast<long>(current_.length);
    text_ = SUB(text_, 1, at - 1) + with + SUB(text_, at + len, LEN(text_));
    pos_ = at + LEN(with);
    form_.change(field_, Value(text_));
  }

  void change(bool everywhere) {
    const std::string with = changeTo_->clip();
    // Must be stored before advance, which overwrites current_ with the next word. An emptied
    // entry is accepted and deletes the word.
    if (everywhere) changeAll_[current_.word] = with;
    replaceCurrent(with);
    advance();
  }

  void advance() {
    if (findNext()) {
      show();
    } else {
      finished_ = true;
      dialog_->stop();
    }
  }

  void takeSuggestion() {
    const int row = dialog_->control("?Suggestions").selected();
    if (row < 1 || row > suggestions_.RECORDS()) return;
    *changeTo_ = suggestions_.entry(row).Word;
    dialog_->display("?ChangeTo");
  }

  // With no suggestions the entry gets the word itself, so pressing Change then leaves the text as
  // it is and moves on.
  void show() {
    ui::Window& d = *dialog_;
    d["?Word"].text(current_.word);
    suggestions_.FREE();
    for (const std::string& s : checker_.suggest(current_.word)) {
      suggestions_.buffer().Word = s;
      suggestions_.ADD();
    }
    *changeTo_ = suggestions_.RECORDS() > 0 ? suggestions_.entry(1).Word.clip() : current_.word;
    d["?Suggestions"].setSelected(suggestions_.RECORDS() > 0 ? 1 : 0);
    d.display("?ChangeTo");
  }

  spell::SpellChecker& checker_;
  ui::Window& form_;
  int field_;
  bool canAdd_;
  std::string errorCaption_;
  std::string text_;
  long pos_ = 1;
  spell::Misspelling current_;
  std::map<std::string, std::string> changeAll_;
  std::set<std::string> ignoreAll_;
  Queue<SuggestionEntry> suggestions_;
  ui::Window* dialog_ = nullptr;
  Str<100>* changeTo_ = nullptr;
  bool finished_ = false;
};

}  // namespace

void JSPELL_SETEXEPATH(std::string_view folder) {
  ProgramFolder& p = programFolder();
  std::lock_guard guard(p.lock);
  p.exePath = SUB(CLIP(folder), 1, 255);
}

std::string JSPELL_GETEXEPATH() {
  ProgramFolder& p = programFolder();
  std::lock_guard guard(p.lock);
  return p.exePath;
}

std::string JSPELL_GETINIFILENAME(std::string_view name) {
  ProgramFolder& p = programFolder();
  std::lock_guard guard(p.lock);
  // Builds the path from the folder known now and stores it for Init; setting another folder later
  // does not change it.
  p.iniFile = inFolder(p.exePath, CLIP(name));
  return p.iniFile;
}

bool SpellingCompleteMessage() {
  ui::MESSAGE("The spelling check is complete.", "Spelling", ui::ICON::Information, ui::BUTTON::OK);
  return false;
}

bool loadSpellDictionary(std::string_view language) {
  // The dictionary stays loaded for the process once a checker has opened it.
  return spell::SpellChecker(dictionarySettings(spellLanguage(language))).open();
}

SpellChecker::SpellChecker() = default;

SpellChecker::~SpellChecker() { Kill(); }

bool SpellChecker::Init(ui::Window& window, Long windowNumber, std::string_view language) {
  window_ = &window;
  settings_ = Settings{};
  settings_.exePath = JSPELL_GETEXEPATH();
  settings_.exePath2 = settings_.exePath;
  settings_.windowNumber = windowNumber;
  const std::string dictionaries = dictionaryFolder();
  settings_.dictionaryFolders = {dictionaries, dictionaries, dictionaries};
  settings_.errorCaption = "J-Spell Error";
  settings_.moduleName = "crvar.DLL";
  settings_.language = spellLanguage(language);
  settings_.options = {true, true, true, false, false, false, false};

  std::string iniFile;
  {
    // JSPELL_GETEXEPATH takes the same non-recursive mutex, so it is called above and not inside
    // this block. The lock is released before the INI file is read.
    ProgramFolder& p = programFolder();
    std::lock_guard guard(p.lock);
    iniFile = p.iniFile.empty() ? inFolder(p.exePath, "sol.ini") : p.iniFile;
  }
  const std::string userWords = CLIP(GETINI("JSpell", "UserDictionary", "", iniFile));
  if (!userWords.empty()) {
    // A bare name lives in the program folder.
    const bool absolute = userWords.front() == '/' || userWords.front() == '\\' || (userWords.size() > 1 && userWords[1] == ':');
    // The result also decides whether Add is enabled, since CheckControl tests for an empty name.
    settings_.userDictionary = absolute ? userWords : inFolder(settings_.exePath, userWords);
  }

  spell::SpellSettings s = dictionarySettings(settings_.language);
  s.userDictionary = settings_.userDictionary;
  checker_ = std::make_unique<spell::SpellChecker>(s);
  // A failed open does not end the set-up: F7 is alerted anyway and CheckControl tries to open
  // again.
  ready_ = checker_->open();
  window.alert(ui::KEY::F7);
  return ready_;
}

void SpellChecker::Kill() {
  checker_.reset();
  ready_ = false;
  window_ = nullptr;
}

void SpellChecker::SpellCheckCompleteMsg() { SpellingCompleteMessage(); }

bool SpellChecker::CheckControl() {
  if (!window_ || !checker_) return false;
  ui::Window& w = *window_;
  ui::Control* c = w.find(w.focus());
  if (!c || !checkable(*c)) return false;
  if (!ready_) {
    ready_ = checker_->open();
    if (!ready_) {
      ui::MESSAGE(checker_->errorText(), settings_.errorCaption, ui::ICON::Exclamation);
      return false;
    }
  }
  SpellDialog dialog(*checker_, w, c->feq(), !settings_.userDictionary.empty(), settings_.errorCaption);
  if (!dialog.run()) return false;
  SpellCheckCompleteMsg();
  return true;
}

bool SpellChecker::TakeEvent() {
  if (!window_) return false;
  const ui::EventInfo& ev = window_->event();
  if (ev.event == ui::EVENT::AlertKey && ev.key == ui::KEY::F7) CheckControl();
  // False even after F7, so the window goes on handling the event itself.
  return false;
}

}  // namespace crv::ar
