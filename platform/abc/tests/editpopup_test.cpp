/*
 * Drives the right-click edit menu of entry fields, both its text and its effect on field,
 * clipboard and caret. The menu text is checked on its own first, from four flags and the caller's
 * extra items. Then a scripted user right-clicks the controls of a real window whose loop hands
 * each such click to EditFieldPopup and keeps the answer. Each script sets the clipboard and the
 * selection before the click, since those two decide what the menu offers. The checks run while
 * the window is still open, and the answers are compared after it closes.
 */
#include "platform/abc/editpopup.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime/decimal.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::abc {
namespace {

using namespace crv::ui;

// One control for each kind of target the popup treats differently: plain, capitals, password,
// read-only, number and a button. The alert on the right mouse button makes the click arrive in
// the accept loop as an AlertKey event.
struct Form {
  Str<30> name{"Baker Brothers"};
  Str<20> city;
  Str<20> secret{"hunter2"};
  Str<20> locked{"Fixed text"};
  Dec<9, 2> amount;
  Window w{"POPFORM", "Popup Form"};
  std::string extras;
  std::vector<Long> answers;

  Form() {
    w.at(0, 0, 300, 120);
    w.entry("?Name", name, "@s30").at(10, 10, 120, 10);
    w.entry("?City", city, "@s20").at(10, 24, 80, 10).upr();
    w.entry("?Secret", secret, "@s20").at(10, 38, 80, 10).password();
    w.entry("?Locked", locked, "@s20").at(10, 52, 80, 10).readOnly();
    w.entry("?Amount", amount, "@n9.2").at(10, 66, 50, 10);
    w.button("?Button", "&Go").at(10, 90, 40, 14);
    w.alert(KEY::MouseRight);
  }

