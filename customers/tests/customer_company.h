#pragma once
// A fresh company for the customer file's tests (crv::TestCompany) with the signed-in user
// "ABC" who may change customers.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace custtest {

using crv::Byte;
using crv::Decimal;
using crv::Long;

// A customer to add: CustomerSpec("Acme Builders").at("100 Main St", "Denver", "CO", "80202").
struct CustomerSpec {
  explicit CustomerSpec(std::string n, Byte a = 1) : name(std::move(n)), active(a) {}
  CustomerSpec& at(std::string line1, std::string town = {}, std::string st = {}, std::string postal = {}) {
    address = std::move(line1);
    city = std::move(town);
    state = std::move(st);
    zip = std::move(postal);
    return *this;
  }
  CustomerSpec& line2(std::string text) {
    address2 = std::move(text);
    return *this;
  }
  CustomerSpec& mail(std::string person, std::string address) {
    contact = std::move(person);
    email = std::move(address);
    return *this;
  }

  std::string name;
  Byte active = 1;
  std::string address, address2, city, state, zip, contact, email;
};

class Company {
 public:
  Company();

  const std::string& dir() const { return base_.dir(); }
  std::string file(std::string_view name) const { return base_.file(name); }

  // Rows added through the table layer; each answers the new row's id.
  Long addCustomer(const CustomerSpec& row);
  Long addCustomer(std::string_view name, Byte active = 1) { return addCustomer(CustomerSpec{std::string(name), active}); }
  // A customer row with id 0, as an insert that never finished leaves it.
  void addCustomerZero(std::string_view name);
  Long addInvoice(Long customerId, char payStatus);
  Long addReceipt(Long customerId, const Decimal& amount, const Decimal& retention, bool misc = false,
                  const Decimal& discount = Decimal(0));
  void addLink(Long receipt, const Decimal& amount, const Decimal& retention, const Decimal& discount = Decimal(0));
  Long addImage(Long customerId);
  Long addShipTo(Long customerId, Long vendorId, std::string_view name);
  void addTaxCode(std::string_view code, std::string_view description);

  // The user's right to change customers; removeUser leaves no USERFILE row to read.
  void setCustomerAccess(Byte access);
  void removeUser();

  // Rows of a table counted by the database itself.
  std::int64_t count(std::string_view table, std::string_view where = {}) const { return base_.count(table, where); }
  // Runs SQL on a connection of its own.
  void exec(const std::string& sql) const { base_.exec(sql); }

 private:
  crv::TestCompany base_{"customers"};
};

}  // namespace custtest
