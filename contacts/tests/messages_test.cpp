// Contact e-mail as a user sends it: the mail server settings window, and "Send an Email
// Message" to a group and to one customer, received by a real SMTP server on 127.0.0.1;
// each message merged with its own addressee, and logged once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "contacts/contactprocedures.h"
#include "contacts/fromcheck.h"
#include "contacts/messages.h"
#include "platform/components/crypto/keys.h"
#include "platform/components/crypto/secrets.h"
#include "platform/components/mail/settings.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/emaillog.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace cmmailtest {
namespace {

using namespace crv;
using namespace crv::ui;
using mail::testing::json;
using mail::testing::partBytes;
using mail::testing::SmtpTestServer;

// Polls up to 100 times at 50 ms, about five seconds, then sleeps 300 ms more whether or not the
// count was reached. That last pause gives a surplus message time to arrive, so the exact size
// checks in the tests can catch a duplicate. A timeout is not reported here; it shows up as a
// failed size check in the caller.
void waitForMessages(const SmtpTestServer& server, std::size_t n) {
  for (int i = 0; i < 100 && server.messages().size() < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Joins what partBytes gives for each part, in order and with no separator, so one find() covers
// both the message text and an attachment. at() throws if the message has no "parts", which fails
// the test rather than passing as an empty body.
std::string body(const json& message) {
  std::string out;
  for (const json& part : message.at("parts")) out += partBytes(part);
  return out;
}

// Gives each test its own company with user ABC, a fresh key file and a password cipher built on
// that key. The windows read shared buffers and globals (CMM, ARC, ReportFilter, cm::SendMode,
// cm::SourceFile, GLOGroupQue), which the fixture does not reset, so a test has to set those it
// depends on before it runs its script.
class ContactMail : public ::testing::Test {
 protected:
  void SetUp() override {
    // First and last name are what {User Name} merges to: the group test expects "Anne Baker" in
    // the text.
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FirstName = "Anne";
      USR.LastName = "Baker";
      USR.Email = "anne@northwind.com";
    });
    // Must match the user added above. The attachment and preview tests expect this user's files
    // under a folder named ABC in the company directory.
    USERID = "ABC";
    const std::string keyFile = company->dir() + "/company.key";
    crypto::createKeyFile(keyFile);
    key = std::make_shared<crypto::SecretKey>(crypto::SecretKey::fromFile(keyFile));
    mail::PasswordCipher cipher;
    // Both lambdas hold their own shared_ptr to the key, so it stays alive for as long as the
    // cipher is installed, whatever happens to the fixture member.
    cipher.encipher = [k = key](std::string_view clear) -> std::optional<std::string> {
      return crypto::sealWithKey(*k, clear);
    };
    cipher.decipher = [k = key](std::string_view stored) { return crypto::openWithKey(*k, stored); };
    mail::setEmailPasswordCipher(cipher);
  }
  // The cipher is set through a free function and outlives the fixture object, so an empty one is
  // put back; otherwise the next user of the settings would inherit this company's key.
  void TearDown() override { mail::setEmailPasswordCipher({}); }

  // Worked out from INIPATH on each call, so it follows the company currently open. The tests read
  // and write the same file the settings window uses.
  std::string ini() const { return mail::emailSettingsFile(INIPATH.clip()); }

  // Points the settings at the local test server and the port it reports. Only these two entries
  // are written; the encryption and login entries are left as they are.
  void useServer(const SmtpTestServer& server) {
    PUTINI("Email", "Server", "127.0.0.1", ini());
    PUTINI("Email", "Port", std::to_string(server.port()), ini());
  }

  // Stores a contact and also puts it in the group queue. CMM still holds the new record after the
  // add, which is where the queue entry and the return value get the RecordID. A test that wants
  // the record without the queue entry has to free the queue afterwards, as the group list test
  // does.
  Long addContact(const std::string& company, const std::string& person, const std::string& email) {
    TestCompany::add(CMMASTER, [&] {
      CMM.Name = company;
      CMM.Contact = person;
      CMM.Email = email;
    });
    // Starts from an empty entry so no field of the previous contact's entry is carried into this
    // one.
    GGQ = GroupMemberEntry{};
    GGQ.EntityID = CMM.RecordID;
    GGQ.EntityType = "CMMaster";
    GLOGroupQue.ADD();
    return CMM.RecordID;
  }

  // The window as the activity form opens it: one message to the contact in the buffer.
  static void toContactInBuffer() {
    // "C" addresses the one contact in the buffer, where the group test uses "G". ReportFilter is
    // emptied because the window can also take its addressee from there, as the customer test
    // shows. No record is added and CMM.Name is not touched, so a test that merges the company
    // name sets it itself.
    cm::SendMode = "C";
    cm::SourceFile = "CMMaster";
    ReportFilter = "";
    CMM.Contact = "Ann Baker";
    CMM.Email = "ann@baker.com";
  }

  // Built with the fixture object, before SetUp runs, because SetUp already adds a record and
  // writes the key file into its directory.
  std::unique_ptr<TestCompany> company = std::make_unique<TestCompany>("contactmail");
  std::shared_ptr<crypto::SecretKey> key;
};

// One OK is refused for port 70000 and the next accepted with 587. Only the port is typed again,
// so the other fields must have kept their values through the refusal.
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
  // The single choice in the window is stored as two flags: "Use TLS" gives SSL 0 and TLS 1.
  EXPECT_EQ(GETINI("Email", "SSL", "", ini()), "0");
  EXPECT_EQ(GETINI("Email", "TLS", "", ini()), "1");
  // The password has a semicolon and a space so that the round trip is tested with awkward
  // characters: the stored text must not contain "pa;ss", yet reveal() must return all of "pa;ss
  // word".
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
  // The closed window is checked in both places it could have leaked to: the file and the settings
  // held in memory. "Use SSL" was chosen before closing, so tls still being true shows the choice
  // was dropped.
  EXPECT_EQ(GETINI("Email", "Server", "", ini()), "smtp.example.com");
  EXPECT_EQ(cm::EmailSettings.server, "smtp.example.com");
  EXPECT_TRUE(cm::EmailSettings.tls);
  EXPECT_FALSE(cm::EmailSettings.ssl);
}

