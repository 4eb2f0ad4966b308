/*
 * Checks invoice numbering, monthly finance charges, date changes in a batch and the assignment of
 * retained amounts, by filling a test company, calling the invoice functions and then reading the
 * tables back. Numbering takes two steps, a proposal that reserves nothing and a later take that
 * settles the number. Finance charges are worked out as candidates first and written as batch
 * invoices second. A retention assignment is loaded for a billing, edited row by row or by a
 * split, and then either saved as lines or released; its edits show in the tables at once.
 */
#include "invoices/invoicedata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoices/tests/invoice_company.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;

Decimal d(const char* text) { return Decimal::fromText(text); }

// The test framework builds a new fixture for each test, so the company is set up again each time.
// A loop inside one test shares it and has to reset what it changes.
class InvoiceDataTest : public ::testing::Test {
 protected:
  Company company;
};

// ---- numbering ------------------------------------------------------------------------------

TEST_F(InvoiceDataTest, AKeptProposalTakesTheCounterAndAdvancesIt) {
  company.setNumbering(1005, true);
  // Filled by the proposal and handed back when the number is taken. It lets the take tell a
  // number kept as proposed from one the user typed, and notice that the counter has moved.
  ULong proposed = 0;
  EXPECT_EQ(proposeInvoiceNumber(proposed), "1005");
  EXPECT_EQ(proposed, 1005u);
  const InvoiceNumberTaken t = takeInvoiceNumber("1005", proposed);
  EXPECT_TRUE(t.ok);
  EXPECT_FALSE(t.changed);
  EXPECT_EQ(t.number, "1005");
  // Taking the number advances the counter from 1005 to 1006. The proposal alone does not, as the
  // next test shows with two proposals of 1005.
  EXPECT_EQ(company.nextInvoice(), 1006u);
}

TEST_F(InvoiceDataTest, AnotherUserTakingTheNumberMeanwhileMovesOursOn) {
  company.setNumbering(1005, true);
  ULong proposed = 0;
  proposeInvoiceNumber(proposed);
  // Another user's invoice took 1005 between our proposal and our save.
  ULong theirs = 0;
  proposeInvoiceNumber(theirs);
  EXPECT_EQ(takeInvoiceNumber("1005", theirs).number, "1005");
  // Our remembered proposal is 1005 but the counter now stands at 1006. The text is still the
  // proposal, so it is replaced by 1006 and reported as changed, and the counter goes on to 1007.
  const InvoiceNumberTaken t = takeInvoiceNumber("1005", proposed);
  EXPECT_TRUE(t.changed);
  EXPECT_EQ(t.number, "1006");
  EXPECT_EQ(company.nextInvoice(), 1007u);
}

TEST_F(InvoiceDataTest, TypedNumbersAndNumberingOffLeaveTheCounter) {
  struct Case {
    bool autoNumber;
    ULong next;
    const char* typed;
    const char* proposal;
  };
  // First a typed 2000 that differs from the proposal, then a typed 1005 that equals the counter
  // while numbering is off, then a counter of 0, which proposes nothing although numbering is on.
  // In none of them may the counter move.
  const Case cases[] = {{true, 1005, "2000", "1005"}, {false, 1005, "1005", ""}, {true, 0, "", ""}};
  for (const Case& c : cases) {
    company.setNumbering(c.next, c.autoNumber);
    ULong proposed = 0;
    EXPECT_EQ(proposeInvoiceNumber(proposed), c.proposal);
    const InvoiceNumberTaken t = takeInvoiceNumber(c.typed, proposed);
    EXPECT_EQ(t.number, c.typed);
    EXPECT_FALSE(t.changed);
    EXPECT_EQ(company.nextInvoice(), c.next);
  }
}

// ---- finance charges ------------------------------------------------------------------------

