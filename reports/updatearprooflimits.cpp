// The invoice proof listing's format form: customers and jobs (enabled and disabled rather
// than shown and hidden), free reference numbers, print order, invoice type, orientation.
#include <string_view>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/ui.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// Sets up the invoice proof listing, whose range of reference numbers can be switched on and off.
// This function decides whether the four range controls are live: they are disabled while the
// check box is clear or the format is locked. It runs on a refresh and again when the check box is
// accepted. It leaves the numbers themselves alone, so ticking the box again brings back the
// earlier range. Opening the form also tidies the stored job choice, and entering an empty To
// number fills it from the From number.
void applyReferences(FormatForm& f) {
  for (const char* id : {"?ProofRefFrom:Prompt", "?ProofRefFrom", "?ProofRefTo:Prompt", "?ProofRefTo"})
    f.window()[id].disable(ARL.SelectedRef == 0 || f.locked());
}

}  // namespace

FormatFormConfig proofConfig() {
  FormatFormConfig c;
  c.kind = &formatKind(FormatKindId::Proof);
  c.procedure = "UpdateARProofLimits";
  c.windowId = "P23$QUICKWINDOW";
  c.insertTitle = "Adding an Invoice Proof Listing";
  c.changeTitle = "Changing an Invoice Proof Listing";
  c.helpTopic = "html/AR_Invoice_Proof_Listing.htm#ar_insert_or_change_an_invoice_proof_listing";
  c.width = 420;
  c.height = 200;
  c.rangesByEnable = true;
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    f.addCustomerChoice(8, 24, "Customers", "All", false);
    w.group("?ReferencesGroup", "Reference Numbers").at(210, 24, 200, 40);
    w.within(w["?ReferencesGroup"], [&] {
      // These ids do not follow the ARL field names, and the hooks find the controls by the same
      // text, so an id must be changed in both places.
      w.check("?SelectReferences", "Select References:", ARL.SelectedRef).at(216, 34);
      w.prompt("?ProofRefFrom:Prompt", "From").at(216, 48);
      w.entry("?ProofRefFrom", ARL.RefFrom, "@n11b").at(240, 48, 60, 10);
      w.prompt("?ProofRefTo:Prompt", "To").at(306, 48);
      w.entry("?ProofRefTo", ARL.RefTo, "@n11b").at(320, 48, 60, 10);
    });
    f.addJobChoice(8, 92, "Job", "All", false);
    w.option("?ARL:PrintOrder", "Print Order", ARL.PrintOrder).at(210, 70, 90, 34);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?EntryOrder", "Entry Order", Value("E")).at(216, 80);
      w.radio("?CustomerOrder", "Customer Order", Value("C")).at(216, 91);
    });
    w.option("?ARL:InvoiceType", "Invoice Type", ARL.InvoiceType).at(306, 70, 104, 46);
    w.within(w["?ARL:InvoiceType"], [&] {
      w.radio("?TradeInvoice", "Trade Invoice", Value("T")).at(312, 80);
      w.radio("?ProgressBilling", "Progress Billing", Value("P")).at(312, 91);
      // Both is stored as B here, but as A in the customer type of the as-of form.
      w.radio("?BothTypes", "Both", Value("B")).at(312, 102);
    });
    f.addOrientation(210, 120);
  };
  // Any stored job choice but Range and List is All.
  c.opened = [](FormatForm&) {
    // A stored 1 or 2 is kept, while a 3 becomes 0.
    if (ARL.SelectedJobs > 2) ARL.SelectedJobs = 0;
  };
  c.refresh = [](FormatForm& f) { applyReferences(f); };
  c.selected = [](FormatForm& f, int feq) {
    // Runs when the To field is entered, after From could be typed. With From 1500 and To 0 the
    // range becomes 1500 to 1500, so a single invoice is typed once. A To that is not zero is
    // kept, even if it is below From.
    if (feq == f.window().feq("?ProofRefTo") && Decimal(ARL.RefTo) == Decimal(0)) {
      ARL.RefTo = ARL.RefFrom;
      DISPLAY("?ProofRefTo");
    }
  };
  c.accepted = [](FormatForm& f, int feq) {
    // Applied at once, so that the range controls follow the tick without waiting for a refresh.
    if (feq == f.window().feq("?SelectReferences")) applyReferences(f);
    return Level::Benign;
  };
  return c;
}

FormatListConfig proofListConfig() {
  // Gives two values more than the other list configurations here, which leave those members at
  // their defaults.
  return FormatListConfig{&formatKind(FormatKindId::Proof),
          "P1$QUICKWINDOW",
          "Invoice Proof Listing",
          "html/AR_Invoice_Proof_Listing.htm",
          {"List of Saved Invoice Proof Listing Reports", "Insert a New Invoice Proof Listing Report",
           "Make Change to Highlighted Invoice Proof Listing Report", "Delete Highlighted Invoice Proof Listing Report",
           "Generate Highlighted Invoice Proof Listing Report"},
          "Report",
          false};
}

void UpdateARProofLimits() { runFormatForm(formatFormConfig(FormatKindId::Proof)); }

}  // namespace crv::ar
