// The draw phase status report from a format saved through its form: billing against cost
// phase by phase, costs by kind cut off at a date, job and grand totals, its export lines
// and its PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "draws/drawprocedures.h"
#include "draws/tests/draw_company.h"
#include "frame/reportrun.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

using drawtest::forgetHandedPdf;
using drawtest::handedPdf;
using drawtest::pdfText;

class PhaseStatus : public ::testing::Test {
 protected:
  drawtest::Company co;

  void SetUp() override {
    ar::installModuleReportRun();
    COMPANYNAME = "Test Contractors";
    co.addJob("J2", "Quay Warehouse");
    // Phase 1 of J1 is charged material and labor; some labor was posted after the cutoff.
    const Long phase1 = co.phase(1).RecordID;
    (void)co.addCostCode(phase1, "100", 'M', 400);
    const std::string labor = co.addCostCode(phase1, "200", 'L', 250);
    ledger(labor, DATE(3, 5, 2026), "D", 100);
    ledger(labor, DATE(3, 12, 2026), "D", 50);
    // A row of the ledger without a subsidiary code, after the cutoff: no job's cost.
    ledger("", DATE(3, 12, 2026), "D", 30);
  }
  void TearDown() override { preview::setReportRunServices({}); }
  static void ledger(const std::string& sub, Date d, const char* dc, int amount) {
    TestCompany::add(GLTRANS, [&] {
      GLT.SubsidiaryCode = sub;
      GLT.TransDate = d;
      GLT.DebitCredit = dc;
      GLT.Amount = amount;
    });
  }
  static std::vector<std::string> exportLines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= RECORDS(RXQUEUE); ++i) {
      GET(RXQUEUE, i);
      lines.push_back(RXQ.Line.clip());
    }
    return lines;
  }
};

