/*
 * Checks CPCSPDFEmailer from the call to the delivered message. It takes a finished PDF with
 * addresses, subject and text, and either mails it directly or hands a draft to a compose
 * callback, depending on the process-wide setup. The fixture installs that setup before each test,
 * with an ini file that points at a local server. A call returns 0 or -1, and lastPDFEmailResult
 * holds the details of a failure.
 */
#include "platform/components/mail/pdfemailer.h"

#include <gtest/gtest.h>

#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"

namespace crv::mail {
namespace {

using testing::json;
using testing::partBytes;
using testing::SmtpTestServer;

class PdfEmailer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeFileAtomic(pdf_, kPdf));
    ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", ini_));
    // The port is known only once the test server runs, so it is written to the ini file for each
    // test.
    ASSERT_TRUE(PUTINI("Email", "Port", std::to_string(server_.port()), ini_));
    PDFEmailerSetup setup;
    setup.settingsFile = ini_;
    setup.sender = {"clerk@example.com", "Pat Clerk"};
    setPDFEmailerSetup(setup);
  }
  // The setup outlives the fixture, so it is reset; otherwise later code would find this test's
  // ini file or its compose callback.
  void TearDown() override { setPDFEmailerSetup({}); }

  static constexpr const char* kPdf = "%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n";
  SmtpTestServer server_;
  // Members are initialised in the order declared, and both paths below are built from this
  // folder, so it has to come before them.
  std::string dir_ = testing::freshFolder("pdfmail");
  std::string ini_ = emailSettingsFile(dir_);
  std::string pdf_ = dir_ + "/Aging Report.pdf";
};

TEST_F(PdfEmailer, SendsTheReportToOneRecipient) {
  // Texts come blank-padded from fixed-length fields.
  EXPECT_EQ(CPCSPDFEmailer(2, pdf_ + "   ", "jo@example.com  ", "Jo Smith   ", "Aging Report   ",
                           "Here is the report.\nRegards   "),
            0)
      << lastPDFEmailResult().error;
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["from"], json::array({json::array({"Pat Clerk", "clerk@example.com"})}));
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Jo Smith", "jo@example.com"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Aging Report");
  const json& parts = msgs[0]["parts"];
  ASSERT_EQ(parts.size(), 2u);
  // The line feed was turned into CRLF for the wire, and the padding after "Regards" is gone.
  EXPECT_EQ(partBytes(parts[0]), "Here is the report.\r\nRegards");
  EXPECT_EQ(parts[1]["content_type"], "application/pdf");
  EXPECT_EQ(parts[1]["filename"], "Aging Report.pdf");
  EXPECT_EQ(partBytes(parts[1]), kPdf);
}

TEST_F(PdfEmailer, SendsOneMessageToTheRecipientQueue) {
  // The second row has a name but no address and is skipped, not refused. The third holds two
  // addresses in one field, so three recipients come from three rows.
  const std::vector<PDFEmailRecipient> queue = {
      {"ar@customer.example", "Customer AP"},
      {"", "add recipient here ..."},
      {"jo@customer.example; ann@customer.example", "ignored for two"},
  };
  ASSERT_EQ(CPCSPDFEmailer(2, pdf_, "Invoice 1042", "Your invoice.", queue), 0) << lastPDFEmailResult().error;
  const auto msgs = server_.messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["rcpt_tos"], json({"ar@customer.example", "jo@customer.example", "ann@customer.example"}));
  EXPECT_EQ(msgs[0]["to"][0], json({"Customer AP", "ar@customer.example"}));
  // One name can't stand for two addresses, so it is dropped and both go out without one.
  EXPECT_EQ(msgs[0]["to"][1], json({"", "jo@customer.example"}));
}

TEST_F(PdfEmailer, NeverSendsAFailedPdfOrABadCall) {
  const std::string empty = dir_ + "/empty.pdf";
  const std::string notPdf = dir_ + "/error.pdf";
  ASSERT_TRUE(writeFileAtomic(empty, ""));
  ASSERT_TRUE(writeFileAtomic(notPdf, "<html>error</html>"));
  struct Case {
    const char* what;
    // The other tests pass 2; the case with 1 is refused although its file and address are good.
    int mode;
    std::string file;
    const char* address;
    MailError error;
  } cases[] = {
      {"missing PDF", 2, dir_ + "/never-made.pdf", "jo@example.com", MailError::Attachment},
      {"empty PDF", 2, empty, "jo@example.com", MailError::Attachment},
      {"not a PDF", 2, notPdf, "jo@example.com", MailError::Attachment},
      {"unknown mode", 1, pdf_, "jo@example.com", MailError::Failed},
      {"no address", 2, pdf_, "   ", MailError::NoRecipient},
      {"bad address", 2, pdf_, "jo at example", MailError::InvalidAddress},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPCSPDFEmailer(c.mode, c.file, c.address, "Jo", "Subject", "Text"), -1) << c.what;
    // The result has to be set even when the call gives up before sending, or it would still show
    // the previous case.
    EXPECT_EQ(lastPDFEmailResult().code, c.error) << c.what << ": " << lastPDFEmailResult().error;
  }
  EXPECT_TRUE(server_.messages().empty());
}

TEST_F(PdfEmailer, HandsTheDraftToTheComposerWhenOneIsSet) {
  std::vector<PDFEmailDraft> drafts;
  // No sender is set here, since sendPDFEmail takes one as an argument.
  PDFEmailerSetup setup;
  setup.settingsFile = ini_;
  setup.compose = [&](const PDFEmailDraft& d) { drafts.push_back(d); };
  setPDFEmailerSetup(setup);

  // With a composer set, a missing address is no error, and 0 means that the draft was handed
  // over, not that a message was sent.
  ASSERT_EQ(CPCSPDFEmailer(2, pdf_, "", "", "Statement  ", "See attached  "), 0);
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].pdfFile, pdf_);
  // The blank recipient is kept as one entry, ready to be filled in.
  ASSERT_EQ(drafts[0].recipients.size(), 1u);
  EXPECT_EQ(drafts[0].recipients[0].address, "");
  EXPECT_EQ(drafts[0].subject, "Statement");
  EXPECT_EQ(drafts[0].text, "See attached");
  EXPECT_TRUE(server_.messages().empty());

  // The composer's send step.
  drafts[0].recipients[0] = {"jo@example.com", "Jo"};
  // An empty cipher will do because this ini file stores no password.
  SmtpSettings s = loadEmailSettings(ini_, {});
  const SendResult r = sendPDFEmail(drafts[0], {"clerk@example.com", ""}, s);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(server_.messages().size(), 1u);

  // A failed PDF never reaches the composer either.
  EXPECT_EQ(CPCSPDFEmailer(2, dir_ + "/never-made.pdf", "jo@example.com", "", "S", "T"), -1);
  // Still the one draft from before: the PDF is checked ahead of the composer.
  EXPECT_EQ(drafts.size(), 1u);
}

}  // namespace
}  // namespace crv::mail
