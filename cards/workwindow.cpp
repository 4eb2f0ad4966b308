/*
 * Runs a caller's job inside a small window that stays open only as long as the job takes.
 * runWorkWindow builds the window and runs it; the job is called from Opened, and a close event
 * posted after it ends the run.
 */
#include "cards/workwindow.h"

#include <string>

#include "frame/procedurewindow.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using ar::ProcedureWindow;

class WorkWindow {
 public:
  WorkWindow(const WorkWindowLayout& l, const std::function<void()>& work)
      : QuickWindow(std::string(l.layout), ""), ThisWindow(*this, l.procedure, work) {
    // The text is cut to the 255 characters KindText can hold.
    KindText = ReportFilter.str().substr(0, 255);
    QuickWindow.at(0, 0, l.width, l.height).icon("ar.ico");
    QuickWindow.string("?KindText", KindText, "@s255").at(4, 4, l.width - 8, 10);
    QuickWindow.image("?OLE").at(4, 16, 10, 10).hide();
  }
  void operator()() { ThisWindow.Run(); }

 private:
  Str<255> KindText;
  Window QuickWindow;

  struct ThisWindowClass : ProcedureWindow {
    // Held by reference, so the caller's function must outlive the window; runWorkWindow ensures
    // this by returning only after the run.
    const std::function<void()>& work;
    ThisWindowClass(WorkWindow& proc, std::string_view name, const std::function<void()>& w)
        : ProcedureWindow(proc.QuickWindow, std::string(name)), work(w) {}
    void Opened() override {
      work();
      POST(EVENT::CloseWindow);
    }
  } ThisWindow;
};

}  // namespace

void runWorkWindow(const WorkWindowLayout& layout, const std::function<void()>& work) {
  WorkWindow w(layout, work);
  w();
}

}  // namespace crv::ar
