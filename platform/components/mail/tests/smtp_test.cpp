/*
 * Sends mail through sendMail and MailWorker to a live server on the loopback address, then checks
 * both ends: the result the caller gets and the messages the server stored. The tests build on the
 * same settings and message helpers and change only what the case is about, so a failure has one
 * likely cause. Table-driven cases share one loop and label each expectation with the row's text.
 * Where a test must show that something stayed off the wire, it reads the protocol trace or the
 * server's stored messages rather than trusting the error code alone.
 */
#include "platform/components/mail/smtp.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/runtime/files.h"

namespace crv::mail {
namespace {

using testing::json;
using testing::partBytes;
using testing::ServerOptions;
using testing::SmtpTestServer;
using testing::TestCertificate;

// Both timeouts are finite, so a server that stops answering turns into a failed expectation and
// not a hung test run. Neither TLS nor credentials are set here; tests that need them add them.
SmtpSettings local(unsigned port) {
  SmtpSettings s;
  s.server = "127.0.0.1";
  s.port = port;
  s.connectTimeout = std::chrono::seconds(10);
  s.responseTimeout = std::chrono::seconds(20);
  return s;
}

// A complete message that the server accepts as it stands, which lets the failure tests spoil one
// field and know that field is the cause.
Message simple() {
  Message m;
  m.from = {"ar@example.com", "Accounts Receivable"};
  m.to = {{"jo@example.com", "Jo Smith"}};
  m.subject = "Your statement";
  m.text = "Dear customer,\nplease find your statement attached.\n";
  return m;
}

// Collects the protocol lines of one send. The sink captures this object's address, so the Trace
// must stay in place and outlive each call that was given its sink.
struct Trace {
  std::vector<std::string> lines;
  TraceSink sink() {
    // The line arrives as a view, so it is copied into a string that stays valid after the
    // callback returns.
    return [this](std::string_view l) { lines.emplace_back(l); };
  }
  std::string all() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
};

TEST(SmtpSend, DeliversMessageWithAttachmentsAndEncodedHeaders) {
  SmtpTestServer server;
  const std::string dir = testing::freshFolder("att");
  std::string binary;
  // Since 7 is odd, 256 consecutive values of i produce all 256 byte values, including NUL, CR and
  // LF; i / 256 shifts each block by one, so i = 0 gives 0 and i = 256 gives 1. A transfer that
  // treated the attachment as text would not return the same bytes.
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 7 + i / 256) & 0xFF);
  ASSERT_TRUE(writeFileAtomic(dir + "/Customer Statement 1042.pdf", "%PDF-1.4\n" + binary));
  ASSERT_TRUE(writeFileAtomic(dir + "/Übersicht März.txt", "Zeile 1\r\nZeile 2\r\n"));

  Message m;
  m.from = {"ar@example.com", "Müller & Söhne, Buchhaltung"};
  // The comma in "Smith, Jo" separates addresses in a header unless the name is quoted or encoded,
  // so a careless header would be parsed as two recipients.
  m.to = {{"jo@example.com", "Smith, Jo"}, {"ann@example.org", "Ann O'Neil"}};
  m.cc = {{"boss@example.com", ""}};
  m.bcc = {{"archive@example.net", "Archive"}};
  m.replyTo = {{"replies@example.com", ""}};
  // Three difficulties in one header: characters outside ASCII, a run of 90 letters that cannot
  // fit in one encoded word (limited to 75 characters), and literal text that resembles an encoded
  // word and must come back unchanged.
  m.subject = "Relevé de compte — Ünïcødé ✓ " + std::string(90, 'z') + " =?not-a-word?=";
  // A line holding only a dot ends the message data in SMTP, so the client has to escape it on the
  // way out and the text after it must still arrive.
  m.text = "Grüße,\nline two\n.\nA line with a lone dot above.\n";
  m.html = "<p>Grüße</p>";
  m.receiptTo = "ar@example.com";
  m.attachments = {{dir + "/Customer Statement 1042.pdf", "", ""}, {dir + "/Übersicht März.txt", "", ""}};

  const SendResult r = sendMail(local(server.port()), m);
  // A fatal assertion, because the checks that follow index the first stored message.
  ASSERT_TRUE(r.ok()) << r.error;

  const auto msgs = server.messages();
  ASSERT_EQ(msgs.size(), 1u);
  const json& got = msgs[0];
  EXPECT_EQ(got["mail_from"], "ar@example.com");
  // The envelope lists the To, Cc and Bcc recipients in that order; the Bcc address has to be here
  // for its copy to be delivered.
  EXPECT_EQ(got["rcpt_tos"], json({"jo@example.com", "ann@example.org", "boss@example.com", "archive@example.net"}));
  EXPECT_EQ(got["defects"], json::array());

