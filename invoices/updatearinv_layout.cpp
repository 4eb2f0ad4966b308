// The trade invoice form's window: its controls, and what it shows as the invoice, its
// source and the user's rights ask (pre-paid, discount or retention, the ship-to kind, the
// tabs that hold something).
#include <string>

#include "frame/userrights.h"
#include "invoices/invoicetotals.h"
#include "invoices/updatearinv_form.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::ar::invoiceform {

// Builds the whole window once; later methods only hide, enable or restyle what is made here. They
// find each control by its id string, so an id changed here must change in showPrepaid,
// showDiscountOrRetention, openTabs and the OK checks too. Controls are tied straight to the
// fields of the current invoice or to the form's own working fields. Positions count from the
// window's corner, not the group's: the header group starts at 208 and its first prompt at 212.
void InvoiceForm::build() {
  Window& w = QuickWindow;
  w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 330).icon("Ar.ico").resizable();
  Control& cust = w.group("?CustomerGroup", "Customer Information").at(4, 4, 200, 96);
  w.within(cust, [&] {
    w.prompt("?EnteredCustomer:Prompt", "Customer # (or name)").at(8, 16);
    w.string("?RequiredMark1", "*").at(78, 16).fontColor(COLOR::Red).hide();
    // What the clerk types goes to the form's own text field, since a number or a name is
    // accepted; the record's CustomerID has its own hidden entry next to it. Opened fills this
    // text from the saved number.
    w.entry("?EnteredCustomer", EnteredCustomer, "@s10").at(84, 16, 60, 10).req();
    w.entry("?ARIB:CustomerID", ARIB.CustomerID, "@n_6b").at(146, 16, 10, 10).hide().tip("Customer ID Number");
    w.button("?LookupCustomer", "...").at(158, 16, 12, 10);
    // A combo: an invoice from a sales order shows the order's name, which is on no list.
    w.combo("?LOCALCUSTOMERNAME", LocalCustomerName).at(8, 30, 190, 10).from(NameDrop.source());
    w.button("?More", "&More...").at(172, 16, 28, 10);
    w.prompt("?ARIB:Terms:Prompt", "Terms").at(8, 44);
    w.entry("?ARIB:Terms", ARIB.Terms, "@s20").at(50, 44, 90, 10).tip("Terms Description");
    w.string("?ARC:Address", ARC.Address, "@s50").at(8, 58, 190, 10);
    w.string("?ARC:Address2", ARC.Address2, "@s50").at(8, 68, 190, 10);
    w.string("?CUSTOMERCITYSTATEZIP", CityStateZip, "@s60").at(8, 78, 190, 10);
    w.string("?ARC:Phone", ARC.Phone, "@s20").at(8, 88, 90, 10);
    w.button("?PrintEnvelope", "Print Envelope/Label").at(110, 86, 80, 12);
  });
  Control& head = w.group("?HeaderGroup", "Invoice Header Information").at(208, 4, 308, 96);
  w.within(head, [&] {
    w.prompt("?ARIB:WorkOrder:Prompt", "Work Order #").at(212, 16);
    w.entry("?ARIB:WorkOrder", ARIB.WorkOrder, "@s15").at(262, 16, 60, 10).tip("Our Work Order Number");
    w.prompt("?ARIB:InvoiceNo:Prompt", "Invoice #").at(212, 28);
    w.entry("?ARIB:InvoiceNo", ARIB.InvoiceNo, "@s15").at(262, 28, 60, 10);
    w.prompt("?ARIB:PurchaseOrderID:Prompt", "Customer PO").at(212, 40);
    w.entry("?ARIB:PurchaseOrderID", ARIB.PurchaseOrderID, "@s15").at(262, 40, 60, 10);
    w.prompt("?ARIB:SalesRep:Prompt", "Sales Rep").at(212, 52);
    w.entry("?ARIB:SalesRep", ARIB.SalesRep, "@s50").at(262, 52, 60, 10);
    w.prompt("?ARIB:JobID:Prompt", "Job ID").at(212, 64);
    w.entry("?ARIB:JobID", ARIB.JobID, "@s10").at(262, 64, 48, 10).upr();
    w.button("?LookupJob", "...").at(312, 64, 12, 10);
    w.prompt("?ARIB:IncomeAccount:Prompt", "Income Acct.").at(212, 76);
    w.entry("?ARIB:IncomeAccount", ARIB.IncomeAccount, "@s12").at(262, 76, 48, 10);
    w.button("?LookupIncome", "...").at(312, 76, 12, 10);
    w.prompt("?ARIB:ARAccount:Prompt", "A/R Account").at(212, 88);
    w.entry("?ARIB:ARAccount", ARIB.ARAccount, "@s12").at(262, 88, 48, 10);
    w.button("?LookupARAccount", "...").at(312, 88, 12, 10);
    w.check("?ARIB:Prepaid", "&Pre-Paid", ARIB.Prepaid).at(332, 16);
    w.prompt("?ARIB:InvoiceDate:Prompt", "Invoice Date").at(332, 28);
    w.string("?RequiredMark2", "*").at(378, 28).fontColor(COLOR::Red).hide();
    w.entry("?ARIB:InvoiceDate", ARIB.InvoiceDate, "@d1").at(384, 28, 50, 10).req();
    w.button("?CalInvoiceDate", "...").at(436, 28, 12, 10);
    w.prompt("?ARIB:DueDate:Prompt", "Due Date").at(332, 40);
    w.entry("?ARIB:DueDate", ARIB.DueDate, "@d1b").at(384, 40, 50, 10);
    w.button("?CalDueDate", "...").at(436, 40, 12, 10);
    // The paid date controls stand at the same place as the due date ones (332, 40), so just one
    // set may be visible at a time. They start hidden, and showPrepaid swaps the two sets.
    w.prompt("?ARIB:PaidDate:Prompt", "Paid Date").at(332, 40).hide();
    w.entry("?ARIB:PaidDate", ARIB.PaidDate, "@d1b").at(384, 40, 50, 10).hide().tip("Date the Invoice was Paid");
    w.button("?CalPaidDate", "...").at(436, 40, 12, 10).hide();
    w.prompt("?ARIB:CheckNo:Prompt", "Check No").at(332, 52).hide();
    w.entry("?ARIB:CheckNo", ARIB.CheckNo, "@s10").at(384, 52, 50, 10).hide();
    w.button("?Card", "Ca&rd").at(436, 52, 24, 10).hide();
    w.prompt("?ARIB:CheckingAccount:Prompt", "Cash Account").at(332, 64).hide();
    w.entry("?ARIB:CheckingAccount", ARIB.CheckingAccount, "@s12").at(384, 64, 50, 10).hide();
    w.prompt("?ARIB:DepositRef:Prompt", "Deposit Ref").at(332, 76).hide();
    w.entry("?ARIB:DepositRef", ARIB.DepositRef, "@s15").at(384, 76, 50, 10).hide();
    w.prompt("?ARIB:Description:Prompt", "Description").at(332, 88);
    w.entry("?ARIB:Description", ARIB.Description, "@s200").at(384, 88, 128, 10);
  });
  Control& sheet = w.sheet("?CurrentTab").at(4, 104, 340, 200);
  w.within(sheet, [&] {
    Control& lines = w.tab("?Tab:1", "&Line Items");
    w.within(lines, [&] {
      w.list("?Browse:1").at(8, 120, 332, 160).imm().from(LineRows.source()).columns(LineRows.formats());
      w.button("?FinanceCharge", "Finance Charge").at(136, 284, 56, 12);
      w.button("?LineInsert", "&Insert").at(200, 284, 40, 12);
      w.button("?LineChange", "&Change").at(244, 284, 40, 12);
      w.button("?LineDelete", "Dele&te").at(288, 284, 40, 12);
      w.button("?LineUp", "").at(8, 284, 16, 12).icon("VSMOVEUP.ICO").tip("Move record up one");
      w.button("?LineTop", "").at(26, 284, 16, 12).icon("VSMOVEBG.ICO").tip("Move record to top");
      w.button("?LineDown", "").at(44, 284, 16, 12).icon("VSMOVEDN.ICO").tip("Move record down one");
      w.button("?LineBottom", "").at(62, 284, 16, 12).icon("VSMOVEND.ICO").tip("Move record to bottom");
    });
    // A single & marks the shortcut letter and && prints one ampersand, so the caption reads
    // "Discount & Retention" with D as its key.
    Control& disc = w.tab("?Tab:2", "&Discount && Retention");
    w.within(disc, [&] {
      // The radios store "D" or "R" in DiscountOrRetention, which is not a field of the invoice.
      // It decides which fields show, and on OK checksPass sets the amount of the side not chosen
      // to zero, so an invoice is saved with a discount or a retention but not both.
      Control& opt = w.option("?DISCOUNTRETENTIONSELECTION", "", DiscountOrRetention).at(8, 122, 200, 14);
      w.within(opt, [&] {
        w.radio("?Discount", "Discount", "D").at(10, 124);
        w.radio("?Retention", "Retention", "R").at(70, 124);
      });
      w.prompt("?ARIB:DiscTerms:Prompt", "Terms").at(8, 142);
      w.entry("?ARIB:DiscTerms", ARIB.DiscTerms, "@s20").at(60, 142, 90, 10).tip("Discount Terms Description");
      w.prompt("?Rate:Prompt", "Rate").at(8, 156);
      w.entry("?ARIB:DiscountRate", ARIB.DiscountRate, "@N6.2~%~b").at(60, 156, 40, 10).tip("Discount Rate");
      // Rate and amount each have two entries at one spot, one per kind, under a shared prompt.
      // The retention pair starts hidden, and showDiscountOrRetention must show one pair and hide
      // the other.
      w.entry("?ARIB:RetentionRate", ARIB.RetentionRate, "@n6.2~%~b").at(60, 156, 40, 10).hide().tip("Retention Rate");
      w.prompt("?Amount:Prompt", "Amount").at(8, 170);
      w.entry("?ARIB:Discount", ARIB.Discount, "@n-19.2b").at(60, 170, 60, 10);
      w.entry("?ARIB:Retention", ARIB.Retention, "@n-19.2b").at(60, 170, 60, 10).hide();
      w.prompt("?ARIB:DiscountExpires:Prompt", "Expires").at(8, 184);
      w.entry("?ARIB:DiscountExpires", ARIB.DiscountExpires, "@d1b").at(60, 184, 50, 10);
      w.button("?CalDiscountExpires", "...").at(112, 184, 12, 10);
    });
    Control& ship = w.tab("?Tab:3", "&Shipping");
    // Called inside within so that the controls it creates become children of the shipping tab;
    // called elsewhere they would belong to another parent.
    w.within(ship, [&] { buildShipping(w); });
    Control& commission = w.tab("?Tab:4", "Commission");
    w.within(commission, [&] { Tabs.BuildCommissions(w, 8, 122); });
    Control& attachments = w.tab("?Tab:5", "Attachments");
    w.within(attachments, [&] { Tabs.BuildAttachments(w, 8, 122, 170); });
    Control& notes = w.tab("?Tab:6", "&Notes");
    w.within(notes, [&] {
      // The memo group covers 120 to 180 from the top, which is why the notes that Tabs builds on
      // the same tab start at 184. Make the memo taller and that start must move with it.
      Control& memo = w.group("?MemoGroup", "Memo Field").at(8, 120, 330, 60);
      w.within(memo, [&] {
        w.textBox("?ARIB:Memo", ARIB.Memo).at(12, 130, 304, 46);
        w.button("?LookupMemo", "...").at(320, 130, 12, 10);
      });
      Tabs.BuildNotes(w, 8, 184, 330);
    });
  });
  Control& totals = w.group("?TotalsGroup", "Invoice Totals").at(348, 104, 168, 200);
  w.within(totals, [&] {
    w.prompt("?ARIB:PreTaxAmount:Prompt", "Subtotal").at(352, 116);
    w.string("?ARIB:PreTaxAmount", ARIB.PreTaxAmount, "@n-14.2").at(440, 116, 70, 10).right();
    w.prompt("?ARIB:TaxCode:Prompt", "Tax Code").at(352, 130);
    w.entry("?ARIB:TaxCode", ARIB.TaxCode, "@s10").at(400, 130, 46, 10).upr();
    w.button("?LookupTaxCode", "...").at(448, 130, 12, 10);
    w.prompt("?TOTALTAX:Prompt", "Tax").at(352, 144);
    Control& rate = w.group("?TaxRateGroup").at(380, 142, 50, 14);
    w.within(rate, [&] { w.entry("?TOTALTAXRATE", TotalTaxRate, "@n10.4~%~b").at(382, 144, 46, 10); });
    w.entry("?TOTALTAX", TotalTax, "@n-14.2b").at(440, 144, 70, 10).right();
    w.button("?TaxBreakdown", "").at(432, 144, 8, 10).icon("zoom.ico").tip("View Tax Breakdown").hide();
    w.prompt("?ARIB:Freight:Prompt", "Freight Charge").at(352, 158);
    w.entry("?ARIB:Freight", ARIB.Freight, "@n-11.2b").at(440, 158, 70, 10).right();
    w.prompt("?ARIB:MiscCharge:Prompt", "Misc Charges").at(352, 172);
    w.entry("?ARIB:MiscCharge", ARIB.MiscCharge, "@n-11.2b").at(440, 172, 70, 10).right();
    w.prompt("?LessRetention:Prompt", "Less Retention").at(352, 186);
    // Shows the same field that the retention entry on the second tab edits, so there is no second
    // amount to keep in step.
    w.string("?LessRetention", ARIB.Retention, "@n14.2b").at(440, 186, 70, 10).right();
    w.prompt("?NETINVOICEAMOUNT:Prompt", "Total").at(352, 204);
    w.string("?NETINVOICEAMOUNT", NetInvoiceAmount, "@n-17.2").at(440, 204, 70, 10).right();
    w.button("?PrintInvoice", "Print In&voice").at(440, 222, 70, 14);
  });
  w.check("?ENTRYWIZARD", "Wizard", Wizard.On).at(4, 312);
  w.string("?RequiredLegend", "* Required Entry").at(50, 312).fontColor(COLOR::Red).hide();
  w.button("?Back", "< &Back").at(256, 310, 45, 14).hide();
  w.button("?Next", "&Next >>").at(306, 310, 45, 14).hide();
  w.button("?OK", "&OK").at(360, 310, 45, 14).def();
  w.button("?Cancel", "Canc&el").at(410, 310, 45, 14);
  w.button("?Help", "Help").at(460, 310, 45, 14);
}

