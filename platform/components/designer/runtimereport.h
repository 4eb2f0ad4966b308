#pragma once
// The runtime report engine (CRuntimeReport): prints rows through a user-designed form file
// (formfile.h), and opens the designer over such a file. A print subclasses it, binds the
// names its form may use (BIND, inside a scope of its own), and overrides the hooks that
// read its rows:
//
//   struct Engine : designer::CRuntimeReport {
//     bool OpenView() override { … open the rows in Order, with Filter … }
//     int NextRecord() override { return NEXT(view) ? 0 : ERRORCODE(); }
//     void CloseView() override { … }
//     void SaveRecord() override { … keep a copy of the buffers … }
//   } e;
//   e.SetFieldTree(catalogue);           // the designer's list of names
//   e.ReportType = "PrintARInvFM";       // preset; LoadReport takes the file's
//   e.FullFileName = designer::fullFileName(FRB::REPORTSEARCHPATH.clip(), FRB::REPORTFILENAME.clip());
//   if (e.LoadReport() && e.ReportType == "PrintARInvFM") e.ProcessData(rows);
//
// ProcessData lays out the pages: ReportStart, OpenView, then NextRecord until it answers
// an error code (33 at the end); for each row SaveRecord, the group bands and the detail
// bands; the summary; CloseView; then the Preview hook with the finished pages and the
// ReportEnd hook. Expressions of the form are evaluated by the closed expression language
// (platform/runtime/expr.h): they read the names bound by the print and nothing else.
// The page files are the engine's and are removed when it is destroyed.
//
// EditPage opens the designer window over the form (bands, objects, their positions, the
// catalogue to pick names from); it saves it into the company's forms folder (formsFolder),
// opens another saved form of its report type, and previews the form over the print's rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/designer/formfile.h"
#include "platform/report/report.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::designer {

// The engine's process-wide settings, as callers outside a print set them.
namespace FRB {
inline Str<128> REPORTSEARCHPATH;  // the form's folder (with or without a trailing "\")
inline Str<80> REPORTFILENAME;     // the form's name (the whole path when the folder is blank)
inline Long REPORTEDITACTION = 0;  // 0 print; anything else opens the designer
inline Str<20> LIBLANGUAGE;        // the language of the engine's texts ("English")
inline Long DESKTOPTHREAD = 0;     // the thread whose designer is open; 0 none
inline Byte USESAVEDDEVMODE = 0;
}  // namespace FRB

// Who may save a form into the company's forms folder, where every user's prints find it: the
// program installs the check of its users' rights here (it shows its own refusal and answers
// false). Unset, any user may.
void setFormSaveCheck(std::function<bool()> check);

// The engine's text look-up: the English text for the section and key (the other-language
// text is accepted and not shown).
std::string NLS(std::string_view section, std::string_view key, std::string_view otherText,
                std::string_view englishText);

// Asks for one of the saved forms of `reportType` in the forms folder (the "Open Form" window);
// its path there, or nullopt when the user cancelled or, after a message, there is none.
std::optional<std::string> pickSavedForm(std::string_view reportType);

// The full file name of a form: the folder, one "\" (added when it has none), and the name;
// the name alone when the folder or the name is blank; blank when the name is blank.
std::string fullFileName(std::string_view searchPath, std::string_view fileName);

// One entry of a catalogue's tree text (five items, each followed by "|").
struct TreeEntry {
  std::string shown;    // what the designer's tree shows
  int kind = 0;         // 1 heading, 2 table/group, 3 joined table, 4 lines, 5 a name
  int level = 0;
  std::string name;     // the bound name (kind 5), or the table's name
  std::string picture;  // the name's display picture
};
std::vector<TreeEntry> parseFieldTree(std::string_view text);

class CRuntimeReport {
 public:
  CRuntimeReport();
  virtual ~CRuntimeReport();
  CRuntimeReport(const CRuntimeReport&) = delete;
  CRuntimeReport& operator=(const CRuntimeReport&) = delete;

  // ---- settings ----
  std::string ReportSearchPath;  // the engine's copy of the folder
  std::string FullFileName;      // what LoadReport reads and the designer saves
  // Taken from the form by LoadReport (ReportType keeps its preset when the file has none).
  std::string ReportType, ReportName, Filter, Order;
  bool SkipPrintDialog = true;   // process without the engine's print dialog
  int Copies = 1;                // the form's copies
  int CompletionValue = 0;       // 1 processed or designed and saved; 2 nothing done
  void SetFieldTree(std::string text) { fieldTree_ = std::move(text); }
  const std::string& FieldTree() const { return fieldTree_; }

  // ---- operations ----
  // Reads FullFileName, a form of the company (companyForm). False, with LastError() the one
  // refusal of formRefusal, for every name that is refused.
  virtual bool LoadReport();
  // Writes the form (ReportType, ReportName, Filter, Order, Copies put back) into the forms
  // folder under the name FullFileName ends in (formFileRule), and FullFileName then names it
  // there. False, with LastError() in the user's words, when the name is refused or a file
  // there is no form of this report type.
  virtual bool SaveReport();
  // Lays out the rows (see above) and answers CompletionValue: 1 when rows were processed
  // and previewed, 2 when none were.
  int ProcessData(std::int64_t recordsToProcess);
  // The designer window over the form; answers CompletionValue (1 saved, 2 closed unsaved).
  int EditPage();

  // ---- hooks ----
  virtual bool OpenView() = 0;  // false: nothing to read
  virtual int NextRecord() = 0; // 0: a row is in the buffers; otherwise the read's error code
  virtual void CloseView() {}
  virtual void SaveRecord() {}       // the row just read is current: keep a copy
  virtual void RestoreRecord() {}    // the current copy back into the buffers
  virtual void RestorePrevious() {}  // the previous row's copy back (a group footer prints)
  virtual void ReportStart() {}
  // The laid-out pages: the default previews them (the answer 1 prints them with Copies).
  virtual void Preview(std::vector<std::string>& pages);
  virtual void ReportEnd() {}

  // ---- state ----
  FormFile& Form() { return form_; }
  const FormFile& Form() const { return form_; }
  report::Report& EngineReport() { return report_; }
  const std::vector<std::string>& Pages() const { return pages_; }
  std::int64_t RecordsRead() const { return recordsRead_; }
  std::int64_t RecordsToProcess() const { return recordsToProcess_; }
  const std::string& LastError() const { return lastError_; }
  // Texts of the form's objects as the last ProcessData printed them, in print order (for
  // a look at what was printed without reading the pages).
  const std::vector<std::string>& PrintedTexts() const { return printed_; }

 private:
  struct Compiled;  // the form laid out as a report, its expressions parsed
  void buildReport();
  void removePages();
  std::unique_ptr<Compiled> compiled_;

  FormFile form_;
  report::Report report_;
  std::string fieldTree_;
  std::vector<std::string> pages_;
  std::vector<std::string> printed_;
  std::int64_t recordsRead_ = 0;
  std::int64_t recordsToProcess_ = 0;
  std::string lastError_;
};

}  // namespace crv::designer