  const json& h = got["headers"];
  EXPECT_EQ(h["subject"], m.subject);
  // The decoded subject matching is not enough: this looks at the header as sent, to show that it
  // travelled as a base64 encoded word and not as raw UTF-8.
  EXPECT_NE(got["raw_headers"]["subject"].get<std::string>().find("=?UTF-8?B?"), std::string::npos);
  EXPECT_FALSE(h.contains("bcc"));
  // Searching the whole raw message catches a Bcc address that leaks anywhere, not just in a
  // header of that name.
  EXPECT_EQ(server.raw(0).find("archive@example.net"), std::string::npos);
  EXPECT_EQ(h["message-id"], r.messageId);
  EXPECT_TRUE(h.contains("date"));
  EXPECT_EQ(h["mime-version"], "1.0");
  EXPECT_EQ(h["disposition-notification-to"], "<ar@example.com>");
  EXPECT_EQ(got["from"], json::array({json::array({"Müller & Söhne, Buchhaltung", "ar@example.com"})}));
  EXPECT_EQ(got["to"], json::array({json::array({"Smith, Jo", "jo@example.com"}),
                                    json::array({"Ann O'Neil", "ann@example.org"})}));
  EXPECT_EQ(got["cc"], json::array({json::array({"", "boss@example.com"})}));
  EXPECT_NE(h["reply-to"].get<std::string>().find("replies@example.com"), std::string::npos);

  const json& parts = got["parts"];
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0]["content_type"], "text/plain");
  EXPECT_EQ(parts[0]["charset"], "utf-8");
  // Bare line feeds arrive as CRLF, and the lone dot is still a single dot after its escape is
  // undone.
  EXPECT_EQ(partBytes(parts[0]), "Grüße,\r\nline two\r\n.\r\nA line with a lone dot above.\r\n");
  EXPECT_EQ(parts[1]["content_type"], "text/html");
  EXPECT_EQ(partBytes(parts[1]), "<p>Grüße</p>");
  EXPECT_EQ(parts[2]["content_type"], "application/pdf");
  EXPECT_EQ(parts[2]["disposition"], "attachment");
  EXPECT_EQ(parts[2]["filename"], "Customer Statement 1042.pdf");
  EXPECT_EQ(partBytes(parts[2]), "%PDF-1.4\n" + binary);
  EXPECT_EQ(parts[3]["content_type"], "text/plain");
  EXPECT_EQ(parts[3]["filename"], "Übersicht März.txt");
  // The file already had CRLF line ends, so this also shows that they are not doubled.
  EXPECT_EQ(partBytes(parts[3]), "Zeile 1\r\nZeile 2\r\n");
}

// Each row starts from a valid message and spoils one thing. The line breaks in the first three
// would otherwise start a header or an SMTP command of their own inside the session.
TEST(SmtpSend, RefusesBadInputBeforeConnecting) {
  // Port 1 has no server: had anything been sent, the error would be a connection error.
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(Message&, SmtpSettings&);
    MailError error;
  } cases[] = {
      {"subject injection", [](Message& m, SmtpSettings&) { m.subject = "Hi\r\nBcc: victim@example.com"; },
       MailError::InvalidHeader},
      {"name injection", [](Message& m, SmtpSettings&) { m.to[0].name = "Jo\r\nBcc: victim@example.com"; },
       MailError::InvalidHeader},
      {"address injection", [](Message& m, SmtpSettings&) { m.to[0].address = "jo@example.com>\r\nRCPT TO:<v@x.y"; },
       MailError::InvalidHeader},
      {"unreadable attachment",
       [](Message& m, SmtpSettings&) {
         m.attachments = {{"/nonexistent/x.pdf", "", ""}};
       },
       MailError::Attachment},
      {"no server", [](Message&, SmtpSettings& s) { s.server = ' '; }, MailError::Settings},
      {"server with a path", [](Message&, SmtpSettings& s) { s.server = "evil.example.com/x?y"; }, MailError::Settings},
      {"port out of range", [](Message&, SmtpSettings& s) { s.port = 70000; }, MailError::Settings},
      {"password in the clear",
       [](Message&, SmtpSettings& s) {
         // Credentials are set while nothing asks for TLS or permits plain authentication, so the
         // send has to stop before the password can leave the process.
         s.authUser = "alice";
         s.authPassword = Secret("s3cret");
       },
       MailError::InsecureAuth},
  };
  for (const auto& c : cases) {
    Message m = simple();
    SmtpSettings s = local(1);
    c.spoil(m, s);
    Trace trace;
    const SendResult r = sendMail(s, m, trace.sink());
    EXPECT_EQ(r.code, c.error) << c.what << ": " << r.error;
    EXPECT_FALSE(r.error.empty()) << c.what;
    // The trace receives the protocol lines, so an empty one backs up the error code.
    EXPECT_TRUE(trace.lines.empty()) << c.what << " reached the network:\n" << trace.all();
  }
}

