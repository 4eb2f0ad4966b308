#pragma once
// Invoice layouts as data: each format lists its bands and controls in tables of positions,
// pictures and fonts, and one builder turns a table into a report. Values are named as the
// layouts name them: a dictionary field ("ARIP:InvoiceNo", "JCH:JobName") or one of the
// format's own computed values (InvoiceValues), so a table never needs code of its own.
#include <span>
#include <string>
#include <string_view>

#include "platform/report/report.h"

namespace crv::ar::invprint {

// Control kinds.
enum class K : char {
  Label,   // a fixed text: `what`
  Field,   // a value: `what`, shown with `pic`
  Text,    // a value as wrapping text (w x h the box; h 0 grows with the text)
  Line,    // a rule from (x, y): w long across (h 0) or h long down (w 0); both: a slant to (x + w, y + h)
  Box,     // a frame
  Bar,     // a box filled light grey
  Image,   // a picture file (`what` the control's name, `pic` the file)
  PageNo,  // the page number
};

// Control flags.
enum : unsigned {
  Bold = 1u,
  Right = 2u,    // right-aligned in its box (amounts are right-aligned anyway)
  Centre = 4u,
  Form = 8u,     // belongs to the drawn stock (FORMGROUP): shown only when the form is drawn
  Navy = 16u,    // note text: "Technical" 12 point bold navy
  Blue = 32u,    // captions and bars of the blue stock
  White = 64u,   // printed in white (a band one line high that shows nothing)
  Times = 128u,  // Times New Roman
  Narrow = 256u, // Arial Narrow
  Hidden = 512u, // hidden until the run shows it
  Script = 1024u, // "Lucida Calligraphy"
  // A value wider than its box (w, which it needs) ends in "…" instead of being cut at its
  // picture's length with nothing to say so: give it a picture as long as its field. A text
  // of a fixed height keeps the lines its box holds, the last ending in "…".
  Shorten = 2048u,
};

enum class BandKind : char { Header, Footer, Form, Detail, Fixed };
// Band flags.
enum : unsigned { PageAfter = 1u, RestartNumbering = 2u };

struct BandRow {
  const char* name;
  BandKind kind;
  int x, y, w, h;  // a detail band: h its height (0 as its controls need), w 0 the area's width
  unsigned flags = 0;
};

struct ControlRow {
  const char* band;
  K kind;
  const char* what;  // text, value name or control name
  const char* pic;   // picture without its "@" ("n-19.2", "s30", "d1"); image: the file
  int x, y, w = 0, h = 0;
  unsigned flags = 0;
  double pt = 0;  // font size; 0: the report's 10 point
};

// Rows the layouts repeat. A caption and the value on its line (both at the report's font);
// a caption right-aligned in its box (w x h) before the value on its line; the detail bands
// of a trade invoice (its lines, the blank line before a line's text, the text).
#define CRV_LABEL_VALUE(BAND, Y, CAPTION, LX, VALUE, PIC, VX) \
  {BAND, K::Label, CAPTION, "", LX, Y}, {BAND, K::Field, VALUE, PIC, VX, Y}
#define CRV_RIGHT_VALUE(BAND, Y, CAPTION, LX, LW, LH, VALUE, PIC, VX) \
  {BAND, K::Label, CAPTION, "", LX, Y, LW, LH, Right}, {BAND, K::Field, VALUE, PIC, VX, Y}
// A caption and a percentage right-aligned in its own box (PX, PW wide) between the caption
// and the figure it qualifies: the percentage comes blank-padded and must not reach back into
// its caption.
#define CRV_LABEL_PERCENT(BAND, Y, CAPTION, LX, VALUE, PX, PW) \
  {BAND, K::Label, CAPTION, "", LX, Y}, {BAND, K::Field, VALUE, "s9", PX, Y, PW, 0, Right}
#define CRV_TRADE_DETAIL_BANDS                                                              \
  {"INVOICEDET", BandKind::Detail, 0, 0, 0, 0}, {"SPACE", BandKind::Detail, 0, 0, 0, 0}, \
      {"TEXTLINE", BandKind::Detail, 0, 0, 0, 0}

struct LayoutTable {
  int paperW = 8500, paperH = 11000;
  report::Rect detail{0, 0, 8500, 11000};
  std::span<const BandRow> bands;
  std::span<const ControlRow> controls;
};

// Resolves a value name to where it is read at print time; an unknown name answers an empty
// Source (the control prints nothing).
using ValueResolver = report::Source (*)(std::string_view name, void* context);

// Fills `rpt` from the tables. A form band gets the group "FORMGROUP" (hidden) for the
// controls marked Form. Controls are named by `what` (fields and images), so the run finds
// them to hide, show, move or re-picture.
void buildLayout(report::Report& rpt, const LayoutTable& table, ValueResolver resolve, void* context);

// A dictionary field of this thread's buffers by its label ("ARIP:InvoiceNo"); empty when
// there is none.
report::Source fieldSource(std::string_view label);

}  // namespace crv::ar::invprint
