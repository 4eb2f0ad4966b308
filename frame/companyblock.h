#pragma once
// The address blocks the module's prints share (the receipts, the unit-price billing): the
// company heading, the customer's bill-to lines and the company logo.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/report.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arcust.h"

namespace crv::ar::receiptprint {

// The company block fillCompanyBlock fills (process-wide).
inline Str<50> CoName;
inline Str<60> CoLine1, CoLine2, CoLine3, CoLine4, CoLine5;
inline Str<50> CoLine6, CoLine7;

// "City, ST  Zip", or "ST  Zip" without a city; `gap` between state and postal code.
std::string cityLine(std::string_view city, std::string_view state, std::string_view zip,
                     std::string_view gap = "  ");

// Reads the company (the first SYSTEMS row) into the SYS buffer and fills CoName and the
// company lines: the address lines, the city line and the two further lines; with
// `contactLines` also the phone/fax line and the heading line (CoLine6, CoLine7) as the
// company's options say. `lines` of CoLine1.. are compacted: non-blank lines move up.
void fillCompanyBlock(bool contactLines, int lines);

// The six bill-to lines of a customer (the ARCUST row given): the name (a stored
// "Works;River" prints as "River Works"), both address lines, the city line, province and
// country, compacted.
std::array<std::string, 6> billToLines(const ARCUST_Rec& customer);
// A name stored as "last;first" the way it is spoken.
std::string spokenName(std::string_view stored);

// The logo of the company heading (the SYS buffer holds the company), placed on `image`:
// looked up in IMAGES (the shared logo, or the receivables invoice logo of the company's
// format code), written out and sized (at most 850 high, then the size percentage, 50 to
// 250). Placement "C" moves the logo left and the company text right of it; "L" and "B"
// hide the company text (`textControls`). When `centreOver` is given, "L" centres the
// logo over that control. Answers whether a logo is shown.
bool placeLogo(report::Report& rpt, report::Id image, const std::vector<report::Id>& textControls,
               report::Id centreOver = 0);

}  // namespace crv::ar::receiptprint
