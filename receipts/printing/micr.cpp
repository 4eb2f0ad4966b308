/*
 * Turns the text of a MICR line into filled boxes on a report band. A switch gives each character
 * its rectangles on the 7 by 9 grid; the band builder looks them up character by character, scales
 * them to thousandths of an inch and adds them as black boxes without a border. Positions follow
 * from the character's index alone, so a character without rectangles still takes up its pitch.
 */
#include "receipts/printing/micr.h"

#include <string>

namespace crv::ar::receiptprint {

std::vector<MicrStroke> micrGlyph(char c) {
  // The digits keep E-13B's look: light upper strokes, heavy lower ones.
  switch (c) {
    case '0': return {{1, 0, 5, 1}, {1, 8, 5, 1}, {1, 0, 1, 9}, {5, 0, 1, 9}, {1, 4, 2, 5}, {4, 4, 2, 5}};
    case '1': return {{2, 0, 2, 1}, {3, 0, 1, 6}, {3, 5, 3, 4}};
    case '2': return {{1, 0, 5, 1}, {5, 0, 1, 4}, {1, 3, 5, 1}, {1, 3, 2, 6}, {1, 8, 5, 1}};
    case '3': return {{1, 0, 4, 1}, {4, 0, 1, 4}, {2, 3, 3, 1}, {4, 3, 2, 6}, {1, 8, 5, 1}};
    case '4': return {{1, 0, 1, 5}, {1, 4, 5, 1}, {4, 2, 2, 7}};
    case '5': return {{1, 0, 5, 1}, {1, 0, 1, 4}, {1, 3, 5, 1}, {4, 3, 2, 6}, {1, 8, 5, 1}};
    case '6': return {{1, 0, 4, 1}, {1, 0, 1, 9}, {1, 4, 5, 1}, {1, 4, 2, 5}, {4, 4, 2, 5}, {1, 8, 5, 1}};
    case '7': return {{1, 0, 5, 1}, {5, 0, 1, 4}, {3, 3, 3, 1}, {3, 3, 2, 6}};
    case '8': return {{2, 0, 3, 1}, {2, 0, 1, 4}, {4, 0, 1, 4}, {2, 3, 3, 1}, {1, 4, 2, 5}, {4, 4, 2, 5}, {1, 8, 5, 1}};
    case '9': return {{1, 0, 5, 1}, {1, 0, 1, 5}, {5, 0, 1, 9}, {1, 4, 5, 1}, {4, 4, 2, 5}};
    case 'A': return {{1, 0, 2, 9}, {4, 0, 3, 3}, {4, 6, 3, 3}};               // transit
    case 'B': return {{0, 0, 2, 7}, {3, 5, 1, 4}, {5, 0, 2, 7}};               // amount
    case 'C': return {{0, 0, 2, 6}, {3, 0, 2, 6}, {5, 6, 2, 3}};               // on-us
    case 'D': return {{0, 3, 2, 2}, {3, 3, 2, 2}, {0, 6, 2, 2}, {3, 6, 2, 2}};  // dash
    default: return {};
  }
}

report::Id addMicrBand(report::Report& rpt, std::string name, int32_t x, int32_t y, std::string_view text) {
  // Empty text still gets a band, one pitch (125) wide; four characters give 500.
  const int32_t width = static_cast<int32_t>(text.size()) * kMicrPitch;
  const report::Id band = rpt.addFixedDetail(std::move(name), {x, y, width > 0 ? width : kMicrPitch, kMicrHeight});
  // Centres the 7-unit glyph in its pitch: (125 - 91) / 2 = 17, so the third character starts at 2
  // * 125 + 17 = 267.
  const int32_t inset = (kMicrPitch - 7 * kMicrUnit) / 2;
  report::Pen none;
  none.style = report::PenStyle::None;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int32_t left = static_cast<int32_t>(i) * kMicrPitch + inset;
    for (const MicrStroke& s : micrGlyph(text[i]))
      rpt.addBox(band, {left + s.x * kMicrUnit, s.y * kMicrUnit, s.w * kMicrUnit, s.h * kMicrUnit}, none,
                 report::Black);
  }
  return band;
}

}  // namespace crv::ar::receiptprint
