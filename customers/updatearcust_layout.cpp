// The customer form's layout: the sheet and its seven tabs, the history sub-tabs, the buttons.
#include <string>
#include <string_view>
#include <vector>

#include "customers/updatearcust_form.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

namespace {

// Builds the whole window in one pass: BuildWindow nests tabs, groups and lists inside the sheet
// with within(), then puts the wizard and OK row below it. Edit controls are given fields of the
// ARC buffer or members of the form, and lists take rows and columns from the BrowseList members
// in the header. The captions here serve both the sheet's tabs and, through tabCaptions(), the
// entry wizard's steps, so a tab and its step cannot differ in wording. Slot 0 is an empty filler
// that lets the Tab enum's values, 1 to 7, index the array directly.
constexpr const char* kTabCaptions[kSteps + 1] = {
    "",         "&General Information", "&Miscellaneous", "&Terms", "Notes / &User Defined", "&History",
    "&Ship To", "Attachments"};

// Turns a row number into the customer's own field, since UD1 to UD15 are separate members and not
// an array. n must lie between 1 and kUserFields: row 1 gives slot 0, ARC.UD1, and row 15 gives
// slot 14, ARC.UD15. Nothing here checks the range.
Str<40>* customerUD(int n) {
  Str<40>* ud[kUserFields] = {&ARC.UD1, &ARC.UD2,  &ARC.UD3,  &ARC.UD4,  &ARC.UD5,  &ARC.UD6,  &ARC.UD7, &ARC.UD8,
                              &ARC.UD9, &ARC.UD10, &ARC.UD11, &ARC.UD12, &ARC.UD13, &ARC.UD14, &ARC.UD15};
  return ud[n - 1];
}

}  // namespace

// Copies the range from slot 1 up to, not including, slot 8, so the filler is left out and seven
// captions remain. The views point at string literals and stay valid for the whole run. The form
// calls this while its Wizard member is being initialised, before the constructor's body; the
// constexpr table is ready by then.
std::vector<std::string_view> tabCaptions() { return {kTabCaptions + 1, kTabCaptions + kSteps + 1}; }

// ---- layout ------------------------------------------------------------------------------------

