// The sample company as a new user tries it, through the windows: the kitchen renovation's
// job costs billed by the automatic billing and posted, the draw job's application open on its
// figures, the register and the card processor ready, and the sales clerk refused where
// posting or invoice entry is needed while the administrator goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/module.h"
#include "frame/pdf/defaulthooks.h"
#include "frame/pdf/outputhooks.h"
#include "frame/userfiles.h"
#include "exchange/importformat.h"
#include "host/demo.h"
#include "host/init.h"
#include "host/menu.h"
#include "host/procedures.h"
#include "host/serve.h"
#include "host/tests/host_fixture.h"
#include "invoice_print/tests/drawn_text.h"
#include "host/settings.h"
#include "host/users.h"
#include "platform/abc/errors.h"
#include "platform/abc/exports.h"
#include "platform/abc/ini.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/rows.h"
#include "platform/report/layout.h"
#include "platform/report/pagecheck.h"
#include "platform/report/report.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/ar/arspcust.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/passfail.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/testing/company.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/libs/autoentry.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvmisc/reportexport.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/textline.h"
#include "platform/ui/list.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "reports/analysis/asofentries.h"
#include "reports/analysis/historyentries.h"
#include "reports/designer/designerprint.h"
#include "reports/statements/statementcore.h"
#include "reports/testing/books.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "reports/analysis/agingentries.h"
#include "receipts/reconcilebrowse.h"
#include "draws/drawfigures.h"
#include "draws/drawprint.h"

namespace crv::host {
namespace {

using namespace crv::ui;
using testing::TempFolder;
namespace fs = std::filesystem;

constexpr const char* kPassword = "a-long-enough-password";
constexpr const char* kAddChangeOrders =
    "Corvane will now retrieve information from the change order file.|This process will change the appearance of "
    "the continuation sheet|by adding new change orders.||If this draw request has been submitted for approval, but "
    "no A/R|Billing has been created, this process should be postponed until|after the billing.||Do you wish to add "
    "change orders now?";

// One sample company for the suite; each test signs in as a user of it, as a session does.
class DemoWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempFolder;
    makeSample(tmp_->path());
  }
  // The sample company in root/company, its card key in root/keys, as of the sample's day.
  static fs::path makeSample(const fs::path& root) {
    InitOptions o;
    o.folder = root / "company";
    o.demo = true;
    o.asOf = DATE(6, 30, 2025);
    o.keyFolder = root / "keys";
    initCompany(o, kPassword);
    fs::copy(o.folder, root / "pristine", fs::copy_options::recursive);
    return o.folder;
  }
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
  }

  // A copy of the sample as it was made, for a test that changes what other tests read.
  static fs::path freshCopy(const std::string& name) {
    const fs::path to = tmp_->path() / name;
    fs::remove_all(to);
    fs::copy(tmp_->path() / "pristine", to, fs::copy_options::recursive);
    return to;
  }

  // Signs `user` in to the sample, or to a copy of it in `folder`.
  void signIn(std::string_view user, const fs::path& folder = {}) {
    company_ = loadCompany(folder.empty() ? tmp_->path() / "company" : folder);
    connectCompany(company_);
    setClockOverride(DATE(6, 30, 2025), 0);
    setSessionGlobals(company_, std::string(user));
    library_ = std::make_unique<ar::ModuleLibrary>(std::vector<std::string>{});
    startModuleServices();
    errors_.Init();
    ini_.Init((company_.folder.settingsFolder() / "Corvane.ini").string());
    startSessionModule(&errors_, &ini_);
    ASSERT_TRUE(loadUserRecord());
  }
  // A firm's own company, as `init` makes it without the sample, in `own`/firm as of `asOf`,
  // signed in to as its administrator: its folder.
  fs::path signInToOwnFirm(const TempFolder& own, Date asOf) {
    InitOptions o;
    o.folder = own.path() / "firm";
    o.asOf = asOf;
    o.keyFolder = own.path() / "keys";
    initCompany(o, kPassword);
    signIn("ADM", o.folder);
    return o.folder;
  }
  void TearDown() override {
    if (library_) {
      ar::CRVAR_KILL();
      library_.reset();
    }
    clearClockOverride();
    db::closeConnection();
  }

  static TempFolder* tmp_;
  Company company_;
  std::unique_ptr<ar::ModuleLibrary> library_;
  abc::ErrorClass errors_;
  abc::INIClass ini_;
};
TempFolder* DemoWindows::tmp_ = nullptr;

// Every file of the company folder and of the key folder, with its contents, but the forms
// folder's and the database's own (a sign-in reads the database, which moves its journal).
std::map<std::string, std::string> companyFilesOf(const fs::path& company, const fs::path& keys) {
  std::map<std::string, std::string> files;
  for (const fs::path& root : {company, keys}) {
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = e.path().lexically_relative(company).generic_string();
      if (rel.rfind("Forms/", 0) == 0 || rel.rfind("company.db", 0) == 0 || rel.rfind("temp/", 0) == 0) continue;
      files[rel] = readFile(e.path().string()).value_or("?");
    }
  }
  return files;
}

// Billing → "Draw Continuation Designer" as a user whose only right is to design forms: each of the
// company's own files typed as the form's name (by its name in the folder, by its path from the
// forms folder and by its full path), the key file, the other users' folders. The form only
// ever lands in the forms folder, under a name ending in ".frm"; every file of the company is
// as it was and the company still opens. The sample as it was made: every form in its folder
// that it did not ship is one this test saved, whatever forms other tests made in theirs.
TEST_F(DemoWindows, AFormTypedAsAFileOfTheCompanyNeverReplacesIt) {
  const fs::path folder = freshCopy("forms-typed");
  signIn("ADM", folder);
  UserChange nobody;
  nobody.userId = "NOR";
  nobody.fullName = "No Rights";
  nobody.rights = std::vector<std::string>{"design-forms"};
  nobody.passwordHash = "not-a-password-hash";
  addUser(nobody);
  TearDown();
  signIn("NOR", folder);
  const fs::path root = company_.folder.root;
  const fs::path keys = tmp_->path() / "keys";
  ASSERT_FALSE(fs::is_empty(keys));
  const std::map<std::string, std::string> before = companyFilesOf(root, keys);
  ASSERT_TRUE(before.count("Company.ini") && before.count("settings/QYSetup.ini")) << before.size();
  std::map<std::string, std::string> shippedForms;
  for (const char* f : {"SalesOrder.frm", "PickTicket.frm", "PackSlip.frm", "PriceQuote.frm", "Statement.frm", "Aging.frm",
                        "Customers.frm", "JobStatus.frm", "Receipts.frm", "DrawCover.frm", "DrawContinuation.frm"})
    shippedForms[f] = readFile((root / "Forms" / f).string()).value_or("?");

  std::vector<std::string> typed{"company.db", "company.db-wal", "company.db-shm", "../company.db",
                                 (root / "company.db").string(), "KL/Export.txt", "../KL/Export.txt",
                                 "../ADM/x", (keys / "card.key").string(), "../../keys/card.key"};
  for (const auto& [rel, text] : before) {
    typed.push_back(rel);
    typed.push_back("../" + rel);
    typed.push_back((root / rel).string());
  }
  // The draw cover's designer: the one designer whose form the settings never name.
  const MenuEntry* entry = menuEntryOf("PrintAIACoverFM");
  ASSERT_TRUE(entry);
  int saved = 0;
  for (const std::string& name : typed) {
    const NamedFile named =
        nameFileIn(designer::formsFolder(), name, designer::formFileRule("PrintAIACoverFM"));
    Script s;
    s.expectWindow("Report Designer - New report").type("?FileName", name).press("?Save");
    if (!named) s.expectMessage(named.refusal, "Report Designer").answer(BUTTON::OK);
    std::error_code ec;
    if (named && fs::exists(named.path, ec))  // saved under the same name before
      s.expectMessage("A form named " + named.name + " is already in the forms folder.|Do you want to replace it?",
                      "Replace Form")
          .answer(1);
    s.press("?Close");
    runWithScript(s, [&] { runMenuEntry(*entry); });
    if (named) {
      ++saved;
      EXPECT_EQ(named.path, (root / "Forms" / named.name).string()) << name;
      EXPECT_TRUE(designer::FormFile::load(named.path)) << name;
    }
  }
  EXPECT_GT(saved, 5);
  EXPECT_EQ(companyFilesOf(root, keys), before);
  // The saved forms beside the sample's own forms of the order and quote prints, which stay
  // as they were shipped.
  for (const auto& e : fs::directory_iterator(root / "Forms")) {
    EXPECT_EQ(e.path().extension(), ".frm") << e.path();
    const auto shipped = shippedForms.find(e.path().filename().string());
    if (shipped != shippedForms.end()) {
      EXPECT_EQ(readFile(e.path().string()).value_or(""), shipped->second) << e.path();
      continue;
    }
    EXPECT_EQ(designer::FormFile::load(e.path().string())->reportType, "PrintAIACoverFM") << e.path();
  }
  for (const fs::path& p : testing::filesContaining(root, "crv-report-form"))
    EXPECT_EQ(p.parent_path(), root / "Forms") << p;
  for (const fs::path& p : testing::filesContaining(keys, "crv-report-form")) ADD_FAILURE() << p;
  // The company still opens, and its administrator still signs in.
  TearDown();
  signIn("ADM", folder);
}

// Every other road that writes a file under a name a user typed or a save dialog answered,
// aimed at each of the company's own files (by its full path, and by its name from the
// company folder, the sessions' current folder), the key file and another user's folder: the
// report export, the PDF of a report, "Send List Contents To", the export of posted receipts
// and the invoice export's typed name. Each is refused in words, and no file of the company
// changes.
TEST_F(DemoWindows, NoSavedFileReplacesAFileOfTheCompany) {
  signIn("ADM");
  const fs::path root = company_.folder.root;
  const fs::path keys = tmp_->path() / "keys";
  for (const char* db : {"company.db", "company.db-wal", "company.db-shm"}) ASSERT_TRUE(fs::exists(root / db)) << db;
  const std::map<std::string, std::string> before = companyFilesOf(root, keys);
  std::vector<std::string> aims{(root / "company.db").string(), (root / "company.db-wal").string(),
                                (root / "company.db-shm").string(), "company.db", "Company.ini",
                                "settings/QYSetup.ini", "../company/company.db"};
  for (const auto& [rel, text] : before) aims.push_back(rel.rfind("../", 0) == 0 ? rel : (root / rel).string());
  CurrentFolderSaver back;
  ASSERT_TRUE(SETPATH(root.string()));

  // The list "Send List Contents To" is asked about.
  struct Row {
    Str<20> name;
  };
  Queue<Row> rows;
  rows.buffer().name = "Acme";
  rows.ADD();
  QueueSource<Row> source(rows);
  source.field(&Row::name);
  Window list("BROWSE", "Customers");
  Control& listControl = list.list("?List");
  listControl.at(4, 4, 100, 60).from(source).columns({Col("Customer", 80)});
  SendToBlock block;
  block.List = &listControl;
  block.Title = "Customers";

  for (const std::string& aim : aims) {
    SCOPED_TRACE(aim);
    const NamedFile chosen = chosenFile(aim);
    ASSERT_FALSE(chosen);
    {
      FREE(RXQUEUE);
      RXQ.Line = "a line";
      ADD(RXQUEUE);
      Script s;
      s.expectFileDialog("Export Report").answer(aim).expectMessage(chosen.refusal, "File Name Refused").answer(1);
      runWithScript(s, [] { REPORTEXPORT(); });
      FREE(RXQUEUE);
    }
    {
      Script s;
      s.expectFileDialog("PDF File Name and Location").answer(aim).expectMessage(chosen.refusal, "File Name Refused")
          .answer(1);
      runWithScript(s, [] {
        std::string file = "Report.pdf";
        EXPECT_FALSE(ar::defaultReportOutputHooks().chooseFile("PDF File Name and Location", file, "PDF Files|*.pdf"));
      });
    }
    {
      Script s;
      s.expectWindow("Send List Contents To")
          .press("?OK")
          .expectFileDialog("Save List Contents")
          .answer(aim)
          .expectMessage(chosen.refusal, "File Name Refused")
          .answer(1)
          .expectWindow("Send List Contents To")
          .press("?Cancel");
      runWithScript(s, [&] { SendTo_Window(block); });
    }
    {
      Script s;
      s.expectWindow("Export Posted Receipt Information")
          .press("?DASTAGALL")
          .press("?Proceed")
          .expectFileDialog("Save As")
          .answer(aim)
          .expectMessage(chosen.refusal, "File Name Refused")
          .answer(1)
          .press("?Close");
      runWithScript(s, [] { ar::callProcedure("ExportPostedReceipts"); });
    }
    // A typed name is a file of the user's own folder: whatever reaches out of it is refused.
    const ar::UserFile typed = ar::userFile(aim);
    if (typed) {
      EXPECT_EQ(typed.path.rfind(ar::userFolder() + "/", 0), 0u) << typed.path;
      continue;
    }
    Script s;
    s.expectWindow("Accounts Receivable Invoice Export")
        .type("?FileName", aim)
        .press("?Proceed")
        .expectMessage(typed.refusal, "File Name Refused")
        .answer(1)
        .press("?Cancel");
    runWithScript(s, [] {
      CLEAR(ARB);
      ARB.BatchID = 1;
      abc::openProcedure("ExportARInv");
    });
  }
  EXPECT_EQ(companyFilesOf(root, keys), before);
}

// The automatic billing of the kitchen renovation into the first batch, with the layout the
// clerk chooses in `choose`.
void billTheKitchenRenovation(const std::function<void(Script&)>& choose) {
  Script s;
  s.expectWindow("Auto Billing Job Selection")
      .pickRow("?Browse:1", std::string(kDemoAutoBillingJob))
      .press("?Tag")
      .press("?Proceed")
      .expectWindow("Create Automatic Job Billings");
  choose(s);
  s.type("?Batch", "1")
      .press("?Proceed")
      .expectMessage("A billing for $4,980.60 was created for Job (24-105) Madrona Kitchen Renovation.", "Billing Created")
      .answer(BUTTON::OK)
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close")
      .expectWindow("Auto Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseAutoJob"); });
}

// The invoice the automatic billing wrote for the kitchen renovation (0 when none).
Long kitchenRenovationInvoice() {
  const std::string job(kDemoAutoBillingJob);
  Long invoice = 0;
  EXPECT_FALSE(db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) {
                 if (i.JobID.clip() == job && i.Type == 1) invoice = i.InvoiceID;
               }).failed());
  return invoice;
}

// The job's seven unbilled costs, priced by its two phases' methods (labor and equipment at
// their charge rates, the subcontract at cost plus 12 %, material plus 15 %, general
// conditions at cost plus a unit rate), become one invoice of the batch; the posting run posts it.
TEST_F(DemoWindows, TheKitchenRenovationsJobCostsAreBilledAutomaticallyAndPosted) {
  signIn("ADM");
  const crvtest::Books books = crvtest::readBooks();
  ASSERT_EQ(COSTCODELEN, 6);
  const std::string job(kDemoAutoBillingJob);
  const auto unbilled = [&] {
    int n = 0;
    EXPECT_FALSE(db::forEach(&GLTRANS_Rec::KEYRECORDID, [](GLTRANS_Rec&) {}, [](const GLTRANS_Rec&) { return true; },
                             [&](const GLTRANS_Rec& t) { n += t.JobID.clip() == job && t.Billed == 0; })
                     .failed());
    return n;
  };
  ASSERT_EQ(unbilled(), 7);

  billTheKitchenRenovation([](Script&) {});
  EXPECT_EQ(unbilled(), 0);

  // The job's billing among the sample's other invoices.
  std::vector<Decimal> billed;
  ASSERT_FALSE(db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) {
                 if (i.JobID.clip() == job && i.Type == 1) billed.push_back(Decimal(i.PreTaxAmount));
               }).failed());
  EXPECT_EQ(billed, std::vector<Decimal>{Decimal::fromText("4980.60")});

  const InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  std::vector<Decimal> posted;
  ASSERT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                 if (i.JobID.clip() == job && i.Type == 1) posted.push_back(Decimal(i.PreTaxAmount));
               }).failed());
  EXPECT_EQ(posted, std::vector<Decimal>{Decimal::fromText("4980.60")});
  EXPECT_TRUE(crvtest::booksAgree(&books));
}

// The kitchen renovation billed one line a transaction with its markup on a line of its own:
// each line's unit price times its quantity is its amount (at cost), the markup line carries
// the rest at one unit, and the billed marks keep what each transaction billed. Printed, each
// phase's subtotal reads whole on its own line under a rule that keeps to one line.
TEST_F(DemoWindows, TheKitchenRenovationsLinesAddUpWithTheMarkupApartAndPrintWhole) {
  signIn("ADM", freshCopy("markup-apart"));
  const std::string job(kDemoAutoBillingJob);
  billTheKitchenRenovation([](Script& s) { s.press("?Layout:Radio2").check("?SeparateMarkup", true); });

  const Long invoice = kitchenRenovationInvoice();
  ASSERT_NE(invoice, 0);
  Decimal lines, markup;
  std::vector<std::string> subtotals;
  ASSERT_FALSE(db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) {
                 if (l.InvoiceID != invoice) return;
                 if (l.TextFlag) {
                   if (l.Text.clip().find("Total:") != std::string::npos) subtotals.push_back(l.Text.clip());
                   return;
                 }
                 SCOPED_TRACE(l.Description.clip());
                 EXPECT_EQ((Decimal(l.Quantity) * Decimal(l.UnitPrice)).rounded(2), Decimal(l.Amount));
                 if (l.ItemID.clip() == "MARKUP") {
                   EXPECT_EQ(Decimal(l.Quantity), Decimal(1));
                   markup += Decimal(l.Amount);
                 } else {
                   lines += Decimal(l.Amount);
                 }
               }).failed());
  EXPECT_GT(markup, Decimal(0));
  EXPECT_EQ(lines + markup, Decimal::fromText("4980.60"));
  Decimal billed;
  ASSERT_FALSE(db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& t) {
                 if (t.JobID.clip() == job && t.BillingInvoiceID == invoice) billed += Decimal(t.BillingAmount);
               }).failed());
  EXPECT_EQ(billed, Decimal::fromText("4980.60")) << "the marks keep the billing amounts";
  EXPECT_EQ(subtotals.size(), 2u);

  PDFFILENAME = "";
  UNIVERSALREPORT = 1;
  const bool checking = report::pageCheckEnabled();
  report::setPageCheck(true);
  DECIMALVARIABLE = Decimal(invoice) + Decimal::fromText("0.9");
  Script print;
  runWithScript(print, [] { ar::callProcedure("ARInvoiceServer"); });
  report::setPageCheck(checking);
  UNIVERSALREPORT = 0;
  const fs::path pdf = PDFFILENAME.clip();
  ASSERT_TRUE(fs::exists(pdf));
  if (const char* keep = std::getenv("CRV_DEMO_PRINTS"); keep && *keep)
    fs::copy_file(pdf, fs::path(keep) / "markup-apart.pdf", fs::copy_options::overwrite_existing);
  const std::string flat = printtest::drawnText(pdf.string());
  for (const char* phase : {"Labor, equipment, subcontracts Total: $4,108.00", "Materials, general conditions Total: $544.00"})
    EXPECT_NE(flat.find(phase), std::string::npos) << phase << "\n" << flat;
  // Each rule is one drawn line of its own.
  std::istringstream drawn(report::testkit::run("pdftotext -raw '" + pdf.string() + "' -"));
  int rules = 0;
  for (std::string line; std::getline(drawn, line);) {
    if (line.find("---") == std::string::npos) continue;
    EXPECT_EQ(line, std::string(40, '-'));
    ++rules;
  }
  EXPECT_EQ(rules, 2);
}

// Along the menu bar and within each of its menus no two entries share an access key: Alt and a
// letter reach one entry, never the first of two. The keys are read off the menu window the
// administrator gets, which offers every entry of the sample company.
TEST_F(DemoWindows, NoMenuRepeatsAnAccessKey) {
  signIn("ADM");
  const auto keyOf = [](const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
      if (caption[i] != '&') continue;
      if (caption[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
      ++i;  // "&&" prints an ampersand
    }
    return '\0';
  };
  int menus = 0, entries = 0;
  Script s;
  s.expectWindow("P0$ARMENU")
      .run([&] {
        for (const Control* m : topWindow().controls()) {
          if (m->kind() != CtlKind::MenuBar && m->kind() != CtlKind::Menu) continue;
          ++menus;
          std::map<char, std::string> taken;
          for (const Control* e : m->children()) {
            if (e->kind() != CtlKind::Menu && e->kind() != CtlKind::Item) continue;
            ++entries;
            const char key = keyOf(e->text());
            EXPECT_NE(key, '\0') << "\"" << e->text() << "\" in \"" << m->text() << "\" has no access key";
            if (key == '\0') continue;
            const auto [at, fresh] = taken.emplace(key, e->text());
            EXPECT_TRUE(fresh) << "\"" << m->text() << "\": \"" << at->second << "\" and \"" << e->text()
                               << "\" share the key " << key;
          }
        }
      })
      .press("?Exit");
  runWithScript(s, [] { ReceivablesMenu(MenuOptions{}); });
  EXPECT_EQ(menus, 10) << "the menu bar, File and the eight groups";
  EXPECT_EQ(entries, 9 + 1 + static_cast<int>(menuPlan().size()));
}

// The draw job opens on its first application: six phases with their contract amounts,
// work and stored materials, and the approved change order goes into the draw as a line.
TEST_F(DemoWindows, TheDrawJobOpensOnItsApplicationAndTakesItsChangeOrder) {
  signIn("ADM");
  Script s;
  s.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", "192,560.00")  // its contract with the approved change order of 4,860.00
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Pacific Crest 9th Floor Tenant Improvement)")
      .expectRows("?List", DemoCounts::drawPhases)
      .press("?ChangeOrders")
      .expectMessage(kAddChangeOrders, "Add Change Orders to Current Draw?", ICON::Question)
      .answer(1)
      .expectRows("?List", DemoCounts::drawPhases + DemoCounts::changeOrders)
      .press("?Cancel")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseAIA"); });
}

