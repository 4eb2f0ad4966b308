// "Accounts Receivable Invoice Export": the batch in the ARBATCH buffer written to a file the
// user names, for the built-in import source to read back. The file is kept in the user's own
// folder of the company and handed to the browser: shown when "Preview" is ticked, else
// downloaded.
#include <string>

#include "exchange/batchchoice.h"
#include "exchange/invoiceexport.h"
#include "exchange/procedures.h"
#include "frame/procedurewindow.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/runtime/codepage.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::exchange {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Asks for a file name, turns the current batch into text and writes it to the user's folder.
// ExportARInv opens the window after batchForRun has answered true, and proceed does the work: it
// takes the name from the screen, resolves it to a user file, builds the whole text in memory,
// writes it and hands it on. Each step that fails shows a message or puts the cursor back on the
// name and leaves the rest undone. ThisWindowClass ties the buttons and the F2 key to these
// methods.
class ExportWindow {
 public:
  ExportWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 280, 100);
    w.prompt("?Text",
             "This will create a text file containing the invoices in the highlighted batch.  Please indicate a "
             "filename for the export file.")
        .at(6, 4, 268, 24);
    w.entry("?FileName", FileName, "@s255").at(6, 32, 250, 10);
    w.button("?LookupFile", "...").at(260, 32, 14, 10);
    w.check("?PreviewFile", "Preview the text file before closing", PreviewFile).at(6, 50);
    w.button("?Proceed", "&Proceed").at(162, 78, 52, 14).def();
    w.button("?Cancel", "&Cancel").at(220, 78, 52, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The typed name is fetched first so that the dialog starts from it; FileName is replaced only
  // when the dialog answers true, so a cancel keeps what was typed.
  void chooseFile() {
    UPDATE();
    std::string name = FileName.clip();
    if (ar::chooseSaveName("Indicate an Export Filename", name, "Text Files|*.txt|All Files|*.*")) {
      FileName = name;
      DISPLAY("?FileName");
    }
  }

  void proceed() {
    UPDATE();
    if (FileName.blank()) {
      SELECT("?FileName");
      return;
    }
    // The name is resolved before the batch is read, so a refused name costs no export work and
    // the user can correct it at once.
    const ar::UserFile file = ar::userFile(FileName.clip());
    if (!file) {
      ar::refuseFileName(file);
      SELECT("?FileName");
      return;
    }
    // The text is built completely before a file is touched: when the batch cannot be exported,
    // nothing has been written yet.
    const ExportedBatch batch = exportBatch(ARB.BatchID);
    if (!batch.failure.empty()) {
      MESSAGE(batch.failure + "||Nothing was exported.", "Export Failed", ICON::Exclamation);
      return;
    }
    std::string failure;
    // The batch text is UTF-8 and the file is Windows-1252, so it must be converted here, before
    // the write.
    if (!ar::writeUserFile(file, utf8ToCp1252(batch.text), failure)) {
      MESSAGE(failure + "||Nothing was exported.", "Export Failed", ICON::Exclamation);
      return;
    }
    if (batch.skipped == 1)
      MESSAGE("The export program skipped 1 invoice that was marked as pre-paid.", "Invoice Skipped",
              ICON::Information);
    else if (batch.skipped > 1)
      MESSAGE("The export program skipped " + std::to_string(batch.skipped) +
                  " invoices that were marked as pre-paid.",
              "Invoices Skipped", ICON::Information);
    // Either way the file reaches the browser; the message only when it is not previewed.
    ar::handToBrowser(file.path);
    if (!PreviewFile) MESSAGE("Export Process Complete");
  }

  Str<255> FileName;
  // Starts ticked, so the file is previewed unless the user clears the box.
  Byte PreviewFile = 1;
  Window QuickWindow{"EXPORTARINV$QUICKWINDOW", "Accounts Receivable Invoice Export"};

  struct ThisWindowClass : ProcedureWindow {
    ExportWindow& p;
    explicit ThisWindowClass(ExportWindow& proc) : ProcedureWindow(proc.QuickWindow, "ExportARInv"), p(proc) {
      autoEntry({"?FileName"});
      spellWindow(1);
      onAccepted("?LookupFile", [this] { p.chooseFile(); });
      onAccepted("?Proceed", [this] { p.proceed(); });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow["?FileName"].alert(KEY::F2);
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        // F2 is turned into a press of the lookup button, so both ways run the same handler.
        POST(EVENT::Accepted, "?LookupFile");
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

void ExportARInv() {
  if (!batchForRun()) return;
  ExportWindow w;
  w();
}

}  // namespace crv::exchange
