/*
 * Lists and edits the user-defined conditions of one limit, which are LIMLIST rows selected by
 * owner, limit id and field name. The caller passes these three in JOBFIELD, DECIMALVARIABLE and
 * ReportFilter. The field name also leads to the USERDEF record whose labels replace the stored
 * field numbers, both in the list and in the update form's drop list. The browse and the form work
 * in the global LL buffer, which is put back when the window closes.
 */
#include <array>
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/keepcall.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvmisc/formkit.h"
#include "platform/suite/crvmisc/limlists.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/ui.h"

namespace crv {

namespace {

using namespace crv::ui;
using namespace crv::abc;

using Labels = std::array<std::string, 15>;

// The labels of the fifteen user-defined fields of a file ("ARCust"), from USERDEF; a field
// without a label is "User Defined n".
Labels labelsOf(const std::string& file) {
  Labels labels;
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = "User Defined " + std::to_string(i + 1);
  static thread_local USERDEF_Rec def;
  const db::File f(def);
  // A table the caller already has open stays open; only one opened here is closed again. If it
  // cannot be opened, the default labels serve.
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !OPEN(f)) return labels;
  CLEAR(def);
  def.File = file;
  if (GET(f, def.KEYFILE)) {
    const Str<40>* given[] = {&def.U1, &def.U2,  &def.U3,  &def.U4,  &def.U5,  &def.U6,  &def.U7, &def.U8,
                              &def.U9, &def.U10, &def.U11, &def.U12, &def.U13, &def.U14, &def.U15};
    for (std::size_t i = 0; i < labels.size(); ++i)
      if (!given[i]->blank()) labels[i] = given[i]->clip();
  }
  if (!wasOpen) CLOSE(f);
  return labels;
}

// NumericValue is the stored field number from 1 to 15. Field is not in the table: it is the label
// worked out from that number for display.
struct ConditionRow {
  Long NumericValue = 0;
  Str<40> Field;
  Str<30> StringValue;
};

// "Update a User Defined Condition": one LIMLIST row, its owner, format and field name
// primed by the list.
void updateCondition(const Labels& labels) {
  // Each choice is a label followed by "#" and the number it stores, so the row keeps the number
  // and not the label. Without labels the text begins "User Defined 1|#1|User Defined 2|#2".
  std::string items;
  for (std::size_t i = 0; i < labels.size(); ++i)
    items += (items.empty() ? "" : "|") + labels[i] + "|#" + std::to_string(i + 1);
  Window w("UPDATELIMLISTUD", "Update a User Defined Condition");
  w.at(0, 0, 240, 70).center();
  w.prompt("?LL:NumericValue:Prompt", "&Field:").at(8, 8);
  w.dropList("?LL:NumericValue", LL.NumericValue, items).at(48, 6, 184, 12);
  w.prompt("?LL:StringValue:Prompt", "&Value:").at(8, 24);
  w.entry("?LL:StringValue", LL.StringValue, "@s30").at(48, 22, 130, 10).req();
  w.button("?OK", "&OK").at(128, 48, 50, 14).def().req();
  w.button("?Cancel", "&Cancel").at(182, 48, 50, 14);

  struct ThisWindowClass : miscforms::RecordForm {
    explicit ThisWindowClass(Window& win) : RecordForm(win, LIMLIST, Access::get(LIMLIST), "UPDATELIMLISTUD") {}
    void PrimeFields() override {
      // A number outside 1 to 15 matches no choice in the drop list, so it becomes 1, the first
      // field.
      if (LL.NumericValue < 1 || LL.NumericValue > 15) LL.NumericValue = 1;
      WindowManager::PrimeFields();
    }
  } ThisWindow(w);
  ThisWindow.Run();
}

}  // namespace

