// The line form of a trade invoice: its wiring here; the window and its layouts in
// updateardetail_layout.cpp, typing and look-ups in updateardetail_entry.cpp, OK and what is
// written with the line in updateardetail_save.cpp. The bundle window follows.
#include "invoices/updateardetail.h"

#include <string>

#include "frame/procedurewindow.h"
#include "invoices/updateardetail_form.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace lineform {

using namespace crv::ui;
using namespace crv::abc;

// Runs the entry form for one invoice line and the window that asks whether to break a bundled
// item into its components. The line form's constructor names its files and fields, SetUp() ties
// it to the ARDB record, PrimeFields() gives a new line its starting values from the open invoice,
// and CallProcedure() opens the look-up lists. Both windows leave their response in GLOBALRESPONSE
// and exchange the rest through the shared INVMOD, which callers must have filled beforehand.
void LineForm::operator()() {
  GLOBALRESPONSE = ThisWindow.Run();
  // LineSaved is settled once Run() has returned. INVMOD outlives the form, so the serial numbers
  // of a line that was not saved are cleared here and cannot turn up on the next one.
  if (!LineSaved) INVMOD.SerialNumbersText = "";
}

LineForm::ThisWindowClass::ThisWindowClass(LineForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARDetail"), p(proc) {
  relates({ARBATCH, ARCUST, ARDETB, ARDETAIL, GLMASTER, INBIN, INMASTERALIAS, INPURCH, INSERIAL, SYSTEMS});
  accesses({EQHEADER, JCHEADER, INMASTER, INPRICE, INLOC, ARINV, JCCOST, INITEM, ARINVB, NOTES, INASMBLY});
  helpTopic("html/AR_Invoices.htm#ar_ti_lidtab_insert_or_change_a_line_item_detail_screen");
  autoEntry({"?ARDB:BinID", "?ARDB:CostCode", "?ARDB:Description", "?ARDB:EquipmentID", "?ARDB:GLAccount",
             "?ARDB:IncomeAccount", "?ARDB:ItemID", "?InvItemID", "?ARDB:JobLocation", "?ARDB:LocationID",
             "?ARDB:TicketNumber", "?ARDB:UnitName"});
  spellWindow(808);
  fieldNavigation({"?OK"});
  wireEntry();
}

Level LineForm::ThisWindowClass::SetUp() {
  // A failed read is reported but does not stop the form from opening.
  if (const db::Read r = readCompanySettings(); r.failed()) MESSAGE(r.error + " Reading Systems");
  AddUpdateFile(Relate::get(ARDETB));
  // History holds earlier field values for recall while typing; the controls named below are the
  // ones that take part.
  AddHistoryFile(ARDB, History);
  for (const char* id : {"?ARDB:TextFlag", "?ARDB:Text", "?ARDB:ItemID", "?ARDB:EquipmentID", "?ARDB:EquipmentRental",
                         "?ARDB:RelieveInventory", "?ARDB:Description", "?ARDB:Quantity", "?ARDB:UnitName",
                         "?ARDB:UnitPrice", "?ARDB:Amount", "?ARDB:Date", "?ARDB:TicketNumber",
                         "?ARDB:JobLocation", "?ARDB:Taxable", "?ARDB:CostCodeBilling", "?ARDB:IncomeAccount",
                         "?ARDB:CostCode", "?ARDB:LocationID", "?ARDB:BinID", "?ARDB:GLAccount",
                         "?ARDB:SuppressPrint"})
    AddHistoryField(id);
  AddCompanionFile(INPURCH);
  OKControl = p.W().feq("?OK");
  CancelControl = p.W().feq("?Cancel");
  InsertMessage = "Adding a Line Item";
  ChangeMessage = "Changing a Line Item";
  ViewMessage = "View Record";
  DeleteMessage = "Update the ARDetail File";
  // Comes last because it works with the update file registered above. Any result other than
  // Benign is handed back as Notify.
  if (PrimeUpdate() != Level::Benign) return Level::Notify;
  return Level::Benign;
}

// Fills the record before handing over to the base class, so the base works on a line that already
// carries its invoice, sequence number and defaults.
void LineForm::ThisWindowClass::PrimeFields() {
  ARDB.Quantity = 1;
  // Starts at 1, so the line counts as abandoned unless something later resets the flag.
  INVMOD.LineAbandoned = 1;
  ARDB.IncomeAccount = ARIB.IncomeAccount;
  // The number is read here but not advanced.
  ARDB.SequenceNo = INVMOD.NextSequenceNo;
  // Any non-zero rate makes the line taxable: a rate of 8.25 gives 1, a rate of 0 gives 0.
  ARDB.Taxable = INVMOD.InvoiceTaxRate != 0 ? 1 : 0;
  ARDB.RelieveInventory = ARB.RelieveInventory;
  ARDB.InvoiceID = ARIB.InvoiceID;
  ProcedureWindow::PrimeFields();
}

