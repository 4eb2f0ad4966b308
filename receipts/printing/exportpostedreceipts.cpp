// The export of posted receipts: the user tags posted receipts (optionally within a date
// range) and writes one fixed-width line for each invoice a tagged receipt was applied to.
// The lines go through this user's own "Export.txt" into the file the user names, which is
// then handed to the user's editor.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/queuesortheader.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/opendocument.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/export.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"
#include "receipts/printing/exportline.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {

namespace {

// Cuts or pads a text to exactly `width` characters: "77" at width 6 gets four blanks, and a
// twelve-character number at width 10 loses its last two.
std::string field(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  s.resize(width, ' ');
  return s;
}

}  // namespace

// Each part passes through field(), so the columns keep their places whatever the length of a
// value.
std::string exportLine(Long customer, const Decimal& amount, std::string_view invoiceNo, Date date,
                       std::string_view checkNumber) {
  std::string line = field(std::to_string(customer), 6);
  std::string money = FORMAT(amount.abs(), "@n010.2");
  // The sign takes the place of the first character instead of being put in front, which keeps the
  // amount at ten.
  if (amount.sign() < 0) money = '-' + money.substr(1);
  line += field(money, 10);
  line += field(invoiceNo, 10);
  line += field(FORMAT(date, "@d01"), 8);
  line += field(checkNumber, 6);
  // The five fields fill columns 1 to 40 (6 + 10 + 10 + 8 + 6); 39 blanks and the point bring the
  // line to 80.
  line += std::string(39, ' ');
  line += ".";
  return line;
}

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One line of the list, rebuilt at each refresh. ReceiptNumber has no column; it is kept so that
// the highlighted line can be traced back to its receipt.
struct ReceiptRow {
  Str<1> TagStr;
  Date ReceiptDate;
  Long CustomerID = 0;
  Str<50> Name;
  Dec<15, 2> Amount;
  Long ReceiptNumber = 0;
  CellColors Shade;
};

// The tags live in the global TAGQUE, keyed by receipt number. The star in a list row is only a
// picture of it, which is why refresh() follows a change of tags.
bool tagged(Long receipt) {
  return std::any_of(TAGQUE.begin(), TAGQUE.end(), [&](const TagEntry& t) { return static_cast<Long>(t.ID) == receipt; });
}
void tag(Long receipt) {
  // A second entry for the same receipt would export its lines twice.
  if (tagged(receipt)) return;
  TAG.ID = static_cast<decltype(TAG.ID)>(receipt);
  ADD(TAGQUE);
}
void untag(Long receipt) {
  // Runs from the end because a delete moves the later entries up, and a forward loop would step
  // over one.
  for (int i = RECORDS(TAGQUE); i >= 1; --i) {
    GET(TAGQUE, i);
    if (static_cast<Long>(TAG.ID) == receipt) DELETE(TAGQUE);
  }
}

// The window, its list and the export behind its button. Date range, show mode and TAGQUE are the
// state; the handlers in ThisWindowClass change one of them and call refresh(), which rebuilds the
// list from the tables. exportTagged() works from TAGQUE alone, not from the rows on view.
class ExportWindow {
 public:
  ExportWindow() {
    ReceiptList.shade(&ReceiptRow::Shade);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 400, 250);
    w.check("?SelectedDates", "Select Date Range", SelectedDates).at(8, 8);
    w.prompt("?DateFrom:Prompt", "From").at(90, 8);
    w.entry("?DateFrom", DateFrom, "@d1b").at(112, 8, 50, 10);
    w.button("?PopCalendar", "...").at(164, 8, 12, 10);
    w.prompt("?DateTo:Prompt", "To").at(184, 8);
    w.entry("?DateTo", DateTo, "@d1b").at(198, 8, 50, 10);
    w.button("?PopCalendar:2", "...").at(250, 8, 12, 10);
    w.list("?List").at(8, 26, 384, 170).imm().from(ReceiptList.source()).columns(ReceiptList.formats());
    w.button("?DASTAG", "&Tag / Untag").at(8, 202, 60, 14);
    w.button("?DASUNTAGALL", "&Untag All").at(72, 202, 50, 14);
    w.button("?DASTAGALL", "Tag &All").at(126, 202, 50, 14);
    w.button("?DASREVTAG", "Rev tags").at(180, 202, 50, 14);
    w.button("?DASSHOWTAG", "Show All").at(234, 202, 60, 14).tip("Show All");
    w.button("?Proceed", "&Export Tagged Receipts").at(8, 224, 100, 16);
    w.button("?Close", "&Close").at(342, 224, 50, 16);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // The order of the members matters: ReceiptList refers to Rows, and ThisWindow, declared last,
  // takes QuickWindow and the rest of the object in its constructor.
  Window QuickWindow{"P393$WINDOW", "Export Posted Receipt Information"};
  Queue<ReceiptRow> Rows;
  QueueList<ReceiptRow> ReceiptList{Rows,
                             {
                                 ar::TagColumn(&ReceiptRow::TagStr),
                                 ar::Column(&ReceiptRow::ReceiptDate, "Date", 45).pic("@d1b"),
                                 ar::Column(&ReceiptRow::CustomerID, "Cust ID", 34).right().pic("@n6").resize(),
                                 ar::Column(&ReceiptRow::Name, "Name", 180).resize(),
                                 ar::Column(&ReceiptRow::Amount, "Amount", 70).right().pic("@n-19.2"),
                             }};
  Byte SelectedDates = 0;
  Date DateFrom, DateTo;
  // 0 shows all receipts, 1 the tagged ones, 2 the untagged ones.
  int ShowMode = 0;
  // The last accepted name, offered again in the next file dialog.
  Str<250> ExportFile;

