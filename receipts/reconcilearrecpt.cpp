/*
 * Shows a posted receipt beside the customer's open invoices and lets the user apply it to them
 * row by row. Opening the window collects invoice ids, and buildList filters them into rows with
 * their figures. Each row action changes a row, hands its amounts to PostedReceiptApplication as
 * that invoice's application, and recomputes what the receipt still has to give. OK is refused
 * while the rows take more than the receipt holds, and any end without a completed OK backs the
 * applications out. The record buffers ARR and ARI are shared state: readInvoice overwrites ARI,
 * so its fields belong to the invoice read last.
 */
#include "receipts/reconcilearrecpt.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/attachmentstab.h"
#include "frame/browselist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/locators.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt_fields.h"
#include "receipts/postedapplication.h"
#include "receipts/reconcilebrowse.h"
#include "receipts/updatearrecpt_apply.h"
#include "receipts/updatereceiptitem.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::AttachmentsTab;
using ar::BrowseList;
using ar::Column;
using ar::ProcedureWindow;

constexpr Color kGreen = 0x008000;
// Colour values carry blue in the high byte and red in the low one, so 0x0000FF is red, not blue.
constexpr Color kRed = 0x0000FF;
constexpr Color kSilver = 0xC0C0C0;

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;
bool zero(const Decimal& d) { return d.isZero(); }

// One invoice row of the form: what the receipt-entry dialog edits, and the row's shade.
struct Item {
  OpenInvoiceRow r;
  // Set by stripe from the row's position and read by rowColors for the background.
  Byte Even = 0;
};

// Dates are day numbers, so a plain subtraction gives the days left: an expiry five days ahead
// reads "5 Days". No expiry date, or a discount already used up (50 granted, 50 reconciled), reads
// "n/a" before the date is looked at. Pending discounts are not taken off here.
std::string expiresText(const ARINV_Rec& i) {
  const Date e = i.DiscountExpires;
  const Date t = TODAY();
  if (e <= 0 || Decimal(i.Discount) - Decimal(i.DiscountReconciled) <= Decimal(0)) return "n/a";
  if (e < t) return "Expired";
  if (e == t) return "Today";
  if (e == t + 1) return "1 Day";
  return std::to_string(e - t) + " Days";
}

// Gives 1 when this receipt has put nothing on the invoice, 2 when it has and something remains, 3
// when nothing remains. With 40 received and 60 remaining the answer is 2. A discount or retention
// alone counts as applied, while payments from earlier receipts do not raise the status.
Byte statusOf(const OpenInvoiceRow& q) {
  if (zero(q.TQReceivedAmt) && zero(q.TQDiscRetReceived)) return 1;
  return zero(q.TQRemainingAmount) ? 3 : 2;
}

