/*
 * Checks the arithmetic of an invoice's taxes, total, discount and rates, without opening a form.
 * The fixture first puts the value-added tax rate, states, local taxes and tax codes on file,
 * because a code's tax is worked out from those records. computeInvoiceTax writes the single taxes
 * into the invoice record it is given and returns their total. recomputeInvoice starts a step
 * earlier: it adds up the invoice's lines from the file and then fills in the tax and amount.
 */
#include "invoices/invoicetotals.h"

#include <gtest/gtest.h>

#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/testing/company.h"

namespace entrytest {
namespace {

using namespace crv;

class InvoiceTotals : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCompany::add(SYSTEMS, [] { SYS.VATaxPercent = 5; });
    for (const char* st : {"QC", "ON", "CO"}) {
      TestCompany::add(PRSTATE, [st] {
        PRS.StateID = st;
        PRS.SalesTaxRate = std::string(st) == "CO" ? 2.9 : 9.975;
      });
    }
    TestCompany::add(ARTITEM, [] { ART_local("DEN", 3.5); });
    TestCompany::add(ARTITEM, [] { ART_local("RTD", 1); });
    // The last figure is the sum of the code's rates: 9.975 + 5 = 14.975, and 2.9 + 3.5 + 1 = 7.4.
    // It would give 149.75 on 1,000 for Quebec, where 154.74 is expected, so the tax cannot come
    // from this total alone.
    addCode("GSTQC", "QC", true, {}, 14.975);
    addCode("GSTON", "ON", true, {}, 14.975);
    addCode("DENVER", "CO", false, {"DEN", "RTD"}, 7.4);
  }
  static void ART_local(const char* id, double rate) {
    ARTI.LocalID = id;
    ARTI.Description = std::string(id) + " local tax";
    ARTI.Rate = rate;
  }
  static void addCode(const char* code, const char* state, bool vat, std::initializer_list<const char*> locals,
                      double total) {
    TestCompany::add(ARTCODE, [&] {
      ART.TaxCode = code;
      ART.StateID = state;
      ART.VATax = vat ? 1 : 0;
      int i = 0;
      // The first local tax goes to Local1 and a later one to Local2, so a code can be given two
      // at most.
      for (const char* l : locals) (i++ == 0 ? ART.Local1 : ART.Local2) = l;
      ART.TaxRate = total;
    });
  }
  TestCompany company{"invoices"};
};

TEST_F(InvoiceTotals, TaxUnderACodeAndWithoutOne) {
  struct Case {
    const char* code;
    int taxable;
    double typedRate;
    const char* tax1;
    const char* local;   // Tax2
    const char* vat;
    const char* total;
    const char* codeAfter;
  };
  const Case cases[] = {
      // Quebec taxes the state on the subtotal plus the value-added tax; Ontario on the subtotal.
      {"GSTQC", 1000, 0, "104.74", "0.00", "50.00", "154.74", "GSTQC"},
      {"GSTON", 1000, 0, "99.75", "0.00", "50.00", "149.75", "GSTON"},
      {"DENVER", 1000, 0, "29.00", "35.00", "0.00", "74.00", "DENVER"},
      // Nothing taxable: no value-added tax either, so the total is the sum of what is kept.
      {"GSTQC", 0, 0, "0.00", "0.00", "0.00", "0.00", "GSTQC"},
      {"", 250, 8, "20.00", "0.00", "0.00", "20.00", ""},
      {"NOSUCH", 250, 8, "20.00", "0.00", "0.00", "20.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ARINVB_Rec inv{};
    inv.TaxCode = c.code;
    // Has to be overwritten in every case, also where the code has no value-added tax or there is
    // no code; otherwise 77 would end up in the total.
    inv.VATaxAmount = 77;  // left from an earlier code
    const ar::InvoiceTax t = ar::computeInvoiceTax(inv, Decimal(c.taxable), c.typedRate);
    EXPECT_EQ(Decimal(inv.Tax1).toString(2), c.tax1);
    EXPECT_EQ(Decimal(inv.Tax2).toString(2), c.local);
    EXPECT_EQ(Decimal(inv.VATaxAmount).toString(2), c.vat);
    EXPECT_EQ(t.totalTax.toString(2), c.total);
    // Works the total out again from the record alone, so the taxes stored there must add up to
    // what was returned.
    EXPECT_EQ(ar::totalTaxOf(inv).toString(2), c.total);
    EXPECT_EQ(inv.TaxCode.clip(), c.codeAfter);
  }
}

// Lines come to 1,100, of which 1,000 is taxable, and Ontario's tax on that is 149.75. With 12
// freight and 3.50 charges the amount is 1,265.25. The retention of 50 leaves Amount alone and
// lowers only the result of computeInvoiceTotals, to 1,215.25.
TEST_F(InvoiceTotals, TheAmountIsLinesTaxFreightAndChargesAndMatchesWhatIsPrinted) {
  TestCompany::add(ARINVB, [] { ARIB.TaxCode = "GSTON"; });
  const Long id = ARIB.InvoiceID;
  for (int amount : {600, 400, 100}) {
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = id;
      ARDB.Amount = amount;
      ARDB.Taxable = amount != 100 ? 1 : 0;
    });
  }
  // A separate record tied to the stored invoice by its number alone, which is how
  // recomputeInvoice finds the lines.
  ARINVB_Rec inv{};
  inv.InvoiceID = id;
  inv.TaxCode = "GSTON";
  inv.Freight = 12;
  inv.MiscCharge = Decimal::fromText("3.5");
  inv.Retention = 50;
  const ar::InvoiceLineSums sums = ar::recomputeInvoice(inv);
  EXPECT_EQ(sums.lines, 3);
  EXPECT_EQ(sums.taxable.toString(2), "1000.00");
  EXPECT_EQ(Decimal(inv.PreTaxAmount).toString(2), "1100.00");
  EXPECT_EQ(Decimal(inv.Amount).toString(2), "1265.25");
  EXPECT_EQ(Decimal(inv.Amount), Decimal(inv.PreTaxAmount) + ar::totalTaxOf(inv) + Decimal(inv.Freight) +
                                     Decimal(inv.MiscCharge));
  EXPECT_EQ(ar::computeInvoiceTotals(inv, ar::totalTaxOf(inv)).toString(2), "1215.25");
}

// The second argument comes off before the discount: 10% of 1,100 - 100 is 100.00. A rate is
// rounded to four decimals, and a base of zero gives 0 instead of a division.
TEST(InvoiceMoney, DiscountAndRates) {
  ARINVB_Rec inv{};
  inv.Amount = 1100;
  inv.DiscountRate = 10;
  EXPECT_EQ(ar::discountFor(inv, Decimal(100)).toString(2), "100.00");
  EXPECT_NEAR(ar::rateOf(Decimal(100), Decimal(1100)), 9.0909, 1e-9);
  EXPECT_EQ(ar::rateOf(Decimal(5), Decimal(0)), 0);
  EXPECT_EQ(ar::percentOf(Decimal::fromText("0.05"), 50).toString(2), "0.03");  // half away from zero
}

}  // namespace
}  // namespace entrytest
