/*
 * Drives NetEmailSend as a window would, against a local SMTP server. SendMail hands a message
 * over, the wake-up signals an event, and the owner's call of TakeEvent is where the outcome of a
 * queued message reaches MessageSent or ErrorTrap. WindowMailer records those reports and
 * pumpUntil plays the part of the window's event loop. Messages refused at once, and those sent
 * with SendNow, are reported inside the SendMail call and need no pumping.
 */
#include "platform/components/mail/netemail.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/runtime/files.h"

namespace crv::mail {
namespace {

using testing::SmtpTestServer;

// A send window's mail object as the windows subclass it: it notes every report, and
// the pending count and thread at that moment.
class WindowMailer : public NetEmailSend {
 public:
  struct Report {
    bool sent;
    std::string function;
    std::string error;
    MailRecord record;
    // The message being reported still counts itself here, so the last one of a batch sees 1 and
    // not 0.
    std::size_t pendingDuring;
    std::thread::id thread;
  };
  // Filled by the overrides below, which run on the owner's thread, so it needs no lock, unlike
  // events_.
  std::vector<Report> reports;

  // The window layer's part: the wake-up posts an "event"; the test's loop handles it.
  WindowMailer() {
    // While pumpUntil waits, its thread is blocked, so the call that ends the wait comes from
    // another thread. It therefore just counts and signals under the lock and leaves the reporting
    // to TakeEvent.
    setWakeUp([this] {
      std::lock_guard lock(mu_);
      ++events_;
      cv_.notify_all();
    });
  }
  // Handles events until `count` messages have been reported.
  void pumpUntil(std::size_t count) {
    // Counts reports and not events, because several wake-ups can fold into one pass and a pass
    // may find nothing to report.
    while (reports.size() < count) {
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return events_ > 0; });
        // Cleared before TakeEvent runs: a wake-up that arrives during the call raises the count
        // again and leads to another pass, where clearing it afterwards would lose it.
        events_ = 0;
      }
      TakeEvent();
    }
  }

 protected:
  void MessageSent() override {
    // The base class acts first, so the pending count noted next is the one that holds after its
    // own handling.
    NetEmailSend::MessageSent();
    reports.push_back({true, "", "", current(), pendingCount(), std::this_thread::get_id()});
  }
  void ErrorTrap(std::string_view text, std::string_view function) override {
    NetEmailSend::ErrorTrap(text, function);
    reports.push_back(
        {false, std::string(function), std::string(text), current(), pendingCount(), std::this_thread::get_id()});
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int events_ = 0;
};

void setMessage(NetEmailSend& m, unsigned port, const std::string& to, const std::string& subject,
                const std::string& attachments = "") {
  m.server = "127.0.0.1";
  m.port = port;
  m.from = "Accounts <ar@example.com>";
  m.toList = to;
  m.subject = subject;
  m.attachmentList = attachments;
  // The 12 is the length of "See attached", the text set below. A failed ASSERT leaves this helper
  // alone, not the test that called it.
  ASSERT_EQ(m.SetRequiredMessageSize(0, 12, 0), 0);
  m.messageText = "See attached";
}