TEST_F(ContactMail, AGroupGetsOneMergedMessagePerMemberWithTheCopyOnEachAndEachIsLogged) {
  SmtpTestServer server;
  useServer(server);
  // The queue is global and may hold entries from before; an extra one would change the two rows
  // expected below.
  GLOGroupQue.FREE();
  addContact("Harbor Roofing", "Smith, Jo", "jo@harbor.com");
  addContact("Cedar & Sons", "Lee Park", "lee@cedar.com");
  addContact("No Mail Co", "Nobody", "");
  cm::SendMode = "G";
  cm::SourceFile = "CMMaster";
  ReportFilter = "";

  Script s;
  // Three contacts are queued but two rows are expected, as the one without an address is left
  // out. The four ticks drive the group send; the tests with a single addressee need none. After
  // sending, the text box must still show the placeholders, so merging works on a copy for each
  // member.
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
  // ASSERT stops the test here on a wrong count, because the lines below index got[0] and got[1].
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
  // Each "to" entry is a pair of name and address. Messages are expected in the order the contacts
  // were queued.
  EXPECT_EQ(got[0].at("to")[0][1], "jo@harbor.com");
  // addContact sets no web address, and {Web} is expected to stay in the text as typed rather than
  // vanish.
  EXPECT_NE(bodies[0].find("Dear Smith, Jo, of Harbor Roofing ({Web}) from Anne Baker"), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[1].find("Dear Lee Park, of Cedar & Sons"), std::string::npos) << bodies[1];
  // One log record for each message, not for each recipient: two messages with two recipients
  // apiece make 2, not 4.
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
  // The name shown has its comma and quotes although ReportFilter has neither, so it comes from
  // the customer's record. The CR LF would otherwise end the Subject header and turn the rest into
  // a Bcc header of its own. The refusal leaves the window open, and the same message goes out
  // once the subject is corrected.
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
  // Only merged values are escaped: "Bell <& Co>" becomes "Bell &lt;&amp; Co&gt;" while the typed
  // p tags stay markup.
  EXPECT_NE(body(got[0]).find("<p>Hello Bell &lt;&amp; Co&gt;</p>"), std::string::npos) << body(got[0]);
  // The window uses up the addressee text, so a later window does not pick up this customer again.
  EXPECT_TRUE(ReportFilter.blank());
  // Send was pressed twice, but the refused attempt leaves no record.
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
  // addContact queued all three contacts. Emptying the queue again means the two rows expected
  // below can only come from the group's filter, which Elm Paving does not match.
  GLOGroupQue.FREE();
  TestCompany::add(CMGROUP, [] {
    CMG.GroupName = "Builders";
    CMG.Type = "F";
    CMG.SourceFile = "CMMaster";
    CMG.Filter = "{Company Name} contains 'Builders'";
  });
  // Left blank so that the group list has to supply the mode and the source itself.
  cm::SendMode = "";
  cm::SourceFile = "";
  // Links the real send window to the name "SendMessage" for the list's button. It is a named
  // local so that it lives through the whole run below.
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
  // The send window opens on top of the unsaved activity. Once it closes, the activity's body must
  // read "Sent Email: " followed by the subject typed there.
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
  // {Contact First Name} is not a field the merge fills, so it stays as typed, while {Contact}
  // right behind it is still replaced.
  EXPECT_NE(body(got[0]).find("Dear {Contact First Name}Ann Baker"), std::string::npos) << body(got[0]);
  EXPECT_EQ(company->count("EMAILLOG"), 1);
}

