#pragma once
// A fresh company for the suite services' tests: a SQLite database in a temporary folder
// that is also the data and settings folder, and a signed-in user.
#include <cstdint>
#include <string>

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

}  // namespace crvtest
