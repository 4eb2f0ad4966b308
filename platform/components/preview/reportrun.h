#pragma once
// The run every printed report shares, written once: a progress window whose timer reads
// the report's rows a few at a time from a view and hands each to the report's body, the
// cancel questions, the report opened at the first row, the pages handed over at the end,
// "Nothing to Print..." when there are none, and then the output (preview or print, PDF,
// e-mail, export).
//
//   struct ThisReport : preview::ReportRunFrame {
//     using ReportRunFrame::ReportRunFrame;
//     void TakeRecord() override { Print(detail); }        // one row of the view
//   } r("PrintNotes", report);
//   r.SetView(view);  r.countedTable = &NOTES;  r.preview = GLO.PRINTPREVIEW != 0;
//   r.Run();
//
// Rows stream from the view and every finished page goes to disk at once, so memory stays
// the same whatever the number of rows.
//
// What depends on the program around the run -- the texts it shows, the naming of page files
// while a PDF is wanted, the output after the last page and the warnings of a failed view --
// comes from the process-wide ReportRunServices, which the module installs at start-up.
// Without them the run shows the built-in texts and previews or prints its pages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}

namespace crv::preview {

// The texts of the run, with their built-in wording. In a message "|" breaks the line; in
// a button set "|" separates the buttons and "&" marks the access key.
struct ReportRunTexts {
  std::string titlePreview = "Generating Report";  // progress caption when previewing
  std::string titlePrint = "Printing Report";      // … when printing
  std::string percentText = "% Completed";         // after the percent
  std::string recordsText = "Records Read";        // after the count of rows read
  std::string userText;                            // the progress window's user line
  std::string cancelTitle = "Question";
  std::string cancelText = "Are you sure you want to CANCEL this Report?";
  std::string partialTitle = "Question";
  std::string partialText = "Report Cancellation Requested!||Preview Report generated so far?";
  std::string nothingToPrintTitle = "NOTE...";
  std::string nothingToPrintText = "Nothing to Print.";
  std::string buttonYesNo = "&Yes|&No";
  std::string buttonYesNoIgnore = "&Yes|&No|&Ignore";
  std::string buttonOk = "&Ok";
};

// What a report asks of its output besides its pages. The module's output reads all of it;
// the plain output only previews or prints.
struct ReportRunOutputOptions {
  bool pageOfPages = true;  // "Page x of y": the pages are numbered before they are shown
  int previewZoom = 0;      // GLO:PREVIEWZOOM: 1 page width, 2 whole page
  bool offerExport = false; // the report fills export lines: "Export This Report"
  // A report whose export is its own (a workbook it filled): the button's caption and icon;
  // the output only notes that it was pressed (EXPORTME).
  std::string exportCaption, exportIcon;
  bool ownExport = false;
  bool askToView = true;    // a PDF the user asked for: "Do you wish to view the PDF file…"
  bool askToEmail = false;  // a PDF written: "Do you want to EMAIL this PDF?" (e-mailed on Yes)
  std::string pdfFile;      // where a PDF goes (the save dialog starts there); blank: as left
  std::string emailAddress, emailName, emailSubject, emailText;  // blank: the hand-off globals
  // The four e-mail texts above are the report's own, blank ones included: a receipt whose
  // customer has no address must never go to whoever the hand-off globals name.
  bool ownEmail = false;
  // The report's limits, as text; the export ends with the first nine that are not blank.
  std::vector<std::string> parameterLines;
};

class ReportRunFrame;

// What the progress window's percent line shows while rows are read.
enum class ProgressLine {
  Percent,      // the percent, three wide, then the percent text: " 45% Completed"
  RecordsRead,  // the rows read so far, two blanks, the records text: "12  Records Read"
  Hidden,       // nothing: the line is hidden
};

struct ReportRunServices {
  // The texts, loaded afresh at the start of every run. Empty: the built-in texts.
  std::function<ReportRunTexts()> texts;
  // Asked before each row until it answers a namer: the page files from then on take its
  // names (a PDF request left by an earlier run). Empty: the run names its own pages.
  std::function<report::ReportRun::PageNamer()> pageNamer;
  // After the last page: preview or print, PDF, e-mail, export. `pages` are the finished
  // page files in order (numbering, copies and removal are the run's). Empty: preview or
  // print as GLO:PRINTPREVIEW says, nothing else.
  std::function<void(ReportRunFrame& run, const std::vector<std::string>& pages)> output;
  // The preview's "Nothing to Print..." message is about to show these texts.
  std::function<void(std::string_view caption, std::string_view text)> nothingToPreview;
  // The primary view could not be set up or opened (the run goes on without rows), and a
  // row could not be read (the run ends as at the last row). Empty: a plain message box.
  std::function<void()> viewOpenError;
  std::function<void(std::string_view table)> readError;
};

// Process-wide; the module sets them once after start-up. The getter answers a copy.
void setReportRunServices(ReportRunServices services);
ReportRunServices reportRunServices();

// The plain output: the pages numbered (pageOfPages), then shown in the previewer (which
// may answer print) or, without preview, printed at once with the report's copies.
void previewOrPrintPages(report::Report& report, const std::vector<std::string>& pages, bool preview,
                         int previewZoom, bool pageOfPages = true);

// "Nothing to Print..." in preview quotes the counted table's rows.
std::string nothingToPreviewText(std::int64_t records);

class ReportRunFrame {
 public:
  // The report must outlive the run; it is opened (its page run started) at the first row.
  ReportRunFrame(std::string procedureName, report::Report& report);
  virtual ~ReportRunFrame();
  ReportRunFrame(const ReportRunFrame&) = delete;
  ReportRunFrame& operator=(const ReportRunFrame&) = delete;

