#include "invoice_print/printwindows.h"

#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/printfields.h"
#include "invoice_print/printtables.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

// The tagged batches hold trade invoices, progress billings, or both.
void narrowInvoiceTypes() {
  TableUse f(ARINVB);
  bool trade = false, progress = false;
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    const std::string batch = std::to_string(TAGQUE.entry(i).ID);
    CLEAR(ARIB);
    ARIB.BatchNo = batch;
    SET(keyOf(ARIB.KEYBATCHNO), keyOf(ARIB.KEYBATCHNO));
    while (NEXT(ARINVB) && ARIB.BatchNo.clip() == batch) (ARIB.Type < 2 ? trade : progress) = true;
  }
  if (!trade) {
    InvoiceTypes = 'P';
  } else if (!progress) {
    InvoiceTypes = 'T';
  }
}

// The company's next invoice number moves forward to the run's next number, never back,
// re-read and written in one transaction.
void storeNextInvoiceNumber() {
  TableUse f(SYSTEMS);
  if (!LOGOUT(5, SYSTEMS)) {
    db::clearFailedLogout();
    MESSAGE(ERROR() + " Saving Systems File");
    return;
  }
  if (readCompanySettings() && InvoiceNumber > SYS.NextARInvoice) {
    SYS.NextARInvoice = InvoiceNumber;
    if (!PUT(SYSTEMS)) {
      const std::string why = ERROR();
      ROLLBACK();
      MESSAGE(why + " Saving Systems File");
      return;
    }
  }
  COMMIT();
}

}  // namespace

void LimitPrintInvoices() {
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = RequestCancelled;
  {
    TableUse f(SYSTEMS);
    readCompanySettings();
  }
  InvoiceNumber = SYS.NextARInvoice == 0 ? 1 : SYS.NextARInvoice;
  InvoiceNumberRead = InvoiceNumber;
  InvoiceTypes = 'B';
  PrintCondition = 'U';
  AssignInvoiceNumber = 'B';
  SetPrintedFlag = 1;

  Window w("P191$WINDOW", "Invoice Printing Limits");
  w.at(0, 0, 244, 202).icon("Ar.ico");
  w.within(w.option("?InvoiceTypes", "Invoice Types", InvoiceTypes).at(4, 4, 77, 65), [&] {
    w.radio("?InvoiceTypes:Radio1", "Trade Invoices", Value(static_cast<int>('T'))).at(13, 18);
    w.radio("?InvoiceTypes:Radio2", "Progress Billings", Value(static_cast<int>('P'))).at(13, 30);
    w.radio("?InvoiceTypes:Radio3", "Both", Value(static_cast<int>('B'))).at(13, 42);
  });
  w.within(w.option("?PrintCondition", "Print Condition", PrintCondition).at(88, 4, 152, 65), [&] {
    w.radio("?PrintCondition:Radio1", "Unprinted Invoices Only", Value(static_cast<int>('U'))).at(96, 18);
    w.radio("?PrintCondition:Radio2", "Printed Invoices Only", Value(static_cast<int>('P'))).at(96, 30);
    w.radio("?PrintCondition:Radio3", "All Invoices", Value(static_cast<int>('A'))).at(96, 42);
  });
  w.check("?SetPrintedFlag", "Flag Invoices as 'Printed' After Printing", SetPrintedFlag).at(96, 55, 142, 10);
  w.within(w.option("?AssignInvoiceNumber", "Invoice Numbers", AssignInvoiceNumber).at(4, 73, 236, 68), [&] {
    w.radio("?AssignInvoiceNumber:Radio1", "Assign Numbers to Invoices with a Blank Invoice # Field",
            Value(static_cast<int>('B')))
        .at(13, 87);
    w.radio("?AssignInvoiceNumber:Radio2", "Assign Numbers to All Invoices (replace previous number)",
            Value(static_cast<int>('A')))
        .at(13, 99);
    w.radio("?AssignInvoiceNumber:Radio3", "Do Not Assign Any Invoices Numbers", Value(static_cast<int>('N')))
        .at(13, 111);
  });
  w.prompt("?InvoiceNumber:Prompt", "Beginning Invoice Number").at(13, 124);
  w.entry("?InvoiceNumber", InvoiceNumber, "@n15b").at(103, 124, 71, 10);
  w.within(w.option("?InvoiceSort", "Sort Printed Invoices", PRINTMOD.InvoiceSort).at(4, 145, 108, 53), [&] {
    w.radio("?InvoiceSort:Radio1", "By Invoice Number", Value(0)).at(13, 158);
    w.radio("?InvoiceSort:Radio2", "By Customer Name", Value(1)).at(13, 170);
    w.radio("?InvoiceSort:Radio3", "By Customer Number", Value(2)).at(13, 181);
  });
  w.button("?Alignment", "Print an Alignment Invoice").at(118, 164, 120, 15);
  w.button("?Print", "Print").at(118, 183, 37, 15).def();
  w.button("?Cancel", "Cancel").at(159, 183, 37, 15);
  w.button("?Help", "Help").at(201, 183, 37, 15);
  w["?Print"].alert(KEY::MouseRight);
  w.open();
  while (w.accept()) {
    if (EVENT() == EVENT::AlertKey && KEYCODE() == KEY::MouseRight && FIELD() == w.feq("?Print")) {
      // Preview (as set), straight to the printer for this run, or nothing.
      const int choice = POPUP("&Preview the Report to Screen|Print Report Directly to Default Printer|Cancel");
      if (choice == 2) GLO.PRINTPREVIEW = 0;
      if (choice == 1 || choice == 2) POST(EVENT::Accepted, w.feq("?Print"));
      continue;
    }
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Help")) {
      abc::OpenWithAssociatedProgram(&w, "html/AR_Invoice_Printing_Limits.htm");
    } else if (f == w.feq("?Alignment")) {
      UPDATE();
      DECIMALVARIABLE = Decimal(999998888);
      ARInvoiceServer();
      if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
    } else if (f == w.feq("?Print")) {
      UPDATE();
      DECIMALVARIABLE = Decimal(0);
      if (InvoiceTypes == 'B') narrowInvoiceTypes();
      ARInvoiceServer();
      storeNextInvoiceNumber();
      if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
      GLOBALRESPONSE = RequestCompleted;
      w.stop();
    } else if (f == w.feq("?Cancel")) {
      GLOBALRESPONSE = RequestCancelled;
      w.stop();
    }
  }
}

