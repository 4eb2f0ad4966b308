/*
 * Builds and removes the databases that the tests run on. TempCompany points the process-wide
 * database, folder and user settings at a new temporary folder and blanks them again at the end,
 * so two of them must not be alive at once. PgSchema makes a schema whose url can be handed to
 * TempCompany to put the tables on a server instead.
 */
#include "platform/suite/crvmisc/tests/company.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"

namespace crvtest {

TempCompany::TempCompany() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/crv-suite-company-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
  dir_ = tmpl;
  url_ = "sqlite:" + dir_ + "/company.db";
  crv::db::setDatabase(url_);
  crv::db::setDataFolder(dir_);
  crv::DATAPATH = dir_;
  crv::INIPATH = dir_;
  crv::USERID = "ABC";
}

TempCompany::TempCompany(const std::string& url) : TempCompany() {
  if (url.empty()) return;
  url_ = url;
  // Closing first keeps a connection to the SQLite file from being used on after the switch.
  crv::db::closeConnection();
  crv::db::setDatabase(url_);
}

TempCompany::~TempCompany() {
  crv::db::closeConnection();
  crv::db::setDatabase("");
  crv::db::setDataFolder("");
  crv::DATAPATH = "";
  crv::INIPATH = "";
  crv::USERID = "";
  std::filesystem::remove_all(dir_);
}

// Counts over a connection of its own, so it sees what another session would see; -1 means
// failure, which no real count can equal.
std::int64_t TempCompany::count(const std::string& table) const {
  crv::db::Error err;
  auto c = crv::db::Connection::open(url_, &err);
  EXPECT_TRUE(c) << err.text;
  if (!c) return -1;
  auto n = c->queryInt("SELECT count(*) FROM " + c->dialect().quote(table));
  EXPECT_TRUE(n.has_value()) << c->lastError().detail;
  return n.value_or(-1);
}

// The process id in the name keeps test programs running side by side out of each other's schema.
PgSchema::PgSchema(const std::string& prefix) : name_(prefix + "_" + std::to_string(::getpid())) {
  const char* base = std::getenv("CRV_PG_URL");
  if (!base || !*base) {
    why_ = "CRV_PG_URL is not set: run through ctest, which starts the server";
    return;
  }
  crv::db::Error err;
  admin_ = crv::db::Connection::open(base, &err);
  if (!admin_) {
    why_ = err.text;
    return;
  }
  if (!admin_->exec("CREATE SCHEMA " + admin_->dialect().quote(name_))) {
    why_ = admin_->lastError().text;
    // Without a connection the destructor drops nothing, so a schema that this object did not
    // create is left alone.
    admin_.reset();
    return;
  }
  const std::string b = base;
  // %3D is an encoded equals sign: the option sets search_path, so connections made with this url
  // find their tables in the new schema.
  url_ = b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name_;
}

PgSchema::~PgSchema() {
  if (admin_) admin_->exec("DROP SCHEMA IF EXISTS " + admin_->dialect().quote(name_) + " CASCADE");
}

}  // namespace crvtest
