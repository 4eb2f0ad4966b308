#pragma once
// Per-session worker processes.
//
// Forking a process that already runs the server's threads is unsafe (a lock held by
// another thread at that moment stays held for ever in the child), so the server forks
// one small launcher process first, before it starts any thread, and asks the launcher
// for every worker. The launcher stays single-threaded: it forks workers, reaps them, and
// reports their start and end. It ends its workers (SIGTERM, then SIGKILL after a grace
// period) when asked, when the server closes the control socket, and when the server
// dies; a worker dies with the launcher (PR_SET_PDEATHSIG), so no worker outlives the
// server. Each worker is a session of its own (setsid), so where the processor is shared
// out by session each user's worker has its share, whatever else the machine runs. Workers
// are forked before any session exists, so no worker's memory holds another session's
// cookie or token.
//
// Warm start: before it forks any worker the launcher runs the host's warm-up once, so what
// every session would otherwise build for itself (parsed settings, the program's tables and
// caches, fonts) is built once and every worker starts from the launcher's pages, shared
// copy on write. The warm-up runs in the launcher's only thread and must leave no thread,
// no open connection and no held lock behind, and nothing that belongs to one user. A
// warm-up that fails is said in the log and the sessions start cold.
//
// Started ahead: a worker may be started before its user is known, while the password is
// being checked, so that the check and the worker's start overlap. Such a worker runs its
// preparation (Options::prepare, nothing of any user's) and then waits on its channel for
// the first message, which only the server writes and only once the password was right:
// userFrame() of who signed in. A channel that closes first (a wrong password) ends the worker
// at once, having run nothing for anybody.
//
// Control messages are JSON texts, one per datagram on a SOCK_SEQPACKET socket pair:
//   server → launcher  {"op":"spawn","id":N,"user":{"name":…,"details":…}} with the
//                      worker's end of its channel attached (SCM_RIGHTS); without "user",
//                      the worker is started ahead and waits for its user on the channel
//                      {"op":"kill","id":N}
//   launcher → server  {"op":"started","id":N,"pid":P}
//                      {"op":"exited","id":N,"code":C} | {…,"signal":S} | {…,"error":"…"}
#include "platform/web/channel.h"

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crv::web {

// Who signed in, as the host's authenticator sees them; `details` travels to the worker
// unchanged (rights, display name, …).
struct UserInfo {
  std::string name;
  nlohmann::json details = nlohmann::json::object();
};

// Builds, in the launcher, what every session shares; throws when it cannot (the sessions
// then start cold).
using WarmUp = std::function<void()>;
// Runs a signed-in user's session inside its worker process; the return value becomes
// the process's exit status (0: the user closed the session; anything else: failed).
using SessionRunner = std::function<int(SessionChannel&, const UserInfo&)>;
// Runs in a worker started ahead before its user is known: what every session builds for
// itself and no user decides. What it returns runs the session once the user is known
// (empty: Options::runner does). Whatever it holds belongs to this worker alone.
using SessionPreparer = std::function<SessionRunner()>;
using LogSink = std::function<void(const std::string&)>;

struct WorkerReport {
  enum class Kind { Started, Exited };
  Kind kind = Kind::Exited;
  std::uint64_t id = 0;
  long pid = 0;          // Started
  int exit_code = -1;    // Exited normally
  int signal = 0;        // Exited through a signal
  std::string error;     // could not be started
  bool clean() const { return kind == Kind::Exited && signal == 0 && error.empty() && exit_code == 0; }
};

// The first message on a worker's channel when it was started ahead: who signed in.
std::string userFrame(const UserInfo& user);

// Forks a helper process joined to this one by a control socket pair (SOCK_SEQPACKET): `run`
// runs in the child with its end and this process's id, and the child ends when it returns;
// this process's end goes to `ctl`. Call while the process has one thread. Throws
// std::system_error when it cannot.
pid_t forkHelper(int& ctl, const std::function<void(int ctl, pid_t parent)>& run);
// One message of `text` on a socket with the descriptor `attached` passed along (SCM_RIGHTS;
// -1: none), sent again when interrupted: false (errno says why) when it did not go.
bool sendWithDescriptor(int socket, std::string_view text, int attached, int flags = 0);
// One message into `buf` (its size the most taken), with the descriptor passed along if any
// (-1: none; close-on-exec): ::recvmsg's answer. `whole`: neither it nor its descriptor was
// cut short.
ssize_t receiveWithDescriptor(int socket, std::string& buf, int& attached, bool& whole);

class WorkerLauncher {
 public:
  struct Options {
    SessionRunner runner;
    std::filesystem::path workdir;  // a worker's current directory; empty: unchanged
    std::chrono::milliseconds kill_grace{5000};
    LogSink log;
    WarmUp warm_up;  // optional
    SessionPreparer prepare;  // optional; workers started ahead only
  };
  enum class SendResult { Sent, Busy, Failed, Gone };

  explicit WorkerLauncher(Options options);
  ~WorkerLauncher();
  WorkerLauncher(const WorkerLauncher&) = delete;
  WorkerLauncher& operator=(const WorkerLauncher&) = delete;

  // Forks the launcher. Call while the process has one thread, from a thread that lives
  // as long as the launcher (the launcher is told to end when that thread ends).
  // Throws std::system_error when it cannot.
  void start();
  // The server's end of the control socket (non-blocking): readable when a report waits.
  int fd() const { return ctl_; }
  // Busy: the socket is full, try again when it is writable. Failed: this message cannot
  // be sent (too large). Gone: the launcher has ended.
  SendResult sendSpawn(std::uint64_t id, const UserInfo& user, int worker_fd);
  // A worker started ahead of its sign-in: it waits for userFrame() on its channel.
  SendResult sendSpawnAhead(std::uint64_t id, int worker_fd);
  SendResult sendKill(std::uint64_t id);
  // The next waiting report; nullopt when none waits. `gone` turns true when the
  // launcher has ended.
  std::optional<WorkerReport> readReport(bool& gone);
  // Closes the control socket, which ends every worker, and waits for the launcher.
  void stop();

 private:
  SendResult sendControl(const std::string& text, int fd_to_pass);

  Options options_;
  int ctl_ = -1;
  pid_t pid_ = -1;
};

}  // namespace crv::web
