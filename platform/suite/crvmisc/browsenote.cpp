/*
 * Shows the notes of one owner in a window where they can be added, changed, deleted and printed.
 * JOBFIELD and ReportFilter name the owner, and ReportFilter may carry the window's caption as
 * well. noteOwner turns them into either a customer id or a table name with an entity id, which
 * decides the key and ranges of the browse. The same two globals pass the owner on to the note
 * form and the print procedure, so they are set again before each of those calls and restored at
 * the end.
 */
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/noteowner.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One line of the list. Colors is set after loading and does not come from the table; RecordID is
// carried along without being shown.
struct NoteRow {
  Date NoteDate;
  Str<20> Heading;
  Str<255> Note;
  CellColors Colors;
  Long RecordID = 0;
};

}  // namespace

void BROWSENOTE() {
  const std::string jobField = JOBFIELD.clip();
  const std::string given = ReportFilter.str();
  // The first 15 characters are the owner's id and whatever follows is the caption. An id of
  // "1234" therefore has to be padded with blanks to 15 before a caption is appended.
  const std::string idText = given.substr(0, std::min<std::size_t>(15, given.size()));
  std::string caption = given.size() > 15 ? std::string(clipView(given.substr(15))) : std::string();
  // Drops leading blanks. For a text of blanks only, the search finds nothing and the minimum
  // falls back to the full length, so all of it is erased and the default caption applies.
  caption.erase(0, std::min(caption.find_first_not_of(' '), caption.size()));
  if (caption.empty()) caption = "Notes";
  const miscnotes::NoteOwner owner = miscnotes::noteOwner(jobField, idText);
  // Copies of the owner in the types of the NOTES fields they are ranged against. The window class
  // holds references to them, so they have to live until Run returns.
  Str<10> ownerTable = owner.table;
  Str<20> ownerId = owner.id;
  Long ownerCustomer = owner.customerId;

  Queue<NoteRow> Queue1;
  QueueSource<NoteRow> Source(Queue1);
  Source.field(&NoteRow::NoteDate).colors(&NoteRow::Colors).field(&NoteRow::Heading).colors(&NoteRow::Colors)
      .field(&NoteRow::Note).colors(&NoteRow::Colors);
  db::View View1(NOTES);

  Window w("BROWSENOTE", caption);
  w.at(0, 0, 420, 200).center().resizable();
  w.list("?Browse:1").at(4, 4, 412, 164).imm().from(Source).columns({
      Col("Date", 48).right().pic("@d2b").withColors().named("NOTE:Date"),
      Col("Subject", 84).pic("@s20").withColors().named("NOTE:Heading"),
      Col("Note", 280).pic("@s255").withColors().named("NOTE:Note"),
  });
  w.button("?Insert", "&Insert").at(4, 176, 45, 14);
  w.button("?Change", "&Change").at(53, 176, 45, 14);
  w.button("?Delete", "&Delete").at(102, 176, 45, 14);
  w.button("?Print", "&Print").at(160, 176, 45, 14);
  w.button("?Close", "Close").at(371, 176, 45, 14);

  struct BRW1Class : BrowseClass {
    Queue<NoteRow>& q;
    explicit BRW1Class(Queue<NoteRow>& queue) : q(queue) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      // Shading follows the position in the loaded page, not the record: rows 2, 4, 6 and so on
      // get the button face colour. It is redone after each load, because a note can land on
      // another position.
      for (int i = 1; i <= q.RECORDS(); ++i) q.entry(i).Colors.bg = i % 2 == 0 ? COLOR::BtnFace : COLOR::None;
    }
  } BRW1(Queue1);

  struct ThisWindowClass : miscwindow::TableWindow {
    Window& win;
    BRW1Class& brw;
    QueueSource<NoteRow>& src;
    db::View& view;
    const std::string& jobField;
    const std::string& idText;
    Str<10>& ownerTable;
    Str<20>& ownerId;
    Long& ownerCustomer;
    bool customer;

    ThisWindowClass(Window& w, BRW1Class& b, QueueSource<NoteRow>& s, db::View& v, const std::string& jf,
                    const std::string& id, Str<10>& t, Str<20>& oid, Long& c, bool cust)
        : TableWindow(NOTES, "BROWSENOTE", true), win(w),
          brw(b), src(s), view(v), jobField(jf), idText(id), ownerTable(t), ownerId(oid), ownerCustomer(c),
          customer(cust) {}

    Level Init() override {
      const Level rv = TableWindow::Init();
      if (rv != Level::Benign) return rv;
      brw.Init("?Browse:1", src, view, *this, relation());
      NoteRow& r = brw.q.buffer();
      brw.AddField(NOTE.Date, r.NoteDate);
      brw.AddField(NOTE.Heading, r.Heading);
      brw.AddField(NOTE.Note, r.Note);
      brw.AddField(NOTE.RecordID, r.RecordID);
      // A customer's notes are found by customer id alone, through its own key. For other owners
      // both the table name and the entity id are needed, since the same id may occur in several
      // tables.
      if (customer) {
        brw.AddSortOrder(NOTE.KEYCUSTOMERID);
        brw.AddRange(NOTE.CustomerID, ownerCustomer);
      } else {
        brw.AddSortOrder(NOTE.KEYENTITYID);
        brw.AddRange(NOTE.FileName, ownerTable);
        brw.AddRange(NOTE.EntityID, ownerId);
      }
      if (Request != ViewRecord) {
        brw.InsertControl = win.feq("?Insert");
        brw.ChangeControl = win.feq("?Change");
        brw.DeleteControl = win.feq("?Delete");
      } else {
        // For viewing only, the edit buttons are neither connected to the browse nor visible.
        for (const char* id : {"?Insert", "?Change", "?Delete"}) win[id].hide();
      }
      brw.AskProcedure = 1;
      Open(win);
      return Level::Benign;
    }

    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == win.feq("?Close")) {
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      if (f == win.feq("?Print")) {
        // The print procedure is handed its owner through these globals, which an earlier call may
        // have changed. It gets the id part only, without the caption.
        JOBFIELD = jobField;
        ReportFilter = idText;
        LIMITPRINTNOTES();
        return Level::Notify;
      }
      return WindowManager::TakeAccepted();
    }

    void CallProcedure(int number, Long) override {
      if (number != 1) return;
      // A new note belongs to this list's owner.
      JOBFIELD = jobField;
      // Set on every call, not once at the start, so that a second insert still gets this owner
      // after the form has used the globals.
      ReportFilter = idText;
      UPDATENOTES();
    }
  } ThisWindow(w, BRW1, Source, View1, jobField, idText, ownerTable, ownerId, ownerCustomer, owner.customer());

  ThisWindow.Run();
  // The caller gets back the filter text as it was passed, caption part included, and not the
  // shortened id that the calls above left there.
  JOBFIELD = jobField;
  ReportFilter = given;
}

}  // namespace crv
