/*
 * Passes a list control to the send-to window in a message block, and offers that through a
 * one-item popup menu.
 */
#include "pos/sendlist.h"

#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/ui/dialogs.h"

namespace crv::pos {

void sendListContents(ui::Window& w, std::string_view list, const std::string& title) {
  SendToBlock block;
  block.Kind = 2;
  // A pointer, not a copy: the list must outlive the block's use.
  block.List = &w[list];
  block.Title = title;
  block.Module = ds_GetHModule();
  SendTo_Window(w[list], SendToMessage, block);
}

// The "~" prefix dims the item, so an empty list cannot yield 1, the first item's number.
bool sendToChosen(bool hasRows) { return ui::POPUP(hasRows ? "SendTo" : "~SendTo") == 1; }

}  // namespace crv::pos
