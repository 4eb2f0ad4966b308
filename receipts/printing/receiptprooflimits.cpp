// The saved formats of the receipt proof listing: their kind, list and form, on the module's
// shared format list and form.
#include <string_view>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/ui.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::FormatForm;

// Built on the first call and kept until the program ends, because the form config and the list
// config below both store its address, not a copy. Sharing the one object also keeps the list and
// the form on the same kind of format.
const ar::FormatKind& receiptProofKind() {
  // The procedures are named by strings, so renaming one of these functions without changing its
  // string here compiles without complaint.
  static const ar::FormatKind kind{ar::FormatKindId::Other, "Receipt Proof Listing", "BrowseARReceiptProofLimits",
                                   "UpdateARReceiptProofLimits", "",
                                   [] { return std::string_view("PrintARReceiptsProof"); },
                                   [] {
                                     // Starting values of a format. "E" and "B" have to stay
                                     // values of the Print Order and Receipt Type radios in
                                     // formConfig, where they stand for Entry Order and Both.
                                     ARL.PrintOrder = "E";
                                     ARL.InvoiceType = "B";
                                     ARL.Orientation = "P";
                                   },
                                   true, false};
  return kind;
}

// Enables the two reference entries and their prompts only while SelectedRef is nonzero. Both the
// refresh and the accepted handler call it, so a newly shown record and a freshly ticked box leave
// the controls in the same state. The range values themselves are not touched.
void applyReferences(FormatForm& f) {
  for (const char* id : {"?RefFrom:Prompt", "?ARL:RefFrom", "?RefTo:Prompt", "?ARL:RefTo"})
    f.usable(id, ARL.SelectedRef != 0);
}

const ar::FormatFormConfig& formConfig() {
  // The lambda runs once, on the first call. The handlers it stores capture nothing: they get the
  // form as an argument and keep their values in the global ARL record, so one config can serve
  // each opening of the form.
  static const ar::FormatFormConfig config = [] {
    ar::FormatFormConfig c;
    c.kind = &receiptProofKind();
    c.procedure = "UpdateARReceiptProofLimits";
    c.windowId = "P259$QUICKWINDOW";
    c.insertTitle = "Adding a Receipt Proof Listing";
    c.changeTitle = "Changing a Receipt Proof Listing";
    c.helpTopic = "html/AR_Receipt_Proof_Listing.htm#ar_insert_or_change_a_receipt_proof_listing_screen";
    c.width = 420;
    c.height = 200;
    c.rangesByEnable = true;
    c.autoEntry = {"?ARL:ReportTitle", "?ARL:JobFrom", "?ARL:JobTo"};
    c.layout = [](FormatForm& f) {
      Window& w = f.window();
      f.addCustomerChoice(8, 24, "Customers", "All", false);
      w.group("?ReferencesGroup", "Reference Numbers").at(210, 24, 200, 40);
      // The group has to be created first, since w[...] looks it up by name to put the controls
      // inside it.
      w.within(w["?ReferencesGroup"], [&] {
        w.check("?ARL:SelectedRef", "Select References:", ARL.SelectedRef).at(216, 34);
        w.prompt("?RefFrom:Prompt", "From").at(216, 48);
        w.entry("?ARL:RefFrom", ARL.RefFrom, "@n_11b").at(240, 48, 60, 10);
        w.prompt("?RefTo:Prompt", "To").at(306, 48);
        w.entry("?ARL:RefTo", ARL.RefTo, "@n_11b").at(320, 48, 60, 10);
      });
      f.addJobChoice(8, 92, "Job", "All", false);
      w.option("?ARL:PrintOrder", "Print Order", ARL.PrintOrder).at(210, 70, 90, 34).tip("Select the Order of Printing");
      w.within(w["?ARL:PrintOrder"], [&] {
        // The radios store the one-letter Value, not the caption, so a caption can be reworded
        // without changing what saved formats hold.
        w.radio("?EntryOrder", "Entry Order", Value("E")).at(216, 80);
        w.radio("?CustomerOrder", "Customer Order", Value("C")).at(216, 91);
      });
      w.option("?ARL:InvoiceType", "Receipt Type", ARL.InvoiceType).at(306, 70, 104, 46)
          .tip("Select Type of Invoices to be Included");
      w.within(w["?ARL:InvoiceType"], [&] {
        w.radio("?TradeInvoice", "Trade Invoice", Value("T")).at(312, 80);
        w.radio("?ProgressBilling", "Progress Billing", Value("P")).at(312, 91);
        w.radio("?BothTypes", "Both", Value("B")).at(312, 102);
      });
      f.addOrientation(210, 120);
    };
    c.refresh = [](FormatForm& f) { applyReferences(f); };
    c.selected = [](FormatForm& f, int feq) {
      // Moving to the upper bound while it is still zero copies the lower one, so a single
      // reference is typed once: From 1042 gives To 1042. DISPLAY is needed because the assignment
      // changes only the record, not the screen.
      if (feq == f.window().feq("?ARL:RefTo") && Decimal(ARL.RefTo).isZero()) {
        ARL.RefTo = ARL.RefFrom;
        DISPLAY("?ARL:RefTo");
      }
    };
    c.accepted = [](FormatForm& f, int feq) {
      if (feq == f.window().feq("?ARL:SelectedRef")) applyReferences(f);
      // Same fill when the lower bound is accepted. Only a zero is replaced: From 500 makes To
      // 500, and a later From 400 leaves To at 500.
      if (feq == f.window().feq("?ARL:RefFrom") && Decimal(ARL.RefTo).isZero()) {
        ARL.RefTo = ARL.RefFrom;
        DISPLAY("?ARL:RefTo");
      }
      return Level::Benign;
    };
    return c;
  }();
  return config;
}

const ar::FormatListConfig& listConfig() {
  // Designated initialisers must follow the order in which FormatListConfig declares its fields.
  static const ar::FormatListConfig config{.kind = &receiptProofKind(),
                                           .windowId = "P258$QUICKWINDOW",
                                           .title = "Receipt Proof Listing",
                                           .helpTopic = "html/AR_Receipt_Proof_Listing.htm",
                                           .tips = {},
                                           .firstHeader = "Report",
                                           .oneRowMode = false,
                                           .dateLeft = false};
  return config;
}

}  // namespace

void BrowseARReceiptProofLimits() { ar::runFormatList(listConfig()); }
void UpdateARReceiptProofLimits() { ar::runFormatForm(formConfig()); }

}  // namespace crv::ar::receiptprint