// Swaps the fields by how the invoice is paid. A pre-paid one shows paid date, check, cash account
// and deposit; any other shows due date and A/R account. The split matches checksPass, which looks
// up the cash account for a pre-paid invoice and the A/R account otherwise, so the account it
// sends the clerk to is a visible one. Only visibility changes: values in the hidden fields stay
// in the record.
void InvoiceForm::showPrepaid() {
  Window& w = QuickWindow;
  const bool pre = ARIB.Prepaid != 0;
  for (const char* id : {"?ARIB:DueDate:Prompt", "?ARIB:DueDate", "?CalDueDate"}) w[id].hide(pre);
  for (const char* id : {"?ARIB:PaidDate:Prompt", "?ARIB:PaidDate", "?CalPaidDate", "?ARIB:CheckNo:Prompt", "?ARIB:CheckNo", "?Card",
                         "?ARIB:CheckingAccount:Prompt", "?ARIB:CheckingAccount", "?ARIB:DepositRef:Prompt",
                         "?ARIB:DepositRef"})
    w[id].hide(!pre);
  for (const char* id : {"?ARIB:ARAccount:Prompt", "?ARIB:ARAccount", "?LookupARAccount"}) w[id].hide(pre);
}

// Shows the fields of the chosen side. The Rate and Amount prompts are in neither list because
// both sides use them, while terms and expiry exist for a discount only.
void InvoiceForm::showDiscountOrRetention() {
  Window& w = QuickWindow;
  // Anything but "R", a blank included, counts as a discount. checksPass makes the same test when
  // it clears the other side's amount, so the two must agree.
  const bool disc = DiscountOrRetention.clip() != "R";
  for (const char* id : {"?ARIB:DiscTerms", "?ARIB:DiscountRate", "?ARIB:Discount", "?ARIB:DiscountExpires",
                         "?ARIB:DiscTerms:Prompt", "?ARIB:DiscountExpires:Prompt"})
    w[id].hide(!disc);
  for (const char* id : {"?ARIB:RetentionRate", "?ARIB:Retention"}) w[id].hide(disc);
}

