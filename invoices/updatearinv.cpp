// The trade invoice form: its wiring here; the window and what it shows in
// updatearinv_layout.cpp, typing and look-ups in updatearinv_entry.cpp, the line list in
// updatearinv_lines.cpp, OK and what is written with the invoice in updatearinv_save.cpp.
#include "invoices/updatearinv.h"

#include <string>
#include <utility>

#include "frame/formhelpers.h"
#include "invoices/updatearinv_form.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/abc/unsaved.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"

namespace crv::ar {

namespace invoiceform {

bool companySettings() {
  const db::Read r = readCompanySettings();
  if (r.failed()) MESSAGE(r.error + " Reading Systems");
  return static_cast<bool>(r);
}

InvoiceForm::InvoiceForm() : LineView(ARDETB), Handed(std::exchange(handedInvoice, nullptr)) {
  LineRows.carries(ARDB.DetailID).carries(ARDB.TextFlag);
  if (Handed) {
    for (const ARDETB_Rec& l : Handed->lines) {
      HeldLines.buffer() = l;
      HeldLines.ADD();
    }
  }
  build();
}

InvoiceForm::ThisWindowClass::ThisWindowClass(InvoiceForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARInv"), p(proc) {
  relates({APVENDOR, ARBATCH, ARDETB, ARDETAIL, ARINVC, ARTCODE, ARTITEM, CSAUTHB, GLMASTER, INITEM, INPURCH,
           IMAGES, ORHEADER, PRSTATE, SYSTEMS, USERFILE, USERLOG});
  accesses({ARINV, JCHEADER, ARCUST, ARSHIPTO, NOTES, INMASTER});
  helpTopic("html/AR_Invoices.htm#ar_trade_invoice_screen");
  autoEntry({"?ARIB:ARAccount", "?ARIB:CheckNo", "?ARIB:CheckingAccount", "?ARIB:DepositRef",
             "?ARIB:Description", "?ARIB:DiscTerms", "?ARIB:IncomeAccount", "?ARIB:InvoiceNo", "?ARIB:JobID",
             "?ARIB:PurchaseOrderID", "?ARIB:SalesRep", "?ARIB:ShipToName", "?ARIB:ShipToAddress1",
             "?ARIB:ShipToAddress2", "?ARIB:ShipToCity", "?ARIB:ShipToState", "?ARIB:ShipToZip", "?ARIB:ShipVia",
             "?ARIB:TaxCode", "?ARIB:Terms", "?ARIB:WorkOrder", "?EnteredCustomer"});
  wireEntry();
}

Level InvoiceForm::ThisWindowClass::SetUp() {
  DECIMALVARIABLE = 0;
  ReportFilter = "";
  AddUpdateFile(Relate::get(ARINVB));
  AddCompanionFile(ARDETB);
  AddCompanionFile(INITEM);
  AddCompanionFile(INMASTER);
  AddCompanionFile(SYSTEMS);
  AddHistoryFile(ARIB, p.History);
  for (const char* id : {"?ARIB:Terms", "?ARIB:WorkOrder", "?ARIB:InvoiceNo", "?ARIB:PurchaseOrderID",
                         "?ARIB:SalesRep", "?ARIB:JobID", "?ARIB:IncomeAccount", "?ARIB:ARAccount",
                         "?ARIB:InvoiceDate", "?ARIB:DueDate", "?ARIB:Description", "?ARIB:TaxCode",
                         "?ARIB:Freight", "?ARIB:MiscCharge", "?ARIB:Memo"})
    AddHistoryField(id);
  // Ctrl+' also for the fields of the tabs and the pre-paid header.
  for (const char* id : {"?ARIB:Prepaid", "?ARIB:PaidDate", "?ARIB:CheckNo", "?ARIB:CheckingAccount",
                         "?ARIB:DepositRef", "?ARIB:DiscTerms", "?ARIB:DiscountRate", "?ARIB:RetentionRate",
                         "?ARIB:Discount", "?ARIB:DiscountExpires", "?ARIB:Retention", "?ARIB:ShipVia",
                         "?ARIB:FOB", "?ARIB:ShipToJob", "?ARIB:ShipToVendor", "?ARIB:ShipToCustomer",
                         "?ARIB:ShipToName", "?ARIB:ShipToAddress1", "?ARIB:ShipToAddress2", "?ARIB:ShipToCity",
                         "?ARIB:ShipToState", "?ARIB:ShipToZip", "?ARIB:CommissionableAmount",
                         "?ARIB:Commissionable"})
    AddHistoryField(id);
  OKControl = p.QuickWindow.feq("?OK");
  CancelControl = p.QuickWindow.feq("?Cancel");
  const std::string batch = " in Batch (" + std::to_string(ARB.BatchID) + ") " + ARB.Description.clip();
  InsertMessage = "Adding a Trade Invoice" + batch;
  ChangeMessage = "Changing a Trade Invoice" + batch;
  ViewMessage = "Viewing a Trade Invoice" + batch;
  if (Request != ViewRecord && ARB.ReInsert == 1 && !p.Handed) InsertAction = InsertMode::Batch;
  if (p.Handed) {
    for (const db::File* f : p.Handed->tables) AddCompanionFile(*f);
    if (Request != InsertRecord) p.Handed = nullptr;
  }
  if (PrimeUpdate() != Level::Benign) return Level::Notify;
  abc::WatchChanges(*this, [this] { return p.linesChanged(); });
  p.Snapshot.invoice = ARIB.InvoiceID;
  if (Request != InsertRecord) p.Snapshot.lines = readLines(ARIB.InvoiceID);
  if (p.Handed) {
    // The held lines are the list; nothing of the table's lines is shown or entered.
    p.QuickWindow["?Browse:1"].from(p.HeldRows.source());
    p.Tabs.SetUp(*this, Request, {11, 12, 13});
    return Level::Benign;
  }
  BrowseClass& b = p.BRW1;
  b.Init("?Browse:1", p.LineRows.source(), p.LineView, *this, Relate::get(ARDETB));
  p.LineRows.bind(b);
  b.AddSortOrder(ARDB.KEYINVOICEID);
  b.AddRange(ARDB.InvoiceID, ARIB.InvoiceID);
  b.AskProcedure = 10;
  if (Request != ViewRecord) {
    Window& w = p.QuickWindow;
    b.InsertControl = w.feq("?LineInsert");
    b.ChangeControl = w.feq("?LineChange");
    b.DeleteControl = w.feq("?LineDelete");
  }
  ownList(b, p.LineRows);
  p.Tabs.SetUp(*this, Request, {11, 12, 13});
  return Level::Benign;
}

void InvoiceForm::ThisWindowClass::PrimeFields() {
  // Every invoice primed here belongs to the batch the caption names: the one the list primed
  // the first invoice with (the batch in the caption when it primed none).
  if (!p.PrimedBatch)
    p.PrimedBatch = !ARIB.BatchNo.blank() ? ARIB.BatchNo.clip() : ARB.BatchID ? std::to_string(ARB.BatchID) : "";
  ARIB.BatchNo = *p.PrimedBatch;
  ARIB.Type = 0;
  ARIB.DiscountExpires = TODAY();
  ARIB.InvoiceDate = TODAY();
  ARIB.DueDate = 0;
  primeNoCustomerOrJob();
  p.EnteredCustomer = "";
  p.LocalCustomerName = "";
  p.CityStateZip = "";
  p.NetInvoiceAmount = 0;
  p.TotalTax = 0;
  p.TotalTaxRate = 0;
  const bool sys = companySettings();
  if (sys) ARIB.Memo = SYS.DefaultInvoiceMemo;
  if (!INVMOD.TMBillingJobID.blank()) {
    if (INVMOD.TMBillingStage != 0) {
      INVMOD.TMBillingStage = 2;
      INVMOD.TMBillingCloseForm = 1;
    } else {
      INVMOD.TMBillingStage = 1;
      p.TMBatchNo = ARIB.BatchNo.clip();
      ARIB.JobID = INVMOD.TMBillingJobID;
      JCH.JobID = INVMOD.TMBillingJobID;
      if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) {
        ARIB.IncomeAccount = JCH.IncomeControl;
        if (JCH.CustomerID != 0 && p.readCustomer(JCH.CustomerID)) ARIB.CustomerID = ARC.CustomerID;
        // What is left to bill goes on as the invoice's one line, under the job's income
        // account; the line hangs off the new invoice's number, so a cancelled invoice
        // takes it along. A job that cannot be read gets no line: its account is unknown.
        if (!Decimal(INVMOD.TMBillingAmount).isZero()) {
          CLEAR(ARDB);
          ARDB.InvoiceID = ARIB.InvoiceID;
          ARDB.SequenceNo = 1;
          ARDB.ItemID = "BILL";
          ARDB.Description = "T&M Billing";
          ARDB.Quantity = Decimal(1);
          ARDB.UnitPrice = Decimal(INVMOD.TMBillingAmount);
          ARDB.Amount = Decimal(INVMOD.TMBillingAmount);
          ARDB.Taxable = 1;
          ARDB.GLAccount = JCH.IncomeControl;
          ARDB.IncomeAccount = JCH.IncomeControl;
          if (!ADD(ARDETB)) MESSAGE(ERROR() + " Inserting ARDetB");
        }
        // The customer and the job bring what they bring when the clerk enters them (terms,
        // due date, tax code, sales rep …), once the line is in for the tax to fall on.
        if (ARIB.CustomerID != 0) p.customerChosen();
        p.jobDefaults();
        p.recompute();
      }
    }
  }
  if (sys) {
    p.AssignedNumber = SYS.AutoNumberARInvoices ? SYS.NextARInvoice : 0;
    ARIB.InvoiceNo = p.AssignedNumber ? std::to_string(p.AssignedNumber) : std::string();
    if (ARIB.JobID.blank()) ARIB.IncomeAccount = SYS.DefaultIncomeAccount;
    ARIB.CheckingAccount = SYS.DefaultCashAccount;
    ARIB.ARAccount = !ARB.ARAccount.blank() ? ARB.ARAccount.clip() : SYS.DefaultARAccount.clip();
  }
  ProcedureWindow::PrimeFields();
  if (p.Handed) {
    // The caller's header, under the id and the number this form took for it.
    const Long id = ARIB.InvoiceID;
    const std::string number = ARIB.InvoiceNo.clip();
    ARIB = p.Handed->header;
    ARIB.InvoiceID = id;
    ARIB.InvoiceNo = number;
    if (p.readCustomer(ARIB.CustomerID)) {
      p.EnteredCustomer = std::to_string(ARC.CustomerID);
      p.LocalCustomerName = ARC.CustomerName;
    } else {
      p.LocalCustomerName = p.Handed->customerToMake;
    }
  }
  p.Snapshot.invoice = ARIB.InvoiceID;
  p.CardSaved = false;
  if (p.QuickWindow.isOpen()) p.Card.NewInvoice(p.QuickWindow);
}

void InvoiceForm::ThisWindowClass::Reset(bool force) {
  ProcedureWindow::Reset(force);
  if (!AcceptingAll() && p.QuickWindow.isOpen() && Request != ViewRecord) p.recompute();
  if (!AcceptingAll() && p.QuickWindow.isOpen()) p.tabMarks();
}

Level InvoiceForm::ThisWindowClass::TakeEvent() {
  const Level rv = ProcedureWindow::TakeEvent();
  p.Tabs.AfterEvent(p.QuickWindow);
  // A time-and-material invoice is one invoice: the next one a repeating batch primed after
  // it closes the form (its empty record is given up on the way out).
  if (INVMOD.TMBillingCloseForm == 1) {
    INVMOD.TMBillingCloseForm = 0;
    POST(EVENT::CloseWindow);
  }
  return rv;
}

Level InvoiceForm::ThisWindowClass::TakeWindowEvent() {
  const EventInfo& ev = p.QuickWindow.event();
  if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert) return p.insertKey(), Level::Notify;
  return ProcedureWindow::TakeWindowEvent();
}

