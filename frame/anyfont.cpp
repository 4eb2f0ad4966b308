/*
 * Gives a window, its controls and its list columns a new font in place of the former one, then
 * puts places, line heights and column widths back. ApplyFont fills former_ and new_ and records
 * the controls before any font is written; the later steps walk those records, so a control
 * without one is neither changed nor moved. The window is recorded first and both walks run
 * backwards, so it is handled last. window_ stays set afterwards for SetControlFont,
 * SetFontByType, Reposition and TakeEvent, which do nothing before that.
 */
#include "frame/anyfont.h"

#include <cmath>

#include "platform/runtime/strings.h"
#include "platform/runtime/threads.h"
#include "platform/ui/window.h"

namespace crv::ar {
namespace {

using ui::CtlKind;
using ui::PROP;
using ui::PROPLIST;

bool hasColumns(CtlKind k) {
  return k == CtlKind::List || k == CtlKind::DropList || k == CtlKind::Combo || k == CtlKind::DropCombo;
}

// Menus and toolbars are laid out by the window frame, not at places of their own.
bool recorded(CtlKind k) { return k != CtlKind::Menu && k != CtlKind::Item && k != CtlKind::MenuBar && k != CtlKind::Toolbar; }

Long toLong(const Value& v) { return static_cast<Long>(v.toInt()); }

// Control 0 is the window.
Value readProp(ui::Window& w, int control, PROP p) { return control == 0 ? w.prop(p) : w.control(control).prop(p); }
void writeProp(ui::Window& w, int control, PROP p, const Value& v) {
  if (control == 0) {
    w.setProp(p, v);
  } else {
    w.control(control).setProp(p, v);
  }
}

AnyFontClass::FontValues readFont(ui::Window& w, int control) {
  AnyFontClass::FontValues f;
  f.name = CLIP(readProp(w, control, PROP::FontName).toString());
  f.color = toLong(readProp(w, control, PROP::FontColor));
  f.style = toLong(readProp(w, control, PROP::FontStyle));
  f.charset = toLong(readProp(w, control, PROP::FontCharset));
  f.size = toLong(readProp(w, control, PROP::FontSize));
  return f;
}

// A blank name is not written, so the control keeps the one it has. The four numbers are written
// whatever they hold, -1 included, so callers fill them in first.
void writeFont(ui::Window& w, int control, const AnyFontClass::FontValues& f) {
  if (!f.name.empty()) writeProp(w, control, PROP::FontName, Value(f.name));
  writeProp(w, control, PROP::FontColor, Value(f.color));
  writeProp(w, control, PROP::FontStyle, Value(f.style));
  writeProp(w, control, PROP::FontCharset, Value(f.charset));
  writeProp(w, control, PROP::FontSize, Value(f.size));
}

AnyFontClass::FontValues readColumnFont(ui::Control& c, int column) {
  AnyFontClass::FontValues f;
  f.name = CLIP(c.prop(PROPLIST::FontName, column).toString());
  f.color = toLong(c.prop(PROPLIST::FontColor, column));
  f.style = toLong(c.prop(PROPLIST::FontStyle, column));
  f.charset = toLong(c.prop(PROPLIST::FontCharset, column));
  f.size = toLong(c.prop(PROPLIST::FontSize, column));
  return f;
}

void writeColumnFont(ui::Control& c, int column, const AnyFontClass::FontValues& f) {
  if (!f.name.empty()) c.setProp(PROPLIST::FontName, column, Value(f.name));
  c.setProp(PROPLIST::FontColor, column, Value(f.color));
  c.setProp(PROPLIST::FontStyle, column, Value(f.style));
  c.setProp(PROPLIST::FontCharset, column, Value(f.charset));
  c.setProp(PROPLIST::FontSize, column, Value(f.size));
}

Long scaled(Long value, double factor) { return static_cast<Long>(std::lround(static_cast<double>(value) * factor)); }

}  // namespace

AnyFontClass::AnyFontClass() = default;

AnyFontClass::~AnyFontClass() { FreeControls(); }

void AnyFontClass::StringHook(std::string_view) {}
void AnyFontClass::Enable() { disabled_ = false; }
void AnyFontClass::Disable() { disabled_ = true; }
void AnyFontClass::TakeUserEvent() {}
void AnyFontClass::ReservedHook() {}
void AnyFontClass::FreeControls() { controls_.clear(); }

void AnyFontClass::SetControlFont(int control, const FontValues& font) {
  if (!window_) return;
  if (control != 0 && !window_->find(control)) return;
  // Starting from the present font means parts not asked for are written back unchanged. Style and
  // charset are kept only at -1: a default FontValues holds 0 in both and would set them to 0.
  FontValues f = readFont(*window_, control);
  if (!CLIP(font.name).empty()) f.name = CLIP(font.name);
  if (font.size > 0) f.size = font.size;
  if (font.color != -1) f.color = font.color;
  if (font.style != -1) f.style = font.style;
  if (font.charset != -1) f.charset = font.charset;
  writeFont(*window_, control, f);
}

void AnyFontClass::SetFontByType(int kind, const FontValues& font) {
  if (!window_) return;
  // Walks the window's live controls, not controls_, so neither the recorded kinds nor an
  // exception's noFontChange limits it.
  for (ui::Control* c : window_->controls()) {
    if (static_cast<int>(c->kind()) == kind) SetControlFont(c->feq(), font);
  }
}

void AnyFontClass::ApplyUserFont(ui::Window& window, const AnyFontChoice& choice) {
  if (choice.Disable) return;
  ApplyFont(window, choice.FontName.view(), 0, choice.FontSize, choice.FontColor, nullptr, 0, choice.FontCharset,
            choice.FontStyle);
}

void AnyFontClass::ApplyFont(ui::Window& window, std::string_view fontName, Long keepName, Long size, Long color,
                             const std::vector<ControlException>* exceptions, Long, Long charset, Long style) {
  if (disabled_) return;
  window_ = &window;
  exceptions_ = exceptions;
  // Must come before any font is written: MapOriginalFont compares each control with it to tell an
  // inherited part from one of the control's own.
  former_ = readFont(window, 0);
  const std::string name = CLIP(fontName);
  new_.name = (name.empty() || keepName == 1) ? former_.name : name;
  // A size of 0 is no size at all, so it keeps the window's as -1 does.
  new_.size = size > 0 ? size : former_.size;
  new_.color = color != -1 ? color : former_.color;
  new_.style = style != -1 ? style : former_.style;
  new_.charset = charset != -1 ? charset : former_.charset;
  SaveWindowMetrics();
  ApplyFontToControls();
  RefreshWindow();
  ResizeControls();
  repositionPending_ = true;
  // The caller's list is not held past this call. AddControl has already copied its flags into the
  // records, which a later Reposition still uses.
  exceptions_ = nullptr;
}

void AnyFontClass::Reposition() {
  if (!window_ || !repositionPending_) return;
  // Cleared first, so each ApplyFont allows one further ResizeControls; more calls do nothing
  // until a font is applied again.
  repositionPending_ = false;
  ResizeControls();
}

bool AnyFontClass::TakeEvent() {
  if (!window_ || window_->event().event != PrivateEvent) return false;
  TakeUserEvent();
  return true;
}

void AnyFontClass::SaveWindowMetrics() {
  ui::Window& w = *window_;
  // Read before the switch to pixels, because ResizeControls compares it with a height in the
  // window's own units. The control records below are likewise taken after the switch back.
  clientHeight_ = toLong(w.prop(PROP::ClientHeight));
  const bool inPixels = w.prop(PROP::Pixels).toBool();
  if (!inPixels) w.setProp(PROP::Pixels, Value(1));
  pixelX_ = toLong(w.prop(PROP::Xpos));
  pixelY_ = toLong(w.prop(PROP::Ypos));
  pixelWidth_ = toLong(w.prop(PROP::Width));
  pixelHeight_ = toLong(w.prop(PROP::Height));
  maximized_ = w.isMaximized();
  if (!inPixels) w.setProp(PROP::Pixels, Value(0));
  FreeControls();
  AddControl(0);
  for (ui::Control* c : w.controls()) AddControl(c->feq());
}

void AnyFontClass::AddControl(int control) {
  ui::Window& w = *window_;
  ControlRecord r;
  r.CTRL = control;
  if (control == 0) {
    r.XPOS = toLong(w.prop(PROP::Xpos));
    r.YPOS = toLong(w.prop(PROP::Ypos));
    r.WIDTH = toLong(w.prop(PROP::Width));
    r.HEIGHT = toLong(w.prop(PROP::Height));
    r.MINWIDTH = toLong(w.prop(PROP::MinWidth));
    r.MINHEIGHT = toLong(w.prop(PROP::MinHeight));
  } else {
    ui::Control* c = w.find(control);
    if (!c || !recorded(c->kind())) return;
    r.XPOS = toLong(c->prop(PROP::Xpos));
    r.YPOS = toLong(c->prop(PROP::Ypos));
    r.WIDTH = toLong(c->prop(PROP::Width));
    r.HEIGHT = toLong(c->prop(PROP::Height));
    if (hasColumns(c->kind())) {
      r.LINEHEIGHT = c->lineHeight();
      for (int n = 1; n <= c->columnCount(); ++n) {
        ColumnRecord col;
        col.WIDTH = toLong(c->prop(PROPLIST::Width, n));
        col.GRP = toLong(c->prop(PROPLIST::Group, n));
        col.GRPWIDTH = toLong(c->prop(PROPLIST::GroupWidth, n));
        r.COLWIDTH.push_back(col);
      }
    }
  }
  if (exceptions_) {
    // The loop runs to the end, so if a control is listed twice the last entry's flags win. An
    // entry for control 0 exempts the window itself.
    for (const ControlException& e : *exceptions_) {
      if (e.control == control) {
        r.NORESIZE = e.noResize;
        r.NOFONTCHANGE = e.noFontChange;
      }
    }
  }
  controls_.push_back(std::move(r));
}

// With former size 8 and style 400, and new size 10 and style 400, a control of size 8 and style
// 700 gets size 10 and keeps 700. A control's own value that happens to equal the former one is
// replaced too.
void AnyFontClass::MapOriginalFont(FontValues& f) const {
  if (f.name == former_.name) f.name = new_.name;
  if (f.size == former_.size) f.size = new_.size;
  if (f.color == former_.color) f.color = new_.color;
  if (f.style == former_.style) f.style = new_.style;
  if (f.charset == former_.charset) f.charset = new_.charset;
}

void AnyFontClass::ApplyFontToControls() {
  // Backwards, so controls are read while the window still has its former font. A control that
  // takes its font from the window could otherwise already report the new parts and no longer
  // match.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if (it->NOFONTCHANGE == 0) ApplyFontToControl(it->CTRL);
  }
}