TEST(SmtpSend, ServerRefusalReachesTheCaller) {
  SmtpTestServer server(ServerOptions::rejecting());
  const SendResult r = sendMail(local(server.port()), simple());
  EXPECT_EQ(r.code, MailError::Refused);
  EXPECT_NE(r.error.find("<jo@example.com>"), std::string::npos) << r.error;
  // The server's own status and text must survive into the error, since they tell the user which
  // address was refused and why.
  EXPECT_NE(r.error.find("550 5.1.1"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("User unknown"), std::string::npos) << r.error;
  EXPECT_NE(r.serverReply.find("Recipient address rejected"), std::string::npos);
  EXPECT_TRUE(server.messages().empty());

  // Nothing listens on port 1: the caller learns it could not connect, and where to.
  const SendResult down = sendMail(local(1), simple());
  EXPECT_EQ(down.code, MailError::Connect) << down.error;
  EXPECT_NE(down.error.find("127.0.0.1:1"), std::string::npos) << down.error;
}

// One server that demands a login serves the four rows, which differ in credentials and in whether
// an unencrypted login is permitted. 535 is the SMTP reply for bad credentials and 530 the one for
// a missing login.
TEST(SmtpSend, AuthenticationOverPlainConnectionOnlyWhenAllowed) {
  SmtpTestServer server(ServerOptions::withAuth("alice:s3cret-Pa55"));
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    bool allowPlain;
    MailError error;
    const char* inError;
  } cases[] = {
      {"refused before sending", "alice", "s3cret-Pa55", false, MailError::InsecureAuth, "secure connection"},
      {"allowed by the setting", "alice", "s3cret-Pa55", true, MailError::None, ""},
      {"wrong password", "alice", "wrong-one", true, MailError::Auth, "535"},
      {"no credentials", "", "", false, MailError::Refused, "530"},
  };
  // Counts the rows that expect success, so the later comparison proves the refused rows stored
  // nothing. With this table it ends at 1.
  std::size_t delivered = 0;
  for (const auto& c : cases) {
    SmtpSettings s = local(server.port());
    s.authUser = c.user;
    s.authPassword = Secret(c.password);
    s.allowPlainAuth = c.allowPlain;
    Trace trace;
    Message m = simple();
    // A distinctive text, so that finding it in the trace can only mean the body was traced.
    m.text = "BODY-MARKER-never-in-the-trace";
    const SendResult r = sendMail(s, m, trace.sink());
    EXPECT_EQ(r.code, c.error) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.inError), std::string::npos) << c.what << ": " << r.error;
    const std::string t = trace.all();
    // Neither the password nor its base64 forms (PLAIN, LOGIN), nor the body, is traced.
    for (const char* secret : {"s3cret-Pa55", "czNjcmV0LVBhNTU", "YWcjN4RItpNqoeK2", "AGEffDXbCIMvM0WruO7GPGD8",
                               "wrong-one", "d3Jvbmctb25l", "BODY-MARKER"}) {
      EXPECT_EQ(t.find(secret), std::string::npos) << c.what << " traced " << secret << ":\n" << t;
    }
    if (c.error == MailError::None) {
      ++delivered;
      // The login must still be visible in the trace: the command, a mask in place of the
      // credentials, and the 235 reply that confirms success. Leaving the exchange out altogether
      // would pass the secrecy checks but fail here.
      EXPECT_NE(t.find("AUTH "), std::string::npos) << t;
      EXPECT_NE(t.find("****"), std::string::npos) << t;
      EXPECT_NE(t.find("< 235"), std::string::npos) << t;
    }
  }
  const auto msgs = server.messages();
  ASSERT_EQ(msgs.size(), delivered);
  EXPECT_EQ(msgs[0]["login"], "alice");
}

