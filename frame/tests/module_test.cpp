/*
 * Checks the life of the module: loading it with ModuleLibrary, starting and ending the suite's
 * libraries with CRVAR_INIT and CRVAR_KILL, and unloading it again. The objects involved are
 * globals, so the tests look at GlobalErrors, GlobalINI, the tables' error objects and the
 * recorded calls to the suite libraries after each step. INIT and KILL each take effect once per
 * load. Loading and unloading neither start nor end a suite library, so a test that calls INIT
 * normally calls KILL before its ModuleLibrary goes out of scope.
 */
#include "frame/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "frame/spellchecker.h"
#include "platform/abc/calls.h"
#include "platform/components/mail/netemail.h"
#include "platform/db/dictionary.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/libs/suitelibs.h"

namespace crv::ar {
namespace {

// The order in which both INIT and KILL must reach the libraries; KILL does not reverse it.
constexpr SuiteLibrary kOrder[] = {SuiteLibrary::CRVDATA, SuiteLibrary::CRVMISC, SuiteLibrary::CRVM2,
                                   SuiteLibrary::CRVAP,   SuiteLibrary::CRVGL,   SuiteLibrary::CRVIN,
                                   SuiteLibrary::CRVJC,   SuiteLibrary::CRVEQ,   SuiteLibrary::CRVPR};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One ModuleLibrary may exist at a time, so a load left over from an earlier test would make
    // every load here throw.
    ASSERT_FALSE(moduleLoaded());
    GlobalErrors = nullptr;
    GlobalINI = nullptr;
    GLO.EASYAUTOENTRY = 0;
    clearSuiteLibraryCalls();
    mail::setMailTrace([this](std::string_view line) { trace.emplace_back(line); });
  }
  void TearDown() override {
    // The trace callback holds a pointer to this fixture and must be removed before the fixture is
    // destroyed.
    mail::setMailTrace({});
    GlobalErrors = nullptr;
    GlobalINI = nullptr;
    GLO.EASYAUTOENTRY = 0;
  }

  // Every INIT or KILL call of the suite's libraries since the last look.
  std::vector<SuiteLibraryCall> takeCalls() {
    // The calls are copied before the record is cleared, so each look covers just what happened
    // since the one before.
    auto calls = suiteLibraryCalls();
    clearSuiteLibraryCalls();
    return calls;
  }

  static void expectNineInOrder(const std::vector<SuiteLibraryCall>& calls, bool init, abc::ErrorClass* errors,
                                abc::INIClass* ini) {
    // The size is asserted first because the loop uses the same index into kOrder, which has nine
    // elements.
    ASSERT_EQ(calls.size(), 9u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].library, kOrder[i]) << i;
      EXPECT_EQ(calls[i].init, init) << suiteLibraryName(kOrder[i]);
      EXPECT_EQ(calls[i].errors, errors) << suiteLibraryName(kOrder[i]);
      EXPECT_EQ(calls[i].ini, ini) << suiteLibraryName(kOrder[i]);
    }
  }

  static void expectTablesBoundTo(abc::ErrorClass* errors) {
    for (std::string_view t : moduleTables()) EXPECT_EQ(boundFileErrors(t), errors) << t;
  }

  std::vector<std::string> trace;
};

