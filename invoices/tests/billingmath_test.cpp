/*
 * Checks the billing arithmetic with plain values, without a database or a window. The progress
 * tests fill a ProgressAmounts and a JobFigures, call the function for the field that was typed
 * and compare the fields it recomputed. The others cover contract percentages, the splitting of
 * retention over invoices, line prices, commissions, finance charges, date moves and the cost code
 * key. Most work from tables of cases written as decimal text, so that expected cents are exact.
 * No state is shared between tests, and they can run in any order.
 */
#include "invoices/billingmath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace invtest {
namespace {

using crv::Date;
using crv::Decimal;
using namespace crv::ar::billing;

Decimal d(const char* text) { return Decimal::fromText(text); }

// Original and current contract are set alike, which means no change orders; a test that wants
// some overwrites `original` afterwards.
JobFigures job(const char* current, const char* billed, const char* retained = "0") {
  JobFigures j;
  j.original = d(current);
  j.current = d(current);
  j.billed = d(billed);
  j.retained = d(retained);
  return j;
}

TEST(ProgressAmounts, EachFieldRecomputesTheOthers) {
  // A contract of 10,000 with 2,500 billed before, retention at 10 %.
  const JobFigures j = job("10000", "2500");
  struct Case {
    const char* what;
    // The function under test is part of the row, and the loop compares this pointer to decide
    // which field receives the typed value.
    void (*apply)(ProgressAmounts&, const JobFigures&);
    const char* typed;
    const char* percent, *total, *amount, *retention, *net;
  };
  // First row: 40 percent of 10,000 is 4,000, less 2,500 billed gives 1,500; 10 percent of that is
  // 150 retained, net 1,350. Starting from an amount runs backwards: 1,000 plus 2,500 is 3,500, or
  // 35 percent. A percentage below what is already billed gives a negative invoice, with negative
  // retention.
  const Case cases[] = {
      {"percent", fromPercentComplete, "40", "40", "4000.00", "1500.00", "150.00", "1350.00"},
      {"percent 100", fromPercentComplete, "100", "100", "10000.00", "7500.00", "750.00", "6750.00"},
      {"percent below billed", fromPercentComplete, "20", "20", "2000.00", "-500.00", "-50.00", "-450.00"},
      {"total billings", fromTotalBilling, "5000", "50", "5000", "2500", "250.00", "2250.00"},
      {"this invoice", fromAmount, "1000", "35", "3500", "1000", "100.00", "900.00"},
      {"odd cents", fromPercentComplete, "33.333", "33.333", "3333.30", "833.30", "83.33", "749.97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressAmounts a;
    a.retentionRate = Decimal(10);
    // Only the typed field is set; the rest start at their defaults, so a result can't be right by
    // having been there already.
    if (c.apply == fromPercentComplete) a.percentComplete = d(c.typed);
    if (c.apply == fromTotalBilling) a.totalBilling = d(c.typed);
    if (c.apply == fromAmount) a.amount = d(c.typed);
    c.apply(a, j);
    EXPECT_EQ(a.percentComplete, d(c.percent));
    EXPECT_EQ(a.totalBilling, d(c.total));
    EXPECT_EQ(a.amount, d(c.amount));
    EXPECT_EQ(a.retention, d(c.retention));
    EXPECT_EQ(a.net, d(c.net));
    EXPECT_EQ(a.commissionable, a.amount);
  }
}

// What is left is 12,345.67 less 2,345.60, or 10,000.07. Billing that to the cent is allowed, and
// one cent more counts as over-billing.
TEST(ProgressAmounts, HundredPercentBillsExactlyWhatIsLeftAndIsNoOverBilling) {
  const JobFigures j = job("12345.67", "2345.60");
  ProgressAmounts a;
  a.percentComplete = Decimal(100);
  fromPercentComplete(a, j);
  EXPECT_EQ(a.amount, d("10000.07"));
  EXPECT_FALSE(overBilled(a, j));
  a.amount = d("10000.08");
  fromAmount(a, j);
  EXPECT_TRUE(overBilled(a, j));
}

TEST(ProgressAmounts, RetentionRateAndRetention) {
  ProgressAmounts a;
  a.amount = d("2000");
  a.retentionRate = Decimal(5);
  fromRetentionRate(a);
  EXPECT_EQ(a.retention, d("100"));
  EXPECT_EQ(a.net, d("1900"));
  a.retention = d("150");
  // The rate is worked back from the typed retention: 150 of 2,000 is 7.5 percent.
  fromRetention(a);
  EXPECT_EQ(a.retentionRate, d("7.5"));
  EXPECT_EQ(a.net, d("1850"));
  // A negative amount keeps its retention when only the rate changes.
  a.amount = d("-500");
  // At 20 percent a recomputed retention would be -100, so the -40 that remains shows it was left
  // alone.
  a.retention = d("-40");
  a.retentionRate = Decimal(20);
  fromRetentionRate(a);
  EXPECT_EQ(a.retention, d("-40"));
}

TEST(ProgressAmounts, ZeroDivisorsShowZero) {
  ProgressAmounts a;
  a.totalBilling = d("500");
  fromTotalBilling(a, job("0", "0"));
  EXPECT_EQ(a.percentComplete, Decimal(0));
  a.amount = Decimal(0);
  a.retention = d("10");
  fromRetention(a);
  EXPECT_EQ(a.retentionRate, Decimal(0));
  // With nothing contracted or billed, both percentages fall back to 0 despite 50 retained, and
  // the remaining share is therefore the full 100.
  const ContractView v = contractView(job("0", "0", "50"));
  EXPECT_EQ(v.percentBilled, Decimal(0));
  EXPECT_EQ(v.percentRetained, Decimal(0));
  EXPECT_EQ(v.percentRemaining, Decimal(100));
}

// Change orders are current less original, 12,000 - 10,000. Retention is measured against the
// 3,000 billed, not the contract: 300 is 10 percent.
TEST(ContractFigures, FromTheJob) {
  JobFigures j = job("12000", "3000", "300");
  j.original = d("10000");
  const ContractView v = contractView(j);
  EXPECT_EQ(v.changeOrders, d("2000"));
  EXPECT_EQ(v.percentBilled, d("25"));
  EXPECT_EQ(v.percentRetained, d("10"));
  EXPECT_EQ(v.remaining, d("9000"));
  EXPECT_EQ(v.percentRemaining, d("75"));
}

TEST(RetentionSplit, EachButTheLastRoundsAndTheLastTakesTheRemainder) {
  struct Case {
    std::vector<const char*> unbilled;
    const char* billed;
    std::vector<const char*> parts;
  };
  // Each part is billed times its unbilled share of the total, rounded to cents. In the fourth row
  // 33.33 of 100 takes 16.665, rounded to 16.67, twice; the last part gets 50 less 33.34, or
  // 16.66. Signs are kept: 100 and -40 total 60, so billing 30 gives 50 and -20.
  const Case cases[] = {
      {{"100", "200", "300"}, "300", {"50.00", "100.00", "150.00"}},
      {{"100", "200", "300"}, "600", {"100", "200", "300"}},
      {{"10", "10", "10"}, "10", {"3.33", "3.33", "3.34"}},
      {{"33.33", "33.33", "33.34"}, "50", {"16.67", "16.67", "16.66"}},
      {{"250"}, "100", {"100"}},
      {{"100", "-40"}, "30", {"50.00", "-20.00"}},
  };
  for (const Case& c : cases) {
    std::vector<Decimal> unbilled;
    for (const char* u : c.unbilled) unbilled.push_back(d(u));
    const std::vector<Decimal> parts = splitRetention(unbilled, d(c.billed));
    ASSERT_EQ(parts.size(), c.parts.size());
    Decimal sum;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i], d(c.parts[i])) << c.billed << " part " << i;
      sum += parts[i];
    }
    EXPECT_EQ(sum, d(c.billed));
  }
}

