#pragma once
// The browser's side of one web protocol session for the fuzz targets that drive windows: the
// worker runs the session's program over one end of a socket pair, the harness sends each
// line of the input as a message on the other end and reads everything the worker sends, all
// the time, on a thread of its own.
//
// Each input is a session of its own, started afresh and ended when the input is done, so no
// input pays for what the ones before it left behind, and the work an input can ask for is
// bounded: its first MaxLines lines of at most MaxLineBytes each are sent.
//
// CRV_PROTOCOL_FUZZ_TRACE=1 prints what the worker sends (type and window), to write seeds by.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/web/webdriver.h"

namespace crv::fuzz {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::size_t MaxLines = 64;
constexpr std::size_t MaxLineBytes = 4096;

inline bool tracing() {
  static const bool on = [] {
    const char* t = std::getenv("CRV_PROTOCOL_FUZZ_TRACE");
    return t && *t && std::string_view(t) != "0";
  }();
  return on;
}

// The browser's side reads everything the worker sends, all the time, on a thread of its own:
// a harness that stopped reading while it wrote would fill both directions of the socket pair
// and leave both sides waiting in their sends.
struct Session {
  ~Session() { stop(); }
  int browser = -1;
  std::thread worker;
  std::thread reader;
  fs::path folder;
  std::unique_ptr<web::SessionChannel> channel;
  std::mutex m;
  std::condition_variable cv;
  std::uint64_t waits = 0;  // how often the worker said it is waiting for input again
  std::uint64_t received = 0;
  long long idled = 0;  // the highest "seq" the worker has said it carried out
  std::set<long long> threads;  // the threads that have opened a window
  bool ended = false;

  // `program` runs in the worker as the session's application, over the worker's end of the
  // channel; `windowThreads` says how many threads should have opened a window by now.
  std::function<void(web::SessionChannel&, const web::WebDriverOptions&)> program;
  std::function<std::size_t()> windowThreads = [] { return std::size_t{1}; };
  // Whether a message opens a window the next lines may speak to later than the worker says
  // it carried the message out (on a thread the program cannot count for windowThreads, or
  // once the rows are read): the line then waits for a window to open, at most 2 s.
  std::function<bool(const json&)> opensWindow;

  void start() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
    browser = sv[1];
    channel = std::make_unique<web::SessionChannel>(sv[1]);
    {
      std::lock_guard lock(m);
      waits = 0;
      ended = false;
    }
    char tmpl[] = "/tmp/crv-protocol-fuzz-XXXXXX";
    folder = ::mkdtemp(tmpl);
    web::WebDriverOptions options;
    options.session_folder = folder;
    const int fd = sv[0];
    worker = std::thread([fd, options, run = program] {
      web::SessionChannel ch(fd);
      try {
        run(ch, options);
      } catch (...) {
      }
    });
    reader = std::thread([this] {
      for (;;) {
        auto msg = channel->receive(100ms);
        std::lock_guard lock(m);
        if (!msg) {
          if (channel->closed()) {
            ended = true;
            cv.notify_all();
            return;
          }
          continue;
        }
        ++received;
        if (msg->value("type", "") == "open" && msg->contains("thread") && (*msg)["thread"].is_number_integer())
          threads.insert((*msg)["thread"].get<long long>());
        if (msg->contains("idle") && (*msg)["idle"].is_number_integer())
          idled = std::max(idled, (*msg)["idle"].get<long long>());
        cv.notify_all();
        if (tracing()) {
          const json w = msg->value("window", json());
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::steady_clock::now().time_since_epoch()).count() % 100000;
          const json d = msg->value("dialog", json());
          std::fprintf(stderr, "<- %5lld %s window %s%s%s%s\n", static_cast<long long>(ms),
                       msg->value("type", "?").c_str(), w.dump().c_str(), d.is_null() ? "" : " dialog ",
                       d.is_null() ? "" : d.dump().c_str(), msg->value("ready", false) ? " ready" : "");
        }
        if (msg->value("type", "") == "open" || msg->value("ready", false)) {
          ++waits;
          cv.notify_all();
        }
      }
    });
  }
  void stop() {
    if (browser < 0) return;
    ::shutdown(browser, SHUT_RDWR);
    browser = -1;
    if (worker.joinable()) worker.join();
    if (reader.joinable()) reader.join();
    channel.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::uint64_t receivedSoFar() {
    std::lock_guard lock(m);
    return received;
  }
  // Until the worker has answered since `seen` of its messages (at most `first`) and then said
  // nothing more for `gap` (at most `most` in all): a window a line opened, on whichever thread,
  // is there for the next line, and a line nothing answers costs only `first`.
  void quiet(std::uint64_t seen, std::chrono::milliseconds first, std::chrono::milliseconds gap,
             std::chrono::milliseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, first, [&] { return ended || received > seen; })) return;
    while (!ended && std::chrono::steady_clock::now() < end) {
      const std::uint64_t n = received;
      if (!cv.wait_for(lock, gap, [&] { return ended || received != n; })) return;
    }
  }
  // Until the worker has said it carried out message `seq`, and each thread the session
  // started has opened its window, at most `wait`.
  void carriedOut(long long seq, std::chrono::milliseconds wait) {
    std::unique_lock lock(m);
    cv.wait_for(lock, wait, [&] {
      return ended || (idled >= seq && threads.size() >= windowThreads());
    });
  }
  std::uint64_t waitsSoFar() {
    std::lock_guard lock(m);
    return waits;
  }
  // Until the worker has said it is waiting again since `seen` of those, at most `wait`.
  bool settle(std::uint64_t seen, std::chrono::milliseconds wait) {
    std::unique_lock lock(m);
    cv.wait_for(lock, wait, [&] { return ended || waits > seen; });
    return !ended;
  }
};

// Sends the input's lines to the started session `s` as the browser would, then asks for the
// whole state again.
inline void driveLines(Session& s, const std::uint8_t* data, std::size_t size) {
  bool alive = s.settle(0, 5s);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  long long seq = 0;
  for (std::size_t lines = 0; alive && !text.empty() && lines < MaxLines; ++lines) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.size() > MaxLineBytes) continue;
    json m = json::parse(line, nullptr, false);
    if (m.is_discarded()) continue;
    // Each message is numbered as the browser numbers them, higher than any before, so the
    // worker's word that it carried it out is awaited rather than guessed at; a number of
    // another type is the input's, sent as it is.
    std::optional<long long> number;
    if (m.is_object() && (!m.contains("seq") || m["seq"].is_number_integer())) {
      const long long given = m.contains("seq") ? m["seq"].get<long long>() : 0;
      seq = given > seq && given < std::numeric_limits<long long>::max() / 2 ? given : seq + 1;
      m["seq"] = seq;
      number = seq;
    }
    if (tracing()) std::fprintf(stderr, "-> %s\n", m.dump().c_str());
    const std::uint64_t seen = s.receivedSoFar();
    const std::uint64_t waited = s.waitsSoFar();
    alive = s.channel->send(m);
    if (!alive) break;
    if (number) s.carriedOut(*number, 500ms);
    else s.quiet(seen, 20ms, 3ms, 100ms);
    // A window the message opens is there for the next line.
    if (s.opensWindow && s.opensWindow(m)) s.settle(waited + 1, 2s);
  }
  // The whole state again: an answer proves the driver took everything before it.
  if (alive) {
    const std::uint64_t seen = s.waitsSoFar();
    if (s.channel->send(json{{"resync", true}})) s.settle(seen, 2s);
  }
}

}  // namespace crv::fuzz
