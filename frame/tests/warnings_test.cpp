/*
 * Checks the table of file warnings and the guarded opening of a data file that relies on it. The
 * warning tests set the runtime's current error, call WarnFileError under a script and compare the
 * message shown with the answer returned. The opening tests put a ScriptedFile in place of a real
 * one, feed it a row of error codes and compare the operations it was asked for. Warnings that end
 * the program arrive as a ui::Halted exception, which the tests copy and throw on so that the
 * script sees the halt as well.
 */
#include "frame/warnings.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "platform/runtime/errors.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using ui::BUTTON::Cancel;
using ui::BUTTON::No;
using ui::BUTTON::OK;
using ui::BUTTON::Retry;
using ui::BUTTON::Yes;
using ui::ICON::Exclamation;
using ui::ICON::Question;

// One call of WarnFileError: the warning's number and texts, the runtime error in force, and the
// message and answer that must come of it.
struct WarningCase {
  int number;
  std::string text1, text2;
  int error;                // the runtime's current error when the warning is asked for
  std::string errorText;    // its text ("" = the runtime's own)
  // The message as the user sees it, with the texts and the current error already filled in.
  std::string caption, text;
  std::string_view icon;
  int buttons;
  int press;                // 0: leave the default button
  // What WarnFileError must return: the button pressed, or the default button when press is 0.
  int answer;
};

