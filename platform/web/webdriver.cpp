// The web driver: a session's windows drawn by the browser, its actions read back.
#include "platform/web/webdriver.h"

#include <sodium.h>
#include <stdio.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/runtime/threads.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/json.h"
#include "platform/ui/unattended.h"
#include "platform/ui/window.h"

namespace crv::web {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using crv::ui::Color;
using crv::ui::FontChoice;
using crv::ui::Halted;
using crv::ui::UserAction;
using crv::ui::Window;

namespace {

// A browser's message names a flag only as true or false: any other value (a number, a text)
// is no flag, never a reason for the reader to fail.
bool flag(const nlohmann::json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_boolean() && it->get<bool>();
}

// Names of the session's file folders: short, since a download's whole path must fit the
// program's 260-character path fields; they are no secret (the server serves them only to
// the session's own cookie).
std::string newToken() {
  static const int ready = sodium_init();
  (void)ready;
  unsigned char raw[8];
  randombytes_buf(raw, sizeof raw);
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return std::string(hex, sizeof raw * 2);
}

bool isToken(const std::string& s) {
  if (s.size() != 16) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The same rule the server applies to the names it serves.
bool isSafeFileName(const std::string& s) {
  if (s.empty() || s.size() > 255 || s[0] == '.' || s == "~") return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// A name typed by the user or taken from a path made into one safe file name: the part
// after the last separator, without control characters, never hidden; "" when nothing
// usable is left.
std::string safeName(std::string_view raw) {
  const auto cut = raw.find_last_of("/\\");
  if (cut != std::string_view::npos) raw.remove_prefix(cut + 1);
  std::string out;
  for (unsigned char c : raw) {
    if (c < 0x20 || c == 0x7f) continue;
    out += c == ':' ? '_' : static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  const auto b = out.find_first_not_of(' ');
  out.erase(0, b == std::string::npos ? out.size() : b);
  if (!out.empty() && out[0] == '.') out.insert(out.begin(), '_');
  if (out == "~") out = "_";
  if (out.size() > 200) {
    std::size_t n = 200;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;  // whole characters only
    out.resize(n);
  }
  return out;
}

std::string urlSegment(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
        c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool isImageFile(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp" || ext == ".ico";
}

std::vector<std::string> printers() {
  std::vector<std::string> out;
  FILE* p = ::popen("lpstat -e 2>/dev/null", "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p) && out.size() < 200) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    if (!s.empty()) out.push_back(s);
  }
  ::pclose(p);
  return out;
}

// A value's compact text; text that is not valid UTF-8 is replaced, as the channel does.
std::string jsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// ---- the session shared by every thread's driver ----------------------------------------

struct WebDriver::State {
  explicit State(int channel) {
    watch = ::epoll_create1(EPOLL_CLOEXEC);
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake;
    if (watch < 0 || wake < 0 || ::epoll_ctl(watch, EPOLL_CTL_ADD, wake, &e) != 0 || !watchChannel(channel)) {
      close();
      throw std::runtime_error("a session cannot wait for its browser (epoll failed)");
    }
  }
  ~State() { close(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The thread's own watch on the session's channel and on its wake-up (see WebSession::await).
  int watch = -1;
  int wake = -1;
  // The thread looks again (it need not be waiting).
  void poke() const {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
  }
  // To the back of the line of threads the channel wakes.
  void stepBack(int channel) {
    ::epoll_ctl(watch, EPOLL_CTL_DEL, channel, nullptr);
    watching = watchChannel(channel);
  }
  // Whether the watch holds the channel, putting it back if stepping back could not.
  bool watches(int channel) {
    if (!watching) watching = watchChannel(channel);
    return watching;
  }

  // Guarded by the session's mutex.
  std::deque<json> inbox;
  bool woken = false;

  // The owning thread's own.
  struct Win {
    int id = 0;
    bool sent = false;
    bool full = false;  // send it whole at the next flush
    Clock::time_point lastTick{};
    std::map<int, std::string> shown;  // feq → the control's JSON as last sent
    struct Image {
      std::string key;  // path, size and time of the file copied
      std::string token;
      std::string src;
    };
    std::map<int, Image> images;
    nlohmann::json refusal;  // an entry refused since the last flush
  };
  std::map<const Window*, Win> wins;
  std::set<const Window*> askedToClose;
  json pendingDialog;
  bool acted = false;
  long long done = 0;  // the browser's "seq" of the last action carried out
  long long seen = 0;    // the "seq" of the last message taken off the inbox, whatever it was
  long long idled = 0;   // the "seq" the server was last told this thread is done with

  void took(const json& item) {
    if (item.contains("seq") && item["seq"].is_number_integer()) done = std::max(done, item["seq"].get<long long>());
  }
  void saw(const json& item) {
    if (item.contains("seq") && item["seq"].is_number_integer()) seen = std::max(seen, item["seq"].get<long long>());
  }

 private:
  bool watchChannel(int channel) {
    epoll_event e{};
    e.events = EPOLLIN | EPOLLEXCLUSIVE;
    e.data.fd = channel;
    return ::epoll_ctl(watch, EPOLL_CTL_ADD, channel, &e) == 0;
  }
  bool watching = true;
  void close() {
    if (watch >= 0) ::close(watch);
    if (wake >= 0) ::close(wake);
  }
};

class WebSession {
 public:
  WebSession(SessionChannel& channel, WebDriverOptions options) : ch_(channel), opt_(std::move(options)) {
    if (opt_.session_folder.empty()) {
      // A private folder when the server gave none (tests, a program run on its own).
      std::error_code ec;
      fs::path dir = fs::temp_directory_path(ec) / ("crv-session-" + newToken().substr(0, 24));
      if (fs::create_directory(dir, ec)) {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        ownFolder_ = true;
        opt_.session_folder = dir;
      }
    }
    std::error_code ec;
    for (const char* sub : {"upload", "download", "image"}) fs::create_directories(opt_.session_folder / sub, ec);
  }
  ~WebSession() {
    if (ownFolder_) {
      std::error_code ec;
      fs::remove_all(opt_.session_folder, ec);
    }
  }

  bool send(const json& message) { return sendText(jsonText(message)); }
  // Sends text, after the message held back if there is one, in the same write.
  bool sendText(std::string_view text) {
    std::lock_guard lock(heldMutex_);
    const bool ok = held_.empty() ? ch_.sendText(text) : ch_.sendTexts(held_, text);
    held_.clear();
    return sent(ok);
  }
  // Holds text back until the next message of any thread, which goes in the same write: a
  // window's update and the idle message after it reach the server together, and it wakes
  // once for both.
  void hold(std::string text) {
    std::lock_guard lock(heldMutex_);
    if (!held_.empty()) sent(ch_.sendText(held_));
    held_ = std::move(text);
  }
  // Sends what is held back, if anything: nothing follows it now.
  void release() {
    std::lock_guard lock(heldMutex_);
    if (!held_.empty()) sent(ch_.sendText(held_));
    held_.clear();
  }

  int channel() const { return ch_.fd(); }
  const fs::path& folder() const { return opt_.session_folder; }
  const WebDriverOptions& options() const { return opt_; }

  // A fresh folder in one of the session's areas; empty path when it cannot be made.
  std::pair<std::string, fs::path> newFolder(const char* area) {
    const std::string token = newToken();
    fs::path dir = opt_.session_folder / area / token;
    std::error_code ec;
    if (!fs::create_directories(dir, ec) || ec) return {};
    return {token, dir};
  }

  // A file the browser uploaded, named "F/N"; empty when it names nothing there.
  fs::path uploaded(const std::string& ref) const {
    const auto slash = ref.find('/');
    if (slash == std::string::npos) return {};
    const std::string token = ref.substr(0, slash), name = ref.substr(slash + 1);
    if (!isToken(token) || !isSafeFileName(name)) return {};
    fs::path p = opt_.session_folder / "upload" / token / name;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec))) return {};
    return p;
  }
  fs::path uploadFolder(const std::string& token) const {
    if (!isToken(token)) return {};
    fs::path p = opt_.session_folder / "upload" / token;
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec)) ? p : fs::path();
  }

  void watchDownloads(const std::string& token, const fs::path& dir) {
    std::lock_guard lock(downloadsMutex_);
    downloads_.push_back(Download{token, dir, {}});
  }

  // Files the program has written into download folders since they were last offered.
  void offerDownloads() {
    std::vector<json> offers;
    {
      std::lock_guard lock(downloadsMutex_);
      for (Download& d : downloads_) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(d.dir, ec)) {
          if (!fs::is_regular_file(e.symlink_status(ec))) continue;
          const std::string name = e.path().filename().string();
          if (!isSafeFileName(name)) continue;
          const auto size = fs::file_size(e.path(), ec);
          const auto time = fs::last_write_time(e.path(), ec);
          if (ec) continue;
          auto& seen = d.offered[name];
          if (seen.first == size && seen.second == time) continue;
          seen = {size, time};
          offers.push_back({{"type", "download"},
                            {"url", "/api/download/" + d.token + "/" + urlSegment(name)},
                            {"name", name},
                            {"size", size}});
        }
      }
    }
    for (const auto& o : offers) send(o);
  }

