/*
 * Runs the spell checker against a small form driven by scripted user input. A test fills a Form,
 * lines up a Script of key presses, expected windows and answers, and lets runWithScript play it
 * while the form's accept loop hands its events to the checker. What the user would see is checked
 * by the script as it plays; the corrected text is read from the form afterwards. The settings
 * test also goes through process-wide paths, which it has to put back at its end.
 */
#include "frame/spellchecker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/components/spell/spellcheck.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

namespace fs = std::filesystem;
using namespace crv::ui;

// A temporary directory that lives as long as the object and is deleted with all it holds.
class Folder {
 public:
  // mkdtemp writes the chosen name over the X's in the buffer it is given, so the pattern has to
  // be a writable string of its own.
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "crv-jspell-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A form with a notes field, an amount and a button; F7 is handed to the spell checker as
// ThisWindow.TakeWindowEvent does, and the window's own handling of the key goes on.
struct Form {
  Str<80> notes;
  Long amount = 5;
  Window w{"SPELLFORM", "Spelling Form"};
  SpellChecker spell;
  std::string language;
  int f7Seen = 0;

  // The entries work on the members themselves, which is why a test can read f.notes once the
  // window has closed.
  explicit Form(std::string text) : notes(text) {
    w.at(0, 0, 300, 100);
    w.entry("?Notes", notes, "@s80").at(4, 4, 200, 10);
    w.entry("?Amount", amount, "@n6").at(4, 18, 40, 10);
    w.button("?OK", "&OK").at(200, 80, 45, 14);
  }
  // F7 is alerted so that it arrives as an AlertKey event, and the checker is tied to the window
  // after it opens and released after the loop ends.
  void run() {
    w.alert(KEY::F7);
    w.open();
    spell.Init(w, 116, language);
    while (w.accept()) {
      // The checker sees the event first; the count below then shows that it left EVENT and
      // KEYCODE as they were.
      spell.TakeEvent();
      if (EVENT() == EVENT::AlertKey && KEYCODE() == KEY::F7) ++f7Seen;
    }
    spell.Kill();
  }
};

// Adds the closing message and its OK to the script, and returns the same script so that further
// steps can be chained.
Script& complete(Script& s) {
  return s.expectMessage("The spelling check is complete.", "Spelling", ICON::Information).withButtons(BUTTON::OK).answer(BUTTON::OK);
}

// Covers both ways to give a replacement: typing it, and picking a suggestion, which must copy the
// row into ?ChangeTo before ?Change is pressed.
TEST(SpellChecker, F7ChecksTheFocusedFieldAndTheWindowOffersReplacements) {
  Form f("Plese pay teh invoice");
  Script s;
  s.expectWindow("Spelling Form")
      .key("?Notes", KEY::F7)
      .expectWindow("Check Spelling")
      .expectText("?Word", "Plese")
      .type("?ChangeTo", "Please")
      .press("?Change")
      .expectText("?Word", "teh")
      .pickRow("?Suggestions", "the")
      .expectText("?ChangeTo", "the")
      .press("?Change");
  complete(s).expectText("?Notes", "Please pay the invoice").closeWindow();
  runWithScript(s, [&] { f.run(); });
  EXPECT_EQ(f.notes, "Please pay the invoice");
  EXPECT_EQ(f.f7Seen, 1);
}

TEST(SpellChecker, IgnoreChangeAllAndCancel) {
  {
    // Change All mends the word wherever it comes; Ignore All passes it by.
    Form f("teh cat saw teh dgo and the dgo saw teh cat");
    Script s;
    s.expectWindow("Spelling Form")
        .key("?Notes", KEY::F7)
        .expectText("?Word", "teh")
        .type("?ChangeTo", "the")
        .press("?ChangeAll")
        .expectText("?Word", "dgo")
        .press("?IgnoreAll");
    complete(s).closeWindow();
    runWithScript(s, [&] { f.run(); });
    EXPECT_EQ(f.notes, "the cat saw the dgo and the dgo saw the cat");
  }
  {
    // Cancel keeps what was changed and says nothing more.
    Form f("Plese pay teh invoice");
    Script s;
    s.expectWindow("Spelling Form")
        .key("?Notes", KEY::F7)
        .type("?ChangeTo", "Please")
        .press("?Change")
        .expectText("?Word", "teh")
        .press("?Cancel")
        .expectText("?Notes", "Please pay teh invoice")
        .closeWindow();
    // The script has no closing message here, and the first correction stays while "teh" remains.
    runWithScript(s, [&] { f.run(); });
    EXPECT_EQ(f.notes, "Please pay teh invoice");
  }
}

TEST(SpellChecker, WhatIsCheckedAndWhatIsNot) {
  {
    // A field without mistakes: straight to the message. A number field: nothing at all.
    Form f("Please pay the invoice");
    Script s;
    s.expectWindow("Spelling Form").key("?Notes", KEY::F7);
    complete(s).key("?Amount", KEY::F7).key("?OK", KEY::F7).closeWindow();
    runWithScript(s, [&] { f.run(); });
    // All three presses are counted, on the notes, the number and the button, though only the
    // first led to a check.
    EXPECT_EQ(f.f7Seen, 3);
  }
  {
    // A language without a dictionary says so when F7 is pressed.
    spell::SpellChecker probe(spell::SpellSettings{"xx_XX", {}, {}});
    // The probe fails in the same way as the form's checker will, and so supplies the exact error
    // text to expect below.
    ASSERT_FALSE(probe.open());
    Form f("teh");
    f.language = "xx_XX";
    Script s;
    s.expectWindow("Spelling Form")
        .key("?Notes", KEY::F7)
        .expectMessage(probe.errorText(), "J-Spell Error", ICON::Exclamation)
        .closeWindow();
    runWithScript(s, [&] { f.run(); });
  }
}

TEST(SpellChecker, SettingsAndTheOfficesWordList) {
  Folder program, control;
  JSPELL_SETEXEPATH(program.path());
  EXPECT_EQ(JSPELL_GETEXEPATH(), program.path());
  EXPECT_EQ(JSPELL_GETINIFILENAME("sol.ini"), program.path() + "\\sol.ini");
  ASSERT_TRUE(PUTINI("JSpell", "UserDictionary", "office.dic", program.file("sol.ini")));
  // The trailing blanks must be gone before the dictionary folder is appended, as the check of
  // dictionaryFolders shows.
  CONTROLPATH = control.path() + "   ";

  Form f("Corvane bills teh customer");
  Script s;
  s.expectWindow("Spelling Form")
      .run([&] {
        const SpellChecker::Settings& st = f.spell.settings();
        EXPECT_EQ(st.language, "en_US");
        EXPECT_EQ(st.windowNumber, 116);
        EXPECT_EQ(st.exePath, program.path());
        EXPECT_EQ(st.dictionaryFolders[0], control.path() + "\\ASpell\\");
        EXPECT_EQ(st.errorCaption, "J-Spell Error");
        EXPECT_EQ(st.moduleName, "crvar.DLL");
        EXPECT_EQ(st.userDictionary, program.path() + "\\office.dic");
      })
      .key("?Notes", KEY::F7)
      .expectText("?Word", "Corvane")
      .press("?Add")
      .expectText("?Word", "teh")
      .press("?Change");
  complete(s).closeWindow();
  runWithScript(s, [&] { f.run(); });
  // Nothing was typed for "teh", so ?ChangeTo must have held "the" already when ?Change was
  // pressed.
  EXPECT_EQ(f.notes, "Corvane bills the customer");

  // The word is the office's now: the next window knows it.
  Form again("Corvane");
  Script s2;
  // The closing message comes straight after F7; an unknown word would have brought up the Check
  // Spelling window instead.
  s2.expectWindow("Spelling Form").key("?Notes", KEY::F7);
  complete(s2).closeWindow();
  runWithScript(s2, [&] { again.run(); });

  // These settings outlive the test, while both folders go when it returns. The ini name is asked
  // for again only after the path is emptied.
  CONTROLPATH = "";
  JSPELL_SETEXEPATH("");
  JSPELL_GETINIFILENAME("sol.ini");
}

}  // namespace
}  // namespace crv::ar
