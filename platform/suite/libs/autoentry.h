#pragma once
// EasyAutoEntryClass: remembered field entries. The entry fields a window registers offer
// again the texts typed into them before, kept per window section in a store file.
//
//   ModuleAutoEntry.InitGlobals("/data/acme/EasyAutoEntry.tps", "");   // start-up, or a new store
//   ModuleAutoEntry.SetStatus(0, 0);                                   // off (1: on)
//   ModuleAutoEntry.InitSection("UpdateARCust");                      // each window, as it opens
//   ModuleAutoEntry.RegControl("?ARC:CustomerName");
//   ModuleAutoEntry.CloseWindow();                                    // at the end
//
// This body keeps the settings and the registrations in memory only: no entry is stored or
// offered yet. The store over the company database replaces it behind the same methods.
// One object serves every thread; each thread's windows register under that thread's
// current section.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace crv {

class EasyAutoEntryClass {
 public:
  EasyAutoEntryClass() = default;
  virtual ~EasyAutoEntryClass() = default;
  EasyAutoEntryClass(const EasyAutoEntryClass&) = delete;
  EasyAutoEntryClass& operator=(const EasyAutoEntryClass&) = delete;

  // Opens `storeFile` as the store of remembered entries (closing the one before). The
  // second text is kept for the callers that pass it.
  virtual void InitGlobals(std::string_view storeFile, std::string_view options = {});
  // 1 (any non-zero) remembers and offers entries, 0 switches that off. The second number
  // is kept for the callers that pass it.
  virtual void SetStatus(int status, int option = 0);
  // Closes the store; registrations are forgotten.
  virtual void CloseWindow();

  // Names the section the calling thread's next registrations belong to.
  virtual void InitSection(std::string_view section);
  // Registers a control of the current section (once; ids compare without regard to case).
  virtual void RegControl(std::string_view control);
  // Limits what the current section offers.
  virtual void SetFilter(std::string_view filter);

  // ---- what the object holds
  bool enabled() const;
  int statusOption() const;
  bool storeOpen() const;
  std::string storeFile() const;
  std::string storeOptions() const;
  std::string currentSection() const;   // the calling thread's
  std::vector<std::string> controls(std::string_view section) const;
  std::string filter(std::string_view section) const;

 private:
  struct Section {
    std::vector<std::string> controls;
    std::string filter;
  };

  mutable std::mutex mutex_;
  bool enabled_ = true;
  int statusOption_ = 0;
  bool open_ = false;
  std::string store_;
  std::string options_;
  std::map<std::string, Section> sections_;  // by upper-case section name
};

}  // namespace crv
