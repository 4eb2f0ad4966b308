// Any bytes as what a browser sends a session's worker: each line one message of the web
// protocol (actions on controls, dialog answers, resync, close), handed over a real channel to
// the real web driver, which runs a program as the application is built: a menu window (a
// menu bar and buttons) that starts the customer list on a thread of its own, as the menu
// starts its lists; the list (locator, filter boxes, insert, change, delete, select) calls its
// form (tabs, pictures, a look-up popup, required fields, a question on a bad limit); and a
// window of every other kind of control, one button of which asks a question and one asks for
// a file. The driver refuses what does not fit; nothing may crash it.
//
// Each input is a session of its own, started afresh and ended when the input is done, so no
// input pays for what the ones before it left behind, and the work an input can ask for is
// bounded: its first MaxLines lines of at most MaxLineBytes each are sent.
//
// CRV_PROTOCOL_FUZZ_TRACE=1 prints what the worker sends (type and window), to write seeds by.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/ui/tests/sample_procs.h"
#include "platform/ui/ui.h"
#include "platform/web/webdriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using namespace crv;
using namespace crv::ui;

void aWindow() {
  Str<20> name;
  Decimal amount;
  Long day = 0;
  Byte active = 0;
  Str<10> kind;
  Long count = 1;
  Str<8> choice;
  Window w("FUZZ", "Customer");
  w.at(0, 0, 300, 200);
  w.prompt("?Name:Prompt", "&Name:").at(4, 4);
  w.entry("?Name", name, "@s20").at(60, 4, 100, 10).upr();
  w.entry("?Amount", amount, "@n-12.2").at(60, 18, 60, 10);
  w.entry("?Day", day, "@d2").at(60, 32, 60, 10);
  w.check("?Active", "&Active", active).at(4, 46);
  w.option("?Kind", "Kind", kind).at(4, 60, 100, 30);
  w.radio("?Kind:Trade", "Trade", Value("Trade"));
  w.radio("?Kind:Cash", "Cash", Value("Cash"));
  w.combo("?Choice", choice, "One|Two|Three").at(120, 46, 60, 10);
  w.spin("?Count", count, "@n3", Value(1), Value(99)).at(120, 60, 40, 10);
  w.list("?List").from("Alpha|Beta|Gamma|Delta").at(200, 4, 90, 60);
  w.sheet("?Sheet").at(4, 100, 200, 60);
  w.tab("?Tab1", "General");
  w.tab("?Tab2", "More");
  w.button("?Ask", "&Ask").at(4, 170, 40, 14);
  w.button("?File", "&File").at(50, 170, 40, 14);
  w.button("?OK", "&OK").at(100, 170, 40, 14).def();
  w.button("?Close", "&Close").at(150, 170, 40, 14);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Ask")) {
      MESSAGE("Save " + name.clip() + "?", "Question", ICON::Question, "&Yes|&No|&Later", 2);
    } else if (f == w.feq("?File")) {
      std::string file;
      FILEDIALOG("Pick a file", file, "All|*.*", 0);
    } else if (f == w.feq("?Close")) {
      break;
    }
  }
}

constexpr std::size_t MaxLines = 64;
constexpr std::size_t MaxLineBytes = 4096;

// Lists the menu has started on threads of their own in this session.
std::atomic<int> listsStarted{0};

// The menu: the customer list runs on a thread of its own (START), the other window on the
// menu's thread, modal.
void aMenu() {
  Window w("FUZZ$MENU", "Fuzz Company");
  w.at(0, 0, 220, 60);
  Control& bar = w.menubar();
  w.within(bar, [&] {
    w.within(w.menu("?FileMenu", "&File"), [&] {
      w.item("?Menu:Customers", "&Customers");
      w.item("?Menu:Controls", "C&ontrols");
      w.separator();
      w.item("?Menu:Quit", "E&xit");
    });
  });
  w.button("?Customers", "&Customers").at(4, 6, 60, 16);
  w.button("?Controls", "C&ontrols").at(70, 6, 60, 16);
  w.button("?Quit", "&Quit").at(4, 30, 60, 16);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Quit") || f == w.feq("?Menu:Quit")) break;
    if (f == w.feq("?Customers") || f == w.feq("?Menu:Customers")) {
      ++listsStarted;
      START([] { sample::BrowseCustomers(); });
    }
    if (f == w.feq("?Controls") || f == w.feq("?Menu:Controls")) aWindow();
  }
}

bool tracing() {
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
    worker = std::thread([fd, options] {
      web::SessionChannel ch(fd);
      try {
        web::runUiSession(ch, aMenu, options);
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
  // Until the worker has said it carried out message `seq`, and each list the menu started
  // has opened its window on its thread, at most `wait`.
  void carriedOut(long long seq, std::chrono::milliseconds wait) {
    std::unique_lock lock(m);
    cv.wait_for(lock, wait, [&] {
      return ended || (idled >= seq && threads.size() >= 1 + static_cast<std::size_t>(listsStarted.load()));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sample::seed();  // the list's customers as every session finds them
  listsStarted = 0;
  Session s;
  s.start();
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
    alive = s.channel->send(m);
    if (!alive) break;
    if (number) s.carriedOut(*number, 500ms);
    else s.quiet(seen, 20ms, 3ms, 100ms);
  }
  // The whole state again: an answer proves the driver took everything before it.
  if (alive) {
    const std::uint64_t seen = s.waitsSoFar();
    if (s.channel->send(json{{"resync", true}})) s.settle(seen, 2s);
  }
  return 0;  // the session ends with s
}