// ---- the shipping tab: the address from a job, a vendor, a customer or typed
void InvoiceForm::buildShipping(Window& w) {
  w.prompt("?ARIB:ShipVia:Prompt", "Ship Via").at(8, 122);
  w.entry("?ARIB:ShipVia", ARIB.ShipVia, "@s20").at(60, 122, 90, 10);
  w.prompt("?ARIB:FOB:Prompt", "F.O.B.").at(160, 122);
  w.within(w.option("?ARIB:FOB", "", ARIB.FOB).at(188, 118, 120, 16), [&] {
    w.radio("?ARIB:FOB:Radio1", "Origin").at(192, 122);
    w.radio("?ARIB:FOB:Radio2", "Destination").at(240, 122);
  });
  w.prompt("?ARIB:ShipToType:Prompt", "Ship To").at(8, 138);
  // Tied to ShipToChoice rather than to the record's ShipToType, because the list has one choice
  // more than the record has kinds. showShipToType brings the two together.
  w.dropList("?ARIB:ShipToType", ShipToChoice, "Job|Vendor|Customer|Customer Ship-To|Other").at(60, 138, 74, 10);
  // The job, vendor and customer prompts, entries and lookup buttons all share one row and the
  // same positions, and all start hidden. showShipToType shows at most one of the three sets.
  w.prompt("?ARIB:ShipToJob:Prompt", "Job ID").at(140, 138).hide();
  w.entry("?ARIB:ShipToJob", ARIB.ShipToJob, "@s10").at(184, 138, 50, 10).upr().hide().tip("Ship To Job");
  w.button("?LookupShipToJob", "...").at(236, 138, 12, 10).hide();
  w.prompt("?ARIB:ShipToVendor:Prompt", "Vendor ID").at(140, 138).hide();
  w.entry("?ARIB:ShipToVendor", ARIB.ShipToVendor, "@n_8b").at(184, 138, 50, 10).hide().tip("Ship To Vendor");
  w.button("?LookupShipToVendor", "...").at(236, 138, 12, 10).hide().tip("Vendor Lookup");
  w.prompt("?ARIB:ShipToCustomer:Prompt", "Customer ID").at(140, 138).hide();
  w.entry("?ARIB:ShipToCustomer", ARIB.ShipToCustomer, "@n_8b").at(184, 138, 50, 10).hide().tip("Ship To Customer");
  w.button("?LookupShipToCustomer", "...").at(236, 138, 12, 10).hide().tip("Customer Lookup");
  w.button("?AlternateShipTo", "Alternate Ship-To").at(252, 137, 70, 12).hide();
  w.prompt("?ARIB:ShipToName:Prompt", "Name").at(8, 156);
  w.entry("?ARIB:ShipToName", ARIB.ShipToName, "@s30").at(60, 156, 130, 10).tip("Ship To Name");
  w.prompt("?ARIB:ShipToAddress1:Prompt", "Address").at(8, 170);
  w.entry("?ARIB:ShipToAddress1", ARIB.ShipToAddress1, "@s30").at(60, 170, 130, 10).tip("Ship To Address");
  w.entry("?ARIB:ShipToAddress2", ARIB.ShipToAddress2, "@s30").at(60, 182, 130, 10).tip("Ship To Address");
  w.prompt("?ARIB:ShipToCity:Prompt", "City State Zip").at(8, 196);
  w.entry("?ARIB:ShipToCity", ARIB.ShipToCity, "@s20").at(60, 196, 80, 10).tip("Ship To City");
  w.entry("?ARIB:ShipToState", ARIB.ShipToState, "@s2").at(142, 196, 16, 10).upr().tip("Ship To State");
  w.entry("?ARIB:ShipToZip", ARIB.ShipToZip, "@s10").at(160, 196, 40, 10).tip("Ship To Zip");
}

