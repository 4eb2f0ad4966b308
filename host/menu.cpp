/*
 * Lays out the receivables program's main window and runs what the user picks from it. A fixed
 * table of entries is filtered down to the procedures that can be called, and the survivors become
 * both menu items and buttons, grouped in table order. A press is traced from control number to
 * entry, and the entry runs in its own START call while the window goes on taking events. Running
 * an entry first does its preparatory step, then settles which designed form to print or edit, and
 * last opens the procedure. These steps pass their results through global records and designer
 * settings, so they must come before the opening.
 */
#include "host/menu.h"

#include <algorithm>
#include <array>
#include <map>

#include "host/settings.h"
#include "invoice_print/designerprints.h"
#include "reports/statements/statementdesigner.h"
#include "platform/abc/exports.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/runtime/files.h"
#include "platform/ui/ui.h"

namespace crv::host {

namespace {

// An entry that prints on the form the settings name for a designed print.
constexpr MenuEntry printsOnForm(std::string_view group, std::string_view caption, std::string_view procedure) {
  // The values are positional: designs is false and the closing true sets printsForm. That flag
  // alone tells this row from the designer row, which names the same procedure.
  return MenuEntry{group, caption, procedure, false, MenuFirst::Nothing, {}, true};
}

// Row order is the order on screen: a group takes its place from its first available row. The
// array size must follow the rows, since one too many fails to compile and one too few leaves a
// blank entry at the end.
constexpr std::array<MenuEntry, 61> kPlan{{
    {"&Customers", "&Customers", "BrowseARCust"},
    {"&Customers", "Customer &Listings", "BrowseARCustomerListLimits"},
    {"&Customers", "Contact &Manager", "BrowseCMMasterAct"},
    {"&Customers", "C&ontacts", "BrowseCMMaster"},
    {"&Customers", "Contact &Groups", "BrowseCMGroup"},
    {"&Customers", "Le&tters", "BrowseCMLetter"},
    {"&Customers", "Print Contact &Reports", "BrowseContactListing"},
    {"&Customers", "Mail &Server", "SetupEmail"},
    {"&Invoices", "Invoice &Batches", "BrowseARBatch"},
    {"&Invoices", "&Print Invoices", "LimitPrintInvoices"},
    // The reprint works on one customer's invoices, as the customer form opens it.
    {"&Invoices", "&Reprint Invoices", "LimitReprintInvoices", false, MenuFirst::PickCustomer},
    {"&Invoices", "Invoice Proof &Listing", "BrowseARProofLimits"},
    {"&Invoices", "&Void Invoices/Receipts", "BrowseInvoiceVoid"},
    {"&Invoices", "I&mport Invoices", "ImportARInv"},
    {"&Invoices", "E&xport Invoices", "ExportARInv"},
    {"&Invoices", "&Finance Charge Billing", "FinanceChargeBill"},
    {"&Invoices", "Invoice &Designer", "PrintARInvFM", true},
    {"&Invoices", "Pro&gress Billing Designer", "PrintARBillFM", true},
    {"&Receipts", "Cash &Receipts", "BrowseARRecpt"},
    {"&Receipts", "Re&concile Posted Receipts", "ReconcileBrowse"},
    {"&Receipts", "Receipt &Proof Listing", "BrowseARReceiptProofLimits"},
    {"&Receipts", "&Export Posted Receipts", "ExportPostedReceipts"},
    {"Re&ports", "&Aging", "BrowseARAgingLimits", false, MenuFirst::FillPayStatus, "Posted Invoice Analysis"},
    {"Re&ports", "Customer &Statements", "BrowseARStatementLimits", false, MenuFirst::FillPayStatus, "Statement"},
    {"Re&ports", "&Open Invoices As Of", "BrowseARAsOfLimits", false, MenuFirst::FillPayStatus,
     "As Of Invoice Analysis"},
    {"Re&ports", "&Job Status", "BrowseARJobStatLimits"},
    {"Re&ports", "Sales &Tax", "BrowseARTaxLimits"},
    {"Re&ports", "&Phase Totals", "BrowsePhaseTotalLimits"},
    {"Re&ports", "Statement &Designer", "PrintARStatementFM", true},
    {"&Billing", "&Draw Requests", "BrowseAIA"},
    {"&Billing", "&Automatic Billing", "BrowseAutoJob"},
    {"&Billing", "&Time Billing", "BrowseTMBilling"},
    {"&Billing", "Bill &Payroll Time", "GenerateTimeBilling"},
    {"&Billing", "&Unit-Price Billing", "BrowseUPB"},
    // The draw history of a job opens from its row in Draw Requests, never without a job.
    {"&Billing", "Draw &Standard Form", "PrintAIADrawFillIn"},
    {"&Orders", "Sales &Orders", "BrowseOrder"},
    {"&Orders", "Price &Quotes", "BrowseQuote"},
    {"&Orders", "Order &Listing", "BrowseOrderListLimits"},
    {"&Orders", "Quote L&isting", "BrowseQuoteListLimits"},
    {"&Orders", "&Backorders", "BrowseBackorderListLimits"},
    {"&Orders", "Sales Order Desi&gner", "PrintSalesOrderFM", true},
    {"&Orders", "Pick &Ticket Designer", "PrintSOPickTicketFM", true},
    {"&Orders", "Packing Sli&p Designer", "PrintSOPackSlipFM", true},
    {"&Orders", "Quote &Designer", "PrintPriceQuoteFM", true},
    {"Re&gister", "&Point of Sale", "PointOfSale"},
    {"Re&gister", "Cash &Register", "BrowseCSBatch"},
    {"Re&gister", "Register &History", "BrowseCSHistoryLimits"},
    {"Re&gister", "Cash &Drawer", "ViewCashDrawer"},
    {"Re&gister", "Adjust Drawer &Float", "AdjustDrawerFloat"},
    {"Re&gister", "Card &Batch", "ProcessCardBatch"},
    // The prints on forms the users lay out that nothing but the host calls: each designed and
    // printed here, on the form the settings name; and the designer of the draw's cover.
    {"&Designed Forms", "&Aging Designer", "PrintARAgingFM", true},
    printsOnForm("&Designed Forms", "Print A&ging", "PrintARAgingFM"),
    {"&Designed Forms", "&Customer Designer", "PrintARCustFM", true},
    printsOnForm("&Designed Forms", "Print C&ustomers", "PrintARCustFM"),
    {"&Designed Forms", "&Job Status Designer", "PrintARJobStatFM", true},
    printsOnForm("&Designed Forms", "Print J&ob Status", "PrintARJobStatFM"),
    {"&Designed Forms", "&Receipt Designer", "PrintARRcptFM", true},
    printsOnForm("&Designed Forms", "Print R&eceipts", "PrintARRcptFM"),
    // The draw's designed cover prints from the draw request form, on the form its job names.
    {"&Designed Forms", "Draw Co&ver Designer", "PrintAIACoverFM", true},
    {"&Designed Forms", "Draw Con&tinuation Designer", "PrintAIAContinuationFM", true},
    printsOnForm("&Designed Forms", "Print Draw Co&ntinuation", "PrintAIAContinuationFM"),
}};

// The caption without its access-key marks.
std::string plain(std::string_view text) {
  // Of a doubled mark the first is kept and the second dropped, so "A&&B" gives "A&B", while
  // "Customer &Listings" gives "Customer Listings". A mark that ends the text is kept.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    out += text[i];
  }
  return out;
}

// A caption without its access key ("&&" stays, a shown "&"): the window's buttons repeat the
// menu's entries, whose letters the menu bar already holds, and a letter on both would take two.
std::string unkeyed(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A mark at the very end has no letter to mark and is copied as it stands. One before a letter
    // matches neither branch and so drops out: "Print A&ging" becomes "Print Aging".
    if (text[i] != '&' || i + 1 >= text.size()) {
      out += text[i];
    } else if (text[i + 1] == '&') {
      out += "&&";
      ++i;
    }
  }
  return out;
}