  // Under m: waits until ready() holds for the thread whose driver state is `me`, or until
  // `until` when given. There is no reader thread: a waiting thread itself reads the
  // browser's messages off the channel and hands each to the thread it is for, so an action
  // wakes its window's thread straight from the channel. Each thread waits on the channel
  // through a watch of its own that the kernel wakes alone (EPOLLEXCLUSIVE), the first in
  // line that is waiting at that moment: a thread busy with its window is not waiting, so
  // the next message wakes another, and nothing has to be handed over as a thread starts or
  // ends its work. A thread that read messages only for others steps to the back of the
  // line, so the thread the user works with is the one the next action wakes.
  template <class Ready>
  void await(std::unique_lock<std::mutex>& lock, WebDriver::State* me, Ready ready, const Clock::time_point* until) {
    while (!ready()) {
      int wait_ms = -1;
      if (until) {
        const auto now = Clock::now();
        if (now >= *until) break;
        wait_ms = static_cast<int>(
            std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(*until - now).count(), 1 << 30));
      }
      const bool listen = !closed;
      lock.unlock();
      bool channel = false, poked = false;
      if (listen && me->watches(ch_.fd())) {
        epoll_event ev[2];
        const int n = ::epoll_wait(me->watch, ev, 2, wait_ms);
        for (int i = 0; i < n; ++i) (ev[i].data.fd == me->wake ? poked : channel) = true;
      } else {
        // A closed channel would be readable for ever; one the watch could not take back is
        // watched here, woken with every other thread waiting on it.
        pollfd p[2] = {{me->wake, POLLIN, 0}, {listen ? ch_.fd() : -1, POLLIN, 0}};
        if (::poll(p, 2, wait_ms) > 0) {
          poked = p[0].revents != 0;
          channel = p[1].revents != 0;
        }
      }
      if (poked) {
        std::uint64_t count;
        [[maybe_unused]] auto got = ::read(me->wake, &count, sizeof count);
      }
      if (channel) pump(me);
      lock.lock();
    }
  }

