// "Import AR Invoices": a source picked, its file read and checked (Preview), the accepted
// invoices written into the batch (Import); with the error list and the new-job question.
#include <memory>
#include <string>
#include <vector>

#include "exchange/batchchoice.h"
#include "exchange/importrun.h"
#include "exchange/importsources.h"
#include "exchange/procedures.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/userfiles.h"
#include "frame/userrights.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::exchange {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// The error list of the reading just done, and the error window's answer, handed between the
// import window and BrowseErrQue on the user's thread.
thread_local std::vector<ImportError> ErrorList;
// Set from ImportRun::blocked() before the error window opens; true disables Proceed there and
// makes previewFile discard the reading whatever the answer was.
thread_local bool ErrorsBlock = false;
// 1 means go on, 0 means cancel. previewFile sets it to 1 before opening the error window, which
// only ever lowers it to 0.
thread_local Byte ProceedAnswer = 0;

// One line of the source list; LimitID leads back to the JCLIMITS record, which is read afresh
// when the source is needed.
struct SourceRow {
  Long LimitID = 0;
  Str<40> Title;
  CellColors Shade;
};

// One preview column: caption, width, alignment and what it shows of a header entry.
struct PreviewColumn {
  // The layout's item code, case-sensitive: 'D' is the invoice date and 'd' the item description.
  // previewCell must know the same code, or the column stays empty.
  char code;
  const char* caption;
  int width;
  bool right;
};
constexpr PreviewColumn kPreviewColumns[] = {
    {'*', "HD", 20, false},          {'I', "Invoice ID", 40, true},      {'C', "Customer ID", 45, true},
    {'M', "Customer Name", 100, false}, {'#', "Invoice Number", 65, false}, {'D', "Inv. Date", 37, true},
    {'U', "Due Date", 39, true},     {'p', "Paid Date", 39, true},       {'k', "Check #", 40, false},
    {'T', "Type", 23, false},        {'N', "Description", 100, false},   {'J', "Job ID", 40, false},
    {'i', "Item ID", 60, false},     {'d', "Item Description", 100, false}, {'t', "Text Line Item", 100, false},
    {'q', "Item Quantity", 60, true}, {'u', "Item Unit Price", 60, true}, {'a', "Item Amount", 60, true},
    {'X', "Tax", 40, true},          {'x', "Tax Code", 40, false},       {'S', "Discount", 49, true},
    {'E', "Disc Exp", 40, true},     {'R', "Retention", 49, true},       {'f', "Freight", 49, true},
    {'m', "Misc", 49, true},         {'W', "Work Order", 60, false},     {'P', "Purchase Order", 60, false},
    {'A', "Inv. Amount", 60, true},  {'1', "Contact", 60, false},        {'2', "Address", 60, false},
    {'3', "City", 50, false},        {'4', "St", 15, false},             {'5', "Zip", 50, false},
    {'G', "GL Account", 45, false},
};

// Answers null for a code that has no preview column; buildColumns leaves such an item out.
const PreviewColumn* previewColumn(char code) {
  for (const PreviewColumn& c : kPreviewColumns)
    if (c.code == code) return &c;
  return nullptr;
}

// Date 0 means no date and gives an empty cell instead of a formatted zero.
Value dateCell(Date d) { return d == 0 ? Value(std::string()) : Value(FORMAT(Value(static_cast<long long>(d)), "@d2")); }
// Two decimals for display only; the entry itself keeps its value.
Value money(const Decimal& d) { return Value(d.toString(2)); }

