#pragma once
// A company for the receipt entry tests: the ledger accounts, one customer with posted open
// invoices added as a test needs them, and a receipt batch.
#include <string>

#include "platform/ui/script.h"

#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/testing/company.h"

namespace crvtest {

// No discount expiry date.
inline constexpr int kNoExpiry = -100000;

class ReceiptCompany {
 public:
  // `url`: the tables on another database (a PostgreSQL schema of their own); the folder
  // stays the test company's.
  explicit ReceiptCompany(const std::string& url = "");
  crv::TestCompany company{"receipts"};
  // A posted, open invoice; its id.
  crv::Long invoice(crv::Decimal amount, crv::Decimal discount = 0, int discountDays = kNoExpiry, const std::string& job = "",
                    crv::Decimal retention = 0, const std::string& arAccount = "1200", crv::Long customer = 1,
                    const std::string& number = "");
  // A receipt row of batch 5 in the ARRCPTB buffer (not saved), numbered as the form does.
  void newReceipt(crv::Decimal amount, crv::Long customer = 1);

 private:
  int invoices_ = 0;
};

// The receipts hub run under the script driver, as the menu opens it.
void runHub(crv::ui::Script& s);
// The steps from the hub to a new invoice receipt's form in batch 5: Insert, then "Invoice
// Receipt" on the "Receipt Type" question; the script goes on from the form.
crv::ui::Script& openNewInvoiceReceipt(crv::ui::Script& s);
// The posted invoice as the table holds it now.
crv::ARINV_Rec invoiceRow(crv::Long id);

}  // namespace crvtest
