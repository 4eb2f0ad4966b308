// The statement run: the date, the e-mail subject and text of the run, then the fixed
// statement report (and the e-mailing window when the run e-mails) or the designer's form
// over the statement work file.
#include <string>

#include "frame/procedurewindow.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/components/designer/formfile.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"
#include "reports/statements/statementdesigner.h"
#include "reports/statements/statements.h"

namespace crv::ar {

using abc::Level;

// The answer goes back through the global StatementPrintDate, where zero means cancelled, and the
// window's response goes to GLOBALRESPONSE.
void GetStatementDate() {
  ui::Window w("P798$WINDOW", "Statement Date");
  w.at(0, 0, 200, 64).center();
  w.prompt("?PROMPT1", "Please indicate the Statement Date").at(8, 8);
  w.entry("?STATEMENTPRINTDATE", StatementPrintDate, "@d1b").at(60, 22, 60, 10);
  w.button("?POPCALENDAR", "...").at(122, 21, 14, 12);
  w.button("?OK", "Continue").at(86, 44, 50, 14).def();
  w.button("?CANCEL", "Cancel").at(140, 44, 50, 14);

  struct ThisWindowClass : ProcedureWindow {
    ui::Window& win;
    bool cancelled = false;
    explicit ThisWindowClass(ui::Window& w) : ProcedureWindow(w, "GetStatementDate"), win(w) { relates({SYSTEMS}); }
    Level SetUp() override {
      // Each run starts from today, so a date left in the global by an earlier run does not show
      // up again.
      StatementPrintDate = TODAY();
      OKControl = win.feq("?OK");
      return Level::Benign;
    }
    // F2 must be alerted to arrive as the AlertKey event that TakeEvent looks for.
    void Opened() override { win["?STATEMENTPRINTDATE"].alert(ui::KEY::F2); }
    Level TakeAccepted() override {
      const int f = ui::ACCEPTED();
      if (f == win.feq("?POPCALENDAR")) {
        abc::CalendarClass calendar;
        if (calendar.Ask("Select a Date", StatementPrintDate) == RequestCompleted) {
          StatementPrintDate = calendar.SelectedDate;
          ui::DISPLAY("?STATEMENTPRINTDATE");
        }
        return Level::Benign;
      }
      if (f == win.feq("?OK")) {
        // Copies what is typed in the entry into StatementPrintDate before the window closes.
        ui::UPDATE();
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      if (f == win.feq("?CANCEL")) {
        // PrintARStatementServer stops on a zero date. The cancelled flag keeps TakeWindowEvent
        // from running UPDATE, which would put the date still on the screen back over this zero.
        StatementPrintDate = 0;
        cancelled = true;
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    Level TakeEvent() override {
      if (ui::EVENT() == ui::EVENT::AlertKey && ui::KEYCODE() == ui::KEY::F2) {
        // Posting to the button sends F2 through the same TakeAccepted branch as a click, so the
        // calendar is handled in one place.
        ui::POST(ui::EVENT::Accepted, "?POPCALENDAR");
        return Level::Benign;
      }
      return ProcedureWindow::TakeEvent();
    }
    Level TakeWindowEvent() override {
      // Closing the window any other way keeps the date shown.
      if (ui::EVENT() == ui::EVENT::CloseWindow && !cancelled) ui::UPDATE();
      return ProcedureWindow::TakeWindowEvent();
    }
  } ThisWindow{w};
  GLOBALRESPONSE = static_cast<Long>(ThisWindow.Run());
}

void PrintARStatementServer() {
  SYSTEMS_Rec settings;
  CLEAR(settings);
  // Only a failed read stops the run. If there is no settings row, the run goes on with the
  // cleared record.
  const db::Read r =
      db::first(settings, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (r.failed()) {
    ui::MESSAGE("The company settings could not be read.|" + r.error, "Statements", ui::ICON::Exclamation);
    return;
  }
  GetStatementDate();
  // Subject and body are set before the date is tested, so a cancelled run replaces them too.
  StatementEmailSubject = statementSubject(settings.StatementEmailSubject.view(), settings.CompanyName.view());
  StatementEmailBody = settings.StatementEmailBody.clip();
  if (StatementPrintDate == 0) return;

  if (settings.StatementFormat.clip() != "ZazaDivov") {
    PrintARStatement();
    // The flag is read after PrintARStatement returns, so a value set during the report counts.
    if (EmailStatementsFlag != 0) EmailStatements();
    return;
  }

  const std::string path = settings.StatementDesignerFile.clip();
  // An unusable form is refused here, before CreateARSCust does any work.
  if (!designer::companyForm(path)) {
    ui::MESSAGE(designer::formRefusal(path), "", ui::ICON::Asterisk);
    return;
  }
  const DesignerFileParts parts = designerFileParts(path);
  // The form is called by its name in the export table and takes no arguments, so the designer
  // file must be set and CreateARSCust run first.
  setDesignerFile(parts);
  CreateARSCust();
  abc::callProcedure("PrintARStatementFM");
}

}  // namespace crv::ar
