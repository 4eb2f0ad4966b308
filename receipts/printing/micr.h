#pragma once
// The MICR line of a bank form in E-13B, drawn as filled shapes rather than set in a font:
// no E-13B face is installed anywhere the program runs, and a shape prints the same in the
// preview, on paper and in a PDF.
//
// E-13B characters stand on a grid of 0.013 inch squares, 7 wide and 9 high (0.091 x
// 0.117 inch), at a pitch of eight to the inch (0.125 inch). The line is written with the
// letters of the MICR fonts: "A" the transit symbol, "B" the amount symbol, "C" the on-us
// symbol, "D" the dash; digits and blanks as themselves. Anything else is left blank.
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/report.h"

namespace crv::ar::receiptprint {

inline constexpr int32_t kMicrUnit = 13;    // thousandths of an inch
inline constexpr int32_t kMicrPitch = 125;  // per character
inline constexpr int32_t kMicrHeight = 9 * kMicrUnit;

// The filled rectangles of one character, in grid units from its top-left corner (x, y,
// width, height); empty for a blank or an unknown character.
struct MicrStroke {
  int x, y, w, h;
};
std::vector<MicrStroke> micrGlyph(char c);

// Adds a band of its own that prints `text` in E-13B at `x`, `y` of the page (a fixed
// detail band: wherever the flow stands, the line keeps its place). Answers the band.
report::Id addMicrBand(report::Report& rpt, std::string name, int32_t x, int32_t y, std::string_view text);

}  // namespace crv::ar::receiptprint
