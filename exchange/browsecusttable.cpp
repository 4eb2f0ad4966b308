// "Customer Numbers": the customer-number table of one import source, and the form of one row.
#include <string>

#include "exchange/importrun.h"
#include "exchange/procedures.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/pr/prtimx.h"
#include "platform/ui/ui.h"

namespace crv::exchange {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;
using ar::MOD;

// Gives 0 for whatever is not a plain positive number that fits a Long: empty text, signs,
// letters, or "2147483648". The ten-digit limit keeps stoll within range before the final
// comparison. Callers take 0 to mean that no customer is assigned.
Long numberOf(std::string_view text) {
  const std::string t(clipView(text));
  if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  const long long v = std::stoll(t);
  return v > 2147483647LL ? 0 : static_cast<Long>(v);
}

std::string customerName(Long id) {
  if (id == 0) return {};
  // A local record is used so that filling the list leaves the shared ARC buffer, which the row
  // form displays, untouched.
  ARCUST_Rec c;
  if (db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; })) return c.CustomerName.clip();
  return {};
}

// One line of the list. RecordID has no column; it is how edit finds the stored row again and how
// load restores the highlight.
struct CodeRow {
  Long RecordID = 0;
  Str<50> Code;
  Long Number = 0;
  Str<50> Name;
  CellColors Shade;
};

