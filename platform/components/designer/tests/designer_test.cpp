// The report engine over a form file: pages through the form (checked as PDF text), group
// bands, the closed filter, the form file itself, and the designer window editing a form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/components/designer/runtimereport.h"
#include "platform/runtime/textline.h"
#include "platform/db/file.h"
#include "platform/report/layout.h"
#include "platform/report/tests/pagewords.h"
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
  std::string forms = dir + "/Forms";  // the company's forms folder
  void SetUp() override {
    makeFolders(forms);
    db::setDataFolder(dir);
  }
  void TearDown() override {
    db::setDataFolder("");
    std::filesystem::remove_all(dir);
  }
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

// Numbers of a form file beyond what its fields hold are brought within their range (a
// position or size stays within a hundred thousand inches, so no sum of a few leaves an int);
// a fraction is cut to its whole part; the form reads back as it was read.
TEST_F(DesignerTest, NumbersPastTheirFieldsAreBroughtWithinTheirRange) {
  struct Case {
    const char* json;
    std::int32_t height, x, pen;
  } cases[] = {
      {R"({"height": 1e300})", 100'000'000, 0, 10},
      {R"({"height": -1e300})", 0, 0, 10},
      {R"({"height": 18446744073709551615})", 100'000'000, 0, 10},
      {R"({"height": 12.9, "objects": [{"kind": "box", "at": [-1e19, 0, 5, 5], "pen": 3e9}]})", 12, -100'000'000,
       100'000'000},
      {R"({"objects": [{"kind": "line", "at": [2.5, 1, 1, 1], "pen": -9223372036854775808}]})", 250, 2, -100'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string text = std::string(R"({"form": "crv-report-form", "copies": 1e12, "margins": [1e300, 0, 0, 0], )") +
                             R"("bands": [)" + c.json + "]}";
    std::string why;
    const auto f = FormFile::fromText(text, &why);
    ASSERT_TRUE(f) << why;
    ASSERT_EQ(f->bands.size(), 1u);
    EXPECT_EQ(f->bands[0].height, c.height);
    EXPECT_EQ(f->copies, 99);
    EXPECT_EQ(f->marginLeft, 100'000'000);
    if (!f->bands[0].objects.empty()) {
      EXPECT_EQ(f->bands[0].objects[0].at.x, c.x);
      EXPECT_EQ(f->bands[0].objects[0].penWidth, c.pen);
    }
    const auto back = FormFile::fromText(f->toText(), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, *f);
  }
  // A boolean where a number belongs is 0 or 1, brought within range as well: false prints one
  // copy, and reads back so.
  for (const char* copies : {"false", "true"}) {
    SCOPED_TRACE(copies);
    const auto f = FormFile::fromText(std::string(R"({"form": "crv-report-form", "copies": )") + copies + "}");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->copies, 1);
    const auto back = FormFile::fromText(f->toText());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *f);
  }
  // A text where a number belongs is no form.
  EXPECT_FALSE(FormFile::fromText(R"({"form": "crv-report-form", "bands": [{"height": "tall"}]})"));
}

