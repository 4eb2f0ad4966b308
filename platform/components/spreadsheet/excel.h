#pragma once
// The spreadsheet automation object of the draw reports: the calls a report makes to fill a
// copy of a workbook template cell by cell and save it, in the terms the reports use
// (worksheet numbers, "B3" addresses, edges 7 to 10, file format 51). It works on the
// workbook file itself (workbook.h), so it always starts.
//
//   Excel x;
//   if (x.Init() && x.OpenWorkbook(folder + "/Draw Template Quillon.xlsx")) {
//     x.SelectWorksheet(2);
//     x.WriteToCell("Grand Total", "B36");
//     x.SetCellBorders("C30:K30", Excel::EdgeTop, Excel::Continuous, Excel::Thin);
//     x.SaveAs(temp + "/Job J1 Draw 2", Excel::WorkbookFormat);   // adds ".xlsx"
//   }
//   x.Kill();
#include <string>
#include <string_view>

#include "platform/components/spreadsheet/workbook.h"

namespace crv::spreadsheet {

class Excel {
 public:
  static constexpr int EdgeLeft = 7, EdgeTop = 8, EdgeBottom = 9, EdgeRight = 10;
  static constexpr int Continuous = 1, LineNone = -4142;
  static constexpr int Thin = 2, Medium = -4138, Thick = 4;
  static constexpr int WorkbookFormat = 51;  // the current workbook format (".xlsx")
  static constexpr int ShiftUp = -4162;

  // Starts the object; true when it can work (always, here).
  bool Init();
  // Opens a workbook; false when it is missing or unreadable (nothing is open then).
  bool OpenWorkbook(const std::string& path);
  bool WorkbookOpen() const { return open_; }
  void SelectWorksheet(int sheet);
  int SelectedWorksheet() const { return sheet_; }
  // Adds a copy of a worksheet after the last one and answers its number (0 when none).
  int CopyWorksheet(int from, const std::string& name);
  // The same, of the worksheet as the opened file holds it (before this run's writes).
  int CopyOriginalWorksheet(int from, const std::string& name);
  int WorksheetCount() const;
  static std::string ColumnName(int column) { return columnName(column); }
  // Text stays text (never a formula); a number is written as a number.
  void WriteToCell(std::string_view text, std::string_view cell);
  void WriteNumberToCell(std::string_view number, std::string_view cell);
  // One edge of a cell or of every cell of a range ("L9:L36"); LineNone removes it.
  void SetCellBorders(std::string_view range, int edge, int lineStyle, int weight);
  void SelectCells(std::string_view range);
  void SelectRows(int first, int last);
  void SelectColumns(std::string_view first, std::string_view last);
  // Deletes the rows or columns selected last (a cell selection deletes nothing).
  void DeleteSelection(int shift = ShiftUp);
  // Saves under `name`, adding ".xlsx" for format 51; false when it could not be written.
  bool SaveAs(const std::string& name, int format = WorkbookFormat);
  // The full name of the saved workbook; empty when nothing was saved.
  std::string GetFileName() const { return saved_; }
  void CloseWorkbook();
  void Kill();
  const std::string& LastError() const { return error_; }

 private:
  enum class Selection { Cells, Rows, Columns };
  Workbook book_;
  Workbook original_;
  bool started_ = false;
  bool open_ = false;
  int sheet_ = 1;
  Selection selection_ = Selection::Cells;
  int selFirst_ = 0, selLast_ = 0;
  std::string saved_;
  std::string error_;
};

}  // namespace crv::spreadsheet
