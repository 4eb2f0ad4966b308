#pragma once
// Start-up and shut-down of the suite's shared libraries, and the error object each table's
// file managers report through.
//
// A module library starts the suite's libraries from its own INIT and ends them from its
// KILL, handing on the host's error and INI objects exactly as it got them:
//
//   CRVDATA_INIT(errors, ini);  CRVMISC_INIT(errors, ini);  …  CRVPR_INIT(errors, ini);
//   …
//   CRVDATA_KILL();  CRVMISC_KILL();  …  CRVPR_KILL();
//
// A library given an object reports through it until its KILL; given null, it keeps
// reporting through the error object in use (abc::errorsInUse()). KILL drops the host's
// objects, so nothing here points at them once the host may destroy them.
//
// File managers are made per thread, so the error object a table's file managers report
// through is a process-wide setting per table (by table or alias name, any case):
//
//   bindFileErrors("ARCUST", GlobalErrors);        // SetErrors on ARCUST's file managers
//   fileErrorsInUse("ARCust").ThrowFile(…);        // what a file manager of ARCUST uses
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace crv::abc {
class ErrorClass;
class INIClass;
}  // namespace crv::abc

namespace crv {

// The suite's libraries, in the order a module starts and ends them.
enum class SuiteLibrary { CRVDATA, CRVMISC, CRVM2, CRVAP, CRVGL, CRVIN, CRVJC, CRVEQ, CRVPR };
inline constexpr std::size_t kSuiteLibraryCount = 9;
// "CRVDATA", "CRVMISC", …
std::string_view suiteLibraryName(SuiteLibrary lib);

void CRVDATA_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVMISC_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVM2_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVAP_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVGL_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVIN_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVJC_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVEQ_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVPR_INIT(abc::ErrorClass* errors, abc::INIClass* ini);

void CRVDATA_KILL();
void CRVMISC_KILL();
void CRVM2_KILL();
void CRVAP_KILL();
void CRVGL_KILL();
void CRVIN_KILL();
void CRVJC_KILL();
void CRVEQ_KILL();
void CRVPR_KILL();

// Where a library stands.
struct SuiteLibraryState {
  bool started = false;                // after its INIT, until its KILL
  abc::ErrorClass* errors = nullptr;   // what its INIT was given (null: none)
  abc::INIClass* ini = nullptr;
};
SuiteLibraryState suiteLibraryState(SuiteLibrary lib);
// The error object the library's procedures report through.
abc::ErrorClass& suiteLibraryErrors(SuiteLibrary lib);

// The INIT and KILL calls of the suite's libraries, oldest first (the last 64 are kept):
// what was started and ended, in which order, with which objects.
struct SuiteLibraryCall {
  SuiteLibrary library = SuiteLibrary::CRVDATA;
  bool init = false;                   // false: KILL
  abc::ErrorClass* errors = nullptr;
  abc::INIClass* ini = nullptr;
};
std::vector<SuiteLibraryCall> suiteLibraryCalls();
void clearSuiteLibraryCalls();

// ---- the error object of each table's file managers ---------------------------------------

// SetErrors for the file managers of one table (its name or an alias name, any case); null
// unbinds it.
void bindFileErrors(std::string_view table, abc::ErrorClass* errors);
// The bound object, or null.
abc::ErrorClass* boundFileErrors(std::string_view table);
// The bound object, else the error object in use.
abc::ErrorClass& fileErrorsInUse(std::string_view table);
// Unbinds every table that is bound to `errors` (every table when null).
void unbindFileErrors(abc::ErrorClass* errors = nullptr);

}  // namespace crv