  // Under m: every waiting thread looks again.
  void notify() {
    for (WebDriver::State* d : drivers) d->poke();
  }

  // ---- guarded by m
  std::mutex m;
  std::set<WebDriver::State*> drivers;
  std::map<int, WebDriver::State*> windows;  // window id → its thread's driver
  std::map<int, WebDriver::State*> dialogs;  // dialog id → the driver waiting for it
  int nextId = 1;
  bool closed = false;   // the channel has gone: nobody is there to answer
  bool halting = false;  // HALT: every thread unwinds at once
  bool ending = false;   // the program returned: the other threads' windows close
  bool gone = false;     // with ending: the page has gone, nobody answers what the windows ask

 private:
  struct Download {
    std::string token;
    fs::path dir;
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> offered;
  };

  bool sent(bool ok) {
    if (ok) return true;
    std::lock_guard lock(m);
    closed = true;
    notify();
    return false;
  }

  // Takes every message that has come off the channel, in order, and hands each to the
  // thread it is for. Reading and handing out go together under readMutex_, so two threads
  // woken one after the other cannot hand messages out of order.
  void pump(WebDriver::State* me) {
    std::lock_guard reading(readMutex_);
    bool mine = false, others = false;
    // One read of the socket: what comes after it wakes a waiting thread again.
    for (bool read = true; auto msg = ch_.receiveNow(read); read = false) {
      if (!msg->is_object()) continue;
      WebDriver::State* to = nullptr;
      if (handOut(*msg, me, to)) {
        (to == me || to == nullptr ? mine : others) = true;  // null: every thread's
      } else if (msg->contains("seq") && (*msg)["seq"].is_number_integer()) {
        sendText(idleText((*msg)["seq"].get<long long>()));  // nobody takes it: it is done with here
      }
    }
    if (ch_.closed()) {
      std::lock_guard lock(m);
      closed = true;
      notify();
    } else if (others && !mine) {
      me->stepBack(ch_.fd());
    }
  }

