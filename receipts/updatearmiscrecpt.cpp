/*
 * Enters receipts that are not tied to an invoice, from a customer or another source, credited to
 * a G/L account, a job's income or a job's cost code. A new receipt is reserved as a row first,
 * filled in through the ARRB buffer, then checked and saved on OK, after which a fresh one starts
 * in the same window. Closing without OK takes the reserved row and its attachments away again.
 * Choosing a customer with open invoices brings up a second window that lists them from a shared
 * queue. Look-ups leave their result in the global record buffers, so handlers copy it out before
 * describe() reuses them. A delete request skips the form.
 */
#include "receipts/updatearmiscrecpt.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "frame/customernames.h"
#include "frame/module.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/browsearrecpt_fields.h"
#include "receipts/receiptcard.h"
#include "receipts/receipttabs.h"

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

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;

struct WarningRow {
  Str<20> WQInvoiceNo;
  Date WQInvoiceDate;
  Date WQDueDate;
  Str<60> WQDescription;
  Dec<15, 2> WQOpenAmount;
  Dec<15, 2> WQOpenRetention;
  // Not shown as a column; view() needs it to fetch the invoice behind the selected row.
  Long WQInvoiceID = 0;
};
// Shared by fillWarning, which fills it, and WarningWindow, which lists it, so it must be filled
// before that window opens.
Queue<WarningRow> OpenInvoiceWarningQueue;

// The customer's posted invoices that are not paid (by the one rule), by invoice number, with
// what is open of their amount and of their retention.
void fillWarning(Long customer) {
  // Emptied first, so a customer without open invoices leaves no rows, which acceptCustomer takes
  // as no need for a warning.
  FREE(OpenInvoiceWarningQueue);
  const db::Read read = db::forEach(
      &ARINV_Rec::KEYCUSTOMERID, [&](ARINV_Rec& k) { k.CustomerID = customer; },
      [&](const ARINV_Rec& i) { return i.CustomerID == customer; },
      [&](const ARINV_Rec& i) {
        const InvoiceSettlement open = settlementOf(i);
        // Leaves this invoice out and goes on with the next; the return ends the row's function,
        // not the walk.
        if (open.paid()) return;
        WarningRow& w = OpenInvoiceWarningQueue.buffer();
        // The queue has one buffer for all additions, so it is reset to keep the last invoice's
        // values out of this row.
        w = WarningRow{};
        w.WQInvoiceNo = i.InvoiceNo.str();
        w.WQInvoiceDate = i.InvoiceDate;
        w.WQDueDate = i.DueDate;
        w.WQDescription = i.Description.clip().substr(0, 60);
        w.WQOpenAmount = open.openAmount;
        w.WQOpenRetention = open.openRetention;
        w.WQInvoiceID = i.InvoiceID;
        OpenInvoiceWarningQueue.ADD();
      });
  // A read that breaks off is reported, and the invoices found up to then are still sorted and
  // listed.
  if (read.failed()) MESSAGE(read.error + " Getting ARInv");
  // The rows arrive in the customer key's order, so they are copied out, sorted and put back. The
  // comparison is by text, which places "10" before "9"; equal numbers keep the order they were
  // read in.
  std::vector<WarningRow> rows(OpenInvoiceWarningQueue.begin(), OpenInvoiceWarningQueue.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const WarningRow& a, const WarningRow& b) { return a.WQInvoiceNo.str() < b.WQInvoiceNo.str(); });
  FREE(OpenInvoiceWarningQueue);
  for (const WarningRow& r : rows) {
    OpenInvoiceWarningQueue.buffer() = r;
    OpenInvoiceWarningQueue.ADD();
  }
}

