// JSON of the window model for the web front end.
#include "platform/ui/json.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace crv::ui::wire {

using nlohmann::json;

namespace {

json colorsOf(const CellColors& c) { return json::array({c.fg, c.bg, c.selFg, c.selBg}); }

json fontOf(const Font& f) {
  return {{"name", f.name}, {"size", f.size}, {"color", f.color}, {"style", f.style}, {"charset", f.charset}};
}

std::string_view alignName(Align a) {
  switch (a) {
    case Align::Left: return "left";
    case Align::Right: return "right";
    case Align::Center: return "center";
    case Align::Decimal: return "decimal";
  }
  return "left";
}

json valueOf(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return nullptr;
    case Value::Kind::Integer: return v.integer();
    case Value::Kind::Real: return v.real();
    default: return v.toString();
  }
}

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

json listOf(const Control& c) {
  json cols = json::array();
  for (int i = 1; i <= c.columnCount(); ++i) {
    const Column& col = c.column(i);
    cols.push_back({{"header", col.header},
                    {"width", col.width},
                    {"align", alignName(col.align)},
                    {"headerAlign", alignName(col.headerAlign)},
                    {"offset", col.offset},
                    {"resizable", col.resizable},
                    {"icon", col.icon},
                    {"group", col.group},
                    {"font", fontOf(col.font)},
                    {"groupHeader", c.groupHeader(col.group)}});
  }
  json l = {{"columns", cols},
            {"lineHeight", c.lineHeight()},
            {"visibleRows", c.visibleRows()},
            {"count", c.rowCount()},
            {"selected", c.selected()},
            {"top", c.topRow()},
            {"imm", c.isImm()},
            {"moreAbove", c.source() ? c.source()->moreAbove() : false},
            {"moreBelow", c.source() ? c.source()->moreBelow() : false},
            {"scroll", c.prop(PROP::VScrollPos).toInt()}};
  json styles = json::object();
  for (int n = 0; n <= 255; ++n) {
    if (const CellStyle* s = c.style(n)) {
      styles[std::to_string(n)] = {{"fontName", s->fontName}, {"fontSize", s->fontSize}, {"fontStyle", s->fontStyle}, {"colors", colorsOf(s->colors)}};
    }
  }
  l["styles"] = styles;
  l["rows"] = rows(c, c.topRow(), c.visibleRows());
  return l;
}

}  // namespace

json rows(const Control& list, int first, int count) {
  json out = json::array();
  const int n = list.rowCount();
  for (int r = std::max(1, first); r <= n && r < first + count; ++r) {
    const Row row = list.row(r);
    json cells = json::array();
    const int cols = list.columnCount() ? list.columnCount() : static_cast<int>(row.cells.size());
    for (int col = 1; col <= cols; ++col) {
      json cell = {{"text", list.cellText(row, col)}};
      int idx = col;
      if (list.columnCount() >= col && list.column(col).cell > 0) idx = list.column(col).cell;
      if (idx >= 1 && idx <= static_cast<int>(row.cells.size())) {
        const Cell& c = row.cells[static_cast<std::size_t>(idx - 1)];
        if (!c.icon.empty()) cell["icon"] = c.icon;
        if (!(c.colors == CellColors{})) cell["colors"] = colorsOf(c.colors);
        if (c.style) cell["style"] = c.style;
        if (!c.tip.empty()) cell["tip"] = c.tip;
      }
      cells.push_back(std::move(cell));
    }
    out.push_back({{"row", r}, {"cells", std::move(cells)}});
  }
  return out;
}

