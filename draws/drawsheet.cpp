/*
 * Builds the workbook version of a draw application: a cover sheet followed by continuation pages
 * of 25 lines each. The first half writes blank templates, captions and grid only; `DrawSheet`
 * then opens one, puts a draw's values in it and saves it under the draw's name. The calls run in
 * order: `start`, the cell writes with one `advance` per schedule line, `pageLabels` after the
 * last line because it takes the page count from the position reached, then `finish`. The result
 * passes through the shared `DrawWorkbookName`, emptied by `start`, set by `finish` and read by
 * `openDrawWorkbook`.
 */
#include "draws/drawsheet.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/abc/opendocument.h"
#include "platform/components/spreadsheet/workbook.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"

namespace crv::draws {

namespace {

using spreadsheet::Edge;
using spreadsheet::Excel;
using spreadsheet::Workbook;

// The cover plus six continuation pages, so a template written here holds 6 x 25 = 150 schedule
// lines before `DrawSheet::advance` has to add a page.
constexpr int kTemplateSheets = 7;

// A fixed caption and the cell it goes into, in A1 notation.
struct Head {
  const char* cell;
  const char* text;
};

// The cover sheet: the same captions in every template; the values go beside them.
const Head kCoverHeads[] = {
    {"A1", "APPLICATION AND CERTIFICATE FOR PAYMENT"},
    {"L2", "APPLICATION NO:"},
    {"L3", "APPLICATION DATE:"},
    {"P3", "PERIOD TO:"},
    {"Q5", "PROJECT NO:"},
    {"R3", "CONTRACT DATE:"},
    {"A3", "TO OWNER:"},
    {"A8", "FROM CONTRACTOR:"},
    {"E3", "PROJECT:"},
    {"E7", "VIA ARCHITECT:"},
    {"N2", "Distribution to:"},
    {"P7", "OWNER"},
    {"P9", "ARCHITECT"},
    {"P11", "CONTRACTOR"},
    {"A15", "CONTRACTOR'S APPLICATION FOR PAYMENT"},
    {"A16", "1. ORIGINAL CONTRACT SUM"},
    {"A17", "2. Net change by Change Orders"},
    {"A18", "3. CONTRACT SUM TO DATE (Line 1 + 2)"},
    {"A19", "4. TOTAL COMPLETED & STORED TO DATE"},
    {"A20", "5. RETAINAGE:"},
    {"A21", "a."},
    {"D21", "% of Completed Work"},
    {"A22", "b."},
    {"D22", "% of Stored Material"},
    {"A23", "Total Retainage"},
    {"A24", "6. TOTAL EARNED LESS RETAINAGE"},
    {"A25", "7. LESS PREVIOUS CERTIFICATES FOR PAYMENT"},
    {"A26", "8. CURRENT PAYMENT DUE"},
    {"A27", "9. BALANCE TO FINISH, INCLUDING RETAINAGE"},
    {"A29", "CHANGE ORDER SUMMARY"},
    {"E29", "ADDITIONS"},
    {"H29", "DEDUCTIONS"},
    {"A30", "Total changes approved in previous months"},
    {"A31", "Total approved this month"},
    {"A32", "TOTALS"},
    {"A33", "NET CHANGES by Change Order"},
    {"L15", "CONTRACTOR'S CERTIFICATION"},
    {"L20", "CONTRACTOR:"},
    {"L22", "State of:"},
    {"L23", "County of:"},
    {"L29", "ARCHITECT'S CERTIFICATE FOR PAYMENT"},
};

// The standard-form layout's cover sheet: captions beside the cells it fills (the adviser
// cover writes its own "VIA" captions and certificate head).
const Head kFillInCoverHeads[] = {
    {"A1", "APPLICATION AND CERTIFICATE FOR PAYMENT"},
    {"A3", "TO OWNER:"},
    {"A8", "FROM CONTRACTOR:"},
    {"E3", "PROJECT:"},
    {"E8", "VIA ARCHITECT:"},
    {"L2", "APPLICATION NO:"},
    {"L3", "APPLICATION DATE:"},
    {"L5", "PERIOD TO:"},
    {"L7", "PROJECT NO:"},
    {"L9", "CONTRACT DATE:"},
    {"N2", "Distribution to:"},
    {"O3", "OWNER"},
    {"O5", "ARCHITECT"},
    {"O7", "CONTRACTOR"},
    {"A15", "CONTRACTOR'S APPLICATION FOR PAYMENT"},
    {"A16", "1. ORIGINAL CONTRACT SUM"},
    {"A17", "2. Net change by Change Orders"},
    {"A18", "3. CONTRACT SUM TO DATE (Line 1 + 2)"},
    {"A19", "4. TOTAL COMPLETED & STORED TO DATE"},
    {"A21", "5. RETAINAGE:"},
    {"A22", "a."},
    {"D22", "% of Completed Work"},
    {"A24", "b."},
    {"D24", "% of Stored Material"},
    {"A27", "Total Retainage"},
    {"A28", "6. TOTAL EARNED LESS RETAINAGE"},
    {"A30", "7. LESS PREVIOUS CERTIFICATES FOR PAYMENT"},
    {"A32", "8. CURRENT PAYMENT DUE"},
    {"A34", "9. BALANCE TO FINISH, INCLUDING RETAINAGE"},
    {"A36", "CHANGE ORDER SUMMARY"},
    {"E36", "ADDITIONS"},
    {"H36", "DEDUCTIONS"},
    {"A37", "Total changes approved in previous months by Owner"},
    {"A39", "Total approved this month"},
    {"A40", "TOTALS"},
    {"A41", "NET CHANGES by Change Order"},
    {"K15", "CONTRACTOR'S CERTIFICATION"},
    {"K18", "CONTRACTOR:"},
    {"K19", "State of:"},
    {"K21", "County of:"},
};

// One column of the continuation grid. The entry's place in its array decides the sheet column;
// `letter` is only the form's letter printed in row 8, and the two can differ. In the standard
// layout the fourth entry is blank, so the column lettered D stands in sheet column E.
struct Column {
  const char* letter;
  const char* head;
};

// Column letters and heads of row 8 and row 9, by template; "" leaves the cell empty.
const Column kStandardColumns[] = {
    {"A", "ITEM NO."}, {"B", "DESCRIPTION OF WORK"}, {"C", "SCHEDULED VALUE"}, {"", ""},
    {"D", "FROM PREVIOUS APPLICATION"}, {"E", "THIS PERIOD"}, {"F", "MATERIALS PRESENTLY STORED"},
    {"G", "TOTAL COMPLETED AND STORED TO DATE"}, {"%", "(G / C)"}, {"H", "BALANCE TO FINISH (C - G)"},
    {"I", "RETAINAGE"}};
// The blank fourth entry shifts what follows by one here too: the form's D stands in sheet column
// E and its L in M.
const Column kChangeOrderColumns[] = {
    {"A", "ITEM NO."}, {"B", "DESCRIPTION OF WORK"}, {"C", "CONTRACT VALUE"}, {"", ""}, {"D", "CHANGE ORDERS"},
    {"E", "TOTAL CONTRACT VALUE (C+D)"}, {"F", "FROM PREVIOUS APPLICATION"}, {"G", "THIS PERIOD"},
    {"H", "MATERIALS PRESENTLY STORED"}, {"I", "TOTAL COMPLETED AND STORED TO DATE"}, {"J", "% (I / E)"},
    {"K", "BALANCE TO FINISH (E - I)"}, {"L", "RETAINAGE"}};
// Consecutive columns: the percentage has a column of its own after G, so H and I of the form
// stand in I and J (and the extra J and K, when written, in K and L).
const Column kFillInColumns[] = {
    {"A", "ITEM NO."}, {"B", "DESCRIPTION OF WORK"}, {"C", "SCHEDULED VALUE"},
    {"D", "FROM PREVIOUS APPLICATION"}, {"E", "THIS PERIOD"}, {"F", "MATERIALS PRESENTLY STORED (NOT IN D OR E)"},
    {"G", "TOTAL COMPLETED AND STORED TO DATE (D+E+F)"}, {"%", "(G / C)"}, {"H", "BALANCE TO FINISH (C-G)"},
    {"I", "RETAINAGE (IF VARIABLE RATE)"}};
// No blank entry, so letters and sheet columns agree. At fourteen columns, A to N, this is the
// widest layout, and `pageLabels` clears up to N.
const Column kQuantityColumns[] = {
    {"A", "ITEM NO."}, {"B", "DESCRIPTION OF WORK"}, {"C", "SCHEDULED UNITS"}, {"D", "UNIT PRICE"},
    {"E", "SCHEDULED VALUE"}, {"F", "PRIOR UNITS"}, {"G", "PRIOR AMOUNT"}, {"H", "THIS APPLICATION UNITS"},
    {"I", "THIS APPLICATION AMOUNT"}, {"J", "STORED MATERIALS"}, {"K", "UNITS TO DATE"},
    {"L", "COMPLETED AND STORED TO DATE"}, {"M", "%"}, {"N", "BALANCE TO FINISH"}};

void columnHeads(Workbook& wb, int sheet, const Column* cols, int n);

// Captions of one continuation page. The count handed to `columnHeads` must match the length of
// the array beside it (10, 11, 13 or 14), since nothing else bounds the loop there; adding a
// column means changing both.
void continuationSheet(Workbook& wb, int sheet, DrawTemplate t) {
  if (t == DrawTemplate::FillIn) {
    wb.setText(sheet, "A1", "CONTINUATION SHEET");
    const Head heading[] = {{"G2", "APPLICATION NO:"},
                            {"G3", "APPLICATION DATE:"},
                            {"G4", "PERIOD TO:"},
                            {"G5", "ARCHITECT'S PROJECT NO:"},
                            {"G6", "PROJECT:"}};
    for (const Head& h : heading) wb.setText(sheet, h.cell, h.text);
    columnHeads(wb, sheet, kFillInColumns, 10);
    return;
  }
  // The captions of the heading sit left of the cells the reports fill.
  const char* from = t == DrawTemplate::Standard ? "C" : "D";
  // The wider the grid, the further right the captions go: the application number stands in J2, L2
  // or M2 for the standard, change-order and quantity layouts.
  const char* project = t == DrawTemplate::Standard ? "F" : t == DrawTemplate::ChangeOrder ? "G" : "H";
  const char* app = t == DrawTemplate::Standard ? "J" : t == DrawTemplate::ChangeOrder ? "L" : "M";
  wb.setText(sheet, "A1", "CONTINUATION SHEET");
  wb.setText(sheet, "A2", "To:");
  wb.setText(sheet, std::string(from) + "2", "From:");
  wb.setText(sheet, std::string(project) + "2", "Project:");
  wb.setText(sheet, std::string(app) + "2", "Application No:");
  wb.setText(sheet, std::string(app) + "3", "Application Date:");
  wb.setText(sheet, std::string(app) + "4", "Period To:");
  wb.setText(sheet, std::string(app) + "5", "Contract Date:");
  wb.setText(sheet, std::string(app) + "6", "Project No:");
  const Column* cols = t == DrawTemplate::Standard ? kStandardColumns
                       : t == DrawTemplate::ChangeOrder ? kChangeOrderColumns
                                                        : kQuantityColumns;
  columnHeads(wb, sheet, cols, t == DrawTemplate::Standard ? 11 : t == DrawTemplate::ChangeOrder ? 13 : 14);
}

// Draws the first `n` columns as an empty grid: heads in rows 8 to 10, schedule lines in rows 11
// to 35, and row 36 ruled off below them. `SheetPosition::advance` hands out the same rows 11 to
// 35, so the two must change together.
void columnHeads(Workbook& wb, int sheet, const Column* cols, int n) {
  for (int c = 1; c <= n; ++c) {
    const std::string col = spreadsheet::columnName(c);
    // Only the text is skipped for a blank entry; the column still gets its borders and width.
    if (*cols[c - 1].letter) wb.setText(sheet, col + "8", cols[c - 1].letter);
    if (*cols[c - 1].head) wb.setText(sheet, col + "9", cols[c - 1].head);
    wb.setBorder(sheet, col + "8", Edge::Top, "thin");
    wb.setBorder(sheet, col + "10", Edge::Bottom, "thin");
    for (int r = 8; r <= 36; ++r) wb.setBorder(sheet, col + std::to_string(r), Edge::Right, "thin");
    wb.setBorder(sheet, col + "36", Edge::Top, "thin");
    wb.setBorder(sheet, col + "36", Edge::Bottom, "thin");
    wb.setBorder(sheet, col + "1", Edge::Bottom, "thin");
    wb.setColumnWidth(sheet, c, c == 2 ? 32 : 14);
  }
}

}  // namespace

// Both the writing of a template and its lookup in `DrawSheet::start` take the name from here, so
// a changed name makes an installation's existing template go unnoticed and a new one be written.
std::string drawTemplateFile(DrawTemplate t) {
  switch (t) {
    case DrawTemplate::ChangeOrder: return "Draw Change Order Template Quillon.xlsx";
    case DrawTemplate::Quantity: return "Draw Quantity Template Quillon.xlsx";
    case DrawTemplate::FillIn: return "Draw Fill-In Template Quillon.xlsx";
    case DrawTemplate::Standard: break;
  }
  return "Draw Template Quillon.xlsx";
}

// Sheets are numbered from 1: the cover is sheet 1 and "Continuation 1" is sheet 2. Returns
// whether the save succeeded.
bool writeDrawTemplate(DrawTemplate t, const std::string& path) {
  std::vector<std::string> names{"Application"};
  for (int i = 1; i < kTemplateSheets; ++i) names.push_back("Continuation " + std::to_string(i));
  Workbook wb = Workbook::create(names);
  if (t == DrawTemplate::FillIn) {
    for (const Head& h : kFillInCoverHeads) wb.setText(1, h.cell, h.text);
  } else {
    for (const Head& h : kCoverHeads) wb.setText(1, h.cell, h.text);
  }
  for (int s = 2; s <= kTemplateSheets; ++s) continuationSheet(wb, s, t);
  wb.select(1, "A1");
  return wb.save(mapPath(path));
}

// Writes the templates missing from the folder. One already there is left untouched and counts as
// success.
bool writeDrawTemplates(const std::string& folder) {
  bool ok = true;
  for (DrawTemplate t : {DrawTemplate::Standard, DrawTemplate::ChangeOrder, DrawTemplate::Quantity, DrawTemplate::FillIn}) {
    const std::string path = folder + "/" + drawTemplateFile(t);
    // The write stands before `&& ok` so that a failure with one template doesn't keep the next
    // from being tried.
    if (!EXISTS(mapPath(path))) ok = writeDrawTemplate(t, path) && ok;
  }
  return ok;
}

void SheetPosition::advance() {
  ++counter;
  sheet = 2 + static_cast<int>((counter - 1) / 25);
  row = 11 + static_cast<int>((counter - 1) % 25);
}

bool DrawSheet::start(DrawTemplate t, const std::string& name) {
  kind_ = t;
  name_ = name;
  pos_ = {};
  // Emptied before anything can fail, so a run that stops early doesn't leave the previous draw's
  // workbook to be opened.
  DrawWorkbookName.clear();
  x_.Init();
  REMOVE(mapPath(name + ".xls"));
  REMOVE(mapPath(name + ".xlsx"));
  // An installation's own template is used as it stands; where there is none, ours is
  // written beside the program first.
  const std::string path = PATH() + "/" + drawTemplateFile(t);
  // The result is dropped because the open that follows decides whether `start` succeeds.
  if (!EXISTS(mapPath(path))) (void)writeDrawTemplate(t, path);
  if (!x_.OpenWorkbook(mapPath(path))) {
    x_.Kill();
    return false;
  }
  // Counted from the opened file, as an installation's own template may have another number of
  // pages than `kTemplateSheets`.
  templateSheets_ = x_.WorksheetCount();
  return true;
}

void DrawSheet::text(const std::string& cell, const std::string& value) { x_.WriteToCell(value, cell); }

void DrawSheet::number(const std::string& cell, const Decimal& value) { x_.WriteNumberToCell(value.toString(), cell); }

// A zero leaves the cell as the template has it instead of printing 0.
void DrawSheet::numberIf(const std::string& cell, const Decimal& value) {
  if (!value.isZero()) number(cell, value);
}

// Text of nothing but spaces counts as empty, and trailing spaces are cut from what is written.
void DrawSheet::textIf(const std::string& cell, const std::string& value) {
  if (!CLIP(value).empty()) text(cell, CLIP(value));
}

void DrawSheet::box(const std::string& cell) {
  for (int edge : {Excel::EdgeLeft, Excel::EdgeTop, Excel::EdgeBottom, Excel::EdgeRight})
    x_.SetCellBorders(cell, edge, Excel::Continuous, Excel::Thin);
}

// Moves to the next line and selects its page, adding pages as needed. The position moves on even
// when no workbook is open. The result refers to the sheet's own position, so the next call
// changes it.
SheetPosition& DrawSheet::advance(const std::function<void()>& heading) {
  pos_.advance();
  if (!open()) return pos_;
  // Past the template's pages the schedule goes on to a fresh continuation page instead
  // of writing each further line over the last one.
  while (pos_.sheet > x_.WorksheetCount()) {
    const int added = x_.CopyOriginalWorksheet(2, "Continuation " + std::to_string(x_.WorksheetCount()));
    if (added == 0) break;
    x_.SelectWorksheet(added);
    if (heading) heading();
  }
  x_.SelectWorksheet(pos_.sheet);
  return pos_;
}

// Numbers the pages in use and empties the rest. After 60 lines the position is on sheet 4: sheets
// 1 to 4 read "Page 1 of 4" to "Page 4 of 4", and sheets 5 to 7 lose their captions and grid but
// stay in the workbook. `endOn` is the sheet left selected.
void DrawSheet::pageLabels(const std::string& coverCell, const std::string& pageCell, int endOn) {
  if (!open()) return;
  const int n = pos_.sheet;
  const int last = std::max(templateSheets_, x_.WorksheetCount());
  for (int w = last; w >= 1; --w) {
    x_.SelectWorksheet(w);
    if (w <= n || w == 1) {
      x_.WriteToCell("Page " + std::to_string(w) + " of " + std::to_string(n), w == 1 ? coverCell : pageCell);
    } else {
      x_.SelectRows(1, 36);
      x_.DeleteSelection(Excel::ShiftUp);
      x_.SelectColumns("A", "N");
      x_.DeleteSelection(15);
    }
    x_.SelectCells("A1");
  }
  x_.SelectWorksheet(endOn);
  x_.SelectCells("A1");
}

// When a PDF was made the workbook is closed first, and the save runs only if one is still open.
// The file name is taken before `Kill`.
void DrawSheet::finish(bool pdfMade) {
  if (pdfMade) x_.CloseWorkbook();
  if (x_.WorkbookOpen()) x_.SaveAs(mapPath(name_), Excel::WorkbookFormat);
  DrawWorkbookName = x_.GetFileName();
  x_.Kill();
}

// A zero date gives empty text and isn't formatted.
std::string sheetDate(long date) { return date == 0 ? std::string() : FORMAT(static_cast<Date>(date), "@d01"); }

// `LEFT` moves the padding of the picture to the end, where `CLIP` cuts it: "  7.50" becomes
// "7.50".
std::string sheetPercent(const Decimal& value, const char* picture) { return CLIP(LEFT(FORMAT(value, picture))); }

void openDrawWorkbook() {
  // Only a workbook this run saved is opened; a blank name never reaches the opener.
  if (DrawWorkbookName.empty()) {
    ui::MESSAGE(GNAME.clip() + " was unable to create the spreadsheet version of this|"
                               "draw.  Please contact the Quillon support team for assistance.",
                "Spreadsheet Creation Failed", ui::ICON::Asterisk);
    return;
  }
  abc::OpenWithAssociatedProgram(nullptr, DrawWorkbookName);
}

}  // namespace crv::draws
