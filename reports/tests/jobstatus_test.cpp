// The job status report on a small company: billings, receipts applied per job, refunds
// counted once, voided and unposted receipts left out, change-order totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "reports/analysis/printarjobstatus.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

class JobStatus : public AnalysisCompany {
 protected:
  static void addJob(const std::string& id, Long customer, Long customer2 = 0, const std::string& name = "") {
    TestCompany::add(JCHEADER, [&] {
      JCH.JobID = id;
      JCH.JobName = name.empty() ? "Job " + id : name;
      JCH.CustomerID = customer;
      JCH.CustomerID2 = customer2;
      JCH.OriginalContract = 10000;
      JCH.CurrentContract = 12000;
      JCH.Active = 1;
    });
  }
  static void changeOrder(const std::string& job, const std::string& id, const char* status, int amount) {
    TestCompany::add(FILES::JCCOH, [&] {
      ::crv::JCCOH.JobID = job;
      ::crv::JCCOH.ChangeOrderID = id;
      ::crv::JCCOH.Status = status;
      ::crv::JCCOH.ApprovedAmt = amount;
      ::crv::JCCOH.OriginationDate = DATE(5, 1, 2026);
    });
  }
  Long jobFormat(const std::function<void()>& more = {}) {
    return addFormat("J", [&] {
      ARL.Report = "Job Status Report";
      ARL.DateFrom = today;
      ARL.TMBillings = ARL.ProgressBillings = ARL.TMReceipts = ARL.ProgressBillingReceipts = 1;
      ARL.ChangeOrders = 1;
      ARL.IncludeReconciledItems = 1;
      if (more) more();
    });
  }
};