void AnyFontClass::ApplyFontToControl(int control) {
  ui::Window& w = *window_;
  FontValues f = readFont(w, control);
  MapOriginalFont(f);
  writeFont(w, control, f);
  if (control == 0) return;
  ui::Control& c = w.control(control);
  if (!hasColumns(c.kind())) return;
  const FontValues own = readFont(w, control);
  // Columns 1 to MaxListColumns whatever the list holds; the list ignores writes to
  // columns it does not have.
  for (int n = 1; n <= MaxListColumns; ++n) {
    FontValues col = n == 1 ? f : readColumnFont(c, n);
    if (n == 1) {
      if (col.name.empty()) col.name = own.name;
      if (col.size <= 0) col.size = own.size;
      // For column 1 a colour, style or charset of 0 counts as not set, just as -1 does, and the
      // control's own value steps in.
      if (col.color <= 0) col.color = own.color;
      if (col.style <= 0) col.style = own.style;
      if (col.charset <= 0) col.charset = own.charset;
    }
    // Mapping the parts column 1 took from f a second time changes nothing: a mapped part equals
    // the former one only if the new one does too.
    MapOriginalFont(col);
    writeColumnFont(c, n, col);
  }
}

void AnyFontClass::RefreshWindow() {
  ui::Window& w = *window_;
  const bool inPixels = w.prop(PROP::Pixels).toBool();
  // Goes through pixels and back whatever the mode was, then returns to pixels if the window used
  // them, since the records are in that mode.
  w.setProp(PROP::Pixels, Value(1));
  w.setProp(PROP::Pixels, Value(0));
  if (inPixels) w.setProp(PROP::Pixels, Value(1));
}

