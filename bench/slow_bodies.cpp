// Connections that send bodies slowly and hold them: the server's memory beside them, and
// whether a rightful sign-in and another user's action get through meanwhile. A tool to run
// by hand, not a test.
//
// It serves on 127.0.0.1 as `corvane serve` does (its limits as configured by default), and
// --connections loopback connections (up to 50 from each of 127.31.x.y) each send, by --crowd:
//   bodies  a sign-in's head with the largest length a request before sign-in may have, then
//           all of its body but the last byte, and hold it there (the body's rate keeps the
//           connection for minutes);
//   heads   the same head alone, not one byte of its body;
//   clerk   a signed-in session's action head with the largest length a request may have and
//           64 KiB of its body (one session, its connections from two addresses: 40 each).
// Once every connection is in and the server has read what it was sent (its memory no longer
// grows), a user signs in from a fresh address five times, and a user signed in before the
// crowd sends an action five times: each one's status and time. Then the process's resident
// memory before and at its peak (its own share is a few KiB a connection), the bodies the
// server counts as held, and how many connections were refused (503) or cut.
// --as-before serves without the limit for requests before sign-in (the 1 MiB of any request)
// and without a budget of bodies, as the server did before either was made: the two runs,
// taking turns, are the comparison.
//
//   slow_bodies [--connections 1000] [--crowd bodies|heads|clerk] [--as-before]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "bench/peak_memory.h"
#include "platform/web/server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace web = crv::web;

constexpr int kPerAddress = 50;  // below the server's limit of connections from one address
constexpr int kClerkPerAddress = 40;

// A connection from `from` that has sent `head` and `body` (as much of it as the server took
// before answering or closing); -1 when it could not connect.
int sendHeld(int port, const std::string& from, const std::string& head, const std::string& body) {
  const int fd = crv::bench::connectFrom(from, port);
  if (fd < 0) return -1;
  for (const std::string* part : {&head, &body}) {
    std::size_t sent = 0;
    while (sent < part->size()) {
      const ssize_t n = ::send(fd, part->data() + sent, part->size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) return fd;  // refused and closed, or the socket full: seen by answeredOrClosed
      sent += static_cast<std::size_t>(n);
    }
  }
  return fd;
}

// 503 when the server refused the body, 0 when it closed the connection without a word, -1
// while it holds it.
int answeredOrClosed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return -1;
  char buf[512];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n <= 0) return 0;
  return crv::bench::statusOf(std::string(buf, static_cast<std::size_t>(n)));
}

struct Answer {
  int status = 0;  // 0: none within 10 s
  double ms = 0;
  std::string text;
};

// One request on a connection of its own from `from`: the answer, read until the server
// closes the connection or its body is in.
Answer exchange(int port, const std::string& from, const std::string& request) {
  Answer out;
  const auto began = Clock::now();
  const int fd = crv::bench::connectFrom(from, port);
  if (fd < 0) return out;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  out.text = crv::bench::readAnswer(fd, began + 10s);
  out.ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  ::close(fd);
  out.status = crv::bench::statusOf(out.text);
  return out;
}

std::string jsonPost(int port, const std::string& path, const std::string& body, const std::string& extra = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
         "\r\n" + body;
}

struct Signed {
  std::string cookie, csrf;
  std::string headers() const { return "Cookie: crv_session=" + cookie + "\r\nX-CSRF-Token: " + csrf + "\r\n"; }
};

Signed signIn(int port, const std::string& from, const std::string& user) {
  const Answer a = exchange(port, from, jsonPost(port, "/api/login", R"({"user":")" + user + R"(","password":"pw"})"));
  Signed s;
  const std::size_t c = a.text.find("crv_session=");
  if (c != std::string::npos) s.cookie = a.text.substr(c + 12, a.text.find(';', c) - c - 12);
  const std::size_t t = a.text.find("\"csrf\":\"");
  if (t != std::string::npos) s.csrf = a.text.substr(t + 8, a.text.find('"', t + 8) - t - 8);
  return s;
}

void summary(const char* what, const std::vector<Answer>& answers) {
  int in = 0;
  double longest = 0;
  std::string statuses;
  for (const Answer& a : answers) {
    in += a.status >= 200 && a.status < 300;
    longest = std::max(longest, a.ms);
    if (!statuses.empty()) statuses += ' ';
    statuses += std::to_string(a.status);
  }
  std::printf("  %s: %d of %zu answered 2xx (statuses %s), longest %.0f ms\n", what, in, answers.size(),
              statuses.c_str(), longest);
}

}  // namespace

