#include "invoices/updatearinv.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frame/browselist.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "invoices/invoicecard.h"
#include "invoices/invoicedata.h"
#include "invoices/invoiceheader.h"
#include "invoices/invoicelines.h"
#include "invoices/invoicemodule.h"
#include "invoices/invoicetabs.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "invoices/invoicestate.h"
#include "invoices/invoicetotals.h"
#include "invoices/newinvoice.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/calendar.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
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
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Due or discount date from the customer's rule: 'N' days after the invoice date, else the
// given day of the following month (0 days: no date from the rule).
Date ruleDate(Date invoiceDate, const std::string& type, int days, Date otherwise) {
  if (invoiceDate == 0) return otherwise;
  if (type == "N") return Date(invoiceDate + days);
  if (days != 0) return DATE(MONTH(invoiceDate) + 1, days, YEAR(invoiceDate));
  return otherwise;
}

// One line of the invoice as it was when the form opened.
using LineSnapshot = std::vector<ARDETB_Rec>;

db::Read readLines(Long invoice, LineSnapshot& lines) {
  lines.clear();
  return db::collect(
      lines, &ARDETB_Rec::KEYINVOICEID, [invoice](ARDETB_Rec& k) { k.InvoiceID = invoice; },
      [invoice](const ARDETB_Rec& l) { return l.InvoiceID == invoice; });
}

// For what is only shown or asked: lines that cannot be read are none.
LineSnapshot readLines(Long invoice) {
  LineSnapshot lines;
  readLines(invoice, lines);
  return lines;
}

// The invoice has a line (one key read, not the whole invoice).
bool hasLines(Long invoice) {
  ARDETB_Rec first;
  return static_cast<bool>(db::first(
      first, &ARDETB_Rec::KEYINVOICEID, [invoice](ARDETB_Rec& k) { k.InvoiceID = invoice; },
      [invoice](const ARDETB_Rec& l) { return l.InvoiceID == invoice; }));
}

bool sameLines(const LineSnapshot& a, const LineSnapshot& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(ARDETB_Rec)) != 0) return false;
  return true;
}

// The quantities the relieving lines hold, by item, location and area.
struct Held {
  std::string item, location, bin;
  Decimal quantity;
};
void addHeld(std::vector<Held>& held, const LineSnapshot& lines, int sign) {
  for (const ARDETB_Rec& l : lines) {
    if (l.RelieveInventory == 0 || l.ItemID.blank()) continue;
    Decimal q = l.Quantity;
    if (sign < 0) q = Decimal(0) - q;
    bool found = false;
    for (Held& h : held) {
      if (h.item == l.ItemID.clip() && h.location == l.LocationID.clip() && h.bin == l.BinID.clip()) {
        h.quantity += q;
        found = true;
      }
    }
    if (!found) held.push_back({l.ItemID.clip(), l.LocationID.clip(), l.BinID.clip(), q});
  }
}

