/*
 * Shows a small window that edits the notes text of either the order header or the quote header,
 * directly in the shared header buffers, and leaves its result in GLOBALRESPONSE. Both text boxes
 * share one spot, and Opened hides the one that does not belong to the current owner.
 */
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// The notes of the order or quote in its buffer; the caller's save writes them.
class NotesWindow {
 public:
  NotesWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 170).icon("so.ico");
    w.textBox("?ORH:Notes", ORH.Notes).at(4, 4, 292, 140);
    w.textBox("?ORQH:Notes", ORQH.Notes).at(4, 4, 292, 140);
    w.button("?OK", "OK").at(250, 150, 45, 14).def();
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Declared before ThisWindow, whose constructor takes a reference to it; swapping the two would
  // hand over a window not yet built.
  Window QuickWindow{"P304$WINDOW", "Notes"};

  struct ThisWindowClass : ProcedureWindow {
    NotesWindow& p;
    explicit ThisWindowClass(NotesWindow& proc) : ProcedureWindow(proc.QuickWindow, "UpdateSONotes"), p(proc) {}
    Level SetUp() override {
      onAccepted("?OK", [this] {
        Update();
        SetResponse(RequestCompleted);
      });
      return Level::Benign;
    }
    void Opened() override {
      p.QuickWindow[ORDMOD.NotesOwner == 'Q' ? "?ORH:Notes" : "?ORQH:Notes"].hide();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateSONotes() {
  NotesWindow window;
  window();
}

}  // namespace crv::ar
