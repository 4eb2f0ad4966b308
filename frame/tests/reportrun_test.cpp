// The module's report run with every part real: texts from "CPCSRPTS.INI", the previewer, the
// PDF written by Generate, the e-mail received by an SMTP server on 127.0.0.1, the export
// file, and the silent run of UNIVERSALREPORT.
#include "frame/reportrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/pdf/displaystrings.h"
#include "frame/pdf/outputhooks.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;
using mail::testing::json;
using mail::testing::SmtpTestServer;

// Customers 1 … n, fifty lines a page.
struct CustomerList : ReportFrame {
  // A base class is constructed before the members, so ReportFrame is handed a reference to a
  // report that does not exist yet. Its constructor may keep that reference but must not use the
  // report.
  report::Report rpt;
  report::Id line = 0;
  // rows is the number of records to deliver and at the number of the last one read, so 0 means
  // none read yet.
  int rows = 0, at = 0;
  Str<30> name;

  explicit CustomerList(int n) : ReportFrame("PrintCustomerList", rpt), rows(n) {
    const report::Id header = rpt.setHeader({0, 0, 8500, 1000});
    rpt.addLabel(header, {500, 300, 4000, 200}, "Customer List");
    rpt.addLabel(header, {5500, 300, 2500, 200}, "Page ?CP? of ?PP?");
    rpt.setDetailArea({0, 1200, 8500, 9000});
    line = rpt.addDetail("?LINE", 180);
    rpt.addString(line, "?NAME", {500, 0, 3000, 180}, "@s30", report::bind(name));
    primaryTableName = "ARCust";
  }
  // There is no table to open, since ReadNext makes up the records by counting.
  bool OpenView() override { return true; }
  // Moves at from 0 up to rows, one step a call. Once they are equal it sets RecordNotAvailable
  // and returns false, which marks the end of the data; with n = 0 that happens on the first call.
  bool ReadNext() override {
    if (at == rows) {
      setError(Err::RecordNotAvailable);
      return false;
    }
    ++at;
    return true;
  }
  // name is set before Print because the detail string is bound to it. The same text goes into
  // RXQUEUE, whose lines the export test finds in its file.
  void TakeRecord() override {
    name = "Customer " + std::to_string(at);
    Print(line);
    RXQ.Line = name.clip();
    ADD(RXQUEUE);
  }
};

class ModuleReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests write CPCSRPTS.INI into dir_ and give the run no path to it, so dir_ is made the
    // current folder.
    ASSERT_TRUE(SETPATH(dir_));
    ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", ini_));
    ASSERT_TRUE(PUTINI("Email", "Port", std::to_string(server_.port()), ini_));
    mail::PDFEmailerSetup setup;
    setup.settingsFile = ini_;
    setup.sender = {"clerk@example.com", "Pat Clerk"};
    mail::setPDFEmailerSetup(setup);
    installModuleReportRun();
    // These globals outlive a test, so each run starts from known values: preview on, not silent,
    // and no request left over.
    GLO.PRINTPREVIEW = 1;
    UNIVERSALREPORT = 0;
    PDFRequestFlag = EMAILME = EXPORTME = 0;
    FREE(RXQUEUE);
    MM = {};
    USR.Signature = "Pat Clerk, Harbor Ridge";
    PDFFILENAME = dir_ + "/Customers.pdf";
  }
  // The current folder, the services and the globals belong to the whole process and are put back
  // for the tests that follow.
  void TearDown() override {
    SETPATH(home_);
    preview::setReportRunServices({});
    setReportOutputHooks({});
    mail::setPDFEmailerSetup({});
    UNIVERSALREPORT = 0;
    GLO.PRINTPREVIEW = 1;
    USR.Signature = "";
  }

  std::string pdfText(const std::string& pdf) {
    const std::string out = dir_ + "/text.txt";
    EXPECT_EQ(mail::testing::runProgram({"pdftotext", "-layout", pdf, out}, dir_ + "/pdftotext.err"), 0);
    return mail::testing::slurp(out);
  }

  // Read while the fixture is constructed, before SetUp changes the current folder, so TearDown
  // can return to it.
  std::string home_ = std::filesystem::current_path().string();
  SmtpTestServer server_;
  std::string dir_ = mail::testing::freshFolder("modulereportrun");
  std::string ini_ = mail::emailSettingsFile(dir_);
};

