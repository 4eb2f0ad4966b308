#pragma once
// The entry wizard of a form whose sheet has several tabs (the customer form; invoices,
// orders and contacts later): with the "Wizard" box ticked the sheet shows one tab at a time,
// in order, with a title over it, "< Back" and "Next >>" to move and "Finish" for OK; tabs
// the user may not see are stepped over. The box's state is the user's, kept in the suite
// setup file under the form's own key (on unless "0").
//
// The form names its controls as the customer form does: the sheet "?CurrentTab", its tabs
// "?Tab:1" … in step order, the box "?ENTRYWIZARD" (on Wizard.On), the title "?TABTITLE" (on
// Wizard.Title), "?Back", "?Next", "?OK", and the controls shown only in a wizard:
//
//   EntryWizard Wizard{"ARCustomerEntryWizard", {"&General Information", "&Miscellaneous", …}};
//   w.string("?TABTITLE", Wizard.Title, "@s30");  w.check("?ENTRYWIZARD", "Wizard", Wizard.On);
//   Wizard.Opened(W, ThisWindow);        // in Opened/Ask: the stored choice, shown
//   ?ENTRYWIZARD accepted → Wizard.Switch();   ?Next → Wizard.Next();   ?Back → Wizard.Back();
//   a check of OK refused a field of tab 2 → Wizard.Refused(2);
//   Wizard.Closing();                    // in Kill, while the window is open: the choice kept
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/runtime/value.h"

namespace crv::abc {
class WindowManager;
}
namespace crv::ui {
class Window;
}

namespace crv::ar {

class EntryWizard {
 public:
  // `setting`: the key in the suite setup file; `steps`: the tabs' captions in step order.
  EntryWizard(std::string setting, const std::vector<std::string_view>& steps);

  Byte On = 0;     // the "Wizard" box
  Str<30> Title;   // the current step's caption, '&' dropped (blank when not a wizard)
  int Step = 1;    // the step shown while a wizard
  // Shown only while a wizard, besides the title, "?Back" and "?Next".
  std::vector<std::string> wizardOnly = {"?TitlePanel", "?RequiredLegend", "?RequiredMark"};
  // The form's own after the wizard was switched or moved (a drop target that follows the tab).
  std::function<void()> moved;

  int Steps() const { return static_cast<int>(titles_.size()); }
  // The tab on view: the wizard's step, or the sheet's choice.
  int Current() const;
  // The step's tab is hidden (the user may not see it).
  bool Hidden(int step) const;

  // As the window opens: the stored choice, ticked and shown.
  void Opened(ui::Window& w, abc::WindowManager& window);
  // As the window closes (still open): the box's state kept for the next time.
  void Closing();
  // The box was accepted: the sheet becomes a wizard (at its first step) or tabs again.
  void Switch();
  void Next();
  void Back();
  // A check on OK refused a field on this step: a wizard shows it (or the nearest step
  // before it the user may see).
  void Refused(int step);

 private:
  void set(bool on);
  void show();

  std::string setting_;
  std::vector<std::string> titles_;
  ui::Window* w_ = nullptr;
  abc::WindowManager* window_ = nullptr;
};

}  // namespace crv::ar
