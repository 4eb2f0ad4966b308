#pragma once
// The window model as JSON, for the web front end: a whole window when it opens, what
// changed after each action, pages of list rows, dialogs; and the user's actions read back.
//
// Colours are the model's numbers (0xBBGGRR, -1 default, negative: system colour index in
// the low byte). Positions are dialog units. Password entries never carry their contents.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/driver.h"
#include "platform/ui/window.h"

namespace crv::ui::wire {

// The window and every control (lists with their visible page of rows).
nlohmann::json window(const Window& w);
nlohmann::json control(const Control& c);
// The same as compact text (members by name, text that is not UTF-8 replaced), written
// without building the tree: what the web driver sends. `each` sees every control's text
// before it goes into the window's, and may add to it.
std::string windowText(const Window& w, const std::function<void(const Control&, std::string&)>& each = {});
std::string controlText(const Control& c);
void appendControl(std::string& out, const Control& c);
// Rows first .. first+count-1 of a list or drop list, as shown: [{"row":n,"cells":[{"text",
// "icon","colors":[fg,bg,selFg,selBg],"style"}…]}…].
nlohmann::json rows(const Control& list, int first, int count);
// What changed: {"window":{…} when a window property changed, "controls":[control(c)…] for
// each control changed or created (a container with its controls), "destroyed":[feq…],
// "focus":feq}. With allLists every visible list is included too, since a list's rows
// change in its queue without the window hearing of it.
nlohmann::json changes(const Window& w, const std::vector<Change>& changes, bool allLists = false);
// The same with each control's text apart, in order, for a sender that tells each from what
// the browser already has.
struct ChangedControls {
  std::vector<std::pair<int, std::string>> controls;  // feq, controlText
  std::vector<int> destroyed;
  std::string rest;  // the other members of changes() as text, without the braces; "" if none
};
ChangedControls changedControls(const Window& w, const std::vector<Change>& changes, bool allLists = false);
nlohmann::json message(const MessageRequest& box);
nlohmann::json popup(const PopupRequest& menu);
nlohmann::json fileDialog(const FileRequest& request);

// An action sent by the front end: {"action":"type","control":"?Locator" or 12,"text":"…",
// "key":9,"row":3,"column":2,"modifiers":512,"target":…,"files":[…],"x","y","width",
// "height"}. Controls named by id are resolved in w; anything unreadable is Kind::None.
UserAction action(const nlohmann::json& j, const Window& w);

// The front end's word of where the user left the caret in a field of w:
// {"action":"caret","control":12,"caret":[selStart,selEnd]} (positions as reportCaret takes
// them, platform/ui/caret.h). It is stored; the window sees no action. True when j is such a
// report, also one naming no field of w (nothing is stored then).
bool caretReport(const nlohmann::json& j, const Window& w);

}  // namespace crv::ui::wire
