#pragma once
// The small window a card call shows while it works: no title, the card kind of
// ReportFilter, and the (hidden) place of the processor's control. It does its whole work
// while it opens and closes itself.
#include <functional>
#include <string_view>

namespace crv::ar {

struct WorkWindowLayout {
  std::string_view procedure;  // the name given to the error object
  std::string_view layout;     // the window's layout id
  int width = 160;
  int height = 40;
};

void runWorkWindow(const WorkWindowLayout& layout, const std::function<void()>& work);

}  // namespace crv::ar
