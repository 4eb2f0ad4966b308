#pragma once
// A fresh company for the order tests (crv::TestCompany): the signed-in user "ABC" with the
// rights to print orders, fulfil them, convert them to invoices and post invoices; company
// settings numbering orders from 5001, quotes from 7001 and invoices from 1001; a Colorado
// tax code; the cost code "00100"; two customers; stock items at location "MAIN" area "A1" (a widget, a bracket, a
// non-stock service, and a bundle "KIT" of two widgets and one bracket), each with a price
// and a preferred vendor; an invoice batch 10.
//
// Given a database address, the company lives there instead of in its SQLite file (the folder
// stays local for settings and files); count() and exec() then ask that database.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace ordertest {

using crv::Long;

class OrderCompany : public crv::TestCompany {
 public:
  explicit OrderCompany(const std::string& url = {});
  ~OrderCompany();
  std::int64_t count(std::string_view table, std::string_view where = {}) const;
  void exec(const std::string& sql) const;
  // Stock of `item` at MAIN/A1: quantity in and out.
  static void stock(const std::string& item, int in, int out = 0);

 private:
  std::string url_;
};

// A schema of its own on the PostgreSQL server ctest starts (CRV_PG_URL), dropped again at
// the end; url() is the address that makes it the search path. ok() is false, with why(),
// when the server cannot be reached.
class PostgresSchema {
 public:
  explicit PostgresSchema(std::string_view prefix);
  ~PostgresSchema();
  PostgresSchema(const PostgresSchema&) = delete;
  PostgresSchema& operator=(const PostgresSchema&) = delete;
  bool ok() const { return !url_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& url() const { return url_; }

 private:
  std::string schema_, base_, url_, why_;
};

}  // namespace ordertest