Level InvoiceForm::ThisWindowClass::Kill() {
  p.Wizard.Closing();
  p.Tabs.Closing();
  if (Response != RequestCompleted && OriginalRequest == ChangeRecord) p.restoreLines();
  if (Response != RequestCompleted) p.Tabs.UndoRewrites();
  const Level rv = ProcedureWindow::Kill();
  TEST = 0;
  if (rv == Level::Benign && INVMOD.TMBillingStage == 2) {
    INVMOD.TMBillingStage = 0;
    MESSAGE("The invoice you just entered has been placed in |Accounts Receivable Invoice Batch number " + p.TMBatchNo +
                " (" + INVMOD.TMBillingText.clip() + ").||You may now go to the Accounts Receivable Invoices |" +
                "menu option to edit, proof list, and post this batch |of invoices.",
            "Invoice Processing Reminder", ICON::Information);
  }
  return rv;
}

void InvoiceForm::ThisWindowClass::CallProcedure(int number, Long) {
  switch (number) {
    case 1:
    case 8: openProcedure("BrowseARCust"); break;
    case 2:
    case 6: openProcedure("BROWSEJCHEADER"); break;
    case 3:
    case 4:
    case 5: openProcedure("BROWSEGLMASTER"); break;
    case 7: openProcedure("BROWSEAPVENDOR"); break;
    case 9: openProcedure("BROWSETAXCODES"); break;
    case 10:
      // New lines are taxable when the invoice carries a tax rate.
      INVMOD.InvoiceTaxRate = p.TotalTaxRate;
      openProcedure("UpdateARDetail");
      break;
    case 11: DECIMALVARIABLE = 0; openProcedure("UpdateARInvC"); break;
    case 12: openProcedure("UPDATEIMAGES"); break;
    case 13: openProcedure("UPDATENOTES"); break;
    case 14: openProcedure("BrowseARShipTo"); break;
    default: break;
  }
}

}  // namespace invoiceform

void UpdateARInv() {
  invoiceform::InvoiceForm form;
  form();
}

}  // namespace crv::ar
