// A crowd of addresses guessing a user's password, and the user signing in meanwhile: how long
// the right password takes, and how often it is let in. A tool to run by hand, not a test.
//
// It serves as `corvane serve` signs in (the web server with its password checker apart, two
// checks at once, the product's password hashes and their decoy for unknown names), with two
// users, ADM and KL. Each of --guessers loopback addresses (127.20.x.y) sends ADM one wrong
// password a second for --seconds; every --every seconds the right password of --who (ADM or KL)
// comes from --from: a new address each time ("new"), one address that signed in before the
// crowd came ("fixed"), a browser with the device cookie it got then ("device"), a new address
// after the name mistyped there (the last letter off by one) with the right password ("typo":
// the time is the right name's), or an office's address that three other users (JB, MR, TS)
// signed in from before the crowd came, one after a wrong password ("office": each try is
// another clerk's, C1, C2 …, new to the address; --who plays no part). The tries go
// on --after seconds past the crowd's end. Printed: each try (its second, status, time), then
// how many were let in, their median and longest times, the crowd's answers by status (401:
// a guess checked), and the load average before and after.
//
// --burst K: each guesser sends K wrong passwords at once each second. --new-per-second R:
// besides the crowd, R new addresses (127.22.x.y) a second each send ADM one wrong password
// (a crowd that never runs out of clean addresses). --names made-up: each of the crowd's wrong
// passwords comes under a new made-up three-letter name instead of ADM; --names mixed: every
// other one does, the rest guess ADM. --pace answered: each
// guesser sends its next K as soon as the last are answered (a tenth of a second later when one
// was refused), not once a second. --code A,B,…: the right sign-ins carry
// sign-in codes from `corvane user unlock`, one each in turn. --port P: sign in to a server
// already running on 127.0.0.1:P (`corvane serve`) instead of one of the tool's own; its ADM's
// and KL's passwords must be the tool's (Pass-word-2026, Karen-Liu-2026).
//
//   signin_crowd [--guessers 150] [--seconds 40] [--after 15] [--every 5] [--who ADM|KL]
//                [--from new|fixed|device|typo|office] [--burst 1] [--new-per-second 0]
//                [--names adm|made-up|mixed]
//                [--pace second|answered] [--code A,B] [--port P]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "platform/components/crypto/secrets.h"
#include "platform/web/server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace web = crv::web;

struct Answer {
  int status = 0;
  std::string text;
  double connect_ms = 0;  // of it, the connection's
};

// One sign-in on a connection of its own from the loopback address `from`.
Answer signIn(int port, const std::string& from, const std::string& user, const std::string& password,
              const std::string& cookie, std::chrono::milliseconds limit, const std::string& code = {}) {
  Answer out;
  const auto began = Clock::now();
  const int fd = crv::bench::connectFrom(from, port);
  if (fd < 0) return out;
  out.connect_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  nlohmann::json fields{{"user", user}, {"password", password}};
  if (!code.empty()) fields["code"] = code;
  const std::string body = fields.dump();
  const std::string request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n" + (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n" + body;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
    out.text = crv::bench::readAnswer(fd, Clock::now() + limit);
  ::close(fd);
  out.status = crv::bench::statusOf(out.text);
  return out;
}