TEST_F(DesignerTest, TheDesignerWindowEditsAndSavesTheForm) {
  const std::string form = forms + "/edit.frm";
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

// Whatever name is typed, the form lands in the forms folder under a name ending in ".frm", and
// a file there that is no form of this print is never replaced. The company's own files stand
// beside the forms folder, as in a company folder.
TEST_F(DesignerTest, TheDesignerSavesOnlyFormsOfTheFormsFolder) {
  struct Own {
    const char* name;
    const char* text;
  };
  const std::vector<Own> own{{"company.db", "SQLite format 3"}, {"company.db-wal", "wal"},
                             {"company.db-shm", "shm"},         {"Company.ini", "[Company]"},
                             {"settings/QYSetup.ini", "[Email]"}, {"cardsim-journal.txt", "journal"},
                             {"keys/card.key", "key"},         {"KL/Export.txt", "Karen's"}};
  for (const Own& o : own) {
    makeFolders(std::filesystem::path(dir + "/" + o.name).parent_path().string());
    ASSERT_TRUE(writeFileAtomic(dir + "/" + o.name, o.text));
  }
  FormFile other = sampleForm();
  other.reportType = "OtherFM";
  ASSERT_TRUE(other.save(forms + "/other.frm"));
  ASSERT_TRUE(writeFileAtomic(forms + "/notes.frm", "not a form"));
  std::filesystem::create_symlink(dir + "/company.db", forms + "/db.frm");
  std::filesystem::create_symlink(dir, forms + "/up");

  struct Case {
    std::string typed;
    const char* savedAs;  // in the forms folder; nullptr: refused with `message`
    std::string message;
  };
  const auto cannot = [](const std::string& typed, const std::string& why) {
    return "\"" + typed + "\" cannot be used: " + why + ".";
  };
  const auto kept = [](const std::string& name) {
    return "The form could not be saved:|\"" + name + "\" is kept: it is not a form of this print. Give another name.";
  };
  const std::string out = "\"..\" would lead out of the forms folder", noFolder =
      "a file name names a file in the forms folder itself, without a folder", server =
      "a file name names a file in the forms folder of the company, never a place on the server";
  const std::vector<Case> cases{
      {"company.db", "company.db.frm", ""},
      {"company.db-wal", "company.db-wal.frm", ""},
      {"Company.ini", "Company.ini.frm", ""},
      {"Phases", "Phases.frm", ""},
      {"Phases.FRM", "Phases.FRM", ""},
      {"../company.db", nullptr, cannot("../company.db", out)},
      {"..\\Company.ini", nullptr, cannot("..\\Company.ini", out)},
      {"settings/QYSetup.ini", nullptr, cannot("settings/QYSetup.ini", noFolder)},
      {"keys\\card.key", nullptr, cannot("keys\\card.key", noFolder)},
      {"../KL/Export.txt", nullptr, cannot("../KL/Export.txt", out)},
      {"up/company.db", nullptr, cannot("up/company.db", noFolder)},
      {dir + "/company.db", nullptr, cannot(dir + "/company.db", server)},
      {"/etc/passwd", nullptr, cannot("/etc/passwd", server)},
      {"C:\\company.db", nullptr, cannot("C:\\company.db", server)},
      {"~/company.db", nullptr, cannot("~/company.db", server)},
      {".frm", nullptr, cannot(".frm", "a file name does not begin with a dot")},
      {"db.frm", nullptr, cannot("db.frm", "it leads out of the forms folder through a link")},
      {"", nullptr, "No file name was given: type the name of a file in the forms folder, such as Continuation.frm."},
      {"other.frm", nullptr, kept("other.frm")},
      {"notes", nullptr, kept("notes.frm")},
  };
  // A control character is refused as it is typed, as in every line of text, and nothing is saved.
  {
    Engine e;
    e.ReportType = "SampleFM";
    e.Form() = sampleForm();
    ui::Script s;
    s.expectWindow("Report Designer - SampleFM")
        .type("?FileName", "a\tb")
        .expectBeep()
        .expectRefusal("?FileName", *lineRefusal("a\tb", "This field"))
        .type("?FileName", "")
        .press("?Close");
    ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 2); });
  }
  for (const Case& c : cases) {
    Engine e;
    e.ReportType = "SampleFM";
    e.Form() = sampleForm();
    ui::Script s;
    s.expectWindow("Report Designer - SampleFM").type("?FileName", c.typed).press("?Save");
    if (!c.savedAs) s.expectMessage(c.message, "Report Designer").answer(1);
    s.press("?Close");
    ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), c.savedAs ? 1 : 2) << c.typed; });
    if (c.savedAs) {
      EXPECT_EQ(e.FullFileName, forms + "/" + c.savedAs) << c.typed;
      EXPECT_TRUE(FormFile::load(forms + "/" + c.savedAs)) << c.typed;
    }
  }
  for (const Own& o : own) EXPECT_EQ(readFile(dir + "/" + o.name).value_or(""), o.text) << o.name;
  EXPECT_EQ(FormFile::load(forms + "/other.frm")->reportType, "OtherFM");
  EXPECT_EQ(readFile(forms + "/notes.frm").value_or(""), "not a form");
  // The folder holds the saved forms and what was there before, nothing else.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(forms)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Company.ini.frm", "Phases.FRM", "Phases.frm", "company.db-wal.frm",
                                             "company.db.frm", "db.frm", "notes.frm", "other.frm", "up"}));
}

// A form opened from elsewhere (a path the settings name) is saved into the forms folder under
// its own name; the file it came from is never written by the designer.
TEST_F(DesignerTest, AFormOpenedFromElsewhereIsSavedIntoTheFormsFolder) {
  const std::string elsewhere = dir + "/company.db";
  ASSERT_TRUE(sampleForm().save(elsewhere));
  const std::string before = *readFile(elsewhere);
  Engine e;
  e.FullFileName = elsewhere;
  ASSERT_TRUE(e.LoadReport());
  ui::Script s;
  s.expectWindow("Report Designer - Sales by Customer").expectText("?FileName", "company.db").press("?Save").press("?Close");
  ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 1); });
  EXPECT_EQ(*readFile(elsewhere), before);
  EXPECT_EQ(e.FullFileName, forms + "/company.db.frm");
  EXPECT_TRUE(FormFile::load(forms + "/company.db.frm"));
}

