#include "platform/abc/exports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/runtime/strings.h"
#include "platform/ui/dialogs.h"

namespace crv::abc {

namespace {

// Entries are never removed, so a pointer handed out by findProcedure stays valid.
struct Table {
  std::mutex mutex;
  std::map<std::string, ExportedProcedure> byName;  // by name in capitals, without the code
  std::set<std::string> hidden;                     // names in capitals (HiddenProcedure)
  std::map<std::string, ExportedProcedure> standIns;  // by name in capitals (StandInProcedure)
  std::map<std::string, int> standInsActive;          // how many live stand-ins a name has
};

// Built on first use, so a ProcedureTable that is a global in another source file can enter its
// procedures whatever order the globals are constructed in.
Table& table() {
  static Table t;
  return t;
}

}  // namespace

bool addProcedure(ExportedProcedure p) {
  p.name = UPPER(p.name);
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // try_emplace leaves an existing entry as it is, so the first function under a name keeps it.
  // Entering the same function with the same type again still answers true.
  auto [it, added] = t.byName.try_emplace(p.name, p);
  if (added) return true;
  return it->second.entry == p.entry && it->second.type == p.type;
}

const ExportedProcedure* findProcedure(std::string_view name) {
  std::string key = UPPER(name);
  std::string code;
  // Names never hold "@"; what follows it is the code, which is compared as written.
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    // "browsearcust@F" gives the key BROWSEARCUST and the code F. A name ending in "@" has an
    // empty code and finds nothing.
    key = UPPER(name.substr(0, at));
    code = std::string(name.substr(at + 1));
    if (code.empty()) return nullptr;
  }
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (t.hidden.count(key)) return nullptr;
  if (auto s = t.standInsActive.find(key); s != t.standInsActive.end() && s->second > 0) {
    const ExportedProcedure& p = t.standIns[key];
    return code.empty() || code == p.code ? &p : nullptr;
  }
  auto it = t.byName.find(key);
  if (it == t.byName.end()) return nullptr;
  if (!code.empty() && code != it->second.code) return nullptr;
  return &it->second;
}

std::vector<ExportedProcedure> exportedProcedures() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::vector<ExportedProcedure> out;
  out.reserve(t.byName.size());
  for (const auto& [name, p] : t.byName)
    if (!t.hidden.count(name)) out.push_back(p);
  return out;
}

bool callProcedure(std::string_view name) {
  // A procedure that takes parameters is not reported as absent: procedureEntry throws
  // std::logic_error for it.
  auto* fn = procedureEntry<void()>(name);
  if (!fn) return false;
  fn();
  return true;
}

bool openProcedure(std::string_view name) {
  if (callProcedure(name)) return true;
  ui::MESSAGE(kProcedureNotAvailable, name, ui::ICON::Information, ui::BUTTON::OK);
  return false;
}

ProcedureTable::ProcedureTable(std::initializer_list<ExportedProcedure> procedures) {
  for (const ExportedProcedure& p : procedures) {
    if (addProcedure(p)) continue;
    // Two procedures under one export name: the host could call the wrong one, so the
    // program does not start.
    const std::string name = UPPER(p.name);
    Table& t = table();
    std::string other = "?";
    {
      // addProcedure has released the mutex by now; it is not recursive, so it could not be taken
      // again inside that call.
      std::lock_guard lock(t.mutex);
      if (const auto it = t.byName.find(name); it != t.byName.end()) other = it->second.exportName();
    }
    std::fprintf(stderr, "export %s@%s is taken by another procedure (%s)\n", name.c_str(), p.code.c_str(),
                 other.c_str());
    std::abort();
  }
}

// A code after "@" is cut off, so hiding covers the name whatever code is asked for. A second
// hiding throws before the object exists, so no destructor runs and the first hiding stays in
// force.
HiddenProcedure::HiddenProcedure(std::string_view name) : name_(UPPER(name.substr(0, name.find('@')))) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (!t.hidden.insert(name_).second) throw std::logic_error("procedure " + name_ + " is hidden twice");
}

HiddenProcedure::~HiddenProcedure() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.hidden.erase(name_);
}

StandInProcedure::StandInProcedure(ExportedProcedure p) : name_(UPPER(p.name)) {
  p.name = name_;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  int& live = t.standInsActive[name_];
  if (live > 0) throw std::logic_error("procedure " + name_ + " has a stand-in already");
  t.standIns[name_] = std::move(p);
  live = 1;
}

StandInProcedure::~StandInProcedure() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // Only the count goes back to 0. The entry stays in standIns, so a pointer findProcedure gave
  // out still points at an existing object.
  t.standInsActive[name_] = 0;
}

}  // namespace crv::abc