TEST_F(ModuleTest, LoadPutsTheModulesOwnObjectsInPlaceAndUnloadEndsThem) {
  // Held in an optional so that reset() can unload the module in mid-test and the globals can be
  // looked at afterwards.
  std::optional<ModuleLibrary> library(std::in_place);
  EXPECT_TRUE(moduleLoaded());
  EXPECT_EQ(GlobalErrors, &ModuleErrors);
  EXPECT_EQ(GlobalINI, &ModuleINIFile);
  EXPECT_EQ(ModuleINIFile.FileName(), ".\\crvar.INI");
  EXPECT_EQ(ModuleFuzzy.GetOption(1), 1);
  EXPECT_EQ(ModuleFuzzy.GetOption(2), 0);
  EXPECT_EQ(MOD.SpellLanguage, "en_US");
  EXPECT_EQ(JSPELL_GETEXEPATH(), LONGPATH());
  // The class library asks and answers through the data library's request globals.
  EXPECT_EQ(&abc::globalRequest(), &GLOBALREQUEST);
  EXPECT_EQ(&abc::globalResponse(), &GLOBALRESPONSE);
  EXPECT_THROW(ModuleLibrary second, std::logic_error);
  EXPECT_TRUE(takeCalls().empty()) << "loading starts no suite library";

  // The message and the remembered control are marks left on this load's objects; their absence
  // after the unload shows that the objects were replaced.
  ModuleErrors.AddMessage(900, abc::Level::Notify, "Mine", "A message of this load");
  ModuleAutoEntry.InitSection("UpdateARCust");
  ModuleAutoEntry.RegControl("?ARC:CustomerName");
  // INIT binds the tables to ModuleErrors, without which the check for null bindings after the
  // unload would prove nothing.
  CRVAR_INIT(nullptr, nullptr);
  // Drops the INIT calls from the record, so that the check after the unload sees only what
  // unloading did.
  takeCalls();
  library.reset();

  EXPECT_FALSE(moduleLoaded());
  EXPECT_EQ(GlobalErrors, nullptr);
  EXPECT_EQ(GlobalINI, nullptr);
  EXPECT_TRUE(MOD.SpellLanguage.blank());
  expectTablesBoundTo(nullptr);
  // Fresh objects wait for the next load.
  EXPECT_FALSE(ModuleErrors.HasMessage(900));
  EXPECT_TRUE(ModuleINIFile.FileName().empty());
  EXPECT_EQ(ModuleFuzzy.GetOption(1), 0);
  EXPECT_FALSE(ModuleAutoEntry.storeOpen());
  EXPECT_TRUE(ModuleAutoEntry.enabled());
  EXPECT_TRUE(ModuleAutoEntry.controls("UpdateARCust").empty());
  EXPECT_TRUE(takeCalls().empty()) << "unloading ends no suite library";

  // A host error object already in place at load stays the one reported through.
  abc::ErrorClass host;
  GlobalErrors = &host;
  {
    ModuleLibrary again;
    EXPECT_EQ(GlobalErrors, &host);
    EXPECT_EQ(GlobalINI, &ModuleINIFile);
  }
  // Unloading clears the pointer even when it was the host's own object that stood there.
  EXPECT_EQ(GlobalErrors, nullptr);
}

TEST_F(ModuleTest, RememberedEntriesStoreIsInTheCurrentFolderAndFollowsTheSuiteSetting) {
  const std::string folder = tempFolder() + "/module-start";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string folder;
    Byte easyAutoEntry;
    std::string store;
  };
  const Case cases[] = {
      {folder, 0, LONGPATH(folder) + "/EasyAutoEntry.tps"},
      {folder, 1, LONGPATH(folder) + "/EasyAutoEntry.tps"},
      {"/", 0, "/EasyAutoEntry.tps"},  // a root already ends in its separator
  };
  for (const Case& c : cases) {
    // Declared before the library, so it is destroyed after it and the module unloads while the
    // case's folder is still current.
    CurrentFolderSaver back;
    ASSERT_TRUE(SETPATH(c.folder));
    // Folder and setting must both be in place before the load, which is when the module reads
    // them.
    GLO.EASYAUTOENTRY = c.easyAutoEntry;
    ModuleLibrary library;
    EXPECT_EQ(ModuleAutoEntry.storeFile(), c.store);
    EXPECT_EQ(ModuleAutoEntry.storeOptions(), "");
    EXPECT_TRUE(ModuleAutoEntry.storeOpen());
    // The setting switches remembering on or off but not the store, which is open in both cases.
    EXPECT_EQ(ModuleAutoEntry.enabled(), c.easyAutoEntry != 0) << c.folder;
    EXPECT_EQ(JSPELL_GETEXEPATH(), LONGPATH(c.folder));
  }
}