TEST_F(JobStatus, BillingsReceiptsAndTheContractSummaryOfEachJob) {
  addCustomer(1, "Acme Builders");
  addCustomer(2, "Cedar Glass");
  addJob("J1", 1);
  addJob("J2", 9, 2);  // its second customer is the one in range
  changeOrder("J1", "CO1", "Approved", 500);
  changeOrder("J1", "CO2", "Pending", 300);
  changeOrder("J1", "CO3", "Rejected", 200);
  const Long a = addInvoice(1, today, "4000.00", [] { ARI.JobID = "J1"; ARI.Type = 2; ARI.Retention = 400; });
  const Long b = addInvoice(2, today, "1000.00", [] { ARI.JobID = "J2"; ARI.Type = 2; });
  // One receipt paying both jobs, with a refund: the refund counts once, with its own job.
  const Long r = addReceipt(1, today, "3100.00", [] {
    ARR.JobID = "J1";
    ARR.ProgressBillingReceipt = 1;
    ARR.CheckNumber = "777";
    ARR.DepositRef = "DEP1";
    ARR.RefundAmount = 100;
    ARR.RefundBatch = 12;
  });
  link(r, a, "2000.00", [] { ARIR.JobID = "J1"; });
  link(r, b, "1000.00", [] { ARIR.JobID = "J2"; });
  // Voided and unposted receipts never count.
  const Long v = addReceipt(1, today, "50.00", [] { ARR.VoidID = 8; ARR.ProgressBillingReceipt = 1; });
  link(v, a, "50.00", [] { ARIR.JobID = "J1"; });
  const Long u = addReceipt(1, today, "60.00", [] { ARR.Posted = 0; ARR.ProgressBillingReceipt = 1; });
  link(u, a, "60.00", [] { ARIR.JobID = "J1"; });

  const std::string text = runReport(jobFormat([] {
    ARL.SelectedCustomers = 1;
    ARL.CustomerFrom = 1;
    ARL.CustomerTo = 2;
  }), "AR Job Status Report.pdf", [] { PrintARJobStatus(); });
  EXPECT_NE(text.find("J1 - Job J1"), std::string::npos) << text;
  EXPECT_NE(text.find("J2 - Job J2"), std::string::npos) << "second customer in range";
  EXPECT_NE(text.find("Rcpt DEP1"), std::string::npos);
  EXPECT_NE(text.find("2,100.00"), std::string::npos) << "J1: 2000 applied and the 100 refund";
  EXPECT_EQ(text.find("1,100.00"), std::string::npos) << "the refund is not counted again under J2";
  EXPECT_EQ(text.find("2,150.00"), std::string::npos);
  EXPECT_EQ(text.find("2,160.00"), std::string::npos);
  EXPECT_NE(text.find("Remaining to be Paid:"), std::string::npos);
  EXPECT_NE(text.find("9,900.00"), std::string::npos) << "J1 remaining to be paid 12000 - 2100";
  EXPECT_NE(text.find("8,000.00"), std::string::npos) << "J1 remaining to be billed 12000 - 4000";
  EXPECT_NE(text.find("Customers: (1) Acme Builders to (2) Cedar Glass"), std::string::npos);
  // A summary line with nothing to show says 0.00; a receipt's date and check number stand apart.
  EXPECT_NE(text.find("Rejected COs: 0.00"), std::string::npos) << text;
  EXPECT_EQ(text.find("Rejected COs:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("6/15/2026 777\n"), std::string::npos) << text;
}

// A job's id and name print whole in the job's column when they fit, and a name too long for
// it ends in "…" (the page check on, so nothing runs past the column); it is never cut at a
// fixed length with nothing to say so. The export keeps the whole name.
TEST_F(JobStatus, AJobNameTooLongForItsColumnEndsInAnEllipsis) {
  addCustomer(1, "Acme Builders");
  addJob("25-108", 1, 0, "Pacific Crest 9th Floor Tenant Improvement Phase 2");
  addJob("J2", 1);
  addInvoice(1, today, "1000.00", [] { ARI.JobID = "25-108"; ARI.Type = 2; });
  addInvoice(1, today, "500.00", [] { ARI.JobID = "J2"; ARI.Type = 2; });
  const std::string text = runReport(jobFormat(), "AR Job Status Report.pdf", [] { PrintARJobStatus(); });
  EXPECT_NE(text.find("J2 - Job J2 1 Acme Builders"), std::string::npos) << "a name that fits prints whole\n" << text;
  const std::string whole = "25-108 - Pacific Crest 9th Floor Tenant Improvement Phase 2";
  const std::size_t at = text.find("25-108 - Pacific Crest 9th Floor");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string shown = text.substr(at, text.find('\n', at) - at);
  if (shown.rfind(whole, 0) != 0) {
    const std::string ellipsis = "\u2026";
    const std::size_t cut = shown.find(ellipsis);
    ASSERT_NE(cut, std::string::npos) << "cut with nothing to say so: " << shown;
    EXPECT_EQ(whole.rfind(shown.substr(0, cut), 0), 0u) << shown;
  }
  EXPECT_EQ(text.find("Tenant Improvement Phas\n"), std::string::npos) << text;
}

// Jobs run on down the pages, each kept whole: a job that does not fit in what is left of a
// page starts the next one. With "Start Each Job on a New Page" each job has a page of its own.
TEST_F(JobStatus, JobsShareThePagesEachWholeUnlessEveryJobAsksForItsOwnPage) {
  addCustomer(1, "Acme Builders");
  const int jobs = 7;
  for (int i = 1; i <= jobs; ++i) {
    const std::string id = std::string("J").append(std::to_string(i));
    addJob(id, 1);
    addInvoice(1, today, "1000.00", [&] {
      ARI.JobID = id;
      ARI.Type = 2;
    });
  }
  for (const Byte separate : {Byte(0), Byte(1)}) {
    SCOPED_TRACE(separate ? "a page per job" : "jobs share pages");
    const std::string text = runReport(jobFormat([separate] { ARL.SeparateByJob = separate; }),
                                       "AR Job Status Report.pdf", [] { PrintARJobStatus(); });
    std::vector<std::string> pages;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\f', at), text.size());
      if (end > at) pages.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    const auto count = [](const std::string& page, const std::string& what) {
      int n = 0;
      for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
      return n;
    };
    int printed = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const int heads = count(pages[p], " - Job J"), summaries = count(pages[p], "Outstanding Retention:");
      EXPECT_EQ(heads, summaries) << "page " << p + 1 << ": every job whole on it\n" << pages[p];
      EXPECT_GE(heads, 1) << "page " << p + 1 << " holds a job\n" << pages[p];
      if (separate) {
        EXPECT_EQ(heads, 1) << "page " << p + 1;
      }
      printed += heads;
    }
    EXPECT_EQ(printed, jobs);
    if (!separate) {
      EXPECT_LE(pages.size(), 3u) << "three jobs to a page";
    }
  }
}

}  // namespace
}  // namespace crv::ar
