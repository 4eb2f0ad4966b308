/*
 * Keeps the desktop's size for the process and uses it to pull windows back into view, converting
 * between pixels and dialog units on each axis.
 */
#include "platform/suite/crvdata/desktop.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/ui/window.h"

namespace crv {

namespace {

constexpr double kPixelsAcross = 1.5;
constexpr double kPixelsDown = 1.625;

std::atomic<int> desktopWidth = 1024;
std::atomic<int> desktopHeight = 768;

// Where a window of `size` dialog units at `at` lies wholly within `room` pixels.
int keptWithin(int at, int size, int room, double pixels) {
  // Compared in pixels, since `room` is in pixels while `at` and `size` are dialog units.
  const double start = at * pixels;
  const double extent = size * pixels;
  if (start >= 0 && start + extent <= room) return at;
  if (extent >= room) return 0;
  const double moved = std::clamp(start, 0.0, room - extent);
  // Rounding down keeps the far edge inside. Across 1024 pixels, a window 200 wide at 600 spans
  // 900 to 1200, so it moves to 724; 724 / 1.5 gives 482, ending at 1023, where 483 would end at
  // 1024.5.
  return static_cast<int>(std::floor(moved / pixels));
}

}  // namespace

void ds_SetDesktopSize(int widthPixels, int heightPixels) {
  desktopWidth = widthPixels > 0 ? widthPixels : 1024;
  desktopHeight = heightPixels > 0 ? heightPixels : 768;
}

DesktopSize ds_DesktopSize() { return {desktopWidth.load(), desktopHeight.load()}; }

void ds_VisibleOnDesktop(ui::Window& w) {
  if (w.isCentered() || w.isMaximized()) return;
  const DesktopSize d = ds_DesktopSize();
  const int x = keptWithin(w.x(), w.width(), d.width, kPixelsAcross);
  const int y = keptWithin(w.y(), w.height(), d.height, kPixelsDown);
  // Left untouched when neither coordinate changed.
  if (x != w.x() || y != w.y()) w.at(x, y, w.width(), w.height());
}

void ds_VisibleOnDesktop() {
  if (ui::Window* w = ui::topWindowOrNull()) ds_VisibleOnDesktop(*w);
}

Long ds_GetHModule() { return 1; }

}  // namespace crv
