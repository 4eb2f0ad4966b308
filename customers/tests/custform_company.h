#pragma once
// A fresh company for the customer form's tests: a SQLite database in a temporary folder
// (also the data and settings folder), the schema made by the table layer, the company
// settings, the signed-in user "ABC" who sees every tab of the form, two ledger accounts,
// a tax code and a postal-code tax row.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar.h"

namespace custformtest {

using crv::Byte;
using crv::Decimal;
using crv::Long;

// The suite's look-up lists are in this program's procedure table (the host enters them;
// a test program has them only when something registered them).
bool lookupsRegistered();

class FormCompany {
 public:
  FormCompany();
  ~FormCompany();
  FormCompany(const FormCompany&) = delete;
  FormCompany& operator=(const FormCompany&) = delete;

  const std::string& dir() const { return dir_; }
  const std::string& url() const { return url_; }
  std::string file(std::string_view name) const { return dir_ + "/" + std::string(name); }

  // Adds one row through the table layer: the buffer blanked, filled, added, the file closed.
  static void add(const crv::db::File& file, const std::function<void()>& fill);
  // Changes the first row that `where` (an SQL condition) selects, through SQL.
  void exec(const std::string& sql) const;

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
  std::int64_t count(std::string_view table, std::string_view where = {}) const;

 private:
  std::string dir_;
  std::string url_;
};

}  // namespace custformtest