// The register's list opens on the yard's register; posting it needs the right to post
// invoices: the clerk is refused, the administrator is only asked to tag one.
TEST_F(DemoWindows, OnlyAUserWhoMayPostInvoicesPostsTheRegister) {
  for (const auto& [user, text, caption] :
       {std::tuple{"KL",
                   "This user is not allowed to post |Cash Registers.||It takes the right \"post-invoices\", which an "
                   "administrator grants|with: corvane user set KL --grant post-invoices",
                   "Access Denied"},
        std::tuple{"ADM", "You have not tagged any registers for Posting.", "No Tagged Registers"}}) {
    signIn(user);
    Script s;
    s.expectWindow("Cash Register Transactions")
        .expectRows("?Browse:1", 1)
        .press("?Post")
        .expectMessage(text, caption)
        .answer(BUTTON::OK)
        .press("?Close");
    runWithScript(s, [] { ar::callProcedure("BrowseCSBatch"); });
    TearDown();
  }
}

// Importing invoices is invoice entry, and purchase orders are made only by a user who may:
// the clerk, once invoice entry is taken from her, has neither right, and the windows say so
// before anything is read or written.
TEST_F(DemoWindows, TheClerkWithoutTheRightsNeitherImportsInvoicesNorCreatesPurchaseOrders) {
  signIn("KL");
  UserChange noEntry;
  noEntry.userId = "KL";
  noEntry.revoke = {"invoice-entry"};
  setUser(noEntry);
  Script imp;
  imp.expectMessage("This user is not allowed to import |Accounts Receivable Invoices.", "Access Denied")
      .answer(BUTTON::OK);
  runWithScript(imp, [] { ar::callProcedure("ImportARInv"); });

  Script po;
  po.expectWindow("Previewing Purchase Order Creation")
      .press("?Create")
      .expectMessage("This user is not allowed to create |Purchase Orders.", "Access Denied")
      .answer(BUTTON::OK)
      .press("?Cancel");
  runWithScript(po, [] { ar::callProcedure("PreviewPurchaseOrders"); });
}

// The sample's sales documents: the quote list holds a current, a lapsed and a converted
// quote, and the order list holds the waiting, the partly shipped and the
// converted quote's orders.
TEST_F(DemoWindows, TheQuotesAndOrdersAreThereToWorkOn) {
  signIn("ADM");
  Script q;
  q.expectWindow("Price Quotes")
      .expectRows("?Browse:1", DemoCounts::quotes)
      .check("?ShowExpired", false)
      .check("?ShowConverted", false)
      .expectRows("?Browse:1", 1)
      .expectRow("?Browse:1", 1, {"Q-2501"})
      .press("?Close");
  runWithScript(q, [] { ar::callProcedure("BrowseQuote"); });
  Script o;
  o.expectWindow("Sales Orders")
      .expectRows("?Browse:1", DemoCounts::orders)
      .press("?Close");
  runWithScript(o, [] { ar::callProcedure("BrowseOrder"); });
}

// The contact manager and the saved formats open on the sample's own: its contacts and their
// activities, the e-mail template and the letter, and a saved aging format ready to print.
TEST_F(DemoWindows, TheContactsMessagesAndSavedFormatsAreThereToWorkOn) {
  signIn("ADM");
  Script c;
  c.expectWindow("Contacts / Activities")
      .expectRows("?BROWSE:1", DemoCounts::contactManagerContacts)
      .press("?Close");
  runWithScript(c, [] { ar::callProcedure("BrowseCMMasterAct"); });
  Script m;
  m.expectWindow("Messages")
      .expectRows("?BROWSE:1", DemoCounts::messageTemplates)
      .press("?Close");
  runWithScript(m, [] { ar::callProcedure("BrowseCMLetter"); });
  Script a;
  a.expectWindow("AR Aging & History Reports")
      .expectRows("?Browse:1", 2)
      .press("?Close");
  runWithScript(a, [] { ar::callProcedure("BrowseARAgingLimits"); });
}

// The format lists of the kinds their own folders keep open on the sample's saved format: the
// receipt proof, the sales tax report, the register history and the draw phase status report.
TEST_F(DemoWindows, EachFormatListOpensOnItsSavedFormat) {
  signIn("ADM");
  for (const auto& [procedure, caption, title] :
       {std::tuple{"BrowseARReceiptProofLimits", "Receipt Proof Listing", "Deposits by Batch"},
        std::tuple{"BrowseARTaxLimits", "A/R Tax Report", "Sales Tax by Tax Code"},
        std::tuple{"BrowseCSHistoryLimits", "Cash Sales History Listing", "Yard Counter Sales"},
        std::tuple{"BrowsePhaseTotalLimits", "Draw Phase Status Report", "Draw Jobs in Progress"}}) {
    SCOPED_TRACE(procedure);
    Script s;
    s.expectWindow(caption).expectRows("?Browse:1", 1).expectRow("?Browse:1", 1, {title}).press("?Close");
    const std::string name = procedure;
    runWithScript(s, [&] { ar::callProcedure(name); });
  }
}

// Every report the windows run while it lives is caught instead of previewed: its pages become
// one PDF (in CRV_DEMO_PRINTS when that names a folder, to be looked at, else in `folder`), and
// with `checkPages` each finished page is checked as a reader sees it (a fault fails the test).
class CaughtPrints {
 public:
  CaughtPrints(const fs::path& folder, bool checkPages)
      : saved_(preview::reportRunServices()), check_(report::pageCheckEnabled()) {
    const char* keep = std::getenv("CRV_DEMO_PRINTS");
    folder_ = keep && *keep ? fs::path(keep) : folder;
    fs::create_directories(folder_);
    if (checkPages) report::setPageCheck(true);
    preview::ReportRunServices s = saved_;
    s.output = [this](preview::ReportRunFrame& run, const std::vector<std::string>& pages) {
      const std::string title = run.report().title;
      const fs::path pdf = folder_ / ((title.empty() ? "print " + std::to_string(pdfs.size() + 1) : title) + ".pdf");
      std::string why;
      EXPECT_TRUE(report::pagesToPdf(pages, pdf.string(), {}, &why)) << why;
      pdfs.push_back(pdf);
    };
    preview::setReportRunServices(s);
    // A print on a designed form previews its own pages: they are kept the same way.
    ar::setDesignerPrintObserver([this](const designer::CRuntimeReport& e) {
      const fs::path pdf = folder_ / ((e.ReportName.empty() ? e.ReportType : e.ReportName) + ".pdf");
      std::string why;
      EXPECT_TRUE(report::pagesToPdf(e.Pages(), pdf.string(), {}, &why)) << why;
      pdfs.push_back(pdf);
    });
  }
  ~CaughtPrints() {
    ar::setDesignerPrintObserver({});
    preview::setReportRunServices(saved_);
    report::setPageCheck(check_);
  }
  CaughtPrints(const CaughtPrints&) = delete;
  CaughtPrints& operator=(const CaughtPrints&) = delete;

  // The text of the one PDF printed, as pdftotext lays it out.
  std::string onlyText() const {
    if (pdfs.size() != 1) return "(" + std::to_string(pdfs.size()) + " prints)";
    const fs::path text = fs::path(pdfs.front()).replace_extension(".txt");
    const std::string cmd = "pdftotext -layout '" + pdfs.front().string() + "' '" + text.string() + "'";
    if (std::system(cmd.c_str()) != 0) return "(pdftotext failed)";
    return readFile(text.string()).value_or("");
  }

  std::vector<fs::path> pdfs;

 private:
  fs::path folder_;
  preview::ReportRunServices saved_;
  bool check_;
};

// The register history prints yesterday's posted sales from the saved format, each with its
// lines, and the bank deposit taken from the drawer.
TEST_F(DemoWindows, TheRegisterHistoryPrintsYesterdaysPostedSales) {
  signIn("ADM");
  CaughtPrints prints(tmp_->path() / "prints", true);
  Script s;
  s.expectWindow("Cash Sales History Listing")
      .expectRows("?Browse:1", 1)
      .press("?Print")
      .expectWindow("Cash Sales History Listing")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseCSHistoryLimits"); });
  const std::string text = prints.onlyText();
  EXPECT_NE(text.find("Cash Sales History Listing"), std::string::npos) << text;
  EXPECT_NE(text.find("Report Title: Yard Counter Sales"), std::string::npos) << text;
  for (const char* line : {"Interior latex paint", "#4 rebar", "Plywood", "20 yard dumpster",
                           "Cash Removed from Drawer", "-774.75", "Totals for Register"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The trip to the bank with the user who confirmed it, as its proof list showed it.
  EXPECT_TRUE(std::regex_search(text, std::regex("User: +ADM +Confirmation: +KL +Amount:"))) << text;
}

// A company whose register history was kept before the history kept the confirming user opens
// as it is: the history gains the column, blank, and prints its posted rows as before.
TEST_F(DemoWindows, AnOlderCompanysRegisterHistoryOpensAndPrints) {
  TempFolder older;
  fs::copy(tmp_->path() / "company", older.path() / "company", fs::copy_options::recursive);
  const fs::path file = older.path() / "company" / std::string(kSqliteFileName);
  {
    db::Error why;
    const std::unique_ptr<db::Connection> c = db::Connection::open(file.string(), &why);
    ASSERT_TRUE(c) << why.text;
    ASSERT_TRUE(c->exec("ALTER TABLE \"CSHEADER\" DROP COLUMN \"TransitUserID\""));
  }
  signIn("ADM", older.path() / "company");
  CaughtPrints prints(older.path() / "prints", true);
  Script s;
  s.expectWindow("Cash Sales History Listing")
      .press("?Print")
      .expectWindow("Cash Sales History Listing")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseCSHistoryLimits"); });
  const std::string text = prints.onlyText();
  for (const char* line : {"Interior latex paint", "Cash Removed from Drawer", "-774.75", "Totals for Register"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("User: +ADM +Confirmation: +Amount:"))) << text;
  TearDown();
}

// Each saved format printed from its list on the sample's day prints that day's figures, every
// page passing the page check: the as-of analysis the invoices open at the end of the period the
// history falls in, the job status the contracts as of the sample's day (not the day the
// company was made); the sales tax report and the draw phase status report pass the check too.
TEST_F(DemoWindows, TheSavedFormatsPrintTheSamplesDay) {
  signIn("ADM");
  struct Case {
    const char* procedure;
    const char* caption;
    std::vector<std::string> shows;
    std::vector<std::string> never;
  };
  const std::vector<Case> cases{
      {"BrowseARAsOfLimits",
       "AR Open AS-OF Report",
       {"Receivables Open As Of Fiscal Period 18, June 2025 - Detail", "Report Title: Open Invoices at Period End",
        "Inv. 1021"},
       {"Fiscal Period 0"}},
      // The finished draw job's billings were paid less retention: the cheques stand under it.
      {"BrowseARJobStatLimits", "Job Status Report", {"Job Status as of 6/30/2025", "8814", "8870"}, {}},
      {"BrowseARTaxLimits", "A/R Tax Report", {}, {}},
      // The tenant improvement's phases not yet fully billed, with the costs charged to them:
      // general conditions' labour, the framing's material, the electrician's and the HVAC
      // subcontracts, and the job's totals by kind.
      {"BrowsePhaseTotalLimits",
       "Draw Phase Status Report",
       {"Pacific Crest 9th Floor Tenant Improvement", "5,040.00", "8,600.50", "6,600.00", "8,380.00", "14,360.00",
        "14,980.00", "39,120.50"},
       {}},
      {"BrowseQuoteListLimits", "Price Quote Listing", {}, {}},
      {"BrowseBackorderListLimits", "Backorder Listing", {}, {".0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    CaughtPrints prints(tmp_->path() / "prints", true);
    Script s;
    s.expectWindow(c.caption).expectRows("?Browse:1", 1).press("?Print").expectWindow(c.caption).press("?Close");
    const std::string procedure = c.procedure;
    runWithScript(s, [&] { ar::callProcedure(procedure); });
    const std::string text = prints.onlyText();
    for (const std::string& t : c.shows) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    for (const std::string& t : c.never) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
  }
}

// The aging, the history and the customer list print the sample's customers, with its longest
// names and e-mail addresses, on pages that pass the page check.
TEST_F(DemoWindows, TheAgingHistoryAndCustomerListPrintCleanPages) {
  signIn("ADM");
  const struct {
    const char* procedure;
    const char* caption;
    int row;
    const char* shows;
  } cases[] = {{"BrowseARAgingLimits", "AR Aging & History Reports", 1, "Rainier Medical Plaza"},
               {"BrowseARAgingLimits", "AR Aging & History Reports", 2, "Rainier Medical Plaza"},
               {"BrowseARCustomerListLimits", "Customer Listings", 1, "Pacific Crest Insurance"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.procedure) + " " + std::to_string(c.row));
    CaughtPrints prints(tmp_->path() / "prints", true);
    Script s;
    s.expectWindow(c.caption).choose("?Browse:1", c.row).press("?Print").expectWindow(c.caption).press("?Close");
    const std::string procedure = c.procedure;
    runWithScript(s, [&] { ar::callProcedure(procedure); });
    const std::string text = prints.onlyText();
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
  }
}

// Every invoice format a company can choose: each stock code, "Blank Page", the designer's
// "ZazaDivov" and each customer's pair of "Custom".
struct InvoiceFormatCase {
  const char* code;
  const char* pair;       // the customer-specific pair of "Custom"
  bool asks;              // "Form or Preview?"
  bool tradeJob;          // the trade format prints the invoice's job
  bool previews = false;  // a designed form: its own preview
};
constexpr InvoiceFormatCase kInvoiceFormats[] = {
    {"13006C", "", false, false},         {"13006", "", true, true},           {"13006PF", "", false, true},
    {"13405", "", true, true},            {"9040", "", true, true},            {"9050", "", true, true},
    {"Blank Page", "", false, true},      {"ZazaDivov", "", false, true, true}, {"Custom", "Telk", false, true},
    {"Custom", "Morbeck", false, false},  {"Custom", "Grindell", false, false}, {"Custom", "Pellam", false, false},
    {"Custom", "Ravlin", true, true}};

// The save dialog and the questions of a report's PDF, as a session installs them when it
// starts (the fixture's sign-in leaves the process-wide ones as they were), for as long as it
// lives.
class SessionPdfDialogs {
 public:
  SessionPdfDialogs() : before_(ar::reportOutputHooks()) { ar::installDefaultReportOutputHooks(); }
  ~SessionPdfDialogs() { ar::setReportOutputHooks(before_); }
  SessionPdfDialogs(const SessionPdfDialogs&) = delete;
  SessionPdfDialogs& operator=(const SessionPdfDialogs&) = delete;

 private:
  ar::ReportOutputHooks before_;
};

// A clerk's PDF of a designed form's print: the preview's PDF button, `pdf` named in the save
// dialog, No to viewing it.
void pdfFromThePreview(Script& s, const std::string& pdf) {
  s.expectWindow("Print Preview")
      .press("?PDF")
      .expectFileDialog("PDF File Name and Location")
      .answer(pdf)
      .expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?", ICON::Question)
      .answer(BUTTON::No);
}

// The company's format code as the company set-up writes it, and the customer's pair of
// "Custom" in the suite's set-up.
bool chooseInvoiceFormat(const InvoiceFormatCase& c) {
  const bool set = bool(db::updateEach(
      &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec& k) { k.RecordID = 0; }, [](const SYSTEMS_Rec&) { return true; },
      [&c](SYSTEMS_Rec& r) {
        r.InvoiceFormat = c.code;
        return true;
      }));
  return set && (!*c.pair || PUTINI(SuiteSection, "CustomInvoiceFormat", c.pair, suiteSetupFile()));
}

// The waiting batches' invoices and billings printed from the invoice printing window in every
// invoice format: each stock code, "Blank Page", the designer's "ZazaDivov" and each customer's
// pair of "Custom", on "Form" and on "Preview" where the code asks which. Among the invoices is
// the time-and-material invoice of the repairs job, billed through its window, whose name is
// the sample's longest; among the billings the service bay addition's. Every page passes the
// page check, so no job's line runs off the page or into the strip a printer cannot print, is
// cut at its picture or clipped at its box, and no description is cut at a picture's length;
// the job's name prints whole.
TEST_F(DemoWindows, TheWaitingInvoicesAndBillingsPrintInTheStockAndCustomerFormats) {
  // A copy of the sample: the invoice billed here stays out of the other tests' company.
  const fs::path copy = tmp_->path() / "every-format";
  fs::remove_all(copy);
  fs::copy(tmp_->path() / "company", copy, fs::copy_options::recursive);
  signIn("ADM", copy);
  Script tm;
  tm.expectWindow("Time & Material Job Billings")
      .pickRow("?Jobs", std::string(kDemoTimeAndMaterialJob))
      .press("?InsertTM")
      .expectWindow("Adding a Trade Invoice in Batch (1) Service Calls")
      .press("?OK")
      .expectWindow("Time & Material Job Billings")
      .press("?Close");
  runWithScript(tm, [] { ar::callProcedure("BrowseTMBilling"); });

  for (const InvoiceFormatCase& c : kInvoiceFormats) {
    for (const char* answer : {"&Form", "&Preview"}) {
      if (!c.asks && std::string_view(answer) == "&Form") continue;
      SCOPED_TRACE(std::string(c.code) + " " + c.pair + " " + answer);
      ASSERT_TRUE(chooseInvoiceFormat(c));
      // The invoices, then the billings, each pass into its PDF (kept in CRV_DEMO_PRINTS when
      // that names a folder, to be looked at).
      for (const char* pass : {"?InvoiceTypes:Radio1", "?InvoiceTypes:Radio2"}) {
        FREE(TAGQUE);
        for (Long b : {1, 2, 3}) {
          TAG.ID = b;
          TAGQUE.ADD();
        }
        PDFFILENAME = "";
        UNIVERSALREPORT = 1;
        const bool checking = report::pageCheckEnabled();
        report::setPageCheck(true);
        const bool trade = std::string_view(pass) == "?InvoiceTypes:Radio1";
        Script s;
        s.expectWindow("Invoice Printing Limits").press(pass).check("?SetPrintedFlag", false).press("?Print");
        if (c.asks)
          s.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(answer);
        // A designed form previews its pages (checked as its run lays them out); the clerk
        // asks for their PDF there.
        std::optional<SessionPdfDialogs> dialogs;
        std::string chosen;
        if (c.previews) {
          dialogs.emplace();
          chosen = ar::userOutputFile(trade ? "invoices.pdf" : "billings.pdf");
          fs::remove(chosen);
          pdfFromThePreview(s, chosen);
        }
        runWithScript(s, [] { ar::callProcedure("LimitPrintInvoices"); });
        dialogs.reset();
        report::setPageCheck(checking);
        UNIVERSALREPORT = 0;
        FREE(TAGQUE);
        const fs::path pdf = PDFFILENAME.clip();
        ASSERT_TRUE(fs::exists(pdf)) << pass;
        if (c.previews) {
          EXPECT_EQ(pdf, chosen) << "the PDF goes where the dialog said";
        }
        if (trade ? c.tradeJob : true) {
          const char* name = trade ? "Rainier Medical Plaza After-Hours Repairs" : "Lakewood Auto Service Bay Addition";
          const std::string flat = printtest::drawnText(pdf.string());
          EXPECT_NE(flat.find(name), std::string::npos) << name << "\n" << flat;
        }
        if (const char* keep = std::getenv("CRV_DEMO_PRINTS"); keep && *keep)
          fs::copy_file(pdf,
                        fs::path(keep) / (std::string(c.code) + c.pair + (c.asks ? answer + 1 : "") + " " +
                                          pdf.filename().string()),
                        fs::copy_options::overwrite_existing);
      }
    }
  }
}

// The kitchen renovation's automatic billing, its markup on lines of their own and each phase's
// subtotal under its rule, printed in every invoice format (on "Form" and on "Preview" where
// the code asks which): every page passes the page check, so no line's text is cut at its
// foot (a subtotal showing the tops of its letters), clipped at its box without "…" or struck
// by a column's rule; each line's description prints whole or says with "…" that it is cut;
// and every format that prints the lines' texts prints both phases' subtotals. Each PDF is kept
// in CRV_DEMO_PRINTS when that names a folder, to be looked at.
TEST_F(DemoWindows, TheKitchenRenovationsBillingPrintsCleanInEveryInvoiceFormat) {
  signIn("ADM", freshCopy("billing-every-format"));
  billTheKitchenRenovation([](Script& s) { s.press("?Layout:Radio2").check("?SeparateMarkup", true); });
  const Long invoice = kitchenRenovationInvoice();
  ASSERT_NE(invoice, 0);
  std::vector<std::string> descriptions;
  ASSERT_FALSE(db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) {
                 if (l.InvoiceID == invoice && !l.TextFlag) descriptions.push_back(l.Description.clip());
               }).failed());
  ASSERT_FALSE(descriptions.empty());
  int printed = 0;
  for (const InvoiceFormatCase& c : kInvoiceFormats) {
    for (const char* answer : {"&Form", "&Preview"}) {
      if (!c.asks && std::string_view(answer) == "&Form") continue;
      const std::string name = std::string(c.code) + c.pair + (c.asks ? answer + 1 : "");
      SCOPED_TRACE(name);
      ASSERT_TRUE(chooseInvoiceFormat(c));
      PDFFILENAME = "";
      UNIVERSALREPORT = 1;
      const bool checking = report::pageCheckEnabled();
      report::setPageCheck(true);
      std::string chosen;
      {
        DECIMALVARIABLE = Decimal(invoice) + Decimal::fromText("0.9");
        Script s;
        if (c.asks)
          s.expectMessage("Print on pre-printed form or preview for email/pdf?", "Select Print Type").answer(answer);
        // A designed form previews its pages (checked as its run lays them out); the clerk asks
        // for their PDF there.
        std::optional<SessionPdfDialogs> dialogs;
        if (c.previews) {
          dialogs.emplace();
          chosen = ar::userOutputFile("billing " + name + ".pdf");
          fs::remove(chosen);
          pdfFromThePreview(s, chosen);
        }
        runWithScript(s, [] { ar::callProcedure("ARInvoiceServer"); });
      }
      report::setPageCheck(checking);
      UNIVERSALREPORT = 0;
      const fs::path pdf = PDFFILENAME.clip();
      ASSERT_TRUE(fs::exists(pdf)) << pdf;
      if (c.previews) {
          EXPECT_EQ(pdf, chosen) << "the PDF goes where the dialog said";
        }
      ++printed;
      if (const char* keep = std::getenv("CRV_DEMO_PRINTS"); keep && *keep)
        fs::copy_file(pdf, fs::path(keep) / ("billing " + name + ".pdf"), fs::copy_options::overwrite_existing);
      const std::string flat = printtest::drawnText(pdf.string());
      // Whole, or cut where its box ends with "…" (lines of one day and worker share their start).
      for (const std::string& d : descriptions) {
        if (flat.find(d) != std::string::npos) continue;
        EXPECT_EQ(printtest::unmarkedCut(flat, d, std::min<std::size_t>(d.size(), 40)), "") << d;
      }
      for (const char* phase : {"Labor, equipment, subcontracts Total: $4,108.00",
                                "Materials, general conditions Total: $544.00"})
        EXPECT_NE(flat.find(phase), std::string::npos) << phase << "\n" << flat;
    }
  }
  EXPECT_EQ(printed, 18);
}

