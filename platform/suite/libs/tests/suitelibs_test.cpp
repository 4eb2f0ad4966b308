/*
 * Checks the library state, the per-table error bindings and the registration side of the
 * auto-entry object. The first two work on process-wide state while their error objects are
 * locals, so each test clears what earlier code may have left and drops its own pointers before it
 * returns. The auto-entry test uses an object of its own and a second thread to show that the
 * current section is per thread.
 */
#include "platform/suite/libs/suitelibs.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/abc/errors.h"
#include "platform/abc/ini.h"
#include "platform/suite/libs/autoentry.h"

namespace crv {
namespace {

TEST(SuiteLibraries, ALibraryReportsThroughWhatItsInitGaveUntilItsKill) {
  abc::ErrorClass host, own;
  abc::INIClass ini;
  // Makes own the error object in use, so the fallback can be told apart from host.
  abc::GlobalErrors = &own;
  clearSuiteLibraryCalls();

  CRVGL_INIT(&host, &ini);
  EXPECT_TRUE(suiteLibraryState(SuiteLibrary::CRVGL).started);
  EXPECT_EQ(suiteLibraryState(SuiteLibrary::CRVGL).ini, &ini);
  EXPECT_EQ(&suiteLibraryErrors(SuiteLibrary::CRVGL), &host);
  CRVJC_INIT(nullptr, nullptr);
  EXPECT_EQ(&suiteLibraryErrors(SuiteLibrary::CRVJC), &own) << "given null, the error object in use";

  CRVGL_KILL();
  EXPECT_FALSE(suiteLibraryState(SuiteLibrary::CRVGL).started);
  EXPECT_EQ(suiteLibraryState(SuiteLibrary::CRVGL).ini, nullptr);
  EXPECT_EQ(&suiteLibraryErrors(SuiteLibrary::CRVGL), &own);

  const auto calls = suiteLibraryCalls();
  // Two INITs and one KILL since the log was cleared.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(suiteLibraryName(calls[0].library), "CRVGL");
  EXPECT_TRUE(calls[0].init);
  EXPECT_EQ(suiteLibraryName(calls[1].library), "CRVJC");
  EXPECT_FALSE(calls[2].init);

  // Only the recent calls are kept.
  for (int i = 0; i < 100; ++i) CRVEQ_KILL();
  // The 3 calls above and these 100 make 103, of which the newest 64 remain.
  EXPECT_EQ(suiteLibraryCalls().size(), 64u);
  clearSuiteLibraryCalls();
  // CRVJC is still started here; ending it leaves no library started by this test.
  CRVJC_KILL();
  // own is about to go out of scope, so the global must stop pointing at it.
  abc::GlobalErrors = nullptr;
}

TEST(FileErrors, BindingIsPerTableInAnyCaseAndUnbindsByObject) {
  abc::ErrorClass a, b;
  unbindFileErrors();
  bindFileErrors("ARCust", &a);
  bindFileErrors("ARINVALIAS", &a);
  bindFileErrors("GLMASTER", &b);
  EXPECT_EQ(boundFileErrors("ARCUST"), &a);
  EXPECT_EQ(boundFileErrors("arinvalias"), &a);
  EXPECT_EQ(&fileErrorsInUse("glmaster"), &b);
  EXPECT_EQ(boundFileErrors("ARINV"), nullptr);
  EXPECT_EQ(&fileErrorsInUse("ARINV"), &abc::errorsInUse());

  // One call must release both names bound to a and leave b's binding alone.
  unbindFileErrors(&a);
  EXPECT_EQ(boundFileErrors("ARCUST"), nullptr);
  EXPECT_EQ(boundFileErrors("ARINVALIAS"), nullptr);
  EXPECT_EQ(boundFileErrors("GLMASTER"), &b);
  bindFileErrors("GLMASTER", nullptr);
  EXPECT_EQ(boundFileErrors("GLMASTER"), nullptr);
}

TEST(EasyAutoEntryClass, KeepsItsStoreStatusAndEachThreadsRegistrations) {
  EasyAutoEntryClass entries;
  EXPECT_TRUE(entries.enabled());
  EXPECT_FALSE(entries.storeOpen());

  entries.InitGlobals("/data/acme/EasyAutoEntry.tps", "");
  entries.SetStatus(0, 0);
  EXPECT_TRUE(entries.storeOpen());
  EXPECT_FALSE(entries.enabled());
  entries.SetStatus(1, 0);
  EXPECT_TRUE(entries.enabled());

  entries.InitSection("UpdateARCust");
  entries.RegControl("?ARC:CustomerName");
  entries.RegControl("?arc:customername");  // the same control
  entries.RegControl("?ARC:City");
  entries.SetFilter("ARC:Active = 1");
  std::thread other([&] {
    entries.InitSection("BrowseARCust");
    entries.RegControl("?Locator");
  });
  // Joined before going on, so the other thread's InitSection has certainly run when this thread
  // registers its next control.
  other.join();
  entries.RegControl("?ARC:State");  // still this thread's section

  EXPECT_EQ(entries.currentSection(), "UPDATEARCUST");
  // Section names are folded to upper case, but a control keeps the spelling it was first
  // registered with.
  EXPECT_EQ(entries.controls("updatearcust"), (std::vector<std::string>{"?ARC:CustomerName", "?ARC:City", "?ARC:State"}));
  EXPECT_EQ(entries.controls("BrowseARCust"), (std::vector<std::string>{"?Locator"}));
  EXPECT_EQ(entries.filter("UpdateARCust"), "ARC:Active = 1");

  entries.CloseWindow();
  EXPECT_FALSE(entries.storeOpen());
  EXPECT_TRUE(entries.controls("UpdateARCust").empty());
}

}  // namespace
}  // namespace crv
