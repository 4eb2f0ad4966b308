// The line form's window and the layouts it takes for a text, item, inventory or rental line.
#include "invoices/updateardetail_form.h"

#include <string>
#include <string_view>

#include "platform/abc/exports.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar::lineform {

using namespace crv::ui;
using namespace crv::abc;

// Builds the line window once with the controls of every kind of line, then shows, hides or
// disables them to suit the line at hand. The controls are bound straight to ARDB fields, and
// their string ids are what the show methods and the entry handlers use. Opened picks a layout
// from the line's switches when the form opens, and the entry handlers call the same layouts when
// a switch changes. The rental and inventory layouts also reset ARDB fields that their kind of
// line cannot have, so calling one changes the record as well as the screen. Rules that depend on
// the invoice are applied after the layout, as they override it.
LineForm::LineForm() {
  Window& w = QuickWindow;
  w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 372, 262);
  w.check("?ARDB:TextFlag", "&Text Line Item", ARDB.TextFlag).at(8, 4);
  w.prompt("?ARDB:Text:Prompt", "Text").at(8, 20);
  w.textBox("?ARDB:Text", ARDB.Text).at(48, 20, 300, 80).tip("Text to be Displayed on Invoice");
  w.button("?LookupText", "...").at(352, 20, 12, 12);
  Control& g = w.group("?Group:Line").at(4, 16, 364, 220);
  w.within(g, [&] {
    w.prompt("?ItemPrompt", "Item ID").at(8, 20);
    w.entry("?ARDB:ItemID", ARDB.ItemID, "@s15").at(70, 20, 70, 10).upr();
    w.button("?LookupItem", "...").at(142, 20, 12, 10);
    // Sits on the same spot as "?ARDB:ItemID" and edits the same field. The layouts show one of
    // the two, and which one is accepted decides whether the plain or the inventory rules run.
    w.entry("?InvItemID", ARDB.ItemID, "@s15").at(70, 20, 70, 10).upr();
    w.button("?LookupInvItem", "...").at(142, 20, 12, 10);
    w.prompt("?EquipPrompt", "Equipment ID").at(8, 34);
    w.entry("?ARDB:EquipmentID", ARDB.EquipmentID, "@s10").at(70, 34, 60, 10).upr().tip("Equipment ID Number");
    w.button("?LookupEquipment", "...").at(132, 34, 12, 10);
    w.check("?ARDB:EquipmentRental", "&Equipment Rental", ARDB.EquipmentRental).at(180, 20);
    w.check("?ARDB:RelieveInventory", "&Relieve Inventory", ARDB.RelieveInventory).at(260, 20);
    w.prompt("?Description:Prompt", "Description").at(8, 48);
    w.entry("?ARDB:Description", ARDB.Description, "@s150").at(70, 48, 280, 10);
    w.prompt("?Quantity:Prompt", "Quantity").at(8, 62);
    w.entry("?ARDB:Quantity", ARDB.Quantity, "@n-13.2").at(70, 62, 60, 10).right();
    w.prompt("?UnitName:Prompt", "Unit Name").at(140, 62);
    w.entry("?ARDB:UnitName", ARDB.UnitName, "@s8").at(190, 62, 40, 10);
    w.prompt("?UnitPrice:Prompt", "Unit Price").at(8, 76);
    w.entry("?ARDB:UnitPrice", ARDB.UnitPrice, "@n-19.4").at(70, 76, 70, 10).right();
    w.prompt("?Amount:Prompt", "Total Amount").at(8, 90);
    w.entry("?ARDB:Amount", ARDB.Amount, "@n-15.2").at(70, 90, 70, 10).right();
    w.prompt("?Date:Prompt", "Date").at(180, 76);
    w.entry("?ARDB:Date", ARDB.Date, "@d2b").at(220, 76, 50, 10);
    w.button("?Calendar", "...").at(272, 76, 12, 10);
    w.prompt("?Ticket:Prompt", "Ticket").at(180, 90);
    w.entry("?ARDB:TicketNumber", ARDB.TicketNumber, "@s10").at(220, 90, 50, 10);
    w.prompt("?JobLocation:Prompt", "Location").at(180, 104);
    w.entry("?ARDB:JobLocation", ARDB.JobLocation, "@s20").at(220, 104, 90, 10);
    w.check("?ARDB:Taxable", "Taxable", ARDB.Taxable).at(8, 106);
    w.check("?ARDB:CostCodeBilling", "Bill Cost Code", ARDB.CostCodeBilling).at(70, 106);
    w.prompt("?Income:Prompt", "Income Acct.").at(8, 120);
    w.entry("?ARDB:IncomeAccount", ARDB.IncomeAccount, "@s12").at(70, 120, 60, 10);
    w.button("?LookupIncome", "...").at(132, 120, 12, 10);
    w.string("?AccountDesc", AccountDesc, "@s30").at(150, 121, 91, 10);
    w.prompt("?CostCode:Prompt", "Cost Code").at(8, 134);
    w.entry("?ARDB:CostCode", ARDB.CostCode, "@s14").at(70, 134, 70, 10).upr();
    w.button("?LookupCostCode", "...").at(142, 134, 12, 10);
    Control& inv = w.group("?Group:Inventory", "Inventory").at(8, 148, 350, 60);
    w.within(inv, [&] {
      w.prompt("?Location:Prompt", "Location").at(12, 158);
      w.entry("?ARDB:LocationID", ARDB.LocationID, "@s10").at(52, 158, 50, 10).upr();
      w.button("?LookupLocation", "...").at(104, 158, 12, 10);
      w.prompt("?Area:Prompt", "Area").at(12, 172);
      w.entry("?ARDB:BinID", ARDB.BinID, "@s10").at(52, 172, 50, 10).upr();
      w.button("?LookupArea", "...").at(104, 172, 12, 10);
      w.list("?SerialList").at(250, 156, 100, 48).from(SerialList.source()).columns(SerialList.formats());
      w.button("?TagSerial", "Tag / Untag").at(190, 190, 55, 12);
    });
    w.check("?ManualCOGS", "Specify Cost of Goods Sold:", ManualCostOfGoodsSold).at(8, 212);
    w.entry("?ARDB:CostOfGoodsSold", ARDB.CostOfGoodsSold, "@n-15.2").at(120, 212, 60, 10).right();
    w.prompt("?InvAcct:Prompt", "Inventory Acct.").at(190, 212);
    w.entry("?ARDB:GLAccount", ARDB.GLAccount, "@s12").at(250, 212, 60, 10);
    w.button("?LookupInvAcct", "...").at(312, 212, 12, 10);
    w.check("?ARDB:SuppressPrint", "Suppress Print", ARDB.SuppressPrint).at(8, 224);
  });
  w.button("?OK", "&OK").at(214, 242, 45, 14).def();
  w.button("?Cancel", "Cancel").at(264, 242, 45, 14);
  w.button("?Help", "Help").at(314, 242, 45, 14);
}

