// The printed draw application of a job whose first application is posted: printed from
// the draw request form, previewed and made a PDF (its text read back with pdftotext), and
// its workbook copy read back cell by cell -- a 40-line schedule over two continuation
// sheets, a schedule longer than the template's six pages, the quantity layout -- and the
// designer cover and continuation sheets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "draws/drawsheet.h"
#include "draws/drawwork.h"
#include "draws/tests/draw_company.h"
#include "draws/tests/draw_pages.h"
#include "platform/report/layout.h"
#include "platform/report/pagecheck.h"
#include "platform/report/render.h"
#include "draws/tests/draw_texts.h"
#include "frame/pdf/displaystrings.h"
#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/components/spreadsheet/workbook.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crv::spreadsheet::Workbook;
namespace fs = std::filesystem;

using drawtest::forgetHandedPdf;
using drawtest::handedPdf;
using drawtest::pdfText;

// What a phase of the test schedule holds: phase n is worth 100 × n; the odd ones have half
// of it billed this period with 5 % retained.
struct Phase {
  Decimal contract, prior, current, retainage;
};
Phase phaseOf(int n) {
  if (n == 1) return {Decimal(1000), Decimal(0), Decimal(1000), Decimal(50)};
  if (n == 2) return {Decimal(2000), Decimal(2000), Decimal(0), Decimal(100)};
  const Decimal c = Decimal(100 * n);
  const Decimal cur = n % 2 ? c / Decimal(2) : Decimal(0);
  return {c, Decimal(0), cur, (cur * Decimal(5) / Decimal(100)).rounded(2)};
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DrawPrinting : public ::testing::Test {
 protected:
  drawtest::Company co;
  std::string oldPath = PATH();

  void SetUp() override {
    // The templates beside the program: here the company's folder is the current one.
    ASSERT_TRUE(SETPATH(co.dir()));
    ASSERT_TRUE(draws::writeDrawTemplates(co.dir()));
    fs::create_directories(co.dir() + "/temp");
    GLO.TEMPPATH = co.dir() + "/temp";
    COMPANYNAME = "Test Contractors";
    GNAME = "Corvane AR";
    abc::ClearOfferedDocuments();
    ar::installModuleReportRun();
  }
  void TearDown() override {
    SETPATH(oldPath);
    UNIVERSALREPORT = 0;
    draws::setDrawDesignerObserver({});
    preview::setReportRunServices({});
  }

  // Phases 3 to n of job J1 and the current figures of phase 1: application 1 (phase 2)
  // is posted; application 2 bills the rest.
  void schedule(int n) {
    co.setPhase(1, [](JCPHASE_Rec& p) {
      p.CurrentBilled = 1000;
      p.CurrentRetainage = 50;
    });
    for (int i = 3; i <= n; ++i) {
      const Phase f = phaseOf(i);
      TestCompany::add(JCPHASE, [&] {
        JCP.JobID = "J1";
        JCP.PhaseNumber = i;
        JCP.ShortPhaseNumber = i;
        JCP.SortID = i;
        JCP.Description = "Phase " + std::to_string(i);
        JCP.ContractAmount = f.contract;
        JCP.OriginalContractAmount = f.contract;
        JCP.CurrentBilled = f.current;
        JCP.CurrentRetainage = f.retainage;
        JCP.AIARetainage = 5;
        JCP.EstimatedQuantity = i;
        JCP.UnitName = "EA";
      });
    }
  }

  // Print Application on the draw request form of J1; `inPreview` drives the preview.
  void printFromForm(const std::function<void(Script&)>& inPreview) {
    Script s;
    s.expectWindow("Contractor Draw Request  (Harbor Office)").press("?PrintApp");
    inPreview(s);
    s.expectWindow("Contractor Draw Request  (Harbor Office)").press("?Cancel");
    GLOBALREQUEST = ChangeRecord;
    JCH = co.job();
    runWithScript(s, [] { crv::draws::UpdateAIA(); });
  }

  std::string printedPdf() {
    UNIVERSALREPORT = 1;
    printFromForm([](Script&) {});
    UNIVERSALREPORT = 0;
    return pdfText(handedPdf("Draw Application.pdf"));
  }

  // The standard form layout of J1's application as the draw request form prepares it.
  std::string printStandardForm() {
    JCH = co.job();
    Long billing = 0;
    EXPECT_TRUE(draws::buildDrawFigures(JCH, DATE(3, 31, 2026), draws::HistoryUse::Print, billing));
    draws::DRAW.BlankForm = 0;
    UNIVERSALREPORT = 1;
    Script s;
    runWithScript(s, [] { draws::PrintAIADrawFillIn(); });
    UNIVERSALREPORT = 0;
    return pdfText(handedPdf("Draw Application.pdf"));
  }

  std::string workbookPath() const { return co.dir() + "/temp/Job J1 Draw 2.xlsx"; }

  // A designer cover of the draw's job (of every job without the filter): its name, its owner
  // and the payment due; the form's file.
  std::string saveCoverForm(const std::string& filter = "CLIP(JCH:JobID) = CLIP(JobFilter)") {
    designer::FormFile form;
    form.reportType = "PrintAIACoverFM";
    form.reportName = "Draw cover";
    form.filter = filter;
    designer::FormBand detail;
    detail.kind = designer::BandKind::Detail;
    detail.height = 600;
    designer::FormObject o;
    o.kind = designer::ObjectKind::Field;
    o.expression = "JCH:JobName";
    o.at = {0, 0, 3000, 200};
    detail.objects.push_back(o);
    o.expression = "ARC:CustomerName";
    o.at = {0, 200, 3000, 200};
    detail.objects.push_back(o);
    o.expression = "FORMAT(LessPreviousCertificates, '@n-15.2')";
    o.at = {0, 400, 3000, 200};
    detail.objects.push_back(o);
    form.bands.push_back(detail);
    const std::string file = co.dir() + "/cover.frm";
    EXPECT_TRUE(form.save(file));
    return file;
  }
};

// The workbook as a spreadsheet program reads it: converted to PDF by LibreOffice where it is
// installed. Where it is not, the step is left out, and the test says so.
void convertToPdf(const std::string& workbook) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    std::cout << "[ NOTE     ] LibreOffice is not installed here: the conversion of the workbook to PDF is left "
                 "out; the workbook was checked cell by cell only.\n";
    ::testing::Test::RecordProperty("workbook_pdf_conversion", "left out: LibreOffice not installed");
    return;
  }
  const std::string out = fs::path(workbook).parent_path().string();
  const std::string cmd = "soffice --headless --convert-to pdf --outdir '" + out + "' '" + workbook + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string text = pdfText(out + "/" + fs::path(workbook).stem().string() + ".pdf");
  EXPECT_NE(text.find("Grand Total"), std::string::npos) << text;
  EXPECT_NE(text.find("Harbor Developments"), std::string::npos) << text;
}

std::string money(const Decimal& d) { return d.toString(2); }
std::string cellText(const Workbook& wb, int sheet, const std::string& ref) {
  auto c = wb.cell(sheet, ref);
  return c ? c->value : std::string("<empty>");
}
std::string numberOf(const Workbook& wb, int sheet, const std::string& ref) {
  auto c = wb.cell(sheet, ref);
  if (!c) return "<empty>";
  if (c->text) return "<text " + c->value + ">";
  return Decimal::fromText(c->value).toString(2);
}

