#pragma once
// The report model: paper, bands and the controls in them, as a report procedure builds
// them from its layout and changes them while it prints. Positions and sizes are in
// thousandths of an inch. The layout of printed bands onto pages is layout.h.
//
// Bands and controls share one numbering (an Id): a procedure refers to the page header,
// a detail band or a field control the same way when it hides, moves or recolours it.
//
// Coordinates:
//   - the page header, the page footer and the form band stand at a position on the page;
//   - detail bands follow one another down the detail area; their x is from the area's
//     left edge; a fixed detail band prints at its y from the top of the page (x still
//     from the area's left edge), wherever the flow stands;
//   - a control's x and y are from its band's top-left corner.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/value.h"

namespace crv::report {

using Id = int;  // 0: no band or control

// A width or height the content decides: a string is as wide as its picture and one line
// high, a text as high as its wrapped lines, an image its natural size, a band as high
// as its controls reach.
inline constexpr int32_t AutoSize = std::numeric_limits<int32_t>::min();

// The placeholders a text may hold: the number of pages of the page group (filled in when
// the group closes) and the page's own number (filled in as the page is laid out).
inline constexpr std::string_view PagesPlaceholder = "?PP?";
inline constexpr std::string_view PagePlaceholder = "?CP?";

// The smallest size, in points, a shrinking text (Control::shrink) is printed in.
inline constexpr double MinShrunkSize = 4.5;

// ---- paper -------------------------------------------------------------------------------

// Paper codes of the runtime (the printer paper numbers); UserPaper is a size of the
// report's own.
namespace paper {
inline constexpr int Letter = 1, LetterSmall = 2, Tabloid = 3, Ledger = 4, Legal = 5, Statement = 6,
                     Executive = 7, A3 = 8, A4 = 9, A4Small = 10, A5 = 11, B4 = 12, B5 = 13, Folio = 14,
                     Quarto = 15, Size10x14 = 16, Size11x17 = 17, Note = 18, Envelope9 = 19, Envelope10 = 20,
                     Envelope11 = 21, Envelope12 = 22, Envelope14 = 23, CSheet = 24, DSheet = 25, ESheet = 26,
                     EnvelopeDL = 27, EnvelopeC5 = 28, EnvelopeC3 = 29, EnvelopeC4 = 30, EnvelopeC6 = 31,
                     EnvelopeC65 = 32, EnvelopeB4 = 33, EnvelopeB5 = 34, EnvelopeB6 = 35, EnvelopeItaly = 36,
                     EnvelopeMonarch = 37, EnvelopePersonal = 38, FanfoldUS = 39, FanfoldStdGerman = 40,
                     FanfoldLglGerman = 41;
inline constexpr int UserPaper = 256;
}  // namespace paper

// How the paper reaches the printer. A sheet printer leaves a strip at every edge; a roll
// printer (the counter's receipts) prints almost to the roll's sides; pin-fed continuous
// stock (labels on a tractor feed) is printed edge to edge.
enum class Media { Sheet, Roll, Continuous };

struct PaperInfo {
  int code = 0;
  double widthPt = 0, heightPt = 0;  // points (1/72 inch), as the paper stands upright
  std::string_view name;
};
// The row of the paper table for a code 1 to 41; nullopt for any other code.
std::optional<PaperInfo> paperInfo(int code);

struct Size {
  int32_t w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
// An upright paper's size in thousandths of an inch; nullopt for a code not in the table.
std::optional<Size> paperSize(int code);

// A colour as the procedures store it (0x00BBGGRR) as one of ours (0xRRGGBB); a negative
// value (no colour) gives nullopt.
std::optional<uint32_t> colourFromColorRef(long colorRef);

// ---- where a control's value comes from --------------------------------------------------

// Read at PRINT time, so a control shows what its variable holds when its band prints.
class Source {
 public:
  enum class Kind : uint8_t { None, Text, Variable, Function, PageNumber, View };

  Source() = default;
  static Source text(std::string text);
  static Source variable(BoundRef ref);
  template <Bindable T>
    requires(!std::is_const_v<T>)
  static Source of(T& variable) {
    return Source::variable(BoundRef::of(variable));
  }
  // A value computed at print time (an expression, a total).
  static Source function(std::function<Value()> fn);
  // The report's page number.
  static Source pageNumber();
  // A text computed at print time that its owner keeps unchanged while the band prints: the
  // report lays it out without copying it into a value first.
  static Source view(std::function<std::string_view()> fn);

  Kind kind() const { return kind_; }
  const std::string& constant() const { return text_; }
  // A View source's text (see view()).
  std::string_view readView() const { return view_(); }
  Value read(int pageNumber) const {
    // A computed value is by far the most common source: called straight from here.
    return kind_ == Kind::Function ? fn_() : readOther(pageNumber);
  }

 private:
  Value readOther(int pageNumber) const;