// Shows a copy of the table rows in a queue. Each edit fetches the stored record into PRTX, opens
// the row form by name and then rebuilds the whole queue, so the list never has to be patched row
// by row.
class CodeList {
 public:
  CodeList() {
    List.shade(&CodeRow::Shade);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 200).resizable();
    w.list("?Browse:1").at(4, 4, 312, 170).from(List.source()).columns(List.formats());
    w["?Browse:1"].groupHeader(1, "Corvane");
    w.button("?Insert", "&Insert").at(98, 180, 52, 14);
    w.button("?Change", "&Change").at(154, 180, 52, 14);
    w.button("?Delete", "&Delete").at(210, 180, 52, 14);
    w.button("?Close", "Close").at(266, 180, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Refills the queue with the rows of the source in JCL and highlights the row whose RecordID is
  // keep.
  void load(Long keep = 0) {
    FREE(Rows);
    const Long source = JCL.LimitID;
    // The scan starts at the first key of this source and stops at the first row of another one.
    db::forEach(&PRTIMX_Rec::KEYPRLIMITID, [&](PRTIMX_Rec& k) { k.PRLimitID = source; },
                [&](const PRTIMX_Rec& r) { return r.PRLimitID == source; },
                [&](const PRTIMX_Rec& r) {
                  CodeRow& row = Rows.buffer();
                  // The queue buffer is reused for each row; without this reset, the shade of one
                  // row would carry over to the next.
                  row = CodeRow{};
                  row.RecordID = r.RecordID;
                  row.Code = r.ImportCode;
                  row.Number = numberOf(r.Type.str());
                  row.Name = customerName(row.Number);
                  // The count is taken before the row is added, so the second, fourth and sixth
                  // rows get the shade.
                  if (RECORDS(Rows) % 2 == 1) row.Shade.bg = COLOR::BtnFace;
                  Rows.ADD();
                });
    // Falls back to the first row, or to 0 for an empty list. That is also the outcome after a
    // delete, since the kept RecordID is no longer there.
    int at = RECORDS(Rows) ? 1 : 0;
    for (int i = 1; i <= RECORDS(Rows); ++i)
      if (Rows.entry(i).RecordID == keep) at = i;
    QuickWindow["?Browse:1"].setSelected(at);
    DISPLAY("?Browse:1");
  }

  void edit(Long request) {
    Long keep = 0;
    if (request != InsertRecord) {
      const int row = CHOICE("?Browse:1");
      if (row < 1 || row > RECORDS(Rows)) return;
      keep = Rows.entry(row).RecordID;
      // The record is read from file again rather than taken from the queue. If it cannot be
      // found, nothing opens.
      if (!db::find(PRTX, &PRTIMX_Rec::KEYRECORDID, [&](PRTIMX_Rec& k) { k.RecordID = keep; })) return;
    }
    // A name in this field makes the row form lock its code entry, so it is blanked to let the
    // user type the code.
    MOD.CustomerName = "";
    GLOBALREQUEST = request;
    openProcedure("UpdateCustTable");
    // The form leaves the new row in PRTX, which lets load highlight it. A cancelled insert keeps
    // 0 and lands on the first row.
    if (GLOBALRESPONSE == RequestCompleted && request == InsertRecord) keep = PRTX.RecordID;
    load(keep);
  }

  // Has to be declared before List, which is built on it.
  Queue<CodeRow> Rows;
  ar::QueueList<CodeRow> List{Rows,
                          {
                              ar::Column(&CodeRow::Code, "External", 110).resize(),
                              ar::Column(&CodeRow::Number, "Number", 40).right().pic("@n5").inGroup(1),
                              ar::Column(&CodeRow::Name, "Name", 150).resize().inGroup(1),
                          }};
  Window QuickWindow{"BROWSECUSTTABLE$QUICKWINDOW", "Customer Numbers"};

  struct ThisWindowClass : ProcedureWindow {
    CodeList& p;
    explicit ThisWindowClass(CodeList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseCustTable"), p(proc) {
      relates({PRTIMX});
      accesses({ARCUST});
      fieldNavigation();
      onAccepted("?Insert", [this] { p.edit(InsertRecord); });
      onAccepted("?Change", [this] { p.edit(ChangeRecord); });
      onAccepted("?Delete", [this] { p.edit(DeleteRecord); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }
    void Opened() override { p.load(); }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow["?Browse:1"].alert(KEY::Insert);
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert) {
        // The Insert key is turned into a press of the button, so both take the same path.
        POST(EVENT::Accepted, "?Insert");
        return Level::Notify;
      }
      // Accepting the list itself changes the highlighted row, as the Change button does.
      if (ev.event == EVENT::Accepted && ev.field == p.QuickWindow.feq("?Browse:1")) {
        p.edit(ChangeRecord);
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

// Edits the PRTX record, except that the customer number is held in Number, because the record
// keeps it as text in Type. SetUp converts it on the way in and TakeCompleted writes it back once
// the checks have passed.
class CodeForm {
 public:
  CodeForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 280, 90);
    w.prompt("?CodePrompt", "Customer Number from External Source:").at(6, 8);
    w.entry("?PRTX:ImportCode", PRTX.ImportCode, "@s50").at(6, 20, 130, 10);
    w.string("?MOD:CustomerName", MOD.CustomerName, "@s50").at(140, 20, 134, 10);
    w.prompt("?NumberPrompt", "Corvane Customer Number:").at(6, 38);
    w.entry("?Number", Number, "@n6b").at(6, 50, 40, 10).right();
    w.button("?LookupCustomer", "...").at(48, 50, 12, 10);
    w.string("?ARC:CustomerName", ARC.CustomerName, "@s50").at(64, 50, 200, 10);
    w.button("?OK", "OK").at(168, 70, 50, 14).def();
    w.button("?Cancel", "Cancel").at(222, 70, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void lookUp() {
    CLEAR(ARC);
    // The current number is placed in the cleared buffer before the customer list opens. Number
    // changes only if a customer is picked, and GLOBALRESPONSE is left for the caller to test.
    ARC.CustomerID = Number;
    GLOBALREQUEST = SelectRecord;
    openProcedure("BrowseARCust");
    if (GLOBALRESPONSE == RequestCompleted) Number = ARC.CustomerID;
    DISPLAY();
  }

  // Another row of this source already has the code (stored codes compared by their first 30
  // characters, letter case counting).
  bool duplicate(Long exceptRecord) const {
    const std::string code = PRTX.ImportCode.clip();
    bool found = false;
    db::forEach(&PRTIMX_Rec::KEYPRLIMITID, [&](PRTIMX_Rec& k) { k.PRLimitID = PRTX.PRLimitID; },
                [&](const PRTIMX_Rec& r) { return r.PRLimitID == PRTX.PRLimitID; },
                [&](const PRTIMX_Rec& r) {
                  if (r.RecordID != exceptRecord &&
                      std::string(utf8Prefix(r.ImportCode.clip(), 30)) == std::string(utf8Prefix(code, 30)))
                    found = true;
                  // Ends the scan at the first match.
                  return !found;
                });
    return found;
  }

  Long Number = 0;
  Str<50> OriginalCode;
  Window QuickWindow{"UPDATECUSTTABLE$QUICKWINDOW", "Update the PRTimX File"};

  struct ThisWindowClass : ProcedureWindow {
    CodeForm& p;
    explicit ThisWindowClass(CodeForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateCustTable"), p(proc) {
      relates({PRTIMX});
      accesses({ARCUST});
      autoEntry({"?PRTX:ImportCode"});
      spellWindow(1);
      fieldNavigation({"?OK"});
      onAccepted("?LookupCustomer", [this] { p.lookUp(); });
      onAccepted("?Number", [this] {
        // Zero is let through here so that the user can leave the field empty; TakeCompleted
        // refuses it when the form is saved.
        if (AcceptingAll() || p.Number == 0) return Level::Benign;
        CLEAR(ARC);
        if (db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = p.Number; })) {
          DISPLAY();
          return Level::Benign;
        }
        // An unknown number opens the customer list, and giving that up returns the user to the
        // field.
        p.lookUp();
        if (GLOBALRESPONSE != RequestCompleted) {
          SELECT("?Number");
          return Level::Notify;
        }
        return Level::Benign;
      });
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(PRTIMX));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Customer";
      ChangeMessage = "Changing a Customer";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // Number and OriginalCode are read after PrimeUpdate, so that they reflect the record as
      // prepared for this request.
      p.Number = numberOf(PRTX.Type.str());
      p.OriginalCode = PRTX.ImportCode;
      // Cleared first, so that a missing or unknown number does not show the name of a customer
      // read earlier.
      CLEAR(ARC);
      if (p.Number) db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = p.Number; });
      return Level::Benign;
    }
    // A new row belongs to the source the table was opened for (the JCLIMITS buffer), or is
    // the one an import prepared: its code and source.
    void PrimeFields() override {
      ProcedureWindow::PrimeFields();
      PRTX.PRLimitID = JCL.LimitID;
      if (PreparedCode.ready) {
        // An import's prepared source replaces the one just taken from JCL. Type "0" becomes
        // Number 0, so the form cannot be saved until a customer is chosen.
        PRTX.PRLimitID = PreparedCode.limitId;
        PRTX.ImportCode = PreparedCode.code;
        PRTX.Type = "0";
      }
    }
    void Opened() override {
      // When the caller supplied a customer name, the code is fixed and the name is shown beside
      // it; otherwise the code is open and the name hidden.
      p.QuickWindow["?PRTX:ImportCode"].disable(!MOD.CustomerName.blank());
      p.QuickWindow["?MOD:CustomerName"].hide(MOD.CustomerName.blank());
    }
    Level TakeCompleted() override {
      if (Request == InsertRecord || Request == ChangeRecord) {
        if (PRTX.ImportCode.blank()) {
          SELECT("?PRTX:ImportCode");
          return Level::Notify;
        }
        if (p.Number == 0) {
          SELECT("?Number");
          return Level::Notify;
        }
        // A change that leaves the code alone skips the comparison, so the number of a row can be
        // corrected even if another row already shares its code.
        const bool check = Request == InsertRecord || PRTX.ImportCode.clip() != p.OriginalCode.clip();
        // An insert has no stored row of its own to leave out, hence -1.
        if (check && p.duplicate(Request == InsertRecord ? -1 : PRTX.RecordID)) {
          MESSAGE("Code " + PRTX.ImportCode.clip() + " already exists in the table.", "Duplicate Entry",
                  ICON::Exclamation);
          return Level::Notify;
        }
        // The number is stored twice and both copies must be set together: the list and this form
        // read Type, not CustomerID.
        PRTX.Type = std::to_string(p.Number);
        PRTX.CustomerID = p.Number;
      }
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

// JCL must already hold the import source, since its LimitID selects the rows and is given to new
// ones.
void BrowseCustTable() {
  CodeList l;
  l();
}

// Expects the request in GLOBALREQUEST and, for a change or delete, the record in PRTX, as
// CodeList::edit sets them.
void UpdateCustTable() {
  CodeForm f;
  f();
}

}  // namespace crv::exchange