TEST_F(InvoiceDataTest, FinanceChargesBillOverduePostedInvoicesOnly) {
  const Date today = TODAY();
  const Long acme = company.addCustomer("Acme", d("18"), d("1500"));
  company.addPosted(acme, d("1000"), today - 1);             // overdue
  company.addPosted(acme, d("700"), today);                  // due today: not yet
  company.addPosted(acme, d("300"), today - 40, 'P');        // paid
  company.addPosted(acme, d("-200"), today - 5);             // an overdue credit lowers it
  const Long retained = company.addPosted(acme, d("500"), today - 3);
  company.setRetention(retained, d("100"));                   // open retention left out
  // This customer and the next each fail one condition, a rate of zero and a balance of zero. Both
  // have an overdue invoice, so the condition alone keeps them out.
  const Long none = company.addCustomer("No Rate", d("0"), d("900"));
  company.addPosted(none, d("900"), today - 10);
  const Long zeroBalance = company.addCustomer("Zero Balance", d("18"), d("0"));
  company.addPosted(zeroBalance, d("900"), today - 10);
  company.addBatch(7, "Finance");

  FinanceChargeOptions o;
  o.batch = 7;
  const std::vector<FinanceChargeCandidate> c = financeChargeCandidates(o);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].customerId, acme);
  // The posted invoices give 1000 - 200 + (500 - 100) = 1200. A year at 18% on that is 216, and
  // one twelfth of it is the charge of 18.00 checked next.
  EXPECT_EQ(c[0].overdue, d("1200"));
  EXPECT_EQ(c[0].charge, d("18"));
  EXPECT_FALSE(c[0].billedThisMonth);

  // The level is global, so it is raised just for the write that the USERLOG check needs and put
  // back at once, before later tests can see it.
  GLO.LOGUSERACTIVITY = 2;
  const FinanceChargeResult r = writeFinanceCharges(c, o);
  GLO.LOGUSERACTIVITY = 0;
  EXPECT_EQ(r.written, 1) << r.error;
  // The amount columns hold hundredths, so 18.00 is stored as 1800.
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '7' AND \"Type\" = 0 AND \"Amount\" = 1800 AND \"PreTaxAmount\" = 1800"), 1);
  EXPECT_EQ(company.count("ARDETB", "\"FinanceCharge\" = 1 AND \"Amount\" = 1800 AND \"ItemID\" = 'FINANCE'"), 1);
  // The text is compared exactly: the balance has its thousands comma, and the rate is padded to a
  // fixed width, which gives the two blanks before 18.00%.
  EXPECT_EQ(company.count("ARDETB", "\"TextFlag\" = 1 AND \"Text\" = 'Finance Charge is based on current outstanding "
                                    "balance of $1,200.00 and an annual percentage rate of  18.00%.'"),
            1);
  // The percent sign stands for the proof reference, whose number the test does not know
  // beforehand.
  EXPECT_EQ(company.count("USERLOG", "\"Area\" = 'AR Finance Charge Billing' AND \"Activity\" LIKE "
                                     "'Created invoice (Proof Reference #%) for customer (" +
                                         std::to_string(acme) + ") Acme for $18.00'"),
            1);
  // A second run in the same month knows the customer was billed.
  const std::vector<FinanceChargeCandidate> again = financeChargeCandidates(o);
  // The customer is listed again, not dropped. The flag is what tells the caller that this month's
  // charge already exists.
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].billedThisMonth);
}

// A customer without terms has its invoices saved without a due date: each is overdue from its own
// date, as every aging counts it, so one billed today earns no interest yet.
TEST_F(InvoiceDataTest, AnInvoiceWithoutADueDateIsOverdueFromItsOwnDate) {
  const Date today = TODAY();
  const Long own = company.addCustomer("Own Yard", d("18"), d("500"));
  const struct {
    int daysOld;
    const char* amount;
  } billed[] = {{0, "100"}, {20, "400"}};
  // The helper stores the invoice with a due date of today, and the update then clears that date
  // and sets the age. Of the two, the one dated today does not count and the one from 20 days ago
  // does, leaving 400 of the 500.
  for (const auto& b : billed)
    company.exec("UPDATE \"ARINV\" SET \"DueDate\" = 0, \"InvoiceDate\" = " + std::to_string(today - b.daysOld) +
                 " WHERE \"InvoiceID\" = " + std::to_string(company.addPosted(own, d(b.amount), today)));
  company.addBatch(7, "Finance");
  FinanceChargeOptions o;
  o.batch = 7;
  const std::vector<FinanceChargeCandidate> c = financeChargeCandidates(o);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].overdue, d("400"));
  EXPECT_EQ(overdueBalance(own, today), d("400")) << "the invoice form's finance-charge line";
}

