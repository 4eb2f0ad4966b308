// Contact e-mail as a user sends it: the mail server settings window, and "Send an Email
// Message" to a group and to one customer, received by a real SMTP server on 127.0.0.1;
// each message merged with its own addressee, and logged once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "platform/components/crypto/keys.h"
#include "platform/components/crypto/secrets.h"
#include "platform/components/mail/settings.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/emaillog.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace cmmailtest {
namespace {

using namespace crv;
using namespace crv::ui;
using mail::testing::json;
using mail::testing::partBytes;
using mail::testing::SmtpTestServer;

void waitForMessages(const SmtpTestServer& server, std::size_t n) {
  for (int i = 0; i < 100 && server.messages().size() < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::string body(const json& message) {
  std::string out;
  for (const json& part : message.at("parts")) out += partBytes(part);
  return out;
}

class ContactMail : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FirstName = "Anne";
      USR.LastName = "Baker";
      USR.Email = "anne@northwind.com";
    });
    USERID = "ABC";
    const std::string keyFile = company->dir() + "/company.key";
    crypto::createKeyFile(keyFile);
    key = std::make_shared<crypto::SecretKey>(crypto::SecretKey::fromFile(keyFile));
    mail::PasswordCipher cipher;
    cipher.encipher = [k = key](std::string_view clear) -> std::optional<std::string> {
      return crypto::sealWithKey(*k, clear);
    };
    cipher.decipher = [k = key](std::string_view stored) { return crypto::openWithKey(*k, stored); };
    mail::setEmailPasswordCipher(cipher);
  }
  void TearDown() override { mail::setEmailPasswordCipher({}); }

  std::string ini() const { return mail::emailSettingsFile(INIPATH.clip()); }

  void useServer(const SmtpTestServer& server) {
    PUTINI("Email", "Server", "127.0.0.1", ini());
    PUTINI("Email", "Port", std::to_string(server.port()), ini());
  }

  Long addContact(const std::string& company, const std::string& person, const std::string& email) {
    TestCompany::add(CMMASTER, [&] {
      CMM.Name = company;
      CMM.Contact = person;
      CMM.Email = email;
    });
    GGQ = GroupMemberEntry{};
    GGQ.EntityID = CMM.RecordID;
    GGQ.EntityType = "CMMaster";
    GLOGroupQue.ADD();
    return CMM.RecordID;
  }

  std::unique_ptr<TestCompany> company = std::make_unique<TestCompany>("contactmail");
  std::shared_ptr<crypto::SecretKey> key;
};

TEST_F(ContactMail, ServerSettingsAreStoredOnOkOnlyAndAPortAbove65535IsRefused) {
  Script s;
  s.expectWindow("Server Information")
      .expectText("?MOD:EmailPort", "25")
      .type("?MOD:EmailServer", "smtp.example.com")
      .type("?MOD:EmailPort", "70000")
      .choose("?LOC:EncryptionMethod", "Use TLS")
      .type("?MOD:EmailAuthUser", "anne@northwind.com")
      .type("?MOD:EmailAuthPassword", "pa;ss word")
      .press("?OK")
      .expectMessage("The port must be a number from 1 to 65535.", "Server Information")
      .type("?MOD:EmailPort", "587")
      .press("?OK");
  runWithScript(s, [] { cm::SetupEmail(); });

  EXPECT_EQ(GETINI("Email", "Server", "", ini()), "smtp.example.com");
  EXPECT_EQ(GETINI("Email", "Port", "", ini()), "587");
  EXPECT_EQ(GETINI("Email", "SSL", "", ini()), "0");
  EXPECT_EQ(GETINI("Email", "TLS", "", ini()), "1");
  const std::string stored = GETINI("Email", "AuthPassword", "", ini());
  EXPECT_EQ(stored.find("pa;ss"), std::string::npos) << "never in the clear";
  EXPECT_EQ(std::string(cm::EmailSettings.authPassword.reveal()), "pa;ss word");

  // "Use SSL" is implicit TLS; the close box keeps nothing of what was typed.
  Script again;
  again.expectWindow("Server Information")
      .expectText("?MOD:EmailServer", "smtp.example.com")
      .expectText("?LOC:EncryptionMethod", "Use TLS")
      .expectText("?MOD:EmailAuthPassword", "pa;ss word")
      .type("?MOD:EmailServer", "typed.but.closed")
      .choose("?LOC:EncryptionMethod", "Use SSL")
      .closeWindow();
  runWithScript(again, [] { cm::SetupEmail(); });
  EXPECT_EQ(GETINI("Email", "Server", "", ini()), "smtp.example.com");
  EXPECT_EQ(cm::EmailSettings.server, "smtp.example.com");
  EXPECT_TRUE(cm::EmailSettings.tls);
  EXPECT_FALSE(cm::EmailSettings.ssl);
}

