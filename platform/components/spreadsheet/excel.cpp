/*
 * Turns the calls of a report (sheet numbers, "B3" addresses, numeric edge codes) into edits of a
 * workbook held in memory, which SaveAs writes to disk. Init has to come before OpenWorkbook;
 * while nothing is open, writes do nothing and the sheet calls answer 0. The same file is loaded
 * twice: book_ takes the changes, while original_ stays as read so that unchanged sheets can still
 * be copied from it. The current sheet and the last selection are remembered here and decide where
 * later writes and deletions land.
 */
#include "platform/components/spreadsheet/excel.h"

#include <algorithm>
#include <cstdio>

namespace crv::spreadsheet {

namespace {

// "L9:L36" as its two corners; a single cell is both.
bool corners(std::string_view range, CellRef& a, CellRef& b) {
  // Without a colon the first substr takes the whole text. parseCell answers row 0 for anything
  // that is no address, so testing the rows is enough.
  const std::size_t colon = range.find(':');
  a = parseCell(range.substr(0, colon));
  b = colon == std::string_view::npos ? a : parseCell(range.substr(colon + 1));
  return a.row != 0 && b.row != 0;
}

// An empty result means no line. Other styles differ by weight alone, and an unknown weight
// becomes thin.
std::string lineStyle(int style, int weight) {
  if (style == Excel::LineNone) return {};
  if (weight == Excel::Medium) return "medium";
  if (weight == Excel::Thick) return "thick";
  return "thin";
}

}  // namespace

bool Excel::Init() {
  started_ = true;
  open_ = false;
  saved_.clear();
  return true;
}

bool Excel::OpenWorkbook(const std::string& path) {
  open_ = started_ && book_.load(path, &error_) && original_.load(path, &error_);
  sheet_ = 1;
  return open_;
}

void Excel::SelectWorksheet(int sheet) {
  sheet_ = sheet;
  // Dropping the selection keeps rows chosen on the previous sheet from being deleted on this one.
  selection_ = Selection::Cells;
  if (open_) book_.select(sheet, "A1");
}

int Excel::CopyWorksheet(int from, const std::string& name) { return open_ ? book_.addSheetCopy(from, name) : 0; }

int Excel::CopyOriginalWorksheet(int from, const std::string& name) {
  return open_ ? book_.addSheetFrom(original_, from, name) : 0;
}

int Excel::WorksheetCount() const { return open_ ? book_.sheetCount() : 0; }

void Excel::WriteToCell(std::string_view text, std::string_view cell) {
  if (open_) book_.setText(sheet_, cell, text);
}

void Excel::WriteNumberToCell(std::string_view number, std::string_view cell) {
  if (open_) book_.setNumber(sheet_, cell, number);
}

void Excel::SetCellBorders(std::string_view range, int edge, int style, int weight) {
  CellRef a, b;
  // The range check comes before the cast, which relies on Edge using the same numbers, 7 to 10.
  if (!open_ || !corners(range, a, b) || edge < EdgeLeft || edge > EdgeRight) return;
  const std::string line = lineStyle(style, weight);
  const Edge e = static_cast<Edge>(edge);
  // The edge of a range is its outline: the top edge of its top row, and so on.
  for (int row = std::min(a.row, b.row); row <= std::max(a.row, b.row); ++row)
    for (int col = std::min(a.column, b.column); col <= std::max(a.column, b.column); ++col) {
      if (e == Edge::Top && row != std::min(a.row, b.row)) continue;
      if (e == Edge::Bottom && row != std::max(a.row, b.row)) continue;
      if (e == Edge::Left && col != std::min(a.column, b.column)) continue;
      if (e == Edge::Right && col != std::max(a.column, b.column)) continue;
      book_.setBorder(sheet_, cellName(col, row), e, line);
    }
}

void Excel::SelectCells(std::string_view range) {
  selection_ = Selection::Cells;
  CellRef a, b;
  if (open_ && corners(range, a, b)) book_.select(sheet_, cellName(a.column, a.row));
}

void Excel::SelectRows(int first, int last) {
  selection_ = Selection::Rows;
  selFirst_ = first;
  selLast_ = last;
}

void Excel::SelectColumns(std::string_view first, std::string_view last) {
  selection_ = Selection::Columns;
  // Adding "1" turns column letters into an address parseCell accepts: "N" becomes "N1", column
  // 14. Bad letters give 0, which deleteColumns refuses.
  selFirst_ = parseCell(std::string(first) + "1").column;
  selLast_ = parseCell(std::string(last) + "1").column;
}

void Excel::DeleteSelection(int) {
  if (!open_) return;
  if (selection_ == Selection::Rows) book_.deleteRows(sheet_, selFirst_, selLast_);
  else if (selection_ == Selection::Columns) book_.deleteColumns(sheet_, selFirst_, selLast_);
  selection_ = Selection::Cells;
}

bool Excel::SaveAs(const std::string& name, int format) {
  // Cleared first, so a failed save doesn't leave the name of an earlier one.
  saved_.clear();
  if (!open_) return false;
  std::string path = name;
  if (format == WorkbookFormat && (path.size() < 5 || path.substr(path.size() - 5) != ".xlsx")) path += ".xlsx";
  if (!book_.save(path, &error_)) return false;
  saved_ = path;
  return true;
}

// saved_ is kept, so GetFileName still answers after the workbook is closed.
void Excel::CloseWorkbook() {
  open_ = false;
  book_ = Workbook();
  original_ = Workbook();
}

void Excel::Kill() {
  CloseWorkbook();
  started_ = false;
}

}  // namespace crv::spreadsheet
