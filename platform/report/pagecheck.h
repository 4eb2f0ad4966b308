#pragma once
// A check of a laid-out page (its items, not its pixels) for the faults a reader sees at a
// glance: a rule drawn askew, a text cut off at its box's edge or below its baseline, a value
// its picture cut short (TextItem::cut: "Lakewood Aut" of a longer description), two texts
// of one band printed over (or hard against) each other, texts of different bands printed
// over each other (a value over the drawn form's caption), a rule or a box's side running
// through a text's letters (a value that left its cell, a line over its cell's rule),
// anything off the page or in the strip round its edge that a printer cannot reach.
//
// Report runs check every page they finish while the check is switched on: by the
// CRV_PAGE_CHECK environment variable ("1"), which the test programs get from ctest (unless
// the build is configured with -DCRV_PAGE_CHECK=OFF). A fault is told through
// crv_page_check_failed() when the program defines it (the test programs do: the test
// fails), and otherwise on standard error before the program aborts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/report/report.h"

namespace crv::report {

class TextMeasure;

// The strip round a sheet's edge that an office printer does not print on (4.2 mm, the
// common laser printer's), in thousandths of an inch.
inline constexpr int32_t UnprintableMargin = 167;
// A receipt printer's strip at the roll's sides and ends (2 mm).
inline constexpr int32_t RollUnprintableMargin = 79;
// The strip the printer of this medium leaves at each edge.
int32_t unprintableMargin(Media media);
// Two texts on one line closer than this read as one word.
inline constexpr int32_t MinTextGap = 20;

// The items one print of a band put on the page: [first, end) of the page's items.
struct BandItems {
  std::size_t first = 0, end = 0;
};

struct PageFault {
  std::size_t item = 0;  // index into the page's items
  std::string reason;
};

// The page's faults, in item order (none: an empty answer). `bands` says which items each
// band put there, for the overlap checks; without it texts are not compared with each other
// (rules are crossed whichever band drew them).
// A line whose two ends differ in both directions is a fault unless drawn slanted on purpose
// (LineItem::slanted).
// `media` says how near the edges the printer reaches.
std::vector<PageFault> checkPage(const Page& page, TextMeasure& measure, std::span<const BandItems> bands = {},
                                 Media media = Media::Sheet);

// A fault as a line for a person: the item named by its kind and text.
std::string describeFault(const Page& page, const PageFault& fault);

// The faults of a page read back from its page file, told as describeFault tells them. The
// file no longer says which band printed what, so the whole page is taken as one band: two
// texts printed over each other are a fault whichever bands they came from.
std::vector<std::string> pageFaultLines(const Page& page, Media media = Media::Sheet);

// Why `figure` does not stand in the column `heading` heads ("" when it does): it prints
// below the heading, and its letters end where the heading's end (a heading aligned right),
// start where they start (aligned left) or centre on its centre (centred), within a digit's
// width. A figure ending under the next column's heading reads as that column's.
std::string columnFault(const TextItem& heading, const TextItem& figure, TextMeasure& measure);

// Whether report runs check their pages (CRV_PAGE_CHECK set to anything but "" or "0"); read
// once per process.
bool pageCheckEnabled();
// Switches the check on or off for the rest of the process, whatever the environment says.
void setPageCheck(bool on);
// Tells one page's faults (see the top of this file); `where` names the report and page.
void reportPageFaults(std::string_view where, const Page& page, std::span<const PageFault> faults);

}  // namespace crv::report

// Defined by a program that wants page faults told to it rather than abort (the test programs
// fail the running test with it).
extern "C" __attribute__((weak)) void crv_page_check_failed(const char* message);