TEST_F(InvoiceDataTest, FinanceChargeBasisWithAndWithoutCompoundInterest) {
  const Date today = TODAY();
  // The last argument is the part of the balance that is itself finance charges. Without
  // compounding it is taken off the overdue 1000 and nothing is left to charge. With compounding
  // the basis stays 1000, and 12% over twelve months gives 10.
  const Long c1 = company.addCustomer("Owes Charges", d("12"), d("1000"), d("1000"));
  company.addPosted(c1, d("1000"), today - 30);
  FinanceChargeOptions o;
  EXPECT_TRUE(financeChargeCandidates(o).empty());
  o.compound = true;
  const std::vector<FinanceChargeCandidate> c = financeChargeCandidates(o);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].basis, d("1000"));
  EXPECT_EQ(c[0].charge, d("10"));
  // A range that ends at 0 visits nobody.
  o.selectCustomers = true;
  o.from = 0;
  o.to = 0;
  EXPECT_TRUE(financeChargeCandidates(o).empty());
}

TEST_F(InvoiceDataTest, FinanceChargeInvoiceTakesAccountsAndDueDate) {
  const Date today = TODAY();
  // Three accounts that differ from each other, so the checks can tell which was used: 4900 as the
  // income account, and the batch's own 1250 in place of 1200.
  company.setAccounts("4900", "4100", "1200");
  const Long c = company.addCustomer("Due Day", d("18"), d("1000"));
  company.setDueTerms(c, "N", 15);
  company.addPosted(c, d("1000"), today - 30);
  company.addBatch(3, "With Account", "1250");
  FinanceChargeOptions o;
  o.batch = 3;
  ASSERT_EQ(writeFinanceCharges(financeChargeCandidates(o), o).written, 1);
  // The customer's terms of 15 days put the due date at today + 15.
  EXPECT_EQ(company.count("ARINVB", "\"ARAccount\" = '1250' AND \"IncomeAccount\" = '4900' AND \"DueDate\" = " +
                                        std::to_string(today + 15)),
            1);
  EXPECT_EQ(company.count("ARDETB", "\"FinanceCharge\" = 1 AND \"IncomeAccount\" = '4900'"), 1);
}

// ---- date change ----------------------------------------------------------------------------

