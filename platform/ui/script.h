#pragma once
// The script driver: a test states what a user does and what the user must see, and runs a
// procedure against it.
//
//   Script s;
//   s.expectWindow("Customer Entry").type("?Locator", "ACME").press("?Insert")
//    .expectWindow("Update the ARCustomer File").type("?ARC:CustomerName", "Acme Ltd").press("?OK")
//    .expectMessage("Your user access level is insufficient|to make changes to the Customer File.",
//                   "Access Denied", ICON::Exclamation).answer(BUTTON::OK)
//    .pickRow("?Browse:1", "Acme Ltd").press("?Select");
//   runWithScript(s, [] { BrowseARCust(); });
//
// Steps run in order. A user step acts on the window waiting for input when the loop asks
// (ids resolve there); an expect… step checks that window at that moment; a dialog step
// answers the next dialog. The test fails (a gtest failure, never a hang) with an account
// of the screen when a message box, dialog or window comes that the script does not expect,
// when a step names a control that is not there or cannot be used, and when the script runs
// out while a window waits for input; steps left over when the procedure returns fail too.
// A window with a timer gets its timer ticks while the script waits for something that is
// not there yet (another window, a message), up to timerLimit() ticks in a row.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/ui/constants.h"
#include "platform/ui/driver.h"
#include "platform/ui/window.h"

namespace crv::ui {

class Script {
 public:
  Script() = default;

  // ---- what the user does
  // Waits for the window with this caption or layout id ("P1$QUICKWINDOW") to wait for input.
  Script& expectWindow(std::string_view captionOrLayout);
  // Types text into an entry, text box, spin or combo, replacing what it holds, then presses
  // completeKey (KEY::Tab: the entry is completed; KEY::None: the edit stays open until the
  // focus leaves it).
  Script& type(std::string_view id, std::string_view text, int completeKey = KEY::Tab);
  // The same as a person types it into the browser's field: the keys past what the entry
  // takes (its PROP::MaxChars, the field's maxlength there) are not taken.
  Script& typeKeys(std::string_view id, std::string_view text, int completeKey = KEY::Tab);
  // Clicks a button, check box, radio, tab or menu item.
  Script& press(std::string_view id);
  // A key on the focused control, or on id after clicking into it.
  Script& key(int key);
  Script& key(std::string_view id, int key);
  // Ticks or clears a check box (nothing happens when it already is so).
  Script& check(std::string_view id, bool on = true);
  // Chooses an item of a drop list or combo, a radio of an option or a tab of a sheet, by
  // its text (without "&", any case) or number.
  Script& choose(std::string_view id, std::string_view item);
  Script& choose(std::string_view id, int item);
  // Clicks the list row that shows text in one of its cells, or row number n.
  Script& pickRow(std::string_view list, std::string_view text, int modifiers = 0);
  Script& pickRow(std::string_view list, int row, int modifiers = 0);
  Script& doubleClick(std::string_view list, std::string_view text);
  Script& doubleClick(std::string_view list, int row);
  Script& clickHeader(std::string_view list, int column, int modifiers = 0);
  // Double-clicks the divider right of the column.
  Script& fitColumn(std::string_view list, int column);
  // The list's scroll bar: EVENT::ScrollUp … ScrollBottom.
  Script& scroll(std::string_view list, int scrollEvent);
  Script& drag(std::string_view from, int row, std::string_view to);
  // The same onto row `toRow` of the list `to` (its PROP::MouseDownRow while the drop is
  // taken), with the modifier keys held (KEYSTATE()).
  Script& drag(std::string_view from, int row, std::string_view to, int toRow, int modifiers = 0);
  Script& dropFiles(std::string_view id, std::vector<std::string> files);  // id "" : the window
  Script& menu(std::string_view item);
  // The window's timer fires n times.
  Script& tick(int n = 1);
  Script& closeWindow();
  Script& resize(int width, int height);
  Script& act(UserAction action);
  // Runs fn between two user steps (another user changes a row, the test checks a variable).
  // Run steps left at the end run after the procedure has returned.
  Script& run(std::function<void()> fn);