// A procedure the host can call: exported, with no parameters.
bool callable(std::string_view name) {
  const abc::ExportedProcedure* p = abc::findProcedure(name);
  // An unknown name gives a null pointer, which must be tested before the code is read. Such a row
  // simply counts as not callable.
  return p && p->code == "F";
}

}  // namespace

// The whole table, including rows whose procedure cannot be called here; availableMenuEntries
// gives the filtered list. The span views static data, so it stays valid for the whole run.
std::span<const MenuEntry> menuPlan() { return kPlan; }

// Rows that print on a form are passed over, because a procedure such as PrintARAgingFM stands in
// the table twice and this lookup must give its designer row. Gives null when nothing matches.
const MenuEntry* menuEntryOf(std::string_view procedure) {
  for (const MenuEntry& e : kPlan)
    if (e.procedure == procedure && !e.printsForm) return &e;
  return nullptr;
}

// The counterpart of menuEntryOf for the printing row of a procedure. A procedure with only a
// designer row, such as PrintAIACoverFM, gives null.
const MenuEntry* formPrintEntryOf(std::string_view procedure) {
  for (const MenuEntry& e : kPlan)
    if (e.procedure == procedure && e.printsForm) return &e;
  return nullptr;
}

// The suffix keeps the two rows of one procedure apart: "PrintARAgingFM" designs and
// "PrintARAgingFM:Print" prints. Without it their controls would share a name, and a press could
// not be traced to one entry.
std::string menuKeyOf(const MenuEntry& entry) {
  return std::string(entry.procedure) + (entry.printsForm ? ":Print" : "");
}

