// The customer form's buttons: the History sub-tabs and their views, e-mail, statement,
// map, envelope, notes print, help, and the attachments tab (frame/attachmentstab.h).
#include <algorithm>
#include <string>
#include <vector>

#include "customers/updatearcust_form.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

// ---- the History tab ---------------------------------------------------------------------------------

void CustomerForm::HistoryTabChanged() {
  // The open and all-invoices tabs share one list, ?Browse:4, so the list, its send button and its
  // totals show on both. The icon, legend and totals prompt also serve the receipts, hence the
  // second test. The switch then names the view button after what ViewHighlighted would open on
  // that tab.
  Window& w = W;
  const int tab = CurrentHistoryTab();
  const bool invoices = tab == HistOpen || tab == HistAll;
  for (const char* id : {"?Browse:4", "?SendInvoices", "?InvoiceTotal", "?OpenTotal"}) w[id].hide(!invoices);
  const bool legend = invoices || tab == HistReceipts;
  for (const char* id : {"?VoidIcon", "?VoidLegend", "?TotalsPrompt"}) w[id].hide(!legend);
  w["?Browse:5"].hide(tab != HistReceipts);
  switch (tab) {
    case HistReceipts:
      w["?VIEWINVOICE"].text("&View Highlighted Receipt");
      break;
    case HistOrders: {
      // The system record may carry its own name for sales orders, which then ends the button's
      // text; a blank one falls back to "Sales Order".
      std::string name = SYS.SalesOrderName.clip();
      if (name.empty()) name = "Sales Order";
      w["?VIEWINVOICE"].text("&View Highlighted " + name);
      break;
    }
    case HistQuotes:
      w["?VIEWINVOICE"].text("&View Highlighted Price Quote");
      break;
    default: {
      w["?VIEWINVOICE"].text("&View Highlighted Invoice");
      // Since one list serves two tabs, its rows have to be loaded again on each change between
      // them. The buffer is cleared first and filled last from the row then highlighted, so it
      // does not keep an invoice from the other tab.
      db::CLEAR(ARI1);
      BRW4.ResetSort(true);
      if (BRW4.Records() > 0) w["?Browse:4"].setSelected(1);
      BRW4.UpdateBuffer();
      break;
    }
  }
}

void CustomerForm::ViewHighlighted() {
  // Each case leaves before setting GLOBALREQUEST when no row is highlighted or its record cannot
  // be read, so the early returns leave no request behind.
  switch (CurrentHistoryTab()) {
    case HistReceipts:
      if (BRW5.CurrentChoice() == 0 || BRW5.UpdateViewRecord() != Level::Benign) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("OVVIEWARRCPT");
      break;
    case HistOrders:
      if (BRW6.CurrentChoice() == 0 || BRW6.UpdateViewRecord() != Level::Benign) return;
      GLOBALREQUEST = ViewRecord;
      openProcedure("UpdateOrder");
      break;
    case HistQuotes:
      if (BRW7.CurrentChoice() == 0 || BRW7.UpdateViewRecord() != Level::Benign) return;
      GLOBALREQUEST = ViewRecord;
      openProcedure("UpdateQuote");
      break;
    default: {
      if (BRW4.CurrentChoice() == 0) return;
      // The number is noted before UpdateViewRecord, while ARI still holds the earlier invoice; 0
      // means there is none to bring back.
      const Long earlier = ARI.InvoiceID;
      if (BRW4.UpdateViewRecord() != Level::Benign) return;
      // The viewer reads the invoice from the ARI buffer; the one there before comes back after.
      auto readInvoice = [](Long id) {
        const db::Read r = db::find(ARI, &ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; });
        if (r.failed()) MESSAGE(r.error + " Reading ARInv");
        return static_cast<bool>(r);
      };
      if (!readInvoice(ARI1.InvoiceID)) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("OVVIEWARINV");
      if (earlier != 0) readInvoice(earlier);
      break;
    }
  }
  // A viewer that is not there must not leave its request to the next procedure called.
  GLOBALREQUEST = 0;
}

// ---- the buttons that reach other procedures --------------------------------------------------------

void CustomerForm::SendEmail() { sendEmailTo(ARC.Contact.view(), ARC.Email.view()); }

