/*
 * Drags rows between lists and checks what droppedOnRow makes of each drop. DropWindow fills three
 * lists, and its accept loop stores one answer per Drop event, empty answers included. The tests
 * play the drags by script and read the stored answers once the window has closed. The keys held
 * during the drop decide between move and copy, and between one row and all of them.
 */
#include "frame/listdrop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/queue.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

struct Row {
  Str<10> name;
};

// A document list beside a batch list that takes its rows, and a third list that takes
// nothing; the window records what each drop asks for.
struct DropWindow {
  Queue<Row> docs, batches, other;
  QueueSource<Row> docSrc{docs}, batchSrc{batches}, otherSrc{other};
  Window w{"DROPLIST", "Drop List"};
  std::vector<std::optional<RowDrop>> drops;

  DropWindow() {
    // Each queue is paired with its names so that one loop can fill all three.
    for (auto [q, names] : {std::pair{&docs, std::vector<std::string>{"D1", "D2", "D3"}},
                            std::pair{&batches, std::vector<std::string>{"B1", "B2"}},
                            std::pair{&other, std::vector<std::string>{"O1"}}}) {
      for (const std::string& n : names) {
        q->buffer().name = n;
        q->ADD();
      }
    }
    docSrc.field(&Row::name);
    batchSrc.field(&Row::name);
    otherSrc.field(&Row::name);
    w.at(0, 0, 300, 200);
    w.list("?Docs").at(4, 4, 90, 150).from(docSrc).columns({Col("Doc", 40)}).dragId(kRowDragId);
    w.list("?Batches").at(100, 4, 90, 150).from(batchSrc).columns({Col("Batch", 40)}).dropId(kRowDragId);
    // This list drags and drops under an id of its own, so a drop on it does raise a Drop event,
    // but on a control other than ?Batches.
    w.list("?Other").at(200, 4, 90, 150).from(otherSrc).columns({Col("Other", 40)}).dropId("Elsewhere").dragId("Elsewhere");
  }

  void run() {
    w.open();
    while (w.accept()) {
      // The answer is stored even when it is empty, so the size of drops is the number of Drop
      // events.
      if (EVENT() == EVENT::Drop) drops.push_back(droppedOnRow(w, "?Batches"));
    }
  }
};

TEST(ListDrop, TheKeysHeldChooseTheOperationAndTheRowIsTheOneDroppedOn) {
  struct Case {
    std::string what;
    int row;
    int keys;
    bool copy, all;
  };
  // Ctrl sets copy and Shift sets all, independently of each other. The row differs between cases
  // to show that it comes from the drop position and not from a default.
  const std::vector<Case> cases = {
      {"plain drop: move the highlighted row", 2, 0, false, false},
      {"Ctrl: copy it", 1, KEY::Ctrl, true, false},
      {"Shift: move them all", 2, KEY::Shift, false, true},
      {"Ctrl+Shift: copy them all", 1, KEY::Ctrl | KEY::Shift, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropWindow dw;
    Script s;
    s.expectWindow("Drop List").drag("?Docs", 3, "?Batches", c.row, c.keys).expectSelected("?Docs", 3).closeWindow();
    runWithScript(s, [&] { dw.run(); });
    ASSERT_EQ(dw.drops.size(), 1u);
    ASSERT_TRUE(dw.drops[0].has_value());
    EXPECT_EQ(dw.drops[0]->row, c.row);
    EXPECT_EQ(dw.drops[0]->copy, c.copy);
    EXPECT_EQ(dw.drops[0]->all, c.all);
    EXPECT_STREQ(dw.drops[0]->operation(), c.copy ? "Copy" : "Move");
  }
}

// A drop past the last batch, or on another list, asks for nothing.
TEST(ListDrop, ADropBelowTheRowsOrOnAnotherListAsksForNothing) {
  DropWindow dw;
  Script s;
  s.expectWindow("Drop List").drag("?Docs", 1, "?Batches", 3).drag("?Other", 1, "?Other", 1).closeWindow();
  runWithScript(s, [&] { dw.run(); });
  // Two events with no answer show that both drops arrived and were turned down: ?Batches has two
  // rows, so row 3 lies below the last.
  ASSERT_EQ(dw.drops.size(), 2u);
  EXPECT_FALSE(dw.drops[0].has_value());
  EXPECT_FALSE(dw.drops[1].has_value());
}

}  // namespace
}  // namespace crv::ar
