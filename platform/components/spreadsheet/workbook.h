#pragma once
// Spreadsheet workbooks in the current workbook format (.xlsx: a zip of XML parts), read,
// changed and written by the program itself -- no spreadsheet program has to be installed.
//
//   Workbook wb = Workbook::create({"Application", "Continuation 1"});
//   wb.setText(2, "B3", "=not a formula");      // text stays text, whatever it begins with
//   wb.setNumber(1, "H16", "1250.50");          // the number as written, kept exactly
//   wb.setBorder(2, "C30", Edge::Top, "thin");
//   wb.save("/tmp/Job J1 Draw 2.xlsx");
//
// Sheets are numbered from 1 in tab order; cells are addressed as "B3". The parts the
// program does not touch (print settings, column widths, the theme) are written back as read.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crv::spreadsheet {

// The edges of a cell, numbered as the spreadsheet automation numbers them.
enum class Edge { Left = 7, Top = 8, Bottom = 9, Right = 10 };

// "A" for 1, "Z" for 26, "AA" for 27; empty below 1.
std::string columnName(int column);
// The column and row of "B3" (2, 3); {0, 0} when it is no cell address.
struct CellRef {
  int column = 0;
  int row = 0;
};
CellRef parseCell(std::string_view ref);
std::string cellName(int column, int row);

struct CellValue {
  bool text = false;   // a text cell (never a formula); otherwise a number
  std::string value;   // the text, or the number as stored ("1250.5")
};

// The line style of each edge of a cell ("thin", "medium", …; empty: none).
struct CellBorders {
  std::string left, top, bottom, right;
};

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  // A new workbook with these sheets, all empty.
  static Workbook create(const std::vector<std::string>& sheetNames);
  // False (with the reason) when the file is missing or is no workbook of this format.
  bool load(const std::string& path, std::string* error = nullptr);
  // Written to a temporary file beside `path` and moved over it, so a failed save leaves
  // any earlier file whole.
  bool save(const std::string& path, std::string* error = nullptr) const;

  int sheetCount() const;
  std::string sheetName(int sheet) const;
  // A copy of a sheet (its cells, borders and columns) added after the last, under `name`;
  // answers its number, 0 when `from` is no sheet.
  int addSheetCopy(int from, const std::string& name);
  // The same from another workbook read from the same file (its cell styles are ours).
  int addSheetFrom(const Workbook& other, int from, const std::string& name);

  // Out-of-range sheets and bad addresses are ignored by the writers.
  void setText(int sheet, std::string_view ref, std::string_view text);
  void setNumber(int sheet, std::string_view ref, std::string_view number);
  void clearCell(int sheet, std::string_view ref);
  // Draws (style "thin", "medium", "thick", …) or, with an empty style, removes one edge.
  void setBorder(int sheet, std::string_view ref, Edge edge, std::string_view style);
  void setColumnWidth(int sheet, int column, double width);

  std::optional<CellValue> cell(int sheet, std::string_view ref) const;
  CellBorders borders(int sheet, std::string_view ref) const;
  // The rows of the sheet that hold at least one cell with a value.
  int usedRows(int sheet) const;

  // Rows first..last removed, the rows below moving up; columns likewise, moving left.
  void deleteRows(int sheet, int first, int last);
  void deleteColumns(int sheet, int first, int last);

  // The sheet that shows first and its highlighted cell.
  void select(int sheet, std::string_view ref);
  int activeSheet() const;
  std::string activeCell(int sheet) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> p_;
};

}  // namespace crv::spreadsheet
