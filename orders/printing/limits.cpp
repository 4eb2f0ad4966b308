// "Limits for Printing Sales Order Forms" and "Limits for Printing Pick Tickets": the one
// shared limits row of each kind, kept for every user, and its printing.
#include <string>

#include "frame/procedurewindow.h"
#include "orders/printing/printchoice.h"
#include "orders/printing/printprocs.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// Both limits windows in one class: `pick_` chooses the stored row, the titles, the third status
// box and the document printed. The controls are bound to the global ARL record, which readRow
// fills before the window opens and the Print button writes back to the table.
class LimitsWindow {
 public:
  explicit LimitsWindow(bool pick) : pick_(pick) {
    Window& w = QuickWindow;
    w.at(0, 0, 260, 200).icon("so.ico");
    w.check("?ARL:SelectedJobs", "Selected Orders", ARL.SelectedJobs).at(8, 6);
    w.group("?SOGroup", "Sales Order Numbers").at(8, 18, 244, 26);
    w.prompt("?ARL:RefFrom:Prompt", "From").at(16, 28);
    w.entry("?ARL:RefFrom", ARL.RefFrom, "@n_6b").at(40, 28, 50, 10);
    w.prompt("?ARL:RefTo:Prompt", "To").at(110, 28);
    w.entry("?ARL:RefTo", ARL.RefTo, "@n_6b").at(130, 28, 50, 10);
    w.check("?ARL:SelectedCustomers", "Selected Customers", ARL.SelectedCustomers).at(8, 50);
    w.group("?CustGroup", "Customers").at(8, 62, 244, 50);
    w.within(w.option("?ARL:CustomerType", "", ARL.CustomerType).at(16, 72, 200, 12), [&] {
      w.radio("?ARL:CustomerType:Radio1", "by Number", Value(std::string("N"))).at(16, 72);
      w.radio("?ARL:CustomerType:Radio2", "by Name", Value(std::string("A"))).at(80, 72);
    });
    // The number group and the name group below share one rectangle; states() shows one and hides
    // the other.
    w.group("?CustNumberGroup").at(16, 86, 230, 20);
    w.entry("?ARL:CustomerFrom", ARL.CustomerFrom, "@n_6b").at(40, 88, 50, 10);
    w.button("?CallLookup", "...").at(92, 88, 12, 10);
    w.entry("?ARL:CustomerTo", ARL.CustomerTo, "@n_6b").at(130, 88, 50, 10);
    w.button("?CallLookup:2", "...").at(182, 88, 12, 10);
    w.group("?CustNameGroup").at(16, 86, 230, 20);
    w.prompt("?ARL:NameFrom:Prompt", "From").at(16, 88);
    w.entry("?ARL:NameFrom", ARL.NameFrom, "@s50").at(40, 88, 80, 10);
    w.prompt("?ARL:NameTo:Prompt", "To").at(124, 88);
    w.entry("?ARL:NameTo", ARL.NameTo, "@s50").at(140, 88, 80, 10);
    w.group("?Group5", "Miscellaneous").at(8, 116, 244, 56);
    w.check("?ARL:PayStatusOpen", "Print for Open Orders", ARL.PayStatusOpen).at(16, 126);
    w.check("?ARL:PayStatusReady", "Print for Partially Fulfilled Orders", ARL.PayStatusReady).at(16, 138);
    // The third status box belongs to the kind: pick tickets use PayStatusAsOf, sales orders
    // PayStatusUnposted. The prompt below finishes the pick tickets' caption on a second line.
    if (pick)
      w.check("?ARL:PayStatusAsOf", "Include Orders for which Pick Tickets", ARL.PayStatusAsOf).at(16, 150);
    else
      w.check("?ARL:PayStatusUnposted", "Print for Filled Orders", ARL.PayStatusUnposted).at(16, 150);
    if (pick) w.prompt("?AsOfPrompt", "have already been printed").at(28, 160);
    w.button("?Print", "Print").at(160, 180, 40, 14).def();
    w.button("?Close", "Close").at(206, 180, 40, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // This text is also the key of the stored row. Changing it would make readRow miss the existing
  // row and add a new one with default limits.
  const char* kind() const { return pick_ ? "Print Pick Tickets" : "Print Sales Orders"; }
  // Enables and shows the controls to match ARL, so it has to run again after each change of
  // SelectedJobs, SelectedCustomers or CustomerType.
  void states() {
    Window& w = QuickWindow;
    for (const char* c : {"?SOGroup", "?ARL:RefFrom", "?ARL:RefTo"}) w[c].disable(ARL.SelectedJobs != 1);
    for (const char* c : {"?CustGroup", "?ARL:CustomerType", "?ARL:CustomerFrom", "?ARL:CustomerTo", "?CallLookup",
                          "?CallLookup:2", "?ARL:NameFrom", "?ARL:NameTo"})
      w[c].disable(ARL.SelectedCustomers != 1);
    // Anything but "A" counts as by number, so a new row, whose type is still blank, shows the
    // number range.
    const bool byName = ARL.CustomerType == "A";
    for (const char* c : {"?CustNameGroup", "?ARL:NameFrom:Prompt", "?ARL:NameFrom", "?ARL:NameTo:Prompt", "?ARL:NameTo"})
      w[c].hide(!byName);
    for (const char* c : {"?CustNumberGroup", "?ARL:CustomerFrom", "?CallLookup", "?ARL:CustomerTo", "?CallLookup:2"})
      w[c].hide(byName);
  }
  // A customer number that names no customer opens the customer list.
  void customerField(Long& field, const char* control, bool always) {
    // When a number was typed (`always` false), 0 is left alone and a number on file is accepted
    // without the list. The lookup buttons pass true and open the list in either case.
    if (!always && field == 0) return;
    const Long id = field;
    if (!always && db::exists(&ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; })) return;
    // ARC carries the number both ways: the typed one goes in before the list opens, and the
    // chosen one is read back only when the list was completed. On a cancel the typed number stays
    // and the control is selected again.
    ARC.CustomerID = field;
    GLOBALREQUEST = SelectRecord;
    abc::openProcedure("BrowseARCust");
    if (GLOBALRESPONSE == RequestCompleted) field = ARC.CustomerID;
    else SELECT(control);
    DISPLAY();
  }
  // Unlike customerField this checks nothing first: the list opens each time, and a cancel leaves
  // the name as it was.
  void customerName(Str<50>& field) {
    GLOBALREQUEST = SelectRecord;
    abc::openProcedure("BrowseARCust");
    if (GLOBALRESPONSE == RequestCompleted) field = ARC.CustomerName;
    DISPLAY();
  }
  // The one row of the kind, made the first time.
  void readRow() {
    CLEAR(ARL);
    const std::string k = kind();
    // The search compares the clipped Report with the whole text of the kind, so the other kind's
    // row does not match.
    const db::Read r = db::first(
        ARL, &ARLIMITS_Rec::KEYREPORT, [&](ARLIMITS_Rec& x) { x.Report = k; },
        [&](const ARLIMITS_Rec& x) { return x.Report.clip() == k; });
    if (r) return;
    // The record is cleared again so that nothing from the search gets into the new row. Open
    // orders are the one limit switched on at first; the others start blank or zero.
    CLEAR(ARL);
    ARL.Report = k;
    ARL.PayStatusOpen = 1;
    const db::Read a = db::add(ARL);
    if (a.failed()) MESSAGE(a.error + " Inserting ARLimits");
  }

  // The order of these members matters: QuickWindow's title depends on `pick_`, and ThisWindow's
  // constructor uses both.
  bool pick_;
  Window QuickWindow{pick_ ? "P230$WINDOW" : "P164$WINDOW",
                     pick_ ? "Limits for Printing Pick Tickets" : "Limits for Printing Sales Order Forms"};

  struct ThisWindowClass : ProcedureWindow {
    LimitsWindow& p;
    // Runs before the body of LimitsWindow's constructor has added the controls, so they can only
    // be named here, not used.
    explicit ThisWindowClass(LimitsWindow& proc)
        : ProcedureWindow(proc.QuickWindow, proc.pick_ ? "LimitPrintPickTicket" : "LimitPrintOrder"), p(proc) {
      relates({ARCUST, ARLIMITS, ORHEADER});
      autoEntry({"?ARL:NameFrom", "?ARL:NameTo"});
    }
    Level SetUp() override {
      // The row has to be in ARL before Opened calls states(), which reads it.
      p.readRow();
      onAccepted("?ARL:SelectedJobs", [this] { p.states(); });
      onAccepted("?ARL:SelectedCustomers", [this] { p.states(); });
      onAccepted("?ARL:CustomerType", [this] { p.states(); });
      onAccepted("?ARL:CustomerFrom", [this] {
        // While the window accepts all its controls in one pass, a wrong number does not open the
        // customer list.
        if (!AcceptingAll()) p.customerField(ARL.CustomerFrom, "?ARL:CustomerFrom", false);
      });
      onAccepted("?ARL:CustomerTo", [this] {
        if (!AcceptingAll()) p.customerField(ARL.CustomerTo, "?ARL:CustomerTo", false);
      });
      // The order limits' buttons pick the name end of the range first, then the number end.
      onAccepted("?CallLookup", [this] {
        Update();
        if (!p.pick_) p.customerName(ARL.NameFrom);
        p.customerField(ARL.CustomerFrom, "?ARL:CustomerFrom", true);
      });
      onAccepted("?CallLookup:2", [this] {
        Update();
        if (!p.pick_) p.customerName(ARL.NameTo);
        p.customerField(ARL.CustomerTo, "?ARL:CustomerTo", true);
      });
      onAccepted("?Print", [this] {
        Update();
        // ARL is copied after Update, and the copy replaces the stored record found by its
        // LimitID. This happens before printChosen, so whatever reads the row by its id finds the
        // limits just entered.
        const ARLIMITS_Rec row = ARL;
        const Long id = row.LimitID;
        db::update(&ARLIMITS_Rec::KEYLIMITID, [id](ARLIMITS_Rec& k) { k.LimitID = id; }, [&row](ARLIMITS_Rec& r) {
          r = row;
          return true;
        });
        // The row's id is passed on as text in a global, 12 as "12", and has to be set before
        // printChosen is called.
        ReportFilter = std::to_string(id);
        DECIMALVARIABLE = Decimal(0);
        orderprint::printChosen(p.pick_ ? orderprint::Doc::PickTicket : orderprint::Doc::Order);
        SetResponse(RequestCompleted);
      });
      // Writes nothing to the row; storing the limits is left to the Print button.
      onAccepted("?Close", [this] { SetResponse(RequestCancelled); });
      return Level::Benign;
    }
    void Opened() override { p.states(); }
  } ThisWindow{*this};
};

}  // namespace

void LimitPrintOrder() {
  LimitsWindow w(false);
  w();
}

// Each call builds a window of its own; true selects the "Print Pick Tickets" row, and the answer
// is left in GLOBALRESPONSE.
void LimitPrintPickTicket() {
  LimitsWindow w(true);
  w();
}

}  // namespace crv::ar
