/*
 * Turns the fields a window has filled in into a message, sends it directly or through a worker,
 * and reports each outcome on the owner's thread. SendMail has prepare check the fields; a queued
 * message then waits in `waiting_` under its ticket while the worker's callback puts the result in
 * `inbox_`. TakeEvent pairs the two and hands the record to report, which calls MessageSent or
 * ErrorTrap. `inboxMutex_` guards what both threads touch: the inbox, the wake-up and the trace.
 */
#include "platform/components/mail/netemail.h"

#include <utility>

namespace crv::mail {
namespace {

std::mutex& traceMutex() {
  static std::mutex m;
  return m;
}

TraceSink& processTrace() {
  static TraceSink sink;
  return sink;
}

// ASCII case is ignored, so "Base64" matches "base64"; an unknown or empty name is no error but
// gives Auto.
TransferEncoding encodingNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "7bit") return TransferEncoding::SevenBit;
  if (lower == "quoted-printable") return TransferEncoding::QuotedPrintable;
  if (lower == "base64") return TransferEncoding::Base64;
  return TransferEncoding::Auto;
}

}  // namespace

void NetDebugTrace(std::string_view line) {
  TraceSink sink;
  {
    // The sink is copied under the lock and called after it, so a sink that itself calls
    // setMailTrace or NetDebugTrace does not deadlock.
    std::lock_guard lock(traceMutex());
    sink = processTrace();
  }
  if (sink) sink(line);
}

void setMailTrace(TraceSink trace) {
  std::lock_guard lock(traceMutex());
  processTrace() = std::move(trace);
}

void NetCloseCallBackWindow() {}

NetEmailSend::NetEmailSend() = default;

NetEmailSend::~NetEmailSend() { stopWorker(); }

void NetEmailSend::useSettings(const SmtpSettings& s) {
  server = s.server;
  port = s.port;
  authUser = s.authUser;
  authPassword = s.authPassword;
  ssl = s.ssl;
  tls = s.tls;
  allowPlainAuth = s.allowPlainAuth;
  caFile = s.caFile;
  connectTimeout = s.connectTimeout;
  responseTimeout = s.responseTimeout;
}

// Server settings, encodings and messages already queued stay as they are.
void NetEmailSend::Init(int) {
  from.clear();
  toList.clear();
  ccList.clear();
  bccList.clear();
  subject.clear();
  attachmentList.clear();
  messageText.clear();
  messageHtml.clear();
  receiptTo.clear();
  errorCode_ = MailError::None;
  errorText_.clear();
}

void NetEmailSend::stopWorker() {
  // Done without holding `inboxMutex_`: the worker's callbacks take that mutex, so joining under
  // it could deadlock. The inbox is cleared afterwards because a completion may still add to it
  // during the join.
  worker_.reset();  // joins; no completion runs after this
  std::lock_guard lock(inboxMutex_);
  inbox_.clear();
  waiting_.clear();
  held_ = 0;
}

void NetEmailSend::Kill() { stopWorker(); }

void NetEmailSend::setWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(inboxMutex_);
  wakeUp_ = std::move(wakeUp);
}

void NetEmailSend::setTrace(TraceSink trace) {
  std::lock_guard lock(inboxMutex_);
  trace_ = std::move(trace);
}

void NetEmailSend::traceLine(std::string_view line) const {
  TraceSink own;
  {
    std::lock_guard lock(inboxMutex_);
    own = trace_;
  }
  if (own)
    own(line);
  else
    NetDebugTrace(line);
}

int NetEmailSend::SetRequiredMessageSize(std::size_t, std::size_t textLength, std::size_t htmlLength) {
  errorCode_ = MailError::None;
  errorText_.clear();
  // Subtracting avoids the overflow a sum could have, and the first test keeps the subtraction
  // from wrapping. With 40 MiB of text, 24 MiB of HTML still passes and one byte more fails.
  if (textLength > kMaxMessageBytes || htmlLength > kMaxMessageBytes - textLength) {
    fail(MailError::TooLarge, "The message text is too large to send.", "SetRequiredMessageSize");
  }
  return errorCode();
}

void NetEmailSend::fail(MailError code, std::string text, std::string_view functionName) {
  errorCode_ = code;
  errorText_ = std::move(text);
  // ErrorTrap gets a view of this copy, so an override that calls Init or SendMail, which clear
  // `errorText_`, does not change the text it is reading.
  const std::string shown = errorText_;
  ErrorTrap(shown, functionName);
}