void AnyFontClass::ResizeControls() {
  ui::Window& w = *window_;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) ResizeControl(*it);
  if (THREAD() == 1 && !maximized_) {
    Long d = toLong(w.prop(PROP::ClientHeight)) - clientHeight_;
    // At most five tries to bring the client height down. At 212 against a recorded 200, d is 12
    // and Height drops by 12; if 201 is left, the next try takes off 13, as d is raised by one and
    // not measured again.
    for (int i = 0; i < 5 && toLong(w.prop(PROP::ClientHeight)) > clientHeight_; ++i) {
      w.setProp(PROP::Height, Value(toLong(w.prop(PROP::Height)) - d));
      ++d;
    }
  }
  if (!maximized_) {
    const bool inPixels = w.prop(PROP::Pixels).toBool();
    w.setProp(PROP::Pixels, Value(1));
    Long x = pixelX_, y = pixelY_;
    // Half the change in size keeps the middle in place: recorded at 100 and 400 wide, now 360
    // wide, x becomes 120. A recorded place of 0 or less is not shifted. A window that is not
    // centred gets its recorded place as it is.
    if (w.isCentered()) {
      if (pixelX_ > 0) x = pixelX_ + (pixelWidth_ - toLong(w.prop(PROP::Width))) / 2;
      if (pixelY_ > 0) y = pixelY_ + (pixelHeight_ - toLong(w.prop(PROP::Height))) / 2;
      if (x < 0) x = 0;
      if (y < 0) y = 0;
    }
    w.setProp(PROP::Xpos, Value(x));
    w.setProp(PROP::Ypos, Value(y));
    w.setProp(PROP::Pixels, Value(inPixels ? 1 : 0));
  } else {
    w.setProp(PROP::Maximize, Value(1));
  }
}

