#include "platform/web/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/web/heap.h"

namespace crv::web {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kControlMax = 256 * 1024;

void say(const LogSink& log, const std::string& text) {
  if (log) log(text);
}

// Signals whose handlers the host may have set for itself; in the launcher and the
// workers they take their default action again.
void resetSignals() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM}) ::signal(sig, SIG_DFL);
  ::signal(SIGPIPE, SIG_IGN);
}

// The threads of this process.
std::size_t threadCount() {
  std::error_code ec;
  std::size_t n = 0;
  const std::filesystem::directory_iterator end;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec); !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Runs the host's warm-up in the launcher. What it builds every worker inherits; what it
// fails to build each session builds for itself, as it would without a warm-up.
void warmUp(const WorkerLauncher::Options& options) {
  if (!options.warm_up) return;
  const auto began = Clock::now();
  try {
    options.warm_up();
  } catch (const std::exception& e) {
    say(options.log, std::string("the session warm-up failed, sessions start cold: ") + e.what());
    return;
  } catch (...) {
    say(options.log, "the session warm-up failed, sessions start cold");
    return;
  }
  // A fork copies only the thread that calls it: a lock another thread holds at that moment
  // stays held in the worker for ever, and a thread that does not block SIGCHLD takes the
  // workers' ends the launcher waits for.
  if (const std::size_t threads = threadCount(); threads > 1)
    say(options.log, "the session warm-up left " + std::to_string(threads - 1) +
                         " thread(s) running in the worker launcher; its workers may hang or their ends go unseen");
  // What the warm-up built and let go of returns to the system, so the workers' first
  // allocations do not copy the launcher's half-empty pages.
  trimHeap();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
  say(options.log, "sessions start warm (prepared in " + std::to_string(took) + " ms)");
}

// Who signed in, as the server wrote it first on the channel of a worker started ahead;
// nullopt when the channel closed (or broke) before it.
std::optional<UserInfo> awaitUser(SessionChannel& channel) {
  const std::optional<nlohmann::json> m = channel.receive();
  if (!m || !m->is_object() || !m->contains("user") || !(*m)["user"].is_object()) return std::nullopt;
  const nlohmann::json& u = (*m)["user"];
  if (!u.contains("name") || !u["name"].is_string()) return std::nullopt;
  UserInfo user;
  user.name = u["name"].get<std::string>();
  if (u.contains("details")) user.details = u["details"];
  return user;
}

// `ahead`: the user comes on the channel, after the preparation.
[[noreturn]] void workerMain(int channel_fd, UserInfo user, bool ahead, const WorkerLauncher::Options& options,
                             pid_t launcher) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != launcher) ::_exit(1);  // the launcher died before the line above
  // A session of its own (it needs no terminal): where the system shares the processor
  // between sessions rather than between processes, each user's worker gets its own share,
  // as a database server's connection processes do, instead of all of them and the server
  // sharing one while others keep the machine busy.
  ::setsid();
  allocateForOneSession();
  resetSignals();
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.workdir.empty() && ::chdir(options.workdir.c_str()) != 0) {
    say(options.log, "session worker for " + user.name + ": cannot enter " + options.workdir.string() + ": " +
                         std::strerror(errno));
    ::_exit(1);
  }
  int code = 1;
  {
    SessionChannel channel(channel_fd);
    try {
      SessionRunner runner;
      if (ahead) {
        if (options.prepare) runner = options.prepare();
        std::optional<UserInfo> who = awaitUser(channel);
        // Not signed in (or the server has gone): nothing ran for anybody, nothing to say.
        if (!who) ::_exit(0);
        user = std::move(*who);
      }
      code = runner ? runner(channel, user) : options.runner(channel, user);
    } catch (const std::exception& e) {
      say(options.log, "session worker for " + user.name + " failed: " + e.what());
    } catch (...) {
      say(options.log, "session worker for " + user.name + " failed");
    }
  }
  std::fflush(nullptr);
  // _exit, not exit: the process is a copy of the server, whose static objects and
  // at-exit handlers belong to the server.
  ::_exit(code == 0 ? 0 : (code > 0 && code < 256 ? code : 1));
}

class Launcher {
 public:
  Launcher(int ctl, const WorkerLauncher::Options& options) : ctl_(ctl), options_(options) {}