// A saved form opens again from the designer (only forms of its own print are offered), and
// the designer previews the form as it stands over the print's rows.
TEST_F(DesignerTest, TheDesignerOpensASavedFormAndPreviewsIt) {
  FormFile saved = sampleForm();
  saved.reportName = "Saved Sales";
  ASSERT_TRUE(saved.save(forms + "/b.frm"));
  FormFile other = sampleForm();
  other.reportType = "OtherFM";
  ASSERT_TRUE(other.save(forms + "/a.frm"));
  Engine e;
  e.rows = {{"Acme", "Nails", 10}, {"Acme", "Saw", 20}};
  e.pdf = dir + "/preview.pdf";
  e.ReportType = "SampleFM";
  e.ReportName = "New report";
  ui::Script s;
  s.expectWindow("Report Designer - New report")
      .expectRows("?Bands", 0)
      .press("?Open")
      .expectWindow("Open Form")
      .expectRows("?Forms", 1)
      .expectRow("?Forms", 1, {"b.frm"})
      .press("?Open")
      .expectWindow("Report Designer - Saved Sales")
      .expectText("?FileName", "b.frm")
      .expectText("?ReportName", "Saved Sales")
      .expectRows("?Bands", 5)
      .press("?Preview")
      .press("?Close");
  ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 2); });
  EXPECT_EQ(e.FullFileName, forms + "/b.frm");
  ASSERT_TRUE(EXISTS(e.pdf));
  const std::string text = pdfText(e.pdf);
  EXPECT_NE(text.find("Customer: Acme"), std::string::npos) << text;
  EXPECT_NE(text.find("Saw"), std::string::npos) << text;

  // With no saved form of its print the designer says so.
  Engine none;
  none.ReportType = "ThirdFM";
  ui::Script t;
  t.expectWindow("Report Designer - ThirdFM")
      .press("?Open")
      .expectMessage("No form of this print has been saved in the forms folder yet.", "Open Form")
      .answer(1)
      .press("?Close");
  ui::runWithScript(t, [&] { EXPECT_EQ(none.EditPage(), 2); });
}

// Esc gives up the Open Form list as its Cancel does: the designer goes on with the form it had.
TEST_F(DesignerTest, EscGivesUpOpenForm) {
  ASSERT_TRUE(sampleForm().save(forms + "/b.frm"));
  Engine e;
  e.ReportType = "SampleFM";
  e.ReportName = "New report";
  ui::Script s;
  s.expectWindow("Report Designer - New report")
      .press("?Open")
      .expectWindow("Open Form")
      .key(ui::KEY::Esc)
      .expectWindow("Report Designer - New report")
      .expectRows("?Bands", 0)
      .press("?Close");
  ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 2); });
  EXPECT_EQ(e.FullFileName, "");
}

// A second band of a kind a page has once (a second page header, a second title) added in the
// designer prints with the first: the headers stacked one under the other on every page, the
// titles one after the other before the first row.
TEST_F(DesignerTest, ASecondPageHeaderOrTitleAddedInTheDesignerPrints) {
  const std::string form = forms + "/two.frm";
  FormFile f = sampleForm();
  f.bands.insert(f.bands.begin() + 1, FormBand{BandKind::PageHeader, "head", 300, "", false,
                                               {FormObject::label("Alpha", {0, 0, 2000, 200})}});
  ASSERT_TRUE(f.save(form));
  Engine e;
  e.FullFileName = form;
  e.pdf = dir + "/two.pdf";
  for (int i = 0; i < 60; ++i) e.rows.push_back({i < 30 ? "Acme" : "Birch", "Nails", i});
  ASSERT_TRUE(e.LoadReport());
  ui::Script s;
  s.expectWindow("Report Designer - Sales by Customer")
      .choose("?BandKind", "Page Header")
      .type("?BandHeight", "250")
      .press("?AddBand")
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Bravo")
      .type("?X", "0")
      .type("?Y", "0")
      .type("?W", "2000")
      .type("?H", "200")
      .press("?AddObject")
      .choose("?BandKind", "Title")
      .type("?BandHeight", "250")
      .press("?AddBand")
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Charlie")
      .press("?AddObject")
      .press("?Save")
      .press("?Preview")
      .press("?Close");
  ui::runWithScript(s, [&] { EXPECT_EQ(e.EditPage(), 1); });
  auto saved = FormFile::load(form);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->bands.size(), 8u);
  ASSERT_TRUE(EXISTS(e.pdf));
  const std::string text = pdfText(e.pdf);
  ASSERT_NE(text.find("Birch"), std::string::npos) << text;
  for (int page : {1, 2}) {
    const auto words = report::testkit::pageWords(e.pdf, page);
    const auto alpha = report::testkit::findWord(words, "Alpha"), bravo = report::testkit::findWord(words, "Bravo");
    ASSERT_FALSE(alpha.text.empty()) << page;
    ASSERT_FALSE(bravo.text.empty()) << page;
    // The second header stands under the first, by the first's height, at the same left.
    EXPECT_NEAR(bravo.top - alpha.top, 300, 20) << page;
    EXPECT_NEAR(bravo.left, alpha.left, 5) << page;
    // The rows begin below both headers.
    for (const auto& w : words) {
      if (w.text == "Nails") {
        EXPECT_GT(w.top, bravo.bottom) << page;
      }
    }
  }
  // Both titles, once, in the form's order, before the first row.
  const auto first = text.find("Sales by Customer"), second = text.find("Charlie");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, text.find("Customer: Acme"));
  EXPECT_EQ(text.find("Charlie", second + 1), std::string::npos) << text;
}