class InvoiceForm {
 public:
  InvoiceForm() : LineView(ARDETB), Handed(std::exchange(handedInvoice, nullptr)) {
    LineRows.carries(ARDB.DetailID).carries(ARDB.TextFlag);
    if (Handed) {
      for (const ARDETB_Rec& l : Handed->lines) {
        HeldLines.buffer() = l;
        HeldLines.ADD();
      }
    }
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 330).icon("Ar.ico").resizable();
    Control& cust = w.group("?CustomerGroup", "Customer Information").at(4, 4, 200, 96);
    w.within(cust, [&] {
      w.prompt("?EnteredCustomer:Prompt", "Customer # (or name)").at(8, 16);
      w.string("?RequiredMark1", "*").at(78, 16).fontColor(COLOR::Red).hide();
      w.entry("?EnteredCustomer", EnteredCustomer, "@s10").at(84, 16, 60, 10).req();
      w.entry("?ARIB:CustomerID", ARIB.CustomerID, "@n_6b").at(146, 16, 10, 10).hide().tip("Customer ID Number");
      w.button("?LookupCustomer", "...").at(158, 16, 12, 10);
      // A combo: an invoice from a sales order shows the order's name, which is on no list.
      w.combo("?LOCALCUSTOMERNAME", LocalCustomerName).at(8, 30, 190, 10).from(NameSource);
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
      w.check("?ARIB:Prepaid", "Pr&e-Paid", ARIB.Prepaid).at(332, 16);
      w.prompt("?ARIB:InvoiceDate:Prompt", "Invoice Date").at(332, 28);
      w.string("?RequiredMark2", "*").at(378, 28).fontColor(COLOR::Red).hide();
      w.entry("?ARIB:InvoiceDate", ARIB.InvoiceDate, "@d1").at(384, 28, 50, 10).req();
      w.button("?CalInvoiceDate", "...").at(436, 28, 12, 10);
      w.prompt("?ARIB:DueDate:Prompt", "Due Date").at(332, 40);
      w.entry("?ARIB:DueDate", ARIB.DueDate, "@d1b").at(384, 40, 50, 10);
      w.button("?CalDueDate", "...").at(436, 40, 12, 10);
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
        w.button("?LineDelete", "&Delete").at(288, 284, 40, 12);
        w.button("?LineUp", "").at(8, 284, 16, 12).icon("VSMOVEUP.ICO").tip("Move record up one");
        w.button("?LineTop", "").at(26, 284, 16, 12).icon("VSMOVEBG.ICO").tip("Move record to top");
        w.button("?LineDown", "").at(44, 284, 16, 12).icon("VSMOVEDN.ICO").tip("Move record down one");
        w.button("?LineBottom", "").at(62, 284, 16, 12).icon("VSMOVEND.ICO").tip("Move record to bottom");
      });
      Control& disc = w.tab("?Tab:2", "&Discount && Retention");
      w.within(disc, [&] {
        Control& opt = w.option("?DISCOUNTRETENTIONSELECTION", "", DiscountOrRetention).at(8, 122, 200, 14);
        w.within(opt, [&] {
          w.radio("?Discount", "Discount", "D").at(10, 124);
          w.radio("?Retention", "Retention", "R").at(70, 124);
        });
        w.prompt("?ARIB:DiscTerms:Prompt", "Terms").at(8, 142);
        w.entry("?ARIB:DiscTerms", ARIB.DiscTerms, "@s20").at(60, 142, 90, 10).tip("Discount Terms Description");
        w.prompt("?Rate:Prompt", "Rate").at(8, 156);
        w.entry("?ARIB:DiscountRate", ARIB.DiscountRate, "@N6.2~%~b").at(60, 156, 40, 10).tip("Discount Rate");
        w.entry("?ARIB:RetentionRate", ARIB.RetentionRate, "@n6.2~%~b").at(60, 156, 40, 10).hide().tip("Retention Rate");
        w.prompt("?Amount:Prompt", "Amount").at(8, 170);
        w.entry("?ARIB:Discount", ARIB.Discount, "@n-19.2b").at(60, 170, 60, 10);
        w.entry("?ARIB:Retention", ARIB.Retention, "@n-19.2b").at(60, 170, 60, 10).hide();
        w.prompt("?ARIB:DiscountExpires:Prompt", "Expires").at(8, 184);
        w.entry("?ARIB:DiscountExpires", ARIB.DiscountExpires, "@d1b").at(60, 184, 50, 10);
        w.button("?CalDiscountExpires", "...").at(112, 184, 12, 10);
      });
      Control& ship = w.tab("?Tab:3", "&Shipping");
      w.within(ship, [&] { buildShipping(w); });
      Control& commission = w.tab("?Tab:4", "Commission");
      w.within(commission, [&] { Tabs.BuildCommissions(w, 8, 122); });
      Control& attachments = w.tab("?Tab:5", "Attachments");
      w.within(attachments, [&] { Tabs.BuildAttachments(w, 8, 122, 170); });
      Control& notes = w.tab("?Tab:6", "&Notes");
      w.within(notes, [&] {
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
      w.string("?LessRetention", ARIB.Retention, "@n14.2b").at(440, 186, 70, 10).right();
      w.prompt("?NETINVOICEAMOUNT:Prompt", "Total").at(352, 204);
      w.string("?NETINVOICEAMOUNT", NetInvoiceAmount, "@n-17.2").at(440, 204, 70, 10).right();
      w.button("?PrintInvoice", "&Print Invoice").at(440, 222, 70, 14);
    });
    w.check("?ENTRYWIZARD", "Wizard", Wizard.On).at(4, 312);
    w.string("?RequiredLegend", "* Required Entry").at(50, 312).fontColor(COLOR::Red).hide();
    w.button("?Back", "< &Back").at(256, 310, 45, 14).hide();
    w.button("?Next", "&Next >>").at(306, 310, 45, 14).hide();
    w.button("?OK", "&OK").at(360, 310, 45, 14).def();
    w.button("?Cancel", "Cancel").at(410, 310, 45, 14);
    w.button("?Help", "Help").at(460, 310, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // ---- the customer
  void showCustomer() {
    CityStateZip = ARC.City.blank() ? ARC.State.clip() + " " + ARC.Zip.clip()
                                    : ARC.City.clip() + ", " + ARC.State.clip() + " " + ARC.Zip.clip();
    LocalCustomerName = ARC.CustomerName;
    DISPLAY();
  }
  bool readCustomer(Long id) {
    CLEAR(ARC);
    ARC.CustomerID = id;
    return id != 0 && Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign;
  }

  // What the typed customer text names: a number, or the start of an active customer's
  // name. A text no active customer's name starts with names nobody: the look-up opens.
  void acceptTypedCustomer() {
    if (typedInvoiceCustomer(EnteredCustomer, LocalCustomerName, false)) takeCustomerNumber();
  }

  void lookupCustomer() {
    ARC.CustomerID = ARIB.CustomerID;
    if (ThisWindow.Run(1, SelectRecord) != RequestCompleted) {
      SELECT("?EnteredCustomer");
      return;
    }
    ARIB.CustomerID = ARC.CustomerID;
    takeCustomerNumber();
  }

  void takeCustomerNumber() {
    if (!readCustomer(ARIB.CustomerID)) {
      lookupCustomer();
      return;
    }
    EnteredCustomer = std::to_string(ARIB.CustomerID);
    customerDefaults();
    importantNotes();
    TEST = ARIB.CustomerID;
    ThisWindow.Reset(true);
  }

  void customerDefaults() {
    if (!readCustomer(ARIB.CustomerID)) return;
    showCustomer();
    if (ARC.CreditHold == 1 &&
        MESSAGE("This customer has been placed on credit hold.  Are |you sure you wish to enter an invoice at this "
                "time?",
                "Credit Hold Warning", ICON::Question, "&No|&Yes") != 2)
      return;
    keepCustomerNameListed(ARC.CustomerID, ARC.CustomerName.view());
    LocalCustomerName = ARC.CustomerName;
    if (ARC.Active == 0)
      MESSAGE(ARC.CustomerName.clip() + " has been marked inactive!", "Inactive Customer Selected", ICON::Information);
    ARIB.Terms = ARC.DueTerms;
    if (!ARC.TaxCode.blank()) {
      ART.TaxCode = ARC.TaxCode;
      if (Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign) {
        ARIB.TaxCode = ART.TaxCode;
        TotalTaxRate = static_cast<double>(ART.TaxRate);
      }
    }
    if (ARIB.TaxCode.blank()) {
      TotalTaxRate = static_cast<double>(ARC.TaxRate);
      ARIB.TaxRate1 = static_cast<double>(ARC.TaxRate);
    }
    const int dueDays = static_cast<int>(Decimal(ARC.DueDays).toInt64());
    const int discDays = static_cast<int>(Decimal(ARC.DiscountDays).toInt64());
    ARIB.DueDate = ruleDate(ARIB.InvoiceDate, ARC.DueType.clip(), dueDays, ARIB.DueDate);
    ARIB.DiscountExpires = ruleDate(ARIB.InvoiceDate, ARC.DiscountType.clip(), discDays, ARIB.DiscountExpires);
    ARIB.DiscTerms = ARC.DiscountTerms;
    ARIB.DiscountRate = Decimal(ARC.DiscountRate).toDouble();
    if (ARIB.JobID.blank() && !ARC.IncomeAccount.blank()) ARIB.IncomeAccount = ARC.IncomeAccount;
    ARIB.SalesRep = ARC.SalesRep;
    recompute();
  }

  void importantNotes() {
    const Long customer = ARIB.CustomerID;
    std::vector<std::pair<std::string, std::string>> shown;
    if (db::forEach(
            &NOTES_Rec::KEYCUSTOMERID, [customer](NOTES_Rec& k) { k.CustomerID = customer; },
            [customer](const NOTES_Rec& n) { return n.CustomerID == customer; },
            [&](const NOTES_Rec& n) {
              if (n.RemindType == 1 || n.RemindType == 3) shown.push_back({n.Heading.clip(), n.Note.clip()});
            })
            .failed())
      MESSAGE(ERROR() + " Reading Notes");
    for (auto& [heading, text] : shown) {
      std::string out;
      std::size_t col = 0;
      for (char c : text) {
        if (c == ' ' && col >= 50) {
          out += '|';
          col = 0;
          continue;
        }
        out += c;
        ++col;
      }
      MESSAGE(heading + "|" + out, "Important Customer Note", "~bell.ico");
    }
  }

  // ---- the job
  bool acceptJob() {
    if (ARIB.JobID.blank()) {
      ARIB.Retention = 0;
      ARIB.RetentionRate = 0;
      QuickWindow["?Retention"].disable();
      return true;
    }
    JCH.JobID = ARIB.JobID;
    if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
      // Not a job id: the start of an open job's name, offered just below the field.
      Window& w = QuickWindow;
      const Control& field = w["?ARIB:JobID"];
      const double place = w.x() + field.x() + 5 + (w.y() + field.y() + 30) / 1000.0;
      bool named = false;
      const std::string chosen = jobByName(ARIB.JobID.clip(), place, named);
      if (named && chosen.empty()) {
        SELECT("?ARIB:JobID");
        return false;
      }
      if (named) {
        ARIB.JobID = chosen;
        JCH.JobID = ARIB.JobID;
      }
      if (!named || Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
        if (ThisWindow.Run(2, SelectRecord) != RequestCompleted) {
          SELECT("?ARIB:JobID");
          return false;
        }
        ARIB.JobID = JCH.JobID;
      }
    }
    offerCustomerJobAssociation(ARIB.CustomerID, false);
    if (JCH.Closed == 1) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("Job " + ARIB.JobID.clip() + " is closed to new transactions, please select a different Job ID.",
              "Job is Closed", ICON::Exclamation);
      ARIB.JobID = "";
      SELECT("?ARIB:JobID");
      return false;
    }
    if (JCH.Active == 0) {
      BEEP(SOUND::SystemExclamation);
      if (MESSAGE("Job " + ARIB.JobID.clip() + " has been marked 'Inactive', |are you sure you want to assign this "
                                                "invoice to this job?",
                  "Assign to Inactive Job?", ICON::Question, "&Yes|&No") != 1) {
        ARIB.JobID = "";
        SELECT("?ARIB:JobID");
        return false;
      }
    }
    if (ARIB.CustomerID == 0 && JCH.CustomerID != 0) {
      ARIB.CustomerID = JCH.CustomerID;
      takeCustomerNumber();
    }
    if (!JCH.DefaultPONumber.blank()) ARIB.PurchaseOrderID = JCH.DefaultPONumber;
    if (!JCH.IncomeControl.blank()) ARIB.IncomeAccount = JCH.IncomeControl;
    if (!JCH.TaxCode.blank()) ARIB.TaxCode = JCH.TaxCode;
    QuickWindow["?Retention"].enable();
    recompute();
    return true;
  }

  // ---- taxes and totals
  void recompute() {
    const InvoiceLineSums sums = Handed ? sumInvoiceLines(Handed->lines) : sumInvoiceLines(ARIB.InvoiceID);
    Tabs.FollowSubtotal(Decimal(ARIB.PreTaxAmount), sums.subtotal);
    Taxable = sums.taxable;
    ARIB.PreTaxAmount = sums.subtotal;
    const InvoiceTax tax = computeInvoiceTax(ARIB, Taxable, TotalTaxRate);
    TotalTax = tax.totalTax;
    if (tax.underCode) TotalTaxRate = tax.totalRate;
    else TotalTaxRate = static_cast<double>(ARIB.TaxRate1);
    NetInvoiceAmount = computeInvoiceTotals(ARIB, tax.totalTax);
    // The discount follows the rate on the new amount and tax, so terms chosen with the
    // customer reach the invoice once its lines are in (taken before the totals it would lag
    // one change behind, and a save right after would keep the stale figure).
    ARIB.Discount = discountFor(ARIB, Decimal(TotalTax));
    Window& w = QuickWindow;
    const bool code = !ARIB.TaxCode.blank();
    w["?TaxRateGroup"].disable(code);
    w["?TaxBreakdown"].hide(!code);
    DISPLAY();
  }

  void showPrepaid() {
    Window& w = QuickWindow;
    const bool pre = ARIB.Prepaid != 0;
    for (const char* id : {"?ARIB:DueDate:Prompt", "?ARIB:DueDate", "?CalDueDate"}) w[id].hide(pre);
    for (const char* id : {"?ARIB:PaidDate:Prompt", "?ARIB:PaidDate", "?CalPaidDate", "?ARIB:CheckNo:Prompt", "?ARIB:CheckNo", "?Card",
                           "?ARIB:CheckingAccount:Prompt", "?ARIB:CheckingAccount", "?ARIB:DepositRef:Prompt",
                           "?ARIB:DepositRef"})
      w[id].hide(!pre);
    for (const char* id : {"?ARIB:ARAccount:Prompt", "?ARIB:ARAccount", "?LookupARAccount"}) w[id].hide(pre);
  }

  void showDiscountOrRetention() {
    Window& w = QuickWindow;
    const bool disc = DiscountOrRetention.clip() != "R";
    for (const char* id : {"?ARIB:DiscTerms", "?ARIB:DiscountRate", "?ARIB:Discount", "?ARIB:DiscountExpires",
                           "?ARIB:DiscTerms:Prompt", "?ARIB:DiscountExpires:Prompt"})
      w[id].hide(!disc);
    for (const char* id : {"?ARIB:RetentionRate", "?ARIB:Retention"}) w[id].hide(disc);
  }

  // ---- the order of the lines: the invoice keeps its set of sequence numbers, only their
  // assignment to its lines changes (how: 1 up, 2 top, 3 down, 4 bottom)
  void moveLine(int how) {
    if (Handed) return;
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0 || BRW1.UpdateViewRecord() != Level::Benign) return;
    const Long moving = ARDB.DetailID;
    LineSnapshot lines = readLines(ARIB.InvoiceID);
    std::vector<Long> ids;
    std::vector<Long> numbers;
    for (const ARDETB_Rec& l : lines) {
      ids.push_back(l.DetailID);
      numbers.push_back(l.SequenceNo);
    }
    const auto at = std::find(ids.begin(), ids.end(), moving);
    if (at == ids.end()) return;
    const std::size_t i = static_cast<std::size_t>(at - ids.begin());
    std::vector<Long> order = ids;
    const bool up = how == 1 || how == 2;
    if (up ? i == 0 : i + 1 == ids.size()) return;
    if (how == 1) std::swap(order[i], order[i - 1]);
    else if (how == 3) std::swap(order[i], order[i + 1]);
    else if (how == 2) std::rotate(order.begin(), order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 1);
    else std::rotate(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 1, order.end());
    db::Transaction t({ARDETB}, 1);
    if (!t) return;
    // Parked above the file's highest number first, so no two lines ever share one.
    Long park = 0;
    bool ok = !db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) {
                 park = std::max<Long>(park, l.SequenceNo);
               }).failed();
    const auto renumber = [&](std::size_t k, Long number) {
      return static_cast<bool>(db::update(
          &ARDETB_Rec::KEYDETAILID, [&](ARDETB_Rec& key) { key.DetailID = order[k]; },
          [number](ARDETB_Rec& l) {
            l.SequenceNo = number;
            return true;
          }));
    };
    for (std::size_t k = 0; k < order.size() && ok; ++k) ok = renumber(k, park + 1 + static_cast<Long>(k));
    for (std::size_t k = 0; k < order.size() && ok; ++k) ok = renumber(k, numbers[k]);
    if (ok) ok = t.commit();
    if (!ok) {
      const std::string why = ERROR();
      t.rollback();
      MESSAGE(why + " Saving ARDetB");
      return;
    }
    // The list follows the line that moved.
    CLEAR(ARDB);
    ARDB.DetailID = moving;
    if (Access::get(ARDETB).TryFetch(ARDB.KEYDETAILID) == Level::Benign) BRW1.ResetQueue(ResetMode::Buffer);
    else BRW1.ResetQueue(ResetMode::Current);
  }

  // ---- the lines a caller handed over, held until the save writes them
  bool anyLines() const { return Handed ? !Handed->lines.empty() : hasLines(ARIB.InvoiceID); }
  Level writeHandedLines(LineSnapshot& written);

  // ---- saving
  // The questions that may still refuse the save come first; nothing is written before the
  // user has answered them all.
  bool checksPass();
  Level saveWithInvoice();
  std::string logText(bool inserted) const;

  // ---- cancelling a change: the lines go back to what they were
  void restoreLines() {
    LineSnapshot now;
    if (readLines(Snapshot.invoice, now).failed()) {
      MESSAGE(ERROR() + " Reading ARDetB");
      return;
    }
    if (sameLines(now, Snapshot.lines)) return;
    db::Transaction t({ARDETB});
    if (!t) return;
    for (const ARDETB_Rec& l : now)
      if (db::remove(&ARDETB_Rec::KEYDETAILID, [&](ARDETB_Rec& k) { k.DetailID = l.DetailID; }).failed()) return;
    for (ARDETB_Rec l : Snapshot.lines)
      if (db::add(l).failed()) return;
    t.commit();
  }

  // ---- the shipping tab: the address from a job, a vendor, a customer or typed
  void buildShipping(Window& w) {
    w.prompt("?ARIB:ShipVia:Prompt", "Ship Via").at(8, 122);
    w.entry("?ARIB:ShipVia", ARIB.ShipVia, "@s20").at(60, 122, 90, 10);
    w.prompt("?ARIB:FOB:Prompt", "F.O.B.").at(160, 122);
    w.within(w.option("?ARIB:FOB", "", ARIB.FOB).at(188, 118, 120, 16), [&] {
      w.radio("?ARIB:FOB:Radio1", "Origin").at(192, 122);
      w.radio("?ARIB:FOB:Radio2", "Destination").at(240, 122);
    });
    w.prompt("?ARIB:ShipToType:Prompt", "Ship To").at(8, 138);
    w.dropList("?ARIB:ShipToType", ShipToChoice, "Job|Vendor|Customer|Customer Ship-To|Other").at(60, 138, 74, 10);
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
  void showShipToType() {
    Window& w = QuickWindow;
    const std::string type = ARIB.ShipToType.clip();
    if (ShipToChoice.clip() != "Customer Ship-To" || type != "Customer") ShipToChoice = type;
    const bool job = type == "Job", vendor = type == "Vendor", customer = type == "Customer";
    for (const char* id : {"?ARIB:ShipToJob:Prompt", "?ARIB:ShipToJob", "?LookupShipToJob"}) w[id].hide(!job);
    for (const char* id : {"?ARIB:ShipToVendor:Prompt", "?ARIB:ShipToVendor", "?LookupShipToVendor"})
      w[id].hide(!vendor);
    for (const char* id : {"?ARIB:ShipToCustomer:Prompt", "?ARIB:ShipToCustomer", "?LookupShipToCustomer",
                           "?AlternateShipTo"})
      w[id].hide(!customer);
  }

  void shipToTypeChosen() {
    ARIB.ShipToType = ShipToChoice.clip() == "Customer Ship-To" ? std::string("Customer") : ShipToChoice.clip();
    showShipToType();
    ARIB.ShipToName = "";
    ARIB.ShipToAddress1 = "";
    ARIB.ShipToAddress2 = "";
    ARIB.ShipToCity = "";
    ARIB.ShipToState = "";
    ARIB.ShipToZip = "";
    if (ARIB.ShipToType.clip() == "Job" && ARIB.ShipToJob.blank() && !ARIB.JobID.blank()) {
      ARIB.ShipToJob = ARIB.JobID;
      QuickWindow.post(EVENT::Accepted, QuickWindow.feq("?ARIB:ShipToJob"));
    }
    DISPLAY();
  }

  // A ship-to job, vendor or customer typed (or 0/blank: nothing to fill); one that is not on
  // file opens its list. The invoice's own customer stays in the customer buffer.
  bool shipToAccepted(int kind, bool button) {
    bool found = false;
    if (kind == 1) {
      if (ARIB.ShipToJob.blank() && !button) return true;
      found = !button && shipToFromJob(ARIB.ShipToJob.clip());
      if (!found) {
        JCH.JobID = ARIB.ShipToJob;
        if (ThisWindow.Run(6, SelectRecord) != RequestCompleted) return SELECT("?ARIB:ShipToJob"), false;
        ARIB.ShipToJob = JCH.JobID;
        shipToFromJob(ARIB.ShipToJob.clip());
      }
    } else if (kind == 2) {
      if (ARIB.ShipToVendor == 0 && !button) return true;
      found = !button && shipToFromVendor(ARIB.ShipToVendor);
      if (!found) {
        APV.VendorID = ARIB.ShipToVendor;
        if (ThisWindow.Run(7, SelectRecord) != RequestCompleted) return SELECT("?ARIB:ShipToVendor"), false;
        ARIB.ShipToVendor = APV.VendorID;
        shipToFromVendor(ARIB.ShipToVendor);
      }
    } else {
      if (ARIB.ShipToCustomer == 0 && !button) return true;
      found = !button && shipToFromCustomer(ARIB.ShipToCustomer);
      if (!found) {
        ARC.CustomerID = ARIB.ShipToCustomer;
        const bool chosen = ThisWindow.Run(8, SelectRecord) == RequestCompleted;
        if (chosen) ARIB.ShipToCustomer = ARC.CustomerID;
        readCustomer(ARIB.CustomerID);
        if (!chosen) return SELECT("?ARIB:ShipToCustomer"), false;
        shipToFromCustomer(ARIB.ShipToCustomer);
      }
    }
    DISPLAY();
    return true;
  }

  // ---- the customer's name list
  // The clerk left the typed customer for the name list: the text names a customer by number
  // or by the start of any customer's name; a text naming nobody opens the customer list.
  void resolveOnNameList() {
    if (!nameListPending(EnteredCustomer.view(), ARIB.CustomerID)) return;
    if (typedInvoiceCustomer(EnteredCustomer, LocalCustomerName, true)) takeCustomerNumber();
  }

  // A name chosen from the list, or typed into it: the first active customer so named.
  void nameChosen() {
    const int row = CHOICE("?LOCALCUSTOMERNAME");
    const std::string text = LocalCustomerName.clip();
    if (row >= 1 && row <= MOD.CustomerNames->RECORDS() &&
        MOD.CustomerNames->entry(row).CustomerName.clip() == text) {
      ARIB.CustomerID = MOD.CustomerNames->entry(row).CustomerID;
    } else {
      const CustomerNameMatch m = customersByName(text, true);
      if (m.count == 0) {
        // Nobody is so named: the name of the invoice's customer comes back.
        LocalCustomerName = readCustomer(ARIB.CustomerID) ? ARC.CustomerName.clip() : std::string();
        DISPLAY("?LOCALCUSTOMERNAME");
        return;
      }
      ARIB.CustomerID = m.first;
    }
    EnteredCustomer = std::to_string(ARIB.CustomerID);
    takeCustomerNumber();
  }

  // ---- what opening shows of the invoice's source and the user's rights
  void openedFromOrder() {
    if (ARIB.ORHID == 0) return;
    QuickWindow["?CustomerGroup"].disable();
    if (ARIB.CustomerID != 0) return;
    CLEAR(ORH);
    ORH.OrderID = ARIB.ORHID;
    if (Access::get(ORHEADER).TryFetch(ORH.KEYORDERID) == Level::Benign) LocalCustomerName = ORH.CustName.clip();
    clearError();
  }

  // Bold captions for the tabs that hold something.
  void tabMarks() {
    Window& w = QuickWindow;
    w["?Tab:1"].fontStyle(anyLines() ? FONT::Bold : FONT::Regular);
    w["?Tab:2"].fontStyle(Decimal(ARIB.Retention).isZero() && Decimal(ARIB.Discount).isZero() ? FONT::Regular
                                                                                               : FONT::Bold);
    Tabs.Marks(w, "?Tab:4", "?Tab:5", "?Tab:6");
  }

  // ---- dates from the calendar
  void calendar(Date& date) {
    ThisWindow.Update();
    if (Calendar.Ask("Select a Date", date) == RequestCompleted) date = Calendar.SelectedDate;
    DISPLAY();
  }

  // The wizard's step 3 starts the first line of an invoice that has none.
  void wizardEntered(int step) {
    if (step == 3 && !anyLines() && ThisWindow.Request != ViewRecord)
      QuickWindow.post(EVENT::Accepted, QuickWindow.feq("?LineInsert"));
    if (ARIB.ORHID != 0 && !CustomerFreed) QuickWindow["?CustomerGroup"].disable();
  }

  // The form's own controls beyond the entry of the header and lines: the tabs, the wizard,
  // calendars, ship-to, the name list and the memo's stored texts. True when handled.
  bool takeTabsAccepted(int f) {
    Window& w = QuickWindow;
    const bool all = ThisWindow.AcceptingAll();
    auto is = [&](const char* id) { return f == w.feq(id); };
    if (all) return false;
    if (Tabs.TakeAccepted(w, f)) return true;
    if (is("?CalInvoiceDate")) calendar(ARIB.InvoiceDate);
    else if (is("?CalDueDate")) calendar(ARIB.DueDate);
    else if (is("?CalPaidDate")) calendar(ARIB.PaidDate);
    else if (is("?CalDiscountExpires")) {
      Date d = ARIB.DiscountExpires;
      calendar(d);
      ARIB.DiscountExpires = d;
      DISPLAY();
    } else if (is("?ENTRYWIZARD")) {
      Wizard.StepNo = 1;
      Wizard.Show();
    } else if (is("?Next")) Wizard.Next();
    else if (is("?Back")) Wizard.Back();
    else if (is("?LOCALCUSTOMERNAME")) nameChosen();
    else if (is("?ARIB:ShipToType")) shipToTypeChosen();
    else if (is("?ARIB:ShipToJob") || is("?LookupShipToJob")) shipToAccepted(1, is("?LookupShipToJob"));
    else if (is("?ARIB:ShipToVendor") || is("?LookupShipToVendor")) shipToAccepted(2, is("?LookupShipToVendor"));
    else if (is("?ARIB:ShipToCustomer") || is("?LookupShipToCustomer"))
      shipToAccepted(3, is("?LookupShipToCustomer"));
    else if (is("?LookupMemo")) {
      ThisWindow.Update();
      ReportFilter = "ARInv";
      GLOBALREQUEST = SelectRecord;
      openProcedure("BROWSETEXT");
      if (GLOBALRESPONSE == RequestCompleted) ARIB.Memo = NOTE.Note.clip().substr(0, 250);
      DISPLAY("?ARIB:Memo");
    } else return false;
    return true;
  }

  // Fields that fill themselves as the clerk reaches them.
  void takeTabsSelected(int f) {
    Window& w = QuickWindow;
    if (f == w.feq("?LOCALCUSTOMERNAME")) {
      resolveOnNameList();
    } else if (f == w.feq("?ARIB:InvoiceDate") && ARIB.InvoiceDate == 0) {
      ARIB.InvoiceDate = TODAY();
      if (readCustomer(ARIB.CustomerID))
        ARIB.DiscountExpires = ruleDate(ARIB.InvoiceDate, ARC.DiscountType.clip(),
                                        static_cast<int>(Decimal(ARC.DiscountDays).toInt64()), ARIB.DiscountExpires);
      DISPLAY();
    } else if (f == w.feq("?ARIB:PaidDate") && ARIB.PaidDate == 0) {
      ARIB.PaidDate = TODAY();
      DISPLAY("?ARIB:PaidDate");
    } else if (f == w.feq("?ARIB:DueDate") && ARIB.DueDate == 0) {
      if (readCustomer(ARIB.CustomerID))
        ARIB.DueDate = ruleDate(ARIB.InvoiceDate, ARC.DueType.clip(), static_cast<int>(Decimal(ARC.DueDays).toInt64()),
                                ARIB.DueDate);
      DISPLAY("?ARIB:DueDate");
    } else if (f == w.feq("?ARIB:ShipToCustomer") && ARIB.ShipToCustomer == 0 && ARIB.CustomerID != 0) {
      ARIB.ShipToCustomer = ARIB.CustomerID;
      shipToFromCustomer(ARIB.ShipToCustomer);
      DISPLAY();
    }
  }

  // The Insert key adds a row to the list of the tab on view.
  void insertKey() {
    static const char* const buttons[] = {"?LineInsert", nullptr, nullptr, "?InsertCommission",
                                          "?InsertAttachment", "?InsertNote"};
    const int tab = CHOICE("?CurrentTab");
    if (ThisWindow.Request != ViewRecord && tab >= 1 && tab <= 6 && buttons[tab - 1])
      QuickWindow.post(EVENT::Accepted, QuickWindow.feq(buttons[tab - 1]));
  }

  // Ctrl + click (the text's case), F2 (the field's button) and files dropped on the tab.
  bool takeTabsFieldEvent() {
    Window& w = QuickWindow;
    const EventInfo& ev = w.event();
    if (ev.event == EVENT::PreAlertKey) return ev.key == KEY::Ctrl + KEY::MouseLeft || ev.key == KEY::F2;
    if (ev.event == EVENT::Drop) {
      if (!ev.files.empty() && CHOICE("?CurrentTab") == 5) Tabs.Dropped(w, ev.files);
      return true;
    }
    if (ev.event != EVENT::AlertKey) return false;
    if (ev.key == KEY::Insert) return insertKey(), true;
    if (ev.key == KEY::Ctrl + KEY::MouseLeft) return Case.TakeClick(w, ev.field);
    if (ev.key != KEY::F2) return false;
    static const std::pair<const char*, const char*> buttons[] = {
        {"?EnteredCustomer", "?LookupCustomer"},       {"?ARIB:JobID", "?LookupJob"},
        {"?ARIB:IncomeAccount", "?LookupIncome"},      {"?ARIB:ARAccount", "?LookupARAccount"},
        {"?ARIB:InvoiceDate", "?CalInvoiceDate"},      {"?ARIB:PaidDate", "?CalPaidDate"},
        {"?ARIB:DueDate", "?CalDueDate"},              {"?ARIB:DiscountExpires", "?CalDiscountExpires"},
        {"?ARIB:ShipToJob", "?LookupShipToJob"},       {"?ARIB:ShipToVendor", "?LookupShipToVendor"},
        {"?ARIB:ShipToCustomer", "?LookupShipToCustomer"}, {"?ARIB:Memo", "?LookupMemo"},
        {"?ARIB:TaxCode", "?LookupTaxCode"}};
    for (const auto& [field, button] : buttons) {
      if (ev.field != w.feq(field)) continue;
      w.post(EVENT::Accepted, w.feq(button));
      return true;
    }
    return false;
  }

  void openTabs() {
    Window& w = QuickWindow;
    Tabs.Opened(w);
    showShipToType();
    for (const char* id : {"?EnteredCustomer", "?ARIB:JobID", "?ARIB:IncomeAccount", "?ARIB:ARAccount",
                           "?ARIB:InvoiceDate", "?ARIB:PaidDate", "?ARIB:DueDate", "?ARIB:DiscountExpires",
                           "?ARIB:ShipToJob", "?ARIB:ShipToVendor", "?ARIB:ShipToCustomer", "?ARIB:Memo",
                           "?ARIB:TaxCode"})
      w[id].alert(KEY::F2);
    w.alert(KEY::Insert);
    Case.Apply(w);
    Wizard.entered = [this](int step) { wizardEntered(step); };
    Wizard.Opened(w);
    openedFromOrder();
    tabMarks();
  }

  InvoiceTabs Tabs;
  GroupWizard Wizard{"ARTradeInvEntryWizard",
                     {{"?CustomerGroup", {"?CustomerGroup"}, "?EnteredCustomer"},
                      {"?HeaderGroup", {"?HeaderGroup"}, "?ARIB:WorkOrder"},
                      {"", {"?CurrentTab"}, "?CurrentTab"},
                      {"?TotalsGroup", {"?TotalsGroup"}, "?ARIB:TaxCode"}},
                     {"?RequiredLegend", "?RequiredMark1", "?RequiredMark2"}};
  CaseChoices Case{{{"?ARIB:InvoiceNo", "ARIB:InvoiceNo"},
                    {"?ARIB:WorkOrder", "ARIB:WorkOrder"},
                    {"?ARIB:PurchaseOrderID", "ARIB:PurchaseOrderID"},
                    {"?ARIB:Terms", "ARIB:Terms"},
                    {"?ARIB:DiscTerms", "ARIB:DiscTerms"},
                    {"?ARIB:ShipToName", "ARIB:ShipToName"},
                    {"?ARIB:ShipToAddress1", "ARIB:ShipToAddress1"},
                    {"?ARIB:ShipToAddress2", "ARIB:ShipToAddress2"},
                    {"?ARIB:ShipToCity", "ARIB:ShipToCity"}}};
  CalendarClass Calendar;
  Str<20> ShipToChoice;
  bool CustomerFreed = false;  // the save asked for the customer of an order's invoice
  QueueSource<CustomerNameEntry> NameSource = [] {
    QueueSource<CustomerNameEntry> src(*MOD.CustomerNames);
    src.field(&CustomerNameEntry::CustomerName);
    return src;
  }();

  BrowseList LineRows{"?Browse:1",
                      {
                          Column(ARDB.ItemID, "Item", 50).resize(),
                          Column(ARDB.Description, "Description", 120).pic("@s40").resize(),
                          Column(ARDB.Quantity, "Quantity", 40).right().pic("@n-12.2b"),
                          Column(ARDB.UnitPrice, "Unit Price", 44).right().pic("@n-14.4b"),
                          Column(ARDB.Amount, "Amount", 50).right().pic("@n-15.2b"),
                          Computed("Tax", 16, [] { return Value(ARDB.Taxable ? "T" : ""); }),
                      }};
  db::View LineView;
  // A new invoice handed over with its lines: they show from memory and are not edited here.
  NewInvoice* Handed;
  Queue<ARDETB_Rec> HeldLines;
  QueueList<ARDETB_Rec> HeldRows{HeldLines,
                                 {
                                     Column(&ARDETB_Rec::ItemID, "Item", 50).resize(),
                                     Column(&ARDETB_Rec::Description, "Description", 120).pic("@s40").resize(),
                                     Column(&ARDETB_Rec::Quantity, "Quantity", 40).right().pic("@n-12.2b"),
                                     Column(&ARDETB_Rec::UnitPrice, "Unit Price", 44).right().pic("@n-14.4b"),
                                     Column(&ARDETB_Rec::Amount, "Amount", 50).right().pic("@n-15.2b"),
                                     Computed<ARDETB_Rec>("Tax", 16,
                                                          [](const ARDETB_Rec& l) { return Value(l.Taxable ? "T" : ""); }),
                                 }};

  Str<10> EnteredCustomer;
  Str<50> LocalCustomerName;
  Str<60> CityStateZip;
  Str<1> DiscountOrRetention{"D"};
  Decimal Taxable;
  Dec<15, 2> TotalTax;
  Real TotalTaxRate = 0;
  Dec<15, 2> NetInvoiceAmount;
  ULong AssignedNumber = 0;
  std::string Notice;
  struct {
    Long invoice = 0;
    LineSnapshot lines;
  } Snapshot;
  static inline thread_local FieldHistory<ARINVB_Rec> History;

  // A card payment locks the amounts, the customer and the lines until it is voided.
  InvoiceCardButton Card{{{"?Browse:1", "?TOTALTAX", "?TOTALTAXRATE", "?ARIB:DiscountRate", "?ARIB:RetentionRate",
                           "?ARIB:Discount", "?ARIB:Retention", "?ARIB:MiscCharge", "?ARIB:Freight", "?ARIB:TaxCode",
                           "?LookupTaxCode", "?ARIB:Prepaid", "?EnteredCustomer", "?LookupCustomer",
                           "?LOCALCUSTOMERNAME"},
                          {"?LineInsert", "?LineChange", "?LineDelete", "?FinanceCharge"},
                          "Please enter invoice detail first before processing credit card.",
                          true}};
  bool CardSaved = false;  // the invoice on the form was accepted for saving

  Window QuickWindow{"P745$QUICKWINDOW", "Update the ARInvoice File"};

  struct LineBrowse : BrowseClass {
    InvoiceForm& p;
    explicit LineBrowse(InvoiceForm& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.LineRows.stripe();
    }
    Level Ask(Long request) override {
      Level rv = Level::Benign;
      INVMOD.AutoNextLine = request == InsertRecord && ARB.ReInsert == 1 ? 1 : 0;
      if (request == DeleteRecord) autoBillingReminder();
      Long after = request == InsertRecord ? highlightedSequence() : 0;
      for (;;) {
        // A new line goes right after the highlighted one (the one just added, in a chain).
        if (request == InsertRecord) INVMOD.NextSequenceNo = placeLineAfter(after);
        const Long placed = INVMOD.NextSequenceNo;
        rv = BrowseClass::Ask(request);
        after = placed;
        if (request == InsertRecord && INVMOD.BundleAnswer == 1) after = addBundleLines(placed);
        else addSerialTextLine(placed);
        // The line form asked for the next line of a batch that enters them one after another.
        if (request != InsertRecord || INVMOD.AutoNextLine != 2) break;
        INVMOD.AutoNextLine = 1;
      }
      INVMOD.LineAbandoned = 0;
      p.recompute();
      return rv;
    }

    // The number of the highlighted line; -1 when the invoice has no lines yet. A line left
    // behind without an id goes first.
    Long highlightedSequence() {
      CLEAR(ARDB);
      ARDB.DetailID = 0;
      if (GET(ARDETB, ARDB.KEYDETAILID)) DELETE(ARDETB);
      clearError();
      if (Records() == 0 || CurrentChoice() == 0 || UpdateViewRecord() != Level::Benign) return -1;
      return ARDB.SequenceNo;
    }

    void autoBillingReminder() {
      if (ARIB.AutoBillPosition == 0) return;
      MESSAGE("This is an invoice generated from an Auto Job Billing.|Deleting this line item will NOT reset the "
              "source|transaction(s) to an unbilled state.  This can only be|done by deleting the entire invoice "
              "from the batch.",
              "Auto Job Billing Reminder", ICON::Information);
    }

    // The line form handed over a bundle: one line per component from the place the bundle's
    // line would have taken, then the notice naming serialised parts. Answers the number of
    // the last line written (the place, when none was).
    Long addBundleLines(Long placed) {
      INVMOD.BundleAnswer = 0;
      Long last = 0;
      const std::vector<std::string> serialised =
          addBundleComponentLines(ARIB.InvoiceID, placed, p.readCustomer(ARIB.CustomerID) ? ARC.PriceLevel : 0, last);
      ResetQueue(ResetMode::Current);
      p.recompute();
      if (!serialised.empty())
        MESSAGE(serialNumberNotice(serialised), "Serial Number Notice", ICON::Information);
      return last != 0 ? last : placed;
    }

    // The serial numbers the line form sold go on a text line of their own when the clerk
    // wants them printed; "All" and "None" answer for the rest of this invoice.
    void addSerialTextLine(Long after) {
      const std::string serials = INVMOD.SerialNumbersText.clip();
      if (serials.empty()) return;
      bool add = INVMOD.SerialTextChoice == 2;
      if (!add && INVMOD.SerialTextChoice != 0) {
        switch (MESSAGE("Do you wish to assign a text line item |containing the serial number?", "Add Serial Number?",
                        ICON::Question, "&Yes|&No|&All|Non&e")) {
          case 1: add = true; break;
          case 3:
            INVMOD.SerialTextChoice = 2;
            add = true;
            break;
          case 4: INVMOD.SerialTextChoice = 0; break;
          default: break;
        }
      }
      INVMOD.SerialNumbersText = "";
      if (!add) return;
      INVMOD.NextSequenceNo = placeLineAfter(after);
      const std::string text =
          (serials.find("  ") != std::string::npos ? "Serial Numbers: " : "Serial Number: ") + serials;
      CLEAR(ARDB);
      ARDB.InvoiceID = ARIB.InvoiceID;
      ARDB.SequenceNo = INVMOD.NextSequenceNo;
      ARDB.TextFlag = 1;
      ARDB.Text = text.substr(0, 1000);
      if (!ADD(ARDETB)) MESSAGE(ERROR() + " Inserting ARDetB");
      ResetQueue(ResetMode::Current);
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    InvoiceForm& p;
    explicit ThisWindowClass(InvoiceForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARInv"), p(proc) {
      relates({APVENDOR, ARBATCH, ARDETB, ARDETAIL, ARINVC, ARTCODE, ARTITEM, CSAUTHB, GLMASTER, INITEM, INPURCH,
               IMAGES, ORHEADER, PRSTATE, SYSTEMS, USERFILE, USERLOG});
      accesses({ARINV, JCHEADER, ARCUST, ARSHIPTO, NOTES, INMASTER});
      helpTopic("html/AR_Invoices.htm#ar_trade_invoice_screen");
      autoEntry({"?ARIB:ARAccount", "?ARIB:CheckNo", "?ARIB:CheckingAccount", "?ARIB:DepositRef",
                 "?ARIB:Description", "?ARIB:DiscTerms", "?ARIB:IncomeAccount", "?ARIB:InvoiceNo", "?ARIB:JobID",
                 "?ARIB:PurchaseOrderID", "?ARIB:SalesRep", "?ARIB:ShipToName", "?ARIB:ShipToAddress1",
                 "?ARIB:ShipToAddress2", "?ARIB:ShipToCity", "?ARIB:ShipToState", "?ARIB:ShipToZip", "?ARIB:ShipVia",
                 "?ARIB:TaxCode", "?ARIB:Terms", "?ARIB:WorkOrder", "?EnteredCustomer"});
    }

    Level SetUp() override {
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

    void PrimeFields() override {
      ARIB.Type = 0;
      ARIB.DiscountExpires = TODAY();
      ARIB.InvoiceDate = TODAY();
      ARIB.DueDate = 0;
      p.EnteredCustomer = "";
      p.LocalCustomerName = "";
      p.NetInvoiceAmount = 0;
      p.TotalTax = 0;
      p.TotalTaxRate = 0;
      SET(SYSTEMS);
      const bool sys = NEXT(SYSTEMS);
      clearError();
      if (sys) ARIB.Memo = SYS.DefaultInvoiceMemo;
      if (!INVMOD.TMBillingJobID.blank()) {
        if (INVMOD.TMBillingStage != 0) {
          INVMOD.TMBillingStage = 2;
          INVMOD.TMBillingCloseForm = 1;
        } else {
          INVMOD.TMBillingStage = 1;
          ARIB.JobID = INVMOD.TMBillingJobID;
          JCH.JobID = INVMOD.TMBillingJobID;
          if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) {
            ARIB.IncomeAccount = JCH.IncomeControl;
            if (JCH.CustomerID != 0 && p.readCustomer(JCH.CustomerID)) {
              ARIB.CustomerID = ARC.CustomerID;
              p.EnteredCustomer = std::to_string(ARC.CustomerID);
              p.LocalCustomerName = ARC.CustomerName;
            }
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

    void Opened() override {
      Window& w = p.QuickWindow;
      w["?HeaderGroup"].text("Invoice Header Information     (Proof Reference #" + std::to_string(ARIB.InvoiceID) +
                             ")");
      if (Request != InsertRecord) {
        if (Request == ViewRecord) fillCustomerNameList(false);
        if (p.readCustomer(ARIB.CustomerID)) p.showCustomer();
        p.EnteredCustomer = ARIB.CustomerID ? std::to_string(ARIB.CustomerID) : std::string();
        TEST = ARIB.CustomerID;
        if (Decimal(ARIB.Retention) > Decimal(0)) p.DiscountOrRetention = "R";
      }
      if (ARIB.JobID.blank()) w["?Retention"].disable();
      SET(SYSTEMS);
      const bool haveSystems = NEXT(SYSTEMS);
      if (haveSystems && SYS.CreditCardSystem == 0) w["?Card"].disable();
      clearError();
      // What the line form reads of this invoice for as long as it is open.
      INVMOD.IncomeAcctOnJobs = haveSystems ? SYS.ShowIncomeAcctOnJobLines : Byte(0);
      INVMOD.SerialTextChoice = 1;
      INVMOD.AutoNextLine = 0;
      USR.UserID = USERID;
      if (Access::get(USERFILE).TryFetch(USR.KEYUSERID) != Level::Benign || USR.AttachmentAccess == 0)
        w["?Tab:5"].hide();
      p.showPrepaid();
      p.showDiscountOrRetention();
      p.Card.Opened(w);
      // The view shows what was saved; it works nothing out again.
      if (Request != ViewRecord) {
        if (Request == ChangeRecord) p.TotalTaxRate = rateOf(totalTaxOf(ARIB), sumInvoiceLines(ARIB.InvoiceID).taxable);
        p.recompute();
      } else {
        p.TotalTax = totalTaxOf(ARIB);
        p.NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
        DISPLAY();
      }
      p.openTabs();
      if (Request == ViewRecord) w["?FinanceCharge"].disable();
      if (p.Handed) {
        if (p.readCustomer(ARIB.CustomerID)) p.showCustomer();
        for (const char* id : {"?LineInsert", "?LineChange", "?LineDelete", "?LineUp", "?LineTop", "?LineDown",
                               "?LineBottom", "?FinanceCharge"})
          w[id].disable();
      }
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      const bool all = AcceptingAll();
      if (p.takeTabsAccepted(f)) {
      } else if (f == w.feq("?EnteredCustomer") && !all) {
        p.acceptTypedCustomer();
      } else if (f == w.feq("?LookupCustomer")) {
        p.lookupCustomer();
      } else if (f == w.feq("?More")) {
        if (p.readCustomer(ARIB.CustomerID))
          MESSAGE(ARC.CustomerName.clip() + "|" + ARC.Address.clip() +
                  (ARC.Address2.blank() ? "" : "|" + ARC.Address2.clip()) + "|" + ARC.City.clip() + ", " +
                  ARC.State.clip() + "  " + ARC.Zip.clip() + "||Phone: " + ARC.Phone.clip() + "|Fax: " +
                  ARC.Fax.clip(),
                  "Additional Customer Information");
      } else if (f == w.feq("?PrintEnvelope")) {
        Update();
        ReportFilter = "ARCust    " + std::to_string(ARC.CustomerID);
        openProcedure("BROWSEENVELOPE");
      } else if (f == w.feq("?ARIB:JobID") && !all) {
        if (!p.acceptJob()) return Level::Notify;
      } else if (f == w.feq("?LookupJob")) {
        JCH.JobID = ARIB.JobID;
        if (Run(2, SelectRecord) == RequestCompleted) {
          ARIB.JobID = JCH.JobID;
          p.acceptJob();
        }
      } else if ((f == w.feq("?ARIB:IncomeAccount") || f == w.feq("?ARIB:ARAccount") ||
                  f == w.feq("?ARIB:CheckingAccount")) &&
                 !all) {
        const LookupField& field = f == w.feq("?ARIB:IncomeAccount") ? Income
                                   : f == w.feq("?ARIB:ARAccount")   ? Receivable
                                                                     : Cash;
        if (acceptLookupField(*this, field) != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?LookupIncome")) {
        pressLookupButton(*this, Income);
      } else if (f == w.feq("?LookupARAccount")) {
        ReportFilter = "Receivable Accounts";
        pressLookupButton(*this, Receivable);
      } else if (f == w.feq("?ARIB:Prepaid") && !all) {
        if (ARIB.Prepaid) {
          if (ARIB.PaidDate == 0) ARIB.PaidDate = ARIB.InvoiceDate;
          SET(SYSTEMS);
          if (NEXT(SYSTEMS)) ARIB.CheckingAccount = SYS.DefaultCashAccount;
          clearError();
        } else {
          ARIB.PaidDate = 0;
        }
        p.showPrepaid();
        Reset(true);
      } else if (f == w.feq("?ARIB:InvoiceDate") && !all) {
        if (p.readCustomer(ARIB.CustomerID)) {
          ARIB.DueDate = ruleDate(ARIB.InvoiceDate, ARC.DueType.clip(),
                                  static_cast<int>(Decimal(ARC.DueDays).toInt64()), ARIB.DueDate);
          ARIB.DiscountExpires = ruleDate(ARIB.InvoiceDate, ARC.DiscountType.clip(),
                                          static_cast<int>(Decimal(ARC.DiscountDays).toInt64()), ARIB.DiscountExpires);
        }
        DISPLAY();
      } else if (f == w.feq("?ARIB:TaxCode") && !all) {
        p.recompute();
        if (acceptLookupField(*this, TaxCode) != Level::Benign) return Level::Notify;
        p.recompute();
      } else if (f == w.feq("?LookupTaxCode")) {
        if (pressLookupButton(*this, TaxCode)) p.recompute();
      } else if (f == w.feq("?TOTALTAXRATE") && !all) {
        ARIB.TaxRate1 = static_cast<double>(p.TotalTaxRate);
        p.recompute();
      } else if (f == w.feq("?TOTALTAX") && !all) {
        // A typed tax stands for the state tax; the rate follows from it.
        p.TotalTaxRate = rateOf(Decimal(p.TotalTax), p.Taxable);
        ARIB.TaxRate1 = static_cast<double>(p.TotalTaxRate);
        ARIB.Tax1 = p.TotalTax;
        ARIB.Tax2 = ARIB.Tax3 = ARIB.Tax4 = ARIB.Tax5 = 0;
        p.NetInvoiceAmount = computeInvoiceTotals(ARIB, totalTaxOf(ARIB));
        DISPLAY();
      } else if ((f == w.feq("?ARIB:Freight") || f == w.feq("?ARIB:MiscCharge")) && !all) {
        p.recompute();
      } else if (f == w.feq("?ARIB:DiscountRate") && !all) {
        ARIB.Discount = discountFor(ARIB, Decimal(p.TotalTax));
        DISPLAY();
      } else if (f == w.feq("?ARIB:Discount") && !all) {
        // On the amount without tax, as the rate gives the amount: a rate taken on the whole
        // amount would give back a different discount at the next refresh.
        ARIB.DiscountRate = rateOf(Decimal(ARIB.Discount), Decimal(ARIB.Amount) - Decimal(p.TotalTax));
        DISPLAY();
      } else if (f == w.feq("?ARIB:RetentionRate") && !all) {
        ARIB.Retention = percentOf(Decimal(ARIB.Amount), ARIB.RetentionRate);
        p.NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
        DISPLAY();
      } else if (f == w.feq("?ARIB:Retention") && !all) {
        ARIB.RetentionRate = rateOf(Decimal(ARIB.Retention), Decimal(ARIB.Amount));
        p.NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
        DISPLAY();
      } else if (f == w.feq("?DISCOUNTRETENTIONSELECTION")) {
        p.showDiscountOrRetention();
      } else if (f == w.feq("?AlternateShipTo")) {
        GlobalReportLimit = 0;
        if (Run(14, SelectRecord) == RequestCompleted) {
          ARIB.ShipToName = ARS.Name.clip();
          ARIB.ShipToAddress1 = ARS.Address1.clip();
          ARIB.ShipToAddress2 = ARS.Address2.clip();
          ARIB.ShipToCity = ARS.City.clip();
          ARIB.ShipToState = ARS.State;
          ARIB.ShipToZip = ARS.Zip;
          const bool changed = ARIB.TaxCode.clip() != ARS.TaxCode.clip();
          ARIB.TaxCode = ARS.TaxCode;
          if (changed) p.recompute();
          DISPLAY();
        }
      } else if (f == w.feq("?LineUp") || f == w.feq("?LineTop") || f == w.feq("?LineDown") ||
                 f == w.feq("?LineBottom")) {
        Update();
        p.moveLine(f == w.feq("?LineUp") ? 1 : f == w.feq("?LineTop") ? 2 : f == w.feq("?LineDown") ? 3 : 4);
      } else if (f == w.feq("?FinanceCharge") && Request != ViewRecord) {
        Update();
        if (addFinanceChargeLines(ARIB.InvoiceID, ARIB.CustomerID)) {
          p.BRW1.ResetQueue(ResetMode::Current);
          p.recompute();
        }
      } else if (f == w.feq("?PrintInvoice")) {
        DECIMALVARIABLE = Decimal(ARIB.InvoiceID) + Decimal::fromText("0.9");
        openProcedure("ARInvoiceServer");
        if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
      } else if (f == w.feq("?Card")) {
        Update();
        if (!p.Card.locked()) p.recompute();
        p.Card.Pressed(w, Request, p.NetInvoiceAmount, p.TotalTax);
      } else if (f == w.feq("?TaxBreakdown")) {
        openProcedure("TaxBreakout");
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      } else if (f == w.feq("?OK") && Request != ViewRecord) {
        Update();
        if (!p.checksPass()) return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }

    void Reset(bool force) override {
      ProcedureWindow::Reset(force);
      if (!AcceptingAll() && p.QuickWindow.isOpen() && Request != ViewRecord) p.recompute();
      if (!AcceptingAll() && p.QuickWindow.isOpen()) p.tabMarks();
    }

    Level TakeSelected() override {
      p.takeTabsSelected(SELECTED());
      return ProcedureWindow::TakeSelected();
    }

    Level TakeFieldEvent() override {
      if (p.takeTabsFieldEvent()) return Level::Notify;
      return ProcedureWindow::TakeFieldEvent();
    }

    // Files may be dropped on the attachments tab only.
    Level TakeNewSelection() override {
      Window& w = p.QuickWindow;
      if (FIELD() == w.feq("?CurrentTab"))
        w.dropId(CHOICE("?CurrentTab") == 5 && Request != ViewRecord ? "~FILE" : "");
      return ProcedureWindow::TakeNewSelection();
    }

    Level TakeEvent() override {
      const Level rv = ProcedureWindow::TakeEvent();
      p.Tabs.AfterEvent(p.QuickWindow);
      return rv;
    }

    Level TakeWindowEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert) return p.insertKey(), Level::Notify;
      return ProcedureWindow::TakeWindowEvent();
    }

    Level SaveCompanions(bool inserted) override {
      const Level rv = p.saveWithInvoice();
      p.CardSaved = rv == Level::Benign;
      return rv;
      (void)inserted;
    }

    // Closing with a card payment on an invoice that was not saved: a payment taken here is
    // reversed once the clerk agrees; one the invoice had before is kept by saving.
    Level TakeCloseEvent() override {
      if (p.Card.CloseStopped(p.CardSaved, OriginalRequest)) return Level::Notify;
      return ProcedureWindow::TakeCloseEvent();
    }

    Level TakeCompleted() override {
      const Long request = Request;
      const bool changed = RecordChanged() && RequiredFieldsFilled();
      const std::string text = p.logText(request == InsertRecord);
      const Level rv = ProcedureWindow::TakeCompleted();
      if (Response == RequestCompleted || (request == InsertRecord && InsertAction == InsertMode::Batch && !Dead)) {
        if (request == InsertRecord) invoiceEntry::reloadBatches = 1;
        // The next invoice of a batch entered one after another starts at the wizard's first step.
        if (request == InsertRecord && InsertAction == InsertMode::Batch) p.Wizard.Go(1);
        if (request == InsertRecord || changed) logInvoiceActivity(text);
      }
      if (p.Handed && Response == RequestCompleted) {
        p.Handed->saved = true;
        p.Handed->invoiceId = ARIB.InvoiceID;
      }
      if (!p.Notice.empty()) {
        MESSAGE(p.Notice, "Invoice Number Change", ICON::Information);
        p.Notice.clear();
      }
      return rv;
    }

    Level Kill() override {
      p.Wizard.Closing();
      p.Tabs.Closing();
      if (Response != RequestCompleted && OriginalRequest == ChangeRecord) p.restoreLines();
      if (Response != RequestCompleted) p.Tabs.UndoRewrites();
      const Level rv = ProcedureWindow::Kill();
      TEST = 0;
      return rv;
    }

    void CallProcedure(int number, Long) override {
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

    const LookupField Income{"?ARIB:IncomeAccount", 3, [] { GLM.Account = ARIB.IncomeAccount; },
                             [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                             [] { ARIB.IncomeAccount = GLM.Account; }};
    const LookupField Receivable{"?ARIB:ARAccount", 4, [] { GLM.Account = ARIB.ARAccount; },
                                 [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                                 [] { ARIB.ARAccount = GLM.Account; }};
    const LookupField Cash{"?ARIB:CheckingAccount", 5, [] { GLM.Account = ARIB.CheckingAccount; },
                           [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                           [] { ARIB.CheckingAccount = GLM.Account; }};
    const LookupField TaxCode{"?ARIB:TaxCode", 9, [] { ART.TaxCode = ARIB.TaxCode; },
                              [] { return Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign; },
                              [] { ARIB.TaxCode = ART.TaxCode; }};
  } ThisWindow{*this};
};

bool InvoiceForm::checksPass() {
  Window& w = QuickWindow;
  if (ARIB.CustomerID == 0 && !(Handed && !Handed->customerToMake.empty())) {
    Wizard.Go(1);
    // An invoice from a sales order opens with its customer fixed; one whose order names no
    // customer on file would otherwise never be saved.
    if (ARIB.ORHID != 0) {
      CustomerFreed = true;
      w["?CustomerGroup"].enable();
    }
    SELECT("?EnteredCustomer");
    return false;
  }
  SET(SYSTEMS);
  NEXT(SYSTEMS);
  clearError();
  if (!ARIB.Prepaid) {
    GLM.Account = ARIB.ARAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      Wizard.Go(2);
      SELECT("?ARIB:ARAccount");
      return false;
    }
    if (GLM.AccountType.clip() != "R") {
      MESSAGE("The A/R Account specified (" + ARIB.ARAccount.clip() +
                  ") is not designated|as a Receivable account in Account Setup.",
              "Invalid A/R Account", ICON::Information);
      Wizard.Go(2);
      SELECT("?ARIB:ARAccount");
      return false;
    }
  } else {
    GLM.Account = ARIB.CheckingAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
      SELECT("?ARIB:CheckingAccount");
      return false;
    }
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(std::atoi(ARIB.BatchNo.clip().c_str()));
    if (Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) == Level::Benign && ARB.WarnPrepaid == 1) {
      const int a = MESSAGE("This invoice has been flagged as having been pre-paid.|Do you wish to proceed with "
                            "saving the invoice?",
                            "Confirm Saving of Prepaid Invoice", ICON::Information, "&No|&Yes|&Don't Ask");
      if (a == 1) {
        SELECT("?ARIB:Prepaid");
        return false;
      }
      if (a == 3) {
        ARB.WarnPrepaid = 0;
        Access::get(ARBATCH).TryUpdate();
      }
    }
  }
  if (!anyLines()) {
    MESSAGE("This invoice cannot be saved without any line items.", "No Line Items Entered", ICON::Exclamation);
    Wizard.Go(3);
    return false;
  }
  recompute();
  if (Decimal(ARIB.Amount).isZero()) {
    BEEP(SOUND::SystemExclamation);
    if (MESSAGE("The invoice amount is zero.  Are you sure you wish to save this invoice?",
                "Confirm Saving Zero Invoice", ICON::Question, "&No|&Yes") != 2) {
      Wizard.Go(3);
      SELECT("?Browse:1");
      return false;
    }
    ARIB.Prepaid = 1;
  }
  if (!ARIB.JobID.blank()) {
    JCH.JobID = ARIB.JobID;
    if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
      MESSAGE("Job " + ARIB.JobID.clip() + " does not exist in the job file.|Please enter a valid job.",
              "Invalid Job ID", ICON::Information);
      Wizard.Go(2);
      ARIB.JobID = "";
      SELECT("?ARIB:JobID");
      return false;
    }
  } else {
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(std::atoi(ARIB.BatchNo.clip().c_str()));
    if (Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) == Level::Benign && ARB.DefaultInvoiceType.clip() == "M" &&
        MESSAGE("This invoice batch has been designated as a|Time & Material Billings batch, and this|invoice does "
                "not have a job number specified.||Do you wish to enter a job number at this time?",
                "Missing Job Number", ICON::Question, "&Yes|&No") == 1) {
      SELECT("?ARIB:JobID");
      return false;
    }
  }
  if (DiscountOrRetention.clip() == "R") ARIB.Discount = 0;
  else ARIB.Retention = 0;
  // Duplicate numbers, and the missing job: asked before anything is written, on the number
  // the save is about to take (the save takes it, in its transaction).
  if (ThisWindow.Request == InsertRecord) {
    const InvoiceNumberAhead ahead = invoiceNumberAhead(ARIB.InvoiceNo.clip(), AssignedNumber);
    if (ahead.moved) {
      MESSAGE(invoiceNumberChangeText(ARIB.InvoiceNo.clip(), ahead.number), "Invoice Number Change", ICON::Information);
      ARIB.InvoiceNo = ahead.number;
      AssignedNumber = ahead.proposed;
      DISPLAY("?ARIB:InvoiceNo");
    }
  }
  if (SYS.CheckDuplicateInvoiceNo && !ARIB.InvoiceNo.blank() &&
      !keepDuplicateInvoiceNumber(ARIB.InvoiceNo.clip(), ARIB.InvoiceID, 32))
    return false;
  if (SYS.AskForMissingJob && ARIB.JobID.blank() &&
      MESSAGE("Do you want to enter a Job ID?", "Missing Job ID", ICON::Question, "&Yes|&No") == 1) {
    SELECT("?ARIB:JobID");
    return false;
  }
  ARIB.Type = ARIB.JobID.blank() ? 0 : 1;
  ARIB.CostCode = ARIB.JobID.blank() ? std::string() : std::string("0000000000");
  return true;
}

// Written with the invoice, in its transaction: the lines' account from the job, the stock
// the relieving lines hold (what changed since the form opened), the next invoice number.
Level InvoiceForm::saveWithInvoice() {
  const Long id = ARIB.InvoiceID;
  LineSnapshot written;
  if (Handed && writeHandedLines(written) != Level::Benign) return Level::Notify;
  if (!ARIB.JobID.blank() && ARIB.AIADraw == 0) {
    JCH.JobID = ARIB.JobID;
    if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) == Level::Benign) {
      for (const ARDETB_Rec& l : readLines(id)) {
        if (l.GLAccount.clip() == JCH.IncomeControl.clip()) continue;
        CLEAR(ARDB);
        ARDB.DetailID = l.DetailID;
        if (!GET(ARDETB, ARDB.KEYDETAILID)) continue;
        ARDB.GLAccount = JCH.IncomeControl;
        if (!PUT(ARDETB)) {
          MESSAGE(ERROR() + " Saving ARDetB");
          return Level::Notify;
        }
      }
    }
  }
  std::vector<Held> held;
  addHeld(held, Handed ? written : readLines(id), +1);
  addHeld(held, Snapshot.lines, -1);
  for (const Held& h : held) {
    if (h.quantity.isZero()) continue;
    CLEAR(INI);
    INI.ItemID = h.item;
    INI.LocationID = h.location;
    INI.BinID = h.bin;
    if (GET(INITEM, INI.KEYITEMLOCBIN)) {
      INI.QuantityCommitted = Decimal(INI.QuantityCommitted) + h.quantity;
      if (!PUT(INITEM)) return MESSAGE(ERROR() + " Saving INItem"), Level::Notify;
    }
    CLEAR(INM);
    INM.ItemID = h.item;
    if (GET(INMASTER, INM.KEYITEMID)) {
      INM.QuantityCommitted = Decimal(INM.QuantityCommitted) + h.quantity;
      if (!PUT(INMASTER)) return MESSAGE(ERROR() + " Saving INMaster"), Level::Notify;
    }
  }
  clearError();
  if (ThisWindow.Request == InsertRecord) {
    // A number the counter gives in place of the one asked about (another user took that one
    // meanwhile) and that is already on an invoice sends the save back: the clerk is asked
    // about it on the next OK.
    const std::string asked = ARIB.InvoiceNo.clip();
    const InvoiceNumberAtSave t =
        takeInvoiceNumberAtSave(asked, AssignedNumber, SYS.CheckDuplicateInvoiceNo != 0, ARIB.InvoiceID);
    if (!t.taken.ok) return MESSAGE(ERROR() + " Saving Systems"), Level::Notify;
    if (t.taken.changed) {
      Notice = invoiceNumberChangeText(asked, t.taken.number);
      ARIB.InvoiceNo = t.taken.number;
      if (t.duplicate) {
        AssignedNumber = static_cast<ULong>(std::stoull(t.taken.number));
        MESSAGE(Notice, "Invoice Number Change", ICON::Information);
        Notice.clear();
        return Level::Notify;
      }
      if (!PUT(ARINVB)) return MESSAGE(ERROR() + " Saving ARInvB"), Level::Notify;
    }
  }
  Snapshot.lines = readLines(id);
  Tabs.Saved();
  return Level::Benign;
}

// The handed lines in their order after every line of the file (all lines share one range of
// sequence numbers), then what the caller writes with them; the header again when the caller
// gave it its customer.
Level InvoiceForm::writeHandedLines(LineSnapshot& written) {
  const Long first = placeLineAfter(-1);
  for (ARDETB_Rec l : Handed->lines) {
    l.InvoiceID = ARIB.InvoiceID;
    l.DetailID = 0;
    l.SequenceNo = first + static_cast<Long>(written.size());
    const db::Read r = db::add(l);
    if (r.failed()) return MESSAGE(r.error + " Inserting ARDetB"), Level::Notify;
    written.push_back(l);
  }
  const Long customer = ARIB.CustomerID;
  if (Handed->writeWith && !Handed->writeWith(ARIB, written)) return Level::Notify;
  if (ARIB.CustomerID != customer && !PUT(ARINVB)) return MESSAGE(ERROR() + " Saving ARInvB"), Level::Notify;
  return Level::Benign;
}

std::string InvoiceForm::logText(bool inserted) const {
  std::string text = inserted ? "Added invoice" : "Changed invoice";
  if (!ARIB.InvoiceNo.blank()) text += " #" + ARIB.InvoiceNo.clip();
  text += " for customer (" + std::to_string(ARIB.CustomerID) + ") " + ARC.CustomerName.clip() + " for " +
          LEFT(FORMAT(Decimal(ARIB.Amount), "@n$-18.2"));
  return text;
}

}  // namespace

void UpdateARInv() {
  InvoiceForm form;
  form();
}

}  // namespace crv::ar
