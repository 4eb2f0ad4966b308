// JSON of the window model for the web front end.
//
// The model is written as text straight away, members in the order a parsed-and-dumped
// object would have them (by name), so what goes to the browser after each action costs one
// pass over the controls and no tree. The tree forms parse that text.
#include "platform/ui/json.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/ui/caret.h"

namespace crv::ui::wire {

using nlohmann::json;

namespace {

// ---- writing JSON text ------------------------------------------------------------------

// A string as a JSON text: plain printable ASCII is copied as it stands; anything else is
// left to the JSON library, so escapes and the replacement of bytes that are not UTF-8 are
// exactly the channel's.
void appendString(std::string& out, std::string_view s) {
  // Quote, backslash and control characters need escapes, and bytes from 0x80 up need a UTF-8
  // check, so one of them sends the whole string to the library.
  const bool plain = std::all_of(s.begin(), s.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return u >= 0x20 && u < 0x80 && u != '"' && u != '\\';
  });
  if (plain) {
    out += '"';
    out += s;
    out += '"';
    return;
  }
  // Compact, with non-ASCII characters left as UTF-8; the replace handler puts U+FFFD for bad
  // bytes where the default would throw.
  out += json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

void appendInt(std::string& out, long long v) {
  // The longest 64-bit value, "-9223372036854775808", has 20 characters, so the buffer cannot run
  // out. to_chars writes no terminator, which is why r.ptr marks the end.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendValue(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: out += "null"; return;
    case Value::Kind::Integer: appendInt(out, v.integer()); return;
    // The library writes the shortest digits that read back to the same number, and null for NaN
    // or infinity, which JSON cannot express.
    case Value::Kind::Real: out += json(v.real()).dump(); return;
    default: appendString(out, v.toString()); return;
  }
}

// An object being written: members are named in order (checked where asserts are on).
class Obj {
 public:
  // The brace opens here and closes in the destructor, so a nested Obj or Arr must go out of scope
  // before the next member is written. That is what the bare inner blocks below are for.
  explicit Obj(std::string& out) : out_(out) { out_ += '{'; }
  ~Obj() { out_ += '}'; }
  // A copy would write a second closing brace.
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;

  // The member's name; its value is written next, into out().
  std::string& key(std::string_view name) {
    // Names must rise strictly in byte order, as in the library's sorted objects: "header" before
    // "headerAlign". Put a new member in its alphabetical place, or debug builds stop here.
    assert(last_.empty() || last_ < name);
    // Only a view is kept, so the name must outlive the object's next key() call; string literals
    // do.
    last_ = name;
    out_ += first_ ? "\"" : ",\"";
    first_ = false;
    out_ += name;
    out_ += "\":";
    return out_;
  }
  void str(std::string_view name, std::string_view v) { appendString(key(name), v); }
  void num(std::string_view name, long long v) { appendInt(key(name), v); }
  void flag(std::string_view name, bool v) { key(name) += v ? "true" : "false"; }
  void value(std::string_view name, const Value& v) { appendValue(key(name), v); }
  std::string& out() { return out_; }

