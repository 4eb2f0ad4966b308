#pragma once
// Column auto-fit: a double-click on the divider at a column's right edge in a list's
// header sets that column to the width of its widest content — the header text and every
// row's formatted value, measured in the column's fonts and cell styles. One object per
// window serves all the lists registered with it:
//
//   ColumnAutoFit AutoFit;
//   AutoFit.Init(w);  AutoFit.AddList("?Browse:1", BrowseQueue);        // ThisWindow.Init
//   if (AutoFit.TakeEvent()) → the event is handled                        // ThisWindow.TakeEvent
//   AutoFit.Kill();                                                         // ThisWindow.Kill
//
// A list that loads its rows page by page is fitted to the rows it holds. The double-click
// is alerted on each registered list, so a window that also wants the plain double-click on
// a row handles that alert itself (it reaches the window as AlertKey with KEYCODE()
// MouseLeft2 and PROP::MouseDownZone other than the divider).
#include <vector>

#include "platform/ui/window.h"

namespace crv::ar {

class ColumnAutoFit {
 public:
  // The narrowest a fitted column becomes. A column of width 0 is hidden and may not be
  // fitted, so fitting an empty column without a header to 0 would lose it for good.
  static constexpr int MinimumWidth = 4;

  ColumnAutoFit() = default;
  ~ColumnAutoFit() { Kill(); }
  ColumnAutoFit(const ColumnAutoFit&) = delete;
  ColumnAutoFit& operator=(const ColumnAutoFit&) = delete;

  // Sets the object up for the window (the thread's top window without an argument); later
  // calls do nothing.
  void Init(ui::Window& window);
  void Init();
  // Registers a list (once) and alerts the left double-click on it. The rows are the ones
  // the list shows; the queue argument is accepted for the callers that name it.
  void AddList(ui::Target list);
  template <class Q>
  void AddList(ui::Target list, Q& /*queue*/) {
    AddList(list);
  }
  // True when the event was a double-click on a column divider of a registered list, whose
  // column it has fitted.
  bool TakeEvent();
  // Fits the column (1-based) when the list is registered and the column exists, may be
  // resized and is not hidden (width 0).
  void FitColumn(ui::Target list, int column);
  // Forgets the lists; nothing when Init never ran.
  void Kill();

  bool initialised() const { return window_ != nullptr; }
  bool registered(int listFeq) const;

 private:
  ui::Window* window_ = nullptr;
  std::vector<int> lists_;  // in order of the control number
};

}  // namespace crv::ar
