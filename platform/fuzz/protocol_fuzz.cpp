// Any bytes as what a browser sends a session's worker: each line one message of the web
// protocol (actions on controls, dialog answers, resync, close), handed over a real channel to
// the real web driver, which runs a real window (entries with pictures, a check, an option
// group, a drop list, a spin box, a list, a sheet, buttons, one of which asks a question and
// one of which asks for a file). The driver refuses what does not fit; nothing may crash it.
// A window the input closes is opened again; a session the input ends is started again.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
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
        web::runUiSession(ch, [] {
          for (int i = 0; i < 100000; ++i) aWindow();
        }, options);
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

Session& session() {
  static Session s;
  if (s.browser < 0) {
    s.start();
    s.settle(0, 5s);
    // The session ends before the statics its window made go, as a worker's ends before it
    // exits (registered once those statics are made).
    static const bool stopsAtExit = std::atexit([] { session().stop(); }) == 0;
    (void)stopsAtExit;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Session& s = session();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool alive = true;
  while (alive && !text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    json m = json::parse(line, nullptr, false);
    if (m.is_discarded()) continue;
    alive = s.channel->send(m);
  }
  // The whole state again: an answer proves the driver took everything before it.
  if (alive) {
    const std::uint64_t seen = s.waitsSoFar();
    alive = s.channel->send(json{{"resync", true}}) && s.settle(seen, 2s);
  }
  if (!alive) {
    s.stop();
    s.start();
    s.settle(0, 5s);
  }
  return 0;
}