TEST_F(DrawPrinting, TheApplicationPrintsItsCoverAndScheduleAndTheWorkbookHoldsItCellByCell) {
  schedule(40);
  co.setJob([](JCHEADER_Rec& j) {
    j.AIAPrintArchitect = 0;
    j.ArchitectName = "Lund Architects";
    j.ArchitectJobNo = "LA-77";
    j.BuildingDescription = "Harbor office building";
    j.DistOwner = 1;
    j.DistOther1 = 1;
    j.DistOther1Desc = "Lender";
    j.AIAState = "Oregon";
  });

  // Previewed, and the spreadsheet button hands this run's workbook to the browser.
  GLO.PRINTPREVIEW = 1;
  printFromForm([](Script& s) { s.expectWindow("Print Preview").expect("?Export", PROP::Text, "Create Spreadsheet").press("?Export"); });
  ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
  EXPECT_EQ(abc::OfferedDocuments()[0], fs::canonical(workbookPath()).string());

  Decimal contract, toDate, retained, balance;
  for (int i = 1; i <= 40; ++i) {
    const Phase f = phaseOf(i);
    contract += f.contract;
    toDate += f.prior + f.current;
    retained += f.retainage;
  }
  balance = contract - toDate;

  Workbook wb;
  std::string error;
  ASSERT_TRUE(wb.load(workbookPath(), &error)) << error;
  ASSERT_EQ(wb.sheetCount(), 7);
  EXPECT_EQ(wb.sheetName(1), "Application");
  for (int s = 2; s <= 7; ++s) EXPECT_EQ(wb.sheetName(s), "Continuation " + std::to_string(s - 1));
  // The cover sheet: figures as numbers, zero included.
  EXPECT_EQ(cellText(wb, 1, "B3"), "Harbor Developments");
  EXPECT_EQ(cellText(wb, 1, "B8"), "Test Contractors");
  EXPECT_EQ(cellText(wb, 1, "A12"), "Contract For: Harbor office building");
  EXPECT_EQ(cellText(wb, 1, "F3"), "Harbor Office");
  EXPECT_EQ(cellText(wb, 1, "F8"), "Lund Architects");
  EXPECT_EQ(cellText(wb, 1, "M5"), "2");
  EXPECT_EQ(cellText(wb, 1, "Q3"), "03/31/26");
  EXPECT_EQ(cellText(wb, 1, "R5"), "LA-77");
  EXPECT_EQ(cellText(wb, 1, "O7"), "X");
  EXPECT_EQ(cellText(wb, 1, "O9"), "<empty>");
  EXPECT_EQ(cellText(wb, 1, "S7"), "X");
  EXPECT_EQ(cellText(wb, 1, "T7"), "Lender");
  EXPECT_EQ(wb.borders(1, "S7").left, "thin");
  EXPECT_EQ(wb.borders(1, "S7").bottom, "thin");
  EXPECT_EQ(numberOf(wb, 1, "H16"), money(contract));
  EXPECT_EQ(numberOf(wb, 1, "H17"), "0.00");
  EXPECT_EQ(numberOf(wb, 1, "H19"), money(toDate));
  EXPECT_EQ(numberOf(wb, 1, "G23"), money(retained));
  EXPECT_EQ(numberOf(wb, 1, "H25"), "1900.00");
  EXPECT_EQ(cellText(wb, 1, "O22"), "Oregon");
  EXPECT_EQ(cellText(wb, 1, "O1"), "Page 1 of 3");

  // Every line, 25 to a sheet.
  for (int i = 1; i <= 40; ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const Phase f = phaseOf(i);
    const int sheet = 2 + (i - 1) / 25;
    const std::string row = std::to_string(11 + (i - 1) % 25);
    const Decimal done = f.prior + f.current;
    EXPECT_EQ(cellText(wb, sheet, "A" + row), std::to_string(i));
    EXPECT_TRUE(wb.cell(sheet, "A" + row)->text) << "the item number is text";
    EXPECT_EQ(cellText(wb, sheet, "B" + row), i == 1 ? "Site work" : i == 2 ? "Foundations" : "Phase " + std::to_string(i));
    EXPECT_EQ(numberOf(wb, sheet, "C" + row), money(f.contract));
    EXPECT_EQ(numberOf(wb, sheet, "E" + row), f.prior.isZero() ? "<empty>" : money(f.prior));
    EXPECT_EQ(numberOf(wb, sheet, "F" + row), f.current.isZero() ? "<empty>" : money(f.current));
    EXPECT_EQ(numberOf(wb, sheet, "G" + row), "<empty>");
    EXPECT_EQ(numberOf(wb, sheet, "H" + row), done.isZero() ? "<empty>" : money(done));
    const std::string pct = done.isZero() ? "<empty>" : CLIP(LEFT(FORMAT(done * Decimal(100) / f.contract, "@n6~%~")));
    EXPECT_EQ(cellText(wb, sheet, "I" + row), pct);
    EXPECT_EQ(numberOf(wb, sheet, "J" + row), (f.contract - done).isZero() ? "<empty>" : money(f.contract - done));
    EXPECT_EQ(numberOf(wb, sheet, "K" + row), f.retainage.isZero() ? "<empty>" : money(f.retainage));
    EXPECT_EQ(cellText(wb, sheet, "L" + row), "<empty>") << "no extra columns";
  }
  EXPECT_EQ(cellText(wb, 3, "A26"), "<empty>") << "nothing after the last line";
  // The grand total in row 36 of the sheet of the position after the last line.
  EXPECT_EQ(cellText(wb, 3, "B36"), "Grand Total");
  EXPECT_EQ(numberOf(wb, 3, "C36"), money(contract));
  EXPECT_EQ(numberOf(wb, 3, "H36"), money(toDate));
  EXPECT_EQ(numberOf(wb, 3, "J36"), money(balance));
  EXPECT_EQ(numberOf(wb, 3, "K36"), money(retained));
  EXPECT_EQ(cellText(wb, 2, "B36"), "<empty>");
  // The headings of every continuation sheet and the page labels.
  for (int s = 2; s <= 3; ++s) {
    EXPECT_EQ(cellText(wb, s, "B2"), "Harbor Developments");
    EXPECT_EQ(cellText(wb, s, "D2"), "Test Contractors");
    EXPECT_EQ(cellText(wb, s, "K2"), "2");
    EXPECT_EQ(cellText(wb, s, "K4"), "03/31/26");
    EXPECT_EQ(cellText(wb, s, "K1"), "Page " + std::to_string(s) + " of 3");
    EXPECT_EQ(wb.borders(s, "C10").bottom, "thin") << "the template's own rules stay";
  }
  for (int s = 4; s <= 7; ++s) EXPECT_EQ(wb.usedRows(s), 0) << "sheet " << s << " is emptied";
  EXPECT_EQ(wb.activeSheet(), 1);
  EXPECT_EQ(wb.activeCell(1), "A1");
  convertToPdf(workbookPath());

  // The PDF of the same application.
  const std::string text = printedPdf();
  ASSERT_FALSE(text.empty());
  for (const char* expected :
       {"Application For Payment", "Page 1 of", "To Owner:", "Harbor Developments", "From Contractor:",
        "Test Contractors", "Via Architect:", "Lund Architects", "1. Original Contract Amount:",
        "7. Less Previous Applications:", "Application for Payment - Continuation Sheet", "Page 2 of 3",
        "Page 3 of 3", "Site work", "Foundations", "Phase 40", "Grand Total", "Description of Work"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 3000);
  for (const Decimal& figure : {contract, Decimal(1900), toDate})
    EXPECT_NE(text.find(CLIP(LEFT(FORMAT(figure, "@n-15.2")))), std::string::npos) << figure.toString(2);
}

TEST_F(DrawPrinting, ASchedulePastTheTemplatesPagesGoesOnToFurtherSheets) {
  schedule(160);
  JCHEADER_Rec job = co.job();
  Long billing = 0;
  ASSERT_TRUE(draws::buildDrawFigures(job, DATE(3, 31, 2026), draws::HistoryUse::Print, billing));
  JCH = job;
  draws::DRAW.BlankForm = 0;
  UNIVERSALREPORT = 1;
  Script s;
  runWithScript(s, [] { draws::PrintAIADraw(); });
  UNIVERSALREPORT = 0;

  Workbook wb;
  ASSERT_TRUE(wb.load(workbookPath()));
  ASSERT_EQ(wb.sheetCount(), 8);
  EXPECT_EQ(wb.sheetName(8), "Continuation 7");
  EXPECT_EQ(cellText(wb, 7, "B35"), "Phase 150");
  EXPECT_EQ(cellText(wb, 8, "B11"), "Phase 151");
  EXPECT_EQ(cellText(wb, 8, "B20"), "Phase 160");
  EXPECT_EQ(cellText(wb, 8, "B36"), "Grand Total");
  EXPECT_EQ(cellText(wb, 8, "B2"), "Harbor Developments") << "the added sheet has its heading";
  EXPECT_EQ(cellText(wb, 8, "B9"), "DESCRIPTION OF WORK") << "copied from the template's page";
  EXPECT_EQ(cellText(wb, 8, "K1"), "Page 8 of 8");
  EXPECT_EQ(cellText(wb, 1, "O1"), "Page 1 of 8");
}

TEST_F(DrawPrinting, TheQuantityLayoutPrintsAndFillsItsOwnTemplate) {
  schedule(4);
  co.setJob([](JCHEADER_Rec& j) {
    j.AIAExtraColumns = 2;
    j.AIAPrintArchitect = 1;
    j.GeneralContractorName = "Bay Construction Managers";
  });
  const std::string text = printedPdf();
  for (const char* expected : {"APPLICATION AND CERTIFICATE FOR PAYMENT", "Construction Manager-Adviser Edition",
                               "Bay Construction Managers", "Scheduled", "Unit Price", "Phase 4", "Grand Total"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text.substr(0, 3000);

  Workbook wb;
  ASSERT_TRUE(wb.load(workbookPath()));
  EXPECT_EQ(cellText(wb, 2, "C8"), "C");
  EXPECT_EQ(cellText(wb, 2, "D9"), "UNIT PRICE");
  EXPECT_EQ(cellText(wb, 2, "N2"), "2");
  EXPECT_EQ(cellText(wb, 2, "E2"), "Test Contractors");
  // Phase 3: 300.00 over 3 units; half billed this period.
  EXPECT_EQ(numberOf(wb, 2, "C13"), "3.00");
  EXPECT_EQ(cellText(wb, 2, "D13"), "100.00/EA");
  EXPECT_EQ(numberOf(wb, 2, "E13"), "300.00");
  EXPECT_EQ(numberOf(wb, 2, "I13"), "150.00");
  EXPECT_EQ(cellText(wb, 2, "M13"), "50%");
  EXPECT_EQ(numberOf(wb, 2, "N13"), "150.00");
  EXPECT_EQ(cellText(wb, 2, "B36"), "Grand Total");
  EXPECT_EQ(cellText(wb, 2, "N1"), "Page 2 of 2");
  EXPECT_EQ(cellText(wb, 1, "O1"), "Page 1 of 2");
  EXPECT_EQ(cellText(wb, 1, "E7"), "Via Construction Manager:") << "the adviser cover's heads";
  EXPECT_EQ(cellText(wb, 1, "F8"), "Bay Construction Managers");
}

TEST_F(DrawPrinting, TheDesignerCoverPrintsOnceBeforeTheQuantityLayout) {
  schedule(3);
  const std::string file = saveCoverForm();
  co.addJob("J2", "Other job");
  co.setJob([&](JCHEADER_Rec& j) {
    j.AIAPrintArchitect = 2;
    j.AIAExtraColumns = 2;
    j.ZazaDivovAIACover = file;
  });
  std::vector<std::string> printed;
  long rows = 0;
  draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) {
    printed = e.PrintedTexts();
    rows = static_cast<long>(e.RecordsRead());
  });
  GLO.PRINTPREVIEW = 1;
  printFromForm([](Script& s) {
    s.expectWindow("Print Preview").closeWindow();                     // the designer cover
    s.expectWindow("Print Preview").run([] {}).closeWindow();          // the quantity layout
  });
  EXPECT_EQ(rows, 1) << "only the draw's job";
  std::string all;
  for (const auto& t : printed) all += t + "|";
  EXPECT_NE(all.find("Harbor Office"), std::string::npos) << all;
  EXPECT_NE(all.find("Harbor Developments"), std::string::npos) << all;
  EXPECT_NE(all.find("1,900.00"), std::string::npos) << all;  // the payment due
  // The quantity layout adds no cover of its own after the designer's.
  UNIVERSALREPORT = 1;
  JCH = co.job();
  draws::DRAW.BlankForm = 0;
  Script s;
  runWithScript(s, [] { draws::PrintAIADrawQty(); });
  UNIVERSALREPORT = 0;
  const std::string text = pdfText(handedPdf("Draw Application.pdf"));
  EXPECT_EQ(text.find("Application For Payment"), std::string::npos);
  EXPECT_EQ(text.find("APPLICATION AND CERTIFICATE"), std::string::npos);
  EXPECT_NE(text.find("Continuation Sheet"), std::string::npos);
}

// The cover's engine reads every job of its view (the draw's and the one after it) into the
// form's job record, a form that filters on the draw's job and one that prints every job
// alike: the form then saves and prints its own job, twice over, and keeps the other job as it
// was.
TEST_F(DrawPrinting, AfterTheDesignerCoverTheFormSavesAndPrintsItsOwnJobAgain) {
  schedule(3);
  co.addJob("J2", "Other job");
  struct Case {
    const char* filter;
    const char* rows;
  };
  for (const Case& c : {Case{"CLIP(JCH:JobID) = CLIP(JobFilter)", "1:"}, Case{"", "2:"}}) {
    SCOPED_TRACE(c.filter);
    const std::string file = saveCoverForm(c.filter);
    co.setJob([&](JCHEADER_Rec& j) {
      j.AIAPrintArchitect = 2;
      j.ZazaDivovAIACover = file;
      j.AIAState = "";
    });
    std::vector<std::string> covers;
    draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) {
      std::string all = std::to_string(e.RecordsRead()) + ":";
      for (const auto& t : e.PrintedTexts()) all += t + "|";
      covers.push_back(all);
    });
    GLO.PRINTPREVIEW = 1;
    Script s;
    for (int i = 0; i < 2; ++i) {
      s.expectWindow("Contractor Draw Request  (Harbor Office)").press("?PrintApp");
      s.expectWindow("Print Preview").closeWindow();  // the designer cover
      s.expectWindow("Print Preview").closeWindow();  // the continuation sheets
    }
    s.expectWindow("Contractor Draw Request  (Harbor Office)")
        .press("?Tab:2")
        .type("?JCH:AIAState", "Oregon")
        .press("?OK");
    GLOBALREQUEST = ChangeRecord;
    JCH = co.job();
    runWithScript(s, [] { crv::draws::UpdateAIA(); });
    ASSERT_EQ(covers.size(), 2u);
    for (const std::string& cover : covers) {
      EXPECT_EQ(cover.rfind(c.rows, 0), 0u) << cover;
      EXPECT_NE(cover.find("Harbor Office"), std::string::npos) << cover;
    }
    EXPECT_EQ(co.job().AIAState.clip(), "Oregon");
    EXPECT_EQ(co.job().JobName.clip(), "Harbor Office");
    EXPECT_EQ(co.job("J2").JobName.clip(), "Other job");
    EXPECT_TRUE(co.job("J2").AIAState.blank());
  }
}

