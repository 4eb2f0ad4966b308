/*
 * Sends one built message over SMTP with libcurl and turns the result into an error code and a
 * text for the user. sendMail checks the settings, builds the message, sets up a curl handle and
 * runs the transfer, while callbacks feed the bytes, watch for cancelling and record the
 * conversation. That record supplies the server's own refusal for the error text, and login data
 * is masked before it reaches the trace. MailWorker runs the same call on a thread of its own, one
 * queued job at a time, and reports each finished job through a callback.
 */
#include "platform/components/mail/smtp.h"

#include <curl/curl.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <mutex>
#include <vector>

namespace crv::mail {

// ---- Secret -------------------------------------------------------------------------------

Secret& Secret::operator=(const Secret& other) {
  // Without this test a self-assignment would wipe the value before copying it.
  if (this != &other) {
    clear();
    value_ = other.value_;
  }
  return *this;
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    clear();
    value_ = std::move(other.value_);
    other.clear();
  }
  return *this;
}

void Secret::clear() {
  // explicit_bzero is used because a compiler may drop a plain memset on memory that is not read
  // again. It has to run before value_.clear(), which sets the size to 0.
  if (!value_.empty()) explicit_bzero(value_.data(), value_.size());
  value_.clear();
  value_.shrink_to_fit();
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Only s is folded to upper case, so the prefix must be given in upper case or it never matches a
// letter.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (a != prefix[i]) return false;
  }
  return true;
}

bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// The server as it goes into the URL: a host name or IPv4 address, or an IPv6 address in
// brackets. Anything else (a path, user info, a query, blanks) could change what the URL
// means, so it is refused.
bool urlHost(std::string_view server, std::string& out) {
  server = trim(server);
  if (server.empty()) return false;
  std::string_view inner = server;
  if (server.front() == '[') {
    // This also refuses a lone "[", so the size() - 2 below cannot wrap around.
    if (server.back() != ']') return false;
    inner = server.substr(1, server.size() - 2);
  }
  // A colon marks an IPv6 address, which needs brackets in a URL to keep its colons apart from the
  // port. "::1" and "[::1]" both become "[::1]", while "mailhost:25" is refused at the "m"; the
  // port has a setting of its own.
  if (inner.find(':') != std::string_view::npos) {
    for (char c : inner) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    out = '[' + std::string(inner) + ']';
    return true;
  }
  if (server.front() == '[') return false;
  if (!std::all_of(server.begin(), server.end(), isHostChar) || server.front() == '-' || server.front() == '.') {
    return false;
  }
  out = std::string(server);
  return true;
}

void curlInitOnce() {
  static std::once_flag once;
  // call_once makes threads that send at the same time wait until the one global initialisation is
  // done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the debug callback sees of one conversation.
struct Conversation {
  // Borrowed from the caller of sendMail, not owned.
  const TraceSink* trace = nullptr;
  std::vector<std::string> replyLines;  // the reply being received
  std::string failedReply;              // the last 4xx/5xx reply (QUIT's reply comes after it)
  std::string failedCommand;            // the command it answered
  std::string lastCommand;              // the last command sent (never an AUTH exchange)
  // Set by an AUTH command and cleared by the first final reply that is not 334. Client lines in
  // between carry login data and must not be traced.
  bool inAuth = false;
  // The message goes out in many chunks; this keeps the trace to a single note for all of them.
  bool dataNoted = false;

  void emit(std::string_view prefix, std::string_view line) const {
    if (trace && *trace) (*trace)(std::string(prefix) + std::string(line));
  }

  void serverLine(std::string_view line) {
    emit("< ", line);
    // A reply line is at most 512 bytes, and what the user reads of a reply is a few of its
    // lines: a server that sends endless continuation lines is kept to those.
    constexpr std::size_t kReplyLinesKept = 32, kReplyLineBytes = 512;
    if (replyLines.size() < kReplyLinesKept) replyLines.emplace_back(line.substr(0, kReplyLineBytes));
    // The fourth character tells whether more lines follow: "250-SIZE" is continued, "250 OK" ends
    // the reply. A line too short to have one also ends it.
    const bool final = line.size() < 4 || line[3] == ' ';
    if (!final) return;
    std::string joined;
    for (const auto& l : replyLines) {
      // The lines "550-No such user" and "550 here" join to "550-No such user here".
      if (!joined.empty()) joined += ' ';
      // Continuation lines repeat the code; keep it once.
      joined += (!joined.empty() && l.size() > 4) ? l.substr(4) : l;
    }
    if (!joined.empty() && (joined[0] == '4' || joined[0] == '5')) {
      failedReply = std::move(joined);
      // lastCommand is still the refused command at this point; a later QUIT would replace it, so
      // it is copied now.
      failedCommand = lastCommand;
    }
    replyLines.clear();
    // 334 is the server asking for the next part of the login, so masking has to go on until
    // another code arrives.
    if (inAuth && !startsWithNoCase(line, "334")) inAuth = false;
  }

  void clientLine(std::string_view line) {
    if (startsWithNoCase(line, "AUTH ")) {
      inAuth = true;
      // Keeps the mechanism and hides what follows: "AUTH PLAIN xyz" is traced as "AUTH PLAIN
      // ****", while "AUTH LOGIN" has nothing to hide and stays as it is.
      const std::string_view rest = line.substr(5);
      const std::size_t blank = rest.find(' ');
      emit("> ", "AUTH " + std::string(rest.substr(0, blank)) + (blank == std::string_view::npos ? "" : " ****"));
      lastCommand = "AUTH";
      return;
    }
    // A line sent during the login may be the user name or password in encoded form. It is masked
    // and also kept out of lastCommand, from which error texts are made.
    if (inAuth) {
      emit("> ", "****");
      return;
    }
    emit("> ", line);
    lastCommand = std::string(line);
  }
};

// Splits a chunk that may hold several lines and has no terminating zero. Empty lines are dropped,
// a trailing CR is removed, and a last piece without a line feed is still passed on as a line.
void eachLine(const char* data, std::size_t size, const std::function<void(std::string_view)>& f) {
  std::string_view rest(data, size);
  while (!rest.empty()) {
    std::size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) f(line);
    if (eol == std::string_view::npos) break;
    rest.remove_prefix(eol + 1);
  }
}

int onDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto* conv = static_cast<Conversation*>(user);
  switch (type) {
    case CURLINFO_TEXT:
      eachLine(data, size, [&](std::string_view l) { conv->emit("* ", l); });
      break;
    case CURLINFO_HEADER_IN:
      eachLine(data, size, [&](std::string_view l) { conv->serverLine(l); });
      break;
    case CURLINFO_HEADER_OUT:
      eachLine(data, size, [&](std::string_view l) { conv->clientLine(l); });
      break;
    case CURLINFO_DATA_OUT:
      if (!conv->dataNoted) {
        conv->dataNoted = true;
        conv->emit("> ", "[message data not shown]");
      }
      break;
    default:  // message bytes and TLS records are never traced
      break;
  }
  // libcurl requires 0 from a debug callback.
  return 0;
}

struct Upload {
  const std::string* bytes;
  std::size_t pos = 0;
};

// Hands out the next piece of the message, at most what the buffer holds. With 100 bytes to send
// and room for 64, the calls return 64, 36 and then 0, which tells libcurl that the data has
// ended.
std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, up->bytes->size() - up->pos);
  std::copy_n(up->bytes->data() + up->pos, n, buffer);
  up->pos += n;
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which sendMail reports as
  // Cancelled. A null pointer means the caller cannot cancel.
  return (cancel && cancel->load()) ? 1 : 0;
}

bool isFailureReply(std::string_view reply) { return !reply.empty() && (reply[0] == '4' || reply[0] == '5'); }

std::string withReply(std::string text, std::string_view reply) {
  if (isFailureReply(reply)) text += ": " + std::string(reply);
  // Adds the closing full stop only when the text, or the reply put at its end, does not already
  // have one.
  return text + (text.empty() || text.back() == '.' ? "" : ".");
}

// Which step the server refused, from the last command sent.
std::string refusedWhat(std::string_view lastCommand) {
  if (startsWithNoCase(lastCommand, "MAIL")) return "The mail server refused the sender";
  if (startsWithNoCase(lastCommand, "RCPT")) {
    const std::size_t lt = lastCommand.find('<');
    // Searching from "<" onwards keeps gt behind lt, so the length below cannot go negative. For
    // "RCPT TO:<x>" lt is 8 and gt is 10, which cuts out "<x>".
    const std::size_t gt = lastCommand.find('>', lt == std::string_view::npos ? 0 : lt);
    if (lt != std::string_view::npos && gt != std::string_view::npos) {
      return "The mail server refused the recipient " + std::string(lastCommand.substr(lt, gt - lt + 1));
    }
    return "The mail server refused a recipient";
  }
  return "The mail server refused the message";
}