void BROWSELIMLISTUD() {
  KeepCallGlobals kept;
  // A blank JOBFIELD stands for the owner "ARLimits". Owner, limit id and field name are copied to
  // locals because the window's ranges work with variables of these types.
  Str<10> owner = JOBFIELD.blank() ? std::string("ARLimits") : JOBFIELD.clip();
  Long limitId = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
  Str<20> fieldName = ReportFilter.clip();
  std::string file = fieldName.clip();
  // The USERDEF record is named without the suffix: "ARCustUD" gives "ARCust", in whatever casing
  // the suffix has. A name of just "UD" is left whole. Only this copy is shortened; fieldName
  // keeps the suffix, because the LIMLIST rows are selected by the full name.
  if (file.size() > 2 && UPPER(file.substr(file.size() - 2)) == "UD") file.resize(file.size() - 2);
  const Labels labels = labelsOf(file);
  // Browsing and editing overwrite the global LL record, which the caller may be in the middle of
  // using, so its contents are kept here until the window is done.
  const LIMLIST_Rec callers = LL;

  Queue<ConditionRow> Queue1;
  QueueSource<ConditionRow> Source(Queue1);
  Source.field(&ConditionRow::Field).field(&ConditionRow::StringValue);
  db::View View1(LIMLIST);

  Window w("BROWSELIMLISTUD", "User Defined Conditions");
  w.at(0, 0, 300, 190).center().resizable();
  w.list("?Browse:1").at(4, 4, 292, 156).imm().from(Source).columns({
      Col("Field", 130).pic("@s40"),
      Col("Value", 150).pic("@s30").named("LL:StringValue"),
  });
  w.button("?Insert", "&Insert").at(4, 168, 45, 14);
  w.button("?Change", "&Change").at(53, 168, 45, 14);
  w.button("?Delete", "&Delete").at(102, 168, 45, 14);
  w.button("?Close", "&Close").at(251, 168, 45, 14);

  struct BRW1Class : BrowseClass {
    Queue<ConditionRow>& q;
    const Labels& labels;
    BRW1Class(Queue<ConditionRow>& queue, const Labels& l) : q(queue), labels(l) {}
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      ConditionRow& r = q.buffer();
      // Labels count from zero and field numbers from one, so number 3 shows labels[2]. A number
      // out of range, such as 17, shows "(field 17)" and never indexes the array.
      r.Field = r.NumericValue >= 1 && r.NumericValue <= 15 ? labels[static_cast<std::size_t>(r.NumericValue - 1)]
                                                            : "(field " + std::to_string(r.NumericValue) + ")";
    }
  } BRW1(Queue1, labels);

  struct ThisWindowClass : miscwindow::TableWindow {
    Window& win;
    BRW1Class& brw;
    QueueSource<ConditionRow>& src;
    db::View& view;
    Str<10>& owner;
    Long& limitId;
    Str<20>& fieldName;
    const Labels& labels;
    ThisWindowClass(Window& w, BRW1Class& b, QueueSource<ConditionRow>& s, db::View& v, Str<10>& o, Long& l,
                    Str<20>& f, const Labels& lb)
        : TableWindow(LIMLIST, "BROWSELIMLISTUD", true), win(w), brw(b), src(s), view(v), owner(o), limitId(l),
          fieldName(f), labels(lb) {}

    Level Init() override {
      // The base class goes first, and anything but Benign from it ends the set-up before the
      // browse is initialised or the window opened.
      const Level rv = TableWindow::Init();
      if (rv != Level::Benign) return rv;
      CancelControl = win.feq("?Close");
      brw.Init("?Browse:1", src, view, *this, relation());
      ConditionRow& r = brw.q.buffer();
      brw.AddField(LL.NumericValue, r.NumericValue);
      brw.AddField(LL.StringValue, r.StringValue);
      brw.AddSortOrder(LL.KEYLIMIT);
      // The three ranges together confine the list to one field name of one limit of one owner.
      // Dropping one would mix in conditions that belong elsewhere.
      brw.AddRange(LL.Owner, owner);
      brw.AddRange(LL.LimitID, limitId);
      brw.AddRange(LL.FieldName, fieldName);
      // When the caller asks only to view, the browse is given no edit controls and so has no
      // button to start an insert, change or delete from.
      if (Request != ViewRecord) {
        brw.InsertControl = win.feq("?Insert");
        brw.ChangeControl = win.feq("?Change");
        brw.DeleteControl = win.feq("?Delete");
      }
      // This is the number the browse passes to CallProcedure when a row is to be edited, so the
      // two must agree.
      brw.AskProcedure = 1;
      Open(win);
      return Level::Benign;
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) updateCondition(labels);
    }
  } ThisWindow(w, BRW1, Source, View1, owner, limitId, fieldName, labels);

  ThisWindow.Run();
  // Comes after Run, once neither the browse nor the update form needs the buffer any more.
  LL = callers;
}

}  // namespace crv