void PrintInvoices() { LimitPrintInvoices(); }

// ---- reprint ----------------------------------------------------------------------------------

namespace {

// A job entry: an id that names no job opens the job list; a pick replaces the entry.
bool acceptJob(Window& w, std::string_view id, Str<10>& job, bool always) {
  if (!always && clipView(job.view()).empty()) return true;
  if (!always) {
    TableUse f(JCHEADER);
    CLEAR(JCH);
    JCH.JobID = job.view();
    if (GET(JCHEADER, keyOf(JCH.KEYJOBID))) return true;
  }
  CLEAR(JCH);
  JCH.JobID = job.view();
  GLOBALREQUEST = SelectRecord;
  GLOBALRESPONSE = RequestCancelled;
  abc::openProcedure("BROWSEJCHEADER");
  if (GLOBALRESPONSE == RequestCompleted) {
    job = JCH.JobID.view();
    DISPLAY(w.feq(id));
    return true;
  }
  SELECT(id);
  return false;
}

}  // namespace

void LimitReprintInvoices() {
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = RequestCancelled;
  Str<60> customerName;
  customerName = "(" + std::to_string(ARC.CustomerID) + ") " + ARC.CustomerName.clip();
  const Long customer = ARC.CustomerID;
  PRINTMOD.SelectedDates = 0;
  PRINTMOD.SelectedInvoices = 0;
  PRINTMOD.SelectedJobs = 0;
  AssignInvoiceNumber = 'N';

  Window w("P190$WINDOW", "Select Invoices to Reprint");
  w.at(0, 0, 220, 186).icon("Ar.ico");
  w.string("?LOC:CustomerName", customerName, "@s60").at(4, 4, 212, 10);
  w.check("?SelectedDates", "Select Dates", PRINTMOD.SelectedDates).at(4, 18);
  w.within(w.group("?DateGroup", "Invoice Dates").at(4, 30, 212, 30), [&] {
    w.prompt("?DateFrom:Prompt", "From").at(10, 42);
    w.entry("?DateFrom", PRINTMOD.DateFrom, "@d1b").at(36, 42, 50, 10);
    w.button("?CalendarFrom", "...").at(88, 42, 12, 10);
    w.prompt("?DateTo:Prompt", "To").at(110, 42);
    w.entry("?DateTo", PRINTMOD.DateTo, "@d1b").at(130, 42, 50, 10);
    w.button("?CalendarTo", "...").at(182, 42, 12, 10);
  });
  w.check("?SelectedInvoices", "Select Invoice Numbers", PRINTMOD.SelectedInvoices).at(4, 66);
  w.within(w.group("?InvoiceGroup", "Invoice Numbers").at(4, 78, 212, 30), [&] {
    w.prompt("?InvoiceFrom:Prompt", "From").at(10, 90);
    w.entry("?InvoiceFrom", PRINTMOD.InvoiceFrom, "@s20").at(36, 90, 70, 10);
    w.prompt("?InvoiceTo:Prompt", "To").at(110, 90);
    w.entry("?InvoiceTo", PRINTMOD.InvoiceTo, "@s20").at(130, 90, 70, 10);
  });
  w.within(w.group("?JobGroup", "Jobs").at(4, 114, 212, 44), [&] {
    w.check("?SelectedJobs", "Select Jobs", PRINTMOD.SelectedJobs).at(10, 124);
    w.prompt("?JobFrom:Prompt", "From").at(10, 138);
    w.entry("?JobFrom", PRINTMOD.JobFrom, "@s10").at(36, 138, 50, 10);
    w.button("?LookupJobFrom", "...").at(88, 138, 12, 10);
    w.prompt("?JobTo:Prompt", "To").at(110, 138);
    w.entry("?JobTo", PRINTMOD.JobTo, "@s10").at(130, 138, 50, 10);
    w.button("?LookupJobTo", "...").at(182, 138, 12, 10);
  });
  w.button("?Print", "&Print").at(120, 166, 45, 14).def();
  w.button("?Cancel", "&Cancel").at(170, 166, 45, 14);
  w.open();
  auto enableGroups = [&] {
    w["?DateGroup"][PROP::Disable] = PRINTMOD.SelectedDates == 0;
    w["?InvoiceGroup"][PROP::Disable] = PRINTMOD.SelectedInvoices == 0;
    for (const char* id : {"?JobFrom:Prompt", "?JobFrom", "?LookupJobFrom", "?JobTo:Prompt", "?JobTo", "?LookupJobTo"}) {
      w[id][PROP::Disable] = PRINTMOD.SelectedJobs == 0;
    }
  };
  enableGroups();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?SelectedDates") || f == w.feq("?SelectedInvoices") || f == w.feq("?SelectedJobs")) {
      enableGroups();
    } else if (f == w.feq("?CalendarFrom") || f == w.feq("?CalendarTo")) {
      Date& d = f == w.feq("?CalendarFrom") ? PRINTMOD.DateFrom : PRINTMOD.DateTo;
      abc::CalendarClass calendar;
      if (calendar.Ask("Select a Date", d) == RequestCompleted) {
        d = calendar.SelectedDate;
        DISPLAY(f == w.feq("?CalendarFrom") ? w.feq("?DateFrom") : w.feq("?DateTo"));
      }
    } else if (f == w.feq("?JobFrom")) {
      acceptJob(w, "?JobFrom", PRINTMOD.JobFrom, false);
    } else if (f == w.feq("?JobTo")) {
      acceptJob(w, "?JobTo", PRINTMOD.JobTo, false);
    } else if (f == w.feq("?LookupJobFrom")) {
      acceptJob(w, "?JobFrom", PRINTMOD.JobFrom, true);
    } else if (f == w.feq("?LookupJobTo")) {
      acceptJob(w, "?JobTo", PRINTMOD.JobTo, true);
    } else if (f == w.feq("?Print")) {
      UPDATE();
      w[PROP::Hide] = true;
      DECIMALVARIABLE = Decimal::fromText("90909.09");
      PRINTMOD.ReprintCustomerID = static_cast<ULong>(customer);
      ARInvoiceServer();
      GLOBALRESPONSE = RequestCompleted;
      w.stop();
    } else if (f == w.feq("?Cancel")) {
      w.stop();
    }
  }
}

