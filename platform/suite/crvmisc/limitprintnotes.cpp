#include <algorithm>
#include <string>
#include <vector>

#include "platform/abc/window.h"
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

struct PrintedNote {
  Date date;
  std::string heading;
  std::string text;
};

// The owner's notes within the limits, in the order of their key (the notes buffer of the
// print's own, so the caller's NOTES buffer keeps its row).
std::vector<PrintedNote> notesOf(const miscnotes::NoteOwner& owner, Date from, Date to, bool taggedOnly) {
  static thread_local NOTES_Rec rec;
  std::vector<PrintedNote> out;
  const db::File f(rec);
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !OPEN(f)) return out;
  CLEAR(rec);
  const bool customer = owner.customerId != 0;
  if (customer) {
    rec.CustomerID = owner.customerId;
    SET(rec.KEYCUSTOMERID, rec.KEYCUSTOMERID);
  } else {
    rec.FileName = owner.table;
    rec.EntityID = owner.id;
    SET(rec.KEYENTITYID, rec.KEYENTITYID);
  }
  const std::string table = UPPER(owner.table), id = UPPER(owner.id);
  while (NEXT(f)) {
    if (customer ? rec.CustomerID != owner.customerId
                 : UPPER(rec.FileName.clip()) != table || UPPER(rec.EntityID.clip()) != id)
      break;
    if (from != 0 && rec.Date < from) continue;
    if (to != 0 && rec.Date > to) continue;
    if (taggedOnly) {
      bool tagged = false;
      for (int i = 1; i <= TAGQUE2.RECORDS() && !tagged; ++i) tagged = TAGQUE2.entry(i).ID == rec.RecordID;
      if (!tagged) continue;
    }
    out.push_back({rec.Date, rec.Heading.clip(), rec.Note.clip()});
  }
  if (!wasOpen) CLOSE(f);
  return out;
}

// "Customer (12) Acme Ltd", or the owner table and id.
std::string ownerTitle(const miscnotes::NoteOwner& owner) {
  if (owner.customerId != 0) {
    static thread_local ARCUST_Rec cust;
    const db::File f(cust);
    std::string name;
    const bool wasOpen = db::isOpen(f);
    if (wasOpen || OPEN(f)) {
      CLEAR(cust);
      cust.CustomerID = owner.customerId;
      if (GET(f, cust.KEYCUSTOMERID)) name = cust.CustomerName.clip();
      if (!wasOpen) CLOSE(f);
    }
    return "Customer (" + std::to_string(owner.customerId) + ") " + name;
  }
  return owner.table + " " + owner.id;
}

bool printNotes(const std::vector<PrintedNote>& notes, const std::string& title) {
  report::Report rpt;
  rpt.title = "Notes";
  const int32_t margin = 500;
  const int32_t width = rpt.pageWidth() - 2 * margin;
  const int32_t headerHeight = 900;
  rpt.setDetailArea({margin, margin + headerHeight, width, rpt.pageHeight() - 2 * margin - headerHeight});
  report::Font plain;
  plain.size = 10;
  report::Font bold = plain;
  bold.bold = true;
  report::Font heading = bold;
  heading.size = 14;

  const report::Id header = rpt.setHeader({margin, margin, width, headerHeight});
  rpt.addLabel(header, {0, 0, width * 3 / 4, 300}, "Notes for " + title).font = heading;
  auto& page = rpt.addLabel(header, {width * 3 / 4, 0, width / 4, 200},
                            "Page " + std::string(report::PagePlaceholder) + " of " +
                                std::string(report::PagesPlaceholder));
  page.font = plain;
  page.align = report::HAlign::Right;
  rpt.addLabel(header, {0, 320, width, 200}, COMPANYNAME.clip()).font = plain;
  rpt.addLabel(header, {0, 540, width, 200}, FORMAT(TODAY(), "@d18")).font = plain;
  rpt.addLine(header, 0, headerHeight - 60, width, headerHeight - 60);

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

  report::ReportRun run(rpt);
  run.setPageNamer([](int) { return miscprint::pageName("Notes"); });
  for (const PrintedNote& n : notes) {
    current = n;
    if (!run.PRINT(detail)) break;
  }
  if (!run.ok() || !run.close()) {
    ui::MESSAGE("The notes could not be printed.|" + run.error(), kCaption, ui::ICON::Exclamation);
    return false;
  }
  miscprint::previewOrPrint(rpt, run.takePages());
  return true;
}

}  // namespace

void LIMITPRINTNOTES() {
  KeepCallGlobals kept;
  const miscnotes::NoteOwner owner = miscnotes::noteOwner(JOBFIELD.clip(), ReportFilter.clip());
  Date fromDate = 0, toDate = 0;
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
      if (rv != Level::Benign) return rv;
      OKControl = win.feq("?OK");
      CancelControl = win.feq("?Cancel");
      Open(win);
      if (TAGQUE2.RECORDS() == 0) win["?TaggedOnly"].disable();
      return Level::Benign;
    }

    Level TakeAccepted() override {
      if (ui::ACCEPTED() != OKControl) return WindowManager::TakeAccepted();
      Update();
      if (from != 0 && to != 0 && to < from) {
        ui::MESSAGE("The To Date is before the From Date.", std::string(kCaption), ui::ICON::Exclamation);
        ui::SELECT("?ToDate");
        return Level::Notify;
      }
      const std::vector<PrintedNote> notes = notesOf(owner, from, to, tagged != 0 && TAGQUE2.RECORDS() > 0);
      if (notes.empty()) {
        ui::MESSAGE("There are no notes to print.", std::string(kCaption), ui::ICON::Information);
        return Level::Notify;
      }
      if (printNotes(notes, ownerTitle(owner))) SetResponse(RequestCompleted);
      return Level::Notify;
    }
  } ThisWindow(w, owner, fromDate, toDate, taggedOnly);

  ThisWindow.Run();
}

}  // namespace crv
