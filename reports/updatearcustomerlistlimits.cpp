// The customer listings' format form: customers by number or by name, which customers are
// skipped, the order, one of five listings, what the detail listing includes, orientation
// and the label stock.
#include <string>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/pickers.h"
#include "platform/ui/ui.h"
#include "reports/formatkinds.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// Sets up the form and the list of saved customer listings through hooks that work on the shared
// ARL record. Opening fills blank choices with defaults and then puts the label format into the
// button's caption. From there on, a refresh or a new report format goes through applyFormat,
// which enables the controls that the chosen listing uses. The label button sends the stored
// format out and gets the new one back through the global FULLNAME. Several ARL fields hold
// something other than their names suggest, so the captions in the layout tell what is stored.
void labelText(Window& w) {
  if (!ARL.LabelFormat.blank()) w["?LabelFormat"].text("Select Label Format (" + ARL.LabelFormat.clip() + ")");
}

// The label button is live for M, the detail group and the orientation for D; with N, A or P all
// three are disabled. The result depends on ARL.ReportFormat alone, so it can be run as often as
// needed.
void applyFormat(FormatForm& f) {
  Window& w = f.window();
  // On a locked format the states are left alone, because disable(false) would switch a control on
  // again.
  if (f.locked()) return;
  w["?LabelFormat"].disable(ARL.ReportFormat != "M");
  w["?DetailGroup"].disable(ARL.ReportFormat != "D");
  w["?ARL:Orientation"].disable(ARL.ReportFormat != "D");
}

}  // namespace

FormatFormConfig customerListConfig() {
  FormatFormConfig c;
  c.kind = &formatKind(FormatKindId::CustomerList);
  c.procedure = "UpdateARCustomerListLimits";
  c.windowId = "P103$QUICKWINDOW";
  c.insertTitle = "Adding a Customer Listing";
  c.changeTitle = "Changing a Customer Listing";
  c.helpTopic = "html/AR_Customer_Listings.htm#ar_insert_or_change_a_customer_listing_screen";
  c.width = 420;
  c.height = 250;
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    f.addCustomerChoice(8, 24, "Customers");
    f.addCustomerNames(8, 90, false);
    // ChangeOrders stands for skipping inactive customers here, and NonJob for the mailing list
    // restriction. The job status form uses ChangeOrders for real change orders.
    w.check("?ARL:ChangeOrders", "Skip Inactive", ARL.ChangeOrders).at(8, 126);
    w.check("?ARL:NonJob", "Print Only \"Mailing List\" Customers", ARL.NonJob).at(8, 138);
    w.option("?ARL:PrintOrder", "Print Order", ARL.PrintOrder).at(8, 152, 190, 34);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?ByName", "Customer Name", Value("N")).at(14, 162);
      w.radio("?ByNumber", "Customer Number", Value("I")).at(14, 173);
    });
    w.option("?ARL:ReportFormat", "Report Format", ARL.ReportFormat).at(210, 24, 100, 68);
    w.within(w["?ARL:ReportFormat"], [&] {
      // N means name and number in this field but customer name in PrintOrder, so the two sets of
      // letters must be kept apart.
      w.radio("?NameNumber", "Name && Number", Value("N")).at(216, 34);
      w.radio("?AddressListing", "Address Listing", Value("A")).at(216, 45);
      w.radio("?DetailListing", "Detail", Value("D")).at(216, 56);
      w.radio("?PhoneListing", "Phone Number", Value("P")).at(216, 67);
      w.radio("?MailingLabels", "Mailing Labels", Value("M")).at(216, 78);
    });
    w.group("?DetailGroup", "Include on Detail Listing").at(210, 96, 200, 66);
    w.within(w["?DetailGroup"], [&] {
      // The five checks in this group also borrow ARL fields, for instance SeparateByJob for
      // ship-to addresses.
      w.check("?ARL:IncludeReconciledItems", "User-Defined Values", ARL.IncludeReconciledItems).at(216, 106);
      w.check("?ARL:SeparateByJob", "Ship-to Addresses", ARL.SeparateByJob).at(216, 117);
      w.check("?ARL:RetentionInAging", "Additional Phone Numbers", ARL.RetentionInAging).at(216, 128);
      w.check("?ARL:SelectedInvoices", "Additional Contacts", ARL.SelectedInvoices).at(216, 139);
      w.check("?ARL:CustomersWithNoInvoices", "Notes", ARL.CustomersWithNoInvoices).at(216, 150);
    });
    f.addOrientation(314, 24);
    w.button("?LabelFormat", "Select Label Format").at(210, 168, 120, 14);
  };
  c.opened = [](FormatForm& f) {
    // Only blank fields get a default, so saved choices survive. The label format must be filled
    // before labelText runs, since that leaves the caption alone when the format is blank.
    if (ARL.PrintOrder.blank()) ARL.PrintOrder = "I";
    if (ARL.ReportFormat.blank()) ARL.ReportFormat = "N";
    if (ARL.LabelFormat.blank()) ARL.LabelFormat = "5160";
    labelText(f.window());
  };
  c.refresh = [](FormatForm& f) { applyFormat(f); };
  c.accepted = [](FormatForm& f, int feq) {
    Window& w = f.window();
    abc::WindowManager& m = f.manager();
    if (feq == w.feq("?ARL:ReportFormat")) {
      applyFormat(f);
    } else if (feq == w.feq("?LabelFormat")) {
      m.Update();
      // Passes "CL" and the format filled up with blanks to ten characters: 5160 becomes CL5160
      // and six blanks, twelve characters in all.
      FULLNAME = "CL" + std::string(ARL.LabelFormat.view()) + std::string(10 - ARL.LabelFormat.view().size(), ' ');
      SELECTCHECKFORMAT();
      // A blank name on return keeps the present label format. Otherwise the first ten characters
      // are stored, with no prefix skipped, and the caption is made again.
      if (!FULLNAME.blank()) {
        ARL.LabelFormat = FULLNAME.view().substr(0, 10);
        labelText(w);
      }
    }
    return Level::Benign;
  };
  return c;
}

FormatListConfig customerListListConfig() {
  return FormatListConfig{&formatKind(FormatKindId::CustomerList),
          "P82$QUICKWINDOW",
          "Customer Listings",
          "html/AR_Customer_Listings.htm",
          {"List of Saved Customer Listing Reports", "Add a New Customer Listing Report",
           "Make Changes to Highlighted Customer Listing Report", "Delete Highlighted Customer Listing Report",
           "Generate Highlighted Customer Listing Report"}};
}

void UpdateARCustomerListLimits() { runFormatForm(formatFormConfig(FormatKindId::CustomerList)); }

}  // namespace crv::ar
