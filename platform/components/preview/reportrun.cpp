/*
 * Drives a report from its first row to its output. Run opens a progress window whose timer calls
 * cycle, which hands the row in the buffers to TakeRecord and then reads the next one, while
 * printed bands build up page files in run_. When the window loop ends, end decides from
 * completed_, partial_ and escLast_ whether the pages go out, moves them to pages_ and calls the
 * output service or previewOrPrintPages. The destructor removes the page files, so the frame must
 * outlive their use. The services are process-wide behind a lock, and a run works on the copy it
 * took at its start.
 */
#include "platform/components/preview/reportrun.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/abc/errors.h"
#include "platform/components/preview/printpreview.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/ui/ui.h"

namespace crv::preview {

using namespace crv::ui;

namespace {

std::mutex servicesLock;
// Built on first use, so services can be installed whatever the order of static initialisation.
// The reference may only be used while servicesLock is held.
ReportRunServices& servicesStore() {
  static ReportRunServices s;
  return s;
}

}  // namespace

// Replaces the whole set: a callback left empty in the new one does not keep its former value.
void setReportRunServices(ReportRunServices services) {
  std::lock_guard lock(servicesLock);
  servicesStore() = std::move(services);
}

// Copies under the lock and releases it before a callback is called, so a callback may itself use
// the getter or setter without a deadlock.
ReportRunServices reportRunServices() {
  std::lock_guard lock(servicesLock);
  return servicesStore();
}

void previewOrPrintPages(report::Report& report, const std::vector<std::string>& pages, bool preview,
                         int previewZoom, bool pageOfPages) {
  if (pages.empty()) return;
  // Numbering rewrites the page files themselves, so it comes before both the previewer and the
  // copies, which only repeat paths.
  if (pageOfPages) ASSGNPGOFPG(pages);
  bool print = !preview;
  if (preview) {
    PreviewOptions options;
    options.zoomFlags = previewZoomFlags(previewZoom);
    // PRINTPREVIEW may change report.copies, which is why the copies are made after it. Any answer
    // but 1 leaves the pages unprinted.
    print = PRINTPREVIEW(pages, report, options) == 1;
  }
  if (print) {
    std::vector<std::string> copies = pages;
    HANDLECOPIES(copies, report.copies, report.collate);
    FlushPreview(copies, report);
  }
}

// One and two rows have wordings of their own; 5 gives "Your Limits have excluded all 5 records!".
// A count of 0 or less means the table itself is empty, not that the limits removed its rows.
std::string nothingToPreviewText(std::int64_t records) {
  if (records <= 0) return "The primary file has no records!";
  if (records == 1) return "Your Limits have excluded the one record!";
  if (records == 2) return "Your Limits have excluded both records!";
  return "Your Limits have excluded all " + std::to_string(records) + " records!";
}

ReportRunFrame::ReportRunFrame(std::string procedureName, report::Report& report)
    : procedureName_(std::move(procedureName)), report_(report) {}

ReportRunFrame::~ReportRunFrame() {
  // The handed-over pages first, so the run can take its emptied folder away after them.
  // A long report has thousands: they go on a thread of their own, and the caller goes on.
  std::vector<std::string> done;
  done.reserve(pages_.size());
  // Paths that map to nothing are left out, and the finished list is moved away, so the later
  // removal does not depend on this object.
  for (const std::string& p : pages_) {
    std::string path = mapPath(p);
    if (!path.empty()) done.push_back(std::move(path));
  }
  report::removePageFilesLater(std::move(done));
  run_.reset();  // removes the pages it still owns
}

bool ReportRunFrame::OpenView() { return view_ != nullptr && view_->open(); }

bool ReportRunFrame::ReadNext() { return view_ != nullptr && view_->next(); }

void ReportRunFrame::SetBars(bool on, long colorRef) {
  barsOn_ = on;
  barColor_ = colorRef;
}

// Once a band has failed, printError_ makes every later call return false without touching the
// run, so the first error is the one reported. The bar counter goes 1 to 6 and back to 1: bands 1
// to 3 are filled, 4 to 6 have their fill cleared, band 7 is filled again.
bool ReportRunFrame::Print(report::Id band) {
  if (!run_ || !printError_.empty()) return false;
  if (barsOn_ && barColor_ > 0 && report_.isBand(band)) {
    barCounter_ = barCounter_ % 6 + 1;
    report_.setFill(band, barCounter_ <= 3 ? report::colourFromColorRef(barColor_) : std::nullopt);
  }
  if (run_->PRINT(band)) return true;
  printError_ = run_->error();
  return false;
}

bool ReportRunFrame::Print(std::string_view bandName) { return Print(report_.find(bandName)); }

report::ReportRun& ReportRunFrame::page() { return *run_; }

void ReportRunFrame::Advance(std::int64_t units) {
  processed_ += units;
  // At 100 the window is left alone until RestartProgress sets percent_ back to 0.
  if (window_ && percent_ < 100) showPercent(*window_);
}

void ReportRunFrame::RestartProgress(std::int64_t total, const std::string& caption) {
  recordsToProcess = total;
  processed_ = 0;
  percent_ = 0;
  // With -1 the text is written even when the new pass also starts at 0. The thermometer needs its
  // own reset below, because showPercent only moves it when the percent changes, and 0 to 0 is no
  // change.
  percentShown_ = -1;
  if (!window_) return;
  if (!caption.empty()) window_->caption(caption);
  (*window_)["?PROGRESS:THERMOMETER"].progress(0);
  showPercent(*window_);
}

void ReportRunFrame::showPercent(Window& w) {
  int pct = 0;
  if (recordsToProcess > 0) {
    // Whole percent, rounded down: 90 rows of 50 bytes in a table of 200 rows give 4500 * 100 /
    // 10000 = 45. Rows added during the run can push it past the total, hence the cap at 100.
    const std::int64_t p = processed_ * 100 / recordsToProcess;
    pct = p > 100 ? 100 : static_cast<int>(p);
  }
  const bool changed = pct != percent_;
  percent_ = pct;
  // Reports come here for every unit of work: the percent's text is set when it changes.
  if (progressLine == ProgressLine::Percent && percent_ != percentShown_) {
    w["?PROGRESS:PCTTEXT"].text(FORMAT(percent_, "@n3") + texts_.percentText);
    percentShown_ = percent_;
  }
  else if (progressLine == ProgressLine::RecordsRead)
    w["?PROGRESS:PCTTEXT"].text(std::to_string(rowsRead_) + "  " + texts_.recordsText);
  if (changed) w["?PROGRESS:THERMOMETER"].progress(percent_);
}

namespace {

// A table's rows, read whether or not this thread has it open.
std::int64_t tableRows(const db::File& table) {
  const bool wasOpen = db::isOpen(table);
  // A table that cannot be opened counts as 0 rows, which leaves the thermometer at 0 and does not
  // stop the report.
  if (!wasOpen && !OPEN(table)) return 0;
  const std::int64_t n = RECORDS(table);
  if (!wasOpen) CLOSE(table);
  return n;
}

}  // namespace

bool ReportRunFrame::readRecord() {
  if (!ReadNext()) {
    // RecordNotAvailable is the ordinary end of the rows. Any other code is reported first, but
    // the caller gets the same false and ends the run in the same way.
    if (ERRORCODE() != Err::RecordNotAvailable) {
      if (services_.readError)
        services_.readError(primaryTableName);
      else
        MESSAGE("Error reading " + primaryTableName + ": " + ERROR(), "Record Retrieval Error", ICON::Exclamation);
    }
    return false;
  }
  ++rowsRead_;
  processed_ += rowBytes_;
  // The count of rows read changes with every row, the percent only now and then.
  if (window_ && (percent_ < 100 || progressLine == ProgressLine::RecordsRead)) showPercent(*window_);
  return true;
}

void ReportRunFrame::stop(Window& w) {
  w.timer(0);
  w.stop();
}

// A cancel: answers true when the run stops.
bool ReportRunFrame::cancelAsked(Window& w) {
  // MESSAGE answers the number of the button, counted from 1, so the order of the buttons in the
  // texts must match the cases here.
  if (MESSAGE(texts_.cancelText, texts_.cancelTitle, ICON::Question, texts_.buttonYesNo, 2) != 1) return false;
  recordsPerCycle = 1;
  cancelled_ = true;
  // Asking about a partial preview only makes sense when previewing with at least one page made.
  if (!preview || !run_ || run_->pageCount() == 0) {
    stop(w);
    return true;
  }
  switch (MESSAGE(texts_.partialText, texts_.partialTitle, ICON::Question, texts_.buttonYesNoIgnore, 2)) {
    case 1:
      partial_ = true;
      stop(w);
      return true;
    case 3:
      cancelled_ = false;
      return false;  // goes on, a row a tick
    // Declining the partial preview leaves completed_ and partial_ false, so end shows no pages
    // and no "Nothing to Print..." either.
    default:
      stop(w);
      return true;
  }
}

// Takes first and reads second: the first row was already read when the window opened, and after
// each successful read a row is waiting for the next turn or tick.
void ReportRunFrame::cycle(Window& w) {
  for (int i = 0; i < recordsPerCycle; ++i) {
    // Asked again before each row until a namer comes back; that one replaces the report's own
    // pageNamer from then on.
    if (!namerSet_ && services_.pageNamer) {
      if (auto namer = services_.pageNamer()) {
        run_->setPageNamer(std::move(namer));
        namerSet_ = true;
      }
    }
    TakeRecord();
    // The body may ignore a false from Print, so the error is looked for here before another row
    // is read.
    if (!printError_.empty()) {
      stop(w);
      return;
    }
    if (!readRecord()) {
      completed_ = true;
      stop(w);
      return;
    }
  }
}

int ReportRunFrame::Run() {
  // If the current folder cannot be read, ec stays set and the restoring step at the end is
  // skipped.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  abc::ErrorClass& errors = abc::errorsInUse();
  errors.SetProcedureName(procedureName_);
  services_ = reportRunServices();
  texts_ = services_.texts ? services_.texts() : ReportRunTexts{};
  if (!previewTitle.empty()) texts_.titlePreview = previewTitle;
  if (silent) preview = false;
  if (measuredTable) {
    // A row counts at least 1 byte, so a record size of 0 cannot turn the total into 0. The total
    // replaces any recordsToProcess set by the caller.
    rowBytes_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(measuredTable->table().recordSize));
    recordsToProcess = tableRows(*measuredTable) * rowBytes_;
  }
  {
    Window w(progressId, "Progress...");
    w.at(0, 0, 142, 60).center().font("Segoe UI", 8);
    w.progressBar("?PROGRESS:THERMOMETER").at(15, 15, 111, 12);
    w.string("?SPINNER:CTL", "").at(60, 3, 20, 10);
    w.string("?PROGRESS:USERSTRING", texts_.userText).at(0, 3, 141, 10);
    w.string("?PROGRESS:PCTTEXT", texts_.percentText).at(0, 30, 141, 10).hide(progressLine == ProgressLine::Hidden);
    w.button("?PROGRESS:CANCEL", "Cancel").at(45, 42, 50, 15);
    w.caption(preview ? texts_.titlePreview : texts_.titlePrint);
    w.alert(KEY::Esc);
    w.timer(1);
    window_ = &w;
    percentShown_ = -1;
    w.open();
    while (w.accept()) {
      const int e = EVENT();
      if (e == EVENT::OpenWindow) {
        const bool viewOpen = OpenView();
        if (!viewOpen) {
          if (services_.viewOpenError)
            services_.viewOpenError();
          else
            MESSAGE("The report's rows could not be read.|" + ERROR(), "View Open Error", ICON::Exclamation);
        }
        // The run is created only after a first row has been read. Without one run_ stays null,
        // which is how end knows there is nothing to print.
        if (!viewOpen || !readRecord()) {
          stop(w);
          continue;
        }
        run_ = std::make_unique<report::ReportRun>(report_);
        if (pageNamer) run_->setPageNamer(pageNamer);
        if (report_.title.empty()) report_.title = procedureName_;
        OpenReport();
      } else if (e == EVENT::Timer) {
        // Ticks that come before the report is open are ignored.
        if (run_) cycle(w);
      } else if (e == EVENT::AlertKey && KEYCODE() == KEY::Esc) {
        // Esc is turned into a press of Cancel, so both share one path. escPosted_ marks the
        // coming Accepted event as the key's, which keeps escLast_ true; a click on the button
        // clears it.
        escLast_ = true;
        escPosted_ = true;
        w.post(EVENT::Accepted, w.feq("?PROGRESS:CANCEL"));
      } else if (e == EVENT::Accepted && ACCEPTED() == w.feq("?PROGRESS:CANCEL")) {
        if (!escPosted_) escLast_ = false;
        escPosted_ = false;
        if (silent) {
          // Nobody asked a question: a silent run stops at once with what it has.
          cancelled_ = true;
          stop(w);
        } else {
          cancelAsked(w);
        }
      } else if (e == EVENT::CloseWindow) {
        // The close box is the Cancel button.
        w.cycle();
        w.post(EVENT::Accepted, w.feq("?PROGRESS:CANCEL"));
      }
    }
    // The window ends with this block, before end shows messages or the previewer. Clearing the
    // pointer keeps a later Advance or RestartProgress from reaching a destroyed window.
    window_ = nullptr;
  }
  end();
  errors.SetProcedureName();
  // A dialog of the output may have moved the current folder; the caller gets its own back.
  if (!ec && std::filesystem::current_path(ec) != folder) std::filesystem::current_path(folder, ec);
  return 1;
}

