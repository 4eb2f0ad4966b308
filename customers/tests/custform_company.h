#pragma once
// A fresh company for the customer form's tests (crv::TestCompany) with the company settings,
// the signed-in user "ABC" who sees every tab of the form, two ledger accounts, a tax code
// and a postal-code tax row.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/testing/company.h"

namespace custformtest {

using crv::Byte;
using crv::Decimal;
using crv::Long;

class FormCompany {
 public:
  FormCompany();
  ~FormCompany();

  const std::string& dir() const { return base_.dir(); }
  const std::string& url() const { return base_.url(); }
  std::string file(std::string_view name) const { return base_.file(name); }

  // Adds one row through the table layer (crv::TestCompany::add).
  static void add(const crv::db::File& file, const std::function<void()>& fill) { crv::TestCompany::add(file, fill); }
  // Runs SQL on a connection of its own.
  void exec(const std::string& sql) const { base_.exec(sql); }

  Long addCustomer(std::string_view name, const std::function<void()>& more = {});
  Long addInvoice(Long customer, std::string_view number, const Decimal& amount, const Decimal& reconciled,
                  const Decimal& retention = Decimal(0), const std::function<void()>& more = {});
  Long addReceipt(Long customer, const Decimal& amount, bool misc = false, const Decimal& refund = Decimal(0));
  void addLink(Long receipt, const Decimal& amount);
  Long addNote(Long customer, std::string_view heading);

  // The company settings' change-note byte.
  void setChangeNotes(Byte setting);
  // The user's tab rights ("1111111"); removeUser leaves no USERFILE row to read.
  void setCustomerTabs(std::string_view tabs);
  void removeUser();

  // The stored customer (false when there is none) into `out`.
  bool customer(Long id, crv::ARCUST_Rec& out) const;
  std::int64_t count(std::string_view table, std::string_view where = {}) const { return base_.count(table, where); }

 private:
  crv::TestCompany base_{"custform"};
};

}  // namespace custformtest
