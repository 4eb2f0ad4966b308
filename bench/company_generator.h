#pragma once
// A deterministic generator of large companies for the benchmarks: customers (names, cities,
// active flags, balances), invoices with their lines, receipts with their links to the
// invoices they pay. The same shape and seed always give the same rows, on either engine.
// Rows go in several to a statement, all in one transaction, into the company database the
// table layer is set to (crv::db::setDatabase).
#include <cstdint>
#include <string>

namespace crv::bench {

struct CompanyShape {
  std::int64_t customers = 1000;
  double inactiveShare = 0.1;       // customers marked inactive
  std::int64_t invoiceCustomers = 0;  // the first n customers get invoices (0: none)
  int invoicesPerCustomer = 3;
  int linesPerInvoice = 3;
  int receiptsPerCustomer = 1;      // each pays the customer's first invoice, in part
  // Receipts spread over the customer's invoices instead: receipt p pays invoice p (of those
  // the customer has), every other one in full -- the invoice then carries its reconciled
  // amount and the paid mark -- the rest in part; every fifth receipt keeps a part
  // unapplied, and some invoices hold retention or an open discount. Due dates spread over
  // two years before the generator's fixed day, so every aging column has amounts.
  bool spreadReceipts = false;
  // Job-cost transactions to bill: spread over one automatic-billing job per hundred (each
  // job's customer is one of the customers), every job with one billing phase that bills
  // labor at cost plus 15 % and material at quantity times 12.50.
  std::int64_t jobCostTransactions = 0;
  std::uint64_t seed = 1;
};

struct GeneratedCompany {
  std::int64_t customers = 0, invoices = 0, lines = 0, receipts = 0, links = 0, jobs = 0, transactions = 0;
  double seconds = 0;
  std::int64_t rows() const { return customers + invoices + lines + receipts + links; }
};

// Fills the company (whose tables must be empty); false with ERRORCODE set on a failure, in
// which case nothing was written.
bool generateCompany(const CompanyShape& shape, GeneratedCompany* result = nullptr);

// The job id of generated job number i (1-based).
std::string jobId(std::int64_t i);

// The name of customer number i (1-based) of a company made with `seed`.
std::string customerName(std::int64_t i, std::uint64_t seed);

}  // namespace crv::bench