  Kind kind_ = Kind::None;
  std::string text_;
  BoundRef ref_;
  std::function<Value()> fn_;
  std::function<std::string_view()> view_;
};

// Shorthand for Source::of.
template <Bindable T>
  requires(!std::is_const_v<T>)
Source bind(T& variable) {
  return Source::of(variable);
}

// ---- bands and controls ------------------------------------------------------------------

enum class BandKind : uint8_t { Detail, Header, Footer, Form };

struct Band {
  Id id = 0;
  std::string name;
  BandKind kind = BandKind::Detail;
  // Header, footer, form: position and size on the page. Detail: x from the detail area's
  // left edge, w (AutoSize: the area's width) and h the band's height (AutoSize: as far as
  // its controls reach); a fixed detail band's y is from the top of the page.
  Rect at{};
  bool fixed = false;       // detail band at its own place on the page
  bool pageBefore = false;  // starts a new page unless the page is still empty
  bool pageAfter = false;   // ends the page once printed
  int pageAfterNumber = 0;  // with pageAfter, above 0: the next page gets this number
  std::optional<uint32_t> fill{};  // painted behind the band's controls (readability bars)
  bool hidden = false;
  std::vector<Id> controls;  // in drawing order
};

enum class ControlKind : uint8_t { String, Text, Box, Ellipse, Line, Image, Check, Group };

struct Control {
  Id id = 0;
  std::string name;
  ControlKind kind = ControlKind::String;
  Id band = 0;
  Id group = 0;  // a Group control: hiding the group hides its members
  // From the band's corner. A line runs from (x, y) to (x + w, y + h). A width or height
  // set to 0 at run time makes the control print nothing.
  Rect at{};
  bool hidden = false;

  // String, Text, Check.
  Font font{};
  HAlign align = HAlign::Left;
  int32_t alignOffset = 0;
  VAlign valign = VAlign::Top;
  std::optional<uint32_t> background{};
  std::string picture;  // display picture ("@n-19.2b", "s30"); empty: the value's plain text
  Source source;
  bool resize = true;   // Text: the height follows the wrapped text (and grows the band)
  // String: a value wider than its box is cut short and ends in "…" instead of running into
  // the box's edge (a name in a narrow column). Text of a fixed height (not resizing): the
  // lines its box holds, the last ending in "…" when more followed.
  bool shorten = false;
  // String: a value wider than its box prints whole in a smaller size of its font, as large
  // as fits (not below MinShrunkSize), on the baseline it would have had: a name, street or
  // job number as long as its field, never cut. Taken before `shorten`, which then cuts
  // only what does not fit even at the smallest size.
  bool shrink = false;
  std::string caption;  // Check: the text beside the box

  // Box, Ellipse, Line.
  Pen pen{};
  std::optional<uint32_t> fill{};
  int32_t radius = 0;
  bool slanted = false;  // Line: drawn slanted on purpose (addLine between two points)

  // Image: a PNG, JPEG or GIF file, or "~name" for a picture registered with
  // registerImage. Natural size draws it at 96 pixels to the inch.
  std::string image;
  ImageFit fit = ImageFit::Stretch;
};

// Pictures built into the program ("~nophoto.gif"), by name without the "~"; process-wide.
void registerImage(std::string name, std::string pngBytes);
// The bytes registered under that name ("~" optional); empty when none.
std::string registeredImage(std::string_view name);
// The natural size of a PNG, JPEG or GIF file at 96 pixels to the inch (a "~" name: the
// registered picture); nullopt when it cannot be read.
std::optional<Size> pictureSize(std::string_view file);

// ---- the report --------------------------------------------------------------------------

class Report {
 public:
  Report();
  // Not copied: a copy's look-ups would lead back into the original. Moving keeps them.
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  Report(Report&&) = default;
  Report& operator=(Report&&) = default;

  // Paper. setPaper takes a code of the paper table (false, nothing changed, for any other
  // code); setPaperSize a size of the report's own, as the paper stands upright.
  bool setPaper(int code);
  void setPaperSize(int32_t width, int32_t height);
  int paperCode() const { return paperCode_; }
  Size paperSize() const { return paper_; }
  // What the paper is fed as, which decides how near its edges the printer reaches.
  void setMedia(Media m) { media_ = m; }
  Media media() const { return media_; }
  void setOrientation(Orientation o) { orientation_ = o; }
  Orientation orientation() const { return orientation_; }
  // The page as it is read: a landscape letter page is 11000 x 8500.
  int32_t pageWidth() const;
  int32_t pageHeight() const;

  // Margins decide the detail area while none is set: the page less the margins.
  void setMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void setDetailArea(Rect area);
  Rect detailArea() const;

  std::string title;  // the print job's name
  int copies = 1;
  bool collate = true;
  Font defaultFont{};  // given to every control added after it is set

  // Bands. Setting the header, footer or form again replaces its position.
  Id setHeader(Rect at, std::string name = "?HEADER");
  Id setFooter(Rect at, std::string name = "?FOOTER");
  Id setForm(Rect at, std::string name = "?FORM");
  Id header() const { return header_; }
  Id footer() const { return footer_; }
  Id form() const { return form_; }
  Id addDetail(std::string name, int32_t height, int32_t x = 0, int32_t width = AutoSize);
  Id addFixedDetail(std::string name, Rect at);

