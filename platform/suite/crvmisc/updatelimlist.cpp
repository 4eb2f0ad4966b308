/*
 * Maintains the list of customers or jobs attached to one saved report format. ReportFilter
 * decides which kind is edited, and the LIMLIST rows are picked out by owner, limit id and field
 * name. BRW1Class turns each stored row into a displayed id and name, while ThisWindowClass adds
 * and removes rows directly, without a separate form. The owner, limit id and field name are
 * shared by the browse's ranges, the duplicate check and the insert, so all three work on the same
 * list.
 */
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/keepcall.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// NumericValue and StringValue are filled from the table, and a list uses just one of them: the
// number for customers, the string for jobs. Item and Name are worked out in SetQueueRecord and
// are the two columns shown.
struct ItemRow {
  Long NumericValue = 0;
  Str<30> StringValue;
  Str<30> Item;
  Str<50> Name;
};

// The customer's or job's name, through buffers of the editor's own; empty when it is not on file.
std::string customerName(Long id, bool& found) {
  static thread_local ARCUST_Rec cust;
  const db::File f(cust);
  const bool wasOpen = db::isOpen(f);
  found = false;
  if (!wasOpen && !OPEN(f)) return {};
  CLEAR(cust);
  cust.CustomerID = id;
  // An id of zero counts as not found without a read. The found flag, and not an empty name, tells
  // the caller whether the record exists, because a customer on file may have a blank name.
  found = id != 0 && GET(f, cust.KEYCUSTOMERID);
  const std::string name = found ? cust.CustomerName.clip() : std::string();
  if (!wasOpen) CLOSE(f);
  return name;
}

// Works as customerName does, but by job id. An empty id is never looked up, and a table that
// cannot be opened reports the job as not found.
std::string jobName(const std::string& id, bool& found) {
  static thread_local JCHEADER_Rec job;
  const db::File f(job);
  const bool wasOpen = db::isOpen(f);
  found = false;
  if (!wasOpen && !OPEN(f)) return {};
  CLEAR(job);
  job.JobID = id;
  found = !id.empty() && GET(f, job.KEYJOBID);
  const std::string name = found ? job.JobName.clip() : std::string();
  if (!wasOpen) CLOSE(f);
  return name;
}

}  // namespace