// Lists the queue as it stands and lets the clerk open an invoice from it. The list's columns come
// from Invoices, which like QuickWindow must be declared before ThisWindow and is ready when the
// constructor's body lays out the controls.
class WarningWindow {
 public:
  WarningWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 210);
    w.button("?OK", "&OK").at(370, 6, 45, 14).def();
    w.string("?Text1",
             "One or more open invoices have been found for this customer. If this receipt is entered through this "
             "window, it cannot be tied to an open invoice. The open invoices are listed below:")
        .at(30, 6, 330, 20);
    w.string("?Text2",
             "This receipt should only be entered through this window if there is no Accounts Receivable Invoice "
             "associated with the money received.||If you wish to reconcile this receipt against an open invoice, "
             "close this window and insert an Invoice/Billing Receipt instead.")
        .at(30, 28, 330, 30);
    w.list("?List").at(4, 62, 412, 120).from(Invoices.source()).columns(Invoices.formats());
    w.button("?ViewInvoice", "&View Invoice Details").at(4, 188, 80, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void view() {
    const int row = CHOICE("?List");
    // Rows count from 1, and a choice below 1 means no row is selected, so there is nothing to
    // open.
    if (row < 1 || row > RECORDS(OpenInvoiceWarningQueue)) return;
    CLEAR(ARI);
    ARI.InvoiceID = OpenInvoiceWarningQueue.entry(row).WQInvoiceID;
    // An invoice that can no longer be fetched opens nothing, and the list stays as it was.
    if (Access::get(ARINV).TryFetch(ARI.KEYINVOICEID) != Level::Benign) return;
    GLOBALREQUEST = ChangeRecord;
    openProcedure("OVVIEWARINV");
  }
  QueueList<WarningRow> Invoices{OpenInvoiceWarningQueue,
                                 {
                                     ar::Column(&WarningRow::WQInvoiceNo, "Invoice #", 60),
                                     ar::Column(&WarningRow::WQInvoiceDate, "Inv. Date", 45).pic("@d1b"),
                                     ar::Column(&WarningRow::WQDueDate, "Due Date", 45).pic("@d1b"),
                                     ar::Column(&WarningRow::WQDescription, "Description", 140),
                                     ar::Column(&WarningRow::WQOpenAmount, "Open Amount", 55).right().pic("@n-21.2b"),
                                     ar::Column(&WarningRow::WQOpenRetention, "Open Retention", 55).right().pic("@n-21.2b"),
                                 }};
  Window QuickWindow{"P478$WINDOW", "Warning: Open Invoices Found"};

  struct ThisWindowClass : ProcedureWindow {
    WarningWindow& p;
    explicit ThisWindowClass(WarningWindow& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARMiscReceiptWarning"), p(proc) {
      relates({ARINV});
      onAccepted("?ViewInvoice", [this] { p.view(); });
      onAccepted("?OK", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }
    void Opened() override {
      // With the first row selected, the view button has an invoice to open from the start; an
      // empty queue has no row to select.
      if (RECORDS(OpenInvoiceWarningQueue)) p.QuickWindow["?List"].setSelected(1);
    }
    Level TakeWindowEvent() override {
      if (EVENT() == EVENT::OpenWindow) SELECT("?OK");
      return ProcedureWindow::TakeWindowEvent();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // A double click on a row does the same as the view button, and the event ends here.
      if (ev.field == p.QuickWindow.feq("?List") && ev.event == EVENT::Accepted && ev.key == KEY::MouseLeft2) {
        p.view();
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

// These texts are both the choices of the drop list and the values CreditType is compared with.
// The receipt does not store the choice: SetUp works it out again from the job and the cost code.
constexpr const char* kGL = "G/L Account";
constexpr const char* kJobIncome = "Job Income";
constexpr const char* kJobCost = "Job/Cost Code";

// The receipt's own values live in ARRB. The members here hold what the screen needs beside them,
// such as the source, the typed customer and the descriptions, and the flags that decide what
// happens when the window closes.
class MiscForm {
 public:
  MiscForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 330, 242).icon("Ar.ico");
    Control& source = w.option("?ReceiptSource", "Receipt Source", ReceiptSource).at(8, 4, 200, 20);
    w.within(source, [&] {
      w.radio("?ReceiptSource:Customer", "Existing Customer", "C").at(12, 12);
      w.radio("?ReceiptSource:Other", "Non-Customer", "N").at(100, 12);
    });
    w.prompt("?Customer:Prompt", "Customer #").at(8, 28);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s10").at(70, 28, 50, 10);
    w.button("?LookupCustomer", "...").at(122, 28, 12, 10);
    w.dropList("?LocalCustomer", CustomerName).at(138, 28, 180, 10).from(NameDrop.source());
    w.prompt("?ARRB:MiscSource:Prompt", "Misc Source").at(8, 42);
    w.entry("?ARRB:MiscSource", ARRB.MiscSource, "@s35").at(70, 42, 150, 10);
    w.within(w.sheet("?ReceiptSheet").at(4, 52, 322, 168), [&] {
      w.within(w.tab("?InformationTab", "Receipt Information"), [&] {
        w.prompt("?ARRB:Amount:Prompt", "Amount Received").at(8, 70);
        w.entry("?ARRB:Amount", ARRB.Amount, "@n-19.2b").at(70, 70, 70, 10);
        w.prompt("?ARRB:DepositRef:Prompt", "Deposit Ref.").at(8, 84);
        w.entry("?ARRB:DepositRef", ARRB.DepositRef, "@s15").at(70, 84, 70, 10);
        w.prompt("?ARRB:GLAccount:Prompt", "Checking Acct.").at(8, 98);
        w.entry("?ARRB:GLAccount", ARRB.GLAccount, "@s12").at(70, 98, 60, 10);
        w.button("?LookupChecking", "...").at(132, 98, 12, 10);
        w.string("?LOC:CheckingDesc", CheckingDesc, "@s30").at(148, 98, 150, 10);
        w.prompt("?ARRB:ReceiptDate:Prompt", "Receipt Date").at(8, 112);
        w.entry("?ARRB:ReceiptDate", ARRB.ReceiptDate, "@d1b").at(70, 112, 60, 10);
        w.button("?Calendar", "...").at(132, 112, 12, 10);
        w.prompt("?ARRB:CheckNumber:Prompt", "Check Number").at(8, 126);
        w.entry("?ARRB:CheckNumber", ARRB.CheckNumber, "@s15").at(70, 126, 70, 10);
        w.button("?CreditCard", "Car&d").at(144, 125, 36, 12);
        w.prompt("?CreditType:Prompt", "Credit Type").at(8, 140);
        w.dropList("?CreditType", CreditType, std::string(kGL) + "|" + kJobIncome + "|" + kJobCost).at(70, 140, 80, 10);
        w.prompt("?ARRB:JobID:Prompt", "Job ID").at(8, 154);
        w.entry("?ARRB:JobID", ARRB.JobID, "@s10").at(70, 154, 60, 10).upr();
        w.button("?LookupJob", "...").at(132, 154, 12, 10);
        w.prompt("?ARRB:CreditAccount:Prompt", "Credit Account").at(8, 168);
        w.entry("?ARRB:CreditAccount", ARRB.CreditAccount, "@s12").at(70, 168, 60, 10);
        w.button("?LookupCredit", "...").at(132, 168, 12, 10);
        w.string("?LOC:CreditDesc", CreditDesc, "@s30").at(148, 168, 150, 10);
        w.prompt("?ARRB:CostCode:Prompt", "Cost Code").at(8, 182);
        w.entry("?ARRB:CostCode", ARRB.CostCode, "@s14").at(70, 182, 60, 10);
        w.button("?LookupCostCode", "...").at(132, 182, 12, 10);
        w.string("?LOC:CodeDesc", CodeDesc, "@s30").at(148, 182, 150, 10);
        w.prompt("?ARRB:Description:Prompt", "Description").at(8, 196);
        w.entry("?ARRB:Description", ARRB.Description, "@s50").at(70, 196, 220, 10);
      });
      tabs.addAttachmentsTab(w, 8, 70, 314, 144);
      tabs.addNotesTab(w, 8, 70, 314, 144);
    });
    w.button("?OK", "OK").at(180, 224, 45, 14).def();
    w.button("?Cancel", "Cancel").at(230, 224, 45, 14);
    w.button("?Help", "Help").at(280, 224, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  bool inserting() const { return ThisWindow.Request == InsertRecord; }

  // A fresh receipt: its number is reserved by a row marked as being entered.
  bool startNew() {
    // Everything of the receipt before is wiped, so the defaults have to follow this line.
    CLEAR(ARRB);
    ARRB.BatchID = ARBR.BatchID;
    ARRB.MiscReceipt = 1;
    // ok() remembers the reference of the receipt before, so several receipts of one deposit need
    // it typed once.
    ARRB.DepositRef = LastDepositRef;
    ARRB.CreditAccount = Sys.MiscIncomeAccount;
    ARRB.ReceiptDate = TODAY();
    // The batch's default account comes first; the cash account of the settings stands in when the
    // batch has none.
    ARRB.GLAccount = ARBR.DefaultAccount.blank() ? Sys.CashAccount.str() : ARBR.DefaultAccount.str();
    // The flags are reset only after the reservation succeeds. When it fails following a save,
    // saved stays true, and undo() then leaves the stored receipt alone as the window closes.
    if (!reserveReceipt()) return false;
    saved = false;
    chargedHere = false;
    EnteredCustomer = "";
    CustomerName = "";
    describe();
    return true;
  }

  // Looks the descriptions up afresh, so one that is not found goes blank instead of keeping the
  // old text. CreditDesc shows the account's description for a G/L credit and the job's name
  // otherwise. GLM, JCH and JCC may be overwritten here, so take a look-up's result out of them
  // before calling.
  void describe() {
    CLEAR(GLM);
    GLM.Account = ARRB.GLAccount;
    CheckingDesc = Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign ? GLM.Description.clip().substr(0, 30) : "";
    CreditDesc = "";
    CodeDesc = "";
    if (CreditType.clip() == kGL) {
      CLEAR(GLM);
      GLM.Account = ARRB.CreditAccount;
      if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign) CreditDesc = GLM.Description.clip().substr(0, 30);
    } else {
      CLEAR(JCH);
      JCH.JobID = ARRB.JobID;
      if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) CreditDesc = JCH.JobName.clip().substr(0, 30);
      if (CreditType.clip() == kJobCost && findCostCode()) CodeDesc = JCC.Description.clip().substr(0, 30);
    }
    DISPLAY();
  }

  // Tells whether the receipt's job has its cost code, and leaves the row found in JCC.
  bool findCostCode() {
    CLEAR(JCC);
    JCC.JobID = ARRB.JobID;
    JCC.CostCode = ARRB.CostCode;
    SET(JCC.KEYJOBCODETYPE, JCC.KEYJOBCODETYPE);
    // Reading on from the key gives the next row there is, not necessarily the one asked for. With
    // codes 100 and 300 on file, asking for 200 reads 300, and the comparison turns it down.
    const bool found = Access::get(JCCOST).TryNext() == Level::Benign && key(JCC.JobID.str()) == key(ARRB.JobID.str()) &&
                       key(JCC.CostCode.str()) == key(ARRB.CostCode.str());
    // A miss is an ordinary answer here, so its error is not left for a later ERROR() to report.
    clearError();
    return found;
  }

  // A G/L credit shows the account, Job Income the job alone, and Job/Cost Code the job and the
  // cost code. The credit description is not among the hidden controls, since describe() fills it
  // for each choice.
  void showCreditType() {
    Window& w = QuickWindow;
    const std::string t = CreditType.clip();
    const bool gl = t == kGL, job = !gl, cost = t == kJobCost;
    for (const char* id : {"?ARRB:JobID:Prompt", "?ARRB:JobID", "?LookupJob"}) w[id].hide(!job);
    for (const char* id : {"?ARRB:CostCode:Prompt", "?ARRB:CostCode", "?LookupCostCode", "?LOC:CodeDesc"}) w[id].hide(!cost);
    for (const char* id : {"?ARRB:CreditAccount:Prompt", "?ARRB:CreditAccount", "?LookupCredit"}) w[id].hide(!gl);
  }

  // Disables the side that does not apply but leaves its value; clearing that is the work of the
  // field's own handler.
  void showSource() {
    Window& w = QuickWindow;
    const bool customer = ReceiptSource == "C";
    for (const char* id : {"?Customer:Prompt", "?EnteredCustomer", "?LookupCustomer", "?LocalCustomer"})
      w[id].disable(!customer);
    w["?ARRB:MiscSource"].disable(customer);
  }

  // The customer typed: a number, or the start of a name. Several names: the first is shown
  // and the name list drops down for the choice.
  void enteredCustomer() {
    Long id = 0;
    // There are three outcomes: true gives one customer to accept, false with an id gives several
    // of that name, and false with id 0 leaves the receipt's customer as it was.
    if (readTypedCustomer(EnteredCustomer, CustomerName, false, "?LocalCustomer", false, id))
      acceptCustomer(id);
    else if (id != 0)
      ARRB.CustomerID = id;  // several so named: the first, until the list's choice
  }

  void pickedName() {
    // A row that stands for no customer gives 0, and the pick is ignored.
    if (const Long id = customerOfNameRow(CHOICE("?LocalCustomer"))) acceptCustomer(id);
  }

  // Makes a customer the receipt's payer. An id of 0 or one not on file opens the customer list
  // instead, and giving that up leaves the receipt's customer unchanged with the focus back on the
  // entry.
  void acceptCustomer(Long id) {
    CLEAR(ARC);
    ARC.CustomerID = id;
    if (id == 0 || Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) != Level::Benign) {
      // Put back after the failed fetch, so that the list opens with the id asked for in the
      // buffer.
      ARC.CustomerID = id;
      if (ThisWindow.Run(1, SelectRecord) != RequestCompleted) {
        SELECT("?EnteredCustomer");
        return;
      }
    }
    // Taken from ARC and not from id, because the list may have returned another customer.
    ARRB.CustomerID = ARC.CustomerID;
    EnteredCustomer = std::to_string(ARC.CustomerID);
    CustomerName = ARC.CustomerName;
    if (const int row = keepCustomerNameListed(ARC.CustomerID, ARC.CustomerName.view())) QuickWindow["?LocalCustomer"].setSelected(row);
    fillWarning(ARRB.CustomerID);
    // The warning only informs: its answer is not read, and the customer stays accepted whichever
    // way it is closed.
    if (RECORDS(OpenInvoiceWarningQueue)) UpdateARMiscReceiptWarning();
    // A customer without an income account leaves the credit account alone, which on a new receipt
    // starts as the miscellaneous income account.
    if (!ARC.IncomeAccount.blank()) ARRB.CreditAccount = ARC.IncomeAccount;
    describe();
  }

  // The card button and what a card payment locks: the amount, the check number and the
  // receipt's source.
  void cardState() {
    Window& w = QuickWindow;
    // Asked anew on each call, so the same lines lock the fields after a charge and release them
    // after a void. Call this whenever the card payment may have changed.
    const bool card = receiptCardPayment(ARRB.ReceiptNumber);
    w["?CreditCard"].text(card ? "Voi&d" : "Car&d");
    w["?CreditCard"].disable(Sys.CreditCardSystem == 0 || ThisWindow.Request == ViewRecord);
    for (const char* id : {"?ARRB:CheckNumber", "?ARRB:Amount", "?ReceiptSource"}) w[id].disable(card);
    DISPLAY();
  }

  void cardButton() {
    ThisWindow.Update();
    // A payer is a customer number or a filled misc source, depending on the source chosen;
    // pressCardButton is told which it is along with the text to show.
    const bool payer = ReceiptSource == "C" ? ARRB.CustomerID != 0 : !ARRB.MiscSource.blank();
    const CardButton done = pressCardButton(payer, "Please indicate a customer before running a credit card.");
    // Noted only for a receipt being changed, since on an insert cardAllowsClose counts a payment
    // as taken here anyway.
    if (done == CardButton::Charged && !inserting()) chargedHere = true;
    if (done != CardButton::Nothing) cardState();
  }

  // Closing without OK while the receipt has a card payment; false keeps the window open.
  bool cardAllowsClose() {
    // After a save, or when viewing, there is no unsaved card payment to settle, so the window may
    // close.
    if (saved || (ThisWindow.Request != InsertRecord && ThisWindow.Request != ChangeRecord)) return true;
    // For a changed receipt the answer is true only if the charge was made in this window; a
    // payment it already had when it was opened passes false.
    const CardClose c = cardPaymentOnClose(inserting() || chargedHere);
    // The press of OK is only posted, so the result is still false: the window has to stay open
    // for that event to arrive and run the save.
    if (c == CardClose::SaveInstead) POST(EVENT::Accepted, "?OK");
    return c == CardClose::Go;
  }

  // A credit straight to one of the company's control accounts by-passes the ledger that keeps
  // that account in balance with the General Ledger: the clerk confirms it. The first account
  // of the settings that matches names the category and the ledger.
  bool chargeToControlAccountConfirmed() {
    // The account is a pointer to a member, so one static table serves whichever settings record
    // is at hand. The indent is the number of blanks that centre the category in the message.
    struct ControlAccount {
      Str<12> SYSTEMS_Rec::*account;
      int indent;
      const char* category;
      const char* ledger;
    };
    static const ControlAccount kControlAccounts[] = {
        {&SYSTEMS_Rec::APAccount, 20, "Accounts Payable", "Accounts Payable Ledger"},
        {&SYSTEMS_Rec::SubcontractsPayable, 19, "Subcontracts Payable", "Accounts Payable Ledger"},
        {&SYSTEMS_Rec::RetentionPayable, 20, "Retention Payable", "Accounts Payable Ledger"},
        {&SYSTEMS_Rec::ARAccount, 19, "Accounts Receivable", "Accounts Receivable Ledger"},
        {&SYSTEMS_Rec::RetentionReceivable, 20, "Retention Receivable", "Accounts Receivable Ledger"},
        {&SYSTEMS_Rec::LaborCostsOnOpenJobs, 17, "Labor Costs on Open Jobs", "Job Cost Ledger"},
        {&SYSTEMS_Rec::MaterialCostsOnOpenJobs, 16, "Material Costs on Open Jobs", "Job Cost Ledger"},
        {&SYSTEMS_Rec::SubcontractCostsOnOpenJobs, 15, "Subcontract Costs on Open Jobs", "Job Cost Ledger"},
        {&SYSTEMS_Rec::EquipmentCostsOnOpenJobs, 16, "Equipment Costs on Open Jobs", "Job Cost Ledger"},
        {&SYSTEMS_Rec::GeneralCostsOnOpenJobs, 16, "General Costs on Open Jobs", "Job Cost Ledger"},
        {&SYSTEMS_Rec::BurdenCostsOnOpenJobs, 17, "Burden Costs on Open Jobs", "Job Cost Ledger"},
        {&SYSTEMS_Rec::JobIncomeOnOpenJobs, 18, "Job Income on Open Jobs", "Job Cost Ledger"},
    };
    // The settings as they stand now, not as the form opened on them.
    SYSTEMS_Rec sys;
    // If the settings cannot be read, the copy taken when the form opened serves for the
    // comparison.
    if (db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; }).failed())
      sys = Sys;
    const std::string credit = key(ARRB.CreditAccount.str());
    for (const ControlAccount& c : kControlAccounts) {
      const std::string control = key((sys.*c.account).str());
      // A control account left blank in the settings is skipped, so that it cannot count as a
      // match.
      if (control.empty() || control != credit) continue;
      // Blanks go before and after the category up to 60 characters: "Accounts Payable" has 16, so
      // with its indent of 20 another 24 follow.
      std::string category = std::string(static_cast<std::size_t>(c.indent), ' ') + c.category;
      category.resize(60, ' ');
      const std::string ledger = c.ledger;
      BEEP(SOUND::SystemExclamation);
      // No is the first button and Yes the second, so only 2 confirms. The return also ends the
      // search, so an account set up under two categories is asked about once.
      return MESSAGE("You have entered an account number which is currently set up|as a Control Account for the " +
                         GNAME.clip() + "|" + " module & category shown below:||" + category + "|" +
                         "|If you post directly to this account, by-passing the |" + ledger +
                         ", you run the risk of losing |the balance between the General Ledger and the |" + ledger +
                         "||Are you sure you wish to charge to this account?",
                     "Confirm Charge to Control Account", ICON::Question, "&No|&Yes") == 2;
    }
    return true;
  }

  // The checks of OK; false leaves the form open on the field named.
  bool checksPass() {
    if (ReceiptSource == "C" && ARRB.CustomerID == 0) return SELECT("?EnteredCustomer"), false;
    if (ReceiptSource == "N" && ARRB.MiscSource.blank()) return SELECT("?ARRB:MiscSource"), false;
    const std::string t = CreditType.clip();
    if (t == kGL) {
      if (ARRB.CreditAccount.blank()) return SELECT("?ARRB:CreditAccount"), false;
      if (!chargeToControlAccountConfirmed()) return SELECT("?ARRB:CreditAccount"), false;
      // A G/L credit must not keep a job: SetUp tells the credit type by the job, so a leftover
      // one would reopen the receipt as a job credit.
      ARRB.JobID = "";
      ARRB.CostCode = "";
    } else {
      if (ARRB.JobID.blank()) return SELECT("?ARRB:JobID"), false;
      // Job Income needs the job alone; the cost code is demanded only when the credit goes to
      // one.
      if (t == kJobCost && ARRB.CostCode.blank()) return SELECT("?ARRB:CostCode"), false;
    }
    // Only zero is refused; a negative amount passes this check.
    if (Decimal(ARRB.Amount).isZero()) return SELECT("?ARRB:Amount"), false;
    // An empty answer means no clash; otherwise it is the other checking account, which the
    // message names.
    const std::string other = depositRefClash(ARRB.ReceiptNumber, ARRB.DepositRef.str(), ARRB.GLAccount.str());
    if (!other.empty()) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("Deposit Reference '" + ARRB.DepositRef.clip() + "' has already |been used for a deposit to checking account " +
                  other + ".|The same deposit reference number cannot be used for |deposits to two different accounts.",
              "Invalid Deposit Reference", ICON::Exclamation);
      return SELECT("?ARRB:DepositRef"), false;
    }
    return true;
  }

  // Any end without OK: a new receipt's row and attachments go.
  void undo() {
    // A receipt being changed existed before the window opened, so it is left in place, and so is
    // a new one once it has been saved.
    if (saved || !inserting()) return;
    removeReceiptAttachmentsAndNotes(ARRB.ReceiptNumber);
    dropReservedReceipt(ARRB.ReceiptNumber);
  }

  std::string attachmentCaption() const {
    if (ReceiptSource != "C") return "Misc Receipt from " + ARRB.MiscSource.str();
    return "Receipt from Customer (" + std::to_string(ARRB.CustomerID) + ") " + CLIP(CustomerName.str());
  }
  std::string notesTitle() const {
    return "Notes for Miscellaneous Receipt from Customer " + (ARRB.CustomerID ? CLIP(CustomerName.str()) : std::string());
  }

  QueueDrop<CustomerNameEntry> NameDrop{*MOD.CustomerNames, &CustomerNameEntry::CustomerName};
  ReceiptTabs tabs{false, 6, 7};
  CaseChoices Case{{CaseChoices::Field{"?ARRB:DepositRef", "ARRB:DepositRef"},
                    CaseChoices::Field{"?ARRB:MiscSource", "ARRB:MiscSource"}}};
  // The settings as read in SetUp, kept apart from the global SYS buffer so that later reads into
  // that buffer do not change this form's defaults.
  SYSTEMS_Rec Sys;
  Str<1> ReceiptSource;
  Str<10> EnteredCustomer;
  Str<50> CustomerName;
  Str<15> CreditType;
  Str<30> CheckingDesc, CreditDesc, CodeDesc;
  // Speaks of the receipt now on screen, and startNew sets it back for each new one.
  bool saved = false;
  // Speaks of the whole run of the window and is not set back, so Kill can report earlier saves
  // even when the last receipt is abandoned.
  bool anySaved = false;
  bool chargedHere = false;  // a card payment taken while a saved receipt is changed

  Window QuickWindow{"P300$QUICKWINDOW", "Receipt"};

  struct ThisWindowClass : ProcedureWindow {
    MiscForm& p;
    explicit ThisWindowClass(MiscForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARMiscRecpt"), p(proc) {
      relates({ARBATCHR, ARRCPTB, GLMASTER, IMAGES, JCCOST, SYSTEMS, ARCUST, CSAUTHB, NOTES});
      accesses({JCHEADER, ARINV});
      helpTopic("html/AR_Receipt_Entry.htm#ar_insert_or_change_a_misc_receipt");
      autoEntry({"?ARRB:Description"});
      wireFields();
    }

    Level SetUp() override {
      CLEAR(SYS);
      SET(SYS.KEYRECORDID);
      // Without a settings row the buffer is cleared, which leaves the default accounts blank and
      // CreditCardSystem at 0, and with that the card button disabled.
      if (Access::get(SYSTEMS).TryNext() != Level::Benign) CLEAR(SYS);
      p.Sys = SYS;
      const std::string batch = " in Batch (" + std::to_string(ARBR.BatchID) + ") " + ARBR.Description.clip();
      // Set before startNew, because describe(), which it calls, chooses its look-ups by the
      // credit type.
      p.CreditType = kGL;
      p.ReceiptSource = "C";
      if (Request == InsertRecord) {
        p.QuickWindow.caption("Adding a Receipt" + batch);
        if (!p.startNew()) return Level::Notify;
      } else {
        p.QuickWindow.caption((Request == ViewRecord ? "View Record" : "Changing a Receipt") + batch);
        // A receipt without a customer number is taken as one from a non-customer, so the source
        // needs no field of its own.
        if (ARRB.CustomerID > 0) {
          CLEAR(ARC);
          ARC.CustomerID = ARRB.CustomerID;
          Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID);
          p.EnteredCustomer = std::to_string(ARRB.CustomerID);
          p.CustomerName = ARC.CustomerName;
        } else {
          p.ReceiptSource = "N";
        }
        // No job leaves the G/L choice made above, a job alone means Job Income, and a job with a
        // cost code means Job/Cost Code.
        if (!ARRB.JobID.blank()) p.CreditType = ARRB.CostCode.blank() ? kJobIncome : kJobCost;
      }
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
      for (Control* c : w.controls())
        if (c->is(CtlKind::Entry)) c->alert(KEY::MouseRight);
      // F2 on these six fields stands for the look-up button beside them; TakeFieldEvent pairs
      // field and button, so a field added here needs its pair there.
      for (const char* id : {"?EnteredCustomer", "?ARRB:GLAccount", "?ARRB:ReceiptDate", "?ARRB:JobID", "?ARRB:CreditAccount",
                             "?ARRB:CostCode"})
        w[id].alert(KEY::F2);
      p.Case.Apply(w);
      p.tabs.Opened(w);
      p.showSource();
      p.showCreditType();
      if (Request == ViewRecord) p.QuickWindow["?OK"].disable();
      p.cardState();
      p.describe();
    }

    Level TakeCloseEvent() override {
      // A refused close goes back to the event loop without reaching the base class, so the
      // receipt and its card payment stay on screen.
      if (!p.cardAllowsClose()) {
        p.QuickWindow.cycle();
        return Level::Notify;
      }
      return ProcedureWindow::TakeCloseEvent();
    }

    Level Kill() override {
      // Comes before the base class's clean-up, since undo() still has rows to remove.
      p.undo();
      const Level rv = ProcedureWindow::Kill();
      // Set after the base class has finished, so that its own response does not replace it.
      // Saving two receipts and cancelling the third still reports completion to the caller.
      if (p.anySaved) Response = RequestCompleted;
      return rv;
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      // The attachment and note tabs get the first look; what they take goes no further. OK and
      // Cancel are answered here as well, so the base class's own handling of them does not run.
      if (p.tabs.TakeAccepted(w, f, p.attachmentCaption(), p.notesTitle())) return Level::Notify;
      if (f == w.feq("?OK")) return ok();
      if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }

    // OK: the checks, the save, and in repeated insert a fresh receipt.
    Level ok() {
      Update();
      // Remembered before the checks, so the values carry over even when OK is turned back.
      LastDepositRef = ARRB.DepositRef;
      LastReceiptDate = ARRB.ReceiptDate;
      if (Request == ViewRecord) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      if (!p.checksPass()) return Level::Notify;
      // A save that fails leaves the window open with what was entered and the flags untouched.
      if (!saveEnteredReceipt()) return Level::Notify;
      p.saved = true;
      p.anySaved = true;
      // If no new receipt can be reserved, the window closes as completed, since the one before it
      // has been saved.
      if (Request == InsertRecord && p.startNew()) {
        p.tabs.Follow();
        // The fresh receipt has no customer and no misc source yet, so the source returns to
        // Existing Customer, and the locks of a card payment on the last receipt are worked out
        // again.
        p.ReceiptSource = "C";
        p.cardState();
        p.showSource();
        DISPLAY();
        SELECT("?ReceiptSource");
        return Level::Notify;
      }
      SetResponse(RequestCompleted);
      return Level::Notify;
    }

    // Each field's and button's own rule. The accept-all pass of OK skips the look-ups.
    void wireFields() {
      onAccepted("?ReceiptSource", [this] {
        // Changing the source wipes the other side's value, so a receipt does not carry both a
        // customer and a misc source. SetUp relies on this to tell the source when the receipt is
        // reopened.
        if (p.ReceiptSource == "N") {
          ARRB.CustomerID = 0;
          p.EnteredCustomer = "";
          p.CustomerName = "";
        } else {
          ARRB.MiscSource = "";
        }
        p.showSource();
        DISPLAY();
      });
      onAccepted("?EnteredCustomer", [this] {
        if (!AcceptingAll()) p.enteredCustomer();
      });
      onAccepted("?LocalCustomer", [this] {
        if (!AcceptingAll()) p.pickedName();
      });
      onAccepted("?LookupCustomer", [this] {
        ARC.CustomerID = ARRB.CustomerID;
        if (Run(1, SelectRecord) == RequestCompleted) p.acceptCustomer(ARC.CustomerID);
      });
      onAccepted("?ARRB:DepositRef", [] { LastDepositRef = ARRB.DepositRef; });
      onAccepted("?ARRB:ReceiptDate", [] { LastReceiptDate = ARRB.ReceiptDate; });
      onAccepted("?CreditType", [this] {
        if (p.CreditType.clip() == kGL) {
          ARRB.JobID = "";
          // Only a real pick empties the account. In the accept-all pass it would wipe what the
          // clerk had entered just before it is checked.
          if (!AcceptingAll()) ARRB.CreditAccount = "";
        }
        p.showCreditType();
        p.describe();
      });
      onAccepted("?ARRB:JobID", [this] {
        if (AcceptingAll()) return Level::Benign;
        CLEAR(JCH);
        JCH.JobID = ARRB.JobID;
        // A blank job passes without a list, so the field can be emptied; the checks of OK ask for
        // a job if the credit type needs one.
        if (!ARRB.JobID.blank() && Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
          if (Run(3, SelectRecord) != RequestCompleted) return SELECT("?ARRB:JobID"), Level::Notify;
          ARRB.JobID = JCH.JobID;
        }
        // JCH now holds the job, whether fetched or picked, and its income account becomes the
        // credit account. An emptied job empties that account too.
        ARRB.CreditAccount = ARRB.JobID.blank() ? std::string() : JCH.IncomeControl.str();
        JOBFIELD = ARRB.JobID;
        p.describe();
        return Level::Benign;
      });
      onAccepted("?LookupJob", [this] {
        JCH.JobID = ARRB.JobID;
        if (Run(3, SelectRecord) == RequestCompleted) {
          ARRB.JobID = JCH.JobID;
          ARRB.CreditAccount = JCH.IncomeControl;
          JOBFIELD = ARRB.JobID;
        }
        p.describe();
      });
      onAccepted("?ARRB:CreditAccount", [this] { return account(true); });
      onAccepted("?ARRB:GLAccount", [this] { return account(false); });
      onAccepted("?LookupCredit", [this] { lookUpAccount(true); });
      onAccepted("?LookupChecking", [this] { lookUpAccount(false); });
      onAccepted("?ARRB:CostCode", [this] {
        // A blank code is let through here and refused by the checks of OK when the credit goes to
        // a cost code.
        if (AcceptingAll() || ARRB.CostCode.blank()) return Level::Benign;
        if (!p.findCostCode()) {
          JOBFIELD = ARRB.JobID;
          if (Run(5, SelectRecord) != RequestCompleted) return SELECT("?ARRB:CostCode"), Level::Notify;
          ARRB.CostCode = JCC.CostCode;
        }
        p.describe();
        return Level::Benign;
      });
      onAccepted("?LookupCostCode", [this] {
        JOBFIELD = ARRB.JobID;
        if (Run(5, SelectRecord) == RequestCompleted) ARRB.CostCode = JCC.CostCode;
        p.describe();
      });
      onAccepted("?CreditCard", [this] { p.cardButton(); });
      onAccepted("?Calendar", [this] {
        Update();
        CalendarClass cal;
        // Only a completed choice is copied; closing the calendar any other way keeps the date on
        // the receipt.
        if (cal.Ask("Select a Date", ARRB.ReceiptDate) == RequestCompleted) {
          ARRB.ReceiptDate = cal.SelectedDate;
          LastReceiptDate = ARRB.ReceiptDate;
          DISPLAY("?ARRB:ReceiptDate");
        }
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }

    // A typed checking or credit account: one not on file opens the ledger's list.
    Level account(bool credit) {
      if (AcceptingAll()) return Level::Benign;
      // A reference to the field itself, so the account picked from the list is written straight
      // into the receipt.
      auto& account = credit ? ARRB.CreditAccount : ARRB.GLAccount;
      if (!account.blank()) {
        CLEAR(GLM);
        GLM.Account = account;
        if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
          // Giving up the list puts the focus back on the field and stops the accept; what was
          // typed remains there.
          if (Run(2, SelectRecord) != RequestCompleted)
            return SELECT(credit ? "?ARRB:CreditAccount" : "?ARRB:GLAccount"), Level::Notify;
          account = GLM.Account.str();
        }
      }
      p.describe();
      return Level::Benign;
    }

    void lookUpAccount(bool credit) {
      if (!credit) {
        ReportFilter = "Checking Accounts";
        JOBFIELD = ARRB.JobID;
      }
      GLM.Account = credit ? ARRB.CreditAccount : ARRB.GLAccount;
      if (Run(2, SelectRecord) == RequestCompleted) {
        if (credit) ARRB.CreditAccount = GLM.Account.str();
        else ARRB.GLAccount = GLM.Account.str();
      }
      p.describe();
    }

    // The name list taking the focus while the entry holds what was typed and not taken:
    // the typing is read first.
    Level TakeSelected() override {
      if (FIELD() == p.QuickWindow.feq("?LocalCustomer")) {
        Update();
        // Without this test, each visit to the list would read the entry again and could repeat
        // the open invoice warning.
        if (nameListPending(p.EnteredCustomer.view(), ARRB.CustomerID)) p.enteredCustomer();
      }
      return ProcedureWindow::TakeSelected();
    }

    Level TakeFieldEvent() override {
      Window& w = p.QuickWindow;
      const EventInfo& ev = w.event();
      if (ev.event == EVENT::PreAlertKey && (ev.key == KEY::MouseRight || ev.key == KEY::Ctrl + KEY::MouseLeft))
        return Level::Notify;
      if (ev.event == EVENT::Drop && p.tabs.TakeDrop(w, ev.files, p.attachmentCaption())) return Level::Notify;
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::MouseRight && w[ev.field].is(CtlKind::Entry)) {
          // A negative answer from the popup is not taken as handled, and the event goes on to the
          // base class.
          if (EditFieldPopup("") >= 0) return Level::Notify;
        } else if (ev.key == KEY::Ctrl + KEY::MouseLeft) {
          p.Case.TakeClick(w, ev.field);
          return Level::Notify;
        } else if (ev.key == KEY::F2) {
          // Five of the six F2 fields are tested and the cost code takes the remainder, so another
          // F2 field needs its own line or it would open the cost code list.
          const char* button = ev.field == w.feq("?EnteredCustomer")      ? "?LookupCustomer"
                               : ev.field == w.feq("?ARRB:GLAccount")     ? "?LookupChecking"
                               : ev.field == w.feq("?ARRB:ReceiptDate")   ? "?Calendar"
                               : ev.field == w.feq("?ARRB:JobID")         ? "?LookupJob"
                               : ev.field == w.feq("?ARRB:CreditAccount") ? "?LookupCredit"
                                                                           : "?LookupCostCode";
          // F2 does no more than the mouse could: with the source set to Non-Customer the customer
          // button is disabled, and the key does nothing. Posting the press runs the button's own
          // handler.
          if (!w[button].disabled() && w[button].visible()) w.post(EVENT::Accepted, w.feq(button));
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    void CallProcedure(int number, Long) override {
      // The tabs are asked first, and a number they do not take goes on to the form's own lists
      // below.
      if (p.tabs.CallProcedure(number)) return;
      switch (number) {
        case 1: openProcedure("BrowseARCust"); break;
        case 2:
        case 4: openProcedure("BROWSEGLMASTER"); break;
        case 3: openProcedure("BROWSEJCHEADER"); break;
        case 5: openProcedure("BROWSEJCCOST"); break;
        default: break;
      }
    }
  } ThisWindow{*this};
};

}  // namespace

// Shows whatever the queue holds, so fillWarning must have run for the customer in question.
void UpdateARMiscReceiptWarning() {
  WarningWindow w;
  w();
}

void UpdateARMiscRecpt() {
  // Deleting needs no window: the row named by ARRB.ReceiptNumber is removed, and the response
  // tells the caller whether that worked.
  if (GLOBALREQUEST == DeleteRecord) {
    // The hub has removed what hangs on the receipt; the row goes.
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = removeReceipt(ARRB.ReceiptNumber) ? RequestCompleted : RequestCancelled;
    return;
  }
  MiscForm form;
  form();
}

}  // namespace crv::ar
