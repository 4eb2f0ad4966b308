#pragma once
// The books' one check for tests: after money moves through the windows and the posting runs,
// the ledger's receivable accounts, the aging report, the customers' current balances and
// their invoices' open amounts must tell one story. Every test that moves money ends on it.
//
//   EXPECT_TRUE(crvtest::booksAgree());
//
// A company whose posted history was filed without its ledger entries (the sample) cannot
// have its receivable accounts at the aging's figure; there the ledger is checked by what it
// moved since a reading taken first, and everything else as it stands:
//
//   const crvtest::Books before = crvtest::readBooks();
//   ... the road ...
//   EXPECT_TRUE(crvtest::booksAgree(&before));
//
// What agrees:
//   - the ledger (every account of the receivable kind) = the aging's total (its age columns
//     and the retention it holds, read by the aging report's own walk);
//   - the aging's invoices = their open items (the open amounts of the posted invoices, credits
//     below 0) = the customers' current balances. The unapplied cash of posted receipts is on
//     the aging and in the ledger as a credit, but no invoice's and so in no current balance.
// Per customer the same, where the ledger's lines name the customer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "reports/analysis/agingentries.h"

namespace crvtest {

struct CustomerBooks {
  crv::Decimal ledger;         // receivable lines naming the customer
  crv::Decimal agingInvoices;  // the aging's invoice entries
  crv::Decimal agingCredits;   // the aging's receipt entries (unapplied cash, below 0)
  crv::Decimal openItems;      // the posted invoices' open amounts
  crv::Decimal balance;        // ARCUST CurrentBalance
  crv::Decimal aging() const { return agingInvoices + agingCredits; }
};

struct Books {
  crv::Decimal ledger;  // every receivable account, debits positive
  crv::Decimal agingInvoices, agingCredits, openItems, balances;
  crv::Decimal aging() const { return agingInvoices + agingCredits; }
  // Customer 0: receivable lines that name no customer.
  std::map<crv::Long, CustomerBooks> customers;
  std::string error;  // a table that could not be read
};

// The figures as they stand, read on this thread's connection to the company.
Books readBooks();

// The detail aging of every kind of invoice and of the receipts, as the company ages them: what
// the books' check reads as the aging.
crv::ar::analysis::AgingSelection wholeAging();

// Empty when the books agree (the ledger by its movement since `since` when given), else every
// figure and, per customer, where they part.
std::string booksDisagreement(const Books* since = nullptr);

inline ::testing::AssertionResult booksAgree(const Books* since = nullptr) {
  const std::string why = booksDisagreement(since);
  if (why.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

}  // namespace crvtest
