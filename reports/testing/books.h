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
//
// A month already reported never moves by later work (a refund, an application or an
// unreconcile done in a later month): a reading taken with the months a test has reported
// (`readBooks({6})`) keeps each one's as-of aging, line by line, and its ledger by account at
// the month's end, and the check with that reading holds them to what they were. Only the months
// named: a month still open may take a back-dated posting, which moves it rightly.
//
//   const crvtest::Books june = crvtest::readBooks({6});
//   ... July's work ...
//   EXPECT_TRUE(crvtest::booksAgree(&june));
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/asofentries.h"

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
  // The months reported: by period, each as-of line's open amount ("Inv. 1001") and each
  // account's ledger balance at the month's end ("ledger 1200").
  std::map<crv::Short, std::map<std::string, crv::Decimal>> reported;
  std::string error;  // a table that could not be read
};

// The figures as they stand, read on this thread's connection to the company, with the months
// `reportedMonths` as reported now.
Books readBooks(const std::vector<crv::Short>& reportedMonths = {});
// A month as its as-of aging (dated the month's last day) and its ledger report it now.
std::map<std::string, crv::Decimal> monthAsReported(crv::Short period);

// The detail aging of every kind of invoice and of the receipts, as the company ages them: what
// the books' check reads as the aging.
crv::ar::analysis::AgingSelection wholeAging();

// The detail as-of aging of every kind of invoice and of the receipts, as of `period` and `date`.
crv::ar::analysis::AsOfSelection wholeAsOf(crv::Short period, crv::Date date);

// Empty when the books agree (the ledger by its movement since `since` when given), else every
// figure and, per customer, where they part.
std::string booksDisagreement(const Books* since = nullptr);

inline ::testing::AssertionResult booksAgree(const Books* since = nullptr) {
  const std::string why = booksDisagreement(since);
  if (why.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

}  // namespace crvtest
