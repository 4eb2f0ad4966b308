#pragma once
// A fresh company for the suite services' tests: a SQLite database in a temporary folder
// that is also the data and settings folder, and a signed-in user.
#include <cstdint>
#include <memory>
#include <string>

namespace crv::db {
class Connection;
}

namespace crvtest {

class TempCompany {
 public:
  TempCompany();
  // The tables on another database (a PostgreSQL schema of its own; "" = the SQLite file);
  // the folder stays local.
  explicit TempCompany(const std::string& url);
  ~TempCompany();
  TempCompany(const TempCompany&) = delete;
  TempCompany& operator=(const TempCompany&) = delete;

  const std::string& dir() const { return dir_; }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& url() const { return url_; }
  // Rows of a table counted by the database itself.
  std::int64_t count(const std::string& table) const;

 private:
  std::string dir_;
  std::string url_;
};

// A PostgreSQL schema of this process's own on the server the tests start (CRV_PG_URL), for
// a company on the server; dropped, with all it holds, at the end of the scope. url() is
// empty when there is no server to use or the schema could not be made (why() says).
class PgSchema {
 public:
  explicit PgSchema(const std::string& prefix);
  ~PgSchema();
  PgSchema(const PgSchema&) = delete;
  PgSchema& operator=(const PgSchema&) = delete;
  const std::string& url() const { return url_; }
  const std::string& why() const { return why_; }

 private:
  std::unique_ptr<crv::db::Connection> admin_;
  std::string name_, url_, why_;
};

}  // namespace crvtest