// ---- e-mail recipients --------------------------------------------------------------------------

void ARInvoiceEmailSelect() {
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = RequestCancelled;
  auto& q = InvoiceEmailQueue;
  for (int i = 1; i <= q.RECORDS(); ++i) {
    InvoiceEmailEntry e = q.entry(i);
    const Long bar = i % 2 == 0 ? static_cast<Long>(COLOR::BtnFace) : -1;
    e.IEQTag_NBG = e.IEQName_NBG = e.IEQAddress_NBG = bar;
    e.IEQTagIcon = e.IEQTag ? 2 : 1;
    q.GET(i);
    q.buffer() = e;
    q.PUT();
  }
  QueueSource<InvoiceEmailEntry> src(q);
  src.cell([](const InvoiceEmailEntry&, Cell& c) { c.value = Value(""); })
      .icon([](const InvoiceEmailEntry& e) { return std::string(e.IEQTagIcon == 2 ? "~Checkon.ico" : "~Checkoff.ico"); })
      .field(&InvoiceEmailEntry::IEQName)
      .field(&InvoiceEmailEntry::IEQAddress);
  Window w("P991$WINDOW", "Select Email Recipient(s)");
  w.at(0, 0, 300, 150);
  w.list("?LIST1").at(4, 4, 292, 120).from(src).columns({
      Col("", 12).withIcon(),
      Col("Name", 78).pic("@s50"),
      Col("Email", 200).pic("@s50"),
  });
  w.button("?PROCEED", "Proceed").at(250, 130, 45, 14);
  w["?LIST1"].alert(KEY::Space);
  w.open();
  if (q.RECORDS() > 0) w["?LIST1"][PROP::Selected] = 1;
  auto toggle = [&](int row) {
    if (row < 1 || row > q.RECORDS()) return;
    InvoiceEmailEntry e = q.entry(row);
    e.IEQTag = e.IEQTag ? 0 : 1;
    e.IEQTagIcon = e.IEQTag ? 2 : 1;
    q.GET(row);
    q.buffer() = e;
    q.PUT();
    DISPLAY(w.feq("?LIST1"));
  };
  while (w.accept()) {
    const int list = w.feq("?LIST1");
    if ((EVENT() == EVENT::AlertKey || EVENT() == EVENT::Locate || EVENT() == EVENT::PreAlertKey) && KEYCODE() == KEY::Space) {
      if (EVENT() == EVENT::PreAlertKey) continue;
      const int row = w["?LIST1"].prop(PROP::Selected).toInt();
      toggle(row);
      if (row < q.RECORDS()) w["?LIST1"][PROP::Selected] = row + 1;
    } else if (EVENT() == EVENT::NewSelection && FIELD() == list && KEYCODE() == KEY::MouseLeft &&
               w["?LIST1"].prop(PROP::MouseDownField).toInt() == 1) {
      toggle(w["?LIST1"].prop(PROP::Selected).toInt());
    } else if (EVENT() == EVENT::Accepted && ACCEPTED() == w.feq("?PROCEED")) {
      int ticked = 0;
      for (int i = 1; i <= q.RECORDS(); ++i) ticked += q.entry(i).IEQTag ? 1 : 0;
      if (ticked == 0) {
        const int answer = MESSAGE(
            "If no contacts are tagged, the invoice will|not be emailed. Are you sure you wish to |proceed without "
            "emailing?",
            "Continue Without Emailing?", ICON::Question, "&Yes|&No");
        if (answer != 1) continue;
        q.FREE();
        EMAILME = 0;
      } else {
        for (int i = q.RECORDS(); i >= 1; --i) {
          if (q.entry(i).IEQTag) continue;
          q.GET(i);
          q.DELETE();
        }
      }
      GLOBALRESPONSE = RequestCompleted;
      w.stop();
    }
  }
}

}  // namespace crv::ar