std::string deviceCookieOf(const std::string& answer) {
  const std::size_t at = answer.find("Set-Cookie: crv_device_");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 12;
  return answer.substr(start, answer.find(';', start) - start);
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int guessers = std::stoi(option(argc, argv, "--guessers", "150"));
  const int seconds = std::stoi(option(argc, argv, "--seconds", "40"));
  const int after = std::stoi(option(argc, argv, "--after", "15"));
  const int every = std::max(1, std::stoi(option(argc, argv, "--every", "5")));
  const std::string who = option(argc, argv, "--who", "ADM");
  const std::string from = option(argc, argv, "--from", "new");
  const int burst = std::stoi(option(argc, argv, "--burst", "1"));
  const int newPerSecond = std::stoi(option(argc, argv, "--new-per-second", "0"));
  const int serverPort = std::stoi(option(argc, argv, "--port", "0"));
  const std::string names = option(argc, argv, "--names", "adm");
  const std::string pace = option(argc, argv, "--pace", "second");
  std::vector<std::string> codes;
  for (std::string rest = option(argc, argv, "--code", ""); !rest.empty();) {
    const std::size_t comma = rest.find(',');
    codes.push_back(rest.substr(0, comma));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  if (guessers < 0 || guessers > 60000 || seconds < 0 || seconds > 600 || after < 0 || after > 600 ||
      burst < 1 || burst > 64 || newPerSecond < 0 || newPerSecond > 50 || serverPort < 0 || serverPort > 65535 ||
      (who != "ADM" && who != "KL") ||
      (from != "new" && from != "fixed" && from != "device" && from != "typo" && from != "office") ||
      (names != "adm" && names != "made-up" && names != "mixed") || (pace != "second" && pace != "answered")) {
    std::fprintf(stderr, "usage: signin_crowd [--guessers N] [--seconds S] [--after S] [--every S] [--who ADM|KL] "
                         "[--from new|fixed|device|typo|office] [--burst K] [--new-per-second R] "
                         "[--names adm|made-up|mixed] "
                         "[--pace second|answered] [--code A,B] [--port P]\n");
    return 2;
  }
  std::map<std::string, std::string> passwords = {{"ADM", "Pass-word-2026"}, {"KL", "Karen-Liu-2026"},
                                                  {"JB", "Jo-Baker-2026"},    {"MR", "Mo-Reyes-2026"},
                                                  {"TS", "Tam-Shaw-2026"}};
  std::map<std::string, std::string> hashes;
  for (const auto& [user, password] : passwords) hashes[user] = crv::crypto::hashPassword(password);
  // The office's clerks, one for each try: all with one password, hashed once.
  const std::string clerkPassword = "Clerk-desk-2026";
  const std::string clerkHash = crv::crypto::hashPassword(clerkPassword);
  for (int c = 1; c <= 99; ++c) {
    passwords["C" + std::to_string(c)] = clerkPassword;
    hashes["C" + std::to_string(c)] = clerkHash;
  }
  const std::string officeAddress = "127.30.2.1";

  char tmpl[] = "/tmp/crv-signin-crowd-XXXXXX";
  const std::string root = ::mkdtemp(tmpl);
  web::WebConfig config = crv::bench::serverIn(root);
  config.check_passwords_apart = true;
  config.authenticate = [hashes](const std::string& user, const std::string& password) -> std::optional<web::UserInfo> {
    auto it = hashes.find(user);
    if (it == hashes.end()) {
      crv::crypto::verifyPassword(crv::crypto::decoyPasswordHash(), password);
      return std::nullopt;
    }
    if (!crv::crypto::verifyPassword(it->second, password)) return std::nullopt;
    return web::UserInfo{user, nlohmann::json::object()};
  };
  config.user_name_form = [](const std::string& name) { return !name.empty() && name.size() <= 3; };
  config.run_session = [](web::SessionChannel& channel, const web::UserInfo&) {
    while (channel.receive()) {
    }
    return 0;
  };
  std::atomic<long> logged{0};
  config.log = [&logged](const std::string&) { ++logged; };
  std::optional<web::WebServer> server;
  int port = serverPort;
  if (port == 0) {
    crv::crypto::sharePasswordChecks(config.max_password_checks);
    server.emplace(config);
    server->start();
    port = server->port();
  }

  // What the user's browser or address knows from before the crowd came.
  const auto alone = Clock::now();
  const Answer before = signIn(port, "127.30.1.1", who, passwords.at(who), "", 10s);
  const double aloneMs = std::chrono::duration<double, std::milli>(Clock::now() - alone).count();
  const std::string device = deviceCookieOf(before.text);
  std::printf("guessers %d for %d s, %s's right password every %d s from %s; alone before: %d in %.0f ms\n", guessers,
              seconds, from == "office" ? "a new clerk" : who.c_str(), every, from.c_str(), before.status, aloneMs);
  if (from == "office") {
    // Three users let in from the office's address, one of them after mistyping her password.
    int office[4] = {signIn(port, officeAddress, "JB", passwords.at("JB"), "", 10s).status,
                     signIn(port, officeAddress, "MR", "Mo-Reyes-2025", "", 10s).status,
                     signIn(port, officeAddress, "MR", passwords.at("MR"), "", 10s).status,
                     signIn(port, officeAddress, "TS", passwords.at("TS"), "", 10s).status};
    std::printf("office %s: JB %d, MR mistyped %d then %d, TS %d\n", officeAddress.c_str(), office[0], office[1],
                office[2], office[3]);
  }
  std::printf("load before: %s\n", loadAverage().c_str());

  std::mutex m;
  std::map<int, long> crowdAnswers;
  std::atomic<bool> stop{false};
  const auto start = Clock::now();
  // The name a guess comes under: ADM, or a new made-up one each time (never ADM or KL).
  const auto nameFor = [&names](std::mt19937& random) {
    if (names == "adm" || (names == "mixed" && random() % 2 == 0)) return std::string("ADM");
    std::uniform_int_distribution<int> letter('A', 'Z');
    for (;;) {
      std::string name{static_cast<char>(letter(random)), static_cast<char>(letter(random)), static_cast<char>(letter(random))};
      if (name != "ADM") return name;
    }
  };
  std::vector<std::thread> crowd;
  for (int i = 0; i < guessers; ++i)
    crowd.emplace_back([&, i] {
      const std::string address = "127.20." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
      const int rounds = pace == "second" ? seconds : 1000 * seconds;
      for (int round = 0; round < rounds && !stop && Clock::now() < start + std::chrono::seconds(seconds); ++round) {
        const auto next = start + std::chrono::seconds(round + 1);
        std::atomic<bool> refused{false};
        std::vector<std::thread> at;
        for (int k = 1; k < burst; ++k)
          at.emplace_back([&, k] {
            std::mt19937 random(static_cast<unsigned>((i * 64 + k) * 1000 + round));
            const Answer a = signIn(port, address, nameFor(random), "guess-" + std::to_string(round) + "-" + std::to_string(k), "", 20s);
            if (a.status != 401) refused = true;
            std::lock_guard lock(m);
            ++crowdAnswers[a.status];
          });
        std::mt19937 random(static_cast<unsigned>(i * 64 * 1000 + round));
        const Answer a = signIn(port, address, nameFor(random), "guess-" + std::to_string(round), "", 20s);
        if (a.status != 401) refused = true;
        {
          std::lock_guard lock(m);
          ++crowdAnswers[a.status];
        }
        for (auto& t : at) t.join();
        if (pace == "second") std::this_thread::sleep_until(next);
        else if (refused) std::this_thread::sleep_for(100ms);
      }
    });
  // New addresses, each guessing once.
  std::map<int, long> newAnswers;
  std::vector<std::thread> fresh;
  for (int r = 0; r < newPerSecond; ++r)
    fresh.emplace_back([&, r] {
      for (int round = 0; round < seconds && !stop; ++round) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(1000 * round + 1000 * r / newPerSecond));
        const int n = round * newPerSecond + r;
        const std::string address = "127.22." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
        const Answer a = signIn(port, address, "ADM", "new-guess-" + std::to_string(n), "", 20s);
        std::lock_guard lock(m);
        ++newAnswers[a.status];
      }
    });

  std::vector<double> accepted;
  int tries = 0;
  for (int t = every; t <= seconds + after; t += every) {
    std::this_thread::sleep_until(start + std::chrono::seconds(t));
    const std::string address = from == "new" || from == "typo"
                                    ? "127.31." + std::to_string(tries / 250) + "." + std::to_string(tries % 250 + 1)
                                : from == "office" ? officeAddress
                                                   : std::string("127.30.1.1");
    const std::string user = from == "office" ? "C" + std::to_string(tries % 99 + 1) : who;
    std::string typo;
    if (from == "typo") {
      std::string mistyped = who;
      mistyped.back() = static_cast<char>(mistyped.back() == 'Z' ? 'A' : mistyped.back() + 1);
      const auto t0 = Clock::now();
      const Answer wrong = signIn(port, address, mistyped, passwords.at(who), "", 30s);
      char said[64];
      std::snprintf(said, sizeof said, " (after %s: %d in %.0f ms)", mistyped.c_str(), wrong.status,
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      typo = said;
    }
    const auto t0 = Clock::now();
    const std::string code = codes.empty() ? std::string() : codes[static_cast<std::size_t>(tries) % codes.size()];
    const Answer a = signIn(port, address, user, passwords.at(user), from == "device" ? device : "", 30s, code);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ++tries;
    if (a.status == 200) accepted.push_back(ms);
    std::string why;
    if (a.status == 429) {
      const std::size_t at = a.text.find("\"error\":\"");
      if (at != std::string::npos) why = a.text.substr(at + 9, a.text.find('"', at + 9) - at - 9);
    }
    std::printf("  %3d s%s: %s %d in %.0f ms (connecting %.0f ms)%s %s\n", t, t > seconds ? " (crowd gone)" : "",
                user.c_str(), a.status, ms, a.connect_ms, typo.c_str(), why.c_str());
    std::fflush(stdout);
  }
  stop = true;
  for (auto& c : crowd) c.join();
  for (auto& f : fresh) f.join();
  std::sort(accepted.begin(), accepted.end());
  std::printf("accepted %zu of %d", accepted.size(), tries);
  if (!accepted.empty())
    std::printf(", median %.0f ms, longest %.0f ms", accepted[accepted.size() / 2], accepted.back());
  std::printf("\ncrowd's answers:");
  for (const auto& [status, n] : crowdAnswers) std::printf(" %d x%ld", status, n);
  if (newPerSecond > 0) {
    std::printf("\nnew addresses' answers:");
    for (const auto& [status, n] : newAnswers) std::printf(" %d x%ld", status, n);
  }
  std::printf("\nload after: %s\n", loadAverage().c_str());
  if (server) server->stop();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