// Billing → "Draw Continuation Designer": a form designed and saved there opens again in the
// designer, previews over the job's phases, and prints from the continuation print, which asks
// for a saved form of its kind when none is named.
TEST_F(DrawPrinting, ASavedContinuationFormOpensAgainPreviewsAndPrints) {
  schedule(3);
  TestCompany::giveRight(USERID.clip(), &USERFILE_Rec::DesignForms);
  long rows = 0;
  std::vector<std::string> printed;
  draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) {
    printed = e.PrintedTexts();
    rows = static_cast<long>(e.RecordsRead());
  });
  designer::FRB::REPORTSEARCHPATH = "";
  designer::FRB::REPORTFILENAME = "";
  designer::FRB::REPORTEDITACTION = 1;
  Script design;
  design.expectWindow("Report Designer - New report")
      .choose("?BandKind", "Detail")
      .press("?AddBand")
      .pickRow("?Catalogue", 1)
      .press("?UseField")
      .press("?AddObject")
      .type("?FileName", "Phases")
      .press("?Save")
      .press("?Close");
  runWithScript(design, [] { draws::PrintAIAContinuationFM(); });
  EXPECT_EQ(GLOBALRESPONSE, 1);
  const std::string saved = co.dir() + "/Forms/Phases.frm";
  ASSERT_TRUE(designer::FormFile::load(saved));

  // Opened again from a new designer, and previewed over the phases.
  designer::FRB::REPORTEDITACTION = 1;
  Script reopen;
  reopen.expectWindow("Report Designer - New report")
      .expectRows("?Bands", 0)
      .press("?Open")
      .expectWindow("Open Form")
      .expectRow("?Forms", 1, {"Phases.frm"})
      .press("?Open")
      .expectWindow("Report Designer - New report")
      .expectText("?FileName", "Phases.frm")
      .expectRows("?Bands", 1)
      .press("?Preview")
      .expectWindow("Print Preview")
      .closeWindow()
      .press("?Close");
  runWithScript(reopen, [] { draws::PrintAIAContinuationFM(); });

  // The print with no form named asks for one and prints it.
  rows = 0;
  printed.clear();
  Script print;
  print.expectWindow("Open Form")
      .press("?Open")
      .expectWindow("Print Preview")
      .closeWindow();
  runWithScript(print, [] { draws::PrintAIAContinuationFM(); });
  EXPECT_EQ(rows, 3);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.front(), "J1") << "the catalogue's first name, the phase's job";

  // Cancelled, nothing prints.
  rows = 0;
  Script cancelled;
  cancelled.expectWindow("Open Form").press("?Cancel");
  runWithScript(cancelled, [] { draws::PrintAIAContinuationFM(); });
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

// The forms folder is the office's, read by every user's prints: a user without the right to
// design forms saves nothing into it, and one with the right replaces a form already there only
// after saying so.
// The refusal names the right the user lacks and how it is granted.
constexpr const char* kNoRightToDesign =
    "This user is not allowed to save forms into |the company's forms folder.||It takes the right \"design-forms\", "
    "which an administrator grants|with: corvane user set NOR --grant design-forms";

TEST_F(DrawPrinting, SavingOverAFormOfTheOfficeAsksFirstAndNeedsTheRightToDesignForms) {
  schedule(3);
  TestCompany::giveRight("ADM", &USERFILE_Rec::DesignForms);
  TestCompany::add(USERFILE, [] {
    USR.UserID = "NOR";
    USR.FullName = "No Rights";
  });
  const auto design = [](const char* name, int bands, const std::function<void(Script&)>& after) {
    designer::FRB::REPORTSEARCHPATH = "";
    designer::FRB::REPORTFILENAME = "";
    designer::FRB::REPORTEDITACTION = 1;
    Script s;
    s.expectWindow("Report Designer - New report").choose("?BandKind", "Detail");
    for (int i = 0; i < bands; ++i) s.press("?AddBand");
    s.type("?FileName", name).press("?Save");
    after(s);
    s.press("?Close");
    runWithScript(s, [] { draws::PrintAIAContinuationFM(); });
  };
  const std::string office = co.dir() + "/Forms/Office.frm";
  USERID = "ADM";
  design("Office", 1, [](Script&) {});
  const std::string saved = fileText(office);
  ASSERT_FALSE(saved.empty());

  USERID = "NOR";
  design("Office", 3, [](Script& s) {
    s.expectMessage(kNoRightToDesign, "Access Denied").answer(BUTTON::OK);
  });
  design("Mine", 3, [](Script& s) {
    s.expectMessage(kNoRightToDesign, "Access Denied").answer(BUTTON::OK);
  });
  EXPECT_EQ(fileText(office), saved) << "the office's form is as its designer saved it";
  EXPECT_FALSE(fs::exists(co.dir() + "/Forms/Mine.frm"));

  USERID = "ADM";
  design("Office", 2, [](Script& s) {
    s.expectMessage("A form named Office.frm is already in the forms folder.|Do you want to replace it?", "Replace Form").answer(2);
  });
  EXPECT_EQ(fileText(office), saved) << "kept when the user says no";
  design("Office", 2, [](Script& s) {
    s.expectMessage("A form named Office.frm is already in the forms folder.|Do you want to replace it?", "Replace Form").answer(1);
  });
  ASSERT_NE(fileText(office), saved) << "replaced when the user says so";
  const auto form = designer::FormFile::load(office);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->bands.size(), 2u);
  USERID = "ABC";
}

