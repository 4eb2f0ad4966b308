// Workbooks written, saved and read back from real .xlsx files: texts stay texts, numbers
// stay exact, borders, selections, copies of sheets and deleted rows and columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <filesystem>
#include <string>

#include "platform/components/spreadsheet/excel.h"
#include "platform/components/spreadsheet/workbook.h"

namespace {

using namespace crv::spreadsheet;

class Spreadsheet : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("crv_xlsx_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
};

TEST(SpreadsheetNames, ColumnsAndCells) {
  EXPECT_EQ(columnName(1), "A");
  EXPECT_EQ(columnName(26), "Z");
  EXPECT_EQ(columnName(27), "AA");
  EXPECT_EQ(columnName(0), "");
  EXPECT_EQ(parseCell("M36").column, 13);
  EXPECT_EQ(parseCell("M36").row, 36);
  EXPECT_EQ(parseCell("36").row, 0);
  EXPECT_EQ(parseCell("B").row, 0);
}

TEST_F(Spreadsheet, WrittenCellsBordersAndSelectionReadBack) {
  Workbook wb = Workbook::create({"Application", "Continuation 1"});
  wb.setText(1, "B3", "=SUM(A1:A2)");
  wb.setText(2, "B12", "    Contract Total");
  wb.setNumber(1, "H16", "1250.50");
  wb.setNumber(2, "C11", "-3.25");
  wb.setText(2, "A11", "1");  // the item number as text
  wb.setBorder(2, "C12", Edge::Top, "thin");
  wb.setBorder(2, "C12", Edge::Right, "medium");
  wb.select(2, "A1");
  ASSERT_TRUE(wb.save(file("book.xlsx")));

  Workbook back;
  std::string error;
  ASSERT_TRUE(back.load(file("book.xlsx"), &error)) << error;
  ASSERT_EQ(back.sheetCount(), 2);
  EXPECT_EQ(back.sheetName(1), "Application");
  EXPECT_EQ(back.sheetName(2), "Continuation 1");
  auto formula = back.cell(1, "B3");
  ASSERT_TRUE(formula);
  EXPECT_TRUE(formula->text);
  EXPECT_EQ(formula->value, "=SUM(A1:A2)");
  EXPECT_EQ(back.cell(2, "B12")->value, "    Contract Total");
  EXPECT_FALSE(back.cell(1, "H16")->text);
  EXPECT_EQ(back.cell(1, "H16")->value, "1250.50");
  EXPECT_EQ(back.cell(2, "C11")->value, "-3.25");
  EXPECT_TRUE(back.cell(2, "A11")->text);
  EXPECT_FALSE(back.cell(2, "D11"));
  EXPECT_EQ(back.borders(2, "C12").top, "thin");
  EXPECT_EQ(back.borders(2, "C12").right, "medium");
  EXPECT_EQ(back.borders(2, "C12").bottom, "");
  EXPECT_EQ(back.activeSheet(), 2);
  EXPECT_EQ(back.activeCell(2), "A1");
}

TEST_F(Spreadsheet, TheAutomationObjectFillsACopyOfATemplate) {
  Workbook t = Workbook::create({"Application", "Continuation 1", "Continuation 2"});
  t.setText(2, "B8", "Description of Work");
  t.setBorder(2, "L1", Edge::Bottom, "thin");
  ASSERT_TRUE(t.save(file("template.xlsx")));

  Excel x;
  ASSERT_TRUE(x.Init());
  EXPECT_FALSE(x.OpenWorkbook(file("missing.xlsx")));
  ASSERT_TRUE(x.OpenWorkbook(file("template.xlsx")));
  x.SelectWorksheet(2);
  x.WriteToCell("Grand Total", "B36");
  x.WriteNumberToCell("4000.00", "C36");
  x.SetCellBorders("C30:E30", Excel::EdgeTop, Excel::Continuous, Excel::Thin);
  x.SetCellBorders("L9:L11", Excel::EdgeRight, Excel::Continuous, Excel::Thin);
  x.SetCellBorders("L1:M1", Excel::EdgeBottom, Excel::LineNone, Excel::Thin);
  EXPECT_EQ(x.CopyWorksheet(2, "Continuation 3"), 4);
  x.SelectWorksheet(3);
  x.WriteToCell("gone", "A5");
  x.SelectRows(1, 36);
  x.DeleteSelection(Excel::ShiftUp);
  x.SelectColumns("A", "N");
  x.DeleteSelection(15);
  x.SelectWorksheet(1);
  x.SelectCells("A1");
  ASSERT_TRUE(x.SaveAs(file("Job J1 Draw 2")));
  EXPECT_EQ(x.GetFileName(), file("Job J1 Draw 2.xlsx"));
  x.Kill();
  EXPECT_EQ(x.GetFileName(), file("Job J1 Draw 2.xlsx"));

  Workbook back;
  ASSERT_TRUE(back.load(file("Job J1 Draw 2.xlsx")));
  ASSERT_EQ(back.sheetCount(), 4);
  EXPECT_EQ(back.sheetName(4), "Continuation 3");
  EXPECT_EQ(back.cell(2, "B36")->value, "Grand Total");
  EXPECT_EQ(back.cell(4, "B8")->value, "Description of Work");  // the copy keeps the heading
  EXPECT_EQ(back.cell(2, "B8")->value, "Description of Work");
  EXPECT_EQ(back.usedRows(3), 0);
  for (const char* c : {"C30", "D30", "E30"}) EXPECT_EQ(back.borders(2, c).top, "thin") << c;
  EXPECT_EQ(back.borders(2, "F30").top, "");
  EXPECT_EQ(back.borders(2, "L10").right, "thin");
  EXPECT_EQ(back.borders(2, "L1").bottom, "");
  EXPECT_EQ(back.activeSheet(), 1);
  // The template itself is untouched.
  Workbook tmpl;
  ASSERT_TRUE(tmpl.load(file("template.xlsx")));
  EXPECT_FALSE(tmpl.cell(2, "B36"));
}

TEST_F(Spreadsheet, AFailedSaveAnswersNoFileName) {
  Excel x;
  x.Init();
  EXPECT_FALSE(x.SaveAs(file("nothing open")));
  EXPECT_EQ(x.GetFileName(), "");
  Workbook t = Workbook::create({"Sheet"});
  ASSERT_TRUE(t.save(file("t.xlsx")));
  ASSERT_TRUE(x.OpenWorkbook(file("t.xlsx")));
  EXPECT_FALSE(x.SaveAs(file("no such folder/Job")));
  EXPECT_EQ(x.GetFileName(), "");
}

// Workbooks made to harm the reader: one whose parts claim nearly 4 GB unpacked is refused
// before room is made for them, and one whose two sheets are one part (a change to one would
// be lost under the other's when saved) is refused; both say why.
TEST_F(Spreadsheet, WorkbooksThatClaimTooMuchOrShareASheetAreRefused) {
  Workbook t = Workbook::create({"One", "Two"});
  t.setText(1, "A1", "kept");
  ASSERT_TRUE(t.save(file("t.xlsx")));
  std::string bytes;
  {
    std::ifstream in(file("t.xlsx"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto rewrite = [&](const std::string& name, std::string b) {
    std::ofstream(file(name), std::ios::binary) << b;
    return file(name);
  };

  // The uncompressed size of every entry, in the local headers and the central directory.
  std::string huge = bytes;
  for (const auto& [sig, at] : {std::pair<std::string_view, std::size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}})
    for (std::size_t i = huge.find(sig); i != std::string::npos; i = huge.find(sig, i + 4))
      huge.replace(i + at, 4, std::string("\x00\x00\x00\xF0", 4));
  Workbook w;
  std::string error;
  EXPECT_FALSE(w.load(rewrite("huge.xlsx", huge), &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;

  // A copy whose relations point both sheets at the first sheet's part.
  Workbook read;
  ASSERT_TRUE(read.load(file("t.xlsx"), &error)) << error;
  EXPECT_EQ(read.sheetCount(), 2);
  const std::string shared = file("shared.xlsx");
  {
    std::string cmd = "cd '" + dir.string() + "' && mkdir -p x && cd x && unzip -qo ../t.xlsx && sed -i "
                      "'s#worksheets/sheet2.xml#worksheets/sheet1.xml#' xl/_rels/workbook.xml.rels && zip -qr ../shared.xlsx .";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  Workbook two;
  EXPECT_FALSE(two.load(shared, &error));
  EXPECT_NE(error.find("shares its part"), std::string::npos) << error;
}

// A part whose root element the reader does not know (a damaged or foreign sheet, styles or
// workbook) would take changes into nowhere and save without them; and a part whose bytes are
// not those it was packed as is damaged. Both are refused with the reason, never read.
TEST_F(Spreadsheet, DamagedOrUnknownPartsAreRefused) {
  Workbook t = Workbook::create({"One"});
  t.setText(1, "A1", "kept");
  ASSERT_TRUE(t.save(file("t.xlsx")));
  const std::string unpacked = (dir / "x").string();
  {
    const std::string cmd = "mkdir -p '" + unpacked + "' && cd '" + unpacked + "' && unzip -qo ../t.xlsx";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // The parts packed again unchanged but stored, so their bytes can be changed in the file.
  const auto pack = [&](const std::string& name, const std::string& sedScript, const std::string& part) {
    const std::string cmd = "cd '" + dir.string() + "' && rm -rf y && cp -r x y && cd y && " +
                            (sedScript.empty() ? std::string("true") : "sed -i '" + sedScript + "' " + part) +
                            " && zip -0 -qr ../" + name + " .";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return file(name);
  };
  std::string error;
  Workbook stored;
  ASSERT_TRUE(stored.load(pack("stored.xlsx", "", ""), &error)) << error;
  EXPECT_EQ(stored.cell(1, "A1")->value, "kept");

  struct Case {
    const char* name;
    const char* sed;
    const char* part;
    const char* reason;
  };
  const Case cases[] = {
      {"sheet.xlsx", "s#<worksheet#<worXsheet#;s#</worksheet#</worXsheet#", "xl/worksheets/sheet1.xml",
       "sheet One cannot be read"},
      {"styles.xlsx", "s#<styleSheet#<styleXheet#;s#</styleSheet#</styleXheet#", "xl/styles.xml",
       "styles cannot be read"},
      {"book.xlsx", "s#<workbook#<workXook#;s#</workbook#</workXook#", "xl/workbook.xml", "is no workbook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook w;
    error.clear();
    EXPECT_FALSE(w.load(pack(c.name, c.sed, c.part), &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }

  // The sheet's root changed inside the packed file, its checksum left as it was.
  std::string bytes;
  {
    std::ifstream in(file("stored.xlsx"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = bytes.find("<worksheet");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 4] = 'X';
  std::ofstream(file("crc.xlsx"), std::ios::binary) << bytes;
  Workbook damaged;
  error.clear();
  EXPECT_FALSE(damaged.load(file("crc.xlsx"), &error));
  EXPECT_NE(error.find("is damaged (xl/worksheets/sheet1.xml)"), std::string::npos) << error;
}

}  // namespace
