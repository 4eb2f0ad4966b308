/*
 * Asks for a date range and a tagged-only choice, then prints one owner's notes as a report. The
 * entry procedure settles the owner from the caller's globals and runs the window, whose Print
 * button calls printNotes. That function builds the page layout, restricts a view to the owner's
 * rows and hands both to a report run. The run applies the limits row by row and copies each
 * accepted note into one shared PrintedNote, which the detail's controls read. The tag queue
 * TAGQUE2 is consulted when the window opens, when Print is pressed and while rows are filtered.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/abc/window.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/view.h"
#include "platform/runtime/files.h"
#include "platform/db/file.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/keepcall.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/noteowner.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/printkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

using abc::Level;

constexpr std::string_view kCaption = "Print Notes";

// One instance is overwritten for each accepted note, and the detail's controls read it by
// reference.
struct PrintedNote {
  Date date;
  std::string heading;
  std::string text;
};

// The customer or owner the notes belong to, for the heading and the e-mail.
struct OwnerInfo {
  std::string title;  // "Customer (12) Acme Ltd", or the owner table and id
  std::string email, emailName;
};

// An owner that is not a customer gets no e-mail details. When the customer cannot be read, the
// title still shows the number, with an empty name after it.
OwnerInfo ownerInfo(const miscnotes::NoteOwner& owner) {
  OwnerInfo info;
  if (owner.customerId == 0) {
    info.title = owner.table + " " + owner.id;
    return info;
  }
  static thread_local ARCUST_Rec cust;
  const db::File f(cust);
  std::string name;
  // A file found open is left open; only one opened here is closed again.
  const bool wasOpen = db::isOpen(f);
  if (wasOpen || OPEN(f)) {
    // The buffer lives on between calls, so the previous customer's values are cleared before the
    // key is set.
    CLEAR(cust);
    cust.CustomerID = owner.customerId;
    if (GET(f, cust.KEYCUSTOMERID)) {
      name = cust.CustomerName.clip();
      info.email = cust.Email.clip();
      // Mail is addressed to the contact, or to the customer's name when no contact is kept.
      info.emailName = cust.Contact.clip().empty() ? name : cust.Contact.clip();
    }
    if (!wasOpen) CLOSE(f);
  }
  info.title = "Customer (" + std::to_string(owner.customerId) + ") " + name;
  return info;
}

// The owner's notes within the limits, in the order of their key, read from a view as the
// report run asks for them (the print's own notes buffer, so the caller's NOTES buffer keeps
// its row).
// Answers whether pages were shown, printed or made.
bool printNotes(const miscnotes::NoteOwner& owner, Date from, Date to, bool taggedOnly) {
  static thread_local NOTES_Rec rec;
  const db::File notes(rec);
  // Remembered so that the file is closed at the end only if it was opened here.
  const bool wasOpen = db::isOpen(notes);
  if (!wasOpen && !OPEN(notes)) {
    ui::MESSAGE("The notes could not be read.|" + ERROR(), kCaption, ui::ICON::Exclamation);
    return false;
  }
  const OwnerInfo info = ownerInfo(owner);

  report::Report rpt;
  rpt.title = "Notes";
  const int32_t margin = 500;
  const int32_t width = rpt.pageWidth() - 2 * margin;
  const int32_t headerHeight = 900;
  // The details start below the header, 1400 from the top (margin 500 plus header 900), and stop
  // at the bottom margin.
  rpt.setDetailArea({margin, margin + headerHeight, width, rpt.pageHeight() - 2 * margin - headerHeight});
  report::Font plain;
  plain.size = 10;
  report::Font bold = plain;
  bold.bold = true;
  report::Font heading = bold;
  heading.size = 14;

  const report::Id header = rpt.setHeader({margin, margin, width, headerHeight});
  rpt.addLabel(header, {0, 0, width * 3 / 4, 300}, "Notes for " + info.title).font = heading;
  // Placeholders are used because the page total is not known while the layout is being built.
  auto& page = rpt.addLabel(header, {width * 3 / 4, 0, width / 4, 200},
                            "Page " + std::string(report::PagePlaceholder) + " of " +
                                std::string(report::PagesPlaceholder));
  page.font = plain;
  page.align = report::HAlign::Right;
  rpt.addLabel(header, {0, 320, width, 200}, COMPANYNAME.clip()).font = plain;
  rpt.addLabel(header, {0, 540, width, 200}, FORMAT(TODAY(), "@d18")).font = plain;
  rpt.addHRule(header, {0, headerHeight - 60}, width);

  // The sources below capture this variable by reference, so it must outlive the run.
  PrintedNote current;
  const report::Id detail = rpt.addDetail("?DETAIL", report::AutoSize);
  rpt.addString(detail, "?NOTE:Date", {0, 60, 1000, 200}, "@d2b",
                report::Source::function([&current] { return Value(static_cast<long long>(current.date.value)); }))
      .font = plain;
  rpt.addString(detail, "?NOTE:Heading", {1100, 60, 2400, 200}, "",
                report::Source::function([&current] { return Value(current.heading); }))
      .font = bold;
  rpt.addText(detail, "?NOTE:Note", {1100, 300, width - 1100, 200},
              report::Source::function([&current] { return Value(current.text); }))
      .font = plain;

  db::View view(notes);
  // The ranges follow the fields of the chosen key, table before id for other owners, so that only
  // this owner's rows are read.
  if (owner.customerId != 0) {
    view.setOrder(rec.KEYCUSTOMERID);
    view.addRange(rec.CustomerID, owner.customerId);
  } else {
    view.setOrder(rec.KEYENTITYID);
    view.addRange(rec.FileName, owner.table);
    view.addRange(rec.EntityID, owner.id);
  }

  // Holds references to the buffer the view fills and to the note the detail shows. The limits are
  // tested here and not in the view, so rejected rows still count as records read.
  struct NotesReport : preview::ReportRunFrame {
    NOTES_Rec& rec;
    PrintedNote& current;
    report::Id detail;
    Date from, to;
    bool taggedOnly;
    NotesReport(report::Report& r, NOTES_Rec& n, PrintedNote& c, report::Id d, Date f, Date t, bool tagged)
        : ReportRunFrame("LIMITPRINTNOTES", r), rec(n), current(c), detail(d), from(f), to(t), taggedOnly(tagged) {}
    void TakeRecord() override {
      // A zero date means no limit on that side. Both limits are inclusive, so the same date in
      // both prints that one day.
      if (from != 0 && rec.Date < from) return;
      if (to != 0 && rec.Date > to) return;
      if (taggedOnly) {
        bool tagged = false;
        // Queue entries count from 1. The scan stops at the first entry with this note's record
        // id; a note without one is skipped.
        for (int i = 1; i <= TAGQUE2.RECORDS() && !tagged; ++i) tagged = TAGQUE2.entry(i).ID == rec.RecordID;
        if (!tagged) return;
      }
      // The note must be copied before Print, because the detail's controls take their values from
      // it.
      current = {rec.Date, rec.Heading.clip(), rec.Note.clip()};
      Print(detail);
    }
  } run(rpt, rec, current, detail, from, to, taggedOnly);
  run.SetView(view);
  run.progressId = "LIMITPRINTNOTES$PROGRESSWINDOW";
  run.primaryTableName = "Notes";
  run.recordsToProcess = view.records();
  // The number of the owner's notes before any limit, captured once so that the run need not count
  // the view again.
  const std::int64_t ownersNotes = run.recordsToProcess;
  run.countRecords = [ownersNotes] { return ownersNotes; };
  run.pageNamer = [](int) { return miscprint::pageName("Notes"); };
  run.preview = GLO.PRINTPREVIEW != 0;
  run.silent = UNIVERSALREPORT == 1;
  run.output.previewZoom = GLO.PREVIEWZOOM;
  // The title can hold characters from a customer name or id that a file name does not allow,
  // hence safeFileName.
  run.output.pdfFile = tempFolder() + "/" + safeFileName("Notes for " + info.title + ".pdf");
  run.output.emailAddress = info.email;
  run.output.emailName = info.emailName;
  run.output.emailSubject = "Notes for " + info.title;
  GLOBALRESPONSE = run.Run();
  if (!wasOpen) CLOSE(notes);
  // Success is judged by the pages that came out, not by the run's response, so limits that match
  // no note answer false.
  return run.pagesOut() > 0;
}

}  // namespace

void LIMITPRINTNOTES() {
  KeepCallGlobals kept;
  // The owner is settled before the window opens, and each press of Print uses this same one.
  const miscnotes::NoteOwner owner = miscnotes::noteOwner(JOBFIELD.clip(), ReportFilter.clip());
  Date fromDate = 0, toDate = 0;
  // The box starts ticked when the caller has tagged notes.
  Byte taggedOnly = TAGQUE2.RECORDS() > 0 ? 1 : 0;

  ui::Window w("LIMITPRINTNOTES", std::string(kCaption));
  w.at(0, 0, 220, 96).center();
  w.prompt("?FromDate:Prompt", "&From Date:").at(8, 10);
  w.entry("?FromDate", fromDate, "@d2b").at(64, 8, 56, 10).tip("Blank: the first note");
  w.prompt("?ToDate:Prompt", "&To Date:").at(8, 24);
  w.entry("?ToDate", toDate, "@d2b").at(64, 22, 56, 10).tip("Blank: the last note");
  w.check("?TaggedOnly", "Print Tagged Notes &Only", taggedOnly).at(64, 40);
  w.button("?OK", "&Print").at(110, 74, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(164, 74, 50, 14);

  // Refers to the procedure's own variables, the same ones the entry fields are bound to, so these
  // must live until Run returns.
  struct ThisWindowClass : abc::WindowManager {
    ui::Window& win;
    const miscnotes::NoteOwner& owner;
    Date& from;
    Date& to;
    Byte& tagged;
    ThisWindowClass(ui::Window& w, const miscnotes::NoteOwner& o, Date& f, Date& t, Byte& g)
        : win(w), owner(o), from(f), to(t), tagged(g) {}

    Level Init() override {
      abc::errorsInUse().SetProcedureName("LIMITPRINTNOTES");
      Level rv = WindowManager::Init();
      // Any other result ends the start-up here, before the window is opened.
      if (rv != Level::Benign) return rv;
      OKControl = win.feq("?OK");
      CancelControl = win.feq("?Cancel");
      Open(win);
      // With nothing tagged the box cannot be ticked, as it would exclude every note.
      if (TAGQUE2.RECORDS() == 0) win["?TaggedOnly"].disable();
      return Level::Benign;
    }

    Level TakeAccepted() override {
      if (ui::ACCEPTED() != OKControl) return WindowManager::TakeAccepted();
      // Brings the typed values into the variables first; without it the check below could compare
      // old dates.
      Update();
      // The order matters only when both dates are given; equal dates pass.
      if (from != 0 && to != 0 && to < from) {
        ui::MESSAGE("The To Date is before the From Date.", std::string(kCaption), ui::ICON::Exclamation);
        ui::SELECT("?ToDate");
        return Level::Notify;
      }
      // Nothing printed: the limits stay open to be changed.
      if (printNotes(owner, from, to, tagged != 0 && TAGQUE2.RECORDS() > 0)) SetResponse(RequestCompleted);
      return Level::Notify;
    }
  } ThisWindow(w, owner, fromDate, toDate, taggedOnly);

  ThisWindow.Run();
}

}  // namespace crv
