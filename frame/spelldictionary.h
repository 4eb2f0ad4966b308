#pragma once
// The spelling dictionary, loaded before any window asks for it. Every window's checker
// (frame/spellchecker.h) loads it on opening unless the process has it already; a process
// that forks sessions loads it once for all of them.
#include <string_view>

namespace crv::ar {

// Loads the dictionary the windows of this process would load for the language (blank:
// "en_US"), from the company's control folder (CONTROLPATH) or the system's. False when none
// can be read.
bool loadSpellDictionary(std::string_view language);

}  // namespace crv::ar
