// A report from its last page to the customer's mailbox, with every part real: the report
// engine lays out two pages into page files, the previewer shows them to a scripted user
// who presses "Email Report (pdf)", the status window runs while Generate writes the PDF,
// and the PDF e-mailer sends it to an SMTP server on 127.0.0.1.
#include "frame/pdf/defaulthooks.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/pdf/previewpages.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/report/layout.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;
using mail::testing::json;
using mail::testing::partBytes;
using mail::testing::SmtpTestServer;

// A customer list of 50 lines: two pages under a "Page x of y" header.
struct AgingReport {
  report::Report rpt;
  // The detail string is bound to this member, so print() changes it before each PRINT and the
  // line picks up the new text.
  Str<30> name;
  report::Id line = 0;

  AgingReport() {
    using report::AutoSize;
    using report::Rect;
    rpt.title = "Customer Aging";
    const report::Id header = rpt.setHeader(Rect{0, 0, 8500, 1000});
    rpt.addLabel(header, Rect{500, 300, AutoSize, AutoSize}, "Customer Aging Report");
    rpt.addLabel(header, Rect{5500, 300, 2500, 200}, "Page ?CP? of ?PP?");
    rpt.setDetailArea(Rect{0, 1200, 8500, 9000});
    line = rpt.addDetail("LINE", 250);
    rpt.addString(line, "NAME", Rect{500, 0, AutoSize, AutoSize}, "@s30", report::Source::of(name));
  }
  // Prints the report into the module's page files.
  void print(ReportPageFiles& files) {
    // The page namer holds files by reference, which is sound because the run ends with this
    // method.
    report::ReportRun run(rpt);
    run.setPageNamer([&files](int sequence) { return files.MakePageFileName(sequence); });
    for (int i = 1; i <= 50; ++i) {
      // The number is padded to two digits, 1 giving "Customer 01", so a search for one customer
      // cannot match the start of another's number.
      name = "Customer " + std::string(i < 10 ? "0" : "") + std::to_string(i);
      // A failed ASSERT leaves only print(), not the test that called it; the page count checked
      // afterwards stops the test.
      ASSERT_TRUE(run.PRINT(line)) << run.error();
    }
    // The second page is only partly filled when the loop ends, so the run is closed before its
    // pages are handed to files.
    ASSERT_TRUE(run.close()) << run.error();
    files.TakePages(run.takePages());
  }
};

class ReportFlow : public ::testing::Test {
 protected:
  // The server is a member and already listens when this runs, so its port can be written to the
  // settings file the e-mailer is pointed at.
  void SetUp() override {
    ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", ini_));
    ASSERT_TRUE(PUTINI("Email", "Port", std::to_string(server_.port()), ini_));
    mail::PDFEmailerSetup setup;
    setup.settingsFile = ini_;
    setup.sender = {"clerk@example.com", "Pat Clerk"};
    mail::setPDFEmailerSetup(setup);
    installDefaultReportOutputHooks();
  }
  // The hooks and the e-mail setup are set through free functions and outlive the fixture, so
  // empty ones are put back for the next test.
  void TearDown() override {
    setReportOutputHooks({});
    mail::setPDFEmailerSetup({});
  }

  // Needs the pdftotext program on the machine. EXPECT is used because a fatal ASSERT cannot stand
  // in a function that returns a value.
  std::string pdfText(const std::string& pdf) {
    const std::string out = dir_ + "/text.txt";
    EXPECT_EQ(mail::testing::runProgram({"pdftotext", "-layout", pdf, out}, dir_ + "/pdftotext.err"), 0);
    return mail::testing::slurp(out);
  }

  SmtpTestServer server_;
  // Must stay above ini_, whose initialiser uses it: members are initialised in the order they are
  // declared.
  std::string dir_ = mail::testing::freshFolder("reportflow");
  std::string ini_ = mail::emailSettingsFile(dir_);
  PDFReportClass pdf_;
};