void CustomerForm::PrintStatement() {
  // Update brings what is on the screen into ARC first. The report gets its input through globals:
  // DECIMALVARIABLE carries the customer number and is zeroed after the call, and ReportFilter
  // carries the format's number as text, or stays empty when no format was read.
  ThisWindow.Update();
  DECIMALVARIABLE = ARC.CustomerID;
  std::string limit;
  // The first saved format, when there is one.
  ARLIMITS_Rec first;
  // The empty key setter and the test that accepts each record make this the first record in
  // KEYLIMITID order.
  const db::Read r =
      db::first(first, &ARLIMITS_Rec::KEYLIMITID, [](ARLIMITS_Rec&) {}, [](const ARLIMITS_Rec&) { return true; });
  if (r.failed()) MESSAGE(r.error + " Reading ARLimits");
  if (r) limit = std::to_string(first.LimitID);
  ReportFilter = limit;
  openProcedure("PrintARStatementServer");
  DECIMALVARIABLE = 0;
  // A preview setting left at 0 is put back to 1 once the statement call returns.
  if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
}

void CustomerForm::MapAddress() {
  // A blank address opens no map, but the focus goes to the address field either way.
  if (!ARC.Address.blank()) {
    JOBFIELD = "Customer";
    DISPLAYMAP();
  }
  W.select("?ARC:Address");
}

void CustomerForm::PrintEnvelope() {
  ThisWindow.Update();
  // The table name is padded to ten characters and the number follows it, so customer 125 gives
  // "ARCust", four blanks, then "125". Keep the padding if the text is changed.
  ReportFilter = "ARCust    " + std::to_string(ARC.CustomerID);
  openProcedure("BROWSEENVELOPE");
}

void CustomerForm::PrintNotes() {
  ThisWindow.Update();
  JOBFIELD = "Customer";
  ReportFilter = std::to_string(ARC.CustomerID);
  openProcedure("LIMITPRINTNOTES");
}

void CustomerForm::ToggleEditPrompts() {
  ShowLabels();
  ThisWindow.Reset(false);
  // EditPrompts decides where typing goes on: the first label while labels are being edited,
  // otherwise the first user-defined value.
  W.select(EditPrompts ? "?USD:U1" : "?ARC:UD1");
}

void CustomerForm::ShowHelp() {
  // One section per tab, by what the tab holds: the terms share the miscellaneous section,
  // and the attachments, which have none, get the form's topic rather than whichever topic
  // an earlier press left behind.
  static const char* const topics[kSteps + 1] = {"",
                                                 "html/AR_Customers.htm#ar_customer_general_information",
                                                 "html/AR_Customers.htm#ar_terms_and_miscellaneous_tab",
                                                 "html/AR_Customers.htm#ar_terms_and_miscellaneous_tab",
                                                 "html/AR_Customers.htm#ar_user_defined_tab",
                                                 "html/AR_Customers.htm#ar_invoice_history_tab",
                                                 "html/AR_Customers.htm#ar_cust_ship_to_tab",
                                                 kFormHelpTopic};
  // Tabs count from 1, so slot 0 of the table is a filler and the tab number is the index.
  // CurrentTab gives 0 when the tab sheet is not found, and then the topic is left as it was.
  const int tab = CurrentTab();
  if (tab >= TabGeneral && tab <= kSteps) ThisWindow.Help.SetTopic(topics[tab]);
  ThisWindow.Help.ShowTopic();
}

// ---- attachments -------------------------------------------------------------------------------------

void CustomerForm::InsertAttachments(const std::vector<std::string>* dropped) {
  // The button passes a null list and a drop passes its file names. A drop counts while the wizard
  // is on the attachments tab; elsewhere it is ignored. Nothing is added when the customer is
  // merely viewed.
  if (ForRequest(ViewRecord)) return;
  if (dropped) {
    if (Wizard.Current() != TabAttachments) return;
  }
  Attachments.Insert(W, BRW9, ARC.CustomerID,
                     "Customer (" + std::to_string(ARC.CustomerID) + ") " + ARC.CustomerName.clip(), dropped);
}

void CustomerForm::DeleteAttachment() {
  if (ForRequest(ViewRecord)) return;
  Attachments.DeleteHighlighted(W, BRW9);
}

void CustomerForm::ShowAttachmentPreview() { Attachments.ShowPreview(W, BRW9); }

}  // namespace crv::ar::custform
