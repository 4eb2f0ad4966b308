/*
 * Shows posted invoices and posted receipts on two tabs, lets the user tag rows, and disconnects
 * the tagged ones from each other after a warning. Tags are kept as sets of record numbers apart
 * from the displayed rows. Each change of a tag or of the customer range goes through load, which
 * rebuilds both lists from the files and marks the rows found in the sets. The disconnecting
 * itself is done by unreconcileInvoices and unreconcileReceipts, which get the tagged numbers and
 * report progress through a callback.
 */
#include "receipts/unreconcile.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/queuesortheader.h"
#include "frame/userrights.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"
#include "receipts/postedrows.h"
#include "receipts/reconcile.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

using InvoiceRow = PostedInvoiceRow;
using ReceiptRow = PostedReceiptRow;

class UnreconcileWindow {
 public:
  // Runs after all members are built, ThisWindow included, so the handlers are already registered
  // under their control names when the controls are added here. The entries and the check box are
  // bound to the members FirstCust, LastCust and CustFilter, which the filter then reads.
  UnreconcileWindow() {
    InvoiceList.shade(&InvoiceRow::Shade);
    ReceiptList.shade(&ReceiptRow::Shade);
    sortPostedInvoices(Sort1, Invoices);
    sortPostedReceipts(Sort2, Receipts);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 480, 280).icon("Ar.ico").resizable();
    w.check("?CUSTFILTER", "Limit by Customer Number", CustFilter).at(8, 6);
    w.prompt("?FIRSTCUST:PROMPT", "From").at(120, 6);
    w.entry("?FIRSTCUST", FirstCust, "@n_6b").at(140, 6, 36, 10);
    w.button("?CALLLOOKUP", "...").at(178, 5, 12, 12);
    w.prompt("?LASTCUST:PROMPT", "To").at(200, 6);
    w.entry("?LASTCUST", LastCust, "@n_6b").at(214, 6, 36, 10);
    w.button("?CALLLOOKUP:2", "...").at(252, 5, 12, 12);
    w.within(w.sheet("?SHEET1").at(4, 20, 472, 234), [&] {
      w.within(w.tab("?TAB1", "Invoices"), [&] {
        w.list("?BROWSE:1").at(8, 36, 464, 180).from(InvoiceList.source()).columns(InvoiceList.formats());
        w.button("?DASTAG", "&Tag").at(8, 222, 40, 14);
        w.button("?DASUNTAGALL", "&Untag all").at(52, 222, 45, 14);
        w.button("?SENDTO", "").at(102, 222, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
        w.button("?UNRECONCILE", "Unreconcile Tagged Invoices").at(300, 222, 110, 14);
      });
      w.within(w.tab("?TAB2", "Receipts"), [&] {
        w.list("?BROWSE:2").at(8, 36, 464, 180).from(ReceiptList.source()).columns(ReceiptList.formats());
        w.button("?DASTAG:2", "&Tag").at(8, 222, 40, 14);
        w.button("?DASUNTAGALL:2", "&Untag all").at(52, 222, 45, 14);
        w.button("?UNRECONCILERECEIPTS", "Unreconcile Tagged Receipts").at(300, 222, 110, 14);
      });
    });
    w.progressBar("?PERCENTCOMPLETE").at(8, 262, 200, 10).hide();
    w.string("?PERCENTCOMPLETE:2", "").at(212, 262, 60, 10).hide();
    w.button("?CLOSE", "Close").at(380, 260, 45, 14);
    w.button("?HELP", "Help").at(430, 260, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // Both ends count: with 3 to 7, customers 3 and 7 are shown. With the filter on and To still 0,
  // no customer with a positive number gets through.
  bool admitted(Long customer) const { return CustFilter == 0 || (customer >= FirstCust && customer <= LastCust); }
  // Reads both files from start to end in customer order, whichever tab is in front. The steps
  // after the loops depend on their order: names are filled in before sorting, since a list can be
  // sorted by name, and the stripes come last because they go by row position.
  void load() {
    FREE(Invoices);
    CLEAR(ARI);
    SET(ARI.KEYCUSTOMERID);
    while (Access::get(ARINV).TryNext() == Level::Benign) {
      if (!admitted(ARI.CustomerID)) continue;
      // The row is built from the ARI record just read; only the tag has to be handed in, looked
      // up by InvoiceID. This is how tags survive the rebuilding of the list.
      Invoices.buffer() = postedInvoiceRow(invoiceTags_.count(ARI.InvoiceID) != 0);
      Invoices.ADD();
    }
    FREE(Receipts);
    CLEAR(ARR);
    SET(ARR.KEYCUSTOMERID);
    while (Access::get(ARRCPT).TryNext() == Level::Benign) {
      if (!admitted(ARR.CustomerID)) continue;
      Receipts.buffer() = postedReceiptRow(receiptTags_.count(ARR.ReceiptNumber) != 0);
      Receipts.ADD();
    }
    Names.fill(Invoices);
    Names.fill(Receipts);
    QuickWindow["?SENDTO"].disable(RECORDS(Invoices) == 0);
    Sort1.Reapply();
    Sort2.Reapply();
    stripeRows(Invoices);
    stripeRows(Receipts);
    DISPLAY();
  }
  // Tags are dropped whenever the range may have changed. The run works from the tag sets and not
  // from the visible rows, so a tag kept on a row now filtered out would be processed unseen.
  void rangeChanged() {
    invoiceTags_.clear();
    receiptTags_.clear();
    for (const char* id : {"?FIRSTCUST:PROMPT", "?FIRSTCUST", "?CALLLOOKUP", "?LASTCUST:PROMPT", "?LASTCUST", "?CALLLOOKUP:2"})
      QuickWindow[id].disable(CustFilter == 0);
    load();
  }
  // Opens the customer list for selection, with the ARC buffer carrying the current number in and
  // the chosen one out. If nothing is chosen, value keeps what it had.
  bool lookUp(Long& value) {
    CLEAR(ARC);
    ARC.CustomerID = value;
    GLOBALREQUEST = SelectRecord;
    openProcedure("BrowseARCust");
    if (GLOBALRESPONSE != RequestCompleted) return false;
    value = ARC.CustomerID;
    return true;
  }
  // The lists are loaded for the typed number at once. The customer is then checked only when this
  // field alone was accepted and is not 0, so accepting the whole window opens no lookup.
  void acceptCustomer(Long& value, const char* field, bool all) {
    rangeChanged();
    if (all || value == 0) return;
    CLEAR(ARC);
    ARC.CustomerID = value;
    // The lookup opens only if the number is not on file. If the user leaves it without choosing,
    // the cursor returns to the field; otherwise the lists are loaded again, now for the chosen
    // customer.
    if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign && !lookUp(value)) {
      SELECT(field);
      return;
    }
    rangeChanged();
  }
  void toggle(bool invoices) {
    const int row = CHOICE(invoices ? "?BROWSE:1" : "?BROWSE:2");
    if (invoices) {
      // CHOICE gives 0 when no row is selected, as in an empty list, and entry must not be asked
      // for such a row.
      if (row < 1 || row > RECORDS(Invoices)) return;
      const Long id = Invoices.entry(row).InvoiceID;
      // erase returns how many it removed, so 0 means the invoice was not tagged and it is tagged
      // now. One call serves both directions.
      if (!invoiceTags_.erase(id)) invoiceTags_.insert(id);
    } else {
      if (row < 1 || row > RECORDS(Receipts)) return;
      const Long id = Receipts.entry(row).ReceiptNumber;
      if (!receiptTags_.erase(id)) receiptTags_.insert(id);
    }
    load();
    // load has emptied and refilled the queue, so the selection is put back on the row the user
    // was on.
    QuickWindow[invoices ? "?BROWSE:1" : "?BROWSE:2"].setSelected(row);
  }
  // The checks go from cheap to final: something tagged, the right to post, then the confirmation.
  // Nothing is changed before all three have passed.
  void run(bool invoices) {
    std::set<Long>& tags = invoices ? invoiceTags_ : receiptTags_;
    const std::string what = invoices ? "invoices" : "receipts";
    if (tags.empty()) {
      MESSAGE("No " + what + " have been tagged for processing.", invoices ? "No Invoices Tagged" : "No Receipts Tagged");
      return;
    }
    // Undoing posted reconciliations is a posting of its own.
    if (!userMay(&USERFILE_Rec::PostARReceipts, "post Accounts Receivable Receipts")) return;
    BEEP(SOUND::SystemExclamation);
    // MESSAGE returns the position of the button, and No stands first, so only 2 goes ahead.
    if (MESSAGE("This will PERMANENTLY unreconcile the tagged " + what +
                    ".  |If you continue with this process, you will be need to |use the 'Reconcile Posted Receipts' "
                    "button to apply |posted receipts to posted invoices for the " +
                    what + " |in question.||Are you certain you wish to continue?",
                "Confirm Unreconcile Process", ICON::Exclamation, "&No|&Yes") != 2)
      return;
    // A copy in ascending order of number. The set itself stays untouched until the work has
    // succeeded, so after a failure the rows are still tagged.
    const std::vector<Long> ids(tags.begin(), tags.end());
    Window& w = QuickWindow;
    const auto showProgress = [&w](bool on) {
      w["?PERCENTCOMPLETE"].progress(0).hide(!on);
      w["?PERCENTCOMPLETE:2"].text("").hide(!on);
    };
    // Whole percent, rounded down: 3 of 8 gives 37. A total of 0 gives 0 instead of a division by
    // zero. DISPLAY is needed because the window's own event handling waits while the work runs.
    const UnreconcileStep step = [&w](std::size_t done, std::size_t total) {
      const int percent = total ? static_cast<int>(done * 100 / total) : 0;
      w["?PERCENTCOMPLETE"].progress(percent);
      w["?PERCENTCOMPLETE:2"].text(std::to_string(percent) + "% Completed");
      DISPLAY();
    };
    showProgress(true);
    const bool ok = invoices ? unreconcileInvoices(ids, step) : unreconcileReceipts(ids, step);
    showProgress(false);
    if (!ok) {
      MESSAGE(std::string(CLIP(ERROR())) + (invoices ? " Saving ARInv Record" : " Deleting ARInvRec Record"));
      return;
    }
    tags.clear();
    // The tags must be cleared before this, or the rebuilt rows would be marked again.
    load();
    MESSAGE(invoices ? "Tagged invoices have been disconnected from|posted receipts."
                     : "Tagged receipts have been disconnected from|posted invoices.",
            "Process Complete", ICON::Tick);
  }

  // InvoiceID and ReceiptNumber values, not row positions, which change with every sort and
  // filter.
  std::set<Long> invoiceTags_, receiptTags_;
  CustomerNames Names;
  Byte CustFilter = 0;
  Long FirstCust = 0, LastCust = 0;
  Queue<InvoiceRow> Invoices;
  Queue<ReceiptRow> Receipts;
  // Refers to the queue declared above it, so the queues have to stay ahead of the lists.
  QueueList<InvoiceRow> InvoiceList{Invoices,
                                    {
                                        ar::TagColumn(&InvoiceRow::TagStr),
                                        ar::Column(&InvoiceRow::CustomerID, "Cust ID", 30).right().pic("@n5").resize().named("ARI:CustomerID"),
                                        ar::Column(&InvoiceRow::Name, "Name", 110).resize().named("ARC:CustomerName"),
                                        ar::Column(&InvoiceRow::InvoiceNo, "Invoice No.", 50).pic("@s10").resize().named("ARI:InvoiceNo"),
                                        ar::Column(&InvoiceRow::InvoiceDate, "Date", 45).pic("@d01b").resize().named("ARI:InvoiceDate"),
                                        ar::Column(&InvoiceRow::Amount, "Amount", 60).right().pic("@n-15.2").resize().named("ARI:Amount"),
                                        ar::Column(&InvoiceRow::JobID, "Job ID", 45).resize().named("ARI:JobID"),
                                        ar::Column(&InvoiceRow::InvoiceID, "Reference", 40).right().pic("@n7").resize().named("ARI:InvoiceID"),
                                    }};
  QueueList<ReceiptRow> ReceiptList{Receipts,
                                    {
                                        ar::TagColumn(&ReceiptRow::TagStr),
                                        ar::Column(&ReceiptRow::CustomerID, "Cust ID", 30).right().pic("@n5").resize().named("ARR:CustomerID"),
                                        ar::Column(&ReceiptRow::Name, "Name", 110).resize().named("ARC:CustomerName"),
                                        ar::Column(&ReceiptRow::DepositRef, "Deposit Ref", 45).pic("@s8").resize().named("ARR:DepositRef"),
                                        ar::Column(&ReceiptRow::ReceiptDate, "Date", 45).pic("@d01b").resize().named("ARR:ReceiptDate"),
                                        ar::Column(&ReceiptRow::Amount, "Amount", 60).right().pic("@n-15.2").resize().named("ARR:Amount"),
                                        ar::Column(&ReceiptRow::JobID, "Job ID", 45).resize().named("ARR:JobID"),
                                        ar::Column(&ReceiptRow::ReceiptNumber, "Reference", 50).right().pic("@n13").resize().named("ARR:ReceiptNumber"),
                                    }};
  ar::QueueSortHeader<InvoiceRow> Sort1;
  ar::QueueSortHeader<ReceiptRow> Sort2;
  Window QuickWindow{"P67$QUICKWINDOW", "Unreconcile Posted Receipts from Posted Invoices"};

  // Connects the window's events to the methods of the enclosing object through p. Its instance is
  // the last member, so everything p refers to has been built before it.
  struct ThisWindowClass : ProcedureWindow {
    UnreconcileWindow& p;
    explicit ThisWindowClass(UnreconcileWindow& proc) : ProcedureWindow(proc.QuickWindow, "Unreconcile"), p(proc) {
      accesses({ARINV, ARRCPT, ARINVREC, ARCUST, USERFILE});
      helpTopic("html/AR_Receipt_Entry.htm#ar_receipts_unreconcile_receipts");
      onAccepted("?CUSTFILTER", [this] { p.rangeChanged(); });
      onAccepted("?FIRSTCUST", [this] { p.acceptCustomer(p.FirstCust, "?FIRSTCUST", AcceptingAll()); });
      onAccepted("?LASTCUST", [this] { p.acceptCustomer(p.LastCust, "?LASTCUST", AcceptingAll()); });
      for (const bool first : {true, false}) {
        onAccepted(first ? "?CALLLOOKUP" : "?CALLLOOKUP:2", [this, first] {
          // Brings what is typed on the screen into the variables first, so that the lookup starts
          // from the number the user sees.
          UPDATE();
          p.lookUp(first ? p.FirstCust : p.LastCust);
          p.rangeChanged();
        });
      }
      onAccepted("?DASTAG", [this] { p.toggle(true); });
      onAccepted("?DASTAG:2", [this] { p.toggle(false); });
      onAccepted("?DASUNTAGALL", [this] {
        // Clears this tab's tags only; the receipts keep theirs, and the other button works the
        // same way round.
        p.invoiceTags_.clear();
        p.load();
      });
      onAccepted("?DASUNTAGALL:2", [this] {
        p.receiptTags_.clear();
        p.load();
      });
      onAccepted("?SENDTO", [this] {
        if (RECORDS(p.Invoices))
          SendListContents(p.QuickWindow["?BROWSE:1"], "Unreconcile Posted Receipts from Posted Invoices");
      });
      onAccepted("?UNRECONCILE", [this] { p.run(true); });
      onAccepted("?UNRECONCILERECEIPTS", [this] { p.run(false); });
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      onAccepted("?CLOSE", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }
    // The sort headers are bound before the first load, which reapplies them. That load comes
    // through rangeChanged, which also disables the range fields, since the filter starts switched
    // off.
    void Opened() override {
      for (const char* list : {"?BROWSE:1", "?BROWSE:2"}) {
        p.QuickWindow[list].alert(KEY::Space);
        ar::alertTagClicks(p.QuickWindow[list]);
        AutoFit.AddList(list);
      }
      p.Sort1.Bind(p.Invoices, "?BROWSE:1");
      p.Sort2.Bind(p.Receipts, "?BROWSE:2");
      p.rangeChanged();
    }
    Level Kill() override {
      p.Sort1.Kill();
      p.Sort2.Kill();
      return ProcedureWindow::Kill();
    }
    // Tag clicks are looked at first, then header sorts, then the space bar; what none of them
    // takes goes to the base class.
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      for (bool invoices : {true, false}) {
        const ar::TagClick click = ar::takeTagClick(p.QuickWindow, p.QuickWindow[invoices ? "?BROWSE:1" : "?BROWSE:2"]);
        if (click == ar::TagClick::Toggle) p.toggle(invoices);
        // A click can be taken without toggling anything. It still ends here, so the base class
        // does not see it.
        if (click != ar::TagClick::None) return Level::Notify;
      }
      if (p.Sort1.TakeEvents() || p.Sort2.TakeEvents()) {
        DISPLAY();
        return Level::Notify;
      }
      // The space bar toggles the row in the list the key came from, and is used up even if it
      // came from neither.
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Space) {
        if (ev.field == p.QuickWindow.feq("?BROWSE:1")) p.toggle(true);
        else if (ev.field == p.QuickWindow.feq("?BROWSE:2")) p.toggle(false);
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

// The object lives only as long as the window is open, so each call starts with no tags and no
// customer filter.
void Unreconcile() {
  UnreconcileWindow w;
  w();
}

}  // namespace crv::ar