  // Each right click adds exactly one answer, so comparing the whole vector also catches a click
  // that was handled twice or missed.
  void run() {
    w.open();
    while (w.accept()) {
      if (EVENT() == EVENT::AlertKey && KEYCODE() == KEY::MouseRight) answers.push_back(EditFieldPopup(extras));
    }
  }
};

// A leading ~ greys an item. When none of the three can act and there are no extras, the text is
// empty, meaning no menu at all; one extra item is enough to bring the menu back with all three
// greyed. A password field never offers Copy or Cut, a read-only one never Cut or Paste.
TEST(EditFieldPopup, MenuGreysWhatCannotAct) {
  struct Case {
    bool selected, clipboard, readOnly, password;
    std::string extras, menu;
  };
  const std::vector<Case> cases = {
      {false, true, false, false, "", "~&Copy|~Cu&t|&Paste"},
      {false, false, false, false, "", ""},
      {false, false, false, false, "Look &Up", "~&Copy|~Cu&t|~&Paste|-|Look &Up"},
      {true, true, false, false, "", "&Copy|Cu&t|&Paste"},
      {true, false, false, false, "", "&Copy|Cu&t|~&Paste"},
      {true, true, true, false, "", "&Copy|~Cu&t|~&Paste"},
      {false, true, true, false, "", ""},
      {true, true, false, true, "", "~&Copy|~Cu&t|&Paste"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditFieldMenu(c.selected, c.clipboard, c.readOnly, c.password, c.extras), c.menu)
        << c.selected << c.clipboard << c.readOnly << c.password << c.extras;
  }
}

// Selections are 1-based and include both ends; an end of 0 means only a caret. Cutting 1 to 6 of
// "Baker Brothers" takes "Baker" with its space, leaving "Brothers", yet the clipboard gets
// "Baker" without the space. "Big " pasted at 7 also loses its trailing space, so the caret lands
// on 7 + 3 = 10. An extra item answers its place after the three standard ones: choice 4 gives 1.
// A built-in action answers 0, a dismissed or empty menu -1.
TEST(EditFieldPopup, CopyCutAndPasteOnTheFieldAndTheClipboard) {
  struct Case {
    std::string what;
    const char* field;
    int selStart, selEnd;
    std::string clipboard;
    std::string extras;
    std::optional<std::string> popup;  // the menu the user sees; none: no menu
    int choose;                        // 0: dismissed
    Long answer;
    std::string text;                  // what the field shows afterwards
    std::string clipboardAfter;
    int caret;                         // 0: not moved
  };
  // The expected popup text carries no ~ marks, even for the read-only row, so greying is pinned
  // only by the menu test above.
  const std::string all = "&Copy|Cu&t|&Paste";
  const std::vector<Case> cases = {
      {"copy a selection", "?Name", 2, 6, "", "", all, 1, 0, "Baker Brothers", "aker", 0},
      {"cut from the start", "?Name", 1, 6, "x", "", all, 2, 0, "Brothers", "Baker", 1},
      {"cut everything", "?Name", 1, 14, "", "", all, 2, 0, "", "Baker Brothers", 1},
      {"paste at the caret", "?Name", 7, 0, "Big ", "", all, 3, 0, "Baker BigBrothers", "Big ", 10},
      {"paste at the start", "?Name", 1, 0, "Big", "", all, 3, 0, "BigBaker Brothers", "Big", 4},
      {"paste over a selection", "?Name", 7, 14, "Homes", "", all, 3, 0, "Baker Homes", "Homes", 12},
      {"paste into a capitals field", "?City", 1, 0, "leeds", "", all, 3, 0, "LEEDS", "leeds", 6},
      {"paste into a number field", "?Amount", 1, 4, "12.5", "", all, 3, 0, "12.50", "12.5", 5},
      {"an extra item", "?Name", 1, 0, "", "Look &Up", all + "|-|Look &Up", 4, 1, "Baker Brothers", "", 0},
      {"the menu dismissed", "?Name", 2, 6, "", "", all, 0, -1, "Baker Brothers", "", 0},
      {"nothing to offer", "?Name", 1, 0, "", "", std::nullopt, 0, -1, "Baker Brothers", "", 0},
      // The secret stays off the clipboard; a read-only field only gives its text away.
      {"a password field", "?Secret", 1, 7, "", "", std::nullopt, 0, -1, "*******", "", 0},
      {"a read-only field", "?Locked", 1, 5, "paste", "", all, 1, 0, "Fixed text", "Fixed", 0},
      {"a button", "?Button", 1, 0, "x", "", std::nullopt, 0, 0, "&Go", "x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form f;
    f.extras = c.extras;
    Script s;
    s.expectWindow("Popup Form").run([&] {
      SetClipboardText(c.clipboard);
      // Set afresh for each row, so that a selection or clipboard left by the row before cannot
      // decide the menu.
      SetFieldEditState({f.w.feq(c.field), c.selStart, c.selEnd, false, 0, 0});
    });
    s.key(c.field, KEY::MouseRight);
    if (c.popup) {
      s.expectPopup(*c.popup);
      if (c.choose) {
        s.answer(c.choose);
      } else {
        s.cancel();
      }
    }
    s.run([&] {
      Control& field = f.w.control(c.field);
      // For a password the contents are turned into stars of the same length, so that row checks
      // only that seven characters are still there.
      EXPECT_EQ(field.is(CtlKind::Entry) ? (field.isPassword() ? std::string(field.contents().size(), '*') : field.contents()) : field.text(),
                c.text);
      if (c.caret) {
        EXPECT_EQ(FieldEditStateOf(field.feq()).selStart, c.caret);
      }
    });
    s.closeWindow();
    runWithScript(s, [&] { f.run(); });
    EXPECT_EQ(f.answers, std::vector<Long>{c.answer});
    EXPECT_EQ(ClipboardText(), c.clipboardAfter);
  }
}

TEST(EditFieldPopup, WritesTheVariableAndLeavesClicksOutsideTheField) {
  Form f;
  std::vector<std::string> told;
  SetClipboardListener([&](const std::string& text) { told.push_back(text); });
  Script s;
  s.expectWindow("Popup Form")
      .run([&] {
        SetClipboardText("");
        // The mouse below the field: the window's own handling runs.
        SetFieldEditState({f.w.feq("?Name"), 1, 5, true, 20, 30});
      })
      .key("?Name", KEY::MouseRight)
      .run([&] { SetFieldEditState({f.w.feq("?Name"), 1, 6, true, 130, 20}); })  // on its right edge
      .key("?Name", KEY::MouseRight)
      .expectPopup("&Copy|Cu&t|&Paste")
      .answer("Cu&t")
      .closeWindow();
  runWithScript(s, [&] { f.run(); });
  // The listener holds a reference to the local vector, so it must be taken off before the test
  // returns.
  SetClipboardListener(nullptr);
  EXPECT_EQ(f.answers, (std::vector<Long>{-1, 0}));
  EXPECT_EQ(f.name, "Brothers");
  // The listener hears the script's own clearing first and then the cut, once.
  EXPECT_EQ(told, (std::vector<std::string>{"", "Baker"}));
}

}  // namespace
}  // namespace crv::abc