// The numbers are a contract with the code that asks for a look-up, so renumbering a case would
// open the wrong list. 1 and 5 share a list, as do 4 and 8; an unknown number does nothing.
void LineForm::ThisWindowClass::CallProcedure(int number, Long) {
  switch (number) {
    case 1:
    case 5: openProcedure("BROWSEJCCOST"); break;
    case 2: openProcedure("BROWSEEQHEADER"); break;
    case 3: openProcedure("BROWSEINMASTER"); break;
    case 4:
    case 8: openProcedure("BROWSEGLMASTER"); break;
    case 6: openProcedure("BROWSEINLOC"); break;
    case 7: openProcedure("BROWSEINBINQ"); break;
    default: break;
  }
}

}  // namespace lineform

namespace {

using namespace crv::ui;
using namespace crv::abc;

// ---- the bundle window ------------------------------------------------------------------

class BundleWindow {
 public:
  // By the time this body runs the members below are already constructed, so the list, the prompt
  // and the window can be used here.
  BundleWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 170);
    w.string("?Intro",
             "You have selected a Bundled Item. If you proceed, the system will create one invoice line item for "
             "each of the bundle components listed below.")
        .at(8, 4, 284, 20);
    w.list("?List").at(8, 26, 284, 80).from(Components.source()).columns(Components.formats());
    w.string("?CountPrompt", CountPrompt, "@s80").at(8, 110, 200, 10);
    // Bound straight to INVMOD, which is how the count gets back to the caller.
    w.entry("?Count", INVMOD.BundleCount, "@n-15.2b").at(210, 110, 60, 10).right();
    w.string("?Question", "Would you like to create these line items now?").at(8, 128, 284, 10);
    w.button("?Yes", "&Yes").at(190, 148, 45, 14).def();
    w.button("?No", "&No").at(240, 148, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  QueueList<BundleComponentEntry> Components{
      *INVMOD.BundleComponents,
      {ar::Column(&BundleComponentEntry::ItemID, "Item ID", 60).pic("@s15"),
       ar::Column(&BundleComponentEntry::Description, "Description", 133).pic("@s50"),
       ar::Column(&BundleComponentEntry::Quantity, "Quantity", 60).right().pic("@n-15.2")}};
  Str<80> CountPrompt;
  // Has to stay declared above ThisWindow: members are constructed in order of declaration, and
  // ThisWindow hands this window to its base class.
  Window QuickWindow{"P928$WINDOW", "Insert All Component Items?"};

  struct ThisWindowClass : ProcedureWindow {
    BundleWindow& p;
    explicit ThisWindowClass(BundleWindow& proc) : ProcedureWindow(proc.QuickWindow, "GetPartsMessageAR"), p(proc) {
      accesses({INMASTER});
      fieldNavigation({"?Yes"});
      onAccepted("?Yes", [this] { return answer(true); });
      onAccepted("?No", [this] { return answer(false); });
    }
    // Sets the count to 1 on each opening, replacing whatever INVMOD held. The prompt takes its
    // item number from INM, which must still hold the bundle at this point.
    void Opened() override {
      p.CountPrompt = "Indicate how many Item " + INM.ItemID.clip() + " bundles are to be invoiced.";
      INVMOD.BundleCount = 1;
      DISPLAY();
    }
    // Update() comes first so that a count just typed is stored before the window closes. No
    // leaves BundleAnswer as it was, so a caller that reads it has to clear it beforehand.
    Level answer(bool yes) {
      Update();
      if (yes) INVMOD.BundleAnswer = 1;
      SetResponse(yes ? RequestCompleted : RequestCancelled);
      return Level::Notify;
    }
  } ThisWindow{*this};
};

}  // namespace

// A new form is built for each call, so LineSaved and the other members carry nothing over from
// the line before.
void UpdateARDetail() {
  lineform::LineForm form;
  form();
}

// Keeps the bundle's item number across the building of the window, which involves the item file,
// and puts it back before the window runs, because Opened() builds its prompt from it. Only ItemID
// is restored, not the other fields of INM.
void GetPartsMessageAR() {
  const std::string bundleId = INM.ItemID.clip();
  BundleWindow window;
  INM.ItemID = bundleId;
  window();
}

}  // namespace crv::ar
