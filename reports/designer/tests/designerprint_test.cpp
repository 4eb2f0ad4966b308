// The designer prints over the shipped forms: the statement run through its form, a form
// made for another print refused, each data set's rows (outer joins), the catalogue the
// designer offers, and a design request while the designer is busy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/components/designer/runtimereport.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/ui/script.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "reports/designer/designerprint.h"
#include "reports/statements/statements.h"
#include "reports/statements/tests/statement_company.h"

namespace stmttest {
namespace {

using namespace crv;
using namespace crv::ui;
namespace fs = std::filesystem;
namespace FRB = crv::designer::FRB;

std::string shippedForm(const std::string& name) {
  const char* src = std::getenv("CRV_SOURCE_DIR");
  return (fs::path(src ? src : CRV_TEST_SOURCE_DIR) / "reports/designer/forms" / name).string();
}

class DesignerPrints : public ::testing::Test {
 protected:
  void SetUp() override {
    ar::setDesignerPrintObserver([this](const designer::CRuntimeReport& e) {
      printed.clear();
      for (const auto& t : e.PrintedTexts()) printed += t + "\n";
      rows = e.RecordsRead();
    });
    FRB::REPORTEDITACTION = 0;
    FRB::DESKTOPTHREAD = 0;
  }
  void TearDown() override {
    ar::setDesignerPrintObserver({});
    FRB::REPORTSEARCHPATH = "";
    FRB::REPORTFILENAME = "";
  }
  // A shipped form, copied into the company's forms folder (a print reads forms of the company
  // only); its folder there.
  std::string companyCopy(const std::string& form) {
    const std::string dir = company.dir() + "/Forms";
    fs::create_directories(dir);
    fs::copy_file(shippedForm(form), dir + "/" + form, fs::copy_options::overwrite_existing);
    return dir;
  }
  // Prints through a shipped form; the previewer is closed.
  void print(void (*procedure)(), const std::string& form, bool expectPreview = true) {
    FRB::REPORTSEARCHPATH = companyCopy(form);
    FRB::REPORTFILENAME = form;
    Script s;
    if (expectPreview) s.expectWindow("Print Preview").closeWindow();
    runWithScript(s, [procedure] { procedure(); });
  }
  bool has(const std::string& what) const { return printed.find(what) != std::string::npos; }

  StatementCompany company;
  std::string printed;
  std::int64_t rows = 0;
};

TEST_F(DesignerPrints, TheStatementRunPrintsTheWorkFileThroughTheCompanysForm) {
  const Long n = company.addCustomer("Builders;Northside", "ap@northside.com");
  company.addInvoice(n, "INV-2026-000123", 1000, 45);
  const std::string form = company.dir() + "/forms/Statement.frb";
  fs::create_directories(company.dir() + "/forms");
  fs::copy_file(shippedForm("Statement.frb"), form);
  company.exec("UPDATE \"SYSTEMS\" SET \"StatementFormat\" = 'ZazaDivov', \"StatementDesignerFile\" = '" + form + "'");
  ReportFilter = std::to_string(company.addFormat("U", false));
  Script s;
  s.expectWindow("Statement Date").press("?OK").expectWindow("Print Preview").closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  EXPECT_TRUE(has("Northside Builders")) << printed;
  EXPECT_TRUE(has("INV-2026-000123"));
  EXPECT_TRUE(has("Northwind Contracting"));
  EXPECT_TRUE(has("31 to 60 Days"));
  EXPECT_EQ(FRB::REPORTEDITACTION, 0);
  EXPECT_EQ(FRB::REPORTFILENAME.clip(), "Statement.frb");
}

TEST_F(DesignerPrints, AFormMadeForAnotherPrintIsRefused) {
  FRB::REPORTSEARCHPATH = companyCopy("Customers.frb");
  FRB::REPORTFILENAME = "Customers.frb";
  const std::string file = designer::fullFileName(FRB::REPORTSEARCHPATH.clip(), "Customers.frb");
  Script s;
  s.expectBeep().expectMessage(file + " File contain report of type \"PrintARCustFM\". Required report type: "
                                      "\"PrintARAgingFM\"!",
                               "Different report type");
  rows = -1;
  runWithScript(s, [] { ar::PrintARAgingFM(); });
  EXPECT_EQ(rows, -1) << "nothing processed";
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

TEST_F(DesignerPrints, EachDataSetDeliversOneRowPerLineWithItsParentsOrClearedFields) {
  const Long acme = company.addCustomer("Acme Ltd", "ap@acme.com");
  const Long lone = company.addCustomer("Lone Co", "");
  const Long inv = company.addInvoice(acme, "A-1", 300, 10, [] { ARI.JobID = "J-100"; });
  company.addInvoice(acme, "A-2", 200, 5, [] { ARI.JobID = "NOJOB"; });
  for (int i = 1; i <= 3; ++i)
    TestCompany::add(ARDETAIL, [&] {
      ARD.InvoiceID = inv;
      ARD.Description = "Line " + std::to_string(i);
      ARD.SequenceNo = i;
    });
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J-100";
    JCH.JobName = "Harbour Bridge";
  });
  TestCompany::add(NOTES, [&] {
    NOTE.CustomerID = acme;
    NOTE.Heading = "Called";
  });
  const Long r = company.addReceipt(acme, 500, 3);
  company.addLink(r, inv, 300);
  company.addLink(r, inv + 1, 200);
  company.addReceipt(lone, 50, 2);