TEST_F(DrawPrinting, TheDesignerContinuationSheetWalksThePhasesAndRefusesACoverForm) {
  schedule(3);
  designer::FormFile form;
  form.reportType = "PrintAIAContinuationFM";
  form.reportName = "Phases";
  designer::FormBand detail;
  detail.kind = designer::BandKind::Detail;
  designer::FormObject o;
  o.kind = designer::ObjectKind::Field;
  o.expression = "CompanyName";
  o.at = {0, 0, 3000, 200};
  detail.objects.push_back(o);
  form.bands.push_back(detail);
  ASSERT_TRUE(form.save(co.dir() + "/phases.frm"));
  form.reportType = "PrintAIACoverFM";
  ASSERT_TRUE(form.save(co.dir() + "/cover.frm"));
  long rows = 0;
  std::vector<std::string> printed;
  draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) {
    printed = e.PrintedTexts();
    rows = static_cast<long>(e.RecordsRead());
  });
  designer::FRB::REPORTSEARCHPATH = co.dir();
  designer::FRB::REPORTFILENAME = "phases.frm";
  Script s;
  s.expectWindow("Print Preview").closeWindow();
  runWithScript(s, [] { draws::PrintAIAContinuationFM(); });
  EXPECT_EQ(rows, 3);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.front(), "Test Contractors");

  designer::FRB::REPORTFILENAME = "cover.frm";
  Script refused;
  refused.expectBeep()
      .expectMessage(co.dir() + "\\cover.frm File contain report of type \"PrintAIACoverFM\". Required report type: "
                                "\"PrintAIAContinuationFM\"!",
                     "Different report type", ICON::Hand)
      .answer(BUTTON::OK);
  runWithScript(refused, [] { draws::PrintAIAContinuationFM(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);

  // The catalogues the designer offers.
  const std::string cover = draws::coverCatalogue();
  EXPECT_EQ(cover.rfind("@ProcessedFiles|1|0|PrintAIACoverFM||'JCHeader'|2|-1|JCHeader||Record ID|5|2|JCH:RecordID|@n13|", 0), 0u);
  for (const char* item : {"AIAS tate|5|2|JCH:AIAState|@s15|", "Job is Closed|5|2|JCH:Closed|@n3|",
                           "User Defined Field 10|5|2|JCH:UD10|@s40|", "UD 11|5|2|JCH:UD11|@s40|",
                           "'ARCust'|4|-2|ARCust||Customer ID|5|3|ARC:CustomerID|@n_5|",
                           "Job Address 1|5|2|JobAddress1 |@s50|", "Application Number|5|2|AppNo|@s6|"})
    EXPECT_NE(cover.find(item), std::string::npos) << item;
  // The continuation sheet's: each phase's fields, its job's, and the phase's own figures.
  const std::string continuation = draws::continuationCatalogue();
  EXPECT_EQ(continuation.rfind("@ProcessedFiles|1|0|PrintAIAContinuationFM||'JCPhase'|2|-1|JCPhase||Job ID|5|2|JCP:JobID|@s10|", 0), 0u)
      << continuation;
  for (const char* item : {"Description|5|2|JCP:Description|@s30|", "Contract Amount|5|2|JCP:ContractAmount|@n-21.2|",
                           "AIAR etainage|5|2|JCP:AIARetainage|@n-15.4|", "'JCHeader'|4|-2|JCHeader||Record ID|5|3|JCH:RecordID|@n13|",
                           "Job Name|5|3|JCH:JobName|@s50|", "@Others|1|0| ||@Data|2|-1| ||Company Name|5|2|CompanyName|@s50|User ID|5|2|UserID|@s3|",
                           "Percent Complete|5|2|PercentComplete|@n-8.2|"})
    EXPECT_NE(continuation.find(item), std::string::npos) << item;
}

// A continuation form reads each phase's fields, its job's and the phase's own figures, and
// its filter may name any of them: here the draw job's phases not yet complete.
TEST_F(DrawPrinting, ADesignedContinuationSheetPrintsEachPhaseWithItsJobAndFiguresAndFiltersOnThem) {
  schedule(4);
  co.addJob("J2", "Other Job");
  TestCompany::add(JCPHASE, [] {
    JCP.JobID = "J2";
    JCP.PhaseNumber = 1;
    JCP.Description = "Elsewhere";
    JCP.ContractAmount = 999;
  });
  using designer::FormObject;
  designer::FormFile form;
  form.reportType = "PrintAIAContinuationFM";
  form.reportName = "Open phases";
  form.filter = "JCP:JobID = 'J1' AND PercentComplete < 100";
  form.order = "+JCP:SortID";
  designer::FormBand detail;
  detail.kind = designer::BandKind::Detail;
  detail.objects = {FormObject::field("JCH:JobName", {0, 0, 1500, 200}),
                    FormObject::field("JCP:Description", {1600, 0, 1500, 200}),
                    FormObject::field("JCP:ContractAmount", {3200, 0, 1200, 200}, "@n-14.2"),
                    FormObject::field("BilledToDate", {4500, 0, 1200, 200}, "@n-14.2"),
                    FormObject::field("PercentComplete", {5800, 0, 800, 200}, "@n-7.2")};
  form.bands.push_back(detail);
  ASSERT_TRUE(form.save(co.dir() + "/open.frm"));
  const std::string pdf = co.dir() + "/open.pdf";
  draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) {
    std::string why;
    EXPECT_TRUE(report::pagesToPdf(e.Pages(), pdf, {}, &why)) << why;
  });
  designer::FRB::REPORTSEARCHPATH = co.dir();
  designer::FRB::REPORTFILENAME = "open.frm";
  Script s;
  s.expectWindow("Print Preview").closeWindow();
  runWithScript(s, [] { draws::PrintAIAContinuationFM(); });
  // Phase 3 half billed; phase 4 not begun; phases 1 and 2 complete and the other job's left out.
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Harbor Office Phase 3 300.00 150.00 50.00\nHarbor Office Phase 4 400.00 0.00 0.00"),
            std::string::npos)
      << text;
  for (const char* left : {"Site work", "Elsewhere", "Other Job", "2,000.00"})
    EXPECT_EQ(text.find(left), std::string::npos) << left << "\n" << text;
}

TEST_F(DrawPrinting, TheStandardFormLayoutPrintsItsValuesOnlyCoverFirst) {
  schedule(3);
  co.setJob([](JCHEADER_Rec& j) {
    j.AIAPrintArchitect = 0;
    j.AIAExtraColumns = 1;
    j.DistOwner = 1;
  });
  const std::string text = printStandardForm();
  const std::size_t grid = text.find("CONTINUATION SHEET"), cover = text.find("Page 1 of");
  ASSERT_NE(grid, std::string::npos) << text;
  ASSERT_NE(cover, std::string::npos) << text;
  EXPECT_LT(cover, grid) << "the cover comes first";
  EXPECT_EQ(text.find("To Owner:"), std::string::npos) << "the cover carries values alone";
  EXPECT_NE(text.find("Page 2 of 2"), std::string::npos) << "the continuation page follows the cover\n" << text;
  Workbook wb;
  ASSERT_TRUE(wb.load(workbookPath()));
  // Consecutive columns A to L, on a template whose heads stand over them; the extra heads one
  // column to the left.
  EXPECT_EQ(cellText(wb, 2, "D9"), "FROM PREVIOUS APPLICATION");
  EXPECT_EQ(cellText(wb, 2, "H8"), "%");
  EXPECT_EQ(cellText(wb, 2, "J8"), "I");
  EXPECT_EQ(cellText(wb, 2, "J9"), "RETAINAGE (IF VARIABLE RATE)");
  EXPECT_EQ(cellText(wb, 1, "A16"), "1. ORIGINAL CONTRACT SUM");
  EXPECT_EQ(cellText(wb, 2, "K8"), "J");
  EXPECT_EQ(cellText(wb, 2, "L9"), "AMOUNT DUE (G1-J)");
  EXPECT_EQ(numberOf(wb, 2, "C11"), "1000.00");
  EXPECT_EQ(numberOf(wb, 2, "E11"), "1000.00");
  EXPECT_EQ(cellText(wb, 2, "H11"), "100.00%");
  EXPECT_EQ(numberOf(wb, 2, "J11"), "50.00");
  EXPECT_EQ(cellText(wb, 2, "H2"), "2");
  EXPECT_EQ(cellText(wb, 1, "B3"), "Harbor Developments");
  EXPECT_EQ(cellText(wb, 1, "N3"), "X");
  EXPECT_EQ(cellText(wb, 2, "L1"), "Page 2 of 2");
}