TEST_F(ReportFlow, EmailedFromThePreviewerTheCustomerGetsTheWholeReportAsPDF) {
  AgingReport aging;
  ReportPageFiles files;
  aging.print(files);
  ASSERT_EQ(files.Pages().size(), 2u);

  Str<260> pdfFileName = dir_ + "/Aging.pdf";
  ReportOutputRequest request;
  request.pdf.emailAddress = "ap@customer.example";
  request.pdf.emailName = "Customer AP";
  request.pdf.emailSubject = "Customer Aging";
  request.pdf.emailText = "Attached is the aging report.";

  // The steps are only recorded here. They are played when runWithScript runs the call.
  Script s;
  s.expectWindow("Print Preview").expectText("?PageCount", "of 2").expectText("?Email", "Email Report (pdf)");
  s.press("?Email");
  s.expectWindow("Please Wait...").expectText("?STATUSMESSAGE", "Generating PDF: Aging").expectText("?CANCEL", "Cancel");
  ReportOutputResult result;
  runWithScript(s, [&] { result = RunReportOutput(files.Pages(), aging.rpt, pdf_, pdfFileName, request); });

  EXPECT_EQ(result.emailMe, 1);
  // Only the e-mail button was pressed, yet the PDF request is set as well, because the attachment
  // is made from that file.
  EXPECT_EQ(result.pdfRequest, 1) << "the e-mail needs the PDF";
  EXPECT_FALSE(result.printed);
  ASSERT_TRUE(result.pdfMade);
  EXPECT_EQ(topWindowOrNull(), nullptr) << "the status window closed with Generate";

  const std::string pdfPath = dir_ + "/Aging.pdf";
  const std::string text = pdfText(pdfPath);
  EXPECT_NE(text.find("Customer Aging Report"), std::string::npos) << text;
  EXPECT_NE(text.find("Customer 01"), std::string::npos);
  // Customer 50 is the last of the 14 lines on page two, so finding it shows that more than the
  // first page was written.
  EXPECT_NE(text.find("Customer 50"), std::string::npos) << "the second page is in the file";
  EXPECT_NE(text.find("Page 2 of 2"), std::string::npos);

  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
  // The server reports recipients as pairs of name and address, hence the array within an array.
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Customer AP", "ap@customer.example"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Customer Aging");
  const json& parts = msgs[0]["parts"];
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(partBytes(parts[0]), "Attached is the aging report.");
  EXPECT_EQ(parts[1]["content_type"], "application/pdf");
  EXPECT_EQ(parts[1]["filename"], "Aging.pdf");
  EXPECT_EQ(partBytes(parts[1]), mail::testing::slurp(pdfPath)) << "the very file that was written";

  // A copy of the paths is taken first, so the check after CleanUp does not depend on what files
  // still lists.
  const std::vector<std::string> pages = files.Pages();
  files.CleanUp();
  for (const auto& p : pages) EXPECT_FALSE(EXISTS(p));
}

TEST_F(ReportFlow, CancelledInTheStatusWindowNoPDFIsLeftAndNothingIsSent) {
  AgingReport aging;
  ReportPageFiles files;
  aging.print(files);
  Str<260> pdfFileName = dir_ + "/Aging.pdf";
  // Differs from the name in pdfFileName, so the check below can tell that the dialog's answer
  // replaced the one passed in.
  const std::string chosen = dir_ + "/Chosen.pdf";
  ReportOutputRequest request;
  request.pdf.emailAddress = "ap@customer.example";

  Script s;
  s.expectWindow("Print Preview").press("?PDF");
  s.expectFileDialog("PDF File Name and Location").answer(chosen);
  s.expectMessage("Do you wish to view the PDF file when it is created?", "View PDF?", ICON::Question)
      .answer(BUTTON::No);
  s.expectWindow("Please Wait...").press("?CANCEL");
  s.expectMessage("Do you wish to Cancel the PDF Generation?", "Cancel PDF?", ICON::Question).answer(BUTTON::Yes);
  ReportOutputResult result;
  runWithScript(s, [&] { result = RunReportOutput(files.Pages(), aging.rpt, pdf_, pdfFileName, request); });

  // The request stays set after the cancel. It records what the user asked for, while pdfMade
  // tells whether a file came of it.
  EXPECT_EQ(result.pdfRequest, 1);
  EXPECT_EQ(result.emailMe, 0);
  EXPECT_FALSE(result.pdfMade);
  EXPECT_EQ(pdfFileName.clip(), chosen);
  EXPECT_FALSE(EXISTS(chosen));
  EXPECT_TRUE(server_.messages().empty());
}

}  // namespace
}  // namespace crv::ar
