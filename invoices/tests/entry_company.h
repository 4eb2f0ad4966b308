#pragma once
// A fresh company for the invoice entry tests (crv::TestCompany): the signed-in user "ABC"
// with the rights to post invoices, signed on to company "C1"; ledger accounts (1200 the
// receivable), the fiscal periods of this year, the company settings with automatic invoice
// numbering from 1001, a tax code, two customers, a job; the posting run and the invoice
// relations registered.
#include <string>

#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace entrytest {

using crv::Long;

class EntryCompany : public crv::TestCompany {
 public:
  // On `url` when given (a PostgreSQL schema of the test's own), else a SQLite file.
  explicit EntryCompany(const std::string& url = {});
  ~EntryCompany();
  // A batch of the user's (or `owner`'s, with the access option `secure`).
  static void addBatch(crv::UShort id, const std::string& description, const std::string& owner = "ABC",
                       crv::Byte secure = 0, const std::string& inUseBy = "");
  // An invoice of `amount` with one line in batch `batch`; answers its id.
  static Long addInvoice(crv::UShort batch, Long customer, int amount, const std::string& number = "");
  // Another user signed on to the company.
  static void signOn(const std::string& user, const std::string& first = "Pat", const std::string& last = "Lee");
};

}  // namespace entrytest
