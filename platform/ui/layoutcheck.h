#pragma once
// What a test asks of a window's layout, as a clerk would see it.
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace crv::ui {

// Controls that show text or take input and are in view, whose boxes cross ("a / b" a pair):
// a prompt drawn over its value, two strings run together.
std::vector<std::string> overlappingControls(const Window& w);

}  // namespace crv::ui
