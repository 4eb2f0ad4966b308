// Text-line files: lines in Windows-1252 on disk, UTF-8 in the buffer, per-user scratch names.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/db/tests/access_fixture.h"
#include "platform/runtime/codepage.h"

namespace kt {
namespace {

using namespace crv;
using namespace crv::db;

class LineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/crv-lines-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setDataFolder(dir_);
    setScratchOwner("");
  }
  void TearDown() override {
    if (isOpen(KTEXPORT)) CLOSE(KTEXPORT);
    if (isOpen(KTIMPORT)) CLOSE(KTIMPORT);
    NAME(KTEXPORT, "");
    NAME(KTIMPORT, "");
    setScratchOwner("");
    std::filesystem::remove_all(dir_);
  }
  std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> readAll() {
    std::vector<std::string> out;
    EXPECT_TRUE(SET(KTIMPORT));
    while (NEXT(KTIMPORT)) out.push_back(KTM.Record.clip());
    EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);
    return out;
  }
  std::string dir_;
};

TEST_F(LineFileTest, ExportAndImportRoundTripThroughWindows1252) {
  ASSERT_TRUE(CREATE(KTEXPORT));
  ASSERT_TRUE(OPEN(KTEXPORT));
  const std::vector<std::string> lines = {"Café Ørsted", "Œuvre — “quoted” 5 €", "two\nlines", "", "plain   "};
  for (const std::string& l : lines) {
    KTX.Record = l;
    ASSERT_TRUE(ADD(KTEXPORT));
  }
  ASSERT_TRUE(CLOSE(KTEXPORT));
  const std::string path = NAME(KTEXPORT);
  EXPECT_EQ(path, dir_ + "/Export.txt");
  EXPECT_EQ(bytesOf(path), utf8ToCp1252("Café Ørsted\r\nŒuvre — “quoted” 5 €\r\ntwo lines\r\n\r\nplain\r\n"));

  // Read back through a record of 12 characters: a longer line comes as several records.
  ASSERT_TRUE(NAME(KTIMPORT, "Export.txt"));
  ASSERT_TRUE(OPEN(KTIMPORT));
  EXPECT_EQ(readAll(), (std::vector<std::string>{"Café Ørsted", "Œuvre — “quo", "ted” 5 €", "two lines", "", "plain"}));
  EXPECT_EQ(RECORDS(KTIMPORT), 6);
  // A line is found again by its position.
  ASSERT_TRUE(SET(KTIMPORT));
  ASSERT_TRUE(NEXT(KTIMPORT));
  ASSERT_TRUE(NEXT(KTIMPORT));
  const std::int64_t second = POSITION(KTIMPORT);
  ASSERT_TRUE(NEXT(KTIMPORT));
  ASSERT_TRUE(GET(KTIMPORT, second));
  EXPECT_EQ(KTM.Record, "Œuvre — “quo");
  // Lines are read forwards and never changed in place.
  EXPECT_FALSE(PREVIOUS(KTIMPORT));
  EXPECT_EQ(ERRORCODE(), Err::NotSupported);
  EXPECT_FALSE(PUT(KTIMPORT));
  EXPECT_EQ(ERRORCODE(), Err::NotSupported);
  ASSERT_TRUE(CLOSE(KTIMPORT));

  // Files from elsewhere: bare line feeds, no break after the last line.
  {
    std::ofstream out(dir_ + "/Import.txt", std::ios::binary);
    out << utf8ToCp1252("first\nsecond ü\nlast");
  }
  ASSERT_TRUE(NAME(KTIMPORT, ""));
  ASSERT_TRUE(OPEN(KTIMPORT));
  EXPECT_EQ(readAll(), (std::vector<std::string>{"first", "second ü", "last"}));
  // EMPTY leaves an empty file; ADD appends after what is there.
  ASSERT_TRUE(EMPTY(KTIMPORT));
  EXPECT_EQ(RECORDS(KTIMPORT), 0);
  KTM.Record = "new";
  ASSERT_TRUE(ADD(KTIMPORT));
  EXPECT_EQ(readAll(), (std::vector<std::string>{"new"}));
}

TEST_F(LineFileTest, ScratchFilesAreEachUsersOwn) {
  EXPECT_FALSE(OPEN(KTEXPORT));
  EXPECT_EQ(ERRORCODE(), Err::FileNotFound);

  setScratchOwner("alice");
  ASSERT_TRUE(CREATE(KTEXPORT));
  ASSERT_TRUE(OPEN(KTEXPORT));
  KTX.Record = "alice's";
  ASSERT_TRUE(ADD(KTEXPORT));
  ASSERT_TRUE(CLOSE(KTEXPORT));
  EXPECT_EQ(NAME(KTEXPORT), dir_ + "/alice/Export.txt");

  setScratchOwner("../bob");
  const std::string bob = NAME(KTEXPORT);
  EXPECT_EQ(bob.rfind(dir_ + "/", 0), 0u) << bob;
  EXPECT_EQ(bob.find("/../"), std::string::npos) << "a user name never leaves the data folder: " << bob;
  ASSERT_TRUE(CREATE(KTEXPORT));
  ASSERT_TRUE(OPEN(KTEXPORT));
  EXPECT_EQ(RECORDS(KTEXPORT), 0);
  ASSERT_TRUE(CLOSE(KTEXPORT));

  // A name of the file's own: inside the data folder, or a full path the program chose.
  EXPECT_FALSE(NAME(KTEXPORT, "..\\outside.txt"));
  EXPECT_EQ(ERRORCODE(), Err::AccessDenied);
  ASSERT_TRUE(NAME(KTEXPORT, "run7\\lines.txt"));
  EXPECT_EQ(NAME(KTEXPORT), dir_ + "/run7/lines.txt");
  ASSERT_TRUE(CREATE(KTEXPORT));
  ASSERT_TRUE(NAME(KTEXPORT, dir_ + "/full.txt"));
  EXPECT_EQ(NAME(KTEXPORT), dir_ + "/full.txt");
  ASSERT_TRUE(CREATE(KTEXPORT));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/run7/lines.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/full.txt"));
}

}  // namespace
}  // namespace kt