  bool inRange(const ARRCPT_Rec& r) const {
    // Both end dates belong to the range; with the box unticked the dates are ignored.
    return SelectedDates == 0 || (r.ReceiptDate >= DateFrom && r.ReceiptDate <= DateTo);
  }

  // The posted receipts within the date range, newest first.
  std::vector<ARRCPT_Rec> receipts() const {
    std::vector<ARRCPT_Rec> out;
    db::forAll(&ARRCPT_Rec::KEYRECEIPTNUMBER, [&](const ARRCPT_Rec& r) {
      if (inRange(r)) out.push_back(r);
    });
    // A stable sort, so receipts of the same date stay in the order of the receipt number key.
    std::stable_sort(out.begin(), out.end(),
                     [](const ARRCPT_Rec& a, const ARRCPT_Rec& b) { return a.ReceiptDate > b.ReceiptDate; });
    return out;
  }

  void refresh() {
    // Read before the rows are freed. It is a position and not a receipt, so after a filter change
    // the highlight may stand on another receipt.
    const int keep = CHOICE("?List");
    FREE(Rows);
    for (const ARRCPT_Rec& r : receipts()) {
      const bool on = tagged(r.ReceiptNumber);
      if ((ShowMode == 1 && !on) || (ShowMode == 2 && on)) continue;
      ReceiptRow& row = Rows.buffer();
      // The queue's buffer still holds the row added before; without the reset its shade would
      // carry over to the next one.
      row = ReceiptRow{};
      row.TagStr = on ? "*" : "";
      row.ReceiptDate = r.ReceiptDate;
      row.CustomerID = r.CustomerID;
      row.Amount = r.Amount.value();
      row.ReceiptNumber = r.ReceiptNumber;
      ARCUST_Rec c;
      CLEAR(c);
      db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = r.CustomerID; });
      // For a customer that is not found the cleared record gives a blank name, and the receipt is
      // listed all the same.
      row.Name = c.CustomerName.view();
      // The count is taken before the ADD: the first row sees 0 and stays plain, the second sees 1
      // and is shaded.
      if (RECORDS(Rows) % 2 == 1) row.Shade.bg = COLOR::BtnFace;
      ADD(Rows);
    }
    const int n = RECORDS(Rows);
    // Kept inside the list: position 12 with 9 rows left becomes 9, and 0, when nothing was
    // selected, becomes 1.
    if (n > 0) QuickWindow["?List"].setSelected(std::min(std::max(keep, 1), n));
    DISPLAY();
  }

  // Gives 0 when no row is selected, which toggle() takes as nothing to do.
  Long highlighted() {
    const int at = CHOICE("?List");
    if (at < 1 || at > RECORDS(Rows)) return 0;
    GET(Rows, at);
    return Rows.buffer().ReceiptNumber;
  }

  void toggle() {
    const Long r = highlighted();
    if (r == 0) return;
    if (tagged(r)) untag(r);
    else tag(r);
    // When only tagged receipts are shown, untagging one takes it off the list here.
    refresh();
  }

  // Cancelling the dialog or giving a refused name returns before any file is touched. After that
  // the lines are written to the work file, read back as one text and stored under the chosen
  // name.
  void exportTagged() {
    std::string file = ExportFile.clip();
    if (!FILEDIALOG("Save As", file, "Text Files|*.txt|All Files|*.*", FILEDLG::Save)) return;
    // Only ever a new file: the answer never replaces (nor removes) a file that is there.
    if (const NamedFile chosen = chosenFile(file); !chosen) {
      MESSAGE(chosen.refusal, "File Name Refused", ICON::Exclamation);
      return;
    }
    ExportFile = file;
    // The work file is closed, removed and created anew, so that it holds the lines of this run
    // only.
    if (db::isOpen(EXPORT)) CLOSE(EXPORT);
    const std::string work = NAME(EXPORT);
    if (EXISTS(work)) REMOVE(work);
    if (!CREATE(EXPORT)) MESSAGE(ERROR() + std::string(" Creating File"));
    OPEN(EXPORT);
    // Lines come out in the order the receipts were tagged. The date range and the show mode do
    // not count here: a receipt tagged before the range was narrowed is still exported.
    for (const TagEntry& t : TAGQUE) {
      const Long number = static_cast<Long>(t.ID);
      ARRCPT_Rec r;
      CLEAR(r);
      db::find(r, &ARRCPT_Rec::KEYRECEIPTNUMBER, [&](ARRCPT_Rec& k) { k.ReceiptNumber = number; });
      // What the receipt applies to each invoice, one line an invoice: an application undone in
      // a later month leaves the month before its row and a row taking it back, which net.
      std::vector<std::pair<Long, Decimal>> applied;
      db::forEach(
          &ARINVREC_Rec::KEYRECEIPTNUMBER, [&](ARINVREC_Rec& k) { k.ReceiptNumber = number; },
          [&](const ARINVREC_Rec& l) { return l.ReceiptNumber == number; },
          [&](const ARINVREC_Rec& l) {
            // Only neighbouring rows are added up, so this relies on the key giving the rows of
            // one invoice together. Rows of 100 and -100 for invoice 7 and 50 for invoice 9 become
            // 7 with 0 and 9 with 50; the zero is skipped below and one line is written.
            if (applied.empty() || applied.back().first != l.InvoiceID) applied.emplace_back(l.InvoiceID, Decimal());
            applied.back().second += l.AmountReceived.value();
          });
      for (const auto& [invoice, amount] : applied) {
        if (amount.isZero()) continue;
        ARINV_Rec i;
        CLEAR(i);
        db::find(i, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoice; });
        CLEAR(XPT);
        // If the invoice is not found, its cleared record leaves the number column blank and the
        // amount is still exported.
        XPT.Record = exportLine(r.CustomerID, amount, i.InvoiceNo.view(), r.ReceiptDate, r.CheckNumber.view());
        if (!ADD(EXPORT)) MESSAGE(CLIP(ERROR()) + " Adding Export");
      }
    }
    // Closed before the file is read back by name and removed. The text is then held in memory, so
    // the work file can go even if the chosen file cannot be written.
    CLOSE(EXPORT);
    std::string why;
    const std::optional<std::string> text = readFile(work);
    REMOVE(work);
    if (!text || !writeChosenFile(file, *text, why)) {
      MESSAGE(text ? why : ERROR() + std::string(" Reading the Export"), "Export Posted Receipts", ICON::Exclamation);
      return;
    }
    // The file is handed to the user's editor as a document: no program is started here.
    abc::OpenWithAssociatedProgram(&QuickWindow, file);
  }

  // The event side of the window, working on the outer object through p. Its constructor ties
  // handlers to control names before the body of ExportWindow's constructor adds those controls.
  struct ThisWindowClass : ar::ProcedureWindow {
    ExportWindow& p;
    explicit ThisWindowClass(ExportWindow& proc)
        : ProcedureWindow(proc.QuickWindow, "ExportPostedReceipts"), p(proc) {
      accesses({ARINV, ARINVREC});
      // A row's own action is its tag (a click in the tag column tags it).
      rowOpens("?List", "?DASTAG", false);
      onAccepted("?SelectedDates", [this] { p.refresh(); });
      onAccepted("?DateFrom", [this] { p.refresh(); });
      onAccepted("?DateTo", [this] { p.refresh(); });
      onAccepted("?PopCalendar", [this] { pick("?DateFrom", p.DateFrom); });
      onAccepted("?PopCalendar:2", [this] { pick("?DateTo", p.DateTo); });
      onAccepted("?DASTAG", [this] { p.toggle(); });
      // Drops every tag, including those of receipts the list does not show at the moment.
      onAccepted("?DASUNTAGALL", [this] {
        FREE(TAGQUE);
        p.refresh();
      });
      onAccepted("?DASTAGALL", [this] {
        // Starts from an empty queue, so tags outside the date range are lost. Within the range
        // all receipts are tagged, also those the show mode hides.
        FREE(TAGQUE);
        for (const ARRCPT_Rec& r : p.receipts()) tag(r.ReceiptNumber);
        p.refresh();
      });
      onAccepted("?DASREVTAG", [this] {
        // The new set is gathered before the queue is freed, since tagged() reads that queue. With
        // 1, 2 and 3 in range and 2 tagged, 1 and 3 are tagged afterwards; tags outside the range
        // are dropped.
        std::vector<Long> next;
        for (const ARRCPT_Rec& r : p.receipts())
          if (!tagged(r.ReceiptNumber)) next.push_back(r.ReceiptNumber);
        FREE(TAGQUE);
        for (Long n : next) tag(n);
        p.refresh();
      });
      onAccepted("?DASSHOWTAG", [this] {
        // Goes from all to tagged to untagged and back to all. The button's text names the mode
        // now in force, not the one a click would bring.
        p.ShowMode = (p.ShowMode + 1) % 3;
        const char* text = p.ShowMode == 1 ? "Showing Tagged" : p.ShowMode == 2 ? "Showing UnTagged" : "Show All";
        p.QuickWindow["?DASSHOWTAG"].text(text).tip(text);
        p.refresh();
      });
      onAccepted("?Proceed", [this] { p.exportTagged(); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }
    void pick(const char* control, Date& date) {
      CalendarClass calendar;
      // Closing the calendar without a choice leaves the date and the list as they are.
      if (calendar.Ask("Select a Date", date) != RequestCompleted) return;
      date = calendar.SelectedDate;
      DISPLAY(control);
      // The date was set by code and not typed into the entry, so the list is rebuilt from here.
      p.refresh();
    }
    Level SetUp() override {
      // TAGQUE is global, so entries left in it from elsewhere would show up here as tagged
      // receipts. Kill() empties it again for whoever uses it next.
      FREE(TAGQUE);
      return Level::Benign;
    }
    void Opened() override {
      p.refresh();
      // The keys have to be alerted here for TakeEvent() to receive them as AlertKey events.
      p.QuickWindow["?List"].alert(KEY::Space);
      ar::alertTagClicks(p.QuickWindow["?List"]);
      p.QuickWindow["?DateFrom"].alert(KEY::F2);
      p.QuickWindow["?DateTo"].alert(KEY::F2);
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // Tag clicks are looked at first, and one that was recognised goes no further, whether or
      // not it toggled a tag.
      const ar::TagClick click = ar::takeTagClick(p.QuickWindow, p.QuickWindow["?List"]);
      if (click == ar::TagClick::Toggle) p.toggle();
      if (click != ar::TagClick::None) return Level::Notify;
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Space && ev.field == p.QuickWindow.feq("?List")) {
        p.toggle();
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        // F2 in a date entry presses the calendar button beside it, so key and button share one
        // handler.
        if (ev.field == p.QuickWindow.feq("?DateFrom")) POST(EVENT::Accepted, p.QuickWindow.feq("?PopCalendar"));
        else if (ev.field == p.QuickWindow.feq("?DateTo")) POST(EVENT::Accepted, p.QuickWindow.feq("?PopCalendar:2"));
        return Level::Notify;
      }
      // Whatever is not handled above goes to the base class, which the handlers set up in the
      // constructor depend on.
      return ProcedureWindow::TakeEvent();
    }
    Level Kill() override {
      FREE(TAGQUE);
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

}  // namespace

void ExportPostedReceipts() {
  // The window object lives for this one call, so dates, show mode and the last file name start
  // afresh each time.
  ExportWindow w;
  w();
}

}  // namespace crv::ar::receiptprint