  print(ar::PrintARAgingFM, "Aging.frb");
  EXPECT_EQ(rows, 4) << "three lines of A-1 and A-2 without lines";
  EXPECT_TRUE(has("Line 3")) << printed;
  EXPECT_TRUE(has("Acme Ltd"));

  print(ar::PrintARCustFM, "Customers.frb");
  EXPECT_EQ(rows, 2) << "Acme's note and Lone Co without notes";
  EXPECT_TRUE(has("Called")) << printed;
  EXPECT_TRUE(has("Lone Co"));

  print(ar::PrintARJobStatFM, "JobStatus.frb");
  EXPECT_EQ(rows, 2) << "one row per invoice, found job or not";
  EXPECT_TRUE(has("Harbour Bridge")) << printed;

  print(ar::PrintARRcptFM, "Receipts.frb");
  EXPECT_EQ(rows, 3) << "two applications of Acme's receipt and Lone Co's receipt alone";
  EXPECT_TRUE(has("A-2")) << printed;
}

TEST_F(DesignerPrints, TheCatalogueListsEveryBoundNameWithItsDescriptionAndPicture) {
  const std::string tree = ar::DesignerFieldTree(ar::statementDataSet());
  EXPECT_EQ(tree.rfind("@ProcessedFiles|1|0|PrintARStatementFM||'ARSPCust'|2|-1|ARSPCust||", 0), 0u) << tree;
  EXPECT_NE(tree.find("FPP osted|5|3|ARSI:FPPosted|@s3|"), std::string::npos);
  EXPECT_NE(tree.find("Aging 1 Desc|5|2|ARSC:Aging1Desc|@s20|"), std::string::npos);
  EXPECT_NE(tree.find("Phone Number|5|2|ARSC:Phone|@s20|"), std::string::npos);
  EXPECT_NE(tree.find("'ARSPInv'|4|-2|ARSPInv||"), std::string::npos);
  EXPECT_NE(tree.find("Invoice No|5|3|ARSI:InvoiceNo|@s15|"), std::string::npos) << "the full width";
  EXPECT_NE(tree.find("@Others|1|0| ||@Data|2|-1| ||User ID|5|2|UserID|@s3|"), std::string::npos);
  EXPECT_NE(tree.find("|StatementPrintDate|@d1b|"), std::string::npos);

  // Fields per table, and the catalogue's length in characters: the designer reads the
  // catalogue by that length, so a field described or pictured differently shows here. The
  // statement's is two longer than with the old cut widths of its work file: "@s15" for the
  // work order (was 8) and "@s200" for the description (was 30), kept at their full width.
  struct Count {
    ar::DataSet set;
    std::vector<std::size_t> fields;
    std::size_t length;
  } counts[] = {{ar::statementDataSet(), {67, 56}, 5110},
                {ar::agingDataSet(), {79, 24, 60}, 6319},
                {ar::customerDataSet(), {60, 8}, 2464},
                {ar::jobStatusDataSet(), {79, 60, 157}, 11802},
                {ar::receiptDataSet(), {18, 13, 79, 60}, 6747}};
  for (const Count& c : counts) {
    SCOPED_TRACE(c.set.reportType);
    ASSERT_EQ(c.set.tables.size(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(c.set.tables[i].fields.size(), c.fields[i]);
    const std::string t = ar::DesignerFieldTree(c.set);
    EXPECT_NE(t.find("Company Name|5|2|CompanyName|@s50|"), std::string::npos);
    EXPECT_EQ(t.size(), c.length);
  }
  // The job's text fields at the widths the job file is offered with in every catalogue.
  const std::string job = ar::DesignerFieldTree(ar::jobStatusDataSet());
  for (const char* entry : {"Lot Description|5|3|JCH:LotDescription|@s255|", "Tax Locality|5|3|JCH:TaxLocality|@s5|",
                            "Tax Locality 2|5|3|JCH:TaxLocality2|@s5|", "Billing Types|5|3|JCH:BillingTypes|@s5|",
                            "Department ID|5|3|JCH:DepartmentID|@s5|", "Certified Remarks|5|3|JCH:CertifiedRemarks|@s120|"})
    EXPECT_NE(job.find(entry), std::string::npos) << entry;
  EXPECT_EQ(ar::DesignerFieldDescription("ARI:GLAccount"), "GLA ccount");
  EXPECT_EQ(ar::DesignerFieldDescription("ARI:AIADraw"), "AIAD raw");
  EXPECT_EQ(ar::DesignerFieldDescription("JCH:DistOther1Desc"), "Dist Other 1 Desc");
  EXPECT_EQ(ar::DesignerFieldDescription("ARI:CustomerID"), "Customer ID");
}

// A design request opens the designer on the company's form; what is added there and saved
// prints on the next run. Without a form the designer starts a new one of the print's type.
TEST_F(DesignerPrints, ADesignRequestOpensTheDesignerAndTheSavedFormPrints) {
  company.addCustomer("Acme Ltd", "ap@acme.com");
  // The company's forms folder: the one place the designer saves.
  const std::string dir = company.dir() + "/Forms";
  fs::create_directories(dir);
  fs::copy_file(shippedForm("Customers.frb"), dir + "/Customers.frb");
  FRB::REPORTSEARCHPATH = dir;
  FRB::REPORTFILENAME = "Customers.frb";
  // Saving into the forms folder takes the right to design forms.
  crv::TestCompany::giveRight(USERID.clip(), &USERFILE_Rec::DesignForms);
  FRB::REPORTEDITACTION = 1;
  Script s;
  s.expectWindow("Report Designer - Customers and Notes")
      .pickRow("?Bands", 1)
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Reviewed by the office")
      .type("?Y", "300")
      .type("?W", "3000")
      .press("?AddObject")
      .press("?Save")
      .press("?Close");
  runWithScript(s, [] { ar::PrintARCustFM(); });
  EXPECT_EQ(GLOBALRESPONSE, 1);
  EXPECT_EQ(FRB::REPORTEDITACTION, 0) << "a design request is used once";
  EXPECT_EQ(FRB::DESKTOPTHREAD, 0) << "the designer is free again";

  Script p;
  p.expectWindow("Print Preview").closeWindow();
  runWithScript(p, [] { ar::PrintARCustFM(); });
  EXPECT_TRUE(has("Reviewed by the office")) << printed;
  EXPECT_TRUE(has("Acme Ltd"));

  FRB::REPORTSEARCHPATH = "";
  FRB::REPORTFILENAME = "";
  FRB::REPORTEDITACTION = 1;
  Script n;
  n.expectWindow("Report Designer - New report").press("?Close");
  runWithScript(n, [] { ar::PrintARRcptFM(); });
  EXPECT_EQ(FRB::DESKTOPTHREAD, 0);
}

TEST_F(DesignerPrints, ADesignRequestWhileTheDesignerIsOpenDoesNothingAndIsUsedOnce) {
  FRB::DESKTOPTHREAD = 99;
  FRB::REPORTEDITACTION = 1;
  Script s;
  runWithScript(s, [] { ar::PrintARCustFM(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(FRB::REPORTEDITACTION, 0);
  EXPECT_EQ(FRB::DESKTOPTHREAD, 99);
  FRB::DESKTOPTHREAD = 0;
}

}  // namespace
}  // namespace stmttest
