#pragma once
// A company for the register's tests: register 3 ("Front counter"), the company's settings
// (next cash sale 1001, 8 % sales tax, the first card processor, its ledger accounts), items
// BOLT (10.00, taxable, stock at MAIN/A1, UPC 123456789012) and WIRE (no price), a customer,
// the card data key, the simulated drawer on port 2 ("CashDrawer" "M-S Cash Drawer USB"), a
// roll receipt printer, and every receipt printed caught as page text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/preview/reportrun.h"
#include "platform/report/pagefile.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace postest {

struct Printed {
  int runs = 0;
  int copies = 0;
  int zoom = 0;  // the preview's zoom of the last run: 1 page width
  std::vector<std::string> pages;
  std::vector<crv::report::Page> layouts;  // the same pages as laid out, for their geometry
  std::string text() const {
    std::string all;
    for (const std::string& p : pages) all += p;
    return all;
  }
  bool has(std::string_view s) const { return text().find(s) != std::string::npos; }
};

class PosCompany {
 public:
  PosCompany();
  ~PosCompany();
  PosCompany(const PosCompany&) = delete;
  PosCompany& operator=(const PosCompany&) = delete;

  void setting(std::string_view key, std::string_view value) const;
  crv::Decimal committed(const std::string& item) const;
  // What the ledger holds on an account: debits less credits.
  crv::Decimal ledger(const std::string& account) const;
  std::int64_t count(std::string_view table, std::string_view where = {}) const { return company.count(table, where); }

  crv::TestCompany company{"pos"};
  Printed printed;

 private:
  crv::preview::ReportRunServices saved_;
};

// The text items of a page that hold `text`.
std::vector<crv::report::TextItem> textsWith(const crv::report::Page& page, std::string_view text);

// The card the simulated processor approves when keyed in.
inline constexpr const char* kVisa = "4111111111111111";

// The roads of a sale through the windows, as a cashier takes them.
// The register opened, `code` rung up and the tender window in front.
crv::ui::Script& toTender(crv::ui::Script& s, const char* code = "BOLT");
// The card form of tender with the Visa keyed in, not yet sent.
crv::ui::Script& keyVisa(crv::ui::Script& s);
// The rest of the sale paid by the Visa keyed in and approved, the tender window in front.
crv::ui::Script& payByKeyedCard(crv::ui::Script& s);
// The register opened and a gift card `card` issued for $5.00 from the sale window's gift-card
// menu through the first processor; the sale window in front with the card's line.
crv::ui::Script& issueFiveDollarGiftCard(crv::ui::Script& s, const char* card);
// From the tender window: the sale finished (F10) and the register closed.
crv::ui::Script& finishAndClose(crv::ui::Script& s);
// From the tender window: the rest paid in cash, the sale finished and the register closed.
crv::ui::Script& payCashAndClose(crv::ui::Script& s);

}  // namespace postest