TEST(NetEmailSend, QueuedMessagesAreReportedOnTheOwnersThread) {
  SmtpTestServer server;
  const std::string dir = testing::freshFolder("ne");
  ASSERT_TRUE(writeFileAtomic(dir + "/Customer Statement 7.pdf", "%PDF-1.4 statement"));
  WindowMailer mailer;
  mailer.Init(0);
  setMessage(mailer, server.port(), "Jo Smith <jo@example.com>", "Statement 7", dir + "/Customer Statement 7.pdf");
  mailer.SendMail(NetEmailSend::SendQueued);
  // Reuses the object while the first message may still be under way. SendMail must have taken its
  // own copy of the fields, which the record checks below confirm.
  setMessage(mailer, server.port(), "ann@example.com", "Statement 8", dir + "/missing.pdf");
  mailer.SendMail(NetEmailSend::SendQueued);
  setMessage(mailer, server.port(), "Bob <bob@example.com>; cy@example.com", "Statement 9");
  mailer.SendMail(NetEmailSend::SendQueued);
  // The count falls when a message is reported, not when the server accepts it, so it is 3 here
  // however far the sending has got.
  EXPECT_EQ(mailer.pendingCount(), 3u);
  EXPECT_TRUE(mailer.reports.empty()) << "nothing is reported outside TakeEvent";

  mailer.pumpUntil(3);
  ASSERT_EQ(mailer.reports.size(), 3u);
  const auto& r = mailer.reports;
  for (const auto& rep : r) EXPECT_EQ(rep.thread, std::this_thread::get_id());
  EXPECT_TRUE(r[0].sent);
  EXPECT_EQ(r[0].pendingDuring, 3u);
  EXPECT_EQ(r[0].record.toList, "Jo Smith <jo@example.com>");
  EXPECT_EQ(r[0].record.subject, "Statement 7");
  EXPECT_EQ(r[0].record.attachmentList, dir + "/Customer Statement 7.pdf");
  EXPECT_EQ(r[0].record.messageText, "See attached");
  // The missing attachment is found only while sending, so this failure arrives in its turn
  // between the two successes, and the third message still goes out.
  EXPECT_FALSE(r[1].sent);
  EXPECT_EQ(r[1].function, "SendMail");
  EXPECT_NE(r[1].error.find("missing.pdf"), std::string::npos) << r[1].error;
  EXPECT_EQ(r[1].pendingDuring, 2u);
  EXPECT_TRUE(r[2].sent);
  EXPECT_EQ(r[2].pendingDuring, 1u) << "the last report sees only itself, so the window says 'sent'";
  EXPECT_EQ(mailer.pendingCount(), 0u);

  const auto msgs = server.messages();
  // Two and not three: the message with the missing file never reached the server.
  ASSERT_EQ(msgs.size(), 2u);
  // Part 0 is the text and part 1 the attachment, named without its folder.
  EXPECT_EQ(msgs[0]["parts"][1]["filename"], "Customer Statement 7.pdf");
  EXPECT_EQ(msgs[1]["rcpt_tos"], testing::json({"bob@example.com", "cy@example.com"}));
  // The record carries the same id that went over the wire, so a report can be matched to the
  // delivered message.
  EXPECT_EQ(msgs[1]["headers"]["message-id"], r[2].record.result.messageId);
}

TEST(NetEmailSend, UnsendableMessagesFailAtOnce) {
  struct Case {
    const char* what;
    void (*spoil)(NetEmailSend&);
    MailError error;
  } cases[] = {
      {"line break in subject", [](NetEmailSend& m) { m.subject = "Hi\r\nBcc: victim@example.com"; },
       MailError::InvalidHeader},
      {"default sender text", [](NetEmailSend& m) { m.from = "Jo Smith <email address here>"; },
       MailError::InvalidAddress},
      {"no recipient", [](NetEmailSend& m) { m.toList = "  "; }, MailError::NoRecipient},
      {"password in the clear",
       [](NetEmailSend& m) {
         // setMessage turns on no form of TLS, so this password would travel in the clear.
         m.authUser = "ar";
         m.authPassword = Secret("pw");
       },
       MailError::InsecureAuth},
  };
  for (const auto& c : cases) {
    WindowMailer mailer;
    mailer.Init(0);
    setMessage(mailer, 1, "jo@example.com", "Statement");
    c.spoil(mailer);
    mailer.SendMail(NetEmailSend::SendQueued);
    // There is no pumpUntil before this: the report has to exist as soon as SendMail returns, even
    // though queued sending was asked for.
    ASSERT_EQ(mailer.reports.size(), 1u) << c.what;
    EXPECT_FALSE(mailer.reports[0].sent);
    EXPECT_EQ(mailer.reports[0].function, "SendMail");
    EXPECT_EQ(mailer.errorCode(), static_cast<int>(c.error)) << c.what << ": " << mailer.errorText();
    EXPECT_EQ(mailer.pendingCount(), 0u) << c.what;
  }

  WindowMailer big;
  // One byte more than kMaxMessageBytes in total is refused and reported under the method's own
  // name. The refusal doesn't stick: the smaller request below succeeds on the same object.
  EXPECT_NE(big.SetRequiredMessageSize(0, NetEmailSend::kMaxMessageBytes, 1), 0);
  ASSERT_EQ(big.reports.size(), 1u);
  EXPECT_EQ(big.reports[0].function, "SetRequiredMessageSize");
  EXPECT_EQ(big.SetRequiredMessageSize(0, 100, 100), 0);
}

