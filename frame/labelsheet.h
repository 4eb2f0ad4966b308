#pragma once
// Sheets of mailing labels: one label per entry, filling the sheet left to right and down at
// the stock's pitch, so that a page printed at full size lands on the labels. A stock is the
// detail area the labels fill, the size of one label and where its lines stand inside it;
// what a line shows is the printing report's own (a field number into the label's texts).
//
//   labels::LabelSheet sheet(report, stock);           // paper, Arial 10, the cells
//   std::vector<std::string>& t = sheet.next();        // the next label's texts, cleared
//   t[kName] = …;  sheet.add(print);                   // a full row prints
//   sheet.finish(print);                               // the last, short row
//
// Every line prints its value whole: one wider than the line prints in a smaller size of the
// font, as large as the line holds (report::Control::shrink).
//
// A line marked to close up when blank prints nothing then, and the lines below it in its
// column move up by its height; the label itself keeps its height. Lines not so marked stay
// at their places whatever is blank.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/report.h"

namespace crv::ar::labels {

// A detail band of `across` cells side by side, `cellWidth` apart: each cell's controls are
// grouped, so a row with fewer entries hides the rest.
class CellRow {
 public:
  CellRow(report::Report& r, std::string name, int across, int32_t cellWidth, int32_t height, int32_t x = 0);
  // Adds the cell's controls through `add(band, cell x, cell number)` for every cell;
  // whatever `add` adds joins that cell's group.
  void build(const std::function<void(report::Id band, int32_t x, int cell)>& add);
  report::Id band() const { return band_; }
  int across() const { return across_; }
  // Shows the first `filled` cells.
  void show(int filled);

 private:
  report::Report& r_;
  report::Id band_;
  int across_;
  int32_t cellWidth_;
  std::vector<report::Id> groups_;
};

struct Line {
  std::size_t field;  // which of the label's texts
  int32_t x, y, w, h;
  const char* picture;
  bool closeUp = false;
  report::HAlign align = report::HAlign::Left;
  bool bold = false;
  // A value wider than the line even at the smallest size ends in "…" rather than being cut
  // with nothing to say so.
  bool shorten = false;
};

struct Stock {
  int paper = 0;              // report::paper; 0: the printer's paper
  report::Rect area;          // the detail area the labels fill
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t offsetX = 0, offsetY = 0;  // of the lines inside a cell
  std::vector<Line> lines;
  std::size_t fields = 0;            // how many texts a label has
  std::optional<report::Rect> frame = {};  // a grey frame inside each cell
  // How the stock is fed: pin-fed (tractor) label stock is printed edge to edge; a sheet's
  // labels stay inside the strip a sheet printer leaves.
  report::Media media = report::Media::Sheet;
};

class LabelSheet {
 public:
  using Print = std::function<bool(report::Id band)>;
  LabelSheet(report::Report& r, const Stock& s);
  // The next label's texts, cleared.
  std::vector<std::string>& next();
  // The label filled by next(): a full row prints. False when a page could not be written.
  bool add(const Print& print);
  // The last row, when it is short.
  bool finish(const Print& print);
  // Labels added so far.
  long labels() const { return labels_; }

 private:
  void closeUp(std::size_t cell);
  bool printRow(const Print& print);

  report::Report& r_;
  const Stock& s_;
  int across_;
  std::vector<std::vector<std::string>> texts_;
  std::vector<std::vector<report::Id>> controls_;
  CellRow row_;
  int filled_ = 0;
  long labels_ = 0;
};

}  // namespace crv::ar::labels