void LineForm::show(std::initializer_list<std::string_view> ids, bool on) {
  for (std::string_view id : ids) W()[id].hide(!on);
}

// A text line hides the whole line group at once instead of its controls one by one.
void LineForm::layoutText(bool text) {
  show({"?ARDB:Text:Prompt", "?ARDB:Text", "?LookupText"}, text);
  show({"?Group:Line"}, !text);
}

void LineForm::showIncome(bool on) { show({"?Income:Prompt", "?ARDB:IncomeAccount", "?LookupIncome", "?AccountDesc"}, on); }

void LineForm::showCostCode(bool on) { show({"?CostCode:Prompt", "?ARDB:CostCode", "?LookupCostCode"}, on); }

void LineForm::showCogs(bool on) { show({"?ManualCOGS", "?ARDB:CostOfGoodsSold"}, on); }

void LineForm::showInvAccount(bool on) { show({"?InvAcct:Prompt", "?ARDB:GLAccount", "?LookupInvAcct"}, on); }

void LineForm::showPlainItem(bool on) { show({"?ARDB:ItemID", "?LookupItem"}, on); }

// The Inventory group goes along with the item field, as location, area and serial list have a use
// only while the line relieves stock. Within the group, showSerials decides on the list.
void LineForm::showInvItem(bool on) { show({"?InvItemID", "?LookupInvItem", "?Group:Inventory"}, on); }

void LineForm::showEquipment(bool on) { show({"?EquipPrompt", "?ARDB:EquipmentID", "?LookupEquipment"}, on); }

void LineForm::showSerials(bool on) {
  show({"?SerialList", "?TagSerial"}, on);
  // The account description is narrowed to 0 rather than hidden, which leaves its hidden state to
  // showIncome. The 91 must match the width given in the constructor.
  W()["?AccountDesc"][PROP::Width] = on ? 0 : 91;
}

void LineForm::itemPrompt() { W()["?ItemPrompt"].text(ARDB.CostCodeBilling ? "Cost Code" : "Item ID"); }

// Needs the system switch and a job on the invoice, and gives way to inventory and rental lines.
// The switches in ARDB must be up to date before this is asked.
bool LineForm::offersCostCodeBilling() const {
  return SYS.BillCostCodes && jobInvoice() && !ARDB.RelieveInventory && !ARDB.EquipmentRental;
}

void LineForm::layoutRental() {
  // Rental excludes stock relief and cost-code billing, so their switches and the cost of goods
  // are reset along with the controls; otherwise hidden values would stay in the record.
  ARDB.RelieveInventory = 0;
  ARDB.CostOfGoodsSold = 0;
  showEquipment(true);
  show({"?ItemPrompt"}, false);
  showPlainItem(false);
  showInvItem(false);
  showInvAccount(false);
  W()["?AccountDesc"].hide();
  showCogs(false);
  show({"?ARDB:CostCodeBilling"}, false);
  showCostCode(false);
  ARDB.CostCodeBilling = 0;
}

