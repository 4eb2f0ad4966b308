#pragma once
// The program preferences file the suite's services read their settings from: "QYSetup.ini"
// of the settings folder INIPATH (section "Quillon Corvane" unless a setting says otherwise).
#include <string>
#include <string_view>

#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"

namespace crv {

inline constexpr std::string_view SuiteSection = "Quillon Corvane";

inline std::string suiteSetupFile() {
  std::string folder = mapPath(INIPATH.clip());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "QYSetup.ini";
}

// A setting of section "Quillon Corvane"; blank when absent.
inline std::string suiteSetting(std::string_view key) { return GETINI(SuiteSection, key, "", suiteSetupFile()); }

}  // namespace crv