// The list shows "Customer Ship-To", which the record keeps as "Customer".
void InvoiceForm::showShipToType() {
  Window& w = QuickWindow;
  const std::string type = ARIB.ShipToType.clip();
  // The list keeps "Customer Ship-To" as long as the record says "Customer"; in every other case
  // it takes the record's value. With "Customer Ship-To" chosen and "Job" in the record, the list
  // changes to "Job". Without the exception, the clerk's choice would turn into plain "Customer"
  // at each refresh.
  if (ShipToChoice.clip() != "Customer Ship-To" || type != "Customer") ShipToChoice = type;
  // Exactly one of these can be true. For "Other" or a blank kind none is, so all three sets are
  // hidden and only the name and address fields remain.
  const bool job = type == "Job", vendor = type == "Vendor", customer = type == "Customer";
  for (const char* id : {"?ARIB:ShipToJob:Prompt", "?ARIB:ShipToJob", "?LookupShipToJob"}) w[id].hide(!job);
  for (const char* id : {"?ARIB:ShipToVendor:Prompt", "?ARIB:ShipToVendor", "?LookupShipToVendor"})
    w[id].hide(!vendor);
  for (const char* id : {"?ARIB:ShipToCustomer:Prompt", "?ARIB:ShipToCustomer", "?LookupShipToCustomer",
                         "?AlternateShipTo"})
    w[id].hide(!customer);
}

