// The report engine over a form file: pages through the form (checked as PDF text), group
// bands, the closed filter, the form file itself, and the designer window editing a form.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/components/designer/runtimereport.h"
#include "platform/report/layout.h"
#include "platform/report/tests/shellrun.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/files.h"
#include "platform/runtime/str.h"
#include "platform/ui/script.h"

using namespace crv;
using namespace crv::designer;

namespace {

std::string pdfText(const std::string& pdf) { return report::testkit::run("pdftotext -layout '" + pdf + "' -"); }

struct Row {
  const char* customer;
  const char* item;
  int amount;
};

// An engine over a few rows held in memory, with their names bound.
class Engine : public CRuntimeReport {
 public:
  std::vector<Row> rows;
  std::size_t at = 0;
  Str<20> customer, item;
  Long amount = 0;
  Str<20> prevCustomer, keptCustomer;
  std::string pdf;
  bool filterRows = true;

  Engine() {
    PUSHBIND(true);
    BIND("Customer Name", customer);
    BIND("Item", item);
    BIND("Amount", amount);
  }
  ~Engine() override { POPBIND(); }
  Expression filterExpr;
  bool OpenView() override {
    at = 0;
    filterExpr = Filter.empty() ? Expression() : parseExpression(Filter);
    return true;
  }
  int NextRecord() override {
    while (at < rows.size()) {
      customer = rows[at].customer;
      item = rows[at].item;
      amount = rows[at].amount;
      ++at;
      if (!filterExpr.ok() || evaluateFilter(filterExpr)) return 0;
    }
    return 33;
  }
  void SaveRecord() override {
    prevCustomer = keptCustomer;
    keptCustomer = customer;
  }
  void RestorePrevious() override { customer = prevCustomer; }
  void RestoreRecord() override { customer = keptCustomer; }
  void Preview(std::vector<std::string>& pages) override {
    if (!pages.empty()) report::pagesToPdf(pages, pdf);
  }
};

FormFile sampleForm() {
  FormFile f;
  f.reportType = "SampleFM";
  f.reportName = "Sales by Customer";
  FormObject title;
  title.kind = ObjectKind::Label;
  title.expression = "Sales by Customer";
  title.at = {0, 0, 4000, 250};
  FormObject cust;
  cust.kind = ObjectKind::Field;
  cust.expression = "'Customer: ' & CLIP(Customer Name)";
  cust.at = {0, 0, 4000, 200};
  FormObject item;
  item.expression = "Item";
  item.at = {200, 0, 2000, 200};
  FormObject amount;
  amount.expression = "Amount";
  amount.picture = "@n9.2";
  amount.at = {3000, 0, 1500, 200};
  FormObject end;
  end.kind = ObjectKind::Label;
  end.expression = "End of report";
  end.at = {0, 0, 3000, 200};
  FormObject footer;
  footer.expression = "'Closing ' & CLIP(Customer Name)";
  footer.at = {0, 0, 4000, 200};
  f.bands = {FormBand{BandKind::Title, "title", 300, "", false, {title}},
             FormBand{BandKind::GroupHeader, "cust", 250, "Customer Name", false, {cust}},
             FormBand{BandKind::Detail, "detail", 220, "", false, {item, amount}},
             FormBand{BandKind::GroupFooter, "custEnd", 250, "Customer Name", false, {footer}},
             FormBand{BandKind::Summary, "summary", 250, "", false, {end}}};
  return f;
}

class DesignerTest : public ::testing::Test {
 protected:
  std::string dir = uniqueTempName("designer", "");
  void SetUp() override { makeFolders(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(DesignerTest, PrintsThroughTheFormWithGroupsAndAFilter) {
  const std::string form = dir + "/sales.frm";
  FormFile f = sampleForm();
  f.filter = "Amount > 5";
  ASSERT_TRUE(f.save(form));
  Engine e;
  e.rows = {{"Acme", "Bricks", 10}, {"Acme", "Sand", 3}, {"Acme", "Mortar", 7}, {"Zenith", "Tiles", 20}};
  e.pdf = dir + "/sales.pdf";
  e.FullFileName = form;
  ASSERT_TRUE(e.LoadReport());
  EXPECT_EQ(e.ReportType, "SampleFM");
  EXPECT_EQ(e.ProcessData(4), 1);
  EXPECT_EQ(e.RecordsRead(), 3);
  const std::string text = pdfText(e.pdf);
  for (const char* want : {"Sales by Customer", "Customer: Acme", "Bricks", "10.00", "Mortar", "Closing Acme",
                           "Customer: Zenith", "Tiles", "20.00", "Closing Zenith", "End of report"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  EXPECT_EQ(text.find("Sand"), std::string::npos);
  EXPECT_LT(text.find("Closing Acme"), text.find("Customer: Zenith"));
}

TEST_F(DesignerTest, NoRowsMakesNoPagesAndAnExpressionCannotReachOutside) {
  FormFile f = sampleForm();
  // A name nobody bound is an error of the expression, not a way out of the language.
  f.bands[2].objects[0].expression = "SYSTEM('touch x')";
  ASSERT_TRUE(f.save(dir + "/f.frm"));
  Engine e;
  e.FullFileName = dir + "/f.frm";
  ASSERT_TRUE(e.LoadReport());
  EXPECT_EQ(e.ProcessData(0), 2);
  EXPECT_TRUE(e.Pages().empty());
  e.rows = {{"Acme", "Bricks", 10}};
  e.pdf = dir + "/one.pdf";
  EXPECT_EQ(e.ProcessData(1), 1);
  EXPECT_FALSE(EXISTS(dir + "/x"));
}

TEST_F(DesignerTest, FormFilesAndNames) {
  const FormFile f = sampleForm();
  auto back = FormFile::fromText(f.toText());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, f);
  std::string why;
  EXPECT_FALSE(FormFile::fromText("{\"bands\": []}", &why));
  EXPECT_FALSE(FormFile::load(dir + "/missing.frm", &why));
  struct Case {
    const char *path, *name, *full;
  };
  for (const Case& c : {Case{"C:\\Forms\\", "inv.frm", "C:\\Forms\\inv.frm"}, Case{"C:\\Forms", "inv.frm", "C:\\Forms\\inv.frm"},
                        Case{"", "inv.frm", "inv.frm"}, Case{"C:\\Forms", "", ""}}) {
    EXPECT_EQ(fullFileName(c.path, c.name), c.full);
  }
  auto tree = parseFieldTree("@Others|1|0| ||@Data|2|-1| ||User ID|5|2|UserID|@s3|");
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[2].name, "UserID");
  EXPECT_EQ(tree[2].picture, "@s3");
  EXPECT_EQ(NLS("NoRecordsFound", "Message", "x", "No records found!"), "No records found!");
}

// A form file whose names run past their limits is read with them cut between characters,
// so the form writes back as it reads (a cut inside a character could not be written).
TEST_F(DesignerTest, LongNamesAreCutBetweenCharacters) {
  std::string euros;
  for (int i = 0; i < 30; ++i) euros += "\xE2\x82\xAC";
  std::string why;
  const auto f = FormFile::fromText(R"({"form": "crv-report-form", "reportName": ")" + euros + R"(", "bands": []})", &why);
  ASSERT_TRUE(f) << why;
  EXPECT_EQ(f->reportName, euros.substr(0, 63));
  const auto back = FormFile::fromText(f->toText(), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(*back, *f);
}

TEST_F(DesignerTest, TheDesignerWindowEditsAndSavesTheForm) {
  const std::string form = dir + "/edit.frm";
  ASSERT_TRUE(sampleForm().save(form));
  Engine e;
  e.FullFileName = form;
  e.SetFieldTree("@Others|1|0| ||@Data|2|-1| ||Item shown|5|2|Item|@s20|Amount shown|5|2|Amount|@n9.2|");
  ASSERT_TRUE(e.LoadReport());
  ui::Script s;
  s.expectWindow("Report Designer - Sales by Customer")
      .type("?ReportName", "Sales Report")
      .pickRow("?Bands", 3)
      .pickRow("?Catalogue", 2)
      .press("?UseField")
      .expectText("?Expression", "Amount")
      .type("?X", "5000")
      .press("?AddObject")
      .pickRow("?Bands", 1)
      .choose("?BandKind", "Page Header")
      .type("?BandHeight", "400")
      .press("?SetBand")
      .press("?Save")
      .press("?Close");
  ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 1); });
  auto saved = FormFile::load(form);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->reportName, "Sales Report");
  EXPECT_EQ(saved->bands[0].kind, BandKind::PageHeader);
  EXPECT_EQ(saved->bands[0].height, 400);
  ASSERT_EQ(saved->bands[2].objects.size(), 3u);
  EXPECT_EQ(saved->bands[2].objects[2].expression, "Amount");
  EXPECT_EQ(saved->bands[2].objects[2].picture, "@n9.2");
  EXPECT_EQ(saved->bands[2].objects[2].at.x, 5000);
}

TEST_F(DesignerTest, TheDesignerSavesOnlyInTheFormsFolder) {
  const std::string sub = dir + "/forms";
  makeFolders(sub);
  const std::string form = sub + "/a.frm";
  ASSERT_TRUE(sampleForm().save(form));
  Engine e;
  e.FullFileName = form;
  ASSERT_TRUE(e.LoadReport());
  ui::Script s;
  s.expectWindow("Report Designer - Sales by Customer").type("?FileName", "../escaped.frm").press("?Save").press("?Close");
  ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 1); });
  EXPECT_FALSE(EXISTS(dir + "/escaped.frm"));
  EXPECT_EQ(e.FullFileName.rfind(sub + "/", 0), 0u) << e.FullFileName;
  EXPECT_TRUE(EXISTS(e.FullFileName));
}

}  // namespace
