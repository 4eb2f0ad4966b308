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

struct MenuEntry {
  std::string_view group;      // the menu and the box the entry sits in
  std::string_view caption;    // with its access key
  std::string_view procedure;  // the export table's name for it
  // The entry opens the report designer on a new form instead of printing one: a designer
  // print run from the menu has no form named and nothing to print.
  bool designs = false;
};

// Every entry the menu can show, in order.
std::span<const MenuEntry> menuPlan();
// The entries whose procedures the program has.
std::vector<MenuEntry> availableMenuEntries();
// What choosing the entry does, on the thread the menu starts for it.
void runMenuEntry(const MenuEntry& entry);

inline constexpr std::string_view kMenuCaption = "Corvane Accounts Receivable";
inline constexpr std::string_view kNothingAvailable =
    "No procedure of the receivables module is available in this program yet.";

struct MenuOptions {
  std::string companyName;
  std::string userName;
  // Runs first on each thread a menu entry starts (the thread's own user record, ...).
  std::function<void()> threadSetup;
};

// Shows the menu until the user closes it. Control ids: "?Open:<procedure>" for each entry's
// button, "?Menu:<procedure>" for its menu item, "?Exit", and "?Nothing" for the notice.
void ReceivablesMenu(const MenuOptions& options);

}  // namespace crv::host