void CustomerForm::BuildWindow() {
  Window& w = W;
  w.at(0, 0, 480, 250).icon("Ar.ico").resizable().system();
  // The title strip and its text lie over the top of the sheet, which starts at the same corner,
  // so both start hidden. The text is given Wizard.Title.
  w.panel("?TitlePanel").at(4, 4, 472, 14).hide();
  w.string("?TABTITLE", Wizard.Title, "@s30").at(10, 6, 200, 10).hide();

  // The sheet ends at y 226 (4 + 222). The row of buttons starts at 230, so a taller sheet would
  // run into it.
  Control& sheet = w.sheet("?CurrentTab").at(4, 4, 472, 222);
  w.within(sheet, [&] {
    // 1: name, address and the customer's other numbers and contacts.
    w.within(w.tab("?Tab:1", kTabCaptions[1]), [&] {
      // The doubled ampersand shows as a single one; alone it would be taken as the mark of an
      // access letter.
      w.within(w.group("?NameAddressGroup", "Name && Address").at(8, 20, 270, 200), [&] {
        w.prompt("?ARC:CustomerID:Prompt", "Customer ID").at(14, 30);
        // The b at the end of the picture leaves the field blank while the customer ID is zero.
        w.entry("?ARC:CustomerID", ARC.CustomerID, "@n_6b").at(74, 30, 34, 10).right();
        w.prompt("?ARC:ExternalID:Prompt", "External ID").at(114, 30);
        w.entry("?ARC:ExternalID", ARC.ExternalID, "@s20").at(156, 30, 70, 10);
        w.button("?CopyFrom", "Copy From...").at(196, 44, 60, 12).hide();
        w.prompt("?ARC:CustomerName:Prompt", "Customer Name").at(14, 58);
        w.entry("?ARC:CustomerName", ARC.CustomerName, "@s50").at(74, 58, 182, 10);
        // Starts hidden, like the "* Required Entry" legend at the foot of the window that
        // explains it. Showing one without the other would leave the star unexplained or the
        // legend pointless.
        w.string("?RequiredMark", "*").at(260, 58).fontColor(COLOR::Red).hide();
        w.prompt("?ARC:Address:Prompt", "Address").at(14, 72);
        w.entry("?ARC:Address", ARC.Address, "@s50").at(74, 72, 182, 10);
        w.entry("?ARC:Address2", ARC.Address2, "@s50").at(74, 84, 182, 10);
        w.prompt("?ARC:City:Prompt", "City, State, Zip").at(14, 98);
        w.entry("?ARC:City", ARC.City, "@s30").at(74, 98, 96, 10);
        w.entry("?ARC:State", ARC.State, "@s2").at(174, 98, 18, 10).upr();
        w.entry("?ARC:Zip", ARC.Zip, "@s10").at(196, 98, 60, 10);
        // After the address it maps: the form opens on its first field, and Tab comes here from Zip.
        w.button("?MAPADDRESS", "").at(248, 28, 16, 14).icon("map.ico").tip("View Map of Address");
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
        // Rows and column formats both come from PhoneList, so a column is changed in its
        // declaration in the header, not here. The list members are declared before W, so they
        // exist when it is built and outlive it. The other lists are wired the same way.
        w.list("?Browse:1")
            .at(290, 30, 174, 66)
            .from(PhoneList.source())
            .columns(PhoneList.formats());
        // The number after the colon is that of the list the button belongs to: ?Insert:1 goes
        // with ?Browse:1. This tab holds two sets of Insert, Change and Delete, so their captions
        // carry no access letters; a letter would have been claimed twice.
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
      // The field belongs to the option, and each radio only supplies the value it stands for:
      // ARC.Type holds "O" for Open Item or "B" for Balance Forward. Changing a letter here would
      // leave customers already stored with the old one without a matching radio.
      w.within(w.option("?ARC:Type", "Customer Type", ARC.Type).at(8, 138, 150, 38), [&] {
        w.radio("?ARC:Type:Radio1", "Open Item", Value("O")).at(16, 150);
        w.radio("?ARC:Type:Radio2", "Balance Forward", Value("B")).at(16, 162);
      });
      w.within(w.group("?MiscGroup", "Miscellaneous").at(164, 20, 304, 196), [&] {
        // The y of the next row, moved on by the row helper. The twelve rows run from 32 to 186 in
        // steps of 14, and the last ends at 196 in a group that ends at 216, so one more row fits
        // and a second would cross the border.
        int y = 32;
        // Places the prompt and returns the y it used, so that the entry and any look-up button
        // land on the same line. The value is kept before y moves on: the first call returns 32
        // and leaves 46 for the second. Each call uses up a row, so call it once per field and
        // keep the result in at.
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
        // The text between the tildes is literal: the percent sign is display only and not part of
        // the rate. A rate of 8.25 shows as 8.250%.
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
        // This choice tells how the number in ?ARC:DueDays is meant: with "D", 10 is the tenth of
        // the month; with "N", it is ten days from the invoice date. The option has no caption
        // because it sits inside the Due Terms group.
        w.within(w.option("?ARC:DueType", "", ARC.DueType).at(86, 46, 210, 36), [&] {
          w.radio("?ARC:DueType:Radio1", "Day of Month", Value("D")).at(92, 52);
          w.radio("?ARC:DueType:Radio2", "Number of Days from Invoice Date", Value("N")).at(92, 64);
        });
      });
      w.within(w.group("?DiscountGroup", "Discount Terms").at(8, 96, 300, 86), [&] {
        w.prompt("?ARC:DiscountTerms:Prompt", "Terms Description").at(16, 108);
        w.entry("?ARC:DiscountTerms", ARC.DiscountTerms, "@s20").at(90, 108, 84, 10);
        w.entry("?ARC:DiscountDays", ARC.DiscountDays, "@n2").at(180, 108, 20, 10).right();
        // The same pair of letters as for the due terms, but kept in a field of its own, so a
        // customer can have a discount by day of month and a due date by number of days.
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
        // The first two columns of this list are icons only: whether the note is tagged, which the
        // Tag and Tag All buttons below relate to, and whether it has a reminder.
        w.list("?Browse:3")
            .at(14, 30, 216, 150)
            .from(NoteList.source())
            .columns(NoteList.formats());
        w.button("?SendNotes", "").at(14, 184, 16, 14).icon("sendto.ico").tip("Send List Contents to ...");
        w.button("?Insert:3", "&Insert").at(34, 184, 36, 12);
        w.button("?Change:3", "&Change").at(72, 184, 36, 12);
        w.button("?Delete:3", "&Delete").at(110, 184, 36, 12);
        w.button("?PRINTNOTES", "Print").at(148, 184, 36, 12);
        w.button("?Tag", "T&ag").at(34, 200, 36, 12);
        w.button("?TagAll", "Tag A&ll").at(72, 200, 36, 12);
      });
      w.within(w.group("?UserDefinedGroup", "User Defined").at(240, 20, 228, 198), [&] {
        for (int n = 1; n <= kUserFields; ++n) {
          // Rows are 12 apart: row 1 is at 28 and row 15 at 196, ending at 206, just above the
          // Edit Prompts box at 208. A sixteenth row would cover that box.
          const int y = 28 + (n - 1) * 12;
          // The label exists twice in the same place, as plain text and as a hidden entry, and
          // both are given the same Labels slot, so what is typed in the entry is also what the
          // text shows. Only one of the two should be visible at a time. The slot is n - 1 because
          // rows count from 1 and the array from 0.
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
        // The two invoice sub-tabs are left empty because they share one list, ?Browse:4, which is
        // placed after this sheet and not inside either of them.
        w.tab("?HistTab:1", "Open Invoices");
        w.tab("?HistTab:2", "All Invoices");
        w.within(w.tab("?HistTab:3", "Receipts"), [&] {
          w.list("?Browse:5")
              .at(12, 36, 452, 130)
              .from(ReceiptList.source())
              .columns(ReceiptList.formats());
          // Each total stands under its column. The list starts at 12 and the columns before
          // Amount take 10 + 52 + 47, which gives 121; those before Unreconciled Amount take 238,
          // which ends at 250 plus the 74 of Amount, so about 325. Widths match the columns too,
          // so a change to a column in ReceiptList means moving these.
          w.string("?ReceiptTotal", RcptTotal, "@n-15.2").at(122, 168, 74, 10).right();
          w.string("?UnreconciledTotal", RcptUnreconciled, "@n-15.2").at(325, 168, 60, 10).right();
          w.button("?SendReceipts", "").at(12, 168, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
        });
        w.within(w.tab("?HistTab:4", "Sales Orders"), [&] {
          // Orders and quotes have no totals line, so their lists are 10 taller than those of the
          // receipts and invoices.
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
      // This list and the controls after it are children of the History tab, not of a sub-tab, so
      // changing the sub-tab does not hide them by itself. The list covers the same rectangle as
      // the receipts list and overlaps those of orders and quotes, so it must be out of sight when
      // one of them is on view.
      w.list("?Browse:4")
          .at(12, 36, 452, 130)
          .from(InvoiceList.source())
          .columns(InvoiceList.formats());
      w.prompt("?TotalsPrompt", "Totals:").at(172, 168);
      // Lined up with the Orig. Amt. column: 12 + 10 + 54 + 38 + 38 + 53 = 205. The open total
      // follows three columns of 50 further on, at 355, under Open Amount.
      w.string("?InvoiceTotal", TotAmount, "@n-15.2").at(205, 168, 50, 10).right();
      w.string("?OpenTotal", OpenTotal, "@n-15.2").at(355, 168, 50, 10).right();
      w.button("?SendInvoices", "").at(12, 168, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
      w.image("?VoidIcon", "void.ico").at(32, 170, 10, 10);
      w.string("?VoidLegend", "=Voided").at(44, 170);
      w.button("?REPRINT", "&Reprint Invoices").at(12, 184, 70, 12);
      w.prompt("?TotalOpenPrompt", "Total Amount Currently Open:").at(250, 184);
      w.string("?TotalCurrentlyOpen", TotalCurrentlyOpen, "@n-15.2").at(370, 184, 50, 10).right();
      w.button("?PRINTSTATEMENT", "Pr&int Statement").at(12, 200, 70, 12);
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
      // The name must stay the same as the one handed to the Attachments member in the header,
      // which finds the preview by it. Hidden until there is a picture to show.
      w.image("?AttachmentImage").at(200, 34, 268, 162).hide();
      w.button("?Change:9", "&Change").at(8, 200, 45, 14);
      // Insert and Delete do not follow the ?Insert:n naming of the other lists: the form has its
      // own methods for adding and deleting attachments. Only Change uses the numbered name.
      w.button("?InsertAttachment", "&Insert").at(56, 200, 45, 14);
      w.button("?DeleteAttachment", "&Delete").at(104, 200, 45, 14);
    });
  });

  // From here on the controls are outside the sheet, so they stay on view whichever tab is open.
  w.check("?ENTRYWIZARD", "Wizard", Wizard.On).at(8, 232);
  w.string("?RequiredLegend", "* Required Entry").at(60, 232).fontColor(COLOR::Red).hide();
  // Back and Next belong to stepping through the tabs as a wizard and start hidden. Their places
  // are kept free to the left of OK, so nothing moves when they appear.
  w.button("?Back", "< &Back").at(236, 230, 45, 14).hide();
  w.button("?Next", "&Next >>").at(284, 230, 45, 14).hide();
  // The default button: Enter presses it.
  w.button("?OK", "&OK").at(332, 230, 45, 14).def();
  w.button("?Cancel", "Canc&el").at(380, 230, 45, 14);
  w.button("?Help", "Hel&p").at(428, 230, 45, 14);
}

}  // namespace crv::ar::custform
