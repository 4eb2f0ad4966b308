/*
 * Shows the purchase history of one item for one customer in a list that can only be viewed and
 * closed. SetUp copies each entry of ORDMOD.ItemHistoryQueue into a row with its own shading, and
 * the list draws its columns from those rows. The queue and the two heading texts must be filled
 * before DisplayHistoryQ is called.
 */
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// A history entry together with its cell colours, so the shading travels with the row and the
// shared queue stays unchanged.
struct HistoryRow {
  HistoryEntry e;
  ui::CellColors Shade;
};

// The purchase history the order line form gathered; reads and writes nothing else.
class HistoryWindow {
 public:
  HistoryWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 360, 170).icon("so.ico");
    w.prompt("?Customer:Prompt", "Customer:").at(8, 6);
    w.string("?HistoryCustomerText", ORDMOD.HistoryCustomerText, "@s40").at(50, 6, 200, 10);
    w.prompt("?Item:Prompt", "Item:").at(8, 18);
    w.string("?HistoryItemText", ORDMOD.HistoryItemText, "@s40").at(50, 18, 200, 10);
    List.shade(&HistoryRow::Shade);
    w.list("?List").at(4, 32, 352, 112).from(List.source()).columns(List.formats());
    w.button("?Close", "Close").at(310, 150, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Rows must be declared before List, which is built on it, and QuickWindow before ThisWindow for
  // the same reason.
  crv::Queue<HistoryRow> Rows;
  // The columns are computed because the values sit one level down, inside `e`.
  QueueList<HistoryRow> List{
      Rows,
      {
          Computed<HistoryRow>("Invoice #", 40, [](const HistoryRow& r) { return Value(r.e.InvoiceNo); }).right(),
          Computed<HistoryRow>("Date", 40, [](const HistoryRow& r) { return Value(r.e.Date); }).pic("@d1b"),
          Computed<HistoryRow>("Description", 120, [](const HistoryRow& r) { return Value(r.e.Description.clip()); }),
          Computed<HistoryRow>("Quantity", 45, [](const HistoryRow& r) { return Value(Decimal(r.e.Quantity)); })
              .right().pic("@n-14.2"),
          Computed<HistoryRow>("Unit Price", 45, [](const HistoryRow& r) { return Value(Decimal(r.e.UnitPrice)); })
              .right().pic("@n-14.2"),
          Computed<HistoryRow>("Total", 50, [](const HistoryRow& r) { return Value(Decimal(r.e.Total)); })
              .right().pic("@n-14.2"),
      }};
  Window QuickWindow{"P121$QUICKWINDOW", "Item Purchase History"};

  struct ThisWindowClass : ProcedureWindow {
    HistoryWindow& p;
    explicit ThisWindowClass(HistoryWindow& proc) : ProcedureWindow(proc.QuickWindow, "DisplayHistoryQ"), p(proc) {}
    Level SetUp() override {
      int n = 0;
      for (const HistoryEntry& e : ORDMOD.ItemHistoryQueue) {
        // The whole buffer is replaced for each entry, with empty colours. Otherwise the shade set
        // for row 2 would still be there for row 3.
        p.Rows.buffer() = HistoryRow{e, {}};
        // The count is raised before the test, so rows 2, 4, 6 get the grey background and row 1
        // stays plain.
        if (++n % 2 == 0) p.Rows.buffer().Shade.bg = COLOR::BtnFace;
        p.Rows.ADD();
      }
      onAccepted("?Close", [this] { SetResponse(RequestCompleted); });
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

// An empty history queue still opens the window, with the headings above an empty list.
void DisplayHistoryQ() {
  HistoryWindow window;
  window();
}

}  // namespace crv::ar