// "Assign Numbers to All Invoices" over the waiting service calls, previewed: the preview shows
// each invoice under the number it keeps if nothing goes out; closed without printing, every
// invoice keeps its number, none is marked printed and the company's next number is unmoved.
TEST_F(DemoWindows, APreviewShowsTheNumbersTheInvoicesKeep) {
  signIn("ADM", freshCopy("preview-numbers"));
  const auto nextNumber = [] {
    ULong next = 0;
    EXPECT_FALSE(db::forAll(&SYSTEMS_Rec::KEYRECORDID, [&](const SYSTEMS_Rec& r) { next = r.NextARInvoice; }).failed());
    return next;
  };
  const auto waiting = [] {
    std::multiset<std::string> numbers;
    EXPECT_FALSE(db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) {
                   if (i.BatchNo.clip() != "1" || i.Type >= 2) return;
                   numbers.insert(i.InvoiceNo.clip());
                   EXPECT_EQ(i.PrintFlag, 0) << "nothing was printed";
                 }).failed());
    return numbers;
  };
  const ULong next = nextNumber();
  const std::multiset<std::string> before = waiting();
  ASSERT_FALSE(before.empty());
  std::multiset<std::string> shown;
  FREE(TAGQUE);
  TAG.ID = 1;
  TAGQUE.ADD();
  GLO.PRINTPREVIEW = 1;
  Script s;
  s.expectWindow("Invoice Printing Limits")
      .press("?InvoiceTypes:Radio1")
      .press("?AssignInvoiceNumber:Radio2")
      .press("?Print")
      .expectWindow("Print Preview")
      .run([&] {
        const std::string user = USERID.clip();
        EXPECT_FALSE(db::forAll(&ARINVPRT_Rec::KEYUSER, [&](const ARINVPRT_Rec& r) {
                       if (r.UserID.clip() == user) shown.insert(r.InvoiceNo.clip());
                     }).failed());
      })
      .closeWindow();
  runWithScript(s, [] { ar::callProcedure("LimitPrintInvoices"); });
  FREE(TAGQUE);
  EXPECT_EQ(shown, before) << "the preview shows the numbers the invoices keep";
  EXPECT_EQ(waiting(), before);
  EXPECT_EQ(nextNumber(), next);
}

// Each cheque waiting in the receipt batch holds its invoice as the receipt window leaves it:
// the invoice's pending payment and the payment this receipt applies are the cheque's amount,
// so the receipt proof shows the invoice settled (nothing remaining) rather than still open.
TEST_F(DemoWindows, TheWaitingChequesHoldTheirInvoicesAsTheReceiptWindowLeavesThem) {
  signIn("ADM");
  int held = 0;
  (void)db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
    if (i.CurrentReceipt == 0) return true;
    ++held;
    SCOPED_TRACE(i.InvoiceNo.clip());
    EXPECT_EQ(Decimal(i.ReceivedThisReceipt), Decimal(i.PendingPayments));
    EXPECT_EQ(Decimal(i.ReceivedThisReceiptOld), Decimal(i.ReceivedThisReceipt));
    // What the receipt proof prints as remaining on the invoice.
    EXPECT_EQ(Decimal(i.Amount) - Decimal(i.AmountReconciled) - Decimal(i.ReceivedThisReceipt) -
                  Decimal(i.DiscRetThisReceipt),
              Decimal(0));
    return true;
  });
  EXPECT_GE(held, DemoCounts::batchReceiptLinks);
}

// The proof listings of the waiting batches, each batch tagged as the batch lists tag it: every
// page passes the page check, and the receipt proof shows each cheque settling its invoice
// whole, nothing remaining.
TEST_F(DemoWindows, TheProofListingsOfTheWaitingBatchesPrintCleanPages) {
  signIn("ADM");
  struct Case {
    const char* procedure;
    const char* caption;
    std::vector<Long> batches;
    std::vector<std::string> shows;
  };
  const std::vector<Case> cases{
      {"BrowseARReceiptProofLimits", "Receipt Proof Listing", {1, 2}, {"Ck# 5200", "1021"}},
      {"BrowseARProofLimits", "Invoice Proof Listing", {1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    FREE(TAGQUE);
    for (Long b : c.batches) {
      TAGQUE.buffer().ID = b;
      TAGQUE.ADD();
    }
    CaughtPrints prints(tmp_->path() / "prints", true);
    Script s;
    s.expectWindow(c.caption).expectRows("?Browse:1", 1).press("?Print").expectWindow(c.caption).press("?Close");
    const std::string procedure = c.procedure;
    runWithScript(s, [&] { ar::callProcedure(procedure); });
    FREE(TAGQUE);
    const std::string text = prints.onlyText();
    for (const std::string& t : c.shows) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  }
}

// The storefront job's statement of work done, printed from its unit-price billing window:
// every page passes the page check.
TEST_F(DemoWindows, TheStorefrontsStatementOfWorkDonePrints) {
  signIn("ADM");
  CaughtPrints prints(tmp_->path() / "prints", true);
  Script s;
  s.expectWindow("Unit Price Billing Job Selection")
      .pickRow("?Browse:1", "25-107")
      .press("?Change")
      .expectWindow("Unit Price Billing  (Westgate Storefront Renovations)")
      .press("?PrintStatement")
      .expectWindow("Generating Report")
      .expectWindow("Unit Price Billing  (Westgate Storefront Renovations)")
      .press("?Cancel")
      .expectWindow("Unit Price Billing Job Selection")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseUPB"); });
  const std::string text = prints.onlyText();
  EXPECT_NE(text.find("Westgate Storefront Renovations"), std::string::npos) << text;
}

// The system password set by the company command (read from standard input, never the command
// line) opens another user's restricted invoice and receipt batch through the batch forms'
// "Override Security Setting": a wrong one is answered "Please enter the correct System
// Password." and counted, the right one in any letter case unlocks the batch's settings.
TEST_F(DemoWindows, TheSystemPasswordSetByTheCompanyCommandOpensAnotherUsersRestrictedBatch) {
  const fs::path dir = freshCopy("system-password");
  EXPECT_NE(testing::runCorvane({"company", "show", dir.string()}).out.find("system password: not set"), std::string::npos)
      << "the sample leaves it unset";
  const auto set = testing::runCorvane({"company", "set", dir.string(), "--system-password", "--password-stdin"},
                                       "Harbor Override 7\n");
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("system password: set"), std::string::npos) << set.out;

  // The owner's list, where the administrator restricts the first batch; the list another user
  // reaches the batch form from (the invoice batch list keeps another owner's restricted batch
  // from its Change, the billing's batch choice opens it).
  struct Road {
    const char* ownList;
    const char* ownListId;
    const char* ownChange;
    const char* ownClose;
    const char* otherList;
    const char* otherListId;
    const char* otherChange;
    const char* otherClose;
    const char* form;
    const char* owner;
    const char* secure;
    const char* settings;  // the group the override unlocks
    const char* password;
  };
  for (const Road& r : {Road{"BrowseARBatch", "?Browse:1", "?BatchChange", "?Close", "SelectAIABatch", "?Browse:1",
                             "?Change", "?Close", "Changing an AR Invoice Batch", "?ARB:UserID", "?ARB:Secure",
                             "?Settings", "?Password"},
                        Road{"BrowseARRecpt", "?LIST", "?CHANGE", "?CLOSE", "BrowseARRecpt", "?LIST", "?CHANGE", "?CLOSE",
                             "Changing an AR Receipt Batch", "?ARBR:UserID", "?LOC:Secure", "?Group",
                             "?EnteredPassword"}}) {
    SCOPED_TRACE(r.form);
    signIn("ADM", dir);
    Script own;
    own.pickRow(r.ownListId, 1)
        .press(r.ownChange)
        .expectWindow(r.form)
        .type(r.owner, "ADM")
        .choose(r.secure, "Disallow access to other users")
        .press("?OK")
        .press(r.ownClose);
    runWithScript(own, [&] { ar::callProcedure(r.ownList); });
    TearDown();

    signIn("KL", dir);
    std::int64_t counted = 0;
    Script s;
    s.pickRow(r.otherListId, 1)
        .press(r.otherChange)
        .expectWindow(r.form)
        .expect(r.settings, PROP::Disable, 1)
        .press("?Override")
        .type(r.password, "harbor override 8")
        .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
        .answer(BUTTON::OK)
        .expect(r.settings, PROP::Disable, 1)
        .run([&] { db::forAll(&PASSFAIL_Rec::KEYSUBJECT, [&](const PASSFAIL_Rec&) { ++counted; }); })
        .type(r.password, "harbor override 7")
        .expect(r.settings, PROP::Disable, 0)
        .press("?Cancel")
        .press(r.otherClose);
    GLOBALREQUEST = SelectRecord;
    runWithScript(s, [&] { ar::callProcedure(r.otherList); });
    EXPECT_GT(counted, 0) << "the wrong password was counted";
    TearDown();
  }
  EXPECT_TRUE(testing::filesContaining(dir, "Harbor Override 7").empty()) << "the password is kept only as its hash";
}

// One check of a line of text for every entry that takes one: each character typed into the
// customer form's City, given to the company command's --city and read from an import file's
// City is refused by all three for the same reason, said in the same words, or kept by all
// three. An emoji's presentation selector (U+FE0F) is kept right after a character that has an
// emoji form and refused anywhere else.
TEST_F(DemoWindows, ALineOfTextIsRefusedAlikeByTheFormTheCommandAndTheImport) {
  const fs::path dir = freshCopy("line-check");
  const auto in = [](char32_t c) {
    std::string t = "Tac";
    utf8Append(t, c);
    return t + "oma";
  };
  const struct {
    const char* what;
    std::string text;
    const char* fault;  // nullptr: kept
  } cases[] = {
      {"a right-to-left override", in(0x202E), "it cannot hold a character that changes the direction of the text (U+202E)"},
      {"a right-to-left isolate", in(0x2067), "it cannot hold a character that changes the direction of the text (U+2067)"},
      {"a bell", in(0x07), "it cannot hold a line break, a tab or another control character (U+0007)"},
      {"a tab", in(0x09), "it cannot hold a line break, a tab or another control character (U+0009)"},
      {"a line separator", in(0x2028), "it cannot hold a line break, a tab or another control character (U+2028)"},
      {"a next line", in(0x85), "it cannot hold a line break, a tab or another control character (U+0085)"},
      {"a zero-width space", in(0x200B), "it cannot hold an invisible character or a noncharacter (U+200B)"},
      {"a byte order mark", in(0xFEFF), "it cannot hold an invisible character or a noncharacter (U+FEFF)"},
      {"the Hangul filler", in(0x3164), "it cannot hold an invisible character or a noncharacter (U+3164)"},
      {"the Braille blank", in(0x2800), "it cannot hold an invisible character or a noncharacter (U+2800)"},
      {"the Khitan small script filler", in(0x16FE4), "it cannot hold an invisible character or a noncharacter (U+16FE4)"},
      {"the musical null notehead", in(0x1D159), "it cannot hold an invisible character or a noncharacter (U+1D159)"},
      {"a presentation selector after a letter", in(0xFE0F),
       "it cannot hold an invisible character or a noncharacter (U+FE0F)"},
      {"a private use character", in(0xE000),
       "it cannot hold a character Unicode leaves unassigned or to private use (U+E000)"},
      {"an unassigned code point", in(0x0378),
       "it cannot hold a character Unicode leaves unassigned or to private use (U+0378)"},
      {"a red heart (a heart and its presentation selector)", "\xE2\x9D\xA4\xEF\xB8\x8F", nullptr},
      {"a keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", nullptr},
      {"a family of emoji joined by zero-width joiners", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", nullptr},
      {"Japanese", "\xE6\x9D\xB1\xE4\xBA\xAC", nullptr},
      {"Arabic", "\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD9\x87\xD8\xB1\xD8\xA9", nullptr},
  };

  signIn("ADM", dir);
  Script s;
  s.expectWindow("Customer Entry").pickRow("?Browse:1", 1).press("?Change");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The command.
    const testing::RunResult command = testing::runCorvane({"company", "set", dir.string(), "--city", c.text});
    // The import: the City of an import file's header line.
    std::vector<std::string> problems;
    exchange::HeaderRecord header;
    exchange::readHeader({c.text}, {{'3', 0}}, exchange::FileType::OneFile, "MM/DD/YYYY", header, problems);
    if (!c.fault) {
      EXPECT_EQ(lineFault(c.text), std::nullopt);
      EXPECT_EQ(command.exitCode, 0) << command.err;
      EXPECT_TRUE(problems.empty()) << problems.front();
      // Kept: the City takes it and the focus moves on.
      s.type("?ARC:City", c.text).expectText("?ARC:City", c.text).expectFocus("?ARC:State");
      continue;
    }
    EXPECT_EQ(lineFault(c.text), c.fault);
    EXPECT_NE(command.exitCode, 0);
    EXPECT_THAT(command.err, ::testing::HasSubstr(std::string("The company's city is one line of text: ") + c.fault + "."));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.front(), std::string("City is one line of text: ") + c.fault + ".");
    s.type("?ARC:City", c.text).expectBeep().expectRefusal("?ARC:City", std::string("This field is one line of text: ") + c.fault + ".");
  }
  s.type("?ARC:City", "Tacoma").press("?Cancel").press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseARCust"); });
}

// The storefront job billed by unit prices through its windows (this period's quantities typed
// in each phase's form, then Generate), with the session killed at points of the billing: at
// the last question, inside the billing's transaction as it is about to commit, and at moments
// after the answer. The job is billed whole (one invoice, one subcontract invoice, the figures
// moved to prior) or not at all (the quantities current, no invoice); billed again from the
// window it is billed once.
TEST_F(DemoWindows, TheStorefrontsUnitPriceBillingKilledAnywhereIsWholeOrUntouchedAndBillsOnce) {
  constexpr const char* kWindow = "Unit Price Billing  (Westgate Storefront Renovations)";
  constexpr const char* kConfirm =
      "This procedure will create an Invoice in an Accounts Receivable |invoice batch.  In conjunction with this "
      "process, Corvane will |move the current billing figures for this job from the 'This |Billing' column to the "
      "'Previous Billings' column.  Do you |wish to continue with this process?";
  const auto openJob = [&](Script& s) -> Script& {
    return s.expectWindow("Unit Price Billing Job Selection").pickRow("?Browse:1", "25-107").press("?Change").expectWindow(kWindow);
  };
  const auto enterQuantities = [&](Script& s) -> Script& {
    return s.pickRow("?List", 1)
        .press("?Change")
        .expectWindow("Changing a Billing Phase  (Storefront framing)")
        .type("?JCP:CurrentQuantity", "120")
        .press("?OK")
        .expectWindow("Changing a Billing Phase  (Concrete sidewalk)")
        .type("?JCP:CurrentQuantity", "400")
        .press("?OK")
        .expectWindow("Changing a Billing Phase  (Glazing)")
        .type("?JCP:CurrentQuantity", "6")
        .press("?OK")
        .expectWindow(kWindow)
        .expectText("?TotalCurrentBilled", "13,360.00");
  };
  const auto upToTheQuestion = [&](Script& s) -> Script& {
    return s.press("?Generate")
        .expectMessage("This procedure will post the current billing figures for |this billing by moving them from the "
                       "'Current' column |to the 'Prior Billings' column.  In conjunction with this |posting, Corvane can "
                       "create an Invoice in an Accounts |Receivable invoice batch.  Do you wish to create this |Accounts "
                       "Receivable billing?",
                       "Create A/R Invoice?")
        .answer(1)
        .expectWindow("Create A/R and A/P Invoices")
        .press("?LookupAPBatch")
        .expectWindow("Select an Invoice Batch")
        .pickRow("?Browse:1", "Subcontract invoices")
        .press("?Select")
        .expectWindow("Create A/R and A/P Invoices")
        .press("?Proceed");
  };
  const auto billed = [&](Script& s) -> Script& {
    return s.expectMessage(kConfirm, "Confirm Invoice Creation")
        .answer(1)
        .expectMessage("A Unit Price Billing has been created in AR Invoice Batch|# 1.  Also, an invoice has been "
                       "created in AP Invoice|Batch #1.",
                       "Process Complete")
        .answer(BUTTON::OK)
        .expectWindow(kWindow)
        .press("?Cancel")
        .expectWindow("Unit Price Billing Job Selection")
        .press("?Close");
  };
  struct Figures {
    std::int64_t billings = 0, payables = 0;
    std::string phases;  // prior and current quantity of each phase
  };
  const auto figuresOf = [](const fs::path& dir) {
    Figures f;
    Company c = loadCompany(dir);
    connectCompany(c);
    db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) {
      if (i.UnitPriceBilling != 0 && i.JobID.clip() == "25-107") ++f.billings;
    });
    db::forAll(&APINVB_Rec::KEYINVOICEID, [&](const APINVB_Rec& a) {
      if (a.JobID.clip() == "25-107") ++f.payables;
    });
    db::forEach(&JCPHASE_Rec::KEYJOBPHASE, [](JCPHASE_Rec& k) { k.JobID = "25-107"; },
                [](const JCPHASE_Rec& p) { return p.JobID.clip() == "25-107"; },
                [&](const JCPHASE_Rec& p) {
                  f.phases += Decimal(p.PriorQuantity).toString(0) + "/" + Decimal(p.CurrentQuantity).toString(0) + " ";
                });
    db::closeConnection();
    return f;
  };
  const std::string movedToPrior = "120/0 400/0 6/0 ";
  const std::string untouched = "0/120 0/400 0/6 ";

  // Where the session dies: -2 at the last question, -1 inside the transaction as it is about
  // to commit, else that many microseconds after the answer.
  for (const int at : {-2, -1, 0, 1000, 5000, 20000, 100000}) {
    SCOPED_TRACE("killed at " + std::to_string(at));
    const fs::path dir = freshCopy("unit-price");
    const auto session = [&](const std::function<void()>& mark) {
      signIn("ADM", dir);
      if (at == -1) posting::runWrittenHook = mark;
      Script s;
      openJob(s);
      enterQuantities(s);
      upToTheQuestion(s).run([&] {
        if (at != -1) mark();
      });
      billed(s);
      runWithScript(s, [] { ar::callProcedure("BrowseUPB"); });
    };
    ASSERT_TRUE(at < 0 ? killedInside(session) : killedAfter(session, at)) << "the session never got there";

    const Figures f = figuresOf(dir);
    const bool whole = f.billings > 0;
    if (whole) {
      EXPECT_EQ(f.billings, 1);
      EXPECT_EQ(f.payables, 1) << "the sidewalk's subcontract invoice";
      EXPECT_EQ(f.phases, movedToPrior);
    } else {
      EXPECT_EQ(f.payables, 0);
      EXPECT_EQ(f.phases, untouched) << "the entered quantities wait, nothing moved";
    }
    if (at < 0) {
      EXPECT_FALSE(whole) << "killed before the commit, nothing is written";
    }

    // Billed again from the window: once, whatever the kill left.
    signIn("ADM", dir);
    Script again;
    openJob(again);
    if (whole) {
      again.expectText("?TotalCurrentBilled", "").press("?Cancel").expectWindow("Unit Price Billing Job Selection").press("?Close");
    } else {
      billed(upToTheQuestion(again));
    }
    runWithScript(again, [] { ar::callProcedure("BrowseUPB"); });
    TearDown();
    const Figures after = figuresOf(dir);
    EXPECT_EQ(after.billings, 1) << "billed once";
    EXPECT_EQ(after.payables, 1);
    EXPECT_EQ(after.phases, movedToPrior);
  }
}

