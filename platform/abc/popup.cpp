/*
 * Builds a menu as a list of items, writes it as the bar-separated text POPUP takes, and turns the
 * number POPUP answers back into an item's name. Items are looked up by name, so addOne makes each
 * new name unique, and separators stay nameless. The order of items_ matters: MenuText writes the
 * entries in it and Ask counts through it again. Pointers from find() hold only until items are
 * added or removed.
 */
#include "platform/abc/popup.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/dialogs.h"

namespace crv::abc {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed because toupper is undefined for negative char values.
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Empty parts are kept: "a||b" gives three, and an empty text gives one. The parts view into `s`.
std::vector<std::string_view> splitBar(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = s.find('|', from);
    out.push_back(s.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
    if (bar == std::string_view::npos) return out;
    from = bar + 1;
  }
}

// "~&Move All\tDrag" → "MoveAll": letters and digits of the label before any tab.
std::string nameOf(std::string_view text) {
  text = text.substr(0, text.find('\t'));
  std::string out;
  for (char ch : text) {
    // Bytes above 0x7F are kept, so letters in UTF-8 stay whole.
    if (std::isalnum(static_cast<unsigned char>(ch)) || (static_cast<unsigned char>(ch) & 0x80)) out += ch;
  }
  // A label of punctuation alone still needs a name; a second one becomes "Item2".
  return out.empty() ? std::string("Item") : out;
}

}  // namespace

void PopupClass::Init() { items_.clear(); }

void PopupClass::Kill() { items_.clear(); }

PopupClass::Item* PopupClass::find(std::string_view name) {
  for (Item& it : items_) {
    if (!it.separator && sameName(it.name, name)) return &it;
  }
  return nullptr;
}

const PopupClass::Item* PopupClass::find(std::string_view name) const {
  return const_cast<PopupClass*>(this)->find(name);
}

std::string PopupClass::uniqueName(std::string_view base) const {
  std::string name(base);
  for (int n = 2; find(name); ++n) name = std::string(base) + std::to_string(n);
  return name;
}

std::string PopupClass::addOne(std::string_view text, std::string_view name) {
  Item it;
  // Only a text of exactly "-" separates. It answers an empty name, so AddItem("Copy|-") does too.
  if (text == "-") {
    it.separator = true;
    items_.push_back(it);
    return {};
  }
  // The marks come off before the text and name are stored; MenuText puts one back while the item
  // is disabled.
  while (!text.empty() && text.front() == '~') {
    it.enabled = false;
    text.remove_prefix(1);
  }
  it.text = text;
  it.name = uniqueName(name.empty() ? nameOf(text) : name);
  items_.push_back(it);
  return items_.back().name;
}

std::string PopupClass::AddItem(std::string_view text) {
  std::string last;
  for (std::string_view part : splitBar(text)) last = addOne(part, {});
  return last;
}

std::string PopupClass::AddItem(std::string_view text, std::string_view name) {
  // One item: a "|" in the text would make two entries of the menu.
  std::string one(text);
  std::replace(one.begin(), one.end(), '|', ' ');
  return addOne(one, name);
}

std::string PopupClass::AddItemEvent(std::string_view name, int event, ui::Target control) {
  Item* it = find(name);
  if (!it) {
    addOne(name, name);
    // Taken after addOne, which may move the items when the list grows.
    it = &items_.back();
  }
  // Replaces an earlier event and control, so the last call for a name wins.
  it->event = event;
  it->feq = control.feq;
  it->id = std::string(control.id);
  return it->name;
}

std::string PopupClass::AddItemMimic(std::string_view name, ui::Target button, std::string_view text) {
  // `text` counts only for a new item; an existing one keeps its label.
  if (!find(name)) AddItem(text.empty() ? name : text, name);
  return AddItemEvent(name, ui::EVENT::Accepted, button);
}

void PopupClass::SetItemEnable(std::string_view name, bool enabled) {
  if (Item* it = find(name)) it->enabled = enabled;
}

bool PopupClass::GetItemEnabled(std::string_view name) const {
  const Item* it = find(name);
  return it && it->enabled;
}

void PopupClass::SetItemCheck(std::string_view name, bool checked) {
  if (Item* it = find(name)) it->checked = checked;
}

void PopupClass::SetText(std::string_view name, std::string_view text) {
  if (Item* it = find(name)) {
    // The name stays as it was, so callers still find the item under it.
    it->text = text;
    std::replace(it->text.begin(), it->text.end(), '|', ' ');
  }
}

void PopupClass::DeleteItem(std::string_view name) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const Item& it) { return !it.separator && sameName(it.name, name); }),
               items_.end());
}

bool PopupClass::ItemExists(std::string_view name) const { return find(name) != nullptr; }

std::string PopupClass::MenuText() const {
  std::string menu;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i) menu += '|';
    const Item& it = items_[i];
    if (it.separator) {
      menu += '-';
      continue;
    }
    // A disabled, checked "Show" becomes "~+Show".
    if (!it.enabled) menu += '~';
    if (it.checked) menu += '+';
    menu += it.text;
  }
  return menu;
}

std::string PopupClass::Ask() {
  if (items_.empty()) return {};
  const int chosen = ui::POPUP(MenuText());
  if (chosen <= 0) return {};
  int number = 0;
  for (const Item& it : items_) {
    // Separators take no number: in "Cut|-|Paste" the answer 2 is "Paste".
    if (it.separator) continue;
    if (++number != chosen) continue;
    // A disabled item counts as no choice, and its event isn't posted.
    if (!it.enabled) return {};
    if (it.event) {
      // A field number goes before the id, which is used only when the number is 0.
      if (it.feq) {
        ui::POST(it.event, it.feq);
      } else {
        ui::POST(it.event, ui::Target(std::string_view(it.id)));
      }
    }
    return it.name;
  }
  return {};
}

}  // namespace crv::abc
