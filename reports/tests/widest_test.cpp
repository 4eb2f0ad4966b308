// The money columns of the receivables reports at the widest amounts a firm's documents hold
// (99,999,999.99 owed, the same unapplied as a credit): every figure, and every customer and
// grand total of them, prints whole. The page check, on for every run here, fails a figure
// clipped at its column's edge; the text read back from the PDF shows no figure short of its
// leading digits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "reports/analysis/printaraging.h"
#include "reports/analysis/printarjobstatus.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

class WidestAmounts : public AnalysisCompany {};

// Every "999,999.99" of the text stands in a whole "99,999,999.99"; answers the count.
int wholeFigures(const std::string& text, std::string& cut) {
  int whole = 0;
  for (std::size_t at = text.find("999,999.99"); at != std::string::npos; at = text.find("999,999.99", at + 1)) {
    // "99," before it, and no digit or separator before that.
    const bool intact = at >= 4 && text.compare(at - 3, 3, "99,") == 0 &&
                        std::string_view("0123456789,.").find(text[at - 4]) == std::string_view::npos;
    if (intact) ++whole;
    else cut += text.substr(at >= 8 ? at - 8 : 0, 18) + "|";
  }
  return whole;
}

TEST_F(WidestAmounts, EveryReportsMoneyColumnsHoldTheWidestAmountsWhole) {
  addCustomer(1, "Acme Builders");
  addInvoice(1, today - 45, "99999999.99");
  addInvoice(1, today - 100, "99999999.99", [] { ARI.Retention = Decimal::fromText("99999999.99"); });
  addCustomer(2, "Cedar Glass");
  addReceipt(2, today - 5, "99999999.99");
  // A job billed its whole contract, current: in the aging it offsets the credit above.
  addCustomer(3, "Harbor Office Partners");
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J1";
    JCH.JobName = "Harbor Office";
    JCH.CustomerID = 3;
    JCH.OriginalContract = JCH.CurrentContract = Decimal::fromText("99999999.99");
    JCH.Active = 1;
  });
  addInvoice(3, today, "99999999.99", [this] {
    ARI.JobID = "J1";
    ARI.Type = 2;
    ARI.InvoiceDate = today;
  });
  struct Case {
    const char* name;
    const char* type;
    std::function<void()> fill;
    const char* pdf;
    void (*report)();
    int atLeast;  // whole figures the text must show
  };
  const auto all = [] {
    ARL.ReportFormat = "D";
    ARL.PrintOrder = "I";
    ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
    ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  };
  const Case cases[] = {
      {"aging", "A", [&] { all(); ARL.SortDetailByJob = 1; }, "Aging Report.pdf", PrintARAging, 6},
      {"open as of", "O", [&] { all(); ARL.Report = "As Of Invoice Analysis"; ARL.HistoricalFP = 100; },
       "Aging Report.pdf", PrintAROpenAsOf, 6},
      {"history", "H", all, "History Report.pdf", PrintARHistory, 6},
      {"job status", "J",
       [this] {
         ARL.Report = "Job Status Report";
         ARL.DateFrom = today;
         ARL.TMBillings = ARL.ProgressBillings = ARL.TMReceipts = ARL.ProgressBillingReceipts = 1;
         ARL.ChangeOrders = 1;
         ARL.IncludeReconciledItems = 1;
       },
       "AR Job Status Report.pdf", PrintARJobStatus, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = runReport(addFormat(c.type, c.fill), c.pdf, c.report);
    ASSERT_FALSE(text.empty());
    std::string cut;
    EXPECT_GE(wholeFigures(text, cut), c.atLeast) << text;
    EXPECT_EQ(cut, "") << "figures short of their leading digits\n" << text;
  }
}

}  // namespace
}  // namespace crv::ar
