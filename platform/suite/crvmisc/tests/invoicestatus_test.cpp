#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvmisc/invoicestatus.h"

#include <gtest/gtest.h>

namespace {

using namespace crv;

TEST(InvoiceStatus, OneRuleDecidesWhenAnInvoiceIsPaid) {
  struct Case {
    const char* name;
    int amount, retention, received, discount, retentionIn, retentionBilled;
    bool paid;
    int balance;
  };
  // received counts retention received too, as reconciliation records it.
  const Case cases[] = {
      {"nothing received", 110, 0, 0, 0, 0, 0, false, 110},
      {"paid in full", 110, 0, 110, 0, 0, 0, true, 0},
      {"discount covers the rest", 110, 0, 108, 2, 0, 0, true, 0},
      {"part paid", 110, 0, 50, 0, 0, 0, false, 60},
      {"overpaid owes nothing", 110, 0, 120, 0, 0, 0, true, 0},
      {"retention still held", 1000, 100, 900, 0, 0, 0, false, 100},
      {"retention received", 1000, 100, 1000, 0, 100, 0, true, 0},
      {"retention billed on its own invoice", 1000, 100, 900, 0, 0, 100, true, 0},
      {"cash never pays retention by spilling over", 1000, 100, 1000, 0, 0, 0, false, 100},
      {"a credit stays open until applied", -50, 0, 0, 0, 0, 0, false, -50},
      {"an applied credit", -50, 0, -50, 0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARINV_Rec inv;
    inv.Amount = c.amount;
    inv.Retention = c.retention;
    inv.AmountReconciled = c.received;
    inv.DiscountReconciled = c.discount;
    inv.RetentionReconciled = c.retentionIn;
    inv.RetentionBillingsApplied = c.retentionBilled;
    const InvoiceSettlement s = settlementOf(inv);
    EXPECT_EQ(s.paid(), c.paid);
    EXPECT_EQ(invoicePaid(inv), c.paid);
    EXPECT_EQ(s.balance(), Decimal(c.balance));
    EXPECT_EQ(std::string(payStatusOf(inv)), c.paid ? "P" : "O");
  }
}

TEST(InvoiceStatus, PendingApplicationsCountOnlyWhenAsked) {
  ARINV_Rec inv;
  inv.Amount = 100;
  inv.PendingPayments = 98;
  inv.PendingDiscounts = 2;
  EXPECT_FALSE(settlementOf(inv).paid());
  EXPECT_TRUE(settlementOf(inv, true).paid());
}

}  // namespace
