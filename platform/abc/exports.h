#pragma once
// The export table: every exported procedure of the program under its export name, so the
// host can list the procedures and call them by name, and procedures can call one another
// by name without linking against one another's folders.
//
// An export name is the procedure's name in capitals, "@", and a code per parameter
// (BROWSEARCUST@F, CHARGEITPROPROCESS@FsbdUlsbsbd, CRVAR:INIT@F10ERRORCLASS8INICLASS). The
// code follows from the function's type: "F", then per parameter
//   text (std::string_view, Str<N>, std::string) "sb"   Real "d"   SReal "f"
//   Byte "Uc"   Short "s"   UShort "Us"   Long "l"   ULong "Ul"
//   an ErrorClass or INIClass (pointer or reference): its name's length and the name in
//   capitals, "10ERRORCLASS", "8INICLASS".
//
// Each folder has one procedure table, its procedures.cpp, which names every procedure the
// folder exports:
//
//   const abc::ProcedureTable customerProcedures{
//       CRV_PROCEDURE(BrowseARCust),
//       CRV_PROCEDURE_AS(CRVAR_INIT, "CRVAR:INIT"),   // an export name of its own
//   };
//
// The table enters its procedures when the program starts. crv_procedures() in the folder's
// CMakeLists.txt builds it so that the linker always keeps it, and links every folder's
// table into the host and into every test program: a program has every procedure that
// exists, and adding a folder needs no change anywhere else. Calling by name:
//
//   if (!callProcedure("UpdateOrder")) …                 // false: no such procedure
//   openProcedure("UpdateOrder");                         // tells the user when absent
//   auto* charge = procedureEntry<void(std::string_view, Real, ULong, std::string_view,
//                                      std::string_view, Real)>("ChargeItProProcess");
//
// A test of what a caller does while a procedure is not there hides it for its own length
// (HiddenProcedure) rather than leaving it out of the program.
//
// Asking for a procedure under the wrong function type is a fault of the program:
// std::logic_error.
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/runtime/types.h"

namespace crv::abc {

class ErrorClass;
class INIClass;

// ---- parameter codes -------------------------------------------------------------------------

// The name a class parameter is exported under; specialised for the classes procedures take.
template <class T>
struct ExportClassName;
template <>
struct ExportClassName<abc::ErrorClass> {
  static constexpr std::string_view value = "ERRORCLASS";
};
template <>
struct ExportClassName<abc::INIClass> {
  static constexpr std::string_view value = "INICLASS";
};

template <class P>
std::string exportParameterCode() {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_pointer_v<T> && requires { ExportClassName<std::remove_cv_t<std::remove_pointer_t<T>>>::value; }) {
    constexpr std::string_view n = ExportClassName<std::remove_cv_t<std::remove_pointer_t<T>>>::value;
    return std::to_string(n.size()) + std::string(n);
  } else if constexpr (requires { ExportClassName<T>::value; }) {
    constexpr std::string_view n = ExportClassName<T>::value;
    return std::to_string(n.size()) + std::string(n);
  } else if constexpr (std::is_same_v<T, Byte>) {
    return "Uc";
  } else if constexpr (std::is_same_v<T, Short>) {
    return "s";
  } else if constexpr (std::is_same_v<T, UShort>) {
    return "Us";
  } else if constexpr (std::is_same_v<T, Long>) {
    return "l";
  } else if constexpr (std::is_same_v<T, ULong>) {
    return "Ul";
  } else if constexpr (std::is_same_v<T, Real>) {
    return "d";
  } else if constexpr (std::is_same_v<T, SReal>) {
    return "f";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return "sb";
  } else {
    static_assert(sizeof(T) == 0, "a parameter type without an export code");
  }
}

template <class... A>
std::string exportCode(void (*)(A...)) {
  std::string code = "F";
  ((code += exportParameterCode<A>()), ...);
  return code;
}

// ---- the table -----------------------------------------------------------------------------

struct ExportedProcedure {
  std::string name;        // in capitals: "BROWSEARCUST", "CRVAR:INIT"
  std::string code;        // "F", "F10ERRORCLASS8INICLASS"
  std::type_index type = typeid(void (*)());  // the function pointer's type
  void (*entry)() = nullptr;                  // the function, cast back to `type` to call

  std::string exportName() const { return name + "@" + code; }
};

// Adds a procedure (its name is put in capitals). Adding the same procedure again changes
// nothing; false when the name is taken by another function.
bool addProcedure(ExportedProcedure p);
template <class... A>
ExportedProcedure makeExport(std::string_view name, void (*fn)(A...)) {
  ExportedProcedure p;
  p.name = std::string(name);
  p.code = exportCode(fn);
  p.type = typeid(fn);
  p.entry = reinterpret_cast<void (*)()>(fn);
  return p;
}

// The procedure under a name ("BrowseARCust", any case) or an export name ("BROWSEARCUST@F",
// whose code must match); null when the program has none.
const ExportedProcedure* findProcedure(std::string_view name);
// Every exported procedure, by export name.
std::vector<ExportedProcedure> exportedProcedures();

template <class Fn>
Fn* procedureEntry(std::string_view name) {
  static_assert(std::is_function_v<Fn>, "procedureEntry<void(…)>");
  const ExportedProcedure* p = findProcedure(name);
  if (!p) return nullptr;
  if (p->type != std::type_index(typeid(Fn*)))
    throw std::logic_error("procedure " + p->exportName() + " is not of the type it was asked for");
  return reinterpret_cast<Fn*>(p->entry);
}

// Runs a procedure without parameters; false when the program has none by that name.
bool callProcedure(std::string_view name);
// The same, and when the procedure is absent tells the user with the message below
// (caption: the name as given, information icon, OK).
bool openProcedure(std::string_view name);
inline constexpr std::string_view kProcedureNotAvailable = "This function is not available yet.";

// ---- tables ----------------------------------------------------------------------------------

// A folder's procedure table (see above). Entering a name that another function holds stops
// the program at start, naming both: the host could otherwise call the wrong one.
class ProcedureTable {
 public:
  ProcedureTable(std::initializer_list<ExportedProcedure> procedures);
  ProcedureTable(const ProcedureTable&) = delete;
  ProcedureTable& operator=(const ProcedureTable&) = delete;
};

// While it lives, the program answers as if the procedure did not exist: findProcedure and
// procedureEntry answer null, callProcedure false, openProcedure tells the user. For tests of
// the "not available yet" path; one at a time per name, any thread.
class HiddenProcedure {
 public:
  explicit HiddenProcedure(std::string_view name);
  ~HiddenProcedure();
  HiddenProcedure(const HiddenProcedure&) = delete;
  HiddenProcedure& operator=(const HiddenProcedure&) = delete;

 private:
  std::string name_;
};

// While it lives, the procedure of this name is `p`, whether or not the program has one of its
// own by that name: a test's stand-in for a procedure another folder owns, so the test shows
// what the caller does with what the stand-in leaves. The program's own comes back after.
// One at a time per name.
class StandInProcedure {
 public:
  explicit StandInProcedure(ExportedProcedure p);
  ~StandInProcedure();
  StandInProcedure(const StandInProcedure&) = delete;
  StandInProcedure& operator=(const StandInProcedure&) = delete;

 private:
  std::string name_;
};

}  // namespace crv::abc

#define CRV_PROCEDURE_AS(fn, name) ::crv::abc::makeExport(name, &fn)
#define CRV_PROCEDURE(fn) CRV_PROCEDURE_AS(fn, #fn)
