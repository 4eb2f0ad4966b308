// "Create Automatic Job Billings": the settings of a run (kept in one company-wide limits row)
// and the run over the tagged jobs; "Select a Customer" for a job without one; and the billing
// preview of one job's transactions, which writes nothing.
#include <algorithm>

#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/pricing.h"
#include "frame/pickfield.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/ap/apinv.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Key of the settings row: open finds or adds the row by it, so a changed value would start again
// from the defaults.
constexpr const char* kSettingsRow = "AutoJobBilling";
// The chosen wording itself is stored and handed to the run, so rewording an entry leaves stored
// settings that no longer match the list.
constexpr const char* kApFormats = "Default|Invoice Date, Detail Description";
constexpr const char* kTimeFormats = "Default|Date, Employee Name, Reg/OT|Date, Job Title, Reg/OT";

// The run's settings as the one "AutoJobBilling" limits row keeps them: the layout in the
// report format, the three line options and the numbering in the pay-status bytes, the user's
// invoice number in the title and the two description formats in the two texts.
void loadSettings(const ARLIMITS_Rec& row, AutoBillingSettings& s) {
  // Anything but T, a blank included, reads as P, so the layout has one of two values.
  const std::string layout = row.ReportFormat.clip();
  s.layout = layout == "T" ? 'T' : 'P';
  s.quantities = row.PayStatusOpen != 0;
  s.unitPrices = row.PayStatusReady != 0;
  s.separateMarkup = row.PayStatusPaid != 0;
  s.numbering = row.PayStatusAsOf;
  s.invoiceNumber = row.ReportTitle.clip().substr(0, 10);
  // A blank text becomes Default, so the combo opens with a choice in it.
  s.apFormat = row.Text1.blank() ? "Default" : row.Text1.clip();
  s.timeFormat = row.Text2.blank() ? "Default" : row.Text2.clip();
}
// Mirrors loadSettings field by field, so the two must change together. The batch is not stored.
void storeSettings(ARLIMITS_Rec& row, const AutoBillingSettings& s) {
  row.ReportFormat = std::string(1, s.layout);
  row.PayStatusOpen = s.quantities ? 1 : 0;
  row.PayStatusReady = s.unitPrices ? 1 : 0;
  row.PayStatusPaid = s.separateMarkup ? 1 : 0;
  row.PayStatusAsOf = s.numbering;
  row.ReportTitle = s.invoiceNumber;
  row.Text1 = s.apFormat;
  row.Text2 = s.timeFormat;
}