  // Gives the message to the thread it is for (moved into its inbox) and wakes that thread
  // unless it is `me`; `to` says which, null when every thread was given it. False when no
  // thread takes it, the message left as it was.
  bool handOut(json& msg, WebDriver::State* me, WebDriver::State*& to) {
    std::lock_guard lock(m);
    to = nullptr;
    if (flag(msg, "resync")) {
      if (drivers.empty()) return false;
      json resync = {{"resync", true}};
      if (msg.contains("seq")) resync["seq"] = msg["seq"];
      for (auto* d : drivers) d->inbox.push_back(resync);
      notify();
    } else if (flag(msg, "close")) {
      // Sign-out, or the page has gone: every window closes as the program's Exit closes it.
      // A page that has gone answers nothing: the windows close without asking.
      ending = true;
      if (flag(msg, "gone")) gone = true;
      notify();
    } else {
      std::map<int, WebDriver::State*>* ids = nullptr;
      const char* key = nullptr;
      if (msg.contains("dialog") && msg["dialog"].is_number_integer()) {
        ids = &dialogs;
        key = "dialog";
      } else if (msg.contains("window") && msg["window"].is_number_integer()) {
        ids = &windows;
        key = "window";
      } else {
        return false;
      }
      auto it = ids->find(msg[key].get<int>());
      if (it == ids->end()) return false;
      to = it->second;
      to->inbox.push_back(std::move(msg));
      if (to != me) to->poke();
    }
    return true;
  }

  SessionChannel& ch_;
  WebDriverOptions opt_;
  bool ownFolder_ = false;
  std::mutex readMutex_;  // see pump()
  std::mutex heldMutex_;
  std::string held_;  // guarded by heldMutex_: see hold()

  std::mutex downloadsMutex_;
  std::vector<Download> downloads_;
};

fs::path sessionFolder(const UserInfo& user) {
  if (user.details.is_object() && user.details.contains("session_folder") && user.details["session_folder"].is_string())
    return fs::path(user.details["session_folder"].get<std::string>());
  return {};
}

// ---- one thread's driver ------------------------------------------------------------------

namespace {

struct Flusher {
  WebSession& s;
  WebDriver::State& st;

  WebDriver::State::Win& win(const Window& w) {
    auto it = st.wins.find(&w);
    if (it != st.wins.end()) return it->second;
    WebDriver::State::Win n;
    {
      std::lock_guard lock(s.m);
      n.id = s.nextId++;
      s.windows[n.id] = &st;
    }
    return st.wins.emplace(&w, std::move(n)).first->second;
  }

  // An image control's file goes to the browser as a copy in the session's image area.
  void image(WebDriver::State::Win& win, const crv::ui::Control& c, std::string& text) {
    if (c.kind() != crv::ui::CtlKind::Image) return;
    json control = json::parse(text);
    image(win, control);
    text = jsonText(control);
  }
  void image(WebDriver::State::Win& win, json& control) {
    if (control.value("kind", "") != "Image") return;
    const int feq = control.value("feq", 0);
    const std::string file = control.value("text", "");
    std::error_code ec;
    fs::path path = file.empty() || file[0] == '~' ? fs::path() : fs::absolute(fs::path(file), ec);
    std::string key;
    if (!path.empty() && isImageFile(path) && fs::is_regular_file(path, ec)) {
      const auto size = fs::file_size(path, ec);
      const auto time = fs::last_write_time(path, ec).time_since_epoch().count();
      if (!ec && size <= s.options().max_image_bytes)
        key = path.string() + "|" + std::to_string(size) + "|" + std::to_string(time);
    }
    auto& img = win.images[feq];
    if (img.key != key) {
      if (!img.token.empty()) fs::remove_all(s.folder() / "image" / img.token, ec);
      img = {};
      if (!key.empty()) {
        auto [token, dir] = s.newFolder("image");
        const std::string name = safeName(path.filename().string());
        if (!token.empty() && !name.empty() && fs::copy_file(path, dir / name, ec) && !ec) {
          img.key = key;
          img.token = token;
          img.src = "/api/image/" + token + "/" + urlSegment(name);
        } else if (!token.empty()) {
          fs::remove_all(dir, ec);
        }
      }
    }
    if (!img.src.empty()) control["src"] = img.src;
  }

  void dropImages(WebDriver::State::Win& win) {
    std::error_code ec;
    for (auto& [feq, img] : win.images)
      if (!img.token.empty()) fs::remove_all(s.folder() / "image" / img.token, ec);
    win.images.clear();
  }