TEST_F(ModuleTest, InitPutsGivenObjectsInPlaceKeepsOwnForNullsAndPassesArgumentsOnAsGiven) {
  abc::ErrorClass hostErrors;
  abc::INIClass hostIni;
  struct Case {
    abc::ErrorClass* errors;
    abc::INIClass* ini;
    abc::ErrorClass* expectErrors;
    abc::INIClass* expectIni;
  };
  // A null argument selects the module's own object, separately for errors and for INI settings.
  const Case cases[] = {
      {&hostErrors, &hostIni, &hostErrors, &hostIni},
      {nullptr, nullptr, &ModuleErrors, &ModuleINIFile},
      {nullptr, &hostIni, &ModuleErrors, &hostIni},
      {&hostErrors, nullptr, &hostErrors, &ModuleINIFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "errors " << (c.errors ? "host" : "null") << ", ini " << (c.ini ? "host" : "null"));
    ModuleLibrary library;
    takeCalls();
    CRVAR_INIT(c.errors, c.ini);
    EXPECT_EQ(GlobalErrors, c.expectErrors);
    EXPECT_EQ(GlobalINI, c.expectIni);
    expectTablesBoundTo(c.expectErrors);
    EXPECT_EQ(&fileErrorsInUse("arcust"), c.expectErrors);
    // The libraries receive the arguments as they were given, nulls included, and not the objects
    // the module chose in their place. The loop below shows that a library given null still ends
    // up reporting through ModuleErrors.
    expectNineInOrder(takeCalls(), true, c.errors, c.ini);
    for (SuiteLibrary lib : kOrder) {
      EXPECT_TRUE(suiteLibraryState(lib).started);
      EXPECT_EQ(&suiteLibraryErrors(lib), c.expectErrors) << suiteLibraryName(lib);
    }
    // Unloading does not end the libraries; without this call they would still be started, and
    // holding the host's objects, in the next case.
    CRVAR_KILL();
  }
}

TEST_F(ModuleTest, InitRunsOncePerLoadAndLaterCallsChangeNothing) {
  abc::ErrorClass first, second;
  abc::INIClass firstIni, secondIni;
  {
    ModuleLibrary library;
    CRVAR_INIT(&first, &firstIni);
    // Clears the nine calls of the first INIT, so that any call made by the next two would show.
    takeCalls();
    CRVAR_INIT(&second, &secondIni);
    CRVAR_INIT(nullptr, nullptr);
    EXPECT_EQ(GlobalErrors, &first);
    EXPECT_EQ(GlobalINI, &firstIni);
    expectTablesBoundTo(&first);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(suiteLibraryState(SuiteLibrary::CRVPR).errors, &first);
    CRVAR_KILL();
  }
  // A new load runs it again.
  ModuleLibrary library;
  takeCalls();
  CRVAR_INIT(&second, nullptr);
  EXPECT_EQ(GlobalErrors, &second);
  expectNineInOrder(takeCalls(), true, &second, nullptr);
  CRVAR_KILL();
}

TEST_F(ModuleTest, KillRunsOnceEndsTheLibrariesInOrderAndLeavesTheHostsObjects) {
  abc::ErrorClass host;
  abc::INIClass hostIni;
  {
    ModuleLibrary library;
    CRVAR_INIT(&host, &hostIni);
    takeCalls();
    CRVAR_KILL();
    // KILL has no objects to pass on, so both pointers are recorded as null.
    expectNineInOrder(takeCalls(), false, nullptr, nullptr);
    CRVAR_KILL();
    EXPECT_TRUE(takeCalls().empty());
    // Ended libraries hold nothing of the host's; the module still reports through its object.
    for (SuiteLibrary lib : kOrder) {
      EXPECT_FALSE(suiteLibraryState(lib).started);
      EXPECT_EQ(suiteLibraryState(lib).errors, nullptr);
      EXPECT_EQ(suiteLibraryState(lib).ini, nullptr);
    }
    // KILL ends the libraries but does not take back what INIT put in place; that lasts until the
    // unload.
    EXPECT_EQ(GlobalErrors, &host);
    EXPECT_EQ(GlobalINI, &hostIni);
  }

  // The two run once each, independently: a KILL before any INIT still ends the libraries,
  // and an INIT after it still starts them, once.
  ModuleLibrary library;
  takeCalls();
  CRVAR_KILL();
  expectNineInOrder(takeCalls(), false, nullptr, nullptr);
  CRVAR_INIT(&host, nullptr);
  expectNineInOrder(takeCalls(), true, &host, nullptr);
  CRVAR_KILL();
  // Both have now run in this load, so this INIT is ignored and the libraries stay ended until a
  // new load.
  CRVAR_INIT(nullptr, nullptr);
  EXPECT_TRUE(takeCalls().empty());
}

