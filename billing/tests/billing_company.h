#pragma once
// A company for the billing tests (crv::TestCompany), today pinned to 15 March 2026:
// - the ledger of 2026, next invoice number 7001 with automatic numbering on, user "ABC" with
//   the rights to create and post invoices;
// - customers 1 "Harbor Developments" (net 30, price level 0) and 2 "Lakeside Homes" (day 10
//   of next month); invoice batches 1 and 10; payables batch 1;
// - employees 7 Maria Lopez (charge rates 60 / 90 / 0, carpenter) and 8 Tom Baker (no rates),
//   excavator "EX1" at 150.00, item "PIPE" at 12.50 on price level 1;
// - automatic billing job "J100" with two billing phases: "Labor and equipment" (labor and
//   equipment at charge rates, subcontract at cost plus 10 %) and "Materials" (material by
//   the price list, general at quantity × 25, burden at quantity × 2 + cost), and seven
//   unbilled transactions that bill 480, 180, 450, 1,100, 125, 100 and 50 (2,485.00);
// - unit-price job "U200" with phases 1 "Concrete" (100 CY at 50.00, subcontracted to vendor
//   30 "River Concrete" at 45.00 with 5 % retention) and 2 "Rebar" (1,000 LB at 2.50);
// - payroll time of customer 2: 8 hours of Maria Lopez on 03/10/26 and a day of Tom Baker paid
//   200.00 on 03/11/26.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/testing/company.h"

namespace billtest {

using crv::Decimal;
using crv::Long;

// A 14-character job cost code: the code padded to 10, the type letter, a blank group.
std::string code14(std::string_view code, char type);

class Company {
 public:
  explicit Company(const std::string& url = {});
  ~Company();

  // A job-cost transaction of a job (debit unless `credit`).
  static Long addTransaction(std::string_view job, std::string_view code, char type, std::string_view journal,
                             const Decimal& quantity, const Decimal& amount, std::string_view description,
                             Long employee = 0, std::string_view item = {}, bool credit = false);
  crv::GLTRANS_Rec transaction(Long recordId) const;

  std::int64_t count(std::string_view table, std::string_view where = {}) const;
  // The sum of a column of two places (kept as whole cents).
  Decimal sum(std::string_view table, std::string_view column, std::string_view where = {}) const;
  void exec(const std::string& sql) const;
  const crv::TestCompany& base() const { return base_; }

 private:
  crv::TestCompany base_{"billing"};
  std::string url_;
};

}  // namespace billtest
