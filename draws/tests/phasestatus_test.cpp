// The draw phase status report from a format saved through its form: billing against cost
// phase by phase, costs by kind cut off at a date, job and grand totals, its export lines
// and its PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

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
    cost("J1100M", "100", "M", 400, "SUB-100");
    cost("J1200L", "200", "L", 250, "SUB-200");
    for (const char* code : {"100", "200"})
      TestCompany::add(JCBILLCODE, [&] {
        JCB.JCPRecordID = phase1;
        JCB.JobID = "J1";
        JCB.CostCode = code;
      });
    ledger("SUB-200", DATE(3, 5, 2026), "D", 100);
    ledger("SUB-200", DATE(3, 12, 2026), "D", 50);
  }
  void TearDown() override { preview::setReportRunServices({}); }
  static void cost(const char* id, const char* code, const char* type, int amount, const char* sub) {
    TestCompany::add(JCCOST, [&] {
      JCC.RecordID = id;
      JCC.JobID = "J1";
      JCC.CostCode = code;
      JCC.CostType = type;
      JCC.CostToDate = amount;
      JCC.SubsidiaryCode = sub;
    });
  }
  static void ledger(const char* sub, Date d, const char* dc, int amount) {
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

  const std::string text = pdfText(mapPath(DATAPATH.clip() + "/Phase Status Report.pdf"));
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

}  // namespace
