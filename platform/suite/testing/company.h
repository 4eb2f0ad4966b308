#pragma once
// A fresh company for a test: a SQLite database in a temporary folder, which is also the data
// and settings folder, with every table of the data library in place, the signed-in user
// "ABC" (no USERFILE row: the test adds the rights it needs), and the hand-off globals blank.
// The destructor closes this thread's connection, blanks the globals again and removes the
// folder.
//
// The schema is made once per test program and kept beside the build, so each company
// starts as a copy of that file: a test pays for a file copy, not for making some two hundred
// tables and their indexes.
//
//   class CustomerListTest : public ::testing::Test {
//    protected:
//     crv::TestCompany company{"customers"};
//   };
//   crv::TestCompany::add(ARCUST, [] { ARC.CustomerName = "Acme Builders"; });
//   EXPECT_EQ(company.count("ARCUST", "\"Active\" = 1"), 1);
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/file.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv {

class TestCompany {
 public:
  // `name` goes into the folder's name, to tell the folders of different test programs apart.
  // With `url`, the tables are on that database instead (a PostgreSQL schema the test made,
  // whose tables are made as they are first opened); the folder stays local.
  explicit TestCompany(std::string_view name = "company", const std::string& url = {});
  ~TestCompany();
  TestCompany(const TestCompany&) = delete;
  TestCompany& operator=(const TestCompany&) = delete;

  const std::string& dir() const { return dir_; }
  const std::string& url() const { return url_; }
  std::string file(std::string_view name) const { return dir_ + "/" + std::string(name); }

  // Adds one row through the table layer: the buffer blanked, filled by `fill`, added (an
  // autoinc key numbered, left in the buffer) and the file closed again when it was closed,
  // so the code under test finds the tables as a fresh thread would. Throws when it fails.
  static void add(const db::File& file, const std::function<void()>& fill);
  // User `id` holds `right` (set to 1); a user the company does not have yet is added with
  // that right alone.
  static void giveRight(const std::string& id, Byte USERFILE_Rec::*right);
  // Runs SQL on a connection of its own.
  void exec(const std::string& sql) const;
  // Rows of a table counted by the database itself, with an optional SQL condition.
  std::int64_t count(std::string_view table, std::string_view where = {}) const;

 private:
  std::string dir_;
  std::string url_;
};

// Runs `work` in a forked process and kills it with SIGKILL where `work` calls the stop it is
// handed (the process waits there); the caller's connections are closed first, so the child
// opens its own. True when the child got there and died of the kill: what it had written is
// then for the caller to look at.
bool killedInside(const std::function<void(const std::function<void()>& stop)>& work);
// The same, but the process goes on from the mark `work` calls and is killed `micros`
// microseconds later (having maybe finished `work` by then: it waits for the kill all the same).
bool killedAfter(const std::function<void(const std::function<void()>& mark)>& work, int micros);

}  // namespace crv
