/*
 * Runs the program under test as a real child process and gives tests the disposable surroundings
 * it needs: temp folders, a company on disk, a running server and a PostgreSQL schema. One-shot
 * commands and the server start through the same fork and exec helper, and their output comes back
 * over pipes. What a test creates is tied to an object's lifetime, so destructors stop the server
 * and remove folders, schema and role. Children inherit the key folder through the environment,
 * which is set during static initialisation, before any test runs.
 */
#include "host/tests/host_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/db/engine.h"

namespace crv::host::testing {

namespace {

// Every company the tests make keeps its card key in a key folder of this test run, never in
// the home folder of whoever runs the tests.
const struct TestKeyFolder {
  // Stays empty when the caller already supplied a key folder, and the destructor then leaves that
  // folder alone.
  std::string path;
  TestKeyFolder() {
    if (const char* given = std::getenv("CORVANE_KEY_DIR"); given && *given) return;
    path = (fs::temp_directory_path() / ("crv-host-keys-" + std::to_string(::getpid()))).string();
    ::setenv("CORVANE_KEY_DIR", path.c_str(), 1);
  }
  ~TestKeyFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
} testKeyFolder;

// A normal exit gives its own code, so exit(3) yields 3; death by a signal yields -1.
int statusCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

pid_t spawn(const std::vector<std::string>& args, int in, int out, int err) {
  std::vector<char*> argv;
  static std::string exe = CORVANE_EXE;
  argv.push_back(exe.data());
  // execv wants mutable char pointers, so argv points into this copy, which must not be resized
  // after the pointers are taken and must live until the exec.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // The child leaves through _exit if execv fails, because a plain exit would run static
  // destructors and delete the parent's key folder. The parent then sees code 127.
  if (pid == 0) {
    // A session of its own: no controlling terminal, so nothing can ask a person for input.
    ::setsid();
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Signals the test runner blocks must not stay blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Reads until end of file or an error, so it returns only once every write end of the pipe is
// closed.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

}  // namespace

TempFolder::TempFolder() {
  std::string tmpl = (fs::temp_directory_path() / "crv-host-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so tmpl holds the real folder name afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

RunResult runCorvane(const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  // The parent must close its copies of the child's ends; while it held a write end, drain would
  // never reach end of file.
  const pid_t pid = spawn(args, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  RunResult r;
  // Both pipes are read to the end; the outputs here are small enough for the pipe buffers.
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = statusCode(status);
  return r;
}

fs::path writePasswordFile(const fs::path& folder, const std::string& password) {
  const fs::path p = folder / "password.txt";
  // The temporary stream is flushed and closed at the end of this statement, before the
  // permissions are narrowed to the owner.
  std::ofstream(p) << password << "\n";
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  return p;
}

fs::path newCompany(const TempFolder& tmp, const std::string& password, const std::string& dbUrl) {
  const fs::path pw = writePasswordFile(tmp.path(), password);
  const fs::path dir = tmp.path() / "co";
  std::vector<std::string> args{"init", dir.string(), "--name", "Tideline Builders", "--password-file", pw.string()};
  if (!dbUrl.empty()) args.insert(args.end(), {"--db", dbUrl});
  const RunResult made = runCorvane(args);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  // EXPECT_EQ does not stop the test, so a failed init is reported there and the caller gets an
  // empty path.
  return made.exitCode == 0 ? dir : fs::path();
}

Server::Server(const fs::path& company, const std::vector<std::string>& extra, bool withLog) {
  int out[2];
  if (::pipe(out)) throw std::runtime_error("pipe failed");
  const int devnull = ::open("/dev/null", O_RDONLY);
  std::vector<std::string> args{"serve", company.string(), "--port", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = spawn(args, devnull, out[1], withLog ? out[1] : 2);
  ::close(devnull);
  ::close(out[1]);
  out_ = out[0];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Ends with url_ still empty if the server closes its output or 30 seconds pass. The 200 ms poll
  // lets the deadline be checked even while the server is silent.
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[1024];
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<std::size_t>(n));
    const std::size_t at = output_.find("Open http");
    if (at != std::string::npos) {
      const std::size_t start = at + 5;
      const std::size_t end = output_.find(' ', start);
      // A read can stop in the middle of the address, so it is taken only once the space after it
      // has arrived. The offset 5 skips "Open ", leaving text that starts with "http".
      if (end != std::string::npos) {
        url_ = output_.substr(start, end - start);
        break;
      }
    }
  }
}

Server::~Server() { stop(); }

int Server::stop() {
  // Makes a second call harmless, such as the destructor's after an explicit stop, and keeps kill
  // from getting -1, which would signal every process it may reach.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (out_ >= 0) {
    output_ += drain(out_);
    ::close(out_);
    out_ = -1;
  }
  return statusCode(status);
}

// Matches raw bytes in regular files at any depth; an empty needle matches every one of them.
std::vector<fs::path> filesContaining(const fs::path& folder, const std::string& needle) {
  std::vector<fs::path> hits;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.find(needle) != std::string::npos) hits.push_back(e.path());
  }
  return hits;
}

// Failures do not throw: error_ holds the reason and url_ stays empty. A prefix "t" in process
// 4242 gives the name t_4242.
PostgresSchema::PostgresSchema(const std::string& prefix, bool ownLogin)
    : name_(prefix + "_" + std::to_string(::getpid())) {
  const char* base = std::getenv("CRV_PG_URL");
  if (!base || !*base) {
    error_ = "CRV_PG_URL is not set";
    return;
  }
  db::Error err;
  auto admin = db::Connection::open(base, &err);
  if (!admin) {
    error_ = err.text;
    return;
  }
  const std::string quoted = admin->dialect().quote(name_);
  std::string b = base;
  if (ownLogin) {
    const std::size_t at = b.find("://postgres@");
    // A superuser as the server's own: the company adds the search's extension when it is first.
    if (at == std::string::npos || !admin->exec("CREATE ROLE " + quoted + " SUPERUSER LOGIN")) {
      error_ = "the login cannot be made";
      return;
    }
    // Recorded as soon as the role exists, so the destructor drops it even if creating the schema
    // fails next.
    role_ = name_;
    // Skips the three characters of "://" and replaces the eight of "postgres" with the new role's
    // name.
    b.replace(at + 3, 8, name_);
  }
  if (!admin->exec("CREATE SCHEMA " + quoted + (ownLogin ? " AUTHORIZATION " + quoted : std::string()))) {
    error_ = "the schema cannot be made";
    return;
  }
  // Makes each connection through this URL start in the new schema. %3D is an encoded equals sign,
  // and the parameter joins with & when the URL already has a query.
  url_ = b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name_;
}

PostgresSchema::~PostgresSchema() {
  if (url_.empty() && role_.empty()) return;
  db::Error err;
  auto admin = db::Connection::open(std::getenv("CRV_PG_URL"), &err);
  if (!admin) return;
  const std::string quoted = admin->dialect().quote(name_);
  if (!role_.empty()) {
    admin->exec("ALTER ROLE " + quoted + " LOGIN");
    // Sessions still open under the role could hold locks that the DROP SCHEMA below would wait
    // for.
    admin->execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?", {db::Param(role_)});
  }
  admin->exec("DROP SCHEMA IF EXISTS " + quoted + " CASCADE");
  if (!role_.empty()) {
    // What it made beside its schema (the search's extension, when it was first) stays, the server's.
    admin->exec("REASSIGN OWNED BY " + quoted + " TO postgres");
    // PostgreSQL refuses to drop a role that still owns objects or holds privileges. Ownership has
    // to be reassigned first, or this statement would drop those objects instead of just clearing
    // the remaining grants.
    admin->exec("DROP OWNED BY " + quoted);
    admin->exec("DROP ROLE " + quoted);
  }
}

}  // namespace crv::host::testing
