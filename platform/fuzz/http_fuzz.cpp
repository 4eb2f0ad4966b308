// Any bytes as an HTTP request to the real web server, over a real connection: the checks
// before a body is read (host, method, length, type, origin, token), sign-in, the session
// calls and the relay to a real worker process, which takes the actions it is handed and
// answers nothing. In the request "@HOST@", "@COOKIE@" and "@CSRF@" stand for the server's
// address and a live session's cookie and token, so the calls behind the session checks are
// reached too; "@PAD@" stands for 1,000 spaces, so a short input can send a body that counts.
// A request holding "@HOLD@" is sent and its connection kept (up to 16 of them,
// the oldest let go), so bodies held at once fill the server's small budget and its shares of
// it: an address's, a session's, a user's. The server answers or closes; it must never crash.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/web/server.h"

namespace {

namespace fs = std::filesystem;
using namespace crv::web;

struct Live {
  std::unique_ptr<WebServer> server;
  std::string host, cookie, csrf;
};

void replaceAll(std::string& s, std::string_view from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// One request on its own connection; the answer as far as the server sends it.
std::string exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char buf[8192];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

// Sends the request on a connection kept open, the oldest of those let go past 16; they come
// from four loopback addresses in turn, so the addresses' shares and the strangers' part are
// both reached.
void hold(int port, const std::string& request) {
  static std::deque<int> held;
  static unsigned turn = 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_addr.s_addr = htonl(0x7f000102u + turn++ % 4);  // 127.0.1.2 to 127.0.1.5
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
    ::close(fd);
    return;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return;
  }
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  held.push_back(fd);
  if (held.size() > 16) {
    ::close(held.front());
    held.pop_front();
  }
}

// Signs in as the clerk: the session's cookie and token.
void signIn(Live& l) {
  const std::string body = R"({"user":"clerk","password":"fuzz-password-1"})";
  const std::string answer = exchange(l.server->port(), "POST /api/login HTTP/1.1\r\nHost: " + l.host +
                                                          "\r\nContent-Type: application/json\r\nContent-Length: " +
                                                          std::to_string(body.size()) + "\r\n\r\n" + body);
  const std::size_t c0 = answer.find("crv_session=");
  if (c0 != std::string::npos) l.cookie = answer.substr(c0 + 12, answer.find(';', c0) - c0 - 12);
  const std::size_t b = answer.find("\r\n\r\n");
  if (b != std::string::npos) {
    const auto j = nlohmann::json::parse(answer.substr(b + 4), nullptr, false);
    if (j.is_object() && j.contains("csrf") && j["csrf"].is_string()) l.csrf = j["csrf"];
  }
}

Live& live() {
  static Live l = [] {
    Live l;
    const fs::path root = fs::temp_directory_path() / ("crv-http-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "static");
    fs::create_directories(root / "company");
    std::ofstream(root / "static" / "index.html") << "<!doctype html><title>Corvane</title>";
    WebConfig c;
    c.port = 0;
    c.company_folder = root / "company";
    c.static_folder = root / "static";
    c.session_files = root / "sessions";
    c.poll_timeout = std::chrono::milliseconds(50);
    c.keep_alive_timeout = std::chrono::seconds(2);
    c.kill_grace = std::chrono::milliseconds(200);
    c.close_grace = std::chrono::milliseconds(500);
    c.max_upload_bytes = 1 << 16;
    c.max_session_upload_bytes = 1 << 20;
    // Small budgets of bodies held, so a few held requests reach their edges.
    c.max_request_bytes = 1 << 16;
    c.max_sign_in_bytes = 1 << 12;
    c.max_body_bytes_held = 1 << 18;
    c.max_stranger_body_bytes_held = 1 << 15;
    c.max_address_body_bytes_held = 1 << 14;
    c.max_session_body_bytes_held = 1 << 17;
    c.max_user_body_bytes_held = 3 << 16;
    c.min_free_disk_bytes = 0;
    c.log = [](const std::string&) {};
    c.authenticate = [](const std::string& user, const std::string& password) -> std::optional<UserInfo> {
      if (user == "clerk" && password == "fuzz-password-1") return UserInfo{user, nlohmann::json::object()};
      return std::nullopt;
    };
    c.run_session = [](SessionChannel& channel, const UserInfo&) {
      while (channel.receive()) {
      }
      return 0;
    };
    l.server = std::make_unique<WebServer>(std::move(c));
    l.server->start();
    l.host = "127.0.0.1:" + std::to_string(l.server->port());
    signIn(l);
    return l;
  }();
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  live();  // the launcher is forked while the process has one thread
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Live& l = live();
  // An input may have signed the session out (or ended it by signing in once too often).
  static unsigned runs = 0;
  if (++runs % 256 == 0) signIn(l);
  std::string request(reinterpret_cast<const char*>(data), size);
  replaceAll(request, "@HOST@", l.host);
  replaceAll(request, "@COOKIE@", l.cookie);
  replaceAll(request, "@CSRF@", l.csrf);
  replaceAll(request, "@PAD@", std::string(1000, ' '));
  if (request.find("@HOLD@") != std::string::npos) {
    replaceAll(request, "@HOLD@", "");
    hold(l.server->port(), request);
    return 0;
  }
  (void)exchange(l.server->port(), request);
  return 0;
}