  [[noreturn]] void run(pid_t server) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != server) ::_exit(0);
    // Its own process group: a Ctrl-C at the server's terminal is the server's to handle.
    ::setpgid(0, 0);
    resetSignals();
    warmUp(options_);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGCHLD);
    sigaddset(&mask, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    sfd_ = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd_ < 0) ::_exit(1);

    for (;;) {
      if (ending_ && workers_.empty()) ::_exit(0);
      pollfd fds[2] = {{sfd_, POLLIN, 0}, {ctl_, POLLIN, 0}};
      int r = ::poll(fds, ctl_ >= 0 ? 2 : 1, nextTimeout());
      if (r < 0 && errno != EINTR) ::_exit(1);
      if (r > 0 && fds[0].revents) readSignals();
      if (r > 0 && ctl_ >= 0 && fds[1].revents) readControl();
      hardKills();
    }
  }

 private:
  struct Worker {
    pid_t pid = -1;
    std::optional<Clock::time_point> kill_at;
    bool killed = false;
  };

  int nextTimeout() const {
    std::optional<Clock::time_point> first;
    for (const auto& [id, w] : workers_)
      if (w.kill_at && !w.killed && (!first || *w.kill_at < *first)) first = w.kill_at;
    if (!first) return -1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*first - Clock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
  }

  void report(const nlohmann::json& message) {
    if (ctl_ < 0) return;
    std::string text = message.dump();
    // Blocking is safe here: the server's relay thread never waits on us.
    if (::send(ctl_, text.data(), text.size(), MSG_NOSIGNAL) < 0) beginEnding();
  }

  void terminate(Worker& w) {
    if (w.kill_at) return;
    ::kill(w.pid, SIGTERM);
    w.kill_at = Clock::now() + options_.kill_grace;
  }

  void beginEnding() {
    ending_ = true;
    if (ctl_ >= 0) ::close(ctl_);
    ctl_ = -1;
    for (auto& [id, w] : workers_) terminate(w);
  }

  void hardKills() {
    auto now = Clock::now();
    for (auto& [id, w] : workers_)
      if (w.kill_at && !w.killed && *w.kill_at <= now) {
        ::kill(w.pid, SIGKILL);
        w.killed = true;
      }
  }

  void readSignals() {
    signalfd_siginfo info;
    while (::read(sfd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
      if (info.ssi_signo == SIGTERM) beginEnding();
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
      for (auto it = workers_.begin(); it != workers_.end(); ++it) {
        if (it->second.pid != pid) continue;
        nlohmann::json m{{"op", "exited"}, {"id", it->first}};
        if (WIFSIGNALED(status))
          m["signal"] = WTERMSIG(status);
        else
          m["code"] = WEXITSTATUS(status);
        workers_.erase(it);
        report(m);
        break;
      }
    }
  }

  void readControl() {
    std::string buf(kControlMax, '\0');
    int passed = -1;
    bool whole = false;
    ssize_t n = receiveWithDescriptor(ctl_, buf, passed, whole);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) return;
      beginEnding();
      return;
    }
    if (n == 0) {  // the server closed its end: stop
      beginEnding();
      return;
    }

    nlohmann::json m = nlohmann::json::parse(buf.data(), buf.data() + n, nullptr, false);
    if (m.is_discarded() || !m.is_object() || !whole) {
      if (passed >= 0) ::close(passed);
      return;
    }
    const std::string op = m.value("op", "");
    const std::uint64_t id = m.value("id", std::uint64_t{0});
    if (op == "spawn") {
      spawn(id, m, passed);
      return;
    }
    if (passed >= 0) ::close(passed);
    if (op == "kill") {
      auto it = workers_.find(id);
      if (it != workers_.end()) terminate(it->second);
    }
  }

  void spawn(std::uint64_t id, const nlohmann::json& m, int channel_fd) {
    if (channel_fd < 0) {
      report({{"op", "exited"}, {"id", id}, {"error", "no channel"}});
      return;
    }
    UserInfo user;
    const bool ahead = !m.contains("user");
    const nlohmann::json& u = ahead ? nlohmann::json::object() : m["user"];
    if (u.is_object()) {
      user.name = u.value("name", "");
      if (u.contains("details")) user.details = u["details"];
    }
    const pid_t self = ::getpid();
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ctl_);
      ::close(sfd_);
      workerMain(channel_fd, std::move(user), ahead, options_, self);
    }
    ::close(channel_fd);
    if (pid < 0) {
      report({{"op", "exited"}, {"id", id}, {"error", std::string("fork: ") + std::strerror(errno)}});
      return;
    }
    workers_[id] = Worker{pid, std::nullopt, false};
    report({{"op", "started"}, {"id", id}, {"pid", pid}});
  }

  int ctl_;
  int sfd_ = -1;
  const WorkerLauncher::Options& options_;
  std::map<std::uint64_t, Worker> workers_;
  bool ending_ = false;
};

}  // namespace

