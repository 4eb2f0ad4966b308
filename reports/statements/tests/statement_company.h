#pragma once
// A small known company for the statement tests: the company settings (aging days 30, 60,
// 90, 120, 150), customers, posted invoices and receipts with their links, statement
// formats; and the texts of a PDF as pdftotext lays them out.
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace stmttest {

using crv::Date;
using crv::Decimal;
using crv::Long;

class StatementCompany {
 public:
  StatementCompany();
  ~StatementCompany();

  crv::TestCompany& base() { return base_; }
  const std::string& dir() const { return base_.dir(); }
  std::int64_t count(std::string_view table, std::string_view where = {}) const { return base_.count(table, where); }
  void exec(const std::string& sql) const { base_.exec(sql); }

  Long addCustomer(std::string_view name, std::string_view email = {}, const std::function<void()>& more = {});
  // A posted invoice due `dueDaysAgo` days before today.
  Long addInvoice(Long customer, std::string_view number, const Decimal& amount, int dueDaysAgo,
                  const std::function<void()>& more = {});
  // A posted receipt dated `daysAgo` days before today.
  Long addReceipt(Long customer, const Decimal& amount, int daysAgo, const std::function<void()>& more = {});
  void addLink(Long receipt, Long invoice, const Decimal& amount);
  Long addContact(Long customer, std::string_view first, std::string_view last, std::string_view email);
  // A "Statement" format; `more` sets its limits.
  Long addFormat(std::string_view process, bool email, const std::function<void()>& more = {});

 private:
  crv::TestCompany base_{"statements"};
  bool pageCheckWasOn_ = false;
};

// The text of a PDF (pdftotext -layout); empty when it cannot be read.
std::string pdfText(const std::string& pdf);
// Pages of a PDF (qpdf --show-npages); -1 when it cannot be read.
int pdfPages(const std::string& pdf);

}  // namespace stmttest