// The draw print leaves its workbook copy in the session's current folder: this one while alive.
struct DrawPrintFolder {
  explicit DrawPrintFolder(const fs::path& folder) {
    fs::create_directories(folder);
    EXPECT_TRUE(SETPATH(folder.string()));
  }
  CurrentFolderSaver back;
};

// The draw job's history lists its billed first application, and reprints it; the finished
// job's lists its applications and its retention release.
TEST_F(DemoWindows, TheDrawHistoryListsTheBilledApplicationAndReprintsIt) {
  signIn("ADM");
  CaughtPrints prints(tmp_->path() / "prints", true);
  const DrawPrintFolder folder(tmp_->path() / "session");
  Script s;
  s.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", std::string(kDemoDrawJob))
      .press("?DisplayHistory")
      .expectWindow("Draw History for Job 25-108 - Pacific Crest 9th Floor Tenant Improvement")
      .expectRows("?Browse:1", DemoCounts::billedApplications)
      .expectRow("?Browse:1", 1, {"1", "5/31/25", "5/31/25", "2,478.50", "22,306.50"})
      .press("?Reprint")
      .expectWindow("Draw History for Job 25-108 - Pacific Crest 9th Floor Tenant Improvement")
      .press("?Close")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseAIA"); });

  // The finished re-roof's history: its two applications of work and the retention release.
  Script r;
  r.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", std::string(kDemoRetentionJob))
      .press("?DisplayHistory")
      .expectWindow("Draw History for Job 24-100 - Hilltop Fellowship Hall Re-Roof")
      .expectRows("?Browse:1", DemoCounts::retentionJobApplications)
      .expectRow("?Browse:1", 1, {"3"})
      .expectRow("?Browse:1", 3, {"1"})
      .press("?Close")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(r, [] { ar::callProcedure("BrowseAIA"); });

  const std::string text = prints.onlyText();
  // The cover and the continuation sheet of the first application: its work, its retainage and
  // the payment it asked for.
  EXPECT_NE(text.find("Application For Payment"), std::string::npos) << text;
  EXPECT_NE(text.find("Continuation Sheet"), std::string::npos) << text;
  for (const char* figure : {"24,785.00", "2,478.50", "22,306.50", "165,393.50", "Demolition"})
    EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
}


// The draw request form of the sample's draw job: each total under the column it totals, right
// edge on the column's right edge, in the standard layout and in the one chosen after it.
TEST_F(DemoWindows, TheDrawFormsTotalsStandUnderTheirColumns) {
  signIn("ADM");
  const auto underTheirColumns = [](const char* layout) {
    SCOPED_TRACE(layout);
    Window& w = topWindow();
    const Control& list = w["?List"];
    for (const auto& [total, column, heading] :
         {std::tuple{"?TotalContractAmount", 6, "Sch. Value"}, std::tuple{"?TotalPriorBilled", 7, "Prev. App."},
          std::tuple{"?TotalCurrentBilled", 8, "This App."}, std::tuple{"?TotalStoredMaterial", 9, "Stored Mat."},
          std::tuple{"?TotalBilledToDate", 10, "Amount"}, std::tuple{"?TotalBalance", 12, "Balance"},
          std::tuple{"?TotalRetainage", 13, "Amount"}}) {
      SCOPED_TRACE(total);
      int right = list.x();
      for (int c = 1; c <= column; ++c) right += list.column(c).width;
      EXPECT_EQ(list.column(column).header, heading);
      EXPECT_EQ(w[total].x() + w[total].width(), right);
      EXPECT_EQ(w[total].width(), list.column(column).width);
    }
  };
  Script s;
  s.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", std::string(kDemoDrawJob))
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Pacific Crest 9th Floor Tenant Improvement)")
      .expectText("?TotalStoredMaterial", "16,330.00")
      .run([&] { underTheirColumns("standard"); })
      .choose("?Sheet", "Printing Options")
      .choose("?JCH:AIAExtraColumns", "Include Extra Columns")
      .run([&] { underTheirColumns("extra columns"); })
      .press("?Cancel")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseAIA"); });
}

// ---- what the menu opens ------------------------------------------------------------------------

constexpr const char* kWhichOrders =
    "Would you prefer to print a Sales Order Form for |the highlighted order, or for multiple orders?";

const MenuEntry& entryOf(std::string_view procedure) {
  const MenuEntry* e = menuEntryOf(procedure);
  if (!e) throw std::logic_error("the menu has no entry for " + std::string(procedure));
  return *e;
}

// Billing → "Draw Standard Form" of the finished re-roof, whose cover is the designed one
// printed apart: its continuation sheet is page 1 of its own pages.
TEST_F(DemoWindows, TheStandardFormOfAJobWithADesignedCoverNumbersItsOwnPages) {
  signIn("ADM");
  CaughtPrints prints(tmp_->path() / "prints", true);
  const DrawPrintFolder folder(tmp_->path() / "session");
  Script s;
  s.expectWindow("Print Draw Application").choose("?JobID", std::string(kDemoRetentionJob)).press("?Print");
  runWithScript(s, [] {
    CLEAR(JCH);
    runMenuEntry(entryOf("PrintAIADrawFillIn"));
  });
  const std::string text = prints.onlyText();
  EXPECT_TRUE(std::regex_search(text, std::regex("Page 1 of 1\\b"))) << text;
  EXPECT_EQ(text.find("Page 2 of"), std::string::npos) << text;
  EXPECT_NE(text.find("Hilltop Fellowship Hall Re-Roof"), std::string::npos) << text;
}

// The text of a PDF as pdftotext lays it out; the PDF kept in CRV_DEMO_PRINTS when that names
// a folder, to be looked at.
std::string pdfTextOf(const std::string& pdf) {
  if (const char* keep = std::getenv("CRV_DEMO_PRINTS"); keep && *keep) {
    std::error_code ec;
    fs::create_directories(keep, ec);
    static int kept = 0;
    fs::copy_file(pdf, fs::path(keep) / (std::to_string(++kept) + " " + fs::path(pdf).filename().string()),
                  fs::copy_options::overwrite_existing, ec);
  }
  const std::string txt = pdf + ".txt";
  if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return "(pdftotext failed)";
  return readFile(txt).value_or("");
}

// Every session starts the module as the suite's host does: the remembered-entries setting is
// applied, off, with its store in the company's data folder (not the folder the program was
// started in).
TEST_F(DemoWindows, TheSessionAppliesTheRememberedEntriesSettingInTheDataFolder) {
  signIn("ADM");
  EXPECT_EQ(ar::ModuleAutoEntry.storeFile(), mapPath(DATAPATH.clip() + "\\EasyAutoEntry.tps"));
  EXPECT_EQ(fs::path(ar::ModuleAutoEntry.storeFile()).parent_path(), company_.folder.root);
  EXPECT_FALSE(ar::ModuleAutoEntry.enabled());
}

// Invoices → "Finance Charge Billing" opens the window; an imported finance charge (type 4)
// highlighted in the batch list opens the same window, which leaves the row as it is.
TEST_F(DemoWindows, TheFinanceChargeBillingOpensFromTheMenuAndForAFinanceChargeRow) {
  signIn("ADM");
  Script menu;
  menu.expectWindow("Finance Charge Billing").expectText("?SelectCustomers", "0").press("?Cancel");
  runWithScript(menu, [] { runMenuEntry(entryOf("FinanceChargeBill")); });

  // A batch of its own holding the finance charge the invoice importer wrote.
  CLEAR(ARB);
  ARB.BatchID = 9;
  ARB.Description = "Imported charges";
  ARB.ARAccount = "1200";
  ASSERT_TRUE(db::add(ARB)) << ERROR();
  ARINVB_Rec charge;
  CLEAR(charge);
  charge.BatchNo = "9";
  charge.CustomerID = 1;
  charge.Type = 4;
  charge.InvoiceNo = "FC-77";
  charge.InvoiceDate = DATE(6, 30, 2025);
  charge.Amount = Decimal::fromText("12.50");
  charge.ARAccount = "1200";
  ASSERT_TRUE(db::add(charge)) << ERROR();
  const auto rowsOfBatch = [] {
    int n = 0;
    (void)db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) { n += i.BatchNo.clip() == "9"; });
    return n;
  };
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Imported charges")
      .expectRows("?Browse:2", 1)
      .pickRow("?Browse:2", 1)
      .press("?Change")
      .expectWindow("Finance Charge Billing")
      .press("?Cancel")
      .expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:2", 1)
      .press("?Close");
  runWithScript(s, [] { runMenuEntry(entryOf("BrowseARBatch")); });
  EXPECT_EQ(rowsOfBatch(), 1);
  ARINVB_Rec after;
  ASSERT_TRUE(db::find(after, &ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = charge.InvoiceID; }));
  EXPECT_EQ(after.Type, 4);
  EXPECT_EQ(Decimal(after.Amount), Decimal::fromText("12.50"));
}

// Each designer print opens from the menu on the form the company's settings name: the
// sample's own forms of orders, pick tickets, packing slips, quotes, statements and the four
// prints only the host calls, and the invoices' shipped forms.
TEST_F(DemoWindows, EachDesignerPrintOpensOnTheFormTheSettingsName) {
  signIn("ADM");
  CurrentFolderSaver back;
  ASSERT_TRUE(SETPATH(company_.folder.root.string()));
  struct Case {
    const char* procedure;
    const char* caption;
    const char* file;
  };
  for (const Case& c : {Case{"PrintSalesOrderFM", "Report Designer - Sales Order", "SalesOrder.frm"},
                        Case{"PrintSOPickTicketFM", "Report Designer - Pick Ticket", "PickTicket.frm"},
                        Case{"PrintSOPackSlipFM", "Report Designer - Packing Slip", "PackSlip.frm"},
                        Case{"PrintPriceQuoteFM", "Report Designer - Price Quote", "PriceQuote.frm"},
                        Case{"PrintARInvFM", "Report Designer - Invoice", "PrintARInvFM.frm"},
                        Case{"PrintARBillFM", "Report Designer - Progress Billing", "PrintARBillFM.frm"},
                        Case{"PrintARStatementFM", "Report Designer - Harbor Ridge Statement", "Statement.frm"},
                        Case{"PrintARAgingFM", "Report Designer - Open Invoices with Their Lines", "Aging.frm"},
                        Case{"PrintARCustFM", "Report Designer - Customers and Their Notes", "Customers.frm"},
                        Case{"PrintARJobStatFM", "Report Designer - Invoices by Job", "JobStatus.frm"},
                        Case{"PrintARRcptFM", "Report Designer - Receipts and What They Paid", "Receipts.frm"},
                        Case{"PrintAIAContinuationFM", "Report Designer - Draw Continuation Sheet", "DrawContinuation.frm"}}) {
    SCOPED_TRACE(c.procedure);
    const MenuEntry& e = entryOf(c.procedure);
    EXPECT_TRUE(e.designs);
    Script s;
    s.expectWindow(c.caption).expectText("?FileName", c.file).press("?Close");
    runWithScript(s, [&] { runMenuEntry(e); });
    EXPECT_EQ(designer::FRB::REPORTEDITACTION, 0);
  }
}

// An invoice saved in batch `batch` for posting, one line of its amount, a service call of
// `customer` on account 1200 and income 4000.
void addBatchInvoice(UShort batch, Long customer, const std::string& number, const Decimal& amount, Date date, Date due) {
  ARINVB_Rec inv;
  CLEAR(inv);
  inv.BatchNo = std::to_string(batch);
  inv.CustomerID = customer;
  inv.InvoiceNo = number;
  inv.InvoiceDate = date;
  inv.DueDate = due;
  inv.Amount = amount;
  inv.PreTaxAmount = amount;
  inv.ARAccount = "1200";
  inv.IncomeAccount = "4000";
  ASSERT_TRUE(db::add(inv));
  ARDETB_Rec line;
  CLEAR(line);
  line.InvoiceID = inv.InvoiceID;
  line.Quantity = Decimal(1);
  line.Amount = amount;
  line.Description = "Service call";
  line.IncomeAccount = "4000";
  ASSERT_TRUE(db::add(line));
}

// A batch of invoices saved for posting: `number` and amount of each, all of one customer,
// date and due date.
void addInvoiceBatch(UShort batch, const char* description, Long customer,
                     const std::vector<std::pair<std::string, Decimal>>& invoices, Date date, Date due) {
  ARBATCH_Rec b;
  CLEAR(b);
  b.BatchID = batch;
  b.Description = description;
  ASSERT_TRUE(db::add(b));
  for (const auto& [number, amount] : invoices) ASSERT_NO_FATAL_FAILURE(addBatchInvoice(batch, customer, number, amount, date, due));
}

// The monthly statements printed from their list on the statement date it offers, the prints
// caught in `folder` (every page passing the page check): what they print. The designed form
// shows its preview first, which is closed.
enum class StatementForm { Standard, Designed };
std::string printStatements(const fs::path& folder, StatementForm form) {
  CaughtPrints prints(folder, true);
  Script s;
  s.expectWindow("Customer Statements")
      .pickRow("?Browse:1", "Monthly Statements")
      .press("?Print")
      .expectWindow("Statement Date")
      .press("?OK");
  if (form == StatementForm::Designed) s.expectWindow("Print Preview").closeWindow();
  s.expectWindow("Customer Statements").press("?Close");
  runWithScript(s, [] { runMenuEntry(entryOf("BrowseARStatementLimits")); });
  return prints.onlyText();
}

// An invoice saved without a due date (its customer has no terms, as a firm's own company makes
// its customers) prints on the statement its days past due counted from its date, never from
// day 0: the statements printed from their list on the sample, every page passing the page
// check (kept in CRV_DEMO_PRINTS when that names a folder, to be looked at).
TEST_F(DemoWindows, AStatementCountsTheDaysOfAnInvoiceWithoutADueDateFromItsDate) {
  signIn("ADM", freshCopy("no-due-date"));
  // The sample's first open invoice, as a customer without terms leaves it.
  ARINV_Rec open;
  ASSERT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                 if (open.InvoiceID != 0 || !i.Posted || Date(i.InvoiceDate).value >= TODAY().value - 1) return;
                 if (Decimal(i.Amount) - Decimal(i.AmountReconciled) - Decimal(i.DiscountReconciled) -
                         Decimal(i.Retention) > Decimal(0))
                   open = i;
               }).failed());
  ASSERT_NE(open.InvoiceID, 0);
  ASSERT_TRUE(db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = open.InvoiceID; },
                         [](ARINV_Rec& i) {
                           i.DueDate = 0;
                           return true;
                         }));
  const std::string text = printStatements(tmp_->path() / "no-due-date-prints", StatementForm::Standard);
  const std::string number = open.InvoiceNo.clip();
  const std::string days = std::to_string(TODAY().value - Date(open.InvoiceDate).value);
  bool found = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0] != number) continue;
    found = true;
    EXPECT_NE(std::find(words.begin(), words.end(), days), words.end()) << days << " days in: " << line;
    for (std::size_t w = 1; w < words.size(); ++w)
      EXPECT_FALSE(words[w].size() >= 5 && words[w].find_first_not_of("0123456789") == std::string::npos)
          << "a count from day 0: " << line;
  }
  EXPECT_TRUE(found) << number << "\n" << text;
}

// The head each figure of a printed line stands under, as pdftotext lays the page out: `heads`
// are found left to right on the first line holding them all, and a figure belongs to the head
// whose middle is nearest its own. The line after the heads is `below` lines down from them,
// or with `below` 0 each line that holds `mark`. Each line's figures, left to right, with the
// index of their head.
using FiguresUnder = std::vector<std::pair<std::string, int>>;
std::vector<FiguresUnder> figuresUnder(const std::string& text, const std::vector<std::string>& heads, int below,
                                       const std::string& mark = {}) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<FiguresUnder> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<double> middles;
    std::size_t from = 0;
    for (const std::string& h : heads) {
      const std::size_t at = lines[i].find(h, from);
      if (at == std::string::npos) break;
      middles.push_back(at + h.size() / 2.0);
      from = at + h.size();
    }
    if (middles.size() != heads.size()) continue;
    const auto under = [&](const std::string& line) {
      FiguresUnder figures;
      for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;
           at = line.find_first_not_of(' ', at)) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const double middle = (at + end) / 2.0;
        const auto nearest = std::min_element(middles.begin(), middles.end(), [&](double a, double b) {
          return std::abs(a - middle) < std::abs(b - middle);
        });
        figures.emplace_back(line.substr(at, end - at), static_cast<int>(nearest - middles.begin()));
        at = end;
      }
      return figures;
    };
    if (below > 0) {
      std::size_t next = i + 1;
      for (int n = 0; next < lines.size(); ++next)
        if (lines[next].find_first_not_of(' ') != std::string::npos && ++n == below) break;
      if (next < lines.size()) out.push_back(under(lines[next]));
    } else {
      for (std::size_t k = i + 1; k < lines.size(); ++k)
        if (lines[k].find(mark) != std::string::npos) out.push_back(under(lines[k]));
    }
    break;
  }
  return out;
}

Long customerIdOf(const std::string& name);
// A customer named `name`, added in the Customer window: its number (0 when it is not on file).
Long customerAddedInTheWindow(const std::string& name);