// ---- what opening shows of the invoice's source and the user's rights
void InvoiceForm::openedFromOrder() {
  // Zero means the invoice came from no sales order, and its customer stays open to change.
  if (ARIB.ORHID == 0) return;
  // The order fixes the customer, so the whole group is locked. checksPass unlocks it again when
  // OK finds no customer number, as such an invoice could not be saved otherwise.
  QuickWindow["?CustomerGroup"].disable();
  // With a customer number on the invoice the name comes from the customer record; the order's own
  // name is needed only when there is none.
  if (ARIB.CustomerID != 0) return;
  ORHEADER_Rec order;
  // Three outcomes: a failed read is reported, a found order gives its name, and an order no
  // longer on file leaves the name as it was without a message.
  const db::Read r = db::find(order, &ORHEADER_Rec::KEYORDERID, [](ORHEADER_Rec& k) { k.OrderID = ARIB.ORHID; });
  if (r.failed()) MESSAGE(r.error + " Reading ORHeader");
  else if (r) LocalCustomerName = order.CustName.clip();
}

// Bold captions for the tabs that hold something.
void InvoiceForm::tabMarks() {
  Window& w = QuickWindow;
  w["?Tab:1"].fontStyle(anyLines() ? FONT::Bold : FONT::Regular);
  // Either amount is enough for bold, and a negative one counts too, since the test is for zero
  // and not for above zero.
  w["?Tab:2"].fontStyle(Decimal(ARIB.Retention).isZero() && Decimal(ARIB.Discount).isZero() ? FONT::Regular
                                                                                             : FONT::Bold);
  Tabs.Marks(w, "?Tab:4", "?Tab:5", "?Tab:6");
}

