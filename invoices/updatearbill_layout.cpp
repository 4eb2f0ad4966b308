// The billing form's window and the layouts it takes (progress or retention billing, pre-paid).
#include "frame/userrights.h"
#include "invoices/updatearbill_form.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::ar::billform {

// Lays out the billing form's window and fits it to the record being worked on. build() creates
// the controls and ties them to record fields or form members, under the "?" names by which the
// rest of the form finds them. Opened() loads the customer and job figures of an existing billing,
// then hides, shows or disables controls by those names, so a name changed in build() has to
// change there and in the OK checks as well. Retention billing and ordinary billing swap tabs,
// while the pre-paid flag swaps the header's due-date and receivable fields for its payment
// fields.
void BillingForm::build() {
  Window& w = QuickWindow;
  w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 480, 330);
  Control& cust = w.group("?Group:Customer", "Customer Information").at(4, 4, 230, 100);
  w.within(cust, [&] {
    w.prompt("?EnteredCustomer:Prompt", "Customer").at(10, 16);
    w.entry("?EnteredCustomer", EnteredCustomer, "@s10").at(50, 16, 50, 10).upr();
    w.button("?LookupCustomer", "...").at(102, 16, 12, 10);
    w.dropList("?LocalCustomerName", LocalCustomerName).at(118, 16, 110, 10).from(NameDrop.source());
    w.string("?Mark1", "*").at(44, 16);
    w.button("?More", "&More...").at(10, 30, 40, 12);
    w.prompt("?Terms:Prompt", "Terms").at(60, 31);
    w.entry("?ARIB:Terms", ARIB.Terms, "@s20").at(90, 31, 80, 10);
    w.button("?Envelope", "Envelope/Label").at(172, 30, 56, 12);
    w.string("?ARC:Address", ARC.Address, "@s40").at(10, 48, 200, 10);
    w.string("?ARC:Address2", ARC.Address2, "@s40").at(10, 58, 200, 10);
    w.string("?CustomerCityStateZip", CustomerCityStateZip, "@s60").at(10, 68, 200, 10);
    w.string("?ARC:Phone", ARC.Phone, "@s20").at(10, 78, 100, 10);
  });
  Control& head = w.group("?Group:Header", "Invoice Header Information").at(238, 4, 238, 130);
  // Positions inside a group still count from the window's corner, not the group's. The header
  // group starts at x 238 and its prompts at 244; counted from the group, 244 would land at 482,
  // outside a window 480 wide. Moving a group therefore means moving its contents too.
  w.within(head, [&] {
    w.prompt("?InvoiceNo:Prompt", "Invoice #").at(244, 16);
    w.entry("?ARIB:InvoiceNo", ARIB.InvoiceNo, "@s15").at(300, 16, 70, 10);
    w.prompt("?PO:Prompt", "Customer PO").at(244, 28);
    w.entry("?ARIB:PurchaseOrderID", ARIB.PurchaseOrderID, "@s15").at(300, 28, 70, 10);
    w.prompt("?SalesRep:Prompt", "Sales Rep").at(244, 40);
    w.entry("?ARIB:SalesRep", ARIB.SalesRep, "@s50").at(300, 40, 100, 10);
    w.prompt("?JobID:Prompt", "Job ID").at(244, 52);
    w.entry("?ARIB:JobID", ARIB.JobID, "@s10").at(300, 52, 60, 10).upr();
    w.button("?LookupJob", "...").at(362, 52, 12, 10);
    w.string("?Mark2", "*").at(294, 52);
    w.prompt("?ARAccount:Prompt", "A/R Account").at(244, 64);
    w.entry("?ARIB:ARAccount", ARIB.ARAccount, "@s12").at(300, 64, 60, 10);
    w.button("?LookupARAccount", "...").at(362, 64, 12, 10);
    // This flag decides which header fields show (see prepaidLayout) and which account OK looks
    // up: CheckingAccount when it is set, ARAccount when it is not.
    w.check("?ARIB:Prepaid", "PrePaid", ARIB.Prepaid).at(390, 16);
    w.prompt("?InvoiceDate:Prompt", "Invoice Date").at(244, 76);
    // The b at the end of the picture shows an empty date, stored as 0, as a blank field.
    w.entry("?ARIB:InvoiceDate", ARIB.InvoiceDate, "@d2b").at(300, 76, 50, 10);
    w.button("?CalInvoiceDate", "...").at(352, 76, 12, 10);
    w.string("?Mark3", "*").at(294, 76);
    w.prompt("?DueDate:Prompt", "Due Date").at(370, 76);
    w.entry("?ARIB:DueDate", ARIB.DueDate, "@d2b").at(404, 76, 50, 10);
    w.button("?CalDueDate", "...").at(456, 76, 12, 10);
    w.prompt("?PaidDate:Prompt", "Paid Date").at(370, 88);
    w.entry("?ARIB:PaidDate", ARIB.PaidDate, "@d2b").at(404, 88, 50, 10);
    w.button("?CalPaidDate", "...").at(456, 88, 12, 10);
    w.prompt("?CheckNo:Prompt", "Check No").at(244, 88);
    w.entry("?ARIB:CheckNo", ARIB.CheckNo, "@s10").at(300, 88, 50, 10);
    w.button("?Card", "Card").at(352, 88, 14, 10);
    w.prompt("?Cash:Prompt", "Cash Account").at(244, 100);
    w.entry("?ARIB:CheckingAccount", ARIB.CheckingAccount, "@s12").at(300, 100, 60, 10);
    w.button("?LookupCash", "...").at(362, 100, 12, 10);
    w.prompt("?DepositRef:Prompt", "Deposit Ref").at(370, 100);
    w.entry("?ARIB:DepositRef", ARIB.DepositRef, "@s8").at(410, 100, 50, 10);
    w.prompt("?Description:Prompt", "Description").at(244, 112);
    w.entry("?ARIB:Description", ARIB.Description, "@s200").at(300, 112, 170, 10);
  });
  Control& sheet = w.sheet("?Sheet").at(4, 138, 472, 160);
  w.within(sheet, [&] {
    Control& t1 = w.tab("?Tab:Billing", "Billing Information");
    w.within(t1, [&] {
      // These two groups are frames only: the fields drawn over them are created within the tab,
      // not within the groups, unlike the commission group further down.
      w.group("?Group:Current", "Current Billing").at(6, 146, 222, 96);
      w.group("?Group:Contract", "Contract && Billing Information").at(234, 146, 232, 96);
      w.prompt("?PercentBilled:Prompt", "Current Percent Complete").at(10, 156);
      w.entry("?ARIB:PercentBilled", ARIB.PercentBilled, "@n7.2").at(110, 156, 50, 10).right();
      w.prompt("?RetentionRate:Prompt", "Retention Rate").at(10, 168);
      w.entry("?ARIB:RetentionRate", ARIB.RetentionRate, "@n7.2").at(110, 168, 50, 10).right();
      w.prompt("?TotalBilling:Prompt", "Total Billings").at(10, 180);
      // OK compares this figure with the job's current contract and asks for confirmation when it
      // is larger: 105,000.00 against a contract of 100,000.00 asks, exactly 100,000.00 does not.
      w.entry("?TotalBilling", TotalBilling, "@n-15.2").at(110, 180, 70, 10).right();
      w.prompt("?Prior:Prompt", "(less) Prior Billings").at(10, 192);
      w.string("?BilledToDate", BilledToDate, "@n-15.2").at(110, 192, 70, 10).right();
      w.prompt("?Amount:Prompt", "This Invoice").at(10, 204);
      // Outside retention billing, OK refuses the form when this amount and the retention are both
      // zero; one of them being non-zero is enough. The minus in the picture lets a negative
      // amount be shown and typed.
      w.entry("?ARIB:Amount", ARIB.Amount, "@n-15.2").at(110, 204, 70, 10).right();
      w.prompt("?Retention:Prompt", "Retention").at(10, 216);
      w.entry("?ARIB:Retention", ARIB.Retention, "@n-15.2").at(110, 216, 70, 10).right();
      w.prompt("?Net:Prompt", "Net Invoice Amount").at(10, 228);
      w.string("?NetInvoiceAmount", NetInvoiceAmount, "@n-15.2").at(110, 228, 70, 10).right();
      w.prompt("?Original:Prompt", "Original Contract").at(240, 156);
      w.string("?OriginalContract", OriginalContract, "@n-15.2").at(330, 156, 70, 10).right();
      w.prompt("?ChangeOrders:Prompt", "Change Orders").at(240, 168);
      w.string("?ChangeOrders", ChangeOrders, "@n-15.2").at(330, 168, 70, 10).right();
      w.prompt("?Current:Prompt", "Current Contract").at(240, 180);
      w.string("?CurrentContract", CurrentContract, "@n-15.2").at(330, 180, 70, 10).right();
      w.prompt("?Billed:Prompt", "Billed to Date").at(240, 192);
      // BilledToDate is already on this tab as the prior billings. Controls are looked up by name,
      // so each showing of the same variable has a name of its own: ?BilledToDate, ?Billed and, on
      // the retention tab, ?SumBilled.
      w.string("?Billed", BilledToDate, "@n-15.2").at(330, 192, 70, 10).right();
      // The text between the tildes is printed after the number, so the variable holds plain
      // percent: 12.5 shows as 12.50%, whereas 0.125 would not.
      w.string("?PercentBilled", PercentBilled, "@n7.2~%~").at(404, 192, 40, 10).right();
      w.prompt("?Retained:Prompt", "Retained").at(240, 204);
      w.string("?Retained", Retained, "@n-15.2").at(330, 204, 70, 10).right();
      w.string("?PercentRetained", PercentRetained, "@n7.2~%~").at(404, 204, 40, 10).right();
      w.prompt("?Remaining:Prompt", "Remaining").at(240, 216);
      w.string("?RemainingToBill", RemainingToBill, "@n-15.2").at(330, 216, 70, 10).right();
      w.string("?PercentRemaining", PercentRemaining, "@n7.2~%~").at(404, 216, 40, 10).right();
      w.prompt("?Received:Prompt", "Received").at(240, 228);
      w.string("?Received", JobReceived, "@n-15.2").at(330, 228, 70, 10).right();
    });
    Control& t2 = w.tab("?Tab:Retention", "Final Retention Billing Information");
    w.within(t2, [&] {
      w.group("?Group:ToBeBilled", "Retention To Be Billed").at(6, 146, 180, 46);
      w.group("?Group:Summary", "Contract and Billing Summary").at(190, 146, 276, 46);
      w.prompt("?SumOriginal:Prompt", "Original Contract").at(194, 156);
      w.string("?SumOriginal", OriginalContract, "@n-15.2").at(264, 156, 50, 10).right();
      w.prompt("?SumChange:Prompt", "Change Orders").at(194, 166);
      w.string("?SumChange", ChangeOrders, "@n-15.2").at(264, 166, 50, 10).right();
      w.prompt("?SumCurrent:Prompt", "Current Contract").at(194, 176);
      w.string("?SumCurrent", CurrentContract, "@n-15.2").at(264, 176, 50, 10).right();
      w.prompt("?SumBilled:Prompt", "Billed to Date").at(318, 156);
      w.string("?SumBilled", BilledToDate, "@n-15.2").at(376, 156, 48, 10).right();
      w.string("?SumPercentBilled", PercentBilled, "@n7.2~%~").at(426, 156, 36, 10).right();
      w.prompt("?SumRetained:Prompt", "Retained").at(318, 166);
      w.string("?SumRetained", Retained, "@n-15.2").at(376, 166, 48, 10).right();
      w.string("?SumPercentRetained", PercentRetained, "@n7.2~%~").at(426, 166, 36, 10).right();
      w.prompt("?SumReceived:Prompt", "Received").at(318, 176);
      w.string("?SumReceived", JobReceived, "@n-15.2").at(376, 176, 48, 10).right();
      w.prompt("?PctTotal:Prompt", "% of Total Retention").at(10, 156);
      w.entry("?PercentOfTotalRetention", PercentOfTotalRetention, "@n7.2b").at(110, 156, 40, 10).right();
      w.prompt("?PctRemaining:Prompt", "% of Remaining Retention").at(10, 168);
      w.entry("?PercentOfRemainingRetention", PercentOfRemainingRetention, "@n7.2b").at(110, 168, 40, 10).right();
      w.prompt("?Final:Prompt", "Amount").at(10, 180);
      // OK wants this amount to be non-zero and equal to what the retention lines have assigned.
      // With 1,000.00 here and 900.00 assigned it stops with a message; once they match, the
      // assigned total becomes the billing's amount.
      w.entry("?FinalRetentionBilled", FinalRetentionBilled, "@n-15.2").at(110, 180, 70, 10).right();
      w.list("?RetentionList").at(10, 194, 454, 80).from(RetentionList.source()).columns(RetentionList.formats());
      w.entry("?EditRetention", EditRetention, "@n-15.2").at(200, 278, 60, 10).right();
      w.button("?ChangeRetention", "&Change Retention to be Billed").at(264, 277, 110, 12);
      w.prompt("?TotalToBe:Prompt", "Total Retention to be Billed:").at(10, 278);
      w.string("?TotalRetentionToBeBilled", TotalRetentionToBeBilled, "@n-15.2").at(128, 278, 68, 10).right();
    });
    Control& t3 = w.tab("?Tab:Commission", "Commission");
    w.within(t3, [&] {
      // The switch stands outside the commission group on purpose: Opened() disables that group
      // when the switch is off, and a switch inside it could then not be turned on again.
      w.check("?ARIB:Commissionable", "Pay Commission on This Invoice", ARIB.Commissionable).at(10, 156);
      Control& g = w.group("?Group:Commission").at(8, 166, 456, 120);
      // Creating these controls within the group lets a single disable of the group cover the
      // amount, the list and its buttons.
      w.within(g, [&] {
        w.prompt("?Commissionable:Prompt", "Commissionable Amount").at(12, 170);
        w.entry("?ARIB:CommissionableAmount", ARIB.CommissionableAmount, "@n-15.2").at(100, 170, 70, 10).right();
        w.button("?UpdateFromTotal", "Update from Invoice Total").at(176, 169, 90, 12);
        w.list("?CommissionList").at(12, 184, 300, 80).from(CommissionList.source()).columns(CommissionList.formats());
        w.button("?InsertCommission", "&Insert").at(320, 184, 45, 14);
        w.button("?ChangeCommission", "&Change").at(320, 200, 45, 14);
        w.button("?DeleteCommission", "&Delete").at(320, 216, 45, 14);
        w.prompt("?TotalCommission:Prompt", "Total:").at(200, 268);
        w.string("?TotalCommission", TotalCommission, "@n-15.2").at(230, 268, 70, 10).right();
      });
    });
    Control& t5 = w.tab("?Tab:Attachments", "Attachments");
    // Tabs creates and handles the controls here and on the Notes tab. The form's TakeAccepted()
    // passes accepted controls on to Tabs once its own rules have let them through, except for OK
    // and the commission switch.
    w.within(t5, [&] { Tabs.BuildAttachments(w, 10, 154, 140); });
    Control& t4 = w.tab("?Tab:Notes", "Notes");
    w.within(t4, [&] {
      w.prompt("?Memo:Prompt", "Memo").at(10, 156);
      w.textBox("?ARIB:Memo", ARIB.Memo).at(50, 156, 400, 40);
      w.button("?LookupMemo", "...").at(454, 156, 12, 12);
      Tabs.BuildNotes(w, 8, 198, 460);
    });
  });
  w.button("?PrintBilling", "&Print Billing").at(4, 306, 60, 14);
  w.check("?Wizard", "Wizard", Wizard.On).at(70, 308);
  w.string("?Legend", "* Required Entry").at(110, 308);
  w.button("?Back", "< &Back").at(230, 306, 45, 14);
  w.button("?Next", "&Next >>").at(278, 306, 45, 14);
  // As the default button, OK also answers the Enter key.
  w.button("?OK", "&OK").at(328, 306, 45, 14).def();
  w.button("?Cancel", "Cancel").at(376, 306, 45, 14);
  w.button("?Help", "Help").at(424, 306, 45, 14);
}