Value previewCell(const HeaderEntry& e, char code) {
  const HeaderRecord& h = e.rec;
  switch (code) {
    case '*': return Value(h.recordType);
    case 'I': return Value(static_cast<long long>(h.invoiceId));
    // The customer ID comes from the entry, not from the record's customer text as it was read
    // from the file.
    case 'C': return Value(static_cast<long long>(e.customerId));
    case 'M': return Value(h.customerName);
    case '#': return Value(h.invoiceNo);
    case 'D': return dateCell(h.invoiceDate);
    case 'U': return dateCell(h.dueDate);
    case 'p': return dateCell(h.paidDate);
    case 'k': return Value(h.checkNo);
    case 'T': return Value(h.type);
    case 'N': return Value(h.description);
    case 'J': return Value(h.jobId);
    case 'i': return Value(h.itemId);
    case 'd': return Value(h.itemDescription);
    case 't': return Value(h.textLine);
    case 'q': return money(h.quantity);
    case 'u': return money(h.unitPrice);
    case 'a': return money(h.lineAmount);
    case 'X': return money(h.tax);
    case 'x': return Value(h.taxCode);
    case 'S': return money(h.discount);
    case 'E': return dateCell(h.discountExpires);
    case 'R': return money(h.retention);
    case 'f': return money(h.freight);
    case 'm': return money(h.misc);
    case 'W': return Value(h.workOrder);
    case 'P': return Value(h.purchaseOrder);
    case 'A': return money(h.amount);
    case '1': return Value(h.contact);
    case '2': return Value(h.address);
    case '3': return Value(h.city);
    case '4': return Value(h.state);
    case '5': return Value(h.zip);
    case 'G': return Value(h.incomeAccount);
    default: return Value(std::string());
  }
}

// The preview list: the accepted header entries, one column per header item of the layout.
class PreviewSource final : public ListSource {
 public:
  // Runs parallel to the list's columns: codes[i] says what column i shows. buildColumns fills
  // both together, and they must stay the same length and order.
  std::vector<char> codes;
  // Borrowed from the current ImportRun, not owned; null until the first Preview, which counts as
  // an empty list.
  const std::vector<HeaderEntry>* rows = nullptr;
  int count() const override { return rows ? static_cast<int>(rows->size()) : 0; }
  void row(int pos, Row& out) const override {
    // List positions start at 1 and the vector at 0, so position 1 is entry 0.
    const HeaderEntry& e = (*rows)[static_cast<std::size_t>(pos - 1)];
    out.cells.assign(codes.size(), Cell{});
    for (std::size_t i = 0; i < codes.size(); ++i) {
      out.cells[i].value = previewCell(e, codes[i]);
      if (pos % 2 == 0) out.cells[i].colors.bg = COLOR::BtnFace;
    }
  }
};

