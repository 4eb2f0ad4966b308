// "Billable Transactions for Job": the job-cost transactions of the job in JOBFIELD, marked or
// unmarked as billed by hand; the marks are written only when the user saves them.
#include <algorithm>

#include "billing/billingprocedures.h"
#include "billing/billingwork.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/unsaved.h"
#include "platform/db/rows.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/ap/apinv.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// One list line. RecordID isn't shown; it ties the line back to its transaction when the marks are
// saved.
struct TransactionRow {
  Str<1> Tag;
  Str<14> CostCode;
  Date TransDate = 0;
  Str<5> Period;
  Str<30> Journal;
  Str<100> Description;
  Dec<15, 2> Quantity, Amount;
  Long RecordID = 0;
};

std::string first(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

// The row's description: who or what the cost came from, then the transaction's own words.
std::string describe(const GLTRANS_Rec& g) {
  const std::string own = g.Description.clip();
  std::string text;
  if (g.EmployeeID != 0) {
    PREMP_Rec e;
    const Long id = g.EmployeeID;
    // A found employee gives "(57) Last, First - Framing" for the words Framing; if the row is
    // missing, the text is only the words after a blank.
    if (db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id); }))
      text = '(' + std::to_string(id) + ") " + e.LastName.clip() + ", " + e.FirstName.clip() + " -";
    text += " " + own;
  } else {
    if (g.VendorID != 0) {
      APVENDOR_Rec v;
      const Long id = g.VendorID;
      // The vendor name is cut to 10 characters, so Lumber Supply becomes "(12) Lumber Sup - "
      // before the words.
      if (db::find(v, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = id; }))
        text = '(' + std::to_string(id) + ") " + first(v.VendorName.clip(), 10) + " - ";
    }
    text += " " + own;
  }
  // An EMP(n) in the words replaces what was built so far, if that employee is found. In "Wages
  // EMP(57)" the mark is at 6 and the closing bracket at 12, so 12 - 6 - 4 = 2 characters give 57,
  // and the text becomes "Wages EMP(57) Last, F."
  if (const std::size_t at = own.find("EMP("); at != std::string::npos) {
    const std::size_t close = own.find(')', at);
    const long id = std::atol(own.substr(at + 4, close == std::string::npos ? std::string::npos : close - at - 4).c_str());
    PREMP_Rec e;
    // atol gives 0 when no digits follow the bracket, and such an id is not looked up.
    if (id > 0 && db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id); }))
      text = own + " " + e.LastName.clip() + ", " + first(e.FirstName.clip(), 1) + ".";
  }
  if (g.APInvoiceID != 0) {
    APINV_Rec a;
    const Long id = g.APInvoiceID;
    // The invoice number goes in front of whatever was built above; a missing invoice or a blank
    // number adds nothing.
    if (db::find(a, &APINV_Rec::KEYINVOICEID, [&](APINV_Rec& k) { k.InvoiceID = id; }) && !a.VendorInvoiceNo.blank())
      text = "APInv#" + a.VendorInvoiceNo.clip() + " - " + text;
  }
  if (g.JournalID.clip() == "INV" && !g.ItemID.blank()) {
    std::string left = text;
    // The blank put before the words would defeat the "Item:" test below. Text of blanks alone is
    // emptied.
    left.erase(0, std::min(left.size(), left.find_first_not_of(' ')));
    // Only text that begins with the item mark is rewritten, so one with a vendor or invoice
    // prefix stays as it is.
    if (left.rfind("Item:", 0) == 0) {
      const std::size_t comma = left.find(',');
      // Skips "Item:" and one character more, up to the comma: "Item: B12, 4 EA" has its comma at
      // 9, so 9 - 6 = 3 characters give B12, and the line reads "(B12)", the item's name, then ",
      // 4 EA".
      const std::string item = left.substr(6, comma == std::string::npos ? std::string::npos : comma - 6);
      INMASTER_Rec m;
      const std::string id = g.ItemID.clip();
      // The name is looked up by the transaction's ItemID, not by the code cut from the text; if
      // it isn't found, the name is left out.
      const std::string name = db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = id; }) ? m.Description.clip() : "";
      text = "(" + item + ")" + name + (comma == std::string::npos ? std::string() : left.substr(comma));
    }
  }
  return first(text, 100);
}