// Works from data to appearance: an existing billing's customer and job figures are read first,
// then the tabs and header fields are shown or hidden to suit the record, and the wizard layout
// and the final DISPLAY() come after that, so they meet controls whose state is settled.
void BillingForm::ThisWindowClass::Opened() {
  Window& w = p.W();
  fillCustomerNameList(Request != ViewRecord);
  p.Wizard.Opened(w);
  // TakeCompleted() sets this to true just before it saves and back to false when the save is
  // refused.
  p.BillingSaved = false;
  if (Request != InsertRecord) {
    // The customer entry is text, so the number is converted: customer 1042 is shown as "1042". If
    // the customer can't be read, the entry and the address lines are left alone, but the job
    // figures below are still worked out.
    if (p.readCustomer()) {
      p.EnteredCustomer = std::to_string(ARIB.CustomerID);
      p.showCustomer();
    }
    p.jobFigures(true);
    // With AIADraw at 1 the customer, the job and the amount are all locked, while the rest of the
    // billing can still be edited.
    if (ARIB.AIADraw == 1) {
      for (const char* id : {"?EnteredCustomer", "?LookupCustomer", "?LocalCustomerName", "?ARIB:JobID",
                             "?LookupJob", "?ARIB:Amount"})
        w[id].disable();
    }
    TEST = ARIB.CustomerID;
  }
  // Taken after the reads above and for a new billing too, so both hold the customer and job the
  // form opened with.
  p.SavedCustomerID = ARIB.CustomerID;
  p.SavedJobID = ARIB.JobID;
  // The caption shows InvoiceID and not the invoice number, which for a new billing can still
  // change inside the save. InvoiceID 5123 gives "(Proof Reference #5123)".
  w["?Group:Header"].text("Invoice Header Information     (Proof Reference #" + std::to_string(ARIB.InvoiceID) + ")");
  if (p.retentionBilling()) {
    w["?Tab:Billing"].hide();
    w["?Tab:Commission"].hide();
    w["?Tab:Retention"].unhide();
    // A new retention billing keeps these fields open so the customer and job can be chosen; on an
    // existing one they are fixed.
    if (Request != InsertRecord) {
      for (const char* id : {"?EnteredCustomer", "?LookupCustomer", "?LocalCustomerName", "?ARIB:JobID", "?LookupJob"})
        w[id].disable();
    }
  } else {
    w["?Tab:Retention"].hide();
    // USR is tested only after the user's record has been read. If that read fails the Commission
    // tab stays hidden, just as for a user whose Commission is not 1.
    const bool commissions = readOwnUser(USR) && USR.Commission == 1;
    w["?Tab:Commission"].hide(!commissions);
    // The list is filled even when the tab is hidden, but not for retention billing.
    p.fillCommissions();
  }
  prepaidLayout();
  p.Tabs.Opened(w);
  p.Case.Apply(w);
  // An alerted key reaches the window as an event, so a right click on the print button can be
  // handled apart from an ordinary press.
  w["?PrintBilling"].alert(KEY::MouseRight);
  p.notesCaption();
  // Disabling is separate from the hiding in prepaidLayout(): on a pre-paid billing without a card
  // system the button is visible but greyed.
  w["?Card"].disable(SYS.CreditCardSystem == 0);
  p.Card.Opened(w);
  w["?Group:Commission"].disable(ARIB.Commissionable == 0);
  p.layoutWizard();
  DISPLAY();
  // Comes last so the notes appear over a window that is already filled in. A new billing, or one
  // without a customer, is skipped.
  if (Request != InsertRecord && ARIB.CustomerID != 0) p.popUpNotes();
}

// Runs both lists with opposite values on every call, so it works in either direction: Prepaid at
// 1 hides the due-date and receivable fields and shows the payment fields, and 0 brings the first
// set back.
void BillingForm::ThisWindowClass::prepaidLayout() {
  const bool on = ARIB.Prepaid != 0;
  for (const char* id : {"?DueDate:Prompt", "?ARIB:DueDate", "?CalDueDate", "?ARAccount:Prompt", "?ARIB:ARAccount",
                         "?LookupARAccount"})
    p.W()[id].hide(on);
  // Prompts and look-up buttons are listed with their entries because each control is hidden
  // separately; a payment field added to the header needs all its parts here.
  for (const char* id : {"?PaidDate:Prompt", "?ARIB:PaidDate", "?CalPaidDate", "?CheckNo:Prompt", "?ARIB:CheckNo",
                         "?Cash:Prompt", "?ARIB:CheckingAccount", "?LookupCash", "?DepositRef:Prompt",
                         "?ARIB:DepositRef", "?Card"})
    p.W()[id].hide(!on);
}

}  // namespace crv::ar::billform
