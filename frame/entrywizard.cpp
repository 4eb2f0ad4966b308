/*
 * Runs a tabbed form either as a step-by-step wizard or as plain tabs. Opened stores the window
 * pointers that set and show use unchecked, so it must come before Switch, Next or Back. set
 * starts either mode at the first tab, while Next and Back pick a visible step and leave the
 * display to show. The moved callback runs last, once the new state is in place.
 */
#include "frame/entrywizard.h"

#include <algorithm>
#include <utility>

#include "platform/abc/window.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {
constexpr const char* kSheet = "?CurrentTab";
std::string tabOf(int step) { return "?Tab:" + std::to_string(step); }
}  // namespace

EntryWizard::EntryWizard(std::string setting, const std::vector<std::string_view>& steps)
    : setting_(std::move(setting)) {
  for (std::string_view s : steps) {
    std::string t(s);
    t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
    titles_.push_back(std::move(t));
  }
}

int EntryWizard::Current() const {
  if (On) return Step;
  const ui::Control* s = w_ ? w_->find(kSheet) : nullptr;
  return s ? s->choice() : 0;
}

bool EntryWizard::Hidden(int step) const {
  // A step without a tab counts as hidden, so Next and Back pass over it.
  const ui::Control* t = w_ ? w_->find(tabOf(step)) : nullptr;
  return !t || t->hidden();
}

void EntryWizard::Opened(ui::Window& w, abc::WindowManager& window) {
  w_ = &w;
  window_ = &window;
  On = GETINI(SuiteSection, setting_, "1", suiteSetupFile()) == "0" ? 0 : 1;
  w.display("?ENTRYWIZARD");
  set(On != 0);
}

void EntryWizard::Closing() {
  if (!w_ || !w_->isOpen()) return;
  w_->update("?ENTRYWIZARD");
  PUTINI(SuiteSection, setting_, On ? "1" : "0", suiteSetupFile());
}

void EntryWizard::Switch() { set(On != 0); }

void EntryWizard::set(bool on) {
  ui::Window& w = *w_;
  w[kSheet].setProp(ui::PROP::Choice, 1);
  w[kSheet].wizard(on);
  for (const char* id : {"?TABTITLE", "?Back", "?Next"}) w[id].hide(!on);
  for (const std::string& id : wizardOnly) w[id].hide(!on);
  w["?OK"].text(on ? "&Finish" : "&OK");
  Step = 1;
  if (on) {
    Title = titles_.empty() ? std::string() : titles_.front();
    w["?Back"].disable();
    w["?Next"].enable();
  } else {
    Title = "";
  }
  w.display("?TABTITLE");
  if (moved) moved();
}

void EntryWizard::Next() {
  for (int s = Step + 1; s <= Steps(); ++s) {
    if (!Hidden(s)) {
      Step = s;
      show();
      return;
    }
    // Reached only when the last step is hidden too: on step 3 of 5 with 4 and 5 hidden, Step
    // stays 3 and the button is disabled.
    if (s == Steps()) (*w_)["?Next"].disable();
  }
}

void EntryWizard::Back() {
  for (int s = Step - 1; s >= 1; --s) {
    if (!Hidden(s)) {
      Step = s;
      show();
      return;
    }
    if (s == 1) (*w_)["?Back"].disable();
  }
}

void EntryWizard::Refused(int step) {
  if (!On) return;
  // Back searches below Step, so starting one past the refused step makes it try that step first;
  // if 4 is hidden, it goes on to 3.
  Step = step + 1;
  Back();
}

void EntryWizard::show() {
  ui::Window& w = *w_;
  Title = titles_[static_cast<std::size_t>(Step - 1)];
  w["?Back"].disable(Step == 1);
  w["?Next"].disable(Step == Steps());
  w[kSheet].setProp(ui::PROP::Choice, Step);
  window_->Reset(false);
  if (moved) moved();
}

}  // namespace crv::ar