  void sendWhole(const Window& w, WebDriver::State::Win& win, bool ready) {
    const_cast<Window&>(w).takeChanges();  // the whole window says it all
    win.shown.clear();
    const std::string form = crv::ui::wire::windowText(w, [&](const crv::ui::Control& c, std::string& text) {
      image(win, c, text);
      win.shown[c.feq()] = text;
    });
    // Members by name, as everything else the driver sends.
    std::string msg = "{";
    if (st.done) {
      msg += R"("done":)";
      msg += std::to_string(st.done);
      msg += ',';
    }
    msg += R"("form":)";
    msg += form;
    if (ready) msg += R"(,"ready":true)";
    if (!win.refusal.is_null()) {
      msg += R"(,"refused":)";
      msg += jsonText(std::exchange(win.refusal, nullptr));
    }
    msg += R"(,"thread":)";
    msg += std::to_string(THREAD());
    msg += R"(,"type":"open","window":)";
    msg += std::to_string(win.id);
    msg += '}';
    if (win.lastTick == Clock::time_point{}) win.lastTick = Clock::now();
    win.sent = true;
    win.full = false;
    s.sendText(msg);
  }

  // What changed in each of this thread's windows goes to the browser; `top` (when given)
  // now waits for input.
  void flush(const Window* top) {
    for (Window* w : crv::ui::openWindows()) {
      auto& wn = win(*w);
      const bool ready = w == top;
      if (!wn.sent || wn.full) {
        sendWhole(*w, wn, ready);
        continue;
      }
      crv::ui::wire::ChangedControls changed = crv::ui::wire::changedControls(*w, w->takeChanges(), true);
      // Only controls that differ from what the browser has go, their text written once.
      std::string msg = R"({"type":"update","window":)";
      msg += std::to_string(wn.id);
      msg += R"(,"changes":{)";
      bool controls = false;
      for (auto& [feq, text] : changed.controls) {
        if (const crv::ui::Control* c = w->find(feq)) image(wn, *c, text);
        auto& shown = wn.shown[feq];
        if (shown != text) {
          msg += controls ? "," : R"("controls":[)";
          msg += text;
          controls = true;
          shown.swap(text);
        }
      }
      if (controls) msg += ']';
      for (int feq : changed.destroyed) wn.shown.erase(feq);
      if (changed.rest.empty() && !controls && !(ready && st.acted) && wn.refusal.is_null()) continue;
      if (!changed.rest.empty()) {
        if (controls) msg += ',';
        msg += changed.rest;
      }
      msg += '}';
      if (ready) msg += R"(,"ready":true)";
      if (st.done) {
        msg += R"(,"done":)";
        msg += std::to_string(st.done);
      }
      if (!wn.refusal.is_null()) {
        msg += R"(,"refused":)";
        msg += jsonText(std::exchange(wn.refusal, nullptr));
      }
      msg += '}';
      if (ready)
        s.hold(std::move(msg));  // the idle message follows at once
      else
        s.sendText(msg);
    }
    if (top) st.acted = false;
    s.offerDownloads();
  }

  // The thread waits for the browser again: the server hears which of the browser's
  // messages it has carried out, so it can answer them.
  void idle() {
    if (st.seen <= st.idled) {
      s.release();
      return;
    }
    st.idled = st.seen;
    s.sendText(idleText(st.seen));
  }

  int topId() {
    const Window* top = crv::ui::topWindowOrNull();
    if (!top) return 0;
    auto it = st.wins.find(top);
    return it == st.wins.end() ? 0 : it->second.id;
  }

  void resync(const Window* top) {
    for (auto& [w, wn] : st.wins) wn.full = true;
    flush(top);
  }

  // Sends a dialog and waits for its answer. The browser shows it modal, so actions that
  // still come for windows meanwhile are stale and dropped.
  json ask(json request) {
    flush(nullptr);
    int id;
    {
      std::lock_guard lock(s.m);
      id = s.nextId++;
      s.dialogs[id] = &st;
    }
    request["dialog"] = id;
    request["window"] = topId();
    st.pendingDialog = request;
    s.send(request);
    for (;;) {
      idle();
      std::unique_lock lock(s.m);
      s.await(lock, &st, [&] { return s.closed || s.halting || s.gone || !st.inbox.empty(); }, nullptr);
      if (s.closed || s.halting) {
        s.dialogs.erase(id);
        st.pendingDialog = nullptr;
        throw Halted{0, {}};
      }
      if (s.gone) {
        // The page went while the question was on it: nobody answers, so it is cancelled
        // (a message box takes its default button) and the windows go on closing.
        s.dialogs.erase(id);
        st.pendingDialog = nullptr;
        return json{{"cancel", true}};
      }
      json item = std::move(st.inbox.front());
      st.inbox.pop_front();
      st.saw(item);
      if (item.contains("dialog") && item["dialog"] == id) {
        st.took(item);
        s.dialogs.erase(id);
        st.pendingDialog = nullptr;
        return item;
      }
      lock.unlock();
      if (flag(item, "resync")) {
        resync(nullptr);
        s.send(st.pendingDialog);
      }
    }
  }
};

}  // namespace