// A form named to be printed (by a user, or kept by a record) is read only when it is a form
// of the company folder; every other name gets the same refusal, never a byte of the file,
// and a device or a pipe is never opened to wait on.
TEST_F(DesignerTest, OnlyAFormOfTheCompanyIsReadAndEveryOtherNameIsRefusedAlike) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(sampleForm().save(forms + "/Statement.frm"));
  ASSERT_TRUE(sampleForm().save(dir + "/own.frm"));
  const std::string other = uniqueTempName("othercompany", "");
  ASSERT_TRUE(makeFolders(other + "/Forms"));
  ASSERT_TRUE(sampleForm().save(other + "/Forms/Statement.frm"));
  const std::string secret = "root:x:0:0:form-secret-bytes";
  ASSERT_TRUE(writeFileAtomic(forms + "/Notes.frm", secret));
  fs::create_symlink(other + "/Forms/Statement.frm", forms + "/Linked.frm");
  fs::create_symlink("/dev/urandom", forms + "/Random.frm");
  fs::create_symlink(other + "/Forms", forms + "/Elsewhere");
  ASSERT_EQ(::mkfifo((forms + "/Pipe.frm").c_str(), 0600), 0);
  const std::string up = fs::relative(other, dir).string();

  for (const std::string& good : {std::string("Forms\\Statement.frm"), std::string("Forms/Statement.frm"),
                                  std::string("Forms\\Statement.frm  "), forms + "/Statement.frm",
                                  dir + "/Forms/../own.frm", std::string("own.frm"), std::string(".\\own.frm")}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(companyForm(good));
    Engine e;
    e.FullFileName = good;
    EXPECT_TRUE(e.LoadReport());
    EXPECT_EQ(e.ReportType, "SampleFM");
  }

  const std::vector<std::string> refused{"/etc/passwd", "../../../../../../../etc/passwd", "..\\" + up.substr(3) + "\\Forms\\Statement.frm",
                                         other + "/Forms/Statement.frm", "Forms\\Linked.frm", "Forms\\Elsewhere\\Statement.frm",
                                         "/dev/zero", "/dev/urandom", "Forms\\Random.frm", "Forms\\Pipe.frm",
                                         "Forms\\Missing.frm", "Forms", "Forms\\", "Forms\\Notes.frm", "C:\\Forms\\Statement.frm",
                                         "\\\\server\\share\\x.frm", "~/x.frm", "", dir + "/../" + up.substr(3) + "/Forms/Statement.frm"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(companyForm(name));
    Engine e;
    e.FullFileName = name;
    e.ReportType = "Before";
    EXPECT_FALSE(e.LoadReport());
    EXPECT_EQ(e.LastError(), formRefusal(name));
    EXPECT_EQ(e.ReportType, "Before") << "nothing of the file is taken";
    EXPECT_EQ(e.LastError(), "ZazaDivov filename: " + name + " does not exist.");
    if (name != "Forms\\Notes.frm") {
      EXPECT_EQ(companyPicture(name), "");
    }
  }

  // A parser's words never quote the file.
  for (const std::string& text : {secret, std::string("{\"form\": \"crv-report-form\", \"copies\": \"") + secret + "\"}",
                                  std::string("{\"form\": ") + secret}) {
    std::string why;
    EXPECT_FALSE(FormFile::fromText(text, &why));
    EXPECT_EQ(why, "not a report form");
  }
  std::string why;
  EXPECT_FALSE(FormFile::load(forms + "/Notes.frm", &why));
  EXPECT_EQ(why, "not a report form");
  EXPECT_FALSE(FormFile::load("/dev/zero", &why)) << "a device is never read";
  EXPECT_EQ(why, "the form could not be read");

  // A form's pictures are files of the company too; the registered ones stand as named.
  ASSERT_TRUE(writeFileAtomic(forms + "/logo.png", "png"));
  EXPECT_EQ(companyPicture("Forms\\logo.png"), forms + "/logo.png");
  EXPECT_EQ(companyPicture("~logo.png"), "~logo.png");
  fs::remove_all(other);
}

}  // namespace
