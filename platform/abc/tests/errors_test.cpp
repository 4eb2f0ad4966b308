// The error object: how each level of message is shown and answered, what its text is
// made of, and the per-thread state behind it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/abc/errors.h"
#include "platform/runtime/errors.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::abc;
using namespace crv::ui;

// Throw may put up a message that waits for an answer, so it has to run under a script that
// supplies one.
Level throwWith(ErrorClass& e, Script& s, int id) {
  Level got = Level::Benign;
  runWithScript(s, [&] { got = e.Throw(id); });
  return got;
}

// A User message is a question whose answer decides the result: Yes gives Benign, No gives Cancel.
// The other levels come back unchanged, whatever was pressed.
TEST(ErrorClass, EachLevelIsShownAndAnsweredItsOwnWay) {
  struct Case {
    const char* what;
    Level level;
    int answer;  // 0: nothing shown
    std::string_view icon;
    int buttons;
    Level result;
  } cases[] = {
      {"benign", Level::Benign, 0, ICON::None, 0, Level::Benign},
      {"notify", Level::Notify, BUTTON::OK, ICON::Exclamation, BUTTON::OK, Level::Notify},
      {"cancel", Level::Cancel, BUTTON::OK, ICON::Exclamation, BUTTON::OK, Level::Cancel},
      {"program", Level::Program, BUTTON::OK, ICON::Hand, BUTTON::OK, Level::Program},
      {"question, yes", Level::User, BUTTON::Yes, ICON::Question, BUTTON::Yes + BUTTON::No, Level::Benign},
      {"question, no", Level::User, BUTTON::No, ICON::Question, BUTTON::Yes + BUTTON::No, Level::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorClass e;
    e.AddMessage(500, c.level, "Caption", "Text");
    Script s;
    if (c.answer) {
      // Messages other than questions are signed with their number. No procedure is named here, so
      // the signature is "Message 500" alone; with a name set it reads "BrowseARCust, message 1".
      const bool signed_ = c.level != Level::User;
      s.expectMessage(signed_ ? "Text||Message 500" : "Text", "Caption", c.icon).withButtons(c.buttons).answer(c.answer);
    }
    EXPECT_EQ(throwWith(e, s, 500), c.result);
    // The number is recorded even for a Benign message, which shows nothing.
    EXPECT_EQ(e.Status().lastId, 500);
  }
}

// The same message is thrown twice: at its standard level it shows and then halts, and after
// SetFatality it shows the same text and returns Notify. The halt arrives as a Halted exception,
// caught here so the test can go on to the second half.
TEST(ErrorClass, FatalMessagesEndTheProgramUnlessMadeMilder) {
  ErrorClass e;
  e.SetProcedureName("BrowseARCust");
  Script s;
  s.expectMessage("Error: (File Not Found (2)) attempting to open the ARCust file.||BrowseARCust, message 1",
                  "File Open Error", ICON::Hand)
      .answer(BUTTON::OK)
      .expectHalt();
  bool halted = false;
  runWithScript(s, [&] {
    // The message text is built from the thread's current error, so the code is set right before
    // the throw, and again for the second one.
    setError(Err::FileNotFound);
    try {
      e.ThrowFile(Msg::FileOpenError, "ARCust");
    } catch (const Halted&) {
      halted = true;
    }
  });
  EXPECT_TRUE(halted);

  e.SetFatality(Msg::FileOpenError, Level::Notify);
  Script mild;
  mild.expectMessage("Error: (File Not Found (2)) attempting to open the ARCust file.||BrowseARCust, message 1")
      .answer(BUTTON::OK);
  Level got = Level::Benign;
  runWithScript(mild, [&] {
    setError(Err::FileNotFound);
    got = e.ThrowFile(Msg::FileOpenError, "ARCust");
  });
  EXPECT_EQ(got, Level::Notify);
  e.SetProcedureName();
}

TEST(ErrorClass, PlaceholdersTakeTheContextOfTheThread) {
  ErrorClass e;
  // %ErrorCode begins with %Error, so the longer name has to win; otherwise the code would come
  // out as the error text followed by "Code". The lone % at the end belongs to no placeholder and
  // stays.
  e.AddMessage(501, Level::Notify, "T", "%File/%Field/%Key/%Message/%ErrorCode/%Error/%Procedure/100%");
  e.SetProcedureName("UpdateARCust");
  e.SetField("ARC:CustomerName");
  e.SetKey("ARC:KEYCUSTOMERNAME");
  e.SetMessageText("between 1 and 9");
  e.SetFile("ARCust");
  setError(Err::DuplicateKey);
  EXPECT_EQ(e.MessageText(501),
            "ARCust/ARC:CustomerName/ARC:KEYCUSTOMERNAME/between 1 and 9/40/Creates Duplicate Key (40)/UpdateARCust/100%");
  EXPECT_EQ(e.MessageText(Msg::DuplicateKey),
            "Adding this record creates a duplicate entry for the key ARC:KEYCUSTOMERNAME of the ARCust file.");
  // An unknown number yields a text of its own instead of failing.
  EXPECT_EQ(e.MessageText(777), "Message number 777 is not defined.");
  clearError();
  e.SetProcedureName();
}

// A call with a name pushes it and a call without one pops. The depth noted after the first push
// is 1; by the restore the stack is at 2, so one name is dropped and "BrowseARCust" is on top
// again.
TEST(ErrorClass, ProcedureNamesStackAndEachThreadKeepsItsOwn) {
  ErrorClass e;
  e.SetProcedureName("BrowseARCust");
  const int depth = e.ProcedureDepth();
  e.SetProcedureName("UpdateARCust");
  e.SetProcedureName("SearchARCust");
  EXPECT_EQ(e.GetProcedureName(), "SearchARCust");
  e.SetProcedureName();
  EXPECT_EQ(e.GetProcedureName(), "UpdateARCust");
  std::string other;
  std::thread t([&] {
    other = e.GetProcedureName();
    // Left unpopped on purpose: the name must not turn up on the first thread's stack.
    e.SetProcedureName("PrintARStatements");
  });
  t.join();
  EXPECT_EQ(other, "") << "another thread starts with no procedure named";
  EXPECT_EQ(e.GetProcedureName(), "UpdateARCust");
  e.RestoreProcedureDepth(depth);
  EXPECT_EQ(e.GetProcedureName(), "BrowseARCust");
  e.SetProcedureName();
  EXPECT_EQ(e.GetProcedureName(), "");
  e.SetProcedureName();  // one too many: nothing to give back, no harm
  EXPECT_EQ(e.ProcedureDepth(), 0);
}

TEST(ErrorClass, InitBindsTheCallingThreadToAStatusObject) {
  ErrorClass e;
  ErrorStatusClass status;
  e.Init(&status);
  e.SetProcedureName("FromInit");
  EXPECT_EQ(status.procedures, std::vector<std::string>{"FromInit"});
  // Passing null unbinds the thread, which must happen before the local status object goes away.
  // The name pushed while bound stayed in that object.
  e.Init(nullptr);
  EXPECT_EQ(e.GetProcedureName(), "") << "back on the thread's own status";
}

// Messages 23 and 14 share a title, so a piece of the text is checked to tell them apart.
TEST(ErrorClass, TheStandardMessagesTheFormsRelyOnKeepTheirNumbers) {
  ErrorClass e;
  EXPECT_EQ(e.Entry(23).title, "Invalid Request");
  EXPECT_NE(e.Entry(23).text.find("add a record"), std::string::npos);
  EXPECT_EQ(e.Entry(14).title, "Invalid Request");
  EXPECT_NE(e.Entry(14).text.find("delete a record"), std::string::npos);
  EXPECT_EQ(e.Entry(Msg::RetrieveError).title, "Record Retrieval Error");
  EXPECT_EQ(e.Entry(Msg::ConfirmDelete).level, Level::User);
}

TEST(ErrorClass, GlobalErrorsFallsBackOnTheLibrarysOwnObject) {
  // Needed first: if a global object were already set, the reference taken next would be that
  // object and not the fallback.
  ASSERT_EQ(GlobalErrors, nullptr);
  ErrorClass& fallback = errorsInUse();
  {
    ErrorClass mine;
    GlobalErrors = &mine;
    EXPECT_EQ(&errorsInUse(), &mine);
  }
  EXPECT_EQ(GlobalErrors, nullptr) << "an error object that goes away is no longer the global one";
  EXPECT_EQ(&errorsInUse(), &fallback);
}

}  // namespace