WebDriver::WebDriver(std::shared_ptr<WebSession> session)
    : session_(std::move(session)), st_(std::make_unique<State>(session_->channel())) {
  std::lock_guard lock(session_->m);
  session_->drivers.insert(st_.get());
}

WebDriver::~WebDriver() {
  // A thread of its own (a print the menu started) may end having written a file into a
  // download folder since its last flush; no other thread flushes until the user acts again,
  // so what it wrote is offered now.
  try {
    session_->offerDownloads();
  } catch (...) {
  }
  std::lock_guard lock(session_->m);
  session_->drivers.erase(st_.get());
  for (auto it = session_->windows.begin(); it != session_->windows.end();)
    it = it->second == st_.get() ? session_->windows.erase(it) : std::next(it);
  for (auto it = session_->dialogs.begin(); it != session_->dialogs.end();)
    it = it->second == st_.get() ? session_->dialogs.erase(it) : std::next(it);
}

UserAction WebDriver::nextAction(Window& top) {
  WebSession& s = *session_;
  Flusher f{s, *st_};
  f.flush(&top);
  for (;;) {
    auto& wn = f.win(top);
    f.idle();
    std::unique_lock lock(s.m);
    const auto period = std::chrono::milliseconds(top.timer() > 0 ? top.timer() * 10 : 0);
    const auto due = wn.lastTick + period;
    auto ready = [&] { return s.closed || s.halting || s.ending || st_->woken || !st_->inbox.empty(); };
    s.await(lock, st_.get(), ready, period.count() > 0 ? &due : nullptr);
    if (s.closed || s.halting) throw Halted{0, {}};
    if (s.ending) {
      // The program has ended: each window still open here is asked to close once; one
      // that stays open is unwound.
      if (s.gone) crv::ui::setUnattended(true);
      lock.unlock();
      if (!st_->askedToClose.insert(&top).second) throw Halted{0, {}};
      return UserAction::simple(UserAction::Kind::Close);
    }
    if (st_->woken) {
      st_->woken = false;
      return UserAction{};
    }
    if (st_->inbox.empty()) {
      if (period.count() > 0 && Clock::now() >= due) {
        wn.lastTick = Clock::now();
        return UserAction::simple(UserAction::Kind::Timer);
      }
      continue;
    }
    json item = std::move(st_->inbox.front());
    st_->inbox.pop_front();
    lock.unlock();
    st_->saw(item);
    if (flag(item, "resync")) {
      f.resync(&top);
      continue;
    }
    st_->took(item);
    if (!item.contains("window") || item["window"] != wn.id) continue;  // stale: a dialog's, a lower window's
    if (crv::ui::wire::caretReport(item, top)) continue;                // kept for the field; nothing to redraw
    UserAction a = crv::ui::wire::action(item, top);
    // Keys typed ahead of the program's answer go after what the field holds now that the
    // actions before them are done.
    if (a.kind == UserAction::Kind::Type && flag(item, "append"))
      if (const crv::ui::Control* c = top.find(a.feq)) a.text = c->contents() + a.text;
    if (a.kind == UserAction::Kind::None) {
      // Nothing the window can do: the browser gets the window as it really is.
      wn.full = true;
      f.flush(&top);
      continue;
    }
    if (a.kind == UserAction::Kind::DropFiles) {
      // Only files the browser uploaded into this session, whatever names it sends.
      bool ok = !a.files.empty();
      for (auto& file : a.files) {
        fs::path p = s.uploaded(file);
        ok = ok && !p.empty();
        file = p.string();
      }
      if (!ok) {
        wn.full = true;
        f.flush(&top);
        continue;
      }
    }
    // The browser shows the text it sent; should the program end the action with the text
    // the browser had before (a scan field cleared after each look-up), that still has to go.
    if (a.kind == UserAction::Kind::Type) wn.shown.erase(a.feq);
    st_->acted = true;
    return a;
  }
}

