#pragma once
// Password checks in a process of their own.
//
// A check maps tens of MiB and has the system fill them before it begins, holding its
// process's memory map for as long as that takes. Any other thread of the process that must
// change the map meanwhile -- a heap that grows or shrinks, a large block freed, a new
// thread's stack -- waits for it, and every thread that needs the map after that one waits in
// line behind it. In the server those threads are the connections' event loop and the request
// threads: while a crowd signed in on a machine whose cores were busy, a check (run at a
// lowered priority, so slowly) held every session's pages for hundreds of milliseconds at a
// time. Here the checks run in a process forked from the server before it starts any thread,
// whose map nothing else shares; the server's check threads only wait for the answers.
//
// The checker runs the authenticator on a thread of its own for each check, lowered when
// asked (a crowd's checks, see WebConfig::max_password_checks). The process forked from the
// server is a keeper that stays single-threaded and forks the checker, and forks it again
// whenever it dies (a check that crashed, the out-of-memory killer, which picks the process
// holding the checks' memory, never the small keeper): requests sent meanwhile wait on the
// socket for the new one. Both end when the server closes its end of the control socket,
// and die with the server (PR_SET_PDEATHSIG).
//
// Control: server → checker, one datagram {"user":…,"password":…,"lower":N} with the
// server's end of a fresh socket pair attached (SCM_RIGHTS); the checker answers on that
// socket with one datagram and closes it:
//   {"user":{"name":…,"details":…}}  the password is right
//   {"wrong":true}                    wrong user name or password
//   {"unavailable":"…"}               the authenticator threw CompanyUnavailable
//   {"error":"…"}                     it threw anything else
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/server.h"

namespace crv::web {

// Readies the calling thread for a password check: the system's usual turn on a core (see
// slice.h), and its priority lowered by `by` steps (per thread on Linux: the process's other
// threads keep theirs).
void lowerThisThread(int by);

class PasswordChecker {
 public:
  PasswordChecker(Authenticator check, LogSink log);
  ~PasswordChecker();  // stop()
  PasswordChecker(const PasswordChecker&) = delete;
  PasswordChecker& operator=(const PasswordChecker&) = delete;

  // Forks the checker; `closeThere` are descriptors of the server's the checker must not
  // keep (another child's control socket, whose end it would otherwise hold open). Call while
  // the process has one thread. Throws std::system_error when it cannot.
  void start(const std::vector<int>& closeThere = {});
  // Checks a sign-in there, `lowerBy` steps below the checker's priority, and waits for the
  // answer: true with `who` as the authenticator answered (nullopt: wrong), or what it threw
  // thrown here (CompanyUnavailable as such, anything else as std::runtime_error). False when
  // the checker died during the check (it is started again) or has gone with its keeper:
  // nothing was checked, and the caller checks itself.
  bool check(const std::string& user, const std::string& password, int lowerBy, std::optional<UserInfo>& who);
  // Closes the control socket, which ends the checker, and waits for it.
  void stop();
  pid_t pid() const { return pid_; }  // the keeper's

 private:
  bool keeperGone();

  Authenticator check_;
  LogSink log_;
  int ctl_ = -1;
  pid_t pid_ = -1;
  std::atomic<bool> gone_{false};
  std::mutex reap_;
  bool reaped_ = false;
};

}  // namespace crv::web
