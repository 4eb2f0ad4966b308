#pragma once
// `NetEmailSend`: the mail object the send windows own (statement e-mailing, the contact
// manager's "Send an Email Message"). A window sets the fields of one message, calls
// SendMail, and goes on handling its events; the message is sent on a worker thread, and
// its outcome comes back on the window's own thread, through exactly one of MessageSent or
// ErrorTrap, the next time the window hands an event to TakeEvent.
//
// The object knows nothing of windows. The window layer gives it a wake-up (setWakeUp),
// called on the worker thread when an outcome is waiting; it posts an event to the window,
// whose handling calls TakeEvent.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/components/mail/message.h"
#include "platform/components/mail/smtp.h"

namespace crv::mail {

// One message as it was handed to the object, with its outcome.
struct MailRecord {
  std::uint64_t ticket = 0;
  std::string from;    // the sender text as set
  std::string toList;  // the lists as set
  std::string ccList;
  std::string bccList;
  std::string subject;
  std::string attachmentList;  // file paths separated by "|"
  std::string messageText;
  std::string messageHtml;
  SendResult result;
};

class NetEmailSend {
 public:
  static constexpr int SendNow = 1;     // SendMail: send on the calling thread, report before returning
  static constexpr int SendQueued = 2;  // SendMail: queue; sent in the background, reported by TakeEvent
  static constexpr std::size_t kMaxMessageBytes = 64u << 20;  // text and HTML parts together

  NetEmailSend();
  virtual ~NetEmailSend();
  NetEmailSend(const NetEmailSend&) = delete;
  NetEmailSend& operator=(const NetEmailSend&) = delete;

  // ---- the server, set per message (useSettings copies loaded settings) ----
  std::string server;
  unsigned port = 25;
  std::string authUser;
  Secret authPassword;
  bool ssl = false;
  bool tls = false;
  bool allowPlainAuth = false;
  std::string caFile;
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds responseTimeout{60};

  // ---- the message ----
  std::string from;    // "Name <address>" or a bare address
  std::string toList;  // addresses as above, separated by "," or ";"
  std::string ccList;
  std::string bccList;
  std::string subject;
  std::string attachmentList;                     // file paths separated by "|"
  std::string messageText;                        // plain-text part
  std::string messageHtml;                        // HTML part
  std::string receiptTo;                          // address that asks for a read receipt; blank: none
  std::string textEncoding = "7bit";              // "7bit", "quoted-printable" or "base64"
  std::string htmlEncoding = "quoted-printable";  // (7bit falls back to quoted-printable
                                                  //  for text that is not 7bit)

  void useSettings(const SmtpSettings& settings);

  // Clears the message fields and the error; `mode` is kept for the callers' sake.
  virtual void Init(int mode = 0);
  // Drops the messages not yet reported and stops the one being sent; nothing is reported
  // after it. The object can be used again after Init.
  virtual void Kill();

  // Reports the outcomes that have arrived, in order, each through MessageSent or
  // ErrorTrap. Call it for every event of the owning window (on the owning thread).
  void TakeEvent();

  // Readies the object for a message with parts of these sizes (whole, text, HTML); leaves
  // the error code 0 when it can take them, else reports through ErrorTrap. Returns the
  // error code.
  int SetRequiredMessageSize(std::size_t whole, std::size_t textLength, std::size_t htmlLength);

  // Sends the message now in the fields. A message that cannot be sent as it stands (bad
  // address, a line break in a header, missing server, a password over a plain connection)
  // is reported through ErrorTrap before SendMail returns and is not queued.
  void SendMail(int mode = SendQueued);

  // Messages handed over and not yet reported; during MessageSent or ErrorTrap of a queued
  // message it still counts that message.
  std::size_t pendingCount() const { return held_; }
  // The message being reported (valid during MessageSent and ErrorTrap; after them, the
  // last one reported).
  const MailRecord& current() const { return current_; }
  // 0, or the MailError of the last failure.
  int errorCode() const { return static_cast<int>(errorCode_); }
  const std::string& errorText() const { return errorText_; }

  // Called on the worker thread whenever an outcome waits for TakeEvent.
  void setWakeUp(std::function<void()> wakeUp);
  // Where this object's conversation goes; blank: the process-wide trace (NetDebugTrace).
  void setTrace(TraceSink trace);

 protected:
  // The server accepted current().
  virtual void MessageSent();
  // current() (or the message being prepared) failed in `functionName`; the base writes
  // the failure to the trace.
  virtual void ErrorTrap(std::string_view errorText, std::string_view functionName);

 private:
  struct Arrived {
    std::uint64_t ticket = 0;
    SendResult result;
  };
  void stopWorker();
  void report(MailRecord record);
  bool prepare(Message& message, SmtpSettings& settings, MailRecord& record);
  void fail(MailError code, std::string text, std::string_view functionName);
  void traceLine(std::string_view line) const;

  MailRecord current_;
  MailError errorCode_ = MailError::None;
  std::string errorText_;
  std::size_t held_ = 0;
  std::map<std::uint64_t, MailRecord> waiting_;  // owner thread only

  mutable std::mutex inboxMutex_;
  std::deque<Arrived> inbox_;
  std::function<void()> wakeUp_;
  TraceSink trace_;
  std::unique_ptr<MailWorker> worker_;  // last: destroyed first
};

// The process-wide trace of the mail library (the module writes its banner lines here).
void NetDebugTrace(std::string_view line);
// Where NetDebugTrace and objects without a trace of their own write; blank: nowhere.
void setMailTrace(TraceSink trace);
// Part of the module's unload sequence. Outcomes reach each object's owner through the
// object's own wake-up, so there is no shared callback window: nothing to close.
void NetCloseCallBackWindow();

}  // namespace crv::mail
