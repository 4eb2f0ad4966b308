/*
 * Lays a window's controls out again when its size changes, one axis at a time. Capture records a
 * design, and Resize computes from that design and not from the controls' present places, so
 * rounding does not build up over repeated resizes. Init comes before SetStrategy, which needs the
 * stored window and whose entries Init clears.
 */
#include "platform/abc/resize.h"

#include <algorithm>

namespace crv::abc {

namespace {

constexpr unsigned kX = Resize::FixLeft | Resize::FixRight | Resize::FixXCenter | Resize::ScaleX | Resize::FixNearestX;
constexpr unsigned kY = Resize::FixTop | Resize::FixBottom | Resize::FixYCenter | Resize::ScaleY | Resize::FixNearestY;
constexpr unsigned kW = Resize::LockWidth | Resize::GrowWidth | Resize::ScaleWidth;
constexpr unsigned kH = Resize::LockHeight | Resize::GrowHeight | Resize::ScaleHeight;

// v × num ÷ den to the nearest whole unit.
int scaled(int v, int num, int den) {
  // Without a design size there is no proportion, so the value stays as it is.
  if (den <= 0) return v;
  const long long p = static_cast<long long>(v) * num;
  // Halves round away from zero: 5 × 3 ÷ 2 gives (30 + 2) / 4 = 8, and -5 gives -8.
  return static_cast<int>(p >= 0 ? (2 * p + den) / (2LL * den) : -((-2 * p + den) / (2LL * den)));
}

// Kinds refused here get no design entry in Capture, so Resize never moves them.
bool laidOut(ui::CtlKind k) {
  switch (k) {
    case ui::CtlKind::Menu:
    case ui::CtlKind::Item:
    case ui::CtlKind::MenuBar:
    case ui::CtlKind::Tab:
    case ui::CtlKind::Toolbar:
      return false;
    default:
      return true;
  }
}

// One axis: the new start and extent of a control from its design.
struct Axis {
  int start, extent;
  bool sized;
};
// The caller passes one axis's flags, so the same rules serve both. Grow wins over scaling, and
// with no matching position flag the start stays.
Axis place(unsigned pos, unsigned size, int start, int extent, int design, int now, unsigned left, unsigned right,
           unsigned center, unsigned scale, unsigned nearest, unsigned grow, unsigned scaleSize) {
  const int delta = now - design;
  Axis a{start, extent, false};
  if (size & grow) {
    a.extent = std::max(1, extent + delta);
    a.sized = true;
  } else if (size & scaleSize) {
    a.extent = std::max(1, scaled(extent, now, design));
    a.sized = true;
  }
  // Compares twice the control's middle with the window: start 150, extent 40 in 200 gives 340, so
  // right. An exact tie also goes right.
  if (pos & nearest) pos = (2 * start + extent < design) ? left : right;
  if (pos & right) {
    // Uses the new extent: 150 + 40 in a window going from 200 to 260 starts at 210, still 10 from
    // the edge. A growing control keeps its start.
    a.start = start + extent + delta - a.extent;
  } else if (pos & center) {
    a.start = start + (extent - a.extent) / 2 + delta / 2;
  } else if (pos & scale) {
    a.start = scaled(start, now, design);
  }
  return a;
}

}  // namespace

void WindowResizeClass::Init(ui::Window& w, unsigned defaultStrategy) {
  win_ = &w;
  default_ = defaultStrategy;
  strategies_.clear();
  minW_ = static_cast<int>(w.prop(ui::PROP::MinWidth).toInt());
  minH_ = static_cast<int>(w.prop(ui::PROP::MinHeight).toInt());
  Capture();
}

void WindowResizeClass::Capture() {
  if (!win_) return;
  w0_ = win_->width();
  h0_ = win_->height();
  design_.clear();
  for (ui::Control* c : win_->controls()) {
    if (laidOut(c->kind())) design_[c->feq()] = Design{c->x(), c->y(), c->width(), c->height()};
  }
}

void WindowResizeClass::SetStrategy(ui::Target control, unsigned strategy) { strategies_[win_->feq(control)] = strategy; }

void WindowResizeClass::SetStrategy(ui::Target first, ui::Target last, unsigned strategy) {
  const int a = win_->feq(first), b = win_->feq(last);
  // Field numbers without a control do no harm, as only captured ones are looked up; a reversed
  // range sets nothing.
  for (int f = a; f <= b; ++f) strategies_[f] = strategy;
}

void WindowResizeClass::SetMinSize(int width, int height) {
  minW_ = width;
  minH_ = height;
}

unsigned WindowResizeClass::strategyOf(int feq) const {
  auto it = strategies_.find(feq);
  unsigned s = it == strategies_.end() ? default_ : it->second;
  // A control's own strategy replaces the default whole; groups it omits are filled here, not from
  // default_.
  if (!(s & kX)) s |= Resize::FixLeft;
  if (!(s & kY)) s |= Resize::FixTop;
  if (!(s & kW)) s |= Resize::LockWidth;
  if (!(s & kH)) s |= Resize::LockHeight;
  return s;
}

void WindowResizeClass::Resize() {
  if (!win_ || w0_ <= 0 || h0_ <= 0) return;
  const int W = std::max({win_->width(), minW_, 1});
  const int H = std::max({win_->height(), minH_, 1});
  for (const auto& [feq, d] : design_) {
    ui::Control* c = win_->find(feq);
    // A control captured earlier may no longer be found.
    if (!c) continue;
    const unsigned s = strategyOf(feq);
    const Axis x = place(s & kX, s & kW, d.x, d.w, w0_, W, Resize::FixLeft, Resize::FixRight, Resize::FixXCenter,
                         Resize::ScaleX, Resize::FixNearestX, Resize::GrowWidth, Resize::ScaleWidth);
    const Axis y = place(s & kY, s & kH, d.y, d.h, h0_, H, Resize::FixTop, Resize::FixBottom, Resize::FixYCenter,
                         Resize::ScaleY, Resize::FixNearestY, Resize::GrowHeight, Resize::ScaleHeight);
    if (c->x() != x.start || c->y() != y.start || (x.sized && c->width() != x.extent) ||
        (y.sized && c->height() != y.extent)) {
      c->at(x.start, y.start, x.sized ? x.extent : -1, y.sized ? y.extent : -1);
    }
  }
}

Level WindowResizeClass::TakeEvent() {
  if (!win_) return Level::Benign;
  switch (win_->event().event) {
    case ui::EVENT::Sized:
    case ui::EVENT::Maximized:
    case ui::EVENT::Restored:
      Resize();
      break;
    default:
      break;
  }
  return Level::Benign;
}

}  // namespace crv::abc
