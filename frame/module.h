#pragma once
// The module library's life: its global objects, the error and INI objects the whole module
// reports and reads through, and the start and end the host asks for.
//
//   int main(int argc, char** argv) {
//     crv::ar::ModuleLibrary library(argc, argv);   // the library is loaded: own objects in place
//     crv::ar::CRVAR_INIT(&hostErrors, &hostIni);   // once; the suite's libraries start
//     …                                             // the user works
//     crv::ar::CRVAR_KILL();                        // once; the suite's libraries end
//   }                                               // unloaded: references cleared, objects renewed
//
// Loaded, the module reports through ModuleErrors and has ModuleINIFile (".\crvar.INI") as
// its INI object; CRVAR_INIT puts the host's objects in their place when it gets them (a
// null argument keeps the module's own) and binds every table's file managers to the error
// object. CRVAR_INIT and CRVAR_KILL each run once per load, independently of each other;
// later calls change nothing.
//
// Load also names the spell checker's folder and settings ("sol.ini", MOD.SpellLanguage
// "en_US"), opens the remembered-entries store "EasyAutoEntry.tps" in the current folder
// (switched off while GLO.EASYAUTOENTRY is 0), and writes the mail library's banner to its
// trace when the host's command line carries "/nettalklog", "/nettalklogerrors",
// "/neterrors" or "/netall" and not "/netnolog".
//
// The host loads and initialises on one thread, before it runs any procedure, and kills
// and unloads after the last one; none of this is locked. Each thread keeps its own error
// status in the shared error object (the class library's per-thread ErrorStatusClass).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/editpopup.h"
#include "platform/abc/errors.h"
#include "platform/abc/exports.h"
#include "platform/abc/fuzzy.h"
#include "platform/abc/ini.h"
#include "platform/abc/opendocument.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/libs/autoentry.h"

namespace crv::ar {

// The module's two references: the error object the whole module (and every table's file
// managers) reports through, and its INI object. Null while the module is not loaded.
using abc::GlobalErrors;
using abc::GlobalINI;

// The class library's procedure table, document opener and field menu, under the short names
// the module's procedures call them by.
using abc::callProcedure;
using abc::EditFieldPopup;
using abc::findProcedure;
using abc::OpenWithAssociatedProgram;
using abc::openProcedure;
using abc::procedureEntry;
using abc::ResolveDocument;
using abc::DocumentTarget;
using abc::ExportedProcedure;
using abc::kProcedureNotAvailable;

// The module's own objects. They exist for the whole process; load initialises them and
// unload ends them and puts fresh ones in their place, so each load starts as new.
extern EasyAutoEntryClass ModuleAutoEntry;  // remembered field entries of every window
extern abc::FuzzyClass ModuleFuzzy;         // set up and ended; nothing matches through it
extern abc::ErrorClass ModuleErrors;
extern abc::INIClass ModuleINIFile;         // ".\crvar.INI"

// One active customer of MOD.CustomerNames.
struct CustomerNameEntry {
  Str<50> CustomerName;
  Long CustomerID = 0;
};
// A queue among the module fields: MOD.CustomerNames->RECORDS(), (*MOD.CustomerNames).entry(i).
// ModGroup's assignment (load and unload empty the fields) copies it entry by entry.
template <class Rec>
class ModQueue {
 public:
  ModQueue() = default;
  ModQueue(const ModQueue& other) { *this = other; }
  ModQueue& operator=(const ModQueue& other) {
    if (this == &other) return *this;
    q_.FREE();
    for (int i = 1; i <= other.q_.RECORDS(); ++i) {
      q_.buffer() = other.q_.entry(i);
      q_.ADD();
    }
    q_.buffer() = other.q_.buffer();
    return *this;
  }
  Queue<Rec>& operator*() { return q_; }
  const Queue<Rec>& operator*() const { return q_; }
  Queue<Rec>* operator->() { return &q_; }
  const Queue<Rec>* operator->() const { return &q_; }

 private:
  Queue<Rec> q_;
};

// Module-level fields: process-wide and unguarded; a caller sets them just before a call
// and reads them just after. Load and unload empty them all.
struct ModGroup {
  Str<5> SpellLanguage;  // the spell checker's language; "en_US" from load on
  // The active customers in upper-case name order, for the customer-name drop lists of the
  // invoice forms; the first window that needs it and finds it empty fills it.
  ModQueue<CustomerNameEntry> CustomerNames;
  // The outside system's name of a customer whose code the invoice import adds to a source's
  // customer-number table; the customer-number form shows it while it is not blank.
  Str<50> CustomerName;
};
inline ModGroup MOD;

void CRVAR_INIT(abc::ErrorClass* errors, abc::INIClass* ini);
void CRVAR_KILL();

// The tables whose file managers CRVAR_INIT binds to the error object (names in capitals;
// five are alias buffers: APIBALIAS, ARINVALIAS, ARINVBALIAS, CSHEADBALIAS, INMASTERALIAS).
std::span<const std::string_view> moduleTables();

// The library's load (construction) and unload (destruction). One at a time; a second
// while one lives throws std::logic_error. The command line is the host's: only the
// mail-log switches are read (as whole arguments, any case).
class ModuleLibrary {
 public:
  explicit ModuleLibrary(std::vector<std::string> commandLine = {});
  ModuleLibrary(int argc, const char* const* argv);
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;
};
bool moduleLoaded();

// The banner lines the mail library's trace gets at load (start) and unload (!start).
std::vector<std::string> mailBannerLines(bool start);
// Whether a command line asks for the banner.
bool mailBannerWanted(const std::vector<std::string>& commandLine);

}  // namespace crv::ar
