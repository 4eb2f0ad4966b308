/*
 * Runs the entry window for one customer receipt and applies its money to the customer's open
 * invoices. UpdateARRecpt deletes a receipt directly, or builds a ReceiptForm and runs it to
 * insert, change or view one. SetUp fills the receipt buffer ARRB and the invoice list, after
 * which the control handlers alter ARRB or the rows of OpenInvoiceQueue through app and end in
 * showFigures, which recomputes the totals. OK goes through checksPass, then drops links not held,
 * then saves; closing goes through Kill, whose undo takes back whatever was not saved. The record
 * buffers, the queue and several globals are shared with the windows opened from here, so a value
 * needed after such a call must be copied first.
 */
#include "receipts/updatearrecpt.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <string>

#include "frame/customernames.h"
#include "frame/module.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/abc/unsaved.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/browsearrecpt_fields.h"
#include "receipts/confirmoverpayment.h"
#include "receipts/receiptcard.h"
#include "receipts/receipttabs.h"
#include "receipts/updatearrecpt_apply.h"
#include "receipts/updatereceiptitem.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::CaseChoices;
using ar::CustomerNameEntry;
using ar::customerOfNameRow;
using ar::keepCustomerNameListed;
using ar::nameListPending;
using ar::readTypedCustomer;
using ar::MOD;
using ar::ProcedureWindow;

// The red component sits in the low byte: 0x0000FF is red, not blue.
constexpr Color kGreen = 0x008000;
constexpr Color kRed = 0x0000FF;
constexpr Color kGrey = 0xC0C0C0;

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;