  // Controls. The answer may be adjusted (font, alignment, group …) at any time; references
  // stay valid while the report lives.
  Control& addString(Id band, std::string name, Rect at, std::string picture, Source source);
  Control& addLabel(Id band, Rect at, std::string text);  // a fixed text ("of", "?PP?")
  Control& addPageNumber(Id band, Rect at, std::string picture = "@n4");
  Control& addText(Id band, std::string name, Rect at, Source source, bool resize = true);
  Control& addBox(Id band, Rect at, Pen pen = {}, std::optional<uint32_t> fill = std::nullopt, int32_t radius = 0);
  Control& addEllipse(Id band, Rect at, Pen pen = {}, std::optional<uint32_t> fill = std::nullopt);
  // Rules. A horizontal rule is given by its left end and its length to the right, a
  // vertical one by its top end and its length down; a line between two points is for the
  // rare stroke a layout draws slanted on purpose.
  Control& addHRule(Id band, Point start, int32_t length, Pen pen = {});
  Control& addVRule(Id band, Point start, int32_t length, Pen pen = {});
  Control& addLine(Id band, Point from, Point to, Pen pen = {});
  // A line from four bare numbers is refused: callers read them as a width and a height as
  // often as an end point. Say which with a rule or two points.
  Control& addLine(Id band, int32_t, int32_t, int32_t, int32_t, Pen = {}) = delete;
  Control& addImage(Id band, std::string name, Rect at, std::string file, ImageFit fit = ImageFit::Stretch);
  Control& addCheck(Id band, std::string name, Rect at, std::string caption, Source source);
  Control& addGroup(Id band, std::string name, Rect at = {});

  // Look-ups. Names compare without regard to case; 0 when there is none.
  Id find(std::string_view name) const;
  bool isBand(Id id) const;
  bool isControl(Id id) const;
  Band& band(Id id);  // std::out_of_range for an id that is no band
  const Band& band(Id id) const;
  Control& control(Id id);  // std::out_of_range for an id that is no control
  const Control& control(Id id) const;
  std::vector<Id> bands() const;  // in the order they were added
  int lastId() const { return static_cast<int>(entries_.size()); }

  // Run-time changes; an id that names nothing is passed over. Bands and controls alike
  // unless said otherwise.
  void hide(Id id);
  void unhide(Id id);
  bool hidden(Id id) const;  // the control or band itself
  // A control prints only when neither it nor any group above it is hidden.
  bool visible(Id id) const;
  // The control when it prints (visible), else nullptr (no control, or hidden): the one
  // look-up a band's print makes per control.
  const Control* visibleControl(Id id) const {
    if (id < 1 || static_cast<std::size_t>(id) > entries_.size()) return nullptr;
    const Control* c = entries_[static_cast<std::size_t>(id) - 1].control;
    if (!c || c->hidden) return nullptr;
    return !c->group || shown(c) ? c : nullptr;  // most controls are in no group
  }
  Rect rect(Id id) const;
  void setRect(Id id, Rect at);
  void setPosition(Id id, int32_t x, int32_t y);
  void setSize(Id id, int32_t width, int32_t height);
  void setHeight(Id id, int32_t height);  // a band's height, or a control's
  void setPicture(Id id, std::string picture);
  void setFont(Id id, const Font& font);
  void setFontColour(Id id, uint32_t colour);
  // Band: the fill behind it; box and ellipse: their fill; string and text: the background.
  void setFill(Id id, std::optional<uint32_t> colour);
  void setText(Id id, std::string text);  // a fixed text for a string, text or check
  void setSource(Id id, Source source);
  void setImage(Id id, std::string file);
  void setPageAfter(Id band, bool on, int nextPageNumber = 0);
  void setPageBefore(Id band, bool on);

  // Turns a portrait layout to landscape: the paper turns, the detail area gains `shift`
  // in width and loses it in height, the page footer moves up by `shift`, and every band
  // and control has its x, and its width when above 10, multiplied by `factor` — except
  // the page header, which keeps its x.
  void turnLandscape(int32_t shift = 2500, double factor = 1.3);

 private:
  // Where an id's band or control lives (the other is null): the lists below never move
  // what they hold, and every print looks its controls up here.
  struct Entry {
    Band* band = nullptr;
    Control* control = nullptr;
  };
  Id addBand(BandKind kind, std::string name, Rect at);
  Control& addControl(Id band, ControlKind kind, std::string name, Rect at);
  Band* bandPtr(Id id);
  Control* controlPtr(Id id);
  const Band* bandPtr(Id id) const;
  const Control* controlPtr(Id id) const;
  bool shown(const Control* c) const;  // neither it nor a group above it hidden

  int paperCode_ = paper::Letter;
  Size paper_{8500, 11000};
  Media media_ = Media::Sheet;
  Orientation orientation_ = Orientation::Portrait;
  int32_t margins_[4] = {0, 0, 0, 0};
  std::optional<Rect> area_;
  Id header_ = 0, footer_ = 0, form_ = 0;
  std::vector<Entry> entries_;
  std::deque<Band> bands_;
  std::deque<Control> controls_;
};

}  // namespace crv::report
