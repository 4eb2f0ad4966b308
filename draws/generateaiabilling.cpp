// "Create an A/R Invoice from a Draw Request": the customer, batch, date, kind and numbering of
// the progress billing that posts the draw of the form's job.
#include <algorithm>

#include "draws/drawfigures.h"
#include "draws/drawprocedures.h"
#include "draws/drawwork.h"
#include "frame/pickfield.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// EDITCURRENCY may pad its text on the left, so the leading blanks go and the amount can stand
// inside a sentence. A text of blanks alone comes out empty.
std::string currency(const Decimal& d) {
  std::string s = EDITCURRENCY(d, "Amount", "").clip();
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// The controls are bound straight to DRAW, the global record of the draw, and to the members
// below, so what the user enters is already there when proceed() copies it into a BillingRequest.
// open() sets the defaults once the window is up. generateBilling does all the writing; this class
// only asks, calls it and shows its outcome.
class BillingWindow {
 public:
  BillingWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 210).icon("Ar.ico");
    w.string("?Text1", "Corvane will now generate an AR Invoice for the amount of this draw application.  Before "
                       "proceeding, make sure the contract owner has reviewed and authorized the amount of the draw.")
        .at(16, 6, 296, 24);
    w.string("?Text2", "The Invoice can be proof listed and posted using the normal Accounts Receivable options.  It "
                       "can also be deleted through A/R Invoice Edit.  If it is deleted in this manner, the figures on "
                       "this screen will return to their current values.")
        .at(16, 32, 296, 24);
    w.prompt("?CustomerID:Prompt", "Customer #").at(8, 62);
    // The same number has two controls in one place: this read-only one for a job that has its
    // customer, and the entry below, hidden at first, for a job without one. open() shows one of
    // the two.
    w.string("?CustomerID:Display", DRAW.CustomerID, "n_5").at(80, 62, 40, 10);
    w.entry("?CustomerID", DRAW.CustomerID, "n_5").at(80, 62, 40, 10).tip("Customer ID Number").hide();
    w.button("?LookupCustomer", "...").at(122, 61, 12, 12).tip("Customer Lookup").hide();
    w.string("?CustomerName", CustomerName, "s30").at(140, 62, 160, 10);
    w.prompt("?BatchID:Prompt", "AR Invoice Batch").at(8, 78);
    w.entry("?BatchID", DRAW.BatchID, "n_6b").at(80, 78, 40, 10).tip("Accounts Receivable Invoice Batch ID Number");
    w.button("?LookupBatch", "...").at(122, 77, 12, 12).tip("Batch Lookup");
    w.string("?BatchDescription", BatchDescription, "s25").at(140, 78, 160, 10);
    w.prompt("?BillingDate:Prompt", "Billing Date").at(8, 94);
    w.entry("?BillingDate", BillingDate, "d1b").at(80, 94, 60, 10);
    w.button("?Calendar", "...").at(142, 93, 12, 12);
    w.within(w.option("?AIABillType", "Type of Invoice to Create", DRAW.AIABillType).at(8, 110, 140, 40), [&] {
      w.radio("?AIABillType:Radio1", "Progress Billing", Value(0)).at(14, 122);
      w.radio("?AIABillType:Radio2", "Line Item Billing", Value(1)).at(14, 136);
    });
    // The values run against the order of the buttons: 1 is the default invoice number and 0 the
    // draw number. proceed() tests for 0.
    w.within(w.option("?InvoiceNoType", "Invoice Numbering", InvoiceNoType).at(156, 110, 156, 40), [&] {
      w.radio("?InvoiceNoType:Radio1", "Default Invoice Number:", Value(1)).at(162, 122);
      w.radio("?InvoiceNoType:Radio2", "Draw Number:", Value(0)).at(162, 136);
    });
    // Only shown: the request carries no invoice number, just the choice of numbering.
    w.string("?NextARInvoice", NextInvoice, "n_10b").at(262, 122, 44, 10);
    // Prefix and number are separate fields that drawInvoiceNumber joins: "Draw-" with draw 7
    // gives "Draw-007", the number padded to three digits.
    w.entry("?InvoicePrefix", InvoicePrefix, "s5").at(230, 136, 30, 10);
    w.string("?DrawNumber", DrawNumber, "n3").at(262, 136, 20, 10);
    w.button("?Proceed", "Proceed").at(210, 188, 45, 14).def();
    w.button("?Cancel", "Cancel").at(260, 188, 45, 14);
  }
  // Set after Run, so the window's own response replaces whatever a customer or batch lookup left
  // in GLOBALRESPONSE.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Str<30> CustomerName;
  Str<25> BatchDescription;
  Date BillingDate = 0;
  Byte InvoiceNoType = 0;
  Str<8> InvoicePrefix;
  Long DrawNumber = 0;
  ULong NextInvoice = 0;
  // True when the job had no customer as the window opened. It is kept apart because
  // DRAW.CustomerID stops being 0 once the user picks one, and the billing must still know that
  // the choice is to become the job's own.
  bool CustomerChosen = false;
  CalendarClass Calendar;
  // Must stay declared before ThisWindow, whose constructor takes this window. Members are built
  // before the constructor body runs, so ThisWindow registers its handlers by control name before
  // the controls have been added.
  Window QuickWindow{"P128$WINDOW", "Create an A/R Invoice from a Draw Request"};

  // Reads into a record of its own, so the global ARC keeps its contents. Number 0 counts as not
  // found without a read, and a miss blanks the name so that no earlier customer's name stays
  // beside the new number.
  bool findCustomer() {
    ARCUST_Rec c;
    const Long id = DRAW.CustomerID;
    const bool found = id != 0 && db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; });
    CustomerName = found ? c.CustomerName.clip() : std::string();
    DISPLAY("?CustomerName");
    return found;
  }
  // Works as findCustomer does; open() also relies on the answer to decide whether the default
  // batch still exists.
  bool findBatch() {
    ARBATCH_Rec b;
    const UShort id = DRAW.BatchID;
    const bool found = id != 0 && db::find(b, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = id; });
    BatchDescription = found ? b.Description.clip() : std::string();
    DISPLAY("?BatchDescription");
    return found;
  }
  // The browse is told through GLOBALREQUEST that it is to select, and hands its choice back in
  // ARC. DRAW takes the number only after a completed selection, so leaving the browse keeps the
  // customer as it was.
  bool pickCustomer() {
    GLOBALREQUEST = SelectRecord;
    CLEAR(ARC);
    ARC.CustomerID = DRAW.CustomerID;
    openProcedure("BrowseARCust");
    if (GLOBALRESPONSE != RequestCompleted) return false;
    DRAW.CustomerID = ARC.CustomerID;
    return true;
  }
  // The same exchange as pickCustomer, through ARB and SelectAIABatch.
  bool pickBatch() {
    GLOBALREQUEST = SelectRecord;
    CLEAR(ARB);
    ARB.BatchID = DRAW.BatchID;
    SelectAIABatch();
    if (GLOBALRESPONSE != RequestCompleted) return false;
    DRAW.BatchID = ARB.BatchID;
    return true;
  }

  void open() {
    SYSTEMS_Rec sys;
    // Without a settings row the fields stay 0: batch 0 then leads to the first batch below, and
    // billing type 0 is progress billing.
    CLEAR(sys);
    (void)db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    Window& w = QuickWindow;
    // Decided from the job before DRAW.CustomerID is filled; it settles which of the two customer
    // controls is seen and whether the lookup button is.
    CustomerChosen = JCH.CustomerID == 0;
    DRAW.CustomerID = JCH.CustomerID;
    w["?CustomerID:Display"].hide(CustomerChosen);
    w["?CustomerID"].hide(!CustomerChosen);
    w["?LookupCustomer"].hide(!CustomerChosen);
    findCustomer();
    BillingDate = DRAW.ApplicationDate;
    DRAW.BatchID = sys.DrawBatchID;
    // A default batch that is unset or no longer there gives way to the batch with the lowest
    // number. With no batch at all the number is 0, which proceed() refuses.
    if (!findBatch()) {
      ARBATCH_Rec first;
      DRAW.BatchID = db::first(first, &ARBATCH_Rec::KEYBATCHID, [](ARBATCH_Rec&) {}, [](const ARBATCH_Rec&) { return true; })
                         ? first.BatchID
                         : UShort(0);
      findBatch();
    }
    DrawNumber = appNumber(JCH);
    DRAW.AIABillType = sys.DrawBillingType;
    NextInvoice = sys.NextARInvoice;
    InvoiceNoType = 0;
    InvoicePrefix = "Draw-";
    // Lines with income accounts of their own can only be billed line by line.
    const std::string job = JCH.JobID.clip(), income = JCH.IncomeControl.clip();
    bool ownAccounts = false;
    (void)db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                      [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; },
                      [&](const JCPHASE_Rec& p) {
                        const std::string a = p.IncomeAccount.clip();
                        // Blank, "0" and the job's own income account do not count as a separate
                        // one. The scan goes on while the answer is true, so it ends at the first
                        // line that has one: with job account 4000, lines "", "0", "4000" are
                        // passed over and "4100" stops it. Ending there also keeps a later line
                        // from setting the flag back.
                        ownAccounts = !a.empty() && a != "0" && a != income;
                        return !ownAccounts;
                      });
    // Has to follow the default taken from the settings, which it overrides; the disabled button
    // keeps the user from going back to progress billing.
    if (ownAccounts) {
      w["?AIABillType:Radio1"].disable();
      DRAW.AIABillType = 1;
    }
    DISPLAY();
  }

  // Proceed: the billing run; answers whether the window closes.
  bool proceed() {
    // The window simply stays open, with no message.
    if (DRAW.BatchID == 0) return false;
    // An invoice is always somebody's: without a customer there is nothing to bill.
    if (DRAW.CustomerID == 0) {
      SELECT("?CustomerID");
      return false;
    }
    BillingRequest req;
    req.customerID = DRAW.CustomerID;
    req.customerChosen = CustomerChosen;
    req.batchID = DRAW.BatchID;
    req.billType = DRAW.AIABillType;
    req.billingDate = BillingDate;
    // The application date comes from the draw and not from the entry: a changed billing date
    // dates the invoice and leaves the application's date alone.
    req.applicationDate = DRAW.ApplicationDate;
    req.drawNumbering = InvoiceNoType == 0;
    req.prefix = InvoicePrefix.clip();
    req.drawNumber = DrawNumber;
    req.currentWorkFound = DRAW.CurrentWorkFound == 1;
    req.retentionReleaseFound = DRAW.RetentionReleaseFound == 1;
    req.billingID = DRAW.BillingID;
    // generateBilling asks this between its trial run and the final writing, with no transaction
    // open, so the box may stay up without blocking other users. MESSAGE answers the number of the
    // button pressed, and only 1, Finish, keeps the billing. A bar breaks the line in the text and
    // separates the buttons in the last argument.
    const auto finish = [](const Decimal& amount, const std::string& batch) {
      std::string shown = FORMAT(amount, "n$-20.2");
      shown.erase(0, shown.find_first_not_of(' '));
      return MESSAGE("A billing for " + shown + " has been created in|" + "AR Invoice Batch number " + batch + ".|" +
                         "Do you wish to finish or undo this process?",
                     "Confirm Invoice Creation", ICON::Question, "&Finish|&Undo") == 1;
    };
    // JCH goes in by reference, as the job record follows its table when the application moves on.
    const BillingResult r = generateBilling(JCH, req, finish);
    // Busy and Exists leave the window open with its entries, so the user can try again. The other
    // outcomes close it, an undo and a failure included, so the completed response says that the
    // run ended and not that an invoice was made.
    switch (r.stop) {
      case BillingResult::Stop::Busy: {
        std::string text = GNAME.clip() + " cannot access the necessary files to generate this invoice.  ";
        // The company's database is shared by its users: the run is most likely held up by another's.
        text += "Most likely another user is performing a posting process at this time.  Please try again later.";
        MESSAGE(text, "Cannot Access Files", ICON::Exclamation, BUTTON::OK);
        return false;
      }
      case BillingResult::Stop::Exists:
        BEEP(SOUND::SystemExclamation);
        MESSAGE("You are attempting to generate a Progress Billing for|the amount of this draw.  An unposted Draw "
                "Progress Billing|already exists for this job in Invoice Batch no. " +
                    r.existingBatch + "." + "||In order to generate this billing you must first either post" +
                    "|or delete the above mentioned billing from batch " + r.existingBatch + ".",
                "Draw Progress Billing Already Exists", ICON::Exclamation, BUTTON::OK);
        return false;
      case BillingResult::Stop::NotEnoughRetention:
        MESSAGE("The program is attempting to create a Retention Payment Invoice |to release retention in the amount "
                "of " +
                    currency(r.requested) + "; however, |" +
                    "the total amount of retention currently available for reconciliation |" + "is only " +
                    currency(r.available) + ".  This process will now be stopped.  |" +
                    "Please select less retention for payment and try again.",
                "Invoice Creation Process Stopped", ICON::Asterisk, BUTTON::OK);
        return true;
      case BillingResult::Stop::Failed:
        MESSAGE(r.failure, "", ICON::None, BUTTON::OK);
        return true;
      case BillingResult::Stop::None: break;
    }
    // No stop and not kept means that the user chose Undo.
    if (r.kept)
      MESSAGE("The billing has been completed successfully and the draw figures|have been moved from the Current "
              "column to the Prior column.",
              "Process Complete", ICON::Tick, BUTTON::OK);
    else
      MESSAGE("Billing creation has been cancelled and the draw figures|have been restored.", "Undo Completed",
              ICON::Asterisk, BUTTON::OK);
    return true;
  }

  struct ThisWindowClass : ProcedureWindow {
    BillingWindow& p;
    explicit ThisWindowClass(BillingWindow& proc) : ProcedureWindow(proc.QuickWindow, "GenerateAIABilling"), p(proc) {
      relates({ARBATCH, ARCUST, ARDETB, ARINV, ARRETRECB, SYSTEMS, USERLOG});
      accesses({JCHEADER, JCPHASE, ARINVB, JCBILLHD});
      autoEntry({"?InvoicePrefix"});
      pickField(*this, {"?CustomerID", "?LookupCustomer", [this] { return p.findCustomer(); },
                        [this] { return p.pickCustomer(); }, [this] { return DRAW.CustomerID == 0 && !p.CustomerChosen; }});
      pickField(*this, {"?BatchID", "?LookupBatch", [this] { return p.findBatch(); }, [this] { return p.pickBatch(); }});
      onAccepted("?Calendar", [this] {
        Update();
        // A calendar left without a choice keeps the date already entered.
        if (p.Calendar.Ask("Select a Date", p.BillingDate) == RequestCompleted) p.BillingDate = p.Calendar.SelectedDate;
        DISPLAY();
      });
      // Update runs first, so an entry still being edited reaches its variable before proceed()
      // reads it. The response is set only when proceed() answers true; otherwise the user is back
      // in the window.
      onAccepted("?Proceed", [this] {
        Update();
        if (p.proceed()) SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    // open() hides, disables and redraws controls, so it has to wait until the window is there.
    void Opened() override {
      for (const char* id : {"?CustomerID", "?BatchID", "?BillingDate"}) p.QuickWindow[id].alert(KEY::F2);
      p.open();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // F2 presses the button beside the field by posting its Accepted event, so key and click run
      // the same handler. The key is used up here and does not reach the base class.
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        if (ev.field == p.QuickWindow.feq("?CustomerID")) POST(EVENT::Accepted, "?LookupCustomer");
        if (ev.field == p.QuickWindow.feq("?BatchID")) POST(EVENT::Accepted, "?LookupBatch");
        if (ev.field == p.QuickWindow.feq("?BillingDate")) POST(EVENT::Accepted, "?Calendar");
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

// The caller must have the job in JCH and the draw in DRAW beforehand. The window object is new on
// each call, but the customer, batch and billing type chosen stay in DRAW afterwards.
void GenerateAIABilling() {
  BillingWindow w;
  w();
}

}  // namespace crv::draws
