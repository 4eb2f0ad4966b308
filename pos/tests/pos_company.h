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
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace postest {

struct Printed {
  int runs = 0;
  int copies = 0;
  int zoom = 0;  // the preview's zoom of the last run: 1 page width
  std::vector<std::string> pages;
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

}  // namespace postest