// Needs no company or window, so it is a plain TEST. Each row goes through both functions, as the
// address is first cut out of the text and then judged; "Anne <>" fails because nothing is left
// between the brackets.
TEST(FromCheck, TheAddressIsReadOutOfTheFromTextAndItsFormCheckedInOnePass) {
  struct Case {
    const char* from;
    bool plausible;
  };
  const Case cases[] = {
      {"Anne Baker <anne@northwind.com>", true},
      {"anne@northwind.com", true},
      {"ANNE@NORTHWIND.COM", true},
      {"anne.b_x-y@mail.northwind.co.uk", true},
      {"Smith, Jo <jo@harbor.com>", true},  // the comma is refused on its own
      {"anne+news@northwind.com", false},   // "+" before "@"
      {"anne@northwind.c0m", false},        // ends in a digit
      {"anne@a.b", false},                  // fewer than four characters after "@"
      {"anne@@northwind.com", false},
      {"@northwind.com", false},
      {"Anne <>", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cm::plausibleFrom(cm::fromAddress(c.from)), c.plausible) << c.from;
  EXPECT_EQ(cm::fromAddress("Anne Baker <anne@northwind.com>"), "anne@northwind.com");
  EXPECT_EQ(cm::fromAddress("anne@northwind.com  "), "anne@northwind.com");
  // The address is capped at 100 characters: 150 go in, 100 come out.
  EXPECT_EQ(cm::fromAddress(std::string(150, 'a')).size(), 100u);
}

// The typed address is 45 + 1 + 45 + 1 = 92 characters, and 99 with the name and brackets. Both
// are below the 100-character cap, so the "!" that makes it invalid is not cut off.
TEST_F(ContactMail, ALongMistypedFromIsAnsweredAtOnceAndNothingIsSent) {
  SmtpTestServer server;
  useServer(server);
  toContactInBuffer();
  // The shape that makes a backtracking check try every way of cutting the address apart.
  const std::string from = "Anne <" + std::string(45, 'a') + "@" + std::string(45, 'a') + "!>";
  Script s;
  s.expectWindow("Send an Email Message")
      .type("?EmailFrom", from)
      .type("?EmailSubject", "Quote")
      .press("?Send")
      .expectMessage("The 'From:' value must contain a valid email address.", "Invalid FROM Address")
      .expectFocus("?EmailFrom")
      .closeWindow();
  runWithScript(s, [] { cm::SendMessage(); });
  // The refusal comes before anything reaches the server or the log.
  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(company->count("EMAILLOG"), 0);
}

TEST_F(ContactMail, AttachmentsComeFromTheDialogOrTheUsersOwnFolderAndNothingElseOfTheServerGoes) {
  SmtpTestServer server;
  useServer(server);
  toContactInBuffer();
  const std::string own = company->dir() + "/ABC";
  ASSERT_TRUE(makeFolders(own));
  ASSERT_TRUE(writeFileAtomic(own + "/quote.txt", "Quote for the roof"));
  // The link's name lies inside the user's folder but its target does not, so checking the name
  // alone would let it through.
  std::filesystem::create_symlink("/etc/hosts", own + "/hosts");
  // Opening a pipe for reading normally blocks until something writes to it, so the test would
  // hang if the window tried to read this one.
  ASSERT_EQ(::mkfifo((own + "/pipe").c_str(), 0600), 0);
  // The target of the "../" names below. Its marker text is searched for in each message that was
  // sent.
  ASSERT_TRUE(writeFileAtomic(company->dir() + "/Other.ini", "[secret]"));
  // What the browser uploaded through the dialog lands outside the user's folder.
  const std::string uploaded = company->dir() + "/upload/scan.txt";
  ASSERT_TRUE(makeFolders(company->dir() + "/upload"));
  ASSERT_TRUE(writeFileAtomic(uploaded, "Scanned drawing"));

  auto refused = [](const std::string& name) {
    return "\"" + name + "\" cannot be attached.|Choose the file with the \"...\" button, or name a file in your own "
           "folder of the company.";
  };
  Script s;
  s.expectWindow("Send an Email Message").type("?EmailSubject", "Your quote").type("?LOC:MessageText", "Attached.");
  // Covers absolute paths, climbing paths, the link, the pipe and a file that does not exist, all
  // answered with the same words. "sub/../../Other.ini" starts in ABC, goes into sub and back,
  // then up once more to the company folder, where Other.ini really exists.
  for (const std::string hostile : {"/dev/zero", "../Other.ini", "../../../../etc/passwd", "/etc/hosts", "hosts", "pipe",
                                    "sub/../../Other.ini", "missing.txt"}) {
    s.type("?EmailFileList", hostile).press("?Send").expectMessage(refused(hostile), "Attach").expectFocus("?EmailFileList");
  }
  // A bare name is looked up in the user's folder. The uploaded file lies outside it and is
  // accepted because the dialog supplied it. The server's list keeps growing, so the second wait
  // asks for 2.
  s.type("?EmailFileList", "quote.txt")
      .press("?Send")
      .run([&] { waitForMessages(server, 1); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .press("?Attach")
      .expectFileDialog("Choose File to Attach")
      .answer(uploaded)
      .expectText("?EmailFileList", uploaded)
      .press("?Send")
      .run([&] { waitForMessages(server, 2); })
      .expectMessage("Email(s) Sent Successfully", "Email Sending")
      .closeWindow();
  runWithScript(s, [] { cm::SendMessage(); });

  const std::vector<json> got = server.messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(body(got[0]).find("Quote for the roof"), std::string::npos);
  EXPECT_NE(body(got[1]).find("Scanned drawing"), std::string::npos);
  for (const json& m : got) EXPECT_EQ(body(m).find("[secret]"), std::string::npos);
  EXPECT_EQ(company->count("EMAILLOG"), 2);
}

TEST_F(ContactMail, PreviewShowsTheMergedMessageAndFromAndSubjectKeepTheirCase) {
  toContactInBuffer();
  // Contains angle brackets so that the preview shows whether merged values are escaped in HTML.
  CMM.Name = "Baker <Glass>";
  // The list of offered documents is shared, so it is cleared for the count of one below to mean
  // this preview.
  abc::ClearOfferedDocuments();
  std::string preview;  // the file the window hands to the browser
  Script s;
  s.expectWindow("Send an Email Message")
      .check("?TypeHTML")
      .type("?LOC:MessageText", "<p>Dear {Contact}, of {Company Name}</p>")
      .press("?Preview")
      .run([&] {
        // Inside a lambda, ASSERT leaves only the lambda; the script goes on, with preview still
        // empty.
        ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
        // The browser is handed the user's own file, in their output folder.
        preview = abc::OfferedDocuments()[0];
        EXPECT_EQ(std::filesystem::path(preview).filename(), "preview.htm");
        // Two parents up, because the file sits one folder below ABC. weakly_canonical resolves
        // links in the company path, which a plain text comparison would trip over.
        EXPECT_EQ(std::filesystem::path(preview).parent_path().parent_path(),
                  std::filesystem::weakly_canonical(company->dir() + "/ABC"));
        EXPECT_EQ(readFile(preview).value_or(""), "<p>Dear Ann Baker, of Baker &lt;Glass&gt;</p>");
      })
      .expectText("?LOC:MessageText", "<p>Dear {Contact}, of {Company Name}</p>")
      .key("?EmailSubject", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\u2022 small text|   Capitalized Text|   ALL CAPS")
      .answer("   ALL CAPS")
      .type("?EmailSubject", "your quote")
      .expectText("?EmailSubject", "YOUR QUOTE")
      .key("?EmailFrom", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\u2022 small text|   Capitalized Text|   ALL CAPS")
      .answer("   Capitalized Text")
      .closeWindow();
  runWithScript(s, [] { cm::SendMessage(); });
  EXPECT_FALSE(EXISTS(preview)) << "the preview goes with the window";
  // Each field's choice is stored under its own key, so ALL CAPS for the subject and Capitalized
  // Text for the sender do not affect each other.
  EXPECT_EQ(GETCASE("000EmailSubject").clip(), "UPR");
  EXPECT_EQ(GETCASE("000EmailFrom").clip(), "CAP");

  // The next window opens with the choices made.
  Script again;
  // No popup is opened this time: "second" turning into "SECOND" shows that the stored choice is
  // applied to a new window.
  again.expectWindow("Send an Email Message")
      .type("?EmailSubject", "second")
      .expectText("?EmailSubject", "SECOND")
      .closeWindow();
  runWithScript(again, [] { cm::SendMessage(); });
}

TEST_F(ContactMail, UserDefinedFieldsMergeUnderTheCaptionsTheMergeListOffers) {
  // Set in the buffer only, with no record added, since the merge functions are called directly.
  CMM.UD1 = "Roofing";
  CMM.UD2 = "North";
  // No captions named yet: the list offers "User Defined 1" ….
  EXPECT_EQ(cm::mergeEmail("{User Defined 1}/{User Defined 2}/{USD:U1}", "CMMaster", "Anne", false), "Roofing/North/Roofing");
  TestCompany::add(USERDEF, [] {
    USD.File = "CMMaster";
    USD.U1 = "Trade";
  });
  // A named caption replaces the default one: {Trade} now gives "Roofing", and {User Defined 1} is
  // left as typed.
  EXPECT_EQ(cm::mergeEmail("{Trade} in {User Defined 1}", "CMMaster", "Anne", false), "Roofing in {User Defined 1}");
  // In RTF a literal brace is written with a backslash, so the letter merge must match the escaped
  // form. Unlike the e-mail merge, it removes a placeholder with no value, here {City}, together
  // with the space before it.
  EXPECT_EQ(cm::mergeLetter("{\\rtf1 Dear \\{Trade\\} \\{City\\}}", "CMMaster", "Anne"), "{\\rtf1 Dear Roofing}");
  // Another kind's captions are its own.
  EXPECT_EQ(cm::mergeEmail("{Trade}", "ARCust", "Anne", false), "{Trade}");
}

TEST_F(ContactMail, AFailedSaveOfTheServerSettingsIsSaidAndTheSettingsInUseStay) {
  // These settings are global, so they are reset to a known server before the save that is meant
  // to fail.
  cm::EmailSettings = {};
  cm::EmailSettings.server = "smtp.before.com";
  // The settings file cannot be written: a folder stands in its place.
  ASSERT_TRUE(makeFolders(ini()));
  Script s;
  // After the message the same window is expected again, so a failed save does not close it and
  // the typed values can be tried again.
  s.expectWindow("Server Information")
      .type("?MOD:EmailServer", "smtp.after.com")
      .press("?OK")
      .expectMessage("The mail server settings could not be saved.|The settings in use have not changed.",
                     "Server Information")
      .expectWindow("Server Information")
      .closeWindow();
  runWithScript(s, [] { cm::SetupEmail(); });
  // The typed server must not reach the settings in use when the file could not be written.
  EXPECT_NE(cm::EmailSettings.server, "smtp.after.com");
}

}  // namespace
}  // namespace cmmailtest