// One object serves the whole run of the window, even when several new receipts are entered in a
// row; startNew resets the per-receipt state between them.
class ReceiptForm {
 public:
  // The members declared below, ThisWindow and its handlers included, are built before this body
  // runs. The handlers are therefore registered by control id before the controls exist, and an id
  // changed here must be changed in wireFields and the other methods too.
  ReceiptForm() : app(ARRB) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 330).icon("Ar.ico");
    w.prompt("?Customer:Prompt", "Customer #").at(8, 8);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s10").at(60, 8, 50, 10);
    w.button("?LookupCustomer", "...").at(112, 8, 12, 10);
    w.dropList("?LocalCustomer", CustomerName).at(128, 8, 200, 10).from(NameDrop.source());
    w.button("?More", "More...").at(332, 7, 36, 12);
    w.button("?Envelope", "Print Envelope/Label").at(372, 7, 80, 12);
    w.prompt("?ARRB:DepositRef:Prompt", "Deposit Ref.").at(8, 22);
    w.entry("?ARRB:DepositRef", ARRB.DepositRef, "@s15").at(60, 22, 70, 10);
    w.prompt("?ARRB:GLAccount:Prompt", "Checking Account").at(136, 22);
    w.entry("?ARRB:GLAccount", ARRB.GLAccount, "@s12").at(202, 22, 52, 10);
    w.button("?LookupChecking", "...").at(255, 22, 12, 10);
    w.prompt("?ARRB:ARAccount:Prompt", "A/R Account").at(270, 22);
    w.entry("?ARRB:ARAccount", ARRB.ARAccount, "@s12").at(320, 22, 54, 10);
    w.button("?LookupARAccount", "...").at(375, 22, 12, 10);
    w.prompt("?ARRB:ReceiptDate:Prompt", "Receipt Date").at(8, 36);
    w.entry("?ARRB:ReceiptDate", ARRB.ReceiptDate, "@d1").at(60, 36, 54, 10);
    w.button("?Calendar", "...").at(115, 36, 12, 10);
    w.prompt("?ARRB:CheckNumber:Prompt", "Check Number").at(140, 36);
    w.entry("?ARRB:CheckNumber", ARRB.CheckNumber, "@s15").at(200, 36, 70, 10);
    w.button("?CreditCard", "Car&d").at(274, 35, 36, 12);
    w.check("?ARRB:ProgressBillingReceipt", "Job Billing Receipt", ARRB.ProgressBillingReceipt).at(8, 50);
    w.prompt("?ARRB:JobID:Prompt", "Job ID").at(140, 50);
    w.entry("?ARRB:JobID", ARRB.JobID, "@s10").at(200, 50, 54, 10).upr();
    w.button("?LookupJob", "...").at(255, 50, 12, 10);
    w.prompt("?ARRB:Amount:Prompt", "Amount Received").at(8, 64);
    w.entry("?ARRB:Amount", ARRB.Amount, "@n-19.2").at(80, 64, 70, 10);
    w.prompt("?ARRB:DiscountTaken:Prompt", "Discount Taken").at(160, 64);
    w.entry("?ARRB:DiscountTaken", ARRB.DiscountTaken, "@n-19.2").at(220, 64, 60, 10);
    // Retention deliberately takes the same place as the discount fields, at 160, 64.
    // jobBillingFields hides one pair and shows the other, so both must keep being switched
    // together.
    w.prompt("?ARRB:RetentionPaid:Prompt", "Retention Payment").at(160, 64);
    w.entry("?ARRB:RetentionPaid", ARRB.RetentionPaid, "@n-13.2").at(230, 64, 50, 10);
    w.button("?Refresh", "").at(290, 62, 16, 14).icon("Refresh.ico").tip("Amounts from the reconciled invoices");
    w.prompt("?ARRB:Description:Prompt", "Description").at(8, 78);
    w.entry("?ARRB:Description", ARRB.Description, "@s50").at(60, 78, 220, 10);
    Control& sheet = w.sheet("?ReceiptSheet").at(4, 90, 512, 172);
    w.within(sheet, [&] {
      w.within(w.tab("?InvoicesTab", "Open Invoices"), [&] {
        w.list("?InvoiceList")
            .at(8, 106, 504, 136)
            .from(InvoiceList.source())
            .columns(InvoiceList.formats());
        w.string("?FilterDescription", FilterDescription, "@s200").at(8, 246, 500, 10);
      });
      tabs.addAttachmentsTab(w, 8, 106, 504, 152);
      tabs.addNotesTab(w, 8, 106, 504, 152);
    });
    w.prompt("?InvoiceLocator:Prompt", "Invoice Number Search").at(8, 290);
    w.entry("?InvoiceLocator", InvoiceLocator, "@s20").at(94, 290, 70, 10);
    w.prompt("?Totals:Prompt", "Totals:").at(300, 266);
    w.string("?ReceivedTotal", ReceivedTotal, "@n-19.2").at(376, 266, 60, 10);
    w.string("?DiscRetTotal", DiscRetTotal, "@n-19.2").at(446, 266, 60, 10);
    w.prompt("?NotYet:Prompt", "Not Yet Reconciled:").at(295, 278);
    w.string("?AmountNotYetReconciled", AmountNotYet, "@n-19.2").at(376, 278, 60, 10);
    w.string("?DiscountNotYetReconciled", DiscountNotYet, "@n-19.2").at(446, 278, 60, 10);
    w.button("?ViewDetails", "&View Details").at(8, 266, 55, 14);
    w.button("?Reconcile", "&Reconcile").at(66, 266, 50, 14);
    w.button("?Unreconcile", "&Unreconcile").at(119, 266, 50, 14);
    w.button("?ChangePayment", "&Manually Change Payment Data").at(172, 266, 118, 14);
    w.button("?OK", "&OK").at(410, 306, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(462, 306, 45, 14);
  }

  // The caller learns the outcome through GLOBALRESPONSE, which gets what the window's run
  // returns.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Greys a row whose A/R account is not the receipt's. actionRow makes the same comparison, so
  // the grey rows are the ones it refuses to act on; the two tests must stay alike.
  CellColors rowColors(const OpenInvoiceRow& q) const {
    CellColors c;
    if (key(q.TQARAccount.str()) != key(ARRB.ARAccount.str())) c.fg = c.selFg = kGrey;
    return c;
  }

  bool inserting() const { return ThisWindow.Request == InsertRecord; }

  // A new receipt: its number is reserved at once by a row marked as being entered.
  bool startNew() {
    CLEAR(ARRB);
    ARRB.BatchID = ARBR.BatchID;
    ARRB.ReceiptDate = LastReceiptDate ? LastReceiptDate : TODAY();
    ARRB.DepositRef = LastDepositRef;
    ARRB.ARAccount = Sys.ARAccount;
    // The batch's own default checking account wins; the system's cash account fills in when the
    // batch has none.
    ARRB.GLAccount = ARBR.DefaultAccount.blank() ? Sys.CashAccount.str() : ARBR.DefaultAccount.str();
    // Nothing of the form's own state is reset until the number is reserved. When this fails after
    // a save, saved is still true, so undo on closing leaves the receipt just saved alone.
    if (!reserveReceipt()) return false;
    saved = false;
    chargedHere = false;
    retentionReset = false;
    EnteredCustomer = "";
    CustomerName = "";
    acceptedCustomer = 0;
    // The previous receipt's rows go before app starts afresh, and setCustomer then runs with no
    // customer in ARRB.
    FREE(OpenInvoiceQueue);
    app.reset();
    app.setCustomer();
    return true;
  }

  // The order of the list by a header: column 1 invoice number, 2 job, 3 due date. A click
  // on the header that shows "[+]" turns it over; with Shift it is always the invoice order.
  void sortBy(int column, bool shift) {
    // Sorts a copy of the rows and writes them back to the queue. The sort is stable, so rows with
    // equal keys, such as two invoices of one job, keep the order they had before.
    Window& w = QuickWindow;
    static const char* const names[] = {"Invoice #", "Job ID", "Due Date"};
    if (column < 1 || column > 3) return;
    if (shift) column = 1;
    const std::string header = w["?InvoiceList"].column(column).header;
    // The header text itself is the memory of the direction. A plain "Job ID" or "Job ID[-]" sorts
    // upward and becomes "Job ID[+]"; clicked again, "Job ID[+]" sorts downward and becomes "Job
    // ID[-]". Changing the names or marks in one place breaks the turn-over.
    const bool descending = !shift && header == std::string(names[column - 1]) + "[+]";
    std::vector<OpenInvoiceRow> rows(OpenInvoiceQueue.begin(), OpenInvoiceQueue.end());
    std::stable_sort(rows.begin(), rows.end(), [&](const OpenInvoiceRow& a, const OpenInvoiceRow& b) {
      int c = 0;
      if (column == 1) c = a.TQSortKey.str().compare(b.TQSortKey.str());
      else if (column == 2) c = a.TQJobID.str().compare(b.TQJobID.str());
      else c = a.TQDueDate < b.TQDueDate ? -1 : a.TQDueDate > b.TQDueDate ? 1 : 0;
      return descending ? c > 0 : c < 0;
    });
    FREE(OpenInvoiceQueue);
    for (const OpenInvoiceRow& r : rows) {
      OpenInvoiceQueue.buffer() = r;
      OpenInvoiceQueue.ADD();
    }
    // The other two headers lose their mark, so a later click on one of them starts upward again.
    for (int c = 1; c <= 3; ++c)
      w["?InvoiceList"].column(c).header = c == column ? std::string(names[c - 1]) + (descending ? "[-]" : "[+]") : names[c - 1];
    SortClicked = shift ? 2 : 1;
    if (RECORDS(OpenInvoiceQueue)) w["?InvoiceList"].setSelected(1);
    DISPLAY("?InvoiceList");
  }

  // After each fill: the last header click again on "Invoice #", the first applied row shown.
  void afterFill() {
    if (SortClicked) sortBy(1, SortClicked == 2);
    // Row 1 is the fallback, and 0 stands for an empty list, in which case nothing is selected.
    // Status 2 or 3 marks an applied row, the same values that choose the partial and full icons.
    int at = RECORDS(OpenInvoiceQueue) ? 1 : 0, n = 0;
    for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
      ++n;
      if (q.TQStatus == 2 || q.TQStatus == 3) {
        at = n;
        break;
      }
    }
    if (at) QuickWindow["?InvoiceList"].setSelected(at);
  }

  // The customer's notes that ask to be shown on receipts, one message each, the note's text
  // broken into lines of about 50 characters at its blanks.
  void popUpNotes() {
    const Long customer = ARRB.CustomerID;
    // The texts are gathered first and shown after the read has ended, so no message box waits for
    // the clerk in the middle of reading the notes file. Notes read before a failure are still
    // shown after the error message.
    std::vector<std::string> texts;
    const db::Read r = db::forEach(
        &NOTES_Rec::KEYCUSTOMERID, [&](NOTES_Rec& k) { k.CustomerID = customer; },
        [&](const NOTES_Rec& n) { return n.CustomerID == customer; },
        [&](const NOTES_Rec& n) {
          if (n.RemindType != 2 && n.RemindType != 3) return;
          std::string body = CLIP(n.Note.str());
          // The bar is the line break of MESSAGE. The search starts at index 49 and replaces the
          // first blank at or after it: a blank at 53 becomes a bar and the search goes on from
          // 103. A long word is not cut, so a line may run past 50 characters.
          for (std::size_t mark = 49; mark < body.size();) {
            if (body[mark] == ' ') {
              body[mark] = '|';
              mark += 50;
            } else {
              ++mark;
            }
          }
          texts.push_back(CLIP(n.Heading.str()) + "|" + body);
        });
    if (r.failed()) MESSAGE(std::string(CLIP(r.error)) + " Getting Notes");
    for (const std::string& t : texts) MESSAGE(t, "Important Customer Note", "~bell.ico");
  }

  // Selects the first row, in the order now on the screen, whose number starts with what was
  // typed, letter case aside. An empty locator matches the first row of a filled list. The focus
  // returns to the locator either way, ready for the next search.
  void searchInvoice() {
    const std::string wanted = UPPER(CLIP(InvoiceLocator.str()));
    int n = 0;
    for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
      ++n;
      if (UPPER(q.TQInvoiceNo.str()).rfind(wanted, 0) == 0) {
        QuickWindow["?InvoiceList"].setSelected(n);
        SELECT("?InvoiceLocator");
        return;
      }
    }
    MESSAGE("Invoice number " + CLIP(InvoiceLocator.str()) + " not found.", "Invoice Not Found", ICON::Information);
    SELECT("?InvoiceLocator");
  }

  // The common last step of the handlers that change amounts, rows or filters: it recomputes,
  // copies the figures to the fields on the screen and redraws. A handler that changes the
  // application without calling it leaves old totals in view.
  void showFigures() {
    const ReceiptFigures& f = app.recompute();
    ReceivedTotal = f.receivedTotal;
    DiscRetTotal = f.discRetTotal;
    AmountNotYet = f.amountNotYetReconciled;
    DiscountNotYet = f.discountNotYetReconciled;
    Window& w = QuickWindow;
    for (const char* id : {"?AmountNotYetReconciled", "?DiscountNotYetReconciled"}) {
      const Decimal v = std::string(id) == "?AmountNotYetReconciled" ? f.amountNotYetReconciled : f.discountNotYetReconciled;
      // Green means money or discount still to be applied, which for the amount leads to the
      // overpayment question on OK. Red means more has been applied than the receipt brings in,
      // and zero keeps the normal colour.
      w[id].fontColor(v > Decimal(0) ? kGreen : v < Decimal(0) ? kRed : COLOR::None);
    }
    // Two conditions must both hold for the box to be open: the recomputed figures allow it and
    // the receipt is new. A saved receipt keeps its kind.
    w["?ARRB:ProgressBillingReceipt"].disable(!f.jobBillingBoxEnabled || !inserting());
    filterSentence();
    DISPLAY();
  }

  // Puts the list's filter into words. A job receipt for job J100 reads "List box includes only
  // Job J100 invoices."; the A/R account is added when the ledger has more than one receivable
  // account, since otherwise it tells the clerk nothing.
  void filterSentence() {
    std::string s;
    if (ARRB.ProgressBillingReceipt) {
      s = "List box includes only";
      s += ARRB.JobID.blank() ? " job-related invoices" : " Job " + ARRB.JobID.clip() + " invoices";
    } else {
      s = "List box includes only non-job invoices";
    }
    if (multipleArAccounts) {
      // Cleared first so that an account not found shows no description left from an earlier one.
      // This reuses the shared GLM buffer, so an account read there does not outlast a call of
      // showFigures.
      CLEAR(GLM);
      GLM.Account = ARRB.ARAccount;
      Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT);
      s += " charged to AR Account (" + ARRB.ARAccount.clip() + ") " + GLM.Description.clip();
    }
    FilterDescription = s + ".";
  }

  // Must run whenever the job billing box changes. The job field and its look-up are open only on
  // a new job billing receipt.
  void jobBillingFields() {
    Window& w = QuickWindow;
    const bool job = ARRB.ProgressBillingReceipt != 0;
    for (const char* id : {"?ARRB:DiscountTaken:Prompt", "?ARRB:DiscountTaken"}) w[id].hide(job);
    for (const char* id : {"?ARRB:RetentionPaid:Prompt", "?ARRB:RetentionPaid"}) w[id].hide(!job);
    for (const char* id : {"?ARRB:JobID:Prompt", "?ARRB:JobID", "?LookupJob"}) w[id].disable(!job || !inserting());
  }

  // The customer typed: a number, or the start of a name. Several names: the first is shown
  // and the name list drops down for the choice, nothing taken yet.
  void enteredCustomer() {
    Long id = 0;
    if (readTypedCustomer(EnteredCustomer, CustomerName, false, "?LocalCustomer", false, id))
      acceptCustomer(id);
    else if (id != 0)
      ARRB.CustomerID = id;  // several so named: the first, until the list's choice
  }

  void pickedName() {
    if (const Long id = customerOfNameRow(CHOICE("?LocalCustomer"))) acceptCustomer(id);
  }

  // The job typed: an id, or the start of the names of active open jobs (several: the pick
  // list). False leaves the focus on the field.
  bool jobByName() {
    // Tries the text as a job id, then as the start of a name, and at last opens the job list. A
    // blank field passes, since a job billing receipt may cover several jobs.
    if (ARRB.JobID.blank()) return true;
    CLEAR(JCH);
    JCH.JobID = ARRB.JobID;
    if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) return true;
    const std::string wanted = key(ARRB.JobID.str());
    FREE(RXQUEUE);
    CLEAR(JCH);
    JCH.JobName = ARRB.JobID.clip();
    // Starts reading at the first name at or after the typed text, in name order, instead of at
    // the start of the file.
    SET(JCH.KEYJOBNAME, JCH.KEYJOBNAME);
    while (Access::get(JCHEADER).TryNext() == Level::Benign) {
      const std::string name = key(JCH.JobName.str());
      // Stops at the first name whose initial is past the typed one. With "SM" typed, SMITH is
      // taken, SNYDER is passed over by the prefix test below and TAYLOR ends the loop. The blank
      // test at the top makes sure there is a first letter to compare.
      if (!name.empty() && name[0] > wanted[0]) break;
      if (name.rfind(wanted, 0) != 0 || JCH.Active != 1 || JCH.Closed == 1) continue;
      RXQUEUE.buffer().Line = JCH.JobID.clip() + " - " + JCH.JobName.clip();
      RXQUEUE.ADD();
    }
    clearError();
    if (RECORDS(RXQUEUE) > 1) {
      Window& w = QuickWindow;
      // Passes the place of the pick list in one number: x in the whole part, y in thousandths.
      // With the field at 200, 50 this is 205 + 80 / 1000 = 205.08. The sum y + 30 has to stay
      // under 1000 or it would spill into x.
      GLO.INCREMENT = (w["?ARRB:JobID"].x() + 5) + (w["?ARRB:JobID"].y() + 30) / 1000.0;
      openProcedure("SELECTJOBBYNAME");
    } else if (RECORDS(RXQUEUE) == 1) {
      RXQUEUE.GET(1);
    }
    if (RECORDS(RXQUEUE) > 0) {
      const std::string line = RXQUEUE.buffer().Line.clip();
      // Takes the id back out of the line built above: "J100 - Smith House" gives "J100". The
      // limit of 10 is the width of the job field, and it also covers a line in which the
      // separator is not found.
      ARRB.JobID = line.substr(0, std::min<std::size_t>(line.find(" - "), 10));
      FREE(RXQUEUE);
      if (ARRB.JobID.blank()) return false;
    }
    // The field may now hold an id taken from the name list, so it is looked up once more. The
    // fetch also leaves the job in JCH, where jobTaken finds its customer.
    CLEAR(JCH);
    JCH.JobID = ARRB.JobID;
    if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) return true;
    if (ThisWindow.Run(4, SelectRecord) != RequestCompleted) return false;
    ARRB.JobID = JCH.JobID;
    return true;
  }

  // A job taken: the list from it, and its customer when the receipt has none.
  void jobTaken() {
    app.fillList();
    afterFill();
    if (ARRB.CustomerID == 0 && JCH.CustomerID != 0) acceptCustomer(JCH.CustomerID);
    showFigures();
    // Has to come last: acceptCustomer ends by selecting the deposit reference, and this later
    // selection moves the clerk on to the amount.
    SELECT("?ARRB:Amount");
  }

  // An account field: blank, or an account of the ledger (the ledger's list opens when it is
  // not one). False leaves the focus on the field.
  bool account(Str<12>& field, const char* filter, bool pressed) {
    // pressed tells the look-up button from plain typing. Typing accepts a blank or a known
    // account without a window; the button opens the ledger's list even when the field already
    // holds a good account.
    if (!pressed && field.blank()) return true;
    CLEAR(GLM);
    GLM.Account = field;
    if (!pressed && Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign) return true;
    ReportFilter = filter;
    // After a cancelled list, the button's call returns true with the field unchanged, while the
    // typed call returns false, so its handler puts the focus back on the field.
    if (ThisWindow.Run(2, SelectRecord) != RequestCompleted) return pressed;
    field = GLM.Account.str();
    DISPLAY();
    return true;
  }

  std::string attachmentCaption() const {
    return "Receipt from Customer (" + std::to_string(ARRB.CustomerID) + ") " + CLIP(CustomerName.str());
  }
  std::string notesTitle() const {
    return "Notes for Receipt " + ARRB.DepositRef.clip() + " from Customer (" + std::to_string(ARRB.CustomerID) + ") " +
           CLIP(CustomerName.str());
  }

  // "Additional Customer Info": the address lines, phone and fax of the customer.
  void moreAboutCustomer() {
    CLEAR(ARC);
    ARC.CustomerID = ARRB.CustomerID;
    // An unknown customer is shown as blank lines rather than with the data of whichever customer
    // was in the buffer before.
    if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) CLEAR(ARC);
    const bool second = !ARC.Address2.blank();
    std::string text = ARC.CustomerName.str() + "|" + ARC.Address.str() + "|";
    if (second) text += ARC.Address2.str() + "|";
    text += ARC.City.clip() + ", " + ARC.State.str() + "  " + ARC.Zip.str() + "||Phone: " + ARC.Phone.str() +
            (second ? "|Fax:   " : "|Fax:      ") + ARC.Fax.str();
    MESSAGE(text, "Additional Customer Info");
  }

  // The open-invoice list's row menu.
  void rowMenu() {
    const int choice = POPUP("&View Details of Highlighted Invoice|&Reconcile Highlighted Invoice|&Unreconcile Highlighted "
                             "Invoice|&Change Payment Data for Highlighted Invoice");
    // The order must follow the menu text, since the choice counts from 1. Posting Accepted to the
    // buttons makes the menu run the very handlers the buttons run; closing the menu with no
    // choice posts nothing.
    static const char* const buttons[] = {"?ViewDetails", "?Reconcile", "?Unreconcile", "?ChangePayment"};
    if (choice >= 1 && choice <= 4) POST(EVENT::Accepted, buttons[choice - 1]);
  }

  // Takes a customer for the receipt: from the file, or from the customer list when the id is zero
  // or unknown. If that list is cancelled, ARRB and the invoices held stay as they were and the
  // focus returns to the entry.
  void acceptCustomer(Long id) {
    // Compared against acceptedCustomer and not ARRB.CustomerID, because enteredCustomer may
    // already have put the first of several names into ARRB without taking it. With ARRB as the
    // measure, the change of customer could pass unnoticed and the old invoices would stay held.
    const Long before = acceptedCustomer;
    CLEAR(ARC);
    ARC.CustomerID = id;
    if (id == 0 || Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) {
      ARC.CustomerID = id;
      if (ThisWindow.Run(1, SelectRecord) != RequestCompleted) {
        SELECT("?EnteredCustomer");
        return;
      }
    }
    // A new receipt that moves to another customer gives the first one's invoices back.
    if (before != 0 && before != ARC.CustomerID) app.releaseAll();
    ARRB.CustomerID = ARC.CustomerID;
    acceptedCustomer = ARC.CustomerID;
    EnteredCustomer = std::to_string(ARC.CustomerID);
    CustomerName = ARC.CustomerName;
    if (const int row = keepCustomerNameListed(ARC.CustomerID, ARC.CustomerName.view())) QuickWindow["?LocalCustomer"].setSelected(row);
    TEST = ARRB.CustomerID;
    // The order matters from here: ARRB already names the new customer, setCustomer works from
    // that, afterFill sorts and selects in the resulting list, and showFigures counts it.
    app.setCustomer();
    afterFill();
    showFigures();
    popUpNotes();
    SELECT("?ARRB:DepositRef");
  }

  // The highlighted row, when the receipt may act on it.
  int actionRow() {
    // Returns the 1-based row and leaves it loaded in the queue's buffer, or returns 0 when
    // nothing is selected or the A/R accounts differ. Callers use 0 as "do nothing".
    const int row = CHOICE("?InvoiceList");
    if (row < 1 || row > RECORDS(OpenInvoiceQueue)) return 0;
    OpenInvoiceQueue.GET(row);
    const OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
    if (key(q.TQARAccount.str()) != key(ARRB.ARAccount.str())) {
      MESSAGE("This invoice was posted to a different AR Account|than the current receipt. It can only be reconciled|"
              "with a receipt posted to account " + q.TQARAccount.clip() + ".",
              "AR Account Mismatch", ICON::Information);
      return 0;
    }
    return row;
  }

  // An invoice another receipt took, or was posted on, while this list was on the screen: the
  // clerk is told (the receipt that holds it named) and the list is read again, so what is left
  // of the check is seen as it stands.
  void tellTaken(const TakenInvoice& t) {
    const std::string by = t.holder ? posting::unpostedReceiptName(t.holder) : std::string("another receipt");
    // "Has been paid" is used when the invoice is paid and no unposted receipt holds it; in the
    // other cases the wording is "has been applied", with the holder named when there is one.
    MESSAGE("Invoice " + t.invoiceNo + (t.paid && !t.holder ? " has been paid by " : " has been applied by ") + by +
                "|while this receipt was entered. The list of open invoices|has been read again.",
            "Invoice Applied Elsewhere", ICON::Exclamation);
    app.fillList();
    afterFill();
    showFigures();
  }

  // Each invoice is read again when its window opens and before what was entered is kept: the
  // window never proposes, nor keeps, an amount counted on what the list showed before another
  // clerk's receipt was posted on it.
  void changePayment() {
    // Opens the payment window on the highlighted row and then on the rows after it, one by one,
    // until the last row or until ReconcileStop is 1. Update comes first so that an amount just
    // typed is in ARRB when the figures are counted.
    ThisWindow.Update();
    int row = actionRow();
    if (!row) return;
    ReconcileStop = 0;
    while (row >= 1 && row <= RECORDS(OpenInvoiceQueue)) {
      OpenInvoiceQueue.GET(row);
      // A copy, because the queue has one shared buffer and the check that follows may move it.
      // The row is put back into the buffer before the window opens, since UpdateReceiptItem is
      // given no argument and works on that buffer.
      const OpenInvoiceRow listed = OpenInvoiceQueue.buffer();
      if (const TakenInvoice t = app.standing(listed)) {
        // The list is read again here, so the row number no longer stands for the same invoice;
        // the walk has to end rather than go on.
        tellTaken(t);
        return;
      }
      OpenInvoiceQueue.buffer() = listed;
      ItemChanged = 0;
      RetentionMode = ARRB.ProgressBillingReceipt;
      NoWriteOff = 0;
      // Counted afresh for each row, so the window sees what the rows edited before it in this
      // same walk have left of the check.
      AmountNotYetReconciled = app.recompute().amountNotYetReconciled;
      UpdateReceiptItem();
      if (ItemChanged == 1) {
        // What was entered is set aside while the invoice is checked again, then restored and
        // written with PUT. storeEdited follows with the row number, after the queue already holds
        // the new amounts.
        const OpenInvoiceRow edited = OpenInvoiceQueue.buffer();
        if (const TakenInvoice t = app.standing(listed)) {
          tellTaken(t);
          return;
        }
        OpenInvoiceQueue.buffer() = edited;
        OpenInvoiceQueue.PUT();
        app.storeEdited(row);
      }
      if (row == RECORDS(OpenInvoiceQueue) || ReconcileStop == 1) break;
      ++row;
      QuickWindow["?InvoiceList"].setSelected(row);
    }
    showFigures();
  }

  // The card button and what a card payment locks: the amount and check number (and the
  // customer, which only a new receipt may change anyway).
  void cardState() {
    // Safe to call repeatedly, as each control is set both ways from the present state: after a
    // void, the amount and check number open again, and the customer does too on a new receipt.
    Window& w = QuickWindow;
    const bool card = receiptCardPayment(ARRB.ReceiptNumber);
    w["?CreditCard"].text(card ? "Voi&d" : "Car&d");
    w["?CreditCard"].disable(Sys.CreditCardSystem == 0 || ThisWindow.Request == ViewRecord);
    for (const char* id : {"?ARRB:CheckNumber", "?ARRB:Amount"}) w[id].disable(card);
    for (const char* id : {"?Customer:Prompt", "?EnteredCustomer", "?LookupCustomer", "?LocalCustomer"})
      w[id].disable(card || !inserting());
    DISPLAY();
  }

  void cardButton() {
    ThisWindow.Update();
    const CardButton done = pressCardButton(ARRB.CustomerID != 0, "Please specify a customer before running a credit card.");
    if (done == CardButton::Nothing) return;
    // Noted just for a saved receipt that is being changed. For a new one, inserting() already
    // makes cardAllowsClose ask.
    if (done == CardButton::Charged && !inserting()) chargedHere = true;
    cardState();
    showFigures();
  }

  // Closing without OK while the receipt has a card payment; false keeps the window open.
  bool cardAllowsClose() {
    // A saved or merely viewed receipt closes without a question. When the clerk chooses to save
    // instead, OK is posted and false is returned, so the window is still there when the posted OK
    // arrives.
    if (saved || ThisWindow.Request == ViewRecord) return true;
    const CardClose c = cardPaymentOnClose(inserting() || chargedHere);
    if (c == CardClose::SaveInstead) POST(EVENT::Accepted, "?OK");
    return c == CardClose::Go;
  }

  // The checks of OK, in order; false leaves the form open.
  bool checksPass() {
    Window& w = QuickWindow;
    // An invoice another receipt applied, or was posted on, while this list was on the screen:
    // what is left of the check is seen before it is saved.
    if (const TakenInvoice t = app.takenElsewhere(true)) {
      tellTaken(t);
      return false;
    }
    // Cleared before the figures are taken, so a refund agreed to at an earlier press of OK that
    // then failed a later check does not linger in the receipt.
    ARRB.RefundAmount = 0;
    ReceiptFigures f = app.recompute();
    if (f.amountNotYetReconciled > Decimal(0)) {
      // The question and its answer travel through globals: the amount, customer and any refund
      // batch already chosen go in; the type, batch, invoice and confirmation come back. Without
      // confirmation the refund is wiped and the form stays open.
      OverpayType = 0;
      OverpayAmount = f.amountNotYetReconciled;
      OverpayCustomerID = ARRB.CustomerID;
      OverpayCustomerName = CustomerName.str();
      GLBatchID = ARRB.RefundBatchID;
      OverpayConfirmed = 0;
      ConfirmOverpayment();
      if (!OverpayConfirmed) {
        ARRB.RefundAmount = 0;
        ARRB.RefundBatchID = 0;
        return false;
      }
      // Type 2 puts the excess on an invoice and needs no refund batch. Type 1 records a refund
      // with its batch. Another type stores neither, and in both of these cases setIncrease with
      // zeros takes back an increase chosen at an earlier press.
      if (OverpayType == 2) {
        app.setIncrease(IncreaseInvoiceID, OverpayAmount);
        ARRB.RefundBatchID = 0;
      } else {
        app.setIncrease(0, Decimal(0));
        ARRB.RefundAmount = OverpayType == 1 ? OverpayAmount : Decimal(0);
        ARRB.RefundBatchID = OverpayType == 1 ? GLBatchID : 0;
      }
      DISPLAY("?InvoiceList");
    }
    const Decimal amount = ARRB.Amount;
    if (!reconciledWithinReceipt(amount, f)) return false;
    if (ARRB.CustomerID == 0) {
      SELECT("?EnteredCustomer");
      return false;
    }
    // The account record is needed for its type as well as its existence, so the receivable test
    // below depends on this fetch having succeeded.
    CLEAR(GLM);
    GLM.Account = ARRB.ARAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      SELECT("?ARRB:ARAccount");
      return false;
    }
    if (!isReceivableAccount(ARRB.ARAccount.clip(), GLM.AccountType.str())) {
      SELECT("?ARRB:ARAccount");
      return false;
    }
    if (ARRB.ProgressBillingReceipt) {
      const Decimal ret = ARRB.RetentionPaid;
      // Signs are compared only when both amounts are non-zero. A retention of -50 with 500
      // received is refused; a retention of 0, or a receipt of 0, passes this test.
      if (!ret.isZero() && !amount.isZero() && (ret > Decimal(0)) != (amount > Decimal(0))) {
        BEEP(SOUND::SystemExclamation);
        MESSAGE("The Retention Payment amount must be the |same sign as the Amount Received.", "Signs Do Not Match",
                ICON::Exclamation);
        SELECT("?ARRB:Amount");
        return false;
      }
      // Sizes are compared without sign, so -600 against -500 asks just as 600 against 500 does.
      // Yes is the second button, so an answer other than 2 returns to the amount.
      if (ret.abs() > amount.abs()) {
        BEEP(SOUND::SystemExclamation);
        if (MESSAGE("The Retention Payment should not be greater than the |amount received.||Are you sure this is "
                    "correct?.",
                    "Possible Incorrect Amount Received", ICON::Question, "&No|&Yes") != 2) {
          SELECT("?ARRB:Amount");
          return false;
        }
      }
    }
    // A negative figure shows that something has been applied beyond the receipt. With an amount
    // of zero this is more likely a forgotten field than intent, so it is asked and not refused.
    if (amount.isZero() && (f.amountNotYetReconciled < Decimal(0) || f.discountNotYetReconciled < Decimal(0))) {
      if (MESSAGE("You have reconciled one or more invoices, but have |neglected to enter an amount in the Amount "
                  "Received |field. Are you sure you want to save this receipt?",
                  "Confirm Saving with No Receipt Amount", ICON::Question, "&No|&Yes") != 2) {
        SELECT("?ARRB:Amount");
        return false;
      }
    }
    // Fills an empty job from the rows that received money, when they agree. Rows of J100, no job
    // and J100 give J100; rows of J100 and J200 leave the field blank, as no single job fits.
    if (ARRB.ProgressBillingReceipt && ARRB.JobID.blank()) {
      std::string job;
      bool one = true;
      for (const OpenInvoiceRow& q : OpenInvoiceQueue) {
        if ((Decimal(q.TQReceivedAmt).isZero() && Decimal(q.TQDiscRetReceived).isZero()) || q.TQJobID.blank()) continue;
        if (job.empty()) job = q.TQJobID.clip();
        else if (key(job) != key(q.TQJobID.str())) one = false;
      }
      if (one && !job.empty()) ARRB.JobID = job;
    }
    // A blank reference is not tested, so receipts without one can go to different checking
    // accounts. The receipt's own number is passed along, and an empty result means there is no
    // clash.
    if (!ARRB.DepositRef.blank()) {
      const std::string other = depositRefClash(ARRB.ReceiptNumber, ARRB.DepositRef.str(), ARRB.GLAccount.str());
      if (!other.empty()) {
        BEEP(SOUND::SystemExclamation);
        MESSAGE("Deposit Reference '" + ARRB.DepositRef.clip() + "' has already been used for a|" +
                    "deposit to checking account " + other + ".  The same deposit |" +
                    "reference number cannot be used for deposits to two different accounts.",
                "Invalid Deposit Reference", ICON::Exclamation);
        SELECT("?ARRB:DepositRef");
        return false;
      }
    }
    (void)w;
    return true;
  }

  // Any end without OK: the invoices go back to the snapshot and a new receipt's row goes.
  void undo() {
    // Called from Kill, so it covers every way the window ends and must do nothing for a saved
    // receipt. For a new one the attachments and notes are removed while ARRB still has the number
    // they are found by, and then the reserved row.
    if (saved) return;
    if (inserting()) app.cancelNew();
    app.restore();
    if (inserting()) {
      removeReceiptAttachmentsAndNotes(ARRB.ReceiptNumber);
      dropReservedReceipt(ARRB.ReceiptNumber);
    }
  }

  ReceiptApplication app;
  // The invoice number's cell shows how far the invoice is paid, by its icon and colours.
  QueueList<OpenInvoiceRow> InvoiceList{
      OpenInvoiceQueue,
      {
          ar::Column(&OpenInvoiceRow::TQInvoiceNo, "Invoice #", 50)
              .colors([this](const OpenInvoiceRow& q) { return rowColors(q); })
              .icon([](const OpenInvoiceRow& q) {
                // Status 3 is shown as full and 2 as partial; other values get the check-off icon.
                return q.TQStatus == 3 ? std::string("~Full.ico") : q.TQStatus == 2 ? "~Partial.ico" : "~Checkoff.ico";
              }),
          ar::Column(&OpenInvoiceRow::TQJobID, "Job ID", 45),
          ar::Column(&OpenInvoiceRow::TQDueDate, "Due Date", 45).pic("@d1"),
          ar::Column(&OpenInvoiceRow::TQOriginalAmt, "Original", 55).right().pic("@n-19.2"),
          ar::Column(&OpenInvoiceRow::TQRemainingAmount, "Remaining", 55).right().pic("@n-19.2"),
          ar::Column(&OpenInvoiceRow::TQDiscountAmt, "Amount", 50).right().pic("@n-19.2"),
          ar::Column(&OpenInvoiceRow::TQDiscountExpires, "Expires", 40),
          ar::Column(&OpenInvoiceRow::TQReceivedAmt, "Received", 55).right().pic("@n-19.2"),
          ar::Column(&OpenInvoiceRow::TQDiscRetReceived, "Disc Taken", 50).right().pic("@n-19.2"),
      }};
  // Reads the customer names from the list kept in MOD rather than a copy of its own, the same
  // list keepCustomerNameListed gives row numbers for.
  QueueDrop<CustomerNameEntry> NameDrop{*MOD.CustomerNames, &CustomerNameEntry::CustomerName};
  CaseChoices Case{{CaseChoices::Field{"?ARRB:DepositRef", "ARRB:DepositRef"}}};
  ReceiptTabs tabs{true, 5, 6};
  // Zero until a customer is taken, so the first one accepted on a new receipt releases nothing.
  Long acceptedCustomer = 0;  // the customer whose invoices the receipt may hold
  // A copy of the system record made in SetUp, so that a window opened from here may read the file
  // again without changing the accounts and card setting this form uses.
  SYSTEMS_Rec Sys;
  Str<10> EnteredCustomer;
  Str<50> CustomerName;
  Str<200> FilterDescription;
  Str<20> InvoiceLocator;
  int SortClicked = 0;  // 0 none yet, 1 plain, 2 with Shift
  Dec<15, 2> ReceivedTotal, DiscRetTotal, AmountNotYet, DiscountNotYet;
  // Concerns the receipt now on the screen: set by a successful save, cleared when startNew has a
  // fresh one.
  bool saved = false;
  // Stays set for the whole run, unlike saved, so Kill can report that something was stored even
  // when the last, fresh receipt is abandoned.
  bool anySaved = false;
  bool chargedHere = false;  // a card payment taken while a saved receipt is changed
  // Set once the retention has been entered; from then on a new retention amount no longer spreads
  // the check again over rows the clerk may have changed by hand.
  bool retentionReset = false;
  bool multipleArAccounts = false;

  // Must stay declared above ThisWindow, whose constructor takes this window by reference.
  Window QuickWindow{"P197$QUICKWINDOW", "Receipt"};

  // The event side of the form. It reaches the form's data through p, and its overrides hand on to
  // ProcedureWindow what they do not settle themselves; a result of Notify marks an event as dealt
  // with here.
  struct ThisWindowClass : ProcedureWindow {
    ReceiptForm& p;
    explicit ThisWindowClass(ReceiptForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARRecpt"), p(proc) {
      relates({ARRCPTB, ARINV, ARINVREB, ARCUST, NOTES, IMAGES});
      accesses({GLMASTER, SYSTEMS, JCHEADER, ARBATCHR, GLBATCH, CSAUTHB});
      helpTopic("html/AR_Receipt_Entry.htm#ar_insert_or_change_a_receipt");
      wireFields();
    }

    Level SetUp() override {
      CLEAR(SYS);
      // Takes the first record of the system file; without one the buffer is cleared, so default
      // accounts are blank and the card button is disabled.
      SET(SYS.KEYRECORDID);
      if (Access::get(SYSTEMS).TryNext() != Level::Benign) CLEAR(SYS);
      p.Sys = SYS;
      int receivables = 0;
      CLEAR(GLM);
      SET(GLM.KEYACCOUNT);
      // Stops at the second receivable account, since the form needs to know just whether there is
      // more than one. A large ledger is then not read to its end without need.
      while (receivables < 2 && Access::get(GLMASTER).TryNext() == Level::Benign) {
        if (accountKindOf(GLM.AccountType.str()) == AccountKind::Receivable) ++receivables;
      }
      p.multipleArAccounts = receivables >= 2;
      const std::string batch = " in Batch (" + std::to_string(ARBR.BatchID) + ") " + ARBR.Description.clip();
      if (Request == InsertRecord) {
        p.QuickWindow.caption("Adding a Receipt" + batch);
        TEST = 0;
        // Without a reserved number there is no receipt to work on, so the setup gives up here.
        if (!p.startNew()) return Level::Notify;
      } else {
        p.QuickWindow.caption((Request == ViewRecord ? "View Record" : "Changing a Receipt") + batch);
        p.app.reset();
        CLEAR(ARC);
        ARC.CustomerID = ARRB.CustomerID;
        Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID);
        p.EnteredCustomer = std::to_string(ARRB.CustomerID);
        p.CustomerName = ARC.CustomerName;
        TEST = ARRB.CustomerID;
        // Only a receipt being changed is opened this way, and before setCustomer; a viewed one
        // skips the step.
        if (Request == ChangeRecord) p.app.openSaved();
        p.app.setCustomer();
      }
      if (ARRB.ReceiptDate == 0) ARRB.ReceiptDate = TODAY();
      // The receipt saves by itself: what Escape would lose is watched here.
      abc::WatchRecord(*this, Relate::get(ARRCPTB));
      p.tabs.SetUp(*this, Request == ViewRecord);
      p.tabs.Own(*this);
      return Level::Benign;
    }

    void Reset(bool force) override {
      ProcedureWindow::Reset(force);
      p.tabs.Mark(p.QuickWindow);
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      if (Request != InsertRecord) {
        for (const char* id : {"?Customer:Prompt", "?EnteredCustomer", "?LookupCustomer", "?LocalCustomer"}) w[id].disable();
      }
      if (Request == ViewRecord) w["?OK"].disable();
      w["?InvoiceList"].alert(KEY::Space);
      w["?InvoiceList"].alert(KEY::MouseRight);
      for (Control* c : w.controls())
        if (c->is(CtlKind::Entry)) c->alert(KEY::MouseRight);
      // These fields must match the chain for F2 in TakeFieldEvent, whose last branch takes
      // whatever remains as the job field. A field added here without its own branch there would
      // open the job look-up.
      for (const char* id : {"?EnteredCustomer", "?ARRB:GLAccount", "?ARRB:ARAccount", "?ARRB:ReceiptDate", "?ARRB:JobID"})
        w[id].alert(KEY::F2);
      p.Case.Apply(w);
      p.tabs.Opened(w);
      // These three set the first state of the controls from the loaded receipt; wireFields and
      // cardButton repeat them when the box or the card payment changes.
      p.jobBillingFields();
      p.cardState();
      p.showFigures();
    }

    Level TakeCloseEvent() override {
      if (!p.cardAllowsClose()) {
        // Staying open takes both the cycle and the Notify result; the base class, which would end
        // the window, is not reached.
        p.QuickWindow.cycle();
        return Level::Notify;
      }
      return ProcedureWindow::TakeCloseEvent();
    }

    Level Kill() override {
      // First of all, while the invoice rows are still in the queue and before the base class
      // winds the window up.
      p.undo();
      FREE(OpenInvoiceQueue);
      TEST = 0;
      const Level rv = ProcedureWindow::Kill();
      // Set after the base class is done, so its own answer does not replace this one. Three
      // receipts saved and a fourth cancelled still return RequestCompleted, and the caller can
      // refresh its list.
      if (p.anySaved) Response = RequestCompleted;
      return rv;
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      // The tabs get the first chance at an accepted control, then OK and Cancel; the rest goes to
      // the base class.
      if (p.tabs.TakeAccepted(w, f, p.attachmentCaption(), p.notesTitle())) return Level::Notify;
      if (f == w.feq("?OK")) return ok();
      if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }

    // OK: the checks, the save, and with the batch's repeated insert a fresh receipt.
    Level ok() {
      // Takes what was typed into ARRB before a check reads it. Viewing then ends as cancelled,
      // before a check or save is reached.
      Update();
      if (Request == ViewRecord) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      if (!p.checksPass()) return Level::Notify;
      // Remembered for the next receipt, whose date startNew takes from here.
      LastReceiptDate = ARRB.ReceiptDate;
      // The receipt keeps only the applications its form showed: a link to an invoice it does
      // not hold would be refused by the posting.
      p.app.dropLinksNotHeld();
      // A failed save keeps the form open with saved still false, so the clerk can press OK again
      // or cancel and have everything undone.
      if (!saveEnteredReceipt()) return Level::Notify;
      p.saved = true;
      p.anySaved = true;
      if (Request == InsertRecord && ARBR.ReInsert == 1) {
        // When no fresh receipt can be started, control falls through and the form closes as
        // completed, since the receipt before it has been stored.
        if (p.startNew()) {
          abc::TakeShown(*this);
          p.tabs.Follow();
          p.cardState();
          p.showFigures();
          SELECT("?EnteredCustomer");
          return Level::Notify;
        }
      }
      SetResponse(RequestCompleted);
      return Level::Notify;
    }

    // Each field's and button's own rule. The accept-all pass of OK skips the look-ups and
    // distributions.
    void wireFields() {
      onAccepted("?EnteredCustomer", [this] {
        if (AcceptingAll()) return;
        p.enteredCustomer();
      });
      onAccepted("?LookupCustomer", [this] {
        ARC.CustomerID = ARRB.CustomerID;
        if (Run(1, SelectRecord) == RequestCompleted) p.acceptCustomer(ARC.CustomerID);
      });
      onAccepted("?ARRB:DepositRef", [this] {
        LastDepositRef = ARRB.DepositRef;
      });
      onAccepted("?ARRB:ReceiptDate", [this] {
        LastReceiptDate = ARRB.ReceiptDate;
      });
      onAccepted("?ARRB:ARAccount", [this] {
        if (AcceptingAll()) return Level::Benign;
        p.app.fillList();
        p.afterFill();
        p.showFigures();
        if (!p.account(ARRB.ARAccount, "Receivable Accounts", false)) return SELECT("?ARRB:ARAccount"), Level::Notify;
        return Level::Benign;
      });
      onAccepted("?ARRB:ProgressBillingReceipt", [this] {
        if (AcceptingAll()) return;
        p.jobBillingFields();
        p.app.fillList();
        p.afterFill();
        p.showFigures();
      });
      onAccepted("?ARRB:JobID", [this] {
        if (AcceptingAll()) return Level::Benign;
        if (!p.jobByName()) {
          SELECT("?ARRB:JobID");
          return Level::Notify;
        }
        p.jobTaken();
        return Level::Benign;
      });
      onAccepted("?LookupJob", [this] {
        Update();
        JCH.JobID = ARRB.JobID;
        GLOBALREQUEST = SelectRecord;
        openProcedure("BROWSEJCHEADER");
        if (GLOBALRESPONSE == RequestCompleted) {
          ARRB.JobID = JCH.JobID;
          p.jobTaken();
        }
      });
      onAccepted("?LocalCustomer", [this] {
        if (AcceptingAll()) return;
        p.pickedName();
      });
      onAccepted("?ARRB:GLAccount", [this] {
        if (AcceptingAll()) return Level::Benign;
        if (!p.account(ARRB.GLAccount, "Checking Accounts", false)) return SELECT("?ARRB:GLAccount"), Level::Notify;
        return Level::Benign;
      });
      onAccepted("?LookupChecking", [this] {
        Update();
        p.account(ARRB.GLAccount, "Checking Accounts", true);
      });
      onAccepted("?LookupARAccount", [this] {
        Update();
        // The list is not refilled here: posting Accepted to the entry lets its handler do that
        // for a picked account. As a pressed look-up returns true even when cancelled, the handler
        // then runs for the old account as well.
        if (p.account(ARRB.ARAccount, "Receivable Accounts", true)) POST(EVENT::Accepted, "?ARRB:ARAccount");
      });
      onAccepted("?Calendar", [this] {
        Update();
        CalendarClass cal;
        if (cal.Ask("Select a Date", ARRB.ReceiptDate) == RequestCompleted) {
          ARRB.ReceiptDate = cal.SelectedDate;
          LastReceiptDate = ARRB.ReceiptDate;
          DISPLAY("?ARRB:ReceiptDate");
        }
      });
      onAccepted("?ARRB:Amount", [this] {
        if (AcceptingAll()) return;
        if (AutoDistribute == 1) {
          // The check goes over the invoices as they stand. One another clerk took meanwhile is
          // named, not passed over in silence, and the check then waits for the clerk, on the
          // list read again, rather than going to other invoices by itself.
          if (const TakenInvoice t = p.app.takenElsewhere(false)) p.tellTaken(t);
          else p.app.distributeAmount();
        }
        p.showFigures();
      });
      onAccepted("?ARRB:DiscountTaken", [this] {
        if (AcceptingAll()) return;
        if (AutoDistribute == 1) p.app.distributeDiscount();
        p.showFigures();
      });
      onAccepted("?ARRB:RetentionPaid", [this] {
        if (AcceptingAll()) return;
        // The first retention entered on a new receipt starts the application over: all rows are
        // released, then the amount is spread, then the retention. Saved receipts, later entries
        // and a switched-off AutoDistribute just get new figures.
        if (!p.retentionReset && Request == InsertRecord && AutoDistribute == 1) {
          for (int row = 1; row <= RECORDS(OpenInvoiceQueue); ++row) p.app.unreconcile(row);
          p.app.distributeAmount();
          p.app.distributeRetention();
        }
        p.retentionReset = true;
        p.showFigures();
      });
      onAccepted("?InvoiceLocator", [this] {
        if (AcceptingAll()) return;
        p.searchInvoice();
      });
      onAccepted("?Refresh", [this] {
        Update();
        p.app.refreshAmounts();
        p.showFigures();
      });
      onAccepted("?Reconcile", [this] {
        if (const int row = p.actionRow()) p.app.reconcile(row);
        p.showFigures();
      });
      onAccepted("?Unreconcile", [this] {
        if (const int row = p.actionRow()) p.app.unreconcile(row);
        p.showFigures();
      });
      onAccepted("?ChangePayment", [this] {
        p.changePayment();
      });
      onAccepted("?CreditCard", [this] {
        p.cardButton();
      });
      onAccepted("?More", [this] {
        p.moreAboutCustomer();
      });
      onAccepted("?Envelope", [this] {
        std::string owner = "ARCust";
        // The owner takes ten characters and the customer number follows: customer 123 gives
        // "ARCust", four blanks, then "123". The padding must stay, or the number would move from
        // its place.
        owner.resize(10, ' ');
        ReportFilter = owner + std::to_string(ARRB.CustomerID);
        openProcedure("BROWSEENVELOPE");
      });
      onAccepted("?ViewDetails", [this] {
        // Does not go through actionRow, so an invoice of another A/R account can still be looked
        // at though not applied. The invoice is loaded into ARI before the viewer opens, and a row
        // whose invoice is not found opens nothing.
        const int row = CHOICE("?InvoiceList");
        if (row >= 1 && row <= RECORDS(OpenInvoiceQueue)) {
          OpenInvoiceQueue.GET(row);
          CLEAR(ARI);
          ARI.InvoiceID = OpenInvoiceQueue.buffer().TQInvoiceID;
          if (Access::get(ARINV).TryFetch(ARI.KEYINVOICEID) == Level::Benign) openProcedure("OVVIEWARINV");
        }
      });
    }

    // The name list taking the focus while the entry holds what was typed and not taken:
    // the typing is read first.
    Level TakeSelected() override {
      if (FIELD() == p.QuickWindow.feq("?LocalCustomer")) {
        Update();
        if (nameListPending(p.EnteredCustomer.view(), ARRB.CustomerID)) p.enteredCustomer();
      }
      return ProcedureWindow::TakeSelected();
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      Window& w = p.QuickWindow;
      if (ev.event == EVENT::PreAlertKey && (ev.key == KEY::MouseRight || ev.key == KEY::Ctrl + KEY::MouseLeft))
        return Level::Notify;
      if (ev.event == EVENT::Drop && p.tabs.TakeDrop(w, ev.files, p.attachmentCaption())) return Level::Notify;
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::MouseRight && ev.field == w.feq("?InvoiceList")) {
          p.rowMenu();
          return Level::Notify;
        }
        if (ev.key == KEY::MouseRight && w[ev.field].is(CtlKind::Entry)) {
          if (EditFieldPopup("") >= 0) return Level::Notify;
        } else if (ev.key == KEY::Ctrl + KEY::MouseLeft) {
          p.Case.TakeClick(w, ev.field);
          return Level::Notify;
        } else if (ev.key == KEY::F2) {
          const char* button = ev.field == w.feq("?EnteredCustomer")     ? "?LookupCustomer"
                               : ev.field == w.feq("?ARRB:GLAccount")    ? "?LookupChecking"
                               : ev.field == w.feq("?ARRB:ARAccount")    ? "?LookupARAccount"
                               : ev.field == w.feq("?ARRB:ReceiptDate")  ? "?Calendar"
                                                                          : "?LookupJob";
          // F2 obeys the state of the button it stands for: with the customer or job locked, the
          // key is taken but opens nothing.
          if (!w[button].disabled()) w.post(EVENT::Accepted, w.feq(button));
          return Level::Notify;
        }
      }
      if (ev.field == p.QuickWindow.feq("?InvoiceList") && ev.event == EVENT::AlertKey && ev.key == KEY::Space) {
        if (const int row = p.actionRow()) {
          OpenInvoiceQueue.GET(row);
          const OpenInvoiceRow& q = OpenInvoiceQueue.buffer();
          // Space turns a row over: no received amount and no discount or retention means
          // reconcile, otherwise unreconcile. The highlight then moves down one row, and from the
          // last back to the first, so repeated presses walk through the list.
          if (Decimal(q.TQReceivedAmt).isZero() && Decimal(q.TQDiscRetReceived).isZero()) p.app.reconcile(row);
          else p.app.unreconcile(row);
          p.showFigures();
          p.QuickWindow["?InvoiceList"].setSelected(row < RECORDS(OpenInvoiceQueue) ? row + 1 : 1);
        }
        return Level::Notify;
      }
      if (ev.field == p.QuickWindow.feq("?InvoiceList") && ev.event == EVENT::HeaderPressed) {
        p.sortBy(p.QuickWindow["?InvoiceList"].prop(PROP::MouseDownField).toInt(), (KEYSTATE() & KEY::Shift) != 0);
        return Level::Notify;
      }
      // A double click on a row does the same as the button for changing payment data.
      if (ev.field == p.QuickWindow.feq("?InvoiceList") && ev.event == EVENT::Accepted && ev.key == KEY::MouseLeft2) {
        p.changePayment();
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    // The numbers are those given to Run in this form: 1 for customers, 2 for ledger accounts, 4
    // for jobs. The tabs are asked first, so their numbers must differ from these.
    void CallProcedure(int number, Long) override {
      if (p.tabs.CallProcedure(number)) return;
      if (number == 1) openProcedure("BrowseARCust");
      else if (number == 2 || number == 3) openProcedure("BROWSEGLMASTER");
      else if (number == 4) openProcedure("BROWSEJCHEADER");
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateARRecpt() {
  if (GLOBALREQUEST == DeleteRecord) {
    // The hub has released what the receipt held; the row goes.
    GLOBALREQUEST = 0;
    // Starts as cancelled and turns to completed after both the read and the delete succeed, so a
    // failure at either step is reported to the caller as nothing deleted.
    GLOBALRESPONSE = RequestCancelled;
    const db::File f(ARRCPTB);
    if (!db::isOpen(f)) OPEN(f);
    // Kept aside because CLEAR wipes the whole buffer. The row is then read again by its number,
    // so that the delete acts on the stored row and not on whatever the buffer held.
    const Long number = ARRB.ReceiptNumber;
    CLEAR(ARRB);
    ARRB.ReceiptNumber = number;
    if (GET(ARRCPTB, ARRB.KEYRECEIPTNUMBER) && DELETE(ARRCPTB)) GLOBALRESPONSE = RequestCompleted;
    else ui::MESSAGE(std::string(CLIP(ERROR())) + " Deleting ARRcptB");
    return;
  }
  // Built anew for each call and gone at its end, so no form state carries over; the last date and
  // deposit reference do, as they live outside it.
  ReceiptForm form;
  form();
}

}  // namespace crv::ar
