#pragma once
// A company for the tests of the suite's note, attachment, contact and remembered-entry
// services: a fresh SQLite database in a temporary folder that is also the data and settings
// folder, a signed-in user, and helpers to make files and rows and read back what was written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/misc2_tables.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/libs/autoentry.h"

namespace misc2test {

using namespace crv;

class MiscCompany : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A file the user might pick, under <dir>/picked.
  std::string pickedFile(const std::string& name, const std::string& contents) const;
  // Rows of a table, counted by the database itself.
  std::int64_t count(const std::string& table) const;
  // An IMAGES row added through the thread's buffer (left holding it); its id.
  crv::Long addImage(const std::string& type, crv::Long numericId, const std::string& file);
  // The company's attachment folder setting (one SYSTEMS row).
  void setAttachmentFolder(const std::string& folder);

 private:
  std::string dir_;
};

// The whole file, "<missing>" when it cannot be read.
std::string contentsOf(const std::string& path);

// ---- definitions

inline void MiscCompany::SetUp() {
  char tmpl[] = "/tmp/crv-misc2-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  registerDataTables();
  registerMisc2Tables();
  db::setDatabase("sqlite:" + dir_ + "/company.db");
  db::setDataFolder(dir_);
  DATAPATH = dir_;
  INIPATH = dir_;
  USERID = "ABC";
  GLOBALREQUEST = GLOBALRESPONSE = 0;
  JOBFIELD = "";
  ReportFilter = "";
  PDFFILENAME = "";
  for (const db::TableDef* t : {&IMAGES_Rec::def(), &SYSTEMS_Rec::def(), &NOTES_Rec::def(), &CONTACT_Rec::def(),
                                &PHONE_Rec::def(), &AUTOENTRY_Rec::def(), &ARCUST_Rec::def()})
    ASSERT_TRUE(db::ensureSchema(*t)) << ERROR();
}

inline void MiscCompany::TearDown() {
  setAutoEntryStore(nullptr);
  db::closeConnection();
  db::setDatabase("");
  db::setDataFolder("");
  DATAPATH = "";
  INIPATH = "";
  USERID = "";
  JOBFIELD = "";
  ReportFilter = "";
  PDFFILENAME = "";
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

inline std::string MiscCompany::pickedFile(const std::string& name, const std::string& contents) const {
  const std::string folder = dir_ + "/picked";
  std::filesystem::create_directories(folder);
  const std::string p = folder + "/" + name;
  EXPECT_TRUE(writeFileAtomic(p, contents)) << p;
  return p;
}

inline std::int64_t MiscCompany::count(const std::string& table) const {
  db::Error err;
  auto c = db::Connection::open("sqlite:" + dir_ + "/company.db", &err);
  EXPECT_TRUE(c) << err.text;
  if (!c) return -1;
  auto n = c->queryInt("SELECT count(*) FROM " + c->dialect().quote(table));
  EXPECT_TRUE(n.has_value()) << c->lastError().detail;
  return n.value_or(-1);
}

inline crv::Long MiscCompany::addImage(const std::string& type, Long numericId, const std::string& file) {
  if (!db::isOpen(IMAGES)) {
    EXPECT_TRUE(OPEN(IMAGES)) << ERROR();
  }
  CLEAR(IMAGES);
  IMG.Type = type;
  IMG.NumericID = numericId;
  IMG.Caption = "An attachment";
  IMG.FileName = file;
  EXPECT_TRUE(ADD(IMAGES)) << ERROR();
  return IMG.RecordID;
}

inline void MiscCompany::setAttachmentFolder(const std::string& folder) {
  static thread_local SYSTEMS_Rec settings;
  const db::File f(settings);
  ASSERT_TRUE(OPEN(f)) << ERROR();
  CLEAR(settings);
  SET(f);
  if (NEXT(f)) {
    settings.AttachmentFolder = folder;
    EXPECT_TRUE(PUT(f)) << ERROR();
  } else {
    CLEAR(settings);
    settings.CompanyName = "Misc Test Company";
    settings.AttachmentFolder = folder;
    EXPECT_TRUE(ADD(f)) << ERROR();
  }
  CLOSE(f);
}

inline std::string contentsOf(const std::string& path) { return readFile(path).value_or("<missing>"); }

}  // namespace misc2test
