#include "platform/suite/libs/autoentry.h"

#include <algorithm>

namespace crv {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The section each thread's windows register under. Kept by name, not by pointer, so a
// thread that outlives the object holds nothing of it.
thread_local std::string threadSection;

}  // namespace

void EasyAutoEntryClass::InitGlobals(std::string_view storeFile, std::string_view options) {
  std::lock_guard lock(mutex_);
  store_ = storeFile;
  options_ = options;
  open_ = !store_.empty();
}

void EasyAutoEntryClass::SetStatus(int status, int option) {
  std::lock_guard lock(mutex_);
  enabled_ = status != 0;
  statusOption_ = option;
}

void EasyAutoEntryClass::CloseWindow() {
  std::lock_guard lock(mutex_);
  open_ = false;
  sections_.clear();
  threadSection.clear();
}

void EasyAutoEntryClass::InitSection(std::string_view section) {
  std::lock_guard lock(mutex_);
  threadSection = upper(section);
  sections_[threadSection];
}

void EasyAutoEntryClass::RegControl(std::string_view control) {
  std::lock_guard lock(mutex_);
  auto& list = sections_[threadSection].controls;
  const std::string key = upper(control);
  if (std::none_of(list.begin(), list.end(), [&](const std::string& c) { return upper(c) == key; }))
    list.emplace_back(control);
}

void EasyAutoEntryClass::SetFilter(std::string_view filter) {
  std::lock_guard lock(mutex_);
  sections_[threadSection].filter = filter;
}

bool EasyAutoEntryClass::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

int EasyAutoEntryClass::statusOption() const {
  std::lock_guard lock(mutex_);
  return statusOption_;
}

bool EasyAutoEntryClass::storeOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::string EasyAutoEntryClass::storeFile() const {
  std::lock_guard lock(mutex_);
  return store_;
}

std::string EasyAutoEntryClass::storeOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

std::string EasyAutoEntryClass::currentSection() const {
  std::lock_guard lock(mutex_);
  return threadSection;
}

std::vector<std::string> EasyAutoEntryClass::controls(std::string_view section) const {
  std::lock_guard lock(mutex_);
  auto it = sections_.find(upper(section));
  return it == sections_.end() ? std::vector<std::string>{} : it->second.controls;
}

std::string EasyAutoEntryClass::filter(std::string_view section) const {
  std::lock_guard lock(mutex_);
  auto it = sections_.find(upper(section));
  return it == sections_.end() ? std::string() : it->second.filter;
}

}  // namespace crv
