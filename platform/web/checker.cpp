#include "platform/web/checker.h"
#include "platform/web/slice.h"

#include <sodium.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace crv::web {

namespace {

using nlohmann::json;

// A request carries a user name and a password of at most a few KiB (escaped, a few times
// that); an answer a user's name and details.
constexpr std::size_t kMessageMax = 256 * 1024;

void wipeSecret(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
}

// One check, on a thread of the checker's own; the answer goes on `reply`, which is closed.
void answerCheck(const Authenticator& check, int reply, std::string user, std::string password, int lowerBy) {
  lowerThisThread(lowerBy);
  json answer;
  try {
    const std::optional<UserInfo> who = check(user, password);
    answer = who ? json{{"user", {{"name", who->name}, {"details", who->details}}}} : json{{"wrong", true}};
  } catch (const CompanyUnavailable& e) {
    answer = json{{"unavailable", e.what()}};
  } catch (const std::exception& e) {
    answer = json{{"error", e.what()}};
  } catch (...) {
    answer = json{{"error", "the check failed"}};
  }
  wipeSecret(password);
  sendWithDescriptor(reply, answer.dump(-1, ' ', false, json::error_handler_t::replace), -1);
  ::close(reply);
}

[[noreturn]] void checkerMain(int ctl, const Authenticator& check, pid_t keeper) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != keeper) ::_exit(0);
  std::string buf(kMessageMax, '\0');
  for (;;) {
    int reply = -1;
    bool whole = false;
    const ssize_t n = receiveWithDescriptor(ctl, buf, reply, whole);
    if (n < 0 && errno == EINTR) continue;
    // The server has closed its end (or gone): checks still under way end with the process.
    if (n <= 0) ::_exit(0);
    json m = json::parse(buf.data(), buf.data() + n, nullptr, false);
    sodium_memzero(buf.data(), std::min(buf.size(), static_cast<std::size_t>(n)));
    if (reply < 0 || !whole || !m.is_object() || !m.contains("user") || !m["user"].is_string() ||
        !m.contains("password") || !m["password"].is_string()) {
      if (m.is_object() && m.contains("password") && m["password"].is_string()) wipeSecret(m["password"].get_ref<std::string&>());
      if (reply >= 0) ::close(reply);
      continue;
    }
    std::string user = m["user"].get<std::string>();
    std::string password = std::move(m["password"].get_ref<std::string&>());
    const int lowerBy = m.value("lower", 0);
    try {
      std::thread(answerCheck, std::cref(check), reply, std::move(user), std::move(password), lowerBy).detach();
    } catch (const std::system_error&) {
      // No thread to be had: answered here, at the checker's own pace.
      answerCheck(check, reply, std::move(user), std::move(password), 0);
    }
  }
}

// The process forked from the server: it keeps one thread, so it may fork safely, and starts
// the checker again whenever it dies (killed, out of memory, crashed) until the server closes
// the control socket. Requests sent meanwhile wait on the socket for the next checker; a check
// under way when one died is lost, and the server checks that sign-in itself.
[[noreturn]] void keeperMain(int ctl, const Authenticator& check, pid_t server) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != server) ::_exit(0);
  // A session of its own (and so its own process group): a Ctrl-C at the server's terminal is
  // the server's to handle, and a check under way when it stops is answered. Where the
  // processor is shared out by session (as Linux does for the sessions of terminals and
  // services), the checks take their own share of it, as each session's worker does, rather
  // than the server's: a crowd's checks on a busy machine no longer leave the connections'
  // threads waiting for a core.
  if (::setsid() < 0) ::setpgid(0, 0);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM}) ::signal(sig, SIG_DFL);
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const pid_t self = ::getpid();
  auto pause = std::chrono::milliseconds(50);
  for (;;) {
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) checkerMain(ctl, check, self);
    if (child > 0) {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ::_exit(0);  // the server closed its end
    }
    // One that dies at once again and again is started more slowly, up to once a few seconds.
    pause = std::chrono::steady_clock::now() - began > std::chrono::seconds(10) ? std::chrono::milliseconds(50)
                                                                                : std::min(pause * 2, std::chrono::milliseconds(4000));
    std::this_thread::sleep_for(pause);
    if (::getppid() != server) ::_exit(0);
  }
}

}  // namespace

void lowerThisThread(int by) {
  // A check runs long: the server's short turn would only switch it out more often.
  usualTurn();
  if (by <= 0) return;
  const auto self = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(19, nice + by));
}

PasswordChecker::PasswordChecker(Authenticator check, LogSink log) : check_(std::move(check)), log_(std::move(log)) {}

PasswordChecker::~PasswordChecker() { stop(); }

void PasswordChecker::start(const std::vector<int>& closeThere) {
  if (pid_ > 0) return;
  pid_ = forkHelper(ctl_, [&](int ctl, pid_t server) {
    for (int fd : closeThere)
      if (fd >= 0) ::close(fd);
    keeperMain(ctl, check_, server);
  });
}

bool PasswordChecker::check(const std::string& user, const std::string& password, int lowerBy,
                            std::optional<UserInfo>& who) {
  who.reset();
  if (ctl_ < 0 || gone_) return false;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
  std::string text = json{{"user", user}, {"password", password}, {"lower", lowerBy}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  const bool sent = sendWithDescriptor(ctl_, text, pair[1]);
  wipeSecret(text);
  ::close(pair[1]);
  std::string buf;
  ssize_t n = -1;
  if (sent) {
    buf.assign(kMessageMax, '\0');
    do n = ::recv(pair[0], buf.data(), buf.size(), MSG_TRUNC);
    while (n < 0 && errno == EINTR);
  }
  ::close(pair[0]);
  // Nothing came back: the checker died (with the check, if it had begun) and is started again,
  // unless the process that starts it has gone too.
  if (n <= 0) {
    if (keeperGone()) {
      if (!gone_.exchange(true) && log_) log_("the password checker has gone; sign-ins are checked in the server");
    } else if (log_) {
      log_("the password checker ended during a check and is started again; that sign-in is checked in the server");
    }
    return false;
  }
  if (static_cast<std::size_t>(n) > buf.size()) throw std::runtime_error("the password check's answer is too long");
  const json a = json::parse(buf.data(), buf.data() + n, nullptr, false);
  if (!a.is_object()) throw std::runtime_error("the password check's answer cannot be read");
  if (a.contains("unavailable")) throw CompanyUnavailable(a.value("unavailable", ""));
  if (a.contains("error")) throw std::runtime_error(a.value("error", ""));
  if (a.value("wrong", false)) return true;
  const json& u = a.contains("user") ? a["user"] : json();
  if (!u.is_object() || !u.contains("name") || !u["name"].is_string())
    throw std::runtime_error("the password check's answer cannot be read");
  UserInfo info;
  info.name = u["name"].get<std::string>();
  if (u.contains("details")) info.details = u["details"];
  who = std::move(info);
  return true;
}

bool PasswordChecker::keeperGone() {
  std::lock_guard lock(reap_);
  if (reaped_) return true;
  if (pid_ <= 0) return true;
  // A moment for a keeper killed with its checker to be seen gone.
  for (int i = 0; i < 20; ++i) {
    const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) return reaped_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void PasswordChecker::stop() {
  if (ctl_ >= 0) ::close(std::exchange(ctl_, -1));
  std::lock_guard lock(reap_);
  if (pid_ > 0 && !reaped_) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  reaped_ = false;
}

}  // namespace crv::web