// The controls are bound to the members below. open fills these from the stored settings, settings
// gathers them into one value, and both the run and saveSettings work from that value.
class AutoBillingWindow {
 public:
  AutoBillingWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 340, 250).icon("Ar.ico");
    w.string("?Text1", "     Corvane will now generate an A/R Time & Materials Billing for each tagged job.").at(8, 4, 324, 10);
    w.string("?Text2", "     The billing(s) can be proof listed and posted using the normal Accounts Receivable options.")
        .at(8, 16, 324, 10);
    w.group("?LineOptions", "Invoice Line Item Options").at(8, 30, 324, 110);
    w.within(w.option("?Layout", "", Layout).at(14, 40, 300, 26), [&] {
      w.radio("?Layout:Radio1", "Invoice With One Line Item for Each Billing Phase", Value("P")).at(16, 42);
      w.radio("?Layout:Radio2", "Invoice With One Line Item for Each Transaction", Value("T")).at(16, 54);
    });
    w.check("?Quantities", "Include Quantities", Quantities).at(30, 68);
    w.check("?UnitPrices", "Include Unit Prices", UnitPrices).at(130, 68);
    w.check("?SeparateMarkup", "Create a Separate Line Item for Markup", SeparateMarkup).at(16, 82);
    w.prompt("?ApFormat:Prompt", "AP Invoice Detail Descriptions:").at(16, 98);
    w.combo("?ApFormat", ApFormat, kApFormats).at(140, 98, 180, 10);
    w.prompt("?TimeFormat:Prompt", "Timesheet Detail Descriptions:").at(16, 114);
    w.combo("?TimeFormat", TimeFormat, kTimeFormats).at(140, 114, 180, 10);
    w.group("?General", "General Options").at(8, 144, 324, 50);
    // Numbering holds 0 for the user's own number and 1 for the next available one; proceed asks
    // for an invoice number only at 0.
    w.within(w.option("?Numbering", "Invoice Numbering", Numbering).at(14, 152, 200, 38), [&] {
      w.radio("?Numbering:Radio1", "User-Defined Invoice Number", Value(0)).at(16, 162);
      w.radio("?Numbering:Radio2", "Next Available Invoice Number", Value(1)).at(16, 176);
    });
    w.entry("?InvoiceNumber", InvoiceNumber, "s10").at(230, 162, 60, 10);
    w.prompt("?Batch:Prompt", "AR Invoice Batch").at(8, 202);
    w.entry("?Batch", Batch, "n_6b").at(80, 202, 40, 10).tip("Accounts Receivable Invoice Batch ID Number");
    w.button("?LookupBatch", "...").at(122, 201, 12, 12).tip("Batch Lookup");
    w.string("?BatchDescription", BatchDescription, "s25").at(140, 202, 160, 10);
    w.string("?PercentText", PercentText, "s5").at(8, 222, 30, 10).hide();
    w.progressBar("?Progress").at(40, 222, 160, 10).range(Value(0), Value(100)).hide();
    w.button("?PickTransactions", "Pick Transactions to be Billed").at(8, 234, 100, 12).hide();
    w.button("?Proceed", "Proceed").at(236, 230, 45, 14).def();
    w.button("?Cancel", "Cancel").at(286, 230, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Str<1> Layout = "P";
  Byte Quantities = 0, UnitPrices = 0, SeparateMarkup = 0, Numbering = 0;
  Str<40> ApFormat, TimeFormat;
  Str<10> InvoiceNumber;
  UShort Batch = 0;
  Str<25> BatchDescription;
  Str<5> PercentText;
  Long SettingsID = 0;
  long Percent = 0, Step = 0;
  Window QuickWindow{"P141$WINDOW", "Create Automatic Job Billings"};

  // Quantities and unit prices are offered only with one line per phase. Disabling leaves their
  // values alone, so they are still stored and come back when the layout does. Setting Layout in
  // code raises no Accepted event, so open calls this itself.
  void layoutRule() {
    QuickWindow["?Quantities"].disable(Layout.clip() == "T");
    QuickWindow["?UnitPrices"].disable(Layout.clip() == "T");
  }
  // Refreshes the description as a side effect: an id of 0 or one not on file blanks it. open
  // calls it for this alone and ignores the answer.
  bool findBatch() {
    ARBATCH_Rec b;
    const UShort id = Batch;
    const bool found = id != 0 && db::find(b, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = id; });
    BatchDescription = found ? b.Description.clip() : std::string();
    return found;
  }
  bool pickBatch() {
    if (ThisWindow.Request == ViewRecord) return false;
    // The lookup works through globals: the request and the current batch go out in GLOBALREQUEST
    // and ARB, and the picked batch comes back in ARB.BatchID. Any response but RequestCompleted
    // leaves Batch as it was.
    GLOBALREQUEST = SelectRecord;
    CLEAR(ARB);
    ARB.BatchID = Batch;
    openProcedure("SelectAIABatch");
    if (GLOBALRESPONSE != RequestCompleted) return false;
    Batch = ARB.BatchID;
    return true;
  }

  // Reads the members, not the screen, so an entry still being typed has to be brought in first,
  // as the Proceed handler does with Update.
  AutoBillingSettings settings() const {
    AutoBillingSettings s;
    s.layout = Layout.clip() == "T" ? 'T' : 'P';
    s.quantities = Quantities != 0;
    s.unitPrices = UnitPrices != 0;
    s.separateMarkup = SeparateMarkup != 0;
    s.apFormat = ApFormat.clip();
    s.timeFormat = TimeFormat.clip();
    s.numbering = Numbering;
    s.invoiceNumber = InvoiceNumber.clip();
    s.batch = Batch;
    return s;
  }

  void open() {
    ARLIMITS_Rec row;
    const db::Read r = db::first(row, &ARLIMITS_Rec::KEYREPORT, [](ARLIMITS_Rec& k) { k.Report = kSettingsRow; },
                                 [](const ARLIMITS_Rec& l) { return l.Report.clip() == kSettingsRow; });
    // Without a stored row the defaults are added as one, and the first batch by id is proposed.
    // With a stored row Batch stays 0, and the user has to enter one.
    if (!r) {
      CLEAR(row);
      row.Report = kSettingsRow;
      storeSettings(row, AutoBillingSettings{});
      if (const db::Read a = db::add(row); !a) MESSAGE(a.error + " Adding ARLimits", "", ICON::None, BUTTON::OK);
      ARBATCH_Rec first;
      if (db::first(first, &ARBATCH_Rec::KEYBATCHID, [](ARBATCH_Rec&) {}, [](const ARBATCH_Rec&) { return true; }))
        Batch = first.BatchID;
    }
    SettingsID = row.LimitID;
    AutoBillingSettings s;
    loadSettings(row, s);
    Layout = std::string(1, s.layout);
    Quantities = s.quantities;
    UnitPrices = s.unitPrices;
    SeparateMarkup = s.separateMarkup;
    Numbering = s.numbering;
    InvoiceNumber = s.invoiceNumber;
    ApFormat = s.apFormat;
    TimeFormat = s.timeFormat;
    // companyRow gives a cleared record when there is none, so the automatic number is then
    // disabled, just as when the company has it switched off. The number in the caption is only
    // read here, not taken.
    const SYSTEMS_Rec sys = companyRow();
    Control& next = QuickWindow["?Numbering:Radio2"];
    if (sys.AutoNumberARInvoices == 1) {
      next.text("Next Available Invoice Number (" + std::to_string(sys.NextARInvoice) + ")");
    } else {
      next.text("Next Available Invoice Number (Feature Not Enabled)");
      next.disable();
    }
    // Both depend on values set above, findBatch on Batch and layoutRule on Layout, so they have
    // to come after them.
    findBatch();
    layoutRule();
    DISPLAY();
  }
  void saveSettings() {
    const AutoBillingSettings s = settings();
    const Long id = SettingsID;
    // Only the fields storeSettings sets are changed. A failure is reported, but the window still
    // closes.
    const db::Read r = db::update(&ARLIMITS_Rec::KEYLIMITID, [&](ARLIMITS_Rec& k) { k.LimitID = id; },
                                  [&](ARLIMITS_Rec& l) {
                                    storeSettings(l, s);
                                    return true;
                                  });
    if (!r) MESSAGE(r.error + " Saving ARLimits", "", ICON::None, BUTTON::OK);
  }

  // Percent can pass 100 if the run reports more steps than the phases counted, so the text and
  // the bar are both capped.
  void advance() {
    Percent += Step;
    PercentText = std::to_string(std::min(Percent, 100L)) + "%";
    QuickWindow["?Progress"].progress(static_cast<int>(std::min(Percent, 100L)));
    DISPLAY("?PercentText");
  }

  // Proceed: answers whether the run went ahead (the window then closes).
  bool proceed() {
    // A check that fails returns false, which keeps the window open; the first two also put the
    // cursor on the field to fill.
    if (Numbering == 0 && InvoiceNumber.blank()) {
      SELECT("?InvoiceNumber");
      return false;
    }
    if (Batch == 0) {
      MESSAGE("Please enter an Invoice Batch ID.", "No Batch Selected", ICON::Asterisk, BUTTON::OK);
      SELECT("?Batch");
      return false;
    }
    if (!mayCreateARInvoices()) return false;
    // Every tagged job is tested before the run starts, so one misfit stops all of them. Jobs that
    // are gone or closed are passed over here just as in the customer loop below; the two
    // conditions must stay alike.
    for (const Long rid : AutoJob.tags) {
      JCHEADER_Rec job;
      if (!db::find(job, &JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = rid; }) || job.Closed == 1) continue;
      if (const auto misfit = billingCodeMisfit(job.JobID.clip())) {
        MESSAGE(*misfit + "||No billing has been created.", "Cost Code Length", ICON::Exclamation, BUTTON::OK);
        return false;
      }
    }
    // Loose codes only bring up a question. The phase count that comes with them sizes the
    // progress step later.
    const UnassignedCodes loose = unassignedCodes(AutoJob.tags);
    if (!loose.codes.empty()) {
      std::string text = "Corvane has discovered that the following cost codes |have not been assigned to a billing phase:||";
      // With 23 loose codes, 20 are listed and "Plus 3 more..." follows.
      for (std::size_t i = 0; i < loose.codes.size() && i < 20; ++i)
        text += "Job: " + loose.codes[i].first + ", Code: " + loose.codes[i].second + "|";
      if (loose.codes.size() > 20) text += "Plus " + std::to_string(loose.codes.size() - 20) + " more...|";
      text += "|Do you want to generate the billing anyway?";
      if (MESSAGE(text, "Unassigned Codes Found", ICON::Question, "Continue|Cancel") != 1) return false;
    }
    // Each job's customer, asked before the run: a job without one asks, and "Skip this Job"
    // ends the run there, the jobs before it still billed.
    std::vector<JobToBill> jobs;
    // Tags are walked from the last to the first, so the run receives the jobs in reverse: tags 4,
    // 7, 9 give 9, 7, 4.
    for (auto it = AutoJob.tags.rbegin(); it != AutoJob.tags.rend(); ++it) {
      JCHEADER_Rec job;
      const Long rid = *it;
      if (!db::find(job, &JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = rid; }) || job.Closed == 1) continue;
      Long customer = job.CustomerID;
      if (customer == 0) {
        // SelectCustomer shows the job number from the global JCH record, so the row just read has
        // to be copied there before it opens.
        static_cast<JCHEADER_Rec&>(JCH) = job;
        // Cleared before each question, since a stop left from an earlier try would otherwise end
        // this one.
        AutoJob.stop = false;
        SelectCustomer();
        if (AutoJob.stop) break;
        customer = AutoJob.customer;
      }
      jobs.push_back(JobToBill{rid, customer});
    }
    // Starts from 0 again, because a busy or failed run leaves the window open for another try.
    Percent = 0;
    // Whole-number division: 3 phases give steps of 33, which end at 99. The test for 0 avoids a
    // division by zero.
    Step = loose.phases == 0 ? 0 : 100 / loose.phases;
    QuickWindow["?PercentText"].unhide();
    QuickWindow["?Progress"].unhide();
    // The run reports its progress through advance while this window is still up. Its limits come
    // from AutoJob, not from the settings on screen.
    const AutoBillingResult r = runAutoBilling(jobs, settings(), AutoJob.limits, [this] { advance(); });
    if (r.stop == Stop::Busy) {
      MESSAGE(GNAME.clip() + " cannot access the necessary files to generate these billings.  Most likely another "
                             "user is performing a posting process at this time.  Please try again later.",
              "Cannot Access Files", ICON::Exclamation, BUTTON::OK);
      return false;
    }
    if (r.stop == Stop::Failed) {
      MESSAGE(r.failure + "||No billing has been created.", "", ICON::None, BUTTON::OK);
      return false;
    }
    // What the caller finds afterwards: the created billings in AutoJob and the batch in
    // DECIMALVARIABLE. Neither is set when the run was busy or failed.
    AutoJob.created = r.created;
    DECIMALVARIABLE = Batch;
    return true;
  }

  struct ThisWindowClass : ProcedureWindow {
    AutoBillingWindow& p;
    explicit ThisWindowClass(AutoBillingWindow& proc) : ProcedureWindow(proc.QuickWindow, "GenerateAutoBilling"), p(proc) {
      relates({APINV, ARBATCH, ARDETB, ARLIMITS, GLTRANS, SYSTEMS, USERLOG});
      accesses({JCHEADER, JCPHASE, ARCUST, JCBILLCODE, INMASTER, JCCOST, INPRICE, APVENDOR, PREMP, ARINVB, EQHEADER});
      autoEntry({"?InvoiceNumber"});
      fieldNavigation({"?Proceed"});
      onAccepted("?Layout", [this] { p.layoutRule(); });
      pickField(*this, {"?Batch", "?LookupBatch", [this] { return p.findBatch(); }, [this] { return p.pickBatch(); },
                        [this] { return p.Batch == 0; }});
      onAccepted("?PickTransactions", [this] {
        if (AutoJob.tags.empty()) return;
        JCHEADER_Rec job;
        const Long rid = AutoJob.tags.front();
        if (db::find(job, &JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = rid; })) {
          AutoJob.jobID = job.JobID.clip();
          JobBillingDetail();
        }
      });
      onAccepted("?Proceed", [this] {
        // Brings the entry being edited into its variable; without it proceed could work with the
        // old value.
        Update();
        if (p.proceed()) SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    void Opened() override {
      p.QuickWindow["?Batch"].alert(KEY::F2);
      p.open();
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // F2, alerted on the batch field in Opened, is turned into a press of the lookup button, so
      // both take one path. Notify ends the handling here; other events go on to the base.
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2 && ev.field == p.QuickWindow.feq("?Batch")) {
        POST(EVENT::Accepted, "?LookupBatch");
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    Level Kill() override {
      // Runs on Cancel as well as after a run, so settings changed before cancelling are kept too.
      p.saveSettings();
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

// ---- a customer for a job without one -------------------------------------------------------------

struct CustomerEntry {
  Str<60> Text;
  Long CustomerID = 0;
};

// Answers through AutoJob and not by a return value: take puts the chosen id into customer, and
// Skip sets stop, which ends the caller's loop.
class CustomerChoice {
 public:
  CustomerChoice() {
    (void)db::forAll(&ARCUST_Rec::KEYCUSTOMERNAME, [&](const ARCUST_Rec& c) {
      // Five digits, two blanks and up to 30 characters of the name make 37, which fits the 60 of
      // Text; customer 42 starts with 00042.
      Customers.buffer().Text = FORMAT(static_cast<long>(c.CustomerID), "n05") + "  " + c.CustomerName.clip().substr(0, 30);
      Customers.buffer().CustomerID = c.CustomerID;
      Customers.ADD();
    });
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 100).icon("Ar.ico");
    w.string("?Text1", "A customer has not been assigned to job").at(8, 8, 150, 10);
    w.string("?JobID", JCH.JobID, "s10").at(160, 8, 60, 10);
    w.string("?Text2", "Please select a customer for this automatic job billing.").at(8, 22, 240, 10);
    w.combo("?Customer", Choice).at(8, 38, 240, 10).from(CustomerDrop.source());
    w.string("?CustomerName", CustomerName, "s35").at(8, 54, 200, 10);
    w.button("?Proceed", "&Proceed").at(100, 78, 45, 14).def();
    w.button("?Skip", "&Skip this Job").at(150, 78, 60, 14);
    w.button("?Close", "Close").at(214, 78, 40, 14).hide();
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Queue<CustomerEntry> Customers;
  ar::QueueDrop<CustomerEntry> CustomerDrop{Customers, &CustomerEntry::Text};
  Str<60> Choice;
  Str<35> CustomerName;
  Window QuickWindow{"P142$WINDOW", "Select a Customer"};

  struct ThisWindowClass : ProcedureWindow {
    CustomerChoice& p;
    explicit ThisWindowClass(CustomerChoice& proc) : ProcedureWindow(proc.QuickWindow, "SelectCustomer"), p(proc) {
      fieldNavigation({"?Proceed"});
      onNewSelection("?Customer", [this] { take(); });
      onAccepted("?Customer", [this] { take(); });
      onAccepted("?Proceed", [this] {
        // The name is filled only by a customer found on file, so a blank one means nothing valid
        // has been chosen yet.
        if (p.CustomerName.blank()) {
          SELECT("?Customer");
          return Level::Notify;
        }
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Skip", [this] {
        AutoJob.stop = true;
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
      onAccepted("?Close", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    void take() {
      const int at = p.QuickWindow["?Customer"].choice();
      // A position outside the list leaves the earlier choice as it was.
      if (at < 1 || at > p.Customers.RECORDS()) return;
      p.Customers.GET(at);
      AutoJob.customer = p.Customers.buffer().CustomerID;
      ARCUST_Rec c;
      const Long id = AutoJob.customer;
      // Read again by id: the list text carries the number and cuts the name at 30 characters,
      // while this field holds 35.
      p.CustomerName = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; }) ? c.CustomerName.clip()
                                                                                                         : std::string();
      DISPLAY("?CustomerName");
    }
  } ThisWindow{*this};
};

// ---- the billing preview of one job ---------------------------------------------------------------

struct PreviewRow {
  Long RecordID = 0;
  Date TransDate = 0;
  Str<14> CostCode;
  Str<60> Description;
  // Markup and Billing get their values only when moveHighlighted prices the row; load doesn't set
  // them.
  Dec<15, 2> Amount, Quantity, Markup, Billing;
  Byte Billed = 0;
};

// Two queues make up the window: Shown, with the transactions not yet billed, and Billing, with
// those dragged down. Moves live only in these queues, so closing the window drops them.
class BillingPreview {
 public:
  BillingPreview() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 290).icon("Ar.ico");
    // The drag id has to equal the lower list's drop id, or dropping a row there would do nothing.
    w.list("?Transactions").at(4, 4, 412, 130).from(Upper.source()).columns(Upper.formats()).dragId("BillTransaction");
    w.list("?Billing").at(4, 140, 412, 124).from(Lower.source()).columns(Lower.formats()).dropId("BillTransaction");
    w.button("?Close", "Close").at(370, 270, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  std::vector<PreviewRow> All;
  Queue<PreviewRow> Shown, Billing;
  ar::QueueList<PreviewRow> Upper{Shown,
                                  {
                                      ar::Column(&PreviewRow::TransDate, "Date", 40).pic("@d1b"),
                                      ar::Column(&PreviewRow::CostCode, "Cost Code", 56),
                                      ar::Column(&PreviewRow::Description, "Description", 200).resize(),
                                      ar::Column(&PreviewRow::Amount, "Amount", 56).pic("@n-14.2").right(),
                                  }};
  ar::QueueList<PreviewRow> Lower{Billing,
                                  {
                                      ar::Column(&PreviewRow::TransDate, "Date", 40).pic("@d1b"),
                                      ar::Column(&PreviewRow::CostCode, "Cost Code", 56),
                                      ar::Column(&PreviewRow::Description, "Description", 130).resize(),
                                      ar::Column(&PreviewRow::Amount, "Amount", 50).pic("@n-14.2").right(),
                                      ar::Column(&PreviewRow::Markup, "Markup", 50).pic("@n-14.2").right(),
                                      ar::Column(&PreviewRow::Billing, "Billing Amount", 56).pic("@n-14.2").right(),
                                  }};
  JCHEADER_Rec Job;
  ARCUST_Rec Customer;
  Lookups Rows;
  Window QuickWindow{"P143$WINDOW", "Caption"};

  void load() {
    // Cleared first, so that a job not found leaves an empty record to work with: the customer is
    // then looked up with id 0, and the caption-level data stays blank.
    CLEAR(Job);
    CLEAR(Customer);
    const std::string id = AutoJob.jobID;
    (void)db::find(Job, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; });
    const Long customer = Job.CustomerID;
    (void)db::find(Customer, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; });
    (void)db::forEach(&GLTRANS_Rec::KEYJOBID, [&](GLTRANS_Rec& k) { k.JobID = id; },
                      [&](const GLTRANS_Rec& g) { return g.JobID.clip() == id; },
                      [&](const GLTRANS_Rec& g) {
                        const std::string journal = g.JournalID.clip();
                        // Transactions of these two journals are kept out of the preview, whether
                        // billed or not.
                        if (journal == "C/R" || journal == "S/J") return;
                        PreviewRow r;
                        r.RecordID = g.RecordID;
                        r.TransDate = g.TransDate;
                        r.CostCode = g.CodeTypeGroup;
                        r.Description = g.Description;
                        r.Amount = signedCost(g);
                        r.Quantity = signedQuantity(g);
                        r.Billed = g.Billed;
                        All.push_back(r);
                      });
    for (const PreviewRow& r : All)
      if (r.Billed != 1) {
        // Only a Billed value of exactly 1 keeps a row out of the upper list.
        Shown.buffer() = r;
        Shown.ADD();
      }
  }

  // The highlighted transaction priced by its billing phase and moved to the billing list.
  void moveHighlighted() {
    const int at = QuickWindow["?Transactions"].selected();
    if (at < 1 || at > Shown.RECORDS()) return;
    Shown.GET(at);
    // A copy, because the row is deleted from Shown further down and goes into the other queue
    // with its prices.
    PreviewRow r = Shown.buffer();
    GLTRANS_Rec g;
    const Long rid = r.RecordID;
    // The list row holds only part of the transaction, while pricing takes the whole record. If
    // that can't be read, the row stays where it was.
    if (!db::find(g, &GLTRANS_Rec::KEYRECORDID, [&](GLTRANS_Rec& k) { k.RecordID = rid; })) return;
    JCBILLCODE_Rec code;
    const std::string job = Job.JobID.clip(), code14 = g.CodeTypeGroup.clip();
    // The cost is the fallback: without a billing code or its phase, the billing equals the amount
    // and the markup is 0.
    Decimal billing = r.Amount;
    if (db::first(code, &JCBILLCODE_Rec::KEYJOBCODE,
                  [&](JCBILLCODE_Rec& k) {
                    k.JobID = job;
                    k.CostCode = code14;
                  },
                  [&](const JCBILLCODE_Rec& b) { return b.JobID.clip() == job && b.CostCode.clip() == code14; })) {
      JCPHASE_Rec phase;
      // The billing code row serves only to lead from the cost code to its phase; the phase is
      // what the pricing call takes.
      const Long pid = code.JCPRecordID;
      if (db::find(phase, &JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = pid; })) {
        ChargeRateFlags ignored;
        billing = priceTransaction(g, phase, code14, Customer.PriceLevel, Rows, ignored);
      }
    }
    r.Billing = billing;
    // A cost of 100.00 priced at 115.00 gives a markup of 15.00.
    r.Markup = billing - Decimal(r.Amount);
    // DELETE removes the row last fetched with GET, so nothing in between may move Shown to
    // another row.
    Shown.DELETE();
    Billing.buffer() = r;
    Billing.ADD();
    DISPLAY();
  }

  struct ThisWindowClass : ProcedureWindow {
    BillingPreview& p;
    explicit ThisWindowClass(BillingPreview& proc) : ProcedureWindow(proc.QuickWindow, "JobBillingDetail"), p(proc) {
      fieldNavigation({});
      // The drop goes by the highlighted row of the upper list, not by data carried with the drag.
      on(EVENT::Drop, "?Billing", [this] { p.moveHighlighted(); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }
    void Opened() override {
      p.load();
      DISPLAY();
    }
  } ThisWindow{*this};
};

}  // namespace

void GenerateAutoBilling() {
  AutoBillingWindow w;
  w();
}

// proceed calls this with JCH filled and stop cleared; the answer is in AutoJob when it returns.
void SelectCustomer() {
  CustomerChoice w;
  w();
}

// Expects AutoJob.jobID to be set by the caller, since load takes the job from there.
void JobBillingDetail() {
  BillingPreview w;
  w();
}

}  // namespace crv::billing
