// INIClass over a real INI file in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/abc/ini.h"
#include "platform/runtime/str.h"
#include "platform/ui/window.h"

namespace {

using namespace crv;
using namespace crv::abc;
namespace fs = std::filesystem;

// The test name is part of the folder's name, which keeps the tests from sharing a file; TearDown
// removes the folder with all it holds.
class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("abc_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ini_.Init((dir_ / "Corvane.ini").string(), 0, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Opening the stream this way replaces the whole file, and the temporary stream is closed at the
  // end of the statement, so the text is on disk before the next fetch.
  void write(const std::string& text) { std::ofstream(dir_ / "Corvane.ini") << text; }

  fs::path dir_;
  INIClass ini_;
};

// Sections and keys match in any case. TryFetch separates a key with no value, an empty string,
// from a key that is not there, nullopt; Fetch gives the caller's default for a missing one.
TEST_F(IniFile, FetchTellsAbsentFromEmptyAndUpdateWritesBack) {
  write("[Quillon Corvane]\nARCustomers=10\nEmpty=\n");
  EXPECT_EQ(ini_.Fetch("quillon corvane", "arcustomers"), "10");
  EXPECT_EQ(ini_.Fetch("Quillon Corvane", "Missing", "11"), "11");
  EXPECT_EQ(ini_.TryFetch("Quillon Corvane", "Empty"), std::optional<std::string>(""));
  EXPECT_EQ(ini_.TryFetch("Quillon Corvane", "Missing"), std::nullopt);

  Str<2> flags("00");
  Long count = 7;
  EXPECT_TRUE(ini_.FetchInto("Quillon Corvane", "ARCustomers", flags));
  // A missing key leaves the variable as it was, so count still holds 7 afterwards.
  EXPECT_FALSE(ini_.FetchInto("Quillon Corvane", "Count", count));
  EXPECT_EQ(flags.clip(), "10");
  EXPECT_EQ(count, 7);

  EXPECT_TRUE(ini_.Update("Quillon Corvane", "ARCustomers", "01"));
  EXPECT_TRUE(ini_.Update("Quillon Corvane", "Count", 42));
  EXPECT_FALSE(ini_.Update("Quillon Corvane", "bad=key", "x")) << "a key that could not be read back is refused";
  EXPECT_TRUE(ini_.FetchInto("Quillon Corvane", "Count", count));
  EXPECT_EQ(count, 42);
  EXPECT_EQ(ini_.Fetch("Quillon Corvane", "ARCustomers"), "01");
  EXPECT_TRUE(ini_.DeleteKey("Quillon Corvane", "Count"));
  EXPECT_EQ(ini_.TryFetch("Quillon Corvane", "Count"), std::nullopt);
}

TEST_F(IniFile, WindowPlaceRoundTripsAndNonsenseIsIgnored) {
  ui::Window saved("P1$QUICKWINDOW", "Customer Entry");
  saved.at(30, 40, 400, 220).resizable();
  ini_.Update("BrowseARCust", saved);

  ui::Window back("P1$QUICKWINDOW", "Customer Entry");
  back.at(0, 0, 300, 200).resizable();
  ini_.Fetch("BrowseARCust", back);
  EXPECT_EQ(back.x(), 30);
  EXPECT_EQ(back.y(), 40);
  EXPECT_EQ(back.width(), 400);
  EXPECT_EQ(back.height(), 220);

  // Only the position applies to a window without a sizing frame: x becomes 30 while the width
  // stays 300.
  ui::Window fixed("P2$FORM", "Form");
  fixed.at(0, 0, 300, 200);
  ini_.Fetch("BrowseARCust", fixed);
  EXPECT_EQ(fixed.x(), 30);
  EXPECT_EQ(fixed.width(), 300) << "a window the user cannot resize keeps its size";

  struct Case {
    const char* text;
  } bad[] = {
      {"[W]\nXPos=-5\nYPos=10\nWidth=0\nHeight=100\n"},
      {"[W]\nXPos=abc\nYPos=10\nWidth=99999999\nHeight=100\n"},
      {"[W]\nXPos=5x\nYPos=10\nWidth=50\nHeight=-3\n"},
  };
  // One bad value spoils its pair: in the first text Height=100 is usable, but Width=0 is not, so
  // the height stays 200. In the last, Width=50 is dropped because of Height=-3, and "5x" is not
  // read as 5.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    write(c.text);
    ui::Window w("W", "W");
    w.at(1, 2, 300, 200).resizable();
    ini_.Fetch("W", w);
    EXPECT_EQ(w.x(), 1);
    EXPECT_EQ(w.width(), 300);
    EXPECT_EQ(w.height(), 200);
  }
}

}  // namespace