// A firm's own company, as `init` makes it without the sample: its customers have no terms until
// a clerk sets them, so the invoice form saves their invoices without a due date. Typed in and
// posted, such an invoice is aged from its own date wherever invoices are aged, as the statement
// counts its days: billed today it is current, billed 45 days ago it is 31 to 60 days old, on the
// statement's page (its aging block), in the designed statement's work file, on the aging report
// and on the as-of report. The prints are kept in CRV_DEMO_PRINTS when that names a folder.
TEST_F(DemoWindows, AnInvoiceOfACustomerWithoutTermsIsAgedFromItsOwnDateOnEveryAging) {
  TempFolder own;
  const fs::path firm = signInToOwnFirm(own, DATE(6, 30, 2025));

  struct Billed {
    const char* date;
    const char* price;
    const char* amount;
    int column;  // 0 current .. 4 over 90 days
  };
  const Billed billed[] = {{"6/30/25", "100", "100.00", 0}, {"5/16/25", "200", "200.00", 2}};

  const Long id = customerAddedInTheWindow("Own Yard Account");
  ASSERT_NE(id, 0);

  const std::string adding = "Adding a Trade Invoice in Batch (1) First billing";
  Script invoices;
  invoices.expectWindow("Accounts Receivable Invoices")
      .press("?BatchInsert")
      .expectWindow("Adding an AR Invoice Batch")
      .type("?ARB:BatchID", "1")
      .type("?ARB:Description", "First billing")
      .check("?ARB:ReInsert", false)
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "First billing");
  for (const Billed& b : billed)
    invoices.press("?Insert")
        .expectWindow("Invoice Type")
        .press("?Trade")
        .expectWindow(adding)
        .type("?ARIB:InvoiceDate", b.date)
        .type("?EnteredCustomer", std::to_string(id))
        .expectText("?LOCALCUSTOMERNAME", "Own Yard Account")
        .expectText("?ARIB:DueDate", "")
        .press("?LineInsert")
        .expectWindow("Adding a Line Item")
        .type("?ARDB:Description", "Yard clean-up")
        .type("?ARDB:UnitPrice", b.price)
        .press("?OK")
        .expectWindow(adding)
        .press("?OK")
        .expectWindow("Accounts Receivable Invoices");
  invoices.press("?Post")
      .expectMessage("2 invoices totalling 300.00 were posted from batch 1.", "Posting Complete")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(invoices, [] { ar::callProcedure("BrowseARBatch"); });
  int withoutDueDate = 0;
  ASSERT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                 withoutDueDate += i.CustomerID == id && i.Posted == 1 && Date(i.DueDate).value == 0;
               }).failed());
  ASSERT_EQ(withoutDueDate, 2) << "posted as the form saved them: no due date";

  // The statement from the customer form, on the statement date it offers (today).
  const auto printStatement = [&](Script& s) {
    s.expectWindow("Customer Entry")
        .pickRow("?Browse:1", "Own Yard Account")
        .press("?Change")
        .expectWindow("Changing a Customer  (Own Yard Account)")
        .press("?Tab:5")
        .press("?PRINTSTATEMENT")
        .expectWindow("Statement Date")
        .press("?OK");
  };
  {
    CaughtPrints prints(own.path() / "statement", true);
    Script s;
    printStatement(s);
    s.expectWindow("Changing a Customer  (Own Yard Account)")
        .press("?Cancel")
        .expectWindow("Customer Entry")
        .press("?Close");
    runWithScript(s, [] { ar::callProcedure("BrowseARCust"); });
    const std::string text = prints.onlyText();
    // The aging block at the foot of the page: each amount under its band, nothing older.
    const auto block = figuresUnder(text, {"Current", "1 to 30 Days", "31 to 60 Days", "61 to 90 Days", "Over 90 Days",
                                           "Retention", "Total Due"}, 1);
    ASSERT_EQ(block.size(), 1u) << text;
    const FiguresUnder want{{billed[0].amount, 0}, {"0.00", 1}, {billed[1].amount, 2}, {"0.00", 3},
                            {"0.00", 4},          {"0.00", 5}, {"$300.00", 6}};
    EXPECT_EQ(block[0], want) << text;
  }

  // The designed statement (the sample's form) over its work file.
  TearDown();
  fs::create_directories(firm / "Forms");
  fs::copy_file(tmp_->path() / "pristine" / "Forms" / "Statement.frm", firm / "Forms" / "Statement.frm");
  const auto set = testing::runCorvane({"company", "set", firm.string(), "--statement-format", "ZazaDivov",
                                        "--statement-form", "Forms\\Statement.frm"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  signIn("ADM", firm);
  {
    CaughtPrints prints(own.path() / "designed", true);
    Script s;
    printStatement(s);
    s.expectWindow("Print Preview")
        .closeWindow()
        .expectWindow("Changing a Customer  (Own Yard Account)")
        .press("?Cancel")
        .expectWindow("Customer Entry")
        .press("?Close");
    runWithScript(s, [] { ar::callProcedure("BrowseARCust"); });
    ARSPCUST_Rec work;
    ASSERT_TRUE(db::first(
        work, &ARSPCUST_Rec::KEYUSERCUSTOMER,
        [&](ARSPCUST_Rec& k) {
          k.UserID = "ADM";
          k.CustomerID = id;
        },
        [&](const ARSPCUST_Rec& w) { return w.UserID.clip() == "ADM" && w.CustomerID == id; }));
    const Decimal bands[] = {work.Aging0, work.Aging1, work.Aging2, work.Aging3, work.Aging4};
    for (int i = 0; i < 5; ++i) {
      const Billed* in = nullptr;
      for (const Billed& b : billed)
        if (b.column == i) in = &b;
      EXPECT_EQ(bands[i].toString(2), in ? in->amount : "0.00") << "work file band " << i;
    }
  }

  // The aging and the as-of report, each from a format saved in its list and printed from it.
  const struct {
    const char* procedure;
    const char* list;
    const char* form;
    std::function<void(Script&)> fill;
  } reports[] = {
      {"BrowseARAgingLimits", "AR Aging & History Reports", "Adding an AR Aging Report  (New)", {}},
      {"BrowseARAsOfLimits", "AR Open AS-OF Report", "Adding an AR AS OF Report  (New)",
       [](Script& s) { s.type("?ARL:HistoricalFP", "6").type("?ARL:HistoricalDate", "6/30/25"); }},
  };
  for (const auto& r : reports) {
    SCOPED_TRACE(r.procedure);
    CaughtPrints prints(own.path() / r.procedure, true);
    Script s;
    s.expectWindow(r.list).press("?Insert").expectWindow(r.form).type("?ARL:ReportTitle", "Open items");
    if (r.fill) r.fill(s);
    s.press("?OK")
        .expectWindow(r.list)
        .pickRow("?Browse:1", "Open items")
        .press("?Print")
        .expectWindow(r.list)
        .press("?Close");
    runWithScript(s, [&] { ar::callProcedure(r.procedure); });
    const std::string text = prints.onlyText();
    // Each invoice's line: its amount under the head of its column.
    const auto lines = figuresUnder(text, {"Current", "Days", "Days", "Days", "Days"}, 0, "Inv. ");
    ASSERT_EQ(lines.size(), 2u) << text;
    for (const Billed& b : billed) {
      int found = 0;
      for (const FiguresUnder& line : lines)
        for (const auto& [figure, head] : line)
          if (figure == b.amount) {
            ++found;
            EXPECT_EQ(head, b.column) << b.date << "\n" << text;
          }
      EXPECT_EQ(found, 1) << b.amount << "\n" << text;
    }
  }
  EXPECT_TRUE(crvtest::booksAgree());
}

// ---- the designed reports --------------------------------------------------------------------

bool shows(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The designed reports on a sample company of their own, as they change its print settings.
class DesignedReports : public DemoWindows {
 protected:
  static std::string dir() { return (tmp_->path() / "company").string(); }
  // `corvane company set` on the sample with the options; what it shows when it succeeds.
  static std::string setCompany(const std::vector<std::string>& options) {
    std::vector<std::string> args{"company", "set", dir()};
    args.insert(args.end(), options.begin(), options.end());
    const auto r = testing::runCorvane(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // Signed in as the administrator in the company folder, where the settings name the forms from.
  void signInAtCompany() {
    signIn("ADM");
    folder_.emplace();
    ASSERT_TRUE(SETPATH(company_.folder.root.string()));
  }
  void TearDown() override {
    folder_.reset();
    DemoWindows::TearDown();
  }
  std::optional<CurrentFolderSaver> folder_;
};

const MenuEntry& formPrintOf(std::string_view procedure) {
  const MenuEntry* e = formPrintEntryOf(procedure);
  if (!e) throw std::logic_error("the menu prints no form of " + std::string(procedure));
  return *e;
}

// `corvane company set` sets the statement format to the designer's (the sample names its
// form), and the saved statement format prints from its list on that form: a page per
// customer with its open items, a receipt's unapplied rest as a credit, and the aging. Back on
// "1" the statements print in the standard format again.
TEST_F(DesignedReports, TheCompanyCommandSetsTheDesignedStatementAndTheStatementsPrintOnIt) {
  const std::string designed = setCompany({"--statement-format", "ZazaDivov"});
  EXPECT_TRUE(shows(designed, "statement format: ZazaDivov (form Forms\\Statement.frm)")) << designed;

  signInAtCompany();
  // A customer of more items than a page holds, and a credit memo as wide as an amount goes,
  // posted: its statement runs on to a second page under the customer's head, and the aging
  // shows the credit whole.
  const crvtest::Books books = crvtest::readBooks();
  ARCUST_Rec c;
  CLEAR(c);
  c.CustomerID = 9901;
  c.CustomerName = "Bayview Property Management Partners LLC";
  c.Active = c.PrintStatements = 1;
  ASSERT_TRUE(db::add(c));
  std::vector<std::pair<std::string, Decimal>> invoices{{"BV-1000", Decimal::fromText("-99999999.99")}};
  for (int i = 1; i <= 40; ++i) invoices.emplace_back("BV-" + std::to_string(1000 + i), Decimal(10));
  ASSERT_NO_FATAL_FAILURE(addInvoiceBatch(97, "Bayview service calls", 9901, invoices, TODAY() - 5, TODAY() + 25));
  const InvoicePostingResult posted = postInvoiceBatches({97});
  ASSERT_TRUE(posted.posted) << (posted.reasons.empty() ? "" : posted.reasons.front());
  EXPECT_TRUE(crvtest::booksAgree(&books));

  const std::string text = printStatements(tmp_->path() / "prints", StatementForm::Designed);
  for (const char* want : {"STATEMENT", "Harbor Ridge Contracting, Inc.", "Reference", "Current", "Amount Due",
                           "Rainier Medical Plaza", "Receipt 6120", "-328.00", "$327.00", "-99,999,999.99",
                           "-99,999,599.99"})
    EXPECT_TRUE(shows(text, want)) << want << "\n" << text;
  EXPECT_FALSE(shows(text, "###")) << text;
  // Every page of Bayview's statement opens with its head, its second too.
  int bayviewPages = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\f', from), text.size());
    const std::string page = text.substr(from, end - from);
    from = end + 1;
    if (!shows(page, "BV-10")) continue;
    ++bayviewPages;
    for (const char* head : {"STATEMENT", "Account:", "Bayview Property Management Partners LLC", "Reference"})
      EXPECT_TRUE(shows(page, head)) << head << " on page " << bayviewPages << "\n" << page;
  }
  EXPECT_GE(bayviewPages, 2) << text;
  TearDown();

  const std::string standard = setCompany({"--statement-format", "1"});
  EXPECT_TRUE(shows(standard, "statement format: standard (form Forms\\Statement.frm)")) << standard;
}

// What `company set` refuses of the statement format and the report forms, changing nothing;
// `show` names the sample's forms.
TEST_F(DesignedReports, TheCompanyCommandRefusesAStatementFormatItCannotPrint) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"--statement-format", "Fancy"}, "There is no statement format \"Fancy\"; it is one of 1, ZazaDivov."},
      {{"--statement-format", "ZazaDivov", "--statement-form", ""},
       "The statement format \"ZazaDivov\" prints a designed form: name it with --statement-form."},
      {{"--aging-form", std::string(251, 'a')}, "A form's file name has at most 250 characters."},
  };
  for (const auto& r : refused) {
    std::vector<std::string> args{"company", "set", dir()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const auto out = testing::runCorvane(args);
    EXPECT_NE(out.exitCode, 0) << r.says;
    EXPECT_TRUE(shows(out.err, r.says)) << out.err;
  }
  const auto shown = testing::runCorvane({"company", "show", dir()});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  for (const char* line : {"statement format: standard (form Forms\\Statement.frm)", "aging form: Forms\\Aging.frm",
                           "customer form: Forms\\Customers.frm", "job status form: Forms\\JobStatus.frm",
                           "receipt form: Forms\\Receipts.frm", "draw continuation form: Forms\\DrawContinuation.frm"})
    EXPECT_TRUE(shows(shown.out, line)) << line << "\n" << shown.out;
}

// Designed Forms → "Print Aging", "Print Customers", "Print Job Status", "Print Receipts": each
// prints the sample's form to the previewer, every row its filter keeps with its parents'
// fields, and every page passes the page check.
TEST_F(DesignedReports, EachDesignedPrintPrintsTheSamplesFormFromTheMenu) {
  signInAtCompany();
  struct Case {
    const char* procedure;
    const char* caption;
    std::vector<std::string> shows;
  };
  const std::vector<Case> cases{
      {"PrintARAgingFM", "Print A&ging", {"OPEN INVOICES", "Customer / Line", "Rainier Medical Plaza", "Plumber labor"}},
      {"PrintARCustFM", "Print C&ustomers", {"CUSTOMERS", "Abbott Street Builders", "Credit approved by Karen"}},
      {"PrintARJobStatFM", "Print J&ob Status", {"INVOICES BY JOB", "Hilltop Fellowship Hall Re-Roof", "Draw-001"}},
      {"PrintARRcptFM", "Print R&eceipts", {"RECEIPTS", "Rainier Medical Plaza", "6120"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    const MenuEntry& entry = formPrintOf(c.procedure);
    EXPECT_EQ(entry.caption, c.caption);
    EXPECT_EQ(menuKeyOf(entry), std::string(c.procedure) + ":Print");
    CaughtPrints prints(tmp_->path() / "prints", true);
    Script s;
    s.expectWindow("Print Preview").closeWindow();
    runWithScript(s, [&] { runMenuEntry(entry); });
    const std::string text = prints.onlyText();
    for (const std::string& want : c.shows) EXPECT_TRUE(shows(text, want)) << want << "\n" << text;
    EXPECT_EQ(designer::FRB::REPORTEDITACTION, 0);
  }
}

// A print whose form the settings do not name offers the saved forms of its kind, or, with none
// saved, says which option names one; a form named and not
// there is told as the other designed prints tell it; the menu's designer makes it under that
// name, and the print then prints on it.
TEST_F(DesignedReports, ADesignedPrintWithoutItsFormSaysSoAndTheDesignerMakesIt) {
  const std::string none = setCompany({"--receipt-form", ""});
  EXPECT_TRUE(shows(none, "receipt form: none")) << none;
  signIn("ADM");
  // The sample's own receipt form is saved in the forms folder: it is offered; given up, nothing
  // prints. With none of its kind saved, the option that names one is told.
  {
    CaughtPrints none(tmp_->path() / "unnamed", true);
    Script offered;
    offered.expectWindow("Open Form").expectRow("?Forms", 1, {"Receipts.frm"}).press("?Cancel");
    runWithScript(offered, [] { runMenuEntry(formPrintOf("PrintARRcptFM")); });
    EXPECT_TRUE(none.pdfs.empty());
  }
  fs::rename(company_.folder.root / "Forms" / "Receipts.frm", tmp_->path() / "Receipts.frm");
  Script unnamed;
  unnamed
      .expectMessage("The company names no form for this print.|Name one with: corvane company set --receipt-form FILE",
                     "Print Receipts", ICON::Exclamation)
      .answer(BUTTON::OK);
  runWithScript(unnamed, [] { runMenuEntry(formPrintOf("PrintARRcptFM")); });
  fs::rename(tmp_->path() / "Receipts.frm", company_.folder.root / "Forms" / "Receipts.frm");
  TearDown();

  setCompany({"--receipt-form", "Forms\\Deposits.frm"});
  signInAtCompany();
  Script missing;
  missing.expectMessage("ZazaDivov filename: Forms\\Deposits.frm does not exist.").answer(BUTTON::OK);
  runWithScript(missing, [] { runMenuEntry(formPrintOf("PrintARRcptFM")); });
  Script design;
  design.expectWindow("Report Designer - New report")
      .expectText("?FileName", "Deposits.frm")
      .press("?AddBand")
      .pickRow("?Bands", 1)
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Deposits of the yard")
      .type("?W", "4000")
      .press("?AddObject")
      .press("?Save")
      .press("?Close");
  runWithScript(design, [] { runMenuEntry(entryOf("PrintARRcptFM")); });
  ASSERT_TRUE(fs::exists(company_.folder.root / "Forms" / "Deposits.frm"));
  CaughtPrints prints(tmp_->path() / "prints", true);
  Script print;
  print.expectWindow("Print Preview").closeWindow();
  runWithScript(print, [] { runMenuEntry(formPrintOf("PrintARRcptFM")); });
  EXPECT_TRUE(shows(prints.onlyText(), "Deposits of the yard"));
  TearDown();
  setCompany({"--receipt-form", "Forms\\Receipts.frm"});
}

// Designed Forms → "Print Draw Continuation": without a form named it offers the saved ones;
// with one named, the menu's "Draw Continuation Designer" makes it under that name and the print
// previews the phases on it.
TEST_F(DesignedReports, TheDrawContinuationPrintsFromTheMenuOnTheFormTheSettingsName) {
  const std::string none = setCompany({"--continuation-form", ""});
  EXPECT_TRUE(shows(none, "draw continuation form: none")) << none;
  signInAtCompany();
  // None named: the sample's saved continuation form is offered, and prints when picked.
  Script unnamed;
  unnamed.expectWindow("Open Form")
      .expectRow("?Forms", 1, {"DrawContinuation.frm"})
      .press("?Open")
      .expectWindow("Print Preview")
      .closeWindow();
  runWithScript(unnamed, [] { runMenuEntry(formPrintOf("PrintAIAContinuationFM")); });
  TearDown();

  const std::string named = setCompany({"--continuation-form", "Forms\\Schedule.frm"});
  EXPECT_TRUE(shows(named, "draw continuation form: Forms\\Schedule.frm")) << named;
  signInAtCompany();
  Script design;
  design.expectWindow("Report Designer - New report")
      .expectText("?FileName", "Schedule.frm")
      .press("?AddBand")
      .pickRow("?Bands", 1)
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Schedule of values")
      .type("?W", "4000")
      .press("?AddObject")
      .press("?Save")
      .press("?Close");
  runWithScript(design, [] { runMenuEntry(entryOf("PrintAIAContinuationFM")); });
  const fs::path form = company_.folder.root / "Forms" / "Schedule.frm";
  ASSERT_TRUE(fs::exists(form));
  EXPECT_EQ(designer::FormFile::load(form.string())->reportType, "PrintAIAContinuationFM");
  Script print;
  print.expectWindow("Print Preview").closeWindow();
  runWithScript(print, [] { runMenuEntry(formPrintOf("PrintAIAContinuationFM")); });
  TearDown();
  setCompany({"--continuation-form", "Forms\\DrawContinuation.frm"});
}

// Designed Forms → "Print Draw Continuation" on the sample prints the sample's continuation
// form, named in its settings: each open draw job's phases with their scheduled values and what
// is billed to date, in amount and in percent, read from the phases themselves.
TEST_F(DesignedReports, TheSamplesContinuationFormPrintsEachDrawJobsPhasesFromTheMenu) {
  signInAtCompany();
  std::vector<fs::path> pdfs;
  const fs::path folder = [] {
    const char* keep = std::getenv("CRV_DEMO_PRINTS");
    return keep && *keep ? fs::path(keep) : tmp_->path() / "prints";
  }();
  fs::create_directories(folder);
  const bool check = report::pageCheckEnabled();
  report::setPageCheck(true);
  draws::setDrawDesignerObserver([&](const designer::CRuntimeReport& e) {
    const fs::path pdf = folder / (e.ReportName + ".pdf");
    std::string why;
    EXPECT_TRUE(report::pagesToPdf(e.Pages(), pdf.string(), {}, &why)) << why;
    pdfs.push_back(pdf);
  });
  Script print;
  print.expectWindow("Print Preview").closeWindow();
  runWithScript(print, [] { runMenuEntry(formPrintOf("PrintAIAContinuationFM")); });
  draws::setDrawDesignerObserver({});
  report::setPageCheck(check);
  ASSERT_EQ(pdfs.size(), 1u);
  const fs::path text = fs::path(pdfs.front()).replace_extension(".txt");
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdfs.front().string() + "' '" + text.string() + "'").c_str()), 0);
  const std::string printed = readFile(text.string()).value_or("");
  for (const char* want : {"CONTINUATION SHEET", "Scheduled Value", "Billed to Date", "25-108",
                           "Pacific Crest 9th Floor Tenant Improvement"})
    EXPECT_TRUE(shows(printed, want)) << want << "\n" << printed;
  // Every phase of the draw job on its line, as the draw request form lists it.
  std::vector<JCPHASE_Rec> phases;
  ASSERT_FALSE(draws::jobPhases(std::string(kDemoDrawJob), phases).failed());
  ASSERT_FALSE(phases.empty());
  const auto literal = [](const std::string& t) { return std::regex_replace(t, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); };
  for (const JCPHASE_Rec& p : phases) {
    const draws::PhaseFigures f = draws::phaseFigures(p);
    std::string pattern = std::to_string(p.PhaseNumber);
    for (const std::string& cell :
         {draws::phaseDescription(p), FORMAT(Decimal(p.ContractAmount), "@n-14.2b"), FORMAT(f.billedToDate, "@n-14.2b"),
          FORMAT(Decimal::fromDouble(f.completedPercent, 2), "@n-7.2b")})
      if (!CLIP(LEFT(cell)).empty()) pattern += " +" + literal(CLIP(LEFT(cell)));
    const std::regex row(pattern);
    EXPECT_TRUE(std::regex_search(printed, row)) << p.PhaseNumber << " " << draws::phaseDescription(p) << "\n" << printed;
  }
}

// Designed Forms → "Draw Cover Designer" opens the designer on a new form of the draw's cover,
// saved as a cover form; the sample's finished re-roof prints its application on the sample's
// own cover, from its draw request form.
TEST_F(DesignedReports, TheDrawCoverIsDesignedFromTheMenuAndTheSamplesCoverPrintsFromTheDrawForm) {
  signInAtCompany();
  Script design;
  design.expectWindow("Report Designer - New report").type("?FileName", "Owner Cover.frm").press("?Save").press("?Close");
  runWithScript(design, [] { runMenuEntry(entryOf("PrintAIACoverFM")); });
  const fs::path made = company_.folder.root / "Forms" / "Owner Cover.frm";
  ASSERT_TRUE(fs::exists(made));
  EXPECT_EQ(designer::FormFile::load(made.string())->reportType, "PrintAIACoverFM");
  fs::remove(made);

  const fs::path sample = company_.folder.root / "Forms" / "DrawCover.frm";
  ASSERT_TRUE(fs::exists(sample));
  EXPECT_EQ(designer::FormFile::load(sample.string())->reportType, "PrintAIACoverFM");
  CaughtPrints prints(tmp_->path() / "prints", true);
  Script s;
  s.expectWindow("Contractor Draw Job Selection")
      .pickRow("?Browse:1", std::string(kDemoRetentionJob))
      .press("?Change")
      .expectWindow("Contractor Draw Request  (Hilltop Fellowship Hall Re-Roof)")
      .press("?Tab:2")
      .expectText("?JCH:ZazaDivovAIACover", "Forms\\DrawCover.frm")
      .press("?PrintApp")
      .expectWindow("Print Preview")  // the designed cover
      .closeWindow()
      .expectWindow("Contractor Draw Request  (Hilltop Fellowship Hall Re-Roof)")
      .press("?Cancel")
      .expectWindow("Contractor Draw Job Selection")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseAIA"); });
  // The continuation sheets print after it, without a cover of their own.
  const std::string text = prints.onlyText();
  EXPECT_NE(text.find("Continuation Sheet"), std::string::npos) << text;
  EXPECT_EQ(text.find("Application For Payment"), std::string::npos) << text;
}

// Customers → "Mail Server" opens the mail server's settings window.
TEST_F(DemoWindows, TheMenuOpensTheMailServerSettings) {
  signIn("ADM");
  Script s;
  s.expectWindow("Server Information").closeWindow();
  runWithScript(s, [] { runMenuEntry(entryOf("SetupEmail")); });
}