TEST_F(DrawPrinting, TheSpreadsheetButtonOpensOnlyThisRunsWorkbook) {
  schedule(3);
  GLO.PRINTPREVIEW = 1;
  printFromForm([](Script& s) { s.expectWindow("Print Preview").press("?Export"); });
  ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
  abc::ClearOfferedDocuments();
  // The template can no longer be read: the application still prints, and the button says
  // the workbook could not be made instead of opening the earlier run's.
  {
    std::FILE* f = std::fopen((co.dir() + "/" + draws::drawTemplateFile(draws::DrawTemplate::Standard)).c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a workbook", f);
    std::fclose(f);
  }
  printFromForm([](Script& s) {
    s.expectWindow("Print Preview")
        .press("?Export")
        .expectMessage("Corvane AR was unable to create the spreadsheet version of this|draw.  Please contact the "
                       "Quillon support team for assistance.",
                       "Spreadsheet Creation Failed", ICON::Asterisk)
        .answer(BUTTON::OK);
  });
  EXPECT_TRUE(abc::OfferedDocuments().empty()) << "no blank or earlier name goes to the opener";
  EXPECT_FALSE(EXISTS(workbookPath())) << "the earlier copy of the same draw is replaced, not kept";
}

// A file attached from the customer form's dialog opens the dialog in the company's folder;
// the session's own temporary folder is where its draw workbooks go all the same, never the
// company's folder that every user shares and every backup keeps.
TEST_F(DrawPrinting, AWorkbookMadeAfterAnAttachmentIsInsertedStaysInTheSessionsFolder) {
  fs::create_directories(co.dir() + "/scans");
  std::FILE* f = std::fopen((co.dir() + "/scans/lien waiver.pdf").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("%PDF-1.4", f);
  std::fclose(f);
  // A user who may open every tab of the customer form and attach files.
  TestCompany::add(USERFILE, [] {
    USR.UserID = USERID;
    USR.CustomerTabs = "1111111111";
    USR.AttachmentAccess = 1;
  });
  ASSERT_TRUE(db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec& k) { k.CustomerID = 1; }));
  Script a;
  a.expectWindow("Changing a Customer  (Harbor Developments)")
      .press("?Tab:7")
      .press("?InsertAttachment")
      .expectFileDialog("Select one or more files to Attach")
      .answer(co.dir() + "/scans/lien waiver.pdf")
      .expectRows("?Browse:9", 1)
      .press("?OK");
  GLOBALREQUEST = ChangeRecord;
  runWithScript(a, [] {
    PUTINI(SuiteSection, "ARCustomerEntryWizard", "0", suiteSetupFile());  // the form with its tabs
    EXPECT_TRUE(abc::callProcedure("UpdateARCust"));
  });
  ASSERT_EQ(co.count("IMAGES"), 1);
  EXPECT_EQ(PATH(), co.dir()) << "the current folder is given back";

  schedule(3);
  EXPECT_FALSE(printedPdf().empty());
  EXPECT_TRUE(EXISTS(workbookPath()));
  EXPECT_FALSE(EXISTS(co.dir() + "/Job J1 Draw 2.xlsx")) << "nothing of the session's in the company's folder";
  EXPECT_EQ(GLO.TEMPPATH.clip(), co.dir() + "/temp");
}

TEST_F(DrawPrinting, TheChangeOrderTemplateKeepsItsOwnHeads) {
  schedule(3);
  co.setJob([](JCHEADER_Rec& j) {
    j.AIAChangeOrderColumns = 1;
    j.AIAExtraColumns = 1;
  });
  const std::string text = printedPdf();
  EXPECT_NE(text.find("Total Contract"), std::string::npos) << text;
  Workbook wb;
  ASSERT_TRUE(wb.load(workbookPath()));
  // Columns L and M are the template's balance and retainage: no extra heads over them.
  EXPECT_EQ(cellText(wb, 2, "L8"), "K");
  EXPECT_EQ(cellText(wb, 2, "M8"), "L");
  EXPECT_EQ(cellText(wb, 2, "M9"), "RETAINAGE");
  EXPECT_EQ(numberOf(wb, 2, "C11"), "1000.00");
  EXPECT_EQ(numberOf(wb, 2, "F11"), "1000.00");
  EXPECT_EQ(numberOf(wb, 2, "H11"), "1000.00");
  EXPECT_EQ(numberOf(wb, 2, "M11"), "50.00");
  EXPECT_EQ(cellText(wb, 2, "E2"), "Test Contractors");
  EXPECT_EQ(cellText(wb, 2, "M2"), "2");
  EXPECT_EQ(cellText(wb, 2, "M1"), "Page 2 of 2");
}