// Last part of opening, run for every kind of request. It needs the record and the customer
// already loaded, because the ship-to kind, the order's name and the tab captions are all taken
// from them.
void InvoiceForm::openTabs() {
  Window& w = QuickWindow;
  Tabs.Opened(w);
  showShipToType();
  // Each of these fields has a "..." button beside it in build. F2 is alerted on them one by one,
  // so a new field with such a button has to be added here if the key is to work in it.
  for (const char* id : {"?EnteredCustomer", "?ARIB:JobID", "?ARIB:IncomeAccount", "?ARIB:ARAccount",
                         "?ARIB:InvoiceDate", "?ARIB:PaidDate", "?ARIB:DueDate", "?ARIB:DiscountExpires",
                         "?ARIB:ShipToJob", "?ARIB:ShipToVendor", "?ARIB:ShipToCustomer", "?ARIB:Memo",
                         "?ARIB:TaxCode"})
    w[id].alert(KEY::F2);
  w.alert(KEY::Insert);
  Case.Apply(w);
  // Set before Wizard.Opened, so that a step entered while the wizard opens already reaches
  // wizardEntered.
  Wizard.entered = [this](int step) { wizardEntered(step); };
  Wizard.Opened(w);
  openedFromOrder();
  tabMarks();
}

// Prepares the window in an order that matters: the saved values and the choice of discount or
// retention first, then what the rights and settings take away, then the show methods that read
// those values, then the totals, and last the tabs. The limits for a handed-over invoice come
// after openTabs.
void InvoiceForm::ThisWindowClass::Opened() {
  Window& w = p.QuickWindow;
  // Replaces the caption given in build. The number shown is the record's own InvoiceID, not the
  // InvoiceNo the clerk sees and may change.
  w["?HeaderGroup"].text("Invoice Header Information     (Proof Reference #" + std::to_string(ARIB.InvoiceID) +
                         ")");
  if (Request != InsertRecord) {
    if (Request == ViewRecord) fillCustomerNameList(false);
    if (p.readCustomer(ARIB.CustomerID)) p.showCustomer();
    // A customer number of zero becomes an empty text, so the entry does not show "0" as if it
    // were a customer.
    p.EnteredCustomer = ARIB.CustomerID ? std::to_string(ARIB.CustomerID) : std::string();
    TEST = ARIB.CustomerID;
    // A saved retention of 500.00 must open on the "R" side. Left on the discount side, its amount
    // would be hidden and checksPass would set it to zero at the next OK.
    if (Decimal(ARIB.Retention) > Decimal(0)) p.DiscountOrRetention = "R";
  }
  // Retention can be chosen only on an invoice with a job. This disables the radio button
  // "?Retention", not the amount entry "?ARIB:Retention".
  if (ARIB.JobID.blank()) w["?Retention"].disable();
  // The settings are used only when they could be read. If they could not, the card button stays
  // enabled and the income account flag is taken as off.
  const bool haveSystems = companySettings();
  if (haveSystems && SYS.CreditCardSystem == 0) w["?Card"].disable();
  // What the line form reads of this invoice for as long as it is open.
  INVMOD.IncomeAcctOnJobs = haveSystems ? SYS.ShowIncomeAcctOnJobLines : Byte(0);
  // As addSerialTextLine reads it, 1 asks the clerk each time, 2 adds the text line without asking
  // and 0 adds none. Setting it here makes an "All" or "None" answer end with the invoice it was
  // given for.
  INVMOD.SerialTextChoice = 1;
  INVMOD.AutoNextLine = 0;
  // A user whose record cannot be read is treated like one without the right: the attachments tab
  // is hidden.
  if (!readOwnUser(USR) || USR.AttachmentAccess == 0) w["?Tab:5"].hide();
  p.showPrepaid();
  p.showDiscountOrRetention();
  p.Card.Opened(w);
  // The view shows what was saved; it works nothing out again.
  if (Request != ViewRecord) {
    // The total rate is worked back from the saved tax and the taxable sum of the saved lines. It
    // comes before recompute so that the totals are not worked out while the rate is still unset.
    if (Request == ChangeRecord) p.TotalTaxRate = rateOf(totalTaxOf(ARIB), sumInvoiceLines(ARIB.InvoiceID).taxable);
    p.recompute();
  } else {
    p.TotalTax = totalTaxOf(ARIB);
    // The same net the totals group stands for: an amount of 1,000.00 with 100.00 retained shows
    // 900.00. This path skips recompute, so the working fields are filled and displayed here.
    p.NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
    DISPLAY();
  }
  p.openTabs();
  if (Request == ViewRecord) w["?FinanceCharge"].disable();
  // The caller's lines are not in the file yet; writeHandedLines adds them during the save. Until
  // then there is nothing to edit or reorder, so the line buttons are disabled, moveLine returns
  // at once and linesChanged answers false.
  if (p.Handed) {
    // Read here as well because the block above skips a new invoice, and a handed-over one can be
    // new and yet already name its customer.
    if (p.readCustomer(ARIB.CustomerID)) p.showCustomer();
    for (const char* id : {"?LineInsert", "?LineChange", "?LineDelete", "?LineUp", "?LineTop", "?LineDown",
                           "?LineBottom", "?FinanceCharge"})
      w[id].disable();
  }
}

}  // namespace crv::ar::invoiceform
