#include "frame/pdf/previewpages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "frame/pdf/tests/testsupport.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"

namespace crv::ar {
namespace {

namespace fs = std::filesystem;

class PreviewPageFiles : public ::testing::Test {
 protected:
  void SetUp() override { setClockOverride(0, TIME(10, 23, 45, 67)); }
  void TearDown() override { clearClockOverride(); }
  // Positions 5 to 8 of the clock written with eight digits.
  static std::string clockDigits() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", static_cast<int>(CLOCK()));
    return std::string(buf + 4, 4);
  }
};

TEST_F(PreviewPageFiles, NamesCarryClockAndPageDigitsAndTakeTheirFile) {
  const std::string name = MakePreviewPageFileName(12);
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(LastPreviewPageFileName(), name);
  const fs::path path(name);
  EXPECT_EQ(path.parent_path().string(), tempFolder());
  std::smatch m;
  const std::string base = path.filename().string();
  ASSERT_TRUE(std::regex_match(base, m, std::regex(R"((\d{4})(\d{4})-\d+\.wmf)"))) << base;
  EXPECT_EQ(m[1], clockDigits());
  EXPECT_EQ(m[2], "0012");
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  REMOVE(name);
}

TEST_F(PreviewPageFiles, NamesAreUniqueWithinARunAndAcrossRunsInTheSameHundredth) {
  // Two report runs with the clock standing still: the shell's own names would repeat.
  ReportPageFiles first, second;
  std::set<std::string> names;
  std::vector<std::string> firstRun;
  for (Long page = 1; page <= 3; ++page) {
    firstRun.push_back(first.MakePageFileName(page));
    std::ofstream(firstRun.back()) << "page of the first run";
    names.insert(firstRun.back());
  }
  for (Long page = 1; page <= 3; ++page) names.insert(second.MakePageFileName(page));
  EXPECT_EQ(names.size(), 6u);
  // Making the second run's names emptied none of the first run's pages.
  for (const std::string& name : firstRun) EXPECT_GT(fs::file_size(name), 0u);
}

TEST_F(PreviewPageFiles, CleanUpRemovesEveryFileTheRunMadeOnceOnly) {
  testing::ScratchFolder dir;
  std::string made, enginePage = dir / "page1.wmf", gone = dir / "page2.wmf";
  {
    ReportPageFiles files;
    made = files.MakePageFileName(1);  // named, but the engine never finished that page
    std::ofstream(enginePage) << "x";
    files.TakePages({enginePage, gone});  // the second one was never written
    EXPECT_EQ(files.Pages(), (std::vector<std::string>{enginePage, gone}));
    files.CleanUp();
    EXPECT_TRUE(files.Pages().empty());
    EXPECT_FALSE(EXISTS(made));
    EXPECT_FALSE(EXISTS(enginePage));

    // A report cancelled later on: whatever it made goes when its lists go.
    made = files.MakePageFileName(2);
    EXPECT_TRUE(EXISTS(made));
  }
  EXPECT_FALSE(EXISTS(made));
}

}  // namespace
}  // namespace crv::ar