TEST_F(ModuleTest, EveryBoundTableIsATableOrAliasOfTheDataLibrary) {
  ModuleLibrary library;
  const auto tables = moduleTables();
  // A fixed count, so adding a table to the module's list or removing one has to be matched here.
  EXPECT_EQ(tables.size(), 172u);
  // A set drops repeats; equal sizes mean that no table is listed twice.
  EXPECT_EQ(std::set<std::string_view>(tables.begin(), tables.end()).size(), tables.size());
  for (std::string_view t : tables)
    EXPECT_TRUE(db::findTable(t) != nullptr || db::findBuffer(t) != nullptr) << t;
}

TEST_F(ModuleTest, MailBannerFollowsTheCommandLineSwitches) {
  const std::vector<std::string> start = {
      "[Nettalk Template] NetTalk Template version 8.25",
      "[Nettalk Template] NetTalk Template using Corvane runtime 8.0",
      "[Nettalk Template] NetTalk Object version 8.25",
      "[Nettalk Template] ABC Template Chain",
  };
  const std::vector<std::string> stop = {
      "[Nettalk Template] NetTalk Template version 8.25",
      "[Nettalk Template] NetTalk Template using Corvane runtime 8.0",
      "[Nettalk Template] Closing Down NetTalk (Object) version 8.25",
  };
  EXPECT_EQ(mailBannerLines(true), start);
  EXPECT_EQ(mailBannerLines(false), stop);

  struct Case {
    std::vector<std::string> commandLine;
    bool banner;
  };
  // A switch counts in any case but must match as a whole with its slash, so "/netallx" and
  // "netall" do nothing. "/netnolog" wins over "/netall" whether it comes before or after it.
  const Case cases[] = {
      {{"corvane"}, false},
      {{"corvane", "/neterrors"}, true},
      {{"corvane", "/nettalklog"}, true},
      {{"corvane", "/nettalklogerrors"}, true},
      {{"corvane", "/NETALL"}, true},
      {{"corvane", "/netnolog", "/netall"}, false},
      {{"corvane", "/netall", "/NetNoLog"}, false},
      {{"corvane", "/netallx", "netall"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.commandLine));
    trace.clear();
    {
      ModuleLibrary library(c.commandLine);
      EXPECT_EQ(trace, c.banner ? start : std::vector<std::string>{});
      // Clears the lines of the load, leaving those of the unload to be compared on their own.
      trace.clear();
    }
    EXPECT_EQ(trace, c.banner ? stop : std::vector<std::string>{});
  }

  // The host's argv as it comes.
  const char* argv[] = {"corvane", "serve", "/netall", nullptr};
  trace.clear();
  { ModuleLibrary library(3, argv); }
  // The switch is the third argument, behind a word that is not a switch, and is still found. Load
  // and unload together write 4 + 3 = 7 lines.
  EXPECT_EQ(trace.size(), start.size() + stop.size());
}

TEST_F(ModuleTest, InitAndKillAreExportedAndCallableByName) {
  const ExportedProcedure* init = findProcedure("CRVAR:INIT@F10ERRORCLASS8INICLASS");
  ASSERT_NE(init, nullptr);
  ASSERT_NE(findProcedure("CRVAR:KILL@F"), nullptr);

  abc::ErrorClass host;
  ModuleLibrary library;
  takeCalls();
  // The same procedure is found by its plain name without the part after "@", and in lower case.
  auto* initEntry = procedureEntry<void(abc::ErrorClass*, abc::INIClass*)>("crvar:init");
  ASSERT_NE(initEntry, nullptr);
  initEntry(&host, nullptr);
  EXPECT_EQ(GlobalErrors, &host);
  EXPECT_TRUE(callProcedure("CRVAR:KILL"));
  const auto calls = takeCalls();
  // Nine INIT calls and nine KILL calls, which shows that the calls by name reached the real
  // procedures.
  EXPECT_EQ(calls.size(), 18u);
}

}  // namespace
}  // namespace crv::ar
