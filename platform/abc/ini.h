#pragma once
// INIClass: settings in one INI file, by section and key, and the position and size of a
// procedure's window.
//
//   INIClass ini;  ini.Init(".\\crvar.INI");
//   std::string v = ini.Fetch("Quillon Corvane", "ARCustomers");
//   ini.Update("Quillon Corvane", "ARCustomers", "11");
//   ini.Fetch("BrowseARCust", QuickWindow);    // where the user left the window last time
//   ini.Update("BrowseARCust", QuickWindow);
//
// Reading and writing go through the runtime's GETINI/PUTINI, so the Windows private-profile
// rules and atomic writes hold here too. A window's place is kept in the procedure's section
// under "XPos", "YPos", "Width", "Height" and "Maximize".
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/expr.h"
#include "platform/runtime/value.h"

namespace crv::ui {
class Window;
}

namespace crv::abc {

class INIClass {
 public:
  INIClass() = default;
  virtual ~INIClass() = default;
  INIClass(const INIClass&) = delete;
  INIClass& operator=(const INIClass&) = delete;

  // The file settings are kept in. The two numbers are accepted for the callers that pass
  // them; this class has one way of storing settings, so they change nothing.
  void Init(std::string_view fileName, int storage = 0, int options = 0);
  void Kill();
  const std::string& FileName() const { return file_; }

  // The value, or `defaultValue` when the key is absent (an empty value is a value).
  std::string Fetch(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;
  std::optional<std::string> TryFetch(std::string_view section, std::string_view key) const;
  // Assigns the stored value to a variable of any bindable kind; absent keys leave it as it
  // is. True when the key was there.
  bool Fetch(std::string_view section, std::string_view key, BoundRef var) const;
  template <Bindable T>
    requires(!std::is_const_v<T>)
  bool FetchInto(std::string_view section, std::string_view key, T& var) const {
    return Fetch(section, key, BoundRef::of(var));
  }
  // False when the value could not be written (an unusable section or key name).
  bool Update(std::string_view section, std::string_view key, std::string_view value) const;
  template <class N>
    requires std::is_arithmetic_v<N>
  bool Update(std::string_view section, std::string_view key, N number) const {
    return Update(section, key, std::string_view(Value(number).toString()));
  }
  bool DeleteKey(std::string_view section, std::string_view key) const;
  bool DeleteSection(std::string_view section) const;

  // A procedure's window: puts it where it was saved. The size is taken only for a window
  // the user may resize, and only values that make sense (no negative place, no size below
  // the window's minimum or zero) are taken.
  void Fetch(std::string_view procedure, ui::Window& w) const;
  void Update(std::string_view procedure, const ui::Window& w) const;

 private:
  std::string file_;
};

// The INI object the module reaches settings through (the module points it at its own).
inline INIClass* GlobalINI = nullptr;

}  // namespace crv::abc
