#pragma once
// The workbook copy of a draw application: a copy of one of the three draw templates,
// filled while the application prints and saved in the temporary folder at the end of the
// run, for the previewer's spreadsheet button to open.
//
// Templates ("Draw Template Quillon.xlsx", "Draw Change Order Template Quillon.xlsx", "Draw
// Quantity Template Quillon.xlsx", "Draw Fill-In Template Quillon.xlsx") live in the program's
// folder. The standard-form layout fills consecutive columns and cover cells of its own, which
// no heads of the standard template fit, so it has a template of its own; writeDrawTemplates makes
// them, and a run writes a missing one before it opens it. Sheet 1 is the cover sheet; sheets 2 to 7 are continuation pages of 25 lines in rows
// 11 to 35 with the totals row 36. A schedule longer than six pages goes on to further
// continuation sheets copied from the template's first one (never over the last line).
#include <functional>
#include <string>

#include "platform/components/spreadsheet/excel.h"
#include "platform/runtime/decimal.h"

namespace crv::draws {

enum class DrawTemplate { Standard, ChangeOrder, Quantity, FillIn };

// The file name of a template ("Draw Template Quillon.xlsx").
std::string drawTemplateFile(DrawTemplate t);
// The template written to `path`; false when it could not be.
bool writeDrawTemplate(DrawTemplate t, const std::string& path);
// The three templates written into `folder` (each one that is not there yet).
bool writeDrawTemplates(const std::string& folder);

// The workbook the last run saved (empty when it saved none); what the spreadsheet button
// opens. Each run clears it first, so the button never opens an earlier run's workbook.
inline std::string DrawWorkbookName;

// The continuation positions of a run: 25 lines a sheet from row 11 of sheet 2.
struct SheetPosition {
  unsigned counter = 0;
  int sheet = 0;
  int row = 0;
  // The next position: counter + 1, its sheet and row.
  void advance();
};

// One run's spreadsheet. Every call does nothing once the workbook could not be opened.
class DrawSheet {
 public:
  // Starts the object, deletes the earlier files of `name` (".xls", ".xlsx") and opens the
  // template of the program's folder (written there first when missing). False when the
  // template could not be opened.
  bool start(DrawTemplate t, const std::string& name);
  bool open() const { return x_.WorkbookOpen(); }
  spreadsheet::Excel& excel() { return x_; }
  DrawTemplate kind() const { return kind_; }

  // Writers of the sheet selected last; the number cells take the exact decimal.
  void select(int sheet) { x_.SelectWorksheet(sheet); }
  void text(const std::string& cell, const std::string& value);
  void number(const std::string& cell, const Decimal& value);
  // Only when not zero / not blank (the continuation rows).
  void numberIf(const std::string& cell, const Decimal& value);
  void textIf(const std::string& cell, const std::string& value);
  void box(const std::string& cell);

  // The next continuation position, with its sheet selected (a sheet past the template's
  // last is added as a copy of its first continuation page, `heading` writing its heads).
  SheetPosition& advance(const std::function<void()>& heading);
  const SheetPosition& position() const { return pos_; }
  int lastTemplateSheet() const { return templateSheets_; }

  // "Page i of n" into `coverCell` of sheet 1 and `pageCell` of every other sheet up to n
  // (the sheet of the last position); template sheets after n are emptied (rows 1 to 36,
  // columns A to N). Sheet 1 and A1 selected after, unless `endOn` names another sheet.
  void pageLabels(const std::string& coverCell, const std::string& pageCell, int endOn = 1);

  // End of the run: a PDF made from the preview closes the workbook unsaved; otherwise it
  // is saved as `name` in the current format. DrawWorkbookName takes the saved file.
  void finish(bool pdfMade);

 private:
  spreadsheet::Excel x_;
  DrawTemplate kind_ = DrawTemplate::Standard;
  std::string name_;
  SheetPosition pos_;
  int templateSheets_ = 7;
};

// "03/31/26" (the picture "d01"); blank for no date.
std::string sheetDate(long date);
// A percentage as the sheets show it: the picture's text, left-aligned ("45%", "45.50%").
std::string sheetPercent(const Decimal& value, const char* picture);

// The spreadsheet button of the preview was pressed: the saved workbook is opened, or the
// user is told why there is none.
void openDrawWorkbook();

}  // namespace crv::draws
