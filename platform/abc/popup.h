#pragma once
// PopupClass: a right-click menu built item by item and shown through the UI's POPUP.
//
//   Popup.AddItem("&View Details|&Reconcile|-|~&Unreconcile");   // "-" separates, "~" greys
//   Popup.AddItemEvent("Reconcile", EVENT::Accepted, "?Reconcile"); // choosing it presses the button
//   if (Popup.Items()) Popup.AddItem("-");
//   Popup.AddItemMimic("SendTo", "?SendTo");                      // new item that presses a button
//   std::string chosen = Popup.Ask();                             // "Reconcile", or "" for none
//
// Items are named by their text without "&", "~", blanks, punctuation and the part after a
// tab ("Move All\tDrag+Shift+Drop" is "MoveAll"); a name already taken gets a number
// ("Copy2"). Names compare without regard to case.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace crv::abc {

class PopupClass {
 public:
  void Init();
  void Kill();

  // Adds one item per "|"-separated part; answers the name of the last one.
  std::string AddItem(std::string_view text);
  // Adds one item under a name of the caller's choice.
  std::string AddItem(std::string_view text, std::string_view name);
  // Choosing the item posts `event` to the control of the top window. An item of that name
  // is added (its name as its text) when there is none.
  std::string AddItemEvent(std::string_view name, int event, ui::Target control);
  // An item that presses a button: AddItemEvent with EVENT::Accepted.
  std::string AddItemMimic(std::string_view name, ui::Target button, std::string_view text = {});
  void SetItemEnable(std::string_view name, bool enabled);
  bool GetItemEnabled(std::string_view name) const;
  void SetItemCheck(std::string_view name, bool checked);
  void SetText(std::string_view name, std::string_view text);
  void DeleteItem(std::string_view name);
  bool ItemExists(std::string_view name) const;
  // Entries of the menu, separators included (0: the menu is empty).
  int Items() const { return static_cast<int>(items_.size()); }
  // The menu as POPUP shows it ("&View Details|-|~&Unreconcile").
  std::string MenuText() const;

  // Shows the menu; answers the name of the item chosen ("" when none was), after posting
  // its event when it has one.
  std::string Ask();

 private:
  struct Item {
    std::string name;
    std::string text;   // without the "~" mark
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    int event = 0;
    int feq = 0;
    std::string id;
  };
  Item* find(std::string_view name);
  const Item* find(std::string_view name) const;
  std::string uniqueName(std::string_view text) const;
  std::string addOne(std::string_view text, std::string_view name);

  std::vector<Item> items_;
};

}  // namespace crv::abc