SendResult failure(MailError code, std::string text) {
  SendResult r;
  r.code = code;
  r.error = std::move(text);
  return r;
}

// Owns the curl handle and the recipient list, so each early return in sendMail releases both.
// libcurl does not copy the list, which is why it is kept here during the transfer.
struct CurlHandle {
  CURL* h = curl_easy_init();
  curl_slist* rcpt = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(rcpt);
    if (h) curl_easy_cleanup(h);
  }
};

}  // namespace

MailStatus checkSettings(const SmtpSettings& s) {
  std::string host;
  if (trim(s.server).empty()) return {MailError::Settings, "No mail server is set up."};
  if (!urlHost(s.server, host)) {
    return {MailError::Settings, "The mail server name \"" + std::string(trim(s.server)) + "\" is not valid."};
  }
  // Port 0 passes because sendMail replaces it with the default port. loadEmailSettings turns a
  // negative or too large port into 65536, which is refused here.
  if (s.port > 65535) return {MailError::Settings, "The mail server port must be a number from 1 to 65535."};
  // A user name means that a password will be sent, so encryption is required unless plain login
  // was explicitly allowed. With no user name there is no login and nothing to protect.
  if (!s.authUser.empty() && !s.ssl && !s.tls && !s.allowPlainAuth) {
    return {MailError::InsecureAuth,
            "The mail server password is only sent over a secure connection: choose SSL or TLS in the mail "
            "server settings."};
  }
  return {};
}

SendResult sendMail(const SmtpSettings& settings, const Message& message, const TraceSink& trace,
                    const std::atomic<bool>* cancel) {
  if (auto st = checkSettings(settings); !st.ok()) return failure(st.code, st.text);
  BuiltMessage built = buildMessage(message);
  if (!built.status.ok()) {
    SendResult r = failure(built.status.code, built.status.text);
    // The id is passed on even when building failed, so the caller can still match the result to
    // the message.
    r.messageId = built.messageId;
    return r;
  }

  curlInitOnce();
  CurlHandle curl;
  if (!curl.h) return failure(MailError::Failed, "The mail library could not start.");

  std::string host;
  // The result can be ignored because checkSettings has already accepted this server; the call is
  // only for the URL form in host.
  urlHost(settings.server, host);
  // Port 0 means the usual one: 465 when TLS starts with the connection, otherwise 25.
  const unsigned port = settings.port ? settings.port : (settings.ssl ? 465u : 25u);
  std::string helo(trim(settings.heloName));
  if (helo.empty() || !std::all_of(helo.begin(), helo.end(), isHostChar)) helo = "localhost";
  const std::string url =
      std::string(settings.ssl ? "smtps://" : "smtp://") + host + ":" + std::to_string(port) + "/" + helo;

  Conversation conv;
  conv.trace = &trace;
  Upload upload{&built.bytes};
  char errbuf[CURL_ERROR_SIZE] = {0};
  const std::string mailFrom = "<" + message.from.address + ">";
  // These are the envelope recipients, the addresses the server is actually told to deliver to.
  // curl_slist_append copies the text, so the temporary string may go.
  for (const auto& r : built.recipients) curl.rcpt = curl_slist_append(curl.rcpt, ("<" + r + ">").c_str());

  CURL* h = curl.h;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // An empty string, unlike leaving the option unset, also makes libcurl ignore proxy environment
  // variables.
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // mail goes straight to the server
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads such as MailWorker's.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, curl.rcpt);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(built.bytes.size()));
  // CURLUSESSL_ALL makes encryption a condition: if the server offers no STARTTLS the transfer
  // fails with CURLE_USE_SSL_FAILED instead of going on in the clear.
  curl_easy_setopt(h, CURLOPT_USE_SSL,
                   static_cast<long>((settings.ssl || settings.tls) ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to be issued for the host that was connected to.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile.c_str());
  std::string user;
  std::string password;
  if (!settings.authUser.empty()) {
    user = settings.authUser;
    password = std::string(settings.authPassword.reveal());
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }
  // The setting counts in seconds and this option in milliseconds, so 30 becomes 30000.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count() * 1000));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(settings.responseTimeout.count()));
  // Together with the next option this gives up when less than one byte per second moves for the
  // whole response timeout. No total time limit is set, so a large message on a slow but working
  // line can finish.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.responseTimeout.count()));
  // The debug callback is called only in verbose mode; without it neither the trace nor the
  // server's refusal text would be collected.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &conv);
  // Progress reporting is off by default, and onProgress, the only way to cancel a running
  // transfer, would then never be called.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  // The option takes a plain void pointer, hence the cast; onProgress casts back to const and only
  // reads the flag.
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));

  const CURLcode rc = curl_easy_perform(h);
  // Overwrites the local copy of the password as soon as the transfer is over, before any of the
  // returns below. The next call replaces the copy libcurl keeps for the option.
  if (!password.empty()) explicit_bzero(password.data(), password.size());
  curl_easy_setopt(h, CURLOPT_PASSWORD, "");

  SendResult result;
  result.messageId = built.messageId;
  if (rc == CURLE_OK) {
    conv.emit("* ", "message " + built.messageId + " accepted");
    return result;
  }
  // libcurl does not fill the buffer for every error, so the general text for the code stands in
  // when it is empty.
  const std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
  const std::string& reply = conv.failedReply;
  result.serverReply = reply;
  const std::string where = host + ":" + std::to_string(port);
  switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK:
      result.code = MailError::Cancelled;
      result.error = "Sending was cancelled.";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      result.code = MailError::Connect;
      result.error = "Cannot connect to the mail server " + where + ": " + detail;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      result.code = MailError::Timeout;
      result.error = "The mail server " + where + " did not answer in time.";
      break;
    case CURLE_USE_SSL_FAILED:
      result.code = MailError::Tls;
      result.error = "The mail server " + where + " does not offer a secure connection (STARTTLS).";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      result.code = MailError::Tls;
      result.error = "The mail server's certificate is not trusted: " + detail;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
      result.code = MailError::Tls;
      result.error = "A secure connection to the mail server " + where + " could not be made: " + detail;
      break;
    case CURLE_LOGIN_DENIED:
      result.code = MailError::Auth;
      result.error = withReply("The mail server refused the user name or password", reply);
      break;
    default:
      // A 4xx or 5xx reply means that the server answered and said no, so the text names the
      // refused step. Otherwise the connection or the transfer itself failed and libcurl's own
      // text is used.
      if (isFailureReply(reply)) {
        result.code = MailError::Refused;
        result.error = withReply(refusedWhat(conv.failedCommand), reply);
      } else {
        result.code = MailError::Failed;
        result.error = "Sending to the mail server " + where + " failed: " + detail;
      }
      break;
  }
  conv.emit("* ", "failed: " + result.error);
  return result;
}