WorkerLauncher::WorkerLauncher(Options options) : options_(std::move(options)) {}

WorkerLauncher::~WorkerLauncher() { stop(); }

pid_t forkHelper(int& ctl, const std::function<void(int ctl, pid_t parent)>& run) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
    throw std::system_error(errno, std::generic_category(), "socketpair");
  const pid_t parent = ::getpid();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(sv[0]);
    ::close(sv[1]);
    throw std::system_error(e, std::generic_category(), "fork");
  }
  if (pid == 0) {
    ::close(sv[0]);
    run(sv[1], parent);
    ::_exit(0);
  }
  ::close(sv[1]);
  ctl = sv[0];
  return pid;
}

void WorkerLauncher::start() {
  if (pid_ > 0) return;
  pid_ = forkHelper(ctl_, [this](int ctl, pid_t server) { Launcher(ctl, options_).run(server); });
  ::fcntl(ctl_, F_SETFL, ::fcntl(ctl_, F_GETFL) | O_NONBLOCK);
}

bool sendWithDescriptor(int socket, std::string_view text, int attached, int flags) {
  iovec iov{const_cast<char*>(text.data()), text.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char cbuf[CMSG_SPACE(sizeof(int))];
  if (attached >= 0) {
    std::memset(cbuf, 0, sizeof cbuf);
    msg.msg_control = cbuf;
    msg.msg_controllen = sizeof cbuf;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &attached, sizeof attached);
  }
  for (;;) {
    if (::sendmsg(socket, &msg, flags | MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

ssize_t receiveWithDescriptor(int socket, std::string& buf, int& attached, bool& whole) {
  attached = -1;
  whole = false;
  iovec iov{buf.data(), buf.size()};
  alignas(cmsghdr) char cbuf[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = cbuf;
  msg.msg_controllen = sizeof cbuf;
  const ssize_t n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  if (n < 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&attached, CMSG_DATA(c), sizeof attached);
  whole = !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
  return n;
}

WorkerLauncher::SendResult WorkerLauncher::sendControl(const std::string& text, int fd_to_pass) {
  if (ctl_ < 0) return SendResult::Gone;
  if (sendWithDescriptor(ctl_, text, fd_to_pass, MSG_DONTWAIT)) return SendResult::Sent;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return SendResult::Busy;
  if (errno == EMSGSIZE) return SendResult::Failed;
  return SendResult::Gone;
}

WorkerLauncher::SendResult WorkerLauncher::sendSpawn(std::uint64_t id, const UserInfo& user, int worker_fd) {
  nlohmann::json m{{"op", "spawn"}, {"id", id}, {"user", {{"name", user.name}, {"details", user.details}}}};
  std::string text = m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kControlMax) return SendResult::Failed;
  return sendControl(text, worker_fd);
}

WorkerLauncher::SendResult WorkerLauncher::sendSpawnAhead(std::uint64_t id, int worker_fd) {
  return sendControl(nlohmann::json{{"op", "spawn"}, {"id", id}}.dump(), worker_fd);
}

std::string userFrame(const UserInfo& user) {
  return encodeFrame(nlohmann::json{{"user", {{"name", user.name}, {"details", user.details}}}});
}

WorkerLauncher::SendResult WorkerLauncher::sendKill(std::uint64_t id) {
  return sendControl(nlohmann::json{{"op", "kill"}, {"id", id}}.dump(), -1);
}

std::optional<WorkerReport> WorkerLauncher::readReport(bool& gone) {
  if (ctl_ < 0) {
    gone = true;
    return std::nullopt;
  }
  std::string buf(kControlMax, '\0');
  for (;;) {
    ssize_t n = ::recv(ctl_, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) gone = true;
      return std::nullopt;
    }
    if (n == 0) {
      gone = true;
      return std::nullopt;
    }
    nlohmann::json m = nlohmann::json::parse(buf.data(), buf.data() + n, nullptr, false);
    if (m.is_discarded() || !m.is_object()) continue;
    WorkerReport r;
    r.id = m.value("id", std::uint64_t{0});
    if (m.value("op", "") == "started") {
      r.kind = WorkerReport::Kind::Started;
      r.pid = m.value("pid", 0L);
    } else {
      r.kind = WorkerReport::Kind::Exited;
      r.exit_code = m.value("code", -1);
      r.signal = m.value("signal", 0);
      r.error = m.value("error", "");
    }
    return r;
  }
}

void WorkerLauncher::stop() {
  if (ctl_ >= 0) {
    ::close(ctl_);
    ctl_ = -1;
  }
  if (pid_ > 0) {
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

}  // namespace crv::web
