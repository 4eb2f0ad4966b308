// The pricing of one job-cost transaction by each billing method, the split of markup and the
// wording of per-transaction lines, against the rows of a real company.
#include <gtest/gtest.h>

#include "billing/pricing.h"
#include "billing/tests/billing_company.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"

namespace {

using namespace crv;
using namespace crv::billing;
using billtest::code14;

// The lookups and the charge-rate flags belong to the fixture, so all prices taken within one test
// share them, while the next test starts with new ones.
class Pricing : public ::testing::Test {
 protected:
  billtest::Company co;
  Lookups rows;
  ChargeRateFlags flags;

  // Reads a billing phase of J100 from the company. A function that returns a value cannot use
  // ASSERT, so a missing phase is recorded as a failure and the test goes on with the record as it
  // stands.
  static JCPHASE_Rec phase(Long number) {
    JCPHASE_Rec p;
    CLEAR(p);
    EXPECT_TRUE(db::first(p, &JCPHASE_Rec::KEYJOBPHASE,
                          [&](JCPHASE_Rec& k) {
                            k.JobID = "J100";
                            k.PhaseNumber = number;
                          },
                          [&](const JCPHASE_Rec& r) { return r.PhaseNumber == number; }));
    return p;
  }
  // Prices the transaction as it was stored: it is read back by its id, and the type and group are
  // taken from that row. The level defaults to 0, which the cases below expect to price like level
  // 1.
  Decimal price(Long id, Long phaseNo, Byte level = 0) {
    const GLTRANS_Rec g = co.transaction(id);
    return priceTransaction(g, phase(phaseNo), g.CodeTypeGroup.clip(), level, rows, flags);
  }
};

// Each row names the phase to price against, because the same transaction can be billable in one
// phase and worth 0.00 in another: 8 hours of labor give 480.00 in phase 1 and nothing in phase 2.
TEST_F(Pricing, EachMethodPricesItsTransaction) {
  struct Case {
    const char* code;
    char type;
    const char* journal;
    int qty, amount;
    const char* description;
    Long employee;
    const char* item;
    bool credit;
    Long phase;
    const char* billed;
  };
  // The expected amounts follow from the company's rates: 8 × 60 = 480 regular, 2 × 90 = 180
  // overtime, 3 × 150 = 450 for the excavator, 1,000 + 10 % = 1,100, 10 × 12.50 = 125 from the
  // price list, 4 × 25 = 100 and 5 × 2 + 40 = 50. Credits carry the same figure with the sign
  // turned.
  const Case cases[] = {
      {"0100", 'L', "P/R", 8, 320, "RH Framing", 7, "", false, 1, "480.00"},           // regular charge rate
      {"0100", 'L', "P/R", 2, 120, "OT Framing", 7, "", false, 1, "180.00"},           // overtime rate
      {"0100", 'L', "P/R", 2, 120, "OT and PT", 7, "", false, 1, "180.00"},            // OT wins over PT
      {"0100", 'L', "P/R", 2, 120, "PT Framing", 7, "", false, 1, "180.00"},           // no premium: overtime
      {"0100", 'L', "P/R", 2, 120, "Framing", 8, "", false, 1, "120.00"},              // no rates: at cost
      {"0100", 'L', "P/R", 2, 120, "Framing", 7, "", true, 1, "-120.00"},              // a reversal takes back
      {"0100", 'L', "P/R", 2, 120, "Framing", 8, "", true, 1, "-120.00"},              // ... at cost too
      {"0200", 'E', "E/C", 3, 300, "Use Log (EX1) dig", 7, "", false, 1, "450.00"},    // equipment charge rate
      {"0200", 'E', "E/C", 3, 300, "Use Log (EX1) dig", 7, "", true, 1, "-450.00"},    // equipment reversal
      {"0200", 'E', "E/C", 3, 300, "Use Log (NONE) dig", 7, "", false, 1, "300.00"},   // unknown: cost
      {"0300", 'S', "A/P", 0, 1000, "Roof", 0, "", false, 1, "1100.00"},                // cost plus 10 %
      {"0300", 'S', "A/P", 0, 1000, "Roof", 0, "", true, 1, "-1100.00"},                // credit negated
      {"0400", 'M', "INV", 10, 80, "Item: PIPE", 0, "PIPE", false, 2, "125.00"},        // price level 0 = 1
      {"0400", 'M', "INV", 10, 80, "Item: NONE", 0, "NONE", false, 2, "0.00"},          // no item: not billed
      {"0500", 'G', "G/J", 4, 50, "Cleanup", 0, "", false, 2, "100.00"},                // quantity × rate
      {"0600", 'B', "G/J", 5, 40, "Burden", 0, "", false, 2, "50.00"},                  // quantity × rate + cost
      {"0600", 'B', "G/J", 5, 40, "Burden", 0, "", true, 2, "-50.00"},
      {"0100", 'L', "P/R", 8, 320, "RH Framing", 7, "", false, 2, "0.00"},              // labor not billed there
  };
  for (const Case& c : cases) {
    const Long id = billtest::Company::addTransaction("J100", c.code, c.type, c.journal, c.qty, c.amount, c.description,
                                                      c.employee, c.item, c.credit);
    // Comparing text with two places also checks the sign and the rounding to cents. The
    // description and the credit mark in the message tell which row failed, and the rows after it
    // still run.
    EXPECT_EQ(price(id, c.phase).toString(2), c.billed) << c.description << (c.credit ? " (credit)" : "");
  }
  // The flags collect over all the calls: the last row bills no labor, yet the labor flag set by
  // earlier rows is still on.
  EXPECT_TRUE(flags.labor);
  EXPECT_TRUE(flags.equipment);
}

TEST_F(Pricing, ThePriceListUsesTheCustomersLevel) {
  const Long id = billtest::Company::addTransaction("J100", "0400", 'M', "INV", 3, 24, "Item: PIPE", 0, "PIPE");
  // Level 1 gives 3 × 12.50 = 37.50. A level without a price gives 0.00 and falls back neither to
  // level 1 nor to the cost of 24.00.
  EXPECT_EQ(price(id, 2, 1).toString(2), "37.50");
  EXPECT_EQ(price(id, 2, 2).toString(2), "0.00");  // no price on level 2
}

TEST_F(Pricing, MarkupGoesOnItsOwnLineExceptForChargeRatesAndThePriceList) {
  // The last two arguments are the billed amount and the cost. With the split switched on, the
  // line keeps the cost of 1,000 and the rest, 1,100 - 1,000 = 100, becomes the markup.
  const Split cost = splitAmount(true, 'S', 1, Decimal(1100), Decimal(1000));
  EXPECT_EQ(cost.line, Decimal(1000));
  EXPECT_EQ(cost.markup, Decimal(100));
  // The 45.00 between the list price of 125 and the cost of 80 stays inside the line, so the
  // customer is not shown a markup on a listed price. Labor at charge rates below is kept whole in
  // the same way.
  const Split list = splitAmount(true, 'M', 4, Decimal(125), Decimal(80));
  EXPECT_EQ(list.line, Decimal(125));
  EXPECT_TRUE(list.markup.isZero());
  const Split labor = splitAmount(true, 'L', 5, Decimal(480), Decimal(320));
  EXPECT_EQ(labor.line, Decimal(480));
  // The same figures as the first case with the split switched off: the full 1,100 stays on the
  // line.
  const Split off = splitAmount(false, 'S', 1, Decimal(1100), Decimal(1000));
  EXPECT_EQ(off.line, Decimal(1100));
  EXPECT_TRUE(off.markup.isZero());
}

TEST_F(Pricing, TransactionLinesAreWordedByTheirJournal) {
  const Long pr = billtest::Company::addTransaction("J100", "0100", 'L', "P/R", 2, 120, "OT Framing", 7);
  // The cost code is built in memory and not stored, since the wording needs no more of it than
  // its description.
  JCCOST_Rec cost;
  CLEAR(cost);
  cost.Description = "Framing labor";
  // The "OT" at the front of the transaction's description becomes "Overtime", and the employee's
  // name is shortened to an initial and the last name.
  EXPECT_EQ(lineDescription(co.transaction(pr), &cost, "Default", "Default", rows), "03/05/26; M. Lopez; Framing labor; Overtime");
  // The last text argument picks the layout of payroll lines. The job title layout still carries
  // the cost code's description, while the employee name layout below drops it.
  EXPECT_EQ(lineDescription(co.transaction(pr), &cost, "Default", "Date, Job Title, Reg/OT", rows),
            "03/05/26; Carpenter; Framing labor; Overtime");
  EXPECT_EQ(lineDescription(co.transaction(pr), &cost, "Default", "Date, Employee Name, Reg/OT", rows),
            "03/05/26; M. Lopez; Overtime");
  const Long ec = billtest::Company::addTransaction("J100", "0200", 'E', "E/C", 3, 300, "Use Log (EX1) dig", 7);
  // Without a cost code the line is made from the transaction alone. The equipment is found by the
  // code in brackets, so "(EX1)" turns into "Excavator".
  EXPECT_EQ(lineDescription(co.transaction(ec), nullptr, "Default", "Default", rows), "03/05/26; Equip: Excavator; Emp: M. Lopez");
  const Long gj = billtest::Company::addTransaction("J100", "0500", 'G', "G/J", 4, 50, "Site cleanup");
  EXPECT_EQ(lineDescription(co.transaction(gj), nullptr, "Default", "Default", rows), "03/05/26; Site cleanup");
}

TEST_F(Pricing, SubsidiaryCodesPadTheCodeToTenBeforeTheTypeSuffix) {
  // The result has 24 characters: the job padded to 10, then the 14 of the cost code, which are
  // the code padded to 10, the type letter and three blanks. A lost blank would shift every part
  // after it.
  EXPECT_EQ(subsidiaryCode("J100", code14("0100", 'L')), "J100      0100      L   ");
}

}  // namespace
