#pragma once
// Designated initialisers name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// A company for the invoice print tests: the settings row, customers, batches with their
// unposted invoices and lines, posted invoices, and a test format that records what it was
// given to print.
#include <functional>
#include <string>
#include <vector>

#include "invoice_print/formatregistry.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace printtest {

using crv::Byte;
using crv::Decimal;
using crv::Long;

struct InvoiceRow {
  Long customer = 0;
  Byte type = 0;
  std::string number;
  Decimal amount = Decimal(100);
  Byte printed = 0;
  std::string job;
  std::string memo;
  int lines = 1;
};

// What a format saw: one entry per work row of the user, in key order.
struct SeenRow {
  std::string invoiceNo, description, copyLabel, address1, memo, purchaseOrder;
  Byte type = 0;
  int lines = 0;
  Decimal net, currentPercent, priorPercent, currentTotal, prior, gross;
};
struct SeenPass {
  char pass = 0;
  std::vector<SeenRow> rows;
};

class PrintCompany {
 public:
  PrintCompany();
  ~PrintCompany();

  crv::TestCompany base{"invoiceprint"};

  void settings(std::string_view format, int copies = 1, const std::function<void()>& more = {});
  Long customer(std::string_view name, const std::function<void()>& more = {});
  void batch(Long id);
  Long unposted(Long batch, const InvoiceRow& row);
  Long posted(const InvoiceRow& row, const std::function<void()>& more = {});
  Long job(std::string_view id, const Decimal& contract, std::string_view defaultPO = {});

  // The test format "TEST": what each pass saw; answer what `outcome` says.
  std::vector<SeenPass> seen;
  crv::ar::InvoicePrintOutcome outcome = crv::ar::InvoicePrintOutcome::Printed;
  std::function<void()> duringPrint;  // runs while the format has the rows

  std::string numberOf(Long unpostedId);
  Byte printedOf(Long unpostedId);
  std::int64_t workRows() const;
};

// Reads the user's work rows as a format would.
SeenPass readWorkRows(char pass);

}  // namespace printtest