int main(int argc, char** argv) {
  int connections = 1000;
  bool asBefore = false;
  std::string crowd = "bodies";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--connections" && i + 1 < argc) connections = std::clamp(std::atoi(argv[++i]), 1, 5000);
    else if (a == "--crowd" && i + 1 < argc) crowd = argv[++i];
    else if (a == "--as-before") asBefore = true;
    else crowd = "?";
  }
  if (crowd != "bodies" && crowd != "heads" && crowd != "clerk") {
    std::fprintf(stderr, "usage: slow_bodies [--connections N] [--crowd bodies|heads|clerk] [--as-before]\n");
    return 2;
  }
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  char tmpl[] = "/tmp/crv-slow-bodies-XXXXXX";
  const std::string root = ::mkdtemp(tmpl);
  web::WebConfig config = crv::bench::serverIn(root);
  config.max_connections = std::max<std::size_t>(config.max_connections, static_cast<std::size_t>(connections) + 64);
  config.max_sessions_per_user = 64;
  config.authenticate = [](const std::string& user, const std::string& password) -> std::optional<web::UserInfo> {
    if (password != "pw") return std::nullopt;
    return web::UserInfo{user, nlohmann::json::object()};
  };
  config.run_session = [](web::SessionChannel& channel, const web::UserInfo&) {
    while (channel.receive()) {
    }
    return 0;
  };
  config.log = [](const std::string&) {};
  if (asBefore) {
    config.max_sign_in_bytes = config.max_request_bytes;
    config.max_body_bytes_held = 0;
    config.max_stranger_body_bytes_held = 0;
  }
  std::optional<web::WebServer> server;
  server.emplace(config);
  server->start();
  const int port = server->port();

  // The clerk's session (its bodies are the crowd) and another user's, before the crowd.
  const Signed clerk = signIn(port, "127.30.0.1", "CLK");
  const Signed other = signIn(port, "127.30.0.2", "KL");
  if (clerk.csrf.empty() || other.csrf.empty()) {
    std::fprintf(stderr, "cannot sign in\n");
    return 1;
  }
  if (crowd == "clerk") connections = std::min(connections, 2 * kClerkPerAddress);
  const std::size_t length = crowd == "clerk" ? config.max_request_bytes : config.max_sign_in_bytes;
  const std::string head =
      crowd == "clerk"
          ? "POST /api/action HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + clerk.headers() +
                "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n"
          : "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  const std::string body = crowd == "heads" ? std::string() : std::string(crowd == "clerk" ? 64 << 10 : length - 1, ' ');
  std::this_thread::sleep_for(200ms);
  const long beforeKb = crv::bench::statusKb("RssAnon:");
  crv::bench::RssSampler sampler;
  const auto t0 = Clock::now();
  std::vector<int> fds;
  fds.reserve(static_cast<std::size_t>(connections));
  for (int i = 0; i < connections; ++i) {
    const int per = crowd == "clerk" ? kClerkPerAddress : kPerAddress;
    const std::string from = "127.31." + std::to_string(i / per / 250) + "." + std::to_string(i / per % 250 + 1);
    fds.push_back(sendHeld(port, from, head, body));
  }
  // The server reads what the sockets still hold of what was sent: until the memory has not
  // grown for a second (two minutes at most: a sanitized build reads a gigabyte slowly).
  std::vector<long> rss;
  for (int round = 0; round < 1200; ++round) {
    std::this_thread::sleep_for(100ms);
    rss.push_back(crv::bench::statusKb("RssAnon:"));
    if (rss.size() > 10 && rss.back() - rss[rss.size() - 11] < 256) break;
  }
  const double sendS = std::chrono::duration<double>(Clock::now() - t0).count();
  // Beside the crowd: sign-ins from fresh addresses and another user's actions.
  std::vector<Answer> signIns, actions;
  for (int i = 0; i < 5; ++i) {
    signIns.push_back(exchange(port, "127.29.0." + std::to_string(i + 1),
                               jsonPost(port, "/api/login", R"({"user":"JB","password":"pw"})")));
    actions.push_back(exchange(port, "127.30.0.2", jsonPost(port, "/api/action", R"({"press":1})", other.headers())));
    std::this_thread::sleep_for(200ms);
  }
  int refused = 0, cut = 0, holding = 0, failed = 0;
  for (int fd : fds) {
    if (fd < 0) {
      ++failed;
      continue;
    }
    const int status = answeredOrClosed(fd);
    if (status == 503) ++refused;
    else if (status == -1) ++holding;
    else ++cut;
  }
  sampler.stop();
  const web::WebStats st = server->stats();
  std::printf("%s, crowd %s: %d connections, %s with Content-Length %zu%s\n",
              asBefore ? "as before (1 MiB for any request, no budget)" : "as now", crowd.c_str(), connections,
              crowd == "clerk" ? "each a signed-in session's action" : "each a sign-in's head", length,
              crowd == "heads" ? ", no body" : crowd == "clerk" ? " and 64 KiB of its body" : " and all of its body but a byte");
  std::printf("  held by the server %d, refused 503 %d, closed %d, not connected %d (%.1f s to send)\n", holding,
              refused, cut, failed, sendS);
  summary("a rightful sign-in from a fresh address", signIns);
  summary("another signed-in user's action", actions);
  std::printf("  bodies the server counts as held: %.1f MiB (before sign-in %.1f MiB)\n",
              static_cast<double>(st.body_bytes) / (1 << 20), static_cast<double>(st.stranger_body_bytes) / (1 << 20));
  std::printf("  resident memory (RssAnon) before %.1f MiB, peak %.1f MiB: %.1f MiB more\n",
              static_cast<double>(beforeKb) / 1024, static_cast<double>(sampler.peakAnonKb()) / 1024,
              static_cast<double>(sampler.peakAnonKb() - beforeKb) / 1024);
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  server.reset();
  std::filesystem::remove_all(root);
  return 0;
}
