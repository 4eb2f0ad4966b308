// Starts the customer report a saved customer list format asks for: its kind, and for
// mailing labels its label stock. A kind or stock without a report is said so.
#include <string>
#include <string_view>
#include <utility>

#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/dialogs.h"
#include "reports/customerlists/customerlists.h"

namespace crv::ar {

namespace {

using Report = void (*)();

constexpr std::pair<std::string_view, Report> kKinds[] = {
    {"N", PrintARCustName}, {"A", PrintARCustAddress}, {"D", PrintARCustDetail}, {"P", PrintARCustPhone}};

// Every stock with a label layout, as the label picker names it.
constexpr std::pair<std::string_view, Report> kStocks[] = {
    {"5160", ARAvery5160}, {"5161", ARAvery5161}, {"5366", ARAvery5366}, {"5385", ARAvery5385},
    {"4143", ARAvery4143}, {"4144", ARAvery4144}, {"4145", ARAvery4145}, {"5196", ARAvery5196},
    {"L7163", ARAveryL7163}};

void cannotPrint(const std::string& text) {
  ui::MESSAGE(text, "Customer Listing", ui::ICON::Exclamation, ui::BUTTON::OK);
}

}  // namespace

void PrintARCustServer() {
  const std::string kind = ARL.ReportFormat.clip();
  for (const auto& [k, report] : kKinds)
    if (kind == k) return report();
  if (kind != "M") {
    cannotPrint("This customer list format asks for a kind of report that does not exist (\"" + kind +
                "\").|Choose Name & Number, Address Listing, Detail, Phone Number or Mailing Labels.");
    return;
  }
  const std::string stock = ARL.LabelFormat.clip();
  for (const auto& [s, report] : kStocks)
    if (stock == s) return report();
  std::string known;
  for (const auto& [s, report] : kStocks) known += (known.empty() ? "" : ", ") + std::string(s);
  cannotPrint(stock.empty() ? "No label stock is chosen for these mailing labels.|Labels print on " + known + "."
                            : "There are no mailing labels for the label stock \"" + stock + "\".|Labels print on " +
                                  known + ".");
}

}  // namespace crv::ar
