#include "frame/exports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Entries are never removed, so a pointer handed out by findProcedure stays valid.
struct Table {
  std::mutex mutex;
  std::map<std::string, ExportedProcedure> byName;  // by name in capitals, without the code
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

bool addProcedure(ExportedProcedure p) {
  p.name = upper(p.name);
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto [it, added] = t.byName.try_emplace(p.name, p);
  if (added) return true;
  return it->second.entry == p.entry && it->second.type == p.type;
}

const ExportedProcedure* findProcedure(std::string_view name) {
  std::string key = upper(name);
  std::string code;
  // Names never hold "@"; what follows it is the code, which is compared as written.
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    key = upper(name.substr(0, at));
    code = std::string(name.substr(at + 1));
    if (code.empty()) return nullptr;
  }
  Table& t = table();
  std::lock_guard lock(t.mutex);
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
  for (const auto& [name, p] : t.byName) out.push_back(p);
  return out;
}

bool callProcedure(std::string_view name) {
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

void ProcedureExport::enter() const {
  if (addProcedure(procedure_)) return;
  // Two procedures under one export name: the host could call the wrong one, so the
  // program does not start.
  const ExportedProcedure* other = findProcedure(procedure_.name);
  std::fprintf(stderr, "export %s is taken by another procedure (%s)\n", procedure_.exportName().c_str(),
               other ? other->exportName().c_str() : "?");
  std::abort();
}

void exportProcedures(std::initializer_list<const ProcedureExport*> exports) {
  for (const ProcedureExport* e : exports)
    if (e) e->enter();
}

}  // namespace crv::ar
