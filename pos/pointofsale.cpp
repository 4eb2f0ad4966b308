/*
 * Shows the list of registers and starts a sale on the one chosen. SetUp tidies up leftovers,
 * Opened fills the queue from CSBATCH, and after that the buttons and their keys end in the same
 * accepted handlers. The chosen register reaches the sale window through the global
 * CurrentRegister, which has to be set before that window is called.
 */
#include "pos/pointofsale.h"

#include <string>
#include <vector>

#include "frame/cardqueue.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"
#include "pos/cardwork.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

struct RegisterRow {
  UShort BatchID = 0;
  Str<25> Description;
};

// Lines left by a sale window that never saved them (an item whose price was never keyed).
void removeStrayLines() {
  // The positions are gathered first and the rows deleted afterwards, so that no row disappears
  // from under the scan. HeaderID 0 marks a line that belongs to no sale. If the scan fails,
  // nothing is deleted.
  std::vector<std::int64_t> strays;
  if (db::positions(strays, &CSDETB_Rec::KEYHEADERID, [](CSDETB_Rec& k) { k.HeaderID = 0; },
                    [](const CSDETB_Rec& d) { return d.HeaderID == 0; })
          .failed())
    return;
  // A row that can't be deleted is reported, and the loop goes on with the next one.
  for (std::int64_t pos : strays)
    if (db::removeAt<CSDETB_Rec>(pos).failed())
      MESSAGE("CSDetB Record Deletion01 Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
}

class RegisterChoice {
 public:
  RegisterChoice() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 220, 170).icon("pos.ico");
    w.list("?LIST:2").at(4, 4, 212, 130).imm().from(List.source()).columns(List.formats());
    w.button("?SELECT", "Select and Proceed").at(4, 140, 80, 14).def();
    w.button("?INSERT:2", "Insert").at(88, 140, 40, 14);
    w.button("?CLOSE", "Close").at(132, 140, 40, 14);
    w.button("?HELP", "Help").at(176, 140, 40, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Rebuilds the queue from the table, which also moves the highlight back to the first register.
  void load() {
    FREE(Rows);
    db::forAll(&CSBATCH_Rec::KEYBATCHID, [&](const CSBATCH_Rec& b) {
      Rows.buffer().BatchID = b.BatchID;
      Rows.buffer().Description = b.Description;
      Rows.ADD();
    });
    if (RECORDS(Rows)) QuickWindow["?LIST:2"].setSelected(1);
    DISPLAY();
  }

  // A new sale on the highlighted register; nothing when there is no register.
  void proceed() {
    const int row = CHOICE("?LIST:2");
    if (RECORDS(Rows) == 0 || row < 1 || row > RECORDS(Rows)) return;
    Rows.GET(row);
    // Both globals are set before the call because callProcedure passes nothing but the name.
    CurrentRegister = Rows.buffer().BatchID;
    GLOBALREQUEST = InsertRecord;
    callProcedure("UpdateCSHeader");
    SELECT("?LIST:2");
  }

  // Declared in the order they are needed: List refers to Rows, and ThisWindow takes QuickWindow
  // when it is built.
  Queue<RegisterRow> Rows;
  ar::QueueList<RegisterRow> List{Rows,
                                  {
                                      ar::Column(&RegisterRow::BatchID, "Register #", 40).right().pic("@n_6"),
                                      ar::Column(&RegisterRow::Description, "Description", 120),
                                  }};
  Window QuickWindow{"P64$WINDOW", "Select a Cash Register"};

  struct ThisWindowClass : ProcedureWindow {
    RegisterChoice& p;
    explicit ThisWindowClass(RegisterChoice& proc) : ProcedureWindow(proc.QuickWindow, "PointOfSale"), p(proc) {
      relates({CSBATCH, CSHEADB, CSDETB, CSAUTHB, SYSTEMS});
      helpTopic("html/POS_Cash_Register.htm");
      onAccepted("?SELECT", [this] { p.proceed(); });
      onAccepted("?INSERT:2", [this] {
        // Run comes back to CallProcedure below with number 1. The list is loaded again afterwards
        // so that a new register appears in it.
        Run(1, InsertRecord);
        p.load();
      });
      onAccepted("?CLOSE", [] { POST(EVENT::CloseWindow); });
      rowOpens("?LIST:2", "?SELECT");
    }

    Level SetUp() override {
      removeStrayLines();
      // Sales that sessions now gone left on their windows give up their rows; what was
      // charged or loaded joins the queue, which is then sent: the same road as receipts.
      clearAbandonedSales();
      // Queued reversals and held voice authorisations, claimed row by row.
      queueUnownedCardApprovals();
      // Comes last, so that work queued by the two calls before it can go out on this same
      // opening.
      resendQueuedCardWork();
      return Level::Benign;
    }

    void Opened() override { p.load(); }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      // Insert and F5 both add a register, F9 closes, and F10 selects.
      for (int k : {KEY::Insert, KEY::F5, KEY::F9, KEY::F10}) p.QuickWindow.alert(k);
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        // The key is turned into a press of the button, so key and button share one handler.
        if (ev.key == KEY::Insert || ev.key == KEY::F5) POST(EVENT::Accepted, "?INSERT:2");
        else if (ev.key == KEY::F9) POST(EVENT::CloseWindow);
        else if (ev.key == KEY::F10) POST(EVENT::Accepted, "?SELECT");
        else return ProcedureWindow::TakeEvent();
        // Notify marks the event as dealt with; unhandled keys go on to the base class instead.
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) callProcedure("UpdateCSBatch");
    }
  } ThisWindow{*this};
};

}  // namespace

void PointOfSale() {
  RegisterChoice w;
  w();
}

}  // namespace crv::pos