int WebDriver::message(const crv::ui::MessageRequest& box) {
  // Nobody is there to read it: the box answers its default button unseen.
  if (crv::ui::unattended()) return box.defaultButton;
  Flusher f{*session_, *st_};
  json answer = f.ask({{"type", "message"}, {"box", crv::ui::wire::message(box)}});
  const int n = answer.contains("answer") && answer["answer"].is_number_integer() ? answer["answer"].get<int>() : 0;
  if (n == 0 && box.escapeLeaves) return 0;
  return n >= 1 && n <= static_cast<int>(box.buttons.size()) ? n : box.defaultButton;
}

int WebDriver::popup(const crv::ui::PopupRequest& menu) {
  Flusher f{*session_, *st_};
  json answer = f.ask({{"type", "popup"}, {"menu", crv::ui::wire::popup(menu)}});
  return answer.contains("answer") && answer["answer"].is_number_integer() ? answer["answer"].get<int>() : 0;
}

std::optional<std::string> WebDriver::fileDialog(const crv::ui::FileRequest& r) {
  WebSession& s = *session_;
  Flusher f{s, *st_};
  json request = crv::ui::wire::fileDialog(r);
  if (r.save()) request["suggested"] = safeName(r.current);
  json answer = f.ask({{"type", "file"}, {"request", std::move(request)}});
  if (flag(answer, "cancel")) return std::nullopt;
  auto text = [&](const char* key) {
    return answer.contains(key) && answer[key].is_string() ? answer[key].get<std::string>() : std::string();
  };
  if (r.folder()) {
    if (flag(answer, "newFolder") || r.save()) {
      // A folder the program writes into; what it leaves there is offered for download.
      auto [token, dir] = s.newFolder("download");
      if (token.empty()) return std::nullopt;
      s.watchDownloads(token, dir);
      return dir.string();
    }
    fs::path dir = s.uploadFolder(text("folder"));
    if (dir.empty()) return std::nullopt;
    return dir.string();
  }
  if (r.save()) {
    const std::string name = safeName(text("name"));
    if (name.empty()) return std::nullopt;
    auto [token, dir] = s.newFolder("download");
    if (token.empty()) return std::nullopt;
    s.watchDownloads(token, dir);
    return (dir / name).string();
  }
  std::vector<fs::path> files;
  if (answer.contains("files") && answer["files"].is_array()) {
    for (const auto& ref : answer["files"]) {
      if (!ref.is_string()) return std::nullopt;
      fs::path p = s.uploaded(ref.get<std::string>());
      if (p.empty()) return std::nullopt;
      files.push_back(p);
    }
  }
  if (files.empty()) return std::nullopt;
  if (r.multi() && files.size() > 1) {
    // "folder|name|name": one dialog's files share their upload folder.
    std::string out = files[0].parent_path().string();
    for (const auto& p : files) {
      if (p.parent_path() != files[0].parent_path()) return std::nullopt;
      out += "|" + p.filename().string();
    }
    return out;
  }
  return files[0].string();
}

std::optional<Color> WebDriver::colorDialog(std::string_view title, Color current) {
  Flusher f{*session_, *st_};
  json answer = f.ask({{"type", "color"}, {"title", title}, {"current", current}});
  if (flag(answer, "cancel") || !answer.contains("color") || !answer["color"].is_number_integer())
    return std::nullopt;
  const long long c = answer["color"].get<long long>();
  if (c < 0 || c > 0xFFFFFF) return std::nullopt;
  return static_cast<Color>(c);
}

std::optional<FontChoice> WebDriver::fontDialog(std::string_view title, const FontChoice& current) {
  Flusher f{*session_, *st_};
  json answer = f.ask({{"type", "font"},
                       {"title", title},
                       {"current",
                        {{"name", current.name},
                         {"size", current.size},
                         {"color", current.color},
                         {"style", current.style}}}});
  if (flag(answer, "cancel") || !answer.contains("font") || !answer["font"].is_object())
    return std::nullopt;
  const json& j = answer["font"];
  FontChoice out = current;
  if (j.contains("name") && j["name"].is_string()) out.name = safeName(j["name"].get<std::string>()).substr(0, 64);
  if (j.contains("size") && j["size"].is_number_integer()) out.size = std::clamp(j["size"].get<int>(), 1, 400);
  if (j.contains("color") && j["color"].is_number_integer()) out.color = j["color"].get<int>();
  if (j.contains("style") && j["style"].is_number_integer()) out.style = j["style"].get<int>() & 0x7FFF;
  return out;
}