TEST_F(ModuleReportRun, EmailedFromThePreviewTheRecipientGetsEveryPageWithTheUsersSignature) {
  ASSERT_TRUE(PUTINI("DISPLAY STRINGS 2.0", "ProgWinTitlePrvw", "Building the list", dir_ + "/CPCSRPTS.INI"));
  ASSERT_TRUE(PUTINI("DISPLAY STRINGS 2.0", "ProgWinRecText", "Customers read", dir_ + "/CPCSRPTS.INI"));
  MM.TOADDRESS = "ap@customer.example";
  MM.TONAME = "Customer AP";
  MM.SUBJECT = "Customer list";
  // Eighty customers fill one page of 50 and a second of 30, hence "of 2" in the previewer.
  CustomerList r(80);
  r.recordsToProcess = 80;
  r.progressLine = preview::ProgressLine::RecordsRead;
  Script s;
  s.expectWindow("Building the list")
      .expectText("?PROGRESS:PCTTEXT", "1  Customers read")
      .expectWindow("Print Preview")
      .expectText("?PageCount", "of 2")
      .press("?Email")
      .expectWindow("Please Wait...");
  runWithScript(s, [&] { r.Run(); });

  EXPECT_EQ(GLOBALRESPONSE, 1);
  EXPECT_EQ(EMAILME, 1);
  EXPECT_EQ(PDFRequestFlag, 1) << "left for the next run";
  const std::string text = pdfText(dir_ + "/Customers.pdf");
  EXPECT_NE(text.find("Customer 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Customer 80"), std::string::npos);
  EXPECT_NE(text.find("Page 2 of 2"), std::string::npos);
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Customer AP", "ap@customer.example"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Customer list");
  // The test sets an address, a name and a subject but no message text, so the body is the
  // signature alone.
  EXPECT_EQ(mail::testing::partBytes(msgs[0]["parts"][0]), "Pat Clerk, Harbor Ridge");

  // The request left over names the next run's pages from its first row, and is cleared.
  CustomerList next(3);
  next.preview = false;
  GLO.PRINTPREVIEW = 0;
  std::string firstPage;
  // Starts from the module's own services and swaps only the output step, so the names of the
  // pages can be read without sending them anywhere.
  preview::ReportRunServices services = moduleReportRunServices();
  const auto output = services.output;
  services.output = [&](preview::ReportRunFrame&, const std::vector<std::string>& pages) { firstPage = pages.at(0); };
  preview::setReportRunServices(services);
  Script quiet;
  runWithScript(quiet, [&] { next.Run(); });
  EXPECT_EQ(PDFRequestFlag, 0);
  EXPECT_EQ(EMAILME, 0);
  const std::string base = std::filesystem::path(firstPage).filename().string();
  // Skips the first four characters and takes the next four, which hold the page number padded
  // with zeros.
  EXPECT_EQ(base.substr(4, 4), "0001") << "the previewer's page name: clock digits, then the page: " << base;
  EXPECT_EQ(std::filesystem::path(firstPage).extension(), ".wmf");
}

TEST_F(ModuleReportRun, ExportEndsWithTheReportParametersThatAreNotBlank) {
  CustomerList r(2);
  r.output.offerExport = true;
  // Ten entries, of which the second is blank. The limit of nine goes by position and not by lines
  // written: entries 1 to 9 less the blank one give eight lines, and the tenth is left out.
  r.output.parameterLines = {"Customers: All", "", "Order: Name", "4", "5", "6", "7", "8", "9", "10 is never written"};
  const std::string file = dir_ + "/Export.txt";
  Script s;
  s.expectWindow("Print Preview").press("?Export").expectFileDialog("Export Report").answer(file);
  runWithScript(s, [&] { r.Run(); });
  EXPECT_EQ(EXPORTME, 1);
  // A file that was not written reads as empty text, so the comparison below fails with a plain
  // message.
  const std::string text = readFile(file).value_or("");
  // The file opens with the UTF-8 byte order mark. Its literal is kept apart from the next one
  // because the C of "Customer" is a hex digit and would be drawn into the last escape.
  EXPECT_EQ(text,
            "\xEF\xBB\xBF"
            "Customer 1\r\nCustomer 2\r\n\r\nReport Parameters:\r\nCustomers: All\r\nOrder: Name\r\n4\r\n5\r\n6\r\n"
            "7\r\n8\r\n9\r\n");
}