  // ---- options, set before Run ----
  std::string progressId = "PROGRESSWINDOW";  // layout id of the progress window
  bool preview = true;                        // a copy of GLO:PRINTPREVIEW (not 0)
  // Silent: no progress questions answered by a person, no preview, no print, no message;
  // the pages go to the output alone (the module makes the PDF of them).
  bool silent = false;
  std::int64_t recordsToProcess = 0;  // the 100 % mark; 0 leaves the thermometer at 0
  // When set, the thermometer measures this table in bytes: its size when the run starts
  // (its rows times a row's size) is the 100 % mark, and every row read counts a row's size.
  const db::File* measuredTable = nullptr;
  ProgressLine progressLine = ProgressLine::Percent;
  int recordsPerCycle = 25;           // rows per timer tick (1 once a cancel is confirmed)
  const db::File* countedTable = nullptr;  // whose rows "Nothing to Print..." quotes
  std::function<std::int64_t()> countRecords;  // … or this count, when set
  // A report's own words for an empty preview, asked when the run ends; unset: the counted
  // rows are quoted.
  std::function<std::string()> nothingToPreviewOwnText;
  // The report's own naming of its page files (until a PDF request renames them); empty:
  // the page run's own names.
  report::ReportRun::PageNamer pageNamer;
  std::string primaryTableName;            // named by a read error
  std::string previewTitle;                // in place of the preview caption, when not blank
  ReportRunOutputOptions output;

  // The rows: a view of the report's (opened by OpenView, read by ReadNext).
  void SetView(db::View& view) { view_ = &view; }

  // Runs the report: answers the response, 1 (completed) whatever happened, as the
  // callers expect.
  int Run();

  // ---- what a report overrides ----
  // Opens the view; false when it could not be (warned; the run then finds no rows).
  virtual bool OpenView();
  // Reads the next row into the buffers; false at the end (ERRORCODE 33) or on an error.
  virtual bool ReadNext();
  // The body: what the report does with the row just read (prints bands, adds export lines).
  virtual void TakeRecord() = 0;
  // Before the first row is taken, once the report is open.
  virtual void OpenReport() {}

  // ---- for the body ----
  // Prints a band, preceded by the readability bar (SetBars); false when the page could not
  // be written, which ends the run with a message and no output.
  bool Print(report::Id band);
  bool Print(std::string_view bandName);
  // Readability bars: with on and a colour above 0 every printed band is counted 1 to 6 and
  // bands 1 to 3 get the colour (a COLORREF), 4 to 6 none: groups of three alternate.
  void SetBars(bool on, long colorRef);
  void ResetBars() { barCounter_ = 0; }
  int barCounter() const { return barCounter_; }
  // Counts a unit of the report's own pass (a customer) towards recordsToProcess.
  void Advance(std::int64_t units = 1);
  // Starts the count of a new pass of the report's own: `total` units make 100 %, the
  // thermometer goes back to 0, and a caption that is not blank replaces the window's.
  void RestartProgress(std::int64_t total, const std::string& caption = {});
  report::ReportRun& page();  // the open report's page run (valid from the first row)
  report::Report& report() { return report_; }
  const std::string& procedureName() const { return procedureName_; }
  const ReportRunTexts& texts() const { return texts_; }

  // ---- how the run went ----
  bool reportOpened() const { return run_ != nullptr; }
  bool completed() const { return completed_; }
  bool partialPreview() const { return partial_; }
  bool cancelled() const { return cancelled_; }
  bool lastKeyEsc() const { return escLast_; }
  std::int64_t recordsProcessed() const { return processed_; }
  std::int64_t rowsRead() const { return rowsRead_; }  // rows of the view read so far
  // Pages handed to the output (0 when nothing was shown, printed or made).
  std::size_t pagesOut() const { return pages_.size(); }
  int percent() const { return percent_; }
  const std::string& printError() const { return printError_; }

 private:
  bool readRecord();
  void cycle(ui::Window& w);
  bool cancelAsked(ui::Window& w);
  void showPercent(ui::Window& w);
  void end();
  void nothingToPrint();
  void stop(ui::Window& w);

  std::string procedureName_;
  report::Report& report_;
  db::View* view_ = nullptr;
  ReportRunServices services_;
  ReportRunTexts texts_;
  std::unique_ptr<report::ReportRun> run_;
  std::vector<std::string> pages_;
  ui::Window* window_ = nullptr;
  bool namerSet_ = false;
  bool completed_ = false;
  bool partial_ = false;
  bool cancelled_ = false;
  bool escLast_ = false;
  bool escPosted_ = false;
  bool barsOn_ = false;
  long barColor_ = 0;
  int barCounter_ = 0;
  std::int64_t processed_ = 0;
  std::int64_t rowsRead_ = 0;
  std::int64_t rowBytes_ = 1;  // what a row read counts: 1, or a row's bytes when measuring a table
  int percent_ = 0;
  int percentShown_ = -1;  // the percent the window's text shows (-1: none yet)
  std::string printError_;
};

}  // namespace crv::preview
