// A form whose record takes rows with it (here: a note per save) writes them through
// WindowManager::SaveCompanions, inside the framework's own save: after the changed-record
// check, in one transaction with the record.
#include <gtest/gtest.h>

#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/tests/company_fixture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace abcdata {
namespace {

using namespace crv::ui;

// What the note writer does on the next save.
struct CompanionSetup {
  bool refuse = false;  // writes its note, then refuses: everything must go back
  // Counts the calls of SaveCompanions, so a test can tell a save that never got that far (0) from
  // one that was tried twice (2).
  int calls = 0;
  bool lastInserted = false;
};
// Global because the form is created inside change() or a script's lambda, out of the test's
// reach. SetUp() resets it, so a test sets `refuse` after that.
CompanionSetup Companion;

// A small customer form with its own window manager. QuickWindow is declared before ThisWindow, so
// it is built first and destroyed last, and the manager's reference to the form finds a window
// that exists for as long as the manager does.
class NoteTakingForm {
 public:
  NoteTakingForm() {
    Window& w = QuickWindow;
    w.at(0, 0, 240, 80);
    // The entries are bound to the global ARC buffer, the same one SaveCompanions reads the
    // customer's number and name from.
    w.entry("?ARC:CustomerName", ARC.CustomerName, "@s50").at(70, 8, 120, 10).req();
    w.entry("?ARC:Phone", ARC.Phone, "@s20").at(70, 22, 80, 10);
    w.button("?OK", "&OK").at(140, 60, 45, 14).def().req();
    w.button("?Cancel", "&Cancel").at(190, 60, 45, 14);
  }
  Long operator()() { return ThisWindow.Run(); }

 private:
  Window QuickWindow{"P9$FORM", "Customer"};

