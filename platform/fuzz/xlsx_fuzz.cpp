// Any bytes as a workbook file (.xlsx: the draw reports open the user's template): refused with
// a reason or read; a workbook read answers its cells, takes changes, and saves to a file that
// reads back with the change in it. The files live in a folder of this run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/components/spreadsheet/workbook.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path f = [] {
    auto p = std::filesystem::temp_directory_path() / ("crv-xlsx-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return f;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
  }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ss = crv::spreadsheet;
  const std::string in = (folder() / "in.xlsx").string(), out = (folder() / "out.xlsx").string();
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ss::Workbook wb;
  std::string error;
  if (!wb.load(in, &error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const int sheets = wb.sheetCount();
  for (int s = 1; s <= sheets; ++s) {
    (void)wb.sheetName(s);
    (void)wb.usedRows(s);
    (void)wb.activeCell(s);
    for (const char* ref : {"A1", "B3", "C3", "H16", "XFD1048576"}) {
      (void)wb.cell(s, ref);
      (void)wb.borders(s, ref);
    }
  }
  (void)wb.activeSheet();
  if (sheets == 0) return 0;
  wb.setText(1, "B2", "Fuzz <&> text");
  wb.setNumber(1, "C2", "-12.5");
  wb.setBorder(1, "B2", ss::Edge::Left, "thin");
  wb.deleteRows(1, 5, 6);
  wb.deleteColumns(1, 5, 5);
  wb.addSheetCopy(1, "Copy");
  wb.select(1, "B2");
  if (!wb.save(out, &error)) return 0;  // a workbook the program cannot write says so
  ss::Workbook again;
  if (!again.load(out, &error)) __builtin_trap();
  const std::optional<ss::CellValue> v = again.cell(1, "B2");
  if (!v || !v->text || v->value != "Fuzz <&> text") __builtin_trap();
  return 0;
}