// The queue is the window's working copy: load fills it, toggle flips a Tag in it, marked reads
// the ids back out, and both the change check and save work from that answer.
class BillableTransactions {
 public:
  BillableTransactions() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 240).icon("Ar.ico").resizable();
    w.list("?List").at(4, 4, 512, 200).imm().from(List.source()).columns(List.formats());
    w.button("?Mark", "&Mark/Unmark as Billed").at(4, 214, 90, 14);
    w.button("?OK", "&OK").at(420, 214, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(470, 214, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Members are built in the order they are declared: List refers to Rows, and ThisWindow,
  // declared last, passes QuickWindow to its base while it is being built.
  Queue<TransactionRow> Rows;
  ar::QueueList<TransactionRow> List{
      Rows,
      {
          ar::Column(&TransactionRow::Tag, "", 10).icon([](const TransactionRow& r) {
            return r.Tag.clip() == "*" ? std::string("~dollar.ico") : std::string("~checkoff.ico");
          }),
          ar::Column(&TransactionRow::CostCode, "Cost Code", 56).named("GLT:CodeTypeGroup"),
          ar::Column(&TransactionRow::TransDate, "Date", 40).pic("@d1b").named("GLT:TransDate"),
          ar::Column(&TransactionRow::Period, "FP", 24).named("GLT:FiscalPeriodLabel"),
          ar::Column(&TransactionRow::Journal, "Journal Info", 60).named("GLT:JournalID"),
          ar::Column(&TransactionRow::Description, "Description", 200).pic("@s80").resize().named("LOC:Description"),
          ar::Column(&TransactionRow::Quantity, "Quantity", 46).pic("@n-14.2").right().named("LOC:Quantity"),
          ar::Column(&TransactionRow::Amount, "Amount", 56).pic("@n-14.2").right().named("LOC:Amount"),
      }};
  Window QuickWindow{"P144$QUICKWINDOW", "Billable Transactions for Job"};

  void load() {
    const std::string job = JOBFIELD.clip();
    QuickWindow.caption("Billable Transactions for Job " + job);
    (void)db::forEach(&GLTRANS_Rec::KEYJOBID, [&](GLTRANS_Rec& k) { k.JobID = job; },
                      [&](const GLTRANS_Rec& g) { return g.JobID.clip() == job; },
                      [&](const GLTRANS_Rec& g) {
                        const std::string code = g.CostCode.clip();
                        // Only subsidiary J with a cost code is listed; a blank code and one of
                        // ten zeros both count as none.
                        if (g.SubsidiaryID.clip() != "J" || code.empty() || code == "0000000000") return;
                        // All nine fields are set for each transaction, so no value of the row
                        // before can carry over.
                        TransactionRow& r = Rows.buffer();
                        const bool credit = g.DebitCredit.clip() == "C";
                        r.Tag = g.Billed != 0 ? "*" : "";
                        r.CostCode = g.CodeTypeGroup;
                        r.TransDate = g.TransDate;
                        r.Period = g.FiscalPeriodLabel;
                        r.Journal = g.JournalID.clip() + " " + std::to_string(g.JournalNo) + "-" + std::to_string(g.LineNo);
                        r.Description = describe(g);
                        // Credits turn negative in both columns: a credit of 250.00 for 5 units
                        // shows as -250.00 and -5.00.
                        r.Quantity = credit ? -Decimal(g.Quantity) : Decimal(g.Quantity);
                        r.Amount = credit ? -Decimal(g.Amount) : Decimal(g.Amount);
                        r.RecordID = g.RecordID;
                        Rows.ADD();
                      });
  }

  void toggle(int at, bool moveOn) {
    if (at < 1 || at > Rows.RECORDS()) return;
    // GET brings the row into the buffer, and the flip reaches the queue only through PUT.
    Rows.GET(at);
    Rows.buffer().Tag = Rows.buffer().Tag.clip() == "*" ? "" : "*";
    Rows.PUT();
    Control& list = QuickWindow["?List"];
    // Moving on lets repeated presses of Space mark a run of rows; on the last row the selection
    // stays.
    if (moveOn && at < Rows.RECORDS()) list.setSelected(at + 1);
    DISPLAY("?List");
  }

  // The transactions marked as billed, in list order.
  std::vector<Long> marked() {
    std::vector<Long> ids;
    for (int i = 1; i <= Rows.RECORDS(); ++i) {
      // This leaves the buffer on the last row, so toggle has to fetch its own row before changing
      // it.
      Rows.GET(i);
      if (Rows.buffer().Tag.clip() == "*") ids.push_back(Rows.buffer().RecordID);
    }
    return ids;
  }
  // The marks as the window opened: what Cancel would give up is what differs from them.
  std::vector<Long> loadedMarks;

  bool save() {
    const std::vector<Long> marks = marked();
    long refused = 0;
    std::string failure;
    // A failure keeps the window open with its marks, so the user can try again.
    if (!saveBilledMarks(JOBFIELD.clip(), marks, refused, failure)) {
      MESSAGE(failure, "", ICON::None, BUTTON::OK);
      return false;
    }
    // Refused marks are reported, but the save still counts as done and the window closes.
    if (refused > 0)
      MESSAGE("One or more transactions you have untagged|are being billed by an Automatic Job Billing|currently "
              "residing in an unposted invoice|batch. In order to unmark these transactions,|you must delete the "
              "unposted billing from|the batch.",
              "Unable to Unmark Some Transactions", ICON::Asterisk, BUTTON::OK);
    return true;
  }

  struct ThisWindowClass : ProcedureWindow {
    BillableTransactions& p;
    explicit ThisWindowClass(BillableTransactions& proc)
        : ProcedureWindow(proc.QuickWindow, "EditBillingTransactions"), p(proc) {
      relates({APINV, ARINV, ARINVB, GLTRANS});
      accesses({ARCUST, PREMP, APVENDOR, INMASTER});
      onAccepted("?Mark", [this] { p.toggle(p.QuickWindow["?List"].selected(), true); });
      // Space reaches this handler because Opened alerts it on the list.
      on(EVENT::AlertKey, "?List", [this] {
        if (p.QuickWindow.event().key == KEY::Space) p.toggle(p.QuickWindow["?List"].selected(), true);
      });
      onAccepted("?OK", [this] {
        if (MESSAGE("This will make any changes made on this window|permanent. Are you sure you want to save and exit?",
                    "Save Changes", ICON::Question, "&Yes|&No") != 1)
          return Level::Notify;
        if (p.save()) SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        // With the marks as they were loaded there is nothing to lose, so the window closes
        // without asking.
        if (!abc::HoldsChanges(*this)) {
          SetResponse(RequestCancelled);
          return Level::Notify;
        }
        if (MESSAGE("All changes made will be lost. Are you sure|you want to cancel?", "Cancel Changes", ICON::Question,
                    "&Yes|&No") == 1)
          SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    void Opened() override {
      p.QuickWindow["?List"].alert(KEY::Space);
      p.load();
      // Taken after load and before the watch starts: an earlier copy would be empty, and every
      // loaded mark would count as a change. Marking a row and unmarking it again compares equal.
      p.loadedMarks = p.marked();
      abc::WatchChanges(*this, [this] { return p.marked() != p.loadedMarks; });
      // Its Cancel asks by itself when a mark changed.
      abc::CancelAsksWhen(*this, [] { return true; });
      Resizer.SetStrategy("?List", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      DISPLAY();
    }
  } ThisWindow{*this};
};

}  // namespace

void EditBillingTransactions() {
  BillableTransactions w;
  w();
}

}  // namespace crv::billing