// The road the sample ships: the sales order format set to the designer's, the order prints on
// the sample's form; a form named in the settings that is not there yet is made in the menu's
// designer under that name, and the next order prints on it.
TEST_F(DemoWindows, AnOrderPrintsOnTheSamplesFormAndOnAFormMadeInTheDesigner) {
  signIn("ADM");
  CurrentFolderSaver back;
  ASSERT_TRUE(SETPATH(company_.folder.root.string()));
  CompanySettingsChange designed;
  designed.orderFormat = "ZazaDivov";
  changeCompanySettings(designed);
  const auto printOrder = [&](int row) {
    // The PDF button asks where, then whether to view it, as every report's does.
    const std::string pdf = ar::userOutputFile("Sales Order " + std::to_string(row) + ".pdf");
    {
      SessionPdfDialogs dialogs;
      Script s;
      s.expectWindow("Sales Orders")
          .pickRow("?Browse:1", row)
          .press("?PrintOrders")
          .expectMessage(kWhichOrders)
          .answer("&Highlighted");
      pdfFromThePreview(s, pdf);
      s.expectWindow("Sales Orders").press("?Close");
      runWithScript(s, [] { runMenuEntry(entryOf("BrowseOrder")); });
    }
    return pdfTextOf(pdf);
  };
  const std::string shipped = printOrder(1);
  for (const char* want : {"SALES ORDER", "Harbor Ridge Contracting", "Order No:", "5001", "Total:"})
    EXPECT_NE(shipped.find(want), std::string::npos) << want << "\n" << shipped;

  // A form of the user's own, named before it exists: the print says it is missing, the
  // designer makes it.
  CompanySettingsChange mine;
  mine.orderForm = "Forms\\YardOrder.frm";
  changeCompanySettings(mine);
  Script missing;
  missing.expectWindow("Sales Orders")
      .pickRow("?Browse:1", 2)
      .press("?PrintOrders")
      .expectMessage(kWhichOrders)
      .answer("&Highlighted")
      .expectMessage("ZazaDivov filename: Forms\\YardOrder.frm does not exist.")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(missing, [] { runMenuEntry(entryOf("BrowseOrder")); });
  Script design;
  design.expectWindow("Report Designer - New report")
      .expectText("?FileName", "YardOrder.frm")
      .press("?AddBand")
      .pickRow("?Bands", 1)
      .choose("?ObjectKind", "Label")
      .type("?Expression", "Made in the yard's own form")
      .type("?W", "4000")
      .press("?AddObject")
      .press("?Save")
      .press("?Close");
  runWithScript(design, [] { runMenuEntry(entryOf("PrintSalesOrderFM")); });
  ASSERT_TRUE(fs::exists(company_.folder.root / "Forms" / "YardOrder.frm"));
  const std::string own = printOrder(2);
  EXPECT_NE(own.find("Made in the yard's own form"), std::string::npos) << own;

  CompanySettingsChange standard;
  standard.orderFormat = "";
  standard.orderForm = "Forms\\SalesOrder.frm";
  changeCompanySettings(standard);
}

// Invoices → "Reprint Invoices" asks for the customer first, as the customer form hands it
// over; closing the customer list reprints nothing. The preview's PDF button then asks where,
// as a session's does, offering the one invoice's own name.
TEST_F(DemoWindows, TheMenusReprintAsksForTheCustomerFirst) {
  signIn("ADM");
  ARINV_Rec first;
  ASSERT_TRUE(db::first(first, &ARINV_Rec::KEYINVOICEID, [](ARINV_Rec&) {},
                        [](const ARINV_Rec& i) { return i.Posted == 1 && i.Type == 0; }));
  ARCUST_Rec customer;
  ASSERT_TRUE(db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = first.CustomerID; }));
  const std::string name = customer.CustomerName.clip();

  Script closed;
  closed.expectWindow("Customer Entry").press("?Close");
  runWithScript(closed, [] { runMenuEntry(entryOf("LimitReprintInvoices")); });

  PDFFILENAME = "";
  // The save dialog is the session's (the process-wide one another test may have left, or
  // none, is not what a user meets).
  SessionPdfDialogs dialogs;
  const std::string chosen = ar::userOutputFile("Reprinted invoice.pdf");
  fs::remove(chosen);
  std::string offered;
  Script s;
  s.expectWindow("Customer Entry")
      .pickRow("?Browse:1", name)
      .press("?Select")
      .expectWindow("Select Invoices to Reprint")
      .expectText("?LOC:CustomerName", "(" + std::to_string(customer.CustomerID) + ") " + name)
      .press("?Print")
      .expectWindow("Print Preview")
      .run([&] { offered = PDFFILENAME.clip(); });
  pdfFromThePreview(s, chosen);
  runWithScript(s, [] { runMenuEntry(entryOf("LimitReprintInvoices")); });
  // The PDF of the one invoice reprinted is offered under its name, and made where the user
  // said.
  EXPECT_NE(offered.find("Invoice " + first.InvoiceNo.clip() + " from"), std::string::npos) << offered;
  EXPECT_EQ(PDFFILENAME.clip(), chosen);
  ASSERT_TRUE(fs::exists(chosen));
  const std::string text = pdfTextOf(chosen);
  EXPECT_NE(text.find(first.InvoiceNo.clip()), std::string::npos) << text;
  EXPECT_NE(text.find(name), std::string::npos) << text;
}

// The reports that read the posted invoices' pay status fill it first when an invoice has
// none (a file brought over from elsewhere): the menu asks, names the report, and the list
// opens on flags all set.
TEST_F(DemoWindows, TheAgingFillsABlankPayStatusBeforeItsListOpens) {
  signIn("ADM");
  ARINV_Rec blank;
  ASSERT_TRUE(db::first(blank, &ARINV_Rec::KEYINVOICEID, [](ARINV_Rec&) {}, [](const ARINV_Rec&) { return true; }));
  const std::string was = blank.PayStatusFlag.clip();
  ASSERT_FALSE(db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = blank.InvoiceID; },
                          [](ARINV_Rec& i) {
                            i.PayStatusFlag = "";
                            return true;
                          })
                   .failed());
  const std::string question = GNAME.clip() + " has determined that your Accounts Receivable Invoice file needs to be "
                               "sorted.  Choose 'Proceed' if you want your file to sort at this time.  The Posted "
                               "Invoice Analysis cannot print until this process is complete.";
  Script s;
  s.expectMessage(question, "Proceed with Invoice File Sort?")
      .answer("&Proceed")
      .expectWindow("AR Aging & History Reports")
      .press("?Close");
  runWithScript(s, [] { runMenuEntry(entryOf("BrowseARAgingLimits")); });
  int blanks = 0;
  (void)db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) { blanks += i.PayStatusFlag.blank(); });
  EXPECT_EQ(blanks, 0);
  ARINV_Rec after;
  ASSERT_TRUE(db::find(after, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = blank.InvoiceID; }));
  EXPECT_EQ(after.PayStatusFlag.clip(), was);

  // Nothing blank: no question.
  Script again;
  again.expectWindow("AR Aging & History Reports").press("?Close");
  runWithScript(again, [] { runMenuEntry(entryOf("BrowseARAgingLimits")); });
}

// `corvane company set` sets the drawer's accounts and the control accounts: with no Transit
// account the drawer names the command that sets it; with the payables control account set, a
// miscellaneous receipt credited to it asks first.
TEST_F(DemoWindows, TheCompanyCommandSetsTheDrawersAndTheControlAccounts) {
  const std::string dir = (tmp_->path() / "company").string();
  const auto cleared = testing::runCorvane({"company", "set", dir, "--transit-account", "", "--ap-account", "2000"});
  ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_NE(cleared.out.find("transit account: none"), std::string::npos) << cleared.out;
  EXPECT_NE(cleared.out.find("accounts payable control account: 2000"), std::string::npos) << cleared.out;
  signIn("ADM");
  Script drawer;
  drawer.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding Money to Cash Drawer")
      .choose("?MOD:Destination", "Transit")
      .type("?MOD:Amount", "10.00")
      .press("?OK")
      .expectMessage("The company has no Transit account.|Set it with: corvane company set --transit-account "
                     "NUMBER,|or choose Other and an account.",
                     "Invalid Account")
      .answer(BUTTON::OK)
      .press("?Cancel");
  runWithScript(drawer, [] {
    CLEAR(CSB);
    runMenuEntry(entryOf("AdjustDrawerFloat"));
  });

  const std::string question =
      "You have entered an account number which is currently set up|as a Control Account for the " + GNAME.clip() +
      "| module & category shown below:||" + std::string(20, ' ') + "Accounts Payable" + std::string(24, ' ') +
      "||If you post directly to this account, by-passing the |Accounts Payable Ledger, you run the risk of losing "
      "|the balance between the General Ledger and the |Accounts Payable Ledger||Are you sure you wish to charge to "
      "this account?";
  Script receipt;
  receipt.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("P300$QUICKWINDOW")
      .choose("?ReceiptSource", 2)
      .type("?ARRB:MiscSource", "Scrap dealer")
      .type("?ARRB:Amount", "20.00")
      .type("?ARRB:CreditAccount", "2000")
      .press("?OK")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage(question, "Confirm Charge to Control Account", ICON::Question)
      .answer(2)
      .expectWindow("P300$QUICKWINDOW")
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runWithScript(receipt, [] { runMenuEntry(entryOf("BrowseARRecpt")); });
  int credited = 0;
  (void)db::forAll(&ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](const ARRCPTB_Rec& r) { credited += r.CreditAccount.clip() == "2000"; });
  EXPECT_EQ(credited, 1);

  TearDown();
  const auto back = testing::runCorvane({"company", "set", dir, "--transit-account", "1005", "--ap-account", ""});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_NE(back.out.find("transit account: 1005"), std::string::npos) << back.out;
}
}  // namespace
}  // namespace crv::host

namespace crv::host {
namespace {

Long customerIdOf(const std::string& name) {
  Long id = 0;
  EXPECT_FALSE(db::forAll(&ARCUST_Rec::KEYCUSTOMERID, [&](const ARCUST_Rec& c) {
                 if (c.CustomerName.clip() == name) id = c.CustomerID;
               }).failed());
  return id;
}

Long customerAddedInTheWindow(const std::string& name) {
  Script customer;
  customer.expectWindow("Customer Entry")
      .press("?Insert")
      .expectWindow("Adding a Customer  (New)")
      .type("?ARC:CustomerName", name)
      .press("?OK")
      .expectWindow("Customer Entry")
      .press("?Close");
  runWithScript(customer, [] { ar::callProcedure("BrowseARCust"); });
  return customerIdOf(name);
}

std::string amountText(const Decimal& d) {
  std::string t = FORMAT(d, "@n-15.2");
  return t.erase(0, t.find_first_not_of(' '));
}

// The sample's part-applied cheque (number 6120): its receipt, what it still holds and the
// invoice it went to.
struct PartAppliedCheque {
  Long receipt = 0;
  Decimal open;
  Long invoice = 0;
};
PartAppliedCheque partAppliedCheque() {
  PartAppliedCheque c;
  EXPECT_FALSE(db::forAll(&ARRCPT_Rec::KEYRECEIPTNUMBER, [&](const ARRCPT_Rec& r) {
                 if (r.CheckNumber.clip() != "6120") return;
                 c.receipt = r.ReceiptNumber;
                 c.open = r.Amount;
               }).failed());
  EXPECT_FALSE(db::forAll(&ARINVREC_Rec::KEYRECEIPTNUMBER, [&](const ARINVREC_Rec& l) {
                 if (l.ReceiptNumber != c.receipt) return;
                 c.open -= Decimal(l.AmountReceived);
                 c.invoice = l.InvoiceID;
               }).failed());
  return c;
}

// The medical plaza's cheque, applied to its invoice only in part: "Reconcile Posted Receipts"
// lists what it still holds, the posted-receipt form opens on it with the invoice it may go to,
// and a refund proposes the sample's general journal for the check. Nothing is kept: the
// windows are left as a clerk trying them would leave them.
TEST_F(DemoWindows, ThePartAppliedChequeWaitsForReconciliationOrRefund) {
  signIn("ADM");
  const crvtest::Books books = crvtest::readBooks();
  const PartAppliedCheque cheque = partAppliedCheque();
  const Long receipt = cheque.receipt;
  const Decimal open = cheque.open;
  ASSERT_NE(receipt, 0);
  ASSERT_GT(open, Decimal());
  Script s;
  s.expectWindow("Reconcile Posted Receipts")
      .expectRows("?BROWSE:1", 1)
      .expectRow("?BROWSE:1", 1,
                 {"0", std::to_string(receipt), std::to_string(customerIdOf("Rainier Medical Plaza")),
                  "Rainier Medical Plaza", "", "06/10/25", amountText(open)})
      .press("?RECONCILE")
      .expectWindow("Changing a Receipt")
      .expectText("?AMOUNTNOTYETRECONCILED", amountText(open))
      .expectRows("?InvoiceList", 1)
      .press("?Cancel")
      .expectWindow("Reconcile Posted Receipts")
      .press("?REFUND:2")
      .expectWindow("Select a General Ledger Transaction Batch")
      .expectText("?GLBATCHID", "1")
      .expectText("?GLB:DESCRIPTION", "General Journal")
      .press("?CANCEL")
      .expectWindow("Reconcile Posted Receipts")
      .press("?CLOSE");
  runWithScript(s, [] { ar::callProcedure("ReconcileBrowse"); });
  EXPECT_TRUE(crvtest::booksAgree(&books));
}

// The medical plaza's cheque holds less than its open invoice: "Reconcile" puts the invoice's
// whole balance on it, and OK refuses that as receipt entry does, the form staying open on
// what was applied; unreconciled again, OK keeps the cheque as it was: the invoice still open
// and the cheque still holding its money, never a negative amount to refund.
TEST_F(DemoWindows, ThePartAppliedChequeIsNeverAppliedBeyondWhatItHolds) {
  signIn("ADM", freshCopy("over-applied"));
  const crvtest::Books books = crvtest::readBooks();
  const PartAppliedCheque cheque = partAppliedCheque();
  const Long receipt = cheque.receipt, invoice = cheque.invoice;
  const Decimal open = cheque.open;
  ASSERT_NE(receipt, 0);
  ARINV_Rec before;
  ASSERT_TRUE(db::find(before, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoice; }));
  const Decimal balance = Decimal(before.Amount) - Decimal(before.AmountReconciled);
  ASSERT_GT(balance, open) << "the invoice is owed more than the cheque still holds";
  const std::string row = std::to_string(receipt);
  Script s;
  s.expectWindow("Reconcile Posted Receipts")
      .press("?RECONCILE")
      .expectWindow("Changing a Receipt")
      .press("?Reconcile")
      .expectText("?AMOUNTNOTYETRECONCILED", amountText(open - balance))
      .press("?OK")
      .expectMessage("The receipt amount must be greater than or equal to |the sum of the reconciled items",
                     "Receipt Improperly Reconciled")
      .answer(BUTTON::OK)
      .expectWindow("Changing a Receipt")
      .expectText("?AMOUNTNOTYETRECONCILED", amountText(open - balance))
      .press("?Unreconcile")
      .expectText("?AMOUNTNOTYETRECONCILED", amountText(open))
      .press("?OK")
      .expectWindow("Reconcile Posted Receipts")
      .expectRows("?BROWSE:1", 1)
      .expectRow("?BROWSE:1", 1,
                 {"0", row, std::to_string(customerIdOf("Rainier Medical Plaza")), "Rainier Medical Plaza", "",
                  "06/10/25", amountText(open)})
      .press("?CLOSE");
  runWithScript(s, [] { ar::callProcedure("ReconcileBrowse"); });
  ARINV_Rec after;
  ASSERT_TRUE(db::find(after, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoice; }));
  EXPECT_EQ(after.PayStatusFlag.clip(), "O");
  EXPECT_EQ(Decimal(after.PendingPayments), Decimal(0));
  EXPECT_EQ(after.CurrentReceipt, 0);
  EXPECT_TRUE(crvtest::booksAgree(&books));
}

// The time-and-material job is the one the billing list opens on, with its costs and nothing
// billed; its billing enters the invoice form with what is left of its not-to-exceed amount.
TEST_F(DemoWindows, TheTimeAndMaterialListOpensOnTheRepairsJobAndBillsIt) {
  signIn("ADM");
  Script s;
  s.expectWindow("Time & Material Job Billings")
      .expectRows("?Jobs", 1)
      .expectRow("?Jobs", 1,
                 {std::string(kDemoTimeAndMaterialJob), "Rainier Medical Plaza After-Hours Repairs",
                  "6/12/25", "6,110.35", "24,000.00", "0.00", "0%"})
      .press("?InsertTM")
      .expectWindow("Adding a Trade Invoice in Batch (1) Service Calls")
      .expectText("?LOCALCUSTOMERNAME", "Rainier Medical Plaza")
      .expectText("?ARIB:IncomeAccount", "4100")
      .expectRow("?Browse:1", 1, {"BILL", "T&M Billing", "1.00", "24,000.0000", "24,000.00", "T"})
      .press("?Cancel")
      .expectWindow("Time & Material Job Billings")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseTMBilling"); });
  int lines = 0;
  ASSERT_FALSE(db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) { lines += l.ItemID.clip() == "BILL"; })
                   .failed());
  EXPECT_EQ(lines, 0) << "the cancelled billing leaves no line";
}

// The time-and-material invoice takes what choosing its customer brings, as the clerk's own
// choice would: the medical plaza's Net 30 terms and due date, its discount terms, its sales rep
// and the Tacoma tax code, whose 10.3 % falls on the taxable billing line; posted from the batch
// list, the invoice keeps them. On a sample of its own: the other cases' job stays unbilled.
TEST_F(DemoWindows, TheTimeAndMaterialInvoiceTakesItsCustomersTermsAndTaxIntoThePosting) {
  TempFolder own;
  signIn("ADM", makeSample(own.path()));
  const crvtest::Books books = crvtest::readBooks();
  Long invoice = 0;
  Script s;
  s.expectWindow("Time & Material Job Billings")
      .pickRow("?Jobs", kDemoTimeAndMaterialJob)
      .press("?InsertTM")
      .expectWindow("Adding a Trade Invoice in Batch (1) Service Calls")
      .expectText("?LOCALCUSTOMERNAME", "Rainier Medical Plaza")
      .expectText("?ARIB:Terms", "Net 30")
      .expectText("?ARIB:DueDate", "7/30/25")
      .expectText("?ARIB:DiscTerms", "2% 10, Net 30")
      .expectText("?ARIB:SalesRep", "Karen Liu")
      .expectText("?ARIB:TaxCode", "TACOMA")
      .expectText("?ARIB:PreTaxAmount", "24,000.00")
      .expectText("?TOTALTAX", "2,472.00")
      .expectText("?NETINVOICEAMOUNT", "26,472.00")
      .run([&] { invoice = ARIB.InvoiceID; })
      .press("?OK")
      .expectWindow("Time & Material Job Billings")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseTMBilling"); });
  ASSERT_NE(invoice, 0);

  Script post;
  post.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", 1)
      .press("?Post")
      .expectMessage("5 invoices totalling 29,485.71 were posted from batch 1.", "Posting Complete")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(post, [] { ar::callProcedure("BrowseARBatch"); });
  ARINV_Rec posted;
  ASSERT_TRUE(db::find(posted, &ARINV_Rec::KEYINVOICEID, [invoice](ARINV_Rec& k) { k.InvoiceID = invoice; }));
  EXPECT_EQ(posted.Terms.clip(), "Net 30");
  EXPECT_EQ(posted.DueDate, DATE(7, 30, 2025));
  EXPECT_EQ(posted.TaxCode.clip(), "TACOMA");
  EXPECT_EQ(Decimal(posted.Tax1) + Decimal(posted.Tax2) + Decimal(posted.Tax3) + Decimal(posted.Tax4) + Decimal(posted.Tax5),
            Decimal::fromText("2472.00"));
  EXPECT_EQ(Decimal(posted.Amount), Decimal::fromText("26472.00"));
  EXPECT_EQ(posted.SalesRep.clip(), "Karen Liu");
  TearDown();
  EXPECT_TRUE(crvtest::booksAgree(&books));
}

