// The window model: controls, properties, building, DISPLAY/UPDATE and the account of the
// screen. The accept loop is in accept.cpp.
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/ui/internal.h"

namespace crv::ui {

namespace {
// What an entry takes: as many characters as its picture shows, and for a text picture (or
// none) over a text field no more than the field holds, so typing stops where the field ends
// rather than being cut when it is taken. A date or a time is taken whole however its picture
// shows it ("12/15/2026" or "Dec 15, 2026" into mm/dd/yy, "1:30:00 PM" into h:mm AM): its
// reader refuses what is no date or time, while stopping the typing short could only make
// another of it ("12/15/20", "1:30:00 " read as 1:30 AM). 0: no limit.
int entryMaxChars(const std::string& picture, const BoundRef& use) {
  // An empty picture is never handed to parsePicture; a default Picture stands in, and the empty
  // case is then settled by the picture.empty() tests below.
  const Picture p = picture.empty() ? Picture{} : parsePicture(picture);
  if (p.kind == 'd' || p.kind == 't') return 0;
  const int shown = picture.empty() ? 0 : pictureWidth(p);
  const bool text = picture.empty() || picture.starts_with("@s") || picture.starts_with("@S") ||
                    picture.starts_with("s") || picture.starts_with("S");
  // Only a text picture, or none, over a bound text variable can be narrowed further. A number's
  // entry keeps the width its picture shows, even when the variable behind it is a text field.
  if (!text || !use || use.kind() != Value::Kind::Text) return shown;
  const int holds = static_cast<int>(use.peek().width());
  // The smaller limit wins, and 0 on either side means that side sets none. Over a field that
  // holds 20, a picture showing 30 gives 20, a picture showing 10 gives 10, and no picture gives
  // 20.
  return holds > 0 && (shown == 0 || holds < shown) ? holds : shown;
}
}  // namespace

// ---- small helpers --------------------------------------------------------------------

std::string upperId(std::string_view s) {
  // Folds a to z only and leaves every other byte alone, so accented letters in UTF-8 stay as
  // written. byId_ is keyed by this form: addAt(), find() and destroy() must all go through it, or
  // an id could be added and then not be found.
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// Compares under the same a-to-z folding as upperId() but without building two strings. The two
// must fold alike, or ids that are equal here could have different keys in byId_.
bool sameId(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A single ampersand is dropped and a doubled one becomes one real ampersand: "Save && &Close"
// gives "Save & Close". An ampersand at the very end is dropped too. width() measures this form,
// and radioValue() uses it as the value of a radio that was given none.
std::string withoutAmpersand(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

namespace {

// Trims spaces only, not tabs or line ends. The result is a view into the argument, so the text
// behind it must outlive the result; the callers here copy it into a string at once.
std::string_view trimBoth(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Empty parts are left out: " a, ,b," gives "a" and "b". The loop runs while start <= size because
// a trailing comma puts start exactly at the end, where substr is still valid and yields an empty
// part.
std::vector<std::string> splitIds(std::string_view ids) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= ids.size()) {
    const auto end = ids.find(',', start);
    const auto part = trimBoth(ids.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!part.empty()) out.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Writes the ids with bare commas, so a list set as "a , b" is read back through the DragId or
// DropId property as "a,b".
std::string joinIds(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += ',';
    out += id;
  }
  return out;
}

bool hasKey(const std::vector<int>& keys, int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

// Gives the letter parsePicture() assigns to the picture, or 0 for an empty one, so callers can
// treat "no picture" as one more kind.
char pictureKind(std::string_view picture) {
  if (picture.empty()) return 0;
  return parsePicture(picture).kind;
}

// Dialog units to pixels for the standard 8-point font: a character cell is 4 x 8 units
// and 6 x 13 pixels.
int toPixelsX(int du) { return static_cast<int>(std::lround(du * 1.5)); }
// 13 pixels for 8 units is 1.625 pixels a unit; halves are rounded away from zero.
int toPixelsY(int du) { return static_cast<int>(std::lround(du * 1.625)); }
// A length in units survives the trip to pixels and back, since rounding is off by at most half a
// pixel, which is a third of a unit: 5 units are 8 pixels, and 8 / 1.5 rounds to 5. A length in
// pixels need not survive: 1 pixel becomes 1 unit, which reads back as 2 pixels.
int fromPixelsX(int px) { return static_cast<int>(std::lround(px / 1.5)); }
int fromPixelsY(int px) { return static_cast<int>(std::lround(px / 1.625)); }

// A static inside a function is made on first use, so the mutex and the hook below can be used
// even while other files' globals are still being built.
std::mutex& measureMutex() {
  static std::mutex m;
  return m;
}
// One hook for the whole process. It is handed out by reference with no lock of its own, so touch
// it only while holding measureMutex(), as textWidth() and setTextMeasure() do.
std::function<int(std::string_view, const Font&)>& measureHook() {
  static std::function<int(std::string_view, const Font&)> hook;
  return hook;
}

}  // namespace

// The one place where a value becomes the text a control shows. Without a picture an empty value
// shows as nothing and text is clipped. Under a text picture only clipView() is applied, while
// other pictures lose the blanks on both sides, so that a padded number does not start with
// spaces.
std::string screenText(const Value& v, std::string_view picture) {
  if (picture.empty() || pictureKind(picture) == 0) {
    if (v.isText()) return std::string(clipView(v.text()));
    if (v.isEmpty()) return {};
    return v.toString();
  }
  const std::string shown = FORMAT(v, picture);
  if (pictureKind(picture) == 's') return std::string(clipView(shown));
  return std::string(trimBoth(shown));
}

// The way back from screenText(). An empty result means the text is no value of its picture, which
// can happen for numbers, dates, times and patterns; a text picture or none takes anything. Dates
// and times come back as whole numbers. update() relies on the empty result to fall back to a more
// lenient reading.
std::optional<Value> parseScreen(std::string_view text, std::string_view picture) {
  const char kind = pictureKind(picture);
  switch (kind) {
    case 'n':
    case 'e': {
      auto d = deformatNumber(text, picture);
      if (!d) return std::nullopt;
      return Value(*d);
    }
    case 'd': {
      auto d = deformatDate(text, picture);
      if (!d) return std::nullopt;
      return Value(static_cast<long long>(d->value));
    }
    case 't': {
      auto t = deformatTime(text, picture);
      if (!t) return std::nullopt;
      return Value(static_cast<long long>(t->value));
    }
    case 'p': {
      auto p = deformatPattern(text, picture);
      if (!p) return std::nullopt;
      return Value(*p);
    }
    case 's':
      return Value(cutToPicture(text, picture));
    default:
      return Value(std::string(text));
  }
}

// Counts characters, not bytes, so a cut never falls inside a UTF-8 sequence: "Müller" under a
// text picture of size 4 becomes "Müll", which is 5 bytes. A size of 0 and pictures of other kinds
// leave the text whole.
std::string cutToPicture(std::string_view text, std::string_view picture) {
  if (pictureKind(picture) == 's') {
    const Picture p = parsePicture(picture);
    if (p.size > 0 && utf8Length(text) > static_cast<std::size_t>(p.size)) {
      return std::string(utf8Prefix(text, static_cast<std::size_t>(p.size)));
    }
  }
  return std::string(text);
}

std::string applyCase(const Control& c, std::string_view text) {
  // Capitals win when both flags are set, since isUpr() is asked first.
  if (c.isUpr()) return UPPER(text);
  if (c.isCap()) return capitalizeWords(text);
  return std::string(text);
}

// Blank covers more than empty: text with nothing left after clipping and a number equal to zero
// count as well. A required numeric field holding 0 is therefore blank by this test.
bool blankValue(const Value& v) {
  if (v.isEmpty()) return true;
  if (v.isText()) return clipView(v.text()).empty();
  return v.toDecimal().isZero();
}

// Items are parted by bars, and a part starting with # gives the value of the item before it:
// "Open|#O|Closed|#C" makes Open with value O and Closed with value C. An item without such a part
// has its own text as value. A # part in first place has no item to belong to and becomes an item
// itself. Empty parts count, so "A||B" makes three items.
std::vector<ListItem> parseItems(std::string_view from) {
  std::vector<ListItem> items;
  if (from.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const auto end = from.find('|', start);
    const std::string_view part = from.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty() && part[0] == '#' && !items.empty()) {
      items.back().value = Value(std::string(part.substr(1)));
    } else {
      items.push_back({std::string(part), Value(std::string(part))});
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

int textWidth(std::string_view text, const Font& font) {
  {
    // The hook is called with the lock held, so that it cannot be replaced during the call. The
    // mutex is not recursive: a measuring function must not call textWidth() or setTextMeasure()
    // itself.
    std::lock_guard lock(measureMutex());
    if (measureHook()) return measureHook()(text, font);
  }
  // An average character is 4 units wide in an 8-point font; bold runs an eighth wider.
  const int size = font.size > 0 ? font.size : 8;
  // The estimate in dialog units when no hook is set. "Total" at size 8 is 5 * 4 = 20 units and at
  // size 10 it is 25; in bold at size 8 it is 22.5, rounded up to 23 so that the text is not cut.
  double w = static_cast<double>(utf8Length(text)) * 4.0 * size / 8.0;
  if ((font.style & FONT::Weight) >= FONT::Bold) w *= 1.125;
  return static_cast<int>(std::ceil(w));
}

// Replaces the measure for all windows of the process. An empty function removes the hook and
// brings the estimate back.
void setTextMeasure(std::function<int(std::string_view, const Font&)> measure) {
  std::lock_guard lock(measureMutex());
  measureHook() = std::move(measure);
}

// ---- PropRef ----------------------------------------------------------------------------

Value PropRef::get() const { return feq_ == 0 ? w_->prop(prop_) : w_->control(feq_).prop(prop_); }

// Assigning goes through to the control or window the reference names and leaves the reference
// itself unchanged, which is why it can be const. Number 0 is the window. A number with no living
// control makes control() throw out_of_range.
const PropRef& PropRef::operator=(const Value& v) const {
  if (feq_ == 0) {
    w_->setProp(prop_, v);
  } else {
    w_->control(feq_).setProp(prop_, v);
  }
  return *this;
}

// ---- Control ----------------------------------------------------------------------------

Control::Control(Window& w, int feq, CtlKind kind, std::string id) : win_(&w), feq_(feq), kind_(kind), id_(std::move(id)) {}

// Every visible change of a control ends here or in changedWhat(). The note says which property
// moved, not its new value. A setter that writes a field without calling one of them leaves no
// account of the change for takeChanges().
void Control::changed(PROP p) { win_->note({Change::What::Property, feq_, p}); }
// These changes concern no single property, so Type serves as a fixed filler. It has to be the
// same each time: takeChanges() compares the property as well, and would otherwise keep repeats of
// one change.
void Control::changedWhat(Change::What w) { win_->note({w, feq_, PROP::Type}); }

// A parent number of 0 means the control sits directly on the window, and the answer is null.
// Callers use null as the end of the climb.
Control* Control::parent() const { return parent_ ? win_->find(parent_) : nullptr; }

// Children come in the order of their numbers, which is the order they were added. The 1-based
// choice of a sheet or an option counts along this order, so it must stay stable.
std::vector<Control*> Control::children() const {
  std::vector<Control*> out;
  for (const auto& c : win_->controls_) {
    if (c->parent_ == feq_ && !c->destroyed_) out.push_back(c.get());
  }
  return out;
}

bool Control::visible() const {
  if (destroyed_ || hide_) return false;
  const Control* p = parent();
  if (!p) return true;
  // What lies on a tab shows only while that tab is the selected one of its sheet. The test
  // concerns the contents, not the tab: a tab that is not selected is itself still visible,
  // because its own parent is the sheet.
  if (p->kind_ == CtlKind::Tab) {
    const Control* sheet = p->parent();
    if (p->hide_ || (sheet && sheet->selectedTab() != p)) return false;
  }
  return p->visible();
}

// A disabled container disables all it holds without touching their own flags, so enabling it
// again gives each control back the state it had.
bool Control::enabled() const {
  if (destroyed_ || disable_) return false;
  const Control* p = parent();
  return p ? p->enabled() : true;
}

bool Control::focusable() const {
  switch (kind_) {
    case CtlKind::Entry:
    case CtlKind::Text:
    case CtlKind::Button:
    case CtlKind::Check:
    case CtlKind::List:
    case CtlKind::DropList:
    case CtlKind::Combo:
    case CtlKind::DropCombo:
    case CtlKind::Spin:
      break;
    case CtlKind::Radio: {
      // Tab lands on the chosen radio of an option, or on its first one.
      const Control* opt = parent();
      if (opt && opt->kind_ == CtlKind::Option) {
        std::vector<Control*> radios;
        for (Control* c : opt->children()) {
          if (c->kind_ == CtlKind::Radio) radios.push_back(c);
        }
        // The choice counts from 1 and may be 0 or out of range. With three radios and choice 2
        // only the second can take the focus; with choice 0 only the first. The option thus takes
        // one stop in the Tab order, whatever the number of its radios.
        const int chosen = opt->choice_;
        const Control* target = (chosen >= 1 && chosen <= static_cast<int>(radios.size())) ? radios[chosen - 1]
                                : (radios.empty() ? nullptr : radios.front());
        if (target != this) return false;
      }
      break;
    }
    default:
      return false;
  }
  return !skip_ && visible() && enabled();
}

// Compares first, so setting the same text again leaves no note. Most setters that can be called
// on each pass of a program work this way.
Control& Control::text(std::string_view s) {
  if (text_ != s) {
    text_ = std::string(s);
    changed(PROP::Text);
  }
  return *this;
}

// A width or height of -1 keeps the one already set. Only Xpos is noted although up to four fields
// can change, so whoever handles that change must take the whole rectangle.
Control& Control::at(int x, int y, int w, int h) {
  x_ = x;
  y_ = y;
  if (w != -1) w_ = w;
  if (h != -1) h_ = h;
  changed(PROP::Xpos);
  return *this;
}

// A width that was set wins; a negative one means "work it out" from the text or the picture. It
// is computed at each call, so it follows later changes of text, font and picture.
int Control::width() const {
  if (w_ >= 0) return w_;
  const int tw = textWidth(withoutAmpersand(text_), effectiveFont());
  switch (kind_) {
    case CtlKind::Check:
    // The 12 extra units leave room for the mark beside the text, and a button gets 8 for its
    // margins: "&OK" in a plain 8-point font, estimated, is 2 * 4 + 8 = 16 units.
    case CtlKind::Radio: return tw + 12;
    case CtlKind::Button: return tw + 8;
    case CtlKind::String:
    case CtlKind::Prompt: return tw;
    case CtlKind::Entry:
    case CtlKind::Spin:
    case CtlKind::DropList:
    case CtlKind::Combo:
    case CtlKind::DropCombo: {
      // Four units for each character of the picture and 4 more: a picture 10 wide gives 44. With
      // no picture, or one of no width, the control is 40 units wide.
      const int pw = picture_.empty() ? 0 : pictureWidth(picture_);
      return pw > 0 ? pw * 4 + 4 : 40;
    }
    default: return 0;
  }
}

int Control::height() const {
  // As with width(), a negative height means none was set and the kind decides.
  if (h_ >= 0) return h_;
  switch (kind_) {
    case CtlKind::Button: return 14;
    case CtlKind::Line: return 0;
    default: return 10;
  }
}

Control& Control::hide(bool on) {
  // Leaving early when nothing changes also skips the work on tabs and focus below, which is
  // needed only at the moment a control goes from shown to hidden.
  if (hide_ == on) return *this;
  hide_ = on;
  changed(PROP::Hide);
  // A sheet never shows a hidden tab: the next visible one takes its place.
  if (on && kind_ == CtlKind::Tab) {
    Control* sheet = parent();
    if (sheet && sheet->selectedTab() == this) {
      // The search starts at the first tab, not at the one after the hidden tab: with tabs 1, 2
      // and 3 and 2 selected, hiding 2 selects 1. hide_ is already set, so the tab cannot choose
      // itself. If all tabs are hidden the choice stays as it is, and visible() keeps their
      // contents off the screen.
      const auto tabs = sheet->tabs();
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (!tabs[i]->hide_) {
          sheet->choice_ = static_cast<int>(i) + 1;
          sheet->changedWhat(Change::What::Choice);
          break;
        }
      }
    }
  }
  // The control with the focus need not be this one: visible() climbs through the parents, so
  // hiding a group or a tab also takes the focus from a control inside it. This has to come after
  // the tab switch above, which can change what is visible.
  if (on && win_->focus_ != 0) {
    // The focus never rests on a control the user cannot see.
    Control* f = win_->find(win_->focus_);
    if (f && !f->visible()) win_->setFocusQuiet(0);
  }
  return *this;
}

Control& Control::disable(bool on) {
  // Unlike hide(), this leaves the focus where it is.
  if (disable_ != on) {
    disable_ = on;
    changed(PROP::Disable);
  }
  return *this;
}

Control& Control::readOnly(bool on) {
  if (readOnly_ != on) {
    readOnly_ = on;
    changed(PROP::ReadOnly);
  }
  return *this;
}

Control& Control::dropped(bool on) {
  if (dropped_ != on) {
    dropped_ = on;
    changed(PROP::Dropped);
  }
  return *this;
}

Control& Control::tip(std::string_view s) {
  tip_ = std::string(s);
  changed(PROP::Tip);
  return *this;
}
Control& Control::msg(std::string_view s) {
  msg_ = std::string(s);
  changed(PROP::Msg);
  return *this;
}
Control& Control::icon(std::string_view s) {
  icon_ = std::string(s);
  changed(PROP::Icon);
  return *this;
}

// Size 0, COLOR::None and style 0 mean "leave as it is". The name is always replaced, and an empty
// one makes the control take the window's font name again.
Control& Control::font(std::string_view name, int size, Color color, int style) {
  font_.name = std::string(name);
  if (size) font_.size = size;
  if (color != COLOR::None) font_.color = color;
  if (style) font_.style = style;
  changed(PROP::FontName);
  return *this;
}
Control& Control::fontStyle(int style) {
  if (font_.style != style) {
    font_.style = style;
    changed(PROP::FontStyle);
  }
  return *this;
}
Control& Control::fontColor(Color c) {
  font_.color = c;
  changed(PROP::FontColor);
  return *this;
}

// Fills each field the control has not set from the window's font: a control with only size 12
// keeps the window's name, colour, style and charset. The mix is made at each call and stored
// nowhere, so a later change of the window's font reaches its controls by itself.
Font Control::effectiveFont() const {
  Font f = font_;
  const Font& wf = win_->font_;
  if (f.name.empty()) f.name = wf.name;
  if (f.size <= 0) f.size = wf.size;
  if (f.color == COLOR::None) f.color = wf.color;
  if (f.style == 0) f.style = wf.style;
  if (f.charset == 0) f.charset = wf.charset;
  return f;
}

Control& Control::colors(Color fg, Color bg, Color selFg, Color selBg) {
  colors_ = {fg, bg, selFg, selBg};
  changed(PROP::Color);
  return *this;
}

Control& Control::picture(std::string_view p) {
  picture_ = std::string(p);
  changed(PROP::Picture);
  return *this;
}

// Builds the plain on/off setters, all with the same rule: a note is left only when the flag
// really changes. A flag that needs more than that, as hide() does, has to be written out by hand.
#define CRV_UI_FLAG(method, member, prop) \
  Control& Control::method(bool on) {     \
    if (member != on) {                   \
      member = on;                        \
      changed(prop);                      \
    }                                     \
    return *this;                         \
  }
CRV_UI_FLAG(upr, upr_, PROP::Upr)
CRV_UI_FLAG(cap, cap_, PROP::Cap)
CRV_UI_FLAG(password, password_, PROP::Password)
CRV_UI_FLAG(req, req_, PROP::Req)
CRV_UI_FLAG(imm, imm_, PROP::Imm)
CRV_UI_FLAG(skip, skip_, PROP::Skip)
CRV_UI_FLAG(autoTab, autoTab_, PROP::AutoTab)
CRV_UI_FLAG(def, default_, PROP::Default)
CRV_UI_FLAG(right, right_, PROP::Right)
CRV_UI_FLAG(center, center_, PROP::Center)
CRV_UI_FLAG(wizard, wizard_, PROP::Wizard)
CRV_UI_FLAG(noSheet, noSheet_, PROP::NoSheet)
CRV_UI_FLAG(stretch, stretch_, PROP::Stretch)
CRV_UI_FLAG(centered, centered_, PROP::Centered)
CRV_UI_FLAG(tiled, tiled_, PROP::Tiled)
#undef CRV_UI_FLAG

Control& Control::use(BoundRef ref) {
  // Only binds the variable. Nothing appears on the screen until display() reads it, and nothing
  // is written to it until update() or change().
  use_ = ref;
  return *this;
}

Control& Control::values(Value onTrue, Value onFalse) {
  // display() ticks the box only when the variable equals the first value, and any other content
  // shows as unticked. update() writes one of these two and nothing else.
  trueValue_ = std::move(onTrue).own();
  falseValue_ = std::move(onFalse).own();
  return *this;
}

Control& Control::value(Value v) {
  radioValue_ = std::move(v).own();
  // The flag is kept apart from the value so that a radio can stand for an empty value; without it
  // that radio would fall back to its text.
  hasRadioValue_ = true;
  return *this;
}

Value Control::radioValue() const {
  // A radio with the text "&Daily" and no value of its own stands for "Daily". display() compares
  // this with the option's variable and update() writes it there, so changing the text of such a
  // radio changes the data too.
  if (hasRadioValue_) return radioValue_;
  return Value(withoutAmpersand(text_));
}

Control& Control::from(std::string_view items) {
  // Replaces the list but not a ListSource set earlier: rowCount() and row() ask the source first
  // whenever there is one.
  items_ = parseItems(items);
  changed(PROP::From);
  return *this;
}

Control& Control::from(ListSource& source) {
  // The source is only pointed to, not owned. It must live as long as the control may ask it for
  // rows; destroy() lets go of the pointer.
  source_ = &source;
  changedWhat(Change::What::Format);
  return *this;
}

Control& Control::range(Value low, Value high) {
  low_ = std::move(low).own();
  high_ = std::move(high).own();
  // Tells a range that was set from none at all, since the limits themselves may be any value.
  // Setting just one limit through setProp() raises it too.
  hasRange_ = true;
  changed(PROP::RangeLow);
  return *this;
}

Control& Control::step(Value s) {
  step_ = std::move(s).own();
  return *this;
}

Control& Control::progress(int value) {
  if (progress_ != value) {
    progress_ = value;
    changed(PROP::Progress);
  }
  return *this;
}

Control& Control::alert(int key) {
  // A key is kept once however often it is alerted, so a single unalert() is enough to remove it.
  if (!hasKey(alerts_, key)) alerts_.push_back(key);
  return *this;
}
Control& Control::unalert(int key) {
  alerts_.erase(std::remove(alerts_.begin(), alerts_.end(), key), alerts_.end());
  return *this;
}
bool Control::alerted(int key) const { return hasKey(alerts_, key); }

Control& Control::dragId(std::string_view ids) {
  dragIds_ = splitIds(ids);
  changed(PROP::DragId);
  return *this;
}
Control& Control::dropId(std::string_view ids) {
  dropIds_ = splitIds(ids);
  changed(PROP::DropId);
  return *this;
}

Control& Control::columns(std::vector<Column> cols) {
  columns_ = std::move(cols);
  changedWhat(Change::What::Format);
  return *this;
}
Control& Control::add(Column col) {
  columns_.push_back(std::move(col));
  changedWhat(Change::What::Format);
  return *this;
}
// Columns count from 1, and a number outside the list throws instead of giving some other column.
// This read-only form leaves no note.
const Column& Control::column(int n) const {
  if (n < 1 || n > columnCount()) throw std::out_of_range("list " + id_ + " has no column " + std::to_string(n));
  return columns_[static_cast<std::size_t>(n - 1)];
}
Column& Control::column(int n) {
  if (n < 1 || n > columnCount()) throw std::out_of_range("list " + id_ + " has no column " + std::to_string(n));
  // The caller gets a reference it can write through, and what it does with it cannot be seen from
  // here, so the format is noted as changed each time. Read through the const form to avoid a
  // needless note.
  changedWhat(Change::What::Format);
  return columns_[static_cast<std::size_t>(n - 1)];
}
Control& Control::groupHeader(int group, std::string_view text) {
  groupHeaders_[group] = std::string(text);
  changedWhat(Change::What::Format);
  return *this;
}
// A group without a header gives empty text, the same as a group whose header is empty.
std::string Control::groupHeader(int group) const {
  auto it = groupHeaders_.find(group);
  return it == groupHeaders_.end() ? std::string() : it->second;
}
Control& Control::style(int n, CellStyle s) {
  styles_[n] = std::move(s);
  changedWhat(Change::What::Format);
  return *this;
}
const CellStyle* Control::style(int n) const {
  auto it = styles_.find(n);
  return it == styles_.end() ? nullptr : &it->second;
}
Control& Control::lineHeight(int du) {
  // At least 1, because visibleRows() divides by it.
  lineHeight_ = std::max(1, du);
  changed(PROP::LineHeight);
  return *this;
}

// Whole rows that fit: with height 100 and lines of 10 there are 10 rows, or 9 if at least one
// column has a header, which takes one line. The answer is never below 1, so scrolling sums stay
// valid even for a very flat list.
int Control::visibleRows() const {
  const int h = height();
  bool header = false;
  for (const auto& c : columns_) header = header || !c.header.empty();
  const int rows = (h - (header ? lineHeight_ : 0)) / lineHeight_;
  return std::max(1, rows);
}

int Control::rowCount() const {
  // The source is asked at each call and nothing is remembered here, so the count can differ
  // between two calls when the data changes. With a source the items are not counted.
  if (source_) return source_->count();
  return static_cast<int>(items_.size());
}

// Rows count from 1. A position outside the list gives a row without cells, for which cellText()
// returns empty text, so callers need no check of their own. A row made from an item has a single
// cell, the item's text.
Row Control::row(int pos) const {
  Row r;
  if (source_) {
    if (pos >= 1 && pos <= source_->count()) source_->row(pos, r);
  } else if (pos >= 1 && pos <= static_cast<int>(items_.size())) {
    r.cells.emplace_back();
    r.cells.back().value = Value(items_[static_cast<std::size_t>(pos - 1)].text);
  }
  return r;
}

// A column may take its text from another cell: column 3 with cell 5 reads the fifth cell, under
// the picture of column 3. A column number beyond those defined reads the cell of the same number
// with no picture, which is how a list without columns is read. A cell the row lacks gives empty
// text.
std::string Control::cellText(const Row& r, int column) const {
  int cell = column;
  std::string pic;
  if (column >= 1 && column <= columnCount()) {
    const Column& c = columns_[static_cast<std::size_t>(column - 1)];
    if (c.cell > 0) cell = c.cell;
    pic = c.picture;
  }
  if (cell < 1 || cell > static_cast<int>(r.cells.size())) return {};
  return screenText(r.cells[static_cast<std::size_t>(cell - 1)].value, pic);
}

// Fetches the row anew at each call. For several columns of one row take row() once and use the
// form above, as describeWindow() does.
std::string Control::cellText(int row, int column) const { return cellText(this->row(row), column); }

int Control::selected() const { return choice_; }

Control& Control::setSelected(int row) {
  const int n = rowCount();
  // Any number is accepted: below 0 becomes 0, which is no selection, and past the end becomes the
  // last row. An empty list therefore always ends with 0.
  row = std::clamp(row, 0, n);
  if (row != choice_) {
    choice_ = row;
    changedWhat(Change::What::Choice);
  }
  if (kind_ == CtlKind::List && row > 0) {
    // Scrolls no further than needed. With 10 rows shown from row 1, selecting row 15 makes 15 -
    // 10 + 1 = 6 the top row, so 15 is the last one visible. Selecting 0 leaves the scrolling
    // alone.
    const int vis = visibleRows();
    if (row < topRow_) topRow_ = row;
    if (row >= topRow_ + vis) topRow_ = row - vis + 1;
  }
  if ((kind_ == CtlKind::DropList || kind_ == CtlKind::Combo || kind_ == CtlKind::DropCombo) && row > 0) {
    // These kinds show the selected row in their own field, so the text follows the selection, and
    // does so even when the same row is selected again, which replaces what was typed. The bound
    // variable is not written here; that is left to update().
    contents_ = cellText(row, 1);
    changedWhat(Change::What::Contents);
  }
  return *this;
}

std::vector<Control*> Control::tabs() const {
  std::vector<Control*> out;
  for (Control* c : children()) {
    if (c->kind_ == CtlKind::Tab) out.push_back(c);
  }
  return out;
}

Control* Control::selectedTab() const {
  if (kind_ != CtlKind::Sheet) return nullptr;
  const auto t = tabs();
  // The choice is a place among the living tabs, hidden ones included. Choice 0 or one past the
  // end gives null, and callers must allow for it.
  if (choice_ >= 1 && choice_ <= static_cast<int>(t.size())) return t[static_cast<std::size_t>(choice_ - 1)];
  return nullptr;
}

PropRef Control::operator[](PROP p) { return PropRef(*win_, feq_, p, 0); }

Value Control::prop(PROP p) const {
  // Positions and sizes are held in dialog units whatever the window's setting. Pixels exist only
  // at this border: prop() converts on the way out and setProp() on the way in.
  const bool px = win_->pixels_;
  switch (p) {
    case PROP::Type: return Value(static_cast<int>(kind_));
    case PROP::Feq: return Value(feq_);
    case PROP::Id: return Value(id_);
    case PROP::Parent: return Value(parent_);
    case PROP::Visible: return Value(visible() ? 1 : 0);
    case PROP::Enabled: return Value(enabled() ? 1 : 0);
    case PROP::Text: return Value(text_);
    case PROP::Hide: return Value(hide_ ? 1 : 0);
    case PROP::Disable: return Value(disable_ ? 1 : 0);
    case PROP::ReadOnly: return Value(readOnly_ ? 1 : 0);
    case PROP::Dropped: return Value(dropped_ ? 1 : 0);
    case PROP::Tip: return Value(tip_);
    case PROP::Msg: return Value(msg_);
    case PROP::Icon: return Value(icon_);
    case PROP::Picture: return Value(picture_);
    // The font properties report what the control is really drawn with, the window's values
    // included, not only what was set on the control itself.
    case PROP::FontName: return Value(effectiveFont().name);
    case PROP::FontSize: return Value(effectiveFont().size);
    case PROP::FontColor: return Value(effectiveFont().color);
    case PROP::FontStyle: return Value(effectiveFont().style);
    case PROP::FontCharset: return Value(effectiveFont().charset);
    case PROP::Color: return Value(colors_.bg);
    case PROP::FillColor: return Value(colors_.bg);
    case PROP::SelectedColor: return Value(colors_.selFg);
    case PROP::SelectedFillColor: return Value(colors_.selBg);
    case PROP::Xpos: return Value(px ? toPixelsX(x_) : x_);
    case PROP::Ypos: return Value(px ? toPixelsY(y_) : y_);
    case PROP::Width: return Value(px ? toPixelsX(width()) : width());
    case PROP::Height: return Value(px ? toPixelsY(height()) : height());
    case PROP::Pixels: return Value(px ? 1 : 0);
    case PROP::Upr: return Value(upr_ ? 1 : 0);
    case PROP::Cap: return Value(cap_ ? 1 : 0);
    case PROP::Password: return Value(password_ ? 1 : 0);
    case PROP::Req: return Value(req_ ? 1 : 0);
    case PROP::Imm: return Value(imm_ ? 1 : 0);
    case PROP::Skip: return Value(skip_ ? 1 : 0);
    case PROP::AutoTab: return Value(autoTab_ ? 1 : 0);
    case PROP::Default: return Value(default_ ? 1 : 0);
    case PROP::Right: return Value(right_ ? 1 : 0);
    case PROP::Center: return Value(center_ ? 1 : 0);
    case PROP::Touched: return Value(touched_ ? 1 : 0);
    case PROP::ScreenText: return Value(contents_);
    case PROP::MaxChars: return Value(entryMaxChars(picture_, use_));
    case PROP::TrueValue: return trueValue_;
    case PROP::FalseValue: return falseValue_;
    case PROP::Value: return kind_ == CtlKind::Radio ? radioValue() : (use_ ? use_.read() : Value());
    case PROP::Choice:
    case PROP::Selected: return Value(choice_);
    case PROP::ChoiceFeq: {
      // Turns the 1-based choice into the number of the tab or radio behind it, and 0 when there
      // is none. A choice of 2 on an option whose second radio is control 14 gives 14.
      if (kind_ == CtlKind::Sheet) {
        const Control* t = selectedTab();
        return Value(t ? t->feq_ : 0);
      }
      if (kind_ == CtlKind::Option && choice_ > 0) {
        int n = 0;
        for (Control* c : children()) {
          if (c->kind_ == CtlKind::Radio && ++n == choice_) return Value(c->feq_);
        }
      }
      return Value(0);
    }
    case PROP::From: {
      std::string out;
      // Only the texts are joined. The values given with # are not part of the answer, so setting
      // From to what was read here loses them.
      for (const auto& it : items_) {
        if (!out.empty()) out += '|';
        out += it.text;
      }
      return Value(out);
    }
    // For a list this is the number of rows that fit on the screen, the page size a browse needs;
    // for other kinds it is the number of rows there are.
    case PROP::Items: return Value(kind_ == CtlKind::List ? visibleRows() : rowCount());
    case PROP::LineHeight: return Value(lineHeight_);
    case PROP::RangeLow: return low_;
    case PROP::RangeHigh: return high_;
    case PROP::Progress: return Value(progress_);
    case PROP::Step: return step_;
    case PROP::VScrollPos: return Value(vscroll_);
    case PROP::MouseDownRow: return Value(mouseRow_);
    case PROP::MouseDownField: return Value(mouseField_);
    case PROP::MouseDownZone: return Value(mouseZone_);
    case PROP::DragId: return Value(joinIds(dragIds_));
    case PROP::DropId: return Value(joinIds(dropIds_));
    case PROP::Wizard: return Value(wizard_ ? 1 : 0);
    case PROP::NoSheet: return Value(noSheet_ ? 1 : 0);
    case PROP::Stretch: return Value(stretch_ ? 1 : 0);
    case PROP::Centered: return Value(centered_ ? 1 : 0);
    case PROP::Tiled: return Value(tiled_ ? 1 : 0);
    default: return Value();
  }
}

// Most cases go through the ordinary setters, so the same checks and notes apply as when those are
// called directly. Properties that only report something, such as Type, Feq, Visible or MaxChars,
// land in the default and are ignored without an error.
Control& Control::setProp(PROP p, const Value& v) {
  const bool px = win_->pixels_;
  switch (p) {
    case PROP::Text: return text(v.toString());
    case PROP::Hide: return hide(v.toBool());
    case PROP::Disable: return disable(v.toBool());
    case PROP::ReadOnly: return readOnly(v.toBool());
    case PROP::Dropped: return dropped(v.toBool());
    case PROP::Tip: return tip(v.toString());
    case PROP::Msg: return msg(v.toString());
    case PROP::Icon: return icon(v.toString());
    case PROP::Picture: return picture(v.toString());
    case PROP::FontName:
      font_.name = v.toString();
      changed(p);
      return *this;
    case PROP::FontSize:
      font_.size = static_cast<int>(v.toInt());
      changed(p);
      return *this;
    case PROP::FontColor: return fontColor(static_cast<Color>(v.toInt()));
    case PROP::FontStyle: return fontStyle(static_cast<int>(v.toInt()));
    case PROP::FontCharset:
      font_.charset = static_cast<int>(v.toInt());
      changed(p);
      return *this;
    case PROP::Color:
    case PROP::FillColor:
      colors_.bg = static_cast<Color>(v.toInt());
      changed(p);
      return *this;
    case PROP::SelectedColor:
      colors_.selFg = static_cast<Color>(v.toInt());
      changed(p);
      return *this;
    case PROP::SelectedFillColor:
      colors_.selBg = static_cast<Color>(v.toInt());
      changed(p);
      return *this;
    case PROP::Xpos:
      x_ = px ? fromPixelsX(static_cast<int>(v.toInt())) : static_cast<int>(v.toInt());
      changed(p);
      return *this;
    case PROP::Ypos:
      y_ = px ? fromPixelsY(static_cast<int>(v.toInt())) : static_cast<int>(v.toInt());
      changed(p);
      return *this;
    case PROP::Width:
      w_ = px ? fromPixelsX(static_cast<int>(v.toInt())) : static_cast<int>(v.toInt());
      changed(p);
      return *this;
    case PROP::Height:
      h_ = px ? fromPixelsY(static_cast<int>(v.toInt())) : static_cast<int>(v.toInt());
      changed(p);
      return *this;
    case PROP::Upr: return upr(v.toBool());
    case PROP::Cap: return cap(v.toBool());
    case PROP::Password: return password(v.toBool());
    case PROP::Req: return req(v.toBool());
    case PROP::Imm: return imm(v.toBool());
    case PROP::Skip: return skip(v.toBool());
    case PROP::AutoTab: return autoTab(v.toBool());
    case PROP::Default: return def(v.toBool());
    case PROP::Right: return right(v.toBool());
    case PROP::Center: return center(v.toBool());
    case PROP::Touched:
      // No note is left, as this flag changes nothing the user sees. display() clears it for
      // controls that show text.
      touched_ = v.toBool();
      return *this;
    case PROP::ScreenText:
      // Changes only what the screen holds. The bound variable keeps its value until update()
      // reads this text.
      contents_ = v.toString();
      changedWhat(Change::What::Contents);
      return *this;
    case PROP::TrueValue:
      trueValue_ = Value(v).own();
      return *this;
    case PROP::FalseValue:
      falseValue_ = Value(v).own();
      return *this;
    case PROP::Value:
      if (kind_ == CtlKind::Radio) return value(v);
      if (kind_ == CtlKind::Progress) return progress(static_cast<int>(v.toInt()));
      return *this;
    case PROP::Choice:
    case PROP::Selected:
      // A sheet ignores a number that is none of its tabs and keeps its selection, where a list
      // would take the nearest row through setSelected().
      if (kind_ == CtlKind::Sheet) {
        const int n = static_cast<int>(tabs().size());
        const int c = static_cast<int>(v.toInt());
        if (c >= 1 && c <= n && c != choice_) {
          choice_ = c;
          changedWhat(Change::What::Choice);
        }
        return *this;
      }
      if (kind_ == CtlKind::Check) {
        // A check box keeps its state twice, as choice and as "1" or "0" in its contents. Both are
        // set together here and in display(); code that changes one has to change the other.
        choice_ = v.toBool() ? 1 : 0;
        contents_ = choice_ ? '1' : '0';
        changedWhat(Change::What::Choice);
        return *this;
      }
      if (kind_ == CtlKind::Option) {
        // The number is taken as it is. One that matches no radio is harmless later: ChoiceFeq
        // then answers 0 and update() writes nothing.
        choice_ = static_cast<int>(v.toInt());
        changedWhat(Change::What::Choice);
        return *this;
      }
      return setSelected(static_cast<int>(v.toInt()));
    case PROP::ChoiceFeq:
      if (kind_ == CtlKind::Sheet) {
        // Finds the tab's place by its control number and hands over to the Choice case, which
        // does the checks and the note. A number that is no tab of this sheet changes nothing.
        const auto t = tabs();
        for (std::size_t i = 0; i < t.size(); ++i) {
          if (t[i]->feq_ == v.toInt()) return setProp(PROP::Choice, Value(static_cast<int>(i) + 1));
        }
      }
      return *this;
    case PROP::From: return from(v.toString());
    case PROP::LineHeight: return lineHeight(static_cast<int>(v.toInt()));
    case PROP::RangeLow:
      low_ = Value(v).own();
      hasRange_ = true;
      changed(p);
      return *this;
    case PROP::RangeHigh:
      high_ = Value(v).own();
      hasRange_ = true;
      changed(p);
      return *this;
    case PROP::Progress: return progress(static_cast<int>(v.toInt()));
    case PROP::Step: return step(v);
    case PROP::VScrollPos:
      vscroll_ = std::clamp(static_cast<int>(v.toInt()), 0, 100);
      changed(p);
      return *this;
    case PROP::DragId: return dragId(v.toString());
    case PROP::DropId: return dropId(v.toString());
    case PROP::Wizard: return wizard(v.toBool());
    case PROP::NoSheet: return noSheet(v.toBool());
    case PROP::Stretch: return stretch(v.toBool());
    case PROP::Centered: return centered(v.toBool());
    case PROP::Tiled: return tiled(v.toBool());
    default: return *this;
  }
}

Value Control::prop(PROPLIST p, int n) const {
  // Exists is answered before the range check, so a program can step through the columns until it
  // gets 0. Every other property of a missing column gives an empty value.
  if (p == PROPLIST::Exists) return Value(n >= 1 && n <= columnCount() ? 1 : 0);
  if (n < 1 || n > columnCount()) return Value();
  const Column& c = columns_[static_cast<std::size_t>(n - 1)];
  switch (p) {
    case PROPLIST::Header: return Value(c.header);
    case PROPLIST::Width: return Value(win_->pixels_ ? toPixelsX(c.width) : c.width);
    case PROPLIST::Picture: return Value(c.picture);
    case PROPLIST::Align: return Value(static_cast<int>(c.align));
    case PROPLIST::HeaderAlign: return Value(static_cast<int>(c.headerAlign));
    case PROPLIST::Resize: return Value(c.resizable ? 1 : 0);
    case PROPLIST::Icon: return Value(c.icon ? 1 : 0);
    case PROPLIST::Color: return Value(c.colors ? 1 : 0);
    case PROPLIST::CellStyle: return Value(c.styled ? 1 : 0);
    case PROPLIST::Group: return Value(c.group);
    case PROPLIST::GroupHeader: return Value(groupHeader(c.group));
    case PROPLIST::GroupWidth: {
      if (c.group == 0) return Value(0);
      int w = 0;
      for (const auto& o : columns_) {
        if (o.group == c.group) w += o.width;
      }
      return Value(w);
    }
    case PROPLIST::FieldNo: return Value(c.cell > 0 ? c.cell : n);
    case PROPLIST::Field: return Value(c.field);
    case PROPLIST::Offset: return Value(c.offset);
    // There is no flag for a hidden column: width 0 is what hides it, and describeWindow() goes by
    // the same rule.
    case PROPLIST::Hidden: return Value(c.width == 0 ? 1 : 0);
    case PROPLIST::FontName: return Value(c.font.name.empty() ? effectiveFont().name : c.font.name);
    case PROPLIST::FontSize: return Value(c.font.size > 0 ? c.font.size : effectiveFont().size);
    case PROPLIST::FontColor: return Value(c.font.color != COLOR::None ? c.font.color : effectiveFont().color);
    case PROPLIST::FontStyle: return Value(c.font.style != 0 ? c.font.style : effectiveFont().style);
    case PROPLIST::FontCharset: return Value(c.font.charset != 0 ? c.font.charset : effectiveFont().charset);
    default: return Value();
  }
}

Control& Control::setProp(PROPLIST p, int n, const Value& v) {
  // The check must come before column(), which throws for a missing column, whereas setting a
  // property of one is simply ignored. column() also leaves the Format note, so the cases below
  // need none.
  if (n < 1 || n > columnCount()) return *this;
  Column& c = column(n);
  switch (p) {
    case PROPLIST::Header: c.header = v.toString(); break;
    case PROPLIST::Width: c.width = win_->pixels_ ? fromPixelsX(static_cast<int>(v.toInt())) : static_cast<int>(v.toInt()); break;
    case PROPLIST::Picture: c.picture = v.toString(); break;
    case PROPLIST::Align: c.align = static_cast<Align>(v.toInt()); break;
    case PROPLIST::HeaderAlign: c.headerAlign = static_cast<Align>(v.toInt()); break;
    case PROPLIST::Resize: c.resizable = v.toBool(); break;
    case PROPLIST::Icon: c.icon = v.toBool(); break;
    case PROPLIST::Color: c.colors = v.toBool(); break;
    case PROPLIST::CellStyle: c.styled = v.toBool(); break;
    case PROPLIST::Group: c.group = static_cast<int>(v.toInt()); break;
    // The text belongs to the group and not to the column: it goes to the group this column is in
    // now and shows for all its columns. Set Group before GroupHeader.
    case PROPLIST::GroupHeader: groupHeaders_[c.group] = v.toString(); break;
    case PROPLIST::FieldNo: c.cell = static_cast<int>(v.toInt()); break;
    case PROPLIST::Field: c.field = v.toString(); break;
    case PROPLIST::Offset: c.offset = static_cast<int>(v.toInt()); break;
    case PROPLIST::Hidden:
      // The old width is not kept, so turning Hidden off has nothing to restore. A column is
      // brought back by setting its Width.
      if (v.toBool()) c.width = 0;
      break;
    case PROPLIST::FontName: c.font.name = v.toString(); break;
    case PROPLIST::FontSize: c.font.size = static_cast<int>(v.toInt()); break;
    case PROPLIST::FontColor: c.font.color = static_cast<Color>(v.toInt()); break;
    case PROPLIST::FontStyle: c.font.style = static_cast<int>(v.toInt()); break;
    case PROPLIST::FontCharset: c.font.charset = static_cast<int>(v.toInt()); break;
    default: break;
  }
  return *this;
}

// ---- Window -------------------------------------------------------------------------------

Window::Window(std::string layoutId, std::string caption) : layout_(std::move(layoutId)), caption_(std::move(caption)) {}

Window::~Window() {
  // A window that goes out of scope while open is closed first, for instance when an exception
  // leaves the window procedure.
  if (open_) close();
}

void Window::note(Change c) {
  // Nothing is recorded before the window opens, so building it with dozens of setters leaves no
  // list of changes. Only what happens to an open window is noted.
  if (open_) changes_.push_back(c);
}

// Hands over the changes since the last call and empties the list, so each is delivered once.
// Repeats are dropped and the first keeps its place: text, hide, text gives text, hide. Nothing is
// lost by that, as a change carries no value and the current one is read from the control.
std::vector<Change> Window::takeChanges() {
  std::vector<Change> out;
  std::set<std::tuple<int, int, int>> seen;
  for (const Change& c : changes_) {
    if (seen.insert({static_cast<int>(c.what), c.feq, static_cast<int>(c.prop)}).second) out.push_back(c);
  }
  changes_.clear();
  return out;
}

// Number 0 stands for the window itself, as it does in PropRef.
#define CRV_UI_WPROP(p) note({Change::What::Window, 0, p})

Window& Window::caption(std::string_view s) {
  caption_ = std::string(s);
  CRV_UI_WPROP(PROP::Text);
  return *this;
}
Window& Window::icon(std::string_view s) {
  icon_ = std::string(s);
  CRV_UI_WPROP(PROP::Icon);
  return *this;
}
Window& Window::at(int x, int y, int w, int h) {
  x_ = x;
  y_ = y;
  w_ = w;
  h_ = h;
  CRV_UI_WPROP(PROP::Xpos);
  return *this;
}
Window& Window::font(std::string_view name, int size, Color color, int style) {
  // An empty name keeps the present one here, unlike in Control::font(): the window's font is the
  // last one asked, so there is nothing behind it to fall back on.
  if (!name.empty()) font_.name = std::string(name);
  if (size) font_.size = size;
  if (color != COLOR::None) font_.color = color;
  if (style) font_.style = style;
  CRV_UI_WPROP(PROP::FontName);
  return *this;
}
Window& Window::color(Color bg) {
  color_ = bg;
  CRV_UI_WPROP(PROP::Color);
  return *this;
}
Window& Window::modal(bool on) {
  modal_ = on;
  return *this;
}
Window& Window::mdi(bool on) {
  mdi_ = on;
  // An MDI window cannot block the others, so turning this on ends modal. Turning it off does not
  // bring modal back.
  if (on) modal_ = false;
  return *this;
}
Window& Window::resizable(bool on) {
  resizable_ = on;
  return *this;
}
Window& Window::maximized(bool on) {
  maximized_ = on;
  CRV_UI_WPROP(PROP::Maximize);
  return *this;
}
Window& Window::system(bool on) {
  system_ = on;
  return *this;
}
Window& Window::center(bool on) {
  centered_ = on;
  return *this;
}
Window& Window::status(std::vector<int> widths) {
  statusWidths_ = std::move(widths);
  // Texts and widths are kept the same length. Sections that remain keep their text, new ones
  // start empty, and the text of sections taken away is dropped.
  statusTexts_.resize(statusWidths_.size());
  CRV_UI_WPROP(PROP::Status);
  return *this;
}
Window& Window::statusText(int section, std::string_view text) {
  if (section < 1) return *this;
  // Writing to a section that does not exist yet creates it and all before it: section 3 of a
  // window without a status bar makes three, each with width -1. A section below 1 is ignored.
  if (static_cast<int>(statusTexts_.size()) < section) statusTexts_.resize(static_cast<std::size_t>(section));
  if (static_cast<int>(statusWidths_.size()) < section) statusWidths_.resize(static_cast<std::size_t>(section), -1);
  statusTexts_[static_cast<std::size_t>(section - 1)] = std::string(text);
  CRV_UI_WPROP(PROP::StatusText);
  return *this;
}
std::string Window::statusText(int section) const {
  if (section < 1 || section > static_cast<int>(statusTexts_.size())) return {};
  return statusTexts_[static_cast<std::size_t>(section - 1)];
}
Window& Window::timer(int hundredths) {
  // A negative time is taken as 0.
  timer_ = std::max(0, hundredths);
  CRV_UI_WPROP(PROP::Timer);
  return *this;
}
Window& Window::alert(int key) {
  if (!hasKey(alerts_, key)) alerts_.push_back(key);
  return *this;
}
Window& Window::unalert(int key) {
  alerts_.erase(std::remove(alerts_.begin(), alerts_.end(), key), alerts_.end());
  return *this;
}
bool Window::alerted(int key) const { return hasKey(alerts_, key); }
Window& Window::dropId(std::string_view ids) {
  dropIds_ = splitIds(ids);
  CRV_UI_WPROP(PROP::DropId);
  return *this;
}

Value Window::prop(PROP p) const {
  switch (p) {
    case PROP::Text: return Value(caption_);
    case PROP::Icon: return Value(icon_);
    case PROP::Layout:
    case PROP::Id: return Value(layout_);
    case PROP::Xpos: return Value(pixels_ ? toPixelsX(x_) : x_);
    case PROP::Ypos: return Value(pixels_ ? toPixelsY(y_) : y_);
    case PROP::Width:
    case PROP::ClientWidth: return Value(pixels_ ? toPixelsX(w_) : w_);
    case PROP::Height:
    case PROP::ClientHeight: return Value(pixels_ ? toPixelsY(h_) : h_);
    case PROP::Pixels: return Value(pixels_ ? 1 : 0);
    case PROP::FontName: return Value(font_.name);
    case PROP::FontSize: return Value(font_.size);
    case PROP::FontColor: return Value(font_.color);
    case PROP::FontStyle: return Value(font_.style);
    case PROP::FontCharset: return Value(font_.charset);
    case PROP::Color: return Value(color_);
    case PROP::Timer: return Value(timer_);
    case PROP::Modal: return Value(modal_ ? 1 : 0);
    case PROP::Mdi: return Value(mdi_ ? 1 : 0);
    case PROP::Resize: return Value(resizable_ ? 1 : 0);
    case PROP::Maximize: return Value(maximized_ ? 1 : 0);
    case PROP::Iconize: return Value(iconized_ ? 1 : 0);
    case PROP::System: return Value(system_ ? 1 : 0);
    case PROP::Center:
    case PROP::Centered: return Value(centered_ ? 1 : 0);
    case PROP::Status: return Value(statusSections());
    // As a property the status text means the first section; the others are reached through
    // statusText().
    case PROP::StatusText: return Value(statusText(1));
    case PROP::MinWidth: return Value(minW_);
    case PROP::MinHeight: return Value(minH_);
    case PROP::MaxWidth: return Value(maxW_);
    case PROP::MaxHeight: return Value(maxH_);
    case PROP::AcceptAll: return Value(sweeping_ ? 1 : 0);
    case PROP::DropId: return Value(joinIds(dropIds_));
    case PROP::Feq: return Value(0);
    case PROP::Type: return Value(static_cast<int>(CtlKind::Window));
    case PROP::Hide: return Value(0);
    default: return Value();
  }
}

Window& Window::setProp(PROP p, const Value& v) {
  const int n = static_cast<int>(v.toInt());
  switch (p) {
    case PROP::Text: return caption(v.toString());
    case PROP::Icon: return icon(v.toString());
    case PROP::Xpos: x_ = pixels_ ? fromPixelsX(n) : n; break;
    case PROP::Ypos: y_ = pixels_ ? fromPixelsY(n) : n; break;
    case PROP::Width:
    case PROP::ClientWidth: w_ = pixels_ ? fromPixelsX(n) : n; break;
    case PROP::Height:
    case PROP::ClientHeight: h_ = pixels_ ? fromPixelsY(n) : n; break;
    // Pixels only changes how later numbers are read and reported. Nothing on the screen moves, so
    // it returns before the note at the end.
    case PROP::Pixels: pixels_ = v.toBool(); return *this;
    case PROP::FontName: font_.name = v.toString(); break;
    case PROP::FontSize: font_.size = n; break;
    case PROP::FontColor: font_.color = static_cast<Color>(n); break;
    case PROP::FontStyle: font_.style = n; break;
    case PROP::FontCharset: font_.charset = n; break;
    case PROP::Color: color_ = static_cast<Color>(n); break;
    case PROP::Timer: return timer(n);
    case PROP::Resize: resizable_ = v.toBool(); break;
    case PROP::Maximize: maximized_ = v.toBool(); break;
    case PROP::Iconize: iconized_ = v.toBool(); break;
    case PROP::Center:
    case PROP::Centered: centered_ = v.toBool(); break;
    case PROP::StatusText: return statusText(1, v.toString());
    case PROP::MinWidth: minW_ = n; break;
    case PROP::MinHeight: minH_ = n; break;
    case PROP::MaxWidth: maxW_ = n; break;
    case PROP::MaxHeight: maxH_ = n; break;
    case PROP::DropId: return dropId(v.toString());
    default: return *this;
  }
  // Reached only by the cases that write a field directly and break. Those that return through a
  // setter have left their note there, and an unknown property has changed nothing.
  CRV_UI_WPROP(p);
  return *this;
}
#undef CRV_UI_WPROP

Control& Window::addAt(CtlKind kind, std::string_view id, std::string_view text, int parent) {
  // Numbers count from 1 and a control's number is its place in controls_ plus one. find() depends
  // on this, so entries must not be removed or moved; destroy() only marks them.
  const int feq = count() + 1;
  if (!id.empty()) {
    const std::string key = upperId(id);
    // Thrown before anything is stored, so the window is unchanged. Ids that differ only in case
    // are the same id. The id of a destroyed control is free again.
    if (byId_.count(key)) throw std::logic_error("window " + layout_ + " already has a control " + std::string(id));
    byId_[key] = feq;
  }
  // Each control has its own allocation, so references handed out while building stay valid as the
  // vector grows.
  controls_.push_back(std::unique_ptr<Control>(new Control(*this, feq, kind, std::string(id))));
  Control& c = *controls_.back();
  c.parent_ = parent;
  c.text_ = std::string(text);
  if (kind == CtlKind::Tab) {
    Control* sheet = c.parent();
    // The first tab added to a sheet becomes its selected one, so a sheet with tabs does not start
    // out with nothing shown. Later tabs find a choice and leave it alone.
    if (sheet && sheet->kind_ == CtlKind::Sheet && sheet->choice_ == 0) sheet->choice_ = 1;
  }
  // Matches choice 0, the unticked state, so that contents and choice agree before the first
  // display().
  if (kind == CtlKind::Check) c.contents_ = "0";
  if (kind == CtlKind::List) c.imm_ = false;
  return c;
}

Control& Window::add(CtlKind kind, std::string_view id, std::string_view text) {
  // The parent is the innermost within() still running, or the window itself outside of any. That
  // is how the builder calls below know where they belong without being told.
  return addAt(kind, id, text, building_.empty() ? 0 : building_.back());
}

// Everything the function adds becomes a child of the given control. Calls can be nested, a sheet
// around a tab around a group, with the stack holding one number for each level.
void Window::within(Control& parent, const std::function<void()>& build) {
  building_.push_back(parent.feq());
  try {
    build();
  } catch (...) {
    // The level has to go on this path as well, or controls added after a caught exception would
    // still land inside this parent.
    building_.pop_back();
    throw;
  }
  building_.pop_back();
}

Control& Window::prompt(std::string_view id, std::string_view text) { return add(CtlKind::Prompt, id, text); }
Control& Window::string(std::string_view id, std::string_view text) { return add(CtlKind::String, id, text); }
Control& Window::button(std::string_view id, std::string_view text) { return add(CtlKind::Button, id, text); }
Control& Window::radio(std::string_view id, std::string_view text) { return add(CtlKind::Radio, id, text); }
Control& Window::radio(std::string_view id, std::string_view text, Value value) {
  return add(CtlKind::Radio, id, text).value(std::move(value));
}
Control& Window::list(std::string_view id) { return add(CtlKind::List, id); }
Control& Window::sheet(std::string_view id) { return add(CtlKind::Sheet, id); }
Control& Window::tab(std::string_view id, std::string_view text) { return add(CtlKind::Tab, id, text); }
Control& Window::group(std::string_view id, std::string_view text) { return add(CtlKind::Group, id, text); }
Control& Window::panel(std::string_view id) { return add(CtlKind::Panel, id); }
Control& Window::box(std::string_view id) { return add(CtlKind::Box, id); }
Control& Window::line(std::string_view id) { return add(CtlKind::Line, id); }
Control& Window::image(std::string_view id, std::string_view file) { return add(CtlKind::Image, id, file); }
// The range runs from 0 to 100 until the program sets another.
Control& Window::progressBar(std::string_view id) { return add(CtlKind::Progress, id).range(Value(0), Value(100)); }
Control& Window::region(std::string_view id) { return add(CtlKind::Region, id); }
Control& Window::menubar(std::string_view id) { return add(CtlKind::MenuBar, id); }
Control& Window::menu(std::string_view id, std::string_view text) { return add(CtlKind::Menu, id, text); }
Control& Window::item(std::string_view id, std::string_view text) { return add(CtlKind::Item, id, text); }
// A menu line is an item with the text "-". Its id is empty, and empty ids are not registered, so
// a window can have as many as it likes.
Control& Window::separator() { return add(CtlKind::Item, {}, "-"); }
Control& Window::toolbar(std::string_view id) { return add(CtlKind::Toolbar, id); }

// Adds a control while the window is in use: the parent is named outright, any within() is
// disregarded, and a Created note is left, which add() does not do.
Control& Window::create(CtlKind kind, std::string_view id, int parent) {
  Control& c = addAt(kind, id, {}, parent);
  note({Change::What::Created, c.feq(), PROP::Type});
  return c;
}

void Window::destroy(Target t) {
  // A number with no living control is passed over, so destroying twice by number does no harm. An
  // id that is not known throws from feq().
  Control* c = find(feq(t));
  if (!c || c->destroyed_) return;
  // Children go first, while the link to their parent still holds, so no living control is left
  // under a destroyed one.
  for (Control* child : c->children()) destroy(child->feq());
  // The object stays in its slot: numbers of other controls do not shift, and a pointer still held
  // does not dangle. The variable and the list source are released next, so they may end before
  // the window does.
  c->destroyed_ = true;
  c->use_ = BoundRef();
  c->source_ = nullptr;
  if (!c->id_.empty()) byId_.erase(upperId(c->id_));
  if (focus_ == c->feq()) setFocusQuiet(0);
  note({Change::What::Destroyed, c->feq(), PROP::Type});
}

Control* Window::find(std::string_view id) const {
  auto it = byId_.find(upperId(id));
  return it == byId_.end() ? nullptr : find(it->second);
}

Control* Window::find(int feq) const {
  // Number 0, used for "no parent" and "no focus", gives null here, as does a destroyed control.
  // Callers can pass such numbers without a check.
  if (feq < 1 || feq > count()) return nullptr;
  Control* c = controls_[static_cast<std::size_t>(feq - 1)].get();
  return c->destroyed_ ? nullptr : c;
}

// For callers to whom a missing control is a mistake in the program: the exception names the
// window and the id. Use find() where the control may rightly be absent.
Control& Window::control(std::string_view id) {
  Control* c = find(id);
  if (!c) throw std::out_of_range("window " + layout_ + " has no control " + std::string(id));
  return *c;
}

Control& Window::control(int feq) {
  Control* c = find(feq);
  if (!c) throw std::out_of_range("window " + layout_ + " has no control number " + std::to_string(feq));
  return *c;
}

// A target holds an id or a number, and the id counts if it is not empty.
Control& Window::control(Target t) { return t.id.empty() ? control(t.feq) : control(t.id); }

int Window::feq(std::string_view id) const {
  Control* c = find(id);
  if (!c) throw std::out_of_range("window " + layout_ + " has no control " + std::string(id));
  return c->feq();
}

// An id is looked up and throws when unknown, but a number is passed through unchecked. That lets
// hide() and its like take a range whose ends no longer exist.
int Window::feq(Target t) const { return t.id.empty() ? t.feq : feq(t.id); }

std::vector<Control*> Window::controls() const {
  std::vector<Control*> out;
  for (const auto& c : controls_) {
    if (!c->destroyed_) out.push_back(c.get());
  }
  return out;
}

std::string Window::formatFor(const Control& c, const Value& v) const { return screenText(v, c.picture_); }

// ---- DISPLAY / UPDATE / CHANGE ------------------------------------------------------------

namespace {

// The kinds whose variable display() and update() move. For the others, List among them, both
// return without touching the variable, even if one is bound.
bool holdsData(CtlKind k) {
  switch (k) {
    case CtlKind::Entry:
    case CtlKind::Text:
    case CtlKind::Spin:
    case CtlKind::Combo:
    case CtlKind::DropCombo:
    case CtlKind::DropList:
    case CtlKind::Check:
    case CtlKind::Option:
    case CtlKind::String:
    case CtlKind::Progress:
    case CtlKind::Sheet:
      return true;
    default:
      return false;
  }
}

// display(), update() and the ChoiceFeq property all count an option's radios in this same order,
// which makes choice 2 mean the same radio in each.
std::vector<Control*> radiosOf(const Control& option) {
  std::vector<Control*> out;
  for (Control* c : option.children()) {
    if (c->kind() == CtlKind::Radio) out.push_back(c);
  }
  return out;
}

}  // namespace

void Window::display() {
  for (const auto& c : controls_) {
    if (!c->destroyed_ && c->use_) display(c->feq());
  }
}

void Window::display(Target t) {
  Control& c = control(t);
  // Controls without a variable keep what they show. The data goes one way here, from variable to
  // screen, and update() is the way back.
  if (!c.use_ || !holdsData(c.kind_)) return;
  const Value v = c.use_.read();
  switch (c.kind_) {
    case CtlKind::Check: {
      // Anything other than the true value counts as unticked, the false value and unexpected
      // content alike.
      const int now = v == c.trueValue_ ? 1 : 0;
      if (now != c.choice_) {
        c.choice_ = now;
        c.contents_ = now ? "1" : "0";
        c.changedWhat(Change::What::Choice);
      }
      break;
    }
    case CtlKind::Option: {
      // The first radio whose value equals the variable is chosen. If none does, the choice
      // becomes 0 and no radio is marked, and update() then leaves the variable alone.
      int chosen = 0;
      const auto radios = radiosOf(c);
      for (std::size_t i = 0; i < radios.size(); ++i) {
        if (radios[i]->radioValue() == v) {
          chosen = static_cast<int>(i) + 1;
          break;
        }
      }
      if (chosen != c.choice_) {
        c.choice_ = chosen;
        c.changedWhat(Change::What::Choice);
      }
      break;
    }
    case CtlKind::DropList:
    case CtlKind::Combo:
    case CtlKind::DropCombo: {
      int chosen = 0;
      // Items are matched by value, not by text: with "Open|#O|Closed|#C" and "C" in the variable,
      // item 2 is chosen. Only if none matches is the source searched, and there the shown text of
      // column 1 has to equal the variable's text under the control's picture. That search reads
      // rows until one fits.
      for (std::size_t i = 0; i < c.items_.size(); ++i) {
        if (c.items_[i].value == v) {
          chosen = static_cast<int>(i) + 1;
          break;
        }
      }
      if (chosen == 0 && c.source_) {
        const std::string want = screenText(v, c.picture_);
        for (int r = 1; r <= c.source_->count(); ++r) {
          if (c.cellText(r, 1) == want) {
            chosen = r;
            break;
          }
        }
      }
      c.choice_ = chosen;
      // A drop list can show only what is in the list, so it shows the text of the match and goes
      // blank without one. A combo also lets the user type and shows the variable's value even if
      // no item has it.
      if (c.kind_ == CtlKind::DropList) {
        c.contents_ = chosen && !c.items_.empty() ? c.items_[static_cast<std::size_t>(chosen - 1)].text
                      : chosen                    ? c.cellText(chosen, 1)
                                                  : std::string();
      } else {
        c.contents_ = screenText(v, c.picture_);
      }
      c.touched_ = false;
      c.changedWhat(Change::What::Choice);
      c.changedWhat(Change::What::Contents);
      break;
    }
    case CtlKind::Progress:
      c.progress(static_cast<int>(v.toInt()));
      break;
    case CtlKind::Sheet:
      // Goes through the property, so a variable holding no valid tab number leaves the selected
      // tab in place.
      c.setProp(PROP::Choice, v);
      break;
    default: {
      std::string shown = screenText(v, c.picture_);
      if (shown != c.contents_) {
        c.contents_ = std::move(shown);
        c.changedWhat(Change::What::Contents);
      }
      // Cleared even if the text was already the same: screen and variable agree now, and nothing
      // the user typed is waiting to be taken.
      c.touched_ = false;
      break;
    }
  }
}

void Window::update() {
  // Takes the whole screen into the variables in the order of the controls. If two controls share
  // a variable, the later one that writes has the last word.
  for (const auto& c : controls_) {
    if (!c->destroyed_ && c->use_) update(c->feq());
  }
}

void Window::update(Target t) {
  Control& c = control(t);
  if (!c.use_ || !holdsData(c.kind_)) return;
  switch (c.kind_) {
    case CtlKind::String:
    case CtlKind::Progress:
      return;  // shows its variable, never writes it
    case CtlKind::Check:
      c.use_.write(c.choice_ ? c.trueValue_ : c.falseValue_);
      return;
    case CtlKind::Option: {
      const auto radios = radiosOf(c);
      // With no radio chosen there is no value to write, and the variable keeps one that matches
      // none of them.
      if (c.choice_ >= 1 && c.choice_ <= static_cast<int>(radios.size())) {
        c.use_.write(radios[static_cast<std::size_t>(c.choice_ - 1)]->radioValue());
      }
      return;
    }
    case CtlKind::Sheet:
      c.use_.write(Value(c.choice_));
      return;
    case CtlKind::DropList:
      // The item's value is written, not its text: choosing Closed in "Open|#O|Closed|#C" writes
      // "C". A row from a source has no separate value, so the text of its first column is
      // written. With nothing chosen the variable stays as it was.
      if (c.choice_ >= 1 && c.choice_ <= static_cast<int>(c.items_.size())) {
        c.use_.write(c.items_[static_cast<std::size_t>(c.choice_ - 1)].value);
      } else if (c.choice_ >= 1 && c.source_) {
        c.use_.write(Value(c.cellText(c.choice_, 1)));
      }
      return;
    default: {
      // What the screen holds, read as the picture reads it; text that is no value of
      // the picture is taken as leniently as DEFORMAT takes it.
      auto parsed = parseScreen(c.contents_, c.picture_);
      // Entries, texts, spins and both kinds of combo come here and write what their contents say;
      // the choice is not consulted. Only an overflow is absorbed, and any other exception reaches
      // the caller.
      try {
        if (parsed) {
          c.use_.write(*parsed);
        } else {
          c.use_.write(Value(DEFORMAT(c.contents_, c.picture_)));
        }
      } catch (const std::overflow_error&) {
        // A value too large for the variable leaves the variable as it was.
      }
      return;
    }
  }
}

// Sets a control's value from the program. With a variable, the value goes there first and the
// screen is filled from it; without one, only the contents change.
void Window::change(Target t, const Value& v) {
  Control& c = control(t);
  if (c.use_) {
    try {
      c.use_.write(v);
    } catch (const std::overflow_error&) {
    }
    // Reads the variable back instead of showing v, so the screen has what the variable really
    // took. After an overflow that is its earlier value.
    display(c.feq());
  } else {
    c.contents_ = screenText(v, c.picture_);
    c.changedWhat(Change::What::Contents);
  }
}

void Window::hide(Target first, Target last) {
  // The range runs over control numbers, the order in which controls were added, and so takes in
  // everything added between the two, children included. Destroyed numbers are skipped, and a
  // range given backwards does nothing.
  const int a = feq(first), b = feq(last);
  for (int f = a; f <= b; ++f) {
    if (Control* c = find(f)) c->hide(true);
  }
}
void Window::unhide(Target first, Target last) {
  const int a = feq(first), b = feq(last);
  for (int f = a; f <= b; ++f) {
    if (Control* c = find(f)) c->hide(false);
  }
}
void Window::disable(Target first, Target last) {
  const int a = feq(first), b = feq(last);
  for (int f = a; f <= b; ++f) {
    if (Control* c = find(f)) c->disable(true);
  }
}
void Window::enable(Target first, Target last) {
  // Clears only the controls' own flags. One that lies in a disabled container stays disabled, as
  // enabled() also asks the parents.
  const int a = feq(first), b = feq(last);
  for (int f = a; f <= b; ++f) {
    if (Control* c = find(f)) c->disable(false);
  }
}

// ---- the account of the screen ----------------------------------------------------------

std::string describeWindow(const Window& w) {
  std::ostringstream out;
  out << "window \"" << w.caption() << "\" [" << w.layoutId() << "]";
  // With no focus the number is 0, find() gives null and this part is left out. A control without
  // an id is named by its number, as in "#12".
  if (const Control* f = w.find(w.focus())) out << ", focus " << (f->id().empty() ? "#" + std::to_string(f->feq()) : f->id());
  out << '\n';
  int hidden = 0;
  for (const Control* c : w.controls()) {
    if (!c->visible()) {
      // Counted but not described; the total at the end tells the reader that the account does not
      // cover everything.
      ++hidden;
      continue;
    }
    switch (c->kind()) {
      case CtlKind::Line:
      case CtlKind::Box:
      case CtlKind::Ellipse:
      case CtlKind::Region:
      case CtlKind::Panel:
      case CtlKind::MenuBar:
      case CtlKind::Toolbar:
        // Lines, frames and containers carry no content of their own and are left out, but what
        // lies in them is listed, since controls() gives every living control whatever its depth.
        continue;
      default:
        break;
    }
    out << "  " << (c->id().empty() ? "#" + std::to_string(c->feq()) : c->id()) << ' ' << kindName(c->kind());
    if (!c->text().empty()) out << " \"" << c->text() << '"';
    switch (c->kind()) {
      case CtlKind::Entry:
      case CtlKind::Text:
      case CtlKind::Spin:
      case CtlKind::Combo:
      case CtlKind::DropCombo:
      case CtlKind::DropList:
      case CtlKind::String:
        if (c->used() || !c->contents().empty()) {
          // A password shows as one star for each character, so its text does not get into the
          // account.
          out << " = \"" << (c->isPassword() ? std::string(utf8Length(c->contents()), '*') : c->contents()) << '"';
        }
        break;
      case CtlKind::Check: out << (c->choice() ? " [x]" : " [ ]"); break;
      case CtlKind::Option: out << " choice " << c->choice(); break;
      case CtlKind::Sheet: {
        const Control* t = c->selectedTab();
        out << " tab " << (t ? "\"" + t->text() + "\"" : std::string("none"));
        break;
      }
      case CtlKind::Progress: out << ' ' << c->prop(PROP::Progress).toInt(); break;
      default: break;
    }
    if (!c->enabled()) out << " (disabled)";
    if (c->isReadOnly()) out << " (read-only)";
    out << '\n';
    if (c->kind() == CtlKind::List) {
      const int n = c->rowCount();
      out << "    " << n << " row" << (n == 1 ? "" : "s") << ", selected " << c->selected() << '\n';
      // Starts at the list's top row, as the user sees it, and stops after ten rows so that a long
      // list does not swamp the account: with 25 rows and top row 6 it shows 6 to 15.
      const int first = std::max(1, c->topRow());
      for (int r = first; r <= n && r < first + 10; ++r) {
        const Row row = c->row(r);
        out << (r == c->selected() ? "    > " : "      ") << r << ':';
        // The larger of the two counts, so cells without a column of their own are shown as well.
        const int cols = std::max(c->columnCount(), static_cast<int>(row.cells.size()));
        for (int col = 1; col <= cols; ++col) {
          // The count is tested first because column() throws for a number past the last column.
          // Columns of width 0 are hidden from the user and left out here too.
          if (c->columnCount() >= col && c->column(col).width == 0) continue;
          out << (col == 1 ? " " : " | ") << c->cellText(row, col);
        }
        out << '\n';
      }
    }
  }
  if (hidden) out << "  (" << hidden << " hidden control" << (hidden == 1 ? "" : "s") << ")\n";
  return out.str();
}

// ---- names ----------------------------------------------------------------------------------

std::string_view kindName(CtlKind k) {
  switch (k) {
    case CtlKind::Window: return "Window";
    case CtlKind::String: return "String";
    case CtlKind::Image: return "Image";
    case CtlKind::Region: return "Region";
    case CtlKind::Line: return "Line";
    case CtlKind::Box: return "Box";
    case CtlKind::Ellipse: return "Ellipse";
    case CtlKind::Entry: return "Entry";
    case CtlKind::Button: return "Button";
    case CtlKind::Prompt: return "Prompt";
    case CtlKind::Option: return "Option";
    case CtlKind::Check: return "Check";
    case CtlKind::Group: return "Group";
    case CtlKind::List: return "List";
    case CtlKind::Combo: return "Combo";
    case CtlKind::Spin: return "Spin";
    case CtlKind::Text: return "Text";
    case CtlKind::Menu: return "Menu";
    case CtlKind::Item: return "Item";
    case CtlKind::Radio: return "Radio";
    case CtlKind::MenuBar: return "MenuBar";
    case CtlKind::Sheet: return "Sheet";
    case CtlKind::Tab: return "Tab";
    case CtlKind::Panel: return "Panel";
    case CtlKind::Progress: return "Progress";
    case CtlKind::DropList: return "DropList";
    case CtlKind::DropCombo: return "DropCombo";
    case CtlKind::Toolbar: return "Toolbar";
  }
  // Reached only by a value that has no case above. A new kind needs its own case, or it will be
  // described by this general word.
  return "Control";
}

std::string_view propName(PROP p) {
  switch (p) {
    case PROP::Type: return "Type";
    case PROP::Feq: return "Feq";
    case PROP::Id: return "Id";
    case PROP::Parent: return "Parent";
    case PROP::Visible: return "Visible";
    case PROP::Enabled: return "Enabled";
    case PROP::Text: return "Text";
    case PROP::Hide: return "Hide";
    case PROP::Disable: return "Disable";
    case PROP::ReadOnly: return "ReadOnly";
    case PROP::Tip: return "Tip";
    case PROP::Msg: return "Msg";
    case PROP::Icon: return "Icon";
    case PROP::Picture: return "Picture";
    case PROP::FontName: return "FontName";
    case PROP::FontSize: return "FontSize";
    case PROP::FontColor: return "FontColor";
    case PROP::FontStyle: return "FontStyle";
    case PROP::FontCharset: return "FontCharset";
    case PROP::Color: return "Color";
    case PROP::FillColor: return "FillColor";
    case PROP::SelectedColor: return "SelectedColor";
    case PROP::SelectedFillColor: return "SelectedFillColor";
    case PROP::Xpos: return "Xpos";
    case PROP::Ypos: return "Ypos";
    case PROP::Width: return "Width";
    case PROP::Height: return "Height";
    case PROP::Pixels: return "Pixels";
    case PROP::Upr: return "Upr";
    case PROP::Cap: return "Cap";
    case PROP::Password: return "Password";
    case PROP::Req: return "Req";
    case PROP::Imm: return "Imm";
    case PROP::Skip: return "Skip";
    case PROP::AutoTab: return "AutoTab";
    case PROP::Default: return "Default";
    case PROP::Right: return "Right";
    case PROP::Center: return "Center";
    case PROP::Touched: return "Touched";
    case PROP::ScreenText: return "ScreenText";
    case PROP::MaxChars: return "MaxChars";
    case PROP::TrueValue: return "TrueValue";
    case PROP::FalseValue: return "FalseValue";
    case PROP::Value: return "Value";
    case PROP::Choice: return "Choice";
    case PROP::ChoiceFeq: return "ChoiceFeq";
    case PROP::Selected: return "Selected";
    case PROP::From: return "From";
    case PROP::Items: return "Items";
    case PROP::LineHeight: return "LineHeight";
    case PROP::RangeLow: return "RangeLow";
    case PROP::RangeHigh: return "RangeHigh";
    case PROP::Progress: return "Progress";
    case PROP::Step: return "Step";
    case PROP::VScrollPos: return "VScrollPos";
    case PROP::MouseDownRow: return "MouseDownRow";
    case PROP::MouseDownField: return "MouseDownField";
    case PROP::MouseDownZone: return "MouseDownZone";
    case PROP::DragId: return "DragId";
    case PROP::DropId: return "DropId";
    case PROP::Wizard: return "Wizard";
    case PROP::NoSheet: return "NoSheet";
    case PROP::Spread: return "Spread";
    case PROP::Stretch: return "Stretch";
    case PROP::Centered: return "Centered";
    case PROP::Tiled: return "Tiled";
    case PROP::Boxed: return "Boxed";
    case PROP::Round: return "Round";
    case PROP::LineWidth: return "LineWidth";
    case PROP::Dropped: return "Dropped";
    case PROP::Timer: return "Timer";
    case PROP::Modal: return "Modal";
    case PROP::Mdi: return "Mdi";
    case PROP::Resize: return "Resize";
    case PROP::Maximize: return "Maximize";
    case PROP::Iconize: return "Iconize";
    case PROP::System: return "System";
    case PROP::Status: return "Status";
    case PROP::StatusText: return "StatusText";
    case PROP::MinWidth: return "MinWidth";
    case PROP::MinHeight: return "MinHeight";
    case PROP::MaxWidth: return "MaxWidth";
    case PROP::MaxHeight: return "MaxHeight";
    case PROP::AcceptAll: return "AcceptAll";
    case PROP::ClientWidth: return "ClientWidth";
    case PROP::ClientHeight: return "ClientHeight";
    case PROP::Layout: return "Layout";
    case PROP::Alrt: return "Alrt";
  }
  return "Unknown";
}

std::string EVENT::name(int e) {
  switch (e) {
    case Accepted: return "Accepted";
    case NewSelection: return "NewSelection";
    case ScrollUp: return "ScrollUp";
    case ScrollDown: return "ScrollDown";
    case PageUp: return "PageUp";
    case PageDown: return "PageDown";
    case ScrollTop: return "ScrollTop";
    case ScrollBottom: return "ScrollBottom";
    case Locate: return "Locate";
    case MouseDown: return "MouseDown";
    case MouseUp: return "MouseUp";
    case MouseIn: return "MouseIn";
    case MouseOut: return "MouseOut";
    case MouseMove: return "MouseMove";
    case AlertKey: return "AlertKey";
    case PreAlertKey: return "PreAlertKey";
    case Dragging: return "Dragging";
    case Drag: return "Drag";
    case Drop: return "Drop";
    case ScrollDrag: return "ScrollDrag";
    case TabChanging: return "TabChanging";
    case Selected: return "Selected";
    case Rejected: return "Rejected";
    case HeaderPressed: return "HeaderPressed";
    case ColumnResize: return "ColumnResize";
    case CloseWindow: return "CloseWindow";
    case CloseDown: return "CloseDown";
    case OpenWindow: return "OpenWindow";
    case LoseFocus: return "LoseFocus";
    case GainFocus: return "GainFocus";
    case Suspend: return "Suspend";
    case Resume: return "Resume";
    case Timer: return "Timer";
    case Sized: return "Sized";
    case Moved: return "Moved";
    case Iconize: return "Iconize";
    case Iconized: return "Iconized";
    case Maximize: return "Maximize";
    case Maximized: return "Maximized";
    case Restore: return "Restore";
    case Restored: return "Restored";
    case Completed: return "Completed";
    default: break;
  }
  // Numbers from User upwards belong to the program and are named by their distance: User itself
  // is "User+0". Any other number without a name is given as it is, so the result is never empty.
  if (e >= User) return "User+" + std::to_string(e - User);
  return "Event" + std::to_string(e);
}

std::string KEY::name(int key) {
  // The modifiers are written in one fixed order, so the same combination always gives the same
  // name, for instance "Ctrl+Shift+F5".
  std::string out;
  if (key & Ctrl) out += "Ctrl+";
  if (key & Alt) out += "Alt+";
  if (key & Shift) out += "Shift+";
  const int b = base(key);
  switch (b) {
    case MouseLeft: return out + "MouseLeft";
    case MouseRight: return out + "MouseRight";
    case MouseCenter: return out + "MouseCenter";
    case MouseLeft2: return out + "MouseLeft2";
    case MouseRight2: return out + "MouseRight2";
    case Backspace: return out + "Backspace";
    case Tab: return out + "Tab";
    case Enter: return out + "Enter";
    case Pause: return out + "Pause";
    case Esc: return out + "Esc";
    case Space: return out + "Space";
    case PgUp: return out + "PgUp";
    case PgDn: return out + "PgDn";
    case End: return out + "End";
    case Home: return out + "Home";
    case Left: return out + "Left";
    case Up: return out + "Up";
    case Right: return out + "Right";
    case Down: return out + "Down";
    case Insert: return out + "Insert";
    case Delete: return out + "Delete";
    case Apostrophe: return out + "'";
    default: break;
  }
  // F1 to F12 have consecutive codes, so the number is the distance from F1 plus one: F1 + 4 gives
  // "F5".
  if (b >= F1 && b <= F12) return out + "F" + std::to_string(b - F1 + 1);
  // Digits and capital letters have their ASCII codes as key codes and can be written straight
  // out. A code not known at all still gets a name made of its number.
  if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z')) return out + static_cast<char>(b);
  return out + "Key" + std::to_string(b);
}

std::string_view BUTTON::label(int button) {
  // Takes one button at a time: a number that is none of these, several buttons combined included,
  // gives an empty label. The ampersand marks the access letter, and withoutAmpersand() removes it
  // where plain text is needed.
  switch (button) {
    case OK: return "&OK";
    case Yes: return "&Yes";
    case No: return "&No";
    case Abort: return "&Abort";
    case Retry: return "&Retry";
    case Ignore: return "&Ignore";
    case Cancel: return "&Cancel";
    case Help: return "&Help";
    default: return "";
  }
}

}  // namespace crv::ui