TEST(RetentionSplit, TypedFractionsAndCellLimits) {
  // A typed value between -1 and 1 is a fraction of the unbilled retention, so 0.5 of 600 is 300.
  // From 1 on it is an amount.
  EXPECT_EQ(retentionFromTyped(d("0.5"), d("600")), d("300"));
  EXPECT_EQ(retentionFromTyped(d("-0.25"), d("600")), d("-150"));
  EXPECT_EQ(retentionFromTyped(d("1"), d("600")), d("1"));
  EXPECT_EQ(retentionFromTyped(Decimal(0), d("600")), Decimal(0));
  EXPECT_EQ(clampToUnbilled(d("500"), d("200")), d("200"));
  // The limit goes by size and brings back the unbilled figure with its own sign, so -500 against
  // 200 becomes 200.
  EXPECT_EQ(clampToUnbilled(d("-500"), d("200")), d("200"));
  EXPECT_EQ(clampToUnbilled(d("-50"), d("-80")), d("-50"));
  EXPECT_EQ(clampToUnbilled(d("150"), d("200")), d("150"));
}

TEST(LineAmounts, QuantityPriceAndAmount) {
  EXPECT_EQ(lineAmount(d("3"), d("33.333333333333333")), d("100.00"));
  EXPECT_EQ(lineAmount(d("2.5"), d("1.005")), d("2.51"));
  struct Case {
    const char *amount, *qty, *price, *wantQty, *wantPrice;
  };
  // A given quantity wins and the price is recomputed, 100 / 3. Without one, the quantity comes
  // from the price, to four places, and with neither it becomes 1 at the full amount.
  const Case cases[] = {
      {"100", "0", "0", "1", "100"},
      {"100", "0", "25", "4", "25"},
      {"100", "3", "7", "3", "33.333333333333333"},
      {"10", "0", "3", "3.3333", "3"},
  };
  for (const Case& c : cases) {
    Decimal q = d(c.qty), p = d(c.price);
    priceFromAmount(d(c.amount), q, p);
    EXPECT_EQ(q, d(c.wantQty)) << c.amount << "/" << c.qty << "/" << c.price;
    EXPECT_EQ(p, d(c.wantPrice)) << c.amount << "/" << c.qty << "/" << c.price;
  }
}

