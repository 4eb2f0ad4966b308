#pragma once
// Sending a message through an SMTP server (libcurl): synchronously, or on a worker thread
// that reports each message's outcome through a callback.
//
// Security rules kept here for every caller:
//   - "SSL" connects with TLS from the start (smtps://), "TLS" requires STARTTLS; the
//     server's certificate and name are always verified (caFile names extra trust for a
//     private authority or a test);
//   - credentials are only sent over TLS, unless allowPlainAuth says otherwise; a message
//     that would send them in the clear is refused before any connection is made;
//   - the trace shows the conversation with AUTH exchanges masked and never the message.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/components/mail/message.h"

namespace crv::mail {

// A password held in memory: wiped when dropped or replaced, never printed.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string clear) : value_(std::move(clear)) {}
  Secret(const Secret& other) : value_(other.value_) {}
  Secret(Secret&& other) noexcept : value_(std::move(other.value_)) { other.clear(); }
  Secret& operator=(const Secret& other);
  Secret& operator=(Secret&& other) noexcept;
  ~Secret() { clear(); }

  std::string_view reveal() const { return value_; }
  bool empty() const { return value_.empty(); }
  void clear();

 private:
  std::string value_;
};

struct SmtpSettings {
  std::string server;    // host name or IP address
  unsigned port = 25;    // 0: 465 with ssl, else 25
  std::string authUser;  // blank: no authentication
  Secret authPassword;
  bool ssl = false;             // TLS from the first byte (smtps)
  bool tls = false;             // STARTTLS, required when set (ssl wins when both are set)
  bool allowPlainAuth = false;  // let credentials travel over a plain connection
  std::string caFile;           // trusted certificates (PEM); blank: the system's store
  std::string heloName;         // the name this side gives in EHLO; blank: "localhost"
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds responseTimeout{60};  // also the longest stall while sending data
};

// Receives one line of the conversation at a time (on the thread that sends). Lines start
// with "< " (server), "> " (this side) or "* " (the library's notes).
using TraceSink = std::function<void(std::string_view line)>;

struct SendResult {
  MailError code = MailError::None;
  std::string error;        // for the user; includes the server's reply when it refused
  std::string serverReply;  // the server's last reply, e.g. "550 5.1.1 No such user"
  std::string messageId;    // the Message-ID header of the message (also on failure)
  bool ok() const { return code == MailError::None; }
};

// Checks the settings and the message, builds it and sends it; returns when the server has
// accepted or refused it. `cancel`, when given and set from another thread, stops the send.
SendResult sendMail(const SmtpSettings& settings, const Message& message, const TraceSink& trace = {},
                    const std::atomic<bool>* cancel = nullptr);

// Checks the settings alone (server, port, credentials over a plain connection).
MailStatus checkSettings(const SmtpSettings& settings);

// One background thread that sends the messages handed to it, in order, one at a time.
// `done` runs on that thread, once for every message, after it was accepted or refused.
// Destroying the worker drops the messages not yet started, stops the one in progress and
// waits for the thread; no `done` call starts after destruction has begun.
class MailWorker {
 public:
  using Completion = std::function<void(std::uint64_t ticket, const Message& message, const SendResult& result)>;

  explicit MailWorker(Completion done, TraceSink trace = {});
  ~MailWorker();
  MailWorker(const MailWorker&) = delete;
  MailWorker& operator=(const MailWorker&) = delete;

  // Queues a message; the ticket (1, 2, ...) comes back with its completion.
  std::uint64_t submit(SmtpSettings settings, Message message);
  // Messages handed over whose completion has not yet returned.
  std::size_t pending() const;

 private:
  struct Job {
    std::uint64_t ticket;
    SmtpSettings settings;
    Message message;
  };
  void run();

  Completion done_;
  TraceSink trace_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::size_t busy_ = 0;
  std::uint64_t nextTicket_ = 1;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::thread thread_;  // last: started after, and joined before, everything above
};

}  // namespace crv::mail