// Lines entered before the job or before the income account follow the invoice's income
// account, so the posting credits the account the header shows: the job's 4100 on one invoice,
// a typed 4300 on another; the job's sales person becomes the invoice's sales rep. A change
// cancelled leaves the lines' account as it was.
TEST_F(DemoWindows, TheLinesTakeTheInvoicesIncomeAccountIntoThePosting) {
  signIn("ADM", freshCopy("income-account"));
  const crvtest::Books books = crvtest::readBooks();
  const std::string job(kDemoTimeAndMaterialJob);
  // The job's sales person, as the job set-up keeps it.
  ASSERT_TRUE(db::update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = job; }, [](JCHEADER_Rec& j) {
    j.Salesman = "Dana Whitfield";
    return true;
  }));
  const std::string customer = std::to_string(customerIdOf("Rainier Medical Plaza"));
  const std::string adding = "Adding a Trade Invoice in Batch (3) Material Sales";
  std::vector<Long> ids;
  const auto newInvoiceWithALine = [&](Script& s, const char* what) {
    s.press("?Insert")
        .expectWindow("Invoice Type")
        .press("?Trade")
        .expectWindow(adding)
        .type("?EnteredCustomer", customer)
        .expectText("?ARIB:IncomeAccount", "4000")
        .press("?LineInsert")
        .expectWindow("Adding a Line Item")
        .type("?ARDB:Description", what)
        .type("?ARDB:UnitPrice", "100")
        .press("?OK")
        .expectWindow(adding)
        .expectText("?ARIB:PreTaxAmount", "100.00");
  };
  Script s;
  s.expectWindow("Accounts Receivable Invoices").pickRow("?Browse:1", "Material Sales");
  newInvoiceWithALine(s, "After-hours call");
  s.type("?ARIB:JobID", job)
      .expectText("?ARIB:IncomeAccount", "4100")
      .expectText("?ARIB:SalesRep", "Dana Whitfield")
      .run([&] { ids.push_back(ARIB.InvoiceID); })
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices");
  newInvoiceWithALine(s, "Lift rental");
  s.type("?ARIB:IncomeAccount", "4300")
      .run([&] { ids.push_back(ARIB.InvoiceID); })
      .press("?OK")
      .expectMessage("Do you want to enter a Job ID?", "Missing Job ID")
      .answer(2)
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close");
  runWithScript(s, [] { ar::callProcedure("BrowseARBatch"); });
  ASSERT_EQ(ids.size(), 2u);

  const auto lineAccounts = [](Long invoice) {
    std::vector<std::string> accounts;
    EXPECT_FALSE(db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) {
                   if (l.InvoiceID == invoice) accounts.push_back(l.IncomeAccount.clip());
                 }).failed());
    return accounts;
  };
  EXPECT_EQ(lineAccounts(ids[0]), std::vector<std::string>{"4100"});
  EXPECT_EQ(lineAccounts(ids[1]), std::vector<std::string>{"4300"});

  // The job's invoice opened again and its account changed, then cancelled.
  ARINVB_Rec first;
  ASSERT_TRUE(db::find(first, &ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = ids[0]; }));
  Script change;
  change.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Material Sales")
      .pickRow("?Browse:2", first.InvoiceNo.clip())
      .press("?Change")
      .expectWindow("Changing a Trade Invoice in Batch (3) Material Sales")
      .type("?ARIB:IncomeAccount", "4300")
      .run([&] { EXPECT_EQ(lineAccounts(ids[0]), std::vector<std::string>{"4300"}); })
      .press("?Cancel")
      .expectWindow("Accounts Receivable Invoices")
      .press("?Close");
  runWithScript(change, [] { ar::callProcedure("BrowseARBatch"); });
  EXPECT_EQ(lineAccounts(ids[0]), std::vector<std::string>{"4100"});

  const InvoicePostingResult r = postInvoiceBatches({3});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? "" : r.reasons.front());
  const auto incomeCredits = [](Long invoice) {
    std::map<std::string, Decimal> credits;
    EXPECT_FALSE(db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& g) {
                   if (g.JournalID.clip() == "AR" && g.JournalNo == invoice && g.DebitCredit.clip() == "C" &&
                       g.Account.clip().rfind('4', 0) == 0)
                     credits[g.Account.clip()] += Decimal(g.Amount);
                 }).failed());
    return credits;
  };
  EXPECT_EQ(incomeCredits(ids[0]), (std::map<std::string, Decimal>{{"4100", Decimal(100)}}));
  EXPECT_EQ(incomeCredits(ids[1]), (std::map<std::string, Decimal>{{"4300", Decimal(100)}}));
  ARINV_Rec posted;
  ASSERT_TRUE(db::find(posted, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = ids[0]; }));
  EXPECT_EQ(posted.SalesRep.clip(), "Dana Whitfield");
  EXPECT_TRUE(crvtest::booksAgree(&books));
}

// A line of the paint in the sale window shows the paint's picture from the company's store.
TEST_F(DemoWindows, TheSaleWindowShowsThePaintsPicture) {
  signIn("ADM");
  std::string stored;
  ASSERT_FALSE(db::forAll(&IMAGES_Rec::KEYRECORDID, [&](const IMAGES_Rec& i) {
                 if (i.Type.clip() == "Item" && i.StringID.clip() == kDemoPictureItem) stored = storedAttachmentFile(i.RecordID);
               }).failed());
  ASSERT_FALSE(stored.empty());
  const auto size = report::pictureSize(stored);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->w * 300, size->h * 240) << "drawn 240 by 300";
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .expect("?IMAGE1", PROP::Visible, 0)
      .type("?ENTEREDCODE", std::string(kDemoPictureItem), KEY::Enter)
      .expect("?IMAGE1", PROP::Visible, 1)
      .run([&] { EXPECT_EQ(topWindow()["?IMAGE1"].text(), stored); })
      .press("?EXIT")
      .expectMessage("Are you sure you want to cancel?|The current sale information will be lost!", "Confirm Cancel")
      .answer(1)
      .expectWindow("Select a Cash Register")
      .press("?CLOSE");
  runWithScript(s, [] { ar::callProcedure("PointOfSale"); });
}


// ---- An over-payment refunded: A/R stays where the aging is, whichever road refunds it ------

// A company made without the sample, so its ledger holds only what its windows and runs
// wrote: customer 1 with invoices 1001 and 1002 of 500.00 each, posted by the invoice posting
// run (A/R debited), and the receipt batch "Deposits".
class RefundRoads : public DemoWindows {
 protected:
  void SetUp() override { makeCompany(""); }
  // The company on `database` (empty: SQLite in its folder).
  void makeCompany(const std::string& database) {
    InitOptions o;
    o.folder = tmp_->path() / ("plain-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    o.database = database;
    o.asOf = DATE(6, 30, 2025);
    o.keyFolder = tmp_->path() / "keys";
    fs::remove_all(o.folder);
    initCompany(o, kPassword);
    signIn("ADM", o.folder);
    ARCUST_Rec c;
    CLEAR(c);
    c.CustomerID = 1;
    c.CustomerName = "Puget Sound Dental";
    c.Active = 1;
    ASSERT_TRUE(db::add(c));
    ARBATCH_Rec b;
    CLEAR(b);
    b.BatchID = 1;
    b.Description = "Service Calls";
    ASSERT_TRUE(db::add(b));
    billAndPost("1001", DATE(6, 2, 2025), Decimal(500), false);
    billAndPost("1002", DATE(6, 2, 2025), Decimal(500));
    ARBATCHR_Rec r;
    CLEAR(r);
    r.BatchID = 1;
    r.Description = "Deposits";
    r.DefaultAccount = "1010";
    ASSERT_TRUE(db::add(r));
  }

  // Invoice `number` of `amount` on `date` (due a month later), a service call to customer 1,
  // added to batch 1 and, with `post`, posted with what else the batch holds.
  static void billAndPost(const char* number, Date date, const Decimal& amount, bool post = true) {
    Date due = date;
    due += 30;
    ASSERT_NO_FATAL_FAILURE(addBatchInvoice(1, 1, number, amount, date, due));
    if (!post) return;
    const InvoicePostingResult posted = postInvoiceBatches({1});
    ASSERT_TRUE(posted.posted) << (posted.reasons.empty() ? "" : posted.reasons.front());
  }

  // The ledger's balance of each account, debits positive: the posted entries and, with
  // `waiting`, the checks waiting unposted in ledger batches as they will post.
  static std::map<std::string, Decimal> balances(bool waiting) {
    std::map<std::string, Decimal> b;
    EXPECT_FALSE(db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& g) {
                   if (g.Account.blank()) return;  // a job's cost, no account's
                   b[g.Account.clip()] += g.DebitCredit.clip() == "D" ? Decimal(g.Amount) : -Decimal(g.Amount);
                 }).failed());
    if (!waiting) return b;
    EXPECT_FALSE(db::forAll(&GLTRANSB_Rec::KEYRECORDID, [&](const GLTRANSB_Rec& t) {
                   b[t.Account.clip()] += t.Kind == 'D' ? Decimal(t.Amount) : -Decimal(t.Amount);
                 }).failed());
    return b;
  }
  // What the aging shows owed: every open invoice and, less, every open credit.
  static Decimal agingTotal() {
    Decimal total;
    EXPECT_TRUE(ar::analysis::forEachAgingEntry(crvtest::wholeAging(), [&](ar::analysis::AgingEntry& e, bool) {
      total += e.current + e.past1 + e.past2 + e.past3 + e.past4;
    }));
    return total;
  }

  // A cheque of 750.00 for invoice 1001 of 500.00, typed in the receipt form and applied to
  // it (1002 stays open); the 250.00 it pays over is credited to the customer (`refundOnTheForm` false) or
  // refunded by an instant check in ledger batch 1; then the batch is posted.
  static void overpayAndPost(bool refundOnTheForm) {
    Script s;
    s.expectWindow("Receipts Entry")
        .pickRow("?LIST", 1)
        .press("?INSERT:2")
        .expectWindow("Receipt Type")
        .press("?InvoiceReceipt")
        .expectWindow("Adding a Receipt in Batch (1) Deposits")
        .type("?EnteredCustomer", "1")
        .expectText("?LocalCustomer", "Puget Sound Dental")
        .type("?ARRB:CheckNumber", "8841")
        .type("?ARRB:Amount", "750.00")
        .pickRow("?InvoiceList", 1)
        .press("?Reconcile")
        .expectText("?AMOUNTNOTYETRECONCILED", "250.00")
        .press("?OK")
        .expectWindow("Overpayment Handling")
        .choose("?Option1", refundOnTheForm ? 2 : 1);
    if (refundOnTheForm)
      s.expectText("?CheckText",
                   "During the Receipts Posting process, an instant check in the amount of $250.00 payable to "
                   "Customer 1 will be created in the general ledger transaction batch indicated below. The check "
                   "waits in that batch, unposted, until the general ledger prints and posts it.")
          .expectText("?GLBatchID", "1");
    s.press("?Proceed")
        .expectWindow("Receipts Entry")
        .expectRows("?BROWSE:1", 1)
        .press("?POSTBUTTON")
        .expectMessage("One receipt totalling 750.00 was posted from batch 1.", "Posting Complete", ICON::Information)
        .answer(BUTTON::OK)
        .expectWindow("Receipts Entry")
        .press("?CLOSE");
    runWithScript(s, [] { runMenuEntry(entryOf("BrowseARRecpt")); });
  }

  // "Reconcile Posted Receipts": "Refund Selected Receipt" on the only row, its check
  // proposed into ledger batch 1 ("General Journal"), "Proceed".
  static Script& markRefund(Script& s, const std::string& prompt = kRefundPrompt) {
    return s.expectWindow("Reconcile Posted Receipts")
        .expectRows("?BROWSE:1", 1)
        .press("?REFUND:2")
        .expectWindow("Select a General Ledger Transaction Batch")
        .expectText("?PROMPT1", prompt)
        .expectText("?GLBATCHID", "1")
        .expectText("?GLB:DESCRIPTION", "General Journal")
        .press("?PROCEED")
        .expectWindow("Reconcile Posted Receipts");
  }
  // The refund marked and posted.
  static void refundFromTheList(const std::string& prompt = kRefundPrompt) {
    Script s;
    markRefund(s, prompt)
        .press("?POST")
        .expectWindow("Posting Control")
        .press("?PROCEED")
        .expectMessage(ar::kReconciliationComplete, "Reconciliation Process Complete", ICON::Tick)
        .answer(BUTTON::OK)
        .expectRows("?BROWSE:1", 0)
        .press("?CLOSE");
    runWithScript(s, [] { runMenuEntry(entryOf("ReconcileBrowse")); });
  }

  // What the batch question says of a check of `amount` (as shown) to `customer`.
  static std::string refundPrompt(const std::string& amount, Long customer) {
    return "When the Post button is pressed, an instant check in the amount of $" + amount + " payable to Customer " +
           std::to_string(customer) +
           " will be created in the general ledger transaction batch indicated below. The check waits in that batch, "
           "unposted, until the general ledger prints and posts it.";
  }
  inline static const std::string kRefundPrompt = refundPrompt("250.00", 1);

  template <class Rec, class Key>
  static int rowsOf(Key Rec::*key) {
    int n = 0;
    EXPECT_FALSE(db::forAll(key, [&](const Rec&) { ++n; }).failed());
    return n;
  }

  // The accounts a refund touches, as they stand.
  struct Figures {
    Decimal ar, payable, bank, arWithChecks, payableWithChecks, bankWithChecks, aging;
    bool operator==(const Figures&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Figures& f) {
      return o << "A/R " << f.ar.toString(2) << ", refunds payable " << f.payable.toString(2) << ", bank "
               << f.bank.toString(2) << "; with the waiting checks: A/R " << f.arWithChecks.toString(2)
               << ", refunds payable " << f.payableWithChecks.toString(2) << ", bank " << f.bankWithChecks.toString(2)
               << "; aging " << f.aging.toString(2);
    }
  };
  // Where the company stands once the 250.00 is refunded, by either road: A/R at the aging
  // (invoice 1002 open, the credit gone), whether or not the waiting check is counted; the
  // refund owed in refunds payable until its check is posted, which settles it and takes the
  // money out of the bank.
  static Figures refunded() {
    return {Decimal(500), Decimal(-250), Decimal(750), Decimal(500), Decimal(0), Decimal(500), Decimal(500)};
  }
  static Figures figures() {
    std::map<std::string, Decimal> posted = balances(false), all = balances(true);
    return {posted["1200"], posted["2150"], posted["1010"], all["1200"], all["2150"], all["1010"], agingTotal()};
  }
};

// The road of the sample's cheque 6120: the over-payment is left as the customer's credit and
// refunded later from "Reconcile Posted Receipts". A/R is where the aging is before and after,
// whether or not the waiting check is counted; the refund is owed in refunds payable until the
// check, which waits unposted in its batch, pays it.
TEST_F(RefundRoads, ACreditRefundedLaterLeavesARWhereTheAgingIs) {
  overpayAndPost(false);
  const Figures credited = figures();
  EXPECT_EQ(credited.aging, Decimal(250)) << "invoice 1002 open, less the credit";
  EXPECT_EQ(credited.ar, credited.aging);
  EXPECT_EQ(credited.bank, Decimal(750));

  refundFromTheList();
  EXPECT_EQ(figures(), refunded());
  EXPECT_EQ(rowsOf(&GLTRANSGROUP_Rec::KEYGROUPNO), 1);
  // The refund's entry follows the receipt's own, under its number: lines numbered on, dated
  // the day of the refund in the receipt's period, as its check is.
  std::vector<std::tuple<Long, std::string, std::string, Decimal, Date>> entry;
  Long receipt = 0;
  EXPECT_FALSE(db::forAll(&ARRCPT_Rec::KEYRECEIPTNUMBER, [&](const ARRCPT_Rec& r) { receipt = r.ReceiptNumber; }).failed());
  EXPECT_FALSE(db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& g) {
                 if (g.JournalID.clip() == "CR" && g.JournalNo == receipt)
                   entry.emplace_back(g.LineNo, g.Account.clip(), g.DebitCredit.clip(), Decimal(g.Amount), g.TransDate);
               }).failed());
  std::sort(entry.begin(), entry.end());
  using Line = std::tuple<Long, std::string, std::string, Decimal, Date>;
  const Date today = TODAY();
  EXPECT_EQ(entry, (std::vector<Line>{{1, "1010", "D", Decimal(750), today},
                                      {2, "1200", "C", Decimal(750), today},
                                      {3, "2150", "C", Decimal(250), today},
                                      {4, "1200", "D", Decimal(250), today}}));
  EXPECT_TRUE(crvtest::booksAgree());
}

// A cheque of 600.00 applied wholly to invoice 1001 of 500.00 by hand ("Manually Change Payment
// Data" accepts more than is open), then posted: the 100.00 paid over is the customer's credit on
// that invoice. It is not paid: it stays on the aging, the as-of aging and the statement as a
// credit and in the customer's balance, where A/R keeps it.
TEST_F(RefundRoads, AnInvoicePaidOverByHandStaysOnTheAgingAsACredit) {
  Script s;
  s.expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow("Adding a Receipt in Batch (1) Deposits")
      .type("?EnteredCustomer", "1")
      .type("?ARRB:CheckNumber", "8842")
      .type("?ARRB:Amount", "600.00")
      .pickRow("?InvoiceList", 1)
      .press("?ChangePayment")
      .expectWindow("Reconcile Invoice")
      .expectText("?TQReceivedAmt", "500.00")
      .type("?TQReceivedAmt", "600.00")
      .press("?Finished")
      .expectWindow("Adding a Receipt in Batch (1) Deposits")
      .expectText("?AMOUNTNOTYETRECONCILED", "0.00")
      .press("?OK")
      .expectWindow("Receipts Entry")
      .press("?POSTBUTTON")
      .expectMessage("One receipt totalling 600.00 was posted from batch 1.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runWithScript(s, [] { runMenuEntry(entryOf("BrowseARRecpt")); });

  ARINV_Rec paidOver;
  Short period = 0;
  EXPECT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                 if (i.InvoiceNo.clip() == "1001") paidOver = i;
                 period = std::max<Short>(period, static_cast<Short>(i.FPPosted));
               }).failed());
  ASSERT_EQ(paidOver.InvoiceNo.clip(), "1001");
  EXPECT_EQ(paidOver.PayStatusFlag.clip(), "O") << "an invoice with 100.00 open below 0 is not paid";
  EXPECT_EQ(openFiguresOf(paidOver).total(), Decimal(-100));
  EXPECT_EQ(agingTotal(), Decimal(400)) << "invoice 1002, less the credit on 1001";
  ARCUST_Rec c;
  ASSERT_TRUE(db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec& k) { k.CustomerID = 1; }));
  EXPECT_EQ(Decimal(c.CurrentBalance), Decimal(400));

  // As of today's period, the invoice is open, a credit, and not marked as paid since.
  ar::analysis::AsOfSelection sel = crvtest::wholeAsOf(period, TODAY());
  sel.markPaidFlags = true;
  std::map<std::string, ar::analysis::AsOfLine> asOf;
  EXPECT_TRUE(ar::analysis::forEachAsOfCustomer(sel, [&](ar::analysis::AsOfCustomer& cust) {
    for (const ar::analysis::AsOfLine& l : cust.lines) asOf[l.text] = l;
  }));
  EXPECT_TRUE(asOf.count("Inv. 1001")) << "not listed as open then, or marked paid since";
  EXPECT_EQ(asOf["Inv. 1001"].open, Decimal(-100));
  EXPECT_FALSE(asOf["Inv. 1001"].paidFlagWarning);

  // The statement's line of the invoice.
  ARI = paidOver;
  EXPECT_EQ(ar::statement::invoiceAmounts().balance, Decimal(-100));

  EXPECT_TRUE(crvtest::booksAgree());
}

// The later road on a PostgreSQL server.
class RefundRoadsPostgres : public RefundRoads {
 protected:
  void SetUp() override {
    ASSERT_FALSE(schema_.url().empty()) << schema_.error() << ": run with the db_pg_server_start fixture";
    makeCompany(schema_.url());
  }
  const testing::PostgresSchema schema_{"refunds"};
};

TEST_F(RefundRoadsPostgres, ACreditRefundedLaterLeavesARWhereTheAgingIs) {
  overpayAndPost(false);
  refundFromTheList();
  EXPECT_EQ(figures(), refunded());
  EXPECT_TRUE(crvtest::booksAgree());
}

// The same refund chosen on the receipt form ends with the same balances.
TEST_F(RefundRoads, ARefundChosenOnTheReceiptFormEndsAsALaterOneDoes) {
  overpayAndPost(true);
  EXPECT_EQ(figures(), refunded());
  EXPECT_TRUE(crvtest::booksAgree());
}

// A refund given up writes nothing: Cancel in the batch question, and a refund marked but the
// list closed without posting, leave the receipt, its credit and the ledger as they were.
TEST_F(RefundRoads, ARefundGivenUpWritesNothing) {
  overpayAndPost(false);
  const std::map<std::string, Decimal> before = balances(true);
  Script s;
  s.expectWindow("Reconcile Posted Receipts")
      .press("?REFUND:2")
      .expectWindow("Select a General Ledger Transaction Batch")
      .expectText("?PROMPT1", kRefundPrompt)
      .press("?CANCEL");
  markRefund(s)
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?CANCEL")
      .expectWindow("Reconcile Posted Receipts")
      .press("?CLOSE");
  runWithScript(s, [] { runMenuEntry(entryOf("ReconcileBrowse")); });
  EXPECT_EQ(balances(true), before);
  EXPECT_EQ(rowsOf(&GLTRANSGROUP_Rec::KEYGROUPNO), 0);
  EXPECT_EQ(rowsOf(&GLTRANSB_Rec::KEYRECORDID), 0);
  bool refunded = false;
  EXPECT_FALSE(db::forAll(&ARRCPT_Rec::KEYRECEIPTNUMBER, [&](const ARRCPT_Rec& r) {
                 refunded = refunded || !Decimal(r.RefundAmount).isZero() || r.RefundBatch != 0;
               }).failed());
  EXPECT_FALSE(refunded);
  EXPECT_EQ(agingTotal(), Decimal(250)) << "the credit is still the customer's";
  EXPECT_TRUE(crvtest::booksAgree());
}

// ---- work of a later month, and an overpayment added to an invoice undone ----------------------

// Checks 550.00 on invoice 1001 and 520.00 on invoice 1002, each 500.00: the rest of each
// added to its invoice ("Increase the amount of one of the reconciled invoices"), typed and
// posted on June 30.
static void increaseBothAndPost() {
  Script s;
  s.expectWindow("Receipts Entry").pickRow("?LIST", 1);
  for (const char* amount : {"550.00", "520.00"}) {
    s.press("?INSERT:2")
        .expectWindow("Receipt Type")
        .press("?InvoiceReceipt")
        .expectWindow("Adding a Receipt in Batch (1) Deposits")
        .type("?EnteredCustomer", "1")
        .type("?ARRB:CheckNumber", amount[1] == '5' ? "9001" : "9002")
        .type("?ARRB:Amount", amount)
        .pickRow("?InvoiceList", 1)  // 1001, then 1002 (the first receipt holds 1001)
        .press("?Reconcile")
        .press("?OK")
        .expectWindow("Overpayment Handling")
        .choose("?Option1", 3)
        .press("?Proceed")
        .expectWindow("Receipts Entry");
  }
  s.press("?POSTBUTTON")
      .expectMessage("2 receipts totalling 1,070.00 were posted from batch 1.", "Posting Complete", ICON::Information)
      .answer(BUTTON::OK)
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runWithScript(s, [] { runMenuEntry(entryOf("BrowseARRecpt")); });
}

