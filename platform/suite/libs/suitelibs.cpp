/*
 * Holds two process-wide tables, each behind its own mutex: the state of the suite's libraries
 * with a short log of their INIT and KILL calls, and the error object bound to each table name.
 * The generated INIT and KILL functions all go through one recorder, which updates state and log
 * together. Readers get copies or plain pointers, and the lock is released before they use them.
 * The error and INI objects are borrowed, not owned, so a host must end its libraries and unbind
 * its tables before destroying them.
 */
#include "platform/suite/libs/suitelibs.h"

#include <array>
#include <deque>
#include <map>
#include <mutex>

#include "platform/abc/errors.h"

namespace crv {

namespace {

constexpr std::size_t kKeptCalls = 64;

struct Libraries {
  std::mutex mutex;
  std::array<SuiteLibraryState, kSuiteLibraryCount> state{};
  std::deque<SuiteLibraryCall> calls;
};

Libraries& libraries() {
  // Built on first use, so an INIT or KILL that runs during static initialization still finds it
  // constructed.
  static Libraries l;
  return l;
}

void record(SuiteLibrary lib, bool init, abc::ErrorClass* errors, abc::INIClass* ini) {
  Libraries& l = libraries();
  std::lock_guard lock(l.mutex);
  SuiteLibraryState& s = l.state[static_cast<std::size_t>(lib)];
  // A KILL forgets the host's objects: the host may destroy them once the libraries are ended.
  s = init ? SuiteLibraryState{true, errors, ini} : SuiteLibraryState{};
  l.calls.push_back({lib, init, errors, ini});
  // Trimming under the same lock as the push keeps the log at 64 or fewer: the 65th call drops the
  // first.
  if (l.calls.size() > kKeptCalls) l.calls.pop_front();
}

struct FileErrors {
  std::mutex mutex;
  std::map<std::string, abc::ErrorClass*> byTable;  // upper-case names
};

FileErrors& fileErrors() {
  static FileErrors f;
  return f;
}

std::string upper(std::string_view s) {
  std::string out(s);
  // Folds only ASCII letters, whatever the locale; other bytes must match exactly.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::string_view suiteLibraryName(SuiteLibrary lib) {
  // Indexed by enumerator value, so the order must follow SuiteLibrary.
  static constexpr std::array<std::string_view, kSuiteLibraryCount> names = {
      "CRVDATA", "CRVMISC", "CRVM2", "CRVAP", "CRVGL", "CRVIN", "CRVJC", "CRVEQ", "CRVPR"};
  return names[static_cast<std::size_t>(lib)];
}

#define CRV_SUITE_LIBRARY(LIB)                                                                 \
  void LIB##_INIT(abc::ErrorClass* errors, abc::INIClass* ini) { record(SuiteLibrary::LIB, true, errors, ini); } \
  void LIB##_KILL() { record(SuiteLibrary::LIB, false, nullptr, nullptr); }

CRV_SUITE_LIBRARY(CRVDATA)
CRV_SUITE_LIBRARY(CRVMISC)
CRV_SUITE_LIBRARY(CRVM2)
CRV_SUITE_LIBRARY(CRVAP)
CRV_SUITE_LIBRARY(CRVGL)
CRV_SUITE_LIBRARY(CRVIN)
CRV_SUITE_LIBRARY(CRVJC)
CRV_SUITE_LIBRARY(CRVEQ)
CRV_SUITE_LIBRARY(CRVPR)

#undef CRV_SUITE_LIBRARY

SuiteLibraryState suiteLibraryState(SuiteLibrary lib) {
  Libraries& l = libraries();
  std::lock_guard lock(l.mutex);
  return l.state[static_cast<std::size_t>(lib)];
}

abc::ErrorClass& suiteLibraryErrors(SuiteLibrary lib) {
  // The fallback is looked up on each call, so a change of the error object in use takes effect at
  // once.
  abc::ErrorClass* given = suiteLibraryState(lib).errors;
  return given ? *given : abc::errorsInUse();
}

std::vector<SuiteLibraryCall> suiteLibraryCalls() {
  Libraries& l = libraries();
  std::lock_guard lock(l.mutex);
  return {l.calls.begin(), l.calls.end()};
}

void clearSuiteLibraryCalls() {
  Libraries& l = libraries();
  std::lock_guard lock(l.mutex);
  l.calls.clear();
}

void bindFileErrors(std::string_view table, abc::ErrorClass* errors) {
  FileErrors& f = fileErrors();
  std::lock_guard lock(f.mutex);
  // Null erases the entry instead of storing it, so a name found in the map has a real object.
  if (errors)
    f.byTable[upper(table)] = errors;
  else
    f.byTable.erase(upper(table));
}

abc::ErrorClass* boundFileErrors(std::string_view table) {
  FileErrors& f = fileErrors();
  std::lock_guard lock(f.mutex);
  auto it = f.byTable.find(upper(table));
  return it == f.byTable.end() ? nullptr : it->second;
}

abc::ErrorClass& fileErrorsInUse(std::string_view table) {
  abc::ErrorClass* bound = boundFileErrors(table);
  return bound ? *bound : abc::errorsInUse();
}

void unbindFileErrors(abc::ErrorClass* errors) {
  FileErrors& f = fileErrors();
  std::lock_guard lock(f.mutex);
  if (!errors) {
    f.byTable.clear();
    return;
  }
  std::erase_if(f.byTable, [errors](const auto& entry) { return entry.second == errors; });
}

}  // namespace crv
