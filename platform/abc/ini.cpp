/*
 * Keeps settings in an INI file and uses it to remember where windows stood. The plain calls pass
 * section, key and the file name given to Init to the runtime's INI functions. The window forms
 * use the procedure's name as the section: Update writes position, size and maximized state, and
 * Fetch applies them again after checking each value. Init must come first, since the other calls
 * use its file name.
 */
#include "platform/abc/ini.h"

#include <charconv>

#include "platform/runtime/ini.h"
#include "platform/ui/window.h"

namespace crv::abc {

namespace {

// A whole number as stored; nullopt for anything else, so a hand-edited file cannot put a
// window somewhere absurd.
std::optional<int> wholeNumber(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string_view v = *s;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  int n = 0;
  // The number must use up the whole text: \" 120 \" gives 120 once trimmed, while \"12px\" stops
  // at the p and is refused, as are empty text and values too large for an int.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// Dialog units a window may sensibly take: larger is a corrupt or hostile value.
constexpr int kMaxExtent = 20000;

}  // namespace

// The two numbers are accepted and ignored.
void INIClass::Init(std::string_view fileName, int, int) { file_ = fileName; }

void INIClass::Kill() {}

std::string INIClass::Fetch(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  return GETINI(section, key, defaultValue, file_);
}

std::optional<std::string> INIClass::TryFetch(std::string_view section, std::string_view key) const {
  return readIniValue(section, key, file_);
}

// On false the variable is untouched, so a value the caller put there beforehand serves as the
// default.
bool INIClass::Fetch(std::string_view section, std::string_view key, BoundRef var) const {
  auto v = TryFetch(section, key);
  if (!v || !var) return false;
  var.write(Value(*v));
  return true;
}

bool INIClass::Update(std::string_view section, std::string_view key, std::string_view value) const {
  return PUTINI(section, key, value, file_);
}

bool INIClass::DeleteKey(std::string_view section, std::string_view key) const {
  return deleteIniKey(section, key, file_);
}

bool INIClass::DeleteSection(std::string_view section) const { return deleteIniSection(section, file_); }

void INIClass::Fetch(std::string_view procedure, ui::Window& w) const {
  const auto x = wholeNumber(TryFetch(procedure, "XPos"));
  const auto y = wholeNumber(TryFetch(procedure, "YPos"));
  // Both coordinates must pass or neither is used, so a damaged entry leaves the window at its own
  // position; 20000 is still accepted, 20001 is not.
  if (x && y && *x >= 0 && *y >= 0 && *x <= kMaxExtent && *y <= kMaxExtent) {
    w.setProp(ui::PROP::Xpos, Value(*x));
    w.setProp(ui::PROP::Ypos, Value(*y));
  }
  // A window of fixed size takes only the position; size and maximized state left in the file are
  // ignored.
  if (!w.isResizable()) return;
  const auto width = wholeNumber(TryFetch(procedure, "Width"));
  const auto height = wholeNumber(TryFetch(procedure, "Height"));
  const int minW = static_cast<int>(w.prop(ui::PROP::MinWidth).toInt());
  const int minH = static_cast<int>(w.prop(ui::PROP::MinHeight).toInt());
  // A size below the window's minimum is refused, not raised to it: with a minimum width of 200, a
  // stored 150 drops the stored height as well.
  if (width && height && *width > 0 && *height > 0 && *width >= minW && *height >= minH && *width <= kMaxExtent &&
      *height <= kMaxExtent) {
    w.setProp(ui::PROP::Width, Value(*width));
    w.setProp(ui::PROP::Height, Value(*height));
  }
  // A missing or unreadable entry leaves the state alone; 0 turns maximizing off and other numbers
  // turn it on.
  if (const auto max = wholeNumber(TryFetch(procedure, "Maximize"))) w.maximized(*max != 0);
}

// The key names must match those Fetch reads.
void INIClass::Update(std::string_view procedure, const ui::Window& w) const {
  Update(procedure, "XPos", w.x());
  Update(procedure, "YPos", w.y());
  if (w.isResizable()) {
    Update(procedure, "Width", w.width());
    Update(procedure, "Height", w.height());
    Update(procedure, "Maximize", w.isMaximized() ? 1 : 0);
  }
}

}  // namespace crv::abc
