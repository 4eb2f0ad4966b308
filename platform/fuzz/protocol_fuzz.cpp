// Any bytes as what a browser sends a session's worker: each line one message of the web
// protocol (actions on controls, dialog answers, resync, close), handed over a real channel to
// the real web driver, which runs a program as the application is built: a menu window (a
// menu bar and buttons) that starts the customer list on a thread of its own, as the menu
// starts its lists; the list (locator, filter boxes, insert, change, delete, select) calls its
// form (tabs, pictures, a look-up popup, required fields, a question on a bad limit); and a
// window of every other kind of control, one button of which asks a question and one asks for
// a file. The driver refuses what does not fit; nothing may crash it. How a session is driven:
// protocolsession.h (the module's own menu and windows are driven by host/fuzz the same way).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fuzz/protocolsession.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/ui/tests/sample_procs.h"
#include "platform/ui/ui.h"
#include "platform/web/webdriver.h"

namespace {

using namespace crv;
using namespace crv::ui;

void aWindow() {
  Str<20> name;
  Decimal amount;
  Long day = 0;
  Byte active = 0;
  Str<10> kind;
  Long count = 1;
  Str<8> choice;
  Window w("FUZZ", "Customer");
  w.at(0, 0, 300, 200);
  w.prompt("?Name:Prompt", "&Name:").at(4, 4);
  w.entry("?Name", name, "@s20").at(60, 4, 100, 10).upr();
  w.entry("?Amount", amount, "@n-12.2").at(60, 18, 60, 10);
  w.entry("?Day", day, "@d2").at(60, 32, 60, 10);
  w.check("?Active", "&Active", active).at(4, 46);
  w.option("?Kind", "Kind", kind).at(4, 60, 100, 30);
  w.radio("?Kind:Trade", "Trade", Value("Trade"));
  w.radio("?Kind:Cash", "Cash", Value("Cash"));
  w.combo("?Choice", choice, "One|Two|Three").at(120, 46, 60, 10);
  w.spin("?Count", count, "@n3", Value(1), Value(99)).at(120, 60, 40, 10);
  w.list("?List").from("Alpha|Beta|Gamma|Delta").at(200, 4, 90, 60);
  w.sheet("?Sheet").at(4, 100, 200, 60);
  w.tab("?Tab1", "General");
  w.tab("?Tab2", "More");
  w.button("?Ask", "&Ask").at(4, 170, 40, 14);
  w.button("?File", "&File").at(50, 170, 40, 14);
  w.button("?OK", "&OK").at(100, 170, 40, 14).def();
  w.button("?Close", "&Close").at(150, 170, 40, 14);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Ask")) {
      MESSAGE("Save " + name.clip() + "?", "Question", ICON::Question, "&Yes|&No|&Later", 2);
    } else if (f == w.feq("?File")) {
      std::string file;
      FILEDIALOG("Pick a file", file, "All|*.*", 0);
    } else if (f == w.feq("?Close")) {
      break;
    }
  }
}

// Lists the menu has started on threads of their own in this session.
std::atomic<int> listsStarted{0};

// The menu: the customer list runs on a thread of its own (START), the other window on the
// menu's thread, modal.
void aMenu() {
  Window w("FUZZ$MENU", "Fuzz Company");
  w.at(0, 0, 220, 60);
  Control& bar = w.menubar();
  w.within(bar, [&] {
    w.within(w.menu("?FileMenu", "&File"), [&] {
      w.item("?Menu:Customers", "&Customers");
      w.item("?Menu:Controls", "C&ontrols");
      w.separator();
      w.item("?Menu:Quit", "E&xit");
    });
  });
  w.button("?Customers", "&Customers").at(4, 6, 60, 16);
  w.button("?Controls", "C&ontrols").at(70, 6, 60, 16);
  w.button("?Quit", "&Quit").at(4, 30, 60, 16);
  w.open();
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    if (f == w.feq("?Quit") || f == w.feq("?Menu:Quit")) break;
    if (f == w.feq("?Customers") || f == w.feq("?Menu:Customers")) {
      ++listsStarted;
      START([] { sample::BrowseCustomers(); });
    }
    if (f == w.feq("?Controls") || f == w.feq("?Menu:Controls")) aWindow();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sample::seed();  // the list's customers as every session finds them
  listsStarted = 0;
  crv::fuzz::Session s;
  s.program = [](web::SessionChannel& ch, const web::WebDriverOptions& options) { web::runUiSession(ch, aMenu, options); };
  s.windowThreads = [] { return 1 + static_cast<std::size_t>(listsStarted.load()); };
  s.start();
  crv::fuzz::driveLines(s, data, size);
  return 0;  // the session ends with s
}