// Finds the form file for a designed print, reading the company settings afresh on each call. The
// order and statement prints return their setting even when it is empty, so callers must be ready
// for an empty result.
std::string designedFormOf(std::string_view procedure) {
  SYSTEMS_Rec s;
  ar::readCompanySettings(s);
  if (procedure == "PrintSalesOrderFM") return s.SalesOrderForm.clip();
  if (procedure == "PrintSOPickTicketFM") return s.PickTicketForm.clip();
  if (procedure == "PrintSOPackSlipFM") return s.PackSlipForm.clip();
  if (procedure == "PrintPriceQuoteFM") return s.QuoteForm.clip();
  if (procedure == "PrintARStatementFM") return s.StatementDesignerFile.clip();
  // Asked before the invoice settings below, so a name found here is final. An empty answer lets
  // the search go on.
  if (std::string form = reportFormOf(procedure, suiteSetupFile()); !form.empty()) return form;
  // The invoice prints fall back on the shipped form, as the print server does.
  if (procedure == "PrintARInvFM")
    return s.ZazaDivovInvoice.blank() ? ar::defaultInvoiceForm(true) : s.ZazaDivovInvoice.clip();
  // The flag picks the shipped form: true for the invoice print above, false for progress billing.
  if (procedure == "PrintARBillFM")
    return s.ZazaDivovBilling.blank() ? ar::defaultInvoiceForm(false) : s.ZazaDivovBilling.clip();
  return {};
}

// Runs one entry from start to finish: preparation, form, then the procedure itself. An early
// return means the procedure is not opened at the end, either because the user backed out or no
// usable form was found, or because the saved-form branch has already opened it.
void runMenuEntry(const MenuEntry& entry) {
  if (entry.first == MenuFirst::PickCustomer) {
    CLEAR(ARC);
    // The request has to be set before the browse opens, so that it runs to select a customer. Any
    // response but RequestCompleted means none was picked, and the entry is dropped.
    GLOBALREQUEST = SelectRecord;
    abc::openProcedure("BrowseARCust");
    if (GLOBALRESPONSE != RequestCompleted) return;
  } else if (entry.first == MenuFirst::FillPayStatus) {
    // The record is cleared first, then given the row's report text, such as "Statement" for
    // BrowseARStatementLimits. Both must precede FILLPAYSTATUSFLAG, and that call must precede the
    // opening of the limits window.
    CLEAR(ARL);
    ARL.Report = std::string(entry.reportText);
    abc::callProcedure("FILLPAYSTATUSFLAG");
  }
  if (entry.printsForm) {
    // The form the settings name, printed: the print reads nothing else that steers it.
    const std::string form = designedFormOf(entry.procedure);
    if (form.empty() && !designer::savedForms(entry.procedure).empty()) {
      // None named, but forms of this print are saved: the user picks one to print on.
      const std::optional<std::string> chosen = designer::pickSavedForm(entry.procedure);
      if (!chosen) return;
      ar::setDesignerFile(ar::designerFileParts(*chosen));
      abc::openProcedure(entry.procedure);
      return;
    }
    if (form.empty()) {
      std::string_view option;
      // Looks up the setting's option name so the message can show the command to type. The bar in
      // the text breaks the line.
      for (const ReportForm& f : reportForms())
        if (f.procedure == entry.procedure) option = f.option;
      ui::MESSAGE("The company names no form for this print.|Name one with: corvane company set " +
                      std::string(option) + " FILE",
                  plain(entry.caption), ui::ICON::Exclamation);
      return;
    }
    // A named form must be accepted here before it is handed to the print; otherwise the user sees
    // the reason and nothing opens.
    if (!designer::companyForm(form)) {
      ui::MESSAGE(designer::formRefusal(form), "", ui::ICON::Asterisk);
      return;
    }
    ar::setDesignerFile(ar::designerFileParts(form));
  }
  // No row sets both designs and printsForm, so this block never overrides a form chosen above.
  if (entry.designs) {
    // The form's folder and name as the prints take them, opened to be designed.
    const ar::DesignerFileParts form = ar::designerFileParts(designedFormOf(entry.procedure));
    designer::FRB::REPORTSEARCHPATH = form.searchPath;
    designer::FRB::REPORTFILENAME = form.fileName;
    designer::FRB::REPORTEDITACTION = 1;
  }
  abc::openProcedure(entry.procedure);
}

std::vector<MenuEntry> availableMenuEntries() {
  std::vector<MenuEntry> out;
  for (const MenuEntry& e : kPlan)
    if (callable(e.procedure)) out.push_back(e);
  return out;
}

