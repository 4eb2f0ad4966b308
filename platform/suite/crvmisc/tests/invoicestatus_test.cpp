#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvmisc/invoicestatus.h"

#include <gtest/gtest.h>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/tests/company.h"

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
      {"overpaid stays open as a credit", 110, 0, 120, 0, 0, 0, false, -10},
      {"a credit applied beyond it", -50, 0, -80, 0, 0, 0, false, 30},
      {"retention still held", 1000, 100, 900, 0, 0, 0, false, 100},
      {"retention received", 1000, 100, 1000, 0, 100, 0, true, 0},
      {"retention billed on its own invoice", 1000, 100, 900, 0, 0, 100, true, 0},
      {"cash never pays retention by spilling over", 1000, 100, 1000, 0, 0, 0, false, 0},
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

// An overpayment of the amount outside retention shows below 0 while the retention is still
// held: the invoice is open, its balance the retention less the credit.
TEST(InvoiceStatus, OpenFiguresShowAnOverpayment) {
  ARINV_Rec inv;
  inv.Amount = 1000;
  inv.Retention = 100;
  inv.AmountReconciled = 920;
  inv.DiscountReconciled = 0;
  const OpenFigures open = openFiguresOf(inv);
  EXPECT_EQ(open.amount, Decimal(-20));
  EXPECT_EQ(open.retention, Decimal(100));
  EXPECT_EQ(open.total(), Decimal(80));
  EXPECT_EQ(settlementOf(inv).openAmount, Decimal(-20)) << "the figures the rule reads";
  EXPECT_FALSE(invoicePaid(inv));
}

TEST(InvoiceStatus, PendingAmountsBecomeReconciledAndTheInvoiceIsFree) {
  ARINV_Rec inv;
  inv.Amount = 1000;
  inv.Retention = 100;
  inv.AmountReconciled = 400;
  inv.CurrentReceipt = 7;
  inv.PendingPayments = 490;
  inv.PendingDiscounts = 10;
  inv.PendingRetention = 100;
  inv.ReceivedThisReceipt = 490;
  inv.DiscRetThisReceipt = 10;
  inv.ReceivedThisReceiptOld = 490;
  inv.DiscRetThisReceiptOld = 10;
  ASSERT_TRUE(settlementOf(inv, true).paid());
  applyPendingToReconciled(inv);
  EXPECT_EQ(Decimal(inv.AmountReconciled), Decimal(990));
  EXPECT_EQ(Decimal(inv.DiscountReconciled), Decimal(10));
  EXPECT_EQ(Decimal(inv.RetentionReconciled), Decimal(100));
  EXPECT_TRUE(invoicePaid(inv)) << "what the receipt held pending now pays the invoice";
  EXPECT_EQ(inv.CurrentReceipt, 0);
  for (const Decimal d : {Decimal(inv.PendingPayments), Decimal(inv.PendingDiscounts), Decimal(inv.PendingRetention),
                          Decimal(inv.ReceivedThisReceipt), Decimal(inv.DiscRetThisReceipt),
                          Decimal(inv.ReceivedThisReceiptOld), Decimal(inv.DiscRetThisReceiptOld)})
    EXPECT_TRUE(d.isZero());
}

}  // namespace

namespace {

using namespace crv;

void addInvoice(Long customer, const char* amount, const char* received, const char* status, Byte voided = 0,
                Byte type = 1) {
  CLEAR(ARI);
  ARI.CustomerID = customer;
  ARI.Type = type;
  ARI.Amount = Decimal::fromText(amount);
  ARI.AmountReconciled = Decimal::fromText(received);
  ARI.PayStatusFlag = status;
  ARI.Voided = voided;
  ASSERT_TRUE(ADD(ARINV)) << ERROR();
}

// A customer's balance is what its invoices still hold: open ones, marked open or not yet
// marked, finance charges apart; paid, voided and other customers' invoices add nothing, and
// however long the paid history, only the open invoices are counted.
TEST(CustomerBalance, SumsWhatTheOpenInvoicesStillHold) {
  crvtest::TempCompany company;
  ASSERT_TRUE(OPEN(ARINV)) << ERROR();
  for (int i = 0; i < 200; ++i) addInvoice(7, "50.00", "50.00", "P");
  addInvoice(7, "100.00", "40.00", "O");
  addInvoice(7, "25.50", "0", "");           // not marked yet: still counted
  addInvoice(7, "12.00", "0", "O", 0, 4);    // a finance charge
  addInvoice(7, "80.00", "0", "O", 1);       // voided
  addInvoice(7, "30.00", "30.00", "O");      // paid, its mark not yet changed
  addInvoice(8, "999.00", "0", "O");         // another customer's
  CLOSE(ARINV);
  CustomerBalance b;
  ASSERT_TRUE(customerBalance(7, b)) << ERROR();
  EXPECT_EQ(b.openInvoices, 3);
  EXPECT_EQ(b.balance, Decimal::fromText("97.50"));
  EXPECT_EQ(b.financeCharge, Decimal::fromText("12.00"));
}

// A company made under the older rule kept an over-paid invoice marked paid, so it stayed off
// the aging: its flag is set again, once, and only where the rule now gives another; a company
// already on today's rule, or without its record, is left alone.
TEST(PayStatusRule, AnOlderCompanysOverpaidInvoicesAreOpenAgainOnce) {
  crvtest::TempCompany company;
  ASSERT_TRUE(OPEN(ARINV)) << ERROR();
  ASSERT_TRUE(OPEN(SYSTEMS)) << ERROR();
  EXPECT_EQ(bringPayStatusUpToRule(), std::optional<std::int64_t>(0)) << "no company record yet";
  CLEAR(SYS);
  SYS.RecordID = 1;
  ASSERT_TRUE(ADD(SYSTEMS)) << ERROR();
  addInvoice(7, "50.00", "50.00", "P");
  addInvoice(7, "304.71", "609.42", "P");  // over-paid, marked paid by the older rule
  addInvoice(7, "100.00", "40.00", "O");
  const auto flags = [] {
    std::string out;
    (void)db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) { out += i.PayStatusFlag.clip(); });
    return out;
  };
  const auto rule = [] {
    SYSTEMS_Rec r;
    (void)db::first(r, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    return static_cast<int>(r.PayStatusRule);
  };
  EXPECT_EQ(bringPayStatusUpToRule(), std::optional<std::int64_t>(1));
  EXPECT_EQ(flags(), "POO");
  EXPECT_EQ(rule(), kPayStatusRule);
  CustomerBalance b;
  ASSERT_TRUE(customerBalance(7, b)) << ERROR();
  EXPECT_EQ(b.balance, Decimal::fromText("-244.71")) << "the credit counts again";

  // Once up to date, a flag is never written again here, whatever it holds.
  ASSERT_TRUE(db::update(&ARINV_Rec::KEYINVOICEID, [](ARINV_Rec& k) { k.InvoiceID = 2; },
                         [](ARINV_Rec& row) {
                           row.PayStatusFlag = "P";
                           return true;
                         }));
  EXPECT_EQ(bringPayStatusUpToRule(), std::optional<std::int64_t>(0));
  EXPECT_EQ(flags(), "PPO");
}

}  // namespace