void LineForm::layoutInventory() {
  showInvAccount(true);
  showCogs(SYS.ManualCostOfGoodsSold != 0);
  show({"?ARDB:CostCodeBilling"}, false);
  // Cleared before itemPrompt, which would otherwise caption the item field "Cost Code".
  ARDB.CostCodeBilling = 0;
  itemPrompt();
  // On a job invoice the line takes a cost code, and on any other an income account, so one of the
  // two is shown.
  showCostCode(jobInvoice());
  showIncome(!jobInvoice());
  ARDB.EquipmentRental = 0;
  showInvItem(true);
  showPlainItem(false);
  showEquipment(false);
  show({"?ItemPrompt"}, true);
  // Comes after the Inventory group is shown and depends on the item now in the line: a blank or
  // unserialized item leaves the list hidden.
  showSerials(serialized());
}

// Expects RelieveInventory and EquipmentRental to be off already, because offersCostCodeBilling
// reads both. It leaves the income account alone, so a caller coming from the inventory layout has
// to restore that itself.
void LineForm::layoutPlain() {
  showCogs(false);
  showInvAccount(false);
  showCostCode(jobInvoice() && ARDB.CostCodeBilling);
  show({"?ARDB:CostCodeBilling"}, offersCostCodeBilling());
  showInvItem(false);
  showSerials(false);
  showPlainItem(true);
  show({"?ItemPrompt"}, true);
  showEquipment(false);
  itemPrompt();
}

void LineForm::ThisWindowClass::Opened() {
  Window& w = p.W();
  JOBFIELD = ARIB.JobID;
  p.LineSaved = false;
  const bool adding = Request == InsertRecord;
  if (adding) ARDB.Date = TODAY();
  // Set before the layouts, which read it for the prompt and the cost code field. An existing line
  // keeps the choice it was saved with.
  if (adding && p.offersCostCodeBilling()) ARDB.CostCodeBilling = 1;
  p.layoutText(ARDB.TextFlag != 0);
  if (ARDB.EquipmentRental) {
    p.layoutRental();
    w["?ARDB:RelieveInventory"].disable(Request == ChangeRecord);
  } else if (ARDB.RelieveInventory) {
    p.layoutInventory();
    // The layout shows the list but does not fill it; the units already held for this line come up
    // tagged.
    if (p.serialized()) p.fillSerials();
  } else {
    p.layoutPlain();
  }
  // Applied after the layout so that it has the last word on the income account.
  if (jobInvoiceHidesIncome()) p.showIncome(false);
  if (jobInvoice()) p.show({"?EquipPrompt", "?ARDB:EquipmentID", "?LookupEquipment", "?ARDB:EquipmentRental"}, false);
  // A finance charge line keeps its kind: the three switches that would turn it into another are
  // disabled.
  if (ARDB.FinanceCharge) {
    for (const char* id : {"?ARDB:TextFlag", "?ARDB:RelieveInventory", "?ARDB:EquipmentRental"}) w[id].disable();
  }
  // The tick is not stored with the line but derived from the cost: 125.00 opens ticked and
  // editable, 0 opens unticked and disabled.
  p.ManualCostOfGoodsSold = Decimal(ARDB.CostOfGoodsSold).isZero() ? 0 : 1;
  w["?ARDB:CostOfGoodsSold"].disable(!p.ManualCostOfGoodsSold);
  if (!jobInvoice() || MOD_income()) p.accountDescription();
  // Without this, moving to the description of an existing line would look like a newly typed
  // item, and the fill would overwrite its saved description and price.
  p.LastItemID = ARDB.ItemID;
  if (ARDB.EquipmentRental) {
    FirstField = w.feq("?ARDB:EquipmentID");
  } else if (ARDB.RelieveInventory) {
    FirstField = w.feq("?InvItemID");
  } else if (ARDB.TextFlag) {
    FirstField = w.feq("?ARDB:Text");
  } else {
    FirstField = w.feq("?ARDB:ItemID");
  }
  DISPLAY();
}

void LineForm::ThisWindowClass::SetAlerts() {
  ProcedureWindow::SetAlerts();
  Window& w = p.W();
  // These are the fields that wireEntry pairs with a look-up button; the two lists have to be kept
  // in step.
  for (const char* id : {"?ARDB:Text", "?ARDB:ItemID", "?InvItemID", "?ARDB:EquipmentID", "?ARDB:Date",
                         "?ARDB:IncomeAccount", "?ARDB:CostCode", "?ARDB:LocationID", "?ARDB:BinID",
                         "?ARDB:GLAccount"})
    w[id].alert(KEY::F2);
  w["?SerialList"].alert(KEY::Space);
}
}  // namespace crv::ar::lineform