void AnyFontClass::ResizeControl(ControlRecord& r) {
  ui::Window& w = *window_;
  if (r.NORESIZE == 0) {
    if (r.CTRL == 0) {
      if (r.MINWIDTH > 0) w.setProp(PROP::MinWidth, Value(r.MINWIDTH));
      if (r.MINHEIGHT > 0) w.setProp(PROP::MinHeight, Value(r.MINHEIGHT));
    }
    // The second pass reads each property again and writes only where it still differs from the
    // record, so it writes nothing if the first pass held.
    for (int pass = 0; pass < 2; ++pass) {
      if (r.CTRL == 0 && w.isMaximized()) break;
      if (r.CTRL != 0 && !w.find(r.CTRL)) break;
      // Places are put back. A control's size is not pinned: dialog units do not grow with
      // the font here, so a control with a size of its own still has it, and one that sizes
      // itself from its content (a prompt, a button without a width) must go on doing so
      // rather than keep the old font's size. The window's own size is put back.
      const auto put = [&](PROP p, Long value, double factor) {
        // A recorded value of 0 or less is not put back, so a control recorded at x 0 stays
        // wherever it is now.
        if (value > 0 && toLong(readProp(w, r.CTRL, p)) != scaled(value, factor)) writeProp(w, r.CTRL, p, Value(scaled(value, factor)));
      };
      put(PROP::Xpos, r.XPOS, scaleX_);
      put(PROP::Ypos, r.YPOS, scaleY_);
      if (r.CTRL == 0) {
        put(PROP::Width, r.WIDTH, scaleX_);
        put(PROP::Height, r.HEIGHT, scaleY_);
      }
    }
  }
  // noResize does not stop the rest: line height and column widths are put back unless the control
  // is exempt from the font change.
  if (r.CTRL == 0 || r.NOFONTCHANGE != 0) return;
  ui::Control* c = w.find(r.CTRL);
  if (!c || !hasColumns(c->kind())) return;
  if (r.LINEHEIGHT > 0) c->setProp(PROP::LineHeight, Value(r.LINEHEIGHT));
  for (std::size_t i = 0; i < r.COLWIDTH.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    if (n > c->columnCount()) break;
    const ColumnRecord& col = r.COLWIDTH[i];
    if (toLong(c->prop(PROPLIST::Width, n)) != col.WIDTH) c->setProp(PROPLIST::Width, n, Value(col.WIDTH));
    // A group's width is the sum of its columns' widths here, so putting the widths back
    // restores the recorded group widths with them.
  }
}

}  // namespace crv::ar