TEST(WarnFileError, ShowsEachWarningWithItsTextIconButtonsAndAnswer) {
  // Some numbers stand here more than once because the outcome depends on more than the number.
  // Warning 15 has a text of its own for error 89, warning 16 is run once with its default and
  // once with Yes, and warnings 29 and 31 choose their wording by the first text. Blanks at the
  // end of a text, as in "ARLimits   ", must not reach the message.
  const std::vector<WarningCase> cases = {
      {35, "ARLimits   ", "", 35, "", "Record Retrieval Error",
       "Error: (Record Not Found (35)) attempting to access a record from the ARLimits file.  Returning to previous window.", Exclamation, OK, 0, OK},
      {36, "", "", 33, "", "View Open Error",
       "Error: (Record Not Available (33)) attempting to open the current VIEW. Filter and Range Limits ignored.", Exclamation, OK, 0, OK},
      // A driver error shows the driver's own message.
      {30, "ARINV", "", 90, "disk I/O error", "File Access Error", "File (ARINV) could not be opened.  Error: disk I/O error (90).",
       Exclamation, OK, 0, OK},
      {7, "", "", 35, "", "", "Unable to read keyed record.  Error: Record Not Found (35).  Insert Aborted", Exclamation, OK, 0, OK},
      {10, "Percent", "0 and 100", 0, "", "Range Error", "The value of Percent must be between 0 and 100.", Exclamation, OK, 0, OK},
      {15, "Locked", "", 5, "", "Update Operation Error",
       "An error (Access Denied (5)) was experienced when attempting to update a record from the file.  Probable Cause: Locked.", Exclamation, OK, 0, OK},
      {15, "Locked", "", 89, "", "Update Operation Error", "This record was changed by another station.", Exclamation, OK, 0, OK},
      {16, "", "", 0, "", "Record Update Error", "An error was experienced changing this record.  Do you want to try to save again?",
       Exclamation, Yes + No + Cancel, 0, Cancel},
      {16, "", "", 0, "", "Record Update Error", "An error was experienced changing this record.  Do you want to try to save again?",
       Exclamation, Yes + No + Cancel, Yes, Yes},
      {23, "", "", 0, "", "Update Cancelled", "Are you sure you want to cancel?", Question, Yes + No, 0, No},
      {24, "ARC:KEYCUSTOMERID", "", 40, "", "Duplicate Key Error", "Adding this record creates a duplicate entry for the key:ARC:KEYCUSTOMERID",
       Exclamation, OK, 0, OK},
      {25, "", "", 90, "busy", "Auto Increment Error", "Attempts to automatically number this record have failed.  Error: busy (90).",
       Exclamation, Retry + Cancel, Retry, Retry},
      {27, "Notes", "", 0, "", "Cancel Request", "Are you certain you want to stop loading Notes?", Question, OK + Cancel, 0, Cancel},
      {29, "Down  ", "", 0, "", "End of File Error",
       "The end of the viewed file was encountered.  Do you want to start again from the beginning?", Question, Yes + No, 0, Yes},
      // The word is compared as it stands: "down" is not "Down".
      {29, "down", "", 0, "", "Beginning of File Error",
       "The beginning of the viewed file was encountered.  Do you want to start again from the end of the file?", Question, Yes + No, No, No},
      {31, "Put", "ARCUST", 40, "", "Process PUT Error",
       "An error was experienced when making changes to the ARCUST file.  Error: Creates Duplicate Key (40)", Exclamation, OK, 0, OK},
      {31, "Delete", "ARCUST", 35, "", "Process DELETE Error",
       "An error was experienced when deleting a record from the ARCUST file.  Error: Record Not Found (35)", Exclamation, OK, 0, OK},
      {33, "", "", 0, "", "Update Cancelled", "Do you want to save the changes to this record?", Question, Yes + No + Cancel, 0, No},
      {34, "Posting", "ARINV", 48, "", "Transaction Framing Error",
       "Error: (Unable to Log Transaction (48)) attempting to frame the posting transaction on ARINV.  Posting transaction cancelled.",
       Exclamation, OK, 0, OK},
      {37, "", "", 0, "", "Record Added", "This record has been added to the file. Do you want to add another record?", Question, Yes + No, 0, Yes},
  };
  for (const WarningCase& c : cases) {
    // Names the row in any failure, as all rows share the same checks.
    SCOPED_TRACE("warning " + std::to_string(c.number) + " " + c.text1);
    ui::Script s;
    s.expectMessage(c.text, c.caption, c.icon).withButtons(c.buttons);
    // Without an answer in the script the message closes with its default button, which is how the
    // defaults are tested.
    if (c.press) s.answer(c.press);
    // Starts at a value that no row expects, so a call that never took place cannot pass.
    Long answer = -1;
    ui::runWithScript(s, [&] {
      // The error is set right before the call because the warning reads it from the runtime; a
      // row without one clears it, or the error of the row before would show up in its text.
      if (c.error) {
        setError(c.error, c.errorText);
      } else {
        clearError();
      }
      answer = WarnFileError(c.number, c.text1, c.text2);
    });
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(WarnFileError, NumbersOutsideTheTableShowNothingAndTheErrorPartIsCut) {
  // An empty script: no message is expected from any of these calls.
  ui::Script none;
  ui::runWithScript(none, [] {
    WarnFileErrorPlain(0);
    WarnFileErrorPlain(39);
    // The form that returns an answer gives 0 for a number outside the table, as no button was
    // pressed.
    EXPECT_EQ(WarnFileErrorText(-1, "ARLimits"), 0);
  });

  // The text and its number in brackets come to more than 200 characters; the cut at 150 falls
  // within the x's, so the "(90)" is lost.
  setError(90, std::string(200, 'x'));
  EXPECT_EQ(FileErrorText(), std::string(150, 'x'));
  setError(35);
  EXPECT_EQ(FileErrorText(), "Record Not Found (35)");
  // Leaves no error behind for the tests that follow.
  clearError();
}

// The warnings that end the program: the warning, then HALT with the ending text and a
// non-zero exit status, which unwinds the thread instead of returning.
TEST(WarnFileError, UnrepairableWarningsEndTheProgramWithAFailureStatus) {
  // A warning that ends the program: its message, the button pressed, and the text the program
  // must end with.
  struct Ending {
    int number;
    std::string text;
    int press;
    std::string ending;
  };
  // The text of error 47, which is set before each call; warnings 2 and 22 do not show it.
  const std::string e = "Invalid Record Declaration (47)";
  const std::vector<Ending> endings = {
      {1, "Error: (" + e + ") accessing ARINV.  Press OK to end this application.", OK, "Invalid File!"},
      {2, "ARINV key file is invalid.  Do you want to rebuild the key?", No, "Invalid Key!"},
      {3, "Error: (" + e + ") repairing key for ARINV.  Press OK to end this application.", OK, "Error Rebuilding Key!"},
      {4, "Error: (" + e + ") creating ARINV.  Press OK to end this application.", OK, "File Creation Error!"},
      {5, "Error: (" + e + ") opening created file:ARINV.  Press OK to end this application.", OK, "File Creation Error!"},
      {22, "The File ARINVwas not found, and creation of the file is not allowed.  Press OK to end this application.", OK,
       "File Creation Error!"},
  };
  for (const Ending& c : endings) {
    SCOPED_TRACE(c.number);
    ui::Script s;
    s.expectMessage(c.text).answer(c.press);
    // The halt is a step of the script like the message, and must come after it.
    s.expectHalt();
    std::optional<ui::Halted> halted;
    // Set only if WarnFileError comes back, which none of these warnings may do.
    bool returned = false;
    ui::runWithScript(s, [&] {
      setError(47);
      try {
        // The blank after the file name must be cut: the expected texts have a full stop or a word
        // straight after ARINV.
        WarnFileError(c.number, "ARINV ", "");
        returned = true;
      } catch (const ui::Halted& h) {
        halted = h;
        // Thrown on so that the halt still reaches runWithScript, which the script expects; the
        // copy serves the checks below.
        throw;
      }
    });
    EXPECT_FALSE(returned);
    ASSERT_TRUE(halted.has_value());
    EXPECT_EQ(halted->code, FileErrorExitCode);
    // Checked apart from the constant, so that setting FileErrorExitCode to 0 would fail too: a
    // status of 0 tells the system that all went well.
    EXPECT_NE(halted->code, 0);
    EXPECT_EQ(halted->text, c.ending);
  }
}

// A data file whose operations answer the codes the test lines up, the way the table
// driver reports a locked, missing or damaged file (which the engines cannot be made to
// produce on demand).
class ScriptedFile : public CheckedFile {
 public:
  // The codes are used up one for each operation, whichever it is: {46, 0, 0} makes the first call
  // fail with 46 and the next two succeed.
  explicit ScriptedFile(std::deque<int> outcomes) : outcomes_(std::move(outcomes)) {}
  std::string Name() const override { return "ARINV"; }
  // The mode is written in decimal, so an opening with 0x42 is recorded as "Open 66".
  void Open(int mode) override { step("Open " + std::to_string(mode)); }
  void Send(std::string_view command) override { step("Send " + std::string(command)); }
  void Create() override { step("Create"); }
  void BuildKeys() override { step("BuildKeys"); }
  // Every operation in the order it was asked for, failed ones included.
  std::vector<std::string> calls;

 private:
  // The operations return nothing; their outcome is left in the runtime's current error, where the
  // code under test has to look for it. Once the codes run out, each further operation succeeds.
  void step(const std::string& what) {
    calls.push_back(what);
    const int code = outcomes_.empty() ? 0 : outcomes_.front();
    if (!outcomes_.empty()) outcomes_.pop_front();
    if (code) {
      setError(code);
    } else {
      // Success has to clear the error, or the code of an earlier operation would be taken for
      // this one's.
      clearError();
    }
  }
  std::deque<int> outcomes_;
};

using Calls = std::vector<std::string>;

// The outcomes that need no question: each row must end with the file open, by exactly the
// operations listed.
TEST(OpenFileChecked, RepairsWhatItCanWithoutAWord) {
  struct Case {
    std::string what;
    std::deque<int> outcomes;
    Calls calls;
  };
  // The longest row, {32, 0, 2, 0, 0}, reads: the opening finds the file locked, the recovery
  // command succeeds, the second opening finds the file missing, it is created, and the third
  // opening succeeds. Code 52 counts as open at once, without a second try.
  const std::vector<Case> cases = {
      {"opens", {0}, {"Open 66"}},
      {"already open in this thread", {52}, {"Open 66"}},
      {"locked, then missing after the recovery: created", {32, 0, 2, 0, 0},
       {"Open 66", "Send Recover=10", "Open 66", "Create", "Open 66"}},
      {"locked, then free", {32, 0, 0}, {"Open 66", "Send Recover=10", "Open 66"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFile file(c.outcomes);
    // Nothing is scripted, as these repairs must not show a message.
    ui::Script quiet;
    bool opened = false;
    ui::runWithScript(quiet, [&] { opened = OpenFileChecked(file); });
    EXPECT_TRUE(opened);
    // Comparing the whole list also catches a try too many or a step out of order.
    EXPECT_EQ(file.calls, c.calls);
  }
}

TEST(OpenFileChecked, RebuildsADamagedKeyWhenTheUserAgrees) {
  // The first opening reports the damaged key with 46; the rebuilding and the opening after it
  // succeed.
  ScriptedFile file({46, 0, 0});
  ui::Script s;
  s.expectMessage("ARINV key file is invalid.  Do you want to rebuild the key?", "Invalid Key", Question).withButtons(Yes + No).answer(Yes);
  bool opened = false;
  ui::runWithScript(s, [&] { opened = OpenFileChecked(file); });
  EXPECT_TRUE(opened);
  EXPECT_EQ(file.calls, (Calls{"Open 66", "BuildKeys", "Open 66"}));
}

// Here OpenFileChecked must not return: each row gives the messages on the way, the ending text
// and the operations tried before it gave up.
TEST(OpenFileChecked, EndsTheProgramOnWhatItCannotRepair) {
  struct Case {
    std::string what;
    std::deque<int> outcomes;
    // The defaults open with mode 66, as the calls show; the row that forbids creation spells its
    // options out and keeps that mode as 0x42.
    OpenCheckedOptions options;
    // In the order they appear; a rebuild that fails shows two, the question and then the error.
    std::vector<std::pair<std::string, int>> messages;  // text, button pressed
    std::string ending;
    Calls calls;
  };
  const std::string endIt = ".  Press OK to end this application.";
  // The question answered with Yes; the row for a refused rebuild takes its text and answers No.
  const std::pair<std::string, int> rebuild{"ARINV key file is invalid.  Do you want to rebuild the key?", Yes};
  // The second operation decides several rows. {46, 90} fails in BuildKeys, so the file is not
  // opened again. {32, 0, 32} finds it still locked after one recovery and gives up, without
  // sending the command again. {2, 5} fails in Create, while {2, 0, 5} creates the file and then
  // cannot open it.
  const std::vector<Case> cases = {
      {"not a valid file", {47}, {}, {{"Error: (Invalid Record Declaration (47)) accessing ARINV" + endIt, OK}}, "Invalid File!", {"Open 66"}},
      {"key rebuild refused", {46}, {}, {{rebuild.first, No}}, "Invalid Key!", {"Open 66"}},
      {"key rebuild failed", {46, 90}, {}, {rebuild, {"Error: (File System Error (90)) repairing key for ARINV" + endIt, OK}},
       "Error Rebuilding Key!", {"Open 66", "BuildKeys"}},
      {"any other error", {5}, {}, {{"File (ARINV) could not be opened.  Error: Access Denied (5).", OK}}, "Disk Error", {"Open 66"}},
      {"still locked after the recovery", {32, 0, 32}, {}, {{"File (ARINV) could not be opened.  Error: Error 32 (32).", OK}}, "Disk Error",
       {"Open 66", "Send Recover=10", "Open 66"}},
      {"missing, cannot be created", {2, 5}, {}, {{"Error: (Access Denied (5)) creating ARINV" + endIt, OK}}, "File Creation Error!",
       {"Open 66", "Create"}},
      {"missing, created, will not open", {2, 0, 5}, {}, {{"Error: (Access Denied (5)) opening created file:ARINV" + endIt, OK}},
       "File Creation Error!", {"Open 66", "Create", "Open 66"}},
      {"missing, creation not allowed", {2}, {true, false, 0x42},
       {{"The File ARINVwas not found, and creation of the file is not allowed" + endIt, OK}}, "File Creation Error!", {"Open 66"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFile file(c.outcomes);
    ui::Script s;
    for (const auto& [text, press] : c.messages) s.expectMessage(text).answer(press);
    s.expectHalt();
    std::optional<ui::Halted> halted;
    ui::runWithScript(s, [&] {
      try {
        OpenFileChecked(file, c.options);
        // Reached only if the file was taken as open or the failure was passed back to the caller.
        ADD_FAILURE() << "returned";
      } catch (const ui::Halted& h) {
        halted = h;
        throw;
      }
    });
    // Fatal, because the lines below read the copied halt.
    ASSERT_TRUE(halted.has_value());
    EXPECT_EQ(halted->text, c.ending);
    EXPECT_EQ(halted->code, FileErrorExitCode);
    // Shows how far the repair went before the program ended.
    EXPECT_EQ(file.calls, c.calls);
  }
}

}  // namespace
}  // namespace crv::ar