void UPDATELIMLIST() {
  KeepCallGlobals kept;
  // The comparison ignores case. Any filter other than "JOBID", a blank one included, edits the
  // customer list.
  const bool jobs = UPPER(ReportFilter.clip()) == "JOBID";
  const std::string caption = jobs ? "Edit Job List" : "Edit Customer List";
  // The rows are tied to their format by LimitID, so a format that has no id yet has nothing to
  // attach them to.
  if (ARL.LimitID == 0) {
    MESSAGE("Please save the report format before you edit its list.", caption, ICON::Information);
    return;
  }
  // A blank JOBFIELD means the list belongs to "ARLimits"; otherwise JOBFIELD names the owner.
  Str<10> owner = JOBFIELD.blank() ? std::string("ARLimits") : JOBFIELD.clip();
  Long limitId = ARL.LimitID;
  Str<20> fieldName = jobs ? "JobID" : "CustomerID";
  Str<30> typed;
  // The browse, add() and remove() all work through the LL buffer. This copy is taken before any
  // of them runs and is put back once the window has ended.
  const LIMLIST_Rec callers = LL;

  Queue<ItemRow> Queue1;
  QueueSource<ItemRow> Source(Queue1);
  Source.field(&ItemRow::Item).field(&ItemRow::Name);
  db::View View1(LIMLIST);

  Window w("UPDATELIMLIST", caption);
  w.at(0, 0, 280, 210).center().resizable();
  w.prompt("?Typed:Prompt", jobs ? "&Job ID:" : "&Customer #:").at(4, 6);
  w.entry("?Typed", typed, "@s30").upr(jobs).at(56, 4, 80, 10);
  w.button("?Add", "&Add").at(140, 2, 45, 14).def();
  w.list("?Browse:1").at(4, 20, 272, 162).imm().from(Source).columns({
      Col(jobs ? "Job ID" : "Customer #", 60).pic("@s30"),
      Col(jobs ? "Job Name" : "Customer Name", 200).pic("@s50"),
  });
  w.button("?Remove", "&Remove").at(4, 190, 45, 14);
  w.button("?Close", "&Close").at(231, 190, 45, 14);

  struct BRW1Class : BrowseClass {
    Queue<ItemRow>& q;
    bool jobs;
    BRW1Class(Queue<ItemRow>& queue, bool j) : q(queue), jobs(j) {}
    void SetQueueRecord() override {
      // The base call comes first because it brings the row's stored values into the queue buffer,
      // from which Item and Name are then derived. Customer 1042, for example, gets the Item
      // "1042" and the name found under that id.
      BrowseClass::SetQueueRecord();
      ItemRow& r = q.buffer();
      bool found = false;
      if (jobs) {
        r.Item = r.StringValue.clip();
        r.Name = jobName(r.StringValue.clip(), found);
      } else {
        r.Item = std::to_string(r.NumericValue);
        r.Name = customerName(r.NumericValue, found);
      }
      // A customer or job that no longer exists stays visible in the list, so that its row can
      // still be selected and removed.
      if (!found) r.Name = "(not on file)";
    }
  } BRW1(Queue1, jobs);

  struct ThisWindowClass : miscwindow::TableWindow {
    Window& win;
    BRW1Class& brw;
    QueueSource<ItemRow>& src;
    db::View& view;
    Str<10>& owner;
    Long& limitId;
    Str<20>& fieldName;
    Str<30>& typed;
    std::string caption;
    bool jobs;
    ThisWindowClass(Window& w, BRW1Class& b, QueueSource<ItemRow>& s, db::View& v, Str<10>& o, Long& l, Str<20>& f,
                    Str<30>& t, std::string c, bool j)
        : TableWindow(LIMLIST, "UPDATELIMLIST", true), win(w),
          brw(b), src(s), view(v), owner(o), limitId(l), fieldName(f), typed(t), caption(std::move(c)),
          jobs(j) {}

    // The base Init must succeed before the browse is set up on its relation. The three ranges
    // together limit the list to one owner, one format and one kind of value; without the field
    // name, customers and jobs of the same format would mix. The window is opened last, when the
    // browse is ready.
    Level Init() override {
      const Level rv = TableWindow::Init();
      if (rv != Level::Benign) return rv;
      CancelControl = win.feq("?Close");
      brw.Init("?Browse:1", src, view, *this, relation());
      ItemRow& r = brw.q.buffer();
      brw.AddField(LL.NumericValue, r.NumericValue);
      brw.AddField(LL.StringValue, r.StringValue);
      brw.AddSortOrder(LL.KEYLIMIT);
      brw.AddRange(LL.Owner, owner);
      brw.AddRange(LL.LimitID, limitId);
      brw.AddRange(LL.FieldName, fieldName);
      Open(win);
      return Level::Benign;
    }

    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == win.feq("?Add")) {
        add();
        return Level::Notify;
      }
      if (f == win.feq("?Remove")) {
        remove();
        return Level::Notify;
      }
      return WindowManager::TakeAccepted();
    }

    // Checks the typed id, looks for a duplicate, then inserts the row and readies the entry field
    // for the next id. An empty entry does nothing. Where the id is refused as unknown, the typed
    // text is kept for correction.
    void add() {
      Update();
      const std::string text = typed.clip();
      if (text.empty()) return;
      bool found = false;
      Long number = 0;
      if (jobs) {
        jobName(text, found);
      } else {
        const Decimal d = Decimal::fromText(text);
        number = static_cast<Long>(d.toInt64());
        // The number must survive the trip through Long unchanged. "12.5" can equal no whole
        // number and a value too big for Long comes back different, so neither is looked up and
        // both are reported as not on file.
        if (NUMERIC(text) && Decimal(static_cast<long long>(number)) == d) customerName(number, found);
      }
      if (!found) {
        MESSAGE((jobs ? "Job " : "Customer ") + text + " is not on file.", caption, ICON::Exclamation);
        SELECT("?Typed");
        return;
      }
      // The duplicate check reads through its own record, which leaves LL and the browse's
      // position in it alone. If the table cannot be opened this way, the check is skipped and the
      // insert below decides.
      static thread_local LIMLIST_Rec probe;
      const db::File pf(probe);
      const bool wasOpen = db::isOpen(pf);
      if (wasOpen || OPEN(pf)) {
        CLEAR(probe);
        probe.Owner = owner;
        probe.LimitID = limitId;
        probe.FieldName = fieldName;
        bool twice = false;
        // The key must match the kind of list, since the value sits in a different field for each.
        // Owner, LimitID and FieldName are set as well, so the same customer in another format's
        // list is no duplicate.
        if (jobs) {
          probe.StringValue = text;
          twice = GET(pf, probe.KEYSTRING);
        } else {
          probe.NumericValue = number;
          twice = GET(pf, probe.KEYNUMERIC);
        }
        if (!wasOpen) CLOSE(pf);
        if (twice) {
          MESSAGE((jobs ? "Job " : "Customer ") + text + " is in the list already.", caption, ICON::Information);
          typed.clear();
          DISPLAY("?Typed");
          SELECT("?Typed");
          return;
        }
      }
      FileManager& m = Access::get(LIMLIST);
      if (m.PrimeRecord() != Level::Benign) return;
      // The fields are set after PrimeRecord so that priming cannot overwrite them. When priming
      // or the insert fails, the method ends and the typed id stays in its field.
      LL.Owner = owner;
      LL.LimitID = limitId;
      LL.FieldName = fieldName;
      if (jobs) LL.StringValue = text;
      else LL.NumericValue = number;
      if (m.Insert() != Level::Benign) return;
      brw.ResetFromFile();
      typed.clear();
      DISPLAY("?Typed");
      SELECT("?Typed");
    }

    void remove() {
      if (brw.Records() == 0 || brw.CurrentChoice() == 0) return;
      // The selected row has to be brought into the LIMLIST buffer first, because Delete acts on
      // the record held there. The list is reloaded only after the delete has succeeded.
      if (brw.UpdateViewRecord() != Level::Benign) return;
      if (Relate::get(LIMLIST).Delete(false) != Level::Benign) return;
      brw.ResetQueue(ResetMode::Current);
    }
  } ThisWindow(w, BRW1, Source, View1, owner, limitId, fieldName, typed, caption, jobs);

  ThisWindow.Run();
  LL = callers;
}

}  // namespace crv
