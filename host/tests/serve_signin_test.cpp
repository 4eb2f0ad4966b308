// `corvane serve` signing users in while many loopback addresses send it wrong passwords under
// made-up names: a new browser of a user still gets in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/tests/host_fixture.h"

namespace crv::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kAdmPassword = "Tide-Pool-7731";
constexpr const char* kClerkPassword = "Kelp-Forest-4410";

struct LoginAnswer {
  int status = 0;  // 0: no answer
  std::string error;
  std::chrono::milliseconds took{};
};

// One sign-in on a connection of its own from the loopback address `from` (127.0.0.0/8 is all
// this machine's), as a browser without cookies sends it; waits for the answer at most `limit`.
LoginAnswer loginFrom(int port, const std::string& from, const std::string& user, const std::string& password,
                      std::chrono::milliseconds limit) {
  LoginAnswer out;
  const auto began = Clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return out;
  const auto at = [](const std::string& address, int p) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(p));
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
  };
  const sockaddr_in own = at(from, 0), to = at("127.0.0.1", port);
  std::string text;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0 &&
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    const std::string body = nlohmann::json{{"user", user}, {"password", password}}.dump();
    const std::string request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      const auto until = began + limit;
      char buf[4096];
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;  // the server closes the connection after its answer
        text.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  out.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
  if (text.rfind("HTTP/1.1 ", 0) == 0 && text.size() >= 12) out.status = std::atoi(text.substr(9, 3).c_str());
  if (const std::size_t head = text.find("\r\n\r\n"); head != std::string::npos) {
    const auto body = nlohmann::json::parse(text.substr(head + 4), nullptr, false);
    if (body.is_object()) out.error = body.value("error", "");
  }
  return out;
}

// Forty-eight addresses each send four wrong passwords at a time, each under a new made-up
// three-letter name, as fast as they are answered (a refused one a tenth of a second later),
// so the sign-ins waiting their turn fill the server's line. Meanwhile ADM and KL, whom nobody
// guesses, sign in from new addresses, no cookie with them: each is let in, answered before
// its wait's limit, though the crowd keeps the line full all along.
TEST(ServeSignInFlood, ANewBrowserGetsInBesideACrowdSendingMadeUpNames) {
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kAdmPassword);
  ASSERT_FALSE(dir.empty());
  const auto clerk = testing::runCorvane({"user", "add", dir.string(), "KL", "--name", "Kim Lee", "--password-stdin"},
                                         std::string(kClerkPassword) + "\n");
  ASSERT_EQ(clerk.exitCode, 0) << clerk.err;
  testing::Server server(dir);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  const int port = std::atoi(server.url().substr(server.url().rfind(':') + 1).c_str());

  constexpr int kAddresses = 48, kAtOnce = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> busy{0}, checked{0};
  const auto crowdEnds = Clock::now() + 90s;  // in any case
  std::vector<std::thread> crowd;
  for (int a = 0; a < kAddresses; ++a)
    for (int k = 0; k < kAtOnce; ++k)
      crowd.emplace_back([&, a, k] {
        const std::string address = "127.0.3." + std::to_string(a + 1);
        std::mt19937 random(static_cast<unsigned>(a * kAtOnce + k + 1));
        std::uniform_int_distribution<int> letter('A', 'Z');
        for (int n = 0; n < 2000 && !stop && Clock::now() < crowdEnds; ++n) {
          std::string name;
          do name = {static_cast<char>(letter(random)), static_cast<char>(letter(random)), static_cast<char>(letter(random))};
          while (name == "ADM");
          const LoginAnswer got = loginFrom(port, address, name, "guess-" + std::to_string(n), 30s);
          if (got.status == 401) ++checked;
          if (got.status == 429 && got.error.find("busy with other sign-ins") != std::string::npos) ++busy;
          if (got.status != 401) std::this_thread::sleep_for(100ms);
        }
      });
  // The crowd has filled the line once it is told the server is busy.
  for (const auto until = Clock::now() + 20s; busy == 0 && Clock::now() < until;) std::this_thread::sleep_for(20ms);

  struct Probe {
    std::string user, password, from;
    LoginAnswer got;
  };
  std::vector<Probe> probes = {{"ADM", kAdmPassword, "127.0.4.1", {}},
                               {"KL", kClerkPassword, "127.0.4.2", {}},
                               {"ADM", kAdmPassword, "127.0.4.3", {}},
                               {"KL", kClerkPassword, "127.0.4.4", {}}};
  for (Probe& p : probes) {
    std::this_thread::sleep_for(500ms);
    // A sign-in waits its turn 15 s at most, then its check: an answer later than this is none.
    p.got = loginFrom(port, p.from, p.user, p.password, 45s);
  }
  const int busyDuringProbes = busy;
  stop = true;
  // Stopping the server answers the crowd's waiting sign-ins, so the crowd ends at once.
  EXPECT_EQ(server.stop(), 0);
  for (auto& t : crowd) t.join();

  EXPECT_GT(busyDuringProbes, 0) << "the crowd never filled the line";
  for (const Probe& p : probes)
    EXPECT_EQ(p.got.status, 200) << p.user << " from " << p.from << ": " << p.got.error << " after "
                                 << p.got.took.count() << " ms";
  EXPECT_GT(checked.load(), 0) << "the crowd's guesses are checked too";
}

}  // namespace
}  // namespace crv::host
