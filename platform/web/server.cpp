#include "platform/web/server.h"

#include <sodium.h>
#include <fcntl.h>
#include <poll.h>
#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/web/checker.h"
#include "platform/web/heap.h"
#include "platform/web/http.h"
#include "platform/web/pool.h"
#include "platform/web/slice.h"

namespace crv::web {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr const char* kCookieName = "crv_session";
constexpr std::size_t kTokenBytes = 32;                           // 256 bits
constexpr std::size_t kOutboxMaxBytes = std::size_t{16} << 20;    // stop reading the worker beyond this
constexpr std::size_t kOutboxMaxMessages = 100000;
constexpr std::size_t kToWorkerMaxBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxUserName = 128;
constexpr std::size_t kMaxPassword = 4096;

const char* const kContentSecurityPolicy =
    "default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

std::string randomToken() {
  unsigned char raw[kTokenBytes];
  randombytes_buf(raw, sizeof raw);
  char hex[kTokenBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  sodium_memzero(raw, sizeof raw);
  return std::string(hex, kTokenBytes * 2);
}

// Sessions are looked up by a hash of their id, so the time a lookup takes says nothing
// about the ids that exist.
std::string tableKey(const std::string& id) {
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(id.data()), id.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

bool sameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// One path segment a user or a worker may name: no separators, nothing hidden, nothing a
// file system or the "\\" path mapping might read specially.
bool isSafeFileName(const std::string& s) {
  if (s.empty() || s.size() > 255 || s[0] == '.' || s == "~") return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// A Content-Disposition naming the file both ways: plain ASCII for old clients and
// RFC 5987 UTF-8 for the rest.
std::string attachmentHeader(const std::string& name) {
  std::string ascii, encoded;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : name) {
    ascii += (c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == ';') ? '_' : static_cast<char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

bool isHexOfLength(const std::string& s, std::size_t length) {
  if (s.size() != length) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// An administrator's sign-in code's letters: none read as another (no 0 and O, 1 and I).
constexpr std::string_view kCodeLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t kCodeLength = 16;
constexpr std::size_t kCodeHashBytes = 32;

// The hash of a code as typed: its letters only, in capitals (the groups' dashes, spaces and
// case aside). A code holds 80 random bits, so a fast hash keeps it as safe as a slow one.
std::string codeHash(const std::string& code) {
  std::string letters;
  for (char c : code) {
    const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (kCodeLetters.find(up) != std::string_view::npos) letters += up;
  }
  unsigned char out[kCodeHashBytes];
  const std::string text = "crv-sign-in-code\n" + letters;
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  sodium_memzero(letters.data(), letters.size());
  char hex[kCodeHashBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return std::string(hex, kCodeHashBytes * 2);
}

bool isHexToken(const std::string& s) { return isHexOfLength(s, kTokenBytes * 2); }

// Names of the folders that hold a session's files. They are no secret (a session's files
// are served only to its own cookie) and they are short: the program keeps file paths in
// fields of 260 characters, and a download's whole path, file name included, must fit.
constexpr std::size_t kFolderNameBytes = 8;

std::string randomFolderName() { return randomToken().substr(0, kFolderNameBytes * 2); }

bool isFolderName(const std::string& s) { return isHexOfLength(s, kFolderNameBytes * 2); }

// An action's number: its top-level "seq" when that is an integer (the last one, should it
// be given twice), else -1; nullopt when the text is not one JSON value. The action goes to
// the worker as it came, so it is only read through here, with no document built.
std::optional<long long> actionSeq(const std::string& text) {
  struct Finder final : nlohmann::json_sax<json> {
    int depth = 0;
    bool at_seq = false;  // the next value is the top level's "seq"
    long long seq = -1;
    bool other() {
      if (at_seq) seq = -1;
      at_seq = false;
      return true;
    }
    bool integer(long long v) {
      if (at_seq) seq = v;
      at_seq = false;
      return true;
    }
    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t v) override { return integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return integer(static_cast<long long>(v)); }
    bool number_float(number_float_t, const string_t&) override { return other(); }
    bool string(string_t&) override { return other(); }
    bool binary(binary_t&) override { return other(); }
    bool start_object(std::size_t) override {
      ++depth;
      return other();
    }
    bool key(string_t& k) override {
      at_seq = depth == 1 && k == "seq";
      return true;
    }
    bool end_object() override {
      --depth;
      return true;
    }
    bool start_array(std::size_t) override {
      ++depth;
      return other();
    }
    bool end_array() override {
      --depth;
      return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } finder;
  if (!json::sax_parse(text, &finder)) return std::nullopt;
  return finder.seq;
}

// Text from a request made safe for one log line.
std::string forLog(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= 64) {
      out += "...";
      break;
    }
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  return "'" + out + "'";
}

// Refused sign-ins, summed: a few addresses asking over and over, each answered at once,
// would otherwise write the log full (tens of thousands of lines a minute). The first refusal
// after a quiet spell is said as it comes; the rest once an interval, counted by why, with the
// addresses and names refused most. What is counted by name is bounded, the rest summed.
class RefusedSignIns {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Why { Slowed, Busy };
  static constexpr auto kInterval = std::chrono::seconds(10);

  // The line to log now for this refusal (its own, or the sum it closes), or "". `user` is
  // the name as the log may show it.
  std::string add(Why why, const std::string& user, const std::string& address, const std::string& own,
                  Clock::time_point now) {
    std::lock_guard lock(m_);
    if (!started_ || now - since_ >= kInterval) {
      std::string line = sumLocked(now);
      if (line.empty()) {
        started_ = true;
        since_ = now;
        return own;
      }
      count(why, user, address);
      return line;
    }
    count(why, user, address);
    return {};
  }
  // The sum of the interval once it is over, or "".
  std::string due(Clock::time_point now) {
    std::lock_guard lock(m_);
    return started_ && now - since_ >= kInterval ? sumLocked(now) : std::string();
  }

 private:
  static constexpr std::size_t kNamed = 1000;  // distinct addresses or names counted apart
  static constexpr std::size_t kShown = 5;

  void count(Why why, const std::string& user, const std::string& address) {
    ++(why == Why::Slowed ? slowed_ : busy_);
    bump(addresses_, address, other_addresses_);
    bump(users_, user, other_users_);
  }
  static void bump(std::map<std::string, long long>& counts, const std::string& key, long long& others) {
    auto it = counts.find(key);
    if (it != counts.end()) ++it->second;
    else if (counts.size() < kNamed) counts.emplace(key, 1);
    else ++others;
  }
  static std::string most(const std::map<std::string, long long>& counts, long long others, const char* what,
                          bool quote) {
    std::vector<std::pair<long long, std::string>> ranked;
    for (const auto& [key, n] : counts) ranked.emplace_back(-n, key);
    const std::size_t shown = std::min(kShown, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown), ranked.end());
    std::string text;
    for (std::size_t i = 0; i < shown; ++i)
      text += (i ? ", " : "") + (quote ? forLog(ranked[i].second) : ranked[i].second) + " (" +
              std::to_string(-ranked[i].first) + ")";
    long long rest = others;
    for (std::size_t i = shown; i < ranked.size(); ++i) rest -= ranked[i].first;
    if (rest > 0) text += " and " + std::to_string(rest) + " more from other " + what;
    return text;
  }
  std::string sumLocked(Clock::time_point now) {
    const long long all = slowed_ + busy_;
    std::string line;
    if (all > 0) {
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - since_).count();
      line = std::to_string(all) + " sign-ins refused in " + std::to_string(secs) + " s: " + std::to_string(slowed_) +
             " held back after wrong passwords, " + std::to_string(busy_) + " asked to wait; from " +
             most(addresses_, other_addresses_, "addresses", false) + "; for " + most(users_, other_users_, "names", false);
    }
    slowed_ = busy_ = other_addresses_ = other_users_ = 0;
    addresses_.clear();
    users_.clear();
    since_ = now;
    if (all == 0) started_ = false;
    return line;
  }

  std::mutex m_;
  bool started_ = false;  // an interval is open
  Clock::time_point since_{};
  long long slowed_ = 0, busy_ = 0, other_addresses_ = 0, other_users_ = 0;
  std::map<std::string, long long> addresses_, users_;
};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

std::string contentTypeFor(const fs::path& p) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},          {".svg", "image/svg+xml"},
      {".png", "image/png"},                  {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},               {".txt", "text/plain; charset=utf-8"},
  };
  auto it = types.find(lower(p.extension().string()));
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Password checks run on threads of their own. A check keeps a core and tens of MiB busy for
// a good part of a second: fifty users signing in together would slow every page of the
// sessions already working for as long as the sign-ins last, so while other checks are under
// way or waiting, a check runs at a lower priority than the rest of the server and the
// sessions' workers. A sign-in that finds no other being checked runs at the server's own
// priority: alone it slows nobody, and on a busy machine a lowered check would wait for the
// processor for many times its own length. Only `threads` checks run at once (each may take
// tens of MiB): the sign-in throttle admits no more (its sign-ins wait their turn there, holding
// no thread). The threads come and go as the request threads do.
class PasswordChecks {
 public:
  // How much lower than the server's own a check's priority is (a nice value). Four: a
  // working session's thread then weighs about two and a half times a check's, so its pages
  // come first, while on a machine whose cores other work keeps busy a crowd's checks still
  // get enough of them to end in about half the time they took ten steps lower.
  static constexpr int kLowerPriority = 4;

  PasswordChecks(std::size_t threads, std::chrono::milliseconds idle_end, Authenticator check)
      : check_(std::move(check)),
        alone_(1, 0, idle_end, [this] {
          if (!checker_) usualTurn();
        }),
        crowd_(threads > 1 ? threads - 1 : 1, 0, idle_end,
               [this] {
                 if (!checker_) lowerThisThread(kLowerPriority);
               }),
        shared_(threads > 1) {}
  ~PasswordChecks() { stop(); }
  PasswordChecks(const PasswordChecks&) = delete;
  PasswordChecks& operator=(const PasswordChecks&) = delete;

  // What the authenticator answered for one sign-in, or what it threw.
  using Done = std::function<void(std::optional<UserInfo> who, std::exception_ptr failed)>;

  // Checks one sign-in on a check thread, and calls `done` there with the answer; the calling
  // thread does not wait. `starting`, when given, runs on the check's thread just before the
  // check itself and must not throw. False (nothing run) once stopped.
  bool start(const std::string& user, const std::string& password, std::function<void()> starting, Done done) {
    // The first of a crowd is checked alone at the server's priority, the rest take turns
    // below it; with a single check at a time every check takes the one turn.
    const bool alone = under_way_++ == 0 || !shared_;
    auto job = [this, alone, user, password = std::string(password), starting = std::move(starting),
                done = std::move(done)]() mutable {
      std::optional<UserInfo> who;
      std::exception_ptr failed;
      try {
        if (starting) starting();
        who = checked(user, password, !alone);
      } catch (...) {
        failed = std::current_exception();
      }
      if (!password.empty()) sodium_memzero(password.data(), password.size());
      // Counted out before it is answered: the next sign-in of the same user finds it done.
      --under_way_;
      done(std::move(who), failed);
    };
    if (!(alone ? alone_ : crowd_).submit(std::move(job))) {
      --under_way_;
      return false;
    }
    return true;
  }

  // From now on the checks run in the checker's process, lowered there; the threads here
  // only wait for their answers, at the server's priority. Before the first check.
  void runIn(PasswordChecker* checker) { checker_ = checker; }

  // Lets the checks under way or waiting finish and ends the threads; a check asked for
  // later fails.
  void stop() {
    alone_.shutdown();
    crowd_.shutdown();
  }

 private:
  // In the checker when there is one (and it has not gone), else on this thread.
  std::optional<UserInfo> checked(const std::string& user, const std::string& password, bool lowered) {
    std::optional<UserInfo> who;
    if (checker_ && checker_->check(user, password, lowered ? kLowerPriority : 0, who)) return who;
    if (!checker_ || !lowered) return check_(user, password);
    // The checker lowers a crowd's checks; in its stead a check thread here, which runs at the
    // server's priority, hands a crowd's check to a lowered thread of its own.
    std::exception_ptr failed;
    std::thread apart([&] {
      lowerThisThread(kLowerPriority);
      try {
        who = check_(user, password);
      } catch (...) {
        failed = std::current_exception();
      }
    });
    apart.join();
    if (failed) std::rethrow_exception(failed);
    return who;
  }

  const Authenticator check_;
  std::atomic<int> under_way_{0};  // checks asked for and not yet answered
  GrowingPool alone_;              // at the server's priority, one check
  GrowingPool crowd_;              // lowered (or the checker lowers them), the other threads - 1 (at least one)
  const bool shared_;              // more than one check may run at once
  PasswordChecker* checker_ = nullptr;
};

struct Event {
  std::uint64_t seq;
  std::string text;  // the worker's JSON, already checked
};

struct Session {
  std::uint64_t id = 0;
  std::string key;
  std::string csrf;
  UserInfo user;
  std::string address;
  // Guarded by m: the worker was handed its user (until then it was started ahead of a
  // sign-in whose password was still being checked).
  bool signed_in = false;
  std::size_t uploaded = 0;  // bytes this session has uploaded; guarded by m
  fs::path folder;  // this session's files (upload/, download/, image/); guarded by m once shared

  std::mutex m;
  std::condition_variable cv;
  // Guarded by m.
  std::deque<Event> outbox;
  std::size_t outbox_bytes = 0;
  // Under m: the outbox holds as much as a browser is let fall behind; the worker's channel
  // is not read until the browser takes some.
  bool outboxFull() const { return outbox_bytes >= kOutboxMaxBytes || outbox.size() >= kOutboxMaxMessages; }
  std::uint64_t last_seq = 0;
  std::uint64_t handed = 0;      // messages up to this one went out in an action's answer
  int answering = 0;             // actions waiting for their outcome
  long long worker_done = 0;     // the worker has carried out the browser's actions up to this "seq"
  std::string to_worker;
  Clock::time_point last_activity;
  Clock::time_point last_poll;             // when the page last asked for events
  int polls = 0;                           // asks in progress
  std::optional<Clock::time_point> closing;  // asked to close in order, since
  bool worker_gone = false;  // every message the worker sent is in the outbox
  std::string end_reason;
  bool removed = false;      // out of the table: the cookie no longer works

  // Request threads write actions to fd under m, and it is closed under m. It is read by
  // whoever holds the read turn: the relay, or the thread of an answered action waiting for
  // the worker, which reads the answer itself rather than being woken for it by the relay.
  int fd = -1;
  bool reading = false;   // guarded by m: someone holds the read turn
  enum class ReadEnd { None, Closed, Broken };
  ReadEnd read_end = ReadEnd::None;  // guarded by m: the channel ended under the read turn
  FrameReader reader;     // the read turn's
  // Wakes an answered action waiting on fd when the session is taken away or the server
  // stops (what the condition variable does for other waits).
  int wait_fd = -1;
  // Guarded by m: the relay has the session; fd is in its epoll set, and for what (EPOLLIN,
  // EPOLLOUT, or EPOLLET alone; a hang-up is reported whatever is asked). Kept in step with
  // the session by whichever thread changes what the relay must act on, so the relay is
  // woken only when there is something to do.
  bool watched = false;
  bool registered = false;
  std::uint32_t interest = 0;

  // The relay thread's own.
  bool eof = false;
  bool exited = false;
  bool exit_clean = false;
  std::optional<Clock::time_point> eof_at;  // real time
  bool kill_sent = false;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (wait_fd >= 0) ::close(wait_fd);
  }
  // Under m: an answered action waiting on fd looks again.
  void wakeWaiter() const {
    if (wait_fd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wait_fd, &one, sizeof one);
  }
  // What the worker has sent, taken by the holder of the read turn without waiting; at most
  // `rounds` reads. Its messages join the outbox (an idle message only moves worker_done),
  // and whoever waits for them is told: a poll that they end, and answered actions other than
  // the reader (`reader_answering`: the reader is one). False once the channel has ended (read_end
  // says how).
  bool take(int rounds, const std::function<void(const std::string&)>& log, bool reader_answering = false);
};

// Every worker is started ahead of its user, who is written first on its channel.
struct ControlItem {
  enum class Kind { Spawn, Kill } kind;
  std::uint64_t id = 0;
  int worker_fd = -1;
};

bool Session::take(int rounds, const std::function<void(const std::string&)>& log, bool reader_answering) {
  char buf[65536];
  for (int round = 0; round < rounds; ++round) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      n = 0;  // a broken socket is the end
    }
    if (n == 0) {
      std::lock_guard lock(m);
      read_end = ReadEnd::Closed;
      return false;
    }
    reader.append(buf, static_cast<std::size_t>(n));
    std::vector<std::string> texts;
    bool broken = false;
    try {
      while (auto text = reader.nextText()) texts.push_back(std::move(*text));
    } catch (const FrameError& e) {
      log("session " + std::to_string(id) + ": bad message from its worker (" + e.what() + ")");
      ::shutdown(fd, SHUT_RDWR);
      broken = true;
    }
    bool full, told = false;
    {
      std::lock_guard lock(m);
      // A poll waiting while actions are answered would only wake to wait again: their
      // answers carry these messages.
      if (!texts.empty()) told = (polls > 0 && answering == 0) || answering > (reader_answering ? 1 : 0);
      for (auto& t : texts) {
        if (auto done = idleSeq(t)) {
          worker_done = std::max(worker_done, *done);
          continue;
        }
        outbox_bytes += t.size();
        outbox.push_back(Event{++last_seq, std::move(t)});
      }
      if (broken) read_end = ReadEnd::Broken;
      full = outboxFull();
    }
    if (told) cv.notify_all();
    if (broken) return false;
    if (full) return true;
  }
  return true;
}

}  // namespace

