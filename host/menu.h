#pragma once
// The host's receivables menu: one window that opens the module's procedures by name from
// the export table. Each entry names an exported procedure; an entry whose procedure this
// program does not have is left out, and when none is there the window says so plainly.
// A procedure opens on a thread of its own, so several lists and forms can be open at once.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crv::host {

// What the menu does before it opens an entry's procedure.
enum class MenuFirst : unsigned char {
  Nothing,
  // Asks for the customer (the customer list as a look-up): the procedure works on the
  // customer in the ARCUST buffer, as the customer form leaves it.
  PickCustomer,
  // Fills the posted invoices' pay status when one has none (FILLPAYSTATUSFLAG): the
  // reports the procedure prints read it. Its question names the entry's report text.
  FillPayStatus,
};

struct MenuEntry {
  std::string_view group;      // the menu and the box the entry sits in
  std::string_view caption;    // with its access key
  std::string_view procedure;  // the export table's name for it
  // The entry opens the report designer instead of printing: on the form the company's
  // settings name for the print (a new form saved under that name when it is not there
  // yet), or on a new form when they name none.
  bool designs = false;
  MenuFirst first = MenuFirst::Nothing;
  // With FillPayStatus: the report's text ("A/R Aging/History Report").
  std::string_view reportText = {};
  // The entry prints through the form the settings name for the designed print (the aging,
  // customer, job status, receipt and draw continuation prints, which only the host calls),
  // where another entry of the same procedure designs it.
  bool printsForm = false;
};

// The entry's name in control ids: its procedure, with ":Print" for an entry that prints a
// designed form ("?Open:PrintARAgingFM:Print").
std::string menuKeyOf(const MenuEntry& entry);

// Every entry the menu can show, in order.
std::span<const MenuEntry> menuPlan();
// The entries whose procedures the program has.
std::vector<MenuEntry> availableMenuEntries();
// What choosing the entry does, on the thread the menu starts for it.
void runMenuEntry(const MenuEntry& entry);
// The entry that opens `procedure` (nullptr when the menu has none); with two, the one that
// designs.
const MenuEntry* menuEntryOf(std::string_view procedure);
// The entry that prints on the designed form of `procedure` (nullptr when the menu has none).
const MenuEntry* formPrintEntryOf(std::string_view procedure);
// The form file the company's settings name for a designer print ("Forms\SalesOrder.frm"),
// the shipped form of an invoice print when they name none; empty when there is none.
std::string designedFormOf(std::string_view procedure);

inline constexpr std::string_view kMenuCaption = "Corvane Accounts Receivable";
inline constexpr std::string_view kNothingAvailable =
    "No procedure of the receivables module is available in this program yet.";

struct MenuOptions {
  std::string companyName;
  std::string userName;
  // Runs first on each thread a menu entry starts (the thread's own user record, ...).
  std::function<void()> threadSetup;
};

// Shows the menu until the user closes it. Control ids: "?Open:<key>" for each entry's button,
// "?Menu:<key>" for its menu item (the key of menuKeyOf), "?Exit", and "?Nothing" for the notice.
void ReceivablesMenu(const MenuOptions& options);

}  // namespace crv::host