json control(const Control& c) {
  json j = {{"feq", c.feq()},
            {"id", c.id()},
            {"kind", kindName(c.kind())},
            {"type", static_cast<int>(c.kind())},
            {"parent", c.parent() ? c.parent()->feq() : 0},
            {"text", c.text()},
            {"at", json::array({c.x(), c.y(), c.width(), c.height()})},
            {"hide", c.hidden()},
            {"disable", c.disabled()},
            {"visible", c.visible()},
            {"enabled", c.enabled()},
            {"readOnly", c.isReadOnly()},
            {"font", fontOf(c.effectiveFont())},
            {"colors", colorsOf(c.colors())}};
  if (!c.tip().empty()) j["tip"] = c.tip();
  if (!c.msg().empty()) j["msg"] = c.msg();
  if (!c.icon().empty()) j["icon"] = c.icon();
  if (!c.picture().empty()) j["picture"] = c.picture();
  json flags = json::array();
  auto flag = [&](bool on, const char* name) {
    if (on) flags.push_back(name);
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
  j["flags"] = flags;
  if (holdsText(c.kind())) {
    // A password's characters never leave the server: the front end shows a blank field.
    // A string with no variable shows its own text, as the runtime draws it.
    if (c.kind() == CtlKind::String && !c.used())
      j["contents"] = c.prop(PROP::Text).toString();
    else
      j["contents"] = c.isPassword() ? std::string() : c.contents();
    j["maxChars"] = c.prop(PROP::MaxChars).toInt();
  }
  switch (c.kind()) {
    case CtlKind::Check:
    case CtlKind::Option:
    case CtlKind::Sheet:
      j["choice"] = c.choice();
      break;
    case CtlKind::Radio:
      j["value"] = valueOf(c.radioValue());
      break;
    case CtlKind::DropList:
    case CtlKind::Combo:
    case CtlKind::DropCombo:
      j["choice"] = c.choice();
      j["items"] = rows(c, 1, c.rowCount());
      break;
    case CtlKind::List:
      j["list"] = listOf(c);
      break;
    case CtlKind::Progress:
      j["range"] = json::array({valueOf(c.prop(PROP::RangeLow)), valueOf(c.prop(PROP::RangeHigh))});
      j["progress"] = c.prop(PROP::Progress).toInt();
      break;
    case CtlKind::Spin:
      j["range"] = json::array({valueOf(c.prop(PROP::RangeLow)), valueOf(c.prop(PROP::RangeHigh))});
      break;
    default:
      break;
  }
  if (!c.dragIds().empty()) j["dragIds"] = c.dragIds();
  if (!c.dropIds().empty()) j["dropIds"] = c.dropIds();
  return j;
}

namespace {
json windowProps(const Window& w) {
  json status = json::array();
  for (int i = 1; i <= w.statusSections(); ++i) {
    status.push_back({{"width", w.statusWidths()[static_cast<std::size_t>(i - 1)]}, {"text", w.statusText(i)}});
  }
  return {{"layout", w.layoutId()},
          {"caption", w.caption()},
          {"icon", w.icon()},
          {"at", json::array({w.x(), w.y(), w.width(), w.height()})},
          {"font", fontOf(w.font())},
          {"color", w.color()},
          {"modal", w.isModal()},
          {"mdi", w.isMdi()},
          {"resizable", w.isResizable()},
          {"maximized", w.isMaximized()},
          {"iconized", w.isIconized()},
          {"system", w.hasSystem()},
          {"centered", w.isCentered()},
          {"timer", w.timer()},
          {"cancel", w.cancelControl()},
          {"status", status},
          {"acceptsFiles", std::any_of(w.dropIds().begin(), w.dropIds().end(), [](const std::string& s) { return s == "~FILE" || s == "~file"; })}};
}
}  // namespace

json window(const Window& w) {
  json j = windowProps(w);
  json controls = json::array();
  for (const Control* c : w.controls()) controls.push_back(control(*c));
  j["controls"] = std::move(controls);
  j["focus"] = w.focus();
  return j;
}

json changes(const Window& w, const std::vector<Change>& list, bool allLists) {
  json j = json::object();
  std::set<int> done;
  json controls = json::array();
  json destroyed = json::array();
  bool windowChanged = false, focusChanged = false;
  for (const Change& c : list) {
    switch (c.what) {
      case Change::What::Window: windowChanged = true; break;
      case Change::What::Focus: focusChanged = true; break;
      case Change::What::Destroyed: destroyed.push_back(c.feq); break;
      default:
        if (done.insert(c.feq).second) {
          if (const Control* ctl = w.find(c.feq)) {
            controls.push_back(control(*ctl));
            // A container's children change with it (shown, hidden, enabled).
            if (c.prop == PROP::Hide || c.prop == PROP::Disable || c.what == Change::What::Choice) {
              for (const Control* other : w.controls()) {
                for (const Control* p = other->parent(); p; p = p->parent()) {
                  if (p == ctl && done.insert(other->feq()).second) controls.push_back(control(*other));
                }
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
      if ((c->kind() == CtlKind::List) && c->visible() && done.insert(c->feq()).second) controls.push_back(control(*c));
    }
  }
  if (windowChanged) j["window"] = windowProps(w);
  if (!controls.empty()) j["controls"] = std::move(controls);
  if (!destroyed.empty()) j["destroyed"] = std::move(destroyed);
  if (focusChanged) j["focus"] = w.focus();
  return j;
}

json message(const MessageRequest& box) {
  return {{"text", box.text},
          {"lines", box.lines()},
          {"caption", box.caption},
          {"icon", box.icon},
          {"buttons", box.buttons},
          {"default", box.defaultButton}};
}

json popup(const PopupRequest& menu) {
  json items = json::array();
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

UserAction action(const json& j, const Window& w) {
  UserAction a;
  if (!j.is_object() || !j.contains("action") || !j["action"].is_string()) return a;
  const std::string name = j["action"].get<std::string>();
  using K = UserAction::Kind;
  bool known = false;
  for (int k = static_cast<int>(K::None); k <= static_cast<int>(K::Restore); ++k) {
    if (actionName(static_cast<K>(k)) == name) {
      a.kind = static_cast<K>(k);
      known = true;
    }
  }
  if (!known) return UserAction{};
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
  if (a.feq < 0 || a.target < 0) return UserAction{};
  a.key = intOf("key") | intOf("modifiers");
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
      if (f.is_string()) a.files.push_back(f.get<std::string>());
    }
  }
  return a;
}

}  // namespace crv::ui::wire