TEST(NetEmailSend, SendNowReportsBeforeReturning) {
  SmtpTestServer server;
  WindowMailer mailer;
  setMessage(mailer, server.port(), "jo@example.com", "Now");
  mailer.messageHtml = "<b>bold</b>";
  mailer.receiptTo = "ar@example.com";
  mailer.SendMail(NetEmailSend::SendNow);
  ASSERT_EQ(mailer.reports.size(), 1u);
  EXPECT_TRUE(mailer.reports[0].sent) << mailer.reports[0].error;
  EXPECT_EQ(mailer.reports[0].pendingDuring, 1u);
  EXPECT_EQ(mailer.pendingCount(), 0u);
  const auto msgs = server.messages();
  ASSERT_EQ(msgs.size(), 1u);
  // The short ASCII text goes out as it is, while the HTML part is quoted-printable although it is
  // plain ASCII too.
  EXPECT_EQ(msgs[0]["parts"][0]["transfer_encoding"], "7bit");
  EXPECT_EQ(msgs[0]["parts"][1]["transfer_encoding"], "quoted-printable");
  EXPECT_EQ(msgs[0]["headers"]["disposition-notification-to"], "<ar@example.com>");
}

TEST(NetEmailSend, KillDropsWhatIsNotYetReported) {
  SmtpTestServer server;
  WindowMailer mailer;
  for (int i = 0; i < 5; ++i) {
    setMessage(mailer, server.port(), "jo@example.com", "Kill " + std::to_string(i));
    mailer.SendMail();
  }
  // How many of the five have already reached the server depends on timing, so the test checks the
  // reports and the pending count but not the server's messages.
  mailer.Kill();
  EXPECT_EQ(mailer.pendingCount(), 0u);
  // A wake-up from before Kill may still be waiting in a window's event queue, so a late TakeEvent
  // has to find nothing to report.
  mailer.TakeEvent();
  EXPECT_TRUE(mailer.reports.empty());
  // Usable again afterwards.
  mailer.Init(0);
  setMessage(mailer, server.port(), "jo@example.com", "After kill");
  mailer.SendMail();
  // events_ may still be set from the killed messages; the first pass can then come up empty, and
  // the loop goes on to wait for the real report.
  mailer.pumpUntil(1);
  EXPECT_TRUE(mailer.reports[0].sent) << mailer.reports[0].error;
  EXPECT_EQ(mailer.reports[0].record.subject, "After kill");
}

TEST(NetEmailSend, ProcessTraceReceivesBannerAndConversation) {
  SmtpTestServer server;
  std::mutex mu;
  std::vector<std::string> lines;
  setMailTrace([&](std::string_view l) {
    std::lock_guard lock(mu);
    lines.emplace_back(l);
  });
  NetDebugTrace("[banner] start");
  WindowMailer mailer;
  setMessage(mailer, server.port(), "jo@example.com", "Traced");
  mailer.SendMail(NetEmailSend::SendNow);
  // The sink refers to mu and lines, which end with this test, so it has to be removed before they
  // go. The next line shows that nothing is recorded after that.
  setMailTrace({});
  NetDebugTrace("not recorded");
  std::lock_guard lock(mu);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[banner] start");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("< 250", 0) == 0; }));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return l == "not recorded"; }));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("See attached") != std::string::npos; }));
}

}  // namespace
}  // namespace crv::mail
