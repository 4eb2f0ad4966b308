#pragma once
// What the report output tests share: a scratch folder, page files of a small report, and
// reading PDFs back with poppler's pdfinfo and pdftotext as a reader would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/report/tests/shellrun.h"

namespace crv::ar::testing {

namespace fs = std::filesystem;

using report::testkit::run;

inline std::string shellQuoted(const std::string& p) { return "'" + p + "'"; }

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "crv-frame-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A page of a report: its label as a line of text near the top, a rule under it.
inline crv::report::Page reportPage(const std::string& label, int32_t width = 8500, int32_t height = 11000) {
  crv::report::Page page;
  page.width = width;
  page.height = height;
  page.orientation = width > height ? crv::report::Orientation::Landscape : crv::report::Orientation::Portrait;
  crv::report::Font font;
  font.size = 14;
  page.text({500, 500, 6000, 400}, font, label);
  page.line(500, 1000, width - 500, 1000);
  return page;
}

// Page files "Page 1" … "Page n" in a folder; the paths in page order.
inline std::vector<std::string> writeReport(const std::string& folder, int pages, int32_t width = 8500,
                                            int32_t height = 11000) {
  std::vector<std::string> paths;
  for (int i = 1; i <= pages; ++i) {
    std::string path = folder + "/page" + std::to_string(i) + ".wmf";
    EXPECT_TRUE(crv::report::writePageFile(reportPage("Page " + std::to_string(i), width, height), path));
    paths.push_back(path);
  }
  return paths;
}

inline int pdfPageCount(const std::string& pdf) {
  std::smatch m;
  const std::string info = run("pdfinfo " + shellQuoted(pdf));
  static const std::regex pagesLine(R"(Pages:\s+(\d+))");
  return std::regex_search(info, m, pagesLine) ? std::stoi(m[1]) : -1;
}

// The size in points of every page, as pdfinfo reports it.
inline std::vector<std::pair<double, double>> pdfPageSizes(const std::string& pdf) {
  std::vector<std::pair<double, double>> sizes;
  const int pages = pdfPageCount(pdf);
  if (pages < 1) return sizes;
  const std::string info = run("pdfinfo -f 1 -l " + std::to_string(pages) + " " + shellQuoted(pdf));
  static const std::regex sizeLine(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
  for (std::sregex_iterator it(info.begin(), info.end(), sizeLine), end; it != end; ++it)
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return sizes;
}

// The text of one page (1-based) or of the whole document (0).
inline std::string pdfText(const std::string& pdf, int page = 0) {
  std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return run("pdftotext" + range + " " + shellQuoted(pdf) + " -");
}

inline std::string pdfInfo(const std::string& pdf) { return run("pdfinfo " + shellQuoted(pdf)); }

// Regular files left in a folder.
inline std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace crv::ar::testing
