/*
 * Asks which kind of receipt is wanted with a two-button window and hands the answer back through
 * the global ReceiptType, not through a return value. SetUp blanks the global before the window
 * opens and accepting a button fills it, so a leftover from an earlier call cannot pass for a new
 * answer.
 */
#include "receipts/selectrectype.h"

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt_fields.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

class TypeWindow {
 public:
  TypeWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 150, 56);
    w.button("?InvoiceReceipt", "&Invoice/Billing Receipt").at(10, 8, 130, 16);
    w.button("?MiscReceipt", "&Miscellaneous Receipt").at(10, 30, 130, 16);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  Window QuickWindow{"P40$WINDOW", "Receipt Type"};

  struct ThisWindowClass : ProcedureWindow {
    TypeWindow& p;
    explicit ThisWindowClass(TypeWindow& proc) : ProcedureWindow(proc.QuickWindow, "SelectRecType"), p(proc) {}
    Level SetUp() override {
      ReceiptType = "";
      return Level::Benign;
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::Up);
      p.QuickWindow.alert(KEY::Down);
      p.QuickWindow.alert(KEY::Esc);
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        // The arrows are replayed as Shift+Tab and Tab, so Up and Down move the focus between the
        // two buttons.
        if (ev.key == KEY::Up) PRESSKEY(KEY::Shift + KEY::Tab);
        else if (ev.key == KEY::Down) PRESSKEY(KEY::Tab);
        else if (ev.key == KEY::Esc) {
          ReceiptType = "";
          SetResponse(RequestCancelled);
        }
        // The alerted keys stop here and do not reach the base class, whichever of the three was
        // pressed.
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == p.QuickWindow.feq("?InvoiceReceipt") || f == p.QuickWindow.feq("?MiscReceipt")) {
        // The outer test has already limited the field to the two buttons, so whatever is not the
        // invoice button is the miscellaneous one.
        ReceiptType = f == p.QuickWindow.feq("?InvoiceReceipt") ? "I" : "M";
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void SelectRecType() {
  TypeWindow w;
  w();
}

}  // namespace crv::ar
