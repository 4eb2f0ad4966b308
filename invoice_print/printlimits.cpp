// The print limits of the tagged batches and the reprint of a customer's posted invoices, on
// the module's window manager: the user's font, the spell-check key, the calculator key, the
// help topic and (reprint) the remembered entries come with it.
#include <string>
#include <string_view>

#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/printfields.h"
#include "invoice_print/printtables.h"
#include "invoice_print/printwindows.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/opendocument.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// Lays out its controls over the shared print fields, then ThisWindow runs the window and its
// response goes to GLOBALRESPONSE. SetUp fills in defaults, the controls change them, and
// TakeAccepted puts the kind of run in DECIMALVARIABLE before calling ARInvoiceServer. That call
// has no arguments, so the limits must already be in the shared fields.
class PrintLimitsWindow {
 public:
  PrintLimitsWindow() {
    Window& w = QuickWindow;
    w.at(0, 0, 244, 202).icon("Ar.ico");
    w.entry("?InvoiceNumber", InvoiceNumber, "@n15b").at(103, 124, 71, 10);
    w.button("?Alignment", "Print an Alignment Invoice").at(118, 164, 120, 15);
    w.button("?Print", "Print").at(118, 183, 37, 15).def();
    w.button("?Cancel", "Cancel").at(159, 183, 37, 15);
    w.button("?Help", "Help").at(201, 183, 37, 15);
    // The choices are stored as character codes, not as row numbers: picking "Progress Billings"
    // puts 'P' in InvoiceTypes. TakeAccepted and narrowInvoiceTypes use the same letters, so a
    // changed letter has to change there too.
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
    // SetUp gives the other choices a default but not this one, so the window opens on the sort
    // order PRINTMOD already holds.
    w.within(w.option("?InvoiceSort", "Sort Printed Invoices", PRINTMOD.InvoiceSort).at(4, 145, 108, 53), [&] {
      w.radio("?InvoiceSort:Radio1", "By Invoice Number", Value(0)).at(13, 158);
      w.radio("?InvoiceSort:Radio2", "By Customer Name", Value(1)).at(13, 170);
      w.radio("?InvoiceSort:Radio3", "By Customer Number", Value(2)).at(13, 181);
    });
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Declared ahead of ThisWindow because members are built in that order and ThisWindow's
  // constructor passes this window to its base class.
  Window QuickWindow{"P191$WINDOW", "Invoice Printing Limits"};

  struct ThisWindowClass : ProcedureWindow {
    PrintLimitsWindow& p;
    explicit ThisWindowClass(PrintLimitsWindow& proc)
        : ProcedureWindow(proc.QuickWindow, "LimitPrintInvoices"), p(proc) {
      relates({SYSTEMS, ARINVB});
      helpTopic("html/AR_Invoice_Printing_Limits.htm");
      fieldNavigation({"?Print"});
    }
    // Proposes the company's next number, or 1 when none is kept: a stored 1041 shows as 1041, a
    // stored 0 as 1. With no SYSTEMS row readCompanySettings clears SYS, which leads to 1 as well.
    Level SetUp() override {
      readCompanySettings();
      InvoiceNumber = SYS.NextARInvoice == 0 ? 1 : SYS.NextARInvoice;
      InvoiceNumberRead = InvoiceNumber;
      InvoiceTypes = 'B';
      PrintCondition = 'U';
      AssignInvoiceNumber = 'B';
      SetPrintedFlag = 1;
      return Level::Benign;
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow["?Print"].alert(KEY::MouseRight);
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?Print")) {
        // Preview (as set), straight to the printer for this run, or nothing.
        const int choice = POPUP(ar::kPrintMenu);
        // The zero holds for a single run: the Print branch of TakeAccepted sets PRINTPREVIEW back
        // to 1 after the server returns.
        if (choice == 2) GLO.PRINTPREVIEW = 0;
        // Posting Accepted sends both choices through the same Print branch as a normal click, so
        // numbering and the preview reset stay in one place. Any other menu result posts nothing.
        if (choice == 1 || choice == 2) POST(EVENT::Accepted, p.QuickWindow.feq("?Print"));
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Help")) {
        abc::OpenWithAssociatedProgram(&w, "html/AR_Invoice_Printing_Limits.htm");
      } else if (f == w.feq("?Alignment")) {
        Update();
        // This value asks the server for the two alignment samples in place of the tagged batches.
        // The branch sets no response, so the window stays open for another try or the real print.
        DECIMALVARIABLE = Decimal(999998888);
        ARInvoiceServer();
        if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
      } else if (f == w.feq("?Print")) {
        Update();
        // Zero stands for a run over the tagged batches. It has to be set here because the field
        // is shared and an earlier alignment print leaves 999998888 in it.
        DECIMALVARIABLE = Decimal(0);
        // Runs before the server, which takes its passes from InvoiceTypes: batches holding trade
        // invoices alone turn 'B' into 'T'. An explicit 'T' or 'P' from the user is left as it is.
        if (InvoiceTypes == 'B') narrowInvoiceTypes();
        ARInvoiceServer();
        // Must follow the server, which moves InvoiceNumber past the numbers it gives out.
        // Starting at 100 with four invoices numbered, 104 is what goes into the company settings.
        storeNextInvoiceNumber();
        if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
        SetResponse(RequestCompleted);
        return Level::Notify;
      } else if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

// ---- reprint

class ReprintWindow {
 public:
  // Reads the customer from the ARCUST buffer, so the caller must have that row loaded beforehand.
  // Customer 12 named Acme gives the heading "(12) Acme". The id is kept in its own field, so the
  // run does not depend on what ARC holds later.
  ReprintWindow() {
    CustomerName = '(' + std::to_string(ARC.CustomerID) + ") " + ARC.CustomerName.clip();
    Customer = ARC.CustomerID;
    PRINTMOD.SelectedDates = 0;
    PRINTMOD.SelectedInvoices = 0;
    PRINTMOD.SelectedJobs = 0;
    // Posted invoices keep the numbers they have, so the run is told to assign none; the field is
    // shared with the print limits window and may still hold its 'B'.
    AssignInvoiceNumber = 'N';
    Window& w = QuickWindow;
    w.at(0, 0, 220, 186).icon("Ar.ico");
    w.string("?LOC:CustomerName", CustomerName, "@s60").at(4, 4, 212, 10);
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
      // This check box sits inside its group, so disabling the whole group would also disable the
      // box that turns it back on. enableGroups therefore handles the six job controls one by one.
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
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void enableGroups() {
    Window& w = QuickWindow;
    w["?DateGroup"][PROP::Disable] = PRINTMOD.SelectedDates == 0;
    w["?InvoiceGroup"][PROP::Disable] = PRINTMOD.SelectedInvoices == 0;
    for (const char* id : {"?JobFrom:Prompt", "?JobFrom", "?LookupJobFrom", "?JobTo:Prompt", "?JobTo", "?LookupJobTo"})
      w[id][PROP::Disable] = PRINTMOD.SelectedJobs == 0;
  }

  Str<60> CustomerName;
  Long Customer = 0;
  Window QuickWindow{"P190$WINDOW", "Select Invoices to Reprint"};

  struct ThisWindowClass : ProcedureWindow {
    ReprintWindow& p;
    explicit ThisWindowClass(ReprintWindow& proc) : ProcedureWindow(proc.QuickWindow, "LimitReprintInvoices"), p(proc) {
      relates({ARCUST});
      accesses({JCHEADER});
      autoEntry({"?InvoiceFrom", "?InvoiceTo", "?JobFrom", "?JobTo"});
    }
    void Opened() override { p.enableGroups(); }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      for (const char* id : {"?JobFrom", "?JobTo"}) p.QuickWindow[id].alert(KEY::F2);
    }
    Level TakeFieldEvent() override {
      Window& w = p.QuickWindow;
      const EventInfo& ev = w.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        // F2 in a job entry presses the lookup button beside it, so the key and the button share
        // one path through TakeAccepted. The comma expression posts the event and then returns
        // Notify.
        if (ev.field == w.feq("?JobFrom")) return POST(EVENT::Accepted, "?LookupJobFrom"), Level::Notify;
        if (ev.field == w.feq("?JobTo")) return POST(EVENT::Accepted, "?LookupJobTo"), Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    // An id that names no job opens the job list; a pick replaces the entry, a cancel sends
    // the focus back.
    bool acceptJob(std::string_view id, Str<10>& job, bool lookup) {
      if (!lookup) {
        if (job.blank()) return true;
        CLEAR(JCH);
        JCH.JobID = job.view();
        if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) return true;
      }
      CLEAR(JCH);
      JCH.JobID = job.view();
      // Procedure 1 is the job browse that CallProcedure opens; a completed request leaves the
      // picked row in JCH, which is where the id is taken from.
      if (Run(1, SelectRecord) == RequestCompleted) {
        job = JCH.JobID.view();
        DISPLAY(p.QuickWindow.feq(id));
        return true;
      }
      if (!lookup) SELECT(id);
      return false;
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) abc::openProcedure("BROWSEJCHEADER");
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?SelectedDates") || f == w.feq("?SelectedInvoices") || f == w.feq("?SelectedJobs")) {
        p.enableGroups();
      } else if (f == w.feq("?CalendarFrom") || f == w.feq("?CalendarTo")) {
        Date& d = f == w.feq("?CalendarFrom") ? PRINTMOD.DateFrom : PRINTMOD.DateTo;
        abc::CalendarClass calendar;
        if (calendar.Ask("Select a Date", d) == RequestCompleted) {
          d = calendar.SelectedDate;
          DISPLAY(f == w.feq("?CalendarFrom") ? w.feq("?DateFrom") : w.feq("?DateTo"));
        }
      } else if (f == w.feq("?JobFrom") && !AcceptingAll()) {
        // AcceptingAll keeps this check out of the pass that accepts the controls together, where
        // it could open the job list unasked. Notify skips the base handling when the id was
        // neither found nor picked.
        if (!acceptJob("?JobFrom", PRINTMOD.JobFrom, false)) return Level::Notify;
      } else if (f == w.feq("?JobTo") && !AcceptingAll()) {
        if (!acceptJob("?JobTo", PRINTMOD.JobTo, false)) return Level::Notify;
      } else if (f == w.feq("?LookupJobFrom")) {
        acceptJob("?JobFrom", PRINTMOD.JobFrom, true);
      } else if (f == w.feq("?LookupJobTo")) {
        acceptJob("?JobTo", PRINTMOD.JobTo, true);
      } else if (f == w.feq("?Print")) {
        Update();
        // The window is hidden, not closed, because this handler still has to set the response
        // after the server returns.
        w[PROP::Hide] = true;
        // This value selects the reprint and is built from text so that its decimals are exact.
        // ReprintCustomerID and the PRINTMOD ranges then say which posted invoices to take.
        DECIMALVARIABLE = Decimal::fromText("90909.09");
        PRINTMOD.ReprintCustomerID = static_cast<ULong>(p.Customer);
        ARInvoiceServer();
        SetResponse(RequestCompleted);
        return Level::Notify;
      } else if (f == w.feq("?Cancel")) {
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void LimitPrintInvoices() {
  PrintLimitsWindow window;
  window();
}

void PrintInvoices() { LimitPrintInvoices(); }

void LimitReprintInvoices() {
  ReprintWindow window;
  window();
}

}  // namespace crv::ar
