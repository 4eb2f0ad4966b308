#pragma once
// Running the real `corvane` program from tests: a temporary folder, a command with its
// output, and a server process that is stopped with SIGTERM as a user's Ctrl+C would.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace crv::host::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs corvane with the arguments, `input` on its standard input; waits for it.
RunResult runCorvane(const std::vector<std::string>& args, const std::string& input = {});

// A password file (mode 0600) holding `password` and a line break.
fs::path writePasswordFile(const fs::path& folder, const std::string& password);

// `corvane init` of a company named Tideline Builders in `tmp`/co, its first user's password
// `password`, on PostgreSQL at `dbUrl` (empty: SQLite in the folder). Its folder, or empty
// (with the test failed and the program's words) when it could not be made.
fs::path newCompany(const TempFolder& tmp, const std::string& password, const std::string& dbUrl = {});

// `corvane serve DIR --port 0`, running until stop() or destruction. With `withLog`, the
// program's log (its standard error) joins output().
class Server {
 public:
  explicit Server(const fs::path& company, const std::vector<std::string>& extra = {}, bool withLog = false);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // "http://127.0.0.1:N/", or empty when the server did not start (see output()).
  const std::string& url() const { return url_; }
  const std::string& output() const { return output_; }
  // The server's process (the program started).
  pid_t pid() const { return pid_; }
  // SIGTERM and wait; the exit status (-1 when it died by a signal).
  int stop();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_, output_;
};

// A schema of its own on the test PostgreSQL server (CRV_PG_URL) for one test, dropped with
// everything in it at the end; url() reaches it (empty when it could not be made).
class PostgresSchema {
 public:
  // With `ownLogin`, the schema is reached as a login of its own, named as the schema, so that
  // a test can end its sessions and refuse its logins (role()) and no one else's.
  explicit PostgresSchema(const std::string& prefix, bool ownLogin = false);
  ~PostgresSchema();
  PostgresSchema(const PostgresSchema&) = delete;
  PostgresSchema& operator=(const PostgresSchema&) = delete;
  const std::string& url() const { return url_; }
  const std::string& error() const { return error_; }
  // The login of its own, or empty.
  const std::string& role() const { return role_; }

 private:
  std::string name_, url_, error_, role_;
};

// Every byte of every file under `folder` that holds `needle`.
std::vector<fs::path> filesContaining(const fs::path& folder, const std::string& needle);

}  // namespace crv::host::testing
