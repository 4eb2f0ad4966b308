#pragma once
// Message boxes and the standard dialogs, answered by the thread's driver.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/str.h"
#include "platform/ui/constants.h"
#include "platform/ui/driver.h"

namespace crv::ui {

// A message box; "|" breaks the text into lines. With a standard set of buttons
// (BUTTON::Yes + BUTTON::No) it answers the BUTTON value chosen, and `defaultButton` is a
// BUTTON value; 0 means the first button.
int MESSAGE(std::string_view text, std::string_view caption = {}, std::string_view icon = ICON::None,
            int buttons = BUTTON::OK, int defaultButton = 0);
// With buttons of its own ("&Yes|&No|&All|Non&e") it answers the number of the button
// chosen, from 1; `defaultButton` is such a number.
int MESSAGE(std::string_view text, std::string_view caption, std::string_view icon, std::string_view buttons,
            int defaultButton = 0);
inline int MESSAGE(std::string_view text, std::string_view caption, std::string_view icon, const char* buttons,
                   int defaultButton = 0) {
  return MESSAGE(text, caption, icon, std::string_view(buttons), defaultButton);
}
// The same box, which Escape leaves without a choice: it then answers 0.
//   MESSAGE("Print on …?", "Select Print Type", ICON::Question, "&Form|&Preview", 0, EscapeLeaves)
inline constexpr struct EscapeLeavesTag {
} EscapeLeaves;
int MESSAGE(std::string_view text, std::string_view caption, std::string_view icon, std::string_view buttons,
            int defaultButton, EscapeLeavesTag);

// A popup menu at the mouse: "Copy|Cut|-|~Paste"; "[~print.ico]&Print" gives an item an
// icon. Answers the item number (separators not counted), 0 when none was chosen.
int POPUP(std::string_view menu);

void BEEP(int sound = SOUND::Default);

// A file dialog. `file` holds the start (a file or folder) and receives the choice: one
// path, a folder (FILEDLG::Directory), or "folder|name|name" (FILEDLG::Multi). False when
// cancelled; `file` is then unchanged.
bool FILEDIALOG(std::string_view title, std::string& file, std::string_view filter = {}, int flags = 0);
template <std::size_t N>
bool FILEDIALOG(std::string_view title, Str<N>& file, std::string_view filter = {}, int flags = 0) {
  std::string f = file.clip();
  if (!FILEDIALOG(title, f, filter, flags)) return false;
  file = f;
  return true;
}

bool COLORDIALOG(std::string_view title, Color& color);
template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, Color>)
bool COLORDIALOG(std::string_view title, I& color) {
  Color c = static_cast<Color>(color);
  if (!COLORDIALOG(title, c)) return false;
  color = static_cast<I>(c);
  return true;
}

bool FONTDIALOG(std::string_view title, FontChoice& font);
template <std::size_t N, class Sz, class Cl, class St>
bool FONTDIALOG(std::string_view title, Str<N>& name, Sz& size, Cl& color, St& style) {
  FontChoice f{name.clip(), static_cast<int>(size), static_cast<Color>(color), static_cast<int>(style), 0};
  if (!FONTDIALOG(title, f)) return false;
  name = f.name;
  size = static_cast<Sz>(f.size);
  color = static_cast<Cl>(f.color);
  style = static_cast<St>(f.style);
  return true;
}

// Chooses the printer that reports print to (printerName()); false when cancelled.
bool PRINTERDIALOG(std::string_view title = {});
std::string printerName();
// The printer choice "this browser": the pages go to the user's browser as a PDF, for its
// own print dialog. Never a name a print queue can have.
inline constexpr std::string_view kBrowserPrinter = "(this browser)";
void setPrinterName(std::string_view name);

// Ends the program: the driver is told, then crv::ui::Halted unwinds the thread.
[[noreturn]] void HALT(int code = 0, std::string_view text = {});

}  // namespace crv::ui
