#pragma once
// Spell checking of entry fields. Every window offers it: F7 checks the field that has the
// focus, a window offers replacements for each word the dictionary does not know, and when
// the check has run through "The spelling check is complete." says so. Each window
// procedure owns one SpellChecker:
//
//   SpellChecker Spell;
//   w.alert(KEY::F7);                                     // ThisWindow.Init
//   Spell.Init(w, 116, MOD.SpellLanguage);                // ThisWindow.Open, after the window opens
//   Spell.TakeEvent();                                    // ThisWindow.TakeWindowEvent: F7 checks,
//                                                         //   the event's handling goes on
//   Spell.Kill();                                         // first in ThisWindow.Kill
//
// The checker's program folder and its settings file are process-wide (JSPELL_SETEXEPATH at
// start-up, JSPELL_GETINIFILENAME("sol.ini")). The settings file may name, in section
// "JSpell", key "UserDictionary", a word list of the office's own words (relative to the
// program folder); the window's "Add" button appends to it.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}
namespace crv::spell {
class SpellChecker;
}

namespace crv::ar {

// The spell checker's program folder (its settings file and dictionaries live there).
void JSPELL_SETEXEPATH(std::string_view folder);
std::string JSPELL_GETEXEPATH();
// Names the checker's settings file in the program folder and answers its path.
std::string JSPELL_GETINIFILENAME(std::string_view name);

// "The spelling check is complete." (caption "Spelling", information icon, OK); answers
// false.
bool SpellingCompleteMessage();

class SpellChecker {
 public:
  // What Init gives the checker.
  struct Settings {
    std::string exePath;
    std::string exePath2;
    Long windowNumber = 0;
    std::array<std::string, 3> dictionaryFolders;
    std::array<std::string, 2> otherFolders;
    std::string errorCaption;
    std::string moduleName;
    std::string language;
    std::array<bool, 7> options{};
    std::string userDictionary;
  };

  SpellChecker();
  virtual ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // Binds the checker to the open window: its settings (the control folder's "ASpell"
  // dictionaries first, `language` or "en_US" when blank), and F7 alerted on the window.
  // Answers whether the dictionary could be loaded; when it cannot, F7 says why.
  virtual bool Init(ui::Window& window, Long windowNumber, std::string_view language = {});
  virtual void Kill();
  // Called when a check has run to its end: SpellingCompleteMessage.
  virtual void SpellCheckCompleteMsg();

  // Checks the focused control of the window, when it is an editable text field. Answers
  // true when the check ran to its end (the completion message was shown), false when
  // there was nothing to check, the dictionary is missing or the user cancelled.
  bool CheckControl();
  // On the alert of F7: CheckControl. Answers false: the window's handling of the event
  // goes on.
  bool TakeEvent();

  bool active() const { return window_ != nullptr; }
  const Settings& settings() const { return settings_; }

 private:
  ui::Window* window_ = nullptr;
  Settings settings_;
  std::unique_ptr<spell::SpellChecker> checker_;
  bool ready_ = false;
};

}  // namespace crv::ar
