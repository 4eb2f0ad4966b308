// A statement run that e-mails, from the date window to the customers' mailboxes on a real
// SMTP server on 127.0.0.1: one PDF per customer made of its pages of the run, one message per
// tagged recipient, a log row with the attachment filed for each, failures told as
// failures, and a second Send in the same window sending again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/abc/opendocument.h"
#include "platform/components/crypto/keys.h"
#include "platform/components/crypto/secrets.h"
#include "platform/components/mail/settings.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"
#include "reports/statements/statements.h"
#include "reports/statements/tests/statement_company.h"

namespace stmttest {
namespace {

using namespace crv;
using namespace crv::ui;
using mail::testing::json;
using mail::testing::partBytes;
using mail::testing::SmtpTestServer;

// Waits (bounded) until the server holds `n` messages, then a moment for the outcomes to
// reach the window.
void waitForMessages(const SmtpTestServer& server, std::size_t n) {
  for (int i = 0; i < 100 && server.messages().size() < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

class StatementEmail : public ::testing::Test {
 protected:
  void SetUp() override {
    northside = company.addCustomer("Builders;Northside", "ap@northside.com", [] { ARC.Contact = "Accounts Payable"; });
    company.addInvoice(northside, "INV-2026-000123", 1000, 45);
    company.addContact(northside, "Jo", "Smith", "jo@northside.com");
    acme = company.addCustomer("Acme Ltd", "billing@acme.com");
    company.addInvoice(acme, "A-1", 300, 100);
    company.addInvoice(acme, "A-2", 200, 10);
    nomail = company.addCustomer("No Mail Co", "");
    company.addInvoice(nomail, "N-1", 50, 5);
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FirstName = "Pat";
      USR.LastName = "Clerk";
      USR.Email = "pat@northwind.com";
    });
    format = company.addFormat("U", true);
    // The company key that enciphers the stored SMTP password.
    const std::string keyFile = company.dir() + "/company.key";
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

  void useServer(const SmtpTestServer& server) {
    const std::string ini = mail::emailSettingsFile(INIPATH.clip());
    PUTINI("Email", "Server", "127.0.0.1", ini);
    PUTINI("Email", "Port", std::to_string(server.port()), ini);
  }

  // The statement run as the statement format starts it, up to the e-mailing window.
  Script& startRun(Script& s) {
    ReportFilter = std::to_string(format);
    DECIMALVARIABLE = 0;
    UNIVERSALREPORT = 1;  // the statements go to their PDF without a preview
    s.expectWindow("Statement Date").press("?OK");
    s.expectWindow("Email Statements to Customers");
    return s;
  }

  StatementCompany company;
  std::shared_ptr<crypto::SecretKey> key;
  Long northside = 0, acme = 0, nomail = 0, format = 0;
};

TEST_F(StatementEmail, EachTaggedRecipientGetsItsCustomersOwnPagesAndEveryMessageIsLogged) {
  SmtpTestServer server;
  useServer(server);
  std::string attachment;
  Script s;
  startRun(s)
      .expectRows("?LIST1", 4)
      .press("?EMAILSEND")
      .tick(4)
      .run([&] { waitForMessages(server, 3); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .run([&] {
        ar::EmailQ.GET(1);
        attachment = ar::EQ.EQPDFFILENAME.clip();
        EXPECT_EQ(pdfPages(attachment), 1);
        EXPECT_NE(pdfText(attachment).find("Northside Builders"), std::string::npos);
        EXPECT_EQ(pdfText(attachment).find("Acme"), std::string::npos) << "only the customer's own pages";
      })
      // A second Send in the same window sends again.
      .press("?EMAILSEND")
      .tick(4)
      .run([&] { waitForMessages(server, 6); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .type("?EMAILAUTHPASSWORD", "s3cret")
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;

  const auto msgs = server.messages();
  ASSERT_EQ(msgs.size(), 6u);
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Accounts Payable", "ap@northside.com"})}));
  EXPECT_EQ(msgs[1]["to"], json::array({json::array({"Jo Smith", "jo@northside.com"})}));
  EXPECT_EQ(msgs[2]["to"], json::array({json::array({"", "billing@acme.com"})}));
  EXPECT_EQ(msgs[0]["headers"]["subject"], "Statement from Northwind Contracting")
      << "the company's subject, built by the run";
  const json& parts = msgs[0]["parts"];
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(partBytes(parts[0]), "Your statement from [COMPANY] is attached.");
  EXPECT_EQ(parts[1]["content_type"], "application/pdf");

  EXPECT_EQ(company.count("EMAILLOG", "\"UserID\" = 'ABC'"), 6);
  EXPECT_EQ(company.count("EMAILLOG", "\"ToAddress\" = 'Jo Smith <jo@northside.com>'"), 2);
  EXPECT_EQ(company.count("IMAGES", "\"Type\" = 'EmailLog' AND \"ImageType\" = 'PDF' AND "
                                    "\"Caption\" = 'Email Attachment'"),
            6);
  EXPECT_FALSE(EXISTS(attachment)) << "the customer files go when the window closes";
  EXPECT_FALSE(EXISTS(ar::combinedStatementFile()));

  // The settings went back, the password enciphered.
  const std::string ini = mail::emailSettingsFile(INIPATH.clip());
  const std::string stored = GETINI("Email", "AuthPassword", "", ini);
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  EXPECT_EQ(GETINI("Email", "LastAddress", "", ini), "billing@acme.com");
}

// Each customer's file is cut out of the run's statement file; with that file gone it is made
// of the run's kept pages instead, the same pages either way. A range past the run's pages
// makes no file.
TEST_F(StatementEmail, EachCustomersFileHoldsItsOwnPagesCutFromTheRunOrMadeOfTheKeptPages) {
  Script s;
  startRun(s)
      .expectRows("?LIST1", 4)
      .run([&] {
        for (const bool whole : {true, false}) {
          SCOPED_TRACE(whole ? "cut from the run's file" : "made of the kept pages");
          if (!whole) REMOVE(ar::combinedStatementFile());
          for (int i = 1; i <= ar::EmailQ.RECORDS(); ++i) {
            ar::EmailQ.GET(i);
            ar::EQ.EQOK = 1;
            ar::EmailQ.PUT();
          }
          std::vector<int> unsplit;
          std::string why;
          ASSERT_TRUE(ar::SplitStatements(unsplit, why)) << why;
          EXPECT_TRUE(unsplit.empty());
          ar::EmailQ.GET(1);
          const std::string northside = ar::EQ.EQPDFFILENAME.clip();
          EXPECT_EQ(pdfPages(northside), 1);
          EXPECT_NE(pdfText(northside).find("Northside Builders"), std::string::npos);
          EXPECT_EQ(pdfText(northside).find("Acme"), std::string::npos) << "only the customer's own pages";
          ar::EmailQ.GET(3);
          const std::string acme = ar::EQ.EQPDFFILENAME.clip();
          EXPECT_NE(pdfText(acme).find("Acme"), std::string::npos);
          EXPECT_EQ(pdfText(acme).find("Northside"), std::string::npos);
        }
        ar::StatementCutter cut;
        const std::string past = ar::statementFolder() + "/past.pdf";
        EXPECT_EQ(cut.make({2, 99}, past, "Customer Statement"), ar::KeptPagesPdf::NotKept);
        EXPECT_FALSE(EXISTS(past));
      })
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;
}

TEST_F(StatementEmail, ARefusedRecipientIsToldAsAFailureAndNotLogged) {
  SmtpTestServer server(mail::testing::ServerOptions::rejecting());
  useServer(server);
  Script s;
  startRun(s).press("?UNTAGALL").pickRow("?LIST1", 3).press("?TAG").press("?EMAILSEND").tick(4).run([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  });
  s.expectMessage("Email(s) Failed to Send\r\n\r\nThe mail server refused the recipient <billing@acme.com>: 550 5.1.1 "
                     "<billing@acme.com>: Recipient address rejected: User unknown.",
                     "Email Sending")
      .expectMessage("0 email(s) sent, 1 failed.", "Email Sending")
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;
  EXPECT_EQ(company.count("EMAILLOG"), 0);
  EXPECT_EQ(company.count("IMAGES"), 0);
}

// Each customer's file is made from the run's own pages and checked before it goes out: a
// row whose pages are not all there is told and not sent, the others are; without the
// run's pages nothing is sent.
TEST_F(StatementEmail, AStatementThatCannotBeMadeIsToldAndNotSent) {
  SmtpTestServer server;
  useServer(server);
  Script s;
  startRun(s)
      .run([] {
        ar::EmailQ.GET(3);
        EXPECT_EQ(ar::EQ.EQADDRESS.clip(), "billing@acme.com");
        ar::EQ.EQPAGEFROM = "3";
        ar::EQ.EQPAGETO = "4";  // the run has three pages
        ar::EmailQ.PUT();
      })
      .press("?EMAILSEND")
      .expectMessage("The statements of these customers could not be made and will not be sent:|     (" +
                         std::to_string(acme) + ") Acme Ltd|",
                     "Email Sending")
      .tick(4)
      .run([&] { waitForMessages(server, 2); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .run([] {
        ar::EmailQ.GET(3);
        EXPECT_TRUE(ar::EQ.EQPDFFILENAME.blank());
        EXPECT_FALSE(EXISTS(ar::customerStatementFile(ar::EQ.EQCUSTID)));
        ar::dropStatementPages();
      })
      .press("?EMAILSEND")
      .expectMessage("The statements of the last run are no longer there: print them again to e-mail them.|"
                     "Nothing was sent.",
                     "Email Sending")
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;
  const auto msgs = server.messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0]["to"], json::array({json::array({"Accounts Payable", "ap@northside.com"})}));
  EXPECT_EQ(msgs[1]["to"], json::array({json::array({"Jo Smith", "jo@northside.com"})}));
  EXPECT_EQ(company.count("EMAILLOG"), 2);
  EXPECT_FALSE(EXISTS(ar::keptStatementPage(1))) << "the run's pages go when the window closes";
}

TEST_F(StatementEmail, SendRefusesASenderWithoutAnAddressAndRowsWithoutOne) {
  Script s;
  startRun(s)
      .type("?EMAILFROM", "Pat Clerk <email address here>")
      .press("?EMAILSEND")
      .expectMessage("The 'From:' value must contain a valid email address.", "Invalid FROM Address")
      .type("?EMAILFROM", "Clerk, Pat <pat@northwind.com>")
      .press("?EMAILSEND")
      .expectMessage("The 'From' field cannot contain a comma(,).", "Invalid Field Contents")
      .pickRow("?LIST1", 4)
      .press("?TAG")
      .expectMessage("You cannot select to email unless a valid email address is listed.", "Invalid Email Address")
      .press("?UNTAGALL")
      .type("?EMAILFROM", "Pat Clerk <pat@northwind.com>")
      .press("?EMAILSEND")
      .expectMessage("None of the tagged customers has a valid email address.", "Unable to Email")
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;
}

TEST_F(StatementEmail, UntaggedStatementsGatherIntoOnePrintableFileAndARecipientCanBeCorrected) {
  std::string printable;
  Script s;
  startRun(s)
      // The customer without an address gets one, which must be a plain address.
      .pickRow("?LIST1", 4)
      .press("?CHANGE")
      .expectWindow("Change Email Address")
      .type("?EQADDRESS", "billing at nomail")
      .press("?OK")
      .expectMessage("Please enter a valid email address.", "Invalid Email Address")
      .type("?EQADDRESS", "billing@nomail.com")
      .type("?EQCONTACT", "Robin, \"AP\" <x@y.com>")
      .check("?EQOK", true)
      .press("?OK")
      .expectWindow("Email Statements to Customers")
      .run([] {
        ar::EmailQ.GET(4);
        EXPECT_EQ(ar::EQ.EQADDRESS.clip(), "billing@nomail.com");
        EXPECT_EQ(ar::EQ.EQPROBLEM.clip(), "Valid");
        EXPECT_EQ(ar::EQ.EQOK, 1);
        EXPECT_EQ(ar::EQ.EQOK_FLAG, 2);
      })
      // Northside's two rows stay untagged: its pages once, with Acme's.
      .pickRow("?LIST1", 1)
      .press("?TAG")
      .pickRow("?LIST1", 2)
      .press("?TAG")
      .pickRow("?LIST1", 3)
      .press("?TAG")
      .press("?PRINT")
      .run([&] {
        printable = ar::printableStatementFile();
        EXPECT_EQ(ReportFilter.clip(), "1,1,2");
        EXPECT_EQ(pdfPages(printable), 2) << "pages 1 and 2 once each";
        const std::string text = pdfText(printable);
        EXPECT_NE(text.find("Northside Builders"), std::string::npos) << text;
        EXPECT_NE(text.find("Acme Ltd"), std::string::npos);
        EXPECT_EQ(text.find("No Mail Co"), std::string::npos);
      })
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;
  EXPECT_EQ(abc::OfferedDocuments().size(), 1u) << "the printable file is opened for the user";
  EXPECT_FALSE(EXISTS(printable)) << "removed when the window closes";
}

// The customers whose names stand on each page of a PDF, page by page.
std::vector<std::string> customersByPage(const std::string& pdf) {
  static const char* const names[] = {"Northside Builders", "Acme Ltd", "No Mail Co"};
  std::vector<std::string> pages;
  std::string text = pdfText(pdf);
  if (!text.empty() && text.back() == '\f') text.pop_back();
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const std::size_t end = std::min(text.find('\f', start), text.size());
    const std::string page = text.substr(start, end - start);
    std::string found;
    for (const char* name : names)
      if (page.find(name) != std::string::npos) found += found.empty() ? name : std::string(" + ") + name;
    pages.push_back(found);
    start = end + 1;
  }
  return pages;
}

// The printable file holds the untagged rows' pages and nothing else: each customer's pages
// once and in the run's order, whichever rows are left untagged. A row whose pages are not
// in the run, and a run whose pages are gone, are told and leave no file.
TEST_F(StatementEmail, TheUntaggedPrintHoldsExactlyTheUntaggedCustomersPages) {
  // Rows: 1 Northside, 2 its contact Jo Smith, 3 Acme, 4 No Mail Co; a page per customer.
  struct Case {
    std::vector<int> untagged;
    std::vector<std::string> pages;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, {"Northside Builders", "Acme Ltd", "No Mail Co"}},
      {{3}, {"Acme Ltd"}},
      {{2}, {"Northside Builders"}},                    // the contact's row alone
      {{4, 1}, {"Northside Builders", "No Mail Co"}},  // the tagged customer between them left out
  };
  auto tagAllBut = [](std::vector<int> untagged) {
    return [untagged] {
      for (int i = 1; i <= ar::EmailQ.RECORDS(); ++i) {
        ar::EmailQ.GET(i);
        ar::EQ.EQOK = std::find(untagged.begin(), untagged.end(), i) == untagged.end() ? 1 : 0;
        ar::EmailQ.PUT();
      }
    };
  };
  const std::string printable = ar::printableStatementFile();
  abc::ClearOfferedDocuments();  // earlier tests of this program offered theirs
  Script s;
  startRun(s).expectRows("?LIST1", 4);
  for (const Case& c : cases) {
    s.run(tagAllBut(c.untagged)).press("?PRINT").run([&printable, c] {
      EXPECT_EQ(customersByPage(printable), c.pages) << "untagged rows " << ::testing::PrintToString(c.untagged);
      EXPECT_EQ(pdfPages(printable), static_cast<int>(c.pages.size()));
    });
  }
  s.run(tagAllBut({}))
      .press("?PRINT")
      .expectMessage("There are not statements that have |not been tagged for emailing.", "No Untagged Statements")
      .run([] {
        ar::EmailQ.GET(3);
        ar::EQ.EQOK = 0;
        ar::EQ.EQPAGERANGE = "2-4";  // the run has three pages
        ar::EQ.EQPAGETO = "4";
        ar::EmailQ.PUT();
      })
      .press("?PRINT")
      .expectMessage("PDFFrom.ExtractPages(2-4) error = -1", "Read File Error")
      .run([&printable] {
        EXPECT_FALSE(EXISTS(printable));
        ar::EmailQ.GET(3);
        ar::EQ.EQPAGERANGE = "2";
        ar::EQ.EQPAGETO = "2";
        ar::EmailQ.PUT();
        ar::dropStatementPages();
      })
      .press("?PRINT")
      .expectMessage("PDFFrom.ReadDocument(" + ar::combinedStatementFile() + ") error = -1", "Read File Error")
      .run([&printable] { EXPECT_FALSE(EXISTS(printable)); })
      .closeWindow();
  runWithScript(s, [] { ar::PrintARStatementServer(); });
  UNIVERSALREPORT = 0;
  EXPECT_EQ(abc::OfferedDocuments().size(), cases.size()) << "each printable file is opened for the user";
}

}  // namespace
}  // namespace stmttest
