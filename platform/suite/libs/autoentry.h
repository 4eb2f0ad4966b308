#pragma once
// EasyAutoEntryClass: remembered field entries. The entry fields a window registers offer
// again the texts typed into them before, kept per window section in the store.
//
//   ModuleAutoEntry.InitGlobals("/data/acme/EasyAutoEntry.tps", "");   // start-up, or a new store
//   ModuleAutoEntry.SetStatus(0, 0);                                   // off (1: on)
//   ModuleAutoEntry.InitSection("UpdateARCust");                      // each window, as it opens
//   ModuleAutoEntry.RegControl("?ARC:CustomerName");
//   ModuleAutoEntry.TakeEvent();                                      // each event of the window:
//                                                                     //   an accepted entry is kept
//   ModuleAutoEntry.Entries("?ARC:CustomerName", "Ac");               // what the field offers
//   ModuleAutoEntry.CloseWindow();                                    // at the end
//
// Where entries are kept is the store installed with setAutoEntryStore: the suite installs
// the company database's (registerMiscServices); until then they are kept in memory for the
// life of the process. The store name given to InitGlobals names the store for the callers
// that show it; entries of the company database belong to that company.
//
// Secrets are never remembered: a control that is a password entry, or whose id names a
// password, PIN or card data (card number, expiry, security code, swipe or track text), is
// not registered, and a text that reads as a card number is never kept whatever the field.
//
// One object serves every thread; each thread's windows register under that thread's
// current section.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace crv {

// Where remembered entries live. Section and control names compare without regard to case;
// an entry that differs from a kept one only in case replaces it.
class AutoEntryStore {
 public:
  virtual ~AutoEntryStore() = default;
  // Keeps (or refreshes as newest) an entry; keeps at most `limit` per section and control,
  // dropping the oldest. False when it could not be kept.
  virtual bool save(std::string_view section, std::string_view control, std::string_view entry,
                    std::size_t limit) = 0;
  // The entries of a section's control, newest first, at most `limit`.
  virtual std::vector<std::string> load(std::string_view section, std::string_view control,
                                        std::size_t limit) = 0;
  // Forgets one entry (any case), or every entry of the control when `entry` is empty.
  virtual bool forget(std::string_view section, std::string_view control, std::string_view entry) = 0;
};

// The store kept in memory (the default).
std::shared_ptr<AutoEntryStore> memoryAutoEntryStore();
// Installs the store of every EasyAutoEntryClass of the process (null: the memory store).
void setAutoEntryStore(std::shared_ptr<AutoEntryStore> store);
std::shared_ptr<AutoEntryStore> autoEntryStore();

class EasyAutoEntryClass {
 public:
  // Entries kept per section and control, and offered at most.
  static constexpr std::size_t kMaxEntries = 50;
  static constexpr std::size_t kMaxEntryLength = 255;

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
  // Closes the store; registrations are forgotten (the entries stay in the store).
  virtual void CloseWindow();

  // Names the section the calling thread's next registrations belong to.
  virtual void InitSection(std::string_view section);
  // Registers a control of the current section (once; ids compare without regard to case).
  // A secret control (see above) is refused: false.
  virtual bool RegControl(std::string_view control);
  // Kept with the section for the callers that set it; entries are offered by field alone.
  virtual void SetFilter(std::string_view filter);

  // ---- remembering and offering (the calling thread's current section)
  // The event being handled on this thread's top window: an accepted entry of a registered
  // control is remembered with what it shows. True when something was kept.
  bool TakeEvent();
  // Remembers a text typed into a registered control. Nothing is kept while switched off or
  // closed, for a control not registered, a blank text, a text longer than kMaxEntryLength
  // or a text that reads as a card number.
  bool Remember(std::string_view control, std::string_view text);
  // What a registered control offers, newest first: the entries beginning with `typed`
  // (without regard to case; all for an empty text). Nothing while switched off or closed.
  std::vector<std::string> Entries(std::string_view control, std::string_view typed = {}) const;
  // Forgets an entry of a registered control (every entry when `text` is empty).
  bool Forget(std::string_view control, std::string_view text = {});

  // A control id that names a secret ("?USR:Password", "?CardNumber", "?GLO:CARDNUMBER",
  // "?CVV", "?ExpDate", "?SwipeText", "?PIN").
  static bool isSecretControl(std::string_view control);
  // A text that reads as a card number: 13 to 19 digits (blanks and dashes between them
  // allowed) that pass the card check digit.
  static bool looksLikeCardNumber(std::string_view text);

  // ---- what the object holds
  bool enabled() const;
  int statusOption() const;
  bool storeOpen() const;
  std::string storeFile() const;
  std::string storeOptions() const;
  std::string currentSection() const;   // the calling thread's
  std::vector<std::string> controls(std::string_view section) const;
  std::string filter(std::string_view section) const;
  bool registered(std::string_view section, std::string_view control) const;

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
