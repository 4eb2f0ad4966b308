// Message boxes and standard dialogs: built into requests and answered by the driver.
#include "platform/ui/dialogs.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/ui/internal.h"

namespace crv::ui {

namespace {

// Turns the arguments of the dialog calls into request structs, hands them to the thread's driver
// and maps the answer back to what the caller expects. Bar-separated texts go through splitBar,
// which keeps empty parts: "a||b" gives three parts and an empty text gives one empty part. The
// MESSAGE overloads meet in ask(), while the other dialogs call the driver themselves; a call that
// waits for the user runs checkNothingHeld first. A caller's variable is written only once an
// answer has come, so cancelling leaves it as it was. The printer name is one string shared by the
// threads, behind a mutex.
std::vector<std::string> splitBar(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto end = s.find('|', start);
    out.emplace_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

int ask(const MessageRequest& box) {
  // Must come before the driver call, which waits for a person. The lambda builds its text only
  // when something is held.
  checkNothingHeld([&] { return "message box \"" + box.text + "\""; });
  const int n = static_cast<int>(box.buttons.size());
  const int chosen = driver().message(box);
  // Without escapeLeaves a 0 is no answer of its own: it falls through as out of range and becomes
  // the default button.
  if (chosen == 0 && box.escapeLeaves) return 0;
  // A driver answering out of range gets the default: never a button the box did not offer.
  const int index = (chosen >= 1 && chosen <= n) ? chosen : box.defaultButton;
  // answers runs parallel to buttons, and index counts from 1: in a Yes/No box a chosen 2 reads
  // answers[1], BUTTON::No.
  return box.answers[static_cast<std::size_t>(index - 1)];
}

// "[name.ico]" at the front of a popup item: only an image file's name counts, so an item
// whose text itself starts with a bracket keeps it.
bool isIconName(std::string_view part, std::size_t end) {
  // end is the position of the "]", so 1 means "[]", which holds no name.
  if (end == std::string_view::npos || end < 2) return false;
  std::string name(part.substr(1, end - 1));
  // tolower is undefined for negative values, hence the unsigned char. Only this copy is lowered;
  // the item keeps the icon name as written.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::string_view ext : {".ico", ".bmp", ".png", ".gif"}) {
    // The strict > asks for at least one character before the extension, so "[.ico]" stays text.
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

std::mutex& printerMutex() {
  static std::mutex m;
  return m;
}
// Hands out a bare reference: hold printerMutex() for as long as it is used.
std::string& printerStore() {
  static std::string p;
  return p;
}

}  // namespace

std::vector<std::string> MessageRequest::lines() const { return splitBar(text); }

PopupRequest PopupRequest::parse(std::string_view menu) {
  PopupRequest r;
  int number = 0;
  for (std::string part : splitBar(menu)) {
    Item it;
    if (part == "-") {
      // A separator keeps number 0 and does not advance the count: in "Copy|-|Paste" Paste is item
      // 2.
      r.items.push_back(it);
      continue;
    }
    // Marks are peeled off the front in whatever order they come, until a character is none:
    // "~+[cut.ico]Cu&t" ends greyed, checked, with icon "cut.ico" and text "Cu&t".
    for (bool more = true; more && !part.empty();) {
      if (part[0] == '~') {
        it.greyed = true;
        part.erase(0, 1);
      } else if (part[0] == '+') {
        it.checked = true;
        part.erase(0, 1);
      } else if (const std::size_t end = part.find(']'); part[0] == '[' && it.icon.empty() && isIconName(part, end)) {
        it.icon = part.substr(1, end - 1);
        // Removes the name and both brackets: in "[a.ico]X" end is 6, so 7 characters go and "X"
        // is left.
        part.erase(0, end + 1);
      } else {
        more = false;
      }
    }
    it.text = part;
    // An empty part is still an item and takes a number: in "Copy||Cut" Cut is 3.
    it.number = ++number;
    r.items.push_back(it);
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> FileRequest::filters() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (filter.empty()) return out;
  const auto parts = splitBar(filter);
  // A description without its patterns is dropped: "Text|*.txt|All" gives one pair.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

int MESSAGE(std::string_view text, std::string_view caption, std::string_view icon, int buttons, int defaultButton) {
  MessageRequest box;
  box.text = std::string(text);
  box.caption = std::string(caption);
  box.icon = std::string(icon);
  if (buttons == 0) buttons = BUTTON::OK;
  // The order of this list, not the bit values, sets the order of the buttons and so their
  // numbers.
  for (int b : {BUTTON::OK, BUTTON::Yes, BUTTON::No, BUTTON::Abort, BUTTON::Retry, BUTTON::Ignore, BUTTON::Cancel, BUTTON::Help}) {
    if (buttons & b) {
      box.buttons.emplace_back(BUTTON::label(b));
      box.answers.push_back(b);
      // Turns a BUTTON value into a position: for Yes + No with default No, answers holds two
      // entries here, so it becomes 2. A value not in the set leaves the first button.
      if (b == defaultButton) box.defaultButton = static_cast<int>(box.answers.size());
    }
  }
  return ask(box);
}

// A box of buttons of its own: each answers its number, from 1.
static MessageRequest customBox(std::string_view text, std::string_view caption, std::string_view icon,
                                std::string_view buttons, int defaultButton) {
  MessageRequest box;
  box.text = std::string(text);
  box.caption = std::string(caption);
  box.icon = std::string(icon);
  box.custom = true;
  // splitBar would make one button with a blank label out of an empty text.
  box.buttons = buttons.empty() ? std::vector<std::string>{"&OK"} : splitBar(buttons);
  for (std::size_t i = 0; i < box.buttons.size(); ++i) box.answers.push_back(static_cast<int>(i) + 1);
  if (defaultButton >= 1 && defaultButton <= static_cast<int>(box.buttons.size())) box.defaultButton = defaultButton;
  return box;
}

int MESSAGE(std::string_view text, std::string_view caption, std::string_view icon, std::string_view buttons,
            int defaultButton) {
  return ask(customBox(text, caption, icon, buttons, defaultButton));
}

int MESSAGE(std::string_view text, std::string_view caption, std::string_view icon, std::string_view buttons,
            int defaultButton, EscapeLeavesTag) {
  MessageRequest box = customBox(text, caption, icon, buttons, defaultButton);
  box.escapeLeaves = true;
  return ask(box);
}

int POPUP(std::string_view menu) {
  const PopupRequest req = PopupRequest::parse(menu);
  checkNothingHeld([&] { return "popup menu \"" + std::string(menu) + "\""; });
  const int chosen = driver().popup(req);
  for (const auto& it : req.items) {
    // Separators carry 0, so an answer of 0 must not match one. A greyed item counts as no choice.
    if (it.number == chosen && chosen != 0) return it.greyed ? 0 : chosen;
  }
  return 0;
}

void BEEP(int sound) { driver().beep(sound); }

bool FILEDIALOG(std::string_view title, std::string& file, std::string_view filter, int flags) {
  FileRequest req;
  req.title = std::string(title);
  req.current = file;
  req.filter = std::string(filter);
  req.flags = flags;
  checkNothingHeld([&] { return "file dialog \"" + req.title + "\""; });
  auto answer = driver().fileDialog(req);
  // An empty path is treated like a cancel, so file is never blanked by an answer.
  if (!answer || answer->empty()) return false;
  file = *answer;
  return true;
}

bool COLORDIALOG(std::string_view title, Color& color) {
  checkNothingHeld([&] { return "colour dialog \"" + std::string(title) + "\""; });
  auto answer = driver().colorDialog(title, color);
  if (!answer) return false;
  color = *answer;
  return true;
}

bool FONTDIALOG(std::string_view title, FontChoice& font) {
  checkNothingHeld([&] { return "font dialog \"" + std::string(title) + "\""; });
  auto answer = driver().fontDialog(title, font);
  if (!answer) return false;
  font = *answer;
  return true;
}

bool PRINTERDIALOG(std::string_view title) {
  checkNothingHeld([&] { return "printer dialog \"" + std::string(title) + "\""; });
  // printerName() returns a copy and has released the lock by the time the dialog opens, so other
  // threads can use the name while the user decides.
  auto answer = driver().printerDialog(title, printerName());
  if (!answer) return false;
  setPrinterName(*answer);
  return true;
}

std::string printerName() {
  std::lock_guard lock(printerMutex());
  return printerStore();
}

void setPrinterName(std::string_view name) {
  std::lock_guard lock(printerMutex());
  printerStore() = std::string(name);
}

void HALT(int code, std::string_view text) {
  // currentDriver() rather than driver(), which throws std::logic_error on a thread without one;
  // here Halted must be thrown either way.
  if (auto d = currentDriver()) d->halt(code, text);
  throw Halted{code, std::string(text)};
}

// wire::action() matches the front end's "action" against these names, so changing one changes the
// protocol.
std::string_view actionName(UserAction::Kind k) {
  using K = UserAction::Kind;
  switch (k) {
    case K::None: return "none";
    case K::Type: return "type";
    case K::Press: return "press";
    case K::Key: return "key";
    case K::PickRow: return "pickRow";
    case K::DoubleClick: return "doubleClick";
    case K::Scroll: return "scroll";
    case K::HeaderClick: return "headerClick";
    case K::Divider: return "divider";
    case K::ResizeColumn: return "resizeColumn";
    case K::Choose: return "choose";
    case K::Menu: return "menu";
    case K::Drag: return "drag";
    case K::DropFiles: return "dropFiles";
    case K::Timer: return "timer";
    case K::Close: return "close";
    case K::Resize: return "resize";
    case K::Move: return "move";
    case K::Maximize: return "maximize";
    case K::Iconize: return "iconize";
    case K::Restore: return "restore";
  }
  return "unknown";
}

}  // namespace crv::ui