TEST_F(DrawPrinting, APreprintedFormGetsTheValuesAlone) {
  schedule(3);
  co.setJob([](JCHEADER_Rec& j) {
    j.AIAPrintArchitect = 3;
    j.ArchitectJobNo = "LA-77";
  });
  const std::string text = printedPdf();
  for (const char* absent : {"Application For Payment", "Continuation Sheet", "To Owner:", "Grand Total",
                             "Description of Work"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  for (const char* present : {"Harbor Developments", "LA-77", "Site work", "Phase 3"})
    EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
}

TEST_F(DrawPrinting, AJobWithoutPhasesPrintsNothingAndTheNoteDoesNotStick) {
  co.addJob("J2", "Quay Warehouse");
  const std::string before = ar::NothingToPrvwText.clip();
  JCH = co.job("J2");
  draws::DRAW.BlankForm = 0;
  GLO.PRINTPREVIEW = 1;
  Script s;
  s.expectMessage("Your Limits have excluded both records!", "Nothing to Print...", ICON::Exclamation)
      .answer(BUTTON::OK);
  runWithScript(s, [] { draws::PrintAIADraw(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(ar::NothingToPrvwText.clip(), before) << "the next report shows its own note";
  EXPECT_FALSE(EXISTS(co.dir() + "/temp/Job J2 Draw 2.xlsx")) << "nothing printed, no workbook";
}

// A text of the page, trimmed, and its box; a zero box when it does not print.
report::Rect boxOf(const report::Page& page, const std::string& text) {
  for (const report::Item& item : page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item); t && CLIP(LEFT(t->text)) == text) return t->box;
  return {};
}
std::string asPrinted(const Decimal& figure, const char* picture) { return CLIP(LEFT(FORMAT(figure, picture))); }

// An application with stored material, printed in the standard layout: on the cover the
// retainage rate stands before its "%" and the page count clear of "Page 1 of"; on the sheet
// a finished line's percent prints whole and the heads end above the first line; every amount
// is grouped with commas; and the cover's figures add up.
TEST_F(DrawPrinting, TheCoverAndSheetStandTheirFiguresInTheirPlacesAndAddUp) {
  schedule(3);
  co.setPhase(1, [](JCPHASE_Rec& p) {
    p.ContractAmount = 46800;
    p.CurrentBilled = 14040;
    p.CurrentStoredMaterial = 3850;
    p.CurrentRetainage = 1789;
    p.AIARetainage = 10;
  });
  drawtest::CapturedPages pages;
  const std::string text = printedPdf();
  ASSERT_EQ(pages.pages.size(), 2u) << text;
  const report::Page& cover = pages.pages[0];
  const report::Page& sheet = pages.pages[1];
  const draws::PrintFigures& f = draws::PRINT;

  const report::Rect pageOf = boxOf(cover, "Page 1 of"), count = boxOf(cover, "2");
  ASSERT_GT(pageOf.w, 0);
  ASSERT_GT(count.w, 0);
  EXPECT_GE(count.x, pageOf.x + pageOf.w + 20) << "a blank between \"of\" and the count";
  const report::Rect rate = boxOf(cover, asPrinted(f.PercentOfCompletedWork, "@n6.2")),
                     caption = boxOf(cover, "% of Completed Work:");
  ASSERT_GT(rate.w, 0);
  ASSERT_GT(caption.w, 0);
  EXPECT_LE(rate.x + rate.w, caption.x) << "the rate stands before the caption's %";
  EXPECT_EQ(rate.y, caption.y);

  // The cover's figures add up, and print with commas.
  // 14,040.00 of work and 3,850.00 stored on phase 1, 2,000.00 before on phase 2, 150.00 on phase 3.
  EXPECT_EQ(f.TotCompStoreToDate, Decimal(20040));
  EXPECT_EQ(f.TotCompStoreToDate - f.TotRetainage, f.TotEarnLessRetain);
  EXPECT_EQ(f.TotEarnLessRetain - f.PreviousCertificates, f.CurrentPayment);
  EXPECT_EQ(f.ContractSumToDate - f.TotCompStoreToDate + f.TotRetainage, f.BalanceToFinishPlusRetainage);
  for (const Decimal* d : {&f.ContractSumToDate, &f.TotCompStoreToDate, &f.TotEarnLessRetain, &f.CurrentPayment,
                           &f.BalanceToFinishPlusRetainage}) {
    const std::string shown = asPrinted(*d, "@n-15.2");
    EXPECT_NE(shown.find(','), std::string::npos) << shown;
    EXPECT_GT(boxOf(cover, shown).w, 0) << shown;
  }

  // The sheet: phase 2, finished, at 100.00 %; its first figures below the heads' rule.
  const report::Rect whole = boxOf(sheet, "100.00%");
  ASSERT_GT(whole.w, 0) << text;
  const report::Rect contract = boxOf(sheet, "46,800.00");
  ASSERT_GT(contract.w, 0) << text;
  int32_t headsRule = 0;
  for (const report::Item& item : sheet.items)
    if (const auto* l = std::get_if<report::LineItem>(&item); l && l->y1 == l->y2 && l->y1 < contract.y)
      headsRule = std::max(headsRule, l->y1);
  EXPECT_GT(headsRule, 0);
  for (const char* head : {"Date (D+E+F)", "Rate)", "(C - G)"}) {
    const report::Rect h = boxOf(sheet, head);
    ASSERT_GT(h.w, 0) << head;
    EXPECT_LE(h.y + h.h, headsRule) << head;
  }
  for (const report::Page* page : {&cover, &sheet})
    EXPECT_THAT(report::pageFaultLines(*page), ::testing::IsEmpty());
}

// The draw form opened on job J1 from the job list and its application 2 billed, the form left
// open on application 3.
Script& billApplicationTwo(Script& s, const std::function<void(Script&)>& beforeBilling = {}) {
  s.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", "J1")
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Harbor Office)");
  if (beforeBilling) beforeBilling(s);
  return s.press("?ProgressBilling")
      .expectMessage(drawtest::kCreateInvoice, "Create A/R Invoice?", ICON::Question)
      .answer(1)
      .expectWindow("Create an A/R Invoice from a Draw Request")
      .press("?Proceed")
      .expectMessage("A billing for $1,150.00 has been created in|AR Invoice Batch number 1.|Do you wish to finish "
                     "or undo this process?",
                     "Confirm Invoice Creation", ICON::Question)
      .answer(1)
      .expectMessage(drawtest::kBillingDone, "Process Complete", ICON::Tick)
      .answer(BUTTON::OK);
}

// The draw form closed with OK, and application 2 reprinted from job J1's draw history.
void reprintApplicationTwo(Script& s) {
  s.press("?OK")
      .expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", "J1")
      .press("?DisplayHistory")
      .expectWindow("Draw History for Job J1 - Harbor Office")
      .pickRow("?Browse:1", "2")
      .run([] { UNIVERSALREPORT = 1; })
      .press("?Reprint")
      .expectWindow("Draw History for Job J1 - Harbor Office")
      .run([] { UNIVERSALREPORT = 0; })
      .press("?Close")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
}

// Application 2 billed and posted through the draw form, then reprinted from the draw history
// once the job has moved on to application 3: every page and the workbook say 2.
TEST_F(DrawPrinting, AReprintedApplicationCarriesItsOwnNumberOnEveryPageAndInItsWorkbook) {
  schedule(3);
  Script s;
  billApplicationTwo(s)
      .expectText("?JCH:AppNo", "3");
  reprintApplicationTwo(s);
  runWithScript(s, [] { crv::draws::BrowseAIA(); });
  ASSERT_EQ(co.job().AppNo.clip(), "3");

  const std::string text = pdfText(handedPdf("Draw Application.pdf"));
  EXPECT_NE(text.find("Application Number 2"), std::string::npos) << "the cover\n" << text;
  EXPECT_NE(text.find("Application Number: 2"), std::string::npos) << "the continuation sheet\n" << text;
  EXPECT_EQ(text.find("Application Number: 3"), std::string::npos) << text;
  EXPECT_FALSE(EXISTS(co.dir() + "/temp/Job J1 Draw 3.xlsx")) << "the workbook is named after the application";
  Workbook wb;
  ASSERT_TRUE(wb.load(workbookPath()));
  EXPECT_EQ(cellText(wb, 1, "M5"), "2");
  EXPECT_EQ(cellText(wb, 2, "K2"), "2");
}

// Application 2 billed for the period to 3/31/26, then the job moved on to April in its draw
// form: the reprint of application 2 from the history prints the period it was billed for, on
// the cover and on the sheet, and the job keeps its April period.
TEST_F(DrawPrinting, AReprintedApplicationPrintsThePeriodItWasBilledFor) {
  schedule(3);
  Script s;
  billApplicationTwo(s)
      .choose("?Sheet", "Printing Options")
      .type("?JCH:AIAEndDate", "4/30/26");
  reprintApplicationTwo(s);
  runWithScript(s, [] { crv::draws::BrowseAIA(); });
  ASSERT_EQ(co.job().AIAEndDate, DATE(4, 30, 2026)) << "the job keeps the period it moved on to";

  const std::string text = pdfText(handedPdf("Draw Application.pdf"));
  EXPECT_NE(text.find("Application Number 2"), std::string::npos) << text;
  EXPECT_NE(text.find("3/31/26"), std::string::npos) << text;
  EXPECT_EQ(text.find("4/30/26"), std::string::npos) << text;
}

// An application's change orders are counted by the application, never by the day it is
// printed. Application 2 carries CO-1 (approved 3/2/26) and is billed; application 3, for the
// period to 4/30/26, brings in the change orders approved since: CO-2 of 3/20/26, before its
// period, and CO-3 of 4/10/26, within it. Its cover counts CO-1 (which application 2 carried)
// and CO-2 as approved before, CO-3 as approved this month, printed on 3/15/26 and again on
// 6/10/26 alike.
TEST_F(DrawPrinting, AnApplicationCountsItsChangeOrdersByTheApplicationWhicheverDayItIsPrinted) {
  schedule(3);
  const auto changeOrder = [](const char* id, const char* amount, Date approved) {
    TestCompany::add(FILES::JCCOH, [&] {
      crv::JCCOH.JobID = "J1";
      crv::JCCOH.ChangeOrderID = id;
      crv::JCCOH.Status = "Approved";
      crv::JCCOH.Description = std::string("Change order ") + id;
      crv::JCCOH.ApprovedAmt = Decimal::fromText(amount);
      crv::JCCOH.ApprovedDate = approved;
    });
  };
  const auto addChangeOrders = [](Script& s) {
    s.press("?ChangeOrders")
        .expectMessage(drawtest::kAddChangeOrders, "Add Change Orders to Current Draw?", ICON::Question)
        .answer(1);
  };
  Script first;
  billApplicationTwo(first, addChangeOrders)
      .expectText("?JCH:AppNo", "3")
      .press("?OK")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(first, [] { crv::draws::BrowseAIA(); });
  const auto history = [&](int app) {
    std::vector<JCBILLHD_Rec> rows;
    EXPECT_TRUE(db::collect(rows, &JCBILLHD_Rec::KEYJOBID, [](JCBILLHD_Rec& k) { k.JobID = "J1"; },
                            [](const JCBILLHD_Rec& r) { return r.JobID.clip() == "J1"; }));
    JCBILLHD_Rec h;
    CLEAR(h);
    const auto of = std::find_if(rows.begin(), rows.end(), [app](const JCBILLHD_Rec& r) { return r.AppNo == app; });
    EXPECT_NE(of, rows.end()) << "application " << app;
    return of == rows.end() ? h : *of;
  };
  const JCBILLHD_Rec two = history(2);
  EXPECT_EQ(two.Posted, 1);
  EXPECT_EQ(Decimal(two.PreviousAdditiveChangeOrders), Decimal(0)) << "CO-1 is application 2's own";
  EXPECT_EQ(Decimal(two.CurrentAdditiveChangeOrders), Decimal(500));

  changeOrder("CO-2", "250", DATE(3, 20, 2026));
  changeOrder("CO-3", "1200", DATE(4, 10, 2026));
  Script second;
  second.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", "J1")
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Harbor Office)");
  addChangeOrders(second);
  second.choose("?Sheet", "Printing Options")
      .type("?JCH:AIAEndDate", "4/30/26")
      .press("?OK")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(second, [] { crv::draws::BrowseAIA(); });
  ASSERT_EQ(co.job().AIAEndDate, DATE(4, 30, 2026));

  for (const Date day : {DATE(3, 15, 2026), DATE(6, 10, 2026)}) {
    SCOPED_TRACE(FORMAT(static_cast<long>(day), "@d1"));
    setClockOverride(day, 0);
    const std::string text = printedPdf();
    EXPECT_NE(text.find("Application Number 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Total previously approved: 750.00 0.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Total approved this Month: 1,200.00 0.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Sub-totals: 1,950.00 0.00"), std::string::npos) << text;
    const JCBILLHD_Rec three = history(3);
    EXPECT_EQ(Decimal(three.PreviousAdditiveChangeOrders), Decimal(750));
    EXPECT_EQ(Decimal(three.CurrentAdditiveChangeOrders), Decimal(1200));
  }
}

// A deduction: a change order approved for less work (-1,000.00), brought into application 2
// beside CO-1 (+500.00) by "Add Change Orders". The cover counts it under "Deductions", and the
// contract sum to date is the original contract (3,300.00) less the net 500.00.
TEST_F(DrawPrinting, ADeductiveChangeOrderIsCountedUnderDeductionsAndLowersTheContractSum) {
  schedule(3);
  TestCompany::add(FILES::JCCOH, [] {
    crv::JCCOH.JobID = "J1";
    crv::JCCOH.ChangeOrderID = "CO-2";
    crv::JCCOH.Status = "Approved";
    crv::JCCOH.Description = "Omitted casework";
    crv::JCCOH.ApprovedAmt = Decimal(-1000);
    crv::JCCOH.ApprovedDate = DATE(3, 10, 2026);
  });
  Script s;
  s.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", "J1")
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Harbor Office)")
      .press("?ChangeOrders")
      .expectMessage(drawtest::kAddChangeOrders, "Add Change Orders to Current Draw?", ICON::Question)
      .answer(1)
      .press("?OK")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(s, [] { crv::draws::BrowseAIA(); });

  const std::string text = printedPdf();
  for (const char* line : {"Total previously approved: 0.00 0.00", "Total approved this Month: 500.00 1,000.00",
                           "Sub-totals: 500.00 1,000.00", "Omitted casework"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text.substr(0, 4000);
  EXPECT_THAT(text, ::testing::ContainsRegex("Original Contract Amount: +3,300\\.00"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Net of Change Orders: +-500\\.00"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Net Amount of Contract: +2,800\\.00"));
}

// The standard form of a job whose cover is designed or preprinted prints no cover page: its
// continuation pages are numbered among themselves, never past their count.
TEST_F(DrawPrinting, TheStandardFormOfAJobWhoseCoverIsPrintedApartNumbersItsOwnPages) {
  schedule(40);
  for (const Byte version : {Byte{2}, Byte{3}}) {
    SCOPED_TRACE(static_cast<int>(version));
    co.setJob([&](JCHEADER_Rec& j) { j.AIAPrintArchitect = version; });
    forgetHandedPdf();
    UNIVERSALREPORT = 1;
    Script s;
    s.expectWindow("Print Draw Application").choose("?JobID", "J1").press("?Print");
    runWithScript(s, [] {
      CLEAR(JCH);
      abc::openProcedure("PrintAIADrawFillIn");
    });
    UNIVERSALREPORT = 0;
    const std::string text = pdfText(handedPdf("Draw Application.pdf"));
    EXPECT_NE(text.find("CONTINUATION SHEET"), std::string::npos) << text;
    EXPECT_NE(text.find("Phase 40"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2 of 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("Page 3 of"), std::string::npos) << text;
  }
}

// The menu opens the standard form on a thread of its own, where no job is in the job buffer:
// the print asks for the job and its application, refuses what the company does not hold, and
// prints the chosen job's application in progress. Cancel prints and records nothing.
TEST_F(DrawPrinting, TheStandardFormFromTheMenuAsksForTheJobAndPrintsItsApplication) {
  schedule(3);
  co.addJob("J2", "Quay Warehouse", 'U');
  const auto menuThread = [] {
    CLEAR(JCH);
    abc::openProcedure("PrintAIADrawFillIn");
  };
  const std::int64_t histories = co.count("JCBILLHD");
  forgetHandedPdf();
  Script cancelled;
  cancelled.expectWindow("Print Draw Application").choose("?JobID", "J1").press("?Cancel");
  runWithScript(cancelled, menuThread);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(co.count("JCBILLHD"), histories) << "nothing recorded";
  EXPECT_FALSE(fs::exists(handedPdf("Draw Application.pdf")));

  UNIVERSALREPORT = 1;
  Script s;
  s.expectWindow("Print Draw Application")
      .type("?JobID", "J2")
      .press("?Print")
      .expectMessage("Job J2 is not a draw job of this company.", "Print Draw Application", ICON::Exclamation)
      .answer(BUTTON::OK)
      .choose("?JobID", "J1")
      .expectText("?AppNo", "2")
      .type("?AppNo", "7")
      .press("?Print")
      .expectMessage("Job J1 has no application 7.|Its application in progress is number 2.",
                     "Print Draw Application", ICON::Exclamation)
      .answer(BUTTON::OK)
      .type("?AppNo", "2")
      .press("?Print");
  runWithScript(s, menuThread);
  UNIVERSALREPORT = 0;
  const std::string text = pdfText(handedPdf("Draw Application.pdf"));
  for (const char* expected : {"CONTINUATION SHEET", "(J1) Harbor Office", "Site work", "Phase 3", "Page 2 of 2"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("Nothing to Print"), std::string::npos);
  Workbook wb;
  ASSERT_TRUE(wb.load(workbookPath()));
  EXPECT_EQ(cellText(wb, 2, "H2"), "2");
  EXPECT_EQ(numberOf(wb, 2, "C11"), "1000.00");
}

TEST_F(DrawPrinting, TheBlankFormPrintsAnEmptyApplicationAndAnEmptyWorkbook) {
  schedule(3);
  JCH = co.job();
  Long billing = 0;
  ASSERT_TRUE(draws::buildDrawFigures(JCH, DATE(3, 31, 2026), draws::HistoryUse::Print, billing));
  draws::DRAW.BlankForm = 1;
  draws::DRAW.CoverChoice = 0;
  UNIVERSALREPORT = 1;
  Script s;
  runWithScript(s, [] { draws::PrintAIADraw(); });
  UNIVERSALREPORT = 0;
  draws::DRAW.BlankForm = 0;
  const std::string text = pdfText(handedPdf("Blank Draw Form.pdf"));
  EXPECT_NE(text.find("Application For Payment"), std::string::npos) << text;
  EXPECT_NE(text.find("Continuation Sheet"), std::string::npos) << text;
  EXPECT_EQ(text.find("Harbor"), std::string::npos) << text;
  EXPECT_EQ(text.find("Site work"), std::string::npos) << text;
  // Numbered by hand: "Page    of" on both pages, no number and no count.
  EXPECT_EQ(text.find("Page 1 of"), std::string::npos) << text;
  EXPECT_EQ(text.find("Page 2 of"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("Page +of"))) << text;
  Workbook wb;
  ASSERT_TRUE(wb.load(co.dir() + "/temp/Blank Draw Form.xlsx"));
  EXPECT_EQ(cellText(wb, 1, "B3"), "<empty>");
  EXPECT_EQ(cellText(wb, 2, "B11"), "<empty>");
  EXPECT_EQ(wb.activeSheet(), 1);
}

// Where a text of the page stands; the test fails when it is not there once.
report::TextItem only(const report::Page& page, const std::string& text) {
  const std::vector<report::TextItem> found = drawtest::CapturedPages::texts(page, text);
  EXPECT_EQ(found.size(), 1u) << text << "\n" << drawtest::CapturedPages::text(page);
  return found.empty() ? report::TextItem{} : found[0];
}

// The blank adviser cover, in the standard and the quantity layout: its lines 1 to 4 in the
// wording of the form (line 2 in its mixed case), line 3's caption in its place between lines 2
// and 4.
TEST_F(DrawPrinting, TheBlankAdviserCoverPrintsEveryLineCaptionInItsPlace) {
  schedule(3);
  JCH = co.job();
  Long billing = 0;
  ASSERT_TRUE(draws::buildDrawFigures(JCH, DATE(3, 31, 2026), draws::HistoryUse::Print, billing));
  const JCHEADER_Rec job = JCH;
  for (bool quantity : {false, true}) {
    SCOPED_TRACE(quantity ? "quantity layout" : "standard layout");
    JCH = job;
    draws::DRAW.BlankForm = 1;
    draws::DRAW.CoverChoice = 1;
    drawtest::CapturedPages pages;
    UNIVERSALREPORT = 1;
    Script s;
    runWithScript(s, [quantity] { quantity ? draws::PrintAIADrawQty() : draws::PrintAIADraw(); });
    UNIVERSALREPORT = 0;
    draws::DRAW.BlankForm = 0;
    ASSERT_EQ(pages.pages.size(), 2u);
    const report::Page& cover = pages.pages[0];
    const char* lines[] = {"1.  ORIGINAL CONTRACT SUM", "2.  Net change by Change Orders",
                           "3.  CONTRACT SUM TO DATE (Line 1 ± 2)", "4.  TOTAL COMPLETED & STORED TO DATE"};
    const report::TextItem first = only(cover, lines[0]);
    for (int i = 1; i < 4; ++i) {
      const report::TextItem line = only(cover, lines[i]);
      EXPECT_EQ(line.box.x, first.box.x) << lines[i];
      EXPECT_EQ(line.box.y, first.box.y + 200 * i) << lines[i] << ": one line under the one before";
    }
    EXPECT_TRUE(drawtest::CapturedPages::texts(cover, "2.  NET CHANGE BY CHANGE ORDERS").empty());
  }
}

// The company name under the grand total stands within the description column of every
// layout: no column rule runs through its letters. The standard cover's right column heads
// the contractor's certification, not the application the left column heads.
TEST_F(DrawPrinting, TheGrandTotalsCompanyStaysInItsColumnAndTheCoverHeadsEachColumnOnce) {
  schedule(3);
  // The sample company's name: wider than the description column of the narrower layouts.
  COMPANYNAME = "Harbor Ridge Contracting, Inc.";
  struct Case {
    const char* name;
    Byte extraColumns, changeOrderColumns;
  };
  const Case cases[] = {{"standard", 0, 0}, {"extra columns", 1, 0}, {"change orders", 1, 1}, {"quantity", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    co.setJob([&](JCHEADER_Rec& j) {
      j.AIAPrintArchitect = 0;
      j.AIAExtraColumns = c.extraColumns;
      j.AIAChangeOrderColumns = c.changeOrderColumns;
    });
    drawtest::CapturedPages pages;
    printedPdf();
    ASSERT_EQ(pages.pages.size(), 2u);
    const report::Page& sheet = pages.pages[1];
    if (const char* keep = std::getenv("DRAW_PAGES_PNG"))
      report::renderPng(sheet, 1.0, std::string(keep) + "/" + c.name + ".png");
    // The name heads the sheet ("From:") and stands under the grand total.
    const std::vector<report::TextItem> names = drawtest::CapturedPages::texts(sheet, "Harbor Ridge Contracting, Inc.");
    ASSERT_EQ(names.size(), 2u) << drawtest::CapturedPages::text(sheet);
    const report::TextItem name = names[0].box.y > names[1].box.y ? names[0] : names[1];
    const report::TextItem grand = only(sheet, "Grand Total");
    EXPECT_GT(name.box.y, grand.box.y) << "under the grand total";
    EXPECT_THAT(drawtest::CapturedPages::rulesThrough(sheet, name), ::testing::IsEmpty());
    EXPECT_THAT(report::pageFaultLines(sheet), ::testing::IsEmpty());

    const report::Page& cover = pages.pages[0];
    const report::TextItem left = only(cover, "Contractor’s Application for Payment");
    const report::TextItem right = only(cover, "Contractor’s Certification");
    EXPECT_EQ(right.box.y, left.box.y);
    EXPECT_GT(right.box.x, left.box.x + 4000) << "the right column";
  }
  COMPANYNAME = "Test Contractors";
}

// The cover is the application's first page and the continuation sheet its second, from the
// draw form (previewed and made a PDF), in the standard form layout, and on a blank form.
TEST_F(DrawPrinting, EveryApplicationPrintsItsCoverFirst) {
  schedule(3);
  struct Case {
    const char* name;
    Byte coverVersion, extraColumns;
    bool standardForm, blank;
  };
  const Case cases[] = {{"draw form", 0, 0, false, false},          {"draw form, adviser", 1, 0, false, false},
                        {"draw form, quantity", 0, 2, false, false}, {"standard form", 0, 1, true, false},
                        {"standard form, adviser", 1, 0, true, false}, {"blank standard form", 0, 0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    co.setJob([&](JCHEADER_Rec& j) {
      j.AIAPrintArchitect = c.coverVersion;
      j.AIAExtraColumns = c.extraColumns;
    });
    drawtest::CapturedPages pages;
    forgetHandedPdf();
    std::string pdf;
    if (c.blank) {
      JCH = co.job();
      draws::DRAW.BlankForm = 1;
      draws::DRAW.CoverChoice = 0;
      UNIVERSALREPORT = 1;
      Script s;
      runWithScript(s, [] { draws::PrintAIADrawFillIn(); });
      UNIVERSALREPORT = 0;
      draws::DRAW.BlankForm = 0;
      pdf = pdfText(handedPdf("Blank Draw Form.pdf"));
    } else if (c.standardForm) {
      pdf = printStandardForm();
    } else {
      // Previewed from the draw form, and the PDF made from the preview.
      GLO.PRINTPREVIEW = 1;
      printFromForm([](Script& s) {
        s.expectWindow("Print Preview")
            .press("?PDF")
            .expectFileDialog("PDF File Name and Location")
            .answer(ar::userOutputFile("Draw Application.pdf"))
            .expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?", ICON::Question)
            .answer(BUTTON::No);
      });
      pdf = pdfText(handedPdf("Draw Application.pdf"));
    }
    ASSERT_EQ(pages.pages.size(), 2u) << pdf;
    const std::string cover = drawtest::CapturedPages::text(pages.pages[0]);
    const std::string sheet = drawtest::CapturedPages::text(pages.pages[1]);
    EXPECT_EQ(cover.find("Description of Work"), std::string::npos) << "no grid on the cover\n" << cover;
    EXPECT_EQ(cover.find("DESCRIPTION OF WORK"), std::string::npos) << "no grid on the cover\n" << cover;
    if (!c.blank) {
      EXPECT_NE(cover.find("Page 1 of\n2"), std::string::npos) << cover;
      EXPECT_NE(sheet.find("Page 2 of 2"), std::string::npos) << sheet;
      // And so in the PDF: page 1 before page 2.
      const std::size_t one = pdf.find("Page 1 of"), two = pdf.find("Page 2 of 2");
      ASSERT_NE(one, std::string::npos) << pdf;
      ASSERT_NE(two, std::string::npos) << pdf;
      EXPECT_LT(one, two) << pdf;
    }
  }
}

}  // namespace

namespace {

// Everything a printed application puts out, as text: the PDF's text and every cell of the
// workbook with its borders, sheet by sheet.
std::string outputOf(const std::string& pdf, const std::string& workbook) {
  std::string out = "=== pdf\n" + pdf + "\n";
  Workbook wb;
  if (!wb.load(workbook)) return out + "=== no workbook\n";
  for (int s = 1; s <= wb.sheetCount(); ++s) {
    out += "=== sheet " + std::to_string(s) + " " + wb.sheetName(s) + "\n";
    for (int row = 1; row <= wb.usedRows(s); ++row) {
      for (char col = 'A'; col <= 'Z'; ++col) {
        std::string ref(1, col);
        ref += std::to_string(row);
        const auto c = wb.cell(s, ref);
        const spreadsheet::CellBorders b = wb.borders(s, ref);
        if (!c && b.left.empty() && b.top.empty() && b.bottom.empty() && b.right.empty()) continue;
        out += ref + (c ? (c->text ? " t:" : " n:") + c->value : std::string(" -")) + " [" + b.left + "," + b.top +
               "," + b.bottom + "," + b.right + "]\n";
      }
    }
  }
  return out;
}


// Every layout of the application, printed and put in a workbook, reads exactly as recorded in
// draws/tests/golden: the layouts are data, and a change to how they are written must not change
// a character of what they print. CRV_WRITE_DRAW_GOLDEN=1 records them afresh.
TEST_F(DrawPrinting, EveryLayoutPrintsExactlyAsRecorded) {
  schedule(30);
  struct Variant {
    const char* name;
    Byte coverVersion, extraColumns, changeOrderColumns;
    bool standardForm;  // the standard form layout (its own procedure)
    Byte printZeros;
  };
  const Variant variants[] = {
      {"standard", 0, 0, 0, false, 0},        {"standard-extra-adviser", 1, 1, 0, false, 1},
      {"changeorders", 0, 1, 1, false, 0},    {"quantity-adviser", 1, 2, 0, false, 0},
      {"preprinted", 3, 1, 0, false, 0},      {"standardform-extra", 0, 1, 0, true, 0},
      {"standardform-adviser", 1, 0, 0, true, 1},
  };
  const char* write = std::getenv("CRV_WRITE_DRAW_GOLDEN");
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    co.setJob([&](JCHEADER_Rec& j) {
      j.AIAPrintArchitect = v.coverVersion;
      j.AIAExtraColumns = v.extraColumns;
      j.AIAChangeOrderColumns = v.changeOrderColumns;
      j.GeneralContractorName = "Bay Construction Managers";
      j.ArchitectJobNo = "LA-77";
      j.DistOwner = 1;
      j.DistOther1 = 1;
      j.DistOther1Desc = "Lender";
    });
    draws::DRAW.PrintZeros = v.printZeros;
    forgetHandedPdf();
    fs::remove(workbookPath());
    drawtest::CapturedPages printed;
    const std::string pdf = v.standardForm ? printStandardForm() : printedPdf();
    ASSERT_FALSE(pdf.empty());
    // Every page as a reader of the paper sees it: level and upright rules, every text within
    // its box and clear of the others, nothing off the page.
    ASSERT_FALSE(printed.pages.empty());
    for (std::size_t n = 0; n < printed.pages.size(); ++n)
      EXPECT_THAT(report::pageFaultLines(printed.pages[n]), ::testing::IsEmpty()) << "page " << n + 1;
    const std::string got = outputOf(pdf, workbookPath());
    const std::string golden = std::string(CRV_TEST_SOURCE_DIR) + "/draws/tests/golden/" + v.name + ".txt";
    if (write && std::string(write) == "1") {
      fs::create_directories(fs::path(golden).parent_path());
      std::FILE* f = std::fopen(golden.c_str(), "wb");
      ASSERT_TRUE(f);
      std::fwrite(got.data(), 1, got.size(), f);
      std::fclose(f);
      continue;
    }
    std::FILE* f = std::fopen(golden.c_str(), "rb");
    ASSERT_TRUE(f) << "no recorded output at " << golden;
    std::string want;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) want.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(got, want);
  }
  draws::DRAW.PrintZeros = 0;
}

}  // namespace
