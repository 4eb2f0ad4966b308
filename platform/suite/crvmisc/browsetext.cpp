/*
 * Lets the user maintain the standard texts of one group and, when called for selection, pick one.
 * The texts are NOTES rows stored under a fixed owner name, with the group as their entity id; the
 * group arrives in ReportFilter. A picked text goes back to the caller in the global NOTE buffer,
 * with the window's response telling whether anything was picked. JOBFIELD and ReportFilter are
 * lent to the note form during edits and restored at the end.
 */
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Text holds at most 255 characters for display; the full note stays in the record. RecordID is
// carried along without being shown.
struct TextRow {
  Str<20> Heading;
  Str<255> Text;
  Long RecordID = 0;
};

}  // namespace

void BROWSETEXT() {
  // Both globals are reused to call the note form, so the caller's values are kept first.
  const std::string savedJobField = JOBFIELD.clip();
  const std::string savedFilter = ReportFilter.str();
  std::string groupName = ReportFilter.clip();
  // Leading blanks are dropped so that " Terms" and "Terms" name the same group. A filter that is
  // empty or all blanks ends up empty here and becomes "General".
  groupName.erase(0, std::min(groupName.find_first_not_of(' '), groupName.size()));
  if (groupName.empty()) groupName = "General";
  Str<10> owner = kStandardTextOwner;
  Str<20> group = groupName;

  Queue<TextRow> Queue1;
  QueueSource<TextRow> Source(Queue1);
  Source.field(&TextRow::Heading).field(&TextRow::Text);
  db::View View1(NOTES);

  Window w("BROWSETEXT", "Standard Texts");
  w.at(0, 0, 360, 190).center().resizable();
  w.list("?Browse:1").at(4, 4, 352, 154).imm().from(Source).columns({
      Col("Subject", 84).pic("@s20").named("NOTE:Heading"),
      Col("Text", 260).pic("@s255").named("NOTE:Note"),
  });
  w.button("?Select", "&Select").at(4, 166, 45, 14);
  w.button("?Insert", "&Insert").at(60, 166, 45, 14);
  w.button("?Change", "&Change").at(109, 166, 45, 14);
  w.button("?Delete", "&Delete").at(158, 166, 45, 14);
  w.button("?Close", "Close").at(311, 166, 45, 14);

  struct BRW1Class : BrowseClass {
    Queue<TextRow>& q;
    explicit BRW1Class(Queue<TextRow>& queue) : q(queue) {}
    // The caller takes the whole text from the buffer, not only the part the list shows.
    void Select() override {
      // Fetches the selected row's record into the NOTE buffer. If that fails the selection is not
      // made, so the caller never takes a leftover text for the picked one.
      if (UpdateViewRecord() != Level::Benign) return;
      BrowseClass::Select();
    }
  } BRW1(Queue1);

  struct ThisWindowClass : miscwindow::TableWindow {
    Window& win;
    BRW1Class& brw;
    QueueSource<TextRow>& src;
    db::View& view;
    Str<10>& owner;
    Str<20>& group;

    ThisWindowClass(Window& w, BRW1Class& b, QueueSource<TextRow>& s, db::View& v, Str<10>& o, Str<20>& g)
        : TableWindow(NOTES, "BROWSETEXT", true), win(w), brw(b), src(s), view(v), owner(o), group(g) {}

    Level Init() override {
      const Level rv = TableWindow::Init();
      if (rv != Level::Benign) return rv;
      // Cancelled is the answer from the start, so leaving the window without a selection cannot
      // look like a pick.
      Response = RequestCancelled;
      brw.Init("?Browse:1", src, view, *this, relation());
      TextRow& r = brw.q.buffer();
      brw.AddField(NOTE.Heading, r.Heading);
      brw.AddField(NOTE.Note, r.Text);
      brw.AddField(NOTE.RecordID, r.RecordID);
      brw.AddSortOrder(NOTE.KEYENTITYID);
      // The fixed owner name keeps ordinary notes out of the list, and the entity id narrows it to
      // the one group.
      brw.AddRange(NOTE.FileName, owner);
      brw.AddRange(NOTE.EntityID, group);
      brw.SelectControl = win.feq("?Select");
      if (Request != ViewRecord) {
        brw.InsertControl = win.feq("?Insert");
        brw.ChangeControl = win.feq("?Change");
        brw.DeleteControl = win.feq("?Delete");
      }
      brw.AskProcedure = 1;
      Open(win);
      // Selecting makes sense only when the caller asked for a record; otherwise the window serves
      // for upkeep alone.
      if (Request != SelectRecord) win["?Select"].hide();
      return Level::Benign;
    }

    Level TakeAccepted() override {
      if (ACCEPTED() == win.feq("?Close")) {
        // Close counts as cancelling even after texts were edited, since the response reports a
        // pick and not a change.
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return WindowManager::TakeAccepted();
    }

    void CallProcedure(int number, Long) override {
      if (number != 1) return;
      // The note form learns from these globals whom a new text belongs to, so they are set before
      // every call.
      JOBFIELD = owner.clip();
      ReportFilter = group.clip();
      UPDATENOTES();
    }
  } ThisWindow(w, BRW1, Source, View1, owner, group);

  ThisWindow.Run();
  // Only the two globals are restored. The NOTE buffer is left alone because it carries the picked
  // text back to the caller.
  JOBFIELD = savedJobField;
  ReportFilter = savedFilter;
}

}  // namespace crv
