#pragma once
// "Send List Contents To..." of the order and quote lists: an icon button enabled only while
// the list has rows, the same item at the end of the list's right-click menu, and the send
// itself, which hands every row of the list (loaded whole first), its columns and the
// window's title to the send-to window.
//
//   ListSendTo SendTo{BRW1, QuickWindow, "?Browse:1"};
//   SendTo.layout(x, y);                      // when the window is laid out
//   onAccepted("?SendTo", [this] { p.SendTo.send(); });
//   SendTo.offer();                           // from the browse's Reset
//   SendTo.follow();                          // from the browse's TakePageLoaded
#include <string>
#include <string_view>

#include "platform/abc/browse.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/ui/ui.h"

namespace crv::ar {

class ListSendTo {
 public:
  ListSendTo(abc::BrowseClass& browse, ui::Window& window, std::string_view list)
      : browse_(browse), window_(window), list_(list) {}

  void layout(int x, int y) {
    window_.button("?SendTo", "").at(x, y, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
  }

  void send() {
    if (browse_.Records() == 0) return;
    if (!browse_.FileLoaded()) browse_.LoadAll();
    SendToBlock block;
    block.Kind = 2;
    block.List = &window_[list_];
    block.Title = window_.caption();
    block.Module = ds_GetHModule();
    block.Options = 0;
    SendTo_Window(window_[list_], SendToMessage, block);
  }

  // The list's own actions are on its menu once it first resets; the send follows them.
  void offer() {
    if (offered_ || !browse_.Owner().Win) return;
    offered_ = true;
    if (browse_.Popup.Items()) browse_.Popup.AddItem("-");
    browse_.Popup.AddItemMimic("SendTo", "?SendTo");
  }

  void follow() { window_["?SendTo"].disable(browse_.Records() == 0); }

 private:
  abc::BrowseClass& browse_;
  ui::Window& window_;
  std::string list_;
  bool offered_ = false;
};

}  // namespace crv::ar