  // ---- what the user must see (in the window waiting for input)
  Script& expect(std::string_view id, PROP p, const Value& v);
  Script& expect(PROP p, const Value& v);  // of the window
  // What the control shows: an entry's contents, a check box's "1"/"0", otherwise its text.
  Script& expectText(std::string_view id, std::string_view text);
  Script& expectFocus(std::string_view id);
  // The text last typed into the entry was refused, the user told `why` (as the browser shows
  // it beside the entry), and the focus stayed on the entry.
  Script& expectRefusal(std::string_view id, std::string_view why);
  // A list row as shown, cell by cell (columns of width 0 included).
  Script& expectRow(std::string_view list, int row, std::vector<std::string> cells);
  Script& expectRows(std::string_view list, int count);
  Script& expectSelected(std::string_view list, int row);
  // What the user was told of the text an entry refused last (the browser's note under it),
  // whichever entry it was.
  Script& expectRefusal(std::string_view why);

  // ---- dialogs
  Script& expectMessage(std::string_view text);
  Script& expectMessage(std::string_view text, std::string_view caption);
  Script& expectMessage(std::string_view text, std::string_view caption, std::string_view icon);
  // The buttons the last expected message box must offer.
  Script& withButtons(int standardSet);
  Script& withButtons(std::string_view labels);
  // The items as "First|-|[~print.ico]Second": an item's icon in brackets before its text.
  Script& expectPopup(std::string_view items = {});
  Script& expectFileDialog(std::string_view title = {});
  Script& expectColorDialog();
  Script& expectFontDialog();
  Script& expectPrinterDialog();
  // The answer to the dialog expected last: a message box's BUTTON value (standard sets) or
  // button number (its own buttons), a popup's item number.
  Script& answer(int choice);
  // A button's or popup item's text, a file path (or "folder|name|name"), a printer.
  Script& answer(std::string_view text);
  Script& answerColor(Color c);
  Script& answerFont(FontChoice f);
  // Cancels the dialog expected last (a popup answers 0).
  Script& cancel();
  // A beep (of this sound; -1: any) since the last one expected.
  Script& expectBeep(int sound = -1);
  Script& expectHalt();

  // Timer ticks allowed in a row while waiting (10000 unless set).
  Script& timerLimit(int ticks);

  std::size_t size() const { return steps_.size(); }

  // One step; built by the methods above.
  struct Step {
    enum class Kind : std::uint8_t {
      Window, Action, Check, Choose, PickRow, Run, Expect, ExpectText, ExpectFocus, ExpectRefusal, ExpectRow,
      ExpectRows, ExpectSelected, Message, Popup, File, Color, Font, Printer, Beep, Halt,
    };
    Kind kind = Kind::Action;
    std::string what;  // as the test wrote it, for reports
    std::string id;
    std::string text;
    int number = 0;
    int key = 0;
    bool flag = false;
    bool hasCaption = false, hasIcon = false;
    std::string caption, icon;
    int buttonSet = 0;
    std::string buttonLabels;
    PROP prop = PROP::Type;
    Value value;
    std::vector<std::string> cells;
    std::function<void()> fn;
    UserAction action;
    // Dialog answers.
    bool answered = false, cancelled = false, answerIsText = false;
    int answerNumber = 0;
    std::string answerText;
    Color answerColor = COLOR::None;
    FontChoice answerFont;
  };

 private:
  friend class ScriptDriver;
  friend void runWithScript(Script& script, const std::function<void()>& procedure);
  Script& add(Step st);
  Step& lastDialog(const char* what);

  std::vector<Step> steps_;
  int timerLimit_ = 10000;
};

// Runs the procedure on this thread with the script as its user; the thread's driver is
// restored afterwards.
void runWithScript(Script& script, const std::function<void()>& procedure);

}  // namespace crv::ui
