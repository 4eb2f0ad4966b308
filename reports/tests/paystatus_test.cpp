// The pay-status fill: asked only when an invoice has no pay status, then every invoice
// gets the status of the shared settled rule, all at once or not at all.
#include <gtest/gtest.h>

#include <string>

#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/ui/script.h"
#include "reports/analysis/fillpaystatusflag.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;
using namespace crv::ui;

class PayStatusFill : public AnalysisCompany {
 protected:
  void SetUp() override {
    AnalysisCompany::SetUp();
    GNAME = "Corvane";
    ARL.Report = "Aging Report";
    addCustomer(1, "Acme Builders");
    // Blank, but settled with a discount.
    addInvoice(1, today, "100.00", [] {
      ARI.InvoiceNo = "BLANK";
      ARI.PayStatusFlag = "";
      ARI.AmountReconciled = 95;
      ARI.DiscountReconciled = 5;
    });
    // Marked open though settled; marked paid though its retention is still held; and an
    // open one whose discount is not yet taken.
    addInvoice(1, today, "50.00", [] { ARI.InvoiceNo = "WRONGOPEN"; ARI.AmountReconciled = 50; });
    addInvoice(1, today, "80.00", [] {
      ARI.InvoiceNo = "HELD";
      ARI.PayStatusFlag = "P";
      ARI.Retention = 8;
      ARI.AmountReconciled = 72;
    });
    addInvoice(1, today, "60.00", [] { ARI.InvoiceNo = "OPEN"; ARI.Discount = 3; ARI.AmountReconciled = 10; });
    // Marked paid though received beyond its amount: its open amount, a credit, is not 0.
    addInvoice(1, today, "70.12", [] {
      ARI.InvoiceNo = "OVERPAID";
      ARI.PayStatusFlag = "P";
      ARI.AmountReconciled = 100;
    });
  }
  std::string flags() {
    std::string out;
    for (const char* no : {"BLANK", "WRONGOPEN", "HELD", "OPEN", "OVERPAID"})
      out += company.count("ARINV", std::string("\"InvoiceNo\" = '") + no + "' AND \"PayStatusFlag\" = 'P'") ? "P" : "O";
    return out;
  }
  static constexpr const char* kQuestion =
      "Corvane has determined that your Accounts Receivable Invoice file needs to be sorted.  Choose 'Proceed' if you "
      "want your file to sort at this time.  The Aging Report cannot print until this process is complete.";
};

TEST_F(PayStatusFill, ProceedGivesEveryInvoiceTheStatusOfTheSettledRule) {
  Script s;
  s.expectMessage(kQuestion, "Proceed with Invoice File Sort?", ICON::Question).answer("&Proceed");
  runWithScript(s, [] { FillPayStatusFlag(); });
  EXPECT_EQ(flags(), "PPOOO");
  EXPECT_EQ(company.count("ARINV", "\"PayStatusFlag\" = ''"), 0);
}

TEST_F(PayStatusFill, QuitAnywayOrCancelLeavesEveryFlagAsItWas) {
  const std::string before = flags();
  Script s;
  s.expectMessage(kQuestion).answer("&Proceed")
      .expectWindow("Sorting Files")
      .press("?PROGRESS:CANCEL")
      .expectMessage("Sorting process not complete.  Quit Anyway?", "Confirm Quit", ICON::Exclamation)
      .answer(BUTTON::Yes);
  runWithScript(s, [] { FillPayStatusFlag(); });
  EXPECT_EQ(flags(), before);
  EXPECT_EQ(company.count("ARINV", "\"PayStatusFlag\" = ''"), 1) << "no half fill";

  Script c;
  c.expectMessage(kQuestion).answer("Cancel");
  runWithScript(c, [] { FillPayStatusFlag(); });
  EXPECT_EQ(company.count("ARINV", "\"PayStatusFlag\" = ''"), 1);
}

TEST_F(PayStatusFill, NoBlankStatusAsksNothing) {
  company.exec("UPDATE \"ARINV\" SET \"PayStatusFlag\" = 'O' WHERE \"PayStatusFlag\" = ''");
  Script s;  // no question, no window
  runWithScript(s, [] { FillPayStatusFlag(); });
  EXPECT_EQ(flags(), "OOPOP");
}

}  // namespace
}  // namespace crv::ar