void ReceivablesMenu(const MenuOptions& options) {
  using namespace crv::ui;
  // This list must live as long as the window loop, because the control map below holds pointers
  // into it.
  const std::vector<MenuEntry> entries = availableMenuEntries();

  // Groups in the plan's order, each with its entries.
  std::vector<std::string_view> groups;
  std::map<std::string_view, std::vector<MenuEntry>> byGroup;
  for (const MenuEntry& e : entries) {
    // The test must come before the next line, which creates the group's key; the other way round
    // no group would ever be listed.
    if (!byGroup.count(e.group)) groups.push_back(e.group);
    byGroup[e.group].push_back(e);
  }

  // Boxes of buttons, four to a row.
  constexpr int kColumns = 4, kBoxWidth = 104, kButtonHeight = 14, kGap = 6, kTop = 6;
  const int columns = std::max(1, std::min<int>(kColumns, static_cast<int>(groups.size())));
  std::vector<int> rowHeights;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::size_t row = g / kColumns;
    if (rowHeights.size() <= row) rowHeights.push_back(0);
    // Each button takes 16 units with its gap, plus 14 above and 4 below: ten entries give 14 +
    // 160 + 4 = 178. The tallest box sets the height of its row.
    const int h = 14 + static_cast<int>(byGroup[groups[g]].size()) * (kButtonHeight + 2) + 4;
    rowHeights[row] = std::max(rowHeights[row], h);
  }
  int bodyHeight = 0;
  for (int h : rowHeights) bodyHeight += h + kGap;
  // Four columns give 4 * 110 + 6 = 446; a single one would give 116, so the minimum of 260
  // applies.
  const int width = std::max(260, columns * (kBoxWidth + kGap) + kGap);
  const int height = kTop + (groups.empty() ? 30 : bodyHeight) + 26;

  std::string caption(kMenuCaption);
  if (!options.companyName.empty()) caption += " - " + options.companyName;
  Window w("P0$ARMENU", caption);
  w.at(0, 0, width, height).icon(ICON::Application).system().status({-1, 120});
  w.statusText(1, options.companyName);
  w.statusText(2, options.userName.empty() ? std::string() : "User: " + options.userName);

  Control& bar = w.menubar();
  w.within(bar, [&] {
    w.within(w.menu("?FileMenu", "&File"), [&] { w.item("?Menu:Exit", "E&xit"); });
    for (std::string_view g : groups)
      w.within(w.menu("?MenuGroup:" + plain(g), g), [&] {
        for (const MenuEntry& e : byGroup[g]) w.item("?Menu:" + menuKeyOf(e), e.caption);
      });
  });

  if (groups.empty()) {
    w.prompt("?Nothing", kNothingAvailable).at(kGap, kTop + 4, width - 2 * kGap, 10);
  } else {
    int y = kTop;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::size_t row = g / kColumns;
      const int col = static_cast<int>(g % kColumns);
      // Moves down only at the first box of a new row, by the height of the row just finished. The
      // fifth group, at index 4, is the first to do so.
      if (col == 0 && g > 0) y += rowHeights[row - 1] + kGap;
      const int x = kGap + col * (kBoxWidth + kGap);
      const std::string name = plain(groups[g]);
      w.group("?Group:" + name, name).at(x, y, kBoxWidth, rowHeights[row]);
      int by = y + 12;
      for (const MenuEntry& e : byGroup[groups[g]]) {
        w.button("?Open:" + menuKeyOf(e), unkeyed(e.caption)).at(x + 6, by, kBoxWidth - 12, kButtonHeight);
        by += kButtonHeight + 2;
      }
    }
  }
  w.button("?Exit", "E&xit").at(width - kGap - 50, height - 20, 50, 14);

  // Which procedure each button and menu item opens.
  std::map<int, const MenuEntry*> opens;
  for (const MenuEntry& e : entries) {
    // Button and menu item lead to the same entry, so the loop need not care which was used. The
    // controls must already exist for their numbers to be found.
    opens[w.feq("?Open:" + menuKeyOf(e))] = &e;
    opens[w.feq("?Menu:" + menuKeyOf(e))] = &e;
  }

  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Exit") || f == w.feq("?Menu:Exit")) break;
    const auto it = opens.find(f);
    // Accepted controls that open nothing are passed over.
    if (it == opens.end()) continue;
    // Entry and setup are copied and captured by value, so the started thread does not depend on
    // this function's locals, which may be gone if the window closes first.
    const MenuEntry entry = *it->second;
    const std::function<void()> setup = options.threadSetup;
    START([entry, setup] {
      // Setup runs on the new thread before the entry touches settings or records. It is optional,
      // and calling an empty std::function would throw.
      if (setup) setup();
      runMenuEntry(entry);
    });
  }
}

}  // namespace crv::host
