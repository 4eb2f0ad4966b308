#pragma once
// A small company for the invoice posting tests: ledger accounts, the fiscal periods of 2026
// (June locked), two customers, a job, two items (one serialised), and helpers that write
// batch invoices the way invoice entry leaves them.
#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/tests/company.h"

namespace crvtest {

using crv::Decimal;
using crv::Long;

struct LineSpec {
  std::string item;
  Decimal quantity;
  Decimal amount;
  std::string income;  // the line's own income account ("" = the invoice's)
  bool relieve = false;
};

class InvoiceCompany : public TempCompany {
 public:
  InvoiceCompany() : InvoiceCompany(std::string()) {}
  // On the database `url` ("" = a SQLite file of its own).
  explicit InvoiceCompany(const std::string& url);

  // A batch (repeating when asked), free or claimed by `inUseBy`.
  void addBatch(crv::UShort id, bool repeating = false, const std::string& inUseBy = "");
  // A trade invoice of 2 lines (60.00 + 40.00) with 8.00 tax and 2.00 freight: 110.00. The
  // ARINVB buffer keeps it; the lines are in ARDETB.
  Long addInvoice(crv::UShort batch, Long customer = 1, crv::Byte type = 0);
  // An invoice with the lines given; its pre-tax amount is their sum and `tax` its tax.
  Long addInvoiceWith(crv::UShort batch, const std::vector<LineSpec>& lines, Decimal tax = 0, Long customer = 1,
                      crv::Byte type = 0);
  // Rewrites the invoice from the ARINVB buffer.
  void putInvoice();
  Long lineOf(Long invoice, int n);  // the id of the invoice's n-th line (0-based)
  void addSerialUnits(const std::string& item, int count, Long holdingLine);
  void addCardAuthorisation(Long invoice);
  void tag(std::initializer_list<Long> batches);
  // What the receipt form leaves once it applies `paid`, `discount` and `writeOff` of batch
  // receipt `receipt` to posted invoice `invoice` (customer 1): the invoice's pending figures
  // and the link in ARINVREB.
  void applyReceipt(Long receipt, Long invoice, Decimal paid, Decimal discount = 0, Decimal writeOff = 0);

  // Ledger rows: the debits and the credits summed.
  Decimal debits();
  Decimal credits();
  Decimal ledger(const std::string& account);  // debits - credits of the account

 private:
  Decimal side(const char* debitCredit);
};

}  // namespace crvtest