TEST_F(ContactMail, AGroupGetsOneMergedMessagePerMemberWithTheCopyOnEachAndEachIsLogged) {
  SmtpTestServer server;
  useServer(server);
  GLOGroupQue.FREE();
  addContact("Harbor Roofing", "Smith, Jo", "jo@harbor.com");
  addContact("Cedar & Sons", "Lee Park", "lee@cedar.com");
  addContact("No Mail Co", "Nobody", "");
  cm::SendMode = "G";
  cm::SourceFile = "CMMaster";
  ReportFilter = "";

  Script s;
  s.expectWindow("Send an Email Message")
      .expectRows("?RecipientList", 2)
      .type("?EmailCC", "office@northwind.com")
      .type("?EmailSubject", "Spring visit")
      .type("?LOC:MessageText", "Dear {Contact}, of {Company Name} ({Web}) from {User Name}")
      .press("?Send")
      .tick(4)
      .run([&] { waitForMessages(server, 2); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .expectText("?LOC:MessageText", "Dear {Contact}, of {Company Name} ({Web}) from {User Name}")
      .closeWindow();
  runWithScript(s, [] { cm::SendMessage(); });

  const std::vector<json> got = server.messages();
  ASSERT_EQ(got.size(), 2u);
  std::vector<std::string> bodies;
  for (const json& m : got) {
    EXPECT_EQ(m.at("rcpt_tos").size(), 2u) << "one addressee and the copy";
    EXPECT_EQ(m.at("headers").at("cc"), "office@northwind.com");
    EXPECT_EQ(m.at("headers").at("subject"), "Spring visit");
    bodies.push_back(body(m));
  }
  // The display name keeps its comma, quoted.
  EXPECT_EQ(got[0].at("to")[0][0], "Smith, Jo");
  EXPECT_EQ(got[0].at("to")[0][1], "jo@harbor.com");
  EXPECT_NE(bodies[0].find("Dear Smith, Jo, of Harbor Roofing ({Web}) from Anne Baker"), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[1].find("Dear Lee Park, of Cedar & Sons"), std::string::npos) << bodies[1];
  EXPECT_EQ(company->count("EMAILLOG"), 2);
  EXPECT_EQ(cm::MessageSubject.clip(), "Spring visit");
}

TEST_F(ContactMail, TheCustomerFormsAddressMergesTheCustomerEscapedInHtmlAndBadHeadersAreRefused) {
  SmtpTestServer server;
  useServer(server);
  TestCompany::add(ARCUST, [] {
    ARC.CustomerName = "Bell <& Co>";
    ARC.Contact = "Bell, Ada";
    ARC.Email = "ada@bell.com";
  });
  cm::SourceFile = "PREmp";  // left over from an earlier call: the customer's own fields merge
  // The customer form leaves the comma out of the name it hands over.
  ReportFilter = "Email to Bell Ada <ada@bell.com>";

  Script s;
  s.expectWindow("Send an Email Message")
      .expectText("?EmailTo", "\"Bell, Ada\" <ada@bell.com>")
      .type("?EmailSubject", "Line one\r\nBcc: victim@example.com")
      .check("?TypeHTML")
      .type("?LOC:MessageText", "<p>Hello {Company Name}</p>")
      .press("?Send")
      .expectMessage("Email(s) Failed to Send\r\n\r\nThe subject must not contain a line break.", "Email Sending")
      .type("?EmailSubject", "Your account")
      .press("?Send")
      .run([&] { waitForMessages(server, 1); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .closeWindow();
  runWithScript(s, [] { cm::SendMessage(); });

  const std::vector<json> got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].at("rcpt_tos").size(), 1u);
  EXPECT_NE(body(got[0]).find("<p>Hello Bell &lt;&amp; Co&gt;</p>"), std::string::npos) << body(got[0]);
  EXPECT_TRUE(ReportFilter.blank());
  EXPECT_EQ(company->count("EMAILLOG"), 1);
  EMAILLOG_Rec log;
  ASSERT_TRUE(db::first(log, &EMAILLOG_Rec::KEYRECORDID, [](EMAILLOG_Rec&) {}, [](const EMAILLOG_Rec&) { return true; }));
  EXPECT_TRUE(log.Text.blank()) << "HTML bodies are not logged";
}

TEST_F(ContactMail, TheGroupListsEmailSendsToTheHighlightedGroupsMembersByFilter) {
  SmtpTestServer server;
  useServer(server);
  GLOGroupQue.FREE();
  addContact("Oak Builders", "Ann Oak", "ann@oak.com");
  addContact("Pine Builders", "Bo Pine", "bo@pine.com");
  addContact("Elm Paving", "Cy Elm", "cy@elm.com");
  GLOGroupQue.FREE();
  TestCompany::add(CMGROUP, [] {
    CMG.GroupName = "Builders";
    CMG.Type = "F";
    CMG.SourceFile = "CMMaster";
    CMG.Filter = "{Company Name} contains 'Builders'";
  });
  cm::SendMode = "";
  cm::SourceFile = "";
  abc::StandInProcedure send(CRV_PROCEDURE_AS(cm::SendMessage, "SendMessage"));

  Script s;
  s.expectWindow("Communicate with Groups")
      .press("?BROADCASTEMAIL")
      .expectWindow("Send an Email Message")
      .expectRows("?RecipientList", 2)
      .type("?EmailSubject", "Site meeting")
      .type("?LOC:MessageText", "Hello {Contact Name} at {Company Name}")
      .press("?Send")
      .tick(4)
      .run([&] { waitForMessages(server, 2); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .closeWindow()
      .expectWindow("Communicate with Groups")
      .closeWindow();
  runWithScript(s, [] { cm::BrowseCMGroup(); });

  const std::vector<json> got = server.messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(body(got[0]).find("Hello Ann Oak at Oak Builders"), std::string::npos) << body(got[0]);
  EXPECT_NE(body(got[1]).find("Hello Bo Pine at Pine Builders"), std::string::npos) << body(got[1]);
  EXPECT_EQ(company->count("EMAILLOG"), 2);
}

TEST_F(ContactMail, TheActivityFormsEmailGoesToItsContactAndNotesTheSubject) {
  SmtpTestServer server;
  useServer(server);
  GLOGroupQue.FREE();
  addContact("Baker Glass", "Ann Baker", "ann@baker.com");
  abc::StandInProcedure send(CRV_PROCEDURE_AS(cm::SendMessage, "SendMessage"));

  Script s;
  s.expectWindow("Contacts / Activities")
      .press("?INSERT")
      .expectWindow("Adding an Activity")
      .type("?CMA:Heading", "Quote")
      .press("?EMAIL")
      .expectWindow("Send an Email Message")
      .expectText("?EmailTo", "Ann Baker <ann@baker.com>")
      .type("?EmailSubject", "Your quote")
      .type("?LOC:MessageText", "Dear {Contact First Name}{Contact}")
      .press("?Send")
      .run([&] { waitForMessages(server, 1); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .closeWindow()
      .expectWindow("Adding an Activity")
      .expectText("?CMA:Body", "Sent Email: Your quote")
      .press("?OK")
      .expectWindow("Contacts / Activities")
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });

  const std::vector<json> got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(body(got[0]).find("Dear {Contact First Name}Ann Baker"), std::string::npos) << body(got[0]);
  EXPECT_EQ(company->count("EMAILLOG"), 1);
}

}  // namespace
}  // namespace cmmailtest