// The window with the state behind it. Members are built in declaration order, and the later ones
// (the list, the browse, the window handler) hold references to earlier ones, so moving a
// declaration can hand out a reference to something not yet built.
class PostedReceiptForm {
 public:
  // Lays out the controls and binds them to ARR's fields and the form's own members, so the screen
  // follows those variables whenever it is displayed.
  PostedReceiptForm() : app(ARR) {
    InvoiceList.shade([this](const Item& it) { return rowColors(it); });
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 540, 350).icon("Ar.ico").resizable();
    w.within(w.group("?CustomerGroup", "Customer Information").at(4, 2, 532, 24), [&] {
      w.prompt("?EnteredCustomer:Prompt", "Customer #").at(8, 12);
      w.entry("?ENTEREDCUSTOMER", EnteredCustomer, "@s10").at(50, 12, 45, 10);
      w.button("?CallLookup", "...").at(97, 11, 12, 12);
      w.entry("?LOCALCUSTOMER", LocalCustomer, "@s40").at(112, 12, 200, 10);
      w.button("?More", "More...").at(316, 11, 40, 12);
    });
    w.within(w.group("?ReceiptGroup", "Receipt Information").at(4, 28, 532, 50), [&] {
      w.prompt("?ARR:DepositRef:Prompt", "Deposit Ref.").at(8, 38);
      w.entry("?ARR:DepositRef", ARR.DepositRef, "@s15").at(60, 38, 70, 10);
      w.prompt("?ARR:GLAccount:Prompt", "Checking Account").at(140, 38);
      w.entry("?ARR:GLAccount", ARR.GLAccount, "@s12").at(205, 38, 60, 10);
      w.prompt("?ARR:ReceiptDate:Prompt", "Receipt Date").at(275, 38);
      w.entry("?ARR:ReceiptDate", ARR.ReceiptDate, "@d1").at(325, 38, 55, 10);
      w.prompt("?ARR:CheckNumber:Prompt", "Check Number").at(390, 38);
      w.entry("?ARR:CheckNumber", ARR.CheckNumber, "@s15").at(445, 38, 70, 10);
      w.check("?ARR:ProgressBillingReceipt", "Job Billing Receipt", ARR.ProgressBillingReceipt).at(8, 52);
      w.prompt("?ARR:JobID:Prompt", "Job ID").at(100, 52);
      w.entry("?ARR:JobID", ARR.JobID, "@s10").at(130, 52, 50, 10).readOnly();
      w.prompt("?ARR:ARAccount:Prompt", "AR Account").at(200, 52);
      w.entry("?ARR:ARAccount", ARR.ARAccount, "@s12").at(245, 52, 60, 10).readOnly();
      w.prompt("?ARR:Amount:Prompt", "Amount Received").at(8, 64);
      w.entry("?ARR:Amount", ARR.Amount, "@n-19.2").at(70, 64, 70, 10);
      // Discount and retention share this place on the screen. setTitles hides one pair and shows
      // the other according to the kind of receipt.
      w.prompt("?ARR:DiscountTaken:Prompt", "Discount Taken").at(160, 64);
      w.entry("?ARR:DiscountTaken", ARR.DiscountTaken, "@n-19.2").at(220, 64, 60, 10);
      w.prompt("?ARR:RetentionPaid:Prompt", "Retention Payment").at(160, 64);
      w.entry("?ARR:RetentionPaid", ARR.RetentionPaid, "@n-19.2").at(230, 64, 60, 10);
    });
    w.within(w.sheet("?Sheet1").at(4, 80, 532, 244), [&] {
      w.within(w.tab("?Tab:1", "Reconciliation Information"), [&] {
        w.list("?InvoiceList")
            .at(8, 96, 524, 150)
            .from(InvoiceList.source())
            .columns(InvoiceList.formats());
        w.prompt("?InvoiceLocator:Prompt", "Invoice Number Search").at(8, 250);
        w.entry("?INVOICELOCATOR", InvoiceLocator, "@s20").at(90, 250, 70, 10);
        w.button("?ChangePayment", "Manually &Change Payment Data").at(170, 248, 118, 14);
        w.prompt("?NotYet:Prompt", "Not Yet Reconciled:").at(300, 250);
        w.string("?AMOUNTNOTYETRECONCILED", AmountNotYet, "@n-19.2").at(370, 250, 70, 10);
        w.string("?DISCOUNTNOTYETRECONCILED", DiscountNotYet, "@n-19.2").at(445, 250, 70, 10);
        w.string("?LOC:FILTERDESCRIPTION", FilterDescription, "@s200").at(8, 266, 520, 10);
        w.button("?Unreconcile", "&Unreconcile").at(8, 280, 50, 14);
        w.button("?ViewDetails", "&View Details").at(62, 280, 55, 14);
        w.button("?Reconcile", "&Reconcile").at(121, 280, 50, 14);
        w.prompt("?Totals:Prompt", "Totals:").at(330, 282);
        w.string("?RECEIVEDTOTAL", ReceivedTotal, "@n-19.2").at(370, 282, 70, 10);
        w.string("?DISCRETTOTAL", DiscRetTotal, "@n-19.2").at(445, 282, 70, 10);
      });
      w.within(w.tab("?Tab:2", "Attachments"), [&] {
        w.list("?Browse:2").at(8, 96, 190, 190).from(AttachList.source()).columns(AttachList.formats());
        w.image("?AttachmentImage").at(204, 96, 328, 190).hide();
        w.button("?Change:2", "&Change").at(8, 292, 45, 14);
        w.button("?Insert:2", "&Insert").at(56, 292, 45, 14);
        w.button("?Delete:2", "&Delete").at(104, 292, 45, 14);
      });
    });
    w.button("?OK", "OK").at(380, 330, 45, 14).def();
    w.button("?Cancel", "Cancel").at(430, 330, 45, 14);
    w.button("?Help", "Help").at(480, 330, 45, 14);
  }

  // The caller learns how the dialog ended from GLOBALRESPONSE.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Read from ARR on each call, so a change of the check box takes effect at once. It decides
  // which invoices are listed and whether the second amount of a row means retention or discount.
  bool jobBilling() const { return ARR.ProgressBillingReceipt != 0; }

  // Greys the rows posted to another AR account, selected or not. These are the rows
  // accountMatches refuses to change.
  CellColors rowColors(const Item& it) const {
    CellColors c;
    if (key(it.r.TQARAccount.str()) != key(ARR.ARAccount.str())) c.fg = c.selFg = kSilver;
    if (it.Even) c.bg = COLOR::BtnFace;
    return c;
  }

  // ---- the list ------------------------------------------------------------------------------
  bool readInvoice(Long id) {
    // Clearing first keeps the previous invoice's figures from standing in the shared buffer when
    // the fetch fails. Callers must test the result before they use ARI.
    CLEAR(ARI);
    ARI.InvoiceID = id;
    return Access::get(ARINV).TryFetch(ARI.KEYINVOICEID) == Level::Benign;
  }

  // Rebuilds the rows from the invoices themselves, so amounts already recorded for this receipt
  // come back with them. It can be run again whenever the filter changes.
  void buildList() {
    FREE(Items);
    for (Long id : OpenInvoiceIds) {
      // An invoice that cannot be read is reported and passed over; the rest of the list is still
      // built.
      if (!readInvoice(id)) {
        MESSAGE(std::string(CLIP(ERROR())) + " Getting ARInv");
        continue;
      }
      const ARINV_Rec& i = ARI;
      const bool held = i.CurrentReceipt == ARR.ReceiptNumber;
      // CurrentReceipt has room for one receipt number, 0 meaning none. An invoice pending on
      // another receipt is left out, as applying this one would take it over.
      if (i.CurrentReceipt != 0 && !held) continue;
      // What is open and whether the invoice is paid: the one rule, the pending amounts of the
      // receipt that holds it counted in the columns.
      if (invoicePaid(i)) continue;
      // A job billing receipt takes job invoices without a discount, and just those of its own job
      // when it names one. An ordinary receipt takes invoices without a job, and also job invoices
      // that carry a discount.
      if (jobBilling()) {
        if (i.JobID.blank() || !zero(i.Discount)) continue;
        if (!ARR.JobID.blank() && key(ARR.JobID.str()) != key(i.JobID.str())) continue;
      } else if (!i.JobID.blank() && zero(i.Discount)) {
        continue;
      }
      const OpenFigures open = openFiguresOf(i, true);
      Item& it = Items.buffer();
      // The queue has one working buffer for all rows, so it is emptied here; otherwise fields not
      // set below would carry over from the row before.
      it = Item{};
      OpenInvoiceRow& q = it.r;
      q.TQInvoiceID = i.InvoiceID;
      q.TQInvoiceNo = std::string(i.InvoiceNo.clip()).substr(0, 10);
      q.TQJobID = i.JobID;
      q.TQDueDate = i.DueDate;
      q.TQARAccount = i.ARAccount;
      // Figures left on an invoice no receipt holds belong to nobody.
      q.TQReceivedAmt = held ? Decimal(i.ReceivedThisReceipt) : Decimal(0);
      q.TQDiscRetReceived = held ? Decimal(i.DiscRetThisReceipt) : Decimal(0);
      std::string no = CLIP(q.TQInvoiceNo.str());
      // Zeros on the left make text order agree with number order: "950" becomes "0000000950" and
      // sorts before "0000001200", while the bare texts would sort the other way round.
      q.TQSortKey = std::string(no.size() < 10 ? 10 - no.size() : 0, '0') + no;
      if (jobBilling()) {
        // Retention has its own column on job billings, so the original amount is shown net: 1000
        // billed with 100 retention reads 900.
        q.TQOriginalAmt = Decimal(i.Amount) - Decimal(i.Retention);
        q.TQRemainingAmount = open.amount;
        q.TQDiscountAmt = open.retention;
        q.TQDiscountExpires = "";
      } else {
        q.TQOriginalAmt = i.Amount;
        q.TQRemainingAmount = open.total();
        // The discount still to be had: 50 granted, 20 reconciled and 10 pending leave 20.
        q.TQDiscountAmt = Decimal(i.Discount) - Decimal(i.DiscountReconciled) - Decimal(i.PendingDiscounts);
        q.TQDiscountExpires = expiresText(i);
      }
      q.TQStatus = statusOf(q);
      Items.ADD();
    }
    // The totals are sums over the rows, so they wait until the rows are complete. The sort comes
    // before the selection below because it moves rows and selects the first one itself.
    recompute();
    colourNotYet();
    sortStep();
    // Starts on the first row this receipt has already put something on, or else on the first row.
    // An empty list leaves 0 and selects nothing.
    int at = RECORDS(Items) ? 1 : 0;
    for (int n = 1; n <= RECORDS(Items); ++n) {
      if (Items.entry(n).r.TQStatus > 1) {
        at = n;
        break;
      }
    }
    if (at) QuickWindow["?InvoiceList"].setSelected(at);
  }

  // Shading goes by position, not by invoice, so it has to be redone whenever the order changes.
  void stripe() {
    for (int n = 1; n <= RECORDS(Items); ++n) Items.entry(n).Even = n % 2 == 0 ? 1 : 0;
  }

  // The header sort: columns 2 (invoice number), 3 (job) and 4 (due date); a click on a
  // header sorted ascending turns it over; Shift+click is always the invoice-number order.
  void sortStep() {
    static const char* const names[] = {"Invoice #", "Job ID", "Due Date"};
    Control& list = QuickWindow["?InvoiceList"];
    // Until a header is clicked the rows stay in the order of the collected ids and just need
    // their stripes.
    if (SortAction == 0) {
      stripe();
      return;
    }
    int column = SortAction == 2 ? 2 : SortColumn;
    const std::string header = list.column(column).header;
    // The mark in the header text is also the memory of the direction. A plain click on "Due
    // Date[+]" sorts descending and leaves "[-]", and the next click finds no "[+]" and sorts
    // ascending again. Changing the header texts elsewhere would break this.
    const bool descending = SortAction == 1 && header == std::string(names[column - 2]) + "[+]";
    std::vector<Item> rows(Items.begin(), Items.end());
    // A stable sort keeps rows with equal keys in the order they had, in both directions. Sorting
    // by invoice number and then by job leaves the invoices of each job in number order.
    std::stable_sort(rows.begin(), rows.end(), [&](const Item& a, const Item& b) {
      int c = 0;
      if (column == 2) c = a.r.TQSortKey.str().compare(b.r.TQSortKey.str());
      else if (column == 3) c = a.r.TQJobID.str().compare(b.r.TQJobID.str());
      else c = a.r.TQDueDate < b.r.TQDueDate ? -1 : a.r.TQDueDate > b.r.TQDueDate ? 1 : 0;
      return descending ? c > 0 : c < 0;
    });
    FREE(Items);
    for (const Item& r : rows) {
      Items.buffer() = r;
      Items.ADD();
    }
    // Resets the other two headers to their bare names, so one column at a time carries a mark.
    for (int c = 2; c <= 4; ++c)
      list.column(c).header = c == column ? std::string(names[c - 2]) + (descending ? "[-]" : "[+]") : names[c - 2];
    stripe();
    if (RECORDS(Items)) list.setSelected(1);
  }

  // Plain clicks outside columns 2 to 4 do nothing. A Shift+click counts on any column, since it
  // does not depend on where it lands.
  void headerClicked(int column, bool shift) {
    if (!shift && (column < 2 || column > 4)) return;
    SortAction = shift ? 2 : 1;
    SortColumn = shift ? 2 : column;
    sortStep();
    DISPLAY("?InvoiceList");
  }

  // ---- the amounts not yet reconciled --------------------------------------------------------
  void recompute() {
    Decimal rec, dr;
    for (const Item& it : Items) {
      rec += Decimal(it.r.TQReceivedAmt);
      dr += Decimal(it.r.TQDiscRetReceived);
    }
    ReceivedTotal = rec;
    DiscRetTotal = dr;
    // The receipt amount includes its retention, which is tracked apart. With 1000 received, 100
    // of it retention, and rows totalling 600 cash and 40 retention, 300 cash and 60 retention are
    // left. Rows that take too much turn these figures negative.
    AmountNotYet = Decimal(ARR.Amount) - Decimal(ARR.RetentionPaid) - rec;
    DiscountNotYet = (jobBilling() ? Decimal(ARR.RetentionPaid) : Decimal(ARR.DiscountTaken)) - dr;
    // The job billing box can be changed only while the amounts not yet reconciled still equal the
    // receipt's own figures. Changing it swaps the invoices listed and the meaning of the second
    // amount, which rows already applied could not follow.
    const bool nothing = jobBilling() ? (Decimal(AmountNotYet) == Decimal(ARR.Amount) - Decimal(ARR.RetentionPaid) &&
                                         Decimal(DiscountNotYet) == Decimal(ARR.RetentionPaid))
                                      : (Decimal(AmountNotYet) == Decimal(ARR.Amount) &&
                                         Decimal(DiscountNotYet) == Decimal(ARR.DiscountTaken));
    QuickWindow["?ARR:ProgressBillingReceipt"].disable(!nothing);
  }
  // What the form applies stays within the money the receipt holds: its side is what it still
  // holds, or the receipt's own amount once all of that is applied. The retention of a job
  // billing receipt is part of its money; the discount an ordinary one takes is the invoice's
  // own, earned by its terms whatever the receipt recorded, and bounds nothing here.
  bool withinReceipt() {
    // Brought up to date first, so the test sees the rows as they are now.
    recompute();
    ReceiptFigures f;
    f.amountNotYetReconciled = AmountNotYet;
    f.discountNotYetReconciled = jobBilling() ? Decimal(DiscountNotYet) : Decimal(0);
    // A receipt of 500 whose working amount is 0 is measured against its saved 500.
    const Decimal side = WorkingAmounts && Decimal(ARR.Amount).isZero() ? SavedAmount : Decimal(ARR.Amount);
    return reconciledWithinReceipt(side, f);
  }
  // Green means something is left to apply, red that the rows take more than there is; an exact
  // zero goes back to the default colour.
  void colourNotYet() {
    auto colour = [&](const char* id, const Decimal& d) {
      const Color c = d > Decimal(0) ? kGreen : d < Decimal(0) ? kRed : COLOR::None;
      QuickWindow[id].setProp(PROP::FontColor, c);
    };
    colour("?AMOUNTNOTYETRECONCILED", AmountNotYet);
    colour("?DISCOUNTNOTYETRECONCILED", DiscountNotYet);
  }

  // ---- row actions -----------------------------------------------------------------------------
  int selectedRow() {
    // Queue rows count from 1, so 0 can stand for "no row" and callers test the result as a
    // condition.
    const int row = CHOICE("?InvoiceList");
    return row >= 1 && row <= RECORDS(Items) ? row : 0;
  }
  // Accounts are compared without regard to case and surrounding blanks. On a mismatch the user is
  // told which account the invoice needs, and the caller must leave the row alone.
  bool accountMatches(const OpenInvoiceRow& q) {
    if (key(q.TQARAccount.str()) == key(ARR.ARAccount.str())) return true;
    MESSAGE("This invoice was posted to a different AR Account|than the current receipt. It can only be "
            "reconciled|with a receipt posted to account " +
                CLIP(q.TQARAccount.str()) + ".",
            "AR Account Mismatch", ICON::Information);
    return false;
  }
  // Writes the row's amounts as the invoice's application by this receipt.
  void recordRow(int row, bool clearWriteOff) {
    // Reads the row from the queue, not from the working buffer, so a changed row must be PUT back
    // before this is called. The row's whole amounts are passed, not the difference; an
    // unreconciled row is handed over as 0 and 0.
    const OpenInvoiceRow& q = Items.entry(row).r;
    app.record(q.TQInvoiceID, Decimal(q.TQReceivedAmt), Decimal(q.TQDiscRetReceived), clearWriteOff);
  }

  // Applies the row in full. An invoice with 1000 remaining and an unexpired discount of 20 gets
  // 980 cash and 20 discount. A row that already holds amounts is left as it is. The receipt's own
  // balance is not looked at here; the check at OK covers that.
  void reconcile(int row) {
    Items.GET(row);
    OpenInvoiceRow& q = Items.buffer().r;
    if (!accountMatches(q)) return;
    if (!zero(q.TQReceivedAmt) || !zero(q.TQDiscRetReceived)) return;
    // The discount and its expiry date are taken from ARI below, so this invoice has to be the one
    // in the buffer.
    if (!readInvoice(q.TQInvoiceID)) return;
    // On a job billing row the remaining amount excludes retention, which is therefore not
    // collected here; it stays open in its own column.
    q.TQReceivedAmt = q.TQRemainingAmount;
    q.TQRemainingAmount = 0;
    const Decimal openDiscount = Decimal(ARI.Discount) - Decimal(ARI.DiscountReconciled);
    // A discount expiring today can still be taken. One without an expiry date cannot, since 0
    // lies before today. Rows with a job take none here.
    if (q.TQJobID.blank() && !zero(q.TQDiscountAmt) && ARI.DiscountExpires >= TODAY() && !zero(openDiscount)) {
      // The discount taken settles its part of the invoice: the cash is what is left.
      q.TQDiscRetReceived = openDiscount;
      q.TQReceivedAmt = Decimal(q.TQReceivedAmt) - openDiscount;
    }
    // When nothing was open there is nothing applied either, and the status stays as it was.
    if (!zero(q.TQReceivedAmt) || !zero(q.TQDiscRetReceived)) q.TQStatus = 3;
    Items.PUT();
    recordRow(row, true);
  }

  // Takes the row's amounts off again and records zeros for the invoice. A row without amounts is
  // left untouched, so repeating it adds nothing twice.
  void unreconcile(int row) {
    Items.GET(row);
    OpenInvoiceRow& q = Items.buffer().r;
    if (!accountMatches(q)) return;
    if (zero(q.TQReceivedAmt) && zero(q.TQDiscRetReceived)) return;
    q.TQRemainingAmount = Decimal(q.TQRemainingAmount) + Decimal(q.TQReceivedAmt);
    q.TQReceivedAmt = 0;
    // The second amount goes back to its own column for job rows and job billing receipts.
    // Elsewhere the discount had settled part of the invoice, so it returns to the remaining
    // amount: 0 + 980 + 20 = 1000.
    if (!q.TQJobID.blank() || jobBilling()) q.TQDiscountAmt = Decimal(q.TQDiscountAmt) + Decimal(q.TQDiscRetReceived);
    else q.TQRemainingAmount = Decimal(q.TQRemainingAmount) + Decimal(q.TQDiscRetReceived);
    q.TQDiscRetReceived = 0;
    q.TQStatus = 1;
    Items.PUT();
    recordRow(row, true);
  }

  void afterChange() {
    recompute();
    DISPLAY();
  }

  // Opens the payment dialog on the selected row and then on each following one, until the last
  // row is done or the dialog sets ReconcileStop to 1. Each changed row is recorded before the
  // next is shown.
  void changePayment() {
    int row = selectedRow();
    if (!row) return;
    if (!accountMatches(Items.entry(row).r)) return;
    // The dialog edits the shared row buffer of the receipt forms: it holds this form's row
    // only for the call.
    const OpenInvoiceRow keep = OpenInvoiceQueue.buffer();
    const Decimal keepNotYet = AmountNotYetReconciled;
    ReconcileStop = 0;
    while (row >= 1 && row <= RECORDS(Items)) {
      OpenInvoiceQueue.buffer() = Items.entry(row).r;
      // Cleared for each row, so that a 1 left by the previous row is not taken as a change to
      // this one.
      ItemChanged = 0;
      RetentionMode = ARR.ProgressBillingReceipt;
      // The flag is shared, so it is up just for the call. The write-off is also zeroed when the
      // row comes back.
      NoWriteOff = 1;
      // Refreshed by recompute after each changed row, so the dialog is given what is left after
      // the rows before it.
      AmountNotYetReconciled = AmountNotYet;
      openProcedure("UpdateReceiptItem");
      NoWriteOff = 0;
      if (ItemChanged == 1) {
        Items.GET(row);
        Items.buffer().r = OpenInvoiceQueue.buffer();
        Items.buffer().r.TQWriteOff = 0;
        // Worked out again because the dialog may have applied a part, the whole or nothing.
        Items.buffer().r.TQStatus = statusOf(Items.buffer().r);
        Items.PUT();
        recordRow(row, false);
        recompute();
      }
      if (row == RECORDS(Items) || ReconcileStop == 1) break;
      ++row;
      QuickWindow["?InvoiceList"].setSelected(row);
    }
    // Hands the shared buffer and amount back as they were found, for whichever form had them in
    // use.
    OpenInvoiceQueue.buffer() = keep;
    AmountNotYetReconciled = keepNotYet;
    afterChange();
  }

  // Reads the invoice into ARI before the view opens; an unreadable one opens nothing. The account
  // is not checked, as no amount is changed here.
  void viewDetails() {
    const int row = selectedRow();
    if (!row || !readInvoice(Items.entry(row).r.TQInvoiceID)) return;
    openProcedure("OVVIEWARINV");
  }

  // Finds the first row, in the order shown, whose number begins with the text typed, whatever its
  // case: "12" finds "1205". Focus goes back to the search field either way, and a miss leaves the
  // selection where it was.
  void search() {
    const std::string wanted = UPPER(CLIP(InvoiceLocator.str()));
    for (int n = 1; n <= RECORDS(Items); ++n) {
      if (UPPER(CLIP(Items.entry(n).r.TQInvoiceNo.str())).rfind(wanted, 0) == 0) {
        QuickWindow["?InvoiceList"].setSelected(n);
        DISPLAY("?InvoiceList");
        SELECT("?INVOICELOCATOR");
        return;
      }
    }
    MESSAGE("Invoice number " + CLIP(InvoiceLocator.str()) + " not found.", "Invoice Not Found", ICON::Information);
    SELECT("?INVOICELOCATOR");
  }

  void readCustomer() {
    CLEAR(ARC);
    ARC.CustomerID = ARR.CustomerID;
    // A missing customer leaves blank fields instead of whatever a failed fetch might have left in
    // the shared buffer.
    if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) CLEAR(ARC);
    LocalCustomer = ARC.CustomerName.clip();
  }

  void more() {
    readCustomer();
    // Adds a line for the second address just when there is one, and narrows the gap after "Fax:"
    // in that case.
    const bool second = !ARC.Address2.blank();
    std::string text = CLIP(ARC.CustomerName.str()) + "|" + CLIP(ARC.Address.str()) + "|";
    if (second) text += CLIP(ARC.Address2.str()) + "|";
    text += CLIP(ARC.City.str()) + ", " + CLIP(ARC.State.str()) + "  " + CLIP(ARC.Zip.str()) + "||Phone: " +
            CLIP(ARC.Phone.str()) + (second ? "|Fax:   " : "|Fax:      ") + CLIP(ARC.Fax.str());
    MESSAGE(text, "Additional Customer Info");
  }

  // Keeps headings in step with what buildList puts in the columns: column 8 has no expiry to show
  // for job billings, and column 10 is retention instead of discount. A change to one method
  // usually needs the other.
  void setTitles() {
    Control& list = QuickWindow["?InvoiceList"];
    const bool job = jobBilling();
    list.groupHeader(1, job ? "Net Invoice Amount" : "Invoice Amount");
    list.groupHeader(2, job ? "Retention" : "Discount");
    list.column(8).header = job ? "" : "Expires";
    list.groupHeader(3, "Payment Data");
    list.column(10).header = job ? "Ret. Received" : "Disc Taken";
    QuickWindow["?ARR:RetentionPaid"].hide(!job);
    QuickWindow["?ARR:RetentionPaid:Prompt"].hide(!job);
    QuickWindow["?ARR:DiscountTaken"].hide(job);
    QuickWindow["?ARR:DiscountTaken:Prompt"].hide(job);
  }

  void jobBillingChanged() {
    MESSAGE("Please be aware that changing this check box will|adversely affect the balance between the Received |to "
            "Date amount in the Job Header and the total |amount of receipts applied to the job.||If you wish to keep "
            "this balance after changing this|check box, you must manually adjust the Received to |Date balance figure "
            "in the Job Setup window on the |General tab.",
            "Changing This Box Will Upset Balance", ICON::Information);
    // The application object and the headings learn the new kind before the list is rebuilt,
    // because the rebuild filters and fills the rows by it. The ids collected at opening are used
    // again.
    app.setJobBilling(jobBilling());
    setTitles();
    buildList();
    DISPLAY();
  }

  // ---- attachments ---------------------------------------------------------------------------
  void insertAttachments(const std::vector<std::string>* dropped) {
    // The attachment's description names the customer, so the customer is read first. Files
    // dropped on the window arrive in the list; the Insert button passes null.
    readCustomer();
    Attachments.Insert(QuickWindow, BRW2, ARR.ReceiptNumber,
                       "Receipt from Customer (" + std::to_string(ARR.CustomerID) + ") " + CLIP(ARC.CustomerName.str()),
                       dropped);
  }

  // ---- state -----------------------------------------------------------------------------------
  PostedReceiptApplication app;
  // Collected once when the window opens; buildList picks from it by the kind of receipt.
  std::vector<Long> OpenInvoiceIds;
  Queue<Item> Items;
  // The first column shows how far the invoice is paid by its icon alone.
  QueueList<Item> InvoiceList{
      Items,
      {
          ar::Computed<Item>("", 12, [](const Item&) { return Value(std::string()); }).icon([](const Item& it) {
            return it.r.TQStatus == 3 ? std::string("~Full.ico") : it.r.TQStatus == 2 ? "~Partial.ico" : "~Checkoff.ico";
          }),
          ar::Column(&Item::r, &OpenInvoiceRow::TQInvoiceNo, "Invoice #", 50),
          ar::Column(&Item::r, &OpenInvoiceRow::TQJobID, "Job ID", 45),
          ar::Column(&Item::r, &OpenInvoiceRow::TQDueDate, "Due Date", 45).pic("@d1b"),
          ar::Column(&Item::r, &OpenInvoiceRow::TQOriginalAmt, "Original", 55).right().pic("@n-19.2").inGroup(1),
          ar::Column(&Item::r, &OpenInvoiceRow::TQRemainingAmount, "Remaining", 55).right().pic("@n-19.2").inGroup(1),
          ar::Column(&Item::r, &OpenInvoiceRow::TQDiscountAmt, "Amount", 50).right().pic("@n-19.2").inGroup(2),
          ar::Column(&Item::r, &OpenInvoiceRow::TQDiscountExpires, "Expires", 40).inGroup(2),
          ar::Column(&Item::r, &OpenInvoiceRow::TQReceivedAmt, "Received", 55).right().pic("@n-19.2").inGroup(3),
          ar::Column(&Item::r, &OpenInvoiceRow::TQDiscRetReceived, "Disc Taken", 50).right().pic("@n-19.2").inGroup(3),
      }};
  // The receipt's own figures, held here while ARR carries the working amounts, and put back
  // before the record is saved.
  Decimal SavedAmount, SavedRetention, SavedDiscount;
  // Tells Kill whether the applications stay. It starts false, so closing the window by any other
  // way gives them back.
  bool ApplicationsKept = false;
  // True when SetUp has replaced ARR's amounts with the open ones of the reconcile list.
  bool WorkingAmounts = false;
  Str<10> EnteredCustomer;
  Str<40> LocalCustomer;
  Str<20> InvoiceLocator;
  Str<200> FilterDescription;
  Dec<15, 2> AmountNotYet, DiscountNotYet, ReceivedTotal, DiscRetTotal;
  int SortAction = 0;  // 0 none yet, 1 a click, 2 a Shift+click
  int SortColumn = 0;

  BrowseList AttachList{"?Browse:2",
                        {
                            Column(IMG.Caption, "Caption", 130).pic("@s50").withColors(),
                            Column(IMG.ImageType, "Type", 40).pic("@s10").withColors(),
                        }};
  db::View AttachView{IMAGES};
  abc::EntryLocatorClass AttachLocator;
  AttachmentsTab Attachments{{"ARRcpt", "receipt"}, "?AttachmentImage"};

  Window QuickWindow{"P108$QUICKWINDOW", "Changing a Receipt"};

  struct AttachBrowse : abc::BrowseClass {
    PostedReceiptForm& p;
    explicit AttachBrowse(PostedReceiptForm& f) : p(f) {}
    void ResetQueue(abc::ResetMode mode) override {
      // Set before each fill of the list, so the rows are fetched with the owner type in place.
      p.Attachments.Type = p.Attachments.Owner().type;
      abc::BrowseClass::ResetQueue(mode);
    }
    void TakePageLoaded() override {
      abc::BrowseClass::TakePageLoaded();
      p.AttachList.stripe();
    }
    Level TakeNewSelection() override {
      // The base class moves to the new row first, so the preview is drawn for that row and not
      // the one before.
      const Level rv = abc::BrowseClass::TakeNewSelection();
      p.Attachments.ShowPreview(p.QuickWindow, *this);
      return rv;
    }
  } BRW2{*this};

  // Connects the window's events to the form's methods and carries the save and close sequence. It
  // is the last member declared, so everything it reaches through the form already exists.
  struct ThisWindowClass : ProcedureWindow {
    PostedReceiptForm& p;
    explicit ThisWindowClass(PostedReceiptForm& proc) : ProcedureWindow(proc.QuickWindow, "ReconcileARRecpt"), p(proc) {
      relates({ARRCPT, ARINVREC, GLMASTER, IMAGES, JCHEADER, SYSTEMS});
      accesses({ARINV, ARCUST});
      helpTopic("html/AR_Receipt_Entry.htm#ar_insert_or_change_a_receipt");
      autoEntry({"?ARR:ARAccount", "?INVOICELOCATOR"});
      fieldNavigation({"?OK"});
      onAccepted("?Reconcile", [this] {
        if (const int row = p.selectedRow()) {
          p.reconcile(row);
          p.afterChange();
        }
      });
      onAccepted("?Unreconcile", [this] {
        if (const int row = p.selectedRow()) {
          p.unreconcile(row);
          p.afterChange();
        }
      });
      onAccepted("?ChangePayment", [this] { p.changePayment(); });
      onAccepted("?ViewDetails", [this] { p.viewDetails(); });
      onAccepted("?More", [this] { p.more(); });
      onAccepted("?INVOICELOCATOR", [this] {
        // OK accepts every field again in one pass. Without this test that pass would run the
        // search and could stop OK from finishing.
        if (AcceptingAll()) return Level::Benign;
        p.search();
        return Level::Notify;
      });
      onAccepted("?ARR:ProgressBillingReceipt", [this] {
        // The same pass must not bring up the balance warning and rebuild the list when nobody
        // touched the box.
        if (!AcceptingAll()) p.jobBillingChanged();
      });
      onAccepted("?Insert:2", [this] { p.insertAttachments(nullptr); });
      onAccepted("?Delete:2", [this] { p.Attachments.DeleteHighlighted(p.QuickWindow, p.BRW2); });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(ARRCPT));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Changing a Receipt";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // Made anew once PrimeUpdate has dealt with the record, and before the amounts are swapped
      // below, so it is built while ARR still has the receipt's own figures.
      p.app = PostedReceiptApplication(ARR);
      // In this mode the form works on what is still open: a receipt of 1000 with 700 open shows
      // 700, and the not-yet amounts are counted down from there.
      if (PostedReceiptMode == 1) {
        p.SavedAmount = ARR.Amount;
        p.SavedRetention = ARR.RetentionPaid;
        p.SavedDiscount = ARR.DiscountTaken;
        ARR.Amount = ReconcileRowAmount;
        ARR.RetentionPaid = ReconcileRowRetention;
        ARR.DiscountTaken = ReconcileRowDiscount;
        p.WorkingAmounts = true;
      }
      p.Attachments.SetUpList(p.AttachList, p.BRW2, p.AttachView, *this, ARR.ReceiptNumber, p.AttachLocator);
      p.BRW2.ChangeControl = p.QuickWindow.feq("?Change:2");
      // This number comes back in CallProcedure, where 1 opens the image form.
      p.BRW2.AskProcedure = 1;
      ownList(p.BRW2, p.AttachList, &p.AttachLocator, false);
      return Level::Benign;
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      p.Attachments.Opened(w);
      // Blank accounts are filled before the list is built, since the rows are compared with the
      // receipt's AR account.
      p.app.fillBlankAccounts();
      p.OpenInvoiceIds = p.app.openInvoiceIds();
      p.setTitles();
      p.EnteredCustomer = std::to_string(ARR.CustomerID);
      p.app.clearClosedInvoices();
      // A posted receipt's own data is shown but cannot be typed over; the work here is on its
      // applications.
      for (const char* id : {"?ENTEREDCUSTOMER", "?CallLookup", "?LOCALCUSTOMER", "?ARR:DepositRef", "?ARR:GLAccount",
                             "?ARR:ReceiptDate", "?ARR:CheckNumber", "?ARR:Amount", "?ARR:DiscountTaken",
                             "?ARR:RetentionPaid"})
        w[id].disable();
      p.readCustomer();
      std::string filter;
      if (!p.jobBilling()) filter = "List box includes only non-job invoices";
      else if (!ARR.JobID.blank()) filter = "List box includes only Job " + CLIP(ARR.JobID.str()) + " invoices";
      else filter = "List box includes only job-related invoices";
      p.FilterDescription = filter + ".";
      p.buildList();
      // Space and the right mouse button reach TakeFieldEvent as alert keys only because they are
      // registered here.
      w["?InvoiceList"].alert(KEY::Space);
      w["?InvoiceList"].alert(KEY::MouseRight);
      w.dropId("~FILE");
      DISPLAY();
    }

    // OK keeps no application beyond what the receipt holds.
    Level TakeAccepted() override {
      // Refusing here keeps the base class from seeing the OK, so nothing is saved and the window
      // stays open for the rows to be corrected.
      if (ACCEPTED() == p.QuickWindow.feq("?OK") && !AcceptingAll() && !p.withinReceipt()) return Level::Notify;
      return ProcedureWindow::TakeAccepted();
    }

    Level TakeCompleted() override {
      // The receipt row is saved with its own amounts; the applications are kept with it.
      if (p.WorkingAmounts) {
        // Without this a receipt of 1000 opened on its 700 still open would be saved as a receipt
        // of 700.
        ARR.Amount = p.SavedAmount;
        ARR.RetentionPaid = p.SavedRetention;
        ARR.DiscountTaken = p.SavedDiscount;
      }
      // Set ahead of the base call and withdrawn below if the save did not complete, so a later
      // Cancel still backs the applications out.
      p.ApplicationsKept = true;
      const Level rv = ProcedureWindow::TakeCompleted();
      if (Response != RequestCompleted) {
        // Not saved: the form stays open on its working amounts.
        p.ApplicationsKept = false;
        if (p.WorkingAmounts) {
          // The totals and the OK check read ARR, so they need the open amounts again while the
          // user carries on.
          ARR.Amount = ReconcileRowAmount;
          ARR.RetentionPaid = ReconcileRowRetention;
          ARR.DiscountTaken = ReconcileRowDiscount;
        }
      }
      return rv;
    }

    // Handles the invoice list's keys, clicks and menu, and files dropped on the window. Notify
    // marks an event as dealt with; anything else goes to the base class.
    Level TakeFieldEvent() override {
      Window& w = p.QuickWindow;
      const EventInfo& ev = w.event();
      const int list = w.feq("?InvoiceList");
      if (ev.field == list && ev.event == EVENT::AlertKey && ev.key == KEY::Space) {
        if (const int row = p.selectedRow()) {
          const OpenInvoiceRow& q = p.Items.entry(row).r;
          // Space works as a switch: a row without amounts is reconciled, one with amounts is
          // unreconciled. The selection then moves down, and from the last row back to the first,
          // so repeated presses go through the list.
          if (zero(q.TQReceivedAmt) && zero(q.TQDiscRetReceived)) p.reconcile(row);
          else p.unreconcile(row);
          p.afterChange();
          w["?InvoiceList"].setSelected(row < RECORDS(p.Items) ? row + 1 : 1);
        }
        return Level::Notify;
      }
      if (ev.field == list && ev.event == EVENT::HeaderPressed) {
        p.headerClicked(w["?InvoiceList"].prop(PROP::MouseDownField).toInt(), (KEYSTATE() & KEY::Shift) != 0);
        return Level::Notify;
      }
      if (ev.field == list && ev.event == EVENT::Accepted && ev.key == KEY::MouseLeft2) {
        p.changePayment();
        return Level::Notify;
      }
      if (ev.field == list && ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight) {
        // The menu answers with the position of the entry chosen, so the cases must follow the
        // order of this text. Closing it without a choice falls to the default.
        switch (POPUP("&View Details of Highlighted Invoice|&Reconcile Highlighted Invoice|&Unreconcile Highlighted "
                      "Invoice|&Change Payment Data for Highlighted Invoice")) {
          case 1: p.viewDetails(); break;
          case 2:
            if (const int row = p.selectedRow()) p.reconcile(row);
            p.afterChange();
            break;
          case 3:
            if (const int row = p.selectedRow()) p.unreconcile(row);
            p.afterChange();
            break;
          case 4: p.changePayment(); break;
          default: break;
        }
        return Level::Notify;
      }
      if (ev.event == EVENT::Drop && !ev.files.empty()) {
        p.insertAttachments(&ev.files);
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure("UPDATEIMAGES");
    }

    Level Kill() override {
      // Any end but a kept OK gives back what the form applied.
      if (!p.ApplicationsKept) p.app.backOut();
      FREE(p.Items);
      p.OpenInvoiceIds.clear();
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

}  // namespace

// Entry point of the dialog. When PostedReceiptMode is 1 the caller must have set the ReconcileRow
// amounts beforehand, as SetUp takes them over. The form is local, so its rows and flags start
// fresh on each call.
void ReconcileARRecpt() {
  PostedReceiptForm form;
  form();
}

}  // namespace crv::ar