std::string newSignInCode() {
  std::string code;
  for (std::size_t i = 0; i < kCodeLength; ++i) {
    if (i > 0 && i % 4 == 0) code += '-';
    code += kCodeLetters[randombytes_uniform(static_cast<std::uint32_t>(kCodeLetters.size()))];
  }
  return code;
}

std::string unlockText(const std::string& user, const std::string& code, long long ends) {
  std::string text = user + "\n";
  if (!code.empty()) text += codeHash(code) + "\n" + std::to_string(ends) + "\n";
  return text;
}

struct WebServer::Impl {
  WebConfig cfg;
  fs::path static_root;
  fs::path files_root;     // the configured folder for sessions' files
  fs::path instance_root;  // this server's own folder in it: each session's folder is made here
  int instance_lock = -1;  // held (flock) while this server runs
  bool tls = false;
  std::unique_ptr<WorkerLauncher> launcher;
  std::unique_ptr<PasswordChecker> checker;  // with check_passwords_apart
  SignInThrottle throttle;
  RefusedSignIns refused;
  std::unique_ptr<http::Server> http;
  std::thread relay_thread;
  int wake_fd = -1;
  int relay_fd = -1;  // the relay's epoll set
  int bound_port = 0;

  std::atomic<bool> started{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> relay_quit{false};
  std::atomic<bool> launcher_gone{false};
  std::atomic<std::size_t> live_workers{0};
  std::atomic<std::uint64_t> next_id{1};
  std::mutex stop_mutex;
  std::condition_variable stopped_cv;
  bool stopped = false;

  mutable std::mutex table_mutex;
  std::map<std::string, std::shared_ptr<Session>> table;

  // Workers started ahead of any sign-in (cfg.spare_workers), and when a sign-in last took one.
  std::mutex spare_mutex;
  std::deque<std::shared_ptr<Session>> spares;
  Clock::time_point spare_taken{};

  std::mutex queue_mutex;  // incoming sessions and control messages for the relay
  std::vector<std::shared_ptr<Session>> incoming;
  std::deque<ControlItem> control;

  // The relay thread's own.
  std::map<std::uint64_t, std::shared_ptr<Session>> relayed;
  std::deque<ControlItem> pending_control;

  explicit Impl(WebConfig c)
      : cfg(std::move(c)),
        throttle(signInLimits(cfg)),
        checks(cfg.max_password_checks, cfg.idle_thread_end, cfg.authenticate) {}

  static SignInLimits signInLimits(const WebConfig& c) {
    SignInLimits limits = c.sign_in;
    limits.checks_at_once = std::max<std::size_t>(1, c.max_password_checks);
    return limits;
  }
  // The key of the device cookies' signatures: the configured one, or one made at the start.
  std::string device_key;

  Clock::time_point now() const { return cfg.clock ? cfg.clock() : Clock::now(); }
  void log(const std::string& text) const {
    if (cfg.log) cfg.log(text);
  }
  void wake() {
    if (wake_fd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
  }

  // Under the session's lock: the relay is told of the worker's channel what it must act on
  // now, and nothing else. Reading while nobody holds the read turn, the channel has not
  // ended and the browser is not too far behind (a hang-up still, so a worker that ended is
  // heard); writing while actions wait to go out. While an answered action reads it with
  // nothing to write, a hang-up is told once (edge-triggered), not over and over until that
  // thread has seen it; the entry stays, as taking it out and putting it back costs each
  // action more. A channel that ended is left out altogether. Otherwise the set is
  // level-triggered, so bytes that came while the turn was lent wake the relay as soon as it
  // is given back.
  void watch(Session& s) {
    const bool want_registered = s.watched && s.fd >= 0 && s.read_end == Session::ReadEnd::None;
    std::uint32_t want = 0;
    if (want_registered && s.reading && s.to_worker.empty()) {
      want = EPOLLET;
    } else if (want_registered) {
      if (!s.reading && !s.outboxFull()) want |= EPOLLIN;
      if (!s.to_worker.empty()) want |= EPOLLOUT;
    }
    if (want_registered == s.registered && want == s.interest) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.ptr = &s;
    const int op = !want_registered ? EPOLL_CTL_DEL : s.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (::epoll_ctl(relay_fd, op, s.fd, &ev) != 0 && op != EPOLL_CTL_DEL) {
      log("session " + std::to_string(s.id) + ": the relay cannot watch its worker: " + std::strerror(errno));
      return;
    }
    s.registered = want_registered;
    s.interest = want;
  }

  PasswordChecks checks;

  // ---------------------------------------------------------------- answers
  static void answer(http::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
  }
  static void fail(http::Response& res, int status, const std::string& message) {
    answer(res, status, json{{"error", message}});
  }
  // Closes the connection once the answer is out. For a request whose body was not read
  // (or not all of it): what is left of the body must never be read as the next request.
  static void closeAfter(http::Response& res) { res.close = true; }
  std::string cookie(const std::string& value, bool clear) const {
    std::string c = std::string(kCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (clear) c += "; Max-Age=0";
    if (tls) c += "; Secure";
    return c;
  }
  void signedOut(http::Response& res) const {
    res.set_header("Set-Cookie", cookie("", true));
    fail(res, 401, "Not signed in.");
  }

  // The values of the request's cookies named `name`, as they come. Every request of a
  // session asks this first, so it reads the header where it lies.
  static std::vector<std::string> cookieValues(const http::Request& req, std::string_view name) {
    std::vector<std::string> values;
    const auto [from, to] = req.headers.equal_range("Cookie");
    for (auto it = from; it != to; ++it) {
      std::string_view rest = it->second;
      while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        if (part.size() <= name.size() || part.substr(0, name.size()) != name || part[name.size()] != '=') continue;
        part.remove_prefix(name.size() + 1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        values.emplace_back(part);
      }
    }
    return values;
  }

  static std::optional<std::string> cookieId(const http::Request& req) {
    for (std::string& v : cookieValues(req, kCookieName))
      if (isHexToken(v)) return std::move(v);
    return std::nullopt;
  }

  std::shared_ptr<Session> find(const http::Request& req) { return find(cookieId(req)); }
  std::shared_ptr<Session> find(const std::optional<std::string>& id) {
    if (!id) return nullptr;
    std::shared_ptr<Session> s;
    {
      std::lock_guard lock(table_mutex);
      auto it = table.find(tableKey(*id));
      if (it == table.end()) return nullptr;
      s = it->second;
    }
    bool expired;
    {
      std::lock_guard lock(s->m);
      expired = now() - s->last_activity > cfg.idle_timeout;
    }
    if (expired) {
      endSession(s, "expired");
      return nullptr;
    }
    return s;
  }

  // The live session whose cookie the request carries (and whether it carries its token): on
  // the loop, so only looked up (an expired session is ended by the call that finds it).
  std::shared_ptr<Session> cookieSession(const http::Request& req, bool& token) {
    token = false;
    const auto id = cookieId(req);
    if (!id) return nullptr;
    const std::string key = tableKey(*id);
    std::lock_guard lock(table_mutex);
    auto it = table.find(key);
    if (it == table.end()) return nullptr;
    token = sameSecret(req.get_header_value("X-CSRF-Token"), it->second->csrf);
    return it->second;
  }

  // The request's live session, or nullptr with the answer already written.
  std::shared_ptr<Session> session(const http::Request& req, http::Response& res, bool need_token) {
    auto s = find(req);
    if (!s) {
      signedOut(res);
      return nullptr;
    }
    if (need_token && !sameSecret(req.get_header_value("X-CSRF-Token"), s->csrf)) {
      fail(res, 403, "The request does not carry this session's token.");
      return nullptr;
    }
    return s;
  }

  // Takes the session out of the table (its cookie stops working) and has its worker
  // ended if it still runs.
  void endSession(const std::shared_ptr<Session>& s, const std::string& reason) {
    {
      std::lock_guard lock(table_mutex);
      auto it = table.find(s->key);
      if (it != table.end() && it->second == s) table.erase(it);
    }
    bool kill;
    {
      std::lock_guard lock(s->m);
      if (s->removed) return;
      s->removed = true;
      if (s->end_reason.empty()) s->end_reason = reason;
      kill = !s->worker_gone;
      s->wakeWaiter();
    }
    s->cv.notify_all();
    if (reason != "delivered")
      log("session " + std::to_string(s->id) + " of " + forLog(s->user.name) + " ended: " + reason);
    if (kill) {
      std::lock_guard lock(queue_mutex);
      control.push_back(ControlItem{ControlItem::Kind::Kill, s->id, -1});
    }
    wake();
  }

  // ---------------------------------------------------------------- device cookies
  // A browser that has signed in as a user keeps a cookie saying so (one per user name, sent
  // only to the sign-in): a random id, the date it ends (seconds since 1970) and their HMAC
  // under the server's device key, bound to the name. Its sign-ins are counted for that
  // device alone (see throttle.h), so other people's guesses never keep the user out of it.
  // The server holds the cookie to its end as the browser does, so a copy taken once is not
  // good for ever; a cookie without an end (made before cookies had one) counts for nothing.
  static constexpr const char* kDevicePrefix = "crv_device_";
  static constexpr std::size_t kDeviceIdBytes = 16;
  static constexpr long kDeviceCookieSeconds = 180L * 24 * 3600;

  static std::string deviceCookieName(const std::string& user) {
    const std::string name = lower(user);
    unsigned char out[8];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr, 0);
    char hex[sizeof out * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return kDevicePrefix + std::string(hex);
  }
  std::string deviceMac(const std::string& user, const std::string& id, const std::string& ends) const {
    const std::string text = "crv-device\n" + lower(user) + "\n" + id + "\n" + ends;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(device_key.data()), device_key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_auth_hmacsha256_final(&st, mac);
    char hex[sizeof mac * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return std::string(hex, sizeof mac * 2);
  }
  long long wallSeconds() const {
    const auto t = cfg.wall_clock ? cfg.wall_clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  }
  // The id of the request's device cookie for `user` when its signature holds and its end has
  // not come, else "".
  std::string deviceOf(const http::Request& req, const std::string& user) const {
    const std::string name = deviceCookieName(user);
    for (const std::string& value : cookieValues(req, name)) {
      const std::size_t dot = value.find('.');
      const std::size_t dot2 = dot == std::string::npos ? dot : value.find('.', dot + 1);
      if (dot != kDeviceIdBytes * 2 || dot2 == std::string::npos || dot2 - dot - 1 > 18 || dot2 == dot + 1) continue;
      const std::string id = value.substr(0, dot);
      const std::string ends = value.substr(dot + 1, dot2 - dot - 1);
      if (!isHexOfLength(id, kDeviceIdBytes * 2) ||
          !std::all_of(ends.begin(), ends.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          !sameSecret(value.substr(dot2 + 1), deviceMac(user, id, ends)))
        continue;
      if (std::stoll(ends) > wallSeconds()) return id;
    }
    return {};
  }
  std::string deviceCookie(const std::string& user, const std::string& id) const {
    const std::string ends = std::to_string(wallSeconds() + kDeviceCookieSeconds);
    std::string c = deviceCookieName(user) + "=" + id + "." + ends + "." + deviceMac(user, id, ends) +
                    "; Path=/api/login; Max-Age=" + std::to_string(kDeviceCookieSeconds) + "; HttpOnly; SameSite=Strict";
    if (tls) c += "; Secure";
    return c;
  }

  // ---------------------------------------------------------------- the administrator's unlocks
  // `corvane user unlock` leaves a file naming the user in the unlock folder (written aside
  // and renamed in, so it is whole when seen). It is read at the next sign-in, whoever's: one
  // look at the folder's time, and its files only when that changed (or is too young to tell). Only the server's own
  // user's regular files count, and only they are removed.
  std::mutex unlock_mutex;
  bool unlock_read = false;
  timespec unlock_seen{};

  void takeUnlocks() {
    if (cfg.unlock_folder.empty()) return;
    struct stat st {};
    if (::lstat(cfg.unlock_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    std::lock_guard lock(unlock_mutex);
    if (unlock_read && st.st_mtim.tv_sec == unlock_seen.tv_sec && st.st_mtim.tv_nsec == unlock_seen.tv_nsec) return;
    // A folder time a few seconds old is settled; a younger one may be shared by a file
    // renamed in just after this look (the clock the file system dates by is coarse), so
    // the folder is read again next time.
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    unlock_read = wall.tv_sec - st.st_mtim.tv_sec >= 2;
    unlock_seen = st.st_mtim;
    std::error_code ec;
    for (fs::directory_iterator it(cfg.unlock_folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path file = it->path();
      if (file.filename().string().rfind('.', 0) == 0) continue;  // still being written
      const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat fst {};
      std::string text;
      const bool ours = ::fstat(fd, &fst) == 0 && S_ISREG(fst.st_mode) && fst.st_uid == ::geteuid();
      if (ours && fst.st_size <= static_cast<off_t>(kUnlockBytes)) {
        char buf[kUnlockBytes];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text.assign(buf, static_cast<std::size_t>(n));
      }
      ::close(fd);
      if (!ours) continue;
      std::error_code gone;
      fs::remove(file, gone);
      // The name; then, for a code, its hash and its end.
      std::vector<std::string> lines;
      for (std::size_t at = 0; at < text.size() && lines.size() < 4;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        lines.push_back(line);
        at = end + 1;
      }
      if (lines.empty() || lines[0].empty() || lines[0].size() > kMaxUserName) continue;
      const std::string& name = lines[0];
      throttle.clearUser(name);
      const bool coded = lines.size() >= 3 && isHexOfLength(lines[1], kCodeHashBytes * 2) && !lines[2].empty() &&
                         lines[2].size() < 19 && std::all_of(lines[2].begin(), lines[2].end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                         std::stoll(lines[2]) > wallSeconds();
      if (coded) addCode(name, lines[1], std::stoll(lines[2]));
      log("the sign-in wait of " + forLog(name) + " was cleared from the server's shell" +
          (coded ? ", with a sign-in code for one new browser" : ""));
    }
  }

  // ---------------------------------------------------------------- the administrator's codes
  // By name folded: each code's hash and end. Few: an administrator makes them one at a time.
  struct Code {
    std::string hash;
    long long ends = 0;
  };
  static constexpr std::size_t kUnlockBytes = 512;
  static constexpr std::size_t kCodesPerName = 8;
  static constexpr std::size_t kCodeNames = 1000;
  std::mutex codes_mutex;
  std::map<std::string, std::vector<Code>> codes;

  void addCode(const std::string& user, const std::string& hash, long long ends) {
    std::lock_guard lock(codes_mutex);
    auto it = codes.find(lower(user));
    if (it == codes.end() && codes.size() >= kCodeNames) return;
    auto& mine = codes[lower(user)];
    if (mine.size() >= kCodesPerName) mine.erase(mine.begin());
    mine.push_back(Code{hash, ends});
  }
  // The hash of `code` when it is a code the administrator gave for `user` that has not ended,
  // else "".
  std::string codeOf(const std::string& user, const std::string& code) {
    const std::string hash = codeHash(code);
    std::lock_guard lock(codes_mutex);
    auto it = codes.find(lower(user));
    if (it == codes.end()) return {};
    const long long now = wallSeconds();
    std::erase_if(it->second, [now](const Code& c) { return c.ends <= now; });
    for (const Code& c : it->second)
      if (sameSecret(c.hash, hash)) return hash;
    if (it->second.empty()) codes.erase(it);
    return {};
  }
  void useCode(const std::string& user, const std::string& hash) {
    std::lock_guard lock(codes_mutex);
    auto it = codes.find(lower(user));
    if (it == codes.end()) return;
    std::erase_if(it->second, [&](const Code& c) { return c.hash == hash; });
    if (it->second.empty()) codes.erase(it);
  }

  // The name as the log may show it: as typed when it could be a user's.
  std::string nameForLog(const std::string& user) const {
    return !cfg.user_name_form || cfg.user_name_form(user) ? forLog(user) : std::string("a name that is no user");
  }

  // ---------------------------------------------------------------- handlers
  // One sign-in on its way: it waits for its turn and its check holding no thread, and is
  // answered through its reply.
  struct SignIn {
    SignInThrottle::Attempt attempt;
    std::string address;  // as the log names it
    std::string password;
    std::string code;  // the hash of the administrator's code it came with, when that holds
    std::optional<std::string> old_session;  // the cookie it came with
    Clock::time_point t;
    http::Reply reply;
    std::shared_ptr<Session> session;  // its worker, started as the check begins
    SignIn() = default;
    SignIn(const SignIn&) = delete;
    SignIn& operator=(const SignIn&) = delete;
    ~SignIn() { wipe(password); }
  };

  void login(const http::Request& req, http::Response& res, const http::Defer& defer) {
    json body = json::parse(req.body, nullptr, false);
    wipe(const_cast<std::string&>(req.body));  // it held the password
    if (body.is_discarded() || !body.is_object() || !body.contains("user") || !body["user"].is_string() ||
        !body.contains("password") || !body["password"].is_string()) {
      fail(res, 400, "A user name and a password are needed.");
      return;
    }
    auto in = std::make_shared<SignIn>();
    std::string user = body["user"].get<std::string>();
    in->password = body["password"].get<std::string>();
    wipe(body["password"].get_ref<std::string&>());
    std::string code;
    if (body.contains("code") && body["code"].is_string() && body["code"].get_ref<const std::string&>().size() <= 64) {
      code = body["code"].get<std::string>();
      wipe(body["code"].get_ref<std::string&>());
    }
    if (user.empty() || user.size() > kMaxUserName || in->password.size() > kMaxPassword) {
      fail(res, 400, "A user name and a password are needed.");
      return;
    }
    takeUnlocks();
    in->address = req.remote_addr;
    in->attempt = {user, req.remote_net.empty() ? req.remote_addr : req.remote_net, deviceOf(req, user)};
    if (in->attempt.device.empty() && !code.empty()) {
      in->code = codeOf(user, code);
      if (!in->code.empty()) in->attempt.device = "code " + in->code;
    }
    wipe(code);
    in->old_session = cookieId(req);
    in->t = now();
    in->reply = defer();
    auto turn = [this, in](const SignInThrottle::Admission& admission) { signInTurn(in, admission); };
    if (auto answer = throttle.admit(in->attempt, in->t, turn)) turn(*answer);
  }

  // The sign-in's turn has come (or it is refused): its check starts on a check thread.
  void signInTurn(const std::shared_ptr<SignIn>& in, const SignInThrottle::Admission& admission) {
    const std::string user = nameForLog(in->attempt.user);
    const std::string& address = in->address;
    http::Response res;
    if (admission.refusal != SignInThrottle::Refusal::None) {
      auto secs = std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(admission.wait).count());
      res.set_header("Retry-After", std::to_string(secs));
      // A sign-in only told to wait for others' checks has done nothing wrong: say so.
      const auto note = [&](RefusedSignIns::Why why, const std::string& own) {
        const std::string line = refused.add(why, user, address, own, now());
        if (!line.empty()) log(line);
      };
      const auto busy = [&](const std::string& why, const std::string& error) {
        note(RefusedSignIns::Why::Busy, "sign-in for " + user + " from " + address + " asked to wait: " + why);
        answer(res, 429, json{{"error", error}, {"retry_after", secs}, {"busy", true}});
      };
      if (admission.refusal == SignInThrottle::Refusal::UserBusy)  // a second tab, a double click
        busy("another sign-in of that name is being checked",
             "Another sign-in of this user is being checked. Try again in a moment.");
      else if (admission.refusal == SignInThrottle::Refusal::Busy)
        busy("the server is busy with other sign-ins", "The server is busy with other sign-ins. Try again in a moment.");
      else {
        note(RefusedSignIns::Why::Slowed, "sign-in for " + user + " from " + address + " held back " +
                                              std::to_string(secs) + " s after wrong passwords");
        // Held back for the name, not for a device: a code from the administrator would pass.
        answer(res, 429,
               json{{"error", "Too many sign-in attempts. Try again in " + std::to_string(secs) +
                                      (secs == 1 ? " second." : " seconds.")},
                    {"retry_after", secs},
                    {"code", in->attempt.device.empty()}});
      }
      return in->reply(std::move(res));
    }
    // The session's worker starts as the password check begins, so the two overlap: the
    // worker is handed its user only once the password was right, and is ended at once when
    // it was not (it has run nothing for anybody meanwhile). Started only as a check begins,
    // not while sign-ins wait their turn, so guessers hold no more workers than checks run.
    const bool started = checks.start(
        in->attempt.user, in->password, [this, in] { in->session = takeWorker(); },
        [this, in](std::optional<UserInfo> info, std::exception_ptr failed) { signInChecked(in, std::move(info), failed); });
    wipe(in->password);
    if (!started) {
      throttle.finish(in->attempt, SignInThrottle::Outcome::Unknown, in->t);
      fail(res, 503, "The server cannot start sessions now.");
      in->reply(std::move(res));
    }
  }

  // On the check's thread: the sign-in's answer.
  void signInChecked(const std::shared_ptr<SignIn>& in, std::optional<UserInfo> info, std::exception_ptr failed) {
    http::Response res;
    signInAnswer(*in, std::move(info), failed, res);
    in->reply(std::move(res));
  }

  void signInAnswer(SignIn& in, std::optional<UserInfo> info, std::exception_ptr failed, http::Response& res) {
    const std::string user = nameForLog(in.attempt.user);
    const std::string& address = in.address;
    std::shared_ptr<Session>& s = in.session;
    if (failed) {
      dropWorker(s);
      throttle.finish(in.attempt, SignInThrottle::Outcome::Unknown, in.t);
      try {
        std::rethrow_exception(failed);
      } catch (const CompanyUnavailable& e) {
        log("sign-in for " + user + " from " + address + " refused: the company cannot be opened: " + e.what());
        fail(res, 503, kCompanyUnavailable);
      } catch (const std::exception& e) {
        log("sign-in for " + user + " from " + address + " could not be checked: " + e.what());
        fail(res, 500, "The sign-in could not be checked.");
      } catch (...) {
        log("sign-in for " + user + " from " + address + " could not be checked");
        fail(res, 500, "The sign-in could not be checked.");
      }
      return;
    }
    throttle.finish(in.attempt, info ? SignInThrottle::Outcome::Succeeded : SignInThrottle::Outcome::Failed, in.t);
    if (!info) {
      keepOrDropWorker(s);
      log("sign-in failed for " + user + " from " + address + ": wrong user name or password");
      fail(res, 401, "Wrong user name or password.");
      return;
    }
    if (!in.code.empty()) useCode(in.attempt.user, in.code);
    if (auto old = find(in.old_session)) endSession(old, "replaced by a new sign-in");
    // One user cannot hold every place: past their share, their oldest session gives way.
    if (cfg.max_sessions_per_user > 0) {
      std::vector<std::shared_ptr<Session>> mine;
      {
        std::lock_guard lock(table_mutex);
        for (auto& [key, other] : table)
          if (lower(other->user.name) == lower(info->name)) mine.push_back(other);
      }
      std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
      for (std::size_t i = 0; i + cfg.max_sessions_per_user <= mine.size(); ++i)
        endSession(mine[i], "replaced: the user signed in again with all their sessions open");
    }

    if (launcher_gone || stopping) {
      dropWorker(s);
      fail(res, 503, "The server cannot start sessions now.");
      return;
    }
    {
      // A session signed out (or closing for another reason) gives its place up at once: its
      // program may take a while to close, and the next user should not wait for it. The
      // processes still closing have a ceiling of their own, so signing in and out in a loop
      // cannot start workers without end. This sign-in's own worker is not counted.
      std::lock_guard lock(table_mutex);
      std::size_t open = 0;
      for (auto& [key, other] : table) {
        std::lock_guard slock(other->m);
        if (!other->closing && !other->worker_gone && !other->removed) ++open;
      }
      // Nor the spares kept for the next sign-ins, which give their place to this one.
      const std::size_t workers = live_workers.load() - std::min(live_workers.load(), spareCount());
      if (open >= cfg.max_sessions || workers - (s && workers > 0 ? 1 : 0) >= workerCeiling()) {
        dropWorker(s);
        fail(res, 503, "Too many sessions are open. Try again later.");
        return;
      }
    }
    if (!s) s = startWorker(false);  // none could be started ahead
    const fs::path folder = s ? makeSessionFolder() : fs::path();
    if (folder.empty()) {
      dropWorker(s);
      fail(res, 503, "The server cannot start sessions now.");
      return;
    }
    // Reported before the worker hears of its user: the session counts from before it acts.
    if (cfg.session_began) cfg.session_began(*info);
    const std::string id = randomToken();
    UserInfo who = *info;
    if (!who.details.is_object()) who.details = json::object();
    who.details["session_folder"] = folder.string();
    {
      // Not in the table yet, so no action can come before it: the worker reads its user
      // first.
      std::lock_guard lock(s->m);
      s->key = tableKey(id);
      s->csrf = randomToken();
      s->user = std::move(who);
      s->folder = folder;
      s->address = address;
      s->last_activity = now();
      s->last_poll = s->last_activity;
      s->signed_in = true;
      s->to_worker.insert(0, userFrame(s->user));
      sendToWorker(*s);
      watch(*s);
    }
    {
      std::lock_guard lock(table_mutex);
      table[s->key] = s;
    }
    log("user " + forLog(info->name) + " signed in from " + address + " (session " + std::to_string(s->id) + ")");
    res.set_header("Set-Cookie", cookie(id, false));
    // The browser is known for this user from now on (its cookie renewed when it was already).
    const bool known = !in.attempt.device.empty() && in.code.empty();
    res.add_header("Set-Cookie",
                   deviceCookie(info->name, known ? in.attempt.device : randomToken().substr(0, kDeviceIdBytes * 2)));
    answer(res, 200, json{{"user", info->name}, {"csrf", s->csrf}});
  }

  // Worker processes, closing ones included, never pass this many.
  std::size_t workerCeiling() const { return cfg.max_sessions + cfg.max_sessions / 2 + 1; }

  // A worker for a sign-in, started before its user is known: a session the relay serves but
  // nobody can reach until login() hands it its user and puts it in the table. nullptr when
  // none can be started (said in the log) or, `ahead`, while the workers are at their ceiling.
  std::shared_ptr<Session> startWorker(bool ahead) {
    if (launcher_gone || stopping || (ahead && live_workers.load() >= workerCeiling())) return nullptr;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sv) != 0) {
      log(std::string("cannot make a session channel: ") + std::strerror(errno));
      return nullptr;
    }
    // The worker's end blocks; the relay's end does not.
    ::fcntl(sv[1], F_SETFL, ::fcntl(sv[1], F_GETFL) & ~O_NONBLOCK);
    std::shared_ptr<Session> s;
    try {
      s = std::make_shared<Session>();
      s->wait_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (s->wait_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
      s->id = next_id++;
      s->fd = sv[0];
      std::lock_guard lock(queue_mutex);
      incoming.push_back(s);
      control.push_back(ControlItem{ControlItem::Kind::Spawn, s->id, sv[1]});
    } catch (const std::exception& e) {
      log(std::string("cannot make a session's wake-up: ") + e.what());
      ::close(sv[0]);
      ::close(sv[1]);
      return nullptr;
    }
    ++live_workers;
    wake();
    return s;
  }

  // A sign-in's worker: a spare one where one waits (cfg.spare_workers), else one started now.
  std::shared_ptr<Session> takeWorker() {
    std::vector<std::shared_ptr<Session>> dead;
    std::shared_ptr<Session> s;
    {
      std::lock_guard lock(spare_mutex);
      spare_taken = Clock::now();
      while (!s && !spares.empty()) {
        std::shared_ptr<Session> next = std::move(spares.front());
        spares.pop_front();
        if (spareAlive(*next))
          s = std::move(next);
        else
          dead.push_back(std::move(next));
      }
    }
    for (auto& d : dead) dropWorker(d);
    return s ? s : startWorker(true);
  }

  // A worker whose sign-in failed has heard of nobody: it waits for the next sign-in where a
  // spare is wanted, and is ended otherwise.
  void keepOrDropWorker(std::shared_ptr<Session>& s) {
    if (s && cfg.spare_workers > 0 && !stopping && spareAlive(*s)) {
      std::lock_guard lock(spare_mutex);
      if (spares.size() < cfg.spare_workers) {
        spares.push_back(std::move(s));
        return;
      }
    }
    dropWorker(s);
  }

  std::size_t spareCount() {
    std::lock_guard lock(spare_mutex);
    return spares.size();
  }

  // A worker never handed a user whose channel is still open: its process has not ended.
  static bool spareAlive(Session& s) {
    std::lock_guard lock(s.m);
    if (s.signed_in || s.removed || s.worker_gone || s.read_end != Session::ReadEnd::None || s.fd < 0) return false;
    char c;
    return ::recv(s.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
  }

  // On the relay's sweep: the spares started again up to cfg.spare_workers once sign-ins have
  // paused, those that ended meanwhile ended here too.
  void topUpSpares() {
    if (cfg.spare_workers == 0 || launcher_gone || stopping) return;
    std::vector<std::shared_ptr<Session>> dead;
    {
      std::lock_guard lock(spare_mutex);
      if (Clock::now() - spare_taken < cfg.spare_pause) return;
      for (auto it = spares.begin(); it != spares.end();)
        if (spareAlive(**it)) {
          ++it;
        } else {
          dead.push_back(std::move(*it));
          it = spares.erase(it);
        }
      while (spares.size() < cfg.spare_workers) {
        std::shared_ptr<Session> s = startWorker(true);
        if (!s) break;
        spares.push_back(std::move(s));
      }
    }
    for (auto& d : dead) dropWorker(d);
  }

  // Ends a worker that was never handed a user: its channel closes (it ends on reading that)
  // and it is killed as well, in case it has not come so far yet.
  void dropWorker(const std::shared_ptr<Session>& s) {
    if (!s) return;
    {
      std::lock_guard lock(s->m);
      if (s->signed_in) return;
      s->removed = true;
      s->end_reason = "not signed in";
      if (s->fd >= 0) ::shutdown(s->fd, SHUT_RDWR);
    }
    {
      std::lock_guard lock(queue_mutex);
      control.push_back(ControlItem{ControlItem::Kind::Kill, s->id, -1});
    }
    wake();
  }

  // A fresh folder for a session's files, private to this user of the machine; empty
  // when it cannot be made.
  fs::path makeSessionFolder() {
    std::error_code ec;
    fs::path dir = instance_root / randomFolderName();
    if (!fs::create_directory(dir, ec) || ec) {
      log("cannot make a session folder in " + files_root.string() + ": " + ec.message());
      return {};
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    for (const char* sub : {"upload", "download", "image"}) fs::create_directory(dir / sub, ec);
    if (ec) {
      log("cannot make a session folder in " + files_root.string() + ": " + ec.message());
      fs::remove_all(dir, ec);
      return {};
    }
    return dir;
  }

  // Each server keeps its sessions' folders in a folder of its own under files_root,
  // holding a lock on the file kLockName in it while it runs. A folder whose lock nobody
  // holds was left by a server that was killed: its sessions are gone, and so go their
  // files. A folder without a lock file (a server starting this very moment, or one of an
  // older layout) is given a minute first.
  static constexpr const char* kLockName = ".server-lock";

  void removeStaleFolders() {
    std::error_code ec;
    const auto now_file = fs::file_time_type::clock::now();
    for (const auto& e : fs::directory_iterator(files_root, ec)) {
      const std::string name = e.path().filename().string();
      std::error_code fe;
      if (!(isFolderName(name) || isHexToken(name)) || !fs::is_directory(e.symlink_status(fe))) continue;
      bool stale;
      const int fd = ::open((e.path() / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
      } else {
        const auto changed = fs::last_write_time(e.path(), fe);
        stale = !fe && now_file - changed > std::chrono::minutes(1);
      }
      if (!stale) continue;
      fs::remove_all(e.path(), fe);
      log(fe ? "cannot remove the files of a server that did not stop: " + fe.message()
             : "removed the session files of a server that did not stop (" + name.substr(0, 8) + "...)");
    }
  }

  // This server's own folder, locked; false when it cannot be made.
  bool makeInstanceFolder() {
    std::error_code ec;
    instance_root = files_root / randomFolderName();
    if (!fs::create_directory(instance_root, ec) || ec) return false;
    fs::permissions(instance_root, fs::perms::owner_all, fs::perm_options::replace, ec);
    instance_lock = ::open((instance_root / kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (instance_lock < 0 || ::flock(instance_lock, LOCK_EX | LOCK_NB) != 0) {
      if (instance_lock >= 0) ::close(instance_lock);
      instance_lock = -1;
      fs::remove_all(instance_root, ec);
      return false;
    }
    return true;
  }

  void removeInstanceFolder() {
    std::error_code ec;
    if (!instance_root.empty()) fs::remove_all(instance_root, ec);
    if (instance_lock >= 0) ::close(instance_lock);
    instance_lock = -1;
  }

  void removeSessionFolder(Session& s) {
    fs::path folder;
    {
      std::lock_guard lock(s.m);
      folder.swap(s.folder);
    }
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) log("session " + std::to_string(s.id) + ": cannot remove its folder: " + ec.message());
  }

  static fs::path folderOf(Session& s) {
    std::lock_guard lock(s.m);
    return s.folder;
  }

  // POST /api/upload: the body streams into a new file of the session's upload area. An
  // upload refused before its body was read whole closes its connection.
  void upload(const http::Request& req, http::Response& res, const http::ContentReader& reader) {
    bool body_read = false;
    storeUpload(req, res, reader, body_read);
    if (!body_read) closeAfter(res);
  }

  void storeUpload(const http::Request& req, http::Response& res, const http::ContentReader& reader,
                   bool& body_read) {
    auto s = session(req, res, true);
    if (!s) return;
    const std::string name = req.get_param_value("name");
    if (!isSafeFileName(name)) {
      fail(res, 400, "Bad file name.");
      return;
    }
    const fs::path root = folderOf(*s);
    std::string folder = req.get_param_value("folder");
    fs::path dir;
    std::error_code ec;
    if (root.empty()) {
      fail(res, 410, "The session has ended.");
      return;
    }
    if (folder.empty()) {
      folder = randomFolderName();
      dir = root / "upload" / folder;
      if (!fs::create_directory(dir, ec) || ec) {
        fail(res, 500, "The file cannot be stored.");
        return;
      }
    } else {
      dir = root / "upload" / folder;
      if (!isFolderName(folder) || !fs::is_directory(fs::symlink_status(dir, ec))) {
        fail(res, 400, "Bad folder.");
        return;
      }
    }
    // Nothing is written that would leave the disk nearly full; the length is known here
    // unless the body comes in chunks, and then only what arrives counts.
    const std::uint64_t declared = req.has_header("Content-Length") ? std::stoull(req.get_header_value("Content-Length")) : 0;
    {
      std::lock_guard lock(s->m);
      if (s->uploaded + declared > cfg.max_session_upload_bytes) {
        fail(res, 413, "This session's uploads have reached their limit.");
        return;
      }
    }
    struct statvfs disk {};
    if (::statvfs(dir.c_str(), &disk) == 0 &&
        std::uint64_t{disk.f_bavail} * disk.f_frsize < declared + cfg.min_free_disk_bytes) {
      log("session " + std::to_string(s->id) + ": upload refused, the disk is nearly full");
      fail(res, 507, "There is not enough disk space for the file.");
      return;
    }
    const fs::path target = dir / name;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      fail(res, errno == EEXIST ? 409 : 500, errno == EEXIST ? "That file is already there." : "The file cannot be stored.");
      return;
    }
    std::size_t total = 0, counted = 0;
    bool too_big = false, over_quota = false, write_failed = false;
    const bool read = reader([&](const char* data, std::size_t n) {
      total += n;
      if (total > cfg.max_upload_bytes) {
        too_big = true;
        return false;
      }
      {
        // Counted as it arrives, so uploads running side by side share the quota.
        std::lock_guard lock(s->m);
        if (s->uploaded + n > cfg.max_session_upload_bytes) {
          over_quota = true;
          return false;
        }
        s->uploaded += n;
        counted += n;
      }
      while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          write_failed = true;
          return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
      }
      return true;
    });
    const bool closed_ok = ::close(fd) == 0;
    body_read = read && !too_big && !over_quota && !write_failed;
    if (!read || too_big || over_quota || write_failed || !closed_ok) {
      ::unlink(target.c_str());
      {
        std::lock_guard lock(s->m);
        s->uploaded -= std::min(s->uploaded, counted);
      }
      if (too_big)
        fail(res, 413, "The file is too large.");
      else if (over_quota)
        fail(res, 413, "This session's uploads have reached their limit.");
      else
        fail(res, write_failed || !closed_ok ? 500 : 400, "The file did not arrive whole.");
      return;
    }
    {
      std::lock_guard lock(s->m);
      s->last_activity = now();
    }
    answer(res, 201, json{{"file", folder + "/" + name}, {"folder", folder}});
  }

  // GET /api/download/T[/N] and /api/image/T/N: a file the worker left in its area.
  void sessionFile(const http::Request& req, http::Response& res, const char* area, bool attachment) {
    auto s = find(req);
    auto notFound = [&] { fail(res, 404, "No such file."); };
    if (!s) {
      signedOut(res);
      return;
    }
    const std::string token = req.matches.size() > 1 ? req.matches[1] : std::string();
    std::string name = req.matches.size() > 2 ? req.matches[2] : std::string();
    std::error_code ec;
    const fs::path root = folderOf(*s);
    const fs::path dir = root / area / token;
    if (root.empty() || !isFolderName(token) || !fs::is_directory(fs::symlink_status(dir, ec))) return notFound();
    if (name.empty()) {
      // The folder's only file.
      int files = 0;
      for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (fs::is_regular_file(e.symlink_status(ec))) {
          name = e.path().filename().string();
          ++files;
        }
      }
      if (files != 1) return notFound();
    }
    const fs::path file = dir / name;
    // Only the folder's own regular files: a symbolic link is never followed.
    if (!isSafeFileName(name) || !fs::is_regular_file(fs::symlink_status(file, ec))) return notFound();
    std::string type = contentTypeFor(file);
    if (!attachment) {
      static const std::map<std::string, std::string> images = {{".png", "image/png"}, {".jpg", "image/jpeg"},
                                                                 {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
                                                                 {".bmp", "image/bmp"}, {".ico", "image/x-icon"}};
      auto it = images.find(lower(file.extension().string()));
      if (it == images.end()) return notFound();
      type = it->second;
    } else {
      // "?view=1": a PDF or a picture shown in the browser's own tab (to read, to print);
      // everything else is only ever a download.
      static const std::map<std::string, std::string> viewable = {
          {".pdf", "application/pdf"}, {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
          {".gif", "image/gif"}};
      auto it = viewable.find(lower(file.extension().string()));
      if (req.has_param("view") && it != viewable.end()) {
        type = it->second;
        res.set_header("Content-Disposition", "inline");
      } else {
        type = "application/octet-stream";
        res.set_header("Content-Disposition", attachmentHeader(name));
      }
    }
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    const auto size = fs::file_size(file, ec);
    if (!*in || ec) return notFound();
    res.status = 200;
    res.set_content_provider(static_cast<std::size_t>(size), type,
                             [in](std::size_t offset, std::size_t length, const http::DataSink& sink) {
                               char buf[65536];
                               in->seekg(static_cast<std::streamoff>(offset));
                               const auto n = static_cast<std::streamsize>(std::min(length, sizeof buf));
                               in->read(buf, n);
                               const auto got = in->gcount();
                               if (got <= 0) return false;
                               return sink(buf, static_cast<std::size_t>(got));
                             });
  }

  void logout(const http::Request& req, http::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    closeInOrder(s, "signed out");
    answer(res, 200, json::object());
  }

  // Asks the program to close as its Exit does: every window through its own close, then
  // the worker ends by itself. The page goes on getting events meanwhile (a window may ask
  // the user something first); the sweep ends a worker that takes too long.
  // `gone`: the page has gone, so the program's windows close without asking anything (what
  // they hold unsaved is given up as their Cancel would): nobody could answer, and what a
  // given-up sale charged is put back at once rather than when the close times out.
  void closeInOrder(const std::shared_ptr<Session>& s, const std::string& reason, bool gone = false) {
    {
      std::lock_guard lock(s->m);
      if (s->closing || s->worker_gone || s->removed) return;
      s->closing = now();
      s->end_reason = reason;
      s->to_worker += encodeFrameText(gone ? R"({"close":true,"gone":true})" : R"({"close":true})");
      watch(*s);
    }
    log("session " + std::to_string(s->id) + " of " + forLog(s->user.name) + " closing: " + reason);
  }

  void sessionInfo(const http::Request& req, http::Response& res) {
    auto s = session(req, res, false);
    if (!s) return;
    answer(res, 200, json{{"user", s->user.name}, {"csrf", s->csrf}});
  }

  // The "after" of an events poll or an answered action: the browser has every message up
  // to it. False (with the answer written) when it is malformed.
  static bool afterParam(const http::Request& req, http::Response& res, std::uint64_t& after) {
    after = 0;
    if (!req.has_param("after")) return true;
    const std::string a = req.get_param_value("after");
    if (a.empty() || a.size() > 19 || a.find_first_not_of("0123456789") != std::string::npos) {
      fail(res, 400, "Bad 'after'.");
      return false;
    }
    after = std::stoull(a);
    return true;
  }

  // Under the session's lock: the messages up to `after` are acknowledged and forgotten.
  // Answers `after`, capped at the last message there is.
  std::uint64_t acknowledge(Session& s, std::uint64_t after) {
    if (after > s.last_seq) after = s.last_seq;
    bool freed = false;
    while (!s.outbox.empty() && s.outbox.front().seq <= after) {
      s.outbox_bytes -= s.outbox.front().text.size();
      s.outbox.pop_front();
      freed = true;
    }
    if (freed) watch(s);  // the relay may have paused reading this worker
    return after;
  }

  // Under the session's lock: the answer {"seq":S,"messages":[…]} with every message kept,
  // written straight into the reply's body; each message's text is the worker's own.
  static void writeMessages(Session& s, std::uint64_t after, http::Response& res) {
    std::string& body = res.body;
    body.clear();
    std::size_t size = 40 + s.outbox_bytes + s.outbox.size();
    body.reserve(size);
    body += "{\"seq\":";
    body += std::to_string(s.outbox.empty() ? after : s.outbox.back().seq);
    body += ",\"messages\":[";
    bool first = true;
    for (const Event& e : s.outbox) {
      if (!first) body += ',';
      body += e.text;
      first = false;
    }
    body += ']';
    res.status = 200;
    res.set_header("Content-Type", "application/json; charset=utf-8");
  }

  // POST /api/action hands the action to the worker. With ?after=N (the events the page
  // has) and a numbered action ("seq"), the answer waits until the worker has carried the
  // action out, at most action_wait, and carries what the worker sent meanwhile as an
  // events poll would, so a user's move costs one request; the page's poll is not woken for
  // those messages. Without them: 202 {} at once, and everything comes by the poll.
  // It runs on the connections' loop, as soon as the body is in (it never blocks: the session's
  // lock is held only for moments, and the channel is written without waiting), so the worker
  // hears of the action without a handler thread being woken first; only the wait for the
  // worker goes to a handler thread, woken by the worker's answer. The screen has passed it.
  bool early(http::Request& req, http::Response& res, const http::Defer& defer) {
    if (req.method != "POST" || req.path != "/api/action") return false;
    try {
      Answering w;
      std::unique_lock<std::mutex> lock;
      if (!sendAction(req, res, w, lock)) return true;
      lock.unlock();
      auto waiting = std::make_shared<Answering>(std::move(w));
      // The screen's headers go with the answer given later.
      auto given = std::make_shared<http::Response>();
      given->headers = res.headers;
      http::Reply reply = defer();
      if (!http->runApart([this, waiting, given, reply] {
            std::unique_lock held(waiting->s->m);
            awaitWorker(*waiting->s, held, waiting->seq, waiting->until);
            answerAction(*waiting, held, *given);
            reply(std::move(*given));
          })) {
        // Stopping: no answer begins; the connection closes unanswered.
        std::lock_guard held(waiting->s->m);
        --waiting->s->answering;
      }
    } catch (const std::exception& e) {
      log(std::string("request failed: ") + e.what());
      fail(res, 500, "The request failed.");
    }
    return true;
  }

  // An answered action waiting for its worker.
  struct Answering {
    std::shared_ptr<Session> s;
    long long seq = -1;
    std::uint64_t after = 0;  // the events the page has
    Clock::time_point until;  // answered by then, done or not
  };

  // The action handed to its worker (or queued behind actions its channel has not taken
  // yet, for the relay to send). True when its answer waits for the worker: `w` says for what,
  // the session counts it among those answering, and `lock` holds the session's lock; false
  // when `res` is its answer already.
  bool sendAction(const http::Request& req, http::Response& res, Answering& w, std::unique_lock<std::mutex>& lock) {
    auto s = session(req, res, true);
    if (!s) return false;
    if (req.body.size() > cfg.max_request_bytes) {
      fail(res, 413, "The request is too large.");
      return false;
    }
    std::uint64_t after = 0;
    if (!afterParam(req, res, after)) return false;
    auto numbered = actionSeq(req.body);
    if (!numbered) {
      fail(res, 400, "An action is one JSON value.");
      return false;
    }
    const long long seq = req.has_param("after") ? *numbered : -1;
    std::string frame = encodeFrameText(req.body);
    lock = std::unique_lock(s->m);
    if (s->worker_gone) {
      answer(res, 410, json{{"error", "The session has ended."}, {"ended", s->end_reason}});
      return false;
    }
    if (s->to_worker.size() + frame.size() > kToWorkerMaxBytes) {
      fail(res, 503, "The session is busy. Try again.");
      return false;
    }
    const bool queued = !s->to_worker.empty();
    s->to_worker += frame;
    s->last_activity = now();
    // Nothing waits before it: it goes to the worker from here, not through the relay,
    // which is told only of what the channel would not take.
    if (!queued) sendToWorker(*s);
    watch(*s);
    if (seq < 0) {
      lock.unlock();
      answer(res, 202, json::object());
      return false;
    }
    ++s->answering;
    w.after = acknowledge(*s, after);
    w.seq = seq;
    w.until = Clock::now() + cfg.action_wait;
    w.s = std::move(s);
    return true;
  }

  // Under the session's lock, which it lets go: the answered action's reply, every message
  // the worker has sent in it.
  void answerAction(const Answering& w, std::unique_lock<std::mutex>& lock, http::Response& res) {
    Session& s = *w.s;
    --s.answering;
    writeMessages(s, w.after, res);
    res.body += '}';
    s.handed = std::max(s.handed, s.last_seq);
    // Another answered action waiting for the read turn takes it. A poll waiting meanwhile
    // is left asleep: every message there is went in this answer, so it would only wake to
    // wait again, a switch of threads each page down.
    const bool others = s.answering > 0;
    lock.unlock();
    if (others) s.cv.notify_all();
  }

  static bool actionDone(const Session& s, long long seq, bool stopping) {
    return s.worker_done >= seq || s.worker_gone || s.removed || stopping;
  }
  // Under the session's lock: the worker's channel may be read by whoever takes the turn.
  static bool mayRead(const Session& s) {
    return !s.reading && s.read_end == Session::ReadEnd::None && s.fd >= 0 && !s.outboxFull();
  }

  // Under the session's lock (held again on return): waits until the worker has carried out
  // the action numbered `seq`, until `until` at most. While nobody else reads the worker's
  // channel this thread reads it itself, so the answer wakes it straight from the socket
  // rather than through the relay; the relay is not told of the channel's reads meanwhile,
  // and nobody is woken to take the turn or to give it back.
  void awaitWorker(Session& s, std::unique_lock<std::mutex>& lock, long long seq, Clock::time_point until) {
    auto done = [&] { return actionDone(s, seq, stopping); };
    bool took = false;
    while (!done()) {
      if (!mayRead(s)) {
        watch(s);  // what came meanwhile is the relay's while this thread waits
        if (!s.cv.wait_until(lock, until, [&] { return done() || mayRead(s); })) break;
        continue;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) break;
      s.reading = true;
      watch(s);
      lock.unlock();
      took = true;
      pollfd fds[2] = {{s.fd, POLLIN, 0}, {s.wait_fd, POLLIN, 0}};
      const int r = ::poll(fds, 2, static_cast<int>(left));
      // One read: the answer and its idle message mostly come in it whole.
      if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) s.take(1, cfg.log, true);
      if (r > 0 && fds[1].revents) {
        std::uint64_t n;
        [[maybe_unused]] auto got = ::read(s.wait_fd, &n, sizeof n);
      }
      lock.lock();
      s.reading = false;
    }
    if (took) {
      // The turn goes back: the relay reads what comes next, and is woken to hear of a
      // channel that ended meanwhile, as it is no longer told of it.
      watch(s);
      if (s.read_end != Session::ReadEnd::None) wake();
    }
  }

  // Under the session's lock: as much of to_worker as its channel takes now.
  static void sendToWorker(Session& s) {
    while (!s.to_worker.empty() && s.fd >= 0) {
      ssize_t n = ::send(s.fd, s.to_worker.data(), s.to_worker.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) s.to_worker.clear();  // the worker is gone
        return;
      }
      s.to_worker.erase(0, static_cast<std::size_t>(n));
    }
  }

  void events(const http::Request& req, http::Response& res) {
    auto s = session(req, res, true);
    if (!s) return;
    std::uint64_t after = 0;
    if (!afterParam(req, res, after)) return;
    std::unique_lock lock(s->m);
    ++s->polls;
    s->last_poll = now();
    after = acknowledge(*s, after);
    // Messages an action's answer carries (or is waiting for) do not end the poll.
    s->cv.wait_for(lock, cfg.poll_timeout, [&] {
      return (s->answering == 0 && s->last_seq > std::max(after, s->handed)) || s->worker_gone || s->removed ||
             stopping;
    });
    --s->polls;
    s->last_poll = now();
    if (s->removed && !s->worker_gone) {
      lock.unlock();
      signedOut(res);
      return;
    }
    writeMessages(*s, after, res);
    const bool ended = s->worker_gone;
    if (ended) res.body += ",\"ended\":" + json(s->end_reason).dump();
    res.body += '}';
    lock.unlock();
    if (ended) endSession(s, "delivered");
  }

  void staticFile(const http::Request& req, http::Response& res) {
    auto notFound = [&] {
      res.status = 404;
      res.set_content("Not found\n", "text/plain; charset=utf-8");
    };
    std::string path = req.path;
    if (path.empty() || path[0] != '/') return notFound();
    if (path == "/") path = "/index.html";
    fs::path rel;
    std::size_t start = 1;
    while (start <= path.size()) {
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      std::string seg = path.substr(start, end - start);
      // No parent steps, no hidden files, nothing a file system might read as a
      // separator or a terminator.
      if (seg.empty() || seg[0] == '.' || seg.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
        return notFound();
      rel /= seg;
      start = end + 1;
    }
    std::error_code ec;
    fs::path full = fs::weakly_canonical(static_root / rel, ec);
    if (ec) return notFound();
    // Symbolic links are followed, but the file must still be inside the folder.
    auto [root_end, full_it] = std::mismatch(static_root.begin(), static_root.end(), full.begin(), full.end());
    if (root_end != static_root.end() || full_it == full.end()) return notFound();
    if (!fs::is_regular_file(full, ec)) return notFound();
    std::ifstream in(full, std::ios::binary);
    if (!in) return notFound();
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("Cache-Control", "no-cache");
    res.status = 200;
    res.set_content(content, contentTypeFor(full));
  }

  // Host names a request may carry: the address the server listens on, "localhost" when
  // that is a loopback address, any IP address when it listens on all of them, and the
  // names given in the configuration. Anything else is a page from another name that
  // resolves here (DNS rebinding) and is refused, as the browser would otherwise treat it
  // as that page's own origin.
  bool knownHost(const http::Request& req) const {
    if (req.get_header_value_count("Host") != 1) return false;
    std::string host = lower(req.get_header_value("Host"));
    if (!host.empty() && host.front() == '[') {
      const std::size_t close = host.find(']');
      if (close == std::string::npos) return false;
      host = host.substr(1, close - 1);
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
      host.erase(colon);
    }
    if (host.empty()) return false;
    const std::string listening = lower(cfg.address);
    if (host == listening) return true;
    for (const std::string& name : cfg.host_names)
      if (host == lower(name)) return true;
    unsigned char raw[sizeof(in6_addr)];
    const bool ip = ::inet_pton(AF_INET, host.c_str(), raw) == 1 || ::inet_pton(AF_INET6, host.c_str(), raw) == 1;
    if (listening == "0.0.0.0" || listening == "::" || listening.empty()) return ip;
    const bool loopback = listening.rfind("127.", 0) == 0 || listening == "::1" || listening == "localhost";
    return loopback && host == "localhost";
  }

  // Every request passes here before its body is read: it must name this server, a body
  // must announce its length (only uploads may stream in chunks), and no body may be larger
  // than its call allows: before sign-in (a sign-in, or a call without a live session and its
  // token) no larger than a sign-in's, so strangers' bodies arriving slowly hold little (and
  // draw on the strangers' part of the bodies' budget, a signed-in session's on its own share
  // and its user's, see http::Options::body_budget). A
  // POST must be JSON and, when the browser names its origin, come from this server. A
  // request refused here has its connection closed, since its body (unread) would otherwise
  // be taken for the next request.
  bool screen(http::Request& req, http::Response& res) {
    const bool api = req.path.rfind("/api/", 0) == 0;
    if (api) {
      res.set_header("Cache-Control", "no-store");
      res.set_header("Pragma", "no-cache");
    }
    auto refuse = [&](int status, const std::string& message) {
      fail(res, status, message);
      closeAfter(res);
      return false;
    };
    if (!knownHost(req)) return refuse(421, "This server does not answer to that name.");
    const bool has_length = req.has_header("Content-Length");
    const std::string length = req.get_header_value("Content-Length");
    const bool chunked = req.has_header("Transfer-Encoding");
    if (req.get_header_value_count("Content-Length") > 1 || req.get_header_value_count("Transfer-Encoding") > 1 ||
        (has_length && chunked) || (chunked && lower(req.get_header_value("Transfer-Encoding")) != "chunked") ||
        (has_length && (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)))
      return refuse(400, "Bad request length.");
    const unsigned long long declared = has_length ? std::stoull(length) : 0;
    if (req.method == "GET" || req.method == "HEAD") {
      if (chunked || declared > 0) return refuse(400, "A request to read carries no body.");
      return true;
    }
    if (req.method != "POST") return refuse(405, "Method not allowed.");
    if (req.has_header("Origin")) {
      const std::string origin = lower(req.get_header_value("Origin"));
      const std::string expected = std::string(tls ? "https://" : "http://") + lower(req.get_header_value("Host"));
      if (origin != expected) return refuse(403, "Cross-site request refused.");
    }
    const bool upload = req.path == "/api/upload";
    if (upload ? !has_length && !chunked : !has_length) return refuse(411, "The request must give its length.");
    bool token = false;
    const auto known = req.path == "/api/login" ? nullptr : cookieSession(req, token);
    if (known && token) {
      req.vouched = true;
      req.session = known->key;
      req.user = known->user.name;
    }
    if (declared > (upload ? cfg.max_upload_bytes : req.vouched ? cfg.max_request_bytes : cfg.max_sign_in_bytes)) {
      // A call of a session that has ended (or without its token) is told that, as a small one
      // is, so the page can say so: its size is not what is wrong with it.
      if (api && !upload && req.path != "/api/login") {
        if (!known) {
          signedOut(res);
          closeAfter(res);
          return false;
        }
        if (!req.vouched) return refuse(403, "The request does not carry this session's token.");
      }
      return refuse(413, upload ? "The file is too large." : "The request is too large.");
    }
    if (api) {
      const std::string type = lower(req.get_header_value("Content-Type"));
      if (upload) {
        if (type.rfind("application/octet-stream", 0) != 0)
          return refuse(415, "Files are sent as application/octet-stream.");
      } else if (type.rfind("application/json", 0) != 0) {
        return refuse(415, "Requests are sent as application/json.");
      }
    }
    return true;
  }

  // The calls by method and path; a request that passed the screen comes here on a handler
  // thread, its body read (an upload's is read by storeUpload as it is stored).
  void route(http::Request& req, http::Response& res, const http::ContentReader* reader, const http::Defer& defer) {
    try {
      routeNow(req, res, reader, defer);
    } catch (const std::exception& e) {
      log(std::string("request failed: ") + e.what());
      fail(res, 500, "The request failed.");
    } catch (...) {
      log("request failed");
      fail(res, 500, "The request failed.");
    }
  }

  void routeNow(http::Request& req, http::Response& res, const http::ContentReader* reader, const http::Defer& defer) {
    const std::string& p = req.path;
    const bool api = p.rfind("/api/", 0) == 0;
    // "<prefix><folder>" then "/<name>" (`name_needed`) or optionally so: the folder and the
    // name go to req.matches[1] and [2].
    const auto filePath = [&](std::string_view prefix, bool name_needed) {
      if (p.size() < prefix.size() + kFolderNameBytes * 2 || p.compare(0, prefix.size(), prefix) != 0) return false;
      const std::string folder = p.substr(prefix.size(), kFolderNameBytes * 2);
      std::string rest = p.substr(prefix.size() + folder.size());
      if (!isFolderName(folder)) return false;
      if (!rest.empty() && (rest[0] != '/' || rest.size() == 1 || rest.find('/', 1) != std::string::npos)) return false;
      if (rest.empty() && name_needed) return false;
      req.matches = {p, folder, rest.empty() ? std::string() : rest.substr(1)};
      return true;
    };
    if (req.method == "POST") {
      if (p == "/api/login") return login(req, res, defer);
      if (p == "/api/logout") return logout(req, res);
      if (p == "/api/upload" && reader) return upload(req, res, *reader);
      if (api) return fail(res, 404, "No such call.");
      res.status = 404;
      return;
    }
    // GET and HEAD (the screen lets no other method through).
    if (p == "/api/session") return sessionInfo(req, res);
    if (p == "/api/events") return events(req, res);
    if (filePath("/api/download/", false)) return sessionFile(req, res, "download", true);
    if (filePath("/api/image/", true)) return sessionFile(req, res, "image", false);
    if (api) return fail(res, 404, "No such call.");
    staticFile(req, res);
  }

  http::Options httpOptions() const {
    http::Options o;
    o.address = cfg.address;
    o.port = cfg.port;
    o.tls_certificate = cfg.tls_certificate.string();
    o.tls_private_key = cfg.tls_private_key.string();
    o.head_timeout = cfg.request_head_timeout;
    o.keep_alive_timeout = std::max<std::chrono::milliseconds>(cfg.keep_alive_timeout, std::chrono::seconds(1));
    o.max_connections = cfg.max_connections;
    o.max_connections_per_address = cfg.max_connections_per_address;
    o.body_grace = cfg.request_body_grace;
    o.min_body_rate = cfg.min_body_rate;
    o.max_body_bytes = std::max(cfg.max_request_bytes, cfg.max_sign_in_bytes);
    o.body_budget = cfg.max_body_bytes_held;
    o.stranger_body_budget = cfg.max_stranger_body_bytes_held;
    o.address_body_share = cfg.max_address_body_bytes_held;
    o.session_body_share = cfg.max_session_body_bytes_held;
    o.user_body_share = cfg.max_user_body_bytes_held;
    o.max_threads = cfg.max_threads;
    o.kept_threads = cfg.kept_threads;
    o.idle_thread_end = cfg.idle_thread_end;
    o.default_headers = {{"Content-Security-Policy", kContentSecurityPolicy},
                         {"X-Content-Type-Options", "nosniff"},
                         {"X-Frame-Options", "DENY"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Cross-Origin-Opener-Policy", "same-origin"}};
    o.log = cfg.log;
    return o;
  }

  // ---------------------------------------------------------------- relay thread
  // The relay waits on one epoll set: its own wake-up (new sessions, control items, a channel
  // that ended under an answered action's turn, the stop), the launcher's socket, and each
  // worker's channel for what the session needs of it now (see watch). Request threads keep
  // the channels' entries in step, so an answered action neither wakes it nor makes it look
  // at every session.
  void relayLoop() {
    auto last_sweep = Clock::now();
    std::uint32_t launcher_interest = EPOLLIN;
    epoll_event events[64];
    while (!relay_quit) {
      takeQueued();
      const std::uint32_t launcher_want =
          launcher_gone ? 0 : EPOLLIN | (pending_control.empty() ? 0u : std::uint32_t{EPOLLOUT});
      if (launcher_want != launcher_interest) {
        epoll_event ev{};
        ev.events = launcher_want;
        ev.data.ptr = launcher.get();
        ::epoll_ctl(relay_fd, launcher_want == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD, launcher->fd(), &ev);
        launcher_interest = launcher_want;
      }
      const auto to_sweep = std::chrono::ceil<std::chrono::milliseconds>(last_sweep + std::chrono::seconds(1) -
                                                                         Clock::now()).count();
      const int r = ::epoll_wait(relay_fd, events, std::size(events), static_cast<int>(std::clamp<long long>(to_sweep, 0, 1000)));
      if (r < 0 && errno != EINTR) {
        log(std::string("relay: epoll_wait failed: ") + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      bool woken = false;
      for (int i = 0; i < r; ++i) {
        const std::uint32_t ev = events[i].events;
        void* const who = events[i].data.ptr;
        if (who == this) {
          std::uint64_t n;
          [[maybe_unused]] auto got = ::read(wake_fd, &n, sizeof n);
          woken = true;
        } else if (who == launcher.get()) {
          if (ev & (EPOLLIN | EPOLLHUP | EPOLLERR)) readReports();
        } else {
          // The session is the relay's as long as it is registered: it leaves only below.
          Session& s = *static_cast<Session*>(who);
          if (ev & (EPOLLIN | EPOLLHUP | EPOLLERR)) readWorker(s);
          if (ev & (EPOLLOUT | EPOLLHUP | EPOLLERR)) writeWorker(s);
        }
      }
      if (woken) hearEnded();
      flushControl();
      auto real = Clock::now();
      for (auto& [id, s] : relayed)
        if (s->eof && !s->exited && !s->kill_sent && s->eof_at && real - *s->eof_at >= cfg.kill_grace) {
          // It closed its channel but has not ended: make sure it does.
          pending_control.push_back(ControlItem{ControlItem::Kind::Kill, s->id, -1});
          s->kill_sent = true;
        }
      finishSessions();
      if (real - last_sweep >= std::chrono::seconds(1)) {
        last_sweep = real;
        sweep();
      }
    }
  }

  // Channels that ended while an answered action held their read turn: the relay is no
  // longer told of them, so it looks when woken, and at each sweep.
  void hearEnded() {
    for (auto& [id, s] : relayed) {
      if (s->eof) continue;
      Session::ReadEnd end;
      {
        std::lock_guard lock(s->m);
        end = s->reading ? Session::ReadEnd::None : s->read_end;
      }
      if (end != Session::ReadEnd::None) readEnded(*s, end);
    }
  }

  void takeQueued() {
    std::lock_guard lock(queue_mutex);
    for (auto& s : incoming) {
      relayed[s->id] = s;
      std::lock_guard slock(s->m);
      s->watched = true;
      watch(*s);
    }
    incoming.clear();
    while (!control.empty()) {
      pending_control.push_back(std::move(control.front()));
      control.pop_front();
    }
  }

  void flushControl() {
    while (!pending_control.empty()) {
      ControlItem& item = pending_control.front();
      if (item.kind == ControlItem::Kind::Kill) {
        auto it = relayed.find(item.id);
        if (it == relayed.end() || it->second->exited) {
          pending_control.pop_front();
          continue;
        }
        it->second->kill_sent = true;
      }
      WorkerLauncher::SendResult sent = launcher_gone ? WorkerLauncher::SendResult::Gone
                                        : item.kind == ControlItem::Kind::Spawn
                                            ? launcher->sendSpawnAhead(item.id, item.worker_fd)
                                            : launcher->sendKill(item.id);
      if (sent == WorkerLauncher::SendResult::Busy) return;
      if (item.worker_fd >= 0) ::close(item.worker_fd);  // the launcher has its own copy now, or none
      if (sent == WorkerLauncher::SendResult::Gone) launcherGone();
      if (sent != WorkerLauncher::SendResult::Sent && item.kind == ControlItem::Kind::Spawn) {
        log("session " + std::to_string(item.id) + ": worker could not be started");
        workerExited(item.id, false);
      }
      pending_control.pop_front();
    }
  }

  void launcherGone() {
    if (launcher_gone.exchange(true)) return;
    log("the worker launcher has ended; every session's worker ends with it");
    for (auto& [id, s] : relayed) workerExited(id, false);
  }

  void workerExited(std::uint64_t id, bool clean) {
    auto it = relayed.find(id);
    if (it == relayed.end() || it->second->exited) return;
    it->second->exited = true;
    it->second->exit_clean = clean;
    --live_workers;
    // What the session's buffers and relay held is free now: handed back to the system
    // rather than kept by the allocator for a session that may never come.
    trimHeap();
  }

  void readReports() {
    for (;;) {
      bool gone = false;
      auto r = launcher->readReport(gone);
      if (gone) {
        launcherGone();
        return;
      }
      if (!r) return;
      if (r->kind == WorkerReport::Kind::Started) continue;
      auto it = relayed.find(r->id);
      std::string who = "session " + std::to_string(r->id);
      bool signed_in = false;
      if (it != relayed.end()) {
        std::lock_guard lock(it->second->m);
        signed_in = it->second->signed_in;
        if (signed_in) who += " of " + forLog(it->second->user.name);
      }
      // A worker the server itself had ended (sign-out, expiry, shutdown) dying of the
      // signal that ended it is no fault of its own.
      const bool asked = it != relayed.end() && it->second->kill_sent && r->error.empty() &&
                         (r->signal == SIGTERM || r->signal == SIGKILL);
      if (asked) {
        // A worker started ahead of a wrong password is ended as a matter of course.
        if (signed_in) log(who + ": worker ended as asked");
      } else if (!r->clean()) {
        std::string how = !r->error.empty() ? r->error
                          : r->signal        ? "signal " + std::to_string(r->signal)
                                             : "exit status " + std::to_string(r->exit_code);
        log(who + ": worker ended abnormally (" + how + ")");
      }
      workerExited(r->id, r->clean());
    }
  }

  void readWorker(Session& s) {
    {
      // Reported before an answered action took the turn (or before the end was seen):
      // nothing to do here now.
      std::lock_guard lock(s.m);
      if (s.reading || s.read_end != Session::ReadEnd::None || s.fd < 0) return;
      s.reading = true;
    }
    const bool open = s.take(16, cfg.log);
    Session::ReadEnd end;
    {
      std::lock_guard lock(s.m);
      s.reading = false;
      end = s.read_end;
      watch(s);  // the outbox may be full now, or the channel ended
    }
    s.cv.notify_all();  // an answered action may be waiting for the turn
    if (!open) readEnded(s, end);
  }

  // The worker's channel ended under the read turn: closed, or broken by a bad message.
  void readEnded(Session& s, Session::ReadEnd end) {
    workerClosed(s);
    if (end == Session::ReadEnd::Broken && !s.exited && !s.kill_sent) {
      pending_control.push_back(ControlItem{ControlItem::Kind::Kill, s.id, -1});
      s.kill_sent = true;
    }
  }

  void workerClosed(Session& s) {
    if (s.eof) return;
    s.eof = true;
    s.eof_at = Clock::now();
  }

  void writeWorker(Session& s) {
    std::lock_guard lock(s.m);
    sendToWorker(s);
    watch(s);
  }

  void finishSessions() {
    for (auto it = relayed.begin(); it != relayed.end();) {
      Session& s = *it->second;
      if (!(s.eof && s.exited)) {
        ++it;
        continue;
      }
      {
        // Under the lock: a request thread may be writing an action to it.
        std::lock_guard lock(s.m);
        s.watched = false;
        watch(s);
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
      }
      removeSessionFolder(s);
      bool began = false;
      {
        std::lock_guard lock(s.m);
        began = s.signed_in;
        s.worker_gone = true;
        s.to_worker.clear();
        if (s.end_reason.empty()) {
          s.end_reason = s.exit_clean ? "closed" : "failed";
          log("session " + std::to_string(s.id) + " of " + forLog(s.user.name) + " ended: its worker " +
              (s.exit_clean ? "finished" : "failed"));
        }
      }
      s.cv.notify_all();
      if (began && cfg.session_ended) cfg.session_ended(s.user);
      it = relayed.erase(it);
    }
  }

  void sweep() {
    auto t = now();
    throttle.forgetOld(t);
    if (const std::string line = refused.due(t); !line.empty()) log(line);
    std::vector<std::shared_ptr<Session>> idle, gone, stuck;
    {
      std::lock_guard lock(table_mutex);
      for (auto& [key, s] : table) {
        std::lock_guard slock(s->m);
        if (t - s->last_activity > cfg.idle_timeout)
          idle.push_back(s);
        else if (s->closing && t - *s->closing > cfg.close_grace)
          stuck.push_back(s);
        else if (!s->closing && s->polls == 0 && t - s->last_poll > cfg.page_gone)
          gone.push_back(s);
      }
    }
    for (auto& s : idle) endSession(s, "expired");
    for (auto& s : gone) closeInOrder(s, "its page has gone", true);
    for (auto& s : stuck) endSession(s, "did not close in time");
    hearEnded();
    topUpSpares();
    takeQueued();
    flushControl();
  }
};

WebServer::WebServer(WebConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  if (!impl_->cfg.log)
    impl_->cfg.log = [](const std::string& text) { std::fputs(("corvane web: " + text + "\n").c_str(), stderr); };
}

WebServer::~WebServer() { stop(); }

void WebServer::start() {
  Impl& d = *impl_;
  if (d.started) return;
  if (!d.cfg.authenticate || !d.cfg.run_session)
    throw std::invalid_argument("the web server needs an authenticator and a session runner");
  std::error_code ec;
  d.static_root = fs::canonical(d.cfg.static_folder, ec);
  if (ec || !fs::is_directory(d.static_root))
    throw std::invalid_argument("no static folder at " + d.cfg.static_folder.string());
  if (d.cfg.tls_certificate.empty() != d.cfg.tls_private_key.empty())
    throw std::invalid_argument("HTTPS needs both a certificate and a private key");
  d.tls = !d.cfg.tls_certificate.empty();
  if (!d.cfg.device_key.empty() && d.cfg.device_key.size() < 32)
    throw std::invalid_argument("the device key must have at least 32 bytes");
  d.device_key = d.cfg.device_key;
  if (d.device_key.empty()) {
    d.device_key.resize(32);
    randombytes_buf(d.device_key.data(), d.device_key.size());
  }
  if (!d.cfg.unlock_folder.empty()) ::mkdir(d.cfg.unlock_folder.c_str(), 0700);  // the server's own
  if (!d.cfg.company_folder.empty() && !fs::is_directory(d.cfg.company_folder, ec))
    throw std::invalid_argument("no company folder at " + d.cfg.company_folder.string());
  d.files_root = d.cfg.session_files.empty() ? fs::temp_directory_path(ec) / "corvane-web" : d.cfg.session_files;
  fs::create_directories(d.files_root, ec);
  // Sessions' files are private: the folder must be this user's own, not a link someone
  // else planted in a shared temporary folder.
  struct stat st {};
  if (::lstat(d.files_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    throw std::invalid_argument("the session files folder " + d.files_root.string() +
                                " is not a folder of this user's own");
  ::chmod(d.files_root.c_str(), 0700);

  // The threads that carry a request (the connections' loop, the handlers, the relay) and the
  // sessions' workers run a moment each time they are woken: a short turn on a core lets them
  // run as soon as they are woken, beside programs that keep every core busy (see slice.h).
  // Asked here, before any of them starts, so each inherits it; the password checks give it
  // back.
  askShortTurn();
  // First, while there is one thread.
  d.launcher = std::make_unique<WorkerLauncher>(
      WorkerLauncher::Options{d.cfg.run_session, d.cfg.company_folder, d.cfg.kill_grace, d.cfg.log, d.cfg.warm_up,
                              d.cfg.prepare_session});
  d.launcher->start();
  if (d.cfg.check_passwords_apart) {
    d.checker = std::make_unique<PasswordChecker>(d.cfg.authenticate, d.cfg.log);
    try {
      d.checker->start({d.launcher->fd()});
    } catch (...) {
      d.checker.reset();
      d.launcher->stop();
      throw;
    }
    d.checks.runIn(d.checker.get());
  }
  // After the fork: the lock is this process's alone, so it goes the moment the server dies.
  d.removeStaleFolders();
  if (!d.makeInstanceFolder()) {
    d.checker.reset();
    d.launcher->stop();
    throw std::runtime_error("cannot make a folder for sessions' files in " + d.files_root.string());
  }

  d.http = std::make_unique<http::Server>(
      d.httpOptions(), [&d](http::Request& req, http::Response& res) { return d.screen(req, res); },
      [](const http::Request& req) { return req.method == "POST" && req.path == "/api/upload"; },
      [&d](http::Request& req, http::Response& res, const http::ContentReader* reader, const http::Defer& defer) {
        d.route(req, res, reader, defer);
      },
      [&d](http::Request& req, http::Response& res, const http::Defer& defer) { return d.early(req, res, defer); });
  try {
    d.bound_port = d.http->bind();
  } catch (const std::system_error& e) {
    d.http.reset();
    d.checker.reset();
    d.launcher->stop();
    d.removeInstanceFolder();
    const std::string where = d.cfg.address + ":" + std::to_string(d.cfg.port);
    if (e.code().value() == EADDRINUSE)
      throw std::runtime_error("the port " + std::to_string(d.cfg.port) + " (" + where +
                               ") is in use: another program, perhaps another server, listens on it");
    throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(e.code().value()));
  } catch (const std::invalid_argument&) {
    d.http.reset();
    d.checker.reset();
    d.launcher->stop();
    d.removeInstanceFolder();
    throw std::invalid_argument("cannot use the certificate " + d.cfg.tls_certificate.string());
  }
  d.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  d.relay_fd = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event woken{}, reports{};
  woken.events = reports.events = EPOLLIN;
  woken.data.ptr = &d;
  reports.data.ptr = d.launcher.get();
  if (d.wake_fd < 0 || d.relay_fd < 0 || ::epoll_ctl(d.relay_fd, EPOLL_CTL_ADD, d.wake_fd, &woken) != 0 ||
      ::epoll_ctl(d.relay_fd, EPOLL_CTL_ADD, d.launcher->fd(), &reports) != 0) {
    const std::string why = std::strerror(errno);
    for (int* fd : {&d.wake_fd, &d.relay_fd})
      if (*fd >= 0) ::close(std::exchange(*fd, -1));
    d.checker.reset();
    d.launcher->stop();
    d.removeInstanceFolder();
    throw std::runtime_error("the relay cannot start: " + why);
  }
  d.started = true;
  d.relay_thread = std::thread([&d] { d.relayLoop(); });
  d.http->start();
  d.log("serving " + url() + " from " + d.static_root.string());
}

void WebServer::stop() {
  Impl& d = *impl_;
  std::unique_lock guard(d.stop_mutex);
  if (!d.started || d.stopped) return;
  d.stopping = true;
  d.http->beginStop();  // the answers of the waits woken here begin no more
  {
    std::lock_guard lock(d.table_mutex);
    for (auto& [key, s] : d.table) {
      std::lock_guard slock(s->m);
      s->cv.notify_all();
      s->wakeWaiter();
    }
  }
  d.throttle.dropWaiting();
  d.http->stop();
  d.checks.stop();
  if (d.checker) d.checker->stop();
  d.relay_quit = true;
  d.wake();
  if (d.relay_thread.joinable()) d.relay_thread.join();
  // Closing the channels tells the workers to finish; closing the control socket makes
  // the launcher end whoever is left and exit.
  d.takeQueued();
  for (auto& item : d.pending_control)
    if (item.worker_fd >= 0) ::close(item.worker_fd);
  d.pending_control.clear();
  for (auto& [id, s] : d.relayed)
    if (s->fd >= 0) {
      ::close(s->fd);
      s->fd = -1;
    }
  d.launcher->stop();
  {
    std::lock_guard lock(d.spare_mutex);
    d.spares.clear();
  }
  for (auto& [id, s] : d.relayed) d.removeSessionFolder(*s);
  d.relayed.clear();
  d.removeInstanceFolder();
  {
    std::lock_guard lock(d.table_mutex);
    d.table.clear();
  }
  d.live_workers = 0;
  ::close(d.wake_fd);
  d.wake_fd = -1;
  ::close(d.relay_fd);
  d.relay_fd = -1;
  d.log("stopped");
  d.stopped = true;
  guard.unlock();
  d.stopped_cv.notify_all();
}

void WebServer::wait() {
  Impl& d = *impl_;
  std::unique_lock lock(d.stop_mutex);
  d.stopped_cv.wait(lock, [&] { return d.stopped || !d.started; });
}

int WebServer::port() const { return impl_->bound_port; }

std::string WebServer::url() const {
  const std::string& a = impl_->cfg.address;
  const std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
  return std::string(impl_->tls ? "https://" : "http://") + host + ":" + std::to_string(port()) + "/";
}

WebStats WebServer::stats() const {
  WebStats st;
  {
    std::lock_guard lock(impl_->table_mutex);
    st.sessions = impl_->table.size();
  }
  st.workers = impl_->live_workers.load();
  st.connections = impl_->http ? impl_->http->connections() : 0;
  st.body_bytes = impl_->http ? impl_->http->bodyBytesHeld() : 0;
  st.stranger_body_bytes = impl_->http ? impl_->http->bodyBytesHeld(true) : 0;
  return st;
}

}  // namespace crv::web