  struct ThisWindowClass : WindowManager {
    NoteTakingForm& p;
    explicit ThisWindowClass(NoteTakingForm& f) : p(f) {}
    Level Init() override {
      GlobalErrors->SetProcedureName("NoteTakingForm");
      if (const Level rv = WindowManager::Init(); rv != Level::Benign) return rv;
      // The notes file is opened only if the customer file could be opened; either failure ends
      // Init before the window is shown.
      if (crv::Relate::get(ARCUST).Open() != Level::Benign || crv::Access::get(NOTES).Open() != Level::Benign)
        return Level::Notify;
      AddUpdateFile(crv::Relate::get(ARCUST));
      AddCompanionFile(NOTES);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      // The record is primed before the window opens, so a request that cannot be served returns
      // here with nothing on the screen.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      Open(p.QuickWindow);
      return Level::Benign;
    }
    Level Kill() override {
      // The base class finishes while both files are still open; they are then closed in the
      // reverse of the order in which Init opened them.
      const Level rv = WindowManager::Kill();
      crv::Access::get(NOTES).Close();
      crv::Relate::get(ARCUST).Close();
      return rv;
    }
    // Carries the refusal from SaveCompanions, which runs inside the transaction, out to
    // TakeCompleted, which shows the message after it.
    bool noteRefused = false;
    Level TakeCompleted() override {
      // Cleared for each attempt, or a second try that succeeds would show the first one's message
      // again.
      noteRefused = false;
      const Level rv = WindowManager::TakeCompleted();
      if (noteRefused) MESSAGE("The note cannot be kept.", "Note", ICON::Exclamation);
      return rv;
    }
    Level SaveCompanions(bool inserted) override {
      ++Companion.calls;
      Companion.lastInserted = inserted;
      // Clears the note buffer first, so that no field keeps a value from an earlier note.
      db::CLEAR(NOTES);
      NOTE.CustomerID = ARC.CustomerID;
      NOTE.Heading = inserted ? "Added" : "Changed";
      NOTE.Note = ARC.CustomerName.clip();
      // A failed insert also stops the save, but leaves noteRefused false, so TakeCompleted adds
      // no message of its own.
      if (crv::Access::get(NOTES).Insert() != Level::Benign) return Level::Notify;
      // Tested after the insert on purpose: the note is already written, so a later count of 0
      // proves that it was rolled back and not merely left out.
      if (Companion.refuse) {
        noteRefused = true;  // said once the save's transaction has ended
        return Level::Notify;
      }
      return WindowManager::SaveCompanions(inserted);
    }
  } ThisWindow{*this};
};

class SaveHook : public Company {
 protected:
  void SetUp() override {
    Company::SetUp();
    Companion = {};
  }
  // Plays the calling browse: loads customer `id` by key, sets the request and runs the form. It
  // opens the file itself because the GET comes before the form's own Open. The checks are EXPECT,
  // since ASSERT cannot be used in a function that returns a value.
  static Long change(Long id) {
    ARC.CustomerID = id;
    EXPECT_TRUE(db::OPEN(ARCUST));
    EXPECT_TRUE(db::GET(ARCUST, ARC.KEYCUSTOMERID));
    GLOBALREQUEST = ChangeRecord;
    NoteTakingForm form;
    const Long r = form();
    db::CLOSE(ARCUST);
    return r;
  }
};

TEST_F(SaveHook, AChangeAndItsNoteAreSavedTogether) {
  Script s;
  s.expectWindow("Changing a Record").type("?ARC:Phone", "5559999").press("?OK");
  runWithScript(s, [] { EXPECT_EQ(change(3), RequestCompleted); });
  EXPECT_EQ(stored(3).Phone.clip(), "5559999");
  EXPECT_EQ(rows(NOTES), 1);
  EXPECT_EQ(Companion.calls, 1);
  EXPECT_FALSE(Companion.lastInserted);
}

TEST_F(SaveHook, ARecordChangedByAnotherUserWritesNeitherTheRecordNorItsRows) {
  Script s;
  s.expectWindow("Changing a Record")
      .type("?ARC:Phone", "5559999")
      .run([] { changeByAnotherUser(3, "Baker Bros Ltd"); })
      .press("?OK")
      .expectMessage(
          "This record was changed by another user after you opened it.|Those changes will now be "
          "shown.|Press Ctrl+' in a field to recall what you entered.",
          "Record Changed by Another User", ICON::Exclamation)
      .answer(BUTTON::OK)
      .run([] {
        EXPECT_EQ(rows(NOTES), 0) << "no row goes with a save that was refused";
        EXPECT_EQ(Companion.calls, 0);
      })
      .press("?Cancel");
  runWithScript(s, [] { EXPECT_EQ(change(3), RequestCancelled); });
  EXPECT_EQ(stored(3).Phone.clip(), "5550103");
}

TEST_F(SaveHook, AnUnchangedRecordWritesOnlyItsRowsAndNothingOverAnotherUsersChange) {
  Script s;
  // Nothing is typed, so the other user's new name is no conflict: OK completes without a message,
  // and the hook still runs and writes its note.
  s.expectWindow("Changing a Record")
      .run([] { changeByAnotherUser(3, "Baker Bros Ltd"); })
      .press("?OK");
  runWithScript(s, [] { EXPECT_EQ(change(3), RequestCompleted); });
  EXPECT_EQ(stored(3).CustomerName.clip(), "Baker Bros Ltd");
  EXPECT_EQ(rows(NOTES), 1);
  EXPECT_EQ(Companion.calls, 1);
}

TEST_F(SaveHook, RowsThatCannotBeWrittenTakeTheRecordBackAndTheFormMayTryAgain) {
  // Must come before the script runs; the first OK is refused, then the script itself sets it back
  // to false for the second.
  Companion.refuse = true;
  Script s;
  s.expectWindow("Changing a Record")
      .type("?ARC:Phone", "5559999")
      .press("?OK")
      // Shown only once the transaction has ended: no other user waits on this box.
      .expectMessage("The note cannot be kept.", "Note", ICON::Exclamation)
      .answer(BUTTON::OK)
      .run([] {
        EXPECT_EQ(stored(3).Phone.clip(), "5550103") << "the record went back with its rows";
        EXPECT_EQ(rows(NOTES), 0);
        Companion.refuse = false;
      })
      // The second try is no change by another user: the form still holds the row as read.
      .press("?OK");
  runWithScript(s, [] { EXPECT_EQ(change(3), RequestCompleted); });
  EXPECT_EQ(stored(3).Phone.clip(), "5559999");
  EXPECT_EQ(rows(NOTES), 1);
  // Two calls but one row: the first call's note went back with the refused save, the second
  // call's note stayed.
  EXPECT_EQ(Companion.calls, 2);
}

TEST_F(SaveHook, ANewRecordWhoseRowsFailIsNotAddedUntilTheyAreWritten) {
  Companion.refuse = true;
  // Counted at the start and compared, so the test does not depend on how many customers the
  // fixture holds.
  const std::int64_t before = rows(ARCUST);
  Script s;
  s.expectWindow("Adding a Record")
      .type("?ARC:CustomerName", "Vista Glass")
      .press("?OK")
      .expectMessage("The note cannot be kept.", "Note", ICON::Exclamation)
      .answer(BUTTON::OK)
      .run([before] {
        EXPECT_EQ(rows(ARCUST), before);
        EXPECT_EQ(rows(NOTES), 0);
        Companion.refuse = false;
      })
      .press("?OK");
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    NoteTakingForm form;
    EXPECT_EQ(form(), RequestCompleted);
  });
  EXPECT_EQ(rows(ARCUST), before + 1);
  EXPECT_EQ(rows(NOTES), 1);
  EXPECT_NE(idOf("Vista Glass"), 0);
  EXPECT_TRUE(Companion.lastInserted);
}

}  // namespace
}  // namespace abcdata
