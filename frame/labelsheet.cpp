/*
 * Lays out one report band as a row of label cells, then fills and prints it again for each row.
 * The constructor creates the controls once, and each reads its text from texts_ when asked. After
 * that, next() hands out a cell's texts, add() closes up its blank lines, and a full row, or
 * finish(), prints.
 */
#include "frame/labelsheet.h"

#include <algorithm>

namespace crv::ar::labels {

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

CellRow::CellRow(report::Report& r, std::string name, int across, int32_t cellWidth, int32_t height, int32_t x)
    : r_(r), band_(r.addDetail(std::move(name), height, x, across * cellWidth)), across_(across),
      cellWidth_(cellWidth) {}

void CellRow::build(const std::function<void(report::Id band, int32_t x, int cell)>& add) {
  for (int c = 0; c < across_; ++c) {
    const report::Id group = r_.addGroup(band_, r_.band(band_).name + ":" + std::to_string(c + 1)).id;
    groups_.push_back(group);
    // Controls that add() creates get ids above this one, which is how they are found and put in
    // the cell's group.
    const report::Id before = r_.lastId();
    add(band_, c * cellWidth_, c);
    for (report::Id id = before + 1; id <= r_.lastId(); ++id)
      if (r_.isControl(id)) r_.control(id).group = group;
  }
}

void CellRow::show(int filled) {
  for (int c = 0; c < across_; ++c) {
    if (c < filled) r_.unhide(groups_[static_cast<std::size_t>(c)]);
    else r_.hide(groups_[static_cast<std::size_t>(c)]);
  }
}

// The stock is held by reference and must outlive the sheet. An area 600 wide with cells of 200
// gives 3 across; a cell wider than the area still gives 1.
LabelSheet::LabelSheet(report::Report& r, const Stock& s)
    : r_(r), s_(s), across_(std::max(1, s.area.w / s.cellWidth)),
      texts_(static_cast<std::size_t>(across_), std::vector<std::string>(s.fields)),
      controls_(static_cast<std::size_t>(across_)), row_(r, "?LABEL", across_, s.cellWidth, s.cellHeight) {
  if (s_.paper != 0) r_.setPaper(s_.paper);
  r_.setMedia(s_.media);
  report::Font arial;
  arial.family = "Arial";
  arial.size = 10;
  r_.defaultFont = arial;
  r_.setDetailArea(s_.area);
  row_.build([this](report::Id band, int32_t x, int cell) {
    const auto c = static_cast<std::size_t>(cell);
    for (const Line& l : s_.lines) {
      // The control's source keeps this reference, so neither texts_ nor a cell's vector may be
      // resized after construction.
      const std::string& text = texts_[c][l.field];
      report::Control& t =
          r_.addString(band, "", {x + s_.offsetX + l.x, s_.offsetY + l.y, l.w, l.h}, l.picture,
                       report::Source::view([&text]() -> std::string_view { return text; }));
      t.align = l.align;
      t.font.bold = l.bold;
      // A label goes on an envelope: a name or street as long as its field prints whole, in
      // a smaller size when the line is too narrow for it, never cut.
      t.shrink = true;
      t.shorten = l.shorten;
      controls_[c].push_back(t.id);
    }
    if (s_.frame) {
      report::Pen grey;
      grey.width = 1;
      grey.colour = 0x808080;
      r_.addBox(band, {x + s_.frame->x, s_.frame->y, s_.frame->w, s_.frame->h}, grey);
    }
  });
}

std::vector<std::string>& LabelSheet::next() {
  std::vector<std::string>& t = texts_[static_cast<std::size_t>(filled_)];
  for (std::string& s : t) s.clear();
  return t;
}

bool LabelSheet::add(const Print& print) {
  closeUp(static_cast<std::size_t>(filled_));
  ++labels_;
  if (++filled_ == across_) return printRow(print);
  return true;
}

bool LabelSheet::finish(const Print& print) { return filled_ > 0 ? printRow(print) : true; }

void LabelSheet::closeUp(std::size_t cell) {
  if (std::none_of(s_.lines.begin(), s_.lines.end(), [](const Line& l) { return l.closeUp; })) return;
  const std::vector<std::string>& t = texts_[cell];
  for (std::size_t i = 0; i < s_.lines.size(); ++i) {
    const Line& l = s_.lines[i];
    const report::Id id = controls_[cell][i];
    int32_t shift = 0;
    // Only lines listed earlier count, so a column's lines must be listed top to bottom. With
    // lines at y 0, 10 and 20, each 10 high, a blank second line that closes up moves the third to
    // 10.
    for (std::size_t j = 0; j < i; ++j) {
      const Line& above = s_.lines[j];
      if (above.closeUp && above.x == l.x && above.y < l.y && blank(t[above.field])) shift += above.h;
    }
    if (l.closeUp && blank(t[l.field])) r_.hide(id);
    else r_.unhide(id);
    const report::Rect at = r_.rect(id);
    // Computed from the stock's y, so shifts don't accumulate from row to row; x is kept because
    // it includes the cell's offset.
    r_.setPosition(id, at.x, s_.offsetY + l.y - shift);
  }
}

bool LabelSheet::printRow(const Print& print) {
  row_.show(filled_);
  // Reset before printing, so the next label starts a new row even when print fails, and a
  // repeated finish() prints nothing.
  filled_ = 0;
  return print(row_.band());
}

}  // namespace crv::ar::labels
