#pragma once
// "Send List Contents To..." of the register's lists: the rows a list shows, its column
// format and a title go to the send-to window; and the list's right-click menu that offers it.
#include <string>
#include <string_view>

#include "platform/ui/ui.h"

namespace crv::pos {

// Sends what the list `list` of `w` shows, under `title` (the caller sends only a list
// with rows).
void sendListContents(ui::Window& w, std::string_view list, const std::string& title);
// The list's right-click menu, a "SendTo" item (dimmed while the list has no rows); true
// when the user chose it.
bool sendToChosen(bool hasRows);

}  // namespace crv::pos
