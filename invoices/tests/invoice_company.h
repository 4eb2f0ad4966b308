#pragma once
// A fresh company for the invoice-entry tests (crv::TestCompany) with the signed-in user
// "ABC" and a settings row, and the rows these tests add.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace invtest {

using crv::Byte;
using crv::Date;
using crv::Decimal;
using crv::Long;
using crv::ULong;

class Company {
 public:
  Company();
  ~Company();

  // Settings.
  void setNumbering(ULong next, bool autoNumber, bool checkDuplicates = false);
  ULong nextInvoice() const;
  void setAccounts(std::string_view financeCharge, std::string_view misc, std::string_view receivable);

  Long addCustomer(std::string_view name, const Decimal& financeRate = Decimal(0),
                   const Decimal& balance = Decimal(0), const Decimal& currentFinanceCharge = Decimal(0));
  void setDueTerms(Long customer, std::string_view type, int days);
  void addBatch(int id, std::string_view description, std::string_view arAccount = {});
  // A posted invoice, open unless `status` is 'P'.
  Long addPosted(Long customer, const Decimal& amount, Date due, char status = 'O');
  void setRetention(Long invoice, const Decimal& retention);
  // A posted invoice of a job with retention withheld.
  Long addRetained(Long customer, std::string_view job, const Decimal& retention, Byte type);
  Decimal toBePosted(Long invoice) const;
  Long addBatchInvoice(int batch, Long customer, Date invoiceDate, Date dueDate);
  // Invoice, due and discount-expiry dates of a batch invoice.
  std::vector<Long> invoiceDates(Long invoice) const;
  // A job.
  void addJob(std::string_view id, std::string_view name, Long customer, const Decimal& contract,
              const Decimal& billed, double retainage = 0);
  void addAccount(std::string_view account, std::string_view type, std::string_view description = "Account");

  std::int64_t count(std::string_view table, std::string_view where = {}) const { return base_.count(table, where); }
  void exec(const std::string& sql) const { base_.exec(sql); }
  const std::string& dir() const { return base_.dir(); }

 private:
  crv::TestCompany base_{"invoices"};
};

}  // namespace invtest