TEST_F(ModuleReportRun, SilentRunWritesThePDFAndShowsNothing) {
  // With this flag set the PDF is written straight away, under the name in output.pdfFile, which
  // also replaces the one SetUp put in PDFFILENAME.
  UNIVERSALREPORT = 1;
  CustomerList r(60);
  r.output.pdfFile = dir_ + "/Silent.pdf";
  Script s;  // only the progress window, which ticks by itself
  runWithScript(s, [&] { r.Run(); });
  EXPECT_EQ(GLOBALRESPONSE, 1);
  EXPECT_EQ(PDFFILENAME.clip(), dir_ + "/Silent.pdf");
  const std::string text = pdfText(dir_ + "/Silent.pdf");
  EXPECT_NE(text.find("Customer 60"), std::string::npos);
  EXPECT_NE(text.find("Page 2 of 2"), std::string::npos);
  EXPECT_TRUE(server_.messages().empty());

  // An empty report would normally put up a message, and this script holds no step to answer one.
  CustomerList none(0);
  runWithScript(s, [&] { none.Run(); });  // no "Nothing to Print..." either
}

// An empty run leaves its own wording in the two globals. The next run loads them again, and as
// this test writes no CPCSRPTS.INI the default texts come back.
TEST_F(ModuleReportRun, NothingToPreviewReplacesTheTwoTextsUntilTheNextRunLoadsThem) {
  CustomerList r(0);
  Script s;
  s.expectMessage("The primary file has no records!", "Nothing to Print...", ICON::Exclamation).answer(1);
  runWithScript(s, [&] { r.Run(); });
  EXPECT_EQ(NothingToPrvwTitle.clip(), "Nothing to Print...");
  CustomerList again(1);
  // With preview off and an output step that does nothing, the one-row run needs no scripted
  // answers.
  GLO.PRINTPREVIEW = 0;
  preview::ReportRunServices services = moduleReportRunServices();
  services.output = [](preview::ReportRunFrame&, const std::vector<std::string>&) {};
  preview::setReportRunServices(services);
  Script quiet;
  runWithScript(quiet, [&] { again.Run(); });
  EXPECT_EQ(NothingToPrvwTitle.clip(), "NOTE...");
  EXPECT_EQ(NothingToPrvwText.clip(), "Nothing to Preview.");
}

TEST_F(ModuleReportRun, ThePreviewQuestionPreviewsOrCancels) {
  {
    CustomerList r(3);
    r.askPreview = true;
    // Starts at 0, so the 1 found after the run can only come from the Yes answer.
    GLO.PRINTPREVIEW = 0;
    Script s;
    s.expectMessage("Do you wish to PREVIEW this Report?", "Preview", ICON::Question)
        .withButtons("&Yes|&No|&Cancel")
        .answer(1)
        .expectWindow("Generating Report")
        .expectWindow("Print Preview")
        .press("?Close");
    runWithScript(s, [&] { r.Run(); });
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
    EXPECT_EQ(GLOBALRESPONSE, 1);
  }
  CustomerList r(3);
  r.askPreview = true;
  Script s;
  // Answer 3 is the third button, Cancel, in the order "&Yes|&No|&Cancel" checked above.
  s.expectMessage("Do you wish to PREVIEW this Report?").answer(3);
  runWithScript(s, [&] { r.Run(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  EXPECT_EQ(r.recordsProcessed(), 0) << "nothing ran";
}

}  // namespace
}  // namespace crv::ar