// Drives an import from source to batch. The highlighted source is loaded into the JCL buffer,
// which decides the preview columns and the settings of the ImportRun; previewFile reads the file
// and importFile writes what that same run accepted. The run therefore has to live from Preview to
// Import, and the preview list shows its entries directly.
class ImportWindow {
 public:
  ImportWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 280).resizable();
    Control& group = w.group("?SourceGroup", "Source").at(4, 2, 412, 92);
    w.within(group, [&] {
      w.list("?Sources").at(10, 12, 340, 76).from(SourceList.source()).columns(SourceList.formats());
      w.button("?Insert", "&Insert").at(356, 12, 54, 14);
      w.button("?Change", "&Change").at(356, 30, 54, 14);
      w.button("?Delete", "&Delete").at(356, 48, 54, 14);
    });
    w.list("?PreviewList").at(4, 98, 412, 154).from(preview).columns({});
    w.button("?Preview", "&Preview").at(192, 258, 52, 14);
    // Import starts disabled and is enabled by previewFile once there are accepted entries, so the
    // button cannot be pressed before a reading.
    w.button("?Import", "&Import").at(248, 258, 52, 14).disable();
    w.button("?Close", "&Close").at(304, 258, 52, 14);
    w.button("?Help", "&Help").at(360, 258, 52, 14);
    SourceList.shade(&SourceRow::Shade);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The sources, in key order; the highlight stays on `keep` when it is listed.
  void loadSources(Long keep = 0) {
    FREE(Sources);
    // The key is primed with the report name and the second lambda keeps to the records of that
    // report, compared without regard to case.
    db::forEach(&JCLIMITS_Rec::KEYREPORT, [](JCLIMITS_Rec& k) { k.Report = std::string(kImportReport); },
                [](const JCLIMITS_Rec& r) { return UPPER(r.Report.clip()) == UPPER(kImportReport); },
                [&](const JCLIMITS_Rec& r) {
                  Sources.buffer() = SourceRow{};
                  Sources.buffer().LimitID = r.LimitID;
                  Sources.buffer().Title = r.ReportTitle;
                  // Tested before the add, so with one row already listed the second gets the
                  // shade, then the fourth: the same banding as in the preview.
                  if (RECORDS(Sources) % 2 == 1) Sources.buffer().Shade.bg = COLOR::BtnFace;
                  Sources.ADD();
                });
    // The first row is the fallback, for example after the kept source was deleted; 0 means no
    // highlight in an empty list.
    int at = RECORDS(Sources) ? 1 : 0;
    for (int i = 1; i <= RECORDS(Sources); ++i)
      if (Sources.entry(i).LimitID == keep) at = i;
    QuickWindow["?Sources"].setSelected(at);
  }

  // The highlighted source into the JCLIMITS buffer; false when none is highlighted.
  bool loadHighlighted() {
    // Queue rows count from 1; the range check also covers an empty list, where there is no row to
    // take.
    const int row = CHOICE("?Sources");
    if (row < 1 || row > RECORDS(Sources)) return false;
    const Long id = Sources.entry(row).LimitID;
    return static_cast<bool>(db::find(JCL, &JCLIMITS_Rec::KEYLIMITID, [&](JCLIMITS_Rec& k) { k.LimitID = id; }));
  }

  // Only the layout's header items become columns; detail items are not shown. With no source
  // highlighted the list ends up without columns. As a side effect JCL is read again from the
  // table, so unsaved changes in that buffer are lost.
  void buildColumns() {
    preview.codes.clear();
    std::vector<Column> cols;
    if (loadHighlighted()) {
      for (const LayoutItem& item : parseLayout(JCL.Layout.str()).header) {
        const PreviewColumn* c = previewColumn(item.code);
        // Skipped before either list grows, so codes and columns stay in step.
        if (!c) continue;
        preview.codes.push_back(item.code);
        Column col = Col(c->caption, c->width).resize().withColors();
        if (c->right) col.right();
        cols.push_back(col);
      }
    }
    QuickWindow["?PreviewList"].columns(cols);
  }

  // Opens the source form for an insert, change or delete. The form is told what to do through
  // GLOBALREQUEST and works on the JCL buffer, so the buffer must be loaded, or cleared for an
  // insert, before the call. Change and delete do nothing when no source is highlighted.
  void runSourceForm(Long request) {
    Long keep = 0;
    if (request != InsertRecord) {
      if (!loadHighlighted()) return;
      keep = JCL.LimitID;
      // The source that reads back the program's own export must stay, so its deletion is stopped
      // before the form opens.
      if (request == DeleteRecord && JCL.ReportTitle.clip() == kExportedTitle) {
        MESSAGE("This Import Type cannot be deleted", "Cannot Delete", ICON::Information);
        return;
      }
    } else {
      CLEAR(JCL);
    }
    GLOBALREQUEST = request;
    openProcedure("UpdateARInvImport");
    // After a completed insert or change the highlight goes to the record the form left in JCL;
    // after a cancel it stays on the former source, if there was one.
    if (GLOBALRESPONSE == RequestCompleted && request != DeleteRecord) keep = JCL.LimitID;
    // The list comes first, because buildColumns works from the highlight that loadSources sets.
    loadSources(keep);
    buildColumns();
  }

  // Finds the source's file, or has the user upload another, then reads it into a new run. Errors
  // go to the error window, whose answer decides whether the reading is kept. Nothing is written
  // to the batch here; that waits for Import.
  void previewFile() {
    if (!loadHighlighted()) return;
    // The file is a name in the user's own folder; an upload puts another one there.
    const ar::UserFile file = ar::userFile(JCL.NameFrom.clip());
    // A blank name is not refused, it only leads to the question below, as a missing file does.
    if (!file && !JCL.NameFrom.blank()) ar::refuseFileName(file);
    if (!file || !EXISTS(file.path)) {
      if (MESSAGE("The selected import file, " + JCL.NameFrom.clip() + " does not exist.|" +
                      "Do you wish to select a different file?",
                  "Select New Filename", ICON::Question, "&Yes|&No") != 1)
        return;
      const auto taken = ar::uploadToUserFolder("Select An Import File", "Text Files|*.txt|All Files|*.*", kMaxImportFileBytes);
      if (!taken) return;
      // The update works on a record of its own, s, found by this ID; that is why the name is also
      // put into JCL afterwards.
      const Long id = JCL.LimitID;
      db::Read r = db::update(&JCLIMITS_Rec::KEYLIMITID, [&](JCLIMITS_Rec& k) { k.LimitID = id; },
                              [&](JCLIMITS_Rec& s) {
                                s.NameFrom = *taken;
                                return true;
                              });
      if (r.failed()) MESSAGE(r.error + " Saving JCLimits");
      JCL.NameFrom = *taken;
    }
    // This reads JCL from the table again, so the new file name must have been saved above for
    // sourceOf to see it.
    buildColumns();
    // Replacing the run destroys the former one and its entries, so preview.rows must be pointed
    // at the new run before the list is drawn again.
    run = std::make_unique<ImportRun>(sourceOf(JCL), ARB.BatchID);
    preview.rows = &run->headers();
    if (!run->preview()) {
      MESSAGE(run->failure(), "Import", ICON::Exclamation);
      // Drops what was read before the failure, and the redraw then shows the list without it.
      run->discard();
      DISPLAY("?PreviewList");
      return;
    }
    if (!run->errors().empty()) {
      BEEP(SOUND::SystemExclamation);
      // The list is copied, because BrowseErrQue is opened by name and takes no arguments; these
      // three variables are its whole input and must be set before the call.
      ErrorList = run->errors();
      ErrorsBlock = run->blocked();
      ProceedAnswer = 1;
      openProcedure("BrowseErrQue");
      // Both conditions are needed: a blocked reading is dropped even if the answer is still 1.
      // Otherwise Proceed keeps the accepted entries although some lines had errors.
      if (ProceedAnswer != 1 || ErrorsBlock) run->discard();
    }
    DISPLAY("?PreviewList");
    // With entries to import, Preview gives way to Import. When none are left, as after a cancel,
    // Preview stays available so that the mended file can be read again.
    if (!run->headers().empty()) {
      QuickWindow["?Import"].enable();
      QuickWindow["?Preview"].disable();
    }
  }

  // Writes the accepted invoices; the window closes when they are in the batch.
  bool importFile() {
    if (!run) return true;
    const WriteResult r = run->write();
    if (!r.written) {
      MESSAGE(r.failure + "|Nothing was imported.", "Import", ICON::Exclamation);
      return false;
    }
    return true;
  }

  Queue<SourceRow> Sources;
  ar::QueueList<SourceRow> SourceList{Sources, {ar::Column(&SourceRow::Title, "Source", 160)}};
  PreviewSource preview;
  // Owns the entries that preview.rows points at; empty until the first Preview.
  std::unique_ptr<ImportRun> run;
  Window QuickWindow{"IMPORTARINV$QUICKWINDOW", "Import AR Invoices"};

  struct ThisWindowClass : ProcedureWindow {
    ImportWindow& p;
    explicit ThisWindowClass(ImportWindow& proc) : ProcedureWindow(proc.QuickWindow, "ImportARInv"), p(proc) {
      accesses({JCLIMITS, ARBATCH});
      helpTopic("html/AR_Import_Invoices.htm");
      onAccepted("?Insert", [this] { p.runSourceForm(InsertRecord); });
      onAccepted("?Change", [this] { p.runSourceForm(ChangeRecord); });
      onAccepted("?Delete", [this] { p.runSourceForm(DeleteRecord); });
      onAccepted("?Preview", [this] { p.previewFile(); });
      onAccepted("?Import", [this] {
        // A failed write sets no response, so the window stays open with its preview.
        if (!p.importFile()) return Level::Notify;
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Close", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onNewSelection("?Sources", [this] { p.buildColumns(); });
    }
    Level SetUp() override {
      // The ID is copied out first, because the find uses the same ARB buffer for its key and its
      // result.
      const Long batch = ARB.BatchID;
      db::find(ARB, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = static_cast<UShort>(batch); });
      // Must run before Opened fills the source list, so that a source added or mended here is
      // already in it.
      restoreBuiltInSources();
      return Level::Benign;
    }
    void Opened() override {
      p.loadSources();
      p.buildColumns();
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow["?Sources"].alert(KEY::Insert);
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert) {
        // The Insert key goes through the button's own event, so there is one path into the source
        // form.
        POST(EVENT::Accepted, "?Insert");
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

// ---- the error list --------------------------------------------------------------------------------

struct ErrorRow {
  Long Line = 0;
  Str<50> Text;
  CellColors Shade;
};

// Shows the errors of the last reading and asks whether to go on. It copies ErrorList into its own
// rows on construction, so the list must be filled beforehand, and it answers through
// ProceedAnswer.
class ErrorWindow {
 public:
  ErrorWindow() {
    for (const ImportError& e : ErrorList) {
      Rows.buffer() = ErrorRow{};
      Rows.buffer().Line = e.line;
      Rows.buffer().Text = e.text;
      if (RECORDS(Rows) % 2 == 1) Rows.buffer().Shade.bg = COLOR::BtnFace;
      Rows.ADD();
    }
    List.shade(&ErrorRow::Shade);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 220);
    w.prompt("?Intro", "Some errors were encountered while reading the import file.  The errors are listed below:")
        .at(6, 4, 288, 20);
    w.list("?Errors").at(6, 26, 288, 130).from(List.source()).columns(List.formats());
    w.prompt("?Question", "Do you wish to proceed with the import, or cancel and fix the problems in the import file?")
        .at(6, 160, 288, 20);
    w.button("?Proceed", "&Proceed").at(180, 200, 52, 14);
    w.button("?Cancel", "&Cancel").at(238, 200, 52, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Queue<ErrorRow> Rows;
  ar::QueueList<ErrorRow> List{Rows,
                               {
                                   ar::Column(&ErrorRow::Line, "Record #", 40).right(),
                                   ar::Column(&ErrorRow::Text, "Error Description", 200),
                               }};
  Window QuickWindow{"BROWSEERRQUE$QUICKWINDOW", "Errors Were Encountered"};

  struct ThisWindowClass : ProcedureWindow {
    ErrorWindow& p;
    explicit ThisWindowClass(ErrorWindow& proc) : ProcedureWindow(proc.QuickWindow, "BrowseErrQue"), p(proc) {
      // Proceed leaves ProceedAnswer at the 1 set by the caller; the completed response is what
      // keeps the closing event from turning it to 0.
      onAccepted("?Proceed", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        ProceedAnswer = 0;
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    void Opened() override {
      // A file with errors in it is mended before anything of it is imported.
      if (ErrorsBlock) p.QuickWindow["?Proceed"].disable();
    }
    Level TakeWindowEvent() override {
      // Closed any other way than by Proceed (which closes it too) is a Cancel.
      if (p.QuickWindow.event().event == EVENT::CloseWindow && Response != RequestCompleted) ProceedAnswer = 0;
      // The base class still handles the event, so noting the answer does not change how the
      // window closes.
      return ProcedureWindow::TakeWindowEvent();
    }
  } ThisWindow{*this};
};

// ---- the new-job question -------------------------------------------------------------------------

class NewJobWindow {
 public:
  // The window talks to its caller through globals: JOBFIELD brings the job ID, ReportFilter takes
  // the job name back, and GLOBALRESPONSE tells OK from Cancel.
  NewJobWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 110);
    w.prompt("?Text",
             "The job number on this invoice does not exist in the Job File.  If you wish to insert the job at this "
             "time, please supply a Job Name below and click OK.  Otherwise, click Cancel and this invoice will be "
             "skipped.")
        .at(6, 4, 248, 40);
    w.prompt("?JobPrompt", "Job ID:").at(6, 50);
    // Shown as a string, not an entry: the job ID is the one from the invoice and cannot be
    // altered here.
    w.string("?JOBFIELD", JOBFIELD, "@s10").at(60, 50, 60, 10);
    w.prompt("?NamePrompt", "Job Name:").at(6, 66);
    w.entry("?ReportFilter", ReportFilter, "@s255").at(60, 66, 190, 10);
    w.button("?OK", "&OK").at(140, 90, 52, 14).def();
    w.button("?Cancel", "&Cancel").at(198, 90, 52, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window QuickWindow{"ASKNEWJOB$QUICKWINDOW", "Create New Job"};

  struct ThisWindowClass : ProcedureWindow {
    NewJobWindow& p;
    explicit ThisWindowClass(NewJobWindow& proc) : ProcedureWindow(proc.QuickWindow, "AskNewJob"), p(proc) {
      accesses({JCHEADER});
      autoEntry({"?ReportFilter"});
      spellWindow(1);
      onAccepted("?OK", [this] {
        // The typed name must be fetched from the screen before the blank test; a blank one keeps
        // the window open with the cursor on the field.
        UPDATE("?ReportFilter");
        if (ReportFilter.blank()) {
          SELECT("?ReportFilter");
          return Level::Notify;
        }
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    Level SetUp() override {
      // Proposes a name so that OK works at once: job ID 1042 gives "Job 1042". It overwrites
      // whatever ReportFilter held before.
      ReportFilter = "Job " + JOBFIELD.clip();
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

// Puts the layouts of the built-in sources back to what the program defines and adds the source
// for exported files when no built-in source is found. Sources are recognised by title; one under
// any other title is left as the user made it. Repeating the call changes nothing once the records
// are right.
void restoreBuiltInSources() {
  bool any = false;
  // IDs are gathered first and updated after the walk, so records are not changed while the key is
  // being read.
  std::vector<Long> mend;
  db::forEach(&JCLIMITS_Rec::KEYREPORT, [](JCLIMITS_Rec& k) { k.Report = std::string(kImportReport); },
              [](const JCLIMITS_Rec& r) { return UPPER(r.Report.clip()) == UPPER(kImportReport); },
              [&](const JCLIMITS_Rec& r) {
                const std::string title = r.ReportTitle.clip();
                const std::string_view layout = builtInLayout(title);
                // An empty layout means the title is not a built-in one, so the record is passed
                // over.
                if (layout.empty()) return;
                any = true;
                if (r.Layout.clip() != layout) mend.push_back(r.LimitID);
              });
  for (Long id : mend)
    db::update(&JCLIMITS_Rec::KEYLIMITID, [&](JCLIMITS_Rec& k) { k.LimitID = id; }, [](JCLIMITS_Rec& r) {
      // Looked up again from the title of the record now being updated, since the view found
      // during the walk is not kept.
      r.Layout = std::string(builtInLayout(r.ReportTitle.clip()));
      return true;
    });
  if (any) return;
  // A local record is used, so the JCL buffer that the windows share is left alone.
  JCLIMITS_Rec row;
  CLEAR(row);
  row.UserID = USERID;
  row.Report = std::string(kImportReport);
  row.DateCreated = TODAY();
  row.ReportTitle = std::string(kExportedTitle);
  row.Layout = std::string(kExportedLayout);
  // The import settings share the general columns of JCLIMITS; JobTo carries the date format here,
  // not a job.
  row.JobTo = "MM/DD/YYYY";
  row.PrintOrder = "C";
  row.Skip = 1;
  db::Read r = db::add(row);
  if (r.failed()) MESSAGE(r.error + " Inserting JCLimits");
}

// The exported title must match exactly, while an outside source needs the prefix and at least one
// character after it; the prefix alone does not count. Both tests are case-sensitive. An empty
// view means the source is not built in.
std::string_view builtInLayout(std::string_view title) {
  if (title == kExportedTitle) return kExportedLayout;
  if (title.size() > kOutsideTitlePrefix.size() && title.substr(0, kOutsideTitlePrefix.size()) == kOutsideTitlePrefix)
    return kOutsideLayout;
  return {};
}

void ImportARInv() {
  // The user's right is checked before a batch is asked for, so a user without it gets no further.
  if (!ar::userMay(&USERFILE_Rec::CreateARInvoices, "import |Accounts Receivable Invoices")) return;
  if (!batchForRun()) return;
  ImportWindow w;
  w();
}

// Opened by name from previewFile; it has to run on the same thread, as ErrorList and the answer
// are thread_local.
void BrowseErrQue() {
  ErrorWindow w;
  w();
}

// The caller must have put the job ID into JOBFIELD, because SetUp builds the proposed name from
// it.
void AskNewJob() {
  NewJobWindow w;
  w();
}

}  // namespace crv::exchange
