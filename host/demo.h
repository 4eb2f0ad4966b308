#pragma once
// The sample company of `corvane init --demo`: a small general contractor on the south
// Puget Sound with a few dozen customers, its jobs, items, tax codes, ledger accounts and
// fiscal periods, batches of invoices and receipts waiting to be posted, and a history of
// posted invoices, some paid. The same `asOf` date always gives the same rows (dates are
// counted back from it), so tests and demonstrations can rely on them.
#include <string_view>
#include <vector>

#include "platform/db/file.h"

#include "platform/runtime/datetime.h"

namespace crv::host {

inline constexpr std::string_view kDemoCompanyName = "Harbor Ridge Contracting, Inc.";
inline constexpr std::string_view kDemoOfficeEmail = "office@harborridge.example.com";

// What the sample company holds.
struct DemoCounts {
  static constexpr int customers = 36;
  static constexpr int inactiveCustomers = 4;
  static constexpr int contacts = 48;
  static constexpr int phones = 54;
  static constexpr int shipTos = 6;
  static constexpr int notes = 16;  // two for every fifth customer
  static constexpr int jobs = 8;
  static constexpr int costCodes = 10;
  static constexpr int items = 13;
  static constexpr int taxItems = 9;
  static constexpr int taxCodes = 9;
  static constexpr int zipTaxes = 12;
  static constexpr int accounts = 18;
  static constexpr int fiscalPeriods = 24;
  static constexpr int employees = 5;
  static constexpr int vendors = 5;
  static constexpr int equipment = 4;
  static constexpr int invoiceBatches = 3;
  static constexpr int batchInvoices = 9;
  static constexpr int receiptBatches = 2;
  static constexpr int batchReceipts = 3;
  static constexpr int batchReceiptLinks = 2;
  static constexpr int postedInvoices = 24;
  static constexpr int postedReceipts = 14;
  static constexpr int postedReceiptLinks = 14;
  // The first invoice number of the sample; SYSTEMS' next number follows the last one used.
  static constexpr int firstInvoiceNo = 1001;
};

// The tables the sample writes (SYSTEMS among them, whose next invoice number it moves).
const std::vector<db::File>& demoTables();

// Writes the sample into the company database the table layer is set to: the caller has
// opened demoTables(), started one transaction over them (the sample is all or nothing) and
// written the SYSTEMS row; every other table is empty. Throws HostError.
void writeDemoCompany(Date asOf);

}  // namespace crv::host
