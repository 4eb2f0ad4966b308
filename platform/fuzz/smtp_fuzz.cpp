// Any bytes as what a mail server answers (greeting, replies to EHLO, MAIL, RCPT, DATA, QUIT),
// sent to the program's SMTP client over a real socket on 127.0.0.1 before the server stops
// writing. Sending ends with an outcome, a refusal says why, and what the caller keeps of the
// server's reply stays a few lines however many the server sends.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

#include "platform/components/mail/message.h"
#include "platform/components/mail/smtp.h"

namespace {

struct Listener {
  int fd = -1;
  unsigned port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      __builtin_trap();
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
};

const Listener& listener() {
  static const Listener l;
  return l;
}

// One connection: the server's bytes written, its side closed, what the client says read and
// dropped until it closes too.
void serve(int fd, std::string_view reply) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) != 1) return;
  const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  while (!reply.empty()) {
    const ssize_t n = ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    reply.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(c, SHUT_WR);
  char buf[4096];
  pollfd q{c, POLLIN, 0};
  while (::poll(&q, 1, 10000) == 1 && ::recv(c, buf, sizeof buf, 0) > 0) {
  }
  ::close(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace mail = crv::mail;
  const Listener& l = listener();
  std::thread server(serve, l.fd, std::string_view(reinterpret_cast<const char*>(data), size));
  mail::SmtpSettings s;
  s.server = "127.0.0.1";
  s.port = l.port;
  s.connectTimeout = std::chrono::seconds(5);
  s.responseTimeout = std::chrono::seconds(5);
  mail::Message m;
  m.from = {"billing@example.com", "Billing"};
  m.to = {{"ann@example.com", "Ann"}};
  m.subject = "Statement";
  m.text = "Your statement is attached.";
  const mail::SendResult r = mail::sendMail(s, m, [](std::string_view) {});
  server.join();
  if (!r.ok() && r.error.empty()) __builtin_trap();  // a failure always says why
  if (r.serverReply.size() > 32 * 513) __builtin_trap();
  return 0;
}
