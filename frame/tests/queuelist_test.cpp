// A queue list declared once: the formats and the rows' cells that follow from the columns.
#include "frame/queuelist.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/types.h"

namespace {

using namespace crv;
using crv::ar::Column;
using crv::ar::Computed;
using crv::ar::QueueDrop;
using crv::ar::QueueList;
using crv::ar::TagColumn;

// Shade is not shown as a column: the list reads it through a member pointer to colour every cell
// of its row. Amount and Paid have no column of their own either and meet only in the computed
// one.
struct Row {
  Str<1> Tag;
  Long CustomerID = 0;
  Str<20> Name;
  Dec<15, 2> Amount, Paid;
  ui::CellColors Shade;
};

TEST(QueueListTest, ColumnsDeclaredOnceGiveFormatsAndCells) {
  Queue<Row> rows;
  // The list is bound to the queue while it is still empty. Row 1 is read through source() after
  // the ADD below.
  QueueList<Row> list{rows,
                      {
                          TagColumn(&Row::Tag),
                          Column(&Row::CustomerID, "Cust ID", 30).right().pic("@n6").named("RQ:CustomerID"),
                          Column(&Row::Name, "Name", 110).resize().tip([](const Row& r) { return "of " + r.Name.clip(); }),
                          Computed<Row>("Open", 60, [](const Row& r) { return Value(Decimal(r.Amount) - Decimal(r.Paid)); }),
                      }};
  list.shade(&Row::Shade);
  // Members are set in the queue's buffer, and ADD then appends that buffer as a row. Open is
  // worked out from it as 100.50 - 40.25 = 60.25.
  rows.buffer().Tag = "*";
  rows.buffer().CustomerID = 7;
  rows.buffer().Name = "Alpha";
  rows.buffer().Amount = Decimal::fromText("100.50");
  rows.buffer().Paid = Decimal::fromText("40.25");
  // Four different numbers, so fg reading 1 below shows that the first value landed in its own
  // place.
  rows.buffer().Shade = ui::CellColors{1, 2, 3, 4};
  rows.ADD();

  const std::vector<ui::Column> f = list.formats();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_TRUE(f[0].icon);
  EXPECT_EQ(f[1].header, "Cust ID");
  EXPECT_EQ(f[1].picture, "@n6");
  EXPECT_EQ(f[1].field, "RQ:CustomerID");
  EXPECT_TRUE(f[2].resizable);
  for (const ui::Column& c : f) EXPECT_TRUE(c.colors) << c.header << " takes the row's colours";

  // Rows count from 1 here, while the cells of a row count from 0 in the order the columns were
  // declared.
  ASSERT_EQ(list.source().count(), 1);
  ui::Row out;
  list.source().row(1, out);
  ASSERT_EQ(out.cells.size(), 4u);
  EXPECT_EQ(out.cells[0].icon, "~Checkon.ico");
  EXPECT_EQ(out.cells[1].value.toString(), "7");
  EXPECT_EQ(CLIP(out.cells[2].value.toString()), "Alpha");
  EXPECT_EQ(out.cells[2].tip, "of Alpha");
  // Compared as decimals, so the way the number is written as text plays no part.
  EXPECT_EQ(Decimal(out.cells[3].value.toDecimal()), Decimal::fromText("60.25"));
  EXPECT_EQ(out.cells[3].colors.fg, 1);
}

// A row wrapping another: its columns read the inner row, and every cell takes colours
// worked out from the whole row.
struct Item {
  Row r;
  Byte Even = 0;
};

TEST(QueueListTest, WrappedRowsShowTheInnerRowShadedByTheWholeRow) {
  Queue<Item> items;
  QueueList<Item> list{items,
                       {
                           Column(&Item::r, &Row::Name, "Name", 110),
                           Column(&Item::r, &Row::Amount, "Amount", 60).right().pic("@n-15.2"),
                       }};
  // Even = 0 gives default colours. The function gets the whole Item, since the flag lies outside
  // the inner Row that the columns read.
  list.shade([](const Item& it) { return it.Even ? ui::CellColors{5, 6, 7, 8} : ui::CellColors{}; });
  for (const char* name : {"Alpha", "Beta"}) {
    items.buffer().r.Name = name;
    items.buffer().r.Amount = Decimal::fromText("12.5");
    // RECORDS() is read before the ADD, so it counts the rows already there: 0 for Alpha leaves
    // Even at 0, and 1 for Beta sets it to 1.
    items.buffer().Even = items.RECORDS() % 2 == 1 ? 1 : 0;
    items.ADD();
  }

  const std::vector<ui::Column> f = list.formats();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].picture, "@n-15.2");
  for (const ui::Column& c : f) EXPECT_TRUE(c.colors) << c.header;

  ui::Row first, second;
  list.source().row(1, first);
  list.source().row(2, second);
  EXPECT_EQ(CLIP(first.cells[0].value.toString()), "Alpha");
  EXPECT_EQ(Decimal(first.cells[1].value.toDecimal()), Decimal::fromText("12.5"));
  EXPECT_TRUE(first.cells[1].colors == ui::CellColors{});
  EXPECT_EQ(CLIP(second.cells[0].value.toString()), "Beta");
  EXPECT_EQ(second.cells[0].colors.fg, 5);
}

TEST(QueueListTest, DropListShowsTheNamedMember) {
  Queue<Row> rows;
  // One member pointer makes one cell a row, which is why cells has size 1 below.
  QueueDrop<Row> drop{rows, &Row::Name};
  for (const char* name : {"Alpha", "Beta"}) {
    rows.buffer().Name = name;
    rows.ADD();
  }
  ASSERT_EQ(drop.source().count(), 2);
  ui::Row out;
  drop.source().row(2, out);
  ASSERT_EQ(out.cells.size(), 1u);
  EXPECT_EQ(CLIP(out.cells[0].value.toString()), "Beta");
}

}  // namespace
