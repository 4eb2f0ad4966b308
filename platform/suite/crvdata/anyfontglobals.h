#pragma once
// The user's window font, one choice for every window of the suite (AnyFont:FontName …
// AnyFont:Disable), set for the signed-in user; every window
// procedure applies it right after its window opens. A size, colour, style or character
// set of -1 keeps the window's own; a blank name keeps the window's font name.
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv {

struct AnyFontGroup {
  Str<31> FontName;
  Long FontSize = -1;
  Long FontColor = -1;
  Long FontStyle = -1;
  Long FontCharset = -1;
  Byte Disable = 0;
};
// Process-wide, like the other globals: one signed-in user per process.
inline AnyFontGroup AnyFont;

}  // namespace crv
