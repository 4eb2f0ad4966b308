// A report of the real program from a window to the customer's mailbox: in the sample
// company a user opens a customer, prints its notes from the notes tab, the report runs in
// its progress window, the previewer shows it, "Email Report (pdf)" makes the PDF and the
// PDF e-mailer sends it to the customer, received by an SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "platform/abc/exports.h"
#include "frame/module.h"
#include "frame/reportrun.h"
#include "host/demo.h"
#include "host/init.h"
#include "host/procedures.h"
#include "host/serve.h"
#include "host/tests/host_fixture.h"
#include "platform/abc/errors.h"
#include "platform/abc/ini.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/settings.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/db/file.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "reports/statements/statements.h"

namespace crv::host {
namespace {

using namespace crv::ui;
using mail::testing::json;
using mail::testing::SmtpTestServer;
using testing::TempFolder;

TEST(NotesPrint, FromTheCustomerFormThroughThePreviewToTheCustomersMailbox) {
  TempFolder tmp;
  InitOptions o;
  o.folder = tmp.path() / "company";
  o.demo = true;
  o.asOf = DATE(6, 30, 2025);
  const InitResult made = initCompany(o, "a-long-enough-password");
  Company company = loadCompany(o.folder);
  connectCompany(company);
  setSessionGlobals(company, made.adminUser);

  SmtpTestServer server;
  const std::string mailSettings = mail::emailSettingsFile(company.folder.settingsFolder().string());
  ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", mailSettings));
  ASSERT_TRUE(PUTINI("Email", "Port", std::to_string(server.port()), mailSettings));

  {
    ar::ModuleLibrary library(std::vector<std::string>{});
    startModuleServices();
    abc::ErrorClass errors;
    errors.Init();
    abc::INIClass ini;
    ini.Init((company.folder.settingsFolder() / "Corvane.ini").string());
    ar::CRVAR_INIT(&errors, &ini);
    ASSERT_TRUE(loadUserRecord());
    startReportOutput(company);

    // The program's cipher seals a saved SMTP password with the company key: never in the
    // clear in the settings file, read back whole, and every window that
    // keeps the mail settings (statements, contact e-mail) uses the same one.
    {
      mail::SmtpSettings sealed = mail::loadEmailSettings(mailSettings, mail::emailPasswordCipher());
      sealed.authUser = "office";
      sealed.authPassword = mail::Secret("s3cret-smtp-pw");
      ASSERT_TRUE(mail::saveEmailSettings(sealed, mailSettings, mail::emailPasswordCipher()).ok());
      EXPECT_EQ(mail::testing::slurp(mailSettings).find("s3cret-smtp-pw"), std::string::npos);
      const mail::SmtpSettings back = mail::loadEmailSettings(mailSettings, mail::emailPasswordCipher());
      EXPECT_EQ(back.authPassword.reveal(), "s3cret-smtp-pw");
      sealed.authUser.clear();
      sealed.authPassword = mail::Secret();
      ASSERT_TRUE(mail::saveEmailSettings(sealed, mailSettings, mail::emailPasswordCipher()).ok());
    }

    std::string pdf;
    Script s;
    s.expectWindow("Customer Entry")
        .pickRow("?Browse:1", "Abbott Street Builders")
        .press("?Change")
        .expectWindow("Changing a Customer  (Abbott Street Builders)")
        .choose("?CurrentTab", "Notes / &User Defined")
        .press("?PRINTNOTES")
        .expectWindow("Print Notes")
        .press("?OK")
        .expectWindow("Generating Report")
        .expectWindow("Print Preview")
        .expectText("?PageCount", "of 1")
        .press("?Email")
        .expectWindow("Please Wait...")
        .expectWindow("Changing a Customer  (Abbott Street Builders)")
        .run([&] { pdf = PDFFILENAME.clip(); })
        .press("?Cancel")
        .expectWindow("Customer Entry")
        .press("?Close");
    runWithScript(s, [] { ar::callProcedure("BrowseARCust"); });

    EXPECT_EQ(fs::path(pdf).filename(), "Notes for Customer (1) Abbott Street Builders.pdf");
    const auto msgs = server.messages();
    ASSERT_EQ(msgs.size(), 1u) << mail::lastPDFEmailResult().error;
    EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Dana Whitfield", "dana.whitfield@abbottstreet.example.com"})}));
    EXPECT_EQ(msgs[0]["mail_from"], kDemoOfficeEmail) << "sent as the signed-in user";
    EXPECT_EQ(msgs[0]["headers"]["subject"], "Notes for Customer (1) Abbott Street Builders");
    const json& parts = msgs[0]["parts"];
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]["content_type"], "application/pdf");
    const std::string text = tmp.path().string() + "/notes.txt";
    ASSERT_EQ(mail::testing::runProgram({"pdftotext", "-layout", pdf, text}, tmp.path().string() + "/err.txt"), 0);
    const std::string printed = mail::testing::slurp(text);
    EXPECT_NE(printed.find("Credit approved by Karen"), std::string::npos) << printed;
    EXPECT_NE(printed.find("payment promised within two weeks"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Page 1 of 1"), std::string::npos) << printed;
    EXPECT_EQ(mail::testing::partBytes(parts[1]), mail::testing::slurp(pdf)) << "the very file written";

    preview::setReportRunServices({});
    mail::setPDFEmailerSetup({});
    ar::CRVAR_KILL();
  }
  db::closeConnection();
}

}  // namespace
}  // namespace crv::host
