#pragma once
// WindowResizeClass: keeps controls in place when the user resizes the window.
//
//   Resizer.Init(QuickWindow, Resize::FixNearest | Resize::LockSize);   // the default for all
//   Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
//   Resizer.SetStrategy("?Close", Resize::FixRight | Resize::FixBottom | Resize::LockSize);
//   ThisWindow.AddItem(Resizer);           // EVENT::Sized lays the controls out again
//
// Each control has a horizontal and a vertical rule for its place and for its size, taken
// against the window as it was when Init ran (its design). The window is never laid out
// smaller than its minimum size (PROP::MinWidth/MinHeight, or SetMinSize).
#include <map>

#include "platform/abc/window.h"

namespace crv::abc {

namespace Resize {
// Where the control's left edge goes.
inline constexpr unsigned FixLeft = 0x1;        // stays
inline constexpr unsigned FixRight = 0x2;       // keeps its distance from the right edge
inline constexpr unsigned FixXCenter = 0x4;     // moves half as far as the right edge
inline constexpr unsigned ScaleX = 0x8;         // in proportion to the width
inline constexpr unsigned FixNearestX = 0x10;   // FixLeft or FixRight, by the nearer edge
// Where the control's top edge goes.
inline constexpr unsigned FixTop = 0x100;
inline constexpr unsigned FixBottom = 0x200;
inline constexpr unsigned FixYCenter = 0x400;
inline constexpr unsigned ScaleY = 0x800;
inline constexpr unsigned FixNearestY = 0x1000;
// Its width and height.
inline constexpr unsigned LockWidth = 0x10000;  // stays
inline constexpr unsigned GrowWidth = 0x20000;  // grows and shrinks with the window
inline constexpr unsigned ScaleWidth = 0x40000; // in proportion
inline constexpr unsigned LockHeight = 0x100000;
inline constexpr unsigned GrowHeight = 0x200000;
inline constexpr unsigned ScaleHeight = 0x400000;

inline constexpr unsigned FixNearest = FixNearestX | FixNearestY;
inline constexpr unsigned LockPosition = FixLeft | FixTop;
inline constexpr unsigned LockSize = LockWidth | LockHeight;
inline constexpr unsigned Grow = GrowWidth | GrowHeight;
inline constexpr unsigned Scale = ScaleX | ScaleY | ScaleWidth | ScaleHeight;
}  // namespace Resize

class WindowResizeClass : public WindowItem {
 public:
  // Takes the window's and every control's present place as the design. Parts of a
  // strategy left out take FixLeft, FixTop, LockWidth, LockHeight.
  void Init(ui::Window& w, unsigned defaultStrategy = Resize::FixNearest | Resize::LockSize);
  void SetStrategy(ui::Target control, unsigned strategy);
  // The same strategy for a range of field numbers.
  void SetStrategy(ui::Target first, ui::Target last, unsigned strategy);
  void SetMinSize(int width, int height);
  // Lays the controls out for the window's present size.
  void Resize();
  // Takes the present places as the design again (after the procedure moved controls).
  void Capture();

  Level TakeEvent() override;

 private:
  struct Design {
    int x, y, w, h;
  };
  unsigned strategyOf(int feq) const;

  ui::Window* win_ = nullptr;
  unsigned default_ = 0;
  int w0_ = 0, h0_ = 0, minW_ = 0, minH_ = 0;
  std::map<int, Design> design_;
  std::map<int, unsigned> strategies_;
};

}  // namespace crv::abc