bool NetEmailSend::prepare(Message& m, SmtpSettings& s, MailRecord& record) {
  record.from = from;
  record.toList = toList;
  record.ccList = ccList;
  record.bccList = bccList;
  record.subject = subject;
  record.attachmentList = attachmentList;
  record.messageText = messageText;
  record.messageHtml = messageHtml;
  // Set before the checks, so that current() shows the rejected message during ErrorTrap.
  current_ = record;

  MailStatus st = parseMailbox(from, m.from);
  // The first error wins: each later check runs only while `st` is still ok.
  if (st.ok()) st = parseAddressList(toList, m.to);
  if (st.ok()) st = parseAddressList(ccList, m.cc);
  if (st.ok()) st = parseAddressList(bccList, m.bcc);
  m.subject = subject;
  m.text = messageText;
  m.html = messageHtml;
  m.receiptTo = receiptTo;
  m.textEncoding = encodingNamed(textEncoding);
  m.htmlEncoding = encodingNamed(htmlEncoding);
  for (auto& path : splitAttachmentList(attachmentList)) m.attachments.push_back(Attachment{std::move(path), {}, {}});
  if (st.ok()) st = checkMessage(m);

  s.server = server;
  s.port = port;
  s.authUser = authUser;
  s.authPassword = authPassword;
  s.ssl = ssl;
  s.tls = tls;
  s.allowPlainAuth = allowPlainAuth;
  s.caFile = caFile;
  s.connectTimeout = connectTimeout;
  s.responseTimeout = responseTimeout;
  if (st.ok()) st = checkSettings(s);

  if (!st.ok()) {
    current_.result.code = st.code;
    current_.result.error = st.text;
    fail(st.code, st.text, "SendMail");
    return false;
  }
  return true;
}

void NetEmailSend::SendMail(int mode) {
  errorCode_ = MailError::None;
  errorText_.clear();
  Message message;
  SmtpSettings settings;
  MailRecord record;
  if (!prepare(message, settings, record)) return;

  if (mode != SendQueued) {
    TraceSink sink = [this](std::string_view line) { traceLine(line); };
    record.result = sendMail(settings, message, sink);
    // Balances the decrement in report, so pendingCount includes this message while its handler
    // runs.
    ++held_;
    report(std::move(record));
    return;
  }

  if (!worker_) {
    worker_ = std::make_unique<MailWorker>(
        [this](std::uint64_t ticket, const Message&, const SendResult& result) {
          std::function<void()> wake;
          {
            std::lock_guard lock(inboxMutex_);
            // Queued before the wake-up is called, so the TakeEvent it leads to finds the result.
            // The call itself comes after the lock is released, since TakeEvent needs the same
            // mutex.
            inbox_.push_back(Arrived{ticket, result});
            wake = wakeUp_;
          }
          if (wake) wake();
        },
        [this](std::string_view line) { traceLine(line); });
  }
  const std::uint64_t ticket = worker_->submit(std::move(settings), std::move(message));
  record.ticket = ticket;
  // The result may reach the inbox before this line, but only TakeEvent looks tickets up, on this
  // same thread, so it finds the record.
  waiting_.emplace(ticket, std::move(record));
  ++held_;
}

void NetEmailSend::TakeEvent() {
  for (;;) {
    Arrived arrived;
    {
      std::lock_guard lock(inboxMutex_);
      if (inbox_.empty()) return;
      arrived = std::move(inbox_.front());
      inbox_.pop_front();
    }
    auto it = waiting_.find(arrived.ticket);
    if (it == waiting_.end()) continue;  // dropped by Kill
    // Taken out of the map before reporting, because a handler may call SendMail or Kill and
    // change `waiting_`.
    MailRecord record = std::move(it->second);
    waiting_.erase(it);
    record.result = std::move(arrived.result);
    report(std::move(record));
  }
}

void NetEmailSend::report(MailRecord record) {
  current_ = std::move(record);
  if (current_.result.ok()) {
    errorCode_ = MailError::None;
    errorText_.clear();
    MessageSent();
  } else {
    errorCode_ = current_.result.code;
    errorText_ = current_.result.error;
    const std::string shown = errorText_;
    ErrorTrap(shown, "SendMail");
  }
  // A handler that called Kill has already set the count to 0; the test keeps the unsigned value
  // from wrapping.
  if (held_ > 0) --held_;
}

void NetEmailSend::MessageSent() {}

void NetEmailSend::ErrorTrap(std::string_view errorText, std::string_view functionName) {
  traceLine("* " + std::string(functionName) + " failed: " + std::string(errorText));
}

}  // namespace crv::mail