TEST(Commissions, AmountPercentAndBase) {
  EXPECT_EQ(commissionAmount(d("1000"), d("5")), d("50"));
  Decimal base = d("1000"), pct = d("5");
  // With a base, the percentage follows: 75 of 1,000 is 7.5. Without one, the base follows from
  // the percentage, 25 / 10 percent = 250, and with both zero nothing is divided.
  fromCommission(d("75"), base, pct);
  EXPECT_EQ(pct, d("7.5"));
  base = Decimal(0);
  pct = d("10");
  fromCommission(d("25"), base, pct);
  EXPECT_EQ(base, d("250"));
  base = Decimal(0);
  pct = Decimal(0);
  fromCommission(d("25"), base, pct);
  EXPECT_EQ(base, Decimal(0));
  EXPECT_EQ(pct, Decimal(0));
}

TEST(FinanceCharges, OneMonthOfInterest) {
  EXPECT_EQ(monthlyFinanceCharge(d("1000"), d("18")), d("15"));
  // The monthly charge keeps its fraction, 18.5184 here, and is rounded to cents only as a line
  // amount.
  EXPECT_EQ(lineAmount(Decimal(1), monthlyFinanceCharge(d("1234.56"), d("18"))), d("18.52"));
  EXPECT_EQ(monthlyFinanceCharge(d("100"), d("1")), d("0.083333333333333"));
}

TEST(FinanceCharges, DueDaysRollWithTheCalendar) {
  using crv::DATE;
  struct Case {
    Date today;
    const char* type;
    int days;
    Date due;
  };
  // Type "N" adds days to today; "D" names a day of the next month. A day that month lacks rolls
  // on: February 30 is March 2, or March 1 in a leap year. Day 0 is the last day of the current
  // month.
  const Case cases[] = {
      {DATE(4, 10, 2026), "N", 30, DATE(5, 10, 2026)},
      {DATE(4, 10, 2026), "D", 31, DATE(5, 31, 2026)},
      {DATE(5, 10, 2026), "D", 31, DATE(7, 1, 2026)},
      {DATE(1, 10, 2026), "D", 30, DATE(3, 2, 2026)},
      {DATE(1, 10, 2028), "D", 30, DATE(3, 1, 2028)},
      {DATE(12, 5, 2026), "D", 15, DATE(1, 15, 2027)},
      {DATE(6, 5, 2026), "D", 0, DATE(6, 30, 2026)},
  };
  for (const Case& c : cases) EXPECT_EQ(dueDate(c.today, c.type, c.days).value, c.due.value) << c.days;
}

TEST(DateMoves, MonthsNormaliseAndNoDateStaysNone) {
  using crv::DATE;
  // The day number is kept and the overflow carried: February 31 is March 3 in 2026, March 2 in
  // the leap year 2028.
  EXPECT_EQ(addMonths(DATE(1, 31, 2026), 1).value, DATE(3, 3, 2026).value);
  EXPECT_EQ(addMonths(DATE(1, 31, 2028), 1).value, DATE(3, 2, 2028).value);
  EXPECT_EQ(addMonths(DATE(11, 30, 2026), 3).value, DATE(3, 2, 2027).value);
  EXPECT_EQ(addMonths(DATE(3, 15, 2026), -3).value, DATE(12, 15, 2025).value);
  EXPECT_EQ(addMonths(DATE(2, 28, 2026), 1).value, DATE(3, 28, 2026).value);
  EXPECT_EQ(addMonths(Date{}, 1).value, 0);
}

TEST(CostCodes, EntryKeyIsJobCodeAndType) {
  // The job fills 10 characters, the code 10 and the type 4. The 6 is where the typed text is cut
  // into code and type, so the shorter "12" has a blank type.
  EXPECT_EQ(costCodeEntryKey("J100", "101000LAB", 6), "J100      101000    LAB ");
  EXPECT_EQ(costCodeEntryKey("J100", "101000LAB", 6).size(), 24u);
  EXPECT_EQ(costCodeEntryKey("J1", "12", 6), "J1        12            ");
}

}  // namespace
}  // namespace invtest
