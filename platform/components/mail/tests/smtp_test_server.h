/*
 * Runs the server as a child process for the lifetime of one object and reads back the files it
 * leaves in a folder of its own. The constructor turns the options into command-line arguments,
 * starts the script and blocks until it prints the port it listens on, so a constructed object is
 * ready for connections. After that the results travel through the folder alone, as JSON
 * descriptions, raw messages and part files. The destructor ends the process and waits for it.
 */
#pragma once
// A real SMTP server for the mail tests: smtp_server.py under Debian's own python3 (the one
// with the aiosmtpd module), listening on 127.0.0.1 on a free port, storing what it accepts.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/files.h"

extern char** environ;

namespace crv::mail::testing {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr const char* kPython = "/usr/bin/python3";

// A file that cannot be opened gives an empty string and no error. Binary mode and stream-buffer
// iterators keep each byte, white space included.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tries the folder of this header first, then the folders above the current one, then the source
// folder named in the environment. If none applies it returns the first path anyway, and the
// failure shows up when Python cannot open the script.
inline std::string scriptPath() {
  fs::path here = fs::path(__FILE__).parent_path() / "smtp_server.py";
  if (fs::exists(here)) return here.string();
  // A compiler cache may compile with paths relative to the build folder, while a test runs
  // in a folder below it: try the path from each folder above the current one.
  if (here.is_relative()) {
    std::error_code ec;
    for (fs::path dir = fs::current_path(ec); !ec && !dir.empty(); dir = dir.parent_path()) {
      if (fs::exists(dir / here, ec)) return (dir / here).lexically_normal().string();
      // The root is its own parent, so without this test the walk would never end.
      if (dir == dir.parent_path()) break;
    }
  }
  if (const char* src = std::getenv("CRV_SOURCE_DIR")) {
    return (fs::path(src) / "platform/components/mail/tests/smtp_server.py").string();
  }
  return here.string();
}

// A fresh folder in the process's temporary folder.
inline std::string freshFolder(const std::string& prefix) {
  // The name is only a candidate until the folder is made; create_directories also makes missing
  // parents and throws on failure.
  const std::string dir = uniqueTempName(prefix, "");
  fs::create_directories(dir);
  return dir;
}

// Runs a program (argument vector, no shell) and waits; its exit status.
inline int runProgram(const std::vector<std::string>& args, const std::string& errFile) {
  // The pointers refer to the strings in args, which must stay unchanged until the spawn returns.
  // The vector must not be empty, as its first entry names the program.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // Looks the program up in PATH. The return value is itself the error number; errno is not used.
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program that could not start and one ended by a signal both give -1, so callers need only
  // compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A throwaway self-signed certificate for 127.0.0.1 and localhost, made once per test run.
struct TestCertificate {
  std::string cert;
  std::string key;

  // The static is initialised once, even with several threads calling. If making the certificate
  // throws, it stays uninitialised and the next call tries again.
  static const TestCertificate& get() {
    static const TestCertificate c = [] {
      TestCertificate t;
      const std::string dir = freshFolder("cert");
      t.cert = dir + "/cert.pem";
      t.key = dir + "/key.pem";
      // The key is left without a passphrase so the server can load it unattended. The tests
      // connect by IP address, hence the IP entry among the alternative names.
      const int rc = runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                 "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                 "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", t.key, "-out", t.cert},
                                dir + "/openssl.err");
      if (rc != 0)
        throw std::runtime_error("openssl could not make a test certificate: " + slurp(dir + "/openssl.err"));
      return t;
    }();
    return c;
  }
};

// The defaults describe a server that needs no login, offers no TLS and refuses no recipient.
struct ServerOptions {
  bool rejectRcpt = false;
  std::string auth;  // "user:password": AUTH required
  bool authRequireTls = false;
  bool starttls = false;
  bool implicitTls = false;

  static ServerOptions rejecting() {
    ServerOptions o;
    o.rejectRcpt = true;
    return o;
  }
  static ServerOptions withAuth(std::string userPassword) {
    ServerOptions o;
    o.auth = std::move(userPassword);
    return o;
  }
  // AUTH required after TLS: STARTTLS, or TLS from the start.
  static ServerOptions secure(std::string userPassword, bool implicit) {
    // Builds on withAuth and then switches on exactly one of the two TLS modes, chosen by
    // implicit.
    ServerOptions o = withAuth(std::move(userPassword));
    o.authRequireTls = true;
    (implicit ? o.implicitTls : o.starttls) = true;
    return o;
  }
};

class SmtpTestServer {
 public:
  explicit SmtpTestServer(const ServerOptions& o = {}) : dir_(freshFolder("smtp")) {
    std::vector<std::string> args = {kPython, scriptPath(), "--dir", dir_, "--max-seconds", "300"};
    if (o.rejectRcpt) args.push_back("--reject-rcpt");
    if (!o.auth.empty()) args.insert(args.end(), {"--auth", o.auth});
    if (o.authRequireTls) args.push_back("--auth-require-tls");
    if (o.starttls || o.implicitTls) {
      const auto& c = TestCertificate::get();
      args.insert(args.end(), {"--cert", c.cert, "--key", c.key});
      args.push_back(o.starttls ? "--starttls" : "--implicit-tls");
    }
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string errFile = dir_ + "/server.err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the write end of the pipe, over which it announces its
    // port; its error output goes to a file that is quoted if the start fails.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid_, kPython, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its copy of the write end: while that stays open, the read loop would
    // see no end of file from a child that died early.
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      throw std::runtime_error(std::string("cannot start ") + kPython);
    }
    // Reads up to the first newline or the end of the stream. "PORT 40123" yields port 40123; a
    // child that exits without a word leaves the line empty and fails the prefix test.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) {
      // Needed explicitly, because the destructor does not run for an object whose constructor
      // throws.
      stop();
      throw std::runtime_error("the test SMTP server did not start: " + slurp(errFile));
    }
    port_ = static_cast<unsigned>(std::stoul(line.substr(5)));
  }
  ~SmtpTestServer() { stop(); }
  // Two copies would both signal and wait for the same process.
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  unsigned port() const { return port_; }
  const std::string& folder() const { return dir_; }

  // The messages stored so far, in order of arrival.
  std::vector<json> messages() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().extension() == ".json") names.push_back(e.path().string());
    }
    // Directory iteration has no defined order, so the file names have to supply it.
    std::sort(names.begin(), names.end());
    std::vector<json> out;
    for (const auto& n : names) out.push_back(json::parse(slurp(n)));
    return out;
  }
  std::string raw(std::size_t index) const {
    char name[16];
    // The index counts from 0 and the files from 1: raw(0) reads "/001.eml".
    std::snprintf(name, sizeof name, "/%03zu.eml", index + 1);
    return slurp(dir_ + name);
  }

 private:
  void stop() {
    // Resetting the id makes a second call harmless. The wait both reaps the child and ensures it
    // has ended before the call returns.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  std::string dir_;
  pid_t pid_ = -1;
  unsigned port_ = 0;
};

// Decoded bytes of a stored part.
inline std::string partBytes(const json& part) { return slurp(part.at("file").get<std::string>()); }

}  // namespace crv::mail::testing
