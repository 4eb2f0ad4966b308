#pragma once
// The keys of the card windows: F10 presses the window's main button, F9 its cancel (or
// close) button, wherever the focus is.
#include <string_view>

#include "platform/abc/window.h"
#include "platform/ui/ui.h"

namespace crv::ar {

inline void alertCardKeys(ui::Window& w) {
  w.alert(ui::KEY::F10);
  w.alert(ui::KEY::F9);
}

// Level::Notify when the event was one of the keys (its button has been pressed).
inline abc::Level takeCardKeys(ui::Window& w, std::string_view main, std::string_view cancel) {
  const ui::EventInfo& ev = w.event();
  if (ev.event != ui::EVENT::AlertKey) return abc::Level::Benign;
  std::string_view button = ev.key == ui::KEY::F10 ? main : ev.key == ui::KEY::F9 ? cancel : std::string_view();
  if (button.empty()) return abc::Level::Benign;
  ui::POST(ui::EVENT::Accepted, button);
  return abc::Level::Notify;
}

}  // namespace crv::ar