std::optional<std::string> WebDriver::printerDialog(std::string_view title, std::string_view current) {
  Flusher f{*session_, *st_};
  json answer = f.ask({{"type", "printer"}, {"title", title}, {"current", current}, {"printers", printers()}});
  if (flag(answer, "cancel") || !answer.contains("printer") || !answer["printer"].is_string())
    return std::nullopt;
  std::string name;
  for (unsigned char c : answer["printer"].get<std::string>())
    if (c >= 0x20 && c != 0x7f) name += static_cast<char>(c);
  if (name.empty() || name.size() > 127) return std::nullopt;
  return name;
}

void WebDriver::beep(int sound) { session_->send({{"type", "beep"}, {"sound", sound}}); }

void WebDriver::halt(int code, std::string_view text) {
  Flusher f{*session_, *st_};
  f.flush(nullptr);
  session_->send({{"type", "halt"}, {"code", code}, {"text", text}});
  std::lock_guard lock(session_->m);
  session_->halting = true;
  session_->notify();
}

void WebDriver::opened(Window& w) {
  // Sent at the next flush, once the procedure has set it up for the user.
  Flusher f{*session_, *st_};
  f.win(w);
}

void WebDriver::closed(Window& w) {
  auto it = st_->wins.find(&w);
  if (it == st_->wins.end()) return;
  Flusher f{*session_, *st_};
  f.dropImages(it->second);
  const int id = it->second.id;
  const bool sent = it->second.sent;
  st_->wins.erase(it);
  st_->askedToClose.erase(&w);
  {
    std::lock_guard lock(session_->m);
    session_->windows.erase(id);
  }
  if (sent) session_->send({{"type", "close"}, {"window", id}});
}

void WebDriver::refused(Window& w, const UserAction& a, std::string_view why) {
  auto it = st_->wins.find(&w);
  if (it == st_->wins.end()) return;
  it->second.full = true;  // the browser's view of the control is not the model's
  session_->send({{"type", "refused"}, {"window", it->second.id}, {"action", crv::ui::actionName(a.kind)}, {"why", why}});
}

void WebDriver::entryRefused(Window& w, int feq, std::string_view why) {
  Flusher f{*session_, *st_};
  f.win(w).refusal = {{"control", feq}, {"text", why}};
}

bool WebDriver::showDocument(const std::string& document) {
  WebSession& s = *session_;
  if (document.rfind("https://", 0) == 0 || document.rfind("http://", 0) == 0) {
    if (document.size() > 2000 || document.find_first_of(" \"<>\\^`{|}") != std::string::npos) return false;
    for (unsigned char c : document)
      if (c < 0x21 || c >= 0x7f) return false;
    return s.send({{"type", "link"}, {"url", document}});
  }
  std::error_code ec;
  const fs::path file(document);
  if (!fs::is_regular_file(file, ec)) return false;
  const std::string name = safeName(file.filename().string());
  auto [token, dir] = s.newFolder("download");
  if (token.empty() || name.empty()) return false;
  if (!fs::copy_file(file, dir / name, ec) || ec) {
    fs::remove_all(dir, ec);
    return false;
  }
  const auto size = fs::file_size(dir / name, ec);
  return s.send({{"type", "download"},
                 {"url", "/api/download/" + token + "/" + urlSegment(name)},
                 {"name", name},
                 {"size", ec ? 0 : size},
                 {"view", true}});
}

void WebDriver::wake() {
  std::lock_guard lock(session_->m);
  st_->woken = true;
  st_->poke();
}

std::shared_ptr<crv::ui::UiDriver> WebDriver::forNewThread() { return std::make_shared<WebDriver>(session_); }

int runUiSession(SessionChannel& channel, std::function<void()> program) {
  return runUiSession(channel, std::move(program), WebDriverOptions{});
}

int runUiSession(SessionChannel& channel, std::function<void()> program, WebDriverOptions options) {
  auto session = std::make_shared<WebSession>(channel, std::move(options));
  auto driver = std::make_shared<WebDriver>(session);
  auto previous = crv::ui::currentDriver();
  crv::ui::setDriver(driver);
  std::exception_ptr failure;
  try {
    program();
  } catch (const Halted&) {
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(session->m);
    session->ending = true;
    session->notify();
  }
  try {
    crv::ui::joinStartedThreads();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  crv::ui::setDriver(previous);
  driver.reset();
  if (failure) std::rethrow_exception(failure);
  return 0;
}

}  // namespace crv::web
