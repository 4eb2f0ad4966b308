// The customer form: layout, opening, entry and the OK sequence.
#include "customers/updatearcust.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "customers/updatearcust_form.h"
#include "frame/customernames.h"
#include "frame/module.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/calc.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/systems2.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::ar {

namespace custform {

using namespace crv::ui;
using abc::FileManager;
using abc::RelationManager;

namespace {

FileManager& access(const db::File& f) { return crv::Access::get(f); }
RelationManager& relate(const db::File& f) { return crv::Relate::get(f); }

// The customer last saved through the form on this thread (the history key puts it back).
thread_local abc::FieldHistory<ARCUST_Rec> History;

constexpr const char* kTabCaptions[kSteps + 1] = {
    "",         "&General Information", "&Miscellaneous", "&Terms", "Notes / &User Defined", "&History",
    "&Ship To", "Attachments"};

// Fields whose last saved value the history key puts back.
constexpr const char* kHistoryFields[] = {"?ARC:CustomerID",
                                          "?ARC:ExternalID",
                                          "?ARC:CustomerName",
                                          "?ARC:Address",
                                          "?ARC:Address2",
                                          "?ARC:City",
                                          "?ARC:State",
                                          "?ARC:Zip",
                                          "?ARC:Phone",
                                          "?ARC:Extension",
                                          "?ARC:Fax",
                                          "?ARC:WebSite",
                                          "?ARC:Contact",
                                          "?ARC:Email",
                                          "?ARC:EmailStatement",
                                          "?ARC:Active",
                                          "?ARC:CreditHold",
                                          "?ARC:PrintStatements",
                                          "?ARC:MailingList",
                                          "?ARC:NonTaxPermit",
                                          "?ARC:NonTaxPermitExpires",
                                          "?ARC:Type",
                                          "?ARC:TaxCode",
                                          "?ARC:TaxRate",
                                          "?ARC:FinanceCharge",
                                          "?ARC:CurrentFinanceCharge",
                                          "?ARC:CreditLimit",
                                          "?ARC:DateLastPayment",
                                          "?ARC:AmountLastPayment",
                                          "?ARC:CurrentBalance",
                                          "?ARC:PriceLevel",
                                          "?ARC:IncomeAccount",
                                          "?ARC:ARAccount",
                                          "?ARC:SalesRep",
                                          "?ARC:DueTerms",
                                          "?ARC:DueDays",
                                          "?ARC:DueType",
                                          "?ARC:DiscountTerms",
                                          "?ARC:DiscountDays",
                                          "?ARC:DiscountType",
                                          "?ARC:DiscountRate",
                                          "?ARC:UD1",
                                          "?ARC:UD2",
                                          "?ARC:UD3",
                                          "?ARC:UD4",
                                          "?ARC:UD5",
                                          "?ARC:UD6",
                                          "?ARC:UD7",
                                          "?ARC:UD8",
                                          "?ARC:UD9",
                                          "?ARC:UD10",
                                          "?ARC:UD11",
                                          "?ARC:UD12",
                                          "?ARC:UD13",
                                          "?ARC:UD14",
                                          "?ARC:UD15"};

// Text fields whose earlier entries are offered again.
constexpr const char* kAutoEntryFields[] = {
    "?ARC:ARAccount",    "?ARC:Address",       "?ARC:Address2",      "?ARC:City",         "?ARC:Contact",
    "?ARC:CustomerName", "?ARC:DiscountTerms", "?ARC:DueTerms",      "?ARC:Email",        "?ARC:Extension",
    "?ARC:ExternalID",   "?ARC:Fax",           "?ARC:IncomeAccount", "?ARC:NonTaxPermit", "?ARC:Phone",
    "?ARC:SalesRep",     "?ARC:State",         "?ARC:TaxCode"};

// Text fields with a stored capitalisation choice, by their label.
constexpr const char* kCaseFields[] = {"ARC:CustomerName", "ARC:Address",  "ARC:Address2",     "ARC:City",
                                       "ARC:Contact",      "ARC:DueTerms", "ARC:DiscountTerms"};

}  // namespace

std::vector<CaseChoices::Field> caseFields() {
  std::vector<CaseChoices::Field> out;
  for (const char* label : kCaseFields) out.push_back({"?" + std::string(label), label});
  for (int i = 1; i <= kUserFields; ++i) out.push_back({"?ARC:UD" + std::to_string(i), "ARC:UD" + std::to_string(i)});
  return out;
}

namespace {

// Tables the form opens through their relation managers and file managers.
std::vector<db::File> formTables() {
  return {ARCUST,   APVENDOR, ARINV,   db::File(ARI1), ARLIMITS, ARTCODE, CMMASTER, GLMASTER,
          IMAGES,   ORHEADER, ORQHEAD, SYSTEMS,        SYSTEMS2, USERDEF, USERLOG,  PREMP,
          ARZIPTAX, ARINVREC, CONTACT, NOTES,          ARSHIPTO, ARRCPT,  PHONE,    USERFILE};
}

// The first SYSTEMS record into its buffer; false when there is none.
bool readCompany() {
  FileManager& m = access(SYSTEMS);
  if (m.UseFile() != Level::Benign) return false;
  db::SET(SYS.KEYRECORDID);
  if (m.TryNext() != Level::Benign) {
    db::CLEAR(SYS);
    clearError();
    return false;
  }
  return true;
}

std::string userDefLabel(int n) { return "?USD:U" + std::to_string(n); }
std::string userDefText(int n) { return "?USD:U" + std::to_string(n) + ":Text"; }
std::string userValue(int n) { return "?ARC:UD" + std::to_string(n); }

Str<40>* customerUD(int n) {
  Str<40>* ud[kUserFields] = {&ARC.UD1, &ARC.UD2,  &ARC.UD3,  &ARC.UD4,  &ARC.UD5,  &ARC.UD6,  &ARC.UD7, &ARC.UD8,
                              &ARC.UD9, &ARC.UD10, &ARC.UD11, &ARC.UD12, &ARC.UD13, &ARC.UD14, &ARC.UD15};
  return ud[n - 1];
}
Str<40>* userDefField(int n) {
  Str<40>* u[kUserFields] = {&USD.U1, &USD.U2,  &USD.U3,  &USD.U4,  &USD.U5,  &USD.U6,  &USD.U7, &USD.U8,
                             &USD.U9, &USD.U10, &USD.U11, &USD.U12, &USD.U13, &USD.U14, &USD.U15};
  return u[n - 1];
}

// Reads the customer's contact-manager entry (type "C"); false when it has none.
bool fetchCustomerContact(Long customerId) {
  FileManager& m = access(CMMASTER);
  if (m.UseFile() != Level::Benign) return false;
  db::CLEAR(CMM);
  CMM.Type = "C";
  CMM.EntityID = customerId;
  CMM.RecordID = 0;
  db::SET(CMM.KEYENTITYID, CMM.KEYENTITYID);
  const bool found = m.TryNext() == Level::Benign && UPPER(CMM.Type.clip()) == "C" && CMM.EntityID == customerId;
  clearError();
  return found;
}

}  // namespace

// ---- layout ------------------------------------------------------------------------------------

void CustomerForm::BuildWindow() {
  Window& w = W;
  w.at(0, 0, 480, 250).icon("Ar.ico").resizable().system();
  w.panel("?TitlePanel").at(4, 4, 472, 14).hide();
  w.string("?TABTITLE", Wizard.Title, "@s30").at(10, 6, 200, 10).hide();

  Control& sheet = w.sheet("?CurrentTab").at(4, 4, 472, 222);
  w.within(sheet, [&] {
    // 1: name, address and the customer's other numbers and contacts.
    w.within(w.tab("?Tab:1", kTabCaptions[1]), [&] {
      w.within(w.group("?NameAddressGroup", "Name && Address").at(8, 20, 270, 200), [&] {
        w.button("?MAPADDRESS", "").at(248, 28, 16, 14).icon("map.ico").tip("View Map of Address");
        w.prompt("?ARC:CustomerID:Prompt", "Customer ID").at(14, 30);
        w.entry("?ARC:CustomerID", ARC.CustomerID, "@n_6b").at(74, 30, 34, 10).right();
        w.prompt("?ARC:ExternalID:Prompt", "External ID").at(114, 30);
        w.entry("?ARC:ExternalID", ARC.ExternalID, "@s20").at(156, 30, 70, 10);
        w.button("?CopyFrom", "Copy From...").at(196, 44, 60, 12).hide();
        w.prompt("?ARC:CustomerName:Prompt", "Customer Name").at(14, 58);
        w.entry("?ARC:CustomerName", ARC.CustomerName, "@s50").at(74, 58, 182, 10);
        w.string("?RequiredMark", "*").at(260, 58).fontColor(COLOR::Red).hide();
        w.prompt("?ARC:Address:Prompt", "Address").at(14, 72);
        w.entry("?ARC:Address", ARC.Address, "@s50").at(74, 72, 182, 10);
        w.entry("?ARC:Address2", ARC.Address2, "@s50").at(74, 84, 182, 10);
        w.prompt("?ARC:City:Prompt", "City, State, Zip").at(14, 98);
        w.entry("?ARC:City", ARC.City, "@s30").at(74, 98, 96, 10);
        w.entry("?ARC:State", ARC.State, "@s2").at(174, 98, 18, 10).upr();
        w.entry("?ARC:Zip", ARC.Zip, "@s10").at(196, 98, 60, 10);
        w.button("?PRINTENVELOPE", "Print Envelope/Label").at(176, 112, 80, 12);
        w.prompt("?ARC:Phone:Prompt", "Phone / Ext").at(14, 126);
        w.entry("?ARC:Phone", ARC.Phone, "@s20").at(74, 126, 80, 10);
        w.entry("?ARC:Extension", ARC.Extension, "@s6").at(158, 126, 30, 10);
        w.prompt("?ARC:Fax:Prompt", "Fax").at(14, 140);
        w.entry("?ARC:Fax", ARC.Fax, "@s20").at(74, 140, 80, 10);
        w.prompt("?ARC:WebSite:Prompt", "Web Address").at(14, 154);
        w.entry("?ARC:WebSite", ARC.WebSite, "@s40").at(74, 154, 182, 10);
        w.prompt("?ARC:Contact:Prompt", "Main Contact").at(14, 168);
        w.entry("?ARC:Contact", ARC.Contact, "@s40").at(74, 168, 182, 10);
        w.prompt("?ARC:Email:Prompt", "Email Address").at(14, 182);
        w.entry("?ARC:Email", ARC.Email, "@s60").at(74, 182, 166, 10);
        w.button("?SENDEMAIL", "").at(242, 180, 16, 14).icon("eml.ico").tip("Send an Email Message");
        w.check("?ARC:EmailStatement", "Email statements to main contact", ARC.EmailStatement).at(74, 198);
      });
      w.within(w.group("?PhoneGroup", "Additional Phone Numbers").at(284, 20, 186, 96), [&] {
        w.list("?Browse:1")
            .at(290, 30, 174, 66)
            .from(PhoneList.source())
            .columns(PhoneList.formats());
        w.button("?Insert:1", "Insert").at(300, 99, 42, 12);
        w.button("?Change:1", "Change").at(346, 99, 42, 12);
        w.button("?Delete:1", "Delete").at(392, 99, 42, 12);
      });
      w.within(w.group("?ContactGroup", "Other Contacts").at(284, 120, 186, 100), [&] {
        w.list("?Browse:2")
            .at(290, 130, 174, 70)
            .from(ContactList.source())
            .columns(ContactList.formats());
        w.button("?Insert:2", "Insert").at(300, 203, 42, 12);
        w.button("?Change:2", "Change").at(346, 203, 42, 12);
        w.button("?Delete:2", "Delete").at(392, 203, 42, 12);
      });
    });

    // 2: settings, permit and the money side.
    w.within(w.tab("?Tab:2", kTabCaptions[2]), [&] {
      w.within(w.group("?SettingsGroup", "Settings").at(8, 20, 150, 66), [&] {
        w.check("?ARC:Active", "Customer is Active", ARC.Active).at(16, 32);
        w.check("?ARC:CreditHold", "Credit Hold", ARC.CreditHold).at(16, 44);
        w.check("?ARC:PrintStatements", "Print Statements", ARC.PrintStatements).at(16, 56);
        w.check("?ARC:MailingList", "Mailing List", ARC.MailingList).at(16, 68);
      });
      w.within(w.group("?PermitGroup", "Non-Tax Permit Information").at(8, 90, 150, 44), [&] {
        w.prompt("?ARC:NonTaxPermit:Prompt", "Permit #").at(16, 102);
        w.entry("?ARC:NonTaxPermit", ARC.NonTaxPermit, "@s20").at(56, 102, 84, 10);
        w.prompt("?ARC:NonTaxPermitExpires:Prompt", "Expires").at(16, 116);
        w.entry("?ARC:NonTaxPermitExpires", ARC.NonTaxPermitExpires, "@d2").at(56, 116, 50, 10);
        w.button("?CalendarExpires", "...").at(108, 116, 12, 10);
      });
      w.within(w.option("?ARC:Type", "Customer Type", ARC.Type).at(8, 138, 150, 38), [&] {
        w.radio("?ARC:Type:Radio1", "Open Item", Value("O")).at(16, 150);
        w.radio("?ARC:Type:Radio2", "Balance Forward", Value("B")).at(16, 162);
      });
      w.within(w.group("?MiscGroup", "Miscellaneous").at(164, 20, 304, 196), [&] {
        int y = 32;
        auto row = [&](const char* id, const char* prompt) {
          w.prompt(std::string(id) + ":Prompt", prompt).at(172, y);
          const int at = y;
          y += 14;
          return at;
        };
        int at = row("?ARC:TaxCode", "Sales Tax Code");
        w.entry("?ARC:TaxCode", ARC.TaxCode, "@s10").at(290, at, 50, 10).upr();
        w.button("?LookupTaxCode", "...").at(342, at, 12, 10);
        at = row("?ARC:TaxRate", "Sales Tax Rate");
        w.entry("?ARC:TaxRate", ARC.TaxRate, "@n7.3~%~").at(290, at, 50, 10).right();
        at = row("?ARC:FinanceCharge", "Annual Finance Charge Rate");
        w.entry("?ARC:FinanceCharge", ARC.FinanceCharge, "@n6.2~%~").at(290, at, 50, 10).right();
        at = row("?ARC:CurrentFinanceCharge", "Current Finance Charge");
        w.entry("?ARC:CurrentFinanceCharge", ARC.CurrentFinanceCharge, "@n-15.2").at(290, at, 64, 10).right();
        at = row("?ARC:CreditLimit", "Credit Limit");
        w.entry("?ARC:CreditLimit", ARC.CreditLimit, "@n-15.2").at(290, at, 64, 10).right();
        at = row("?ARC:DateLastPayment", "Date of Last Payment");
        w.entry("?ARC:DateLastPayment", ARC.DateLastPayment, "@d2").at(290, at, 50, 10);
        at = row("?ARC:AmountLastPayment", "Amount of Last Payment");
        w.entry("?ARC:AmountLastPayment", ARC.AmountLastPayment, "@n-15.2").at(290, at, 64, 10).right();
        at = row("?ARC:CurrentBalance", "Current Balance");
        w.entry("?ARC:CurrentBalance", ARC.CurrentBalance, "@n-15.2").at(290, at, 64, 10).right();
        at = row("?ARC:PriceLevel", "Price Level");
        w.entry("?ARC:PriceLevel", ARC.PriceLevel, "@n3").at(290, at, 20, 10).right();
        at = row("?ARC:IncomeAccount", "Default Income Account");
        w.entry("?ARC:IncomeAccount", ARC.IncomeAccount, "@s12").at(290, at, 56, 10);
        w.button("?LookupIncomeAccount", "...").at(348, at, 12, 10);
        at = row("?ARC:ARAccount", "Default A/R Account");
        w.entry("?ARC:ARAccount", ARC.ARAccount, "@s12").at(290, at, 56, 10);
        w.button("?LookupARAccount", "...").at(348, at, 12, 10);
        at = row("?ARC:SalesRep", "Default Sales Rep");
        w.entry("?ARC:SalesRep", ARC.SalesRep, "@s50").at(290, at, 170, 10);
      });
    });

    // 3: due and discount terms.
    w.within(w.tab("?Tab:3", kTabCaptions[3]), [&] {
      w.within(w.group("?DueGroup", "Due Terms").at(8, 20, 300, 70), [&] {
        w.prompt("?ARC:DueTerms:Prompt", "Terms Description").at(16, 32);
        w.entry("?ARC:DueTerms", ARC.DueTerms, "@s20").at(90, 32, 84, 10);
        w.entry("?ARC:DueDays", ARC.DueDays, "@n2").at(180, 32, 20, 10).right();
        w.within(w.option("?ARC:DueType", "", ARC.DueType).at(86, 46, 210, 36), [&] {
          w.radio("?ARC:DueType:Radio1", "Day of Month", Value("D")).at(92, 52);
          w.radio("?ARC:DueType:Radio2", "Number of Days from Invoice Date", Value("N")).at(92, 64);
        });
      });
      w.within(w.group("?DiscountGroup", "Discount Terms").at(8, 96, 300, 86), [&] {
        w.prompt("?ARC:DiscountTerms:Prompt", "Terms Description").at(16, 108);
        w.entry("?ARC:DiscountTerms", ARC.DiscountTerms, "@s20").at(90, 108, 84, 10);
        w.entry("?ARC:DiscountDays", ARC.DiscountDays, "@n2").at(180, 108, 20, 10).right();
        w.within(w.option("?ARC:DiscountType", "", ARC.DiscountType).at(86, 122, 210, 36), [&] {
          w.radio("?ARC:DiscountType:Radio1", "Day of Month", Value("D")).at(92, 128);
          w.radio("?ARC:DiscountType:Radio2", "Number of Days from Invoice Date", Value("N")).at(92, 140);
        });
        w.prompt("?ARC:DiscountRate:Prompt", "Discount Rate").at(16, 164);
        w.entry("?ARC:DiscountRate", ARC.DiscountRate, "@n6.2").at(90, 164, 40, 10).right();
      });
    });

    // 4: notes and the user-defined fields.
    w.within(w.tab("?Tab:4", kTabCaptions[4]), [&] {
      w.within(w.group("?NotesGroup", "Notes").at(8, 20, 228, 198), [&] {
        w.list("?Browse:3")
            .at(14, 30, 216, 150)
            .from(NoteList.source())
            .columns(NoteList.formats());
        w.button("?SendNotes", "").at(14, 184, 16, 14).icon("sendto.ico").tip("Send List Contents to ...");
        w.button("?Insert:3", "&Insert").at(34, 184, 36, 12);
        w.button("?Change:3", "&Change").at(72, 184, 36, 12);
        w.button("?Delete:3", "&Delete").at(110, 184, 36, 12);
        w.button("?PRINTNOTES", "Print").at(148, 184, 36, 12);
        w.button("?Tag", "&Tag").at(34, 200, 36, 12);
        w.button("?TagAll", "Tag &All").at(72, 200, 36, 12);
      });
      w.within(w.group("?UserDefinedGroup", "User Defined").at(240, 20, 228, 198), [&] {
        for (int n = 1; n <= kUserFields; ++n) {
          const int y = 28 + (n - 1) * 12;
          w.string(userDefText(n), Labels[static_cast<std::size_t>(n - 1)], "@s20").at(246, y, 76, 10);
          w.entry(userDefLabel(n), Labels[static_cast<std::size_t>(n - 1)], "@s20").at(246, y, 76, 10).hide();
          w.entry(userValue(n), *customerUD(n), "@s40").at(326, y, 136, 10);
        }
      });
      w.check("?EditPrompts", "Edit Prompts", EditPrompts).at(246, 208);
    });

    // 5: posted invoices, receipts, orders and quotes.
    w.within(w.tab("?Tab:5", kTabCaptions[5]), [&] {
      w.within(w.sheet("?HistorySheet").at(8, 20, 460, 196), [&] {
        w.tab("?HistTab:1", "Open Invoices");
        w.tab("?HistTab:2", "All Invoices");
        w.within(w.tab("?HistTab:3", "Receipts"), [&] {
          w.list("?Browse:5")
              .at(12, 36, 452, 130)
              .from(ReceiptList.source())
              .columns(ReceiptList.formats());
          w.string("?ReceiptTotal", RcptTotal, "@n-15.2").at(122, 168, 74, 10).right();
          w.string("?UnreconciledTotal", RcptUnreconciled, "@n-15.2").at(325, 168, 60, 10).right();
          w.button("?SendReceipts", "").at(12, 168, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
        });
        w.within(w.tab("?HistTab:4", "Sales Orders"), [&] {
          w.list("?Browse:6")
              .at(12, 36, 452, 140)
              .from(OrderList.source())
              .columns(OrderList.formats());
        });
        w.within(w.tab("?HistTab:5", "Price Quotes"), [&] {
          w.list("?Browse:7")
              .at(12, 36, 452, 140)
              .from(QuoteList.source())
              .columns(QuoteList.formats());
        });
      });
      w.list("?Browse:4")
          .at(12, 36, 452, 130)
          .from(InvoiceList.source())
          .columns(InvoiceList.formats());
      w.prompt("?TotalsPrompt", "Totals:").at(172, 168);
      w.string("?InvoiceTotal", TotAmount, "@n-15.2").at(205, 168, 50, 10).right();
      w.string("?OpenTotal", OpenTotal, "@n-15.2").at(355, 168, 50, 10).right();
      w.button("?SendInvoices", "").at(12, 168, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
      w.image("?VoidIcon", "void.ico").at(32, 170, 10, 10);
      w.string("?VoidLegend", "=Voided").at(44, 170);
      w.button("?REPRINT", "&Reprint Invoices").at(12, 184, 70, 12);
      w.prompt("?TotalOpenPrompt", "Total Amount Currently Open:").at(250, 184);
      w.string("?TotalCurrentlyOpen", TotalCurrentlyOpen, "@n-15.2").at(370, 184, 50, 10).right();
      w.button("?PRINTSTATEMENT", "&Print Statement").at(12, 200, 70, 12);
      w.button("?VIEWINVOICE", "&View Highlighted Invoice").at(86, 200, 120, 12);
    });

    // 6: ship-to addresses.
    w.within(w.tab("?Tab:6", kTabCaptions[6]), [&] {
      w.list("?Browse:8")
          .at(8, 24, 460, 170)
          .from(ShipToList.source())
          .columns(ShipToList.formats());
      w.button("?SendShipTo", "").at(8, 198, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
      w.button("?Insert:8", "&Insert").at(320, 198, 45, 14);
      w.button("?Change:8", "&Change").at(368, 198, 45, 14);
      w.button("?Delete:8", "&Delete").at(416, 198, 45, 14);
    });

    // 7: attachments with a preview of the highlighted one.
    w.within(w.tab("?Tab:7", kTabCaptions[7]), [&] {
      w.string("?AttachHint", "Use the Insert button or Drag files from Explorer").at(8, 22);
      w.list("?Browse:9")
          .at(8, 34, 188, 162)
          .from(AttachList.source())
          .columns(AttachList.formats());
      w.image("?AttachmentImage").at(200, 34, 268, 162).hide();
      w.button("?Change:9", "&Change").at(8, 200, 45, 14);
      w.button("?InsertAttachment", "&Insert").at(56, 200, 45, 14);
      w.button("?DeleteAttachment", "&Delete").at(104, 200, 45, 14);
    });
  });

  w.check("?ENTRYWIZARD", "Wizard", Wizard.On).at(8, 232);
  w.string("?RequiredLegend", "* Required Entry").at(60, 232).fontColor(COLOR::Red).hide();
  w.button("?Back", "< &Back").at(236, 230, 45, 14).hide();
  w.button("?Next", "&Next >>").at(284, 230, 45, 14).hide();
  w.button("?OK", "&OK").at(332, 230, 45, 14).def();
  w.button("?Cancel", "&Cancel").at(380, 230, 45, 14);
  w.button("?Help", "&Help").at(428, 230, 45, 14);
}

// ---- opening ----------------------------------------------------------------------------------

CustomerForm::CustomerForm()
    : PhoneView(PHONE),
      ContactView(CONTACT),
      NoteView(NOTES),
      InvoiceView(db::File(ARI1)),
      ReceiptView(ARRCPT),
      OrderView(ORHEADER),
      QuoteView(ORQHEAD),
      ShipToView(ARSHIPTO),
      AttachView(IMAGES) {
  BuildWindow();
}

CustomerForm::~CustomerForm() = default;

Long CustomerForm::Run() { return ThisWindow.Run(); }

CustomerForm::ThisWindowClass::ThisWindowClass(CustomerForm& f) : ProcedureWindow(f.W, "UpdateARCust"), p(f) {
  relates(formTables());
  helpTopic(kFormHelpTopic);
  std::vector<std::string> remembered(std::begin(kAutoEntryFields), std::end(kAutoEntryFields));
  for (int n = 1; n <= kUserFields; ++n) remembered.push_back(userValue(n));
  remembered.push_back("?ARC:WebSite");
  remembered.push_back("?ARC:Zip");
  for (int n = 1; n <= kUserFields; ++n) remembered.push_back(userDefLabel(n));
  autoEntry(remembered);
  spellWindow(22);
  fieldNavigation({"?OK"});
}

Level CustomerForm::ThisWindowClass::SetUp() {
  Window& w = p.W;

  // Names the list expressions use.
  PUSHBIND();
  p.Bound = true;
  BIND("OpenAmount", p.OpenAmount);
  BIND("LocalContactName", p.LocalContactName);
  BIND("TagStr", p.TagStr);
  BIND("NOTE:Date", NOTE.Date);
  BIND("UnreconciledAmount", p.UnreconciledAmount);

  AddHistoryFile(ARC, History);
  for (const char* id : kHistoryFields) AddHistoryField(id);
  AddUpdateFile(relate(ARCUST));
  // The labels, the contact kept in step, the change note and the activity line are saved
  // with the customer or not at all.
  for (const db::File* f : {&NOTES, &USERDEF, &CMMASTER, &USERLOG}) AddCompanionFile(*f);
  CancelControl = w.feq("?Cancel");
  InsertAction = abc::InsertMode::Caller;
  ChangeAction = abc::ChangeMode::Caller;
  // The customer list has checked and confirmed the delete before it calls the form.
  DeleteAction = abc::DeleteMode::Auto;
  if (Request != ViewRecord) OKControl = w.feq("?OK");
  if (PrimeUpdate() != Level::Benign) {
    if (Request == DeleteRecord && Response == RequestCompleted) p.KeepCustomerNamesInStep(true);
    return Level::Notify;
  }

  p.SetUpLists();
  w.at(STARTX, STARTY, w.width(), w.height());
  p.OwnLists();
  return Level::Benign;
}

void CustomerForm::ThisWindowClass::Opened() {
  Window& w = p.W;
  for (Control* c : w.controls()) {
    if (c->is(CtlKind::Entry)) c->alert(KEY::MouseRight);
  }
  for (const char* id : {"?ARC:NonTaxPermitExpires", "?ARC:TaxCode", "?ARC:IncomeAccount", "?ARC:ARAccount"}) {
    w[id].alert(KEY::F2);
  }
  w["?CopyFrom"].alert(KEY::Enter);
  w.alert(KEY::Insert);

  p.Attachments.Opened(w);

  p.ApplyUserRights();
  p.Wizard.moved = [this] { p.AcceptDroppedFiles(); };
  p.Wizard.Opened(w, *this);
  if (Request == ChangeRecord) w["?ARC:CustomerID"].disable();
  if (Request == ViewRecord) {
    for (const char* id : {"?Insert:1", "?Change:1", "?Delete:1", "?Insert:2", "?Change:2", "?Delete:2", "?Insert:3",
                           "?Change:3", "?Delete:3", "?Insert:8", "?Change:8", "?Delete:8", "?Change:9",
                           "?InsertAttachment", "?DeleteAttachment", "?CopyFrom"}) {
      w[id].disable();
    }
  }
  p.ReadLabels();
  p.ShowLabels();
  w["?CopyFrom"].hide(Request != InsertRecord);
  p.Case.Apply(w);
  if (Request == ChangeRecord) {
    p.OpenCopy = takeCustomerChangeCopy(ARC);
    p.HaveOpenCopy = true;
  }
  p.SetSalesOrderCaption();
  p.SetOpeningTabMarks();
  p.ComputeTotalCurrentlyOpen();
  TAGQUE2.FREE();
}

void CustomerForm::ThisWindowClass::Ask() {
  std::string title;
  switch (Request) {
    case ViewRecord:
      title = "Viewing a Customer";
      break;
    case InsertRecord:
      title = "Adding a Customer";
      break;
    case ChangeRecord:
      title = "Changing a Customer";
      break;
    default:
      break;
  }
  if (Request == InsertRecord) {
    title += "  (New)";
  } else if (Request == ChangeRecord || Request == DeleteRecord) {
    title += "  (" + ARC.CustomerName.clip() + ")";
  }
  ActionMessage = title;
  ProcedureWindow::Ask();
}

Level CustomerForm::ThisWindowClass::Kill() {
  p.Wizard.Closing();
  TAGQUE2.FREE();
  const Level rv = ProcedureWindow::Kill();
  if (rv != Level::Benign) return rv;
  if (p.Bound) {
    POPBIND();
    p.Bound = false;
  }
  return rv;
}

void CustomerForm::ThisWindowClass::PrimeFields() {
  readCompany();
  ARC.Type = "O";
  // The company's default terms and rates.
  ARC.DueTerms = SYS.DefaultDueTerms;
  ARC.DueType = SYS.DefaultDueType;
  ARC.DueDays = SYS.DefaultDueDays;
  ARC.DiscountTerms = SYS.DefaultDiscountTerms;
  ARC.DiscountType = SYS.DefaultDiscountType;
  ARC.DiscountDays = SYS.DefaultDiscountDays;
  ARC.DiscountRate = SYS.DefaultDiscountRate;
  ARC.FinanceCharge = SYS.DefaultFinanceCharge;
  ARC.TaxRate = SYS.SalesTaxRate;
  ARC.PriceLevel = 1;
  ARC.Active = 1;
  ARC.PrintStatements = 1;
  ARC.MailingList = 1;
  ProcedureWindow::PrimeFields();
}

void CustomerForm::ThisWindowClass::CallProcedure(int number, Long) {
  switch (number) {
    case 1:
      openProcedure("BROWSETAXCODES");
      break;
    case 2:
    case 3:
      openProcedure("BROWSEGLMASTER");
      break;
    case 4:
      UPDATECONTACT();
      break;
    case 5:
      UPDATENOTES();
      break;
    case 6:
      openProcedure("UpdateARShipTo");
      break;
    case 7:
      UPDATEIMAGES();
      break;
    case 8:
      UPDATEPHONE();
      break;
    default:
      ProcedureWindow::CallProcedure(number, 0);
      break;
  }
}

// ---- user rights, labels, capitalisation, captions --------------------------------------------

void CustomerForm::ApplyUserRights() {
  // The user's own row decides; without it the user gets the least rights.
  std::string tabs(kSteps, '0');
  USR.UserID = USERID;
  if (access(USERFILE).TryFetch(USR.KEYUSERID) == Level::Benign) {
    tabs = USR.CustomerTabs.str();
  } else {
    // No stale rights stay behind in the buffer either.
    db::CLEAR(USR);
    clearError();
  }
  for (int t = 1; t <= kSteps; ++t) {
    const bool hidden = static_cast<std::size_t>(t) <= tabs.size() && tabs[static_cast<std::size_t>(t - 1)] == '0';
    W["?Tab:" + std::to_string(t)].hide(hidden);
  }
}

void CustomerForm::ReadLabels() {
  FileManager& m = access(USERDEF);
  db::CLEAR(USD);
  USD.File = "ARCust";
  if (m.TryFetch(USD.KEYFILE) != Level::Benign) {
    const int code = ERRORCODE();
    db::CLEAR(USD);
    if (code == Err::RecordNotFound) {
      // A view writes nothing: the labels simply start blank.
      if (!ForRequest(ViewRecord)) {
        if (m.PrimeRecord() != Level::Benign) {
          MESSAGE("Error Priming UserDef");
        } else {
          USD.File = "ARCust";
          if (m.TryInsert() != Level::Benign) MESSAGE("Error Adding UserDef");
        }
      }
    } else {
      MESSAGE(ERROR() + " Getting UserDef.");
    }
    db::CLEAR(USD);
    USD.File = "ARCust";
  }
  clearError();
  for (int n = 1; n <= kUserFields; ++n) Labels[static_cast<std::size_t>(n - 1)] = *userDefField(n);
  LabelsAtOpen = Labels;
}

void CustomerForm::ShowLabels() {
  for (int n = 1; n <= kUserFields; ++n) {
    W[userDefLabel(n)].hide(!EditPrompts);
    W[userDefText(n)].hide(EditPrompts != 0);
  }
}

std::string salesOrderCaption(std::string_view name) {
  const std::string n = CLIP(name);
  if (n.empty()) return "Sales Orders";
  if (n.back() == 'S' || n.back() == 's') return n;
  const bool lower = std::any_of(n.begin(), n.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  return n + (lower ? "s" : "S");
}

void CustomerForm::SetSalesOrderCaption() {
  readCompany();
  W["?HistTab:4"].text(salesOrderCaption(SYS.SalesOrderName.view()));
}

// ---- tab marks ----------------------------------------------------------------------------------

namespace {

void mark(Window& w, std::string_view id, bool bold) { w[id].fontStyle(bold ? FONT::Bold : FONT::Regular); }

// A row of a key whose leading part is the customer id exists.
template <class Rec>
bool customerHasRows(Rec& buffer, const db::Key& key, Long& idField, Long id) {
  FileManager& m = access(db::File(buffer));
  if (m.UseFile() != Level::Benign) return false;
  // The lists keep their highlighted rows in these buffers.
  const Rec kept = buffer;
  db::CLEAR(buffer);
  idField = id;
  db::SET(key, key);
  const bool found = m.TryNext() == Level::Benign && idField == id;
  clearError();
  buffer = kept;
  return found;
}

}  // namespace

void CustomerForm::SetOpeningTabMarks() {
  const Long id = ARC.CustomerID;
  bool anyInvoice = false;
  bool openInvoice = false;
  {
    FileManager& m = access(db::File(ARI1));
    if (m.UseFile() == Level::Benign) {
      db::CLEAR(ARI1);
      ARI1.CustomerID = id;
      db::SET(ARI1.KEYCUSTOMERID, ARI1.KEYCUSTOMERID);
      while (m.TryNext() == Level::Benign && ARI1.CustomerID == id) {
        anyInvoice = true;
        const Decimal ret =
            ARI1.Retention.value() - (ARI1.RetentionBillingsApplied.value() + ARI1.RetentionReconciled.value());
        if (!(ARI1.Amount.value() - ARI1.AmountReconciled.value()).isZero() || !ret.isZero()) {
          openInvoice = true;
          break;
        }
      }
      clearError();
    }
  }
  mark(W, "?Tab:5", anyInvoice);
  mark(W, "?HistTab:2", anyInvoice);
  mark(W, "?HistTab:1", openInvoice);
  mark(W, "?HistTab:3", customerHasRows<ARRCPT_Rec>(ARR, ARR.KEYCUSTOMERID, ARR.CustomerID, id));
  mark(W, "?HistTab:4", customerHasRows<ORHEADER_Rec>(ORH, ORH.KEYCUSTOMERID, ORH.CustomerID, id));
  mark(W, "?HistTab:5", customerHasRows<ORQHEAD_Rec>(ORQH, ORQH.KEYCUSTOMERID, ORQH.CustomerID, id));
}

void CustomerForm::SetRefreshTabMarks() {
  const Long id = ARC.CustomerID;
  mark(W, "?Tab:7", Attachments.Any(id));
  mark(W, "?Tab:4", customerHasRows<NOTES_Rec>(NOTE, NOTE.KEYCUSTOMERID, NOTE.CustomerID, id));
  mark(W, "?Tab:6", customerHasRows<ARSHIPTO_Rec>(ARS, ARS.KEYCUSTOMERID, ARS.CustomerID, id));
}

// ---- the wizard's steps and the drop target -----------------------------------------------------

std::vector<std::string_view> tabCaptions() { return {kTabCaptions + 1, kTabCaptions + kSteps + 1}; }

void CustomerForm::AcceptDroppedFiles() {
  const bool onAttachments = Wizard.Current() == TabAttachments;
  W.dropId(onAttachments && !ForRequest(ViewRecord) ? "~FILE" : "");
}

// ---- look-ups and field editing -----------------------------------------------------------------

Level CustomerForm::LookupTaxCode(bool fromButton) {
  const LookupField taxCode{"?ARC:TaxCode", 1, [] { ART.TaxCode = ARC.TaxCode; },
                            [] { return access(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign; },
                            [] { ARC.TaxCode = ART.TaxCode; }};
  if (fromButton) {
    pressLookupButton(ThisWindow, taxCode);
    W.post(EVENT::Accepted, W.feq("?ARC:TaxCode"));
    return Level::Benign;
  }
  // A blank code keeps the rate as it is.
  if (ThisWindow.AcceptingAll() || (ARC.TaxCode.blank() && !W["?ARC:TaxCode"].isReq())) return Level::Benign;
  if (acceptLookupField(ThisWindow, taxCode) != Level::Benign) return Level::Notify;
  ARC.TaxRate = ART.TaxRate;
  W.display("?ARC:TaxRate");
  return Level::Benign;
}

Level CustomerForm::LookupAccount(int feq, bool fromButton) {
  const bool income = feq == W.feq("?ARC:IncomeAccount");
  Str<12>& account = income ? ARC.IncomeAccount : ARC.ARAccount;
  const LookupField field{income ? "?ARC:IncomeAccount" : "?ARC:ARAccount",
                          2,
                          [&] { GLM.Account = account; },
                          [] { return access(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                          [&] { account = GLM.Account; },
                          [income] { ReportFilter = income ? "Income Accounts" : "Receivable Accounts"; }};
  if (fromButton) {
    pressLookupButton(ThisWindow, field);
    W.post(EVENT::Accepted, feq);
    return Level::Benign;
  }
  return acceptLookupField(ThisWindow, field);
}

void CustomerForm::ZipAccepted() {
  ARC.Zip = EDITZIPCODE(ARC.Zip.clip());
  W.display("?ARC:Zip");
  if (ThisWindow.AcceptingAll()) return;
  ARZ.ZipCode = zipTaxKey(ARC.Zip.clip());
  if (access(ARZIPTAX).TryFetch(ARZ.KEYZIPCODE) != Level::Benign) {
    clearError();
    return;
  }
  ART.TaxCode = ARZ.TaxCode;
  if (access(ARTCODE).TryFetch(ART.KEYTAXCODE) != Level::Benign) {
    clearError();
    return;
  }
  ARC.TaxCode = ART.TaxCode;
  ARC.TaxRate = ART.TaxRate;
  W.display("?ARC:TaxCode");
  W.display("?ARC:TaxRate");
}

void CustomerForm::CopyFrom() {
  const int from = MESSAGE("Copy name and address information from which file?", "Select File", ICON::Question,
                           "Vendor|Contact|Employee|Cancel");
  ThisWindow.Update();
  // The list of the file to copy from, in select mode: true once a row was picked and read.
  auto picked = [](const char* procedure, const db::File& table, const db::Key& key) {
    GLOBALREQUEST = SelectRecord;
    GLOBALRESPONSE = RequestCancelled;
    openProcedure(procedure);
    GLOBALREQUEST = 0;
    if (GLOBALRESPONSE != RequestCompleted) return false;
    if (access(table).TryFetch(key) == Level::Benign) return true;
    clearError();
    return false;
  };
  if (from == 1) {
    if (!picked("BROWSEAPVENDOR", APVENDOR, APV.KEYVENDORID)) return;
    ARC.CustomerName = APV.VendorName;
    ARC.Address = APV.Address;
    ARC.Address2 = APV.Address2;
    ARC.City = APV.City;
    ARC.State = APV.State;
    ARC.Zip = APV.Zip;
    ARC.Phone = APV.Phone;
    ARC.Fax = APV.Fax;
    ARC.Email = APV.Email;
    ARC.WebSite = APV.WebSite;
    ARC.Contact = APV.Contact;
  } else if (from == 2) {
    ReportFilter = "Called From APVendor";
    const bool contact = picked("BrowseCMMaster", CMMASTER, CMM.KEYRECORDID);
    ReportFilter = "";
    if (!contact) return;
    ARC.CustomerName = CMM.Name;
    ARC.Address = CMM.Address1;
    ARC.Address2 = CMM.Address2;
    ARC.City = CMM.City;
    ARC.State = CMM.State;
    ARC.Zip = CMM.Zip;
    ARC.Phone = CMM.Phone;
    ARC.Fax = CMM.Fax;
    ARC.Email = CMM.Email;
    ARC.WebSite = CMM.Web;
    ARC.Contact = CMM.Contact;
  } else if (from == 3) {
    if (!picked("BROWSEPREMP", PREMP, PRE.KEYEMPLOYEEID)) return;
    std::string name = PRE.LastName.clip();
    if (!PRE.Suffix.clip().empty()) name += ", " + PRE.Suffix.clip();
    ARC.CustomerName = name + "; " + PRE.FirstName.clip() + " " + PRE.Middle.clip();
    ARC.Address = PRE.Address1;
    ARC.Address2 = PRE.Address2;
    ARC.City = PRE.City;
    ARC.State = PRE.State;
    ARC.Zip = PRE.Zip;
    ARC.Phone = PRE.Phone;
    ARC.Fax = PRE.Phone2;
    ARC.Email = PRE.Email;
  } else {
    return;
  }
  W.display();
}

// ---- events ---------------------------------------------------------------------------------------

int CustomerForm::CurrentTab() const {
  const Control* s = W.find("?CurrentTab");
  return s ? s->choice() : 0;
}

int CustomerForm::CurrentHistoryTab() const {
  const Control* s = W.find("?HistorySheet");
  return s ? s->choice() : 0;
}

Level CustomerForm::ThisWindowClass::TakeEvent() {
  const Level rv = ProcedureWindow::TakeEvent();
  if (Win && Win->isOpen()) p.UpdateSendIcons();
  return rv;
}

Level CustomerForm::ThisWindowClass::TakeAccepted() {
  Window& w = p.W;
  const int f = ACCEPTED();
  auto is = [&](const char* id) { return f == w.feq(id); };

  if (f == w.feq("?OK")) {
    if (Request == ViewRecord) {
      Close();
      return Level::Benign;
    }
    Update();
    if (ARC.CustomerName.blank()) {
      MESSAGE("Customer Name is Required", "Required Field", ICON::Information);
      p.Wizard.Refused(TabGeneral);
      w.select("?ARC:CustomerName");
      return Level::Notify;
    }
    if (p.ArAccountRefused()) {
      p.Wizard.Refused(TabMisc);
      w.select("?ARC:ARAccount");
      return Level::Notify;
    }
    return ProcedureWindow::TakeAccepted();
  }

  if (is("?ARC:Phone")) {
    ARC.Phone = EDITPHONENUM(ARC.Phone.clip());
    w.display("?ARC:Phone");
  } else if (is("?ARC:Fax")) {
    ARC.Fax = EDITPHONENUM(ARC.Fax.clip());
    w.display("?ARC:Fax");
  } else if (is("?ARC:Zip")) {
    p.ZipAccepted();
  } else if (is("?ARC:TaxCode")) {
    if (p.LookupTaxCode(false) == Level::Notify) return Level::Notify;
  } else if (AcceptingAll()) {
    // OK's pass over every field: the check boxes and buttons below are not pressed by it.
  } else if (is("?LookupTaxCode")) {
    p.LookupTaxCode(true);
  } else if (is("?ARC:IncomeAccount") || is("?ARC:ARAccount")) {
    if (p.LookupAccount(f, false) == Level::Notify) return Level::Notify;
  } else if (is("?LookupIncomeAccount")) {
    p.LookupAccount(w.feq("?ARC:IncomeAccount"), true);
  } else if (is("?LookupARAccount")) {
    p.LookupAccount(w.feq("?ARC:ARAccount"), true);
  } else if (is("?CalendarExpires")) {
    Update();
    if (p.Calendar.Ask("Select a Date", ARC.NonTaxPermitExpires) == RequestCompleted)
      ARC.NonTaxPermitExpires = p.Calendar.SelectedDate;
    Reset(false);
  } else if (is("?CopyFrom")) {
    p.CopyFrom();
  } else if (is("?ENTRYWIZARD")) {
    p.Wizard.Switch();
  } else if (is("?Next")) {
    p.Wizard.Next();
  } else if (is("?Back")) {
    p.Wizard.Back();
  } else if (is("?EditPrompts")) {
    p.ToggleEditPrompts();
  } else if (is("?Tag")) {
    p.TagNote();
  } else if (is("?TagAll")) {
    p.TagAllNotes();
  } else if (is("?MAPADDRESS")) {
    p.MapAddress();
  } else if (is("?PRINTENVELOPE")) {
    p.PrintEnvelope();
  } else if (is("?SENDEMAIL")) {
    p.SendEmail();
  } else if (is("?PRINTSTATEMENT")) {
    p.PrintStatement();
  } else if (is("?REPRINT")) {
    openProcedure("LimitReprintInvoices");
  } else if (is("?VIEWINVOICE")) {
    p.ViewHighlighted();
  } else if (is("?PRINTNOTES")) {
    p.PrintNotes();
  } else if (is("?SendNotes")) {
    p.SendList(3);
  } else if (is("?SendInvoices")) {
    p.SendList(4);
  } else if (is("?SendReceipts")) {
    p.SendList(5);
  } else if (is("?SendShipTo")) {
    p.SendList(8);
  } else if (is("?InsertAttachment")) {
    p.InsertAttachments(nullptr);
  } else if (is("?DeleteAttachment")) {
    p.DeleteAttachment();
  } else if (is("?Help")) {
    p.ShowHelp();
  }
  return ProcedureWindow::TakeAccepted();
}

Level CustomerForm::ThisWindowClass::TakeSelected() {
  const int f = SELECTED();
  if (f == p.W.feq("?ARC:IncomeAccount")) {
    ReportFilter = "Income Accounts";
  } else if (f == p.W.feq("?ARC:ARAccount")) {
    ReportFilter = "Receivable Accounts";
  }
  return ProcedureWindow::TakeSelected();
}

Level CustomerForm::ThisWindowClass::TakeNewSelection() {
  const int f = FIELD();
  if (f == p.W.feq("?CurrentTab")) {
    p.AcceptDroppedFiles();
  } else if (f == p.W.feq("?HistorySheet")) {
    p.HistoryTabChanged();
  }
  return ProcedureWindow::TakeNewSelection();
}

Level CustomerForm::ThisWindowClass::TakeFieldEvent() {
  Window& w = p.W;
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::AlertKey) {
    const int f = ev.field;
    if (ev.key == KEY::MouseRight && w[f].is(CtlKind::Entry)) {
      if (EditFieldPopup("") >= 0) return Level::Notify;
    } else if (ev.key == KEY::Ctrl + KEY::MouseLeft) {
      p.Case.TakeClick(w, f);
      return Level::Notify;
    } else if (ev.key == KEY::F2) {
      const char* button = f == w.feq("?ARC:NonTaxPermitExpires") ? "?CalendarExpires"
                           : f == w.feq("?ARC:TaxCode")           ? "?LookupTaxCode"
                           : f == w.feq("?ARC:IncomeAccount")     ? "?LookupIncomeAccount"
                                                                  : "?LookupARAccount";
      w.post(EVENT::Accepted, w.feq(button));
      return Level::Notify;
    } else if (ev.key == KEY::Enter && f == w.feq("?CopyFrom")) {
      w.pressKey(KEY::Tab);
      return Level::Notify;
    } else if (ev.key == KEY::MouseLeft2) {
      // A double-click on a row of the history lists views it.
      for (int n : {4, 5, 6, 7}) {
        if (f == w.feq("?Browse:" + std::to_string(n)) && w[f].mouseDownZone() != LISTZONE::Right) {
          w.post(EVENT::Accepted, w.feq("?VIEWINVOICE"));
          return Level::Notify;
        }
      }
    }
  } else if (ev.event == EVENT::PreAlertKey) {
    if (ev.key == KEY::MouseRight || ev.key == KEY::Ctrl + KEY::MouseLeft) return Level::Notify;
  } else if (ev.event == EVENT::Drop) {
    if (!ev.files.empty()) {
      p.InsertAttachments(&ev.files);
      return Level::Notify;
    }
  }
  return ProcedureWindow::TakeFieldEvent();
}

Level CustomerForm::ThisWindowClass::TakeWindowEvent() {
  Window& w = p.W;
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::AlertKey) {
    if (ev.key == KEY::Insert && Request != ViewRecord) {
      const int tab = p.CurrentTab();
      const char* button = tab == TabGeneral       ? "?Insert:1"
                           : tab == TabNotes       ? "?Insert:3"
                           : tab == TabShipTo      ? "?Insert:8"
                           : tab == TabAttachments ? "?InsertAttachment"
                                                   : nullptr;
      if (button) w.post(EVENT::Accepted, w.feq(button));
      return Level::Notify;
    }
  }
  return ProcedureWindow::TakeWindowEvent();
}

void CustomerForm::ThisWindowClass::Reset(bool force) {
  ProcedureWindow::Reset(force);
  p.RecomputeOpenTotal();
  if (Win && Win->isOpen()) {
    Win->display("?OpenTotal");
    if (!AcceptingAll()) p.SetRefreshTabMarks();
  }
}

void CustomerForm::ThisWindowClass::Update() {
  ProcedureWindow::Update();
  p.RecomputeOpenTotal();
}

// ---- the OK sequence ------------------------------------------------------------------------------

bool CustomerForm::ArAccountRefused() {
  if (ARC.ARAccount.blank()) return false;
  GLM.Account = ARC.ARAccount;
  if (access(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign) {
    clearError();
    return true;
  }
  if (UPPER(GLM.AccountType.clip()) == "R") return false;
  MESSAGE("The A/R Account specified (" + ARC.ARAccount.padded() + ") is not designated|" +
              "as a Receivable account in Account Setup.",
          "Invalid A/R Account", ICON::Information);
  return true;
}

CustomerChangeNote CustomerForm::PrepareChangeNote(bool& write) {
  write = false;
  if (!ForRequest(ChangeRecord) || !HaveOpenCopy) return {};
  readCompany();
  const Byte setting = SYS.CustomerChangeNotes;
  if (setting == 0) return {};
  std::array<std::string, 10> labels;
  for (std::size_t i = 0; i < 10; ++i) labels[i] = Labels[i].clip();
  CustomerChangeNote note = describeCustomerChanges(OpenCopy, ARC, labels);
  if (note.changes == 0) return note;
  if (setting != 1 &&
      MESSAGE("Add a note describing changes to this Customer?", "Add Note?", ICON::Question, "&Yes|&No") != 1) {
    return note;
  }
  write = true;
  return note;
}

void CustomerForm::WriteLabels() {
  if (Labels == LabelsAtOpen) return;
  FileManager& m = access(USERDEF);
  db::CLEAR(USD);
  USD.File = "ARCust";
  const bool exists = m.TryFetch(USD.KEYFILE) == Level::Benign;
  if (!exists) {
    db::CLEAR(USD);
    USD.File = "ARCust";
  }
  // Only the labels this user edited: another user's edits of the others stay.
  for (int n = 1; n <= kUserFields; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    if (Labels[i] != LabelsAtOpen[i].view()) *userDefField(n) = Labels[i];
  }
  if (exists ? m.TryUpdate() == Level::Benign : m.TryInsert() == Level::Benign) LabelsAtOpen = Labels;
  clearError();
}

void CustomerForm::BringContactInStep() {
  if (!fetchCustomerContact(ARC.CustomerID)) return;
  const bool contactDiffers = CMM.Contact != ARC.Contact.view();
  const bool differs = CMM.Name != ARC.CustomerName.view() || CMM.Address1 != ARC.Address.view() ||
                       CMM.Address2 != ARC.Address2.view() || CMM.City != ARC.City.view() ||
                       CMM.State != ARC.State.view() || CMM.Zip != ARC.Zip.view() || CMM.Phone != ARC.Phone.view() ||
                       CMM.Fax != ARC.Fax.view() || CMM.Email != ARC.Email.view() || CMM.Web != ARC.WebSite.view() ||
                       contactDiffers;
  if (!differs) return;
  CMM.Name = ARC.CustomerName;
  CMM.Address1 = ARC.Address;
  CMM.Address2 = ARC.Address2;
  CMM.City = ARC.City;
  CMM.State = ARC.State;
  CMM.Zip = ARC.Zip;
  CMM.Phone = ARC.Phone;
  CMM.Fax = ARC.Fax;
  CMM.Email = ARC.Email;
  CMM.Web = ARC.WebSite;
  if (contactDiffers) {
    CMM.Contact = ARC.Contact;
    const std::string name = ARC.Contact.clip();
    const std::size_t first = name.find(' ');
    const std::size_t last = name.rfind(' ');
    CMM.ContactMiddleName = "";
    if (first == std::string::npos) {
      CMM.ContactFirstName = name;
      CMM.ContactLastName = "";
    } else if (first == last) {
      CMM.ContactFirstName = name.substr(0, first);
      CMM.ContactLastName = name.substr(first + 1);
    } else {
      CMM.ContactFirstName = name.substr(0, first);
      CMM.ContactMiddleName = name.substr(first + 1, 1);
      CMM.ContactLastName = name.substr(last + 1);
    }
  }
  FileManager& m = access(CMMASTER);
  if (m.TryUpdate() != Level::Benign) m.ReportError(" Saving CMMaster");
}

void CustomerForm::WriteChangeNote(const CustomerChangeNote& note) {
  FileManager& m = access(NOTES);
  db::CLEAR(NOTE);
  m.TryPrimeAutoInc();
  NOTE.CustomerID = ARC.CustomerID;
  NOTE.VendorID = 987654;
  NOTE.EmployeeID = 987654;
  NOTE.JobID = "NoJob";
  NOTE.EquipmentID = "NoEquip";
  NOTE.Date = TODAY();
  NOTE.Heading = "Changes to Customer";
  NOTE.UserID = USERID;
  NOTE.Note = note.text;
  if (m.TryInsert() != Level::Benign) m.ReportError(" Inserting Note");
}

void CustomerForm::WriteActivity(bool added) {
  if (GLO.LOGUSERACTIVITY != 2) return;
  FileManager& m = access(USERLOG);
  db::CLEAR(ULOG);
  ULOG.UserID = USERID;
  ULOG.Date = TODAY();
  ULOG.Time = CLOCK();
  ULOG.Area = "AR Customers";
  ULOG.Activity = std::string(added ? "Added" : "Changed") + " customer (" + std::to_string(ARC.CustomerID) + ") " +
                  ARC.CustomerName.clip();
  m.TryInsert();
  clearError();
}

void CustomerForm::KeepCustomerNamesInStep(bool deleted) {
  // The list holds the active customers with a name, as its loaders fill it.
  followCustomerInNameList(ARC.CustomerID, ARC.CustomerName.view(),
                           !deleted && ARC.Active == 1 && !ARC.CustomerName.blank());
}

Level CustomerForm::ThisWindowClass::TakeCompleted() {
  if (Request != InsertRecord && Request != ChangeRecord) return ProcedureWindow::TakeCompleted();
  Update();
  ChangedAtOk = RecordChanged();
  FilledAtOk = RequiredFieldsFilled();
  WriteNote = false;
  Note = p.PrepareChangeNote(WriteNote);
  if (Request == InsertRecord) p.Wizard.Refused(TabGeneral);

  const ARCUST_Rec before = ARC;
  const Level rv = ProcedureWindow::TakeCompleted();
  if (Response != RequestCompleted) {
    clearError();
    // Another user's change was loaded in its place: the note compares from there on.
    if (p.HaveOpenCopy && !access(ARCUST).RecordEquals(&before, &ARC)) {
      p.OpenCopy = takeCustomerChangeCopy(ARC);
    }
    if (Request == InsertRecord) p.W.select("?ARC:CustomerID");
    return rv;
  }
  p.KeepCustomerNamesInStep(false);
  return rv;
}

// Inside the framework's save transaction, after the customer passed the changed-record
// check and was written.
Level CustomerForm::ThisWindowClass::SaveCompanions(bool inserted) {
  p.WriteLabels();
  p.BringContactInStep();
  if (WriteNote) p.WriteChangeNote(Note);
  if (inserted) {
    p.WriteActivity(true);
  } else if (ChangedAtOk && FilledAtOk) {
    p.WriteActivity(false);
  }
  return ProcedureWindow::SaveCompanions(inserted);
}

}  // namespace custform

void UpdateARCust() {
  custform::CustomerForm form;
  GLOBALRESPONSE = form.Run();
}


}  // namespace crv::ar