TEST_F(PhaseStatus, AFormatSavedThroughItsFormPrintsCostsAgainstBillings) {
  Script s;
  s.expectWindow("Draw Phase Status Report")
      .press("?Print")
      .expectMessage("This report cannot be printed without first creating |a 'Report Format' with the desired "
                     "report limits.|Press the Insert button to create a report format.",
                     "No Report Format Selected", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Insert")
      .expectWindow("Adding a Phase Status Report  (New)")
      .expect("?SavePrint", PROP::Hide, true)
      .type("?ARL:ReportTitle", "Harbor costs")
      .check("?ARL:SelectedJobs")
      .type("?ARL:JobFrom", "harbor")
      .expectText("?ARL:JobFrom", "J1")
      .expectText("?ARL:JobTo", "J1")
      .check("?ARL:SelectedDates")
      .type("?ARL:DateTo", "3/10/2026")
      .press("?OK")
      .expectWindow("Draw Phase Status Report")
      .expectRows("?Browse:1", 1)
      .press("?Print")
      .expectWindow("Draw Phase Status Report")
      .press("?Close");
  UNIVERSALREPORT = 1;
  runWithScript(s, [] { draws::BrowsePhaseTotalLimits(); });
  UNIVERSALREPORT = 0;

  ARLIMITS_Rec f;
  ASSERT_TRUE(db::first(f, &ARLIMITS_Rec::KEYLIMITID, [](ARLIMITS_Rec&) {}, [](const ARLIMITS_Rec&) { return true; }));
  EXPECT_EQ(f.Report.clip(), "Phase Status Report");
  EXPECT_EQ(f.JobFrom.clip(), "J1");
  EXPECT_EQ(f.SortDetailByJob, 1);

  const std::vector<std::string> lines = exportLines();
  const std::vector<std::string> expected = {
      "Test Contractors",
      "Draw Phase Status Report",
      "",
      "\tPhase\tScheduled Value\tTotal Billed\t% Complete\tMaterial Costs\tLabor Costs\tSubcontract Costs\tOther "
      "Costs\tTotal Costs",
      "Job: J1  Harbor Office",
      // 250.00 of labor less the 50.00 posted after the cutoff; phase 2 is billed in full.
      "1\tSite work\t1,000.00\t0.00\t0.0%\t400.00\t200.00\t0.00\t0.00\t600.00",
      "\tTotals for Job J1\t1,000.00\t0.00\t0.0%\t400.00\t200.00\t0.00\t0.00\t600.00",
      "",
  };
  EXPECT_EQ(lines, expected);

  const std::string text = pdfText(handedPdf("Phase Status Report.pdf"));
  for (const char* t : {"Draw Phase Status Report", "Harbor Office", "Site work", "1,000.00", "600.00",
                        "Totals for Job J1", "Job J1 Only", "Includes Phases With No Costs",
                        "Fully-Billed Phases Excluded", "Harbor costs"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  EXPECT_EQ(text.find("Foundations"), std::string::npos);
  EXPECT_EQ(text.find("Grand Totals"), std::string::npos) << "one job in range";
}

TEST_F(PhaseStatus, TwoJobsInRangeGiveGrandTotalsEvenWhenOnlyOnePrints) {
  TestCompany::add(ARLIMITS, [] {
    ARL.Report = "Phase Status Report";
    ARL.ReportTitle = "All draw jobs";
    ARL.SortDetailByJob = 0;
    ARL.IncludeReconciledItems = 1;
  });
  ReportFilter = std::to_string(ARL.LimitID);
  UNIVERSALREPORT = 1;
  Script s;
  runWithScript(s, [] { draws::PrintPhaseTotals(); });
  UNIVERSALREPORT = 0;
  const std::vector<std::string> lines = exportLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "\tGrand Totals\t1,000.00\t0.00\t0.0%\t400.00\t250.00\t0.00\t0.00\t650.00");
  // Phase 2 has no cost and phases without costs are left out.
  for (const auto& l : lines) EXPECT_EQ(l.find("Foundations"), std::string::npos) << l;
}

// Costs cut off at a date are read from the ledger by the key the company's cost-code length
// builds: a length that cannot read a job's codes is said, and nothing is printed, rather than
// today's costs shown as the cutoff date's. Without a cutoff the ledger is not read and the
// report prints.
TEST_F(PhaseStatus, ACutoffTheCostCodeLengthCannotReadIsRefusedWithItsReason) {
  COSTCODELEN = 6;
  for (const Byte cutoff : {Byte(1), Byte(0)}) {
    SCOPED_TRACE(static_cast<int>(cutoff));
    co.exec("DELETE FROM \"ARLIMITS\"");
    TestCompany::add(ARLIMITS, [&] {
      ARL.Report = "Phase Status Report";
      ARL.ReportTitle = "Harbor costs";
      ARL.SortDetailByJob = 1;
      ARL.SelectedDates = cutoff;
      ARL.DateTo = DATE(3, 10, 2026);
    });
    forgetHandedPdf();
    FREE(RXQUEUE);
    Script s;
    s.expectWindow("Draw Phase Status Report").expectRows("?Browse:1", 1).press("?Print");
    if (cutoff)
      s.expectMessage("The cost code \"100M\" of job J1 does not fit the cost code length of 6 characters set for the "
                      "company: its cost type must follow the first 6 characters. Its costs cannot be matched to its "
                      "billing phases until the company's cost code length and the job's cost codes agree.||The "
                      "report has not been printed.",
                      "Cost Code Length", ICON::Exclamation)
          .answer(BUTTON::OK);
    s.expectWindow("Draw Phase Status Report").press("?Close");
    UNIVERSALREPORT = cutoff ? 0 : 1;
    runWithScript(s, [] { draws::BrowsePhaseTotalLimits(); });
    UNIVERSALREPORT = 0;
    if (cutoff) {
      EXPECT_EQ(RECORDS(RXQUEUE), 0);
      EXPECT_FALSE(std::filesystem::exists(handedPdf("Phase Status Report.pdf")));
    } else {
      EXPECT_TRUE(std::filesystem::exists(handedPdf("Phase Status Report.pdf")));
      const std::vector<std::string> lines = exportLines();
      EXPECT_NE(std::find(lines.begin(), lines.end(),
                          "1\tSite work\t1,000.00\t0.00\t0.0%\t400.00\t250.00\t0.00\t0.00\t650.00"),
                lines.end());
    }
  }
  COSTCODELEN = 3;
}

}  // namespace
