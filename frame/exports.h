#pragma once
// The export table: every exported procedure of the module under its export name, so the
// host can list the procedures and call them by name, and procedures can call one another
// through their declared entry points when the callee may not be built.
//
// An export name is the procedure's name in capitals, "@", and a code per parameter
// (BROWSEARCUST@F, CHARGEITPROPROCESS@FsbdUlsbsbd, CRVAR:INIT@F10ERRORCLASS8INICLASS). The
// code follows from the function's type: "F", then per parameter
//   text (std::string_view, Str<N>, std::string) "sb"   Real "d"   SReal "f"
//   Byte "Uc"   Short "s"   UShort "Us"   Long "l"   ULong "Ul"
//   an ErrorClass or INIClass (pointer or reference): its name's length and the name in
//   capitals, "10ERRORCLASS", "8INICLASS".
//
// A procedure exports itself in its own .cpp, at namespace scope where it is declared:
//
//   void BrowseARCust() { … }
//   CRV_EXPORT_PROCEDURE(BrowseARCust);
//   CRV_EXPORT_PROCEDURE_AS(CRVAR_INIT, "CRVAR:INIT");   // an export name of its own
//
// That object registers the procedure whenever its object file is part of the program. A
// static library leaves out object files that nothing names, so each folder has one
// function that names its folder's exports, and the host calls each folder's function
// before it lists or calls anything:
//
//   CRV_DECLARE_EXPORT(BrowseARCust);                     // in that function's .cpp, in the
//                                                         //   procedure's namespace
//   void registerCustomerProcedures() { exportProcedures({&CRV_EXPORT_OF(BrowseARCust)}); }
//
// A procedure that is not built yet is simply not in the table. Calling by name:
//
//   if (!callProcedure("UpdateOrder")) …                 // false: not in this program
//   openProcedure("UpdateOrder");                         // tells the user when absent
//   auto* charge = procedureEntry<void(std::string_view, Real, ULong, std::string_view,
//                                      std::string_view, Real)>("ChargeItProProcess");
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
}  // namespace crv::abc

namespace crv::ar {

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

// ---- registration ----------------------------------------------------------------------------

// The export of one procedure, defined in the procedure's own .cpp (CRV_EXPORT_PROCEDURE):
// it adds the procedure to the table when the program starts. A name taken by another
// function stops the program at start, naming both.
class ProcedureExport {
 public:
  template <class... A>
  ProcedureExport(std::string_view name, void (*fn)(A...)) : procedure_(makeExport(name, fn)) {
    enter();
  }
  ProcedureExport(const ProcedureExport&) = delete;
  ProcedureExport& operator=(const ProcedureExport&) = delete;

  const ExportedProcedure& procedure() const { return procedure_; }
  // Adds the procedure to the table (again: nothing changes).
  void enter() const;

 private:
  ExportedProcedure procedure_;
};

// Enters the exports a folder names (again: nothing changes for those already in).
void exportProcedures(std::initializer_list<const ProcedureExport*> exports);

}  // namespace crv::ar

#define CRV_EXPORT_OF(fn) crvExport_##fn
#define CRV_DECLARE_EXPORT(fn) extern const ::crv::ar::ProcedureExport crvExport_##fn
#define CRV_EXPORT_PROCEDURE_AS(fn, name) \
  CRV_DECLARE_EXPORT(fn);                 \
  const ::crv::ar::ProcedureExport crvExport_##fn(name, &fn)
#define CRV_EXPORT_PROCEDURE(fn) CRV_EXPORT_PROCEDURE_AS(fn, #fn)
