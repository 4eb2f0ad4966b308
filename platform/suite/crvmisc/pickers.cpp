/*
 * Lets the user choose a bar colour or a label stock, and passes the choice back through the same
 * global variable that brought the current value in. Each chooser works on local variables while
 * its window is open and writes the global after Run returns. Cancelling differs: the colour stays
 * as it was, while the label stock comes back blank. The last function only shows a message.
 */
#include "platform/suite/crvmisc/pickers.h"

#include <string>

#include "platform/abc/window.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/keepcall.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

using abc::Level;
using abc::WindowManager;

std::string colorName(Long color) {
  // The lowest byte is red, the next green, the third blue: 16744512 (hex FF8040) reads as red 64,
  // green 128, blue 255. Value 0, which would be black, counts as no bars.
  if (color < 1) return "No readability bars";
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return "Red " + std::to_string(r) + ", green " + std::to_string(g) + ", blue " + std::to_string(b);
}

struct Stock {
  const char* number;
  const char* text;
};
// The number is what the caller gets, the text what the user sees. The first entry is the default.
constexpr Stock kStocks[] = {
    {"5160", "5160  Address labels, 1 x 2 5/8 in, 30 per sheet"},
    {"5161", "5161  Address labels, 1 x 4 in, 20 per sheet"},
    {"5366", "5366  File folder labels, 2/3 x 3 7/16 in, 30 per sheet"},
    {"5385", "5385  Rotary cards, 2 1/6 x 4 in, 8 per sheet"},
};

}  // namespace

void READABILITYBARS() {
  KeepCallGlobals kept;
  Long color = 0;
  if (DECIMALVARIABLE.value() >= Decimal(1)) color = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
  Str<60> shown = colorName(color);

  ui::Window w("READABILITYBARS", "Readability Bars");
  w.at(0, 0, 190, 80).center();
  w.prompt("?Prompt1", "Bar color:").at(6, 8);
  w.box("?ColorBox").at(50, 6, 40, 12);
  w.string("?ColorName", shown, "@s60").at(96, 8, 90, 10);
  w.button("?ChooseColor", "&Color...").at(6, 30, 55, 14);
  w.button("?NoBars", "&No Bars").at(66, 30, 55, 14);
  w.button("?OK", "&OK").at(80, 58, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(134, 58, 50, 14);

  struct ThisWindow : WindowManager {
    ui::Window& win;
    // References to the caller's variables: Run changes them in place, and READABILITYBARS reads
    // the colour afterwards.
    Long& color;
    Str<60>& shown;
    ThisWindow(ui::Window& w, Long& c, Str<60>& s) : win(w), color(c), shown(s) {}
    void show() {
      // Call this after every change of color, so that the box and the text agree with it.
      shown = colorName(color);
      win["?ColorBox"].colors(ui::COLOR::None, color > 0 ? color : ui::COLOR::None);
      win.display("?ColorName");
    }
    Level Init() override {
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      OKControl = win.feq("?OK");
      CancelControl = win.feq("?Cancel");
      Open(win);
      show();
      return Level::Benign;
    }
    Level TakeAccepted() override {
      const int f = ui::ACCEPTED();
      if (f == win.feq("?ChooseColor")) {
        // The dialog starts at the current colour, or at white when there are no bars. If it is
        // cancelled, color keeps its value.
        Long chosen = color > 0 ? color : ui::COLOR::White;
        if (ui::COLORDIALOG("Readability Bar Color", chosen)) {
          color = chosen;
          show();
        }
        return Level::Notify;
      }
      if (f == win.feq("?NoBars")) {
        color = 0;
        show();
        return Level::Notify;
      }
      // OK and Cancel are left to the base class, which knows them through OKControl and
      // CancelControl.
      return WindowManager::TakeAccepted();
    }
  } thisWindow(w, color, shown);

  if (thisWindow.Run() == abc::req::Completed) DECIMALVARIABLE = Decimal(color > 0 ? color : 0);
}

void SELECTCHECKFORMAT() {
  KeepCallGlobals kept;
  const std::string given = FULLNAME.str();
  // "CL5161" splits into kind "CL" and stock "5161". The length checks let a shorter or empty
  // value through, with a blank stock.
  const std::string kind = given.substr(0, std::min<std::size_t>(2, given.size()));
  const std::string current(clipView(given.size() > 2 ? std::string_view(given).substr(2) : std::string_view()));

  std::string items;
  for (const Stock& s : kStocks) {
    if (!items.empty()) items += '|';
    // Each entry is the text, then "|#" and the number that stock takes when it is picked.
    items += std::string(s.text) + "|#" + s.number;
  }
  // Set before the search, so a blank or unknown stock starts the list at 5160.
  Str<10> stock = kStocks[0].number;
  for (const Stock& s : kStocks)
    if (current == s.number) stock = s.number;

  ui::Window w("SELECTCHECKFORMAT", kind == "OL" ? "Select Contact Label Format" : "Select Label Format");
  w.at(0, 0, 250, 60).center();
  w.prompt("?Prompt1", "&Label stock:").at(6, 8);
  w.dropList("?Stock", stock, items).at(56, 6, 188, 12);
  w.button("?OK", "&OK").at(140, 38, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(194, 38, 50, 14);

  struct ThisWindow : WindowManager {
    ui::Window& win;
    explicit ThisWindow(ui::Window& w) : win(w) {}
    Level Init() override {
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      OKControl = win.feq("?OK");
      CancelControl = win.feq("?Cancel");
      Open(win);
      return Level::Benign;
    }
  } thisWindow(w);

  // The two-letter kind is not put back: the caller gets the bare number, and must add the kind
  // again before another call.
  FULLNAME = thisWindow.Run() == abc::req::Completed ? stock.clip() : std::string();
}

void DISPLAYFORCEMANAGERMESSAGE() {
  ui::MESSAGE("Your access to jobs is limited to the jobs you manage.|Only those jobs are included here.",
              "Job Access", ui::ICON::Information);
}

}  // namespace crv