// "Reconcile Posted Receipts": each listed receipt applied to the first invoice its form offers,
// then posted.
static void reconcileEachOnItsFirstInvoice(int receipts) {
  Script s;
  s.expectWindow("Reconcile Posted Receipts").expectRows("?BROWSE:1", receipts);
  for (int row = 1; row <= receipts; ++row)
    s.pickRow("?BROWSE:1", row)
        .press("?RECONCILE")
        .expectWindow("Changing a Receipt")
        .pickRow("?InvoiceList", 1)
        .press("?Reconcile")
        .press("?OK")
        .expectWindow("Reconcile Posted Receipts");
  s.press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage(ar::kReconciliationComplete, "Reconciliation Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runWithScript(s, [] { runMenuEntry(entryOf("ReconcileBrowse")); });
}

// "Unreconcile Receipts": the tagged rows of each list (tab "Invoices" ?BROWSE:1, tab
// "Receipts" ?BROWSE:2) unreconciled, confirmed.
static void unreconcileInTheWindow(const std::vector<int>& invoiceRows, const std::vector<int>& receiptRows) {
  Script s;
  s.expectWindow("Unreconcile Posted Receipts from Posted Invoices");
  for (const bool invoices : {true, false}) {
    const std::vector<int>& rows = invoices ? invoiceRows : receiptRows;
    if (rows.empty()) continue;
    const std::string what = invoices ? "invoices" : "receipts";
    s.choose("?SHEET1", invoices ? "Invoices" : "Receipts");
    for (int row : rows) s.pickRow(invoices ? "?BROWSE:1" : "?BROWSE:2", row);
    s.press(invoices ? "?UNRECONCILE" : "?UNRECONCILERECEIPTS")
        .expectMessage("This will PERMANENTLY unreconcile the tagged " + what +
                           ".  |If you continue with this process, you will be need to |use the 'Reconcile Posted "
                           "Receipts' button to apply |posted receipts to posted invoices for the " +
                           what + " |in question.||Are you certain you wish to continue?",
                       "Confirm Unreconcile Process", ICON::Exclamation)
        .answer("&Yes")
        .expectMessage(invoices ? "Tagged invoices have been disconnected from|posted receipts."
                                : "Tagged receipts have been disconnected from|posted invoices.",
                       "Process Complete", ICON::Tick)
        .answer(BUTTON::OK);
  }
  s.press("?CLOSE");
  runWithScript(s, [] { ar::callProcedure("Unreconcile"); });
}

// Two overpayments added to their invoices, then undone: one receipt tagged in "Unreconcile
// Receipts", the other's invoice tagged. Each undoing gives the increase's income back, so A/R
// is again what the reopened invoice and the receipt's unapplied cash say; applied again from
// "Reconcile Posted Receipts", each receipt keeps what it paid over as the customer's credit,
// where A/R has it, and the history shows the increase beside the check.
TEST_F(RefundRoads, AnIncreaseUnreconciledGivesItsIncomeBackAndIsAppliedAgainAsACredit) {
  increaseBothAndPost();
  EXPECT_EQ(agingTotal(), Decimal(0));
  EXPECT_TRUE(crvtest::booksAgree());

  unreconcileInTheWindow({2}, {1});  // invoice 1002, receipt 9001
  EXPECT_EQ(agingTotal(), Decimal(-70)) << "both invoices owed as billed, both checks unapplied";
  EXPECT_EQ(balances(false)["4000"], Decimal(-1000)) << "the increases' income given back";
  EXPECT_TRUE(crvtest::booksAgree());

  reconcileEachOnItsFirstInvoice(2);
  EXPECT_EQ(agingTotal(), Decimal(-70)) << "the 50.00 and the 20.00 paid over, the customer's credit";
  EXPECT_TRUE(crvtest::booksAgree());

  // The history: each check's line adds up, the cash received and the increase beside it.
  ar::analysis::HistorySelection sel;
  sel.format = crvtest::wholeAging().format;
  sel.today = TODAY().value;
  std::map<std::string, std::tuple<Decimal, Decimal, Decimal>> checks;  // gross, disc./ret., received
  EXPECT_TRUE(ar::analysis::forEachHistoryCustomer(sel, [&](ar::analysis::HistoryCustomer& c) {
    for (const ar::analysis::HistoryLine& l : c.lines)
      if (l.receipt) checks[l.check] = {l.gross, l.discRetn, l.received};
  }));
  using Line = std::tuple<Decimal, Decimal, Decimal>;
  EXPECT_EQ(checks["9001"], (Line{Decimal(-550), Decimal(0), Decimal(-500)})) << "applied again without the increase";
  EXPECT_EQ(checks["9002"], (Line{Decimal(-520), Decimal(0), Decimal(-500)}));
}

// The same increase, printed on the history before it is undone: the 550.00 check received,
// the 50.00 added to the invoice in the discount column, the line adding up to its gross.
TEST_F(RefundRoads, TheHistoryShowsAnIncreaseBesideTheCheck) {
  increaseBothAndPost();
  ar::analysis::HistorySelection sel;
  sel.format = crvtest::wholeAging().format;
  sel.today = TODAY().value;
  std::map<std::string, ar::analysis::HistoryLine> checks;
  EXPECT_TRUE(ar::analysis::forEachHistoryCustomer(sel, [&](ar::analysis::HistoryCustomer& c) {
    for (const ar::analysis::HistoryLine& l : c.lines)
      if (l.receipt) checks[l.check] = l;
  }));
  EXPECT_EQ(checks["9001"].received, Decimal(-550));
  EXPECT_EQ(checks["9001"].discRetn, Decimal(50));
  EXPECT_EQ(checks["9001"].dr, "D");
  EXPECT_EQ(checks["9001"].gross, checks["9001"].received + checks["9001"].discRetn);
  EXPECT_TRUE(crvtest::booksAgree());
}

// June's credit, worked on in July: part applied from "Reconcile Posted Receipts" to a June
// invoice and to a July one, the rest refunded there, then the receipt unreconciled. Money that
// moves in July is July's: June's as-of aging, line by line, and June's ledger read what they
// read at June's end, and the books agree.
TEST_F(RefundRoads, AReportedMonthReadsTheSameWhateverALaterMonthDoes) {
  overpayAndPost(false);  // June 30: 750.00, 500.00 of it on 1001, 250.00 the customer's credit
  // June as reported: its as-of aging line by line and its ledger, which every check below holds.
  const crvtest::Books june = crvtest::readBooks({6});
  ASSERT_EQ(june.reported.at(6).at("1 Inv. 1002"), Decimal(500));
  ASSERT_EQ(june.reported.at(6).at("ledger 1200"), Decimal(250));

  // July: invoice 1003 of 50.00 posted.
  setClockOverride(DATE(7, 14, 2025), 0);
  billAndPost("1003", TODAY(), Decimal(50));
  // The credit applied: 100.00 of it to June's 1002, 50.00 to July's 1003.
  Script applied;
  applied.expectWindow("Reconcile Posted Receipts")
      .press("?RECONCILE")
      .expectWindow("Changing a Receipt")
      .expectText("?AMOUNTNOTYETRECONCILED", "250.00")
      .expectRows("?InvoiceList", 2)
      .pickRow("?InvoiceList", 2)
      .press("?Reconcile")
      .pickRow("?InvoiceList", 1)
      .press("?ChangePayment")
      .expectWindow("Reconcile Invoice")
      .type("?TQReceivedAmt", "100.00")
      .press("?Finished")
      .expectWindow("Changing a Receipt")
      .expectText("?AMOUNTNOTYETRECONCILED", "100.00")
      .press("?OK")
      .expectWindow("Reconcile Posted Receipts")
      .press("?POST")
      .expectWindow("Posting Control")
      .press("?PROCEED")
      .expectMessage(ar::kReconciliationComplete, "Reconciliation Process Complete", ICON::Tick)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runWithScript(applied, [] { runMenuEntry(entryOf("ReconcileBrowse")); });
  EXPECT_TRUE(crvtest::booksAgree(&june)) << "after an application in July";

  // The rest refunded: the check and its entry are July's.
  refundFromTheList(refundPrompt("100.00", 1));
  EXPECT_TRUE(crvtest::booksAgree(&june)) << "after a refund in July";
  EXPECT_FALSE(db::forAll(&GLTRANSGROUP_Rec::KEYGROUPNO, [](const GLTRANSGROUP_Rec& g) {
                 EXPECT_EQ(g.FiscalPeriod, 7);
               }).failed());

  // The receipt unreconciled in July: June keeps both its applications.
  unreconcileInTheWindow({}, {1});
  EXPECT_EQ(agingTotal(), Decimal(400)) << "1001, 1002 and 1003 owed, less the 650.00 not refunded";
  EXPECT_TRUE(crvtest::booksAgree(&june)) << "after an unreconcile in July";
  EXPECT_TRUE(crvtest::booksAgree());
}

// The sample's cheque 6120, refunded from "Reconcile Posted Receipts". The sample's posted
// history was written without its ledger entries, so its A/R account is not the aging's figure
// to begin with; the refund moves both alike, and what it owes in refunds payable its check pays.
class SampleChequeRefund : public RefundRoads {
 protected:
  void SetUp() override { signIn("ADM", freshCopy("refund-6120")); }
};

TEST_F(SampleChequeRefund, TheRefundOfCheque6120MovesAROnlyAsTheAgingMoves) {
  const PartAppliedCheque cheque = partAppliedCheque();
  const crvtest::Books books = crvtest::readBooks();
  ASSERT_GT(cheque.open, Decimal());
  const Figures before = figures();
  refundFromTheList(refundPrompt(amountText(cheque.open), customerIdOf("Rainier Medical Plaza")));
  const Figures after = figures();
  EXPECT_EQ(after.aging - before.aging, cheque.open) << "the credit is no longer the customer's";
  EXPECT_EQ(after.ar - before.ar, after.aging - before.aging);
  EXPECT_EQ(after.arWithChecks - before.arWithChecks, after.aging - before.aging);
  EXPECT_EQ(after.payable - before.payable, -cheque.open);
  EXPECT_EQ(after.payableWithChecks, before.payableWithChecks);
  EXPECT_EQ(after.bankWithChecks - before.bankWithChecks, -cheque.open);
  EXPECT_TRUE(crvtest::booksAgree(&books));
}

// ---- an over-payment added to an invoice ------------------------------------------------------

// A firm's own company bills a roof of 80,000.00 with 5 % retention in November, in four
// progress billings of 20,000.00 (1,000.00 held on each), beside a trade invoice of 1,000.00.
// In December the trade invoice is paid 1,050.00 and the 50.00 over added to it ("Increase the
// amount of one of the reconciled invoices"): November's as-of aging, printed before and after,
// reads what the ledger's A/R held at November's end. The first billing (19,000.00 net) is paid
// 19,500.00: the increase is refused on it, as it is part of the contract and holds retention
// that the retention billing bills, so the 500.00 is credited to the customer instead; the
// retention billing then bills the 4,000.00 held, and the roof is billed its contract, no more.
TEST_F(DemoWindows, AnOverpaymentAddedToAnInvoiceNeitherBillsPastTheContractNorRewritesAClosedMonth) {
  TempFolder own;
  const fs::path firm = signInToOwnFirm(own, DATE(11, 20, 2026));
  setClockOverride(DATE(11, 20, 2026), 0);
  const Long id = customerAddedInTheWindow("Harbor Point Clinic");
  ASSERT_NE(id, 0);
  const auto job = testing::runCorvane({"job", "add", firm.string(), "26-102", "--name", "Clinic roof", "--customer",
                                        std::to_string(id), "--billing", "progress", "--contract", "80000",
                                        "--retention", "5"});
  ASSERT_EQ(job.exitCode, 0) << job.err;

  // November: the trade invoice and the four billings, typed and posted.
  const std::string trade = "Adding a Trade Invoice in Batch (1) Billing";
  const std::string progress = "Adding a Progress Billing in Batch (1) Billing";
  Script november;
  november.expectWindow("Accounts Receivable Invoices")
      .press("?BatchInsert")
      .expectWindow("Adding an AR Invoice Batch")
      .type("?ARB:BatchID", "1")
      .type("?ARB:Description", "Billing")
      .check("?ARB:ReInsert", false)
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Billing")
      .press("?Insert")
      .expectWindow("Invoice Type")
      .press("?Trade")
      .expectWindow(trade)
      .type("?EnteredCustomer", std::to_string(id))
      .press("?LineInsert")
      .expectWindow("Adding a Line Item")
      .type("?ARDB:Description", "Site survey")
      .type("?ARDB:UnitPrice", "1000")
      .press("?OK")
      .expectWindow(trade)
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices");
  // Each billing posted before the next, which bills the work complete less what is billed.
  for (const char* percent : {"25", "50", "75", "100"}) {
    const bool first = *percent == '2';
    november.press("?Insert")
        .expectWindow("Invoice Type")
        .press("?Progress")
        .expectWindow(progress)
        .type("?EnteredCustomer", std::to_string(id))
        .type("?ARIB:JobID", "26-102")
        .type("?ARIB:PercentBilled", percent)
        .expectText("?ARIB:Amount", "20,000.00")
        .expectText("?ARIB:Retention", "1,000.00")
        .press("?OK")
        .expectWindow("Accounts Receivable Invoices")
        .press("?Post")
        .expectMessage(first ? "2 invoices totalling 21,000.00 were posted from batch 1."
                             : "One invoice totalling 20,000.00 was posted from batch 1.",
                       "Posting Complete")
        .answer(BUTTON::OK);
  }
  november.press("?Close");
  runWithScript(november, [] { ar::callProcedure("BrowseARBatch"); });

  // November's as-of aging from a format saved in its list: its grand total, combined.
  const auto novemberAsOf = [&](const std::string& name, bool save) {
    CaughtPrints prints(own.path() / name, true);
    Script s;
    s.expectWindow("AR Open AS-OF Report");
    if (save)
      s.press("?Insert")
          .expectWindow("Adding an AR AS OF Report  (New)")
          .type("?ARL:ReportTitle", "November")
          .type("?ARL:HistoricalFP", "11")
          .type("?ARL:HistoricalDate", "11/30/26")
          .press("?OK")
          .expectWindow("AR Open AS-OF Report");
    s.pickRow("?Browse:1", "November").press("?Print").expectWindow("AR Open AS-OF Report").press("?Close");
    runWithScript(s, [] { ar::callProcedure("BrowseARAsOfLimits"); });
    const std::string text = prints.onlyText();
    std::string combined;
    const std::regex total("Combined:\\s+(-?[0-9,]+\\.[0-9]{2})");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), total); m != std::sregex_iterator(); ++m)
      combined = (*m)[1];
    EXPECT_FALSE(combined.empty()) << text;
    return combined;
  };
  const std::string before = novemberAsOf("as-of-november", true);
  EXPECT_EQ(before, "81,000.00");
  // What A/R held at November's end, by the ledger's dated entries.
  const auto arAtNovembersEnd = [] {
    Decimal sum;
    EXPECT_FALSE(db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& g) {
                   if (g.Account.clip() == "1200" && Date(g.TransDate).value <= DATE(11, 30, 2026))
                     sum += g.DebitCredit.clip() == "D" ? Decimal(g.Amount) : -Decimal(g.Amount);
                 }).failed());
    return sum;
  };
  EXPECT_EQ(arAtNovembersEnd(), Decimal(81000));

  // The receipt just saved, posted from the receipts' list, which then closes.
  const auto postReceipts = [](Script& s, const std::string& amount) {
    s.expectWindow("Receipts Entry")
        .press("?POSTBUTTON")
        .expectMessage("One receipt totalling " + amount + " was posted from batch 1.", "Posting Complete",
                       ICON::Information)
        .answer(BUTTON::OK)
        .expectWindow("Receipts Entry")
        .press("?CLOSE");
  };

  // December: the trade invoice paid 1,050.00, the 50.00 over added to it, and posted.
  setClockOverride(DATE(12, 15, 2026), 0);
  const std::string receiptForm = "Adding a Receipt in Batch (1) Deposits";
  Script increased;
  increased.expectWindow("Receipts Entry")
      .press("?INSERT")
      .expectWindow("Adding an AR Receipt Batch")
      .type("?ARBR:BatchID", "1")
      .type("?ARBR:Description", "Deposits")
      .check("?ARBR:ReInsert", false)
      .press("?OK")
      .expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow(receiptForm)
      .type("?EnteredCustomer", std::to_string(id))
      .type("?ARRB:CheckNumber", "5120")
      .type("?ARRB:Amount", "1050.00")
      .expectRows("?InvoiceList", 1)
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .expectText("?AMOUNTNOTYETRECONCILED", "50.00")
      .press("?OK")
      .expectWindow("Overpayment Handling")
      .choose("?Option1", 3)
      .press("?Proceed");
  postReceipts(increased, "1,050.00");
  runWithScript(increased, [] { runMenuEntry(entryOf("BrowseARRecpt")); });
  ARINV_Rec surveyed;
  EXPECT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                 if (i.Type == 0) surveyed = i;
               }).failed());
  EXPECT_EQ(surveyed.PayStatusFlag.clip(), "P");
  EXPECT_EQ(Decimal(surveyed.Amount), Decimal(1000)) << "what it billed in November";
  ARI = surveyed;
  EXPECT_EQ(ar::statement::invoiceAmounts().billed, Decimal(1050)) << "the increase billed with it";
  EXPECT_EQ(novemberAsOf("as-of-november-again", false), before) << "November as it was";
  EXPECT_EQ(arAtNovembersEnd(), Decimal(81000));

  // The first billing paid 19,500.00 on its 19,000.00: the increase refused, the rest credited.
  Script credited;
  credited.expectWindow("Receipts Entry")
      .pickRow("?LIST", 1)
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow(receiptForm)
      .type("?EnteredCustomer", std::to_string(id))
      .check("?ARRB:ProgressBillingReceipt", true)
      .type("?ARRB:JobID", "26-102")
      .type("?ARRB:CheckNumber", "5121")
      .type("?ARRB:Amount", "19500.00")
      .expectRows("?InvoiceList", 4)
      .pickRow("?InvoiceList", 1)
      .press("?Reconcile")
      .expectText("?AMOUNTNOTYETRECONCILED", "500.00")
      .press("?OK")
      .expectWindow("Overpayment Handling")
      .choose("?Option1", 3)
      .press("?Proceed")
      .expectMessage("Invoice 1002 is a progress billing of job 26-102: its amount is part of the job's contract, "
                     "and it holds 1,000.00 of retention, which a retention billing bills in full. An amount added "
                     "to it would bill the customer past the contract.||Credit the amount to the customer or refund "
                     "it instead.",
                     "Cannot Increase the Invoice", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectWindow("Overpayment Handling")
      .choose("?Option1", 1)
      .press("?Proceed");
  postReceipts(credited, "19,500.00");
  runWithScript(credited, [] { runMenuEntry(entryOf("BrowseARRecpt")); });

  // The retention billed once the roof is done: the 4,000.00 held, and no more.
  Script retention;
  retention.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "Billing")
      .press("?Insert")
      .expectWindow("Invoice Type")
      .press("?Retention")
      .expectWindow("Adding a Retention Billing in Batch (1) Billing")
      .type("?EnteredCustomer", std::to_string(id))
      .type("?ARIB:JobID", "26-102")
      .expectText("?FinalRetentionBilled", "4,000.00")
      .expectRows("?RetentionList", 4)
      .press("?OK")
      .expectWindow("Accounts Receivable Invoices")
      .press("?Post")
      .expectMessage("One invoice totalling 4,000.00 was posted from batch 1.", "Posting Complete")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(retention, [] { ar::callProcedure("BrowseARBatch"); });

  // What the customer is billed on the roof, as its statement counts each billing: the contract.
  Decimal billedOnTheRoof;
  std::vector<ARINV_Rec> roof;
  EXPECT_FALSE(db::forAll(&ARINV_Rec::KEYINVOICEID, [&](const ARINV_Rec& i) {
                 if (i.JobID.clip() == "26-102") roof.push_back(i);
               }).failed());
  EXPECT_EQ(roof.size(), 5u);
  for (const ARINV_Rec& i : roof) {
    ARI = i;
    billedOnTheRoof += ar::statement::invoiceAmounts().billed;
  }
  EXPECT_EQ(billedOnTheRoof, Decimal(80000));
  JCHEADER_Rec j;
  ASSERT_TRUE(db::find(j, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = "26-102"; }));
  EXPECT_EQ(Decimal(j.Billed), Decimal(80000));
  EXPECT_EQ(Decimal(j.RetentionReconciled), Decimal(4000));
  // Three billings' 57,000.00 and the retention billing's 4,000.00 owed, less the 500.00 credit.
  Decimal aging;
  EXPECT_TRUE(ar::analysis::forEachAgingEntry(crvtest::wholeAging(), [&](ar::analysis::AgingEntry& e, bool) {
    aging += e.current + e.past1 + e.past2 + e.past3 + e.past4;
  }));
  EXPECT_EQ(aging, Decimal(60500));
  EXPECT_EQ(novemberAsOf("as-of-november-last", false), before);
  EXPECT_TRUE(crvtest::booksAgree());
}
}  // namespace
}  // namespace crv::host