// ---- MailWorker ---------------------------------------------------------------------------

MailWorker::MailWorker(Completion done, TraceSink trace) : done_(std::move(done)), trace_(std::move(trace)) {
  // Started in the body, when done_, trace_ and the other members are complete, because run uses
  // them at once.
  thread_ = std::thread([this] { run(); });
}

MailWorker::~MailWorker() {
  {
    std::lock_guard lock(mutex_);
    // Changed under the lock so that the worker cannot miss it between testing its condition and
    // going to sleep. Jobs still queued are dropped without a completion call.
    stopping_ = true;
    queue_.clear();
  }
  // Makes a transfer in progress stop at its next progress call, so the join need not wait for the
  // whole message. The object must not be destroyed from within done_, since the thread would then
  // join itself.
  cancel_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t MailWorker::submit(SmtpSettings settings, Message message) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    // Tickets are given out under the same lock as the queue place, so their order is the sending
    // order. The job can finish, and done_ can run, before submit has returned the ticket to its
    // caller.
    ticket = nextTicket_++;
    queue_.push_back(Job{ticket, std::move(settings), std::move(message)});
  }
  wake_.notify_one();
  return ticket;
}

std::size_t MailWorker::pending() const {
  std::lock_guard lock(mutex_);
  // Includes the job being sent, which stays counted until its done_ call has returned; called
  // from done_, this is at least 1.
  return queue_.size() + busy_;
}

void MailWorker::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Tested before the queue, so stopping wins over waiting jobs.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Raised under the same lock as the pop, so pending() never misses a job on its way from the
      // queue to sending.
      ++busy_;
    }
    // Runs without the lock, so submit and pending do not wait while a message is being sent.
    const SendResult result = sendMail(job.settings, job.message, trace_, &cancel_);
    // The password is no longer needed, so it is wiped before the callback, which may take long.
    job.settings.authPassword.clear();
    bool stop;
    {
      std::lock_guard lock(mutex_);
      stop = stopping_;
    }
    // Called on the worker thread with the lock released, so the callback may itself call submit
    // or pending. It is skipped once stopping has begun.
    if (!stop && done_) done_(job.ticket, job.message, result);
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
  }
}

}  // namespace crv::mail
