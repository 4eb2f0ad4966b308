// The unit-price prints, run silently to their PDFs and read back as text: the statement of
// work done to the customer, and the subcontract voucher whose amount due is this billing's
// amount less its own retention.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/tests/billing_company.h"
#include "frame/reportrun.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

class UnitPricePrints : public ::testing::Test {
 protected:
  billtest::Company co;

  void SetUp() override {
    ar::installModuleReportRun();
    // This billing bills 20 units of the concrete on top of 10 billed before.
    ASSERT_TRUE(db::updateEach(&JCPHASE_Rec::KEYJOBPHASE, [](JCPHASE_Rec& k) { k.JobID = "U200"; },
                               [](const JCPHASE_Rec& p) { return p.JobID.clip() == "U200"; },
                               [](JCPHASE_Rec& p) {
                                 if (p.PhaseNumber != 1) return false;
                                 p.PriorQuantity = 10;
                                 p.PriorBilled = 500;
                                 p.CurrentQuantity = 20;
                                 p.CurrentBilled = 1000;
                                 return true;
                               }));
    ReportFilter = "U200";
  }
  std::string print(void (*report)(), const char* file) {
    UNIVERSALREPORT = 1;
    Script s;
    runWithScript(s, [&] { report(); });
    UNIVERSALREPORT = 0;
    const std::string pdf = co.base().dir() + "/ABC/" + file;
    const std::string txt = co.base().dir() + "/out.txt";
    if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
    std::FILE* f = std::fopen(txt.c_str(), "rb");
    std::string out;
    char buf[4096];
    for (std::size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    if (f) std::fclose(f);
    return out;
  }
};

TEST_F(UnitPricePrints, TheStatementListsThePhasesWithTheirFiguresToTheCustomer) {
  billing::UnitPrice.datePrepared = DATE(3, 15, 2026);
  const std::string text = print(billing::PrintUPBilling, "Statement of Work Done.pdf");
  ASSERT_FALSE(text.empty());
  for (const char* want : {"Statement of Work Done to Date", "Harbor Developments", "U200 - Bridge Deck", "Concrete",
                           "Rebar", "1,000.00", "1,500.00", "70.00", "7,500.00"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST_F(UnitPricePrints, TheVoucherDueIsThisBillingLessItsOwnRetention) {
  const std::string text = print(billing::PrintUPSubVoucher, "Subcontract Payment Voucher.pdf");
  ASSERT_FALSE(text.empty());
  // To date 30 units at 50.00: 1,500.00 less the vendor's 10 % (150.00) is 1,350.00; paid before
  // 500.00 less its 50.00 retention; due 900.00 = 1,000.00 this billing less its 100.00.
  for (const char* want : {"SUBCONTRACT PAYMENT VOUCHER", "River Concrete", "12 Quarry Road", "Riverton, OR 97001",
                           "1,500.00", "150.00", "1,350.00", "450.00", "900.00", "Amount Due This Estimate"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("Rebar"), std::string::npos);  // not the subcontractor's phase
}

}  // namespace
