/*
 * Shows the unposted invoices of one batch by record number and opens the highlighted one for a
 * change. EditByRef builds the list and runs it; SetUp filters it to the batch that the ARB buffer
 * holds at that moment, so the caller has to load that buffer first. A change goes through Ask,
 * which marks the request, to CallProcedure, which picks the entry form by the invoice type.
 */
#include "invoices/editbyref.h"

#include <string>

#include "frame/browselist.h"
#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/locators.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

class RecordNumberList {
 public:
  RecordNumberList() : View1(ARINVB) {
    // Neither this field nor Type is a column, but the filter tests BatchNo and CallProcedure
    // chooses the form by Type, so both have to come along with the row.
    List1.carries(ARIB.BatchNo);
    List1.carries(ARIB.Type);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 250, 200).resizable();
    w.entry("?Locator", Locator, "@s20").at(4, 4, 80, 11);
    w.list("?Browse:1").at(4, 18, 242, 150).imm().from(List1.source()).columns(List1.formats());
    w.button("?Change", "&Change").at(150, 178, 45, 14);
    w.button("?Close", "Close").at(200, 178, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BrowseList List1{"?Browse:1",
                   {
                       Column(ARIB.InvoiceID, "Record #", 47).right().pic("@n_9"),
                       Column(ARIB.CustomerID, "Customer ID", 46).right().pic("@n_5"),
                       Column(ARIB.InvoiceNo, "Invoice Number", 61).pic("@s30"),
                       Column(ARIB.Amount, "Amount", 60).right().pic("@n-15.2"),
                   }};
  db::View View1;
  Str<20> Locator;
  // Bound by name into the filter, so it is a member and lives as long as the browse that
  // evaluates it.
  Str<10> Batch;
  Window QuickWindow{"P890$QUICKWINDOW", "Edit Invoices by Record Number"};
  IncrementalLocatorClass Locator1;

  struct BRW1Class : BrowseClass {
    RecordNumberList& p;
    explicit BRW1Class(RecordNumberList& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    // Sets ReportFilter for changes alone, ahead of the base method that leads on to
    // CallProcedure, so it is in place when the form opens.
    Level Ask(Long request) override {
      if (request == ChangeRecord) ReportFilter = "Invoice Entry";
      return BrowseClass::Ask(request);
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    RecordNumberList& p;
    explicit ThisWindowClass(RecordNumberList& proc) : ProcedureWindow(proc.QuickWindow, "EditByRef"), p(proc) {
      relates({ARBATCH, ARCUST, ARINV, ARINVB});
      helpTopic("EditByRef");
      autoEntry({"?Locator"});
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARINVB));
      p.List1.bind(b);
      b.AddSortOrder(ARIB.KEYINVOICEID);
      p.Locator1.Init("?Locator", p.Locator);
      b.AddLocator(p.Locator1);
      p.Batch = std::to_string(ARB.BatchID);
      // The filter text names EditBatch, so the name is bound before SetFilter uses it. The number
      // was turned into text because BatchNo holds it as text.
      BIND("EditBatch", p.Batch);
      b.SetFilter("(ARIB:BatchNo=EditBatch)");
      // Opened for viewing, the browse gets no change control, so the button starts no change.
      if (Request != ViewRecord) b.ChangeControl = p.QuickWindow.feq("?Change");
      b.AskProcedure = 1;
      ownList(b, p.List1, &p.Locator1);
      return Level::Benign;
    }
    void Opened() override { Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow); }
    Level TakeSelected() override {
      // The digits are typed with the list focused.
      if (SELECTED() == p.QuickWindow.feq("?Locator")) SELECT("?Browse:1");
      return ProcedureWindow::TakeSelected();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close")) {
        SetResponse(Request == SelectRecord ? RequestCancelled : RequestCompleted);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    // Types 0, 1 and 4 open UpdateARInv, 2 and 3 open UpdateARBill. Another type, such as 5, opens
    // no form and answers cancelled, so it does not pass for a finished change.
    void CallProcedure(int number, Long) override {
      if (number != 1) return;
      INVMOD.InvoiceType = ARIB.Type;
      if (ARIB.Type < 2 || ARIB.Type == 4) {
        openProcedure("UpdateARInv");
      } else if (ARIB.Type == 2 || ARIB.Type == 3) {
        openProcedure("UpdateARBill");
      } else {
        GLOBALRESPONSE = RequestCancelled;
      }
    }
  } ThisWindow{*this};
};

}  // namespace

void EditByRef() {
  RecordNumberList list;
  list();
}

}  // namespace crv::ar
