// The batch list's bold batches, the Print button's right-click choice, and invoices dragged
// onto another batch.
#include <gtest/gtest.h>

#include <string>

#include "invoices/browsearbatch.h"
#include "invoices/tests/entry_company.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// Opens the batch list and plays the script against it. GLOBALREQUEST is zeroed first so that a
// request left by an earlier procedure does not reach the list.
void runList(Script& s) {
  runWithScript(s, [] {
    GLOBALREQUEST = 0;
    ar::BrowseARBatch();
  });
}

// The cell style of a batch list row's number and description.
std::pair<int, int> styles(int row) {
  const Control& list = topWindow()["?Browse:1"];
  const Row r = list.row(row);
  return {r.cells.at(1).style, r.cells.at(3).style};
}

class BatchListMoreTest : public ::testing::Test {
 protected:
  EntryCompany company;
};

TEST_F(BatchListMoreTest, BatchesWithInvoicesShowBoldFromTheirFirstInvoice) {
  EntryCompany::addBatch(4, "Weekly");
  EntryCompany::addBatch(5, "Empty");
  EntryCompany::addInvoice(4, 1, 100);
  // The script is only recorded here; its steps run inside runList while the window is open. That
  // is why the invoice for the empty batch is added in a step of its own, after the first check of
  // the styles, and why the list must fill again before row 2 can turn bold.
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .expectRows("?Browse:1", 2)
      .run([] {
        EXPECT_EQ(styles(1), std::make_pair(2, 2)) << "Weekly holds an invoice";
        EXPECT_EQ(styles(2), std::make_pair(1, 1));
        const CellStyle* bold = topWindow()["?Browse:1"].style(2);
        // Stops this step before the pointer is used, should the list have no style 2.
        ASSERT_NE(bold, nullptr);
        EXPECT_EQ(bold->fontStyle, 700);
        EXPECT_EQ(topWindow()["?Browse:1"].style(1)->fontStyle, 400);
      })
      .run([] { EntryCompany::addInvoice(5, 2, 40); })
      .pickRow("?Browse:1", 2)
      .press("?UntagAll")
      .run([] { EXPECT_EQ(styles(2), std::make_pair(2, 2)) << "bold at the next fill"; })
      .press("?Close");
  runList(s);
}

int gPrinted = 0;
int gPreviewAtPrint = -1;
// Stands in for the real print. It notes the preview flag at the moment of the call, because the
// flag is expected to be back at its old value by the time the script can look.
void printServer() {
  ++gPrinted;
  gPreviewAtPrint = GLO.PRINTPREVIEW;
}

TEST_F(BatchListMoreTest, ThePrintButtonsMenuPrintsStraightToThePrinterOnceOrPreviews) {
  const abc::StandInProcedure server(abc::makeExport("ARInvoiceServer", &printServer));
  EntryCompany::addBatch(4, "Weekly");
  EntryCompany::addInvoice(4, 1, 100);
  // Starts with preview on, so that printing directly has to switch it to 0 for the call and put 1
  // back afterwards.
  GLO.PRINTPREVIEW = 1;
  gPrinted = 0;
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:2", 1)
      .key("?Print", KEY::MouseRight)
      .expectPopup("[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default "
                   "Printer|[~cross.ico]Cancel")
      .answer(2)
      .run([] {
        EXPECT_EQ(gPrinted, 1);
        EXPECT_EQ(gPreviewAtPrint, 0) << "straight to the printer";
        EXPECT_EQ(GLO.PRINTPREVIEW, 1) << "for this print only";
      })
      .key("?Print", KEY::MouseRight)
      .expectPopup()
      .answer(3)
      .run([] { EXPECT_EQ(gPrinted, 1) << "Cancel prints nothing"; })
      .key("?Print", KEY::MouseRight)
      .expectPopup()
      .answer(1)
      .run([] { EXPECT_EQ(gPreviewAtPrint, 1); })
      .press("?Close");
  runList(s);
  // One direct print and one preview; the cancelled menu adds nothing.
  EXPECT_EQ(gPrinted, 2);
}

// Dropping invoices on a batch row: the highlighted one moved, with Ctrl copied, with Shift
// all of them; the highlighted batch's own row takes nothing.
TEST_F(BatchListMoreTest, InvoicesDraggedOntoABatchMoveOrCopy) {
  EntryCompany::addBatch(4, "Weekly");
  EntryCompany::addBatch(5, "Other");
  const Long first = EntryCompany::addInvoice(4, 1, 100, "A1");
  EntryCompany::addInvoice(4, 2, 50, "A2");
  auto in = [&](int batch) { return company.count("ARINVB", "\"BatchNo\" = '" + std::to_string(batch) + "'"); };
  // Batch 4 holds 2, 2, 1 and then 3 invoices after the four drops, and batch 5 holds 0, 1, 2 and
  // 2. Each pickRow on the batch list chooses the batch whose invoices are dragged next.
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", 1)
      .drag("?Browse:2", 1, "?Browse:1", 1)
      .run([&] { EXPECT_EQ(in(4), 2) << "dropped on its own batch: nothing"; })
      .drag("?Browse:2", 1, "?Browse:1", 2, KEY::Ctrl)
      .run([&] {
        EXPECT_EQ(in(4), 2);
        EXPECT_EQ(in(5), 1) << "a copy";
      })
      .pickRow("?Browse:1", 1)
      .drag("?Browse:2", 1, "?Browse:1", 2)
      .run([&] {
        EXPECT_EQ(in(4), 1);
        EXPECT_EQ(in(5), 2);
        // The counts alone would also fit a copy followed by a delete, so the row is looked up by
        // the id it had before the move.
        EXPECT_EQ(company.count("ARINVB", "\"InvoiceID\" = " + std::to_string(first) + " AND \"BatchNo\" = '5'"), 1)
            << "a move keeps the invoice's id";
      })
      .pickRow("?Browse:1", 2)
      .drag("?Browse:2", 1, "?Browse:1", 1, KEY::Ctrl | KEY::Shift)
      .run([&] {
        EXPECT_EQ(in(5), 2);
        // One invoice was left after the move, and both invoices of batch 5 are copied in beside
        // it.
        EXPECT_EQ(in(4), 3) << "every invoice of the batch copied";
      })
      .press("?Close");
  runList(s);
}

}  // namespace
}  // namespace entrytest