TEST_F(InvoiceDataTest, DateChangeByDaysMonthsAndToADate) {
  const Date jan31 = DATE(1, 31, 2026);
  struct Case {
    char type;
    int count;
    Date newDate;
    Date invoice, due, discount;  // after
  };
  // One month after January 31 is February 31, which runs over into March 3 because February 2026
  // has 28 days. Moving to a date shifts the due date by the same distance, here 10 days. An empty
  // discount date stays empty in every case and is not counted from zero.
  const Case cases[] = {
      {'A', 30, {}, jan31 + 30, DATE(2, 28, 2026) + 30, Date{}},
      {'A', -10, {}, jan31 - 10, DATE(2, 28, 2026) - 10, Date{}},
      {'M', 1, {}, DATE(3, 3, 2026), DATE(3, 28, 2026), Date{}},
      {'C', 0, jan31 + 10, jan31 + 10, DATE(2, 28, 2026) + 10, Date{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case starts again from January 31. Rows left from the case before would be in batch 1
    // too and raise the changed count above 1.
    company.exec("DELETE FROM \"ARINVB\"");
    const Long moved = company.addBatchInvoice(1, 12, jan31, DATE(2, 28, 2026));
    const Long otherBatch = company.addBatchInvoice(2, 12, jan31, DATE(2, 28, 2026));
    DateChangeOptions o;
    o.type = c.type;
    o.count = c.count;
    o.newDate = c.newDate;
    const DateChangeResult r = changeInvoiceDates(o, {1});
    EXPECT_EQ(r.changed, 1) << r.error;
    EXPECT_EQ(company.invoiceDates(moved), (std::vector<Long>{c.invoice, c.due, c.discount}));
    // The invoice in batch 2 has the same customer and dates, so the batch list alone protects it.
    EXPECT_EQ(company.invoiceDates(otherBatch), (std::vector<Long>{jan31, DATE(2, 28, 2026), 0}));
  }
}

TEST_F(InvoiceDataTest, DateChangeRangesAndAMissingNewDate) {
  const Date day = DATE(6, 1, 2026);
  // Of the three invoices in the batch, one fits both ranges, one has customer 20 outside 10 to
  // 15, and one is dated 60 days too late. Both ranges have to match.
  const Long in = company.addBatchInvoice(1, 12, day, day + 30);
  const Long outCustomer = company.addBatchInvoice(1, 20, day, day + 30);
  const Long outDate = company.addBatchInvoice(1, 12, day + 60, day + 90);
  DateChangeOptions o;
  o.selectCustomers = true;
  o.firstCustomer = 10;
  o.lastCustomer = 15;
  o.selectDates = true;
  o.firstDate = day - 5;
  o.lastDate = day + 5;
  o.count = 7;
  EXPECT_EQ(changeInvoiceDates(o, {1}).changed, 1);
  EXPECT_EQ(company.invoiceDates(in)[0], day + 7);
  EXPECT_EQ(company.invoiceDates(outCustomer)[0], day);
  EXPECT_EQ(company.invoiceDates(outDate)[0], day + 60);
  o.type = 'C';
  o.newDate = Date{};
  // Without a new date the call is refused with -1 and a message, and the invoice keeps the date
  // from the change before.
  const DateChangeResult r = changeInvoiceDates(o, {1});
  EXPECT_EQ(r.changed, -1);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(company.invoiceDates(in)[0], day + 7);
}

// ---- retention ------------------------------------------------------------------------------

class RetentionTest : public InvoiceDataTest {
 protected:
  // Customer and job together choose what a billing may draw on: a, b and c make up 600, and the
  // two rows after them must not appear. The rows are listed as a, b, c, which the tests rely on
  // when they address row 0 or 1.
  void SetUp() override {
    cust = company.addCustomer("Builder", d("0"), d("0"));
    a = company.addRetained(cust, "J1", d("100"), 2);
    b = company.addRetained(cust, "J1", d("200"), 1);
    c = company.addRetained(cust, "J1", d("300"), 0);
    company.addRetained(cust, "J2", d("999"), 2);                         // another job
    company.addRetained(company.addCustomer("Other", d("0"), d("0")), "J1", d("50"), 2);  // another customer
  }
  Long cust = 0, a = 0, b = 0, c = 0;
};

TEST_F(RetentionTest, ANewBillingAssignsAllAndTheSplitKeepsTheRemainderLast) {
  RetentionAssignment r;
  // The last argument marks a new billing, which assigns every available amount on loading. The
  // amounts are already in the tables before anything is saved.
  ASSERT_TRUE(r.load(900, cust, "J1", true));
  ASSERT_EQ(r.rows().size(), 3u);
  EXPECT_EQ(r.available(), d("600"));
  EXPECT_EQ(company.toBePosted(a), d("100"));
  EXPECT_EQ(company.toBePosted(c), d("300"));
  // 300 is half of the 600 available, so each invoice gets half of its own amount: 50, 100 and
  // 150.
  ASSERT_TRUE(r.split(d("300")));
  EXPECT_EQ(company.toBePosted(a), d("50"));
  EXPECT_EQ(company.toBePosted(b), d("100"));
  EXPECT_EQ(company.toBePosted(c), d("150"));
  Decimal total;
  ASSERT_TRUE(r.saveLines(total));
  EXPECT_EQ(total, d("300"));  // every invoice listed has its line, so the billing equals them
  EXPECT_EQ(company.count("ARRETRECB", "\"InvoiceID\" = 900"), 3);
}

TEST_F(RetentionTest, ASecondBillingNeverTakesWhatTheFirstAssigned) {
  RetentionAssignment first;
  ASSERT_TRUE(first.load(900, cust, "J1", true));
  // The first billing takes 60 of the 100 on a and keeps the full 200 of b, so the second can find
  // 40 on a and nothing on b.
  ASSERT_TRUE(first.setRow(0, d("60")));
  Decimal total;
  ASSERT_TRUE(first.saveLines(total));
  RetentionAssignment second;
  ASSERT_TRUE(second.load(901, cust, "J1", true));
  EXPECT_EQ(second.rows()[0].available(), d("40"));
  EXPECT_EQ(company.toBePosted(a), d("100"));  // 60 of the first, 40 of the second
  // Cancelling the second gives back only what it set.
  ASSERT_TRUE(second.release());
  // Back to the first billing's 60, not to zero. The 200 on b was the first billing's as well and
  // is untouched.
  EXPECT_EQ(company.toBePosted(a), d("60"));
  EXPECT_EQ(company.toBePosted(b), d("200"));
}

TEST_F(RetentionTest, ChangingTheJobReleasesTheFirstJobAndAChangedBillingRestoresItsLines) {
  RetentionAssignment r;
  ASSERT_TRUE(r.load(900, cust, "J1", true));
  // Has to come before another load, since it takes back the amounts this object assigned. Without
  // it the next check could show the job's amounts counted twice.
  ASSERT_TRUE(r.release());
  ASSERT_TRUE(r.load(900, cust, "J1", true));  // the same job twice: the same totals
  EXPECT_EQ(company.toBePosted(a), d("100"));
  ASSERT_TRUE(r.release());
  ASSERT_TRUE(r.load(900, cust, "J2", true));
  EXPECT_EQ(company.toBePosted(a), d("0"));
  ASSERT_TRUE(r.release());
  // A saved billing opened again and edited, then cancelled: its saved amounts come back.
  ASSERT_TRUE(r.load(900, cust, "J1", true));
  ASSERT_TRUE(r.split(d("300")));
  Decimal total;
  ASSERT_TRUE(r.saveLines(total));
  RetentionAssignment again;
  // With false the billing is an existing one, so its saved 300 is read back instead of the full
  // 600 being assigned.
  ASSERT_TRUE(again.load(900, cust, "J1", false));
  EXPECT_EQ(again.assigned(), d("300"));
  ASSERT_TRUE(again.clearAll());
  EXPECT_EQ(company.toBePosted(c), d("0"));
  // Releasing undoes the edits since loading. For a saved billing that means 50 and 150 again,
  // where a new billing would fall back to zero.
  ASSERT_TRUE(again.release());
  EXPECT_EQ(company.toBePosted(a), d("50"));
  EXPECT_EQ(company.toBePosted(c), d("150"));
}

TEST_F(RetentionTest, ACellIsHeldToWhatIsAvailable) {
  RetentionAssignment r;
  ASSERT_TRUE(r.load(900, cust, "J1", true));
  // Row 1 has 200 available, so 500 is cut to 200. An entry of -500 leaves 200 as well and never a
  // negative amount, while 75 lies within the limit and is taken as typed.
  ASSERT_TRUE(r.setRow(1, d("500")));
  EXPECT_EQ(company.toBePosted(b), d("200"));
  ASSERT_TRUE(r.setRow(1, d("-500")));
  EXPECT_EQ(company.toBePosted(b), d("200"));
  ASSERT_TRUE(r.setRow(1, d("75")));
  EXPECT_EQ(company.toBePosted(b), d("75"));
}

}  // namespace
}  // namespace invtest
