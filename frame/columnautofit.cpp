#include "frame/columnautofit.h"

#include <algorithm>

#include "platform/runtime/strings.h"

namespace crv::ar {

using ui::CtlKind;
using ui::PROPLIST;

void ColumnAutoFit::Init(ui::Window& window) {
  if (window_) return;
  window_ = &window;
  lists_.clear();
}

void ColumnAutoFit::Init() { Init(ui::topWindow()); }

bool ColumnAutoFit::registered(int listFeq) const {
  return std::binary_search(lists_.begin(), lists_.end(), listFeq);
}

void ColumnAutoFit::AddList(ui::Target list) {
  if (!window_) Init();
  ui::Control& c = window_->control(list);
  if (!registered(c.feq())) lists_.insert(std::upper_bound(lists_.begin(), lists_.end(), c.feq()), c.feq());
  c.alert(ui::KEY::MouseLeft2);
}

bool ColumnAutoFit::TakeEvent() {
  if (!window_) return false;
  const ui::EventInfo& ev = window_->event();
  if (ev.event != ui::EVENT::AlertKey || ev.key != ui::KEY::MouseLeft2 || !registered(ev.field)) return false;
  ui::Control* c = window_->find(ev.field);
  if (!c || c->mouseDownZone() != ui::LISTZONE::Right) return false;
  FitColumn(ev.field, c->mouseDownField());
  return true;
}

void ColumnAutoFit::FitColumn(ui::Target list, int column) {
  if (!window_) return;
  ui::Control* c = list.feq ? window_->find(list.feq) : window_->find(list.id);
  if (!c || !registered(c->feq()) || column < 1 || column > c->columnCount()) return;
  const ui::Column& col = static_cast<const ui::Control&>(*c).column(column);
  if (!col.resizable || col.width <= 0) return;

  ui::Font listFont;
  listFont.name = c->prop(PROPLIST::FontName, column).toString();
  listFont.size = static_cast<int>(c->prop(PROPLIST::FontSize, column).toInt());
  listFont.style = static_cast<int>(c->prop(PROPLIST::FontStyle, column).toInt());
  listFont.charset = static_cast<int>(c->prop(PROPLIST::FontCharset, column).toInt());
  const int listFontSize = static_cast<int>(c->prop(ui::PROP::FontSize).toInt());

  int w = 0;
  // The header cell has no indent of its own in this list control (only the data cells take
  // the column's offset), so the header's text and its frame are all it needs.
  if (!col.header.empty()) w = ui::textWidth(col.header, listFont) + 2;

  const int cellNo = static_cast<int>(c->prop(PROPLIST::FieldNo, column).toInt());
  for (int r = 1; r <= c->rowCount(); ++r) {
    const ui::Row row = c->row(r);
    ui::Font font = listFont;
    if (col.styled && cellNo >= 1 && cellNo <= static_cast<int>(row.cells.size())) {
      if (const ui::CellStyle* s = c->style(row.cells[static_cast<std::size_t>(cellNo - 1)].style)) {
        if (!s->fontName.empty()) font.name = s->fontName;
        if (s->fontSize > 0) font.size = s->fontSize;
        if (s->fontStyle > 0) font.style = s->fontStyle;
      }
    }
    const std::string text = CLIP(LEFT(c->cellText(row, column)));
    // The column's one offset indents the text from its aligned edge; it counts on both
    // sides so that a fitted cell stays balanced whatever the alignment.
    int cell = ui::textWidth(text, font) + 2 * col.offset;
    if (col.icon) cell += font.size + (c->lineHeight() - listFontSize);
    if (cell + 1 > w) w = cell + 1;
  }
  c->setProp(PROPLIST::Width, column, Value(std::max(w, MinimumWidth)));
  // A grouped column's group header spans the sum of its columns' widths, which the list
  // works out from the widths themselves, so the group follows the fitted width.
}

void ColumnAutoFit::Kill() {
  if (!window_) return;
  window_ = nullptr;
  lists_.clear();
}

}  // namespace crv::ar