namespace {

// The counted table need not be one the report opened (a format report that never found its
// format opened nothing): a closed table is opened for the count, or every count reads 0.
std::int64_t countRows(const db::File& table) {
  if (db::isOpen(table)) return RECORDS(table);
  if (!OPEN(table)) return 0;
  const std::int64_t n = RECORDS(table);
  CLOSE(table);
  return n;
}

}  // namespace

// The text is the report's own if it has one, else it quotes countRecords, then countedTable, then
// 0. The service is told of it before the message box is shown.
void ReportRunFrame::nothingToPrint() {
  if (silent) return;
  if (preview) {
    const std::string caption = "Nothing to Print...";
    const std::string text =
        nothingToPreviewOwnText
            ? nothingToPreviewOwnText()
            : nothingToPreviewText(countRecords ? countRecords() : countedTable ? countRows(*countedTable) : 0);
    if (services_.nothingToPreview) services_.nothingToPreview(caption, text);
    MESSAGE(text, caption, ICON::Exclamation, texts_.buttonOk);
  } else {
    MESSAGE(texts_.nothingToPrintText, texts_.nothingToPrintTitle, ICON::Exclamation, texts_.buttonOk);
  }
}

void ReportRunFrame::end() {
  // A failed page rules out any output, even of the pages finished before it.
  if (!printError_.empty()) {
    MESSAGE("The report could not be printed.|" + printError_, procedureName_, ICON::Exclamation);
    return;
  }
  bool handOver = false;
  if (silent)
    handOver = run_ != nullptr;
  else if (preview)
    handOver = run_ && ((completed_ && !escLast_) || partial_);
  else
    handOver = run_ && !escLast_;
  if (handOver) {
    // The run has to be closed before its pages are taken; if closing fails, pages_ stays empty
    // and run_ keeps its files. Taken pages belong to this frame, whose destructor removes them.
    if (!run_->close()) {
      MESSAGE("The report could not be printed.|" + run_->error(), procedureName_, ICON::Exclamation);
      return;
    }
    pages_ = run_->takePages();
  }
  if (!pages_.empty()) {
    if (services_.output)
      services_.output(*this, pages_);
    else if (!silent)
      previewOrPrintPages(report_, pages_, preview, output.previewZoom, output.pageOfPages);
    return;
  }
  // Without pages: a run that was opened and then cancelled in preview shows nothing.
  if (handOver || !run_ || (!preview && !escLast_)) nothingToPrint();
}

}  // namespace crv::preview