// Covers both ways into TLS, each with and without trust in the test certificate, plus a server
// that has no TLS to offer. In that last row the send must fail and not carry on unencrypted, as
// the message and the credentials would then travel in the clear.
TEST(SmtpSend, TlsWithVerifiedCertificatesOnly) {
  const auto& cert = TestCertificate::get();
  SmtpTestServer starttls(ServerOptions::secure("alice:pw", false));
  SmtpTestServer implicit(ServerOptions::secure("alice:pw", true));
  SmtpTestServer plain;
  struct Case {
    const char* what;
    unsigned port;
    // With ssl the connection is encrypted from its first byte; with tls it starts plain and is
    // upgraded by STARTTLS.
    bool ssl, tls;
    bool trustTestCa;
    MailError error;
    const char* inError;
  } cases[] = {
      {"STARTTLS, certificate not trusted", starttls.port(), false, true, false, MailError::Tls, "certificate"},
      {"STARTTLS, trusted", starttls.port(), false, true, true, MailError::None, ""},
      {"implicit TLS, certificate not trusted", implicit.port(), true, false, false, MailError::Tls, "certificate"},
      {"implicit TLS, trusted", implicit.port(), true, false, true, MailError::None, ""},
      {"TLS asked, server offers none", plain.port(), false, true, true, MailError::Tls, "STARTTLS"},
  };
  for (const auto& c : cases) {
    SmtpSettings s = local(c.port);
    s.ssl = c.ssl;
    s.tls = c.tls;
    s.authUser = "alice";
    s.authPassword = Secret("pw");
    // The certificate is self-signed, so it serves as its own authority: naming it as the CA file
    // is what makes verification succeed.
    if (c.trustTestCa) s.caFile = cert.cert;
    const SendResult r = sendMail(s, simple());
    EXPECT_EQ(r.code, c.error) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.inError), std::string::npos) << c.what << ": " << r.error;
  }
  for (SmtpTestServer* srv : {&starttls, &implicit}) {
    const auto msgs = srv->messages();
    // Each TLS server had one trusted and one untrusted attempt, so a single message means the
    // untrusted attempt delivered nothing.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0]["tls"], true);
    EXPECT_EQ(msgs[0]["login"], "alice");
  }
  EXPECT_TRUE(plain.messages().empty());
}

// Submits a good, a bad and a good message and checks that results come back in that order, on a
// thread other than the submitting one, and that the failure in the middle does not stop the
// third.
TEST(SmtpWorker, ReportsEachMessageThroughItsCallback) {
  SmtpTestServer server;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::uint64_t, SendResult>> done;
  std::vector<std::string> subjects;
  const auto caller = std::this_thread::get_id();
  // Starts true and is only ever and-ed, so one callback on the submitting thread leaves it false
  // for good.
  bool otherThread = true;
  {
    // The callback captures the mutex, the condition variable and the vectors by reference; they
    // are declared outside this block so that they outlive the worker.
    MailWorker worker([&](std::uint64_t ticket, const Message& m, const SendResult& r) {
      std::lock_guard lock(mu);
      otherThread = otherThread && std::this_thread::get_id() != caller;
      done.emplace_back(ticket, r);
      subjects.push_back(m.subject);
      cv.notify_all();
    });
    Message a = simple();
    a.subject = "first";
    Message b = simple();
    b.subject = "second";
    // The line break in the name makes this message fail with InvalidHeader, so it never reaches
    // the server.
    b.to = {{"x@example.com", "Bad\r\nName"}};
    Message c = simple();
    c.subject = "third";
    EXPECT_EQ(worker.submit(local(server.port()), a), 1u);
    EXPECT_EQ(worker.submit(local(server.port()), b), 2u);
    EXPECT_EQ(worker.submit(local(server.port()), c), 3u);
    std::unique_lock lock(mu);
    // The predicate is checked before sleeping, so callbacks that ran before this point are not
    // missed. The lock is declared after the worker and is therefore released before the worker is
    // destroyed.
    cv.wait(lock, [&] { return done.size() == 3; });
  }
  EXPECT_TRUE(otherThread);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(subjects, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(done[0].second.ok()) << done[0].second.error;
  EXPECT_EQ(done[1].second.code, MailError::InvalidHeader);
  EXPECT_TRUE(done[2].second.ok()) << done[2].second.error;
  const auto msgs = server.messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0]["headers"]["message-id"], done[0].second.messageId);
  // Index 1 holds the third message, because the second was refused and left no gap in the
  // server's store.
  EXPECT_EQ(msgs[1]["headers"]["subject"], "third");
}

}  // namespace
}  // namespace crv::mail
