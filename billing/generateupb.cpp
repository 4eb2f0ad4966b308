// "Create A/R and A/P Invoices": the batches, customer and kind of the invoices that close a
// unit-price billing period of the job in the JCHEADER buffer.
#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/billingwork.h"
#include "frame/batchpicklist.h"
#include "frame/pickfield.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Asks for the batches, customer and billing type, then hands them with the job in JCH to
// generateUnitPriceBilling. The AP batch and the customer also live in UnitPrice, outside this
// object, so they outlast the window. ThisWindow is declared last because its base takes
// QuickWindow, which must be built by then.
class UnitPriceInvoices {
 public:
  UnitPriceInvoices() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 320, 200).icon("Ar.ico");
    w.string("?Text1", "Corvane will now generate an AR Invoice for this billing and an AP Subcontract Invoice for each "
                       "billing line item.")
        .at(16, 6, 296, 20);
    w.string("?Text2", "The Invoice can be proof listed and posted using the normal Accounts Receivable options.  It "
                       "can also be deleted through A/R Invoice Edit.  If it is deleted in this manner, the figures on "
                       "this screen will return to their current values.")
        .at(16, 28, 296, 24);
    w.prompt("?ARBatchID:Prompt", "AR Invoice Batch").at(8, 62);
    w.entry("?ARBatchID", ARBatchID, "n_6b").at(80, 62, 40, 10).tip("Accounts Receivable Invoice Batch ID Number");
    w.button("?LookupARBatch", "...").at(122, 61, 12, 12).tip("Batch Lookup");
    w.string("?ARBatchDescription", ARBatchDescription, "s25").at(140, 62, 160, 10);
    w.prompt("?APBatchID:Prompt", "AP Invoice Batch").at(8, 78);
    // Bound straight to UnitPrice, so a batch typed here stays there even if the window is
    // cancelled. CustomerID is a copy and goes back only after the user confirms.
    w.entry("?APBatchID", UnitPrice.apBatch, "n_6b").at(80, 78, 40, 10);
    w.button("?LookupAPBatch", "...").at(122, 77, 12, 12).tip("Batch Lookup");
    w.string("?APBatchDescription", APBatchDescription, "s25").at(140, 78, 160, 10);
    w.prompt("?CustomerID:Prompt", "Customer #").at(8, 94);
    w.string("?CustomerID:Display", CustomerID, "n_5").at(80, 94, 40, 10);
    // Shares its place with the display string above. open() shows one of the two, depending on
    // whether the job has a customer.
    w.entry("?CustomerID", CustomerID, "n_5").at(80, 94, 40, 10).tip("Customer ID Number").hide();
    w.button("?LookupCustomer", "...").at(122, 93, 12, 12).tip("Customer Lookup").hide();
    w.string("?CustomerName", CustomerName, "s30").at(140, 94, 160, 10);
    w.within(w.option("?InvoiceType", "AR Billing Type", InvoiceType).at(8, 110, 160, 40), [&] {
      // The doubled ampersand prints as one; a single one would mark a shortcut key.
      w.radio("?InvoiceType:Radio1", "T&&M Billing", Value(1)).at(14, 122);
      w.radio("?InvoiceType:Radio2", "Progress Billing", Value(2)).at(14, 136);
    });
    w.button("?Proceed", "Proceed").at(210, 178, 45, 14).def();
    w.button("?Cancel", "Cancel").at(260, 178, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  UShort ARBatchID = 0;
  Long CustomerID = 0;
  Byte InvoiceType = 1;
  Str<25> ARBatchDescription, APBatchDescription;
  Str<30> CustomerName;
  // True when the job names no customer and the user has to enter one. It is set in open() and
  // also decides where proceed() puts the focus.
  bool CustomerEntry = false;
  Window QuickWindow{"P150$WINDOW", "Create A/R and A/P Invoices"};

  // Id 0 is treated as not found without a read, and a miss blanks the description so that it
  // cannot show the name of an earlier batch. The two finders below keep the same rule.
  bool findARBatch() {
    ARBATCH_Rec b;
    const UShort id = ARBatchID;
    const bool found = id != 0 && db::find(b, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = id; });
    ARBatchDescription = found ? b.Description.clip() : std::string();
    return found;
  }
  // Reads the id from UnitPrice instead of a member of this class, since that is where the entry
  // field stores it.
  bool findAPBatch() {
    APBATCH_Rec b;
    const UShort id = UnitPrice.apBatch;
    const bool found = id != 0 && db::find(b, &APBATCH_Rec::KEYBATCHID, [&](APBATCH_Rec& k) { k.BatchID = id; });
    APBatchDescription = found ? b.Description.clip() : std::string();
    return found;
  }
  // Fills the name beside the number, and serves proceed() as the test that the customer exists.
  bool findCustomer() {
    ARCUST_Rec c;
    const Long id = CustomerID;
    const bool found = id != 0 && db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; });
    CustomerName = found ? c.CustomerName.clip() : std::string();
    return found;
  }
  // The number comes from the lookUp calls in ThisWindowClass: 1 for the AR batch, 2 for the AP
  // batch, anything else for the customer. In each case the current id is put in the record buffer
  // before the list opens and the choice is read from there. A cancelled list leaves the id
  // unchanged.
  bool pick(int which) {
    GLOBALREQUEST = SelectRecord;
    if (which == 1) {
      CLEAR(ARB);
      ARB.BatchID = ARBatchID;
      SelectUPBBatch();
      if (GLOBALRESPONSE != RequestCompleted) return false;
      ARBatchID = ARB.BatchID;
    } else if (which == 2) {
      CLEAR(APB);
      APB.BatchID = UnitPrice.apBatch;
      SelectUPBAPBatch();
      if (GLOBALRESPONSE != RequestCompleted) return false;
      UnitPrice.apBatch = APB.BatchID;
    } else {
      CLEAR(ARC);
      ARC.CustomerID = CustomerID;
      openProcedure("BrowseARCust");
      if (GLOBALRESPONSE != RequestCompleted) return false;
      CustomerID = ARC.CustomerID;
    }
    return true;
  }

  // The defaults are settled before the finders run, so the descriptions on display belong to the
  // ids chosen here.
  void open() {
    const SYSTEMS_Rec sys = companyRow();
    Window& w = QuickWindow;
    CustomerEntry = JCH.CustomerID == 0;
    if (!CustomerEntry) {
      // The job's customer, or the next one on when it has gone.
      const Long from = JCH.CustomerID;
      ARCUST_Rec c;
      CLEAR(c);
      (void)db::first(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = from; },
                      [](const ARCUST_Rec&) { return true; });
      CustomerID = c.CustomerID;
    } else {
      // The customer confirmed for an earlier billing is offered again when the job has none of
      // its own.
      CustomerID = UnitPrice.customer;
    }
    w["?CustomerID:Display"].hide(CustomerEntry);
    w["?CustomerID"].hide(!CustomerEntry);
    w["?LookupCustomer"].hide(!CustomerEntry);
    findCustomer();
    // The batch the last billing went to while it is open, else the first open one, else none.
    const UShort last = sys.TMBillingBatchID;
    ARBATCH_Rec b;
    const auto open = [](const ARBATCH_Rec& r) { return ar::openForBilling<ARINVB_Rec>(r); };
    // The openness test comes last, because it needs the record that the find has just read. A
    // remembered batch that has gone or is no longer open falls through to the search.
    if (last != 0 && db::find(b, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = last; }) && open(b)) {
      ARBatchID = last;
    } else {
      ARBatchID = 0;
      (void)db::forAll(&ARBATCH_Rec::KEYBATCHID, [&](const ARBATCH_Rec& r) {
        if (open(r)) ARBatchID = r.BatchID;
        // True keeps the walk going while no batch is chosen. The first open batch makes this
        // false, so a later one does not replace it.
        return ARBatchID == 0;
      });
    }
    findARBatch();
    findAPBatch();
    DISPLAY();
  }

  // Returns true only when the billing was made. On false the caller sets no response, so the user
  // can correct the entries and try again. The checks run before the confirmation, and nothing is
  // generated until that is answered with Yes.
  bool proceed() {
    if (ARBatchID == 0) {
      SELECT("?ARBatchID");
      return false;
    }
    const std::string job = JCH.JobID.clip();
    // Worked out once and used twice: the AP batch and the right to create AP invoices are asked
    // for only when the job needs payables.
    const bool payables = unitPriceNeedsPayables(job);
    if (payables && UnitPrice.apBatch == 0) {
      SELECT("?APBatchID");
      return false;
    }
    // An invoice is always somebody's.
    if (CustomerID == 0 || !findCustomer()) {
      // The customer field is hidden when the job supplies the customer, so the focus then goes to
      // the AR batch field.
      SELECT(CustomerEntry ? "?CustomerID" : "?ARBatchID");
      return false;
    }
    if (!mayCreateARInvoices()) return false;
    if (payables && !mayCreateAPInvoices()) return false;
    // The answer is the number of the button pressed, counted from 1 in the order of the last
    // argument, so 1 is Yes.
    if (MESSAGE("This procedure will create an Invoice in an Accounts Receivable |invoice batch.  In conjunction with "
                "this process, Corvane will |move the current billing figures for this job from the 'This |Billing' "
                "column to the 'Previous Billings' column.  Do you |wish to continue with this process?",
                "Confirm Invoice Creation", ICON::Question, "&Yes|&No") != 1)
      return false;
    // Stored before the run, so the choice is remembered even when the run stops early.
    UnitPrice.customer = CustomerID;
    const UnitPriceResult r = generateUnitPriceBilling(JCH, UnitPriceRequest{ARBatchID, UnitPrice.apBatch, CustomerID, InvoiceType});
    // The stops named here each explain themselves and leave the window open. Any other value is
    // taken as success and goes on to the closing message.
    switch (r.stop) {
      case Stop::Exists:
        BEEP(SOUND::SystemExclamation);
        MESSAGE("You are attempting to generate Unit Price Billing.  An |unposted Unit Price Billing already exists for "
                "this job |in Invoice Batch # " +
                    r.existingBatch + ".|" + "|In order to generate this billing you must first either |" +
                    "post or delete the above mentioned billing from batch " + r.existingBatch + ".",
                "Unit Price Billing Already Exists", ICON::Exclamation, BUTTON::OK);
        return false;
      case Stop::NothingToBill:
        MESSAGE("There are no current billing figures on this job.|No invoice has been created and nothing has been "
                "moved|to the 'Prior Billings' column.",
                "Nothing to Bill", ICON::Exclamation, BUTTON::OK);
        return false;
      case Stop::Busy:
        MESSAGE(GNAME.clip() + " cannot access the necessary files to generate this invoice.  Most likely another "
                               "user is performing a posting process at this time.  Please try again later.",
                "Cannot Access Files", ICON::Exclamation, BUTTON::OK);
        return false;
      case Stop::Failed: MESSAGE(r.failure, "", ICON::None, BUTTON::OK); return false;
      default: break;
    }
    // The payables sentence follows the count: 0 adds nothing, 1 speaks of "an invoice", and 3
    // gives "3 invoices have been created". The AP batch is named only in the last two cases.
    std::string text = "A Unit Price Billing has been created in AR Invoice Batch|# " + std::to_string(ARBatchID) + ".";
    if (r.payables == 1)
      text += "  Also, an invoice has been created in AP Invoice|Batch #" + std::to_string(UnitPrice.apBatch) + ".";
    else if (r.payables > 1)
      text += "  Also, " + std::to_string(r.payables) + " invoices have been created in AP Invoice|Batch #" +
              std::to_string(UnitPrice.apBatch) + ".";
    MESSAGE(text, "Process Complete", ICON::Asterisk, BUTTON::OK);
    return true;
  }

  struct ThisWindowClass : ProcedureWindow {
    UnitPriceInvoices& p;
    // Runs before the outer constructor's body adds the controls, so the handlers are registered
    // by control name alone. The lambdas reach the outer object through p when an event calls
    // them.
    explicit ThisWindowClass(UnitPriceInvoices& proc) : ProcedureWindow(proc.QuickWindow, "GenerateUPB"), p(proc) {
      relates({APVENDOR, APBATCH, ARBATCH, ARDETB, ARRETREC, SYSTEMS});
      accesses({JCHEADER, JCPHASE, ARCUST, JCCOST, ARINVB, APINVB});
      fieldNavigation({"?Proceed"});
      lookUp("?ARBatchID", "?LookupARBatch", 1, [this] { return p.findARBatch(); });
      lookUp("?APBatchID", "?LookupAPBatch", 2, [this] { return p.findAPBatch(); });
      lookUp("?CustomerID", "?LookupCustomer", 3, [this] { return p.findCustomer(); });
      // Update brings typed values into the members before they are checked. The response is set
      // on success alone, which is what separates a finished billing from a refused one.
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
    // A field that names a row: a value not found opens its list; the "..." button opens it at once.
    void lookUp(const char* field, const char* button, int which, std::function<bool()> find) {
      pickField(*this, {field, button, std::move(find), [this, which] { return p.pick(which); }});
    }
    void Opened() override {
      for (const char* id : {"?ARBatchID", "?APBatchID", "?CustomerID"}) p.QuickWindow[id].alert(KEY::F2);
      p.open();
    }
    // F2 acts as a press of the lookup button of the field it came from. The event ends here even
    // when it matches none of the three fields; other events go to the base class.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        if (ev.field == p.QuickWindow.feq("?ARBatchID")) POST(EVENT::Accepted, "?LookupARBatch");
        if (ev.field == p.QuickWindow.feq("?APBatchID")) POST(EVENT::Accepted, "?LookupAPBatch");
        if (ev.field == p.QuickWindow.feq("?CustomerID")) POST(EVENT::Accepted, "?LookupCustomer");
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

// The job must already be in the JCH buffer, since open() and proceed() both read it from there.
void GenerateUPB() {
  UnitPriceInvoices w;
  w();
}

}  // namespace crv::billing