 private:
  std::string& out_;
  bool first_ = true;
  std::string_view last_;
};

// Items of an array, each preceded by the comma it needs.
class Arr {
 public:
  explicit Arr(std::string& out) : out_(out) { out_ += '['; }
  ~Arr() { out_ += ']'; }
  Arr(const Arr&) = delete;
  Arr& operator=(const Arr&) = delete;
  // Each call must be followed by exactly one value: the comma for the next item is written
  // without looking at what came between.
  std::string& next() {
    if (!first_) out_ += ',';
    first_ = false;
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

void appendColors(std::string& out, const CellColors& c) {
  // The four colours are told apart by position alone, so this order is part of the format.
  Arr a(out);
  appendInt(a.next(), c.fg);
  appendInt(a.next(), c.bg);
  appendInt(a.next(), c.selFg);
  appendInt(a.next(), c.selBg);
}

void appendFont(std::string& out, const Font& f) {
  Obj o(out);
  o.num("charset", f.charset);
  o.num("color", f.color);
  o.str("name", f.name);
  o.num("size", f.size);
  o.num("style", f.style);
}

void appendStrings(std::string& out, const std::vector<std::string>& items) {
  Arr a(out);
  for (const std::string& s : items) appendString(a.next(), s);
}

std::string_view alignName(Align a) {
  switch (a) {
    case Align::Left: return "left";
    case Align::Right: return "right";
    case Align::Center: return "center";
    case Align::Decimal: return "decimal";
  }
  // Reached only by a value outside the enum.
  return "left";
}

// Decides which kinds get "contents" and "maxChars" in appendControl.
bool holdsText(CtlKind k) {
  switch (k) {
    case CtlKind::Entry:
    case CtlKind::Text:
    case CtlKind::Spin:
    case CtlKind::Combo:
    case CtlKind::DropCombo:
    case CtlKind::DropList:
    case CtlKind::String:
      return true;
    default:
      return false;
  }
}

// ---- the model ----------------------------------------------------------------------------

// Row pos (1..rowCount()) of a list into `row`, whose cells keep their room from one row to
// the next.
void rowInto(const Control& list, int pos, Row& row) {
  // A list with a source has its rows filled in by it; otherwise the row is a single cell made
  // from the list's own item. pos must lie within 1..rowCount(), since the item is indexed
  // unchecked.
  if (const ListSource* source = list.source()) {
    source->row(pos, row);
    return;
  }
  row.cells.resize(1);
  // The same Row is used again for the next position, so the cell is reset before its text is set.
  row.cells[0] = Cell{};
  row.cells[0].value = Value(list.items()[static_cast<std::size_t>(pos - 1)].text);
}

void appendRows(std::string& out, const Control& list, int first, int count) {
  Arr a(out);
  const int n = list.rowCount();
  const int columns = list.columnCount();
  Row row;
  // Rows keep their numbers when clipped: first 3 and count 5 in a list of 6 gives rows 3 to 6. A
  // first below 1 uses up part of the count: 0 and 5 gives rows 1 to 4.
  for (int r = std::max(1, first); r <= n && r < first + count; ++r) {
    rowInto(list, r, row);
    Obj o(a.next());
    {
      Arr cells(o.key("cells"));
      // Without columns, as a plain drop list may be, each cell of the row is written.
      const int cols = columns ? columns : static_cast<int>(row.cells.size());
      for (int col = 1; col <= cols; ++col) {
        Obj cell(cells.next());
        int idx = col;
        // A column may name another cell than the one at its own position. A number beyond the
        // row's cells leaves c null, and then only "text" is written.
        if (columns >= col && list.column(col).cell > 0) idx = list.column(col).cell;
        const Cell* c = idx >= 1 && idx <= static_cast<int>(row.cells.size()) ? &row.cells[static_cast<std::size_t>(idx - 1)]
                                                                                : nullptr;
        // Colours, icon, style and tip are left out while they have their default, so a missing
        // member means the default.
        if (c && !(c->colors == CellColors{})) appendColors(cell.key("colors"), c->colors);
        if (c && !c->icon.empty()) cell.str("icon", c->icon);
        if (c && c->style) cell.num("style", c->style);
        cell.str("text", list.cellText(row, col));
        if (c && !c->tip.empty()) cell.str("tip", c->tip);
      }
    }
    o.num("row", r);
  }
}

void appendList(std::string& out, const Control& c) {
  Obj l(out);
  {
    Arr cols(l.key("columns"));
    for (int i = 1; i <= c.columnCount(); ++i) {
      const Column& col = c.column(i);
      Obj o(cols.next());
      o.str("align", alignName(col.align));
      appendFont(o.key("font"), col.font);
      o.num("group", col.group);
      o.str("groupHeader", c.groupHeader(col.group));
      o.str("header", col.header);
      o.str("headerAlign", alignName(col.headerAlign));
      o.flag("icon", col.icon);
      o.num("offset", col.offset);
      o.flag("resizable", col.resizable);
      o.num("width", col.width);
    }
  }
  l.num("count", c.rowCount());
  l.flag("imm", c.isImm());
  l.num("lineHeight", c.lineHeight());
  // Without a source there is nothing beyond the list's own items, hence false.
  l.flag("moreAbove", c.source() ? c.source()->moreAbove() : false);
  l.flag("moreBelow", c.source() ? c.source()->moreBelow() : false);
  // Only the rows on screen are sent; "count" above gives the full length.
  appendRows(l.key("rows"), c, c.topRow(), c.visibleRows());
  l.num("scroll", c.prop(PROP::VScrollPos).toInt());
  l.num("selected", c.selected());
  {
    // Named by number as text, so in the order of those texts ("10" before "2").
    std::vector<std::pair<std::string, const CellStyle*>> styles;
    // Probes each style number from 0 to 255 and keeps those that are set.
    for (int n = 0; n <= 255; ++n)
      if (const CellStyle* s = c.style(n)) styles.emplace_back(std::to_string(n), s);
    std::sort(styles.begin(), styles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string& o = l.key("styles");
    // The braces and commas are written by hand here, so no assert watches the order: the sort
    // above has to keep it.
    o += '{';
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (i) o += ',';
      appendString(o, styles[i].first);
      o += ':';
      const CellStyle& s = *styles[i].second;
      // Closes at the end of each pass, before the next comma is written.
      Obj st(o);
      appendColors(st.key("colors"), s.colors);
      st.str("fontName", s.fontName);
      st.num("fontSize", s.fontSize);
      st.num("fontStyle", s.fontStyle);
    }
    o += '}';
  }
  l.num("top", c.topRow());
  l.num("visibleRows", c.visibleRows());
}

// Written as [low, high]; an end that is not set comes out as null.
void appendRange(std::string& out, const Control& c) {
  Arr a(out);
  appendValue(a.next(), c.prop(PROP::RangeLow));
  appendValue(a.next(), c.prop(PROP::RangeHigh));
}

void appendWindowProps(Obj& j, const Window& w, const std::function<void(Obj&)>& controlsAndFocus) {
  // Only these two spellings count: an id "~File" does not make the window accept files.
  j.flag("acceptsFiles", std::any_of(w.dropIds().begin(), w.dropIds().end(),
                                     [](const std::string& s) { return s == "~FILE" || s == "~file"; }));
  {
    Arr at(j.key("at"));
    appendInt(at.next(), w.x());
    appendInt(at.next(), w.y());
    appendInt(at.next(), w.width());
    appendInt(at.next(), w.height());
  }
  j.num("cancel", w.cancelControl());
  j.str("caption", w.caption());
  j.flag("centered", w.isCentered());
  j.num("color", w.color());
  // "controls" and "focus" sort between "color" and "font", so the caller writes them from inside
  // this function. An empty callback leaves both out.
  if (controlsAndFocus) controlsAndFocus(j);
  appendFont(j.key("font"), w.font());
  j.str("icon", w.icon());
  j.flag("iconized", w.isIconized());
  j.str("layout", w.layoutId());
  j.flag("maximized", w.isMaximized());
  j.flag("mdi", w.isMdi());
  j.flag("modal", w.isModal());
  j.flag("resizable", w.isResizable());
  {
    Arr status(j.key("status"));
    for (int i = 1; i <= w.statusSections(); ++i) {
      Obj s(status.next());
      s.str("text", w.statusText(i));
      // Sections count from 1 and the widths from 0: section 1 has statusWidths()[0].
      s.num("width", w.statusWidths()[static_cast<std::size_t>(i - 1)]);
    }
  }
  j.flag("system", w.hasSystem());
  j.num("timer", w.timer());
}

}  // namespace

// Writes one control in full. Members under an if are left out when they do not apply or are
// blank, so the reader has to take a missing one as unset rather than unchanged.
void appendControl(std::string& out, const Control& c) {
  Obj j(out);
  {
    Arr at(j.key("at"));
    appendInt(at.next(), c.x());
    appendInt(at.next(), c.y());
    appendInt(at.next(), c.width());
    appendInt(at.next(), c.height());
  }
  const CtlKind kind = c.kind();
  const bool choice = kind == CtlKind::Check || kind == CtlKind::Option || kind == CtlKind::Sheet ||
                      kind == CtlKind::DropList || kind == CtlKind::Combo || kind == CtlKind::DropCombo;
  if (choice) j.num("choice", c.choice());
  appendColors(j.key("colors"), c.colors());
  const bool text = holdsText(kind);
  if (text) {
    // A password's characters never leave the server: the front end shows a blank field.
    // A string with no variable shows its own text, as the runtime draws it.
    if (kind == CtlKind::String && !c.used())
      j.str("contents", c.prop(PROP::Text).toString());
    else
      j.str("contents", c.isPassword() ? std::string() : c.contents());
  }
  j.flag("disable", c.disabled());
  if (!c.dragIds().empty()) appendStrings(j.key("dragIds"), c.dragIds());
  if (!c.dropIds().empty()) appendStrings(j.key("dropIds"), c.dropIds());
  if (c.isDropped()) j.flag("dropped", true);
  j.flag("enabled", c.enabled());
  j.num("feq", c.feq());
  {
    Arr flags(j.key("flags"));
    // Only the flags that are on are listed, by name. This is an array, so the order is free,
    // unlike that of the members around it.
    auto flag = [&](bool on, const char* name) {
      if (on) appendString(flags.next(), name);
    };
    flag(c.isUpr(), "upr");
    flag(c.isCap(), "cap");
    flag(c.isPassword(), "password");
    flag(c.isReq(), "req");
    flag(c.isImm(), "imm");
    flag(c.isSkip(), "skip");
    flag(c.isAutoTab(), "autoTab");
    flag(c.isDefault(), "default");
    flag(c.prop(PROP::Right).toBool(), "right");
    flag(c.prop(PROP::Center).toBool(), "center");
    flag(c.isWizard(), "wizard");
    flag(c.prop(PROP::NoSheet).toBool(), "noSheet");
    flag(c.prop(PROP::Stretch).toBool(), "stretch");
    flag(c.prop(PROP::Centered).toBool(), "centered");
    flag(c.prop(PROP::Tiled).toBool(), "tiled");
  }
  appendFont(j.key("font"), c.effectiveFont());
  j.flag("hide", c.hidden());
  if (!c.icon().empty()) j.str("icon", c.icon());
  j.str("id", c.id());
  // These kinds send their whole list, from row 1 to the last, where a List sends only the rows on
  // screen.
  if (kind == CtlKind::DropList || kind == CtlKind::Combo || kind == CtlKind::DropCombo)
    appendRows(j.key("items"), c, 1, c.rowCount());
  j.str("kind", kindName(kind));
  if (kind == CtlKind::List) appendList(j.key("list"), c);
  if (text) j.num("maxChars", c.prop(PROP::MaxChars).toInt());
  if (!c.msg().empty()) j.str("msg", c.msg());
  // 0 stands for a control with no parent.
  j.num("parent", c.parent() ? c.parent()->feq() : 0);
  if (!c.picture().empty()) j.str("picture", c.picture());
  if (kind == CtlKind::Progress) j.num("progress", c.prop(PROP::Progress).toInt());
  if (kind == CtlKind::Progress || kind == CtlKind::Spin) appendRange(j.key("range"), c);
  j.flag("readOnly", c.isReadOnly());
  j.str("text", c.text());
  if (!c.tip().empty()) j.str("tip", c.tip());
  j.num("type", static_cast<int>(kind));
  // Goes through appendValue, so a numeric radio value stays a number and a text stays a text.
  if (kind == CtlKind::Radio) j.value("value", c.radioValue());
  j.flag("visible", c.visible());
}

std::string controlText(const Control& c) {
  std::string out;
  appendControl(out, c);
  return out;
}

// Parses the very text that appendRows writes, so the tree and text forms cannot drift apart.
json rows(const Control& list, int first, int count) {
  std::string text;
  appendRows(text, list, first, count);
  return json::parse(text);
}

json control(const Control& c) { return json::parse(controlText(c)); }

// Writes the window with all its controls. `each`, when given, sees a control's finished text
// before it is added and may change it; whatever it leaves there goes into the array and must
// still be one JSON value.
std::string windowText(const Window& w, const std::function<void(const Control&, std::string&)>& each) {
  std::string out;
  {
    // The block ends j before the return: its destructor adds the closing brace, which could come
    // too late for the returned string otherwise.
    Obj j(out);
    appendWindowProps(j, w, [&](Obj& o) {
      {
        Arr controls(o.key("controls"));
        std::string text;
        for (const Control* c : w.controls()) {
          // One buffer serves the controls in turn, so it must be emptied or the next text would
          // start with the previous one.
          text.clear();
          appendControl(text, *c);
          if (each) each(*c, text);
          controls.next() += text;
        }
      }
      // Must stay outside the block above, where the end of Arr closes the "controls" array.
      o.num("focus", w.focus());
    });
  }
  return out;
}

json window(const Window& w) { return json::parse(windowText(w)); }

// Boils a list of changes down to what the front end must redraw. A control is written once, from
// its present state, however many changes name it. Control texts are returned apart from `rest`,
// which holds the other members without the enclosing braces, so a caller can treat each control
// separately.
ChangedControls changedControls(const Window& w, const std::vector<Change>& list, bool allLists) {
  ChangedControls out;
  // Numbers of the controls already written; each path below that adds one asks this set first.
  std::set<int> done;
  bool windowChanged = false, focusChanged = false;
  const auto add = [&](const Control& c) { out.controls.emplace_back(c.feq(), controlText(c)); };
  for (const Change& c : list) {
    switch (c.what) {
      case Change::What::Window: windowChanged = true; break;
      case Change::What::Focus: focusChanged = true; break;
      case Change::What::Destroyed: out.destroyed.push_back(c.feq); break;
      default:
        // A control destroyed since its change was noted is not found and is skipped here; its
        // Destroyed entry reports it.
        if (const Control* ctl = w.find(c.feq)) {
          if (done.insert(c.feq).second) add(*ctl);
          // A container's children change with it (shown, hidden, enabled), even when the
          // container itself already went for another of its changes (a new caption first).
          if (c.prop == PROP::Hide || c.prop == PROP::Disable || c.what == Change::What::Choice) {
            for (const Control* other : w.controls()) {
              // Climbs the whole parent chain, so deeper levels count too: when sheet 5 is hidden,
              // entry 7 in tab 6 is reached through 7, 6, 5.
              for (const Control* p = other->parent(); p; p = p->parent()) {
                if (p == ctl && done.insert(other->feq()).second) add(*other);
              }
            }
          }
        }
        break;
    }
  }
  if (allLists) {
    // A list's rows live in its queue, which changes without telling the window.
    for (const Control* c : w.controls()) {
      // Hidden lists are left out, and one already written for a change is not written twice.
      if ((c->kind() == CtlKind::List) && c->visible() && done.insert(c->feq()).second) add(*c);
    }
  }
  // Members by name: "controls" (the caller's), "destroyed", "focus", "window".
  const auto member = [&](std::string_view name) -> std::string& {
    // Starts a member in `rest`, with a comma when something is there already, and returns the
    // buffer for its value. Nothing checks the order here, so the calls below must stay sorted by
    // name.
    if (!out.rest.empty()) out.rest += ',';
    out.rest += '"';
    out.rest += name;
    out.rest += "\":";
    return out.rest;
  };
  if (!out.destroyed.empty()) {
    Arr a(member("destroyed"));
    for (int feq : out.destroyed) appendInt(a.next(), feq);
  }
  // Sends the focus as it stands now, not as it was at each change.
  if (focusChanged) appendInt(member("focus"), w.focus());
  if (windowChanged) {
    Obj j(member("window"));
    // The empty callback keeps "controls" and "focus" out of "window"; they travel as members of
    // their own.
    appendWindowProps(j, w, {});
  }
  return out;
}

json changes(const Window& w, const std::vector<Change>& list, bool allLists) {
  const ChangedControls changed = changedControls(w, list, allLists);
  // `rest` has no braces of its own; when it is empty this parses "{}", an object without members.
  json j = json::parse("{" + changed.rest + "}");
  // "controls" is missing, not an empty array, when no control changed.
  if (!changed.controls.empty()) {
    json controls = json::array();
    for (const auto& [feq, text] : changed.controls) controls.push_back(json::parse(text));
    j["controls"] = std::move(controls);
  }
  return j;
}

// The box's answers are not sent: the front end deals in button numbers from 1, "default"
// included, and ask() translates the number chosen.
json message(const MessageRequest& box) {
  return {{"text", box.text},
          {"lines", box.lines()},
          {"caption", box.caption},
          {"icon", box.icon},
          {"buttons", box.buttons},
          {"default", box.defaultButton},
          {"escapeLeaves", box.escapeLeaves}};
}

json popup(const PopupRequest& menu) {
  json items = json::array();
  // Separators go along as items with number 0 and no text, so the menu keeps its layout.
  for (const auto& it : menu.items) {
    items.push_back(
        {{"text", it.text}, {"number", it.number}, {"greyed", it.greyed}, {"checked", it.checked}, {"icon", it.icon}});
  }
  return {{"items", items}};
}

json fileDialog(const FileRequest& r) {
  json filters = json::array();
  for (const auto& [d, p] : r.filters()) filters.push_back({{"description", d}, {"patterns", p}});
  return {{"title", r.title},
          {"current", r.current},
          {"filters", filters},
          {"save", r.save()},
          {"folder", r.folder()},
          {"multi", r.multi()}};
}

// Reads a user action from the front end's JSON. An unusable message becomes a Kind::None action
// instead of an error, while a number that is missing or of the wrong type simply counts as 0.
UserAction action(const json& j, const Window& w) {
  UserAction a;
  if (!j.is_object() || !j.contains("action") || !j["action"].is_string()) return a;
  const std::string name = j["action"].get<std::string>();
  using K = UserAction::Kind;
  bool known = false;
  // Relies on None being the first kind and Restore the last, with no gaps: a kind added after
  // Restore would not be recognised.
  for (int k = static_cast<int>(K::None); k <= static_cast<int>(K::Restore); ++k) {
    if (actionName(static_cast<K>(k)) == name) {
      a.kind = static_cast<K>(k);
      known = true;
    }
  }
  if (!known) return UserAction{};
  // A control may be named by number or by id. A missing key gives 0, which stands for no
  // particular control, and one that cannot be found gives -1.
  auto feqOf = [&](const char* key) -> int {
    if (!j.contains(key)) return 0;
    const json& v = j[key];
    if (v.is_number_integer()) return w.find(v.get<int>()) ? v.get<int>() : -1;
    if (v.is_string()) {
      const Control* c = w.find(v.get<std::string>());
      return c ? c->feq() : -1;
    }
    return -1;
  };
  auto intOf = [&](const char* key) -> int {
    return j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : 0;
  };
  a.feq = feqOf("control");
  a.target = feqOf("target");
  // An action naming an unknown control is dropped whole; with 0 in its place it would land on the
  // focused control or the window.
  if (a.feq < 0 || a.target < 0) return UserAction{};
  // Key code and modifiers may come apart or already joined; or-ing them gives the same result.
  a.key = intOf("key") | intOf("modifiers");
  // Typed text without a "key" is completed by Tab, the same default as UserAction::type. A "key"
  // that is present is kept, even when it is 0.
  if (a.kind == K::Type && !j.contains("key")) a.key = KEY::Tab;
  a.row = intOf("row");
  a.column = intOf("column");
  a.x = intOf("x");
  a.y = intOf("y");
  a.width = intOf("width");
  a.height = intOf("height");
  if (j.contains("text") && j["text"].is_string()) a.text = j["text"].get<std::string>();
  if (j.contains("files") && j["files"].is_array()) {
    for (const auto& f : j["files"]) {
      // Entries that are not strings are skipped and the rest kept.
      if (f.is_string()) a.files.push_back(f.get<std::string>());
    }
  }
  return a;
}

// True means the message was a caret report and is dealt with, not that it was well formed: a
// broken one is dropped and still answers true. False leaves the message to the caller.
bool caretReport(const json& j, const Window& w) {
  if (!j.is_object() || !j.contains("action") || j["action"] != "caret") return false;
  const json* control = j.contains("control") ? &j["control"] : nullptr;
  const json* caret = j.contains("caret") ? &j["caret"] : nullptr;
  if (!control || !control->is_number_integer() || !caret || !caret->is_array() || caret->size() != 2) return true;
  const json& start = (*caret)[0];
  const json& end = (*caret)[1];
  if (!start.is_number_integer() || !end.is_number_integer()) return true;
  // Fits an int, so the cast after clamping loses nothing.
  static constexpr long long kMost = 1 << 30;
  // Clamped while still a long long, before narrowing: 5000000000 becomes 1073741824 instead of
  // wrapping round. A start of 0 is raised to 1, while an end may be 0.
  const auto clamp = [](const json& v, long long lo) { return static_cast<int>(std::clamp(v.get<long long>(), lo, kMost)); };
  reportCaret(w, control->get<int>(), clamp(start, 1), clamp(end, 0));
  return true;
}

}  // namespace crv::ui::wire
