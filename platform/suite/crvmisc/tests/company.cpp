#include "platform/suite/crvmisc/tests/company.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"

namespace crvtest {

TempCompany::TempCompany() {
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

std::int64_t TempCompany::count(const std::string& table) const {
  crv::db::Error err;
  auto c = crv::db::Connection::open(url_, &err);
  EXPECT_TRUE(c) << err.text;
  if (!c) return -1;
  auto n = c->queryInt("SELECT count(*) FROM " + c->dialect().quote(table));
  EXPECT_TRUE(n.has_value()) << c->lastError().detail;
  return n.value_or(-1);
}

}  // namespace crvtest
